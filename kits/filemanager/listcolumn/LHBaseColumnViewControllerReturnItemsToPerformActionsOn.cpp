#include "LHBaseColumnViewControllerReturnItemsToPerformActionsOn.h"

#include "LHFileSystemBrowser.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHFileItemOrderedSet.h"
#include "filemanager/model/WorkspaceExtras.h"

namespace {

QList<QUrl> columnItemsRuleUrlsOfItems(const LHFileURLImageBrowserItemArray &items)
{
    QList<QUrl> urls;
    urls.reserve(items.size());
    for (const LHFileURLImageBrowserItemPtr &item : items)
        if (item)
            urls.append(item->fileURL());
    return urls;
}

} // namespace

LHBaseColumnViewControllerReturnItemsToPerformActionsOn::
    LHBaseColumnViewControllerReturnItemsToPerformActionsOn(QObject *parent)
    : LHBaseDirectoryDisplayViewController(parent)
{ }

LHBaseColumnViewControllerReturnItemsToPerformActionsOn::
    ~LHBaseColumnViewControllerReturnItemsToPerformActionsOn()
{
    if (m_browser)
        m_browser->setDelegate({});
}

LHFileURLImageBrowserItemArray
LHBaseColumnViewControllerReturnItemsToPerformActionsOn::itemsToPerformMenuActionsForCurrentState()
    const
{
    if (!m_browser)
        return {};
    const qint64 clickedColumn = m_browser->clickedColumn();
    const qint64 clickedRow = m_browser->clickedRow();
    const qint64 selectedColumn = m_browser->selectedColumn();
    if (clickedColumn == -1 && selectedColumn == -1)
        return {};

    if (clickedColumn == -1 || clickedRow == -1 || clickedColumn == selectedColumn) {
        platform::IndexSet rows = m_browser->selectedRowIndexesInColumn(selectedColumn);
        if (clickedRow != -1 && !rows.containsIndex(clickedRow))
            rows = platform::IndexSet(clickedRow);
        if (rows.isEmpty())
            return {};
        const LHFileURLImageBrowserItemPtr parent =
            m_browser->parentForItemsInColumn(selectedColumn);
        if (!parent || !parent->hasLoadedChildren())
            return {};
        const auto children = parent->children();
        if (!children || rows.lastIndex() >= qint64(children->count()))
            return {};
        LHFileURLImageBrowserItemArray items;
        items.reserve(rows.count());
        for (const qint64 row : rows)
            items.append(children->at(row));
        return items;
    }

    // A right click in another column than the selected one acts on that row alone.
    if (clickedColumn > m_browser->lastColumn())
        return {};
    const LHFileURLImageBrowserItemPtr parent = m_browser->parentForItemsInColumn(clickedColumn);
    if (!parent || !parent->hasLoadedChildren())
        return {};
    const auto children = parent->children();
    if (!children || clickedRow < 0 || clickedRow >= qint64(children->count()))
        return {};
    return {children->at(clickedRow)};
}

QWidget *LHBaseColumnViewControllerReturnItemsToPerformActionsOn::mainControlView() const
{
    return m_browser;
}

bool LHBaseColumnViewControllerReturnItemsToPerformActionsOn::hasSelectedItems() const
{
    return !itemsToPerformMenuActionsForCurrentState().isEmpty();
}

quint64 LHBaseColumnViewControllerReturnItemsToPerformActionsOn::numberOfSelectedItems() const
{
    return quint64(itemsToPerformMenuActionsForCurrentState().size());
}

std::optional<QList<QUrl>>
LHBaseColumnViewControllerReturnItemsToPerformActionsOn::updateFileURLsForOpenWithContext(
    LHFileMenu *)
{
    return columnItemsRuleUrlsOfItems(itemsToPerformMenuActionsForCurrentState());
}

std::optional<bool>
LHBaseColumnViewControllerReturnItemsToPerformActionsOn::shouldDisplayFileMenu(LHFileMenu *menu)
{
    if (menu && menu == rightClickMenu())
        return hasSelectedItems();
    if (menu && menu == noSelectionRightClickMenu())
        return true;
    return false;
}

std::optional<bool>
LHBaseColumnViewControllerReturnItemsToPerformActionsOn::shouldDisplayMenuItemForActionType(
    qint64 type, LHFileMenu *menu)
{
    if (type == LHFileMenuActionTypeOpen) {
        const LHFileURLImageBrowserItemArray items = itemsToPerformMenuActionsForCurrentState();
        if (items.size() == 1 && items.first() &&
            items.first()->doesFileURLRepresentDirectoryButNotPackage())
            return false;
    }
    return LHBaseDirectoryDisplayViewController::shouldDisplayMenuItemForActionType(type, menu);
}

std::optional<QStringList> LHBaseColumnViewControllerReturnItemsToPerformActionsOn::
    preselectedFinderTagTypesForFinderTagMenuItem(LHFileMenu *)
{
    const LHFileURLImageBrowserItemArray items = itemsToPerformMenuActionsForCurrentState();
    if (items.isEmpty() || !items.first() ||
        !LHFileURLImageBrowserItem::doItemsHaveTheSameFileTagNames(items))
        return std::nullopt;
    return items.first()->fileTagNames();
}

std::optional<bool>
LHBaseColumnViewControllerReturnItemsToPerformActionsOn::shouldUpdateMenuItemTitleForActionType(
    qint64 type, const QString &, LHFileMenu *)
{
    return type == LHFileMenuActionTypeShowInFinder && hasSelectedItems();
}

QString LHBaseColumnViewControllerReturnItemsToPerformActionsOn::updateMenuItemTitleForActionType(
    qint64 type, LHFileMenu *)
{
    if (type != LHFileMenuActionTypeShowInFinder)
        return {};
    const LHFileURLImageBrowserItemArray items = itemsToPerformMenuActionsForCurrentState();
    if (items.isEmpty())
        return {};
    return areAllFilesDirectoriesButNotPackages(columnItemsRuleUrlsOfItems(items))
        ? LHFMAK_LocalizedString(QStringLiteral("Open in Finder Window"))
        : LHFMAK_LocalizedString(QStringLiteral("Show in Finder"));
}
