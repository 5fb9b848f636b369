/*
 * Converts between a file's bytes and editor text with "\n" line ends, remembering how the file
 * was encoded. Reading tries a byte-order mark, then strict UTF-8, then Latin-1, and notes what
 * the text could not give back before it unifies the line ends. Writing applies the same format in
 * reverse: line ends first, then the encoding, then the mark in front. Both directions refuse to
 * replace characters silently, since a failed conversion gives no value instead of altered text.
 */
#include "documents/PlainTextCodec.h"

#include "documents/DocumentStrings.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace {

// One byte-order mark with the format it stands for. The UTF-32 marks contain zero bytes, so their
// lengths are given explicitly; a length found by looking for the terminator would be too short.
struct Mark
{
    QByteArrayView bytes;
    QStringConverter::Encoding encoding;
    quint32 stringEncoding;
    bool bigEndian;
};

// Longest first: the UTF-32 little-endian mark begins with the UTF-16 one.
const Mark Marks[] = {
    {QByteArrayView("\xFF\xFE\x00\x00", 4), QStringConverter::Utf32LE, StringEncoding::UTF32,
     false},
    {QByteArrayView("\x00\x00\xFE\xFF", 4), QStringConverter::Utf32BE, StringEncoding::UTF32, true},
    {QByteArrayView("\xEF\xBB\xBF", 3), QStringConverter::Utf8, StringEncoding::UTF8, false},
    {QByteArrayView("\xFF\xFE", 2), QStringConverter::Utf16LE, StringEncoding::Unicode, false},
    {QByteArrayView("\xFE\xFF", 2), QStringConverter::Utf16BE, StringEncoding::Unicode, true},
};

// Strict: a byte sequence the encoding does not allow is no text of that encoding. The data is
// the whole file, so a sequence cut off at its end is one too (a Latin-1 file ending in "é").
std::optional<QString> decode(QByteArrayView data, QStringConverter::Encoding encoding)
{
    // The caller has already cut off the mark, so a further U+FEFF at the start is content.
    // ConvertInitialBom keeps it in the text, and Stateless makes an incomplete sequence at the
    // end an error instead of holding it for a next call.
    QStringDecoder decoder(
        encoding, QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    // The conversion runs when the result becomes a QString, so hasError means something only
    // after this line.
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The first line end found decides for the whole text; text without any counts as LF. A "\r" as
// the last character is CR.
PlainTextFormat::LineEnding firstLineEnding(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n'))
            return PlainTextFormat::LineEnding::LF;
        if (text.at(i) == QLatin1Char('\r')) {
            return i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')
                ? PlainTextFormat::LineEnding::CRLF
                : PlainTextFormat::LineEnding::CR;
        }
    }
    return PlainTextFormat::LineEnding::LF;
}

// Whether a line ends otherwise than `ending`.
bool hasOtherLineEndings(const QString &text, PlainTextFormat::LineEnding ending)
{
    using LineEnding = PlainTextFormat::LineEnding;
    switch (ending) {
    case LineEnding::LF:
        return text.contains(QLatin1Char('\r'));
    case LineEnding::CR:
        return text.contains(QLatin1Char('\n'));
    case LineEnding::CRLF:
        // Every "\r" and every "\n" must belong to a pair. "a\r\nb\n" has one pair but two "\n",
        // so it is mixed.
        return text.count(QLatin1Char('\r')) != text.count(QLatin1String("\r\n")) ||
            text.count(QLatin1Char('\n')) != text.count(QLatin1String("\r\n"));
    }
    return false;
}

} // namespace

namespace PlainTextCodec {

PlainTextReading read(const QByteArray &data)
{
    PlainTextReading reading;
    std::optional<QString> text;
    for (const Mark &mark : Marks) {
        if (!data.startsWith(mark.bytes))
            continue;
        // If the bytes after the mark are invalid in its encoding, the mark is not believed: the
        // fallback below decodes the whole data, those first bytes included.
        text = decode(QByteArrayView(data).sliced(mark.bytes.size()), mark.encoding);
        if (text) {
            reading.format.stringEncoding = mark.stringEncoding;
            reading.format.byteOrderMark = true;
            reading.format.bigEndian = mark.bigEndian;
        }
        break;
    }
    if (!text) {
        text = decode(data, QStringConverter::Utf8);
        reading.format = {};
        if (!text) {
            // Latin-1 has a character for each byte value, so this last step can't fail. A lone
            // byte E9 is invalid UTF-8, is read here as "é" and is written back as E9.
            text = QString::fromLatin1(data);
            reading.format.stringEncoding = StringEncoding::ISOLatin1;
        }
    }

    QString &result = *text;
    // The line ends must be examined before the replacements below make them all alike.
    reading.format.lineEnding = firstLineEnding(result);
    QStringList losses;
    if (hasOtherLineEndings(result, reading.format.lineEnding))
        losses.append(documentsText("mixed line endings"));
    if (result.contains(QChar(0)))
        losses.append(documentsText("NUL characters"));
    // The editor takes these for its own line and paragraph breaks.
    if (result.contains(QChar::LineSeparator) || result.contains(QChar::ParagraphSeparator))
        losses.append(documentsText("line and paragraph separator characters"));
    reading.loss = losses.join(QLatin1String(", "));
    if (result.contains(QLatin1Char('\r'))) {
        // Pairs go first; replacing single "\r" first would turn each "\r\n" into two line breaks.
        result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    reading.text = std::move(result);
    return reading;
}

std::optional<QByteArray> write(const QString &text, const PlainTextFormat &format)
{
    QString lines = text;
    if (format.lineEnding == PlainTextFormat::LineEnding::CRLF)
        lines.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    else if (format.lineEnding == PlainTextFormat::LineEnding::CR)
        lines.replace(QLatin1Char('\n'), QLatin1Char('\r'));

    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    QByteArray mark;
    switch (format.stringEncoding) {
    case StringEncoding::ISOLatin1:
        // toLatin1 would put a substitute for characters above 0xFF, so they are looked for
        // beforehand and the write is refused.
        for (const QChar c : std::as_const(lines)) {
            if (c.unicode() > 0xFF)
                return std::nullopt;
        }
        return lines.toLatin1();
    case StringEncoding::UTF8:
        if (format.byteOrderMark)
            mark = QByteArray("\xEF\xBB\xBF");
        break;
    // This encoding and UTF32 get a mark whatever byteOrderMark says; only the UTF-8 case looks at
    // that field.
    case StringEncoding::Unicode:
        encoding = format.bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE;
        mark = format.bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        break;
    // The encoding number itself fixes the byte order here, so bigEndian is not consulted and no
    // mark is written.
    case StringEncoding::UTF16BigEndian:
        encoding = QStringConverter::Utf16BE;
        break;
    case StringEncoding::UTF16LittleEndian:
        encoding = QStringConverter::Utf16LE;
        break;
    case StringEncoding::UTF32:
        encoding = format.bigEndian ? QStringConverter::Utf32BE : QStringConverter::Utf32LE;
        // The length is needed because of the zero bytes, at which a plain literal would end.
        mark = format.bigEndian ? QByteArray("\x00\x00\xFE\xFF", 4)
                                : QByteArray("\xFF\xFE\x00\x00", 4);
        break;
    case StringEncoding::UTF32BigEndian:
        encoding = QStringConverter::Utf32BE;
        break;
    case StringEncoding::UTF32LittleEndian:
        encoding = QStringConverter::Utf32LE;
        break;
    // An unknown encoding number is refused, not written as UTF-8.
    default:
        return std::nullopt;
    }
    // The encoder adds no mark of its own, so the one chosen above is put in front by hand. An
    // unpaired surrogate in the text counts as an error and gives no bytes.
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(lines);
    if (encoder.hasError())
        return std::nullopt;
    return mark + bytes;
}

} // namespace PlainTextCodec
