// The jobs behind the batch-rename sheet, given what the sheet itself never sends: the job's own
// last guard, rename failures, and the order of the failure list whatever step an item failed at.
#include "filemanager/operations/LHBatchRenameJob_p.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/files/Paths.h"
#include "support/ByteNamedFolder.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the rename job and then the undo job directly, without the sheet, on real files in a
// temporary folder. Each file holds its own name as its contents, so a later read tells which file
// now sits under a name. The undo is built from the records that the rename returned, so each test
// checks the rename's result on disk first and then expects the starting state back.
bool makeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, which never equals the names compared here, so a
// missing file fails the check.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Marks the file as one whose extension is hidden, the same attribute that the tests later read
// back through hasHiddenExtension.
bool setHiddenExtension(const QString &path)
{
    return platform::ExtendedAttributes::setValue(
        path, QLatin1String(platform::FileFacts::HiddenExtensionAttribute), "1");
}

} // namespace

class TestBatchRenameJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Test mode moves the standard locations away from the user's own data and settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void failuresKeepTheItemsOrderAndUndoPutsEverythingBack();
    void byteNamedItemRenamesAsItself();
};

// Sends 155 items through one job: 150 plain files, then five special ones of which two must fail.
// That leaves 153 renamed, the number that the progress, the URLs, the records and the undo all
// have to agree on.
void TestBatchRenameJob::failuresKeepTheItemsOrderAndUndoPutsEverythingBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto path = [&](const char *name) { return dir.filePath(QLatin1String(name)); };
    for (const char *name : {"a", "b", "c", "d", "taken"})
        QVERIFY(makeFile(path(name), name));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("f")));
    QVERIFY(setHiddenExtension(path("a")));

    // Prepares one item's new name and wanted hidden-extension flag. A directory gets its folder
    // URL here, since the outcome is compared with folder URLs later.
    const auto result = [&](const char *from, const char *to, bool hide) {
        QUrl url = QUrl::fromLocalFile(path(from));
        if (QFileInfo(path(from)).isDir())
            url = platform::asFolderURL(url);
        return LHRenamedFileInBatchPreparedResult::resultForOriginalItem(
            LHFileURLImageBrowserItem::itemWithFileURL(url), QLatin1String(to), QString(), hide);
    };
    lhbatchrename::RenameJobInput input;
    input.rootURL = QUrl::fromLocalFile(dir.path());
    // Enough items ahead of the others for the job's threads to take them in several parts.
    constexpr int Many = 150;
    // The flag before depends on i % 2 and the wanted one on i % 3, so each combination occurs:
    // item 0 keeps it, 1 never has it, 2 loses it and 3 gains it.
    for (int i = 0; i < Many; ++i) {
        const QByteArray from = "n" + QByteArray::number(i);
        const QByteArray to = "m" + QByteArray::number(i);
        QVERIFY(makeFile(path(from.constData()), from));
        if (i % 2 == 0)
            QVERIFY(setHiddenExtension(path(from.constData())));
        input.results.append(result(from.constData(), to.constData(), i % 3 == 0));
    }
    // The slash makes b's new name invalid, and c's new name belongs to an existing file. The
    // others must still go through, with a losing its flag and d gaining one.
    input.results +=
        {result("a", "a2", false), result("b", "x/y", false), result("c", "taken", false),
         result("d", "d2", true), result("f", "f2", false)};
    qint64 progressed = 0;
    const lhbatchrename::RenameJobOutcome out =
        lhbatchrename::runRenameJob(input, [&](qint64 done) { progressed = done; });

    // The last guard and the refused rename, listed in the order of their items.
    QCOMPARE(out.failures.size(), 2);
    QCOMPARE(out.failures[0]->originalItem()->fileURL(), QUrl::fromLocalFile(path("b")));
    QCOMPARE(out.failures[0]->error(), QStringLiteral("Invalid Filename"));
    QCOMPARE(out.failures[1]->originalItem()->fileURL(), QUrl::fromLocalFile(path("c")));
    QVERIFY2(out.failures[1]->error().contains(QStringLiteral("“taken” already exists")),
             qPrintable(out.failures[1]->error()));
    // Neither failure may touch a file: the existing one is not overwritten and b stays where it
    // was.
    QCOMPARE(contents(path("taken")), QByteArray("taken"));
    QCOMPARE(contents(path("b")), QByteArray("b"));
    // The last progress report counts the renamed items only, 153 of 155.
    QCOMPARE(progressed, Many + 3);

    // A folder keeps its folder form; each record holds the flag its item had before, and the
    // item gets the flag its new name asks for.
    QCOMPARE(out.newRootLevelURLs.size(), Many + 3);
    // The failed items leave no gap, so a2, d2 and f2 follow directly after the first 150.
    QCOMPARE(out.newRootLevelURLs.mid(Many),
             (QList<QUrl> {QUrl::fromLocalFile(path("a2")), QUrl::fromLocalFile(path("d2")),
                           platform::asFolderURL(QUrl::fromLocalFile(path("f2")))}));
    QCOMPARE(out.allRecords.size(), Many + 3);
    for (int i = 0; i < Many; ++i) {
        const QByteArray to = "m" + QByteArray::number(i);
        QCOMPARE(out.newRootLevelURLs[i], QUrl::fromLocalFile(path(to.constData())));
        // The record keeps the old flag for the undo, while the disk has the new one. For item 2
        // the record says true and the file false; for item 3 it is the other way round.
        QCOMPARE(out.allRecords[i]->shouldHideFileExtension(), i % 2 == 0);
        QCOMPARE(platform::FileFacts::hasHiddenExtension(path(to.constData())), i % 3 == 0);
    }
    // Index 150 is a, which had the flag before, and 151 is d, which had not, because b and c have
    // no records.
    QVERIFY(out.allRecords[Many]->shouldHideFileExtension());
    QVERIFY(!out.allRecords[Many + 1]->shouldHideFileExtension());
    QVERIFY(!platform::FileFacts::hasHiddenExtension(path("a2")));
    QVERIFY(platform::FileFacts::hasHiddenExtension(path("d2")));
    QCOMPARE(out.successResult->renamedItems().size(), Many + 3);

    const auto group = std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
        out.allRecords, out.topLevelRecords, false);
    const lhbatchrename::UndoJobOutcome undone =
        lhbatchrename::runUndoJob(group, input.rootURL, false, {});
    QVERIFY2(undone.allSucceeded, qPrintable(undone.failureText));
    for (const char *name : {"a", "b", "c", "d", "taken"})
        QCOMPARE(contents(path(name)), QByteArray(name));
    for (int i = 0; i < Many; ++i) {
        const QByteArray from = "n" + QByteArray::number(i);
        QCOMPARE(contents(path(from.constData())), from);
    }
    QVERIFY(QFileInfo(path("f")).isDir());
    // The 150 files plus a, b, c, d, taken and f: the undo leaves no second copy or visible
    // temporary entry behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), Many + 6);
    QCOMPARE(undone.newRootLevelURLs.size(), Many + 3);
    QCOMPARE(undone.newRootLevelURLs.mid(Many),
             (QList<QUrl> {QUrl::fromLocalFile(path("a")), QUrl::fromLocalFile(path("d")),
                           platform::asFolderURL(QUrl::fromLocalFile(path("f")))}));
}

// An item whose name is not UTF-8 is renamed, and put back, as itself; its U+FFFD twin stays.
void TestBatchRenameJob::byteNamedItemRenamesAsItself()
{
    fixtures::ByteNamedFolder dir;
    QVERIFY(dir.isValid());
    // The single byte e9 is not valid UTF-8. A lossy decoding turns it into U+FFFD, whose UTF-8
    // bytes ef bf bd form the second file's name, so a job that lost the byte would pick the wrong
    // file.
    QVERIFY(dir.makeFile("caf\xe9.txt"));
    QVERIFY(dir.makeFile("caf\xef\xbf\xbd.txt"));
    lhbatchrename::RenameJobInput input;
    input.rootURL = QUrl::fromLocalFile(dir.path());
    input.results.append(LHRenamedFileInBatchPreparedResult::resultForOriginalItem(
        LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile(dir.path("caf\xe9.txt"))),
        QStringLiteral("cafe.txt"), QString(), false));
    const lhbatchrename::RenameJobOutcome out = lhbatchrename::runRenameJob(input, {});
    QVERIFY(out.failures.isEmpty());
    // Expected in byte order: the e of cafe.txt is 65 hex and comes before ef.
    QCOMPARE(fixtures::entryBytes(dir.path()),
             (QList<QByteArray> {"cafe.txt", "caf\xef\xbf\xbd.txt"}));
    // The contents prove that the file with the odd byte was renamed and not its twin.
    QCOMPARE(fixtures::readFile(dir.path("cafe.txt")), QByteArray("caf\xe9.txt"));

    const auto group = std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
        out.allRecords, out.topLevelRecords, false);
    const lhbatchrename::UndoJobOutcome undone =
        lhbatchrename::runUndoJob(group, input.rootURL, false, {});
    QVERIFY2(undone.allSucceeded, qPrintable(undone.failureText));
    QCOMPARE(fixtures::entryBytes(dir.path()),
             (QList<QByteArray> {"caf\xe9.txt", "caf\xef\xbf\xbd.txt"}));
    QCOMPARE(fixtures::readFile(dir.path("caf\xe9.txt")), QByteArray("caf\xe9.txt"));
}

// There is no GUI application in this program, so a test added here cannot create widgets.
QTEST_GUILESS_MAIN(TestBatchRenameJob)
#include "tst_batchrenamejob.moc"
