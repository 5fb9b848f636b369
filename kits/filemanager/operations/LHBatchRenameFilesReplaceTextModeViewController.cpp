#include "LHBatchRenameFilesReplaceTextModeViewController.h"

#include "filemanager/model/LHFMAKLocalizedString.h"

#include <QFormLayout>
#include <QWidget>

LHBatchRenameFilesReplaceTextModeViewController::LHBatchRenameFilesReplaceTextModeViewController(
    QObject *parent)
    : QObject(parent)
{
    _doSetUpOnInit();
}

LHBatchRenameFilesReplaceTextModeViewController::~LHBatchRenameFilesReplaceTextModeViewController()
{
    // A view the sheet never took in is ours; one in the sheet goes with the sheet, and its fields'
    // connections end with this object.
    if (m_view && !m_view->parent())
        delete m_view.data();
}

void LHBatchRenameFilesReplaceTextModeViewController::_doSetUpOnInit()
{
    _enableRenameButton = false;
    _textToFind = QLatin1String("");
    _replaceWithText = QLatin1String("");
    _originalFilenameForExampleString = QLatin1String("");
    _fileNameAfterTransformationExampleString = QLatin1String("");
}

QWidget *LHBatchRenameFilesReplaceTextModeViewController::view()
{
    if (m_view)
        return m_view;
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("LHBatchRenameFilesReplaceTextModeView"));
    auto *layout = new QFormLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    _textToFindTextField = new QLineEdit(view);
    _textToFindTextField->setObjectName(QStringLiteral("textToFindTextField"));
    _textToReplaceTextField = new QLineEdit(view);
    _textToReplaceTextField->setObjectName(QStringLiteral("textToReplaceTextField"));
    _textToFindTextField->setText(textToFind());
    _textToReplaceTextField->setText(replaceWithText());
    layout->addRow(LHFMAK_LocalizedString(QStringLiteral("Find:")), _textToFindTextField);
    layout->addRow(LHFMAK_LocalizedString(QStringLiteral("Replace with:")),
                   _textToReplaceTextField);
    for (QLineEdit *field : {_textToFindTextField.data(), _textToReplaceTextField.data()}) {
        connect(field, &QLineEdit::textChanged, this,
                [this, field] { controlTextDidChange(field); });
    }
    m_view = view;
    viewDidLoad();
    return m_view;
}

void LHBatchRenameFilesReplaceTextModeViewController::viewDidLoad() { }

QString LHBatchRenameFilesReplaceTextModeViewController::originalFilenameForExampleString() const
{
    std::lock_guard locker(m_lock);
    return _originalFilenameForExampleString;
}

void LHBatchRenameFilesReplaceTextModeViewController::setOriginalFilenameForExampleString(
    const QString &name)
{
    const QString value = name.isNull() ? QString(QLatin1String("")) : name;
    {
        std::lock_guard locker(m_lock);
        if (value == _originalFilenameForExampleString)
            return;
        _originalFilenameForExampleString = value;
    }
    _doUpdateExampleString();
}

QString
LHBatchRenameFilesReplaceTextModeViewController::fileNameAfterTransformationExampleString() const
{
    std::lock_guard locker(m_lock);
    return _fileNameAfterTransformationExampleString;
}

void LHBatchRenameFilesReplaceTextModeViewController::setFileNameAfterTransformationExampleString(
    const QString &example)
{
    {
        std::lock_guard locker(m_lock);
        if (example == _fileNameAfterTransformationExampleString)
            return;
        _fileNameAfterTransformationExampleString = example;
    }
    Q_EMIT fileNameAfterTransformationExampleStringChanged(example);
}

void LHBatchRenameFilesReplaceTextModeViewController::setEnableRenameButton(bool enable)
{
    if (enable == _enableRenameButton)
        return;
    _enableRenameButton = enable;
    Q_EMIT enableRenameButtonChanged(enable);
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

void LHBatchRenameFilesReplaceTextModeViewController::_doUpdateExampleString()
{
    setFileNameAfterTransformationExampleString(
        applyRenameTransformationToName(originalFilenameForExampleString()));
}

QString LHBatchRenameFilesReplaceTextModeViewController::applyRenameTransformationToName(
    const QString &name) const
{
    QString find;
    QString replacement;
    {
        std::lock_guard locker(m_lock);
        find = _textToFind;
        replacement = _replaceWithText;
    }
    // An empty find text finds nothing (a replace of "" would insert between every character).
    if (find == replacement || find.isEmpty())
        return name;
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
    _doUpdateExampleString();
    setEnableRenameButton(!find.isEmpty());
}
