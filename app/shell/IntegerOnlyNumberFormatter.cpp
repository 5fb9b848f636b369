#include "shell/IntegerOnlyNumberFormatter.h"

#include "platform/desktop/Sound.h"

#include <algorithm>

namespace {

// What scanning an integer reads: an optional sign and at least one decimal digit, which must
// end the string.
bool isWholeInteger(const QString &string)
{
    qsizetype i = 0;
    if (i < string.size() && (string[i] == QLatin1Char('-') || string[i] == QLatin1Char('+')))
        ++i;
    const qsizetype digitsStart = i;
    while (i < string.size() && string[i] >= QLatin1Char('0') && string[i] <= QLatin1Char('9'))
        ++i;
    return i > digitsStart && i == string.size();
}

bool containsWhitespace(const QString &string)
{
    for (const QChar c : string) {
        if (c.isSpace())
            return true;
    }
    return false;
}

} // namespace

IntegerOnlyNumberFormatter::IntegerOnlyNumberFormatter(QObject *parent)
    : QValidator(parent)
{ }

bool IntegerOnlyNumberFormatter::isPartialStringValid(const QString &partialString,
                                                      QString *newEditingString) const
{
    const Verdict verdict = check(partialString);
    if (verdict.newEditingString && newEditingString)
        *newEditingString = *verdict.newEditingString;
    return verdict.valid;
}

IntegerOnlyNumberFormatter::Verdict
IntegerOnlyNumberFormatter::check(const QString &partialString) const
{
    if (partialString.isEmpty())
        return {true, std::nullopt};
    if (partialString == QLatin1String("-"))
        return {m_allowsNegativeNumbers, std::nullopt};
    if (containsWhitespace(partialString)) {
        beep();
        // Never a null string, so that a caller can tell "set to empty" from "left alone".
        const QString trimmed = partialString.trimmed();
        return {false, trimmed.isNull() ? QStringLiteral("") : trimmed};
    }
    if (isWholeInteger(partialString))
        return {true, std::nullopt};
    beep();
    return {false, std::nullopt};
}

QValidator::State IntegerOnlyNumberFormatter::validate(QString &input, int &pos) const
{
    const Verdict verdict = check(input);
    if (verdict.valid) {
        if (input.isEmpty() || input == QLatin1String("-"))
            return Intermediate;
        return Acceptable;
    }
    if (!verdict.newEditingString)
        return Invalid;
    // The cursor stays after the same character once the leading white space is gone.
    qsizetype leading = 0;
    while (leading < input.size() && input[leading].isSpace())
        ++leading;
    input = *verdict.newEditingString;
    pos = int(std::clamp<qsizetype>(pos - leading, 0, input.size()));
    return Intermediate;
}

void IntegerOnlyNumberFormatter::beep() const
{
    if (m_beep)
        m_beep();
    else
        platform::beep();
}
