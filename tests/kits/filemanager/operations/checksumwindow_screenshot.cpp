// Takes a screenshot of the checksum window on a real X server, to look at: three rows, one whose
// entered checksum (pasted in capitals) passes, one whose entered checksum fails, and one still
// calculating (its file is a named pipe nothing writes to until the picture is taken).
//   scripts/xvfb-run --tray build/bin/checksumwindow_screenshot OUTPUT.png
#include "ChecksumFixtures.h"
#include "WindowScreenshot.h"

#include "filemanager/operations/LHChecksumViewerViewController.h"
#include "filemanager/operations/LHChecksumViewerWindowController.h"

#include <QLineEdit>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace checksumfixtures;

int main(int argc, char **argv)
{
    screenshot::Program program(argc, argv, {});
    if (program.output.isEmpty())
        return 2;
    const QString passing =
        writeFile(program.dir.filePath(QStringLiteral("Holiday Photos.zip")), "abc");
    const QString failing =
        writeFile(program.dir.filePath(QStringLiteral("Annual report.pdf")), QByteArray());
    const QString pending = program.dir.filePath(QStringLiteral("Disk image.img"));
    if (::mkfifo(QFile::encodeName(pending).constData(), 0600) != 0)
        return 1;

    LHChecksumViewerWindowController controller(
        {QUrl::fromLocalFile(passing), QUrl::fromLocalFile(failing), QUrl::fromLocalFile(pending)});
    controller.showWindow();
    const auto rows = controller.viewControllers();
    const auto rowOf = [&](const QString &path) {
        for (LHChecksumViewerViewController *row : rows) {
            if (row->fileURL().toLocalFile() == path)
                return row;
        }
        return rows.first();
    };
    LHChecksumViewerViewController *passRow = rowOf(passing);
    LHChecksumViewerViewController *failRow = rowOf(failing);
    fixtures::waitUntil([&] { return rowIsSettled(*passRow) && rowIsSettled(*failRow); });
    passRow->compareWithUserEnteredChecksumTextField()->setText(AbcSHA256.toUpper());
    failRow->compareWithUserEnteredChecksumTextField()->setText(AbcSHA256);

    const bool saved = screenshot::saveWindowOnceReady(
        controller.window(), [] { return true; }, program.output);

    // End the pending computation: the pipe's reader sees its end.
    const int fd = ::open(QFile::encodeName(pending).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    LHChecksumViewerViewController *pendingRow = rowOf(pending);
    fixtures::waitUntil([&] { return rowIsSettled(*pendingRow); });
    return saved ? 0 : 1;
}
