// The page tree check that stands before Qt's PDF library: trees that go round or share a node
// fail, sound files and files locked by a password they were not given pass, and a device is
// left at its start for the library.
#include "platform/files/PdfPageTree.h"

#include "support/PdfPageTrees.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

// Qt Test pairs the two slots by name: check_data() fills a table, and check() runs once for each
// of its rows with that row's values.
class TestPdfPageTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void check_data();
    void check();
};

namespace {

const QString Password = QStringLiteral("open sesame");

// Two pages drawn with Qt's own PDF writer, as a sample of the files that writer makes. Only
// filled rectangles are drawn: text would need the fonts of a QGuiApplication, which this test's
// main does not set up.
QByteArray writtenByQt()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.fillRect(QRectF(60, 80, 100, 40), Qt::blue);
    writer.newPage();
    painter.fillRect(QRectF(60, 80, 40, 100), Qt::red);
    // Ending the painter makes the writer finish the document with its cross-references and
    // trailer, so it must happen before the bytes are returned.
    painter.end();
    return bytes;
}

// `bytes` locked with a user password: its strings and streams are encrypted, its page tree is
// not.
QByteArray locked(const QByteArray &bytes)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // qpdf reads from this memory without copying it, so `bytes` must stay alive and unchanged
    // until the writer is done.
    pdf.processMemoryFile("fixture", bytes.constData(), size_t(bytes.size()));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    const QByteArray password = Password.toUtf8();
    // The first password opens the file, the second is the owner's. The flags after them allow
    // everything, so the password alone stands between a reader and the contents.
    writer.setR6EncryptionParameters(password.constData(), "owner", true, true, true, true, true,
                                     true, qpdf_r3p_full, true);
    writer.write();
    std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
    // The bytes are copied out, since qpdf's buffer goes away with the shared pointer at the end
    // of this function.
    return QByteArray(reinterpret_cast<const char *>(written->getBuffer()),
                      qsizetype(written->getSize()));
}

} // namespace

void TestPdfPageTree::check_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("sound");

    QTest::newRow("one page") << fixtures::onePagePdf() << QString() << true;
    // Objects are numbered from 1 in list order: 2 is the root, 3 a node below it with the one kid
    // 5, and 4 a page directly below the root. /Count 2 counts the pages, not the nodes.
    QTest::newRow("two levels") << fixtures::pdfOfObjects(
                                       {fixtures::CatalogObject,
                                        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
                                        "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 200] >>"})
                                << QString() << true;
    QTest::newRow("written by Qt") << writtenByQt() << QString() << true;
    QTest::newRow("broken cross-references, sound")
        << fixtures::pdfOfObjects({fixtures::CatalogObject,
                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   fixtures::PageObject},
                                  true)
        << QString() << true;
    QTest::newRow("locked, no password") << locked(writtenByQt()) << QString() << true;
    QTest::newRow("locked, its password") << locked(writtenByQt()) << Password << true;

    QTest::newRow("node among its own kids") << fixtures::selfHoldingPdf() << QString() << false;
    QTest::newRow("node among its own kids, broken cross-references")
        << fixtures::selfHoldingPdf(true) << QString() << false;
    // Object 2 names itself as its only kid, so a walk down the tree would never come to a page.
    QTest::newRow("node its own only kid")
        << fixtures::pdfOfObjects(
               {fixtures::CatalogObject, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"})
        << QString() << false;
    // With the password given, the lock must not keep the loop from being found.
    QTest::newRow("node among its own kids, locked, its password")
        << locked(fixtures::selfHoldingPdf()) << Password << false;
    QTest::newRow("two nodes each other's kid") << fixtures::twoNodeLoopPdf() << QString() << false;
    QTest::newRow("catalog among the kids") << fixtures::catalogLoopPdf() << QString() << false;
    QTest::newRow("a node shared") << fixtures::sharedNodesPdf() << QString() << false;
    QTest::newRow("not a PDF") << QByteArray("Just some notes.\n") << QString() << false;
    QTest::newRow("empty") << QByteArray() << QString() << false;
}

void TestPdfPageTree::check()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, password);
    QFETCH(bool, sound);
    QCOMPARE(platform::pdfPageTreeIsSound(bytes, password), sound);

    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // Starting from the middle shows that the check reads the whole document wherever the device
    // stands, and that the position 0 asked for below is its own doing.
    QVERIFY(device.seek(device.size() / 2));
    QCOMPARE(platform::pdfPageTreeIsSound(&device, password), sound);
    QCOMPARE(device.pos(), 0);
}

QTEST_GUILESS_MAIN(TestPdfPageTree)

#include "tst_pdfpagetree.moc"
