// A children-loading delegate for tests: records every message and answers as told.
#pragma once

#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/runtime/IndexSet.h"

#include <functional>

// Records what a browser item tells its delegate while it loads children, and answers from
// settings a test can change. Each batch offered is stored in `batches` and answered by `onBatch`
// when that is set, else by the fixed `acceptBatches`. Each load report is unpacked from its user
// info, stored in `reports` and then handed to `onReport`. Nothing here takes a lock, so a test
// must read the records on the thread that delivers the messages or order the two itself.
class RecordingChildrenDelegate : public LHFileURLImageBrowserItemChildrenLoaderDelegate
{
public:
    struct Batch
    {
        LHFileURLImageBrowserItemArray removed;
        LHFileURLImageBrowserItemArray added;
        bool finished = false;
    };
    struct Report
    {
        bool completely = false;
        // Tells a report without an index entry from one with an empty set, since
        // `insertedIndexes` is empty in both cases.
        bool hasInsertedIndexes = false;
        platform::IndexSet insertedIndexes;
    };

    bool shouldImageBrowserItem(const LHFileURLImageBrowserItemPtr &item,
                                const LHFileURLImageBrowserItemArray &removed,
                                const LHFileURLImageBrowserItemArray &added, bool finished) override
    {
        // Stored before the hook runs, so the hook sees its own batch already counted. It gets a
        // reference into `batches` and must not change that list while using it.
        batches.append({removed, added, finished});
        if (onBatch)
            return onBatch(item, batches.last());
        return acceptBatches;
    }
    void imageBrowserItemWillStartLoadingChildren(const LHFileURLImageBrowserItemPtr &) override
    {
        ++willStart;
    }
    void imageBrowserItemDidLoadChildren(const LHFileURLImageBrowserItemPtr &item,
                                         const QVariantMap &userInfo) override
    {
        Report report;
        report.completely =
            userInfo
                .value(QLatin1String(
                    LHFileURLBrowserItemDidCompletelyLoadChildrenNotificationUserInfoKey))
                .toBool();
        const QVariant indexes = userInfo.value(QLatin1String(
            LHFileURLBrowserItemLoadedChildrenInsertedIndexesNotificationUserInfoKey));
        report.hasInsertedIndexes = indexes.isValid();
        report.insertedIndexes = indexes.value<platform::IndexSet>();
        // Appended first, so `completelyLoaded()` already reflects this report when `onReport`
        // runs.
        reports.append(report);
        if (onReport)
            onReport(item, report);
    }
    void
    imageBrowserItemLoadChildrenOperationWasCancelled(const LHFileURLImageBrowserItemPtr &) override
    {
        ++cancellations;
    }
    void imageBrowserItemRepresentingAliasDirectoryAliasDidMoveToURL(
        const LHFileURLImageBrowserItemPtr &, const QUrl &) override
    { }
    void imageBrowserItemRepresentingAliasDirectoryProcessChanges(
        const LHFileURLImageBrowserItemPtr &, const LHDirectoryWatcherChangeArray &, bool) override
    { }
    bool shouldImageBrowserItemRepresentingAliasDirectoryAllowBranchExpansion(
        const LHFileURLImageBrowserItemPtr &, const QUrl &url) override
    {
        askedForBranch.append(url);
        return allowBranches;
    }

    // Looks at the last report alone: false before the first one, and false again if an incomplete
    // report follows a complete one.
    bool completelyLoaded() const { return !reports.isEmpty() && reports.last().completely; }

    bool acceptBatches = true;
    bool allowBranches = true;
    std::function<bool(const LHFileURLImageBrowserItemPtr &, const Batch &)> onBatch;
    std::function<void(const LHFileURLImageBrowserItemPtr &, const Report &)> onReport;
    QList<Batch> batches;
    QList<Report> reports;
    QList<QUrl> askedForBranch;
    int willStart = 0;
    int cancellations = 0;
};
