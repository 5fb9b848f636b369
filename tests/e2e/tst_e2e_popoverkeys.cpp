// The popover's remaining keys and the toolbar's overflow menu, as a new user meets them in the
// real program: one program in a fresh home whose saved toolbar holds more than fits, so that its
// last items hang in the ">>" menu. Each row presses one key and looks for what only its command
// does: the path bar gone from the window's foot and back, the icons drawn larger and as before,
// the columns and cover-flow views, the Go to Folder dialog and the folder it shows, a file copied
// and then moved there, the tab strip, the next and previous tab, a new document's window, the
// popover closed. Then New Folder is chosen from the overflow menu. Only what a user sees and does
// is used.
#include "Scenario.h"

#include <QSettings>
#include <QTest>

using namespace e2e;

namespace {

// The toolbar's saved arrangement: the usual buttons with spaces between them, wider than the
// popover, so that the last ones go to the overflow menu, New Folder first among them.
const QLatin1String Space("LHViewBasedToolbarSpaceItemIdentifier");
const QStringList CrowdedToolbar {QStringLiteral("QBGoBackGoForwardToolbarItemIdentifier"),
                                  QStringLiteral("QBViewTypeToolbarItemIdentifier"),
                                  QStringLiteral("QBArrangeFilesToolbarItemIdentifier"),
                                  QStringLiteral("QBTrashItemsIdentifier"),
                                  QStringLiteral("QBGetInfoItemsIdentifier"),
                                  QStringLiteral("QBQuicklookItemIdentifier"),
                                  Space,
                                  Space,
                                  Space,
                                  Space,
                                  Space,
                                  Space,
                                  Space,
                                  Space,
                                  Space,
                                  Space,
                                  QStringLiteral("QBCreateNewFolderToolbarItemIdentifier"),
                                  QStringLiteral("QBCompressFilesToolbarItemIdentifier"),
                                  QStringLiteral("QBSearchbarToolbarItemIdentifier")};

// Places in the popover's body: the second item of the icon view (the first file, after the
// folder), the view's area, the foot where
// the path bar shows, the tab strip's line below the toolbar, and the overflow menu's ">>" at the
// toolbar's right end.
const QPoint FirstFile(172, 115);
const QRect Content(0, 70, 700, 330);
const QRect PathBarLine(0, 440, 700, 30);
const QRect TabStrip(0, 70, 700, 22);
const QPoint Overflow(676, 47);

// The files of the scenario, in the shown folder: the one moved, and the folder it goes to.
const QLatin1String Moved("alpha.txt");
const QLatin1String Destination("dest");

enum class Check {
    Changes, // `area` no longer looks as it did before the keys
    Restores, // `area` looks again as it did before the row named `argument`, which changed it
    GoesTo, // the Go to Folder dialog shows, takes the folder `argument` and closes
    MovedHere, // `argument` (in the first folder) is moved into the folder shown
    Window, // a window titled `argument` shows; closed afterwards
    PopoverCloses, // the popover goes; shown again from the icon afterwards
};

} // namespace

class TestPopoverKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void keys_data();
    void keys();
    void overflowMenu();

private:
    QPoint at(QPoint inBody) const { return m_body.topLeft() + inBody; }
    QRect area(const QRect &inBody) const { return inBody.translated(m_body.topLeft()); }
    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }
    // Shows the popover from the icon again once it went.

    ProgramSession m_session;
    std::optional<ShownPopover> m_shown;
    QRect m_body;
    QString m_folder;
    // The pictures before each row, by the row's name.
    QHash<QString, QImage> m_before;
};

void TestPopoverKeys::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
    QVERIFY(m_session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}}));
    QVERIFY(seedToolbarItems(m_session.home(), CrowdedToolbar));
    m_folder = QDir(m_session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(file(Destination)));
    QVERIFY(writeFile(file(Moved), "alpha\n"));
    for (const char *name : {"beta.txt", "gamma.txt", "delta.txt"})
        QVERIFY(writeFile(file(QString::fromLatin1(name)), QByteArray(name) + '\n'));

    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    m_shown = showPopover(m_session, &error);
    QVERIFY2(m_shown, qPrintable(error));
    m_body = bodyOf(m_shown->frame);
    QVERIFY2(!settledPicture(m_body).isNull(), "the popover never settled");
    QVERIFY(save(grab(m_body), QStringLiteral("popoverkeys-start.png")));
}

void TestPopoverKeys::cleanupTestCase()
{
    if (!m_shown || !m_session.isRunning())
        return;
    QString error;
    QVERIFY2(quitFromMenu(m_session, m_shown->icon, shownWindowsBesides(m_shown->icon), &error),
             qPrintable(error));
}

void TestPopoverKeys::keys_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Check>("check");
    QTest::addColumn<QRect>("where");
    QTest::addColumn<QString>("argument");

    const QStringList selectAndCopy {QStringLiteral("click"), QStringLiteral("ctrl+c")};
    // The path bar goes from the window's foot, and comes back as it was.
    QTest::newRow("Ctrl+Alt+P hides the path bar")
        << QStringList {QStringLiteral("ctrl+alt+p")} << Check::Changes << PathBarLine << QString();
    QTest::newRow("Ctrl+Alt+P shows the path bar")
        << QStringList {QStringLiteral("ctrl+alt+p")} << Check::Restores << PathBarLine
        << QStringLiteral("Ctrl+Alt+P hides the path bar");
    // Larger icons, and back to the size they had.
    QTest::newRow("Ctrl++") << QStringList {QStringLiteral("ctrl+plus")} << Check::Changes
                            << Content << QString();
    QTest::newRow("Ctrl+-") << QStringList {QStringLiteral("ctrl+minus")} << Check::Restores
                            << Content << QStringLiteral("Ctrl++");
    // The columns, then cover flow, then the icons again (with the folder selected).
    QTest::newRow("Ctrl+3") << QStringList {QStringLiteral("ctrl+3")} << Check::Changes << Content
                            << QString();
    QTest::newRow("Ctrl+4") << QStringList {QStringLiteral("ctrl+4")} << Check::Changes << Content
                            << QString();
    QTest::newRow("back to the icons")
        << QStringList {QStringLiteral("ctrl+1")} << Check::Changes << Content << QString();
    // The first file copied; Go to Folder shows the folder beside it, and Move Items Here moves
    // the file in.
    QTest::newRow("Ctrl+Shift+G") << (selectAndCopy + QStringList {QStringLiteral("ctrl+shift+g")})
                                  << Check::GoesTo << Content << QString(Destination);
    QTest::newRow("Ctrl+Alt+V") << QStringList {QStringLiteral("ctrl+alt+v")} << Check::MovedHere
                                << Content << QString(Moved);
    // A new plain-text document opens in a window of its own.
    QTest::newRow("Ctrl+N") << QStringList {QStringLiteral("ctrl+n")} << Check::Window << Content
                            << QStringLiteral("Untitled");
    // The popover closes.
    QTest::newRow("Ctrl+W") << QStringList {QStringLiteral("ctrl+w")} << Check::PopoverCloses
                            << Content << QString();
    // The tab strip shows with the one tab and goes again; a second tab, and the keys between
    // the two.
    QTest::newRow("Ctrl+Shift+T shows the tab strip")
        << QStringList {QStringLiteral("ctrl+shift+t")} << Check::Changes << TabStrip << QString();
    QTest::newRow("Ctrl+Shift+T hides the tab strip")
        << QStringList {QStringLiteral("ctrl+shift+t")} << Check::Restores << TabStrip
        << QStringLiteral("Ctrl+Shift+T shows the tab strip");
    QTest::newRow("Ctrl+T") << QStringList {QStringLiteral("ctrl+t")} << Check::Changes << TabStrip
                            << QString();
    QTest::newRow("Ctrl+Shift+Tab") << QStringList {QStringLiteral("ctrl+shift+Tab")}
                                    << Check::Changes << TabStrip << QString();
    QTest::newRow("Ctrl+Tab") << QStringList {QStringLiteral("ctrl+Tab")} << Check::Restores
                              << TabStrip << QStringLiteral("Ctrl+Shift+Tab");
}

void TestPopoverKeys::keys()
{
    QFETCH(QStringList, steps);
    QFETCH(Check, check);
    QFETCH(QRect, where);
    QFETCH(QString, argument);
    const QString row = QString::fromLatin1(QTest::currentDataTag());

    const QImage before = settledPicture(area(where));
    QVERIFY2(!before.isNull(), "the popover never settled");
    m_before.insert(row, before);
    const QStringList windowsBefore = shownWindowsBesides(m_shown->icon);
    for (const QString &step : std::as_const(steps)) {
        if (step == QLatin1String("click")) {
            QVERIFY2(selectByClick(at(FirstFile), area(Content)), "nothing selected");
        } else {
            QVERIFY(give({step}));
        }
    }

    const QString name = QString(row).replace(QLatin1Char(' '), QLatin1Char('-')).toLower();
    switch (check) {
    case Check::Changes: {
        const QImage after = settledPicture(area(where), before);
        QVERIFY(save(grab(m_body), QStringLiteral("popoverkeys-%1.png").arg(name)));
        QVERIFY2(!after.isNull(), "the key changed nothing");
        break;
    }
    case Check::Restores: {
        const QImage wanted = m_before.value(argument);
        QVERIFY2(!wanted.isNull(), "the row before did not run");
        // Only a picture the row before changed can be brought back.
        QVERIFY2(before != wanted, "the row before changed nothing");
        const QImage after =
            settledPicture(area(where), [&](const QImage &now) { return now == wanted; });
        QVERIFY(save(grab(m_body), QStringLiteral("popoverkeys-%1.png").arg(name)));
        QVERIFY2(!after.isNull(), "the key did not bring back the picture from before");
        break;
    }
    case Check::GoesTo: {
        const std::optional<QString> dialog =
            waitForWindowTitled(QStringLiteral("Go to Folder"), windowsBefore);
        QVERIFY2(dialog, "no Go to Folder dialog");
        QVERIFY(
            fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), *dialog); }));
        QVERIFY(save(settledPicture(clientArea(*dialog)),
                     QStringLiteral("popoverkeys-gotofolder.png")));
        QVERIFY(give({QStringLiteral("ctrl+a"), QStringLiteral("type:") + file(argument),
                      QStringLiteral("Return")}));
        QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*dialog); }), "the dialog stayed");
        QVERIFY2(!settledPicture(area(where), before).isNull(), "the view shows the same");
        break;
    }
    case Check::MovedHere: {
        const QString moved = file(Destination) + QLatin1Char('/') + argument;
        QVERIFY2(fixtures::waitUntil([&] { return QFileInfo::exists(moved); }),
                 qPrintable(entries(file(Destination)).join(QLatin1Char(' '))));
        QVERIFY2(!QFileInfo::exists(file(argument)), "the file was copied, not moved");
        QVERIFY(save(settledPicture(m_body), QStringLiteral("popoverkeys-moved.png")));
        // Back to the first folder for the rows after.
        QVERIFY(give({QStringLiteral("ctrl+bracketleft")}));
        QVERIFY(!settledPicture(area(where), [&](const QImage &) { return true; }).isNull());
        break;
    }
    case Check::Window: {
        const std::optional<QString> window = waitForWindowTitled(argument, windowsBefore);
        QVERIFY2(window, "no such window");
        QVERIFY(save(settledPicture(clientArea(*window)),
                     QStringLiteral("popoverkeys-%1.png").arg(name)));
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), *window}));
        QVERIFY(
            fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), *window); }));
        QVERIFY(give({QStringLiteral("ctrl+w")}));
        QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*window); }), "the window stayed");
        if (!isViewable(m_shown->window))
            QVERIFY(showAgain(m_session, &m_shown, &m_body));
        break;
    }
    case Check::PopoverCloses:
        QVERIFY2(fixtures::waitUntil([&] { return !isViewable(m_shown->window); }),
                 "the popover stayed");
        QVERIFY(showAgain(m_session, &m_shown, &m_body));
        break;
    }
}

void TestPopoverKeys::overflowMenu()
{
    const QStringList windowsBefore = shownWindowsBesides(m_shown->icon);
    QVERIFY(save(grab(m_body), QStringLiteral("popoverkeys-overflow-toolbar.png")));
    QVERIFY(clickAt(at(Overflow), 1));
    QString seen;
    const std::optional<QString> menu =
        waitForOneOtherWindow(windowsBefore + QStringList {m_shown->icon.window}, &seen);
    QVERIFY2(menu, qPrintable(QStringLiteral("no overflow menu; shown: ") + seen));
    QVERIFY(save(grab(m_body.united(windowGeometry(*menu))),
                 QStringLiteral("popoverkeys-overflow-menu.png")));
    const QStringList before = entries(m_folder);
    QString error;
    QVERIFY2(m_session.menus().choose(QStringLiteral("New Folder"), &error), qPrintable(error));
    QVERIFY2(fixtures::waitUntil(
                 [&] { return QFileInfo::exists(file(QStringLiteral("untitled folder"))); }),
             qPrintable(entries(m_folder).join(QLatin1Char(' '))));
    QCOMPARE(entries(m_folder).size(), before.size() + 1);
    // The new folder's name is being edited: Escape keeps it.
    QVERIFY(give({QStringLiteral("Escape")}));
}

QTEST_MAIN(TestPopoverKeys)
#include "tst_e2e_popoverkeys.moc"
