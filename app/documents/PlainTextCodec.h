// Plain text as the text documents read and write it: the encoding found by the byte-order mark,
// else strict UTF-8, else ISO Latin-1 (which takes every byte); the mark, the byte order and the
// line ending are kept, so that text read and written back unchanged gives the same bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// String encoding numbers as documents store them.
namespace StringEncoding {
inline constexpr quint32 UTF8 = 4;
inline constexpr quint32 ISOLatin1 = 5;
// UTF-16 with a byte-order mark, in the order the mark gives.
inline constexpr quint32 Unicode = 10;
inline constexpr quint32 UTF16BigEndian = 0x90000100;
inline constexpr quint32 UTF16LittleEndian = 0x94000100;
// UTF-32 with a byte-order mark, in the order the mark gives.
inline constexpr quint32 UTF32 = 0x8c000100;
inline constexpr quint32 UTF32BigEndian = 0x98000100;
inline constexpr quint32 UTF32LittleEndian = 0x9c000100;
} // namespace StringEncoding

struct PlainTextFormat
{
    enum class LineEnding { LF, CRLF, CR };

    quint32 stringEncoding = StringEncoding::UTF8;
    bool byteOrderMark = false;
    // For the marked UTF-16 and UTF-32 encodings.
    bool bigEndian = false;
    LineEnding lineEnding = LineEnding::LF;

    bool operator==(const PlainTextFormat &) const = default;
};

struct PlainTextReading
{
    // Lines end in "\n" whatever the file used.
    QString text;
    PlainTextFormat format;
    // What writing the text back could not give again (NUL characters, mixed line endings); empty
    // when the file is held exactly.
    QString loss;
};

namespace PlainTextCodec {

PlainTextReading read(const QByteArray &data);
// The text (lines ending in "\n") in the format; nothing when a character has no byte in the
// encoding.
std::optional<QByteArray> write(const QString &text, const PlainTextFormat &format);

} // namespace PlainTextCodec
