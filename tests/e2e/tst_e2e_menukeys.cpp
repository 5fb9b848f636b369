// The main menu's commands as the popover's keys, as a new user would press them, in a fresh home
// ended with Quit from the icon's menu: with a file selected, Ctrl+I asks the desktop's file
// manager (a stand-in on the program's bus) for the file's properties window, and Ctrl+Alt+C puts
// the file's path on the clipboard. Then the desktop's keys for opening, going up, finding and a
// new folder, one program for all rows: each row presses its keys and looks for what only its
// command does, and the last two type into the search field and into a name being edited with
// those keys among the letters. Only what a user sees and does is used.
#include "Scenario.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusError>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

using namespace e2e;

namespace {

// The first item's middle in the icon view of the popover's body.
const QPoint FirstItem(55, 115);
// A name with a blank, which the copied path must keep as it is.
const QLatin1String FileName("report one.txt");

// The folder keys' scenario: in the shown folder, by name with folders first, a folder holding a
// file, then two text files; the icon view's second and third items, the view's area and the path
// bar at the window's foot, which names the folder shown.
const QLatin1String Inner("inner");
const QLatin1String Beta("beta.txt");
const QLatin1String Gamma("gamma.txt");
const QPoint SecondItem(172, 115);
const QPoint ThirdItem(289, 115);
const QRect Content(0, 70, 700, 330);
const QRect PathBarLine(0, 440, 700, 30);
// The name the new folder command gives.
const QLatin1String UntitledFolder("untitled folder");

enum class Effect {
    Changes, // `where` no longer looks as it did before the row
    AsBefore, // `where` looks again as it did before the row named `argument`
    AsAfter, // `where` looks as it did after the row named `argument`
    NewFolderIn, // an untitled folder is made on disk in the folder `argument` and listed
    Opens, // a window titled `argument` shows (the file opened); closed afterwards
    ListsNothing, // the view lists nothing
    Filtered, // `where` looks as before the row; the view lists again, and nothing was made
    Renamed, // `where` looks as before the row; the first item is now named `argument`
};

} // namespace

// Stands in for the desktop's file manager, which shows Get Info's properties windows.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> propertiesAsked;

public Q_SLOTS:
    void ShowItemProperties(const QStringList &uris, const QString &) { propertiesAsked << uris; }
};

class TestMenuKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void getInfoAndCopyPathNameOfTheSelectedFile();
    void folderKeys_data();
    void folderKeys();

private:
    bool startFolderKeysProgram();
    QPoint at(QPoint inBody) const { return m_body.topLeft() + inBody; }
    QRect area(const QRect &inBody) const { return inBody.translated(m_body.topLeft()); }
    QString file(const QString &name) const { return m_folder + QLatin1Char('/') + name; }

    std::optional<ProgramSession> m_session;
    std::optional<ShownPopover> m_shown;
    QRect m_body;
    QString m_folder;
    // The pictures before and after each row, by the row's name.
    QHash<QString, QImage> m_before;
    QHash<QString, QImage> m_after;
};

void TestMenuKeys::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestMenuKeys::getInfoAndCopyPathNameOfTheSelectedFile()
{
    ProgramSession session;
    QVERIFY(session.seedSettings({{ArrangePolicyKey, ArrangeByName}}));
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QLatin1Char('/') + FileName;
    {
        QFile text(file);
        QVERIFY(text.open(QIODevice::WriteOnly));
        QVERIFY(text.write("a report\n") > 0);
    }

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    // The desktop's file manager on the program's own bus.
    const QString busName = QStringLiteral("e2e-file-manager");
    FakeFileManager fileManager;
    QDBusConnection bus = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + session.home() + QStringLiteral("/runtime/bus"), busName);
    const auto dropBus = qScopeGuard([&] { QDBusConnection::disconnectFromBus(busName); });
    QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QString popover = opened->window;
    const QRect body = bodyOf(opened->frame);
    QImage picture = settledPicture(body);
    QVERIFY2(!picture.isNull(), "the popover never settled");

    // A click selects the file; Ctrl+I asks for its properties window.
    QVERIFY(clickAt(body.topLeft() + FirstItem, 1));
    picture = settledPicture(body, picture);
    QVERIFY2(!picture.isNull(), "the click selected nothing");
    QVERIFY(keys(popover, {QStringLiteral("ctrl+i")}));
    QVERIFY2(fixtures::waitUntil([&] { return !fileManager.propertiesAsked.isEmpty(); }),
             "Ctrl+I asked the file manager for nothing");
    QCOMPARE(fileManager.propertiesAsked,
             QList<QStringList> {{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)}});

    // Ctrl+Alt+C puts the file's path, as it is, on the clipboard.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    QVERIFY(keys(popover, {QStringLiteral("ctrl+alt+c")}));
    QVERIFY2(fixtures::waitUntil([&] { return clipboard->text() == file; }),
             qPrintable(QStringLiteral("the clipboard holds: ") + clipboard->text()));
    QVERIFY(save(settledPicture(body), QStringLiteral("menukeys-selected.png")));
    QCOMPARE(fileManager.propertiesAsked.size(), 1);

    QVERIFY2(quitFromMenu(session, opened->icon, {popover}, &error), qPrintable(error));
    QVERIFY(QFile::exists(file));
}

void TestMenuKeys::cleanupTestCase()
{
    if (!m_session || !m_shown || !m_session->isRunning())
        return;
    QString error;
    QVERIFY2(quitFromMenu(*m_session, m_shown->icon, shownWindowsBesides(m_shown->icon), &error),
             qPrintable(error));
}

bool TestMenuKeys::startFolderKeysProgram()
{
    m_session.emplace();
    if (!m_session->seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}}))
        return false;
    m_folder = QDir(m_session->home()).absoluteFilePath(DefaultFolder);
    if (!QDir().mkpath(file(Inner)) ||
        !writeFile(file(Inner) + QStringLiteral("/deep.txt"), "deep\n") ||
        !writeFile(file(Beta), "beta\n") || !writeFile(file(Gamma), "gamma\n"))
        return false;
    QString error;
    if (!m_session->start(QStringLiteral(QB_PROGRAM), &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return showAgain(*m_session, &m_shown, &m_body);
}

void TestMenuKeys::folderKeys_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Effect>("effect");
    QTest::addColumn<QRect>("where");
    QTest::addColumn<QString>("argument");

    const QString first = QStringLiteral("select:first");
    const QString enter = QStringLiteral("Ctrl+Down enters the selected folder");
    // Into the folder and out again, each way; the new folder is made in the folder entered.
    QTest::newRow(qPrintable(enter)) << QStringList {first, QStringLiteral("ctrl+Down")}
                                     << Effect::Changes << PathBarLine << QString();
    QTest::newRow("Ctrl+Shift+N makes a new folder")
        << QStringList {QStringLiteral("ctrl+shift+n")} << Effect::NewFolderIn << Content
        << QString(Inner);
    QTest::newRow("Ctrl+Up goes to the enclosing folder")
        << QStringList {QStringLiteral("ctrl+Up")} << Effect::AsBefore << PathBarLine << enter;
    QTest::newRow("Ctrl+O enters the selected folder")
        << QStringList {first, QStringLiteral("ctrl+o")} << Effect::AsAfter << PathBarLine << enter;
    QTest::newRow("Alt+Up goes to the enclosing folder")
        << QStringList {QStringLiteral("alt+Up")} << Effect::AsBefore << PathBarLine << enter;
    // A selected file opens in its window.
    QTest::newRow("Ctrl+O opens the selected file")
        << QStringList {QStringLiteral("select:second"), QStringLiteral("ctrl+o")} << Effect::Opens
        << Content << QString(Beta);
    QTest::newRow("Ctrl+Down opens the selected file")
        << QStringList {QStringLiteral("select:third"), QStringLiteral("ctrl+Down")}
        << Effect::Opens << Content << QString(Gamma);
    // Typing after Ctrl+F lands in the search field: a name nothing has empties the view.
    QTest::newRow("Ctrl+F takes the keyboard to the search field")
        << QStringList {QStringLiteral("ctrl+f"), QStringLiteral("type:zzz")}
        << Effect::ListsNothing << Content << QString();
    // The folder keys typed into the search field and into a name being edited leave the folder
    // and the text as they were.
    const QStringList folderKeys {QStringLiteral("ctrl+Up"),      QStringLiteral("alt+Up"),
                                  QStringLiteral("ctrl+Down"),    QStringLiteral("ctrl+o"),
                                  QStringLiteral("ctrl+shift+n"), QStringLiteral("ctrl+f")};
    QTest::newRow("folder keys typed in the search field")
        << (folderKeys +
            QStringList {QStringLiteral("BackSpace"), QStringLiteral("BackSpace"),
                         QStringLiteral("BackSpace"), QStringLiteral("type:gam")})
        << Effect::Filtered << PathBarLine << QString();
    QTest::newRow("folder keys typed in a name being edited")
        << (QStringList {QStringLiteral("ctrl+a"), QStringLiteral("BackSpace"), first,
                         QStringLiteral("F2")} +
            folderKeys + QStringList {QStringLiteral("type:renamed"), QStringLiteral("Return")})
        << Effect::Renamed << PathBarLine << QStringLiteral("renamed");
}

void TestMenuKeys::folderKeys()
{
    QFETCH(QStringList, steps);
    QFETCH(Effect, effect);
    QFETCH(QRect, where);
    QFETCH(QString, argument);
    const QString row = QString::fromLatin1(QTest::currentDataTag());
    if (!m_session)
        QVERIFY2(startFolderKeysProgram(), "the program did not start");
    QVERIFY2(m_shown, "the popover is gone");

    const QImage before = settledPicture(area(where));
    QVERIFY2(!before.isNull(), "the popover never settled");
    m_before.insert(row, before);
    const QStringList windowsBefore = shownWindowsBesides(m_shown->icon);
    const QStringList entriesBefore = entries(m_folder);
    const QImage contentBefore = settledPicture(area(Content));
    for (const QString &step : std::as_const(steps)) {
        if (step.startsWith(QLatin1String("select:"))) {
            const QPoint item = step == QLatin1String("select:first") ? FirstItem
                : step == QLatin1String("select:second")              ? SecondItem
                                                                      : ThirdItem;
            QVERIFY2(selectByClick(at(item), area(Content)), "nothing selected");
        } else {
            QVERIFY(give({step}));
        }
    }

    const QString name = QString(row).replace(QLatin1Char(' '), QLatin1Char('-')).toLower();
    const auto saveBody = [&] {
        return save(settledPicture(m_body), QStringLiteral("menukeys-%1.png").arg(name));
    };
    switch (effect) {
    case Effect::Changes: {
        const QImage after = settledPicture(area(where), before);
        QVERIFY(saveBody());
        QVERIFY2(!after.isNull(), "the key changed nothing");
        m_after.insert(row, after);
        break;
    }
    case Effect::AsBefore:
    case Effect::AsAfter: {
        const QImage wanted =
            effect == Effect::AsBefore ? m_before.value(argument) : m_after.value(argument);
        QVERIFY2(!wanted.isNull(), "the row named did not run");
        QVERIFY2(before != wanted, "the view showed that already");
        const QImage after =
            settledPicture(area(where), [&](const QImage &now) { return now == wanted; });
        QVERIFY(saveBody());
        QVERIFY2(!after.isNull(), "the key did not show that folder");
        break;
    }
    case Effect::NewFolderIn: {
        QVERIFY2(
            fixtures::waitUntil([&] { return entries(file(argument)).contains(UntitledFolder); }),
            qPrintable(entries(file(argument)).join(QLatin1Char(' '))));
        QVERIFY2(!settledPicture(area(where), contentBefore).isNull(),
                 "the view lists nothing new");
        QVERIFY(saveBody());
        QCOMPARE(entries(m_folder), entriesBefore);
        // The new folder's name is being edited: Escape keeps it.
        QVERIFY(give({QStringLiteral("Escape")}));
        QVERIFY(entries(file(argument)).contains(UntitledFolder));
        break;
    }
    case Effect::Opens: {
        const std::optional<QString> window = waitForWindowTitled(argument, windowsBefore);
        QVERIFY2(window, "no window for the file");
        QVERIFY(
            save(settledPicture(clientArea(*window)), QStringLiteral("menukeys-%1.png").arg(name)));
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), *window}));
        QVERIFY(
            fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), *window); }));
        QVERIFY(give({QStringLiteral("ctrl+w")}));
        QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*window); }), "the window stayed");
        if (!isViewable(m_shown->window))
            QVERIFY(showAgain(*m_session, &m_shown, &m_body));
        break;
    }
    case Effect::ListsNothing: {
        const QImage after =
            settledPicture(area(where), [](const QImage &now) { return !showsAnything(now); });
        QVERIFY(saveBody());
        QVERIFY2(!after.isNull(), "the view still lists items");
        break;
    }
    case Effect::Filtered: {
        const QImage listed =
            settledPicture(area(Content), [](const QImage &now) { return showsAnything(now); });
        QVERIFY(saveBody());
        QVERIFY2(!listed.isNull(), "the view lists nothing");
        QVERIFY2(grab(area(where)) == before, "the folder shown changed");
        QCOMPARE(entries(m_folder), entriesBefore);
        break;
    }
    case Effect::Renamed: {
        QVERIFY2(fixtures::waitUntil([&] { return entries(m_folder).contains(argument); }),
                 qPrintable(entries(m_folder).join(QLatin1Char(' '))));
        QVERIFY(saveBody());
        QVERIFY2(grab(area(where)) == before, "the folder shown changed");
        QStringList wanted = entriesBefore;
        wanted.replaceInStrings(QRegularExpression(QStringLiteral("^inner$")), argument);
        wanted.sort();
        QCOMPARE(entries(m_folder), wanted);
        break;
    }
    }
}

QTEST_MAIN(TestMenuKeys)
#include "tst_e2e_menukeys.moc"
