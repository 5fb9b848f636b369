// The drop rules of the icon and column views: reordered places, which dropped URLs may go into a
// folder (never into themselves) and the return after springing into folders; and why a new item
// cannot be made in a folder.
#include "filemanager/display/LHDropRules.h"
#include "filemanager/display/LHFileCreationError.h"

#include "support/ByteNamedFolder.h"
#include "support/TestFolder.h"

#include "platform/files/Paths.h"
#include "platform/runtime/Error.h"

#include <QTest>

// Checks free functions on paths and URLs, mostly table by table: a slot ending in _data adds
// rows, and Qt Test runs the slot of the same name once per row, so column names in both must
// agree. The drop checks ask the same question through more than one entry point, from raw URLs
// and from paths already cleaned by platform::cleanLocalFileURLs, and expect one answer. Tests
// with real items make a fresh temporary folder inside the test body, so rows share no files. The
// others work on invented paths under /t and /s, where nothing has to exist.
class TestLHDropRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reorderedPositions_data();
    void reorderedPositions();
    void dropIntoADraggedFolderIsRefused_data();
    void dropIntoADraggedFolderIsRefused();
    void cleanLocalPaths_data();
    void cleanLocalPaths();
    void movesIntoAFolderKeepTheDroppedOrder_data();
    void movesIntoAFolderKeepTheDroppedOrder();
    void draggedPathsAreComparedCleaned_data();
    void draggedPathsAreComparedCleaned();
    void movesMustAllLeaveTheirFolder_data();
    void movesMustAllLeaveTheirFolder();
    void validatedURLsKeepOnlyExistingLocalItemsFromElsewhere();
    void byteNamedDropsAreLookedUpByTheirBytes_data();
    void byteNamedDropsAreLookedUpByTheirBytes();
    void creationErrorInAByteNamedFolder();
    void returnAfterSprings_data();
    void returnAfterSprings();
};

// The target is counted in the list as it was before the drag. The dragged rows come out first, so
// the target shrinks by the number of them that stood before it, and they land side by side from
// there.
void TestLHDropRules::reorderedPositions_data()
{
    QTest::addColumn<QList<qsizetype>>("dragged");
    QTest::addColumn<qsizetype>("target");
    QTest::addColumn<QList<qsizetype>>("expected");
    // Target 5 less the two rows before it gives 3, so the rows land at 3 and 4.
    QTest::newRow("both before the target")
        << QList<qsizetype> {0, 1} << qsizetype(5) << QList<qsizetype> {3, 4};
    // Row 2 counts against the target and row 10 does not: 5 - 1 = 4, then 4 and 5.
    QTest::newRow("one before, one after")
        << QList<qsizetype> {2, 10} << qsizetype(5) << QList<qsizetype> {4, 5};
    // Nothing is taken out before place 2, so the target stands and the gap between 7 and 9 closes
    // to 2 and 3.
    QTest::newRow("all after the target")
        << QList<qsizetype> {7, 9} << qsizetype(2) << QList<qsizetype> {2, 3};
    QTest::newRow("to the very start")
        << QList<qsizetype> {4} << qsizetype(0) << QList<qsizetype> {0};
}

void TestLHDropRules::reorderedPositions()
{
    QFETCH(QList<qsizetype>, dragged);
    QFETCH(qsizetype, target);
    QFETCH(QList<qsizetype>, expected);
    QCOMPARE(lhfm_reorderedPositions(dragged, target), expected);
}

void TestLHDropRules::dropIntoADraggedFolderIsRefused_data()
{
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("refused");
    QTest::newRow("the dragged folder itself") << "box" << true;
    QTest::newRow("its subfolder") << "box/inner" << true;
    QTest::newRow("deeper inside") << "box/inner/deep" << true;
    // A plain prefix test on the text would refuse "boxes" because it starts with "box"; the match
    // has to end at a path separator.
    QTest::newRow("a sibling whose name begins alike") << "boxes" << false;
    QTest::newRow("elsewhere") << "other" << false;
}

void TestLHDropRules::dropIntoADraggedFolderIsRefused()
{
    QFETCH(QString, destination);
    QFETCH(bool, refused);
    fixtures::TestFolder folder;
    // mkpath makes the parents too, so "box" and "box/inner" exist as destinations without being
    // listed.
    for (const char *path : {"box/inner/deep", "boxes", "other"})
        QVERIFY(QDir().mkpath(folder.path(QString::fromLatin1(path))));
    QVERIFY(folder.file(QStringLiteral("loose.txt")));
    // loose.txt could go into each of these destinations. It shows that one folder dropped into
    // itself empties the whole list, and that the rest is not let through alone.
    const QList<QUrl> dragged {folder.folderURL(QStringLiteral("box")),
                               folder.url(QStringLiteral("loose.txt"))};
    const QUrl target = folder.folderURL(destination);
    QCOMPARE(lhfm_isDestinationInsideDraggedItems(target, dragged), refused);
    QCOMPARE(lhfm_validatedDropURLs(target, dragged).isEmpty(), refused);
    // The third check takes the destination and the dragged items as cleaned paths, the form for a
    // caller that cleans once and checks several times.
    QStringList paths;
    platform::cleanLocalFileURLs(dragged, false, &paths);
    QCOMPARE(lhfm_isPathInsideDraggedPaths(lhfm_cleanLocalPath(target), paths), refused);
}

// The cleaned path is text only: no row needs its path to exist. A URL that names no local file
// gives an empty string, which callers can test for.
void TestLHDropRules::cleanLocalPaths_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("expected");
    const auto local = [](const char *path) {
        return QUrl::fromLocalFile(QString::fromUtf8(path));
    };
    QTest::newRow("clean") << local("/t/a b.txt") << "/t/a b.txt";
    QTest::newRow("root") << local("/") << "/";
    // Folder URLs end in a slash; it has to go, or the same folder would compare unequal to its
    // plain path.
    QTest::newRow("folder form") << local("/t/box/") << "/t/box";
    QTest::newRow("many trailing slashes") << local("/t/box///") << "/t/box";
    QTest::newRow("doubled slash") << local("/t//box") << "/t/box";
    QTest::newRow("current folder") << local("/t/./box/.") << "/t/box";
    // The steps cancel in order: x/.. falls away, then y/.., leaving /t/box.
    QTest::newRow("parent folder") << local("/t/x/../box/y/..") << "/t/box";
    QTest::newRow("above the root, kept as QDir keeps it") << local("/../t") << "/../t";
    // Just "." and ".." are steps. Names that merely begin with dots, or are three dots long, must
    // come through untouched.
    QTest::newRow("names of dots") << local("/t/.hidden/..x/...") << "/t/.hidden/..x/...";
    // fromLocalFile takes the text as a path, so %41 must not turn into "A" and the hash must not
    // start a fragment.
    QTest::newRow("percent and hash") << local("/t/50%41 #1") << "/t/50%41 #1";
    QTest::newRow("relative") << local("t/../u") << "u";
    QTest::newRow("not local") << QUrl(QStringLiteral("https://example.org/a")) << QString();
    QTest::newRow("empty") << QUrl() << QString();
}

void TestLHDropRules::cleanLocalPaths()
{
    QFETCH(QUrl, url);
    QFETCH(QString, expected);
    QCOMPARE(lhfm_cleanLocalPath(url), expected);
}

void TestLHDropRules::movesIntoAFolderKeepTheDroppedOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("folder");
    QTest::newRow("a few") << 3 << "/t/box";
    // An odd count, so the two halves cannot be of equal size, and a move lost or swapped where
    // they meet would show up in the comparison of each index below.
    QTest::newRow("thousands, made in two halves") << 5001 << "/t/box";
    QTest::newRow("into the root") << 3 << "/";
}

// Each move pairs a cleaned source with the folder plus the source's last name, at the index the
// URL had in the drop. The order matters to a caller that matches moves to dropped items by index.
void TestLHDropRules::movesIntoAFolderKeepTheDroppedOrder()
{
    QFETCH(int, count);
    QFETCH(QString, folder);
    QList<QUrl> urls;
    // For i = 3 the URL spells /s//x/../f3.txt/ and must give the source /s/f3.txt; 4 and 5 are
    // clean from the start.
    for (int i = 0; i < count; ++i)
        // Every third one in a form to be cleaned.
        urls << QUrl::fromLocalFile(i % 3 ? QStringLiteral("/s/f%1.txt").arg(i)
                                          : QStringLiteral("/s//x/../f%1.txt/").arg(i));
    const QList<platform::FileOps::ItemRename> moves = lhfm_movesIntoFolder(urls, folder);
    QCOMPARE(moves.size(), count);
    // The same moves from the paths a drop cleaned once for all its checks.
    QStringList paths;
    // The size check comes before the index loops: it shows that no URL was left out, so index i
    // means the same item in both lists.
    QCOMPARE(platform::cleanLocalFileURLs(urls, false, &paths).size(), count);
    const QList<platform::FileOps::ItemRename> fromPaths = lhfm_movesIntoFolder(paths, folder);
    QCOMPARE(fromPaths.size(), count);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(fromPaths.at(i).source, moves.at(i).source);
        QCOMPARE(fromPaths.at(i).destination, moves.at(i).destination);
    }
    // The root already ends in a slash. Adding another would expect //f0.txt where the move has
    // /f0.txt.
    const QString into = folder.endsWith(u'/') ? folder : folder + u'/';
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        QCOMPARE(moves.at(i).source, QStringLiteral("/s/") + name);
        QCOMPARE(moves.at(i).destination, into + name);
    }
}

void TestLHDropRules::draggedPathsAreComparedCleaned_data()
{
    // Paths as dropped URLs may spell them, against the clean destination /t/box/inner.
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<bool>("refused");
    QTest::newRow("clean") << "/t/box" << true;
    QTest::newRow("trailing slashes") << "/t/box//" << true;
    QTest::newRow("a parent step") << "/t/other/../box" << true;
    QTest::newRow("a current-folder step") << "/t/./box" << true;
    QTest::newRow("a doubled slash") << "/t//box/inner" << true;
    // The root is the one clean path that ends in a slash, so a test that adds a slash before
    // comparing prefixes would look for "//" and miss it.
    QTest::newRow("the root") << "/" << true;
    // Uncleaned, this text begins with the destination itself; cleaned it is /t/other, which does
    // not hold /t/box/inner.
    QTest::newRow("steps out of the way") << "/t/box/inner/../../other" << false;
    QTest::newRow("a name's beginning") << "/t/bo" << false;
    QTest::newRow("a longer name") << "/t/box/inner2" << false;
    // Containment runs one way: dragging a folder out of the destination's inside is allowed,
    // since the destination is not within it.
    QTest::newRow("deeper than the destination") << "/t/box/inner/deep" << false;
}

void TestLHDropRules::draggedPathsAreComparedCleaned()
{
    QFETCH(QString, dragged);
    QFETCH(bool, refused);
    // The harmless file comes first, so the check has to look past the first item to find the
    // folder that refuses the drop.
    const QList<QUrl> urls {QUrl::fromLocalFile(QStringLiteral("/t/loose.txt")),
                            QUrl::fromLocalFile(dragged)};
    QCOMPARE(lhfm_isDestinationInsideDraggedItems(
                 QUrl::fromLocalFile(QStringLiteral("/t/box/inner/")), urls),
             refused);
    QStringList paths;
    platform::cleanLocalFileURLs(urls, false, &paths);
    QCOMPARE(lhfm_isPathInsideDraggedPaths(QStringLiteral("/t/box/inner"), paths), refused);
}

// The answer is for the drop as a whole: one item that already lies directly in the folder makes
// it false, even beside loose.txt, which does move.
void TestLHDropRules::movesMustAllLeaveTheirFolder_data()
{
    // The dropped URLs (besides /s/loose.txt, always from elsewhere) and the folder they go into.
    QTest::addColumn<QList<QUrl>>("dropped");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("allLeave");
    const auto local = [](const char *path) { return QUrl::fromLocalFile(QLatin1String(path)); };
    QTest::newRow("from elsewhere") << QList {local("/s/a.txt")} << "/t" << true;
    QTest::newRow("one already there") << QList {local("/t/a.txt")} << "/t" << false;
    QTest::newRow("one there, spelt to be cleaned")
        << QList {local("/t/sub/../a.txt")} << "/t" << false;
    // /t/sub/a.txt lies below /t but its own folder is /t/sub, so moving it up into /t is a real
    // move.
    QTest::newRow("one from a folder inside") << QList {local("/t/sub/a.txt")} << "/t" << true;
    QTest::newRow("a folder whose name begins alike") << QList {local("/tt/a.txt")} << "/t" << true;
    // The parent of /a.txt is "/" itself, with its slash, so the root needs the same answer as a
    // named folder.
    QTest::newRow("into the root, from it") << QList {local("/a.txt")} << "/" << false;
    QTest::newRow("into the root, from a folder") << QList {local("/s/b.txt")} << "/" << true;
    // A web address gives no local source to move, so the answer is no, and loose.txt does not
    // outvote it.
    QTest::newRow("not a local file")
        << QList {QUrl(QStringLiteral("https://example.com/a.txt"))} << "/t" << false;
}

void TestLHDropRules::movesMustAllLeaveTheirFolder()
{
    QFETCH(QList<QUrl>, dropped);
    QFETCH(QString, folder);
    QFETCH(bool, allLeave);
    const QList<QUrl> urls = QList {QUrl::fromLocalFile(QStringLiteral("/s/loose.txt"))} + dropped;
    QCOMPARE(lhfm_doAllMovesLeaveTheirFolder(lhfm_movesIntoFolder(urls, folder), folder), allLeave);
}

void TestLHDropRules::validatedURLsKeepOnlyExistingLocalItemsFromElsewhere()
{
    fixtures::TestFolder folder;
    QVERIFY(QDir().mkpath(folder.path(QStringLiteral("target"))));
    QVERIFY(folder.file(QStringLiteral("a.txt")));
    QVERIFY(folder.file(QStringLiteral("target/already.txt")));
    QVERIFY(folder.file(QStringLiteral("b.txt")));
    // Of the six, four fall out: a web address, a file already in the target, a missing one and a
    // file URL with a relative path. b.txt stands before a.txt so that a sorted result would fail.
    const QList<QUrl> proposed {
        folder.url(QStringLiteral("b.txt")),
        QUrl(QStringLiteral("https://example.org/x.txt")),
        folder.url(QStringLiteral("target/already.txt")),
        folder.url(QStringLiteral("missing.txt")),
        QUrl(QStringLiteral("file:relative.txt")),
        folder.url(QStringLiteral("a.txt")),
    };
    QCOMPARE(
        lhfm_validatedDropURLs(folder.folderURL(QStringLiteral("target")), proposed),
        (QList<QUrl> {folder.url(QStringLiteral("b.txt")), folder.url(QStringLiteral("a.txt"))}));
}

// An item whose name is not UTF-8 is found by its own bytes: it is taken when it is there, and
// refused when only a look-alike is, not the other way round.
void TestLHDropRules::byteNamedDropsAreLookedUpByTheirBytes_data()
{
    // The names actually made in the folder; the dropped name is looked up among them and need not
    // be one of them.
    QTest::addColumn<QList<QByteArray>>("there");
    QTest::addColumn<QByteArray>("dropped");
    QTest::addColumn<bool>("taken");
    QTest::newRow("there") << QList<QByteArray> {"caf\xe9.txt"} << QByteArray("caf\xe9.txt")
                           << true;
    // Decoding the byte e9 as UTF-8 gives U+FFFD, so a lookup by the decoded name would find this
    // other file and wrongly take the drop.
    QTest::newRow("gone, its U+FFFD twin there")
        << QList<QByteArray> {"caf\xef\xbf\xbd.txt"} << QByteArray("caf\xe9.txt") << false;
    // The same trap in the other direction: a character that cannot be encoded often becomes a
    // question mark, and a file by that name is there.
    QTest::newRow("gone, a question-mark twin there")
        << QList<QByteArray> {"report?.txt"} << QByteArray("report\xff.txt") << false;
}

void TestLHDropRules::byteNamedDropsAreLookedUpByTheirBytes()
{
    QFETCH(QList<QByteArray>, there);
    QFETCH(QByteArray, dropped);
    QFETCH(bool, taken);
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.makeFolder("target"));
    for (const QByteArray &name : there)
        QVERIFY(folder.makeFile(name));
    const QUrl url = QUrl::fromLocalFile(folder.path(dropped));
    // A taken item comes back as the very URL that was dropped, with its encoding of the odd bytes
    // unchanged.
    QCOMPARE(lhfm_validatedDropURLs(QUrl::fromLocalFile(folder.path("target") + u'/'), {url}),
             taken ? QList<QUrl> {url} : QList<QUrl> {});
}

// A folder that can be written to does not get the error of one that is missing.
void TestLHDropRules::creationErrorInAByteNamedFolder()
{
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    QVERIFY(folder.makeFolder("caf\xe9"));
    const platform::Error error =
        lhfm_creationErrorForFolder(QUrl::fromLocalFile(folder.path("caf\xe9") + u'/'));
    // The folder exists under its own bytes. A lookup by its decoded name would miss it and report
    // it as missing.
    QVERIFY2(!error.is(platform::CocoaErrorDomain, platform::FileNoSuchFileError),
             qPrintable(error.localizedDescription()));
    // The function still has to return an error here: the caller asks after a failed creation and
    // needs something to show.
    QVERIFY(!error.isNull());
}

void TestLHDropRules::returnAfterSprings_data()
{
    QTest::addColumn<double>("keep");
    QTest::addColumn<double>("elapsed");
    QTest::addColumn<bool>("hadStart");
    QTest::addColumn<int>("springs");
    QTest::addColumn<bool>("returns");
    QTest::newRow("0: always, even late") << 0.0 << 60.0 << true << 1 << true;
    // 0.1 is far below 9000, so a plain "sooner than the limit" test would return here. The value
    // has a meaning of its own, as 0 has.
    QTest::newRow("9000: never") << 9000.0 << 0.1 << true << 2 << false;
    QTest::newRow("2 s: ended sooner") << 2.0 << 1.5 << true << 1 << true;
    // The limit itself is too late: 1.5 < 2 returns, 2.0 < 2.0 does not.
    QTest::newRow("2 s: ended at 2 s") << 2.0 << 2.0 << true << 1 << false;
    // The last two rows use keep 0, the setting that returns at any time, to show that a spring
    // and a starting folder are needed even so.
    QTest::newRow("no spring counted") << 0.0 << 0.1 << true << 0 << false;
    QTest::newRow("no starting folder") << 0.0 << 0.1 << false << 1 << false;
}

void TestLHDropRules::returnAfterSprings()
{
    QFETCH(double, keep);
    QFETCH(double, elapsed);
    QFETCH(bool, hadStart);
    QFETCH(int, springs);
    QFETCH(bool, returns);
    QCOMPARE(lhfm_shouldReturnAfterSprings(keep, elapsed, hadStart, quint64(springs)), returns);
}

// Runs on a QCoreApplication, so the tests need no display, and none of them may create a widget
// or a pixmap.
QTEST_GUILESS_MAIN(TestLHDropRules)
#include "tst_lhdroprules.moc"
