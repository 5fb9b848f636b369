// The toolbar itself: building from the delegate, the reloads and the restore of a saved item
// list, the context menu, display-mode changes and the relayout hook. The saved lists live in a
// user-defaults file inside a temporary folder.
#include "ToolbarTestSupport.h"

#include "toolbar/LHVBTKMenuItem.h"
#include "toolbar/LHViewBasedToolBarWrapItemsThatDontFitInWidthView.h"
#include "toolbar/LHViewBasedToolbarItemWrapperView.h"

#include "platform/desktop/SystemUserDefaults.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace toolbarfixtures;

namespace {

const QString Flexible = QString::fromLatin1(LHViewBasedToolbarFlexibleSpaceItemIdentifier);

// Plants a saved list as a toolbar would find it. All toolbars share one map under one key, so the
// map is read, extended and written back; writing a new map would drop the lists of other
// identifiers saved before.
void saveList(const QString &identifier, const QVariant &list)
{
    const std::unique_ptr<QSettings> defaults = platform::systemUserDefaults();
    const QString key = QString::fromLatin1(LHViewBasedToolbarRestorationUserDefaultKey);
    QVariantMap saved = defaults->value(key).toMap();
    saved.insert(identifier, list);
    defaults->setValue(key, saved);
}

// The menu's titles in order, "-" for a separator, and the checked one's title.
QStringList titlesOf(const QMenu *menu, QString *checked)
{
    // `checked` must point to a string, and it is written only when a checked entry is found. A
    // caller passing an empty string therefore sees it unchanged when no entry is checked; with
    // several, the last one would win.
    QStringList titles;
    for (const QAction *item : menu->actions()) {
        titles.append(item->isSeparator() ? QStringLiteral("-") : item->text());
        if (item->isChecked())
            *checked = item->text();
    }
    return titles;
}

// Counts the calls of the protected hook, which only a subclass can observe.
class CountingToolbar : public LHViewBasedToolbar
{
public:
    using LHViewBasedToolbar::LHViewBasedToolbar;
    int relayouts = 0;

protected:
    void toolbarDidRelayoutSubviews() override { ++relayouts; }
};

} // namespace

class TestToolbar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void defaults();
    void buildKeepsNilItemsAndSkipsDisallowed();
    void emptyAllowedListBuildsNothing();
    void reloadItemsMakesNewItems();
    void reloadInvalidatingGoesBackToDefaults();
    void restoringReload_data();
    void restoringReload();
    void savedListShownAtFirstBuild();
    void formToolbarRestoresOnAwake();
    void toolbarsWithoutIdentifiersAreIndependent();
    void contextMenu_data();
    void contextMenu();
    void contextMenuChangesDisplayMode();
    void customizeDisabledUnderAnotherDialog();
    void relayoutHookOnlyAfterFrameChanges();
    void sheetPositionAtLowerEdge();

private:
    QTemporaryDir m_config;
};

void TestToolbar::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_config.isValid());
    // Redirects the settings before any test makes a settings object, because QSettings does not
    // apply a new path to objects that already exist.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
}

void TestToolbar::cleanup()
{
    // Runs after every test and every data row, so a list saved under "main" by one cannot be
    // restored by the next.
    platform::systemUserDefaults()->clear();
}

void TestToolbar::defaults()
{
    LHViewBasedToolbar toolbar(QString(), QRect(0, 0, 300, 40));
    QCOMPARE(toolbar.displayMode(), quint64(0));
    QCOMPARE(toolbar.allowedDisplayModes(), (QList<quint64> {0, 1, 2}));
    QVERIFY(toolbar.canToggleDisplayModeInContextMenu());
    QVERIFY(!toolbar.allowsUserCustomization());
    QVERIFY(!toolbar.autosavesConfiguration());
    QVERIFY(!toolbar.customizationPaletteIsRunning());
    QCOMPARE(toolbar.backgroundColor(), QColor::fromRgbF(0.972f, 0.972f, 0.972f));
    QVERIFY(toolbar.overflowIndicator()->isHidden());
    QCOMPARE(toolbar.overflowIndicator()->geometry().size(), QSize(0, 0));
    QCOMPARE(toolbar.colorForOverflowIndicator(), QColor(Qt::black));
    toolbar.setColorForOverflowIndicator(Qt::white);
    QCOMPARE(toolbar.colorForOverflowIndicator(), QColor(Qt::white));
    // An invalid colour does not become the indicator's colour; it brings back the default black.
    toolbar.setColorForOverflowIndicator(QColor());
    QCOMPARE(toolbar.colorForOverflowIndicator(), QColor(Qt::black));
    QVERIFY(toolbar.items().isEmpty());
    QCOMPARE(LHViewBasedToolbarKitVersionNumber, 1.0);
    // The string is an array of unsigned char, hence the cast. QCOMPARE then compares the
    // characters, not the addresses.
    QCOMPARE(reinterpret_cast<const char *>(LHViewBasedToolbarKitVersionString),
             "@(#)PROGRAM:LHViewBasedToolbarKit  PROJECT:LHViewBasedToolbarKit-1\n");
}

void TestToolbar::buildKeepsNilItemsAndSkipsDisallowed()
{
    Delegate delegate({"A40", "B40", "~", "C40"});
    // B is allowed but gets no item, while X in the default set is not allowed at all. The two are
    // treated differently: B keeps its place in the identifier list and only lacks an item, X is
    // dropped from both lists.
    delegate.nilIdentifiers = {"B"};
    delegate.defaults = {"A", "B", "X", Flexible, "C"};
    ToolbarWindow fixture(QSize(300, 40));
    fixture.toolbar->setDelegate(&delegate);

    QCOMPARE(fixture.toolbar->currentItemIdentifiers(), (QStringList {"A", "B", Flexible, "C"}));
    // Three requests are expected: A and C, which give items, and B, which gives none. X is
    // filtered out before the delegate is asked.
    QCOMPARE(identifiersOf(fixture.toolbar->items()), (QStringList {"A", Flexible, "C"}));
    // The toolbar makes the spaces itself.
    QCOMPARE(delegate.itemRequests, 2 + 1);
    for (LHViewBasedToolbarItem *item : fixture.toolbar->items())
        QCOMPARE(item->toolbar(), fixture.toolbar);

    // The same delegate again builds nothing anew.
    fixture.toolbar->setDelegate(&delegate);
    QCOMPARE(delegate.itemRequests, 3);
}

void TestToolbar::emptyAllowedListBuildsNothing()
{
    // Two items of 200 do not fit into 300, so the overflow indicator is showing before the
    // reload. That gives the last check something to lose if a layout were run.
    Delegate delegate({"A200m", "B200m"});
    ToolbarWindow fixture(QSize(300, 40));
    fixture.toolbar->setDelegate(&delegate);
    QVERIFY(!fixture.toolbar->overflowIndicator()->isHidden());
    // A guarded pointer, because the reload may delete the wrapper. Both outcomes are accepted
    // below: it is gone, or it is no longer in the toolbar.
    QPointer<LHViewBasedToolbarItemWrapperView> wrapper =
        fixture.toolbar->items().first()->existingWrapperView();

    delegate.allowed.clear();
    fixture.toolbar->reloadItems();
    QVERIFY(fixture.toolbar->items().isEmpty());
    QVERIFY(fixture.toolbar->currentItemIdentifiers().isEmpty());
    QVERIFY(!wrapper || wrapper->parentWidget() != fixture.toolbar);
    // No layout ran: the indicator is as it was.
    QVERIFY(!fixture.toolbar->overflowIndicator()->isHidden());
}

void TestToolbar::reloadItemsMakesNewItems()
{
    Delegate delegate({"A40", "B40"});
    delegate.defaults = {"A"};
    ToolbarWindow fixture(QSize(300, 40));
    fixture.toolbar->setDelegate(&delegate);
    QPointer<LHViewBasedToolbarItem> old = fixture.toolbar->items().first();

    // The changed default set must have no effect here, since a plain reload does not ask for the
    // defaults again.
    delegate.defaults = {"B"};
    fixture.toolbar->reloadItems();
    // The identifier list is kept; the item is made anew.
    QCOMPARE(identifiersOf(fixture.toolbar->items()), QStringList {"A"});
    QVERIFY(fixture.toolbar->items().first() != old);
    // The old item has to be gone when the reload returns. No event loop runs in between, so a
    // deferred deletion would still leave the pointer set.
    QVERIFY(old.isNull());
    // One wrapper for one item: the wrapper of the old item must not stay behind as a child of the
    // toolbar.
    QCOMPARE(fixture.toolbar->findChildren<LHViewBasedToolbarItemWrapperView *>().size(), 1);
}

void TestToolbar::reloadInvalidatingGoesBackToDefaults()
{
    // Saved before the toolbar is made, since a toolbar created with an identifier reads its list
    // at construction.
    saveList("main", QStringList {"B", "A"});
    Delegate delegate({"A40", "B40"});
    ToolbarWindow fixture(QSize(300, 40), "main");
    fixture.toolbar->setAutosavesConfiguration(true);
    fixture.toolbar->setDelegate(&delegate);
    QCOMPARE(identifiersOf(fixture.toolbar->items()), (QStringList {"B", "A"}));

    // This reload drops the current list and takes the default set, even though autosaving is on
    // and a saved list was there to be restored.
    fixture.toolbar->reloadItemsInvalidatingAllowedItemIdentifiers();
    QCOMPARE(identifiersOf(fixture.toolbar->items()), (QStringList {"A", "B"}));
}

void TestToolbar::restoringReload_data()
{
    QTest::addColumn<QVariant>("saved");
    QTest::addColumn<bool>("autosaves");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("every entry allowed")
        << QVariant(QStringList {"C", "A"}) << true << QStringList {"C", "A"};
    // The saved list is taken as a whole or not at all. C alone would be allowed, but Gone makes
    // the toolbar fall back to the defaults instead of showing just C.
    QTest::newRow("an entry no longer allowed")
        << QVariant(QStringList {"C", "Gone"}) << true << QStringList {"A", "B"};
    QTest::newRow("without autosaving")
        << QVariant(QStringList {"C", "A"}) << false << QStringList {"A", "B"};
    // A saved list without entries counts as nothing saved, so the toolbar shows its defaults and
    // not an empty row.
    QTest::newRow("saved empty list") << QVariant(QStringList {}) << true << QStringList {"A", "B"};
    // A QVariant holding a string converts to a list with one entry, here the allowed C. The
    // expected defaults therefore require the stored type to be checked and not just converted.
    QTest::newRow("not a list") << QVariant(QStringLiteral("C")) << true << QStringList {"A", "B"};
}

void TestToolbar::restoringReload()
{
    QFETCH(QVariant, saved);
    QFETCH(bool, autosaves);
    QFETCH(QStringList, expected);
    Delegate delegate({"A40", "B40", "C40"});
    delegate.defaults = {"A", "B"};
    ToolbarWindow fixture(QSize(300, 40), "main");
    fixture.toolbar->setDelegate(&delegate);
    fixture.toolbar->setAutosavesConfiguration(autosaves);
    // Saved only after the toolbar has been built with A and B, so that the reload is the one step
    // that can bring in the saved list.
    saveList("main", saved);

    fixture.toolbar
        ->reloadItemsInvalidatingAllowedItemIdentifiersAttemptToRestoreAutosavedInformationIfPossible(
            true);
    QCOMPARE(identifiersOf(fixture.toolbar->items()), expected);
}

void TestToolbar::savedListShownAtFirstBuild()
{
    saveList("main", QStringList {"C", Flexible, "A"});
    // A list for another identifier lies in the same map; the toolbar must pick its own and leave
    // this one alone.
    saveList("other", QStringList {"B"});
    Delegate delegate({"A40", "B40", "C40", "~"});
    delegate.defaults = {"A", "B"};
    // Restored whether or not autosaving is on; the disallowed flexible space is skipped.
    delegate.allowed.removeAll(Flexible);
    ToolbarWindow fixture(QSize(300, 40), "main");
    // The saved identifiers are known from construction on, but items need a delegate to make
    // them, so there are none yet.
    QCOMPARE(fixture.toolbar->currentItemIdentifiers(), (QStringList {"C", Flexible, "A"}));
    QVERIFY(fixture.toolbar->items().isEmpty());
    fixture.toolbar->setDelegate(&delegate);
    // The first build skips a single disallowed entry and keeps the rest. A restoring reload is
    // stricter and turns down the whole list, as the row with Gone in restoringReload_data shows.
    QCOMPARE(identifiersOf(fixture.toolbar->items()), (QStringList {"C", "A"}));
}

void TestToolbar::formToolbarRestoresOnAwake()
{
    saveList("form", QStringList {"B"});
    Delegate delegate({"A40", "B40"});
    QWidget window;
    // This constructor takes no identifier, so nothing can be restored yet. The identifier follows
    // through its setter, and the restore waits for awakeFromNib().
    auto *toolbar = new LHViewBasedToolbar(&window);
    toolbar->resize(300, 40);
    toolbar->setIdentifier("form");
    // The form sets the delegate before awaking the toolbar: that builds the defaults first.
    toolbar->setDelegate(&delegate);
    QCOMPARE(identifiersOf(toolbar->items()), (QStringList {"A", "B"}));
    toolbar->awakeFromNib();
    QCOMPARE(identifiersOf(toolbar->items()), QStringList {"B"});
    // Only the first awakening restores.
    saveList("form", QStringList {"A"});
    toolbar->awakeFromNib();
    QCOMPARE(identifiersOf(toolbar->items()), QStringList {"B"});
}

void TestToolbar::toolbarsWithoutIdentifiersAreIndependent()
{
    // Planted under the key a toolbar without an identifier would use. If such toolbars read it,
    // both would show only B.
    saveList(QString(), QStringList {"B"});
    Delegate first({"A40", "B40"});
    Delegate second({"A40", "B40"});
    second.defaults = {"B", "A"};
    ToolbarWindow one(QSize(300, 40));
    ToolbarWindow two(QSize(300, 40));
    one.toolbar->setAutosavesConfiguration(true);
    two.toolbar->setAutosavesConfiguration(true);
    one.toolbar->setDelegate(&first);
    two.toolbar->setDelegate(&second);
    QCOMPARE(identifiersOf(one.toolbar->items()), (QStringList {"A", "B"}));
    QCOMPARE(identifiersOf(two.toolbar->items()), (QStringList {"B", "A"}));

    // The restoring reload finds nothing usable for a toolbar without an identifier and asks its
    // delegate again, so it now shows the shortened default set. The second toolbar keeps its
    // items.
    first.defaults = {"A"};
    one.toolbar
        ->reloadItemsInvalidatingAllowedItemIdentifiersAttemptToRestoreAutosavedInformationIfPossible(
            true);
    QCOMPARE(identifiersOf(one.toolbar->items()), QStringList {"A"});
    QCOMPARE(identifiersOf(two.toolbar->items()), (QStringList {"B", "A"}));
    // The only key left is the one planted above: neither toolbar has stored its list under some
    // made-up identifier, although autosaving is on for both.
    QCOMPARE(platform::systemUserDefaults()
                 ->value(QString::fromLatin1(LHViewBasedToolbarRestorationUserDefaultKey))
                 .toMap()
                 .keys(),
             QStringList {QString()});
}

void TestToolbar::contextMenu_data()
{
    QTest::addColumn<bool>("canToggle");
    QTest::addColumn<QList<quint64>>("allowedModes");
    QTest::addColumn<bool>("customization");
    // Three cases: yes, no, or no value for a delegate that gives no answer. Without an answer,
    // the toolbar's own settings decide whether there is a menu.
    QTest::addColumn<std::optional<bool>>("delegateAnswer");
    QTest::addColumn<quint64>("mode");
    // Empty: no menu.
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QString>("checked");

    const QList<quint64> all {0, 1, 2};
    const std::optional<bool> unanswered;
    QTest::newRow("all modes") << true << all << false << unanswered << quint64(1)
                               << QStringList {"Icon and Text", "Icon Only", "Text Only"}
                               << "Icon Only";
    // The modes are allowed in the order 2, 0, yet the menu lists them as 0, 2: its order is fixed
    // and does not follow the list.
    QTest::newRow("allowed modes only")
        << true << QList<quint64> {2, 0} << false << unanswered << quint64(0)
        << QStringList {"Icon and Text", "Text Only"} << "Icon and Text";
    // The toolbar stays in mode 1 although only 0 and 2 are allowed, so no entry of the menu is
    // checked.
    QTest::newRow("current mode not allowed")
        << true << QList<quint64> {0, 2} << false << unanswered << quint64(1)
        << QStringList {"Icon and Text", "Text Only"} << QString();
    // The separator appears only when there are modes above it and the customization entry below;
    // the rows with customization alone expect none.
    QTest::newRow("modes and customization")
        << true << all << true << std::optional<bool>(true) << quint64(2)
        << QStringList {"Icon and Text", "Icon Only", "Text Only", "-", "Customize Toolbar..."}
        << "Text Only";
    QTest::newRow("customization only") << false << all << true << unanswered << quint64(0)
                                        << QStringList {"Customize Toolbar..."} << QString();
    QTest::newRow("no modes allowed, customization")
        << true << QList<quint64> {} << true << unanswered << quint64(0)
        << QStringList {"Customize Toolbar..."} << QString();
    QTest::newRow("no modes allowed, no customization")
        << true << QList<quint64> {} << false << unanswered << quint64(0) << QStringList {}
        << QString();
    QTest::newRow("modes not offered, no customization")
        << false << all << false << unanswered << quint64(0) << QStringList {} << QString();
    // A refusal from the delegate outweighs everything else: modes and customization are both on,
    // and still there is no menu.
    QTest::newRow("delegate says no") << true << all << true << std::optional<bool>(false)
                                      << quint64(0) << QStringList {} << QString();
}

void TestToolbar::contextMenu()
{
    QFETCH(bool, canToggle);
    QFETCH(QList<quint64>, allowedModes);
    QFETCH(bool, customization);
    QFETCH(std::optional<bool>, delegateAnswer);
    QFETCH(quint64, mode);
    QFETCH(QStringList, titles);
    QFETCH(QString, checked);

    Delegate delegate({"A40"});
    delegate.showContextMenu = delegateAnswer;
    ToolbarWindow fixture(QSize(300, 40));
    LHViewBasedToolbar *toolbar = fixture.toolbar;
    toolbar->setDelegate(&delegate);
    toolbar->setDisplayMode(mode);
    toolbar->setCanToggleDisplayModeInContextMenu(canToggle);
    // Set after the choice was switched on or off, because an empty list switches it off as well;
    // in the other order the setter above could turn it on again.
    toolbar->setAllowedDisplayModes(allowedModes);
    toolbar->setAllowsUserCustomization(customization);
    // An empty list of modes also stops offering them.
    QCOMPARE(toolbar->canToggleDisplayModeInContextMenu(), canToggle && !allowedModes.isEmpty());

    // The caller owns the menu. A null result means no menu is to be shown, which the data
    // expresses as an empty list of titles.
    std::unique_ptr<QMenu> menu(toolbar->menuForEvent());
    QCOMPARE(menu != nullptr, !titles.isEmpty());
    if (!menu)
        return;
    QString actuallyChecked;
    QCOMPARE(titlesOf(menu.get(), &actuallyChecked), titles);
    QCOMPARE(actuallyChecked, checked);
    for (QAction *item : menu->actions())
        if (!item->isSeparator() && item->text() != QLatin1String("Customize Toolbar..."))
            QVERIFY(item->isCheckable());
}

void TestToolbar::contextMenuChangesDisplayMode()
{
    Delegate delegate({"A30"});
    // The label is wider than the view of 30, so with the text shown it is the label that sets the
    // item's width. Hiding it must make the item narrower, which the last check relies on.
    delegate.labels.insert("A", "Action menu");
    ToolbarWindow fixture(QSize(300, 40));
    LHViewBasedToolbar *toolbar = fixture.toolbar;
    toolbar->setDelegate(&delegate);
    LHViewBasedToolbarItemWrapperView *wrapper = toolbar->items().first()->existingWrapperView();
    const int wide = wrapper->width();
    QVERIFY(wide > 30);

    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(200, 20),
                            toolbar->mapToGlobal(QPoint(200, 20)));
    QCoreApplication::sendEvent(toolbar, &click);
    // The menu may open only once events are processed, so the test waits for the popup instead of
    // expecting it right after the event.
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QAction *iconOnly = menu->actions().at(1);
    QCOMPARE(iconOnly->text(), QStringLiteral("Icon Only"));
    QCOMPARE(lhvbtk_menuItemTag(iconOnly), 1);
    // Triggered while the menu is still open, and the menu is not touched again after closing, so
    // it does not matter when it is deleted.
    iconOnly->trigger();
    menu->close();

    QCOMPARE(toolbar->displayMode(), quint64(1));
    // The wrapper fetched before the change is still the one in use: a new display mode updates
    // the existing wrappers and does not rebuild the items.
    QVERIFY(wrapper->hideLabel());
    // Laid out again at once: the item is as wide as its view now.
    QCOMPARE(wrapper->width(), 30);
}

void TestToolbar::customizeDisabledUnderAnotherDialog()
{
    Delegate delegate({"A40"});
    ToolbarWindow fixture(QSize(300, 40));
    fixture.toolbar->setDelegate(&delegate);
    fixture.toolbar->setAllowsUserCustomization(true);
    std::unique_ptr<QMenu> menu(fixture.toolbar->menuForEvent());
    QAction *customize = menu->actions().last();
    QAction *mode = menu->actions().first();
    QVERIFY(fixture.toolbar->validateMenuItem(customize));

    // Declared after the fixture, so the dialog is destroyed before its parent window. In the
    // opposite order the parent would delete an object that lives on the stack.
    QDialog dialog(&fixture.window);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.show();
    QVERIFY(!fixture.toolbar->validateMenuItem(customize));
    QVERIFY(fixture.toolbar->validateMenuItem(mode));
    // Stands in for opening the menu. The entries are validated at that moment, so a menu made
    // before the dialog appeared still shows the right state.
    Q_EMIT menu->aboutToShow();
    QVERIFY(!customize->isEnabled());
    QVERIFY(mode->isEnabled());

    // A dialog over another window does not count.
    QWidget elsewhere;
    elsewhere.show();
    // The first dialog has to be out of the way, or the customization entry would stay disabled
    // because of it and the check below would say nothing about the other window.
    dialog.hide();
    QDialog other(&elsewhere);
    other.setWindowModality(Qt::WindowModal);
    other.show();
    QVERIFY(fixture.toolbar->validateMenuItem(customize));
}

void TestToolbar::relayoutHookOnlyAfterFrameChanges()
{
    Delegate delegate({"A40", "~", "B40"});
    QWidget window;
    window.resize(400, 100);
    auto *toolbar = new CountingToolbar(QString(), QRect(0, 0, 300, 40), &window);
    // A resize of a hidden widget is delivered only when it is shown. With the window visible, the
    // resize further down reaches the toolbar at once and can be counted right after the call.
    window.show();
    // Showing the window delivered the toolbar's first frame.
    toolbar->relayouts = 0;
    // These three calls change the items or how they are shown, but not the toolbar's frame, so
    // the hook must stay silent.
    toolbar->setDelegate(&delegate);
    toolbar->setDisplayMode(2);
    toolbar->reloadItems();
    QCOMPARE(toolbar->relayouts, 0);

    // The flexible space takes up the extra width and pushes B to the right. The clipping edge
    // lies at 350 - 8 = 342 and B ends another 8 before it, at 334.
    toolbar->resize(350, 40);
    QCOMPARE(toolbar->relayouts, 1);
    // The last item ends a gap before the clipping edge at 342.
    QCOMPARE(itemNamed(toolbar, "B")->existingWrapperView()->geometry().right() + 1, 334);
}

void TestToolbar::sheetPositionAtLowerEdge()
{
    QWidget window;
    window.resize(400, 300);
    // The toolbar's lower edge is at 30 + 40 = 70, which becomes the top of the sheet. The
    // proposed x, width and height are passed through unchanged.
    LHViewBasedToolbar toolbar(QString(), QRect(0, 30, 400, 40), &window);
    window.show();
    QCOMPARE(toolbar.recommendedRectForSheetPositioningForProposedRect(QRectF(50, 0, 200, 100)),
             QRectF(50, 70, 200, 100));
}

// As the class with Q_OBJECT is defined in this source file, its moc output is included below and
// not compiled separately.
QTEST_MAIN(TestToolbar)
#include "tst_lhviewbasedtoolbar.moc"
