// The column view follows another program's changes inside an open folder below the root: files
// moved out and back, created and removed, show in that folder's column while it is open, while a
// deeper column is open after it, and after the folder is selected again. The list view's
// expanded rows follow them the same way.
#include "ColumnPane.h"
#include "ListPane.h"

#include "filemanager/model/LHColumnBrowserViewWidthRestore.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

using namespace columnfixtures;

namespace {

// Bounds the waits that compare a view with the disk. The other waits pass no timeout and take the
// helper's default.
constexpr std::chrono::milliseconds Timeout(30000);

// Gives the titles in one column, or an empty list if that column is not open. Rows that yield no
// item are skipped, so such a row makes the list shorter than the disk's instead of crashing the
// test.
QStringList columnNames(const ColumnPane &pane, qint64 column)
{
    QStringList names;
    if (pane.browser()->lastColumn() < column)
        return names;
    for (qint64 row = 0; row < pane.browser()->numberOfRowsInColumn(column); ++row) {
        if (const ItemPtr item = pane.browser()->itemAtRow(row, column))
            names.append(item->fileTitle());
    }
    // Sorted the same way as diskNames, so that == compares which names are there and not the
    // order the view shows them in.
    names.sort();
    return names;
}

// Reads the folder afresh on each call. Hidden entries count too, so a dot file left in the folder
// would have to show in the view as well before the two lists match.
QStringList diskNames(const QString &folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}

// Plain system calls, as another program makes them: none of our file operations.
bool moveOnDisk(const QString &from, const QString &to)
{
    // The encoded names are temporaries that live until the end of this full expression, so
    // constData stays valid during the call. rename works only within one file system, which is
    // why both ends lie under the same test folder.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

bool createOnDisk(const QString &path)
{
    // The descriptor is closed at once, as only the new directory entry matters. If creat fails it
    // gives -1, and the && keeps that from reaching close.
    const int fd = ::creat(QFile::encodeName(path).constData(), 0644);
    return fd >= 0 && ::close(fd) == 0;
}

bool removeOnDisk(const QString &path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

} // namespace

class TestLHFileManagerColumnViewLiveChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void anOpenColumnShowsItsFolderAsItIsOnDisk_data();
    void anOpenColumnShowsItsFolderAsItIsOnDisk();
    void anExpandedListRowShowsItsFolderAsItIsOnDisk();
};

void TestLHFileManagerColumnViewLiveChanges::initTestCase()
{
    // Points the standard paths at Qt's test locations, so a run does not touch the user's own
    // settings.
    QStandardPaths::setTestModeEnabled(true);
    LHColumnBrowserViewWidthRestore::setDefaultColumnWidth(200);
}

void TestLHFileManagerColumnViewLiveChanges::anOpenColumnShowsItsFolderAsItIsOnDisk_data()
{
    // A path relative to the fixture's folder, naming where files are moved to and fetched back
    // from.
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<bool>("deeperColumnOpen");
    // Moved to a folder the view shows as well, or out of the shown tree altogether.
    QTest::newRow("to a sibling folder") << QStringLiteral("root/other") << false;
    QTest::newRow("out of the root") << QStringLiteral("outside") << false;
    QTest::newRow("with a deeper column open") << QStringLiteral("root/other") << true;
}

void TestLHFileManagerColumnViewLiveChanges::anOpenColumnShowsItsFolderAsItIsOnDisk()
{
    QFETCH(QString, elsewhere);
    QFETCH(bool, deeperColumnOpen);

    ColumnPane pane;
    // A starts with the folder B and, after the loop below, three files. b.txt gives B something
    // to list when its own column is opened.
    QVERIFY(pane.folder(QStringLiteral("root/A/B")) &&
            pane.file(QStringLiteral("root/other/keep.txt")) &&
            pane.folder(QStringLiteral("outside")) && pane.file(QStringLiteral("root/A/B/b.txt")));
    for (const char *name : {"f1.txt", "f2.txt", "f3.txt"})
        QVERIFY(pane.file(QStringLiteral("root/A/") + QLatin1String(name)));
    QVERIFY(pane.load());
    // Selecting A in column 0 opens its contents as column 1, the column compared throughout.
    // Selecting B there opens column 2 after it.
    QVERIFY(pane.select(QStringLiteral("A")));
    if (deeperColumnOpen)
        QVERIFY(pane.select(QStringLiteral("B"), 1));
    // The changes must not begin before the watcher's stream runs, since one made earlier might
    // never be reported.
    QVERIFY(fixtures::waitUntil([&] { return pane.tree->dirWatcher()->isStreamRunning(); }));

    const QString a = pane.path(QStringLiteral("root/A"));
    const QString away = pane.path(elsewhere);
    // Polls both sides, reading the disk again each time, until column 1 agrees with it. Agreement
    // alone does not say what the names are, so the checks after it compare with a written-out
    // list.
    const auto columnMatchesDisk = [&] {
        return fixtures::waitUntil([&] { return columnNames(pane, 1) == diskNames(a); }, Timeout);
    };
    QVERIFY(columnMatchesDisk());
    QCOMPARE(columnNames(pane, 1).size(), 4);

    // Out, then back in.
    QVERIFY(moveOnDisk(a + "/f1.txt", away + "/f1.txt"));
    QVERIFY(moveOnDisk(a + "/f2.txt", away + "/f2.txt"));
    QVERIFY(columnMatchesDisk());
    // Until the view has noticed the moves it still holds four names against two on disk, so the
    // wait above cannot succeed on the old contents.
    QCOMPARE(columnNames(pane, 1), (QStringList {"B", "f3.txt"}));
    QVERIFY(moveOnDisk(away + "/f1.txt", a + "/f1.txt"));
    QVERIFY(moveOnDisk(away + "/f2.txt", a + "/f2.txt"));
    QVERIFY(columnMatchesDisk());
    QCOMPARE(columnNames(pane, 1), (QStringList {"B", "f1.txt", "f2.txt", "f3.txt"}));

    // Created and removed.
    QVERIFY(createOnDisk(a + "/new.txt"));
    // One file comes and one goes, so the column has four names before and after. Only comparing
    // the names shows that both changes arrived.
    QVERIFY(removeOnDisk(a + "/f3.txt"));
    QVERIFY(columnMatchesDisk());
    QCOMPARE(columnNames(pane, 1), (QStringList {"B", "f1.txt", "f2.txt", "new.txt"}));
    // Columns 0, 1 and 2 must all still be open: refreshing A's column may not close the one that
    // shows B.
    if (deeperColumnOpen)
        QCOMPARE(pane.browser()->lastColumn(), 2);

    // Away from the folder and back to it: changes made meanwhile show as well.
    QVERIFY(pane.select(QStringLiteral("other")));
    // A is not the selected folder at this point, so these two changes reach its column only when
    // it is selected again.
    QVERIFY(moveOnDisk(a + "/f1.txt", away + "/f1.txt"));
    QVERIFY(createOnDisk(a + "/later.txt"));
    QVERIFY(pane.select(QStringLiteral("A")));
    QVERIFY(columnMatchesDisk());
    QCOMPARE(columnNames(pane, 1), (QStringList {"B", "f2.txt", "later.txt", "new.txt"}));
    // One more change after the return shows that the reopened column goes on following the disk,
    // and was not merely read once.
    QVERIFY(moveOnDisk(away + "/f1.txt", a + "/f1.txt"));
    QVERIFY(columnMatchesDisk());
    QCOMPARE(columnNames(pane, 1), (QStringList {"B", "f1.txt", "f2.txt", "later.txt", "new.txt"}));
}

void TestLHFileManagerColumnViewLiveChanges::anExpandedListRowShowsItsFolderAsItIsOnDisk()
{
    fixtures::TestFolder dir;
    QVERIFY(dir.file(QStringLiteral("root/A/f1.txt")) &&
            dir.file(QStringLiteral("root/A/f2.txt")) && dir.file(QStringLiteral("root/top.txt")) &&
            dir.folder(QStringLiteral("outside")));
    listfixtures::ListPane pane(dir.path(QStringLiteral("root")));
    QVERIFY(QTest::qWaitForWindowExposed(&pane.host));
    QVERIFY(pane.load(2));
    const ItemPtr folder = pane.item(QStringLiteral("A"));
    // Asks for the children ahead of time and waits for them, so the row is expanded with its
    // contents already loaded.
    folder->children();
    QVERIFY(fixtures::waitUntil([&] { return !folder->isProcessingChildren(); }));
    const QModelIndex index = pane.outline()->indexForRow(pane.rowOf(QStringLiteral("A")));
    pane.outline()->expand(index);
    QVERIFY(fixtures::waitUntil([&] { return pane.tree->dirWatcher()->isStreamRunning(); }));

    const QString root = dir.path(QStringLiteral("root"));
    const QString a = dir.path(QStringLiteral("root/A"));
    const QString away = dir.path(QStringLiteral("outside"));
    // An expanded list is flat: the rows of the root and of A come in one sequence. The expected
    // names are therefore both folders' entries joined and sorted, at first A, f1.txt, f2.txt and
    // top.txt. This holds only while A is the one expanded folder.
    const auto rowsMatchDisk = [&] {
        return fixtures::waitUntil(
            [&] {
                QStringList rows;
                for (qint64 row = 0; row < pane.outline()->numberOfRows(); ++row)
                    rows.append(pane.outline()->itemAtRow(row)->fileTitle());
                rows.sort();
                QStringList disk = diskNames(root) + diskNames(a);
                disk.sort();
                return rows == disk;
            },
            Timeout);
    };
    QVERIFY(rowsMatchDisk());
    QVERIFY(pane.rowOf(QStringLiteral("f1.txt")) >= 0);

    QVERIFY(moveOnDisk(a + "/f1.txt", away + "/f1.txt"));
    QVERIFY(createOnDisk(a + "/new.txt"));
    QVERIFY(rowsMatchDisk());
    // Matching the disk is not enough on its own; this confirms that the moved file's row is gone
    // and the created file has one.
    QVERIFY(pane.rowOf(QStringLiteral("f1.txt")) < 0 && pane.rowOf(QStringLiteral("new.txt")) >= 0);
    QVERIFY(moveOnDisk(away + "/f1.txt", a + "/f1.txt"));
    QVERIFY(removeOnDisk(a + "/f2.txt"));
    QVERIFY(rowsMatchDisk());
    QVERIFY(pane.rowOf(QStringLiteral("f1.txt")) >= 0 && pane.rowOf(QStringLiteral("f2.txt")) < 0);
}

QTEST_MAIN(TestLHFileManagerColumnViewLiveChanges)
#include "tst_lhfilemanagercolumnviewlivechanges.moc"
