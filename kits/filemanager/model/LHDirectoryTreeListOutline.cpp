// The directory tree as the data source of the list view's outline: attaching to an outline
// view, the rows it shows (through the tree's Qt model), and the title-editing and drag-and-drop
// calls that the tree hands on to the outline's data event source.

#include "LHDirectoryTree.h"

#include "LHDirectoryTreeOutlineDataSource.h"
#include "LHFileURLImageBrowserItem_RootTreeItem.h"

LHDirectoryTreeFileManagerListOutlineViewDataEventSource::
    ~LHDirectoryTreeFileManagerListOutlineViewDataEventSource() = default;

namespace {

// The top level has two spellings, a null item and the root item itself, and both lead to the same
// rows. When this returns false the item is known to be non-null, which is why the row methods
// below use it without a check of their own. When it returns true they go through _rootItem
// instead, so the root item must exist before rows are asked for.
bool isTopLevel(const LHDirectoryTree &tree, const LHFileURLImageBrowserItemPtr &item)
{
    return !item || item == tree.rootItem();
}

} // namespace

// Attaching

LHDirectoryTreeOutlineDataSource *LHDirectoryTree::outlineDataSource()
{
    // Made on first use and then kept, so a later attachment hands out the same model. The model
    // is given a plain pointer to the tree.
    if (!m_outlineDataSource)
        m_outlineDataSource = std::shared_ptr<LHDirectoryTreeOutlineDataSource>(
            new LHDirectoryTreeOutlineDataSource(this));
    return m_outlineDataSource.get();
}

// Can be called again with another view, or with null. A repeat call replaces the expansion
// observer rather than adding a second one, which would handle one expansion twice. With null the
// model is still made and marked attached, but nothing is observed.
void LHDirectoryTree::registerTreeAsDatasourceOfOutlineView(
    LHDirectoryTreeListOutlineView *outlineView)
{
    setOutlineView(outlineView);
    LHDirectoryTreeOutlineDataSource *model = outlineDataSource();
    // Attached before the view receives it, so that a view that reads its rows as soon as it gets
    // a data source finds them there.
    model->setAttached(true);
    if (outlineView)
        outlineView->setDataSource(model);

    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // Removed ahead of the null check below, so that a call with null also ends the observation of
    // the previous view.
    center.removeObserver(m_outlineViewDidExpandObserver);
    m_outlineViewDidExpandObserver = {};
    // Remembers which view the observer belongs to; unregistering compares against it before
    // removing the observer.
    m_observedOutlineView = outlineView;
    if (!outlineView)
        return;
    // The callback outlives this call, so it holds the tree weakly and does not keep it alive.
    // This relies on the tree being owned by a shared_ptr: otherwise the weak pointer is empty and
    // expansions go unnoticed.
    const std::weak_ptr<LHDirectoryTree> weak = weak_from_this();
    // Owned by the model, so that it ends with the tree.
    m_outlineViewDidExpandObserver = center.addObserver(
        QString::fromLatin1(NSOutlineViewItemDidExpandNotification), outlineView,
        [weak](const platform::Notification &notification) {
            if (const auto tree = weak.lock())
                tree->outlineViewDidExpandItemNotification(notification);
        },
        model);
}

// The argument decides just whether the expansion observer goes. The descendant observer, the
// model's attachment and the stored view's data source are dropped whatever is passed, null
// included.
void LHDirectoryTree::unregisterTreeAsDatasourceOfOutlineView(
    LHDirectoryTreeListOutlineView *outlineView)
{
    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(m_descendantChangesObserver);
    m_descendantChangesObserver = {};
    if (outlineView && outlineView == m_observedOutlineView) {
        center.removeObserver(m_outlineViewDidExpandObserver);
        m_outlineViewDidExpandObserver = {};
        m_observedOutlineView = nullptr;
    }
    // Whoever still holds the model sees no rows either.
    if (m_outlineDataSource)
        m_outlineDataSource->setAttached(false);
    // The data source is taken away before the reload, so that the reload finds no rows to show.
    // The stored view pointer is not reset here.
    if (LHDirectoryTreeListOutlineView *stored = this->outlineView()) {
        stored->setDataSource(nullptr);
        stored->reloadData();
    }
}

void LHDirectoryTree::outlineViewDidExpandItemNotification(
    const platform::Notification &notification)
{
    LHDirectoryTreeListOutlineView *view = outlineView();
    // Compared by address with the view stored now, which may have changed since the observer was
    // added; a notice from another view is ignored.
    if (!view || notification.object != static_cast<const void *>(view))
        return;
    // The item travels inside a QVariant. A missing key or a value of another type yields a null
    // pointer, which the next check turns away.
    const auto item =
        notification.userInfo.value(QLatin1String(NSOutlineViewItemDidExpandItemUserInfoKey))
            .value<LHFileURLImageBrowserItemPtr>();
    if (!item)
        return;
    // The item joins the group first, so that the check of the processing flag runs with the item
    // already counted in.
    addItemToColumnsWithLoadedChildrenGroup(item);
    doSetIsProcessingFlagToNoIfAllConditionsAreMetIfNotSetToYes();
}

// Rows

qint64
LHDirectoryTree::outlineViewNumberOfChildrenOfItem(LHDirectoryTreeListOutlineView *outlineView,
                                                   const LHFileURLImageBrowserItemPtr &item)
{
    if (isTopLevel(*this, item)) {
        const auto children = _rootItem->children();
        return children ? children->count() : 0;
    }
    // The tree's policy is passed down before the children are read, so that the count follows the
    // current setting. outlineViewChildOfItem does not pass it on, so a folder's count should be
    // asked before its children.
    item->setIncludeHiddenFilesPolicy(includeHiddenFilesPolicy());
    // A folder a drag opens shows its children without an expansion notice.
    if (outlineView && outlineView->hasDraggingSession())
        addItemToColumnsWithLoadedChildrenGroup(item);
    // Read last, after the policy and the drag case have had their effect. A missing list counts
    // as no rows.
    const auto children = item->children();
    return children ? children->count() : 0;
}

LHFileURLImageBrowserItemPtr
LHDirectoryTree::outlineViewChildOfItem(LHDirectoryTreeListOutlineView *, qint64 index,
                                        const LHFileURLImageBrowserItemPtr &item)
{
    const auto children = isTopLevel(*this, item) ? _rootItem->children() : item->children();
    // The list may have shrunk since the view asked for its count. With three children, indexes 0
    // to 2 give an item, while -1 and 3 give null.
    if (!children || index < 0 || index >= children->count())
        return nullptr;
    return children->at(index);
}

// More than a query: a yes also makes the tree the item's children loader delegate, so that the
// tree is in place before the folder is opened. Items that are refused are left untouched.
bool LHDirectoryTree::outlineViewIsItemExpandable(LHDirectoryTreeListOutlineView *,
                                                  const LHFileURLImageBrowserItemPtr &item)
{
    if (isTopLevel(*this, item))
        return false;
    // Arranged or filtered results are shown as a flat list. The filter counts from the moment a
    // predicate is set, even while its run is still under way.
    if (comparatorForCurentArrangeFilesPolicy() || areCurrentResultsFiltered())
        return false;
    if (!item->doesFileURLRepresentDirectoryButNotPackage() ||
        item->isFileURLCurrentlyBeingCopied())
        return false;
    // shared_from_this throws if no shared_ptr owns the tree, so the tree must be held by one
    // before rows are queried.
    item->setChildrenLoaderDelegate(shared_from_this());
    return true;
}

LHFileURLImageBrowserItemPtr LHDirectoryTree::outlineViewObjectValueForTableColumnByItem(
    LHDirectoryTreeListOutlineView *, const QString &columnIdentifier,
    const LHFileURLImageBrowserItemPtr &item)
{
    // The value of a name cell is the whole item, not its text; other columns get null.
    if (columnIdentifier != QLatin1String(LHDirectoryTreeOutlineDataSource::NameColumnIdentifier))
        return nullptr;
    return isTopLevel(*this, item) ? rootItem() : item;
}

// Handed on to the data event source

bool LHDirectoryTree::outlineViewShouldBeginEditingTitleForRowAtIndex(
    LHDirectoryTreeListOutlineView *outlineView, qint64 row)
{
    auto *source = outlineViewDataEventSource();
    // The pattern of all the calls below: the source is optional, and so is each of its methods,
    // so both are checked before the call. Where a result is due, a fixed answer stands in; here
    // it is a refusal, so no editor opens.
    if (!source || !source->respondsToOutlineViewShouldBeginEditingTitleForRowAtIndex())
        return false;
    return source->outlineViewShouldBeginEditingTitleForRowAtIndex(outlineView, row);
}

bool LHDirectoryTree::outlineViewCommitEditingTitleForRowAtIndex(
    LHDirectoryTreeListOutlineView *outlineView, const QString &title, qint64 row)
{
    auto *source = outlineViewDataEventSource();
    if (!source || !source->respondsToOutlineViewCommitEditingTitleForRowAtIndex())
        return false;
    return source->outlineViewCommitEditingTitleForRowAtIndex(outlineView, title, row);
}

void LHDirectoryTree::outlineViewFinishedEditingTitleForRowAtIndexDidCommit(
    LHDirectoryTreeListOutlineView *outlineView, qint64 row, bool didCommit)
{
    auto *source = outlineViewDataEventSource();
    if (!source || !source->respondsToOutlineViewFinishedEditingTitleForRowAtIndexDidCommit())
        return;
    // The source hears of the end first, while the row number still fits the list that was edited;
    // the changes applied afterwards may move rows.
    source->outlineViewFinishedEditingTitleForRowAtIndexDidCommit(outlineView, row, didCommit);
    // The rename is over: what was held back meanwhile is applied now.
    browserOrOutlineEditingSessonFinished();
}

QString LHDirectoryTree::outlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress(
    LHDirectoryTreeListOutlineView *outlineView, qint64 row)
{
    auto *source = outlineViewDataEventSource();
    // An empty identifier stands for no column to edit.
    if (!source ||
        !source->respondsToOutlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress())
        return {};
    return source->outlineViewIdentifierForEditableColumnForSelectedRowWithReturnKeyPress(
        outlineView, row);
}

LHPasteboardWriter
LHDirectoryTree::outlineViewPasteboardWriterForItem(LHDirectoryTreeListOutlineView *outlineView,
                                                    const LHFileURLImageBrowserItemPtr &item)
{
    auto *source = outlineViewDataEventSource();
    if (!source || !source->respondsToOutlineViewPasteboardWriterForItem())
        return {};
    return source->outlineViewPasteboardWriterForItem(outlineView, item);
}

void LHDirectoryTree::outlineViewDraggingSessionWillBeginAtPointForItems(
    LHDirectoryTreeListOutlineView *outlineView, LHDraggingSession *session,
    const QPointF &screenPoint, const LHFileURLImageBrowserItemArray &items)
{
    auto *source = outlineViewDataEventSource();
    if (source && source->respondsToOutlineViewDraggingSessionWillBeginAtPointForItems())
        source->outlineViewDraggingSessionWillBeginAtPointForItems(outlineView, session,
                                                                   screenPoint, items);
}

void LHDirectoryTree::outlineViewDraggingSessionEndedAtPointOperation(
    LHDirectoryTreeListOutlineView *outlineView, LHDraggingSession *session,
    const QPointF &screenPoint, platform::DragOperation operation)
{
    auto *source = outlineViewDataEventSource();
    if (source && source->respondsToOutlineViewDraggingSessionEndedAtPointOperation())
        source->outlineViewDraggingSessionEndedAtPointOperation(outlineView, session, screenPoint,
                                                                operation);
}

platform::DragOperation LHDirectoryTree::
    outlineViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation(
        LHDirectoryTreeListOutlineView *outlineView, LHDraggingSession *session,
        LHDraggingContext context, platform::DragOperation proposed)
{
    auto *source = outlineViewDataEventSource();
    // Without an answer from the source the proposed operation passes through unchanged, so the
    // drag keeps what it was offered. The drop side below does the opposite: a proposed move stays
    // a move here, but validation without a source gives DragOperationNone.
    if (!source ||
        !source
             ->respondsToOutlineViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation())
        return proposed;
    return source
        ->outlineViewDraggingSessionSourceOperationMaskForDraggingContextProposedDragOperation(
            outlineView, session, context, proposed);
}

bool LHDirectoryTree::outlineViewIgnoreModifierKeysForDraggingSession(
    LHDirectoryTreeListOutlineView *outlineView, LHDraggingSession *session)
{
    auto *source = outlineViewDataEventSource();
    if (!source || !source->respondsToOutlineViewIgnoreModifierKeysForDraggingSession())
        return false;
    return source->outlineViewIgnoreModifierKeysForDraggingSession(outlineView, session);
}

platform::DragOperation LHDirectoryTree::outlineViewValidateDropProposedItemProposedChildIndex(
    LHDirectoryTreeListOutlineView *outlineView, const LHDraggingInfo &info,
    const LHFileURLImageBrowserItemPtr &item, qint64 childIndex)
{
    auto *source = outlineViewDataEventSource();
    // A drop needs the source's consent, so silence means no operation.
    if (!source || !source->respondsToOutlineViewValidateDropProposedItemProposedChildIndex())
        return platform::DragOperationNone;
    return source->outlineViewValidateDropProposedItemProposedChildIndex(outlineView, info, item,
                                                                         childIndex);
}

bool LHDirectoryTree::outlineViewAcceptDropItemChildIndex(
    LHDirectoryTreeListOutlineView *outlineView, const LHDraggingInfo &info,
    const LHFileURLImageBrowserItemPtr &item, qint64 childIndex)
{
    auto *source = outlineViewDataEventSource();
    // Checked separately from validation: a source may answer that and still lack this method, and
    // then the drop is reported as not accepted.
    if (!source || !source->respondsToOutlineViewAcceptDropItemChildIndex())
        return false;
    return source->outlineViewAcceptDropItemChildIndex(outlineView, info, item, childIndex);
}

void LHDirectoryTree::outlineViewConcludeDragOperation(LHDirectoryTreeListOutlineView *outlineView,
                                                       const LHDraggingInfo &info)
{
    auto *source = outlineViewDataEventSource();
    // Nothing is returned to the view, so a source without this method is passed over silently, as
    // in the call that follows.
    if (source && source->respondsToOutlineViewConcludeDragOperation())
        source->outlineViewConcludeDragOperation(outlineView, info);
}

void LHDirectoryTree::outlineViewDraggingEnded(LHDirectoryTreeListOutlineView *outlineView,
                                               const LHDraggingInfo &info)
{
    auto *source = outlineViewDataEventSource();
    if (source && source->respondsToOutlineViewDraggingEnded())
        source->outlineViewDraggingEnded(outlineView, info);
}
