// A damaged settings file, as a user meets it: the program starts in a fresh home whose settings
// file is cut off halfway; it moves the file aside, starts with its defaults and says so at once,
// in an alert that names the kept file and its folder. The user answers it and quits; the next
// start finds the settings the first one saved and says nothing.
#include "Scenario.h"

#include <QTest>

using namespace e2e;

namespace {

// A settings file cut off in the middle of its dictionary, as a full disk or a crash leaves it.
const QByteArray Damaged("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<plist version=\"1.0\">\n<dict>\n\t<key>SidebarDrawerHiddenKey</key>\n"
                         "\t<tr");

// What the program logs when it tells.
const QByteArray Told("The settings file could not be read");

} // namespace

class TestSettingsKeptAside : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void damagedSettingsAreToldOnce();
};

void TestSettingsKeptAside::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestSettingsKeptAside::damagedSettingsAreToldOnce()
{
    ProgramSession session;
    QVERIFY(session.seedSettings({}));
    QVERIFY(writeFile(session.settingsFile(), Damaged));
    const QString folder = QFileInfo(session.settingsFile()).absolutePath();

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    // The damaged file kept beside where it was, whole.
    QStringList kept;
    QVERIFY2(fixtures::waitUntil([&] {
                 kept = entries(folder).filter(QStringLiteral("LHUserDefaults.plist.corrupt-"));
                 return kept.size() == 1;
             }),
             qPrintable(entries(folder).join(QLatin1String(", "))));
    QCOMPARE(bytesOf(folder + QLatin1Char('/') + kept.constFirst()), Damaged);

    // Said at the start, before anything was asked for: an alert beside the tray icon, naming the
    // kept file and where it is. Its texts as a screen reader reads them out.
    const std::optional<TrayIcon> icon = waitForIconInTray(session, displaySize());
    QVERIFY2(icon, session.output().constData());
    const std::optional<QString> notice = waitForOneOtherWindow({icon->window});
    QVERIFY2(notice, "no alert at the start");
    QRect frame;
    QVERIFY(fixtures::waitUntil([&] {
        frame = clientArea(*notice);
        return !frame.isEmpty();
    }));
    QString texts;
    const bool told = fixtures::waitUntil([&] {
        texts = session.menus().shownTexts(QStringLiteral("label")).join(QLatin1Char('\n'));
        return texts.contains(QLatin1String("Your settings could not be read"));
    });
    QVERIFY(save(settledPicture(frame), QStringLiteral("settingskeptaside-notice.png")));
    QVERIFY2(told, qPrintable(texts));
    QVERIFY2(texts.contains(QStringLiteral("“%1”").arg(kept.constFirst())), qPrintable(texts));
    QVERIFY2(texts.contains(QStringLiteral("“%1”").arg(folder)), qPrintable(texts));
    QVERIFY(session.output().contains(Told));
    // Answered.
    QVERIFY(fixtures::waitUntil([&] {
        xdotool({QStringLiteral("windowactivate"), *notice});
        return focusedWindow() == *notice;
    }));
    QVERIFY(give({QStringLiteral("Return")}));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*notice); }), "the alert stayed");

    const std::optional<ShownPopover> popover = showPopover(session, &error);
    QVERIFY2(popover, qPrintable(error));
    QVERIFY2(quitFromMenu(session, popover->icon, shownWindowsBesides(popover->icon), &error),
             qPrintable(error));
    // The settings saved at the quit are whole again.
    QVERIFY(platform::PropertyList::fromFile(session.settingsFile()).typeId() ==
            QMetaType::QVariantMap);

    // The next start: nothing new kept aside, and no word. The alert would come before the icon
    // shows; the popover that a click on the icon shows is the only window then.
    session.stop();
    const qsizetype firstRun = session.output().size();
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> again = showPopover(session, &error);
    QVERIFY2(again, qPrintable(error));
    QCOMPARE(shownWindowsBesides(again->icon), QStringList {again->window});
    const QByteArray secondRun = session.output().mid(firstRun);
    QVERIFY2(!secondRun.contains(Told), secondRun.constData());
    QCOMPARE(entries(folder).filter(QStringLiteral("LHUserDefaults.plist.corrupt-")), kept);
}

QTEST_MAIN(TestSettingsKeptAside)
#include "tst_e2e_settingskeptaside.moc"
