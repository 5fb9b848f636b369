// Takes a screenshot of the batch-rename sheet on a real X server, to look at: format mode with a
// counter after the name, its example line, attached to a window standing in for a folder view.
//   scripts/xvfb-run --tray build/bin/batchrename_screenshot OUTPUT.png
#include "filemanager/operations/LHBatchRenameFilesFormatTextModeViewController.h"
#include "filemanager/operations/LHBatchRenameFilesWindowController.h"
#include "support/Wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

// Puts a sheet over a plain window, then grabs the part of the screen that covers both and saves
// it to the path in the first argument. The renaming is only set up, never started: the controller
// gets the folder, its items and the mode before the sheet is shown. The exit status is 2 without
// a path, 1 when the wait or the save failed, and 0 otherwise.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The count is checked after QApplication has taken out the options it knows, so what remains
    // is the program's own.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    LHFileURLImageBrowserItemArray items;
    // Opening for writing creates the file, which stays empty and is closed at the end of each
    // pass.
    for (const char *name : {"Beach.jpg", "Harbour.jpg", "Sunset.jpg"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        file.open(QIODevice::WriteOnly);
        items.append(
            LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile(file.fileName())));
    }

    QWidget folderWindow;
    folderWindow.setWindowTitle(QStringLiteral("Holiday Photos"));
    auto *layout = new QVBoxLayout(&folderWindow);
    layout->addWidget(
        new QLabel(QStringLiteral("Beach.jpg\nHarbour.jpg\nSunset.jpg"), &folderWindow));
    layout->addStretch();
    folderWindow.setGeometry(40, 40, 640, 420);
    folderWindow.show();

    LHBatchRenameFilesWindowController controller;
    controller.setRootURL(QUrl::fromLocalFile(dir.path() + QLatin1Char('/')));
    controller.setItemsToRename(items);
    controller.window()->resize(480, controller.window()->height());
    controller.chooseRenameMode(LHBatchRenameModeFormat);
    auto *format = controller.formatTextModeViewController();
    // The entry is found by its stored value, so the order of the pop-up's entries does not
    // matter.
    format->formatModePopUpButton()->setCurrentIndex(
        format->formatModePopUpButton()->findData(LHBatchRenameFormatTypeCounter));
    format->customFormatTextField()->setText(QStringLiteral("Holiday "));
    controller.beginSheetOnWindow(&folderWindow);
    QWidget *sheet = controller.window();

    // A frame taller than the window's own area means that the window manager has added its title
    // bar.
    const bool ready = fixtures::waitUntil([&] {
        return folderWindow.isVisible() && sheet->isVisible() &&
            sheet->frameGeometry().height() > sheet->geometry().height();
    });
    if (!ready)
        std::fprintf(stderr, "the sheet did not reach the state to show\n");
    // Let the last layout and paint happen.
    fixtures::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    // The smallest rectangle around both frames, widened by 8 pixels on each side.
    const QRect area =
        folderWindow.frameGeometry().united(sheet->frameGeometry()).adjusted(-8, -8, 8, 8);
    // Window 0 is the whole screen, so the frames and the overlap of the two windows are in the
    // picture.
    const QPixmap shot =
        sheet->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const bool saved = shot.save(QString::fromLocal8Bit(argv[1]));
    std::printf("example line: %s\n", qPrintable(controller.exampleLabel()->text()));
    return saved && ready ? 0 : 1;
}
