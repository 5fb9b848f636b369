/*
 * Builds the widgets of the tabbed file manager in code and wires them to the objects that run
 * them. loadInContainer makes the bars, menus and toolbar controls, hands them to the layout
 * manager and the toolbar controller through setters, and only then wakes those two and the
 * toolbar. Clicks that go by action name end at the content object, the responder chain or the
 * toolbar controller; others call straight into the tab bar, the application menu or the
 * controller. Handlers hold these targets in guarded pointers, because a button or menu item can
 * outlive what it talks to.
 */
#include "tabs/QBFileManagerViewControllerInterface.h"

#include "tabs/LHTabBarView.h"
#include "tabs/QBFileManagerViewControllerLayoutManager.h"
#include "tabs/QBFileManagerViewControllerToolbarController.h"
#include "tabs/QBStringValueLabel.h"
#include "tabs/QBToolBar.h"
#include "tabs/QBToolbarGlyphs.h"

#include "shell/LHHoverButton.h"
#include "shell/QBApplicationMenuBar.h"
#include "shell/RVView.h"

#include "filemanager/display/CreateNewDocumentTypeMenuItem.h"
#include "filemanager/display/LHArrangeFilesPullDownButton.h"
#include "filemanager/display/LHPathControl.h"
#include "filemanager/display/LHSegmentedControl.h"
#include "filemanager/display/LHSharingServiceChooserPopUpButton.h"
#include "filemanager/model/LHValidateButton.h"

#include "platform/desktop/ResponderChain.h"
#include "platform/desktop/StandardIcons.h"

#include "toolbar/LHVBTKMenuItem.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include <functional>

#include <tuple>
#include <utility>

namespace {

constexpr QSize CloseButtonSize(16, 16);
constexpr QPoint CloseButtonOrigin(6, 4);
constexpr QSize ToolButtonSize(28, 22);
constexpr int ProgressIndicatorSize = 16;
constexpr int ZoomSliderHeight = 21;
constexpr QSize SettingsPopUpSize(28, 20);

// Chosen, `item` sends `action` to `content`, else along the responder chain of `chain`.
QAction *addItem(QMenu *menu, const QString &title, const QString &action, QObject *content,
                 QWidget *chain)
{
    QAction *item = menu->addAction(title);
    lhvbtk_setMenuItemAction(item, action);
    // Guarded pointers, since the handler may run after either object is gone. A destroyed
    // `content` then reads as null and is passed on as a null target.
    QPointer<QObject> target = content;
    QPointer<QWidget> start = chain;
    QObject::connect(item, &QAction::triggered, item, [item, target, start] {
        // The action name is read from the item at the moment of the click, so a name changed
        // later with lhvbtk_setMenuItemAction takes effect without a new connection.
        platform::ResponderChain::sendAction(lhvbtk_menuItemAction(item), target, start.data());
    });
    return item;
}

// `image` is made for the button, so that a drawn glyph takes the button's own colours.
QToolButton *makeButton(QWidget *parent, const std::function<QIcon(QWidget *)> &image,
                        const QString &toolTip, const QString &action,
                        QBFileManagerViewControllerToolbarController *controller)
{
    auto *button = new QToolButton(parent);
    // The image function runs once, here, and is not kept. Whatever it captures needs to live only
    // for the duration of this call.
    button->setIcon(image(button));
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->resize(ToolButtonSize);
    // The name travels on the button as a property. The click handler does not capture `action`;
    // it asks the controller's buttonAction for the name each time.
    button->setProperty("action", action);
    QPointer<QBFileManagerViewControllerToolbarController> responders = controller;
    QObject::connect(button, &QToolButton::clicked, button, [button, responders] {
        // Once the controller is destroyed the button stays clickable but does nothing.
        if (responders)
            responders->performActionOrBeep(
                QBFileManagerViewControllerToolbarController::buttonAction(button), button);
    });
    return button;
}

// Unlike makeButton this connects no click handler: the action and its target are given to the
// LHValidateButton itself. `parent` may be null, which leaves the button to whoever places it.
LHValidateButton *makeValidateButton(QWidget *parent, const QString &toolTip, const QString &action,
                                     QObject *target)
{
    auto *button = new LHValidateButton(parent);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->resize(ToolButtonSize);
    button->setAction(action);
    button->setTarget(target);
    return button;
}

} // namespace

// Container, layout manager and toolbar controller are used without a null check, so the caller
// must supply all three. Each call builds a complete new set and removes nothing made earlier. The
// order matters: widgets first, then the setters, then the waking calls at the end, which read
// what the setters stored.
void QBFileManagerViewControllerInterface::loadInContainer(
    QWidget *container, QBFileManagerViewControllerLayoutManager *layoutManager,
    QBFileManagerViewControllerToolbarController *toolbarController, QObject *content)
{
    // ---- Toolbar, with the title line above the items
    auto *toolbar = new QBToolBar(container);
    // The identifier and the autosave flag have to be in place before toolbar->awakeFromNib() at
    // the end of this method, which is where the saved items are taken.
    toolbar->setIdentifier(QString::fromLatin1(ToolbarIdentifier));
    toolbar->setDisplayMode(LHViewBasedToolbar::IconOnly);
    toolbar->setAllowsUserCustomization(true);
    toolbar->setAutosavesConfiguration(true);
    // The layout later replaces the width but reads the height back from the widget, so the height
    // set here is the one the layout works with. The same holds for the path bar, the bottom bar
    // and its line.
    toolbar->resize(container->width(), ToolbarHeight);
    auto *closeButton = new LHHoverButton(toolbar);
    const QIcon closeImage =
        platform::standardIcon(QStyle::SP_TitleBarCloseButton, toolbar->style());
    // All states get the same image, so the cross looks alike under the pointer and when the
    // application is inactive.
    closeButton->setNormalImage(closeImage);
    closeButton->setHoverImage(closeImage);
    closeButton->setApplicationNotActiveImage(closeImage);
    closeButton->setIcon(closeImage);
    closeButton->setAutoRaise(true);
    // Placed by hand rather than by a layout: it covers x 6 to 22 and y 4 to 20 within the 60
    // pixel high toolbar.
    closeButton->setGeometry(QRect(CloseButtonOrigin, CloseButtonSize));
    closeButton->setToolTip(QObject::tr("Close"));
    QPointer<QObject> target = content;
    QObject::connect(closeButton, &QToolButton::clicked, closeButton, [closeButton, target] {
        platform::ResponderChain::sendAction(QStringLiteral("closeAction:"), target, closeButton);
    });
    auto *titleLabel = new QLabel(toolbar);
    // A QLabel guesses the format by default, so a title that contains something like <b> would be
    // rendered as markup instead of shown as it is written.
    titleLabel->setTextFormat(Qt::PlainText);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    toolbar->setTitleLabel(titleLabel);
    toolbar->setCloseButton(closeButton);

    // ---- Tab bar, path bar, bottom bar
    auto *tabBar = new LHTabBarView(container);
    auto *pathControl = new LHPathControl(container);
    pathControl->resize(container->width(), PathBarHeight);
    // Each folder of the path bar gets its own copy of this menu; a chosen copy hands the item
    // here, with that folder's URL as its data.
    auto *pathMenu = new QMenu(pathControl);
    // Both entries send the same action name, so the number beside each title is what lets the
    // receiver tell them apart.
    const std::pair<const char *, qint64> pathItems[] = {{"Open in New Tab", 1}, {"Get Info", 2}};
    for (const auto &[title, tag] : pathItems) {
        QAction *item = pathMenu->addAction(QObject::tr(title));
        lhvbtk_setMenuItemAction(item, QStringLiteral("pathControlContextMenuItemAction:"));
        lhvbtk_setMenuItemTag(item, tag);
        QPointer<QObject> controller = content;
        QObject::connect(item, &QAction::triggered, item, [item, controller] {
            // There is no fallback to the responder chain here, in contrast to addItem: without
            // the content object the choice is dropped. The item goes along as the sender so that
            // the receiver can read its tag and its folder.
            if (controller)
                platform::ResponderChain::sendAction(lhvbtk_menuItemAction(item), controller, item);
        });
    }
    pathControl->setTemplateMenuForPathControlItems(pathMenu);
    auto *bottomBar = new RVView(container);
    bottomBar->resize(container->width(), BottomBarHeight);
    auto *line = new RVView(bottomBar);
    line->resize(container->width(), BottomBarLineHeight);

    auto *settingsPopUp = new QToolButton(bottomBar);
    settingsPopUp->setIcon(qb_toolbarGlyphIcon(QBToolbarGlyph::Settings, settingsPopUp));
    settingsPopUp->setPopupMode(QToolButton::InstantPopup);
    settingsPopUp->setAutoRaise(true);
    // With a 24 pixel bar and a 20 pixel button, y is (24 - 20) / 2 = 2 and the button spans x 4
    // to 32. The layout of the status label takes that right edge as its left limit, so moving or
    // widening this button shifts the label too.
    settingsPopUp->setGeometry(
        QRect(QPoint(4, (BottomBarHeight - SettingsPopUpSize.height()) / 2), SettingsPopUpSize));
    auto *settingsMenu = new QMenu(settingsPopUp);
    addItem(settingsMenu, QObject::tr("Settings…"), QStringLiteral("showSettingsWindow:"), content,
            settingsPopUp);
    // No handler is connected here. The layout manager connects this item in its awakeFromNib,
    // which is why it is handed over below.
    QAction *about = settingsMenu->addAction(QObject::tr("About Quillbox Plus"));
    // Help and Newsletter are the application menu's own commands.
    QAction *newsletter = settingsMenu->addAction(QObject::tr("Newsletter…"));
    QAction *help = settingsMenu->addAction(QObject::tr("Help"));
    // The application menu is looked up at each click instead of being captured, so it need not
    // exist yet while this interface is built. Without one, the click has no effect.
    QObject::connect(newsletter, &QAction::triggered, newsletter, [] {
        if (QBApplicationMenuBar *menu = QBApplicationMenuBar::mainMenu())
            menu->newsletterMenuItem()->trigger();
    });
    QObject::connect(help, &QAction::triggered, help, [] {
        if (QBApplicationMenuBar *menu = QBApplicationMenuBar::mainMenu())
            menu->helpMenuItem()->trigger();
    });
    settingsMenu->addSeparator();
    addItem(settingsMenu, QObject::tr("Quit"), QStringLiteral("quitContextMenuItemAction:"),
            content, settingsPopUp);
    settingsPopUp->setMenu(settingsMenu);

    auto *status = new QBStringValueLabel(bottomBar);
    auto *progress = new QProgressBar(bottomBar);
    // An equal minimum and maximum of 0 puts a QProgressBar in its busy state, which shows
    // activity without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->resize(ProgressIndicatorSize, ProgressIndicatorSize);
    // Hidden explicitly, because a child widget would otherwise appear together with its parent
    // the first time the container is shown.
    progress->hide();
    auto *slider = new QSlider(Qt::Horizontal, bottomBar);
    slider->resize(ZoomSliderWidth, ZoomSliderHeight);

    // ---- Tab context menu
    auto *tabMenu = new QMenu(container);
    QAction *newTab = addItem(tabMenu, QObject::tr("New Tab"), QStringLiteral("newTabAction:"),
                              content, container);
    tabMenu->addSeparator();
    // Neither close item has an action name or a handler yet. The layout manager's setters connect
    // them, and it stores the clicked tab in them each time the menu is requested.
    QAction *closeTab = tabMenu->addAction(QObject::tr("Close Tab"));
    QAction *closeOthers = tabMenu->addAction(QObject::tr("Close Other Tabs"));
    QAction *hideTabBar = tabMenu->addAction(QObject::tr("Hide Tab Bar"));
    QPointer<LHTabBarView> bar = tabBar;
    QObject::connect(hideTabBar, &QAction::triggered, hideTabBar, [bar] {
        if (bar)
            bar->toggleTabBar();
    });

    // These setters come before layoutManager->awakeFromNib(), which skips outlets that are still
    // null: a tab bar set afterwards would get no hotkeys, and the About item no handler.
    layoutManager->setToolbarView(toolbar);
    layoutManager->setTabBarView(tabBar);
    layoutManager->setPathControl(pathControl);
    layoutManager->setBottomBarView(bottomBar);
    layoutManager->setBottomBarLineTop(line);
    layoutManager->setSettingsAndQuitMenuPopUpButton(settingsPopUp);
    layoutManager->setSelectionStatusDisplayLabel(status);
    layoutManager->setProgressIndicator(progress);
    layoutManager->setZoomSlider(slider);
    layoutManager->setTabBarContextMenu(tabMenu);
    layoutManager->setAboutQuillboxPlusMenuItemInSettingsPopUpButton(about);
    layoutManager->setMakeNewTabMenuItem(newTab);
    layoutManager->setCloseTabMenuItem(closeTab);
    layoutManager->setCloseOtherTabsMenuItem(closeOthers);
    layoutManager->setHideTabBarMenuItem(hideTabBar);

    // ---- The toolbar's controls; the toolbar takes them in as items
    auto *navigation = new LHSegmentedControl;
    navigation->setTrackingMode(LHSegmentedControl::TrackingMode::Momentary);
    navigation->setSegmentCount(2);
    navigation->setImageForSegment(qb_toolbarGlyphIcon(QBToolbarGlyph::GoBack, navigation), 0);
    navigation->setImageForSegment(qb_toolbarGlyphIcon(QBToolbarGlyph::GoForward, navigation), 1);
    navigation->setToolTipForSegment(QObject::tr("Go Back"), 0);
    navigation->setToolTipForSegment(QObject::tr("Go Forward"), 1);
    auto *viewType = new LHSegmentedControl;
    viewType->setSegmentCount(4);
    // The pictures and the tips are parallel arrays indexed by segment. A new view type needs an
    // entry at the same position in both, and the segment count and the loop bound raised to
    // match.
    const QBToolbarGlyph viewImages[] = {QBToolbarGlyph::IconView, QBToolbarGlyph::ListView,
                                         QBToolbarGlyph::ColumnView, QBToolbarGlyph::CoverFlow};
    const char *viewTips[] = {"As Icons", "As List", "As Columns", "As Cover Flow"};
    for (int segment = 0; segment < 4; ++segment) {
        viewType->setImageForSegment(qb_toolbarGlyphIcon(viewImages[segment], viewType), segment);
        viewType->setToolTipForSegment(QObject::tr(viewTips[segment]), segment);
    }
    auto *arrange = new LHArrangeFilesPullDownButton;
    // The same face goes to the button and to the item that supplies its icon, so the two agree.
    const QIcon arrangeFace = qb_toolbarGlyphIcon(QBToolbarGlyph::Arrange, arrange);
    arrange->setIcon(arrangeFace);
    arrange->itemWithIconImage()->setIcon(arrangeFace);
    auto *search = new QLineEdit;
    search->setPlaceholderText(QObject::tr("Search"));
    search->setClearButtonEnabled(true);

    // Both helpers return a function in the form makeButton expects. This one ignores the button
    // and asks the container's style, while `glyph` draws for the button it is given.
    const auto stock = [container](QStyle::StandardPixmap pixmap) {
        return [container, pixmap](QWidget *) {
            return platform::standardIcon(pixmap, container->style());
        };
    };
    const auto glyph = [](QBToolbarGlyph which) {
        return [which](QWidget *button) { return qb_toolbarGlyphIcon(which, button); };
    };
    auto *quicklook =
        makeButton(container, glyph(QBToolbarGlyph::QuickLook), QObject::tr("Quick Look"),
                   QStringLiteral("quicklookTouchbarItemAction:"), toolbarController);
    auto *sidebar = makeButton(container, glyph(QBToolbarGlyph::Sidebar),
                               QObject::tr("Show or hide the sidebar"),
                               QStringLiteral("toggleSidebarVisibility:"), toolbarController);
    auto *trash = makeButton(container, stock(QStyle::SP_TrashIcon), QObject::tr("Move to Trash"),
                             QStringLiteral("moveSelectedItemsToTrash:"), toolbarController);
    auto *info =
        makeButton(container, stock(QStyle::SP_MessageBoxInformation), QObject::tr("Get Info"),
                   QStringLiteral("getInfoForCurrentState:"), toolbarController);
    auto *eject = makeButton(container, stock(QStyle::SP_DriveCDIcon), QObject::tr("Eject"),
                             QStringLiteral("eject:"), toolbarController);
    for (QWidget *button : {static_cast<QWidget *>(quicklook), static_cast<QWidget *>(sidebar),
                            static_cast<QWidget *>(trash), static_cast<QWidget *>(info),
                            static_cast<QWidget *>(eject)}) {
        // Building them under the container gave these five a parent. They are detached to be in
        // the same state as the other controls, without an owner until placed; the cleanup at the
        // end of this method deletes only controls that have no parent.
        button->setParent(nullptr);
    }
    auto *newFolder =
        makeValidateButton(nullptr, QObject::tr("New Folder"),
                           QStringLiteral("createNewUntitledDirectory:"), toolbarController);
    auto *compress =
        makeValidateButton(nullptr, QObject::tr("Compress"),
                           QStringLiteral("compressSelectedFiles:"), toolbarController);
    auto *share = new LHSharingServiceChooserPopUpButton;

    auto *newDocument = new QToolButton;
    newDocument->setPopupMode(QToolButton::InstantPopup);
    newDocument->setAutoRaise(true);
    newDocument->setToolTip(QObject::tr("New Text Document"));
    auto *documentMenu = new QMenu(newDocument);
    // Serves as a heading and is disabled below through actions().first(). It must remain the
    // first entry, or another one would be greyed out in its place.
    documentMenu->addAction(QObject::tr("New Text Document"));
    // Each kind shows the icon of the type of document it makes.
    const std::tuple<const char *, const char *, qint64> kinds[] = {
        {"Plain Text", "txt", QBFileManagerViewControllerToolbarController::PlainText},
        {"Rich Text", "rtf", QBFileManagerViewControllerToolbarController::RichText},
        {"Rich Text with Attachments", "rtfd",
         QBFileManagerViewControllerToolbarController::RichTextDirectory},
        {"Markdown", "md", QBFileManagerViewControllerToolbarController::Markdown},
    };
    QPointer<QToolButton> popUp = newDocument;
    QPointer<QBFileManagerViewControllerToolbarController> controller = toolbarController;
    for (const auto &[title, extension, tag] : kinds) {
        auto *item = new CreateNewDocumentTypeMenuItem(documentMenu);
        item->setText(QObject::tr(title));
        item->setFileExtensionForDocumentIconRetrieval(QString::fromLatin1(extension));
        documentMenu->addAction(item);
        lhvbtk_setMenuItemAction(item, QStringLiteral("createNewTextDocumentToolbarItemAction:"));
        lhvbtk_setMenuItemTag(item, tag);
        // Does not go through the action name: it calls the controller directly with the pop-up as
        // the sender. The tag is written to the pop-up before the call, so the controller finds
        // the kind just chosen there and not the previous one.
        QObject::connect(item, &QAction::triggered, item, [item, popUp, controller] {
            if (!popUp || !controller)
                return;
            popUp->setProperty("selectedTag", lhvbtk_menuItemTag(item));
            controller->createNewTextDocumentToolbarItemAction(popUp);
        });
    }
    // Called after the loop, when the menu already holds its items.
    CreateNewDocumentTypeMenuItem::awakeItemsWhenMenuShows(documentMenu);
    documentMenu->actions().first()->setEnabled(false);
    newDocument->setMenu(documentMenu);

    // A second, separate search field in a container of its own, for when the toolbar has no room
    // for the first. The zero margins let the field fill the container completely.
    auto *clippedContainer = new QWidget;
    auto *clippedLayout = new QHBoxLayout(clippedContainer);
    clippedLayout->setContentsMargins(0, 0, 0, 0);
    auto *clippedField = new QLineEdit(clippedContainer);
    clippedField->setPlaceholderText(QObject::tr("Search"));
    clippedField->setClearButtonEnabled(true);
    clippedField->setMinimumWidth(220);
    clippedLayout->addWidget(clippedField);

    // Unplaced widgets start at an arbitrary size: each takes the size it asks for.
    for (QWidget *control : {static_cast<QWidget *>(navigation), static_cast<QWidget *>(viewType),
                             static_cast<QWidget *>(arrange), static_cast<QWidget *>(share),
                             static_cast<QWidget *>(newDocument), static_cast<QWidget *>(newFolder),
                             static_cast<QWidget *>(compress)}) {
        // This replaces the 28 by 22 that makeValidateButton gave the last two. The five buttons
        // from makeButton are not in the list and keep that size.
        control->resize(control->sizeHint());
    }
    toolbarController->setToolbarView(toolbar);
    toolbarController->setNavigationSegmentedControl(navigation);
    toolbarController->setViewTypeSegmentedControl(viewType);
    toolbarController->setArrangeFilesPullDownButton(arrange);
    toolbarController->setSearchField(search);
    toolbarController->setQuicklookToolbarButton(quicklook);
    toolbarController->setToggleSidebarToolbarButton(sidebar);
    toolbarController->setTrashItemsToolbarButton(trash);
    toolbarController->setInfoToolbarButton(info);
    toolbarController->setEjectToolbarButton(eject);
    toolbarController->setCreateNewFolderToolbarButton(newFolder);
    toolbarController->setCompressFilesToolbarButton(compress);
    toolbarController->setShareItemsToolbarButton(share);
    toolbarController->setCreateNewTextDocumentToolbarPopUpButton(newDocument);
    toolbarController->setFcViewController(content);
    toolbarController->setSearchFieldToUseWhenToolbarClipsContainerView(clippedContainer);
    // The field is handed over as well as its container: one is the widget to show, the other the
    // one that holds the text.
    toolbarController->setSearchFieldToUseWhenToolbarClips(clippedField);
    // Controls the toolbar never places would have no owner: the controller keeps them.
    for (QWidget *control : {static_cast<QWidget *>(navigation), static_cast<QWidget *>(viewType),
                             static_cast<QWidget *>(arrange), static_cast<QWidget *>(search),
                             static_cast<QWidget *>(quicklook), static_cast<QWidget *>(sidebar),
                             static_cast<QWidget *>(trash), static_cast<QWidget *>(info),
                             static_cast<QWidget *>(eject), static_cast<QWidget *>(newFolder),
                             static_cast<QWidget *>(compress), static_cast<QWidget *>(share),
                             static_cast<QWidget *>(newDocument), clippedContainer}) {
        // The control is the context object, so the connection ends if the control is destroyed
        // first. When the controller goes, a control that has a parent is left to that parent and
        // only an unowned one is deleted here. The clipped search field is absent from the list
        // because it is a child of its container and dies with it.
        QObject::connect(toolbarController, &QObject::destroyed, control, [control] {
            if (!control->parent())
                delete control;
        });
    }

    layoutManager->awakeFromNib();
    // Passes the controller's current setting back to its own setter, now that the toolbar and the
    // controls have been set and are there for it to work on.
    toolbarController->setDarkModeEnabled(toolbarController->darkModeEnabled());
    // The delegate is set before the toolbar wakes, so it is already known when the saved items
    // are taken.
    toolbar->setDelegate(toolbarController);
    // The toolbar takes its saved items, then the controller builds them.
    toolbar->awakeFromNib();
    toolbarController->awakeFromNib();
}
