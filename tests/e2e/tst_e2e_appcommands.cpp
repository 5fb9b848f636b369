// The tray icon's menu, chosen as a user chooses it, each row in a fresh home without a network:
// Settings… shows the settings window. Quillbox Plus Help hands the help page on the maker's web
// site (the built-in one, or the one the settings name) to the desktop's web browser, a desktop
// entry of the home's own that writes what it was given to a marker file; where no application
// opens web pages it shows an alert whose address Ctrl+C copies. Subscribe to Newsletter… shows the
// newsletter window, one however often it is chosen, which says that it cannot reach its page;
// once that is answered the window goes, and choosing the item again makes a new one. Quit ends
// the program with 0, as it ends every other row. The popover's own Newsletter… shows the same
// one window, and where Qt WebEngine would end the whole program (root, its sandbox on) the
// newsletter is refused with an alert.
#include "Scenario.h"

#include <QClipboard>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace e2e;

namespace {

enum class Command { Settings, Help, Newsletter, Quit };

const QLatin1String SettingsTitle("Settings");
const QLatin1String NewsletterTitle("Subscribe to Newsletter");
const QLatin1String SiteKey("MakerWebSiteAddress");
const QLatin1String BrowserEntry("qb-e2e-browser.desktop");
// The middle of the settings pop-up at the left of the popover's bottom bar, from the body's
// bottom-left corner.
const QPoint PopoverSettingsPopUp(18, -12);

// The icon menu's item of `command`.
QString menuItem(Command command)
{
    switch (command) {
    case Command::Settings:
        return QStringLiteral("Settings…");
    case Command::Help:
        return QStringLiteral("Quillbox Plus Help");
    case Command::Newsletter:
        return QStringLiteral("Subscribe to Newsletter…");
    case Command::Quit:
        break;
    }
    return QuitItem;
}

// Opens the icon's menu with a right-click and chooses `command` with the keys of the open menu;
// false with `failure` set when the menu never showed, lacked the item or never closed.
bool choose(ProgramSession &session, const TrayIcon &icon, Command command, QString *failure)
{
    const QStringList shown = QStringList {icon.window} + shownWindowsBesides(icon);
    if (!clickAt(icon.frame.center(), 3)) {
        *failure = QStringLiteral("xdotool cannot click the icon");
        return false;
    }
    const std::optional<QString> menu = waitForOneOtherWindow(shown);
    if (!menu) {
        *failure = QStringLiteral("no menu after a right-click on the icon");
        return false;
    }
    // The menu takes the keyboard as it shows: once it is drawn, keys reach it.
    const QRect menuFrame = windowGeometry(*menu);
    if (settledPicture(menuFrame, [](const QImage &now) { return showsAnything(now); }).isNull()) {
        *failure = QStringLiteral("the menu was never drawn");
        return false;
    }
    // The pointer leaves the menu, so that no item is taken for hovered before the keys choose.
    const QSize display = displaySize();
    if (!xdotool({QStringLiteral("mousemove"), QStringLiteral("0"),
                  QString::number(display.height() - 1)})) {
        *failure = QStringLiteral("xdotool cannot move the pointer");
        return false;
    }
    if (!session.menus().choose(menuItem(command), failure))
        return false;
    if (!fixtures::waitUntil([&] { return !isViewable(*menu); })) {
        *failure = QStringLiteral("the menu stayed open");
        return false;
    }
    return true;
}

// The program's visible windows whose titles start with `title`.
QStringList windowsTitled(const QString &title)
{
    QStringList found;
    for (const QString &window : visibleWindowsOfClass(ProgramClass)) {
        const QString name =
            xdotool({QStringLiteral("getwindowname"), window}).value_or(QString()).trimmed();
        if (name.startsWith(title))
            found.append(window);
    }
    return found;
}

// The window `window` belongs to, as it tells the window manager; empty when none.
QString transientFor(const QString &window)
{
    const QString property =
        runTool(QStringLiteral("xprop"),
                {QStringLiteral("-id"), window, QStringLiteral("WM_TRANSIENT_FOR")})
            .value_or(QString());
    const int at = property.indexOf(QLatin1String("# 0x"));
    if (at < 0)
        return QString();
    bool ok = false;
    const qulonglong id = property.mid(at + 4).trimmed().toULongLong(&ok, 16);
    return ok ? QString::number(id) : QString();
}

// The program's window that belongs to `owner` (an alert on it), once one shows; none when none
// did within the wait.
std::optional<QString> waitForWindowTransientFor(const QString &owner)
{
    std::optional<QString> found;
    fixtures::waitUntil([&] {
        for (const QString &window : visibleWindowsOfClass(ProgramClass)) {
            if (transientFor(window) == owner) {
                found = window;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Gives `window` the keyboard and presses `key` on it, as the keyboard does (a key that closes the
// window would leave nothing to send its release to); false when it never took the keyboard.
bool pressIn(const QString &window, const QString &key)
{
    if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}) ||
        !fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), window); }))
        return false;
    return xdotool({QStringLiteral("key"), key}).has_value();
}

// A desktop entry of the home's own as the default handler of web addresses: it writes the address
// it was given to `marker`.
bool installBrowser(const QString &home, const QString &marker)
{
    return installMarkerApplication(home, marker, BrowserEntry, "Marker Browser",
                                    {"x-scheme-handler/https", "x-scheme-handler/http"}, "%u") &&
        runTool(QStringLiteral("update-desktop-database"),
                {QDir(home).filePath(QStringLiteral("data/applications"))});
}

// A loopback port that nothing listens on: one the system handed out, let go again.
quint16 closedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Sets an environment variable of this process (unsets it for none), which the program started
// next inherits, until the scope ends.
class EnvironmentOverride
{
public:
    EnvironmentOverride(const char *name, const std::optional<QByteArray> &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
        , m_before(qgetenv(name))
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~EnvironmentOverride()
    {
        if (m_had)
            qputenv(m_name, m_before);
        else
            qunsetenv(m_name);
    }
    EnvironmentOverride(const EnvironmentOverride &) = delete;
    EnvironmentOverride &operator=(const EnvironmentOverride &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_before;
};

} // namespace

class TestAppCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void trayMenuCommand_data();
    void trayMenuCommand();
    void newsletterRefusedWhereItsWebViewWouldEndTheProgram();
    void popoverNewsletterItemShowsTheOneWindow();

private:
    static void helpOpensInTheBrowser(const QString &marker, const QString &help);
    static void helpWithoutBrowserNamesTheAddress(const TrayIcon &icon, const QString &help);
    static void newsletterWindowIsOneAndSaysItCannotConnect(ProgramSession &session,
                                                            const TrayIcon &icon);
};

void TestAppCommands::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
    // No network for the program, wherever the test runs: every request goes to a proxy on a
    // loopback port that nothing listens on.
    const quint16 port = closedLoopbackPort();
    QVERIFY(port != 0);
    const QByteArray proxy = "http://127.0.0.1:" + QByteArray::number(port);
    for (const char *name :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        qputenv(name, proxy);
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    // The newsletter's web view: software drawing on Xvfb, the same proxy, and no sandbox where
    // the tests run as root, which Chromium's sandbox refuses.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            "--disable-gpu --disable-software-rasterizer --proxy-server=" + proxy);
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void TestAppCommands::trayMenuCommand_data()
{
    QTest::addColumn<Command>("command");
    // The maker's site stored in the settings at start; none when empty.
    QTest::addColumn<QString>("site");
    // Whether the home has a web browser.
    QTest::addColumn<bool>("browser");
    // The help page the browser or the alert gets.
    QTest::addColumn<QString>("help");

    const QString builtIn = QStringLiteral("https://penwick-works.example/quillbox-plus-help");
    const QString configured = QStringLiteral("https://help.quillbox.test/docs/quillbox-plus-help");
    QTest::newRow("Settings…") << Command::Settings << QString() << false << QString();
    QTest::newRow("Quillbox Plus Help, built-in site")
        << Command::Help << QString() << true << builtIn;
    QTest::newRow("Quillbox Plus Help, site from the settings")
        << Command::Help << QStringLiteral("https://help.quillbox.test/docs/") << true
        << configured;
    QTest::newRow("Quillbox Plus Help, no web browser")
        << Command::Help << QStringLiteral("https://help.quillbox.test/docs") << false
        << configured;
    QTest::newRow("Subscribe to Newsletter…")
        << Command::Newsletter << QString() << false << QString();
    QTest::newRow("Quit Quillbox Plus") << Command::Quit << QString() << false << QString();
}

void TestAppCommands::trayMenuCommand()
{
    QFETCH(Command, command);
    QFETCH(QString, site);
    QFETCH(bool, browser);
    QFETCH(QString, help);

    ProgramSession session;
    QVERIFY(session.prepareHome());
    if (!site.isEmpty())
        QVERIFY(session.seedSettings({{SiteKey, site}}));
    const QString marker = QDir(session.home()).absoluteFilePath(QStringLiteral("marker.txt"));
    QString error;
    // The session's applications are only the home's own: no web browser of the machine's
    // answers Help.
    if (command == Command::Help && browser)
        QVERIFY(installBrowser(session.home(), marker));
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<TrayIcon> icon = waitForIconInTray(session, displaySize());
    QVERIFY2(icon,
             qPrintable(QStringLiteral("the icon never showed in the tray: ") +
                        QString::fromLocal8Bit(session.output())));

    QVERIFY2(choose(session, *icon, command, &error),
             qPrintable(error + QStringLiteral("; the program said: ") +
                        QString::fromLocal8Bit(session.output())));
    switch (command) {
    case Command::Quit: {
        QProcess *program = session.process();
        QVERIFY2(program->waitForFinished(ProcessTimeoutMs), "the program did not end after Quit");
        QCOMPARE(program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program->exitCode(), 0);
        return;
    }
    case Command::Settings: {
        const std::optional<QString> settings = waitForWindowTitled(SettingsTitle, {});
        QVERIFY2(settings, "no settings window");
        QVERIFY(fixtures::waitUntil([&] { return isViewable(*settings); }));
        break;
    }
    case Command::Help:
        if (browser)
            helpOpensInTheBrowser(marker, help);
        else
            helpWithoutBrowserNamesTheAddress(*icon, help);
        break;
    case Command::Newsletter:
        newsletterWindowIsOneAndSaysItCannotConnect(session, *icon);
        break;
    }
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(quitFromMenu(session, *icon, shownWindowsBesides(*icon), &error), qPrintable(error));
}

void TestAppCommands::helpOpensInTheBrowser(const QString &marker, const QString &help)
{
    QVERIFY2(fixtures::waitUntil([&] { return QFile::exists(marker); }),
             "the web browser was never started");
    QCOMPARE(QString::fromLocal8Bit(bytesOf(marker)), help);
}

void TestAppCommands::helpWithoutBrowserNamesTheAddress(const TrayIcon &icon, const QString &help)
{
    const std::optional<QString> alert = waitForOneOtherWindow({icon.window});
    QVERIFY2(alert, "no alert when nothing opens web pages");
    QRect frame;
    QVERIFY(fixtures::waitUntil([&] {
        frame = clientArea(*alert);
        return isViewable(*alert) && !frame.isEmpty();
    }));
    // The address is selected and has the keyboard: Ctrl+C copies it.
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    QVERIFY(pressIn(*alert, QStringLiteral("ctrl+c")));
    QVERIFY2(fixtures::waitUntil([&] { return clipboard->text() == help; }),
             qPrintable(QStringLiteral("the clipboard holds: ") + clipboard->text()));
    const QImage picture = settledPicture(frame);
    QVERIFY2(!picture.isNull(), "the alert never settled");
    QVERIFY(save(picture, QStringLiteral("appcommands-help-alert.png")));
    // OK, the alert's default button.
    QVERIFY(pressIn(*alert, QStringLiteral("Return")));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*alert); }), "the alert stayed");
}

void TestAppCommands::newsletterWindowIsOneAndSaysItCannotConnect(ProgramSession &session,
                                                                  const TrayIcon &icon)
{
    const std::optional<QString> window = waitForWindowTitled(NewsletterTitle, {});
    QVERIFY2(window, "no newsletter window");
    QRect frame;
    QVERIFY(fixtures::waitUntil([&] {
        frame = clientArea(*window);
        return isViewable(*window) && !frame.isEmpty();
    }));

    // Its page cannot be reached: an alert on the window says so.
    const std::optional<QString> failure = waitForWindowTransientFor(*window);
    QVERIFY2(failure, "the newsletter window never said that its page cannot be reached");
    const QImage picture = settledPicture(frame);
    QVERIFY2(!picture.isNull(), "the newsletter window never settled");
    QVERIFY(save(picture, QStringLiteral("appcommands-newsletter.png")));

    // Chosen again, it brings the same window forward. Settings, chosen after it, shows once the
    // program has dealt with the second choice.
    QString error;
    QVERIFY2(choose(session, icon, Command::Newsletter, &error), qPrintable(error));
    QVERIFY2(choose(session, icon, Command::Settings, &error), qPrintable(error));
    QVERIFY2(waitForWindowTitled(SettingsTitle, {}), "no settings window");
    QCOMPARE(windowsTitled(NewsletterTitle), QStringList {*window});

    // Answered, the alert takes the window with it; the next choice makes a new one, which cannot
    // reach its page either.
    QVERIFY(pressIn(*failure, QStringLiteral("Return")));
    QVERIFY2(fixtures::waitUntil([&] { return windowsTitled(NewsletterTitle).isEmpty(); }),
             "the newsletter window stayed after its failure was answered");
    QVERIFY2(choose(session, icon, Command::Newsletter, &error), qPrintable(error));
    std::optional<QString> fresh;
    QVERIFY2(fixtures::waitUntil([&] {
                 const QStringList shown = windowsTitled(NewsletterTitle);
                 if (shown.size() == 1)
                     fresh = shown.constFirst();
                 return fresh.has_value();
             }),
             "no newsletter window when chosen after the first went");
    QVERIFY(*fresh != *window);
    QVERIFY2(waitForWindowTransientFor(*fresh),
             "the new newsletter window never said that its page cannot be reached");
}

// Qt WebEngine ends the whole process when root starts it with its sandbox on: the newsletter is
// refused with an alert instead, and the program goes on.
void TestAppCommands::newsletterRefusedWhereItsWebViewWouldEndTheProgram()
{
    if (::geteuid() != 0)
        QSKIP("only root meets Qt WebEngine's refusal");
    ProgramSession session;
    QString error;
    {
        const EnvironmentOverride sandbox("QTWEBENGINE_DISABLE_SANDBOX", std::nullopt);
        QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    }
    const std::optional<TrayIcon> icon = waitForIconInTray(session, displaySize());
    QVERIFY2(icon, "the icon never showed in the tray");

    QVERIFY2(choose(session, *icon, Command::Newsletter, &error), qPrintable(error));
    const std::optional<QString> alert = waitForOneOtherWindow({icon->window});
    QVERIFY2(alert,
             qPrintable(QStringLiteral("no alert; the program said: ") +
                        QString::fromLocal8Bit(session.output())));
    QVERIFY(windowsTitled(NewsletterTitle).isEmpty());
    QRect frame;
    QVERIFY(fixtures::waitUntil([&] {
        frame = clientArea(*alert);
        return isViewable(*alert) && !frame.isEmpty();
    }));
    const QImage picture = settledPicture(frame);
    QVERIFY2(!picture.isNull(), "the alert never settled");
    QVERIFY(save(picture, QStringLiteral("appcommands-newsletter-root.png")));
    QVERIFY(pressIn(*alert, QStringLiteral("Return")));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*alert); }), "the alert stayed");
    QVERIFY(session.isRunning());
    QVERIFY2(quitFromMenu(session, *icon, shownWindowsBesides(*icon), &error), qPrintable(error));
}

// The popover's own "Newsletter…" (in the pop-up at the left of its bottom bar) shows the same
// one window as the icon's menu.
void TestAppCommands::popoverNewsletterItemShowsTheOneWindow()
{
    ProgramSession session;
    QVERIFY(hideSidebarDrawer(session));
    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    QVERIFY2(!settledPicture(body).isNull(), "the popover never settled");

    QVERIFY(clickAt(body.bottomLeft() + PopoverSettingsPopUp, 1));
    const std::optional<QString> menu =
        waitForOneOtherWindow({opened->icon.window, opened->window});
    QVERIFY2(menu, "no menu from the popover's settings pop-up");
    QVERIFY(!settledPicture(windowGeometry(*menu), [](const QImage &now) {
                 return showsAnything(now);
             }).isNull());
    QVERIFY2(session.menus().choose(QStringLiteral("Newsletter…"), &error), qPrintable(error));
    const std::optional<QString> window = waitForWindowTitled(NewsletterTitle, {});
    QVERIFY2(window, "no newsletter window from the popover's item");
    QVERIFY2(waitForWindowTransientFor(*window), "the newsletter window never told its failure");

    // The icon's menu brings the same window forward; Settings shows once that was dealt with.
    QVERIFY2(choose(session, opened->icon, Command::Newsletter, &error), qPrintable(error));
    QVERIFY2(choose(session, opened->icon, Command::Settings, &error), qPrintable(error));
    QVERIFY2(waitForWindowTitled(SettingsTitle, {}), "no settings window");
    QCOMPARE(windowsTitled(NewsletterTitle), QStringList {*window});
    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

QTEST_MAIN(TestAppCommands)
#include "tst_e2e_appcommands.moc"
