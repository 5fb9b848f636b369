#include "shell/RVFileManagerUtility.h"

#include "platform/desktop/Alert.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MainQueue.h"

#include <QDir>
#include <QStandardPaths>

#include <cerrno>

namespace {

// A folder URL keeps its trailing slash, so that the same folder is always the same key.
QUrl folderURL(const QString &path)
{
    QString folder = QDir::cleanPath(path);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return QUrl::fromLocalFile(folder);
}

// Creates the folder and every missing folder above it; an existing folder is no error.
platform::Error createFolderWithIntermediates(const QString &path)
{
    if (platform::FileFacts::readTarget(path).isDirectory())
        return {};
    const QString parent = platform::parentPath(path);
    if (parent != path) {
        if (platform::Error error = createFolderWithIntermediates(parent))
            return error;
    }
    platform::Error error = platform::FileOps::createFolder(path);
    // Someone else may have made it meanwhile.
    if (error && platform::FileFacts::readTarget(path).isDirectory())
        return {};
    return error;
}

void presentError(const platform::Error &error)
{
    auto present = [error] {
        platform::Alert alert;
        alert.setAlertStyle(platform::Alert::Style::Warning);
        alert.setMessageText(error.localizedDescription());
        alert.runModal();
    };
    if (platform::isMainThread())
        present();
    else
        platform::mainQueue().async(present);
}

} // namespace

QUrl RVFileManagerUtility::documentsDirectoryURL()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (path.isEmpty())
        return {};
    return folderURL(path);
}

QUrl RVFileManagerUtility::junkDrawerContainerDirectory()
{
    const QUrl documents = documentsDirectoryURL();
    if (documents.isEmpty())
        return {};
    const QUrl container =
        folderURL(documents.toLocalFile() + QLatin1String(RVJunkDrawerContainerFolderName));
    // Deliberately unchecked: callers find out when they use the folder.
    createFolderWithIntermediates(QDir::cleanPath(container.toLocalFile()));
    return container;
}

QUrl RVFileManagerUtility::applicationSupportDirectory()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    const QUrl folder = folderURL(data + QLatin1Char('/') + QLatin1String(RVApplicationIdentifier));
    if (platform::Error error =
            createFolderWithIntermediates(QDir::cleanPath(folder.toLocalFile()))) {
        presentError(error);
        return {};
    }
    return folder;
}
