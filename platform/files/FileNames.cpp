/*
 * Turns kernel file names into QString and back by giving each undecodable byte its own UTF-16
 * code unit. Decoding checks the bytes sequence by sequence and escapes those that fail; encoding
 * looks for these escapes and writes the bytes back between ordinary UTF-8 runs. The test for an
 * escape is shared by encoding, display and the check on outgoing URLs, so they agree on which
 * units stand for bytes. Opening files and the file URI functions build on the same two
 * conversions. No state is kept between calls.
 */
#include "FileNames.h"

#include "Paths.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Added to the raw byte, so 0xE9 becomes U+DCE9. Only bytes from 0x80 up are ever escaped, which
// is why the range starts at 0xDC80.
constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;
constexpr char16_t kReplacement = 0xFFFD;

bool isEscape(char16_t c)
{
    return c >= kFirstEscape && c <= kLastEscape;
}

// Whether `name[i]` stands for a byte: a low surrogate that is not the second half of a pair
// (U+1F4C1 is D83D DCC1), which decodeFileName never writes after a high surrogate.
bool isEscapeAt(QStringView name, qsizetype i)
{
    return isEscape(name[i].unicode()) && (i == 0 || !name[i - 1].isHighSurrogate());
}

bool isContinuation(uchar b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `p` (at most `left` bytes) with its code point, or 0
// when the bytes there are not one: overlong forms, surrogates and values past U+10FFFF are not.
int validSequence(const uchar *p, qsizetype left, char32_t *codePoint)
{
    // Read before `left` is checked, so the caller must pass at least one byte.
    const uchar b0 = p[0];
    int length;
    char32_t value;
    char32_t minimum;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        value = b0 & 0x1F;
        minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        value = b0 & 0x0F;
        minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        value = b0 & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(p[i]))
            return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    // Refusing surrogates keeps names distinct: ED B2 80 would give U+DC80, the very unit that
    // stands for the single byte 0x80. The minimum catches overlong forms such as E0 80 80, whose
    // value 0 is below 0x800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

} // namespace

QString decodeFileName(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    // Plain ASCII names, and empty ones, need no validation and finish here.
    while (i < size && p[i] < 0x80)
        ++i;
    if (i == size)
        return QString::fromLatin1(bytes.data(), size);

    QString text;
    text.reserve(size);
    text.append(QLatin1StringView(bytes.data(), i));
    while (i < size) {
        if (p[i] < 0x80) {
            text.append(QChar(char16_t(p[i])));
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        const int length = validSequence(p + i, size - i, &codePoint);
        // Only one byte is consumed, so the next one gets its own chance to start a sequence: C3
        // 41 becomes U+DCC3 followed by "A".
        if (length == 0) {
            text.append(QChar(char16_t(kEscapeBase + p[i])));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            text.append(QChar(char16_t(codePoint)));
        }
        i += length;
    }
    return text;
}

QByteArray encodeFileName(QStringView name)
{
    if (!hasUndecodableBytes(name))
        return name.toUtf8();
    QByteArray bytes;
    // Three bytes per UTF-16 unit is the upper bound: a surrogate pair takes four for its two
    // units, an escape one.
    bytes.reserve(name.size() * 3);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!isEscapeAt(name, i))
            continue;
        // The text between escapes is converted as a whole run, which keeps surrogate pairs
        // together. Between adjacent escapes the run is empty and adds nothing.
        bytes.append(name.mid(runStart, i - runStart).toUtf8());
        bytes.append(char(c - kEscapeBase));
        runStart = i + 1;
    }
    bytes.append(name.mid(runStart).toUtf8());
    return bytes;
}

bool hasUndecodableBytes(QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isEscapeAt(name, i))
            return true;
    }
    return false;
}

QString displayFileName(QStringView name)
{
    QString shown = name.toString();
    // One unit replaces one unit, so indexes into `name` and `shown` stay aligned.
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (isEscapeAt(name, i))
            shown[i] = QChar(kReplacement);
    }
    return shown;
}

bool openForReading(QFile &file, const QString &path)
{
    const int fd = ::open(encodeFileName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // On success `file` owns the descriptor and closes it; on failure it is still ours to close.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    // Set after close(), which may itself change errno.
    errno = EIO;
    return false;
}

QString fileURIOfPath(const QString &path)
{
    // A "%" in the name is encoded too, so a literal "%41" becomes "%2541" and is not mistaken for
    // an escape on the way back.
    return QStringLiteral("file://") +
        QString::fromLatin1(encodeFileName(path).toPercentEncoding(QByteArrayLiteral("/")));
}

QString localPathOfFileURI(const QUrl &uri)
{
    if (!uri.isLocalFile())
        return {};
    // The path is taken still encoded so that the escapes become bytes first: "%E9" gives byte E9,
    // then U+DCE9.
    return decodeFileName(QByteArray::fromPercentEncoding(uri.path(QUrl::FullyEncoded).toLatin1()));
}

Error errorForFilesThatCannotLeave(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // The whole path is tested, so one bad folder name is enough to refuse a file whose own
        // name is valid.
        if (!hasUndecodableBytes(path))
            continue;
        return Error(
            QString::fromLatin1(CocoaErrorDomain), FeatureUnsupportedError,
            QCoreApplication::translate("FileNames",
                                        "“%1” can't be handed to another program: its name "
                                        "or that of a folder above it is not valid "
                                        "UTF-8. Rename it first.")
                .arg(displayFileName(lastPathComponent(path))),
            {{QString::fromLatin1(FilePathErrorKey), path},
             {QString::fromLatin1(URLErrorKey), url}});
    }
    return {};
}

} // namespace platform
