// The Tabs settings pane: the default folder for new tabs, restoring tabs at launch, and how long
// a spring-loaded tab must stay sprung before it remains selected. Its static readers serve the
// rest of the program.
#pragma once

#include "documents/settings/RVSettingsPane.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QBSettingsTabsViewController;

inline constexpr const char *LHRestoreTabsOnAppLaunchUserDefaultKey =
    "LHRestoreTabsOnAppLaunchUserDefaultKey";
inline constexpr const char *KeepSpringLoadedTabSelectedDurationKey =
    "KeepSpringLoadedTabSelectedDuration";

class QBSettingsTabsViewControllerDelegate
{
public:
    virtual ~QBSettingsTabsViewControllerDelegate() = default;
    virtual void settingsTabViewControllerDidChangeFrameSize(QBSettingsTabsViewController *pane,
                                                             const QSize &size) = 0;
    virtual void settingsTabViewControllerDidChangeRestoreTabsOnAppLaunchPreference(
        QBSettingsTabsViewController *pane, bool restore) = 0;
};

class QBSettingsTabsViewController : public QWidget, public RVSettingsPane
{
    Q_OBJECT

public:
    // The pop-up's tags.
    enum Policy { KeepAlways = 0, KeepNever = 1, KeepIfSprungFor = 2 };
    static constexpr double KeepAlwaysDuration = 9000;
    // The slider's range in seconds; it moves in tenths of a second.
    static constexpr double SliderMinimumSeconds = 0.5;
    static constexpr double SliderMaximumSeconds = 5.0;
    static constexpr int Width = 460;
    static constexpr int HeightWithSlider = 329;
    static constexpr int MarginBelowPopUp = 8;

    static bool restoreTabsOnAppLaunch();
    static double keepSpringLoadedTabSelectedDuration();

    // Where the duration goes for the icon view of the browser panes (their class setting).
    using IconViewDurationSetter = std::function<void(double seconds)>;
    static void setIconViewDurationSetter(IconViewDurationSetter setter);

    explicit QBSettingsTabsViewController(QWidget *parent = nullptr);

    QWidget *view() override { return this; }
    void updateUserInterfaceControlsState() override;

    QBSettingsTabsViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(QBSettingsTabsViewControllerDelegate *delegate) { m_delegate = delegate; }

    void changeDefaultFolderForNewTabsButtonAction();
    // The rest of the choice, once the chooser ended with `chosen` (tests call it directly).
    void defaultFolderWasChosen(const QUrl &chosen);
    void resetDefaultFolderForNewTabsToDefaultFilePathButtonAction();
    void restoreTabsOnAppLaunchCheckboxAction();
    void keepSpringLoadedTabSelectedPolicyPopUpButtonAction();
    void keepSpringLoadedItemSelectedIfDurationIsMetSliderAction();
    static bool panelShouldEnableURL(const QUrl &url);

    QLineEdit *defaultDirectoryDisplayPathTextField() const { return m_pathField; }
    QPushButton *changeDefaultDirectoryButton() const { return m_changeButton; }
    QPushButton *resetToDefaultFilePathButton() const { return m_resetButton; }
    QCheckBox *restoreTabsOnAppLaunchCheckbox() const { return m_restoreCheckbox; }
    QComboBox *keepSpringLoadedTabSelectedPolicyPopUpButton() const { return m_policyPopUp; }
    QSlider *keepSpringLoadedItemSelectedDurationSlider() const { return m_slider; }
    QLabel *keepSpringLoadedItemSelectedIfDurationIsMetDisplayLabel() const
    {
        return m_durationLabel;
    }

    double sliderSeconds() const;
    void setSliderSeconds(double seconds);
    // The pop-up's origin in the pane, measured from the pane's bottom edge up.
    int popUpOriginYFromBottom() const;
    static QString durationLabelText(double seconds);

private:
    void showSlider(bool show);
    void pushDuration(double seconds, bool toIconView, bool store);
    void _doUpdateFrameSize();

    QBSettingsTabsViewControllerDelegate *m_delegate = nullptr;
    QLineEdit *m_pathField = nullptr;
    QPushButton *m_changeButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QCheckBox *m_restoreCheckbox = nullptr;
    QComboBox *m_policyPopUp = nullptr;
    QSlider *m_slider = nullptr;
    QLabel *m_durationLabel = nullptr;
};
