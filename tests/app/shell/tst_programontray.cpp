// The built program on an X server with a window manager and a tray, driven from outside as a user
// would: its icon goes into the tray, a click on it shows the popover under it with the keyboard
// focus, a second click hides it, and Quit from the icon's menu ends the program, saving the
// default settings into a settings folder that started empty.
#include "platform/archives/PropertyList.h"

#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

constexpr int ProcessTimeoutMs = 60000;
// The arrow's tip hangs this far below the icon.
constexpr int AnchorGap = 2;
const QLatin1String ProgramClass("quillbox-plus");
const QLatin1String TrayClass("trayer");

// Runs a command line tool to its end; its standard output, or none when it failed.
std::optional<QString> runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(ProcessTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool xdotool(const QStringList &arguments)
{
    return runTool(QStringLiteral("xdotool"), arguments).has_value();
}

// The visible windows of a WM_CLASS, by id.
QStringList visibleWindowsOfClass(const QString &windowClass)
{
    const std::optional<QString> found =
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--class"), QLatin1Char('^') + windowClass + QLatin1Char('$')});
    return found ? found->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

// A window's frame in root coordinates; empty when the window is gone.
QRect windowGeometry(const QString &window)
{
    const std::optional<QString> shell =
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    if (!shell)
        return QRect();
    QHash<QString, int> values;
    static const QRegularExpression line(QStringLiteral("^(\\w+)=(-?\\d+)$"),
                                         QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(*shell); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        values.insert(m.captured(1), m.captured(2).toInt());
    }
    return QRect(values.value(QStringLiteral("X")), values.value(QStringLiteral("Y")),
                 values.value(QStringLiteral("WIDTH")), values.value(QStringLiteral("HEIGHT")));
}

bool isViewable(const QString &window)
{
    const std::optional<QString> info =
        runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    return info && info->contains(QLatin1String("Map State: IsViewable"));
}

// Whether `window` is `ancestor` or lies inside it.
bool isWindowOrDescendant(const QString &window, const QString &ancestor)
{
    if (window == ancestor)
        return true;
    const std::optional<QString> tree = runTool(
        QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), ancestor});
    const QString hex = QStringLiteral("0x") + QString::number(window.toULongLong(), 16);
    return tree && tree->contains(hex + QLatin1Char(' '));
}

QSize displaySize()
{
    const std::optional<QString> size =
        runTool(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
    const QStringList parts = size ? size->simplified().split(QLatin1Char(' ')) : QStringList();
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

bool clickAt(QPoint point, int button)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                    QString::number(point.y()), QStringLiteral("click"), QStringLiteral("--delay"),
                    QStringLiteral("0"), QString::number(button)});
}

} // namespace

class TestProgramOnTray : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void iconIsEmbeddedInTheTrayAtTheTopRight();
    void clickShowsThePopoverUnderTheIconWithTheFocus();
    void secondClickHidesThePopover();
    void quitFromTheIconsMenuEndsTheProgramAndSavesTheDefaults();

private:
    QString path(const QString &relative) const { return m_root.filePath(relative); }
    // The program's visible windows other than the icon and those in `known`.
    QStringList otherProgramWindows(const QStringList &known = {}) const;
    // The tray's panel when it runs along the top edge to the right end, else empty.
    QRect trayPanel() const;

    QTemporaryDir m_root;
    std::unique_ptr<QProcess> m_busDaemon;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_output;
    QSize m_display;
    QString m_icon;
    QRect m_iconFrame;
    QString m_popover;
};

void TestProgramOnTray::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server with a window manager and a tray (scripts/xvfb-run --tray)");
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is missing (scripts/setup installs it)");
    m_display = displaySize();
    QVERIFY(!m_display.isEmpty());

    QVERIFY(m_root.isValid());
    for (const char *folder : {"runtime", "data", "config", "cache"})
        QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
    QVERIFY(QFile::setPermissions(path(QStringLiteral("runtime")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // A bus of the test's own: no other instance holds the program's name there.
    const QString address = QStringLiteral("unix:path=") + path(QStringLiteral("runtime/bus"));
    m_busDaemon = std::make_unique<QProcess>();
    m_busDaemon->start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"),
                        QStringLiteral("--nosyslog"), QStringLiteral("--address=") + address,
                        QStringLiteral("--print-address=1")});
    QVERIFY2(m_busDaemon->waitForStarted(ProcessTimeoutMs), "dbus-daemon cannot be started");
    QVERIFY(fixtures::waitUntil([&] { return m_busDaemon->canReadLine(); }));

    // A fresh home: no settings, no desktop entry, nothing of the user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "_LHFileManagerApplicationKitSandboxedEnvironment"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), m_root.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);

    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(environment);
    m_program->setWorkingDirectory(m_root.path());
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_program.get(), &QProcess::readyRead, this,
            [this] { m_output += m_program->readAll(); });
    m_program->start(QStringLiteral(QB_PROGRAM), {});
    QVERIFY2(m_program->waitForStarted(ProcessTimeoutMs), "the program cannot be started");
}

void TestProgramOnTray::cleanupTestCase()
{
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished(ProcessTimeoutMs);
    }
    if (m_busDaemon) {
        m_busDaemon->terminate();
        m_busDaemon->waitForFinished(ProcessTimeoutMs);
    }
}

QStringList TestProgramOnTray::otherProgramWindows(const QStringList &known) const
{
    QStringList windows = visibleWindowsOfClass(ProgramClass);
    windows.removeAll(m_icon);
    for (const QString &window : known)
        windows.removeAll(window);
    return windows;
}

QRect TestProgramOnTray::trayPanel() const
{
    const QStringList trays = visibleWindowsOfClass(TrayClass);
    for (const QString &tray : trays) {
        const QRect frame = windowGeometry(tray);
        if (frame.top() == 0 && frame.left() + frame.width() == m_display.width())
            return frame;
    }
    return QRect();
}

void TestProgramOnTray::iconIsEmbeddedInTheTrayAtTheTopRight()
{
    // The tray's panel runs along the top edge up to the right end; it grows as it takes icons
    // in. The icon is a small window of the program inside it.
    QRect panel;
    const bool embedded = fixtures::waitUntil([&] {
        if (m_program->state() != QProcess::Running)
            return true;
        panel = trayPanel();
        const QStringList windows = visibleWindowsOfClass(ProgramClass);
        for (const QString &window : windows) {
            const QRect frame = windowGeometry(window);
            if (!frame.isEmpty() && panel.contains(frame)) {
                m_icon = window;
                m_iconFrame = frame;
                return true;
            }
        }
        return false;
    });
    QVERIFY2(m_program->state() == QProcess::Running, m_output.constData());
    QVERIFY2(!panel.isEmpty(), "no tray at the top right (scripts/xvfb-run --tray starts one)");
    QVERIFY2(embedded, "the icon never showed in the tray");
    QVERIFY(m_iconFrame.width() <= panel.height() && m_iconFrame.height() <= panel.height());
    // Nothing else shows: no popover, and no fallback button standing in for the icon.
    QCOMPARE(otherProgramWindows(), QStringList());
}

void TestProgramOnTray::clickShowsThePopoverUnderTheIconWithTheFocus()
{
    QVERIFY(!m_icon.isEmpty());
    QVERIFY(clickAt(m_iconFrame.center(), 1));
    QVERIFY2(fixtures::waitUntil([&] { return otherProgramWindows().size() == 1; }),
             "no popover after a click on the icon");
    m_popover = otherProgramWindows().constFirst();

    // The window manager may place it once more after mapping: wait for it to settle under the
    // icon, then name what differs.
    const int iconBottom = m_iconFrame.y() + m_iconFrame.height();
    const int iconMiddle = m_iconFrame.x() + m_iconFrame.width() / 2;
    QRect frame;
    fixtures::waitUntil([&] {
        frame = windowGeometry(m_popover);
        return frame.y() == iconBottom + AnchorGap;
    });
    // The arrow's tip, the window's top edge, 2 points under the icon.
    QCOMPARE(frame.y(), iconBottom + AnchorGap);
    QVERIFY2(frame.left() <= iconMiddle && iconMiddle < frame.left() + frame.width(),
             qPrintable(QStringLiteral("icon middle %1 outside %2..%3")
                            .arg(iconMiddle)
                            .arg(frame.left())
                            .arg(frame.left() + frame.width())));
    // Nothing of it lies past the screen's edges.
    QVERIFY2(frame.left() >= 0 && frame.left() + frame.width() <= m_display.width() &&
                 frame.top() + frame.height() <= m_display.height(),
             qPrintable(QStringLiteral("popover at %1,%2 %3x%4 on a %5x%6 screen")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(m_display.width())
                            .arg(m_display.height())));

    // The keyboard goes to the popover.
    QString focus;
    const bool focused = fixtures::waitUntil([&] {
        focus = runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")})
                    .value_or(QString())
                    .trimmed();
        return isWindowOrDescendant(focus, m_popover);
    });
    QVERIFY2(
        focused,
        qPrintable(
            QStringLiteral("the focus is on %1, not on the popover %2").arg(focus, m_popover)));
}

void TestProgramOnTray::secondClickHidesThePopover()
{
    QVERIFY(!m_popover.isEmpty());
    QVERIFY(isViewable(m_popover));
    // Away from the first click by more than the double-click distance (5 points), still on the
    // icon: a click of its own, not the second half of a double click, which only opens.
    QVERIFY(clickAt(m_iconFrame.center() + QPoint(m_iconFrame.width() / 3, 0), 1));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(m_popover); }),
             "the popover stayed on screen after a second click on the icon");
    QCOMPARE(otherProgramWindows(), QStringList());
    QVERIFY(m_program->state() == QProcess::Running);
}

void TestProgramOnTray::quitFromTheIconsMenuEndsTheProgramAndSavesTheDefaults()
{
    QVERIFY(!m_icon.isEmpty());
    QVERIFY(clickAt(m_iconFrame.center(), 3));
    QStringList menus;
    QVERIFY2(fixtures::waitUntil([&] {
                 menus = otherProgramWindows({m_popover});
                 return menus.size() == 1;
             }),
             "no menu after a right-click on the icon");
    // A right-click never shows the popover.
    QVERIFY(m_popover.isEmpty() || !isViewable(m_popover));

    // Quit is the menu's last item.
    const QRect menu = windowGeometry(menus.constFirst());
    QVERIFY(!menu.isEmpty());
    QVERIFY(clickAt(QPoint(menu.center().x(), menu.y() + menu.height() - 11), 1));
    QVERIFY2(m_program->waitForFinished(ProcessTimeoutMs), "the program did not end after Quit");
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);

    // The settings folder was empty: what the program registered at launch is in the file.
    const QString settingsFile = path(
        QStringLiteral("data/Penwick-Works-Inc.QuillboxPlus/LHUserDefaults/LHUserDefaults.plist"));
    QVERIFY2(QFile::exists(settingsFile), qPrintable(settingsFile));
    const QVariantMap saved = platform::PropertyList::fromFile(settingsFile).toMap();
    const QVariantMap defaults =
        platform::PropertyList::fromFile(QStringLiteral(QB_DEFAULT_PREFERENCES)).toMap();
    QVERIFY(!defaults.isEmpty());
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        QVERIFY2(saved.value(it.key()) == it.value(),
                 qPrintable(
                     QStringLiteral("%1: saved %2, registered %3")
                         .arg(it.key(), saved.value(it.key()).toString(), it.value().toString())));
    }
}

QTEST_GUILESS_MAIN(TestProgramOnTray)
#include "tst_programontray.moc"
