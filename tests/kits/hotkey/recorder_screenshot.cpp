// A picture of the hot-key recorder field refusing Ctrl+Q with the conflict alert, on a real X
// server with a window manager; keys typed by xdotool. Run through take-screenshot.
#include "hotkey/LHHotKeyTextField.h"
#include "hotkey/LHHotKeyTextFieldEditor.h"
#include "platform/desktop/KeyModifiers.h"
#include "support/Wait.h"

#include <QApplication>
#include <QFormLayout>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(30000) && process.exitCode() == 0;
}

QMessageBox *shownMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillbox Plus"));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Global Hot Key"));
    auto *form = new QFormLayout(&window);
    auto *field = new LHHotKeyTextField(&window);
    field->setHotKey(LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(
        49, platform::KeyModifierCommand | platform::KeyModifierOption, {}));
    field
        ->setAutomaticallyPreventUserAndShowAlertWhenEnteringCommonHotKeyThatMayConflictWithOtherAppsAndTheSystem(
            true);
    form->addRow(QStringLiteral("Open the popover with:"), field);
    // Tall enough that the alert, centred on the window, leaves the field in sight.
    window.setGeometry(200, 150, 600, 440);
    window.show();
    window.activateWindow();
    bool ready = fixtures::waitUntil([&] { return window.isActiveWindow(); });
    field->setFocus();
    ready = ready && fixtures::waitUntil([] { return HKFieldEditor()->globalMonitor(); });
    ready = ready && xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    ready = ready && fixtures::waitUntil([] { return shownMessageBox() != nullptr; });
    if (!ready)
        std::fprintf(stderr, "the alert did not show\n");
    // The last layout and paint of both windows.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(500));

    QRect area = window.frameGeometry();
    if (QMessageBox *box = shownMessageBox())
        area = area.united(box->frameGeometry());
    area.adjust(-10, -10, 10, 10);
    const QPixmap shot =
        window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return shot.save(output) && ready ? 0 : 1;
}
