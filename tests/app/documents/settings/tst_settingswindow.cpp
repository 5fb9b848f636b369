// The settings window and its Tabs pane: loading and refreshing, fitting the window to the pane
// shown, the dark appearance, and the pane's three settings.
#include "documents/settings/QBSettingsTabsViewController.h"
#include "documents/settings/RVSettingsWindowController.h"

#include "tabs/LHTabBarView.h"
#include "tabs/QBFileManagerViewControllerTabsRestoration.h"

#include "kits/filemanager/model/LHUserDefaults.h"
#include "platform/files/Bookmark.h"
#include "shell/RVFileManagerUtility.h"
#include "tests/support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Pane = QBSettingsTabsViewController;
using Restoration = QBFileManagerViewControllerTabsRestoration;

namespace {

LHUserDefaults *store()
{
    return LHUserDefaults::standardUserDefaults();
}

const QString DurationKey = QString::fromLatin1(KeepSpringLoadedTabSelectedDurationKey);
const QString General = QString::fromLatin1(GeneralToolbarItemID);
const QString Tabs = QString::fromLatin1(SettingsTabsToolbarItemID);
const QString HotKey = QString::fromLatin1(GlobalHotKeyToolbarItemID);

// Returns the URL with exactly one slash added when the path lacks it: "/a/b" gives "/a/b/", and
// "/a/b/" stays as it is. QUrl treats the two spellings as different, so comparisons of folder
// URLs need one agreed form.
QUrl folderURL(const QString &path)
{
    QUrl url = QUrl::fromLocalFile(path);
    if (!url.path().endsWith(QLatin1Char('/')))
        url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

// A pane of a given height that counts its refreshes; it holds a field that can have the focus.
class CountingPane : public RVSettingsPane
{
public:
    // The counter belongs to the caller and must outlive the pane, which increments it through the
    // pointer at each refresh.
    explicit CountingPane(int height, int *refreshes)
        : m_refreshes(refreshes)
    {
        // The height is what the window has to fit when this pane is shown; the width matches the
        // 460 used by shownWindow(), so switching panes should change the height alone.
        m_view.resize(460, height);
        m_field = new QLineEdit(&m_view);
    }
    QWidget *view() override { return &m_view; }
    void updateUserInterfaceControlsState() override { ++*m_refreshes; }
    QLineEdit *field() const { return m_field; }

private:
    // The view is a value member and dies with the pane, so a widget that holds it as a child must
    // not be the one to delete it. The line edit, in contrast, is owned by this view through its
    // Qt parent.
    QWidget m_view;
    QLineEdit *m_field;
    int *m_refreshes;
};

// Appends the argument of each delegate call to a list, so both the number of calls and their
// order are kept.
struct FrameRecorder : QBSettingsTabsViewControllerDelegate
{
    QList<QSize> sizes;
    QList<bool> restores;
    void settingsTabViewControllerDidChangeFrameSize(Pane *, const QSize &size) override
    {
        sizes << size;
    }
    void settingsTabViewControllerDidChangeRestoreTabsOnAppLaunchPreference(Pane *,
                                                                            bool restore) override
    {
        restores << restore;
    }
};

// Compares the current geometry with the one the window is heading for. It is also true when no
// animation was needed, so a wait on it ends at once in that case. Poll it through waitUntil(),
// since the geometry moves on while events are processed.
bool animationsSettled(RVSettingsWindowController &window)
{
    return window.geometry() == window.targetGeometry();
}

} // namespace

// Qt Test runs the private slots as tests in the order declared, calling init() before and
// cleanup() after each one, and around each row of a data-driven test. A slot whose name ends in
// _data fills the table for the test of the same name and is not run as a test itself.
class TestSettingsWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstShowLoadsAndRefreshesTwice();
    void choosingTheShownPaneFadesItInWithoutResizing();
    void tallerPaneKeepsTheTopEdgeOrMovesUpOnlyAsNeeded();
    void tabsPaneResizingWhileHiddenChangesNothing();
    void darkModeSwapsOnlyTheTwoImages();
    void closingOrLeavingEndsAnEdit();

    void storedDurationSelectsThePolicy_data();
    void storedDurationSelectsThePolicy();
    void sliderLabelTruncatesTheSeconds();
    void policyChangesResizeThePaneAndTheWindow();
    void choosingTheDefaultFolder();
    void changeTakesTheFolderChosenInTheDialog();
    void restoreCheckboxReachesTheTabList();

private:
    // Kept out of the slots section, because Qt Test would otherwise take it for a test. Returns
    // null when the window is not exposed in time, so callers check the result first.
    std::unique_ptr<RVSettingsWindowController> shownWindow();

    // The counters live in the fixture because the panes made by the registered factories write to
    // them, and those panes are destroyed with their window inside a test.
    int m_generalRefreshes = 0;
    int m_hotKeyRefreshes = 0;
    int m_tallRefreshes = 0;
    // Not owned: it is set when the factory for the hot key pane runs and stays valid just as long
    // as the window that holds that pane.
    QLineEdit *m_hotKeyField = nullptr;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSettingsWindow::init()
{
    // Replacing the pointer deletes the previous test's directory with its contents, so each test
    // starts with an empty one.
    m_dir = std::make_unique<QTemporaryDir>();
    m_generalRefreshes = m_hotKeyRefreshes = m_tallRefreshes = 0;
    // Zero selects the policy without the slider, so a test that needs the tall Tabs pane has to
    // store a duration such as 2.0 before it creates the pane.
    store()->setDoubleForKey(0, DurationKey);
    store()->removeObjectForKey(QString::fromLatin1(QBDefaultLocalFolderPathKey));
    store()->removeObjectForKey(QStringLiteral("DarkModeEnabled"));
    // Reset after the stored folder is removed, so that a folder chosen in an earlier test is not
    // answered again from the cache.
    Restoration::resetDefaultRootDirectoryCacheForTesting();
    // Registration stores a factory and builds nothing yet; the window calls it when it loads. The
    // three heights, 150, 420 and 120, differ so that fitting the window to a pane shows in its
    // geometry.
    RVSettingsWindowController::registerPaneForIdentifier(
        General, [this](RVSettingsWindowController *) {
            return std::make_unique<CountingPane>(150, &m_generalRefreshes);
        });
    RVSettingsWindowController::registerPaneForIdentifier(
        QString::fromLatin1(FileTypesToolbarItemID), [this](RVSettingsWindowController *) {
            return std::make_unique<CountingPane>(420, &m_tallRefreshes);
        });
    RVSettingsWindowController::registerPaneForIdentifier(
        HotKey, [this](RVSettingsWindowController *) {
            auto pane = std::make_unique<CountingPane>(120, &m_hotKeyRefreshes);
            // The pointer is taken before the pane is handed over, since the window owns it from
            // then on.
            m_hotKeyField = pane->field();
            return pane;
        });
}

void TestSettingsWindow::cleanup()
{
    // The factories capture this fixture, and their registry is reached through static functions,
    // so they would otherwise stay registered after the test that added them.
    for (const QString &id : {General, QString::fromLatin1(FileTypesToolbarItemID), HotKey})
        RVSettingsWindowController::unregisterPaneForIdentifier(id);
    // Two tests install a setter that captures a local list by reference. An empty function
    // replaces it here, because a later call would write to a list that no longer exists.
    Pane::setIconViewDurationSetter({});
}

std::unique_ptr<RVSettingsWindowController> TestSettingsWindow::shownWindow()
{
    auto window = std::make_unique<RVSettingsWindowController>();
    window->resize(460, 300);
    window->showWindow();
    // QVERIFY cannot be used here: on failure it returns without a value, which does not compile
    // in a function with a result. The null pointer lets the caller's QVERIFY fail the test
    // instead.
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

void TestSettingsWindow::firstShowLoadsAndRefreshesTwice()
{
    RVSettingsWindowController window;
    // A refresh before the first show must neither load the window nor reach a pane, hence the
    // count of 0 below.
    window.updateUserInterfaceControlsState();
    QVERIFY(!window.isWindowLoaded());
    QCOMPARE(m_generalRefreshes, 0);
    window.showWindow();
    QVERIFY(window.isWindowLoaded());
    // Loading accounts for one refresh and showing for the other; the second showWindow() at the
    // end adds just one, giving 3.
    QCOMPARE(m_generalRefreshes, 2);
    // The hot key pane is not the selected one, yet it is refreshed as often as the general pane,
    // so refreshes are not limited to the pane in view.
    QCOMPARE(m_hotKeyRefreshes, 2);
    QCOMPARE(window.selectedToolbarItemIdentifier(), General);
    QCOMPARE(window.mainScrollView()->widget(), window.paneForIdentifier(General)->view());
    QCOMPARE(RVSettingsWindowController::toolbarSelectableItemIdentifiers().size(), 6);
    window.showWindow();
    QCOMPARE(m_generalRefreshes, 3);
}

void TestSettingsWindow::choosingTheShownPaneFadesItInWithoutResizing()
{
    const auto window = shownWindow();
    QVERIFY(window);
    window->selectToolbarItemWithIdentifier(Tabs);
    QVERIFY(fixtures::waitUntil([&] { return animationsSettled(*window); }));
    const QRect settled = window->geometry();

    // Tabs is already selected, so this repeats the choice: the target geometry must stay put
    // while the pane's opacity starts again below 1.
    window->toolbarActionForIdentifier(Tabs)->trigger();
    QCOMPARE(window->targetGeometry(), settled);
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(
        window->tabsSettingsViewController()->graphicsEffect());
    QVERIFY(effect);
    // Checked before events are processed again, while the fade has not had time to finish. The
    // wait that follows reads the same effect, so the effect has to stay installed after the fade
    // ends.
    QVERIFY(effect->opacity() < 1.0);
    QVERIFY(fixtures::waitUntil([&] { return effect->opacity() == 1.0; }));
    QCOMPARE(window->geometry(), settled);
}

void TestSettingsWindow::tallerPaneKeepsTheTopEdgeOrMovesUpOnlyAsNeeded()
{
    const auto window = shownWindow();
    QVERIFY(window);
    const QRect area = window->screen()->availableGeometry();
    const QString tall = QString::fromLatin1(FileTypesToolbarItemID);
    // The part of the window's height that is not the scroll view. It stays constant between
    // panes, so the expected window height is this value plus the pane's own height.
    const int chrome = window->height() - window->mainScrollView()->height();

    // Starting near the top leaves room below for the tall pane, so the window can grow downwards
    // without moving.
    window->move(area.left() + 20, area.top() + 30);
    // move() places the frame, and the window system may apply it later, so the test waits for the
    // frame's position before going on.
    QVERIFY(fixtures::waitUntil([&] { return window->frameGeometry().top() == area.top() + 30; }));
    window->selectToolbarItemWithIdentifier(General);
    QVERIFY(fixtures::waitUntil([&] { return animationsSettled(*window); }));
    const QRect shortFrame = window->geometry();
    window->selectToolbarItemWithIdentifier(tall);
    QVERIFY(fixtures::waitUntil([&] { return animationsSettled(*window); }));
    QCOMPARE(window->geometry().top(), shortFrame.top());
    QCOMPARE(window->geometry().left(), shortFrame.left());
    QCOMPARE(window->geometry().width(), shortFrame.width());
    QCOMPARE(window->geometry().height(), chrome + 420);

    // Near the bottom of the screen: the window moves up just enough to stay on it.
    window->selectToolbarItemWithIdentifier(General);
    QVERIFY(fixtures::waitUntil([&] { return animationsSettled(*window); }));
    // Leaves about ten pixels below the frame. With a work area ending at 1079 and a frame 200
    // high, the top is 869. The tall pane adds 420 - 150 = 270, so the frame becomes 470 high and
    // its top has to rise to 610 for its bottom to rest on 1079.
    const int nearBottom = area.bottom() - window->frameGeometry().height() - 10;
    window->move(window->x(), nearBottom);
    QVERIFY(fixtures::waitUntil([&] { return window->frameGeometry().top() == nearBottom; }));
    window->selectToolbarItemWithIdentifier(tall);
    QVERIFY(fixtures::waitUntil([&] { return animationsSettled(*window); }));
    QVERIFY(window->frameGeometry().top() < nearBottom);
    QCOMPARE(window->frameGeometry().bottom(), area.bottom());
    QCOMPARE(window->geometry().height(), chrome + 420);
}

void TestSettingsWindow::tabsPaneResizingWhileHiddenChangesNothing()
{
    // A duration within the slider's range gives the pane its taller form, so that the policy
    // change below really alters its height.
    store()->setDoubleForKey(2.0, DurationKey);
    const auto window = shownWindow();
    QVERIFY(window);
    window->selectToolbarItemWithIdentifier(General);
    QVERIFY(fixtures::waitUntil([&] { return animationsSettled(*window); }));
    const QRect before = window->targetGeometry();
    Pane *pane = window->tabsSettingsViewController();
    pane->keepSpringLoadedTabSelectedPolicyPopUpButton()->setCurrentIndex(1);
    // Called explicitly, because setting an index from code does not emit the combo box's
    // activated() signal.
    pane->keepSpringLoadedTabSelectedPolicyPopUpButtonAction();
    QCOMPARE(pane->height(), 337 - pane->popUpOriginYFromBottom());
    // Both geometries are checked: a changed target would reveal an animation that has just been
    // started, and a changed geometry an immediate resize.
    QCOMPARE(window->targetGeometry(), before);
    QCOMPARE(window->geometry(), before);
}

void TestSettingsWindow::darkModeSwapsOnlyTheTwoImages()
{
    const auto window = shownWindow();
    QVERIFY(window);
    QHash<QString, qint64> before;
    // An icon's cache key changes when the icon is replaced by a different one, so comparing keys
    // detects a swap without looking at pixels.
    for (const QString &id : RVSettingsWindowController::toolbarSelectableItemIdentifiers())
        before.insert(id, window->toolbarActionForIdentifier(id)->icon().cacheKey());
    const QColor lightBackground = window->palette().color(QPalette::Window);
    window->setDarkModeEnabled(true);
    QVERIFY(window->darkModeEnabled());
    for (const QString &id : RVSettingsWindowController::toolbarSelectableItemIdentifiers()) {
        const bool swapped = id == QLatin1String(SidebarPrefsToolbarItemID) ||
            id == QLatin1String(TextEditorToolbarItemID);
        // Tests both directions: the two listed items must have a new key, and the others must
        // have kept theirs.
        QCOMPARE(window->toolbarActionForIdentifier(id)->icon().cacheKey() != before.value(id),
                 swapped);
        // A null icon would also have a different key, so a swap to an image that failed to load
        // is ruled out separately.
        QVERIFY(!window->toolbarActionForIdentifier(id)->icon().isNull());
    }
    QVERIFY(window->palette().color(QPalette::Window).lightness() < lightBackground.lightness());
    window->setDarkModeEnabled(false);
    // Requires the exact earlier colour, so switching back must restore the light palette and not
    // merely brighten the dark one.
    QCOMPARE(window->palette().color(QPalette::Window), lightBackground);
}

void TestSettingsWindow::closingOrLeavingEndsAnEdit()
{
    const auto window = shownWindow();
    QVERIFY(window);
    window->selectToolbarItemWithIdentifier(HotKey);
    // A widget has the keyboard focus only while its window is active, so activation comes before
    // the wait for hasFocus().
    window->activateWindow();
    m_hotKeyField->setFocus();
    QVERIFY(fixtures::waitUntil([&] { return m_hotKeyField->hasFocus(); }));
    const int refreshes = m_hotKeyRefreshes;
    window->close();
    QVERIFY(!m_hotKeyField->hasFocus());
    QVERIFY(m_hotKeyRefreshes > refreshes);

    // Leaving the window (another one becomes active) ends an edit too.
    window->showWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    m_hotKeyField->setFocus();
    QVERIFY(fixtures::waitUntil([&] { return m_hotKeyField->hasFocus(); }));
    // Read after the second show, because showing refreshes the panes too and would otherwise
    // satisfy the check below by itself.
    const int shownRefreshes = m_hotKeyRefreshes;
    QWidget other;
    other.show();
    other.activateWindow();
    // The count is the stronger evidence here: the field stops reporting focus whenever another
    // window becomes active, whereas a refresh shows that the settings window reacted to it.
    QVERIFY(fixtures::waitUntil([&] { return m_hotKeyRefreshes > shownRefreshes; }));
    QVERIFY(!m_hotKeyField->hasFocus());
}

// A slider value of -1 means that the slider and its label are hidden. Exactly 9000 and exactly 0
// select policies 0 and 1, and other values select 2: 9000.5 is not "always" but a duration
// clamped to the slider's maximum. The label uses whole seconds, so the singular goes with 1.9 as
// well.
void TestSettingsWindow::storedDurationSelectsThePolicy_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("policy");
    QTest::addColumn<double>("slider");
    QTest::addColumn<double>("pushed");
    QTest::addColumn<QString>("label");
    QTest::newRow("always") << 9000.0 << 0 << -1.0 << 9000.0 << QString();
    QTest::newRow("never") << 0.0 << 1 << -1.0 << 0.0 << QString();
    QTest::newRow("above the range is clamped")
        << 9000.5 << 2 << Pane::SliderMaximumSeconds << Pane::SliderMaximumSeconds
        << QStringLiteral("Keep spring-loaded tab selected if sprung for: 5 seconds");
    QTest::newRow("one point nine")
        << 1.9 << 2 << 1.9 << 1.9
        << QStringLiteral("Keep spring-loaded tab selected if sprung for: 1 second");
    QTest::newRow("below the range is clamped")
        << 0.1 << 2 << Pane::SliderMinimumSeconds << Pane::SliderMinimumSeconds
        << QStringLiteral("Keep spring-loaded tab selected if sprung for: 0 seconds");
}

void TestSettingsWindow::storedDurationSelectsThePolicy()
{
    QFETCH(double, stored);
    QFETCH(int, policy);
    QFETCH(double, slider);
    QFETCH(double, pushed);
    QFETCH(QString, label);
    store()->setDoubleForKey(stored, DurationKey);
    QList<double> iconView;
    // Installed, like the stored duration, before the pane is built, because constructing the pane
    // already performs the refresh being tested.
    Pane::setIconViewDurationSetter([&](double seconds) { iconView << seconds; });
    Pane pane;
    QCOMPARE(pane.keepSpringLoadedTabSelectedPolicyPopUpButton()->currentData().toInt(), policy);
    // The pane is never shown here, so isVisible() would be false in each row. isHidden() tells
    // whether the control itself was hidden.
    QCOMPARE(pane.keepSpringLoadedItemSelectedDurationSlider()->isHidden(), slider < 0);
    QCOMPARE(pane.keepSpringLoadedItemSelectedDurationSlider()->isEnabled(), slider >= 0);
    QCOMPARE(pane.keepSpringLoadedItemSelectedIfDurationIsMetDisplayLabel()->isHidden(),
             slider < 0);
    if (slider >= 0) {
        QCOMPARE(pane.sliderSeconds(), slider);
        QCOMPARE(pane.keepSpringLoadedItemSelectedIfDurationIsMetDisplayLabel()->text(), label);
    }
    QCOMPARE(LHTabBarView::classKeepSpringLoadedItemSelectedDuration(), pushed);
    // A refresh writes nothing back and leaves the icon view alone.
    QCOMPARE(store()->objectForKey(DurationKey).toDouble(), stored);
    QVERIFY(iconView.isEmpty());
}

void TestSettingsWindow::sliderLabelTruncatesTheSeconds()
{
    store()->setDoubleForKey(3.0, DurationKey);
    QList<double> iconView;
    Pane::setIconViewDurationSetter([&](double seconds) { iconView << seconds; });
    Pane pane;
    pane.setSliderSeconds(1.9);
    // Runs the slider's action directly. Truncation belongs to the label alone: 1.9 reads "1
    // second", while the store, the tab bar and the icon view each receive 1.9.
    pane.keepSpringLoadedItemSelectedIfDurationIsMetSliderAction();
    QCOMPARE(pane.keepSpringLoadedItemSelectedIfDurationIsMetDisplayLabel()->text(),
             QStringLiteral("Keep spring-loaded tab selected if sprung for: 1 second"));
    QCOMPARE(store()->objectForKey(DurationKey).toDouble(), 1.9);
    QCOMPARE(LHTabBarView::classKeepSpringLoadedItemSelectedDuration(), 1.9);
    // Comparing the whole list also proves a single call: neither building the pane nor setting
    // the slider may have notified the icon view.
    QCOMPARE(iconView, QList<double> {1.9});
}

void TestSettingsWindow::policyChangesResizeThePaneAndTheWindow()
{
    store()->setDoubleForKey(2.0, DurationKey);
    const auto window = shownWindow();
    QVERIFY(window);
    window->selectToolbarItemWithIdentifier(Tabs);
    QVERIFY(fixtures::waitUntil([&] { return animationsSettled(*window); }));
    Pane *pane = window->tabsSettingsViewController();
    QCOMPARE(pane->size(), QSize(460, 329));
    const QRect tallFrame = window->geometry();
    QComboBox *popUp = pane->keepSpringLoadedTabSelectedPolicyPopUpButton();

    // Entries are looked up by their policy value, so the test does not depend on their order in
    // the menu. findData() returns -1 for a missing entry, which would clear the selection.
    popUp->setCurrentIndex(popUp->findData(int(Pane::KeepNever)));
    pane->keepSpringLoadedTabSelectedPolicyPopUpButtonAction();
    QVERIFY(pane->keepSpringLoadedItemSelectedDurationSlider()->isHidden());
    // Without the slider the height follows from the position of the pop-up button. If its origin
    // were 100 from the bottom, the pane would be 237 high and the window would shrink by 329 -
    // 237 = 92.
    QCOMPARE(pane->size(), QSize(460, 337 - pane->popUpOriginYFromBottom()));
    QCOMPARE(store()->objectForKey(DurationKey).toDouble(), 0.0);
    QVERIFY(fixtures::waitUntil([&] { return animationsSettled(*window); }));
    QCOMPARE(window->geometry().top(), tallFrame.top());
    QCOMPARE(window->geometry().height(), tallFrame.height() - (329 - pane->height()));

    const QRect shortFrame = window->geometry();
    popUp->setCurrentIndex(popUp->findData(int(Pane::KeepAlways)));
    pane->keepSpringLoadedTabSelectedPolicyPopUpButtonAction();
    QCOMPARE(store()->objectForKey(DurationKey).toDouble(), 9000.0);
    QCOMPARE(pane->height(), 337 - pane->popUpOriginYFromBottom());
    // Never and always both hide the slider, so going from one to the other changes the stored
    // duration but leaves the window's target as it was.
    QCOMPARE(window->targetGeometry(), shortFrame);
    // The earlier 2.0 seconds are not remembered: once a policy without the slider is stored, the
    // slider rests at its minimum, and choosing the slider again stores that minimum.
    QCOMPARE(pane->sliderSeconds(), Pane::SliderMinimumSeconds);

    // Back to the slider: the pane grows again, and the slider's value is the duration.
    popUp->setCurrentIndex(popUp->findData(int(Pane::KeepIfSprungFor)));
    pane->keepSpringLoadedTabSelectedPolicyPopUpButtonAction();
    QCOMPARE(pane->size(), QSize(460, 329));
    QCOMPARE(store()->objectForKey(DurationKey).toDouble(), Pane::SliderMinimumSeconds);
    QVERIFY(fixtures::waitUntil([&] { return animationsSettled(*window); }));
    QCOMPARE(window->geometry(), tallFrame);
}

void TestSettingsWindow::choosingTheDefaultFolder()
{
    const QString folder = m_dir->filePath(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(folder));
    Pane pane;
    FrameRecorder recorder;
    pane.setDelegate(&recorder);
    const QString container = RVFileManagerUtility::junkDrawerContainerDirectory().toLocalFile();
    const QString defaultKey = QString::fromLatin1(QBDefaultLocalFolderPathKey);

    pane.defaultFolderWasChosen(QUrl::fromLocalFile(folder));
    // The folder is reported as a URL with a trailing slash, but the text field shows the plain
    // path without one.
    QCOMPARE(Restoration::defaultRootDirectoryURLForNewTabs(), folderURL(folder));
    QCOMPARE(pane.defaultDirectoryDisplayPathTextField()->text(), folder);
    // The pane is not on screen, so this asks whether the button would be visible if the pane were
    // shown.
    QVERIFY(pane.resetToDefaultFilePathButton()->isVisibleTo(&pane));
    const QVariant stored = store()->objectForKey(defaultKey);
    QVERIFY(stored.isValid());

    // The current default again, with or without its trailing slash: nothing changes.
    pane.defaultDirectoryDisplayPathTextField()->setText(QStringLiteral("sentinel"));
    pane.defaultFolderWasChosen(QUrl::fromLocalFile(folder));
    pane.defaultFolderWasChosen(folderURL(folder));
    QCOMPARE(pane.defaultDirectoryDisplayPathTextField()->text(), QStringLiteral("sentinel"));
    QCOMPARE(store()->objectForKey(defaultKey), stored);

    // The container folder itself resets the default; no bookmark of it is stored.
    pane.defaultFolderWasChosen(QUrl::fromLocalFile(container));
    QVERIFY(!store()->objectForKey(defaultKey).isValid());
    // Both sides go through folderURL(), so a difference in the trailing slash alone does not fail
    // the comparison.
    QCOMPARE(folderURL(Restoration::defaultRootDirectoryURLForNewTabs().toLocalFile()),
             folderURL(container));

    // A custom folder is set once more, because the default is already back in force and the reset
    // would have nothing to undo.
    pane.defaultFolderWasChosen(QUrl::fromLocalFile(folder));
    pane.resetDefaultFolderForNewTabsToDefaultFilePathButtonAction();
    QVERIFY(!pane.resetToDefaultFilePathButton()->isVisibleTo(&pane));
    QCOMPARE(folderURL(pane.defaultDirectoryDisplayPathTextField()->text()), folderURL(container));
}

void TestSettingsWindow::changeTakesTheFolderChosenInTheDialog()
{
    const QString folder = m_dir->filePath(QStringLiteral("typed"));
    QVERIFY(QDir().mkpath(folder));
    Pane pane;
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));

    // Change… opens Qt's own folder dialog; the folder's path typed into its name field and
    // Return, as a user chooses it.
    pane.changeDefaultDirectoryButton()->click();
    // Becomes null by itself if the dialog is deleted on closing, so the later wait accepts either
    // a hidden dialog or a deleted one.
    QPointer<QFileDialog> dialog;
    QVERIFY(fixtures::waitUntil([&] {
        dialog = pane.findChild<QFileDialog *>();
        return dialog && dialog->isVisible();
    }));
    // This is the object name Qt gives the name field in its own file dialog. A native dialog has
    // no such child widget, and the check after this line would fail.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(folder);
    QTest::keyClick(name, Qt::Key_Return);
    QVERIFY(fixtures::waitUntil([&] { return !dialog || !dialog->isVisible(); }));

    QCOMPARE(Restoration::defaultRootDirectoryURLForNewTabs(), folderURL(folder));
    QCOMPARE(pane.defaultDirectoryDisplayPathTextField()->text(), folder);
    QVERIFY(pane.resetToDefaultFilePathButton()->isVisibleTo(&pane));
}

void TestSettingsWindow::restoreCheckboxReachesTheTabList()
{
    const auto window = shownWindow();
    QVERIFY(window);
    store()->setBoolForKey(false, QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey));
    // Created before the checkbox is clicked, so the later checks show that an existing object
    // follows the preference without being rebuilt.
    Restoration restoration;
    QVERIFY(!restoration.shouldRestoreTabsBetweenAppLaunches());
    QVariantMap received;
    // The callback writes to a local map by reference and keeps the latest notification's data.
    // The token is needed to remove the observer before that map goes out of scope.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(ShouldRestoreTabsOnAppLaunchPreferenceChangedNotification),
        window.get(), [&](const platform::Notification &n) { received = n.userInfo; });

    window->selectToolbarItemWithIdentifier(Tabs);
    QCheckBox *checkbox = window->tabsSettingsViewController()->restoreTabsOnAppLaunchCheckbox();
    // The stored value is false, so the first click must turn the preference on. The new value has
    // to arrive in the notification, the store, the restoration object and the window's static
    // function.
    checkbox->click();
    QCOMPARE(received.value(QString::fromLatin1(QBShouldRestoreTabsOnAppLaunchPreference)),
             QVariant(true));
    QVERIFY(store()->boolForKey(QString::fromLatin1(LHRestoreTabsOnAppLaunchUserDefaultKey)));
    QVERIFY(restoration.shouldRestoreTabsBetweenAppLaunches());
    QVERIFY(RVSettingsWindowController::restoreTabsOnAppLaunch());
    checkbox->click();
    QCOMPARE(received.value(QString::fromLatin1(QBShouldRestoreTabsOnAppLaunchPreference)),
             QVariant(false));
    QVERIFY(!restoration.shouldRestoreTabsBetweenAppLaunches());
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

int main(int argc, char *argv[])
{
    // Declared first so that it is destroyed last, after the application and the fixture that may
    // still use files below it.
    QTemporaryDir home;
    // The environment is changed before QApplication exists, so that settings and standard paths
    // looked up from then on lie in the temporary home and not in the user's. This is why the test
    // has its own main() instead of Qt's macro.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TestSettingsWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingswindow.moc"
