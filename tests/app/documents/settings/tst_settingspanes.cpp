// The settings panes: General (with the column-width sheet), File Types, Sidebar, Hot Key and
// Text Editor, each against the settings it reads and writes.
#include "documents/LHVersoMarkdownEditorViewController.h"
#include "documents/settings/RVSetDefaultColumnViewColumnWidthSettingWindowController.h"
#include "documents/settings/RVSettingsGeneralViewController.h"
#include "documents/settings/RVSettingsOpenFileTypesViewController.h"
#include "documents/settings/RVSettingsPanes.h"
#include "documents/settings/RVSettingsSetGlobalHotKeyToOpenViewController.h"
#include "documents/settings/RVSettingsSidebarPreferencesViewController.h"
#include "documents/settings/RVSettingsTextEditorViewController.h"
#include "documents/settings/RVSettingsWindowController.h"

#include "documents/TextDocument.h"
#include "shell/AppDelegate.h"
#include "shell/BaseAppDelegate.h"
#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"
#include "shell/RVPopover.h"
#include "shell/StandInPopoverController.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/browser/LHSidebarFileManagerListProtocols.h"
#include "filemanager/browser/LHSidebarFileManagerOutlineView.h"
#include "filemanager/browser/LHSidebarFileManagerSectionsController.h"
#include "filemanager/browser/LHSidebarFileManagerViewController.h"
#include "filemanager/iconflow/LHFileManagerImageBrowserViewController.h"
#include "filemanager/listcolumn/LHNSBrowserEditingSessionHandlerBaseClassViewController.h"
#include "filemanager/model/LHColumnBrowserViewWidthRestore.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHUserDefaults.h"
#include "fontpicker/LHFPKFontManager.h"
#include "fontpicker/LHFontBrowser.h"
#include "fontpicker/LHFontFamilyObject.h"
#include "fontpicker/LHFontNameObject.h"
#include "hotkey/LHHotKey.h"
#include "hotkey/LHHotKeyCenter.h"
#include "hotkey/LHHotKeyStrings.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/KeyModifiers.h"
#include "platform/desktop/Sound.h"
#include "platform/runtime/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

using General = RVSettingsGeneralViewController;
using Sheet = RVSetDefaultColumnViewColumnWidthSettingWindowController;
using FileTypes = RVSettingsOpenFileTypesViewController;
using HotKeyPane = RVSettingsSetGlobalHotKeyToOpenViewController;
using TextEditor = RVSettingsTextEditorViewController;

// Tests seed settings through this object and read results back through it. It hands out one
// shared instance, so a value left by one test is still there for the next until init() removes or
// overwrites it.
LHUserDefaults *store()
{
    return LHUserDefaults::standardUserDefaults();
}

// Every notice of one name, with what observers could read while it was posted.
struct NoticeLog
{
    // The null sender passed to addObserver subscribes to the name whoever posts it, so a test can
    // check afterwards which object the notice carried. The callback captures this, which means a
    // log has to stay at the address where it was built for as long as it is registered.
    NoticeLog(const QString &name, std::function<QString()> probe = {})
    {
        token = platform::NotificationCenter::defaultCenter().addObserver(
            name, nullptr, [this, probe](const platform::Notification &note) {
                // The probe runs inside the callback, while the poster is still in the middle of
                // posting. That is what makes an order testable: if a pane announced a change
                // first and stored it afterwards, the probe would still read the old value.
                objects.append(note.object);
                // Without a probe an empty string goes in, so both lists keep the same length and
                // index i in one belongs to index i in the other.
                probes.append(probe ? probe() : QString());
            });
    }
    // The registered callback writes into this object, so it has to be removed before the lists
    // are gone; a notice posted later would otherwise write into a dead log.
    ~NoticeLog() { platform::NotificationCenter::defaultCenter().removeObserver(token); }
    platform::ObserverToken token;
    QList<const void *> objects;
    QStringList probes;
};

// Stands in for the pane as the sheet's delegate. Widths are appended in the order reported, so
// comparing the whole list checks the values and the number of callbacks at once: {240, 240} means
// two reports and no third.
struct SheetResult : RVSetDefaultColumnViewColumnWidthSettingWindowControllerDelegate
{
    QList<qint64> widths;
    void setDefaultColumnViewColumnWidthWindowControllerDidFinish(Sheet *, qint64 width) override
    {
        widths.append(width);
    }
};

// Builds the event the hot-key field would hand to the pane. One string fills both character
// fields, so a row that involves Shift passes the character Shift already produced, such as "{"
// for Shift with the [ key.
LHHotKeyEvent keyDown(quint16 keyCode, quint64 flags, const QString &charactersIgnoringModifiers)
{
    LHHotKeyEvent event;
    event.type = LHHotKeyEvent::KeyDown;
    event.keyCode = keyCode;
    event.modifierFlags = flags;
    event.characters = charactersIgnoringModifiers;
    event.charactersIgnoringModifiers = charactersIgnoringModifiers;
    return event;
}

// The row names further down use the keyboard's names for these: Command is written Ctrl, Option
// is Alt and Control is Meta. Command | Option is therefore the row "Ctrl+Alt+]", and Control
// alone is "Meta+[".
constexpr quint64 Command = platform::KeyModifierCommand;
constexpr quint64 Shift = platform::KeyModifierShift;
constexpr quint64 Control = platform::KeyModifierControl;
constexpr quint64 Option = platform::KeyModifierOption;
// Virtual key codes of K, L, J and [ on the stored scale.
constexpr quint16 KeyK = 40;
constexpr quint16 KeyL = 37;
constexpr quint16 KeyJ = 38;
constexpr quint16 KeyLeftBracket = 33;

// The typeface the picker's browser has selected.
QString pickerSelection(LHFontPickerWindowController *picker)
{
    // Column 1 is where the typefaces sit. A missing browser and an empty selection both end as
    // row -1, and an item of another type makes the cast null, so all of these come back as an
    // empty string. Callers that compare two results must first check that one is not empty.
    LHFontBrowser *browser = picker->browser();
    const qint64 row = browser ? browser->selectedRowInColumn(1) : -1;
    const auto member = row >= 0
        ? std::dynamic_pointer_cast<LHFontNameObject>(browser->itemAtRowInColumn(row, 1))
        : nullptr;
    return member ? member->fontPostscriptName() : QString();
}

// Looks at the label's own palette and wants exactly Qt::red. A darker red or a colour drawn by
// other means would count as not red.
bool isRed(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText) == QColor(Qt::red);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a data-driven one
// around every row, so rows start from the same settings and a new window. A slot whose name ends
// in _data supplies the rows for the slot of the same name without the suffix.
class TestSettingsPanes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void everyPaneIsRegistered();

    // General
    void restoreViewTypeOffKeepsTheViewType();
    void storedColumnWidthShowsInTheLabel_data();
    void storedColumnWidthShowsInTheLabel();
    void columnWidthSheetFromThePane();
    void descendingOrderInUseIsNoAlternate();
    void defaultOrderIsStoredAtOnce();
    void fontSizesReachTheOpenPanes_data();
    void fontSizesReachTheOpenPanes();
    void darkModeReachesWindowThenNotificationThenPopover();
    void hiddenFilesStoresShowOrNeither();
    void autoCloseAndFoldersOnTopAreStored();
    void mixedCheckboxCountsAsOff();

    // Column-width sheet
    void typedWidthIsHeldToTheRange_data();
    void typedWidthIsHeldToTheRange();
    void draggedColumnStopsAtTheRange_data();
    void draggedColumnStopsAtTheRange();
    void sliderMovesFieldAndColumn();
    void cancelAfterDragPutsEverythingBack();
    void setReportsTheColumnWidthAndBecomesTheStart();
    void fractionalFrameworkWidthStartsFloored();
    void validatedWidth_data();
    void validatedWidth();

    // File types
    void checkboxStoresItsOwnKey_data();
    void checkboxStoresItsOwnKey();
    void storedValuesShowAsOn_data();
    void storedValuesShowAsOn();

    // Sidebar
    void volumesCheckboxReachesEveryOpenSidebar();

    // Hot key
    void refreshShowsTheStoredHotKey();
    void goBackAndForwardAreRefused_data();
    void goBackAndForwardAreRefused();
    void keyWithoutModifiersTurnsTheHintRed();
    void registeredCombinationStoresNothing();
    void newCombinationIsStoredAndAnnounced();
    void refusedGrabShowsInTheField();
    void storedHotKeyRefusedAtStartShowsRefused_data();
    void storedHotKeyRefusedAtStartShowsRefused();
    void checkboxOffDisablesTheFieldAndKeepsTheKeys();

    // Text editor
    void fontSizeShowsAsWholeNumber_data();
    void fontSizeShowsAsWholeNumber();
    void sliderChangesTheMarkdownSizeAtOnce();
    void rulerAndToolbarSettingsAreStored();
    void setStoresThePostScriptNameAndReopensOnIt();
    void unknownStoredFontLeavesThePickerOnItsDefault();

private:
    // Rebuilt by init() after the settings have their starting values and destroyed by cleanup().
    // Tests pass its raw pointer to panes on their own stack; those panes end with the test
    // function, before cleanup() takes the window away.
    std::unique_ptr<RVSettingsWindowController> m_window;
    // Counts beeps through the handler that init() installs, so a test can tell one beep from none
    // or two.
    int m_beeps = 0;
    // One entry per alert, written as "message text / informative text", in the order the alerts
    // came up.
    QStringList m_alerts;
};

// Runs once, before the first init(), so the panes are registered by the time a settings window is
// created and asked for one by its identifier.
void TestSettingsPanes::initTestCase()
{
    registerSettingsPanes();
}

// Brings the settings to a known start. Keys whose absence matters are removed rather than set to
// false, and settings with a class-level setter get a fixed value that the tests below count on.
void TestSettingsPanes::init()
{
    for (const char *key :
         {"DarkModeEnabled", KeepFoldersOnTopWhenSortingByNameKey,
          AutoCloseWindowWhenMenuItemDraggingSessionFinishesKey, LHVersoMarkdownEditorFontSizeKey,
          LHVersoMarkdownEditorFontNameKey, ShowRulerWhenOpeningRichTextDocumentsInTextEditorKey,
          ShowToolbarWhenOpeningRichTextDocumentsInTextEditorKey})
        store()->removeObjectForKey(QString::fromLatin1(key));
    // These three constants are QLatin1String, not const char *, so they cannot share the list
    // above.
    for (const QLatin1String key :
         {GlobalHotKeyToOpenCloseAppEnabledKey, GlobalHotKeyToOpenCloseAppKeyCodeKey,
          GlobalHotKeyToOpenCloseAppModifierFlagsKey})
        store()->removeObjectForKey(key);
    // The keys are removed and not merely switched off, because checkboxStoresItsOwnKey() treats a
    // valid stored value under another type's key as a failure.
    for (int type = 0; type < FileTypes::FileTypeCount; ++type)
        store()->removeObjectForKey(FileTypes::settingsKeyForFileType(FileTypes::FileType(type)));
    // 200 is the number the sheet tests start from: draggedColumnStopsAtTheRange() takes a column
    // still 200 wide as a drag that had no effect, and
    // setReportsTheColumnWidthAndBecomesTheStart() expects 200 to be stored still at its end.
    LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(200);
    LHFileManagerViewController::setShouldRestoreViewTypeWhenDirectoryChanges(true);
    LHFileManagerViewController::setDefaultViewTypeForNewDirectories(1);
    // Policy 1 is the order whose menu title is "Name"; everyPaneIsRegistered() and
    // descendingOrderInUseIsNoAlternate() rely on it being the one in use.
    LHDirectoryTree::setDefaultArrangeFilesPolicy(1);
    m_window = std::make_unique<RVSettingsWindowController>();
    m_beeps = 0;
    m_alerts.clear();
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
    // Answers alerts with their first button, so a refused hot key needs no click from outside to
    // let the test go on, and keeps the wording for comparison. The lambda captures this, which is
    // why cleanup() takes it out again.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText() + QLatin1String(" / ") + alert.informativeText());
        return int(platform::Alert::FirstButtonReturn);
    });
}

// The window goes first, while the beep handler and the alert responder are still installed. Both
// are replaced by empty ones at the end, so neither outlives the test that it counts for.
void TestSettingsPanes::cleanup()
{
    m_window.reset();
    // The hot-key centre is shared by the whole process. A combination left registered would
    // change the next test, since several of them use K with Command | Option and depend on
    // whether it is taken.
    LHHotKeyCenter::sharedHotKeyCenter()->unregisterAllHotKeys();
    platform::setBeepHandlerForTesting({});
    platform::Alert::setResponder({});
}

// Asks the window for its panes by identifier. The dynamic_cast gives null for a missing pane and
// for one of the wrong class alike, so one check covers both. General is selected first and looked
// at again at the end, when its controls must already show the stored settings.
void TestSettingsPanes::everyPaneIsRegistered()
{
    m_window->selectToolbarItemWithIdentifier(QString::fromLatin1(GeneralToolbarItemID));
    QVERIFY(dynamic_cast<General *>(
        m_window->paneForIdentifier(QString::fromLatin1(GeneralToolbarItemID))));
    QVERIFY(dynamic_cast<FileTypes *>(
        m_window->paneForIdentifier(QString::fromLatin1(FileTypesToolbarItemID))));
    QVERIFY(dynamic_cast<RVSettingsSidebarPreferencesViewController *>(
        m_window->paneForIdentifier(QString::fromLatin1(SidebarPrefsToolbarItemID))));
    auto *hotKey = dynamic_cast<HotKeyPane *>(
        m_window->paneForIdentifier(QString::fromLatin1(GlobalHotKeyToolbarItemID)));
    QVERIFY(hotKey);
    QCOMPARE(hotKey->parentWindowController(), m_window.get());
    QVERIFY(dynamic_cast<TextEditor *>(
        m_window->paneForIdentifier(QString::fromLatin1(TextEditorToolbarItemID))));
    auto *general = dynamic_cast<General *>(
        m_window->paneForIdentifier(QString::fromLatin1(GeneralToolbarItemID)));
    QCOMPARE(general->parentWindowController(), m_window.get());
    // Loading refreshed the panes from the settings.
    QCOMPARE(general->defaultArrangeFilesPolicyPopUpButton()->text(), QStringLiteral("Name"));
}

// ---- General -------------------------------------------------------------------------------

void TestSettingsPanes::restoreViewTypeOffKeepsTheViewType()
{
    // 2 differs from the 1 that init() stores, so a control that fell back to the starting value
    // would be noticed.
    LHFileManagerViewController::setDefaultViewTypeForNewDirectories(2);
    General pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    QVERIFY(pane.directoriesRestoreViewTypeCheckbox()->isChecked());
    QVERIFY(pane.defaultViewTypeSegmentsView()->isEnabled());
    QCOMPARE(pane.defaultViewTypeForNewDirectoriesSegmentedControl()->checkedId(), 2);

    // click() toggles the box and emits clicked, so the pane's handler runs as it does for a user.
    // Switching the option off disables the segments but must leave type 2 both selected and
    // stored, so that switching it on again finds the old choice.
    pane.directoriesRestoreViewTypeCheckbox()->click();
    QVERIFY(!LHFileManagerViewController::shouldRestoreViewTypeWhenDirectoryChanges());
    QVERIFY(!pane.defaultViewTypeSegmentsView()->isEnabled());
    QCOMPARE(pane.defaultViewTypeForNewDirectoriesSegmentedControl()->checkedId(), 2);
    QCOMPARE(LHFileManagerViewController::defaultViewTypeForNewDirectories(), 2);
    // A refresh keeps it so.
    pane.updateUserInterfaceControlsState();
    QVERIFY(!pane.defaultViewTypeSegmentsView()->isEnabled());
    QCOMPARE(pane.defaultViewTypeForNewDirectoriesSegmentedControl()->checkedId(), 2);

    pane.directoriesRestoreViewTypeCheckbox()->click();
    QVERIFY(pane.defaultViewTypeSegmentsView()->isEnabled());
    // Button ids in the group are the view type values themselves: pressing the button with id 3
    // stores 3, with no table in between.
    pane.defaultViewTypeForNewDirectoriesSegmentedControl()->button(3)->click();
    QCOMPARE(LHFileManagerViewController::defaultViewTypeForNewDirectories(), 3);
}

void TestSettingsPanes::storedColumnWidthShowsInTheLabel_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("label");
    // The fraction is cut off, not rounded: 245.9 shows as 245 where rounding would give 246.
    QTest::newRow("in range") << 245.9 << QStringLiteral("245");
    // A stored width outside the range falls back to the minimum on either side, so 600 shows as
    // 130 and not as 500. The sheet treats typed values differently: there 1000 is held to 500.
    QTest::newRow("above the range") << 600.0 << QStringLiteral("130");
    QTest::newRow("below the range") << 40.0 << QStringLiteral("130");
    QTest::newRow("the maximum") << 500.0 << QStringLiteral("500");
}

void TestSettingsPanes::storedColumnWidthShowsInTheLabel()
{
    QFETCH(double, stored);
    QFETCH(QString, label);
    // Stored before the pane is refreshed, because the label text is worked out from the setting
    // at refresh.
    LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(stored);
    General pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    QCOMPARE(pane.defaultColumnWidthInColumnViewDisplayLabel()->text(),
             QStringLiteral("Default column width in column view: ") + label);
}

// Follows one width through pane, sheet and setting. The pane opens the sheet with the stored 220,
// the sheet reports back on Cancel as well as on Set, and the pane rewrites its label each time;
// 333 reaches the setting after Set.
void TestSettingsPanes::columnWidthSheetFromThePane()
{
    LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(220);
    General pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    pane.changeDefaultColumnWidthInColumnViewButton()->click();
    Sheet *sheet = pane.changeDefaultColumnWidthsWindowController();
    QVERIFY(sheet);
    QVERIFY(sheet->window()->isVisible());
    QCOMPARE(sheet->window()->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->columnWidthSlider()->value(), 220);

    // Cancel after a slide: called back with the unchanged width; the label is rewritten.
    sheet->columnWidthSlider()->setValue(300);
    // Cancel reports the unchanged 220, so the label would read the same whether it was rewritten
    // or not. Emptying it first makes the rewrite visible.
    pane.defaultColumnWidthInColumnViewDisplayLabel()->setText(QString());
    sheet->cancelButton()->click();
    QVERIFY(!sheet->window()->isVisible());
    QCOMPARE(pane.defaultColumnWidthInColumnViewDisplayLabel()->text(),
             General::defaultColumnWidthLabelText(220));
    QCOMPARE(LHColumnBrowserViewWidthRestore::defaultColumnWidth(), 220.0);

    // The same sheet again; Set stores the new width.
    pane.changeDefaultColumnWidthInColumnViewButton()->click();
    // The pane keeps its sheet and reuses it, so the sheet has to have dropped the cancelled 300
    // by itself; the slider back at 220 shows that it did.
    QCOMPARE(pane.changeDefaultColumnWidthsWindowController(), sheet);
    QCOMPARE(sheet->columnWidthSlider()->value(), 220);
    sheet->columnWidthDisplayTextField()->setText(QStringLiteral("333"));
    // setText() does not make a line edit report finished editing, so the action is called by
    // hand. The field is passed as the sender because the action looks at the sender to decide
    // which control holds the new width.
    sheet->changeDefaultColumnWidthAction(sheet->columnWidthDisplayTextField());
    sheet->setButton()->click();
    QVERIFY(!sheet->window()->isVisible());
    QCOMPARE(LHColumnBrowserViewWidthRestore::defaultColumnWidth(), 333.0);
    QCOMPARE(pane.defaultColumnWidthInColumnViewDisplayLabel()->text(),
             QStringLiteral("Default column width in column view: 333"));
}

// Tags 0 to 7 are the ordinary items and 21 to 27 the descending ones, which count as alternates
// and stay hidden until Alt is held. The descending order in use is the exception: it must be
// visible without Alt, or the menu would hide its own current choice.
void TestSettingsPanes::descendingOrderInUseIsNoAlternate()
{
    General pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    QCOMPARE(pane.selectedArrangeTag(), 1);
    for (qint64 tag = 21; tag <= 27; ++tag)
        QVERIFY2(General::isAlternateItem(pane.arrangeItemWithTag(tag)),
                 qPrintable(QString::number(tag)));

    // trigger() runs the action as a choice from the menu would, without opening the menu.
    pane.arrangeItemWithTag(24)->trigger();
    QCOMPARE(pane.selectedArrangeTag(), 24);
    QCOMPARE(LHDirectoryTree::defaultArrangeFilesPolicy(), 24);
    // Choosing a descending order must not turn the ordinary items into alternates in exchange.
    for (qint64 tag = 0; tag <= 7; ++tag)
        QVERIFY(!General::isAlternateItem(pane.arrangeItemWithTag(tag)));
    for (qint64 tag = 21; tag <= 27; ++tag) {
        // With 24 in use, 24 is the one tag in the range that is no alternate and is visible; 23
        // and 25 are still alternates and hidden.
        QCOMPARE(General::isAlternateItem(pane.arrangeItemWithTag(tag)), tag != 24);
        QCOMPARE(pane.arrangeItemWithTag(tag)->isVisible(), tag == 24);
    }

    // Alt held in the open menu shows the alternates; released, they go again.
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    // sendEvent() delivers the key before it returns, so visibility can be checked on the next
    // line, and the menu need not be open on screen.
    QApplication::sendEvent(pane.defaultArrangeFilesPolicyMenu(), &altDown);
    QVERIFY(pane.arrangeItemWithTag(22)->isVisible());
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(pane.defaultArrangeFilesPolicyMenu(), &altUp);
    QVERIFY(!pane.arrangeItemWithTag(22)->isVisible());
    // Releasing Alt hides the alternates again but must leave 24 alone, since it is shown for
    // being in use and not because of the key.
    QVERIFY(pane.arrangeItemWithTag(24)->isVisible());

    // Back to an ascending order: every descending one is an alternate again.
    pane.arrangeItemWithTag(6)->trigger();
    for (qint64 tag = 21; tag <= 27; ++tag)
        QVERIFY(General::isAlternateItem(pane.arrangeItemWithTag(tag)));
}

// Checks the stored value and not just the one in memory: the policy is read again after the cache
// is reset, and a second pane that knows nothing of the first must come up on the same order.
void TestSettingsPanes::defaultOrderIsStoredAtOnce()
{
    General pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    pane.arrangeItemWithTag(26)->trigger();
    // Without this reset the getter could answer 26 from memory even if nothing had been written.
    LHDirectoryTree::resetCachedDefaultArrangeFilesPolicy();
    QCOMPARE(LHDirectoryTree::defaultArrangeFilesPolicy(), 26);
    General other(m_window.get());
    other.updateUserInterfaceControlsState();
    QCOMPARE(other.selectedArrangeTag(), 26);
    QVERIFY(other.arrangeItemWithTag(26)->isChecked());
}

void TestSettingsPanes::fontSizesReachTheOpenPanes_data()
{
    QTest::addColumn<int>("view"); // 0 icon, 1 list, 2 column
    QTest::addColumn<QString>("notice");
    QTest::newRow("icon view") << 0 << QString::fromLatin1(LHFMVKIconViewFontSizeChanged);
    QTest::newRow("list view") << 1 << QString::fromLatin1(LHFMVKListViewFontSizeChanged);
    QTest::newRow("column view") << 2 << QString::fromLatin1(LHFMVKColumnViewFontSizeChanged);
}

// Changes the size for one view and checks that the other two stay put, so a popup wired to the
// wrong setter is caught. For the list view the three sizes must go from {13, 13, 13} to {13, 15,
// 13}.
void TestSettingsPanes::fontSizesReachTheOpenPanes()
{
    QFETCH(int, view);
    QFETCH(QString, notice);
    // The sizes are set before the log exists, so notices these setters may post are not mistaken
    // for the pane's own.
    LHFileManagerViewController::setFontSizeForItemsInIconView(13);
    LHFileManagerViewController::setFontSizeForItemsInListView(13);
    LHFileManagerViewController::setFontSizeForItemsInColumnView(13);
    General pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    // The order must match the view column of the data and the order in sizes(), as the same index
    // is used for all three.
    QComboBox *popUps[] = {pane.fontSizeInIconViewPopUpButton(),
                           pane.fontSizeInListViewPopUpButton(),
                           pane.fontSizeInColumnViewPopUpButton()};
    const auto sizes = [] {
        return QList<quint64> {LHFileManagerViewController::fontSizeForItemsInIconView(),
                               LHFileManagerViewController::fontSizeForItemsInListView(),
                               LHFileManagerViewController::fontSizeForItemsInColumnView()};
    };
    NoticeLog log(notice);
    QComboBox *popUp = popUps[view];
    // findData() looks the size up by the value attached to the entry, so neither the position nor
    // the text of the entry matters.
    popUp->setCurrentIndex(popUp->findData(15));
    // setCurrentIndex() does not emit activated, which QComboBox keeps for choices made by a user,
    // so the signal is emitted by hand.
    Q_EMIT popUp->activated(popUp->currentIndex());
    QList<quint64> expected {13, 13, 13};
    expected[view] = 15;
    QCOMPARE(sizes(), expected);
    // Asks for at least one notice and leaves the number open.
    QVERIFY(!log.objects.isEmpty());
}

// One click must do three things: switch the window, post the notice, and reach the popover. The
// probe proves the first happened before the second, since it reads the window's flag and palette
// while the notice is being posted.
void TestSettingsPanes::darkModeReachesWindowThenNotificationThenPopover()
{
    m_window->showWindow();
    auto *pane = dynamic_cast<General *>(
        m_window->paneForIdentifier(QString::fromLatin1(GeneralToolbarItemID)));
    QVERIFY(pane);
    RVPopover popover;
    // Declared after the popover it points to, so it is destroyed before it.
    StandInPopoverController controller(&popover);
    QVERIFY(!popover.isDarkModeEnabled());
    RVSettingsWindowController *window = m_window.get();
    // The bool is formatted as a number and the background counts as dark below a lightness of
    // 128. "1 dark" therefore means flag and palette had both changed; "1 light" would mean the
    // notice went out before the repainting colours were in place.
    NoticeLog log(QString::fromLatin1(QBEnableDarkModePreferenceChangedNotification), [window] {
        return QStringLiteral("%1 %2")
            .arg(window->darkModeEnabled())
            .arg(window->palette().color(QPalette::Window).lightness() < 128 ? "dark" : "light");
    });

    pane->enableDarkModeCheckbox()->click();
    QCOMPARE(log.probes, QStringList {QStringLiteral("1 dark")});
    // The notice carries the window controller and not the pane or the checkbox; observers that
    // compare the object depend on that.
    QCOMPARE(log.objects, QList<const void *> {window});
    QVERIFY(store()->boolForKey(QStringLiteral("DarkModeEnabled")));
    QVERIFY(popover.isDarkModeEnabled());

    pane->enableDarkModeCheckbox()->click();
    QCOMPARE(log.probes.last(), QStringLiteral("0 light"));
    QVERIFY(!popover.isDarkModeEnabled());
}

// Policy 1 also shows as checked, but the checkbox itself writes just 0 and 2. Going off and on
// again therefore turns 1 into 0 and then 2, and does not bring the 1 back.
void TestSettingsPanes::hiddenFilesStoresShowOrNeither()
{
    // Set elsewhere: hidden files shown, names beginning with a period not.
    LHFileManagerViewController::setClassIncludeHiddenFilesPolicy(1);
    General pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    QVERIFY(pane.showHiddenFilesCheckbox()->isChecked());
    pane.showHiddenFilesCheckbox()->click();
    QCOMPARE(LHFileManagerViewController::classIncludeHiddenFilesPolicy(), 0);
    pane.showHiddenFilesCheckbox()->click();
    QCOMPARE(LHFileManagerViewController::classIncludeHiddenFilesPolicy(), 2);
    pane.updateUserInterfaceControlsState();
    QVERIFY(pane.showHiddenFilesCheckbox()->isChecked());
}

void TestSettingsPanes::autoCloseAndFoldersOnTopAreStored()
{
    General pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    QVERIFY(!pane.autoCloseWindowWhenMenuItemDraggingSessionFinishesCheckbox()->isChecked());
    // The probe reads the setting while the notice is posted, so an observer that looks the value
    // up on the notice is shown to get the new one.
    NoticeLog log(
        QString::fromLatin1(
            ShouldAutocloseWindowWhenMenuItemDraggingSessionFinishesSettingChangedNotification),
        [] {
            return QString::number(store()->boolForKey(
                QString::fromLatin1(AutoCloseWindowWhenMenuItemDraggingSessionFinishesKey)));
        });
    pane.autoCloseWindowWhenMenuItemDraggingSessionFinishesCheckbox()->click();
    // Stored before it is announced.
    QCOMPARE(log.probes, QStringList {QStringLiteral("1")});
    QCOMPARE(log.objects, QList<const void *> {m_window.get()});

    pane.keepFoldersOnTopWhenSortingByNameCheckbox()->click();
    // Both the class getter and the raw key are checked, in both directions, so a value held in
    // memory and not written would not pass.
    QVERIFY(LHFileManagerViewController::keepFoldersOnTopWhenSortingByName());
    QVERIFY(store()->boolForKey(QString::fromLatin1(KeepFoldersOnTopWhenSortingByNameKey)));
    pane.keepFoldersOnTopWhenSortingByNameCheckbox()->click();
    QVERIFY(!LHFileManagerViewController::keepFoldersOnTopWhenSortingByName());
    QVERIFY(!store()->boolForKey(QString::fromLatin1(KeepFoldersOnTopWhenSortingByNameKey)));

    // init() does not set this option, so its starting value is read here and the test expects the
    // opposite, whichever that is.
    const bool restoreWidths = LHFileManagerViewController::
        shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass();
    // Refreshing first makes the checkbox agree with the stored value; the click then inverts the
    // setting and not some stale state of the box.
    pane.updateUserInterfaceControlsState();
    pane.restoreColumnViewColumnWidthsBetweenApplicationLaunchesCheckbox()->click();
    QCOMPARE(LHFileManagerViewController::
                 shouldRestoreColumnWidthsBetweenApplicationLaunchesInColumnViewClass(),
             !restoreWidths);
}

// QCheckBox reports isChecked() as true for a partially checked box. A handler built on that would
// store the mixed state as on, so the state has to be compared with Qt::Checked itself.
void TestSettingsPanes::mixedCheckboxCountsAsOff()
{
    General pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    QCheckBox *dark = pane.enableDarkModeCheckbox();
    dark->setTristate(true);
    dark->setCheckState(Qt::PartiallyChecked);
    // Setting the check state emits no clicked signal, so the handler is called directly.
    pane.enableDarkModeCheckboxAction();
    QVERIFY(!store()->boolForKey(QStringLiteral("DarkModeEnabled")));
    QVERIFY(!m_window->darkModeEnabled());
    QCheckBox *hidden = pane.showHiddenFilesCheckbox();
    hidden->setTristate(true);
    hidden->setCheckState(Qt::PartiallyChecked);
    pane.showHiddenFilesCheckBoxAction();
    QCOMPARE(LHFileManagerViewController::classIncludeHiddenFilesPolicy(), 0);
}

// ---- Column-width sheet --------------------------------------------------------------------

void TestSettingsPanes::typedWidthIsHeldToTheRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    // Typed values are clamped to 130 and 500, both ends included.
    QTest::newRow("far above") << QStringLiteral("1000") << 500;
    // Text without a number and an empty field end at the minimum, the same as the too small 12.
    // The field must never be left showing what was typed here.
    QTest::newRow("no number") << QStringLiteral("wide") << 130;
    QTest::newRow("empty") << QString() << 130;
    QTest::newRow("below") << QStringLiteral("12") << 130;
    QTest::newRow("inside") << QStringLiteral("321") << 321;
    QTest::newRow("the maximum") << QStringLiteral("500") << 500;
}

void TestSettingsPanes::typedWidthIsHeldToTheRange()
{
    QFETCH(QString, typed);
    QFETCH(int, expected);
    Sheet sheet;
    // Called for its effect and not its result: the tests call window() before they use the
    // sheet's controls.
    sheet.window();
    sheet.columnWidthDisplayTextField()->setText(typed);
    sheet.changeDefaultColumnWidthAction(sheet.columnWidthDisplayTextField());
    // The field, the slider and the sample column show the same width, and the typed text itself
    // is replaced: after "1000" the field must read 500 as well.
    QCOMPARE(sheet.columnWidthDisplayTextField()->text(), QString::number(expected));
    QCOMPARE(sheet.columnWidthSlider()->value(), expected);
    QCOMPARE(sheet.sampleColumnWidth(), expected);
}

// Unlike typed text, a drag starts at the sample column, so here the column must be pushed back to
// the limit and the other two controls must follow it.
void TestSettingsPanes::draggedColumnStopsAtTheRange_data()
{
    QTest::addColumn<int>("dragged");
    QTest::addColumn<int>("expected");
    QTest::newRow("beyond the maximum") << 900 << 500;
    QTest::newRow("below the minimum") << 60 << 130;
    QTest::newRow("inside") << 287 << 287;
}

void TestSettingsPanes::draggedColumnStopsAtTheRange()
{
    QFETCH(int, dragged);
    QFETCH(int, expected);
    Sheet sheet;
    QDialog *window = sheet.window();
    window->show();
    // The header needs its final geometry before mouse positions on it mean anything, so the test
    // waits until the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QHeaderView *header = sheet.sampleBrowser()->header();
    // Drag the column's right edge by the mouse.
    const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    // The last pixel inside the section, halfway down the header, is where the resize handle is
    // expected.
    const QPoint start(edge, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, start);
    // The pointer moves by the difference between wanted and present width: from 200 to 287 that
    // is 87 pixels to the right, and to 60 it is 140 to the left.
    QTest::mouseMove(header->viewport(), start + QPoint(dragged - header->sectionSize(0), 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {},
                        start + QPoint(dragged - header->sectionSize(0), 0));
    // None of the rows asks for 200, so a column that is still 200 wide after the release was not
    // resized by the mouse.
    if (header->sectionSize(0) == 200 && dragged != 200)
        // The style gave no resize handle at the edge: resize as the handle would.
        header->resizeSection(0, dragged);
    // Whichever way the column was resized, 900 must end as 500 and 60 as 130.
    QCOMPARE(sheet.sampleColumnWidth(), expected);
    QCOMPARE(sheet.columnWidthSlider()->value(), expected);
    QCOMPARE(sheet.columnWidthDisplayTextField()->text(), QString::number(expected));
}

void TestSettingsPanes::sliderMovesFieldAndColumn()
{
    Sheet sheet;
    sheet.window();
    sheet.columnWidthSlider()->setValue(410);
    QCOMPARE(sheet.columnWidthDisplayTextField()->text(), QStringLiteral("410"));
    QCOMPARE(sheet.sampleColumnWidth(), 410);
    // Any other sender changes nothing.
    sheet.changeDefaultColumnWidthAction(sheet.setButton());
    QCOMPARE(sheet.sampleColumnWidth(), 410);
}

// Cancel restores the width the sheet started with, and also reports it. The delegate gets 240 and
// not the dragged 444, so it can treat Cancel and Set alike and simply take over what it is told.
void TestSettingsPanes::cancelAfterDragPutsEverythingBack()
{
    LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(240);
    Sheet sheet;
    SheetResult result;
    sheet.setDelegate(&result);
    sheet.window();
    // Resizing the section takes the same route as a drag: the header announces the new size and
    // the sheet carries it to the slider and the field.
    sheet.sampleBrowser()->header()->resizeSection(0, 444);
    QCOMPARE(sheet.columnWidthSlider()->value(), 444);
    sheet.cancelButton()->click();
    QCOMPARE(result.widths, QList<qint64> {240});
    QCOMPARE(sheet.sampleColumnWidth(), 240);
    QCOMPARE(sheet.columnWidthSlider()->value(), 240);
    QCOMPARE(sheet.columnWidthDisplayTextField()->text(), QStringLiteral("240"));
    // Escape is Cancel too.
    sheet.columnWidthSlider()->setValue(300);
    QTest::keyClick(sheet.window(), Qt::Key_Escape);
    // The extra parentheses keep the preprocessor from splitting the macro's argument at the comma
    // inside the braces.
    QCOMPARE(result.widths, (QList<qint64> {240, 240}));
    QCOMPARE(sheet.columnWidthSlider()->value(), 240);
}

void TestSettingsPanes::setReportsTheColumnWidthAndBecomesTheStart()
{
    Sheet sheet;
    SheetResult result;
    sheet.setDelegate(&result);
    sheet.window();
    sheet.columnWidthSlider()->setValue(360);
    sheet.setButton()->click();
    QCOMPARE(result.widths, QList<qint64> {360});
    // Set moves the starting width from 200 to 360. That is the value a later Cancel goes back to,
    // so sliding to 150 and cancelling below gives 360 and not 200.
    QCOMPARE(sheet.currentDefaultColumnWidth(), 360.0);
    // The sheet stores nothing itself.
    QCOMPARE(LHColumnBrowserViewWidthRestore::defaultColumnWidth(), 200.0);
    sheet.columnWidthSlider()->setValue(150);
    sheet.cancelButton()->click();
    // The first 360 comes from Set and the second from Cancel; the 150 in between is not reported.
    QCOMPARE(result.widths, (QList<qint64> {360, 360}));
    QCOMPARE(sheet.columnWidthSlider()->value(), 360);
}

void TestSettingsPanes::fractionalFrameworkWidthStartsFloored()
{
    LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(130.7);
    Sheet sheet;
    // The start is worked out when the sheet is constructed, before window() is called. 130.7
    // becomes 130, where rounding would give 131.
    QCOMPARE(sheet.currentDefaultColumnWidth(), 130.0);
    sheet.window();
    QCOMPARE(sheet.columnWidthSlider()->value(), 130);
    QCOMPARE(sheet.columnWidthDisplayTextField()->text(), QStringLiteral("130"));
    QCOMPARE(sheet.sampleColumnWidth(), 130);
}

void TestSettingsPanes::validatedWidth_data()
{
    QTest::addColumn<qint64>("proposed");
    QTest::addColumn<qint64>("expected");
    // The rows sit on both sides of each limit: 129 is raised and 130 kept, 500 is kept and 501
    // lowered.
    QTest::newRow("129") << qint64(129) << qint64(130);
    QTest::newRow("130") << qint64(130) << qint64(130);
    QTest::newRow("500") << qint64(500) << qint64(500);
    QTest::newRow("501") << qint64(501) << qint64(500);
    QTest::newRow("negative") << qint64(-5) << qint64(130);
}

void TestSettingsPanes::validatedWidth()
{
    QFETCH(qint64, proposed);
    QFETCH(qint64, expected);
    QCOMPARE(Sheet::validatedDefaultColumnForProposedColumnWidth(proposed), expected);
}

// ---- File types ----------------------------------------------------------------------------

void TestSettingsPanes::checkboxStoresItsOwnKey_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("key");
    // The key names are spelled out and not taken from settingsKeyForFileType(), so a change in
    // that mapping, which would orphan values already stored under the old names, fails here.
    QTest::newRow("plain text") << int(FileTypes::TXT)
                                << QStringLiteral("OpenTxtFilesWithBuiltInEditor");
    QTest::newRow("PDF") << int(FileTypes::PDF) << QStringLiteral("OpenPDFFilesWithBuiltInEditor");
    QTest::newRow("Markdown") << int(FileTypes::Markdown)
                              << QStringLiteral("OpenMarkdownFilesWithBuiltInEditor");
    QTest::newRow("JPEG 2000") << int(FileTypes::JPEG2000)
                               << QStringLiteral("OpenJPEG2000FilesWithBuiltInEditor");
    QTest::newRow("SVG, the last image")
        << int(FileTypes::SVG) << QStringLiteral("OpenSVGFilesWithBuiltInEditor");
    QTest::newRow("AVI") << int(FileTypes::AVI) << QStringLiteral("OpenAVIFilesWithBuiltInEditor");
    QTest::newRow("M4A, the last medium")
        << int(FileTypes::M4A) << QStringLiteral("OpenM4AFilesWithBuiltInEditor");
}

void TestSettingsPanes::checkboxStoresItsOwnKey()
{
    QFETCH(int, type);
    QFETCH(QString, key);
    FileTypes pane;
    pane.updateUserInterfaceControlsState();
    QCheckBox *checkbox = pane.checkboxForFileType(FileTypes::FileType(type));
    checkbox->click();
    QVERIFY(store()->boolForKey(key));
    // No other key changed.
    for (int other = 0; other < FileTypes::FileTypeCount; ++other)
        if (other != type)
            QVERIFY(
                !store()
                     ->objectForKey(FileTypes::settingsKeyForFileType(FileTypes::FileType(other)))
                     .isValid());
    // The mixed state is off.
    checkbox->setTristate(true);
    checkbox->setCheckState(Qt::PartiallyChecked);
    // setCheckState() emits no clicked signal, so it is emitted by hand; the mixed state the box
    // is in is what the handler has to judge.
    checkbox->clicked(false);
    // Off is stored as an explicit false. An absent key would give an invalid QVariant and fail
    // this comparison.
    QCOMPARE(store()->objectForKey(key), QVariant(false));
}

void TestSettingsPanes::storedValuesShowAsOn_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("on");
    // The strings "YES" and "1" must read as on just like a real true, and "NO" and "0" as off
    // although they are not empty strings.
    QTest::newRow("\"YES\"") << QVariant(QStringLiteral("YES")) << true;
    QTest::newRow("\"1\"") << QVariant(QStringLiteral("1")) << true;
    QTest::newRow("true") << QVariant(true) << true;
    QTest::newRow("\"NO\"") << QVariant(QStringLiteral("NO")) << false;
    QTest::newRow("\"0\"") << QVariant(QStringLiteral("0")) << false;
    // An invalid QVariant marks the case where the test stores nothing, so the pane meets a
    // missing key.
    QTest::newRow("absent") << QVariant() << false;
}

void TestSettingsPanes::storedValuesShowAsOn()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, on);
    for (FileTypes::FileType type : {FileTypes::RTF, FileTypes::TIFF, FileTypes::WAV}) {
        if (stored.isValid())
            store()->setObjectForKey(stored, FileTypes::settingsKeyForFileType(type));
    }
    FileTypes pane;
    // The box is first put in the opposite state, so the refresh has to change it. Otherwise the
    // rows that expect off would pass on a pane that did nothing.
    pane.checkboxForFileType(FileTypes::RTF)->setChecked(!on);
    pane.updateUserInterfaceControlsState();
    for (FileTypes::FileType type : {FileTypes::RTF, FileTypes::TIFF, FileTypes::WAV})
        QCOMPARE(pane.checkboxForFileType(type)->isChecked(), on);
    // Plain text has no stored value here and must stay off, which shows that a value stored for
    // three types does not spill over to another.
    QVERIFY(!pane.checkboxForFileType(FileTypes::TXT)->isChecked());
}

// ---- Sidebar -------------------------------------------------------------------------------

void TestSettingsPanes::volumesCheckboxReachesEveryOpenSidebar()
{
    // init() does not touch this setting, so the test puts it in a known state before the sidebars
    // are built.
    LHSidebarFileManagerViewController::setIncludeMountedVolumesSection(true);
    LHSidebarFileManagerViewController first;
    LHSidebarFileManagerViewController second;
    first.view();
    second.view();
    // Walks the visible rows and looks for the devices section. Rows that are not sections fail
    // the cast and are passed over, so files and folders between the headings do no harm.
    const auto showsDevices = [](const LHSidebarFileManagerViewController &sidebar) {
        LHSidebarFileManagerOutlineView *outline = sidebar.outlineView();
        for (qint64 row = 0; row < outline->numberOfRows(); ++row) {
            const auto section =
                std::dynamic_pointer_cast<LHSidebarFileManagerListSection>(outline->itemAtRow(row));
            if (section && section->sectionType() == LHSidebarDevicesSectionType)
                return true;
        }
        return false;
    };
    // The sections may fill in after the views are built, so the check is repeated while events
    // are processed until it holds or times out.
    QTRY_VERIFY(showsDevices(first) && showsDevices(second));

    RVSettingsSidebarPreferencesViewController pane;
    pane.updateUserInterfaceControlsState();
    QVERIFY(pane.displayMountedVolumesInSidebarCheckbox()->isChecked());
    pane.displayMountedVolumesInSidebarCheckbox()->click();
    QVERIFY(!LHSidebarFileManagerViewController::includeMountedVolumesSection());
    // Checked without waiting: switching the option off must have removed the section from both
    // open sidebars by the time click() returns. Switching it on again is given time, as at the
    // start.
    QVERIFY(!showsDevices(first));
    QVERIFY(!showsDevices(second));

    pane.displayMountedVolumesInSidebarCheckbox()->click();
    QVERIFY(LHSidebarFileManagerViewController::includeMountedVolumesSection());
    QTRY_VERIFY(showsDevices(first) && showsDevices(second));
}

// ---- Hot key -------------------------------------------------------------------------------

void TestSettingsPanes::refreshShowsTheStoredHotKey()
{
    HotKeyPane pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    // Nothing stored: key code 0 without modifiers, the field off.
    QVERIFY(!pane.enableGlobalHotKeyToOpenQuillboxCheckbox()->isChecked());
    QVERIFY(!pane.hotKeyTextField()->isEnabled());
    QCOMPARE(pane.hotKeyTextField()->hotKey()->keyCode(), quint16(0));
    QCOMPARE(pane.hotKeyTextField()->hotKey()->modifierFlags(), quint64(0));

    // The pane holds the old state until it is refreshed, so values written straight to the store
    // show up after the next updateUserInterfaceControlsState().
    store()->setBoolForKey(true, GlobalHotKeyToOpenCloseAppEnabledKey);
    store()->setObjectForKey(qint64(KeyK), GlobalHotKeyToOpenCloseAppKeyCodeKey);
    store()->setObjectForKey(qint64(Command | Option), GlobalHotKeyToOpenCloseAppModifierFlagsKey);
    pane.updateUserInterfaceControlsState();
    QVERIFY(pane.enableGlobalHotKeyToOpenQuillboxCheckbox()->isChecked());
    QVERIFY(pane.hotKeyTextField()->isEnabled());
    QCOMPARE(pane.hotKeyTextField()->hotKey()->keyCode(), KeyK);
    QCOMPARE(pane.hotKeyTextField()->hotKey()->modifierFlags(), Command | Option);
}

// What counts is the character together with the modifiers, not the key code, which is the same in
// all rows. "[" and "]" with Command are refused even if Option or Shift is held too, while Shift
// turning "[" into "{" makes the combination acceptable, and so does Control in place of Command.
void TestSettingsPanes::goBackAndForwardAreRefused_data()
{
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<QString>("characters"); // ignoring modifiers but Shift
    QTest::addColumn<bool>("accepted");
    QTest::newRow("Ctrl+[") << Command << QStringLiteral("[") << false;
    QTest::newRow("Ctrl+]") << Command << QStringLiteral("]") << false;
    QTest::newRow("Ctrl+Alt+]") << (Command | Option) << QStringLiteral("]") << false;
    QTest::newRow("Ctrl+Shift+[ gives {") << (Command | Shift) << QStringLiteral("{") << true;
    QTest::newRow("Ctrl+Shift on a layout where Shift gives [")
        << (Command | Shift) << QStringLiteral("[") << false;
    QTest::newRow("Meta+[") << Control << QStringLiteral("[") << true;
    QTest::newRow("Ctrl+K") << Command << QStringLiteral("k") << true;
}

void TestSettingsPanes::goBackAndForwardAreRefused()
{
    QFETCH(quint64, flags);
    QFETCH(QString, characters);
    QFETCH(bool, accepted);
    HotKeyPane pane(m_window.get());
    const LHHotKeyEvent event = keyDown(KeyLeftBracket, flags, characters);
    // The answer is an optional, so comparing it with a filled optional also rejects a pane that
    // gives no opinion.
    QCOMPARE(pane.shouldHotKeyTextFieldAcceptNewHotKeyForKeyCode(pane.hotKeyTextField(),
                                                                 KeyLeftBracket, flags, event),
             std::optional<bool>(accepted));
    // A refusal brings one alert and one beep, an accepted combination neither. This is checked
    // before the second call below, so the counts belong to the first call alone.
    if (accepted) {
        QVERIFY(m_alerts.isEmpty());
        QCOMPARE(m_beeps, 0);
    } else {
        QCOMPARE(m_alerts,
                 QStringList {QStringLiteral(
                     "Global Hotkey Not Accepted / You cannot use this global hotkey because this "
                     "app uses those hotkeys for 'Go Forward' and 'Go Backward' events.")});
        QCOMPARE(m_beeps, 1);
    }
    // Modifier changes are not judged.
    LHHotKeyEvent flagsChanged = event;
    // The same flags and characters that were just judged must pass as a mere modifier change.
    // Otherwise holding Ctrl on the way to another key could already be turned down.
    flagsChanged.type = LHHotKeyEvent::FlagsChanged;
    QCOMPARE(pane.shouldHotKeyTextFieldAcceptNewHotKeyForKeyCode(
                 pane.hotKeyTextField(), KeyLeftBracket, flags, flagsChanged),
             std::optional<bool>(true));
}

void TestSettingsPanes::keyWithoutModifiersTurnsTheHintRed()
{
    HotKeyPane pane(m_window.get());
    QVERIFY(!isRed(pane.informativeLabel()));
    // A key alone is turned down by answering false and by colouring the hint; the text explaining
    // what is needed is already there.
    QCOMPARE(pane.shouldHotKeyTextFieldAcceptDetectedKeyPressWithNoModifierFlagsForKeyCode(
                 pane.hotKeyTextField(), KeyK, keyDown(KeyK, 0, QStringLiteral("k"))),
             std::optional<bool>(false));
    QVERIFY(isRed(pane.informativeLabel()));
    QVERIFY(pane.isInformativeLabelRed());
    // The next accepted combination turns it back.
    QCOMPARE(
        pane.shouldHotKeyTextFieldAcceptNewHotKeyForKeyCode(
            pane.hotKeyTextField(), KeyK, Command, keyDown(KeyK, Command, QStringLiteral("k"))),
        std::optional<bool>(true));
    QVERIFY(!isRed(pane.informativeLabel()));
}

void TestSettingsPanes::registeredCombinationStoresNothing()
{
    LHHotKeyCenter *center = LHHotKeyCenter::sharedHotKeyCenter();
    // Registers the combination behind the pane's back, so that it is taken when the pane gets it.
    // Where registration does not work at all, that situation cannot be set up and the test is
    // skipped.
    if (!center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, Command | Option, {}))
        QSKIP("The hot-key service here registers nothing.");
    store()->setBoolForKey(true, GlobalHotKeyToOpenCloseAppEnabledKey);
    HotKeyPane pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    NoticeLog log(GlobalHotkeySettingChangedNotification);
    // Turns the hint red on purpose, so that the last check shows the action turning it back;
    // without this the hint would not have been red to begin with.
    pane.shouldHotKeyTextFieldAcceptDetectedKeyPressWithNoModifierFlagsForKeyCode(
        pane.hotKeyTextField(), KeyK, keyDown(KeyK, 0, QStringLiteral("k")));
    QVERIFY(isRed(pane.informativeLabel()));
    pane.hotKeyTextField()->setHotKey(
        LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(KeyK, Command | Option, {}));
    // Setting the hot key and then calling the action stands for a user who has finished recording
    // a combination in the field.
    pane.hotKeyTextFieldAction(pane.hotKeyTextField());
    QVERIFY(log.objects.isEmpty());
    QVERIFY(!store()->objectForKey(GlobalHotKeyToOpenCloseAppKeyCodeKey).isValid());
    // The pane must not release a combination it did not take over: the earlier registration is
    // still in force.
    QVERIFY(center->hasRegisteredHotKeyWithKeyCodeModifierFlags(KeyK, Command | Option));
    QVERIFY(!isRed(pane.informativeLabel()));
}

void TestSettingsPanes::newCombinationIsStoredAndAnnounced()
{
    LHHotKeyCenter *center = LHHotKeyCenter::sharedHotKeyCenter();
    // May be false where the service registers nothing. The test goes on regardless, since storing
    // and announcing do not depend on it; just the check of the hint at the end does.
    const bool registers =
        bool(center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyL, Command | Option, {}));
    store()->setBoolForKey(true, GlobalHotKeyToOpenCloseAppEnabledKey);
    HotKeyPane pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    // What the application delegate does: register what is stored.
    NoticeLog log(GlobalHotkeySettingChangedNotification, [center] {
        const quint16 keyCode =
            quint16(store()->objectForKey(GlobalHotKeyToOpenCloseAppKeyCodeKey).toULongLong());
        const quint64 flags =
            store()->objectForKey(GlobalHotKeyToOpenCloseAppModifierFlagsKey).toULongLong();
        // Read before the new combination is registered, so it tells whether L had already been
        // released when the notice went out.
        const bool oldOneGone =
            !center->hasRegisteredHotKeyWithKeyCodeModifierFlags(KeyL, Command | Option);
        center->registerHotKeyWithKeyCodeModifierFlagsTask(keyCode, flags, {});
        return QStringLiteral("%1 %2 %3").arg(keyCode).arg(flags).arg(oldOneGone);
    });
    pane.hotKeyTextField()->setHotKey(
        LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(KeyK, Command | Option, {}));
    pane.hotKeyTextFieldAction(pane.hotKeyTextField());
    // With K the probe gives "40", then the modifier flags, then 1. Key code and flags were both
    // stored, and the old combination was gone, before anyone was told.
    QCOMPARE(log.probes, QStringList {QStringLiteral("%1 %2 1").arg(KeyK).arg(Command | Option)});
    QCOMPARE(log.objects, QList<const void *> {m_window.get()});
    if (registers)
        QVERIFY(!pane.isInformativeLabelRed());
}

// The hard case for the pane: when the notice returns, the store again holds the previous
// combination and says nothing of the refusal. The field must still show the K it was given, with
// the reason, and not fall back silently to L.
void TestSettingsPanes::refusedGrabShowsInTheField()
{
    LHHotKeyCenter *center = LHHotKeyCenter::sharedHotKeyCenter();
    // A previous combination that nothing here has tried to register.
    store()->setBoolForKey(true, GlobalHotKeyToOpenCloseAppEnabledKey);
    store()->setObjectForKey(qint64(KeyL), GlobalHotKeyToOpenCloseAppKeyCodeKey);
    store()->setObjectForKey(qint64(Control | Shift), GlobalHotKeyToOpenCloseAppModifierFlagsKey);
    HotKeyPane pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    // Kept so that the test can check later that the original wording comes back and not just the
    // colour.
    const QString hint = pane.informativeLabel()->text();
    // The application delegate: the new combination goes to the system, which refuses it here
    // (no X server), and the previous one is stored again.
    NoticeLog log(GlobalHotkeySettingChangedNotification, [center] {
        const bool registered =
            bool(center->registerHotKeyWithKeyCodeModifierFlagsTask(KeyK, Command | Shift, {}));
        // Putting L back while the notice is still being posted means the pane cannot learn the
        // outcome by comparing the store with what it wrote.
        store()->setObjectForKey(qint64(KeyL), GlobalHotKeyToOpenCloseAppKeyCodeKey);
        store()->setObjectForKey(qint64(Control | Shift),
                                 GlobalHotKeyToOpenCloseAppModifierFlagsKey);
        return QString::number(registered);
    });
    pane.hotKeyTextField()->setHotKey(
        LHHotKey::hotKeyWithKeyCodeModifierFlagsTask(KeyK, Command | Shift, {}));
    pane.hotKeyTextFieldAction(pane.hotKeyTextField());
    // The test is about a refusal, so it is skipped where the registration went through.
    if (log.probes == QStringList {QStringLiteral("1")})
        QSKIP("The hot-key service here registers what it is given.");
    QCOMPARE(log.objects.size(), 1);
    QVERIFY(isRed(pane.informativeLabel()));
    QCOMPARE(pane.informativeLabel()->text(), QStringLiteral("The system refused this hot key."));
    // The field keeps the refused combination and says why it is not in force.
    QCOMPARE(pane.hotKeyTextField()->hotKey()->keyCode(), KeyK);
    // The text is the combination followed by the reason, and it may be updated after the action
    // returns, so the comparison is retried for a while.
    QTRY_COMPARE(pane.hotKeyTextField()->text(),
                 LHStringFromKeyCode(KeyK, Command | Shift) + QStringLiteral(" — no X11 display"));

    // A refresh (the window closed or left) shows the stored combination, which nothing
    // refused; the next accepted combination gives the hint back too.
    pane.updateUserInterfaceControlsState();
    QVERIFY(!isRed(pane.informativeLabel()));
    QCOMPARE(pane.informativeLabel()->text(), hint);
    QTRY_COMPARE(pane.hotKeyTextField()->text(), LHStringFromKeyCode(KeyL, Control | Shift));
}

void TestSettingsPanes::storedHotKeyRefusedAtStartShowsRefused_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("hot key on") << true;
    QTest::newRow("hot key off") << false;
}

// The refusal happens before the pane exists, so the pane has to find out about it at refresh.
// Whether it shows the refusal depends on the setting: with the hot key on the field gives the
// reason and the hint is red, with it off the field shows the bare combination.
void TestSettingsPanes::storedHotKeyRefusedAtStartShowsRefused()
{
    QFETCH(bool, enabled);
    store()->setBoolForKey(enabled, GlobalHotKeyToOpenCloseAppEnabledKey);
    // J is used in this test and in no other, so a refusal known for it was caused here.
    store()->setObjectForKey(qint64(KeyJ), GlobalHotKeyToOpenCloseAppKeyCodeKey);
    store()->setObjectForKey(qint64(Command | Option), GlobalHotKeyToOpenCloseAppModifierFlagsKey);
    // The start: the application delegate registers the stored combination, and the system
    // refuses it here (no X server).
    if (LHHotKeyCenter::sharedHotKeyCenter()->registerHotKeyWithKeyCodeModifierFlagsTask(
            KeyJ, Command | Option, {}))
        QSKIP("The hot-key service here registers what it is given.");
    HotKeyPane pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    const QString combination = LHStringFromKeyCode(KeyJ, Command | Option);
    // Off, nothing is meant to be in force: the combination is only what would be used.
    QTRY_COMPARE(pane.hotKeyTextField()->text(),
                 enabled ? combination + QStringLiteral(" — no X11 display") : combination);
    QCOMPARE(isRed(pane.informativeLabel()), enabled);

    // The checkbox turned the other way: the pane follows at once.
    pane.enableGlobalHotKeyToOpenQuillboxCheckbox()->click();
    // The expectations are the mirror image of those before the click: a pane that began with the
    // reason loses it, and one that began without gains it.
    QTRY_COMPARE(pane.hotKeyTextField()->text(),
                 enabled ? combination : combination + QStringLiteral(" — no X11 display"));
    QCOMPARE(isRed(pane.informativeLabel()), !enabled);
}

// The checkbox switches the hot key off without forgetting it: the key code and flags stay stored,
// so switching it on again needs no new recording.
void TestSettingsPanes::checkboxOffDisablesTheFieldAndKeepsTheKeys()
{
    store()->setBoolForKey(true, GlobalHotKeyToOpenCloseAppEnabledKey);
    store()->setObjectForKey(qint64(KeyK), GlobalHotKeyToOpenCloseAppKeyCodeKey);
    store()->setObjectForKey(qint64(Command | Option), GlobalHotKeyToOpenCloseAppModifierFlagsKey);
    HotKeyPane pane(m_window.get());
    pane.updateUserInterfaceControlsState();
    NoticeLog log(GlobalHotkeySettingChangedNotification, [] {
        return QString::number(store()->boolForKey(GlobalHotKeyToOpenCloseAppEnabledKey));
    });
    pane.enableGlobalHotKeyToOpenQuillboxCheckbox()->click();
    // The probe sees 0, so the new state was stored before the notice; an observer that reads the
    // setting then will not register the hot key again.
    QCOMPARE(log.probes, QStringList {QStringLiteral("0")});
    QVERIFY(!pane.hotKeyTextField()->isEnabled());
    QCOMPARE(store()->objectForKey(GlobalHotKeyToOpenCloseAppKeyCodeKey).toLongLong(),
             qint64(KeyK));
    QCOMPARE(store()->objectForKey(GlobalHotKeyToOpenCloseAppModifierFlagsKey).toULongLong(),
             Command | Option);
    pane.enableGlobalHotKeyToOpenQuillboxCheckbox()->click();
    QCOMPARE(log.probes.last(), QStringLiteral("1"));
    QVERIFY(pane.hotKeyTextField()->isEnabled());
}

// ---- Text editor ---------------------------------------------------------------------------

void TestSettingsPanes::fontSizeShowsAsWholeNumber_data()
{
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("label");
    // Halves go to the even neighbour: 12.5 shows as 12 and 13.5 as 14. Cutting off the fraction
    // would give 13 for the second, and rounding halves up would give 13 for the first.
    QTest::newRow("12.5") << 12.5 << QStringLiteral("12");
    QTest::newRow("13.5") << 13.5 << QStringLiteral("14");
    QTest::newRow("12.7") << 12.7 << QStringLiteral("13");
    QTest::newRow("18") << 18.0 << QStringLiteral("18");
}

void TestSettingsPanes::fontSizeShowsAsWholeNumber()
{
    QFETCH(double, size);
    QFETCH(QString, label);
    LHVersoMarkdownEditorViewController::setFontSizeForEditor(size);
    TextEditor pane;
    pane.updateUserInterfaceControlsState();
    QCOMPARE(pane.fontSizeForMarkdownEditorDisplayLabel()->text(), label);
    // The label is rounded but the slider is not: 12.7 shows as 13 while the slider still stands
    // for 12.7.
    QCOMPARE(pane.sliderFontSize(), size);
    // The refresh wrote nothing back.
    QCOMPARE(LHVersoMarkdownEditorViewController::fontSizeForEditor(), size);
}

void TestSettingsPanes::sliderChangesTheMarkdownSizeAtOnce()
{
    TextEditor pane;
    pane.updateUserInterfaceControlsState();
    // An open Markdown editor takes the new size at once.
    LHVersoMarkdownEditorViewController editor;
    // The test owns the view and deletes it before the editor, as locals are destroyed in reverse
    // order.
    std::unique_ptr<QPlainTextEdit> editorView(editor.view());
    // The slider counts in tenths of a point, so 205 stands for 20.5. The label shows 20, as the
    // half goes to the even number, while the editor and the store get the full 20.5.
    pane.fontSizeForMarkdownEditorSlider()->setValue(205);
    QCOMPARE(editor.view()->font().pointSizeF(), 20.5);
    QCOMPARE(pane.fontSizeForMarkdownEditorDisplayLabel()->text(), QStringLiteral("20"));
    QCOMPARE(store()->doubleForKey(QString::fromLatin1(LHVersoMarkdownEditorFontSizeKey)), 20.5);
}

void TestSettingsPanes::rulerAndToolbarSettingsAreStored()
{
    // The toolbar setting starts on and the ruler setting absent. With opposite starts, two
    // checkboxes tied to each other's keys would show up at once, and the clicks test one change
    // in each direction.
    store()->setBoolForKey(
        true, QString::fromLatin1(ShowToolbarWhenOpeningRichTextDocumentsInTextEditorKey));
    TextEditor pane;
    pane.updateUserInterfaceControlsState();
    QVERIFY(!pane.showRulerByDefaultCheckbox()->isChecked());
    QVERIFY(pane.showToolbarByDefaultCheckbox()->isChecked());
    pane.showRulerByDefaultCheckbox()->click();
    pane.showToolbarByDefaultCheckbox()->click();
    QVERIFY(store()->boolForKey(
        QString::fromLatin1(ShowRulerWhenOpeningRichTextDocumentsInTextEditorKey)));
    QVERIFY(!store()->boolForKey(
        QString::fromLatin1(ShowToolbarWhenOpeningRichTextDocumentsInTextEditorKey)));
}

void TestSettingsPanes::setStoresThePostScriptNameAndReopensOnIt()
{
    const QStringList families = LHFPKFontManager::availableFontFamilies();
    QString family;
    QList<LHFPKFontMember> members;
    // Takes the first family with at least two typefaces, because with a single one there would be
    // no telling a restored typeface from the family's first.
    for (const QString &candidate : families) {
        members = LHFPKFontManager::availableMembersOfFontFamily(candidate);
        if (members.size() >= 2) {
            family = candidate;
            break;
        }
    }
    if (family.isEmpty())
        QSKIP("No installed family with two typefaces.");
    // The last member is chosen so that a picker which reopened on the right family but on its
    // first typeface would fail.
    const QString chosen = members.last().postscriptName;

    m_window->showWindow();
    auto *pane = dynamic_cast<TextEditor *>(
        m_window->paneForIdentifier(QString::fromLatin1(TextEditorToolbarItemID)));
    QVERIFY(pane);
    pane->changeMarkdownEditorFontButton()->click();
    LHFontPickerWindowController *picker = pane->fontPickerWindowController();
    QVERIFY(picker);
    QVERIFY(picker->window()->isVisible());
    QCOMPARE(picker->window()->windowModality(), Qt::WindowModal);
    // selectFont() changes the selection in the picker; nothing is stored until the Set action
    // that follows.
    QVERIFY(picker->selectFont(*LHFPKFontManager::fontWithName(chosen, 12)));
    picker->setButtonAction();
    QCOMPARE(LHVersoMarkdownEditorViewController::fontNameForEditor(),
             std::optional<QString>(chosen));
    // The pane lets go of the picker once it is done, so the earlier pointer must not be used from
    // here on. The next click creates another one.
    QVERIFY(!pane->fontPickerWindowController());
    // At once, by the face's full name, and so after a refresh.
    const QString shown = LHFPKFontManager::fontWithName(chosen, 12)->displayName;
    QVERIFY(!shown.isEmpty());
    QCOMPARE(pane->fontNameForMarkdownEditorDisplayLabel()->text(), shown);
    pane->updateUserInterfaceControlsState();
    QCOMPARE(pane->fontNameForMarkdownEditorDisplayLabel()->text(), shown);

    // A new picker opens on that family and typeface.
    pane->changeMarkdownEditorFontButton()->click();
    LHFontPickerWindowController *again = pane->fontPickerWindowController();
    QVERIFY(again);
    QVERIFY(again->selectedFamilyObject());
    // Family and typeface are checked separately; the stored PostScript name alone must lead the
    // new picker to both.
    QCOMPARE(again->selectedFamilyObject()->familyName(), family);
    QCOMPARE(pickerSelection(again), chosen);
    // Cancel changes nothing and closes the sheet.
    again->cancelButtonAction();
    QVERIFY(!pane->fontPickerWindowController());
    QCOMPARE(LHVersoMarkdownEditorViewController::fontNameForEditor(),
             std::optional<QString>(chosen));
}

void TestSettingsPanes::unknownStoredFontLeavesThePickerOnItsDefault()
{
    LHVersoMarkdownEditorViewController::setFontNameForEditor(QStringLiteral("NoSuchFont-Regular"));
    // A second picker that was told of no font shows what the default selection is on this
    // machine, where the installed fonts are not known in advance.
    LHFontPickerWindowController reference;
    reference.window();
    const QString defaultName = pickerSelection(&reference);
    // pickerSelection() returns an empty string when nothing is selected. Without this check two
    // pickers with no selection would compare as equal.
    QVERIFY(!defaultName.isEmpty());

    m_window->showWindow();
    auto *pane = dynamic_cast<TextEditor *>(
        m_window->paneForIdentifier(QString::fromLatin1(TextEditorToolbarItemID)));
    pane->changeMarkdownEditorFontButton()->click();
    LHFontPickerWindowController *picker = pane->fontPickerWindowController();
    QVERIFY(picker);
    QCOMPARE(pickerSelection(picker), defaultName);
    // No face to name it by: the label shows the name as stored.
    QCOMPARE(pane->fontNameForMarkdownEditorDisplayLabel()->text(),
             QStringLiteral("NoSuchFont-Regular"));
    picker->cancelButtonAction();
    // Opening the picker and cancelling must not replace the unknown name with the default that
    // the picker happened to show.
    QCOMPARE(LHVersoMarkdownEditorViewController::fontNameForEditor(),
             std::optional<QString>(QStringLiteral("NoSuchFont-Regular")));
}

// Written out by hand because the environment has to change before QApplication exists. HOME and
// the configuration directory point into a temporary directory, so the run does not touch the
// settings of whoever starts it.
int main(int argc, char *argv[])
{
    // Declared first and so destroyed last: the directory is still there while the application and
    // the test object are being torn down.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TestSettingsPanes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingspanes.moc"
