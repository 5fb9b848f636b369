// Preparing the folder views' item menu (everything it does as it is about to show, the
// background Open With lookup excluded) for 10,000 selected files of mixed types with a warm
// cache, against one lstat() of each of those files in the same run. Scratch data goes to
// $QB_BENCH_DIR, else to a folder beside the build, and is deleted at the end.
#include "BenchUtil.h"

#include "filemanager/display/LHFileMenu.h"

#include "platform/desktop/Clipboard.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <sys/stat.h>

namespace {

constexpr int FileCount = 10000;
constexpr int Rounds = 7;

class Delegate : public LHFileMenuDelegate
{
public:
    QList<QUrl> targets;
    std::optional<QList<QUrl>> updateFileURLsForOpenWithContext(LHFileMenu *) override
    {
        return targets;
    }
    std::optional<bool> shouldDisplayMenuItemForActionType(qint64, LHFileMenu *) override
    {
        return true;
    }
};

// Regular files of several types: none of them ends a check early, as a folder, a link or an
// archive among them would.
bool makeSelection(const QString &folder, QList<QUrl> *urls, QList<QByteArray> *paths)
{
    static const char *const extensions[] = {".txt",  ".png", ".jpg",  ".pdf", ".md",
                                             ".html", ".c",   ".json", ".csv", ""};
    for (int i = 0; i < FileCount; ++i) {
        const QString file =
            folder + QStringLiteral("/item%1").arg(i) + QString::fromLatin1(extensions[i % 10]);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write("x") != 1)
            return false;
        urls->append(QUrl::fromLocalFile(file));
        paths->append(QFile::encodeName(file));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-filemenu-scratch"));
    QDir().mkpath(scratch);
    QList<QUrl> urls;
    QList<QByteArray> paths;
    if (!makeSelection(scratch, &urls, &paths)) {
        std::fprintf(stderr, "cannot write the scratch data\n");
        QDir(scratch).removeRecursively();
        return 1;
    }
    platform::Clipboard::general()->writeFileURLs(urls.mid(0, 3));

    Delegate delegate;
    delegate.targets = urls;
    std::unique_ptr<LHFileMenu> menu(LHFileMenu::makeSelectedItemsRightClickMenu());
    menu->setFileMenuDelegate(&delegate);
    // The first preparation warms the caches and starts the one Open With lookup for these
    // files; it ends before anything is timed, and the same files start none again.
    menu->menuNeedsUpdate();
    LHOpenFileWithApplicationMenu *openWith = menu->openWithApplicationListMenu();
    fixtures::waitUntil([&] { return openWith->numberOfRunningFetches() == 0; });

    double ours = 1e300;
    double baseline = 1e300;
    int statted = 0;
    for (int round = 0; round < Rounds; ++round) {
        ours = std::min(ours, bench::bestOf(1, [&] { menu->menuNeedsUpdate(); }));
        baseline = std::min(baseline, bench::bestOf(1, [&] {
                                statted = 0;
                                struct stat st;
                                for (const QByteArray &path : std::as_const(paths))
                                    statted += ::lstat(path.constData(), &st) == 0;
                            }));
    }
    const bool sane = statted == FileCount &&
        menu->menuItemForActionType(LHFileMenuActionTypeCopy)->text() ==
            QStringLiteral("Copy %1 Items").arg(FileCount);
    QDir(scratch).removeRecursively();
    if (!sane) {
        std::fprintf(stderr, "the menu was not prepared for the files\n");
        return 1;
    }
    bench::report("filemenu", ours, baseline, "ms");
    return 0;
}
