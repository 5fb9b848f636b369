// The application delegate: at the end of launching it creates the popover, the status item
// that toggles it and the popover's controller, keeps the global hot key in line with the
// settings, routes files handed to the program to a built-in document or a preview window, and
// lets the popover's controller save the tabs when the program quits.
#pragma once

#include "shell/AppPartners.h"
#include "shell/BaseAppDelegate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QMenu;
class QBPopoverMenuBarItemPositionSynchronizer;
class RVPopover;

inline constexpr QLatin1String
    GlobalHotKeyToOpenCloseAppEnabledKey("GlobalHotKeyToOpenCloseAppEnabled");
inline constexpr QLatin1String
    GlobalHotKeyToOpenCloseAppKeyCodeKey("GlobalHotKeyToOpenCloseAppKeyCode");
inline constexpr QLatin1String
    GlobalHotKeyToOpenCloseAppModifierFlagsKey("GlobalHotKeyToOpenCloseAppModifierFlags");

class AppDelegate : public BaseAppDelegate, public PreviewWindowControllerDelegate
{
    Q_OBJECT

public:
    explicit AppDelegate(AppPartners partners, QObject *parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching() override;
    // Creates the popover, the status item and the popover's controller, once.
    void showMenuItemExtraIcon();
    // Registers, replaces or removes the global hot key as the settings say.
    void syncWithUserDefaults() override;
    ApplicationTerminateReply applicationShouldTerminate() override;

    // A file handed to the program: its built-in document when one reads its type, else a
    // preview window (the one already showing it, if any). False when the path names no file
    // or the file cannot be shown.
    bool applicationOpenFile(const QString &path);
    // The program never makes an untitled document at launch or when activated again.
    bool applicationShouldOpenUntitledFile() const { return false; }

    void filePreviewWindowControllerDidFinish(PreviewWindowController *controller) override;

    // What the global hot key does: the same as a click on the status item.
    std::function<void()> globalHotKeyToggleTask();

    PopoverController *popoverController() const { return _popoverController.get(); }
    QBPopoverMenuBarItemPositionSynchronizer *menuBarItemPositionSynchronizer() const;
    QList<PreviewWindowController *> previewFilesWindowControllers() const;
    // The status item's context menu (the partners' when they gave one).
    QMenu *statusItemMenu() const
    {
        return partners().statusItemMenu ? partners().statusItemMenu : m_statusItemMenu.get();
    }
    QAction *quitAction() const { return m_quitAction; }

Q_SIGNALS:
    // The user chose Quit.
    void terminateRequested(QObject *sender);

private:
    struct HotKeyCombination
    {
        quint16 keyCode = 0;
        quint64 modifierFlags = 0;
        bool operator==(const HotKeyCombination &) const = default;
    };

    void keepHotKeyAfterRefusal(const HotKeyCombination &refused, const QString &reason);

    // Declared in this order so that the controller goes before the popover it works with.
    std::unique_ptr<RVPopover> m_popover;
    QBPopoverMenuBarItemPositionSynchronizer *_menuBarItemPositionSynchronizer = nullptr;
    std::unique_ptr<PopoverController> _popoverController;
    std::vector<std::unique_ptr<PreviewWindowController>> _previewFilesWindowControllers;
    std::unique_ptr<QMenu> m_statusItemMenu;
    QAction *m_quitAction = nullptr;
    // The combination this delegate registered last and holds in force.
    std::optional<HotKeyCombination> m_globalHotKey;
};
