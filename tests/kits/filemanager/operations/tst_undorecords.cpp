// Single undo records over real files: whether each still holds on the disk, their reverses,
// titles, equality and hashes.
#include "filemanager/operations/LHFileManagementUndoActionCopy.h"
#include "filemanager/operations/LHFileManagementUndoActionCreateNewFolder.h"
#include "filemanager/operations/LHFileManagementUndoActionMoveToTrash.h"
#include "filemanager/operations/LHFileManagementUndoActionNewFolderWithSelection.h"
#include "filemanager/operations/LHFileManagementUndoActionRename.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"

#include "support/TestFolder.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <typeinfo>

using namespace fixtures;
using Action = LHFileManagementUndoAction;
using ActionPtr = LHFileManagementUndoActionPtr;
using Rename = LHFileManagementUndoActionRename;
using Trash = LHFileManagementUndoActionMoveToTrash;
using NewFolder = LHFileManagementUndoActionCreateNewFolder;
using Copy = LHFileManagementUndoActionCopy;

// Lets a QVariant carry the pointer, which is how addColumn<ActionPtr> and QFETCH pass records
// from the title and equality tables to their tests. The macro specialises a Qt template, so it
// has to stay at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(LHFileManagementUndoActionPtr)

namespace {

// A time well in the past, so that any change to an item afterwards gives it another one.
const QDateTime Past = QDateTime::fromSecsSinceEpoch(1000000000);

// Selects the record class that validity() builds for a row, so that one table can hold the cases
// of all four.
enum class Kind { Rename, Trash, NewFolder, Copy };

// An empty name gives an empty URL, which is how a row says that the record has no source or no
// destination.
QUrl urlIn(const TestFolder &folder, const QString &name)
{
    if (name.isEmpty())
        return {};
    // "f/" becomes the folder URL of "f", and "b" the plain URL of "b". The slash is cut off
    // before the helper gets the name.
    return name.endsWith(u'/') ? folder.folderURL(name.chopped(1)) : folder.url(name);
}

// Names ending in "/" are folders.
bool makeItems(const TestFolder &folder, const QStringList &names)
{
    // Stops at the first item that cannot be made or dated. List a folder's contents before
    // anything that depends on the folder's time: making "f/x" after "f/" would move the time of f
    // from Past to now.
    for (const QString &name : names) {
        const bool isFolder = name.endsWith(u'/');
        const QString path = folder.path(isFolder ? name.chopped(1) : name);
        // The item is made first and dated second, because writing it sets its time to now. With
        // Past as the starting time, even a change within the same second shows as a different
        // time.
        if (!(isFolder ? folder.folder(name.chopped(1)) : folder.file(name, "contents")) ||
            !setModificationTime(path, Past))
            return false;
    }
    return true;
}

// "edit:x" writes to x, "add:x" makes the file x, "delete:x" removes x, "replace:x" puts another
// file in x's place (renamed over it, so it is surely another item), "mkdir:x" makes a folder.
bool change(const TestFolder &folder, const QString &what)
{
    // A row without a later change counts as success, so validity() can call this for every row.
    if (what.isEmpty())
        return true;
    // Splits at the first colon only: "add:f/x" gives the verb "add" and the name "f/x", and any
    // further colon stays in the name.
    const QString verb = what.section(u':', 0, 0);
    const QString name = what.section(u':', 1);
    const QString path = folder.path(name);
    if (verb == QLatin1String("edit")) {
        // Appending keeps the 8 bytes of "contents" and adds 4, so both size and time differ
        // afterwards. The QFile is destroyed on return, which flushes the write before the caller
        // looks at the item.
        QFile file(path);
        return file.open(QIODevice::Append) && file.write("more") == 4;
    }
    if (verb == QLatin1String("add"))
        return folder.file(name, "new");
    // QFile::remove does not remove folders, hence the two ways. A name that is not there takes
    // the second one and fails, so a mistaken row is noticed.
    if (verb == QLatin1String("delete"))
        return QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
    // The replacement is made while the old file still exists, so the two cannot share an inode
    // number. Deleting first and writing anew could reuse the old number and make the new file
    // look like the old one.
    if (verb == QLatin1String("replace")) {
        // The same contents and time: only the identity tells the two apart.
        return folder.file(QStringLiteral("replacement"), "contents") &&
            setModificationTime(folder.path(QStringLiteral("replacement")), Past) &&
            renamePath(folder.path(QStringLiteral("replacement")), path);
    }
    // Unlike makeItems(), this leaves the folder with the current time, not Past.
    if (verb == QLatin1String("mkdir"))
        return folder.folder(name);
    // An unknown verb fails the QVERIFY around the call, so a misspelt row cannot pass as one
    // without a change.
    return false;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Tests that touch the disk make their own TestFolder, so no test relies on what
// another left behind. The title and equality tables use fixed paths and create no items.
class TestUndoRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void validity_data();
    void validity();
    void renameReadsTheHiddenExtensionFlag();
    void reverses();
    void reverseOfAFolderRemovalIsValidOnceTheFolderIsGone();
    void titles_data();
    void titles();
    void equalityAndHash_data();
    void equalityAndHash();
    void descriptions();
};

void TestUndoRecords::initTestCase()
{
    // Points the writable standard locations at test directories instead of the user's own. Qt
    // Test calls initTestCase before the other tests, so this holds before any record is made.
    QStandardPaths::setTestModeEnabled(true);
}

// A row reads in time order: the items in "existing" are made, the record is built from source,
// destination and flags, "changeAfterwards" is applied, and only then is "valid" compared. An item
// missing from "existing" is therefore unknown to the record even if the later change makes it.
void TestUndoRecords::validity_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    // isCopyAction, isCreateAction or isMoveToTrash, as the kind has it.
    QTest::addColumn<bool>("flag");
    // Each placeholder row repeats a row that is valid without the flag, so the flag alone
    // accounts for the expected false.
    QTest::addColumn<bool>("placeholder");
    // In the notation of change(); empty when the disk stays as the record found it.
    QTest::addColumn<QString>("changeAfterwards");
    QTest::addColumn<bool>("valid");

    const QStringList none;
    // The lists b and ab say which files to make, while the strings a and bn are names for the
    // source and destination columns.
    const QStringList b {QStringLiteral("b")};
    const QStringList ab {QStringLiteral("a"), QStringLiteral("b")};
    const QString a = QStringLiteral("a");
    const QString bn = QStringLiteral("b");

    // The state after a finished rename: the item is at b and the name a is free, so it can go
    // back. The other rename rows each break one of these conditions or set the placeholder flag.
    QTest::newRow("rename: as left")
        << Kind::Rename << b << a << bn << false << false << QString() << true;
    QTest::newRow("rename: moved away since")
        << Kind::Rename << b << a << bn << false << false << QStringLiteral("delete:b") << false;
    // Here b is missing already when the record is built, whereas in the row before it disappears
    // afterwards. Both have to be noticed.
    QTest::newRow("rename: nothing at destination")
        << Kind::Rename << none << a << bn << false << false << QString() << false;
    // The item is still at b, but moving it back would meet the file that now has the name a.
    QTest::newRow("rename: source name taken again")
        << Kind::Rename << ab << a << bn << false << false << QString() << false;
    QTest::newRow("rename: no source")
        << Kind::Rename << b << QString() << bn << false << false << QString() << false;
    QTest::newRow("rename: placeholder")
        << Kind::Rename << b << a << bn << false << true << QString() << false;

    // The flag is true, so the record stands for a move to the trash. An ordinary file b in the
    // test folder plays the trashed item, and no real trash is involved.
    QTest::newRow("trash: as left")
        << Kind::Trash << b << a << bn << true << false << QString() << true;
    QTest::newRow("trash: emptied since")
        << Kind::Trash << b << a << bn << true << false << QStringLiteral("delete:b") << false;
    QTest::newRow("trash: source name taken again")
        << Kind::Trash << ab << a << bn << true << false << QString() << false;
    QTest::newRow("trash: placeholder")
        << Kind::Trash << b << a << bn << true << true << QString() << false;

    // The trailing slash serves both helpers: makeItems() makes a folder from it and urlIn() a
    // folder URL.
    const QString f = QStringLiteral("f/");
    const QStringList folderF {f};
    // With the flag set, the record is a step that will make the folder, so the name must still be
    // free. This kind has no source, so that column stays empty in all its rows.
    QTest::newRow("new folder, create: name free")
        << Kind::NewFolder << none << QString() << f << true << false << QString() << true;
    QTest::newRow("new folder, create: name taken")
        << Kind::NewFolder << folderF << QString() << f << true << false << QString() << false;
    QTest::newRow("new folder, create: no destination")
        << Kind::NewFolder << none << QString() << QString() << true << false << QString() << false;
    QTest::newRow("new folder, create: placeholder")
        << Kind::NewFolder << none << QString() << f << true << true << QString() << false;
    // With the flag off, the record is a step that removes the folder, so the conditions turn
    // round: the folder must be there, and unchanged since the record was made.
    QTest::newRow("new folder, remove: as made")
        << Kind::NewFolder << folderF << QString() << f << false << false << QString() << true;
    // Adding f/x changes the modification time of f from Past to now, which no longer matches the
    // time the record took. Removing the folder would otherwise take the user's new file with it.
    QTest::newRow("new folder, remove: item added")
        << Kind::NewFolder << folderF << QString() << f << false << false
        << QStringLiteral("add:f/x") << false;
    QTest::newRow("new folder, remove: gone")
        << Kind::NewFolder << folderF << QString() << f << false << false
        << QStringLiteral("delete:f") << false;
    // The folder does not exist when the record is built, so there is no time to compare with.
    // That a folder of this name turns up later is not enough to make its removal valid.
    QTest::newRow("new folder, remove: no date recorded")
        << Kind::NewFolder << none << QString() << f << false << false << QStringLiteral("mkdir:f")
        << false;
    QTest::newRow("new folder, remove: placeholder")
        << Kind::NewFolder << folderF << QString() << f << false << true << QString() << false;

    const QStringList onlyA {a};
    // With the flag set, the record copies again, which needs the source present and the
    // destination free.
    QTest::newRow("copy again: source there, name free")
        << Kind::Copy << onlyA << a << bn << true << false << QString() << true;
    QTest::newRow("copy again: name taken")
        << Kind::Copy << ab << a << bn << true << false << QString() << false;
    QTest::newRow("copy again: source gone")
        << Kind::Copy << none << a << bn << true << false << QString() << false;
    QTest::newRow("copy again: no destination")
        << Kind::Copy << onlyA << a << QString() << true << false << QString() << false;
    // With the flag off, the record removes the copy. It is valid only while b is still the item
    // whose state was recorded, which the next rows test by content, identity and absence.
    QTest::newRow("remove copy: as the job left it")
        << Kind::Copy << ab << a << bn << false << false << QString() << true;
    QTest::newRow("remove copy: edited since")
        << Kind::Copy << ab << a << bn << false << false << QStringLiteral("edit:b") << false;
    // Size and time equal those of the recorded file, so a check of these two alone would wrongly
    // pass this row.
    QTest::newRow("remove copy: replaced by another file")
        << Kind::Copy << ab << a << bn << false << false << QStringLiteral("replace:b") << false;
    QTest::newRow("remove copy: deleted")
        << Kind::Copy << ab << a << bn << false << false << QStringLiteral("delete:b") << false;
    // There is no b when the state is recorded, as after a failed copy. The b that appears later
    // belongs to someone else and must not be taken for the copy.
    QTest::newRow("remove copy: name taken after the copy failed")
        << Kind::Copy << onlyA << a << bn << false << false << QStringLiteral("add:b") << false;
    QTest::newRow("remove copy: placeholder")
        << Kind::Copy << ab << a << bn << false << true << QString() << false;
}

void TestUndoRecords::validity()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, existing);
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(bool, flag);
    QFETCH(bool, placeholder);
    QFETCH(QString, changeAfterwards);
    QFETCH(bool, valid);

    TestFolder folder;
    QVERIFY(folder.isValid());
    // The items must exist before the record is built, since records read the disk at that point,
    // and the later change must come after it.
    QVERIFY(makeItems(folder, existing));
    const QUrl from = urlIn(folder, source);
    const QUrl to = urlIn(folder, destination);

    ActionPtr record;
    switch (kind) {
    case Kind::Rename:
        // A rename has no direction flag, so the flag column goes unused here; the third argument
        // is the placeholder flag.
        record = std::make_shared<Rename>(from, to, placeholder);
        break;
    case Kind::Trash:
        record = std::make_shared<Trash>(from, to, flag, placeholder);
        break;
    case Kind::NewFolder:
        // Takes the destination only; the source URL is empty in these rows.
        record = std::make_shared<NewFolder>(to, flag, placeholder);
        break;
    case Kind::Copy: {
        auto copy = std::make_shared<Copy>(from, to, flag, placeholder);
        // As the copy job does when the item ends.
        copy->recordCopiedItemState();
        record = copy;
        break;
    }
    }
    // Applied after the record has taken its state, so that the check has a difference to find.
    QVERIFY(change(folder, changeAfterwards));
    QCOMPARE(record->isActionValid(), valid);
    // Promises are another sort of record: none of these is one, whether valid, invalid or a
    // placeholder.
    QVERIFY(!record->isPromise());
    QVERIFY(!record->didPromiseExpire());
}

void TestUndoRecords::renameReadsTheHiddenExtensionFlag()
{
    TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    // The attribute has to be set before the record is made, because the factory reads it from the
    // source at that moment. QSKIP also leaves the test, so the lines below can count on the
    // attribute.
    if (!platform::ExtendedAttributes::setValue(
            folder.path(QStringLiteral("a.txt")),
            QLatin1String(platform::FileFacts::HiddenExtensionAttribute), "1"))
        QSKIP("The temporary folder's file system keeps no user attributes");

    const QUrl a = folder.url(QStringLiteral("a.txt"));
    const QUrl b = folder.url(QStringLiteral("b.txt"));
    const auto hidden = Rename::renameActionWithSourceURL(a, b);
    QVERIFY(hidden->shouldHideFileExtension());
    // The real rename takes the attribute along to b and frees the name a, which gives the record
    // the state it needs to be valid.
    QVERIFY(renamePath(a.toLocalFile(), b.toLocalFile()));
    QVERIFY(hidden->isActionValid());

    // The reverse reads the flag from the item now at the old destination.
    const auto reverse = std::dynamic_pointer_cast<Rename>(hidden->reverseAction());
    QVERIFY(reverse);
    QVERIFY(reverse->shouldHideFileExtension());
    // A job that has just moved the item makes the same reverse from what the record read.
    const auto reverseOfMoved = hidden->reverseActionOfMovedItem();
    QVERIFY(reverseOfMoved->isEqual(*reverse));
    // Compared against the URLs as well, so that two reverses wrong in the same way would not
    // pass.
    QCOMPARE(reverseOfMoved->sourceURL(), b);
    QCOMPARE(reverseOfMoved->destinationURL(), a);
    // Without the item, the flag cannot be read and stays off; the flag is part of equality.
    const auto plain = Rename::renameActionWithSourceURL(a, b);
    QVERIFY(!plain->shouldHideFileExtension());
    // Both records have the same URLs; they differ only because a was there for the first and gone
    // for the second.
    QVERIFY(!plain->isEqual(*hidden));
}

// No items are made here: a reverse has to come out right in type, URLs and direction even when
// neither path exists.
void TestUndoRecords::reverses()
{
    TestFolder folder;
    const QUrl a = folder.url(QStringLiteral("a"));
    const QUrl b = folder.url(QStringLiteral("b"));

    // A rename from a to b is undone by one from b to a. The cast that follows checks that the
    // reverse is again a rename and not merely some record with these URLs.
    const ActionPtr rename = Rename::renameActionWithSourceURL(a, b)->reverseAction();
    QVERIFY(std::dynamic_pointer_cast<Rename>(rename));
    QCOMPARE(rename->sourceURL(), b);
    QCOMPARE(rename->destinationURL(), a);

    // The URLs swap as for a rename, and the direction flips too: a move into the trash becomes
    // one out of it.
    const auto trash = std::dynamic_pointer_cast<Trash>(
        Trash::moveToTrashActionWithSourceURL(a, b, true)->reverseAction());
    QVERIFY(trash);
    QCOMPARE(trash->sourceURL(), b);
    QCOMPARE(trash->destinationURL(), a);
    QVERIFY(!trash->isMoveToTrash());

    // Unlike a rename, a copy keeps its URLs in the reverse and only turns its direction: removing
    // b is reversed by copying a to b again.
    const auto copy =
        std::dynamic_pointer_cast<Copy>(std::make_shared<Copy>(a, b, false)->reverseAction());
    QVERIFY(copy);
    QCOMPARE(copy->sourceURL(), a);
    QCOMPARE(copy->destinationURL(), b);
    QVERIFY(copy->isCopyAction());

    // A removal turns into a creation at the same URL, and there is still no source.
    const auto folderRecord = std::dynamic_pointer_cast<NewFolder>(
        NewFolder::newFolderActionWithDestinationURL(b, false)->reverseAction());
    QVERIFY(folderRecord);
    QCOMPARE(folderRecord->destinationURL(), b);
    QVERIFY(folderRecord->isCreateAction());
    QVERIFY(folderRecord->sourceURL().isEmpty());

    // This record has no reverse, so callers of reverseAction() must expect a null pointer.
    QCOMPARE(LHUndoActionAlwaysValidate().reverseAction(), nullptr);
}

void TestUndoRecords::reverseOfAFolderRemovalIsValidOnceTheFolderIsGone()
{
    // Undo removes the new folder; the redo step makes it again; redoing that registers a
    // removal step that reads the new folder's time then.
    TestFolder folder;
    QVERIFY(makeItems(folder, {QStringLiteral("f/")}));
    const QUrl f = folder.folderURL(QStringLiteral("f"));
    // Takes the time of f, which makeItems() set to Past.
    const auto removal = NewFolder::newFolderActionWithDestinationURL(f, false);
    QVERIFY(removal->isActionValid());
    QVERIFY(change(folder, QStringLiteral("delete:f")));
    const ActionPtr create = removal->reverseAction();
    // Valid now that the name is free; making the folder again below turns the same record
    // invalid.
    QVERIFY(create->isActionValid());
    QVERIFY(change(folder, QStringLiteral("mkdir:f")));
    QVERIFY(!create->isActionValid());
    // The reverse is taken only after the folder exists again, so it reads the present time of f.
    // The time in the first removal was Past and would not match the new folder.
    const auto removalAgain = std::dynamic_pointer_cast<NewFolder>(create->reverseAction());
    QVERIFY(removalAgain->contentModifiedDate().isValid());
    QVERIFY(removalAgain->isActionValid());
}

void TestUndoRecords::titles_data()
{
    QTest::addColumn<ActionPtr>("record");
    QTest::addColumn<QString>("title");

    // The space and the "&" check that the title shows the decoded file name unchanged.
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/somewhere/a & b.txt"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/elsewhere/c.txt"));
    // The URL ends in a slash, so its part after the last slash is empty; the title must still
    // give "Pictures".
    const QUrl dir = QUrl::fromLocalFile(QStringLiteral("/somewhere/Pictures/"));

    QTest::newRow("always valid") << ActionPtr(std::make_shared<LHUndoActionAlwaysValidate>())
                                  << QString();
    QTest::newRow("rename") << ActionPtr(Rename::renameActionWithSourceURL(a, b))
                            << QStringLiteral("Rename");
    QTest::newRow("trash") << ActionPtr(Trash::moveToTrashActionWithSourceURL(a, b, true))
                           << QStringLiteral("Move to Trash");
    QTest::newRow("new folder") << ActionPtr(NewFolder::newFolderActionWithDestinationURL(b, true))
                                << QStringLiteral("New Folder");
    // Plain text: the menu escapes "&" when it shows the title.
    QTest::newRow("copy of a file")
        << ActionPtr(std::make_shared<Copy>(a, b, false)) << QStringLiteral("Copy of “a & b.txt”");
    QTest::newRow("copy of a folder")
        << ActionPtr(std::make_shared<Copy>(dir, b, false)) << QStringLiteral("Copy of “Pictures”");
    // Without a source there is no name to quote, and the title must not end in an empty pair of
    // quotes.
    QTest::newRow("copy without source")
        << ActionPtr(std::make_shared<Copy>(QUrl(), b, false)) << QStringLiteral("Copy");
}

void TestUndoRecords::titles()
{
    QFETCH(ActionPtr, record);
    QFETCH(QString, title);
    QCOMPARE(record->actionName(), title);
}

void TestUndoRecords::equalityAndHash_data()
{
    QTest::addColumn<ActionPtr>("first");
    QTest::addColumn<ActionPtr>("second");
    QTest::addColumn<bool>("equal");

    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/nowhere/a"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/nowhere/b"));
    const QUrl c = QUrl::fromLocalFile(QStringLiteral("/nowhere/c"));

    // The two sides are separate objects, so they can only be equal by value.
    QTest::newRow("rename, same") << ActionPtr(std::make_shared<Rename>(a, b))
                                  << ActionPtr(std::make_shared<Rename>(a, b)) << true;
    QTest::newRow("rename, other destination")
        << ActionPtr(std::make_shared<Rename>(a, b)) << ActionPtr(std::make_shared<Rename>(a, c))
        << false;
    QTest::newRow("rename, swapped") << ActionPtr(std::make_shared<Rename>(a, b))
                                     << ActionPtr(std::make_shared<Rename>(b, a)) << false;
    // The same two URLs in both, so only the class of the record tells them apart.
    QTest::newRow("rename against trash")
        << ActionPtr(std::make_shared<Rename>(a, b))
        << ActionPtr(std::make_shared<Trash>(a, b, true)) << false;
    QTest::newRow("trash, same") << ActionPtr(std::make_shared<Trash>(a, b, true))
                                 << ActionPtr(std::make_shared<Trash>(a, b, true)) << true;
    QTest::newRow("trash, other source") << ActionPtr(std::make_shared<Trash>(a, b, true))
                                         << ActionPtr(std::make_shared<Trash>(c, b, true)) << false;
    QTest::newRow("new folder, same") << ActionPtr(std::make_shared<NewFolder>(a, true))
                                      << ActionPtr(std::make_shared<NewFolder>(a, true)) << true;
    QTest::newRow("new folder, other direction")
        << ActionPtr(std::make_shared<NewFolder>(a, true))
        << ActionPtr(std::make_shared<NewFolder>(a, false)) << false;
    // The third argument is the placeholder flag; for Copy further down it is the fourth.
    QTest::newRow("new folder against its placeholder")
        << ActionPtr(std::make_shared<NewFolder>(a, true))
        << ActionPtr(std::make_shared<NewFolder>(a, true, true)) << false;
    QTest::newRow("copy, same") << ActionPtr(std::make_shared<Copy>(a, b, false))
                                << ActionPtr(std::make_shared<Copy>(a, b, false)) << true;
    QTest::newRow("copy, other direction")
        << ActionPtr(std::make_shared<Copy>(a, b, false))
        << ActionPtr(std::make_shared<Copy>(a, b, true)) << false;
    QTest::newRow("copy against its placeholder")
        << ActionPtr(std::make_shared<Copy>(a, b, false))
        << ActionPtr(std::make_shared<Copy>(a, b, false, true)) << false;
    QTest::newRow("copy, other destination")
        << ActionPtr(std::make_shared<Copy>(a, b, false))
        << ActionPtr(std::make_shared<Copy>(a, c, false)) << false;

    // Builds new records at each call, so groups share no pointers and must compare what the
    // records hold. Only the first record depends on the argument: renames(b) has a to b and b to
    // c, renames(c) has a to c and b to c.
    const auto renames = [&](const QUrl &to) {
        return LHFileManagementUndoActionRenameList {std::make_shared<Rename>(a, to),
                                                     std::make_shared<Rename>(b, c)};
    };
    using RenameGroup = LHFileManagementUndoActionRenameFilesGroup;
    // Equal although the second list has two records on one side and one on the other, and the
    // last flag differs: only the first list counts.
    QTest::newRow("rename groups of equal records")
        << ActionPtr(std::make_shared<RenameGroup>(renames(b), renames(b), false))
        << ActionPtr(std::make_shared<RenameGroup>(renames(b), renames(b).mid(0, 1), true)) << true;
    QTest::newRow("rename groups, a record differs")
        << ActionPtr(std::make_shared<RenameGroup>(renames(b), renames(b), false))
        << ActionPtr(std::make_shared<RenameGroup>(renames(c), renames(c), false)) << false;
    // A bool as second argument selects the constructor with a placeholder flag; the lists are the
    // same on both sides.
    QTest::newRow("rename group against its placeholder")
        << ActionPtr(std::make_shared<RenameGroup>(renames(b), renames(b), false))
        << ActionPtr(std::make_shared<RenameGroup>(renames(b), true, renames(b), false)) << false;
    using TrashGroup = LHFileManagementUndoActionMoveToTrashGroup;
    const auto trashes = [&](const QUrl &from) {
        return LHFileManagementUndoActionMoveToTrashList {std::make_shared<Trash>(from, c, true)};
    };
    QTest::newRow("trash groups of equal records")
        << ActionPtr(std::make_shared<TrashGroup>(trashes(a)))
        << ActionPtr(std::make_shared<TrashGroup>(trashes(a))) << true;
    QTest::newRow("trash groups, a record differs")
        << ActionPtr(std::make_shared<TrashGroup>(trashes(a)))
        << ActionPtr(std::make_shared<TrashGroup>(trashes(b))) << false;
    // Both groups are empty, so there are no records to differ and the result rests on the type of
    // the group.
    QTest::newRow("trash group against a rename group")
        << ActionPtr(std::make_shared<TrashGroup>(LHFileManagementUndoActionMoveToTrashList()))
        << ActionPtr(std::make_shared<RenameGroup>(LHFileManagementUndoActionRenameList(),
                                                   LHFileManagementUndoActionRenameList(), false))
        << false;
    using CopyGroup = LHFileManagementUndoActionCopyFilesGroup;
    const auto copies = [&](bool isCopy) {
        return LHFileManagementUndoActionCopyList {std::make_shared<Copy>(a, b, isCopy)};
    };
    QTest::newRow("copy groups of equal records")
        << ActionPtr(std::make_shared<CopyGroup>(copies(false)))
        << ActionPtr(std::make_shared<CopyGroup>(copies(false))) << true;
    QTest::newRow("copy groups, other direction")
        << ActionPtr(std::make_shared<CopyGroup>(copies(false)))
        << ActionPtr(std::make_shared<CopyGroup>(copies(true))) << false;

    using Composite = LHFileManagementUndoActionNewFolderWithSelection;
    // Both sides have equal parts and are still unequal, since this record is equal only to
    // itself. The self comparison in equalityAndHash() covers the other half of that.
    QTest::newRow("new folder with selection: only itself")
        << ActionPtr(std::make_shared<Composite>(
               std::make_shared<NewFolder>(a, true),
               std::make_shared<RenameGroup>(renames(b), renames(b), true)))
        << ActionPtr(std::make_shared<Composite>(
               std::make_shared<NewFolder>(a, true),
               std::make_shared<RenameGroup>(renames(b), renames(b), true)))
        << false;
    QTest::newRow("always valid: only itself")
        << ActionPtr(std::make_shared<LHUndoActionAlwaysValidate>())
        << ActionPtr(std::make_shared<LHUndoActionAlwaysValidate>()) << false;
}

void TestUndoRecords::equalityAndHash()
{
    QFETCH(ActionPtr, first);
    QFETCH(ActionPtr, second);
    QFETCH(bool, equal);

    // Asked in both directions, because a comparison that checks the type on one side only could
    // give different answers, as for a rename against a trash record.
    QCOMPARE(first->isEqual(*second), equal);
    QCOMPARE(second->isEqual(*first), equal);
    QVERIFY(first->isEqual(*first));
    QCOMPARE(*first == *second, equal);
    // Equal records must have equal hashes to work as keys in a hash container. Unequal ones may
    // collide, so nothing is demanded of their hashes.
    if (equal) {
        QCOMPARE(first->hash(), second->hash());
        QCOMPARE(qHash(*first), qHash(*second));
        QCOMPARE(LHFileManagementUndoActionHash()(first), LHFileManagementUndoActionHash()(second));
    }
    QVERIFY(LHFileManagementUndoActionEqual()(first, second) == equal);
    // The function object takes pointers, so it must answer false for a null one instead of
    // following it.
    QVERIFY(!LHFileManagementUndoActionEqual()(first, nullptr));
}

void TestUndoRecords::descriptions()
{
    const QUrl a = QUrl::fromLocalFile(QStringLiteral("/nowhere/a"));
    const QUrl b = QUrl::fromLocalFile(QStringLiteral("/nowhere/b"));
    // The text has the full URLs, not paths, and the destination before the source. No flag was
    // given to this constructor, so the last line says NO.
    QCOMPARE(
        Rename(a, b).description(),
        QStringLiteral("Rename action destination: file:///nowhere/b\nSource: file:///nowhere/a\n"
                       "Hide File Extension: NO"));
    QCOMPARE(NewFolder(b, true).description(),
             QStringLiteral("Create new folder action at file:///nowhere/b"));
}

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestUndoRecords)
#include "tst_undorecords.moc"
