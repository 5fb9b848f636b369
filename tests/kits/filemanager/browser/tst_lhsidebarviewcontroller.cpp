/*
 * Exercises the sidebar view controller: its height, selection, context menus, ejecting, and what
 * it tells its delegate and observers. The fixture supplies shared sections with favourites and
 * volumes, and ShownSidebar puts a visible sidebar with a recording delegate on top of them. Input
 * arrives as mouse clicks, or as a request for the context menu followed by triggering one of its
 * actions; results are read from delegate events, posted notices and outline rows. Actions work on
 * the item that the menu request focused, so the request has to come first. Unmounting, alerts and
 * beeps go through replaceable hooks, which cleanup() takes out again.
 */
#include "SidebarTestFixture.h"

#include "support/NoticeRecorder.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>

using namespace sidebartest;
using fixtures::NoticeRecorder;

namespace {

const QString RemovedFlagKey =
    LHSidebarFilemanagerViewControllerSelectedItemChangedDueToSidebarItemBeingRemovedUserInfoKey;
// Describes the selection as it is after the change. When a selected volume disappears the flag is
// therefore false, because nothing is selected any more.
const QString VolumeFlagKey =
    LHSidebarFilemanagerViewControllerIsCurrentSelectedItemInMountedVolumesSectionUserInfoKey;
// Used in two notices: the one for a removed row, and the selection notice when the removed row
// was the selected one.
const QString RemovedURLKey = LHSidebarFilemanagerViewControllerRemovedSidebarItemURLUserInfoKey;

} // namespace

class TestLHSidebarViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_fixture.setUpOnce()); }
    void cleanupTestCase() { m_fixture.tearDownOnce(); }
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup()
    {
        // The hooks are taken out here and not at the end of eject(), because a failed check
        // returns early there, and the lambdas refer to local variables of that function.
        Sidebar::setUnmounterForTesting({});
        platform::Alert::setResponder({});
        platform::setBeepHandlerForTesting({});
        m_fixture.tearDown();
    }

    void namesAndKeysKeepTheirValues();
    void heightOfAllRows_data();
    void heightOfAllRows();
    void heightIsAnnouncedOnlyWhenItChanges();
    void setSelectedURLSendsNoNotice_data();
    void setSelectedURLSendsNoNotice();
    void userSelectionIsAnnounced();
    void expandingWithNothingSelectedAsksToReselect();
    void contextMenu_data();
    void contextMenu();
    void openInNewTabOnlyWhenAllowed();
    void removingTheSelectedFavoriteReachesEverySidebar();
    void switchingDevicesOffAndOn();
    void eject_data();
    void eject();
    void validation_data();
    void validation();

private:
    Fixture m_fixture;
};

void TestLHSidebarViewController::namesAndKeysKeepTheirValues()
{
    // The popover sizes its drawer by these; their values are part of the interface.
    QCOMPARE(
        QString(LHSidebarFilemanagerViewControllerHeightOfAllRowsChangedNotification),
        QStringLiteral("LHSidebarFilemanagerViewControllerHeightOfAllRowsChangedNotification"));
    QCOMPARE(QString(LHSidebarFilemanagerViewControllerSelectedItemChangedNotification),
             QStringLiteral("LHSidebarFilemanagerViewControllerSelectedItemChangedNotification"));
    QCOMPARE(QString(LHSidebarFilemanagerViewControllerRemovedSidebarItemNotification),
             QStringLiteral("LHSidebarFilemanagerViewControllerRemovedSidebarItemNotification"));
    QCOMPARE(RemovedFlagKey,
             QStringLiteral("LHSidebarFilemanagerViewControllerSelectedItemChangedDueToSidebarItem"
                            "BeingRemovedUserInfoKey"));
    // The text is not the same as the constant's name: the constant says IsCurrentSelectedItem,
    // the value only CurrentSelectedItem. Making them agree would change the key.
    QCOMPARE(VolumeFlagKey,
             QStringLiteral("LHSidebarFilemanagerViewControllerCurrentSelectedItemIn"
                            "MountedVolumesSectionUserInfoKey"));
    QCOMPARE(RemovedURLKey,
             QStringLiteral("LHSidebarFilemanagerViewControllerRemovedSidebarItemURLUserInfoKey"));
}

void TestLHSidebarViewController::heightOfAllRows_data()
{
    QTest::addColumn<int>("favorites");
    QTest::addColumn<QStringList>("volumes");
    QTest::addColumn<bool>("collapseFavorites");
    QTest::addColumn<qreal>("spacing");
    QTest::addColumn<qreal>("height");
    // The numbers add up from 20 for a section header, 22 for an item row and a fixed 22 on top of
    // the rows. Collapsed and empty gives 20 + 22 = 42; expanded, the placeholder adds 58, which
    // makes 100.
    QTest::newRow("empty Favorites, expanded") << 0 << QStringList() << false << 0.0 << 100.0;
    QTest::newRow("empty Favorites, collapsed") << 0 << QStringList() << true << 0.0 << 42.0;
    // Spacing counts for item rows but not for headers: 2 headers of 20, 5 items of 22 + 2, and
    // the fixed 22 give 40 + 120 + 22 = 182.
    QTest::newRow("three favourites, two volumes, spacing 2")
        << 3 << QStringList {QStringLiteral("A"), QStringLiteral("B")} << false << 2.0 << 182.0;
    // Two headers, one volume row of 22 + 2 and the fixed 22 make 86. The three favourites are
    // hidden and add neither height nor spacing.
    QTest::newRow("collapsed favourites count nothing")
        << 3 << QStringList {QStringLiteral("A")} << true << 2.0 << 20.0 * 2 + 24 + 22;
}

void TestLHSidebarViewController::heightOfAllRows()
{
    QFETCH(int, favorites);
    QFETCH(QStringList, volumes);
    QFETCH(bool, collapseFavorites);
    QFETCH(qreal, spacing);
    QFETCH(qreal, height);
    for (int i = 0; i < favorites; ++i)
        m_fixture.addFavorite(QStringLiteral("F%1").arg(i));
    if (!volumes.isEmpty())
        QVERIFY(m_fixture.showVolumes(volumes));

    // Nothing has asked this sidebar for its view yet, so it reports 0 although the sections
    // already have rows.
    Sidebar unloaded(nullptr, m_fixture.sections);
    QCOMPARE(unloaded.heightOfAllRows(), 0.0);

    ShownSidebar shown(m_fixture.sections, spacing);
    if (collapseFavorites)
        shown.outline()->collapseItem(m_fixture.favorites);
    QCOMPARE(shown.sidebar->heightOfAllRows(), height);
    // The remembered height has to follow the collapse as well, not keep the value from when the
    // sidebar was first shown.
    QCOMPARE(shown.sidebar->lastKnownHeight(), height);
}

void TestLHSidebarViewController::heightIsAnnouncedOnlyWhenItChanges()
{
    // Built by hand instead of through ShownSidebar, because the recorder must be in place before
    // the view is shown for the first time.
    Sidebar sidebar(nullptr, m_fixture.sections);
    RecordingDelegate delegate(&sidebar);
    sidebar.setDelegate(&delegate);
    NoticeRecorder notices(LHSidebarFilemanagerViewControllerHeightOfAllRowsChangedNotification,
                           &sidebar);
    // Recorded when posted, next to what the delegate heard before.
    QStringList order;
    // Each post replaces the list with a copy of the delegate's events so far plus a final mark.
    // The order of the delegate call and the post can then be read from its end.
    const platform::ObserverToken token = platform::NotificationCenter::defaultCenter().addObserver(
        LHSidebarFilemanagerViewControllerHeightOfAllRowsChangedNotification, &sidebar,
        [&](const platform::Notification &) {
            order = delegate.events;
            order.append(QStringLiteral("posted"));
        });

    // Calling view() and resizing the hidden view must not announce a height yet.
    sidebar.view()->resize(200, 300);
    QVERIFY(notices.notices.isEmpty());
    sidebar.view()->show();
    QCOMPARE(notices.notices.size(), 1);
    // Only the last two entries matter. The delegate has to hear the height before the notice goes
    // out, here 100 for an expanded Favorites section with just its placeholder.
    QCOMPARE(order.mid(order.size() - 2),
             (QStringList {QStringLiteral("height 100"), QStringLiteral("posted")}));
    // The notice carries no height, so an observer has to ask the sidebar for it.
    QVERIFY(notices.notices.first().isEmpty());

    // A reload that changes nothing posts nothing.
    sidebar.outlineView()->reloadData();
    QCOMPARE(notices.notices.size(), 1);

    m_fixture.addFavorite(QStringLiteral("Work"));
    QCOMPARE(notices.notices.size(), 2);
    // The placeholder of 58 gives way to one row of 22, so the height drops from 100 to 20 + 22 +
    // 22 = 64.
    QCOMPARE(delegate.events.last(), QStringLiteral("height 64"));
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    // The delegate is declared after the sidebar and is destroyed before it, so the sidebar must
    // let go of it first.
    sidebar.setDelegate(nullptr);
}

void TestLHSidebarViewController::setSelectedURLSendsNoNotice_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<bool>("selects");
    QTest::newRow("a favourite") << QStringLiteral("B") << true;
    QTest::newRow("a folder in no section") << QStringLiteral("elsewhere") << false;
    // A null string stands for an empty URL, which has to clear the selection just as an unknown
    // folder does.
    QTest::newRow("nil") << QString() << false;
}

void TestLHSidebarViewController::setSelectedURLSendsNoNotice()
{
    QFETCH(QString, select);
    QFETCH(bool, selects);
    m_fixture.addFavorite(QStringLiteral("A"));
    const QUrl b = m_fixture.addFavorite(QStringLiteral("B"));
    // The folder really exists, so it fails to be selected because no section lists it, not
    // because it is missing on disk.
    QVERIFY(m_fixture.dir->folder(QStringLiteral("elsewhere")));
    ShownSidebar shown(m_fixture.sections);
    // Recording starts before the first selection is made, so both calls of setSelectedURL() have
    // to stay silent.
    NoticeRecorder notices(LHSidebarFilemanagerViewControllerSelectedItemChangedNotification,
                           shown.sidebar.get());
    // A selection from before, which an unknown URL must clear as well.
    shown.sidebar->setSelectedURL(b);
    const QUrl url = select.isNull() ? QUrl() : m_fixture.dir->folderURL(select);
    shown.sidebar->setSelectedURL(url);

    if (selects) {
        QCOMPARE(shown.outline()->selectedRow(), shown.rowOfURL(url));
        QVERIFY(shown.sidebar->selectedItem());
        QCOMPARE(shown.sidebar->selectedItem()->fileURL(), url);
    } else {
        QCOMPARE(shown.outline()->selectedRow(), -1);
        QVERIFY(!shown.sidebar->selectedItem());
    }
    // Neither observers nor the delegate may hear of a selection made by code. Only the user's
    // clicks are announced, as userSelectionIsAnnounced() shows.
    QVERIFY(notices.notices.isEmpty());
    QVERIFY(shown.delegate.selectionNotices.isEmpty());
}

void TestLHSidebarViewController::userSelectionIsAnnounced()
{
    const QUrl a = m_fixture.addFavorite(QStringLiteral("A"));
    QVERIFY(m_fixture.showVolumes({QStringLiteral("Stick")}));
    ShownSidebar shown(m_fixture.sections);
    const QUrl volume = m_fixture.sections->mountedVolumesSection()->childAtIndex(0)->fileURL();

    // The click goes to the viewport, since that is the widget that gets the mouse events of a
    // scroll area.
    QTest::mouseClick(shown.outline()->viewport(), Qt::LeftButton, {},
                      shown.centreOfRow(shown.rowOfURL(a)));
    QCOMPARE(shown.delegate.selectionNotices.size(), 1);
    // Comparing the whole map also shows that no removed URL is sent for an ordinary selection.
    QCOMPARE(shown.delegate.selectionNotices.last(),
             (QVariantMap {{RemovedFlagKey, false}, {VolumeFlagKey, false}}));
    QCOMPARE(shown.sidebar->selectedItem()->fileURL(), a);

    QTest::mouseClick(shown.outline()->viewport(), Qt::LeftButton, {},
                      shown.centreOfRow(shown.rowOfURL(volume)));
    QCOMPARE(shown.delegate.selectionNotices.size(), 2);
    QCOMPARE(shown.delegate.selectionNotices.last().value(VolumeFlagKey), QVariant(true));

    // Header rows cannot be selected.
    QTest::mouseClick(shown.outline()->viewport(), Qt::LeftButton, {}, shown.centreOfRow(0));
    QCOMPARE(shown.sidebar->selectedItem()->fileURL(), volume);
}

void TestLHSidebarViewController::expandingWithNothingSelectedAsksToReselect()
{
    const QUrl a = m_fixture.addFavorite(QStringLiteral("A"));
    ShownSidebar shown(m_fixture.sections);
    shown.outline()->collapseItem(m_fixture.favorites);
    // Drops what showing and collapsing have recorded, so that only the effects of expanding are
    // left.
    shown.delegate.events.clear();
    shown.outline()->expandItem(m_fixture.favorites);
    // The height is reported first, and only then is the delegate asked to select something, once
    // the rows are back.
    QCOMPARE(shown.delegate.events,
             (QStringList {QStringLiteral("height 64"), QStringLiteral("reselect")}));

    shown.sidebar->setSelectedURL(a);
    shown.outline()->collapseItem(m_fixture.favorites);
    shown.delegate.events.clear();
    shown.outline()->expandItem(m_fixture.favorites);
    // The item selected before the collapse still counts as selected although its row was hidden
    // for a while, so there is no request to reselect.
    QCOMPARE(shown.delegate.events, (QStringList {QStringLiteral("height 64")}));
}

void TestLHSidebarViewController::contextMenu_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("title");
    // An empty title means that no menu may appear at all for that place.
    QTest::newRow("section header") << QStringLiteral("header") << QString();
    QTest::newRow("placeholder row") << QStringLiteral("placeholder") << QString();
    QTest::newRow("empty space") << QStringLiteral("space") << QString();
    QTest::newRow("favourite") << QStringLiteral("favorite")
                               << QStringLiteral("Remove from Sidebar");
    QTest::newRow("volume, & doubled")
        << QStringLiteral("volume") << QStringLiteral("Eject \"Tom && Jerry\"");
    QTest::newRow("volume being ejected") << QStringLiteral("unmounting") << QString();
}

void TestLHSidebarViewController::contextMenu()
{
    QFETCH(QString, where);
    QFETCH(QString, title);
    QUrl favorite;
    // The placeholder row exists only while Favorites is empty, so that case must go without a
    // favourite.
    if (where != QLatin1String("placeholder"))
        favorite = m_fixture.addFavorite(QStringLiteral("A"));
    QVERIFY(m_fixture.showVolumes({QStringLiteral("Tom & Jerry")}));
    const LHSidebarFileManagerListItemPtr volume =
        m_fixture.sections->mountedVolumesSection()->childAtIndex(0);
    if (where == QLatin1String("unmounting"))
        volume->setIsUnmounting(true);
    ShownSidebar shown(m_fixture.sections);

    // Row 0 is the Favorites header and row 1 the placeholder directly below it. Empty space is
    // taken 5 pixels above the bottom edge, below the last row. Both volume cases use the last
    // branch and find their row by the item itself.
    QPoint point;
    if (where == QLatin1String("header"))
        point = shown.centreOfRow(0);
    else if (where == QLatin1String("placeholder"))
        point = shown.centreOfRow(1);
    else if (where == QLatin1String("space"))
        point = QPoint(10, shown.outline()->viewport()->height() - 5);
    else if (where == QLatin1String("favorite"))
        point = shown.centreOfRow(shown.rowOfURL(favorite));
    else
        point = shown.centreOfRow(shown.outline()->rowForItem(volume.get()));

    QMenu *menu = shown.sidebar->menuForEventSidebarOutlineView(point, shown.outline());
    if (title.isNull()) {
        QVERIFY(!menu);
        // A refused menu must leave nothing behind: no highlighted row, and no item for a later
        // action to work on.
        QVERIFY(!shown.outline()->highlightRightClickedItem());
        QVERIFY(!shown.sidebar->focusedItemForMenuItemAction());
        return;
    }
    QVERIFY(menu);
    QCOMPARE(shown.sidebar->removeFromSidebarContextMenuItem()->text(), title);
    QVERIFY(shown.sidebar->removeFromSidebarContextMenuItem()->isVisible());
    QVERIFY(shown.outline()->highlightRightClickedItem());
    // The highlighted row and the item the menu's actions will use have to be the same.
    QCOMPARE(shown.outline()->highlightRightClickedItem(),
             shown.sidebar->focusedItemForMenuItemAction());
    // The menu is never popped up here, so its closing has to be reported by hand. It ends the
    // highlight only.
    shown.sidebar->menuDidClose(menu);
    QVERIFY(!shown.outline()->highlightRightClickedItem());
    // The item stays until an action uses it.
    QVERIFY(shown.sidebar->focusedItemForMenuItemAction());
}

void TestLHSidebarViewController::openInNewTabOnlyWhenAllowed()
{
    const QUrl a = m_fixture.addFavorite(QStringLiteral("A"));
    ShownSidebar shown(m_fixture.sections);
    const QPoint point = shown.centreOfRow(shown.rowOfURL(a));
    QMenu *menu = shown.sidebar->menuForEventSidebarOutlineView(point, shown.outline());
    QVERIFY(menu);
    // The action exists from the start but stays hidden until it is allowed.
    QVERIFY(!shown.sidebar->openInNewTabContextMenuItem()->isVisible());

    // Called by name through the meta-object system, so the method has to stay invokable that way;
    // renaming it would not fail to compile but would fail the visibility check below.
    QMetaObject::invokeMethod(shown.sidebar.get(), "setShowsOpenInNewTabContextMenuItem",
                              Q_ARG(bool, true));
    // The menu is requested again after the change, which also focuses the row anew for the action
    // triggered next.
    menu = shown.sidebar->menuForEventSidebarOutlineView(point, shown.outline());
    QVERIFY(shown.sidebar->openInNewTabContextMenuItem()->isVisible());
    shown.sidebar->openInNewTabContextMenuItem()->trigger();
    QCOMPARE(shown.delegate.newTabURLs, QList<QUrl> {a});
    // Running the action uses up the focused item, in contrast to merely closing the menu.
    QVERIFY(!shown.sidebar->focusedItemForMenuItemAction());
}

void TestLHSidebarViewController::removingTheSelectedFavoriteReachesEverySidebar()
{
    const QUrl a = m_fixture.addFavorite(QStringLiteral("A"));
    const QUrl b = m_fixture.addFavorite(QStringLiteral("B"));
    // Both sidebars are built on the same sections, so a removal made in one has to reach the
    // other.
    ShownSidebar first(m_fixture.sections);
    ShownSidebar second(m_fixture.sections);
    first.sidebar->setSelectedURL(b);
    second.sidebar->setSelectedURL(b);
    first.delegate.events.clear();
    second.delegate.events.clear();
    NoticeRecorder firstRemoved(LHSidebarFilemanagerViewControllerRemovedSidebarItemNotification,
                                first.sidebar.get());
    // A model reset stands for a full reload, so the spies count how often each outline is
    // rebuilt.
    QSignalSpy firstReloads(first.outline()->model(), &QAbstractItemModel::modelReset);
    QSignalSpy secondReloads(second.outline()->model(), &QAbstractItemModel::modelReset);

    // The request is needed for its side effect: it focuses b, which the remove action then works
    // on.
    QVERIFY(first.sidebar->menuForEventSidebarOutlineView(first.centreOfRow(first.rowOfURL(b)),
                                                          first.outline()));
    first.sidebar->removeFromSidebarContextMenuItem()->trigger();

    QVERIFY(!m_fixture.favorites->hasSidebarItemForURL(b));
    // The selection notice first, then (after the reload and its height) the removed notice.
    QCOMPARE(first.delegate.events.first(), QStringLiteral("selection"));
    QCOMPARE(first.delegate.events.last(), QStringLiteral("removed"));
    // Both flags describe the new state: the selection changed because of a removal, and what is
    // selected now, nothing, is not a volume. The removed URL is added so that the delegate knows
    // which row it was.
    QCOMPARE(first.delegate.selectionNotices,
             (QList<QVariantMap> {
                 {{RemovedFlagKey, true}, {VolumeFlagKey, false}, {RemovedURLKey, b}}}));
    QCOMPARE(first.delegate.removedNotices, (QList<QVariantMap> {{{RemovedURLKey, b}}}));
    QCOMPARE(firstRemoved.notices, (QList<QVariantMap> {{{RemovedURLKey, b}}}));
    // One removal may cause one reload only, even though this sidebar started the removal and also
    // hears of it from the sections.
    QCOMPARE(firstReloads.size(), 1);
    QVERIFY(!first.sidebar->selectedItem());

    // The other sidebar hears it through the shared sections and tells its own delegate.
    QCOMPARE(secondReloads.size(), 1);
    QCOMPARE(second.delegate.removedNotices, (QList<QVariantMap> {{{RemovedURLKey, b}}}));
    QCOMPARE(second.delegate.selectionNotices,
             (QList<QVariantMap> {
                 {{RemovedFlagKey, true}, {VolumeFlagKey, false}, {RemovedURLKey, b}}}));
    // With b gone, a is the first row below the header at index 0.
    QCOMPARE(second.outline()->rowForItem(m_fixture.sections->itemForURL(a).get()), 1);
}

void TestLHSidebarViewController::switchingDevicesOffAndOn()
{
    m_fixture.addFavorite(QStringLiteral("A"));
    QVERIFY(m_fixture.showVolumes({QStringLiteral("One"), QStringLiteral("Two")}));
    ShownSidebar shown(m_fixture.sections);
    const Devices::Ptr devices = m_fixture.sections->mountedVolumesSection();
    // The URLs are taken now, because a section that is switched off gives up its items.
    const QList<QUrl> volumeURLs {devices->childAtIndex(0)->fileURL(),
                                  devices->childAtIndex(1)->fileURL()};
    shown.sidebar->setSelectedURL(volumeURLs.at(1));
    shown.delegate.events.clear();

    Sidebar::setIncludeMountedVolumesSection(false);
    // The selected item was a volume, yet the volume flag is false: it speaks of the selection
    // that remains.
    QCOMPARE(
        shown.delegate.selectionNotices,
        (QList<QVariantMap> {
            {{RemovedFlagKey, true}, {VolumeFlagKey, false}, {RemovedURLKey, volumeURLs.at(1)}}}));
    // The delegate gets all the volumes that were listed, in row order, and not only the selected
    // one.
    QCOMPARE(shown.delegate.volumesTurnedOff, volumeURLs);
    QVERIFY(shown.delegate.events.indexOf(QStringLiteral("selection")) <
            shown.delegate.events.indexOf(QStringLiteral("devices off")));
    // One header, one favourite and the fixed 22 remain; both volume rows and the Devices header
    // no longer count.
    QCOMPARE(shown.sidebar->heightOfAllRows(), 20.0 + 22 + 22);

    shown.delegate.events.clear();
    Sidebar::setIncludeMountedVolumesSection(true);
    QVERIFY(shown.delegate.events.contains(QStringLiteral("devices on")));
    // The section is asked for again, because the controller let go of the one held in devices
    // when the setting went off.
    const LHSidebarOutlineItem newDevices =
        m_fixture.sections->sectionItemOfType(LHSidebarDevicesSectionType);
    // A section that has just come back is shown expanded, with no action by the user.
    QVERIFY(shown.outline()->isItemExpanded(newDevices));
}

void TestLHSidebarViewController::eject_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("byButton");
    QTest::newRow("menu, success") << false << false;
    QTest::newRow("button, success") << false << true;
    QTest::newRow("menu, failure") << true << false;
}

void TestLHSidebarViewController::eject()
{
    QFETCH(bool, fails);
    QFETCH(bool, byButton);
    QVERIFY(m_fixture.showVolumes({QStringLiteral("Stick")}));
    const Devices::Ptr devices = m_fixture.sections->mountedVolumesSection();
    const LHSidebarFileManagerListItemPtr volume = devices->childAtIndex(0);
    const QUrl url = volume->fileURL();
    ShownSidebar shown(m_fixture.sections);

    // The hook below stores the completion instead of calling it. That holds the unmount open
    // while the row's state in between is checked, and each case then ends it with its own result.
    QList<QUrl> asked;
    std::function<void(const platform::Error &)> finish;
    Sidebar::setUnmounterForTesting(
        [&](const QUrl &volumeURL, std::function<void(const platform::Error &)> completion) {
            asked.append(volumeURL);
            finish = std::move(completion);
        });
    QStringList alerts;
    // Answers each alert at once with its first button, so that no dialog waits for a user, and
    // keeps the text for the check.
    platform::Alert::setResponder([&](const platform::Alert &alert) {
        alerts.append(alert.messageText());
        return int(platform::Alert::FirstButtonReturn);
    });
    int beeps = 0;
    platform::setBeepHandlerForTesting([&] { ++beeps; });

    const qint64 row = shown.outline()->rowForItem(volume.get());
    const auto button = shown.outline()->cellViewForRow(row).ejectButton();
    QVERIFY(button && button->enabled && !button->hidden);
    // The button's frame is relative to its row, so it is moved by the row's top left corner to
    // get a point in the viewport.
    if (byButton) {
        const QPoint centre =
            button->frame.translated(shown.outline()->rectOfRow(row).topLeft()).center().toPoint();
        QTest::mouseClick(shown.outline()->viewport(), Qt::LeftButton, {}, centre);
        // A click on the button ejects without selecting the row beneath it.
        QCOMPARE(shown.outline()->selectedRow(), -1);
    } else {
        QVERIFY(
            shown.sidebar->menuForEventSidebarOutlineView(shown.centreOfRow(row), shown.outline()));
        shown.sidebar->removeFromSidebarContextMenuItem()->trigger();
    }
    QCOMPARE(asked, QList<QUrl> {url});
    QVERIFY(volume->isUnmounting());
    // During the unmount the row stays in place at half opacity, and its button remains but is
    // disabled, so a second eject cannot be started from it.
    const LHSidebarOutlineCellView dimmed = shown.outline()->cellViewForRow(row);
    QCOMPARE(dimmed.alphaValue(), 0.5);
    QVERIFY(dimmed.hasEjectButton());
    QVERIFY(!dimmed.ejectButton()->enabled);
    // The focused item is used up by the eject action. The button route never had one, so the
    // check holds for both.
    QVERIFY(!shown.sidebar->focusedItemForMenuItemAction());
    // A row being ejected takes no menu and no selection.
    QVERIFY(
        !shown.sidebar->menuForEventSidebarOutlineView(shown.centreOfRow(row), shown.outline()));
    QTest::mouseClick(shown.outline()->viewport(), Qt::LeftButton, {}, shown.centreOfRow(row));
    QCOMPARE(shown.outline()->selectedRow(), -1);

    if (fails) {
        finish(platform::Error(QStringLiteral("GIOErrorDomain"), 1,
                               QStringLiteral("The volume is busy.")));
        // Waits for the alert, since it need not be shown by the time finish() returns.
        QVERIFY(fixtures::waitUntil([&] { return !alerts.isEmpty(); }));
        QCOMPARE(alerts, QStringList {QStringLiteral("The volume is busy.")});
        QCOMPARE(beeps, 1);
        QVERIFY(!volume->isUnmounting());
        // After a failure the row is restored in full: normal opacity, an enabled button, and no
        // notice of a removal.
        QCOMPARE(shown.outline()->cellViewForRow(row).alphaValue(), 1.0);
        QVERIFY(shown.outline()->cellViewForRow(row).hasEjectButton());
        QVERIFY(shown.outline()->cellViewForRow(row).ejectButton()->enabled);
        QVERIFY(shown.delegate.removedNotices.isEmpty());
        return;
    }
    // An error made without arguments means success. That alone does not take the row away here;
    // the unmount notice posted below does.
    finish(platform::Error());
    // The row goes when the section learns of the unmount.
    m_fixture.volumes().clear();
    platform::Volumes &volumes = platform::Volumes::shared();
    volumes.notificationCenter().post(
        QString::fromLatin1(platform::WorkspaceDidUnmountNotification), &volumes,
        {{QString::fromLatin1(platform::WorkspaceVolumeURLKey), url}});
    QVERIFY(fixtures::waitUntil([&] { return !shown.delegate.removedNotices.isEmpty(); }));
    QCOMPARE(shown.delegate.removedNotices.first(), (QVariantMap {{RemovedURLKey, url}}));
    // The item is still held by this test, but the outline no longer has a row for it.
    QCOMPARE(shown.outline()->rowForItem(volume.get()), -1);
    QVERIFY(alerts.isEmpty());
    QCOMPARE(beeps, 0);
}

void TestLHSidebarViewController::validation_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("sandboxed");
    QTest::addColumn<bool>("openEnabled");
    QTest::addColumn<bool>("removeEnabled");
    // Ejecting is validated apart from the removal item. A volume already being ejected loses only
    // the eject action, while the sandbox disables both and leaves opening enabled.
    QTest::addColumn<bool>("ejectEnabled");
    QTest::newRow("favourite") << QStringLiteral("favorite") << false << true << true << false;
    QTest::newRow("volume") << QStringLiteral("volume") << false << true << true << true;
    QTest::newRow("volume being ejected")
        << QStringLiteral("unmounting") << false << true << true << false;
    QTest::newRow("volume, sandboxed")
        << QStringLiteral("volume") << true << true << false << false;
    QTest::newRow("placeholder") << QStringLiteral("placeholder") << false << false << false
                                 << false;
}

void TestLHSidebarViewController::validation()
{
    QFETCH(QString, focus);
    QFETCH(bool, sandboxed);
    QFETCH(bool, openEnabled);
    QFETCH(bool, removeEnabled);
    QFETCH(bool, ejectEnabled);
    const QUrl favorite = m_fixture.addFavorite(QStringLiteral("A"));
    QVERIFY(m_fixture.showVolumes({QStringLiteral("Stick")}));
    // Set before the sidebar is built, so that its rows are made under the sandbox from the start.
    if (sandboxed)
        qputenv(LHSandboxedEnvironmentVariable, "YES");
    const LHSidebarFileManagerListItemPtr volume =
        m_fixture.sections->mountedVolumesSection()->childAtIndex(0);
    ShownSidebar shown(m_fixture.sections);

    LHSidebarFileManagerListItemPtr item;
    if (focus == QLatin1String("favorite")) {
        item = m_fixture.sections->itemForURL(favorite);
    } else if (focus == QLatin1String("placeholder")) {
        // Favorites holds a row in this test, so the outline shows no placeholder. The item is
        // made by hand to stand in for one.
        item = LHSidebarFavoritesListEmptyPlaceholderItem::emptyPlaceholderItemWithParent(
            m_fixture.favorites);
    } else {
        item = volume;
    }
    // What a right click would have focused, and the same row selected.
    shown.sidebar->setSelectedURL(item->fileURL());
    // The call stands first in the condition so that it runs in every case, because it is what
    // focuses the item. A menu is not demanded for the placeholder or under the sandbox.
    QVERIFY(shown.sidebar->menuForEventSidebarOutlineView(
                shown.centreOfRow(shown.outline()->rowForItem(item.get())), shown.outline()) ||
            focus == QLatin1String("placeholder") || sandboxed);
    if (focus == QLatin1String("placeholder")) {
        // A placeholder is never focused by a right click; validation must still hold.
        QVERIFY(!shown.sidebar->focusedItemForMenuItemAction());
    }
    // Marked only after the menu request, because a row that is already being ejected gets no menu
    // and would not be focused.
    if (focus == QLatin1String("unmounting"))
        volume->setIsUnmounting(true);

    Sidebar *sidebar = shown.sidebar.get();
    if (focus != QLatin1String("placeholder")) {
        QCOMPARE(sidebar->validateUserInterfaceItem(sidebar->openContextMenuItem()), openEnabled);
        QCOMPARE(sidebar->validateUserInterfaceItem(sidebar->getInfoContextMenuItem()),
                 openEnabled);
        QCOMPARE(
            sidebar->validateUserInterfaceItem(sidebar->showInEnclosingFolderContextMenuItem()),
            openEnabled);
        QCOMPARE(sidebar->validateUserInterfaceItem(sidebar->removeFromSidebarContextMenuItem()),
                 removeEnabled);
    } else {
        QVERIFY(!sidebar->validateUserInterfaceItem(sidebar->openContextMenuItem()));
        QVERIFY(!sidebar->validateUserInterfaceItem(sidebar->removeFromSidebarContextMenuItem()));
    }
    // Checked for every row, the favourite and the placeholder included: neither of them can be
    // ejected.
    QCOMPARE(sidebar->validateUserInterfaceItem(sidebar->ejectAction()), ejectEnabled);
    // Always valid, whatever is focused; whether the user gets to see it is decided by its
    // visibility instead.
    QVERIFY(sidebar->validateUserInterfaceItem(sidebar->openInNewTabContextMenuItem()));
    if (sandboxed) {
        // Volume rows carry no eject button there.
        const qint64 row = shown.outline()->rowForItem(volume.get());
        QVERIFY(!shown.outline()->cellViewForRow(row).hasEjectButton());
        qunsetenv(LHSandboxedEnvironmentVariable);
    }
}

QTEST_MAIN(TestLHSidebarViewController)
#include "tst_lhsidebarviewcontroller.moc"
