/*
 * Builds the General pane once in its constructor, fills the controls from the current settings on
 * request, and writes a user's change back as it is made. The action methods hang on signals that
 * Qt emits for user input but not for setChecked or setCurrentIndex, so a refresh does not run
 * them. Some values go through class settings of the file manager, others through the user
 * defaults, and auto-close and dark mode are also announced by notification. The default-order
 * menu keeps its state in m_selectedArrangeItem and in item properties, updated in a fixed order:
 * selection, alternates, visibility. The column width comes back from a sheet through the delegate
 * callback.
 */
#include "documents/settings/RVSettingsGeneralViewController.h"

#include "documents/settings/SettingsPaneText.h"

#include "documents/settings/RVSettingsWindowController.h"
#include "shell/QBMacAppStoreGrantPermissionsForAliasDirectorySupportController.h"
#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"
#include "shell/RVLaunchAtLoginToggler.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/model/LHColumnBrowserViewWidthRestore.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHUserDefaults.h"
#include "platform/runtime/NotificationCenter.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A partly checked box counts as checked for isChecked(), but as off here.
bool isOn(const QCheckBox *checkbox)
{
    return checkbox->checkState() == Qt::Checked;
}

// Shown when the stored size lies outside the range the pop-ups offer.
constexpr int FallbackFontSize = 13;
constexpr int SmallestFontSize = 10;
constexpr int LargestFontSize = 16;
// Dynamic property, true on an item that shows while Alt is held and is hidden otherwise.
const char *const AlternateProperty = "qbAlternate";
// Dynamic property with the number that is stored as the default order. The code finds items by
// this number, so titles can be translated freely.
const char *const TagProperty = "qbTag";

// The descending orders are the ascending ones plus 20, for example 2 and 22 for Date Modified.
// None, tag 0, has no counterpart. A descending item with a tag outside this range would not be
// hidden as an alternate.
bool isDescendingTag(qint64 tag)
{
    return tag >= 21 && tag <= 27;
}

// Stores the size as item data next to its text, so that selectFontSize and
// fontSizePopUpButtonAction work with the number and not with the row.
QComboBox *makeFontSizePopUp(QWidget *parent)
{
    auto *popUp = new QComboBox(parent);
    for (int size = SmallestFontSize; size <= LargestFontSize; ++size)
        popUp->addItem(QString::number(size), size);
    return popUp;
}

// Every size from 10 to 16 has a row, so findData always finds one: 14 selects row 4, while 0 or
// 40 falls back to 13 in row 3. The fallback is only displayed; the setting itself stays as it is
// until the user picks a size.
void selectFontSize(QComboBox *popUp, quint64 size)
{
    const int tag =
        size >= SmallestFontSize && size <= LargestFontSize ? int(size) : FallbackFontSize;
    popUp->setCurrentIndex(popUp->findData(tag));
}

} // namespace

RVSettingsGeneralViewController::RVSettingsGeneralViewController(
    RVSettingsWindowController *parentWindowController, QWidget *parent)
    : QWidget(parent)
    , m_parentWindowController(parentWindowController)
{
    setObjectName(QStringLiteral("RVSettingsGeneralViewController"));
    m_launchAtLogin = new QCheckBox(settingsPaneText("Launch at login"), this);
    m_restoreViewType =
        new QCheckBox(settingsPaneText("Remember the view type of each folder"), this);

    m_viewTypeView = new QWidget(this);
    m_viewType = new QButtonGroup(m_viewTypeView);
    m_viewType->setExclusive(true);
    auto *segments = new QHBoxLayout(m_viewTypeView);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // The position in this array becomes the button id and is stored as the view type, so a
    // changed order would give stored values another meaning.
    const char *segmentTitles[] = {"Icons", "List", "Columns", "Cover Flow"};
    for (int type = 0; type < 4; ++type) {
        auto *segment = new QToolButton(m_viewTypeView);
        segment->setText(settingsPaneText(segmentTitles[type]));
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The explicit id lets checkedId() return the view type directly; without one the group
        // would assign negative ids.
        m_viewType->addButton(segment, type);
        segments->addWidget(segment);
    }
    segments->addStretch(1);

    m_autoClose = new QCheckBox(
        settingsPaneText("Close the window when a drag onto the menu bar icon ends"), this);
    m_restoreColumnWidths = new QCheckBox(
        settingsPaneText("Restore column widths in column view between launches"), this);
    m_columnWidthLabel = new QLabel(this);
    m_columnWidthButton = new QPushButton(settingsPaneText("Change…"), this);
    m_foldersOnTop =
        new QCheckBox(settingsPaneText("Keep folders on top when sorting by name"), this);
    m_iconFontSize = makeFontSizePopUp(this);
    m_listFontSize = makeFontSizePopUp(this);
    m_columnFontSize = makeFontSizePopUp(this);

    m_arrangeButton = new QPushButton(this);
    m_arrangeButton->setObjectName(QStringLiteral("defaultArrangeFilesPolicyPopUpButton"));
    m_arrangeMenu = new QMenu(m_arrangeButton);
    m_arrangeButton->setMenu(m_arrangeMenu);
    // The exclusive group unchecks the previous order when another is checked, so
    // selectArrangeItem only has to check the new one.
    auto *arrangeGroup = new QActionGroup(m_arrangeMenu);
    arrangeGroup->setExclusive(true);
    // The numbers are passed to and read from LHDirectoryTree as the policy, so they have to stay
    // fixed; the titles are only for display.
    const std::pair<qint64, const char *> arrangeItems[] = {
        {0, "None"},
        {1, "Name"},
        {2, "Date Modified"},
        {3, "Date Created"},
        {4, "Date Last Opened"},
        {5, "Kind"},
        {6, "Size"},
        {7, "Date Added"},
        {21, "Name, Descending"},
        {22, "Date Modified, Descending"},
        {23, "Date Created, Descending"},
        {24, "Date Last Opened, Descending"},
        {25, "Kind, Descending"},
        {26, "Size, Descending"},
        {27, "Date Added, Descending"},
    };
    for (const auto &[tag, title] : arrangeItems) {
        QAction *item = m_arrangeMenu->addAction(settingsPaneText(title));
        item->setCheckable(true);
        item->setProperty(TagProperty, tag);
        // No item is an alternate until the first refresh or choice has marked the descending
        // ones.
        item->setProperty(AlternateProperty, false);
        arrangeGroup->addAction(item);
    }
    // The menu has no alternate items of its own: they are shown while Alt is held.
    connect(m_arrangeMenu, &QMenu::aboutToShow, this, [this] {
        // Asks for the keys held at this moment; keyboardModifiers() would give the state as of
        // the last event received, which may miss an Alt pressed before the menu opened.
        showAlternates(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier);
    });
    // While the menu is open it gets the key events, so the pane has to watch them there to follow
    // Alt being pressed or released.
    m_arrangeMenu->installEventFilter(this);
    connect(m_arrangeMenu, &QMenu::triggered, this,
            &RVSettingsGeneralViewController::defaultArrangeFilesPolicyPopUpButtonAction);

    m_darkMode = new QCheckBox(settingsPaneText("Dark mode"), this);
    m_hiddenFiles = new QCheckBox(settingsPaneText("Show hidden files"), this);
    m_aliasButton = new QPushButton(this);
    m_aliasButton->setObjectName(QStringLiteral("grantPermissionForAliasFoldersButton"));

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(QString(), m_launchAtLogin);
    form->addRow(settingsPaneText("New folders open in:"), m_viewTypeView);
    form->addRow(QString(), m_restoreViewType);
    form->addRow(QString(), m_autoClose);
    auto *columnWidthRow = new QHBoxLayout;
    columnWidthRow->addWidget(m_columnWidthLabel);
    columnWidthRow->addWidget(m_columnWidthButton);
    columnWidthRow->addStretch(1);
    form->addRow(settingsPaneText("Column view:"), m_restoreColumnWidths);
    form->addRow(QString(), columnWidthRow);
    form->addRow(settingsPaneText("Sorting:"), m_foldersOnTop);
    form->addRow(settingsPaneText("Default order:"), m_arrangeButton);
    form->addRow(settingsPaneText("Font size in icon view:"), m_iconFontSize);
    form->addRow(settingsPaneText("Font size in list view:"), m_listFontSize);
    form->addRow(settingsPaneText("Font size in column view:"), m_columnFontSize);
    form->addRow(settingsPaneText("Appearance:"), m_darkMode);
    form->addRow(QString(), m_hiddenFiles);
    form->addRow(QString(), m_aliasButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addLayout(form);
    layout->addStretch(1);

    // These connections use clicked, idClicked and activated, which report user input. With
    // toggled or currentIndexChanged, each refresh would write the loaded values back and post
    // notifications.
    connect(m_launchAtLogin, &QCheckBox::clicked, this,
            &RVSettingsGeneralViewController::launchAtLoginCheckboxAction);
    connect(m_restoreViewType, &QCheckBox::clicked, this,
            &RVSettingsGeneralViewController::directoriesShouldRestoreViewTypeCheckboxAction);
    connect(
        m_viewType, &QButtonGroup::idClicked, this,
        &RVSettingsGeneralViewController::defaultViewTypeForNewDirectoriesSegmentedControlAction);
    connect(m_autoClose, &QCheckBox::clicked, this,
            &RVSettingsGeneralViewController::
                autoCloseWindowWhenMenuItemDraggingSessionFinishesCheckboxAction);
    connect(m_restoreColumnWidths, &QCheckBox::clicked, this,
            &RVSettingsGeneralViewController::restoreColumnViewColumnWidthsCheckboxAction);
    connect(m_foldersOnTop, &QCheckBox::clicked, this,
            &RVSettingsGeneralViewController::keepFoldersOnTopWhenSortingByNameCheckboxAction);
    // The lambda captures the pop-up by value because one action serves all three and tells them
    // apart by the sender.
    for (QComboBox *popUp : {m_iconFontSize, m_listFontSize, m_columnFontSize})
        connect(popUp, &QComboBox::activated, this,
                [this, popUp] { fontSizePopUpButtonAction(popUp); });
    connect(m_darkMode, &QCheckBox::clicked, this,
            &RVSettingsGeneralViewController::enableDarkModeCheckboxAction);
    connect(m_hiddenFiles, &QCheckBox::clicked, this,
            &RVSettingsGeneralViewController::showHiddenFilesCheckBoxAction);
    connect(m_columnWidthButton, &QPushButton::clicked, this,
            &RVSettingsGeneralViewController::changeDefaultColumnWidthsButtonAction);

    // The pane offers no update check; the alias-folder button is titled (and hidden outside a
    // confined run) by the permission controller.
    m_aliasButton->setVisible(true);
    // The button was made visible first, so a hide done by the controller on attaching is not
    // undone here. The pane connects no action to this button itself, so without a controller it
    // would do nothing and is hidden.
    if (auto *permissions =
            QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::shared())
        permissions->setAttachedSettingsButton(m_aliasButton);
    else
        m_aliasButton->setVisible(false);
    adjustSize();
}

// The sheet's controller is created without a Qt parent, so nothing else in this class frees it.
// The pointer is null if the sheet was never opened, which delete accepts.
RVSettingsGeneralViewController::~RVSettingsGeneralViewController()
{
    delete m_columnWidthSheet;
}

// The translated text serves as the printf format, so each translation has to keep exactly one
// %li; the cast to long matches it. A width of 200 gives "Default column width in column view:
// 200" in the untranslated text.
QString RVSettingsGeneralViewController::defaultColumnWidthLabelText(qint64 width)
{
    return QString::asprintf(
        settingsPaneText("Default column width in column view: %li").toUtf8().constData(),
        long(width));
}

// Can be called again at any time to reread the settings. Each value is read from the place its
// action method writes to, so a setting moved elsewhere has to be moved in both.
void RVSettingsGeneralViewController::updateUserInterfaceControlsState()
{
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    m_launchAtLogin->setChecked(RVLaunchAtLoginToggler::isLaunchAtStartup());
    m_autoClose->setChecked(defaults->boolForKey(
        QString::fromLatin1(AutoCloseWindowWhenMenuItemDraggingSessionFinishesKey)));
    const bool restoreViewType =
        LHFileManagerViewController::shouldRestoreViewTypeWhenDirectoryChanges();
    m_restoreViewType->setChecked(restoreViewType);
    // The type for new folders can be chosen only while folders remember their view type; the
    // checkbox's action keeps the same rule.
    m_viewTypeView->setEnabled(restoreViewType);
    // The group has buttons for ids 0 to 3 only, and button() returns null for any other id, so an
    // unknown type leaves the segments as they are.
    const qint64 viewType = LHFileManagerViewController::defaultViewTypeForNewDirectories();
    if (viewType >= 0 && viewType <= 3)
        m_viewType->button(int(viewType))->setChecked(true);
    m_restoreColumnWidths->setChecked(
        LHFileManagerViewController::
            shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass());
    // The fraction is cut off before the check, so 212.7 goes in as 212. The label thus shows the
    // validated width, while the stored one is not changed.
    const qint64 width = RVSetDefaultColumnViewColumnWidthSettingWindowController::
        validatedDefaultColumnForProposedColumnWidth(
            qint64(LHColumnBrowserViewWidthRestore::defaultColumnWidth()));
    m_columnWidthLabel->setText(defaultColumnWidthLabelText(width));
    m_foldersOnTop->setChecked(
        defaults->boolForKey(QString::fromLatin1(KeepFoldersOnTopWhenSortingByNameKey)));
    selectFontSize(m_iconFontSize, LHFileManagerViewController::fontSizeForItemsInIconView());
    selectFontSize(m_listFontSize, LHFileManagerViewController::fontSizeForItemsInListView());
    selectFontSize(m_columnFontSize, LHFileManagerViewController::fontSizeForItemsInColumnView());
    // The selection has to come before the update of the alternates, which reads the selected tag.
    // A policy without an item selects nothing.
    selectArrangeItem(arrangeItemWithTag(LHDirectoryTree::defaultArrangeFilesPolicy()));
    _doUpdateMenuItemsForDefaultArrangePolicyPopUpButtonWithCurrentSelPolicy();
    m_darkMode->setChecked(defaults->boolForKey(QStringLiteral("DarkModeEnabled")));
    // Both 1 and 2 load as checked, but the checkbox writes only 2 or 0, so switching it off and
    // on again turns a 1 into a 2.
    const qint64 hidden = LHFileManagerViewController::classIncludeHiddenFilesPolicy();
    m_hiddenFiles->setChecked(hidden == 1 || hidden == 2);
}

// Searches hidden items too, so a stored descending order is found although it is not showing.
// Returns null for a tag no item has.
QAction *RVSettingsGeneralViewController::arrangeItemWithTag(qint64 tag) const
{
    for (QAction *item : m_arrangeMenu->actions())
        if (item->property(TagProperty).toLongLong() == tag)
            return item;
    return nullptr;
}

// Returns -1 for no selection because 0 is already the tag of None.
qint64 RVSettingsGeneralViewController::selectedArrangeTag() const
{
    return m_selectedArrangeItem ? m_selectedArrangeItem->property(TagProperty).toLongLong() : -1;
}

bool RVSettingsGeneralViewController::isAlternateItem(const QAction *item)
{
    return item && item->property(AlternateProperty).toBool();
}

// Changes the display only; the caller stores the policy. A null item clears the selection, so
// selectedArrangeTag turns to -1, but leaves the button's text and the check mark alone.
void RVSettingsGeneralViewController::selectArrangeItem(QAction *item)
{
    m_selectedArrangeItem = item;
    if (item) {
        item->setChecked(true);
        m_arrangeButton->setText(item->text());
    }
}

// Marks every descending order as an alternate except the selected one, so that the current choice
// stays in view without Alt. With 23 selected, 21, 22 and 24 to 27 are hidden and 23 is shown;
// with 2 selected, all of 21 to 27 are hidden. The selection has to be up to date before this
// runs.
void RVSettingsGeneralViewController::
    _doUpdateMenuItemsForDefaultArrangePolicyPopUpButtonWithCurrentSelPolicy()
{
    const qint64 selected = selectedArrangeTag();
    for (QAction *item : m_arrangeMenu->actions()) {
        const qint64 tag = item->property(TagProperty).toLongLong();
        if (isDescendingTag(tag))
            item->setProperty(AlternateProperty, tag != selected);
    }
    showAlternates(false);
}

// Items that are not alternates stay visible either way, so this can be called with any Alt state
// and in any order.
void RVSettingsGeneralViewController::showAlternates(bool altHeld)
{
    for (QAction *item : m_arrangeMenu->actions())
        item->setVisible(altHeld || !isAlternateItem(item));
}

bool RVSettingsGeneralViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_arrangeMenu &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Alt)
            showAlternates(event->type() == QEvent::KeyPress);
    }
    // The event is passed on even after Alt was handled, so the menu still does its own key
    // handling.
    return QWidget::eventFilter(watched, event);
}

void RVSettingsGeneralViewController::launchAtLoginCheckboxAction()
{
    if (isOn(m_launchAtLogin))
        RVLaunchAtLoginToggler::turnLaunchAtStartUpOn();
    else
        RVLaunchAtLoginToggler::turnLaunchAtStartUpOff();
}

void RVSettingsGeneralViewController::directoriesShouldRestoreViewTypeCheckboxAction()
{
    const bool restore = isOn(m_restoreViewType);
    LHFileManagerViewController::setShouldRestoreViewTypeWhenDirectoryChanges(restore);
    m_viewTypeView->setEnabled(restore);
}

void RVSettingsGeneralViewController::defaultViewTypeForNewDirectoriesSegmentedControlAction()
{
    const int segment = m_viewType->checkedId();
    if (segment >= 0 && segment <= 3)
        LHFileManagerViewController::setDefaultViewTypeForNewDirectories(segment);
}

// The value is stored before the notification goes out, so an observer that reads the key finds
// the new state.
void RVSettingsGeneralViewController::
    autoCloseWindowWhenMenuItemDraggingSessionFinishesCheckboxAction()
{
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        isOn(m_autoClose),
        QString::fromLatin1(AutoCloseWindowWhenMenuItemDraggingSessionFinishesKey));
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(
            ShouldAutocloseWindowWhenMenuItemDraggingSessionFinishesSettingChangedNotification),
        m_parentWindowController.data());
}

void RVSettingsGeneralViewController::restoreColumnViewColumnWidthsCheckboxAction()
{
    LHFileManagerViewController::
        setShouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass(
            isOn(m_restoreColumnWidths));
}

// The refresh reads this checkbox from the user defaults and not from the class setting, so both
// have to receive the same value.
void RVSettingsGeneralViewController::keepFoldersOnTopWhenSortingByNameCheckboxAction()
{
    const bool keep = isOn(m_foldersOnTop);
    LHFileManagerViewController::setKeepFoldersOnTopWhenSortingByName(keep);
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        keep, QString::fromLatin1(KeepFoldersOnTopWhenSortingByNameKey));
}

// A sender that is not a combo box is ignored, and so is a combo box other than the pane's three.
void RVSettingsGeneralViewController::fontSizePopUpButtonAction(QObject *sender)
{
    auto *popUp = qobject_cast<QComboBox *>(sender);
    if (!popUp)
        return;
    const quint64 size = popUp->currentData().toULongLong();
    if (popUp == m_iconFontSize)
        LHFileManagerViewController::setFontSizeForItemsInIconView(size);
    else if (popUp == m_listFontSize)
        LHFileManagerViewController::setFontSizeForItemsInListView(size);
    else if (popUp == m_columnFontSize)
        LHFileManagerViewController::setFontSizeForItemsInColumnView(size);
}

// The tag is read back through the selection, so selecting comes first. Choosing 26 puts "Size,
// Descending" on the button, stores 26 and keeps that item visible while the other descending
// orders are hidden.
void RVSettingsGeneralViewController::defaultArrangeFilesPolicyPopUpButtonAction(QAction *chosen)
{
    if (!chosen)
        return;
    selectArrangeItem(chosen);
    LHDirectoryTree::setDefaultArrangeFilesPolicy(selectedArrangeTag());
    _doUpdateMenuItemsForDefaultArrangePolicyPopUpButtonWithCurrentSelPolicy();
}

void RVSettingsGeneralViewController::enableDarkModeCheckboxAction()
{
    const bool dark = isOn(m_darkMode);
    // The window first, so that observers of the notification read the new appearance.
    if (m_parentWindowController)
        m_parentWindowController->setDarkModeEnabled(dark);
    LHUserDefaults::standardUserDefaults()->setBoolForKey(dark, QStringLiteral("DarkModeEnabled"));
    platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(QBEnableDarkModePreferenceChangedNotification),
        m_parentWindowController.data());
}

void RVSettingsGeneralViewController::showHiddenFilesCheckBoxAction()
{
    LHFileManagerViewController::setClassIncludeHiddenFilesPolicy(isOn(m_hiddenFiles) ? 2 : 0);
}

// The controller is made on the first click and reused afterwards. The method returns while the
// sheet is still open; the result arrives later in the delegate callback.
void RVSettingsGeneralViewController::changeDefaultColumnWidthsButtonAction()
{
    if (!m_columnWidthSheet) {
        m_columnWidthSheet = new RVSetDefaultColumnViewColumnWidthSettingWindowController;
        m_columnWidthSheet->setDelegate(this);
    }
    RVSetDefaultColumnViewWidthWindow *sheet = m_columnWidthSheet->window();
    // Here window() is the pane's own top-level window, which can change if the pane is moved. The
    // flags are passed along because setParent without them would clear the window flags and embed
    // the sheet as a plain child widget.
    if (sheet->parentWidget() != window())
        sheet->setParent(window(), sheet->windowFlags() | Qt::Sheet | Qt::Dialog);
    // Set before open(), since a change of modality has no effect on a window that is already
    // visible.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

// Stores the width without asking which button ended the sheet, so a cancelled sheet has to report
// the width to keep.
void RVSettingsGeneralViewController::setDefaultColumnViewColumnWidthWindowControllerDidFinish(
    RVSetDefaultColumnViewColumnWidthSettingWindowController *controller, qint64 defaultColumnWidth)
{
    // Without the check, window() would load a window only to hide it. Closing a visible QDialog
    // would go through reject(), which the sheet overrides as Cancel; hide() does not.
    if (controller && controller->isWindowLoaded())
        controller->window()->hide();
    m_columnWidthLabel->setText(defaultColumnWidthLabelText(defaultColumnWidth));
    LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(double(defaultColumnWidth));
}
