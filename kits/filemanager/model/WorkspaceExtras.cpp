#include "WorkspaceExtras.h"

#include "UrlExtras.h"

#include "platform/desktop/Clipboard.h"
#include "platform/desktop/FileViewer.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileTypes.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <algorithm>

using platform::ApplicationInfo;
using platform::Applications;

namespace {

// Desktop entries are small; a larger file is no link we would follow.
constexpr qint64 MaximumDesktopEntrySize = 64 * 1024;

QUrl resolvedIfAlias(const QUrl &url)
{
    if (!isURLFileAlias(url))
        return url;
    const QUrl target = URLByResolvingAliasFileURL(url);
    return target.isEmpty() ? url : target;
}

// The application the desktop would open the URL with: a file by its type, anything else by its
// scheme.
ApplicationInfo applicationToOpenURL(const QUrl &url)
{
    if (url.isLocalFile())
        return Applications::defaultApplicationForFile(url);
    return Applications::defaultApplicationForURIScheme(url.scheme());
}

// A saved web location is a desktop entry of Type=Link whose URL is a web address, as desktops
// save a link to a web page; a link to a local place is left to the handler of desktop entries.
bool isSavedWebLocation(const QUrl &fileURL, const QString &mimeType)
{
    if (!platform::FileTypes::conformsTo(mimeType, QStringLiteral("application/x-desktop")))
        return false;
    const QString path = fileURL.toLocalFile();
    // Only a regular file: a pipe that merely carries the name has nothing to say.
    const platform::FileFacts::Facts facts = platform::FileFacts::read(path);
    if (!facts.isRegular() || facts.size > quint64(MaximumDesktopEntrySize))
        return false;
    QFile file;
    if (!platform::openForReading(file, path))
        return false;
    const QList<QByteArray> lines = file.read(MaximumDesktopEntrySize).split('\n');
    bool inMainGroup = false;
    QByteArray type;
    QByteArray address;
    for (const QByteArray &rawLine : lines) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Type")
            type = value;
        else if (key == "URL")
            address = value;
    }
    if (type != "Link")
        return false;
    const QString scheme = QUrl(QString::fromUtf8(address)).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The application the desktop would open each URL with. A selection holds many files of few
// types, so each type is looked up once.
class DefaultApplications
{
public:
    ApplicationInfo forURL(const QUrl &url)
    {
        if (!url.isLocalFile())
            return applicationToOpenURL(url);
        const QString type = Applications::mimeTypeForFile(url);
        auto known = m_byType.constFind(type);
        if (known == m_byType.cend())
            known = m_byType.insert(type, Applications::defaultApplicationForType(type));
        return known.value();
    }

private:
    QHash<QString, ApplicationInfo> m_byType;
};

} // namespace

ApplicationInfo preferredApplicationForFileURL(const QUrl &url)
{
    const QUrl fileURL = resolvedIfAlias(url);
    return preferredApplicationForFileURLOfType(fileURL, Applications::mimeTypeForFile(fileURL));
}

ApplicationInfo preferredApplicationForFileURLOfType(const QUrl &fileURL, const QString &mimeType)
{
    if (!fileURL.isLocalFile())
        return applicationToOpenURL(fileURL);
    // Only a regular file is read as a saved web location; anything else, a file that is gone
    // included, goes by its type as the desktop would open it.
    if (isSavedWebLocation(fileURL, mimeType)) {
        const ApplicationInfo browser = defaultWebBrowsersApplicationURL();
        if (!browser.isNull())
            return browser;
    }
    return Applications::defaultApplicationForType(mimeType);
}

ApplicationInfo defaultWebBrowsersApplicationURL()
{
    return Applications::defaultApplicationForURIScheme(QStringLiteral("https"));
}

ApplicationInfo URLForCurrentApplicationWeAreIn()
{
    return Applications::currentApplication();
}

QList<ApplicationInfo> applicationURLsForFileURL(const QUrl &url)
{
    return Applications::applicationsForFile(resolvedIfAlias(url));
}

QList<ApplicationInfo> commonApplicationURLsCapableOfOpeningFileURLs(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return {};
    // The lists depend on the type alone: each type narrows the first file's list once.
    const QString firstType = Applications::mimeTypeForFile(resolvedIfAlias(urls.first()));
    QList<ApplicationInfo> common = Applications::applicationsForType(firstType);
    QSet<QString> seenTypes {firstType};
    for (qsizetype i = 1; i < urls.size() && !common.isEmpty(); ++i) {
        const QString type = Applications::mimeTypeForFile(resolvedIfAlias(urls.at(i)));
        if (seenTypes.contains(type))
            continue;
        seenTypes.insert(type);
        const QList<ApplicationInfo> apps = Applications::applicationsForType(type);
        common.removeIf([&apps](const ApplicationInfo &app) { return !apps.contains(app); });
    }
    return common;
}

bool hasCommonApplicationURLsCapableOfOpeningFileURLs(const QList<QUrl> &urls)
{
    // Even for one file, or files of one type, the applications are asked for: a type nobody
    // opens would offer an empty Open With.
    if (urls.size() == 1)
        return !applicationURLsForFileURL(urls.first()).isEmpty();
    // One file per type of extension stands for the others.
    QList<QUrl> representatives;
    QSet<QString> types;
    for (const QUrl &url : urls) {
        const QString type = uniformTypeIdentifierFromFileExtension(url);
        if (type.isEmpty() || types.contains(type))
            continue;
        types.insert(type);
        representatives.append(url);
    }
    return !representatives.isEmpty() &&
        !commonApplicationURLsCapableOfOpeningFileURLs(representatives).isEmpty();
}

bool doAllFilesOpenInTheSameApplicationByDefault(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return false;
    const QList<QUrl> files = validatedFileURLsIfNecessaryForPossibleDirtyAliasURLs(urls);
    DefaultApplications defaults;
    const ApplicationInfo first = defaults.forURL(files.first());
    if (first.isNull())
        return false;
    return std::all_of(files.cbegin() + 1, files.cend(),
                       [&](const QUrl &file) { return defaults.forURL(file) == first; });
}

QList<QUrl> validatedFileURLsIfNecessaryForPossibleDirtyAliasURLs(const QList<QUrl> &urls)
{
    QList<QUrl> result;
    result.reserve(urls.size());
    for (const QUrl &url : urls)
        result.append(resolvedIfAlias(url));
    return result;
}

QList<QUrl> filesURLsAvailableForPaste()
{
    QList<QUrl> urls = platform::Clipboard::general()->fileURLs();
    urls.removeIf([](const QUrl &url) { return !hasValidFileName(url); });
    return urls;
}

bool hasFilesAvailableForPaste()
{
    return !filesURLsAvailableForPaste().isEmpty();
}

qint64 numberOfFilesAvailableForPaste()
{
    return filesURLsAvailableForPaste().size();
}

bool areAllFilesDirectoriesButNotPackages(const QList<QUrl> &urls)
{
    return !urls.isEmpty() && std::all_of(urls.cbegin(), urls.cend(), isFileDirectoryButNotPackage);
}

bool atleastOneFileURLIsDirectoryButNotAPackage(const QList<QUrl> &urls)
{
    return std::any_of(urls.cbegin(), urls.cend(), isFileDirectoryButNotPackage);
}

bool atleastOneFileURLIsAlias(const QList<QUrl> &urls)
{
    return std::any_of(urls.cbegin(), urls.cend(), isURLFileAlias);
}

qint64 numberOfFileURLsThatAreDirectoriesButNotPackages(const QList<QUrl> &urls)
{
    return std::count_if(urls.cbegin(), urls.cend(), isFileDirectoryButNotPackage);
}

bool canAllFilesBeCompressed(const QList<QUrl> &urls)
{
    return !urls.isEmpty() && std::all_of(urls.cbegin(), urls.cend(), canBeCompressed);
}

void showFinderGetInfoWindowForURL(const QUrl &url)
{
    showFinderGetInfoWindowsForURLs({url});
}

void showFinderGetInfoWindowsForURLs(const QList<QUrl> &urls)
{
    if (urls.isEmpty())
        return;
    platform::FileViewer::showItemProperties(urls);
}

ApplicationInfo finderApplication()
{
    return {};
}

void activateFinder() { }

qint64 findersProcessIdentifier()
{
    return -1;
}
