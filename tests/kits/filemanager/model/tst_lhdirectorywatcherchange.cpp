/*
 * Exercises how a change record is classified from file-system event flags, and how rename records
 * are combined into a group. Each case works on a scratch directory holding one file, one folder
 * and one path that is left absent, so a record built for those URLs meets a known state on disk.
 * One factory looks at the disk itself and another takes existence and kind from its caller; a
 * single table of flag combinations drives both and expects the same answers. Later cases build on
 * these records to pin down equality, the array helpers that search and remove by it, and the
 * sorting of rename records into existing and vanished members.
 */
#include "filemanager/model/LHDirectoryWatcherChange.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Change = LHDirectoryWatcherChange;
using Group = LHDirectoryWatcherRenameChangesGroup;

} // namespace

class TestLHDirectoryWatcherChange : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Qt Test runs this before every test function, and before every row of a data-driven one, so
    // no row sees files left by another.
    void init();

    void classification_data();
    void classification();
    void knownItemTakesTheCallersWordOverTheDisk_data();
    void knownItemTakesTheCallersWordOverTheDisk();
    void knownFolderTakesItsFolderForm();
    void createdFolderTakesItsFolderForm();
    void hiddenItemsAreMarked();
    void typeNames();
    void descriptionListsTheFlags();
    void equalityAndArrayFunctions();
    void renameGroupSortsItsMembers();
    void groupWithoutHiddenMembers();
    void emptyGroup();

private:
    // The three URLs are built afresh from the current scratch directory, so they must not be kept
    // across cases. None carries a trailing slash, not even the folder's, which is what the
    // folder-form cases rely on.
    QUrl existing() const { return QUrl::fromLocalFile(m_dir->path() + QStringLiteral("/here")); }
    QUrl vanished() const { return QUrl::fromLocalFile(m_dir->path() + QStringLiteral("/gone")); }
    QUrl folder() const { return QUrl::fromLocalFile(m_dir->path() + QStringLiteral("/dir")); }

    // Held by pointer so that each case can replace the directory. It is null until the first
    // init, and the URL helpers dereference it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestLHDirectoryWatcherChange::initTestCase()
{
    // Redirects the standard locations to test ones before any case runs, so that code which asks
    // for them does not touch the user's own data.
    QStandardPaths::setTestModeEnabled(true);
}

void TestLHDirectoryWatcherChange::init()
{
    // Assigning the new directory destroys the previous one, which deletes its contents. A
    // leftover .hidden list naming "here" would otherwise make the plain file count as hidden in
    // later cases.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QFile file(existing().toLocalFile());
    // Opening for writing is enough to create the empty file; it is closed when the local object
    // goes out of scope. Nothing is made at the "gone" path, and the tests for absent items depend
    // on that.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(QDir().mkdir(folder().toLocalFile()));
}

// Each row gives the incoming flags and whether the item exists, then the expected type, stored
// flags and dropped mark. Existence is a bool and not a URL because Qt Test calls the data
// function before init, when the scratch directory for the row has not been made.
void TestLHDirectoryWatcherChange::classification_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<quint32>("storedFlags");
    QTest::addColumn<bool>("dropped");

    const quint32 created = LHFSEventFlagItemCreated;
    const quint32 removed = LHFSEventFlagItemRemoved;
    // With both flags set the events alone do not tell which came last, so existence decides: type
    // 1 when the item is there, type 2 when it is gone.
    QTest::newRow("created and removed, exists")
        << (created | removed) << true << qint64(1) << (created | removed) << false;
    QTest::newRow("created and removed, gone")
        << (created | removed) << false << qint64(2) << (created | removed) << false;
    // A lone created flag gives type 1 even for an absent item; existence settles the type only
    // when the flags leave it open.
    QTest::newRow("created") << created << false << qint64(1) << created << false;
    QTest::newRow("removed, gone") << removed << false << qint64(2) << removed << false;
    // A removal of something that still exists is not reported as a removal. It becomes type 3,
    // and the stored flags gain the xattr bit, so they differ from the flags passed in.
    QTest::newRow("removed, still there")
        << removed << true << qint64(3) << (removed | LHFSEventFlagItemXattrMod) << false;
    QTest::newRow("xattr") << quint32(LHFSEventFlagItemXattrMod) << true << qint64(3)
                           << quint32(LHFSEventFlagItemXattrMod) << false;
    // An attribute change needs an existing item. Without one the type falls to 0 and the record
    // is marked as dropped, while its flags stay as they came.
    QTest::newRow("finder info, gone")
        << quint32(LHFSEventFlagItemFinderInfoMod) << false << qint64(0)
        << quint32(LHFSEventFlagItemFinderInfoMod) << true;
    QTest::newRow("xattr, gone") << quint32(LHFSEventFlagItemXattrMod) << false << qint64(0)
                                 << quint32(LHFSEventFlagItemXattrMod) << true;
    // Type 6 does not depend on the item being there: the URL is absent, yet the record is neither
    // unknown nor marked as dropped.
    QTest::newRow("root changed") << quint32(LHFSEventFlagRootChanged) << false << qint64(6)
                                  << quint32(LHFSEventFlagRootChanged) << false;
    QTest::newRow("inode metadata") << quint32(LHFSEventFlagItemInodeMetaMod) << true << qint64(7)
                                    << quint32(LHFSEventFlagItemInodeMetaMod) << false;
    QTest::newRow("inode metadata, gone")
        << quint32(LHFSEventFlagItemInodeMetaMod) << false << qint64(0)
        << quint32(LHFSEventFlagItemInodeMetaMod) << true;
    QTest::newRow("user dropped") << quint32(LHFSEventFlagUserDropped) << false << qint64(6)
                                  << quint32(LHFSEventFlagUserDropped) << false;
    // The one row that carries the must-scan flag, and so the one for which classification()
    // expects mustScanSubDirectories() to be true.
    QTest::newRow("kernel dropped")
        << quint32(LHFSEventFlagKernelDropped | LHFSEventFlagMustScanSubDirs) << false << qint64(6)
        << quint32(LHFSEventFlagKernelDropped | LHFSEventFlagMustScanSubDirs) << false;
    QTest::newRow("owner") << quint32(LHFSEventFlagItemChangeOwner) << true << qint64(8)
                           << quint32(LHFSEventFlagItemChangeOwner) << false;
    // A rename takes precedence over every other flag set here. Created and removed together would
    // give 1 for an existing item, and root changed would give 6, but the result is 4.
    QTest::newRow("renamed wins") << quint32(LHFSEventFlagItemRenamed | created | removed |
                                             LHFSEventFlagRootChanged)
                                  << true << qint64(4)
                                  << quint32(LHFSEventFlagItemRenamed | created | removed |
                                             LHFSEventFlagRootChanged)
                                  << false;
    // A file rewritten in place: its size and dates changed, as an inode-metadata change says.
    QTest::newRow("content modified")
        << quint32(LHFSEventFlagItemModified | LHFSEventFlagItemIsFile) << true << qint64(7)
        << quint32(LHFSEventFlagItemModified | LHFSEventFlagItemIsFile |
                   LHFSEventFlagItemInodeMetaMod)
        << false;
    // The inode-metadata bit is added to a content change only when the item exists. Here the
    // stored flags equal the input and the record is marked as dropped.
    QTest::newRow("content modified, gone")
        << quint32(LHFSEventFlagItemModified) << false << qint64(0)
        << quint32(LHFSEventFlagItemModified) << true;
    // Type 0 does not by itself mean dropped: an existing item with only a kind flag is unknown,
    // but the mark stays false.
    QTest::newRow("nothing known") << quint32(LHFSEventFlagItemIsFile) << true << qint64(0)
                                   << quint32(LHFSEventFlagItemIsFile) << false;
}

void TestLHDirectoryWatcherChange::classification()
{
    QFETCH(quint32, flags);
    QFETCH(bool, exists);
    QFETCH(qint64, type);
    QFETCH(quint32, storedFlags);
    QFETCH(bool, dropped);
    // Picks a path whose real state on disk agrees with the row, since this factory finds out for
    // itself.
    const QUrl url = exists ? existing() : vanished();
    const auto change = Change::changeWithFSEventFlags(flags, url, true);
    QCOMPARE(change->changeType(), type);
    QCOMPARE(change->fsEventFlags(), storedFlags);
    QCOMPARE(change->isAttributeOrInodeMetadataChangeForFileThatNoLongerExistsFSEventsDropped(),
             dropped);
    // The mask yields an integer, and QCOMPARE wants both sides of the same type, hence the
    // conversion to bool.
    QCOMPARE(change->mustScanSubDirectories(), bool(flags & LHFSEventFlagMustScanSubDirs));
    QVERIFY(change->isRootLevel());
    QCOMPARE(change->URL(), url);

    // Without a path nothing is tested on disk: the ambiguous rows give type 0.
    const auto pathless =
        Change::changeWithFSEventFlags(LHFSEventFlagItemCreated | LHFSEventFlagItemRemoved,
                                       QUrl(QStringLiteral("http://h/x")), false);
    // The same pair of flags gives 1 or 2 in the first two rows of the table. A URL that is not a
    // local file leaves existence undecided, so neither is chosen.
    QCOMPARE(pathless->changeType(), qint64(LHDirectoryWatcherChangeTypeUnknown));
}

void TestLHDirectoryWatcherChange::knownItemTakesTheCallersWordOverTheDisk_data()
{
    // Sharing the table ties the two factories together: a row added or changed there must hold
    // for both.
    classification_data();
}

void TestLHDirectoryWatcherChange::knownItemTakesTheCallersWordOverTheDisk()
{
    QFETCH(quint32, flags);
    QFETCH(bool, exists);
    QFETCH(qint64, type);
    QFETCH(quint32, storedFlags);
    QFETCH(bool, dropped);
    // The disk says the opposite of what the caller knows: the record follows the caller and
    // classifies as a look at the disk would have had it been so.
    const QUrl url = exists ? vanished() : existing();
    // After the flags and URL come the root-level mark, whether the item exists and whether it is
    // a folder. Passing the row's existence while the URL points at the opposite state makes any
    // look at the disk show up as a wrong type.
    const auto change = Change::changeWithFSEventFlagsForKnownItem(flags, url, true, exists, false);
    QCOMPARE(change->changeType(), type);
    QCOMPARE(change->fsEventFlags(), storedFlags);
    QCOMPARE(change->isAttributeOrInodeMetadataChangeForFileThatNoLongerExistsFSEventsDropped(),
             dropped);
    QVERIFY(change->isRootLevel());
    QCOMPARE(change->URL(), url);
}

void TestLHDirectoryWatcherChange::knownFolderTakesItsFolderForm()
{
    // A folder known to have arrived, named without its slash and not on disk (yet).
    const auto arrived = Change::changeWithFSEventFlagsForKnownItem(LHFSEventFlagItemCreated,
                                                                    vanished(), false, true, true);
    // Nothing exists at this path, so both the folder kind and the added slash can come only from
    // the caller's last argument: ".../gone" becomes ".../gone/".
    QVERIFY(arrived->isItemDirectory());
    QCOMPARE(arrived->URL().toLocalFile(), vanished().toLocalFile() + QLatin1Char('/'));
    // A file known to have arrived keeps its form though a folder sits at the path.
    const auto file = Change::changeWithFSEventFlagsForKnownItem(LHFSEventFlagItemCreated, folder(),
                                                                 false, true, false);
    QVERIFY(!file->isItemDirectory());
    QCOMPARE(file->URL(), folder());
    // Something known gone is no folder to list, whatever the caller says of its kind.
    const auto gone = Change::changeWithFSEventFlagsForKnownItem(LHFSEventFlagItemRemoved, folder(),
                                                                 false, false, true);
    QCOMPARE(gone->changeType(), qint64(LHDirectoryWatcherChangeTypeFileRemoved));
    QCOMPARE(gone->URL(), folder());
    // A hidden name that arrived is marked; one that left is not.
    const QUrl dotted = QUrl::fromLocalFile(m_dir->path() + QStringLiteral("/.dot"));
    // The dotted file is never created in this case, so the mark follows from the name together
    // with the caller's word that the item exists.
    QVERIFY(Change::changeWithFSEventFlagsForKnownItem(LHFSEventFlagItemCreated, dotted, false,
                                                       true, false)
                ->changePertainsToExistingHiddenFile());
    QVERIFY(!Change::changeWithFSEventFlagsForKnownItem(LHFSEventFlagItemRemoved, dotted, false,
                                                        false, false)
                 ->changePertainsToExistingHiddenFile());
}

void TestLHDirectoryWatcherChange::createdFolderTakesItsFolderForm()
{
    // Announced without its slash (as the program's own batch announcements do), a created
    // folder still matches the "…/" item that the folder listing made.
    const auto change = Change::changeWithFSEventFlags(LHFSEventFlagItemCreated, folder(), false);
    // Here the slash comes from the disk: the flags do not say it is a folder, but init made a
    // directory at this path.
    QCOMPARE(change->URL().toLocalFile(), folder().toLocalFile() + QLatin1Char('/'));
    QVERIFY(change->isItemDirectory());
    const auto flagged = Change::changeWithFSEventFlags(
        LHFSEventFlagItemCreated | LHFSEventFlagItemIsDir, vanished(), false);
    // The reverse case: nothing is at the path, and the directory flag alone is enough for the
    // folder form.
    QVERIFY(flagged->URL().toLocalFile().endsWith(QLatin1Char('/')));
    // A file and a removal keep the URL as given.
    QCOMPARE(Change::changeWithFSEventFlags(LHFSEventFlagItemCreated, existing(), false)->URL(),
             existing());
    QCOMPARE(Change::changeWithFSEventFlags(LHFSEventFlagItemRemoved, vanished(), false)->URL(),
             vanished());
}

void TestLHDirectoryWatcherChange::hiddenItemsAreMarked()
{
    const QUrl dotted = QUrl::fromLocalFile(m_dir->path() + QStringLiteral("/.dot"));
    QFile file(dotted.toLocalFile());
    // The file has to exist before the record is built, because the mark is for existing hidden
    // items only.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(Change::changeWithFSEventFlags(LHFSEventFlagItemCreated, dotted, false)
                ->changePertainsToExistingHiddenFile());
    QFile list(m_dir->path() + QStringLiteral("/.hidden"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("here\n");
    // Writes are buffered, so the list is closed before the next record is built; otherwise the
    // name might not have reached the disk. The name "here" has no leading dot, so only the list
    // can make it hidden.
    list.close();
    QVERIFY(Change::changeWithFSEventFlags(LHFSEventFlagItemCreated, existing(), false)
                ->changePertainsToExistingHiddenFile());
    // Only an item that exists counts.
    QVERIFY(!Change::changeWithFSEventFlags(LHFSEventFlagItemRemoved,
                                            QUrl::fromLocalFile(m_dir->path() + "/.gone"), false)
                 ->changePertainsToExistingHiddenFile());
}

void TestLHDirectoryWatcherChange::typeNames()
{
    QCOMPARE(StringFromQBDirectoryWatcherChangeType(0),
             QStringLiteral("LHDirectoryWatcherChangeTypeUnknown"));
    QCOMPARE(StringFromQBDirectoryWatcherChangeType(5),
             QStringLiteral("LHDirectoryWatcherChangeTypeFileRenamedGroup"));
    QCOMPARE(StringFromQBDirectoryWatcherChangeType(8),
             QStringLiteral("LHDirectoryWatcherChangeTypeChangedOwner"));
    // Valid types run from 0 to 8. A value on either side gives a null string, which is stricter
    // than an empty one.
    QVERIFY(StringFromQBDirectoryWatcherChangeType(9).isNull());
    QVERIFY(StringFromQBDirectoryWatcherChangeType(-1).isNull());
}

void TestLHDirectoryWatcherChange::descriptionListsTheFlags()
{
    const auto change = Change::changeWithFSEventFlags(
        LHFSEventFlagItemRenamed | LHFSEventFlagItemIsFile | LHFSEventFlagEventIdsWrapped | 0x80000,
        existing(), false);
    // The expected text starts its flag list with the None name even though flags are set, then
    // names the rename and file flags. The wrapped-ids flag and the bit 0x80000 add no line.
    QCOMPARE(change->description(),
             QStringLiteral("Change Type: LHDirectoryWatcherChangeTypeFileRenamed \n URL: %1 \n "
                            "FSEvents: kFSEventStreamEventFlagNone \n"
                            "kFSEventStreamEventFlagItemRenamed \n"
                            "kFSEventStreamEventFlagItemIsFile \n")
                 .arg(existing().toString()));
}

void TestLHDirectoryWatcherChange::equalityAndArrayFunctions()
{
    const auto added = Change::changeWithFSEventFlags(LHFSEventFlagItemCreated, existing(), false);
    // Differs from the first record only in being root level, so the equality check below shows
    // that this mark plays no part in comparing records.
    const auto sameAgain =
        Change::changeWithFSEventFlags(LHFSEventFlagItemCreated, existing(), true);
    const auto attribute =
        Change::changeWithFSEventFlags(LHFSEventFlagItemXattrMod, existing(), false);
    const auto scan = Change::changeWithFSEventFlags(
        LHFSEventFlagItemRemoved | LHFSEventFlagMustScanSubDirs, vanished(), false);
    QVERIFY(added->isEqual(*sameAgain));
    QVERIFY(!added->isEqual(*attribute)); // same URL, other type
    QVERIFY(added->hasChangePertainingToURL(existing()));

    const LHDirectoryWatcherChangeArray changes {added, attribute, scan, sameAgain};
    QVERIFY(LHDoesArrayOfChangesContainChangeWithScanSubDirectoriesFlag(changes));
    QCOMPARE(LHFindArrayOfChangesContainingChangeWithScanSubDirFlag(changes),
             LHDirectoryWatcherChangeArray {scan});
    QVERIFY(LHFindArrayOfChangesContainingChangeWithScanSubDirFlag({added}).isEmpty());
    // Matches keep the order they had in the source array, and equal records are not merged.
    QCOMPARE(LHArrayOfChangesMatchingTypeFromArrayOfChanges(changes, 1),
             (LHDirectoryWatcherChangeArray {added, sameAgain}));
    // An empty URL leaves the search open to any item: the type 3 record is found although its own
    // URL is not empty.
    QVERIFY(doesArrayOfChangesContainChangeOfType(changes, 3, {}));
    QVERIFY(!doesArrayOfChangesContainChangeOfType(changes, 6, existing()));
    // Type 6 also answers for a change of the URL that must scan subdirectories.
    QVERIFY(doesArrayOfChangesContainChangeOfType(changes, 6, vanished()));

    LHDirectoryWatcherChangeArray pruned = changes;
    // Removal goes by equality and not by identity. The freshly built record is in no array, yet
    // it equals both created records, so four entries shrink to two.
    LHRemoveChangesFromArrayOfChanges(
        pruned, {Change::changeWithFSEventFlags(LHFSEventFlagItemCreated, existing(), false)});
    QCOMPARE(pruned, (LHDirectoryWatcherChangeArray {attribute, scan}));
    QVERIFY(LHArrayOfChangesContainsChange(pruned, *attribute));
    QVERIFY(!LHArrayOfChangesContainsChange(pruned, *added));
}

void TestLHDirectoryWatcherChange::renameGroupSortsItsMembers()
{
    const auto oldName =
        Change::changeWithFSEventFlags(LHFSEventFlagItemRenamed, vanished(), false);
    const auto newName = Change::changeWithFSEventFlags(
        LHFSEventFlagItemRenamed | LHFSEventFlagItemIsFile, existing(), false);
    // The old name is passed first on purpose: members are sorted by whether their item exists,
    // not by their place in the input.
    const auto group = Group::renameChangesGroupFromArrayOfRenameChanges({oldName, newName});
    QCOMPARE(group->changeType(), qint64(5));
    QCOMPARE(group->existingRenameChanges(), LHDirectoryWatcherChangeArray {newName});
    QCOMPARE(group->nonExistingRenameChanges(), LHDirectoryWatcherChangeArray {oldName});
    QCOMPARE(group->existingRenameChangesNotPertainingToHiddenItems(),
             LHDirectoryWatcherChangeArray {newName});
    // The group presents itself under the URL of its existing member, the new name. The file flag
    // was set only on that member and must still show in the group's flags.
    QCOMPARE(group->URL(), existing());
    QCOMPARE(group->fsEventFlags(), quint32(LHFSEventFlagItemRenamed | LHFSEventFlagItemIsFile));
    QVERIFY(!group->isItemDirectory());
    // The old name still matches, although URL() gives only the new one.
    QVERIFY(group->hasChangePertainingToURL(vanished()));
    QVERIFY(!group->isGroupEmpty());

    // The constructor takes the existing members first and the vanished ones second, already
    // sorted, unlike the factory above.
    const auto same = std::make_shared<Group>(LHDirectoryWatcherChangeArray {newName},
                                              LHDirectoryWatcherChangeArray {oldName});
    QVERIFY(group->isEqual(*same));
    QCOMPARE(group->hash(), same->hash());
    // Checked in both directions because a group and a single record share an interface. These two
    // have the same URL and flags, but their types are 5 and 4.
    QVERIFY(!group->isEqual(*newName));
    QVERIFY(!newName->isEqual(*group));

    // Removing a group's members from an array removes every record equal to one.
    LHDirectoryWatcherChangeArray array {
        Change::changeWithFSEventFlags(LHFSEventFlagItemRenamed, existing(), false), oldName,
        Change::changeWithFSEventFlags(LHFSEventFlagItemCreated, existing(), false)};
    // The first entry lacks the file flag that the group's member carries and is removed all the
    // same, so flags do not count in equality. The created record has the same URL but another
    // type and is the one left.
    LHRemoveChangesFromArrayOfChanges(
        array, group->existingRenameChanges() + group->nonExistingRenameChanges());
    QCOMPARE(array.size(), 1);
    QCOMPARE(array.first()->changeType(), qint64(1));
}

void TestLHDirectoryWatcherChange::groupWithoutHiddenMembers()
{
    const QUrl dotted = QUrl::fromLocalFile(m_dir->path() + QStringLiteral("/.dot"));
    QFile file(dotted.toLocalFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    const auto hidden = Change::changeWithFSEventFlags(LHFSEventFlagItemRenamed, dotted, false);
    const auto visible =
        Change::changeWithFSEventFlags(LHFSEventFlagItemRenamed, existing(), false);
    const auto old = Change::changeWithFSEventFlags(LHFSEventFlagItemRenamed, vanished(), false);
    const auto group = Group::renameChangesGroupFromArrayOfRenameChanges({hidden, visible, old});
    // Both the dotted and the plain file exist, so both are existing members; only the dotted one
    // counts as hidden.
    QCOMPARE(group->existingRenameChangesPertainingToExistingHiddenItems(),
             LHDirectoryWatcherChangeArray {hidden});
    const auto pruned = group->groupByRemovingChangesPertainingToExistingHiddenItems();
    // Pruning builds a new group that remembers something was taken out. The vanished member is
    // carried over unchanged.
    QVERIFY(pruned != group);
    QVERIFY(pruned->didRemoveChangeThatPertainsToExistingHiddenFile());
    QCOMPARE(pruned->existingRenameChanges(), LHDirectoryWatcherChangeArray {visible});
    QCOMPARE(pruned->nonExistingRenameChanges(), LHDirectoryWatcherChangeArray {old});
    const auto plain = Group::renameChangesGroupFromArrayOfRenameChanges({visible, old});
    // With nothing hidden to remove, the same group object comes back, so callers can tell by
    // comparing pointers whether anything changed.
    QCOMPARE(plain->groupByRemovingChangesPertainingToExistingHiddenItems(), plain);
}

void TestLHDirectoryWatcherChange::emptyGroup()
{
    const auto group = Group::renameChangesGroupFromArrayOfRenameChanges({});
    QVERIFY(group->isGroupEmpty());
    QVERIFY(group->URL().isEmpty());
    QCOMPARE(group->fsEventFlags(), quint32(0));
    // The group's own URL is empty too, but an empty query must not match it: with no members
    // there is no change to pertain to.
    QVERIFY(!group->hasChangePertainingToURL(QUrl()));
    QVERIFY(!group->mustScanSubDirectories());
}

// Runs the slots with a core application only, so no display is needed. The generated moc file has
// to be included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestLHDirectoryWatcherChange)
#include "tst_lhdirectorywatcherchange.moc"
