/*
 * Checks the conversion between the raw bytes of a file name and QString text. A byte that is not
 * part of valid UTF-8 becomes one code unit, 0xDC00 plus the byte, and encoding turns that unit
 * back into the byte. Three tests work on byte strings in memory; the last creates files through
 * system calls, lists the folder, decodes what it reads and opens each file again by the encoded
 * result.
 */
#include "platform/files/FileNames.h"

#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QSet>
#include <QTemporaryDir>

using namespace platform;

class tst_FileNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void distinctBytesStayDistinct();
    void displayShowsReplacementCharacters();
    void everyFileOfAFolderListsOnceAndOpensItself();
};

void tst_FileNames::roundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("undecodable");
    QTest::addColumn<QString>("text");

    // Byte 0xE9 announces a three-byte sequence in UTF-8. With a dot after it the sequence is
    // broken, so the byte stands alone as 0xDC00 + 0xE9 = 0xDCE9.
    const QString e9 = QString(QChar(char16_t(0xDCE9)));
    QTest::newRow("empty") << QByteArray() << false << QString();
    QTest::newRow("ascii") << QByteArray("/tmp/report.txt") << false << u"/tmp/report.txt"_qs;
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << false << u"café €"_qs;
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x98\x80") << false << u"😀"_qs;
    // U+1F4C1's second half, DCC1, lies in the range that stands for bytes.
    QTest::newRow("pair ending in the byte range") << QByteArray("\xf0\x9f\x93\x81 x\xc1") << true
                                                   << u"\U0001F4C1 x"_qs + QChar(char16_t(0xDCC1));
    // EF BF BD is the valid encoding of U+FFFD, so a name that really holds this character must
    // not count as undecodable.
    QTest::newRow("replacement character itself")
        << QByteArray("report\xef\xbf\xbd.txt") << false << u"report\uFFFD.txt"_qs;
    QTest::newRow("latin-1") << QByteArray("caf\xe9.txt") << true << u"caf"_qs + e9 + u".txt"_qs;
    QTest::newRow("lone 0xff") << QByteArray("report\xff.txt") << true
                               << u"report"_qs + QChar(char16_t(0xDCFF)) + u".txt"_qs;
    // A lax decoder would read C0 AF as a slash. Two separate units keep a path separator from
    // appearing inside a name.
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf") << true
                                    << u"a"_qs + QChar(char16_t(0xDCC0)) + QChar(char16_t(0xDCAF));
    QTest::newRow("encoded surrogate")
        << QByteArray("\xed\xa0\x80") << true
        << QString(QChar(char16_t(0xDCED))) + QChar(char16_t(0xDCA0)) + QChar(char16_t(0xDC80));
    QTest::newRow("truncated sequence at the end")
        << QByteArray("x\xe2\x82") << true
        << u"x"_qs + QChar(char16_t(0xDCE2)) + QChar(char16_t(0xDC82));
    // These bytes would give 0x100000 + 0x10000 = 0x110000, one past the last code point, so each
    // of the four stands alone.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << true
                                   << QString(QChar(char16_t(0xDCF4))) + QChar(char16_t(0xDC90)) +
            QChar(char16_t(0xDC80)) + QChar(char16_t(0xDC80));
}

void tst_FileNames::roundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, undecodable);
    QFETCH(QString, text);

    QCOMPARE(decodeFileName(bytes), text);
    // Encoding starts from the table's text, not from the decoded result, so two errors that
    // cancel out would still show.
    QCOMPARE(encodeFileName(text), bytes);
    QCOMPARE(hasUndecodableBytes(text), undecodable);
}

void tst_FileNames::distinctBytesStayDistinct()
{
    // What QFile::decodeName folds into one name.
    const QList<QByteArray> names = {"report\xff.txt", "report\xfe.txt", "report\xef\xbf\xbd.txt",
                                     "report\xc3.txt"};
    QSet<QString> texts;
    for (const QByteArray &name : names)
        texts.insert(decodeFileName(name));
    // Two names decoded to the same text would collapse in the set and make it smaller than the
    // list.
    QCOMPARE(texts.size(), names.size());
}

void tst_FileNames::displayShowsReplacementCharacters()
{
    QCOMPARE(displayFileName(decodeFileName("caf\xe9.txt")), u"caf\uFFFD.txt"_qs);
    QCOMPARE(displayFileName(u"plain"_qs), u"plain"_qs);
    // U+1F4C1 is the pair D83D DCC1. Its second half equals the unit for byte 0xC1, yet only the
    // unpaired one may turn into U+FFFD.
    QCOMPARE(displayFileName(decodeFileName("\xf0\x9f\x93\x81\xc1")), u"\U0001F4C1\uFFFD"_qs);
}

void tst_FileNames::everyFileOfAFolderListsOnceAndOpensItself()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    const QList<QByteArray> names = {"caf\xe9.txt", "caf\xc3\xa9.txt", "report\xff.txt",
                                     "report\xef\xbf\xbd.txt"};
    for (const QByteArray &name : names) {
        // O_EXCL makes the creation fail if two of the names lead to one file.
        const int fd = ::open(folder + '/' + name, O_CREAT | O_EXCL | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        // Each file holds its own name, which lets the loop below tell which file it has opened.
        QCOMPARE(::write(fd, name.constData(), name.size()), name.size());
        ::close(fd);
    }

    QSet<QString> listed;
    DIR *d = ::opendir(folder.constData());
    QVERIFY(d);
    while (dirent *entry = ::readdir(d)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            listed.insert(decodeFileName(name));
    }
    ::closedir(d);
    QCOMPARE(listed.size(), names.size());

    // Each listed name opens the file it came from.
    for (const QString &name : std::as_const(listed)) {
        const QByteArray path = encodeFileName(decodeFileName(folder) + u'/' + name);
        const int fd = ::open(path.constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        char buffer[64] = {};
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        ::close(fd);
        QCOMPARE(QByteArray(buffer, int(got)), encodeFileName(name));
    }
    // QTemporaryDir cannot remove these names itself.
    for (const QByteArray &name : names)
        QCOMPARE(::unlink(folder + '/' + name), 0);
}

QTEST_GUILESS_MAIN(tst_FileNames)
#include "tst_filenames.moc"
