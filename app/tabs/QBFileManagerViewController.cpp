/*
 * Runs a tabbed file manager in which one sidebar, toolbar, path bar and zoom slider serve
 * whichever tab is selected. Each tab ties together a pane, a tab item and a restoration object;
 * selecting another tab detaches the shared controls and signal bindings from the old pane before
 * they are attached to the new one. loadView() must build the controllers and the tab bar before
 * viewDidLoad() starts restoring the saved tabs. Requests from outside are queued until that
 * restoration ends, and closing, moving or losing a tab keeps the restoration list in step with
 * the bar.
 */
#include "tabs/QBFileManagerViewController.h"

#include "tabs/LHTabBarView.h"
// The outlets' classes, complete before the objects that hold them.
#include "filemanager/display/LHArrangeFilesPullDownButton.h"
#include "filemanager/display/LHSharingServiceChooserPopUpButton.h"
#include "filemanager/model/LHValidateButton.h"
#include "shell/LHHoverButton.h"
#include "shell/RVView.h"
#include "tabs/QBDirectoryForNewTabsDoesNotExistErrorHandler.h"
#include "tabs/QBFileManagerViewControllerInterface.h"
#include "tabs/QBFileManagerViewControllerLayoutManager.h"
#include "tabs/QBFileManagerViewControllerToolbarController.h"
#include "tabs/QBRestoringTabsProgressView.h"
#include "tabs/QBStringValueLabel.h"
#include "tabs/QBToolBar.h"
#include "tabs/TabItem.h"
#include "tabs/TabItemRestoration.h"
#include "toolbar/LHViewBasedToolbarItem.h"

#include "documents/RVWorkspaceExtension.h"
#include "documents/settings/RVSettingsWindowController.h"
#include "shell/DarkAppearance.h"
#include "shell/QBApplicationMenuBar.h"

#include "filemanager/browser/LHSidebarFileManagerFavoritesListSection.h"
#include "filemanager/browser/LHSidebarFileManagerViewController.h"
#include "filemanager/display/LHPathControl.h"
#include "filemanager/display/LHPathSelectorButton.h"
#include "filemanager/display/LHSegmentedControl.h"
#include "filemanager/model/LHUserDefaults.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/model/WorkspaceExtras.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSlider>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace tabscontent {

// Zoom In's and Zoom Out's step, of the icon zoom's range from 0 to 1.
constexpr double ZoomKeyStep = 0.1;

// Only the presence of the variable counts: set to an empty value or to 0, it still means
// sandboxed.
bool isSandboxed()
{
    return qEnvironmentVariableIsSet(LHSandboxedEnvironmentVariable);
}

// The folder a URL leads to, links followed, in trailing-slash form; empty when it is no folder.
QUrl existingFolderOf(const QUrl &url)
{
    if (!url.isLocalFile())
        return {};
    if (!platform::FileFacts::readTarget(platform::localPathWithoutTrailingSlashes(url))
             .isDirectory())
        return {};
    return URLByAppendingTrailingSlash(QUrl::fromLocalFile(url.toLocalFile()));
}

// Strips every trailing slash but never the only one, so "/a/b//" becomes "/a/b" while "/" stays
// "/".
QString pathWithoutTrailingSlash(const QUrl &url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Compares the path text alone, without touching the disk or following links, so two names of one
// folder count as different here. An empty URL matches nothing, not even another empty one.
bool sameFolder(const QUrl &a, const QUrl &b)
{
    return !a.isEmpty() && !b.isEmpty() &&
        pathWithoutTrailingSlash(a) == pathWithoutTrailingSlash(b);
}

// A window-modal folder chooser run until it answers: granted only for the asked folder itself.
bool presentOpenPanelAskingForPermissionToDirectoryURL(QWidget *window, const QUrl &folder)
{
    QFileDialog panel(window);
    // Qt's own dialog, so that the explanation can sit below the folder list.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    panel.setDirectory(folder.toLocalFile());
    const QStringList lines {
        QObject::tr("Due to app sandboxing rules, you need to grant permission to open this "
                    "directory in Quillbox."),
        QObject::tr("If you do not want to grant the app permission, press the \"Cancel\" button "
                    "to open the volume in Finder."),
        QObject::tr("You can also grant or revoke permissions for folder aliases, mounted "
                    "volumes, and jumping directories"),
        QObject::tr("from the path control button in Settings.")};
    // The panel is the label's parent and destroys it, so nothing has to delete it when the
    // function returns.
    auto *accessory = new QLabel(lines.join(QLatin1Char('\n')), &panel);
    accessory->setTextFormat(Qt::PlainText);
    accessory->setWordWrap(true);
    accessory->setMinimumSize(600, 40);
    // The explanation goes into a new row under the dialog's existing rows and spans all its
    // columns. The cast guards against a dialog whose layout is not a grid; in that case the label
    // is not added to the layout.
    if (auto *grid = qobject_cast<QGridLayout *>(panel.layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    panel.setWindowModality(Qt::WindowModal);
    // open() returns immediately, so this local loop is what makes the function wait. The finished
    // signal is connected before the panel opens, so that an answer can't be missed and leave the
    // loop running.
    QEventLoop loop;
    QObject::connect(&panel, &QDialog::finished, &loop, &QEventLoop::quit);
    panel.open();
    loop.exec();
    if (panel.result() != QDialog::Accepted || panel.selectedUrls().isEmpty())
        return false;
    const QUrl chosen = panel.selectedUrls().constFirst();
    if (sameFolder(chosen, folder))
        return true;
    // The paths differ as text, but the user may have reached the same folder through a link or
    // another spelling, so the identities of the two targets decide. The validity check keeps two
    // unreadable targets from passing as equal.
    const platform::FileIdentity a = platform::FileIdentity::ofTarget(chosen.toLocalFile());
    return a.isValid() && a == platform::FileIdentity::ofTarget(folder.toLocalFile());
}

} // namespace tabscontent

using namespace tabscontent;

// The actions that reach outside this controller, held as replaceable functions. The table is
// built on the first call and returned by mutable reference, so an entry can be swapped or emptied
// for the whole process; that is why callers here test an entry before they call it.
QBFileManagerViewController::Services &QBFileManagerViewController::services()
{
    static Services services {
        [](const QList<QUrl> &urls) {
            RVWorkspaceExtension::sharedWorkspace()->openURLsWithPreferredAppForEachURL(urls);
        },
        [] { RVSettingsWindowController::sharedSettingsWindowController()->showWindow(); },
        [] {
            RVSettingsWindowController *settings =
                RVSettingsWindowController::sharedSettingsWindowController();
            // A settings window that has not been loaded has no controls to refresh, so nothing is
            // done for it.
            if (settings->isWindowLoaded())
                settings->updateUserInterfaceControlsState();
        },
        [](const QUrl &folder) {
            return presentOpenPanelAskingForPermissionToDirectoryURL(QApplication::activeWindow(),
                                                                     folder);
        },
        [](const QList<QUrl> &urls) { showFinderGetInfoWindowsForURLs(urls); },
    };
    return services;
}

QBFileManagerViewController::QBFileManagerViewController(QObject *parent)
    : LHControlViewController(parent)
{
    m_mainWindowShowsTabBarWithOnlyOneTab = LHUserDefaults::standardUserDefaults()->boolForKey(
        QString(MainWindowShowsTabBarWithOnlyOneTabKey));
}

// Cuts the ways back into this object before it goes away. The tab restoration, the tab bar and
// the panes each hold it as a delegate, and QObject deletes children only after this body has run,
// so without these resets a child could still call a half-destroyed controller while it is being
// torn down.
QBFileManagerViewController::~QBFileManagerViewController()
{
    _unbindAllEstablishedBindings();
    if (m_tabRestoration)
        m_tabRestoration->setDelegate(nullptr);
    if (LHTabBarView *tabBar = tabBarView())
        tabBar->setDelegate(nullptr);
    for (LHFileManagerViewController *pane :
         findChildren<LHFileManagerViewController *>(QString(), Qt::FindDirectChildrenOnly))
        pane->setPaneDelegate(nullptr);
}

// Null until loadView() has made the layout manager, which is why methods that can run earlier
// test the result.
LHTabBarView *QBFileManagerViewController::tabBarView() const
{
    return m_layoutManager ? m_layoutManager->tabBarView() : nullptr;
}

LHFileManagerViewController *QBFileManagerViewController::paneOf(const TabItem *item)
{
    return item ? qobject_cast<LHFileManagerViewController *>(item->viewController()) : nullptr;
}

// ---- View ---------------------------------------------------------------------------------

QWidget *QBFileManagerViewController::loadView()
{
    QWidget *view = LHControlViewController::loadView();
    view->setObjectName(QStringLiteral("QBFileManagerViewController"));
    view->resize(700, 480);
    m_sidebarViewController = new LHSidebarFileManagerViewController(this);
    m_sidebarViewController->setShowsOpenInNewTabContextMenuItem(true);
    // Both controllers have to exist, and the toolbar controller has to know its owner, before
    // loadInContainer() receives them to fill the view. The tab bar is reached through the layout
    // manager, so its delegate can be set only after that call.
    m_toolbarController = new QBFileManagerViewControllerToolbarController(this);
    m_layoutManager = new QBFileManagerViewControllerLayoutManager(this);
    m_toolbarController->setFcViewController(this);
    QBFileManagerViewControllerInterface::loadInContainer(view, m_layoutManager,
                                                          m_toolbarController, this);
    tabBarView()->setDelegate(this);
    addFileKeys(view);
    return view;
}

namespace {

// Whether an editable text field has the keyboard (the search field, a name being edited).
bool qbTextFieldHasKeyboard()
{
    // A read-only field does not count, since nothing can be typed into it and the folder keys may
    // act while it has the focus.
    const auto *line = qobject_cast<const QLineEdit *>(QApplication::focusWidget());
    return line && !line->isReadOnly();
}

} // namespace

void QBFileManagerViewController::addFileKeys(QWidget *view)
{
    // The popover has no menu bar, and its window's responders end at the widgets: the file keys
    // and the main menu's commands (Get Info, Go to Folder, Move Items Here, Copy Path Name, which
    // are the popover window's shortcuts already; a second binding of a key would make both
    // ambiguous) go on to the shown pane's controllers, as the toolbar's buttons do. A focused
    // text field claims its own keys first. Delete and F2 are the keys Linux file managers give
    // Move to Trash and Rename; Ctrl+O and Ctrl+Down open, Alt+Up and Ctrl+Up go to the enclosing
    // folder and Ctrl+Shift+N makes a new folder, as on the desktop's file managers. A key whose
    // command cannot run now beeps.
    QBApplicationMenuBar::setCommandResponderForView(view, this);
    const std::pair<QKeySequence, const char *> keys[] = {
        {QKeySequence(QKeySequence::Copy), "copy:"},
        {QKeySequence(QKeySequence::Paste), "paste:"},
        {QKeySequence(Qt::CTRL | Qt::Key_Backspace), "moveSelectedItemsToTrash:"},
        {QKeySequence(Qt::Key_Delete), "moveSelectedItemsToTrash:"},
        {QKeySequence(Qt::Key_F2), "renameSelectedItems:"},
        {QKeySequence(Qt::CTRL | Qt::Key_O), "openDocument:"},
        {QKeySequence(Qt::CTRL | Qt::Key_Down), "openDocument:"},
        {QKeySequence(Qt::CTRL | Qt::Key_Up), "goToEnclosingFolder:"},
        {QKeySequence(Qt::ALT | Qt::Key_Up), "goToEnclosingFolder:"},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), "createNewUntitledDirectory:"},
    };
    for (const auto &[sequence, action] : keys) {
        auto *item = new QAction(view);
        item->setShortcut(sequence);
        // The shortcut works only while the view or one of its descendants has the focus, so the
        // same keys stay free in other windows and in widgets outside this view.
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        view->addAction(item);
        // A text field has no use for the keys that open, go up or make a folder, and typing
        // there must not lose the folder under it: they do nothing while one has the keyboard.
        const QByteArrayView command(action);
        const bool textFieldKeepsKey = command == "openDocument:" ||
            command == "goToEnclosingFolder:" || command == "createNewUntitledDirectory:";
        connect(item, &QAction::triggered, this,
                [this, textFieldKeepsKey, name = QString::fromLatin1(action)] {
                    if (textFieldKeepsKey && qbTextFieldHasKeyboard())
                        return;
                    if (!m_toolbarController)
                        platform::beep();
                    else
                        m_toolbarController->performActionOrBeep(name, QApplication::focusWidget());
                });
    }
    // Ctrl+F gives the keyboard to the toolbar's search field.
    auto *find = new QAction(view);
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    view->addAction(find);
    connect(find, &QAction::triggered, this, [this] {
        // With a text field already focused, Ctrl+F does nothing, not even beep, so a name being
        // edited keeps the keyboard.
        if (qbTextFieldHasKeyboard())
            return;
        if (!m_toolbarController || !m_toolbarController->focusSearchField())
            platform::beep();
    });
}

bool QBFileManagerViewController::tryToPerform(const QString &action, QObject *sender)
{
    // Returns false, without a beep, when there is no toolbar controller or no responder took the
    // action; the caller decides what a refusal means. The shortcuts above go through
    // performActionOrBeep() instead.
    return m_toolbarController && m_toolbarController->sendActionToResponders(action, sender);
}

void QBFileManagerViewController::viewDidLoad()
{
    LHControlViewController::viewDidLoad();
    if (QBApplicationMenuBar *menu = QBApplicationMenuBar::mainMenu())
        QBApplicationMenuBar::setTargetForMenuItem(menu->togglePathBarVisibilityMenuItem(), this);
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    // Brings back the visibility that togglePathControlVisibility() stored.
    if (LHPathControl *pathControl = m_layoutManager->pathControl())
        pathControl->setHidden(defaults->boolForKey(QString(PathControlHiddenKey)));

    m_tabRestoration = new QBFileManagerViewControllerTabsRestoration(
        QString::fromLatin1(QBTabsRestorationKey), this);
    // The delegate has to be set before restoring starts, because its callbacks make the tabs,
    // take down the progress view and release the queued requests.
    m_tabRestoration->setDelegate(this);
    m_tabRestoration->restoreTabDataInBackground();

    tabBarView()->registerDragTypesForSpringLoading(
        LHFileManagerViewController::preferredDragTypes());
    // One duration is read from the settings and given to the tab bar class and the pane class
    // alike, so a spring-loaded tab and a spring-loaded icon stay selected equally long. Both
    // setters are class-wide rather than tied to this controller.
    const double hold = RVSettingsWindowController::keepSpringLoadedTabSelectedDuration();
    LHTabBarView::setClassKeepSpringLoadedItemSelectedDuration(hold);
    LHFileManagerViewController::setKeepSpringLoadedItemSelectedDurationForIconView(hold);
}

void QBFileManagerViewController::relayoutInterface()
{
    LHControlViewController::relayoutInterface();
    // A layout pass can come before the view is loaded. loadView() makes the layout manager and
    // the toolbar controller together, so testing the first also covers the use of the second
    // below.
    if (!m_layoutManager || !viewIfLoaded())
        return;
    m_layoutManager->layoutAllSubviewsInContainer(viewIfLoaded());
    if (QWidget *popover = m_toolbarController->searchFieldPopoverWhenClipped())
        popover->close();
}

// ---- Host ---------------------------------------------------------------------------------

bool QBFileManagerViewController::darkModeEnabled() const
{
    std::lock_guard lock(m_darkModeLock);
    return m_darkModeEnabled;
}

void QBFileManagerViewController::setDarkModeEnabled(bool enabled)
{
    std::lock_guard lock(m_darkModeLock);
    if (m_darkModeEnabled == enabled)
        return;
    m_darkModeEnabled = enabled;
    // Leaving dark mode assigns a default-constructed palette, which drops the view's own colours
    // and lets it inherit the application's again.
    if (QWidget *view = viewIfLoaded())
        view->setPalette(enabled ? qbp_darkAppearancePalette() : QPalette());
    if (m_layoutManager)
        m_layoutManager->setDarkModeEnabled(enabled);
    if (m_toolbarController)
        m_toolbarController->setDarkModeEnabled(enabled);
    // Only the shown pane is told. The others may keep an outdated mode until
    // tabViewDidSelectTabViewItem() hands them the current one.
    if (m_selectedFileManagerViewController)
        m_selectedFileManagerViewController->setDarkModeEnabled(enabled);
}

void QBFileManagerViewController::setTitle(const QString &title)
{
    // The signal goes out only for a real change, but the toolbar gets the title on every call, so
    // a toolbar that does not show it yet catches up even when the text is the same.
    if (title != m_title) {
        m_title = title;
        Q_EMIT titleChanged(title);
    }
    if (m_layoutManager && m_layoutManager->toolbarView())
        m_layoutManager->toolbarView()->setTitle(title);
}

double QBFileManagerViewController::yOriginForSheets() const
{
    QBToolBar *toolbar = m_layoutManager ? m_layoutManager->toolbarView() : nullptr;
    if (!toolbar)
        return 0;
    // The lower edge of the toolbar in its parent's coordinates: at y 0 with a height of 38,
    // sheets start at 38. Without a toolbar they start at 0.
    return toolbar->geometry().y() + toolbar->height();
}

QUrl QBFileManagerViewController::currentDirectoryURL() const
{
    return m_selectedFileManagerViewController
        ? m_selectedFileManagerViewController->currentDirectoryURL()
        : QUrl();
}

LHFileManagementUndoManager *QBFileManagerViewController::undoManager() const
{
    return m_selectedFileManagerViewController
        ? m_selectedFileManagerViewController->fileManagementUndoManager()
        : nullptr;
}

// Tabs can be made on request only once the view exists and the saved tabs are back. The two
// service methods queue their URLs while this is false, and updateTabInformationInBackground()
// does nothing.
bool QBFileManagerViewController::isReadyForServices() const
{
    return isViewLoaded() && m_tabRestoration && !m_tabRestoration->isRestoringTabInformation();
}

void QBFileManagerViewController::updateTabInformationInBackground(bool inBackground)
{
    if (isReadyForServices())
        m_tabRestoration->updateTabInformationInBackground(inBackground);
}

QUrl QBFileManagerViewController::defaultRootDirectoryURLForNewTabs()
{
    return QBFileManagerViewControllerTabsRestoration::defaultRootDirectoryURLForNewTabs();
}

// ---- Editing session ------------------------------------------------------------------------

void QBFileManagerViewController::setInEditingSession(bool editing)
{
    // The controls are refreshed on every call, because a tab switch passes in the new pane's
    // state even when it equals the old one. The signal is sent only when the value differs.
    const bool changed = editing != m_inEditingSession;
    m_inEditingSession = editing;
    if (m_toolbarController) {
        if (QWidget *popUp = m_toolbarController->createNewTextDocumentToolbarPopUpButton())
            popUp->setEnabled(!editing);
    }
    updateAddNewTabButton();
    if (changed)
        Q_EMIT inEditingSessionChanged(editing);
}

// The button needs both conditions: no name being edited and no restoration running. Either one
// alone keeps it disabled, so the end of an editing session during restoration does not enable it
// early.
void QBFileManagerViewController::updateAddNewTabButton()
{
    if (LHTabBarView *tabBar = tabBarView())
        tabBar->setEnableAddNewTabButton(
            !m_inEditingSession &&
            !(m_tabRestoration && m_tabRestoration->isRestoringTabInformation()));
}

// ---- Actions -----------------------------------------------------------------------------

void QBFileManagerViewController::newTabAction(QObject *)
{
    // No restoration item is passed, so the tab opens on the default folder, and folderForNewTab()
    // may ask the user for one.
    makeNewTabForTabRestorationItemRevealingURLsSelect(nullptr, {}, true);
}

void QBFileManagerViewController::showSettingsWindow(QObject *)
{
    if (services().showSettingsWindow)
        services().showSettingsWindow();
}

void QBFileManagerViewController::quitContextMenuItemAction(QObject *)
{
    if (m_selectedFileManagerViewController)
        m_selectedFileManagerViewController->showAskToQuitApplicationAlert();
}

void QBFileManagerViewController::closeAction(QObject *)
{
    if (QWidget *w = window())
        w->close();
}

void QBFileManagerViewController::togglePathControlVisibility(QObject *)
{
    if (!m_layoutManager || !m_layoutManager->pathControl())
        return;
    // Stores the state the toggle below will produce, so it has to run first: a visible path bar
    // has isHidden() false, and true is saved as its coming hidden state. After the toggle the
    // same expression would save the opposite.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        !m_layoutManager->pathControl()->isHidden(), QString(PathControlHiddenKey));
    m_layoutManager->togglePathControlVisibilityInContainer(view());
}

void QBFileManagerViewController::zoomIn(QObject *)
{
    stepZoom(tabscontent::ZoomKeyStep);
}

void QBFileManagerViewController::zoomOut(QObject *)
{
    stepZoom(-tabscontent::ZoomKeyStep);
}

void QBFileManagerViewController::stepZoom(double step)
{
    // The pane's own zoom, not the slider's rounded steps: a step in and one out give back the
    // icons' size exactly. The slider follows the pane.
    LHFileManagerViewController *pane = m_selectedFileManagerViewController;
    if (!pane) {
        platform::beep();
        return;
    }
    // The clamp keeps the pane within its range: 0.5 steps to 0.6, while 0.95 stops at 1.0 instead
    // of reaching 1.05.
    pane->setZoomValue(std::clamp(pane->zoomValue() + step, 0.0, 1.0));
}

void QBFileManagerViewController::pathControlContextMenuItemAction(QObject *sender)
{
    auto *item = qobject_cast<QAction *>(sender);
    if (!item)
        return;
    // The menu item carries its folder as data and its command as the "tag" property: 2 shows the
    // info window and 1 opens a selected tab. An item without a usable URL, or with another tag,
    // does nothing.
    const QUrl url = item->data().toUrl();
    if (!url.isValid() || url.isEmpty())
        return;
    if (item->property("tag").toInt() == 2)
        showFinderGetInfoWindowForURL(url);
    else if (item->property("tag").toInt() == 1)
        performMakeNewTabServiceWithDirectoriesSelectLast({url}, true);
}

// ---- Making tabs -------------------------------------------------------------------------

QUrl QBFileManagerViewController::folderForNewTab()
{
    // Tries the sources in order: the stored default if it is still a folder, then a folder
    // recovered from its file reference, then the user's choice. A stored default that is merely
    // gone leads on quietly, while a failure to read one beeps and reports the error before the
    // user is asked.
    platform::Error error;
    QUrl folder =
        QBFileManagerViewControllerTabsRestoration::getDefaultRootDirectoryURLForNewTabsWithError(
            &error);
    if (!folder.isEmpty()) {
        if (platform::FileFacts::readTarget(platform::localPathWithoutTrailingSlashes(folder))
                .isDirectory())
            return folder;
        // Recovery is tried only outside the sandbox; a sandboxed run goes straight to the
        // chooser.
        if (!isSandboxed()) {
            const QUrl recovered = QBFileManagerViewControllerTabsRestoration::
                attemptToRecoverDefaultRootDirectoryURLForNewTabsFromFileReferenceURLOrNil();
            if (!recovered.isEmpty())
                return recovered;
        }
        return _doAskUserToChooseDefaultDirectoryForNewTabsInOpenPanel();
    }
    platform::beep();
    if (error)
        platform::Alert::presentError(error, window());
    else
        qWarning("Unexpected error. Failed to get directory for new tab.");
    return _doAskUserToChooseDefaultDirectoryForNewTabsInOpenPanel();
}

QUrl QBFileManagerViewController::_doAskUserToChooseDefaultDirectoryForNewTabsInOpenPanel()
{
    for (;;) {
        const QUrl chosen = QBDirectoryForNewTabsDoesNotExistErrorHandler::
            showOpenPanelAskingTheUserToChooseDefaultDirectoryForNewTabs();
        if (chosen.isEmpty()) {
            platform::beep();
            continue;
        }
        // Storing answers no, without an error, for the folder that already is the default:
        // that folder counts as chosen, or choosing it would ask again for ever.
        const bool isCurrentDefault = sameFolder(
            chosen,
            QBFileManagerViewControllerTabsRestoration::defaultRootDirectoryURLForNewTabs());
        platform::Error error;
        if (isCurrentDefault ||
            QBFileManagerViewControllerTabsRestoration::setDefaultRootDirectoryURLForNewTabsError(
                chosen, &error)) {
            // Runs both for a newly stored folder and for the default chosen again, so an open
            // settings window shows the folder that is about to be used.
            if (services().settingsDidChangeDefaultFolder)
                services().settingsDidChangeDefaultFolder();
            return URLByAppendingTrailingSlash(chosen);
        }
        platform::beep();
        if (error)
            platform::Alert::presentError(error, window());
    }
}

// Makes a tab with its pane and adds it to the bar. The folder comes from `item`, or from
// folderForNewTab() when the item is null or its folder is empty; null is returned when there is
// no tab bar or no folder. `urls` are the files the pane should reveal. With `select` false the
// shared controls stay with the tab that has them, which suits callers adding several tabs in a
// row.
TabItem *QBFileManagerViewController::makeNewTabForTabRestorationItemRevealingURLsSelect(
    const std::shared_ptr<QBDirectoryTabItemRestoration> &item, const QList<QUrl> &urls,
    bool select)
{
    LHTabBarView *tabBar = tabBarView();
    if (!tabBar)
        return nullptr;
    QUrl folder = item ? item->directoryURL() : QUrl();
    if (folder.isEmpty())
        folder = folderForNewTab();
    if (folder.isEmpty())
        return nullptr;

    std::shared_ptr<QBDirectoryTabItemRestoration> restoration =
        item ? item : std::make_shared<QBDirectoryTabItemRestoration>(folder);
    // Restored items come from the saved list and are already in it; adding them again would give
    // the same folder two entries. New items have to be added here, or the tab would be missing
    // from the next saved list.
    if (!restoration->wasRestored() && m_tabRestoration)
        m_tabRestoration->addRestorationTabItem(restoration);

    LHFileManagerViewController *pane =
        LHFileManagerViewController::initWithURLNoteURLsForShowInFileViewer(folder, urls, this);
    pane->setCanUserQuitAppFromContextMenu(true);
    pane->setCanShowSettingsFromContextMenu(true);
    pane->setCanCreateDirectories(true);
    pane->setCanTrashFiles(true);
    pane->setCanCreateTextFiles(true);
    pane->setCanShowQuicklookPreviewPanel(true);
    pane->setCanCreateAliasFiles(true);
    pane->setAllowFileOperationsOnHiddenItems(true);
    pane->setCanOpenDirectoriesInNewTabs(true);
    pane->setShowsGoToFolderMenuItemInContextMenu(true);
    pane->setCanOpenAliasFolderDirectly(true);
    pane->setPaneDelegate(this);

    // The delegate methods find a tab's pane and restoration object through the item, so both are
    // attached before the item goes to the bar. The restoration object is bound to the pane first
    // as well, so folder changes are followed from the moment the tab is in use.
    auto *tab = new TabItem(QVariant(), this);
    setDirectoryRestorationObject(tab, restoration);
    tab->setViewController(pane);
    tab->setView(pane->view());
    restoration->bindDirectoryURLToViewController(pane);
    tabBar->addTabViewItem(tab);
    if (select)
        tabBar->selectTabViewItem(tab);
    return tab;
}

// ---- Switching tabs ------------------------------------------------------------------------

bool QBFileManagerViewController::tabViewShouldSelectTabViewItem(LHTabBarView *, TabItem *)
{
    // Switching tabs would take the shared controls away from a pane whose name field is still
    // being edited, so the selection is refused until the session ends.
    return !m_inEditingSession;
}

void QBFileManagerViewController::tabViewWillSelectTabViewItem(LHTabBarView *, TabItem *item)
{
    // m_selectedFileManagerViewController still names the old pane here, since it changes only in
    // tabViewDidSelectTabViewItem(). Selecting the shown tab again leaves everything attached.
    LHFileManagerViewController *outgoing = m_selectedFileManagerViewController;
    if (!outgoing || paneOf(item) == outgoing)
        return;
    // The old pane saves its state while its controls are still connected. After that it has to
    // release every shared control, or two panes would drive the same search field, path bar and
    // slider once the next one is attached.
    outgoing->updateRestorableState();
    outgoing->setNavigationSegmentedControl(nullptr);
    outgoing->setViewTypeSegmentedControl(nullptr);
    outgoing->setArrangeFilesPullDownButton(nullptr);
    outgoing->setSearchField(nullptr);
    outgoing->setPathControl(nullptr);
    outgoing->setPathSelectorButton(nullptr);
    outgoing->setProgressIndicator(nullptr);
    outgoing->setZoomSlider(nullptr);
    outgoing->setAttachedSidebarViewController(nullptr);
    if (m_sidebarViewController)
        m_sidebarViewController->setDelegate(nullptr);
    outgoing->setSharePopUpButton(nullptr);
    _unbindAllEstablishedBindings();
}

void QBFileManagerViewController::tabViewDidSelectTabViewItem(LHTabBarView *, TabItem *item)
{
    // A tab without a pane clears the selection and leaves the controls unattached. Otherwise this
    // mirrors tabViewWillSelectTabViewItem(): a control handed over here has to be released there
    // too, so a new shared control needs a line in both.
    m_selectedFileManagerViewController = paneOf(item);
    LHFileManagerViewController *pane = m_selectedFileManagerViewController;
    if (!pane)
        return;
    QBFileManagerViewControllerToolbarController *toolbar = m_toolbarController;
    pane->setAttachedSidebarViewController(m_sidebarViewController);
    pane->setNavigationSegmentedControl(toolbar->navigationSegmentedControl());
    pane->setViewTypeSegmentedControl(toolbar->viewTypeSegmentedControl());
    // The segmented control still shows the previous tab's view type, so it is set from the new
    // pane.
    if (LHSegmentedControl *viewTypes = toolbar->viewTypeSegmentedControl())
        viewTypes->setSelectedSegment(pane->viewType());
    pane->setArrangeFilesPullDownButton(toolbar->arrangeFilesPullDownButton());
    pane->setSearchField(toolbar->searchField());
    pane->setPathControl(m_layoutManager->pathControl());
    pane->setPathSelectorButton(toolbar->pathSelectorButton());
    pane->setProgressIndicator(m_layoutManager->progressIndicator());
    pane->setZoomSlider(m_layoutManager->zoomSlider());
    pane->setSharePopUpButton(toolbar->shareItemsToolbarButton());
    // The path bar and the path button keep the last tab's folder until they are given this one.
    // An empty folder is not passed on, so they are not blanked.
    const QUrl current = pane->currentDirectoryURL();
    if (!current.isEmpty()) {
        if (m_layoutManager->pathControl())
            m_layoutManager->pathControl()->setURL(current);
        if (toolbar->pathSelectorButton())
            toolbar->pathSelectorButton()->setURL(current);
    }
    // The mode may have changed while this tab was in the background, since setDarkModeEnabled()
    // reaches only the selected pane.
    pane->setDarkModeEnabled(darkModeEnabled());
    _establishBindingsWithSelectedFileManagerViewController(pane);
}

void QBFileManagerViewController::_establishBindingsWithSelectedFileManagerViewController(
    LHFileManagerViewController *pane)
{
    // Zoom slider <-> the pane's zoom value (0 to 1 over the slider's range).
    if (QSlider *slider = m_layoutManager->zoomSlider()) {
        const auto toSlider = [slider](double zoom) {
            // Without the blocker the rounded slider position would come back as a new zoom value.
            // On a slider from 0 to 100, a zoom of 0.333 is shown as 33, and the pane would be
            // reset to 0.33.
            const QSignalBlocker blocker(slider);
            slider->setValue(slider->minimum() +
                             qRound(zoom * (slider->maximum() - slider->minimum())));
        };
        toSlider(pane->zoomValue());
        m_bindings << connect(pane, &LHFileManagerViewController::zoomValueChanged, slider,
                              toSlider);
        m_bindings << connect(slider, &QSlider::valueChanged, pane, [slider, pane](int value) {
            // Turns the position back into a fraction of the range: on a slider from 0 to 100,
            // position 25 gives 0.25. The test avoids a division by zero when both ends are equal.
            const int range = slider->maximum() - slider->minimum();
            if (range > 0)
                pane->setZoomValue(double(value - slider->minimum()) / range);
        });
    }
    // The current value is copied before the signal is connected, here and for the two bindings
    // below, because a signal reports only later changes and the window would otherwise keep the
    // previous tab's title, editing state and status text.
    setTitle(pane->title());
    m_bindings << connect(pane, &LHFileManagerViewController::titleChanged, this,
                          &QBFileManagerViewController::setTitle);
    setInEditingSession(pane->inEditingSession());
    m_bindings << connect(pane, &LHFileManagerViewController::inEditingSessionChanged, this,
                          &QBFileManagerViewController::setInEditingSession);
    if (QBStringValueLabel *label = m_layoutManager->selectionStatusDisplayLabel()) {
        label->setStringValue(pane->selectionStatusDisplayString());
        m_bindings << connect(pane,
                              &LHFileManagerViewController::selectionStatusDisplayStringChanged,
                              label, &QBStringValueLabel::setStringValue);
    }
}

void QBFileManagerViewController::_unbindAllEstablishedBindings()
{
    // Only the connections recorded in m_bindings are cut, so others between the same objects
    // survive. Any binding to the selected pane has to be added to that list, or it would go on
    // updating the shared controls after a tab switch.
    for (const QMetaObject::Connection &binding : std::as_const(m_bindings))
        disconnect(binding);
    m_bindings.clear();
}

// ---- Closing, removing and moving tabs ---------------------------------------------------------

bool QBFileManagerViewController::tabViewCanCloseTabViewItem(LHTabBarView *tabView, TabItem *)
{
    // The last tab can't be closed from the bar, so the window always keeps a pane that way, and
    // no tab is closed during an editing session.
    return tabView->numberOfTabViewItems() >= 2 && !m_inEditingSession;
}

bool QBFileManagerViewController::tabViewCanBeginDraggingTabViewItem(LHTabBarView *tabView,
                                                                     TabItem *)
{
    return tabView->numberOfTabViewItems() >= 2 && !m_inEditingSession;
}

void QBFileManagerViewController::tabViewWillCloseTabViewItem(LHTabBarView *, TabItem *item)
{
    // The pane gets to wind down while its tab is still in place; the objects themselves are
    // released in tabViewDidCloseTabViewItem().
    if (LHFileManagerViewController *pane = paneOf(item))
        pane->prepareForDeallocation();
}

void QBFileManagerViewController::tabViewDidCloseTabViewItem(LHTabBarView *, TabItem *item)
{
    if (!item)
        return;
    m_layoutManager->informLayoutManagerOfTabItemRemoval(item);
    if (auto restoration = directoryRestorationObject(item); restoration && m_tabRestoration)
        m_tabRestoration->removeRestorationTabItem(restoration);
    LHFileManagerViewController *pane = paneOf(item);
    // Holds only when no other tab has taken the selection. The pointer has to be cleared before
    // the pane is deleted, because most methods here use it after a mere null test.
    if (pane == m_selectedFileManagerViewController) {
        _unbindAllEstablishedBindings();
        m_selectedFileManagerViewController = nullptr;
    }
    // The bar is still in the middle of its own call with this item, so the deletion waits for the
    // event loop. The pane loses its delegate at once, so it sends no requests in the meantime.
    item->deleteLater();
    if (pane) {
        pane->setPaneDelegate(nullptr);
        pane->deleteLater();
    }
}

void QBFileManagerViewController::_doMurderFileManagerViewController(
    LHFileManagerViewController *pane)
{
    LHTabBarView *tabBar = tabBarView();
    // The index is taken before the tab is removed, because the restoration list has the same
    // order as the bar and its entry is removed by that index further down.
    const qint64 index = tabBar ? tabBar->indexOfTabViewItemForViewController(pane) : -1;
    // A pane that has no tab is only silenced and wound down. There is no tab or list entry to
    // remove, and the pane is not deleted here.
    if (index < 0) {
        pane->setPaneDelegate(nullptr);
        pane->prepareForDeallocation();
        return;
    }
    pane->prepareForDeallocation();
    pane->setPaneDelegate(nullptr);
    TabItem *item = tabBar->tabViewItemAtIndex(index);
    // Another tab taking the selection detaches the controls from this pane on the way.
    tabBar->removeTabViewItem(item);
    // When the removed tab was the only one, no other tab took the selection, so the bindings and
    // the pointer still refer to this pane and are cleared by hand.
    if (pane == m_selectedFileManagerViewController) {
        _unbindAllEstablishedBindings();
        m_selectedFileManagerViewController = nullptr;
    }
    m_layoutManager->informLayoutManagerOfTabItemRemoval(item);
    if (m_tabRestoration)
        m_tabRestoration->removeRestorationTabItemAtIndex(index);
    // This is reached from a request the pane itself made, so the pane's own code is still on the
    // call stack; deleting it directly would return into a destroyed object.
    item->deleteLater();
    pane->deleteLater();
}

bool QBFileManagerViewController::tabViewCanMoveTabViewItemFromIndexToIndex(LHTabBarView *,
                                                                            TabItem *, quint64,
                                                                            quint64)
{
    return true;
}

void QBFileManagerViewController::tabViewDidMoveTabViewItemFromIndexToIndex(LHTabBarView *,
                                                                            TabItem *item,
                                                                            quint64 from,
                                                                            quint64 to)
{
    if (!m_tabRestoration)
        return;
    // The largest quint64 value stands for no earlier position: the tab was not in this bar
    // before, so its restoration item is only inserted at `to`.
    if (from == quint64(-1)) {
        if (auto restoration = directoryRestorationObject(item))
            m_tabRestoration->insertRestorationTabItemAtIndex(restoration, qsizetype(to));
        return;
    }
    const auto moved = m_tabRestoration->restorationTabItemForTabAtIndex(qsizetype(from));
    if (!moved)
        return;
    // The entry is taken out before it is put back, so `to` counts in the shortened list. Moving A
    // from 0 to 2 in A B C leaves B C, and the insertion at 2 gives B C A, the order of the tabs.
    m_tabRestoration->removeRestorationTabItemAtIndex(qsizetype(from));
    m_tabRestoration->insertRestorationTabItemAtIndex(moved, qsizetype(to));
}

// ---- Tab bar visibility and menu ------------------------------------------------------------

void QBFileManagerViewController::tabViewDidChangeNumberOfTabViewItems(LHTabBarView *tabView)
{
    const qint64 count = tabView->numberOfTabViewItems();
    const bool hidden = tabView->isTabBarHidden();
    // Toggles only when the present state is wrong: two or more tabs need the bar shown, one tab
    // hides it unless the user wants it kept, and an empty bar is shown. Going from one tab to two
    // with a hidden bar toggles it; a third tab finds it visible and changes nothing.
    if ((count >= 2 && hidden) ||
        (count == 1 && !hidden && !m_mainWindowShowsTabBarWithOnlyOneTab) || (count == 0 && hidden))
        tabView->toggleTabBar();
}

bool QBFileManagerViewController::validateToggleTabBarActionForTabView(LHTabBarView *tabView)
{
    // With two or more tabs the bar has to stay visible, so the command is offered only below
    // that.
    return tabView->numberOfTabViewItems() < 2;
}

void QBFileManagerViewController::tabViewDidToggleTabBar(LHTabBarView *tabView, bool tabBarHidden)
{
    // The choice is stored for a single tab only. Showing the bar because a second tab arrived is
    // automatic and must not overwrite what the user prefers for one.
    if (tabView->numberOfTabViewItems() != 1)
        return;
    m_mainWindowShowsTabBarWithOnlyOneTab = !tabBarHidden;
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        m_mainWindowShowsTabBarWithOnlyOneTab, QString(MainWindowShowsTabBarWithOnlyOneTabKey));
}

std::optional<QMenu *> QBFileManagerViewController::tabViewMenuForEventOnTabViewItem(
    LHTabBarView *tabView, const QPointF &globalPosition, TabItem *item)
{
    // Returns an engaged optional that holds a null menu, which answers that there is no menu at
    // all. An empty optional would bring up the bar's own menu instead, hence the cast.
    if (m_inEditingSession || !m_tabRestoration)
        return static_cast<QMenu *>(nullptr);
    return m_layoutManager->tabViewMenuForEventOnTabViewItem(tabView, globalPosition, item);
}

void QBFileManagerViewController::addNewTabToTabView(LHTabBarView *)
{
    newTabAction();
}

// ---- Pane requests ---------------------------------------------------------------------------

void QBFileManagerViewController::openSelectedFilesFileMangerViewController(
    const QList<QUrl> &urls, LHFileManagerViewController *)
{
    if (services().openURLs)
        services().openURLs(urls);
}

void QBFileManagerViewController::userRequestedPreferencesInterfaceFromFileManagerViewController(
    LHFileManagerViewController *)
{
    showSettingsWindow();
}

void QBFileManagerViewController::currentDirectoryWasRemovedFileMangerViewController(
    const QUrl &url, LHFileManagerViewController *pane)
{
    bool recovered;
    // A lost root can only be found again through its file reference. A lost subfolder has a
    // second chance, going back to the nearest folder in the history that still exists, and the ||
    // tries that only after the reference has failed.
    if (sameFolder(url, pane->rootURL()))
        recovered = pane->handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible();
    else
        recovered = pane->handleCurrentDirectoryErrorByResolvingFileReferenceURLIfPossible() ||
            pane->handleCurrentDirectoryErrorByGoingBackToNearestExistingDirectoryOnNavigationStackPossible();
    if (!recovered)
        _doHandleFileManagerCurrentOrRootDirectoryRemoval(url, pane);
}

void QBFileManagerViewController::rootDirectoryWasRemovedFileMangerViewController(
    const QUrl &rootURL, LHFileManagerViewController *pane)
{
    // First looks for the root where it may have moved to, then tries to make the current folder
    // the new root. The tab is given up only when both fail.
    if (pane->handleRootDirectoryErrorByResolvingFileReferenceURLIfPossible() ||
        pane->handleRootDirectoryURLRemovedByMakingCurrentDirectoryNewRootIfPossible())
        return;
    _doHandleFileManagerCurrentOrRootDirectoryRemoval(rootURL, pane);
}

void QBFileManagerViewController::_doHandleFileManagerCurrentOrRootDirectoryRemoval(
    const QUrl &url, LHFileManagerViewController *pane)
{
    LHTabBarView *tabBar = tabBarView();
    // The count is taken before the pane is removed, so it includes the lost tab: above 1 means
    // another tab remains and no replacement is needed, while 1 means the window would be left
    // empty.
    const qint64 count = tabBar ? tabBar->numberOfTabViewItems() : 0;
    _doMurderFileManagerViewController(pane);
    if (count > 1)
        return;
    // The replacement depends on which folder vanished. If it was the default for new tabs,
    // opening that default again would fail as well, so the user is told and the default is
    // settled first.
    if (sameFolder(
            url, QBFileManagerViewControllerTabsRestoration::defaultRootDirectoryURLForNewTabs())) {
        QBDirectoryForNewTabsDoesNotExistErrorHandler::
            showDefaultFolderForNewTabsDoesNotExistErrorAlert();
        // Setting an empty URL drops the vanished default. The check below then finds out whether
        // there is an existing default after that, and the user is asked only if there is none.
        QBFileManagerViewControllerTabsRestoration::setDefaultRootDirectoryURLForNewTabs(QUrl());
        QUrl folder;
        if (QBFileManagerViewControllerTabsRestoration::doesDefaultDirectoryForNewTabsExistAtPath())
            folder =
                QBFileManagerViewControllerTabsRestoration::defaultRootDirectoryURLForNewTabs();
        else
            folder = _doAskUserToChooseDefaultDirectoryForNewTabsInOpenPanel();
        if (folder.isEmpty()) {
            qWarning("Unexpected error. User should go to settings and set a default folder for "
                     "new tabs.");
            return;
        }
        makeNewTabForTabRestorationItemRevealingURLsSelect(
            std::make_shared<QBDirectoryTabItemRestoration>(folder), {}, true);
        return;
    }
    makeNewTabForTabRestorationItemRevealingURLsSelect(nullptr, {}, true);
}

std::optional<bool> QBFileManagerViewController::
    shouldAttemptToOpenClickedURLWithoutReadPermissionsInFileManagerViewController(
        const QUrl &url, LHFileManagerViewController *)
{
    // An answer is given in every case; without the service it is false, so permission counts as
    // refused.
    return services().askPermissionForFolder ? services().askPermissionForFolder(url) : false;
}

void QBFileManagerViewController::performOpenNewTabActionForDirectoryURLsFileMangerViewController(
    const QList<QUrl> &urls, LHFileManagerViewController *)
{
    // The tabs are added unselected and only the last one is selected afterwards, so the shared
    // controls move once instead of once for each folder.
    for (const QUrl &url : urls)
        makeNewTabForTabRestorationItemRevealingURLsSelect(
            std::make_shared<QBDirectoryTabItemRestoration>(url), {}, false);
    if (LHTabBarView *tabBar = tabBarView())
        tabBar->selectTabViewItem(tabBar->lastTabViewItem());
}

void QBFileManagerViewController::
    performOpenNewWindowActionForDirectoryURLsFileMangerViewController(
        const QList<QUrl> &, LHFileManagerViewController *)
{ }

// ---- Services --------------------------------------------------------------------------------

int QBFileManagerViewController::makeUnselectedTabsForFolders(const QList<QUrl> &urls)
{
    // Counts the tabs really made, so the caller can tell a request that held no usable folder
    // from one that added something.
    int made = 0;
    for (const QUrl &url : urls) {
        // Only folders become tabs: a file handed in from outside is no pane's root.
        const QUrl folder = existingFolderOf(url);
        if (folder.isEmpty())
            continue;
        if (makeNewTabForTabRestorationItemRevealingURLsSelect(
                std::make_shared<QBDirectoryTabItemRestoration>(folder), {}, false))
            ++made;
    }
    return made;
}

void QBFileManagerViewController::performMakeNewTabServiceWithDirectoriesSelectLast(
    const QList<QUrl> &urls, bool selectLast)
{
    // Before the saved tabs are back, the folders only join one flat queue. `selectLast` is not
    // kept with them: the queue's handler selects the last tab whenever it has made at least one.
    if (!isReadyForServices()) {
        if (!m_pendingMakeNewTabsDirectories)
            m_pendingMakeNewTabsDirectories = QList<QUrl>();
        m_pendingMakeNewTabsDirectories->append(urls);
        return;
    }
    makeUnselectedTabsForFolders(urls);
    if (selectLast)
        tabBarView()->selectTabViewItem(tabBarView()->lastTabViewItem());
}

void QBFileManagerViewController::_doMakeTabsForPendingNewTabServiceRequests()
{
    if (!m_pendingMakeNewTabsDirectories)
        return;
    // The queue is copied and cleared before any tab is made, so a request that arrives meanwhile
    // starts a new queue instead of changing the list being walked.
    const QList<QUrl> pending = *m_pendingMakeNewTabsDirectories;
    m_pendingMakeNewTabsDirectories.reset();
    if (makeUnselectedTabsForFolders(pending) > 0)
        tabBarView()->selectTabViewItem(tabBarView()->lastTabViewItem());
}

void QBFileManagerViewController::performShowInQuillboxPlusServiceWithURLs(const QList<QUrl> &urls)
{
    if (!isReadyForServices()) {
        if (!m_pendingShowInQuillboxPlusURLs)
            m_pendingShowInQuillboxPlusURLs = QList<QList<QUrl>>();
        // Each request is kept as its own list, unlike the folder queue, so that later each one is
        // grouped and given its selection separately.
        m_pendingShowInQuillboxPlusURLs->append(urls);
        return;
    }
    _doPerformShowInQuillboxPlusServiceWithURLs(urls);
}

void QBFileManagerViewController::_doPerformPendingShowInQuillboxPlusServiceRequests()
{
    if (!m_pendingShowInQuillboxPlusURLs)
        return;
    const QList<QList<QUrl>> pending = *m_pendingShowInQuillboxPlusURLs;
    m_pendingShowInQuillboxPlusURLs.reset();
    for (const QList<QUrl> &urls : pending)
        _doPerformShowInQuillboxPlusServiceWithURLs(urls);
}

// Shows files by selecting them in tabs that already have their parent folder open, and opens new
// tabs for the folders where that fails. Non-local URLs are ignored.
void QBFileManagerViewController::_doPerformShowInQuillboxPlusServiceWithURLs(
    const QList<QUrl> &urls)
{
    LHTabBarView *tabBar = tabBarView();
    // Grouped by parent folder, in the order the folders first appear.
    QList<QUrl> keys;
    QHash<QUrl, QList<QUrl>> groups;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        // Rebuilding the URL from the path and giving every parent a trailing slash makes equal
        // folders equal hash keys: /home/a/x.txt and /home/a/y.txt both land under /home/a/ and
        // share one tab.
        const QUrl file = QUrl::fromLocalFile(url.toLocalFile());
        const QUrl parent = URLByDeletingLastPathComponent(URLByDeletingTrailingSlash(file));
        if (parent.isEmpty())
            continue;
        const QUrl key = URLByAppendingTrailingSlash(parent);
        if (!groups.contains(key))
            keys.append(key);
        groups[key].append(file);
    }

    TabItem *found = nullptr;
    QList<QUrl> remaining;
    for (const QUrl &key : std::as_const(keys)) {
        bool handled = false;
        // The search does not stop at a match: every tab showing this folder selects the files,
        // and `found` ends as the last of them. A folder is handled only if some pane accepted the
        // selection; being open in a tab is not enough.
        for (TabItem *tab : tabBar->tabViewItems()) {
            const auto restoration = directoryRestorationObject(tab);
            LHFileManagerViewController *pane = paneOf(tab);
            if (!restoration || !pane || !sameFolder(restoration->directoryURL(), key))
                continue;
            if (pane->attemptToSelectURLs(groups.value(key))) {
                handled = true;
                found = tab;
            }
        }
        if (!handled)
            remaining.append(key);
    }
    // An existing tab is brought forward only when no new tab is needed; otherwise the selection
    // is left to the new tabs below.
    if (remaining.isEmpty()) {
        if (found)
            tabBar->selectTabViewItem(found);
        return;
    }
    const qsizetype n = remaining.size();
    for (qsizetype count = 0; count < n; ++count) {
        const QUrl &key = remaining.at(count);
        const QList<QUrl> files = groups.value(key);
        // Only a sandboxed run tests whether the folder can be read, on the path in its file
        // system encoding. Lack of permission can be cured by asking; other errors are reported
        // and the folder is skipped.
        if (isSandboxed() &&
            ::access(platform::encodeFileName(key.toLocalFile()).constData(), R_OK) != 0) {
            if (errno != EACCES) {
                platform::beep();
                const int code = errno;
                platform::Alert::presentError(
                    platform::Error(QString::fromLatin1(platform::PosixErrorDomain), code,
                                    QString::fromLocal8Bit(strerror(code))),
                    window());
                continue;
            }
            platform::beep();
            // When permission is refused or can't be asked for, the files are handed to the
            // outside file viewer instead, and the loop goes on to the next folder.
            if (!services().askPermissionForFolder || !services().askPermissionForFolder(key)) {
                if (services().revealInFileViewer)
                    services().revealInFileViewer(files);
                continue;
            }
        }
        // Only the last folder's tab is selected: with three folders, count + 1 >= n is false for
        // 0 and 1 and true for 2.
        makeNewTabForTabRestorationItemRevealingURLsSelect(
            std::make_shared<QBDirectoryTabItemRestoration>(key), files, count + 1 >= n);
    }
}

// ---- Tabs restoration ------------------------------------------------------------------------

void QBFileManagerViewController::tabsRestorationWillBeginRestoringTabInformation(
    QBFileManagerViewControllerTabsRestoration *)
{
    // No tabs may be added by hand while the saved ones are coming back;
    // tabsRestorationDidFinishRestoringTabInformation() enables the button again.
    if (LHTabBarView *tabBar = tabBarView())
        tabBar->setEnableAddNewTabButton(false);
    m_layoutManager->showRestoringTabsProgressViewInContainer(view());
}

void QBFileManagerViewController::tabsRestorationDidRestoreItem(
    QBFileManagerViewControllerTabsRestoration *,
    const std::shared_ptr<QBDirectoryTabItemRestoration> &item)
{
    // The item comes from the saved list, so its tab reuses it, and it is left unselected so that
    // restoring does not switch from pane to pane.
    makeNewTabForTabRestorationItemRevealingURLsSelect(item, {}, false);
}

void QBFileManagerViewController::tabsRestorationDidFinishRestoringTabInformation(
    QBFileManagerViewControllerTabsRestoration *)
{
    m_layoutManager->killRestoringTabsProgressView();
    // Nothing came back, so a first tab is opened on the default folder. This has to come before
    // the queued requests, whose tabs would otherwise make the count non-zero.
    if (tabBarView()->numberOfTabViewItems() == 0)
        makeNewTabForTabRestorationItemRevealingURLsSelect(nullptr, {}, true);
    if (!m_inEditingSession)
        tabBarView()->setEnableAddNewTabButton(true);
    // The queued folders come first and the files to show second, so a file request can use a tab
    // just opened for its folder, and its selection is the one that lasts.
    _doMakeTabsForPendingNewTabServiceRequests();
    _doPerformPendingShowInQuillboxPlusServiceRequests();
}
