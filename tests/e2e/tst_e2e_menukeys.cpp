// The main menu's commands as the popover's keys, as a new user would press them, in a fresh home
// ended with Quit from the icon's menu: with a file selected, Ctrl+I asks the desktop's file
// manager (a stand-in on the program's bus) for the file's properties window, and Ctrl+Alt+C puts
// the file's path on the clipboard. Only what a user sees and does is used.
#include "Scenario.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusError>
#include <QTest>

using namespace e2e;

namespace {

// The first item's middle in the icon view of the popover's body.
const QPoint FirstItem(55, 115);
// A name with a blank, which the copied path must keep as it is.
const QLatin1String FileName("report one.txt");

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
    void getInfoAndCopyPathNameOfTheSelectedFile();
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

QTEST_MAIN(TestMenuKeys)
#include "tst_e2e_menukeys.moc"
