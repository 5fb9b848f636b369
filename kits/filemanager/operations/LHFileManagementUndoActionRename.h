// Undo records of renames and moves: one item, a group of items (a batch rename or a move of a
// selection), and the group's promise for moves that run in the background.
#pragma once

#include "LHFileManagementUndoAction.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// URL of the pane's root folder when a batch rename was performed.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const QString
    LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey;
// The browser items renamed by an undone or redone batch rename.
LHFILEMANAGERAPPLICATIONKIT_EXPORT extern const QString
    LHFileManagementUndoActionGroupItemsRenamedInRootContextHintKey;

// One item renamed or moved from `sourceURL` to `destinationURL`.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionRename
    : public LHFileManagementUndoAction
{
public:
    static std::shared_ptr<LHFileManagementUndoActionRename>
    renameActionWithSourceURL(const QUrl &sourceURL, const QUrl &destinationURL);
    LHFileManagementUndoActionRename(const QUrl &sourceURL, const QUrl &destinationURL);
    // Reads the hidden-extension flag of the item at `sourceURL`.
    LHFileManagementUndoActionRename(const QUrl &sourceURL, const QUrl &destinationURL,
                                     bool isPlaceHolder);
    // With the flag the caller read itself, for a job that renamed the item already.
    LHFileManagementUndoActionRename(const QUrl &sourceURL, const QUrl &destinationURL,
                                     bool isPlaceHolder, bool shouldHideFileExtension);

    bool shouldHideFileExtension() const { return _shouldHideFileExtension; }

    QString actionName() const override;
    static QString classActionName();
    qint64 actionType() const override { return 2; }
    bool isActionValid() const override;
    LHFileManagementUndoActionPtr reverseAction() override;
    // The reverse of a record whose item has just moved as recorded, made without the disk: the
    // item is the one this record read its flag from, so the reverse carries that flag. Jobs
    // moving thousands of items make their undo steps this way.
    std::shared_ptr<LHFileManagementUndoActionRename> reverseActionOfMovedItem() const;
    bool isEqual(const LHFileManagementUndoAction &other) const override;
    size_t hash() const override;
    QString description() const override;

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;

private:
    bool _shouldHideFileExtension = false;
};

using LHFileManagementUndoActionRenamePtr = std::shared_ptr<LHFileManagementUndoActionRename>;
using LHFileManagementUndoActionRenameList = QList<LHFileManagementUndoActionRenamePtr>;

// Many renames or moves as one step. `groupRenameFileActions` holds every record, descendants
// included; `topLevelGroupRenameFileActions` the items the user acted on.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionRenameFilesGroup
    : public LHFileManagementUndoAction
{
public:
    LHFileManagementUndoActionRenameFilesGroup(const LHFileManagementUndoActionRenameList &actions,
                                               const LHFileManagementUndoActionRenameList &topLevel,
                                               bool usesMoveActionTitle);
    LHFileManagementUndoActionRenameFilesGroup(const LHFileManagementUndoActionRenameList &actions,
                                               bool isPlaceholder,
                                               const LHFileManagementUndoActionRenameList &topLevel,
                                               bool usesMoveActionTitle);
    LHFileManagementUndoActionRenameFilesGroup(const QUrl &sourceURL, const QUrl &destinationURL,
                                               bool isPlaceHolder);

    bool usesMoveActionTitle() const { return _usesMoveActionTitle; }
    void setUsesMoveActionTitle(bool value) { _usesMoveActionTitle = value; }
    LHFileManagementUndoActionRenameList groupRenameFileActions() const
    {
        return _groupRenameFileActions;
    }
    void setGroupRenameFileActions(const LHFileManagementUndoActionRenameList &actions)
    {
        _groupRenameFileActions = actions;
    }
    LHFileManagementUndoActionRenameList topLevelGroupRenameFileActions() const
    {
        return _topLevelGroupRenameFileActions;
    }
    void setTopLevelGroupRenameFileActions(const LHFileManagementUndoActionRenameList &actions)
    {
        _topLevelGroupRenameFileActions = actions;
    }
    QObject *weakRepObject() const { return _weakRepObject; }
    void setWeakRepObject(QObject *object) { _weakRepObject = object; }
    QString contextToken() const { return _contextToken; }
    void setContextToken(const QString &token) { _contextToken = token; }
    bool areAllActionsTopLevel() const;

    void setContextHintValueForKey(const QVariant &value, const QString &key);
    QVariant getContextHintValueForKey(const QString &key) const;
    void removeContextHintValueForKey(const QString &key);
    void clearAllContextValues();

    QString actionName() const override;
    static QString classActionName();
    static QString actionNameMoveMode();
    qint64 actionType() const override { return 2; }
    bool isActionValid() const override;
    // Made once; later calls answer the same object even when the group changed since.
    LHFileManagementUndoActionPtr reverseAction() override;
    bool isEqual(const LHFileManagementUndoAction &other) const override;
    size_t hash() const override;

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;
    // The title of a group that is no promise, or of a filled promise.
    QString groupActionName() const;
    // Makes the group's reverse from `reverses`, the reverse of each record in order, made
    // beforehand; records past their end get theirs made now.
    void setReverseFromRecordReverses(const LHFileManagementUndoActionRenameList &reverses);

private:
    bool _usesMoveActionTitle = false;
    LHFileManagementUndoActionRenameList _groupRenameFileActions;
    LHFileManagementUndoActionRenameList _topLevelGroupRenameFileActions;
    QPointer<QObject> _weakRepObject;
    QString _contextToken;
    std::shared_ptr<LHFileManagementUndoActionRenameFilesGroup> _cachedReverseAction;
    std::optional<QVariantMap> _userInfoBackingDict;
};

using LHFileManagementUndoActionRenameFilesGroupPtr =
    std::shared_ptr<LHFileManagementUndoActionRenameFilesGroup>;

// A rename group registered before a background move runs and filled when it ends.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionRenameFilesGroupPromise
    : public LHFileManagementUndoActionRenameFilesGroup
{
public:
    static std::shared_ptr<LHFileManagementUndoActionRenameFilesGroupPromise>
    makePromiseWithPromiseCount(quint64 promiseCount, bool usesMoveActionTitle,
                                const QString &nameOfPromisedMoveFile = QString());
    // Titled as a move.
    static std::shared_ptr<LHFileManagementUndoActionRenameFilesGroupPromise>
    makePromiseWithPromiseCountNameOfPromisedMoveFile(quint64 promiseCount,
                                                      const QString &nameOfPromisedMoveFile);
    LHFileManagementUndoActionRenameFilesGroupPromise(quint64 promiseCount,
                                                      bool usesMoveActionTitle,
                                                      const QString &nameOfPromisedMoveFile);
    LHFileManagementUndoActionRenameFilesGroupPromise(const QUrl &sourceURL,
                                                      const QUrl &destinationURL,
                                                      bool isPlaceHolder);

    void
    turnPromiseIntoRealWithGroupRenameActions(const LHFileManagementUndoActionRenameList &actions,
                                              const LHFileManagementUndoActionRenameList &topLevel);
    // The same with the reverse of each record, in order, made beforehand off the main thread
    // (each reverse reads its item's flag from the disk): undoing a large move then reads nothing
    // on the main thread.
    void
    turnPromiseIntoRealWithGroupRenameActions(const LHFileManagementUndoActionRenameList &actions,
                                              const LHFileManagementUndoActionRenameList &topLevel,
                                              const LHFileManagementUndoActionRenameList &reverses);
    quint64 promiseCount() const { return _promiseCount; }
    void setPromiseCount(quint64 count) { _promiseCount = count; }
    QString nameOfPromisedMoveFile() const { return _nameOfPromisedMoveFile; }
    std::optional<LHUndoPromiseClock::TimePoint> promisedMadeDate() const
    {
        return _promisedMadeDate;
    }
    bool hasBeenTurnedIntoReal() const { return _hasBeenTurnedIntoReal; }
    void setHasBeenTurnedIntoReal(bool value) { _hasBeenTurnedIntoReal = value; }

    QString actionName() const override;
    bool isActionValid() const override;
    bool isPromise() const override;
    bool didPromiseExpire() const override;

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;

private:
    bool _hasBeenTurnedIntoReal = false;
    quint64 _promiseCount = 0;
    QString _nameOfPromisedMoveFile;
    std::optional<LHUndoPromiseClock::TimePoint> _promisedMadeDate;
};

using LHFileManagementUndoActionRenameFilesGroupPromisePtr =
    std::shared_ptr<LHFileManagementUndoActionRenameFilesGroupPromise>;
