// The program's services on the session bus, as another program (or another user) calls them:
// MoveHere with two files moves them into the folder the popover shows, and the popover's view
// shows them; the same call from another Unix user on a bus that lets that user in is refused,
// and nothing moves. SaveScreenshot, asked for from the command line as a user would: with
// "Interactive" the overlay shows, Escape on it gives up with the service's message (and the
// command's code 1), leaving no file and no temporary folder, and a drag on it saves that area;
// "interactive" in lower case saves the whole screen without an overlay. A service that starts the
// program shows the popover under the tray icon, not where the icon waited for the tray. Each
// service asked for from the command line with a path that does not exist answers as the README
// says: code 1 and its message on standard error, the popover's view left as it was (MoveHere's
// alert says it too); SaveScreenshot takes its argument for user data and saves the screen. Each
// row starts the program in a fresh home and ends with Quit.
#include "Scenario.h"

#include "platform/files/FileNames.h"
#include "support/ByteNamedFolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QTest>

#include <unistd.h>

using namespace e2e;
using namespace std::chrono_literals;

namespace {

const QLatin1String ServiceName("Penwick-Works-Inc.QuillboxPlus");
const QLatin1String ObjectPath("/Penwick_Works_Inc/QuillboxPlus");
const QLatin1String ServicesInterface("Penwick_Works_Inc.QuillboxPlus.Services");
const QLatin1String CallerBus("e2e-services-caller");
constexpr uid_t Nobody = 65534;

// A session bus that lets every user connect: only then does another user's call reach the
// program, which must refuse it itself.
const QByteArray OpenBusConfiguration =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:tmpdir=/tmp</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow user=\"*\"/>\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

// Calls MoveHere as the nobody user with dbus-send; its exit code, and what it printed.
int callAsNobody(const QString &busAddress, const QStringList &paths, QByteArray *printed)
{
    const QString id = QString::number(Nobody);
    QProcess call;
    call.setProcessChannelMode(QProcess::MergedChannels);
    call.start(QStringLiteral("setpriv"),
               {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                QStringLiteral("--clear-groups"), QStringLiteral("dbus-send"),
                QStringLiteral("--bus=") + busAddress, QStringLiteral("--print-reply"),
                QStringLiteral("--reply-timeout=60000"), QStringLiteral("--dest=") + ServiceName,
                ObjectPath, ServicesInterface + QStringLiteral(".MoveHere"),
                QStringLiteral("array:string:") + paths.join(QLatin1Char(','))});
    if (!call.waitForFinished(ProcessTimeoutMs)) {
        call.kill();
        call.waitForFinished();
        return -1;
    }
    *printed = call.readAll();
    return call.exitStatus() == QProcess::NormalExit ? call.exitCode() : -1;
}

// A shell's printf format that prints `bytes` exactly: each byte as an octal escape.
QByteArray printfFormatOf(const QByteArray &bytes)
{
    QByteArray format;
    for (const char byte : bytes)
        format += '\\' + QByteArray::number(uchar(byte), 8).rightJustified(3, '0');
    return format;
}

} // namespace

class TestServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void moveHere_data();
    void moveHere();
    void saveScreenshot_data();
    void saveScreenshot();
    void serviceOfTheFirstStartShowsThePopoverUnderTheIcon();
    void missingPath_data();
    void missingPath();
    void byteNamesOfASecondStart_data();
    void byteNamesOfASecondStart();
};

void TestServices::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestServices::moveHere_data()
{
    QTest::addColumn<bool>("anotherUser");
    QTest::newRow("the user's own call") << false;
    QTest::newRow("another user's call") << true;
}

void TestServices::moveHere()
{
    QFETCH(bool, anotherUser);
    if (anotherUser &&
        (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty() ||
         QStandardPaths::findExecutable(QStringLiteral("dbus-send")).isEmpty()))
        QSKIP("acting as another user needs root, setpriv and dbus-send");

    ProgramSession session;
    QTemporaryDir configuration;
    QVERIFY(configuration.isValid());
    if (anotherUser) {
        const QString file = configuration.filePath(QStringLiteral("open-bus.conf"));
        QVERIFY(writeFile(file, OpenBusConfiguration));
        session.setBusConfiguration(file);
    }
    QVERIFY(session.seedSettings({{SidebarHiddenKey, true}}));
    const QDir home(session.home());
    const QString shownFolder = home.absoluteFilePath(DefaultFolder);
    const QString source = home.absoluteFilePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(shownFolder) && QDir().mkpath(source));
    const QStringList names {QStringLiteral("first.txt"), QStringLiteral("second.txt")};
    QStringList paths;
    for (const QString &name : names) {
        paths.append(source + QLatin1Char('/') + name);
        QVERIFY(writeFile(paths.constLast(), name.toUtf8() + " holds this\n"));
    }

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QImage empty = settledPicture(opened->frame);
    QVERIFY2(!empty.isNull(), "the popover never settled");

    if (!anotherUser) {
        const QDBusConnection bus = QDBusConnection::connectToBus(session.busAddress(), CallerBus);
        QVERIFY(bus.isConnected());
        QDBusMessage call = QDBusMessage::createMethodCall(
            ServiceName, ObjectPath, ServicesInterface, QStringLiteral("MoveHere"));
        call << paths;
        // Answered once the files are in place.
        QDBusPendingCall pending = bus.asyncCall(call, ProcessTimeoutMs);
        QVERIFY(fixtures::waitUntil([&] { return pending.isFinished(); }, 60s));
        QDBusConnection::disconnectFromBus(CallerBus);
        QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
        QCOMPARE(pending.reply().arguments().value(0).toString(), QString());
        // The view shows the two files.
        const QImage moved = settledPicture(opened->frame, empty);
        QVERIFY2(!moved.isNull(), "the popover's view did not change after the move");
        QVERIFY(save(moved, QStringLiteral("services-moved.png")));
    } else {
        // The bus's socket lies in the home's runtime folder: let the other user reach it for the
        // call only.
        const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
            QFile::ExeOther;
        const auto own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        const QString runtime = home.absoluteFilePath(QStringLiteral("runtime"));
        QVERIFY(QFile::setPermissions(home.path(), open) && QFile::setPermissions(runtime, open));
        QByteArray printed;
        const int exitCode = callAsNobody(session.busAddress(), paths, &printed);
        QVERIFY(QFile::setPermissions(runtime, own) && QFile::setPermissions(home.path(), own));
        QVERIFY2(exitCode != 0, printed.constData());
        // The program's own answer, not the bus's.
        QVERIFY2(printed.contains("org.freedesktop.DBus.Error.AccessDenied: Only the user running "
                                  "the program may call it."),
                 printed.constData());
        QVERIFY2(fixtures::waitUntil(
                     [&] { return session.output().contains("Refused a service call"); }),
                 session.output().constData());
        QVERIFY(save(grab(opened->frame), QStringLiteral("services-refused.png")));
        // Nothing arrives in the view.
        QCOMPARE(settledPicture(opened->frame), empty);
    }

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
    for (int i = 0; i < names.size(); ++i) {
        const QString arrived = shownFolder + QLatin1Char('/') + names.at(i);
        const QString &left = anotherUser ? paths.at(i) : arrived;
        QVERIFY2(QFile::exists(left), qPrintable(left));
        QCOMPARE(bytesOf(left), names.at(i).toUtf8() + " holds this\n");
        QVERIFY(!QFile::exists(anotherUser ? arrived : paths.at(i)));
    }
}

void TestServices::saveScreenshot_data()
{
    QTest::addColumn<QString>("userData");
    QTest::addColumn<QString>("onOverlay");
    QTest::addColumn<QSize>("pictureSize");
    QTest::newRow("Escape on the overlay")
        << QStringLiteral("Interactive") << QStringLiteral("Escape") << QSize();
    // A drag from (200, 300) to (400, 450) takes both corners' pixels.
    QTest::newRow("a drag on the overlay")
        << QStringLiteral("Interactive") << QStringLiteral("drag") << QSize(201, 151);
    QTest::newRow("lower-case interactive")
        << QStringLiteral("interactive") << QString() << QGuiApplication::primaryScreen()->size();
}

void TestServices::saveScreenshot()
{
    QFETCH(QString, userData);
    QFETCH(QString, onOverlay);
    QFETCH(QSize, pictureSize);

    ProgramSession session;
    QVERIFY(session.seedSettings({{SidebarHiddenKey, true}}));
    const QDir home(session.home());
    const QString shownFolder = home.absoluteFilePath(DefaultFolder);
    const QString temporaryFolders =
        home.absoluteFilePath(QStringLiteral("cache/Penwick-Works-Inc.QuillboxPlus/Temporary"));
    QVERIFY(QDir().mkpath(shownFolder));

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QStringList before =
        shownWindowsBesides(opened->icon) + QStringList {opened->icon.window};

    // The service as a second start asks for it; it ends when the service has.
    QProcess command;
    command.setProcessEnvironment(session.process()->processEnvironment());
    command.setWorkingDirectory(session.home());
    command.start(QStringLiteral(QB_PROGRAM),
                  {QStringLiteral("--service"), QStringLiteral("SaveScreenshot"), userData});
    QVERIFY(command.waitForStarted(ProcessTimeoutMs));

    if (!onOverlay.isEmpty()) {
        QString shown;
        const std::optional<QString> overlay = waitForOneOtherWindow(before, &shown);
        QVERIFY2(overlay, qPrintable(QStringLiteral("no overlay; shown: ") + shown));
        QCOMPARE(windowGeometry(*overlay), QRect(QPoint(0, 0), displaySize()));
        // The user's own keyboard and mouse: to whichever window has them.
        QVERIFY(fixtures::waitUntil([&] { return focusedWindow() == *overlay; }));
        QVERIFY(save(grab(QRect(QPoint(0, 0), displaySize())),
                     QStringLiteral("services-screenshot-overlay.png")));
        if (onOverlay == QLatin1String("Escape"))
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        else
            QVERIFY(
                xdotool({QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("300"),
                         QStringLiteral("mousedown"), QStringLiteral("1"),
                         QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("380"),
                         QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("450"),
                         QStringLiteral("mouseup"), QStringLiteral("1")}));
        QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*overlay); }), "the overlay stayed");
    }
    QVERIFY2(command.waitForFinished(ProcessTimeoutMs), "the service never answered");
    QCOMPARE(command.exitStatus(), QProcess::NormalExit);
    const QByteArray said = command.readAllStandardError();
    const QStringList pictures =
        QDir(shownFolder).entryList({QStringLiteral("Screen Shot *.png")}, QDir::Files);
    if (pictureSize.isEmpty()) {
        QCOMPARE(command.exitCode(), 1);
        QCOMPARE(said, QByteArray("quillbox-plus: Failed to take screenshot.\n"));
        QCOMPARE(pictures, QStringList());
    } else {
        QVERIFY2(command.exitCode() == 0, said.constData());
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(QImage(QDir(shownFolder).filePath(pictures.constFirst())).size(), pictureSize);
    }
    QVERIFY2(entries(shownFolder) == pictures, qPrintable(entries(shownFolder).join(u',')));
    // The capture's own folder went with it, whatever became of the capture.
    QVERIFY2(entries(temporaryFolders).isEmpty(), qPrintable(entries(temporaryFolders).join(u',')));
    QVERIFY2(session.isRunning(), session.output().constData());

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

void TestServices::serviceOfTheFirstStartShowsThePopoverUnderTheIcon()
{
    // The program started for a service, as a file manager's action starts it: the popover shows
    // before the tray has taken the new icon in.
    ProgramSession session;
    QVERIFY(session.seedSettings({{SidebarHiddenKey, true}}));
    const QString folder = QDir(session.home()).absoluteFilePath(QStringLiteral("shown"));
    const QString file = folder + QStringLiteral("/note.txt");
    QVERIFY(QDir().mkpath(folder) && writeFile(file, "a note\n"));

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error,
                           {QStringLiteral("--service"), QStringLiteral("ShowFiles"), file}),
             qPrintable(error));
    const std::optional<TrayIcon> icon = waitForIconInTray(session, displaySize());
    QVERIFY2(icon, session.output().constData());
    const std::optional<QString> popover = waitForOneOtherWindow({icon->window});
    QVERIFY2(popover, "the service showed no popover");
    QRect frame;
    QVERIFY2(fixtures::waitUntil([&] {
                 frame = windowGeometry(*popover);
                 return isViewable(*popover) && frame.y() == icon->frame.bottom() + 1 + AnchorGap;
             }),
             qPrintable(QStringLiteral("the popover stayed at %1,%2, not under the icon at %3,%4")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(icon->frame.x())
                            .arg(icon->frame.y())));
    QVERIFY2(frame.left() <= icon->frame.center().x() && icon->frame.center().x() <= frame.right(),
             "the popover's arrow is not under the icon");
    QVERIFY(
        save(grab(QRect(QPoint(0, 0), displaySize())), QStringLiteral("services-first-start.png")));

    QVERIFY2(quitFromMenu(session, *icon, shownWindowsBesides(*icon), &error), qPrintable(error));
}

void TestServices::missingPath_data()
{
    QTest::addColumn<QString>("service");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<bool>("alert");
    const QByteArray noSources("quillbox-plus: Failed to detect source files.\n");
    QTest::newRow("MoveHere") << QStringLiteral("MoveHere") << 1
                              << QByteArray("quillbox-plus: Failed to start move operation service "
                                            "because source urls could not be determined.\n")
                              << true;
    QTest::newRow("ViewChecksums") << QStringLiteral("ViewChecksums") << 1 << noSources << false;
    QTest::newRow("OpenFoldersInNewTabs")
        << QStringLiteral("OpenFoldersInNewTabs") << 1 << noSources << false;
    QTest::newRow("ShowFiles") << QStringLiteral("ShowFiles") << 1 << noSources << false;
    // Its argument is user data, not a path: anything but "Interactive" saves the whole screen.
    QTest::newRow("SaveScreenshot")
        << QStringLiteral("SaveScreenshot") << 0 << QByteArray() << false;
}

void TestServices::missingPath()
{
    QFETCH(QString, service);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    QFETCH(bool, alert);

    ProgramSession session;
    QVERIFY(session.seedSettings({{SidebarHiddenKey, true}}));
    const QDir home(session.home());
    const QString shownFolder = home.absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(shownFolder));
    QVERIFY(writeFile(shownFolder + QStringLiteral("/here.txt"), "here\n"));
    const QString missing = home.absoluteFilePath(QStringLiteral("nowhere/missing.txt"));

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QImage before = settledPicture(opened->frame);
    QVERIFY2(!before.isNull(), "the popover never settled");
    const QStringList windows =
        shownWindowsBesides(opened->icon) + QStringList {opened->icon.window};

    QProcess command;
    command.setProcessEnvironment(session.process()->processEnvironment());
    command.setWorkingDirectory(session.home());
    command.start(QStringLiteral(QB_PROGRAM), {QStringLiteral("--service"), service, missing});
    QVERIFY(command.waitForStarted(ProcessTimeoutMs));
    QVERIFY2(command.waitForFinished(ProcessTimeoutMs), "the service never answered");
    QCOMPARE(command.exitStatus(), QProcess::NormalExit);
    const QByteArray stderrText = command.readAllStandardError();
    QCOMPARE(stderrText, said);
    QCOMPARE(command.exitCode(), exitCode);

    if (alert) {
        // The program tells it too, in an alert of its own.
        const std::optional<QString> shown = waitForOneOtherWindow(windows);
        QVERIFY2(shown, "no alert told of the failed move");
        // Read once the window manager has placed it: the same frame twice in a row.
        QRect frame;
        QRect last;
        QVERIFY(fixtures::waitUntil([&] {
            last = std::exchange(frame, clientArea(*shown));
            return isViewable(*shown) && !frame.isEmpty() && frame == last;
        }));
        QVERIFY(save(settledPicture(frame), QStringLiteral("services-missing-alert.png")));
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), *shown}));
        QVERIFY(give({QStringLiteral("Return")}));
        QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*shown); }), "the alert stayed");
    }
    const QStringList pictures =
        QDir(shownFolder).entryList({QStringLiteral("Screen Shot *.png")}, QDir::Files);
    if (exitCode == 0) {
        QCOMPARE(pictures.size(), 1);
    } else {
        // Nothing was opened, shown or moved: the view still shows the folder as it was.
        QCOMPARE(pictures, QStringList());
        QCOMPARE(entries(shownFolder), QStringList {QStringLiteral("here.txt")});
        QCOMPARE(shownWindowsBesides(opened->icon) + QStringList {opened->icon.window}, windows);
        if (!alert)
            QCOMPARE(settledPicture(opened->frame), before);
    }
    QVERIFY2(session.isRunning(), session.output().constData());

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

void TestServices::byteNamesOfASecondStart_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("lookAlike");
    QTest::newRow("MoveHere, Latin-1")
        << QByteArray("caf\xe9.txt") << QByteArray("caf\xef\xbf\xbd.txt");
    QTest::newRow("MoveHere, lone 0xFF")
        << QByteArray("report\xff.txt") << QByteArray("report\xef\xbf\xbd.txt");
}

// `quillbox-plus --service MoveHere` given a name's bytes by the shell, beside a file whose name
// shows the same: the second start hands over the named file, which alone moves.
void TestServices::byteNamesOfASecondStart()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, lookAlike);

    ProgramSession session;
    QVERIFY(session.seedSettings({{SidebarHiddenKey, true}}));
    const QDir home(session.home());
    const QString shownFolder = home.absoluteFilePath(DefaultFolder);
    const QString source = home.absoluteFilePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(shownFolder) && QDir().mkpath(source));
    const QByteArray sourceBytes = platform::encodeFileName(source);
    QVERIFY(fixtures::makeFile(platform::decodeFileName(sourceBytes + '/' + name), "own\n"));
    QVERIFY(fixtures::makeFile(platform::decodeFileName(sourceBytes + '/' + lookAlike),
                               "look-alike\n"));

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));

    // The shell puts the name's bytes into the second start's arguments, as a user's shell does.
    QProcess command;
    command.setProcessEnvironment(session.process()->processEnvironment());
    command.setWorkingDirectory(session.home());
    command.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("exec \"$0\" --service MoveHere \"$(printf '%s/") +
                       QString::fromLatin1(printfFormatOf(name)) + QStringLiteral("' \"$1\")\""),
                   QStringLiteral(QB_PROGRAM), source});
    QVERIFY(command.waitForStarted(ProcessTimeoutMs));
    QVERIFY2(command.waitForFinished(ProcessTimeoutMs), "the service never answered");
    QCOMPARE(command.exitStatus(), QProcess::NormalExit);
    QCOMPARE(command.readAllStandardError(), QByteArray());
    QCOMPARE(command.exitCode(), 0);

    QCOMPARE(fixtures::entryBytes(shownFolder), QList<QByteArray> {name});
    QCOMPARE(fixtures::entryBytes(source), QList<QByteArray> {lookAlike});
    QFile moved;
    QVERIFY(platform::openForReading(
        moved, platform::decodeFileName(platform::encodeFileName(shownFolder) + '/' + name)));
    QCOMPARE(moved.readAll(), QByteArray("own\n"));
    QVERIFY2(session.isRunning(), session.output().constData());

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

QTEST_MAIN(TestServices)
#include "tst_e2e_services.moc"
