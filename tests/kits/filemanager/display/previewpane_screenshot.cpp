// Takes two screenshots of the preview pane on a real X server, to look at: a JPEG photo in the
// normal style, and a PDF document in the compact style in dark mode.
//   scripts/xvfb-run --tray build/bin/previewpane_screenshot JPEG.png PDF.png
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include "filemanager/display/LHFilePreviewViewController.h"
#include "filemanager/model/LHUserDefaults.h"

#include "platform/desktop/PreviewView.h"

#include <QApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Paints the picture instead of loading one, so no image file has to come with the program.
// Returns false when the JPEG cannot be written.
bool writePhoto(const QString &path)
{
    QImage image(1600, 1200, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 1200);
    sky.setColorAt(0, QColor(90, 160, 230));
    sky.setColorAt(0.6, QColor(250, 220, 170));
    sky.setColorAt(1, QColor(60, 120, 70));
    painter.fillRect(image.rect(), sky);
    painter.setBrush(QColor(255, 210, 60));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(1150, 330), 160, 160);
    painter.setBrush(QColor(40, 90, 50));
    // The centre lies 50 pixels below the 1200-pixel image and the vertical radius is 400, so only
    // the part from y = 850 down shows, as a hill.
    painter.drawEllipse(QPoint(400, 1250), 900, 400);
    // Painting has to end before the image is read for writing.
    painter.end();
    return QImageWriter(path, "jpeg").write(image);
}

// The painter is declared after the writer and so is destroyed first, which ends the painting and
// completes the PDF before the writer goes.
bool writeDocument(const QString &path)
{
    QPdfWriter writer(path);
    writer.setTitle(QStringLiteral("Annual report"));
    QPainter painter(&writer);
    // The painter does not become active when the writer cannot open its file.
    if (!painter.isActive())
        return false;
    QFont font = painter.font();
    font.setPointSize(28);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, writer.width(), 1200), Qt::AlignCenter,
                     QStringLiteral("Annual report"));
    font.setPointSize(12);
    painter.setFont(font);
    // At QPdfWriter's default of 1200 dots an inch the lines stand a quarter inch apart. Their
    // baselines run from 1800 to 1800 + 29 * 300 = 10500, all on the first page.
    for (int line = 0; line < 30; ++line)
        painter.drawText(600, 1800 + line * 300,
                         QStringLiteral("Line %1 of the report's first page.").arg(line + 1));
    return true;
}

// Shows a pane on `file` in `style` and saves the window with its frame to `output`.
bool shoot(const QString &file, unsigned style, bool dark, const QString &output)
{
    // Stored before the pane is created, so the pane finds the wanted style whenever it first
    // reads the setting.
    LHUserDefaults::standardUserDefaults()->setIntegerForKey(
        style, QLatin1String(LHFilePreviewViewController::QuicklookPreviewStyleDefaultsKey));
    LHFilePreviewViewController pane;
    QWidget *view = pane.view();
    if (dark) {
        // As a host in dark mode gives its subtree a dark palette.
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(40, 40, 42));
        palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
        palette.setColor(QPalette::Base, QColor(30, 30, 32));
        palette.setColor(QPalette::Text, QColor(230, 230, 230));
        palette.setColor(QPalette::Button, QColor(60, 60, 64));
        palette.setColor(QPalette::ButtonText, QColor(230, 230, 230));
        view->setPalette(palette);
        // The palette colours the widgets; the pane is told about dark mode separately.
        pane.setDarkModeEnabled(true);
    }
    pane.setRepresentedObject(QUrl::fromLocalFile(file));
    view->setWindowTitle(QStringLiteral("Preview"));
    view->resize(360, 560);
    view->show();

    using Kind = platform::PreviewView::ContentKind;
    // A frame taller than the client area means that the window manager has added its title bar.
    // Without that condition the grab could miss the frame, and without the one on the kind it
    // could catch the loading state.
    const bool reached = fixtures::waitUntil([&] {
        const Kind kind = pane.previewView()->contentKind();
        return view->isVisible() && view->frameGeometry().height() > view->geometry().height() &&
            kind != Kind::None && kind != Kind::Loading;
    });
    // A preview that does not load is reported but still photographed, so that its state can be
    // looked at.
    if (!reached)
        std::fprintf(stderr, "the preview of %s did not load\n", qPrintable(file));
    // The condition is never true, so this runs the event loop for the full 500 ms and gives late
    // painting time to finish.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(500));
    const QRect frame = view->frameGeometry();
    const QPixmap shot =
        view->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    view->hide();
    // Saving comes first in the expression: the picture is written even when `reached` is false
    // and the result is a failure.
    return shot.save(output) && reached;
}

} // namespace

int main(int argc, char **argv)
{
    // Set before anything else, so that later requests to QStandardPaths get test locations and
    // not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s JPEG.png PDF.png\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("Summer hills.jpg"));
    const QString document = dir.filePath(QStringLiteral("Annual report.pdf"));
    if (!writePhoto(photo) || !writeDocument(document))
        return 1;
    // Both results are stored before they are combined, so a failed first picture does not keep
    // the second from being taken.
    const bool first = shoot(photo, LHFilePreviewViewController::NormalStyle, false,
                             QString::fromLocal8Bit(argv[1]));
    const bool second = shoot(document, LHFilePreviewViewController::CompactStyle, true,
                              QString::fromLocal8Bit(argv[2]));
    return first && second ? 0 : 1;
}
