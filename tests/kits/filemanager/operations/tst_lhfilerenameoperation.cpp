// The in-place rename every view and the batch rename share, from the typed title to the file on
// disk: the name and the hidden-extension flag the plan decides, a taken name never replaced, the
// undo record and what the other views hear of it.
#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"
#include "filemanager/operations/LHFileRenameOperation.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"

#include "support/TestFolder.h"
#include "support/Wait.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTest>

namespace {

using namespace fixtures;

// What the rename table expects of the plan before anything moves.
enum Outcome { Renamed, Asked, NameTaken, LeadingDot };

// The extension question's answers, as the views pass them on.
enum Answer { NoAnswer, KeepExtension, UseNewExtension };

// Asks by path, so the flag of the file itself can be checked apart from the one that the rename
// result reports.
bool hidesExtension(const QString &path)
{
    return platform::FileFacts::hasHiddenExtension(path);
}

// Hidden entries are listed too, so a dot file left behind by a rename would show up. Sorting by
// name lets callers compare against a list in fixed order.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// `name` in `folder`, a folder in its trailing-slash form.
QUrl urlIn(const TestFolder &folder, const QString &name)
{
    // The tables mark a folder with a trailing slash: "docs/" becomes folderURL("docs"), while
    // "a.txt" goes to url() as it is.
    return name.endsWith(u'/') ? folder.folderURL(name.chopped(1)) : folder.url(name);
}

// Drops the table's folder mark, since directory listings and joined paths need "docs" and not
// "docs/".
QString plainName(const QString &name)
{
    return name.endsWith(u'/') ? name.chopped(1) : name;
}

// Every change the centre announced with `sender`, by URL, as the other views receive them.
struct Heard
{
    // The sender key is captured by value and the object itself by address, so a Heard must stay
    // where it was built until its destructor has removed the observer.
    explicit Heard(const LHSFSEventSenderKeyPtr &sender)
    {
        auto &center = LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter();
        m_observer = center.addObserver([this, sender](const platform::Notification &notification) {
            using Center = LHSimulatedFSEventDirectoryChangeNotificationCenter;
            const auto *token = Center::tokenOfNotification(notification);
            // The centre is shared, so a notification without a token or with another sender's key
            // is left out.
            if (!token || token->senderUniqueKey() != sender)
                return;
            for (const auto &change : Center::changesOfNotification(notification)) {
                changes.insert(change->URL(), change);
                folders.insert(change->URL(), token->parentDirectoryForEvent());
            }
        });
    }
    // The observer holds this object's address, so it has to be removed before the hashes go away.
    ~Heard()
    {
        LHSimulatedFSEventDirectoryChangeNotificationCenter::sharedCenter().removeObserver(
            m_observer);
    }

    // One entry per URL: a later change for the same URL replaces the earlier one.
    QHash<QUrl, LHDirectoryWatcherChangePtr> changes;
    // The parent folder named by the notification that brought the change; it has the same keys as
    // `changes`.
    QHash<QUrl, QUrl> folders;

private:
    platform::ObserverToken m_observer;
};

} // namespace

// Table-driven: Qt Test runs a slot once for each row that its "_data" twin adds, so a new case is
// usually just a new row.
class TestLHFileRenameOperation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode points QStandardPaths at separate locations, so the run does not touch the user's
    // own settings and data.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void renameOfATypedTitle_data();
    void renameOfATypedTitle();
    void otherViewsHearOfTheRename_data();
    void otherViewsHearOfTheRename();
};

// A trailing slash in "name" and "expected" stands for a folder, while "title" is the bare text
// typed. "expected" is the name on disk after the first rename, so the refused rows repeat the
// original name there.
void TestLHFileRenameOperation::renameOfATypedTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hiddenBefore");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("hiddenAfter");

    QTest::newRow("plain rename") << "a.txt" << false << "b.txt" << int(NoAnswer) << int(Renamed)
                                  << "b.txt" << false;
    // "b" typed over "a.txt" drops the extension from the title only: the file becomes "b.txt" and
    // its flag is set, so that it still shows as "b".
    QTest::newRow("extension left out is kept, hidden")
        << "a.txt" << false << "b" << int(NoAnswer) << int(Renamed) << "b.txt" << true;
    QTest::newRow("hidden extension stays hidden")
        << "a.txt" << true << "b" << int(NoAnswer) << int(Renamed) << "b.txt" << true;
    QTest::newRow("extension typed shows it")
        << "a.txt" << true << "b.txt" << int(NoAnswer) << int(Renamed) << "b.txt" << false;
    // The ending "zzqq" counts as part of the name rather than as an extension, so "b.zzqq" gets
    // the item's own ".txt" after it and no question is asked.
    QTest::newRow("unknown extension typed, the item's shown after it")
        << "a.txt" << false << "b.zzqq" << int(NoAnswer) << int(Renamed) << "b.zzqq.txt" << false;
    QTest::newRow("no extension to hide")
        << "README" << false << "README2" << int(NoAnswer) << int(Renamed) << "README2" << false;
    // With no extension in the new name there is nothing to hide, so a flag set before the rename
    // is expected to be cleared.
    QTest::newRow("no extension, flag set before")
        << "README" << true << "README2" << int(NoAnswer) << int(Renamed) << "README2" << false;
    QTest::newRow("new extension refused, hidden before")
        << "a.txt" << true << "b.rtf" << int(KeepExtension) << int(Asked) << "b.txt" << true;
    // Just the last extension is exchanged: "your.photo.png" loses ".png" and takes the old
    // ".jpg", and the inner ".photo" stays.
    QTest::newRow("new extension refused, a dotted name stays hidden")
        << "my.photo.jpg" << true << "your.photo.png" << int(KeepExtension) << int(Asked)
        << "your.photo.jpg" << true;
    // The user chose the new extension, so it is shown from then on: the flag goes from set to
    // clear.
    QTest::newRow("new extension used")
        << "a.txt" << true << "b.rtf" << int(UseNewExtension) << int(Asked) << "b.rtf" << false;
    QTest::newRow("case only") << "a.txt" << false << "A.txt" << int(NoAnswer) << int(Renamed)
                               << "A.txt" << false;
    QTest::newRow("folder") << "docs/" << false << "papers" << int(NoAnswer) << int(Renamed)
                            << "papers/" << false;
    // The plan says RenameNow for this row; the clash comes out in the operation. The flag set
    // before must also survive the refusal.
    QTest::newRow("taken name refused, nothing lost")
        << "a.txt" << true << "taken.txt" << int(NoAnswer) << int(NameTaken) << "a.txt" << true;
    // This row ends at the plan, and the rename is not called for it.
    QTest::newRow("leading dot refused")
        << "a.txt" << false << ".b" << int(NoAnswer) << int(LeadingDot) << "a.txt" << false;
}

// One row goes through plan, rename, undo and redo. The refused rows leave early: a leading dot
// after the plan, a taken name after the rename.
void TestLHFileRenameOperation::renameOfATypedTitle()
{
    QFETCH(QString, name);
    QFETCH(bool, hiddenBefore);
    QFETCH(QString, title);
    QFETCH(int, answer);
    QFETCH(int, outcome);
    QFETCH(QString, expected);
    QFETCH(bool, hiddenAfter);

    TestFolder folder;
    const bool isFolder = name.endsWith(u'/');
    // Present in each row, so it is both the victim of the taken-name row and a bystander that the
    // other renames must leave alone.
    QVERIFY(folder.file(QStringLiteral("taken.txt"), "taken"));
    // A folder row gets a file inside it, such as "docs/inner", so that reading it later proves
    // the contents went along with the folder.
    QVERIFY(isFolder ? folder.file(name + QStringLiteral("inner"), "item")
                     : folder.file(name, "item"));
    const QString source = folder.path(plainName(name));
    // Set before the item is made, so that the item describes a file which already has the flag.
    if (hiddenBefore)
        QVERIFY(platform::ExtendedAttributes::setValue(
            source, QLatin1String(platform::FileFacts::HiddenExtensionAttribute), "1"));
    // Appended to a path before reading: a renamed folder is checked through "papers/inner", a
    // file through its own path.
    const QString content = isFolder ? QStringLiteral("/inner") : QString();
    const auto item = LHFileURLImageBrowserItem::itemWithFileURL(urlIn(folder, name));

    const LHFileRenamePlan plan = lhfm_planRenameOfItemToTitle(item, title);
    if (outcome == LeadingDot) {
        QCOMPARE(plan.kind, LHFileRenamePlan::Kind::LeadingDot);
        QCOMPARE(namesIn(folder.path()),
                 QStringList({plainName(name), QStringLiteral("taken.txt")}));
        return;
    }
    // Only the Asked rows expect the question. The taken-name row falls under RenameNow as well,
    // because the plan does not report the clash.
    QCOMPARE(plan.kind,
             outcome == Asked ? LHFileRenamePlan::Kind::AskAboutExtension
                              : LHFileRenamePlan::Kind::RenameNow);
    // The argument is true for UseNewExtension alone, so NoAnswer and KeepExtension both pass
    // false.
    const LHFileRenameResult result =
        LHFileRenameOperation::renameItem(item, plan.choice(answer == UseNewExtension), {});

    const QString renamed = folder.path(plainName(expected));
    // These checks stand before the NameTaken branch because "expected" is then the old name, so
    // the same lines prove that a refused item kept its contents and flag.
    QCOMPARE(readFile(renamed + content), QByteArray("item"));
    QCOMPARE(readFile(folder.path(QStringLiteral("taken.txt"))), QByteArray("taken"));
    QCOMPARE(hidesExtension(renamed), hiddenAfter);
    // A refusal must leave no undo record, or the views could offer to undo a rename that did not
    // happen.
    if (outcome == NameTaken) {
        QCOMPARE(result.error.code(), qint64(platform::FileWriteFileExistsError));
        QVERIFY(!result.undoAction);
        QCOMPARE(namesIn(folder.path()),
                 QStringList({plainName(name), QStringLiteral("taken.txt")}));
        return;
    }
    QVERIFY2(!result.error, qPrintable(result.error.localizedDescription()));
    // Sorted to match the name order in which namesIn() lists the folder.
    QStringList names {plainName(expected), QStringLiteral("taken.txt")};
    names.sort();
    QCOMPARE(namesIn(folder.path()), names);
    QCOMPARE(result.renamedURL, urlIn(folder, expected));
    QCOMPARE(result.hidesExtension, hiddenAfter);

    // The record names both places and the flag the item had before.
    const LHFileManagementUndoActionRenamePtr record = result.undoAction;
    QVERIFY(record);
    // The item object keeps its old URL after the rename, so it can still stand for the source
    // here.
    QCOMPARE(record->sourceURL(), item->fileURL());
    QCOMPARE(record->destinationURL(), result.renamedURL);
    QCOMPARE(record->shouldHideFileExtension(), hiddenBefore);

    // Undone the way the views do it: its reverse, through the same rename. The reverse reads
    // the flag the renamed item has, so the name comes back and the flag stays as the rename set
    // it; the reverse of that (the redo) restores both name and flag of the rename.
    const auto undo =
        std::dynamic_pointer_cast<LHFileManagementUndoActionRename>(record->reverseAction());
    QVERIFY(undo);
    QCOMPARE(undo->shouldHideFileExtension(), hiddenAfter);
    // Undo starts from the new place, so a fresh item is made from the record's source; the first
    // item still points to the old name.
    const LHFileRenameResult undone = LHFileRenameOperation::renameItem(
        LHFileURLImageBrowserItem::itemWithFileURL(undo->sourceURL()),
        {undo->destinationURL(), undo->shouldHideFileExtension()}, {});
    QVERIFY2(!undone.error, qPrintable(undone.error.localizedDescription()));
    QCOMPARE(readFile(source + content), QByteArray("item"));
    // For "a.txt" renamed by typing "b", the flag was clear before and is set after. The undo
    // brings back "a.txt" with the flag still set, so hiddenAfter is compared here and not
    // hiddenBefore.
    QCOMPARE(hidesExtension(source), hiddenAfter);
    if (plainName(expected) != plainName(name))
        QVERIFY(!QFileInfo::exists(renamed));

    // The undo returns a record of its own, and the reverse of that record is the redo. This only
    // works if the undo succeeded, which is checked above.
    const auto redo = std::dynamic_pointer_cast<LHFileManagementUndoActionRename>(
        undone.undoAction->reverseAction());
    QVERIFY(redo);
    const LHFileRenameResult redone = LHFileRenameOperation::renameItem(
        LHFileURLImageBrowserItem::itemWithFileURL(redo->sourceURL()),
        {redo->destinationURL(), redo->shouldHideFileExtension()}, {});
    QVERIFY2(!redone.error, qPrintable(redone.error.localizedDescription()));
    QCOMPARE(readFile(renamed + content), QByteArray("item"));
    QCOMPARE(hidesExtension(renamed), hiddenAfter);
}

void TestLHFileRenameOperation::otherViewsHearOfTheRename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("file") << "a.txt"
                          << "b.txt";
    QTest::newRow("folder") << "docs/"
                            << "papers";
}

// A rename has to reach the other views as two changes, a removal at the old URL and an arrival at
// the new one, for files and folders alike.
void TestLHFileRenameOperation::otherViewsHearOfTheRename()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    TestFolder folder;
    QVERIFY(name.endsWith(u'/') ? folder.folder(name) : folder.file(name));
    const auto item = LHFileURLImageBrowserItem::itemWithFileURL(urlIn(folder, name));
    // A key made for this rename alone lets Heard tell its announcements from others in the shared
    // centre.
    const auto sender = std::make_shared<LHSFSEventChangeNotificationTokenSenderUniqueKey>();
    // Must be in place before the rename, or an announcement could go out with nobody listening.
    Heard heard(sender);

    const LHFileRenameResult result = LHFileRenameOperation::renameItem(
        item, lhfm_planRenameOfItemToTitle(item, title).choice(), {nullptr, nullptr, sender});
    QVERIFY(!result.error);
    // The announcements need not have arrived when renameItem returns, so the test waits until
    // both URLs are there before it reads either entry.
    QVERIFY(waitUntil([&] {
        return heard.changes.contains(item->fileURL()) && heard.changes.contains(result.renamedURL);
    }));
    // Both in the item's folder, the new one as what a listing of the folder shows.
    QCOMPARE(heard.changes.value(item->fileURL())->changeType(),
             LHDirectoryWatcherChangeTypeFileRemoved);
    const LHDirectoryWatcherChangePtr added = heard.changes.value(result.renamedURL);
    QCOMPARE(added->changeType(), LHDirectoryWatcherChangeTypeFileAdded);
    // The arrival has to say whether it is a folder, so that a view can show it properly without
    // having listed the folder again.
    QCOMPARE(added->isItemDirectory(), name.endsWith(u'/'));
    QCOMPARE(heard.folders.value(item->fileURL()), folder.folderURL());
    QCOMPARE(heard.folders.value(result.renamedURL), folder.folderURL());
}

// No widgets are used, so a QCoreApplication is enough and the test needs no display.
QTEST_GUILESS_MAIN(TestLHFileRenameOperation)
#include "tst_lhfilerenameoperation.moc"
