// The pane's moves between folders: its root watcher, the recovery steps its host calls when a
// folder vanishes, back and forward, the path bar, the path selector, the enclosing folder,
// "Go to Folder…" and the sidebar's requests. Every actual change of folder is made by the icon
// view controller, which reports back through
// fileManagerImageBrowserViewControllerDidSelectDirectory.

#include "LHFileManagerViewController.h"
#include "LHFileManagerViewController_p.h"

#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/display/LHDirectoryNavigationStack.h"
#include "filemanager/display/LHPathControl.h"
#include "filemanager/display/LHPathSelectorButton.h"
#include "filemanager/display/LHSegmentedControl.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/desktop/FileViewer.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/Paths.h"

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

// Named: the kit is built in unity batches, where unnamed helpers of two files could meet.
namespace lhpane_navigation {

// folderURL gives every local folder one trailing slash, so "/a/b" and "/a/b/" lead to an item for
// the same URL. An empty or non-local URL becomes an empty one, and callers check the returned
// item for null.
LHFileURLImageBrowserItemPtr paneItemFor(const QUrl &url)
{
    return LHFileURLImageBrowserItem::itemWithFileURL(lhpane::folderURL(url));
}

// The column view controller's calls; a stand-in of it answers the same calls by name.
bool columnGoesInPlace(QObject *column, bool back)
{
    // The real controller is called directly. Any other object is reached through its meta-object,
    // so it needs goBackInPlace and goForwardInPlace as slots or Q_INVOKABLE methods that return
    // bool.
    if (auto *columns = qobject_cast<LHFileManagerColumnBrowserViewController *>(column))
        return back ? columns->goBackInPlace() : columns->goForwardInPlace();
    const char *method = back ? "goBackInPlace" : "goForwardInPlace";
    bool result = false;
    // Looking up the signature first avoids Qt's runtime warning about a method that does not
    // exist. A null column or one without the method leaves result at false, which sends
    // goBackOrForward to its fallback.
    if (column && column->metaObject()->indexOfMethod(QByteArray(method) + "()") >= 0)
        QMetaObject::invokeMethod(column, method, Qt::DirectConnection, Q_RETURN_ARG(bool, result));
    return result;
}

void columnSelectsColumnOf(QObject *column, const LHFileURLImageBrowserItemPtr &item)
{
    // As above, the typed call comes first and the call by name second. A null column does
    // nothing.
    if (auto *columns = qobject_cast<LHFileManagerColumnBrowserViewController *>(column))
        columns->performGoBackSelectingColumnWithParentItem(item);
    else if (column)
        QMetaObject::invokeMethod(column, "performGoBackSelectingColumnWithParentItem",
                                  Qt::DirectConnection, Q_ARG(LHFileURLImageBrowserItemPtr, item));
}

} // namespace lhpane_navigation

// ---- Root watching -----------------------------------------------------------------------------

void LHFileManagerViewController::invalidateRootWatcher()
{
    // The watcher is told to stop before the pane lets go of it, so that another holder of it
    // would not keep it reporting. Calling this without a watcher is harmless.
    if (m_rootWatcher)
        m_rootWatcher->invalidate();
    m_rootWatcher.reset();
}

void LHFileManagerViewController::sendRootDirectoryWasRemoved()
{
    // The pane changes none of its own state here. The delegate gets the root as the pane still
    // knows it, even when the folder has already gone from there.
    if (LHFileManagerViewControllerDelegate *d = paneDelegate())
        d->rootDirectoryWasRemovedFileMangerViewController(rootURL(), this);
}

void LHFileManagerViewController::updateRootWatcherForCurrentDirectory(const QUrl &url)
{
    // Before the view loads the pre-load watcher keeps the root.
    if (!isViewLoaded())
        return;
    // The root needs a watcher of its own while the pane shows another folder. With root "/a",
    // entering "/a/b" creates one for "/a", and coming back to "/a" drops it again.
    const QUrl root = rootURL();
    if (lhpane::samePlace(url, root)) {
        // The icon view's tree watches the root it shows.
        invalidateRootWatcher();
        return;
    }
    // A watcher left from an earlier root would report the wrong folder, so it goes before the
    // check below can mistake it for the current one.
    if (m_rootWatcher && !lhpane::samePlace(m_rootWatcher->fileURL(), root))
        invalidateRootWatcher();
    // A watcher that survived to this point already watches this root and is kept. An empty root
    // has nothing to watch.
    if (m_rootWatcher || root.isEmpty())
        return;
    // The watcher may call back after the pane is destroyed. The QPointer is null by then and the
    // callback does nothing.
    QPointer<LHFileManagerViewController> weakSelf(this);
    // The URL passed to the callback is ignored, so a renamed root is reported to the delegate in
    // the same way as a removed one.
    m_rootWatcher =
        LHURLWatcherOneRenameOrRemoveEventOnly::initWithFileURL(root, [weakSelf](const QUrl &) {
            if (weakSelf)
                weakSelf->sendRootDirectoryWasRemoved();
        });
}

void LHFileManagerViewController::_doMakeRootRemoveWatcherForBeforeViewDidLoadForRootURL(
    const QUrl &root)
{
    // The watcher of the previous root is dropped first, which also lets this method be called
    // again after each move of the root.
    invalidateRootWatcher();
    QPointer<LHFileManagerViewController> weakSelf(this);
    m_rootWatcher = LHURLWatcherOneRenameOrRemoveEventOnly::initWithFileURL(
        root, [weakSelf](const QUrl &newURLOrNil) {
            if (!weakSelf)
                return;
            // An empty URL means there is no new place to follow. Once the view is loaded a move
            // is reported as a removal too, because the quiet switch below updates no view.
            if (newURLOrNil.isEmpty() || weakSelf->isViewLoaded())
                weakSelf->sendRootDirectoryWasRemoved();
            else
                weakSelf->_handleRootMovedToURLEventPriorToViewDidLoad(newURLOrNil);
        });
}

void LHFileManagerViewController::_handleRootMovedToURLEventPriorToViewDidLoad(const QUrl &newURL)
{
    // Both "denied" and "cannot be told" differ from true here, so in the sandbox the pane follows
    // a moved root only when the new place is known to be readable.
    if (lhpane::isSandboxed() && lhpane::readabilityOf(newURL) != std::optional<bool>(true)) {
        sendRootDirectoryWasRemoved();
        return;
    }
    {
        // No view exists yet: nobody to tell.
        std::lock_guard lock(m_lock);
        // Both members are written directly instead of through their setters, and they change
        // together under the lock, so that a reader holding it does not see a new root paired with
        // the old current folder.
        m_rootURL = newURL;
        m_currentDirectoryURL = newURL;
    }
    // The earlier watcher was made for the old URL, so a further move needs one for the new place.
    // This runs after the lock is released.
    _doMakeRootRemoveWatcherForBeforeViewDidLoadForRootURL(newURL);
    setTitle(lhpane::displayNameOf(newURL));
}

// ---- Root changes and recovery ---------------------------------------------------------------

void LHFileManagerViewController::reloadContentsReturningToRootURL()
{
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    if (!icon)
        return;
    // The icon view reloads first. The other controllers are then given the tree, and the title is
    // read last, so that it comes from the reloaded icon view.
    icon->defaultRootDirectoryChangedReload();
    giveTreeToOtherControllers();
    setCurrentDirectoryURL(rootURL());
    setTitle(icon->title());
}

bool LHFileManagerViewController::
    handleRootDirectoryURLRemovedByMakingCurrentDirectoryNewRootIfPossible()
{
    std::lock_guard lock(m_lock);
    // When the pane shows the root itself, there is no surviving subfolder to promote.
    if (lhpane::samePlace(m_currentDirectoryURL, m_rootURL) || !m_navigationStack)
        return false;
    // The navigation stack has to accept the change first. If it refuses, the pane's root and
    // watcher stay as they were.
    if (!m_navigationStack->handleRootDirectoryErrorByMakingCurrentDirectoryNewRootIfPossible())
        return false;
    // With root "/a" and current folder "/a/b", the root becomes "/a/b". The watcher on "/a" then
    // has no purpose, and root and current folder are the same place.
    m_rootURL = m_currentDirectoryURL;
    invalidateRootWatcher();
    return true;
}

bool LHFileManagerViewController::handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible()
{
    std::lock_guard lock(m_lock);
    if (!m_navigationStack)
        return false;
    const QUrl newRoot =
        m_navigationStack->handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible();
    // An empty URL means the stack could not find where the root went, and the pane is left
    // unchanged.
    if (newRoot.isEmpty())
        return false;
    // With the root itself on show, setRootURL handles the whole change. The rest of the method is
    // for a pane that stands in some other folder.
    if (lhpane::samePlace(m_rootURL, m_currentDirectoryURL)) {
        setRootURL(newRoot);
        return true;
    }
    m_rootURL = newRoot;
    // The signal goes out while m_lock is held, so a directly connected slot runs under the lock
    // as well.
    Q_EMIT rootURLChanged(newRoot);
    // Read before setCurrentDirectoryURL is called, so that the last column's folder can be put
    // back in the path bar further down.
    const QUrl rememberedPathControlURL = m_pathControl ? m_pathControl->URL() : QUrl();
    QUrl movedCurrent;
    // The current folder may have moved along with the root: if "/a" became "/b", then "/a/c" is
    // now "/b/c". movedCurrent stays empty when the stack sees no need to resolve it or cannot.
    if (m_navigationStack->shouldAttemptToHandleCurrentDirectoryError())
        movedCurrent =
            m_navigationStack->handleCurrentDirectoryErrorByResolvingFileReferenceURLIfPossible();
    if (!movedCurrent.isEmpty()) {
        setCurrentDirectoryURL(movedCurrent);
        showFolderWithoutTouchingStack(movedCurrent);
    } else {
        // The current folder kept its URL, but it is set again now that the root differs. The copy
        // also serves the comparison with the remembered path bar URL.
        const QUrl current = m_currentDirectoryURL;
        setCurrentDirectoryURL(current);
        // In columns the path bar follows the last column, not column zero.
        if (viewType() == 2 && m_pathControl && !rememberedPathControlURL.isEmpty() &&
            !lhpane::samePlace(rememberedPathControlURL, current))
            m_pathControl->setURL(rememberedPathControlURL);
    }
    // True says that the root was recovered; whether the icon view could show the moved current
    // folder does not affect it.
    return true;
}

bool LHFileManagerViewController::handleCurrentDirectoryErrorByResolvingFileReferenceURLIfPossible()
{
    std::lock_guard lock(m_lock);
    // The call below locks m_lock again on the same thread, so m_lock has to be a recursive mutex.
    // Replacing it with a plain one would hang here.
    if (lhpane::samePlace(m_currentDirectoryURL, m_rootURL))
        return handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible();
    if (!m_navigationStack)
        return false;
    const QUrl moved =
        m_navigationStack->handleCurrentDirectoryErrorByResolvingFileReferenceURLIfPossible();
    if (moved.isEmpty())
        return false;
    // The stack has already resolved the new place, so the view is brought to it without a further
    // history entry. The result is the icon view's own answer.
    setCurrentDirectoryURL(moved);
    return showFolderWithoutTouchingStack(moved);
}

bool LHFileManagerViewController::
    handleCurrentDirectoryErrorByGoingBackToNearestExistingDirectoryOnNavigationStackPossible()
{
    std::lock_guard lock(m_lock);
    if (lhpane::samePlace(m_currentDirectoryURL, m_rootURL) || !m_canNavigateBackward ||
        !m_navigationStack)
        return false;
    // goBackward moves the stack itself, so the view must then follow without touching it.
    // Otherwise the step back would be recorded as a new visit.
    if (m_navigationStack->goBackward())
        return showFolderWithoutTouchingStack(m_navigationStack->currentDirectoryURL());
    // The stack had nowhere to go back to. The root is the last resort, and it is checked on disk
    // first so that the pane does not swap one vanished folder for another.
    const QString rootPath = lhpane::pathOf(m_rootURL);
    if (rootPath.isEmpty() || !platform::FileFacts::readTarget(rootPath).exists())
        return false;
    // The old history is dropped and the stack starts again at the root before the view is moved
    // there.
    m_navigationStack->clearNavigationStackAndSetNewRoot(m_rootURL);
    return showFolderWithoutTouchingStack(m_rootURL);
}

bool LHFileManagerViewController::showFolderWithoutTouchingStack(const QUrl &url)
{
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    const LHFileURLImageBrowserItemPtr item = lhpane_navigation::paneItemFor(url);
    if (!icon || !item)
        return false;
    // The false argument asks the icon view to leave the navigation stack alone. Callers must
    // therefore have the stack at this folder already; a new destination goes through enterFolder
    // instead.
    return icon->changeCurrentDirectoryWithItemModifyNavyStack(item, false);
}

bool LHFileManagerViewController::enterFolder(const QUrl &url)
{
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    const LHFileURLImageBrowserItemPtr item = lhpane_navigation::paneItemFor(url);
    if (!icon || !item)
        return false;
    // Takes the same route as a click on a folder, so moves from the path bar, the selector and
    // the panel behave like one made in the view.
    return icon->performClickIntoDirectory(item);
}

// ---- Back and forward ------------------------------------------------------------------------

void LHFileManagerViewController::goBackward(QObject *)
{
    goBackOrForward(true);
}

void LHFileManagerViewController::goForward(QObject *)
{
    goBackOrForward(false);
}

void LHFileManagerViewController::goBackOrForward(bool backward)
{
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    if (!icon)
        return;
    const qint64 type = viewType();
    // In columns (type 2) a package on the way back or forward cannot be handled in place: the
    // icon view makes that move, as it does for the other view types.
    const bool towardsPackage = type == 2 && m_navigationStack &&
        (backward ? m_navigationStack->isGoBackURLPackage()
                  : m_navigationStack->isGoForwardURLPackage());
    if (type == 0 || type == 1 || type == 3 || towardsPackage) {
        if (backward)
            icon->goBackward();
        else
            icon->goForward();
        return;
    }
    if (type != 2)
        return;
    // While this is set, parentForLastColumnDidChange updates the path bar but does not record the
    // columns' reports in the stack. Without it, going back would add a new entry to the history
    // being walked.
    m_isColumnViewPerformingGoBackOrForwardAction = true;
    // The title is taken from the stack after the move, when its current folder is the
    // destination.
    if (lhpane_navigation::columnGoesInPlace(_column, backward)) {
        if (m_navigationStack && !m_navigationStack->currentDirectoryURL().isEmpty())
            setTitle(lhpane::displayNameOf(m_navigationStack->currentDirectoryURL()));
    } else if (LHDirectoryNavigationStack *stack = icon->navigationStack()) {
        const QUrl current = stack->currentDirectoryURL();
        // The columns did not make the move. If the stack's current folder is not the one the tree
        // is rooted at, the icon view is brought to it; if they agree, there is nothing to do.
        if (!current.isEmpty() && icon->fileTree() &&
            !lhpane::samePlace(current, icon->fileTree()->rootURL()))
            showFolderWithoutTouchingStack(current);
    }
    m_isColumnViewPerformingGoBackOrForwardAction = false;
}

void LHFileManagerViewController::navigationStackSegmentedControlAction(QObject *sender)
{
    auto *control = qobject_cast<LHSegmentedControl *>(sender);
    if (!control)
        return;
    // Segment 0 is back and segment 1 is forward, the same numbering syncNavigationSegments uses.
    // Any other value, such as -1 for no selection, is ignored.
    if (control->selectedSegment() == 0)
        goBackward(sender);
    else if (control->selectedSegment() == 1)
        goForward(sender);
}

void LHFileManagerViewController::syncNavigationSegments()
{
    auto *control = qobject_cast<LHSegmentedControl *>(m_navigationSegmentedControl.data());
    if (!control || !m_navigationStack)
        return;
    // The stack alone decides which arrows are enabled, so this has to run again after the stack
    // changes.
    control->setEnabledForSegment(m_navigationStack->canNavigateBackward(), 0);
    control->setEnabledForSegment(m_navigationStack->canNavigateForward(), 1);
}

void LHFileManagerViewController::parentForLastColumnDidChangeForColumnBrowserViewController(
    const LHFileURLImageBrowserItemPtr &item, LHFileManagerColumnBrowserViewController *controller)
{
    parentForLastColumnDidChange(item, controller);
}

void LHFileManagerViewController::openSelectedItemsForFileManagerListViewController(
    const LHFileURLImageBrowserItemArray &items, LHFileManagerListViewController *)
{
    openItems(items);
}

void LHFileManagerViewController::fileManagerListViewControllerDidSelectDirectoryItem(
    LHFileManagerListViewController *, const LHFileURLImageBrowserItemPtr &item)
{
    // A folder opened from the list goes through the icon view like every other change of folder;
    // a null item is ignored.
    if (LHFileManagerImageBrowserViewController *icon = iconViewController(); icon && item)
        icon->performClickIntoDirectory(item);
}

void LHFileManagerViewController::userRequestedSettingsFromFileManagerListViewController(
    LHFileManagerListViewController *)
{
    if (LHFileManagerViewControllerDelegate *d = paneDelegate())
        d->userRequestedPreferencesInterfaceFromFileManagerViewController(this);
}

void LHFileManagerViewController::openSelectedItemsForColumnBrowserViewController(
    const LHFileURLImageBrowserItemArray &items, LHFileManagerColumnBrowserViewController *)
{
    openItems(items);
}

void LHFileManagerViewController::showPackageContentsForItemForColumnBrowserViewController(
    const LHFileURLImageBrowserItemPtr &item, LHFileManagerColumnBrowserViewController *)
{
    // A package's contents are shown by the icon view, as any change of folder.
    if (LHFileManagerImageBrowserViewController *icon = iconViewController(); icon && item)
        icon->performClickIntoDirectory(item);
}

void LHFileManagerViewController::userRequestedSettingsFromColumnBrowserViewController(
    LHFileManagerColumnBrowserViewController *)
{
    if (LHFileManagerViewControllerDelegate *d = paneDelegate())
        d->userRequestedPreferencesInterfaceFromFileManagerViewController(this);
}

// Keeps the path bar, the stack and the title in step with the last column. The path bar follows
// each report in column view, while the stack and title change only after the checks below have
// ruled out reports that are not a new visit by the user.
void LHFileManagerViewController::parentForLastColumnDidChange(
    const LHFileURLImageBrowserItemPtr &item, LHBaseDirectoryDisplayViewController *controller)
{
    if (viewType() != 2)
        return;
    const QUrl url = item ? item->fileURL() : QUrl();
    // Done before the checks, so the path bar is right even when nothing is recorded. Without an
    // item it falls back to the current folder.
    setPathControlURL(item ? url : currentDirectoryURL());
    // The reporting controller is asked if there is one, otherwise the pane's own column
    // controller. A rename in progress must not add entries to the history.
    const bool renaming =
        controller ? controller->inEditingSession() : (_column && _column->inEditingSession());
    if (m_isColumnViewPerformingGoBackOrForwardAction || renaming || url.isEmpty() ||
        !m_navigationStack)
        return;
    // Switching to columns can itself report the folder it opens. With "/a/b" remembered, reports
    // of "/a/b" are skipped; the first report of another folder, say "/a/c", clears the mark and
    // is recorded, and "/a/b" counts as a normal visit from then on.
    if (!m_columnFolderOpenedByViewSwitch.isEmpty()) {
        if (lhpane::samePlace(url, m_columnFolderOpenedByViewSwitch))
            return;
        m_columnFolderOpenedByViewSwitch.clear();
    }
    // The current folder may have been reached through an alias. Its unresolved URL is compared
    // too, so that the same folder is not recorded twice under two paths.
    if (lhpane::samePlace(url, m_navigationStack->currentDirectoryURL()) ||
        lhpane::samePlace(url, m_navigationStack->URLForCurrentAliasUnresolvedOrNil()))
        return;
    // The title changes only if the stack accepted the folder.
    if (m_navigationStack->changeCurrentDirectory(url))
        setTitle(lhpane::displayNameOf(url));
}

// ---- Path bar, path selector, enclosing folder ------------------------------------------------

void LHFileManagerViewController::setPathControlURL(const QUrl &url)
{
    if (m_pathControl)
        m_pathControl->setURL(url);
}

void LHFileManagerViewController::pathControlDoubleAction(QObject *sender)
{
    auto *control = qobject_cast<LHPathControl *>(sender);
    if (!control)
        control = m_pathControl;
    if (!control)
        return;
    // A double-click may hit no item at all, which gives an empty URL. The last item is the folder
    // the bar already shows, so clicking it does nothing.
    const std::optional<LHPathControlItem> clicked = control->clickedPathItem();
    const QUrl url = clicked ? lhpane::folderURL(clicked->URL) : QUrl();
    const QList<LHPathControlItem> items = control->pathItems();
    if (url.isEmpty() || (!items.isEmpty() && lhpane::samePlace(url, items.last().URL)))
        return;
    // In columns, a folder no shallower than the root can be reached by selecting its column. With
    // root "/Users/a" (3 components), "/Users/a/b" (4) is selected in place, while "/Users" (2)
    // lies above the columns and is entered as a new folder. Depth alone is compared.
    if (viewType() == 2 && _column &&
        lhpane::pathComponentCount(url) >= lhpane::pathComponentCount(rootURL())) {
        lhpane_navigation::columnSelectsColumnOf(_column, lhpane_navigation::paneItemFor(url));
        return;
    }
    if (lhpane::isSandboxed() &&
        !_shouldSwitchToDirectoryWeMayNotHavePermissionToViewInSandboxedEnvironmentAskingDelegateForPermissionsIfNecessary(
            url, true)) {
        // The move was refused, so the path bar is set back to the folder still on show.
        control->setURL(currentDirectoryURL());
        return;
    }
    enterFolder(url);
}

void LHFileManagerViewController::pathSelectorButtonAction(QObject *sender)
{
    auto *button = qobject_cast<LHPathSelectorButton *>(sender);
    if (!button)
        button = m_pathSelectorButton;
    if (!button)
        return;
    const QUrl url = lhpane::folderURL(button->URL());
    // Choosing the folder already on show must not count as a new visit.
    if (url.isEmpty() || lhpane::samePlace(url, currentDirectoryURL()))
        return;
    if (lhpane::isSandboxed() &&
        !_shouldSwitchToDirectoryWeMayNotHavePermissionToViewInSandboxedEnvironmentAskingDelegateForPermissionsIfNecessary(
            url, true)) {
        // The button already holds the refused folder, so it is put back to the current one.
        button->setURL(currentDirectoryURL());
        return;
    }
    enterFolder(url);
}

void LHFileManagerViewController::goToEnclosingFolder(QObject *)
{
    const QUrl current = currentDirectoryURL();
    // "/" counts as 1 component and an empty URL as 0; neither has an enclosing folder.
    if (lhpane::pathComponentCount(current) <= 1)
        return;
    const QUrl parent =
        lhpane::folderURL(QUrl::fromLocalFile(platform::parentPath(lhpane::pathOf(current))));
    // No separate sandbox test is needed, since this call answers true at once outside the
    // sandbox.
    if (!_shouldSwitchToDirectoryWeMayNotHavePermissionToViewInSandboxedEnvironmentAskingDelegateForPermissionsIfNecessary(
            parent, true))
        return;
    enterFolder(parent);
}

void LHFileManagerViewController::directoryDisplayViewControllerRequestedGoToFolderAction(
    LHBaseDirectoryDisplayViewController *)
{
    showOpenPanelForChangingCurrentDirectoryURL(nullptr);
}

void LHFileManagerViewController::showOpenPanelForChangingCurrentDirectoryURL(QObject *)
{
    QWidget *paneView = viewIfLoaded();
    QWidget *window = paneView ? paneView->window() : nullptr;
    // The panel is modal to the pane's window, so without a loaded view in a window there is
    // nothing to attach it to.
    if (!window) {
        platform::beep();
        return;
    }
    // One panel at a time. Opening another later relies on this member turning null when
    // WA_DeleteOnClose deletes the dialog, as a QPointer does.
    if (m_goToFolderPanel)
        return;
    auto *panel = new QFileDialog(window);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    const QString message = LHFMAK_LocalizedString(QStringLiteral("Go to Folder…"));
    panel->setWindowTitle(message);
    panel->setLabelText(QFileDialog::Accept, message);
    const QUrl current = currentDirectoryURL();
    panel->setDirectoryUrl(current);
    m_goToFolderPanel = panel;
    QPointer<LHFileManagerViewController> weakSelf(this);
    // Passing this as the context breaks the connection when the pane is destroyed. The raw panel
    // pointer can be used in the handler because the panel is the sender of the signal.
    connect(panel, &QDialog::finished, this, [weakSelf, panel](int result) {
        if (!weakSelf || result != QDialog::Accepted)
            return;
        const QList<QUrl> chosen = panel->selectedUrls();
        if (chosen.isEmpty())
            return;
        const QUrl url = chosen.first();
        const QUrl shown = weakSelf->currentDirectoryURL();
        // Comparing paths is cheap and settles the usual case before the disk is read.
        if (url == shown || lhpane::samePlace(url, shown))
            return;
        // Read afresh: a symbolic link or another path to the same folder is the same folder.
        const platform::FileIdentity a = platform::FileIdentity::ofTarget(lhpane::pathOf(url));
        const platform::FileIdentity b = platform::FileIdentity::ofTarget(lhpane::pathOf(shown));
        // Both identities must be valid, so that two folders that could not be read are not taken
        // for the same one.
        if (a.isValid() && b.isValid() && a == b)
            return;
        // The user chose it: no permission question.
        weakSelf->enterFolder(url);
    });
    // open() returns at once; the choice is dealt with later in the finished handler.
    panel->open();
}

// Answers whether the pane may go to a folder. Outside the sandbox that is yes, and so it is for a
// readable folder. When readability cannot be told, the answer is no without asking anyone. A
// folder that is denied goes to the delegate, and if that does not agree it may be shown in the
// system's file viewer instead.
bool LHFileManagerViewController::
    _shouldSwitchToDirectoryWeMayNotHavePermissionToViewInSandboxedEnvironmentAskingDelegateForPermissionsIfNecessary(
        const QUrl &url, bool activateInFinderIfDenied)
{
    if (!lhpane::isSandboxed())
        return true;
    const std::optional<bool> readable = lhpane::readabilityOf(url);
    if (!readable)
        return false;
    if (*readable)
        return true;
    if (LHFileManagerViewControllerDelegate *d = paneDelegate()) {
        // A delegate that gives no answer counts as refusing.
        if (d->shouldAttemptToOpenClickedURLWithoutReadPermissionsInFileManagerViewController(url,
                                                                                              this)
                .value_or(false))
            return true;
    }
    // The user still gets to see the folder outside the pane, but the answer stays false, so
    // callers do not enter it.
    if (activateInFinderIfDenied)
        platform::FileViewer::showItems({url});
    return false;
}

// ---- Sidebar -----------------------------------------------------------------------------------

void LHFileManagerViewController::sidebarFileManagerViewControllerSelectedItemChanged(
    const platform::Notification &note)
{
    LHSidebarFileManagerViewController *sidebar = m_sidebarViewController;
    const LHFileURLImageBrowserItemPtr item = sidebar ? sidebar->selectedItem() : nullptr;
    if (!item)
        return;
    const QUrl url = item->fileURL();
    // The permission question is put only for a mounted volume that is known to be denied. Other
    // items, and volumes whose readability cannot be told, go straight to the icon view.
    if (lhpane::isSandboxed() &&
        note.userInfo
            .value(QString(
                LHSidebarFilemanagerViewControllerIsCurrentSelectedItemInMountedVolumesSectionUserInfoKey))
            .toBool() &&
        lhpane::readabilityOf(url) == std::optional<bool>(false) &&
        !_shouldSwitchToDirectoryWeMayNotHavePermissionToViewInSandboxedEnvironmentAskingDelegateForPermissionsIfNecessary(
            url, true)) {
        // The sidebar has already moved its selection, so it is returned to the folder still on
        // show. sidebar is not null here, because an item was read from it.
        sidebar->setSelectedURL(currentDirectoryURL());
        return;
    }
    // The selection is also set from code to match the current folder, and that must not enter the
    // same folder again.
    if (!lhpane::samePlace(url, currentDirectoryURL()))
        if (LHFileManagerImageBrowserViewController *icon = iconViewController())
            icon->performClickIntoDirectory(item);
}

// Removing a row from the sidebar does not change the folder on show.
void LHFileManagerViewController::sidebarFileManagerViewControllerRemovedItemFromSidebar(
    const platform::Notification &)
{ }

void LHFileManagerViewController::sidebarFileManagerViewControllerDidExpandItemWithNoSelectedItem(
    LHSidebarFileManagerViewController *sidebar)
{
    // With no row selected after the expansion, the sidebar is asked to mark the current folder
    // again.
    if (sidebar)
        sidebar->setSelectedURL(currentDirectoryURL());
}

void LHFileManagerViewController::
    performOpenNewTabActionForDirectoryURLsSidebarFileManagerViewController(
        const QList<QUrl> &urls, LHSidebarFileManagerViewController *)
{
    // The pane opens no tabs itself; without a delegate the request is dropped.
    if (LHFileManagerViewControllerDelegate *d = paneDelegate())
        d->performOpenNewTabActionForDirectoryURLsFileMangerViewController(urls, this);
}
