// Lets only whole numbers be typed into a field, beeping at a refused change. Usable as the
// validator of a QLineEdit.
#pragma once

#include <QValidator>

#include <functional>
#include <optional>

class IntegerOnlyNumberFormatter : public QValidator
{
    Q_OBJECT

public:
    explicit IntegerOnlyNumberFormatter(QObject *parent = nullptr);

    // Only governs a lone minus sign: a sign before digits is always accepted.
    bool allowsNegativeNumbers() const { return m_allowsNegativeNumbers; }
    void setAllowsNegativeNumbers(bool allows) { m_allowsNegativeNumbers = allows; }

    // Whether the field may hold `partialString` while it is being edited. An empty string and
    // an optionally signed run of digits are valid, and a lone minus sign when negatives are
    // allowed (refused silently otherwise). A string with white space is refused with a beep and
    // `newEditingString` gets the string trimmed at both ends, to be shown instead; anything else
    // is refused with a beep. `newEditingString` is left alone unless it is set.
    bool isPartialStringValid(const QString &partialString, QString *newEditingString) const;

    // As a validator: a complete number is Acceptable, an empty string or a lone minus sign
    // Intermediate; a refusal with a new editing string puts it in `input` (Intermediate), any
    // other refusal is Invalid, so that the line edit keeps its earlier text.
    State validate(QString &input, int &pos) const override;

    // Replaces the desktop's beep, so that tests can count refusals; an empty function restores it.
    void setBeepForTesting(std::function<void()> beep) { m_beep = std::move(beep); }

private:
    struct Verdict
    {
        bool valid = false;
        std::optional<QString> newEditingString;
    };
    Verdict check(const QString &partialString) const;
    void beep() const;

    bool m_allowsNegativeNumbers = false;
    std::function<void()> m_beep;
};
