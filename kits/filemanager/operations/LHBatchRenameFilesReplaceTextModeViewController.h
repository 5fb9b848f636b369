// The batch-rename sheet's "replace text" mode: every occurrence of a text in a name, matched
// without regard to case, is replaced by another. Keeps the example line the sheet shows and says
// when Rename may be enabled. Main thread only.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

#include <mutex>

class QWidget;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBatchRenameFilesReplaceTextModeViewController
    : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enableRenameButton READ enableRenameButton NOTIFY enableRenameButtonChanged)
    Q_PROPERTY(QString fileNameAfterTransformationExampleString READ
                   fileNameAfterTransformationExampleString NOTIFY
                       fileNameAfterTransformationExampleStringChanged)
public:
    explicit LHBatchRenameFilesReplaceTextModeViewController(QObject *parent = nullptr);
    ~LHBatchRenameFilesReplaceTextModeViewController() override;

    // The mode's view, made on first use; the caller places it in the sheet.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    // The name the example is made from; a null string is stored as "".
    QString originalFilenameForExampleString() const;
    void setOriginalFilenameForExampleString(const QString &name);
    QString fileNameAfterTransformationExampleString() const;
    bool enableRenameButton() const { return _enableRenameButton; }

    QString textToFind() const;
    QString replaceWithText() const;

    // Outlets (null until the view is loaded).
    QLineEdit *textToFindTextField() const { return _textToFindTextField; }
    QLineEdit *textToReplaceTextField() const { return _textToReplaceTextField; }

    QString applyRenameTransformationToName(const QString &name) const;

    // An edit of one of the mode's fields; other fields are ignored.
    void controlTextDidChange(QLineEdit *field);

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
    QString _textToFind;
    QString _replaceWithText;
    bool _enableRenameButton = false;
    QPointer<QWidget> m_view;
    QPointer<QLineEdit> _textToFindTextField;
    QPointer<QLineEdit> _textToReplaceTextField;
};
