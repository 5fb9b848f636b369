// Takes a screenshot of the font picker on a real X server, to look at: DejaVu Serif chosen, its
// Condensed Bold Italic typeface and the preview, over the private DejaVu fonts of the tests.
//   tests/kits/fontpicker/take-screenshot [OUTPUT.png]
#include "FontFixture.h"
#include "support/Wait.h"

#include "fontpicker/LHFontPickerWindowController.h"

#include <QApplication>
#include <QDialog>
#include <QPixmap>
#include <QScreen>
#include <QSettings>

#include "platform/desktop/SystemUserDefaults.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    if (!fontfixture::usePrivateFonts())
        return 1;
    QApplication app(argc, argv);
    const QString output = QString::fromLocal8Bit(argv[1]);
    platform::systemUserDefaults()->setValue(QLatin1String(LHFPKDefaultFontNameKey),
                                             QStringLiteral("DejaVuSerifCondensed-BoldItalic"));

    LHFontPickerWindowController picker;
    QDialog *window = picker.window();
    window->show();
    const bool ready = fixtures::waitUntil([&] {
        return window->isVisible() &&
            window->frameGeometry().height() > window->geometry().height() &&
            picker.browser()->previewView() && picker.setButton()->isEnabled();
    });
    if (!ready)
        std::fprintf(stderr, "the picker did not reach the state to show\n");
    // Past the delayed relayout and the last paint.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(1300));
    const QRect frame = window->frameGeometry();
    const QPixmap shot =
        window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    return shot.save(output) && ready ? 0 : 1;
}
