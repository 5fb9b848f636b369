// The batch-rename sheet's "replace text" mode: every occurrence of a text in a name, matched
// without regard to case, is replaced by another. Rename may be enabled once there is a text to
// find. Main thread only.
#pragma once

#include "LHBatchRenameFilesModeViewController.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QString>

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBatchRenameFilesReplaceTextModeViewController
    : public LHBatchRenameFilesModeViewController
{
    Q_OBJECT
public:
    explicit LHBatchRenameFilesReplaceTextModeViewController(QObject *parent = nullptr);

    QString textToFind() const;
    QString replaceWithText() const;

    // Outlets (null until the view is loaded).
    QLineEdit *textToFindTextField() const { return _textToFindTextField; }
    QLineEdit *textToReplaceTextField() const { return _textToReplaceTextField; }

    QString applyRenameTransformationToName(const QString &name) const;

    // An edit of one of the mode's fields; other fields are ignored.
    void controlTextDidChange(QLineEdit *field);

protected:
    void loadView(QWidget *view) override;
    QString exampleStringForName(const QString &name) const override;

private:
    QString _textToFind = QLatin1String("");
    QString _replaceWithText = QLatin1String("");
    QPointer<QLineEdit> _textToFindTextField;
    QPointer<QLineEdit> _textToReplaceTextField;
};
