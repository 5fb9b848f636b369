// The shared quick file operations on real folders: numbered folders, documents, aliases and
// moves, the per-item report of a group move, and a replace that never loses either item.
#include "filemanager/operations/FileManagerUtilities.h"

#include "platform/desktop/Sound.h"
#include "platform/files/Trash.h"

#include "support/FolderFixtures.h"
#include "support/TmpfsMount.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace fixtures;
using platform::Error;

namespace {

// Exercises the quick file operations on real folders and compares the answers, the callbacks'
// reports, the beeps and the folder contents left behind. Before each test init() builds a fresh
// home with a work folder and a trash inside it, and cleanup() removes the test handlers and then
// the folder. Callbacks gather their answers in Report values, which the tests read as soon as the
// call returns. Table-driven tests take their rows from the method of the same name ending in
// _data.
struct Report
{
    QUrl url;
    Error error;
};

// Every entry of the folder, hidden ones too, sorted by name.
QStringList entriesOf(const QString &folder)
{
    // Hidden and system entries are included so that leftovers such as dot files or broken links
    // show up. A folder that doesn't exist gives an empty list too, so the trash checks hold
    // whether or not its files folder was made. Sorting by plain string order keeps the result
    // independent of the locale.
    QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    names.sort();
    return names;
}

// Reads the path stored in the link itself instead of resolving it, so a test can compare the
// exact text. Gives an empty string when the path is not a link or can't be read.
QString linkTarget(const QString &path)
{
    char buffer[4096];
    const ssize_t n = readlink(native(path).constData(), buffer, sizeof buffer);
    // readlink() writes no closing zero, so the length has to come from its result.
    return n < 0 ? QString() : QString::fromUtf8(buffer, n);
}

} // namespace

class TestFileManagerUtilities : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void untitledFoldersAreNumberedFromTwo();
    void folderCreationFailsWithoutAnswer_data();
    void folderCreationFailsWithoutAnswer();

    void newDocumentsOfEachType_data();
    void newDocumentsOfEachType();
    void unsupportedDocumentTypeLogsAndBeeps();
    void documentWriteErrorIsReported();

    void aliasesAreNumberedLinksToTheItem();
    void aliasOfMissingItemFails();

    void numberedMoveTakesFirstFreeName_data();
    void numberedMoveTakesFirstFreeName();

    void groupMoveReportsEachItem();

    void replaceNeverLosesEitherItem_data();
    void replaceNeverLosesEitherItem();
    void replaceRefusesTheMovingItemOrAFolderHoldingIt_data();
    void replaceRefusesTheMovingItemOrAFolderHoldingIt();

private:
    // Made anew by init() and reset by cleanup(), which deletes the folder with all that a test
    // left in it.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_home;
    QString m_work;
    // Beeps counted by the handler that init() installs; set back to zero for each test and each
    // data row.
    int m_beeps = 0;
};

void TestFileManagerUtilities::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestFileManagerUtilities::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // The canonical path has no links in it, so later comparisons of link targets and original
    // paths as text don't depend on how the temporary folder is reached.
    m_home = QDir(m_root->path()).canonicalPath() + QLatin1String("/home");
    m_work = m_home + QLatin1String("/work");
    QVERIFY(QDir().mkpath(m_work));
    // Trashed items go to a trash inside the test's own folder.
    QVERIFY(useAsHome(m_home));
    // Set again for each row, because the replace test points this variable at an unusable place
    // in some of its rows.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_home + QLatin1String("/data")));
    // Checked before a test can trash anything: when init() fails, Qt Test doesn't run the test
    // function, so nothing reaches another trash.
    QCOMPARE(platform::Trash::homeTrashPath(), m_home + QLatin1String("/data/Trash"));
    m_beeps = 0;
    platform::setBeepHandlerForTesting([this] { ++m_beeps; });
}

void TestFileManagerUtilities::cleanup()
{
    platform::setBeepHandlerForTesting({});
    // The replace test's hook holds references to that test's local variables, which are gone by
    // now, so it must not outlive the test.
    lhfmak_setReplaceFinalStepHookForTesting({});
    m_root.reset();
}

void TestFileManagerUtilities::untitledFoldersAreNumberedFromTwo()
{
    const QUrl folder = folderURL(m_work);
    QList<QUrl> made;
    for (int i = 0; i < 3; ++i)
        made << createNewUntitledFolderInDirectory(folder);
    // The first folder gets the bare name and the next one the number 2, so three calls give no
    // number, 2 and 3.
    QCOMPARE(made,
             (QList<QUrl> {folderURL(m_work + QLatin1String("/untitled folder")),
                           folderURL(m_work + QLatin1String("/untitled folder 2")),
                           folderURL(m_work + QLatin1String("/untitled folder 3"))}));
    for (const QUrl &url : made)
        QVERIFY(QFileInfo(url.toLocalFile()).isDir());

    // A taken name is skipped whatever stands there; a given base name counts the same way.
    QVERIFY(makeFile(m_work + QLatin1String("/Photos")));
    // The directory is passed as a plain file URL here, not through folderURL, and the answer is
    // still expected in folder form.
    QCOMPARE(createNewFolderWithBaseNameInDirectory(QStringLiteral("Photos"),
                                                    QUrl::fromLocalFile(m_work)),
             folderURL(m_work + QLatin1String("/Photos 2")));
}

void TestFileManagerUtilities::folderCreationFailsWithoutAnswer_data()
{
    QTest::addColumn<QString>("baseName");
    // Relative to the work folder; an empty value means the work folder itself.
    QTest::addColumn<QString>("folder");

    QTest::newRow("missing folder") << QStringLiteral("New") << QStringLiteral("missing");
    // The test makes a folder "a" first, so "a/b" could really be created as a path. It must be
    // refused as a name instead.
    QTest::newRow("name with slash") << QStringLiteral("a/b") << QString();
    QTest::newRow("empty name") << QString() << QString();
    QTest::newRow("dot dot") << QStringLiteral("..") << QString();
}

void TestFileManagerUtilities::folderCreationFailsWithoutAnswer()
{
    QFETCH(QString, baseName);
    QFETCH(QString, folder);
    QVERIFY(makeFolder(m_work + QLatin1String("/a")));
    const QString directory = folder.isEmpty() ? m_work : m_work + u'/' + folder;
    // An empty URL is the only sign of failure the caller gets. The two checks after it show that
    // nothing was made under another name, neither in the work folder nor inside "a".
    QCOMPARE(createNewFolderWithBaseNameInDirectory(baseName, folderURL(directory)), QUrl());
    QCOMPARE(entriesOf(m_work), QStringList {QStringLiteral("a")});
    QVERIFY(entriesOf(m_work + QLatin1String("/a")).isEmpty());
}

void TestFileManagerUtilities::newDocumentsOfEachType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("isPackage");
    // The bytes the text must begin with. An empty value is stricter than it looks: the test then
    // demands an empty file.
    QTest::addColumn<QByteArray>("contentsStart");

    QTest::newRow("txt") << QStringLiteral("txt") << QStringLiteral("txt") << false << QByteArray();
    // Types are matched without regard to case, and the extension comes from the matched type, not
    // from the text passed: "TXT" gives "txt" and "Md" gives "md".
    QTest::newRow("TXT") << QStringLiteral("TXT") << QStringLiteral("txt") << false << QByteArray();
    QTest::newRow("plain text type")
        << QStringLiteral("text/plain") << QStringLiteral("txt") << false << QByteArray();
    QTest::newRow("RTF") << QStringLiteral("RTF") << QStringLiteral("rtf") << false
                         << QByteArray("{\\rtf1");
    QTest::newRow("rtf table name")
        << QStringLiteral("rtf") << QStringLiteral("rtf") << false << QByteArray("{\\rtf1");
    // A package is a folder, so the expected start applies to the TXT.rtf inside it.
    QTest::newRow("rtfd") << QStringLiteral("rtfd") << QStringLiteral("rtfd") << true
                          << QByteArray("{\\rtf1");
    QTest::newRow("md") << QStringLiteral("Md") << QStringLiteral("md") << false << QByteArray();
    QTest::newRow("markdown table name")
        << QStringLiteral("markdown") << QStringLiteral("md") << false << QByteArray();
}

void TestFileManagerUtilities::newDocumentsOfEachType()
{
    QFETCH(QString, type);
    QFETCH(QString, extension);
    QFETCH(bool, isPackage);
    QFETCH(QByteArray, contentsStart);

    QList<Report> reports;
    for (int i = 0; i < 2; ++i) {
        // The callback must run before the call returns, since the reports are counted straight
        // after the loop with no event loop in between.
        createNewTextDocumentOfTypeInDirectory(type, folderURL(m_work),
                                               [&](const QUrl &url, const Error &error) {
                                                   reports << Report {url, error};
                                               });
    }
    QCOMPARE(reports.size(), 2);
    const QStringList names {QStringLiteral("Untitled.") + extension,
                             QStringLiteral("Untitled 2.") + extension};
    // Creation order and sorted order differ: a space sorts before a dot, so "Untitled 2.txt"
    // comes before "Untitled.txt". The unsorted list is kept for matching each report to its name.
    QStringList sortedNames = names;
    sortedNames.sort();
    QCOMPARE(entriesOf(m_work), sortedNames);
    for (int i = 0; i < 2; ++i) {
        const QString path = m_work + u'/' + names.at(i);
        QVERIFY2(reports.at(i).error.isNull(),
                 qPrintable(reports.at(i).error.localizedDescription()));
        // A package is reported with a folder URL and a single file with a file URL, so callers
        // can tell them apart by the URL.
        QCOMPARE(reports.at(i).url, isPackage ? folderURL(path) : QUrl::fromLocalFile(path));
        if (isPackage) {
            QVERIFY(QFileInfo(path).isDir());
            QCOMPARE(entriesOf(path), QStringList {QStringLiteral("TXT.rtf")});
            QVERIFY(readFile(path + QLatin1String("/TXT.rtf")).startsWith(contentsStart));
        } else {
            const QByteArray contents = readFile(path, "unreadable");
            // This holds for whatever content when the expected start is empty, hence the extra
            // check for an empty file below.
            QVERIFY(contents.startsWith(contentsStart));
            if (contentsStart.isEmpty())
                QVERIFY(contents.isEmpty());
        }
    }
}

void TestFileManagerUtilities::unsupportedDocumentTypeLogsAndBeeps()
{
    // Must be announced before the call. Qt Test also fails the test if the message never comes,
    // so this checks the log as well as quieting it.
    QTest::ignoreMessage(QtWarningMsg,
                         "Error. Unsupported textDocumentType passed to "
                         "createNewTextDocumentOfTypeInDirectory method!");
    bool called = false;
    createNewTextDocumentOfTypeInDirectory(QStringLiteral("doc"), folderURL(m_work),
                                           [&](const QUrl &, const Error &) { called = true; });
    // An unsupported type is answered by a warning and one beep, and the callback stays uncalled.
    // Code that waits for the callback would therefore wait in vain.
    QVERIFY(!called);
    QCOMPARE(m_beeps, 1);
    QVERIFY(entriesOf(m_work).isEmpty());
}

// The opposite of the unsupported type: once the type is accepted, a write failure goes to the
// callback exactly once, with an empty URL and the error, and there is no beep.
void TestFileManagerUtilities::documentWriteErrorIsReported()
{
    QList<Report> reports;
    createNewTextDocumentOfTypeInDirectory(QStringLiteral("rtfd"),
                                           folderURL(m_work + QLatin1String("/missing")),
                                           [&](const QUrl &url, const Error &error) {
                                               reports << Report {url, error};
                                           });
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().url, QUrl());
    QCOMPARE(reports.first().error.code(), qint64(platform::FileNoSuchFileError));
    QCOMPARE(m_beeps, 0);
}

void TestFileManagerUtilities::aliasesAreNumberedLinksToTheItem()
{
    const QString report = m_work + QLatin1String("/Report.pdf");
    QVERIFY(makeFile(report, "pdf"));
    const QUrl first = createNewAliasFileForFileURL(QUrl::fromLocalFile(report));
    const QUrl second = createNewAliasFileForFileURL(QUrl::fromLocalFile(report));
    // The alias drops the extension, and its numbering differs from that of new folders: the
    // second one gets 1, not 2.
    QCOMPARE(first, QUrl::fromLocalFile(m_work + QLatin1String("/Report alias")));
    QCOMPARE(second, QUrl::fromLocalFile(m_work + QLatin1String("/Report alias 1")));
    for (const QUrl &alias : {first, second}) {
        QVERIFY(QFileInfo(alias.toLocalFile()).isSymLink());
        // Both links must hold the full path of the item itself; the second must not lead to the
        // first alias.
        QCOMPARE(linkTarget(alias.toLocalFile()), report);
        QCOMPARE(readFile(alias.toLocalFile()), QByteArray("pdf"));
    }

    // A folder's alias: the folder's name without a trailing slash, leading to the folder.
    const QString photos = m_work + QLatin1String("/Photos");
    QVERIFY(makeFolder(photos));
    const QUrl folderAlias = createNewAliasFileForFileURL(folderURL(photos));
    QCOMPARE(folderAlias, QUrl::fromLocalFile(m_work + QLatin1String("/Photos alias")));
    QCOMPARE(linkTarget(folderAlias.toLocalFile()), photos);
    // isDir() follows the link, so this shows that the alias opens as the folder.
    QVERIFY(QFileInfo(folderAlias.toLocalFile()).isDir());
}

void TestFileManagerUtilities::aliasOfMissingItemFails()
{
    QCOMPARE(createNewAliasFileForFileURL(QUrl::fromLocalFile(m_work + QLatin1String("/gone"))),
             QUrl());
    // The listing includes broken links, so a link made to the missing item would be seen here.
    QVERIFY(entriesOf(m_work).isEmpty());
}

void TestFileManagerUtilities::numberedMoveTakesFirstFreeName_data()
{
    // A closing slash marks the item as a folder, and the expected name carries one too. The taken
    // names have none, because the test makes them as plain files.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");

    const QString pdf = QStringLiteral("report.pdf");
    QTest::newRow("free") << pdf << QStringList() << pdf;
    // The number goes before the extension and starts at 1; with "report 1.pdf" taken as well, the
    // next try is "report 2.pdf".
    QTest::newRow("taken once") << pdf << QStringList {pdf} << QStringLiteral("report 1.pdf");
    QTest::newRow("taken twice") << pdf << QStringList {pdf, QStringLiteral("report 1.pdf")}
                                 << QStringLiteral("report 2.pdf");
    QTest::newRow("no extension") << QStringLiteral("notes")
                                  << QStringList {QStringLiteral("notes")}
                                  << QStringLiteral("notes 1");
    // A plain file holding the name blocks a folder just the same, and the number still goes
    // before the extension.
    QTest::newRow("folder keeps its slash")
        << QStringLiteral("Photos.rtfd/") << QStringList {QStringLiteral("Photos.rtfd")}
        << QStringLiteral("Photos 1.rtfd/");
}

// Moves one item into a folder where some names are taken, then checks the answer, the moved
// contents and the untouched files. The closing call repeats the move when the source is already
// gone, so a missing item must give an empty URL instead of another numbered try.
void TestFileManagerUtilities::numberedMoveTakesFirstFreeName()
{
    QFETCH(QString, item);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);

    const QString source = m_work + QLatin1String("/source");
    const QString destination = m_work + QLatin1String("/destination");
    QVERIFY(makeFolder(source) && makeFolder(destination));
    for (const QString &name : taken)
        QVERIFY(makeFile(destination + u'/' + name, "taken"));

    const bool isFolder = item.endsWith(u'/');
    const QString name = isFolder ? item.chopped(1) : item;
    const QString itemPath = source + u'/' + name;
    if (isFolder)
        QVERIFY(makeFolder(itemPath) && makeFile(itemPath + QLatin1String("/TXT.rtf"), "moving"));
    else
        QVERIFY(makeFile(itemPath, "moving"));
    const QUrl itemURL = isFolder ? folderURL(itemPath) : QUrl::fromLocalFile(itemPath);

    const QUrl moved = appendingNumberIfOriginalFilenameAlreadyExists_moveItemAtURLToDirectory(
        itemURL, folderURL(destination));
    const QString expectedPath = destination + u'/' + expected;
    QCOMPARE(moved,
             isFolder ? folderURL(expectedPath.chopped(1)) : QUrl::fromLocalFile(expectedPath));
    QVERIFY(!QFileInfo::exists(itemPath));
    // For a folder the expected path already ends in a slash, so ".../Photos 1.rtfd/" and
    // "TXT.rtf" join without another one.
    QCOMPARE(readFile(isFolder ? expectedPath + QLatin1String("TXT.rtf") : expectedPath),
             QByteArray("moving"));
    for (const QString &takenName : taken)
        QCOMPARE(readFile(destination + u'/' + takenName), QByteArray("taken"));

    // Any failure but a taken name answers nothing.
    QCOMPARE(appendingNumberIfOriginalFilenameAlreadyExists_moveItemAtURLToDirectory(
                 itemURL, folderURL(destination)),
             QUrl());
}

void TestFileManagerUtilities::groupMoveReportsEachItem()
{
    const QString source = m_work + QLatin1String("/source");
    const QString destination = m_work + QLatin1String("/destination");
    QVERIFY(makeFolder(source) && makeFolder(destination));
    const QStringList names {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c")};
    QList<QUrl> urls;
    for (const QString &name : names) {
        // Each file holds its own name, so the contents later prove which file ended up where.
        QVERIFY(makeFile(source + u'/' + name, name.toUtf8()));
        urls << QUrl::fromLocalFile(source + u'/' + name);
    }
    // The second name is taken in the destination: it must stay where it is.
    QVERIFY(makeFile(destination + QLatin1String("/b.txt"), "taken"));

    QList<Report> reports;
    moveItemsAtURLsToDirectory(urls, folderURL(destination),
                               [&](const QUrl &url, const Error &error) {
                                   reports << Report {url, error};
                               });
    QCOMPARE(reports.size(), 3);
    // The reports follow the order of the input and carry the source URL, not the new place, for
    // moved and failed items alike.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(reports.at(i).url, urls.at(i));
    QVERIFY(reports.at(0).error.isNull());
    // A taken name is an error here, with no numbering as in the single move. It doesn't stop the
    // group: "c" comes after the failed "b.txt" and is still moved.
    QCOMPARE(reports.at(1).error.code(), qint64(platform::FileWriteFileExistsError));
    QVERIFY(reports.at(2).error.isNull());

    QCOMPARE(entriesOf(source), QStringList {QStringLiteral("b.txt")});
    QCOMPARE(readFile(source + QLatin1String("/b.txt")), QByteArray("b.txt"));
    QCOMPARE(readFile(destination + QLatin1String("/a.txt")), QByteArray("a.txt"));
    QCOMPARE(readFile(destination + QLatin1String("/b.txt")), QByteArray("taken"));
    QCOMPARE(readFile(destination + QLatin1String("/c")), QByteArray("c"));

    // Without a block the moves still happen.
    QVERIFY(makeFile(source + QLatin1String("/d"), "d"));
    moveItemsAtURLsToDirectory({QUrl::fromLocalFile(source + QLatin1String("/d"))},
                               folderURL(destination), {});
    QCOMPARE(readFile(destination + QLatin1String("/d")), QByteArray("d"));
}

void TestFileManagerUtilities::replaceNeverLosesEitherItem_data()
{
    QTest::addColumn<bool>("movingOnOtherFileSystem");
    QTest::addColumn<bool>("trashUnusable");
    // Makes the hook refuse the last step. No row combines this with an unusable trash, since a
    // failed trashing ends the replace before that step.
    QTest::addColumn<bool>("finalStepFails");
    QTest::addColumn<bool>("expected");
    // One beep when the old item can't be trashed, none when the last step fails; which file
    // system the moving item is on makes no difference.
    QTest::addColumn<int>("expectedBeeps");

    QTest::newRow("succeeds") << false << false << false << true << 0;
    QTest::newRow("old item cannot be trashed") << false << true << false << false << 1;
    QTest::newRow("final rename fails") << false << false << true << false << 0;
    QTest::newRow("moving item on tmpfs") << true << false << false << true << 0;
    QTest::newRow("moving item on tmpfs, old item cannot be trashed")
        << true << true << false << false << 1;
    QTest::newRow("moving item on tmpfs, final rename fails")
        << true << false << true << false << 0;
}

// Replaces an old Report.pdf by a new one, with a failure forced at a chosen stage. The order it
// pins down is: park the new item beside the old one, trash the old one, then rename the parked
// item into place. After a success the new item stands there and the old one is in the trash;
// after a failure both are back where they began.
void TestFileManagerUtilities::replaceNeverLosesEitherItem()
{
    QFETCH(bool, movingOnOtherFileSystem);
    QFETCH(bool, trashUnusable);
    QFETCH(bool, finalStepFails);
    QFETCH(bool, expected);
    QFETCH(int, expectedBeeps);

    TmpfsMount volume;
    // Only the rows that need the second file system are skipped without a mount; the others run
    // without root.
    if (movingOnOtherFileSystem && !volume.isMounted())
        QSKIP("needs root to mount a second file system");
    const QString source = movingOnOtherFileSystem ? volume.path() + QLatin1String("/source")
                                                   : m_work + QLatin1String("/source");
    const QString destination = m_work + QLatin1String("/destination");
    QVERIFY(makeFolder(source) && makeFolder(destination));
    const QString moving = source + QLatin1String("/Report.pdf");
    const QString existing = destination + QLatin1String("/Report.pdf");
    // Large enough that a copy across file systems takes more than one chunk.
    const QByteArray newContents = QByteArray(3 * 1024 * 1024, 'n');
    QVERIFY(makeFile(moving, newContents));
    QVERIFY(makeFile(existing, "old"));

    const QString trash = m_home + QLatin1String("/data/Trash");
    if (trashUnusable) {
        // The home trash would lie below a plain file.
        QVERIFY(makeFile(m_home + QLatin1String("/not a folder"), "x"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home + QLatin1String("/not a folder/data")));
    }

    QString parked;
    // Called with the parked path just before the final step, and its answer decides whether that
    // step goes ahead. A wrongly parked item also answers false, so the rows that expect success
    // would then fail.
    lhfmak_setReplaceFinalStepHookForTesting([&](const QString &path) {
        parked = path;
        // Parked beside the old item, complete, and gone from where it was.
        const bool besideOld =
            QFileInfo(path).path() == destination && QFileInfo(path).fileName().startsWith(u'.');
        // Lying in the destination folder puts the parked item on the old item's file system, so
        // the last step can be a rename even when the item came from tmpfs. The source must
        // already be gone at this point.
        return besideOld && readFile(path) == newContents && !QFileInfo::exists(moving) &&
            !finalStepFails;
    });

    if (trashUnusable)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not move .* to the trash"));
    if (finalStepFails)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Could not put .* in place of"));
    const bool replaced = handleErrorFileAlreadyExistsInDirectoryByReplacingItWithFile(
        folderURL(destination), QUrl::fromLocalFile(moving));
    QCOMPARE(replaced, expected);
    QCOMPARE(m_beeps, expectedBeeps);
    // The last step was reached with the item parked correctly, unless trashing stopped first.
    QCOMPARE(parked.isEmpty(), trashUnusable);
    // Nothing hidden is left beside the destination.
    QCOMPARE(entriesOf(destination), QStringList {QStringLiteral("Report.pdf")});

    if (replaced) {
        QCOMPARE(readFile(existing), newContents);
        QVERIFY(!QFileInfo::exists(moving));
        const QString trashed = trash + QLatin1String("/files/Report.pdf");
        QCOMPARE(readFile(trashed), QByteArray("old"));
        // The trash must remember the old item's former path, so that it can be put back later.
        QCOMPARE(platform::Trash::originalPath(trashed), existing);
    } else {
        // When the final step fails, the old item has already been trashed, so it has to come back
        // out of the trash, and the parked item has to return to its source, across file systems
        // in the tmpfs row.
        QCOMPARE(readFile(existing), QByteArray("old"));
        QCOMPARE(readFile(moving), newContents);
        QCOMPARE(entriesOf(source), QStringList {QStringLiteral("Report.pdf")});
        QVERIFY(entriesOf(trash + QLatin1String("/files")).isEmpty());
    }
}

void TestFileManagerUtilities::replaceRefusesTheMovingItemOrAFolderHoldingIt_data()
{
    QTest::addColumn<QString>("moving");
    QTest::addColumn<QString>("message");
    // Moving p/x/x into p meets p/x, the folder that holds the moving item.
    QTest::newRow("its own folder") << "x/x"
                                    << "“x” can't replace the folder that holds it.";
    // The moving item is p/x/y/x, so its name meets p/x, two levels above it. Checking only the
    // direct parent, p/x/y, would miss this.
    QTest::newRow("a folder further up") << "x/y/x"
                                         << "“x” can't replace the folder that holds it.";
    // Moving p/x into p meets the moving item itself.
    QTest::newRow("itself") << "x"
                            << "“x” can't replace itself.";
}

// Trashing p/x to make room would take the moving item and the user's notes.txt along with it, so
// the replace must refuse before it touches anything. The same tree serves each row; only the item
// to be moved differs.
void TestFileManagerUtilities::replaceRefusesTheMovingItemOrAFolderHoldingIt()
{
    QFETCH(QString, moving);
    QFETCH(QString, message);
    const QString p = m_work + QLatin1String("/p");
    // The folder p/x holds the user's other files beside the moving item.
    QVERIFY(QDir().mkpath(p + QLatin1String("/x/x")) && QDir().mkpath(p + QLatin1String("/x/y/x")));
    QVERIFY(makeFile(p + QLatin1String("/x/x/inner.txt"), "inner"));
    QVERIFY(makeFile(p + QLatin1String("/x/y/x/deeper.txt"), "deeper"));
    QVERIFY(makeFile(p + QLatin1String("/x/notes.txt"), "notes"));
    const QString movingPath = p + QLatin1Char('/') + moving;

    // The same sentence is expected twice, in the log here and as the description of the returned
    // error below.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
    Error refusal;
    QVERIFY(!handleErrorFileAlreadyExistsInDirectoryByReplacingItWithFile(
        folderURL(p), QUrl::fromLocalFile(movingPath), {}, &refusal));
    QVERIFY(refusal.is(platform::CocoaErrorDomain, platform::FileWriteUnknownError));
    QCOMPARE(refusal.localizedDescription(), message);
    QCOMPARE(m_beeps, 1);
    // Everything stays where it was; nothing went to the trash, nothing is parked.
    QCOMPARE(entriesOf(p), QStringList {QStringLiteral("x")});
    // Together with the file contents below, this shows that the whole tree is unchanged,
    // including the branch that the row doesn't move.
    QCOMPARE(entriesOf(p + QLatin1String("/x")), QStringList({"notes.txt", "x", "y"}));
    QCOMPARE(readFile(p + QLatin1String("/x/notes.txt")), QByteArray("notes"));
    QCOMPARE(readFile(p + QLatin1String("/x/x/inner.txt")), QByteArray("inner"));
    QCOMPARE(readFile(p + QLatin1String("/x/y/x/deeper.txt")), QByteArray("deeper"));
    QVERIFY(entriesOf(m_home + QLatin1String("/data/Trash/files")).isEmpty());
}

// Runs with a QCoreApplication and so needs no display; the beeps go to the counting handler.
QTEST_GUILESS_MAIN(TestFileManagerUtilities)
#include "tst_filemanagerutilities.moc"
