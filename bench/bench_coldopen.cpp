// A cold start that shows a folder, as the user meets it: from the exec of
// `quillbox-plus --service ShowFiles FOLDER/FIRST` (no instance running, a fresh home each round)
// until the popover shows the 10,000-file folder sorted by name, FIRST selected, and changes no
// more. The baseline: a minimal Qt program (bench_coldopen_baseline) listing the folder with
// readdir and lstat into a list view and showing it, from its exec in the same way.
//
// Both are watched from outside the processes, the same way: this driver's own X connection sees
// the window mapped (the frame the window manager puts around it, or the window itself), then reads
// what the screen shows there every few milliseconds until nothing new has appeared for a while.
// The time is that of the first picture from which on the window shows only what it shows at the
// end (a blinking caret's two pictures count as one state), so that every row, icon and count
// drawn late is waited for. Ours is read where the popover shows the folder; the sidebar drawer
// beside it slides out once the popover shows, and the time the whole window took, drawer
// included, is printed above the last line. The two programs alternate, every round a new process
// of each; the medians of 10 rounds are compared, after one round of each to warm the caches.
// Both run on a session bus of the driver's own. The last round's final pictures are written
// beside the build (coldopen-ours.png, coldopen-baseline.png) to be looked at. Needs an X server
// with a window manager and a tray: scripts/bench coldopen.
#include "BenchTrees.h"
#include "BenchUtil.h"
#include "BenchXWatch.h"

#include "support/PrivateSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

namespace {

constexpr int Rounds = 10;
constexpr int WarmUpRounds = 1;
constexpr int FileCount = 10000;
// The window has settled once nothing it has not shown before has appeared for this long.
constexpr qint64 QuietMs = 1500;
// How often the screen is read while the window may still change.
constexpr unsigned long PictureIntervalMs = 2;
// The popover's content in a fresh home has its default width; the sidebar drawer slides out to its
// left once the popover shows, an animation of its own, not the folder's.
constexpr int OurContentWidth = 700;
const QByteArray OurClass("quillbox-plus");
const QByteArray BaselineClass("bench_coldopen_baseline");

// The pictures one part of a window went through, and when each appeared.
class PictureHistory
{
public:
    // Notes the picture read at `at` of the screen's area `where`.
    void note(double at, const QImage &picture, const QRect &where)
    {
        const size_t key =
            qHashMulti(0, where.x(), where.y(), where.width(), where.height(),
                       qHashBits(picture.constBits(), size_t(picture.sizeInBytes())));
        if (!m_pictures.empty() && m_pictures.back().key == key)
            return;
        m_pictures.push_back({at, key});
        m_final = picture;
        if (m_seen.contains(key))
            return;
        m_seen.insert(key);
        m_lastNovel = at;
    }

    double lastNovel() const { return m_lastNovel; }
    QImage finalPicture() const { return m_final; }

    // The time of the first picture from which on only the final state shows: every picture
    // shown since the last new one appeared, and that one (a blinking caret's two pictures).
    std::optional<double> settledAt() const
    {
        if (m_pictures.empty())
            return std::nullopt;
        std::set<size_t> finalState;
        for (const Picture &picture : m_pictures)
            if (picture.at >= m_lastNovel)
                finalState.insert(picture.key);
        size_t first = m_pictures.size();
        while (first > 0 && finalState.count(m_pictures[first - 1].key) > 0)
            --first;
        return m_pictures[first].at;
    }

private:
    struct Picture
    {
        double at = 0;
        size_t key = 0;
    };
    std::vector<Picture> m_pictures;
    QSet<size_t> m_seen;
    double m_lastNovel = 0;
    QImage m_final;
};

// Reads the window's pictures from the moment it is mapped until it has settled: the whole window,
// and its part that shows the folder, the rightmost `contentWidth` pixels (all of it when 0).
class SettleWatch
{
public:
    SettleWatch(bench::XWatch &x, int contentWidth)
        : m_x(x)
        , m_contentWidth(contentWidth)
    { }

    const PictureHistory &window() const { return m_window; }
    const PictureHistory &content() const { return m_content; }

    bool operator()(xcb_window_t window, const QElapsedTimer &clock)
    {
        const QDeadlineTimer deadline(bench::RoundTimeoutMs);
        while (!deadline.hasExpired()) {
            // The window manager or the program may still move the window: read where it is.
            const std::optional<QRect> frame = m_x.frameOf(window);
            const double now = clock.nsecsElapsed() / 1e6;
            QImage picture = frame && !frame->isEmpty() ? m_x.picture(*frame) : QImage();
            // A picture read while the window moved or grew shows parts of two places: it is
            // read again.
            if (!picture.isNull() && m_x.frameOf(window) != frame)
                picture = QImage();
            if (!picture.isNull()) {
                m_window.note(now, picture, *frame);
                const int width =
                    m_contentWidth > 0 ? std::min(m_contentWidth, frame->width()) : frame->width();
                const QRect content(frame->width() - width, 0, width, frame->height());
                m_content.note(now, picture.copy(content), content.translated(frame->topLeft()));
                if (now - std::max(m_window.lastNovel(), m_content.lastNovel()) >= QuietMs)
                    return true;
            }
            QThread::msleep(PictureIntervalMs);
        }
        return false;
    }

private:
    bench::XWatch &m_x;
    int m_contentWidth;
    PictureHistory m_window;
    PictureHistory m_content;
};

// Empties the home as on a first start (settings, data, caches and the folders the program
// made), keeping what the session itself runs on: its bus and the system's data it lends.
bool freshHome(fixtures::PrivateSession &session)
{
    const QStringList sessionOwn = {
        QStringLiteral("runtime"), QStringLiteral("bus-services"), QStringLiteral("system-config"),
        QStringLiteral("session-bus.conf"), QStringLiteral("stderr.txt")};
    const QDir home(session.home());
    for (const QFileInfo &entry :
         home.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        if (sessionOwn.contains(name) || name.startsWith(QLatin1String("system-data-")))
            continue;
        if (entry.isDir() && !entry.isSymLink() ? !QDir(entry.filePath()).removeRecursively()
                                                : !QFile::remove(entry.filePath()))
            return false;
    }
    return session.prepareHome();
}

struct Figures
{
    std::vector<double> mapped;
    std::vector<double> settled;
    std::vector<double> windowSettled;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    bench::XWatch x;
    if (!x.isValid()) {
        std::fprintf(stderr, "bench_coldopen: needs an X server (scripts/bench coldopen)\n");
        return 1;
    }
    fixtures::PrivateSession session;
    QString sessionError;
    if (!session.start(&sessionError)) {
        std::fprintf(stderr, "bench_coldopen: %s\n", qPrintable(sessionError));
        return 1;
    }
    const QProcessEnvironment environment = session.environment();
    const QString errorLog = session.path(QStringLiteral("stderr.txt"));

    const QString scratch = bench::freshScratchFolder(QStringLiteral("bench-coldopen"));
    const QString folder = scratch + QStringLiteral("/Folder");
    if (!QDir().mkpath(folder) || !bench::writeEmptyFiles(folder, FileCount)) {
        std::fprintf(stderr, "bench_coldopen: cannot make the folder\n");
        return 1;
    }
    const QString first = folder + QStringLiteral("/file 000000.txt");

    Figures ours;
    Figures baseline;
    QImage ourPicture;
    QImage baselinePicture;
    for (int round = 0; round < WarmUpRounds + Rounds; ++round) {
        if (!freshHome(session)) {
            std::fprintf(stderr, "bench_coldopen: the home cannot be emptied\n");
            return 1;
        }
        QString failure;
        SettleWatch ourWatch(x, OurContentWidth);
        const std::optional<bench::Timing> our =
            bench::startOnce(x, QStringLiteral(QB_PROGRAM),
                             {QStringLiteral("--service"), QStringLiteral("ShowFiles"), first},
                             OurClass, false, environment, errorLog, &failure, std::ref(ourWatch));
        SettleWatch theirWatch(x, 0);
        const std::optional<bench::Timing> theirs = our
            ? bench::startOnce(x, QStringLiteral(QB_BASELINE_PROGRAM), {folder}, BaselineClass,
                               false, environment, errorLog, &failure, std::ref(theirWatch))
            : std::nullopt;
        if (!our || !theirs) {
            std::fprintf(stderr, "bench_coldopen: the %s did not show the folder: %s\n",
                         our ? "baseline" : "program", qPrintable(failure));
            return 1;
        }
        const double ourSettled = *ourWatch.content().settledAt();
        const double ourWindowSettled = *ourWatch.window().settledAt();
        const double theirSettled = *theirWatch.content().settledAt();
        std::printf("round %d: ours mapped %.1f ms, folder settled %.1f ms, window (the drawer "
                    "too) %.1f ms; baseline mapped %.1f ms, settled %.1f ms\n",
                    round + 1 - WarmUpRounds, our->mapped, ourSettled, ourWindowSettled,
                    theirs->mapped, theirSettled);
        std::fflush(stdout);
        if (round >= WarmUpRounds) {
            ours.mapped.push_back(our->mapped);
            ours.settled.push_back(ourSettled);
            ours.windowSettled.push_back(ourWindowSettled);
            baseline.mapped.push_back(theirs->mapped);
            baseline.settled.push_back(theirSettled);
        }
        ourPicture = ourWatch.window().finalPicture();
        baselinePicture = theirWatch.window().finalPicture();
    }
    QDir(scratch).removeRecursively();
    const QString pictures = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    ourPicture.save(pictures + QStringLiteral("/coldopen-ours.png"));
    baselinePicture.save(pictures + QStringLiteral("/coldopen-baseline.png"));
    std::printf("ours: popover mapped after %.1f ms, the folder settled after %.1f ms, the whole "
                "window with its drawer after %.1f ms; baseline: mapped after %.1f ms, settled "
                "after %.1f ms (medians of %d rounds)\n",
                bench::median(ours.mapped), bench::median(ours.settled),
                bench::median(ours.windowSettled), bench::median(baseline.mapped),
                bench::median(baseline.settled), Rounds);
    bench::report("coldopen", bench::median(ours.settled), bench::median(baseline.settled), "ms");
    return 0;
}
