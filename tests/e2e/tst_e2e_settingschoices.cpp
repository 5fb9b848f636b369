// Choices made in the settings window, as a user makes them: Ctrl+C typed into the Hot Key pane's
// recorder field is refused with an alert that says what the combination normally does, and the
// hot key set before stays; the Tabs pane's Change… opens the desktop's folder dialog, a folder
// chosen in it becomes the default folder for new tabs and is in the settings file after Quit. The
// program runs in a fresh home; controls are found by their names, as a screen reader finds them.
#include "Scenario.h"

#include "platform/desktop/KeyModifiers.h"
#include "platform/files/Bookmark.h"

#include <QTest>

using namespace e2e;

namespace {

// The program's code of K, and the stored modifiers of Ctrl+Shift.
constexpr qint64 KeyK = 40;
constexpr qint64 CommandShift = platform::KeyModifierCommand | platform::KeyModifierShift;

const QLatin1String EnabledKey("GlobalHotKeyToOpenCloseAppEnabled");
const QLatin1String KeyCodeKey("GlobalHotKeyToOpenCloseAppKeyCode");
const QLatin1String FlagsKey("GlobalHotKeyToOpenCloseAppModifierFlags");
const QLatin1String DefaultFolderKey("DefaultLocalFolderPathKey");

// The settings pop-up button at the left end of the popover's bottom bar, from the popover's
// bottom-left corner, and its item that opens the settings window.
const QPoint SettingsButtonFromFoot(18, -12);
const QString SettingsItem = QStringLiteral("Settings…");
// The Hot Key pane's recorder field, from the settings window's top-left corner.
const QPoint RecorderField(250, 114);

// Keys pressed on the keyboard as a user would, whichever window has the focus; a pause after
// them so that no key is still down for what follows.
bool press(const QString &combination)
{
    return xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"),
                    combination, QStringLiteral("sleep"), QStringLiteral("0.3")})
        .has_value();
}

} // namespace

class TestSettingsChoices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void commonShortcutIsRefusedWithAnAlert();
    void defaultFolderIsChosenInTheDialog();

private:
    // A toolbar button of the settings window clicked, and the window's area once the pane it
    // shows has settled there.
    QRect showPane(const QString &button);

    ProgramSession m_session;
    std::optional<ShownPopover> m_popover;
    std::optional<QString> m_settings;
};

void TestSettingsChoices::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
    // The key names below are those of a US layout.
    runTool(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
    // Ctrl+Shift+K set and on: the recorder field takes keys.
    QVERIFY(m_session.seedSettings({{EnabledKey, true},
                                    {KeyCodeKey, KeyK},
                                    {FlagsKey, CommandShift},
                                    {SidebarHiddenKey, true}}));
    QString error;
    QVERIFY2(m_session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    m_popover = showPopover(m_session, &error);
    QVERIFY2(m_popover, qPrintable(error));
    QVERIFY(!settledPicture(m_popover->frame).isNull());

    // Settings… from the popover's settings button.
    const QStringList withPopover = visibleWindowsOfClass(ProgramClass);
    QVERIFY(clickAt(QPoint(m_popover->frame.left(), m_popover->frame.bottom() + 1) +
                        SettingsButtonFromFoot,
                    1));
    const std::optional<QString> menu = waitForOneOtherWindow(withPopover);
    QVERIFY2(menu, "no menu from the settings button");
    const QStringList before = visibleWindowsOfClass(ProgramClass);
    QVERIFY2(m_session.menus().click(SettingsItem, &error), qPrintable(error));
    QVERIFY2(fixtures::waitUntil([&] {
                 QStringList now = visibleWindowsOfClass(ProgramClass);
                 for (const QString &known : before)
                     now.removeAll(known);
                 now.removeAll(*menu);
                 if (now.size() != 1)
                     return false;
                 m_settings = now.constFirst();
                 return isViewable(*m_settings) && !clientArea(*m_settings).isEmpty();
             }),
             "Settings… opened no window");
}

void TestSettingsChoices::cleanupTestCase()
{
    m_session.stop();
}

QRect TestSettingsChoices::showPane(const QString &button)
{
    const QRect extents = m_session.menus().extentsOfObject(QString(), button);
    if (extents.isEmpty() || !clickAt(extents.center(), 1))
        return QRect();
    // The window fits itself to the pane, animated: its area once it stopped changing.
    QRect area;
    QImage picture;
    fixtures::waitUntil([&] {
        const QRect now = clientArea(*m_settings);
        if (now != area) {
            area = now;
            return false;
        }
        picture = settledPicture(area);
        return clientArea(*m_settings) == area && !picture.isNull();
    });
    return area;
}

void TestSettingsChoices::commonShortcutIsRefusedWithAnAlert()
{
    const QRect pane = showPane(QStringLiteral("Hot Key"));
    QVERIFY2(!pane.isEmpty(), "no Hot Key button in the settings window");
    const QImage idle = settledPicture(pane);
    QVERIFY(clickAt(pane.topLeft() + RecorderField, 1));
    QVERIFY2(!settledPicture(pane, idle).isNull(),
             "a click on the field did not give it the keyboard");

    // Ctrl+C: the desktop's Copy everywhere. Refused, with a beep and an alert on the window.
    const QStringList shown = visibleWindowsOfClass(ProgramClass);
    QVERIFY(press(QStringLiteral("ctrl+c")));
    const std::optional<QString> alert = waitForOneOtherWindow(shown);
    QVERIFY2(alert, "Ctrl+C was taken without a word");
    QRect frame;
    QVERIFY(fixtures::waitUntil([&] {
        frame = clientArea(*alert);
        return isViewable(*alert) && !frame.isEmpty();
    }));
    QVERIFY(save(settledPicture(frame), QStringLiteral("settingschoices-hotkey-conflict.png")));
    // Its texts, as a screen reader reads them out.
    QString texts;
    const bool named = fixtures::waitUntil([&] {
        texts = m_session.menus().shownTexts(QStringLiteral("label")).join(QLatin1Char('\n'));
        return texts.contains(QLatin1String("Global Hotkey Conflict"));
    });
    QVERIFY2(named, qPrintable(texts));
    QVERIFY2(texts.contains(QLatin1String("to perform the following operation:Copy selection.")),
             qPrintable(texts));
    QVERIFY(press(QStringLiteral("Return")));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*alert); }), "the alert stayed");

    // The hot key set before is still in force: it hides the popover, or shows it.
    const bool wasShown = isViewable(m_popover->window);
    QVERIFY(press(QStringLiteral("ctrl+shift+k")));
    QVERIFY2(fixtures::waitUntil([&] { return isViewable(m_popover->window) != wasShown; }),
             "the hot key set before no longer toggles the popover");
}

void TestSettingsChoices::defaultFolderIsChosenInTheDialog()
{
    const QString chosen = QDir(m_session.home()).absoluteFilePath(QStringLiteral("Chosen"));
    QVERIFY(QDir().mkpath(chosen));
    xdotool({QStringLiteral("windowactivate"), *m_settings});
    const QRect pane = showPane(QStringLiteral("Tabs"));
    QVERIFY2(!pane.isEmpty(), "no Tabs button in the settings window");
    QVERIFY(save(settledPicture(pane), QStringLiteral("settingschoices-tabs.png")));

    // Change…: Qt's own folder dialog, its name field with the keyboard. The folder's path typed
    // there, then Return.
    const QStringList shown = visibleWindowsOfClass(ProgramClass);
    const QRect change =
        m_session.menus().extentsOfObject(QStringLiteral("push button"), QStringLiteral("Change…"));
    QVERIFY2(!change.isEmpty(), "no Change… button in the Tabs pane");
    QVERIFY(clickAt(change.center(), 1));
    const std::optional<QString> dialog = waitForOneOtherWindow(shown);
    QVERIFY2(dialog, "Change… opened no dialog");
    QVERIFY(fixtures::waitUntil([&] { return focusedWindow() == *dialog; }));
    QVERIFY(press(QStringLiteral("ctrl+a")));
    QVERIFY(
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), chosen}));
    QVERIFY(
        save(settledPicture(clientArea(*dialog)), QStringLiteral("settingschoices-dialog.png")));
    QVERIFY(press(QStringLiteral("Return")));
    // A completion offered as the path was typed takes the first Return.
    if (!fixtures::waitUntil([&] { return !isViewable(*dialog); }, std::chrono::seconds(3)))
        QVERIFY(press(QStringLiteral("Return")));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*dialog); }), "the dialog stayed open");
    QVERIFY(save(settledPicture(pane), QStringLiteral("settingschoices-tabs-chosen.png")));

    // The chosen folder is the default, in the settings file after Quit.
    QString error;
    QVERIFY2(quitFromMenu(m_session, m_popover->icon, shownWindowsBesides(m_popover->icon), &error),
             qPrintable(error));
    const QVariantMap saved = platform::PropertyList::fromFile(m_session.settingsFile()).toMap();
    bool stale = false;
    const QUrl folder = platform::Bookmark::URLByResolvingBookmarkData(
        saved.value(DefaultFolderKey).toByteArray(), &stale);
    QCOMPARE(folder.toLocalFile(), chosen + QLatin1Char('/'));
    // The hot key stayed as it was.
    QCOMPARE(saved.value(KeyCodeKey).toLongLong(), KeyK);
}

QTEST_MAIN(TestSettingsChoices)
#include "tst_e2e_settingschoices.moc"
