/*
 * Tests the list of favourite folders behind the sidebar: how it is seeded, loaded from an
 * archive, changed, stored and announced. The tests make a section over a settings store of their
 * own, mostly change it through its methods or on disk, and compare its items with the stored
 * archive and the recorded notices. A sections controller built on the section passes the changes
 * on as notices of its own. The stored value and the sandbox variable decide what a new section
 * holds, so a test sets them before it makes the section.
 */
#include "support/FolderFixtures.h"
#include "support/NoticeRecorder.h"
#include "support/TestFolder.h"
#include "support/TmpfsMount.h"
#include "support/Wait.h"

#include "filemanager/browser/LHSidebarFavoritesStoredList_p.h"
#include "filemanager/browser/LHSidebarFileManagerFavoritesListSection.h"
#include "filemanager/browser/LHSidebarFileManagerSectionsController.h"
#include "filemanager/model/LHUserDefaults.h"
#include "filemanager/model/UrlExtras.h"

#include "platform/archives/KeyedArchive.h"
#include "platform/desktop/SystemUserDefaults.h"
#include "platform/files/Bookmark.h"
#include "platform/runtime/NotificationCenter.h"

#include <QDir>
#include <QMimeData>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace {

using fixtures::NoticeRecorder;
using Section = LHSidebarFileManagerFavoritesListSection;
using Item = LHSidebarFavoritesListItem;

// Keeps the list's order, so a comparison with the result checks the order as well as the
// contents.
QList<QUrl> urlsOf(const Section &section)
{
    QList<QUrl> urls;
    for (const Item::Ptr &item : section.dataArray())
        urls.append(item->fileURL());
    return urls;
}

// Some other archivable class, as a planted value would hold.
struct Intruder
{
    QString text;
    // The archive records this name for each object, and it is what marks the planted value as
    // something other than a favourite.
    static QString archiveClassName() { return QStringLiteral("NSURL"); }
    void encodeWithCoder(platform::KeyedArchiver &coder) const
    {
        coder.encodeString(text, QString::fromLatin1(URLBookmarkCoderKey));
    }
    // The tests only write this type, so reading it back yields no object.
    static std::optional<Intruder> initWithCoder(const platform::KeyedUnarchiver &) { return {}; }
};

} // namespace

class TestLHSidebarFavorites : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void identity_data();
    void identity();
    void firstRun_data();
    void firstRun();
    void listMovesOutOfTheSystemDefaults();
    void damagedStoredValueGivesEmptyList_data();
    void damagedStoredValueGivesEmptyList();
    void move_data();
    void move();
    void addInsertAndRemovePostTheirURLs();
    void folderThatWentAwayLeavesEveryList_data();
    void folderThatWentAwayLeavesEveryList();
    void unmountRemovesTheFavoritesOnTheVolume();
    void standardFoldersAreNotWatched();
    void storedListSurvivesARestart();
    void dragDataStaysInThisProcess();

private:
    // Replaces m_store with an empty store under a new name. The pointer it returns is still owned
    // by m_store and is good only until the next call or cleanup.
    LHUserDefaults *freshStore();
    // A folder of the fixture, as a favourite's URL.
    QUrl folder(const QString &name);

    // Stands in for the home directory during the whole run, so it lives as long as the test
    // object.
    QTemporaryDir m_home;
    std::unique_ptr<fixtures::TestFolder> m_dir;
    // Sections are handed this as a plain pointer, so they must be gone before it is reset. The
    // tests keep their sections in local variables, which end before cleanup runs.
    std::unique_ptr<LHUserDefaults> m_store;
    // Counts the stores made so far. It is never reset, so no test opens the settings of an
    // earlier one.
    int m_suite = 0;
};

void TestLHSidebarFavorites::initTestCase()
{
    // Settings files and the system defaults go to the test's own home; the standard folders
    // stay those of the real home.
    QVERIFY(fixtures::useAsHome(m_home));
    // The variable may be set in the environment the tests are started from, and its mere presence
    // would turn on the sandboxed behaviour.
    qunsetenv(LHSandboxedEnvironmentVariable);
}

void TestLHSidebarFavorites::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
    freshStore();
}

// Runs after a failed test too, so a variable set by a test that stopped halfway does not reach
// the next one.
void TestLHSidebarFavorites::cleanup()
{
    qunsetenv(LHSandboxedEnvironmentVariable);
    m_store.reset();
    m_dir.reset();
}

// The counter goes up before use, so the first store is tst_sidebarfavorites_1. The new store is
// built before the old one is released.
LHUserDefaults *TestLHSidebarFavorites::freshStore()
{
    m_store =
        std::make_unique<LHUserDefaults>(QStringLiteral("tst_sidebarfavorites_%1").arg(++m_suite));
    return m_store.get();
}

// Makes the folder first and then asks for its URL. A folder that is already there is no error, so
// a name can be used again. If it cannot be made, the result is an empty URL.
QUrl TestLHSidebarFavorites::folder(const QString &name)
{
    if (!QDir().mkpath(m_dir->path(name)))
        return {};
    return m_dir->folderURL(name);
}

void TestLHSidebarFavorites::identity_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("equal");
    // Paths are relative to the fixture, which holds folders "a" and "b" and the link "l" to "a".
    QTest::newRow("same URL") << "a/"
                              << "a/" << true;
    // For a folder that exists, the comparison looks past the way the URL is written, so both the
    // slash and the link in the next row make no difference.
    QTest::newRow("with and without trailing slash") << "a/"
                                                     << "a" << true;
    QTest::newRow("through a symbolic link") << "l/"
                                             << "a/" << true;
    QTest::newRow("other folder") << "a/"
                                  << "b/" << false;
    QTest::newRow("missing folder, same URL") << "gone/"
                                              << "gone/" << true;
    // With nothing on disk to compare, only the URLs themselves are left. So "gone/" and "gone"
    // differ, although "a/" and "a" are equal.
    QTest::newRow("missing folder, other form") << "gone/"
                                                << "gone" << false;
    QTest::newRow("one side missing") << "a/"
                                      << "gone/" << false;
}

void TestLHSidebarFavorites::identity()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, equal);
    QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("a"))));
    QVERIFY(QDir().mkpath(m_dir->path(QStringLiteral("b"))));
    QVERIFY(QFile::link(m_dir->path(QStringLiteral("a")), m_dir->path(QStringLiteral("l"))));
    // The URL is put together from the row's text as it stands, because the presence or absence of
    // the final slash is what is being tested.
    const QUrl url1 = QUrl::fromLocalFile(m_dir->path() + u'/' + first);
    const QUrl url2 = QUrl::fromLocalFile(m_dir->path() + u'/' + second);
    QCOMPARE(LHIsFileURLEqualToFileURL(url1, url2), equal);
    // The answer must not depend on which side is the missing folder or the link, so each pair is
    // tried both ways.
    QCOMPARE(LHIsFileURLEqualToFileURL(url2, url1), equal);
}

void TestLHSidebarFavorites::firstRun_data()
{
    QTest::addColumn<bool>("sandboxed");
    QTest::newRow("outside the sandbox") << false;
    QTest::newRow("sandboxed") << true;
}

// Loads a section from a store that holds nothing. Outside the sandbox it is seeded with the
// standard folders; inside it stays empty.
void TestLHSidebarFavorites::firstRun()
{
    QFETCH(bool, sandboxed);
    // This has to happen before the section is made, because the seeding is done then.
    if (sandboxed)
        qputenv(LHSandboxedEnvironmentVariable, "NO"); // any value counts
    const Section::Ptr section = Section::make(m_store.get());
    const QList<QUrl> expected = sandboxed
        ? QList<QUrl>()
        : QList<QUrl> {documentsDirectory(), desktopDirectory(),      picturesDirectory(),
                       moviesDirectory(),    applicationsDirectory(), musicDirectory(),
                       downloadsDirectory()};
    QCOMPARE(urlsOf(*section), expected);
    QList<qint64> kinds;
    for (const Item::Ptr &item : section->dataArray())
        kinds.append(item->favoritesListItemType());
    // Pictures and movies share type 3, so the seven folders give only six different numbers.
    if (!sandboxed)
        QCOMPARE(kinds, (QList<qint64> {1, 2, 3, 3, 4, 5, 6}));
    // Reads as an exclusive choice: the documents folder must be present when not sandboxed and
    // absent when sandboxed.
    QVERIFY(section->hasSidebarItemOfType(Item::DocumentsFolderType) != sandboxed);
    // Nothing is stored until the first change.
    QVERIFY(!m_store->objectForKey(LHSidebarFileManagerFavoritesListSectionKey).isValid());
    // The first change stores the whole list, the seeded folders included. That makes 7 + 1 = 8
    // entries outside the sandbox and 0 + 1 = 1 inside. The check counts archive entries and not
    // resolved URLs, because a standard folder that is missing on this machine would not resolve.
    section->addSidebarItem(Item::initWithFileURL(folder(QStringLiteral("x"))));
    // Folders that do not exist yet are kept, without a bookmark.
    QCOMPARE(
        lhfmk_unarchivedFavoritesList(
            m_store->dataForKey(LHSidebarFileManagerFavoritesListSectionKey).value_or(QByteArray()))
            .size(),
        expected.size() + 1);
}

// Plants a list in the system defaults while the test's own store is empty, then checks that
// loading a section takes it over and removes it from the old place.
void TestLHSidebarFavorites::listMovesOutOfTheSystemDefaults()
{
    const QUrl x = folder(QStringLiteral("x"));
    const QByteArray stored =
        lhfmk_archivedFavoritesList({{platform::Bookmark::bookmarkDataForURL(x)}});
    QVERIFY(!stored.isEmpty());
    platform::systemUserDefaults()->setValue(LHSidebarFileManagerFavoritesListSectionKey, stored);

    const Section::Ptr section = Section::make(m_store.get());
    QCOMPARE(urlsOf(*section), QList<QUrl> {x});
    // The bytes are carried over unchanged and not archived anew.
    QCOMPARE(m_store->dataForKey(LHSidebarFileManagerFavoritesListSectionKey), stored);
    QVERIFY(!platform::systemUserDefaults()->contains(LHSidebarFileManagerFavoritesListSectionKey));

    // The move happens once: the next load reads our own store only.
    QCOMPARE(urlsOf(*Section::make(m_store.get())), QList<QUrl> {x});
}

// Each row is a value that is present but is no list of favourites: broken bytes, a sound archive
// of the wrong shape, or something that is not data at all.
void TestLHSidebarFavorites::damagedStoredValueGivesEmptyList_data()
{
    QTest::addColumn<QVariant>("stored");
    // A valid archive, needed for the truncated row. The temporary folder is used because a
    // bookmark needs a folder that exists.
    const QByteArray good = lhfmk_archivedFavoritesList(
        {{platform::Bookmark::bookmarkDataForURL(QUrl::fromLocalFile(QDir::tempPath()))}});
    QVERIFY(!good.isEmpty());
    // Has the right shape, an array at the root, but its objects are of another class.
    platform::KeyedArchiver wrongClass;
    wrongClass.encodeArrayOfObjects(QList<Intruder> {{QStringLiteral("/tmp")}},
                                    QString::fromLatin1(platform::KeyedArchiveRootObjectKey));
    platform::KeyedArchiver notAnArray;
    // Has the right class, but a single object sits at the root where an array belongs.
    notAnArray.encodeObject(LHSidebarFavoritesListItemCodedForm {QByteArray("x")},
                            QString::fromLatin1(platform::KeyedArchiveRootObjectKey));
    platform::KeyedArchiver plainStrings;
    plainStrings.encodeStringArray({QStringLiteral("/tmp")},
                                   QString::fromLatin1(platform::KeyedArchiveRootObjectKey));

    // The length is given explicitly because the data contains a zero byte, at which a plain C
    // string would end.
    QTest::newRow("random bytes") << QVariant(QByteArray("\x01\xff garbage \x00\x13", 14));
    QTest::newRow("truncated archive") << QVariant(good.left(good.size() / 2));
    // Empty but not null, so that the store holds a value of no bytes and not nothing.
    QTest::newRow("empty data") << QVariant(QByteArray(""));
    QTest::newRow("array of another class") << QVariant(wrongClass.encodedData());
    QTest::newRow("one item, not an array") << QVariant(notAnArray.encodedData());
    QTest::newRow("array of strings") << QVariant(plainStrings.encodedData());
    QTest::newRow("a string in place of data") << QVariant(QStringLiteral("/tmp"));
    QTest::newRow("a number in place of data") << QVariant(qint64(7));
}

void TestLHSidebarFavorites::damagedStoredValueGivesEmptyList()
{
    QFETCH(QVariant, stored);
    // Planted before the section is made, since that is when the stored value is read.
    m_store->setObjectForKey(stored, LHSidebarFileManagerFavoritesListSectionKey);
    // A value was there, so nothing is seeded either.
    QVERIFY(Section::make(m_store.get())->isEmpty());
}

void TestLHSidebarFavorites::move_data()
{
    QTest::addColumn<QString>("moved");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    // The index names a gap in the list as it is before the move. For ABCD, 2 is the gap between B
    // and C, so A lands there and the result is BACD.
    QTest::newRow("A to 2") << "A" << 2 << "BACD";
    QTest::newRow("D to 1") << "D" << 1 << "ADBC";
    // Index 4 equals the number of items and means the gap after the last one.
    QTest::newRow("B to the end") << "B" << 4 << "ACDB";
    QTest::newRow("C to the start") << "C" << 0 << "CABD";
    // The gap before B is where B already stands, so this row expects no change at all.
    QTest::newRow("B to its own index") << "B" << 1 << "ABCD";
}

void TestLHSidebarFavorites::move()
{
    QFETCH(QString, moved);
    QFETCH(int, index);
    QFETCH(QString, expected);
    // Storing an empty list keeps the section from being seeded with the standard folders, so the
    // four letters are its only items.
    m_store->setObjectForKey(lhfmk_archivedFavoritesList({}),
                             LHSidebarFileManagerFavoritesListSectionKey);
    const Section::Ptr section = Section::make(m_store.get());
    QVERIFY(section->isEmpty());
    QHash<QUrl, QString> names;
    for (const QString name : {"A", "B", "C", "D"}) {
        section->addSidebarItem(Item::initWithFileURL(folder(name)));
        names.insert(m_dir->folderURL(name), name);
    }
    // Taken after the four additions, as the state that a move to the same place must leave
    // untouched.
    const QByteArray before =
        m_store->dataForKey(LHSidebarFileManagerFavoritesListSectionKey).value_or(QByteArray());

    // Created only now, so the notices of the four additions are not counted.
    NoticeRecorder recorder(LHSidebarFileManagerFavoritesListChangedNotification, section.get());
    // The item passed is a new one with the same URL, so the section has to find its own item by
    // the folder and not by the object.
    section->moveSidebarItemToIndex(Item::initWithFileURL(m_dir->folderURL(moved)), index);

    // Spells the list as letters. A URL that is not in names adds nothing, so a wrong entry shows
    // as a missing letter.
    QString order;
    for (const QUrl &url : urlsOf(*section))
        order += names.value(url);
    QCOMPARE(order, expected);
    QString storedOrder;
    // The order in the store is checked separately, because the list in memory could be right
    // while the saved one is not.
    for (const QUrl &url :
         lhfmk_resolvedFavoriteURLs(m_store->dataForKey(LHSidebarFileManagerFavoritesListSectionKey)
                                        .value_or(QByteArray())))
        storedOrder += names.value(url);
    QCOMPARE(storedOrder, expected);
    // Only the row that moves B to its own index gives this order. It must post no notice and
    // leave the stored bytes as they were.
    if (order == QLatin1String("ABCD")) {
        QVERIFY(recorder.notices.isEmpty());
        QCOMPARE(m_store->dataForKey(LHSidebarFileManagerFavoritesListSectionKey), before);
    } else {
        // A move brings no folder in and takes none out, so its single notice carries no URL.
        QCOMPARE(recorder.notices.size(), 1);
        QVERIFY(recorder.notices.first().isEmpty());
    }
}

void TestLHSidebarFavorites::addInsertAndRemovePostTheirURLs()
{
    // Makes the section start empty, so each index and notice below comes from this test's own
    // calls.
    qputenv(LHSandboxedEnvironmentVariable, "YES");
    const Section::Ptr section = Section::make(m_store.get());
    const auto controller = LHSidebarFileManagerSectionsController::make(section);
    // One recorder listens to the section and the other to the controller, to show that each
    // change is posted once by both.
    NoticeRecorder own(LHSidebarFileManagerFavoritesListChangedNotification, section.get());
    NoticeRecorder forwarded(LHSidebarFileManagerSectionsControllerChangedNotification,
                             controller.get());

    const QUrl a = folder(QStringLiteral("a"));
    const QUrl b = folder(QStringLiteral("b"));
    section->addSidebarItem(Item::initWithFileURL(a));
    // Index 0 puts b in front of a, which was added first.
    section->insertSidebarItemAtIndex(Item::initWithFileURL(b), 0);
    QCOMPARE(urlsOf(*section), (QList<QUrl> {b, a}));
    section->removeSidebarItem(Item::initWithFileURL(a));
    QCOMPARE(urlsOf(*section), QList<QUrl> {b});

    const QString added = LHSidebarFileManagerFavoritesListChangedAddedURLUserInfoKey;
    const QString removed = LHSidebarFileManagerFavoritesListChangedRemovedURLUserInfoKey;
    QCOMPARE(own.notices.size(), 3);
    // Comparing the whole map also proves that a notice carries either the added or the removed
    // URL and nothing else.
    QCOMPARE(own.notices.at(0), (QVariantMap {{added, a}}));
    QCOMPARE(own.notices.at(1), (QVariantMap {{added, b}}));
    QCOMPARE(own.notices.at(2), (QVariantMap {{removed, a}}));
    QCOMPARE(forwarded.notices.size(), 3);
    // The controller reports the removed URL under a key of its own, so it has to translate the
    // section's notice and not just repeat it.
    QCOMPARE(forwarded.notices.at(2)
                 .value(LHSidebarFileManagerSectionsControllerSectionItemURLRemovedUserInfoKey)
                 .toUrl(),
             a);
    QVERIFY(!forwarded.notices.at(0).contains(
        LHSidebarFileManagerSectionsControllerSectionItemURLRemovedUserInfoKey));
    QCOMPARE(
        lhfmk_resolvedFavoriteURLs(m_store->dataForKey(LHSidebarFileManagerFavoritesListSectionKey)
                                       .value_or(QByteArray())),
        QList<QUrl> {b});
    // Another form of the same folder is found too.
    QVERIFY(section->hasSidebarItemForURL(m_dir->url(QStringLiteral("b"))));
    QVERIFY(!section->hasSidebarItemForURL(a));
}

void TestLHSidebarFavorites::folderThatWentAwayLeavesEveryList_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("deleted") << "delete";
    QTest::newRow("renamed") << "rename";
    QTest::newRow("moved into another folder") << "move";
}

// Changes a favourite's folder on disk, without a call to the section, and expects the item to
// leave the list, the controller to pass that on, and the stored list to stay as it was.
void TestLHSidebarFavorites::folderThatWentAwayLeavesEveryList()
{
    QFETCH(QString, change);
    qputenv(LHSandboxedEnvironmentVariable, "YES");
    const Section::Ptr section = Section::make(m_store.get());
    const auto controller = LHSidebarFileManagerSectionsController::make(section);
    const QUrl kept = folder(QStringLiteral("kept"));
    const QUrl gone = folder(QStringLiteral("gone"));
    // Made beforehand, because the row that moves the folder needs somewhere to put it.
    folder(QStringLiteral("elsewhere"));
    section->addSidebarItem(Item::initWithFileURL(gone));
    section->addSidebarItem(Item::initWithFileURL(kept));
    // The first item is the one whose folder goes away. If it were not watched, the wait below
    // could only run out.
    QVERIFY(section->dataArray().first()->isWatchingFolder());
    const QByteArray stored =
        m_store->dataForKey(LHSidebarFileManagerFavoritesListSectionKey).value_or(QByteArray());

    NoticeRecorder own(LHSidebarFileManagerFavoritesListChangedNotification, section.get());
    NoticeRecorder forwarded(LHSidebarFileManagerSectionsControllerChangedNotification,
                             controller.get());
    const QString path = m_dir->path(QStringLiteral("gone"));
    // Every branch reports whether its change succeeded, so a folder that could not be changed
    // fails here and not later as a missing notice. rmdir is enough because the folder is empty.
    QVERIFY(fixtures::outside([&] {
        if (change == QLatin1String("delete"))
            return ::rmdir(fixtures::native(path).constData()) == 0;
        if (change == QLatin1String("rename"))
            return fixtures::renamePath(path, m_dir->path(QStringLiteral("renamed")));
        return fixtures::renamePath(path, m_dir->path(QStringLiteral("elsewhere/gone")));
    }));

    // News of the change arrives through the event loop, which this macro keeps running while it
    // waits, for up to 15 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(own.notices.size(), 1, 15000);
    QCOMPARE(own.notices.first(),
             (QVariantMap {{LHSidebarFileManagerFavoritesListChangedRemovedURLUserInfoKey, gone}}));
    QCOMPARE(urlsOf(*section), QList<QUrl> {kept});
    QVERIFY(controller->itemForURL(gone) == nullptr);
    QCOMPARE(forwarded.notices.size(), 1);
    QCOMPARE(forwarded.notices.first()
                 .value(LHSidebarFileManagerSectionsControllerSectionItemURLRemovedUserInfoKey)
                 .toUrl(),
             gone);
    // Not stored: the settings still hold what was there before.
    QCOMPARE(m_store->dataForKey(LHSidebarFileManagerFavoritesListSectionKey), stored);
}

// Puts two favourites on a mounted volume, unmounts it and expects both to go while a favourite
// elsewhere stays.
void TestLHSidebarFavorites::unmountRemovesTheFavoritesOnTheVolume()
{
    TmpfsMount mount;
    if (!mount.isMounted())
        QSKIP("mounting a test volume needs root");
    qputenv(LHSandboxedEnvironmentVariable, "YES");
    const Section::Ptr section = Section::make(m_store.get());
    QVERIFY(QDir().mkpath(mount.path() + QStringLiteral("/one")));
    QVERIFY(QDir().mkpath(mount.path() + QStringLiteral("/two")));
    const QUrl kept = folder(QStringLiteral("kept"));
    // The two favourites on the volume stand on either side of the kept one, so the removal has to
    // pick them out and cannot just cut off one end of the list.
    section->addSidebarItem(
        Item::initWithFileURL(fixtures::folderURL(mount.path() + QStringLiteral("/one"))));
    section->addSidebarItem(Item::initWithFileURL(kept));
    section->addSidebarItem(
        Item::initWithFileURL(fixtures::folderURL(mount.path() + QStringLiteral("/two"))));
    // A tmpfs is no internal disk.
    QCOMPARE(section->dataArray().first()->volumeWeAreOnIfExternalVolume(),
             fixtures::folderURL(mount.path()));

    NoticeRecorder own(LHSidebarFileManagerFavoritesListChangedNotification, section.get());
    mount.unmount();
    QTRY_COMPARE_WITH_TIMEOUT(urlsOf(*section), QList<QUrl> {kept}, 15000);
    // Each favourite that goes posts its own notice, so two folders on one volume give two.
    QCOMPARE(own.notices.size(), 2);
}

void TestLHSidebarFavorites::standardFoldersAreNotWatched()
{
    const Item::Ptr applications = Item::applicationsDirectorySidebarItem();
    // The folder must really exist, or the lack of a watch further down could be put down to a
    // missing folder.
    QVERIFY(QFileInfo(applications->fileURL().toLocalFile()).isDir());
    QCOMPARE(applications->favoritesListItemType(), Item::ApplicationsFolderType);
    QVERIFY(!applications->isWatchingFolder());
    // The same folder by another form of its URL is still the standard folder.
    QCOMPARE(Item::initWithFileURL(URLByDeletingTrailingSlash(applicationsDirectory()))
                 ->favoritesListItemType(),
             Item::ApplicationsFolderType);
    // The contrast to the standard folder: an ordinary one that exists has the general type, is
    // watched and takes its title from the folder's name.
    const Item::Ptr other = Item::initWithFileURL(folder(QStringLiteral("x")));
    QCOMPARE(other->favoritesListItemType(), Item::OtherFolderType);
    QVERIFY(other->isWatchingFolder());
    QCOMPARE(other->title(), QStringLiteral("x"));
}

// Saves three favourites, drops every object that held them, deletes one folder, and loads the
// list again as a new start of the program would.
void TestLHSidebarFavorites::storedListSurvivesARestart()
{
    m_store->setObjectForKey(lhfmk_archivedFavoritesList({}),
                             LHSidebarFileManagerFavoritesListSectionKey);
    // Kept as a copy, because the store is gone by the time the second one has to open the same
    // settings.
    const QString suite = m_store->suiteName();
    const QUrl a = folder(QStringLiteral("a"));
    const QUrl b = folder(QStringLiteral("b"));
    const QUrl c = folder(QStringLiteral("c"));
    {
        const Section::Ptr section = Section::make(m_store.get());
        // The order is deliberately not alphabetical, so the check after the restart shows that
        // the saved order is kept and not a sorted one.
        for (const QUrl &url : {c, a, b})
            section->addSidebarItem(Item::initWithFileURL(url));
        // Has the settings written out before the store is released. The section is a local of
        // this block, so it ends before the store it points to.
        QVERIFY(m_store->synchronize());
    }
    m_store.reset();
    // No section exists at this moment, so nothing is watching the folder. Its absence can only be
    // noticed when the list is loaded.
    QVERIFY(QDir(m_dir->path(QStringLiteral("a"))).removeRecursively());

    LHUserDefaults restarted(suite);
    const Section::Ptr section = Section::make(&restarted);
    // c and b keep their order and a is left out, because its folder no longer exists.
    QCOMPARE(urlsOf(*section), (QList<QUrl> {c, b}));
    // An item that comes from the store is watched just like one that was added by hand.
    QVERIFY(section->dataArray().first()->isWatchingFolder());
}

void TestLHSidebarFavorites::dragDataStaysInThisProcess()
{
    const Item::Ptr item = Item::initWithFileURL(folder(QStringLiteral("x")));
    // The caller owns the returned object, hence the smart pointer.
    const std::unique_ptr<QMimeData> data(item->makePasteboardWriter());
    // Nothing of it is offered to other programs.
    QVERIFY(data->formats().isEmpty());
    // Compares pointers: the drag gives back the very same item and not a new one for the same
    // folder.
    QCOMPARE(Item::itemFromPasteboard(data.get()), item);

    // Bytes of the favourite type from elsewhere are never read back as a favourite.
    QMimeData foreign;
    const QString type = QString::fromLatin1(LHSidebarFavoritesListItemPboardType);
    // Builds what another program could offer: the right type name and real bytes, but in an
    // ordinary QMimeData that was not made by the item.
    foreign.setData(type, item->pasteboardPropertyListForType(type));
    // Makes sure that there are bytes to refuse, so the next check does not pass merely because
    // the data is empty.
    QVERIFY(!foreign.data(type).isEmpty());
    QVERIFY(!Item::itemFromPasteboard(&foreign));
    QVERIFY(item->pasteboardPropertyListForType(QStringLiteral("text/plain")).isEmpty());
}

QTEST_MAIN(TestLHSidebarFavorites)
#include "tst_lhsidebarfavorites.moc"
