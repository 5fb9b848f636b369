// Shared by the pane's navigation and control tests: a host that records what the pane tells it
// and runs the recovery steps in the tab container's order, and stand-ins for the list and
// column views.
#pragma once

#include "kits/filemanager/iconflow/IconViewFixture.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/display/LHDirectoryNavigationStack.h"
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include <QDir>
#include <QWidget>

#include <memory>

namespace panetest {

using Pane = LHFileManagerViewController;
using ItemPtr = LHFileURLImageBrowserItemPtr;

inline QString pathOf(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

inline ItemPtr itemAt(const QString &path)
{
    return LHFileURLImageBrowserItem::itemWithFileURL(fixtures::folderURL(path));
}

// Tries the recovery steps in the tab container's order; closes the tab when all fail.
class RecoveringHost : public LHFileManagerViewControllerDelegate
{
public:
    void openSelectedFilesFileMangerViewController(const QList<QUrl> &, Pane *) override { }
    void userRequestedPreferencesInterfaceFromFileManagerViewController(Pane *) override { }
    void currentDirectoryWasRemovedFileMangerViewController(const QUrl &url, Pane *pane) override
    {
        currentRemoved.append(url);
        if (!recover)
            return;
        bool ok;
        if (pathOf(url) == pathOf(pane->rootURL()))
            ok = pane->handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible();
        else
            ok = pane->handleCurrentDirectoryErrorByResolvingFileReferenceURLIfPossible() ||
                pane->handleCurrentDirectoryErrorByGoingBackToNearestExistingDirectoryOnNavigationStackPossible();
        if (!ok)
            ++tabsClosed;
    }
    void rootDirectoryWasRemovedFileMangerViewController(const QUrl &url, Pane *pane) override
    {
        rootRemoved.append(url);
        if (!recover)
            return;
        if (!pane->handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible() &&
            !pane->handleRootDirectoryURLRemovedByMakingCurrentDirectoryNewRootIfPossible())
            ++tabsClosed;
    }
    std::optional<bool>
    shouldAttemptToOpenClickedURLWithoutReadPermissionsInFileManagerViewController(const QUrl &,
                                                                                   Pane *) override
    {
        return allowUnreadable;
    }

    bool recover = false;
    std::optional<bool> allowUnreadable;
    QList<QUrl> currentRemoved;
    QList<QUrl> rootRemoved;
    int tabsClosed = 0;
};

// Stands in for the list view: reports its status and its renames.
class StubDisplayController : public LHBaseDirectoryDisplayViewController
{
    Q_OBJECT
public:
    using LHBaseDirectoryDisplayViewController::LHBaseDirectoryDisplayViewController;
    bool inEditingSession() const override { return editing; }
    bool hasSelectedItems() const override { return selected; }
    bool editing = false;
    bool selected = false;
Q_SIGNALS:
    void inEditingSessionChanged(bool inEditingSession);
};

// Stands in for the column view with the calls the pane makes of it: back and forward inside
// the columns move the shared navigation stack as the real columns do.
class FakeColumnController : public StubDisplayController
{
    Q_OBJECT
public:
    using StubDisplayController::StubDisplayController;

    Q_INVOKABLE bool goBackInPlace()
    {
        ++backInPlaceCalls;
        if (duringStep)
            duringStep();
        return inPlaceSucceeds && navigationStack() && navigationStack()->goBackward();
    }
    Q_INVOKABLE bool goForwardInPlace()
    {
        return inPlaceSucceeds && navigationStack() && navigationStack()->goForward();
    }
    Q_INVOKABLE LHFileURLImageBrowserItemPtr parentForLastColumn() const { return lastColumn; }
    Q_INVOKABLE void setShouldRestoreColumnWidthsBetweenApplicationLaunches(bool) { }
    Q_INVOKABLE void
    performGoBackSelectingColumnWithParentItem(const LHFileURLImageBrowserItemPtr &item)
    {
        selectedColumns.append(item ? item->fileURL() : QUrl());
    }

    bool inPlaceSucceeds = true;
    int backInPlaceCalls = 0;
    std::function<void()> duringStep;
    ItemPtr lastColumn;
    QList<QUrl> selectedColumns;
};

} // namespace panetest
