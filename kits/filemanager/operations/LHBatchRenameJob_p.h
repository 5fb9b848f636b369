// The two background jobs of the batch-rename sheet: renaming the prepared items, and carrying
// out the reverse of a batch rename (its undo or redo). Both run on a serial queue of their own,
// touch only what they were given, and report progress through a callback on that queue.
#pragma once

#include "filemanager/operations/LHBatchRenameSuccessResult.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "filemanager/operations/LHRenamedFileInBatchPreparedResult.h"
#include "platform/files/FileIdentity.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace lhbatchrename {

// Called on the job's queue with the count to show.
using ProgressHandler = std::function<void(qint64 done)>;

struct RenameJobInput
{
    LHRenamedFileInBatchPreparedResultArray results;
    QUrl rootURL;
    bool dateWithoutOriginalName = false;
    bool prepopulate = false;
};

struct RenameJobOutcome
{
    LHRenamedFileInBatchPreparedResultArray failures;
    LHBatchRenameSuccessResultPtr successResult;
    QList<QUrl> oldRootLevelURLs;
    QList<QUrl> newRootLevelURLs;
    QList<QUrl> oldDescendantURLs;
    QList<QUrl> currentDescendantURLs;
    LHFileManagementUndoActionRenameList allRecords;
    LHFileManagementUndoActionRenameList topLevelRecords;
    bool renamedNothing() const
    {
        return newRootLevelURLs.isEmpty() && oldDescendantURLs.isEmpty();
    }
};

RenameJobOutcome runRenameJob(const RenameJobInput &input, const ProgressHandler &progress);

struct UndoJobOutcome
{
    bool allSucceeded = true;
    bool anySucceeded = false;
    LHBatchRenameSuccessResultPtr successResult;
    QList<QUrl> oldRootLevelURLs;
    QList<QUrl> newRootLevelURLs;
    QList<QUrl> oldDescendantURLs;
    QList<QUrl> currentDescendantURLs;
    QString failureText;
    LHFileManagementUndoActionRenameFilesGroupPtr nextStep;
};

UndoJobOutcome runUndoJob(const LHFileManagementUndoActionRenameFilesGroupPtr &group,
                          const QUrl &rootURL, bool prepopulate, const ProgressHandler &progress);

// Where the items a job renamed are now. The job renames deepest first, so an item's present
// path is its new path with the later renames of its ancestors applied, in order.
class PresentPlaces
{
public:
    // Notes a rename the job made; answers its step number.
    qsizetype noteRename(const QString &oldPath, const QString &newPath);
    // `path` (made at `step`) with every later rename of one of its folders applied.
    QString presentPath(const QString &path, qsizetype step) const;

private:
    struct Step
    {
        qsizetype step;
        QString newPath;
    };
    QHash<QString, QList<Step>> m_byOldPath;
    qsizetype m_count = 0;
};

// One renamed item below the root: where it went, at which step, and which file it is.
struct DescendantReference
{
    QString destinationPath;
    qsizetype step = 0;
    platform::FileIdentity identity;
    LHFileManagementUndoActionRenamePtr record;
};

// The item's present URL when the file there is still the one renamed; empty when it is not
// found (moved away by someone else, or replaced).
QUrl resolveReference(const DescendantReference &reference, const PresentPlaces &places);

// A record for the item's present folder, in place of `record` whose folder was renamed later.
LHFileManagementUndoActionRenamePtr
rebuiltRecord(const QUrl &resolvedURL, const LHFileManagementUndoActionRenamePtr &record);

// The text of one failed result in the failure alert.
QString failureEntry(const LHRenamedFileInBatchPreparedResultPtr &result);

} // namespace lhbatchrename
