// Checking the step on top of a pane's undo history when it is a rename of 4,000 items: 8,000
// existence tests on real files (each renamed item is at its new name and gone from its old
// one), with the file system's cache warm, against 8,000 plain lstat() calls on the same paths.
#include "BenchUtil.h"

#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

constexpr int Count = 4000;
constexpr int Rounds = 20;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    LHFileManagementUndoActionRenameList renames;
    std::vector<std::string> paths;
    renames.reserve(Count);
    paths.reserve(2 * Count);
    for (int i = 0; i < Count; ++i) {
        const QString from = dir.filePath(QStringLiteral("Photo %1.jpg").arg(i));
        const QString to = dir.filePath(QStringLiteral("Holiday %1.jpg").arg(i));
        QFile file(to);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        renames.append(std::make_shared<LHFileManagementUndoActionRename>(QUrl::fromLocalFile(from),
                                                                          QUrl::fromLocalFile(to)));
        paths.push_back(QFile::encodeName(to).toStdString());
        paths.push_back(QFile::encodeName(from).toStdString());
    }
    auto group =
        std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(renames, renames, false);

    LHFileManagementUndoManager manager;
    auto target = std::make_shared<QObject>();
    manager.beginUndoGrouping();
    manager.registerUndoWithTarget(
        target, [](QObject *, const QVariant &) {},
        LHFileManagementUndoManager::objectForUndoAction(group));
    manager.endUndoGrouping();

    bool valid = true;
    int existing = 0;
    const auto ours = [&] { valid = manager.lhfmak_validateTopLevelUndo() && valid; };
    const auto baseline = [&] {
        struct stat st;
        existing = 0;
        for (const std::string &path : paths)
            existing += ::lstat(path.c_str(), &st) == 0 ? 1 : 0;
    };
    // Warm the cache and the code paths.
    ours();
    baseline();
    const double baselineMs = bench::bestOf(Rounds, baseline);
    const double oursMs = bench::bestOf(Rounds, ours);
    if (!valid || existing != Count) {
        std::fprintf(stderr, "undo: the rename group did not validate as expected\n");
        return 1;
    }
    std::printf("validated a rename group of %d top-level items (%d existence tests), best of %d\n",
                Count, 2 * Count, Rounds);
    bench::report("undo", oursMs, baselineMs, "ms");
    return 0;
}
