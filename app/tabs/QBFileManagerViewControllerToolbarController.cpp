/*
 * Builds the window's toolbar items on request and carries out what they and their overflow menu
 * forms ask for. A request by identifier wraps one of the window's controls in an item; most items
 * are kept and reused, while three are made anew around shared buttons. Actions go either to the
 * selected pane, which is looked up afresh at each use, or along the responder chain with the
 * content controller, the pane and its visible view as fallbacks. Validation asks that same pane
 * whether an action is possible now. A second search field in a popup stands in for the toolbar's
 * own field when that one is clipped, and passes its text to the pane. The controls must be set
 * before the toolbar asks for items, since a missing control gives no item.
 */
#include "tabs/QBFileManagerViewControllerToolbarController.h"

#include "tabs/QBToolBar.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/display/CreateNewDocumentTypeMenuItem.h"
#include "filemanager/display/LHArrangeFilesPullDownButton.h"
#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/display/LHPathSelectorButton.h"
#include "filemanager/display/LHSegmentedControl.h"
#include "filemanager/display/LHSharingServiceChooserPopUpButton.h"
#include "filemanager/model/LHValidateButton.h"

#include "platform/desktop/FileViewer.h"
#include "platform/desktop/ResponderChain.h"
#include "platform/desktop/Sound.h"
#include "platform/desktop/ValidatedUserInterfaceItem.h"

#include "toolbar/LHVBTKMenuItem.h"
#include "toolbar/LHViewBasedToolbarItem.h"
#include "toolbar/LHViewBasedToolbarKit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Dynamic property holding the action name of buttons that are not LHValidateButton;
// buttonAction() reads it.
constexpr const char *ButtonActionProperty = "action";
// Dynamic property from which kindOfSender() takes the document kind when a tool button, not a
// menu item, is the sender.
constexpr const char *SelectedTagProperty = "selectedTag";
constexpr const char *ImagePrefix = ":/windowtoolbar/";

// A menu item that sends `action` to `target` when chosen, or, without one, to whoever of
// `controller`'s responders handles it, starting from `chainStart`.
QAction *makeMenuItem(const QString &title, const QString &action, QObject *target,
                      QWidget *chainStart = nullptr,
                      QBFileManagerViewControllerToolbarController *controller = nullptr)
{
    // The item has no parent, so the caller must give it an owner.
    auto *item = new QAction(title);
    if (!action.isEmpty())
        lhvbtk_setMenuItemAction(item, action);
    if (target)
        lhvbtk_setMenuItemTarget(item, target);
    // An item without an action is only a title for a submenu and gets no connection.
    if (!action.isEmpty()) {
        // Guarded pointers, because the item may outlive the toolbar or the controller; a plain
        // pointer would dangle when the item is chosen later.
        QPointer<QWidget> chain = chainStart;
        QPointer<QBFileManagerViewControllerToolbarController> responders = controller;
        // Target and action are read from the item when it is chosen, not captured here, so a
        // later change to either takes effect.
        QObject::connect(item, &QAction::triggered, item, [item, chain, responders] {
            QObject *own = lhvbtk_menuItemTarget(item);
            const QString name = lhvbtk_menuItemAction(item);
            // With a target of its own, the item is passed as the sender, which kindOfSender()
            // relies on to read its tag. Without one, the sender is the widget where the search
            // for a responder starts.
            if (!own && responders)
                responders->sendActionToResponders(name, chain.data());
            else
                platform::ResponderChain::sendAction(
                    name, own, own ? static_cast<QObject *>(item) : chain.data());
        });
    }
    return item;
}

// A submenu owned by `item`.
QMenu *attachSubmenu(QAction *item, QMenu *submenu)
{
    // A null submenu is accepted and leaves the item as a plain entry.
    if (!submenu)
        return nullptr;
    submenu->setTitle(item->text());
    // QAction::setMenu() does not take ownership and the submenu has no parent here, so its life
    // is tied to the item by hand.
    QObject::connect(item, &QObject::destroyed, submenu, &QObject::deleteLater);
    item->setMenu(submenu);
    return submenu;
}

// The resource's name ends in its type, so that the icon takes the SVG engine by the name
// alone and never sniffs the data for the type.
QIcon iconNamed(const QString &name)
{
    return QIcon(QString::fromLatin1(ImagePrefix) + name + QStringLiteral(".svg"));
}

QImage imageNamed(const QString &name)
{
    // Drawn at 24 by 24 because the buttons' dark mode registration takes finished images, not
    // icons.
    return iconNamed(name).pixmap(24, 24).toImage();
}

// An item made anew for each request around one of the window's controls, which every such
// item shows in turn: when the item goes (the palette's picture drawn, the toolbar rebuilt), the
// control goes back to `holder` instead of going with the item's wrapper.
class SharedControlToolbarItem : public LHViewBasedToolbarItem
{
public:
    SharedControlToolbarItem(const QString &identifier, QWidget *control, const QString &label,
                             QWidget *holder)
        : LHViewBasedToolbarItem(identifier, control, label, label)
        , m_holder(holder)
    { }
    // Runs before the base destructor, while view() can still be asked for the control. A control
    // already back in the holder is left alone.
    ~SharedControlToolbarItem() override
    {
        QWidget *control = view();
        if (control && m_holder && control->parentWidget() != m_holder)
            control->setParent(m_holder);
    }

private:
    // Guarded, because the controller deletes the holder in its destructor while items owned by
    // the toolbar may still be alive.
    QPointer<QWidget> m_holder;
};

} // namespace

QBFileManagerViewControllerToolbarController::QBFileManagerViewControllerToolbarController(
    QObject *parent)
    : QObject(parent)
{
    // Without a selected pane the path selector starts on an empty URL.
    LHFileManagerViewController *selected = pane();
    _pathSelectorButton =
        new LHPathSelectorButton(selected ? selected->currentDirectoryURL() : QUrl());
    _pathSelectorButton->setToolTip(tr("See the location of the current folder"));
    // Parentless and hidden: the shared buttons parked in it stay invisible until an item shows
    // them again. The destructor must delete it by hand.
    m_controlsOutsideToolbar = new QWidget;
    m_controlsOutsideToolbar->hide();
}

QBFileManagerViewControllerToolbarController::~QBFileManagerViewControllerToolbarController()
{
    // Kept items the toolbar still shows go with the toolbar, which may outlive us.
    if (QBToolBar *toolbar = _toolbarView) {
        // This has to happen in the destructor's body: the QObject base destructor deletes
        // whatever children are left, which would take shown items away from a living toolbar.
        // Kept items that are not shown stay children and go with the controller.
        const QList<LHViewBasedToolbarItem *> shown = toolbar->items();
        for (LHViewBasedToolbarItem *item :
             findChildren<LHViewBasedToolbarItem *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (shown.contains(item))
                item->setParent(toolbar);
        }
    }
    // Placed in the toolbar, the path selector belongs to it; never placed, it is ours.
    if (_pathSelectorButton && !_pathSelectorButton->parent())
        delete _pathSelectorButton.data();
    // The popup is created without a parent, so nothing else would delete it. Its content was
    // moved into it and goes with it.
    if (_searchFieldPopoverWhenClipped && !_searchFieldPopoverWhenClipped->parent())
        delete _searchFieldPopoverWhenClipped.data();
    // Deletes the shared buttons parked in it as well, since they are its children.
    delete m_controlsOutsideToolbar.data();
}

// Lets the toolbar ask for its items again once the controls are in place.
void QBFileManagerViewControllerToolbarController::awakeFromNib()
{
    if (_toolbarView)
        _toolbarView->reloadItems();
}

// Replaces the popup's search field; null only detaches the old one. The old field is disconnected
// first, or its typing would still reach the pane. The signal is textEdited, which QLineEdit emits
// for typing but not for setText(), so filling the field from the pane in
// showSearchFieldInPopoverAction() does not start a search.
void QBFileManagerViewControllerToolbarController::setSearchFieldToUseWhenToolbarClips(
    QLineEdit *field)
{
    if (_searchFieldToUseWhenToolbarClips)
        disconnect(_searchFieldToUseWhenToolbarClips, nullptr, this, nullptr);
    _searchFieldToUseWhenToolbarClips = field;
    if (field)
        connect(field, &QLineEdit::textEdited, this,
                [this, field] { searchFieldToUseWhenToolbarClipsAction(field); });
}

// Finds the selected pane through the provider interface if the content controller implements it,
// and otherwise through its "selectedFileManagerViewController" property. A missing property ends
// in a null cast, so callers must expect null. The answer changes with the selected tab and should
// not be stored.
LHFileManagerViewController *QBFileManagerViewControllerToolbarController::pane() const
{
    QObject *content = _fcViewController;
    if (!content)
        return nullptr;
    if (auto *provider = dynamic_cast<QBSelectedFileManagerViewControllerProvider *>(content))
        return provider->selectedFileManagerViewController();
    return qobject_cast<LHFileManagerViewController *>(
        content->property("selectedFileManagerViewController").value<QObject *>());
}

void QBFileManagerViewControllerToolbarController::setDarkModeEnabled(bool enabled)
{
    // Remembered even when there is no button to repaint yet.
    _darkModeEnabled = enabled;
    QToolButton *popUp = _createNewTextDocumentToolbarPopUpButton;
    if (!popUp)
        return;
    const QIcon image = iconNamed(enabled ? QStringLiteral("TextDocumentPullDownButtonIconDarkMode")
                                          : QStringLiteral("TextDocumentPullDownButtonIcon"));
    popUp->setIcon(image);
    // The menu's first entry stands for the button itself and shares its picture; the document
    // kinds start at the second entry.
    if (QMenu *menu = popUp->menu(); menu && !menu->actions().isEmpty())
        menu->actions().first()->setIcon(image);
}

// Looks for a receiver in the responder chain first, so the focused part of the window wins. Only
// if nobody there handles the action are the content controller, the pane and the pane's visible
// view tried, in that order, which keeps actions working when the focus is elsewhere.
QObject *QBFileManagerViewControllerToolbarController::responderForAction(const QString &action,
                                                                          QObject *sender) const
{
    if (QObject *target = platform::ResponderChain::targetForAction(action, nullptr, sender))
        return target;
    LHFileManagerViewController *selected = pane();
    const QList<QObject *> candidates = {
        _fcViewController.data(), selected,
        selected ? static_cast<QObject *>(selected->currentVisibleChildViewController()) : nullptr};
    for (QObject *candidate : candidates)
        if (platform::ResponderChain::respondsToAction(candidate, action))
            return candidate;
    return nullptr;
}

// Sends without asking the target whether the action is allowed and without a beep; false means
// that nobody handled it. performActionOrBeep() is the variant that checks and beeps.
bool QBFileManagerViewControllerToolbarController::sendActionToResponders(const QString &action,
                                                                          QObject *sender)
{
    QObject *target = responderForAction(action, sender);
    return target && platform::ResponderChain::sendAction(action, target, sender);
}

namespace {

// Carries a bare action name to a validator that expects a user interface item, for actions that
// come from a button and not from a menu.
class NamedAction : public platform::ValidatedUserInterfaceItem
{
public:
    explicit NamedAction(const QString &action)
        : m_action(action)
    { }
    QString action() const override { return m_action; }
    qint64 tag() const override { return 0; }

private:
    QString m_action;
};

// Sends `action` to `target` when the target allows it now; beeps otherwise.
bool performIfAllowedOrBeep(QObject *target, const QString &action, QObject *sender)
{
    // A null target is never allowed and ends in the beep. A target that does not implement
    // validation is taken to allow the action.
    bool allowed = target != nullptr;
    if (auto *validator = dynamic_cast<platform::UserInterfaceValidations *>(target))
        allowed = validator->validateUserInterfaceItem(NamedAction(action));
    // A send that fails beeps too, so true means the action was really delivered.
    if (allowed && platform::ResponderChain::sendAction(action, target, sender))
        return true;
    platform::beep();
    return false;
}

} // namespace

bool QBFileManagerViewControllerToolbarController::performActionOrBeep(const QString &action,
                                                                       QObject *sender)
{
    return performIfAllowedOrBeep(responderForAction(action, sender), action, sender);
}

void QBFileManagerViewControllerToolbarController::compressSelectedFiles(QObject *sender)
{
    // Sent to the selected tab's view as the other buttons' actions are; the button's own
    // target is this controller so that it is enabled by that view wherever the focus is.
    LHFileManagerViewController *selected = pane();
    // With no pane the target is null, and the click is answered by a beep.
    performIfAllowedOrBeep(selected ? selected->currentVisibleChildViewController() : nullptr,
                           QStringLiteral("compressSelectedFiles:"), sender);
}

// Gives the action name of a button whatever its class, so that a menu form can repeat it. No
// button or no property gives an empty name, and makeMenuItem() then connects nothing.
QString QBFileManagerViewControllerToolbarController::buttonAction(const QAbstractButton *button)
{
    if (!button)
        return {};
    if (auto *validate = qobject_cast<const LHValidateButton *>(button))
        return validate->action();
    return button->property(ButtonActionProperty).toString();
}

LHViewBasedToolbarItem *
QBFileManagerViewControllerToolbarController::keep(QPointer<LHViewBasedToolbarItem> &slot,
                                                   LHViewBasedToolbarItem *item)
{
    // Kept items belong to the controller, so the toolbar never ends them at a reload.
    item->setParent(this);
    // The slot is a guarded pointer: if the item is destroyed elsewhere, the slot turns null and
    // the next request builds a new item.
    slot = item;
    return item;
}

// Most branches follow one pattern: return the kept item if there is one, return null if the
// control is missing, else wrap the control, give the item a menu form for the overflow menu and
// keep it. A new identifier needs a branch here and an entry in toolbarAllowedItemIdentifiers().
LHViewBasedToolbarItem *QBFileManagerViewControllerToolbarController::toolbarItemForItemIdentifier(
    LHViewBasedToolbar *, const QString &identifier)
{
    // Starting point of the responder search for menu forms that have no fixed target.
    QWidget *chain = _toolbarView;
    const auto is = [&identifier](const char *name) { return identifier == QLatin1String(name); };

    if (is(QBGoBackGoForwardToolbarItemIdentifier)) {
        if (_goBackAndForwardToolbarItem)
            return _goBackAndForwardToolbarItem;
        if (!_navigationSegmentedControl)
            return nullptr;
        const QString label = tr("Back/Forward");
        auto *item =
            new LHViewBasedToolbarItem(identifier, _navigationSegmentedControl, label, label);
        // The form has no action; it only opens the submenu, whose entries target this controller.
        QAction *form = makeMenuItem(tr("Go Back or Forward"), QString(), nullptr);
        auto *submenu = new QMenu;
        submenu->addAction(makeMenuItem(tr("Go Back"), QStringLiteral("goBackward:"), this));
        submenu->addAction(makeMenuItem(tr("Go Forward"), QStringLiteral("goForward:"), this));
        // QWidget::addAction() does not take ownership, so the entries are made children of the
        // submenu and are deleted with it.
        for (QAction *child : submenu->actions())
            child->setParent(submenu);
        attachSubmenu(form, submenu);
        item->setMenuformRepresentation(form);
        item->setAutoValidateMenuformRepresentation(false);
        return keep(_goBackAndForwardToolbarItem, item);
    }
    if (is(QBViewTypeToolbarItemIdentifier)) {
        if (_viewTypeToolbarItem)
            return _viewTypeToolbarItem;
        if (!_viewTypeSegmentedControl)
            return nullptr;
        const QString label = tr("View");
        auto *item =
            new LHViewBasedToolbarItem(identifier, _viewTypeSegmentedControl, label, label);
        QAction *form = makeMenuItem(label, QString(), nullptr);
        auto *submenu = new QMenu;
        // These action names must match the ones listed in validateUserInterfaceItem(); a name
        // that is not found there counts as enabled.
        const std::pair<const char *, const char *> entries[] = {
            {"As Icons", "viewAsIcons:"},
            {"As List", "viewAsList:"},
            {"As Columns", "viewAsColumns:"},
            {"As Cover Flow", "viewAsCoverFlow:"},
        };
        for (const auto &[title, action] : entries) {
            QAction *child = makeMenuItem(tr(title), QString::fromLatin1(action), this);
            child->setParent(submenu);
            submenu->addAction(child);
        }
        attachSubmenu(form, submenu);
        item->setMenuformRepresentation(form);
        item->setAutoValidateMenuformRepresentation(false);
        return keep(_viewTypeToolbarItem, item);
    }
    if (is(QBArrangeFilesToolbarItemIdentifier)) {
        if (_arrangeFilesToolbarItem)
            return _arrangeFilesToolbarItem;
        if (!_arrangeFilesPullDownButton)
            return nullptr;
        const QString label = tr("Arrange By");
        auto *item =
            new LHViewBasedToolbarItem(identifier, _arrangeFilesPullDownButton, label, label);
        QAction *form = makeMenuItem(label, QString(), nullptr);
        // The button supplies a second menu for the overflow form, and attachSubmenu() ties that
        // menu's life to the form.
        attachSubmenu(form, _arrangeFilesPullDownButton->makeMirrorMenu());
        item->setMenuformRepresentation(form);
        return keep(_arrangeFilesToolbarItem, item);
    }
    if (is(QBSearchbarToolbarItemIdentifier)) {
        if (_searchFieldToolbarItem)
            return _searchFieldToolbarItem;
        if (!_searchField)
            return nullptr;
        // The field starts at its smallest width, and the two sizes given to the item let only the
        // width grow, because both have the same height.
        _searchField->resize(int(SearchFieldMinWidth), int(SearchFieldHeight));
        const QString label = tr("Search");
        auto *item = new LHViewBasedToolbarItem(identifier, _searchField, label, nullptr, label,
                                                QSizeF(SearchFieldMinWidth, SearchFieldHeight),
                                                QSizeF(SearchFieldMaxWidth, SearchFieldHeight));
        // A text field cannot be used inside the overflow menu, so its entry opens the popup with
        // the second field instead.
        item->setMenuformRepresentation(
            makeMenuItem(label, QStringLiteral("showSearchFieldInPopoverAction:"), this));
        item->setAutoValidateMenuformRepresentation(false);
        return keep(_searchFieldToolbarItem, item);
    }
    if (is(QBTrashItemsIdentifier) || is(QBToggleSidebarItemIdentifier) ||
        is(QBQuicklookItemIdentifier)) {
        // Made afresh for every request: the toolbar owns each.
        QAbstractButton *button = is(QBTrashItemsIdentifier) ? _trashItemsToolbarButton.data()
            : is(QBToggleSidebarItemIdentifier)              ? _toggleSidebarToolbarButton.data()
                                                             : _quicklookToolbarButton.data();
        if (!button)
            return nullptr;
        const QString label = is(QBTrashItemsIdentifier) ? tr("Delete")
            : is(QBToggleSidebarItemIdentifier)          ? tr("Sidebar")
                                                         : tr("Quicklook");
        // The wrapper returns the button to the hidden holder when it is destroyed, so the next
        // request finds the button still alive.
        auto *item =
            new SharedControlToolbarItem(identifier, button, label, m_controlsOutsideToolbar);
        // The button's action is copied now, so it must be set before the toolbar asks for the
        // item. With no target, the action goes through sendActionToResponders().
        item->setMenuformRepresentation(
            makeMenuItem(label, buttonAction(button), nullptr, chain, this));
        return item;
    }
    if (is(QBGetInfoItemsIdentifier)) {
        if (_getInfoToolbarItem)
            return _getInfoToolbarItem;
        if (!_infoToolbarButton)
            return nullptr;
        const QString label = tr("Get Info");
        auto *item = new LHViewBasedToolbarItem(identifier, _infoToolbarButton, label, label);
        item->setMenuformRepresentation(
            makeMenuItem(label, QStringLiteral("getInfoForCurrentState:"), this));
        item->setAutoValidateMenuformRepresentation(false);
        return keep(_getInfoToolbarItem, item);
    }
    if (is(QBCreateNewFolderToolbarItemIdentifier)) {
        if (_createNewFolderToolbarItem)
            return _createNewFolderToolbarItem;
        if (!_createNewFolderToolbarButton)
            return nullptr;
        // The dark image comes first, then the normal one. This runs when the item is built, not
        // at each request, because the item is kept.
        _createNewFolderToolbarButton->registerImageToUseForDarkMode(
            imageNamed(QStringLiteral("NewFolderTemplateImageDarkMode")),
            imageNamed(QStringLiteral("NewFolderTemplateImage")));
        const QString label = tr("New Folder");
        auto *item =
            new LHViewBasedToolbarItem(identifier, _createNewFolderToolbarButton, label, label);
        item->setMenuformRepresentation(
            makeMenuItem(label, QStringLiteral("createNewUntitledDirectory:"), this));
        item->setAutoValidateMenuformRepresentation(false);
        return keep(_createNewFolderToolbarItem, item);
    }
    if (is(QBShareToolbarItemIdentifier)) {
        if (_shareItemsToolbarItem)
            return _shareItemsToolbarItem;
        if (!_shareItemsToolbarButton)
            return nullptr;
        const QString label = tr("Share");
        auto *item = new LHViewBasedToolbarItem(identifier, _shareItemsToolbarButton, label, label);
        QAction *form = makeMenuItem(label, QString(), nullptr);
        attachSubmenu(form, _shareItemsToolbarButton->makeMirrorMenu());
        item->setMenuformRepresentation(form);
        return keep(_shareItemsToolbarItem, item);
    }
    if (is(QBCreateNewTextDocumentToolbarItemIdentifier)) {
        if (_createNewTextDocumentToolbarItem)
            return _createNewTextDocumentToolbarItem;
        QToolButton *popUp = _createNewTextDocumentToolbarPopUpButton;
        if (!popUp)
            return nullptr;
        const QString label = tr("New Text Document");
        auto *item = new LHViewBasedToolbarItem(identifier, popUp, label, label);
        QAction *form = makeMenuItem(label, QString(), nullptr);
        auto *submenu = new QMenu;
        // A button without a menu gives an empty list, and so an empty submenu.
        const QList<QAction *> kinds =
            popUp->menu() ? popUp->menu()->actions() : QList<QAction *>();
        QList<std::pair<QPointer<QAction>, QPointer<QAction>>> copies;
        // Starts at 1 to skip the entry that stands for the button itself: a menu of five entries
        // gives four copies, from indexes 1 to 4.
        for (qsizetype i = 1; i < kinds.size(); ++i) {
            QAction *copy = makeMenuItem(kinds[i]->text(), lhvbtk_menuItemAction(kinds[i]), this);
            // The tag is the only thing that tells the kinds apart once the action arrives, since
            // the copy is then the sender and kindOfSender() reads it.
            lhvbtk_setMenuItemTag(copy, lhvbtk_menuItemTag(kinds[i]));
            copy->setIcon(kinds[i]->icon());
            copy->setParent(submenu);
            submenu->addAction(copy);
            // Both ends are guarded, as the button's menu and this submenu can be destroyed
            // independently.
            copies.append(std::pair(QPointer<QAction>(kinds[i]), QPointer<QAction>(copy)));
        }
        // The kinds take their types' icons when first shown: the copies take them from there.
        connect(submenu, &QMenu::aboutToShow, submenu, [copies] {
            for (const auto &[kind, copy] : copies) {
                auto *typed = qobject_cast<CreateNewDocumentTypeMenuItem *>(kind.data());
                // A kind that already has its icon is not set up again; only the copy is
                // refreshed.
                if (typed && typed->icon().isNull())
                    typed->awakeFromNib();
                if (kind && copy)
                    copy->setIcon(kind->icon());
            }
        });
        attachSubmenu(form, submenu);
        item->setMenuformRepresentation(form);
        item->setAutoValidateMenuformRepresentation(false);
        return keep(_createNewTextDocumentToolbarItem, item);
    }
    if (is(QBCompressFilesToolbarItemIdentifier)) {
        if (_compressFilesToolbarItem)
            return _compressFilesToolbarItem;
        if (!_compressFilesToolbarButton)
            return nullptr;
        _compressFilesToolbarButton->registerImageToUseForDarkMode(
            imageNamed(QStringLiteral("CompressFileToolbarIconDarkMode")),
            imageNamed(QStringLiteral("CompressFileToolbarIcon")));
        const QString label = tr("Compress");
        auto *item =
            new LHViewBasedToolbarItem(identifier, _compressFilesToolbarButton, label, label);
        // Sent through the responders, not to this controller, although the button itself targets
        // the controller.
        item->setMenuformRepresentation(
            makeMenuItem(label, buttonAction(_compressFilesToolbarButton), nullptr, chain, this));
        return keep(_compressFilesToolbarItem, item);
    }
    if (is(QBPathControlPopUpButttonToolbarItemIdentifier)) {
        if (_pathSelectorToolbarItem)
            return _pathSelectorToolbarItem;
        if (!_pathSelectorButton)
            return nullptr;
        const QString label = tr("Path");
        auto *item = new LHViewBasedToolbarItem(identifier, _pathSelectorButton, label, label);
        QAction *form = makeMenuItem(label, QString(), nullptr);
        // The path selector is made in the constructor, so this item does not depend on a control
        // set from outside.
        attachSubmenu(form, _pathSelectorButton->makeMirrorMenu());
        item->setMenuformRepresentation(form);
        return keep(_pathSelectorToolbarItem, item);
    }
    // Unknown identifiers end here, and so do the two space identifiers: they are allowed in the
    // toolbar, but this controller builds no item for them.
    return nullptr;
}

QStringList
QBFileManagerViewControllerToolbarController::toolbarDefaultItemIdentifiers(LHViewBasedToolbar *)
{
    // The flexible space separates the navigation and view controls from the arrange and search
    // controls. Whatever is listed here must also be allowed below.
    return {QString::fromLatin1(QBGoBackGoForwardToolbarItemIdentifier),
            QString::fromLatin1(QBViewTypeToolbarItemIdentifier),
            QString::fromLatin1(LHViewBasedToolbarFlexibleSpaceItemIdentifier),
            QString::fromLatin1(QBArrangeFilesToolbarItemIdentifier),
            QString::fromLatin1(QBSearchbarToolbarItemIdentifier)};
}

QStringList
QBFileManagerViewControllerToolbarController::toolbarAllowedItemIdentifiers(LHViewBasedToolbar *)
{
    return {QString::fromLatin1(QBGoBackGoForwardToolbarItemIdentifier),
            QString::fromLatin1(QBViewTypeToolbarItemIdentifier),
            QString::fromLatin1(LHViewBasedToolbarFlexibleSpaceItemIdentifier),
            QString::fromLatin1(LHViewBasedToolbarSpaceItemIdentifier),
            QString::fromLatin1(QBArrangeFilesToolbarItemIdentifier),
            QString::fromLatin1(QBSearchbarToolbarItemIdentifier),
            QString::fromLatin1(QBTrashItemsIdentifier),
            QString::fromLatin1(QBGetInfoItemsIdentifier),
            QString::fromLatin1(QBToggleSidebarItemIdentifier),
            QString::fromLatin1(QBQuicklookItemIdentifier),
            QString::fromLatin1(QBCreateNewFolderToolbarItemIdentifier),
            QString::fromLatin1(QBShareToolbarItemIdentifier),
            QString::fromLatin1(QBCreateNewTextDocumentToolbarItemIdentifier),
            QString::fromLatin1(QBCompressFilesToolbarItemIdentifier),
            QString::fromLatin1(QBPathControlPopUpButttonToolbarItemIdentifier)};
}

// Moves the layout area to y = 2 and shortens it by the toolbar's title area; x and width stay as
// proposed.
std::optional<QRectF>
QBFileManagerViewControllerToolbarController::interiorRectToLayoutItemsInToolbarProposedRect(
    LHViewBasedToolbar *, const QRectF &proposedRect)
{
    const qreal offset = _toolbarView ? _toolbarView->titleAreaOffset() : 0;
    QRectF rect = proposedRect;
    // QRectF::setY() keeps the bottom edge and so changes the height, which is why the height is
    // set afterwards. For a proposed y of 0, a height of 40 and an offset of 10, this line leaves
    // a height of 38 and the next makes it 30, so the area runs from 2 to 32. In the reverse order
    // the height would end at 28.
    rect.setY(2);
    rect.setHeight(proposedRect.height() - offset);
    return rect;
}

// Calls a pane method by its name. The name carries no colon or argument list, and the method must
// be known to Qt's meta-object system and take one QObject pointer. A misspelt name is not caught
// by the compiler, only reported at run time. The call finishes before this returns; without a
// pane nothing happens.
void QBFileManagerViewControllerToolbarController::forwardToPane(const char *method,
                                                                 QObject *sender)
{
    if (LHFileManagerViewController *selected = pane())
        QMetaObject::invokeMethod(selected, method, Qt::DirectConnection, Q_ARG(QObject *, sender));
}

void QBFileManagerViewControllerToolbarController::goBackward(QObject *sender)
{
    forwardToPane("goBackward", sender);
}

void QBFileManagerViewControllerToolbarController::goForward(QObject *sender)
{
    forwardToPane("goForward", sender);
}

void QBFileManagerViewControllerToolbarController::viewAsIcons(QObject *sender)
{
    forwardToPane("viewAsIcons", sender);
}

void QBFileManagerViewControllerToolbarController::viewAsList(QObject *sender)
{
    forwardToPane("viewAsList", sender);
}

void QBFileManagerViewControllerToolbarController::viewAsColumns(QObject *sender)
{
    forwardToPane("viewAsColumns", sender);
}

void QBFileManagerViewControllerToolbarController::viewAsCoverFlow(QObject *sender)
{
    forwardToPane("viewAsCoverFlow", sender);
}

void QBFileManagerViewControllerToolbarController::createNewUntitledDirectory(QObject *sender)
{
    forwardToPane("createNewUntitledDirectory", sender);
}

void QBFileManagerViewControllerToolbarController::getInfoForCurrentState(QObject *sender)
{
    forwardToPane("getInfoForCurrentState", sender);
}

namespace {

// Works out which document kind was chosen: the tag of a menu item, or the selected tag of a tool
// button, which reads as 0 when the property is not set. Other senders, null included, give no
// kind, and the callers then do nothing.
std::optional<qint64> kindOfSender(QObject *sender)
{
    if (auto *item = qobject_cast<QAction *>(sender))
        return lhvbtk_menuItemTag(item);
    if (auto *popUp = qobject_cast<QToolButton *>(sender))
        return popUp->property(SelectedTagProperty).toLongLong();
    return std::nullopt;
}

} // namespace

void QBFileManagerViewControllerToolbarController::createNewTextDocumentToolbarItemAction(
    QObject *sender)
{
    const std::optional<qint64> kind = kindOfSender(sender);
    LHFileManagerViewController *selected = pane();
    if (!kind || !selected)
        return;
    // Tags outside the four kinds are ignored. A new kind must be added here and in the clipboard
    // variant below.
    switch (*kind) {
    case PlainText:
        selected->createNewTXTDocument(nullptr);
        break;
    case RichText:
        selected->createNewRTFDocument(nullptr);
        break;
    case RichTextDirectory:
        selected->createNewRTFDDocument(nullptr);
        break;
    case Markdown:
        selected->createNewMarkdownDocument(nullptr);
        break;
    default:
        break;
    }
}

void QBFileManagerViewControllerToolbarController::
    createNewTextDocumentFromClipboardContentsToolbarItemAction(QObject *sender)
{
    const std::optional<qint64> kind = kindOfSender(sender);
    LHFileManagerViewController *selected = pane();
    if (!kind || !selected)
        return;
    // Same kinds as in createNewTextDocumentToolbarItemAction(), but the new document is filled
    // from the clipboard.
    switch (*kind) {
    case PlainText:
        selected->createNewTXTDocumentFromClipboardContents(nullptr);
        break;
    case RichText:
        selected->createNewRTFDocumentFromClipboardContents(nullptr);
        break;
    case RichTextDirectory:
        selected->createNewRTFDirectoryDocumentFromClipboardContents(nullptr);
        break;
    case Markdown:
        selected->createNewMarkdownDocumentFromClipboardContents(nullptr);
        break;
    default:
        break;
    }
}

void QBFileManagerViewControllerToolbarController::showRootQuillboxPlusFolderInFinder(QObject *)
{
    LHFileManagerViewController *selected = pane();
    // Without a pane or a root folder there is nothing to show, and the action ends silently.
    if (!selected || selected->rootURL().isEmpty())
        return;
    platform::FileViewer::showItems({selected->rootURL()});
}

void QBFileManagerViewControllerToolbarController::showSearchFieldInPopoverAction(QObject *)
{
    QWidget *content = _searchFieldToUseWhenToolbarClipsContainerView;
    if (!content)
        return;
    // Built at the first use and then reused: a Qt popup is hidden, not deleted, when it closes.
    if (!_searchFieldPopoverWhenClipped) {
        // The popup keeps the light appearance whatever the window's.
        auto *popover = new QWidget(nullptr, Qt::Popup);
        popover->setObjectName(QStringLiteral("searchFieldPopoverWhenClipped"));
        popover->setPalette(QApplication::style()->standardPalette());
        auto *layout = new QVBoxLayout(popover);
        layout->setContentsMargins(8, 8, 8, 8);
        // Takes the container out of its former parent for good; from here on the popup owns it.
        content->setParent(popover);
        layout->addWidget(content);
        _searchFieldPopoverWhenClipped = popover;
    }
    QWidget *popover = _searchFieldPopoverWhenClipped;
    if (QLineEdit *field = _searchFieldToUseWhenToolbarClips) {
        LHFileManagerViewController *selected = pane();
        auto *paneField = selected ? qobject_cast<QLineEdit *>(selected->searchField()) : nullptr;
        // The popup opens with the pane's current search text, or empty when there is no pane, so
        // that typing continues the search already shown.
        field->setText(paneField ? paneField->text() : QString());
    }
    // Must come before the placement below, which uses the popup's width and height.
    popover->adjustSize();
    // Beside the toolbar's right edge, kept on the toolbar's screen.
    QPoint origin;
    QRect available;
    if (QWidget *toolbar = _toolbarView) {
        const QPoint topRight = toolbar->mapToGlobal(QPoint(toolbar->width(), 0));
        // Centres the popup on the toolbar's height: with the toolbar's top at 100, a toolbar
        // height of 40 and a popup height of 60, y is 100 + 20 - 30 = 90.
        origin = QPoint(topRight.x(), topRight.y() + toolbar->height() / 2 - popover->height() / 2);
        if (QScreen *screen = toolbar->screen())
            available = screen->availableGeometry();
    }
    // Without a toolbar or screen the rectangle stays invalid, and the origin is used as it is.
    if (available.isValid()) {
        // On a screen from 0 to 1919, a popup 200 wide that would start at 1900 is moved to 1719.
        // The inner std::max covers a popup larger than the screen: std::clamp needs its lower
        // bound not to exceed the upper one, and the popup then starts at the left edge.
        origin.setX(std::clamp(origin.x(), available.left(),
                               std::max(available.left(), available.right() - popover->width())));
        origin.setY(std::clamp(origin.y(), available.top(),
                               std::max(available.top(), available.bottom() - popover->height())));
    }
    popover->move(origin);
    popover->show();
    if (_searchFieldToUseWhenToolbarClips)
        _searchFieldToUseWhenToolbarClips->setFocus(Qt::PopupFocusReason);
}

// Puts the cursor in the search field, or in the popup's field when the item is clipped. False
// means the toolbar has no usable search item, because the field is missing or disabled or the
// item is not in the toolbar, so the caller can search in another way.
bool QBFileManagerViewControllerToolbarController::focusSearchField()
{
    QLineEdit *field = _searchField;
    LHViewBasedToolbarItem *item = _searchFieldToolbarItem;
    QBToolBar *toolbar = _toolbarView;
    if (!field || !field->isEnabled() || !item || !toolbar || !toolbar->items().contains(item))
        return false;
    // Both conditions are needed: the item must have a place in the toolbar and its field must
    // really be on screen.
    if (toolbar->visibleItems().contains(item) && field->isVisible()) {
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
        return true;
    }
    // The item hangs in the overflow menu: its field is the popup's, as the menu would show it.
    showSearchFieldInPopoverAction(nullptr);
    // The popup has already given its field the focus; selecting the text lets typing replace it,
    // as in the toolbar's own field.
    if (QLineEdit *clipped = _searchFieldToUseWhenToolbarClips)
        clipped->selectAll();
    return true;
}

void QBFileManagerViewControllerToolbarController::searchFieldToUseWhenToolbarClipsAction(
    QObject *sender)
{
    auto *source = qobject_cast<QLineEdit *>(sender);
    // Looked up at each edit, so the text goes to the pane selected at that moment, even if the
    // tab changed after the field was connected.
    LHFileManagerViewController *selected = pane();
    auto *paneField = selected ? qobject_cast<QLineEdit *>(selected->searchField()) : nullptr;
    // Setting the pane's field runs its search as typing there would.
    if (source && paneField)
        paneField->setText(source->text());
}

// Decides whether an action is enabled now. Search depends on the toolbar's field, compressing on
// the pane's visible view, and the listed actions on the pane itself.
bool QBFileManagerViewControllerToolbarController::validateUserInterfaceItem(
    const platform::ValidatedUserInterfaceItem &item)
{
    const QString action = item.action();
    LHFileManagerViewController *selected = pane();
    if (action == QLatin1String("showSearchFieldInPopoverAction:"))
        return _searchField && _searchField->isEnabled();
    // The order matters: the switch below works with positions in this list, so a new action
    // belongs at the end unless the case numbers are changed too.
    const QStringList paneActions = {
        QStringLiteral("goBackward:"),
        QStringLiteral("goForward:"),
        QStringLiteral("viewAsIcons:"),
        QStringLiteral("viewAsList:"),
        QStringLiteral("viewAsColumns:"),
        QStringLiteral("viewAsCoverFlow:"),
        QStringLiteral("createNewTextDocumentToolbarItemAction:"),
        QStringLiteral("createNewTextDocumentFromClipboardContentsToolbarItemAction:"),
        QStringLiteral("getInfoForCurrentState:"),
        QStringLiteral("createNewUntitledDirectory:"),
    };
    // Answered by the view that would carry it out, as in compressSelectedFiles(). With no view,
    // or one that cannot validate, the action is disabled.
    if (action == QLatin1String("compressSelectedFiles:")) {
        QObject *view = selected ? selected->currentVisibleChildViewController() : nullptr;
        auto *validator = dynamic_cast<platform::UserInterfaceValidations *>(view);
        return validator && validator->validateUserInterfaceItem(item);
    }
    const qsizetype index = paneActions.indexOf(action);
    // Actions this controller has no rule for stay enabled.
    if (index < 0)
        return true;
    if (!selected)
        return false;
    switch (index) {
    case 0:
        return selected->canNavigateBackward();
    case 1:
        return selected->canNavigateForward();
    case 2:
    case 3:
    case 4:
    case 5:
        // Positions 2 to 5 map to view types 0 to 3, and the type already shown is disabled. For
        // example, "viewAsColumns:" is at position 4 and gives type 2, so it is disabled while the
        // pane shows type 2. The four entries must therefore stay in the order of the pane's view
        // type numbers.
        return selected->viewType() != index - 2;
    case 6:
        return selected->validateCreateNewTextDocumentAction();
    case 7:
        return selected->validateCreateNewTextDocumentActionFromClipboardContents();
    default:
        // Get Info and New Folder, at positions 8 and 9, are left to the pane's own validation.
        return selected->validateUserInterfaceItem(item);
    }
}
