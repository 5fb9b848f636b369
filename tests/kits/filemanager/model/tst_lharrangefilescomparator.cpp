/*
 * Checks how files are put in order under the numbered arrange policies, from the comparison of
 * two names up to placing new items in a sorted set. Tests either build items over real files with
 * known sizes and times, or fill sort keys by hand to reach combinations that files rarely give.
 * Policies 1 to 7 sort ascending and the same numbers plus 20 descending, with ties broken by the
 * hash of the item. The folders-on-top switch and the cache of file facts are shared by the whole
 * process, so cleanup() resets both after each test.
 */
#include "support/TestFolder.h"

#include "filemanager/model/LHArrangeFilesComparator.h"
#include "filemanager/model/LHFileItemOrderedSet.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/model/LHStableHash.h"

#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileFacts.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

using ItemPtr = LHFileURLImageBrowserItemPtr;
using Comparator = LHArrangeFilesComparator;

// Seconds from a fixed moment, so that every date of the fixture is known.
constexpr qint64 Epoch = 1700000000;

struct Entry
{
    const char *name;
    bool isFolder;
    qint64 size;
    qint64 modified; // seconds after Epoch
    qint64 opened;
    // Counted in hours, unlike the two times above: makeFixture() multiplies it by 3600.
    qint64 added;
};

// "gone.txt" is listed in no folder: it has no dates and no size.
constexpr Entry Entries[] = {
    {"Beta", true, 0, 40, 10, 3},     {"doc.rtfd", true, 0, 20, 50, 1},
    {"a2.txt", false, 30, 30, 20, 5}, {"a10.txt", false, 10, 10, 40, 2},
    {"B.md", false, 20, 50, 30, 4},   {"c", false, 5, 60, 60, 6},
};
// It comes last in the ascending date and size orders and first in the descending ones; by name
// and kind it is sorted like any other.
constexpr const char *Gone = "gone.txt";

// Must run after the last write to the file, since writing sets a new modification time. It
// changes a link itself rather than its target, and returns false on failure.
bool setTimes(const QString &path, qint64 opened, qint64 modified)
{
    // The system call takes the access time first and the modification time second.
    const struct timespec times[2] = {{time_t(Epoch + opened), 0}, {time_t(Epoch + modified), 0}};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) ==
        0;
}

QStringList titles(const QList<ItemPtr> &items)
{
    QStringList names;
    for (const ItemPtr &item : items)
        names << Comparator::titleOfKey(item->urlKeyString()).toString();
    return names;
}

// A random key from small value sets, so that equal names, values and hashes meet often.
Comparator::SortKey randomKey(QRandomGenerator &random, QStringList &storage)
{
    // Pairs such as a and A, or 12 and 012, compare as equal, so different names often tie.
    static const QStringList parts = {"a", "A",  "b",   "é", "É", "0", "00",
                                      "7", "12", "012", ".", "-", "z"};
    QString name;
    const int length = random.bounded(4);
    for (int i = 0; i < length; ++i)
        name += parts.at(random.bounded(int(parts.size())));
    // The key is filled from the strings kept here, so the list must live as long as the keys.
    storage << name;
    // Exactly one digit is added, so two keys of the same URL also have the same name.
    storage << QStringLiteral("/k/") + name + QString::number(random.bounded(3));
    Comparator::SortKey key;
    key.text = storage.at(storage.size() - 2);
    key.url = storage.last();
    // An empty name counts as text about half the time, which separates an empty name from a
    // missing one.
    key.hasText = !key.text.isEmpty() || random.bounded(2);
    // The number is set even when the next line says there is none, so the order must hold without
    // relying on it.
    key.value = random.bounded(4);
    key.hasValue = random.bounded(5) != 0;
    // Only four hashes, so many pairs tie here too and must be told apart by what is compared
    // after the hash.
    key.hash = quint64(random.bounded(4));
    key.isLocal = random.bounded(6) != 0;
    key.isFolderNotPackage = random.bounded(3) == 0;
    return key;
}

} // namespace

class TestLHArrangeFilesComparator : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void policyNumbers_data();
    void policyNumbers();
    void namesCompareCaseInsensitivelyAndByNumber_data();
    void namesCompareCaseInsensitivelyAndByNumber();
    void namePrefixesOrderAsTheNames();
    void ordersOfEveryPolicy_data();
    void ordersOfEveryPolicy();
    void timesApartByLessThanAMillisecondStillOrder_data();
    void timesApartByLessThanAMillisecondStillOrder();
    void creationDateOrder_data();
    void creationDateOrder();
    void namesDifferingInCaseAndExtensionsDifferingInCaseGoToTheTieBreak();
    void comparatorKeepsTheSwitchItWasMadeWith();
    void orderIsStrictWeakAndTotal();
    void sameOrderWhateverTheInputOrder();
    void hashIsTheSameInEveryRun();
    void placementFindsTheSortedPlaces();
    void aRewrittenFileSortsByItsNewFactsOnceReadAgain_data();
    void aRewrittenFileSortsByItsNewFactsOnceReadAgain();

private:
    ItemPtr itemNamed(const QString &name) const;
    QList<ItemPtr> makeFixture(bool withDateAdded);

    std::unique_ptr<fixtures::TestFolder> m_dir;
};

void TestLHArrangeFilesComparator::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestLHArrangeFilesComparator::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
}

void TestLHArrangeFilesComparator::cleanup()
{
    // The switch is static, so a row that turned it on would change the order expected by later
    // rows.
    LHFileURLImageBrowserItem::setKeepFoldersOnTopWhenSortingByName(false);
    platform::FileFacts::shared().invalidateAll();
}

// Adds the trailing slash only if a folder is on disk at this moment, so the folder must be made
// before its item. A missing path gives a file URL.
ItemPtr TestLHArrangeFilesComparator::itemNamed(const QString &name) const
{
    const bool isFolder = QFileInfo(m_dir->path(name)).isDir();
    return LHFileURLImageBrowserItem::itemWithFileURL(
        QUrl::fromLocalFile(m_dir->path(name) + (isFolder ? QStringLiteral("/") : QString())));
}

// Makes the files of `Entries`, gives them their times and returns their items plus one for
// `Gone`. Any failure returns an empty list, which the caller must check; only with
// `withDateAdded` can the cause be a file system without user extended attributes.
QList<ItemPtr> TestLHArrangeFilesComparator::makeFixture(bool withDateAdded)
{
    QList<ItemPtr> items;
    for (const Entry &entry : Entries) {
        const QString name = QLatin1String(entry.name);
        if (entry.isFolder) {
            if (!QDir().mkdir(m_dir->path(name)))
                return {};
        } else {
            // Closed at the end of this block, so the bytes are on disk before setTimes() runs; a
            // later flush would overwrite the modification time.
            QFile file(m_dir->path(name));
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(QByteArray(entry.size, 'x')) != entry.size)
                return {};
        }
        if (withDateAdded &&
            !platform::ExtendedAttributes::setValue(
                m_dir->path(name), QLatin1String(platform::FileFacts::DateAddedAttribute),
                platform::FileFacts::formatDateAdded(
                    QDateTime::fromSecsSinceEpoch(Epoch + entry.added * 3600))))
            return {};
        if (!setTimes(m_dir->path(name), entry.opened, entry.modified))
            return {};
        items << itemNamed(name);
    }
    // No file is made for this one, so it has neither size nor dates.
    items << itemNamed(QLatin1String(Gone));
    return items;
}

void TestLHArrangeFilesComparator::policyNumbers_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<bool>("hasComparator");
    QTest::addColumn<bool>("requiresResort");
    QTest::addColumn<bool>("ascending");
    // Numbers outside 1 to 7 and 21 to 27 have no comparator. All but 0 still ask for a new sort,
    // so that answer must not be read as a sign that the policy can sort.
    for (qint64 policy : {0, 8, 20, 28, -1, 1000})
        QTest::addRow("%lld", policy) << policy << false << (policy != 0) << true;
    for (qint64 policy = 1; policy <= 7; ++policy) {
        // Policies 1 and 5 order by name and by extension, which a change of size or dates leaves
        // alone.
        const bool resort = policy != 1 && policy != 5;
        QTest::addRow("%lld", policy) << policy << true << resort << true;
        QTest::addRow("%lld", policy + 20) << policy + 20 << true << resort << false;
    }
}

void TestLHArrangeFilesComparator::policyNumbers()
{
    QFETCH(qint64, policy);
    QFETCH(bool, hasComparator);
    QFETCH(bool, requiresResort);
    QFETCH(bool, ascending);
    const auto comparator = LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(policy);
    QCOMPARE(comparator.has_value(), hasComparator);
    if (comparator)
        QCOMPARE(comparator->isAscending(), ascending);
    QCOMPARE(Comparator::doesPolicyRequireResortWhenMetadataChanges(policy), requiresResort);
    const auto item = LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile("/x/y"));
    item->setArrangeFilesPolicy(policy);
    QCOMPARE(item->doesCurrentArrangeByFilesPolicyRequireResortWhenMetadataChanges(),
             requiresResort);
    // The item must give the same answers through its own policy as the static functions do for
    // the number.
    QCOMPARE(item->comparatorForCurentArrangeFilesPolicy().has_value(), hasComparator);
}

void TestLHArrangeFilesComparator::namesCompareCaseInsensitivelyAndByNumber_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("a2 before a10") << "a2"
                                   << "a10" << -1;
    QTest::newRow("letter case") << "ABC"
                                 << "abc" << 0;
    QTest::newRow("accented case") << "Élan"
                                   << "élan" << 0;
    QTest::newRow("leading zeros") << "file007"
                                   << "file7" << 0;
    // The numbers 9 and 10 decide before the letters after them are looked at.
    QTest::newRow("value before length") << "x9y"
                                         << "x10a" << -1;
    QTest::newRow("prefix first") << "note"
                                  << "note 2" << -1;
    QTest::newRow("digits before letters") << "1"
                                           << "a" << -1;
    // These numbers have 21 digits, more than 64 bits can hold, so runs of digits cannot be
    // compared by parsing them into an integer.
    QTest::newRow("long numbers") << "v123456789012345678901"
                                  << "v123456789012345678902" << -1;
    // The emoji takes two UTF-16 units; both names share it, and the letter after it decides.
    QTest::newRow("beyond the basic plane") << "\U0001F600b"
                                            << "\U0001F600a" << 1;
}

void TestLHArrangeFilesComparator::namesCompareCaseInsensitivelyAndByNumber()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    // The result must be exactly -1, 0 or 1, not merely have the right sign, and swapping the
    // names must negate it.
    QCOMPARE(Comparator::compareNames(a, b), order);
    QCOMPARE(Comparator::compareNames(b, a), -order);
}

void TestLHArrangeFilesComparator::namePrefixesOrderAsTheNames()
{
    // Names that meet at the prefix's edge, in long and zero-led numbers, in folded letters
    // beyond the basic plane and lone surrogates, and in digits beside characters below '0' and
    // above '9'.
    QStringList names = {
        u"file 000123.txt"_qs,
        u"file 123.txt"_qs,
        u"file 0123.tx"_qs,
        u"file 99.txt"_qs,
        u"abcdefghijklmnop"_qs,
        u"abcdefghijklmnopq"_qs,
        u"ABCDEFGHIJKLMNOP1"_qs,
        u"abcdefghijklmno1"_qs,
        u"abcdefghijklmno12"_qs,
        u"abcdefghijklmné"_qs,
        u"abcdefghijklmnoé"_qs,
        u"abcdefghijklmno😀"_qs,
        u"0"_qs,
        u"00"_qs,
        u"000"_qs,
        u"1"_qs,
        u"10"_qs,
        u"9"_qs,
        u"1 "_qs,
        u"1-"_qs,
        u"1:"_qs,
        u"-"_qs,
        u":"_qs,
        u"a"_qs,
        u"A"_qs,
        u"É"_qs,
        u"é"_qs,
        u"ß"_qs,
        u"ss"_qs,
        u"𐐀"_qs,
        u"𐐨"_qs,
        u"𐐀x"_qs,
        QString(QChar(0xD801)),
        QString(QChar(0xDC00)) + u'a',
        u"x"_qs + QString(300, u'7'),
        u"x"_qs + QString(300, u'7') + u'1',
        u"x"_qs + QString(255, u'8'),
        u"x"_qs + QString(256, u'8'),
        u"IMG_20231012_123456.jpg"_qs,
        u"IMG_20231012_123457.jpg"_qs,
        u"IMG_20231012_1234567.jpg"_qs,
    };
    static const QStringList parts = {u"a"_qs,  u"A"_qs, u"é"_qs,      u"É"_qs,   u"0"_qs,
                                      u"00"_qs, u"7"_qs, u"12"_qs,     u"012"_qs, u"."_qs,
                                      u"-"_qs,  u" "_qs, u"z"_qs,      u"ß"_qs,   u"9999999999"_qs,
                                      u"𐐀"_qs,  u"𐐨"_qs, u"abcdefg"_qs};
    // A fixed seed gives the same names in every run, so a failure can be repeated.
    QRandomGenerator random(5);
    for (int i = 0; i < 400; ++i) {
        QString name;
        for (int part = 1 + random.bounded(8); part > 0; --part)
            name += parts.at(random.bounded(int(parts.size())));
        names << name;
    }
    for (const bool descending : {false, true}) {
        // Policy 21 is the descending form of policy 1, so the prefix must be right in both
        // directions.
        const auto comparator = Comparator::forPolicy(descending ? 21 : 1, false);
        std::vector<Comparator::SortKey> plain;
        std::vector<Comparator::SortKey> prefixed;
        for (const QString &name : std::as_const(names)) {
            Comparator::SortKey key;
            key.text = name;
            key.url = name;
            key.hasText = true;
            // Copied before the prefix is added, so both lists hold the same names and differ only
            // in the prefix.
            plain.push_back(key);
            comparator->addNamePrefix(key);
            // Shows that a prefix was really stored; otherwise the comparison below would only
            // test the plain path against itself.
            QVERIFY(key.namePrefixLength > 0);
            prefixed.push_back(key);
        }
        for (size_t i = 0; i < plain.size(); ++i) {
            for (size_t j = 0; j < plain.size(); ++j) {
                // The plain keys give the right answer. The prefix is only a shortcut, so it must
                // agree both against another prefix and against a key without one.
                const int expected = comparator->compareKeys(plain[i], plain[j]);
                if (comparator->compareKeys(prefixed[i], prefixed[j]) != expected ||
                    comparator->compareKeys(prefixed[i], plain[j]) != expected)
                    QFAIL(qPrintable(names.at(qsizetype(i)) + u" | "_qs + names.at(qsizetype(j))));
            }
        }
    }
}

void TestLHArrangeFilesComparator::ordersOfEveryPolicy_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<bool>("foldersOnTop");
    // Names in order; names joined by "|" have equal keys and follow the URL hash.
    QTest::addColumn<QStringList>("expected");
    // Digits compare as numbers, so a2 comes before a10; letter case is ignored, and the period
    // puts B.md before Beta.
    const QStringList byName = {"a2.txt", "a10.txt", "B.md", "Beta", "c", "doc.rtfd", "gone.txt"};
    QStringList reversed = byName;
    std::reverse(reversed.begin(), reversed.end());
    QTest::newRow("1 name") << qint64(1) << false << byName;
    // Only Beta moves up: doc.rtfd is a folder on disk but counts as a package and stays among the
    // files.
    QTest::newRow("1 name, folders on top")
        << qint64(1) << true
        << QStringList {"Beta", "a2.txt", "a10.txt", "B.md", "c", "doc.rtfd", "gone.txt"};
    QTest::newRow("21 name") << qint64(21) << false << reversed;
    // Descending order keeps the folder on top and reverses only the rest.
    QTest::newRow("21 name, folders on top")
        << qint64(21) << true
        << QStringList {"Beta", "gone.txt", "doc.rtfd", "c", "B.md", "a10.txt", "a2.txt"};
    // The modification times 10, 20, 30, 40, 50 and 60 in turn; the item without a date follows
    // them.
    QTest::newRow("2 modified") << qint64(2) << false
                                << QStringList {"a10.txt", "doc.rtfd", "a2.txt",  "Beta",
                                                "B.md",    "c",        "gone.txt"};
    // The switch is on here, yet Beta keeps its place by date, because the switch acts on sorting
    // by name only.
    QTest::newRow("22 modified") << qint64(22) << true
                                 << QStringList {"gone.txt", "c",        "B.md",   "Beta",
                                                 "a2.txt",   "doc.rtfd", "a10.txt"};
    QTest::newRow("4 last opened")
        << qint64(4) << false
        << QStringList {"Beta", "a2.txt", "B.md", "a10.txt", "doc.rtfd", "c", "gone.txt"};
    QTest::newRow("24 last opened")
        << qint64(24) << false
        << QStringList {"gone.txt", "c", "doc.rtfd", "a10.txt", "B.md", "a2.txt", "Beta"};
    // Kind goes by extension: none first, then md, rtfd and txt. The folder Beta ties with the
    // file c, as neither has one.
    QTest::newRow("5 kind") << qint64(5) << false
                            << QStringList {"Beta|c", "B.md", "doc.rtfd",
                                            "a2.txt|a10.txt|gone.txt"};
    QTest::newRow("25 kind") << qint64(25) << true
                             << QStringList {"a2.txt|a10.txt|gone.txt", "doc.rtfd", "B.md",
                                             "Beta|c"};
    // Both folders tie ahead of the 5-byte file, so the space a folder takes on disk plays no
    // part. An unknown size is not 0: gone.txt comes last.
    QTest::newRow("6 size") << qint64(6) << false
                            << QStringList {"Beta|doc.rtfd", "c",      "a10.txt",
                                            "B.md",          "a2.txt", "gone.txt"};
    QTest::newRow("26 size") << qint64(26) << true
                             << QStringList {"gone.txt", "a2.txt", "B.md",
                                             "a10.txt",  "c",      "Beta|doc.rtfd"};
    QTest::newRow("7 added") << qint64(7) << false
                             << QStringList {"doc.rtfd", "a10.txt", "Beta",    "B.md",
                                             "a2.txt",   "c",       "gone.txt"};
    QTest::newRow("27 added") << qint64(27) << false
                              << QStringList {"gone.txt", "c",       "a2.txt",  "B.md",
                                              "Beta",     "a10.txt", "doc.rtfd"};
}

void TestLHArrangeFilesComparator::ordersOfEveryPolicy()
{
    QFETCH(qint64, policy);
    QFETCH(bool, foldersOnTop);
    QFETCH(QStringList, expected);
    // True for 7 and 27, the two orders that need the date-added attribute.
    const bool byDateAdded = policy % 20 == 7;
    QList<ItemPtr> items = makeFixture(byDateAdded);
    // Skipped only when the attribute was asked for; in every other case an empty fixture is a
    // real failure.
    if (items.isEmpty() && byDateAdded)
        QSKIP("the temporary folder keeps no user extended attributes");
    QVERIFY(!items.isEmpty());
    LHFileURLImageBrowserItem::setKeepFoldersOnTopWhenSortingByName(foldersOnTop);
    const auto comparator = LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(policy);
    QVERIFY(comparator);

    // Equal keys follow the URL hash: smaller first ascending, larger first descending.
    QStringList order;
    for (const QString &group : expected) {
        // These are new items of the same paths. The hash follows from the path, so they order
        // just as the fixture's items do.
        QList<ItemPtr> tied;
        for (const QString &name : group.split(QLatin1Char('|')))
            tied << itemNamed(name);
        // Mirrors the tie-break, so the expected order is known although the folder's path, and
        // with it the hashes, differs from run to run.
        std::sort(tied.begin(), tied.end(), [&](const ItemPtr &a, const ItemPtr &b) {
            return comparator->isAscending() ? a->hash() < b->hash() : a->hash() > b->hash();
        });
        order << titles(tied);
    }
    std::reverse(items.begin(), items.end());
    comparator->sortItems(items);
    QCOMPARE(titles(items), order);
}

void TestLHArrangeFilesComparator::timesApartByLessThanAMillisecondStillOrder_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::newRow("2 modified") << qint64(2);
    QTest::newRow("22 modified") << qint64(22);
    QTest::newRow("4 last opened") << qint64(4);
    QTest::newRow("24 last opened") << qint64(24);
}

void TestLHArrangeFilesComparator::timesApartByLessThanAMillisecondStillOrder()
{
    QFETCH(qint64, policy);
    // Names whose URL hashes disagree with their times somewhere: a tie would show.
    const QStringList names = {"first", "second", "third", "fourth", "fifth"};
    QList<ItemPtr> items;
    for (qsizetype i = 0; i < names.size(); ++i) {
        QFile file(m_dir->path(names.at(i)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Five stamps from 0 to 0.4 ms all fall in one millisecond, so comparing whole
        // milliseconds would make every pair tie.
        const struct timespec time = {time_t(Epoch), long(i * 100000)}; // 0.1 ms apart
        const struct timespec times[2] = {time, time};
        QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(m_dir->path(names.at(i))).constData(), times,
                          AT_SYMLINK_NOFOLLOW) == 0);
        // Reads the time back, because a file system with coarser stamps would round these
        // together and the test would prove nothing.
        if (platform::FileFacts::read(m_dir->path(names.at(i))).modificationTime.sinceEpoch() !=
            std::chrono::seconds(Epoch) + std::chrono::nanoseconds(time.tv_nsec))
            QSKIP("the temporary folder's file system keeps coarser times");
        // Put in front, so the list starts with the latest time first and an ascending sort has
        // work to do.
        items.prepend(itemNamed(names.at(i)));
    }
    const auto comparator = LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(policy);
    comparator->sortItems(items);
    QStringList expected = names;
    if (!comparator->isAscending())
        std::reverse(expected.begin(), expected.end());
    QCOMPARE(titles(items), expected);
}

void TestLHArrangeFilesComparator::creationDateOrder_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::newRow("3") << qint64(3);
    QTest::newRow("23") << qint64(23);
}

void TestLHArrangeFilesComparator::creationDateOrder()
{
    QFETCH(qint64, policy);
    // Birth times cannot be set: the order must follow the times the file system reports.
    QList<ItemPtr> items = makeFixture(false);
    QVERIFY(!items.isEmpty());
    const auto comparator = LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(policy);
    comparator->sortItems(items);
    // Read straight from the file system instead of through the item, so the check does not lean
    // on the facts the sort used.
    const auto born = [](const ItemPtr &item) {
        return platform::FileFacts::read(item->factsPath()).birthTime.toDateTime();
    };
    if (policy == 3)
        QVERIFY(!born(items.last()).isValid()); // the undated item comes last
    else
        QVERIFY(!born(items.first()).isValid());
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QDateTime a = born(items.at(i - 1));
        const QDateTime b = born(items.at(i));
        // Files made in quick succession may share a birth time, so equal neighbours are allowed,
        // and items without one are passed over.
        if (a.isValid() && b.isValid())
            QVERIFY(policy == 3 ? a <= b : a >= b);
    }
}

void TestLHArrangeFilesComparator::namesDifferingInCaseAndExtensionsDifferingInCaseGoToTheTieBreak()
{
    for (const char *name : {"Read.me", "read.me", "x.txt", "y.TXT"}) {
        QFile file(m_dir->path(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const ItemPtr upper = itemNamed(QStringLiteral("Read.me"));
    const ItemPtr lower = itemNamed(QStringLiteral("read.me"));
    // The two names compare as equal, so the smaller hash must come first.
    const int byHash = upper->hash() < lower->hash() ? -1 : 1;
    QCOMPARE(LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(1)->compare(*upper, *lower),
             byHash);
    // The tie-break turns round too, which makes descending order the exact reverse of ascending.
    QCOMPARE(
        LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(21)->compare(*upper, *lower),
        -byHash);
    const ItemPtr x = itemNamed(QStringLiteral("x.txt"));
    const ItemPtr y = itemNamed(QStringLiteral("y.TXT"));
    // The extensions txt and TXT are one kind, so the names x and y play no part and the hash
    // decides.
    QCOMPARE(LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(5)->compare(*x, *y),
             x->hash() < y->hash() ? -1 : 1);
}

void TestLHArrangeFilesComparator::comparatorKeepsTheSwitchItWasMadeWith()
{
    QVERIFY(QDir().mkdir(m_dir->path(QStringLiteral("zeta"))));
    QFile file(m_dir->path(QStringLiteral("alpha")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const ItemPtr folder = itemNamed(QStringLiteral("zeta"));
    const ItemPtr alpha = itemNamed(QStringLiteral("alpha"));
    // Made before the switch is turned on and must keep the old setting, so a change of the switch
    // cannot alter the order of a comparator already in use.
    const auto mixed = LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(1);
    LHFileURLImageBrowserItem::setKeepFoldersOnTopWhenSortingByName(true);
    const auto onTop = LHFileURLImageBrowserItem::comparatorForArrangeFilesPolicy(1);
    QCOMPARE(mixed->compare(*alpha, *folder), -1);
    // Now the folder zeta comes before the file alpha, the reverse of the order by name.
    QCOMPARE(onTop->compare(*alpha, *folder), 1);
}

// Tries each pair and triple of 70 random keys under all 14 policies, with the switch off and on.
// Sorting algorithms rely on these laws: an order that is not transitive can give a different
// result for each input order, or undefined behaviour in std::sort.
void TestLHArrangeFilesComparator::orderIsStrictWeakAndTotal()
{
    QRandomGenerator random(7);
    for (qint64 policy : {1, 2, 3, 4, 5, 6, 7, 21, 22, 23, 24, 25, 26, 27}) {
        for (bool onTop : {false, true}) {
            const auto comparator = Comparator::forPolicy(policy, onTop);
            QStringList storage;
            // Room for more than the 140 strings that 70 keys add, so the list does not reallocate
            // while the keys are being made.
            storage.reserve(400);
            std::vector<Comparator::SortKey> keys;
            for (int i = 0; i < 70; ++i)
                keys.push_back(randomKey(random, storage));
            for (const auto &a : keys) {
                QCOMPARE(comparator->compareKeys(a, a), 0);
                for (const auto &b : keys) {
                    const int ab = comparator->compareKeys(a, b);
                    // Swapping the arguments must negate the result, which also means that if one
                    // order is a tie, so is the other.
                    QCOMPARE(comparator->compareKeys(b, a), -ab);
                    // Only keys of the same URL are equal.
                    if (ab == 0)
                        QVERIFY(a.url == b.url && a.isLocal == b.isLocal);
                    for (const auto &c : keys) {
                        // If a comes before b and b before c, then a must come before c.
                        if (ab < 0 && comparator->compareKeys(b, c) < 0)
                            QVERIFY2(comparator->compareKeys(a, c) < 0,
                                     qPrintable(QStringLiteral("policy %1").arg(policy)));
                    }
                }
            }
        }
    }
}

void TestLHArrangeFilesComparator::sameOrderWhateverTheInputOrder()
{
    QList<ItemPtr> items;
    QRandomGenerator random(11);
    for (int i = 0; i < 500; ++i) {
        const QString name = QStringLiteral("%1%2.%3")
                                 .arg(random.bounded(2) ? "File" : "file")
                                 .arg(random.bounded(60))
                                 .arg(random.bounded(2) ? "txt" : "TXT");
        // The index at the end makes each path different, so no two items are the same file.
        items << LHFileURLImageBrowserItem::itemWithFileURL(
            QUrl::fromLocalFile("/o/" + name + QString::number(i)));
    }
    // Orders by name and kind, which can be worked out from the path; the test makes none of these
    // files.
    for (qint64 policy : {1, 5, 21, 25}) {
        const auto comparator = Comparator::forPolicy(policy, false);
        QList<ItemPtr> first = items;
        QList<ItemPtr> second = items;
        std::shuffle(second.begin(), second.end(), std::mt19937(3));
        comparator->sortItems(first);
        comparator->sortItems(second);
        // Because no two items compare as equal, there is just one sorted order, and it cannot
        // depend on how the list was shuffled.
        QCOMPARE(titles(first), titles(second));
    }
}

void TestLHArrangeFilesComparator::hashIsTheSameInEveryRun()
{
    // Fixed values (FNV-1a over the UTF-8 bytes, then mixed): a change here reorders every
    // folder whose items tie.
    QCOMPARE(lhfmk_stableHashOfString(u"/home/user/a.txt"), 0x81a220c67c9ef333ULL);
    QCOMPARE(lhfmk_stableHashOfString(u"/é"), 0xdb20d4974ef2f23bULL);
    // An item hashes its local path, not the URL text with its scheme.
    QCOMPARE(
        LHFileURLImageBrowserItem::itemWithFileURL(QUrl::fromLocalFile("/home/user/a.txt"))->hash(),
        lhfmk_stableHashOfString(u"/home/user/a.txt"));
    QVERIFY(lhfmk_stableHashOfString(u"/é") != lhfmk_stableHashOfString(u"/e"));
}

void TestLHArrangeFilesComparator::placementFindsTheSortedPlaces()
{
    const auto comparator = Comparator::forPolicy(1, false);
    QList<ItemPtr> all;
    // 7 and 300 have no common factor, so i * 7 % 300 gives each number from 0 to 299 once, in
    // mixed order: 0, 7, 14 and so on.
    for (int i = 0; i < 300; ++i)
        all << LHFileURLImageBrowserItem::itemWithFileURL(
            QUrl::fromLocalFile(QStringLiteral("/p/n%1").arg(i * 7 % 300)));
    QList<ItemPtr> sorted = all;
    comparator->sortItems(sorted);
    LHFileItemOrderedSet set;
    QList<ItemPtr> arrivals;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        // Every third item is held back, 100 in all. The other 200 are appended in sorted order,
        // since the set must be sorted before places are looked up in it.
        if (i % 3 == 0)
            arrivals << sorted.at(i);
        else
            set.append(sorted.at(i));
    }
    // The arrivals are handed over in reverse, so placing them must not depend on their order.
    std::reverse(arrivals.begin(), arrivals.end());
    // The first sorted item was held back, so this asks where an absent item would go.
    QCOMPARE(comparator->insertionIndex(set, *sorted.first()), 0);
    comparator->placeItems(set, arrivals);
    QCOMPARE(titles(set.toList()), titles(sorted));
    // Once all are placed, an item's index in the set is its index in the sorted list.
    QCOMPARE(comparator->indexOfItemInSortedSet(set, *sorted.at(120)), 120);
}

void TestLHArrangeFilesComparator::aRewrittenFileSortsByItsNewFactsOnceReadAgain_data()
{
    QTest::addColumn<qint64>("policy");
    QTest::addColumn<bool>("folder");
    // Read again by a new item of the path, as the folder listed again makes, instead of by the
    // old item once it is told that its file changed.
    QTest::addColumn<bool>("listedAgain");
    // In each row `changing` starts behind `steady` in date and size and ends ahead of it, so a
    // correct new read reverses the comparison.
    QTest::newRow("date modified, file") << qint64(2) << false << false;
    QTest::newRow("date modified, folder") << qint64(2) << true << false;
    QTest::newRow("size, file") << qint64(6) << false << false;
    QTest::newRow("date modified descending, file") << qint64(22) << false << false;
    QTest::newRow("date modified, file listed again") << qint64(2) << false << true;
    QTest::newRow("size, file listed again") << qint64(6) << false << true;
    QTest::newRow("date modified descending, folder listed again") << qint64(22) << true << true;
}

void TestLHArrangeFilesComparator::aRewrittenFileSortsByItsNewFactsOnceReadAgain()
{
    QFETCH(qint64, policy);
    QFETCH(bool, folder);
    QFETCH(bool, listedAgain);
    const QString changing = m_dir->path(QStringLiteral("changing"));
    const QString steady = m_dir->path(QStringLiteral("steady"));
    if (folder)
        QVERIFY(QDir().mkdir(changing));
    else
        QVERIFY(QFile(changing).open(QIODevice::WriteOnly));
    QFile steadyFile(steady);
    QVERIFY(steadyFile.open(QIODevice::WriteOnly));
    QCOMPARE(steadyFile.write(QByteArray(10, 'x')), 10);
    steadyFile.close();
    // Set after both files are written and closed. The change later moves this time from 0 to
    // 2000, past the 1000 of `steady`.
    QVERIFY(setTimes(changing, 0, 0));
    QVERIFY(setTimes(steady, 0, 1000));

    const auto comparator = Comparator::forPolicy(policy, false);
    QVERIFY(comparator);
    // The smaller value comes first when ascending, so -1; descending gives 1.
    const int before = comparator->isAscending() ? -1 : 1;
    const ItemPtr changingItem = itemNamed(QStringLiteral("changing"));
    const ItemPtr steadyItem = itemNamed(QStringLiteral("steady"));
    // This first comparison also makes the items read and keep their facts, which the checks after
    // the rewrite depend on.
    QCOMPARE(comparator->compare(*changingItem, *steadyItem), before);

    // The file grows from 0 to 100 bytes, past the 10 of `steady`. It is closed at the end of the
    // block, before the time is set, as a later flush would change the time again.
    if (!folder) {
        QFile file(changing);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(100, 'x')), 100);
    }
    QVERIFY(setTimes(changing, 0, 2000));
    // Keys come from the cached facts until the item is told its file changed.
    QCOMPARE(comparator->compare(*changingItem, *steadyItem), before);
    if (listedAgain) {
        // What the old item read is its own: a new item of the path takes the file as it is now.
        QCOMPARE(comparator->compare(*itemNamed(QStringLiteral("changing")), *steadyItem), -before);
        // Reading through the new item must not refresh the old one, which goes on sorting by what
        // it read first.
        QCOMPARE(comparator->compare(*changingItem, *steadyItem), before);
        return;
    }
    // Drops what the old item has kept, so the next comparison reads the file as it is now.
    changingItem->invalidateCachedFacts();
    QCOMPARE(comparator->compare(*changingItem, *steadyItem), -before);
}

QTEST_GUILESS_MAIN(TestLHArrangeFilesComparator)
#include "tst_lharrangefilescomparator.moc"
