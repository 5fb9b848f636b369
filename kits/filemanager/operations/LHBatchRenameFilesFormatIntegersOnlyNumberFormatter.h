// The start-number field's input check: whole non-negative numbers only; anything else is refused
// with a beep, and a run of zeros becomes a single "0".
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QValidator>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBatchRenameFilesFormatIntegersOnlyNumberFormatter
    : public QValidator
{
    Q_OBJECT
public:
    explicit LHBatchRenameFilesFormatIntegersOnlyNumberFormatter(QObject *parent = nullptr);

    // True when `partialString` may stand. A refused text beeps; a text of two or more zeros is
    // refused and "0" offered through `newEditingString` (accepted when that is null).
    bool isPartialStringValid(const QString &partialString, QString *newEditingString,
                              QString *errorDescription) const;

    State validate(QString &input, int &pos) const override;
};
