// A folder opened in a new tab of the running program by a second start, as a file manager's
// action or a script asks for it: from starting `quillbox-plus --service OpenFoldersInNewTabs
// FOLDER` until the new tab lists the folder's files. The running instance is this driver: the
// program's tabbed content, serving the program's name and services on a session bus of its own
// (scripts/bench runs it under dbus-run-session). Against dbus-send making the same call, from its
// start until the same listing. Each round opens a folder of its own; the two alternate, after one
// round of each to warm the caches, and the medians of 10 rounds each are compared. The line
// before the last gives the hand-over process's own run, from its start to its end.
// Scratch data goes to $QB_BENCH_DIR, else to a folder beside the build, and is deleted at the end.
#include "BenchTabs.h"

#include "shell/ApplicationService.h"
#include "shell/QBServicesBusObject.h"
#include "shell/QBServicesProvider.h"
#include "tabs/QBFileManagerViewController.h"

#include "filemanager/browser/LHFileManagerViewController.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rounds = 10;
constexpr int WarmUpRounds = 1;
constexpr int FilesPerFolder = 100;
constexpr auto Patience = std::chrono::seconds(60);

// The running instance's answers, from the tabbed content it shows.
class ContentProvider : public QBServicesProvider
{
public:
    explicit ContentProvider(QBFileManagerViewController *content)
        : m_content(content)
    { }

protected:
    QUrl currentDirectoryURL() const override { return m_content->currentDirectoryURL(); }
    bool inEditingSession() const override { return m_content->inEditingSession(); }
    bool isPopoverShown() const override { return true; }
    void showPopover() override { }
    void performMakeNewTabServiceWithDirectories(const QList<QUrl> &directories,
                                                 bool selectLast) override
    {
        m_content->performMakeNewTabServiceWithDirectoriesSelectLast(directories, selectLast);
    }
    void performShowInQuillboxPlusServiceWithURLs(const QList<QUrl> &) override { }

private:
    QBFileManagerViewController *m_content;
};

struct Round
{
    double listed = -1;
    double processRun = -1;
};

// Starts `program` with `arguments` and serves the event loop until the content's shown tab lists
// the last file of `folder`.
Round openInNewTab(QBFileManagerViewController *content, const QString &folder,
                   const QString &program, const QStringList &arguments)
{
    Round round;
    const QUrl lastFile = QUrl::fromLocalFile(
        folder + QStringLiteral("/file%1.txt").arg(FilesPerFolder - 1, 4, 10, QLatin1Char('0')));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    QObject::connect(&process, &QProcess::finished, &process,
                     [&] { round.processRun = timer.nsecsElapsed() / 1e6; });
    timer.start();
    process.start(program, arguments);
    const bool listed = fixtures::waitUntil(
        [&] {
            LHFileManagerViewController *pane = content->selectedFileManagerViewController();
            return pane &&
                pane->currentDirectoryURL().adjusted(QUrl::StripTrailingSlash) ==
                QUrl::fromLocalFile(folder) &&
                pane->attemptToSelectURLs({lastFile});
        },
        Patience);
    if (listed)
        round.listed = timer.nsecsElapsed() / 1e6;
    if (process.state() != QProcess::NotRunning)
        process.waitForFinished(int(std::chrono::milliseconds(Patience).count()));
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qFatal("%s ended badly", qPrintable(program));
    if (!listed)
        qFatal("the new tab never listed %s", qPrintable(folder));
    return round;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString scratch = bench::freshScratchFolder(QStringLiteral("handover"));
    bench::useScratchHome(scratch);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "bench_handover: run under dbus-run-session\n");
        return 1;
    }
    QBFileManagerViewController content;
    content.view()->resize(900, 600);
    content.view()->show();
    if (!fixtures::waitUntil(
            [&] {
                return !content.tabRestoration()->isRestoringTabInformation() &&
                    content.selectedFileManagerViewController();
            },
            Patience))
        qFatal("the content never showed its first tab");
    ContentProvider provider(&content);
    ApplicationService service;
    QBServicesBusObject services(&service);
    services.setProvider(&provider);
    if (!service.exportOn(bus) || claimSingleInstanceName(bus) != SingleInstanceRole::Primary)
        qFatal("cannot serve the program's name");

    const int folderCount = 2 * (WarmUpRounds + Rounds);
    const QStringList folders = bench::makeTabFolders(scratch, folderCount, FilesPerFolder);
    const QString program = QStringLiteral(QB_PROGRAM);
    const QString serviceMethod = QBServicesInterfaceName + QStringLiteral(".OpenFoldersInNewTabs");
    std::vector<double> ours;
    std::vector<double> baseline;
    std::vector<double> processRuns;
    for (int i = 0; i < WarmUpRounds + Rounds; ++i) {
        const Round second =
            openInNewTab(&content, folders.at(2 * i), program,
                         {QStringLiteral("--service"), QStringLiteral("OpenFoldersInNewTabs"),
                          folders.at(2 * i)});
        const Round sent =
            openInNewTab(&content, folders.at(2 * i + 1), QStringLiteral("dbus-send"),
                         {QStringLiteral("--session"), QStringLiteral("--print-reply=literal"),
                          QStringLiteral("--dest=") + ApplicationServiceName, ApplicationObjectPath,
                          serviceMethod, QStringLiteral("array:string:") + folders.at(2 * i + 1)});
        if (i < WarmUpRounds)
            continue;
        ours.push_back(second.listed);
        baseline.push_back(sent.listed);
        processRuns.push_back(second.processRun);
    }

    QDir(scratch).removeRecursively();
    std::printf("handover process run: median %.1f ms, longest %.1f ms (%d rounds)\n",
                bench::median(processRuns),
                *std::max_element(processRuns.begin(), processRuns.end()), Rounds);
    bench::report("handover", bench::median(ours), bench::median(baseline), "ms");
    return 0;
}
