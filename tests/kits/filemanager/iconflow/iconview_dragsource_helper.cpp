// Another program's drag for the icon view's real-drag test: one window that starts a drag of
// FILE as a file URL, offering copy alone, as soon as the pointer is pressed on it. Once the window
// stands where the X server has it, it prints its centre on the screen ("ready 120 80"), then runs
// until killed.
//   iconview_dragsource_helper FILE
#include "support/XdotoolDrag.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <cstdio>

namespace {

class Source : public QLabel
{
public:
    explicit Source(const QUrl &file)
        : QLabel(file.fileName())
        , m_file(file)
    {
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::Box);
    }

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        auto *drag = new QDrag(this);
        auto *data = new QMimeData;
        data->setUrls({m_file});
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }

private:
    QUrl m_file;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Source source(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    source.setWindowTitle(QStringLiteral("Drag source"));
    source.setGeometry(40, 560, 240, 120);
    source.show();
    if (!QTest::qWaitForWindowExposed(&source) || !fixtures::waitUntilPlaced(&source))
        return 1;
    const QPoint centre = source.mapToGlobal(source.rect().center());
    std::printf("ready %d %d\n", centre.x(), centre.y());
    std::fflush(stdout);
    return app.exec();
}
