/*
 * Checks text typed into a number field, accepting digits and shortening runs of zeros. validate()
 * translates the answer of isPartialStringValid() for Qt: accepted, refused, or replaced by an
 * offered text.
 */
#include "LHBatchRenameFilesFormatIntegersOnlyNumberFormatter.h"

#include "platform/desktop/Sound.h"

LHBatchRenameFilesFormatIntegersOnlyNumberFormatter::
    LHBatchRenameFilesFormatIntegersOnlyNumberFormatter(QObject *parent)
    : QValidator(parent)
{ }

bool LHBatchRenameFilesFormatIntegersOnlyNumberFormatter::isPartialStringValid(
    const QString &partialString, QString *newEditingString, QString *errorDescription) const
{
    Q_UNUSED(errorDescription);
    // Empty text must pass, or the user could not clear the field before typing a new number.
    if (partialString.isEmpty())
        return true;
    // Non-negative whole numbers only: a sign is refused like any other non-digit.
    bool onlyZeros = true;
    for (const QChar c : partialString) {
        // Compares with ASCII digits, so digits of other scripts are refused too.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            platform::beep();
            return false;
        }
        if (c != QLatin1Char('0'))
            onlyZeros = false;
    }
    // "0" and "007" stand as typed; only "00" and longer runs of zeros go on to be replaced.
    if (partialString.size() == 1 || !onlyZeros)
        return true;
    if (!newEditingString)
        return true;
    *newEditingString = QStringLiteral("0");
    return false;
}

QValidator::State LHBatchRenameFilesFormatIntegersOnlyNumberFormatter::validate(QString &input,
                                                                                int &pos) const
{
    QString replacement;
    if (isPartialStringValid(input, &replacement, nullptr))
        return Acceptable;
    // A null replacement means that nothing was offered, so the edit is rejected.
    if (replacement.isNull())
        return Invalid;
    input = replacement;
    // The cursor moves behind the new text, as its old position may lie past the end: "000"
    // becomes "0" with the cursor at 1.
    pos = int(input.size());
    return Acceptable;
}
