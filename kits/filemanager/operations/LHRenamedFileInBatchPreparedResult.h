// One item of a batch rename as prepared on the main thread: the item and its new name, or the
// text saying why it cannot be renamed.
#pragma once

#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "lhfilemanagerapplicationkit_export.h"

#include <QList>
#include <QString>

#include <memory>

class LHRenamedFileInBatchPreparedResult;
using LHRenamedFileInBatchPreparedResultPtr = std::shared_ptr<LHRenamedFileInBatchPreparedResult>;
using LHRenamedFileInBatchPreparedResultArray = QList<LHRenamedFileInBatchPreparedResultPtr>;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHRenamedFileInBatchPreparedResult
{
public:
    // `renamedItemName` is a null string in a failure; `error` is a null string in a result to be
    // renamed.
    LHRenamedFileInBatchPreparedResult(const LHFileURLImageBrowserItemPtr &originalItem,
                                       const QString &renamedItemName, const QString &error,
                                       bool hideFileExtensionOnRename);
    static LHRenamedFileInBatchPreparedResultPtr
    resultForOriginalItem(const LHFileURLImageBrowserItemPtr &originalItem,
                          const QString &renamedItemName, const QString &error,
                          bool hideFileExtensionOnRename);
    // "An unexpected error occurred."
    static LHRenamedFileInBatchPreparedResultPtr
    unexpectedErrorResultForOriginalItem(const LHFileURLImageBrowserItemPtr &originalItem);
    // The given text, or the unexpected-error text when it is null.
    static LHRenamedFileInBatchPreparedResultPtr
    errorResultForOriginalItem(const LHFileURLImageBrowserItemPtr &originalItem,
                               const QString &error);

    // Numbers the second and later results that share a new name (exact, case-sensitive):
    // "Trip.jpg", "Trip 2.jpg", "Trip 3.jpg". Results without a new name are left out. First the
    // results whose name was unique, then the groups, each group in input order. Any thread.
    static LHRenamedFileInBatchPreparedResultArray
    batchResultsByResolvingDuplicateRenamedItemNamesInResults(
        const LHRenamedFileInBatchPreparedResultArray &results);

    LHFileURLImageBrowserItemPtr originalItem() const { return _originalItem; }
    QString renamedItemName() const { return _renamedItemName; }
    QString error() const { return _error; }
    bool shouldHideFileExtensionOnRename() const { return _shouldHideFileExtensionOnRename; }
    // The user agreed to change this item's extension.
    bool isChangingFileExtension() const { return _isChangingFileExtension; }
    void setIsChangingFileExtension(bool value) { _isChangingFileExtension = value; }

private:
    LHFileURLImageBrowserItemPtr _originalItem;
    QString _renamedItemName;
    QString _error;
    bool _shouldHideFileExtensionOnRename = false;
    bool _isChangingFileExtension = false;
};
