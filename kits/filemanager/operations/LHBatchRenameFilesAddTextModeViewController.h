// The batch-rename sheet's "add text" mode: a text put before the name or after it (before the
// extension). Keeps the example line the sheet shows and says when Rename may be enabled. Main
// thread only.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <mutex>

class QWidget;

// Tags of the position pop-ups of the add and format modes.
inline constexpr qint64 LHBatchRenameInsertTextLocationBeginning = 9;
inline constexpr qint64 LHBatchRenameInsertTextLocationEnd = 10;

// `name` "." `extension`, or `name` alone when the extension is empty; a name that ends with "/"
// keeps it.
LHFILEMANAGERAPPLICATIONKIT_EXPORT QString
lhbr_newStringAddingPathExtensionOnString(const QString &name, const QString &extension);

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBatchRenameFilesAddTextModeViewController
    : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enableRenameButton READ enableRenameButton NOTIFY enableRenameButtonChanged)
    Q_PROPERTY(QString fileNameAfterTransformationExampleString READ
                   fileNameAfterTransformationExampleString NOTIFY
                       fileNameAfterTransformationExampleStringChanged)
public:
    explicit LHBatchRenameFilesAddTextModeViewController(QObject *parent = nullptr);
    ~LHBatchRenameFilesAddTextModeViewController() override;

    // The mode's view, made on first use; the caller places it in the sheet.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    // The name the example is made from; a null string is stored as "".
    QString originalFilenameForExampleString() const;
    void setOriginalFilenameForExampleString(const QString &name);
    QString fileNameAfterTransformationExampleString() const;
    bool enableRenameButton() const { return _enableRenameButton; }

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

Q_SIGNALS:
    void enableRenameButtonChanged(bool enable);
    void fileNameAfterTransformationExampleStringChanged(const QString &example);

protected:
    virtual void viewDidLoad();

private:
    void _doSetUpOnInit();
    void _doUpdateExampleString();
    void setEnableRenameButton(bool enable);
    void setFileNameAfterTransformationExampleString(const QString &example);

    mutable std::mutex m_lock;
    QString _originalFilenameForExampleString;
    QString _fileNameAfterTransformationExampleString;
    bool _enableRenameButton = false;
    qint64 _insertTextLocation = LHBatchRenameInsertTextLocationEnd;
    QPointer<QWidget> m_view;
    QPointer<QLineEdit> _addTextTextField;
    QPointer<QComboBox> _addTextToBeginningOrEndPopUpButton;
};
