// The customization palette: the rows of pictures, the default-set picture, what the palette
// shows of the toolbar's items and options, and its size when the items need more height than
// the screen has.
#include "CustomizationTestSupport.h"

#include "toolbar/LHVBTKAppearance.h"
#include "toolbar/LHViewBasedToolbarCustomizationPalette.h"
#include "toolbar/LHViewBasedToolbarItemCustomizationPaletteImageView.h"
#include "toolbar/LHViewBasedToolbarItemWrapperView.h"

#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace toolbarfixtures;

namespace {

const QString Flexible = QString::fromLatin1(LHViewBasedToolbarFlexibleSpaceItemIdentifier);
const QString Space = QString::fromLatin1(LHViewBasedToolbarSpaceItemIdentifier);

// A picture of the given size filled with one colour.
LHViewBasedToolbarItemCustomizationPaletteImageView *picture(const QSize &size,
                                                             const QColor &color = Qt::red)
{
    // The view is made without a parent, so the caller owns it: defaultSetImage keeps it in a
    // unique_ptr, stackRows hands it to a stack. All pictures carry the identifier P, so tests
    // tell them apart by pointer or by colour.
    auto *view = new LHViewBasedToolbarItemCustomizationPaletteImageView(
        QRect(QPoint(0, 0), size), QStringLiteral("P"), false);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    view->setImage(image);
    return view;
}

// A widget that draws green once it has been switched on, grey before.
class StateView : public QWidget
{
public:
    bool on = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The colour is chosen while painting, so a picture of the widget records the value `on`
        // had when it was drawn. The temporary painter ends with the statement, before the paint
        // event returns.
        QPainter(this).fillRect(rect(), on ? QColor(Qt::green) : QColor(Qt::gray));
    }
};

// Makes items around StateView widgets, each starting switched off. A test that switches one on
// can then tell a picture of that very widget (green) from a picture of a newly made one (grey).
class StateDelegate : public Delegate
{
public:
    using Delegate::Delegate;
    LHViewBasedToolbarItem *toolbarItemForItemIdentifier(LHViewBasedToolbar *,
                                                         const QString &identifier) override
    {
        if (!allowed.contains(identifier))
            return nullptr;
        auto *view = new StateView;
        view->resize(40, ViewHeight);
        return new LHViewBasedToolbarItem(identifier, view, identifier, identifier);
    }
};

// Looks for an exact match, alpha included, and stops at the first hit. That suits flat, opaque
// fills; a blended edge pixel of nearly the same colour does not count.
bool containsColor(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                return true;
    return false;
}

// Keeps repeated identifiers in the list, so a caller can check that each item is pictured once.
// Only direct children of the stack are looked at, and children of other types are passed over.
QStringList pictureIdentifiers(LHViewBasedToolbarCustomizationPalette *palette)
{
    QStringList identifiers;
    for (QObject *child : palette->customizableItemsContainerViewController()
                              ->availableItemsContainerView()
                              ->children())
        if (auto *view = qobject_cast<LHViewBasedToolbarItemCustomizationPaletteImageView *>(child))
            identifiers.append(view->itemIdentifier());
    return identifiers;
}

} // namespace

class TestCustomizationPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void stackRows_data();
    void stackRows();
    void defaultSetImage();
    void defaultSetImageView();
    void displayModeChoiceFollowsTheToolbar();
    void allowedItemsOnceEach();
    void shownItemPicturedInItsCurrentState();
    void spacePicturesInBothAppearances();
    void tallPaletteScrollsWithinTheScreen_data();
    void tallPaletteScrollsWithinTheScreen();
    void shortPaletteGrowsToItsItems();

private:
    // A member, so that the folder lives as long as the test object and is removed together with
    // it, after the last test.
    QTemporaryDir m_config;
};

void TestCustomizationPalette::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_config.isValid());
    // Has to come before the first settings object is made: QSettings applies a changed path only
    // to objects created afterwards.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config.path());
}

void TestCustomizationPalette::cleanup()
{
    // The height is held statically and outlives the test that set it. QTest calls this after
    // every test and every data row, so a 300 or 2000 set by one does not reach the next.
    LHViewBasedToolbarCustomizationPalette::setAvailableScreenHeightForTesting(0);
}

void TestCustomizationPalette::stackRows_data()
{
    // One picture is made per height, and the origins are in the same order. After a margin of 8
    // the second picture starts at 8 + 100 + 20 = 128 and ends at 228; a third would start at 248
    // and end at 348, past the width of 300, so it opens a new row.
    QTest::addColumn<QList<int>>("heights");
    QTest::addColumn<QList<QPoint>>("origins");
    QTest::addColumn<int>("rows");
    // Rows follow each other without a gap and are as high as their tallest picture. With heights
    // 40, 20 and 40 the first row is 40 high, the lower picture starts at 40 - 20 = 20, and the
    // second row brings the stack to 80.
    QTest::addColumn<int>("stackHeight");
    // Five 100-wide pictures in a stack 300 wide: two to a row at x 8 and 128.
    QTest::newRow("five, one height")
        << QList<int> {30, 30, 30, 30, 30}
        << QList<QPoint> {{8, 0}, {128, 0}, {8, 30}, {128, 30}, {8, 60}} << 3 << 90;
    // Lower pictures sit on their row's bottom line.
    QTest::newRow("mixed heights")
        << QList<int> {40, 20, 40} << QList<QPoint> {{8, 0}, {128, 20}, {8, 40}} << 2 << 80;
    // With nothing to place there are no rows, and the stack keeps the height of 50 the test gives
    // it rather than shrinking to zero.
    QTest::newRow("none") << QList<int> {} << QList<QPoint> {} << 0 << 50;
}

void TestCustomizationPalette::stackRows()
{
    QFETCH(QList<int>, heights);
    QFETCH(QList<QPoint>, origins);
    QFETCH(int, rows);
    QFETCH(int, stackHeight);

    _CustomizationPaletteAvailableItemsStackView stack;
    // The width decides where rows break, so it is set before the pictures go in; nothing later in
    // the test asks for another layout. The height of 50 is only a start value that the insertion
    // replaces.
    stack.resize(300, 50);
    QList<QWidget *> views;
    for (int height : heights)
        views.append(picture(QSize(100, height)));
    stack.insertSubviewInStack(views);

    // The positions are read right after the insertion, without running the event loop, so the
    // stack has to place its pictures within that call.
    QList<QPoint> placed;
    for (const QWidget *view : std::as_const(views))
        placed.append(view->pos());
    QCOMPARE(placed, origins);
    QCOMPARE(stack.numberOfRows(), quint64(rows));
    QCOMPARE(stack.height(), stackHeight);
    // The probe lies five points inside the last picture, for example at (13, 65) for five equal
    // ones. The guard is needed because last() must not be called on an empty list.
    if (!views.isEmpty())
        QCOMPARE(stack.subviewAtPoint(origins.last() + QPoint(5, 5)), views.last());
    // The first picture covers x 8 to 107 and the second starts at 128, so x 115 falls in the gap
    // between them. In the empty stack there is nothing to hit either.
    QCOMPARE(stack.subviewAtPoint(QPoint(115, 5)), nullptr);

    // The pointers in `views` are not used from here on: the stack must have no child widgets
    // left, at any depth, as soon as the call returns.
    stack.removeAllSubviews();
    QCOMPARE(stack.numberOfRows(), quint64(0));
    QVERIFY(stack.findChildren<QWidget *>().isEmpty());
}

void TestCustomizationPalette::defaultSetImage()
{
    // Owns the pictures for the whole test, while `pictures` only borrows them. The generator is
    // called twice with the same list, so it must leave the pictures usable.
    std::vector<std::unique_ptr<QWidget>> owned;
    QList<QWidget *> pictures;
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue};
    for (const QColor &color : colors) {
        owned.emplace_back(picture(QSize(60, 30), color));
        pictures.append(owned.back().get());
    }

    const QImage limited = LHViewBasedToolbarItemCustomizationPaletteImageView::
        generateImageForArrayOfPaletteImageViews(pictures, 198);
    // The width is the limit itself, not the width of the content. The height is 2 + 30 + 30 + 2 =
    // 64 for two rows, because a third picture at x 168 would end at 228, past 198.
    QCOMPARE(limited.size(), QSize(198, 64));
    // Two in the first row at x 8 and 88, from y 2; the third starts the second row.
    QCOMPARE(limited.pixelColor(8, 2), QColor(Qt::red));
    // Both ends of the rows are probed: the first covers y 2 to 31 and the second y 32 to 61, so
    // green at 31 and blue at 32 show that no gap lies between them.
    QCOMPARE(limited.pixelColor(88, 31), QColor(Qt::green));
    QCOMPARE(limited.pixelColor(8, 32), QColor(Qt::blue));
    // The last pixel of the third picture: 8 + 60 - 1 = 67 across and 32 + 30 - 1 = 61 down.
    QCOMPARE(limited.pixelColor(67, 61), QColor(Qt::blue));
    // Two points free above the first row and below the second.
    QCOMPARE(limited.pixelColor(8, 1).alpha(), 0);
    QCOMPARE(limited.pixelColor(8, 62).alpha(), 0);
    // This is where a third picture would start if the first row were not broken, so it has to be
    // transparent.
    QCOMPARE(limited.pixelColor(168, 10).alpha(), 0);

    const QImage unlimited = LHViewBasedToolbarItemCustomizationPaletteImageView::
        generateImageForArrayOfPaletteImageViews(pictures, 0);
    // A limit of 0 means a single row. Each picture then takes its 60 plus 20 of spacing, 240 in
    // all, and the third starts at 8 + 2 * 80 = 168. The height of 32 has the two free points
    // above but none below, unlike the limited image.
    QCOMPARE(unlimited.size(), QSize(3 * (60 + 20), 30 + 2));
    QCOMPARE(unlimited.pixelColor(168, 2), QColor(Qt::blue));

    QVERIFY(LHViewBasedToolbarItemCustomizationPaletteImageView::
                generateImageForArrayOfPaletteImageViews({}, 198)
                    .isNull());
}

void TestCustomizationPalette::defaultSetImageView()
{
    // Items without labels whose widgets are 60 × 26: their pictures are 60 × 30.
    QList<LHViewBasedToolbarItem *> items;
    for (const char *identifier : {"P", "Q", "R"}) {
        auto *view = new QWidget;
        view->resize(60, 26);
        items.append(new LHViewBasedToolbarItem(QString::fromLatin1(identifier), view, QString(),
                                                QString()));
    }
    LHVBTKCustomizationPaletteCustomizableItemsContainerViewController controller;
    LHVBTKDefaultSetImageView *imageView = controller.defaultItemsDisplayImageView();
    // The image view does not exist until view() has been called, so the pointer has to be fetched
    // again after that call.
    QVERIFY(!imageView);
    controller.view();
    imageView = controller.defaultItemsDisplayImageView();
    imageView->resize(200, 40);
    controller.populateDefaultItemsInCustomizationPalette(items);
    // The width of 200 is kept and the height grows from 40 to fit the picture. The image is 2
    // smaller than the view each way: 198 is the width limit used in defaultSetImage, and its two
    // rows of 60 × 30 pictures give the same 64.
    QCOMPARE(imageView->size(), QSize(200, 66));
    QCOMPARE(imageView->image().size(), QSize(198, 64));
    // The items were made without an owner and stay the test's to delete; populating the palette
    // does not take them over.
    qDeleteAll(items);
}

void TestCustomizationPalette::displayModeChoiceFollowsTheToolbar()
{
    // The delegate is declared before the window in each test with both, so the window and its
    // toolbar are destroyed first and the toolbar never outlives its delegate.
    for (const bool canToggle : {true, false}) {
        Delegate delegate({QStringLiteral("A40")});
        ToolbarWindow window(QSize(400, 40));
        window.toolbar->setCanToggleDisplayModeInContextMenu(canToggle);
        window.toolbar->setDelegate(&delegate);
        window.toolbar->runCustomizationPaletteMenuItemAction(nullptr);
        LHViewBasedToolbarCustomizationPalette *palette = window.toolbar->customizationPalette();
        // isHidden() is asked instead of isVisible() because it reports whether the control itself
        // was hidden, whatever the state of the windows around it.
        QCOMPARE(palette->displayModePopUpButton()->isHidden(), !canToggle);
        QCOMPARE(palette->showLabel()->isHidden(), !canToggle);
        QVERIFY(!palette->doneButton()->isHidden());
        // The pop-up's items carry the modes as tags.
        QList<quint64> tags;
        for (int i = 0; i < palette->displayModePopUpButton()->count(); ++i)
            tags.append(palette->displayModePopUpButton()->itemData(i).toULongLong());
        // Checked in both passes: the pop-up is filled with all three modes even when the choice
        // is hidden.
        QCOMPARE(tags, (QList<quint64> {0, 1, 2}));
        if (canToggle) {
            // Emptying the allowed modes hides the choice of a running palette.
            window.toolbar->setAllowedDisplayModes({});
            QVERIFY(palette->displayModePopUpButton()->isHidden());
            QVERIFY(palette->showLabel()->isHidden());
        }
        // The strip holds the controls; the items area is above it.
        QVERIFY(palette->doneButton()->geometry().top() >=
                palette->height() - LHViewBasedToolbarCustomizationPalette::BottomStripHeight);
        QVERIFY(palette->doneButton()->geometry().bottom() < palette->height());
    }
}

void TestCustomizationPalette::allowedItemsOnceEach()
{
    Delegate delegate({QStringLiteral("A40"), QStringLiteral("B50")});
    // A and the flexible space are listed twice, and Gone is allowed but yields no item. Of the
    // seven entries four pictures remain: A, B and the two kinds of space.
    delegate.allowed = {
        QStringLiteral("A"),   QStringLiteral("B"), QStringLiteral("A"), Flexible, Space, Flexible,
        QStringLiteral("Gone")};
    delegate.nilIdentifiers = {QStringLiteral("Gone")};
    ToolbarWindow window(QSize(400, 40));
    window.toolbar->setDelegate(&delegate);
    window.toolbar->runCustomizationPaletteMenuItemAction(nullptr);

    const QStringList shown = pictureIdentifiers(window.toolbar->customizationPalette());
    QCOMPARE(shown.size(), 4);
    for (const QString &identifier : {QStringLiteral("A"), QStringLiteral("B"), Flexible, Space})
        QCOMPARE(shown.count(identifier), 1);
    // The default set is pictured too.
    QVERIFY(!window.toolbar->customizationPalette()
                 ->customizableItemsContainerViewController()
                 ->defaultItemsDisplayImageView()
                 ->image()
                 .isNull());
}

void TestCustomizationPalette::shownItemPicturedInItsCurrentState()
{
    StateDelegate delegate({QStringLiteral("A40")});
    delegate.allowed = {QStringLiteral("A"), QStringLiteral("B")};
    ToolbarWindow window(QSize(400, 40));
    window.toolbar->setDelegate(&delegate);
    // The cast holds because StateDelegate puts a StateView in each item it makes. The widget is
    // switched on before the palette opens and without asking for a repaint, so its picture has to
    // come from a fresh drawing.
    auto *shownView = static_cast<StateView *>(itemNamed(window.toolbar, "A")->view());
    shownView->on = true;
    window.toolbar->runCustomizationPaletteMenuItemAction(nullptr);

    _CustomizationPaletteAvailableItemsStackView *stack =
        window.toolbar->customizationPalette()
            ->customizableItemsContainerViewController()
            ->availableItemsContainerView();
    QHash<QString, QImage> images;
    for (QObject *child : stack->children())
        if (auto *view = qobject_cast<LHViewBasedToolbarItemCustomizationPaletteImageView *>(child))
            images.insert(view->itemIdentifier(), view->image());
    QCOMPARE(images.size(), 2);
    // A is the toolbar's own switched-on widget; B, not in the toolbar, is a new one.
    QVERIFY(containsColor(images.value("A"), Qt::green));
    QVERIFY(!containsColor(images.value("B"), Qt::green));
    QVERIFY(containsColor(images.value("B"), Qt::gray));
    // The toolbar's widget is left as it was.
    QCOMPARE(shownView->parentWidget(), itemNamed(window.toolbar, "A")->existingWrapperView());
    // Qt sets this attribute on a widget given a palette of its own. A palette applied just for
    // drawing the picture would have to be taken back completely.
    QVERIFY(!shownView->testAttribute(Qt::WA_SetPalette));
}

void TestCustomizationPalette::spacePicturesInBothAppearances()
{
    for (LHViewBasedToolbarItem *item : {LHViewBasedToolbarItem::flexibleSpaceItem(),
                                         LHViewBasedToolbarItem::regularSpaceItem()}) {
        // The test owns the item. The two picture views are declared after it and are therefore
        // destroyed before it.
        std::unique_ptr<LHViewBasedToolbarItem> owner(item);
        std::unique_ptr<LHViewBasedToolbarItemCustomizationPaletteImageView> light(
            item->makePaletteSnapshotImageViewRepresentationWithAppearance(
                QString::fromLatin1(LHVBTKAppearanceNameVibrantLight)));
        std::unique_ptr<LHViewBasedToolbarItemCustomizationPaletteImageView> dark(
            item->makePaletteSnapshotImageViewRepresentationWithAppearance(
                QString::fromLatin1(LHVBTKAppearanceNameVibrantDark)));
        QVERIFY(light && dark);
        QCOMPARE(light->itemIdentifier(), item->itemIdentifier());
        QVERIFY(light->allowsDuplicatesInToolbar());
        // The view is exactly as large as its picture, with no border and no scaling.
        QCOMPARE(light->size(), light->image().size());
        // The bundled symbol is dark; the dark appearance shows a white silhouette of it.
        QVERIFY(containsColor(light->image(), QColor(0x40, 0x40, 0x40)));
        QVERIFY(!containsColor(light->image(), Qt::white));
        QVERIFY(containsColor(dark->image(), Qt::white));
    }
}

void TestCustomizationPalette::tallPaletteScrollsWithinTheScreen_data()
{
    QTest::addColumn<int>("itemCount");
    // Items needing a little more than the screen, and more than twice its height.
    QTest::newRow("a little taller") << 40;
    QTest::newRow("more than twice as tall") << 120;
}

void TestCustomizationPalette::tallPaletteScrollsWithinTheScreen()
{
    QFETCH(int, itemCount);
    constexpr int ScreenHeight = 300;
    // Set before the palette opens, since the palette chooses its size and whether to scroll when
    // it is run.
    LHViewBasedToolbarCustomizationPalette::setAvailableScreenHeightForTesting(ScreenHeight);
    Delegate delegate;
    // In an item description the trailing digits are the width, so the running number is spelled
    // in letters: 0 gives Iaa100, 27 gives Ibb100 and 119 gives Iep100. This keeps the identifiers
    // distinct and free of digits.
    for (int i = 0; i < itemCount; ++i)
        delegate.add(QStringLiteral("I") + QChar(u'a' + i / 26) + QChar(u'a' + i % 26) +
                     QStringLiteral("100"));
    // Only three items belong to the default set, so the height comes from the many allowed items
    // in the stack and not from a large default-set picture.
    delegate.defaults = delegate.allowed.mid(0, 3);
    ToolbarWindow window(QSize(400, 40));
    window.toolbar->setDelegate(&delegate);
    window.toolbar->runCustomizationPaletteMenuItemAction(nullptr);
    LHViewBasedToolbarCustomizationPalette *palette = window.toolbar->customizationPalette();
    QWidget *items = palette->customizableItemsContainerViewController()->view();

    // Checks the test's own data first: the items must really need more than the screen, and the
    // longer row more than 600, or the scrolling checks below would prove nothing.
    QVERIFY(items->height() + LHViewBasedToolbarCustomizationPalette::BottomStripHeight >
            ScreenHeight);
    if (itemCount > 100)
        QVERIFY(items->height() > 2 * ScreenHeight);
    QCOMPARE(palette->height(), ScreenHeight);
    QScrollArea *scroll = palette->scrollViewToWrapTallCustomizableContainerIn();
    QVERIFY(scroll);
    QCOMPARE(scroll->widget(), items);
    QCOMPARE(scroll->geometry(),
             QRect(0, 0, palette->width(),
                   ScreenHeight - LHViewBasedToolbarCustomizationPalette::BottomStripHeight));
    // Done stays in the strip, inside the window.
    QVERIFY(palette->doneButton()->geometry().top() >= scroll->geometry().bottom());
    QVERIFY(palette->doneButton()->geometry().bottom() < palette->height());
    // The last row of pictures can be scrolled to.
    QCOMPARE(scroll->verticalScrollBar()->maximum(),
             items->height() - scroll->viewport()->height());
}

void TestCustomizationPalette::shortPaletteGrowsToItsItems()
{
    // High enough that the palette can take the full height of its items, so the path without a
    // scroll view is the one tested.
    LHViewBasedToolbarCustomizationPalette::setAvailableScreenHeightForTesting(2000);
    Delegate delegate({QStringLiteral("A40"), QStringLiteral("B50"), QStringLiteral("~")});
    for (int i = 0; i < 30; ++i)
        delegate.add(QStringLiteral("X") + QChar(u'a' + i / 26) + QChar(u'a' + i % 26) +
                     QStringLiteral("90"));
    ToolbarWindow window(QSize(400, 40));
    window.toolbar->setDelegate(&delegate);
    window.toolbar->runCustomizationPaletteMenuItemAction(nullptr);
    LHViewBasedToolbarCustomizationPalette *palette = window.toolbar->customizationPalette();
    QWidget *items = palette->customizableItemsContainerViewController()->view();

    QVERIFY(!palette->scrollViewToWrapTallCustomizableContainerIn());
    QCOMPARE(palette->height(),
             items->height() + LHViewBasedToolbarCustomizationPalette::BottomStripHeight);
    // Without a scroll view the items sit directly in the content container, which is exactly as
    // high as they are; the strip with the controls takes the rest.
    QCOMPARE(items->parentWidget(), palette->contentContainerView());
    QCOMPARE(palette->contentContainerView()->geometry(),
             QRect(0, 0, palette->width(), items->height()));
    // The stack, the second instruction and the default set follow each other down.
    auto *controller = palette->customizableItemsContainerViewController();
    const QRect stack = controller->availableItemsContainerView()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so the + 1 gives the label's lower
    // edge and the 6 is the gap below it.
    QCOMPARE(stack.top(),
             controller->dragYourFavoriteItemsIntoTheToolbarLabel()->geometry().bottom() + 1 + 6);
    QVERIFY(controller->orDragTheDefaultSetIntoTheToolbarLabel()->y() > stack.bottom());
    // The default-set picture ends where the items view ends, so a change of its height has to
    // change the height of the view, and with it the palette's.
    QCOMPARE(controller->defaultItemsDisplayImageView()->geometry().bottom() + 1, items->height());
    // Makes sure the positions above were checked with a stack that wraps; with a single row, a
    // stack that failed to grow could go unnoticed.
    QVERIFY(controller->availableItemsContainerView()->numberOfRows() > 1);
}

// The test class is declared in this source file, so the output of moc has to be included here,
// after the class.
QTEST_MAIN(TestCustomizationPalette)
#include "tst_customizationpalette.moc"
