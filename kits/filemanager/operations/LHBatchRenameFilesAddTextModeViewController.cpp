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
    : QObject(parent)
{
    _doSetUpOnInit();
}

LHBatchRenameFilesAddTextModeViewController::~LHBatchRenameFilesAddTextModeViewController()
{
    if (m_view && !m_view->parent())
        delete m_view.data();
}

void LHBatchRenameFilesAddTextModeViewController::_doSetUpOnInit()
{
    _enableRenameButton = false;
    _insertTextLocation = LHBatchRenameInsertTextLocationEnd;
    _originalFilenameForExampleString = QLatin1String("");
    _fileNameAfterTransformationExampleString = QLatin1String("");
}

QWidget *LHBatchRenameFilesAddTextModeViewController::view()
{
    if (m_view)
        return m_view;
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("LHBatchRenameFilesAddTextModeView"));
    auto *layout = new QHBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    _addTextTextField = new QLineEdit(view);
    _addTextTextField->setObjectName(QStringLiteral("addTextTextField"));
    _addTextToBeginningOrEndPopUpButton = new QComboBox(view);
    _addTextToBeginningOrEndPopUpButton->setObjectName(
        QStringLiteral("addTextToBeginningOrEndPopUpButton"));
    _addTextToBeginningOrEndPopUpButton->addItem(
        LHFMAK_LocalizedString(QStringLiteral("after name")),
        QVariant::fromValue(LHBatchRenameInsertTextLocationEnd));
    _addTextToBeginningOrEndPopUpButton->addItem(
        LHFMAK_LocalizedString(QStringLiteral("before name")),
        QVariant::fromValue(LHBatchRenameInsertTextLocationBeginning));
    lhbr_selectTag(_addTextToBeginningOrEndPopUpButton, _insertTextLocation);
    layout->addWidget(_addTextTextField, 1);
    layout->addWidget(_addTextToBeginningOrEndPopUpButton);
    connect(_addTextTextField, &QLineEdit::textChanged, this,
            [this] { controlTextDidChange(_addTextTextField); });
    connect(_addTextToBeginningOrEndPopUpButton, &QComboBox::currentIndexChanged, this, [this] {
        addTextToBeginningOrEndPopUpButtonAction(_addTextToBeginningOrEndPopUpButton);
    });
    m_view = view;
    viewDidLoad();
    return m_view;
}

void LHBatchRenameFilesAddTextModeViewController::viewDidLoad()
{
    addTextToBeginningOrEndPopUpButtonAction(_addTextToBeginningOrEndPopUpButton);
}

QString LHBatchRenameFilesAddTextModeViewController::originalFilenameForExampleString() const
{
    std::lock_guard locker(m_lock);
    return _originalFilenameForExampleString;
}

void LHBatchRenameFilesAddTextModeViewController::setOriginalFilenameForExampleString(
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
LHBatchRenameFilesAddTextModeViewController::fileNameAfterTransformationExampleString() const
{
    std::lock_guard locker(m_lock);
    return _fileNameAfterTransformationExampleString;
}

void LHBatchRenameFilesAddTextModeViewController::setFileNameAfterTransformationExampleString(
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

void LHBatchRenameFilesAddTextModeViewController::setEnableRenameButton(bool enable)
{
    if (enable == _enableRenameButton)
        return;
    _enableRenameButton = enable;
    Q_EMIT enableRenameButtonChanged(enable);
}

void LHBatchRenameFilesAddTextModeViewController::_doUpdateExampleString()
{
    setFileNameAfterTransformationExampleString(
        applyRenameTransformationToName(originalFilenameForExampleString()));
}

QString LHBatchRenameFilesAddTextModeViewController::applyRenameTransformationToName(
    const QString &name) const
{
    const QString text = _addTextTextField ? _addTextTextField->text() : QString();
    if (text.isEmpty())
        return name;
    switch (_insertTextLocation) {
    case LHBatchRenameInsertTextLocationEnd: {
        const LHBatchRenameNameParts parts = lhbr_splitName(name);
        return lhbr_newStringAddingPathExtensionOnString(parts.base + text, parts.extension);
    }
    case LHBatchRenameInsertTextLocationBeginning:
        return text + name;
    default:
        return QLatin1String("");
    }
}

void LHBatchRenameFilesAddTextModeViewController::controlTextDidChange(QLineEdit *field)
{
    if (!field || field != _addTextTextField)
        return;
    setEnableRenameButton(!field->text().isEmpty());
    _doUpdateExampleString();
}

void LHBatchRenameFilesAddTextModeViewController::addTextToBeginningOrEndPopUpButtonAction(
    QComboBox *sender)
{
    if (sender)
        _insertTextLocation = sender->currentData().toLongLong();
    _doUpdateExampleString();
}
