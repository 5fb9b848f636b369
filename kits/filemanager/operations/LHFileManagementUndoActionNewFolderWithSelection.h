// Undo record of a new folder made from a selection: the folder's record and the group move of
// the items into it, as one step. `isCreateAction` NO (the step registered after the
// operation) moves the items back and removes the folder; YES does it all again.
#pragma once

#include "LHFileManagementUndoActionCreateNewFolder.h"
#include "LHFileManagementUndoActionRename.h"

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionNewFolderWithSelection
    : public LHFileManagementUndoAction
{
public:
    LHFileManagementUndoActionNewFolderWithSelection(
        const LHFileManagementUndoActionCreateNewFolderPtr &createNewFolderAction,
        const LHFileManagementUndoActionRenameFilesGroupPtr &movedFilesActionGroup,
        bool isPlaceholder = false);
    LHFileManagementUndoActionNewFolderWithSelection(const QUrl &sourceURL,
                                                     const QUrl &destinationURL,
                                                     bool isPlaceHolder);

    LHFileManagementUndoActionCreateNewFolderPtr createNewFolderAction() const
    {
        return _createNewFolderAction;
    }
    LHFileManagementUndoActionRenameFilesGroupPtr moveFilesInNewFolderAction() const
    {
        return _moveFilesInNewFolderAction;
    }
    bool isCreateAction() const;
    // Those of the move group.
    QObject *weakRepObject() const;
    void setWeakRepObject(QObject *object);
    QString contextToken() const;
    void setContextToken(const QString &token);

    QString actionName() const override;
    static QString classActionName();
    qint64 actionType() const override { return 0; }
    bool isActionValid() const override;
    // Made once; later calls answer the same object.
    LHFileManagementUndoActionPtr reverseAction() override;

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;

private:
    LHFileManagementUndoActionCreateNewFolderPtr _createNewFolderAction;
    LHFileManagementUndoActionRenameFilesGroupPtr _moveFilesInNewFolderAction;
    std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelection> _cachedReverseAction;
};

// Registered before the folder is made and the items moved in the background; expires when its
// move promise does. Its own `destinationURL` stays empty after it is filled: the folder record
// carries the URL.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionNewFolderWithSelectionPromise
    : public LHFileManagementUndoActionNewFolderWithSelection
{
public:
    static std::shared_ptr<LHFileManagementUndoActionNewFolderWithSelectionPromise>
    makePromiseWithPromiseCount(quint64 promiseCount, bool isCreate);
    LHFileManagementUndoActionNewFolderWithSelectionPromise(quint64 promiseCount, bool isCreate);
    LHFileManagementUndoActionNewFolderWithSelectionPromise(const QUrl &sourceURL,
                                                            const QUrl &destinationURL,
                                                            bool isPlaceHolder);

    void turnPromiseIntoRealWithDestinationURL(
        const QUrl &destinationURL, const LHFileManagementUndoActionRenameList &moveActions,
        const LHFileManagementUndoActionRenameList &topLevelActions);
    bool hasBeenTurnedIntoReal() const { return _hasBeenTurnedIntoReal; }

    bool isActionValid() const override;
    bool isPromise() const override;
    bool didPromiseExpire() const override;

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;

private:
    bool _hasBeenTurnedIntoReal = false;
};
