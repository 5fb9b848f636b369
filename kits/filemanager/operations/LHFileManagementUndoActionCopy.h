// Undo records of copies: `isCopyAction` NO removes the copy (the step registered after
// copying), YES copies the source there again. The group's promise is registered before a
// background copy starts and collects one record per finished item.
#pragma once

#include "LHFileManagementUndoAction.h"

#include "platform/files/FileIdentity.h"
#include "platform/files/FileTime.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <unordered_set>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionCopy
    : public LHFileManagementUndoAction
{
public:
    LHFileManagementUndoActionCopy(const QUrl &sourceURL, const QUrl &destinationURL,
                                   bool isCopyAction);
    LHFileManagementUndoActionCopy(const QUrl &sourceURL, const QUrl &destinationURL,
                                   bool isCopyAction, bool isPlaceHolder);

    bool isCopyAction() const { return _isCopyAction; }

    // The copy as the job left it. A removal step deletes the item only while the item at
    // `destinationURL` is still that item, unchanged: not one the user edited since, nor
    // another item that took its name.
    void setCopiedItemIdentityAndModificationTime(const platform::FileIdentity &identity,
                                                  const platform::FileTime &modificationTime);
    // The copy's status-change time as the job left it: an edit that put the modification time
    // back still changed it. Not compared for folders, whose entries are checked instead.
    void setCopiedItemStatusChangeTime(const platform::FileTime &statusChangeTime)
    {
        m_copiedItemStatusChangeTime = statusChangeTime;
    }
    platform::FileTime copiedItemStatusChangeTime() const { return m_copiedItemStatusChangeTime; }
    // The same, read from the item now at `destinationURL`.
    void recordCopiedItemState();
    platform::FileIdentity copiedItemIdentity() const { return m_copiedItemIdentity; }
    platform::FileTime copiedItemModificationTime() const { return m_copiedItemModificationTime; }
    // When the copy ended (the clock of status-change times): an entry inside the copy whose
    // status changed later was changed by someone else, and undo must not throw it away.
    void setCopyFinishedTime(const platform::FileTime &finishedAt)
    {
        m_copyFinishedTime = finishedAt;
    }
    platform::FileTime copyFinishedTime() const { return m_copyFinishedTime; }

    QString actionName() const override;
    static QString classActionName();
    qint64 actionType() const override { return 4; }
    bool isActionValid() const override;
    LHFileManagementUndoActionPtr reverseAction() override;
    bool isEqual(const LHFileManagementUndoAction &other) const override;
    size_t hash() const override;

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;

private:
    bool _isCopyAction = false;
    platform::FileIdentity m_copiedItemIdentity;
    platform::FileTime m_copiedItemModificationTime;
    platform::FileTime m_copiedItemStatusChangeTime;
    platform::FileTime m_copyFinishedTime;
};

using LHFileManagementUndoActionCopyPtr = std::shared_ptr<LHFileManagementUndoActionCopy>;
using LHFileManagementUndoActionCopyList = QList<LHFileManagementUndoActionCopyPtr>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionCopyFilesGroup
    : public LHFileManagementUndoAction
{
public:
    explicit LHFileManagementUndoActionCopyFilesGroup(
        const LHFileManagementUndoActionCopyList &actions, bool isPlaceholder = false);
    LHFileManagementUndoActionCopyFilesGroup(const QUrl &sourceURL, const QUrl &destinationURL,
                                             bool isPlaceHolder);

    LHFileManagementUndoActionCopyList groupCopyFileActions() const
    {
        return _groupCopyFileActions;
    }
    void setGroupCopyFileActions(const LHFileManagementUndoActionCopyList &actions)
    {
        _groupCopyFileActions = actions;
    }
    QObject *weakRepObject() const { return _weakRepObject; }
    void setWeakRepObject(QObject *object) { _weakRepObject = object; }
    QString contextToken() const { return _contextToken; }
    void setContextToken(const QString &token) { _contextToken = token; }
    bool isCopyAction() const;

    QString actionName() const override;
    static QString classActionName();
    qint64 actionType() const override { return 4; }
    bool isActionValid() const override;
    // Made once; later calls answer the same object even when the group changed since.
    LHFileManagementUndoActionPtr reverseAction() override;
    bool isEqual(const LHFileManagementUndoAction &other) const override;
    size_t hash() const override;

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;

private:
    LHFileManagementUndoActionCopyList _groupCopyFileActions;
    QPointer<QObject> _weakRepObject;
    QString _contextToken;
    std::shared_ptr<LHFileManagementUndoActionCopyFilesGroup> _cachedReverseAction;
};

// Counts as expired while unfilled: a copy still running cannot be undone.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionCopyFilesGroupPromise
    : public LHFileManagementUndoActionCopyFilesGroup
{
public:
    static std::shared_ptr<LHFileManagementUndoActionCopyFilesGroupPromise>
    makePromiseWithPromiseCount(quint64 promiseCount);
    explicit LHFileManagementUndoActionCopyFilesGroupPromise(quint64 promiseCount);
    LHFileManagementUndoActionCopyFilesGroupPromise(const QUrl &sourceURL,
                                                    const QUrl &destinationURL, bool isPlaceHolder);

    // Adds a finished item's record; YES when that fills the promise.
    bool insertPromisedCopyAction(const LHFileManagementUndoActionCopyPtr &action);
    bool containsCopyAction(const LHFileManagementUndoActionCopyPtr &action) const;
    // For a job that stops or ends early: fills the promise with the records so far.
    void turnPromiseIntoReal();
    quint64 promiseCount() const { return _promiseCount; }
    LHFileManagementUndoActionCopyList groupCopyFileActionsSetBag() const { return m_bagOrder; }
    bool hasBeenTurnedIntoReal() const { return _hasBeenTurnedIntoReal; }

    bool isActionValid() const override;
    bool isPromise() const override;

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;

private:
    bool _hasBeenTurnedIntoReal = false;
    quint64 _promiseCount = 0;
    std::unordered_set<std::shared_ptr<const LHFileManagementUndoAction>,
                       LHFileManagementUndoActionHash, LHFileManagementUndoActionEqual>
        _groupCopyFileActionsSetBag;
    // The set's records in the order they came, so the filled list is stable.
    LHFileManagementUndoActionCopyList m_bagOrder;
};
