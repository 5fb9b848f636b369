#include "documents/RVWorkspaceExtension.h"

#include "documents/DocumentController.h"
#include "documents/DocumentStrings.h"

#include "filemanager/model/LHUserDefaults.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/model/WorkspaceExtras.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/FileViewer.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/MainQueue.h"

#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <utility>

using platform::ApplicationInfo;
using platform::Applications;

namespace {

struct BuiltInStep
{
    // A kind as the URL type tests name it; null for plain text, which has a test of its own.
    const char *kind;
    const char *settingKey;
};

// The kinds in the order they are tried; the first whose setting is on takes the file. AVI comes
// last: its setting is offered with the others, and no earlier kind claims an AVI file.
constexpr BuiltInStep BuiltInSteps[] = {
    {"rtf", OpenRTFFilesWithBuiltInEditorKey},
    {"rtfd", OpenRTFDFilesWithBuiltInEditorKey},
    {nullptr, OpenTxtFilesWithBuiltInEditorKey},
    {"pdf", OpenPDFFilesWithBuiltInEditorKey},
    {"png", OpenPNGFilesWithBuiltInEditorKey},
    {"jpeg", OpenJPEGFilesWithBuiltInEditorKey},
    {"bmp", OpenBMPFilesWithBuiltInEditorKey},
    {"jpeg-2000", OpenJPEG2000FilesWithBuiltInEditorKey},
    {"tiff", OpenTIFFFilesWithBuiltInEditorKey},
    {"psd", OpenPSDFilesWithBuiltInEditorKey},
    {"quicktime", OpenMOVFilesWithBuiltInEditorKey},
    {"mp4", OpenMP4FilesWithBuiltInEditorKey},
    {"mp3", OpenMP3FilesWithBuiltInEditorKey},
    {"wav", OpenWAVFilesWithBuiltInEditorKey},
    {"caf", OpenCAFFilesWithBuiltInEditorKey},
    {"aiff", OpenAIFFilesWithBuiltInEditorKey},
    {"m4a", OpenM4AFilesWithBuiltInEditorKey},
    {"svg", OpenSVGFilesWithBuiltInEditorKey},
    {"markdown", OpenMarkdownFilesWithBuiltInEditorKey},
    {"avi", OpenAVIFilesWithBuiltInEditorKey},
};

bool isOfKind(const BuiltInStep &step, const QString &type)
{
    return step.kind ? isTypeOfKind(type, step.kind) : isPlainTextType(type);
}

bool settingIsOn(const char *key)
{
    return LHUserDefaults::standardUserDefaults()->boolForKey(QString::fromLatin1(key));
}

// The real path of `path` (every link resolved), by the names' own bytes; empty where it
// cannot be resolved.
QString realPath(const QString &path)
{
    char resolved[PATH_MAX];
    if (path.isEmpty() || !::realpath(platform::encodeFileName(path).constData(), resolved))
        return {};
    return platform::decodeFileName(resolved);
}

bool isFolder(const QString &path)
{
    struct stat st
    { };
    return ::stat(platform::encodeFileName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A symbolic link's final target; a link that leads nowhere is an error, as a missing file is.
QUrl resolvedLinkTarget(const QUrl &url, platform::Error *error)
{
    const QString path = url.toLocalFile();
    char resolved[PATH_MAX];
    errno = 0;
    if (realpath(platform::encodeFileName(path).constData(), resolved)) {
        const QString target = platform::decodeFileName(resolved);
        return isFolder(target) ? platform::folderURL(target) : QUrl::fromLocalFile(target);
    }
    const QString name = platform::lastPathComponent(path);
    if (errno == ENOENT || errno == ENOTDIR) {
        *error = platform::Error(
            QString::fromLatin1(platform::CocoaErrorDomain), platform::FileNoSuchFileError,
            documentsText("The file “%1” couldn't be opened because the item it links to "
                          "doesn't exist.")
                .arg(name),
            {{QString::fromLatin1(platform::URLErrorKey), url}});
    } else {
        *error = platform::Error(
            QString::fromLatin1(platform::CocoaErrorDomain), platform::FileReadUnknownError,
            documentsText("The file “%1” couldn't be opened because its links lead in a circle.")
                .arg(name),
            {{QString::fromLatin1(platform::URLErrorKey), url}});
    }
    return {};
}

QStringList dataFolders()
{
    QStringList folders;
    const QString home = qEnvironmentVariable("XDG_DATA_HOME");
    folders.append(home.isEmpty()
                       ? platform::decodeFileName(qgetenv("HOME")) + QStringLiteral("/.local/share")
                       : home);
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share:/usr/share");
    folders.append(system.split(QLatin1Char(':'), Qt::SkipEmptyParts));
    return folders;
}

// The desktop id under which the XDG application folders install the entry at `path`; empty
// when it lies outside them or an earlier folder holds an entry of the same id.
QString installedDesktopId(const QString &path)
{
    if (!path.endsWith(QLatin1String(".desktop")))
        return {};
    const QString file = realPath(path);
    if (file.isEmpty())
        return {};
    QStringList earlierFolders;
    for (const QString &folder : dataFolders()) {
        const QString applications = realPath(folder + QStringLiteral("/applications"));
        if (applications.isEmpty())
            continue;
        if (!file.startsWith(applications + QLatin1Char('/'))) {
            earlierFolders.append(applications);
            continue;
        }
        const QString relative = file.mid(applications.size() + 1);
        // An earlier folder's entry of the same name is the one the id stands for.
        for (const QString &earlier : std::as_const(earlierFolders)) {
            struct stat st
            { };
            if (::stat(platform::encodeFileName(earlier + QLatin1Char('/') + relative).constData(),
                       &st) == 0)
                return {};
        }
        return QString(relative).replace(QLatin1Char('/'), QLatin1Char('-'));
    }
    return {};
}

bool isOwnApplicationFile(const QString &path)
{
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty() && !realPath(appImage).isEmpty() &&
        realPath(appImage) == realPath(path))
        return true;
    const QString id = installedDesktopId(path);
    return Applications::isOwnApplication(id.isEmpty() ? platform::lastPathComponent(path) : id);
}

} // namespace

RVWorkspaceExtension *RVWorkspaceExtension::sharedWorkspace()
{
    static RVWorkspaceExtension workspace;
    return &workspace;
}

bool RVWorkspaceExtension::isBuiltInEditorAvailableForFilePath(const QString &path)
{
    return isBuiltInEditorAvailableForFileURL(QUrl::fromLocalFile(path));
}

bool RVWorkspaceExtension::isBuiltInEditorAvailableForFileURL(const QUrl &fileURL)
{
    const QString type = uniformTypeIdentifierFromFileExtension(fileURL);
    const DocumentController *controller = DocumentController::sharedDocumentController();
    return !type.isEmpty() && controller && !controller->documentClassForType(type).isEmpty();
}

void RVWorkspaceExtension::openFileWithBuiltInDocumentEditorUsingFileURL(const QUrl &fileURL)
{
    // The controller beeps and shows the error itself when the file cannot be opened.
    platform::mainQueue().async([fileURL] {
        if (DocumentController *controller = DocumentController::sharedDocumentController())
            controller->openDocumentWithContentsOfURL(fileURL, true);
    });
}

void RVWorkspaceExtension::openURLsWithPreferredAppForEachURL(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        openURLWithPreferredApp(url);
}

void RVWorkspaceExtension::openURLWithPreferredApp(const QUrl &original)
{
    QUrl url = original;
    if (isURLFileAlias(url)) {
        platform::Error error;
        const QUrl target = resolvedLinkTarget(url, &error);
        if (error) {
            DocumentController *controller = DocumentController::sharedDocumentController();
            if (controller) {
                controller->presentError(error);
            } else {
                platform::beep();
                platform::Alert::presentError(error);
            }
            return;
        }
        if (!target.isEmpty())
            url = target;
    }

    // The type by name is looked up once and every kind is tested against it.
    const QString type = m_lookups.typeForName(url);
    for (const BuiltInStep &step : BuiltInSteps) {
        if (!isOfKind(step, type) || !settingIsOn(step.settingKey))
            continue;
        // Markdown is also plain text, yet it has a setting of its own further on.
        if (!step.kind && isTypeOfKind(type, "markdown"))
            continue;
        openFileWithBuiltInDocumentEditorUsingFileURL(url);
        return;
    }

    if (isTypeOfKind(type, "application")) {
        openApplicationFile(url);
        return;
    }
    const ApplicationInfo application = m_lookups.applicationForFile(url);
    if (!application.isNull())
        openFileURLWithApplication(url, application);
}

ApplicationInfo RVWorkspaceExtension::applicationToOpenFileURL(const QUrl &fileURL)
{
    // The desktop goes by the type of the name and contents: looked up once, for the preferred
    // application and, when that is this program, for the others.
    const QString type = Applications::mimeTypeForFile(fileURL);
    const ApplicationInfo preferred = preferredApplicationForFileURLOfType(fileURL, type);
    if (preferred.isNull() || !Applications::isOwnApplication(preferred.desktopId))
        return preferred;
    // This program handles no web addresses, so as the preferred application it is the type's
    // default.
    const QList<ApplicationInfo> others = Applications::applicationsForType(type, preferred);
    return others.isEmpty() ? preferred : others.first();
}

bool RVWorkspaceExtension::openFileURLWithApplication(const QUrl &fileURL,
                                                      const ApplicationInfo &application)
{
    platform::Error error;
    if (Applications::launch(application, {fileURL}, &error))
        return true;
    if (error)
        platform::beep();
    return false;
}

RVWorkspaceExtension::Lookups RVWorkspaceExtension::standardLookups()
{
    return {
        [](const QUrl &fileURL) { return uniformTypeIdentifierFromFileExtension(fileURL); },
        [](const QUrl &fileURL) { return sharedWorkspace()->applicationToOpenFileURL(fileURL); }};
}

void RVWorkspaceExtension::setLookups(const Lookups &lookups)
{
    const Lookups standard = standardLookups();
    m_lookups.typeForName = lookups.typeForName ? lookups.typeForName : standard.typeForName;
    m_lookups.applicationForFile =
        lookups.applicationForFile ? lookups.applicationForFile : standard.applicationForFile;
}

void RVWorkspaceExtension::openApplicationFile(const QUrl &url)
{
    const QString path = url.toLocalFile();
    if (isOwnApplicationFile(path)) {
        platform::beep();
        platform::Alert alert;
        alert.setMessageText(documentsText("Can't Launch Myself"));
        alert.setInformativeText(documentsText("We are already running."));
        alert.runModal();
        return;
    }
    // Only what the desktop has installed is started: a downloaded entry or program file could
    // run anything.
    const QString desktopId = installedDesktopId(path);
    const ApplicationInfo application =
        desktopId.isEmpty() ? ApplicationInfo() : Applications::applicationForDesktopId(desktopId);
    if (application.isNull() || !Applications::launch(application, {}))
        platform::beep();
}

ApplicationInfo RVWorkspaceExtension::quillboxApplicationURL()
{
    return Applications::currentApplication();
}

bool RVWorkspaceExtension::useApplescriptToSelectFileOnDesktopAtURLinFinder(const QUrl &fileURL)
{
    platform::FileViewer::showItems({fileURL});
    return true;
}
