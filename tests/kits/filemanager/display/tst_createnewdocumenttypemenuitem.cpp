/*
 * Checks that a new-document menu item takes the icon of the file type set by its extension. Each
 * data row pairs an extension with a MIME type; the item gets the extension, is woken with
 * awakeFromNib, and its icon is compared pixel by pixel with the one FileIcons gives for that
 * type. The icon theme has to be set up before the first row runs.
 */
#include "filemanager/display/CreateNewDocumentTypeMenuItem.h"

#include "platform/thumbnails/FileIcons.h"

#include <QApplication>
#include <QTest>

class TestCreateNewDocumentTypeMenuItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { platform::FileIcons::ensureIconTheme(); }
    void showsTheIconOfItsType_data();
    void showsTheIconOfItsType();
};

void TestCreateNewDocumentTypeMenuItem::showsTheIconOfItsType_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("mimeType");
    QTest::newRow("txt") << "txt"
                         << "text/plain";
    QTest::newRow("rtf") << "rtf"
                         << "application/rtf";
    QTest::newRow("md") << "md"
                        << "text/markdown";
    // An empty MIME type tells the test to expect no icon at all.
    QTest::newRow("none") << QString() << QString();
}

void TestCreateNewDocumentTypeMenuItem::showsTheIconOfItsType()
{
    QFETCH(QString, extension);
    QFETCH(QString, mimeType);
    CreateNewDocumentTypeMenuItem item;
    item.setFileExtensionForDocumentIconRetrieval(extension);
    // The extension is set first, so that it is known when the item wakes.
    item.awakeFromNib();
    if (mimeType.isEmpty()) {
        QVERIFY(item.icon().isNull());
        return;
    }
    QVERIFY(!item.icon().isNull());
    const QImage shown = item.icon().pixmap(16, 16).toImage();
    QCOMPARE(shown.size(), QSize(16, 16));
    const QImage expected = platform::FileIcons::iconForMimeType(mimeType).pixmap(16, 16).toImage();
    QVERIFY(!expected.isNull());
    // Images in different formats do not compare equal, so both are brought to ARGB32 first.
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
             expected.convertToFormat(QImage::Format_ARGB32));
    // Not just any file's icon: an unknown type's differs.
    const QImage unknown =
        platform::FileIcons::iconForMimeType(QStringLiteral("application/octet-stream"))
            .pixmap(16, 16)
            .toImage();
    QVERIFY(shown.convertToFormat(QImage::Format_ARGB32) !=
            unknown.convertToFormat(QImage::Format_ARGB32));
}

QTEST_MAIN(TestCreateNewDocumentTypeMenuItem)
#include "tst_createnewdocumenttypemenuitem.moc"
