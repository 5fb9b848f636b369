// The directory tree as a Qt item model, for the list view's outline: top-level rows are the
// tree's root list (filtered while a search filter has results), a folder row's rows are its
// item's children. Each index's internal pointer is its file item.
//
// The model keeps its own copy of the rows it has shown (the item lists of the top level and of
// every folder whose rows were fetched, with a child-to-parent map), because the tree changes its
// lists first and tells the outline view afterwards. It follows the tree only through the calls
// the list outline view forwards to it (reloadData(), reloadItem(),
// insertItemsAtIndexesInParent()), which turn into Qt's row signals. Main thread.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileURLImageBrowserItem.h"

#include "platform/runtime/IndexSet.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QStringList>

class LHDirectoryTree;
class LHDraggingInfo;

// Posted on the default centre by the list outline view when it expands a row; the object is
// the view as an LHDirectoryTreeListOutlineView pointer.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char NSOutlineViewItemDidExpandNotification[];
// User-info key of that notification: the expanded item (an LHFileURLImageBrowserItemPtr).
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char NSOutlineViewItemDidExpandItemUserInfoKey[];

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeOutlineDataSource
    : public QAbstractItemModel
{
    Q_OBJECT

public:
    // The role under which the "Name" column gives its item (an LHFileURLImageBrowserItemPtr).
    static constexpr int ItemRole = Qt::UserRole;
    static constexpr const char *NameColumnIdentifier = "Name";

    // The tree owns the model.
    explicit LHDirectoryTreeOutlineDataSource(LHDirectoryTree *tree);
    ~LHDirectoryTreeOutlineDataSource() override;

    LHDirectoryTree *tree() const { return m_tree; }

    // The outline's columns, by identifier, in order; just "Name" until set.
    QStringList columnIdentifiers() const { return m_columnIdentifiers; }
    void setColumnIdentifiers(const QStringList &identifiers);

    // A detached model shows no rows (the tree is no outline's data source any more).
    bool isAttached() const { return m_attached; }
    void setAttached(bool attached);

    // The item of a row; null for the top level and for an index of another model.
    LHFileURLImageBrowserItemPtr itemForIndex(const QModelIndex &index) const;
    // Invalid when the item has no row now.
    QModelIndex indexForItem(const LHFileURLImageBrowserItemPtr &item, int column = 0) const;

    // What the list outline view forwards. A reload reads the tree again for every level whose
    // rows were fetched, keeping the rows of items that are still there (and so what a view has
    // expanded or selected); folders that stopped being expandable lose their rows.
    void reloadData();
    // The row's cells, and with `reloadChildren` its rows; a null or root item reloads all.
    void reloadItem(const LHFileURLImageBrowserItemPtr &item, bool reloadChildren);
    // The tree's children of `parent` now at `indexes` are new (a null parent is the top level).
    // Nothing for a folder whose rows were not fetched yet: they are read when they are.
    void insertItemsAtIndexesInParent(const platform::IndexSet &indexes,
                                      const LHFileURLImageBrowserItemPtr &parent);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A column's title is its identifier.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Drags and drops go to the tree, which hands them on to its data event source.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

private:
    using Item = LHFileURLImageBrowserItem;

    // The shown rows of one level, with each item's row found by hash.
    struct Rows
    {
        LHFileURLImageBrowserItemArray items;
        mutable QHash<const Item *, int> rowOf;
        mutable bool rowOfIsValid = false;
        int rowOfItem(const Item *item) const;
        void forgetRowOf();
    };

    const Item *levelKey(const LHFileURLImageBrowserItemPtr &item) const;
    const Rows *rowsOf(const Item *parent) const;
    QModelIndex indexOfLevel(const Item *parent) const;
    bool isExpandable(const Item *item) const;
    // The tree's children of a level, asked the way the outline view asks.
    LHFileURLImageBrowserItemArray childrenFromTree(const Item *parent) const;
    // Reads the tree again for `start`'s level and every fetched level below it.
    void reloadLevels(const Item *start);
    // Whether the tree's sort and filter let folders open in place at all.
    bool treeAllowsDisclosure() const;
    // One level: the rows that went are removed and the new ones inserted, in place.
    void resyncLevel(const Item *parent, const QModelIndex &parentIndex);
    // The level's rows go and it counts as not fetched.
    void dropLevel(const Item *parent, const QModelIndex &parentIndex);
    void removeShownRows(const Item *parent, const QModelIndex &parentIndex, int first, int last);
    void insertShownRows(const Item *parent, const QModelIndex &parentIndex, int at,
                         const LHFileURLImageBrowserItemArray &items);
    // The level's rows put in `order` (the same items) as one layout change.
    void reorderShownRows(const Item *parent, const QModelIndex &parentIndex,
                          const LHFileURLImageBrowserItemArray &order);
    // Forgets what is known of the items below `parent`, and of `parent`'s level itself.
    void forgetLevel(const Item *parent);
    void forgetItem(const Item *item);
    void clearAll();
    void fillTopLevel();
    void emitRowsChanged(const QModelIndex &parentIndex, int first, int last);
    // The drop's target item (null for the top level) and what the tree is told of the drag;
    // false where the drop has no place here.
    bool dropTarget(const QMimeData *data, Qt::DropAction action, const QModelIndex &parent,
                    LHFileURLImageBrowserItemPtr &item, LHDraggingInfo &info) const;

    LHDirectoryTree *m_tree = nullptr;
    QStringList m_columnIdentifiers;
    bool m_attached = true;
    // By parent item; the top level under null.
    QHash<const Item *, Rows> m_levels;
    QHash<const Item *, const Item *> m_parentOf;
    // Answers of the tree, kept until the row is reloaded, as a view keeps its disclosure.
    mutable QHash<const Item *, bool> m_expandable;
    // treeAllowsDisclosure() when the kept answers were last checked.
    bool m_treeAllowedDisclosure = true;
    // Whether the tree's sort has a comparator, kept for the policy and folders-on-top switch
    // it was asked for: a view laying out 100,000 rows asks once per row.
    mutable bool m_sortedKnown = false;
    mutable qint64 m_sortedPolicy = 0;
    mutable bool m_sortedFoldersOnTop = false;
    mutable bool m_sortedHasComparator = false;
};
