// The start-up benchmark's baseline: the least a Qt program does to put a window of the popover's
// default size (its content and the arrow band) on screen, shown at once.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.resize(700, 490);
    window.show();
    return app.exec();
}
