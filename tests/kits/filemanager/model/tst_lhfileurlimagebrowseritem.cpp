/*
 * Tests the item that stands for one file or folder in the browser: its identity by URL, the facts
 * it reads from the disk, its tags, its children and its reaction to copies and aliases. Each test
 * works in a fresh temporary folder, and cleanup resets the two switches that all items share.
 * Copy progress reaches an item through notification names built from its path, and an item
 * listens only if a copy was under way when it was made. Several tests therefore depend on whether
 * the file, the copy poster or the item comes first.
 */
#include "support/TestFolder.h"

#include "RecordingChildrenDelegate.h"
#include "support/ByteNamedFolder.h"

#include "filemanager/model/CopyFileInBackgroundProgress.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/model/LHFileURLImageBrowserItemAliasDirectoryTracker.h"
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"

#include "imagebrowser/LHImageBrowserItem.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/runtime/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Item = LHFileURLImageBrowserItem;
using ItemPtr = LHFileURLImageBrowserItemPtr;

// Counts the notices of one name and, where given, one sender.
class NoticeCounter
{
public:
    // The callback captures this, so a counter must stay at the address where it was made and must
    // not be copied. Without a sender it counts the notices of that name from any sender.
    NoticeCounter(const char *name, const void *object = nullptr)
    {
        m_token = platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(name), object, [this](const platform::Notification &) { ++count; });
    }
    // Ends the observation with the token from the constructor. Otherwise a later notice would
    // write to a counter that no longer exists.
    ~NoticeCounter() { platform::NotificationCenter::defaultCenter().removeObserver(m_token); }
    int count = 0;

private:
    platform::ObserverToken m_token;
};

} // namespace

class TestLHFileURLImageBrowserItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void creationAndIdentity();
    void itemsWithoutALocalPath();
    void titleIsTriedAgainUntilTheFileAnswers();
    void namesNotUTF8ShowReplacementsButKeepTheirFile();
    void typeFacts_data();
    void typeFacts();
    void hiddenItemsAreDimmed();
    void copyProgressToTheItemsPath();
    void copyProgressIgnoresOtherPaths();
    void idleItemsObserveNoCopies();
    void tagNames();
    void sameTagNames_data();
    void sameTagNames();
    void descendants_data();
    void descendants();
    void keepFoldersOnTopSwitchPostsOnChange();
    void leafTestOfFoldersAndAliases();
    void gatherNestedLoadedChildren();
    void untitledEmptyFolderNeverLoads();
    void gridProtocolAnswers();

private:
    std::unique_ptr<fixtures::TestFolder> m_dir;
};

void TestLHFileURLImageBrowserItem::initTestCase()
{
    // Test mode points the standard locations at separate test folders, so a run does not touch
    // the user's own settings and caches.
    QStandardPaths::setTestModeEnabled(true);
}

void TestLHFileURLImageBrowserItem::init()
{
    // Replacing the folder drops the one from the previous test, so no file carries over. If the
    // check below fails, Qt Test does not run the test function.
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
}

// Both switches are static and outlive a test. Qt Test calls cleanup after a failed test too, so
// the next one starts with both off, as the tests of the two switches expect.
void TestLHFileURLImageBrowserItem::cleanup()
{
    Item::setKeepFoldersOnTopWhenSortingByName(false);
    Item::setCanLoadAliasFolderChildren(false);
}

void TestLHFileURLImageBrowserItem::creationAndIdentity()
{
    // An empty URL gives a null pointer instead of an item, so callers have to check the result.
    QVERIFY(!Item::itemWithFileURL(QUrl()));
    const ItemPtr folder = Item::itemWithFileURL(m_dir->url(QStringLiteral("dir/")));
    const ItemPtr bare = Item::itemWithFileURL(m_dir->url(QStringLiteral("dir")));
    // The form with the slash and the form without are different items, with different hashes. The
    // search in an array below follows the same rule and does not find "dir/" when asked for
    // "dir".
    QVERIFY(!folder->isEqual(*bare));
    QVERIFY(folder->hash() != bare->hash());
    QCOMPARE(folder->fileURL(), m_dir->url(QStringLiteral("dir/")));
    const LHFileURLImageBrowserItemArray items {folder};
    QVERIFY(!LHFindImageBrowserItemInArrayForURL(items, m_dir->url(QStringLiteral("dir"))));
    QCOMPARE(LHFindImageBrowserItemInArrayForURL(items, m_dir->url(QStringLiteral("dir/"))),
             folder);
    QVERIFY(!LHFindImageBrowserItemInArrayForURL({}, m_dir->url(QStringLiteral("dir/"))));
    QVERIFY(!LHFindImageBrowserItemInArrayForURL(items, QUrl()));

    const ItemPtr spaced = Item::itemWithFileURL(m_dir->url(QStringLiteral("a b")));
    // Spells the same path with %20 for the space. The slash is excluded from the encoding so that
    // the path keeps its separators. Equal items must also have equal hashes, or hashed lookups
    // would miss them.
    const ItemPtr encoded = Item::itemWithFileURL(
        QUrl(QStringLiteral("file://") +
             QString::fromLatin1(QUrl::toPercentEncoding(m_dir->path("a b"), "/"))));
    QVERIFY(spaced->isEqual(*encoded));
    QCOMPARE(spaced->hash(), encoded->hash());

    // The file has to exist before the description is asked for: the title in it is read from the
    // disk and would be empty without the file.
    QVERIFY(m_dir->file(QStringLiteral("a b")));
    QCOMPARE(spaced->description(),
             QStringLiteral("<LHFileURLImageBrowserItem: 0x%1> Image Title: a b\nFile URL: %2")
                 .arg(quintptr(spaced.get()), 0, 16)
                 .arg(m_dir->url(QStringLiteral("a b")).toString()));
    QCOMPARE(Item::objectKeyPathForFileURL(), QStringLiteral("fileURL"));
    QVERIFY(folder->cacheKey() != bare->cacheKey());
    // Asking twice must give the same key; a key that changed between calls could not find what
    // was stored under it.
    QCOMPARE(folder->cacheKey(), folder->cacheKey());
}

void TestLHFileURLImageBrowserItem::itemsWithoutALocalPath()
{
    // A URL that is valid but not local still makes an item. Questions about the disk then get
    // empty answers: no path, no title, and a null pointer for the children rather than an empty
    // set.
    const ItemPtr remote = Item::itemWithFileURL(QUrl(QStringLiteral("https://example.org/a")));
    QVERIFY(remote);
    QVERIFY(remote->pathForNotificationUnregister().isEmpty());
    QVERIFY(!remote->doesFileURLExistAtPath());
    QVERIFY(!remote->children());
    QCOMPARE(remote->fileTitle(), QString());
    QCOMPARE(remote->fileURL(), QUrl(QStringLiteral("https://example.org/a")));
}

void TestLHFileURLImageBrowserItem::titleIsTriedAgainUntilTheFileAnswers()
{
    const ItemPtr item = Item::itemWithFileURL(m_dir->url(QStringLiteral("late.txt")));
    QCOMPARE(item->fileTitle(), QString());
    // QCOMPARE treats a null and an empty QString as equal, so this separate check is needed to
    // show that an unknown title is empty and not null.
    QVERIFY(!item->fileTitle().isNull());
    // The file appears after the first question. The empty title must not have been kept as the
    // answer, or the item would stay without a name.
    QVERIFY(m_dir->file(QStringLiteral("late.txt")));
    QCOMPARE(item->fileTitle(), QStringLiteral("late.txt"));
    QCOMPARE(item->itemTitle(), QStringLiteral("late.txt"));
    // Kept once known.
    QVERIFY(QFile::remove(m_dir->path(QStringLiteral("late.txt"))));
    QCOMPARE(item->fileTitle(), QStringLiteral("late.txt"));
}

void TestLHFileURLImageBrowserItem::namesNotUTF8ShowReplacementsButKeepTheirFile()
{
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    // The byte 0xff cannot occur in UTF-8, while the second name holds the valid encoding of the
    // replacement character U+FFFD. Both names show the same text, though they are two files on
    // the disk.
    QVERIFY(folder.makeFile("report\xff.txt"));
    QVERIFY(folder.makeFile("report\xef\xbf\xbd.txt"));
    const ItemPtr odd = Item::itemWithFileURL(QUrl::fromLocalFile(folder.path("report\xff.txt")));
    const ItemPtr lookAlike =
        Item::itemWithFileURL(QUrl::fromLocalFile(folder.path("report\xef\xbf\xbd.txt")));
    QVERIFY(!odd->isEqual(*lookAlike));
    // Both show alike, yet each stands for its own file.
    QCOMPARE(odd->fileTitle(), u"report\uFFFD.txt"_qs);
    QCOMPARE(lookAlike->fileTitle(), u"report\uFFFD.txt"_qs);
    QVERIFY(odd->doesFileURLExistAtPath());
    // Turning the path back into bytes must give 0xff again. If the item kept only the text shown,
    // it would lead to the other file.
    QCOMPARE(platform::encodeFileName(odd->fileURL().toLocalFile()),
             folder.bytes() + "/report\xff.txt");
}

// The image column follows the name alone, so a folder called "pic.png" counts as an image type. A
// type icon is recommended for files with an extension that are not images, which leaves out
// "README".
void TestLHFileURLImageBrowserItem::typeFacts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<bool>("isImage");
    QTest::addColumn<bool>("recommendsTypeIcon");
    QTest::addColumn<bool>("isPackage");
    QTest::newRow("folder named like an image") << "pic.png" << true << true << false << false;
    QTest::newRow("plain folder") << "plain" << true << false << false << false;
    QTest::newRow("package") << "doc.rtfd" << true << false << false << true;
    QTest::newRow("text file") << "notes.txt" << false << false << true << false;
    QTest::newRow("image file") << "photo.jpg" << false << true << false << false;
    QTest::newRow("PDF is no image") << "paper.pdf" << false << false << true << false;
    QTest::newRow("no extension") << "README" << false << false << false << false;
}

void TestLHFileURLImageBrowserItem::typeFacts()
{
    QFETCH(QString, name);
    QFETCH(bool, isFolder);
    QFETCH(bool, isImage);
    QFETCH(bool, recommendsTypeIcon);
    QFETCH(bool, isPackage);
    if (isFolder)
        QVERIFY(QDir().mkdir(m_dir->path(name)));
    else
        QVERIFY(m_dir->file(name));
    // Folders get the trailing slash and files do not, so that the URL has the form which matches
    // what is on the disk.
    const QUrl itemURL = QUrl::fromLocalFile(m_dir->path(name) + (isFolder ? "/" : ""));
    // Made alone (facts read from the disk) or from a listing (facts taken from it): the same.
    for (const ItemPtr &item :
         {Item::itemWithFileURL(itemURL), Item::itemWithListedFileURL(itemURL)}) {
        QCOMPARE(item->isImageFileType(), isImage);
        QCOMPARE(item->recommendsFileTypeIconImageForDragImage(), recommendsTypeIcon);
        QCOMPARE(item->doesFileURLRepresentPackage(), isPackage);
        // A package such as "doc.rtfd" is a directory on the disk but is not to be opened like a
        // folder, so this answer is false while the plain directory answer below stays true.
        QCOMPARE(item->doesFileURLRepresentDirectoryButNotPackage(), isFolder && !isPackage);
        QCOMPARE(item->doesFileURLRepresentDirectory(), isFolder);
        // The two names without an extension are the ones with no type identifier, whether they
        // belong to a folder or to a file.
        QCOMPARE(item->fileUTI().isEmpty(),
                 name == QLatin1String("plain") || name == QLatin1String("README"));
        QCOMPARE(item->fileTitle(), name);
    }
}

// There are two ways to be hidden: a name that starts with a dot, or a line with the name in the
// ".hidden" file of the same folder. Either one gives an alpha of 0.6 instead of 1.0.
void TestLHFileURLImageBrowserItem::hiddenItemsAreDimmed()
{
    QVERIFY(m_dir->file(QStringLiteral(".dot")));
    QVERIFY(m_dir->file(QStringLiteral("listed")));
    QVERIFY(m_dir->file(QStringLiteral("shown")));
    QFile list(m_dir->path(QStringLiteral(".hidden")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("listed\n");
    // Closing writes out the buffered line. The items read the list from the disk, so it has to be
    // there before they are asked.
    list.close();
    QCOMPARE(Item::itemWithFileURL(m_dir->url(QStringLiteral(".dot")))->imageAlphaValue(), 0.6);
    QCOMPARE(Item::itemWithFileURL(m_dir->url(QStringLiteral("listed")))->imageAlphaValue(), 0.6);
    QCOMPARE(Item::itemWithFileURL(m_dir->url(QStringLiteral("shown")))->imageAlphaValue(), 1.0);
}

// Follows one item through a whole copy: leaf before the folder exists, busy while progress comes
// in, and a normal folder at the end.
void TestLHFileURLImageBrowserItem::copyProgressToTheItemsPath()
{
    const QUrl destination = m_dir->url(QStringLiteral("incoming/"));
    // Asked before the folder arrives: a leaf, and the answer is kept.
    auto poster = std::make_unique<CopyFileInBackgroundProgressPoster>(destination);
    // Made after the poster on purpose. An item starts to listen only if a copy to its path is
    // already under way when it is created.
    const ItemPtr item = Item::itemWithFileURL(destination);
    QVERIFY(item->isLeafItem());
    QVERIFY(QDir().mkdir(m_dir->path(QStringLiteral("incoming"))));
    QVERIFY(item->isLeafItem());

    // The counters need the item's address as the sender, so they come after the item, and they
    // must be in place before the first progress is posted.
    NoticeCounter started(LHFileURLBrowserItemDetectedCopyOperationDidStartNotification,
                          item.get());
    NoticeCounter progressed(LHImageBrowserItemCopyOperationProgressValueDidChangeNotification,
                             item.get());
    poster->postProgress(0.25);
    // Progress may arrive later, through the event loop. QTRY_VERIFY keeps processing events until
    // the condition holds or time runs out, where a plain check could come too early.
    QTRY_VERIFY(item->isFileURLCurrentlyBeingCopied());
    QCOMPARE(item->currentCopyOperationProgressValue(), 0.25);
    QCOMPARE(started.count, 1);
    QCOMPARE(progressed.count, 1);
    QVERIFY(item->isItemCurrentlyBeingCopied());
    // During a copy the item cannot be selected and stays a leaf, even though its folder is on the
    // disk by now.
    QVERIFY(!item->isSelectable());
    QVERIFY(item->isLeafItem());

    poster->postProgress(0.5);
    poster->postProgress(2.0); // an unfinished copy reports at most 0.99
    // Waiting for 0.99 means that the notice for 0.5 has passed too. That makes three progress
    // notices with the first one, while the start is reported once for the whole copy.
    QTRY_COMPARE(item->currentCopyOperationProgressValue(), 0.99);
    QCOMPARE(started.count, 1);
    QCOMPARE(progressed.count, 3);

    // Finishing is its own step: progress alone stops at 0.99, and only this brings the value to
    // 1.0 and frees the item.
    poster->postFinished();
    QTRY_VERIFY(!item->isFileURLCurrentlyBeingCopied());
    QCOMPARE(item->currentCopyOperationProgressValue(), 1.0);
    QVERIFY(item->isSelectable());
    // The leaf test runs again: the folder that arrived can be opened.
    QVERIFY(!item->isLeafItem());
    // The poster object still exists here, so it is the finish notice, not its destruction, that
    // takes the destination off the list of running copies.
    QVERIFY(!CopyFileInBackgroundDestinations::isBeingCopiedInto(destination.toLocalFile()));
}

void TestLHFileURLImageBrowserItem::copyProgressIgnoresOtherPaths()
{
    // Paths are case-sensitive: a copy to another spelling is another file.
    CopyFileInBackgroundProgressPoster other(m_dir->url(QStringLiteral("Report.txt")));
    CopyFileInBackgroundProgressPoster mine(m_dir->url(QStringLiteral("report.txt")));
    const ItemPtr item = Item::itemWithFileURL(m_dir->url(QStringLiteral("report.txt")));
    // The foreign progress goes out first. If the item took it, the wait below could end with 0.4
    // instead of 0.1.
    other.postProgress(0.4);
    mine.postProgress(0.1);
    QTRY_VERIFY(item->isFileURLCurrentlyBeingCopied());
    QCOMPARE(item->currentCopyOperationProgressValue(), 0.1);
    // A notice whose URL is not the item's own is not taken either.
    item->copyingURLOperationInProgressNotification(
        {{QLatin1String(CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey),
          m_dir->url(QStringLiteral("REPORT.txt"))},
         {QLatin1String(CopyFileInBackgroundFileManagerProgressReportingProgressValueUserInfoKey),
          0.8}});
    // The handler was called directly, so no notice name could filter the call. It is the item's
    // own comparison of URLs that turns 0.8 away.
    QCOMPARE(item->currentCopyOperationProgressValue(), 0.1);
}

void TestLHFileURLImageBrowserItem::idleItemsObserveNoCopies()
{
    const ItemPtr item = Item::itemWithFileURL(m_dir->url(QStringLiteral("idle.txt")));
    // Made while nothing was copied there: the item registered for nothing.
    platform::NotificationCenter::defaultCenter().post(
        m_dir->path(QStringLiteral("idle.txt")), nullptr,
        {{QLatin1String(CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey),
          m_dir->url(QStringLiteral("idle.txt"))},
         {QLatin1String(CopyFileInBackgroundFileManagerProgressReportingProgressValueUserInfoKey),
          0.5}});
    // The notice carried the item's own path as its name and its own URL, so an item that listened
    // would now show 0.5.
    QVERIFY(!item->isFileURLCurrentlyBeingCopied());
    QCOMPARE(item->currentCopyOperationProgressValue(), 0.0);
}

void TestLHFileURLImageBrowserItem::tagNames()
{
    QVERIFY(m_dir->file(QStringLiteral("tagged")));
    const ItemPtr item = Item::itemWithFileURL(m_dir->url(QStringLiteral("tagged")));
    QVERIFY(item->fileTagNames().isEmpty());
    const platform::Error written =
        item->setFileTagNames({QStringLiteral("Red"), QStringLiteral("Work")});
    // The skip comes before the error is checked, so a file system without such attributes leaves
    // the test skipped and not failed. Once the tags can be read back, the write must also have
    // reported no error.
    if (item->fileTagNames().isEmpty())
        QSKIP("the temporary folder keeps no user extended attributes");
    QVERIFY2(written.isNull(), qPrintable(written.localizedDescription()));
    QCOMPARE(item->fileTagNames(), QStringList({"Red", "Work"}));
    // An empty list removes the tags.
    QVERIFY(item->setFileTagNames({}).isNull());
    QVERIFY(item->fileTagNames().isEmpty());
    // No tags on a file without any is no change, not a failure.
    QVERIFY(item->setFileTagNames({}).isNull());
    // Writing to a file that is not there says why it failed.
    const platform::Error missing = Item::itemWithFileURL(m_dir->url(QStringLiteral("none")))
                                        ->setFileTagNames({QStringLiteral("Red")});
    QVERIFY(!missing.isNull());
    // The message has to name the file concerned, here "none", so that a user can tell which item
    // could not be tagged.
    QVERIFY2(missing.localizedDescription().contains(QLatin1String("none")),
             qPrintable(missing.localizedDescription()));
}

// Order counts: Red, Blue and Blue, Red are not the same. An empty list of items and a single item
// have nothing to differ from, so both give true.
void TestLHFileURLImageBrowserItem::sameTagNames_data()
{
    QTest::addColumn<QList<QStringList>>("tags");
    QTest::addColumn<bool>("same");
    QTest::newRow("no items") << QList<QStringList> {} << true;
    QTest::newRow("one item") << QList<QStringList> {{"Red"}} << true;
    QTest::newRow("same tags") << QList<QStringList> {{"Red", "Blue"}, {"Red", "Blue"}} << true;
    QTest::newRow("other order") << QList<QStringList> {{"Red", "Blue"}, {"Blue", "Red"}} << false;
    QTest::newRow("none next to some") << QList<QStringList> {{}, {"Red"}} << false;
    QTest::newRow("none twice") << QList<QStringList> {{}, {}} << true;
}

void TestLHFileURLImageBrowserItem::sameTagNames()
{
    QFETCH(QList<QStringList>, tags);
    QFETCH(bool, same);
    LHFileURLImageBrowserItemArray items;
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const QString name = QStringLiteral("f%1").arg(i);
        QVERIFY(m_dir->file(name));
        items << Item::itemWithFileURL(m_dir->url(name));
        items.last()->setFileTagNames(tags.at(i));
        // Reads the tags back, because the comparison would mean nothing if the folder had dropped
        // them without notice.
        if (items.last()->fileTagNames() != tags.at(i))
            QSKIP("the temporary folder keeps no user extended attributes");
    }
    QCOMPARE(Item::doItemsHaveTheSameFileTagNames(items), same);
}

// An item is not its own descendant. The rows with "/a/b" and "/a/bc" show that a shared beginning
// is not enough: the match must end at a path separator, with or without a slash on the base.
void TestLHFileURLImageBrowserItem::descendants_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("other");
    QTest::addColumn<bool>("isDescendant");
    QTest::newRow("child of a folder") << "/a/b/"
                                       << "/a/b/c" << true;
    QTest::newRow("grandchild") << "/a/b/"
                                << "/a/b/c/d/" << true;
    QTest::newRow("itself") << "/a/b/"
                            << "/a/b/" << false;
    QTest::newRow("sibling with a longer name") << "/a/b/"
                                                << "/a/bc/" << false;
    QTest::newRow("folder without its slash, longer sibling") << "/a/b"
                                                              << "/a/bc" << false;
    QTest::newRow("folder without its slash, child") << "/a/b"
                                                     << "/a/b/c" << true;
    QTest::newRow("parent") << "/a/b/c"
                            << "/a/b/" << false;
}

// No files are made here. The answer has to come from the two URLs alone.
void TestLHFileURLImageBrowserItem::descendants()
{
    QFETCH(QString, base);
    QFETCH(QString, other);
    QFETCH(bool, isDescendant);
    const ItemPtr a = Item::itemWithFileURL(QUrl::fromLocalFile(base));
    const ItemPtr b = Item::itemWithFileURL(QUrl::fromLocalFile(other));
    QCOMPARE(a->isItemDescendant(*b), isDescendant);
}

// Only a real change posts a notice. Setting false at the start posts none, setting true twice
// posts one, and going back to false brings the count to 2.
void TestLHFileURLImageBrowserItem::keepFoldersOnTopSwitchPostsOnChange()
{
    NoticeCounter changes(
        LHFileURLBrowserItemKeepFoldersOnTopWhenSortingByNameFlagDidChangeNotification);
    QVERIFY(!Item::keepFoldersOnTopWhenSortingByName());
    Item::setKeepFoldersOnTopWhenSortingByName(false);
    QCOMPARE(changes.count, 0);
    Item::setKeepFoldersOnTopWhenSortingByName(true);
    Item::setKeepFoldersOnTopWhenSortingByName(true);
    QCOMPARE(changes.count, 1);
    QVERIFY(Item::keepFoldersOnTopWhenSortingByName());
    Item::setKeepFoldersOnTopWhenSortingByName(false);
    QCOMPARE(changes.count, 2);
}

void TestLHFileURLImageBrowserItem::leafTestOfFoldersAndAliases()
{
    QVERIFY(QDir().mkdir(m_dir->path(QStringLiteral("target"))));
    QVERIFY(QDir().mkdir(m_dir->path(QStringLiteral("folder"))));
    QVERIFY(m_dir->file(QStringLiteral("file")));
    // The first argument is the target and the second the name of the link, so "link" leads to the
    // folder "target".
    QVERIFY(
        QFile::link(m_dir->path(QStringLiteral("target")), m_dir->path(QStringLiteral("link"))));
    const QUrl target = m_dir->url(QStringLiteral("target/"));
    auto delegate = std::make_shared<RecordingChildrenDelegate>();

    const ItemPtr folder = Item::itemWithFileURL(m_dir->url(QStringLiteral("folder/")));
    // The delegate is stored only when the item turns out to be a branch. The folder keeps it; the
    // plain file below is a leaf and has none afterwards.
    QVERIFY(!folder->isLeafItemSettingChildLoaderDelegateIfNO(delegate));
    QCOMPARE(folder->childrenLoaderDelegate(), delegate);
    const ItemPtr file = Item::itemWithFileURL(m_dir->url(QStringLiteral("file")));
    QVERIFY(file->isLeafItemSettingChildLoaderDelegateIfNO(delegate));
    QVERIFY(!file->childrenLoaderDelegate());

    // Switch off: an alias to a folder is a leaf.
    QVERIFY(Item::itemWithFileURL(m_dir->url(QStringLiteral("link")))->isLeafItem());

    // Switch on, the delegate refuses: a leaf that knows its target.
    Item::setCanLoadAliasFolderChildren(true);
    delegate->allowBranches = false;
    // Each setting is tried on a new item, because an item keeps the answer of its first leaf
    // test.
    const ItemPtr refused = Item::itemWithFileURL(m_dir->url(QStringLiteral("link")));
    QVERIFY(refused->isLeafItemSettingChildLoaderDelegateIfNO(delegate));
    QCOMPARE(refused->originalURLIfAliasDirectoryOrNil(), target);
    // The delegate was asked once, with the URL of the target and not of the link. The plain
    // folder tested earlier with the same delegate led to no question at all.
    QCOMPARE(delegate->askedForBranch, QList<QUrl> {target});
    QVERIFY(!refused->isItemExpandedInColumnViewFromAliasDirectory());

    // Allowed: the alias opens like a folder, followed by a tracker of its target.
    ItemPtr alias = Item::itemWithFileURL(m_dir->url(QStringLiteral("link")));
    // Set before the leaf test, since that test leads to the watcher, which is expected below to
    // have taken over the value 1.
    alias->setIncludeHiddenFilesPolicy(1);
    QVERIFY(!alias->isLeafItem());
    QVERIFY(alias->isItemExpandedInColumnViewFromAliasDirectory());
    QCOMPARE(alias->originalURLIfAliasDirectoryOrNil(), target);
    // This pointer keeps the tracker alive beyond the alias item, so that its state can still be
    // examined at the end.
    const auto tracker = alias->aliasDirectoryTracker();
    QVERIFY(tracker);
    QCOMPARE(tracker->presentedItemURL(), target);
    QCOMPARE(tracker->aliasDirectoryItem(), alias);
    const LHDirectoryWatcher::Ptr watcher = tracker->aliasDirectoryWatcher();
    QVERIFY(watcher);
    QCOMPARE(watcher->urlBeingWatched(), target);
    QCOMPARE(watcher->includeHiddenFilesPolicy(), 1);
    // Converted first because QCOMPARE needs the same type on both sides. The watcher itself
    // serves as the key for simulated events.
    const LHSFSEventSenderKeyPtr watcherKey = watcher;
    QCOMPARE(alias->simEventUniqueKeyOrNil(), watcherKey);
    alias->setIncludeHiddenFilesPolicy(2);
    // Passes the new policy on to the watcher that is already running, so the value there goes
    // from 1 to 2 without a new watcher.
    alias->informAliasDirectoryOfHiddenFilesPolicyChange();
    QCOMPARE(watcher->includeHiddenFilesPolicy(), 2);
    // Below the alias, items reach the tracker through their back reference.
    const ItemPtr inside = Item::itemWithFileURL(m_dir->url(QStringLiteral("target/x")));
    inside->setRootAliasDirectoryItemExpandedBackRef(alias);
    QCOMPARE(inside->simEventUniqueKeyOrNil(), watcherKey);
    // The path "target/x" does not lie below "link", so comparing the item's own path would say
    // no. An opened alias has to be judged by its target.
    QVERIFY(alias->isItemDescendant(*inside));
    QVERIFY(!Item::itemWithFileURL(m_dir->url(QStringLiteral("file")))->simEventUniqueKeyOrNil());

    // The target went away: a leaf again.
    alias->originalURLForAliasDirectoryDisappearedGoLeaf();
    QVERIFY(alias->isLeafItem());
    // An item that goes stops its tracker.
    alias.reset();
    // Resetting alias must really destroy the item, so neither the tracker nor the back reference
    // of inside may own it. The test still holds the old watcher, but the tracker must have let go
    // of it and of its event key.
    QVERIFY(!tracker->aliasDirectoryWatcher());
    QVERIFY(!tracker->simEventUniqueKey());
}

void TestLHFileURLImageBrowserItem::gatherNestedLoadedChildren()
{
    const ItemPtr root = Item::itemWithFileURL(m_dir->url(QStringLiteral("r/")));
    // Nothing has been loaded yet, and the question itself must not start a load: the answer is an
    // empty list.
    QVERIFY(LHGatherAllNestedLoadedChildrenOfItem(root).isEmpty());
    const auto make = [&](const char *name) {
        return Item::itemWithFileURL(m_dir->url(QLatin1String(name)));
    };
    const ItemPtr a = make("r/a/"), b = make("r/b"), c = make("r/c/");
    const ItemPtr a1 = make("r/a/1"), c1 = make("r/c/1/"), c11 = make("r/c/1/x");
    root->setChildrenCache(
        std::make_shared<LHFileItemOrderedSet>(LHFileURLImageBrowserItemArray {a, b, c}));
    a->setChildrenCache(
        std::make_shared<LHFileItemOrderedSet>(LHFileURLImageBrowserItemArray {a1}));
    c->setChildrenCache(
        std::make_shared<LHFileItemOrderedSet>(LHFileURLImageBrowserItemArray {c1}));
    c1->setChildrenCache(
        std::make_shared<LHFileItemOrderedSet>(LHFileURLImageBrowserItemArray {c11}));
    b->setChildrenCache(std::make_shared<LHFileItemOrderedSet>()); // instantiated but empty
    // The order goes level by level: a, b, c, then a1 and c1, then c11. The root itself is left
    // out, and the empty set of b adds nothing.
    QCOMPARE(LHGatherAllNestedLoadedChildrenOfItem(root),
             (LHFileURLImageBrowserItemArray {a, b, c, a1, c1, c11}));
}

void TestLHFileURLImageBrowserItem::untitledEmptyFolderNeverLoads()
{
    QVERIFY(QDir().mkdir(m_dir->path(QStringLiteral("new"))));
    // A file is put into the folder so that an empty answer below cannot come from the disk.
    QVERIFY(m_dir->file(QStringLiteral("new/already")));
    const ItemPtr item = Item::newItemForFileURLRepresentingUntitledEmptyDirectory(
        m_dir->url(QStringLiteral("new/")));
    const auto children = item->children();
    // The children are an empty set and not a null pointer. The cache exists from the start, yet
    // it does not count as loaded and no load is running or waiting.
    QVERIFY(children);
    QVERIFY(children->isEmpty());
    QVERIFY(item->isChildrenCacheInstantiated());
    QVERIFY(!item->hasLoadedChildren());
    QVERIFY(!item->isProcessingChildren());
    QVERIFY(!item->loadingChildrenOperation());
}

void TestLHFileURLImageBrowserItem::gridProtocolAnswers()
{
    const ItemPtr item = Item::itemWithFileURL(m_dir->url(QStringLiteral("x.png")));
    // Asks through the base class, as the grid does, so the checks cover the overridden methods
    // and not just those of the file item.
    const LHImageBrowserItem &asGridItem = *item;
    QVERIFY(lhibvk_isURLRepresentationStyle(asGridItem.imageRepresentationStyle()));
    QCOMPARE(asGridItem.imageRepresentationObject().toUrl(), m_dir->url(QStringLiteral("x.png")));
    // The respondsTo answers tell the grid whether an item supports a question at all. This one
    // supports it and answers that no copy is under way.
    QVERIFY(asGridItem.respondsToIsItemCurrentlyBeingCopied());
    QVERIFY(!asGridItem.isItemCurrentlyBeingCopied());
    QVERIFY(asGridItem.respondsToFileTagNames());
}

// A core application is enough: it provides the event processing that the QTRY checks above depend
// on, without a display.
QTEST_GUILESS_MAIN(TestLHFileURLImageBrowserItem)
#include "tst_lhfileurlimagebrowseritem.moc"
