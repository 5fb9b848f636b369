/*
 * Lets the user choose a default column width with a slider, a number field or by dragging a
 * sample column, and keeps the three in step. Each input updates the other two under a signal
 * block or the m_sizingSampleColumn flag, so no change loops back. m_currentDefaultColumnWidth
 * holds the last confirmed width: Set replaces it from the sample column, Cancel restores the
 * controls from it. Both end in the same delegate call, and neither closes the window nor stores
 * the setting here.
 */
#include "documents/settings/RVSetDefaultColumnViewColumnWidthSettingWindowController.h"

#include "documents/settings/SettingsPaneText.h"

#include "filemanager/model/LHColumnBrowserViewWidthRestore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace {

QString widthText(qint64 width)
{
    return QString::asprintf("%li", long(width));
}

} // namespace

RVSetDefaultColumnViewWidthWindow::RVSetDefaultColumnViewWidthWindow(QWidget *parent)
    : QDialog(parent)
{ }

// QDialog routes Escape and the close button here. The base method is not called, so the dialog
// stays open and the controller's cancel path decides what follows.
void RVSetDefaultColumnViewWidthWindow::reject()
{
    Q_EMIT cancelRequested();
}

// Drops any fraction of the stored width. The slider's range is applied only when the window is
// built.
RVSetDefaultColumnViewColumnWidthSettingWindowController::
    RVSetDefaultColumnViewColumnWidthSettingWindowController(QObject *parent)
    : QObject(parent)
    , m_currentDefaultColumnWidth(std::floor(LHColumnBrowserViewWidthRestore::defaultColumnWidth()))
{ }

RVSetDefaultColumnViewColumnWidthSettingWindowController::
    ~RVSetDefaultColumnViewColumnWidthSettingWindowController()
{
    // The window is created without a parent, so the controller has to delete it; its widgets and
    // the sample model go with it.
    delete m_window;
}

qint64 RVSetDefaultColumnViewColumnWidthSettingWindowController::
    validatedDefaultColumnForProposedColumnWidth(qint64 proposed)
{
    return std::clamp<qint64>(proposed, MinimumColumnWidth, MaximumColumnWidth);
}

// Builds the window on the first call and returns that same one afterwards.
RVSetDefaultColumnViewWidthWindow *
RVSetDefaultColumnViewColumnWidthSettingWindowController::window()
{
    if (!m_window)
        windowDidLoad();
    return m_window;
}

void RVSetDefaultColumnViewColumnWidthSettingWindowController::windowDidLoad()
{
    auto *window = new RVSetDefaultColumnViewWidthWindow;
    window->setObjectName(
        QStringLiteral("RVSetDefaultColumnViewColumnWidthSettingWindowController"));
    window->setWindowTitle(settingsPaneText("Default Column Width"));
    m_window = window;

    m_sampleModel = new QStandardItemModel(1, 1, window);
    m_sampleModel->setHorizontalHeaderLabels({settingsPaneText("Sample Column")});
    auto *row = new QStandardItem(settingsPaneText("Sample Column"));
    row->setEditable(false);
    m_sampleModel->setItem(0, 0, row);

    m_sampleBrowser = new QTreeView(window);
    m_sampleBrowser->setObjectName(QStringLiteral("sampleBrowser"));
    m_sampleBrowser->setModel(m_sampleModel);
    m_sampleBrowser->setRootIsDecorated(false);
    m_sampleBrowser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Leaves room for the widest allowed column plus 40 pixels, because the horizontal scroll bar
    // is switched off.
    m_sampleBrowser->setMinimumSize(MaximumColumnWidth + 40, 120);
    QHeaderView *header = m_sampleBrowser->header();
    // The user sizes the one column; nothing stretches it.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Interactive);
    header->setMinimumSectionSize(20);

    m_slider = new QSlider(Qt::Horizontal, window);
    m_slider->setObjectName(QStringLiteral("columnWidthSlider"));
    m_slider->setRange(MinimumColumnWidth, MaximumColumnWidth);
    m_field = new QLineEdit(window);
    m_field->setObjectName(QStringLiteral("columnWidthDisplayTextField"));
    // This range only limits what can be typed. The real limits are the slider's, applied in
    // changeDefaultColumnWidthAction().
    m_field->setValidator(new QIntValidator(0, 99999, m_field));
    m_field->setMaximumWidth(70);
    m_setButton = new QPushButton(settingsPaneText("Set"), window);
    m_setButton->setDefault(true);
    m_cancelButton = new QPushButton(settingsPaneText("Cancel"), window);

    auto *controls = new QHBoxLayout;
    controls->addWidget(new QLabel(settingsPaneText("Width:"), window));
    controls->addWidget(m_slider, 1);
    controls->addWidget(m_field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_setButton);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(m_sampleBrowser, 1);
    layout->addLayout(controls);
    layout->addLayout(buttons);

    connect(m_slider, &QSlider::valueChanged, this,
            [this] { changeDefaultColumnWidthAction(m_slider); });
    connect(m_field, &QLineEdit::editingFinished, this,
            [this] { changeDefaultColumnWidthAction(m_field); });
    connect(header, &QHeaderView::sectionResized, this,
            &RVSetDefaultColumnViewColumnWidthSettingWindowController::sampleColumnResized);
    connect(m_setButton, &QPushButton::clicked, this,
            &RVSetDefaultColumnViewColumnWidthSettingWindowController::setButtonAction);
    connect(m_cancelButton, &QPushButton::clicked, this,
            &RVSetDefaultColumnViewColumnWidthSettingWindowController::cancelButtonAction);
    connect(window, &RVSetDefaultColumnViewWidthWindow::cancelRequested, this,
            &RVSetDefaultColumnViewColumnWidthSettingWindowController::cancelButtonAction);

    // Needs the slider's range to be set already. From here on, Cancel also reports the limited
    // width.
    m_currentDefaultColumnWidth =
        std::clamp<double>(m_currentDefaultColumnWidth, m_slider->minimum(), m_slider->maximum());
    // The connections above are live by now, so without the block this setValue() would run
    // changeDefaultColumnWidthAction(). The field needs no block, since setText() does not emit
    // editingFinished.
    const QSignalBlocker blockSlider(m_slider);
    m_slider->setValue(int(m_currentDefaultColumnWidth));
    m_field->setText(widthText(qint64(std::floor(m_currentDefaultColumnWidth))));
    // Sized by the sheet itself: the starting width.
    setSampleColumnWidth(int(m_currentDefaultColumnWidth));
}

// Gives 0 until the window has been built.
int RVSetDefaultColumnViewColumnWidthSettingWindowController::sampleColumnWidth() const
{
    return m_sampleBrowser ? m_sampleBrowser->header()->sectionSize(0) : 0;
}

void RVSetDefaultColumnViewColumnWidthSettingWindowController::setSampleColumnWidth(int width)
{
    // resizeSection() emits sectionResized before it returns. The flag lets sampleColumnResized()
    // tell this change from a drag by the user.
    m_sizingSampleColumn = true;
    m_sampleBrowser->header()->resizeSection(0, width);
    m_sizingSampleColumn = false;
}

// The slider ends up with the new width in both branches, and the sample column is then sized from
// it. Any other sender changes nothing.
void RVSetDefaultColumnViewColumnWidthSettingWindowController::changeDefaultColumnWidthAction(
    QObject *sender)
{
    if (!m_window)
        return;
    if (sender == m_slider) {
        m_field->setText(widthText(m_slider->value()));
    } else if (sender == m_field) {
        // Text that is no number reads as 0, which the range then raises to the minimum.
        qint64 value = m_field->text().trimmed().toLongLong();
        if (value < m_slider->minimum()) {
            value = m_slider->minimum();
            m_field->setText(widthText(value));
        } else if (value > m_slider->maximum()) {
            value = m_slider->maximum();
            m_field->setText(widthText(value));
        }
        // Without the block the slider's signal would call this method again from inside itself.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int(value));
    } else {
        return;
    }
    setSampleColumnWidth(m_slider->value());
}

void RVSetDefaultColumnViewColumnWidthSettingWindowController::sampleColumnResized(int logicalIndex,
                                                                                   int, int newSize)
{
    if (m_sizingSampleColumn || logicalIndex != 0)
        return;
    const int clamped = std::clamp(newSize, m_slider->minimum(), m_slider->maximum());
    // The correcting resize sends its own sectionResized, which the flag suppresses, so the update
    // below runs once for each step of a drag.
    if (clamped != newSize) {
        setSampleColumnWidth(clamped);
    }
    browserColumnConfigurationDidChange();
}

// Reads the width back from the header, so the slider and field show what the column really has
// after clamping. The block keeps the slider from resizing the column in turn.
void RVSetDefaultColumnViewColumnWidthSettingWindowController::browserColumnConfigurationDidChange()
{
    const int width = sampleColumnWidth();
    const QSignalBlocker block(m_slider);
    m_slider->setValue(width);
    m_field->setText(widthText(width));
}

void RVSetDefaultColumnViewColumnWidthSettingWindowController::setButtonAction()
{
    // Reads the sample column, not the field's text, so text that has not been committed does not
    // count. The confirmed width is updated before the delegate hears of it.
    m_currentDefaultColumnWidth = sampleColumnWidth();
    if (m_delegate)
        m_delegate->setDefaultColumnViewColumnWidthWindowControllerDidFinish(
            this, qint64(m_currentDefaultColumnWidth));
}

void RVSetDefaultColumnViewColumnWidthSettingWindowController::cancelButtonAction()
{
    // Cancel can come before the window exists; there are no controls to restore then, but the
    // delegate is still told.
    if (m_window) {
        setSampleColumnWidth(int(m_currentDefaultColumnWidth));
        const QSignalBlocker block(m_slider);
        m_slider->setValue(int(m_currentDefaultColumnWidth));
        m_field->setText(widthText(qint64(m_currentDefaultColumnWidth)));
    }
    // The delegate gets the last confirmed width through the same call as for Set, so the call
    // itself does not tell it which button was used.
    if (m_delegate)
        m_delegate->setDefaultColumnViewColumnWidthWindowControllerDidFinish(
            this, qint64(m_currentDefaultColumnWidth));
}
