// What every sidebar section and row answers, so that one sidebar can show favourites, volumes
// and placeholders alike; and the type numbers that tell them apart.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

#include <memory>

inline constexpr qint64 LHSidebarFavoritesSectionType = 44;
inline constexpr qint64 LHSidebarDevicesSectionType = 45;
inline constexpr qint64 LHSidebarFavoriteItemType = 1;
inline constexpr qint64 LHSidebarMountedVolumeItemType = 2;
inline constexpr qint64 LHSidebarEmptyPlaceholderItemType = 350;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerListMember
{
public:
    virtual ~LHSidebarFileManagerListMember() = default;

    virtual QString title() const = 0;
    virtual bool isSelectable() const = 0;
    virtual bool isUnmounting() const = 0;
    virtual void setIsUnmounting(bool flag) = 0;
    virtual qint64 type() const = 0;
    virtual bool canBeUsedAsPasteboardWriterDraggingSource() const = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerListItem
    : public virtual LHSidebarFileManagerListMember
{
public:
    // Built on first use, on the main thread.
    virtual QIcon sidebarIcon() const = 0;
    virtual QUrl fileURL() const = 0;
    virtual bool supportsDropOnOperationToMoveOrCopyItemsInsideDirectory() const = 0;
    virtual bool canBeRemovedFromSidebarInContextMenu() const = 0;
};

using LHSidebarFileManagerListItemPtr = std::shared_ptr<LHSidebarFileManagerListItem>;
using LHSidebarFileManagerListItemArray = QList<LHSidebarFileManagerListItemPtr>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerListSection
    : public virtual LHSidebarFileManagerListMember
{
public:
    virtual LHSidebarFileManagerListItemPtr childAtIndex(qint64 index) const = 0;
    virtual bool hasSidebarItemForURL(const QUrl &url) const = 0;
    virtual void removeSidebarItem(const LHSidebarFileManagerListItemPtr &item) = 0;
    virtual bool
    isItemOfAcceptableChildType(const LHSidebarFileManagerListMember *member) const = 0;
    virtual quint64 count() const = 0;
    virtual bool isEmpty() const = 0;
    virtual bool prefersPlaceholderUserInterfaceItemWhenEmpty() const = 0;
    virtual LHSidebarFileManagerListItemPtr lastItem() const = 0;
    virtual qint64 sectionType() const = 0;
    virtual bool supportsDragAndDropReordering() const = 0;
    virtual bool supportsDragAndDropItemInsertion() const = 0;

    // Optional: sections that take no rows by drag and drop keep these defaults.
    virtual LHSidebarFileManagerListItemPtr makeItemForURL(const QUrl &) { return nullptr; }
    virtual void moveSidebarItemToIndex(const LHSidebarFileManagerListItemPtr &, qint64) { }
    virtual void insertSidebarItemAtIndex(const LHSidebarFileManagerListItemPtr &, qint64) { }

    qint64 type() const override { return sectionType(); }
};

using LHSidebarFileManagerListSectionPtr = std::shared_ptr<LHSidebarFileManagerListSection>;

// The row an empty section shows in place of its rows.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFileManagerListEmptyPlaceholderItem
    : public LHSidebarFileManagerListItem
{
public:
    virtual std::weak_ptr<LHSidebarFileManagerListSection> parent() const = 0;
};

Q_DECLARE_METATYPE(LHSidebarFileManagerListItemPtr)
Q_DECLARE_METATYPE(LHSidebarFileManagerListItemArray)
Q_DECLARE_METATYPE(LHSidebarFileManagerListSectionPtr)
