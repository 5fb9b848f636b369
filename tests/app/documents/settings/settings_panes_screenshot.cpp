// Screenshots under Xvfb: the General, File Types, Sidebar, Hot Key and Text Editor panes and the
// column-width sheet, in the light and the dark appearance.
// Usage: scripts/xvfb-run --tray build/bin/settings_panes_screenshot DIR
#include "documents/settings/RVSetDefaultColumnViewColumnWidthSettingWindowController.h"
#include "documents/settings/RVSettingsGeneralViewController.h"
#include "documents/settings/RVSettingsPanes.h"
#include "documents/settings/RVSettingsWindowController.h"

#include "kits/filemanager/model/LHUserDefaults.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Fills the defaults store with chosen settings, opens the settings window and walks through five
// panes and the column-width sheet, once light and once dark. For each one main() selects it, lets
// settle() wait out the animation and has grab() save that part of the screen. The first picture
// that cannot be saved ends the run with exit code 1. The settings are stored before the window is
// built, so the panes start out with them.
bool grab(QWidget *window, const QString &path)
{
    QApplication::processEvents();
    // Window 0 is the whole screen, cut to the frame geometry, so the title bar and borders drawn
    // by the window manager are in the picture too.
    const QRect frame = window->frameGeometry();
    const QImage shot = window->screen()
                            ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                            .toImage();
    return shot.save(path);
}

void settle(int ms)
{
    // Only to let the fit animation and the fade finish before the picture is taken.
    QElapsedTimer clock;
    clock.start();
    // Waits by the clock and not by a state, so the caller has to pass a time longer than the
    // animation.
    fixtures::waitUntil([&] { return clock.elapsed() > ms; });
}

} // namespace

int main(int argc, char *argv[])
{
    // Set up before the application object exists, so that whatever looks up HOME from then on
    // finds the temporary folder and not the user's own settings.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    LHUserDefaults *store = LHUserDefaults::standardUserDefaults();
    store->setBoolForKey(true, QStringLiteral("OpenTxtFilesWithBuiltInEditor"));
    store->setBoolForKey(true, QStringLiteral("OpenPDFFilesWithBuiltInEditor"));
    store->setBoolForKey(true, QStringLiteral("OpenPNGFilesWithBuiltInEditor"));
    store->setBoolForKey(true, QStringLiteral("GlobalHotKeyToOpenCloseAppEnabled"));
    store->setObjectForKey(qint64(40), QStringLiteral("GlobalHotKeyToOpenCloseAppKeyCode"));
    // Two bits joined into one number: 1048576 + 524288 = 1572864.
    store->setObjectForKey(qint64((1 << 20) | (1 << 19)),
                           QStringLiteral("GlobalHotKeyToOpenCloseAppModifierFlags"));

    registerSettingsPanes();
    RVSettingsWindowController window;
    window.showWindow();
    int width = 0;
    // Finds the widest pane, skipping identifiers that have none: panes of 480, 620 and 550 give
    // 620.
    for (const QString &id : RVSettingsWindowController::toolbarSelectableItemIdentifiers())
        if (RVSettingsPane *pane = window.paneForIdentifier(id))
            width = std::max(width, pane->view()->width());
    // One width for the whole run, so that no pane is cut off.
    window.resize(width, window.height());

    const std::pair<const char *, const char *> panes[] = {
        {GeneralToolbarItemID, "general"},       {FileTypesToolbarItemID, "filetypes"},
        {SidebarPrefsToolbarItemID, "sidebar"},  {GlobalHotKeyToolbarItemID, "hotkey"},
        {TextEditorToolbarItemID, "texteditor"},
    };
    // Each round saves five panes and the sheet, which makes twelve pictures in all.
    for (const bool dark : {false, true}) {
        window.setDarkModeEnabled(dark);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const auto &[id, name] : panes) {
            window.selectToolbarItemWithIdentifier(QString::fromLatin1(id));
            settle(700);
            // The General pane in the light round becomes settings_general_light.png.
            if (!grab(&window,
                      QStringLiteral("%1/settings_%2_%3.png")
                          .arg(dir, QString::fromLatin1(name), look)))
                return 1;
        }
        // The loop ends on the Text Editor pane, but the button that opens the sheet is on the
        // General pane.
        window.selectToolbarItemWithIdentifier(QString::fromLatin1(GeneralToolbarItemID));
        settle(700);
        auto *general = dynamic_cast<RVSettingsGeneralViewController *>(
            window.paneForIdentifier(QString::fromLatin1(GeneralToolbarItemID)));
        general->changeDefaultColumnWidthInColumnViewButton()->click();
        RVSetDefaultColumnViewWidthWindow *sheet =
            general->changeDefaultColumnWidthsWindowController()->window();
        // The sheet is a window of its own, so it is handed the settings window's palette to match
        // the current appearance.
        sheet->setPalette(window.palette());
        settle(500);
        if (!grab(sheet, QStringLiteral("%1/settings_columnwidth_%2.png").arg(dir, look)))
            return 1;
        // Dismissed here so that the next round starts without a sheet over the window.
        general->changeDefaultColumnWidthsWindowController()->cancelButton()->click();
    }
    return 0;
}
