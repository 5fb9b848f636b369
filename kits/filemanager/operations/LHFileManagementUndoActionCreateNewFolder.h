// Undo records of a folder the user made: `isCreateAction` NO removes the folder (the step
// registered after making it), YES makes it again. The promise is registered before the folder
// exists and filled with its URL.
#pragma once

#include "LHFileManagementUndoAction.h"

#include "platform/files/FileTime.h"

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionCreateNewFolder
    : public LHFileManagementUndoAction
{
public:
    static std::shared_ptr<LHFileManagementUndoActionCreateNewFolder>
    newFolderActionWithDestinationURL(const QUrl &destinationURL, bool isCreateAction);
    // A removal record reads the folder's modification time now.
    LHFileManagementUndoActionCreateNewFolder(const QUrl &destinationURL, bool isCreateAction,
                                              bool isPlaceHolder = false);
    // The plain form: no flag, no time.
    LHFileManagementUndoActionCreateNewFolder(const QUrl &sourceURL, const QUrl &destinationURL,
                                              bool isPlaceHolder);

    bool isCreateAction() const { return _isCreateAction; }
    // Invalid when none was recorded or it could not be read.
    platform::FileTime contentModifiedDate() const { return _contentModifiedDate; }
    void setContentModifiedDate(const platform::FileTime &date) { _contentModifiedDate = date; }

    QString actionName() const override;
    static QString classActionName();
    qint64 actionType() const override { return 3; }
    bool isActionValid() const override;
    LHFileManagementUndoActionPtr reverseAction() override;
    bool isEqual(const LHFileManagementUndoAction &other) const override;
    size_t hash() const override;
    QString description() const override;

    // The modification time of the folder at `url` as it is now on the disk.
    static platform::FileTime readContentModifiedDate(const QUrl &url);

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;
    void setIsCreateAction(bool value) { _isCreateAction = value; }

private:
    bool _isCreateAction = false;
    platform::FileTime _contentModifiedDate;
};

using LHFileManagementUndoActionCreateNewFolderPtr =
    std::shared_ptr<LHFileManagementUndoActionCreateNewFolder>;

// A promise while it has no folder; it counts as expired at once, since the folder is made
// right after it.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHFileManagementUndoActionCreateNewFolderPromise
    : public LHFileManagementUndoActionCreateNewFolder
{
public:
    // A removal record without a folder.
    static std::shared_ptr<LHFileManagementUndoActionCreateNewFolderPromise> makePromise();
    // A creation record without a folder.
    static std::shared_ptr<LHFileManagementUndoActionCreateNewFolderPromise>
    _makePromiseForCreateAction();
    LHFileManagementUndoActionCreateNewFolderPromise(const QUrl &sourceURL,
                                                     const QUrl &destinationURL,
                                                     bool isPlaceHolder);

    void turnPromiseIntoRealActionWithDestinationURL(const QUrl &destinationURL);

    bool isActionValid() const override;
    bool isPromise() const override;

protected:
    LHFileManagementUndoActionPtr makePlaceholder(const QUrl &sourceURL,
                                                  const QUrl &destinationURL) const override;
};

using LHFileManagementUndoActionCreateNewFolderPromisePtr =
    std::shared_ptr<LHFileManagementUndoActionCreateNewFolderPromise>;
