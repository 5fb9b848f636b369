#include "LHFileManager.h"

#include "CopyDuplicateFilenameHelper.h"
#include "ReplaceRefusal_p.h"

#include "kits/filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "kits/filemanager/model/StringExtras.h"
#include "kits/filemanager/model/UrlExtras.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"
#include "platform/files/Trash.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"

#include <QDebug>
#include <QHash>
#include <QPointer>

#include <sys/stat.h>

const char MoveOnToNextFileToCopyNotification[] = "DoMoveNotification";
const char DestinationURLFromCopiedURLUserInfoKey[] = "DestinationURLFromCopiedURLUserInfoKey";

namespace {

constexpr int NameMax = 255;

bool existsAtPath(const QString &path)
{
    struct stat st
    { };
    return lstat(platform::encodeFileName(path).constData(), &st) == 0;
}

QString pathOfURL(const QUrl &url)
{
    return platform::pathWithoutTrailingSlashes(url.toLocalFile());
}

QString nameForMessage(const QString &path)
{
    return platform::displayFileName(platform::lastPathComponent(path));
}

} // namespace

LHFileManagerDelegate::~LHFileManagerDelegate() = default;

struct LHFileManager::GroupPrivate
{
    std::atomic<bool> groupCopyOperationInProgress {false};
    std::atomic<bool> wasCopyOperationAbortedByCaller {false};
    std::atomic<double> currentGroupProgress {0};
    LHFileManagerDelegate *delegate = nullptr;

    // Main thread only.
    quint64 fileSizeOfEntireGroup = 0;
    QList<QUrl> sourceURLsToBeCopied;
    QList<quint64> sourceSizes; // measured with the total, so no source is walked twice
    qsizetype currentIndex = -1;
    QUrl currentURLBeingCopied;
    GroupProgressBlock groupCopyProgressBlock;
    QUrl destinationDirectory;
    HandleErrorBlock handleErrorBlock;
    // Bumped by every start and clean-up, so that work of an ended group is dropped.
    quint64 generation = 0;
    double share = 0;
    double lastContribution = 0;
    double lastItemProgress = 0;
    // Where the item the current one replaces lies in the trash until the copy is complete: a
    // copy that fails or is stopped puts it back.
    QString replacedItemInTrash;
    // Items replaced by copies that were stopped, by the stopped copy's destination. A stopped
    // copy takes back what it made on its own thread, after the group has ended; only then can
    // the replaced item return. Outlives the group's clean-up.
    QHash<QUrl, QString> replacedItemsOfStoppedCopies;
    QUrl currentDestination;
    // The last error met and the item it came for: the same error again for the same item means
    // the answer changed nothing (a name that never becomes free), and answering again would
    // only go round for ever.
    qsizetype lastErrorIndex = -1;
    QString lastErrorDomain;
    qint64 lastErrorCode = 0;
    std::function<void()> groupSizesTakenHook;

    platform::ObserverToken observer;

    // Declared last: destroyed first, waiting for their work while the rest still exists.
    std::unique_ptr<platform::SerialQueue> groupSizeQueue =
        std::make_unique<platform::SerialQueue>(QStringLiteral("GetFileSizeQueue"));
};

LHFileManager::LHFileManager(QObject *parent)
    : CopyFileInBackgroundFileManager(parent)
    , g(std::make_shared<GroupPrivate>())
{
    g->observer = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(MoveOnToNextFileToCopyNotification), this,
        [this](const platform::Notification &notification) {
            if (!g->groupCopyProgressBlock)
                return;
            moveOnToNextURLToCopyOrFinishIfNecessaryWithDestinationURLItemJustFinished(
                notification.userInfo
                    .value(QString::fromLatin1(DestinationURLFromCopiedURLUserInfoKey))
                    .toUrl());
        },
        this);
}

LHFileManager::~LHFileManager()
{
    platform::NotificationCenter::defaultCenter().removeObserver(g->observer);
    g->groupSizeQueue.reset();
    if (g->replacedItemsOfStoppedCopies.isEmpty())
        return;
    // A stopped copy would tell of its end to nobody: wait for it here, so that what it was to
    // replace does not stay in the trash.
    stopAndWaitForCopyingThread();
    const QHash<QUrl, QString> pending = std::exchange(g->replacedItemsOfStoppedCopies, {});
    for (auto it = pending.cbegin(); it != pending.cend(); ++it)
        putBackReplacedItem(it.value(), it.key());
}

bool LHFileManager::isGroupCopyOperationInProgress() const
{
    return g->groupCopyOperationInProgress.load();
}

bool LHFileManager::wasCopyOperationAbortedByCaller() const
{
    return g->wasCopyOperationAbortedByCaller.load();
}

LHFileManagerDelegate *LHFileManager::filesCopyDelegate() const
{
    return g->delegate;
}

void LHFileManager::setFilesCopyDelegate(LHFileManagerDelegate *delegate)
{
    g->delegate = delegate;
}

double LHFileManager::currentGroupProgress() const
{
    return g->currentGroupProgress.load();
}

void LHFileManager::copyItemsOnBackgroundThreadAtURLs(const QList<QUrl> &sources,
                                                      const QUrl &destinationDirectory,
                                                      GroupProgressBlock statusBlock,
                                                      HandleErrorBlock errorBlock)
{
    if (g->groupCopyOperationInProgress.exchange(true))
        return;
    g->wasCopyOperationAbortedByCaller = false;
    g->currentGroupProgress = 0;
    g->sourceURLsToBeCopied = sources;
    g->sourceSizes.clear();
    g->currentIndex = sources.isEmpty() ? -1 : 0;
    g->currentURLBeingCopied = sources.value(0);
    g->groupCopyProgressBlock = std::move(statusBlock);
    g->handleErrorBlock = std::move(errorBlock);
    g->destinationDirectory = destinationDirectory;
    g->lastErrorIndex = -1;
    const quint64 generation = ++g->generation;

    if (sources.size() == 1) {
        // One item is the whole group: its progress is the group's, so no total is needed, and
        // the engine measures the item beside the running copy instead of before it.
        platform::mainQueue().async(this, [this, generation] {
            if (g->generation == generation)
                beginFileCopyingOperation();
        });
        return;
    }
    // The first item starts at once and the total is measured beside it: a large selection
    // would otherwise wait for a walk of every file before a byte moves. Until the sizes come,
    // items count nothing towards the group's progress.
    g->groupSizeQueue->async([this, sources, generation] {
        QList<quint64> sizes;
        quint64 total = 0;
        for (const QUrl &source : sources) {
            sizes.append(fileSizeInBytes(source));
            total += sizes.constLast();
        }
        platform::mainQueue().async(this, [this, sizes, total, generation] {
            if (g->generation == generation)
                takeGroupSizes(sizes, total);
        });
    });
    platform::mainQueue().async(this, [this, generation] {
        if (g->generation != generation)
            return;
        if (g->currentIndex < 0) {
            // Nothing to copy: the group ends as a copied last item would.
            moveOnToNextURLToCopyOrFinishIfNecessaryWithDestinationURLItemJustFinished({});
            return;
        }
        beginFileCopyingOperation();
    });
}

// A group without bytes weighs its items alike.
double LHFileManager::shareOfItem(qsizetype index) const
{
    const qsizetype count = g->sourceURLsToBeCopied.size();
    if (g->fileSizeOfEntireGroup == 0)
        return 1.0 / double(std::max<qsizetype>(count, 1));
    return std::min(1.0, double(g->sourceSizes.value(index)) / double(g->fileSizeOfEntireGroup));
}

// The sizes measured beside the first items: the group's progress becomes the share of the items
// already done plus the current item's part of its own share.
void LHFileManager::takeGroupSizes(const QList<quint64> &sizes, quint64 total)
{
    g->fileSizeOfEntireGroup = total;
    g->sourceSizes = sizes;
    if (g->groupSizesTakenHook)
        g->groupSizesTakenHook();
    if (g->currentIndex < 0)
        return;
    double done = 0;
    for (qsizetype i = 0; i < g->currentIndex; ++i)
        done += shareOfItem(i);
    g->share = shareOfItem(g->currentIndex);
    g->lastContribution = g->share * g->lastItemProgress;
    g->currentGroupProgress = std::min(1.0, done + g->lastContribution);
}

void LHFileManager::setGroupSizesTakenHookForTesting(std::function<void()> hook)
{
    g->groupSizesTakenHook = std::move(hook);
}

void LHFileManager::beginFileCopyingOperation()
{
    beginFileCopyOperationAndGiveDestinationFileName(QString());
}

void LHFileManager::beginFileCopyOperationAndGiveDestinationFileName(const QString &fileName)
{
    if (!g->groupCopyOperationInProgress || g->currentIndex < 0)
        return;
    if (g->sourceURLsToBeCopied.size() == 1) {
        // Size 0 lets the engine measure it off the critical path; the share is the whole.
        const quint64 generation = g->generation;
        platform::mainQueue().async(this, [this, fileName, generation] {
            if (g->generation == generation)
                copyCurrentItem(fileName, 1.0, 0);
        });
        return;
    }
    const qsizetype index = g->currentIndex;
    if (index < g->sourceSizes.size()) {
        // Measured with the total: no source is walked twice.
        copyCurrentItem(fileName, shareOfItem(index), g->sourceSizes.at(index));
        return;
    }
    // Not measured yet: the item counts once the sizes come, and the engine measures it for its
    // own notices while it copies.
    copyCurrentItem(fileName, 0, 0);
}

void LHFileManager::copyCurrentItem(const QString &fileName, double share, quint64 size)
{
    const QUrl source = g->currentURLBeingCopied;
    const QString name =
        fileName.isEmpty() ? platform::lastPathComponent(pathOfURL(source)) : fileName;
    QUrl destination =
        QUrl::fromLocalFile(platform::childPath(pathOfURL(g->destinationDirectory), name));
    if (isFileDirectory(source))
        destination = URLByAppendingTrailingSlash(destination);
    g->share = share;
    g->lastContribution = 0;
    g->lastItemProgress = 0;
    g->currentDestination = destination;
    const quint64 generation = g->generation;
    QPointer<LHFileManager> self(this);
    copyItemOnBackgroundThreadAtURL(
        source, destination, size,
        [self, generation, destination](bool *, double progress) {
            if (self && self->g->generation == generation)
                self->itemStatus(progress, destination);
        },
        [self, generation](const QUrl &copied, const platform::Error &error) {
            if (!self)
                return;
            if (self->g->generation == generation)
                self->itemError(copied, error);
            else
                self->stoppedCopyEnded(copied);
        });
}

void LHFileManager::itemStatus(double progress, const QUrl &destination)
{
    double groupProgress = g->currentGroupProgress;
    if (g->sourceURLsToBeCopied.size() == 1) {
        groupProgress = progress;
    } else {
        g->lastItemProgress = progress;
        const double contribution = g->share * progress;
        groupProgress += contribution - g->lastContribution;
        g->lastContribution = contribution;
    }
    g->currentGroupProgress = groupProgress;
    if (progress >= 1) {
        platform::mainQueue().async(this, [this, destination] {
            platform::NotificationCenter::defaultCenter().post(
                QString::fromLatin1(MoveOnToNextFileToCopyNotification), this,
                {{QString::fromLatin1(DestinationURLFromCopiedURLUserInfoKey), destination}});
        });
        return;
    }
    if (groupProgress >= 1)
        g->currentGroupProgress = groupProgress = 0.99;
    if (!g->groupCopyProgressBlock)
        return;
    const GroupProgressBlock block = g->groupCopyProgressBlock;
    // The caller's own flag: the group abandons the item itself, the engine must not again.
    bool stopGroup = false;
    block(&stopGroup, g->sourceURLsToBeCopied.size() - g->currentIndex, g->currentURLBeingCopied,
          destination, groupProgress, progress);
    if (stopGroup) {
        g->wasCopyOperationAbortedByCaller = true;
        holdReplacedItemUntilStoppedCopyEnds(destination);
        doAbandonCopyOperationAndTrashInProgressURL(destination);
        doCleanUp();
    }
}

void LHFileManager::itemError(const QUrl &destination, const platform::Error &error)
{
    if (error.isNull() || g->wasCopyOperationAbortedByCaller || !g->groupCopyOperationInProgress)
        return;
    putBackReplacedItem(std::exchange(g->replacedItemInTrash, QString()), destination);
    if (g->lastErrorIndex == g->currentIndex && g->lastErrorDomain == error.domain() &&
        g->lastErrorCode == error.code()) {
        stopForRepeatedError(destination, error);
        return;
    }
    g->lastErrorIndex = g->currentIndex;
    g->lastErrorDomain = error.domain();
    g->lastErrorCode = error.code();
    askCaller(error, [this, destination, error](quint64 answer) {
        handleAnswer(answer, destination, error);
    });
}

// Tells the caller why the group ends, then ends it; the items copied so far stay.
void LHFileManager::stopForRepeatedError(const QUrl &destination, const platform::Error &error)
{
    const QString path = pathOfURL(destination);
    const QString detail = error.is(platform::CocoaErrorDomain, platform::FileWriteFileExistsError)
        ? tr("An item named “%1” is already there.").arg(nameForMessage(path))
        : error.localizedDescription();
    const platform::Error repeated(
        QString::fromLatin1(platform::CocoaErrorDomain), platform::FileWriteUnknownError,
        tr("The copy stopped: “%1” met the same error twice in a row. %2")
            .arg(nameForMessage(pathOfURL(g->currentURLBeingCopied)), detail),
        {{QString::fromLatin1(platform::FilePathErrorKey), path},
         {QString::fromLatin1(platform::URLErrorKey), destination}});
    askCaller(repeated, [this](quint64) { abandonGroupCopyOperation(); });
}

void LHFileManager::abandonGroupCopyOperation()
{
    if (!g->groupCopyOperationInProgress)
        return;
    g->wasCopyOperationAbortedByCaller = true;
    if (isFileCopyInProgress()) {
        holdReplacedItemUntilStoppedCopyEnds(g->currentDestination);
        doAbandonCopyOperationAndTrashInProgressURL(g->currentDestination);
    } else {
        // No copy runs, so nothing of one is left: what it was to replace goes back at once.
        putBackReplacedItem(std::exchange(g->replacedItemInTrash, QString()),
                            g->currentDestination);
        if (g->delegate)
            g->delegate->fileMangerAbortedCopyOperation(this);
    }
    doCleanUp();
}

// Hands the error to the caller; its answer is taken once, on the main thread, and only while
// this group still runs.
void LHFileManager::askCaller(const platform::Error &error, std::function<void(quint64)> then)
{
    if (!g->handleErrorBlock) {
        then(0);
        return;
    }
    const quint64 generation = g->generation;
    QPointer<LHFileManager> self(this);
    auto answered = std::make_shared<std::atomic<bool>>(false);
    const AnswerBlock answer = [self, generation, answered, then](quint64 value) {
        if (answered->exchange(true))
            return;
        const auto apply = [self, generation, then, value] {
            if (self && self->g->generation == generation)
                then(value);
        };
        if (platform::isMainThread())
            apply();
        else
            platform::mainQueue().async(apply);
    };
    const HandleErrorBlock block = g->handleErrorBlock;
    block(g->currentURLBeingCopied, error, answer);
}

void LHFileManager::handleAnswer(quint64 answer, const QUrl &destination,
                                 const platform::Error &error)
{
    if (!error.is(platform::CocoaErrorDomain, platform::FileWriteFileExistsError)) {
        if (answer == 0)
            qWarning().noquote() << error.localizedDescription();
        skipCurrentItem();
        return;
    }
    if (answer == 1) {
        replaceExistingItem(destination);
    } else if (answer == 2) {
        const QString name = keepBothFileNameForDestination(destination);
        if (name.isEmpty())
            skipCurrentItem();
        else
            beginFileCopyOperationAndGiveDestinationFileName(name);
    } else {
        skipCurrentItem();
    }
}

void LHFileManager::replaceExistingItem(const QUrl &destination)
{
    const QString existing = pathOfURL(destination);
    const QString source = pathOfURL(g->currentURLBeingCopied);
    if (const platform::Error refusal =
            lhfmk_replace::refusalToReplace(existing, source, destination)) {
        refuseCurrentItem(refusal);
        return;
    }
    platform::Error trashError;
    const QString trashed = platform::Trash::trashItem(existing, &trashError);
    if (trashError.isNull()) {
        g->replacedItemInTrash = trashed;
        platform::mainQueue().async(this, [this, generation = g->generation] {
            if (g->generation == generation)
                beginFileCopyingOperation();
        });
    } else if (trashError.is(platform::CocoaErrorDomain, platform::FileNoSuchFileError)) {
        beginFileCopyingOperation();
    } else {
        // Never removed for good: without a trash the old item stays and this one is skipped.
        refuseCurrentItem(trashError);
    }
}

void LHFileManager::holdReplacedItemUntilStoppedCopyEnds(const QUrl &destination)
{
    const QString trashed = std::exchange(g->replacedItemInTrash, QString());
    if (!trashed.isEmpty())
        g->replacedItemsOfStoppedCopies.insert(destination, trashed);
}

// A stopped copy has ended: it took back what it made, unless it was complete before the stop
// reached it and stays.
void LHFileManager::stoppedCopyEnded(const QUrl &destination)
{
    putBackReplacedItem(g->replacedItemsOfStoppedCopies.take(destination), destination);
}

// The copy that was to replace an item failed or was stopped, and took back what it made: the
// replaced item returns to its place, so that such a replace changes nothing. Something at its
// place (the copy, complete after all, or an item someone else put there) is never replaced; the
// item then stays in the trash.
void LHFileManager::putBackReplacedItem(const QString &trashed, const QUrl &destination)
{
    if (trashed.isEmpty() || existsAtPath(pathOfURL(destination)))
        return;
    platform::Error error;
    const QString restored = platform::Trash::putBack(trashed, &error);
    if (restored.isEmpty()) {
        qWarning().noquote() << "Could not put" << trashed
                             << "back from the trash:" << error.localizedDescription();
        return;
    }
    // The watchers leave this process's own moves out, and a view already heard that the copy
    // at this place went: it learns here that the old item is back.
    QUrl url = QUrl::fromLocalFile(restored);
    if (isFileDirectory(url))
        url = URLByAppendingTrailingSlash(url);
    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
        .simulateEventForMovedInFileURLsArray(
            {url},
            LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(
                URLByDeletingLastPathComponent(url), nullptr));
}

// Reports why the current item was not copied; whatever the answer, the item is skipped.
void LHFileManager::refuseCurrentItem(const platform::Error &error)
{
    askCaller(error, [this](quint64) { skipCurrentItem(); });
}

void LHFileManager::skipCurrentItem()
{
    if (g->sourceURLsToBeCopied.size() == 1) {
        g->currentGroupProgress = 1.0;
    } else {
        // The item's whole share, less what its progress added already.
        g->currentGroupProgress =
            std::min(1.0, g->currentGroupProgress + g->share - g->lastContribution);
        g->lastContribution = g->share;
    }
    platform::mainQueue().async(this, [this, generation = g->generation] {
        if (g->generation == generation)
            moveOnToNextURLToCopyOrFinishIfNecessaryWithDestinationURLItemJustFinished({});
    });
}

void LHFileManager::moveOnToNextURLToCopyOrFinishIfNecessaryWithDestinationURLItemJustFinished(
    const QUrl &finished)
{
    if (!g->groupCopyOperationInProgress)
        return;
    // The item is done or skipped: what it replaced stays in the trash.
    g->replacedItemInTrash.clear();
    const GroupProgressBlock block = g->groupCopyProgressBlock;
    const qsizetype count = g->sourceURLsToBeCopied.size();
    const qsizetype index = g->currentIndex;
    bool stop = false;
    if (index + 1 >= count) {
        g->currentGroupProgress = 1.0;
        if (block)
            block(&stop, 0, g->currentURLBeingCopied, finished, 1.0, 1.0);
        doCleanUp();
        return;
    }
    double groupProgress = g->currentGroupProgress;
    if (groupProgress >= 1)
        g->currentGroupProgress = groupProgress = 0.99;
    if (block)
        block(&stop, count - index - 1, g->currentURLBeingCopied, finished, groupProgress, 1.0);
    if (stop) {
        // The finished item stays; nothing goes to the trash.
        doCleanUp();
        if (g->delegate)
            g->delegate->fileMangerAbortedCopyOperation(this);
        return;
    }
    g->currentIndex = index + 1;
    g->currentURLBeingCopied = g->sourceURLsToBeCopied.at(index + 1);
    // At once, ahead of the display updates the caller queued: between two items the copying
    // thread waits for nothing but this.
    beginFileCopyingOperation();
}

void LHFileManager::doCleanUp()
{
    ++g->generation;
    g->groupCopyOperationInProgress = false;
    g->currentGroupProgress = 0;
    g->sourceURLsToBeCopied.clear();
    g->sourceSizes.clear();
    g->currentIndex = -1;
    g->currentURLBeingCopied.clear();
    g->replacedItemInTrash.clear();
    g->currentDestination.clear();
    g->lastErrorIndex = -1;
    g->groupCopyProgressBlock = nullptr;
    g->handleErrorBlock = nullptr;
    g->destinationDirectory.clear();
}

void LHFileManager::doAbandonCopyOperationAndTrashInProgressURL(const QUrl &destination)
{
    CopyFileInBackgroundFileManager::doAbandonCopyOperationAndTrashInProgressURL(destination);
    if (g->delegate)
        g->delegate->fileMangerAbortedCopyOperation(this);
}

QString LHFileManager::keepBothFileNameForDestination(const QUrl &destination)
{
    const QString path = pathOfURL(destination);
    const QString lastComponent = platform::lastPathComponent(path);
    if (!existsAtPath(path))
        return lastComponent;
    const QString parent = platform::parentPath(path);
    const QString base = stringByDeletingValidPathExtension(lastComponent);
    const QString extension = validPathExtension(lastComponent);
    const bool afterCopy = lhfmakfm_isSecondToLastWordEqualToString(base, QStringLiteral("copy"));
    const bool numbered = afterCopy && lhfmakfm_isLastWordHangingInteger(base);
    for (qint64 n = 1; n < std::numeric_limits<int>::max(); ++n) {
        QString name = numbered ? lhfmakfm_stringByTrimmingLastWordOffIfMoreThanOneWord(base) +
                QStringLiteral(" %1").arg(n)
            : afterCopy ? base + QStringLiteral(" %1").arg(n)
                        : base + QStringLiteral(" copy %1").arg(n);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
        // Longer names cannot be made; neither can any later one.
        if (platform::encodeFileName(name).size() > NameMax)
            return QString();
        if (!existsAtPath(platform::childPath(parent, name)))
            return name;
    }
    return QString();
}
