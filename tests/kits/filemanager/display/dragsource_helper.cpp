// Another program's drag sources for the real-drag test: one row each for text, HTML, a PNG, a
// PDF and a file, each starting a drag of that content when pressed and moved. It prints each
// row's centre on the screen ("text 120 80") once its window is shown, then runs until killed.
//   dragsource_helper FILE-TO-OFFER
#include <QApplication>
#include <QBuffer>
#include <QDrag>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace {

// Offers drags of five kinds of content from labelled rows in one window, for a test that drives
// the pointer from outside. Each row keeps a factory and the last press position; once the pointer
// has moved far enough with the left button down, it makes fresh data and runs the drag. After a
// short delay the rows' screen centres are printed, followed by a "ready" line that marks the end
// of the list.
class Source : public QLabel
{
public:
    Source(const QString &name, std::function<QMimeData *()> make)
        : QLabel(name)
        , m_make(std::move(make))
    {
        setObjectName(name);
        setMinimumSize(160, 48);
        setFrameShape(QFrame::Box);
        setAlignment(Qt::AlignCenter);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override { m_press = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        // The distance is the sum of both axes. With a start distance of 10, a press at (80, 24)
        // and a move to (85, 28) gives 9 and does nothing, while (86, 28) gives 10 and starts the
        // drag.
        if (!(event->buttons() & Qt::LeftButton) ||
            (event->position().toPoint() - m_press).manhattanLength() <
                QApplication::startDragDistance())
            return;
        auto *drag = new QDrag(this);
        // The drag takes ownership of the data, which is why the factory must return a new object
        // for each drag.
        drag->setMimeData(m_make());
        // This call returns only when the drag has ended. Copy is the default action, and a target
        // may ask for a move instead.
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }

private:
    std::function<QMimeData *()> m_make;
    QPoint m_press;
};

QByteArray png()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray data;
    // The buffer writes straight into the byte array, so the PNG is encoded without a file.
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QUrl file = QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Drag sources"));
    auto *layout = new QVBoxLayout(&window);
    QList<Source *> sources {
        new Source(QStringLiteral("text"),
                   [] {
                       auto *data = new QMimeData;
                       data->setText(QStringLiteral("Dragged plain words"));
                       return data;
                   }),
        new Source(QStringLiteral("html"),
                   [] {
                       auto *data = new QMimeData;
                       data->setHtml(QStringLiteral("<p><b>Dragged</b> web page</p>"));
                       return data;
                   }),
        new Source(QStringLiteral("png"),
                   [] {
                       auto *data = new QMimeData;
                       data->setData(QStringLiteral("image/png"), png());
                       return data;
                   }),
        new Source(QStringLiteral("pdf"),
                   [] {
                       auto *data = new QMimeData;
                       // Just a header and a word, enough to carry the type and recognisable bytes
                       // but not a document that can be displayed.
                       data->setData(QStringLiteral("application/pdf"), "%PDF-1.4 dragged");
                       return data;
                   }),
        new Source(QStringLiteral("file"), [file] {
            auto *data = new QMimeData;
            data->setUrls({file});
            return data;
        })};
    for (Source *source : sources)
        layout->addWidget(source);
    window.move(20, 20);
    window.show();
    // Positions are read after a delay because the window manager may still move the window after
    // it is shown. The captured references stay valid, since main remains inside the event loop.
    QTimer::singleShot(800, [&] {
        for (Source *source : sources) {
            const QPoint centre = source->mapToGlobal(source->rect().center());
            std::printf("%s %d %d\n", qPrintable(source->objectName()), centre.x(), centre.y());
        }
        std::printf("ready\n");
        // Output to a pipe is buffered in full, and this program runs until it is killed, so
        // without the flush the reader might never see the lines.
        std::fflush(stdout);
    });
    return app.exec();
}
