// The validating pop-up, the path pull-down with its mirror menus, and the path bar's menus.
#include "filemanager/display/LHPathControl.h"
#include "filemanager/display/LHPathSelectorButton.h"

#include "platform/desktop/UserInterfaceValidations.h"
#include "platform/desktop/WindowUpdateNotifier.h"
#include "platform/files/Paths.h"
#include "platform/runtime/NotificationCenter.h"

#include "support/TestFolder.h"
#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

using fixtures::TestFolder;

// The pane as receiver of the pull-down's action.
class Pane : public QObject, public platform::UserInterfaceValidations
{
    Q_OBJECT

public:
    // Left unset, it accepts every item; tests set it to false to have items refused.
    std::optional<bool> validation;
    // Holds the button's URL as it was when each action arrived, which shows that the button takes
    // on the new folder before it sends.
    QList<QUrl> chosen;

    Q_INVOKABLE void pathSelectorChanged(QObject *sender)
    {
        // The cast requires the sender to be a path selector. The test that gives this pane to a
        // plain LHValidatePopUpButton never triggers the action.
        chosen.append(static_cast<LHPathSelectorButton *>(sender)->URL());
    }
    bool validateUserInterfaceItem(const platform::ValidatedUserInterfaceItem &) override
    {
        return validation.value_or(true);
    }
};

// A receiver that handles the action without validating it.
class PlainReceiver : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
    // The body is empty because only the method's presence matters: a receiver is found by whether
    // it has the action's method.
    Q_INVOKABLE void pathSelectorChanged(QObject *) { }
};

// The URLs of the visible items below the title item, in menu order.
QList<QUrl> listedURLs(const QMenu *menu)
{
    // Folder items have tag 0 and the title item has a tag of its own. The root's item is hidden,
    // so the visibility check leaves it out.
    QList<QUrl> urls;
    for (const QAction *item : menu->actions())
        if (item->isVisible() && LHPathSelectorButton::tagOfItem(item) == 0)
            urls.append(item->data().toUrl());
    return urls;
}

// The folder and every folder above it but the root, deepest first.
QList<QUrl> pathOf(const QString &folder)
{
    // For /tmp/x/a this gives /tmp/x/a, /tmp/x and /tmp. The path must be absolute, since the loop
    // ends only on reaching "/".
    QList<QUrl> urls;
    for (QString path = folder; path != QLatin1String("/"); path = platform::parentPath(path))
        urls.append(platform::folderURL(path));
    return urls;
}

// Finds hidden items too, and gives null when no item carries the URL.
QAction *itemFor(const QMenu *menu, const QUrl &url)
{
    for (QAction *item : menu->actions())
        if (item->data().toUrl() == url)
            return item;
    return nullptr;
}

// Waits for the next update of the windows, which validates the pop-ups.
bool windowsUpdated()
{
    int updates = 0;
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // Registered before the update is requested, so that the notification can't be missed.
    const platform::ObserverToken token =
        center.addObserver(QString::fromLatin1(platform::WindowDidUpdateNotification), nullptr,
                           [&](const platform::Notification &) { ++updates; });
    platform::WindowUpdateNotifier::instance()->setWindowsNeedUpdate();
    const bool updated = fixtures::waitUntil([&] { return updates > 0; });
    // The observer refers to the local counter, so it has to be removed before this function
    // returns, also when the wait has failed.
    center.removeObserver(token);
    return updated;
}

// Opening is what makes a menu rebuild and validate its items. It is hidden again at once, and its
// items stay readable.
void openMenu(QMenu *menu)
{
    menu->popup(QPoint(0, 0));
    menu->hide();
}

} // namespace

// Each test that needs folders makes its own TestFolder, so the paths of one never show up in the
// menus of another.
class TestLHPathSelectorButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void popUpFollowsItsReceiver_data();
    void popUpFollowsItsReceiver();
    void menuListsThePathDeepestFirst();
    void choosingAFolderSendsTheActionOnlyForAnotherFolder();
    void mirrorMenusFollowTheButton();
    void itemsAreValidatedWhenTheMenuOpens();
    void pathBarComponentsCarryTheirOwnMenus();
    void pathBarOffersTheClickedComponent();
};

void TestLHPathSelectorButton::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestLHPathSelectorButton::popUpFollowsItsReceiver_data()
{
    // The receiver is a keyword that the test compares by text. In the rows with a visible button,
    // enabledBefore is the opposite of enabledAfter, so the expected state can only come from the
    // validation.
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("enabledBefore");
    QTest::addColumn<bool>("enabledAfter");
    QTest::newRow("target accepts") << "accepts" << false << false << true;
    QTest::newRow("target refuses") << "refuses" << false << true << false;
    QTest::newRow("target without validation") << "plain target" << false << false << true;
    QTest::newRow("target gone, nothing handles it") << "gone" << false << true << false;
    QTest::newRow("no target, the window handles it") << "window" << false << false << true;
    // A visible button would be disabled here, as the row for the lost target shows. Staying
    // enabled means that a hidden button isn't validated.
    QTest::newRow("hidden keeps its state") << "gone" << true << true << true;
    // The counterpart: an accepting target would enable the button if it were visible.
    QTest::newRow("hidden keeps disabled") << "accepts" << true << false << false;
}

void TestLHPathSelectorButton::popUpFollowsItsReceiver()
{
    QFETCH(QString, receiver);
    QFETCH(bool, hidden);
    QFETCH(bool, enabledBefore);
    QFETCH(bool, enabledAfter);
    // Only a window that has the action's method may receive it along the responder chain.
    std::unique_ptr<QWidget> window = receiver == QLatin1String("window")
        ? std::make_unique<PlainReceiver>()
        : std::make_unique<QWidget>();
    // The layout makes the button part of the window, which is how the responder chain leads from
    // the one to the other.
    auto *layout = new QVBoxLayout(window.get());
    auto *button = new LHValidatePopUpButton(window.get());
    layout->addWidget(button);
    button->setAction(QStringLiteral("pathSelectorChanged:"));
    // Held by a pointer so that the row "gone" can destroy it while the button still has it as its
    // target.
    auto pane = std::make_unique<Pane>();
    PlainReceiver plainTarget;
    if (receiver == QLatin1String("refuses"))
        pane->validation = false;
    if (receiver == QLatin1String("plain target"))
        button->setTarget(&plainTarget);
    else if (receiver != QLatin1String("window"))
        button->setTarget(pane.get());
    // Happens after setTarget(), so the button has to notice the loss by itself. The window in
    // this row is a bare QWidget without the action's method and can't step in.
    if (receiver == QLatin1String("gone"))
        pane.reset();
    button->setEnabled(enabledBefore);
    // Set before the window is shown: a child hidden explicitly stays hidden when its parent
    // appears.
    button->setHidden(hidden);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    QVERIFY(windowsUpdated());
    QCOMPARE(button->isEnabled(), enabledAfter);
}

void TestLHPathSelectorButton::menuListsThePathDeepestFirst()
{
    TestFolder folder;
    // The ampersand in the folder's name checks that the menu title doubles it.
    QVERIFY(folder.folder("R&D/b/c"));
    LHPathSelectorButton button(folder.folderURL("R&D/b/c"));
    QCOMPARE(button.size(), QSize(42, 25));
    QCOMPARE(button.popupMode(), QToolButton::InstantPopup);
    const QList<QAction *> items = button.menu()->actions();
    QVERIFY(!items.isEmpty());
    // The title item comes first and is told from the folders by its tag. It is empty and hidden,
    // so it takes no room in the open menu.
    QCOMPARE(LHPathSelectorButton::tagOfItem(items.first()), qint64(245));
    QVERIFY(items.first()->text().isEmpty());
    QVERIFY(!items.first()->isVisible());

    QCOMPARE(listedURLs(button.menu()), pathOf(folder.path("R&D/b/c")));
    // The root is there but hidden, as the last item.
    QVERIFY(LHPathControl::isRootFolderURL(items.last()->data().toUrl()));
    QVERIFY(!items.last()->isVisible());
    // The two extra items are the title and the root. A path of five folders below the root thus
    // makes seven items.
    QCOMPARE(items.size(), listedURLs(button.menu()).size() + 2);
    // Names are shown as they are.
    QCOMPARE(itemFor(button.menu(), folder.folderURL("R&D"))->text(), QStringLiteral("R&&D"));
    // A name without an ampersand is passed on unchanged.
    QCOMPARE(itemFor(button.menu(), folder.folderURL("R&D/b"))->text(), QStringLiteral("b"));
    QVERIFY(!items.at(1)->icon().isNull());
    // Item 1 is the deepest folder, right after the title. value(0) gives an invalid size if the
    // icon has none, so the comparison fails without reading past the end.
    QCOMPARE(items.at(1)->icon().availableSizes().value(0), QSize(24, 24));
}

void TestLHPathSelectorButton::choosingAFolderSendsTheActionOnlyForAnotherFolder()
{
    TestFolder folder;
    QVERIFY(folder.folder("a/b/c"));
    Pane pane;
    LHPathSelectorButton button(folder.folderURL("a/b/c"));
    button.setTarget(&pane);
    button.setAction(QStringLiteral("pathSelectorChanged:"));

    // The folder already shown is chosen, which must not count as a change.
    itemFor(button.menu(), folder.folderURL("a/b/c"))->trigger();
    QVERIFY(pane.chosen.isEmpty());
    QCOMPARE(button.URL(), folder.folderURL("a/b/c"));

    itemFor(button.menu(), folder.folderURL("a/b"))->trigger();
    // The pane read the URL from the sender during the action and already found the new folder
    // there.
    QCOMPARE(pane.chosen, QList<QUrl>({folder.folderURL("a/b")}));
    QCOMPARE(button.URL(), folder.folderURL("a/b"));
    // The menu now starts at the chosen folder; c, which lay below it, is no longer listed.
    QCOMPARE(listedURLs(button.menu()), pathOf(folder.path("a/b")));

    // Setting the URL the pane already shows rebuilds nothing and sends nothing.
    QMenu *menu = button.menu();
    button.setURL(folder.folderURL("a/b"));
    QCOMPARE(button.menu(), menu);
    QCOMPARE(pane.chosen.size(), qsizetype(1));
}

void TestLHPathSelectorButton::mirrorMenusFollowTheButton()
{
    TestFolder folder;
    // Two separate branches, so that the old and the new path differ in more than their length.
    QVERIFY(folder.folder("a/b") && folder.folder("x/y/z"));
    Pane pane;
    LHPathSelectorButton button(folder.folderURL("a/b"));
    button.setTarget(&pane);
    button.setAction(QStringLiteral("pathSelectorChanged:"));
    std::unique_ptr<QMenu> mirror(button.makeMirrorMenu());
    std::unique_ptr<QMenu> detached(button.makeMirrorMenu());
    QCOMPARE(button.mirrorMenusArray().size(), qsizetype(2));
    // A mirror is filled as soon as it is made, before it is first opened.
    QCOMPARE(listedURLs(mirror.get()), pathOf(folder.path("a/b")));

    button.setURL(folder.folderURL("x/y/z"));
    // Detached after the change of URL but before it is opened. That it still lists a/b below
    // shows that mirrors are rebuilt on opening and not by setURL().
    button.detachMirrorMenu(detached.get());
    openMenu(mirror.get());
    openMenu(detached.get());
    QCOMPARE(listedURLs(mirror.get()), pathOf(folder.path("x/y/z")));
    // Like the button's own menu, the mirror lists the folders, but without the title item.
    for (const QAction *item : mirror->actions())
        QVERIFY(LHPathSelectorButton::tagOfItem(item) != LHPathSelectorButton::TitleItemTag);
    QCOMPARE(listedURLs(detached.get()), pathOf(folder.path("a/b")));
    QCOMPARE(button.mirrorMenusArray(), QList<QMenu *>({mirror.get()}));

    // A choice in the mirror is a choice in the button.
    itemFor(mirror.get(), folder.folderURL("x"))->trigger();
    // The action arrives once and from the button, although the item belonged to the mirror.
    QCOMPARE(pane.chosen, QList<QUrl>({folder.folderURL("x")}));
    QCOMPARE(button.URL(), folder.folderURL("x"));

    // Only ends the button's tracking; the mirrors themselves still belong to the pointers above.
    button.detachAllMirrorMenus();
    QVERIFY(button.mirrorMenusArray().isEmpty());
    // Created without a URL, the button has no menu yet, so there is nothing to mirror and the
    // result is null.
    LHPathSelectorButton fromForm;
    QVERIFY(!fromForm.menu());
    QVERIFY(!fromForm.makeMirrorMenu());
}

void TestLHPathSelectorButton::itemsAreValidatedWhenTheMenuOpens()
{
    TestFolder folder;
    QVERIFY(folder.folder("a"));
    Pane pane;
    // Set before the menus are first opened, so that their items start out refused.
    pane.validation = false;
    LHPathSelectorButton button(folder.folderURL("a"));
    button.setTarget(&pane);
    button.setAction(QStringLiteral("pathSelectorChanged:"));
    std::unique_ptr<QMenu> mirror(button.makeMirrorMenu());
    openMenu(button.menu());
    openMenu(mirror.get());
    for (QMenu *menu : {button.menu(), mirror.get()})
        QVERIFY(!itemFor(menu, folder.folderURL("a"))->isEnabled());
    // Changing the answer does nothing to the items until the menus are opened again; no update of
    // the windows is requested here.
    pane.validation = true;
    openMenu(button.menu());
    openMenu(mirror.get());
    for (QMenu *menu : {button.menu(), mirror.get()})
        QVERIFY(itemFor(menu, folder.folderURL("a"))->isEnabled());
}

void TestLHPathSelectorButton::pathBarComponentsCarryTheirOwnMenus()
{
    TestFolder folder;
    QVERIFY(folder.folder("a/b"));
    // Declared before the path bar, which is given a pointer to it, so that it outlives the bar.
    QMenu templateMenu;
    QAction *open = templateMenu.addAction(QStringLiteral("Open in New Tab"));
    templateMenu.addSeparator();
    templateMenu.addAction(QStringLiteral("Copy Path"));
    QList<QUrl> opened;
    // Reads the URL from the template's item while the signal is being handled. The item carries
    // the clicked component's URL just for that time, and the check for null data further down
    // confirms that it is taken away again.
    connect(open, &QAction::triggered, this, [&] { opened.append(open->data().toUrl()); });

    LHPathControl pathBar;
    pathBar.setURL(folder.folderURL("a/b"));
    // Without a template there are no menus for the components.
    QVERIFY(!pathBar.menuForPathItemAtIndex(0));
    pathBar.setTemplateMenuForPathControlItems(&templateMenu);
    const QList<LHPathControlItem> items = pathBar.pathItems();
    QCOMPARE(items.last().URL, folder.folderURL("a/b"));
    // The components run from the root to the deepest folder, the reverse of the pull-down, and
    // here the root is included.
    QCOMPARE(items.first().URL, QUrl(QStringLiteral("file:///")));
    QList<QMenu *> seen;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QMenu *menu = pathBar.menuForPathItemAtIndex(i);
        // Each component needs a copy of its own, as the items of one menu can't carry the URLs of
        // several folders.
        QVERIFY(menu && menu != &templateMenu && !seen.contains(menu));
        seen.append(menu);
        // Separators are counted as well, so the copy has the template's full layout.
        QCOMPARE(menu->actions().size(), templateMenu.actions().size());
        for (const QAction *item : menu->actions())
            if (!item->isSeparator())
                QCOMPARE(item->data().toUrl(), items.at(i).URL);
    }
    // Choosing in a component's copy is the template's item for that folder.
    pathBar.menuForPathItemAtIndex(items.size() - 2)->actions().first()->trigger();
    // The last component is b, so the one before it is a.
    QCOMPARE(opened, QList<QUrl>({folder.folderURL("a")}));
    QVERIFY(open->data().isNull());

    // A new path gets new copies with the new URLs.
    pathBar.setURL(folder.folderURL("a"));
    QCOMPARE(pathBar.pathItems().size(), items.size() - 1);
    // items is still the old list. If it had 5 components there are now 4, and index 5 - 2 = 3 is
    // the new last one, folder a.
    QCOMPARE(pathBar.menuForPathItemAtIndex(items.size() - 2)->actions().first()->data().toUrl(),
             folder.folderURL("a"));
    // Taking the template away removes the components' menus too.
    pathBar.setTemplateMenuForPathControlItems(nullptr);
    QVERIFY(!pathBar.menuForPathItemAtIndex(0));
}

void TestLHPathSelectorButton::pathBarOffersTheClickedComponent()
{
    TestFolder folder;
    QVERIFY(folder.folder("a/b"));
    QMenu templateMenu;
    templateMenu.addAction(QStringLiteral("Open"));
    LHPathControl pathBar;
    pathBar.setTemplateMenuForPathControlItems(&templateMenu);
    pathBar.setURL(folder.folderURL("a/b"));
    // Wide enough for the point at x = 590, used further down, to lie inside the bar.
    pathBar.resize(600, 30);
    pathBar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pathBar));
    const QString type = QString::fromLatin1(LHPathControl::FileURLType);
    // Nothing has been clicked yet, so the bar has no folder to offer.
    QVERIFY(!pathBar.validRequestorForSendTypeReturnType(type, {}));

    // The parent folder a, not the bar's own URL a/b, so that the two can be told apart in what is
    // written later.
    const qsizetype index = pathBar.pathItems().size() - 2;
    QToolButton *component = pathBar.buttonForPathItemAtIndex(index);
    QContextMenuEvent onComponent(QContextMenuEvent::Mouse, component->rect().center(),
                                  component->mapToGlobal(component->rect().center()));
    // Delivered synchronously, so the component's menu is already open on the next line.
    QApplication::sendEvent(component, &onComponent);
    QVERIFY(pathBar.menuForPathItemAtIndex(index)->isVisible());
    pathBar.menuForPathItemAtIndex(index)->hide();
    // The clicked component is remembered beyond the closing of its menu.
    QCOMPARE(pathBar.validRequestorForSendTypeReturnType(type, {}), &pathBar);
    // The bar only gives data and takes none back, so a request that names a return type is turned
    // down.
    QVERIFY(!pathBar.validRequestorForSendTypeReturnType(type, QStringLiteral("text/plain")));
    QVERIFY(!pathBar.validRequestorForSendTypeReturnType(QStringLiteral("text/plain"), {}));
    QMimeData pasteboard;
    QVERIFY(pathBar.writeSelectionToPasteboardTypes(&pasteboard, {type}));
    // The URL of the clicked component is written, not that of the whole path.
    QCOMPARE(pasteboard.urls(), QList<QUrl>({folder.folderURL("a")}));
    QVERIFY(!pathBar.writeSelectionToPasteboardTypes(&pasteboard, {QStringLiteral("text/plain")}));

    // A right-click beside the components offers nothing.
    QContextMenuEvent beside(QContextMenuEvent::Mouse, QPoint(590, 15),
                             pathBar.mapToGlobal(QPoint(590, 15)));
    // Sent to the bar itself, not to a component, which makes it forget the component clicked
    // before.
    QApplication::sendEvent(&pathBar, &beside);
    QVERIFY(!pathBar.validRequestorForSendTypeReturnType(type, {}));
    QMimeData empty;
    // Without a clicked component the call reports failure and leaves the pasteboard untouched,
    // even for the type it supports.
    QVERIFY(!pathBar.writeSelectionToPasteboardTypes(&empty, {type}));
    QVERIFY(empty.urls().isEmpty());
}

// The moc output below covers the pane, the plain receiver and the test class, all defined in this
// source file.
QTEST_MAIN(TestLHPathSelectorButton)
#include "tst_lhpathselectorbutton.moc"
