// Never replace, as a new user meets it: a file copied with Ctrl+C and pasted with Ctrl+V into a
// folder that already holds a file of its name makes the program ask, in an alert of its own,
// whether to replace it; Stop leaves both files as they were, with nothing new or half-written in
// the folder. The program starts in a fresh home and ends with Quit from the icon's menu; the disk
// says what happened.
#include "Scenario.h"

#include "platform/archives/PropertyList.h"

#include <QTest>

using namespace e2e;

namespace {

const QLatin1String TabsKey("QBTabsRestorationKey");
// Items of the icon view in the popover's body: the first one's middle and the distance to the
// next one in a row.
const QPoint FirstItem(55, 115);
constexpr int ItemPitch = 117;
// Stop, the alert's first button, from its bottom right corner (Replace lies right of it).
const QPoint StopFromFoot(-137, -24);
// The alert's title: the program's name, where the copy window's starts with "Copy".
const QLatin1String AlertTitle("Quillbox Plus");

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestNeverReplace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pasteOntoSameNameAsksAndStopKeepsBoth();
};

void TestNeverReplace::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestNeverReplace::pasteOntoSameNameAsksAndStopKeepsBoth()
{
    // The default folder holds Inbox, which holds an older note.txt, and the newer note.txt.
    ProgramSession session;
    QVERIFY(session.seedSettings({{ArrangePolicyKey, ArrangeByName}}));
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    const QString inbox = folder + QStringLiteral("/Inbox");
    QVERIFY(QDir().mkpath(inbox));
    const QByteArray newer("the newer note, copied\n");
    const QByteArray older("the older note, which must stay\n");
    QVERIFY(writeBytes(folder + QStringLiteral("/note.txt"), newer));
    QVERIFY(writeBytes(inbox + QStringLiteral("/note.txt"), older));
    const QStringList folderEntries = entries(folder);
    const QStringList inboxEntries = entries(inbox);

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QString popover = opened->window;
    const QRect body = bodyOf(opened->frame);
    QImage picture = settledPicture(body);
    QVERIFY2(!picture.isNull(), "the popover never settled");

    // A click selects note.txt, Ctrl+C copies it; a double click enters Inbox, Ctrl+V pastes.
    QVERIFY(clickAt(body.topLeft() + FirstItem + QPoint(ItemPitch, 0), 1));
    QVERIFY(keys(popover, {QStringLiteral("ctrl+c")}));
    QVERIFY(doubleClickAt(body.topLeft() + FirstItem));
    picture = settledPicture(body, picture);
    QVERIFY2(!picture.isNull(), "a double click on Inbox changed nothing");
    // Typed to whichever window has the keyboard: sent to the popover by its id, the keys went on
    // as sent events once the alert had taken the keyboard, and the popover pasted again when the
    // alert closed.
    QVERIFY(fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), popover); }));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}).has_value());

    // The program asks; the copy waits for the answer, its window showing meanwhile.
    const QStringList shown {opened->icon.window, popover};
    const std::optional<QString> alert = waitForWindowTitled(AlertTitle, shown);
    QVERIFY2(alert, "no alert after pasting onto a file of the same name");
    const std::optional<QString> progress =
        waitForWindowTitled(QStringLiteral("Copy"), shown + QStringList {*alert});
    QVERIFY2(progress, "no copy window while the alert waits");
    const QRect alertArea = clientArea(*alert);
    QVERIFY(!alertArea.isEmpty());
    const QImage asked = settledPicture(alertArea);
    QVERIFY2(!asked.isNull(), "the alert never settled");
    QVERIFY(save(asked, QStringLiteral("neverreplace-alert.png")));
    // Nothing was written while it asked.
    QCOMPARE(entries(inbox), inboxEntries);
    QCOMPARE(readAll(inbox + QStringLiteral("/note.txt")), older);

    // A click on Stop, left of Replace at the alert's foot: the alert and the copy window go.
    QVERIFY(clickAt(alertArea.bottomRight() + StopFromFoot, 1));
    QVERIFY2(fixtures::waitUntil([&] {
                 return !windowTitled(AlertTitle, shown) &&
                     !windowTitled(QStringLiteral("Copy"), shown);
             }),
             "the alert or the copy window stayed after Stop");

    // Both files as they were; nothing new, hidden or half-written in either folder.
    QCOMPARE(entries(inbox), inboxEntries);
    QCOMPARE(entries(folder), folderEntries);
    QCOMPARE(readAll(inbox + QStringLiteral("/note.txt")), older);
    QCOMPARE(readAll(folder + QStringLiteral("/note.txt")), newer);
    QVERIFY(save(settledPicture(body), QStringLiteral("neverreplace-after-stop.png")));

    // Nothing else changed once the program ended, and its tab is saved on Inbox.
    QVERIFY2(quitFromMenu(session, opened->icon, {popover}, &error), qPrintable(error));
    QCOMPARE(entries(inbox), inboxEntries);
    QCOMPARE(readAll(inbox + QStringLiteral("/note.txt")), older);
    QCOMPARE(readAll(folder + QStringLiteral("/note.txt")), newer);
    const QByteArray tabs = platform::PropertyList::fromFile(session.settingsFile())
                                .toMap()
                                .value(TabsKey)
                                .toByteArray();
    QVERIFY2(tabs.contains(inbox.toUtf8()), tabs.constData());
}

QTEST_MAIN(TestNeverReplace)
#include "tst_e2e_neverreplace.moc"
