// The RTF reader and writer: what goes out comes back, pictures included, and what comes from
// other programs stays within bounds.
#include "platform/text/RichTextCodec.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

namespace {

QImage picture()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

QByteArray pngHex(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

int pictureCount(const QTextDocument &document)
{
    int count = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            count += it.fragment().charFormat().isImageFormat();
    return count;
}

void addPicture(QTextDocument &document, QTextCursor &cursor)
{
    document.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("p")), picture());
    QTextImageFormat format;
    format.setName(QStringLiteral("p"));
    cursor.insertImage(format);
}

} // namespace

class TestRichTextCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripKeepsTextAndPictures();
    void rtfdFolderHoldsTextAndPictureFiles();
    void readsOtherProgramsPictures_data();
    void readsOtherProgramsPictures();
    void boundedInput_data();
    void boundedInput();
};

void TestRichTextCodec::roundTripKeepsTextAndPictures()
{
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    cursor.insertText(QStringLiteral("Tab\there {braces} \\ ünï ☃"), QTextCharFormat());
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("under"), underline);
    addPicture(document, cursor);
    QTextDocument back;
    const platform::RichTextReadResult result =
        platform::readRTF(platform::writeRTF(document), &back);
    QVERIFY(result.ok);
    QCOMPARE(result.dropped, QStringList());
    QCOMPARE(back.toPlainText(), document.toPlainText());
    QCOMPARE(pictureCount(back), 1);
    QTextCursor at(&back);
    at.setPosition(back.toPlainText().indexOf(QLatin1String("under")) + 2);
    QVERIFY(at.charFormat().fontUnderline());
}

void TestRichTextCodec::rtfdFolderHoldsTextAndPictureFiles()
{
    QTemporaryDir dir;
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("Caption "));
    addPicture(document, cursor);
    const QString path = dir.filePath(QStringLiteral("Doc.rtfd"));
    QCOMPARE(platform::writeRTFD(document, path), 0);
    QStringList names = QDir(path).entryList(QDir::Files);
    names.sort();
    QCOMPARE(names, (QStringList {QStringLiteral("Picture 1.png"), QStringLiteral("TXT.rtf")}));
    QCOMPARE(QImage(path + QStringLiteral("/Picture 1.png")).size(), picture().size());
    QFile text(path + QStringLiteral("/TXT.rtf"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QTextDocument back;
    QVERIFY(platform::readRTF(text.readAll(), &back).ok);
    QVERIFY(back.toPlainText().startsWith(QLatin1String("Caption ")));
    // A folder that exists already is not written into.
    QVERIFY(platform::writeRTFD(document, path) != 0);
}

void TestRichTextCodec::readsOtherProgramsPictures_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QString>("text");
    const QByteArray hex = pngHex(picture());
    QTest::newRow("plain pict") << "{\\rtf1 a{\\pict\\pngblip\\picw6\\pich4 " + hex + "}b}" << 1
                                << QStringLiteral("a\uFFFCb");
    QTest::newRow("shppict shown, nonshppict not") << "{\\rtf1 a{\\*\\shppict{\\pict\\pngblip " +
            hex + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}b}"
                                                   << 1 << QStringLiteral("a\uFFFCb");
    QTest::newRow("raw bytes left out")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip\\bin4 xxxx}b}") << 0 << QStringLiteral("ab");
    QTest::newRow("not a picture")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip 0102030405}b}") << 0 << QStringLiteral("ab");
}

void TestRichTextCodec::readsOtherProgramsPictures()
{
    QFETCH(QByteArray, rtf);
    QFETCH(int, pictures);
    QFETCH(QString, text);
    QTextDocument document;
    const platform::RichTextReadResult result = platform::readRTF(rtf, &document);
    QVERIFY(result.ok);
    QCOMPARE(pictureCount(document), pictures);
    QCOMPARE(document.toPlainText(), text);
    QCOMPARE(result.dropped.contains(QStringLiteral("pictures")), pictures == 0);
}

void TestRichTextCodec::boundedInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dropped");
    QTest::newRow("not RTF") << QByteArray("plain words") << false << QString() << QString();
    QTest::newRow("nesting past the limit skipped")
        << "{\\rtf1 top" + QByteArray(100, '{') + "deep" + QByteArray(100, '}') + " end}" << true
        << QStringLiteral("top end") << QStringLiteral("deeply nested groups");
    QTest::newRow("a picture over the pixel limit")
        << "{\\rtf1 a{\\pict\\pngblip " + pngHex(QImage(400, 300, QImage::Format_RGB32)) + "}b}"
        << true << QStringLiteral("ab") << QStringLiteral("pictures");
    QTest::newRow("unclosed groups end the text")
        << QByteArray("{\\rtf1 {\\b open") << true << QStringLiteral("open") << QString();
}

void TestRichTextCodec::boundedInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(QString, dropped);
    platform::RichTextReadLimits limits;
    limits.maximumGroupDepth = 16;
    limits.maximumPicturePixels = 100 * 100;
    QTextDocument document;
    const platform::RichTextReadResult result = platform::readRTF(rtf, &document, limits);
    QCOMPARE(result.ok, ok);
    QCOMPARE(document.toPlainText(), text);
    if (!dropped.isEmpty())
        QVERIFY2(result.dropped.contains(dropped),
                 qPrintable(result.dropped.join(QLatin1Char(','))));
}

QTEST_MAIN(TestRichTextCodec)
#include "tst_richtextcodec.moc"
