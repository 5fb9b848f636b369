// The Text Editor settings pane: whether text documents open with their ruler and toolbar, and
// the Markdown editor's font and size. The font is chosen in the font picker, run as a sheet.
#pragma once

#include "documents/settings/RVSettingsPane.h"

#include "fontpicker/LHFontPickerWindowController.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

class RVSettingsTextEditorViewController : public QWidget,
                                           public RVSettingsPane,
                                           public LHFontPickerWindowControllerDelegate
{
    Q_OBJECT

public:
    // The slider moves in tenths of a point over this range.
    static constexpr double MinimumFontSize = 8;
    static constexpr double MaximumFontSize = 36;

    explicit RVSettingsTextEditorViewController(QWidget *parent = nullptr);
    ~RVSettingsTextEditorViewController() override;

    QWidget *view() override { return this; }
    void updateUserInterfaceControlsState() override;

    // A size as the label shows it: a whole number.
    static QString fontSizeText(double size);

    void showRulerByDefaultCheckboxAction();
    void showToolbarByDefaultCheckboxAction();
    void markdownEditorFontSizeSliderAction();
    void changeMarkdownEditorFontButtonAction();
    void fontPickerWindowControllerDidFinishDidChangeFont(LHFontPickerWindowController *controller,
                                                          bool didChangeFont) override;

    double sliderFontSize() const;
    void setSliderFontSize(double size);

    QCheckBox *showRulerByDefaultCheckbox() const { return m_showRuler; }
    QCheckBox *showToolbarByDefaultCheckbox() const { return m_showToolbar; }
    QLabel *fontNameForMarkdownEditorDisplayLabel() const { return m_fontNameLabel; }
    QLabel *fontSizeForMarkdownEditorDisplayLabel() const { return m_fontSizeLabel; }
    QSlider *fontSizeForMarkdownEditorSlider() const { return m_slider; }
    QPushButton *changeMarkdownEditorFontButton() const { return m_fontButton; }
    LHFontPickerWindowController *fontPickerWindowController() const
    {
        return m_fontPickerWindowController;
    }

private:
    // The Markdown editor's font in the name label; the label keeps its text when none is chosen.
    void showFontNameForEditor();

    QCheckBox *m_showRuler = nullptr;
    QCheckBox *m_showToolbar = nullptr;
    QLabel *m_fontNameLabel = nullptr;
    QLabel *m_fontSizeLabel = nullptr;
    QSlider *m_slider = nullptr;
    QPushButton *m_fontButton = nullptr;
    QPointer<LHFontPickerWindowController> m_fontPickerWindowController;
};
