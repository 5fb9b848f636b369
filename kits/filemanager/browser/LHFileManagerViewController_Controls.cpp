// The pane's side of the window's controls (segmented controls, search field, arrange-by
// pull-down, share pop-up, progress indicator, path bar and its drops, zoom slider), the
// commands it passes to the visible view, their validation, the empty documents it creates for
// the program's services, and its summaries (zoom, selection requests).

#include "LHFileManagerViewController.h"
#include "LHFileManagerViewController_p.h"

#include "filemanager/display/LHArrangeFilesByMenu.h"
#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/display/LHDirectoryNavigationStack.h"
#include "filemanager/display/LHPathControl.h"
#include "filemanager/display/LHPathSelectorButton.h"
#include "filemanager/display/LHSegmentedControl.h"
#include "filemanager/display/LHSharingService.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"

#include "platform/desktop/KeyModifiers.h"
#include "platform/desktop/ValidatedUserInterfaceItem.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/FileWriting.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>

using platform::FileOps;

const char LHFileManagerVCTouchBarCustomizationID[] = "com.LHFMAK.filemanagervc.touchbar.id";
const char LHFileManagerVCNavigationStackItemIdentifier[] =
    "com.LHFMAK.navigationStackItemIdentifier";
const char LHFileManagerVCViewTypeItemIdentifier[] = "com.LHFMAK.viewTypeItemIdentifier";

// Named: the kit is built in unity batches, where unnamed helpers of two files could meet.
namespace lhpane_controls {

// A single bit, 0x100000, handed over with each key equivalent set here: two for the navigation
// segments and four for the view type segments.
constexpr quint64 CommandMask = 1ull << 20;

// A menu item as the validation table sees it: its action's name and its tag.
class MenuItemAdaptor : public platform::ValidatedUserInterfaceItem
{
public:
    MenuItemAdaptor(QString action, qint64 tag)
        : m_action(std::move(action))
        , m_tag(tag)
    { }
    QString action() const override { return m_action; }
    qint64 tag() const override { return m_tag; }

private:
    QString m_action;
    qint64 m_tag;
};

// Reads the dynamic property "action" that names an item's command. A null item and an item
// without the property both give an empty string, and the menu and shortcut code takes that as an
// item it leaves alone.
QString actionOf(const QAction *item)
{
    return item ? item->property("action").toString() : QString();
}

// One queue serves every pane, so documents asked for in quick succession are made one after
// another, off the main thread. The function-local static is built on the first call, and C++
// makes that step thread-safe.
platform::SerialQueue &createTextDocumentQueue()
{
    // Lives as long as the process: its work may still run while the program quits.
    static auto *queue =
        new platform::SerialQueue(QStringLiteral("com.filemanager.appkit.createtextdocqueue"));
    return *queue;
}

// Sends the notification center a creation event for an item that is already on disk, so callers
// come here only after the write has succeeded. The token is built from tokenURL: the writers of
// single documents pass the document's own URL, the queued creation passes the folder it worked
// in.
void announceCreated(const QUrl &tokenURL, const QUrl &url, bool isDirectory)
{
    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
        .simulateEventForCreatedFileURL(
            url, LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(tokenURL, nullptr),
            isDirectory);
}

// Writes the whole of data in one go and returns an empty error on success. The overwriting option
// is tested first: with DataWritingWithoutOverwriting set the file is created exclusively, and the
// atomic replacement below is never reached.
platform::Error writeDocumentFile(const QString &path, const QByteArray &data, quint64 options)
{
    if (options & LHFileManagerViewController::DataWritingWithoutOverwriting)
        return FileOps::createFileExclusively(path, data);
    // Atomic or not, the file is written beside its place and renamed over it: a failed write
    // never leaves a half-written document where the save panel put it.
    if (const int err = platform::writeFileAtomically(path, data))
        return FileOps::errorForErrno(err, path, FileOps::Access::Write);
    return {};
}

// Builds a folder at path that holds one file, the empty rich text. Without overwriting, the
// folder is made straight at path; otherwise it is staged under a temporary name and swapped in.
// Either way an error leaves through the return value, after the partly made folder has been
// removed.
platform::Error writeRichTextDirectory(const QString &path, quint64 options)
{
    const QByteArray text = lhfmak_emptyRichTextDocumentData();
    const QString inner = lhfmak_richTextDirectoryDocumentContentsName();
    if (options & LHFileManagerViewController::DataWritingWithoutOverwriting) {
        // This must return before the cleanup below can run: when createFolder fails, whatever is
        // at path was not made by this call and must not be removed.
        if (const platform::Error error = FileOps::createFolder(path))
            return error;
        const platform::Error error =
            FileOps::createFileExclusively(path + QLatin1Char('/') + inner, text);
        // Reached only after createFolder reported success, so what is removed is the folder made
        // a moment ago, now without its contents file.
        if (error)
            FileOps::removeItem(path);
        return error;
    }
    // The package is made complete beside its place, then put there in one step.
    QByteArray staging = platform::encodeFileName(
        platform::childPath(platform::parentPath(path), QStringLiteral(".qb-save-XXXXXX")));
    // mkdtemp overwrites the six X characters in the buffer with the name it chose, so the buffer
    // must be writable and is decoded only afterwards. The template lies in the parent folder of
    // path, which keeps the later rename within one directory. errno is read at once, before
    // another call can change it.
    if (!::mkdtemp(staging.data()))
        return FileOps::errorForErrno(errno, path, FileOps::Access::Write);
    const QString stagingPath = platform::decodeFileName(staging);
    if (const platform::Error error =
            FileOps::createFileExclusively(stagingPath + QLatin1Char('/') + inner, text)) {
        FileOps::removeItem(stagingPath);
        return error;
    }
    // Needed only as the output of lstat; its fields are not read, just whether the call
    // succeeded.
    struct stat existing
    { };
    // lstat does not follow a symbolic link, so even a link whose target is gone counts as an
    // existing item and takes the replacing branch. With nothing at path a plain rename is enough.
    const platform::Error error =
        ::lstat(platform::encodeFileName(path).constData(), &existing) == 0
        ? FileOps::replaceItemWithPackage(path, stagingPath)
        : FileOps::renameItem(stagingPath, path);
    // When the last step fails the staged folder may still lie beside the document under its
    // hidden name, so it is cleared away here.
    if (error)
        FileOps::removeItem(stagingPath);
    return error;
}

// The dropped items: absolute local files that exist, as given by other programs.
QList<QUrl> droppedFileURLs(const QMimeData *data)
{
    QList<QUrl> urls;
    if (!data)
        return urls;
    // An item that fails one of the tests is left out and the rest go on, in the order of the
    // drop. A drag of a web address and one existing file thus gives a list of one; the caller
    // refuses the drop when the list is empty.
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (!QDir::isAbsolutePath(path))
            continue;
        if (!platform::FileFacts::read(path).exists())
            continue;
        // Rebuilt from the path alone, so the operations get a plain file URL in the form that
        // lhpane::pathOf gives.
        urls.append(QUrl::fromLocalFile(lhpane::pathOf(url)));
    }
    return urls;
}

} // namespace lhpane_controls

// ---- Attaching the controls ------------------------------------------------------------------

void LHFileManagerViewController::setNavigationSegmentedControl(QWidget *w)
{
    // The widget is kept even when it is not an LHSegmentedControl; only the key equivalents, the
    // target and the action need that type. Segment 0 answers to "[" and segment 1 to "]".
    m_navigationSegmentedControl = w;
    auto *control = qobject_cast<LHSegmentedControl *>(w);
    if (!control)
        return;
    control->setKeyEquivalentWithModifierMaskForSegmentAtIndex(QStringLiteral("["),
                                                               lhpane_controls::CommandMask, 0);
    control->setKeyEquivalentWithModifierMaskForSegmentAtIndex(QStringLiteral("]"),
                                                               lhpane_controls::CommandMask, 1);
    control->setTarget(this);
    control->setAction(QStringLiteral("navigationStackSegmentedControlAction:"));
    syncNavigationSegments();
}

void LHFileManagerViewController::setViewTypeSegmentedControl(QWidget *w)
{
    m_viewTypeSegmentedControl = w;
    auto *control = qobject_cast<LHSegmentedControl *>(w);
    if (!control)
        return;
    // Segment numbers start at 0 and keys at 1, so segment 2, the columns, answers to "3". The
    // segment numbers are also the view types that setViewType takes, so their order must not
    // change on one side alone.
    for (qint64 segment = 0; segment < 4; ++segment)
        control->setKeyEquivalentWithModifierMaskForSegmentAtIndex(
            QString::number(segment + 1), lhpane_controls::CommandMask, segment);
    control->setTarget(this);
    control->setAction(QStringLiteral("displayViewSegmentedControlAction:"));
}

void LHFileManagerViewController::setZoomSlider(QWidget *w)
{
    // The slider is shown only with view type 0, the icons, whose grid is the view that
    // setZoomValue works on. Passing null merely forgets the old slider.
    m_zoomSlider = w;
    if (w)
        w->setVisible(viewType() == 0);
}

void LHFileManagerViewController::setSearchField(QWidget *w)
{
    // Setting the same field again must stop here, or its signals would be connected a second time
    // and each keystroke would be handled twice.
    if (w == m_searchField)
        return;
    // Only the pane's own connections go: another delegate of the old field stays.
    if (m_searchField)
        disconnect(m_searchField, nullptr, this, nullptr);
    m_searchField = w;
    if (auto *field = qobject_cast<QLineEdit *>(w)) {
        field->setClearButtonEnabled(true);
        // Taken from the field so that the first change is judged against what it already held: a
        // field that arrives with text does not count as starting a search on its next keystroke.
        m_lastSearchText = field->text();
        connect(field, &QLineEdit::textChanged, this,
                &LHFileManagerViewController::searchTextChanged);
        connect(field, &QLineEdit::editingFinished, this,
                [this, field] { controlTextDidEndEditing(field); });
    }
    if (w && isViewLoaded())
        showTreeSearchTextInField();
}

// Brings the field in line with the filter of the icon view's tree, then decides who gets the
// keyboard. If the results are filtered and the field can be seen, the field takes the focus and
// the icon view is told not to claim it on appearing; in other cases the icon view may claim it.
void LHFileManagerViewController::showTreeSearchTextInField()
{
    auto *field = qobject_cast<QLineEdit *>(m_searchField.data());
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    const LHDirectoryTree::Ptr tree = icon ? icon->fileTree() : nullptr;
    if (!field || !icon)
        return;
    {
        // Without the blocker, setText would emit textChanged and run searchTextChanged, which
        // would treat the tree's own filter as newly typed text and could even move the pane to
        // another folder.
        const QSignalBlocker blocker(field);
        field->setText(tree ? tree->searchFilterString() : QString());
    }
    // The blocked signal did not update this, so it is done by hand; otherwise the next keystroke
    // would be compared with stale text.
    m_lastSearchText = field->text();
    // Walks from the field up through its parents looking for one that was hidden explicitly.
    // isVisible would also be false while the window has yet to be shown; a hidden window is
    // skipped here, so a field in a window about to open still counts.
    bool visible = true;
    for (QWidget *w = field; w; w = w->parentWidget())
        if (w->isHidden() && !w->isWindow())
            visible = false;
    if (tree && tree->areCurrentResultsFiltered() && visible) {
        icon->setMakeMainControlViewFirstResponderOnViewDidAppear(false);
        // The focus policy is raised only for this one call and then put back, so the field's
        // usual behaviour with clicks and the Tab key stays as it was set.
        const Qt::FocusPolicy policy = field->focusPolicy();
        field->setFocusPolicy(Qt::StrongFocus);
        field->setFocus(Qt::OtherFocusReason);
        field->setFocusPolicy(policy);
    } else {
        icon->setMakeMainControlViewFirstResponderOnViewDidAppear(true);
    }
}

// Turns plain text changes into start, change and end of a search. From "" to "a" it calls the
// start hook and then the action; from "a" to "ab" only the action; from "ab" to "" the action and
// then the end hook. The start hook must come first because it may move the pane to another
// folder, and the filter has to reach the tree in place after that.
void LHFileManagerViewController::searchTextChanged(const QString &text)
{
    const bool wasEmpty = m_lastSearchText.isEmpty();
    m_lastSearchText = text;
    if (wasEmpty && !text.isEmpty())
        searchFieldDidStartSearching(m_searchField);
    searchFieldAction(m_searchField);
    if (!wasEmpty && text.isEmpty())
        searchFieldDidEndSearching(m_searchField);
}

// Reads the text through the "text" property, so the sender need not be a QLineEdit. An empty text
// is passed on as well, which is how a search is taken off the tree.
void LHFileManagerViewController::searchFieldAction(QObject *sender)
{
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    const LHDirectoryTree::Ptr tree = icon ? icon->fileTree() : nullptr;
    if (!tree || !sender)
        return;
    tree->setSearchFilterString(sender->property("text").toString());
}

// Matters only in the column view, type 2, where the last column can show a folder below the
// tree's root. In that case the pane first enters that folder, so that the filter set next applies
// there.
void LHFileManagerViewController::searchFieldDidStartSearching(QObject *)
{
    if (viewType() != 2 || !_column)
        return;
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    const LHDirectoryTree::Ptr tree = icon ? icon->fileTree() : nullptr;
    LHFileURLImageBrowserItemPtr parent;
    // A column controller of the known class is asked directly. Another object is asked by name,
    // and only if its meta-object lists the method; if it does not, parent stays null and the
    // search runs where the pane already is.
    if (auto *columns = qobject_cast<LHFileManagerColumnBrowserViewController *>(_column.data()))
        parent = columns->parentForLastColumn();
    else if (_column->metaObject()->indexOfMethod("parentForLastColumn()") >= 0)
        QMetaObject::invokeMethod(_column, "parentForLastColumn", Qt::DirectConnection,
                                  Q_RETURN_ARG(LHFileURLImageBrowserItemPtr, parent));
    if (!parent || !tree || lhpane::samePlace(parent->fileURL(), tree->rootURL()))
        return;
    // The search runs over the last column's folder, and the typed text survives the move.
    m_keepSearchFieldSearchOnDirectorySwitch = true;
    icon->performClickIntoDirectory(parent);
    // Cleared as soon as the call returns, so the typed text is kept only for the folder switch
    // made inside it, not for later navigation.
    m_keepSearchFieldSearchOnDirectorySwitch = false;
}

// Nothing is left to do: searchTextChanged has already sent the empty text through
// searchFieldAction before it calls this.
void LHFileManagerViewController::searchFieldDidEndSearching(QObject *) { }

// Gives the icon view back the right to take the focus on appearing, which
// showTreeSearchTextInField may have withdrawn. A field that is no longer the attached one is
// ignored.
void LHFileManagerViewController::controlTextDidEndEditing(QObject *sender)
{
    if (sender != m_searchField)
        return;
    if (LHFileManagerImageBrowserViewController *icon = iconViewController())
        icon->setMakeMainControlViewFirstResponderOnViewDidAppear(true);
}

void LHFileManagerViewController::setArrangeFilesPullDownButton(
    LHArrangeFilesPullDownButton *button)
{
    if (button == m_arrangeFilesPullDownButton)
        return;
    // The old button is let go only where it still points at this pane: a target set by someone
    // else stays, and only the menu connections whose receiver is this pane are cut.
    if (LHArrangeFilesPullDownButton *old = m_arrangeFilesPullDownButton) {
        if (old->target() == this)
            old->setTarget(nullptr);
        if (old->arrangeMenu())
            disconnect(old->arrangeMenu(), nullptr, this, nullptr);
    }
    m_arrangeFilesPullDownButton = button;
    if (!button)
        return;
    button->setTarget(this);
    button->setAction(QStringLiteral("arrangeFilesPullDownButtonAction:"));
    if (QMenu *menu = button->arrangeMenu())
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
}

void LHFileManagerViewController::arrangeFilesPullDownButtonAction(QObject *sender)
{
    // A sender of another kind, such as a menu item, falls back to the attached button, whose
    // selected item then decides the policy.
    auto *button = qobject_cast<LHArrangeFilesPullDownButton *>(sender);
    if (!button)
        button = m_arrangeFilesPullDownButton;
    LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController();
    if (!button || !visible)
        return;
    visible->arrangeFilesByPolicy(button->arrangeFilesPolicyForItem(button->selectedItem()));
}

// Runs each time the arrange menu is about to open. It marks the policy of the icon view's tree,
// then enables or disables all entries together, depending on whether the visible view accepts
// arranging.
void LHFileManagerViewController::menuNeedsUpdate(QMenu *menu)
{
    if (!m_arrangeFilesPullDownButton || !menu ||
        menu != m_arrangeFilesPullDownButton->arrangeMenu())
        return;
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    if (icon && icon->fileTree())
        m_arrangeFilesPullDownButton->arrangeMenu()->setArrangeFilesPolicy(
            icon->fileTree()->arrangeFilesPolicy());
    LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController();
    const bool enabled = visible && visible->shouldDisplayArrangeFilesBySubmenu(menu);
    for (QAction *item : menu->actions())
        item->setEnabled(enabled);
}

bool LHFileManagerViewController::validateArrangeFilesPullDownButton(
    LHArrangeFilesPullDownButton *button)
{
    LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController();
    return button && visible && visible->shouldDisplayArrangeFilesBySubmenu(button->arrangeMenu());
}

// The pane plays two parts for this button: as target it gets shareAction when a service is
// chosen, as delegate it supplies the URLs to share. Both are withdrawn from the old button, each
// only if it still names this pane.
void LHFileManagerViewController::setSharePopUpButton(LHSharingServiceChooserPopUpButton *button)
{
    if (button == m_sharePopUpButton)
        return;
    if (LHSharingServiceChooserPopUpButton *old = m_sharePopUpButton) {
        if (old->delegate() == this)
            old->setDelegate(nullptr);
        if (old->target() == this)
            old->setTarget(nullptr);
    }
    m_sharePopUpButton = button;
    if (!button)
        return;
    button->setTarget(this);
    button->setAction(QStringLiteral("shareAction:"));
    button->setDelegate(this);
}

void LHFileManagerViewController::shareAction(QObject *sender)
{
    auto *button = qobject_cast<LHSharingServiceChooserPopUpButton *>(sender);
    if (!button)
        return;
    // With no service selected nothing happens. The URLs are asked of the button itself, not of
    // the visible view.
    if (const std::shared_ptr<LHSharingService> service = button->selectedSharingService())
        service->performWithItems(button->urlsForSharingService());
}

QList<QUrl> LHFileManagerViewController::URLsForSharingServiceChooserPopUpButton(
    LHSharingServiceChooserPopUpButton *button)
{
    LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController();
    // An empty list is the answer both when sharing is switched off for the pane and when no view
    // is visible.
    if (!_canShareFiles || !visible)
        return {};
    return visible->URLsForSharingServiceChooserPopUpButton(button);
}

void LHFileManagerViewController::setAttachedSidebarViewController(
    LHSidebarFileManagerViewController *sidebar)
{
    if (sidebar == m_sidebarViewController)
        return;
    // The old sidebar loses its delegate only if that is still this pane, so one that has already
    // been handed to another pane keeps its new delegate.
    if (LHSidebarFileManagerViewController *old = m_sidebarViewController)
        if (old->delegate() == this)
            old->setDelegate(nullptr);
    m_sidebarViewController = sidebar;
    if (sidebar) {
        sidebar->setDelegate(this);
        sidebar->setDarkModeEnabled(darkModeEnabled());
        sidebar->setSelectedURL(currentDirectoryURL());
    }
    // Hands it the new-tab switch with every other capability.
    setAttachedSidebar(sidebar);
}

void LHFileManagerViewController::setProgressIndicator(QProgressBar *indicator)
{
    if (indicator == m_progressIndicator)
        return;
    // The old bar is put back to an ordinary empty range before it is let go; left at a range of 0
    // to 0 it would go on showing a busy state that nobody ends.
    if (QProgressBar *old = m_progressIndicator) {
        old->setRange(0, 1);
        old->setValue(0);
    }
    m_progressIndicator = indicator;
    if (isViewLoaded())
        updateProgressIndicator();
}

// Reacts only to the tree that the icon view holds now; notes from other trees are dropped.
// Widgets may be touched only on the main thread, so a note from another thread is passed to the
// main queue. Both update methods look the tree up again when they run, so they show the state of
// that moment, not of the note.
void LHFileManagerViewController::fileTreeProcessingFlagDidChangeNotification(
    const platform::Notification &note)
{
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    if (!icon || !icon->fileTree() || note.object != icon->fileTree().get())
        return;
    if (platform::isMainThread()) {
        updateProgressIndicator();
        updateUnreadableFolderMessage();
        return;
    }
    platform::mainQueue().async(this, [this] {
        updateProgressIndicator();
        updateUnreadableFolderMessage();
    });
}

// Shows or hides a label over the pane according to the tree's read error. No tree and a listing
// still running both count as no error, so a message from an earlier folder disappears as soon as
// a new listing is seen to run.
void LHFileManagerViewController::updateUnreadableFolderMessage()
{
    QWidget *paneView = viewIfLoaded();
    if (!paneView)
        return;
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    const LHDirectoryTree::Ptr tree = icon ? icon->fileTree() : nullptr;
    // Told once the listing has ended: until then the folder may still be read.
    const platform::Error error =
        tree && !tree->isProcessing() ? tree->rootReadError() : platform::Error();
    if (!error) {
        if (m_unreadableFolderMessage)
            m_unreadableFolderMessage->hide();
        return;
    }
    // Made on first need as a child of the pane's view, which owns it, and then reused: later
    // calls only change its text, size and visibility.
    QLabel *message = m_unreadableFolderMessage;
    if (!message) {
        message = new QLabel(paneView);
        message->setObjectName(QStringLiteral("unreadableFolderMessage"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        message->setTextFormat(Qt::PlainText);
        message->setContentsMargins(24, 24, 24, 24);
        message->setForegroundRole(QPalette::PlaceholderText);
        // The views below keep their clicks and drops: the message only tells.
        message->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_unreadableFolderMessage = message;
    }
    // The tree cannot be null here, since a non-empty error can only have come from it.
    const QString name = platform::displayFileName(
        platform::lastPathComponent(platform::localPathWithoutTrailingSlashes(tree->rootURL())));
    const platform::Error underlying = error.userInfo()
                                           .value(QLatin1String(platform::UnderlyingErrorKey))
                                           .value<platform::Error>();
    // The reason is picked in order: a missing permission gets its own sentence, then the
    // description of the underlying error with a full stop added, then the error's own
    // description. If userInfo has no underlying error, value() gives an empty one and the last
    // case applies.
    const QString reason = error.code() == platform::FileReadNoPermissionError
        ? LHFMAK_LocalizedString(QStringLiteral("You don't have permission to see its contents."))
        : (underlying ? underlying.localizedDescription() + QLatin1Char('.')
                      : error.localizedDescription());
    // The text is looked up with its placeholder still in it, because the translation is keyed by
    // that form. The name is filled in before the reason is appended, so a percent sign in the
    // reason is not taken for a placeholder.
    message->setText(
        LHFMAK_LocalizedString(QStringLiteral("The folder “%1” can't be read.")).arg(name) +
        QLatin1Char('\n') + reason);
    message->setGeometry(0, 0, paneView->width(), paneView->height());
    message->raise();
    message->show();
}

// A missing icon view or tree counts as idle, which gives the range 0 to 1 with value 0, an empty
// bar at rest.
void LHFileManagerViewController::updateProgressIndicator()
{
    QProgressBar *indicator = m_progressIndicator;
    if (!indicator)
        return;
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    const bool busy = icon && icon->fileTree() && icon->fileTree()->isProcessing();
    // A range of 0 to 0 is the busy indicator.
    indicator->setRange(0, busy ? 0 : 1);
    indicator->setValue(0);
}

void LHFileManagerViewController::setPathControl(LHPathControl *control)
{
    if (control == m_pathControl)
        return;
    // Undoes what was done to the old bar: the filter is taken off the bar and off each component
    // button, and drops are switched off, so its events no longer reach this pane.
    if (LHPathControl *old = m_pathControl) {
        old->removeEventFilter(this);
        for (QToolButton *button : old->findChildren<QToolButton *>())
            button->removeEventFilter(this);
        old->setAcceptDrops(false);
    }
    m_pathControl = control;
    if (!control)
        return;
    // Clicking the bar must not take the keyboard focus away from the file view.
    control->setFocusPolicy(Qt::NoFocus);
    control->setAcceptDrops(true);
    control->installEventFilter(this);
    // Covers the component buttons that exist now; those added later get the filter through the
    // ChildAdded case in eventFilter.
    for (QToolButton *button : control->findChildren<QToolButton *>())
        button->installEventFilter(this);
}

void LHFileManagerViewController::setPathSelectorButton(LHPathSelectorButton *button)
{
    m_pathSelectorButton = button;
    if (!button)
        return;
    button->setTarget(this);
    button->setAction(QStringLiteral("pathSelectorButtonAction:"));
}

// Handles three sorts of objects: menu actions, whose shortcuts are validated as they arrive; the
// path bar, for new components and drops; and the bar's component buttons, for double-clicks.
// Returning true keeps the event from its object, and what is not settled here goes on to the base
// class.
bool LHFileManagerViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Shortcut) {
        // Swallowed when the command is not valid now.
        if (auto *item = qobject_cast<QAction *>(watched);
            item && !lhpane_controls::actionOf(item).isEmpty())
            return !validateMenuItem(item);
    }
    LHPathControl *control = m_pathControl;
    if (control && watched == control) {
        switch (event->type()) {
        case QEvent::ChildAdded:
            // Components come and go with the URL; each new one reports its double-clicks.
            // Still being built: what kind of widget it is shows only later.
            if (QObject *child = static_cast<QChildEvent *>(event)->child())
                child->installEventFilter(this);
            break;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *move = static_cast<QDragMoveEvent *>(event);
            // The result is 0 for a refusal, 1 for a copy and 16 for a move. The pane answers the
            // drag itself and returns true, so the bar's own handling does not see it.
            const qint64 operation = pathControlValidateDrop(control, move);
            if (operation == 0) {
                move->ignore();
            } else {
                move->setDropAction(operation == 1 ? Qt::CopyAction : Qt::MoveAction);
                move->accept();
            }
            return true;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            // Asked again at the drop, because the modifier keys may have changed since the last
            // drag move.
            const qint64 operation = pathControlValidateDrop(control, drop);
            if (operation != 0 && pathControlAcceptDrop(control, drop)) {
                drop->setDropAction(operation == 1 ? Qt::CopyAction : Qt::MoveAction);
                drop->accept();
            } else {
                drop->ignore();
            }
            return true;
        }
        default:
            break;
        }
    } else if (control && event->type() == QEvent::MouseButtonDblClick &&
               watched->parent() == control && qobject_cast<QToolButton *>(watched)) {
        // The first click of the pair already named the component.
        // After the event: entering a folder rebuilds the components, this one among them.
        QPointer<LHPathControl> guard(control);
        // The bar may be destroyed before the block runs; the guarded pointer is then null and the
        // double-click is dropped.
        platform::mainQueue().async(this, [this, guard] {
            if (guard)
                pathControlDoubleAction(guard);
        });
    }
    return LHControlViewController::eventFilter(watched, event);
}

// Looks only at the bar and the keys: with Control held the answer is 1, a copy, otherwise 16, a
// move. It does not examine the dragged items or the component under the pointer;
// pathControlAcceptDrop does that once the drop has happened.
qint64 LHFileManagerViewController::pathControlValidateDrop(LHPathControl *control,
                                                            QDropEvent *info)
{
    if (!control || !control->isEnabled() || !info)
        return 0;
    return (info->modifiers() & Qt::ControlModifier) ? 1 : 16;
}

// Finds the folder whose component lies under the pointer and hands the files to the shared move
// or copy controller, along with the pane's undo manager. All refusals come before either
// controller is started, so a result of false means that no file operation was begun.
bool LHFileManagerViewController::pathControlAcceptDrop(LHPathControl *control, QDropEvent *info)
{
    if (!control || !info)
        return false;
    const Qt::DropActions mask = info->possibleActions();
    if (!(mask & (Qt::CopyAction | Qt::MoveAction)))
        return false;
    const QList<QUrl> urls = lhpane_controls::droppedFileURLs(info->mimeData());
    if (urls.isEmpty())
        return false;
    const QPoint point = info->position().toPoint();
    QUrl target;
    const QList<LHPathControlItem> items = control->pathItems();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QToolButton *button = control->buttonForPathItemAtIndex(i);
        if (button && button->geometry().contains(point)) {
            target = items.at(i).URL;
            break;
        }
    }
    // The point was between the components or beyond the last one, or the component has no URL:
    // there is no folder to drop into.
    if (target.isEmpty())
        return false;
    // The bar shows the folders above the shown one, which may lie inside a dragged folder: a
    // folder copied or moved into itself would never end.
    const QString targetPath = lhpane::pathOf(target);
    // Dropping /a/b on the component for /a/b or for /a/b/c is refused, while dropping it on /a
    // passes this test. One such item refuses the whole drop, not just itself.
    for (const QUrl &url : urls)
        if (lhpane::isSameOrInside(targetPath, lhpane::pathOf(url)))
            return false;
    const bool copy = pathControlValidateDrop(control, info) == 1;
    if (!copy && (mask & Qt::MoveAction)) {
        // The move controller first picks the URLs that may go into this folder. Only those are
        // moved, and if none are left the drop is refused.
        const QList<QUrl> validated = LHMovesFilesInBackgroundProgressWindowController::
            gatherValidatedDropURLsForDropInDirectory(target, urls);
        if (validated.isEmpty())
            return false;
        LHMovesFilesInBackgroundProgressWindowController::sharedMovesFilesProgressWindowController()
            ->moveFilesAtURLsToDirectory(validated, target, fileManagementUndoManager(), QString());
        return true;
    }
    // With Control held and a source that offers only a move, nothing is started.
    if (!(mask & Qt::CopyAction))
        return false;
    LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController()
        ->beginToCopyItemsAtURLs(urls, target, fileManagementUndoManager(), QString());
    return true;
}

// ---- View type from the controls -------------------------------------------------------------

void LHFileManagerViewController::selectViewTypeSegment(qint64 type)
{
    // The segment's index is the view type itself. When no segmented control is attached, the call
    // does nothing.
    if (auto *control = qobject_cast<LHSegmentedControl *>(m_viewTypeSegmentedControl.data()))
        control->setSelectedSegment(type);
}

// The sender need not be the attached control, so after the switch the chosen segment is set on
// the attached one too.
void LHFileManagerViewController::displayViewSegmentedControlAction(QObject *sender)
{
    auto *control = qobject_cast<LHSegmentedControl *>(sender);
    if (!control)
        return;
    const qint64 segment = control->selectedSegment();
    setViewType(segment);
    selectViewTypeSegment(segment);
}

// This and the next three commands switch the view and then mark the matching segment, so the
// segmented control agrees with a choice made from a menu. The types are 0 for icons, 1 for list,
// 2 for columns and 3 for cover flow.
void LHFileManagerViewController::viewAsIcons(QObject *)
{
    setViewType(0);
    selectViewTypeSegment(0);
}

void LHFileManagerViewController::viewAsList(QObject *)
{
    setViewType(1);
    selectViewTypeSegment(1);
}

void LHFileManagerViewController::viewAsColumns(QObject *)
{
    setViewType(2);
    selectViewTypeSegment(2);
}

void LHFileManagerViewController::viewAsCoverFlow(QObject *)
{
    setViewType(3);
    selectViewTypeSegment(3);
}

// ---- Commands for the visible view -------------------------------------------------------------

#define LH_FORWARD_TO_VISIBLE(method)                                                              \
    void LHFileManagerViewController::method(QObject *sender)                                      \
    {                                                                                              \
        if (LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController())   \
            visible->method(sender);                                                               \
    }

// Each line expands to a method that calls the method of the same name on the view visible at that
// moment and passes the sender along. With no visible view the command is silently dropped. A
// command added here needs a method of that name in LHBaseDirectoryDisplayViewController.
LH_FORWARD_TO_VISIBLE(createNewTXTDocument)
LH_FORWARD_TO_VISIBLE(createNewRTFDocument)
LH_FORWARD_TO_VISIBLE(createNewRTFDDocument)
LH_FORWARD_TO_VISIBLE(createNewMarkdownDocument)
LH_FORWARD_TO_VISIBLE(createNewTXTDocumentFromClipboardContents)
LH_FORWARD_TO_VISIBLE(createNewMarkdownDocumentFromClipboardContents)
LH_FORWARD_TO_VISIBLE(createNewRTFDocumentFromClipboardContents)
LH_FORWARD_TO_VISIBLE(createNewRTFDirectoryDocumentFromClipboardContents)
LH_FORWARD_TO_VISIBLE(createNewUntitledDirectory)
LH_FORWARD_TO_VISIBLE(getInfoForCurrentState)

#undef LH_FORWARD_TO_VISIBLE

void LHFileManagerViewController::showAskToQuitApplicationAlert()
{
    if (LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController())
        visible->showAskToQuitApplicationAlert(nullptr);
}

// ---- Validation
// ----------------------------------------------------------------------------------

bool LHFileManagerViewController::validateUserInterfaceItem(
    const platform::ValidatedUserInterfaceItem &item)
{
    LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController();
    const QString action = item.action();
    // Sharing needs the pane's permission, a visible view with a selection, and no name or other
    // edit in progress.
    if (action == QLatin1String("shareAction:"))
        return _canShareFiles && visible && visible->hasSelectedItems() &&
            !visible->inEditingSession();
    if (action == QLatin1String("getInfoForCurrentState:") ||
        action == QLatin1String("createNewUntitledDirectory:"))
        return visible && visible->validateUserInterfaceItem(item);
    // Blocked only by an editing session; unlike the cases above, it stays valid when no view is
    // visible.
    if (action == QLatin1String("pathSelectorButtonAction:"))
        return !(visible && visible->inEditingSession());
    // Actions not named above are allowed. validateMenuItemWithAction ends the other way round and
    // refuses what it does not know, so a new menu command has to be added there before it can be
    // used.
    return true;
}

// Serves both the opening menu and the shortcut check in eventFilter, so an item and its shortcut
// follow the same rules. An item without an action name ends in validateMenuItemWithAction, which
// refuses it; installMenuValidation and eventFilter skip such items beforehand.
bool LHFileManagerViewController::validateMenuItem(QAction *item)
{
    if (!item)
        return false;
    const QString action = lhpane_controls::actionOf(item);
    if (action == QLatin1String("getInfoForCurrentState:") && !inEditingSession()) {
        LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController();
        return visible &&
            visible->validateUserInterfaceItem(lhpane_controls::MenuItemAdaptor(action, 0));
    }
    return validateMenuItemWithAction(action);
}

bool LHFileManagerViewController::validateMenuItemWithAction(const QString &action)
{
    // While something is being edited every menu command tested here is refused, navigation and
    // view switching included.
    if (inEditingSession())
        return false;
    if (action == QLatin1String("goBackward:"))
        return canNavigateBackward();
    if (action == QLatin1String("goForward:"))
        return canNavigateForward();
    // The position in this list is compared with viewType(), so the order must follow the type
    // numbers. In the list view, type 1, "viewAsList:" is at index 1 and is refused as already in
    // force, while the other three are allowed.
    static const QStringList viewActions {
        QStringLiteral("viewAsIcons:"), QStringLiteral("viewAsList:"),
        QStringLiteral("viewAsColumns:"), QStringLiteral("viewAsCoverFlow:")};
    if (const qsizetype type = viewActions.indexOf(action); type >= 0)
        return viewType() != type;
    if (action == QLatin1String("getInfoForCurrentState:")) {
        LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController();
        return visible &&
            visible->validateUserInterfaceItem(lhpane_controls::MenuItemAdaptor(action, 0));
    }
    // A path of a single component has no folder above it to go to.
    if (action == QLatin1String("goToEnclosingFolder:"))
        return lhpane::pathComponentCount(currentDirectoryURL()) > 1;
    if (action == QLatin1String("showOpenPanelForChangingCurrentDirectoryURL:"))
        return true;
    return false;
}

// Ties a menu's items to validateMenuItem in two ways: while the menu is open they look enabled or
// disabled as validated, and while it is closed they stay enabled and the event filter judges each
// shortcut. Items without an action name are left untouched by both.
void LHFileManagerViewController::installMenuValidation(QMenu *menu)
{
    if (!menu)
        return;
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction *item : menu->actions()) {
            if (lhpane_controls::actionOf(item).isEmpty())
                continue;
            // Picks up items added since the menu was set up. Qt does not install the same filter
            // twice on one object, so repeating this at each opening is harmless.
            item->installEventFilter(this);
            item->setEnabled(validateMenuItem(item));
        }
    });
    // A disabled action hears no shortcut: once the menu is closed its items stay enabled and
    // each shortcut is validated as it comes.
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        for (QAction *item : menu->actions())
            if (!lhpane_controls::actionOf(item).isEmpty())
                item->setEnabled(true);
    });
    // Done at once as well, so that shortcuts are validated even before the menu has been opened
    // for the first time.
    for (QAction *item : menu->actions())
        if (!lhpane_controls::actionOf(item).isEmpty())
            item->installEventFilter(this);
}

bool LHFileManagerViewController::validateCreateNewTextDocumentAction() const
{
    LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController();
    return visible && visible->validateCreateNewTextDocumentAction();
}

bool LHFileManagerViewController::validateCreateNewTextDocumentActionFromClipboardContents() const
{
    LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController();
    return visible && visible->validateCreateNewTextDocumentActionFromClipboardContents();
}

// ---- Empty documents -------------------------------------------------------------------------

void LHFileManagerViewController::createNewTextDocumentOfTypeAndOpenIt(
    const QString &documentType, const QUrl &directoryURL, CreateTextDocumentBlock completionBlock)
{
    // The work runs on the serial queue and holds copies of its arguments, not the pane, so it can
    // finish after the pane is gone. The result then goes to the main queue, where the event is
    // announced and the completion block is called.
    lhpane_controls::createTextDocumentQueue().async([documentType, directoryURL, completionBlock] {
        createNewTextDocumentOfTypeInDirectory(
            documentType, directoryURL,
            [directoryURL, completionBlock](const QUrl &url, const platform::Error &error) {
                // The creation is announced before the completion block runs. An empty URL means
                // that nothing was made: there is no announcement, but the block still gets the
                // error. Whether the item is a folder is read from disk, since the document type
                // may produce a file or a package.
                platform::mainQueue().async([directoryURL, completionBlock, url, error] {
                    if (!url.isEmpty())
                        lhpane_controls::announceCreated(
                            directoryURL, url,
                            platform::FileFacts::readTarget(lhpane::pathOf(url)).isDirectory());
                    if (completionBlock)
                        completionBlock(url, error);
                });
            });
    });
}

// Writes a file of zero bytes and announces it, on the calling thread. Whether an existing file is
// replaced depends on options, as writeDocumentFile decides.
bool LHFileManagerViewController::createNewPlainTextDocumentAtURL(const QUrl &url, quint64 options,
                                                                  platform::Error *error)
{
    const platform::Error result =
        lhpane_controls::writeDocumentFile(lhpane::pathOf(url), QByteArray(), options);
    // Set on success too, so an old error left in the caller's variable is cleared.
    if (error)
        *error = result;
    if (result)
        return false;
    lhpane_controls::announceCreated(url, url, false);
    return true;
}

// Differs from the plain text method only in its contents: the bytes of an empty rich text
// document are written instead of nothing.
bool LHFileManagerViewController::createNewRichTextDocumentAtURL(const QUrl &url, quint64 options,
                                                                 platform::Error *error)
{
    const platform::Error result = lhpane_controls::writeDocumentFile(
        lhpane::pathOf(url), lhfmak_emptyRichTextDocumentData(), options);
    if (error)
        *error = result;
    if (result)
        return false;
    lhpane_controls::announceCreated(url, url, false);
    return true;
}

bool LHFileManagerViewController::createNewRichTextFormatDirectoryDocumentAtURL(
    const QUrl &url, quint64 options, platform::Error *error)
{
    const platform::Error result =
        lhpane_controls::writeRichTextDirectory(lhpane::pathOf(url), options);
    if (error)
        *error = result;
    if (result)
        return false;
    // The document is a folder on disk, so it is announced by its folder URL and with the
    // directory flag set, while the token comes from the URL as the caller gave it.
    lhpane_controls::announceCreated(url, lhpane::folderURL(url), true);
    return true;
}

// ---- Summaries and selection -------------------------------------------------------------------

void LHFileManagerViewController::connectZoomOfIconView()
{
    // The earlier connection is cut first, so calling this again after the icon view has changed,
    // or with the same one, never leaves two that would report each zoom twice. Disconnecting an
    // empty handle does nothing.
    disconnect(m_zoomConnection);
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    if (!icon || !icon->imageBrowserView())
        return;
    m_zoomConnection =
        connect(icon->imageBrowserView(), &LHImageBrowserCollectionView::zoomValueChanged, this,
                &LHFileManagerViewController::zoomValueChanged);
}

// Gives 0.0 when there is no icon view or it has no grid yet, so callers should not take 0.0 for a
// zoom that was set.
double LHFileManagerViewController::zoomValue() const
{
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    return icon && icon->imageBrowserView() ? icon->imageBrowserView()->zoomValue() : 0.0;
}

void LHFileManagerViewController::setZoomValue(double value)
{
    if (!isViewLoaded())
        return;
    LHFileManagerImageBrowserViewController *icon = iconViewController();
    if (!icon || !icon->imageBrowserView())
        return;
    // Remembered in order to see whether anything changed. The value is read back from the grid
    // after setting, so the signal carries what the grid really took, and setting the current
    // value again emits nothing.
    const double old = icon->imageBrowserView()->zoomValue();
    icon->imageBrowserView()->setZoomValue(value);
    // The grid announces only the zoom of its own resizing.
    if (icon->imageBrowserView()->zoomValue() != old)
        Q_EMIT zoomValueChanged(icon->imageBrowserView()->zoomValue());
}

// Turns URLs into items and selects them in the visible view. If the pane's view is not loaded
// yet, the items are kept for later instead, and true then means noted, not selected.
bool LHFileManagerViewController::attemptToSelectURLs(const QList<QUrl> &urls)
{
    if (urls.isEmpty() || inEditingSession())
        return false;
    LHFileURLImageBrowserItemArray items;
    for (const QUrl &url : urls) {
        // URLs that are not local files, and those for which no item can be made, are left out
        // without failing the call.
        if (!url.isLocalFile())
            continue;
        if (LHFileURLImageBrowserItemPtr item = LHFileURLImageBrowserItem::itemWithFileURL(url))
            items.append(item);
    }
    if (isViewLoaded())
        return attemptToSelectItems(items);
    // Replaces the list noted before, so of several requests made before loading only the last one
    // counts.
    m_tempItemsNotedForShowInFileViewerArray = items;
    return true;
}

bool LHFileManagerViewController::attemptToSelectItems(const LHFileURLImageBrowserItemArray &items)
{
    LHBaseDirectoryDisplayViewController *visible = currentVisibleChildViewController();
    return visible && visible->attemptToSelectItems(items);
}
