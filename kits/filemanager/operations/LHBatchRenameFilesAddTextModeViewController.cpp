/*
 * Builds the controls for adding a text to file names and computes the resulting name. Edits to
 * the field or the pop-up arrive through signals, update the state and refresh the example, which
 * goes through the same transformation that callers use for renaming. The chosen location is kept
 * in a member, while the text is read from the field whenever a name is computed.
 */
#include "LHBatchRenameFilesAddTextModeViewController.h"

#include "LHBatchRenameNameParts_p.h"
#include "filemanager/model/LHFMAKLocalizedString.h"

#include <QHBoxLayout>
#include <QWidget>

QString lhbr_newStringAddingPathExtensionOnString(const QString &name, const QString &extension)
{
    if (extension.isEmpty())
        return name;
    // Put together as text, so that a name ending in "/" keeps it.
    return name + QLatin1Char('.') + extension;
}

LHBatchRenameFilesAddTextModeViewController::LHBatchRenameFilesAddTextModeViewController(
    QObject *parent)
    : LHBatchRenameFilesModeViewController(false, parent)
{ }

void LHBatchRenameFilesAddTextModeViewController::loadView(QWidget *view)
{
    view->setObjectName(QStringLiteral("LHBatchRenameFilesAddTextModeView"));
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    _addTextTextField = new QLineEdit(view);
    _addTextTextField->setObjectName(QStringLiteral("addTextTextField"));
    // The pop-up is built from the stored location, so a choice made earlier carries over into a
    // newly loaded view.
    _addTextToBeginningOrEndPopUpButton = newBeginningOrEndPopUpButton(
        view, QStringLiteral("addTextToBeginningOrEndPopUpButton"), _insertTextLocation);
    layout->addWidget(_addTextTextField, 1);
    layout->addWidget(_addTextToBeginningOrEndPopUpButton);
    // Connected after both controls are built, so setting them up triggers no example update.
    connect(_addTextTextField, &QLineEdit::textChanged, this,
            [this] { controlTextDidChange(_addTextTextField); });
    connect(_addTextToBeginningOrEndPopUpButton, &QComboBox::currentIndexChanged, this, [this] {
        addTextToBeginningOrEndPopUpButtonAction(_addTextToBeginningOrEndPopUpButton);
    });
}

QString LHBatchRenameFilesAddTextModeViewController::exampleStringForName(const QString &name) const
{
    return applyRenameTransformationToName(name);
}

QString LHBatchRenameFilesAddTextModeViewController::applyRenameTransformationToName(
    const QString &name) const
{
    // Without a loaded view the text counts as empty, and an empty text leaves the name unchanged.
    const QString text = _addTextTextField ? _addTextTextField->text() : QString();
    if (text.isEmpty())
        return name;
    switch (_insertTextLocation) {
    case LHBatchRenameInsertTextLocationEnd: {
        // The text goes between base and extension: "report" and "pdf" with " v2" give "report
        // v2.pdf".
        const LHBatchRenameNameParts parts = lhbr_splitName(name);
        return lhbr_newStringAddingPathExtensionOnString(parts.base + text, parts.extension);
    }
    case LHBatchRenameInsertTextLocationBeginning:
        // No split is needed in front: "new " and "report.pdf" give "new report.pdf".
        return text + name;
    default:
        // A location other than the two known ones gives an empty name, not the original one.
        return QLatin1String("");
    }
}

void LHBatchRenameFilesAddTextModeViewController::controlTextDidChange(QLineEdit *field)
{
    if (!field || field != _addTextTextField)
        return;
    // Follows the field on every edit, so clearing the text disables renaming again.
    setEnableRenameButton(!field->text().isEmpty());
    _doUpdateExampleString();
}

void LHBatchRenameFilesAddTextModeViewController::addTextToBeginningOrEndPopUpButtonAction(
    QComboBox *sender)
{
    // A null sender keeps the current location but still refreshes the example.
    if (sender)
        _insertTextLocation = sender->currentData().toLongLong();
    _doUpdateExampleString();
}
