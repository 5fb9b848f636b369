#include "platform/text/RichTextPackage.h"

#include "platform/files/FileWriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <cerrno>
#include <sys/stat.h>

namespace platform {

namespace {

// The bytes of a regular file directly inside `folder`; links are not followed, so that nothing
// outside the package is read through one.
QByteArray readMember(const QString &folder, const QString &name, qsizetype limit)
{
    if (!isPlainAttachmentName(name))
        return {};
    const QString path = folder + QLatin1Char('/') + name;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || info.size() > limit)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(limit + 1).left(limit);
}

} // namespace

RichTextReadResult readRTFD(const QString &path, QTextDocument *document,
                            const RichTextReadLimits &limits)
{
    const QByteArray text =
        readMember(path, QLatin1String(RTFDTextFileName), limits.maximumInputBytes);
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
    for (const RTFDAttachment &attachment : attachments) {
        if (!isPlainAttachmentName(attachment.name) ||
            attachment.name == QLatin1String(RTFDTextFileName))
            return EINVAL;
    }
    const QByteArray native = QFile::encodeName(path);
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
        QDir(path).removeRecursively();
        return failure;
    }
    return 0;
}

} // namespace platform
