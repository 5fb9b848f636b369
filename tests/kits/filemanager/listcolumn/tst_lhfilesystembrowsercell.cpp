// The column browser's rows: geometry, tag dots, the copy look and its bar, rename
// pre-selection and drag images.
#include "filemanager/listcolumn/LHFileSystemBrowserCell.h"

#include "filemanager/model/CopyFileInBackgroundProgress.h"

#include "platform/thumbnails/FileIcons.h"

#include "support/TestFolder.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

namespace {

using Item = LHFileURLImageBrowserItem;

// One flat colour lets a test read back a single pixel and compare it exactly. The fill is needed
// because a QImage made from a size starts with undefined pixels.
QImage filled(int w, int h, const QColor &color)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

} // namespace

// QTest runs the private slots in the order they are declared. A slot ending in _data fills the
// rows for the slot of the same name, which then runs once for each row.
class TestLHFileSystemBrowserCell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test and turns the standard locations to test folders, so that
    // nothing here reads or changes the user's own settings.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void iconAndTitleRects_data();
    void iconAndTitleRects();
    void tagDotsSitBeforeTheTitle_data();
    void tagDotsSitBeforeTheTitle();
    void smallFontsMoveTheTitleDown_data();
    void smallFontsMoveTheTitleDown();
    void progressBarFill_data();
    void progressBarFill();
    void copyingItemIsDimmedWithABarAndNoDots();
    void aStringShowsWithoutItem();
    void renamePreselection_data();
    void renamePreselection();
    void editorSetUpAnnouncesTheCell();
    void dragImageOfAURLWithoutPathShowsTheGenericDocument();
};

void TestLHFileSystemBrowserCell::iconAndTitleRects_data()
{
    QTest::addColumn<QRectF>("bounds");
    QTest::addColumn<QRectF>("icon");
    QTest::addColumn<QRectF>("title");
    // The icon is 16 square, 4 in from the left and centred in the height: (20 - 16) / 2 = 2. The
    // title starts 2 after the icon, at 4 + 16 + 2 = 22, keeps the full height and takes the
    // remaining 200 - 22 = 178.
    QTest::newRow("20 high") << QRectF(0, 0, 200, 20) << QRectF(4, 2, 16, 16)
                             << QRectF(22, 0, 178, 20);
    // (19 - 16) / 2 = 1.5 is cut to 1.
    QTest::newRow("odd height, offset")
        << QRectF(10, 5, 100, 19) << QRectF(14, 6, 16, 16) << QRectF(32, 5, 78, 19);
}

// Both rectangles are static functions of the bounds alone, so no cell is needed for them. In the
// offset row the origin is added: the icon is at 10 + 4 = 14 and 5 + 1 = 6, the title at 10 + 22 =
// 32.
void TestLHFileSystemBrowserCell::iconAndTitleRects()
{
    QFETCH(QRectF, bounds);
    QFETCH(QRectF, icon);
    QFETCH(QRectF, title);
    QCOMPARE(BaseFileSystemBrowserCell::imageRectForBounds(bounds), icon);
    QCOMPARE(BaseFileSystemBrowserCell::titleRectForBounds(bounds), title);
    LHFileSystemBrowserCell cell;
    cell.setObjectValue(QStringLiteral("abc"));
    // The height is 20 in both rows, so it does not follow the 19 of the second bounds. The width
    // has to exceed the 22 that lie before the title, or there would be no room for the text.
    QCOMPARE(cell.cellSizeForBounds(bounds).height(), 20.0);
    QVERIFY(cell.cellSizeForBounds(bounds).width() > 22);
}

void TestLHFileSystemBrowserCell::tagDotsSitBeforeTheTitle_data()
{
    QTest::addColumn<QSize>("tagSize");
    QTest::addColumn<QSizeF>("drawn");
    // The target height is the icon's 16 less 2.
    QTest::newRow("as tall as the target") << QSize(28, 14) << QSizeF(28, 14);
    // 14 / 28 halves both sides, giving 28 by 14.
    QTest::newRow("taller: scaled down, aspect kept") << QSize(56, 28) << QSizeF(28, 14);
    // 14 / 70 = 0.2, which leaves 10 * 0.2 = 2 of the width.
    QTest::newRow("much taller and narrow") << QSize(10, 70) << QSizeF(2, 14);
    // A small image does not keep its aspect: the width grows by 16 / 7, so 14 becomes 32, while
    // the height becomes the target 14.
    QTest::newRow("shorter: widened by icon height / image height")
        << QSize(14, 7) << QSizeF(32, 14);
}

void TestLHFileSystemBrowserCell::tagDotsSitBeforeTheTitle()
{
    QFETCH(QSize, tagSize);
    QFETCH(QSizeF, drawn);
    LHFileSystemBrowserCell cell;
    cell.setObjectValue(QStringLiteral("Report.pdf"));
    cell.setImage(filled(16, 16, Qt::blue));
    cell.setTagImage(filled(tagSize.width(), tagSize.height(), Qt::red));
    const auto layout = cell.layoutForFrame(QRectF(0, 0, 300, 20));
    QCOMPARE(layout.icon, QRectF(4, 2, 16, 16));
    QCOMPARE(layout.tag, QRectF(QPointF(24, 2.5), drawn));
    // The title starts exactly where the dots end: with dots 28 wide that is 24 + 28 = 52. Only
    // its left edge moves; the right edge stays at the frame's.
    QCOMPARE(layout.text.left(), 22 + drawn.width() + 2);
    QCOMPARE(layout.text.right(), 300.0);
    QVERIFY(layout.progress.isEmpty());

    // Drawn where laid out: the dots' colour inside, the icon's left of them.
    QImage canvas = filled(300, 20, Qt::white);
    QPainter painter(&canvas);
    cell.drawInteriorWithFrame(&painter, QRectF(0, 0, 300, 20));
    // Painting has to be finished before the image's pixels are read.
    painter.end();
    QCOMPARE(canvas.pixelColor(layout.tag.center().toPoint()), QColor(Qt::red));
    // The centre of the icon rectangle, which spans 4 to 20 across and 2 to 18 down.
    QCOMPARE(canvas.pixelColor(12, 10), QColor(Qt::blue));
}

void TestLHFileSystemBrowserCell::smallFontsMoveTheTitleDown_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<qreal>("textTop");
    QTest::newRow("10") << 10 << 2.0;
    // 11 is the last size with the lower top edge, 12 the first with the higher one. The two rows
    // pin the boundary from both sides.
    QTest::newRow("11") << 11 << 2.0;
    QTest::newRow("12") << 12 << 1.0;
    QTest::newRow("16") << 16 << 1.0;
}

void TestLHFileSystemBrowserCell::smallFontsMoveTheTitleDown()
{
    QFETCH(int, pointSize);
    QFETCH(qreal, textTop);
    LHFileSystemBrowserCell cell;
    // A copy of the application's font, so that the size is the only thing that differs between
    // rows.
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    cell.setFont(font);
    cell.setObjectValue(QStringLiteral("x"));
    const auto layout = cell.layoutForFrame(QRectF(0, 0, 200, 20));
    QCOMPARE(layout.text.top(), textTop);
    // The bottom stays put, so a lower top makes the rectangle shorter, 18 instead of 19, and does
    // not shift it as a whole.
    QCOMPARE(layout.text.bottom(), 20.0);
}

void TestLHFileSystemBrowserCell::progressBarFill_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<bool>("quarterFilled");
    QTest::addColumn<bool>("threeQuartersFilled");
    QTest::newRow("half") << 0.5 << true << false;
    QTest::newRow("nothing") << 0.0 << false << false;
    QTest::newRow("above 1 fills it") << 1.2 << true << true;
    // A value under -1 is treated like one over 1: the bar is full, not empty.
    QTest::newRow("below -1 fills it") << -1.5 << true << true;
}

void TestLHFileSystemBrowserCell::progressBarFill()
{
    QFETCH(double, progress);
    QFETCH(bool, quarterFilled);
    QFETCH(bool, threeQuartersFilled);
    // Black differs from the white fill and from the track, so a pixel tells whether it was
    // filled, is bare track or was not painted at all.
    QImage canvas = filled(80, 20, Qt::black);
    QPainter painter(&canvas);
    BrowserCellProgressBarBezierPath::progressBarBezierPath().drawInRect(
        &painter, QRectF(10, 7, 60, 6), progress);
    painter.end();
    const QColor white(Qt::white);
    // The bar spans 10 to 70, so the samples at 25 and 55 lie a quarter and three quarters along
    // it. A fill of 0.5 ends at 40, between the two.
    QCOMPARE(canvas.pixelColor(10 + 15, 10) == white, quarterFilled);
    QCOMPARE(canvas.pixelColor(10 + 45, 10) == white, threeQuartersFilled);
    // The track is there either way.
    QVERIFY(canvas.pixelColor(10 + 45, 10) != QColor(Qt::black));
}

void TestLHFileSystemBrowserCell::copyingItemIsDimmedWithABarAndNoDots()
{
    fixtures::TestFolder folder;
    QVERIFY(folder.file(QStringLiteral("incoming.bin"), "partly"));
    const QUrl url = folder.url(QStringLiteral("incoming.bin"));
    CopyFileInBackgroundProgressPoster poster(url);
    const auto item = Item::itemWithFileURL(url);
    poster.postProgress(0.25);
    // Progress may reach the item only after the event loop has run, so the check is repeated
    // until it holds or times out. The cell gets the item afterwards, when it already counts as
    // being copied.
    QTRY_VERIFY(item->isFileURLCurrentlyBeingCopied());

    // Supplies the palette for the text colour. It is declared before the cell and so destroyed
    // after it, which keeps the cell's pointer to it valid.
    QWidget view;
    LHFileSystemBrowserCell cell;
    cell.setControlView(&view);
    cell.setImage(filled(16, 16, Qt::blue));
    cell.setTagImage(filled(28, 14, Qt::red));
    cell.setObjectValue(item);
    QVERIFY(!cell.isEnabled());
    QVERIFY(cell.wantsProgressBar());
    QCOMPARE(cell.currentCopyProgress(), 0.25);
    QCOMPARE(cell.stringValue(), QStringLiteral("incoming.bin"));
    QCOMPARE(cell.textColor(), view.palette().color(QPalette::Disabled, QPalette::Text));
    // If the palette had the same colour for both groups, the comparison above would prove
    // nothing.
    QVERIFY(cell.textColor() != view.palette().color(QPalette::Active, QPalette::Text));

    const auto layout = cell.layoutForFrame(QRectF(0, 0, 300, 20));
    QVERIFY(layout.tag.isEmpty());
    QCOMPARE(layout.progress, QRectF(242, 7, 60, 6));
    // With no dots the text starts at 22, and it ends 2 before the bar: 242 - 2 - 22 = 218.
    QCOMPARE(layout.text, QRectF(22, 1, 218, 19));

    // Progress reaches the cell; once the cell shows another item, the old one's no longer does.
    poster.postProgress(0.5);
    QTRY_COMPARE(cell.currentCopyProgress(), 0.5);
    cell.setObjectValue(Item::itemWithFileURL(folder.url(QStringLiteral("other.txt"))));
    QVERIFY(cell.isEnabled());
    QVERIFY(!cell.wantsProgressBar());
    // Letting go of the old item must also drop the cell's bindings to it, or its later progress
    // would still arrive here.
    QVERIFY(cell.boundObjects().isEmpty());
    poster.postProgress(0.75);
    // First wait until the old item itself has the new value. Only then does an unchanged cell
    // show that it is no longer listening, and not merely that the notice is still on its way.
    QTRY_COMPARE(item->currentCopyOperationProgressValue(), 0.75);
    // The last value received is kept and not reset to 0, so wantsProgressBar() has to be asked
    // whether it means anything.
    QCOMPARE(cell.currentCopyProgress(), 0.5);
}

void TestLHFileSystemBrowserCell::aStringShowsWithoutItem()
{
    fixtures::TestFolder folder;
    LHFileSystemBrowserCell cell;
    cell.setObjectValue(Item::itemWithFileURL(folder.url(QStringLiteral("a.txt"))));
    cell.setTagImage(filled(28, 14, Qt::red));
    // The string replaces an earlier item on purpose: the item and the tag image set for it must
    // both go, or a placeholder row would show the dots of the row before it.
    cell.setObjectValue(QStringLiteral("Loading…"));
    QCOMPARE(cell.stringValue(), QStringLiteral("Loading…"));
    QVERIFY(!cell.itemValue());
    QVERIFY(cell.tagImage().isNull());
}

void TestLHFileSystemBrowserCell::renamePreselection_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("selected");
    QTest::newRow("known extension") << "Report.pdf"
                                     << "Report";
    // An ending that is not a known extension counts as part of the name and is selected with it.
    QTest::newRow("unknown extension: whole name") << "notes.xyz123"
                                                   << "notes.xyz123";
    // The period is left out of the selection although no extension follows it.
    QTest::newRow("bare trailing period") << "name."
                                          << "name";
    QTest::newRow("no extension") << "Makefile"
                                  << "Makefile";
    QTest::newRow("last extension only") << "backup.tar.gz"
                                         << "backup.tar";
}

void TestLHFileSystemBrowserCell::renamePreselection()
{
    QFETCH(QString, title);
    QFETCH(QString, selected);
    fixtures::TestFolder folder;
    QVERIFY(folder.file(title));
    LHFileSystemBrowserCell cell;
    cell.setObjectValue(Item::itemWithFileURL(folder.url(title)));
    QLineEdit editor;
    // The range passed in covers the whole title, 10 characters for Report.pdf. The cell narrows
    // it to the 6 before the extension and also puts the title into the editor, which starts
    // empty.
    cell.selectWithEditor(&editor, 0, int(title.size()));
    QCOMPARE(editor.text(), title);
    QCOMPARE(editor.selectedText(), selected);
    QCOMPARE(editor.selectionStart(), 0);
}

void TestLHFileSystemBrowserCell::editorSetUpAnnouncesTheCell()
{
    QList<const void *> senders;
    // The sender argument is null and the notices of both cells arrive. Their addresses are
    // collected in order, so the list shows who announced itself and that each did so once.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(LHFileSystemBrowserCellSetUpFieldEditorAttributesNotification), nullptr,
        [&](const platform::Notification &note) { senders.append(note.object); });
    LHFileSystemBrowserCell plain;
    QLineEdit editor;
    QCOMPARE(plain.setUpFieldEditorAttributes(&editor), &editor);
    // Without a font of its own the cell gives the editor 13 pixels; a font that was set, as
    // below, passes on its size in points.
    QCOMPARE(editor.font().pixelSize(), 13);

    LHFileSystemBrowserCell sized;
    QFont font = QApplication::font();
    font.setPointSize(15);
    sized.setFont(font);
    sized.setUpFieldEditorAttributes(&editor);
    QCOMPARE(editor.font().pointSize(), 15);
    // The observer writes to a local list by reference, so it must be gone before this function
    // returns.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    QCOMPARE(senders, (QList<const void *> {&plain, &sized}));
}

void TestLHFileSystemBrowserCell::dragImageOfAURLWithoutPathShowsTheGenericDocument()
{
    // Done before the generic icon is asked for, since that lookup depends on an icon theme.
    platform::FileIcons::ensureIconTheme();
    const QIcon generic = BaseFileSystemBrowserCell::genericDocumentIcon();
    // A machine without such an icon has nothing to compare with, so the test is skipped there and
    // does not fail.
    if (generic.isNull())
        QSKIP("No icon theme with a generic document icon");
    const QSize size(160, 32);
    const QImage image = BaseFileSystemBrowserCell::createDragImageRepresentationForFileURL(
        QUrl(QStringLiteral("https://example.org")), size);
    QCOMPARE(image.size(), size);
    const QImage expected = BaseFileSystemBrowserCell::createDragImageRepresentationWithIcon(
        generic.pixmap(32, 32).toImage(), QString(), size);
    // Only the leading 32 by 32 square with the icon is compared. The expected image was drawn
    // with an empty title, so the rest may differ.
    QCOMPARE(image.copy(0, 0, 32, 32), expected.copy(0, 0, 32, 32));
    // A file's own icon differs from it (a folder here).
    fixtures::TestFolder folder;
    // Shows that the comparison above can fail: if every URL got the generic icon, this image
    // would match as well.
    const QImage ofFolder = BaseFileSystemBrowserCell::createDragImageRepresentationForFileURL(
        folder.folderURL(), size);
    QVERIFY(ofFolder.copy(0, 0, 32, 32) != expected.copy(0, 0, 32, 32));
}

// The cells need fonts, palettes and widgets, so the tests run under a QApplication. The moc
// output is included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestLHFileSystemBrowserCell)
#include "tst_lhfilesystembrowsercell.moc"
