/*
 * Prepares a menu of file actions on each aboutToShow and follows the Alt key while it is open.
 * menuNeedsUpdate takes titles and files from the delegate, applies the rules that depend on those
 * files, then lets the delegate hide more. These steps only write two marks on an item, hidden and
 * alternate; applyVisibility alone turns the marks and the Alt state into Qt visibility, so it has
 * to run after the marks change. Items are reached through m_items, indexed by action type, or by
 * the type stored in their data. Two static builders assemble the menus for a selection and for
 * the background.
 */
#include "LHFileMenu.h"

#include "CreateNewDocumentTypeMenuItem.h"
#include "LHArrangeFilesByMenu.h"
#include "LHFinderTagKit.h"
#include "LHOpenFileWithApplicationMenu.h"
#include "LHSharingService.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/model/StringExtras.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/model/WorkspaceExtras.h"

#include "platform/desktop/ResponderChain.h"
#include "platform/files/FileFacts.h"

#include "LHMenuTitles.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSet>

#include <iterator>
#include <utility>

namespace {

// Marks kept as dynamic properties, apart from QAction's own visibility, because an item can be
// out of sight just for want of the Alt key. An item on which a mark was never set reads as false:
// neither hidden nor an alternate.
constexpr const char *HiddenProperty = "lhHidden";
constexpr const char *AlternateProperty = "lhAlternate";
constexpr const char *RepresentedObjectProperty = "lhRepresentedObject";
constexpr const char *NewDocumentActionProperty = "lhNewDocumentAction";

QString fileMenuText(const char *english)
{
    return LHFMAK_LocalizedString(QString::fromUtf8(english));
}

// A counted title: the looked-up text with its count filled in.
QString countedFileMenuText(const char *english, qint64 count)
{
    // The lookup comes before the count goes in, so one key serves every number and a translation
    // can put the count where it likes: "Copy %li Items" with 3 becomes "Copy 3 Items". A text
    // without a placeholder is returned as looked up.
    QString title = fileMenuText(english);
    title.replace(QLatin1String("%li"), QString::number(count));
    title.replace(QLatin1String("%lu"), QString::number(count));
    return title;
}

// What the menu needs to know of its files, read in one pass: a selection may hold thousands,
// and each is looked at once (one lstat), where asking each question in turn would read every
// file again.
struct TargetSummary
{
    bool anyFolder = false; // a folder that is not a package
    bool anyAlias = false;
    bool allFolders = false;
    // The first file of each name extension: the type questions depend on the extension alone.
    QList<QUrl> onePerExtension;
};

// Walks the list once, gathering the flags and the first URL of each extension in list order. For
// a.txt, b.txt and c.pdf, onePerExtension ends as a.txt and c.pdf.
TargetSummary summarize(const QList<QUrl> &urls)
{
    TargetSummary summary;
    // Starts true only for a non-empty list, since ANDing over no files would otherwise report an
    // empty selection as all folders.
    summary.allFolders = !urls.isEmpty();
    QSet<QString> extensions;
    for (const QUrl &url : urls) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        // A URL that is not a local file has no path to read, so it gets default facts and stays
        // in the summary.
        const platform::FileFacts::Facts facts =
            path.isEmpty() ? platform::FileFacts::Facts() : platform::FileFacts::read(path);
        // A package is a directory on disk but is treated as a document here, so one package in
        // the selection makes allFolders false. isPackage is asked about directories only.
        const bool folder = facts.isDirectory() && !platform::FileFacts::isPackage(path);
        summary.anyFolder |= folder;
        summary.allFolders &= folder;
        summary.anyAlias |= facts.isSymlink();
        const QString extension = lhfmk_pathExtension(url.path());
        if (!extensions.contains(extension)) {
            extensions.insert(extension);
            summary.onePerExtension.append(url);
        }
    }
    return summary;
}

// Whether one application opens all the files; the same answer as for the whole list, which the
// question itself reduces to one file per type.
bool canOneApplicationOpen(const QList<QUrl> &urls, const TargetSummary &summary)
{
    // With no file or a single one there is nothing to reduce, so the list goes to the question
    // unchanged.
    if (urls.size() <= 1)
        return hasCommonApplicationURLsCapableOfOpeningFileURLs(urls);
    // Three .txt files leave one representative, which is then doubled to two; a .txt and a .pdf
    // leave two and are passed as they are.
    QList<QUrl> representatives = summary.onePerExtension;
    // Still several files, so that they are taken by their extensions as the whole list is.
    if (representatives.size() == 1)
        representatives.append(representatives.first());
    return hasCommonApplicationURLsCapableOfOpeningFileURLs(representatives);
}

} // namespace

LHFileMenu::LHFileMenu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{
    // The menu filters its own events, which lets eventFilter take the Alt key before QMenu's key
    // handling sees it.
    installEventFilter(this);
    // The preparation has to come first: menuWillOpen may find Alt already down and apply
    // visibility at once, and that must work on the marks of this opening, not those of the last
    // one.
    connect(this, &QMenu::aboutToShow, this, [this] {
        menuNeedsUpdate();
        menuWillOpen();
    });
    connect(this, &QMenu::aboutToHide, this, &LHFileMenu::menuDidClose);
}

LHFileMenu::LHFileMenu(QWidget *parent)
    : LHFileMenu(QString(), parent)
{ }

LHFileMenu::~LHFileMenu() = default;

// The type indexes m_items directly, so anything outside 1 to 23 is refused; slot 0 stays empty.
// Passing null clears the slot but leaves the data of the former item as it was.
void LHFileMenu::setMenuItemForActionType(qint64 type, QAction *item)
{
    if (type < LHFileMenuActionTypeOpen || type > LHFileMenuActionTypeNewFolderWithSelection)
        return;
    m_items[type] = item;
    if (item)
        item->setData(type);
}

QAction *LHFileMenu::menuItemForActionType(qint64 type) const
{
    if (type < LHFileMenuActionTypeOpen || type > LHFileMenuActionTypeNewFolderWithSelection)
        return nullptr;
    return m_items[type];
}

// Returns 0, which is no action type, for a null item and for one whose data was never set, such
// as the New Document and Arrange By items.
qint64 LHFileMenu::actionTypeOfItem(const QAction *item)
{
    return item ? item->data().toLongLong() : 0;
}

QString LHFileMenu::newDocumentActionOfItem(const QAction *item)
{
    return item ? item->property(NewDocumentActionProperty).toString() : QString();
}

void LHFileMenu::setArrangeFilesBySubmenu(LHArrangeFilesByMenu *menu)
{
    m_arrangeFilesBySubmenu = menu;
}

void LHFileMenu::setOpenWithApplicationListMenu(LHOpenFileWithApplicationMenu *menu)
{
    m_openWithApplicationListMenu = menu;
}

// Null when the slot is empty or holds an action of another class, so callers have to test the
// result.
LHFinderTagMenuItem *LHFileMenu::tagChooserControlMenuItem() const
{
    return qobject_cast<LHFinderTagMenuItem *>(m_items[LHFileMenuActionTypeTagChooser].data());
}

// Returns a copy taken under the lock that menuWillOpen holds while writing, so a reader on
// another thread cannot get the x of one opening with the y of another.
QPoint LHFileMenu::cursorPositionOnMenuOpen() const
{
    std::lock_guard lock(m_cursorLock);
    return _cursorPositionOnMenuOpen;
}

// Searches the menu's actions by their data instead of using m_items, so it also reaches an item
// that is tagged but fills no slot.
void LHFileMenu::setTitleForItemActionType(const QString &title, qint64 type)
{
    for (QAction *item : actions())
        if (!item->isSeparator() && actionTypeOfItem(item) == type)
            item->setText(title);
}

// Counts of 0 and 1 both take the singular titles; 3 gives "Copy 3 Items", "Compress 3 Items" and
// so on. The two plural titles for opening have no placeholder and change only their wording.
// Types the menu has no item for are skipped.
void LHFileMenu::updateNumberOfFilesForDisplay(qint64 count)
{
    const bool many = count > 1;
    const auto set = [&](qint64 type, const char *plural, const char *singular) {
        if (QAction *item = menuItemForActionType(type))
            item->setText(many ? countedFileMenuText(plural, count) : fileMenuText(singular));
    };
    set(LHFileMenuActionTypeCopy, "Copy %li Items", "Copy");
    set(LHFileMenuActionTypeCompress, "Compress %li Items", "Compress");
    set(LHFileMenuActionTypeRename, "Rename %li Items...", "Rename");
    set(LHFileMenuActionTypeCopyAsPathNames, "Copy %li Items as Pathnames", "Copy as Pathname");
    set(LHFileMenuActionTypeOpenInNewTab, "Open in New Tabs", "Open in New Tab");
    set(LHFileMenuActionTypeOpenInNewWindow, "Open in New Windows", "Open in New Window");
}

// The files have to be in place before the popup: when the delegate names none, menuNeedsUpdate
// reads them back from the Open With submenu. The titles are counted here for the same reason, as
// menuNeedsUpdate recounts only for files the delegate supplies.
void LHFileMenu::showInPopoverContextWithEventForViewUrlsForOpenWithApplicationContext(
    const QPoint &globalPosition, QWidget *view, const QList<QUrl> &urls)
{
    if (m_openWithApplicationListMenu)
        m_openWithApplicationListMenu->setFileURLSForContext(urls);
    updateNumberOfFilesForDisplay(urls.size());
    showInPopoverContextWithEventForView(globalPosition, view);
}

// popup() returns without waiting for a choice, and emits aboutToShow on the way, which runs the
// preparation.
void LHFileMenu::showInPopoverContextWithEventForView(const QPoint &globalPosition, QWidget *view)
{
    Q_UNUSED(view);
    popup(globalPosition);
}

void LHFileMenu::menuWillOpen()
{
    {
        std::lock_guard lock(m_cursorLock);
        _cursorPositionOnMenuOpen = QCursor::pos();
    }
    _menuShown = true;
    // Asks the system for the present key state, because an Alt pressed before the menu opened
    // sent its key press elsewhere and eventFilter never saw it.
    setAlternateKeyHeld(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
}

// Drops the Alt state along with the menu: the key may be released after closing, when no event
// arrives here, and the next opening must start from the primaries.
void LHFileMenu::menuDidClose()
{
    _menuShown = false;
    setAlternateKeyHeld(false);
}

// Shows the item unless the delegate says no: having no delegate and getting no answer both count
// as yes.
bool LHFileMenu::askFileDelegateIfWeShouldDisplayItemForAction(qint64 type)
{
    LHFileMenuDelegate *delegate = fileMenuDelegate();
    if (!delegate)
        return true;
    return delegate->shouldDisplayMenuItemForActionType(type, this).value_or(true);
}

// Pairs a primary with the item that replaces it under Alt. The tab and window items swap roles
// with the flag: with tabs preferred, the tab item yields the window item and the window item
// yields null. The result is also null when the menu lacks the alternate.
QAction *LHFileMenu::getAlternateVersionOfItemOrNil(const QAction *item) const
{
    if (!item)
        return nullptr;
    const auto is = [&](qint64 type) { return item == m_items[type]; };
    if (is(LHFileMenuActionTypeCopy))
        return m_items[LHFileMenuActionTypeCopyAsPathNames];
    if (is(LHFileMenuActionTypePaste))
        return m_items[LHFileMenuActionTypeMoveHere];
    if (is(LHFileMenuActionTypeOpenInNewTab) && _openInNewTabsInsteadOfNewWindows)
        return m_items[LHFileMenuActionTypeOpenInNewWindow];
    if (is(LHFileMenuActionTypeOpenInNewWindow) && !_openInNewTabsInsteadOfNewWindows)
        return m_items[LHFileMenuActionTypeOpenInNewTab];
    return nullptr;
}

// Must agree with getAlternateVersionOfItemOrNil, since menuNeedsUpdate skips the items named here
// and relies on their primaries to decide for them. It goes by role alone, whatever the alternate
// mark says.
bool LHFileMenu::isItemOneOfOurAlternates(const QAction *item) const
{
    if (!item)
        return false;
    const QAction *secondary =
        m_items[_openInNewTabsInsteadOfNewWindows ? LHFileMenuActionTypeOpenInNewWindow
                                                  : LHFileMenuActionTypeOpenInNewTab];
    return item == m_items[LHFileMenuActionTypeCopyAsPathNames] ||
        item == m_items[LHFileMenuActionTypeMoveHere] || item == secondary;
}

bool LHFileMenu::isItemHidden(const QAction *item) const
{
    return item && item->property(HiddenProperty).toBool();
}

bool LHFileMenu::isItemMarkedAsAlternate(const QAction *item) const
{
    return item && item->property(AlternateProperty).toBool();
}

void LHFileMenu::setItemHidden(QAction *item, bool hidden)
{
    if (item)
        item->setProperty(HiddenProperty, hidden);
}

void LHFileMenu::setItemAlternate(QAction *item, bool alternate)
{
    if (item)
        item->setProperty(AlternateProperty, alternate);
}

// Stores the preference and, if needed, moves the preferred item in front of the other. If either
// item is missing or the order already fits, only the flag changes here, and updateItemsForTargets
// sets the marks at the next opening.
void LHFileMenu::setOpenInNewTabsInsteadOfNewWindows(bool flag)
{
    _openInNewTabsInsteadOfNewWindows = flag;
    QAction *tab = m_items[LHFileMenuActionTypeOpenInNewTab];
    QAction *window = m_items[LHFileMenuActionTypeOpenInNewWindow];
    if (!tab || !window)
        return;
    QAction *primary = flag ? tab : window;
    QAction *other = flag ? window : tab;
    const QList<QAction *> items = actions();
    if (items.indexOf(primary) < items.indexOf(other))
        return;
    // removeAction only detaches the item and does not delete it, so the same action, with its
    // data and connections, can go back in ahead of the other.
    removeAction(primary);
    insertAction(other, primary);
    setItemAlternate(primary, false);
    setItemAlternate(other, true);
    applyVisibility();
}

// The order of steps matters. Titles from the delegate come before the counted ones, so a count
// can replace them; the files must be known before the share menu and the file rules; and the
// delegate's display answers come last, so they can only narrow what the file rules allow.
void LHFileMenu::menuNeedsUpdate()
{
    LHFileMenuDelegate *delegate = fileMenuDelegate();
    const QList<QAction *> items = actions();

    if (delegate) {
        // A definite answer first sets the hidden mark of every item, separators included. On
        // false the menu stays that way and no further question is asked; on true the later steps
        // start with everything unhidden.
        if (const std::optional<bool> show = delegate->shouldDisplayFileMenu(this)) {
            for (QAction *item : items)
                setItemHidden(item, !*show);
            if (!*show) {
                applyVisibility();
                return;
            }
        }
    }

    LHFinderTagMenuItem *tagChooser = tagChooserControlMenuItem();
    if (delegate && tagChooser)
        if (const auto tags = delegate->preselectedFinderTagTypesForFinderTagMenuItem(this))
            tagChooser->setSelectedTags(*tags);

    if (delegate) {
        for (QAction *item : items) {
            if (item->isSeparator() || item == tagChooser)
                continue;
            const std::optional<bool> update = delegate->shouldUpdateMenuItemTitleForActionType(
                actionTypeOfItem(item), item->text(), this);
            // No answer means the delegate does not handle titles at all, so the remaining items
            // are not asked about. An answer of false merely keeps this item's title.
            if (!update)
                break;
            if (*update)
                item->setText(
                    delegate->updateMenuItemTitleForActionType(actionTypeOfItem(item), this));
        }
    }

    // Files come from the delegate if it answers, even with an empty list; otherwise from what the
    // Open With submenu already holds. With neither source the list stays empty and the items that
    // need files are hidden.
    QList<QUrl> targets;
    std::optional<QList<QUrl>> answered;
    if (delegate)
        answered = delegate->updateFileURLsForOpenWithContext(this);
    if (answered) {
        targets = *answered;
        updateNumberOfFilesForDisplay(targets.size());
        if (m_openWithApplicationListMenu)
            m_openWithApplicationListMenu->setFileURLSForContext(targets);
    } else if (m_openWithApplicationListMenu) {
        targets = m_openWithApplicationListMenu->fileURLSForContext();
    }

    makeShareMenuForURLs(targets);
    updateItemsForTargets(targets);

    for (QAction *item : items) {
        if (item->isSeparator())
            continue;
        // The delegate cannot bring back what the files rule out, such as Rename with nothing
        // selected. An item the files allow goes on to the question below and can still be hidden.
        if (isDecidedByTargets(item) && isItemHidden(item))
            continue;
        // These two only expose submenus and carry no action type, so each has its own question.
        // Without an answer the hidden mark is left as it was.
        if (item == m_createNewDocumentItem || item == m_arrangeItem) {
            const std::optional<bool> show = !delegate ? std::nullopt
                : item == m_createNewDocumentItem
                ? delegate->shouldDisplayCreateNewDocumentSubmenu(this)
                : delegate->shouldDisplayArrangeFilesBySubmenu(this);
            if (show)
                setItemHidden(item, !*show);
            continue;
        }
        if (isItemOneOfOurAlternates(item))
            continue;
        const bool shown = askFileDelegateIfWeShouldDisplayItemForAction(actionTypeOfItem(item));
        setItemHidden(item, !shown);
        // The pair is settled together. If both are allowed, the second waits for Alt; if only the
        // alternate is allowed, it loses its alternate mark and shows without Alt, as it has no
        // primary to stand in for.
        if (QAction *alternate = getAlternateVersionOfItemOrNil(item)) {
            const bool alternateShown =
                askFileDelegateIfWeShouldDisplayItemForAction(actionTypeOfItem(alternate));
            setItemAlternate(alternate, shown && alternateShown);
            setItemHidden(alternate, !alternateShown);
        }
    }
    applyVisibility();
}

// Rebuilds the share submenu for the files and hides the Share item when there is nothing to
// offer: no files, no services, or a refusal by the delegate.
void LHFileMenu::makeShareMenuForURLs(const QList<QUrl> &urls)
{
    QAction *shareItem = m_items[LHFileMenuActionTypeShare];
    if (!shareItem)
        return;
    LHFileMenuDelegate *delegate = fileMenuDelegate();
    // Asked before the lookup, so no services are gathered for an item that will not show.
    const bool allowed = askFileDelegateIfWeShouldDisplayItemForAction(LHFileMenuActionTypeShare);
    const QList<std::shared_ptr<LHSharingService>> services = allowed && !urls.isEmpty()
        ? LHSharingService::sharingServicesForItems(urls)
        : QList<std::shared_ptr<LHSharingService>>();
    // Runs before the test for no services, so entries made for earlier files do not linger.
    // clear() deletes the actions the submenu owns, and their connections and service references
    // go with them.
    if (m_sharingServicesSubmenu)
        m_sharingServicesSubmenu->clear();
    if (services.isEmpty()) {
        setItemHidden(shareItem, true);
        return;
    }
    for (const std::shared_ptr<LHSharingService> &service : services) {
        if (!m_sharingServicesSubmenu)
            break;
        QAction *item = m_sharingServicesSubmenu->addAction(service->image(),
                                                            escapedMenuTitle(service->title()));
        item->setData(qint64(LHFileMenuActionTypeShare));
        // The shared pointer stored on the item keeps the service alive for as long as its entry
        // exists, since the local list ends with this call.
        item->setProperty(RepresentedObjectProperty, QVariant::fromValue(service));
        // Target and action are fixed now, while the click comes later. QPointer turns null if the
        // target is destroyed in between, so the handler never passes on a dangling pointer.
        QPointer<QObject> target =
            delegate ? delegate->targetForSharingServiceInFileMenu(*service, this) : nullptr;
        const QString action =
            delegate ? delegate->actionForSharingServiceInFileMenu(*service, this) : QString();
        connect(item, &QAction::triggered, this, [target, action, item] {
            platform::ResponderChain::sendAction(action, target, item);
        });
    }
    setItemHidden(shareItem, false);
}

// Sets the marks that follow from the files and the clipboard. Items absent from this menu are
// harmless, because setItemHidden and setItemAlternate ignore null. Nothing shows on screen until
// the caller runs applyVisibility.
void LHFileMenu::updateItemsForTargets(const QList<QUrl> &urls)
{
    const qint64 count = urls.size();
    const TargetSummary summary = summarize(urls);
    const auto decide = [this](qint64 type, bool shown) { setItemHidden(m_items[type], !shown); };

    decide(LHFileMenuActionTypeCompress, canAllFilesBeCompressed(summary.onePerExtension));
    decide(LHFileMenuActionTypeDuplicate, count > 0);
    decide(LHFileMenuActionTypeRename, count > 0);
    decide(LHFileMenuActionTypeNewFolderWithSelection, count >= 2);
    if (QAction *item = m_items[LHFileMenuActionTypeNewFolderWithSelection]; item && count >= 2)
        item->setText(countedFileMenuText("New Folder with Selection (%lu Items)", count));

    // The question about applications is put only if the menu has the item, and the cheap flags
    // come first, so a single folder or alias in the selection settles it without a lookup.
    if (m_items[LHFileMenuActionTypeOpenWith]) {
        const bool cannotOpenWith =
            summary.anyFolder || summary.anyAlias || !canOneApplicationOpen(urls, summary);
        decide(LHFileMenuActionTypeOpenWith, !cannotOpenWith);
    }

    const bool allFolders = summary.allFolders;
    // Two or more folders lose plain Open and keep the tab and window items, which are shown
    // below. A single folder has both; a folder mixed with a document has Open only.
    if (allFolders && count >= 2) {
        decide(LHFileMenuActionTypeOpen, false);
        decide(LHFileMenuActionTypeShowPackageContents, false);
    } else {
        decide(LHFileMenuActionTypeOpen, true);
        // The count test also guards first(), which must not be called on an empty list.
        decide(LHFileMenuActionTypeShowPackageContents, count == 1 && isFilePackage(urls.first()));
    }

    QAction *tab = m_items[LHFileMenuActionTypeOpenInNewTab];
    QAction *window = m_items[LHFileMenuActionTypeOpenInNewWindow];
    decide(LHFileMenuActionTypeOpenInNewTab, allFolders);
    decide(LHFileMenuActionTypeOpenInNewWindow, allFolders);
    // Whichever item is not preferred becomes the alternate, and only for an all-folder selection.
    // Otherwise both marks are cleared, so none is left over from an earlier opening.
    setItemAlternate(tab, allFolders && !_openInNewTabsInsteadOfNewWindows);
    setItemAlternate(window, allFolders && _openInNewTabsInsteadOfNewWindows);

    QAction *paste = m_items[LHFileMenuActionTypePaste];
    QAction *moveHere = m_items[LHFileMenuActionTypeMoveHere];
    if (paste || moveHere) {
        // Read at each opening, since the clipboard may have changed. One file gives "Paste Item",
        // four give "Paste 4 Items"; none hides both items and leaves their titles alone.
        const qint64 onClipboard = numberOfFilesAvailableForPaste();
        if (onClipboard > 0) {
            if (paste)
                paste->setText(onClipboard == 1
                                   ? fileMenuText("Paste Item")
                                   : countedFileMenuText("Paste %li Items", onClipboard));
            if (moveHere)
                moveHere->setText(onClipboard == 1
                                      ? fileMenuText("Move Item Here")
                                      : countedFileMenuText("Move %li Items Here", onClipboard));
        }
        setItemAlternate(moveHere, onClipboard > 0);
        setItemHidden(paste, onClipboard == 0);
        setItemHidden(moveHere, onClipboard == 0);
    }
}

// Lists the types whose hidden mark is set from the files or the clipboard. A type that gains such
// a rule has to be added here as well, or the loop in menuNeedsUpdate overwrites the mark with the
// delegate's answer. Pass a real item: null would match any empty slot.
bool LHFileMenu::isDecidedByTargets(const QAction *item) const
{
    static constexpr qint64 decided[] = {LHFileMenuActionTypeOpen,
                                         LHFileMenuActionTypeOpenWith,
                                         LHFileMenuActionTypePaste,
                                         LHFileMenuActionTypeMoveHere,
                                         LHFileMenuActionTypeCompress,
                                         LHFileMenuActionTypeShare,
                                         LHFileMenuActionTypeDuplicate,
                                         LHFileMenuActionTypeRename,
                                         LHFileMenuActionTypeShowPackageContents,
                                         LHFileMenuActionTypeOpenInNewTab,
                                         LHFileMenuActionTypeOpenInNewWindow,
                                         LHFileMenuActionTypeNewFolderWithSelection};
    for (qint64 type : decided)
        if (item == m_items[type])
            return true;
    return false;
}

// Returns early when nothing changes, so the repeated key presses of a held Alt do not walk the
// items again.
void LHFileMenu::setAlternateKeyHeld(bool held)
{
    if (m_alternateKeyHeld == held)
        return;
    m_alternateKeyHeld = held;
    applyVisibility();
}

// A hidden mark always wins. Among the rest, a marked alternate shows only with Alt, and its
// primary only without it: with both allowed, Copy is replaced by Copy as Pathname while Alt is
// down.
void LHFileMenu::applyVisibility()
{
    for (QAction *item : actions()) {
        bool visible = !isItemHidden(item);
        if (visible && isItemMarkedAsAlternate(item)) {
            visible = m_alternateKeyHeld;
        } else if (visible) {
            // A primary gives its place to its alternate while Alt is held.
            const QAction *alternate = getAlternateVersionOfItemOrNil(item);
            // The primary steps aside only for an alternate that will really appear; if the
            // alternate is hidden or unmarked, the primary stays put under Alt.
            if (alternate && isItemMarkedAsAlternate(alternate) && !isItemHidden(alternate))
                visible = !m_alternateKeyHeld;
        }
        if (item->isVisible() != visible)
            item->setVisible(visible);
    }
}

bool LHFileMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Alt) {
            // Press and release set the state directly instead of toggling it, so a missed event
            // cannot leave the two item sets swapped for good.
            setAlternateKeyHeld(event->type() == QEvent::KeyPress);
            // Consumes the key, so QMenu does not act on Alt itself. Other keys take the normal
            // path.
            return true;
        }
    }
    return QMenu::eventFilter(watched, event);
}

namespace {

// The title is localized while the object name stays fixed, so an item can be found by name in any
// language. Registering it also stores the type in its data.
QAction *addFileMenuItem(LHFileMenu *menu, qint64 type, const char *title, const char *outlet)
{
    QAction *item = menu->addAction(fileMenuText(title));
    item->setObjectName(QString::fromLatin1(outlet));
    menu->setMenuItemForActionType(type, item);
    return item;
}

} // namespace

// The submenus and the tag item are created with the menu as parent and go when it is deleted. The
// menu itself belongs to the given parent, or to the caller if there is none. No delegate is set
// here.
LHFileMenu *LHFileMenu::makeSelectedItemsRightClickMenu(QWidget *parent)
{
    auto *menu = new LHFileMenu(parent);
    addFileMenuItem(menu, LHFileMenuActionTypeOpen, "Open", "openFileMenuItem");
    // Each alternate follows its primary, so that it takes its place while Alt is held.
    addFileMenuItem(menu, LHFileMenuActionTypeOpenInNewTab, "Open in New Tab",
                    "openInNewTabMenuItem");
    addFileMenuItem(menu, LHFileMenuActionTypeOpenInNewWindow, "Open in New Window",
                    "openInNewWindowMenuItem");
    QAction *openWith = addFileMenuItem(menu, LHFileMenuActionTypeOpenWith, "Open With",
                                        "openFileWithApplicationMenuItem");
    // The submenu is both attached to its item and registered with the menu; the registered
    // pointer is how the files reach it, and how menuNeedsUpdate reads them back.
    auto *applications = new LHOpenFileWithApplicationMenu(menu);
    openWith->setMenu(applications);
    menu->setOpenWithApplicationListMenu(applications);
    addFileMenuItem(menu, LHFileMenuActionTypeShowPackageContents, "Show Package Contents",
                    "showPackageContentsMenuItem");
    menu->addSeparator();
    addFileMenuItem(menu, LHFileMenuActionTypeMoveToTrash, "Move to Trash", "moveToTrashMenuItem");
    menu->addSeparator();
    addFileMenuItem(menu, LHFileMenuActionTypeGetInfo, "Get Info", "getInfoMenuItem");
    addFileMenuItem(menu, LHFileMenuActionTypeRename, "Rename", "renameMenuItem");
    addFileMenuItem(menu, LHFileMenuActionTypeCompress, "Compress", "compressFilesMenuItem");
    addFileMenuItem(menu, LHFileMenuActionTypeDuplicate, "Duplicate", "duplicateMenuItem");
    addFileMenuItem(menu, LHFileMenuActionTypeMakeAlias, "Make Alias", "makeAliasFileMenuItem");
    addFileMenuItem(menu, LHFileMenuActionTypeNewFolderWithSelection, "New Folder with Selection",
                    "createNewFolderWithSelectionMenuItem");
    menu->addSeparator();
    addFileMenuItem(menu, LHFileMenuActionTypeCopy, "Copy", "fileCopyMenuItem");
    addFileMenuItem(menu, LHFileMenuActionTypeCopyAsPathNames, "Copy as Pathname",
                    "fileCopyAsPathNamesMenuItem");
    addFileMenuItem(menu, LHFileMenuActionTypePaste, "Paste", "pasteFilesMenuItem");
    addFileMenuItem(menu, LHFileMenuActionTypeMoveHere, "Move Here",
                    "moveFilesOnPasteboardHereMenuItem");
    menu->addSeparator();
    QAction *share = addFileMenuItem(menu, LHFileMenuActionTypeShare, "Share", "shareMenuItem");
    auto *services = new QMenu(menu);
    share->setMenu(services);
    menu->setSharingServicesSubmenu(services);
    menu->addSeparator();
    // The tag chooser is an action class of its own, so it is added and registered by hand rather
    // than through addFileMenuItem.
    auto *tags = new LHFinderTagMenuItem(menu);
    tags->setObjectName(QStringLiteral("tagChooserControlMenuItem"));
    menu->addAction(tags);
    menu->setMenuItemForActionType(LHFileMenuActionTypeTagChooser, tags);
    menu->addSeparator();
    addFileMenuItem(menu, LHFileMenuActionTypeShowInFinder, "Show in File Manager",
                    "showInFinderMenuItem");
    return menu;
}

// Builds the menu for a click on no item. It has no Open With, Share or Rename, so the matching
// steps of the preparation find empty slots and do nothing.
LHFileMenu *LHFileMenu::makeEmptySelectionRightClickMenu(QWidget *parent)
{
    auto *menu = new LHFileMenu(parent);
    addFileMenuItem(menu, LHFileMenuActionTypeNewFolder, "New Folder", "createNewFolderMenuItem");
    // Has no action type; menuNeedsUpdate recognises it by the pointer registered below and asks
    // its own display question.
    QAction *newDocument = menu->addAction(fileMenuText("New Document"));
    newDocument->setObjectName(QStringLiteral("createNewDocumentItemToExposeSubmenu"));
    // The kinds of document, each with its type's icon; the display controller connects each to
    // the action its property names. The items hang below the submenu, which hangs below this
    // menu: the column view finds the menu (and where it opened) from the item it is sent.
    auto *documentMenu = new QMenu(menu);
    const std::pair<const char *, const char *> kinds[] = {
        {"Plain Text", "txt"},
        {"Rich Text", "rtf"},
        {"Rich Text with Attachments", "rtfd"},
        {"Markdown", "md"},
    };
    // Runs parallel to kinds: entry 1 pairs "rtf" with "createNewRTFDocument:". The loop is
    // bounded by kinds, so a new kind needs an action at the same index here.
    const char *actions[] = {"createNewTXTDocument:", "createNewRTFDocument:",
                             "createNewRTFDDocument:", "createNewMarkdownDocument:"};
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        auto *item = new CreateNewDocumentTypeMenuItem(documentMenu);
        item->setText(fileMenuText(kinds[i].first));
        item->setFileExtensionForDocumentIconRetrieval(QString::fromLatin1(kinds[i].second));
        item->setProperty(NewDocumentActionProperty, QString::fromLatin1(actions[i]));
        documentMenu->addAction(item);
    }
    CreateNewDocumentTypeMenuItem::awakeItemsWhenMenuShows(documentMenu);
    newDocument->setMenu(documentMenu);
    menu->setCreateNewDocumentItemToExposeSubmenu(newDocument);
    menu->addSeparator();
    addFileMenuItem(menu, LHFileMenuActionTypeGetInfo, "Get Info", "getInfoMenuItem");
    menu->addSeparator();
    addFileMenuItem(menu, LHFileMenuActionTypePaste, "Paste", "pasteFilesMenuItem");
    addFileMenuItem(menu, LHFileMenuActionTypeMoveHere, "Move Here",
                    "moveFilesOnPasteboardHereMenuItem");
    menu->addSeparator();
    QAction *arrange = menu->addAction(fileMenuText("Arrange By"));
    arrange->setObjectName(QStringLiteral("arrangeItemsBySortDescriptorItemToExposeSubmenu"));
    auto *arrangeMenu = new LHArrangeFilesByMenu(menu);
    arrange->setMenu(arrangeMenu);
    menu->setArrangeItemsBySortDescriptorItemToExposeSubmenu(arrange);
    menu->setArrangeFilesBySubmenu(arrangeMenu);
    menu->addSeparator();
    QAction *goToFolder = menu->addAction(fileMenuText("Go to Folder..."));
    goToFolder->setObjectName(QStringLiteral("goToFolderMenuItem"));
    // Tagged through its data alone, which is enough for the loops over actions() that ask the
    // delegate; menuItemForActionType returns null for this type.
    goToFolder->setData(qint64(LHFileMenuActionTypeGoToFolder));
    addFileMenuItem(menu, LHFileMenuActionTypeShowInFinder, "Show in File Manager",
                    "showInFinderMenuItem");
    menu->addSeparator();
    addFileMenuItem(menu, LHFileMenuActionTypeSettings, "Settings...", "settingsMenuItem");
    addFileMenuItem(menu, LHFileMenuActionTypeQuit, "Quit", "quitApplicationMenuItem");
    return menu;
}
