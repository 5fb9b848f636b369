/*
 * Checks the file clipboard from both sides: what Clipboard writes is read back as raw mime data
 * through QGuiApplication::clipboard(), and data set there directly, as another program would, is
 * read through Clipboard. Tests share the one clipboard of the process and whatever the last one
 * left on it, so each writes its own content first and measures change counts from a starting
 * value. The files named on the clipboard are real ones in m_dir, because reading drops those that
 * no longer exist.
 */
#include "support/ByteNamedFolder.h"
#include "support/TestFolder.h"

#include "platform/desktop/Clipboard.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

class TestClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void writesFormatsOtherFileManagersRead_data();
    void writesFormatsOtherFileManagersRead();
    void readsOnlyFilesThatStillExist();
    void readsWhatOtherProgramsWrite_data();
    void readsWhatOtherProgramsWrite();
    void countsEveryChangeOnce();
    void namesNotUTF8AreRefusedAndNothingIsWritten();

private:
    QUrl makeFile(const QString &name);

    fixtures::TestFolder m_dir;
};

// Gives an empty URL when the file could not be made, which then makes the comparison of the
// calling test fail.
QUrl TestClipboard::makeFile(const QString &name)
{
    return m_dir.file(name) ? m_dir.url(name) : QUrl();
}

void TestClipboard::namesNotUTF8AreRefusedAndNothingIsWritten()
{
    fixtures::ByteNamedFolder odd;
    QVERIFY(odd.isValid());
    QVERIFY(odd.makeFile("caf\xe9.txt"));
    // These bytes are U+FFFD, the character that stands in for the bad byte when the other name is
    // decoded. With both files present, a careless conversion of the first name would point at
    // this one, a different file that exists.
    QVERIFY(odd.makeFile("caf\xef\xbf\xbd.txt"));
    Clipboard *clipboard = Clipboard::general();
    // Known content, so that the refused write can be shown to have left it alone.
    const QList<QUrl> before {makeFile(QStringLiteral("before.txt"))};
    QVERIFY(clipboard->writeFileURLs(before));
    const qint64 count = clipboard->changeCount();

    Error error;
    QVERIFY(!clipboard->writeFileURLs(
        {makeFile(QStringLiteral("fine.txt")), QUrl::fromLocalFile(odd.path("caf\xe9.txt"))},
        Clipboard::FileAction::Cut, &error));
    QVERIFY(error);
    QVERIFY2(error.localizedDescription().contains(u"“caf\uFFFD.txt”"_qs),
             qPrintable(error.localizedDescription()));
    // Nothing was handed over, not even the files that could have been: no other name.
    QCOMPARE(clipboard->fileURLs(), before);
    // A refused write is not a change either.
    QCOMPARE(clipboard->changeCount(), count);
}

void TestClipboard::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QGuiApplication::clipboard());
}

void TestClipboard::writesFormatsOtherFileManagersRead_data()
{
    QTest::addColumn<Clipboard::FileAction>("action");
    QTest::addColumn<QByteArray>("verb");
    QTest::newRow("copy") << Clipboard::FileAction::Copy << QByteArray("copy");
    QTest::newRow("cut") << Clipboard::FileAction::Cut << QByteArray("cut");
}

void TestClipboard::writesFormatsOtherFileManagersRead()
{
    QFETCH(Clipboard::FileAction, action);
    QFETCH(QByteArray, verb);
    // A space and a hash must be encoded, as %20 and %23, and "b" before "a" shows that the order
    // given is kept.
    const QList<QUrl> urls {makeFile(QStringLiteral("b file.txt")),
                            makeFile(QStringLiteral("a#1.txt"))};
    Clipboard::general()->writeFileURLs(urls, action);

    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->urls(), urls);
    // The verb on the first line, then one encoded URI per line, with no newline at the end:
    // "copy", "…/b%20file.txt", "…/a%231.txt".
    QCOMPARE(data->data(QString::fromLatin1(GnomeCopiedFilesMimeType)),
             verb + '\n' + urls.at(0).toEncoded() + '\n' + urls.at(1).toEncoded());
    QCOMPARE(Clipboard::general()->fileURLs(), urls);
}

void TestClipboard::readsOnlyFilesThatStillExist()
{
    const QUrl kept = makeFile(QStringLiteral("kept.txt"));
    const QUrl deleted = makeFile(QStringLiteral("deleted.txt"));
    const QUrl folder = m_dir.folderURL();
    const QString linkPath = m_dir.path(QStringLiteral("dangling link"));
    // QFile::exists() follows links and would report this one as missing, so the reader has to
    // look at the link itself.
    QVERIFY(QFile::link(m_dir.path(QStringLiteral("gone target")), linkPath));
    const QUrl link = QUrl::fromLocalFile(linkPath);
    const QUrl last = makeFile(QStringLiteral("last.txt"));

    Clipboard::general()->writeFileURLs({kept, deleted, folder, link, last});
    // Removed only after the write: the check for existence belongs to reading.
    QVERIFY(QFile::remove(deleted.toLocalFile()));
    // A link whose target is gone is still there to paste; the deleted file is not.
    QCOMPARE(Clipboard::general()->fileURLs(), (QList<QUrl> {kept, folder, link, last}));

    // Nothing is written again here, so the shorter result shows that each read checks the files
    // anew.
    QVERIFY(QFile::remove(kept.toLocalFile()));
    QVERIFY(QFile::remove(last.toLocalFile()));
    QVERIFY(QFile::remove(linkPath));
    QCOMPARE(Clipboard::general()->fileURLs(), QList<QUrl> {folder});
}

void TestClipboard::readsWhatOtherProgramsWrite_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("expectsFile");
    const QByteArray uri = QUrl::fromLocalFile(QDir::tempPath()).toEncoded();
    QTest::newRow("uri list") << "text/uri-list" << QByteArray(uri + "\r\n") << true;
    // Only the GNOME format is offered. Its verb line and the newline at the end must not turn
    // into URLs.
    QTest::newRow("gnome copied files only")
        << "x-special/gnome-copied-files" << QByteArray("cut\n" + uri + "\n") << true;
    // Neither a web address nor a path in plain text counts as a file, even though the path
    // exists.
    QTest::newRow("web address") << "text/uri-list" << QByteArray("https://example.org/\r\n")
                                 << false;
    QTest::newRow("plain text path") << "text/plain" << QDir::tempPath().toUtf8() << false;
}

void TestClipboard::readsWhatOtherProgramsWrite()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, payload);
    QFETCH(bool, expectsFile);
    auto *data = new QMimeData;
    data->setData(format, payload);
    // The clipboard takes ownership of data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    const QList<QUrl> expected =
        expectsFile ? QList<QUrl> {QUrl::fromLocalFile(QDir::tempPath())} : QList<QUrl> {};
    QCOMPARE(Clipboard::general()->fileURLs(), expected);
}

void TestClipboard::countsEveryChangeOnce()
{
    Clipboard *clipboard = Clipboard::general();
    const qint64 start = clipboard->changeCount();
    clipboard->writeFileURLs({makeFile(QStringLiteral("counted.txt"))});
    QCOMPARE(clipboard->changeCount(), start + 1);
    // Same file, other action: this counts as a change of its own.
    clipboard->writeFileURLs({makeFile(QStringLiteral("counted.txt"))}, Clipboard::FileAction::Cut);
    QCOMPARE(clipboard->changeCount(), start + 2);

    // Another writer, as another program would be.
    QGuiApplication::clipboard()->setText(QStringLiteral("text"));
    // News of a change made outside Clipboard may need the event loop, so the count is waited for;
    // the two writes above must show at once.
    QTRY_COMPARE(clipboard->changeCount(), start + 3);

    // Reading must not count as a change.
    clipboard->fileURLs();
    QCOMPARE(clipboard->changeCount(), start + 3);
}

// The clipboard belongs to QGuiApplication, so a guiless main would not do.
QTEST_MAIN(TestClipboard)
#include "tst_clipboard.moc"
