// Group records, the composite of a new folder with selection, and promises: validity over real
// files, the size above which groups are not tested, cached reverses, titles, filling and
// expiry by the promise clock, and placeholders.
#include "filemanager/operations/LHFileManagementUndoActionCopy.h"
#include "filemanager/operations/LHFileManagementUndoActionCreateNewFolder.h"
#include "filemanager/operations/LHFileManagementUndoActionMoveToTrash.h"
#include "filemanager/operations/LHFileManagementUndoActionNewFolderWithSelection.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"

#include "support/TestFolder.h"

#include <QStandardPaths>
#include <QTest>

#include <typeinfo>

using namespace fixtures;
using namespace std::chrono_literals;
using ActionPtr = LHFileManagementUndoActionPtr;
using Rename = LHFileManagementUndoActionRename;
using RenameList = LHFileManagementUndoActionRenameList;
using RenameGroup = LHFileManagementUndoActionRenameFilesGroup;
using RenamePromise = LHFileManagementUndoActionRenameFilesGroupPromise;
using Trash = LHFileManagementUndoActionMoveToTrash;
using TrashList = LHFileManagementUndoActionMoveToTrashList;
using TrashGroup = LHFileManagementUndoActionMoveToTrashGroup;
using TrashPromise = LHFileManagementUndoActionMoveToTrashGroupPromise;
using NewFolder = LHFileManagementUndoActionCreateNewFolder;
using NewFolderPromise = LHFileManagementUndoActionCreateNewFolderPromise;
using Copy = LHFileManagementUndoActionCopy;
using CopyList = LHFileManagementUndoActionCopyList;
using CopyGroup = LHFileManagementUndoActionCopyFilesGroup;
using CopyPromise = LHFileManagementUndoActionCopyFilesGroupPromise;
using Composite = LHFileManagementUndoActionNewFolderWithSelection;
using CompositePromise = LHFileManagementUndoActionNewFolderWithSelectionPromise;

// Lets a record pointer be stored in a QVariant, which the data tables need for their "record"
// columns.
Q_DECLARE_METATYPE(LHFileManagementUndoActionPtr)

namespace {

// A clock that moves only when the test moves it.
struct TestClock
{
    // The function reads the member through the captured pointer, so moving `now` is enough to
    // move the promise clock. The object must stay in place while it is installed, and a test
    // makes it before its promises.
    TestClock()
    {
        LHUndoPromiseClock::setNowFunctionForTesting([this] { return now; });
    }
    // Taken away again at the end of the test, or later calls would read a clock that no longer
    // exists.
    ~TestClock() { LHUndoPromiseClock::setNowFunctionForTesting(nullptr); }
    // The start value only has to be fixed; the tests use differences from it. It is set before
    // the constructor body installs the function.
    LHUndoPromiseClock::TimePoint now {std::chrono::hours(100)};
};

// Records of items that were moved from "from-i" to "to-i" in `folder`; `done` of them were
// really moved (made at the destination), the rest do not exist at all.
RenameList renames(const TestFolder &folder, int count, int done)
{
    // With a count of 3 and 2 done, "to-0" and "to-1" exist and "to-2" does not; no "from-i" is
    // made in any case.
    RenameList list;
    for (int i = 0; i < count; ++i) {
        const QString to = QStringLiteral("to-%1").arg(i);
        // A file that cannot be made gives an empty list, which callers notice by comparing the
        // size with the count.
        if (i < done && !folder.file(to))
            return {};
        list.append(
            std::make_shared<Rename>(folder.url(QStringLiteral("from-%1").arg(i)), folder.url(to)));
    }
    return list;
}

// Builds on renames(), so the same files are made and a failure there gives an empty list here as
// well. The last argument marks a move to the trash rather than out of it.
TrashList trashes(const TestFolder &folder, int count, int done)
{
    TrashList list;
    for (const auto &rename : renames(folder, count, done))
        list.append(std::make_shared<Trash>(rename->sourceURL(), rename->destinationURL(), true));
    return list;
}

// Copies of "from-i" as "to-i"; `done` of them were made, as the job left them.
CopyList copies(const TestFolder &folder, int count, int done)
{
    CopyList list;
    for (const auto &rename : renames(folder, count, done)) {
        // The false marks the record of a copy already made, whose reverse is the copy action.
        auto copy = std::make_shared<Copy>(rename->sourceURL(), rename->destinationURL(), false);
        // The state is taken after renames() has made the files, so it describes the item as it
        // stands. Anything that writes the item later may make the record invalid.
        copy->recordCopiedItemState();
        list.append(copy);
    }
    return list;
}

} // namespace

// Most tests build records by hand with the helpers above, on the files of a temporary folder or
// on plain URLs, and ask them for validity, title, reverse or expiry. Promises are made empty,
// filled later with real records, and asked on both sides of that step. Where time matters a
// TestClock stands in for the real one, so no test has to wait.
class TestUndoRecordGroups : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void groupValidity_data();
    void groupValidity();
    void renameGroupTestsOnlyTopLevelRecords();
    void newFolderWithSelectionValidity();
    void groupReversesAreMadeOnce();
    void titles_data();
    void titles();
    void moveTitleFollowsThePromiseThenItsRecord();
    void promisesUnfilledAndFilled_data();
    void promisesUnfilledAndFilled();
    void promiseExpiry_data();
    void promiseExpiry();
    void copyPromiseFillsAtItsCount();
    void copyPromiseTurnedRealEarly();
    void newFolderWithSelectionPromiseFilled();
    void placeholders_data();
    void placeholders();
    void contextHints();
};

void TestUndoRecordGroups::initTestCase()
{
    // Test mode sends the standard writable locations to separate test folders, away from the
    // user's own data.
    QStandardPaths::setTestModeEnabled(true);
}

void TestUndoRecordGroups::groupValidity_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("done");
    QTest::addColumn<bool>("placeholder");
    QTest::addColumn<bool>("valid");

    for (const char *kind : {"rename", "trash", "copy"}) {
        const QString k = QString::fromLatin1(kind);
        // An empty trash group counts as valid, while an empty rename or copy group does not.
        const bool emptyValid = k == QLatin1String("trash");
        QTest::addRow("%s: empty", kind) << k << 0 << 0 << false << emptyValid;
        QTest::addRow("%s: all as left", kind) << k << 3 << 3 << false << true;
        // Two of the three items are in place; the one that is missing makes the whole group
        // invalid.
        QTest::addRow("%s: one changed since", kind) << k << 3 << 2 << false << false;
        // All three files are there, so the placeholder flag alone makes the group invalid.
        QTest::addRow("%s: placeholder", kind) << k << 3 << 3 << true << false;
        // The limit lies between these two rows. None of the items exists, so a group that is
        // tested must fail; 4000 records are still tested, and with 4001 the group passes without
        // a look at the disk.
        QTest::addRow("%s: 4000 records, tested", kind) << k << 4000 << 0 << false << false;
        QTest::addRow("%s: 4001 records, taken as valid", kind) << k << 4001 << 0 << false << true;
    }
}

void TestUndoRecordGroups::groupValidity()
{
    QFETCH(QString, kind);
    QFETCH(int, count);
    QFETCH(int, done);
    QFETCH(bool, placeholder);
    QFETCH(bool, valid);

    TestFolder folder;
    QVERIFY(folder.isValid());
    ActionPtr group;
    if (kind == QLatin1String("rename")) {
        const RenameList list = renames(folder, count, done);
        // The helpers return an empty list when a file could not be made, which would otherwise be
        // tested as the empty case.
        QCOMPARE(list.size(), count);
        // The list is given twice because here every record is top level as well; the rename group
        // tests the second list.
        group = std::make_shared<RenameGroup>(list, placeholder, list, false);
    } else if (kind == QLatin1String("trash")) {
        const TrashList list = trashes(folder, count, done);
        QCOMPARE(list.size(), count);
        group = std::make_shared<TrashGroup>(list, placeholder);
    } else {
        const CopyList list = copies(folder, count, done);
        QCOMPARE(list.size(), count);
        group = std::make_shared<CopyGroup>(list, placeholder);
    }
    QCOMPARE(group->isActionValid(), valid);
}

void TestUndoRecordGroups::renameGroupTestsOnlyTopLevelRecords()
{
    TestFolder folder;
    // A moved folder with an item inside: the inner record's source is the item's old path, and
    // its destination is inside the moved folder; only the folder's record is tested.
    QVERIFY(folder.file(QStringLiteral("moved/inner")));
    const auto top = std::make_shared<Rename>(folder.url(QStringLiteral("old")),
                                              folder.url(QStringLiteral("moved")));
    const auto inner = std::make_shared<Rename>(folder.url(QStringLiteral("old/inner")),
                                                folder.url(QStringLiteral("gone")));
    // The inner record fails by itself, as nothing exists at "gone". The group's positive answer
    // below therefore shows that the record was not asked.
    QVERIFY(!inner->isActionValid());
    RenameGroup group({top, inner}, {top}, false);
    QVERIFY(group.isActionValid());
    // Two records against one top-level record, so the group knows that it holds deeper ones.
    QVERIFY(!group.areAllActionsTopLevel());

    // 4001 top-level records are not looked at; 4000 are.
    const RenameList missing = renames(folder, 4001, 0);
    // The limit counts the top-level list: the full list has one record here, and 4001 missing
    // top-level items still pass. Cut down to 4000 they are tested and fail.
    QVERIFY(RenameGroup({top}, missing, false).isActionValid());
    QVERIFY(!RenameGroup({top}, missing.mid(0, 4000), false).isActionValid());
}

void TestUndoRecordGroups::newFolderWithSelectionValidity()
{
    TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("new/moved")));
    // The folder gets a date far in the past before its record is made. Any later change to its
    // entries gives it a present date, so the difference shows even on a file system with coarse
    // times.
    QVERIFY(setModificationTime(folder.path(QStringLiteral("new")),
                                QDateTime::fromSecsSinceEpoch(1000000000)));
    const QUrl newFolder = folder.folderURL(QStringLiteral("new"));
    const auto move = std::make_shared<Rename>(folder.url(QStringLiteral("moved")),
                                               folder.url(QStringLiteral("new/moved")));
    // A lambda, because the test needs a second, fresh composite after the folder has been changed
    // and put back.
    const auto makeComposite = [&] {
        return std::make_shared<Composite>(
            NewFolder::newFolderActionWithDestinationURL(newFolder, false),
            std::make_shared<RenameGroup>(RenameList {move}, RenameList {move}, true));
    };

    const auto composite = makeComposite();
    // The composite answers with the new folder's URL as its destination and has no source of its
    // own, as the items may come from different places.
    QCOMPARE(composite->destinationURL(), newFolder);
    QVERIFY(composite->sourceURL().isEmpty());
    QVERIFY(!composite->isCreateAction());
    QVERIFY(composite->isActionValid());
    // The same two parts, both valid, wrapped as a placeholder: the flag alone decides.
    QVERIFY(!std::make_shared<Composite>(composite->createNewFolderAction(),
                                         composite->moveFilesInNewFolderAction(), true)
                 ->isActionValid());

    // The moved item taken out again: the move no longer holds, and the folder changed.
    QVERIFY(
        renamePath(folder.path(QStringLiteral("new/moved")), folder.path(QStringLiteral("moved"))));
    // Renaming the item out of the folder breaks both parts: nothing is left at the move's
    // destination, and the folder has a new modification date.
    QVERIFY(!composite->isActionValid());
    QVERIFY(!composite->moveFilesInNewFolderAction()->isActionValid());
    QVERIFY(!composite->createNewFolderAction()->isActionValid());

    // An item added to the folder alone is enough.
    QVERIFY(
        renamePath(folder.path(QStringLiteral("moved")), folder.path(QStringLiteral("new/moved"))));
    // Moving the item back in has touched the folder again, so the old date is restored before the
    // new record is made.
    QVERIFY(setModificationTime(folder.path(QStringLiteral("new")),
                                QDateTime::fromSecsSinceEpoch(1000000000)));
    const auto again = makeComposite();
    QVERIFY(again->isActionValid());
    QVERIFY(folder.file(QStringLiteral("new/added")));
    // The added file leaves the move intact and changes just the folder's date. The composite
    // needs both parts to hold, so it fails.
    QVERIFY(again->moveFilesInNewFolderAction()->isActionValid());
    QVERIFY(!again->isActionValid());
}

void TestUndoRecordGroups::groupReversesAreMadeOnce()
{
    TestFolder folder;
    // No files are made, since a reverse is worked out from the URLs alone.
    const RenameList list = renames(folder, 3, 0);
    // Two of the three records are top level, so that a reverse that mixed up the two lists would
    // show.
    RenameGroup group(list, list.mid(0, 2), true);
    // The token and the hint are set so that the checks below can show that the reverse does not
    // take them over.
    group.setContextToken(QStringLiteral("pane"));
    group.setContextHintValueForKey(
        QVariant(1), LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey);
    const auto reverse = std::dynamic_pointer_cast<RenameGroup>(group.reverseAction());
    QVERIFY(reverse);
    // The pointers are compared: the second call hands out the same object, not an equal one.
    QCOMPARE(group.reverseAction(), reverse);
    QCOMPARE(reverse->groupRenameFileActions().size(), 3);
    QCOMPARE(reverse->topLevelGroupRenameFileActions().size(), 2);
    // The order is kept and each pair is swapped: "from-0" to "to-0" becomes "to-0" to "from-0".
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(reverse->groupRenameFileActions()[i]->sourceURL(), list[i]->destinationURL());
        QCOMPARE(reverse->groupRenameFileActions()[i]->destinationURL(), list[i]->sourceURL());
    }
    QVERIFY(reverse->usesMoveActionTitle());
    QVERIFY(!reverse->isDeadPlaceholderAction());
    QVERIFY(reverse->contextToken().isEmpty());
    QVERIFY(!reverse
                 ->getContextHintValueForKey(
                     LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey)
                 .isValid());
    // A changed group keeps the reverse it gave.
    group.setGroupRenameFileActions({});
    // The group is empty by now, yet the reverse is not made anew. Records have to be set before
    // the reverse is first asked for.
    QCOMPARE(group.reverseAction(), reverse);

    TrashGroup trash(trashes(folder, 2, 0));
    const auto trashReverse = std::dynamic_pointer_cast<TrashGroup>(trash.reverseAction());
    QCOMPARE(trash.reverseAction(), trashReverse);
    QCOMPARE(trashReverse->moveToTrashActions().size(), 2);
    // The direction flag flips with the reverse: items put in the trash are taken out again.
    QVERIFY(!trashReverse->isMoveToTrash());
    QVERIFY(trash.isMoveToTrash());

    CopyGroup copyGroup(copies(folder, 2, 0));
    const auto copyReverse = std::dynamic_pointer_cast<CopyGroup>(copyGroup.reverseAction());
    QCOMPARE(copyGroup.reverseAction(), copyReverse);
    // The helper makes records of finished copies, which are not copy actions, so the reverse is
    // the one that copies.
    QVERIFY(copyReverse->isCopyAction());
    QVERIFY(!copyGroup.isCopyAction());

    // A promise asked before it was filled keeps its empty reverse.
    const auto promise = TrashPromise::makePromiseWithPromiseCount(2);
    const ActionPtr early = promise->reverseAction();
    promise->turnPromiseIntoRealWithMoveToTrashActions(trashes(folder, 2, 0));
    QCOMPARE(promise->reverseAction(), early);
    // Two records were filled in, but the reverse was made from none and stays that way. Ask a
    // promise for its reverse only after it has been filled.
    QVERIFY(std::dynamic_pointer_cast<TrashGroup>(early)->moveToTrashActions().isEmpty());

    const auto composite = std::make_shared<Composite>(
        NewFolder::newFolderActionWithDestinationURL(folder.folderURL(QStringLiteral("n")), false),
        std::make_shared<RenameGroup>(list, list, true));
    const auto compositeReverse = std::dynamic_pointer_cast<Composite>(composite->reverseAction());
    QVERIFY(compositeReverse);
    QCOMPARE(composite->reverseAction(), compositeReverse);
    QVERIFY(compositeReverse->isCreateAction());
    // The composite does not build a second reverse of the move: it holds the same object that the
    // inner group hands out.
    QCOMPARE(compositeReverse->moveFilesInNewFolderAction(),
             composite->moveFilesInNewFolderAction()->reverseAction());
}

void TestUndoRecordGroups::titles_data()
{
    QTest::addColumn<ActionPtr>("record");
    QTest::addColumn<QString>("title");

    // An empty argument gives a record without a source URL, for the row that needs one. The paths
    // need not exist, as titles are made from the URLs and counts.
    const auto rename = [](const QString &from) {
        return std::make_shared<Rename>(from.isEmpty() ? QUrl() : QUrl::fromLocalFile(from),
                                        QUrl::fromLocalFile(QStringLiteral("/x/to")));
    };
    const RenameList one {rename(QStringLiteral("/x/a.txt"))};
    const RenameList three {rename(QStringLiteral("/x/a")), rename(QStringLiteral("/x/b")),
                            rename(QStringLiteral("/x/c"))};

    QTest::newRow("rename group, none")
        << ActionPtr(std::make_shared<RenameGroup>(RenameList(), RenameList(), false))
        << QStringLiteral("Rename");
    QTest::newRow("rename group, one")
        << ActionPtr(std::make_shared<RenameGroup>(one, one, false)) << QStringLiteral("Rename");
    // One top-level record out of three: the title counts the full list, so it says 3.
    QTest::newRow("rename group, three counting descendants")
        << ActionPtr(std::make_shared<RenameGroup>(three, three.mid(0, 1), false))
        << QStringLiteral("Rename 3 Items...");
    QTest::newRow("move group, none")
        << ActionPtr(std::make_shared<RenameGroup>(RenameList(), RenameList(), true))
        << QStringLiteral("Move");
    // The name comes from the source: the destination of this record is called "to".
    QTest::newRow("move group, one")
        << ActionPtr(std::make_shared<RenameGroup>(one, one, true)) << QStringLiteral("Move a.txt");
    // Without a source there is no name to show, so the title falls back to the bare word.
    QTest::newRow("move group, one without source")
        << ActionPtr(
               std::make_shared<RenameGroup>(RenameList {rename(QString())}, RenameList(), true))
        << QStringLiteral("Move");
    QTest::newRow("move group, three")
        << ActionPtr(std::make_shared<RenameGroup>(three, three, true))
        << QStringLiteral("Move 3 Items...");
    // A name is used for a single item only; with a count of 3 the number takes its place.
    QTest::newRow("move promise, three")
        << ActionPtr(RenamePromise::makePromiseWithPromiseCount(3, true, QStringLiteral("ignored")))
        << QStringLiteral("Move 3 Items...");
    QTest::newRow("move promise, one without name")
        << ActionPtr(RenamePromise::makePromiseWithPromiseCount(1, true)) << QStringLiteral("Move");
    QTest::newRow("move promise, none")
        << ActionPtr(RenamePromise::makePromiseWithPromiseCount(0, true)) << QStringLiteral("Move");
    // Unlike a move promise, a rename promise does not show its promised count. The number appears
    // only after filling, as the next row shows.
    QTest::newRow("rename promise, unfilled")
        << ActionPtr(RenamePromise::makePromiseWithPromiseCount(3, false))
        << QStringLiteral("Rename");
    const auto filledRename = RenamePromise::makePromiseWithPromiseCount(3, false);
    filledRename->turnPromiseIntoRealWithGroupRenameActions(three, three);
    QTest::newRow("rename promise, filled")
        << ActionPtr(filledRename) << QStringLiteral("Rename 3 Items...");
    // The promise is told one name and then filled with no records. After filling the records
    // decide, so the promised name is gone from the title.
    const auto filledEmpty = RenamePromise::makePromiseWithPromiseCountNameOfPromisedMoveFile(
        1, QStringLiteral("a.txt"));
    filledEmpty->turnPromiseIntoRealWithGroupRenameActions({}, {});
    QTest::newRow("move promise, filled with none")
        << ActionPtr(filledEmpty) << QStringLiteral("Move");

    QTest::newRow("trash group") << ActionPtr(std::make_shared<TrashGroup>(TrashList()))
                                 << QStringLiteral("Move to Trash");
    const auto copy = [](const QString &name) {
        return std::make_shared<Copy>(QUrl::fromLocalFile(QStringLiteral("/x/") + name),
                                      QUrl::fromLocalFile(QStringLiteral("/y/") + name), false);
    };
    QTest::newRow("copy group, none")
        << ActionPtr(std::make_shared<CopyGroup>(CopyList())) << QStringLiteral("Copy");
    // Copy titles have their own form: the name stands in quotation marks, and the counted title
    // ends without dots.
    QTest::newRow("copy group, one")
        << ActionPtr(std::make_shared<CopyGroup>(CopyList {copy(QStringLiteral("a"))}))
        << QStringLiteral("Copy of “a”");
    QTest::newRow("copy group, three")
        << ActionPtr(std::make_shared<CopyGroup>(CopyList {
               copy(QStringLiteral("a")), copy(QStringLiteral("b")), copy(QStringLiteral("c"))}))
        << QStringLiteral("Copy 3 Items");
    // One folder record serves both composites below. The number in brackets comes from the moved
    // items and is left out for a single one.
    const auto folder = NewFolder::newFolderActionWithDestinationURL(
        QUrl::fromLocalFile(QStringLiteral("/x/n/")), true);
    QTest::newRow("new folder with one selected")
        << ActionPtr(
               std::make_shared<Composite>(folder, std::make_shared<RenameGroup>(one, one, true)))
        << QStringLiteral("New Folder with Selection");
    QTest::newRow("new folder with three selected")
        << ActionPtr(std::make_shared<Composite>(folder,
                                                 std::make_shared<RenameGroup>(three, three, true)))
        << QStringLiteral("New Folder with Selection (3 Items)");
}

void TestUndoRecordGroups::titles()
{
    QFETCH(ActionPtr, record);
    QFETCH(QString, title);
    QCOMPARE(record->actionName(), title);
}

void TestUndoRecordGroups::moveTitleFollowsThePromiseThenItsRecord()
{
    const auto promise = RenamePromise::makePromiseWithPromiseCountNameOfPromisedMoveFile(
        1, QStringLiteral("promised.txt"));
    // This way of making a promise takes no flag for the title; naming a file to be moved already
    // implies the move title.
    QVERIFY(promise->usesMoveActionTitle());
    QCOMPARE(promise->actionName(), QStringLiteral("Move promised.txt"));
    const auto record =
        std::make_shared<Rename>(QUrl::fromLocalFile(QStringLiteral("/x/real.txt")),
                                 QUrl::fromLocalFile(QStringLiteral("/y/real.txt")));
    promise->turnPromiseIntoRealWithGroupRenameActions({record}, {record});
    // The promised name served until the record came; from then on the title is taken from the
    // record.
    QCOMPARE(promise->actionName(), QStringLiteral("Move real.txt"));

    QCOMPARE(RenameGroup::actionNameMoveMode(), QStringLiteral("Move"));
    QCOMPARE(CopyGroup::classActionName(), QStringLiteral("Copy"));
    QCOMPARE(Copy::classActionName(), QStringLiteral("Copy"));
    QCOMPARE(Composite::classActionName(), QStringLiteral("New Folder with Selection"));
}

void TestUndoRecordGroups::promisesUnfilledAndFilled_data()
{
    QTest::addColumn<QString>("kind");
    // Marks the kinds that report expiry from the moment they are made until they are filled. The
    // other three need time to pass first.
    QTest::addColumn<bool>("expiredAtOnce");
    QTest::newRow("rename group") << QStringLiteral("rename") << false;
    QTest::newRow("trash group") << QStringLiteral("trash") << false;
    QTest::newRow("new folder, removal") << QStringLiteral("folder") << true;
    QTest::newRow("new folder, creation") << QStringLiteral("create") << true;
    QTest::newRow("copy group") << QStringLiteral("copy") << true;
    QTest::newRow("new folder with selection") << QStringLiteral("selection") << false;
}

void TestUndoRecordGroups::promisesUnfilledAndFilled()
{
    QFETCH(QString, kind);
    QFETCH(bool, expiredAtOnce);

    // Installed before any promise is made, so that the promise's age is measured with this clock
    // from the start.
    TestClock clock;
    TestFolder folder;
    QVERIFY(folder.folder(QStringLiteral("made")));
    const QUrl made = folder.folderURL(QStringLiteral("made"));
    const RenameList moved = renames(folder, 2, 2);
    const TrashList trashed = trashes(folder, 2, 2);
    // The three helpers make the same files "to-0" and "to-1". The copies come last because they
    // note the state of their items, and nothing should write those files after that.
    const CopyList copied = copies(folder, 2, 2);

    ActionPtr promise;
    // Each class is filled by a method of its own, which the base pointer does not offer. The
    // closure keeps the exact type and a shared hold on the promise.
    std::function<void()> fill;
    if (kind == QLatin1String("rename")) {
        auto p = RenamePromise::makePromiseWithPromiseCount(2, true);
        fill = [=] { p->turnPromiseIntoRealWithGroupRenameActions(moved, moved); };
        promise = p;
    } else if (kind == QLatin1String("trash")) {
        auto p = TrashPromise::makePromiseWithPromiseCount(2);
        fill = [=] { p->turnPromiseIntoRealWithMoveToTrashActions(trashed); };
        promise = p;
    } else if (kind == QLatin1String("folder")) {
        auto p = NewFolderPromise::makePromise();
        fill = [=] { p->turnPromiseIntoRealActionWithDestinationURL(made); };
        promise = p;
    } else if (kind == QLatin1String("create")) {
        // A creation is valid while nothing stands at its destination, so it is filled with a
        // folder that does not exist.
        auto p = NewFolderPromise::_makePromiseForCreateAction();
        QVERIFY(p->isCreateAction());
        // The folder is captured by reference, which holds because fill() runs while it is still
        // in scope.
        fill = [=, &folder] {
            p->turnPromiseIntoRealActionWithDestinationURL(
                folder.folderURL(QStringLiteral("not-yet")));
        };
        promise = p;
    } else if (kind == QLatin1String("copy")) {
        // A copy promise has no single call that brings all records: with a count of 2, the second
        // insertion makes it real.
        auto p = CopyPromise::makePromiseWithPromiseCount(2);
        fill = [=] {
            for (const auto &copy : copied)
                p->insertPromisedCopyAction(copy);
        };
        promise = p;
    } else {
        QVERIFY(folder.folder(QStringLiteral("sel")));
        const RenameList into {std::make_shared<Rename>(folder.url(QStringLiteral("gone")),
                                                        folder.url(QStringLiteral("sel/x")))};
        // Folder and file must exist before fill() runs, as the folder's date is read then and the
        // move is tested against the file.
        QVERIFY(folder.file(QStringLiteral("sel/x")));
        auto p = CompositePromise::makePromiseWithPromiseCount(1, false);
        fill = [=, &folder] {
            p->turnPromiseIntoRealWithDestinationURL(folder.folderURL(QStringLiteral("sel")), into,
                                                     into);
        };
        promise = p;
    }

    QVERIFY(promise->isPromise());
    // An empty promise is not valid, whatever its kind, so it cannot be carried out before it is
    // filled.
    QVERIFY(!promise->isActionValid());
    QCOMPARE(promise->didPromiseExpire(), expiredAtOnce);
    fill();
    QVERIFY(!promise->isPromise());
    QVERIFY(!promise->didPromiseExpire());
    QVERIFY(promise->isActionValid());
    // An hour is far beyond the limit of an empty promise; once filled, age no longer matters.
    clock.now += 1h;
    QVERIFY(!promise->didPromiseExpire());
}

void TestUndoRecordGroups::promiseExpiry_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<bool>("expired");
    for (const char *kind : {"rename", "trash", "selection"}) {
        // The limit is 5 seconds and belongs to the expired side: 4900 ms is still in time,
        // exactly 5000 ms is too late.
        QTest::addRow("%s, 4.9 s", kind) << QString::fromLatin1(kind) << 4900 << false;
        QTest::addRow("%s, 5.0 s", kind) << QString::fromLatin1(kind) << 5000 << true;
    }
}

void TestUndoRecordGroups::promiseExpiry()
{
    QFETCH(QString, kind);
    QFETCH(int, ageMs);
    QFETCH(bool, expired);

    TestClock clock;
    ActionPtr promise;
    if (kind == QLatin1String("rename"))
        promise = RenamePromise::makePromiseWithPromiseCount(2, true);
    else if (kind == QLatin1String("trash"))
        promise = TrashPromise::makePromiseWithPromiseCount(2);
    else
        promise = CompositePromise::makePromiseWithPromiseCount(2, true);
    // At age zero these kinds are still waiting, so the answer after the step depends on the clock
    // alone.
    QVERIFY(!promise->didPromiseExpire());
    clock.now += std::chrono::milliseconds(ageMs);
    QCOMPARE(promise->didPromiseExpire(), expired);
    // Expiry changes only the answer to that one question; the record remains an unfilled promise.
    QVERIFY(promise->isPromise());
}

void TestUndoRecordGroups::copyPromiseFillsAtItsCount()
{
    TestFolder folder;
    const CopyList list = copies(folder, 3, 3);
    const auto promise = CopyPromise::makePromiseWithPromiseCount(3);
    // The result says whether this insertion made the promise real, so it is false for the first
    // of three.
    QVERIFY(!promise->insertPromisedCopyAction(list[0]));
    // The same copy again, even as another object, counts once.
    const auto sameAgain =
        std::make_shared<Copy>(list[0]->sourceURL(), list[0]->destinationURL(), false);
    QVERIFY(!promise->insertPromisedCopyAction(sameAgain));
    // Copies are matched by source and destination and not by object, so the twin is found
    // although it was never stored.
    QVERIFY(promise->containsCopyAction(sameAgain));
    QVERIFY(!promise->containsCopyAction(list[1]));
    QVERIFY(!promise->insertPromisedCopyAction(list[1]));
    QVERIFY(promise->isPromise());
    // The third different copy reaches the count of 3; the repeated one did not use up a place.
    QVERIFY(promise->insertPromisedCopyAction(list[2]));
    QVERIFY(promise->hasBeenTurnedIntoReal());
    QVERIFY(!promise->isPromise());
    QCOMPARE(promise->groupCopyFileActions().size(), 3);
    // Shared pointers compare by address, so this also shows that the first object was kept and
    // not its twin. The order is not tested.
    for (const auto &copy : list)
        QVERIFY(promise->groupCopyFileActions().contains(copy));
    QVERIFY(promise->isActionValid());
}

void TestUndoRecordGroups::copyPromiseTurnedRealEarly()
{
    TestFolder folder;
    const CopyList list = copies(folder, 1, 1);
    const auto promise = CopyPromise::makePromiseWithPromiseCount(3);
    QVERIFY(!promise->insertPromisedCopyAction(list[0]));
    // Only one of the three promised copies came, as when a job ends early. The group becomes real
    // with what it has.
    promise->turnPromiseIntoReal();
    QVERIFY(!promise->isPromise());
    QCOMPARE(promise->groupCopyFileActions(), list);
    // The title follows the one record that is there, not the promised count of 3.
    QCOMPARE(promise->actionName(), list[0]->actionName());
    QVERIFY(promise->isActionValid());
    // Filled once: a second call changes nothing.
    promise->turnPromiseIntoReal();
    QCOMPARE(promise->groupCopyFileActions(), list);
}

void TestUndoRecordGroups::newFolderWithSelectionPromiseFilled()
{
    TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("sel/x")));
    const QUrl sel = folder.folderURL(QStringLiteral("sel"));
    const RenameList into {std::make_shared<Rename>(folder.url(QStringLiteral("x")),
                                                    folder.url(QStringLiteral("sel/x")))};
    const auto promise = CompositePromise::makePromiseWithPromiseCount(1, false);
    // The promise has no destination yet, and it stays empty after filling, as checked below. The
    // folder's URL has to be read from the inner folder record.
    QVERIFY(promise->destinationURL().isEmpty());
    promise->setWeakRepObject(this);
    promise->setContextToken(QStringLiteral("token"));
    // The object and the token set on the composite are handed on to its inner move record.
    QCOMPARE(promise->moveFilesInNewFolderAction()->weakRepObject(), this);
    QCOMPARE(promise->moveFilesInNewFolderAction()->contextToken(), QStringLiteral("token"));
    // The promised count is 1 but no name was given, so the title is the bare word.
    QCOMPARE(promise->moveFilesInNewFolderAction()->actionName(), QStringLiteral("Move"));

    promise->turnPromiseIntoRealWithDestinationURL(sel, into, into);
    QVERIFY(promise->hasBeenTurnedIntoReal());
    QVERIFY(promise->destinationURL().isEmpty());
    QCOMPARE(promise->createNewFolderAction()->destinationURL(), sel);
    // Filling reads the folder's date from the disk, so the folder must already exist; later
    // validity depends on that date.
    QVERIFY(promise->createNewFolderAction()->contentModifiedDate().isValid());
    QCOMPARE(promise->moveFilesInNewFolderAction()->groupRenameFileActions(), into);
    QVERIFY(promise->isActionValid());
    QVERIFY(!promise->isCreateAction());
    // The second argument chooses the direction: true makes a promise to create the folder, false
    // one to take it away.
    QVERIFY(CompositePromise::makePromiseWithPromiseCount(1, true)->isCreateAction());
}

void TestUndoRecordGroups::placeholders_data()
{
    QTest::addColumn<ActionPtr>("record");
    QTest::addColumn<bool>("isPromise");
    QTest::addColumn<bool>("expired");
    QTest::addColumn<bool>("valid");

    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/x/a"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/x/b"));
    // The one record here whose placeholder is still valid; in the other rows the placeholder flag
    // rules validity out.
    QTest::newRow("always valid") << ActionPtr(std::make_shared<LHUndoActionAlwaysValidate>())
                                  << false << false << true;
    QTest::newRow("rename") << ActionPtr(std::make_shared<Rename>(a, b)) << false << false << false;
    QTest::newRow("trash") << ActionPtr(std::make_shared<Trash>(a, b, true)) << false << false
                           << false;
    QTest::newRow("copy") << ActionPtr(std::make_shared<Copy>(a, b, false)) << false << false
                          << false;
    QTest::newRow("new folder") << ActionPtr(std::make_shared<NewFolder>(b, true)) << false << false
                                << false;
    QTest::newRow("trash group") << ActionPtr(std::make_shared<TrashGroup>(TrashList())) << false
                                 << false << false;
    // The live promise would expire after 5 seconds. Its placeholder does not, even after the hour
    // that the test lets pass.
    QTest::newRow("rename-group promise: never expires")
        << ActionPtr(RenamePromise::makePromiseWithPromiseCount(2, true)) << true << false << false;
    QTest::newRow("trash-group promise: never expires")
        << ActionPtr(TrashPromise::makePromiseWithPromiseCount(2)) << true << false << false;
    QTest::newRow("new folder with selection promise: never expires")
        << ActionPtr(CompositePromise::makePromiseWithPromiseCount(2, false)) << true << false
        << false;
    // Copy and new-folder promises count as expired as long as they are empty, and their
    // placeholders keep that answer.
    QTest::newRow("copy-group promise: expired")
        << ActionPtr(CopyPromise::makePromiseWithPromiseCount(2)) << true << true << false;
    QTest::newRow("new-folder promise: expired")
        << ActionPtr(NewFolderPromise::makePromise()) << true << true << false;
}

void TestUndoRecordGroups::placeholders()
{
    QFETCH(ActionPtr, record);
    QFETCH(bool, isPromise);
    QFETCH(bool, expired);
    QFETCH(bool, valid);

    TestClock clock;
    const ActionPtr placeholder = record->placeHolderVersion();
    // A new object is made, so the record itself is not turned into a placeholder.
    QVERIFY(placeholder != record);
    QVERIFY(placeholder->isDeadPlaceholderAction());
    // The dereferenced pointers give the actual class, so a placeholder that had shrunk to a base
    // class would fail here.
    QCOMPARE(typeid(*placeholder).name(), typeid(*record).name());
    // Both URLs are carried over, so a placeholder can still tell which items it stood for.
    QCOMPARE(placeholder->sourceURL(), record->sourceURL());
    QCOMPARE(placeholder->destinationURL(), record->destinationURL());
    // A placeholder returns itself, so asking again does not build a chain of copies.
    QCOMPARE(placeholder->placeHolderVersion(), placeholder);
    QCOMPARE(placeholder->isPromise(), isPromise);
    QCOMPARE(placeholder->isActionValid(), valid);
    // Expiry is asked after an hour, long past the limit of a live promise, to show that a
    // placeholder's answer does not come from its age.
    clock.now += 1h;
    QCOMPARE(placeholder->didPromiseExpire(), expired);
}

void TestUndoRecordGroups::contextHints()
{
    RenameGroup group(RenameList(), RenameList(), false);
    const QString key = LHFileManagementUndoActionRenameGroupRootURLWhenPerformedContextHintKey;
    const QString other = LHFileManagementUndoActionGroupItemsRenamedInRootContextHintKey;
    // A key that was never set gives an invalid QVariant, so isValid() tells a missing hint from a
    // stored one.
    QVERIFY(!group.getContextHintValueForKey(key).isValid());
    group.setContextHintValueForKey(QUrl(QStringLiteral("file:///root/")), key);
    group.setContextHintValueForKey(QVariant(2), other);
    QCOMPARE(group.getContextHintValueForKey(key).toUrl(), QUrl(QStringLiteral("file:///root/")));
    // Removing one key must leave the other in place; clearing afterwards takes what is left.
    group.removeContextHintValueForKey(key);
    QVERIFY(!group.getContextHintValueForKey(key).isValid());
    QCOMPARE(group.getContextHintValueForKey(other).toInt(), 2);
    group.clearAllContextValues();
    QVERIFY(!group.getContextHintValueForKey(other).isValid());
}

// Records need no windows, so this test runs with a QCoreApplication and without a display.
QTEST_GUILESS_MAIN(TestUndoRecordGroups)
#include "tst_undorecordgroups.moc"
