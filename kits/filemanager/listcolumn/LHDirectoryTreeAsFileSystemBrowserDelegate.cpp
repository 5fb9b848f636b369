#include "LHDirectoryTreeAsFileSystemBrowserDelegate.h"

#include "LHFileSystemBrowser.h"
#include "LHFileSystemBrowserCell.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/StringExtras.h"
#include "filemanager/operations/LHFileRenamePlan.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"

LHFileSystemBrowserDelegate::~LHFileSystemBrowserDelegate() = default;

LHFileURLImageBrowserItemArray
LHFileSystemBrowserDelegate::childrenAtIndexes(LHFileSystemBrowserView *browser,
                                               const platform::IndexSet &indexes,
                                               const LHFileURLImageBrowserItemPtr &item)
{
    LHFileURLImageBrowserItemArray items;
    items.reserve(indexes.count());
    for (const qint64 index : indexes)
        if (LHFileURLImageBrowserItemPtr each = child(browser, index, item))
            items.append(std::move(each));
    return items;
}

LHDirectoryTreeFileSystemBrowserDelegate::~LHDirectoryTreeFileSystemBrowserDelegate() = default;

LHDirectoryTreeAsFileSystemBrowserDelegate::Ptr
LHDirectoryTreeAsFileSystemBrowserDelegate::forTree(const LHDirectoryTree::Ptr &tree)
{
    if (!tree)
        return nullptr;
    std::shared_ptr<void> &slot = tree->fileSystemBrowserDelegateState();
    if (!slot)
        slot =
            std::make_shared<LHDirectoryTreeAsFileSystemBrowserDelegate>(ConstructionTag(), tree);
    return std::static_pointer_cast<LHDirectoryTreeAsFileSystemBrowserDelegate>(slot);
}

LHDirectoryTreeAsFileSystemBrowserDelegate::LHDirectoryTreeAsFileSystemBrowserDelegate(
    ConstructionTag, const LHDirectoryTree::Ptr &tree)
    : m_tree(tree)
{ }

LHDirectoryTreeAsFileSystemBrowserDelegate::~LHDirectoryTreeAsFileSystemBrowserDelegate()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_fieldEditorObserver);
}

// ---- registration ----

void LHDirectoryTreeAsFileSystemBrowserDelegate::registerTreeAsDelegateOfBrowser(
    LHFileSystemBrowserView *browser)
{
    m_browser = browser;
    if (const auto owner = tree())
        owner->setBrowser(browser);
    if (browser)
        browser->setDelegate(weak_from_this());
    platform::NotificationCenter::defaultCenter().removeObserver(m_fieldEditorObserver);
    std::weak_ptr<LHDirectoryTreeAsFileSystemBrowserDelegate> weak = weak_from_this();
    m_fieldEditorObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LHFileSystemBrowserCellSetUpFieldEditorAttributesNotification), nullptr,
        [weak](const platform::Notification &note) {
            if (const auto self = weak.lock())
                self->fileSystemBrowserCellDidSetUpFieldEditorAttributesNotification(note);
        });
}

void LHDirectoryTreeAsFileSystemBrowserDelegate::unregisterTreeAsDelegateOfBrowser(
    LHFileSystemBrowserView *browser)
{
    Q_UNUSED(browser);
    platform::NotificationCenter::defaultCenter().removeObserver(m_fieldEditorObserver);
    m_fieldEditorObserver = platform::ObserverToken();
    if (m_browser) {
        m_browser->setDelegate({});
        m_browser->loadColumnZero();
        m_browser->setInEditingSession(false);
    }
}

// ---- editing ----

void LHDirectoryTreeAsFileSystemBrowserDelegate::setInEditingSession(bool editing)
{
    const bool wasEditing = m_inEditingSession.exchange(editing);
    if (m_browser)
        m_browser->setInEditingSession(editing);
    if (!editing && wasEditing) {
        if (const auto owner = tree())
            owner->browserOrOutlineEditingSessonFinished();
    }
}

void LHDirectoryTreeAsFileSystemBrowserDelegate::
    fileSystemBrowserCellDidSetUpFieldEditorAttributesNotification(
        const platform::Notification &notification)
{
    // All tabs share one window here, so the window alone would let a rename in another tab
    // hold back this tree's changes: only a cell of this tree's own browser counts.
    const auto *cell = static_cast<const BaseFileSystemBrowserCell *>(notification.object);
    if (!cell || !m_browser)
        return;
    const QWidget *view = cell->controlView();
    if (view && (view == m_browser || m_browser->isAncestorOf(view)))
        setInEditingSession(true);
}

void LHDirectoryTreeAsFileSystemBrowserDelegate::doShowBrowserAlertWithTitle(
    const QString &title, const QString &informativeText)
{
    platform::Alert alert;
    if (!title.isNull())
        alert.setMessageText(title);
    if (!informativeText.isNull())
        alert.setInformativeText(informativeText);
    alert.setFloating(true);
    alert.runModal();
}

void LHDirectoryTreeAsFileSystemBrowserDelegate::endEdit(LHFileSystemBrowserView *browser)
{
    setInEditingSession(false);
    if (auto *delegate = browserDelegate();
        delegate && delegate->respondsToBrowserEditingSessionFinished())
        delegate->browserEditingSessionFinished(browser);
}

void LHDirectoryTreeAsFileSystemBrowserDelegate::setObjectValue(
    LHFileSystemBrowserView *browser, const QString &name, const LHFileURLImageBrowserItemPtr &item)
{
    const bool aborted = browser &&
        browser
            ->controllerShouldAbortEditingSessionBrowserBecauseEditingGoodsArePrivateAPIButWeWillNotLetNSBrowserLimitationsDestroyUs();
    if (!item || aborted) {
        endEdit(browser);
        return;
    }
    if (name.startsWith(QLatin1Char('.'))) {
        platform::beep();
        doShowBrowserAlertWithTitle(
            LHFMAK_LocalizedString(
                QStringLiteral("COULD_NOT_RENAME_FILE_NAME_BEGINS_WITH_DOT_CHOOSE_ANOTHER_NAME")),
            QString());
        endEdit(browser);
        return;
    }
    if (isStringAllWhitespace(name) || name == item->fileTitle()) {
        endEdit(browser);
        return;
    }
    if (lhfm_isInvalidFileName(name)) {
        platform::beep();
        doShowBrowserAlertWithTitle(
            LHFMAK_LocalizedString(QStringLiteral("Invalid Filename")),
            LHFMAK_LocalizedString(QStringLiteral(
                "Try using a name with fewer characters, or with no punctuation marks.")));
        endEdit(browser);
        return;
    }
    // A displayed name is the stored name here: it goes on as typed.
    if (auto *delegate = browserDelegate())
        delegate->setObjectValue(browser, name, item);
    endEdit(browser);
}

// ---- data ----

LHFileURLImageBrowserItemPtr
LHDirectoryTreeAsFileSystemBrowserDelegate::rootItemForBrowser(LHFileSystemBrowserView *)
{
    const auto owner = tree();
    return owner ? owner->rootItem() : nullptr;
}

qint64 LHDirectoryTreeAsFileSystemBrowserDelegate::numberOfChildrenOfItem(
    LHFileSystemBrowserView *, const LHFileURLImageBrowserItemPtr &item)
{
    const auto owner = tree();
    if (!owner || !item)
        return 0;
    item->setIncludeHiddenFilesPolicy(owner->includeHiddenFilesPolicy());
    item->setArrangeFilesPolicy(owner->arrangeFilesPolicy());
    const auto children = item->children();
    return children ? children->count() : 0;
}

namespace {

// A child as the columns show it: inside a folder opened through an alias, it knows so.
LHFileURLImageBrowserItemPtr childShownIn(LHFileURLImageBrowserItemPtr item,
                                          const LHFileURLImageBrowserItemPtr &parent)
{
    if (!item->originalURLIfAliasDirectoryOrNil().isEmpty())
        return item;
    const bool expanded = parent->isItemExpandedInColumnViewFromAliasDirectory();
    item->setIsItemExpandedInColumnViewFromAliasDirectory(expanded);
    if (expanded) {
        LHFileURLImageBrowserItemPtr backRef;
        if (!parent->originalURLIfAliasDirectoryOrNil().isEmpty())
            backRef = parent;
        else
            backRef = parent->rootAliasDirectoryItemExpandedBackRef();
        item->setRootAliasDirectoryItemExpandedBackRef(backRef ? backRef : parent);
    }
    return item;
}

} // namespace

LHFileURLImageBrowserItemPtr
LHDirectoryTreeAsFileSystemBrowserDelegate::child(LHFileSystemBrowserView *, qint64 index,
                                                  const LHFileURLImageBrowserItemPtr &parent)
{
    if (!parent)
        return nullptr;
    const auto children = parent->children();
    if (!children || index < 0 || index >= children->count())
        return nullptr;
    return childShownIn(children->at(index), parent);
}

LHFileURLImageBrowserItemArray LHDirectoryTreeAsFileSystemBrowserDelegate::childrenAtIndexes(
    LHFileSystemBrowserView *, const platform::IndexSet &indexes,
    const LHFileURLImageBrowserItemPtr &parent)
{
    // The parent's children are read once for all the rows (a selection of thousands).
    LHFileURLImageBrowserItemArray items;
    const auto children = parent ? parent->children() : nullptr;
    if (!children)
        return items;
    items.reserve(indexes.count());
    const qint64 count = children->count();
    for (const qint64 index : indexes)
        if (index >= 0 && index < count)
            items.append(childShownIn(children->at(index), parent));
    return items;
}

bool LHDirectoryTreeAsFileSystemBrowserDelegate::isLeafItem(
    LHFileSystemBrowserView *, const LHFileURLImageBrowserItemPtr &item)
{
    const auto owner = tree();
    if (!owner || !item)
        return true;
    // A search lists its results in one column.
    if (owner->areCurrentResultsFiltered())
        return item != owner->rootItem();
    const bool leaf = item->isLeafItemSettingChildLoaderDelegateIfNO(owner);
    if (!leaf)
        item->setChildrenLoaderDelegate(owner);
    return leaf;
}

// ---- presentation, sizing, keys ----

void LHDirectoryTreeAsFileSystemBrowserDelegate::willDisplayCell(LHFileSystemBrowserView *browser,
                                                                 LHFileSystemBrowserCell *cell,
                                                                 qint64 row, qint64 column)
{
    cell->setMenu(m_rightClickMenuForItems);
    if (auto *delegate = browserDelegate())
        delegate->willDisplayCell(browser, cell, row, column);
}

void LHDirectoryTreeAsFileSystemBrowserDelegate::didChangeLastColumn(
    LHFileSystemBrowserView *browser, qint64 oldLastColumn, qint64 newLastColumn)
{
    if (newLastColumn != -1 && browser) {
        const auto owner = tree();
        const auto parent = browser->parentForItemsInColumn(newLastColumn);
        if (owner && parent && parent != owner->rootItem() && !parent->isLeafItem()) {
            owner->addItemToColumnsWithLoadedChildrenGroup(parent);
            owner->doSetIsProcessingFlagToNoIfAllConditionsAreMetIfNotSetToYes();
        }
    }
    if (auto *delegate = browserDelegate(); delegate && delegate->respondsToDidChangeLastColumn())
        delegate->didChangeLastColumn(browser, oldLastColumn, newLastColumn);
}

std::optional<platform::IndexSet>
LHDirectoryTreeAsFileSystemBrowserDelegate::selectionIndexesForProposedSelection(
    LHFileSystemBrowserView *browser, const platform::IndexSet &proposed, qint64 column)
{
    if (auto *delegate = browserDelegate()) {
        if (auto answer = delegate->selectionIndexesForProposedSelection(browser, proposed, column))
            return answer;
    }
    return proposed;
}

std::optional<qreal> LHDirectoryTreeAsFileSystemBrowserDelegate::shouldSizeColumn(
    LHFileSystemBrowserView *browser, qint64 column, bool forUserResize, qreal suggestedWidth)
{
    if (auto *delegate = browserDelegate()) {
        if (auto answer =
                delegate->shouldSizeColumn(browser, column, forUserResize, suggestedWidth))
            return answer;
    }
    return suggestedWidth;
}

void LHDirectoryTreeAsFileSystemBrowserDelegate::browserColumnConfigurationDidChange(
    LHFileSystemBrowserView *browser)
{
    if (auto *delegate = browserDelegate();
        delegate && delegate->respondsToBrowserColumnConfigurationDidChange())
        delegate->browserColumnConfigurationDidChange(browser);
}

QWidget *LHDirectoryTreeAsFileSystemBrowserDelegate::previewViewControllerForLeafItem(
    LHFileSystemBrowserView *browser, const LHFileURLImageBrowserItemPtr &item)
{
    if (auto *delegate = browserDelegate();
        delegate && delegate->respondsToPreviewViewControllerForLeafItem())
        return delegate->previewViewControllerForLeafItem(browser, item);
    return nullptr;
}

void LHDirectoryTreeAsFileSystemBrowserDelegate::fileSystemBrowserDidReload(
    LHFileSystemBrowserView *browser)
{
    if (auto *delegate = browserDelegate();
        delegate && delegate->respondsToFileSystemBrowserDidReload())
        delegate->fileSystemBrowserDidReload(browser);
}

bool LHDirectoryTreeAsFileSystemBrowserDelegate::swallowBrowserKeyDownEvent(
    LHFileSystemBrowserView *browser, QKeyEvent *event)
{
    auto *delegate = browserDelegate();
    return delegate && delegate->swallowBrowserKeyDownEvent(browser, event).value_or(false);
}

std::optional<bool>
LHDirectoryTreeAsFileSystemBrowserDelegate::shouldEditItem(LHFileSystemBrowserView *browser,
                                                           const LHFileURLImageBrowserItemPtr &item)
{
    auto *delegate = browserDelegate();
    if (!item || !delegate)
        return false;
    return delegate->shouldEditItem(browser, item).value_or(false);
}

// ---- dragging ----

std::optional<bool> LHDirectoryTreeAsFileSystemBrowserDelegate::writeRowsWithIndexes(
    LHFileSystemBrowserView *browser, const platform::IndexSet &rows, qint64 column,
    QMimeData *pasteboard)
{
    auto *delegate = browserDelegate();
    return delegate
        ? delegate->writeRowsWithIndexes(browser, rows, column, pasteboard).value_or(false)
        : false;
}

std::optional<bool> LHDirectoryTreeAsFileSystemBrowserDelegate::canDragRowsWithIndexes(
    LHFileSystemBrowserView *browser, const platform::IndexSet &rows, qint64 column)
{
    auto *delegate = browserDelegate();
    return delegate ? delegate->canDragRowsWithIndexes(browser, rows, column).value_or(false)
                    : false;
}

std::optional<QImage> LHDirectoryTreeAsFileSystemBrowserDelegate::draggingImageForRowsWithIndexes(
    LHFileSystemBrowserView *browser, const platform::IndexSet &rows, qint64 column, QPoint *offset)
{
    if (auto *delegate = browserDelegate()) {
        if (auto image = delegate->draggingImageForRowsWithIndexes(browser, rows, column, offset))
            return image;
    }
    if (!browser)
        return QImage();
    return browser->draggingImageForRowsWithIndexes(rows, column, offset);
}

std::optional<Qt::DropActions>
LHDirectoryTreeAsFileSystemBrowserDelegate::sourceOperationMaskForDraggingContext(
    LHFileSystemBrowserView *browser, Qt::DropActions proposed)
{
    auto *delegate = browserDelegate();
    return delegate
        ? delegate->sourceOperationMaskForDraggingContext(browser, proposed).value_or(proposed)
        : proposed;
}

std::optional<bool>
LHDirectoryTreeAsFileSystemBrowserDelegate::ignoreModifierKeysForDraggingSession(
    LHFileSystemBrowserView *browser)
{
    auto *delegate = browserDelegate();
    return delegate ? delegate->ignoreModifierKeysForDraggingSession(browser).value_or(false)
                    : false;
}

std::optional<Qt::DropAction>
LHDirectoryTreeAsFileSystemBrowserDelegate::validateDrop(LHFileSystemBrowserView *browser,
                                                         const QMimeData *info, qint64 *row,
                                                         qint64 *column, int *dropOperation)
{
    auto *delegate = browserDelegate();
    return delegate ? delegate->validateDrop(browser, info, row, column, dropOperation)
                          .value_or(Qt::IgnoreAction)
                    : Qt::IgnoreAction;
}

std::optional<bool>
LHDirectoryTreeAsFileSystemBrowserDelegate::acceptDrop(LHFileSystemBrowserView *browser,
                                                       const QMimeData *info, qint64 row,
                                                       qint64 column, int dropOperation)
{
    auto *delegate = browserDelegate();
    return delegate
        ? delegate->acceptDrop(browser, info, row, column, dropOperation).value_or(false)
        : false;
}

void LHDirectoryTreeAsFileSystemBrowserDelegate::draggingSessionEnded(
    LHFileSystemBrowserView *browser, const QPoint &screenPoint, Qt::DropAction operation)
{
    if (auto *delegate = browserDelegate(); delegate && delegate->respondsToDraggingSessionEnded())
        delegate->draggingSessionEnded(browser, screenPoint, operation);
}
