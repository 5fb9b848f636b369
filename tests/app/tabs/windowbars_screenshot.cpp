// Not a test: screenshots of the tabbed window's bars around three tabs of real panes, light, dark,
// with the new-document pop-up's kinds, with the restoring overlay, and narrow with the
// clipped-search popup open
// (scripts/xvfb-run --tray build/bin/windowbars_screenshot DIR).
#include "WindowBarsFixture.h"

#include "support/TestFolder.h"
#include "support/Wait.h"

#include "tabs/TabItem.h"

#include "shell/DarkAppearance.h"

#include "filemanager/browser/LHFileManagerViewController.h"

#include "platform/thumbnails/FileIcons.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QToolButton>

#include <cstdio>
#include <memory>
#include <vector>

using namespace windowbars;

namespace {

// Tells the bars which pane is current. The bars take its address when they are built, before any
// pane exists, so it answers null until main() fills in the pane.
class Content : public QObject, public QBSelectedFileManagerViewControllerProvider
{
public:
    LHFileManagerViewController *selectedFileManagerViewController() const override { return pane; }
    LHFileManagerViewController *pane = nullptr;
};

// The picture comes from the screen, not from the widgets, so whatever covers the area at that
// moment is in it. The area is fixed before the wait begins. False when the file cannot be
// written, as when the output directory does not exist.
bool grab(const QRect &area, const QDir &output, const QString &name)
{
    // The condition is never true, so this is a plain 400 ms pause that lets the last change reach
    // the screen.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(400));
    // Window 0 is the whole screen, so menus and popovers with windows of their own are caught
    // too.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(),
                                                                      area.width(), area.height());
    return shot.save(output.filePath(name));
}

// First hands the bars' controls to the pane, then copies the pane's present folder, status text
// and title into the bars. Those copies are taken once, so the pane must have its status text by
// the time this runs.
void attach(WindowBars &bars, LHFileManagerViewController *pane)
{
    QBFileManagerViewControllerToolbarController &toolbar = bars.toolbarController;
    QBFileManagerViewControllerLayoutManager &layout = bars.layoutManager;
    pane->setNavigationSegmentedControl(toolbar.navigationSegmentedControl());
    pane->setViewTypeSegmentedControl(toolbar.viewTypeSegmentedControl());
    toolbar.viewTypeSegmentedControl()->setSelectedSegment(pane->viewType());
    pane->setArrangeFilesPullDownButton(toolbar.arrangeFilesPullDownButton());
    pane->setSearchField(toolbar.searchField());
    pane->setPathControl(layout.pathControl());
    pane->setPathSelectorButton(toolbar.pathSelectorButton());
    pane->setProgressIndicator(layout.progressIndicator());
    pane->setZoomSlider(layout.zoomSlider());
    pane->setSharePopUpButton(toolbar.shareItemsToolbarButton());
    layout.pathControl()->setURL(pane->currentDirectoryURL());
    toolbar.pathSelectorButton()->setURL(pane->currentDirectoryURL());
    layout.selectionStatusDisplayLabel()->setStringValue(pane->selectionStatusDisplayString());
    bars.toolbar()->setTitle(pane->title());
}

void setDark(WindowBars &bars, LHFileManagerViewController *pane, bool dark)
{
    // A default QPalette drops the dark colours, and the container takes the application's again.
    bars.container.setPalette(dark ? qbp_darkAppearancePalette() : QPalette());
    bars.layoutManager.setDarkModeEnabled(dark);
    bars.toolbarController.setDarkModeEnabled(dark);
    pane->setDarkModeEnabled(dark);
}

} // namespace

// Builds the bars around three panes, then takes one picture per state, undoing each state before
// the next. Returns 2 without a directory, 1 when a test file or a picture could not be made, else
// 0.
int main(int argc, char **argv)
{
    // Comes before the argument check because Qt removes its own options from argv: with
    // "-platform xcb DIR", argv[1] is DIR afterwards.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-DIRECTORY\n", argv[0]);
        return 2;
    }
    QStandardPaths::setTestModeEnabled(true);
    // The icon theme as the program sets it up.
    platform::FileIcons::ensureIconTheme();
    const QDir output(QString::fromLocal8Bit(argv[1]));

    // Declared before the panes, so it is destroyed after them.
    fixtures::TestFolder folder;
    const QStringList names = {u"Documents"_qs, u"Pictures"_qs, u"Projects"_qs};
    // A trailing slash asks for a folder: "Archive/" becomes the folder Documents/Archive/,
    // "notes.txt" the file Documents/notes.txt.
    for (const QString &name : names)
        for (const QString &file :
             {u"notes.txt"_qs, u"report.md"_qs, u"summary.rtf"_qs, u"Archive/"_qs, u"Drafts/"_qs})
            if (file.endsWith(u'/') ? !folder.folder(name + u'/' + file)
                                    : !folder.file(name + u'/' + file))
                return 1;

    Content content;
    WindowBars bars(&content, QSize(460, 520));
    bars.container.setWindowTitle(u"Window bars"_qs);
    bars.container.move(40, 40);
    // Owns the panes; the tabs and content get plain pointers to them.
    std::vector<std::unique_ptr<LHFileManagerViewController>> panes;
    for (const QString &name : names) {
        panes.push_back(std::make_unique<LHFileManagerViewController>(folder.folderURL(name)));
        auto *tab = new TabItem;
        tab->setViewController(panes.back().get());
        tab->setView(panes.back()->view());
        tab->setLabel(name);
        bars.tabBar()->addTabViewItem(tab);
    }
    LHFileManagerViewController *pane = panes.front().get();
    // Set before the first tab is selected and the window shown, so that the bars find that tab's
    // pane from then on.
    content.pane = pane;
    bars.tabBar()->selectTabViewItem(bars.tabBar()->firstTabViewItem());
    bars.container.show();
    fixtures::waitUntil([&] { return pane->selectionStatusDisplayString().size() > 0; });
    attach(bars, pane);
    bars.layoutManager.layoutAllSubviewsInContainer(&bars.container);

    // Asked anew for each picture, since the window is resized later on.
    const auto area = [&] { return bars.container.frameGeometry(); };
    bool saved = grab(area(), output, u"windowbars-light.png"_qs);
    // The new-document kinds, each with its type's icon.
    if (QToolButton *newDocument =
            bars.toolbarController.createNewTextDocumentToolbarPopUpButton()) {
        QMenu *kinds = newDocument->menu();
        kinds->popup(QPoint(area().x() + 20, area().y() + 80));
        fixtures::waitUntil([&] { return kinds->isVisible(); });
        // The menu may reach past the window, so the picture covers both. grab() stands before
        // saved so that an earlier failure does not skip this picture.
        saved = grab(area().united(kinds->frameGeometry()), output,
                     u"windowbars-new-document.png"_qs) &&
            saved;
        kinds->hide();
    }
    setDark(bars, pane, true);
    saved = grab(area(), output, u"windowbars-dark.png"_qs) && saved;
    setDark(bars, pane, false);

    bars.layoutManager.showRestoringTabsProgressViewInContainer(&bars.container);
    saved = grab(area(), output, u"windowbars-restoring.png"_qs) && saved;
    bars.layoutManager.killRestoringTabsProgressView();

    // Narrow: the items go to the overflow menu; its Search entry opens the popup.
    bars.toolbarController.searchField()->setText(u"re"_qs);
    bars.container.resize(260, 420);
    bars.layoutManager.layoutAllSubviewsInContainer(&bars.container);
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    bars.toolbarController.showSearchFieldInPopoverAction(nullptr);
    QWidget *popover = bars.toolbarController.searchFieldPopoverWhenClipped();
    fixtures::waitUntil([&] { return popover && popover->isVisible(); });
    // Without a popover the empty rectangle leaves the window's own area. The margin adds 4 pixels
    // on each side, so a width of 260 becomes 268.
    const QRect both = area().united(popover ? popover->frameGeometry() : QRect());
    saved = grab(both.adjusted(-4, -4, 4, 4), output, u"windowbars-clipped-search.png"_qs) && saved;
    if (popover)
        popover->close();
    // Runs while bars and all panes still exist; the panes are deleted only when main() returns.
    for (const auto &each : panes)
        each->prepareForDeallocation();
    return saved ? 0 : 1;
}
