// Recording stand-ins for the views and the owner of a directory tree: each records the calls it
// gets, in order, in one shared log, and answers what the test sets (rows, column indexes,
// editing flags, the active flag).
#pragma once

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/model/LHDirectoryDisplayServices.h"
#include "filemanager/model/LHDirectoryTree.h"

#include <QHash>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

// The shared record of calls, as "object.call" strings, in the order they came.
struct DirectoryTreeCallLog
{
    QStringList calls;
    void record(const QString &call) { calls.append(call); }
    // Matches whole strings: counting "outline.reloadData" leaves out
    // "outline.reloadDataAndAttemptToPreserveSelectedItems".
    qsizetype count(const QString &call) const { return calls.count(call); }
    // Empties the shared log alone. Counters and argument lists kept in the views go on growing
    // and have to be reset separately.
    void clear() { calls.clear(); }
};

// How one test view writes into the shared log, when it was given one: each call under the
// view's own prefix.
struct DirectoryTreeCallRecorder
{
    // Not owned, and may be null: a view made without a log still answers and stores arguments but
    // records no calls. A log that is given must outlive the view.
    DirectoryTreeCallLog *log = nullptr;
    QString prefix;
    void operator()(const QString &call) const
    {
        if (log)
            log->record(prefix + call);
    }
};

class TestDisplayViewController : public LHBaseDirectoryDisplayViewController
{
public:
    // The name comes without its dot, which is added here: "list" makes the call show up as
    // "list.attemptToSelectItems".
    explicit TestDisplayViewController(const QString &name, DirectoryTreeCallLog *log = nullptr)
        : record {log, name + QLatin1Char('.')}
    { }

    // Does not reach the base class, so nothing is really selected. The caller gets the preset
    // answer, false unless a test changes it, and each attempt is stored even when refused.
    bool attemptToSelectItems(const LHFileURLImageBrowserItemArray &items) override
    {
        record(QStringLiteral("attemptToSelectItems"));
        attemptedSelections.append(items);
        return answerToAttemptToSelect;
    }
    // Unlike the other overrides here, this one passes the call on, so the base class still does
    // its own work with the two counts.
    void _updateStatusDisplayStringWithNumberOfItems(qint64 numberOfItems,
                                                     qint64 numberOfSelectedItems) override
    {
        record(QStringLiteral("updateStatus"));
        statusCounts.append({numberOfItems, numberOfSelectedItems});
        LHBaseDirectoryDisplayViewController::_updateStatusDisplayStringWithNumberOfItems(
            numberOfItems, numberOfSelectedItems);
    }
    void
    receivedMetadataChangeEventForItemsAtURLs(const QList<QUrl> &urls, bool rootLevel,
                                              bool hadOtherTypesOfChangesRequiringReload) override
    {
        record(QStringLiteral("receivedMetadataChangeEvent"));
        metadataEvents.append({urls, rootLevel, hadOtherTypesOfChangesRequiringReload});
    }

    struct MetadataEvent
    {
        QList<QUrl> urls;
        bool rootLevel = false;
        bool hadOtherTypesOfChangesRequiringReload = false;
    };

    bool answerToAttemptToSelect = false;
    QList<LHFileURLImageBrowserItemArray> attemptedSelections;
    QList<QPair<qint64, qint64>> statusCounts;
    QList<MetadataEvent> metadataEvents;

private:
    DirectoryTreeCallRecorder record;
};

class TestOutlineView : public QObject, public LHDirectoryTreeListOutlineView
{
public:
    explicit TestOutlineView(DirectoryTreeCallLog *log = nullptr)
        : record {log, QStringLiteral("outline.")}
    { }

    void reloadData() override { record(QStringLiteral("reloadData")); }
    void reloadItem(const LHFileURLImageBrowserItemPtr &item, bool reloadChildren) override
    {
        record(QStringLiteral("reloadItem"));
        // The log holds the call's name without its arguments, so the item and the flag are kept
        // here, in the same order as the calls.
        reloadedItems.append({item, reloadChildren});
    }
    void reloadDataAndAttemptToPreserveSelectedItems() override
    {
        record(QStringLiteral("reloadDataAndAttemptToPreserveSelectedItems"));
    }
    bool hasDraggingSession() const override { return draggingSession; }
    bool inEditingSession() const override { return editing; }
    LHBaseDirectoryDisplayViewController *directoryViewController() const override
    {
        return controller;
    }
    void setDataSource(QAbstractItemModel *model) override
    {
        record(QStringLiteral("setDataSource"));
        dataSource = model;
    }
    // Looks the item up by address, so a second item for the same URL is not found unless the test
    // enters it too. Null and unknown items both give -1.
    qint64 rowForItem(const LHFileURLImageBrowserItemPtr &item) const override
    {
        return item ? rows.value(item.get(), -1) : -1;
    }
    bool isItemExpanded(const LHFileURLImageBrowserItemPtr &item) const override
    {
        return item && expanded.contains(item.get());
    }
    // Recorded like the insertions, so a test can read from the log whether rows were inserted
    // between the beginning and the end of an update.
    void beginUpdates() override { record(QStringLiteral("beginUpdates")); }
    void endUpdates() override { record(QStringLiteral("endUpdates")); }
    void insertItemsAtIndexesInParent(const platform::IndexSet &indexes,
                                      const LHFileURLImageBrowserItemPtr &parent) override
    {
        record(QStringLiteral("insertItems"));
        insertions.append({indexes, parent});
    }
    // Independent of the rows table: a test that needs both has to set them so that they agree.
    qint64 numberOfRows() const override { return rowCount; }
    platform::IndexSet selectedRowIndexes() const override { return selectedRows; }
    void setHidden(bool isHidden) override
    {
        // Logged even when the state does not change, so the log shows repeated calls that
        // isHidden() could not reveal.
        record(isHidden ? QStringLiteral("hide") : QStringLiteral("show"));
        hidden = isHidden;
    }
    bool isHidden() const override { return hidden; }
    // An outline can count as hidden through an ancestor while its own flag is false, so the two
    // are set separately.
    bool isHiddenOrHasHiddenAncestor() const override { return hidden || ancestorHidden; }
    bool isWindowFirstResponderATextFieldOrTextView() const override
    {
        return firstResponderIsTextField;
    }
    void makeFirstResponder() override { record(QStringLiteral("makeFirstResponder")); }

    bool draggingSession = false;
    bool editing = false;
    bool hidden = false;
    bool ancestorHidden = false;
    bool firstResponderIsTextField = false;
    qint64 rowCount = 0;
    platform::IndexSet selectedRows;
    LHBaseDirectoryDisplayViewController *controller = nullptr;
    QAbstractItemModel *dataSource = nullptr;
    // Rows and expansion by item identity.
    QHash<const LHFileURLImageBrowserItem *, qint64> rows;
    QSet<const LHFileURLImageBrowserItem *> expanded;
    QList<QPair<LHFileURLImageBrowserItemPtr, bool>> reloadedItems;
    QList<QPair<platform::IndexSet, LHFileURLImageBrowserItemPtr>> insertions;

private:
    DirectoryTreeCallRecorder record;
};

class TestFileSystemBrowser : public QObject, public LHFileSystemBrowser
{
public:
    explicit TestFileSystemBrowser(DirectoryTreeCallLog *log = nullptr)
        : record {log, QStringLiteral("browser.")}
    { }

    // Goes by item identity, as the name demands. An equal item at another address gives -1, the
    // same answer as for null or for a parent without a column.
    qint64
    columnIndexForParentItemPointerCompare(const LHFileURLImageBrowserItemPtr &item) const override
    {
        return item ? columns.value(item.get(), -1) : -1;
    }
    void reloadColumn(qint64 column) override
    {
        record(QStringLiteral("reloadColumn"));
        reloadedColumns.append(column);
    }
    void loadColumnZero() override { record(QStringLiteral("loadColumnZero")); }
    void forceReloadEveryColumnAndInvalidateChildrenCache(bool invalidate) override
    {
        record(QStringLiteral("forceReloadEveryColumn"));
        // One entry per call holding its flag, so both the number of forced reloads and whether
        // each asked to invalidate the cache can be checked.
        forcedReloads.append(invalidate);
    }
    bool inEditingSession() const override { return editing; }
    LHBaseDirectoryDisplayViewController *directoryViewController() const override
    {
        return controller;
    }
    void setHidden(bool isHidden) override
    {
        record(isHidden ? QStringLiteral("hide") : QStringLiteral("show"));
        hidden = isHidden;
    }
    bool isHidden() const override { return hidden; }

    bool editing = false;
    bool hidden = false;
    LHBaseDirectoryDisplayViewController *controller = nullptr;
    // Column indexes by parent item identity.
    QHash<const LHFileURLImageBrowserItem *, qint64> columns;
    QList<qint64> reloadedColumns;
    QList<bool> forcedReloads;

private:
    DirectoryTreeCallRecorder record;
};

class TestDirectoryTreeDelegate : public QObject, public LHDirectoryTreeDelegate
{
public:
    explicit TestDirectoryTreeDelegate(DirectoryTreeCallLog *log = nullptr)
        : record {log, QStringLiteral("delegate.")}
    { }

    void directoryTreeWillBeginUpdate(LHDirectoryTree *) override
    {
        // Counted as well as logged, so a delegate made without a log can still be checked.
        ++willBeginUpdate;
        record(QStringLiteral("willBeginUpdate"));
    }
    void directoryTreeDidUpdate(LHDirectoryTree *tree, bool wasUpdateDueFromFiltering) override
    {
        ++didUpdate;
        // Updates from filtering are counted in both numbers: three updates with one from
        // filtering give didUpdate 3 and didUpdateFromFiltering 1.
        if (wasUpdateDueFromFiltering)
            ++didUpdateFromFiltering;
        record(wasUpdateDueFromFiltering ? QStringLiteral("didUpdateFromFiltering")
                                         : QStringLiteral("didUpdate"));
        // Runs last, so a callback already sees this update in the counters and in the log.
        if (onDidUpdate)
            onDidUpdate(tree, wasUpdateDueFromFiltering);
    }
    void directoryTreeWillBeginSorting(LHDirectoryTree *) override
    {
        ++willBeginSorting;
        record(QStringLiteral("willBeginSorting"));
    }
    void directoryTreeDetectedRootURLPermissionsChanged(LHDirectoryTree *) override
    {
        ++permissionsChanged;
        record(QStringLiteral("permissionsChanged"));
    }

    int willBeginUpdate = 0;
    int didUpdate = 0;
    int didUpdateFromFiltering = 0;
    int willBeginSorting = 0;
    int permissionsChanged = 0;
    // Empty by default, in which case it is skipped. It lets a test act or look at the tree at the
    // very moment an update ends.
    std::function<void(LHDirectoryTree *, bool)> onDidUpdate;

private:
    DirectoryTreeCallRecorder record;
};

// A tree's owner, its list and column views and their controllers, all recording into one log.
struct DirectoryTreeTestViewSet
{
    // The controllers are declared after the views but exist by the time this body runs, so their
    // addresses can be handed over here. The views then point into this same object, which cannot
    // be copied because its QObject members cannot.
    DirectoryTreeTestViewSet()
    {
        outline.controller = &listController;
        browser.controller = &columnController;
    }

    // Has to stay the first member: the others take its address while they are initialized, and
    // members are destroyed in reverse order, so the log outlasts everything that writes to it.
    DirectoryTreeCallLog log;
    TestDirectoryTreeDelegate delegate {&log};
    TestOutlineView outline {&log};
    TestFileSystemBrowser browser {&log};
    TestDisplayViewController listController {QStringLiteral("list"), &log};
    TestDisplayViewController columnController {QStringLiteral("column"), &log};
};
