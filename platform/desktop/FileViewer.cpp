/*
 * Sends a request to the file manager over the session bus and, when there is no bus or the call
 * fails, opens folders with an installed application instead. The three public methods differ only
 * in the D-Bus method name and in the folders that serve as fallback; show() does the rest. The
 * fallback folders are worked out before the call and used only if it fails. Outcomes known early
 * are posted to the main queue, so the completion does not run inside the call that was given it.
 */
#include "FileViewer.h"

#include "Alert.h"
#include "Applications.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QStringList>

namespace platform {

namespace {

// Long enough for a file manager that D-Bus has to start first.
constexpr int FileManagerCallTimeoutMs = 15000;

// Which folder stands in for an item: the one that holds it, or the item itself.
enum class Fallback { ParentFolders, Folders };

void complete(const FileViewer::Completion &completion, const Error &error)
{
    if (completion)
        completion(error);
}

// Keeps the order of first appearance and drops repeats: /home/a/x and /home/a/y give the one
// folder /home/a with ParentFolders. A path without a parent stands for itself, and URLs that are
// not local are skipped.
QList<QUrl> foldersToOpen(const QList<QUrl> &urls, Fallback fallback)
{
    QList<QUrl> folders;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        // Drops a trailing slash, so that /a/b/ and /a/b count as one folder.
        const QString path = QDir::cleanPath(url.toLocalFile());
        const QString parent = parentPath(path);
        const QUrl folder =
            QUrl::fromLocalFile(fallback == Fallback::Folders || parent.isEmpty() ? path : parent);
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

// Opens the folders with the default application for folders (another one when that is this
// program itself).
Error openFolders(const QList<QUrl> &folders)
{
    if (folders.isEmpty())
        return {};
    const QString folderType = QStringLiteral("inode/directory");
    ApplicationInfo app = Applications::defaultApplicationForType(folderType);
    if (app.isNull() || Applications::isOwnApplication(app.desktopId)) {
        // The first application listed is taken; an empty list leaves a null one, which ends in
        // the unsupported error below.
        const QList<ApplicationInfo> others = Applications::applicationsForType(folderType);
        app = others.isEmpty() ? ApplicationInfo() : others.first();
    }
    if (app.isNull())
        return Error(QString::fromLatin1(CocoaErrorDomain), FeatureUnsupportedError,
                     QCoreApplication::translate(
                         "FileViewer", "No file manager is installed to show the folder."));
    Error error;
    Applications::launch(app, folders, &error);
    return error;
}

// The items as the alert names them: their names, the folder "/" by its path.
QString namesOf(const QList<QUrl> &urls)
{
    QStringList names;
    for (const QUrl &url : urls) {
        const QString path =
            QDir::cleanPath(url.isLocalFile() ? url.toLocalFile() : url.toDisplayString());
        const QString name = lastPathComponent(path);
        names.append(displayFileName(name.isEmpty() ? path : name));
    }
    // The separator closes one quotation and opens the next; the message supplies the outer marks,
    // so a and b read “a”, “b”.
    return names.join(QStringLiteral("”, “"));
}

// A caller that does not wait for the outcome leaves nobody to tell of a failure: the user is
// told, in an alert that names the items.
FileViewer::Completion alertingOnFailure(FileViewer::Completion completion, const QList<QUrl> &urls)
{
    if (completion)
        return completion;
    // Holds its own copy of the list, because it runs after show() has returned and the caller's
    // list may be gone.
    return [urls](const Error &error) {
        if (error.isNull())
            return;
        Alert alert;
        alert.setAlertStyle(Alert::Style::Warning);
        alert.setMessageText(
            QCoreApplication::translate("FileViewer", "“%1” cannot be shown in a file manager.")
                .arg(namesOf(urls)));
        alert.setInformativeText(error.localizedDescription());
        alert.beginSheetModalForWindow(nullptr, {});
    };
}

// Each way out moves the completion into one place: the empty list, the refused files, the missing
// bus or the reply handler. Wrapping it comes first, so that a failure on any of these ways
// reaches the user when the caller gave no completion.
void show(const char *method, const QList<QUrl> &urls, Fallback fallback,
          FileViewer::Completion completion)
{
    Q_ASSERT(isMainThread());
    completion = alertingOnFailure(std::move(completion), urls);
    if (urls.isEmpty()) {
        mainQueue().async([completion = std::move(completion)] { complete(completion, {}); });
        return;
    }
    // Refused files end the whole request here, before the file manager or a fallback application
    // hears of any item.
    if (const Error refused = errorForFilesThatCannotLeave(urls)) {
        mainQueue().async(
            [completion = std::move(completion), refused] { complete(completion, refused); });
        return;
    }
    const QList<QUrl> folders = foldersToOpen(urls, fallback);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        mainQueue().async([completion = std::move(completion), folders] {
            complete(completion, openFolders(folders));
        });
        return;
    }
    QStringList uris;
    // The service takes URIs, not paths: a file named "a b" is sent with its space as %20.
    for (const QUrl &url : urls)
        uris.append(url.toString(QUrl::FullyEncoded));
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(FileManagerService), QString::fromLatin1(FileManagerPath),
        QString::fromLatin1(FileManagerInterface), QString::fromLatin1(method));
    // The second argument is the startup notification id, which we do not have.
    message << uris << QString();
    // The application object owns the watcher until a reply comes, so one still waiting at exit is
    // deleted with it.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, FileManagerCallTimeoutMs),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, folders, completion = std::move(completion)] {
                         // Deleted later, not at once, because the watcher is still emitting the
                         // signal that runs this handler.
                         watcher->deleteLater();
                         // A timeout, a service that cannot be started and an error reply all
                         // count as errors and lead to the fallback.
                         if (watcher->isError())
                             complete(completion, openFolders(folders));
                         else
                             complete(completion, {});
                     });
}

} // namespace

void FileViewer::showItemProperties(const QList<QUrl> &urls, Completion completion)
{
    show("ShowItemProperties", urls, Fallback::ParentFolders, std::move(completion));
}

void FileViewer::showItems(const QList<QUrl> &urls, Completion completion)
{
    show("ShowItems", urls, Fallback::ParentFolders, std::move(completion));
}

void FileViewer::showFolders(const QList<QUrl> &urls, Completion completion)
{
    // The items are themselves the folders to show, so the fallback must not go up to their
    // parents.
    show("ShowFolders", urls, Fallback::Folders, std::move(completion));
}

} // namespace platform
