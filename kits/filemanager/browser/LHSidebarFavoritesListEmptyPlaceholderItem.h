// The row an empty Favorites section shows in place of its rows: it stands for no folder and
// answers every question with "no", so that nothing can select, drag, drop on or remove it.
#pragma once

#include "LHSidebarFileManagerListProtocols.h"
#include "lhfilemanagerapplicationkit_export.h"

#include <memory>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHSidebarFavoritesListEmptyPlaceholderItem
    : public LHSidebarFileManagerListEmptyPlaceholderItem
{
public:
    using Ptr = std::shared_ptr<LHSidebarFavoritesListEmptyPlaceholderItem>;

    static Ptr emptyPlaceholderItemWithParent(const LHSidebarFileManagerListSectionPtr &parent)
    {
        return std::make_shared<LHSidebarFavoritesListEmptyPlaceholderItem>(parent);
    }
    explicit LHSidebarFavoritesListEmptyPlaceholderItem(
        const LHSidebarFileManagerListSectionPtr &parent)
        : theParent(parent)
    { }

    quint64 count() const { return 1; }
    QString title() const override { return QString(); }
    bool isSelectable() const override { return false; }
    bool isUnmounting() const override { return false; }
    void setIsUnmounting(bool) override { }
    qint64 type() const override { return LHSidebarEmptyPlaceholderItemType; }
    bool canBeUsedAsPasteboardWriterDraggingSource() const override { return false; }
    QIcon sidebarIcon() const override { return QIcon(); }
    QUrl fileURL() const override { return QUrl(); }
    bool supportsDropOnOperationToMoveOrCopyItemsInsideDirectory() const override { return false; }
    bool canBeRemovedFromSidebarInContextMenu() const override { return false; }
    std::weak_ptr<LHSidebarFileManagerListSection> parent() const override { return theParent; }

private:
    std::weak_ptr<LHSidebarFileManagerListSection> theParent;
};
