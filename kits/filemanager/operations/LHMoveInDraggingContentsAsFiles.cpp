/*
 * Each public save function turns its input into PendingFile entries, a name with a closure that
 * writes the content, and passes them to saveFiles. That runs them in order on the serial queue of
 * the given label: write into the working folder, move into the target directory, then keep the
 * final URL and an undo record, or a failure. A last block on the main queue announces what
 * arrived and only then reports what did not. The closures hold their own copies of the data,
 * since they run after the caller has returned. The queues are the state that calls share.
 */
#include "LHMoveInDraggingContentsAsFiles.h"

#include "FileManagerUtilities.h"
#include "LHFileManagementUndoActionRename.h"
#include "LHFileManagementUndoManager.h"
#include "LHMovesFilesInBackgroundProgressWindowController.h"

#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/model/SoundExtras.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Sound.h"
#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/FileWriting.h"
#include "platform/files/Paths.h"
#include "platform/files/PrivateTemporaryFolder.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/text/RichTextCodec.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QMutex>
#include <QPointer>
#include <QTextDocument>
#include <QUuid>

#include <functional>
#include <memory>

namespace {

// One file to write: its name with extension, and how to write it at a path (0 or an errno).
struct PendingFile
{
    // Names the file in the working folder and in a failure message; the name in the target folder
    // may differ when this one is taken.
    QString name;
    // Runs on the save queue after the caller has returned, so it must own everything it captures.
    std::function<int(const QString &path)> write;
};

// A file that did not arrive and the text saying why; collected on the save queue and shown on the
// main thread.
struct SaveFailure
{
    QString name;
    QString reason;
};

QString uniqueString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The queues live as long as the process: work still queued at exit is simply dropped.
platform::SerialQueue &queueWithLabel(const char *label)
{
    // Guards the table below, since callers may ask for a queue from different threads.
    static QMutex mutex;
    static QHash<QString, platform::SerialQueue *> queues;
    QMutexLocker locker(&mutex);
    // For a new label this inserts a null slot, which the assignment below fills. The slot is a
    // reference into the hash and may move when another label is added, so it is used only under
    // the lock.
    platform::SerialQueue *&queue = queues[QLatin1String(label)];
    if (!queue)
        queue = new platform::SerialQueue(QLatin1String(label));
    // Hands out the queue, not its slot: the queue is never deleted, so the reference outlasts the
    // lock and later insertions.
    return *queue;
}

void reportFailures(const QList<SaveFailure> &failures, const QUrl &directory)
{
    if (failures.isEmpty())
        return;
    platform::beep();
    platform::Alert alert;
    alert.setAlertStyle(platform::Alert::Style::Warning);
    const QString folder = platform::displayFileName(
        platform::lastPathComponent(platform::pathWithoutTrailingSlashes(directory.toLocalFile())));
    if (failures.size() == 1) {
        // Both names are filled in by one call, so a "%2" inside a file name is not mistaken for
        // the place of the folder.
        alert.setMessageText(
            QStringLiteral("“%1” could not be saved in “%2”.").arg(failures.first().name, folder));
        alert.setInformativeText(failures.first().reason);
    } else {
        // The count goes in first: digits add no place marker, so the folder name lands in "%2".
        alert.setMessageText(QStringLiteral("%1 items could not be saved in “%2”.")
                                 .arg(failures.size())
                                 .arg(folder));
        QStringList lines;
        for (const SaveFailure &failure : failures)
            lines.append(QStringLiteral("%1: %2").arg(failure.name, failure.reason));
        alert.setInformativeText(lines.join(QLatin1Char('\n')));
    }
    alert.runModal();
}

// Main thread: the saved files are announced, posted, sounded and made undoable.
void announceSavedFiles(const QUrl &directory, const QList<QUrl> &finalURLs, bool playSound,
                        const LHFileManagementUndoActionRenameFilesGroupPtr &group,
                        LHFileManagementUndoManager *manager, const QString &token)
{
    // When nothing arrived there is no event, notification, sound or undo step.
    if (finalURLs.isEmpty())
        return;
    auto eventToken = LHSFSEventChangeNotificationToken::tokenWithParentDirForEvent(directory, {});
    LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter()
        .simulateEventForCreatedFileURLsArray(finalURLs, eventToken, true);
    // The shared progress window is the sender of the notification and also takes the undo group.
    auto *window = LHMovesFilesInBackgroundProgressWindowController::
        sharedMovesFilesProgressWindowController();
    QVariantMap info {
        {QLatin1String(
             LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationURLsUserInfoKey),
         QVariant::fromValue(finalURLs)}};
    // Without a token the key is left out, so observers find it missing rather than empty.
    if (!token.isEmpty())
        info.insert(
            QLatin1String(
                LHMovesFilesInBackgroundProgressWindowControllerSenderContextTokenUserInfoKey),
            token);
    platform::NotificationCenter::defaultCenter().post(
        QLatin1String(
            LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationNotification),
        window, info);
    if (playSound)
        lhfmk_moveFileSound().play();
    // The group is null when there was nothing to record or no manager was left by the time the
    // files had arrived.
    if (group && manager)
        window->registerUndoMoveFilesGroupAction(group, manager, token);
}

// Writes each file into a new working folder, moves it into `directory`, and hands what arrived
// to the main thread.
void saveFiles(const char *queueLabel, QList<PendingFile> files, const QUrl &directory,
               bool playSound, LHFileManagementUndoManager *manager, const QString &token)
{
    if (files.isEmpty() || directory.isEmpty())
        return;
    // The manager may be destroyed while the files are being written; the pointer then reads null.
    // It is looked at only in the main-thread block at the end.
    QPointer<LHFileManagementUndoManager> guardedManager = manager;
    queueWithLabel(queueLabel)
        .async([files = std::move(files), directory, playSound, guardedManager, token] {
            QList<SaveFailure> failures;
            QList<QUrl> finalURLs;
            LHFileManagementUndoActionRenameList records;
            platform::Error folderError;
            const QString workingFolder =
                platform::PrivateTemporaryFolder::makeFolder(&folderError);
            if (workingFolder.isEmpty()) {
                // Without a working folder no file can be written, so one entry stands for the
                // batch. first() has an element because an empty list returned before anything was
                // queued.
                failures.append({files.first().name, folderError.localizedDescription()});
            } else {
                for (const PendingFile &file : files) {
                    const QString path = workingFolder + QLatin1Char('/') + file.name;
                    const int writeError = file.write(path);
                    if (writeError != 0) {
                        failures.append({file.name,
                                         platform::FileOps::errorForErrno(
                                             writeError, path, platform::FileOps::Access::Write)
                                             .localizedDescription()});
                        // One file that fails does not stop those after it; each outcome is
                        // collected separately.
                        continue;
                    }
                    platform::Error moveError;
                    const QUrl written = QUrl::fromLocalFile(path);
                    const QUrl finalURL =
                        appendingNumberIfOriginalFilenameAlreadyExists_moveItemAtURLToDirectory(
                            written, directory, &moveError);
                    if (finalURL.isEmpty()) {
                        // Nothing half-written stays behind in the folder; the copy in the working
                        // folder goes too.
                        platform::FileOps::removeItem(path);
                        failures.append({file.name, moveError.localizedDescription()});
                        continue;
                    }
                    finalURLs.append(finalURL);
                    // The record runs from the working path to the final one, so an undo has a
                    // place to move the file back to.
                    records.append(std::make_shared<LHFileManagementUndoActionRename>(
                        written, finalURL, false, false));
                }
                // Once a single file has arrived the working folder must stay, because undo moves
                // files back into it. It goes only when there is nothing to undo.
                if (finalURLs.isEmpty())
                    platform::PrivateTemporaryFolder::removeFolder(workingFolder);
            }
            platform::mainQueue().async(
                [directory, finalURLs, records, failures, playSound, guardedManager, token] {
                    LHFileManagementUndoActionRenameFilesGroupPtr group;
                    if (!records.isEmpty() && guardedManager)
                        group = std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
                            records, records, true);
                    announceSavedFiles(directory, finalURLs, playSound, group,
                                       guardedManager.data(), token);
                    // Comes after the announcement because the alert is modal: the files that did
                    // arrive are already announced and undoable while it is open.
                    reportFailures(failures, directory);
                });
        });
}

int writeData(const QString &path, const QByteArray &data)
{
    return platform::writeFileAtomically(path, data);
}

// Positions count from 1, and the first gets the plain name: with "Draggged PDF %1", position 1
// gives "Draggged PDF" and position 2 gives "Draggged PDF 2".
QString numberedDroppedName(const char *first, const char *further, qsizetype position)
{
    return position == 1 ? QLatin1String(first) : QString::fromLatin1(further).arg(position);
}

} // namespace

// Cuts first, then cleans, then adds the extension. For example, "Meeting/Notes", a line break and
// "Monday" with extension "txt" becomes "Meeting:Notes-Monday.txt".
QString makeFilenameTitleFromStringContents(const QString &contents, const QString &extension)
{
    QString name;
    if (contents.isEmpty()) {
        name = uniqueString();
    } else {
        // The first 24 code points, never half a surrogate pair.
        QString head;
        // Counts code points while `i` counts UTF-16 units: 24 characters that are surrogate pairs
        // take 48 units. A surrogate without its partner counts as one.
        int count = 0;
        for (qsizetype i = 0; i < contents.size() && count < 24; ++i, ++count) {
            head.append(contents.at(i));
            if (contents.at(i).isHighSurrogate() && i + 1 < contents.size() &&
                contents.at(i + 1).isLowSurrogate())
                head.append(contents.at(++i));
        }
        // Tested before the replacement below: two line breaks would become "--" and no longer
        // look blank.
        const bool blank = head.trimmed().isEmpty();
        // Every control character, NUL and carriage return included, would end or bend the name.
        for (QChar &c : head) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                c = QLatin1Char('-');
        }
        // A slash would make the rest of the name a path below the working folder. This must
        // precede the removal of "::", so that doubled slashes vanish too: "a//b" becomes "a::b",
        // then "ab".
        head.replace(QLatin1Char('/'), QLatin1Char(':'));
        // This can empty the text, as with "//" alone, so emptiness is tested again afterwards.
        head.replace(QLatin1String("::"), QString());
        // Whitespace alone, line breaks included, names nothing.
        name = blank || head.trimmed().isEmpty() ? uniqueString() : head;
    }
    // Added after the cut, so the limit of 24 never shortens the extension.
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return name;
}

QString lhfmk_extensionForDroppedImageType(const QString &mimeType)
{
    static const QHash<QString, QString> extensions {
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("image/tiff"), QStringLiteral("tiff")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("image/jpeg"), QStringLiteral("jpeg")},
        {QStringLiteral("image/jp2"), QStringLiteral("jp2")},
        {QStringLiteral("image/bmp"), QStringLiteral("bmp")},
    };
    // The lookup is exact. The fallback agrees with the saving code, which encodes pictures of
    // unlisted types as PNG.
    return extensions.value(mimeType, QStringLiteral("png"));
}

void savePDFPasteboardItemsInDirectory(const QList<const QMimeData *> &items, const QUrl &directory,
                                       bool playMoveSoundOnCompletion,
                                       LHFileManagementUndoManager *fileManagementUndoManager,
                                       const QString &senderContextToken)
{
    QList<PendingFile> files;
    for (const QMimeData *item : items) {
        if (!item)
            continue;
        // Read now, on the caller's thread: the closure keeps the bytes and does not need the item
        // later.
        const QByteArray data = item->data(QStringLiteral("application/pdf"));
        if (data.isEmpty())
            continue;
        // The number comes from the files kept so far, so skipped items leave no gap: data, none,
        // data gives "Draggged PDF.pdf" and "Draggged PDF 2.pdf".
        files.append({numberedDroppedName("Draggged PDF", "Draggged PDF %1", files.size() + 1) +
                          QStringLiteral(".pdf"),
                      [data](const QString &path) { return writeData(path, data); }});
    }
    saveFiles(LHDragInPDFDataQueueLabel, files, directory, playMoveSoundOnCompletion,
              fileManagementUndoManager, senderContextToken);
}

void saveImageRepsAsImageTypesInDirectory(const QList<LHDroppedImageRep> &imageReps,
                                          const QStringList &imageTypes, const QUrl &directory,
                                          bool playMoveSoundOnCompletion,
                                          LHFileManagementUndoManager *fileManagementUndoManager,
                                          const QString &senderContextToken)
{
    if (imageReps.isEmpty() || imageReps.size() != imageTypes.size())
        return;
    QList<PendingFile> files;
    for (qsizetype k = 0; k < imageReps.size(); ++k) {
        const LHDroppedImageRep rep = imageReps.at(k);
        const QString type = imageTypes.at(k);
        // "png" may be the type's own extension or the fallback, so the type is compared as well
        // below. Bytes of "image/gif" are kept, while those of "image/webp" get "png" and are
        // encoded anew.
        const QString extension = lhfmk_extensionForDroppedImageType(type);
        // Bytes already in a listed encoding are written as they came; anything else (a decoded
        // picture, or bytes of a type without its own extension) is encoded as PNG.
        const bool keepBytes = !rep.data.isEmpty() &&
            (extension != QLatin1String("png") || type == QLatin1String("image/png"));
        files.append({numberedDroppedName("Dragged Image", "Draggged Image %1", k + 1) +
                          QLatin1Char('.') + extension,
                      [rep, keepBytes](const QString &path) {
                          if (keepBytes)
                              return writeData(path, rep.data);
                          // Decoding and encoding happen here, on the save queue, so large
                          // pictures do not hold up the caller. A decoded image takes precedence
                          // over the bytes.
                          QImage image = rep.image;
                          if (image.isNull())
                              image = QImage::fromData(rep.data);
                          // Bytes that cannot be decoded count as a failed write and reach the
                          // user through the same alert as a disk error.
                          if (image.isNull())
                              return EINVAL;
                          // Encoded in memory first, so a failing encoder leaves no file behind.
                          QByteArray png;
                          QBuffer buffer(&png);
                          buffer.open(QIODevice::WriteOnly);
                          if (!image.save(&buffer, "PNG"))
                              return EINVAL;
                          return writeData(path, png);
                      }});
    }
    saveFiles(LHDragInImageDataQueueLabel, files, directory, playMoveSoundOnCompletion,
              fileManagementUndoManager, senderContextToken);
}

void saveAttributedStringAsRichTextInDirectory(
    const QTextDocument *attributedString, const QUrl &directory, bool useDirectoryFormat,
    bool playMoveSoundOnCompletion, LHFileManagementUndoManager *fileManagementUndoManager,
    const QString &senderContextToken)
{
    if (!attributedString)
        return;
    const QString name = makeFilenameTitleFromStringContents(
        attributedString->toPlainText(),
        useDirectoryFormat ? QStringLiteral("rtfd") : QStringLiteral("rtf"));
    // Encoded here, on the caller's thread: the document may change afterwards.
    QList<platform::RTFDAttachment> attachments;
    // Attachments are gathered only for the folder format; the null pointer asks for plain RTF
    // without them.
    const QByteArray rtf =
        platform::writeRTF(*attributedString, useDirectoryFormat ? &attachments : nullptr);
    // The same pending file stands for a single file or a whole RTFD folder; saveFiles moves
    // either as one item.
    PendingFile file {name, [rtf, attachments, useDirectoryFormat](const QString &path) {
                          return useDirectoryFormat
                              ? platform::writeRTFDWithRTF(rtf, attachments, path)
                              : writeData(path, rtf);
                      }};
    saveFiles(LHTextClippingQueueLabel, {file}, directory, playMoveSoundOnCompletion,
              fileManagementUndoManager, senderContextToken);
}

void saveAttributedStringAsPlainTextInDirectory(
    const QString &attributedString, const QUrl &directory, const QString &fileExtension,
    bool playMoveSoundOnCompletion, LHFileManagementUndoManager *fileManagementUndoManager,
    const QString &senderContextToken)
{
    if (attributedString.isEmpty())
        return;
    const QString name = makeFilenameTitleFromStringContents(
        attributedString, fileExtension.isEmpty() ? QStringLiteral("txt") : fileExtension);
    const QByteArray utf8 = attributedString.toUtf8();
    // Uses the same queue as rich text, so text clippings of both kinds are written one after
    // another in the order they were queued.
    saveFiles(LHTextClippingQueueLabel,
              {{name, [utf8](const QString &path) { return writeData(path, utf8); }}}, directory,
              playMoveSoundOnCompletion, fileManagementUndoManager, senderContextToken);
}
