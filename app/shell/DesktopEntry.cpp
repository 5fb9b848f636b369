/*
 * Writes a desktop entry for the given program path, unless one is found already. The short
 * overload takes the folders from QStandardPaths and calls the long one, which looks for an
 * existing entry, makes the user's folder, fills the path into the template resource and writes
 * the file. A failure at one of these steps is returned as Failed and leaves the later steps
 * undone.
 */
#include "shell/DesktopEntry.h"

#include "platform/files/FileWriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>

#include <cstring>

Q_LOGGING_CATEGORY(lcDesktopEntry, "quillbox.desktopentry", QtInfoMsg)

namespace {

const QLatin1String TemplateResource(":/quillbox-plus.desktop.in");
const QLatin1String ExecPlaceholder("@QB_EXEC@");

} // namespace

// Escapes in two passes, quoting first and string escapes second, since a reader undoes them in
// the reverse order. The path /opt/a$b 50% becomes "/opt/a\$b 50%%" after the first pass and
// "/opt/a\\$b 50%%" after the second; a backslash in the path ends up as four.
QString desktopEntryExecArgument(const QString &programPath)
{
    QString quoted;
    quoted.reserve(programPath.size() + 8);
    quoted.append(QLatin1Char('"'));
    for (const QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted.append(QLatin1Char('\\'));
        else if (c == u'%')
            quoted.append(QLatin1Char('%'));
        quoted.append(c);
    }
    quoted.append(QLatin1Char('"'));

    // The key's value is a string: its own escapes come on top of the quoting.
    QString value;
    value.reserve(quoted.size() + 8);
    for (const QChar c : std::as_const(quoted)) {
        // A raw line break would end the key's line in the file, so it is written as a backslash
        // and n.
        switch (c.unicode()) {
        case u'\\':
            value.append(QLatin1String("\\\\"));
            break;
        case u'\n':
            value.append(QLatin1String("\\n"));
            break;
        case u'\t':
            value.append(QLatin1String("\\t"));
            break;
        case u'\r':
            value.append(QLatin1String("\\r"));
            break;
        default:
            value.append(c);
        }
    }
    return value;
}

QByteArray desktopEntryText(const QString &programPath)
{
    QFile file(TemplateResource); // own path: the program's own resource
    // The empty result stands for an unreadable template; the writer below turns it into Failed
    // before touching the file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(ExecPlaceholder, desktopEntryExecArgument(programPath));
    return text.toUtf8();
}

DesktopEntryResult writeUserDesktopEntryIfMissing(const QString &programPath,
                                                  const QString &userApplicationsFolder,
                                                  const QStringList &searchedFolders)
{
    QStringList folders = searchedFolders;
    folders.prepend(userApplicationsFolder);
    // An empty folder name is skipped because QDir would take it for the current directory.
    for (const QString &folder : std::as_const(folders)) {
        // own path: where desktop entries are looked for, not a user's document
        if (!folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(DesktopEntryFileName)))
            return DesktopEntryResult::AlreadyPresent;
    }
    // own path: the folder for the program's desktop entry
    if (userApplicationsFolder.isEmpty() || !QDir().mkpath(userApplicationsFolder)) {
        qCWarning(lcDesktopEntry, "No folder for the program's desktop entry.");
        return DesktopEntryResult::Failed;
    }
    const QByteArray text = desktopEntryText(programPath);
    if (text.isEmpty())
        return DesktopEntryResult::Failed;
    // own path: the program's desktop entry
    const QString path = QDir(userApplicationsFolder).filePath(DesktopEntryFileName);
    platform::AtomicWriteOptions options;
    options.newFileMode = 0644;
    // Zero means success; another value is an errno number for strerror().
    if (const int err = platform::writeFileAtomically(path, text, options)) {
        qCWarning(lcDesktopEntry, "The desktop entry %s cannot be written: %s", qPrintable(path),
                  std::strerror(err));
        return DesktopEntryResult::Failed;
    }
    qCInfo(lcDesktopEntry, "Wrote the desktop entry %s.", qPrintable(path));
    return DesktopEntryResult::Written;
}

DesktopEntryResult writeUserDesktopEntryIfMissing(const QString &programPath)
{
    const QString userFolder =
        QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    QStringList searched = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    // standardLocations() lists the writable folder too, and the long overload puts it at the
    // front itself.
    searched.removeAll(userFolder);
    const DesktopEntryResult result =
        writeUserDesktopEntryIfMissing(programPath, userFolder, searched);
    // The updater runs detached and its outcome is not awaited, so the result stays Written even
    // if it is missing or fails.
    if (result == DesktopEntryResult::Written) {
        // Desktops find handlers of a type or scheme through the folder's MIME cache.
        const QString updater =
            QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
        if (!updater.isEmpty())
            // own path: the user's applications folder, which holds the program's entry
            QProcess::startDetached(updater, {QStringLiteral("--quiet"), userFolder});
    }
    return result;
}
