/*
 * Checks that bookmark data leads back to the file or folder it was made for, or fails with the
 * right error. Data is made in a kept and a compact form, the disk is changed by a rename,
 * replacement or deletion, and the data is then resolved to a URL and a stale flag. The batch
 * writer and resolver are held against the one-at-a-time calls, item by item. Damaged data is
 * built by hand from a property list or from raw bytes. Bookmarks must be made before the disk
 * changes, because they record the item as it was at that moment.
 */
#include "support/TestFolder.h"

#include "platform/archives/PropertyList.h"
#include "platform/files/Bookmark.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace platform;

namespace {

// Both forms of data must lead to the same item: the kept one and the compact in-process one.
QByteArray bookmarkData(bool compact, const QUrl &url, Error *error = nullptr)
{
    // Both calls share one signature, so a test can switch forms by its compact column alone.
    return compact ? Bookmark::compactBookmarkDataForURL(url, error)
                   : Bookmark::bookmarkDataForURL(url, error);
}

// Each row of `addRows` once per form, the compact one marked in its name.
template<typename AddRows>
void inBothForms(AddRows addRows)
{
    // This column is added after those of the caller, so each row must stream its compact value
    // last. The caller's own columns have to be in place before this runs.
    QTest::addColumn<bool>("compact");
    for (const bool compact : {false, true})
        addRows(compact, compact ? QStringLiteral(" (compact)") : QString());
}

} // namespace

class TestBookmark : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void resolves_data();
    void resolves();
    void goneItemsFail_data();
    void goneItemsFail();
    void creationErrors();
    void writerMakesTheSameDataAsOneAtATime();
    void resolverAnswersAsOneAtATime();
    void damagedData_data();
    void damagedData();

private:
    // Replaced by init(), which destroys the folder of the row before.
    std::unique_ptr<fixtures::TestFolder> m_dir;
};

// Qt Test runs this before each data row, not just once per function, so a row may rename or
// delete what it likes without spoiling the next.
void TestBookmark::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
    QVERIFY(m_dir->file(QStringLiteral("a.txt"), "x"));
    QVERIFY(m_dir->file(QStringLiteral("Folder/Inner/b.txt"), "x"));
}

void TestBookmark::resolves_data()
{
    // The item bookmarked, what happens to it, and where the bookmark should then lead.
    QTest::addColumn<QString>("bookmarked");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("stale");

    // Seven cases in two forms make fourteen rows. An empty change leaves the disk alone, and
    // stale is expected just where something was changed.
    inBothForms([](bool compact, const QString &form) {
        QTest::newRow(qPrintable(QStringLiteral("file unchanged") + form))
            << "a.txt"
            << ""
            << "a.txt" << false << compact;
        QTest::newRow(qPrintable(QStringLiteral("folder keeps its slash") + form))
            << "Folder/"
            << ""
            << "Folder/" << false << compact;
        // Bookmarked without a slash, the folder is still answered with one: the form follows what
        // is on disk, not the URL given.
        QTest::newRow(qPrintable(QStringLiteral("folder gains its slash") + form))
            << "Folder"
            << ""
            << "Folder/" << false << compact;
        // The old path is gone here, so the answer can come only from the recorded identity,
        // looked up in the same folder.
        QTest::newRow(qPrintable(QStringLiteral("file renamed") + form))
            << "a.txt"
            << "rename a.txt c.txt"
            << "c.txt" << true << compact;
        QTest::newRow(qPrintable(QStringLiteral("folder renamed") + form))
            << "Folder/"
            << "rename Folder Other"
            << "Other/" << true << compact;
        // Here the path still exists but names another inode. The path wins, and the stale flag
        // tells the caller that the item is not the one recorded.
        QTest::newRow(qPrintable(QStringLiteral("file replaced") + form))
            << "a.txt"
            << "replace a.txt"
            << "a.txt" << true << compact;
        // The newcomer is a plain file, so the expected path loses the slash that the bookmark was
        // made with.
        QTest::newRow(qPrintable(QStringLiteral("folder replaced by a file") + form))
            << "Folder/Inner/"
            << "replace Folder/Inner"
            << "Folder/Inner" << true << compact;
    });
}

void TestBookmark::resolves()
{
    QFETCH(QString, bookmarked);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QFETCH(bool, stale);
    QFETCH(bool, compact);

    Error error;
    const QByteArray data =
        bookmarkData(compact, QUrl::fromLocalFile(m_dir->path(bookmarked)), &error);
    QVERIFY2(!data.isEmpty(), qPrintable(error.localizedDescription()));

    // "rename a.txt c.txt" splits into three words, the verb first. With no change the list is
    // empty, and value(0) gives a null string that matches neither branch, where at(0) would
    // assert.
    const QStringList words = change.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.value(0) == QLatin1String("rename")) {
        QVERIFY(QDir().rename(m_dir->path(words.at(1)), m_dir->path(words.at(2))));
    } else if (words.value(0) == QLatin1String("replace")) {
        // The newcomer exists before the old item goes, so it cannot reuse its inode.
        QVERIFY(m_dir->file(QStringLiteral("newcomer"), "x"));
        // QFile::remove does not delete folders, so the kind of the old item picks the call.
        QVERIFY(QFileInfo(m_dir->path(words.at(1))).isDir()
                    ? QDir(m_dir->path(words.at(1))).removeRecursively()
                    : QFile::remove(m_dir->path(words.at(1))));
        // QDir::rename does not overwrite, which is why the old item had to be removed first.
        QVERIFY(QDir().rename(m_dir->path(QStringLiteral("newcomer")), m_dir->path(words.at(1))));
    }

    // Starts as the opposite of what is expected, so a resolve that leaves the flag untouched
    // fails the comparison.
    bool isStale = !stale;
    const QUrl url = Bookmark::URLByResolvingBookmarkData(data, &isStale, &error);
    QCOMPARE(url, QUrl::fromLocalFile(m_dir->path(expected)));
    // Checked on its own because the slash is how the URL tells a folder from a file.
    QCOMPARE(url.toString().endsWith(QLatin1Char('/')), expected.endsWith(QLatin1Char('/')));
    QCOMPARE(isStale, stale);

    // A fresh bookmark of the answer is not stale.
    if (stale) {
        const QByteArray renewed = bookmarkData(compact, url, &error);
        QCOMPARE(Bookmark::URLByResolvingBookmarkData(renewed, &isStale, &error), url);
        QVERIFY(!isStale);
    }
}

void TestBookmark::goneItemsFail_data()
{
    // removed names what is deleted and movedTo where the bookmarked item goes; each row fills one
    // of them and leaves the other empty.
    QTest::addColumn<QString>("bookmarked");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("movedTo");

    inBothForms([](bool compact, const QString &form) {
        QTest::newRow(qPrintable(QStringLiteral("file deleted") + form)) << "a.txt"
                                                                         << "a.txt"
                                                                         << "" << compact;
        // The item still exists with the same inode, but in another folder. Resolving must report
        // it gone, which marks the limit of the search that finds a renamed file.
        QTest::newRow(qPrintable(QStringLiteral("file moved to another folder") + form))
            << "a.txt"
            << ""
            << "Folder/a.txt" << compact;
        // Not just the item but the folder it would be looked for in is missing.
        QTest::newRow(qPrintable(QStringLiteral("its folder deleted") + form))
            << "Folder/Inner/b.txt"
            << "Folder"
            << "" << compact;
        // Folder/Inner moves up to Inner. Its former parent Folder is still there, so the search
        // has a place to look and must find nothing.
        QTest::newRow(qPrintable(QStringLiteral("folder moved away") + form)) << "Folder/Inner/"
                                                                              << ""
                                                                              << "Inner" << compact;
    });
}

void TestBookmark::goneItemsFail()
{
    QFETCH(QString, bookmarked);
    QFETCH(QString, removed);
    QFETCH(QString, movedTo);
    QFETCH(bool, compact);

    // Made before the removal or move, while the item can still be recorded.
    const QByteArray data = bookmarkData(compact, QUrl::fromLocalFile(m_dir->path(bookmarked)));
    QVERIFY(!data.isEmpty());
    if (!removed.isEmpty()) {
        QVERIFY(QFileInfo(m_dir->path(removed)).isDir()
                    ? QDir(m_dir->path(removed)).removeRecursively()
                    : QFile::remove(m_dir->path(removed)));
    }
    if (!movedTo.isEmpty())
        QVERIFY(QDir().rename(m_dir->path(bookmarked), m_dir->path(movedTo)));

    Error error;
    // Starts as true, so the check at the end proves that a failed resolve sets it to false.
    bool isStale = true;
    QVERIFY(Bookmark::URLByResolvingBookmarkData(data, &isStale, &error).isEmpty());
    QVERIFY(error.is(CocoaErrorDomain, FileNoSuchFileError));
    // The error carries the path as bookmarked, not the new place, and without a trailing slash:
    // "Folder/Inner/" is reported as ".../Folder/Inner".
    QCOMPARE(error.userInfo().value(QString::fromLatin1(FilePathErrorKey)).toString(),
             QDir::cleanPath(m_dir->path(bookmarked)));
    QVERIFY(!isStale);
}

// An item that cannot be bookmarked gives null data and an error. For a URL that is no file, just
// the presence of an error is checked, not its code.
void TestBookmark::creationErrors()
{
    Error error;
    QVERIFY(Bookmark::bookmarkDataForURL(
                QUrl::fromLocalFile(m_dir->path(QStringLiteral("missing"))), &error)
                .isNull());
    QVERIFY(error.is(CocoaErrorDomain, FileNoSuchFileError));

    // Cleared so that the error of the missing file cannot satisfy the next check.
    error = Error();
    QVERIFY(Bookmark::bookmarkDataForURL(QUrl(QStringLiteral("https://example.org/")), &error)
                .isNull());
    QVERIFY(!error.isNull());

    // A plain file URL that never came from a bookmark is accepted here too.
    QVERIFY(Bookmark::startAccessingSecurityScopedResource(
        QUrl::fromLocalFile(m_dir->path(QStringLiteral("a.txt")))));
}

// The writer holds the folder of the items before open: every item must still be the one its
// own path names, whichever folder the items before were in, and fail as it would alone.
void TestBookmark::writerMakesTheSameDataAsOneAtATime()
{
    // Shares its name with the a.txt made by init(), so a writer still holding the wrong folder
    // would record the wrong item.
    QVERIFY(m_dir->file(QStringLiteral("Other/a.txt"), "y"));
    QVERIFY(
        QFile::link(m_dir->path(QStringLiteral("Folder")), m_dir->path(QStringLiteral("link"))));
    // The target does not exist, so bookmarking this link works only if the link itself is looked
    // at.
    QVERIFY(QFile::link(m_dir->path(QStringLiteral("nowhere")),
                        m_dir->path(QStringLiteral("dangling"))));
    // Order matters: neighbours mostly lie in different folders, so the writer has to change the
    // one it holds. Failing items stand between good ones, and a.txt comes first and again last,
    // after the root and a URL that is no file.
    const QList<QUrl> urls {
        m_dir->url(QStringLiteral("a.txt")),
        // The same name in another folder is another item.
        m_dir->url(QStringLiteral("Other/a.txt")),
        m_dir->url(QStringLiteral("missing")),
        m_dir->url(QStringLiteral("Folder/Inner/b.txt")),
        m_dir->url(QStringLiteral("Folder/Inner")),
        // Links are their own items; one to a folder leads to it as a folder.
        m_dir->url(QStringLiteral("link")),
        m_dir->url(QStringLiteral("dangling")),
        // Not clean, under a gone folder, at the root, not a file.
        QUrl::fromLocalFile(m_dir->path(QStringLiteral("Folder/../a.txt"))),
        m_dir->url(QStringLiteral("gone/a.txt")),
        QUrl::fromLocalFile(QStringLiteral("/")),
        QUrl(QStringLiteral("https://example.org/a.txt")),
        m_dir->url(QStringLiteral("a.txt")),
    };
    // One writer for the whole list, since what it keeps from one item to the next is what is
    // being tested.
    CompactBookmarkWriter writer;
    for (const QUrl &url : urls) {
        Error alone;
        Error written;
        // The single call is the reference for both data and error. On success both errors are
        // expected to be equally empty.
        const QByteArray expected = Bookmark::compactBookmarkDataForURL(url, &alone);
        QCOMPARE(writer.dataForURL(url, &written), expected);
        QCOMPARE(written.domain(), alone.domain());
        QCOMPARE(written.code(), alone.code());
        QCOMPARE(written.localizedDescription(), alone.localizedDescription());
        // Both refused this item alike, so there is nothing to resolve.
        if (expected.isEmpty())
            continue;
        bool isStale = true;
        Error error;
        const QUrl resolved = Bookmark::URLByResolvingBookmarkData(expected, &isStale, &error);
        QVERIFY2(!resolved.isEmpty(), qPrintable(url.toString()));
        QVERIFY(!isStale);
    }
}

// The resolver holds the folder of the items before open: each bookmark must still lead where it
// leads alone, and what the resolver tells of the item must be the item it answered.
void TestBookmark::resolverAnswersAsOneAtATime()
{
    // A second a.txt, so that an answer from the wrong folder would show as a wrong path.
    QVERIFY(m_dir->file(QStringLiteral("Other/a.txt"), "y"));
    for (const char *name : {"renamed", "replaced", "deleted"})
        QVERIFY(m_dir->file(QLatin1String(name), "x"));
    QVERIFY(
        QFile::link(m_dir->path(QStringLiteral("Folder")), m_dir->path(QStringLiteral("link"))));
    // The bookmarks alternate between folders and between items that will stay, move, be replaced
    // or vanish, so each answer follows one of another kind.
    QList<QByteArray> data;
    for (const char *name : {"a.txt", "renamed", "Other/a.txt", "replaced", "Folder", "deleted",
                             "link", "Folder/Inner/b.txt"})
        data.append(Bookmark::compactBookmarkDataForURL(m_dir->url(QLatin1String(name))));
    // One bookmark in the kept form, which the resolver must take among the compact ones.
    data.append(Bookmark::bookmarkDataForURL(m_dir->url(QStringLiteral("Other/a.txt"))));
    // Five bytes of magic and 16 of identity but no path: 21 bytes, so it passes the check for
    // emptiness below and then has to fail in both resolvers alike.
    data.append(QByteArray("qbbm\x01", 5) + QByteArray(16, '\x01'));
    for (const QByteArray &bookmark : std::as_const(data))
        QVERIFY(!bookmark.isEmpty());

    // The disk changes only now that all bookmarks are made, and before either way of resolving
    // runs, so both see the same state.
    QVERIFY(QDir().rename(m_dir->path(QStringLiteral("renamed")),
                          m_dir->path(QStringLiteral("new name"))));
    // Made while "replaced" still exists, so the two cannot share an inode number.
    QVERIFY(m_dir->file(QStringLiteral("newcomer"), "x"));
    QVERIFY(QFile::remove(m_dir->path(QStringLiteral("replaced"))));
    QVERIFY(QDir().rename(m_dir->path(QStringLiteral("newcomer")),
                          m_dir->path(QStringLiteral("replaced"))));
    QVERIFY(QFile::remove(m_dir->path(QStringLiteral("deleted"))));

    // Kept across the loop on purpose: a fresh resolver for each bookmark would have no folder
    // left over to confuse.
    CompactBookmarkResolver resolver;
    for (const QByteArray &bookmark : std::as_const(data)) {
        bool staleAlone = false;
        Error alone;
        const QUrl expected = Bookmark::URLByResolvingBookmarkData(bookmark, &staleAlone, &alone);
        // Set to the opposite of the reference, so the resolver has to write the flag, on failure
        // as well.
        bool stale = !staleAlone;
        Error error;
        // The word struct is needed because a function named stat hides the type.
        struct stat facts = {};
        QCOMPARE(resolver.URLByResolvingBookmarkData(bookmark, &stale, &error, &facts), expected);
        QCOMPARE(stale, staleAlone);
        QCOMPARE(error.code(), alone.code());
        QCOMPARE(error.localizedDescription(), alone.localizedDescription());
        // Without an answer there is no item whose facts could be compared.
        if (expected.isEmpty())
            continue;
        struct stat there = {};
        // The item itself, a link too, as a path without its trailing slash names it.
        QCOMPARE(
            ::lstat(QFile::encodeName(QDir::cleanPath(expected.toLocalFile())).constData(), &there),
            0);
        // An inode number is unique only within its device, so both are compared. The mode holds
        // the file type, which tells a link from the folder it leads to.
        QCOMPARE(facts.st_ino, there.st_ino);
        QCOMPARE(facts.st_dev, there.st_dev);
        QCOMPARE(facts.st_mode, there.st_mode);
    }
}

// Each property list row spoils one thing in an otherwise well-formed list, so its failure can be
// put down to that. The compact rows cut the data short at successive places or give a path that
// is not absolute.
void TestBookmark::damagedData_data()
{
    QTest::addColumn<QByteArray>("data");
    auto list = [](const QVariantMap &map) {
        return PropertyList::toData(map, PropertyList::Format::Binary);
    };
    const QVariantMap good {{QStringLiteral("bookmark"), qint64(1)},
                            {QStringLiteral("path"), QStringLiteral("/tmp")},
                            {QStringLiteral("device"), qint64(1)},
                            {QStringLiteral("inode"), qint64(2)}};
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("\x01\x02garbage");
    // The right entries, but wrapped in an array where a dictionary is needed.
    QTest::newRow("a list") << PropertyList::toData(QVariantList {good},
                                                    PropertyList::Format::Binary);
    QVariantMap relative = good;
    relative.insert(QStringLiteral("path"), QStringLiteral("tmp"));
    QTest::newRow("relative path") << list(relative);
    QVariantMap noInode = good;
    noInode.remove(QStringLiteral("inode"));
    QTest::newRow("no inode") << list(noInode);
    // The number is right but its type is not: text must not be converted silently.
    QVariantMap textDevice = good;
    textDevice.insert(QStringLiteral("device"), QStringLiteral("1"));
    QTest::newRow("device as text") << list(textDevice);
    QVariantMap otherVersion = good;
    otherVersion.insert(QStringLiteral("bookmark"), qint64(9));
    QTest::newRow("other version") << list(otherVersion);

    // The compact form: magic, device, inode, then the path in UTF-16.
    const QByteArray magic("qbbm\x01", 5);
    // Sixteen bytes for device and inode together. Their value does not matter, since these rows
    // must fail before any item is looked up.
    const QByteArray identity(16, '\x01');
    // Writes each UTF-16 unit low byte first, whatever the byte order of the machine: "/" (U+002F)
    // becomes 2f 00, and "/tmp" takes 8 bytes.
    auto utf16 = [](const QString &path) {
        QByteArray bytes;
        for (const QChar c : path) {
            bytes.append(char(c.unicode() & 0xff));
            bytes.append(char(c.unicode() >> 8));
        }
        return bytes;
    };
    QTest::newRow("compact: magic only") << magic;
    QTest::newRow("compact: no path") << magic + identity;
    // Cutting one byte from the 8 of "/tmp" leaves 7, an odd count that cannot be whole UTF-16
    // units.
    QTest::newRow("compact: half a character")
        << magic + identity + utf16(QStringLiteral("/tmp")).chopped(1);
    QTest::newRow("compact: relative path") << magic + identity + utf16(QStringLiteral("tmp"));
}

// Damage is reported as a corrupt file, distinct from the missing file error of goneItemsFail(),
// and the stale flag is cleared here too.
void TestBookmark::damagedData()
{
    QFETCH(QByteArray, data);
    Error error;
    bool isStale = true;
    QVERIFY(Bookmark::URLByResolvingBookmarkData(data, &isStale, &error).isEmpty());
    QVERIFY(error.is(CocoaErrorDomain, FileReadCorruptFileError));
    QVERIFY(!isStale);
}

QTEST_GUILESS_MAIN(TestBookmark)
#include "tst_bookmark.moc"
