// Start-up as the user meets it, from starting the program to its popover on screen.
//
// Ours: the time runs from the process start through everything the program does at launch
// (the single-instance name on the session bus, the settings, the status item), the tray taking
// the icon in and mapping it in its place, a click on the icon (sent through XTest the moment the
// icon can be clicked there, so the driver's own reaction adds at most a millisecond), and the
// popover made and shown, to its window mapped. The baseline: a minimal Qt program
// (bench_startup_baseline, a QApplication and a frameless tool window of the popover's default
// size, shown at once) from its start to its window mapped.
//
// "Mapped" is seen the same way for both, from outside the processes: this driver's own X
// connection watches the root window, learns which frame the window manager puts around a window
// of the program (or takes the window itself when nothing reparents it), and stops the clock at
// that frame's MapNotify. Every round starts a new process; the two programs alternate so that
// both meet the same machine, and the medians of 10 rounds each are compared, after one round of
// each to warm the caches. Both run on a session bus of the driver's own, in a home of its own
// that the first round of ours fills with the settings. Needs an X server with a window manager
// and a tray: scripts/bench startup.
//
// Then the same again with twenty restored tabs: the settings the rounds above left get twenty
// saved tabs on folders of 100 files, written with the program's own encoder and settings store,
// and are put back before every round of ours; the line of that figure comes last.
#include "BenchTabs.h"
#include "BenchUtil.h"
#include "BenchXWatch.h"

#include "support/PrivateSession.h"

#include "tabs/QBFileManagerViewControllerTabsRestoration.h"

#include "documents/settings/QBSettingsTabsViewController.h"
#include "filemanager/model/LHUserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcessEnvironment>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

using bench::RoundTimeoutMs;
using bench::startOnce;
using bench::Timing;
using bench::XWatch;

constexpr int Rounds = 10;
constexpr int WarmUpRounds = 1;
constexpr int RestoredTabs = 20;
constexpr int FilesPerRestoredTab = 100;
const QByteArray OurClass("quillbox-plus");
const QByteArray BaselineClass("bench_startup_baseline");

// Adds twenty saved tabs to the settings in the session's home, as the program saves them, and
// answers the settings file's path and bytes; false when they cannot be written.
bool seedRestoredTabs(const fixtures::PrivateSession &session, QString *settingsPath,
                      QByteArray *settings)
{
    // The program's settings store finds its file where the program does.
    qputenv("HOME", QFile::encodeName(session.home()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(session.path(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(session.path(QStringLiteral("config"))));
    QList<QUrl> folders;
    for (const QString &folder : bench::makeTabFolders(session.path(QStringLiteral("tabs")),
                                                       RestoredTabs, FilesPerRestoredTab))
        folders << QUrl::fromLocalFile(folder + QLatin1Char('/'));
    LHUserDefaults *store = LHUserDefaults::standardUserDefaults();
    store->setBoolForKey(true, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    store->setObjectForKey(
        QBFileManagerViewControllerTabsRestoration::archivedDataForDirectoryURLs(folders),
        QString::fromLatin1(QBTabsRestorationKey));
    if (!store->synchronize())
        return false;
    *settingsPath = store->saveURL().toLocalFile();
    QFile file(*settingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *settings = file.readAll();
    return !settings->isEmpty();
}

bool putBack(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
        file.write(bytes) == bytes.size() && file.flush();
}

struct Figures
{
    std::vector<double> ours;
    std::vector<double> oursIcon;
    std::vector<double> baseline;
};

// Rounds of ours and the baseline in turn; `beforeOurs` runs before each start of ours.
bool measure(XWatch &x, const QProcessEnvironment &environment, const QString &errorLog,
             const std::function<bool()> &beforeOurs, Figures *figures)
{
    for (int round = 0; round < WarmUpRounds + Rounds; ++round) {
        QString failure;
        if (!beforeOurs()) {
            std::fprintf(stderr, "bench_startup: the settings cannot be written\n");
            return false;
        }
        const std::optional<Timing> our = startOnce(x, QStringLiteral(QB_PROGRAM), {}, OurClass,
                                                    true, environment, errorLog, &failure);
        const std::optional<Timing> theirs = our
            ? startOnce(x, QStringLiteral(QB_BASELINE_PROGRAM), {}, BaselineClass, false,
                        environment, errorLog, &failure)
            : std::nullopt;
        if (!our || !theirs) {
            std::fprintf(stderr, "bench_startup: the %s never showed its window: %s\n",
                         our ? "baseline" : "program", qPrintable(failure));
            return false;
        }
        if (round >= WarmUpRounds) {
            figures->ours.push_back(our->mapped);
            figures->oursIcon.push_back(our->iconClickable);
            figures->baseline.push_back(theirs->mapped);
        }
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    XWatch x;
    if (!x.isValid()) {
        std::fprintf(stderr, "bench_startup: needs an X server (scripts/bench startup)\n");
        return 1;
    }

    // A home and a session bus of the benchmark's own: no settings of the user's, and no running
    // instance that a start would hand over to.
    fixtures::PrivateSession session;
    QString sessionError;
    if (!session.start(&sessionError)) {
        std::fprintf(stderr, "bench_startup: %s\n", qPrintable(sessionError));
        return 1;
    }
    const QProcessEnvironment environment = session.environment();
    const QString errorLog = session.path(QStringLiteral("stderr.txt"));

    Figures fresh;
    if (!measure(
            x, environment, errorLog, [] { return true; }, &fresh))
        return 1;
    std::printf("ours: icon clickable in the tray after %.1fms, popover mapped after %.1fms "
                "(medians)\n",
                bench::median(fresh.oursIcon), bench::median(fresh.ours));
    bench::report("startup", bench::median(fresh.ours), bench::median(fresh.baseline), "ms");

    QString settingsPath;
    QByteArray settings;
    if (!seedRestoredTabs(session, &settingsPath, &settings)) {
        std::fprintf(stderr, "bench_startup: the twenty saved tabs cannot be written\n");
        return 1;
    }
    Figures restoring;
    if (!measure(
            x, environment, errorLog, [&] { return putBack(settingsPath, settings); }, &restoring))
        return 1;
    std::printf("ours with %d restored tabs: icon clickable in the tray after %.1fms, popover "
                "mapped after %.1fms (medians)\n",
                RestoredTabs, bench::median(restoring.oursIcon), bench::median(restoring.ours));
    bench::report("startup20tabs", bench::median(restoring.ours), bench::median(restoring.baseline),
                  "ms");
    return 0;
}
