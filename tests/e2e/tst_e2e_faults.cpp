// Faults a user runs into, met by the whole program: a settings file that cannot be read does not
// stop the start; the program says so (on its standard error, naming the file), keeps a damaged
// file's bytes aside under the name it gives, and never saves over a file it could not open. A
// copy onto a file system too small for it (Ctrl+C, Ctrl+V, or a file brought by MoveHere into the
// folder shown from another file system) ends with an alert, the source as it was and nothing
// partial left behind. Each scenario starts the program in a fresh home and ends with Quit.
#include "Scenario.h"

#include "support/TmpfsMount.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QRandomGenerator>
#include <QTest>

#include <unistd.h>

using namespace e2e;

namespace {

// Where the first item of the icon view lies in the popover.
const QPoint FirstItem(60, 120);
const QPoint SecondItem(177, 120);
const QLatin1String ServiceName("Penwick-Works-Inc.QuillboxPlus");
const QLatin1String ObjectPath("/Penwick_Works_Inc/QuillboxPlus");
const QLatin1String ServicesInterface("Penwick_Works_Inc.QuillboxPlus.Services");
const QLatin1String CallerBus("e2e-faults-caller");
const QLatin1String SettingsName("LHUserDefaults.plist");
// Cut off in the middle of its dictionary.
const QByteArray DamagedSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<plist version=\"1.0\">\n<dict>\n\t<key>PathControlHid";

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void unreadableSettingsFile_data();
    void unreadableSettingsFile();
    void copyOntoAFullFileSystem_data();
    void copyOntoAFullFileSystem();
};

void TestFaults::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestFaults::unreadableSettingsFile_data()
{
    QTest::addColumn<bool>("damaged");
    // Root reads whatever the permissions say: damaged bytes stop it as they stop everyone.
    QTest::newRow("damaged bytes") << true;
    QTest::newRow("no permission to read") << false;
}

void TestFaults::unreadableSettingsFile()
{
    QFETCH(bool, damaged);
    if (!damaged && ::geteuid() == 0)
        QSKIP("root reads a file whatever its permissions");

    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QString settings = session.settingsFile();
    const QString settingsFolder = QFileInfo(settings).absolutePath();
    QVERIFY(QDir().mkpath(settingsFolder));
    QVERIFY(writeFile(settings, DamagedSettings));
    if (!damaged)
        QVERIFY(QFile::setPermissions(settings, QFileDevice::Permissions()));

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    if (damaged) {
        // Damaged bytes are set aside, which the start says in a notice; it is answered first.
        const std::optional<TrayIcon> icon = waitForIconInTray(session, displaySize());
        QVERIFY2(icon, session.output().constData());
        const std::optional<QString> notice = waitForOneOtherWindow({icon->window});
        QVERIFY2(notice, "no notice of the settings set aside");
        QVERIFY(fixtures::waitUntil([&] {
            xdotool({QStringLiteral("windowactivate"), *notice});
            return focusedWindow() == *notice;
        }));
        QVERIFY(give({QStringLiteral("Return")}));
        QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*notice); }), "the notice stayed");
    }
    // It starts as ever: the icon, the popover on the default folder.
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QImage started = settledPicture(opened->frame);
    QVERIFY2(!started.isNull(), "the popover never settled");
    QVERIFY(save(started,
                 damaged ? QStringLiteral("faults-settings-damaged.png")
                         : QStringLiteral("faults-settings-unreadable.png")));

    // It says so, naming the file.
    QVERIFY2(
        fixtures::waitUntil([&] { return session.output().contains(QFile::encodeName(settings)); }),
        session.output().constData());
    const QString said = QString::fromLocal8Bit(session.output());
    QStringList aside;
    if (damaged) {
        // The damaged bytes are kept under the name the message gives.
        aside = QDir(settingsFolder)
                    .entryList({SettingsName + QStringLiteral(".corrupt-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        const QString keptAs = settingsFolder + QLatin1Char('/') + aside.constFirst();
        QVERIFY2(said.contains(QStringLiteral("it was kept as ") + keptAs), qPrintable(said));
        QCOMPARE(bytesOf(keptAs), DamagedSettings);
    } else {
        QVERIFY2(said.contains(QStringLiteral("cannot be opened or read whole")), qPrintable(said));
    }

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
    if (damaged) {
        // A settings file of its own now, beside the kept one, which is still as it was.
        const QVariant saved = platform::PropertyList::fromFile(settings);
        QVERIFY2(saved.typeId() == QMetaType::QVariantMap, session.output().constData());
        QCOMPARE(bytesOf(settingsFolder + QLatin1Char('/') + aside.constFirst()), DamagedSettings);
    } else {
        // Never saved over: the file the program could not open is left as it was.
        QVERIFY(QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(bytesOf(settings), DamagedSettings);
        QCOMPARE(QDir(settingsFolder).entryList({SettingsName + QStringLiteral(".corrupt-*")}),
                 QStringList());
    }
}

void TestFaults::copyOntoAFullFileSystem_data()
{
    QTest::addColumn<bool>("byService");
    QTest::newRow("Ctrl+C, Ctrl+V") << false;
    QTest::newRow("MoveHere from another file system") << true;
}

void TestFaults::copyOntoAFullFileSystem()
{
    QFETCH(bool, byService);
    // 1 MiB of room, a 3 MiB file to copy there.
    TmpfsMount small("size=1m,mode=1777");
    if (!small.isMounted())
        QSKIP("mounting a small file system needs root");
    ProgramSession session;
    QVERIFY(session.seedSettings({{SidebarHiddenKey, true}}));
    const QDir home(session.home());
    const QString folder = home.absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    // The small file system, by a link first in the default folder; the file next to it, or
    // elsewhere in the home for the service.
    QVERIFY(QFile::link(small.path(), folder + QStringLiteral("/Aardvark")));
    const QString source = (byService ? home.path() : folder) + QStringLiteral("/big.bin");
    QByteArray bytes(3 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(60).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    QVERIFY(writeFile(source, bytes));

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QRect frame = opened->frame;
    const QImage listed = settledPicture(frame);
    QVERIFY2(!listed.isNull(), "the popover never settled");

    // The file selected and copied with a click and Ctrl+C; the small file system shown: a double
    // click on the link.
    const QPoint first = frame.topLeft() + FirstItem;
    QVERIFY2(fixtures::waitUntil([&] { return itemDrawnAt(first); }),
             "the folder was never listed");
    QImage before = listed;
    if (!byService) {
        QVERIFY(clickAt(frame.topLeft() + SecondItem, 1));
        before = settledPicture(frame, listed);
        QVERIFY2(!before.isNull(), "a click on the file did not select it");
        QVERIFY(keys(opened->window, {QStringLiteral("ctrl+c")}));
    }
    QVERIFY(doubleClickAt(first));
    QVERIFY2(!settledPicture(frame, before).isNull(),
             "a double click on the link did not enter the small file system");

    // Ctrl+V there, or the file brought there with MoveHere: from another file system, a copy
    // (and the source removed only once the copy is complete). Either runs out of room.
    const QStringList shownBefore = visibleWindowsOfClass(ProgramClass);
    std::optional<QDBusPendingCall> pending;
    if (byService) {
        const QDBusConnection bus = QDBusConnection::connectToBus(session.busAddress(), CallerBus);
        QVERIFY(bus.isConnected());
        QDBusMessage call = QDBusMessage::createMethodCall(
            ServiceName, ObjectPath, ServicesInterface, QStringLiteral("MoveHere"));
        call << QStringList {source};
        pending = bus.asyncCall(call, ProcessTimeoutMs);
    } else {
        // On the keyboard, not sent to the popover's window: the alert takes the focus before the
        // keys are let go, and xdotool would send the releases to the popover, leaving Ctrl and V
        // down on the X server for whatever runs next.
        QVERIFY(fixtures::waitUntil(
            [&] { return isWindowOrDescendant(focusedWindow(), opened->window); }));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
    }

    // The copy ends with an alert.
    const std::optional<QString> alert = waitForOneOtherWindow(shownBefore);
    if (!alert)
        save(grab(QRect(QPoint(0, 0), displaySize())), QStringLiteral("faults-failed.png"));
    QVERIFY2(alert,
             qPrintable(QStringLiteral("no alert after the copy: ") +
                        QString::fromLocal8Bit(session.output())));
    QRect alertFrame;
    QVERIFY(fixtures::waitUntil([&] {
        alertFrame = clientArea(*alert);
        return isViewable(*alert) && !alertFrame.isEmpty();
    }));
    QVERIFY(!settledPicture(alertFrame).isNull());
    QVERIFY(save(grab(QRect(QPoint(0, 0), displaySize())),
                 byService ? QStringLiteral("faults-move-full.png")
                           : QStringLiteral("faults-copy-full.png")));

    // Nothing partial on the small file system; the source as it was.
    QVERIFY2(fixtures::waitUntil([&] { return entriesOf(small.path()).isEmpty(); }),
             qPrintable(entriesOf(small.path()).join(QLatin1Char(' '))));
    QCOMPARE(QCryptographicHash::hash(bytesOf(source), QCryptographicHash::Sha256),
             QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));

    // OK, the alert's default button, with the keyboard the alert has taken.
    QVERIFY(fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), *alert); }));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    QVERIFY(fixtures::waitUntil([&] { return !isViewable(*alert); }));
    if (pending) {
        // The call is answered once the work has ended (the failure was the alert's to tell).
        QVERIFY(fixtures::waitUntil([&] { return pending->isFinished(); }));
        QDBusConnection::disconnectFromBus(CallerBus);
    }

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
    QCOMPARE(entriesOf(small.path()), QStringList());
    QCOMPARE(bytesOf(source), bytes);
}

QTEST_MAIN(TestFaults)
#include "tst_e2e_faults.moc"
