/*
 * Ties the toolbar identifiers of the settings window to factories, each of which builds one pane
 * when called and returns it as an RVSettingsPane pointer that owns it. The caller is handed the
 * pane through that interface alone, so adding a pane means adding its class and one registration
 * here.
 */
#include "documents/settings/RVSettingsPanes.h"

#include "documents/settings/RVSettingsGeneralViewController.h"
#include "documents/settings/RVSettingsOpenFileTypesViewController.h"
#include "documents/settings/RVSettingsSetGlobalHotKeyToOpenViewController.h"
#include "documents/settings/RVSettingsSidebarPreferencesViewController.h"
#include "documents/settings/RVSettingsTextEditorViewController.h"
#include "documents/settings/RVSettingsWindowController.h"

void registerSettingsPanes()
{
    using Pane = std::unique_ptr<RVSettingsPane>;
    RVSettingsWindowController::registerPaneForIdentifier(
        QString::fromLatin1(GeneralToolbarItemID), [](RVSettingsWindowController *window) -> Pane {
            return std::make_unique<RVSettingsGeneralViewController>(window);
        });
    RVSettingsWindowController::registerPaneForIdentifier(
        QString::fromLatin1(FileTypesToolbarItemID), [](RVSettingsWindowController *) -> Pane {
            // Built with no Qt parent, so the returned pointer starts out as the pane's only
            // owner; with a parent as well, two owners could each delete it.
            return std::make_unique<RVSettingsOpenFileTypesViewController>();
        });
    RVSettingsWindowController::registerPaneForIdentifier(
        QString::fromLatin1(SidebarPrefsToolbarItemID), [](RVSettingsWindowController *) -> Pane {
            return std::make_unique<RVSettingsSidebarPreferencesViewController>();
        });
    RVSettingsWindowController::registerPaneForIdentifier(
        QString::fromLatin1(GlobalHotKeyToolbarItemID),
        [](RVSettingsWindowController *window) -> Pane {
            // The window goes in as the parent window controller, not as the Qt parent, which
            // stays null. The pane uses it as the sender of its notifications.
            return std::make_unique<RVSettingsSetGlobalHotKeyToOpenViewController>(window);
        });
    RVSettingsWindowController::registerPaneForIdentifier(
        QString::fromLatin1(TextEditorToolbarItemID), [](RVSettingsWindowController *) -> Pane {
            return std::make_unique<RVSettingsTextEditorViewController>();
        });
}
