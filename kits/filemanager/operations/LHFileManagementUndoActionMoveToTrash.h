// Undo records of moves to the trash and of putting items back: one item, a group, and the
// group's promise for trash moves that run in the background.
#pragma once

#include "LHFileManagementUndoAction.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

// `isMoveToTrash` YES: the item went from its place (`sourceURL`) to the trash
// (`destinationURL`); NO: it was put back from the trash to its place.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionMoveToTrash
    : public LHFileManagementUndoAction
{
public:
    static std::shared_ptr<LHFileManagementUndoActionMoveToTrash>
    moveToTrashActionWithSourceURL(const QUrl &sourceURL, const QUrl &destinationURL,
                                   bool isMoveToTrash);
    LHFileManagementUndoActionMoveToTrash(const QUrl &sourceURL, const QUrl &destinationURL,
                                          bool isMoveToTrash);
    // makePlaceholder uses this form with isPlaceHolder true; the shorter constructor passes
    // false.
    LHFileManagementUndoActionMoveToTrash(const QUrl &sourceURL, const QUrl &destinationURL,
                                          bool isMoveToTrash, bool isPlaceHolder);

    bool isMoveToTrash() const { return _isMoveToTrash; }

    QString actionName() const override;
    static QString classActionName();
    // The group answers the same number, so it doesn't tell a record from a group. The record's
    // isEqual and hash both use it.
    qint64 actionType() const override { return 1; }
    // Asks about both places anew at each call, so the answer can change as items come and go.
    bool isActionValid() const override;
    LHFileManagementUndoActionPtr reverseAction() override;
    bool isEqual(const LHFileManagementUndoAction &other) const override;
    size_t hash() const override;

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;

private:
    // Set at construction and not changed afterwards; a record for the other direction is a new
    // object made by reverseAction.
    bool _isMoveToTrash = false;
};

using LHFileManagementUndoActionMoveToTrashPtr =
    std::shared_ptr<LHFileManagementUndoActionMoveToTrash>;
using LHFileManagementUndoActionMoveToTrashList = QList<LHFileManagementUndoActionMoveToTrashPtr>;

// Trash records handled as one undo action. When it is made from a list, its own source and
// destination stay empty and the places are found in the records. The list holds shared pointers,
// so the records may also be in use elsewhere.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionMoveToTrashGroup
    : public LHFileManagementUndoAction
{
public:
    explicit LHFileManagementUndoActionMoveToTrashGroup(
        const LHFileManagementUndoActionMoveToTrashList &actions, bool isPlaceholder = false);
    // A group without records.
    LHFileManagementUndoActionMoveToTrashGroup(const QUrl &sourceURL, const QUrl &destinationURL,
                                               bool isPlaceHolder);

    // Answers a copy of the list: adding to it doesn't change the group, but the records in it are
    // the same objects.
    LHFileManagementUndoActionMoveToTrashList moveToTrashActions() const
    {
        return _moveToTrashActions;
    }
    // Doesn't reset _cachedReverseAction, so the records have to be set before the first
    // reverseAction if the reverse is to match them.
    void setMoveToTrashActions(const LHFileManagementUndoActionMoveToTrashList &actions)
    {
        _moveToTrashActions = actions;
    }
    // Null when no object was set or when it has been destroyed since, so callers have to test it.
    QObject *weakRepObject() const { return _weakRepObject; }
    void setWeakRepObject(QObject *object) { _weakRepObject = object; }
    QString contextToken() const { return _contextToken; }
    void setContextToken(const QString &token) { _contextToken = token; }
    // Judged by the first record, so a group is meant to hold records of one direction.
    bool isMoveToTrash() const;

    QString actionName() const override;
    static QString classActionName();
    qint64 actionType() const override { return 1; }
    bool isActionValid() const override;
    // Made once; later calls answer the same object even when the group changed since.
    LHFileManagementUndoActionPtr reverseAction() override;
    bool isEqual(const LHFileManagementUndoAction &other) const override;
    size_t hash() const override;

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;

private:
    LHFileManagementUndoActionMoveToTrashList _moveToTrashActions;
    // A QPointer doesn't own the object and turns null when the object is destroyed, so the group
    // can outlive it.
    QPointer<QObject> _weakRepObject;
    QString _contextToken;
    // The stored reverse holds no pointer back to this group, so the two don't keep each other
    // alive in a cycle. Reversing the reverse gives a new group, not this one.
    std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroup> _cachedReverseAction;
};

// Stands in for a group whose records aren't known yet. It goes one way, from unfilled to filled,
// and in the unfilled state it isn't valid but can expire.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionMoveToTrashGroupPromise
    : public LHFileManagementUndoActionMoveToTrashGroup
{
public:
    static std::shared_ptr<LHFileManagementUndoActionMoveToTrashGroupPromise>
    makePromiseWithPromiseCount(quint64 promiseCount);
    explicit LHFileManagementUndoActionMoveToTrashGroupPromise(quint64 promiseCount);
    LHFileManagementUndoActionMoveToTrashGroupPromise(const QUrl &sourceURL,
                                                      const QUrl &destinationURL,
                                                      bool isPlaceHolder);

    // Replaces the list with the given records and ends the promise state in one call.
    void turnPromiseIntoRealWithMoveToTrashActions(
        const LHFileManagementUndoActionMoveToTrashList &actions);
    // The number given at construction. It isn't adjusted when the promise is filled, so the size
    // of moveToTrashActions is the one to use for real records.
    quint64 promiseCount() const { return _promiseCount; }
    // Empty for an object made from URLs, so test it before reading the value.
    std::optional<LHUndoPromiseClock::TimePoint> promisedMadeDate() const
    {
        return _promisedMadeDate;
    }
    bool hasBeenTurnedIntoReal() const { return _hasBeenTurnedIntoReal; }

    bool isActionValid() const override;
    bool isPromise() const override;
    bool didPromiseExpire() const override;

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;

private:
    // Set to true by turnPromiseIntoRealWithMoveToTrashActions and not set back.
    bool _hasBeenTurnedIntoReal = false;
    quint64 _promiseCount = 0;
    std::optional<LHUndoPromiseClock::TimePoint> _promisedMadeDate;
};
