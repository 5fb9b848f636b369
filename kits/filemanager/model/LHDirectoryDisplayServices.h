// What a directory tree asks of the views that show it: the display controllers, the list
// outline, the column browser and the icon grid's controller. The higher layers implement these;
// the tree holds each of them weakly and treats a missing view as showing nothing.
// The list's outline widget (listcolumn/LHFileManagerListOutlineView) implements the outline
// interface below; the browser is a stand-in until the column view is built.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include "LHFileURLImageBrowserItem.h"

#include "platform/runtime/IndexSet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QAbstractItemModel;
class LHImageBrowserCollectionView;

// What the tree asks of a display controller (the list, column and icon controllers). Their
// common base, LHDirectoryTreeDisplayController, lives in the display layer and implements it.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeDisplayController
{
public:
    virtual ~LHDirectoryTreeDisplayController();

    // Whether the browser pane shows this controller at the moment.
    virtual bool isActiveViewController() const = 0;
    // Selects those of `items` that the view shows; true when a selection was made.
    virtual bool attemptToSelectItems(const LHFileURLImageBrowserItemArray &items) = 0;
    // Sets the selection status text; -1 for either number clears it.
    virtual void _updateStatusDisplayStringWithNumberOfItems(qint64 numberOfItems,
                                                             qint64 numberOfSelectedItems) = 0;
    // The attributes of the files at `urls` changed.
    virtual void
    receivedMetadataChangeEventForItemsAtURLs(const QList<QUrl> &urls, bool rootLevel,
                                              bool hadOtherTypesOfChangesRequiringReload) = 0;
};

// What the tree asks of the list view's outline. Items are file items; the top level is the
// tree's root item.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeListOutlineView
{
public:
    virtual ~LHDirectoryTreeListOutlineView();

    // Each reload is followed by "LHFileManagerListOutlineViewDidReloadDataNotification".
    virtual void reloadData() = 0;
    virtual void reloadItem(const LHFileURLImageBrowserItemPtr &item, bool reloadChildren) = 0;
    // Reloads and selects again the rows the selected items still have (1 to 5,000 of them).
    virtual void reloadDataAndAttemptToPreserveSelectedItems() = 0;
    virtual bool hasDraggingSession() const = 0;
    // An inline rename is open.
    virtual bool inEditingSession() const = 0;
    // The list view controller that owns the outline; null when gone.
    virtual LHDirectoryTreeDisplayController *directoryViewController() const = 0;

    virtual void setDataSource(QAbstractItemModel *dataSource) = 0;
    // -1 when the item has no row.
    virtual qint64 rowForItem(const LHFileURLImageBrowserItemPtr &item) const = 0;
    virtual bool isItemExpanded(const LHFileURLImageBrowserItemPtr &item) const = 0;
    virtual void beginUpdates() = 0;
    virtual void endUpdates() = 0;
    // Null `parent` is the top level.
    virtual void insertItemsAtIndexesInParent(const platform::IndexSet &indexes,
                                              const LHFileURLImageBrowserItemPtr &parent) = 0;
    virtual qint64 numberOfRows() const = 0;
    virtual platform::IndexSet selectedRowIndexes() const = 0;

    virtual void setHidden(bool hidden) = 0;
    virtual bool isHidden() const = 0;
    // Hidden itself or through an ancestor.
    virtual bool isHiddenOrHasHiddenAncestor() const = 0;
    // The window's first responder is a text field or a text view (a rename, a search field).
    virtual bool isWindowFirstResponderATextFieldOrTextView() const = 0;
    virtual void makeFirstResponder() = 0;
};

// The column view's browser. Column parents are file items compared by identity.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileSystemBrowser
{
public:
    virtual ~LHFileSystemBrowser();

    // The first loaded column whose parent item is that very object; -1 when none.
    virtual qint64
    columnIndexForParentItemPointerCompare(const LHFileURLImageBrowserItemPtr &item) const = 0;
    virtual void reloadColumn(qint64 column) = 0;
    virtual void loadColumnZero() = 0;
    virtual void forceReloadEveryColumnAndInvalidateChildrenCache(bool invalidate) = 0;
    // An inline rename is open.
    virtual bool inEditingSession() const = 0;
    // The column view controller that owns the browser; null when gone.
    virtual LHDirectoryTreeDisplayController *directoryViewController() const = 0;
    virtual void setHidden(bool hidden) = 0;
    virtual bool isHidden() const = 0;
};

// The icon view controller attached to an icon grid, kept by the grid through a weak holder so
// that the grid's kit needs to know nothing of display controllers. Null when none was set.
LHFILEMANAGERAPPLICATIONKIT_EXPORT LHDirectoryTreeDisplayController *
lhfmk_directoryViewController(const LHImageBrowserCollectionView *grid);
LHFILEMANAGERAPPLICATIONKIT_EXPORT void
lhfmk_setDirectoryViewController(LHImageBrowserCollectionView *grid,
                                 LHDirectoryTreeDisplayController *controller);

// A weak reference to an object known through one of the interfaces above: when the object is
// a QObject, the reference clears itself when the object is destroyed.
template<typename T>
class LHWeakViewReference
{
public:
    LHWeakViewReference() = default;
    LHWeakViewReference(T *object) { reset(object); }
    void reset(T *object)
    {
        m_object = object;
        m_guard = dynamic_cast<QObject *>(object);
        m_tracked = !m_guard.isNull();
    }
    T *get() const { return m_tracked && m_guard.isNull() ? nullptr : m_object; }
    explicit operator bool() const { return get() != nullptr; }

private:
    T *m_object = nullptr;
    QPointer<QObject> m_guard;
    bool m_tracked = false;
};
