/*
 * Shows the checksum of one file and tells whether a checksum typed by the user matches it. The
 * widgets are built on the first call of view(), and the first viewWillAppear() starts the
 * calculation. Each request disables the inputs, runs in a task and comes back through the main
 * queue to checksumArrived(), which stores the result and refreshes the verdict. The current
 * algorithm and the current checksum are the shared state: the first decides whether a result is
 * still wanted, the second what the typed text is compared with.
 */
#include "LHChecksumViewerViewController.h"

#include "filemanager/model/LHFMAKLocalizedString.h"
#include "filemanager/operations/LHGetChecksumTask.h"
#include "filemanager/operations/LHProgressRowView.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"

#include <QBoxLayout>
#include <QColor>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QTextDocument>
#include <QWidget>

namespace {

const QColor ChecksumPassColor(38, 120, 43);
const QColor ChecksumFailColor(171, 62, 57);

// A tool tip is read as rich text when it looks like some; a file's path must show as it is.
QString checksumPlainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaping makes markup characters show as themselves, and the surrounding paragraph makes
    // sure the text is read as rich text so the escapes are decoded. The style keeps runs of
    // spaces in a path.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
        QStringLiteral("</p>");
}

} // namespace

LHChecksumViewerViewController::LHChecksumViewerViewController(const QUrl &fileURL, QObject *parent)
    : QObject(parent)
    , _fileURL(fileURL)
{ }

// Deleting the view also deletes its child widgets, which Qt's parent ownership ties to it. If
// view() was never called, the pointer is null and the delete does nothing.
LHChecksumViewerViewController::~LHChecksumViewerViewController()
{
    delete m_view.data();
}

QWidget *LHChecksumViewerViewController::view()
{
    if (!m_view) {
        const QSize size = preferredViewControllerSize();
        m_view = new QWidget;
        // As wide as the window; its layout narrows with it when a scroll bar takes room.
        m_view->setFixedHeight(size.height());
        m_view->resize(size);
        // Must follow the assignment of m_view, which viewDidLoad() uses as the parent of every
        // widget.
        viewDidLoad();
    }
    return m_view;
}

void LHChecksumViewerViewController::viewDidLoad()
{
    QWidget *view = m_view;
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(20, 12, 20, 12);
    layout->setSpacing(6);

    _titleLabel = new QLabel(view);
    // Plain text keeps a file name that contains markup from being rendered as such.
    _titleLabel->setTextFormat(Qt::PlainText);
    QFont bold = _titleLabel->font();
    bold.setBold(true);
    _titleLabel->setFont(bold);
    layout->addWidget(_titleLabel);

    _checksumAlgorithmPopUpButton = new QComboBox(view);
    // Each entry carries its algorithm as item data, and the handlers read that instead of the
    // index, so the entries can be reordered freely. Whichever comes first is the default.
    _checksumAlgorithmPopUpButton->addItem(QStringLiteral("SHA-256"),
                                           qint64(LHChecksumAlgorithmSHA256));
    _checksumAlgorithmPopUpButton->addItem(QStringLiteral("SHA-1"),
                                           qint64(LHChecksumAlgorithmSHA1));
    _checksumAlgorithmPopUpButton->addItem(QStringLiteral("MD5"), qint64(LHChecksumAlgorithmMD5));
    _checksumAlgorithmPopUpButton->setCurrentIndex(0);
    // The activated signal fires for a choice by the user, not for setCurrentIndex(), so setting
    // up the pop-up starts no calculation. It also fires when the same entry is picked again,
    // which the handler filters out.
    connect(_checksumAlgorithmPopUpButton, &QComboBox::activated, this,
            [this] { checksumAlgorithmPopUpButtonAction(_checksumAlgorithmPopUpButton); });
    auto *algorithmRow = new QHBoxLayout;
    algorithmRow->addWidget(_checksumAlgorithmPopUpButton);
    algorithmRow->addStretch(1);
    layout->addLayout(algorithmRow);

    _checksumResultLabel = new QLabel(view);
    _checksumResultLabel->setTextFormat(Qt::PlainText);
    _checksumResultLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    _checksumResultLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(_checksumResultLabel);

    _compareWithUserEnteredChecksumTextField = new QLineEdit(view);
    _compareWithUserEnteredChecksumTextField->setPlaceholderText(
        LHFMAK_LocalizedString(QStringLiteral("Paste or type a checksum to compare")));
    // Every edit refreshes the verdict at once; Return, connected below, merely runs the same
    // comparison again.
    connect(_compareWithUserEnteredChecksumTextField, &QLineEdit::textChanged, this,
            [this] { controlTextDidChange(_compareWithUserEnteredChecksumTextField); });
    connect(_compareWithUserEnteredChecksumTextField, &QLineEdit::returnPressed, this, [this] {
        compareWithUserEnteredChecksumTextFieldAction(_compareWithUserEnteredChecksumTextField);
    });
    _passOrFailLabel = new QLabel(view);
    _passOrFailLabel->setTextFormat(Qt::PlainText);
    _passOrFailLabel->setFont(bold);
    _passOrFailLabel->setMinimumWidth(48);
    _passOrFailLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _passOrFailLabel->hide();
    auto *compareRow = new QHBoxLayout;
    compareRow->addWidget(_compareWithUserEnteredChecksumTextField, 1);
    compareRow->addWidget(_passOrFailLabel);
    layout->addLayout(compareRow);

    _firstWillAppear = true;
    // Taken from the pop-up so that the first calculation and the shown entry agree.
    _currentAlgorithm = _checksumAlgorithmPopUpButton->currentData().toLongLong();
}

void LHChecksumViewerViewController::viewWillAppear()
{
    // Builds the widgets if nobody has asked for the view yet. It has to come before the flag is
    // read, because viewDidLoad() sets it.
    view();
    if (!_firstWillAppear)
        return;
    // Later appearances return above, so the file is not read again and the typed text and result
    // stay.
    _firstWillAppear = false;
    // A URL that is not a local file gives an empty path and ends in the same state as no file at
    // all.
    const QString path = _fileURL.isLocalFile() ? _fileURL.toLocalFile() : QString();
    if (path.isEmpty()) {
        showNoFileState();
        return;
    }
    _titleLabel->setText(platform::lastPathComponent(path));
    _titleLabel->setToolTip(
        checksumPlainToolTip(LHProgressRowView::text("File Location:%@", {path})));
    showCalculatingState();
    getChecksumForType(_currentAlgorithm);
}

void LHChecksumViewerViewController::checksumAlgorithmPopUpButtonAction(QComboBox *sender)
{
    const qint64 type = sender->currentData().toLongLong();
    // Picking the entry already shown would only repeat the calculation.
    if (type == _currentAlgorithm)
        return;
    _currentAlgorithm = type;
    getChecksumForType(type);
}

void LHChecksumViewerViewController::getChecksumForType(qint64 type)
{
    showCalculatingState();
    // The controller may be destroyed before the result arrives. The guarded pointer then becomes
    // null, and it is tested on the main queue, where the widgets may be touched.
    QPointer<LHChecksumViewerViewController> self(this);
    LHGetChecksumTask().getChecksumOfType(type, _fileURL,
                                          [self, type](const std::optional<QString> &checksum) {
                                              platform::mainQueue().async([self, type, checksum] {
                                                  if (self)
                                                      self->checksumArrived(type, checksum);
                                              });
                                          });
}

void LHChecksumViewerViewController::checksumArrived(qint64 type,
                                                     const std::optional<QString> &checksum)
{
    // The result is matched by the algorithm it was requested for, so a checksum of one kind never
    // appears under the name of another. The inputs stay disabled until the new request answers.
    if (type != _currentAlgorithm) {
        // The user chose another algorithm meanwhile: this result answers nothing shown.
        getChecksumForType(_currentAlgorithm);
        return;
    }
    // An empty optional means the checksum could not be obtained.
    if (checksum) {
        _currentChecksum = checksum;
        _checksumResultLabel->setText(*checksum);
        // Text entered before a change of algorithm is still in the field, so it is judged against
        // the new checksum right away.
        updateVerdict();
    } else {
        showErrorState();
    }
    // Reached after success and failure alike, so the user can try another algorithm after an
    // error.
    _checksumAlgorithmPopUpButton->setEnabled(true);
    _compareWithUserEnteredChecksumTextField->setEnabled(true);
}

void LHChecksumViewerViewController::compareWithUserEnteredChecksumTextFieldAction(QObject *)
{
    updateVerdict();
}

void LHChecksumViewerViewController::controlTextDidChange(QObject *object)
{
    if (object && object == _compareWithUserEnteredChecksumTextField)
        updateVerdict();
}

// Locks the inputs so no second request starts while one is running, and hides a verdict that
// belonged to the previous checksum.
void LHChecksumViewerViewController::showCalculatingState()
{
    _checksumResultLabel->setText(LHFMAK_LocalizedString(QStringLiteral("Calculating...")));
    _checksumAlgorithmPopUpButton->setEnabled(false);
    _compareWithUserEnteredChecksumTextField->setEnabled(false);
    _passOrFailLabel->hide();
}

void LHChecksumViewerViewController::showNoFileState()
{
    _titleLabel->setText(LHFMAK_LocalizedString(QStringLiteral("No File Specified")));
    _checksumResultLabel->setText(LHFMAK_LocalizedString(QStringLiteral("Checksum N/A")));
    _compareWithUserEnteredChecksumTextField->setEnabled(false);
    _passOrFailLabel->hide();
    // Without a stored checksum updateVerdict() keeps the verdict hidden, whatever the text field
    // holds.
    _currentChecksum.reset();
}

void LHChecksumViewerViewController::showErrorState()
{
    _titleLabel->setText(LHFMAK_LocalizedString(QStringLiteral("An error ocurred")));
    _checksumResultLabel->setText(LHFMAK_LocalizedString(QStringLiteral("Checksum N/A")));
    _compareWithUserEnteredChecksumTextField->setEnabled(false);
    _passOrFailLabel->hide();
    // Drops the result of an earlier algorithm, which would otherwise still be compared with the
    // typed text.
    _currentChecksum.reset();
}

void LHChecksumViewerViewController::updateVerdict()
{
    // A pasted checksum often brings a line end or comes in capitals; neither makes it wrong.
    const QString entered = _compareWithUserEnteredChecksumTextField->text().trimmed();
    // Nothing to compare is neither a pass nor a fail, so the label disappears, for instance when
    // the user clears the field.
    if (!_currentChecksum || entered.isEmpty()) {
        _passOrFailLabel->hide();
        return;
    }
    // Entered " ABC12 " is trimmed to "ABC12" and passes against "abc12". Spaces inside the text
    // are kept and make it fail.
    const bool pass = entered.compare(*_currentChecksum, Qt::CaseInsensitive) == 0;
    _passOrFailLabel->setText(
        LHFMAK_LocalizedString(pass ? QStringLiteral("Pass") : QStringLiteral("Fail")));
    // Changes only the text colour in a copy of the label's palette, leaving its other colours as
    // they were.
    QPalette palette = _passOrFailLabel->palette();
    palette.setColor(QPalette::WindowText, pass ? ChecksumPassColor : ChecksumFailColor);
    _passOrFailLabel->setPalette(palette);
    _passOrFailLabel->show();
}
