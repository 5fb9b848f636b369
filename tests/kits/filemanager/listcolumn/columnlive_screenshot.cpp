// Takes a screenshot of the column view after another program changed an open folder below the
// root: a file moved in from outside and one created show in that folder's column.
//   scripts/xvfb-run --tray build/bin/columnlive_screenshot OUTPUT.png
#include "ColumnPane.h"

#include "filemanager/model/LHColumnBrowserViewWidthRestore.h"

#include "platform/thumbnails/FileIcons.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>

#include <cstdio>

using namespace columnfixtures;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    platform::FileIcons::ensureIconTheme();
    LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(220);

    ColumnPane pane;
    for (const char *name : {"root/Projects/plan.md", "root/Projects/notes.txt",
                             "root/Music/song.ogg", "root/readme.txt", "outside/moved-in.txt"}) {
        if (!pane.file(QLatin1String(name)))
            return 1;
    }
    if (!pane.load(QStringLiteral("root"), 700) || !pane.select(QStringLiteral("Projects")))
        return 1;
    fixtures::waitUntil([&] { return pane.tree->dirWatcher()->isStreamRunning(); });

    // Another program's changes: plain system calls.
    const QString projects = pane.path(QStringLiteral("root/Projects"));
    if (std::rename(qPrintable(pane.path(QStringLiteral("outside/moved-in.txt"))),
                    qPrintable(projects + QStringLiteral("/moved-in.txt"))) != 0 ||
        !pane.file(QStringLiteral("root/Projects/created.txt")))
        return 1;
    if (!fixtures::waitUntil(
            [&] {
                return pane.rowOf(QStringLiteral("moved-in.txt"), 1) >= 0 &&
                    pane.rowOf(QStringLiteral("created.txt"), 1) >= 0;
            },
            std::chrono::milliseconds(30000))) {
        std::fprintf(stderr, "the open column did not follow the changes\n");
        return 1;
    }

    pane.host.update();
    // Lets the cells finish drawing.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(500));
    const QString output = QString::fromLocal8Bit(argv[1]);
    if (!pane.host.screen()->grabWindow(pane.host.winId()).save(output)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(output));
        return 1;
    }
    std::printf("%s\n", qPrintable(output));
    return 0;
}
