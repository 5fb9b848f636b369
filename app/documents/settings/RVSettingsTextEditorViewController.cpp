/*
 * Edits the defaults for the ruler and toolbar of text documents and the font of the Markdown
 * editor. The two checkboxes read and write the defaults directly, while font name and size go
 * through the static accessors of LHVersoMarkdownEditorViewController, and the labels are filled
 * from what those return. The font picker is created on demand, runs as a sheet without blocking,
 * and reports back through the delegate method, which stores the choice and disposes of the
 * picker.
 */
#include "documents/settings/RVSettingsTextEditorViewController.h"

#include "documents/settings/SettingsPaneText.h"

#include "documents/LHVersoMarkdownEditorViewController.h"
#include "documents/TextDocument.h"

#include "filemanager/model/LHUserDefaults.h"
#include "fontpicker/LHFPKFontManager.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

// QSlider holds whole numbers only, so sizes are scaled by this factor: the range of 8 to 36
// points becomes 80 to 360, and a value of 125 means 12.5 points.
constexpr int SliderStepsPerPoint = 10;
// The size the picker's font is made at; only its family and typeface matter.
constexpr qreal PickerFontSize = 12;

} // namespace

RVSettingsTextEditorViewController::RVSettingsTextEditorViewController(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RVSettingsTextEditorViewController"));
    m_showRuler = new QCheckBox(settingsPaneText("Show the ruler in rich text documents"), this);
    m_showToolbar = new QCheckBox(settingsPaneText("Show the toolbar in text documents"), this);
    m_fontNameLabel = new QLabel(settingsPaneText("Default"), this);
    m_fontNameLabel->setObjectName(QStringLiteral("fontNameForMarkdownEditorDisplayLabel"));
    m_fontSizeLabel = new QLabel(this);
    m_fontSizeLabel->setObjectName(QStringLiteral("fontSizeForMarkdownEditorDisplayLabel"));
    m_fontSizeLabel->setMinimumWidth(28);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(int(MinimumFontSize * SliderStepsPerPoint),
                       int(MaximumFontSize * SliderStepsPerPoint));
    m_fontButton = new QPushButton(settingsPaneText("Change…"), this);

    auto *fontRow = new QHBoxLayout;
    fontRow->addWidget(m_fontNameLabel, 1);
    fontRow->addWidget(m_fontButton);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(m_slider, 1);
    sizeRow->addWidget(m_fontSizeLabel);
    auto *form = new QFormLayout;
    form->addRow(settingsPaneText("Text documents:"), m_showRuler);
    form->addRow(QString(), m_showToolbar);
    form->addRow(settingsPaneText("Markdown font:"), fontRow);
    form->addRow(settingsPaneText("Markdown font size:"), sizeRow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addLayout(form);
    layout->addStretch(1);

    connect(m_showRuler, &QCheckBox::clicked, this,
            &RVSettingsTextEditorViewController::showRulerByDefaultCheckboxAction);
    connect(m_showToolbar, &QCheckBox::clicked, this,
            &RVSettingsTextEditorViewController::showToolbarByDefaultCheckboxAction);
    // Unlike clicked on the checkboxes, valueChanged is also sent when code moves the slider, so a
    // refresh has to block it.
    connect(m_slider, &QSlider::valueChanged, this,
            &RVSettingsTextEditorViewController::markdownEditorFontSizeSliderAction);
    connect(m_fontButton, &QPushButton::clicked, this,
            &RVSettingsTextEditorViewController::changeMarkdownEditorFontButtonAction);
    resize(480, 170);
}

RVSettingsTextEditorViewController::~RVSettingsTextEditorViewController()
{
    // The picker controller is created without a parent, so the pane deletes one that is still
    // open. The QPointer is null if it is already gone, and deleting null does nothing.
    delete m_fontPickerWindowController;
}

// With the default rounding mode 12.5 gives "12" and 13.5 gives "14", so the label can differ from
// the slider by up to half a point.
QString RVSettingsTextEditorViewController::fontSizeText(double size)
{
    // A whole number, ties to even, as a plain number formatter writes it.
    return QString::number(qint64(std::nearbyint(size)));
}

double RVSettingsTextEditorViewController::sliderFontSize() const
{
    return double(m_slider->value()) / SliderStepsPerPoint;
}

void RVSettingsTextEditorViewController::setSliderFontSize(double size)
{
    // Rounded to the nearest step, as a product just below a whole number would lose a step in a
    // plain cast. 12.34 becomes 123, or 12.3 points; 40 becomes 400, which the slider limits to
    // 360.
    m_slider->setValue(int(std::lround(size * SliderStepsPerPoint)));
}

void RVSettingsTextEditorViewController::updateUserInterfaceControlsState()
{
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    m_showRuler->setChecked(defaults->boolForKey(
        QString::fromLatin1(ShowRulerWhenOpeningRichTextDocumentsInTextEditorKey)));
    m_showToolbar->setChecked(defaults->boolForKey(
        QString::fromLatin1(ShowToolbarWhenOpeningRichTextDocumentsInTextEditorKey)));
    const double size = LHVersoMarkdownEditorViewController::fontSizeForEditor();
    {
        // Without the block, setValue would run the slider action and store the size as the slider
        // holds it, rounded to a tenth and limited to its range. Opening the pane could then
        // change the setting.
        const QSignalBlocker block(m_slider);
        setSliderFontSize(size);
    }
    // Taken from the stored size rather than the slider, so a size outside the slider's range is
    // still shown as it is.
    m_fontSizeLabel->setText(fontSizeText(size));
    showFontNameForEditor();
}

void RVSettingsTextEditorViewController::showFontNameForEditor()
{
    const QString name = LHVersoMarkdownEditorViewController::fontNameForEditor();
    if (name.isNull())
        return;
    // The setting holds a PostScript name; people know the face by its full name. A face no
    // longer installed can only be named as stored.
    const std::optional<LHFPKFont> font = LHFPKFontManager::fontWithName(name, PickerFontSize);
    m_fontNameLabel->setText(font && !font->displayName.isEmpty() ? font->displayName : name);
}

void RVSettingsTextEditorViewController::showRulerByDefaultCheckboxAction()
{
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        m_showRuler->checkState() == Qt::Checked,
        QString::fromLatin1(ShowRulerWhenOpeningRichTextDocumentsInTextEditorKey));
}

void RVSettingsTextEditorViewController::showToolbarByDefaultCheckboxAction()
{
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        m_showToolbar->checkState() == Qt::Checked,
        QString::fromLatin1(ShowToolbarWhenOpeningRichTextDocumentsInTextEditorKey));
}

void RVSettingsTextEditorViewController::markdownEditorFontSizeSliderAction()
{
    LHVersoMarkdownEditorViewController::setFontSizeForEditor(sliderFontSize());
    // Reads the size back from the editor, so the label shows what the setting now holds.
    m_fontSizeLabel->setText(
        fontSizeText(LHVersoMarkdownEditorViewController::fontSizeForEditor()));
}

void RVSettingsTextEditorViewController::changeMarkdownEditorFontButtonAction()
{
    // A picker that is still open is used again, so there is at most one for this pane.
    if (!m_fontPickerWindowController) {
        m_fontPickerWindowController = new LHFontPickerWindowController;
        m_fontPickerWindowController->setDelegate(this);
    }
    QDialog *picker = m_fontPickerWindowController->window();
    // The current font is preselected only if one is chosen and its name can be resolved;
    // otherwise the picker keeps the selection it has.
    if (const QString name = LHVersoMarkdownEditorViewController::fontNameForEditor();
        !name.isNull())
        if (const std::optional<LHFPKFont> font =
                LHFPKFontManager::fontWithName(name, PickerFontSize))
            m_fontPickerWindowController->selectFont(*font);
    // The sheet must belong to the window the pane sits in now. The flags are passed along because
    // setParent without them would turn the dialog into an ordinary child widget.
    if (picker->parentWidget() != window())
        picker->setParent(window(), picker->windowFlags() | Qt::Sheet | Qt::Dialog);
    picker->setWindowModality(Qt::WindowModal);
    // Returns at once; the choice arrives later in
    // fontPickerWindowControllerDidFinishDidChangeFont.
    picker->open();
}

void RVSettingsTextEditorViewController::fontPickerWindowControllerDidFinishDidChangeFont(
    LHFontPickerWindowController *controller, bool didChangeFont)
{
    if (!controller)
        return;
    // When the font was not changed, setting and label stay untouched, but the picker is still put
    // away below.
    if (didChangeFont) {
        LHVersoMarkdownEditorViewController::setFontNameForEditor(controller->selectedFontName());
        showFontNameForEditor();
    }
    // The window is asked for only if it is loaded, so that closing does not create one just to
    // hide it.
    if (QDialog *picker = controller->isWindowLoaded() ? controller->window() : nullptr)
        picker->hide();
    // Only the pane's own picker is disposed of; any other controller just has its window hidden.
    // Clearing the pointer first lets the next click make a new picker while this one waits for
    // deletion.
    if (controller == m_fontPickerWindowController) {
        m_fontPickerWindowController = nullptr;
        // Done after the picker's own button handler has returned.
        controller->deleteLater();
    }
}
