/*
 * Splits a name at single spaces and tests or drops its last words, with an integer reader that
 * cannot overflow. Nothing is kept between calls.
 */
#include "CopyDuplicateFilenameHelper.h"

#include <QStringList>

#include <limits>

namespace {

QStringList words(const QString &string)
{
    // Two spaces in a row yield an empty word, so joining the pieces again restores the string
    // exactly; an empty string counts as one word.
    return string.split(QLatin1Char(' '), Qt::KeepEmptyParts);
}

// The leading integer of `word` as a C library reads one: white space, a sign, digits.
qint64 leadingInteger(const QString &word)
{
    qsizetype i = 0;
    while (i < word.size() && word.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < word.size() && (word.at(i) == QLatin1Char('-') || word.at(i) == QLatin1Char('+'))) {
        negative = word.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < word.size() && word.at(i) >= QLatin1Char('0') && word.at(i) <= QLatin1Char('9');
         ++i) {
        // Below this limit another digit fits whatever it is; above it the value saturates instead
        // of overflowing, which is undefined for signed integers.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return negative ? std::numeric_limits<qint64>::min()
                            : std::numeric_limits<qint64>::max();
        value = value * 10 + (word.at(i).unicode() - '0');
    }
    return negative ? -value : value;
}

} // namespace

bool lhfmakfm_isSecondToLastWordEqualToString(const QString &string, const QString &word)
{
    const QStringList parts = words(string);
    return parts.size() >= 2 && parts.at(parts.size() - 2).trimmed() == word;
}

bool lhfmakfm_isLastWordHangingInteger(const QString &string)
{
    const QStringList parts = words(string);
    // "report 2" and "report 2nd" pass, while "report 0", "report -3" and "report final" do not.
    return parts.size() >= 2 && leadingInteger(parts.constLast()) > 0;
}

QString lhfmakfm_stringByTrimmingLastWordOffIfMoreThanOneWord(const QString &string)
{
    QStringList parts = words(string);
    if (parts.size() < 2)
        return string;
    parts.removeLast();
    return parts.join(QLatin1Char(' '));
}
