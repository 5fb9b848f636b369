// Copying a 2 GiB file and a tree of 20,000 files of 4 KiB with FileOps, against `cp -a` on
// the same data in the same run. Each case prints its own line; the last line repeats the case
// with the worse (higher) ratio. Scratch data goes to $QB_BENCH_DIR, else to a folder beside
// the build, and is deleted at the end.
#include "BenchTrees.h"
#include "BenchUtil.h"

#include "platform/files/FileOps.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 LargeFileSize = qint64(2) << 30;
constexpr int SmallFolders = 100;
constexpr int SmallFilesPerFolder = 200;
constexpr int SmallFileSize = 4096;
constexpr int Rounds = 3;

bool writeLargeFile(const QString &path)
{
    const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    std::vector<quint64> block((8 << 20) / sizeof(quint64));
    quint64 state = 0x9E3779B97F4A7C15ull;
    for (qint64 written = 0; written < LargeFileSize;) {
        for (quint64 &word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        const ssize_t n = write(fd, block.data(), block.size() * sizeof(quint64));
        if (n <= 0) {
            close(fd);
            return false;
        }
        written += n;
    }
    return close(fd) == 0;
}

bool writeSmallTree(const QString &root)
{
    return bench::writeSmallFileTree(root, SmallFolders, SmallFilesPerFolder, SmallFileSize);
}

void removeCopy(const QString &path)
{
    platform::FileOps::removeItem(path);
    // Pending writeback of one run must not slow the next.
    sync();
}

double timeOurs(const QString &source, const QString &target)
{
    QElapsedTimer timer;
    timer.start();
    const platform::Error error = platform::FileOps::copyItem(source, target);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (error) {
        std::fprintf(stderr, "copy failed: %s\n", qPrintable(error.localizedDescription()));
        std::exit(1);
    }
    return seconds;
}

double timeCp(const QString &source, const QString &target)
{
    return bench::timeCpArchive({source}, target);
}

struct Result
{
    double ours = 1e300;
    double baseline = 1e300;
    double ratio() const { return baseline > 0 ? ours / baseline : 0; }
};

// Best of several rounds for each side, alternating which goes first.
Result measure(const QString &source, const QString &scratch)
{
    Result result;
    const QString target = scratch + QLatin1String("/copy");
    for (int round = 0; round < Rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const bool ours = (round + side) % 2 == 0;
            const double seconds = ours ? timeOurs(source, target) : timeCp(source, target);
            (ours ? result.ours : result.baseline) =
                std::min(ours ? result.ours : result.baseline, seconds);
            removeCopy(target);
        }
    }
    return result;
}

void print(const char *name, const Result &result)
{
    std::printf("%s: ours=%.3fs baseline=%.3fs ratio=%.3f\n", name, result.ours, result.baseline,
                result.ratio());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-copy-scratch"));
    if (!QDir().mkpath(scratch)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(scratch));
        return 1;
    }

    const QString largeFile = scratch + QLatin1String("/large.bin");
    const QString smallTree = scratch + QLatin1String("/small");
    std::printf("preparing %s\n", qPrintable(scratch));
    std::fflush(stdout);
    if (!writeLargeFile(largeFile) || !writeSmallTree(smallTree)) {
        std::fprintf(stderr, "cannot write the scratch data\n");
        QDir(scratch).removeRecursively();
        return 1;
    }
    sync();

    const Result large = measure(largeFile, scratch);
    print("copy 2 GiB file", large);
    const Result small = measure(smallTree, scratch);
    print("copy 20,000 files of 4 KiB", small);
    QDir(scratch).removeRecursively();

    const Result &worse = large.ratio() >= small.ratio() ? large : small;
    bench::report("copy", worse.ours, worse.baseline, "s");
    return 0;
}
