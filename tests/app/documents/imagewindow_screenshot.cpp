// A screenshot of an image window under Xvfb: a photo-like picture turned a quarter, the bottom
// bar with its zoom controls, the crop tool chosen, and the effects panel beside the window, its
// sepia effect applied.
// Usage: imagewindow_screenshot <folder>; writes image-window.png there.
#include "documents/DocumentController.h"
#include "documents/ImageDocument.h"
#include "documents/ImageDocumentWindowController.h"
#include "documents/ImageEditPanel.h"

#include "support/Wait.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QRadialGradient>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWindow>

namespace {

// A sky, a sun and hills: enough shape to see a turn and an effect.
QImage landscape()
{
    QImage image(900, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 600);
    sky.setColorAt(0, QColor(70, 130, 200));
    sky.setColorAt(1, QColor(250, 210, 160));
    painter.fillRect(image.rect(), sky);
    QRadialGradient sun(QPointF(680, 170), 90);
    sun.setColorAt(0, QColor(255, 240, 180));
    sun.setColorAt(1, QColor(255, 170, 60, 0));
    painter.setBrush(sun);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(680, 170), 90, 90);
    painter.setBrush(QColor(60, 120, 60));
    painter.drawEllipse(QPointF(200, 640), 420, 220);
    painter.setBrush(QColor(40, 95, 50));
    painter.drawEllipse(QPointF(760, 680), 480, 240);
    return image;
}

// Notes the first paint of a widget.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    const QString path = dir.filePath(QStringLiteral("Hills.png"));
    if (!landscape().save(path, "png"))
        return 1;

    DocumentController controller;
    controller.registerDocumentClass(
        QStringLiteral("ImageDocument"), ImageDocument::readableTypes(),
        DocumentController::Role::Editor, [] { return new ImageDocument; });
    Document *opened = nullptr;
    controller.openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true,
        [&](Document *document, bool, const platform::Error &) { opened = document; });
    auto *image = qobject_cast<ImageDocument *>(opened);
    if (!image)
        return 1;
    ImageDocumentWindowController *window = image->imageWindowController();
    window->window()->setGeometry(40, 40, 720, 560);
    window->window()->show();
    window->rotateImageToolbarAction();
    window->currentToolSelectorPullDownButton()->selectToolMode(ImageView::ToolMode::Crop);
    window->imageFiltersToolbarAction();
    ImageEditPanel *panel = ImageEditPanel::sharedImageEditPanel();
    panel->move(790, 60);
    panel->applyEffect(imageeffects::Effect::Sepia);
    // Served until both windows are on the screen and have painted there.
    PaintWatch picturePainted(window->imageView()->viewport());
    PaintWatch panelPainted(panel);
    fixtures::waitUntil([&] {
        return window->window()->windowHandle() && window->window()->windowHandle()->isExposed() &&
            panel->windowHandle() && panel->windowHandle()->isExposed() && picturePainted.painted &&
            panelPainted.painted;
    });
    QCoreApplication::processEvents();
    QScreen *screen = window->window()->screen();
    const bool saved =
        screen->grabWindow(0).copy(0, 0, 1040, 680).save(out + QStringLiteral("/image-window.png"));
    // The snapshot folder goes with the window, before the scratch folder does.
    const QString folder = window->snapshotFolder();
    image->close();
    fixtures::waitUntil([&] { return folder.isEmpty() || !QFileInfo::exists(folder); });
    return saved ? 0 : 1;
}
