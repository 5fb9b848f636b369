// The one settings window: a toolbar of six panes, the chosen pane shown in a scroll view that the
// window fits with an animation; it also reads the tab settings for the rest of the program and
// announces changes of the restore-tabs preference.
#pragma once

#include "documents/settings/QBSettingsTabsViewController.h"
#include "documents/settings/RVSettingsPane.h"
#include "shell/AppPartners.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>
#include <mutex>

class QAction;
class QActionGroup;

class QToolBar;

inline constexpr const char *GeneralToolbarItemID = "GeneralToolbarItemID";
inline constexpr const char *FileTypesToolbarItemID = "FileTypesToolbarItemID";
inline constexpr const char *SidebarPrefsToolbarItemID = "SidebarPrefsToolbarItemID";
inline constexpr const char *SettingsTabsToolbarItemID = "SettingsTabsToolbarItemID";
inline constexpr const char *GlobalHotKeyToolbarItemID = "GlobalHotKeyToolbarItemID";
inline constexpr const char *TextEditorToolbarItemID = "TextEditorToolbarItemID";

class RVSettingsWindowController : public QMainWindow,
                                   public QBSettingsTabsViewControllerDelegate,
                                   public SettingsWindowController
{
    Q_OBJECT

public:
    // Makes the pane of one toolbar identifier; called when the window loads.
    using PaneFactory =
        std::function<std::unique_ptr<RVSettingsPane>(RVSettingsWindowController *)>;

    // How long a pane takes to fade in after a switch.
    static constexpr int PaneFadeInMilliseconds = 200;

    static RVSettingsWindowController *sharedSettingsWindowController();
    // Registers the pane for `identifier` (one of the six), replacing an earlier registration;
    // takes effect for windows that load afterwards. The Tabs pane is registered from the start.
    static void registerPaneForIdentifier(const QString &identifier, PaneFactory factory);
    static void unregisterPaneForIdentifier(const QString &identifier);

    static double keepSpringLoadedTabSelectedDuration();
    static bool restoreTabsOnAppLaunch();

    // Not the shared window: for tests and screenshots.
    explicit RVSettingsWindowController(QWidget *parent = nullptr);
    ~RVSettingsWindowController() override;

    static QStringList toolbarSelectableItemIdentifiers();

    bool isWindowLoaded() const { return m_windowLoaded; }
    void showWindow() override;
    void updateUserInterfaceControlsState();
    void selectToolbarItemWithIdentifier(const QString &identifier);
    QString selectedToolbarItemIdentifier() const;
    void toolbarItemAction();

    bool darkModeEnabled() const;
    void setDarkModeEnabled(bool enabled);

    RVSettingsPane *paneForIdentifier(const QString &identifier) const;
    QBSettingsTabsViewController *tabsSettingsViewController() const;
    QAction *toolbarActionForIdentifier(const QString &identifier) const;
    QScrollArea *mainScrollView() const { return m_mainScrollView; }
    // The geometry the running (or last) fit ends on.
    QRect targetGeometry() const { return m_targetGeometry; }

    void settingsTabViewControllerDidChangeFrameSize(QBSettingsTabsViewController *pane,
                                                     const QSize &size) override;
    void settingsTabViewControllerDidChangeRestoreTabsOnAppLaunchPreference(
        QBSettingsTabsViewController *pane, bool restore) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void windowDidLoad();
    void doAnimateWindowToFitForCurrentSelectedToolbarItem();
    void _syncInterfaceWithDarkModeProperty();
    void endEditing();

    mutable std::recursive_mutex m_darkModeLock;
    bool m_darkModeEnabled = false;
    bool m_windowLoaded = false;
    bool m_firstShow = true;
    QHash<QString, std::shared_ptr<RVSettingsPane>> m_panes;
    QHash<QString, QAction *> m_actions;
    QToolBar *m_toolbar = nullptr;
    QActionGroup *m_actionGroup = nullptr;
    QPointer<QScrollArea> m_mainScrollView;
    QRect m_targetGeometry;
};
