// The engine behind the program's services: it moves files into a folder through the move
// service, saves screenshots there, keeps the checksum windows open and creates the documents
// that links ask for. Every request ends: its reply comes once, and what it made is tidied up.
// Main thread only.
#pragma once

#include "shell/QBPMoveFilesService.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class LHChecksumViewerWindowController;
class QBScreenCaptureTask;

// Texts of the services, looked up in the program's table.
namespace QBServicesText {
QString failedToDetermineDestinationDirectory();
QString failedToDetectSourceFiles();
QString cannotShowWhileEditing();
QString failedToStartMoveOperationService();
QString failedToTakeScreenshot();
QString failedToStartBecauseSourceURLsCouldNotBeDetermined();
QString failedToMove();
QString errorMovingFiles();
} // namespace QBServicesText

class QBServices : public QObject
{
    Q_OBJECT

public:
    // Gets the service's error text, empty on success, once the request has ended.
    using ServiceReply = std::function<void(const QString &error)>;
    using Completion = std::function<void()>;

    static QBServices *sharedServices();
    QBServices();
    ~QBServices() override;

    bool hasRunningMoveToQuillboxPlusOperation() const { return !m_pendingMoves.empty(); }
    int pendingMoveCount() const { return int(m_pendingMoves.size()); }
    const QList<LHChecksumViewerWindowController *> &checksumWindowControllers() const
    {
        return m_checksumWindowControllers;
    }

    // Only regular files are read; the same file twice is listed once.
    void runViewChecksumServiceWithURLs(const QList<QUrl> &urls, QString *error);
    // The checksum window closed: its controller goes.
    void checksumViewerWindowControllerDidClose(LHChecksumViewerWindowController *controller);

    // The reply comes when the move has ended (the files are in place), before its alerts.
    void runMoveToQuillboxPlusServiceWithURLs(const QList<QUrl> &urls, const QUrl &destination,
                                              ServiceReply reply);
    // Full screenshots of every screen, or one the user picks; the files keep their names or
    // get free ones in the folder.
    void runSaveScreenshotInQuillboxPlusServiceWithDestinationDirectory(const QUrl &destination,
                                                                        bool interactive,
                                                                        ServiceReply reply);
    // A new empty document of the kind ("txt", "rtf", "rtfd", "md"), named by the user in a
    // save dialog that starts in the folder, and then opened.
    void runCreateNewDocumentServiceWithDocTypeInDirectory(const QString &kind,
                                                           const QUrl &directory);

    // For tests: the mover (null: the move service cannot be started), the move sound, the save
    // dialog (answers the chosen file or an empty URL) and the opening of the new document.
    void setMoveServiceForTesting(std::shared_ptr<QBPMoveFilesXPCServiceProtocol> service,
                                  bool available = true);
    void setMoveSoundPlayerForTesting(std::function<void()> player);
    void setSavePanelForTesting(
        std::function<QUrl(const QUrl &directory, const QString &kind)> savePanel);
    void setOpenURLsForTesting(std::function<void(const QList<QUrl> &urls)> open);

private:
    struct PendingMove;
    class ChecksumWindowsDelegate;

    void doStartMoveOperationService(const QList<QUrl> &sourceURLs,
                                     const QByteArray &destinationBookmark,
                                     bool attemptLastPathComponentRenameIfFileExistsError,
                                     bool playMoveSoundOnSuccess, ServiceReply reply,
                                     Completion completionHandler);
    void handleMoveReply(quint64 requestId, bool success, const QStringList &failedItems,
                         const QStringList &messages);
    void cleanUpAndInvalidateMoveFilesConnection(quint64 requestId);
    QUrl runSavePanel(const QUrl &directory, const QString &kind);
    void openURLs(const QList<QUrl> &urls);
    void playMoveSound();

    std::shared_ptr<QBPMoveFilesXPCServiceProtocol> m_moveService;
    bool m_moveServiceAvailable = true;
    std::vector<std::unique_ptr<PendingMove>> m_pendingMoves;
    quint64 m_nextRequestId = 1;
    QList<LHChecksumViewerWindowController *> m_checksumWindowControllers;
    std::unique_ptr<ChecksumWindowsDelegate> m_checksumDelegate;
    std::function<void()> m_moveSoundPlayer;
    std::function<QUrl(const QUrl &, const QString &)> m_savePanel;
    std::function<void(const QList<QUrl> &)> m_openURLs;
};
