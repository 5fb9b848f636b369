// Moving 1,000 small files into the shown folder through the services' MoveHere on the session
// bus: from the request until the reply, which comes with every file in place. Against FileOps
// moving the same files in a loop. Also prints the longest time the main thread went without
// serving its event loop during our requests. Runs under dbus-run-session (scripts/bench).
// Scratch data goes to $QB_BENCH_DIR, else to a folder beside the build, and is deleted at the end.
#include "BenchUtil.h"

#include "shell/ApplicationService.h"
#include "shell/QBServicesBusObject.h"
#include "shell/QBServicesProvider.h"

#include "platform/desktop/Sound.h"
#include "platform/files/FileOps.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdio>

namespace {

constexpr int Files = 1000;
constexpr int Rounds = 5;

class ShownFolder : public QBServicesProvider
{
public:
    QUrl folder;

protected:
    QUrl currentDirectoryURL() const override { return folder; }
    bool inEditingSession() const override { return false; }
    bool isPopoverShown() const override { return true; }
    void showPopover() override { }
    void performMakeNewTabServiceWithDirectories(const QList<QUrl> &, bool) override { }
    void performShowInQuillboxPlusServiceWithURLs(const QList<QUrl> &) override { }
};

QStringList makeFiles(const QString &folder)
{
    QStringList paths;
    for (int i = 0; i < Files; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("file %1.txt").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("small") != 5)
            qFatal("cannot write %s", qPrintable(path));
        paths.append(path);
    }
    return paths;
}

// Moves everything in `from` back to `to` (not measured).
void moveBack(const QString &from, const QString &to)
{
    for (const QString &name : QDir(from).entryList(QDir::Files))
        if (platform::FileOps::moveItem(QDir(from).filePath(name), QDir(to).filePath(name)))
            qFatal("cannot move %s back", qPrintable(name));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    platform::setBeepHandlerForTesting([] {});
    QBServices::sharedServices()->setMoveSoundPlayerForTesting([] {});

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "bench_services: run under dbus-run-session\n");
        return 1;
    }
    ShownFolder provider;
    QBServicesBusHost host;
    QBServicesBusObject object(&host);
    object.setProvider(&provider);
    if (!object.exportOn(bus))
        qFatal("cannot serve the services");
    QDBusConnection client =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("bench-client"));

    const QString scratch = bench::freshScratchFolder(QStringLiteral("services"));
    const QString sources = QDir(scratch).filePath(QStringLiteral("sources"));
    const QString shown = QDir(scratch).filePath(QStringLiteral("shown"));
    QDir().mkpath(sources);
    QDir().mkpath(shown);
    provider.folder = QUrl::fromLocalFile(shown + u'/');
    const QStringList paths = makeFiles(sources);

    bench::StallMeter stall;
    double longestStall = 0;
    double ours = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(bus.baseService(), ApplicationObjectPath,
                                           QBServicesInterfaceName, QStringLiteral("MoveHere"));
        call << paths;
        QElapsedTimer timer;
        stall.start();
        timer.start();
        QDBusPendingCall pending = client.asyncCall(call, 600000);
        // Blocking in the event loop, as the program's own loop does: a main thread spinning
        // through empty turns took one of the two pinned cores from the service's threads doing
        // the measured work, which the baseline on the main thread never lost. The watcher's
        // event ends the wait as soon as the reply is in.
        QDBusPendingCallWatcher watcher(pending);
        fixtures::waitUntil([&] { return pending.isFinished(); }, std::chrono::minutes(10),
                            fixtures::Turn::Poll);
        const double ms = timer.nsecsElapsed() / 1e6;
        longestStall = std::max(longestStall, stall.stop());
        if (pending.isError() || !pending.reply().arguments().value(0).toString().isEmpty())
            qFatal("MoveHere failed");
        if (QDir(shown).entryList(QDir::Files).size() != Files)
            qFatal("not every file was moved");
        ours = std::min(ours, ms);
        moveBack(shown, sources);
    }

    double baseline = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (const QString &path : paths)
            if (platform::FileOps::moveItem(path, QDir(shown).filePath(QFileInfo(path).fileName())))
                qFatal("cannot move %s", qPrintable(path));
        baseline = std::min(baseline, timer.nsecsElapsed() / 1e6);
        moveBack(shown, sources);
    }

    QDir(scratch).removeRecursively();
    std::printf("longest main-thread stall during MoveHere: %.1f ms\n", longestStall);
    bench::report("services", ours, baseline, "ms");
    return 0;
}
