// Compressing a folder of 5,000 files of 1 to 64 KiB through the compress window (zip run by the
// row, its output read and shown, the archive placed beside the folder), against `zip -r` of the
// same folder run directly in the same run. The folder lies on the file system of the program's
// private temporary folder, so the placing move is a rename as in use; it is deleted at the end.
#include "BenchUtil.h"

#include "filemanager/operations/LHZipFilesProgressWindowController.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileOps.h"
#include "platform/files/PrivateTemporaryFolder.h"
#include "platform/runtime/NotificationCenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>

namespace {

constexpr int Files = 5000;
constexpr int SmallestFile = 1024;
constexpr int LargestFile = 64 * 1024;
constexpr int Rounds = 3;

// Files of mixed contents: half random bytes, half repeated text, as a user's folder holds both.
bool makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QRandomGenerator random(20261214);
    const QByteArray text = QByteArrayLiteral("The quick brown fox jumps over the lazy dog. ");
    for (int i = 0; i < Files; ++i) {
        const int size = SmallestFile + int(random.bounded(LargestFile - SmallestFile + 1));
        QByteArray contents(size, Qt::Uninitialized);
        if (i % 2 == 0) {
            random.fillRange(reinterpret_cast<quint32 *>(contents.data()), size / 4);
        } else {
            for (int at = 0; at < size; ++at)
                contents[at] = text.at(at % text.size());
        }
        QFile file(QStringLiteral("%1/file %2.dat").arg(folder).arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != size)
            return false;
    }
    return true;
}

double timeOurs(const QString &folder)
{
    auto *window = LHZipFilesProgressWindowController::sharedZipFilesProgressWindowController();
    QUrl placed;
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QLatin1String(LHZipFilesProgressWindowControllerDidCompressFileNotification), window,
        [&placed](const platform::Notification &notification) {
            placed =
                notification.userInfo
                    .value(QLatin1String(
                        LHZipFilesProgressWindowControllerDidCompressedFileURLInFinalDestinationUserInfoKey))
                    .toUrl();
        });
    const double ms = bench::bestOf(1, [&] {
        window->compressFileAtURL(QUrl::fromLocalFile(folder + u'/'), nullptr, {});
        if (!fixtures::waitUntil([&] { return !placed.isEmpty(); }, std::chrono::minutes(10),
                                 fixtures::Turn::Spin))
            std::fprintf(stderr, "bench_zip: the archive was not placed\n");
    });
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    platform::FileOps::removeItem(placed.toLocalFile());
    return ms;
}

double timeBaseline(const QString &folder, const QString &scratch)
{
    const QString archive = scratch + QStringLiteral("/baseline.zip");
    const double ms = bench::bestOf(1, [&] {
        QProcess zip;
        zip.setWorkingDirectory(QFileInfo(folder).path());
        zip.setStandardOutputFile(QProcess::nullDevice());
        zip.start(
            QStringLiteral("/usr/bin/zip"),
            {QStringLiteral("-r"), archive, QStringLiteral("--"), QFileInfo(folder).fileName()});
        if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
            std::fprintf(stderr, "bench_zip: zip -r failed\n");
    });
    QFile::remove(archive);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::setBeepHandlerForTesting([] {});
    // As the program does at start: the empty folders that earlier runs' placed archives left.
    platform::PrivateTemporaryFolder::removeFoldersOfEndedProcesses();
    platform::Error error;
    const QString scratch = platform::PrivateTemporaryFolder::makeFolder(&error);
    if (scratch.isEmpty()) {
        std::fprintf(stderr, "bench_zip: no private temporary folder: %s\n",
                     qPrintable(error.localizedDescription()));
        return 1;
    }
    const QString folder = scratch + QStringLiteral("/Photos");
    if (!makeFolder(folder)) {
        std::fprintf(stderr, "bench_zip: could not make the files\n");
        platform::PrivateTemporaryFolder::removeFolder(scratch);
        return 1;
    }

    // Warm the cache, then alternate, keeping each side's best round.
    timeBaseline(folder, scratch);
    double ours = 1e300;
    double baseline = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        baseline = std::min(baseline, timeBaseline(folder, scratch));
        ours = std::min(ours, timeOurs(folder));
    }
    platform::PrivateTemporaryFolder::removeFolder(scratch);
    bench::report("zip", ours, baseline, "ms");
    return 0;
}
