// One favourite folder of the sidebar: its URL (kept across runs as a bookmark), its kind (one of
// the user's standard folders or any other folder) with the matching icon, and, for any other
// folder, a watch that reports once when the folder is deleted, moved, renamed or unmounted.
#pragma once

#include "LHSidebarFileManagerListProtocols.h"
#include "lhfilemanagerapplicationkit_export.h"

#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class LHSidebarFavoritesListItem;
class LHURLWatcherOneRenameOrRemoveEventOnly;
struct LHSidebarFavoritesListItemCodedForm;

inline constexpr const char *LHSidebarFavoritesListItemPboardType =
    "Penwick-Works-Inc.SidebarFavoritesListItemType";

// Whether two file URLs name the same item: equal URLs, or else the identities (device, inode) of
// what both lead to, symbolic links followed. An item that cannot be reached answers false.
LHFILEMANAGERAPPLICATIONKIT_EXPORT bool LHIsFileURLEqualToFileURL(const QUrl &url,
                                                                  const QUrl &other);

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFavoritesListItemDelegate
{
public:
    virtual ~LHSidebarFavoritesListItemDelegate() = default;
    // Main thread: the item's folder went away.
    virtual void
    sidebarFavoritesListItemWasDeleted(const std::shared_ptr<LHSidebarFavoritesListItem> &item) = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFavoritesListItem
    : public LHSidebarFileManagerListItem,
      public std::enable_shared_from_this<LHSidebarFavoritesListItem>
{
    struct ConstructionTag
    {
        explicit ConstructionTag() = default;
    };

public:
    using Ptr = std::shared_ptr<LHSidebarFavoritesListItem>;

    // Folder kinds.
    enum : qint64 {
        OtherFolderType = 0,
        DocumentsFolderType = 1,
        DesktopFolderType = 2,
        PicturesOrMoviesFolderType = 3,
        ApplicationsFolderType = 4,
        MusicFolderType = 5,
        DownloadsFolderType = 6,
    };

    // Main thread. A folder of kind 0 is watched from here on.
    static Ptr initWithFileURL(const QUrl &fileURL);
    // The item a stored favourite names; std::nullopt when its bookmark does not resolve.
    static std::optional<Ptr> initWithCoder(const LHSidebarFavoritesListItemCodedForm &form);
    LHSidebarFavoritesListItemCodedForm encodeWithCoder() const;

    static Ptr documentsDirectorySidebarItem();
    static Ptr desktopDirectorySidebarItem();
    static Ptr picturesDirectorySidebarItem();
    static Ptr moviesDirectorySidebarItem();
    static Ptr applicationsDirectorySidebarItem();
    static Ptr musicDirectorySidebarItem();
    static Ptr downloadsDirectorySidebarItem();

    LHSidebarFavoritesListItem(ConstructionTag, const QUrl &fileURL);
    ~LHSidebarFavoritesListItem() override;

    // Same folder URL.
    bool isEqual(const LHSidebarFavoritesListItem &other) const
    {
        return _fileURL == other._fileURL;
    }
    QString description() const { return _fileURL.toString(); }

    // Dragging a favourite. The favourite travels only inside this process: the data offers no
    // format of its own to other programs, and a favourite is only ever taken back from data this
    // process made (itemFromPasteboard), never decoded from another program's bytes.
    static QStringList writableTypesForPasteboard();
    static QStringList readableTypesForPasteboard();
    QByteArray pasteboardPropertyListForType(const QString &type) const;
    QMimeData *makePasteboardWriter() const;
    static Ptr itemFromPasteboard(const QMimeData *data);

    QString fileTitle() const;
    qint64 favoritesListItemType() const { return _favoritesListItemType; }
    QString sidebarIconName() const { return m_iconName; }
    QUrl volumeWeAreOnIfExternalVolume() const { return _volumeWeAreOnIfExternalVolume; }
    void setVolumeWeAreOnIfExternalVolume(const QUrl &url) { _volumeWeAreOnIfExternalVolume = url; }
    std::weak_ptr<LHSidebarFavoritesListItemDelegate> delegate() const { return _delegate; }
    void setDelegate(const std::weak_ptr<LHSidebarFavoritesListItemDelegate> &delegate)
    {
        _delegate = delegate;
    }
    QUrl presentedItemURL() const { return _fileURL; }
    // Whether the folder is being watched now.
    bool isWatchingFolder() const;

    // Ends the watch; nothing is reported afterwards. Main thread.
    void invalidate();

    // Member and item answers.
    QString title() const override { return fileTitle(); }
    bool isSelectable() const override { return true; }
    bool isUnmounting() const override { return false; }
    void setIsUnmounting(bool) override { }
    qint64 type() const override { return LHSidebarFavoriteItemType; }
    bool canBeUsedAsPasteboardWriterDraggingSource() const override { return true; }
    QIcon sidebarIcon() const override;
    QUrl fileURL() const override { return _fileURL; }
    bool supportsDropOnOperationToMoveOrCopyItemsInsideDirectory() const override { return true; }
    bool canBeRemovedFromSidebarInContextMenu() const override { return true; }

private:
    void setUp();
    void folderWentAway();

    std::shared_ptr<LHURLWatcherOneRenameOrRemoveEventOnly> m_watcher;
    mutable QString _cachedFileTitle;
    mutable std::optional<QIcon> _sidebarIcon;
    QString m_iconName;
    QUrl _fileURL;
    qint64 _favoritesListItemType = OtherFolderType;
    QUrl _volumeWeAreOnIfExternalVolume;
    std::weak_ptr<LHSidebarFavoritesListItemDelegate> _delegate;
};

// Drag data of one favourite; see LHSidebarFavoritesListItem::makePasteboardWriter.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFavoritesListItemMimeData : public QMimeData
{
    Q_OBJECT

public:
    explicit LHSidebarFavoritesListItemMimeData(LHSidebarFavoritesListItem::Ptr item)
        : m_item(std::move(item))
    { }
    LHSidebarFavoritesListItem::Ptr item() const { return m_item; }

private:
    LHSidebarFavoritesListItem::Ptr m_item;
};
