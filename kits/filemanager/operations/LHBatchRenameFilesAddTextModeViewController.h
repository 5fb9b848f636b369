// The batch-rename sheet's "add text" mode: a text put before the name or after it (before the
// extension). Rename may be enabled once there is a text to add. Main thread only.
#pragma once

#include "LHBatchRenameFilesModeViewController.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QString>

// `name` "." `extension`, or `name` alone when the extension is empty; a name that ends with "/"
// keeps it.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString
lhbr_newStringAddingPathExtensionOnString(const QString &name, const QString &extension);

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBatchRenameFilesAddTextModeViewController
    : public LHBatchRenameFilesModeViewController
{
    Q_OBJECT
public:
    explicit LHBatchRenameFilesAddTextModeViewController(QObject *parent = nullptr);

    // 9 (before the name) or 10 (after the name).
    qint64 insertTextLocation() const { return _insertTextLocation; }

    // Outlets (null until the view is loaded). The pop-up's items carry their tag as item data.
    QLineEdit *addTextTextField() const { return _addTextTextField; }
    QComboBox *addTextToBeginningOrEndPopUpButton() const
    {
        return _addTextToBeginningOrEndPopUpButton;
    }

    QString applyRenameTransformationToName(const QString &name) const;

    void controlTextDidChange(QLineEdit *field);
    void addTextToBeginningOrEndPopUpButtonAction(QComboBox *sender);

protected:
    void loadView(QWidget *view) override;
    QString exampleStringForName(const QString &name) const override;

private:
    qint64 _insertTextLocation = LHBatchRenameInsertTextLocationEnd;
    QPointer<QLineEdit> _addTextTextField;
    QPointer<QComboBox> _addTextToBeginningOrEndPopUpButton;
};
