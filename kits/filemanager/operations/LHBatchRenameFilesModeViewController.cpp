/*
 * Builds a mode's view when it is first asked for and keeps one example line in step with a sample
 * name. A new sample name or a freshly loaded view goes through _doUpdateExampleString, which asks
 * the subclass for the result and emits a signal when the text differs from the stored one. Both
 * strings sit behind m_lock, which is not recursive, so it is released before another method is
 * called or a signal emitted.
 */
#include "LHBatchRenameFilesModeViewController.h"

#include "LHBatchRenameNameParts_p.h"
#include "filemanager/model/LHFMAKLocalizedString.h"

#include <QComboBox>
#include <QWidget>

LHBatchRenameFilesModeViewController::LHBatchRenameFilesModeViewController(bool enableRenameButton,
                                                                           QObject *parent)
    : QObject(parent)
    , _enableRenameButton(enableRenameButton)
{ }

LHBatchRenameFilesModeViewController::~LHBatchRenameFilesModeViewController()
{
    // A view the sheet never took in is ours; one in the sheet goes with the sheet. The mode's own
    // part is gone by now, so its fields must not reach it while they are torn down.
    if (m_view && !m_view->parent()) {
        for (QObject *field : m_view->findChildren<QObject *>())
            field->blockSignals(true);
        delete m_view.data();
    }
}

QWidget *LHBatchRenameFilesModeViewController::view()
{
    if (m_view)
        return m_view;
    auto *view = new QWidget;
    // m_view is set after loadView returns, so isViewLoaded() is still false while the fields are
    // being made and connected.
    loadView(view);
    m_view = view;
    viewDidLoad();
    // The example now reads the fields.
    _doUpdateExampleString();
    return m_view;
}

void LHBatchRenameFilesModeViewController::viewDidLoad() { }

QString LHBatchRenameFilesModeViewController::originalFilenameForExampleString() const
{
    std::lock_guard locker(m_lock);
    return _originalFilenameForExampleString;
}

void LHBatchRenameFilesModeViewController::setOriginalFilenameForExampleString(const QString &name)
{
    const QString value = name.isNull() ? QString(QLatin1String("")) : name;
    {
        std::lock_guard locker(m_lock);
        if (value == _originalFilenameForExampleString)
            return;
        _originalFilenameForExampleString = value;
    }
    // Runs outside the lock: the update reads the name back through
    // originalFilenameForExampleString(), which takes m_lock again and would deadlock here.
    _doUpdateExampleString();
}

QString LHBatchRenameFilesModeViewController::fileNameAfterTransformationExampleString() const
{
    std::lock_guard locker(m_lock);
    return _fileNameAfterTransformationExampleString;
}

void LHBatchRenameFilesModeViewController::setFileNameAfterTransformationExampleString(
    const QString &example)
{
    {
        std::lock_guard locker(m_lock);
        if (example == _fileNameAfterTransformationExampleString)
            return;
        _fileNameAfterTransformationExampleString = example;
    }
    // Emitted after unlocking, since a directly connected slot may call the getter above, which
    // needs the same mutex.
    Q_EMIT fileNameAfterTransformationExampleStringChanged(example);
}

void LHBatchRenameFilesModeViewController::setEnableRenameButton(bool enable)
{
    if (enable == _enableRenameButton)
        return;
    _enableRenameButton = enable;
    Q_EMIT enableRenameButtonChanged(enable);
}

void LHBatchRenameFilesModeViewController::_doUpdateExampleString()
{
    setFileNameAfterTransformationExampleString(
        exampleStringForName(originalFilenameForExampleString()));
}

QComboBox *LHBatchRenameFilesModeViewController::newBeginningOrEndPopUpButton(
    QWidget *parent, const QString &objectName, qint64 location)
{
    // The tag travels as item data and differs from the index: "after name" is index 0 with tag
    // 10, "before name" index 1 with tag 9.
    auto *popUp = new QComboBox(parent);
    popUp->setObjectName(objectName);
    popUp->addItem(LHFMAK_LocalizedString(QStringLiteral("after name")),
                   QVariant::fromValue(LHBatchRenameInsertTextLocationEnd));
    popUp->addItem(LHFMAK_LocalizedString(QStringLiteral("before name")),
                   QVariant::fromValue(LHBatchRenameInsertTextLocationBeginning));
    lhbr_selectTag(popUp, location);
    return popUp;
}
