// Builds the tabbed window's toolbar items from the window's one set of controls (back/forward,
// view type, arrange by, search, delete, get info, sidebar, Quick Look, new folder, share, new
// text document, compress, path) and forwards its own actions to the selected tab's pane. Each
// item has a menu form for the toolbar's overflow menu; a clipped search field is offered there
// as a search field in a popup.
#pragma once

#include "tabs/QBToolBar.h"

#include "filemanager/display/LHArrangeFilesByMenu.h"
#include "filemanager/display/LHArrangeFilesPullDownButton.h"
#include "filemanager/display/LHPathSelectorButton.h"
#include "filemanager/display/LHSegmentedControl.h"
#include "filemanager/display/LHSharingServiceChooserPopUpButton.h"
#include "filemanager/model/LHValidateButton.h"

#include "toolbar/LHViewBasedToolbarDelegate.h"
#include "toolbar/LHViewBasedToolbarItem.h"

#include "platform/desktop/UserInterfaceValidations.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QToolButton>

class LHFileManagerViewController;

// Item identifiers; the toolbar kit stores them in its saved configuration, so their spelling
// (three t's in "Buttton") is part of the stored value.
inline constexpr const char *QBGoBackGoForwardToolbarItemIdentifier =
    "QBGoBackGoForwardToolbarItemIdentifier";
inline constexpr const char *QBViewTypeToolbarItemIdentifier = "QBViewTypeToolbarItemIdentifier";
inline constexpr const char *QBArrangeFilesToolbarItemIdentifier =
    "QBArrangeFilesToolbarItemIdentifier";
inline constexpr const char *QBSearchbarToolbarItemIdentifier = "QBSearchbarToolbarItemIdentifier";
inline constexpr const char *QBTrashItemsIdentifier = "QBTrashItemsIdentifier";
inline constexpr const char *QBGetInfoItemsIdentifier = "QBGetInfoItemsIdentifier";
inline constexpr const char *QBToggleSidebarItemIdentifier = "QBToggleSidebarItemIdentifier";
inline constexpr const char *QBQuicklookItemIdentifier = "QBQuicklookItemIdentifier";
inline constexpr const char *QBCreateNewFolderToolbarItemIdentifier =
    "QBCreateNewFolderToolbarItemIdentifier";
inline constexpr const char *QBShareToolbarItemIdentifier = "QBShareToolbarItemIdentifier";
inline constexpr const char *QBCreateNewTextDocumentToolbarItemIdentifier =
    "QBCreateNewTextDocumentToolbarItemIdentifier";
inline constexpr const char *QBCompressFilesToolbarItemIdentifier =
    "QBCompressFilesToolbarItemIdentifier";
inline constexpr const char *QBPathControlPopUpButttonToolbarItemIdentifier =
    "QBPathControlPopUpButttonToolbarItemIdentifier";

// What the controller asks of the tabbed content: the pane of the selected tab, or null. A
// content that does not implement it is asked for its "selectedFileManagerViewController"
// property instead.
class QBSelectedFileManagerViewControllerProvider
{
public:
    virtual ~QBSelectedFileManagerViewControllerProvider() = default;
    virtual LHFileManagerViewController *selectedFileManagerViewController() const = 0;
};

class QBFileManagerViewControllerToolbarController : public QObject,
                                                     public LHViewBasedToolbarDelegate,
                                                     public platform::UserInterfaceValidations
{
    Q_OBJECT

public:
    // The search field's size in the toolbar: made at the minimum, stretched up to the maximum.
    static constexpr qreal SearchFieldMinWidth = 96;
    static constexpr qreal SearchFieldMaxWidth = 325;
    static constexpr qreal SearchFieldHeight = 22;
    // Tags of the new-text-document pop-up's items.
    enum TextDocumentKind : qint64 {
        PlainText = 0,
        RichText = 1,
        RichTextDirectory = 2,
        Markdown = 3
    };

    // Makes the path selector for the pane's current folder (none yet while the interface loads).
    explicit QBFileManagerViewControllerToolbarController(QObject *parent = nullptr);
    ~QBFileManagerViewControllerToolbarController() override;

    // Once the outlets are set: the toolbar builds its items from this delegate.
    void awakeFromNib();

    // ---- Outlets (the content's interface sets them)
    QBToolBar *toolbarView() const { return _toolbarView; }
    void setToolbarView(QBToolBar *toolbar) { _toolbarView = toolbar; }
    LHSegmentedControl *navigationSegmentedControl() const { return _navigationSegmentedControl; }
    void setNavigationSegmentedControl(LHSegmentedControl *control)
    {
        _navigationSegmentedControl = control;
    }
    LHSegmentedControl *viewTypeSegmentedControl() const { return _viewTypeSegmentedControl; }
    void setViewTypeSegmentedControl(LHSegmentedControl *control)
    {
        _viewTypeSegmentedControl = control;
    }
    LHArrangeFilesPullDownButton *arrangeFilesPullDownButton() const
    {
        return _arrangeFilesPullDownButton;
    }
    void setArrangeFilesPullDownButton(LHArrangeFilesPullDownButton *button)
    {
        _arrangeFilesPullDownButton = button;
    }
    QLineEdit *searchField() const { return _searchField; }
    void setSearchField(QLineEdit *field) { _searchField = field; }
    // Plain buttons send the action named by their "action" property (see buttonAction()).
    QAbstractButton *quicklookToolbarButton() const { return _quicklookToolbarButton; }
    void setQuicklookToolbarButton(QAbstractButton *b) { _quicklookToolbarButton = b; }
    QAbstractButton *toggleSidebarToolbarButton() const { return _toggleSidebarToolbarButton; }
    void setToggleSidebarToolbarButton(QAbstractButton *b) { _toggleSidebarToolbarButton = b; }
    QAbstractButton *trashItemsToolbarButton() const { return _trashItemsToolbarButton; }
    void setTrashItemsToolbarButton(QAbstractButton *b) { _trashItemsToolbarButton = b; }
    QAbstractButton *infoToolbarButton() const { return _infoToolbarButton; }
    void setInfoToolbarButton(QAbstractButton *b) { _infoToolbarButton = b; }
    QAbstractButton *ejectToolbarButton() const { return _ejectToolbarButton; }
    void setEjectToolbarButton(QAbstractButton *b) { _ejectToolbarButton = b; }
    LHValidateButton *createNewFolderToolbarButton() const { return _createNewFolderToolbarButton; }
    void setCreateNewFolderToolbarButton(LHValidateButton *b) { _createNewFolderToolbarButton = b; }
    LHValidateButton *compressFilesToolbarButton() const { return _compressFilesToolbarButton; }
    void setCompressFilesToolbarButton(LHValidateButton *b) { _compressFilesToolbarButton = b; }
    LHSharingServiceChooserPopUpButton *shareItemsToolbarButton() const
    {
        return _shareItemsToolbarButton;
    }
    void setShareItemsToolbarButton(LHSharingServiceChooserPopUpButton *b)
    {
        _shareItemsToolbarButton = b;
    }
    // A pull-down: its menu's first item is the title, the others carry the kinds as tags.
    QToolButton *createNewTextDocumentToolbarPopUpButton() const
    {
        return _createNewTextDocumentToolbarPopUpButton;
    }
    void setCreateNewTextDocumentToolbarPopUpButton(QToolButton *b)
    {
        _createNewTextDocumentToolbarPopUpButton = b;
    }
    LHPathSelectorButton *pathSelectorButton() const { return _pathSelectorButton; }
    // The tabbed content (weak); see QBSelectedFileManagerViewControllerProvider.
    QObject *fcViewController() const { return _fcViewController; }
    void setFcViewController(QObject *content) { _fcViewController = content; }
    QWidget *searchFieldToUseWhenToolbarClipsContainerView() const
    {
        return _searchFieldToUseWhenToolbarClipsContainerView;
    }
    void setSearchFieldToUseWhenToolbarClipsContainerView(QWidget *view)
    {
        _searchFieldToUseWhenToolbarClipsContainerView = view;
    }
    QLineEdit *searchFieldToUseWhenToolbarClips() const
    {
        return _searchFieldToUseWhenToolbarClips;
    }
    // Typing in it runs searchFieldToUseWhenToolbarClipsAction().
    void setSearchFieldToUseWhenToolbarClips(QLineEdit *field);
    // The clipped-search popup, made on first use and kept; null before.
    QWidget *searchFieldPopoverWhenClipped() const { return _searchFieldPopoverWhenClipped; }

    // The pane of the selected tab at the moment of the call.
    LHFileManagerViewController *pane() const;

    bool darkModeEnabled() const { return _darkModeEnabled; }
    // Swaps the new-text-document pop-up's image for the appearance.
    void setDarkModeEnabled(bool enabled);

    // ---- LHViewBasedToolbarDelegate
    LHViewBasedToolbarItem *toolbarItemForItemIdentifier(LHViewBasedToolbar *toolbar,
                                                         const QString &identifier) override;
    QStringList toolbarDefaultItemIdentifiers(LHViewBasedToolbar *toolbar) override;
    QStringList toolbarAllowedItemIdentifiers(LHViewBasedToolbar *toolbar) override;
    // Items sit below the title line.
    std::optional<QRectF>
    interiorRectToLayoutItemsInToolbarProposedRect(LHViewBasedToolbar *toolbar,
                                                   const QRectF &proposedRect) override;

    bool validateUserInterfaceItem(const platform::ValidatedUserInterfaceItem &item) override;

    // Sends an action that names no target: along the responder chain of `sender`, else to the
    // content, the selected pane or the pane's visible view, whichever handles it first.
    bool sendActionToResponders(const QString &action, QObject *sender);
    // The same, for a control or a key the user gave: only when the one that handles it allows
    // it now; otherwise the program beeps, so that a command that cannot run says so.
    bool performActionOrBeep(const QString &action, QObject *sender);
    // Gives the keyboard to the search field with its text selected: the toolbar's own when it
    // shows, else the clipped-search popup. False when the toolbar holds no usable search field.
    bool focusSearchField();

    // The action a plain toolbar button sends ("toggleSidebar:"), from its "action" property or
    // its own action when it is a validate button.
    static QString buttonAction(const QAbstractButton *button);

public Q_SLOTS:
    // Forwarded to the pane with the same sender.
    void goBackward(QObject *sender = nullptr);
    void goForward(QObject *sender = nullptr);
    void viewAsIcons(QObject *sender = nullptr);
    void viewAsList(QObject *sender = nullptr);
    void viewAsColumns(QObject *sender = nullptr);
    void viewAsCoverFlow(QObject *sender = nullptr);
    void createNewUntitledDirectory(QObject *sender = nullptr);
    void getInfoForCurrentState(QObject *sender = nullptr);
    // Sent to the selected pane's visible view, which also enables the button.
    void compressSelectedFiles(QObject *sender = nullptr);
    // The kind is the sender's tag (a menu item) or its selected tag (the pop-up button).
    void createNewTextDocumentToolbarItemAction(QObject *sender);
    void createNewTextDocumentFromClipboardContentsToolbarItemAction(QObject *sender);
    void showRootQuillboxPlusFolderInFinder(QObject *sender = nullptr);
    // Opens the clipped-search popup next to the toolbar with the pane's search text.
    void showSearchFieldInPopoverAction(QObject *sender = nullptr);
    // Mirrors the popup field's text into the pane's search field, which runs the search.
    void searchFieldToUseWhenToolbarClipsAction(QObject *sender);

private:
    LHViewBasedToolbarItem *keep(QPointer<LHViewBasedToolbarItem> &slot,
                                 LHViewBasedToolbarItem *item);
    void forwardToPane(const char *method, QObject *sender);
    QObject *responderForAction(const QString &action, QObject *sender) const;

    bool _darkModeEnabled = false;
    QPointer<QBToolBar> _toolbarView;
    QPointer<LHSegmentedControl> _navigationSegmentedControl;
    QPointer<LHSegmentedControl> _viewTypeSegmentedControl;
    QPointer<LHArrangeFilesPullDownButton> _arrangeFilesPullDownButton;
    QPointer<QLineEdit> _searchField;
    QPointer<QAbstractButton> _quicklookToolbarButton;
    QPointer<QAbstractButton> _toggleSidebarToolbarButton;
    QPointer<QAbstractButton> _trashItemsToolbarButton;
    QPointer<QAbstractButton> _infoToolbarButton;
    QPointer<QAbstractButton> _ejectToolbarButton;
    QPointer<LHValidateButton> _createNewFolderToolbarButton;
    QPointer<LHValidateButton> _compressFilesToolbarButton;
    QPointer<LHSharingServiceChooserPopUpButton> _shareItemsToolbarButton;
    QPointer<QToolButton> _createNewTextDocumentToolbarPopUpButton;
    QPointer<LHPathSelectorButton> _pathSelectorButton;
    QPointer<QWidget> _searchFieldPopoverWhenClipped;
    QPointer<QObject> _fcViewController;
    QPointer<QWidget> _searchFieldToUseWhenToolbarClipsContainerView;
    QPointer<QLineEdit> _searchFieldToUseWhenToolbarClips;
    // Keeps the controls shared by items made anew for each request while no item shows them.
    QPointer<QWidget> m_controlsOutsideToolbar;

    QPointer<LHViewBasedToolbarItem> _goBackAndForwardToolbarItem;
    QPointer<LHViewBasedToolbarItem> _viewTypeToolbarItem;
    QPointer<LHViewBasedToolbarItem> _arrangeFilesToolbarItem;
    QPointer<LHViewBasedToolbarItem> _searchFieldToolbarItem;
    QPointer<LHViewBasedToolbarItem> _getInfoToolbarItem;
    QPointer<LHViewBasedToolbarItem> _createNewFolderToolbarItem;
    QPointer<LHViewBasedToolbarItem> _shareItemsToolbarItem;
    QPointer<LHViewBasedToolbarItem> _createNewTextDocumentToolbarItem;
    QPointer<LHViewBasedToolbarItem> _compressFilesToolbarItem;
    QPointer<LHViewBasedToolbarItem> _pathSelectorToolbarItem;
};
