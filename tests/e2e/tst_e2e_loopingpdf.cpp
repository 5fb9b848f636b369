// A PDF whose page tree holds itself, met by the whole program: shown in the popover's folder
// (its thumbnail asked for) and opened through the bus, it gets the alert of a file that cannot
// be opened; the program answers on the bus throughout and ends on SIGTERM.
#include "Scenario.h"

#include "platform/runtime/Error.h"
#include "support/PdfPageTrees.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QGuiApplication>
#include <QTest>

using namespace e2e;

namespace {

const QPoint FirstItem(60, 120);
// An alert's message, from the alert's upper left corner.
const QPoint MessageInAlert(110, 20);
const QLatin1String ServiceName("Penwick-Works-Inc.QuillboxPlus");
const QLatin1String ObjectPath("/Penwick_Works_Inc/QuillboxPlus");
const QLatin1String CallerBus("e2e-loopingpdf-caller");
// Far more than the check of a small file takes, far less than the test's own limit.
constexpr int AnswerWithinMs = 15000;

// Whether the program's main thread answers a call on its bus within the wait: an action it
// does not offer, which its own object answers (the bus library answers introspection on a
// thread of its own).
bool answersOnTheBus(const QDBusConnection &bus)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        ServiceName, ObjectPath, QStringLiteral("org.freedesktop.Application"),
        QStringLiteral("ActivateAction"));
    call << QStringLiteral("nothing") << QVariantList() << QVariantMap();
    return bus.call(call, QDBus::Block, AnswerWithinMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace

class TestLoopingPdf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void openedFromTheBusSaysItCannotBeShown();
};

void TestLoopingPdf::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestLoopingPdf::openedFromTheBusSaysItCannotBeShown()
{
    ProgramSession session;
    QVERIFY(session.seedSettings({{SidebarHiddenKey, true}}));
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/looping.pdf");
    QVERIFY(writeFile(file, fixtures::selfHoldingPdf()));

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    // The folder shows the file, so its thumbnail is asked for.
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    QVERIFY2(fixtures::waitUntil([&] { return itemDrawnAt(opened->frame.topLeft() + FirstItem); }),
             "the file was never listed");
    const QStringList known = visibleWindowsOfClass(ProgramClass);

    const QDBusConnection bus = QDBusConnection::connectToBus(session.busAddress(), CallerBus);
    const auto disconnect =
        qScopeGuard([] { QDBusConnection::disconnectFromBus(QString(CallerBus)); });
    QVERIFY(bus.isConnected());
    // Not waited for: its answer comes once the alert is answered.
    QDBusMessage open = QDBusMessage::createMethodCall(
        ServiceName, ObjectPath, QStringLiteral("org.freedesktop.Application"),
        QStringLiteral("Open"));
    open << QStringList {QUrl::fromLocalFile(file).toString()} << QVariantMap();
    const QDBusPendingCall pending = bus.asyncCall(open);

    // The opening may wait for a later turn of the event loop: the program is asked once the
    // alert is up, or once it never came up.
    const std::optional<QString> alert = waitForOneOtherWindow(known);
    if (!alert)
        save(grab(QRect(QPoint(0, 0), displaySize())), QStringLiteral("loopingpdf-failed.png"));
    QVERIFY2(answersOnTheBus(bus), "the program stopped answering on the bus");
    QVERIFY2(alert, "no alert said the file cannot be opened");
    const QRect frame = clientArea(*alert);
    QVERIFY(save(grab(frame), QStringLiteral("loopingpdf-alert.png")));
    QCOMPARE(selectedAt(frame.topLeft() + MessageInAlert),
             platform::Error(QStringLiteral("NSOSStatusErrorDomain"), -4).localizedDescription());
    QVERIFY2(answerAlert(*alert), "the alert stayed");
    QVERIFY2(answersOnTheBus(bus), "the program stopped answering on the bus");

    QProcess *program = session.process();
    program->terminate();
    QVERIFY2(program->waitForFinished(ProcessTimeoutMs), "the program did not end after SIGTERM");
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program->exitCode(), 0);
}

QTEST_MAIN(TestLoopingPdf)

#include "tst_e2e_loopingpdf.moc"
