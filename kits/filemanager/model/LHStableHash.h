// A hash of a string that is the same in every run of the program (Qt's seeded qHash is not):
// FNV-1a over the UTF-8 bytes, then a final mix so that the low bits spread well in tables.
#pragma once

#include <QStringView>
#include <QtGlobal>

inline quint64 lhfmk_stableHashOfString(QStringView string, quint64 seed = 0)
{
    quint64 hash = 0xcbf29ce484222325ULL ^ seed;
    const auto feed = [&hash](unsigned byte) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    };
    const qsizetype size = string.size();
    const QChar *data = string.data();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code = data[i].unicode();
        if (code < 0x80) {
            feed(code);
            continue;
        }
        if (QChar::isHighSurrogate(code) && i + 1 < size && data[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(char16_t(code), data[++i].unicode());
        if (code < 0x800) {
            feed(0xC0 | (code >> 6));
        } else if (code < 0x10000) {
            feed(0xE0 | (code >> 12));
            feed(0x80 | ((code >> 6) & 0x3F));
        } else {
            feed(0xF0 | (code >> 18));
            feed(0x80 | ((code >> 12) & 0x3F));
            feed(0x80 | ((code >> 6) & 0x3F));
        }
        feed(0x80 | (code & 0x3F));
    }
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdULL;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ULL;
    hash ^= hash >> 33;
    return hash;
}
