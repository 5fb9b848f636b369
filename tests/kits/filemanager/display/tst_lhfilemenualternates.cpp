// The context menu's Alt alternates with real keys typed on the X server by xdotool: while Alt
// is held in the open menu, each alternate takes its primary's place.
#include "filemanager/display/LHFileMenu.h"

#include "platform/desktop/Clipboard.h"

#include "support/TestFolder.h"
#include "support/Wait.h"
#include "support/XdotoolKeys.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QTest>

namespace {

using fixtures::xdotool;

// Upper bound on a single wait; the waits here poll a condition, so a passing run takes only as
// long as the key event needs to arrive.
constexpr auto Timeout = std::chrono::seconds(10);

// Answers the menu with a fixed list of files. The menu is given a plain pointer to it, so the
// tests declare it before the menu and it is destroyed after it.
class Delegate : public LHFileMenuDelegate
{
public:
    QList<QUrl> targets;
    std::optional<QList<QUrl>> updateFileURLsForOpenWithContext(LHFileMenu *) override
    {
        return targets;
    }
};

// Whether the open menu shows the item: in sight and given a place.
bool onScreen(const LHFileMenu &menu, QAction *item)
{
    return item->isVisible() && !menu.actionGeometry(item).isEmpty();
}

} // namespace

class TestLHFileMenuAlternates : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void holdingAltShowsTheAlternates();
    void altHeldAsTheMenuOpens();

private:
    std::unique_ptr<LHFileMenu> openMenu(Delegate &delegate);

    // Made once for both tests, which only read from it.
    fixtures::TestFolder m_files;
};

void TestLHFileMenuAlternates::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Skipping from here skips the test functions too.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("Real keys need an X server (scripts/xvfb-run --tray).");
    QVERIFY(xdotool({QStringLiteral("version")}));
    QVERIFY(m_files.file(QStringLiteral("a.txt"), "a"));
    QVERIFY(m_files.file(QStringLiteral("b.txt"), "b"));
    // One file on the clipboard, other than the menu's target, gives the paste items something to
    // act on; the tests expect their texts in the singular.
    QVERIFY(platform::Clipboard::general()->writeFileURLs({m_files.url(QStringLiteral("b.txt"))}));
}

void TestLHFileMenuAlternates::cleanup()
{
    // The key is held on the X server, not in this process. A test that fails between keydown and
    // keyup would otherwise leave Alt pressed for the next one.
    xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
}

// Returns null when the menu does not appear. Uses popup(), which returns at once, so that the
// test can go on typing while the menu is open.
std::unique_ptr<LHFileMenu> TestLHFileMenuAlternates::openMenu(Delegate &delegate)
{
    std::unique_ptr<LHFileMenu> menu(LHFileMenu::makeSelectedItemsRightClickMenu());
    delegate.targets = {m_files.url(QStringLiteral("a.txt"))};
    menu->setFileMenuDelegate(&delegate);
    menu->popup(QPoint(100, 100));
    if (!QTest::qWaitForWindowExposed(menu.get()))
        return nullptr;
    return menu;
}

void TestLHFileMenuAlternates::holdingAltShowsTheAlternates()
{
    Delegate delegate;
    auto menu = openMenu(delegate);
    QVERIFY(menu);
    QAction *copy = menu->menuItemForActionType(LHFileMenuActionTypeCopy);
    QAction *asPath = menu->menuItemForActionType(LHFileMenuActionTypeCopyAsPathNames);
    QAction *paste = menu->menuItemForActionType(LHFileMenuActionTypePaste);
    QAction *moveHere = menu->menuItemForActionType(LHFileMenuActionTypeMoveHere);
    QCOMPARE(copy->text(), QStringLiteral("Copy"));
    QCOMPARE(paste->text(), QStringLiteral("Paste Item"));
    QVERIFY(onScreen(*menu, copy) && onScreen(*menu, paste));
    QVERIFY(!onScreen(*menu, asPath) && !onScreen(*menu, moveHere));
    // Taken while Copy is showing, since a hidden item has no place to compare with later.
    const QRect copyPlace = menu->actionGeometry(copy);

    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("alt")}));
    // Waits for one alternate only; the other items are then checked without waiting, so both
    // pairs must switch together.
    QVERIFY(fixtures::waitUntil([&] { return onScreen(*menu, asPath); }, Timeout));
    QCOMPARE(asPath->text(), QStringLiteral("Copy as Pathname"));
    QCOMPARE(moveHere->text(), QStringLiteral("Move Item Here"));
    QVERIFY(onScreen(*menu, moveHere));
    QVERIFY(!onScreen(*menu, copy) && !onScreen(*menu, paste));
    // In the primary's place.
    QCOMPARE(menu->actionGeometry(asPath).top(), copyPlace.top());
    // Pressing Alt on its own must not dismiss the menu, nor must letting it go below.
    QVERIFY(menu->isVisible());

    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("alt")}));
    QVERIFY(fixtures::waitUntil([&] { return onScreen(*menu, copy); }, Timeout));
    QVERIFY(onScreen(*menu, paste));
    QVERIFY(!onScreen(*menu, asPath) && !onScreen(*menu, moveHere));
    QVERIFY(menu->isVisible());
    menu->hide();
}

void TestLHFileMenuAlternates::altHeldAsTheMenuOpens()
{
    QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("alt")}));
    // Asks the window system for the modifiers rather than relying on events this process has
    // received: no window of the test is open yet to receive the key.
    QVERIFY(fixtures::waitUntil(
        [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier); },
        Timeout));
    Delegate delegate;
    auto menu = openMenu(delegate);
    QVERIFY(menu);
    // No wait here: the alternates must be in place as soon as the menu is exposed, though the key
    // went down before it existed.
    QVERIFY(onScreen(*menu, menu->menuItemForActionType(LHFileMenuActionTypeCopyAsPathNames)));
    QVERIFY(!onScreen(*menu, menu->menuItemForActionType(LHFileMenuActionTypeCopy)));
    QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("alt")}));
    QVERIFY(fixtures::waitUntil(
        [&] { return onScreen(*menu, menu->menuItemForActionType(LHFileMenuActionTypeCopy)); },
        Timeout));
    menu->hide();
}

QTEST_MAIN(TestLHFileMenuAlternates)
#include "tst_lhfilemenualternates.moc"
