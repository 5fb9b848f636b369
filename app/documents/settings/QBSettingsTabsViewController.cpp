/*
 * Shows and edits the tab preferences. The control handlers write to LHUserDefaults or
 * QBFileManagerViewControllerTabsRestoration, while updateUserInterfaceControlsState() goes the
 * other way and fills the controls without storing anything. The spring-loaded duration is one
 * number that also carries the policy: KeepAlwaysDuration means always, 0 means never, and another
 * value is a time in seconds. pushDuration() hands that number to the tab bar and, if asked, to
 * the icon view and the store. Showing or hiding the slider changes the pane's height, which
 * _doUpdateFrameSize() applies and reports to the delegate.
 */
#include "documents/settings/QBSettingsTabsViewController.h"

#include "tabs/LHTabBarView.h"
#include "tabs/QBFileManagerViewControllerTabsRestoration.h"

#include "kits/filemanager/model/LHUserDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileNames.h"
#include "platform/runtime/LocalizedString.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

#include <cmath>
#include <sys/stat.h>

namespace {

QString tabsPaneText(const char *text)
{
    return platform::localizedString("QuillboxPlus", QString::fromUtf8(text));
}

// Function-local static, so the setter is built on first use and shared by all panes. It stays
// empty until setIconViewDurationSetter() is called, and callers must test it first.
QBSettingsTabsViewController::IconViewDurationSetter &iconViewDurationSetter()
{
    static QBSettingsTabsViewController::IconViewDurationSetter setter;
    return setter;
}

// Gives folder URLs one spelling for comparison by ending the path with a slash: /home/docs and
// /home/docs/ become equal. An empty URL stays empty, since adding a slash would turn it into the
// root folder.
QUrl folderForm(const QUrl &url)
{
    if (url.isEmpty())
        return url;
    QUrl result = url;
    QString path = result.path();
    if (!path.endsWith(QLatin1Char('/')))
        result.setPath(path + QLatin1Char('/'));
    return result;
}

// QSlider holds integers only, so seconds are scaled by ten: 0.5 to 5.0 seconds become positions 5
// to 50.
constexpr int SliderStepsPerSecond = 10;

} // namespace

bool QBSettingsTabsViewController::restoreTabsOnAppLaunch()
{
    return LHUserDefaults::standardUserDefaults()->boolForKey(
        QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
}

// Returns the stored number as it is, neither clamped nor translated, so callers must handle
// KeepAlwaysDuration and 0 before treating it as seconds.
double QBSettingsTabsViewController::keepSpringLoadedTabSelectedDuration()
{
    return LHUserDefaults::standardUserDefaults()
        ->objectForKey(QString::fromLatin1(KeepSpringLoadedTabSelectedDurationKey))
        .toDouble();
}

// Only keeps the function. It is first called at the next user change, because filling the pane
// does not push to the icon view.
void QBSettingsTabsViewController::setIconViewDurationSetter(IconViewDurationSetter setter)
{
    iconViewDurationSetter() = std::move(setter);
}

QBSettingsTabsViewController::QBSettingsTabsViewController(QWidget *parent)
    : QWidget(parent)
{
    // Placed by hand, top down, so the pane's height follows the pop-up exactly.
    resize(Width, HeightWithSlider);
    auto *folderTitle = new QLabel(tabsPaneText("Default folder for new tabs:"), this);
    folderTitle->setGeometry(20, 18, 420, 20);
    m_pathField = new QLineEdit(this);
    m_pathField->setReadOnly(true);
    m_pathField->setGeometry(20, 42, 420, 26);
    m_changeButton = new QPushButton(tabsPaneText("Change…"), this);
    m_changeButton->setGeometry(20, 76, 130, 28);
    m_resetButton = new QPushButton(tabsPaneText("Reset to Default"), this);
    m_resetButton->setGeometry(158, 76, 150, 28);
    m_restoreCheckbox =
        new QCheckBox(tabsPaneText("Restore open tabs when Quillbox Plus launches"), this);
    m_restoreCheckbox->setGeometry(20, 120, 420, 24);
    auto *springTitle = new QLabel(tabsPaneText("Spring-loaded tabs:"), this);
    springTitle->setGeometry(20, 158, 420, 20);
    m_policyPopUp = new QComboBox(this);
    m_policyPopUp->addItem(tabsPaneText("Always keep a spring-loaded tab selected"),
                           int(KeepAlways));
    m_policyPopUp->addItem(tabsPaneText("Never keep a spring-loaded tab selected"), int(KeepNever));
    m_policyPopUp->addItem(tabsPaneText("Keep it selected if sprung long enough"),
                           int(KeepIfSprungFor));
    m_policyPopUp->setGeometry(20, 182, 420, 28);
    m_durationLabel = new QLabel(this);
    m_durationLabel->setGeometry(20, 232, 420, 20);
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setRange(int(std::lround(SliderMinimumSeconds * SliderStepsPerSecond)),
                       int(std::lround(SliderMaximumSeconds * SliderStepsPerSecond)));
    m_slider->setTickPosition(QSlider::TicksBelow);
    m_slider->setTickInterval(SliderStepsPerSecond);
    m_slider->setGeometry(20, 258, 420, 30);

    connect(m_changeButton, &QPushButton::clicked, this,
            &QBSettingsTabsViewController::changeDefaultFolderForNewTabsButtonAction);
    connect(
        m_resetButton, &QPushButton::clicked, this,
        &QBSettingsTabsViewController::resetDefaultFolderForNewTabsToDefaultFilePathButtonAction);
    // clicked and activated fire for the user's actions only, so the setChecked() and
    // setCurrentIndex() calls in updateUserInterfaceControlsState() do not write the settings
    // back.
    connect(m_restoreCheckbox, &QCheckBox::clicked, this,
            &QBSettingsTabsViewController::restoreTabsOnAppLaunchCheckboxAction);
    connect(m_policyPopUp, &QComboBox::activated, this,
            &QBSettingsTabsViewController::keepSpringLoadedTabSelectedPolicyPopUpButtonAction);
    // Follows drags and keyboard steps as they happen. A value change with the slider neither held
    // nor focused is not taken as the user's choice.
    connect(m_slider, &QSlider::valueChanged, this, [this] {
        if (m_slider->isSliderDown() || m_slider->hasFocus())
            keepSpringLoadedItemSelectedIfDurationIsMetSliderAction();
    });
    // Stores the final position once more when the drag ends, at which point isSliderDown() is
    // already false.
    connect(m_slider, &QSlider::sliderReleased, this,
            &QBSettingsTabsViewController::keepSpringLoadedItemSelectedIfDurationIsMetSliderAction);

    updateUserInterfaceControlsState();
}

double QBSettingsTabsViewController::sliderSeconds() const
{
    return double(m_slider->value()) / SliderStepsPerSecond;
}

// Signals are blocked so that moving the slider from code cannot store a duration, even while the
// slider has focus. Rounding picks the nearest tenth: 1.26 seconds becomes position 13.
void QBSettingsTabsViewController::setSliderSeconds(double seconds)
{
    const QSignalBlocker blocker(m_slider);
    m_slider->setValue(int(std::lround(seconds * SliderStepsPerSecond)));
}

// QRect::bottom() is the last row inside the rectangle, hence the extra 1. The pop-up at y 182
// with height 28 has bottom 209, which gives 329 - 209 - 1 = 119.
int QBSettingsTabsViewController::popUpOriginYFromBottom() const
{
    // The pane's geometry rule counts from the bottom edge of the full-height pane.
    return HeightWithSlider - m_policyPopUp->geometry().bottom() - 1;
}

// Drops the fraction for display only: 1.9 reads as 1 second and 2.9 as 2 seconds, while the
// duration in use keeps its tenths.
QString QBSettingsTabsViewController::durationLabelText(double seconds)
{
    const long whole = long(seconds);
    if (whole == 1)
        return tabsPaneText("Keep spring-loaded tab selected if sprung for: 1 second");
    // The %li is part of the localized key, so the number is put in after the lookup.
    return tabsPaneText("Keep spring-loaded tab selected if sprung for: %li seconds")
        .replace(QStringLiteral("%li"), QString::number(whole));
}

// Does not resize the pane. Callers compare isHidden() before and after, and call
// _doUpdateFrameSize() when it changed.
void QBSettingsTabsViewController::showSlider(bool show)
{
    m_slider->setVisible(show);
    m_slider->setEnabled(show);
    m_durationLabel->setVisible(show);
}

// The tab bar gets the value on every call. toIconView and store are true for user changes and
// false when the pane merely shows what is stored.
void QBSettingsTabsViewController::pushDuration(double seconds, bool toIconView, bool store)
{
    LHTabBarView::setClassKeepSpringLoadedItemSelectedDuration(seconds);
    // Calling an empty std::function would throw.
    if (toIconView && iconViewDurationSetter())
        iconViewDurationSetter()(seconds);
    if (store)
        LHUserDefaults::standardUserDefaults()->setDoubleForKey(
            seconds, QString::fromLatin1(KeepSpringLoadedTabSelectedDurationKey));
}

void QBSettingsTabsViewController::updateUserInterfaceControlsState()
{
    platform::Error error;
    const QUrl url =
        QBFileManagerViewControllerTabsRestoration::getDefaultRootDirectoryURLForNewTabsWithError(
            &error);
    struct stat st
    { };
    // A stored folder counts only while its path can be reached. Otherwise the pane shows the
    // default container folder and offers no reset, but leaves the stored URL alone.
    if (!url.isEmpty() &&
        ::stat(platform::encodeFileName(url.toLocalFile()).constData(), &st) == 0) {
        m_pathField->setText(url.toLocalFile());
        m_resetButton->setEnabled(true);
        m_resetButton->setVisible(true);
    } else {
        m_pathField->setText(
            QBFileManagerViewControllerTabsRestoration::defaultQuillboxContainerDirectory()
                .toLocalFile());
        m_resetButton->setEnabled(false);
        m_resetButton->setVisible(false);
    }

    // isHidden() reflects the slider's own flag. isVisible() would also be false whenever the pane
    // itself is not on screen.
    const bool wasHidden = m_slider->isHidden();
    const double duration = keepSpringLoadedTabSelectedDuration();
    // An exact comparison works here because 9000 has an exact double form and is stored
    // unchanged.
    if (duration == KeepAlwaysDuration) {
        showSlider(false);
        m_policyPopUp->setCurrentIndex(m_policyPopUp->findData(int(KeepAlways)));
        pushDuration(KeepAlwaysDuration, false, false);
    } else if (duration == 0) {
        showSlider(false);
        m_policyPopUp->setCurrentIndex(m_policyPopUp->findData(int(KeepNever)));
        pushDuration(0, false, false);
    } else {
        showSlider(true);
        m_policyPopUp->setCurrentIndex(m_policyPopUp->findData(int(KeepIfSprungFor)));
        // Out-of-range values are limited for the slider, the label and the tab bar, but not
        // rewritten in the store: a stored 7 is used as 5.0 and a negative one as 0.5.
        const double clamped = std::clamp(duration, SliderMinimumSeconds, SliderMaximumSeconds);
        setSliderSeconds(clamped);
        m_durationLabel->setText(durationLabelText(clamped));
        pushDuration(clamped, false, false);
    }
    m_restoreCheckbox->setChecked(restoreTabsOnAppLaunch());
    if (m_slider->isHidden() != wasHidden)
        _doUpdateFrameSize();
}

void QBSettingsTabsViewController::changeDefaultFolderForNewTabsButtonAction()
{
    // open() returns at once, so the choice arrives later through fileSelected. The dialog deletes
    // itself when closed, and the connection ends if the pane is destroyed first.
    auto *panel =
        new QFileDialog(window(), tabsPaneText("Choose the default directory for new tabs."));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setWindowModality(Qt::WindowModal);
    // Qt's own dialog tells the chosen folder only by its path; a desktop's dialog is told
    // through the same signal for local folders.
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString &path) {
        const QUrl chosen = QUrl::fromLocalFile(path);
        if (!path.isEmpty() && panelShouldEnableURL(chosen))
            defaultFolderWasChosen(chosen);
    });
    panel->open();
}

void QBSettingsTabsViewController::defaultFolderWasChosen(const QUrl &chosen)
{
    // An empty URL means no folder of the user's own was set, so the container folder is the one
    // in effect.
    QUrl current = QBFileManagerViewControllerTabsRestoration::defaultRootDirectoryURLForNewTabs();
    if (current.isEmpty())
        current = QBFileManagerViewControllerTabsRestoration::defaultQuillboxContainerDirectory();
    const QString path = chosen.toLocalFile();
    // Choosing the folder already in effect writes nothing, whether or not the paths end in a
    // slash.
    if (folderForm(current) == folderForm(chosen))
        return;
    // The container folder is stored as an empty URL, not as a path, so the setting keeps meaning
    // "default".
    if (folderForm(chosen) ==
        folderForm(
            QBFileManagerViewControllerTabsRestoration::defaultQuillboxContainerDirectory())) {
        QBFileManagerViewControllerTabsRestoration::setDefaultRootDirectoryURLForNewTabs(QUrl());
        m_pathField->setText(path);
        return;
    }
    platform::Error error;
    // On failure the field and the reset button keep their old state. An error with code 0 is
    // passed over without an alert.
    if (!QBFileManagerViewControllerTabsRestoration::setDefaultRootDirectoryURLForNewTabsError(
            chosen, &error)) {
        if (error.code() != 0)
            platform::Alert::presentError(error, window());
        return;
    }
    m_resetButton->setEnabled(true);
    m_resetButton->setVisible(true);
    m_pathField->setText(path);
}

void QBSettingsTabsViewController::resetDefaultFolderForNewTabsToDefaultFilePathButtonAction()
{
    QBFileManagerViewControllerTabsRestoration::setDefaultRootDirectoryURLForNewTabsError(QUrl(),
                                                                                          nullptr);
    m_resetButton->setEnabled(false);
    m_resetButton->setVisible(false);
    m_pathField->setText(
        QBFileManagerViewControllerTabsRestoration::defaultQuillboxContainerDirectory()
            .toLocalFile());
}

void QBSettingsTabsViewController::restoreTabsOnAppLaunchCheckboxAction()
{
    const bool restore = m_restoreCheckbox->isChecked();
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        restore, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    // The delegate is a plain pointer the pane does not own; it must be cleared with setDelegate()
    // before its target goes away. It is told only after the new value is stored.
    if (m_delegate)
        m_delegate->settingsTabViewControllerDidChangeRestoreTabsOnAppLaunchPreference(this,
                                                                                       restore);
}

void QBSettingsTabsViewController::keepSpringLoadedTabSelectedPolicyPopUpButtonAction()
{
    const bool wasHidden = m_slider->isHidden();
    switch (m_policyPopUp->currentData().toInt()) {
    case KeepIfSprungFor:
        showSlider(true);
        // Uses the position the slider already holds, so choosing this policy stores a duration at
        // once, without waiting for a drag.
        keepSpringLoadedItemSelectedIfDurationIsMetSliderAction();
        break;
    case KeepNever:
        showSlider(false);
        pushDuration(0, true, true);
        break;
    case KeepAlways:
        showSlider(false);
        // Puts the slider back to 0.5 seconds, so a later switch to KeepIfSprungFor starts there.
        // KeepNever leaves the position as it was.
        setSliderSeconds(SliderMinimumSeconds);
        pushDuration(KeepAlwaysDuration, true, true);
        break;
    default:
        return;
    }
    if (m_slider->isHidden() != wasHidden)
        _doUpdateFrameSize();
}

void QBSettingsTabsViewController::keepSpringLoadedItemSelectedIfDurationIsMetSliderAction()
{
    const double seconds = sliderSeconds();
    m_durationLabel->setText(durationLabelText(seconds));
    pushDuration(seconds, true, true);
}

// Accepts every URL, which leaves a non-empty path as the only condition on the chooser's result.
bool QBSettingsTabsViewController::panelShouldEnableURL(const QUrl &)
{
    return true;
}

void QBSettingsTabsViewController::_doUpdateFrameSize()
{
    // Without the slider the pane ends MarginBelowPopUp under the pop-up: 329 - 119 + 8 = 218,
    // which is the pop-up's lower edge at 210 plus 8.
    const QSize target = m_slider->isHidden()
        ? QSize(Width, HeightWithSlider - popUpOriginYFromBottom() + MarginBelowPopUp)
        : QSize(Width, HeightWithSlider);
    // Resizing comes before the delegate call, so the delegate finds the pane at its new size; an
    // unchanged size is not reported.
    if (size() == target)
        return;
    resize(target);
    if (m_delegate)
        m_delegate->settingsTabViewControllerDidChangeFrameSize(this, target);
}
