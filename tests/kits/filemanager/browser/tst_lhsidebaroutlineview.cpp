/*
 * Checks how the sidebar's outline lays out, draws and reloads its rows. Tests of a single cell
 * build it directly and read its frames or paint it into an image. Most of the others fill the
 * fixture's sections first, show a sidebar over them, and then act on the outline with pointer
 * moves, direct calls or reloads. Where the look matters, such as a highlight or an icon, pixels
 * of a rendered image are compared, because a flag alone would not show that anything was drawn.
 */
#include "SidebarTestFixture.h"

#include "filemanager/browser/LHSidebarFavoritesListItem.h"
#include "filemanager/browser/LHSidebarOutlineCellView.h"

#include "platform/thumbnails/FileIcons.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>

using namespace sidebartest;

class TestLHSidebarOutlineView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_fixture.setUpOnce()); }
    void cleanupTestCase() { m_fixture.tearDownOnce(); }
    void init() { QVERIFY(m_fixture.setUp()); }
    void cleanup() { m_fixture.tearDown(); }

    void favoriteIconsKeepTheirShape_data();
    void favoriteIconsKeepTheirShape();
    void cellLayout_data();
    void cellLayout();
    void ejectButtonHidesWhereItMeetsTheIcon();
    void onlyEjectableVolumeRowsHaveAnEjectButton();
    void rightClickHighlightMovesAndReloadClearsIt();
    void reloadKeepsASelectedItemThatIsStillThere_data();
    void reloadKeepsASelectedItemThatIsStillThere();
    void darkModeFollowsTheHost();
    void dragImageOfARow_data();
    void dragImageOfARow();

private:
    Fixture m_fixture;
};

void TestLHSidebarOutlineView::cellLayout_data()
{
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("eject");
    QTest::addColumn<QRectF>("label");
    QTest::addColumn<QRectF>("button");
    // The icon ends at 3 + 17 = 20 and the label starts 5 points further, at 25. Without a button
    // it runs to the cell's edge: 160 - 25 = 135.
    QTest::newRow("no button") << 160.0 << false << QRectF(25, 3, 135, 17) << QRectF();
    // The button is 19 wide and ends at the cell's right edge, so it starts at 160 - 19 = 141. The
    // label stops 5 points before it and is 111 wide.
    QTest::newRow("eject button") << 160.0 << true << QRectF(25, 3, 160 - 25 - 19 - 5, 17)
                                  << QRectF(141, 1, 19, 19);
}

void TestLHSidebarOutlineView::cellLayout()
{
    QFETCH(qreal, width);
    QFETCH(bool, eject);
    QFETCH(QRectF, label);
    QFETCH(QRectF, button);
    LHSidebarOutlineCellView cell(QRectF(0, 0, width, 22));
    cell.setIconFrame(QRectF(3, 2, 17, 17));
    if (eject)
        cell.attachEjectButton();
    // Called after the icon's frame and the button are in place, because the label's frame depends
    // on both.
    cell._doLayoutInterface();
    QCOMPARE(cell.labelFrame(), label);
    QCOMPARE(cell.hasEjectButton(), eject);
    if (eject) {
        QCOMPARE(cell.ejectButton()->frame, button);
        QVERIFY(!cell.ejectButton()->hidden);
    }
}

void TestLHSidebarOutlineView::ejectButtonHidesWhereItMeetsTheIcon()
{
    LHSidebarOutlineCellView cell(QRectF(0, 0, 160, 22));
    cell.attachEjectButton();
    QVERIFY(!cell.ejectButton()->hidden);
    // At 30 points the button starts at x 11, over the icon (3 to 20).
    cell.setFrame(QRectF(0, 0, 30, 22));
    QVERIFY(cell.ejectButton()->hidden);
    // Hiding is not final. At 60 points the button starts at 60 - 19 = 41, clear of the icon, and
    // is shown again.
    cell.setFrame(QRectF(0, 0, 60, 22));
    QVERIFY(!cell.ejectButton()->hidden);
    QCOMPARE(cell.ejectButton()->frame, QRectF(41, 1, 19, 19));

    // A cell made ready for another row has no button until one is attached again.
    cell.prepareForReuse();
    QVERIFY(!cell.hasEjectButton());
}

// Compares three kinds of row: only the mounted volume may have the button, while the favourite
// and the heading in row 0 may not.
void TestLHSidebarOutlineView::onlyEjectableVolumeRowsHaveAnEjectButton()
{
    const QUrl favorite = m_fixture.addFavorite(QStringLiteral("A"));
    QVERIFY(m_fixture.showVolumes({QStringLiteral("Stick")}));
    ShownSidebar shown(m_fixture.sections);
    const LHSidebarFileManagerListItemPtr volume =
        m_fixture.sections->mountedVolumesSection()->childAtIndex(0);
    const qint64 volumeRow = shown.outline()->rowForItem(volume.get());
    // The cell is held by value and shows the row as it was at this moment. That is why the hover
    // check further down asks the outline for the cell again.
    const LHSidebarOutlineCellView volumeCell = shown.outline()->cellViewForRow(volumeRow);
    QVERIFY(volumeCell.hasEjectButton());
    QCOMPARE(volumeCell.ejectButton()->frame.size(), QSizeF(19, 19));
    QCOMPARE(volumeCell.title(), QStringLiteral("Stick"));
    QVERIFY(!shown.outline()->cellViewForRow(shown.rowOfURL(favorite)).hasEjectButton());
    QVERIFY(!shown.outline()->cellViewForRow(0).hasEjectButton());

    // Under the pointer the button takes its hover image.
    const QRect row = shown.outline()->rectOfRow(volumeRow);
    // The button's frame is relative to its cell. Moving it by the row's top left corner gives the
    // viewport position that the mouse event needs.
    const QPoint onButton =
        volumeCell.ejectButton()->frame.translated(row.topLeft()).center().toPoint();
    QTest::mouseMove(shown.outline()->viewport(), onButton);
    QTRY_COMPARE(shown.outline()->hoveredEjectButtonRow(), volumeRow);
    QVERIFY(shown.outline()->cellViewForRow(volumeRow).ejectButton()->hovered);
    // A point near the row's left edge is still in the same row but off the button, so the hover
    // must end there, which the outline reports as row -1.
    QTest::mouseMove(shown.outline()->viewport(), row.topLeft() + QPoint(8, 8));
    QTRY_COMPARE(shown.outline()->hoveredEjectButtonRow(), -1);
}

void TestLHSidebarOutlineView::rightClickHighlightMovesAndReloadClearsIt()
{
    const QUrl a = m_fixture.addFavorite(QStringLiteral("A"));
    const QUrl b = m_fixture.addFavorite(QStringLiteral("B"));
    ShownSidebar shown(m_fixture.sections);
    LHSidebarFileManagerOutlineView *outline = shown.outline();
    const qint64 rowA = shown.rowOfURL(a);
    const qint64 rowB = shown.rowOfURL(b);
    // The highlight is drawn on the row's left edge, one point in.
    auto edgeColour = [&](qint64 row) {
        // Renders the viewport anew on every call, so the colour is that of the current state.
        const QImage image = outline->viewport()->grab().toImage();
        return image.pixelColor(1, outline->rectOfRow(row).center().y());
    };
    // Taken before any highlight exists. It serves as the plain colour for both rows, since they
    // share the same background.
    const QColor plain = edgeColour(rowA);

    // The menu is asked for directly, because showing it would wait for the user. The highlight is
    // set as part of that request.
    QVERIFY(shown.sidebar->menuForEventSidebarOutlineView(shown.centreOfRow(rowA), outline));
    QCOMPARE(outline->highlightRightClickedItem(), outline->itemAtRow(rowA));
    QVERIFY(outline->cellViewForRow(rowA).highlightRightClicked());
    QVERIFY(edgeColour(rowA) != plain);

    QVERIFY(shown.sidebar->menuForEventSidebarOutlineView(shown.centreOfRow(rowB), outline));
    QCOMPARE(outline->highlightRightClickedItem(), outline->itemAtRow(rowB));
    // Only one row can be highlighted, so marking B must also repaint A in its plain colour.
    QVERIFY(!outline->cellViewForRow(rowA).highlightRightClicked());
    QCOMPARE(edgeColour(rowA), plain);
    QVERIFY(edgeColour(rowB) != plain);

    // The reload must drop the highlight both from the outline's state and from the drawn row.
    outline->reloadData();
    QVERIFY(!outline->highlightRightClickedItem());
    QCOMPARE(edgeColour(rowB), plain);
}

void TestLHSidebarOutlineView::reloadKeepsASelectedItemThatIsStillThere_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("selectedAfter");
    QTest::newRow("still there") << QStringLiteral("B") << QStringLiteral("A")
                                 << QStringLiteral("B");
    QTest::newRow("gone") << QStringLiteral("B") << QStringLiteral("B") << QString();
    // A null string stands for no item at all, and the test tells it apart with isNull.
    QTest::newRow("nothing selected") << QString() << QStringLiteral("A") << QString();
}

void TestLHSidebarOutlineView::reloadKeepsASelectedItemThatIsStillThere()
{
    QFETCH(QString, selected);
    QFETCH(QString, removed);
    QFETCH(QString, selectedAfter);
    m_fixture.addFavorite(QStringLiteral("A"));
    m_fixture.addFavorite(QStringLiteral("B"));
    m_fixture.addFavorite(QStringLiteral("C"));
    ShownSidebar shown(m_fixture.sections);
    if (!selected.isNull())
        shown.sidebar->setSelectedURL(m_fixture.dir->folderURL(selected));
    // The section changes behind the sidebar's back; the sidebar's reload follows.
    shown.sidebar->setLockReloadDataOnSharedListChangedNotification(true);
    // The lock is on during the removal, so the change notice does not reload the outline and the
    // explicit reload below is the one under test.
    m_fixture.favorites->removeSidebarItem(
        m_fixture.sections->itemForURL(m_fixture.dir->folderURL(removed)));
    shown.sidebar->setLockReloadDataOnSharedListChangedNotification(false);
    // Choosing the item above may have been reported already. Clearing the list leaves only what
    // the reload itself would post.
    shown.delegate.selectionNotices.clear();
    // Looks for the selected item again among the new rows. If B is still there it stays selected
    // although it has moved up a row; if B was removed, nothing is selected.
    shown.outline()->reloadDataAndAttemptToPreserveSelectedItem();

    const LHSidebarOutlineItem item = shown.outline()->currentSelectedItemOrNil();
    if (selectedAfter.isNull()) {
        QVERIFY(!item);
    } else {
        QVERIFY(item);
        QCOMPARE(std::dynamic_pointer_cast<LHSidebarFileManagerListItem>(item)->fileURL(),
                 m_fixture.dir->folderURL(selectedAfter));
    }
    // A reload is no choice of the user's.
    QVERIFY(shown.delegate.selectionNotices.isEmpty());
}

void TestLHSidebarOutlineView::darkModeFollowsTheHost()
{
    m_fixture.addFavorite(QStringLiteral("A"));
    // Set before the view exists: applied when it loads.
    Sidebar sidebar(nullptr, m_fixture.sections);
    sidebar.setDarkModeEnabled(true);
    // Asking for the view creates it, and it has to take over the mode that was set beforehand.
    QWidget *view = sidebar.view();
    LHSidebarFileManagerOutlineView *outline = sidebar.outlineView();
    QVERIFY(outline->isDarkAppearance());
    QCOMPARE(outline->frameShape(), QFrame::NoFrame);
    // Lightness runs from 0 to 255, so this accepts any clearly dark colour without fixing an
    // exact one.
    QVERIFY(outline->palette().color(QPalette::Base).lightness() < 80);

    // The second switch comes while the view exists, so it must take effect at once.
    sidebar.setDarkModeEnabled(false);
    QVERIFY(!outline->isDarkAppearance());
    QCOMPARE(outline->frameShape(), QFrame::StyledPanel);
    // Compared with the application's own palette, to show that light mode restores it and does
    // not set a light colour of its own.
    QCOMPARE(view->palette().color(QPalette::Base), QPalette().color(QPalette::Base));
}

void TestLHSidebarOutlineView::dragImageOfARow_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSizeF>("requested");
    QTest::addColumn<QSizeF>("size");
    // The requested size is a lower bound that is itself raised to at least 96 by 22, so 50 by 10
    // grows in both directions and 240 by 22 in the next row stays as it is.
    QTest::newRow("small request grows to a row")
        << QStringLiteral("Work") << QSizeF(50, 10) << QSizeF(96, 22);
    QTest::newRow("wide request") << QStringLiteral("Work") << QSizeF(240, 22) << QSizeF(240, 22);
    // Without a path the URL is empty. The image still has its full size, but nothing may be drawn
    // in it.
    QTest::newRow("no name") << QString() << QSizeF(50, 10) << QSizeF(96, 22);
}

void TestLHSidebarOutlineView::dragImageOfARow()
{
    QFETCH(QString, path);
    QFETCH(QSizeF, requested);
    QFETCH(QSizeF, size);
    const QUrl url = path.isNull() ? QUrl() : m_fixture.dir->folderURL(path);
    if (!path.isNull())
        QVERIFY(m_fixture.dir->folder(path));
    const QList<LHDraggingImageComponent> components =
        LHSidebarOutlineCellView::createCellViewDragComponentsForURL(url, requested, QString());
    QCOMPARE(components.size(), 1);
    QCOMPARE(components.first().key, QString::fromLatin1(LHDraggingImageComponentIconKey));
    QCOMPARE(components.first().frame, QRectF(QPointF(0, 0), size));
    const QImage &image = components.first().contents;
    // Measured in points and not in pixels, so the check also holds where a point is more than one
    // pixel.
    QCOMPARE(QSizeF(image.deviceIndependentSize()), size);
    // Something of the row is drawn (the name or the icon) when there is a name.
    bool drawn = false;
    // Both loops stop at the first pixel that is not fully transparent. One is enough to prove
    // that something was drawn.
    for (int y = 0; y < image.height() && !drawn; ++y)
        for (int x = 0; x < image.width() && !drawn; ++x)
            drawn = image.pixelColor(x, y).alpha() > 0;
    QCOMPARE(drawn, !path.isNull());
}

// Tries both extremes of the label's colour, since an icon filled with that colour would go wrong
// in light and dark mode alike.
void TestLHSidebarOutlineView::favoriteIconsKeepTheirShape_data()
{
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor(Qt::black);
    QTest::newRow("dark") << QColor(Qt::white);
}

// A favourite's row shows the folder's icon, not a block of the label's colour.
void TestLHSidebarOutlineView::favoriteIconsKeepTheirShape()
{
    QFETCH(QColor, text);
    // As the program has it once any view has drawn a file icon.
    platform::FileIcons::ensureIconTheme();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto item = LHSidebarFavoritesListItem::initWithFileURL(fixtures::folderURL(dir.path()));
    QVERIFY(!item->sidebarIcon().isNull());

    LHSidebarOutlineCellView cell(QRectF(0, 0, 120, 22));
    cell.setTitle(QStringLiteral("Folder"));
    cell.setIcon(item->sidebarIcon());
    const QRect iconFrame = cell.iconFrame().toAlignedRect();
    QVERIFY(!iconFrame.isEmpty());
    // Starts out transparent, so any pixel with alpha was painted by the cell.
    QImage image(120, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter ends with this block, so the drawing is complete before the pixels are read.
        QPainter painter(&image);
        cell.paint(&painter, text);
    }
    int drawn = 0;
    int inTextColour = 0;
    for (int y = iconFrame.top(); y <= iconFrame.bottom(); ++y) {
        for (int x = iconFrame.left(); x <= iconFrame.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Leaves out the faint pixels of soft edges and shadows, whose colour says little
            // about the icon.
            if (pixel.alpha() < 200)
                continue;
            ++drawn;
            // Within 24 of 255 counts as the label's colour: below 24 for black text and above 231
            // for white.
            if (qAbs(pixel.lightness() - text.lightness()) < 24)
                ++inTextColour;
        }
    }
    const int area = iconFrame.width() * iconFrame.height();
    // Shown only when a check fails, to tell an icon that is missing from one that is a solid
    // block.
    const QByteArray counts = QByteArray::number(drawn) + " drawn, " +
        QByteArray::number(inTextColour) + " in the text colour, of " + QByteArray::number(area);
    // For a frame of 17 by 17 the area is 289, so at least 29 pixels must be drawn, which rules
    // out an empty icon.
    QVERIFY2(drawn > area / 10, counts.constData());
    // In the same frame fewer than 173 pixels may have the label's colour. Outlines and dark or
    // light parts of a real icon stay below that, a filled square does not.
    QVERIFY2(inTextColour < area * 6 / 10, counts.constData());
}

QTEST_MAIN(TestLHSidebarOutlineView)
#include "tst_lhsidebaroutlineview.moc"
