#include "LHSidebarFavoritesListItem.h"

#include "LHSidebarFavoritesStoredList_p.h"
#include "LHSidebarOutlineCellView.h"

#include "filemanager/model/LHURLWatcherOneRenameOrRemoveEventOnly.h"
#include "filemanager/model/UrlExtras.h"

#include "platform/files/Bookmark.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"

#include <sys/stat.h>

bool LHIsFileURLEqualToFileURL(const QUrl &url, const QUrl &other)
{
    if (url == other)
        return true;
    if (!url.isLocalFile() || !other.isLocalFile())
        return false;
    // Asked afresh each time (one statx per URL): a remembered identity could name an item that
    // has since been replaced.
    const platform::FileIdentity first =
        platform::FileIdentity::ofTarget(platform::localPathWithoutTrailingSlashes(url));
    if (!first.isValid())
        return false;
    const platform::FileIdentity second =
        platform::FileIdentity::ofTarget(platform::localPathWithoutTrailingSlashes(other));
    return second.isValid() && first == second;
}

namespace {

struct LHSidebarStandardFolder
{
    QUrl (*url)();
    qint64 kind;
    const char *iconName;
};

// Tested in this order: the first folder equal to the item's gives its kind and icon.
const LHSidebarStandardFolder LHSidebarStandardFolders[] = {
    {&desktopDirectory, LHSidebarFavoritesListItem::DesktopFolderType, "user-desktop"},
    {&documentsDirectory, LHSidebarFavoritesListItem::DocumentsFolderType, "folder-documents"},
    {&picturesDirectory, LHSidebarFavoritesListItem::PicturesOrMoviesFolderType, "folder-pictures"},
    {&moviesDirectory, LHSidebarFavoritesListItem::PicturesOrMoviesFolderType, "folder-videos"},
    {&applicationsDirectory, LHSidebarFavoritesListItem::ApplicationsFolderType,
     "folder-applications"},
    {&musicDirectory, LHSidebarFavoritesListItem::MusicFolderType, "folder-music"},
    {&downloadsDirectory, LHSidebarFavoritesListItem::DownloadsFolderType, "folder-download"},
};

constexpr const char *LHSidebarOtherFolderIconName = "folder";

} // namespace

LHSidebarFavoritesListItem::Ptr LHSidebarFavoritesListItem::initWithFileURL(const QUrl &fileURL)
{
    auto item = std::make_shared<LHSidebarFavoritesListItem>(ConstructionTag(), fileURL);
    item->setUp();
    return item;
}

std::optional<LHSidebarFavoritesListItem::Ptr>
LHSidebarFavoritesListItem::initWithCoder(const LHSidebarFavoritesListItemCodedForm &form)
{
    if (form.bookmarkData.isEmpty())
        return std::nullopt;
    bool isStale = false;
    const QUrl url = platform::Bookmark::URLByResolvingBookmarkData(form.bookmarkData, &isStale);
    if (url.isEmpty() || !url.isLocalFile())
        return std::nullopt;
    platform::Bookmark::startAccessingSecurityScopedResource(url);
    return initWithFileURL(url);
}

LHSidebarFavoritesListItemCodedForm LHSidebarFavoritesListItem::encodeWithCoder() const
{
    return {platform::Bookmark::bookmarkDataForURL(_fileURL)};
}

LHSidebarFavoritesListItem::Ptr LHSidebarFavoritesListItem::documentsDirectorySidebarItem()
{
    return initWithFileURL(documentsDirectory());
}

LHSidebarFavoritesListItem::Ptr LHSidebarFavoritesListItem::desktopDirectorySidebarItem()
{
    return initWithFileURL(desktopDirectory());
}

LHSidebarFavoritesListItem::Ptr LHSidebarFavoritesListItem::picturesDirectorySidebarItem()
{
    return initWithFileURL(picturesDirectory());
}

LHSidebarFavoritesListItem::Ptr LHSidebarFavoritesListItem::moviesDirectorySidebarItem()
{
    return initWithFileURL(moviesDirectory());
}

LHSidebarFavoritesListItem::Ptr LHSidebarFavoritesListItem::applicationsDirectorySidebarItem()
{
    return initWithFileURL(applicationsDirectory());
}

LHSidebarFavoritesListItem::Ptr LHSidebarFavoritesListItem::musicDirectorySidebarItem()
{
    return initWithFileURL(musicDirectory());
}

LHSidebarFavoritesListItem::Ptr LHSidebarFavoritesListItem::downloadsDirectorySidebarItem()
{
    return initWithFileURL(downloadsDirectory());
}

LHSidebarFavoritesListItem::LHSidebarFavoritesListItem(ConstructionTag, const QUrl &fileURL)
    : _fileURL(fileURL)
{ }

LHSidebarFavoritesListItem::~LHSidebarFavoritesListItem()
{
    if (m_watcher)
        m_watcher->invalidate();
    platform::Bookmark::stopAccessingSecurityScopedResource(_fileURL);
}

void LHSidebarFavoritesListItem::setUp()
{
    m_iconName = QString::fromLatin1(LHSidebarOtherFolderIconName);
    for (const LHSidebarStandardFolder &folder : LHSidebarStandardFolders) {
        if (LHIsFileURLEqualToFileURL(_fileURL, folder.url())) {
            _favoritesListItemType = folder.kind;
            m_iconName = QString::fromLatin1(folder.iconName);
            return;
        }
    }

    // Any other folder is followed, so that the row goes when the folder does.
    std::weak_ptr<LHSidebarFavoritesListItem> weak = weak_from_this();
    m_watcher =
        LHURLWatcherOneRenameOrRemoveEventOnly::initWithFileURL(_fileURL, [weak](const QUrl &) {
            if (const auto self = weak.lock())
                self->folderWentAway();
        });
    const QString path = platform::localPathWithoutTrailingSlashes(_fileURL);
    const platform::FileFacts::Volume volume = platform::FileFacts::shared().volume(path);
    if (volume.isValid() && !volume.isInternal)
        _volumeWeAreOnIfExternalVolume = platform::folderURL(volume.mountPoint);
}

void LHSidebarFavoritesListItem::folderWentAway()
{
    if (const auto delegate = _delegate.lock())
        delegate->sidebarFavoritesListItemWasDeleted(shared_from_this());
    invalidate();
}

bool LHSidebarFavoritesListItem::isWatchingFolder() const
{
    return m_watcher && !m_watcher->hasBeenInvalidated();
}

void LHSidebarFavoritesListItem::invalidate()
{
    if (m_watcher)
        m_watcher->invalidate();
}

QStringList LHSidebarFavoritesListItem::writableTypesForPasteboard()
{
    return {QString::fromLatin1(LHSidebarFavoritesListItemPboardType)};
}

QStringList LHSidebarFavoritesListItem::readableTypesForPasteboard()
{
    return writableTypesForPasteboard();
}

QByteArray LHSidebarFavoritesListItem::pasteboardPropertyListForType(const QString &type) const
{
    if (type != QLatin1String(LHSidebarFavoritesListItemPboardType))
        return {};
    return platform::KeyedArchiver::archivedDataWithRootObject(encodeWithCoder());
}

QMimeData *LHSidebarFavoritesListItem::makePasteboardWriter() const
{
    return new LHSidebarFavoritesListItemMimeData(
        std::const_pointer_cast<LHSidebarFavoritesListItem>(shared_from_this()));
}

LHSidebarFavoritesListItem::Ptr
LHSidebarFavoritesListItem::itemFromPasteboard(const QMimeData *data)
{
    const auto *own = qobject_cast<const LHSidebarFavoritesListItemMimeData *>(data);
    return own ? own->item() : nullptr;
}

QString LHSidebarFavoritesListItem::fileTitle() const
{
    if (!_cachedFileTitle.isNull())
        return _cachedFileTitle;
    const QString path = platform::localPathWithoutTrailingSlashes(_fileURL);
    const QString name = path.isEmpty() ? QString() : platform::lastPathComponent(path);
    struct stat st;
    if (!name.isEmpty() && stat(platform::encodeFileName(path).constData(), &st) == 0)
        _cachedFileTitle = name;
    return name;
}

QIcon LHSidebarFavoritesListItem::sidebarIcon() const
{
    if (!_sidebarIcon) {
        QStringList names {m_iconName};
        if (_favoritesListItemType == ApplicationsFolderType)
            names << QStringLiteral("applications-other");
        names << QString::fromLatin1(LHSidebarOtherFolderIconName);
        _sidebarIcon = lhfmk_sidebarThemeIcon(names);
    }
    return *_sidebarIcon;
}
