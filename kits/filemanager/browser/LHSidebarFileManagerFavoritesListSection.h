// The Favorites section: the one list of favourite folders of the process, shown by every
// sidebar. It is stored in the settings store after every change and announces every change.
#pragma once

#include "LHSidebarFavoritesListItem.h"
#include "LHSidebarFileManagerListProtocols.h"
#include "lhfilemanagerapplicationkit_export.h"

#include <QLatin1String>
#include <QList>

#include <memory>

class LHUserDefaults;

inline constexpr QLatin1String LHSidebarFileManagerFavoritesListChangedNotification(
    "LHSidebarFileManagerFavoritesListChangedNotification");
inline constexpr QLatin1String LHSidebarFileManagerFavoritesListChangedAddedURLUserInfoKey(
    "LHSidebarFileManagerFavoritesListChangedAddedItemUserInfoKey");
inline constexpr QLatin1String LHSidebarFileManagerFavoritesListChangedRemovedURLUserInfoKey(
    "LHSidebarFileManagerFavoritesListChangedRemovedItemUserInfoKey");
// The settings key of the stored list.
inline constexpr QLatin1String
    LHSidebarFileManagerFavoritesListSectionKey("LHSidebarFileManagerFavoritesListSection");
inline constexpr const char *LHSandboxedEnvironmentVariable =
    "_LHFileManagerApplicationKitSandboxedEnvironment";

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerFavoritesListSection
    : public LHSidebarFileManagerListSection,
      public LHSidebarFavoritesListItemDelegate,
      public std::enable_shared_from_this<LHSidebarFileManagerFavoritesListSection>
{
    struct ConstructionTag
    {
        explicit ConstructionTag() = default;
    };

public:
    using Ptr = std::shared_ptr<LHSidebarFileManagerFavoritesListSection>;

    // The shared section, loaded from the standard settings store on first use (main thread).
    static Ptr sharedSidebarFavoritesList();
    // A section loaded from `store` (the standard one when null), which it keeps its list in.
    static Ptr make(LHUserDefaults *store = nullptr);
    LHSidebarFileManagerFavoritesListSection(ConstructionTag, LHUserDefaults *store);
    ~LHSidebarFileManagerFavoritesListSection() override;

    QList<LHSidebarFavoritesListItem::Ptr> dataArray() const { return _dataArray; }

    bool hasSidebarItemOfType(qint64 favoritesListItemType) const;
    void addSidebarItem(const LHSidebarFileManagerListItemPtr &item);

    // Member and section answers.
    QString title() const override;
    bool isSelectable() const override { return false; }
    bool isUnmounting() const override { return false; }
    void setIsUnmounting(bool) override { }
    bool canBeUsedAsPasteboardWriterDraggingSource() const override { return false; }
    LHSidebarFileManagerListItemPtr childAtIndex(qint64 index) const override;
    bool hasSidebarItemForURL(const QUrl &url) const override;
    void removeSidebarItem(const LHSidebarFileManagerListItemPtr &item) override;
    bool isItemOfAcceptableChildType(const LHSidebarFileManagerListMember *member) const override;
    quint64 count() const override { return quint64(_dataArray.size()); }
    bool isEmpty() const override { return _dataArray.isEmpty(); }
    bool prefersPlaceholderUserInterfaceItemWhenEmpty() const override { return true; }
    LHSidebarFileManagerListItemPtr lastItem() const override;
    qint64 sectionType() const override { return LHSidebarFavoritesSectionType; }
    bool supportsDragAndDropReordering() const override { return true; }
    bool supportsDragAndDropItemInsertion() const override { return true; }
    LHSidebarFileManagerListItemPtr makeItemForURL(const QUrl &url) override;
    // `index` counts places in the list before the move, as an outline's drop index does.
    void moveSidebarItemToIndex(const LHSidebarFileManagerListItemPtr &item, qint64 index) override;
    void insertSidebarItemAtIndex(const LHSidebarFileManagerListItemPtr &item,
                                  qint64 index) override;
    QUrl fileURL() const { return {}; }

    void sidebarFavoritesListItemWasDeleted(const LHSidebarFavoritesListItem::Ptr &item) override;

private:
    void load();
    void _updateDataInUserDefaults();
    void postChange(const QVariantMap &userInfo);
    qsizetype indexOfItem(const LHSidebarFavoritesListItem::Ptr &item) const;

    LHUserDefaults *m_store = nullptr;
    QList<LHSidebarFavoritesListItem::Ptr> _dataArray;
};
