/*
 * Builds and runs a settings window whose toolbar buttons choose which pane sits in a central
 * scroll area. Construction only sets the title and reads the dark-mode setting; the toolbar,
 * scroll area and panes are made by windowDidLoad() on the first show or the first selection from
 * code. Pane factories live in a table shared by the class, and the panes they make are held by
 * the window and looked up by toolbar identifier. A click, a selection from code or a size change
 * of the Tabs pane in front ends in the same fitting method, which swaps the view, resizes the
 * window and fades the pane in. The checked action of the exclusive group is the sole record of
 * which pane is chosen.
 */
#include "documents/settings/RVSettingsWindowController.h"

#include "tabs/QBFileManagerViewControllerTabsRestoration.h"

#include "kits/filemanager/model/LHUserDefaults.h"
#include "platform/runtime/LocalizedString.h"
#include "platform/runtime/NotificationCenter.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>

namespace {

QString settingsWindowText(const char *text)
{
    return platform::localizedString("QuillboxPlus", QString::fromUtf8(text));
}

// A function-local static is built on the first call, so a registration made during static
// initialisation elsewhere finds the table ready. The built-in Tabs factory also makes the window
// the pane's delegate; without that, its size and restore-tabs changes would not reach the
// callbacks below.
QHash<QString, RVSettingsWindowController::PaneFactory> &paneFactories()
{
    static QHash<QString, RVSettingsWindowController::PaneFactory> factories {
        {QString::fromLatin1(SettingsTabsToolbarItemID),
         [](RVSettingsWindowController *window) -> std::unique_ptr<RVSettingsPane> {
             auto pane = std::make_unique<QBSettingsTabsViewController>();
             pane->setDelegate(window);
             return pane;
         }},
    };
    return factories;
}

// The name becomes a resource path, so "SidebarPreferencesToolbarIcon" is looked up as
// ":/images/SidebarPreferencesToolbarIcon.svg". An absent resource gives a null icon.
QIcon toolbarImageNamed(const QString &name)
{
    const QString path = QStringLiteral(":/images/%1.svg").arg(name);
    return QFile::exists(path) ? QIcon(path) : QIcon(); // own path: built-in resource
}

QPalette darkPalette()
{
    // The dark window background of the program's own appearance.
    const QColor window = QColor::fromRgbF(46 / 255.0, 46 / 255.0, 46 / 255.0);
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, QColor(230, 230, 230));
    palette.setColor(QPalette::Button, QColor(60, 60, 60));
    palette.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // setColor() without a group writes the active, inactive and disabled groups alike, so the
    // disabled greys must follow the general colours or they would be overwritten.
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    return palette;
}

} // namespace

RVSettingsWindowController *RVSettingsWindowController::sharedSettingsWindowController()
{
    // Lives until the program quits, like the panes it holds.
    static RVSettingsWindowController *shared = new RVSettingsWindowController;
    return shared;
}

// Factories run only in windowDidLoad(), so a registration made after that leaves the loaded
// window's panes as they are.
void RVSettingsWindowController::registerPaneForIdentifier(const QString &identifier,
                                                           PaneFactory factory)
{
    paneFactories().insert(identifier, std::move(factory));
}

// A window that has already loaded keeps its pane, because m_panes holds the object and not the
// factory.
void RVSettingsWindowController::unregisterPaneForIdentifier(const QString &identifier)
{
    paneFactories().remove(identifier);
}

double RVSettingsWindowController::keepSpringLoadedTabSelectedDuration()
{
    return QBSettingsTabsViewController::keepSpringLoadedTabSelectedDuration();
}

bool RVSettingsWindowController::restoreTabsOnAppLaunch()
{
    return QBSettingsTabsViewController::restoreTabsOnAppLaunch();
}

// The dark-mode flag is only stored here. No widget takes it up until windowDidLoad() calls
// _syncInterfaceWithDarkModeProperty(), which returns early before then.
RVSettingsWindowController::RVSettingsWindowController(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(settingsWindowText("Settings"));
    m_darkModeEnabled =
        LHUserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("DarkModeEnabled"));
}

// This body runs before the members are destroyed and before QWidget deletes its children, which
// is the last moment to detach the views. m_mainScrollView is null if the window never loaded.
RVSettingsWindowController::~RVSettingsWindowController()
{
    // The panes are owned here, not by the scroll view.
    if (m_mainScrollView)
        m_mainScrollView->takeWidget();
    // A view that still has a parent would be deleted together with that parent, so it is detached
    // and left to its pane.
    for (const auto &pane : std::as_const(m_panes))
        if (QWidget *view = pane->view(); view && view->parent())
            view->setParent(nullptr);
}

// The order here is the order of the toolbar buttons. An identifier added here also needs an entry
// in the items table of windowDidLoad(), where a missing key would yield a null label.
QStringList RVSettingsWindowController::toolbarSelectableItemIdentifiers()
{
    return {QString::fromLatin1(GeneralToolbarItemID),
            QString::fromLatin1(FileTypesToolbarItemID),
            QString::fromLatin1(SidebarPrefsToolbarItemID),
            QString::fromLatin1(SettingsTabsToolbarItemID),
            QString::fromLatin1(GlobalHotKeyToolbarItemID),
            QString::fromLatin1(TextEditorToolbarItemID)};
}

// The first call builds the window, which refreshes the panes itself; later calls refresh them
// from the current settings before the window comes up. Centring happens once, so a position the
// user has chosen survives closing and reopening.
void RVSettingsWindowController::showWindow()
{
    if (m_windowLoaded)
        updateUserInterfaceControlsState();
    else
        windowDidLoad();
    if (m_firstShow) {
        m_firstShow = false;
        // First appearance: centred on the screen under the pointer.
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        // screenAt() returns null when the pointer lies on no screen.
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = geometry();
            frame.moveCenter(screen->availableGeometry().center());
            setGeometry(frame);
        }
    }
    show();
    // show() does nothing to a window that is already visible, so raising and activating bring it
    // forward in that case.
    raise();
    activateWindow();
}

void RVSettingsWindowController::windowDidLoad()
{
    // Set before the rest because updateUserInterfaceControlsState() and
    // _syncInterfaceWithDarkModeProperty(), both called below, do nothing while it is false.
    m_windowLoaded = true;
    m_toolbar = addToolBar(settingsWindowText("Settings"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // A QMainWindow offers a context menu for hiding its toolbars. Hiding this action and turning
    // the context menu off keep the user from losing the only way to switch panes.
    m_toolbar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    m_actionGroup = new QActionGroup(this);
    // At most one action can be checked, which selectedToolbarItemIdentifier() relies on.
    m_actionGroup->setExclusive(true);

    const QHash<QString, std::pair<const char *, QStyle::StandardPixmap>> items {
        {QString::fromLatin1(GeneralToolbarItemID), {"General", QStyle::SP_ComputerIcon}},
        {QString::fromLatin1(FileTypesToolbarItemID), {"File Types", QStyle::SP_FileIcon}},
        {QString::fromLatin1(SidebarPrefsToolbarItemID),
         {"Sidebar", QStyle::SP_FileDialogListView}},
        {QString::fromLatin1(SettingsTabsToolbarItemID),
         {"Tabs", QStyle::SP_FileDialogDetailedView}},
        {QString::fromLatin1(GlobalHotKeyToolbarItemID), {"Hot Key", QStyle::SP_CommandLink}},
        {QString::fromLatin1(TextEditorToolbarItemID), {"Text Editor", QStyle::SP_FileIcon}},
    };
    for (const QString &identifier : toolbarSelectableItemIdentifiers()) {
        const auto &[label, icon] = items.value(identifier);
        auto *action =
            new QAction(style()->standardIcon(icon), settingsWindowText(label), m_actionGroup);
        action->setCheckable(true);
        // The object name carries the identifier back from the checked action to
        // selectedToolbarItemIdentifier().
        action->setObjectName(identifier);
        // triggered() is emitted for a user's click but not for setChecked(), so code that checks
        // an action must start the fit itself.
        connect(action, &QAction::triggered, this, &RVSettingsWindowController::toolbarItemAction);
        m_toolbar->addAction(action);
        m_actions.insert(identifier, action);
    }

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The pane keeps its own size and the window adapts to it; a resizable widget would be
    // stretched to the viewport, and its height would no longer tell the fit what the pane needs.
    scroll->setWidgetResizable(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCentralWidget(scroll);
    m_mainScrollView = scroll;

    // A factory that returns null leaves its identifier without a pane, and choosing that button
    // then shows an empty area. The panes become shared pointers because QHash needs values it can
    // copy.
    for (auto it = paneFactories().cbegin(); it != paneFactories().cend(); ++it)
        if (std::unique_ptr<RVSettingsPane> pane = it.value()(this))
            m_panes.insert(it.key(), std::shared_ptr<RVSettingsPane>(std::move(pane)));

    m_actions.value(QString::fromLatin1(GeneralToolbarItemID))->setChecked(true);
    // Put in directly, since setChecked() above triggers no fit. The window therefore opens
    // without an animation.
    if (RVSettingsPane *general = paneForIdentifier(QString::fromLatin1(GeneralToolbarItemID)))
        scroll->setWidget(general->view());
    updateUserInterfaceControlsState();
    scroll->verticalScrollBar()->setValue(0);
    // Sets the images of the current appearance, light ones included.
    _syncInterfaceWithDarkModeProperty();
    updateUserInterfaceControlsState();
}

// Identifiers without a pane are skipped, so a partly registered set of panes works.
void RVSettingsWindowController::updateUserInterfaceControlsState()
{
    if (!m_windowLoaded)
        return;
    for (const char *identifier :
         {GeneralToolbarItemID, FileTypesToolbarItemID, SettingsTabsToolbarItemID,
          GlobalHotKeyToolbarItemID, TextEditorToolbarItemID, SidebarPrefsToolbarItemID})
        if (RVSettingsPane *pane = paneForIdentifier(QString::fromLatin1(identifier)))
            pane->updateUserInterfaceControlsState();
}

// The result is borrowed from m_panes. It is null for an unknown identifier and for any identifier
// before the window has loaded.
RVSettingsPane *RVSettingsWindowController::paneForIdentifier(const QString &identifier) const
{
    return m_panes.value(identifier).get();
}

// The cast gives null when another type of pane has been registered under the Tabs identifier.
QBSettingsTabsViewController *RVSettingsWindowController::tabsSettingsViewController() const
{
    return dynamic_cast<QBSettingsTabsViewController *>(
        paneForIdentifier(QString::fromLatin1(SettingsTabsToolbarItemID)));
}

QAction *RVSettingsWindowController::toolbarActionForIdentifier(const QString &identifier) const
{
    return m_actions.value(identifier);
}

// Empty before the window has loaded, when there is no action group yet.
QString RVSettingsWindowController::selectedToolbarItemIdentifier() const
{
    const QAction *checked = m_actionGroup ? m_actionGroup->checkedAction() : nullptr;
    return checked ? checked->objectName() : QString();
}

// Loads the window if needed but does not show it. An unknown identifier leaves the checked button
// as it was, and the current pane is fitted again.
void RVSettingsWindowController::selectToolbarItemWithIdentifier(const QString &identifier)
{
    if (!m_windowLoaded)
        windowDidLoad();
    if (QAction *action = m_actions.value(identifier))
        action->setChecked(true);
    doAnimateWindowToFitForCurrentSelectedToolbarItem();
}

void RVSettingsWindowController::toolbarItemAction()
{
    doAnimateWindowToFitForCurrentSelectedToolbarItem();
}

// Needs a loaded window, since the scroll area is used without a check. It also serves to refit
// the pane already in front, which then keeps its place in the scroll area but fades in again.
void RVSettingsWindowController::doAnimateWindowToFitForCurrentSelectedToolbarItem()
{
    RVSettingsPane *pane = paneForIdentifier(selectedToolbarItemIdentifier());
    QWidget *view = pane ? pane->view() : nullptr;
    // The height taken by everything but the scroll area, such as the toolbar. With a window of
    // 500 and a scroll area of 420 it is 80, so a pane of 300 gives a new height of 380.
    const int chrome = height() - m_mainScrollView->height();

    if (m_mainScrollView->widget() != view) {
        // setWidget() deletes the widget it replaces, so the old view is taken out first to stay
        // alive for its pane.
        m_mainScrollView->takeWidget();
        if (view)
            m_mainScrollView->setWidget(view);
    }
    const int paneHeight = view ? view->height() : 0;
    const int newHeight = chrome + paneHeight;

    // The top edge stays, unless the grown window would leave the screen's available area: then
    // it moves up just enough, never above the area's top.
    QRect target = geometry();
    target.setHeight(newHeight);
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry();
        // geometry() leaves out the window frame, while the available area has to hold the frame
        // too; these two extras convert between them.
        const int frameExtraBelow = frame.bottom() - geometry().bottom();
        const int frameExtraAbove = geometry().top() - frame.top();
        // For an area from 0 to 1039, a target bottom of 1100 and 1 pixel of frame below, the
        // overflow is 62. A top of 300 then moves to 238; with 30 pixels of frame above, a top of
        // 50 stops at 30 instead of going to -12.
        const int overflow = target.bottom() + frameExtraBelow - area.bottom();
        if (overflow > 0)
            target.moveTop(std::max(area.top() + frameExtraAbove, target.top() - overflow));
    }
    // Recorded even when the size already fits and no animation starts.
    m_targetGeometry = target;
    if (target != geometry()) {
        auto *animation = new QPropertyAnimation(this, "geometry", this);
        animation->setDuration(PaneFadeInMilliseconds);
        animation->setStartValue(geometry());
        animation->setEndValue(target);
        // Resizing can shift the scroll position, so the pane is put back to the top left at each
        // step.
        connect(animation, &QPropertyAnimation::valueChanged, this, [this] {
            if (m_mainScrollView && m_mainScrollView->widget())
                m_mainScrollView->widget()->move(0, 0);
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    if (view) {
        // Installing an effect deletes the previous one, and the fade is a child of its effect, so
        // a quick second switch ends the earlier fade too.
        auto *effect = new QGraphicsOpacityEffect(view);
        effect->setOpacity(0);
        view->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", effect);
        fade->setDuration(PaneFadeInMilliseconds);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

bool RVSettingsWindowController::darkModeEnabled() const
{
    std::lock_guard lock(m_darkModeLock);
    return m_darkModeEnabled;
}

// The lock is held while the widgets change, and the mutex is recursive, so code run by that
// change can call darkModeEnabled() on the same thread. With a loaded window this belongs on the
// GUI thread. The user defaults are not written.
void RVSettingsWindowController::setDarkModeEnabled(bool enabled)
{
    std::lock_guard lock(m_darkModeLock);
    if (m_darkModeEnabled == enabled)
        return;
    m_darkModeEnabled = enabled;
    _syncInterfaceWithDarkModeProperty();
}

// Reads the flag without locking; setDarkModeEnabled() already holds the lock. Only the Sidebar
// and Text Editor buttons have an image per appearance, and the others keep their standard icons.
void RVSettingsWindowController::_syncInterfaceWithDarkModeProperty()
{
    if (!m_windowLoaded)
        return;
    const bool dark = m_darkModeEnabled;
    setPalette(dark ? darkPalette() : QApplication::palette());
    if (QAction *sidebar = m_actions.value(QString::fromLatin1(SidebarPrefsToolbarItemID)))
        sidebar->setIcon(
            toolbarImageNamed(dark ? QStringLiteral("SidebarPreferencesToolbarIconDarkMode")
                                   : QStringLiteral("SidebarPreferencesToolbarIcon")));
    if (QAction *text = m_actions.value(QString::fromLatin1(TextEditorToolbarItemID)))
        text->setIcon(
            toolbarImageNamed(dark ? QStringLiteral("TextEditorPreferencesToolbarIconDarkMode")
                                   : QStringLiteral("TextEditorPreferencesToolbarIcon")));
}

void RVSettingsWindowController::settingsTabViewControllerDidChangeFrameSize(
    QBSettingsTabsViewController *pane, const QSize &)
{
    // A Tabs pane that is not in front needs no fit now, because its height is read again when it
    // is selected. The size argument is unused for the same reason.
    if (pane == tabsSettingsViewController() &&
        selectedToolbarItemIdentifier() == QLatin1String(SettingsTabsToolbarItemID))
        doAnimateWindowToFitForCurrentSelectedToolbarItem();
}

void RVSettingsWindowController::settingsTabViewControllerDidChangeRestoreTabsOnAppLaunchPreference(
    QBSettingsTabsViewController *, bool restore)
{
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(ShouldRestoreTabsOnAppLaunchPreferenceChangedNotification), this,
        {{QString::fromLatin1(QBShouldRestoreTabsOnAppLaunchPreference), restore}});
}

// Runs both when the window closes and when it loses activation. Without a hot-key pane only the
// focus is cleared.
void RVSettingsWindowController::endEditing()
{
    // Taking the focus away ends an unfinished edit (a hot-key recording); the hot-key pane then
    // shows its stored value again.
    if (QWidget *focus = focusWidget())
        focus->clearFocus();
    if (RVSettingsPane *hotKey = paneForIdentifier(QString::fromLatin1(GlobalHotKeyToolbarItemID)))
        hotKey->updateUserInterfaceControlsState();
}

// Closing just hides the window, as WA_DeleteOnClose is not set here, so showWindow() can bring
// the same panes back.
void RVSettingsWindowController::closeEvent(QCloseEvent *event)
{
    endEditing();
    QMainWindow::closeEvent(event);
}

void RVSettingsWindowController::changeEvent(QEvent *event)
{
    // ActivationChange arrives for gaining and for losing activation; the second test picks out
    // the loss.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        endEditing();
    QMainWindow::changeEvent(event);
}
