// Drives the built program from outside on an X server, as a user would: started in a home and
// on a session bus of its own, its windows found and clicked with xdotool. Shared by the program's
// end-to-end test and its screenshot helper.
#pragma once

#include "platform/archives/PropertyList.h"

#include "support/AccessibleMenus.h"
#include "support/PrivateSession.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace programdriver {

constexpr int ProcessTimeoutMs = 60000;
inline const QLatin1String ProgramClass("quillbox-plus");
inline const QLatin1String TrayClass("trayer");

// Runs a command line tool to its end; its standard output, or none when it failed.
inline std::optional<QString> runTool(const QString &program, const QStringList &arguments)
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

inline std::optional<QString> xdotool(const QStringList &arguments)
{
    return runTool(QStringLiteral("xdotool"), arguments);
}

// The visible windows of a WM_CLASS, by id.
inline QStringList visibleWindowsOfClass(const QString &windowClass)
{
    const std::optional<QString> found =
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--class"), QLatin1Char('^') + windowClass + QLatin1Char('$')});
    return found ? found->split(QLatin1Char('\n'), Qt::SkipEmptyParts) : QStringList();
}

// A window's frame in root coordinates; empty when the window is gone.
inline QRect windowGeometry(const QString &window)
{
    const std::optional<QString> shell =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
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

inline bool isViewable(const QString &window)
{
    const std::optional<QString> info =
        runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    return info && info->contains(QLatin1String("Map State: IsViewable"));
}

// Whether `window` is `ancestor` or lies inside it.
inline bool isWindowOrDescendant(const QString &window, const QString &ancestor)
{
    if (window.isEmpty())
        return false;
    if (window == ancestor)
        return true;
    const std::optional<QString> tree = runTool(
        QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), ancestor});
    const QString hex = QStringLiteral("0x") + QString::number(window.toULongLong(), 16);
    return tree && tree->contains(hex + QLatin1Char(' '));
}

inline QString focusedWindow()
{
    return xdotool({QStringLiteral("getwindowfocus")}).value_or(QString()).trimmed();
}

inline QSize displaySize()
{
    const std::optional<QString> size = xdotool({QStringLiteral("getdisplaygeometry")});
    const QStringList parts = size ? size->simplified().split(QLatin1Char(' ')) : QStringList();
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

// Moves the pointer there and clicks `button` (1 primary, 3 secondary).
inline bool clickAt(QPoint point, int button)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                    QString::number(point.y()), QStringLiteral("click"), QStringLiteral("--delay"),
                    QStringLiteral("0"), QString::number(button)})
        .has_value();
}

// The tray's panel when it runs along the top edge to the right end of the display, else empty.
inline QRect trayPanelAtTopRight(QSize display)
{
    const QStringList trays = visibleWindowsOfClass(TrayClass);
    for (const QString &tray : trays) {
        const QRect frame = windowGeometry(tray);
        if (frame.top() == 0 && frame.left() + frame.width() == display.width())
            return frame;
    }
    return QRect();
}

// The program, running in a fresh home (HOME and the XDG folders) on a dbus-daemon of its own,
// so that no instance of the user's holds its name and nothing of the user's is read or written;
// its accessibility bridge on, so that its menus' items are chosen by their texts.
class ProgramSession
{
public:
    ProgramSession() = default;
    ~ProgramSession() { stop(); }
    ProgramSession(const ProgramSession &) = delete;
    ProgramSession &operator=(const ProgramSession &) = delete;

    // Settings the program finds at start, written as its settings file. Before start().
    bool seedSettings(const QVariantMap &settings)
    {
        if (!m_session.prepareHome())
            return false;
        QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
        return platform::PropertyList::writeToFile(settings, settingsFile(),
                                                   platform::PropertyList::Format::Xml);
    }

    // Makes the fresh home (and its XDG folders) so a test can fill it before start().
    bool prepareHome() { return m_session.prepareHome(); }
    // The fresh home: HOME of the program.
    QString home() const { return m_session.home(); }
    // The address of the program's session bus.
    QString busAddress() const { return m_session.busAddress(); }
    // The bus's own configuration file in place of the session bus's. Before start().
    void setBusConfiguration(const QString &file) { m_session.setBusConfiguration(file); }

    // Starts the program with `arguments`; false with `error` set when it could not be started.
    bool start(const QString &program, QString *error, const QStringList &arguments = {})
    {
        if (!m_session.start(error) || !m_menus.start(m_session.busAddress(), error))
            return false;
        const QProcessEnvironment environment = m_session.environment();

        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(environment);
        m_program->setWorkingDirectory(m_session.home());
        m_program->setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(m_program.get(), &QProcess::readyRead, m_program.get(),
                         [this] { m_output += m_program->readAll(); });
        m_program->start(program, arguments);
        if (!m_program->waitForStarted(ProcessTimeoutMs)) {
            *error = QStringLiteral("the program cannot be started");
            return false;
        }
        // Its menus are read once its accessibility bridge speaks, which it starts on its own
        // time: a menu opened before would never be announced. A program that ends first, or
        // never shows a window, is for the test to find out.
        fixtures::waitUntil([&] { return m_menus.isReady() || !isRunning(); });
        return true;
    }

    // Ends the program (if it still runs) and its bus.
    void stop()
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished(ProcessTimeoutMs);
        }
        m_menus.stop();
        m_session.stop();
    }

    QProcess *process() const { return m_program.get(); }
    // The program's menus, whose items are chosen by their text.
    fixtures::AccessibleMenus &menus() { return m_menus; }
    bool isRunning() const { return m_program && m_program->state() == QProcess::Running; }
    // What the program printed so far.
    QByteArray output() const { return m_output; }
    // Where the program keeps its settings in this home.
    QString settingsFile() const
    {
        return path(QStringLiteral(
            "data/Penwick-Works-Inc.QuillboxPlus/LHUserDefaults/LHUserDefaults.plist"));
    }

private:
    QString path(const QString &relative) const { return m_session.path(relative); }

    fixtures::PrivateSession m_session;
    fixtures::AccessibleMenus m_menus;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_output;
};

// The program's icon once it shows in the tray's panel at the top right; none when the program
// ended or the icon never showed there within the wait.
struct TrayIcon
{
    QString window;
    QRect frame;
    QRect panel;
};

inline std::optional<TrayIcon> waitForIconInTray(const ProgramSession &session, QSize display)
{
    TrayIcon icon;
    // The panel grows as it takes icons in: look at it again each time.
    const bool found = fixtures::waitUntil([&] {
        if (!session.isRunning())
            return true;
        icon.panel = trayPanelAtTopRight(display);
        const QStringList windows = visibleWindowsOfClass(ProgramClass);
        for (const QString &window : windows) {
            const QRect frame = windowGeometry(window);
            if (!frame.isEmpty() && icon.panel.contains(frame)) {
                icon.window = window;
                icon.frame = frame;
                return true;
            }
        }
        return false;
    });
    if (!found || !session.isRunning())
        return std::nullopt;
    return icon;
}

// Windows by id and title, as a failure names what it saw: "123 'Rename Items', 456 ''".
inline QString describeWindows(const QStringList &windows)
{
    QStringList described;
    for (const QString &window : windows) {
        const QString title =
            xdotool({QStringLiteral("getwindowname"), window}).value_or(QString()).trimmed();
        described.append(window + QStringLiteral(" '") + title + QLatin1Char('\''));
    }
    return described.isEmpty() ? QStringLiteral("none") : described.join(QStringLiteral(", "));
}

// The program's one visible window other than those in `known`, once there is exactly one. When
// there never was, `lastSeen` (when given) names the other windows shown at the last look.
inline std::optional<QString> waitForOneOtherWindow(const QStringList &known,
                                                    QString *lastSeen = nullptr)
{
    QStringList others;
    const bool found = fixtures::waitUntil([&] {
        others = visibleWindowsOfClass(ProgramClass);
        for (const QString &window : known)
            others.removeAll(window);
        return others.size() == 1;
    });
    if (!found && lastSeen)
        *lastSeen = describeWindows(others);
    return found ? std::optional<QString>(others.constFirst()) : std::nullopt;
}

} // namespace programdriver
