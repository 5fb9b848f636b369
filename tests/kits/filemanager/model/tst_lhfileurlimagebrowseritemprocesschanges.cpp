/*
 * Feeds hand-made directory events to a folder item and checks both the lists handed to the
 * callback and the cached child list left behind. A test typically creates files, builds a folder
 * item over a chosen list of names, alters the disk where needed, and then processes the changes.
 * The listed names and the disk may differ on purpose: a name listed but not created stands for
 * something gone, and a file created but not listed stands for something new. The temporary folder
 * is replaced before each test and the shared file facts are dropped after it, so no cached
 * attribute reaches the next test.
 */
#include "support/TestFolder.h"

#include "filemanager/model/LHFileURLImageBrowserItem.h"

#include "platform/files/FileFacts.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using Item = LHFileURLImageBrowserItem;
using ItemPtr = LHFileURLImageBrowserItemPtr;
using Change = LHDirectoryWatcherChange;

// Keeps the callback's arguments so that a test can look at them after the call has returned. The
// general path and the rename path both fill it.
struct Result
{
    LHFileURLImageBrowserItemArray removed;
    LHFileURLImageBrowserItemArray added;
    QList<QUrl> updated;
    // Stays empty on the rename path, whose callback has no such argument.
    QList<QUrl> ownerChanged;
    bool changed = false;
    // Set only inside the callbacks, so it tells an empty report apart from no report at all;
    // emptyGroups() depends on that difference.
    bool called = false;
};

// Cuts the root and the slash after it from each key. With the root "/tmp/x" (6 characters),
// "/tmp/x/dir/" is cut at 7 and gives "dir/". The root must therefore come without a trailing
// slash, while the slash at the end of a folder's key is kept and has to appear in the expected
// names.
QStringList keys(const LHFileURLImageBrowserItemArray &items, const QString &root)
{
    QStringList names;
    for (const ItemPtr &item : items)
        names << item->urlKeyString().mid(root.size() + 1);
    return names;
}

} // namespace

class TestLHFileURLImageBrowserItemProcessChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void addedAndRemoved();
    void createdFolderWithoutItsSlashIsNoSecondRow();
    void removedFolderWithoutItsSlashLeavesNoGhost();
    void hiddenState();
    void attributeChanges_data();
    void attributeChanges();
    void fileRewrittenInPlaceMovesInSizeOrder();
    void fileRewrittenUnderNameOrderSortsByItsNewSizeLater();
    void ownerChanges();
    void renameInManualOrderKeepsThePlace();
    void renameInNameOrderMoves();
    void balancedPairWhoseNewNameIsListed();
    void unbalancedGroupsInManualOrder();
    void unbalancedRenameOfAFolderReportsBothForms();
    void renameToTheItemsOwnURLIsIgnored();
    void emptyGroups();
    void renameGroupsLeaveHiddenMembersOut();
    void uncleanSortAppends();

private:
    void touch(const QString &name, qint64 size = 0, qint64 modified = 0);
    // The folder item with the children `names`, in that order.
    ItemPtr folderWith(const QStringList &names, qint64 policy, bool sortClean = true);
    QStringList childNames(const ItemPtr &folder) const
    {
        return keys(folder->children()->toList(), m_root);
    }
    Result process(const ItemPtr &folder, const LHDirectoryWatcherChangeArray &changes);
    Result processRenames(const ItemPtr &folder, const LHDirectoryWatcherChangeArray &changes);
    LHDirectoryWatcherChangePtr change(quint32 flags, const QString &name) const
    {
        return Change::changeWithFSEventFlags(flags, m_dir->url(name), true);
    }

    // Replaced by init(), so URLs and paths must be asked for within the running test.
    std::unique_ptr<fixtures::TestFolder> m_dir;
    QString m_root;
};

void TestLHFileURLImageBrowserItemProcessChanges::initTestCase()
{
    // Points QStandardPaths at test locations, so that code looking up settings or data paths does
    // not reach the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestLHFileURLImageBrowserItemProcessChanges::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
    m_root = m_dir->path();
}

void TestLHFileURLImageBrowserItemProcessChanges::cleanup()
{
    platform::FileFacts::shared().invalidateAll();
}

// Also called a second time on the same name to give a file a new size or date between building
// the folder item and sending the change. A failed QVERIFY in here leaves only this helper; the
// calling test is marked failed but runs on.
void TestLHFileURLImageBrowserItemProcessChanges::touch(const QString &name, qint64 size,
                                                        qint64 modified)
{
    // The trailing slash alone decides that a folder is made; size and date are then ignored.
    if (name.endsWith(QLatin1Char('/'))) {
        QVERIFY(m_dir->folder(name));
        return;
    }
    // A date of 0 means that no date is set, so the epoch itself cannot be asked for. The size is
    // the number of bytes written.
    QVERIFY(m_dir->file(name, QByteArray(size, 'x'),
                        modified ? std::optional(QDateTime::fromSecsSinceEpoch(modified))
                                 : std::nullopt));
}

// Installs the names as the child cache in exactly the given order; nothing is sorted here. With
// `sortClean` left true, the caller vouches that this order already fits the policy, so a test in
// name, date or size order must pass its names in that order. The names need not exist on disk.
ItemPtr TestLHFileURLImageBrowserItemProcessChanges::folderWith(const QStringList &names,
                                                                qint64 policy, bool sortClean)
{
    LHFileURLImageBrowserItemArray children;
    for (const QString &name : names)
        children << Item::itemWithListedFileURL(m_dir->url(name));
    const ItemPtr folder = Item::itemWithFileURL(QUrl::fromLocalFile(m_root + QLatin1Char('/')));
    folder->setChildrenCache(std::make_shared<LHFileItemOrderedSet>(children));
    folder->setArrangeFilesPolicy(policy);
    folder->setIsSortClean(sortClean);
    return folder;
}

// The result is a local filled through a reference, so this works only because the callback runs
// before processChanges() returns. When no answer comes, a warning is printed and `called` stays
// false; the test itself does not fail here.
Result
TestLHFileURLImageBrowserItemProcessChanges::process(const ItemPtr &folder,
                                                     const LHDirectoryWatcherChangeArray &changes)
{
    Result result;
    const bool answer = folder->processChanges(
        changes,
        [&](const LHFileURLImageBrowserItemArray &removed,
            const LHFileURLImageBrowserItemArray &added, const QList<QUrl> &updated,
            const QList<QUrl> &ownerChanged,
            bool changed) { result = {removed, added, updated, ownerChanged, changed, true}; });
    if (!answer || !result.called)
        qWarning("processChanges did not answer");
    return result;
}

// Enters directly at the rename step, so plain rename changes can be passed without wrapping them
// in a group. There is no warning for a missing callback, because an empty list of changes is
// expected to bring none.
Result TestLHFileURLImageBrowserItemProcessChanges::processRenames(
    const ItemPtr &folder, const LHDirectoryWatcherChangeArray &changes)
{
    Result result;
    folder->processRenameChanges(
        changes,
        [&](const LHFileURLImageBrowserItemArray &removed,
            const LHFileURLImageBrowserItemArray &added, const QList<QUrl> &updated,
            bool changed) { result = {removed, added, updated, {}, changed, true}; });
    return result;
}

void TestLHFileURLImageBrowserItemProcessChanges::addedAndRemoved()
{
    for (const char *name : {"a", "b", "c"})
        touch(QLatin1String(name));
    // "b" is on disk but left out of the list, which makes its later event a real addition.
    const ItemPtr folder = folderWith({"a", "c"}, 1);
    // Already listed: nothing is added.
    Result result = process(folder, {change(LHFSEventFlagItemCreated, "a")});
    QVERIFY(result.called);
    QVERIFY(result.added.isEmpty());
    QVERIFY(!result.changed);
    // New: placed in name order.
    result = process(folder, {change(LHFSEventFlagItemCreated, "b")});
    QCOMPARE(keys(result.added, m_root), QStringList {"b"});
    QVERIFY(result.changed);
    QCOMPARE(childNames(folder), QStringList({"a", "b", "c"}));
    // Removed: a child that is not listed is still reported.
    result = process(
        folder,
        {change(LHFSEventFlagItemRemoved, "never"), change(LHFSEventFlagItemRemoved, "gone")});
    // Neither name was ever listed or created, and both still come back, in the order of their
    // events.
    QCOMPARE(keys(result.removed, m_root), QStringList({"never", "gone"}));
    QVERIFY(QFile::remove(m_dir->path("c")));
    result = process(folder, {change(LHFSEventFlagItemRemoved, "c")});
    QCOMPARE(keys(result.removed, m_root), QStringList {"c"});
    QCOMPARE(childNames(folder), QStringList({"a", "b"}));
}

void TestLHFileURLImageBrowserItemProcessChanges::createdFolderWithoutItsSlashIsNoSecondRow()
{
    touch("dir/");
    touch("other/");
    const ItemPtr folder = folderWith({"dir/"}, 1);
    // The program's own batch announcements name folders without their slash.
    Result result = process(
        folder,
        {change(LHFSEventFlagItemCreated, "dir"), change(LHFSEventFlagItemCreated, "other")});
    // "dir" has to be matched with the listed "dir/"; otherwise the folder would appear twice. The
    // added "other" gets its slash because it is a folder on disk.
    QCOMPARE(keys(result.added, m_root), QStringList {"other/"});
    QCOMPARE(childNames(folder), QStringList({"dir/", "other/"}));
}

void TestLHFileURLImageBrowserItemProcessChanges::removedFolderWithoutItsSlashLeavesNoGhost()
{
    touch("keep");
    const ItemPtr folder = folderWith({"gone/", "keep"}, 0);
    // The folder is gone, so nothing tells that the removed path was one.
    const Result result = process(folder, {change(LHFSEventFlagItemRemoved, "gone")});
    // The report carries the listed key with its slash, not the path from the event.
    QCOMPARE(keys(result.removed, m_root), QStringList {"gone/"});
    QCOMPARE(childNames(folder), QStringList {"keep"});
}

// Whether a child is hidden can change without its name changing, so an attribute event may have
// to remove or add a row. The three steps build on each other through the same folder item and the
// same list file.
void TestLHFileURLImageBrowserItemProcessChanges::hiddenState()
{
    touch("shown");
    touch(".new");
    touch("was-hidden");
    const ItemPtr folder = folderWith({"shown"}, 0);
    // A hidden file that appears is left out while hidden files are not shown.
    Result result = process(folder, {change(LHFSEventFlagItemCreated, ".new")});
    QVERIFY(result.added.isEmpty());

    // A name written in this file counts as hidden. The test drops no cached facts after rewriting
    // it, so the change handling has to notice the new content itself.
    QFile list(m_dir->path(".hidden"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("shown\n");
    list.close();
    result = process(folder, {change(LHFSEventFlagItemInodeMetaMod, "shown")});
    QCOMPARE(keys(result.removed, m_root), QStringList {"shown"});
    QVERIFY(folder->children()->isEmpty());

    // Emptying the list makes its names visible again. "was-hidden" was on disk from the start but
    // never listed, so a mere attribute event has to add it.
    QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.close();
    result = process(folder, {change(LHFSEventFlagItemInodeMetaMod, "was-hidden")});
    QCOMPARE(keys(result.added, m_root), QStringList {"was-hidden"});
    QVERIFY(result.changed);

    // With hidden files shown, a change of a hidden child only redraws it.
    folder->setIncludeHiddenFilesPolicy(1);
    QVERIFY(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write("was-hidden\n");
    list.close();
    result = process(folder, {change(LHFSEventFlagItemInodeMetaMod, "was-hidden")});
    QVERIFY(result.removed.isEmpty());
    QCOMPARE(result.updated, QList<QUrl> {m_dir->url("was-hidden")});
}

// In each row "a" goes from date 1000 to 4000, past "b" at 2000 and "c" at 3000. Date order
// therefore turns a, b, c into b, c, a and reports a change, while name order keeps the places and
// reports none. Both kinds of event must give the same outcome.
void TestLHFileURLImageBrowserItemProcessChanges::attributeChanges_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("changed");
    const quint32 xattr = LHFSEventFlagItemXattrMod;
    const quint32 inode = LHFSEventFlagItemInodeMetaMod;
    QTest::newRow("name order, attributes")
        << qint64(1) << xattr << QStringList {"a", "b", "c"} << false;
    QTest::newRow("name order, inode")
        << qint64(1) << inode << QStringList {"a", "b", "c"} << false;
    QTest::newRow("date order, attributes")
        << qint64(2) << xattr << QStringList {"b", "c", "a"} << true;
    QTest::newRow("date order, inode") << qint64(2) << inode << QStringList {"b", "c", "a"} << true;
}

void TestLHFileURLImageBrowserItemProcessChanges::attributeChanges()
{
    QFETCH(qint64, policy);
    QFETCH(quint32, flags);
    QFETCH(QStringList, order);
    QFETCH(bool, changed);
    touch("a", 0, 1000);
    touch("b", 0, 2000);
    touch("c", 0, 3000);
    const ItemPtr folder = folderWith({"a", "b", "c"}, policy);
    // The dates are read (and kept) while the children are in order.
    const auto comparator = folder->comparatorForCurentArrangeFilesPolicy();
    // Without this read, the date after the rewrite would be the first one seen, and a stale
    // cached date would go unnoticed.
    QVERIFY(comparator->compare(*folder->children()->rawAt(0), *folder->children()->rawAt(1)) < 0);
    touch("a", 0, 4000);
    const Result result = process(folder, {change(flags, "a")});
    // The URL is reported for redrawing whether or not the row moves.
    QCOMPARE(result.updated, QList<QUrl> {m_dir->url("a")});
    QCOMPARE(result.changed, changed);
    QCOMPARE(childNames(folder), order);
}

void TestLHFileURLImageBrowserItemProcessChanges::fileRewrittenInPlaceMovesInSizeOrder()
{
    touch("a", 1);
    touch("b", 2);
    touch("c", 3);
    const ItemPtr folder = folderWith({"a", "b", "c"}, 6);
    const auto comparator = folder->comparatorForCurentArrangeFilesPolicy();
    // Makes the old sizes known before the rewrite, so the move below proves that they are read
    // again. "a" grows from 1 to 10 bytes and passes "b" with 2 and "c" with 3.
    QVERIFY(comparator->compare(*folder->children()->rawAt(0), *folder->children()->rawAt(2)) < 0);
    touch("a", 10);
    // Only the content changed: the event stream says ItemModified and nothing else.
    const Result result =
        process(folder, {change(LHFSEventFlagItemModified | LHFSEventFlagItemIsFile, "a")});
    QCOMPARE(result.updated, QList<QUrl> {m_dir->url("a")});
    QVERIFY(result.changed);
    QCOMPARE(childNames(folder), QStringList({"b", "c", "a"}));
}

void TestLHFileURLImageBrowserItemProcessChanges::
    fileRewrittenUnderNameOrderSortsByItsNewSizeLater()
{
    touch("a", 1);
    touch("c", 3);
    const ItemPtr folder = folderWith({"a", "c"}, 1);
    // Taken for policy 6 while the folder itself stays in name order, so the sizes are compared
    // without rearranging the children.
    const auto bySize = LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(6);
    // Both items are held from before the change, so the two comparisons ask the same objects:
    // first 1 against 3 bytes, then 10 against 3.
    const auto a = folder->children()->at(0);
    const auto c = folder->children()->at(1);
    QVERIFY(bySize->compare(*a, *c) < 0);
    touch("a", 10);
    process(folder, {change(LHFSEventFlagItemModified | LHFSEventFlagItemIsFile, "a")});
    // The name order does not move it, but a size order chosen afterwards sees the new size.
    QCOMPARE(childNames(folder), QStringList({"a", "c"}));
    QVERIFY(bySize->compare(*a, *c) > 0);
}

void TestLHFileURLImageBrowserItemProcessChanges::ownerChanges()
{
    touch("a");
    const ItemPtr folder = folderWith({"a"}, 0);
    const Result result = process(folder, {change(LHFSEventFlagItemChangeOwner, "a")});
    QCOMPARE(result.ownerChanged, QList<QUrl> {m_dir->url("a")});
    // A new owner is reported in its own list and does not count as a change of the children.
    QVERIFY(!result.changed);
}

void TestLHFileURLImageBrowserItemProcessChanges::renameInManualOrderKeepsThePlace()
{
    touch("c");
    touch("a");
    touch("z");
    // "b" is listed but not on disk, and "z" is on disk but not listed, which makes them the old
    // and the new name. "z" must take index 1 from "b" instead of going to the end.
    const ItemPtr folder = folderWith({"c", "b", "a"}, 0);
    const Result result = processRenames(
        folder, {change(LHFSEventFlagItemRenamed, "b"), change(LHFSEventFlagItemRenamed, "z")});
    QCOMPARE(keys(result.removed, m_root), QStringList {"b"});
    QCOMPARE(keys(result.added, m_root), QStringList {"z"});
    QVERIFY(result.changed);
    QCOMPARE(childNames(folder), QStringList({"c", "z", "a"}));
}

void TestLHFileURLImageBrowserItemProcessChanges::renameInNameOrderMoves()
{
    touch("a");
    touch("c");
    touch("z");
    const ItemPtr folder = folderWith({"a", "b", "c"}, 1);
    // Goes through the general entry with a group, so it also covers the hand-over to the rename
    // step. "z" replaces "b" but sorts after "c", so it ends at index 2 and not at the old index
    // 1.
    const Result result = process(
        folder,
        {LHDirectoryWatcherRenameChangesGroup::renameChangesGroupFromArrayOfRenameChanges(
            {change(LHFSEventFlagItemRenamed, "b"), change(LHFSEventFlagItemRenamed, "z")})});
    QCOMPARE(keys(result.removed, m_root), QStringList {"b"});
    QCOMPARE(keys(result.added, m_root), QStringList {"z"});
    QVERIFY(result.changed);
    QCOMPARE(childNames(folder), QStringList({"a", "c", "z"}));
}

void TestLHFileURLImageBrowserItemProcessChanges::balancedPairWhoseNewNameIsListed()
{
    touch("new");
    // "old" is neither listed nor on disk, and "new" already has its row. Adding it again would
    // make a duplicate, so a redraw is all that remains.
    const ItemPtr folder = folderWith({"new"}, 0);
    const Result result = processRenames(
        folder, {change(LHFSEventFlagItemRenamed, "old"), change(LHFSEventFlagItemRenamed, "new")});
    QVERIFY(result.removed.isEmpty());
    QVERIFY(result.added.isEmpty());
    QCOMPARE(result.updated, QList<QUrl> {m_dir->url("new")});
    QVERIFY(!result.changed);
}

void TestLHFileURLImageBrowserItemProcessChanges::unbalancedGroupsInManualOrder()
{
    touch("a");
    touch("d");
    touch("n");
    // Only "a", "d" and "n" exist on disk. Taking "b" and "c" out leaves a, d, and "n" is appended
    // behind them; with two old names there is no single place for it to inherit.
    const ItemPtr folder = folderWith({"b", "a", "c", "d"}, 0);
    // Two old names and one new: the old ones leave, the new one goes to the end.
    Result result = processRenames(folder,
                                   {change(LHFSEventFlagItemRenamed, "b"),
                                    change(LHFSEventFlagItemRenamed, "c"),
                                    change(LHFSEventFlagItemRenamed, "n")});
    QCOMPARE(keys(result.removed, m_root), QStringList({"b", "c"}));
    QCOMPARE(keys(result.added, m_root), QStringList {"n"});
    QCOMPARE(childNames(folder), QStringList({"a", "d", "n"}));
    // A new name already listed is only redrawn.
    result = processRenames(folder, {change(LHFSEventFlagItemRenamed, "a")});
    QCOMPARE(result.updated, QList<QUrl> {m_dir->url("a")});
    QVERIFY(!result.changed);
    QCOMPARE(childNames(folder), QStringList({"a", "d", "n"}));
}

void TestLHFileURLImageBrowserItemProcessChanges::unbalancedRenameOfAFolderReportsBothForms()
{
    touch("keep");
    const ItemPtr folder = folderWith({"moved/", "keep"}, 1);
    auto gone = change(LHFSEventFlagItemRenamed | LHFSEventFlagItemIsDir, "moved/");
    const Result result = processRenames(folder, {gone});
    // One row leaves, yet the list has two entries, with and without the slash. A receiver must
    // not take the length of this list as the number of rows removed.
    QCOMPARE(keys(result.removed, m_root), QStringList({"moved/", "moved"}));
    QVERIFY(result.changed);
    QCOMPARE(childNames(folder), QStringList {"keep"});
}

void TestLHFileURLImageBrowserItemProcessChanges::renameToTheItemsOwnURLIsIgnored()
{
    const ItemPtr folder = folderWith({}, 0);
    const auto own = Change::changeWithFSEventFlags(
        LHFSEventFlagItemRenamed | LHFSEventFlagItemIsDir, QUrl::fromLocalFile(m_root + "/"), true);
    const Result result = processRenames(folder, {own});
    // The callback still has to run, although the only change was ignored.
    QVERIFY(result.called);
    QVERIFY(result.added.isEmpty());
    QVERIFY(folder->children()->isEmpty());
}

// The two levels treat emptiness differently: a group without members still calls back with empty
// lists, while an empty list of changes does not call back at all.
void TestLHFileURLImageBrowserItemProcessChanges::emptyGroups()
{
    const ItemPtr folder = folderWith({}, 0);
    Result result;
    folder->processRenameChangeGroup(
        LHDirectoryWatcherRenameChangesGroup::renameChangesGroupFromArrayOfRenameChanges({}),
        [&](const auto &removed, const auto &added, const auto &updated, bool changed) {
            result = {removed, added, updated, {}, changed, true};
        });
    QVERIFY(result.called);
    QVERIFY(result.removed.isEmpty() && result.added.isEmpty() && result.updated.isEmpty());
    QVERIFY(!result.changed);
    QVERIFY(!processRenames(folder, {}).called);
}

void TestLHFileURLImageBrowserItemProcessChanges::renameGroupsLeaveHiddenMembersOut()
{
    touch(".secret");
    touch("plain");
    const ItemPtr folder = folderWith({}, 0);
    const auto group =
        LHDirectoryWatcherRenameChangesGroup::renameChangesGroupFromArrayOfRenameChanges(
            {change(LHFSEventFlagItemRenamed, ".secret"),
             change(LHFSEventFlagItemRenamed, "plain")});
    // Both members are on disk and neither is listed, so only the hidden state can keep ".secret"
    // out.
    Result result = process(folder, {group});
    QCOMPARE(keys(result.added, m_root), QStringList {"plain"});
    folder->setIncludeHiddenFilesPolicy(2);
    // The same group is sent again after the policy change. ".secret" is now added, and "plain",
    // already reported by the first run, is not.
    result = process(folder, {group});
    QCOMPARE(keys(result.added, m_root), QStringList {".secret"});
}

void TestLHFileURLImageBrowserItemProcessChanges::uncleanSortAppends()
{
    touch("a", 0, 3000);
    touch("m", 0, 2000);
    touch("z", 0, 1000);
    touch("new", 0, 500);
    // The dates 1000, 2000 and 3000 are in fact ascending here, but the flag says that the order
    // is not known. A clean date sort would end as new (500), m (2000), a (3000), z (9000); with
    // the flag off, no place may be worked out from the dates.
    const ItemPtr folder = folderWith({"z", "m", "a"}, 2, false);
    touch("z", 0, 9000);
    const Result result = process(
        folder, {change(LHFSEventFlagItemXattrMod, "z"), change(LHFSEventFlagItemCreated, "new")});
    // Not known to be sorted: the new file goes to the end and nothing moves, yet it changed.
    QCOMPARE(childNames(folder), QStringList({"z", "m", "a", "new"}));
    QVERIFY(result.changed);
}

// Runs with a QCoreApplication only, so no display is needed. The moc file has to be included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLHFileURLImageBrowserItemProcessChanges)
#include "tst_lhfileurlimagebrowseritemprocesschanges.moc"
