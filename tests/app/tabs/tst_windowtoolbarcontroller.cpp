// The tabbed window's toolbar: its default and allowed items, which items are kept, the search
// field's sizes, the overflow menu's states for the selected pane, the clipped-search popup that
// filters the pane, the item area and the title beside the close button.
#include "WindowBarsFixture.h"
#include "shell/DarkAppearance.h"

#include "kits/filemanager/iconflow/IconViewFixture.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/display/LHSegmentedControl.h"
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/desktop/SystemUserDefaults.h"
#include "platform/thumbnails/FileIcons.h"

#include "toolbar/LHVBTKMenuItem.h"
#include "toolbar/LHViewBasedToolBarWrapItemsThatDontFitInWidthView.h"
#include "toolbar/LHViewBasedToolbarItem.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>

using namespace windowbars;

namespace {

// The tabbed content as the controller sees it: the selected pane.
class Content : public QObject, public QBSelectedFileManagerViewControllerProvider
{
public:
    // The pane is read at every call, so a test can change or clear `pane` after the toolbar is
    // built and the next query sees the new value. overflowMenuFollowsThePane depends on this when
    // it takes the pane away.
    LHFileManagerViewController *selectedFileManagerViewController() const override { return pane; }
    // Borrowed, not owned: the test keeps the pane in a unique_ptr and hands over the bare
    // pointer. Null stands for a window with no selected pane.
    LHFileManagerViewController *pane = nullptr;
};

// A content that handles the sidebar's action itself.
class SidebarContent : public QObject
{
    Q_OBJECT

public:
    // Q_INVOKABLE puts the method in the meta-object, so it can be called by name. The class
    // implements no toolbar interface, so its name and its QObject parameter are what a caller has
    // to go by.
    Q_INVOKABLE void toggleSidebarVisibility(QObject *sender) { senders.append(sender); }
    QList<QObject *> senders;
};

// Opens nothing: records what the pane asks to open.
class RecordingPaneHost : public LHFileManagerViewControllerDelegate
{
public:
    // Joins the URLs of all requests into one list, so the size of `opened` counts URLs rather
    // than calls.
    void openSelectedFilesFileMangerViewController(const QList<QUrl> &urls,
                                                   LHFileManagerViewController *) override
    {
        opened.append(urls);
    }
    void userRequestedPreferencesInterfaceFromFileManagerViewController(
        LHFileManagerViewController *) override
    { }
    void currentDirectoryWasRemovedFileMangerViewController(const QUrl &,
                                                            LHFileManagerViewController *) override
    { }
    void rootDirectoryWasRemovedFileMangerViewController(const QUrl &,
                                                         LHFileManagerViewController *) override
    { }
    QList<QUrl> opened;
};

// Keeps the toolbar's order, so comparing the result with a list checks the positions as well as
// the members. The items must not be null.
QStringList identifiersOf(const QList<LHViewBasedToolbarItem *> &items)
{
    QStringList identifiers;
    for (LHViewBasedToolbarItem *item : items)
        identifiers.append(item->itemIdentifier());
    return identifiers;
}

// Looks for an exact text match among the menu's own actions, without going into submenus, and
// returns the first hit or null. Several callers use the result at once, so a renamed entry would
// crash them rather than fail a check. The menu must not be null.
QAction *actionTitled(QMenu *menu, const QString &title)
{
    for (QAction *item : menu->actions())
        if (item->text() == title)
            return item;
    return nullptr;
}

// The overflow menu as it opens, and the submenu of its entry `title` as that opens.
QMenu *openedOverflowMenu(QBToolBar *toolbar)
{
    // Emitting aboutToShow by hand runs whatever updates the menu on opening, without putting a
    // popup on the screen that would need closing. The result is null if the indicator has no
    // menu.
    QMenu *menu = toolbar->overflowIndicator()->menu();
    if (menu)
        Q_EMIT menu->aboutToShow();
    return menu;
}

QMenu *openedSubmenu(QMenu *menu, const QString &title)
{
    // Null if the entry is missing or has no submenu. Call openedOverflowMenu first and pass its
    // result on: the submenu has an aboutToShow of its own, which the parent's signal does not
    // emit.
    QAction *entry = actionTitled(menu, title);
    if (!entry || !entry->menu())
        return nullptr;
    Q_EMIT entry->menu()->aboutToShow();
    return entry->menu();
}

} // namespace

// Qt Test runs these private slots in the order of their declaration, with init() before each test
// and again before each data row. A slot ending in _data fills the table for the test whose name
// it extends.
class TestWindowToolbarController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void defaultItems();
    void allowedItems();
    void keptAndFreshItems();
    void freshItemsLeaveTheirControl();
    void missingControlsGiveNoItem();
    void searchItemSize_data();
    void searchItemSize();
    void itemAreaBelowTheTitle();
    void overflowMenuFollowsThePane();
    void searchPopoverFiltersThePane();
    void newTextDocumentKinds_data();
    void newTextDocumentKinds();
    void searchEntryFollowsTheField();
    void buttonActionsReachTheirResponder();
    void controllerGoesBeforeTheToolbar();
    void darkModeImages();
    void navigationArrowsShowTheirState_data();
    void navigationArrowsShowTheirState();
    void coverFlowSegmentHasItsOwnImage();
    void viewSegmentsHaveImagesOfTheirOwn_data();
    void viewSegmentsHaveImagesOfTheirOwn();
    void barButtonsFollowTheAppearance_data();
    void barButtonsFollowTheAppearance();
    void chosenViewStandsApart_data();
    void chosenViewStandsApart();
    void title_data();
    void title();

private:
    // The caller owns the pane and must keep it for as long as a Content points to it. Null means
    // the pane has no icon view or its items did not arrive, so each caller verifies the result
    // first.
    std::unique_ptr<LHFileManagerViewController> showPane(const QUrl &folder, qint64 count);
};

void TestWindowToolbarController::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // The theme the program sets up, for the new-document kinds' icons.
    platform::FileIcons::ensureIconTheme();
}

// allowedItems and freshItemsLeaveTheirControl write their own layouts under this key. Left there,
// such a layout could be restored by the next toolbar, and a test that counts on the five default
// items would fail because of the test that ran before it.
void TestWindowToolbarController::init()
{
    // Every toolbar starts from its defaults.
    platform::systemUserDefaults()->remove(
        QString::fromLatin1(LHViewBasedToolbarRestorationUserDefaultKey));
}

// `count` is the number of entries directly in the folder, not below it. For R with A/x.txt and
// y.txt it is 2, the folder A and the file y.txt; for an empty folder it is 0.
std::unique_ptr<LHFileManagerViewController>
TestWindowToolbarController::showPane(const QUrl &folder, qint64 count)
{
    std::unique_ptr<LHFileManagerViewController> pane(new LHFileManagerViewController(folder));
    QWidget *view = pane->view();
    view->resize(400, 300);
    view->show();
    // The null check has to come first, as the wait uses the controller. On failure the local
    // unique_ptr destroys the pane, so no half-loaded pane reaches a test.
    if (!pane->iconViewController() || !fixtures::waitForItems(pane->iconViewController(), count))
        return nullptr;
    return pane;
}

void TestWindowToolbarController::defaultItems()
{
    WindowBars bars(nullptr, QSize(900, 400));
    const QStringList expected = {
        u"QBGoBackGoForwardToolbarItemIdentifier"_qs, u"QBViewTypeToolbarItemIdentifier"_qs,
        QString::fromLatin1(LHViewBasedToolbarFlexibleSpaceItemIdentifier),
        u"QBArrangeFilesToolbarItemIdentifier"_qs, u"QBSearchbarToolbarItemIdentifier"_qs};
    // Two separate checks: first what the controller answers when asked for the defaults, then
    // what the toolbar really built from that answer.
    QCOMPARE(bars.toolbarController.toolbarDefaultItemIdentifiers(bars.toolbar()), expected);
    QCOMPARE(identifiersOf(bars.toolbar()->items()), expected);
    // The controls the items show are the window's own.
    const QList<LHViewBasedToolbarItem *> items = bars.toolbar()->items();
    // Pointers are compared, so a second control that merely looks the same would fail. Index 2 is
    // left out because it is the flexible space, which shows none of the window's controls.
    QCOMPARE(items[0]->view(), bars.toolbarController.navigationSegmentedControl());
    QCOMPARE(items[1]->view(), bars.toolbarController.viewTypeSegmentedControl());
    QCOMPARE(items[3]->view(), bars.toolbarController.arrangeFilesPullDownButton());
    QCOMPARE(items[4]->view(), bars.toolbarController.searchField());
}

void TestWindowToolbarController::allowedItems()
{
    WindowBars bars;
    // The toolbar argument is null here, so the list must not depend on one. The comparison below
    // covers the order too: a new identifier has to be added at the same place in both lists.
    const QStringList allowed = bars.toolbarController.toolbarAllowedItemIdentifiers(nullptr);
    const QStringList expected = {
        u"QBGoBackGoForwardToolbarItemIdentifier"_qs,
        u"QBViewTypeToolbarItemIdentifier"_qs,
        QString::fromLatin1(LHViewBasedToolbarFlexibleSpaceItemIdentifier),
        QString::fromLatin1(LHViewBasedToolbarSpaceItemIdentifier),
        u"QBArrangeFilesToolbarItemIdentifier"_qs,
        u"QBSearchbarToolbarItemIdentifier"_qs,
        u"QBTrashItemsIdentifier"_qs,
        u"QBGetInfoItemsIdentifier"_qs,
        u"QBToggleSidebarItemIdentifier"_qs,
        u"QBQuicklookItemIdentifier"_qs,
        u"QBCreateNewFolderToolbarItemIdentifier"_qs,
        u"QBShareToolbarItemIdentifier"_qs,
        u"QBCreateNewTextDocumentToolbarItemIdentifier"_qs,
        u"QBCompressFilesToolbarItemIdentifier"_qs,
        // Three t's: the saved configuration holds this spelling.
        u"QBPathControlPopUpButttonToolbarItemIdentifier"_qs,
    };
    QCOMPARE(allowed, expected);

    // Every item the palette offers exists, with its label and a menu form.
    QStringList labels;
    // The two space items are skipped by their prefix, as the controller makes no item of its own
    // for them. That leaves 13 of the 15 identifiers, which matches the 13 labels expected below.
    for (const QString &identifier : allowed) {
        if (identifier.startsWith(u"LH"_qs))
            continue;
        LHViewBasedToolbarItem *item =
            bars.toolbarController.toolbarItemForItemIdentifier(bars.toolbar(), identifier);
        QVERIFY2(item, qPrintable(identifier));
        QCOMPARE(item->itemIdentifier(), identifier);
        QCOMPARE(item->label(), item->paletteLabel());
        QVERIFY(item->menuformRepresentation());
        labels.append(item->label());
        // An item without a parent belongs to the caller and is deleted here. A kept item has a
        // parent that will delete it, so deleting it here as well would free it twice.
        if (!item->parent())
            delete item;
    }
    QCOMPARE(
        labels,
        (QStringList {u"Back/Forward"_qs, u"View"_qs, u"Arrange By"_qs, u"Search"_qs, u"Delete"_qs,
                      u"Get Info"_qs, u"Sidebar"_qs, u"Quicklook"_qs, u"New Folder"_qs, u"Share"_qs,
                      u"New Text Document"_qs, u"Compress"_qs, u"Path"_qs}));
    // An identifier outside the allowed list gives null rather than an empty placeholder item.
    QVERIFY(!bars.toolbarController.toolbarItemForItemIdentifier(bars.toolbar(),
                                                                 u"QBEjectItemIdentifier"_qs));

    // Saved with the toolbar's configuration, the path item comes back by that spelling.
    const QStringList saved = {u"QBPathControlPopUpButttonToolbarItemIdentifier"_qs,
                               u"QBSearchbarToolbarItemIdentifier"_qs};
    bars.toolbar()->setAutosavesConfiguration(true);
    // The stored value is a map from a toolbar's identifier to the ordered list of its item
    // identifiers. It has to be written before `restored` is built, because that window's items
    // are compared without a reload in between.
    QVariantMap configuration;
    configuration.insert(
        QString::fromLatin1(QBFileManagerViewControllerInterface::ToolbarIdentifier), saved);
    platform::systemUserDefaults()->setValue(
        QString::fromLatin1(LHViewBasedToolbarRestorationUserDefaultKey), configuration);
    WindowBars restored(nullptr, QSize(900, 400));
    // The saved list replaces the defaults instead of adding to them: two items come back, not
    // five, and in the saved order.
    QCOMPARE(identifiersOf(restored.toolbar()->items()), saved);
    QCOMPARE(restored.toolbar()->items().first()->view(),
             restored.toolbarController.pathSelectorButton());
}

void TestWindowToolbarController::keptAndFreshItems()
{
    WindowBars bars;
    QBFileManagerViewControllerToolbarController &controller = bars.toolbarController;
    const QString search = u"QBSearchbarToolbarItemIdentifier"_qs;
    // Asked twice, the controller must return the same pointer, not an equal copy. Get Info below
    // follows the same rule although it is not among the default items.
    QCOMPARE(controller.toolbarItemForItemIdentifier(bars.toolbar(), search),
             controller.toolbarItemForItemIdentifier(bars.toolbar(), search));
    const QString info = u"QBGetInfoItemsIdentifier"_qs;
    QCOMPARE(controller.toolbarItemForItemIdentifier(bars.toolbar(), info),
             controller.toolbarItemForItemIdentifier(bars.toolbar(), info));

    const QString trash = u"QBTrashItemsIdentifier"_qs;
    // Both fresh items are held at the same time on purpose. Were the first one freed before the
    // second was made, the allocator could hand out the same address again and the pointer
    // comparison would prove nothing.
    std::unique_ptr<LHViewBasedToolbarItem> first(
        controller.toolbarItemForItemIdentifier(bars.toolbar(), trash));
    std::unique_ptr<LHViewBasedToolbarItem> second(
        controller.toolbarItemForItemIdentifier(bars.toolbar(), trash));
    QVERIFY(first && second);
    QVERIFY(first.get() != second.get());
    // Fresh items are the toolbar's; kept ones stay with the controller across reloads.
    QVERIFY(!first->parent());
    // The reload makes the toolbar drop and rebuild its items. The kept item must survive that
    // with the same address, and the toolbar must show that very item again.
    LHViewBasedToolbarItem *kept = controller.toolbarItemForItemIdentifier(bars.toolbar(), search);
    bars.toolbar()->reloadItems();
    QCOMPARE(controller.toolbarItemForItemIdentifier(bars.toolbar(), search), kept);
    QVERIFY(bars.toolbar()->items().contains(kept));
    // The delete item's menu form sends the button's action, to no target.
    QCOMPARE(lhvbtk_menuItemAction(first->menuformRepresentation()),
             QBFileManagerViewControllerToolbarController::buttonAction(
                 controller.trashItemsToolbarButton()));
    QVERIFY(!lhvbtk_menuItemTarget(first->menuformRepresentation()));
}

void TestWindowToolbarController::freshItemsLeaveTheirControl()
{
    // Delete, Sidebar and Quick Look are made anew for each request around the window's one
    // button each: an item that goes (a palette picture drawn, a rebuild) leaves the button to
    // the next.
    WindowBars bars;
    QBFileManagerViewControllerToolbarController &controller = bars.toolbarController;
    const QString trash = u"QBTrashItemsIdentifier"_qs;
    // A QPointer turns null when its object is destroyed, so the check after the inner block can
    // tell a surviving button from a deleted one. A plain pointer would dangle without notice.
    const QPointer<QAbstractButton> button = controller.trashItemsToolbarButton();
    {
        // While this item lives, the button is a child of its wrapper view, and a Qt parent
        // deletes its children. The button therefore has to be out of the wrapper before the
        // wrapper goes; the end of this block puts that to the test.
        std::unique_ptr<LHViewBasedToolbarItem> pictured(
            controller.toolbarItemForItemIdentifier(bars.toolbar(), trash));
        QVERIFY(pictured);
        QCOMPARE(button->parentWidget(), pictured->wrapperViewToEmbedInToolbar());
    }
    QVERIFY(button);
    std::unique_ptr<LHViewBasedToolbarItem> next(
        controller.toolbarItemForItemIdentifier(bars.toolbar(), trash));
    QVERIFY(next);
    QCOMPARE(next->view(), button.data());
    // Given up before the toolbar builds its own Delete item. A widget has one parent at a time,
    // so two living items would compete for the one button.
    next.reset();

    // A saved toolbar that shows Delete keeps it through every rebuild.
    QStringList saved = controller.toolbarDefaultItemIdentifiers(bars.toolbar());
    // The saved layout is the five defaults with Delete as the sixth and last, which is why the
    // end of the test looks for the button in the last item.
    saved.append(trash);
    platform::systemUserDefaults()->setValue(
        QString::fromLatin1(LHViewBasedToolbarRestorationUserDefaultKey),
        QVariantMap {{bars.toolbar()->identifier(), saved}});
    // The argument true makes the toolbar read the layout just saved. The two plain reloads after
    // it then have to rebuild the Delete item around the same button, where losing the button once
    // would show in the final comparison.
    bars.toolbar()
        ->reloadItemsInvalidatingAllowedItemIdentifiersAttemptToRestoreAutosavedInformationIfPossible(
            true);
    bars.toolbar()->reloadItems();
    bars.toolbar()->reloadItems();
    QCOMPARE(bars.toolbar()->currentItemIdentifiers(), saved);
    QCOMPARE(bars.toolbar()->items().constLast()->view(), button.data());
}

void TestWindowToolbarController::missingControlsGiveNoItem()
{
    // This controller was never loaded into a container, so it was given none of the window's
    // controls. Asking it for an item then has to give null instead of an item without a view.
    QBFileManagerViewControllerToolbarController bare;
    for (const QString &identifier : bare.toolbarAllowedItemIdentifiers(nullptr)) {
        if (identifier.startsWith(u"LH"_qs))
            continue;
        LHViewBasedToolbarItem *item = bare.toolbarItemForItemIdentifier(nullptr, identifier);
        // Only the path selector is the controller's own.
        QCOMPARE(item != nullptr,
                 identifier == u"QBPathControlPopUpButttonToolbarItemIdentifier"_qs);
    }
    QVERIFY(bare.pathSelectorButton());
    QCOMPARE(bare.pathSelectorButton()->toolTip(), u"See the location of the current folder"_qs);
}

// The widths stand for three cases: at 330 the item may be clipped, at 500 it has to be visible at
// some width within its limits, and at 1400 there is room for its full maximum.
void TestWindowToolbarController::searchItemSize_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 330;
    QTest::newRow("medium") << 500;
    QTest::newRow("wide") << 1400;
}

void TestWindowToolbarController::searchItemSize()
{
    QFETCH(int, width);
    WindowBars bars(nullptr, QSize(width, 400));
    LHViewBasedToolbarItem *item = bars.toolbarController.toolbarItemForItemIdentifier(
        bars.toolbar(), u"QBSearchbarToolbarItemIdentifier"_qs);
    // The item may shrink to 96 and grow to 325 but has one fixed height, since both sizes say 22.
    // The checks on the shown field below use the same numbers.
    QCOMPARE(item->minSize(), QSizeF(96, 22));
    QCOMPARE(item->maxSize(), QSizeF(325, 22));
    QLineEdit *field = bars.toolbarController.searchField();
    bars.container.show();
    // The visible items and the field's width are read only after the window is exposed, when the
    // layout for its real size has taken place.
    QVERIFY(QTest::qWaitForWindowExposed(&bars.container));
    // Only the narrowest toolbar may clip it.
    if (width < 400 && !bars.toolbar()->visibleItems().contains(item))
        QSKIP("The search item is clipped at this width");
    QVERIFY(bars.toolbar()->visibleItems().contains(item));
    // The width is printed on failure, since the outcome depends on how much room the other items'
    // controls leave under the current style.
    QVERIFY2(field->width() >= 96 && field->width() <= 325,
             qPrintable(QString::number(field->width())));
    QCOMPARE(field->height(), 22);
    if (width >= 1400)
        QCOMPARE(field->width(), 325);
}

void TestWindowToolbarController::itemAreaBelowTheTitle()
{
    WindowBars bars;
    QBToolBar *toolbar = bars.toolbar();
    // In these frames y grows upward from the toolbar's bottom, so close.y() is the button's lower
    // edge. Taken from the height, it leaves the strip that the button and the title use: a
    // toolbar 60 high with the button at y 40 gives an offset of 20.
    const QRectF close = frameOf(toolbar->closeButton());
    QCOMPARE(toolbar->titleAreaOffset(), toolbar->height() - close.y());
    const QRectF proposed(0, 0, 400, 60);
    const std::optional<QRectF> rect =
        bars.toolbarController.interiorRectToLayoutItemsInToolbarProposedRect(toolbar, proposed);
    QVERIFY(rect);
    // The proposed width stays, the bottom is raised by 2 and the height loses the title strip.
    // With an offset of 20 the proposed 400 by 60 becomes 400 by 40, starting at y 2.
    QCOMPARE(*rect, QRectF(0, 2, 400, 60 - toolbar->titleAreaOffset()));
    // Every placed item lies below the close button's bottom edge.
    for (LHViewBasedToolbarItem *item : toolbar->visibleItems())
        QVERIFY(frameOf(item->existingWrapperView()).top() <= close.y() + 2);
}

void TestWindowToolbarController::overflowMenuFollowsThePane()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs));
    QVERIFY(folder.file(u"R/y.txt"_qs));
    // Two entries are expected in R: the folder A and y.txt. The pane is declared before the
    // content and the bars, so it is destroyed after them and the toolbar never asks a pane that
    // is gone.
    const auto pane = showPane(folder.folderURL(u"R"_qs), 2);
    QVERIFY(pane);
    Content content;
    content.pane = pane.get();
    // So narrow that every item goes to the overflow menu.
    WindowBars bars(&content, QSize(60, 400));
    QMenu *menu = openedOverflowMenu(bars.toolbar());
    QVERIFY(menu);
    QVERIFY(actionTitled(menu, u"Search"_qs));

    QMenu *navigation = openedSubmenu(menu, u"Go Back or Forward"_qs);
    QVERIFY(navigation);
    // The entry that holds the submenu stays enabled even while both directions inside it are
    // disabled, so the submenu can still be opened.
    QVERIFY(actionTitled(menu, u"Go Back or Forward"_qs)->isEnabled());
    QVERIFY(!actionTitled(navigation, u"Go Back"_qs)->isEnabled());
    QVERIFY(!actionTitled(navigation, u"Go Forward"_qs)->isEnabled());
    QMenu *view = openedSubmenu(menu, u"View"_qs);
    QVERIFY(view);
    // View type 0 is the icon view. The entry of the view already shown is disabled and the other
    // three can be chosen.
    QCOMPARE(pane->viewType(), 0);
    QVERIFY(!actionTitled(view, u"As Icons"_qs)->isEnabled());
    QVERIFY(actionTitled(view, u"As List"_qs)->isEnabled());
    QVERIFY(actionTitled(view, u"As Columns"_qs)->isEnabled());
    QVERIFY(actionTitled(view, u"As Cover Flow"_qs)->isEnabled());

    // Entering a folder makes going back possible; the menu says so as it opens again.
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    QVERIFY(icon->performClickIntoDirectory(
        LHFileURLImageBrowserItem::itemWithFileURL(folder.folderURL(u"R/A"_qs))));
    // A holds a single file, while R gave two entries. The old listing therefore cannot satisfy
    // this wait before the new one has arrived.
    QVERIFY(fixtures::waitForItems(icon, 1));
    QVERIFY(pane->canNavigateBackward());
    navigation = openedSubmenu(openedOverflowMenu(bars.toolbar()), u"Go Back or Forward"_qs);
    // This check matters for the next step too: triggering a disabled action does nothing, and the
    // wait for the folder R would then run into its time limit.
    QVERIFY(actionTitled(navigation, u"Go Back"_qs)->isEnabled());
    QVERIFY(!actionTitled(navigation, u"Go Forward"_qs)->isEnabled());
    // Chosen there, Go Back reaches the pane.
    actionTitled(navigation, u"Go Back"_qs)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(pane->currentDirectoryURL(), folder.folderURL(u"R"_qs), 10000);

    // Without a selected pane nothing of the pane is offered.
    content.pane = nullptr;
    // The menu is opened once more because its states are brought up to date on opening. The
    // submenu itself must still be there without a pane, with Go Back disabled.
    navigation = openedSubmenu(openedOverflowMenu(bars.toolbar()), u"Go Back or Forward"_qs);
    QVERIFY(!actionTitled(navigation, u"Go Back"_qs)->isEnabled());
}

void TestWindowToolbarController::searchPopoverFiltersThePane()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/apple.txt"_qs));
    QVERIFY(folder.file(u"R/pear.txt"_qs));
    QVERIFY(folder.file(u"R/apricot.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 3);
    QVERIFY(pane);
    Content content;
    content.pane = pane.get();
    WindowBars bars(&content, QSize(60, 400));
    QBFileManagerViewControllerToolbarController &controller = bars.toolbarController;
    // Links the window's field to the pane, so that typing in it sets the filter of the pane's
    // tree. The link is undone at the end of the test.
    pane->setSearchField(controller.searchField());
    QTest::keyClicks(controller.searchField(), u"ap"_qs);
    // The filter reaches the tree some time after the keys are typed, so its string is polled.
    // "ap" matches apple.txt and apricot.txt but not pear.txt.
    LHDirectoryTree::Ptr tree = pane->iconViewController()->fileTree();
    QTRY_COMPARE_WITH_TIMEOUT(tree->searchFilterString(), u"ap"_qs, 10000);

    QMenu *menu = openedOverflowMenu(bars.toolbar());
    QAction *search = actionTitled(menu, u"Search"_qs);
    QVERIFY(search && search->isEnabled());
    search->trigger();
    QWidget *popover = controller.searchFieldPopoverWhenClipped();
    QVERIFY(popover);
    QTRY_VERIFY(popover->isVisible());
    QVERIFY(popover->windowFlags().testFlag(Qt::Popup));
    // The popup has a field of its own, which takes over the toolbar field's text on opening. From
    // then on the text has to be the same in both.
    QLineEdit *field = controller.searchFieldToUseWhenToolbarClips();
    QCOMPARE(field->window(), popover);
    QCOMPARE(field->text(), u"ap"_qs);

    // Typing there filters the selected tab.
    QTest::keyClick(field, Qt::Key_R);
    // The key is added after the "ap" already there, giving "apr". Had the popup opened with its
    // text selected, typing would have replaced it and left only "r".
    QCOMPARE(controller.searchField()->text(), u"apr"_qs);
    QTRY_COMPARE_WITH_TIMEOUT(tree->searchFilterString(), u"apr"_qs, 10000);
    // Only apricot.txt contains "apr", so one item must remain. The filter string can be set
    // before the tree's items have been narrowed, hence the second wait.
    QTRY_VERIFY_WITH_TIMEOUT(fixtures::waitUntil([&] { return tree->countOfItemsInRoot() == 1; }),
                             10000);
    popover->close();

    // Opened again, it is the same popup and shows the current text.
    controller.searchField()->setText(u"pe"_qs);
    // Closing must only hide the popup. The same object has to come back, and `field`, fetched
    // before the closing, is read again below. A null sender is accepted.
    controller.showSearchFieldInPopoverAction(nullptr);
    QCOMPARE(controller.searchFieldPopoverWhenClipped(), popover);
    QCOMPARE(field->text(), u"pe"_qs);
    popover->close();
    // `bars` is declared after the pane and so destroyed before it, together with the search
    // field. Unlinked here, the pane is not left with a field that no longer exists.
    pane->setSearchField(nullptr);
}

void TestWindowToolbarController::newTextDocumentKinds_data()
{
    // The tag tells the kinds apart in both menus: 0 is plain text, 1 rich text, 2 rich text with
    // attachments and 3 Markdown. Two rows go through the pop-up button and two through the item's
    // menu form, so all four kinds and both ways are covered.
    QTest::addColumn<bool>("fromMenuForm");
    QTest::addColumn<qint64>("tag");
    QTest::addColumn<QString>("made");
    // The type whose icon the kind shows; none where the system knows no icon of its own.
    QTest::addColumn<QString>("iconType");
    QTest::newRow("pop-up, plain text")
        << false << qint64(0) << u"Untitled.txt"_qs << u"text/plain"_qs;
    QTest::newRow("pop-up, Markdown")
        << false << qint64(3) << u"Untitled.md"_qs << u"text/markdown"_qs;
    QTest::newRow("menu form, rich text")
        << true << qint64(1) << u"Untitled.rtf"_qs << u"application/rtf"_qs;
    QTest::newRow("menu form, rich text with attachments")
        << true << qint64(2) << u"Untitled.rtfd"_qs << QString();
}

void TestWindowToolbarController::newTextDocumentKinds()
{
    QFETCH(bool, fromMenuForm);
    QFETCH(qint64, tag);
    QFETCH(QString, made);
    QFETCH(QString, iconType);
    fixtures::TestFolder folder;
    QVERIFY(folder.folder(u"R"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 0);
    QVERIFY(pane);
    RecordingPaneHost host;
    // The host is declared after the pane and is destroyed before it, so the delegate has to be
    // cleared again before the test returns.
    pane->setPaneDelegate(&host);
    Content content;
    content.pane = pane.get();
    WindowBars bars(&content, QSize(60, 400));
    QToolButton *popUp = bars.toolbarController.createNewTextDocumentToolbarPopUpButton();
    QAction *chosen = nullptr;
    if (fromMenuForm) {
        LHViewBasedToolbarItem *item = bars.toolbarController.toolbarItemForItemIdentifier(
            bars.toolbar(), u"QBCreateNewTextDocumentToolbarItemIdentifier"_qs);
        QMenu *kinds = item->menuformRepresentation()->menu();
        QVERIFY(kinds);
        // The menu form lists just the four kinds, whereas the pop-up's menu has one more action
        // at its top.
        QCOMPARE(kinds->actions().size(), 4);
        Q_EMIT kinds->aboutToShow();
        for (QAction *kind : kinds->actions())
            if (lhvbtk_menuItemTag(kind) == tag)
                chosen = kind;
    } else {
        // The pop-up's first action carries the button's own picture, as darkModeImages checks,
        // and is not a kind of document. It is passed over so that a tag of 0 on it cannot be
        // mistaken for plain text.
        Q_EMIT popUp->menu()->aboutToShow();
        for (QAction *kind : popUp->menu()->actions())
            if (lhvbtk_menuItemTag(kind) == tag && kind != popUp->menu()->actions().first())
                chosen = kind;
    }
    QVERIFY(chosen);
    // Shown, each kind carries the icon of the type of document it makes.
    QVERIFY(!chosen->icon().isNull());
    // The two icons may be different objects with the same picture, so pixels are compared. Both
    // images are brought to one format first, because images in different formats do not compare
    // as equal.
    if (!iconType.isEmpty())
        QCOMPARE(
            chosen->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
            platform::FileIcons::iconForMimeType(iconType).pixmap(16, 16).toImage().convertToFormat(
                QImage::Format_ARGB32));
    chosen->trigger();
    // The document is made after trigger() returns, so both the file and the request to open it
    // are waited for. The existence check accepts a folder as well as a file.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder.path(u"R/"_qs + made)), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(host.opened.size(), 1, 10000);
    // The new document must be the only entry, with no helper file or second copy beside it.
    // AllEntries counts folders as well as files.
    QCOMPARE(QDir(folder.path(u"R"_qs)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList {made});
    pane->setPaneDelegate(nullptr);
}

void TestWindowToolbarController::searchEntryFollowsTheField()
{
    // There is no content and so no pane here, yet Search is enabled: the entry depends on whether
    // the search field is enabled, not on a selected pane.
    WindowBars bars(nullptr, QSize(60, 400));
    QMenu *menu = openedOverflowMenu(bars.toolbar());
    QVERIFY(actionTitled(menu, u"Search"_qs)->isEnabled());
    bars.toolbarController.searchField()->setEnabled(false);
    menu = openedOverflowMenu(bars.toolbar());
    QVERIFY(!actionTitled(menu, u"Search"_qs)->isEnabled());
}

void TestWindowToolbarController::buttonActionsReachTheirResponder()
{
    SidebarContent content;
    WindowBars bars(&content);
    QAbstractButton *button = bars.toolbarController.toggleSidebarToolbarButton();
    button->click();
    // The list must hold exactly one sender, the button itself. This shows that the click arrived
    // once and that the control was passed on as the sender.
    QCOMPARE(content.senders, QList<QObject *> {button});
    // The item's menu form names no target and finds the same responder.
    std::unique_ptr<LHViewBasedToolbarItem> item(
        bars.toolbarController.toolbarItemForItemIdentifier(bars.toolbar(),
                                                            u"QBToggleSidebarItemIdentifier"_qs));
    QVERIFY(!lhvbtk_menuItemTarget(item->menuformRepresentation()));
    item->menuformRepresentation()->trigger();
    // For the menu form only the number of calls is checked, as what it passes as the sender is
    // left open.
    QCOMPARE(content.senders.size(), 2);
    // Nobody handles it: nothing happens.
    QVERIFY(!bars.toolbarController.sendActionToResponders(u"ejectEverything:"_qs, button));
}

void TestWindowToolbarController::controllerGoesBeforeTheToolbar()
{
    // The content may end its controller before its view: the toolbar keeps working.
    QWidget container;
    container.resize(500, 300);
    QBFileManagerViewControllerLayoutManager layoutManager;
    // Held by a bare pointer because the test deletes the controller itself, halfway through and
    // while the toolbar still exists.
    auto *controller = new QBFileManagerViewControllerToolbarController;
    QBFileManagerViewControllerInterface::loadInContainer(&container, &layoutManager, controller,
                                                          nullptr);
    QBToolBar *toolbar = layoutManager.toolbarView();
    // A copy of the pointers, taken before the controller goes. The comparison afterwards then
    // shows that the toolbar still has the very same items and did not rebuild them.
    const QList<LHViewBasedToolbarItem *> items = toolbar->items();
    QCOMPARE(items.size(), 5);
    // Some of these items were the controller's kept ones. They must pass to the toolbar instead
    // of being destroyed, which the parent check below confirms for each item.
    delete controller;
    QCOMPARE(toolbar->items(), items);
    for (LHViewBasedToolbarItem *item : items)
        QVERIFY(item->parent() == toolbar);
    // These layouts run without a controller to ask. Nothing is compared afterwards: getting
    // through the resizing without a crash is the check.
    container.resize(300, 300);
    layoutManager.layoutAllSubviewsInContainer(&container);
    toolbar->resize(200, toolbar->height());
}

void TestWindowToolbarController::darkModeImages()
{
    WindowBars bars;
    QToolButton *popUp = bars.toolbarController.createNewTextDocumentToolbarPopUpButton();
    // The cache key changes when the button is given another icon, which makes it a cheap sign
    // that the image was replaced.
    const qint64 light = popUp->icon().cacheKey();
    bars.toolbarController.setDarkModeEnabled(true);
    QVERIFY(bars.toolbarController.darkModeEnabled());
    QVERIFY(popUp->icon().cacheKey() != light);
    // The first action of the pop-up's menu shows the button's picture, so it has to be replaced
    // together with the button's icon.
    QCOMPARE(popUp->menu()->actions().first()->icon().cacheKey(), popUp->icon().cacheKey());
    // A different key proves only that the icon was replaced, not that it looks different. The
    // pixels are therefore compared as well once the light image is back.
    const QImage dark = popUp->icon().pixmap(24, 24).toImage();
    bars.toolbarController.setDarkModeEnabled(false);
    QVERIFY(popUp->icon().pixmap(24, 24).toImage() != dark);
}

namespace {

// The lightness of the most opaque pixel of a glyph: what the eye reads as its colour.
int glyphLightness(const QImage &image)
{
    // Starting below zero makes the first pixel count. Soft edge pixels lose to the solid core: an
    // edge with alpha 80 is dropped as soon as a pixel with alpha 255 is met. Among equally opaque
    // pixels the first one stays, going row by row from the top left.
    int bestAlpha = -1;
    int lightness = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor pixel = argb.pixelColor(x, y);
            if (pixel.alpha() > bestAlpha) {
                bestAlpha = pixel.alpha();
                lightness = pixel.lightness();
            }
        }
    }
    // An empty or fully transparent image gives -1, which no real lightness can be, so callers
    // test for a result of at least 0 before they use it.
    return bestAlpha > 0 ? lightness : -1;
}

// The rows of a test made in either appearance.
void addAppearanceRows()
{
    // To be called from a _data slot, as Qt Test adds columns and rows to the table of the test
    // being prepared.
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

QImage segmentImage(LHSegmentedControl *control, qint64 segment)
{
    QAbstractButton *button = control->buttonForSegment(segment);
    // The icon does not know the state of its button, so the mode is passed along. Without it a
    // disabled arrow would be fetched in its normal look and the two states could not be compared.
    return button->icon()
        .pixmap(QSize(16, 16), button->isEnabled() ? QIcon::Normal : QIcon::Disabled)
        .toImage();
}

} // namespace

void TestWindowToolbarController::navigationArrowsShowTheirState_data()
{
    addAppearanceRows();
}

void TestWindowToolbarController::navigationArrowsShowTheirState()
{
    QFETCH(bool, dark);
    WindowBars bars;
    if (dark)
        bars.container.setPalette(qbp_darkAppearancePalette());
    LHSegmentedControl *navigation = bars.toolbarController.navigationSegmentedControl();
    QVERIFY(navigation);
    // Read after the palette was set, so it is the ground of the appearance under test. The
    // container passes its palette on to the controls inside it.
    const int background = navigation->palette().color(QPalette::Button).lightness();
    // Each arrow takes both parts: first segment 0 is enabled and 1 disabled, then the other way
    // round, with 1 - enabledSegment naming the partner.
    for (const qint64 enabledSegment : {qint64(0), qint64(1)}) {
        navigation->setEnabledForSegment(true, enabledSegment);
        navigation->setEnabledForSegment(false, 1 - enabledSegment);
        const int enabled = glyphLightness(segmentImage(navigation, enabledSegment));
        const int disabled = glyphLightness(segmentImage(navigation, 1 - enabledSegment));
        QVERIFY2(enabled >= 0 && disabled >= 0, "an arrow drew nothing");
        // The enabled arrow stands out from the button far more than the disabled one does.
        const QByteArray values = QByteArray::number(enabled) + " vs " +
            QByteArray::number(disabled) + " on " + QByteArray::number(background);
        // Lightness runs from 0 to 255, so 128 asks for half the range. On a ground of 240, an
        // enabled arrow at 20 differs by 220 and a disabled one at 150 by 90; 220 is at least 90 +
        // 60, so both checks pass.
        QVERIFY2(std::abs(enabled - background) >= 128, values.constData());
        QVERIFY2(std::abs(enabled - background) >= std::abs(disabled - background) + 60,
                 values.constData());
    }
}

void TestWindowToolbarController::coverFlowSegmentHasItsOwnImage()
{
    WindowBars bars;
    LHSegmentedControl *viewType = bars.toolbarController.viewTypeSegmentedControl();
    QVERIFY(viewType);
    QCOMPARE(viewType->segmentCount(), qint64(4));
    // Not the information image, which says "Get Info" elsewhere in the toolbar, nor another
    // view's image.
    const QImage coverFlow = segmentImage(viewType, 3);
    // Checked first, because an image with nothing drawn in it would differ from all the others
    // and pass the comparisons below.
    QVERIFY(glyphLightness(coverFlow) >= 0);
    const QStyle::StandardPixmap others[] = {QStyle::SP_FileDialogInfoView,
                                             QStyle::SP_MessageBoxInformation};
    for (const QStyle::StandardPixmap other : others)
        QVERIFY(viewType->style()->standardIcon(other).pixmap(QSize(16, 16)).toImage() !=
                coverFlow);
    for (qint64 segment = 0; segment < 3; ++segment)
        QVERIFY(segmentImage(viewType, segment) != coverFlow);
}

void TestWindowToolbarController::viewSegmentsHaveImagesOfTheirOwn_data()
{
    addAppearanceRows();
}

// Each view has its own image, none shared with another toolbar button (the columns once showed
// the Quick Look button's magnifier), and each stands out from its button in either appearance.
void TestWindowToolbarController::viewSegmentsHaveImagesOfTheirOwn()
{
    QFETCH(bool, dark);
    WindowBars bars;
    if (dark)
        bars.container.setPalette(qbp_darkAppearancePalette());
    LHSegmentedControl *viewType = bars.toolbarController.viewTypeSegmentedControl();
    QVERIFY(viewType);
    // Indexes 0 to 3 hold the views in segment order, followed by Quick Look at 4 and the sidebar
    // at 5. The loops below rely on the views coming first.
    QList<QImage> images;
    for (qint64 segment = 0; segment < 4; ++segment)
        images.append(segmentImage(viewType, segment));
    for (QAbstractButton *other : {bars.toolbarController.quicklookToolbarButton(),
                                   bars.toolbarController.toggleSidebarToolbarButton()}) {
        QVERIFY(other);
        images.append(other->icon().pixmap(QSize(16, 16)).toImage());
    }
    // Each view is compared with all images after it, which makes 5 + 4 + 3 + 2 = 14 pairs. The
    // two other buttons are not compared with each other.
    for (qsizetype a = 0; a < 4; ++a)
        for (qsizetype b = a + 1; b < images.size(); ++b)
            QVERIFY2(images.at(a) != images.at(b),
                     qPrintable(QStringLiteral("images %1 and %2 are the same").arg(a).arg(b)));
    const int background = viewType->palette().color(QPalette::Button).lightness();
    for (qint64 segment = 0; segment < 4; ++segment) {
        const int glyph = glyphLightness(images.at(segment));
        QVERIFY2(
            glyph >= 0 && std::abs(glyph - background) >= 128,
            qPrintable(
                QStringLiteral("segment %1: %2 on %3").arg(segment).arg(glyph).arg(background)));
    }
}

void TestWindowToolbarController::barButtonsFollowTheAppearance_data()
{
    QTest::addColumn<QString>("button");
    for (const char *name : {"arrange", "quick look", "sidebar", "settings"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Stock page images stay white squares on a dark toolbar: each button's image is drawn in the
// text colour of the appearance it is shown in.
void TestWindowToolbarController::barButtonsFollowTheAppearance()
{
    QFETCH(QString, button);
    WindowBars bars;
    // The settings button is reached through its About action, whose parent is the menu and whose
    // parent in turn is the button. If that nesting changes, the cast gives null and the check
    // below stops the test.
    QAbstractButton *shown = nullptr;
    if (button == QLatin1String("arrange"))
        shown = bars.toolbarController.arrangeFilesPullDownButton();
    else if (button == QLatin1String("quick look"))
        shown = bars.toolbarController.quicklookToolbarButton();
    else if (button == QLatin1String("sidebar"))
        shown = bars.toolbarController.toggleSidebarToolbarButton();
    else if (QAction *about = bars.layoutManager.aboutQuillboxPlusMenuItemInSettingsPopUpButton())
        shown = qobject_cast<QAbstractButton *>(about->parent()->parent());
    QVERIFY(shown);
    // Fetches the icon anew at each call, so the second picture shows what the button has after
    // the change of palette.
    const auto image = [shown] { return shown->icon().pixmap(QSize(16, 16)).toImage(); };
    const QImage light = image();
    bars.container.setPalette(qbp_darkAppearancePalette());
    // Set on the button as well, so that its dark palette does not depend on what it inherits from
    // the container.
    shown->setPalette(qbp_darkAppearancePalette());
    const QImage dark = image();
    QVERIFY(light != dark);
    // Each picture is paired with the palette it was drawn under: the application's own for the
    // first, the dark one for the second.
    for (const auto &[picture, palette] : {std::pair {light, QApplication::palette()},
                                           std::pair {dark, qbp_darkAppearancePalette()}}) {
        const int glyph = glyphLightness(picture);
        const int text = palette.color(QPalette::ButtonText).lightness();
        // The tolerance of 40 leaves room for smoothing and slight shades but not for the wrong
        // colour: with text at 0 a glyph at 30 passes, while a white one at 255 fails.
        QVERIFY2(glyph >= 0 && std::abs(glyph - text) <= 40,
                 qPrintable(QStringLiteral("%1 drawn for text of %2").arg(glyph).arg(text)));
    }
}

void TestWindowToolbarController::chosenViewStandsApart_data()
{
    addAppearanceRows();
}

// The chosen view's button is told from the others by its ground, in either appearance.
void TestWindowToolbarController::chosenViewStandsApart()
{
    QFETCH(bool, dark);
    WindowBars bars;
    if (dark)
        bars.container.setPalette(qbp_darkAppearancePalette());
    LHSegmentedControl *viewType = bars.toolbarController.viewTypeSegmentedControl();
    QVERIFY(viewType);
    viewType->setSelectedSegment(1);
    const auto ground = [viewType](qint64 segment) {
        QAbstractButton *button = viewType->buttonForSegment(segment);
        // The window is never shown in this test, so a button may not have been laid out yet.
        // Without a size there would be no pixels to read.
        if (button->size().isEmpty())
            button->resize(28, 22);
        // grab() draws the widget into a picture without needing it on the screen. In a button 22
        // high the pixel read is the one at x 3 in row 11.
        const QImage image = button->grab().toImage();
        // Beside the glyph, inside the frame.
        return image.pixelColor(3, image.height() / 2).lightness();
    };
    const int chosen = ground(1);
    // The chosen segment must differ from each of the other three by at least 30 of 255, enough to
    // be seen without relying on the glyph.
    for (const qint64 other : {0, 2, 3})
        QVERIFY2(std::abs(chosen - ground(other)) >= 30,
                 qPrintable(QStringLiteral("chosen %1, segment %2 %3")
                                .arg(chosen)
                                .arg(other)
                                .arg(ground(other))));
}

void TestWindowToolbarController::title_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("width");
    QTest::newRow("short") << u"Documents"_qs << 400;
    QTest::newRow("too wide for the toolbar")
        << u"A folder whose name is far too long to fit the narrow toolbar of the popover"_qs
        << 200;
    // Here the width is tight enough that the close button decides where the title can go.
    QTest::newRow("just clear of the button") << u"Projects and Archives 2026"_qs << 150;
}

void TestWindowToolbarController::title()
{
    QFETCH(QString, title);
    QFETCH(int, width);
    WindowBars bars(nullptr, QSize(width, 400));
    QBToolBar *toolbar = bars.toolbar();
    toolbar->setTitle(title);
    QCOMPARE(toolbar->title(), title);
    QLabel *label = toolbar->titleLabel();
    const QRectF frame = frameOf(label);
    const QRectF close = frameOf(toolbar->closeButton());
    QVERIFY2(!frame.intersects(close), qPrintable(lhvbtk_stringFromRect(frame)));
    // The title may use at most the room to the right of the close button. If the button ends at
    // 24 in a toolbar 200 wide, that is 176.
    QVERIFY(frame.width() <= width - close.right());
    // Its top edge 2 points below the toolbar's.
    QVERIFY(std::abs(frame.bottom() - (toolbar->height() - 2)) <= 1);
    // A centred title clears the button only if the button's space is also free on the other side.
    // With the button ending at 24 and a width of 400, a label of up to 352 must be centred; a
    // wider one may sit off centre.
    if (label->sizeHint().width() <= width - 2 * close.right())
        QVERIFY(std::abs(frame.center().x() - width / 2.0) <= 1);

    // A null string must come back as an empty one that is not null. QString treats the two as
    // equal, so the comparison alone would miss the difference and isNull() is asked separately.
    toolbar->setTitle(QString());
    QCOMPARE(toolbar->title(), QString(u""_qs));
    QVERIFY(!toolbar->title().isNull());
}

// Supplies main() with the application object that widgets need. The moc file is included because
// classes with Q_OBJECT are defined in this source file; without it their meta-objects would be
// missing at link time.
QTEST_MAIN(TestWindowToolbarController)
#include "tst_windowtoolbarcontroller.moc"
