// Toolbar items and the widget that wraps each: when an item is stretched, the special items,
// the preferred width in each display mode and where the wrapper puts icon and label. The
// wrapper's rules count y from its bottom edge; the expected frames below are the rules' numbers,
// converted once by fromBottom().
#include "ToolbarTestSupport.h"

#include "toolbar/LHVBTKLabel.h"
#include "toolbar/LHViewBasedToolbarItemWrapperView.h"

#include <QStandardPaths>
#include <QTest>

using namespace toolbarfixtures;

namespace {

// Measures 69.3 pixels in DejaVu Sans at 11 pixels, so its label is 70 wide.
const QString SeventyWideLabel = QStringLiteral("Action menu");
// The wrapper frames below are worked out from this height, so initTestCase() checks it against a
// real label before the other tests run.
constexpr int LabelHeight = 13;

// The item "A" labelled "Label" with a 30 by 20 view, and its wrapper, not yet in the 200 by 50
// container.
struct WrappedItem
{
    // Members are built in the order they are declared, whatever this list says: the view has to
    // exist before the item takes it, and the item before it is asked for its wrapper.
    WrappedItem()
        : view(sizedView())
        , item("A", view, "Label", "A")
        , wrapper(item.wrapperViewToEmbedInToolbar())
    {
        container.resize(200, 50);
    }

    static QWidget *sizedView()
    {
        auto *view = new QWidget;
        view->resize(30, 20);
        return view;
    }

    QWidget container;
    QWidget *view;
    LHViewBasedToolbarItem item;
    LHViewBasedToolbarItemWrapperView *wrapper;
};

// Flips a frame counted from the bottom into Qt's count from the top: top = container height - y -
// height. The icon at y 16, 20 high, in a height of 50 gives 50 - 16 - 20 = 14; the label at y 2,
// 13 high, gives 35. The casts cut fractions off, which costs nothing here because the frames
// passed in are whole numbers.
QRect fromBottom(const QRectF &frame, int containerHeight)
{
    return QRect(int(frame.x()), int(containerHeight - frame.y() - frame.height()),
                 int(frame.width()), int(frame.height()));
}

} // namespace

class TestToolbarItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void hasMinMaxSize_data();
    void hasMinMaxSize();
    void specialItems();
    void preferredWidthPerMode_data();
    void preferredWidthPerMode();
    void wrapperLayoutPerMode_data();
    void wrapperLayoutPerMode();
    void hidingIconWaitsForTheNextLayout();
    void labelHiddenFromTheStartIsPlacedWhenShown();
    void unknownModeChangesNothing();
    void description();
    void labelSizeFollowsTextAndFont();
};

// A skip in initTestCase() skips the whole test class, so on a machine without the font nothing is
// compared against widths that cannot match.
void TestToolbarItem::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QFont font(QStringLiteral("DejaVu Sans"));
    QApplication::setFont(font);
    QFont measured = QApplication::font();
    measured.setPixelSize(11);
    // QFont only repeats the family that was asked for; QFontInfo names the one the system really
    // matched, so it alone reveals a substitute.
    if (QFontInfo(measured).family() != QLatin1String("DejaVu Sans"))
        QSKIP("The label widths assume DejaVu Sans (fonts-dejavu-core)");
    LHVBTKLabel probe(SeventyWideLabel, 11);
    QCOMPARE(probe.sizeThatFits(), QSizeF(70, LabelHeight));
}

void TestToolbarItem::hasMinMaxSize_data()
{
    QTest::addColumn<QSizeF>("minSize");
    QTest::addColumn<QSizeF>("maxSize");
    QTest::addColumn<bool>("expected");
    QTest::newRow("search field") << QSizeF(96, 22) << QSizeF(325, 22) << true;
    QTest::newRow("only heights differ") << QSizeF(96, 22) << QSizeF(96, 30) << true;
    QTest::newRow("equal sizes") << QSizeF(100, 22) << QSizeF(100, 22) << false;
    // The sizes differ in this row and the next, yet one zero side is enough to turn stretching
    // off.
    QTest::newRow("zero minimum width") << QSizeF(0, 22) << QSizeF(200, 22) << false;
    QTest::newRow("zero maximum height") << QSizeF(96, 22) << QSizeF(325, 0) << false;
    // A default QSizeF is -1 by -1, not 0 by 0, so this row covers items created without any
    // sizes.
    QTest::newRow("no sizes") << QSizeF() << QSizeF() << false;
}

void TestToolbarItem::hasMinMaxSize()
{
    QFETCH(QSizeF, minSize);
    QFETCH(QSizeF, maxSize);
    QFETCH(bool, expected);
    auto *view = new QWidget;
    view->resize(60, 22);
    LHViewBasedToolbarItem item("S", view, "Search", nullptr, "Search", minSize, maxSize);
    QCOMPARE(item.hasMinMaxSize(), expected);
    LHViewBasedToolbarItemWrapperView *wrapper = item.wrapperViewToEmbedInToolbar();
    QCOMPARE(wrapper->hasMinMaxSize(), expected);
    // The wrapper keeps the size the view had when it was wrapped, 60 by 22, but only for a
    // stretched item; otherwise it answers with the invalid default size.
    QCOMPARE(wrapper->originalViewSizeIfMinMaxSizeOn(), expected ? QSizeF(60, 22) : QSizeF());
}

void TestToolbarItem::specialItems()
{
    std::unique_ptr<LHViewBasedToolbarItem> flexible(LHViewBasedToolbarItem::flexibleSpaceItem());
    std::unique_ptr<LHViewBasedToolbarItem> space(LHViewBasedToolbarItem::regularSpaceItem());
    std::unique_ptr<LHViewBasedToolbarItem> gap(
        LHViewBasedToolbarItem::temporaryDragAndDropGapPlaceholderItem());
    auto *view = new QWidget;
    view->resize(10, 10);
    LHViewBasedToolbarItem ordinary("A", view, "A", "A");

    for (LHViewBasedToolbarItem *item : {flexible.get(), space.get()}) {
        QCOMPARE(item->preferredSizeForFittingContent(), QSizeF(32, 32));
        QVERIFY(item->allowsDuplicatesInToolbar());
        QVERIFY(item->isAnySpaceItem());
        // A null QString also counts as empty, so both checks are needed to show that the label is
        // set and merely has no text.
        QVERIFY(!item->label().isNull());
        QVERIFY(item->label().isEmpty());
    }
    QVERIFY(flexible->isFlexibleSpaceItem());
    QCOMPARE(flexible->paletteLabel(), QStringLiteral("Flexible Space"));
    QVERIFY(space->isRegularSpaceItem());
    QCOMPARE(space->paletteLabel(), QStringLiteral("Space"));
    QVERIFY(!gap->allowsDuplicatesInToolbar());
    QVERIFY(!ordinary.allowsDuplicatesInToolbar());
    // The gap is no space: its size is its 32-wide view's, with room for its (empty) label.
    gap->wrapperViewToEmbedInToolbar();
    // An empty label adds no text height, but the 4 pixels that go with a label remain; a wrapper
    // with neither view nor label shows the same 4 in hidingIconWaitsForTheNextLayout().
    QCOMPARE(gap->preferredSizeForFittingContent(), QSizeF(32, 32 + 4));

    // Whatever the toolbar's mode, a space's wrapper keeps its (empty) label.
    Delegate delegate({"~", "_"});
    // Declared after the delegate, so it is destroyed first and the toolbar does not outlive the
    // delegate it was given.
    ToolbarWindow fixture(QSize(300, 40));
    fixture.toolbar->setDelegate(&delegate);
    fixture.toolbar->setDisplayMode(LHViewBasedToolbar::IconOnly);
    for (LHViewBasedToolbarItem *item : fixture.toolbar->items())
        QVERIFY(!item->existingWrapperView()->hideLabel());
}

// With a 30 wide view and a 70 wide label, showing both takes the larger, max(30, 70) = 70; a mode
// that shows one of them takes that one's width.
void TestToolbarItem::preferredWidthPerMode_data()
{
    QTest::addColumn<quint64>("mode");
    QTest::addColumn<qreal>("width");
    QTest::newRow("icon and text") << quint64(0) << qreal(70);
    QTest::newRow("icon only") << quint64(1) << qreal(30);
    QTest::newRow("text only") << quint64(2) << qreal(70);
}

void TestToolbarItem::preferredWidthPerMode()
{
    QFETCH(quint64, mode);
    QFETCH(qreal, width);
    Delegate delegate({"A30"});
    // The label has to be in place before setDelegate(), because that call builds the items.
    delegate.labels.insert("A", SeventyWideLabel);
    ToolbarWindow fixture(QSize(300, 40));
    fixture.toolbar->setDelegate(&delegate);
    fixture.toolbar->setDisplayMode(mode);
    LHViewBasedToolbarItem *item = fixture.toolbar->items().first();
    QCOMPARE(item->preferredSizeForFittingContent().width(), width);
    QCOMPARE(item->existingWrapperView()->geometry().width(), int(width));
}

// A null rectangle here means that the frame is not compared, not that the part is expected to be
// hidden. Horizontally the icon is centred: (100 - 30) / 2 = 35. With a label, which covers 2 to
// 15 from the bottom, the icon starts at 16, one pixel above it.
void TestToolbarItem::wrapperLayoutPerMode_data()
{
    QTest::addColumn<quint64>("mode");
    QTest::addColumn<bool>("stretched");
    QTest::addColumn<QRectF>("iconFrame");
    QTest::addColumn<QRectF>("labelFrame");
    // The wrapper is 100 x 50; the icon 30 x 20; the label 13 high.
    QTest::newRow("icon and text")
        << quint64(0) << false << QRectF(35, 16, 30, 20) << QRectF(0, 2, 100, LabelHeight);
    // Alone, the icon is centred vertically too: (50 - 20) / 2 = 15.
    QTest::newRow("icon only") << quint64(1) << false << QRectF(35, 15, 30, 20) << QRectF();
    // The label alone is centred as well: (50 - 13) / 2 = 18.5, cut to 18.
    QTest::newRow("text only") << quint64(2) << false << QRectF()
                               << QRectF(0, 18, 100, LabelHeight);
    // The stretched view takes the wrapper's full width of 100, which lies between its limits of
    // 96 and 325, and so starts at x 0.
    QTest::newRow("stretched, icon and text")
        << quint64(0) << true << QRectF(0, 16, 100, 20) << QRectF(0, 2, 100, LabelHeight);
    QTest::newRow("stretched, icon only")
        << quint64(1) << true << QRectF(0, 15, 100, 20) << QRectF();
    // Text only leaves the icon as it was.
    QTest::newRow("stretched, text only") << quint64(2) << true << QRectF() << QRectF();
}

void TestToolbarItem::wrapperLayoutPerMode()
{
    QFETCH(quint64, mode);
    QFETCH(bool, stretched);
    QFETCH(QRectF, iconFrame);
    QFETCH(QRectF, labelFrame);

    QWidget container;
    container.resize(200, 50);
    auto *view = new QWidget;
    view->resize(30, 20);
    LHViewBasedToolbarItem item("A", view, "Label", nullptr, "A",
                                stretched ? QSizeF(96, 20) : QSizeF(),
                                stretched ? QSizeF(325, 20) : QSizeF());
    LHViewBasedToolbarItemWrapperView *wrapper = item.wrapperViewToEmbedInToolbar();
    wrapper->setParent(&container);
    // Taken after wrapping, so the comparison below covers only what the mode and the frame do to
    // the view.
    const QRect before = view->geometry();
    wrapper->setHideIcon(mode == 2);
    wrapper->setHideLabel(mode == 1);
    // The frame comes last so that the layout at 100 by 50 sees both flags; setHideIcon() does not
    // lay out by itself.
    lhvbtk_setFrame(wrapper, QRectF(0, 0, 100, 50));

    // In text only mode an unstretched icon is not compared at all, and a stretched one only by
    // its size.
    if (!iconFrame.isNull())
        QCOMPARE(view->geometry(), fromBottom(iconFrame, 50));
    else if (stretched)
        QCOMPARE(view->size(), before.size());
    if (!labelFrame.isNull())
        QCOMPARE(wrapper->label()->geometry(), fromBottom(labelFrame, 50));
    // A stretched view keeps its height in every mode.
    QCOMPARE(view->height(), 20);
}

void TestToolbarItem::labelHiddenFromTheStartIsPlacedWhenShown()
{
    WrappedItem wrapped;
    LHViewBasedToolbarItemWrapperView *wrapper = wrapped.wrapper;
    QWidget *view = wrapped.view;
    // As an icon-only toolbar takes its items in: the mode first, then the toolbar.
    wrapper->setHideLabel(true);
    wrapper->setParent(&wrapped.container);
    lhvbtk_setFrame(wrapper, QRectF(0, 0, 100, 50));
    QCOMPARE(view->geometry(), fromBottom(QRectF(35, 15, 30, 20), 50));

    // Showing the label lays out at once, with no new frame: the label gets its place and the icon
    // moves up from 15 to 16 to clear it.
    wrapper->setHideLabel(false);
    QCOMPARE(wrapper->label()->geometry(), fromBottom(QRectF(0, 2, 100, LabelHeight), 50));
    QCOMPARE(view->geometry(), fromBottom(QRectF(35, 16, 30, 20), 50));
}

// Pins down which calls lay out. setHideIcon() only records its flag, while setHideLabel() and
// relayoutWrapperViewSubviews() move the subviews, so each step below tells a stale position from
// a fresh one.
void TestToolbarItem::hidingIconWaitsForTheNextLayout()
{
    WrappedItem wrapped;
    LHViewBasedToolbarItemWrapperView *wrapper = wrapped.wrapper;
    QWidget *view = wrapped.view;
    LHViewBasedToolbarItem &item = wrapped.item;
    wrapper->setParent(&wrapped.container);
    lhvbtk_setFrame(wrapper, QRectF(0, 0, 100, 50));
    const QRect label = wrapper->label()->geometry();
    QCOMPARE(label, fromBottom(QRectF(0, 2, 100, LabelHeight), 50));

    wrapper->setHideIcon(true);
    QCOMPARE(wrapper->label()->geometry(), label);
    QVERIFY(wrapper->hideIcon());
    // Setting the label's state, even to the same, lays out: now as text only.
    wrapper->setHideLabel(false);
    QCOMPARE(wrapper->label()->geometry(), fromBottom(QRectF(0, 18, 100, LabelHeight), 50));

    // Both hidden: laid out as icon and text, the icon down to the bottom.
    wrapper->setHideLabel(true);
    QVERIFY(wrapper->hideLabel());
    // The hidden label takes no room in this arrangement, so the icon sits at 0 instead of 16.
    QCOMPARE(view->geometry(), fromBottom(QRectF(35, 0, 30, 20), 50));
    wrapper->setHideIcon(false);
    // Still at 0, because showing the icon again waits for a layout just as hiding it does; the
    // relayout below then centres it at 15.
    QCOMPARE(view->geometry(), fromBottom(QRectF(35, 0, 30, 20), 50));
    item.relayoutWrapperViewSubviews();
    QCOMPARE(view->geometry(), fromBottom(QRectF(35, 15, 30, 20), 50));

    // Without label and icon there is nothing to hide.
    LHViewBasedToolbarItemWrapperView bare(nullptr, QString());
    bare.setHideLabel(true);
    bare.setHideIcon(true);
    QVERIFY(!bare.hideLabel());
    QVERIFY(!bare.hideIcon());
    QCOMPARE(bare.label(), nullptr);
    QCOMPARE(bare.preferredSizeForFittingContent(), QSizeF(32, 4));
}

void TestToolbarItem::unknownModeChangesNothing()
{
    Delegate delegate({"A30", "B30"});
    delegate.labels.insert("A", SeventyWideLabel);
    ToolbarWindow fixture(QSize(300, 40));
    fixture.toolbar->setDelegate(&delegate);
    // Icon only is chosen first because it can be told from a fallback: had mode 5 acted as icon
    // and text, the label would be back and the wrapper 70 wide instead of 30.
    fixture.toolbar->setDisplayMode(LHViewBasedToolbar::IconOnly);
    LHViewBasedToolbarItemWrapperView *wrapper =
        fixture.toolbar->items().first()->existingWrapperView();
    QVERIFY(wrapper->hideLabel());
    const QRect frame = wrapper->geometry();

    fixture.toolbar->setDisplayMode(5);
    // The toolbar stores the number as given, although its wrappers ignore it.
    QCOMPARE(fixture.toolbar->displayMode(), quint64(5));
    QVERIFY(wrapper->hideLabel());
    QVERIFY(!wrapper->hideIcon());
    QCOMPARE(wrapper->geometry(), frame);
}

void TestToolbarItem::description()
{
    Delegate delegate({"A30"});
    delegate.labels.insert("A", "Go");
    ToolbarWindow fixture(QSize(300, 40));
    fixture.toolbar->setDelegate(&delegate);
    // The x of 8 is the space the toolbar leaves before its first item, 30 is the view's width,
    // since "Go" is narrower, and 40 is the toolbar's height.
    QCOMPARE(fixture.toolbar->items().first()->description(),
             QStringLiteral("Label: Go\nPalette Label: A\nItem Identifier: A\n"
                            "Wrapper View Frame: {{8, 0}, {30, 40}}"));
}

void TestToolbarItem::labelSizeFollowsTextAndFont()
{
    LHVBTKLabel label(SeventyWideLabel, 11);
    QCOMPARE(label.sizeThatFits(), QSizeF(70, LabelHeight));
    // Asked before and after each change: what was measured first is never kept past one.
    label.setText(SeventyWideLabel + SeventyWideLabel);
    // Twice the text is about 2 x 69.3 = 138.6 wide; the bound of 130 leaves some play for how the
    // two halves join. Doubling the font size below works out the same.
    QVERIFY(label.sizeThatFits().width() > 130);
    label.setText(SeventyWideLabel);
    QCOMPARE(label.sizeThatFits(), QSizeF(70, LabelHeight));
    QFont larger = label.font();
    larger.setPixelSize(22);
    label.setFont(larger);
    QVERIFY(label.sizeThatFits().width() > 130);
    QVERIFY(label.sizeThatFits().height() > LabelHeight);
    label.sizeToFit();
    QCOMPARE(QSizeF(label.size()), label.sizeThatFits());
}

// The test class is declared in this source file, so its generated meta-object code has to be
// included here too, or the program does not link.
QTEST_MAIN(TestToolbarItem)
#include "tst_lhviewbasedtoolbaritem.moc"
