// The pane's side of the window's controls with the real controls, its empty documents, status
// text, zoom and selection requests, over real folders (offscreen).
#include "PaneTestSupport.h"

#include "filemanager/display/LHArrangeFilesByMenu.h"
#include "filemanager/display/LHArrangeFilesPullDownButton.h"
#include "filemanager/display/LHPathControl.h"
#include "filemanager/display/LHSegmentedControl.h"
#include "filemanager/display/LHSharingServiceChooserPopUpButton.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/operations/FileManagerUtilities.h"
#include "platform/desktop/Sound.h"
#include "support/ByteNamedFolder.h"

#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <dirent.h>

using namespace panetest;
using Center = LHSimulatedFSEventDirectoryChangeNotificationCenter;

namespace {

// A file that cannot be opened gives a marker text, not an empty array, so a comparison tells a
// missing file from one that is there but empty.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What a document holds: a file's bytes, or a package's files with theirs.
QMap<QString, QByteArray> documentContents(const QString &path)
{
    // The keys are paths relative to the document and begin with a slash, such as "/TXT.rtf". Two
    // documents in different folders and under different names therefore compare equal when they
    // hold the same files. The path must come without a slash at its end, or the keys would lose
    // theirs.
    QMap<QString, QByteArray> contents;
    if (!QFileInfo(path).isDir()) {
        contents.insert(QString(), contentsOf(path));
        return contents;
    }
    // Hidden files are listed too, so a stray dot file in a package makes a comparison fail. An
    // empty subfolder leaves no trace, as folders themselves are not listed.
    QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        contents.insert(file.mid(path.size()), contentsOf(file));
    }
    return contents;
}

// A list view whose selection can be shared.
class SharingList : public StubDisplayController
{
    Q_OBJECT
public:
    using StubDisplayController::StubDisplayController;
    QList<QUrl>
    URLsForSharingServiceChooserPopUpButton(LHSharingServiceChooserPopUpButton *) override
    {
        return urls;
    }
    QList<QUrl> urls;
};

// One change taken from the notification center, cut down to what the tests compare. Both values
// are stored here, so an entry can be read long after its notification.
struct Announcement
{
    QUrl url;
    bool isDirectory;
};

} // namespace

// Each test builds its own folder on disk and its own pane, then attaches a control and looks at
// what passes between the two. Controls and stub views are often locals declared after the pane,
// so they are destroyed before it; tests therefore switch back to view type 0 and detach a stub
// view before they return. Work that the pane finishes later is waited for with a time limit.
class TestPaneControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void searchFieldAttaching();
    void searchFieldFilters();
    void searchInColumnsMovesToTheLastColumnsFolder();
    void segmentedControls();
    void zoomSliderOnlyForIcons();
    void progressIndicatorFollowsProcessing();
    void arrangeByItemsFollowTheVisibleView();
    void sharePopUp();
    void pathBarDrops_data();
    void pathBarDrops();
    void documentsAreNumberedAndAnnounced();
    void unsupportedDocumentTypeBeeps();
    void synchronousCreatorsWriteTheHelpersDocuments_data();
    void synchronousCreatorsWriteTheHelpersDocuments();
    void writingOptions();
    void packageIsWrittenInAFolderNamedByBytes_data();
    void packageIsWrittenInAFolderNamedByBytes();
    void statusText_data();
    void statusText();
    void zoom();
    void selectingBeforeTheViewLoads();

private:
    // Returns null when the icon view does not come to show the expected number of items, so
    // callers check the result first. The count is of the folder's direct children: a folder R
    // holding only A/x.txt counts 1.
    std::unique_ptr<Pane> showPane(const QUrl &folder, qint64 count);
    RecoveringHost m_host;
    platform::ObserverToken m_observer;
    QList<Announcement> m_announced;
};

void TestPaneControls::init()
{
    // Cleared for each test and each data row, so an announcement from an earlier one cannot
    // satisfy a later check.
    m_announced.clear();
    m_observer = Center::sharedCenter().addObserver([this](const platform::Notification &note) {
        for (const LHDirectoryWatcherChangePtr &change : Center::changesOfNotification(note))
            m_announced.append({change->URL(), change->isItemDirectory()});
    });
}

void TestPaneControls::cleanup()
{
    // Qt Test calls this after a failed test too. An observer left behind would go on appending,
    // and later tests would find each change twice.
    Center::sharedCenter().removeObserver(m_observer);
}

std::unique_ptr<Pane> TestPaneControls::showPane(const QUrl &folder, qint64 count)
{
    std::unique_ptr<Pane> pane(new Pane(folder));
    pane->setPaneDelegate(&m_host);
    QWidget *view = pane->view();
    view->resize(640, 480);
    view->show();
    // Listing the folder takes time, so the items are waited for. On failure the pane is destroyed
    // here and the caller gets null.
    if (!pane->iconViewController() || !fixtures::waitForItems(pane->iconViewController(), count))
        return nullptr;
    return pane;
}

void TestPaneControls::searchFieldAttaching()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"apple.txt"_qs));
    QVERIFY(folder.file(u"pear.txt"_qs));
    const auto pane = showPane(folder.folderURL(), 2);
    QVERIFY(pane);
    const LHDirectoryTree::Ptr tree = pane->iconViewController()->fileTree();
    QLineEdit field;
    pane->setSearchField(&field);
    QVERIFY(field.isClearButtonEnabled());
    // Text typed behind the pane's back stays when the same field comes again.
    {
        // With its signals blocked the field changes without the pane hearing of it, so "zz" does
        // not become the filter. If attaching the same field again set it up anew from the tree,
        // the text would be lost.
        const QSignalBlocker blocker(&field);
        field.setText(u"zz"_qs);
    }
    pane->setSearchField(&field);
    QCOMPARE(field.text(), u"zz"_qs);

    // Another listener of the field keeps listening when the pane lets go.
    int otherListener = 0;
    connect(&field, &QLineEdit::textChanged, this, [&] { ++otherListener; });
    // The pane has to drop its own connection and no other. The text "app" then reaches the other
    // listener exactly once, while the tree's filter stays empty.
    pane->setSearchField(nullptr);
    field.setText(u"app"_qs);
    QCOMPARE(otherListener, 1);
    QCOMPARE(tree->searchFilterString(), QString());
}

void TestPaneControls::searchFieldFilters()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"apple.txt"_qs));
    QVERIFY(folder.file(u"pear.txt"_qs));
    const auto pane = showPane(folder.folderURL(), 2);
    QVERIFY(pane);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    QLineEdit field;
    pane->setSearchField(&field);
    // Typed as keys, so the text passes through the field's own signals. "app" matches apple.txt
    // and not pear.txt, which takes the view from two items to one.
    QTest::keyClicks(&field, u"app"_qs);
    QCOMPARE(icon->fileTree()->searchFilterString(), u"app"_qs);
    QVERIFY(fixtures::waitForItems(icon, 1));
    field.clear();
    QCOMPARE(icon->fileTree()->searchFilterString(), QString());
    QVERIFY(fixtures::waitForItems(icon, 2));

    // A field attached later shows the tree's filter.
    QTest::keyClicks(&field, u"pe"_qs);
    pane->setSearchField(nullptr);
    QLineEdit other;
    pane->setSearchField(&other);
    QCOMPARE(other.text(), u"pe"_qs);
}

// In columns the pane's folder stays the one in column zero while the user looks at a deeper one.
// A search is meant for the deeper one, so typing first moves the pane there and has to carry the
// typed text through the change of folder.
void TestPaneControls::searchInColumnsMovesToTheLastColumnsFolder()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/B/apple.txt"_qs));
    QVERIFY(folder.file(u"R/A/B/pear.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    FakeColumnController column;
    pane->setColumnViewController(&column);
    // View types are numbers: 0 icons, 1 list, 2 columns, 3 cover flow.
    pane->setViewType(2);
    QLineEdit field;
    pane->setSearchField(&field);
    // Three columns: R, A and B; B fills the last one.
    column.lastColumn = itemAt(folder.path(u"R/A/B"_qs));

    // One letter is enough: the pane goes from R to R/A/B, the field keeps "a", and the tree of
    // the new folder has it as its filter.
    QTest::keyClicks(&field, u"a"_qs);
    QCOMPARE(pathOf(pane->currentDirectoryURL()), folder.path(u"R/A/B"_qs));
    QCOMPARE(field.text(), u"a"_qs);
    LHFileManagerImageBrowserViewController *icon = pane->iconViewController();
    QCOMPARE(icon->fileTree()->searchFilterString(), u"a"_qs);
    QCOMPARE(column.fileTree(), icon->fileTree());
    // The flag that protects the text covers this one move. Left on, it would carry the old search
    // into the next folder, which the step back below checks.
    QVERIFY(!pane->keepSearchFieldSearchOnDirectorySwitch());

    // Any other change of folder clears the field.
    icon->goBackward();
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(u"R"_qs), 10000);
    QCOMPARE(field.text(), QString());
    pane->setViewType(0);
    pane->setColumnViewController(nullptr);
}

void TestPaneControls::segmentedControls()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"R/A/x.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"R"_qs), 1);
    QVERIFY(pane);
    StubDisplayController list;
    pane->setListViewController(&list);
    LHSegmentedControl navigation;
    navigation.setSegmentCount(2);
    LHSegmentedControl viewTypes;
    viewTypes.setSegmentCount(4);
    pane->setNavigationSegmentedControl(&navigation);
    pane->setViewTypeSegmentedControl(&viewTypes);

    constexpr quint64 command = 1ull << 20;
    QCOMPARE(navigation.hotkeys().value(0)->keyEquivalent(), u"["_qs);
    QCOMPARE(navigation.hotkeys().value(1)->keyEquivalent(), u"]"_qs);
    QCOMPARE(navigation.hotkeys().value(1)->modifierMask(), command);
    for (qint64 segment = 0; segment < 4; ++segment) {
        QCOMPARE(viewTypes.hotkeys().value(segment)->keyEquivalent(), QString::number(segment + 1));
        QCOMPARE(viewTypes.hotkeys().value(segment)->modifierMask(), command);
    }
    QCOMPARE(navigation.target(), pane.get());
    QVERIFY(!navigation.isEnabledForSegment(0));
    QVERIFY(!navigation.isEnabledForSegment(1));

    // The list through the view-type control (as Ctrl+2 does).
    viewTypes.setSelectedSegment(1);
    // The action carries no segment number, so the selection is set before it is sent.
    QVERIFY(viewTypes.sendAction());
    QCOMPARE(pane->viewType(), 1);
    QCOMPARE(viewTypes.selectedSegment(), 1);
    // The other direction: a change made past the control has to move its selection, or it would
    // go on showing the list.
    pane->viewAsIcons(nullptr);
    QCOMPARE(viewTypes.selectedSegment(), 0);

    // Back and forward through the navigation control, its segments following the stack.
    QVERIFY(pane->iconViewController()->performClickIntoDirectory(itemAt(folder.path(u"R/A"_qs))));
    // Entering A has put R behind it on the stack, and the back segment is enabled by the time
    // that call returns. The way back is finished later, hence the wait below.
    QVERIFY(navigation.isEnabledForSegment(0));
    navigation.setSelectedSegment(0);
    QVERIFY(navigation.sendAction());
    QTRY_COMPARE_WITH_TIMEOUT(pathOf(pane->currentDirectoryURL()), folder.path(u"R"_qs), 10000);
    QVERIFY(!navigation.isEnabledForSegment(0));
    QVERIFY(navigation.isEnabledForSegment(1));
    pane->setListViewController(nullptr);
}

void TestPaneControls::zoomSliderOnlyForIcons()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"x.txt"_qs));
    const auto pane = showPane(folder.folderURL(), 1);
    QVERIFY(pane);
    StubDisplayController list;
    pane->setListViewController(&list);
    pane->setViewType(1);
    QSlider slider;
    // Attached while the list is visible, so the pane has to apply the view type at once and not
    // at the next switch.
    pane->setZoomSlider(&slider);
    QVERIFY(slider.isHidden());
    pane->setViewType(0);
    QVERIFY(!slider.isHidden());
    pane->setViewType(2);
    QVERIFY(slider.isHidden());
    pane->setViewType(0);
    pane->setListViewController(nullptr);
}

void TestPaneControls::progressIndicatorFollowsProcessing()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"x.txt"_qs));
    const auto pane = showPane(folder.folderURL(), 1);
    QVERIFY(pane);
    const LHDirectoryTree::Ptr tree = pane->iconViewController()->fileTree();
    // Loading the folder counts as processing too. The tree has to be idle first, or the bar would
    // start out busy.
    QVERIFY(fixtures::waitUntil([&] { return !tree->isProcessing(); }));
    QProgressBar indicator;
    pane->setProgressIndicator(&indicator);
    // The maximum tells the two states apart: a QProgressBar with minimum and maximum both 0 shows
    // itself as busy, and 1 stands for idle.
    QCOMPARE(indicator.maximum(), 1);
    tree->setIsProcessing(true);
    QTRY_COMPARE_WITH_TIMEOUT(indicator.maximum(), 0, 10000);
    // Another tree's processing is not the pane's.
    fixtures::TestFolder other;
    const auto otherPane = showPane(other.folderURL(), 0);
    QVERIFY(otherPane);
    // If the pane listened to trees in general, this report of a finished tree would stop the bar
    // although its own tree is still at work.
    otherPane->iconViewController()->fileTree()->setIsProcessing(false);
    QCOMPARE(indicator.maximum(), 0);
    tree->setIsProcessing(false);
    QTRY_COMPARE_WITH_TIMEOUT(indicator.maximum(), 1, 10000);

    // Detached, it stops and hears no more.
    pane->setProgressIndicator(nullptr);
    tree->setIsProcessing(true);
    QCoreApplication::processEvents();
    QCOMPARE(indicator.maximum(), 1);
    tree->setIsProcessing(false);
}

void TestPaneControls::arrangeByItemsFollowTheVisibleView()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"x.txt"_qs));
    const auto pane = showPane(folder.folderURL(), 1);
    QVERIFY(pane);
    LHArrangeFilesPullDownButton button;
    pane->setArrangeFilesPullDownButton(&button);
    QCOMPARE(button.target(), pane.get());
    QMenu *menu = button.arrangeMenu();
    // An empty list gives false for either argument: std::all_of over nothing is true and would
    // let a menu without items pass.
    const auto allEnabled = [&](bool enabled) {
        const QList<QAction *> items = menu->actions();
        return !items.isEmpty() && std::all_of(items.begin(), items.end(), [&](QAction *a) {
            return a->isEnabled() == enabled;
        });
    };
    LHBaseDirectoryDisplayViewController *visible = pane->currentVisibleChildViewController();
    pane->menuNeedsUpdate(menu);
    QVERIFY(allEnabled(visible->shouldDisplayArrangeFilesBySubmenu(menu)));
    QCOMPARE(pane->validateArrangeFilesPullDownButton(&button),
             visible->shouldDisplayArrangeFilesBySubmenu(menu));

    // The policy is set on the pane but answered by the view, so the pane has to pass it down. The
    // items take the new state when the menu is updated again.
    pane->setCanArrangeFilesUsingArrangeFilesByPolicy(false);
    QVERIFY(!visible->shouldDisplayArrangeFilesBySubmenu(menu));
    pane->menuNeedsUpdate(menu);
    QVERIFY(allEnabled(false));
    QVERIFY(!pane->validateArrangeFilesPullDownButton(&button));

    // Detached: the button no longer sends to the pane.
    pane->setArrangeFilesPullDownButton(nullptr);
    QVERIFY(!button.target());
}

void TestPaneControls::sharePopUp()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"x.txt"_qs));
    const auto pane = showPane(folder.folderURL(), 1);
    QVERIFY(pane);
    SharingList list;
    list.urls = {folder.url(u"x.txt"_qs)};
    pane->setListViewController(&list);
    pane->setViewType(1);
    LHSharingServiceChooserPopUpButton button;
    pane->setSharePopUpButton(&button);
    QCOMPARE(button.delegate(), pane.get());
    QCOMPARE(button.target(), pane.get());
    QCOMPARE(pane->URLsForSharingServiceChooserPopUpButton(&button), list.urls);
    pane->setCanShareFiles(false);
    QVERIFY(pane->URLsForSharingServiceChooserPopUpButton(&button).isEmpty());

    LHSharingServiceChooserPopUpButton other;
    pane->setSharePopUpButton(&other);
    QVERIFY(!button.delegate());
    QCOMPARE(other.delegate(), pane.get());
    // Nothing chosen, or not a share pop-up: nothing happens.
    pane->shareAction(&other);
    // The sender is just a QObject here. The action has to check what it got before using it as a
    // button.
    pane->shareAction(this);
    pane->setViewType(0);
    pane->setListViewController(nullptr);
}

void TestPaneControls::pathBarDrops_data()
{
    // An empty target stands for the free space beside the components. The last column names the
    // path that must exist after the drop and is used in the accepted rows alone.
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("arrives");
    QTest::newRow("move") << u"x/file.txt"_qs << u"x/abc"_qs << false << true
                          << u"x/abc/file.txt"_qs;
    QTest::newRow("copy with Ctrl")
        << u"x/file.txt"_qs << u"x/abc"_qs << true << true << u"x/abc/file.txt"_qs;
    QTest::newRow("right of the last component")
        << u"x/file.txt"_qs << QString() << false << false << QString();
    // Folder x holds x/abc, so the drop would put x inside itself. It is refused with and without
    // Ctrl, since a copy into itself has the same problem.
    QTest::newRow("folder onto a component inside it, move")
        << u"x"_qs << u"x/abc"_qs << false << false << QString();
    QTest::newRow("folder onto a component inside it, copy")
        << u"x"_qs << u"x/abc"_qs << true << false << QString();
    QTest::newRow("folder onto itself") << u"x/abc"_qs << u"x/abc"_qs << true << false << QString();
    // The text "x/ab" begins "x/abc", yet neither folder lies in the other. A test for containment
    // that compares bare text would refuse this drop; whole path components have to be compared.
    // The file inside the moved folder shows that its contents came along.
    QTest::newRow("x/ab onto x/abc")
        << u"x/ab"_qs << u"x/abc"_qs << false << true << u"x/abc/ab/inside.txt"_qs;
}

void TestPaneControls::pathBarDrops()
{
    QFETCH(QString, dragged);
    QFETCH(QString, target);
    QFETCH(bool, ctrl);
    QFETCH(bool, accepted);
    QFETCH(QString, arrives);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"x/file.txt"_qs, "text"));
    QVERIFY(folder.file(u"x/ab/inside.txt"_qs));
    QVERIFY(folder.file(u"x/abc/y/z.txt"_qs));
    const auto pane = showPane(folder.folderURL(u"x/abc/y"_qs), 1);
    QVERIFY(pane);
    LHPathControl pathControl;
    pathControl.resize(1600, 40);
    pane->setPathControl(&pathControl);
    pane->setCurrentDirectoryURL(pane->currentDirectoryURL());
    pathControl.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pathControl));
    QPoint point;
    const QList<LHPathControlItem> items = pathControl.pathItems();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QToolButton *button = pathControl.buttonForPathItemAtIndex(i);
        // The components are laid out later. The loop waits for each in turn, so those left of the
        // target have their width before its centre is taken.
        QVERIFY(fixtures::waitUntil([&] { return button->width() > 1; }));
        if (!target.isEmpty() && pathOf(items.at(i).URL) == folder.path(target))
            point = button->geometry().center();
    }
    if (target.isEmpty())
        point = QPoint(pathControl.width() - 5, pathControl.height() / 2);
    QVERIFY(!point.isNull());

    QMimeData data;
    // Two of the three URLs cannot be dropped: one is no local file, the other names nothing on
    // disk. They must not spoil the drop of the first.
    data.setUrls({folder.url(dragged), QUrl(u"http://example.com/a"_qs),
                  QUrl::fromLocalFile(folder.path(u"nothing-here"_qs))});
    const Qt::KeyboardModifiers modifiers = ctrl ? Qt::ControlModifier : Qt::NoModifier;
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(&pathControl, &enter);
    // Entering is accepted in each row, even over a component that will refuse. The verdict falls
    // at the drop.
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), ctrl ? Qt::CopyAction : Qt::MoveAction);
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(&pathControl, &drop);
    QCOMPARE(drop.isAccepted(), accepted);
    if (!accepted) {
        QVERIFY(QFileInfo::exists(folder.path(dragged)));
        return;
    }
    // The work goes on after the event has been answered, hence the generous limit. In the second
    // wait one comparison serves both cases: with Ctrl the original must exist, without it the
    // wait lasts until the original is gone.
    QVERIFY(fixtures::waitUntil([&] { return QFileInfo::exists(folder.path(arrives)); },
                                std::chrono::seconds(20)));
    // A copy leaves the original, a move takes it.
    QVERIFY(fixtures::waitUntil([&] { return QFileInfo::exists(folder.path(dragged)) == ctrl; },
                                std::chrono::seconds(20)));
}

void TestPaneControls::documentsAreNumberedAndAnnounced()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.folder(u"docs"_qs));
    QList<QUrl> made;
    // Runs one creation to its end. Comparing with the count before makes each call wait for its
    // own callback and not for an earlier one.
    const auto create = [&](const QString &type) {
        const qsizetype before = made.size();
        Pane::createNewTextDocumentOfTypeAndOpenIt(
            type, folder.folderURL(u"docs"_qs), [&](const QUrl &url, const platform::Error &error) {
                QVERIFY(platform::isMainThread());
                QVERIFY(!error);
                made.append(url);
            });
        return fixtures::waitUntil([&] { return made.size() == before + 1; });
    };
    QVERIFY(create(u"txt"_qs));
    QVERIFY(create(u"txt"_qs));
    QCOMPARE(made.at(0).fileName(), u"Untitled.txt"_qs);
    QCOMPARE(made.at(1).fileName(), u"Untitled 2.txt"_qs);

    // Another pane on the folder shows the package as it is announced.
    const auto pane = showPane(folder.folderURL(u"docs"_qs), 2);
    QVERIFY(pane);
    // The type is given in capitals and the extension comes out in small letters. The two text
    // files do not use up the name, as their extension differs, so no number is added.
    QVERIFY(create(u"RTFD"_qs));
    QVERIFY(made.at(2).path().endsWith(u"/Untitled.rtfd/"_qs));
    QVERIFY(fixtures::waitForItems(pane->iconViewController(), 3));
    QVERIFY(std::any_of(m_announced.begin(), m_announced.end(), [&](const Announcement &a) {
        return a.url == made.at(2) && a.isDirectory;
    }));
    QCOMPARE(documentContents(pathOf(made.at(2))).value(u"/TXT.rtf"_qs),
             lhfmak_emptyRichTextDocumentData());
}

void TestPaneControls::unsupportedDocumentTypeBeeps()
{
    fixtures::TestFolder folder;
    // Atomic, so the count holds whichever thread the handler is called on.
    std::atomic<int> beeps = 0;
    platform::setBeepHandlerForTesting([&] { ++beeps; });
    bool called = false;
    Pane::createNewTextDocumentOfTypeAndOpenIt(
        u"pdf"_qs, folder.folderURL(),
        [&](const QUrl &, const platform::Error &) { called = true; });
    QVERIFY(fixtures::waitUntil([&] { return beeps.load() == 1; }));
    // Whatever was queued after it on the main queue has run by now.
    bool later = false;
    Pane::createNewTextDocumentOfTypeAndOpenIt(
        u"md"_qs, folder.folderURL(), [&](const QUrl &, const platform::Error &) { later = true; });
    QVERIFY(fixtures::waitUntil([&] { return later; }));
    QVERIFY(!called);
    // The handler refers to a local counter, so it has to go before the function ends.
    platform::setBeepHandlerForTesting({});
}

void TestPaneControls::synchronousCreatorsWriteTheHelpersDocuments_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<quint64>("options");
    QTest::newRow("plain text") << u"txt"_qs << quint64(0);
    QTest::newRow("plain text, atomic") << u"txt"_qs << quint64(Pane::DataWritingAtomic);
    QTest::newRow("rich text, exclusive")
        << u"rtf"_qs << quint64(Pane::DataWritingWithoutOverwriting);
    QTest::newRow("rich text, atomic") << u"rtf"_qs << quint64(Pane::DataWritingAtomic);
    QTest::newRow("package") << u"rtfd"_qs << quint64(0);
    QTest::newRow("package, exclusive")
        << u"rtfd"_qs << quint64(Pane::DataWritingWithoutOverwriting);
}

void TestPaneControls::synchronousCreatorsWriteTheHelpersDocuments()
{
    QFETCH(QString, type);
    QFETCH(quint64, options);
    fixtures::TestFolder folder;
    QVERIFY(folder.folder(u"helper"_qs));
    QUrl helperURL;
    // The helper's document serves as the model, so no expected bytes are written down here. Its
    // URL is read straight after the call, which relies on the callback having run by then.
    createNewTextDocumentOfTypeInDirectory(
        type, folder.folderURL(u"helper"_qs),
        [&](const QUrl &url, const platform::Error &) { helperURL = url; });
    QVERIFY(!helperURL.isEmpty());

    const QUrl target = folder.url(u"saved."_qs + type);
    platform::Error error;
    bool ok = false;
    if (type == u"txt"_qs)
        ok = Pane::createNewPlainTextDocumentAtURL(target, options, &error);
    else if (type == u"rtf"_qs)
        ok = Pane::createNewRichTextDocumentAtURL(target, options, &error);
    else
        ok = Pane::createNewRichTextFormatDirectoryDocumentAtURL(target, options, &error);
    QVERIFY(ok);
    QVERIFY(!error);
    QCOMPARE(documentContents(target.toLocalFile()), documentContents(pathOf(helperURL)));
    // Nothing left beside it.
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size(),
             2);

    const bool package = type == u"rtfd"_qs;
    // A package is announced with a folder URL, which ends in a slash, and a file with a URL that
    // has none. QUrl tells the two apart, so the expected URL has to follow the type.
    const QUrl announcedURL = package ? fixtures::folderURL(target.toLocalFile()) : target;
    QVERIFY(fixtures::waitUntil([&] {
        return std::any_of(m_announced.begin(), m_announced.end(), [&](const Announcement &a) {
            return a.url == announcedURL && a.isDirectory == package;
        });
    }));
}

void TestPaneControls::writingOptions()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"kept.txt"_qs, "keep me"));
    QVERIFY(folder.file(u"kept.rtfd/TXT.rtf"_qs, "keep me"));
    platform::Error error;
    // Without overwriting: refused, nothing touched, nothing announced.
    QVERIFY(!Pane::createNewPlainTextDocumentAtURL(folder.url(u"kept.txt"_qs),
                                                   Pane::DataWritingWithoutOverwriting, &error));
    QVERIFY(error);
    QCOMPARE(contentsOf(folder.path(u"kept.txt"_qs)), QByteArray("keep me"));
    // Emptied, or the check below would pass on the error of the first call.
    error = {};
    QVERIFY(!Pane::createNewRichTextFormatDirectoryDocumentAtURL(
        folder.url(u"kept.rtfd"_qs), Pane::DataWritingWithoutOverwriting, &error));
    QVERIFY(error);
    QCOMPARE(contentsOf(folder.path(u"kept.rtfd/TXT.rtf"_qs)), QByteArray("keep me"));

    // Atomic: replaced whole (the save panel asked).
    QVERIFY(Pane::createNewRichTextDocumentAtURL(folder.url(u"kept.txt"_qs),
                                                 Pane::DataWritingAtomic, &error));
    // The content follows the creator that was called, not the name: kept.txt now holds rich text.
    QCOMPARE(contentsOf(folder.path(u"kept.txt"_qs)), lhfmak_emptyRichTextDocumentData());
    QVERIFY(Pane::createNewRichTextFormatDirectoryDocumentAtURL(folder.url(u"kept.rtfd"_qs),
                                                                Pane::DataWritingAtomic, &error));
    QCOMPARE(contentsOf(folder.path(u"kept.rtfd/TXT.rtf"_qs)), lhfmak_emptyRichTextDocumentData());

    // A folder that does not exist: an error, no event.
    m_announced.clear();
    QVERIFY(!Pane::createNewPlainTextDocumentAtURL(folder.url(u"missing/a.txt"_qs), 0, &error));
    QVERIFY(error);
    QCoreApplication::processEvents();
    QVERIFY(std::none_of(m_announced.begin(), m_announced.end(), [&](const Announcement &a) {
        return a.url == folder.url(u"missing/a.txt"_qs);
    }));
    // Still kept.txt and kept.rtfd: neither the missing folder nor a temporary file was made.
    QCOMPARE(QDir(folder.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                 .size(),
             2);
}

void TestPaneControls::packageIsWrittenInAFolderNamedByBytes_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::newRow("a new package") << false;
    QTest::newRow("over a package there") << true;
}

void TestPaneControls::packageIsWrittenInAFolderNamedByBytes()
{
    QFETCH(bool, replacing);
    fixtures::ByteNamedFolder root;
    QVERIFY(root.isValid());
    // The byte E9 on its own is not valid UTF-8, so a name converted to text and back the ordinary
    // way would come out different. In the longer literals the slash ends the hex escape, which
    // would otherwise swallow hex digits that follow.
    QVERIFY(root.makeFolder("caf\xe9"));
    if (replacing) {
        QVERIFY(root.makeFolder("caf\xe9/new.rtfd"));
        QVERIFY(root.writeFile("caf\xe9/new.rtfd/TXT.rtf", "old"));
        // Not part of a new package. It has to be gone afterwards, which tells a replacement from
        // writing into the old folder.
        QVERIFY(root.writeFile("caf\xe9/new.rtfd/old.png", "old"));
    }
    platform::Error error;
    QVERIFY2(
        Pane::createNewRichTextFormatDirectoryDocumentAtURL(
            QUrl::fromLocalFile(root.path("caf\xe9/new.rtfd")), Pane::DataWritingAtomic, &error),
        qPrintable(error.localizedDescription()));
    QCOMPARE(fixtures::readFile(root.path("caf\xe9/new.rtfd/TXT.rtf")),
             lhfmak_emptyRichTextDocumentData());
    QVERIFY(fixtures::readFile(root.path("caf\xe9/new.rtfd/old.png"), "<missing>") == "<missing>");
    // Nothing was made in a folder of another name, nor left beside the package.
    const auto namesIn = [](const QByteArray &folder) {
        // Reads the names as raw bytes with readdir, since QDir would turn them into QString first
        // and could hide the very difference looked for.
        QList<QByteArray> names;
        if (DIR *dir = ::opendir(folder.constData())) {
            while (const dirent *entry = ::readdir(dir)) {
                if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                    names.append(entry->d_name);
            }
            ::closedir(dir);
        }
        return names;
    };
    QCOMPARE(namesIn(root.bytes()), QList<QByteArray> {"caf\xe9"});
    QCOMPARE(namesIn(root.bytes() + "/caf\xe9"), QList<QByteArray> {"new.rtfd"});
}

void TestPaneControls::statusText_data()
{
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<QString>("text");
    // A count of -1 stands for no count, and either one missing leaves the text empty.
    QTest::newRow("no count shown") << qint64(-1) << qint64(2) << QString();
    QTest::newRow("no count selected") << qint64(5) << qint64(-1) << QString();
    QTest::newRow("two of five") << qint64(5) << qint64(2) << u"2 of 5 selected"_qs;
    QTest::newRow("one item") << qint64(1) << qint64(0) << u"1 item"_qs;
    QTest::newRow("empty folder") << qint64(0) << qint64(0) << u"0 items"_qs;
    QTest::newRow("five items") << qint64(5) << qint64(0) << u"5 items"_qs;
}

void TestPaneControls::statusText()
{
    QFETCH(qint64, shown);
    QFETCH(qint64, selected);
    QFETCH(QString, text);
    fixtures::TestFolder folder;
    Pane unloaded(folder.folderURL());
    QCOMPARE(unloaded.selectionStatusDisplayString(), QString());
    const auto pane = showPane(folder.folderURL(), 0);
    QVERIFY(pane);
    StubDisplayController list;
    pane->setListViewController(&list);
    pane->setViewType(1);
    // Puts a text there first. In the rows that expect none, the second call has to clear "7 of 7
    // selected", not just leave an empty text alone.
    list._updateStatusDisplayStringWithNumberOfItems(7, 7);
    list._updateStatusDisplayStringWithNumberOfItems(shown, selected);
    QCOMPARE(pane->selectionStatusDisplayString(), text);
    pane->setViewType(0);
    pane->setListViewController(nullptr);
}

void TestPaneControls::zoom()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(u"x.txt"_qs));
    Pane unloaded(folder.folderURL());
    // There is no grid yet to take the value: the call neither loads the view nor keeps 0.9 for
    // later.
    unloaded.setZoomValue(0.9);
    QVERIFY(!unloaded.isViewLoaded());
    QCOMPARE(unloaded.zoomValue(), 0.0);

    const auto pane = showPane(folder.folderURL(), 1);
    QVERIFY(pane);
    QSignalSpy zooms(pane.get(), &Pane::zoomValueChanged);
    LHImageBrowserCollectionView *grid = pane->iconViewController()->imageBrowserView();
    pane->setZoomValue(0.5);
    QCOMPARE(grid->zoomValue(), 0.5);
    QCOMPARE(zooms.size(), 1);
    // The grid resizes its cells by itself: the pane's observers hear of the new zoom.
    const QSizeF size = grid->itemSize();
    // Scales both sides by 1.3 directly on the grid, past the pane. The zoom follows from the item
    // size, so it moves away from 0.5 and the signal comes a second time.
    grid->setItemSize(QSizeF(size.width() * 1.3, size.height() * 1.3));
    QVERIFY(grid->zoomValue() != 0.5);
    QCOMPARE(zooms.size(), 2);
    QCOMPARE(zooms.last().first().toDouble(), grid->zoomValue());
    QCOMPARE(pane->zoomValue(), grid->zoomValue());
}

void TestPaneControls::selectingBeforeTheViewLoads()
{
    fixtures::TestFolder folder;
    for (const QString &name : {u"a.txt"_qs, u"b.txt"_qs, u"c.txt"_qs})
        QVERIFY(folder.file(name));
    Pane pane(folder.folderURL());
    QVERIFY(!pane.attemptToSelectURLs({}));
    // Accepted although no item is loaded: the pane holds the request until the folder has been
    // listed.
    QVERIFY(pane.attemptToSelectURLs({folder.url(u"b.txt"_qs), folder.url(u"c.txt"_qs)}));
    pane.view()->resize(640, 480);
    pane.view()->show();
    LHFileManagerImageBrowserViewController *icon = pane.iconViewController();
    QVERIFY(fixtures::waitForItems(icon, 3));
    QVERIFY(fixtures::waitUntil([&] { return icon->selectedItems().size() == 2; }));
    // With the items there the request is carried out within the call, and it replaces the earlier
    // two instead of adding to them.
    QVERIFY(pane.attemptToSelectURLs({folder.url(u"a.txt"_qs)}));
    QCOMPARE(icon->selectedItems().size(), 1);
    QCOMPARE(icon->selectedItems().first()->fileURL().fileName(), u"a.txt"_qs);
}

QTEST_MAIN(TestPaneControls)
#include "tst_lhfilemanagerviewcontrollercontrols.moc"
