/*
 * Runs the requests for checksum windows, moves, screenshots and new documents. A move gets an
 * entry in m_pendingMoves on the main thread, makes its bookmarks on a queue of its own and goes
 * from there to the mover; the results return to the main thread, where the entry is found again
 * by its id. Screenshots are captured into a temporary folder and then take the same path, with
 * the folder's removal as the move's completion. For a move, the caller's reply is sent before an
 * alert opens, and the entry leaves the list after the last alert.
 */
#include "shell/QBServices.h"

#include "shell/QBParallelChunks.h"
#include "shell/QBScreenCaptureTask.h"

#include "documents/RVWorkspaceExtension.h"
#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/model/SoundExtras.h"
#include "filemanager/operations/LHChecksumViewerWindowController.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/Bookmark.h"
#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"
#include "platform/runtime/LocalizedString.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QFileDialog>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <map>
#include <mutex>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcServices, "quillbox.services", QtInfoMsg)

namespace {

QString localized(const char *text)
{
    return platform::localizedString("QuillboxPlus", QString::fromUtf8(text));
}

const QLatin1String BookmarkSourceURLsQueueLabel("com.qbp.pwk.bookmarksourceurlsService");

// False for a remote URL and for a path that cannot be examined. stat() follows symbolic links, so
// a link to a regular file passes and a link to a FIFO does not.
bool isRegularFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    struct stat facts
    { };
    const QByteArray path =
        platform::encodeFileName(platform::localPathWithoutTrailingSlashes(url));
    return ::stat(path.constData(), &facts) == 0 && S_ISREG(facts.st_mode);
}

} // namespace

namespace QBServicesText {
QString failedToDetermineDestinationDirectory()
{
    return localized("Failed to determine destination directory.");
}
QString failedToDetectSourceFiles()
{
    return localized("Failed to detect source files.");
}
QString cannotShowWhileEditing()
{
    return localized("Cannot 'Show in Quillbox Plus' while editing session is taking place.");
}
QString failedToStartMoveOperationService()
{
    return localized("Failed to start move operation service.");
}
QString failedToTakeScreenshot()
{
    return localized("Failed to take screenshot.");
}
QString failedToStartBecauseSourceURLsCouldNotBeDetermined()
{
    return localized("Failed to start move operation service because source urls could not be "
                     "determined.");
}
QString failedToMove()
{
    return localized("Failed to move: ");
}
QString errorMovingFiles()
{
    return localized("Error moving files.");
}
} // namespace QBServicesText

using namespace QBServicesText;

// One move request from its start to the end of its reply handling.
struct QBServices::PendingMove
{
    // Blocks that come back to the main thread carry this id instead of a pointer, so one that
    // arrives after the request has ended finds nothing and stops.
    quint64 requestId = 0;
    // Serves only the text of a failed move. It is filled in by the block that the bookmark queue
    // posts to the main thread, and is empty until then.
    QStringList sourcePaths;
    // Items left out before the move (no bookmark), each with its reason.
    QStringList leftOutItems;
    // Runs parallel to leftOutItems: the same index belongs to the same file.
    QStringList leftOutMessages;
    bool playMoveSoundOnSuccess = false;
    // Taken out with std::exchange when it is answered, so that the cleanup does not answer a
    // second time.
    ServiceReply reply;
    // Runs in the cleanup, after the reply and the alerts; a screenshot removes its temporary
    // folder here.
    Completion completionHandler;
    // The request's own queue, on which the bookmarks are made.
    std::shared_ptr<platform::SerialQueue> bookmarkQueue;
};

// The checksum windows' delegate: their controllers go when they close.
class QBServices::ChecksumWindowsDelegate : public LHChecksumViewerWindowControllerDelegate
{
public:
    explicit ChecksumWindowsDelegate(QBServices *services)
        : m_services(services)
    { }
    void
    checksumViewerWindowControllerDidClose(LHChecksumViewerWindowController *controller) override
    {
        m_services->checksumViewerWindowControllerDidClose(controller);
    }

private:
    // Not owned. The services own this delegate, so the pointer holds as long as the delegate
    // exists.
    QBServices *m_services;
};

QBServices *QBServices::sharedServices()
{
    static QBServices *const services = new QBServices;
    return services;
}

QBServices::QBServices()
    : m_moveService(std::make_shared<QBPMoveFilesService>())
    , m_checksumDelegate(std::make_unique<ChecksumWindowsDelegate>(this))
{ }

QBServices::~QBServices()
{
    // Members are destroyed after this body, so the delegate still exists while the controllers
    // that point to it are deleted.
    qDeleteAll(m_checksumWindowControllers);
}

void QBServices::setMoveServiceForTesting(std::shared_ptr<QBPMoveFilesXPCServiceProtocol> service,
                                          bool available)
{
    // A null service brings back the real mover; a mover that cannot start is simulated with
    // `available` set to false.
    m_moveService = service ? std::move(service) : std::make_shared<QBPMoveFilesService>();
    m_moveServiceAvailable = available;
}

void QBServices::setMoveSoundPlayerForTesting(std::function<void()> player)
{
    m_moveSoundPlayer = std::move(player);
}

void QBServices::setSavePanelForTesting(
    std::function<QUrl(const QUrl &directory, const QString &kind)> savePanel)
{
    m_savePanel = std::move(savePanel);
}

void QBServices::setOpenURLsForTesting(std::function<void(const QList<QUrl> &urls)> open)
{
    m_openURLs = std::move(open);
}

// ---- Checksums ------------------------------------------------------------------------------

void QBServices::runViewChecksumServiceWithURLs(const QList<QUrl> &urls, QString *error)
{
    // A FIFO or a device would never end: only regular files are handed to the window.
    QSet<QUrl> files;
    // The URLs are rebuilt from the stripped path, so "/a/x.txt" and "/a/x.txt/" fall together in
    // the set.
    for (const QUrl &url : urls)
        if (isRegularFile(url))
            files.insert(QUrl::fromLocalFile(platform::localPathWithoutTrailingSlashes(url)));
    // `error` is written only on this path; on success it keeps what the caller put in it.
    if (files.isEmpty()) {
        if (error)
            *error = failedToDetectSourceFiles();
        return;
    }
    auto *controller = new LHChecksumViewerWindowController(files);
    controller->setDelegate(m_checksumDelegate.get());
    m_checksumWindowControllers.append(controller);
    controller->showWindow();
}

void QBServices::checksumViewerWindowControllerDidClose(
    LHChecksumViewerWindowController *controller)
{
    // Only a controller still in the list is deleted, so a second report of the same closing does
    // nothing. The report comes from the controller itself, hence the deferred deletion.
    if (m_checksumWindowControllers.removeOne(controller))
        controller->deleteLater();
}

// ---- Moves ----------------------------------------------------------------------------------

void QBServices::runMoveToQuillboxPlusServiceWithURLs(const QList<QUrl> &urls,
                                                      const QUrl &destination, ServiceReply reply)
{
    if (urls.isEmpty()) {
        if (reply)
            reply(failedToDetectSourceFiles());
        return;
    }
    // The destination is settled before a request exists, so a failure here needs only the reply
    // and no cleanup.
    const QByteArray destinationBookmark =
        platform::Bookmark::compactBookmarkDataForURL(destination);
    if (destinationBookmark.isEmpty()) {
        if (reply)
            reply(failedToStartMoveOperationService());
        return;
    }
    // No renaming when a name is taken, the move sound on success, and nothing to tidy up
    // afterwards.
    doStartMoveOperationService(urls, destinationBookmark, false, true, std::move(reply), {});
}

// Registers the request and returns at once; the bookmarks and the handover happen on the
// request's queue. From here on the request ends through
// cleanUpAndInvalidateMoveFilesConnection(), which handleMoveReply() calls last.
void QBServices::doStartMoveOperationService(const QList<QUrl> &sourceURLs,
                                             const QByteArray &destinationBookmark,
                                             bool attemptLastPathComponentRenameIfFileExistsError,
                                             bool playMoveSoundOnSuccess, ServiceReply reply,
                                             Completion completionHandler)
{
    auto pending = std::make_unique<PendingMove>();
    const quint64 requestId = m_nextRequestId++;
    pending->requestId = requestId;
    pending->playMoveSoundOnSuccess = playMoveSoundOnSuccess;
    pending->reply = std::move(reply);
    pending->completionHandler = std::move(completionHandler);
    pending->bookmarkQueue = std::make_shared<platform::SerialQueue>(BookmarkSourceURLsQueueLabel);
    // A copy of the pointer is needed because `pending` is moved into the list on the next line.
    std::shared_ptr<platform::SerialQueue> queue = pending->bookmarkQueue;
    // The entry must be in the list before the queue starts, since the block posted back to the
    // main thread looks it up there.
    m_pendingMoves.push_back(std::move(pending));

    // Only the blocks on the main thread look into this pointer; the queue merely passes it along.
    const QPointer<QBServices> self(this);
    const bool rename = attemptLastPathComponentRenameIfFileExistsError;
    // The mover of this request, null when it cannot start; taken now, on the main thread.
    std::shared_ptr<QBPMoveFilesXPCServiceProtocol> mover =
        m_moveServiceAvailable ? m_moveService : nullptr;
    queue->async([self, requestId, sourceURLs, destinationBookmark, rename, mover] {
        // Bookmarks of many files are made side by side; the lists keep the sources' order.
        const qsizetype count = sourceURLs.size();
        // Both lists have their full size from the start, so each chunk writes only its own
        // indices and needs no lock. They must not be copied before the chunks are done: a shared
        // QList would detach on the first write.
        QList<QByteArray> made(count);
        QStringList sourcePaths(count);
        // Why a file got no bookmark, by its index: few, so kept apart from the long lists, which
        // then mostly go to the mover as they are.
        std::mutex failuresMutex;
        std::map<qsizetype, QString> failures;
        qbRunInParallelChunks(
            count, BookmarkSourceURLsQueueLabel, [&](qsizetype begin, qsizetype end) {
                // One writer for each chunk, so none is shared between chunks.
                platform::CompactBookmarkWriter writer;
                for (qsizetype i = begin; i < end; ++i) {
                    sourcePaths[i] = platform::localPathWithoutTrailingSlashes(sourceURLs.at(i));
                    platform::Error error;
                    made[i] = writer.dataForURL(sourceURLs.at(i), &error);
                    if (made.at(i).isEmpty()) {
                        // The map is shared by the chunks, and inserting changes its structure, so
                        // unlike the lists it needs the lock.
                        std::lock_guard lock(failuresMutex);
                        failures.emplace(i, error.localizedDescription());
                    }
                }
            });
        QList<QByteArray> bookmarks;
        QStringList paths;
        QStringList leftOut;
        QStringList leftOutMessages;
        // When each source has a path and a bookmark, the lists are moved on without going through
        // them. Otherwise they are sorted out below: with sources A, B, C and no bookmark for B,
        // `bookmarks` holds A and C, `paths` holds A, B, C, and `leftOut` holds B.
        if (failures.empty() && !sourcePaths.contains(QString())) {
            bookmarks = std::move(made);
            paths = std::move(sourcePaths);
        } else {
            bookmarks.reserve(count);
            paths.reserve(count);
            for (qsizetype i = 0; i < count; ++i) {
                const QString &path = sourcePaths.at(i);
                if (!path.isEmpty())
                    paths.append(path);
                if (made.at(i).isEmpty()) {
                    leftOut.append(platform::lastPathComponent(path));
                    // The entry exists, because each empty bookmark was recorded with its index
                    // above.
                    leftOutMessages.append(failures[i]);
                    continue;
                }
                bookmarks.append(made.at(i));
            }
        }
        // Decided once, so that the main thread's block and this queue agree on who ends the
        // request: the mover's reply when it was handed over, the block below when not.
        const bool handedOver = mover && !bookmarks.isEmpty();
        // What the request learnt reaches the main thread ahead of the mover's reply, which
        // comes through the same queue later.
        platform::mainQueue().async([self, requestId, paths, leftOut, leftOutMessages,
                                     noBookmarks = bookmarks.isEmpty(), handedOver] {
            if (!self)
                return;
            auto it =
                std::find_if(self->m_pendingMoves.begin(), self->m_pendingMoves.end(),
                             [requestId](const auto &p) { return p->requestId == requestId; });
            if (it == self->m_pendingMoves.end())
                return;
            PendingMove &request = **it;
            request.sourcePaths = paths;
            request.leftOutItems = leftOut;
            request.leftOutMessages = leftOutMessages;
            // The reply goes out before the alert, which holds this block until the user closes
            // it. The cleanup then finds the reply gone and only runs the completion.
            if (noBookmarks) {
                // Nothing was handed over: the caller hears the alert's words as the failure.
                if (request.reply)
                    std::exchange(request.reply,
                                  {})(failedToStartBecauseSourceURLsCouldNotBeDetermined());
                platform::beep();
                platform::Alert alert;
                alert.setMessageText(failedToStartBecauseSourceURLsCouldNotBeDetermined());
                alert.runModal();
                self->cleanUpAndInvalidateMoveFilesConnection(requestId);
                return;
            }
            if (!handedOver) {
                // A mover that cannot start still ends the request, as a failed operation.
                self->handleMoveReply(requestId, false, {}, {failedToStartMoveOperationService()});
            }
        });
        if (!handedOver)
            return;
        // Straight to the mover from here: its work does not wait for a turn of the main thread.
        mover->moveFilesAtURLs(
            bookmarks, destinationBookmark, rename,
            [self, requestId](bool success, const QStringList &failedItems,
                              const QStringList &messages) {
                // The mover may answer on another thread, while the request list belongs to the
                // main thread.
                platform::mainQueue().async([self, requestId, success, failedItems, messages] {
                    if (self)
                        self->handleMoveReply(requestId, success, failedItems, messages);
                });
            });
    });
}

// Turns the mover's answer into alerts, answers the caller with the same words, shows the alerts,
// and ends the request. With `success` true there may still be single items that failed, each
// getting its own alert; with false, one alert names all the sources.
void QBServices::handleMoveReply(quint64 requestId, bool success, const QStringList &failedItems,
                                 const QStringList &messages)
{
    auto it = std::find_if(m_pendingMoves.begin(), m_pendingMoves.end(),
                           [requestId](const auto &p) { return p->requestId == requestId; });
    // A request that has already ended is no longer in the list, and its late reply is dropped.
    if (it == m_pendingMoves.end())
        return;
    // The reference is to the heap object and not to the vector's slot, so it stays valid if the
    // reply or an alert lets a new move grow the vector. The iterator would not, which is why the
    // cleanup searches again.
    PendingMove &pending = **it;

    // What each alert will say, message and informative text.
    QList<std::pair<QString, QString>> alerts;
    if (success) {
        // Missing messages are filled up first, or the reasons of the left-out files would slide
        // onto the wrong items: with items a, b and the single message "x", the texts become "x",
        // "" before the left-out ones are added.
        QStringList items = failedItems;
        QStringList texts = messages;
        // Files without a bookmark were never handed over: each is told like a failed item.
        while (texts.size() < items.size())
            texts.append(QString());
        items += pending.leftOutItems;
        texts += pending.leftOutMessages;
        for (qsizetype i = 0; i < items.size(); ++i)
            alerts.append(
                {QStringLiteral("%1%2").arg(failedToMove(), items.at(i)), texts.value(i)});
    } else {
        // For a.txt and b.txt the loop leaves "Failed to move: a.txt, b.txt, ", and the trailing
        // comma and space are then cut off. Without any path only "Failed to move:" remains.
        QString message = failedToMove();
        for (const QString &path : std::as_const(pending.sourcePaths))
            message += platform::lastPathComponent(path) + QStringLiteral(", ");
        while (!message.isEmpty() && (message.back() == u',' || message.back().isSpace()))
            message.chop(1);
        // One alert covers the whole request, so only the mover's first message is shown, or a
        // general text when it sent none.
        alerts.append({message, messages.isEmpty() ? errorMovingFiles() : messages.first()});
    }

    // The move has ended: a caller waiting for the files finds them in place, or hears what the
    // alerts say when something did not move.
    if (pending.reply) {
        // Without alerts the joined text is empty, which tells the caller that all went well.
        // Otherwise each alert adds its message and, on a line of its own, the reason if there is
        // one.
        QStringList told;
        for (const auto &[message, informative] : std::as_const(alerts))
            told.append(informative.isEmpty() ? message : message + u'\n' + informative);
        std::exchange(pending.reply, {})(told.join(u'\n'));
    }

    // One beep for the request, however many alerts follow; they open one after the other.
    if (!alerts.isEmpty())
        platform::beep();
    for (const auto &[message, informative] : std::as_const(alerts)) {
        platform::Alert alert;
        alert.setMessageText(message);
        alert.setInformativeText(informative);
        alert.runModal();
    }
    // Follows the mover's flag alone, so the sound also plays after alerts about single items.
    if (success && pending.playMoveSoundOnSuccess)
        playMoveSound();
    cleanUpAndInvalidateMoveFilesConnection(requestId);
}

// The end of each request. The entry leaves the list before the callbacks run, so they no longer
// see this move as running. A caller with a failure to tell must have taken the reply out before,
// since a reply still present gets the empty text for success.
void QBServices::cleanUpAndInvalidateMoveFilesConnection(quint64 requestId)
{
    auto it = std::find_if(m_pendingMoves.begin(), m_pendingMoves.end(),
                           [requestId](const auto &p) { return p->requestId == requestId; });
    if (it == m_pendingMoves.end())
        return;
    // The request is moved out first because erasing the slot would destroy it together with its
    // callbacks.
    std::unique_ptr<PendingMove> pending = std::move(*it);
    m_pendingMoves.erase(it);
    if (pending->reply)
        pending->reply(QString());
    if (pending->completionHandler)
        pending->completionHandler();
    // The queue may still be finishing the block that brought us here: let it go later.
    platform::mainQueue().async([queue = std::move(pending->bookmarkQueue)] {});
}

void QBServices::playMoveSound()
{
    if (m_moveSoundPlayer)
        m_moveSoundPlayer();
    else
        lhfmk_moveFileSound().play();
}

// ---- Screenshots ----------------------------------------------------------------------------

void QBServices::runSaveScreenshotInQuillboxPlusServiceWithDestinationDirectory(
    const QUrl &destination, bool interactive, ServiceReply reply)
{
    // The closures below share the task, which keeps its temporary folder alive until the move has
    // ended.
    auto task = std::make_shared<QBScreenCaptureTask>();
    const QPointer<QBServices> self(this);
    auto captured = [self, task, destination, reply](const QList<QUrl> &files) {
        // The services went away during the capture: the pictures are removed and no reply is
        // sent.
        if (!self) {
            task->cleanUpAndInvalidate();
            return;
        }
        if (files.isEmpty()) {
            task->cleanUpAndInvalidate();
            if (reply)
                reply(failedToTakeScreenshot());
            platform::beep();
            return;
        }
        // Made only once the pictures exist, so a destination without a bookmark is reported after
        // the capture, and the pictures are discarded.
        const QByteArray destinationBookmark =
            platform::Bookmark::compactBookmarkDataForURL(destination);
        if (destinationBookmark.isEmpty()) {
            task->cleanUpAndInvalidate();
            if (reply)
                reply(failedToStartMoveOperationService());
            return;
        }
        // The pictures may be renamed when a name is taken, and no move sound is played. The
        // folder is removed in the completion, because the mover still reads from it until the
        // request ends.
        self->doStartMoveOperationService(files, destinationBookmark, true, false, reply,
                                          [task] { task->cleanUpAndInvalidate(); });
    };
    if (interactive)
        task->takeInteractiveScreenshot(captured);
    else
        task->takeFullScreenshotForEachScreen(captured);
}

// ---- New documents --------------------------------------------------------------------------

QUrl QBServices::runSavePanel(const QUrl &directory, const QString &kind)
{
    if (m_savePanel)
        return m_savePanel(directory, kind);
    QFileDialog panel;
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setDirectory(platform::localPathWithoutTrailingSlashes(directory));
    panel.setNameFilter(QStringLiteral("*.%1").arg(kind));
    panel.setDefaultSuffix(kind);
    panel.selectFile(QStringLiteral("Untitled.%1").arg(kind));
    // An empty URL means that the user gave up; the caller then creates nothing.
    if (panel.exec() != QDialog::Accepted || panel.selectedUrls().isEmpty())
        return {};
    QUrl chosen = panel.selectedUrls().constFirst();
    // Only the one kind: a name typed with another extension gets this one added.
    const QString path = platform::localPathWithoutTrailingSlashes(chosen);
    // For the kind "txt", "notes.md" becomes "notes.md.txt", while "Notes.TXT" stays as typed.
    if (!path.endsWith(QLatin1Char('.') + kind, Qt::CaseInsensitive))
        chosen = QUrl::fromLocalFile(path + QLatin1Char('.') + kind);
    return chosen;
}

void QBServices::openURLs(const QList<QUrl> &urls)
{
    if (m_openURLs)
        m_openURLs(urls);
    else
        RVWorkspaceExtension::sharedWorkspace()->openURLsWithPreferredAppForEachURL(urls);
}

// Asks for the name, writes an empty document in the format of the kind, and opens it. There is no
// reply: a failure is told by a beep and, where an error is known, an alert.
void QBServices::runCreateNewDocumentServiceWithDocTypeInDirectory(const QString &kind,
                                                                   const QUrl &directory)
{
    // Requests come from links that anyone can send: the user always names the file.
    const QUrl target = runSavePanel(directory, kind);
    if (target.isEmpty())
        return;
    using Pane = LHFileManagerViewController;
    // The kind is compared in lower case, so "TXT" works like "txt"; the dialog gets it as it
    // came. A kind outside the list ends quietly, after the dialog, with nothing written.
    const QString lowered = kind.toLower();
    platform::Error error;
    bool created = false;
    // Markdown is plain text on disk, so both kinds share one writer; "rtfd" has its own because
    // it is a directory.
    if (lowered == QLatin1String("txt") || lowered == QLatin1String("md"))
        created = Pane::createNewPlainTextDocumentAtURL(target, Pane::DataWritingAtomic, &error);
    else if (lowered == QLatin1String("rtf"))
        created = Pane::createNewRichTextDocumentAtURL(target, Pane::DataWritingAtomic, &error);
    else if (lowered == QLatin1String("rtfd"))
        created = Pane::createNewRichTextFormatDirectoryDocumentAtURL(
            target, Pane::DataWritingAtomic, &error);
    else
        return;
    if (created) {
        openURLs({target});
        return;
    }
    platform::beep();
    // The beep comes in any case, but without a filled-in error there is nothing to present.
    if (error)
        platform::Alert::presentError(error);
}
