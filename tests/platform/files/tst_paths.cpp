/*
 * Pins down how paths and file URLs are split, joined, cleaned and converted, mostly through data
 * tables whose rows hold an input and the expected answers. The path functions run on QString and
 * on raw bytes and must agree. The URL functions are checked for local and web URLs, and the local
 * ones also through their local paths. Names with percent signs, question marks or bytes that are
 * not UTF-8 recur in the tables, since careless escaping or decoding would change them. The faster
 * shortcuts are held to what QUrl::fromLocalFile and QDir::cleanPath give.
 */
#include "platform/files/FileNames.h"
#include "platform/files/FileURLs.h"
#include "platform/files/Paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

class tst_Paths : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void components_data();
    void components();
    void childPaths();
    void urls_data();
    void urls();
    void cleanLocalFileURLs_data();
    void cleanLocalFileURLs();
    void cleanLocalFileURLsOfManyKeepTheirOrder();
    void fileURLsFromLocalPaths_data();
    void fileURLsFromLocalPaths();
    void cleanAbsolutePaths_data();
    void cleanAbsolutePaths();
};

namespace {

// The byte 0xE9 on its own is not valid UTF-8, though Linux allows it in a file name. Going
// through decodeFileName gives a QString for such a name, which encodeFileName can be asked to
// turn back.
const QString Latin1Name = decodeFileName("caf\xe9");

} // namespace

void tst_Paths::components_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("parent");

    QTest::newRow("empty") << QString() << QString() << QString() << QString();
    // The root keeps its only slash when trimmed and has neither a last component nor a parent.
    // Code that walks upwards can stop at the empty parent.
    QTest::newRow("root") << u"/"_qs << u"/"_qs << QString() << QString();
    QTest::newRow("double root") << u"//"_qs << u"/"_qs << QString() << QString();
    QTest::newRow("top level") << u"/a"_qs << u"/a"_qs << u"a"_qs << u"/"_qs;
    QTest::newRow("top-level folder") << u"/a/"_qs << u"/a"_qs << u"a"_qs << u"/"_qs;
    QTest::newRow("nested") << u"/a/b"_qs << u"/a/b"_qs << u"b"_qs << u"/a"_qs;
    QTest::newRow("many trailing slashes") << u"/a/b///"_qs << u"/a/b"_qs << u"b"_qs << u"/a"_qs;
    // Only trailing slashes are trimmed, so the doubled one inside stays. The parent is still "/a"
    // and not "/a/", because all slashes before the last component go with it.
    QTest::newRow("doubled separator") << u"/a//b"_qs << u"/a//b"_qs << u"b"_qs << u"/a"_qs;
    // A relative name has no folder part, so its parent is empty and not ".".
    QTest::newRow("relative name") << u"a"_qs << u"a"_qs << u"a"_qs << QString();
    QTest::newRow("escaping characters")
        << u"/t/50% #1?x/"_qs << u"/t/50% #1?x"_qs << u"50% #1?x"_qs << u"/t"_qs;
    QTest::newRow("not UTF-8") << u"/t/"_qs + Latin1Name + u"/f"_qs
                               << u"/t/"_qs + Latin1Name + u"/f"_qs << u"f"_qs
                               << u"/t/"_qs + Latin1Name;
}

void tst_Paths::components()
{
    QFETCH(QString, path);
    QFETCH(QString, trimmed);
    QFETCH(QString, last);
    QFETCH(QString, parent);

    QCOMPARE(pathWithoutTrailingSlashes(path), trimmed);
    QCOMPARE(lastPathComponent(path), last);
    QCOMPARE(parentPath(path), parent);

    // The bytes the system gives answer alike, byte for byte.
    const QByteArray bytes = encodeFileName(path);
    QCOMPARE(pathWithoutTrailingSlashes(bytes), encodeFileName(trimmed));
    QCOMPARE(lastPathComponent(bytes), encodeFileName(last));
    QCOMPARE(parentPath(bytes), encodeFileName(parent));
}

void tst_Paths::childPaths()
{
    // The root already ends in a slash, and a second one would give "//a". In the next case the
    // two slashes of "/t//" shrink to one.
    QCOMPARE(childPath(u"/"_qs, u"a"_qs), u"/a"_qs);
    QCOMPARE(childPath(u"/t//"_qs, u"a"_qs), u"/t/a"_qs);
    QCOMPARE(childPath(QByteArray("/t"), QByteArray("caf\xe9")), QByteArray("/t/caf\xe9"));
}

void tst_Paths::urls_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("trailingSlash");
    QTest::addColumn<QUrl>("asFolder");
    QTest::addColumn<QUrl>("bare");
    QTest::addColumn<QUrl>("parent");

    const auto local = [](const QString &path) { return QUrl::fromLocalFile(path); };
    // Taking the slash from the root leaves a file URL with an empty path, so withoutTrailingSlash
    // does not return a usable folder here. The parent is an empty URL.
    QTest::newRow("root") << local(u"/"_qs) << true << local(u"/"_qs) << QUrl(u"file:"_qs)
                          << QUrl();
    QTest::newRow("file") << local(u"/t/a.txt"_qs) << false << local(u"/t/a.txt/"_qs)
                          << local(u"/t/a.txt"_qs) << local(u"/t/"_qs);
    QTest::newRow("folder") << local(u"/t/a/"_qs) << true << local(u"/t/a/"_qs) << local(u"/t/a"_qs)
                            << local(u"/t/"_qs);
    QTest::newRow("top level") << local(u"/a"_qs) << false << local(u"/a/"_qs) << local(u"/a"_qs)
                               << local(u"/"_qs);
    // The name holds a literal "%41". Decoded once too often it would become "A" and name another
    // file, "50A #1?.txt".
    QTest::newRow("percent, hash and question mark")
        << local(u"/t/50%41 #1?.txt"_qs) << false << local(u"/t/50%41 #1?.txt/"_qs)
        << local(u"/t/50%41 #1?.txt"_qs) << local(u"/t/"_qs);
    QTest::newRow("escaping folder") << local(u"/t/50%/b"_qs) << false << local(u"/t/50%/b/"_qs)
                                     << local(u"/t/50%/b"_qs) << local(u"/t/50%/"_qs);
    QTest::newRow("not UTF-8") << local(u"/t/"_qs + Latin1Name + u"/"_qs) << true
                               << local(u"/t/"_qs + Latin1Name + u"/"_qs)
                               << local(u"/t/"_qs + Latin1Name) << local(u"/t/"_qs);
    QTest::newRow("inside a folder not UTF-8")
        << local(u"/t/"_qs + Latin1Name + u"/x"_qs) << false
        << local(u"/t/"_qs + Latin1Name + u"/x/"_qs) << local(u"/t/"_qs + Latin1Name + u"/x"_qs)
        << local(u"/t/"_qs + Latin1Name + u"/"_qs);
    QTest::newRow("web") << QUrl(u"https://example.org/a/b"_qs) << false
                         << QUrl(u"https://example.org/a/b/"_qs)
                         << QUrl(u"https://example.org/a/b"_qs)
                         << QUrl(u"https://example.org/a/"_qs);
    // %2F is a slash within a name, not a separator. Splitting the decoded path would give /a/x/
    // as the parent, where /a/ is expected.
    QTest::newRow("web, escaped slash")
        << QUrl(u"https://example.org/a/x%2Fy"_qs) << false
        << QUrl(u"https://example.org/a/x%2Fy/"_qs) << QUrl(u"https://example.org/a/x%2Fy"_qs)
        << QUrl(u"https://example.org/a/"_qs);
    // The host alone is what remains without the slash, and as with the local root there is no
    // parent above it.
    QTest::newRow("web root") << QUrl(u"https://example.org/"_qs) << true
                              << QUrl(u"https://example.org/"_qs) << QUrl(u"https://example.org"_qs)
                              << QUrl();
}

void tst_Paths::urls()
{
    QFETCH(QUrl, url);
    QFETCH(bool, trailingSlash);
    QFETCH(QUrl, asFolder);
    QFETCH(QUrl, bare);
    QFETCH(QUrl, parent);

    QCOMPARE(hasTrailingSlash(url), trailingSlash);
    QCOMPARE(asFolderURL(url), asFolder);
    QCOMPARE(withoutTrailingSlash(url), bare);
    QCOMPARE(parentFolderURL(url), parent);
    if (url.isLocalFile()) {
        // The local path, not the encoded form, carries the name.
        QCOMPARE(asFolderURL(url).toLocalFile(), asFolder.toLocalFile());
        QCOMPARE(withoutTrailingSlash(url).toLocalFile(), bare.toLocalFile());
        // folderURL starts from a plain path and must reach the same URL as asFolderURL, whether
        // or not the path already ends in a slash.
        QCOMPARE(folderURL(url.toLocalFile()), asFolder);
        // The trimmed path plus one slash must be the folder's path: "/t/a.txt" gives "/t/a.txt/".
        // For the root nothing is added, as its slash is not trimmed and "//" would come out.
        QCOMPARE(localPathWithoutTrailingSlashes(url) +
                     (url.toLocalFile() == u"/"_qs ? u""_qs : u"/"_qs),
                 asFolder.toLocalFile());
    } else {
        // A web URL has no local path, so the answer is empty and not the path part of the URL.
        QCOMPARE(localPathWithoutTrailingSlashes(url), QString());
    }
}

void tst_Paths::cleanLocalFileURLs_data()
{
    // `%1` stands for a folder holding the file "a" and a link "dangling" that leads nowhere.
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("existingOnly");
    QTest::addColumn<QString>("expected"); // empty: left out

    QTest::newRow("an existing file is kept as given") << "file://%1/a" << true << "file://%1/a";
    // No "x" exists in the folder, so the system could not look up "x/../a". Keeping the item
    // shows that the path is cleaned as text before its existence is checked.
    QTest::newRow("dot parts are cleaned") << "file://%1/./x/../a" << true << "file://%1/a";
    QTest::newRow("a trailing slash goes") << "file://%1/a/" << true << "file://%1/a";
    QTest::newRow("a missing item is left out") << "file://%1/missing" << true << "";
    QTest::newRow("unless existence does not count")
        << "file://%1/missing" << false << "file://%1/missing";
    // The link's target is missing, so a check that follows links would drop it. It has to be
    // judged by the link's own presence.
    QTest::newRow("a link counts as itself")
        << "file://%1/dangling" << true << "file://%1/dangling";
    QTest::newRow("a remote URL is left out") << "https://example.org/a" << false << "";
    // "file:a" is a local URL but has no leading slash, so it names no definite place and is
    // dropped even when existence does not count.
    QTest::newRow("a relative path is left out") << "file:a" << false << "";
}

void tst_Paths::cleanLocalFileURLs()
{
    QFETCH(QString, given);
    QFETCH(bool, existingOnly);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("a")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")),
                        dir.filePath(QStringLiteral("dangling"))));
    // Starts with an entry of its own, to show that the function replaces what the caller's list
    // held and does not add to it, even when the result is empty.
    QStringList paths {QStringLiteral("left over")};
    // The qualifier is needed because the test method has the same name and would hide the
    // function.
    const QList<QUrl> result =
        platform::cleanLocalFileURLs({QUrl(given.arg(dir.path()))}, existingOnly, &paths);
    if (expected.isEmpty()) {
        QVERIFY(result.isEmpty());
        QVERIFY(paths.isEmpty());
    } else {
        QCOMPARE(result, QList<QUrl> {QUrl(expected.arg(dir.path()))});
        // The paths list must match the returned URLs item for item.
        QCOMPARE(paths, QStringList {QUrl(expected.arg(dir.path())).toLocalFile()});
    }
}

// A drop of thousands of items is cleaned in two halves at once: the result is still in the given
// order, with what the halves leave out gone from the right places.
void tst_Paths::cleanLocalFileURLsOfManyKeepTheirOrder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QList<QUrl> given;
    QList<QUrl> expected;
    // Every third file, 1000 of 3000, is never created, which leaves 2000. Six indexes (7, 507,
    // 1007, 1507, 2007, 2507) become web URLs, and two of those, 507 and 2007, are multiples of
    // three and were missing anyway. So four more go and 1996 are expected.
    for (int i = 0; i < 3000; ++i) {
        const QString path = dir.filePath(QStringLiteral("f%1").arg(i));
        if (i % 3 != 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            expected.append(QUrl::fromLocalFile(path));
        }
        // Odd indexes get a trailing slash, which must be gone from the result, so cleaning and
        // leaving out are mixed throughout the list.
        given.append(i % 500 == 7 ? QUrl(QStringLiteral("https://example.org/%1").arg(i))
                                  : QUrl::fromLocalFile(path + (i % 2 ? u"/"_qs : QString())));
        // For index 7 the file was made and its URL appended above, but a web URL was given in its
        // place, so the entry is taken back. Index 507 was never appended, and removing the last
        // entry there would drop 506.
        if (i % 500 == 7 && i % 3 != 0)
            expected.removeLast();
    }
    QStringList paths;
    QCOMPARE(platform::cleanLocalFileURLs(given, true, &paths), expected);
    QStringList expectedPaths;
    for (const QUrl &url : std::as_const(expected))
        expectedPaths.append(url.toLocalFile());
    QCOMPARE(paths, expectedPaths);
}

void tst_Paths::fileURLsFromLocalPaths_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("root") << u"/"_qs;
    QTest::newRow("file") << u"/t/a.txt"_qs;
    QTest::newRow("folder") << u"/t/a/"_qs;
    QTest::newRow("blanks at both ends") << u"/t/ a b "_qs;
    QTest::newRow("newline") << u"/t/a\nb"_qs;
    QTest::newRow("hash, question mark, brackets") << u"/t/#1?x=[y]&z;@:!$'()*+,="_qs;
    QTest::newRow("percent") << u"/t/50%41 100%"_qs;
    QTest::newRow("percent alone") << u"/t/%"_qs;
    // The "%20" belongs to the name, so its percent sign has to be escaped to "%2520". Left as it
    // is, the URL would read back as "a b".
    QTest::newRow("already escaped look") << u"/t/a%20b"_qs;
    QTest::newRow("not ASCII") << u"/t/Ümlaut 東京 😀.jpg"_qs;
    QTest::newRow("not UTF-8") << u"/t/"_qs + Latin1Name;
    QTest::newRow("doubled slashes inside") << u"/t//a"_qs;
    QTest::newRow("dot parts") << u"/t/./a/../b"_qs;
    // QUrl reads a path with two leading slashes as a host and a path, here "server" and
    // "/share/a". The host comparison in the test is there for this form.
    QTest::newRow("host form") << u"//server/share/a"_qs;
    QTest::newRow("relative") << u"t/a"_qs;
    // QUrl takes a letter and a colon at the start for a drive and puts a slash in front, so this
    // does not stay a relative path.
    QTest::newRow("drive form") << u"c:/a"_qs;
    QTest::newRow("empty") << QString();
}

void tst_Paths::fileURLsFromLocalPaths()
{
    QFETCH(QString, path);

    // Interchangeable with the slow form in every way a caller can see.
    const QUrl expected = QUrl::fromLocalFile(path);
    const QUrl url = fileURLFromLocalPath(path);
    QCOMPARE(url, expected);
    // Equality alone could hide a difference in how the parts are stored, so the encoded and the
    // readable text are compared as well.
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected.toString(QUrl::FullyEncoded));
    QCOMPARE(url.toString(), expected.toString());
    QCOMPARE(url.toLocalFile(), expected.toLocalFile());
    QCOMPARE(url.isLocalFile(), expected.isLocalFile());
    QCOMPARE(url.isValid(), expected.isValid());
    QCOMPARE(url.host(), expected.host());
    // Equal URLs must hash alike, or a URL made one way would not be found in a QHash or QSet
    // filled the other way.
    QCOMPARE(qHash(url), qHash(expected));
}

void tst_Paths::cleanAbsolutePaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("clean");

    // A clean path starts with one slash, has no empty, "." or ".." part and, except for the root,
    // no slash at its end. Names that merely contain dots, such as ".hidden", "..x" and "x..", are
    // still clean, so a check that only searches for "/.." would be wrong.
    const std::pair<const char *, bool> rows[] = {
        {"/", true},       {"/t/a.txt", true}, {"/t/.hidden", true}, {"/t/..x", true},
        {"/t/x..", true},  {"/t/a/", false},   {"/t//a", false},     {"//t", false},
        {"/t/./a", false}, {"/t/.", false},    {"/t/../a", false},   {"/..", false},
        {"t/a", false},    {"", false},        {"./a", false},
    };
    for (const auto &[path, clean] : rows)
        QTest::newRow(*path ? path : "empty") << QString::fromUtf8(path) << clean;
}

void tst_Paths::cleanAbsolutePaths()
{
    QFETCH(QString, path);
    QFETCH(bool, clean);

    QCOMPARE(platform::isCleanAbsolutePath(path), clean);
    // A path taken as clean is one cleaning leaves as it is, so skipping the cleaning changes
    // nothing.
    if (clean)
        QCOMPARE(QDir::cleanPath(path), path);
}

QTEST_GUILESS_MAIN(tst_Paths)
#include "tst_paths.moc"
