/*
 * Moves files on a serial queue while a progress row on the main thread follows. start() picks one
 * of four jobs, and runJob() puts the job's loop on the queue with an LHMoveJobContext. The loop
 * moves items through that context and leaves title lines, bar steps and main-thread work in a
 * mutex-guarded Shared object, which deliver() empties on the main thread. The completion is
 * posted behind the last step, so it runs once the row has caught up. The stop flag and Shared are
 * held by shared pointers because a running loop can outlast the row, and main-thread callbacks
 * check a QPointer first.
 */
#include "LHMovesFilesInBackgroundProgressViewController.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/SoundExtras.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHMoveJobText_p.h"
#include "filemanager/operations/LHProgressRowView.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Clipboard.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileOps.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

#include <chrono>
#include <variant>

namespace {

const char MoveIntoFolderQueueLabel[] = "com.lhfmak.movefilesinbackgroundqueue";

// Guards both hooks below. They are set from one thread and read from a job's queue, so readers
// copy a hook out under this lock and call the copy after letting go; a hook that sets another
// hook then cannot deadlock.
std::mutex &moveTestHooksMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::function<void(const QUrl &)> &beforeItemHook()
{
    static std::function<void(const QUrl &)> hook;
    return hook;
}
std::function<std::optional<platform::Error>(const QUrl &)> &moveFailureHook()
{
    static std::function<std::optional<platform::Error>(const QUrl &)> hook;
    return hook;
}

QString moveLocalPath(const QUrl &url)
{
    return LHProgressRowView::localPath(url);
}

QString moveItemName(const QUrl &url)
{
    return LHProgressRowView::itemName(url);
}

// `text`, then the error's own description as a paragraph of its own where it has one.
QString moveAlertTextWithReason(const QString &text, const platform::Error &error)
{
    const QString reason = error.localizedDescription();
    return reason.isEmpty() ? text : text + QStringLiteral("\n\n") + reason;
}

// At most this many items' steps (a step of the bar and the item's announcements) are handed to
// the main thread in one turn.
constexpr qsizetype MoveEntriesPerDelivery = 500;

// A job's display steps and announcements reach the main thread at most this often (main-thread
// work the job queues goes at once): handing them over as each item is done woke the main thread
// for every item, and its turns took a core's share from the job.
constexpr std::chrono::milliseconds MoveDeliveryInterval(10);

} // namespace

// A null record yields a null reverse instead of being dropped, so both lists keep the same length
// and the entry at an index in one belongs to the same index in the other.
LHFileManagementUndoActionRenameList
LHMovesFilesInBackgroundProgressViewController::reversesOfRecords(
    const LHFileManagementUndoActionRenameList &records)
{
    LHFileManagementUndoActionRenameList reverses;
    reverses.reserve(records.size());
    for (const auto &record : records)
        reverses.append(record ? record->reverseActionOfMovedItem() : nullptr);
    return reverses;
}

// The job's side: what the loop leaves for the main thread, delivered in one event-loop turn at a
// time and at most once per MoveDeliveryInterval.
struct LHMoveJobContext::Shared
{
    // One item done: the bar advances, and the item is announced gone from `removal` and arrived
    // at `arrival` where these are given.
    struct Step
    {
        // An empty URL means there is nothing to announce on that side. A Step with both empty
        // still moves the bar by one.
        QUrl removal;
        QUrl arrival;
    };
    using Entry = std::variant<Step, std::function<void()>>;

    // The same flag as the row's m_stop: the main thread sets it and the loop reads it without
    // taking the mutex.
    std::shared_ptr<std::atomic<bool>> stop;
    // Main thread: shows the merged lines and bar steps on the row while it lives.
    std::function<void(const QString &, const QString &, int)> display;

    // Guards scheduled, urgent, lines, entries and titles, which the queue and the main thread
    // both touch. `display` is set before any job runs and `lastDelivery` is used by deliver()
    // alone, so those two need no lock.
    std::mutex mutex;
    // True from the moment a delivery is queued until one has taken the last entry. While it is
    // true the job just adds to the lists, so there is one pending delivery however many items are
    // done meanwhile.
    bool scheduled = false;
    // Main-thread work or a backlog is queued: the next delivery does not wait for its interval.
    bool urgent = false;
    // The newest title and subtitle only. A later item overwrites a pair not yet shown, so a fast
    // job skips lines instead of queueing them up.
    std::optional<std::pair<QString, QString>> lines;
    QList<Entry> entries;
    // Every title asked for, in order, including those overwritten in `lines` before they were
    // shown. Deliveries leave this list alone; requestedTitles() reads it.
    QStringList titles;
    // Main thread: when the last delivery began.
    std::optional<std::chrono::steady_clock::time_point> lastDelivery;

    // The caller holds `lock` and has already added its data. The lock is released before the
    // delivery is queued; where one is pending already, it stays held and the caller's scope
    // releases it. The lambda's copy of `self` keeps this object alive until the delivery has run.
    void schedule(std::unique_lock<std::mutex> &lock, const std::shared_ptr<Shared> &self)
    {
        if (scheduled)
            return;
        scheduled = true;
        lock.unlock();
        platform::mainQueue().async([self] { self->deliver(self); });
    }

    // The items moved away from or into their folders since the last announcement: one
    // announcement per folder, removals first. They were just moved, so the records need no disk
    // look.
    static void announceMoves(QList<QUrl> &removals, QList<QUrl> &arrivals)
    {
        using Center = LHSimulatedFSEventDirectoryChangeNotificationCenter;
        const auto announce = [](QList<QUrl> &urls, auto simulate) {
            if (urls.isEmpty())
                return;
            // The URLs are grouped by folder, and each group goes out with its own token. Clearing
            // the list afterwards lets deliver() collect the next stretch of steps in it without
            // announcing anything twice.
            for (const auto &[token, folderURLs] :
                 LHSFSEventChangeNotificationToken::mappedEventsWithNotificationTokensForURLs(
                     urls, nullptr))
                (Center::sharedCenter().*simulate)(folderURLs, token, true);
            urls.clear();
        };
        announce(removals, &Center::simulateEventForMovedAwayFileURLsArray);
        announce(arrivals, &Center::simulateEventForMovedInFileURLsArray);
    }

    // Main thread. A main thread that fell behind a fast job takes the backlog a part per turn,
    // in order, so that no turn holds it long.
    void deliver(const std::shared_ptr<Shared> &self)
    {
        const auto now = std::chrono::steady_clock::now();
        std::optional<std::pair<QString, QString>> shownLines;
        QList<Entry> work;
        bool more = false;
        {
            std::lock_guard lock(mutex);
            // Too early, so nothing is taken and a timer calls again for the rest of the interval.
            // If the last delivery began 4 ms ago, it waits 6 ms; a fraction is rounded up, so 5.3
            // ms left becomes 6 and the retry does not come too soon again. The first delivery has
            // no `lastDelivery` and goes straight through.
            if (!urgent && lastDelivery && now - *lastDelivery < MoveDeliveryInterval) {
                // Still scheduled: what the job adds meanwhile waits for this delivery.
                QTimer::singleShot(std::chrono::ceil<std::chrono::milliseconds>(
                                       MoveDeliveryInterval - (now - *lastDelivery)),
                                   Qt::PreciseTimer, QCoreApplication::instance(),
                                   [self] { self->deliver(self); });
                return;
            }
            lastDelivery = now;
            shownLines.swap(lines);
            // With 1200 entries waiting and no more added, three turns take 500, 500 and 200. The
            // last turn finds no more than the limit and swaps the whole list out, which copies
            // nothing and leaves `entries` empty.
            if (entries.size() <= MoveEntriesPerDelivery) {
                work.swap(entries);
            } else {
                work = entries.first(MoveEntriesPerDelivery);
                entries.remove(0, MoveEntriesPerDelivery);
                more = true;
            }
            // With entries left over, both flags stay true: `urgent` lets the next part skip the
            // interval, and `scheduled` stops the job from queueing a second delivery next to it.
            // With none left both turn false, and the next thing the job adds queues a new
            // delivery.
            urgent = more;
            scheduled = more;
        }
        if (more)
            platform::mainQueue().async([self] { self->deliver(self); });
        int advance = 0;
        QList<QUrl> removals;
        QList<QUrl> arrivals;
        // Shows what has gathered so far as one change to the row. The lines are reset after the
        // first call, so a later call in the same turn passes empty strings, which applyDisplay()
        // takes as leaving the labels alone.
        const auto flushDisplay = [&] {
            if (display && (shownLines || advance))
                display(shownLines ? shownLines->first : QString(),
                        shownLines ? shownLines->second : QString(), advance);
            shownLines.reset();
            advance = 0;
        };
        for (Entry &entry : work) {
            if (auto *step = std::get_if<Step>(&entry)) {
                ++advance;
                if (!step->removal.isEmpty())
                    removals.append(std::move(step->removal));
                if (!step->arrival.isEmpty())
                    arrivals.append(std::move(step->arrival));
            } else {
                // Posted work must find the row and the folder announcements up to date with the
                // steps queued before it. For step, step, work, step, the bar moves by 2, both
                // items are announced, the work runs, and the last step follows after the loop.
                flushDisplay();
                announceMoves(removals, arrivals);
                std::get<std::function<void()>>(entry)();
            }
        }
        // Covers the steps behind the last posted work, and a delivery that carried lines but no
        // entries.
        flushDisplay();
        announceMoves(removals, arrivals);
    }
};

LHMoveJobContext::LHMoveJobContext(std::shared_ptr<Shared> shared)
    : d(std::move(shared))
{ }

bool LHMoveJobContext::isStopRequested() const
{
    return d->stop->load();
}

// Called on the job's queue before the item is moved. The two lines are left for the next
// delivery, while the test hook, if set, runs right here and holds up the loop until it returns.
void LHMoveJobContext::showItem(qint64, const QString &title, const QString &subtitle,
                                const QUrl &item)
{
    {
        std::unique_lock lock(d->mutex);
        d->titles.append(title);
        d->lines = std::make_pair(title, subtitle);
        d->schedule(lock, d);
    }
    std::function<void(const QUrl &)> hook;
    {
        std::lock_guard lock(moveTestHooksMutex());
        hook = beforeItemHook();
    }
    if (hook)
        hook(item);
}

void LHMoveJobContext::advanceAndAnnounceRemoval(const QUrl &source)
{
    std::unique_lock lock(d->mutex);
    // The empty arrival means the item is announced as gone from its folder and as arriving
    // nowhere.
    d->entries.append(Shared::Step {source, QUrl()});
    d->schedule(lock, d);
}

void LHMoveJobContext::advanceAndAnnounceMove(const QUrl &source, const QUrl &destination)
{
    std::unique_lock lock(d->mutex);
    d->entries.append(Shared::Step {source, destination});
    d->schedule(lock, d);
}

void LHMoveJobContext::advance()
{
    std::unique_lock lock(d->mutex);
    // The bar moves, and neither folder hears of the item.
    d->entries.append(Shared::Step {});
    d->schedule(lock, d);
}

// The work joins the same list as the steps, so it runs after everything the loop queued before
// it. It runs later on the main thread: what it captures must still be valid then, and the loop
// does not wait for it.
void LHMoveJobContext::post(std::function<void()> mainThreadWork)
{
    std::unique_lock lock(d->mutex);
    d->urgent = true;
    d->entries.append(std::move(mainThreadWork));
    d->schedule(lock, d);
}

// Hands the coming moves to a batch, which moveItem() then works through. `moves` and `paths` must
// describe the same items at the same indexes, because the index found in one is used in the
// other. A batch still open from an earlier call is finished first.
void LHMoveJobContext::expectMoves(const QList<std::pair<QUrl, QUrl>> &moves,
                                   QList<std::pair<QString, QString>> paths,
                                   bool readHiddenExtensions)
{
    Q_ASSERT(paths.size() == moves.size());
    finishMoves();
    m_expected = moves;
    m_nextExpected = 0;
    if (readHiddenExtensions) {
        m_expectedSourcePaths.reserve(paths.size());
        // The source paths are copied here because `paths` is moved into the batch below, and the
        // inspect handler still needs them by index.
        for (const auto &[source, destination] : std::as_const(paths))
            m_expectedSourcePaths.append(source);
        // Sized once, before the handler can run, so that writing one flag by its index never
        // moves the others in memory.
        m_hiddenExtensions.assign(size_t(paths.size()), 0);
    }
    m_batch = std::make_unique<platform::FileOps::MoveBatch>(std::move(paths));
    if (readHiddenExtensions) {
        // Each flag is written before its item moves and read only after: no two threads touch
        // one at a time.
        m_batch->setInspectHandler([this](qsizetype index) {
            m_hiddenExtensions[size_t(index)] =
                platform::FileFacts::hasHiddenExtension(m_expectedSourcePaths.at(index));
        });
    }
}

// An error from the test hook comes first and leaves the disk untouched. Otherwise the item goes
// through the batch if it is expected there with this very destination, and is moved directly if
// not. `isFolder` and `hidesExtension` may be null; `hidesExtension` is written only when the move
// succeeds.
platform::Error LHMoveJobContext::moveItem(const QUrl &source, const QUrl &destination,
                                           bool *isFolder, bool *hidesExtension)
{
    std::function<std::optional<platform::Error>(const QUrl &)> hook;
    {
        std::lock_guard lock(moveTestHooksMutex());
        hook = moveFailureHook();
    }
    if (hook) {
        if (std::optional<platform::Error> error = hook(source))
            return *error;
    }
    if (m_batch) {
        // Mostly the next one; a batch moves forward only.
        const bool next =
            m_nextExpected < m_expected.size() && m_expected.at(m_nextExpected).first == source;
        // Built at the first item that comes out of turn, and kept until the batch ends. A job
        // that goes through its list in order never pays for it.
        if (!next && m_expectedIndex.isEmpty()) {
            m_expectedIndex.reserve(m_expected.size());
            for (qsizetype i = 0; i < m_expected.size(); ++i)
                m_expectedIndex.insert(m_expected.at(i).first, i);
        }
        const qsizetype index = next ? m_nextExpected : m_expectedIndex.value(source, -1);
        // An unknown source gives -1 and fails the first test, as does an item the batch has
        // already passed. With A, B, C expected and A done, asking for C uses index 2 and sets the
        // next to 3; B, at index 1, is then moved directly. An item given another destination than
        // the expected one is moved directly too.
        if (index >= m_nextExpected && m_expected.at(index).second == destination) {
            // Advanced before the result is known, so an item whose move fails counts as passed,
            // and a second try goes the direct way.
            m_nextExpected = index + 1;
            const platform::Error error = m_batch->move(index, isFolder);
            if (!error && hidesExtension) {
                *hidesExtension = size_t(index) < m_hiddenExtensions.size()
                    ? m_hiddenExtensions[size_t(index)]
                    : platform::FileFacts::hasHiddenExtension(moveLocalPath(destination));
            }
            return error;
        }
    }
    const QString sourcePath = moveLocalPath(source);
    // Read before the move, while the file is still at its source path. A caller that passes no
    // `hidesExtension` causes no disk look.
    const bool hidden = hidesExtension && platform::FileFacts::hasHiddenExtension(sourcePath);
    const platform::Error error =
        platform::FileOps::moveItem(sourcePath, moveLocalPath(destination));
    if (!error && hidesExtension)
        *hidesExtension = hidden;
    // Set on failure as well, to false, and then without looking at the destination.
    if (isFolder)
        *isFolder = !error && isFileDirectory(destination);
    return error;
}

// The batch is finished and destroyed before the lists are cleared, because its inspect handler
// reads the source paths and writes the flags. Without a batch this only resets the fields, so
// expectMoves() and runJob() both call it without asking first.
void LHMoveJobContext::finishMoves()
{
    if (m_batch)
        m_batch->finish();
    m_batch.reset();
    m_expected.clear();
    m_expectedIndex.clear();
    m_nextExpected = 0;
    m_expectedSourcePaths.clear();
    m_hiddenExtensions.clear();
}

LHMovesFilesInBackgroundProgressViewControllerDelegate::
    ~LHMovesFilesInBackgroundProgressViewControllerDelegate() = default;

// Row

LHMovesFilesInBackgroundProgressViewController::LHMovesFilesInBackgroundProgressViewController(
    QObject *parent)
    : QObject(parent)
    , m_stop(std::make_shared<std::atomic<bool>>(false))
    , m_jobShared(std::make_shared<LHMoveJobContext::Shared>())
{
    m_jobShared->stop = m_stop;
    // The shared state can outlive the row, since a running job holds it too. Once the row is
    // gone, `self` is null and lines and bar steps are dropped, while folder announcements still
    // go out.
    QPointer<LHMovesFilesInBackgroundProgressViewController> self(this);
    m_jobShared->display = [self](const QString &title, const QString &subtitle, int advance) {
        if (self)
            self->applyDisplay(title, subtitle, advance);
    };
}

LHMovesFilesInBackgroundProgressViewController::LHMovesFilesInBackgroundProgressViewController(
    const QList<QUrl> &urlsToMove, const QUrl &toDirectory,
    const LHFileManagementUndoActionRenameFilesGroupPromisePtr &promiseGroupMoveActionToPopulate,
    bool writeSuccessFullyMovedFileReferenceURLsToPasteboardIfChangeCountSameAfterMove,
    QObject *parent)
    : LHMovesFilesInBackgroundProgressViewController(parent)
{
    _urlsToMove = urlsToMove;
    _destinationDirectory = toDirectory;
    // The targets are not stored for this kind of job; targetDestinationURLs() works them out from
    // the items and the folder when asked.
    m_targetsFromItems = true;
    _groupMoveUndoAction = promiseGroupMoveActionToPopulate;
    _writeSuccessFullyMovedFileReferenceURLsToPasteboardIfChangeCountSameAfterMove =
        writeSuccessFullyMovedFileReferenceURLsToPasteboardIfChangeCountSameAfterMove;
    // Taken before the move begins. The completion compares it with the count at the end to tell
    // whether the clipboard has changed in between.
    if (writeSuccessFullyMovedFileReferenceURLsToPasteboardIfChangeCountSameAfterMove)
        _generalPboardChangeCount = platform::Clipboard::general()->changeCount();
}

LHMovesFilesInBackgroundProgressViewController::~LHMovesFilesInBackgroundProgressViewController()
{
    // The row owns its view. If view() was never called the pointer is null, and deleting null
    // does nothing.
    delete m_view.data();
}

QWidget *LHMovesFilesInBackgroundProgressViewController::view()
{
    // Built at the first call. m_view must be set before viewDidLoad(), which reads it to fill in
    // the row.
    if (!m_view) {
        m_view = LHProgressRowView::newView();
        viewDidLoad();
    }
    return m_view;
}

// Moving /b/c.txt into /a gives /a/c.txt. An item without a name is left out, so the result can be
// shorter than _urlsToMove and must not be paired with it by index.
QList<QUrl> LHMovesFilesInBackgroundProgressViewController::targetDestinationURLs() const
{
    if (!m_targetsFromItems)
        return _targetDestinationURLs;
    QList<QUrl> targets;
    targets.reserve(_urlsToMove.size());
    const QString folder = moveLocalPath(_destinationDirectory);
    for (const QUrl &url : _urlsToMove) {
        const QString name = moveItemName(url);
        if (!name.isEmpty())
            targets.append(QUrl::fromLocalFile(platform::childPath(folder, name)));
    }
    return targets;
}

QString LHMovesFilesInBackgroundProgressViewController::senderContextToken() const
{
    return _senderContextToken;
}

void LHMovesFilesInBackgroundProgressViewController::setSenderContextToken(const QString &token)
{
    _senderContextToken = token;
}

bool LHMovesFilesInBackgroundProgressViewController::stopMovingOperation() const
{
    return m_stop->load();
}

// No value means this row does not perform a group move; an empty list means it does, but the
// group has no actions.
std::optional<LHFileManagementUndoActionRenameList>
LHMovesFilesInBackgroundProgressViewController::moveUndoActionsBeingPeformed() const
{
    if (!_theGroupMoveActionToPerform)
        return std::nullopt;
    return _theGroupMoveActionToPerform->groupRenameFileActions();
}

void LHMovesFilesInBackgroundProgressViewController::viewDidLoad()
{
    QWidget *view = m_view;
    m_row = LHProgressRowView::loadIntoView(
        view,
        QIcon::fromTheme(QStringLiteral("folder-move"),
                         view->style()->standardIcon(QStyle::SP_DirIcon)));
    connect(stopButton(), &QToolButton::clicked, this, [this] { stopButtonAction(); });

    _moveFileSound = lhfmk_moveFileSound();

    if (!_destinationDirectory.isEmpty())
        titleLabel()->setText(LHProgressRowView::text("Preparing to move to %@",
                                                      {moveItemName(_destinationDirectory)}));
    else
        titleLabel()->setText(LHFMAK_LocalizedString(QStringLiteral("Preparing...")));
    subtitleLabel()->setText(LHFMAK_LocalizedString(QStringLiteral("Preparing…")));

    // A group move or a trash action brings its own list, and its size then replaces that of
    // _urlsToMove.
    qsizetype items = _urlsToMove.size();
    if (_theGroupMoveActionToPerform)
        items = _theGroupMoveActionToPerform->groupRenameFileActions().size();
    else if (_theGroupTrashActionToPerform)
        items = _theGroupTrashActionToPerform->moveToTrashActions().size();
    // A range of 0 to 0 turns the bar into a busy indicator, as steps say nothing about a single
    // item. With 3 items the range is 0 to 3, one step each.
    if (items == 1) {
        progressIndicator()->setRange(0, 0);
    } else {
        progressIndicator()->setRange(0, int(items));
        progressIndicator()->setValue(0);
    }
}

void LHMovesFilesInBackgroundProgressViewController::applyDisplay(const QString &title,
                                                                  const QString &subtitle,
                                                                  int advance)
{
    if (!title.isEmpty() && titleLabel())
        titleLabel()->setText(title);
    if (!subtitle.isEmpty() && subtitleLabel())
        subtitleLabel()->setText(subtitle);
    // A maximum of 0 is the busy indicator, which has no steps. QProgressBar ignores a value
    // beyond its maximum, so the sum is capped: at 8 of 10, an advance of 5 gives 10 instead of
    // leaving the bar at 8. A bar without a value yet reports less than 0 and is counted from 0.
    if (advance && progressIndicator() && progressIndicator()->maximum() > 0)
        progressIndicator()->setValue(
            qMin(progressIndicator()->maximum(), qMax(0, progressIndicator()->value()) + advance));
}

// Further calls do nothing, because the flag is set before the job is chosen. The order of the
// checks matters: a new folder made from the selection comes before any group action, and moving
// into a folder is what remains.
void LHMovesFilesInBackgroundProgressViewController::start()
{
    if (_moveOperationInProgress)
        return;
    _moveOperationInProgress = true;
    if (_madeForCreateNewFolderWithSelectionAction)
        startNewFolderJob();
    else if (_theGroupMoveActionToPerform)
        startGroupMoveJob();
    else if (_theGroupTrashActionToPerform)
        startTrashGroupJob();
    else
        startMoveIntoFolderJob();
}

void LHMovesFilesInBackgroundProgressViewController::stopButtonAction()
{
    if (m_finished)
        return;
    // A running loop sees the flag between items and still reaches its completion, which ends the
    // job. Before start() there is no loop to do so, and the row finishes right here.
    m_stop->store(true);
    if (!_moveOperationInProgress)
        finishJob();
}

// `loop` runs on the queue and must not touch the row, which may be deleted meanwhile.
// `completion` runs on the main thread and may use the row, since it is skipped once the row is
// gone. A row stopped beforehand runs neither and just finishes.
void LHMovesFilesInBackgroundProgressViewController::runJob(
    const QString &queueLabel, std::function<void(LHMoveJobContext &)> loop,
    std::function<void()> completion)
{
    if (stopMovingOperation()) {
        finishJob();
        return;
    }
    // A queue per job, so that jobs run side by side.
    m_queue = std::make_shared<platform::SerialQueue>(queueLabel);
    QPointer<LHMovesFilesInBackgroundProgressViewController> self(this);
    auto shared = m_jobShared;
    m_queue->async(
        [shared, loop = std::move(loop), completion = std::move(completion), self]() mutable {
            LHMoveJobContext context(shared);
            loop(context);
            // Ends any batch the loop left open before the completion is posted, so that no move
            // is still under way when the completion looks at the results.
            context.finishMoves();
            context.post([self, completion = std::move(completion)] {
                if (self)
                    completion();
            });
        });
}

void LHMovesFilesInBackgroundProgressViewController::finishJob()
{
    if (m_finished)
        return;
    // Set before anything is shown or told, so a stop click or a second call arriving during that
    // time does not finish the job twice. The delegate is told last, and no member is used after
    // that call.
    m_finished = true;
    LHProgressRowView::presentFailures(
        LHFMAK_LocalizedString(QStringLiteral("Some items could not be moved.")), m_failures);
    if (_delegate)
        _delegate->moveFilesProgessViewControllerDidFinish(this);
}

void LHMovesFilesInBackgroundProgressViewController::noteItemThatCouldNotBeMoved(
    const QString &name, const QString &reason)
{
    m_failures.append({name, reason});
}

void LHMovesFilesInBackgroundProgressViewController::announceRemoval(const QUrl &source)
{
    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
        .simulateEventForRemovedFileURL(
            source,
            LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
                URLByDeletingLastPathComponent(source), nullptr));
}

void LHMovesFilesInBackgroundProgressViewController::announceCreated(const QList<QUrl> &urls,
                                                                     const QUrl &folder)
{
    if (urls.isEmpty())
        return;
    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
        .simulateEventForCreatedFileURLsArray(
            urls, LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(folder, nullptr),
            true);
}

// Moved items bring the delegate call and the sound. If replacements were all that happened, just
// the sound plays, as the delegate hears of those through tellDelegateOverwrite(). If nothing
// arrived, neither happens.
void LHMovesFilesInBackgroundProgressViewController::tellMovesEnded(const QList<QUrl> &destinations,
                                                                    const QList<QUrl> &sources,
                                                                    bool replaced)
{
    if (!destinations.isEmpty())
        tellDelegateMovedAndPlaySound(destinations, sources);
    else if (replaced)
        _moveFileSound.play();
}

void LHMovesFilesInBackgroundProgressViewController::tellDelegateMoved(
    const QList<QUrl> &destinations, const QList<QUrl> &sources)
{
    if (_delegate)
        _delegate->moveFilesProgressViewControllerDidMoveFilesToURLsSourceURLArray(
            this, destinations, sources);
}

void LHMovesFilesInBackgroundProgressViewController::tellDelegateMovedAndPlaySound(
    const QList<QUrl> &destinations, const QList<QUrl> &sources)
{
    tellDelegateMoved(destinations, sources);
    _moveFileSound.play();
}

void LHMovesFilesInBackgroundProgressViewController::tellDelegateOverwrite(const QUrl &url)
{
    if (_delegate)
        _delegate->moveFilesProgressViewControllerDidOverwriteFileAtURL(this, url);
}

void LHMovesFilesInBackgroundProgressViewController::tellDelegateCreatedDirectory(const QUrl &url)
{
    if (_delegate)
        _delegate
            ->moveFilesProgressViewControllerDidCreateDirectoryAtURLForNewFolderWithSelectionAction(
                this, url);
}

// Runs on the main thread and waits for the user's answer where it shows an alert. Returns 1 if
// the item replaced the existing one, 2 if it was refused or the user chose not to go on with it,
// 3 if it was handed over to be copied, and 0 if it was left without a decision.
int LHMovesFilesInBackgroundProgressViewController::
    handleErrorWhenMovingFileFromURLToDirectoryError(const QUrl &url, const QUrl &directory,
                                                     const platform::Error &error,
                                                     const QString &newName)
{
    const QString name = newName.isEmpty() ? moveItemName(url) : newName;
    const QString folderName = moveItemName(directory);
    switch (error.code()) {
    case platform::FileReadNoPermissionError: {
        platform::beep();
        platform::Alert alert;
        alert.setMessageText(LHFMAK_LocalizedString(QStringLiteral("File Permissions Error")));
        alert.setInformativeText(LHProgressRowView::text(
            "The system has denied you from moving %@ into the %@. This can happen if you try to "
            "drag in a system file. If you are certain that you want to move this file, make sure "
            "you have proper permission to do so. You may want to copy the file instead.",
            {name, folderName}));
        alert.runModal();
        return 2;
    }
    case platform::FileWriteNoPermissionError: {
        platform::beep();
        platform::Alert alert;
        alert.setMessageText(LHFMAK_LocalizedString(QStringLiteral("File Permissions Error")));
        // The system's own reason after ours: it names the folder that stopped the move, which
        // may lie inside the moved item.
        alert.setInformativeText(moveAlertTextWithReason(
            LHProgressRowView::text(
                "The system has denied you from moving %@ into the %@ directory. This can happen "
                "if you try to drag in a system file. If you are certain that you want to move "
                "this file, make sure you have proper permission to do so. Do you want to copy "
                "the file instead?",
                {name, folderName}),
            error));
        alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("Cancel")));
        alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("Copy")));
        alert.setFloating(true);
        const int response = alert.runModal();
        if (response == platform::Alert::FirstButtonReturn)
            return 2;
        if (response == platform::Alert::SecondButtonReturn) {
            // The copy window takes over from here. The source stays where it is, so the caller
            // must not record this item as moved; 3 tells it apart from a replacement.
            LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
                ->beginToCopyItemsAtURLs({url}, directory, nullptr, QString());
            return 3;
        }
        return 0;
    }
    case platform::FileWriteFileExistsError: {
        platform::beep();
        platform::Alert alert;
        alert.setMessageText(
            LHProgressRowView::text("A file named %@ already exists in this location. Do you "
                                    "want to replace it with the newer file you are moving?",
                                    {name}));
        alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("Stop")));
        alert.addButtonWithTitle(LHFMAK_LocalizedString(QStringLiteral("Replace")));
        alert.setFloating(true);
        const int response = alert.runModal();
        if (response == platform::Alert::FirstButtonReturn)
            return 2;
        if (response == platform::Alert::SecondButtonReturn) {
            platform::Error refusal;
            // Replacing can fail with or without a `refusal`. Only one with a reason joins the
            // list that finishJob() presents; both return 2.
            if (handleErrorFileAlreadyExistsInDirectoryByReplacingItWithFile(directory, url,
                                                                             newName, &refusal))
                return 1;
            // An old item that holds the moving one stays, and the user hears why.
            if (refusal)
                noteItemThatCouldNotBeMoved(name, LHProgressRowView::failureReason(refusal));
            return 2;
        }
        return 0;
    }
    default:
        qWarning("%s", qUtf8Printable(error.localizedDescription()));
        // An item that vanished before its turn needs no word; anything else the user must hear
        // of, or the item stays behind unnoticed.
        if (error.code() != platform::FileNoSuchFileError)
            noteItemThatCouldNotBeMoved(name, LHProgressRowView::failureReason(error));
        return 0;
    }
}

void LHMovesFilesInBackgroundProgressViewController::setTestHookBeforeItem(
    std::function<void(const QUrl &)> beforeItem)
{
    std::lock_guard lock(moveTestHooksMutex());
    beforeItemHook() = std::move(beforeItem);
}

void LHMovesFilesInBackgroundProgressViewController::setTestHookMoveFailure(
    std::function<std::optional<platform::Error>(const QUrl &)> moveFailure)
{
    std::lock_guard lock(moveTestHooksMutex());
    moveFailureHook() = std::move(moveFailure);
}

QStringList LHMovesFilesInBackgroundProgressViewController::requestedTitles() const
{
    // The loop may be adding titles at this moment, so the list is copied out under the lock.
    std::lock_guard lock(m_jobShared->mutex);
    return m_jobShared->titles;
}

// Moving into a folder

void LHMovesFilesInBackgroundProgressViewController::startMoveIntoFolderJob()
{
    // Filled by the loop on the queue and read by the completion on the main thread. It needs no
    // lock, because the completion is posted after the loop has ended, and the shared pointer
    // keeps it alive for whichever lambda goes last.
    struct State
    {
        LHFileManagementUndoActionRenameList records;
        // The reverse of each record, made on the queue for the undo step.
        LHFileManagementUndoActionRenameList reverses;
        QList<QUrl> movedSources;
        QList<QUrl> movedDestinations;
        QList<LHMoveErrorEntry> errors;
    };
    auto state = std::make_shared<State>();
    // The loop gets copies of all it needs instead of `this`, since the row can be deleted while
    // the queue is still working.
    const QList<QUrl> items = _urlsToMove;
    const QUrl folder = _destinationDirectory;
    const QString folderName = moveItemName(folder);
    const bool recordsWanted = static_cast<bool>(_groupMoveUndoAction);

    runJob(
        QString::fromLatin1(MoveIntoFolderQueueLabel),
        [state, items, folder, folderName, recordsWanted](LHMoveJobContext &job) {
            const qint64 count = items.size();
            const QString folderPath = moveLocalPath(folder);
            // Looked up once: each item only fills them in.
            const LHMoveJobText titleText(
                LHFMAK_LocalizedString(QStringLiteral("Move %li Items...")),
                QLatin1StringView("%li"));
            const LHMoveJobText subtitleText(
                LHFMAK_LocalizedString(QStringLiteral("Moving %@ to %@")), QLatin1StringView("%@"));
            // Each item's path is worked out once, for its name, its destination and the batch.
            QStringList names(count);
            // `names` and `destinations` share their indexes with `items`, with empty entries for
            // items without a name. `moves` and `paths` leave such items out, so their indexes
            // match each other but not `items`; moveItem() therefore finds its entry by source and
            // not by the loop's index.
            QList<QUrl> destinations(count);
            QList<std::pair<QUrl, QUrl>> moves;
            QList<std::pair<QString, QString>> paths;
            moves.reserve(count);
            paths.reserve(count);
            for (qint64 i = 0; i < count; ++i) {
                QString sourcePath = moveLocalPath(items.at(i));
                names[i] = platform::lastPathComponent(sourcePath);
                if (names.at(i).isEmpty())
                    continue;
                QString destinationPath = platform::childPath(folderPath, names.at(i));
                destinations[i] = QUrl::fromLocalFile(destinationPath);
                moves.append({items.at(i), destinations.at(i)});
                paths.append({std::move(sourcePath), std::move(destinationPath)});
            }
            // Must come before the first moveItem(), or the items would be moved one by one
            // without the batch. It takes over `paths`, while `moves` is still needed for its size
            // below.
            job.expectMoves(moves, std::move(paths), true);
            state->records.reserve(moves.size());
            state->movedSources.reserve(moves.size());
            state->movedDestinations.reserve(moves.size());
            for (qint64 i = 0; i < count; ++i) {
                const QUrl &source = items.at(i);
                const QString &name = names.at(i);
                // The number counts down what is left, this item included: for 3 items the titles
                // say 3, 2 and 1. The subtitle takes the item's name first and the folder's
                // second, in the order of its placeholders.
                job.showItem(count - i, titleText.filledWithEach(QString::number(count - i)),
                             subtitleText.filledInOrder({name, folderName}), source);
                if (!name.isEmpty()) {
                    const QUrl &destination = destinations.at(i);
                    bool isFolder = false;
                    bool hidesExtension = false;
                    if (const platform::Error error =
                            job.moveItem(source, destination, &isFolder, &hidesExtension)) {
                        // Only noted here. The completion asks the user about it later, so one
                        // item in trouble does not hold up the rest.
                        state->errors.append({source, destination, error});
                    } else {
                        state->records.append(std::make_shared<LHFileManagementUndoActionRename>(
                            source, destination, false, hidesExtension));
                        state->movedSources.append(source);
                        // Made from a name, the destination has no trailing slash.
                        state->movedDestinations.append(
                            isFolder ? URLByAppendingTrailingSlash(destination) : destination);
                        // Uses the entry just stored, so the folder announcement and the delegate
                        // get the same URL, with the trailing slash where the item is a folder.
                        job.advanceAndAnnounceMove(source, state->movedDestinations.last());
                    }
                }
                // Checked after an item, so the one under way is finished and recorded. Stopped
                // during the second of 5, the job has handled two and leaves three in place; what
                // it moved still reaches the completion and the undo step. After the last item
                // there is nothing left to stop.
                if (i + 1 < count && job.isStopRequested())
                    break;
            }
            if (recordsWanted)
                state->reverses = reversesOfRecords(state->records);
        },
        [this, state, folder] {
            // Done before the alerts below, so the clipboard gets the items the loop moved and
            // none that are replaced afterwards.
            if (_writeSuccessFullyMovedFileReferenceURLsToPasteboardIfChangeCountSameAfterMove &&
                !state->movedDestinations.isEmpty()) {
                platform::Clipboard *clipboard = platform::Clipboard::general();
                // Something else put on the clipboard meanwhile is left alone.
                if (clipboard->changeCount() == _generalPboardChangeCount)
                    clipboard->writeFileURLs(state->movedDestinations);
            }
            bool replaced = false;
            for (const LHMoveErrorEntry &entry : std::as_const(state->errors)) {
                // Only 1 means the item has arrived after all. The loop recorded and announced
                // nothing for it, so the overwrite, its removal from the old folder and its undo
                // record are made up for here.
                if (handleErrorWhenMovingFileFromURLToDirectoryError(entry.sourceURL, folder,
                                                                     entry.error) == 1) {
                    replaced = true;
                    tellDelegateOverwrite(entry.destinationURL);
                    announceRemoval(entry.sourceURL);
                    state->records.append(
                        LHFileManagementUndoActionRename::renameActionWithSourceURL(
                            entry.sourceURL, entry.destinationURL));
                }
            }
            tellMovesEnded(state->movedDestinations, state->movedSources, replaced);
            // If nothing was moved or replaced, the promise is not turned into an undo action.
            if (!state->records.isEmpty() && _groupMoveUndoAction)
                _groupMoveUndoAction->turnPromiseIntoRealWithGroupRenameActions(
                    state->records, state->records, state->reverses);
            // Comes last because the error handling above may have added failures, which
            // finishJob() presents before it tells the delegate.
            finishJob();
        });
}
