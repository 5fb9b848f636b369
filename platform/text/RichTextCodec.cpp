/*
 * Reads RTF bytes into a QTextDocument and writes a document back as RTF, either as one byte
 * string or as a folder holding the text and its pictures as PNG files. The reader passes over the
 * bytes once: an opening brace saves the character state, a closing brace restores it, and control
 * words change it in between. Text gathers in a buffer that is inserted with the format in force
 * before that format changes, while picture digits gather apart and are decoded when their group
 * ends. The folder writer produces the RTF first, then creates the folder, and removes it again if
 * a file inside cannot be written.
 */
#include "platform/text/RichTextCodec.h"

#include "platform/files/FileWriting.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <cctype>
#include <cerrno>
#include <sys/stat.h>

namespace platform {

namespace {

// What a group inherits and gives back: the reader copies it onto a stack at an opening brace and
// restores it at the closing one. A flag such as skipping therefore covers nested groups and ends
// with the group that set it.
struct CharState
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int unicodeSkip = 1;
    // Inside a destination whose text is not part of the document.
    bool skipping = false;
    // Inside a picture's group: its hex digits are collected.
    bool inPicture = false;
};

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Destinations whose contents are not document text.
bool isSkippedDestination(const QByteArray &word)
{
    // The text of a group whose word is neither listed here nor handled by the reader, and that
    // has no \* in front, is read as document text.
    static const char *const names[] = {"fonttbl",   "colortbl", "stylesheet", "info",
                                        "object",    "header",   "footer",     "footnote",
                                        "object",    "fldinst",  "listtable",  "listoverridetable",
                                        "generator", "themedata"};
    for (const char *name : names) {
        if (word == name)
            return true;
    }
    return false;
}

// Answers an empty string for words such as fonttbl, whose loss is not reported; note() ignores an
// empty kind.
QString droppedKindFor(const QByteArray &word)
{
    if (word == "pict" || word == "object")
        return QStringLiteral("pictures");
    if (word == "fldinst")
        return QStringLiteral("fields");
    if (word == "header" || word == "footer" || word == "footnote")
        return QStringLiteral("headers and notes");
    return {};
}

} // namespace

RichTextReadResult readRTF(const QByteArray &data, QTextDocument *document,
                           const RichTextReadLimits &limits)
{
    RichTextReadResult result;
    if (!document)
        return result;
    // Cleared before the input is checked, so refused input also leaves the document empty.
    document->clear();
    if (data.size() > limits.maximumInputBytes || !data.startsWith("{\\rtf"))
        return result;

    // Keeps each kind once, however often it is met.
    auto note = [&result](const QString &kind) {
        if (!kind.isEmpty() && !result.dropped.contains(kind))
            result.dropped.append(kind);
    };
    qsizetype textLength = 0;
    QTextCursor cursor(document);
    QByteArray pictureHex;
    bool pictureTooLarge = false;
    int pictureCount = 0;
    // Runs once the picture's group has closed and the outer state is back. Each way out leaves
    // the digits and the too-large mark cleared, so one bad picture does not affect the next.
    const auto finishPicture = [&] {
        const QByteArray bytes = QByteArray::fromHex(pictureHex);
        pictureHex.clear();
        if (pictureTooLarge || bytes.isEmpty()) {
            pictureTooLarge = false;
            note(QStringLiteral("pictures"));
            return;
        }
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        // The size is asked for before read(), so an oversized picture costs no pixel memory. The
        // product is taken in 64 bits because 100000 by 100000 would overflow an int. With the
        // default limit, 20000 by 10000 is just accepted.
        const QSize size = reader.size();
        // The thumbnail limits: a picture larger than that is not decoded at all.
        if (!size.isValid() || qint64(size.width()) * size.height() > limits.maximumPicturePixels) {
            note(QStringLiteral("pictures"));
            return;
        }
        const QImage image = reader.read();
        if (image.isNull()) {
            note(QStringLiteral("pictures"));
            return;
        }
        const QString name = QStringLiteral("rtf-picture-%1").arg(++pictureCount);
        // The image is stored under the same name the format carries; writeRTF finds it again by
        // that name.
        document->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat format;
        format.setName(name);
        format.setWidth(image.width());
        format.setHeight(image.height());
        cursor.insertImage(format);
        // A picture counts as one character towards the text limit.
        ++textLength;
    };
    QList<CharState> stack;
    CharState state;
    QString pending;
    bool textTruncated = false;
    int skippedDepth = 0; // groups entered beyond the depth limit
    int pendingSkip = 0; // characters still to skip after a \u
    auto currentFormat = [&state] {
        QTextCharFormat format;
        format.setFontWeight(state.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(state.italic);
        format.setFontUnderline(state.underline);
        return format;
    };
    // Inserts the gathered text with the state as it is now, so it must run before bold, italic or
    // underline change. In "a\b b" the first letter goes in as normal text before bold is set;
    // without that, both letters would be bold.
    auto flush = [&] {
        if (!pending.isEmpty())
            cursor.insertText(pending, currentFormat());
        pending.clear();
    };
    auto emitChar = [&](QChar c) {
        if (state.skipping || state.inPicture)
            return;
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (textLength >= limits.maximumTextLength) {
            textTruncated = true;
            return;
        }
        ++textLength;
        pending.append(c);
    };
    auto emitBreak = [&] {
        if (state.skipping || textLength >= limits.maximumTextLength)
            return;
        // The gathered text belongs to the block being ended, so it goes in before the new one
        // starts.
        flush();
        ++textLength;
        cursor.insertBlock();
    };

    const qsizetype n = data.size();
    bool firstGroupSeen = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data.at(i);
        if (skippedDepth > 0) {
            // Inside a group past the depth limit: only its braces count.
            if (c == '\\' && i + 1 < n) {
                // Stepping over the escaped byte keeps \{ and \} out of the brace count.
                ++i;
            } else if (c == '{') {
                ++skippedDepth;
            } else if (c == '}') {
                --skippedDepth;
            }
            continue;
        }
        if (c == '{') {
            if (stack.size() >= limits.maximumGroupDepth) {
                // This group is not pushed on the stack. The count starts at 1 for its own brace,
                // rises with each nested one, and reaches 0 at its closing brace, where normal
                // reading resumes.
                skippedDepth = 1;
                note(QStringLiteral("deeply nested groups"));
                continue;
            }
            flush();
            stack.append(state);
            firstGroupSeen = true;
            continue;
        }
        if (c == '}') {
            // Must come before the state is restored, or the group's last text would take the
            // outer format.
            flush();
            if (stack.isEmpty())
                break;
            // Groups nested in a picture inherit inPicture, so closing one of them leaves it set.
            // Only the step from set to unset marks the end of the picture.
            const bool endsPicture = state.inPicture;
            state = stack.takeLast();
            if (endsPicture && !state.inPicture)
                finishPicture();
            if (stack.isEmpty())
                break; // the document's own group ended
            continue;
        }
        // Bare line ends only wrap the file; a line end counts as a break only after a backslash.
        if (c == '\r' || c == '\n')
            continue;
        if (c != '\\') {
            if (state.inPicture) {
                if (std::isxdigit(static_cast<unsigned char>(c))) {
                    // Two hex digits make one byte, hence twice the byte limit.
                    if (pictureHex.size() < limits.maximumPictureBytes * 2)
                        pictureHex.append(c);
                    else
                        pictureTooLarge = true;
                }
                continue;
            }
            emitChar(QChar::fromLatin1(c));
            continue;
        }
        if (i + 1 >= n)
            break;
        const char next = data.at(i + 1);
        if (!isLetter(next)) {
            // Moves onto the symbol itself. For \'e9 the two digits after it give 233, and i ends
            // on the 9 so that the loop goes on behind it.
            ++i;
            if (next == '\'' && i + 2 < n) {
                bool ok = false;
                const int value = data.mid(i + 1, 2).toInt(&ok, 16);
                i += 2;
                if (ok)
                    emitChar(QChar::fromLatin1(char(value)));
            } else if (next == '*') {
                // An ignorable destination we do not know.
                state.skipping = true;
            } else if (next == '~') {
                emitChar(QChar(0x00A0));
            } else if (next == '\\' || next == '{' || next == '}') {
                emitChar(QChar::fromLatin1(next));
            } else if (next == '\n' || next == '\r') {
                emitBreak();
            }
            continue;
        }
        // A control word with an optional signed number.
        qsizetype j = i + 1;
        // Takes at most 32 letters; what follows a longer word is read as ordinary input.
        while (j < n && isLetter(data.at(j)) && j - i <= 32)
            ++j;
        const QByteArray word = data.mid(i + 1, j - i - 1);
        bool hasNumber = false;
        long long number = 0;
        bool negative = false;
        if (j < n && data.at(j) == '-') {
            negative = true;
            ++j;
        }
        int digits = 0;
        while (j < n && data.at(j) >= '0' && data.at(j) <= '9') {
            // Digits past the tenth are consumed but not added, so the number cannot overflow.
            if (digits < 10)
                number = number * 10 + (data.at(j) - '0');
            ++digits;
            ++j;
            hasNumber = true;
        }
        if (negative)
            number = -number;
        if (j < n && data.at(j) == ' ')
            ++j; // the delimiting space belongs to the word
        // The loop's own increment then lands on the first byte after the word.
        i = j - 1;

        // Words such as \picw640 are already consumed whole here, so their letters and digits do
        // not end up among the picture's hex digits.
        if (state.inPicture) {
            // \bin carries raw bytes we do not read: the picture is left out.
            if (word == "bin")
                pictureTooLarge = true;
            continue;
        }
        if (word == "pict") {
            // Inside a skipped destination the picture is not collected; its digits are then
            // dropped as hidden text.
            if (!state.skipping) {
                flush();
                state.inPicture = true;
                pictureHex.clear();
                pictureTooLarge = false;
            }
        } else if (word == "shppict") {
            // The picture inside is the one to show; its plain alternative (nonshppict) is not.
            state.skipping = false;
        } else if (word == "nonshppict") {
            state.skipping = true;
        } else if (word == "b") {
            flush();
            // \b and \b1 turn bold on, \b0 turns it off. A missing number also reads as 0, so
            // hasNumber has to tell them apart.
            state.bold = !hasNumber || number != 0;
        } else if (word == "i") {
            flush();
            state.italic = !hasNumber || number != 0;
        } else if (word == "ul") {
            flush();
            state.underline = !hasNumber || number != 0;
        } else if (word == "ulnone") {
            flush();
            state.underline = false;
        } else if (word == "plain") {
            flush();
            state.bold = state.italic = state.underline = false;
        } else if (word == "par" || word == "line") {
            emitBreak();
        } else if (word == "tab") {
            emitChar(QLatin1Char('\t'));
        } else if (word == "uc") {
            state.unicodeSkip = int(qBound(0LL, number, 8LL));
        } else if (word == "u") {
            const qint32 code = qint32(number < 0 ? number + 65536 : number);
            if (code >= 0 && code <= 0xFFFF)
                emitChar(QChar(char16_t(code)));
            // Hidden fallback characters do not lower the count, so setting it here would swallow
            // visible text after the skipped group.
            if (!state.skipping)
                pendingSkip = state.unicodeSkip;
        } else if (word == "emdash") {
            emitChar(QChar(0x2014));
        } else if (word == "endash") {
            emitChar(QChar(0x2013));
        } else if (isSkippedDestination(word)) {
            note(droppedKindFor(word));
            // Lasts until the closing brace brings back the saved state.
            state.skipping = true;
        }
    }
    // Input that ends without its closing brace still has its last text inserted.
    flush();
    if (textTruncated)
        note(QStringLiteral("text beyond the size limit"));
    result.ok = firstGroupSeen;
    if (!result.ok)
        document->clear();
    return result;
}

namespace {

// Appends text so that no character can be taken for RTF syntax. The space after a word such as
// \tab ends it; without it a following letter would become part of the word.
void appendEscaped(QByteArray &out, const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == 0x2029 || u == 0x2028 || u == '\n') {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            // Other control characters carry nothing a reader could show.
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
}

} // namespace

// Walks blocks and their fragments and writes a formatting word only where bold, italic or
// underline differs from the run before. That state carries over from one block to the next, as
// \par does not reset it.
QByteArray writeRTF(const QTextDocument &document, QList<RTFDAttachment> *attachments)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0 Helvetica;}}\n";
    bool bold = false, italic = false, underline = false;
    bool firstBlock = true;
    int pictures = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Written between blocks and not after the last: three blocks give two \par, so reading
        // back adds no empty paragraph.
        if (!firstBlock)
            out += "\\par\n";
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QImage image = qvariant_cast<QImage>(document.resource(
                    QTextDocument::ImageResource, QUrl(format.toImageFormat().name())));
                // A picture with no image under its name, or one that cannot be saved as PNG, is
                // left out before it takes a number, so file names stay consecutive.
                if (image.isNull())
                    continue;
                QByteArray png;
                QBuffer buffer(&png);
                buffer.open(QIODevice::WriteOnly);
                if (!image.save(&buffer, "PNG"))
                    continue;
                const QByteArray size = "\\width" + QByteArray::number(image.width() * 20) +
                    " \\height" + QByteArray::number(image.height() * 20);
                if (attachments) {
                    // The picture as a file of the folder, named in the text.
                    const QString name = QStringLiteral("Picture %1.png").arg(++pictures);
                    attachments->append({name, png});
                    out += "{{\\NeXTGraphic " + name.toUtf8() + " " + size + "}\\uc0\\u-4 }";
                } else {
                    out += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
                        QByteArray::number(image.height()) + "\n" + png.toHex() + "}";
                }
                continue;
            }
            // Weights from Bold upwards count as bold; a lighter one such as DemiBold is written
            // as normal.
            const bool b = format.fontWeight() >= QFont::Bold;
            const bool i = format.fontItalic();
            const bool u = format.fontUnderline();
            if (b != bold)
                out += b ? "\\b " : "\\b0 ";
            if (i != italic)
                out += i ? "\\i " : "\\i0 ";
            if (u != underline)
                out += u ? "\\ul " : "\\ulnone ";
            bold = b;
            italic = i;
            underline = u;
            appendEscaped(out, fragment.text());
        }
    }
    out += "}\n";
    return out;
}

int writeRTFD(const QTextDocument &document, const QString &path)
{
    QList<RTFDAttachment> attachments;
    const QByteArray rtf = writeRTF(document, &attachments);
    return writeRTFDWithRTF(rtf, attachments, path);
}

int writeRTFDWithRTF(const QByteArray &rtf, const QList<RTFDAttachment> &attachments,
                     const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // Also fails when the path already exists. Returning here, before any cleanup, keeps a folder
    // that was there before from being removed.
    if (::mkdir(native.constData(), 0777) != 0)
        return errno;
    const int error =
        writeFileAtomically(path + QLatin1Char('/') + QLatin1String(RTFDTextFileName), rtf);
    int failure = error;
    for (const RTFDAttachment &attachment : attachments) {
        // The first failure, of the text or of an attachment, stops the writing, and its code is
        // the one returned.
        if (failure != 0)
            break;
        failure = writeFileAtomically(path + QLatin1Char('/') + attachment.name, attachment.data);
    }
    if (failure != 0) {
        // The folder was created by this call, so removing it with its contents leaves nothing
        // half written.
        QDir(path).removeRecursively();
        return failure;
    }
    return 0;
}

} // namespace platform
