// Takes a screenshot of the preview panel on a real X server, to look at: a Markdown file with
// headings, a list, emphasis and code, chosen in a window that controls the panel; or, named
// second, a two-page PDF document or a file of no known type (its icon and facts).
//   scripts/xvfb-run --tray build/bin/previewpanel_screenshot OUTPUT.png [markdown|pdf|other]
#include "platform/desktop/PreviewPanel.h"
#include "platform/thumbnails/FileIcons.h"
#include "support/Wait.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>

using platform::PreviewPanel;

namespace {

// Serves as controller, data source and delegate at once, so a single focused widget can feed the
// panel. It accepts control unconditionally and offers exactly one item, which is why the index
// argument can be ignored.
class Pane : public QLabel,
             public platform::PreviewPanelController,
             public platform::PreviewPanelDataSource,
             public platform::PreviewPanelDelegate
{
public:
    using QLabel::QLabel;
    bool acceptsPreviewPanelControl(PreviewPanel *) override { return true; }
    qint64 numberOfPreviewItemsInPreviewPanel(PreviewPanel *) override { return 1; }
    platform::PreviewItemPtr previewPanelPreviewItemAtIndex(PreviewPanel *, qint64) override
    {
        // Builds a fresh item from `file` on each call, so `file` must be set before the panel
        // asks for its data.
        return std::make_shared<platform::PreviewURLItem>(QUrl::fromLocalFile(file));
    }
    QString file;
};

constexpr const char *Markdown = R"(# Trip to the coast

A few notes for the **weekend**, written in *Markdown*.

## Packing list

- Walking shoes
- Rain jacket
- Camera and a spare battery

## Timetable

1. Train at 08:15 from the central station
2. Lunch at the harbour
3. Back by 19:00

> Remember to book the ferry tickets a day ahead.

Run `backup --photos` when home.
)";

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    platform::FileIcons::ensureIconTheme();
    QTemporaryDir dir;
    const QString kind = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("markdown");
    // The content kind that the wait further down compares against. Each branch must change it
    // together with `path`. A third argument other than "pdf" or "other" keeps the Markdown
    // defaults.
    auto expected = platform::PreviewView::ContentKind::Markdown;
    QString path = dir.filePath(QStringLiteral("Trip notes.md"));
    QByteArray bytes = Markdown;
    if (kind == QLatin1String("pdf")) {
        expected = platform::PreviewView::ContentKind::Pdf;
        path = dir.filePath(QStringLiteral("Timetable.pdf"));
        QPdfWriter writer(path);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(28);
        painter.setFont(font);
        painter.drawText(400, 1200, QStringLiteral("Timetable, page 1"));
        writer.newPage();
        painter.drawText(400, 1200, QStringLiteral("Timetable, page 2"));
        painter.end();
        // QPdfWriter has already written the document to `path`. Emptying `bytes` skips the write
        // below, which would otherwise replace the PDF with the Markdown text.
        bytes.clear();
    } else if (kind == QLatin1String("other")) {
        expected = platform::PreviewView::ContentKind::Icon;
        path = dir.filePath(QStringLiteral("Backup.dat"));
        bytes = QByteArray(123456, '\x01');
    }
    if (!bytes.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Documents"));
    auto *layout = new QVBoxLayout(&window);
    auto *pane = new Pane(QFileInfo(path).fileName(), &window);
    pane->file = path;
    pane->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(pane);
    window.resize(400, 300);
    window.move(20, 20);
    window.show();
    window.activateWindow();
    pane->setFocus();
    // Activation is asynchronous on X11, so the window has to be reported active before the panel
    // is opened over it.
    fixtures::waitUntil([&] { return QApplication::activeWindow() == &window; });

    PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
    panel->makeKeyAndOrderFront();
    panel->reloadData();
    // The frame is taller than the widget only once the window manager has added its title bar.
    // Waiting for that, as well as for the content kind, keeps the decoration in the picture.
    const bool reached = fixtures::waitUntil([panel, expected] {
        return panel->isVisible() && panel->frameGeometry().height() > panel->height() &&
            panel->previewView()->contentKind() == expected;
    });
    if (!reached)
        std::fprintf(stderr, "the panel did not show the file\n");
    // The last layout and paint.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    // Window 0 means the whole screen, so the frame's screen coordinates cut out the panel with
    // its decoration. Grabbing the widget itself would leave the title bar out.
    const QRect frame = panel->frameGeometry();
    const QPixmap shot =
        panel->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    // The picture is saved first, even when the wait ran out, so there is something to look at.
    // The exit code is 0 only if the save worked and the expected content was reached.
    return shot.save(output) && reached ? 0 : 1;
}
