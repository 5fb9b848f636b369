/*
 * Turns the start at login on and off by writing or deleting a desktop entry in the autostart
 * folder, and reads the state back from that entry. Both switches run through
 * turnLaunchAtStartUp(), which changes the entry first and touches the stored setting only when
 * that worked. Reading goes the other way: isLaunchAtStartup() parses the entry and corrects the
 * setting to match.
 */
#include "shell/RVLaunchAtLoginToggler.h"

#include "shell/DesktopEntry.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileWriting.h"
#include "platform/runtime/LocalizedString.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcLaunchAtLogin, "quillbox.launchatlogin", QtInfoMsg)

namespace {

// The static lives inside the function, so it is built at first use. The reference lets
// setProgramPathForTesting() assign through it; an empty string means no override.
QString &programPathOverride()
{
    static QString path;
    return path;
}

QByteArray autostartEntryText(const QString &programPath)
{
    QByteArray text("[Desktop Entry]\n"
                    "Type=Application\n"
                    "Name=Quillbox Plus\n"
                    "Comment=Starts Quillbox Plus in the system tray\n");
    text += "Exec=" + desktopEntryExecArgument(programPath).toUtf8() + '\n';
    text += "Terminal=false\n";
    // A key with the X- prefix is an extension that desktops pass over, so it marks where the
    // entry comes from without changing how it starts.
    text += "X-Quillbox-Login-Item=" +
        QByteArray(RVLaunchAtLoginToggler::LoginItemHelperBundleIdentifier.data()) + '\n';
    return text;
}

// Whether the entry's own group says Hidden=true: the desktop then ignores it, as if deleted.
bool isHiddenEntry(const QByteArray &text)
{
    // Keys count only inside [Desktop Entry]: a Hidden=true under another group, such as a desktop
    // action, does not switch the entry off.
    bool inMainGroup = false;
    for (const QByteArray &rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || line.startsWith('#'))
            continue;
        const int equals = line.indexOf('=');
        if (equals < 0 || line.left(equals).trimmed() != "Hidden")
            continue;
        // The first Hidden key in the group decides. Spaces around the equals sign are dropped, so
        // "Hidden = true" counts, but the value is compared by case and "True" does not.
        return line.mid(equals + 1).trimmed() == "true";
    }
    return false;
}

bool setLoginItemEnabled(bool enabled)
{
    const QString path = RVLaunchAtLoginToggler::autostartEntryPath();
    // The autostart folder may not exist yet in a fresh configuration folder; mkpath() also
    // succeeds when it is already there.
    if (enabled) {
        // own path: the program's autostart entry
        if (!QDir().mkpath(QFileInfo(path).path())) {
            qCWarning(lcLaunchAtLogin, "No folder for the autostart entry %s", qPrintable(path));
            return false;
        }
        platform::AtomicWriteOptions options;
        // Readable for all, writable for the owner, and not executable.
        options.newFileMode = 0644;
        if (const int err = platform::writeFileAtomically(
                path, autostartEntryText(RVLaunchAtLoginToggler::programPath()), options)) {
            qCWarning(lcLaunchAtLogin, "The autostart entry %s cannot be written: %s",
                      qPrintable(path), std::strerror(err));
            return false;
        }
        return true;
    }
    // An entry that is already gone (ENOENT) counts as success, so turning off twice shows no
    // alert.
    if (::unlink(platform::encodeFileName(path).constData()) != 0 && errno != ENOENT) {
        qCWarning(lcLaunchAtLogin, "The autostart entry %s cannot be removed: %s", qPrintable(path),
                  std::strerror(errno));
        return false;
    }
    return true;
}

void turnLaunchAtStartUp(bool enabled)
{
    // The entry comes first: were the setting stored before it, a failed write would leave a
    // setting that claims what the desktop will not do.
    if (!setLoginItemEnabled(enabled)) {
        RVLaunchAtLoginToggler::showErrorAlert();
        return;
    }
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    defaults->setBoolForKey(enabled, IsLaunchAtLoginEnabledKey);
    defaults->synchronize();
}

} // namespace

QString RVLaunchAtLoginToggler::autostartEntryPath()
{
    // own path: the program's autostart entry
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("autostart/") + AutostartEntryFileName);
}

QString RVLaunchAtLoginToggler::programPath()
{
    if (!programPathOverride().isEmpty())
        return programPathOverride();
    // own path: the program's own executable
    return QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
}

void RVLaunchAtLoginToggler::setProgramPathForTesting(const QString &path)
{
    programPathOverride() = path;
}

bool RVLaunchAtLoginToggler::isLaunchAtStartup()
{
    QFile entry(autostartEntryPath()); // own path: the program's autostart entry
    // An entry that is missing or cannot be opened counts as off.
    const bool on = entry.open(QIODevice::ReadOnly) && !isHiddenEntry(entry.readAll());
    // Another program or the user may have removed or hidden the entry since we wrote it.
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    // Written only when it differs, so a plain query does not touch the settings. Storing the
    // setting does not write the entry, so this cannot set off another change.
    if (defaults->boolForKey(IsLaunchAtLoginEnabledKey) != on)
        defaults->setBoolForKey(on, IsLaunchAtLoginEnabledKey);
    return on;
}

void RVLaunchAtLoginToggler::turnLaunchAtStartUpOn()
{
    turnLaunchAtStartUp(true);
}

void RVLaunchAtLoginToggler::turnLaunchAtStartUpOff()
{
    turnLaunchAtStartUp(false);
}

// The text is the same for each failure; the cause, with the file's path, goes to the log in
// setLoginItemEnabled().
void RVLaunchAtLoginToggler::showErrorAlert()
{
    platform::Alert alert;
    alert.setMessageText(
        platform::localizedString("QuillboxPlus", QStringLiteral("An error ocurred")));
    alert.setInformativeText(
        platform::localizedString("QuillboxPlus", QStringLiteral("An unexpected error occurred.")));
    alert.runModal();
}
