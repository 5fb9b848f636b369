// The menu's keys follow the focus window: test windows of each kind are focused in turn and
// every command's key is compared with its kind's column; the commands reach the focused
// window's responders; document windows get the menus.
#include "MenuBarTestWindows.h"

#include "shell/QBApplicationMenuBar.h"
#include "shell/RVPopoverWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

// A focusable view that answers some of the commands, as the file browser and the text view do.
class Responder : public QLineEdit
{
    Q_OBJECT

public:
    // Names of the commands answered, in order of arrival. Nothing clears the list and the views
    // live for the whole run, so later tests see the entries of earlier ones.
    QStringList received;

public Q_SLOTS:
    // These slots are all that the view answers. Go to folder and Revert to Saved have none here,
    // and the tests below count on that to see a command go unanswered or an item disabled.
    void getInfoForCurrentState(QObject *) { received << QStringLiteral("getInfo"); }
    void italic(QObject *) { received << QStringLiteral("italic"); }
    void saveDocumentAs(QObject *) { received << QStringLiteral("saveAs"); }
};

namespace {

// In the order of `QBApplicationMenuBar::windowCommands()`. The position links the two lists: the
// expected key columns and the item numbers in the shortcut rows (0 is the path bar, 12 is find
// previous) both rest on it.
const QStringList ItemNames = {
    QStringLiteral("path bar"),     QStringLiteral("zoom in"),      QStringLiteral("zoom out"),
    QStringLiteral("font bigger"),  QStringLiteral("font smaller"), QStringLiteral("get info"),
    QStringLiteral("italics"),      QStringLiteral("move here"),    QStringLiteral("paste style"),
    QStringLiteral("path copy"),    QStringLiteral("style copy"),   QStringLiteral("go to folder"),
    QStringLiteral("find previous")};

} // namespace

// One menu bar and one set of windows serve all tests, and keys stay as the last focus change left
// them. What a test finds therefore depends on the windows focused before it, which is why the
// rows name a sequence of windows and not just one.
class TestQBApplicationMenuBar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void keysFollowTheFocusedWindowsKind_data();
    void keysFollowTheFocusedWindowsKind();
    void keysAreSetInTheOrderOfTheKindsColumn_data();
    void keysAreSetInTheOrderOfTheKindsColumn();
    void keyStringsBecomeShortcutsWithTheItemsModifiers_data();
    void keyStringsBecomeShortcutsWithTheItemsModifiers();
    void commandsReachTheFocusedWindowsResponder();
    void documentWindowsGetTheMenusWithValidatedItems();
    void theApplicationMenuHoldsTheProgramsCommands();

private:
    bool focus(QWidget *window);
    QStringList keys() const;

    std::unique_ptr<QBApplicationMenuBar> m_menuBar;
    std::unique_ptr<MenuBarTestWindows> m_windows;
};

void TestQBApplicationMenuBar::initTestCase()
{
    m_menuBar = std::make_unique<QBApplicationMenuBar>();
    // Makes this the main menu, which has to happen before the second one below tries the same.
    m_menuBar->awakeFromNib();
    QCOMPARE(QBApplicationMenuBar::mainMenu(), m_menuBar.get());
    // Only the first menu bar follows the focus.
    QBApplicationMenuBar second;
    second.awakeFromNib();
    QCOMPARE(QBApplicationMenuBar::mainMenu(), m_menuBar.get());
    m_windows = std::make_unique<MenuBarTestWindows>();
    int x = 0;
    for (QWidget *window : m_windows->all()) {
        // Only main windows can take a central widget and a menu bar; the popover gets its view
        // after the loop.
        if (auto *main = qobject_cast<QMainWindow *>(window)) {
            main->setCentralWidget(new Responder);
            m_menuBar->installMenuBarInWindow(main);
        }
        // 300 wide and 320 apart (0, 320, 640 and so on), so the windows do not overlap.
        window->setGeometry(x, 0, 300, 200);
        x += 320;
        window->show();
        // A window has to be on screen before `focus` can activate it.
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    auto *content = new Responder;
    content->setParent(m_windows->popover.get());
    content->setGeometry(10, 20, 200, 30);
    // A child added to a window that is already visible stays hidden until it is shown itself, and
    // a hidden view cannot take the focus.
    content->show();
}

void TestQBApplicationMenuBar::cleanupTestCase()
{
    // The windows go first, while the menu bar whose commands they carry still exists.
    m_windows.reset();
    m_menuBar.reset();
}

// Activation is only a request to the window system, so this waits for it to be granted. The
// second check matters because the keys follow the application's focus window. A refusal comes
// back as false, so callers wrap the call in `QVERIFY`.
bool TestQBApplicationMenuBar::focus(QWidget *window)
{
    window->activateWindow();
    window->raise();
    return QTest::qWaitForWindowActive(window) &&
        QGuiApplication::focusWindow() == window->windowHandle();
}

// One string for each command, in the order of `ItemNames`; empty where the command has no key at
// present.
QStringList TestQBApplicationMenuBar::keys() const
{
    QStringList keys;
    for (const QAction *item : m_menuBar->windowCommands())
        keys << QBApplicationMenuBar::keyEquivalent(item);
    return keys;
}

void TestQBApplicationMenuBar::keysFollowTheFocusedWindowsKind_data()
{
    QTest::addColumn<QStringList>("focused");
    // Keys in the order of ItemNames.
    QTest::addColumn<QStringList>("expected");
    // No key. Capital `G` stands for a key with Shift.
    const QString n;
    const QString plus = QStringLiteral("+"), minus = QStringLiteral("-"), i = QStringLiteral("i"),
                  v = QStringLiteral("v"), c = QStringLiteral("c"), G = QStringLiteral("G"),
                  p = QStringLiteral("p");

    // The text column sets every key but the path bar's, so this result does not depend on what
    // came before.
    QTest::newRow("text") << QStringList {QStringLiteral("text")}
                          << QStringList {p, n, n, plus, minus, n, i, n, v, n, c, n, G};
    // The popover's column leaves zoom and font alone, so those four keep the text window's keys.
    // The i, v, c and G keys each move to the other item of their pair, for example i from italics
    // to get info.
    QTest::newRow("popover after text")
        << QStringList {QStringLiteral("text"), QStringLiteral("popover")}
        << QStringList {p, n, n, plus, minus, i, n, v, n, c, n, G, n};
    // The image column moves plus and minus from font to zoom and sets the last two items.
    // Italics, paste style and style copy keep what the text window gave them.
    QTest::newRow("image after text")
        << QStringList {QStringLiteral("text"), QStringLiteral("image")}
        << QStringList {p, plus, minus, n, n, n, i, n, v, n, c, n, G};
    QTest::newRow("text after image")
        << QStringList {QStringLiteral("image"), QStringLiteral("text")}
        << QStringList {p, n, n, plus, minus, n, i, n, v, n, c, n, G};
    // As the row before last, but i, v and c now stay where the popover put them, while G returns
    // to find previous.
    QTest::newRow("image after popover")
        << QStringList {QStringLiteral("text"), QStringLiteral("popover"), QStringLiteral("image")}
        << QStringList {p, plus, minus, n, n, i, n, v, n, c, n, n, G};
    // Neither window sets the zoom and font keys: plus and minus on zoom are left from the image
    // window that ended the row above. Moving this row or the one before it changes what it finds.
    QTest::newRow("other after popover: find previous takes G back")
        << QStringList {QStringLiteral("popover"), QStringLiteral("other")}
        << QStringList {p, plus, minus, n, n, i, n, v, n, c, n, n, G};
    // The other column touches only go to folder and find previous, and gives them what the text
    // column already did.
    QTest::newRow("other after text keeps the text column")
        << QStringList {QStringLiteral("text"), QStringLiteral("other")}
        << QStringList {p, n, n, plus, minus, n, i, n, v, n, c, n, G};
    // The same keys as for the popover straight after text: the other window in between leaves no
    // trace.
    QTest::newRow("popover after other")
        << QStringList {QStringLiteral("text"), QStringLiteral("other"), QStringLiteral("popover")}
        << QStringList {p, n, n, plus, minus, i, n, v, n, c, n, G, n};
}

void TestQBApplicationMenuBar::keysFollowTheFocusedWindowsKind()
{
    QFETCH(QStringList, focused);
    QFETCH(QStringList, expected);
    // The windows are focused one after another, since each adds its column to the keys left by
    // those before. Only the state after the last one is compared.
    for (const QString &kind : focused)
        QVERIFY2(focus(m_windows->ofKind(kind)), qPrintable(kind));

    const QStringList actual = keys();
    // Compared item by item, so that a failure names the command and both keys.
    for (int item = 0; item < ItemNames.size(); ++item)
        QVERIFY2(actual.at(item) == expected.at(item),
                 qPrintable(QStringLiteral("%1: \"%2\", expected \"%3\"")
                                .arg(ItemNames.at(item), actual.at(item), expected.at(item))));
    // The shortcuts in force are those key strings.
    for (const QAction *item : m_menuBar->windowCommands())
        QCOMPARE(item->shortcut().isEmpty(), QBApplicationMenuBar::keyEquivalent(item).isEmpty());
}

// Lists every item that a column sets, including those it sets to no key. The path bar is in none
// of them, as its key is the same everywhere.
void TestQBApplicationMenuBar::keysAreSetInTheOrderOfTheKindsColumn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("order");
    // Zoom is cleared before font takes plus and minus, and get info before italics takes i.
    QTest::newRow("text") << QStringLiteral("text")
                          << QStringList {
                                 QStringLiteral("zoom in"),      QStringLiteral("zoom out"),
                                 QStringLiteral("font bigger"),  QStringLiteral("font smaller"),
                                 QStringLiteral("get info"),     QStringLiteral("italics"),
                                 QStringLiteral("move here"),    QStringLiteral("paste style"),
                                 QStringLiteral("path copy"),    QStringLiteral("style copy"),
                                 QStringLiteral("go to folder"), QStringLiteral("find previous")};
    // The reverse of the text column for the first four: font gives up plus and minus before zoom
    // gets them.
    QTest::newRow("image") << QStringLiteral("image")
                           << QStringList {
                                  QStringLiteral("font bigger"),  QStringLiteral("font smaller"),
                                  QStringLiteral("zoom in"),      QStringLiteral("zoom out"),
                                  QStringLiteral("go to folder"), QStringLiteral("find previous")};
    // Italics comes before get info here, since i moves the other way. The later pairs keep the
    // order of the text column, so move here gets v before paste style loses it.
    QTest::newRow("popover")
        << QStringLiteral("popover")
        << QStringList {QStringLiteral("italics"),      QStringLiteral("get info"),
                        QStringLiteral("move here"),    QStringLiteral("paste style"),
                        QStringLiteral("path copy"),    QStringLiteral("style copy"),
                        QStringLiteral("go to folder"), QStringLiteral("find previous")};
    // Coming from the text window, both items already hold these keys. They are listed all the
    // same: the signal tells of every setting, not just of changes.
    QTest::newRow("other") << QStringLiteral("other")
                           << QStringList {QStringLiteral("go to folder"),
                                           QStringLiteral("find previous")};
}

void TestQBApplicationMenuBar::keysAreSetInTheOrderOfTheKindsColumn()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, order);
    // Start from another kind, so that the focus really changes.
    QVERIFY(focus(m_windows->ofKind(kind == QLatin1String("text") ? QStringLiteral("image")
                                                                  : QStringLiteral("text"))));
    // Created after the first focus change, so it records only the switch to the window under
    // test.
    QSignalSpy set(m_menuBar.get(), &QBApplicationMenuBar::keyEquivalentWasSet);
    QVERIFY(focus(m_windows->ofKind(kind)));
    QStringList names;
    const QList<QAction *> commands = m_menuBar->windowCommands();
    // An action that is not among the window commands has index -1, for which `value` gives an
    // empty name, and the comparison below fails instead of reading out of range.
    for (const QList<QVariant> &arguments : std::as_const(set))
        names << ItemNames.value(commands.indexOf(arguments.at(0).value<QAction *>()));
    QCOMPARE(names, order);
}

// `item` is a position in `ItemNames`. Each row focuses a kind of window in which that item has a
// key. The modifiers belong to the item and the key string adds only the letter: `v` on move here
// becomes Ctrl+Alt+V, while `i` on get info becomes Ctrl+I.
void TestQBApplicationMenuBar::keyStringsBecomeShortcutsWithTheItemsModifiers_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("item");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::newRow("get info") << QStringLiteral("popover") << 5
                              << QKeySequence(Qt::CTRL | Qt::Key_I);
    QTest::newRow("italics") << QStringLiteral("text") << 6 << QKeySequence(Qt::CTRL | Qt::Key_I);
    // The same shortcut as find previous in the next row. The two never hold it together: the
    // popover gives it to one, the other kinds to the other.
    QTest::newRow("go to folder carries Shift")
        << QStringLiteral("popover") << 11 << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G);
    QTest::newRow("find previous carries Shift")
        << QStringLiteral("other") << 12 << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G);
    QTest::newRow("move items here")
        << QStringLiteral("popover") << 7 << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V);
    QTest::newRow("paste style") << QStringLiteral("text") << 8
                                 << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V);
    QTest::newRow("path copy") << QStringLiteral("popover") << 9
                               << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C);
    QTest::newRow("style copy") << QStringLiteral("text") << 10
                                << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C);
    QTest::newRow("zoom in") << QStringLiteral("image") << 1
                             << QKeySequence(Qt::CTRL | Qt::Key_Plus);
    QTest::newRow("zoom out") << QStringLiteral("image") << 2
                              << QKeySequence(Qt::CTRL | Qt::Key_Minus);
    QTest::newRow("font bigger") << QStringLiteral("text") << 3
                                 << QKeySequence(Qt::CTRL | Qt::Key_Plus);
    QTest::newRow("font smaller") << QStringLiteral("text") << 4
                                  << QKeySequence(Qt::CTRL | Qt::Key_Minus);
    // Any kind of window would do here, as this key never changes.
    QTest::newRow("path bar") << QStringLiteral("popover") << 0
                              << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P);
}

void TestQBApplicationMenuBar::keyStringsBecomeShortcutsWithTheItemsModifiers()
{
    QFETCH(QString, kind);
    QFETCH(int, item);
    QFETCH(QKeySequence, shortcut);
    QVERIFY(focus(m_windows->ofKind(kind)));
    QAction *action = m_menuBar->windowCommands().at(item);
    QCOMPARE(action->shortcut(), shortcut);
    // Several windows share the action, and its shortcut is to work only in the active one that
    // carries it.
    QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
}

void TestQBApplicationMenuBar::commandsReachTheFocusedWindowsResponder()
{
    QVERIFY(focus(m_windows->popover.get()));
    // The view that `initTestCase` put into the popover.
    auto *browser = m_windows->popover->findChild<Responder *>();
    QVERIFY(browser);
    browser->setFocus();
    // A window shortcut works only where the action belongs to the window, so the item has to be
    // among the popover's own actions.
    QVERIFY(m_windows->popover->actions().contains(m_menuBar->getInfoMenuItem()));
    m_menuBar->getInfoMenuItem()->trigger();
    QCOMPARE(browser->received, QStringList {QStringLiteral("getInfo")});

    QVERIFY(focus(m_windows->text.get()));
    auto *editor = qobject_cast<Responder *>(m_windows->text->centralWidget());
    editor->setFocus();
    // Triggered directly, without a key press: this tests where the command goes, not its
    // shortcut.
    m_menuBar->italicsMenuItem()->trigger();
    QCOMPARE(editor->received, QStringList {QStringLiteral("italic")});
    // A command nobody in the window answers goes nowhere else.
    m_menuBar->goToFolderMenuItem()->trigger();
    // Both lists are compared, as the command could wrongly reach the window that had the focus
    // earlier as well as the present one.
    QCOMPARE(browser->received, QStringList {QStringLiteral("getInfo")});
    QCOMPARE(editor->received, QStringList {QStringLiteral("italic")});

    // An item with a target of its own sends to it whatever window has the focus.
    Responder target;
    // The target is never shown and has no focus, so only the explicit setting can bring the
    // command to it.
    QBApplicationMenuBar::setTargetForMenuItem(m_menuBar->getInfoMenuItem(), &target);
    m_menuBar->getInfoMenuItem()->trigger();
    // Back to following the focus, so that the next part and later tests do not inherit the
    // target.
    QBApplicationMenuBar::setTargetForMenuItem(m_menuBar->getInfoMenuItem(), nullptr);
    QCOMPARE(target.received, QStringList {QStringLiteral("getInfo")});
    QCOMPARE(editor->received, QStringList {QStringLiteral("italic")});

    // A target that went is forgotten: the command goes to the focused view again.
    {
        Responder gone;
        // Deliberately not reset: the view is destroyed at the closing brace while it is still the
        // item's target.
        QBApplicationMenuBar::setTargetForMenuItem(m_menuBar->getInfoMenuItem(), &gone);
    }
    m_menuBar->getInfoMenuItem()->trigger();
    // The text view still has the focus from above. Its list has grown from italic alone to italic
    // and getInfo, which `documentWindowsGetTheMenusWithValidatedItems` later adds to.
    QCOMPARE(editor->received, QStringList({QStringLiteral("italic"), QStringLiteral("getInfo")}));
}

void TestQBApplicationMenuBar::documentWindowsGetTheMenusWithValidatedItems()
{
    // Filled by `installMenuBarInWindow` in `initTestCase`.
    QMenuBar *bar = m_windows->text->menuBar();
    QStringList titles;
    for (const QAction *menu : bar->actions())
        titles << menu->text();
    QCOMPARE(
        titles,
        QStringList({QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("F&ormat"),
                     QStringLiteral("&View"), QStringLiteral("&Window"), QStringLiteral("&Help")}));
    QMenu *file = bar->actions().at(0)->menu();
    QStringList fileItems;
    QAction *saveAs = nullptr;
    QAction *revert = nullptr;
    for (QAction *item : file->actions()) {
        // Without the mnemonics' marks.
        const QString title = item->text().remove(QLatin1Char('&'));
        // A mark can stand before any letter of a title, so it is removed before comparing.
        fileItems << title;
        if (title == QStringLiteral("Save As…"))
            saveAs = item;
        if (title == QStringLiteral("Revert to Saved"))
            revert = item;
    }
    // Only these are required; the menu may hold more.
    for (const QString &wanted : {QStringLiteral("Save As…"), QStringLiteral("Revert to Saved"),
                                  QStringLiteral("Print…"), QStringLiteral("Move To…")})
        QVERIFY2(fileItems.contains(wanted), qPrintable(wanted));
    // Both are used below, and a failed `QVERIFY` leaves the test before a null pointer is
    // followed.
    QVERIFY(saveAs && revert);

    // Opened in the text window, the menu enables what its focused view answers.
    QVERIFY(focus(m_windows->text.get()));
    m_windows->text->centralWidget()->setFocus();
    // Sent by hand, so that the items are validated without a menu popping up and grabbing the
    // mouse and keyboard.
    Q_EMIT file->aboutToShow();
    // The focused view has a `saveDocumentAs` slot but none for reverting, so one item is enabled
    // and the other is not.
    QVERIFY(saveAs->isEnabled());
    QVERIFY(!revert->isEnabled());
    Q_EMIT file->aboutToHide();
    // Closed again, every command can serve the shortcuts of other windows.
    QVERIFY(revert->isEnabled());

    saveAs->trigger();
    // Only the last entry is looked at, because the list still holds what earlier tests sent to
    // this view.
    QCOMPARE(qobject_cast<Responder *>(m_windows->text->centralWidget())->received.constLast(),
             QStringLiteral("saveAs"));
}

void TestQBApplicationMenuBar::theApplicationMenuHoldsTheProgramsCommands()
{
    QStringList titles;
    for (const QAction *item : m_menuBar->applicationMenu()->actions()) {
        // Separators have no title to compare; the order of the commands still counts.
        if (!item->isSeparator())
            titles << item->text();
    }
    QCOMPARE(titles,
             QStringList({QStringLiteral("New Document"), QStringLiteral("Settings…"),
                          QStringLiteral("Quillbox Plus Help"),
                          QStringLiteral("Subscribe to Newsletter…"),
                          QStringLiteral("Grant Permission for Alias Folders"),
                          QStringLiteral("Quit Quillbox Plus")}));
    // Taken from the full list, separators included, so nothing at all follows Quit.
    QCOMPARE(m_menuBar->applicationMenu()->actions().constLast(), m_menuBar->quitMenuItem());
    // New Document holds the same New commands as the windows' File menus.
    const QMenu *newDocument = m_menuBar->applicationMenu()->actions().constFirst()->menu();
    QVERIFY(newDocument);
    // Compares pointers: the submenu has to hold the very same actions in the same order, not
    // copies with equal titles.
    QCOMPARE(newDocument->actions(), m_menuBar->newDocumentMenuItems());
}

QTEST_MAIN(TestQBApplicationMenuBar)
#include "tst_qbapplicationmenubar.moc"
