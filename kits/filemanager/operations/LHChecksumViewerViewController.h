// One file's row in the checksum window: its name, a pop-up of algorithms, the checksum computed
// for the chosen one and a field for the checksum the user expects, with a "Pass" or "Fail"
// verdict that follows every keystroke. Main thread only.
#pragma once

#include "lhfilemanagerapplicationkit_export.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>

#include <optional>

class QWidget;

class LHFILEMANAGERAPPLICATIONKIT_EXPORT LHChecksumViewerViewController : public QObject
{
    Q_OBJECT
public:
    explicit LHChecksumViewerViewController(const QUrl &fileURL, QObject *parent = nullptr);
    ~LHChecksumViewerViewController() override;

    static QSize preferredViewControllerSize() { return {528, 144}; }

    // The row's view, made on first use.
    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    // The first call shows the file and computes its checksum; later calls do nothing.
    void viewWillAppear();

    bool firstWillAppear() const { return _firstWillAppear; }
    QUrl fileURL() const { return _fileURL; }
    QLabel *titleLabel() const { return _titleLabel; }
    // Its items carry the algorithm's tag as their data.
    QComboBox *checksumAlgorithmPopUpButton() const { return _checksumAlgorithmPopUpButton; }
    QLabel *checksumResultLabel() const { return _checksumResultLabel; }
    QLineEdit *compareWithUserEnteredChecksumTextField() const
    {
        return _compareWithUserEnteredChecksumTextField;
    }
    QLabel *passOrFailLabel() const { return _passOrFailLabel; }
    qint64 currentAlgorithm() const { return _currentAlgorithm; }
    std::optional<QString> currentChecksum() const { return _currentChecksum; }

    void checksumAlgorithmPopUpButtonAction(QComboBox *sender);
    void getChecksumForType(qint64 type);
    void compareWithUserEnteredChecksumTextFieldAction(QObject *sender);
    void controlTextDidChange(QObject *object);

protected:
    virtual void viewDidLoad();

private:
    void showCalculatingState();
    void showNoFileState();
    void showErrorState();
    void updateVerdict();
    void checksumArrived(qint64 type, const std::optional<QString> &checksum);

    bool _firstWillAppear = false;
    QUrl _fileURL;
    QPointer<QLabel> _titleLabel;
    QPointer<QComboBox> _checksumAlgorithmPopUpButton;
    QPointer<QLabel> _checksumResultLabel;
    QPointer<QLineEdit> _compareWithUserEnteredChecksumTextField;
    QPointer<QLabel> _passOrFailLabel;
    qint64 _currentAlgorithm = 0;
    std::optional<QString> _currentChecksum;

    QPointer<QWidget> m_view;
};
