// A batch rename of 10,000 files in one folder with the counter format, then its undo, each until
// its outcome reached the main thread, against a renameat2() loop doing the same renames and back.
// Also prints the main-thread time to prepare the 10,000 new names (Rename pressed until the job
// is under way).
#include "BenchUtil.h"

#include "filemanager/operations/LHBatchRenameFilesFormatTextModeViewController.h"
#include "filemanager/operations/LHBatchRenameFilesWindowController.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileOps.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <stdio.h>

#include <string>
#include <vector>

namespace {

// Fills a temporary folder with empty files and drives the window controller through a rename and
// its undo, then times two plain loops over the same names. Delegate catches the undo record, so
// each round has to finish its rename before it can undo it. Every measurement puts the old names
// back, because the next round or loop starts from them. Failures from all of them gather in `ok`,
// and the closing report appears only if it is still true.
constexpr int Count = 10000;
constexpr int Rounds = 5;

// Cancelling and finishing both set `ended`, so the wait stops either way; after a cancel
// `renamed` stays 0 and fails the comparison with Count.
class Delegate : public LHBatchRenameFilesWindowControllerDelegate
{
public:
    void batchRenameFilesWindowControllerWasCancelled(LHBatchRenameFilesWindowController *) override
    {
        ended = true;
    }
    void batchRenameFilesWindowControllerDidFinish(
        LHBatchRenameFilesWindowController *, const LHBatchRenameSuccessResultPtr &,
        const QList<QUrl> &, const QList<QUrl> &newRoot, const QList<QUrl> &, const QList<QUrl> &,
        const LHFileManagementUndoActionRenameFilesGroupPtr &undoAction) override
    {
        renamed = newRoot.size();
        record = undoAction;
        ended = true;
    }
    bool shouldBatchRenameFilesWindowControllerPrepulateImageBrowserItemsAncestorsDuringBatchRename(
        LHBatchRenameFilesWindowController *) override
    {
        return true;
    }

    bool ended = false;
    qsizetype renamed = 0;
    LHFileManagementUndoActionRenameFilesGroupPtr record;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // Anything asked would be a failure of the run; answer it rather than wait for a user.
    int alerts = 0;
    // The count is checked at the end: a run that raised an alert fails even if the answer let it
    // carry on.
    platform::Alert::setResponder([&](const platform::Alert &) {
        ++alerts;
        return int(platform::Alert::FirstButtonReturn);
    });

    LHFileURLImageBrowserItemArray items;
    std::vector<std::string> oldPaths;
    std::vector<std::string> newPaths;
    for (int i = 0; i < Count; ++i) {
        const QString name = QStringLiteral("Photo %1.jpg").arg(i);
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        items.append(
            LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile(file.fileName())));
        oldPaths.push_back(QFile::encodeName(file.fileName()).toStdString());
        // The old number followed by a counter that starts at 1, padded to five digits: i = 12
        // turns "Photo 12.jpg" into "Photo 1200013.jpg". No new name equals an old one, since old
        // numbers have at most four digits and new ones at least six.
        newPaths.push_back(
            QFile::encodeName(
                dir.filePath(
                    QStringLiteral("Photo %1%2.jpg").arg(i).arg(i + 1, 5, 10, QLatin1Char('0'))))
                .toStdString());
    }

    Delegate delegate;
    LHBatchRenameFilesWindowController controller;
    controller.setDelegate(&delegate);
    controller.setRootURL(QUrl::fromLocalFile(dir.path() + QLatin1Char('/')));
    controller.chooseRenameMode(LHBatchRenameModeFormat);
    auto *format = controller.formatTextModeViewController();
    // Looked up by the item's data, so the order of the entries in the pop-up does not matter.
    format->formatModePopUpButton()->setCurrentIndex(
        format->formatModePopUpButton()->findData(LHBatchRenameFormatTypeCounter));

    bool ok = true;
    double bestPrepare = 1e300;
    const double ours = bench::bestOf(Rounds, [&] {
        controller.setItemsToRename(items);
        // Overwritten in place, because the controller was given this object's address. Without
        // the reset, `ended` would still be true from the last round and the wait would stop at
        // once.
        delegate = Delegate();
        QElapsedTimer prepare;
        prepare.start();
        controller.renameButtonAction();
        // Nanoseconds to milliseconds: 12,500,000 becomes 12.5. The fastest round is kept.
        bestPrepare = std::min(bestPrepare, prepare.nsecsElapsed() / 1e6);
        // The wait stands before `&& ok`, so it still runs after an earlier failure; the other way
        // round, short-circuiting would skip it. The loops below keep the same order for their
        // renames.
        ok = fixtures::waitUntil([&] { return delegate.ended; }, fixtures::WaitTimeout,
                                 fixtures::Turn::Spin) &&
            ok;
        ok = delegate.renamed == Count && ok;
        bool undone = false;
        bool allSucceeded = false;
        controller.performRenameFilesGroupUndoAction(
            delegate.record, controller.rootURL(), nullptr,
            [&](bool all, bool, const LHBatchRenameSuccessResultPtr &, const QList<QUrl> &,
                const QList<QUrl> &, const QList<QUrl> &, const QList<QUrl> &,
                const LHFileManagementUndoActionRenameFilesGroupPtr &) {
                // Noted before `undone`, the flag that ends the wait below.
                allSucceeded = all;
                undone = true;
            });
        ok = fixtures::waitUntil([&] { return undone; }, fixtures::WaitTimeout,
                                 fixtures::Turn::Spin) &&
            allSucceeded && ok;
    });

    const double baseline = bench::bestOf(Rounds, [&] {
        // Each round makes 20,000 calls, there and back, to match a rename with its undo.
        // RENAME_NOREPLACE makes a name already taken fail instead of replacing that file.
        for (int i = 0; i < Count; ++i)
            ok = renameat2(AT_FDCWD, oldPaths[i].c_str(), AT_FDCWD, newPaths[i].c_str(),
                           RENAME_NOREPLACE) == 0 &&
                ok;
        for (int i = Count - 1; i >= 0; --i)
            ok = renameat2(AT_FDCWD, newPaths[i].c_str(), AT_FDCWD, oldPaths[i].c_str(),
                           RENAME_NOREPLACE) == 0 &&
                ok;
    });

    // For reading the ratio: the same renames through the one rename call every part of the
    // program must use, which notes each change for the file-system watchers.
    std::vector<QString> oldNames;
    std::vector<QString> newNames;
    // Converted ahead of the timing, so that decoding the names is not measured.
    for (int i = 0; i < Count; ++i) {
        oldNames.push_back(QFile::decodeName(oldPaths[i].c_str()));
        newNames.push_back(QFile::decodeName(newPaths[i].c_str()));
    }
    // renameItem's result tests true on failure, hence the `!`.
    const double fileOpsOnly = bench::bestOf(Rounds, [&] {
        for (int i = 0; i < Count; ++i)
            ok = !platform::FileOps::renameItem(oldNames[i], newNames[i]) && ok;
        for (int i = Count - 1; i >= 0; --i)
            ok = !platform::FileOps::renameItem(newNames[i], oldNames[i]) && ok;
    });

    // After the last way back the folder must hold exactly Count files, with the first under its
    // old name.
    ok = ok && alerts == 0 && QDir(dir.path()).entryList(QDir::Files).size() == Count &&
        QFile::exists(QString::fromStdString(oldPaths.front()));
    std::printf("prepare %d names on the main thread: %.3fms\n", Count, bestPrepare);
    std::printf("the same renames and back through FileOps::renameItem alone: %.3fms\n",
                fileOpsOnly);
    if (!ok) {
        std::fprintf(stderr, "the renames did not all succeed\n");
        return 1;
    }
    bench::report("batchrename", ours, baseline, "ms");
    return 0;
}
