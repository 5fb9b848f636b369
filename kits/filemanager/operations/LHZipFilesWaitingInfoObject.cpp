#include "LHZipFilesWaitingInfoObject.h"

#include <algorithm>

LHZipFilesWaitingInfoObjectPtr LHZipFilesWaitingInfoObject::infoObjectWithFilesToCompress(
    const QList<QUrl> &filesToCompress, bool canCompressFilesBeAtDifferentLevels,
    const QString &senderContextToken,
    const LHFileManagementUndoActionRenameFilesGroupPromisePtr &promiseUndoAction)
{
    return std::make_shared<const LHZipFilesWaitingInfoObject>(
        filesToCompress, canCompressFilesBeAtDifferentLevels, senderContextToken,
        promiseUndoAction);
}

LHZipFilesWaitingInfoObject::LHZipFilesWaitingInfoObject(
    const QList<QUrl> &filesToCompress, bool canCompressFilesBeAtDifferentLevels,
    const QString &senderContextToken,
    const LHFileManagementUndoActionRenameFilesGroupPromisePtr &promiseUndoAction)
    : _canCompressFilesBeAtDifferentLevels(canCompressFilesBeAtDifferentLevels)
    , _filesToCompress(filesToCompress)
    , _senderContextToken(senderContextToken)
    , _promiseUndoAction(promiseUndoAction)
{ }

bool LHZipFilesWaitingInfoObject::doesSetOfInfoObjectsContainObjectForFileURLs(
    const LHZipFilesWaitingInfoObjectSet &set, const QList<QUrl> &fileURLs)
{
    return set.contains(fileURLs);
}

bool LHZipFilesWaitingInfoObject::doesArrayOfInfoObjectsContainObjectForFileURLs(
    const QList<LHZipFilesWaitingInfoObjectPtr> &array, const QList<QUrl> &fileURLs)
{
    return std::any_of(array.cbegin(), array.cend(), [&](const auto &info) {
        return info && info->filesToCompress() == fileURLs;
    });
}
