/*
 * Builds new file names from an index, a zero-padded counter or the current date, combined with
 * either the original name or a custom text. The controls feed applyRenameTransformationToName(),
 * which first makes the value and then places it before or after the name. Each change to a
 * control refreshes the example, made by the same method for batch position 0. The chosen type and
 * location are kept in members, whereas custom text and start number are read from their fields
 * when needed. A small date formatter adapts the date pattern to Qt before formatting.
 */
#include "LHBatchRenameFilesFormatTextModeViewController.h"

#include "LHBatchRenameFilesAddTextModeViewController.h"
#include "LHBatchRenameFilesFormatIntegersOnlyNumberFormatter.h"
#include "LHBatchRenameNameParts_p.h"
#include "filemanager/model/LHFMAKLocalizedString.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QWidget>

#include <limits>

namespace {

// Counter numbers are padded to this many digits.
constexpr qsizetype CounterDigits = 5;

// Wraps text so that Qt's date formatting copies it literally. A quote inside is doubled, as Qt
// expects: o'clock becomes 'o''clock'.
QString batchRenameQuotedLiteral(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace

// Starts with the default locale's short date and time pattern, which stays in force until
// setDateFormat() replaces it.
LHBatchRenameDateFormatter::LHBatchRenameDateFormatter()
    : m_dateFormat(QLocale().dateTimeFormat(QLocale::ShortFormat))
{ }

// Copies the pattern letter by letter into a Qt format, putting the day-period text in place of
// each unquoted run of "a". At 15:00 with the marker "PM", the pattern "yyyy aaa" becomes "yyyy
// 'PM'".
QString LHBatchRenameDateFormatter::stringFromDate(const QDateTime &date) const
{
    // The pattern letter "a" is the locale's own day-period marker, as written by the locale
    // (Qt's "ap" would change its case); the other letters mean the same in Qt.
    const QString marker = date.time().hour() < 12 ? m_locale.amText() : m_locale.pmText();
    QString qtFormat;
    bool quoted = false;
    for (qsizetype i = 0; i < m_dateFormat.size(); ++i) {
        const QChar c = m_dateFormat.at(i);
        if (c == QLatin1Char('\'')) {
            // A doubled quote flips this twice and so leaves the state as it was, which keeps
            // escaped quotes inside a literal from ending it.
            quoted = !quoted;
            qtFormat += c;
        } else if (!quoted && c == QLatin1Char('a')) {
            // Skips the rest of the run, so "aaa" writes the marker once and not three times.
            while (i + 1 < m_dateFormat.size() && m_dateFormat.at(i + 1) == QLatin1Char('a'))
                ++i;
            // Quoted because Qt would otherwise read letters of the marker as pattern letters,
            // such as the "m" of "pm" as minutes.
            qtFormat += batchRenameQuotedLiteral(marker);
        } else {
            qtFormat += c;
        }
    }
    return m_locale.toString(date, qtFormat);
}

LHBatchRenameFilesFormatTextModeViewController::LHBatchRenameFilesFormatTextModeViewController(
    QObject *parent)
    : LHBatchRenameFilesModeViewController(true, parent)
{
    // Replaces the locale's pattern, so dates in file names use one fixed layout.
    _dateFormatter.setDateFormat(DateFormat);
}

void LHBatchRenameFilesFormatTextModeViewController::loadView(QWidget *view)
{
    view->setObjectName(QStringLiteral("LHBatchRenameFilesFormatTextModeView"));
    auto *layout = new QFormLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);

    _formatModePopUpButton = new QComboBox(view);
    _formatModePopUpButton->setObjectName(QStringLiteral("formatModePopUpButton"));
    _formatModePopUpButton->addItem(LHFMAK_LocalizedString(QStringLiteral("Name and Index")),
                                    QVariant::fromValue(LHBatchRenameFormatTypeIndex));
    _formatModePopUpButton->addItem(LHFMAK_LocalizedString(QStringLiteral("Name and Counter")),
                                    QVariant::fromValue(LHBatchRenameFormatTypeCounter));
    _formatModePopUpButton->addItem(LHFMAK_LocalizedString(QStringLiteral("Name and Date")),
                                    QVariant::fromValue(LHBatchRenameFormatTypeDate));
    // Selected before the signal is connected, so restoring the stored type does not run the
    // pop-up's action.
    lhbr_selectTag(_formatModePopUpButton, _formatType);

    _customFormatTextField = new QLineEdit(view);
    _customFormatTextField->setObjectName(QStringLiteral("customFormatTextField"));
    _customFormatTextField->setPlaceholderText(
        LHFMAK_LocalizedString(QStringLiteral("Custom Format")));

    _addFormatToBeginningOrEndPopUpButton = newBeginningOrEndPopUpButton(
        view, QStringLiteral("addFormatToBeginningOrEndPopUpButton"), _insertTextLocation);

    _startFormatNumbersAtTextField = new QLineEdit(view);
    _startFormatNumbersAtTextField->setObjectName(QStringLiteral("startFormatNumbersAtTextField"));
    // The field is the validator's parent and deletes it along with itself.
    _startFormatNumbersAtTextField->setValidator(
        new LHBatchRenameFilesFormatIntegersOnlyNumberFormatter(_startFormatNumbersAtTextField));
    // The same number that startNumbersAtValue() gives for an empty field.
    _startFormatNumbersAtTextField->setText(QStringLiteral("1"));
    // Set here by hand because the pop-up's action, which otherwise keeps this in step, has not
    // run yet. Dates use no start number.
    _startFormatNumbersAtTextField->setEnabled(_formatType != LHBatchRenameFormatTypeDate);

    auto *whereRow = new QHBoxLayout;
    whereRow->addWidget(_customFormatTextField, 1);
    whereRow->addWidget(_addFormatToBeginningOrEndPopUpButton);
    layout->addRow(LHFMAK_LocalizedString(QStringLiteral("Format:")), _formatModePopUpButton);
    layout->addRow(LHFMAK_LocalizedString(QStringLiteral("Where:")), whereRow);
    layout->addRow(LHFMAK_LocalizedString(QStringLiteral("Start numbers at:")),
                   _startFormatNumbersAtTextField);

    connect(_formatModePopUpButton, &QComboBox::currentIndexChanged, this,
            [this] { formatTypePopUpButtonAction(_formatModePopUpButton); });
    connect(_addFormatToBeginningOrEndPopUpButton, &QComboBox::currentIndexChanged, this, [this] {
        formatTextToBeginningOrEndPopUpButtonAction(_addFormatToBeginningOrEndPopUpButton);
    });
    // Connected last, so the initial "1" above causes no example update.
    for (QLineEdit *field :
         {_customFormatTextField.data(), _startFormatNumbersAtTextField.data()}) {
        connect(field, &QLineEdit::textChanged, this,
                [this, field] { controlTextDidChange(field); });
    }
}

QString
LHBatchRenameFilesFormatTextModeViewController::exampleStringForName(const QString &name) const
{
    // The example shows the first item of the batch.
    return applyRenameTransformationToName(name, 0);
}

// In this case the new name holds only the custom text, the date and the extension. Nothing in it
// tells the items of a batch apart, so files with the same extension can get equal names.
bool LHBatchRenameFilesFormatTextModeViewController::isCurrentFormatModeDateWithoutOriginalName()
    const
{
    return _formatType == LHBatchRenameFormatTypeDate && _customFormatTextField &&
        !_customFormatTextField->text().isEmpty();
}

qint64 LHBatchRenameFilesFormatTextModeViewController::startNumbersAtValue() const
{
    const QString text =
        _startFormatNumbersAtTextField ? _startFormatNumbersAtTextField->text() : QString();
    // An empty or not yet loaded field counts from 1.
    if (text.isEmpty())
        return 1;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (ok)
        return value;
    // More digits than fit: the largest number, as a number field reads it.
    return std::numeric_limits<qint64>::max();
}

// The pop-up's selection wins over the stored type, which serves only while there is no view.
qint64 LHBatchRenameFilesFormatTextModeViewController::selectedFormatType() const
{
    return _formatModePopUpButton ? _formatModePopUpButton->currentData().toLongLong()
                                  : _formatType;
}

// Makes the value for the chosen type, then joins it to the original base name or, when there is
// one, to the custom text that replaces it. The extension is kept in both cases.
QString LHBatchRenameFilesFormatTextModeViewController::applyRenameTransformationToName(
    const QString &name, quint64 numberInBatch) const
{
    const LHBatchRenameNameParts parts = lhbr_splitName(name);
    const qint64 type = selectedFormatType();
    QString value;
    switch (type) {
    case LHBatchRenameFormatTypeIndex:
    case LHBatchRenameFormatTypeCounter: {
        // The batch position counts from 0: starting at 5, the third item gets 2 + 5 = 7. The
        // unsigned sum leaves room above the largest start number, where a signed one would
        // overflow.
        const quint64 number = numberInBatch + quint64(startNumbersAtValue());
        value = QString::number(number);
        // Pads 7 to "00007"; a number that already has five or more digits, such as 123456, is
        // left whole.
        if (type == LHBatchRenameFormatTypeCounter && value.size() < CounterDigits)
            value = value.rightJustified(CounterDigits, QLatin1Char('0'));
        break;
    }
    case LHBatchRenameFormatTypeDate:
        // The clock is read on each call, so the date is that of the renaming or the preview, not
        // one taken from the file.
        value = _dateFormatter.stringFromDate(QDateTime::currentDateTime());
        break;
    default:
        value = QLatin1String("");
        break;
    }

    const QString custom = _customFormatTextField ? _customFormatTextField->text() : QString();
    const bool after = _insertTextLocation == LHBatchRenameInsertTextLocationEnd;
    if (custom.isEmpty()) {
        // A date is set off by a space, while a number is attached directly: "photo.jpg" with
        // index 3 gives "photo3.jpg".
        const QString separator =
            type == LHBatchRenameFormatTypeDate ? QStringLiteral(" ") : QString();
        if (after)
            return lhbr_newStringAddingPathExtensionOnString(parts.base + separator + value,
                                                             parts.extension);
        // The whole name can be used here, since its extension already stands at the end: 3 and
        // "photo.jpg" give "3photo.jpg".
        if (_insertTextLocation == LHBatchRenameInsertTextLocationBeginning)
            return value + separator + name;
        return QLatin1String("");
    }
    // The custom text is joined without a separator, so any space must be typed into it: "Trip "
    // with 7 gives "Trip 7.jpg".
    if (after)
        return lhbr_newStringAddingPathExtensionOnString(custom + value, parts.extension);
    // The extension has to be added back because the original name is dropped: 7 and "-trip" give
    // "7-trip.jpg".
    if (_insertTextLocation == LHBatchRenameInsertTextLocationBeginning)
        return lhbr_newStringAddingPathExtensionOnString(value + custom, parts.extension);
    // As in the branch without custom text, an unknown location gives an empty name.
    return QLatin1String("");
}

void LHBatchRenameFilesFormatTextModeViewController::controlTextDidChange(QLineEdit *field)
{
    // Ignores null and any field other than the two whose text goes into the name.
    if (!field || (field != _customFormatTextField && field != _startFormatNumbersAtTextField))
        return;
    _doUpdateExampleString();
}

void LHBatchRenameFilesFormatTextModeViewController::formatTextToBeginningOrEndPopUpButtonAction(
    QComboBox *sender)
{
    // The new location must be stored before the refresh below, since the example is built from
    // it.
    if (sender)
        _insertTextLocation = sender->currentData().toLongLong();
    _doUpdateExampleString();
}

void LHBatchRenameFilesFormatTextModeViewController::formatTypePopUpButtonAction(QComboBox *sender)
{
    if (sender)
        _formatType = sender->currentData().toLongLong();
    // Only the enabled state changes; the typed start number stays in the field and applies again
    // after switching back from dates.
    if (_startFormatNumbersAtTextField)
        _startFormatNumbersAtTextField->setEnabled(_formatType != LHBatchRenameFormatTypeDate);
    _doUpdateExampleString();
}
