// The column controller's middle layer: the column font size and width-restore settings, the
// deferral of a font change during a rename, tag-change notices reaching the cell caches, and
// the drop filter that compares whole path components.
#include "filemanager/listcolumn/LHFileSystemBrowser.h"
#include "filemanager/listcolumn/LHNSBrowserEditingSessionHandlerBaseClassViewController.h"
#include "filemanager/model/LHUserDefaults.h"
#include "support/ByteNamedFolder.h"
#include "support/TestFolder.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTest>

using Controller = LHNSBrowserEditingSessionHandlerBaseClassViewController;

// The font size and the width switch belong to the class and outlive any single controller, so
// what one test sets would reach the next. init() therefore puts both back before each test and
// each data row.
class TestLHNSBrowserEditingSessionHandlerBaseClassViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void classFontSizeOutsideTheRangeChangesNothing_data();
    void classFontSizeOutsideTheRangeChangesNothing();
    void fontSizeReachesEveryControllerButOneInARename();
    void columnWidthSwitch_data();
    void columnWidthSwitch();
    void tagNoticesForgetCachedTags();
    void dropFilter_data();
    void dropFilter();
    void dropFilterByteNames_data();
    void dropFilterByteNames();

private:
    // Font size notices since the last init(). The observer below raises it and the tests compare
    // it.
    int m_fontNotices = 0;
    platform::ObserverToken m_observer;
};

void TestLHNSBrowserEditingSessionHandlerBaseClassViewController::initTestCase()
{
    // Comes before init() first asks for the user defaults, so that the tests work on test
    // locations.
    QStandardPaths::setTestModeEnabled(true);
    // Registered once for the whole run. Doing this in init() would add an observer for each row,
    // and one change would then be counted several times.
    m_observer = platform::NotificationCenter::defaultCenter().addObserver(
        LHFMVKColumnViewFontSizeChanged, nullptr,
        [this](const platform::Notification &) { ++m_fontNotices; }, this);
}

void TestLHNSBrowserEditingSessionHandlerBaseClassViewController::init()
{
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    defaults->removeObjectForKey(LHFMAKFontSizeToUseForColumnViewKey);
    defaults->removeObjectForKey(LHSaveAndRestoreColumnViewColumnWidthsKey);
    // Removing the key is not enough: the switch is read once and then kept, so the value from the
    // previous row would survive without this.
    Controller::resetCachedColumnWidthSwitch();
    // Comes last, so that a notice caused by the clean-up above is not counted in the test.
    m_fontNotices = 0;
}

void TestLHNSBrowserEditingSessionHandlerBaseClassViewController::
    classFontSizeOutsideTheRangeChangesNothing_data()
{
    // The rows use literals with a u because a value must have exactly the type of its column; a
    // plain 9 would be an int.
    QTest::addColumn<quint32>("size");
    QTest::addColumn<quint32>("expected");
    QTest::addColumn<int>("notices");
    // 9 and 17 are the nearest values outside the accepted range of 10 to 16. They are ignored,
    // not moved to the nearest end: the size stays 13 and no notice goes out.
    QTest::newRow("below") << 9u << 13u << 0;
    QTest::newRow("above") << 17u << 13u << 0;
    QTest::newRow("the default again") << 13u << 13u << 1; // absent key: 13 is a change
    QTest::newRow("smallest") << 10u << 10u << 1;
    QTest::newRow("largest") << 16u << 16u << 1;
}

void TestLHNSBrowserEditingSessionHandlerBaseClassViewController::
    classFontSizeOutsideTheRangeChangesNothing()
{
    QFETCH(quint32, size);
    QFETCH(quint32, expected);
    QFETCH(int, notices);
    Controller::setClassFontSize(size);
    QCOMPARE(Controller::classFontSize(), expected);
    QCOMPARE(m_fontNotices, notices);
    // The same size again is no change.
    Controller::setClassFontSize(size);
    // The count is still 1 for an accepted size and 0 for a refused one, so neither a repeat nor a
    // second refusal is announced.
    QCOMPARE(m_fontNotices, notices);
}

void TestLHNSBrowserEditingSessionHandlerBaseClassViewController::
    fontSizeReachesEveryControllerButOneInARename()
{
    // The browsers are declared before the controllers that point to them, so they are destroyed
    // after them.
    LHFileSystemBrowserView idleBrowser, renamingBrowser;
    Controller idle, renaming, notLoaded;
    idle.setBrowser(&idleBrowser);
    renaming.setBrowser(&renamingBrowser);
    // Asking for the view is what loads it. The third controller is never asked and stays unloaded
    // for the checks below.
    QVERIFY(idle.view());
    QVERIFY(renaming.view());
    // The row height goes with the font size: 19 at the default 13, 21 at 15.
    QCOMPARE(idleBrowser.rowHeight(), 19);
    QVERIFY(idle.rowDataLoader());

    // Stands for a rename under way in this browser. Changing the font or row height now would
    // disturb the open editor, so its controller has to wait.
    renamingBrowser.setInEditingSession(true);
    Controller::setClassFontSize(15);
    // The rename delays only the one controller. The setting is stored at once, and a single
    // notice serves all controllers.
    QCOMPARE(
        LHUserDefaults::standardUserDefaults()->integerForKey(LHFMAKFontSizeToUseForColumnViewKey),
        15);
    QCOMPARE(m_fontNotices, 1);
    QCOMPARE(idle.fontSize(), 15u);
    QCOMPARE(idleBrowser.rowHeight(), 21);
    // Controllers follow the setting once their view is loaded.
    QCOMPARE(notLoaded.fontSize(), 13u);
    // Still the old size, and the row height with it, while the idle controller has already moved
    // on.
    QCOMPARE(renaming.fontSize(), 13u);
    QCOMPARE(renamingBrowser.rowHeight(), 19);

    renamingBrowser.setInEditingSession(false);
    // The end of the session delivers the size that was held back. setClassFontSize() is not
    // called again, so the controller has to catch up with the setting by itself.
    renaming.browserEditingSessionFinished(&renamingBrowser);
    QCOMPARE(renaming.fontSize(), 15u);
    QCOMPARE(renamingBrowser.rowHeight(), 21);

    // A controller made now starts at the stored size.
    Controller later;
    QCOMPARE(later.fontSize(), 15u);
}

void TestLHNSBrowserEditingSessionHandlerBaseClassViewController::columnWidthSwitch_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("expected");
    // An invalid variant means that nothing is stored; the test then leaves the key absent, as
    // init() made it.
    QTest::newRow("absent") << QVariant() << true;
    // The text is not read as a refusal. A value that is not a number is ignored and the default,
    // true, applies.
    QTest::newRow("not a number") << QVariant(QStringLiteral("no")) << true;
    QTest::newRow("stored NO") << QVariant(false) << false;
    QTest::newRow("stored YES") << QVariant(true) << true;
}

void TestLHNSBrowserEditingSessionHandlerBaseClassViewController::columnWidthSwitch()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, expected);
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    if (stored.isValid())
        defaults->setObjectForKey(stored, LHSaveAndRestoreColumnViewColumnWidthsKey);
    QCOMPARE(Controller::classShouldRestoreColumnWidthsBetweenApplicationLaunches(), expected);
    // After the first read the store gives the same answer as the class, even in the rows where it
    // held nothing usable.
    QCOMPARE(defaults->boolForKey(LHSaveAndRestoreColumnViewColumnWidthsKey), expected);
    // Created before the switch is flipped below: a controller takes over the class value when it
    // is made.
    Controller controller;
    QCOMPARE(controller.shouldRestoreColumnWidthsBetweenApplicationLaunches(), expected);

    // Once read, the store is not consulted again; the class setter replaces the value.
    defaults->setBoolForKey(!expected, LHSaveAndRestoreColumnViewColumnWidthsKey);
    QCOMPARE(Controller::classShouldRestoreColumnWidthsBetweenApplicationLaunches(), expected);
    Controller::setClassShouldRestoreColumnWidthsBetweenApplicationLaunches(!expected);
    QCOMPARE(Controller::classShouldRestoreColumnWidthsBetweenApplicationLaunches(), !expected);
    QCOMPARE(defaults->boolForKey(LHSaveAndRestoreColumnViewColumnWidthsKey), !expected);
    // The instance copy is its own.
    QCOMPARE(controller.shouldRestoreColumnWidthsBetweenApplicationLaunches(), expected);
}

void TestLHNSBrowserEditingSessionHandlerBaseClassViewController::tagNoticesForgetCachedTags()
{
    LHFileSystemBrowserView browser;
    Controller controller;
    controller.setBrowser(&browser);
    // Loads the view first; the row data loader and its caches are used right after.
    QVERIFY(controller.view());
    const auto loader = controller.rowDataLoader();
    // Neither file has to exist, because the caches are filled by hand and looked up by a key made
    // from the URL.
    const QUrl tagged = QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"));
    const QUrl changed = QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"));
    // Both caches get an entry for both URLs, so an entry missing later was removed and not simply
    // never there.
    for (const QUrl &url : {tagged, changed}) {
        loader->fileTagNamesCache().setObjectForKey(
            {QStringLiteral("Red")}, LHFileManagerColumnViewRowDataLoader::cacheKeyForURL(url));
        loader->isHiddenFileCache().setObjectForKey(
            false, LHFileManagerColumnViewRowDataLoader::cacheKeyForURL(url));
    }
    // Only the item named here loses its cached tags. The other URL keeps its entry, so the change
    // does not empty the whole cache.
    controller.informFileTagsChangedForItems({LHFileURLImageBrowserItem::itemWithFileURL(tagged)},
                                             {QStringLiteral("Blue")});
    QVERIFY(!loader->fileTagNamesCache().objectForKey(
        LHFileManagerColumnViewRowDataLoader::cacheKeyForURL(tagged)));
    QVERIFY(loader->fileTagNamesCache().objectForKey(
        LHFileManagerColumnViewRowDataLoader::cacheKeyForURL(changed)));
    // This path takes URLs, not items, and with these flags drops the hidden-file entry as well as
    // the tag names.
    controller.receivedMetadataChangeEventForItemsAtURLs({changed}, true, false);
    QVERIFY(!loader->fileTagNamesCache().objectForKey(
        LHFileManagerColumnViewRowDataLoader::cacheKeyForURL(changed)));
    QVERIFY(!loader->isHiddenFileCache().objectForKey(
        LHFileManagerColumnViewRowDataLoader::cacheKeyForURL(changed)));
}

void TestLHNSBrowserEditingSessionHandlerBaseClassViewController::dropFilter_data()
{
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("accepted");
    // As text, a/bc begins with a/b, yet the two folders are siblings. A plain prefix test would
    // take this for a folder dropped into itself and refuse it.
    QTest::newRow("name sharing a prefix with the target") << "a/b"
                                                           << "a/bc" << true;
    QTest::newRow("file from elsewhere") << "a/b/f.txt"
                                         << "a/bc" << true;
    // The file's parent is the target, so the drop would change nothing.
    QTest::newRow("already in the target") << "a/bc/g.txt"
                                           << "a/bc" << false;
    QTest::newRow("the target itself") << "a/bc"
                                       << "a/bc" << false;
    // A folder cannot be put inside itself. The next row shows that this holds at any depth: a is
    // two levels above the target.
    QTest::newRow("folder into its own subfolder") << "a/b"
                                                   << "a/b/sub" << false;
    QTest::newRow("folder into a deeper subfolder") << "a"
                                                    << "a/b/sub" << false;
    // The parent is not the target, so only the missing file can be the reason for the refusal.
    QTest::newRow("missing") << "a/gone.txt"
                             << "a/bc" << false;
}

void TestLHNSBrowserEditingSessionHandlerBaseClassViewController::dropFilter()
{
    QFETCH(QString, dropped);
    QFETCH(QString, target);
    QFETCH(bool, accepted);
    fixtures::TestFolder folder;
    // Every row gets the same tree. Creating the deepest folder also provides a and a/b, while
    // a/gone.txt is left out on purpose.
    QVERIFY(folder.folder(QStringLiteral("a/b/sub")));
    QVERIFY(folder.folder(QStringLiteral("a/bc")));
    QVERIFY(folder.file(QStringLiteral("a/b/f.txt")));
    QVERIFY(folder.file(QStringLiteral("a/bc/g.txt")));
    Controller controller;
    const QUrl url = folder.url(dropped);
    const QList<QUrl> result =
        controller.doGatherValidatedDropURLsForDropInDirectory(folder.folderURL(target), {url});
    // An accepted URL comes back just as it was passed in; a refused one is left out of the list.
    QCOMPARE(result, accepted ? QList<QUrl> {url} : QList<QUrl> {});
    // Without a target nothing is accepted, not even the URLs that the rows above let through.
    QVERIFY(controller.doGatherValidatedDropURLsForDropInDirectory(QUrl(), {url}).isEmpty());
}

// Names that are not UTF-8 are looked up by their bytes: the item itself, never a look-alike.
void TestLHNSBrowserEditingSessionHandlerBaseClassViewController::dropFilterByteNames_data()
{
    QTest::addColumn<QList<QByteArray>>("there");
    QTest::addColumn<QByteArray>("dropped");
    QTest::addColumn<bool>("accepted");
    // The byte e9 followed by a period is not valid UTF-8, so the name cannot be decoded without
    // loss. The period also ends the hex escape in the literal; a hex digit in its place would be
    // read as part of it.
    QTest::newRow("there") << QList<QByteArray> {"a/caf\xe9.txt"} << QByteArray("a/caf\xe9.txt")
                           << true;
    // The bytes ef bf bd are U+FFFD in UTF-8, the character a decoder puts in place of a bad byte.
    // Once decoded, both names look alike, and a lookup by text would find the wrong file.
    QTest::newRow("gone, its U+FFFD twin there")
        << QList<QByteArray> {"a/caf\xef\xbf\xbd.txt"} << QByteArray("a/caf\xe9.txt") << false;
    // Here the odd byte is in the parent folder, so each component of the path has to keep its
    // bytes, not just the last.
    QTest::newRow("in a byte-named folder")
        << QList<QByteArray> {"a/d\xe9/f.txt"} << QByteArray("a/d\xe9/f.txt") << true;
    // The same name exists in two folders. The one dropped lies in bc, which is the target, so it
    // is refused whatever a holds.
    QTest::newRow("already in the target, its twin elsewhere")
        << QList<QByteArray> {"bc/caf\xe9.txt", "a/caf\xe9.txt"} << QByteArray("bc/caf\xe9.txt")
        << false;
}

void TestLHNSBrowserEditingSessionHandlerBaseClassViewController::dropFilterByteNames()
{
    QFETCH(QList<QByteArray>, there);
    QFETCH(QByteArray, dropped);
    QFETCH(bool, accepted);
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.makeFolder("a"));
    QVERIFY(folder.makeFolder("bc"));
    for (const QByteArray &name : there) {
        // A second slash means a folder below a or bc, which has to be made first: for
        // a/d\xe9/f.txt that is a/d\xe9. Names with one slash go straight into the two folders
        // made above.
        if (name.count('/') > 1)
            QVERIFY(folder.makeFolder(name.left(name.lastIndexOf('/'))));
        QVERIFY(folder.makeFile(name));
    }
    Controller controller;
    const QUrl url = QUrl::fromLocalFile(folder.path(dropped));
    const QList<QUrl> result = controller.doGatherValidatedDropURLsForDropInDirectory(
        QUrl::fromLocalFile(folder.path("bc") + u'/'), {url});
    // Comparing whole URLs also shows that the name was not altered on its way through the filter.
    QCOMPARE(result, accepted ? QList<QUrl> {url} : QList<QUrl> {});
}

QTEST_MAIN(TestLHNSBrowserEditingSessionHandlerBaseClassViewController)
#include "tst_lhnsbrowsereditingsessionhandlerbaseclassviewcontroller.moc"
