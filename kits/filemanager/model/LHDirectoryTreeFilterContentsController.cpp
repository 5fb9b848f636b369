// The search filter of a directory tree. Runs go on the filter queue over a copy of the root
// list and come back to the main thread by the main queue, never by waiting on it: the main
// thread may itself be waiting on the filter queue (when the controller ends).

#include "LHDirectoryTreeFilterContentsController.h"

#include "LHDirectoryTree.h"

#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <array>
#include <atomic>

namespace {

// How many items a run filters between two looks at its cancellation.
constexpr qsizetype CancellationCheckInterval = 1024;

bool isCombiningMark(char32_t ucs4)
{
    switch (QChar::category(ucs4)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// The folded form of one code point (or surrogate pair) on its own: the canonical
// decomposition of a string is that of its code points one after another (reordering moves
// only combining marks, which are dropped), so folding code point by code point equals folding
// the whole text.
void appendSlowFold(QStringView codePoint, QString &out)
{
    const QString decomposed = codePoint.toString().normalized(QString::NormalizationForm_D);
    QString kept;
    const qsizetype size = decomposed.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = decomposed.at(i);
        if (c.isHighSurrogate() && i + 1 < size && decomposed.at(i + 1).isLowSurrogate()) {
            const QChar low = decomposed.at(i + 1);
            if (!isCombiningMark(QChar::surrogateToUcs4(c, low))) {
                kept.append(c);
                kept.append(low);
            }
            ++i;
            continue;
        }
        if (!isCombiningMark(c.unicode()))
            kept.append(c);
    }
    out.append(kept.toCaseFolded());
}

// What one UTF-16 unit of the basic plane folds to, learnt on first sight and shared by every
// thread (a unit's answer never changes, so racing writers store the same value).
class UnitFoldTable
{
public:
    static constexpr quint32 Unknown = 0;
    static constexpr quint32 Drop = 0x10000;
    static constexpr quint32 Complex = 0x20000;
    static constexpr quint32 Known = 0x40000;

    static UnitFoldTable &shared()
    {
        static UnitFoldTable table;
        return table;
    }

    // The unit it folds to (below 0x10000), Drop, or Complex (more than one unit).
    quint32 fold(char16_t unit)
    {
        quint32 entry = m_entries[unit].load(std::memory_order_relaxed);
        if (entry == Unknown) {
            entry = learn(unit) | Known;
            m_entries[unit].store(entry, std::memory_order_relaxed);
        }
        return entry & ~Known;
    }

private:
    static quint32 learn(char16_t unit)
    {
        QString folded;
        appendSlowFold(QStringView(&unit, 1), folded);
        if (folded.isEmpty())
            return Drop;
        if (folded.size() == 1)
            return folded.at(0).unicode();
        return Complex;
    }

    std::array<std::atomic<quint32>, 0x10000> m_entries {};
};

// The form in which titles and search texts are compared, ignoring case and diacritics: the
// canonical decomposition without its combining marks, case-folded. Written into `out`, so that
// a run reuses one buffer for all its titles.
void foldForMatching(QStringView text, QString &out)
{
    bool isAscii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            isAscii = false;
            break;
        }
    }
    if (isAscii) {
        // Most names: nothing to decompose, and lower case is their case fold.
        out.resize(text.size());
        QChar *to = out.data();
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            *to++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
        }
        return;
    }
    out.resize(0);
    out.reserve(text.size());
    UnitFoldTable &table = UnitFoldTable::shared();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isSurrogate()) {
            const bool isPair =
                c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate();
            appendSlowFold(text.mid(i, isPair ? 2 : 1), out);
            if (isPair)
                ++i;
            continue;
        }
        const quint32 folded = table.fold(c.unicode());
        if (folded == UnitFoldTable::Drop)
            continue;
        if (folded == UnitFoldTable::Complex)
            appendSlowFold(text.mid(i, 1), out);
        else
            out.append(QChar(char16_t(folded)));
    }
}

QString foldedForMatching(QStringView text)
{
    QString folded;
    foldForMatching(text, folded);
    return folded;
}

} // namespace

// The predicate

LHDirectoryTreeFilterPredicate::Ptr
LHDirectoryTreeFilterPredicate::predicateWithSearchString(const QString &searchString)
{
    return std::make_shared<const LHDirectoryTreeFilterPredicate>(searchString);
}

LHDirectoryTreeFilterPredicate::LHDirectoryTreeFilterPredicate(const QString &searchString)
    : m_searchString(searchString)
    , m_foldedSearchString(foldedForMatching(searchString))
{ }

bool LHDirectoryTreeFilterPredicate::evaluateWithObject(const LHFileURLImageBrowserItem &item) const
{
    // The title is the name in the item's key, or empty while the file has not answered for it;
    // an empty title contains only an empty text. So the name is tried first, without a copy,
    // and only a match asks for the title itself. One buffer per thread: a run folds each title
    // once, and without an allocation of its own for the common case.
    thread_local QString folded;
    foldForMatching(LHArrangeFilesComparator::titleOfKey(item.urlKeyString()), folded);
    if (!folded.contains(m_foldedSearchString))
        return false;
    return m_foldedSearchString.isEmpty() || !item.fileTitle().isEmpty();
}

bool LHDirectoryTreeFilterPredicate::isEqual(const LHDirectoryTreeFilterPredicate &other) const
{
    return m_searchString == other.m_searchString;
}

LHDirectoryTreeFilterContentsControllerDelegate::
    ~LHDirectoryTreeFilterContentsControllerDelegate() = default;

// The packet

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

// The controller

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

LHDirectoryTreeFilterContentsController::~LHDirectoryTreeFilterContentsController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_didFinishObserver);
    // A run under way stops at its next look at the cancellation; what it hands back finds no
    // controller and is dropped.
    cancelCurrentRun();
}

void LHDirectoryTreeFilterContentsController::setUp()
{
    const auto owner = tree();
    if (!owner)
        return;
    const std::weak_ptr<LHDirectoryTreeFilterContentsController> weak = weak_from_this();
    m_didFinishObserver = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LHDirectoryTreeDidFinishUpdatingNotification), owner.get(),
        [weak](const platform::Notification &notification) {
            if (const auto controller = weak.lock())
                controller->directoryTreeDidFinishUpdatingNotification(notification);
        });
}

void LHDirectoryTreeFilterContentsController::setSearchString(const QString &searchString)
{
    if (!searchString.isNull() && !_searchString.isNull() && searchString == _searchString)
        return;
    _searchString = searchString;
    if (!searchString.isNull() && !searchString.trimmed().isEmpty())
        setPredicate(LHDirectoryTreeFilterPredicate::predicateWithSearchString(searchString));
    else
        setPredicate(nullptr);
}

LHDirectoryTreeFilterPredicate::Ptr LHDirectoryTreeFilterContentsController::predicate() const
{
    std::lock_guard lock(m_predicateLock);
    return _predicate;
}

void LHDirectoryTreeFilterContentsController::setPredicate(
    const LHDirectoryTreeFilterPredicate::Ptr &predicate)
{
    {
        std::lock_guard lock(m_predicateLock);
        if (predicate == _predicate)
            return;
        _predicate = predicate;
    }
    doFilterIfWeCan();
}

void LHDirectoryTreeFilterContentsController::cancelCurrentRun()
{
    _filterQueue->cancelAllOperations();
    if (m_currentRun)
        m_currentRun->cancel();
    m_currentRun.reset();
    m_currentRunAbandoned.reset();
}

void LHDirectoryTreeFilterContentsController::doFilterIfWeCan()
{
    const auto owner = tree();
    if (!owner)
        return;
    if (owner->isBatchLoading() || owner->isDoingHardScan()) {
        // The run at the end of the scan takes the place of any run under way: a result from
        // before the scan may still hold items that the scan removed.
        cancelCurrentRun();
        ++m_runGeneration;
        _hasRunningFilterOperation = false;
        _didFilterChangeDuringProcessing = false;
        return;
    }
    if (_hasRunningFilterOperation) {
        _didFilterChangeDuringProcessing = true;
        // Its result would be discarded: the run stops early and reports as cancelled, which
        // starts the next run. (It still reports, unlike an operation cancelled before it ran.)
        if (m_currentRunAbandoned)
            m_currentRunAbandoned->store(true, std::memory_order_relaxed);
        return;
    }

    owner->directoryTreeFilterContentsObjectWillFilter(this);

    const LHDirectoryTreeFilterPredicate::Ptr predicate = this->predicate();
    const std::shared_ptr<LHFileItemOrderedSet> items = owner->allItemsInRootUnfiltered();
    cancelCurrentRun();
    const quint64 generation = ++m_runGeneration;
    if (predicate && items && !items->isEmpty()) {
        // The run owns its copy; it never touches the controller, which it holds only weakly
        // and reaches again only on the main thread.
        const LHFileURLImageBrowserItemArray snapshot = snapshotOfRootList(items);
        const std::weak_ptr<LHDirectoryTreeFilterContentsController> weak = weak_from_this();
        const auto abandoned = std::make_shared<std::atomic<bool>>(false);
        _hasRunningFilterOperation = true;
        m_currentRunAbandoned = abandoned;
        m_currentRun = _filterQueue->addCancellableOperation(
            [weak, snapshot, predicate, generation,
             abandoned](const platform::Operation &operation) {
                LHFileURLImageBrowserItemArray matches;
                bool cancelled = false;
                const qsizetype count = snapshot.size();
                for (qsizetype i = 0; i < count; ++i) {
                    if (i % CancellationCheckInterval == 0 &&
                        (operation.isCancelled() || abandoned->load(std::memory_order_relaxed))) {
                        cancelled = true;
                        break;
                    }
                    if (predicate->evaluateWithObject(*snapshot.at(i)))
                        matches.append(snapshot.at(i));
                }
                LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket::Ptr packet;
                if (!cancelled && !operation.isCancelled() &&
                    !abandoned->load(std::memory_order_relaxed)) {
                    packet = LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket::
                        packetWithFilteredOrderedSet(
                            std::make_shared<LHFileItemOrderedSet>(matches), predicate);
                }
                platform::mainQueue().async([weak, generation, packet] {
                    if (const auto controller = weak.lock())
                        controller->filterRunDidEnd(generation, packet);
                });
            });
        return;
    }

    forgetSnapshotOfRootList();
    _filteredContents = std::make_shared<LHFileItemOrderedSet>();
    _hasRunningFilterOperation = false;
    _didFilterChangeDuringProcessing = false;
    if (const auto listener = delegate())
        listener->directoryTreeFilterContentsObjectDidFilter(this);
}

LHFileURLImageBrowserItemArray LHDirectoryTreeFilterContentsController::snapshotOfRootList(
    const std::shared_ptr<LHFileItemOrderedSet> &items)
{
    // The same set, unchanged since the last copy: a keystroke's run reuses that copy rather
    // than take every item again on the main thread.
    if (m_snapshotSource.lock() != items || m_snapshotMutationCount != items->mutationCount()) {
        m_snapshot = items->toList();
        m_snapshotSource = items;
        m_snapshotMutationCount = items->mutationCount();
    }
    return m_snapshot;
}

void LHDirectoryTreeFilterContentsController::forgetSnapshotOfRootList()
{
    m_snapshot.clear();
    m_snapshotSource.reset();
}

void LHDirectoryTreeFilterContentsController::filterRunDidEnd(
    quint64 generation,
    const LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket::Ptr &packet)
{
    if (generation != m_runGeneration)
        return;
    m_currentRun.reset();
    m_currentRunAbandoned.reset();
    if (packet)
        tellDelegateContentsFinishedFilteringWithPacket(packet);
    else
        doMarkHasRunningFilterOperationToNoOnCancel();
}

std::shared_ptr<LHFileItemOrderedSet>
LHDirectoryTreeFilterContentsController::filteredResults() const
{
    if (predicate())
        return _filteredContents;
    if (const auto owner = tree())
        return owner->allItemsInRootUnfiltered();
    return std::make_shared<LHFileItemOrderedSet>();
}

bool LHDirectoryTreeFilterContentsController::hasFilteredContents() const
{
    const auto owner = tree();
    return owner && !owner->isBatchLoading() && !owner->isDoingHardScan() &&
        !_hasRunningFilterOperation && predicate();
}

void LHDirectoryTreeFilterContentsController::removeItems(
    const LHFileURLImageBrowserItemArray &items)
{
    if (!predicate())
        return;
    // The list has changed, so the copy is stale; it would only keep the removed items alive.
    forgetSnapshotOfRootList();
    if (!items.isEmpty())
        _filteredContents->removeItems(items);
    if (_hasRunningFilterOperation)
        doFilterIfWeCan();
}

void LHDirectoryTreeFilterContentsController::itemsWereAddedToTree()
{
    if (predicate())
        doFilterIfWeCan();
}

void LHDirectoryTreeFilterContentsController::itemWasReplacedWithItem(
    const LHFileURLImageBrowserItemPtr &oldItem, const LHFileURLImageBrowserItemPtr &)
{
    if (oldItem)
        removeItems({oldItem});
    itemsWereAddedToTree();
}

bool LHDirectoryTreeFilterContentsController::restartIfFilterChangedDuringProcessing()
{
    if (!_didFilterChangeDuringProcessing)
        return false;
    _didFilterChangeDuringProcessing = false;
    _hasRunningFilterOperation = false;
    doFilterIfWeCan();
    return true;
}

void LHDirectoryTreeFilterContentsController::tellDelegateContentsFinishedFilteringWithPacket(
    const LHDirectoryTreeFilterContentsControllerOperationCompletionInfoPacket::Ptr &packet)
{
    if (restartIfFilterChangedDuringProcessing())
        return;
    const LHDirectoryTreeFilterPredicate::Ptr used =
        packet ? packet->predicateUseToFilter() : nullptr;
    const LHDirectoryTreeFilterPredicate::Ptr current = predicate();
    if (!used || !current || !used->isEqual(*current))
        return;
    const auto filtered = packet->filteredOrderedSet();
    _filteredContents = filtered ? filtered : std::make_shared<LHFileItemOrderedSet>();
    _hasRunningFilterOperation = false;
    if (const auto listener = delegate())
        listener->directoryTreeFilterContentsObjectDidFilter(this);
}

void LHDirectoryTreeFilterContentsController::doMarkHasRunningFilterOperationToNoOnCancel()
{
    if (restartIfFilterChangedDuringProcessing())
        return;
    _hasRunningFilterOperation = false;
}

void LHDirectoryTreeFilterContentsController::directoryTreeDidFinishUpdatingNotification(
    const platform::Notification &notification)
{
    const auto owner = tree();
    if (!owner || notification.object != owner.get())
        return;
    if (notification.userInfo
            .value(QLatin1String(
                LHDirectoryTreeWasUpdateNotificationPostedDueToFilterPredicateChangeUserInfoKey))
            .toBool())
        return;
    if (predicate())
        doFilterIfWeCan();
}

std::shared_ptr<LHFileItemOrderedSet>
LHDirectoryTreeFilterContentsController::filteredContents() const
{
    return _filteredContents;
}

void LHDirectoryTreeFilterContentsController::setFilteredContents(
    const std::shared_ptr<LHFileItemOrderedSet> &contents)
{
    _filteredContents = contents ? contents : std::make_shared<LHFileItemOrderedSet>();
}
