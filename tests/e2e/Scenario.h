// What every end-to-end scenario does around its own steps: the popover shown from the tray icon,
// its pixels read as they settle, keys typed into it, screenshots kept, and Quit from the icon's
// menu. Only what a user sees and does is used.
#pragma once

#include "ProgramDriver.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

#include <functional>
#include <optional>

// The start of every scenario's initTestCase: settings of the test process itself kept apart,
// a skip without an X server with a window manager and a tray, a failure without xdotool.
#define QB_E2E_INIT_SCENARIO()                                                                     \
    do {                                                                                           \
        QStandardPaths::setTestModeEnabled(true);                                                  \
        if (qEnvironmentVariableIsEmpty("DISPLAY") ||                                              \
            QGuiApplication::platformName() != QLatin1String("xcb"))                               \
            QSKIP("needs an X server with a window manager and a tray (scripts/xvfb-run --tray)"); \
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),             \
                 "xdotool is missing (scripts/setup installs it)");                                \
    } while (false)

namespace e2e {

using namespace programdriver;

// The whole of `bytes` written to `path`; false when any of it was not.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A desktop entry of the fresh home's, `entry` named `name`, whose program writes the argument it
// was given (`argument`: "%f" for a file, "%u" for an address) to `marker`, made the home's default
// application of each of `types`.
inline bool installMarkerApplication(const QString &home, const QString &marker,
                                     const QString &entry, const QByteArray &name,
                                     const QList<QByteArray> &types, const char *argument = "%f")
{
    const QDir root(home);
    const QString applications = root.filePath(QStringLiteral("data/applications"));
    const QString script = root.filePath(entry + QStringLiteral(".sh"));
    if (!QDir().mkpath(applications) || !QDir().mkpath(root.filePath(QStringLiteral("config"))))
        return false;
    const QByteArray target = QFile::encodeName(marker);
    if (!writeFile(script,
                   "#!/bin/sh\nprintf '%s' \"$1\" > '" + target + ".part' && mv '" + target +
                       ".part' '" + target + "'\n") ||
        !QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    QByteArray defaults("[Default Applications]\n");
    for (const QByteArray &type : types)
        defaults += type + '=' + entry.toUtf8() + '\n';
    return writeFile(applications + QLatin1Char('/') + entry,
                     "[Desktop Entry]\nType=Application\nName=" + name +
                         "\nExec=" + QFile::encodeName(script) + ' ' + argument +
                         "\nMimeType=" + types.join(';') + ";\n") &&
        writeFile(root.filePath(QStringLiteral("config/mimeapps.list")), defaults);
}

// A picture of two colours, as a PNG file.
inline bool writePicture(const QString &path)
{
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(QColor(40, 110, 200));
    QPainter painter(&image);
    painter.fillRect(QRect(40, 40, 120, 120), QColor(250, 200, 30));
    painter.end();
    return image.save(path, "PNG");
}

// What `path` holds, empty when it cannot be read.
inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Where the first tab opens in a fresh home, relative to the home.
inline const QLatin1String DefaultFolder("Documents/Quillbox");
// The arrow's tip hangs this far below the icon.
constexpr int AnchorGap = 2;
// The icon menu's item that ends the program.
inline const QString QuitItem = QStringLiteral("Quit Quillbox Plus");

inline QImage grab(const QRect &area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage();
}

// The screen's picture of `area` once it stopped changing for half a second (animations ended,
// folder listed) and is `wanted`; a null image when it never was. A blinking text caret changes the
// picture about every half second for as long as it has the keyboard: two pictures that take turns,
// and no other, for a second and a half count as settled too. `lastSeen` (when given) gets the last
// picture taken, for a failure to show.
inline QImage settledPicture(const QRect &area, const std::function<bool(const QImage &)> &wanted,
                             QImage *lastSeen = nullptr)
{
    QImage last;
    QImage before;
    QElapsedTimer unchanged;
    QElapsedTimer takingTurns;
    QImage result;
    fixtures::waitUntil([&] {
        const QImage now = grab(area);
        if (now != last) {
            if (now != before)
                takingTurns.start();
            before = last;
            last = now;
            unchanged.start();
            return false;
        }
        const bool settled = unchanged.elapsed() >= 500 || takingTurns.elapsed() >= 1500;
        if (!settled || !wanted(now))
            return false;
        result = now;
        return true;
    });
    if (lastSeen)
        *lastSeen = last;
    return result;
}

// The same, for a picture that differs from `unlike` (when given).
inline QImage settledPicture(const QRect &area, const QImage &unlike = QImage())
{
    return settledPicture(
        area, [&unlike](const QImage &now) { return unlike.isNull() || now != unlike; });
}

// Whether a picture shows anything: not all of one colour.
inline bool showsAnything(const QImage &picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != picture.pixel(0, 0))
                return true;
        }
    }
    return false;
}

// Keeps a scenario's picture in the build folder's e2e-screenshots/.
inline bool save(const QImage &picture, const QString &name)
{
    QDir().mkpath(QStringLiteral(QB_E2E_SCREENSHOTS));
    return picture.save(QStringLiteral(QB_E2E_SCREENSHOTS "/") + name);
}

// Types key combinations (xdotool's names: "ctrl+c", "BackSpace") into `window`.
inline bool keys(const QString &window, const QStringList &combos)
{
    QStringList arguments {QStringLiteral("key"), QStringLiteral("--window"), window,
                           QStringLiteral("--delay"), QStringLiteral("100")};
    return xdotool(arguments + combos).has_value();
}

// Types text as a keyboard would.
inline bool type(const QString &window, const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--window"), window,
                    QStringLiteral("--delay"), QStringLiteral("30"), text})
        .has_value();
}

inline bool doubleClickAt(QPoint point)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                    QString::number(point.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                    QStringLiteral("2"), QStringLiteral("--delay"), QStringLiteral("80"),
                    QStringLiteral("1")})
        .has_value();
}

// The popover as shown under the tray icon: its window and its frame on the screen.
struct ShownPopover
{
    TrayIcon icon;
    QString window;
    QRect frame;
};

// Waits for the program's icon in the tray, clicks it and waits for the popover to take the
// keyboard and settle under the icon; none with `failure` set when a step never happened.
inline std::optional<ShownPopover> showPopover(const ProgramSession &session, QString *failure)
{
    const QSize display = displaySize();
    const std::optional<TrayIcon> icon = waitForIconInTray(session, display);
    if (!icon) {
        *failure = session.isRunning()
            ? QStringLiteral("the icon never showed in the tray")
            : QStringLiteral("the program ended: ") + QString::fromLocal8Bit(session.output());
        return std::nullopt;
    }
    if (!clickAt(icon->frame.center(), 1)) {
        *failure = QStringLiteral("xdotool cannot click the icon");
        return std::nullopt;
    }
    const std::optional<QString> popover = waitForOneOtherWindow({icon->window});
    if (!popover) {
        *failure = QStringLiteral("no popover after a click on the icon");
        return std::nullopt;
    }
    if (!fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), *popover); })) {
        *failure = QStringLiteral("the popover never took the keyboard");
        return std::nullopt;
    }
    // The window manager may place it once more after mapping: read its frame once it hangs
    // under the icon.
    const int anchor = icon->frame.y() + icon->frame.height() + AnchorGap;
    QRect frame;
    if (!fixtures::waitUntil([&] {
            frame = windowGeometry(*popover);
            return frame.y() == anchor && !frame.isEmpty();
        })) {
        *failure = QStringLiteral("the popover never settled under the icon");
        return std::nullopt;
    }
    return ShownPopover {*icon, *popover, frame};
}

// A sanitizer's report in what the program printed, from its first line on; empty when none.
inline QString sanitizerReport(const QByteArray &output)
{
    qsizetype start = -1;
    for (const char *mark : {"==ERROR: ", "runtime error: ", "WARNING: ThreadSanitizer"}) {
        const qsizetype at = output.indexOf(mark);
        if (at >= 0 && (start < 0 || at < start))
            start = at;
    }
    if (start < 0)
        return QString();
    start = output.lastIndexOf('\n', start) + 1;
    return QString::fromLocal8Bit(output.mid(start));
}

// How the program ended, for a failure to say: a crash or the exit code, then a sanitizer's report
// when there is one, else the end of what it printed. A failure's message is cut to about a
// thousand characters, so what matters comes first; all it printed goes to the test's log.
inline QString describeEnding(const ProgramSession &session)
{
    const QProcess *program = session.process();
    const QString how = program->exitStatus() == QProcess::CrashExit
        ? QStringLiteral("it crashed")
        : QStringLiteral("exit code %1").arg(program->exitCode());
    const QByteArray output = session.output();
    qWarning("The program's output:\n%s", output.constData());
    const QString report = sanitizerReport(output);
    constexpr qsizetype Tail = 600;
    return how + QStringLiteral("; ") +
        (report.isEmpty() ? QString::fromLocal8Bit(output.right(Tail)) : report);
}

// Quit from the icon's menu; true once the program ended with code 0 (`failure` says why
// not otherwise). `shown` lists the program's windows open now besides the icon.
inline bool quitFromMenu(ProgramSession &session, const TrayIcon &icon, const QStringList &shown,
                         QString *failure)
{
    if (!clickAt(icon.frame.center(), 3)) {
        *failure = QStringLiteral("xdotool cannot click the icon");
        return false;
    }
    const std::optional<QString> menu = waitForOneOtherWindow(QStringList {icon.window} + shown);
    if (!menu) {
        *failure = QStringLiteral("no menu after a right-click on the icon");
        return false;
    }
    if (!session.menus().choose(QuitItem, failure))
        return false;
    QProcess *program = session.process();
    if (!program->waitForFinished(ProcessTimeoutMs)) {
        *failure = QStringLiteral("the program did not end after Quit");
        return false;
    }
    if (program->exitStatus() != QProcess::NormalExit || program->exitCode() != 0) {
        *failure = QStringLiteral("the program ended badly: ") + describeEnding(session);
        return false;
    }
    return true;
}

// Fills `path` with `size` bytes of a pseudo-random stream from `seed`: no block repeats, so a copy
// that lost, doubled or shifted a block differs from it.
inline bool writeNoise(const QString &path, qint64 size, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QRandomGenerator generator(seed);
    QList<quint32> block(1 << 18);
    for (qint64 written = 0; written < size;) {
        generator.fillRange(block.data(), block.size());
        const qint64 length = qMin<qint64>(block.size() * qint64(sizeof(quint32)), size - written);
        if (file.write(reinterpret_cast<const char *>(block.constData()), length) != length)
            return false;
        written += length;
    }
    return file.flush();
}

// A digest of a file's bytes to compare copies by; empty when it cannot be read.
inline QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    return hash.addData(&file) ? hash.result() : QByteArray();
}

// The names in a folder, hidden ones included, sorted.
inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The popover's body in a fresh home (700 points wide), right of the sidebar drawer that hangs out
// of its left edge into the window's frame.
constexpr int BodyWidth = 700;
// The sidebar drawer's width in a fresh home.
constexpr int DrawerWidth = 150;
inline QRect bodyOf(const QRect &popoverFrame)
{
    return QRect(popoverFrame.right() + 1 - BodyWidth, popoverFrame.y(), BodyWidth,
                 popoverFrame.height());
}

// Waits until the sidebar drawer has slid out of `shown`'s left edge, which widens its window, and
// keeps the widened frame.
inline bool waitForDrawer(ShownPopover *shown)
{
    return fixtures::waitUntil([&] {
        shown->frame = windowGeometry(shown->window);
        return shown->frame.width() == BodyWidth + DrawerWidth;
    });
}

// The program's visible window whose title starts with `title`, besides those in `known`; none
// when there is none now.
inline std::optional<QString> windowTitled(const QString &title, const QStringList &known)
{
    const QStringList windows = visibleWindowsOfClass(ProgramClass);
    for (const QString &window : windows) {
        if (known.contains(window))
            continue;
        const QString name =
            xdotool({QStringLiteral("getwindowname"), window}).value_or(QString()).trimmed();
        if (name.startsWith(title))
            return window;
    }
    return std::nullopt;
}

// The same, once there is one; none when none showed within the wait.
inline std::optional<QString> waitForWindowTitled(const QString &title, const QStringList &known)
{
    std::optional<QString> found;
    fixtures::waitUntil([&] {
        found = windowTitled(title, known);
        return found.has_value();
    });
    return found;
}

// Where a window's own area lies on the screen, inside any frame of the window manager's (as
// the X server says: xdotool's geometry of a framed window is off by the frame); empty when gone.
inline QRect clientArea(const QString &window)
{
    const std::optional<QString> info =
        runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    if (!info)
        return QRect();
    QHash<QString, int> values;
    static const QRegularExpression line(QStringLiteral("^\\s*([A-Za-z -]+):\\s+(-?\\d+)\\s*$"),
                                         QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(*info); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        values.insert(m.captured(1).trimmed(), m.captured(2).toInt());
    }
    return QRect(values.value(QStringLiteral("Absolute upper-left X")),
                 values.value(QStringLiteral("Absolute upper-left Y")),
                 values.value(QStringLiteral("Width")), values.value(QStringLiteral("Height")));
}

// Whether an icon view's item is drawn at `point`: the area of its icon and name there is not of
// one colour. A folder listed late would otherwise take a click meant for its first item on
// empty ground.
inline bool itemDrawnAt(QPoint point)
{
    return showsAnything(grab(QRect(point - QPoint(40, 40), QSize(80, 90))));
}

// The program's windows shown now but for the tray icon, as quitFromMenu() wants them.
inline QStringList shownWindowsBesides(const TrayIcon &icon)
{
    QStringList shown = visibleWindowsOfClass(ProgramClass);
    shown.removeAll(icon.window);
    return shown;
}

// The setting that keeps the sidebar's drawer in. Out, it widens the popover's window to the left
// at a moment of its own, shortly after the popover shows: a frame read before or after it would
// put the popover's own content at another place. Seeded by scenarios that click into the content.
inline const QLatin1String SidebarHiddenKey("SidebarDrawerHiddenKey");

// Settings for a fresh home whose popover opens without its sidebar drawer. The drawer slides open
// beside a popover already shown and widens its window to the left, so that a frame read when the
// popover showed no longer says where its items are; without it the frame stays put. Before
// start().
inline bool hideSidebarDrawer(ProgramSession &session)
{
    return session.seedSettings({{SidebarHiddenKey, true}});
}

// The views' order by name, folders first: the setting that seeds it.
inline const QLatin1String
    ArrangePolicyKey("LHFMAK.DefaultArrangeFilesPolicyKey.LHDirectoryStateRestore");
constexpr int ArrangeByName = 1;

// Gives keys (xdotool's names), or text ("type:…"), to whichever window has the keyboard, each
// after the one before has arrived: a menu grabs the keyboard, and keys sent to one window by id
// would stay pressed when a command moved the keyboard elsewhere.
inline bool give(const QStringList &steps)
{
    for (const QString &step : steps) {
        const QStringList given = step.startsWith(QLatin1String("type:"))
            ? QStringList {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
                           step.mid(5)}
            : QStringList {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"),
                           step};
        if (!xdotool(given) || !xdotool({QStringLiteral("sleep"), QStringLiteral("0.3")}))
            return false;
    }
    return true;
}

// Whether the shown view lists exactly the entries of `folder`: all of it selected and its paths
// copied (Ctrl+A, Ctrl+Alt+C), then read from the clipboard. `failure` says what it lists instead.
inline bool viewShows(const QString &folder, QString *failure)
{
    QStringList expected;
    for (const QString &entry : entries(folder))
        expected << folder + QLatin1Char('/') + entry;
    QClipboard *clipboard = QGuiApplication::clipboard();
    QStringList copied;
    const auto copiedAll = [&] {
        // A folder's path may end in a slash.
        copied.clear();
        for (const QString &path : clipboard->text().split(QLatin1Char('\n')))
            copied << QDir::cleanPath(path);
        copied.sort();
        return copied == expected;
    };
    // A view that has just opened the folder may still be listing it when the keys come, and
    // select nothing: the keys are given again until the whole folder is copied.
    bool same = false;
    for (int attempt = 0; attempt < 3 && !same; ++attempt) {
        clipboard->setText(QStringLiteral("nothing copied"));
        if (!give({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+alt+c")}))
            return false;
        same = fixtures::waitUntil(copiedAll, std::chrono::seconds(5));
    }
    if (!same)
        *failure = QStringLiteral("the view shows\n  %1\nnot the entries of %2")
                       .arg(copied.join(QStringLiteral("\n  ")), folder);
    return same;
}

// Clicks the item drawn at `item` and waits until `area`'s picture changes, as it does once the
// item shows selected.
inline bool selectByClick(QPoint item, const QRect &area)
{
    if (!itemDrawnAt(item))
        return false;
    const QImage unselected = settledPicture(area);
    return clickAt(item, 1) && !settledPicture(area, unselected).isNull();
}

// Shows the popover again into `shown` and its body into `body`, once its picture settles.
inline bool showAgain(const ProgramSession &session, std::optional<ShownPopover> *shown,
                      QRect *body)
{
    QString error;
    *shown = showPopover(session, &error);
    if (!*shown) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    *body = bodyOf((*shown)->frame);
    return !settledPicture(*body).isNull();
}

// The text of an alert's paragraph at `point`, as a triple click selects it.
inline QString selectedAt(QPoint point)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString(), QClipboard::Selection);
    if (!xdotool({QStringLiteral("mousemove"), QString::number(point.x()),
                  QString::number(point.y()), QStringLiteral("click"), QStringLiteral("--repeat"),
                  QStringLiteral("3"), QStringLiteral("--delay"), QStringLiteral("60"),
                  QStringLiteral("1")}))
        return QString();
    fixtures::waitUntil([&] { return !clipboard->text(QClipboard::Selection).isEmpty(); });
    return clipboard->text(QClipboard::Selection);
}

// The program's one window besides `known` and any copy window, once it shows: an alert.
inline std::optional<QString> waitForAlert(const QStringList &known)
{
    QString found;
    const bool shown = fixtures::waitUntil([&] {
        QStringList others = visibleWindowsOfClass(ProgramClass);
        for (const QString &window : known)
            others.removeAll(window);
        if (const std::optional<QString> copying = windowTitled(QStringLiteral("Copy"), known))
            others.removeAll(*copying);
        if (others.size() != 1 || !isViewable(others.constFirst()) ||
            clientArea(others.constFirst()).isEmpty())
            return false;
        found = others.constFirst();
        return true;
    });
    return shown ? std::optional<QString>(found) : std::nullopt;
}

// Answers `alert` with its default button (Return) and waits until it has gone.
inline bool answerAlert(const QString &alert)
{
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), alert}) &&
        give({QStringLiteral("Return")}) && fixtures::waitUntil([&] { return !isViewable(alert); });
}

// The popover toolbar's saved arrangement (item identifiers in order) in a fresh home's settings.
inline const QLatin1String ToolbarSettings("config/Penwick-Works-Inc/QuillboxPlus.ini");
inline const QLatin1String ToolbarsKey("Penwick-Works.LHViewBasedToolbarKit");
inline const QLatin1String ToolbarName("QBFileManagerViewControllerToolbar");

inline QStringList savedToolbarItems(const QString &home)
{
    QSettings settings(home + QLatin1Char('/') + ToolbarSettings, QSettings::IniFormat);
    return settings.value(ToolbarsKey).toMap().value(ToolbarName).toStringList();
}

// Before start().
inline bool seedToolbarItems(const QString &home, const QStringList &items)
{
    QSettings settings(home + QLatin1Char('/') + ToolbarSettings, QSettings::IniFormat);
    settings.setValue(ToolbarsKey, QVariantMap {{ToolbarName, items}});
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace e2e
