// Takes screenshots of what the services show, to look at (scripts/xvfb-run --tray): the alert
// of a move that failed for one item (move-failure-alert.png), the save dialog a document-creator
// link opens (link-save-dialog.png) and the interactive capture's overlay with a window under the
// pointer (capture-overlay.png).
//   scripts/xvfb-run --tray build/bin/services_screenshot OUTPUT_FOLDER
#include "ServicesFixtures.h"

#include "shell/ApplicationService.h"
#include "shell/QBPCustomURLSchemeHandler.h"
#include "shell/QBScreenCaptureTask.h"

#include "support/Wait.h"
#include "support/XdotoolDrag.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace std::chrono_literals;

namespace {

bool shootScreen(const QString &path)
{
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// Grabs the screen once the modal window is up, then lets `close` end it.
void shootModal(const QString &path, std::function<void(QWidget *)> close)
{
    auto *poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll, path, close] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        poll->stop();
        // A turn later, so that the window has painted.
        QTimer::singleShot(500, [poll, path, close, modal] {
            shootScreen(path);
            close(modal);
            poll->deleteLater();
        });
    });
    poll->start();
}

class ScriptedMover : public QBPMoveFilesXPCServiceProtocol
{
public:
    void moveFilesAtURLs(const QList<QByteArray> &, const QByteArray &, bool, Reply reply) override
    {
        reply(true, {QStringLiteral("Quarterly report.pdf")},
              {QStringLiteral("An item named \u201cQuarterly report.pdf\u201d already exists in "
                              "this location.")});
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(output);
    QTemporaryDir scratch;
    QDir(scratch.path()).mkdir(QStringLiteral("shown"));
    QDir(scratch.path()).mkdir(QStringLiteral("Desktop"));
    services::FakeProvider provider;
    provider.shownFolder = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("shown")) + u'/');
    platform::setBeepHandlerForTesting([] {});

    // 1. A move that failed for one item.
    QBServices::sharedServices()->setMoveServiceForTesting(std::make_shared<ScriptedMover>());
    const QString report = scratch.filePath(QStringLiteral("Quarterly report.pdf"));
    {
        QFile file(report);
        file.open(QIODevice::WriteOnly);
    }
    bool moved = false;
    shootModal(QDir(output).filePath(QStringLiteral("move-failure-alert.png")),
               [](QWidget *modal) { modal->close(); });
    provider.moveToQuillboxPlusService({QUrl::fromLocalFile(report)}, {},
                                       [&moved](const QString &) { moved = true; });
    fixtures::waitUntil([&] { return moved && !QApplication::activeModalWidget(); }, 30s);

    // 2. The save dialog of a link.
    QBPCustomURLSchemeHandler handler;
    handler.startListening();
    shootModal(QDir(output).filePath(QStringLiteral("link-save-dialog.png")),
               [](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    ApplicationService service;
    service.openURIs({QStringLiteral("qbpmasdocumentcreator:?directory=%1&extension=md")
                          .arg(scratch.filePath(QStringLiteral("Desktop")))});

    // 3. The capture overlay, with a window of ours under the pointer.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("A window to pick"));
    window.setCentralWidget(new QLabel(QStringLiteral("Click takes this window")));
    window.setGeometry(200, 200, 420, 260);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000))
        return 1;
    fixtures::waitUntilPlaced(&window);
    QCursor::setPos(400, 320);
    QPointer<QBScreenCaptureOverlay> overlay;
    QBScreenCaptureTask::setOverlayShownHookForTesting(
        [&overlay](QBScreenCaptureOverlay *shown) { overlay = shown; });
    bool captured = false;
    provider.saveScreenshotInQuillboxPlusService(QStringLiteral("Interactive"),
                                                 [&captured](const QString &) { captured = true; });
    fixtures::waitUntil([&] { return !overlay.isNull(); }, 10s);
    if (!overlay || !QTest::qWaitForWindowExposed(overlay.data(), 10000))
        return 1;
    shootScreen(QDir(output).filePath(QStringLiteral("capture-overlay.png")));
    if (overlay) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(overlay, &escape);
    }
    fixtures::waitUntil([&] { return captured; }, 10s);
    return 0;
}
