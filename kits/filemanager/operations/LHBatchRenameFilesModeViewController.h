// What the batch-rename sheet's three modes share: the example line made from one name, whether
// Rename may be enabled, and the mode's view, made on first use. Each mode supplies its fields,
// its view's contents and how it turns a name into the example. Main thread only.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <mutex>

class QComboBox;
class QWidget;

// Tags of the position pop-ups of the add and format modes.
inline constexpr qint64 LHBatchRenameInsertTextLocationBeginning = 9;
inline constexpr qint64 LHBatchRenameInsertTextLocationEnd = 10;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHBatchRenameFilesModeViewController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enableRenameButton READ enableRenameButton NOTIFY enableRenameButtonChanged)
    Q_PROPERTY(QString fileNameAfterTransformationExampleString READ
                   fileNameAfterTransformationExampleString NOTIFY
                       fileNameAfterTransformationExampleStringChanged)
public:
    ~LHBatchRenameFilesModeViewController() override;

    // The mode's view, made on first use; the caller places it in the sheet. The example is
    // brought up to date once the view is loaded.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }

    // The name the example is made from; a null string is stored as "".
    QString originalFilenameForExampleString() const;
    void setOriginalFilenameForExampleString(const QString &name);
    QString fileNameAfterTransformationExampleString() const;
    bool enableRenameButton() const { return _enableRenameButton; }

Q_SIGNALS:
    void enableRenameButtonChanged(bool enable);
    void fileNameAfterTransformationExampleStringChanged(const QString &example);

protected:
    // A mode that may always rename passes true and never changes it.
    explicit LHBatchRenameFilesModeViewController(bool enableRenameButton, QObject *parent);

    // Fills the freshly made `view` with the mode's fields and connects them.
    virtual void loadView(QWidget *view) = 0;
    virtual void viewDidLoad();
    // The example line for `name`.
    virtual QString exampleStringForName(const QString &name) const = 0;

    void _doUpdateExampleString();
    void setEnableRenameButton(bool enable);

    // The "after name" / "before name" pop-up, with `location` chosen.
    static QComboBox *newBeginningOrEndPopUpButton(QWidget *parent, const QString &objectName,
                                                   qint64 location);

    // Guards the example strings and whatever of its own a mode reads off the main thread.
    mutable std::mutex m_lock;

private:
    void setFileNameAfterTransformationExampleString(const QString &example);

    QString _originalFilenameForExampleString = QLatin1String("");
    QString _fileNameAfterTransformationExampleString = QLatin1String("");
    bool _enableRenameButton = false;
    QPointer<QWidget> m_view;
};
