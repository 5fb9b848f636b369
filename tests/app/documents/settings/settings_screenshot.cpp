// Screenshots under Xvfb: the settings window on its Tabs pane with the slider shown and hidden,
// and the alert about a vanished default folder for new tabs.
// Usage: scripts/xvfb-run --tray build/bin/settings_screenshot DIR
#include "documents/settings/QBSettingsTabsViewController.h"
#include "documents/settings/RVSettingsWindowController.h"

#include "tabs/QBDirectoryForNewTabsDoesNotExistErrorHandler.h"

#include "kits/filemanager/model/LHUserDefaults.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Takes two pictures of the Tabs pane, before and after its pop-up is set to never, and one of the
// alert about the missing folder. The pane is driven directly from main(), but the alert holds up
// its caller, so a timer started beforehand finds it, takes the picture and closes it. A picture
// that fails, or an alert that was never caught, gives exit code 1.
bool grab(QWidget *window, const QString &path)
{
    QApplication::processEvents();
    const QRect frame = window->frameGeometry();
    QScreen *screen = window->screen();
    // Cut from the whole screen by the frame geometry, which keeps the window manager's title bar
    // and borders in the picture.
    const QImage shot =
        screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    return shot.save(path);
}

void settle(int ms)
{
    // Only to let the fit animation and the fade finish before the picture is taken.
    QElapsedTimer clock;
    clock.start();
    fixtures::waitUntil([&] { return clock.elapsed() > ms; });
}

} // namespace

int main(int argc, char *argv[])
{
    // The temporary HOME has to be in place before the application object and the defaults store
    // are created.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // Stored before the shared window is first asked for, so the pane opens with the slider at
    // this value.
    LHUserDefaults::standardUserDefaults()->setDoubleForKey(
        1.9, QString::fromLatin1(KeepSpringLoadedTabSelectedDurationKey));
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        true, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));

    auto *window = RVSettingsWindowController::sharedSettingsWindowController();
    window->resize(460, 200);
    window->showWindow();
    window->selectToolbarItemWithIdentifier(QString::fromLatin1(SettingsTabsToolbarItemID));
    settle(800);
    if (!grab(window, dir + QStringLiteral("/settings_tabs_slider.png")))
        return 1;

    QBSettingsTabsViewController *pane = window->tabsSettingsViewController();
    QComboBox *popUp = pane->keepSpringLoadedTabSelectedPolicyPopUpButton();
    // Looks the entry up by its data, so the order of the entries in the pop-up does not matter.
    popUp->setCurrentIndex(popUp->findData(int(QBSettingsTabsViewController::KeepNever)));
    // Setting the index from code does not emit the combo box's activated signal, so the action a
    // user's choice would start is called here.
    pane->keepSpringLoadedTabSelectedPolicyPopUpButtonAction();
    settle(800);
    if (!grab(window, dir + QStringLiteral("/settings_tabs_noslider.png")))
        return 1;
    window->hide();

    bool alertShot = false;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        // The alert may not be up yet at a given tick; the next one, 100 ms later, looks again.
        if (!modal || !modal->isVisible())
            return;
        // Stopped first, because settle() serves events and another tick would enter this function
        // again during the wait.
        poll.stop();
        settle(500);
        alertShot = grab(modal, dir + QStringLiteral("/alert_default_folder_moved.png"));
        // Closing the alert lets the call that opened it return, and main() with it.
        modal->close();
    });
    poll.start();
    QBDirectoryForNewTabsDoesNotExistErrorHandler::
        showDefaultFolderForNewTabsDoesNotExistErrorAlert();
    // Still false if no visible alert was ever found, or if its picture could not be saved.
    return alertShot ? 0 : 1;
}
