// One compression job as the compress window queues it: the items in the caller's order, whether
// they may lie in different folders, the requesting pane's token and the job's undo promise.
// Immutable. Two jobs are the same job when they hold the same items in the same order.
#pragma once

#include "filemanager/operations/LHFileManagementUndoActionRename.h"
#include "lhfilemanagerapplicationkit_export.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class LHZipFilesWaitingInfoObject;
using LHZipFilesWaitingInfoObjectPtr = std::shared_ptr<const LHZipFilesWaitingInfoObject>;
// A set of jobs: keyed by their item arrays, which is what makes two jobs equal.
using LHZipFilesWaitingInfoObjectSet = QHash<QList<QUrl>, LHZipFilesWaitingInfoObjectPtr>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHZipFilesWaitingInfoObject
{
public:
    static LHZipFilesWaitingInfoObjectPtr infoObjectWithFilesToCompress(
        const QList<QUrl> &filesToCompress, bool canCompressFilesBeAtDifferentLevels,
        const QString &senderContextToken,
        const LHFileManagementUndoActionRenameFilesGroupPromisePtr &promiseUndoAction);
    LHZipFilesWaitingInfoObject(
        const QList<QUrl> &filesToCompress, bool canCompressFilesBeAtDifferentLevels,
        const QString &senderContextToken,
        const LHFileManagementUndoActionRenameFilesGroupPromisePtr &promiseUndoAction);

    bool canCompressFilesBeAtDifferentLevels() const
    {
        return _canCompressFilesBeAtDifferentLevels;
    }
    QList<QUrl> filesToCompress() const { return _filesToCompress; }
    QString senderContextToken() const { return _senderContextToken; }
    LHFileManagementUndoActionRenameFilesGroupPromisePtr promiseUndoAction() const
    {
        return _promiseUndoAction;
    }

    bool isEqual(const LHZipFilesWaitingInfoObject &other) const
    {
        return _filesToCompress == other._filesToCompress;
    }
    size_t hash() const { return qHash(_filesToCompress); }

    static bool
    doesSetOfInfoObjectsContainObjectForFileURLs(const LHZipFilesWaitingInfoObjectSet &set,
                                                 const QList<QUrl> &fileURLs);
    static bool doesArrayOfInfoObjectsContainObjectForFileURLs(
        const QList<LHZipFilesWaitingInfoObjectPtr> &array, const QList<QUrl> &fileURLs);

private:
    const bool _canCompressFilesBeAtDifferentLevels;
    const QList<QUrl> _filesToCompress;
    const QString _senderContextToken;
    const LHFileManagementUndoActionRenameFilesGroupPromisePtr _promiseUndoAction;
};
