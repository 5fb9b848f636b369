// Takes screenshots of a pane in a host window with the window's controls, a sidebar and the path
// bar, on a real X server, to look at: the icon view one folder deep (back enabled, one file
// selected, the zoom slider shown) and the column view of the same folder.
//   scripts/xvfb-run --tray build/bin/pane_screenshot OUTPUT_FOLDER
#include "PaneHostWindow.h"

#include "filemanager/browser/LHSidebarFavoritesStoredList_p.h"
#include "filemanager/browser/LHSidebarFileManagerFavoritesListSection.h"
#include "filemanager/browser/LHSidebarFileManagerSectionsController.h"
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/model/LHUserDefaults.h"

#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>

namespace {

// Makes the parent folders first: for "Documents/Letters/Letter.rtf" everything before the last
// slash is created. The folders of the sample tree therefore come into being with their files and
// are not made separately.
bool writeFile(const QString &path, const QByteArray &bytes = {})
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The window has to be shown already. Repainting and serving the events puts a selection or title
// set just before on the screen, from which the pixels are then read.
bool grab(QWidget &window, const QString &output)
{
    window.repaint();
    QCoreApplication::processEvents();
    const QPixmap shot = window.screen()->grabWindow(window.winId());
    const bool saved = shot.save(output);
    std::printf("%s: %s\n", qPrintable(output), saved ? "saved" : "NOT saved");
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QTemporaryDir dir;
    const QString projects = dir.path() + u"/Projects"_qs;
    const QString documents = projects + u"/Documents"_qs;
    // Projects ends up with two entries, Plan.txt and Documents, and Documents with four, its
    // three files and the folder Letters. The calls of settled() below wait for just these
    // numbers.
    bool ok = writeFile(projects + u"/Plan.txt"_qs, "Plan\n") &&
        writeFile(documents + u"/Meeting notes.txt"_qs, "Agenda\n") &&
        writeFile(documents + u"/README.md"_qs, "# Read me\n") &&
        writeFile(documents + u"/Budget.csv"_qs, "a,b\n") &&
        writeFile(documents + u"/Letters/Letter.rtf"_qs, "{\\rtf1 Hello}") &&
        writeFile(documents + u"/Letters/Thanks.rtf"_qs, "{\\rtf1 Thanks}");
    if (!ok)
        return 1;

    LHUserDefaults store(u"pane_screenshot"_qs);
    // Stored before the section is made on the same store, so that it starts from an empty list
    // and the two folders added below are what the sidebar shows.
    store.setObjectForKey(lhfmk_archivedFavoritesList({}),
                          LHSidebarFileManagerFavoritesListSectionKey);
    const auto favorites = LHSidebarFileManagerFavoritesListSection::make(&store);
    for (const QString &path : {projects, documents})
        favorites->addSidebarItem(
            favorites->makeItemForURL(QUrl::fromLocalFile(path + QLatin1Char('/'))));
    const auto sections = LHSidebarFileManagerSectionsController::make(favorites);
    // Declared before the host window that is given its address, so it is destroyed after that
    // window.
    LHSidebarFileManagerViewController sidebar(nullptr, sections);

    panetest::PaneHostWindow shown(QUrl::fromLocalFile(projects + QLatin1Char('/')), &sidebar);
    shown.window.show();
    LHFileManagerViewController *pane = shown.pane.get();
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    // Waits until the window is exposed, the tree has finished, the grid lists exactly `count`
    // items and no thumbnail is loading. It is called again after each change of folder and asks
    // the icon view for its tree anew each time, since entering a folder may replace it.
    const auto settled = [&](qint64 count) {
        return fixtures::waitUntil([&] {
            QWindow *handle = shown.window.windowHandle();
            return handle && handle->isExposed() && icon->fileTree() &&
                !icon->fileTree()->isProcessing() &&
                icon->imageBrowserView()->numberOfItemsInSection(0) == count &&
                icon->imageBrowserView()->loadingThumbnailURLs().isEmpty();
        });
    };
    if (!settled(2))
        return 1;
    // Goes in by the way a click on a folder takes, which leaves Projects behind as a step to go
    // back to; a pane opened on Documents directly would have none.
    icon->performClickIntoDirectory(
        LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile(documents + u"/"_qs)));
    if (!settled(4))
        return 1;
    icon->imageBrowserView()->setSelectionIndexPaths({platform::IndexPath(0, 1)});
    shown.window.setWindowTitle(pane->title() + u" \u2014 "_qs +
                                pane->selectionStatusDisplayString());
    ok &= grab(shown.window, output + u"/pane-icons.png"_qs);

    // Switches through the window's own control: the segment is chosen first, so that the action
    // finds segment 2, the columns, when it is sent.
    shown.viewTypes->setSelectedSegment(2);
    shown.viewTypes->sendAction();
    // The pane makes its column view on the first switch to it, so until then this pointer is
    // null.
    fixtures::waitUntil([&] { return pane->columnViewController() != nullptr; });
    ok &= grab(shown.window, output + u"/pane-columns.png"_qs);
    return ok ? 0 : 1;
}
