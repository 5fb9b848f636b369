// Copies a group of items into one folder, one after the other, each through the background
// engine. Reports the group's progress weighted by the items' sizes, asks the caller about each
// name clash (skip, replace, keep both) and moves on to the next item once one is done.
#pragma once

#include "CopyFileInBackgroundFileManager.h"
#include "lhfilemanagerapplicationkit_export.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// Posted on the main queue when an item is done; the user info holds its destination URL.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char
    MoveOnToNextFileToCopyNotification[]; // value "DoMoveNotification"
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const char DestinationURLFromCopiedURLUserInfoKey[];

class LHFileManager;
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagerDelegate
{
public:
    virtual ~LHFileManagerDelegate();
    virtual void fileMangerAbortedCopyOperation(LHFileManager *fileManager) = 0;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManager : public CopyFileInBackgroundFileManager
{
    Q_OBJECT
public:
    // (stop flag; files left; source; destination or empty QUrl; group progress; item progress)
    using GroupProgressBlock =
        std::function<void(bool *stop, qint64 filesLeft, const QUrl &source,
                           const QUrl &destination, double groupProgress, double itemProgress)>;
    // The answer: 0 skip, 1 replace, 2 keep both. May be called later, on the main thread.
    using AnswerBlock = std::function<void(quint64 answer)>;
    using HandleErrorBlock =
        std::function<void(const QUrl &source, const platform::Error &error, AnswerBlock answer)>;

    explicit LHFileManager(QObject *parent = nullptr);
    ~LHFileManager() override;

    bool isGroupCopyOperationInProgress() const;
    bool wasCopyOperationAbortedByCaller() const;
    LHFileManagerDelegate *filesCopyDelegate() const;
    void setFilesCopyDelegate(LHFileManagerDelegate *delegate); // weak: the delegate outlives it
    double currentGroupProgress() const;
    // For tests: called on the main thread once the group's sizes, measured beside the first
    // item, have been taken.
    void setGroupSizesTakenHookForTesting(std::function<void()> hook);

    void copyItemsOnBackgroundThreadAtURLs(const QList<QUrl> &sources,
                                           const QUrl &destinationDirectory,
                                           GroupProgressBlock statusBlock,
                                           HandleErrorBlock errorBlock);
    void beginFileCopyingOperation();
    void beginFileCopyOperationAndGiveDestinationFileName(const QString &fileName);
    void moveOnToNextURLToCopyOrFinishIfNecessaryWithDestinationURLItemJustFinished(
        const QUrl &finished);
    void doCleanUp();
    // Ends the group at once, from whatever step it is at (copying, waiting for an answer, about
    // to try again): the item under way is taken back, an item it was to replace returns from
    // the trash, the items already copied stay, and the delegate hears of it.
    void abandonGroupCopyOperation();
    void doAbandonCopyOperationAndTrashInProgressURL(const QUrl &destination) override;
    // The keep-both name for a clash at `destination` (its last path component when nothing is
    // there any more); empty when none can be formed.
    static QString keepBothFileNameForDestination(const QUrl &destination);

private:
    double shareOfItem(qsizetype index) const;
    void takeGroupSizes(const QList<quint64> &sizes, quint64 total);
    void copyCurrentItem(const QString &fileName, double share, quint64 size);
    void itemStatus(double progress, const QUrl &destination);
    void itemError(const QUrl &destination, const platform::Error &error);
    void stopForRepeatedError(const QUrl &destination, const platform::Error &error);
    void askCaller(const platform::Error &error, std::function<void(quint64)> then);
    void handleAnswer(quint64 answer, const QUrl &destination, const platform::Error &error);
    void replaceExistingItem(const QUrl &destination);
    void putBackReplacedItem(const QString &trashed, const QUrl &destination);
    void holdReplacedItemUntilStoppedCopyEnds(const QUrl &destination);
    void stoppedCopyEnded(const QUrl &destination);
    void refuseCurrentItem(const platform::Error &error);
    void skipCurrentItem();

    struct GroupPrivate;
    std::shared_ptr<GroupPrivate> g;
};
