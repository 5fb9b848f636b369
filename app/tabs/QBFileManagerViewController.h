// The popover's content: a tabbed file browser. Every tab holds one pane on its own folder and
// one restorable item that follows it; the window's controls and the sidebar exist once and are
// handed to the selected tab's pane. It also serves the program's requests to open folders in new
// tabs and to show files, queued while the saved tabs come back.
#pragma once

#include "tabs/LHTabViewDelegate.h"
#include "tabs/QBFileManagerViewControllerTabsRestoration.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/display/LHControlViewController.h"

#include <QLatin1String>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class LHFileManagementUndoManager;
class LHSidebarFileManagerViewController;
class LHTabBarView;
class QAction;
class QBFileManagerViewControllerLayoutManager;
class QBFileManagerViewControllerToolbarController;
class TabItem;

inline constexpr QLatin1String
    MainWindowShowsTabBarWithOnlyOneTabKey("MainWindowShowsTabBarWithOnlyOneTab");
inline constexpr QLatin1String PathControlHiddenKey("PathControlHiddenKey");

class QBFileManagerViewController : public LHControlViewController,
                                    public LHTabViewDelegate,
                                    public LHFileManagerViewControllerDelegate,
                                    public QBFileManagerViewControllerTabsRestorationDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool inEditingSession READ inEditingSession WRITE setInEditingSession NOTIFY
                   inEditingSessionChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    // What the toolbar controller forwards its actions to.
    Q_PROPERTY(LHFileManagerViewController *selectedFileManagerViewController READ
                   selectedFileManagerViewController)

public:
    // What the program does for this controller that a test replaces: the open rule, the settings
    // window, the permission panel and the desktop's file viewer.
    struct Services
    {
        std::function<void(const QList<QUrl> &)> openURLs;
        std::function<void()> showSettingsWindow;
        // Whether the settings window is loaded, so that it shows a new default folder.
        std::function<void()> settingsDidChangeDefaultFolder;
        std::function<bool(const QUrl &folder)> askPermissionForFolder;
        std::function<void(const QList<QUrl> &)> revealInFileViewer;
    };

    explicit QBFileManagerViewController(QObject *parent = nullptr);
    ~QBFileManagerViewController() override;

    static Services &services();

    // ---- For the host ---------------------------------------------------------------------
    bool darkModeEnabled() const;
    void setDarkModeEnabled(bool enabled);
    bool inEditingSession() const { return m_inEditingSession; }
    void setInEditingSession(bool editing);
    bool mainWindowShowsTabBarWithOnlyOneTab() const
    {
        return m_mainWindowShowsTabBarWithOnlyOneTab;
    }
    QString title() const { return m_title; }
    void setTitle(const QString &title);

    QBFileManagerViewControllerLayoutManager *layoutManager() const { return m_layoutManager; }
    QBFileManagerViewControllerToolbarController *toolbarController() const
    {
        return m_toolbarController;
    }
    LHTabBarView *tabBarView() const;
    LHFileManagerViewController *selectedFileManagerViewController() const
    {
        return m_selectedFileManagerViewController;
    }
    LHSidebarFileManagerViewController *sidebarViewController() const
    {
        return m_sidebarViewController;
    }
    QBFileManagerViewControllerTabsRestoration *tabRestoration() const { return m_tabRestoration; }
    const std::optional<QList<QUrl>> &pendingMakeNewTabsDirectories() const
    {
        return m_pendingMakeNewTabsDirectories;
    }
    const std::optional<QList<QList<QUrl>>> &pendingShowInQuillboxPlusURLs() const
    {
        return m_pendingShowInQuillboxPlusURLs;
    }
    // Where sheets of the popover window attach, in the view: just below the toolbar; 0 without a
    // toolbar.
    double yOriginForSheets() const;
    QUrl currentDirectoryURL() const;
    // The selected tab's; null before the first tab.
    LHFileManagementUndoManager *undoManager() const;

    // Saves the tab list: on a background queue, or synchronously for a quit. Nothing before the
    // view loads or while saved tabs still come back.
    void updateTabInformationInBackground(bool inBackground);
    static QUrl defaultRootDirectoryURLForNewTabs();

    // Services: both wait until restoring has ended.
    void performMakeNewTabServiceWithDirectoriesSelectLast(const QList<QUrl> &urls,
                                                           bool selectLast);
    void performShowInQuillboxPlusServiceWithURLs(const QList<QUrl> &urls);

    void relayoutInterface() override;

public Q_SLOTS:
    // ---- Actions of the interface's controls and menu items ----------------------------------
    void newTabAction(QObject *sender = nullptr);
    void showSettingsWindow(QObject *sender = nullptr);
    void quitContextMenuItemAction(QObject *sender = nullptr);
    void closeAction(QObject *sender = nullptr);
    void togglePathControlVisibility(QObject *sender = nullptr);
    // Zoom In and Zoom Out: the icons a tenth of the zoom's range larger or smaller.
    void zoomIn(QObject *sender = nullptr);
    void zoomOut(QObject *sender = nullptr);
    // For a menu item: tag 2 (its "tag" property) shows the properties of the folder in its data,
    // tag 1 opens that folder in a new selected tab.
    void pathControlContextMenuItemAction(QObject *sender);

public:
    // Sends an action no widget answered on to the shown pane's controllers, as the toolbar's
    // buttons do; false when none of them answers it. The main menu's commands in the popover
    // come here.
    Q_INVOKABLE bool tryToPerform(const QString &action, QObject *sender);

    // ---- Making tabs ------------------------------------------------------------------------
    // `item` null (or without a folder) means a tab at the default folder for new tabs.
    TabItem *makeNewTabForTabRestorationItemRevealingURLsSelect(
        const std::shared_ptr<QBDirectoryTabItemRestoration> &item, const QList<QUrl> &urls,
        bool select);

    // ---- Tab bar ----------------------------------------------------------------------------
    bool tabViewShouldSelectTabViewItem(LHTabBarView *, TabItem *) override;
    void tabViewWillSelectTabViewItem(LHTabBarView *, TabItem *item) override;
    void tabViewDidSelectTabViewItem(LHTabBarView *, TabItem *item) override;
    void addNewTabToTabView(LHTabBarView *) override;
    bool tabViewCanCloseTabViewItem(LHTabBarView *, TabItem *) override;
    void tabViewWillCloseTabViewItem(LHTabBarView *, TabItem *item) override;
    void tabViewDidCloseTabViewItem(LHTabBarView *, TabItem *item) override;
    bool tabViewCanBeginDraggingTabViewItem(LHTabBarView *, TabItem *) override;
    bool tabViewCanMoveTabViewItemFromIndexToIndex(LHTabBarView *, TabItem *, quint64,
                                                   quint64) override;
    void tabViewDidMoveTabViewItemFromIndexToIndex(LHTabBarView *, TabItem *item, quint64 from,
                                                   quint64 to) override;
    std::optional<QMenu *> tabViewMenuForEventOnTabViewItem(LHTabBarView *tabView,
                                                            const QPointF &globalPosition,
                                                            TabItem *item) override;
    bool validateToggleTabBarActionForTabView(LHTabBarView *) override;
    void tabViewDidChangeNumberOfTabViewItems(LHTabBarView *tabView) override;
    void tabViewDidToggleTabBar(LHTabBarView *, bool tabBarHidden) override;

    // ---- Panes ------------------------------------------------------------------------------
    void openSelectedFilesFileMangerViewController(const QList<QUrl> &urls,
                                                   LHFileManagerViewController *pane) override;
    void userRequestedPreferencesInterfaceFromFileManagerViewController(
        LHFileManagerViewController *pane) override;
    void
    currentDirectoryWasRemovedFileMangerViewController(const QUrl &url,
                                                       LHFileManagerViewController *pane) override;
    void
    rootDirectoryWasRemovedFileMangerViewController(const QUrl &rootURL,
                                                    LHFileManagerViewController *pane) override;
    std::optional<bool>
    shouldAttemptToOpenClickedURLWithoutReadPermissionsInFileManagerViewController(
        const QUrl &url, LHFileManagerViewController *pane) override;
    void performOpenNewTabActionForDirectoryURLsFileMangerViewController(
        const QList<QUrl> &urls, LHFileManagerViewController *pane) override;
    void performOpenNewWindowActionForDirectoryURLsFileMangerViewController(
        const QList<QUrl> &urls, LHFileManagerViewController *pane) override;

    // ---- Tabs restoration -------------------------------------------------------------------
    void tabsRestorationWillBeginRestoringTabInformation(
        QBFileManagerViewControllerTabsRestoration *restoration) override;
    void tabsRestorationDidFinishRestoringTabInformation(
        QBFileManagerViewControllerTabsRestoration *restoration) override;
    void tabsRestorationDidRestoreItem(
        QBFileManagerViewControllerTabsRestoration *restoration,
        const std::shared_ptr<QBDirectoryTabItemRestoration> &item) override;

Q_SIGNALS:
    void inEditingSessionChanged(bool inEditingSession);
    void titleChanged(const QString &title);

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;

private:
    // The file keys of the popover, which has no menu bar (Ctrl+C, Ctrl+V, Ctrl+Backspace), and
    // this controller as the taker of the main menu's commands shown in this view.
    void addFileKeys(QWidget *view);
    void stepZoom(double step);
    bool isReadyForServices() const;
    QUrl folderForNewTab();
    QUrl _doAskUserToChooseDefaultDirectoryForNewTabsInOpenPanel();
    void _doMakeTabsForPendingNewTabServiceRequests();
    void _doPerformPendingShowInQuillboxPlusServiceRequests();
    void _doPerformShowInQuillboxPlusServiceWithURLs(const QList<QUrl> &urls);
    // Only existing folders (links followed) get tabs; the answer is how many were made.
    int makeUnselectedTabsForFolders(const QList<QUrl> &urls);
    void _doHandleFileManagerCurrentOrRootDirectoryRemoval(const QUrl &url,
                                                           LHFileManagerViewController *pane);
    void _doMurderFileManagerViewController(LHFileManagerViewController *pane);
    void _establishBindingsWithSelectedFileManagerViewController(LHFileManagerViewController *pane);
    void _unbindAllEstablishedBindings();
    void updateAddNewTabButton();
    static LHFileManagerViewController *paneOf(const TabItem *item);

    mutable std::recursive_mutex m_darkModeLock;
    bool m_darkModeEnabled = false;
    bool m_inEditingSession = false;
    bool m_mainWindowShowsTabBarWithOnlyOneTab = false;
    QString m_title;
    // Both are children of this controller, made with the view.
    QBFileManagerViewControllerLayoutManager *m_layoutManager = nullptr;
    QBFileManagerViewControllerToolbarController *m_toolbarController = nullptr;
    QPointer<LHFileManagerViewController> m_selectedFileManagerViewController;
    QPointer<LHSidebarFileManagerViewController> m_sidebarViewController;
    QPointer<QBFileManagerViewControllerTabsRestoration> m_tabRestoration;
    std::optional<QList<QUrl>> m_pendingMakeNewTabsDirectories;
    std::optional<QList<QList<QUrl>>> m_pendingShowInQuillboxPlusURLs;
    // The four bindings to the selected pane, dropped at every switch.
    QList<QMetaObject::Connection> m_bindings;
};
