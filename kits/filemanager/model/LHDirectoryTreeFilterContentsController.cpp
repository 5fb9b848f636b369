// The search filter of a directory tree. (Simple bodies, to be completed.)

#include "LHDirectoryTreeFilterContentsController.h"

#include "LHDirectoryTree.h"

#include "platform/OperationQueue.h"

LHDirectoryTreeFilterPredicate::Ptr
LHDirectoryTreeFilterPredicate::predicateWithSearchString(const QString &searchString)
{
    return std::make_shared<const LHDirectoryTreeFilterPredicate>(searchString);
}

LHDirectoryTreeFilterPredicate::LHDirectoryTreeFilterPredicate(const QString &searchString)
    : m_searchString(searchString)
    , m_foldedSearchString(searchString.toCaseFolded())
{ }

bool LHDirectoryTreeFilterPredicate::evaluateWithObject(const LHFileURLImageBrowserItem &item) const
{
    return item.fileTitle().contains(m_searchString, Qt::CaseInsensitive);
}

bool LHDirectoryTreeFilterPredicate::isEqual(const LHDirectoryTreeFilterPredicate &other) const
{
    return m_searchString == other.m_searchString;
}

LHDirectoryTreeFilterContentsControllerDelegate::
    ~LHDirectoryTreeFilterContentsControllerDelegate() = default;

LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket::Ptr
LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket::packetWithFilteredOrderedSet(
    const std::shared_ptr<LHFileItemOrderedSet> &filtered,
    const LHDirectoryTreeFilterPredicate::Ptr &predicate)
{
    return std::make_shared<LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket>(
        filtered, predicate);
}

LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket::
    LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket(
        const std::shared_ptr<LHFileItemOrderedSet> &filtered,
        const LHDirectoryTreeFilterPredicate::Ptr &predicate)
    : _filteredOrderedSet(filtered)
    , _predicateUseToFilter(predicate)
{ }

LHDirectoryTreeFilterContentsController::Ptr
LHDirectoryTreeFilterContentsController::initWithFileTree(
    const std::shared_ptr<LHDirectoryTree> &tree)
{
    auto controller =
        std::make_shared<LHDirectoryTreeFilterContentsController>(ConstructionTag(), tree);
    controller->setUp();
    return controller;
}

LHDirectoryTreeFilterContentsController::LHDirectoryTreeFilterContentsController(
    ConstructionTag, const std::shared_ptr<LHDirectoryTree> &tree)
    : _tree(tree)
    , _filteredContents(std::make_shared<LHFileItemOrderedSet>())
    , _filterQueue(
          std::make_unique<platform::OperationQueue>(QString::fromLatin1(FilterQueueLabel), 1))
{ }

LHDirectoryTreeFilterContentsController::~LHDirectoryTreeFilterContentsController() = default;

void LHDirectoryTreeFilterContentsController::setUp() { }

void LHDirectoryTreeFilterContentsController::setSearchString(const QString &searchString)
{
    _searchString = searchString;
}

LHDirectoryTreeFilterPredicate::Ptr LHDirectoryTreeFilterContentsController::predicate() const
{
    std::lock_guard lock(m_predicateLock);
    return _predicate;
}

void LHDirectoryTreeFilterContentsController::setPredicate(
    const LHDirectoryTreeFilterPredicate::Ptr &predicate)
{
    std::lock_guard lock(m_predicateLock);
    _predicate = predicate;
}

void LHDirectoryTreeFilterContentsController::doFilterIfWeCan() { }

std::shared_ptr<LHFileItemOrderedSet>
LHDirectoryTreeFilterContentsController::filteredResults() const
{
    if (const auto owner = tree())
        return owner->allItemsInRootUnfiltered();
    return _filteredContents;
}

bool LHDirectoryTreeFilterContentsController::hasFilteredContents() const
{
    return false;
}

void LHDirectoryTreeFilterContentsController::removeItems(const LHFileURLImageBrowserItemArray &) {
}

void LHDirectoryTreeFilterContentsController::itemsWereAddedToTree() { }

void LHDirectoryTreeFilterContentsController::itemWasReplacedWithItem(
    const LHFileURLImageBrowserItemPtr &, const LHFileURLImageBrowserItemPtr &)
{ }

void LHDirectoryTreeFilterContentsController::tellDelegateContentsFinishedFilteringWithPacket(
    const LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket::Ptr &)
{ }

void LHDirectoryTreeFilterContentsController::doMarkHasRunningFilterOperationToNoOnCancel()
{
    _hasRunningFilterOperation = false;
}

void LHDirectoryTreeFilterContentsController::directoryTreeDidFinishUpdatingNotification(
    const platform::Notification &)
{ }

std::shared_ptr<LHFileItemOrderedSet>
LHDirectoryTreeFilterContentsController::filteredContents() const
{
    return _filteredContents;
}

void LHDirectoryTreeFilterContentsController::setFilteredContents(
    const std::shared_ptr<LHFileItemOrderedSet> &contents)
{
    _filteredContents = contents;
}
