// The SHA-256 of a 1 GiB file with a warm cache, computed through a checksum row (its openssl
// process, the output read and the row updated), against `sha256sum` of the same file in the same
// run. Scratch data goes to $QB_BENCH_DIR, else to a folder beside the build, and is deleted at
// the end.
#include "BenchUtil.h"

#include "filemanager/operations/LHChecksumViewerViewController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 FileSize = qint64(1) << 30;
constexpr qint64 ChunkSize = qint64(8) << 20;
constexpr int Rounds = 3;

// Real data, so the hash has work to do (no holes the file system could answer without a read).
bool writeDataFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk(ChunkSize, Qt::Uninitialized);
    QRandomGenerator generator(20261214);
    for (qint64 written = 0; written < FileSize; written += ChunkSize) {
        generator.fillRange(reinterpret_cast<quint32 *>(chunk.data()),
                            chunk.size() / qsizetype(sizeof(quint32)));
        if (file.write(chunk) != chunk.size())
            return false;
    }
    return file.flush();
}

// Reads the whole file, so that both sides find it in the page cache.
void warm(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.read(ChunkSize).isEmpty()) { }
}

QString timeOurs(const QString &path, double *ms)
{
    QString checksum;
    *ms = bench::bestOf(1, [&] {
        LHChecksumViewerViewController row(QUrl::fromLocalFile(path));
        row.viewWillAppear();
        fixtures::waitUntil([&] { return row.currentChecksum().has_value(); },
                            std::chrono::minutes(5), fixtures::Turn::Spin);
        checksum = row.currentChecksum().value_or(QString());
    });
    return checksum;
}

QString timeSha256sum(const QString &path, double *ms)
{
    QString checksum;
    *ms = bench::bestOf(1, [&] {
        QProcess process;
        process.start(QStringLiteral("/usr/bin/sha256sum"), {QStringLiteral("--"), path});
        process.waitForFinished(-1);
        checksum =
            QString::fromLatin1(process.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
    });
    return checksum;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-checksum-scratch"));
    QDir().mkpath(scratch);
    const QString path = scratch + QLatin1String("/data.bin");
    std::printf("preparing %s\n", qPrintable(path));
    std::fflush(stdout);
    if (!writeDataFile(path)) {
        std::fprintf(stderr, "cannot write the scratch data\n");
        QDir(scratch).removeRecursively();
        return 1;
    }
    warm(path);

    double ours = 1e300;
    double baseline = 1e300;
    QString ourChecksum;
    QString theirChecksum;
    for (int round = 0; round < Rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            double ms = 0;
            QString checksum;
            if ((round + side) % 2 == 0) {
                checksum = timeOurs(path, &ms);
                ours = std::min(ours, ms);
                ourChecksum = checksum;
            } else {
                checksum = timeSha256sum(path, &ms);
                baseline = std::min(baseline, ms);
                theirChecksum = checksum;
            }
            if (checksum.size() != 64) {
                std::fprintf(stderr, "no checksum: \"%s\"\n", qPrintable(checksum));
                QDir(scratch).removeRecursively();
                return 1;
            }
        }
    }
    QDir(scratch).removeRecursively();
    if (ourChecksum != theirChecksum) {
        std::fprintf(stderr, "the checksums differ: %s, %s\n", qPrintable(ourChecksum),
                     qPrintable(theirChecksum));
        return 1;
    }
    bench::report("checksum", ours, baseline, "ms");
    return 0;
}
