// The batch-rename sheet's "format" mode: an index, a five-digit counter or the date, before or
// after the name, with or without a text of the user's own in place of the name. Keeps the example
// line the sheet shows. Main thread only.
#pragma once

#include "LHBatchRenameFilesModeViewController.h"

#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QString>

// Tags of the format pop-up.
inline constexpr qint64 LHBatchRenameFormatTypeIndex = 20;
inline constexpr qint64 LHBatchRenameFormatTypeCounter = 21;
inline constexpr qint64 LHBatchRenameFormatTypeDate = 22;

// The date text of the date format, in the locale's words for the day period.
class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBatchRenameDateFormatter
{
public:
    LHBatchRenameDateFormatter();
    QString dateFormat() const { return m_dateFormat; }
    void setDateFormat(const QString &format) { m_dateFormat = format; }
    QLocale locale() const { return m_locale; }
    void setLocale(const QLocale &locale) { m_locale = locale; }
    QString stringFromDate(const QDateTime &date) const;

private:
    QString m_dateFormat;
    QLocale m_locale;
};

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBatchRenameFilesFormatTextModeViewController
    : public LHBatchRenameFilesModeViewController
{
    Q_OBJECT
public:
    static inline const QString DateFormat = QStringLiteral("yyyy-MM-dd 'at' HH.mm a");

    // Rename is always enabled in this mode; it never changes, so it never notifies.
    explicit LHBatchRenameFilesFormatTextModeViewController(QObject *parent = nullptr);

    // 20 index, 21 counter, 22 date.
    qint64 formatType() const { return _formatType; }
    // 9 (before) or 10 (after).
    qint64 insertTextLocation() const { return _insertTextLocation; }
    LHBatchRenameDateFormatter &dateFormatter() { return _dateFormatter; }
    // Date format with a custom text: every new name is the same apart from its extension.
    bool isCurrentFormatModeDateWithoutOriginalName() const;
    // 1 when the start field is empty, otherwise its number.
    qint64 startNumbersAtValue() const;

    // Outlets (null until the view is loaded). Pop-up items carry their tag as item data.
    QComboBox *formatModePopUpButton() const { return _formatModePopUpButton; }
    QLineEdit *customFormatTextField() const { return _customFormatTextField; }
    QComboBox *addFormatToBeginningOrEndPopUpButton() const
    {
        return _addFormatToBeginningOrEndPopUpButton;
    }
    QLineEdit *startFormatNumbersAtTextField() const { return _startFormatNumbersAtTextField; }

    // `numberInBatch` is 0 for the first item.
    QString applyRenameTransformationToName(const QString &name, quint64 numberInBatch) const;

    void controlTextDidChange(QLineEdit *field);
    void formatTextToBeginningOrEndPopUpButtonAction(QComboBox *sender);
    void formatTypePopUpButtonAction(QComboBox *sender);

protected:
    void loadView(QWidget *view) override;
    QString exampleStringForName(const QString &name) const override;

private:
    // The format type as the pop-up shows it (the stored one before the view is loaded).
    qint64 selectedFormatType() const;

    qint64 _formatType = LHBatchRenameFormatTypeIndex;
    qint64 _insertTextLocation = LHBatchRenameInsertTextLocationEnd;
    LHBatchRenameDateFormatter _dateFormatter;
    QPointer<QComboBox> _formatModePopUpButton;
    QPointer<QLineEdit> _customFormatTextField;
    QPointer<QComboBox> _addFormatToBeginningOrEndPopUpButton;
    QPointer<QLineEdit> _startFormatNumbersAtTextField;
};
