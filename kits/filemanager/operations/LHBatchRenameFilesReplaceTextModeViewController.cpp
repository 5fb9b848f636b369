/*
 * Turns two text fields into a case-insensitive replace over the whole file name, extension
 * included. An edit copies both fields into the stored strings, rebuilds the example and then
 * updates whether Rename is enabled. The transformation works from the stored strings and not from
 * the fields, so the example and the batch get their names in the same way.
 */
#include "LHBatchRenameFilesReplaceTextModeViewController.h"

#include "filemanager/model/LHFMAKLocalizedString.h"

#include <QFormLayout>
#include <QWidget>

LHBatchRenameFilesReplaceTextModeViewController::LHBatchRenameFilesReplaceTextModeViewController(
    QObject *parent)
    : LHBatchRenameFilesModeViewController(false, parent)
{ }

void LHBatchRenameFilesReplaceTextModeViewController::loadView(QWidget *view)
{
    view->setObjectName(QStringLiteral("LHBatchRenameFilesReplaceTextModeView"));
    auto *layout = new QFormLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    _textToFindTextField = new QLineEdit(view);
    _textToFindTextField->setObjectName(QStringLiteral("textToFindTextField"));
    _textToReplaceTextField = new QLineEdit(view);
    _textToReplaceTextField->setObjectName(QStringLiteral("textToReplaceTextField"));
    // Filled before textChanged is connected below. Otherwise setting the find text would run
    // controlTextDidChange while the second field is still empty and wipe the stored replacement.
    _textToFindTextField->setText(textToFind());
    _textToReplaceTextField->setText(replaceWithText());
    layout->addRow(LHFMAK_LocalizedString(QStringLiteral("Find:")), _textToFindTextField);
    layout->addRow(LHFMAK_LocalizedString(QStringLiteral("Replace with:")),
                   _textToReplaceTextField);
    for (QLineEdit *field : {_textToFindTextField.data(), _textToReplaceTextField.data()}) {
        connect(field, &QLineEdit::textChanged, this,
                [this, field] { controlTextDidChange(field); });
    }
}

QString LHBatchRenameFilesReplaceTextModeViewController::textToFind() const
{
    std::lock_guard locker(m_lock);
    return _textToFind;
}

QString LHBatchRenameFilesReplaceTextModeViewController::replaceWithText() const
{
    std::lock_guard locker(m_lock);
    return _replaceWithText;
}

QString
LHBatchRenameFilesReplaceTextModeViewController::exampleStringForName(const QString &name) const
{
    return applyRenameTransformationToName(name);
}

QString LHBatchRenameFilesReplaceTextModeViewController::applyRenameTransformationToName(
    const QString &name) const
{
    QString find;
    QString replacement;
    {
        // Both texts are copied under one lock, so that a find text is not paired with the
        // replacement of another edit.
        std::lock_guard locker(m_lock);
        find = _textToFind;
        replacement = _replaceWithText;
    }
    // An empty find text finds nothing (a replace of "" would insert between every character).
    if (find == replacement || find.isEmpty())
        return name;
    // The equality test above respects case while the replace ignores it, so a change of case
    // alone works: finding "img" and replacing with "IMG" turns "img_Img.png" into "IMG_IMG.png".
    QString result = name;
    return result.replace(find, replacement, Qt::CaseInsensitive);
}

void LHBatchRenameFilesReplaceTextModeViewController::controlTextDidChange(QLineEdit *field)
{
    if (!field || (field != _textToFindTextField && field != _textToReplaceTextField))
        return;
    const QString find = _textToFindTextField ? _textToFindTextField->text() : QString();
    {
        std::lock_guard locker(m_lock);
        _textToFind = find.isNull() ? QString(QLatin1String("")) : find;
        const QString replacement =
            _textToReplaceTextField ? _textToReplaceTextField->text() : QString();
        _replaceWithText = replacement.isNull() ? QString(QLatin1String("")) : replacement;
    }
    // Outside the lock's scope, because the example is rebuilt through
    // applyRenameTransformationToName, which locks again.
    _doUpdateExampleString();
    setEnableRenameButton(!find.isEmpty());
}
