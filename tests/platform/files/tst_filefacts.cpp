/*
 * Checks what is read about files: sizes and times, hidden names, tags, the date added, extended
 * attributes, identity, volumes and types. Much of it goes through the shared FileFacts cache,
 * which keeps an answer until it is invalidated or pushed out, so several tests change a file
 * behind its back to tell a cached answer from a fresh read. Others set attributes, links or a
 * mount table by hand and compare what comes back. The cache outlives the single test, so init()
 * empties it and makes a new folder before each one.
 */
#include "support/ByteNamedFolder.h"
#include "support/FolderFixtures.h"
#include "support/TestFolder.h"
#include "support/TmpfsMount.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/FileOps.h"
#include "platform/files/FileTypes.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using namespace platform;

namespace {

using fixtures::writeFile;

} // namespace

class TestFileFacts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void factsAreCachedUntilInvalidated();
    void timesKeepTheirNanoseconds_data();
    void timesKeepTheirNanoseconds();
    void aFolderOfAHundredThousandFilesStaysCached();
    void lookupsFromSeveralThreadsWhileInvalidating();
    void ownOperationsInvalidateWhatTheyChange();
    void hiddenByNameAndByTheFolderList();
    void hiddenListIsOnlyTheHeadOfAPlainFile_data();
    void hiddenListIsOnlyTheHeadOfAPlainFile();
    void tagsHiddenExtensionAndDateAdded();
    void dateAddedRecordedForManyItemsAtOnce();
    void attributesNeverFollowLinks();
    void namesNotUTF8NameTheirOwnFile();
    void identityNamesTheItemNotThePath();
    void packagesAreRtfdFolders();
    void volumes();
    void volumeFromTheMountTable_data();
    void volumeFromTheMountTable();
    void typesConformByInheritance_data();
    void typesConformByInheritance();
    void declaredExtensions();

private:
    // A new folder for each test and data row; the old one is destroyed when init() replaces it.
    std::unique_ptr<fixtures::TestFolder> m_dir;
};

void TestFileFacts::initTestCase()
{
    // Points the standard locations at Qt's test folders, so the tests do not touch the settings
    // and data of the user running them.
    QStandardPaths::setTestModeEnabled(true);
    // The default zone, named: with TZ unset glibc reads the zone afresh on every local time
    // conversion, under a lock ThreadSanitizer does not see, and reports the threads below.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

// The shared cache belongs to the process, so entries from an earlier test would still be there
// without the call at the end.
void TestFileFacts::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
    FileFacts::shared().invalidateAll();
}

void TestFileFacts::factsAreCachedUntilInvalidated()
{
    const QString file = m_dir->path(QStringLiteral("file.txt"));
    QVERIFY(writeFile(file, "12345"));
    // utimensat takes the access time first and the modification time second. They differ, so
    // swapped fields would show.
    const timespec times[2] = {{1500000000, 0}, {1600000000, 123456789}};
    QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0);

    FileFacts &cache = FileFacts::shared();
    FileFacts::Facts facts = cache.facts(file);
    QVERIFY(facts.isRegular());
    QCOMPARE(facts.size, 5u);
    // The cast comes before the multiplication, which would overflow a 32-bit int. The result is
    // 1600000000123456789.
    QCOMPARE(facts.modificationTimeNs, qint64(1600000000) * 1000000000 + 123456789);
    QCOMPARE(facts.modificationTime.toNSecsSinceEpoch(), facts.modificationTimeNs);
    // A QDateTime holds milliseconds, so 123456789 ns becomes .123 and the rest is dropped.
    QCOMPARE(facts.modificationTime.toDateTime(), QDateTime::fromMSecsSinceEpoch(1600000000123));
    QCOMPARE(facts.accessTime.toNSecsSinceEpoch(), qint64(1500000000) * 1000000000);

    // The smaller record for sorting has to agree with the full facts, whether it comes from the
    // cache or, as below, straight from disk.
    FileFacts::SortFacts sort = cache.sortFacts(file);
    QVERIFY(sort.exists());
    QCOMPARE(sort.size, 5u);
    QCOMPARE(sort.modificationTime, facts.modificationTime);
    QCOMPARE(sort.accessTime, facts.accessTime);
    QCOMPARE(sort.birthTime, facts.birthTime);
    const FileFacts::SortFacts fresh = FileFacts::readSortFacts(file);
    QVERIFY(fresh.exists() && !fresh.isDirectory());
    QCOMPARE(fresh.size, 5u);
    QCOMPARE(fresh.modificationTime, facts.modificationTime);
    QCOMPARE(fresh.accessTime, facts.accessTime);
    QCOMPARE(fresh.birthTime, facts.birthTime);

    // Written directly and not through FileOps, so nothing tells the cache of the change. The size
    // doubles from 5 to 10, which shows which read an answer came from.
    QVERIFY(writeFile(file, "1234567890"));
    QCOMPARE(cache.facts(file).size, 5u); // cached on purpose
    QCOMPARE(cache.sortFacts(file).size, 5u);
    // The file items keep what they read themselves: this read is never cached.
    QCOMPARE(FileFacts::readSortFacts(file).size, 10u);
    // The fresh read just before must not have slipped its result into the cache.
    QCOMPARE(cache.sortFacts(file).size, 5u);
    // One call has to drop both the full facts and the sort facts, as the next two checks show.
    cache.invalidate(file);
    QCOMPARE(cache.sortFacts(file).size, 10u);
    QCOMPARE(cache.facts(file).size, 10u);
    // A missing file is an answer that says it does not exist, not a failure of the call.
    QVERIFY(!cache.sortFacts(m_dir->path(QStringLiteral("missing"))).exists());
    QVERIFY(!FileFacts::readSortFacts(m_dir->path(QStringLiteral("missing"))).exists());
    QCOMPARE(FileFacts::read(m_dir->path(QStringLiteral("missing"))).type,
             FileFacts::Type::Missing);
}

// A folder of 100,000 files is read once, not again on every pass over it; and the cache still
// lets go of entries nobody asks for.
void TestFileFacts::timesKeepTheirNanoseconds_data()
{
    // Each time is given as the two parts of a timespec, plus the milliseconds expected once it is
    // turned into a date.
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<qint64>("nanoseconds");
    QTest::addColumn<qint64>("milliseconds"); // of the date handed out
    QTest::newRow("after 1970") << qint64(1600000000) << qint64(123456789) << qint64(1600000000123);
    QTest::newRow("a nanosecond past a second")
        << qint64(1600000000) << qint64(1) << qint64(1600000000000);
    // Before 1970 the kernel counts whole seconds back and nanoseconds forward.
    QTest::newRow("before 1970") << qint64(-2) << qint64(999999999) << qint64(-1001);
}

void TestFileFacts::timesKeepTheirNanoseconds()
{
    QFETCH(qint64, seconds);
    QFETCH(qint64, nanoseconds);
    QFETCH(qint64, milliseconds);
    const QString file = m_dir->path(QStringLiteral("dated"));
    QVERIFY(writeFile(file, "x"));
    // Both times get the same value, so access and modification can be compared with each other
    // below.
    const timespec times[2] = {{time_t(seconds), long(nanoseconds)},
                               {time_t(seconds), long(nanoseconds)}};
    // Not every file system stores times before 1970; that says nothing about the code tested, so
    // the row is skipped.
    if (utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) != 0)
        QSKIP("the temporary folder's file system refuses this time");
    const FileFacts::Facts facts = FileFacts::read(file);
    // Read back at full precision first. If the file system rounded the time, the comparisons
    // below would measure its rounding.
    if (facts.modificationTime.sinceEpoch() !=
        std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds))
        QSKIP("the temporary folder's file system keeps coarser times");
    QCOMPARE(facts.accessTime, facts.modificationTime);
    QCOMPARE(facts.modificationTime.toMSecsSinceEpoch(), milliseconds);
    QCOMPARE(facts.modificationTime.toDateTime(), QDateTime::fromMSecsSinceEpoch(milliseconds));
    // The same nanoseconds must survive in the cached and in the uncached sort facts.
    for (const FileFacts::SortFacts &sort :
         {FileFacts::shared().sortFacts(file), FileFacts::readSortFacts(file)}) {
        QCOMPARE(sort.modificationTime, facts.modificationTime);
        QCOMPARE(sort.accessTime, facts.accessTime);
    }
}

// The probe file is the witness: its size on disk is 10 while the cache says 5, so each lookup of
// it tells whether its entry is still held.
void TestFileFacts::aFolderOfAHundredThousandFilesStaysCached()
{
    FileFacts &cache = FileFacts::shared();
    const QString probe = m_dir->path(QStringLiteral("probe.txt"));
    QVERIFY(writeFile(probe, "12345"));
    QCOMPARE(cache.facts(probe).size, 5u);
    QVERIFY(writeFile(probe, "1234567890")); // not invalidated: a fresh read would show it

    // Paths that do not exist are cached as missing, so no files are needed to fill the cache.
    const QString other = m_dir->path(QStringLiteral("other %1"));
    // Each pass looks up 100,000 other paths and then the probe, which must still read 5. Asking
    // for it also marks it as used, so the second pass starts with a recently wanted entry.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 100000; ++i)
            QVERIFY(!cache.facts(other.arg(i)).exists());
        QCOMPARE(cache.sortFacts(probe).size, 5u);
    }

    // Another 300,000 paths, this time without asking for the probe in between. Its entry must
    // have been let go, so the last lookup reads the disk and finds 10.
    for (int i = 100000; i < 400000; ++i)
        cache.facts(other.arg(i));
    QCOMPARE(cache.facts(probe).size, 10u);
}

void TestFileFacts::lookupsFromSeveralThreadsWhileInvalidating()
{
    // File i holds i bytes, so sizes run from 0 to 63 and an answer meant for another file is seen
    // as wrong.
    constexpr int Files = 64;
    QStringList files;
    for (int i = 0; i < Files; ++i) {
        files << m_dir->path(QStringLiteral("file %1").arg(i));
        QVERIFY(writeFile(files.last(), QByteArray(i, 'x')));
    }
    FileFacts &cache = FileFacts::shared();
    QCOMPARE(cache.facts(files.last()).size, quint64(Files - 1));
    // The readers only count mismatches, atomically, and the verdict is given on the main thread
    // after they are joined.
    std::atomic<int> wrong {0};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 4; ++reader) {
        // Captures by reference are fine here because files, cache and wrong outlive the threads,
        // which are joined before the function ends.
        readers.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                for (int i = 0; i < Files; ++i) {
                    // The files do not change while the threads run, so cached or freshly read, i
                    // is the one right size at any moment. Both kinds of lookup are made, 200
                    // rounds over 64 files in each thread.
                    if (cache.sortFacts(files.at(i)).size != quint64(i) ||
                        cache.facts(files.at(i)).size != quint64(i))
                        ++wrong;
                }
            }
        });
    }
    // Runs on the main thread against the readers, so entries vanish while they are being looked
    // up. No QVERIFY may stand between starting and joining the threads: it returns on failure,
    // and destroying a joinable std::thread ends the program.
    for (int round = 0; round < 200; ++round) {
        for (const QString &file : std::as_const(files))
            cache.invalidate(file);
    }
    cache.invalidateAll();
    for (std::thread &reader : readers)
        reader.join();
    QCOMPARE(wrong.load(), 0);
}

void TestFileFacts::ownOperationsInvalidateWhatTheyChange()
{
    FileFacts &cache = FileFacts::shared();
    const QString folder = m_dir->path(QStringLiteral("folder"));
    // This lookup is part of the test: it leaves "missing" in the cache, so the folder is seen
    // below only if createFolder() invalidates the path.
    QVERIFY(!cache.facts(folder).exists());
    // The operations return something that is true on failure, hence the negation for success.
    QVERIFY(!FileOps::createFolder(folder));
    QVERIFY(cache.facts(folder).isDirectory());
    QVERIFY(!FileOps::renameItem(folder, m_dir->path(QStringLiteral("renamed"))));
    // The old name was cached as a folder one step earlier, so the rename has to drop that entry
    // as well.
    QVERIFY(!cache.facts(folder).exists());
    QVERIFY(cache.facts(m_dir->path(QStringLiteral("renamed"))).isDirectory());
}

// A name is hidden by its leading dot or by a line in the folder's .hidden file. The list is
// written in the middle of the test, so the same name is asked about before and after.
void TestFileFacts::hiddenByNameAndByTheFolderList()
{
    FileFacts &facts = FileFacts::shared();
    QVERIFY(writeFile(m_dir->path(QStringLiteral(".dotted")), ""));
    QVERIFY(writeFile(m_dir->path(QStringLiteral("listed")), ""));
    QVERIFY(writeFile(m_dir->path(QStringLiteral("plain")), ""));
    QVERIFY(facts.isHidden(m_dir->path(QStringLiteral(".dotted"))));
    // Asked before any list exists, so this answer must not be kept once one appears.
    QVERIFY(!facts.isHidden(m_dir->path(QStringLiteral("listed"))));

    QVERIFY(writeFile(m_dir->path(QStringLiteral(".hidden")),
                      "listed\nname with spaces \n\nnot-there\n"));
    QVERIFY(facts.isHidden(m_dir->path(QStringLiteral("listed"))));
    // No such file was made: the answer goes by the name in the list. The trailing space is part
    // of the name and must not be trimmed.
    QVERIFY(facts.isHidden(m_dir->path(QStringLiteral("name with spaces "))));
    QVERIFY(!facts.isHidden(m_dir->path(QStringLiteral("plain"))));
    // The list has four lines, one of them blank. The blank is skipped, and "not-there" counts
    // though no such file exists, which leaves 3.
    QCOMPARE(facts.hiddenNamesInFolder(m_dir->path()).size(), 3);

    // A changed list is read again, even without being told.
    QVERIFY(writeFile(m_dir->path(QStringLiteral(".hidden")), "plain\n"));
    // No invalidate() was called since the list was rewritten. The new list replaces the old, so
    // "listed" is visible again.
    QVERIFY(facts.isHidden(m_dir->path(QStringLiteral("plain"))));
    QVERIFY(!facts.isHidden(m_dir->path(QStringLiteral("listed"))));
}

void TestFileFacts::hiddenListIsOnlyTheHeadOfAPlainFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("lateNameOffset"); // -1: none
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<QStringList>("expected");

    // The one name that each list read directly must give; a list reached through a link must give
    // none.
    const QStringList early {QStringLiteral("early")};
    // 3 * 512 MiB is 1610612736, the offset at which a second name is written. Reading that far
    // would be slow and costly, and the name there must not turn up.
    QTest::newRow("sparse list of 1.5 GiB")
        << QByteArray("early\n") << qint64(3) * 512 * 1024 * 1024 << false << early;
    // The long name starts at byte 6 and runs for 1048576 bytes, past the first MiB of the file.
    // What is read of it is incomplete, so it must be left out and not reported shortened.
    QTest::newRow("name cut at the bound") << QByteArray("early\n") + QByteArray(1024 * 1024, 'x') +
            '\n' << qint64(-1) << false << early;
    QTest::newRow("link to a list") << QByteArray("early\n") << qint64(-1) << true << QStringList();
}

void TestFileFacts::hiddenListIsOnlyTheHeadOfAPlainFile()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, lateNameOffset);
    QFETCH(bool, throughLink);
    QFETCH(QStringList, expected);

    const QString list = m_dir->path(QStringLiteral(".hidden"));
    // In the link row the content goes into another file, and .hidden becomes a link to it.
    const QString written = throughLink ? m_dir->path(QStringLiteral("elsewhere")) : list;
    QVERIFY(writeFile(written, content));
    // Seeking past the end and writing leaves a hole, so the file is 1.5 GiB long but takes little
    // room on file systems with sparse files. ReadWrite keeps the content written before;
    // WriteOnly alone would empty the file.
    if (lateNameOffset >= 0) {
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(lateNameOffset));
        QCOMPARE(file.write("late\n"), qint64(5));
    }
    // The target is relative, so it is resolved in the folder of the link, where "elsewhere" lies.
    if (throughLink)
        QVERIFY(QFile::link(QStringLiteral("elsewhere"), list));

    const QSet<QString> names = FileFacts::shared().hiddenNamesInFolder(m_dir->path());
    QCOMPARE(QSet<QString>(expected.cbegin(), expected.cend()), names);
}

void TestFileFacts::tagsHiddenExtensionAndDateAdded()
{
    const QString file = m_dir->path(QStringLiteral("doc.pdf"));
    QVERIFY(writeFile(file, "x"));
    QVERIFY(FileFacts::tags(file).isEmpty());
    QVERIFY(
        ExtendedAttributes::setValue(file, QLatin1String(FileFacts::TagsAttribute), "Red, Work,"));
    // Commas part the tags, the space after a comma is not kept, and the comma at the end adds no
    // empty tag: "Red, Work," gives two.
    QCOMPARE(FileFacts::tags(file), QStringList({"Red", "Work"}));

    QVERIFY(!FileFacts::hasHiddenExtension(file));
    // Any value but exactly "0" hides it, however long.
    for (const QByteArray value : {"1", "0", "", "hidden for a long while now", "00"}) {
        QVERIFY(ExtendedAttributes::setValue(
            file, QLatin1String(FileFacts::HiddenExtensionAttribute), value));
        // Each round overwrites the value of the one before. "00" still hides, which shows that
        // the value is compared as text and not read as a number.
        QCOMPARE(FileFacts::hasHiddenExtension(file), value != "0");
    }

    // Without our own record, the birth time stands in (where the file system keeps one).
    QCOMPARE(FileFacts::dateAdded(file), FileFacts::read(file).birthTime.toDateTime());
    QCOMPARE(FileFacts::timeAdded(file), FileFacts::read(file).birthTime);
    // The .010 shows that milliseconds, leading zero included, survive being formatted into the
    // attribute and parsed again.
    const QDateTime added =
        QDateTime::fromString(QStringLiteral("2020-05-06T07:08:09.010Z"), Qt::ISODateWithMs);
    QVERIFY(ExtendedAttributes::setValue(file, QLatin1String(FileFacts::DateAddedAttribute),
                                         FileFacts::formatDateAdded(added)));
    QCOMPARE(FileFacts::dateAdded(file), added);
    // Compared in milliseconds, because that is all the QDateTime written above could hold.
    QCOMPARE(FileFacts::timeAdded(file).toMSecsSinceEpoch(), added.toMSecsSinceEpoch());
}

void TestFileFacts::dateAddedRecordedForManyItemsAtOnce()
{
    const QString first = m_dir->path(QStringLiteral("first"));
    const QString second = m_dir->path(QStringLiteral("second"));
    const QString folder = m_dir->path(QStringLiteral("folder"));
    const QString target = m_dir->path(QStringLiteral("target"));
    const QString link = m_dir->path(QStringLiteral("link"));
    QVERIFY(writeFile(first, "x") && writeFile(second, "") && writeFile(target, "t"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(QFile::link(target, link));
    // The window is widened by a millisecond at both ends, so that rounding in the recorded stamp
    // cannot put it outside.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    // A missing item and a link among them: the others are still stamped, and the link's target
    // is left alone.
    FileFacts::recordDateAdded(QList<QByteArray> {
        QFile::encodeName(first), QFile::encodeName(m_dir->path(QStringLiteral("missing"))),
        QFile::encodeName(link), QFile::encodeName(second), QFile::encodeName(folder)});
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
    // Reads the raw attribute and not dateAdded(), which would fall back on the birth time and
    // hide a missing record.
    const auto recorded = [](const QString &path) {
        return ExtendedAttributes::value(path, QLatin1String(FileFacts::DateAddedAttribute));
    };
    QVERIFY(recorded(first));
    const QDateTime stamp = FileFacts::dateAdded(first);
    QVERIFY2(stamp >= before && stamp <= after, qPrintable(stamp.toString(Qt::ISODateWithMs)));
    // Equal raw values mean that one call stamps its items with a single time, an empty file and a
    // folder included.
    QCOMPARE(recorded(second), recorded(first));
    QCOMPARE(recorded(folder), recorded(first));
    // The target was not in the list itself, so a record here could only have come through the
    // link.
    QVERIFY(!recorded(target));
}

void TestFileFacts::attributesNeverFollowLinks()
{
    const QString file = m_dir->path(QStringLiteral("target"));
    QVERIFY(writeFile(file, "x"));
    const QString link = m_dir->path(QStringLiteral("link"));
    QVERIFY(QFile::link(file, link));

    Error error;
    // An absent attribute gives no value but also no error, so callers must test the value and the
    // error separately.
    QVERIFY(!ExtendedAttributes::value(file, QStringLiteral("absent"), &error));
    QVERIFY(!error); // missing is no error
    QVERIFY(ExtendedAttributes::setValue(file, QStringLiteral("a"), "1"));
    // An attribute may exist and be empty. The next line checks that this reads back as an empty
    // value, not as an absent one.
    QVERIFY(ExtendedAttributes::setValue(file, QStringLiteral("b"), QByteArray()));
    QCOMPARE(ExtendedAttributes::value(file, QStringLiteral("b")), QByteArray());
    // Names are listed without the prefix that fullName() adds, so they can be passed back to
    // value() and remove().
    QCOMPARE(ExtendedAttributes::names(file), QStringList({"a", "b"}));
    QCOMPARE(ExtendedAttributes::fullName(QStringLiteral("a")), QByteArray("user.a"));

    // Through the link: the link itself has no attributes and takes none.
    QVERIFY(!ExtendedAttributes::value(link, QStringLiteral("a")));
    // Linux allows user attributes on regular files and folders but not on symbolic links, so a
    // write that does not follow the link has to fail.
    QVERIFY(!ExtendedAttributes::setValue(link, QStringLiteral("c"), "2", &error));
    QVERIFY(error);
    // Makes sure the refused write did not land on the target instead.
    QVERIFY(!ExtendedAttributes::value(file, QStringLiteral("c")));
    QVERIFY(ExtendedAttributes::remove(file, QStringLiteral("a")));
    // Removing what is already gone reports failure, unlike reading it, which is no error.
    QVERIFY(!ExtendedAttributes::remove(file, QStringLiteral("a")));
}

// File names are bytes to the kernel. Names that look alike, or that are not valid UTF-8, must
// survive the way through QString and back and still open their own file.
void TestFileFacts::namesNotUTF8NameTheirOwnFile()
{
    fixtures::ByteNamedFolder folder;
    QVERIFY(folder.isValid());
    const QList<QByteArray> names = fixtures::lookAlikeNames();
    // If two names were decoded to the same path they would share one inode, and the set would end
    // up smaller than the list of names.
    QSet<FileIdentity> identities;
    for (const QByteArray &name : names) {
        QVERIFY(folder.makeFile(name));
        const QString file = folder.path(name);
        QVERIFY2(FileFacts::read(file).isRegular(), name.constData());
        identities.insert(FileIdentity::ofItem(file));
        // Each file carries its own name as an attribute, under a name that is not UTF-8 either.
        QVERIFY(ExtendedAttributes::setValue(file, decodeFileName("n\xe9"), name));
    }
    QCOMPARE(identities.size(), names.size());
    // A second loop, run after every file has its attribute: had two names led to one file, the
    // later write would have replaced the earlier value.
    for (const QByteArray &name : names) {
        const QString file = folder.path(name);
        QCOMPARE(ExtendedAttributes::value(file, decodeFileName("n\xe9")), name);
        QCOMPARE(ExtendedAttributes::names(file), QStringList {decodeFileName("n\xe9")});
        QVERIFY(ExtendedAttributes::remove(file, decodeFileName("n\xe9")));
        QVERIFY(ExtendedAttributes::names(file).isEmpty());
    }

    // The folder's hidden list names the Latin-1 file only, not its UTF-8 look-alike.
    QVERIFY(folder.writeFile(".hidden", "caf\xe9.txt\n"));
    // é is the single byte e9 in Latin-1 and the pair c3 a9 in UTF-8, so the two names look the
    // same when shown but differ in bytes.
    QVERIFY(FileFacts::shared().isHidden(folder.path("caf\xe9.txt")));
    QVERIFY(!FileFacts::shared().isHidden(folder.path("caf\xc3\xa9.txt")));
}

void TestFileFacts::identityNamesTheItemNotThePath()
{
    const QString file = m_dir->path(QStringLiteral("a"));
    QVERIFY(writeFile(file, "x"));
    // Taken while the file is still called "a", to be compared after the name has changed.
    const FileIdentity identity = FileIdentity::ofItem(file);
    QVERIFY(identity.isValid());
    QVERIFY(QFile::link(file, m_dir->path(QStringLiteral("link"))));
    // The link is an item with an identity of its own; ofTarget() follows it and arrives at the
    // file.
    QVERIFY(FileIdentity::ofItem(m_dir->path(QStringLiteral("link"))) != identity);
    QCOMPARE(FileIdentity::ofTarget(m_dir->path(QStringLiteral("link"))), identity);
    QVERIFY(QFile::rename(file, m_dir->path(QStringLiteral("b"))));
    // A rename within one file system keeps the inode, so the identity moves along with the item
    // to "b".
    QCOMPARE(FileIdentity::ofItem(m_dir->path(QStringLiteral("b"))), identity);
    Error error;
    // The old name leads nowhere now: the identity is invalid and the error says that no such file
    // exists.
    QVERIFY(!FileIdentity::ofItem(file, &error).isValid());
    QCOMPARE(error.code(), qint64(FileNoSuchFileError));
}

// Both the extension and the kind must fit: a plain file named .rtfd is no package, and neither is
// a link to one.
void TestFileFacts::packagesAreRtfdFolders()
{
    QVERIFY(QDir().mkdir(m_dir->path(QStringLiteral("Letter.rtfd"))));
    QVERIFY(writeFile(m_dir->path(QStringLiteral("flat.rtfd")), ""));
    QVERIFY(QFile::link(m_dir->path(QStringLiteral("Letter.rtfd")),
                        m_dir->path(QStringLiteral("alias.rtfd"))));
    QVERIFY(FileFacts::isPackage(m_dir->path(QStringLiteral("Letter.rtfd"))));
    QVERIFY(!FileFacts::isPackage(m_dir->path(QStringLiteral("flat.rtfd"))));
    QVERIFY(!FileFacts::isPackage(m_dir->path(QStringLiteral("alias.rtfd"))));
    // The type of a package comes from its name and not the general type for folders.
    QCOMPARE(FileTypes::typeNameForFile(m_dir->path(QStringLiteral("Letter.rtfd"))),
             QStringLiteral("application/x-rtfd"));
}

void TestFileFacts::volumes()
{
    const FileFacts::Volume home = FileFacts::shared().volume(m_dir->path());
    QVERIFY(home.isValid());
    QVERIFY(!home.isNetwork);
    QVERIFY(FileFacts::shared().volume(QStringLiteral("/")).isStartupVolume);

    TmpfsMount tmpfs;
    // Checks before this point have already run, so an ordinary user still gets the part that
    // needs no second file system.
    if (!tmpfs.isMounted())
        QSKIP("needs root to mount a second file system");
    // The lookup is for a file inside the mount, so the mount point has to be found from an item
    // below it.
    QVERIFY(writeFile(tmpfs.path() + QLatin1String("/f"), ""));
    const FileFacts::Volume other = FileFacts::shared().volume(tmpfs.path() + QLatin1String("/f"));
    // The temporary path may run through a link, while the mount table holds resolved paths, hence
    // the canonical form.
    QCOMPARE(other.mountPoint, QDir(tmpfs.path()).canonicalPath());
    QCOMPARE(other.fileSystemType, QStringLiteral("tmpfs"));
    QVERIFY(!other.isInternal); // no block device behind it
    QVERIFY(!other.isStartupVolume);
    // With the mount gone, its folder is an ordinary one again and must be found on the volume of
    // the temporary folder.
    tmpfs.unmount();
    // The mount table is read again after a change.
    QCOMPARE(FileFacts::shared().volume(tmpfs.path()).mountPoint, home.mountPoint);
}

void TestFileFacts::volumeFromTheMountTable_data()
{
    // The rows imitate the kernel's mountinfo lines: the fifth field is the mount point, and the
    // file system type follows the dash.
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<bool>("mountedAtTheFolder"); // else the root volume is expected
    // As in a package build's chroot: the kernel lists only what was mounted inside it.
    QTest::newRow("root is no mount point")
        << QByteArray("40 39 0:5 / /proc rw,nosuid - proc proc rw\n"
                      "41 39 0:6 / /dev/pts rw - devpts devpts rw\n")
        << false;
    // An empty table, which is not the same as std::nullopt: that goes back to the real one.
    QTest::newRow("no table at all") << QByteArray() << false;
    // Both lines lie above the item, and the deeper mount point must win over "/".
    QTest::newRow("a mount above the item")
        << QByteArray("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                      "50 20 0:7 / @FOLDER@ rw - testfs none rw\n")
        << true;
}

void TestFileFacts::volumeFromTheMountTable()
{
    QFETCH(QByteArray, table);
    QFETCH(bool, mountedAtTheFolder);
    // Canonical for the same reason as a real table: a mount point reached through a link would
    // not match the item's resolved path.
    const QString folder = QDir(m_dir->path()).canonicalPath();
    table.replace("@FOLDER@", QFile::encodeName(folder));
    const QString file = m_dir->path(QStringLiteral("f"));
    QVERIFY(writeFile(file, ""));

    // An instance of its own, so the made-up table does not reach the shared one, which serves as
    // the reference at the end.
    FileFacts facts;
    facts.setMountInfoForTesting(table);
    const FileFacts::Volume volume = facts.volume(file);
    QVERIFY(volume.isValid());
    if (mountedAtTheFolder) {
        QCOMPARE(volume.mountPoint, folder);
        QCOMPARE(volume.fileSystemType, QStringLiteral("testfs"));
    } else {
        // No line covers the item, yet the answer is a valid root volume. Its type cannot come
        // from the given table and still has to be filled in.
        QCOMPARE(volume.mountPoint, QStringLiteral("/"));
        QVERIFY(!volume.fileSystemType.isEmpty());
        QVERIFY(facts.volume(QStringLiteral("/")).isStartupVolume);
    }
    // An item that does not exist has no volume, even though a mount point lies above its path.
    QVERIFY(!facts.volume(m_dir->path(QStringLiteral("missing"))).isValid());

    // Back to the process's own table.
    facts.setMountInfoForTesting(std::nullopt);
    // Volumes found with the made-up table must not linger after the switch back.
    QCOMPARE(facts.volume(file).mountPoint, FileFacts::shared().volume(file).mountPoint);
}

void TestFileFacts::typesConformByInheritance_data()
{
    // Each row pairs a file extension with a type name and says whether the first counts as the
    // second. Several extensions appear twice, once with their own type and once with a broader
    // one they inherit from.
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<bool>("conforms");
    QTest::newRow("docx is a zip") << "docx"
                                   << "zip" << true;
    QTest::newRow("docx is docx") << "docx"
                                  << "docx" << true;
    QTest::newRow("jar is a zip") << "jar"
                                  << "zip" << true;
    QTest::newRow("jar is an archive") << "jar"
                                       << "archive" << true;
    QTest::newRow("tgz is gzip") << "tgz"
                                 << "gzip" << true;
    QTest::newRow("bz2 is bzip2") << "bz2"
                                  << "bzip2" << true;
    QTest::newRow("dmg is a disk image") << "dmg"
                                         << "disk image" << true;
    // The rows expecting false guard against a conformsTo() that agrees to everything.
    QTest::newRow("txt is not an archive") << "txt"
                                           << "archive" << false;
    QTest::newRow("c source is text") << "c"
                                      << "text" << true;
    QTest::newRow("md is markdown") << "md"
                                    << "markdown" << true;
    QTest::newRow("md is text") << "md"
                                << "text" << true;
    QTest::newRow("jpg is jpeg") << "jpg"
                                 << "jpeg" << true;
    QTest::newRow("jpg is an image") << "jpg"
                                     << "image" << true;
    // Both are images, but sharing a parent does not make one conform to the other.
    QTest::newRow("png is not jpeg") << "png"
                                     << "jpeg" << false;
    QTest::newRow("jp2 is jpeg-2000") << "jp2"
                                      << "jpeg-2000" << true;
    QTest::newRow("psd") << "psd"
                         << "psd" << true;
    QTest::newRow("svg") << "svg"
                         << "svg" << true;
    QTest::newRow("mov") << "mov"
                         << "quicktime" << true;
    QTest::newRow("avi") << "avi"
                         << "avi" << true;
    QTest::newRow("aifc is aiff") << "aifc"
                                  << "aiff" << true;
    QTest::newRow("caf") << "caf"
                         << "caf" << true;
    QTest::newRow("m4a") << "m4a"
                         << "m4a" << true;
    QTest::newRow("rtfd") << "rtfd"
                          << "rtfd" << true;
    QTest::newRow("rtf") << "rtf"
                         << "rtf" << true;
    QTest::newRow("desktop entry is an application") << "desktop"
                                                     << "application" << true;
    // A type may also be given by its MIME name instead of one of the short names used above.
    QTest::newRow("MIME name as type") << "docx"
                                       << "application/zip" << true;
}

void TestFileFacts::typesConformByInheritance()
{
    QFETCH(QString, extension);
    QFETCH(QString, typeName);
    QFETCH(bool, conforms);
    const QString mime = FileTypes::typeNameForExtension(extension);
    // Checked first, since an unknown extension with an empty type could let a row that expects
    // false pass for the wrong reason.
    QVERIFY2(!mime.isEmpty(), qPrintable(extension));
    QCOMPARE(FileTypes::conformsTo(mime, typeName), conforms);
}

void TestFileFacts::declaredExtensions()
{
    QVERIFY(FileTypes::isDeclaredExtension(QStringLiteral("pdf")));
    // Upper and lower case count as the same extension.
    QVERIFY(FileTypes::isDeclaredExtension(QStringLiteral("PDF")));
    QVERIFY(FileTypes::isDeclaredExtension(QStringLiteral("rtfd")));
    // What follows the last dot in a name like "report.final" is not an extension just because of
    // its place.
    QVERIFY(!FileTypes::isDeclaredExtension(QStringLiteral("final")));
    QVERIFY(!FileTypes::isDeclaredExtension(QString()));
    QVERIFY(FileTypes::tableTypeNames().contains(QStringLiteral("disk image")));
}

QTEST_GUILESS_MAIN(TestFileFacts)
#include "tst_filefacts.moc"
