// The cold-open benchmark's baseline: the least a Qt program does to show a folder. It lists the
// folder given as its argument with readdir and lstat, sorts the names as a person reads them
// (numbers by their value), and shows them in a list view of the popover's default size, the first
// one selected, at once.
#include <QApplication>
#include <QCollator>
#include <QFile>
#include <QListView>
#include <QStringListModel>

#include <algorithm>

#include <dirent.h>
#include <sys/stat.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QByteArray base = QByteArray(argv[1]) + '/';
    QStringList names;
    if (DIR *dir = opendir(base.constData())) {
        QByteArray path;
        struct stat facts
        { };
        while (const dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            path = base + entry->d_name;
            if (lstat(path.constData(), &facts) == 0)
                names << QFile::decodeName(entry->d_name);
        }
        closedir(dir);
    }
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);

    QStringListModel model(names);
    QListView window;
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    window.setModel(&model);
    window.setUniformItemSizes(true);
    window.setCurrentIndex(model.index(0));
    window.resize(700, 490);
    window.show();
    return app.exec();
}
