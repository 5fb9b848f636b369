// The folder views' context menu, prepared for real files (a temporary folder) and fixture
// applications, with a delegate that records what it was asked.
#include "filemanager/display/LHFileMenu.h"
#include "filemanager/display/LHFinderTagKit.h"

#include "platform/desktop/Clipboard.h"
#include "platform/thumbnails/FileIcons.h"

#include "support/DesktopFixture.h"
#include "support/TestFolder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMimeDatabase>
#include <QTest>

#include <map>

namespace {

using Type = LHFileMenuActionType;

// Builds folder context menus over real files, a clipboard and two fixture applications, and reads
// back what a user would see. This delegate holds the answers a test sets and logs most questions.
// A test gives it to a menu and calls menuNeedsUpdate() or opens the menu; the menu then asks the
// delegate, weighs the answers against the files, and the test finds items by action type. The
// menu keeps the delegate's address, so tests declare the delegate before the menu. Changed
// answers take effect at the next update.
class RecordingDelegate : public LHFileMenuDelegate
{
public:
    // The answers; nullopt where the delegate does not answer.
    std::optional<bool> displayMenu;
    // An empty list and nullopt differ: the first says that no files are selected, the second
    // leaves the choice to the files passed to the pop-up call.
    std::optional<QList<QUrl>> targets;
    // Answers by action type. An entry here wins over answerAllItems.
    std::map<qint64, bool> itemAnswers;
    // The answer for types without an entry of their own. Setting it to true takes the delegate
    // out of the question, so an item that is hidden is hidden for another reason.
    std::optional<bool> answerAllItems;
    std::optional<bool> newDocument;
    std::optional<bool> arrangeBy;
    std::optional<QStringList> preselectedTags;
    // New titles by action type. While this is empty the delegate gives no answer on titles at
    // all.
    std::map<qint64, QString> retitled;

    // The questions in the order they came. The two submenu questions and the fetching of a new
    // title are not logged, so a comparison with this list says nothing about them.
    QStringList asked;

    std::optional<bool> shouldDisplayFileMenu(LHFileMenu *) override
    {
        asked.append(QStringLiteral("shouldDisplayFileMenu"));
        return displayMenu;
    }
    std::optional<QStringList> preselectedFinderTagTypesForFinderTagMenuItem(LHFileMenu *) override
    {
        asked.append(QStringLiteral("preselectedFinderTagTypes"));
        return preselectedTags;
    }
    std::optional<bool> shouldUpdateMenuItemTitleForActionType(qint64 type, const QString &,
                                                               LHFileMenu *) override
    {
        asked.append(QStringLiteral("shouldUpdateMenuItemTitle"));
        // Three outcomes: nothing retitled gives no answer; otherwise yes for the types in the map
        // and no for the others. With just ShowInFinder in it, GetInfo gets a no and keeps its own
        // title.
        if (retitled.empty())
            return std::nullopt;
        return retitled.count(type) > 0;
    }
    QString updateMenuItemTitleForActionType(qint64 type, LHFileMenu *) override
    {
        // at() throws for a type that is not in the map, so the menu may ask for a title only
        // after a yes to the question above.
        return retitled.at(type);
    }
    std::optional<QList<QUrl>> updateFileURLsForOpenWithContext(LHFileMenu *) override
    {
        asked.append(QStringLiteral("updateFileURLsForOpenWithContext"));
        return targets;
    }
    std::optional<bool> shouldDisplayMenuItemForActionType(qint64 type, LHFileMenu *) override
    {
        asked.append(QStringLiteral("shouldDisplayMenuItemForActionType"));
        const auto it = itemAnswers.find(type);
        // With Copy set to false and answerAllItems true, Copy gets false and Paste true; with
        // neither set, the result is nullopt.
        return it != itemAnswers.end() ? std::optional<bool>(it->second) : answerAllItems;
    }
    std::optional<bool> shouldDisplayCreateNewDocumentSubmenu(LHFileMenu *) override
    {
        return newDocument;
    }
    std::optional<bool> shouldDisplayArrangeFilesBySubmenu(LHFileMenu *) override
    {
        return arrangeBy;
    }
};

// What a user sees of an item as the menu opens: shown with its title, or hidden.
struct Seen
{
    // Taken from the menu's own hidden state, not from QAction::isVisible(). An alternate waiting
    // for Alt counts as shown here although Qt does not display it.
    bool shown;
    QString title;
    bool alternate;
};

} // namespace

// initTestCase() runs once and sets up what the tests share; init() runs before each test and each
// data row.
class TestLHFileMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void oneSelectedFile();
    void threeSelectedFolders();
    void onePackage();
    void openWithNeedsFilesThatOneApplicationOpens_data();
    void openWithNeedsFilesThatOneApplicationOpens();
    void pasteNeedsFilesOnTheClipboard_data();
    void pasteNeedsFilesOnTheClipboard();
    void delegateHidingTheWholeMenu();
    void newWindowsFirst();
    void shareIsAlwaysHidden();
    void delegateHidesWhatTheFilesAllow();
    void delegateTitlesAndTags();
    void backgroundMenuSubmenus();
    void newDocumentKindsShowTheirTypesIcons();
    void popUpEntryPointGivesTheTargets();
    void altShowsTheAlternates();
    void menuShownWhileOpen();

private:
    // Reads an item's state by its action type. A type without an item gives shown as false and an
    // empty title, so a missing item and a hidden one look alike but for the title.
    Seen seen(LHFileMenu &menu, qint64 type) const
    {
        QAction *item = menu.menuItemForActionType(type);
        return {item && !menu.isItemHidden(item), item ? item->text() : QString(),
                menu.isItemMarkedAsAlternate(item)};
    }
    // Makes the selection menu and prepares it without opening it. The targets are set before
    // menuNeedsUpdate(), which asks for them. The delegate stays the caller's: a test may change
    // its answers and call menuNeedsUpdate() again on the same menu.
    std::unique_ptr<LHFileMenu> prepared(RecordingDelegate &delegate, const QList<QUrl> &targets)
    {
        std::unique_ptr<LHFileMenu> menu(LHFileMenu::makeSelectedItemsRightClickMenu());
        delegate.targets = targets;
        menu->setFileMenuDelegate(&delegate);
        menu->menuNeedsUpdate();
        return menu;
    }
    void putOnClipboard(const QList<QUrl> &urls)
    {
        if (urls.isEmpty())
            QGuiApplication::clipboard()->clear();
        else
            QVERIFY(platform::Clipboard::general()->writeFileURLs(urls));
    }
    QUrl url(const QString &name) const
    {
        // A trailing slash in the test's name asks for the folder form: "one/" gives
        // folderURL("one"), "a.txt" gives url("a.txt").
        return name.endsWith(u'/') ? m_files.folderURL(name.chopped(1)) : m_files.url(name);
    }
    QList<QUrl> urls(const QStringList &names) const
    {
        QList<QUrl> result;
        for (const QString &name : names)
            result.append(url(name));
        return result;
    }

    DesktopFixture m_desktop;
    // Filled once and shared by the tests, which point menus at the files but do not change them.
    fixtures::TestFolder m_files;
};

void TestLHFileMenu::initTestCase()
{
    // Sends QStandardPaths to its test locations, away from the user's own settings and data.
    QStandardPaths::setTestModeEnabled(true);
    // The system's icon theme, found before the fixture's data folders hide it: the new-document
    // kinds show their types' icons.
    platform::FileIcons::ensureIconTheme();
    QVERIFY(m_desktop.isValid());
    // From here on the environment points at the fixture's applications, so this has to come
    // before menus look for programs.
    m_desktop.exportEnvironment();
    // Editor takes text alone and Viewer takes text and PNG images, so a text file together with
    // an image has exactly one application in common.
    m_desktop.addApplication("editor.desktop", "Editor", {"text/plain"});
    m_desktop.addApplication("viewer.desktop", "Viewer", {"text/plain", "image/png"});
    QVERIFY(m_desktop.updateDatabases());
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.png"})
        QVERIFY(m_files.file(QString::fromLatin1(name), "x"));
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. Neither the name nor the bytes should suggest a type that one of the applications
    // opens.
    QVERIFY(m_files.file(QStringLiteral("e.qbunknown"), QByteArray("\x00\x01\xfe\xff", 4)));
    // Report.rtfd is a folder on disk like the others; its extension makes the menu treat it as a
    // package.
    for (const char *name : {"one", "two", "three", "Report.rtfd"})
        QVERIFY(m_files.folder(QString::fromLatin1(name)));
    // Symbolic links stand in for aliases. QFile::link() takes the existing file first and the new
    // link second.
    QVERIFY(QFile::link(m_files.path("a.txt"), m_files.path("alias.txt")));
    QVERIFY(QFile::link(m_files.path("one"), m_files.path("alias folder")));
}

void TestLHFileMenu::init()
{
    // The clipboard outlives a test. Without this, files left by one test would make Paste and
    // Move Here appear in the next.
    putOnClipboard({});
}

void TestLHFileMenu::oneSelectedFile()
{
    putOnClipboard({url("b.txt")});
    RecordingDelegate delegate;
    auto menu = prepared(delegate, {url("a.txt")});
    // One target and one file on the clipboard: Copy, Compress and Rename carry no count, and the
    // clipboard items say "Item". The two counts are separate, as b.txt is on the clipboard while
    // a.txt is selected.
    const std::map<qint64, QString> titles = {
        {LHFileMenuActionTypeCopy, "Copy"},
        {LHFileMenuActionTypeCompress, "Compress"},
        {LHFileMenuActionTypeRename, "Rename"},
        {LHFileMenuActionTypeCopyAsPathNames, "Copy as Pathname"},
        {LHFileMenuActionTypePaste, "Paste Item"},
        {LHFileMenuActionTypeMoveHere, "Move Item Here"},
    };
    for (const auto &[type, title] : titles) {
        QCOMPARE(seen(*menu, type).title, title);
        QVERIFY2(seen(*menu, type).shown, qPrintable(title));
    }
    QVERIFY(seen(*menu, LHFileMenuActionTypeOpen).shown);
    QVERIFY(seen(*menu, LHFileMenuActionTypeOpenWith).shown);
    QVERIFY(seen(*menu, LHFileMenuActionTypeDuplicate).shown);
    // Both alternates passed the shown check above too: being an alternate is a matter of when Qt
    // displays the item, not of whether it applies.
    QVERIFY(seen(*menu, LHFileMenuActionTypeCopyAsPathNames).alternate);
    QVERIFY(seen(*menu, LHFileMenuActionTypeMoveHere).alternate);
    // Each of these needs something a single plain file is not: a package, a folder, or more than
    // one item.
    for (qint64 type :
         {LHFileMenuActionTypeShowPackageContents, LHFileMenuActionTypeOpenInNewTab,
          LHFileMenuActionTypeOpenInNewWindow, LHFileMenuActionTypeNewFolderWithSelection})
        QVERIFY2(!seen(*menu, type).shown, qPrintable(seen(*menu, type).title));
    // The open-with submenu is for the same file.
    QCOMPARE(menu->openWithApplicationListMenu()->fileURLSForContext(), {url("a.txt")});
}

void TestLHFileMenu::threeSelectedFolders()
{
    RecordingDelegate delegate;
    auto menu = prepared(delegate, urls({"one/", "two/", "three/"}));
    // Several folders do not open in place; they are offered as tabs or windows instead.
    QVERIFY(!seen(*menu, LHFileMenuActionTypeOpen).shown);
    QVERIFY(!seen(*menu, LHFileMenuActionTypeShowPackageContents).shown);
    QVERIFY(!seen(*menu, LHFileMenuActionTypeOpenWith).shown);
    const Seen tabs = seen(*menu, LHFileMenuActionTypeOpenInNewTab);
    const Seen windows = seen(*menu, LHFileMenuActionTypeOpenInNewWindow);
    QVERIFY(tabs.shown && !tabs.alternate);
    QCOMPARE(tabs.title, QStringLiteral("Open in New Tabs"));
    // The window item applies to the folders but waits behind the tab item, so it is both shown
    // and an alternate.
    QVERIFY(windows.shown && windows.alternate);
    QCOMPARE(windows.title, QStringLiteral("Open in New Windows"));
    QCOMPARE(seen(*menu, LHFileMenuActionTypeNewFolderWithSelection).title,
             QStringLiteral("New Folder with Selection (3 Items)"));
    QVERIFY(seen(*menu, LHFileMenuActionTypeNewFolderWithSelection).shown);
    QCOMPARE(seen(*menu, LHFileMenuActionTypeCopy).title, QStringLiteral("Copy 3 Items"));
    QCOMPARE(seen(*menu, LHFileMenuActionTypeRename).title, QStringLiteral("Rename 3 Items..."));
    QCOMPARE(seen(*menu, LHFileMenuActionTypeCopyAsPathNames).title,
             QStringLiteral("Copy 3 Items as Pathnames"));
    // Qt shows the alternate only while Alt is held.
    QVERIFY(menu->menuItemForActionType(LHFileMenuActionTypeOpenInNewTab)->isVisible());
    QVERIFY(!menu->menuItemForActionType(LHFileMenuActionTypeOpenInNewWindow)->isVisible());

    // One folder opens, and still offers tabs and windows.
    delegate.targets = urls({"one/"});
    // The same menu is prepared again. Titles have to go back to the singular, and New Folder with
    // Selection has to disappear, since one item is not enough for it.
    menu->menuNeedsUpdate();
    QVERIFY(seen(*menu, LHFileMenuActionTypeOpen).shown);
    QVERIFY(!seen(*menu, LHFileMenuActionTypeShowPackageContents).shown);
    QCOMPARE(seen(*menu, LHFileMenuActionTypeOpenInNewTab).title,
             QStringLiteral("Open in New Tab"));
    QVERIFY(seen(*menu, LHFileMenuActionTypeOpenInNewWindow).shown);
    QVERIFY(!seen(*menu, LHFileMenuActionTypeNewFolderWithSelection).shown);
}

void TestLHFileMenu::onePackage()
{
    RecordingDelegate delegate;
    auto menu = prepared(delegate, urls({"Report.rtfd/"}));
    QVERIFY(seen(*menu, LHFileMenuActionTypeOpen).shown);
    QVERIFY(seen(*menu, LHFileMenuActionTypeShowPackageContents).shown);
    // A package is a folder on disk, yet it opens like a document, so it gets neither tabs nor
    // windows.
    QVERIFY(!seen(*menu, LHFileMenuActionTypeOpenInNewTab).shown);
    QVERIFY(!seen(*menu, LHFileMenuActionTypeOpenInNewWindow).shown);
    // With its primary hidden too, the window item must not stay marked as an alternate.
    QVERIFY(!seen(*menu, LHFileMenuActionTypeOpenInNewWindow).alternate);
    // A package with another file shows no package contents.
    delegate.targets = urls({"Report.rtfd/", "a.txt"});
    menu->menuNeedsUpdate();
    // Open stays for a package with a file, unlike for three plain folders.
    QVERIFY(seen(*menu, LHFileMenuActionTypeOpen).shown);
    QVERIFY(!seen(*menu, LHFileMenuActionTypeShowPackageContents).shown);
}

// The submenu needs files that one application can open together, and a single target that does
// not qualify hides it for the whole selection.
void TestLHFileMenu::openWithNeedsFilesThatOneApplicationOpens_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("shown");
    QTest::newRow("a text file") << QStringList {"a.txt"} << true;
    // Viewer opens both; Editor, which has no image type, cannot be what makes this row pass.
    QTest::newRow("a text file and an image") << QStringList {"a.txt", "d.png"} << true;
    QTest::newRow("three text files") << QStringList {"a.txt", "b.txt", "c.txt"} << true;
    QTest::newRow("an alias") << QStringList {"alias.txt"} << false;
    // a.txt alone would show the item, so it is the link beside it that hides it.
    QTest::newRow("a file and an alias") << QStringList {"a.txt", "alias.txt"} << false;
    QTest::newRow("a file and a folder") << QStringList {"a.txt", "one/"} << false;
    QTest::newRow("an alias of a folder") << QStringList {"alias folder"} << false;
    QTest::newRow("a file nothing opens") << QStringList {"e.qbunknown"} << false;
    QTest::newRow("a package") << QStringList {"Report.rtfd/"} << false;
}

void TestLHFileMenu::openWithNeedsFilesThatOneApplicationOpens()
{
    QFETCH(QStringList, names);
    QFETCH(bool, shown);
    RecordingDelegate delegate;
    // With a yes for every item, a hidden Open With can be put down to the files alone.
    delegate.answerAllItems = true;
    auto menu = prepared(delegate, urls(names));
    QCOMPARE(seen(*menu, LHFileMenuActionTypeOpenWith).shown, shown);
}

void TestLHFileMenu::pasteNeedsFilesOnTheClipboard_data()
{
    QTest::addColumn<QStringList>("onClipboard");
    // Three states: a yes or a no given for Paste itself, or no entry, in which case Paste gets
    // the general yes that the test sets.
    QTest::addColumn<std::optional<bool>>("pasteAnswer");
    QTest::addColumn<bool>("pasteShown");
    QTest::addColumn<bool>("moveHereShown");
    QTest::addColumn<bool>("moveHereAlternate");
    QTest::addColumn<QString>("pasteTitle");
    QTest::addColumn<QString>("moveHereTitle");
    // The delegate's yes cannot bring Paste back when there is nothing to paste. The titles are
    // checked even though the items are hidden: they fall back to the form without a count.
    QTest::newRow("nothing, the delegate says yes")
        << QStringList() << std::optional<bool>(true) << false << false << false << "Paste"
        << "Move Here";
    QTest::newRow("one file") << QStringList {"a.txt"} << std::optional<bool>() << true << true
                              << true << "Paste Item"
                              << "Move Item Here";
    // The folder counts like a file, so two files and "one/" make 3 items.
    QTest::newRow("three files") << QStringList {"a.txt", "b.txt", "one/"} << std::optional<bool>()
                                 << true << true << true << "Paste 3 Items"
                                 << "Move 3 Items Here";
    // Move here without its primary is an ordinary item.
    QTest::newRow("two files, the delegate hides paste")
        << QStringList {"a.txt", "b.txt"} << std::optional<bool>(false) << false << true << false
        << "Paste 2 Items"
        << "Move 2 Items Here";
}

void TestLHFileMenu::pasteNeedsFilesOnTheClipboard()
{
    QFETCH(QStringList, onClipboard);
    QFETCH(std::optional<bool>, pasteAnswer);
    QFETCH(bool, pasteShown);
    QFETCH(bool, moveHereShown);
    QFETCH(bool, moveHereAlternate);
    QFETCH(QString, pasteTitle);
    QFETCH(QString, moveHereTitle);
    putOnClipboard(urls(onClipboard));
    RecordingDelegate delegate;
    delegate.answerAllItems = true;
    if (pasteAnswer)
        delegate.itemAnswers[LHFileMenuActionTypePaste] = *pasteAnswer;
    std::unique_ptr<LHFileMenu> menu(LHFileMenu::makeEmptySelectionRightClickMenu());
    // An empty list, not nullopt: the click was on the background, with no files selected.
    delegate.targets = QList<QUrl>();
    menu->setFileMenuDelegate(&delegate);
    menu->menuNeedsUpdate();
    const Seen paste = seen(*menu, LHFileMenuActionTypePaste);
    const Seen moveHere = seen(*menu, LHFileMenuActionTypeMoveHere);
    QCOMPARE(paste.shown, pasteShown);
    QCOMPARE(moveHere.shown, moveHereShown);
    QCOMPARE(moveHere.alternate, moveHereAlternate);
    QCOMPARE(paste.title, pasteTitle);
    QCOMPARE(moveHere.title, moveHereTitle);
    // Qt's own visibility follows from the two flags. With one file the item is shown but an
    // alternate, so it is out of sight; with Paste hidden by the delegate it is shown as an
    // ordinary item, so it is in sight.
    QCOMPARE(menu->menuItemForActionType(LHFileMenuActionTypeMoveHere)->isVisible(),
             moveHereShown && !moveHereAlternate);
}

void TestLHFileMenu::delegateHidingTheWholeMenu()
{
    putOnClipboard({url("a.txt")});
    RecordingDelegate delegate;
    delegate.displayMenu = false;
    // A yes for every single item, to show that the no for the whole menu outweighs it.
    delegate.answerAllItems = true;
    auto menu = prepared(delegate, {url("a.txt")});
    // The loop runs over the actions themselves, not over action types, so separators and items
    // with submenus have to be hidden as well.
    for (QAction *item : menu->actions()) {
        QVERIFY2(menu->isItemHidden(item), qPrintable(item->text()));
        QVERIFY(!item->isVisible());
    }
    // Nothing else was asked.
    QCOMPARE(delegate.asked, QStringList {"shouldDisplayFileMenu"});

    // Shown again the next time the delegate agrees.
    delegate.displayMenu = true;
    // Hiding the whole menu must leave nothing behind: one further update brings the items back on
    // the same menu.
    menu->menuNeedsUpdate();
    QVERIFY(seen(*menu, LHFileMenuActionTypeMoveToTrash).shown);
    QVERIFY(menu->menuItemForActionType(LHFileMenuActionTypeGetInfo)->isVisible());
}

void TestLHFileMenu::newWindowsFirst()
{
    RecordingDelegate delegate;
    auto menu = prepared(delegate, urls({"one/", "two/", "three/"}));
    QAction *tab = menu->menuItemForActionType(LHFileMenuActionTypeOpenInNewTab);
    QAction *window = menu->menuItemForActionType(LHFileMenuActionTypeOpenInNewWindow);
    // The change of places and roles happens in this call. The checks that follow come before the
    // next menuNeedsUpdate().
    menu->setOpenInNewTabsInsteadOfNewWindows(false);
    const QList<QAction *> items = menu->actions();
    // Side by side, with the window item directly before the tab item: an alternate stands right
    // after its primary.
    QCOMPARE(items.indexOf(window) + 1, items.indexOf(tab));
    QCOMPARE(menu->getAlternateVersionOfItemOrNil(window), tab);
    // The relation goes one way: a primary leads to its alternate, and an alternate has none of
    // its own.
    QVERIFY(!menu->getAlternateVersionOfItemOrNil(tab));
    QVERIFY(menu->isItemOneOfOurAlternates(tab));
    QVERIFY(menu->isItemMarkedAsAlternate(tab));

    // Preparing the menu works the alternate marks out again and must keep the new order of roles,
    // not fall back to tabs first.
    menu->menuNeedsUpdate();
    QVERIFY(seen(*menu, LHFileMenuActionTypeOpenInNewTab).alternate);
    QVERIFY(!seen(*menu, LHFileMenuActionTypeOpenInNewWindow).alternate);
    QVERIFY(window->isVisible() && !tab->isVisible());
    // And back: the tab item first again.
    menu->setOpenInNewTabsInsteadOfNewWindows(true);
    QCOMPARE(menu->actions().indexOf(tab) + 1, menu->actions().indexOf(window));
}

void TestLHFileMenu::shareIsAlwaysHidden()
{
    RecordingDelegate delegate;
    // Even a yes from the delegate does not show Share, and its submenu stays empty.
    delegate.answerAllItems = true;
    auto menu = prepared(delegate, urls({"a.txt", "d.png"}));
    QVERIFY(!seen(*menu, LHFileMenuActionTypeShare).shown);
    QVERIFY(menu->sharingServicesSubmenu()->actions().isEmpty());
}

void TestLHFileMenu::delegateHidesWhatTheFilesAllow()
{
    RecordingDelegate delegate;
    delegate.itemAnswers[LHFileMenuActionTypeCopy] = false;
    delegate.itemAnswers[LHFileMenuActionTypeMoveToTrash] = false;
    // Never shown while the files rule it out.
    delegate.itemAnswers[LHFileMenuActionTypeShowPackageContents] = true;
    auto menu = prepared(delegate, {url("a.txt")});
    QVERIFY(!seen(*menu, LHFileMenuActionTypeCopy).shown);
    QVERIFY(!seen(*menu, LHFileMenuActionTypeMoveToTrash).shown);
    QVERIFY(!seen(*menu, LHFileMenuActionTypeShowPackageContents).shown);
    // Copy as pathname without copy is an ordinary item, in sight.
    const Seen asPath = seen(*menu, LHFileMenuActionTypeCopyAsPathNames);
    // An alternate whose primary is hidden would have nothing to replace while Alt is held, so it
    // loses the mark and is displayed at once.
    QVERIFY(asPath.shown && !asPath.alternate);
    QVERIFY(menu->menuItemForActionType(LHFileMenuActionTypeCopyAsPathNames)->isVisible());
}

void TestLHFileMenu::delegateTitlesAndTags()
{
    RecordingDelegate delegate;
    // One title is enough to make the delegate answer for each type, so the untouched GetInfo
    // below tests the answer no.
    delegate.retitled[LHFileMenuActionTypeShowInFinder] = QStringLiteral("Reveal in Folder");
    delegate.preselectedTags = QStringList {"work", "Red"};
    auto menu = prepared(delegate, {url("a.txt")});
    QCOMPARE(seen(*menu, LHFileMenuActionTypeShowInFinder).title,
             QStringLiteral("Reveal in Folder"));
    QCOMPARE(seen(*menu, LHFileMenuActionTypeGetInfo).title, QStringLiteral("Get Info"));
    // The tags arrive in the delegate's order.
    QCOMPARE(menu->tagChooserControlMenuItem()->selectedTags(), (QStringList {"work", "Red"}));
    // A title set by type stays until changed.
    menu->setTitleForItemActionType(QStringLiteral("Information"), LHFileMenuActionTypeGetInfo);
    // The update must not put the built-in title back: the delegate says no for this type, and the
    // title set by hand stands.
    menu->menuNeedsUpdate();
    QCOMPARE(seen(*menu, LHFileMenuActionTypeGetInfo).title, QStringLiteral("Information"));
}

void TestLHFileMenu::backgroundMenuSubmenus()
{
    RecordingDelegate delegate;
    delegate.answerAllItems = true;
    delegate.newDocument = true;
    delegate.arrangeBy = false;
    std::unique_ptr<LHFileMenu> menu(LHFileMenu::makeEmptySelectionRightClickMenu());
    delegate.targets = QList<QUrl>();
    menu->setFileMenuDelegate(&delegate);
    menu->menuNeedsUpdate();
    QVERIFY(!menu->isItemHidden(menu->createNewDocumentItemToExposeSubmenu()));
    QVERIFY(menu->isItemHidden(menu->arrangeItemsBySortDescriptorItemToExposeSubmenu()));
    // The submenu exists even while the item that opens it is hidden, so a caller can fill it
    // regardless.
    QVERIFY(menu->arrangeFilesBySubmenu());
    QVERIFY(seen(*menu, LHFileMenuActionTypeNewFolder).shown);
    QVERIFY(seen(*menu, LHFileMenuActionTypeQuit).shown);
    // The go-to-folder item carries its own type.
    bool hasGoToFolder = false;
    // Looks through the menu's own actions and reads the type off each, the reverse of
    // menuItemForActionType().
    for (QAction *item : menu->actions())
        hasGoToFolder |= LHFileMenu::actionTypeOfItem(item) == LHFileMenuActionTypeGoToFolder;
    QVERIFY(hasGoToFolder);
}

void TestLHFileMenu::newDocumentKindsShowTheirTypesIcons()
{
    // No delegate and no update here: the submenu and its items are there as soon as the menu is
    // made.
    std::unique_ptr<LHFileMenu> menu(LHFileMenu::makeEmptySelectionRightClickMenu());
    QMenu *kinds = menu->createNewDocumentItemToExposeSubmenu()->menu();
    QVERIFY(kinds);
    QStringList titles;
    QStringList actions;
    for (QAction *item : kinds->actions()) {
        titles << item->text();
        actions << LHFileMenu::newDocumentActionOfItem(item);
    }
    // The order is part of the check: titles, actions and the extensions further down are matched
    // by index.
    QCOMPARE(titles,
             (QStringList {"Plain Text", "Rich Text", "Rich Text with Attachments", "Markdown"}));
    QCOMPARE(actions,
             (QStringList {"createNewTXTDocument:", "createNewRTFDocument:",
                           "createNewRTFDDocument:", "createNewMarkdownDocument:"}));
    // Each kind shows the icon of its type once the submenu is about to show.
    Q_EMIT kinds->aboutToShow();
    const char *extensions[] = {"txt", "rtf", "rtfd", "md"};
    // Entry i of extensions belongs to kind i, so a new kind needs its extension added at the same
    // place in the array; a missing one would be read past its end.
    for (qsizetype i = 0; i < kinds->actions().size(); ++i) {
        QAction *item = kinds->actions().at(i);
        QVERIFY2(!item->icon().isNull(), qPrintable(item->text()));
        // MatchExtension goes by the name alone, so "a.txt" need not exist.
        const QString type =
            QMimeDatabase()
                .mimeTypeForFile(QStringLiteral("a.") + QLatin1String(extensions[i]),
                                 QMimeDatabase::MatchExtension)
                .name();
        // Two QIcon objects cannot be compared for equal looks, so both are drawn at 16 by 16 and
        // brought to one pixel format before their images are compared.
        QCOMPARE(
            item->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
            platform::FileIcons::iconForMimeType(type).pixmap(16, 16).toImage().convertToFormat(
                QImage::Format_ARGB32));
    }
    // Items of the other menus have no action of the submenu's.
    QVERIFY(LHFileMenu::newDocumentActionOfItem(
                menu->menuItemForActionType(LHFileMenuActionTypeNewFolder))
                .isEmpty());
}

void TestLHFileMenu::popUpEntryPointGivesTheTargets()
{
    // A delegate that does not name the targets: the pop-up's files are used.
    RecordingDelegate delegate;
    // The targets stay nullopt in this test, which makes the menu turn to the URLs of the call
    // below.
    std::unique_ptr<LHFileMenu> menu(LHFileMenu::makeSelectedItemsRightClickMenu());
    menu->setFileMenuDelegate(&delegate);
    QWidget view;
    // This call prepares the menu and opens it, so no menuNeedsUpdate() is needed, and it returns
    // while the menu is still open.
    menu->showInPopoverContextWithEventForViewUrlsForOpenWithApplicationContext(
        QPoint(10, 10), &view, urls({"a.txt", "b.txt"}));
    QVERIFY(menu->menuShown());
    QCOMPARE(seen(*menu, LHFileMenuActionTypeCopy).title, QStringLiteral("Copy 2 Items"));
    QVERIFY(seen(*menu, LHFileMenuActionTypeNewFolderWithSelection).shown);
    // The open-with submenu has to work on the same files as the menu itself, also when they come
    // from the call and not from the delegate.
    QCOMPARE(menu->openWithApplicationListMenu()->fileURLSForContext(), urls({"a.txt", "b.txt"}));
    menu->hide();
    QVERIFY(!menu->menuShown());
}

void TestLHFileMenu::altShowsTheAlternates()
{
    putOnClipboard({url("b.txt")});
    RecordingDelegate delegate;
    std::unique_ptr<LHFileMenu> menu(LHFileMenu::makeSelectedItemsRightClickMenu());
    delegate.targets = QList<QUrl> {url("a.txt")};
    menu->setFileMenuDelegate(&delegate);
    // Nothing calls menuNeedsUpdate() here: opening the menu has to prepare it.
    menu->popup(QPoint(10, 10));
    QAction *copy = menu->menuItemForActionType(LHFileMenuActionTypeCopy);
    QAction *asPath = menu->menuItemForActionType(LHFileMenuActionTypeCopyAsPathNames);
    QAction *paste = menu->menuItemForActionType(LHFileMenuActionTypePaste);
    QAction *moveHere = menu->menuItemForActionType(LHFileMenuActionTypeMoveHere);
    QVERIFY(copy->isVisible() && paste->isVisible());
    QVERIFY(!asPath->isVisible() && !moveHere->isVisible());
    // Alt swaps each pair: the alternates take the places of Copy and Paste, which go out of
    // sight.
    QTest::keyPress(menu.get(), Qt::Key_Alt, Qt::AltModifier);
    QVERIFY(!copy->isVisible() && !paste->isVisible());
    QVERIFY(asPath->isVisible() && moveHere->isVisible());
    // Pressing Alt must not close the menu, or the alternates could not be chosen.
    QVERIFY(menu->isVisible());
    // Letting go restores the first state, so the swap lasts just as long as the key is held.
    QTest::keyRelease(menu.get(), Qt::Key_Alt);
    QVERIFY(copy->isVisible() && paste->isVisible());
    QVERIFY(!asPath->isVisible() && !moveHere->isVisible());
}

void TestLHFileMenu::menuShownWhileOpen()
{
    // No delegate is set: the menu has to open and close without one.
    std::unique_ptr<LHFileMenu> menu(LHFileMenu::makeEmptySelectionRightClickMenu());
    QVERIFY(!menu->menuShown());
    QVERIFY(menu->openInNewTabsInsteadOfNewWindows());
    // A point other than the one the menu opens at, so that recording the pop-up's position in
    // place of the cursor's would show.
    QCursor::setPos(QPoint(37, 41));
    menu->popup(QPoint(30, 30));
    QVERIFY(menu->menuShown());
    // Compared with what QCursor reports, not with (37, 41), since not every platform lets a
    // program move the cursor.
    QCOMPARE(menu->cursorPositionOnMenuOpen(), QCursor::pos());
    menu->hide();
    QVERIFY(!menu->menuShown());
}

// Menus and widgets need a QApplication, which this macro creates; the guiless variant would not
// do.
QTEST_MAIN(TestLHFileMenu)
#include "tst_lhfilemenu.moc"
