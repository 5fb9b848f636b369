/*
 * Reads and writes a rich text package as a folder holding one text member plus one file per
 * attachment. Reading loads the text first, then gives the RTF reader a callback that fetches
 * other members by name; both go through one bounded file read. Writing checks the attachment
 * names, makes the folder, writes the text and then the attachments, and returns 0 only when all
 * of that worked.
 */
#include "platform/text/RichTextPackage.h"

#include "platform/files/FileNames.h"
#include "platform/files/FileOps.h"
#include "platform/files/FileWriting.h"
#include "platform/files/UniqueFd.h"

#include <QTextDocument>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The bytes of a regular file directly inside `folder`; links are not followed, so that nothing
// outside the package is read through one.
QByteArray readMember(const QString &folder, const QString &name, qsizetype limit)
{
    if (!isPlainAttachmentName(name))
        return {};
    const QByteArray path = encodeFileName(folder) + '/' + encodeFileName(name);
    // Opened without following a link and without waiting on a FIFO, then checked for what it is.
    const UniqueFd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat st
    { };
    // The open descriptor is examined, not the path again, so the file that was checked is the
    // file that gets read. A size equal to the limit still passes.
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit)
        return {};
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    // One read may return less than was asked, so reading goes on until the buffer is full or the
    // file ends. If 100 bytes were expected and the file ends after 60, 60 are returned; bytes
    // added after the size was taken are not read.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

} // namespace

RichTextReadResult readRTFD(const QString &path, QTextDocument *document,
                            const RichTextReadLimits &limits)
{
    const QByteArray text =
        readMember(path, QLatin1String(RTFDTextFileName), limits.maximumInputBytes);
    // Missing, refused, oversized and empty text all arrive here as no bytes. The document is
    // cleared so that it doesn't keep earlier content.
    if (text.isEmpty()) {
        if (document)
            document->clear();
        RichTextReadResult result;
        result.error = QStringLiteral("no text in the package");
        return result;
    }
    return readRTFWithAttachments(
        text, document,
        [&path, &limits](const QString &name) {
            // The picture limit holds for each member by itself, not for their sum.
            return readMember(path, name, limits.maximumPictureBytes);
        },
        limits);
}

int writeRTFD(const QTextDocument &document, const QString &path,
              const RichTextDocumentAttributes &attributes)
{
    QList<RTFDAttachment> attachments;
    const QByteArray rtf = writeRTF(document, &attachments, attributes);
    return writeRTFDWithRTF(rtf, attachments, path);
}

int writeRTFDWithRTF(const QByteArray &rtf, const QList<RTFDAttachment> &attachments,
                     const QString &path)
{
    // Names are checked before anything is made, so a refused one leaves nothing on disk. An
    // attachment named like the text member would land on the text's own path.
    for (const RTFDAttachment &attachment : attachments) {
        if (!isPlainAttachmentName(attachment.name) ||
            attachment.name == QLatin1String(RTFDTextFileName))
            return EINVAL;
    }
    const QByteArray native = encodeFileName(path);
    // An existing item at the path makes this fail with EEXIST, so nothing is merged into an older
    // package and the removal below concerns a folder made by this call.
    if (::mkdir(native.constData(), 0777) != 0)
        return errno;
    const int error =
        writeFileAtomically(path + QLatin1Char('/') + QLatin1String(RTFDTextFileName), rtf);
    int failure = error;
    for (const RTFDAttachment &attachment : attachments) {
        if (failure != 0)
            break;
        failure = writeFileAtomically(path + QLatin1Char('/') + attachment.name, attachment.data);
    }
    if (failure != 0) {
        // By the path's own bytes, so that only the folder made here goes.
        FileOps::removeItem(path);
        return failure;
    }
    return 0;
}

} // namespace platform
