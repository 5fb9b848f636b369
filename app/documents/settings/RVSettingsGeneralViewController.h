// The General settings pane: launch at login, view types, closing the popover after a drag from
// the status item, column widths, folders on top, font sizes, the default order, dark mode,
// hidden files and the alias-folder permission. Framework settings go through the browser
// panes' class settings, which tell every open pane; the program's own go to the settings store.
#pragma once

#include "documents/settings/RVSetDefaultColumnViewColumnWidthSettingWindowController.h"
#include "documents/settings/RVSettingsPane.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class RVSettingsWindowController;

// Names a stored value, so a changed text would leave choices already stored unread. Keep it
// within Latin-1, as it is converted with fromLatin1.
inline constexpr const char *KeepFoldersOnTopWhenSortingByNameKey =
    "KeepFoldersOnTopWhenSortingByName";
// Posted after the window has switched and the new value is stored, with the settings window
// controller as the object.
inline constexpr const char *QBEnableDarkModePreferenceChangedNotification =
    "QBEnableDarkModePreferenceChangedNotification";

// QWidget has to stay the first base, because moc requires the QObject-derived class to come
// first. The delegate base is how the column width sheet hands its result back.
class RVSettingsGeneralViewController
    : public QWidget,
      public RVSettingsPane,
      public RVSetDefaultColumnViewColumnWidthSettingWindowControllerDelegate
{
    Q_OBJECT

public:
    // The window controller is only referenced and may be null; parent is the usual Qt owner. The
    // constructor does not load the settings.
    explicit RVSettingsGeneralViewController(RVSettingsWindowController *parentWindowController,
                                             QWidget *parent = nullptr);
    ~RVSettingsGeneralViewController() override;

    // The pane is its own view, so the returned pointer must not be deleted separately from it.
    QWidget *view() override { return this; }
    // Has to run before the pane is first shown, as until then the controls do not reflect the
    // settings.
    void updateUserInterfaceControlsState() override;

    // The label's text for a width.
    static QString defaultColumnWidthLabelText(qint64 width);

    // The actions without a parameter read the state from their control, so a direct call stores
    // whatever the control shows at that moment.
    void launchAtLoginCheckboxAction();
    void directoriesShouldRestoreViewTypeCheckboxAction();
    void defaultViewTypeForNewDirectoriesSegmentedControlAction();
    void autoCloseWindowWhenMenuItemDraggingSessionFinishesCheckboxAction();
    void restoreColumnViewColumnWidthsCheckboxAction();
    void keepFoldersOnTopWhenSortingByNameCheckboxAction();
    // The sender decides which view's size is set; it has to be one of the three font size
    // pop-ups.
    void fontSizePopUpButtonAction(QObject *sender);
    // Expects an item of the order menu, whose tag becomes the new policy; null is ignored.
    void defaultArrangeFilesPolicyPopUpButtonAction(QAction *chosen);
    void enableDarkModeCheckboxAction();
    void showHiddenFilesCheckBoxAction();
    void changeDefaultColumnWidthsButtonAction();

    // Hides the sheet, updates the label and stores the width.
    void setDefaultColumnViewColumnWidthWindowControllerDidFinish(
        RVSetDefaultColumnViewColumnWidthSettingWindowController *controller,
        qint64 defaultColumnWidth) override;

    QCheckBox *launchAtLoginCheckbox() const { return m_launchAtLogin; }
    QCheckBox *directoriesRestoreViewTypeCheckbox() const { return m_restoreViewType; }
    // The four segments; the checked one's id is the view type.
    QButtonGroup *defaultViewTypeForNewDirectoriesSegmentedControl() const { return m_viewType; }
    // The container is what gets disabled when folders do not remember their view type, which
    // disables all segments at once.
    QWidget *defaultViewTypeSegmentsView() const { return m_viewTypeView; }
    QCheckBox *autoCloseWindowWhenMenuItemDraggingSessionFinishesCheckbox() const
    {
        return m_autoClose;
    }
    QCheckBox *restoreColumnViewColumnWidthsBetweenApplicationLaunchesCheckbox() const
    {
        return m_restoreColumnWidths;
    }
    QCheckBox *keepFoldersOnTopWhenSortingByNameCheckbox() const { return m_foldersOnTop; }
    QComboBox *fontSizeInIconViewPopUpButton() const { return m_iconFontSize; }
    QComboBox *fontSizeInListViewPopUpButton() const { return m_listFontSize; }
    QComboBox *fontSizeInColumnViewPopUpButton() const { return m_columnFontSize; }
    QPushButton *grantPermissionForAliasFoldersButton() const { return m_aliasButton; }
    QPushButton *defaultArrangeFilesPolicyPopUpButton() const { return m_arrangeButton; }
    QMenu *defaultArrangeFilesPolicyMenu() const { return m_arrangeMenu; }
    // Null when no item carries the tag; hidden alternates are found as well.
    QAction *arrangeItemWithTag(qint64 tag) const;
    // The tag of the chosen order; -1 when none is.
    qint64 selectedArrangeTag() const;
    QCheckBox *enableDarkModeCheckbox() const { return m_darkMode; }
    QCheckBox *showHiddenFilesCheckbox() const { return m_hiddenFiles; }
    QLabel *defaultColumnWidthInColumnViewDisplayLabel() const { return m_columnWidthLabel; }
    QPushButton *changeDefaultColumnWidthInColumnViewButton() const { return m_columnWidthButton; }
    // Null until the user first asks to change the width.
    RVSetDefaultColumnViewColumnWidthSettingWindowController *
    changeDefaultColumnWidthsWindowController() const
    {
        return m_columnWidthSheet;
    }
    RVSettingsWindowController *parentWindowController() const { return m_parentWindowController; }

    // Whether an alternate item shows: only while Alt is held.
    static bool isAlternateItem(const QAction *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Does not store anything. Follow it with the update of the alternates, which depends on the
    // selection.
    void selectArrangeItem(QAction *item);
    void _doUpdateMenuItemsForDefaultArrangePolicyPopUpButtonWithCurrentSelPolicy();
    void showAlternates(bool altHeld);

    // Turns null by itself when the window controller is destroyed, so test it before calling
    // through it.
    QPointer<RVSettingsWindowController> m_parentWindowController;
    QCheckBox *m_launchAtLogin = nullptr;
    QCheckBox *m_restoreViewType = nullptr;
    QButtonGroup *m_viewType = nullptr;
    QWidget *m_viewTypeView = nullptr;
    QCheckBox *m_autoClose = nullptr;
    QCheckBox *m_restoreColumnWidths = nullptr;
    QCheckBox *m_foldersOnTop = nullptr;
    QComboBox *m_iconFontSize = nullptr;
    QComboBox *m_listFontSize = nullptr;
    QComboBox *m_columnFontSize = nullptr;
    QPushButton *m_aliasButton = nullptr;
    QPushButton *m_arrangeButton = nullptr;
    QMenu *m_arrangeMenu = nullptr;
    // Belongs to the menu. Null until the first refresh or choice, and after a refresh that meets
    // an unknown policy.
    QAction *m_selectedArrangeItem = nullptr;
    QCheckBox *m_darkMode = nullptr;
    QCheckBox *m_hiddenFiles = nullptr;
    QLabel *m_columnWidthLabel = nullptr;
    QPushButton *m_columnWidthButton = nullptr;
    // Owned here and deleted in the destructor, since it is created without a Qt parent.
    RVSetDefaultColumnViewColumnWidthSettingWindowController *m_columnWidthSheet = nullptr;
};
