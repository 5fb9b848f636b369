// A tab button: where its title and close button go, the title following the tab and its
// browser, the hover states with and without a close button, the looks it paints, its picture for
// a drag, and the item a tab drag carries.
#include "TabStripTestSupport.h"

#include "tabs/LHTabBarViewButton.h"
#include "tabs/LHTabBarViewButtonContainerView.h"
#include "tabs/LHTabBarViewButtonDragPasteboardItem.h"

#include "platform/desktop/Sound.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

using namespace tabtests;

namespace {

// Stands in for a tab's browser. The class is local to these tests, so a tab that is given one
// knows it as a QObject with a title property and a change signal.
class TitledController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)

public:
    QString title() const { return m_title; }
    void setTitle(const QString &title)
    {
        m_title = title;
        // Emitted on every call, even when the new title equals the old one, so a listener has to
        // cope with repeated titles.
        Q_EMIT titleChanged();
    }

Q_SIGNALS:
    void titleChanged();

private:
    QString m_title;
};

// A button that is not in a strip, with a delegate that only answers the close question.
class CloseAnswer : public LHTabBarViewButtonDelegate
{
public:
    // The answer to the close question, which a test may flip between two clicks; closeClicks
    // counts the clicks that got as far as the delegate.
    bool canClose = true;
    int closeClicks = 0;
    // Answering false leaves the press, and below it the drag, to the button's own handling.
    bool mouseDownOnTabBarViewButtonReturnYESToSwallow(LHTabBarViewButton *, QMouseEvent *) override
    {
        return false;
    }
    bool mouseDraggedOnTabBarViewButtonReturnYESToSwallow(LHTabBarViewButton *,
                                                          QMouseEvent *) override
    {
        return false;
    }
    bool canCloseTabBarViewButton(LHTabBarViewButton *) override { return canClose; }
    void userClickedCloseButtonInTabViewButton(LHTabBarViewButton *) override { ++closeClicks; }
};

// The size is set in pixels rather than points, so the measured widths and heights do not change
// with the screen's resolution setting.
QFont dejaVu(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

// A title that measures at least `width` in `font`.
QString titleOfWidth(const QFont &font, qreal width)
{
    // The title grows one letter at a time and stops at the first length that reaches the width,
    // so it may overshoot by about one "n". A width that "Folder" already fills returns "Folder"
    // unchanged.
    const QFontMetricsF metrics(font);
    QString title = QStringLiteral("Folder");
    while (metrics.horizontalAdvance(title) < width)
        title += QLatin1Char('n');
    return title;
}

// Hovers without moving the real pointer. The point is given in the coordinates of `over`, but the
// event goes to the container, so it is mapped through global coordinates into the container's
// own. No button is held, which makes it a hover and not a drag. sendEvent delivers before it
// returns, so the checks can follow at once.
void moveOver(LHTabBarViewButtonContainerView *container, QWidget *over, QPoint local)
{
    const QPointF global = over->mapToGlobal(QPointF(local));
    QMouseEvent move(QEvent::MouseMove, container->mapFromGlobal(global), global, Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(container, &move);
}

// Paints a translucent colour over an opaque one, channel by channel, to get the colour a
// highlight should leave on the screen. With a base of 1.0 and a top of 0.0 at alpha 0.25, the
// channel becomes 1.0 * 0.75 + 0.0 * 0.25 = 0.75. The result is opaque.
QColor over(const QColor &base, const QColor &top)
{
    const qreal a = top.alphaF();
    return QColor::fromRgbF(base.redF() * (1 - a) + top.redF() * a,
                            base.greenF() * (1 - a) + top.greenF() * a,
                            base.blueF() * (1 - a) + top.blueF() * a);
}

// Allows a difference of two steps out of 255 in each channel, because blending and conversion to
// an image round the values. Alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
        std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

class TestTabBarViewButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void titleSpansTheButtonOrIsCutAtTheTail_data();
    void titleSpansTheButtonOrIsCutAtTheTail();
    void titleHeightAndMargin_data();
    void titleHeightAndMargin();
    void titleFollowsTheItemAndItsBrowser();
    void hoverShowsTheCloseButton();
    void hoverWithoutCloseButton();
    void looksOfEachState();
    void staticImageShowsTheButtonAsItRestsAndRestoresItsState();
    void closeButtonAsksTheDelegate();
    void draggedTabPasteboardItem();
};

void TestTabBarViewButton::initTestCase()
{
    // Sends the standard paths to test locations, so a run does not touch the user's own settings
    // and data.
    QStandardPaths::setTestModeEnabled(true);
    // QFont accepts a family that is not installed and quietly substitutes another; QFontInfo
    // reports the family really used. Skipping here skips the whole class, since the expected
    // widths would mean nothing in another font.
    if (QFontInfo(dejaVu(12)).family() != QLatin1String("DejaVu Sans"))
        QSKIP("The title measurements assume DejaVu Sans (fonts-dejavu-core)");
}

void TestTabBarViewButton::titleSpansTheButtonOrIsCutAtTheTail_data()
{
    QTest::addColumn<qreal>("titleWidth");
    QTest::addColumn<bool>("cut");
    // 160 wide: 114 points are left between the two 23-point margins.
    QTest::newRow("100 points: the whole width") << 100.0 << false;
    // 130 would fit the 160-point button but not the 114 points between the margins, so it is the
    // margins that decide about cutting.
    QTest::newRow("130 points: between the margins, cut") << 130.0 << true;
}

void TestTabBarViewButton::titleSpansTheButtonOrIsCutAtTheTail()
{
    QFETCH(qreal, titleWidth);
    QFETCH(bool, cut);

    const QFont font = dejaVu(12);
    const QString title = titleOfWidth(font, titleWidth);
    // Guards the test's own input: the title may overshoot the asked width, and a "100 point"
    // title beyond 114 would end up in the other branch and fail for the wrong reason.
    QVERIFY(QFontMetricsF(font).horizontalAdvance(title) <= (cut ? 200 : 114));
    TabItem item;
    item.setLabel(title);
    CloseAnswer delegate;
    QWidget host;
    LHTabBarViewButton button(&item, std::make_shared<FontTheme>(font, 0), &delegate, &host);
    // The size comes after construction, so the label's place and the cut must be worked out on a
    // resize and not just when the title is set.
    lhtb_setFrame(&button, QRectF(0, 0, 160, 22));

    const QRectF label = lhtb_frame(button.label());
    // A title that fits gets the full width from 0 to 160, which centres it on the button itself.
    // No tooltip is needed, as nothing is hidden.
    if (!cut) {
        QCOMPARE(label.x(), 0.0);
        QCOMPARE(label.width(), 160.0);
        QCOMPARE(button.label()->displayedText(), title);
        QVERIFY(button.toolTip().isEmpty());
    } else {
        // The left margin ends where the close button does, 8 + 15 = 23. The same margin on the
        // right keeps the title centred and leaves 160 - 2 * 23 = 114.
        QCOMPARE(label.x(), 23.0);
        QCOMPARE(label.width(), 114.0);
        QVERIFY(button.label()->displayedText().endsWith(QChar(0x2026)));
        QVERIFY(QFontMetricsF(font).horizontalAdvance(button.label()->displayedText()) <= 114);
        QCOMPARE(button.toolTip(), title);
    }
    // Whether cut or not, the button's value stays the full title; the ellipsis belongs to the
    // displayed text alone.
    QCOMPARE(button.stringValue(), title);
    QCOMPARE(button.label()->alignment(), Qt::AlignCenter);
}

void TestTabBarViewButton::titleHeightAndMargin_data()
{
    QTest::addColumn<int>("labelHeight");
    QTest::addColumn<qreal>("bottomMargin");
    QTest::addColumn<qreal>("expectedY");
    QTest::addColumn<qreal>("expectedHeight");

    // The label is centred in the 22-point button: (22 - 16) / 2 = 3. The next row's margin of 1
    // is added to that, giving 4.
    QTest::newRow("16 high, margin 0") << 16 << 0.0 << 3.0 << 16.0;
    QTest::newRow("16 high, margin 1") << 16 << 1.0 << 4.0 << 16.0;
    // Too small to be a real measurement, or higher than the button: the button's height.
    QTest::newRow("3 high") << 3 << 0.0 << 0.0 << 22.0;
    // With the height held at 22 the centring offset is 0, so the margin alone sets y: 0 + 1 = 1.
    QTest::newRow("higher than the button") << 30 << 1.0 << 1.0 << 22.0;
}

void TestTabBarViewButton::titleHeightAndMargin()
{
    QFETCH(int, labelHeight);
    QFETCH(qreal, bottomMargin);
    QFETCH(qreal, expectedY);
    QFETCH(qreal, expectedHeight);

    // The font whose line is `labelHeight` high.
    QFont font;
    // Tries the sizes from 1 to 39 pixels and rounds the line height up before comparing. The loop
    // ends before another font is assigned, so `font` keeps the size that matched.
    bool found = false;
    for (int pixels = 1; pixels < 40 && !found; ++pixels) {
        font = dejaVu(pixels);
        found = std::ceil(QFontMetricsF(font).height()) == labelHeight;
    }
    // Without a match `font` would be left at 39 pixels, and the rows would check a height they do
    // not name.
    QVERIFY2(found, "no DejaVu size gives that line height");

    TabItem item;
    item.setLabel(QStringLiteral("Documents"));
    CloseAnswer delegate;
    QWidget host;
    LHTabBarViewButton button(&item, std::make_shared<FontTheme>(font, bottomMargin), &delegate,
                              &host);
    lhtb_setFrame(&button, QRectF(0, 0, 160, 22));
    const QRectF label = lhtb_frame(button.label());
    QCOMPARE(label.y(), expectedY);
    QCOMPARE(label.height(), expectedHeight);
    // The close button has the same frame in all rows, so neither the font nor the bottom margin
    // may move it.
    QCOMPARE(lhtb_frame(button.closeButton()), QRectF(8, 4, 15, 15));
}

void TestTabBarViewButton::titleFollowsTheItemAndItsBrowser()
{
    StripFixture f(326, 2);
    TitledController browser;
    browser.setTitle(QStringLiteral("Downloads"));
    // The browser had its title before it was attached, so no signal will announce it: the tab has
    // to read the title at this moment.
    f.item(1)->setViewController(&browser);
    QCOMPARE(f.button(1)->stringValue(), QStringLiteral("Downloads"));

    // Many Qt widgets take "&" as a shortcut marker and swallow it; the tab has to show it as
    // typed.
    browser.setTitle(QStringLiteral("Tom & Jerry"));
    QCOMPARE(f.item(1)->label(), QStringLiteral("Tom & Jerry"));
    QCOMPARE(f.button(1)->label()->displayedText(), QStringLiteral("Tom & Jerry"));

    // A long name is cut when it arrives.
    browser.setTitle(QString(80, QLatin1Char('x')));
    QVERIFY(f.button(1)->label()->displayedText().endsWith(QChar(0x2026)));
    QCOMPARE(f.button(1)->toolTip(), QString(80, QLatin1Char('x')));

    // Another browser takes over the title; the old one no longer reaches the tab.
    TitledController other;
    other.setTitle(QStringLiteral("Music"));
    f.item(1)->setViewController(&other);
    // The old browser still exists and still emits its signal. If the tab had kept listening,
    // "Stale" would replace "Music".
    browser.setTitle(QStringLiteral("Stale"));
    QCOMPARE(f.button(1)->stringValue(), QStringLiteral("Music"));
}

void TestTabBarViewButton::hoverShowsTheCloseButton()
{
    StripFixture f(326, 2);
    f.tabView.selectTabViewItem(f.item(0));
    LHTabBarViewButtonContainerView *container = f.strip->tabButtonsContainerView();
    LHTabBarViewButton *selected = f.button(0);
    LHTabBarViewButton *other = f.button(1);

    // Over the selected tab's close button: shown and highlighted, without the grey background.
    moveOver(container, selected, selected->closeButton()->geometry().center());
    // The container, not the button, receives the mouse moves and keeps track of which button is
    // highlighted.
    QCOMPARE(container->highlightedButton(), selected);
    QVERIFY(selected->closeButton()->isVisible());
    QVERIFY(selected->closeButton()->isHighlighted());
    // An invalid colour stands for no background at all.
    QVERIFY(!selected->closeButton()->backgroundColor().isValid());

    // Over the middle of the other tab: the first one is left plain, the second highlighted with
    // its close button shown but not highlighted.
    moveOver(container, other, QPoint(100, 11));
    // Moving on must clear the button that was left as well as mark the new one, or two tabs would
    // look hovered at once.
    QVERIFY(!selected->highlight());
    QVERIFY(selected->closeButton()->isHidden());
    QVERIFY(other->highlight());
    QVERIFY(other->closeButton()->isVisible());
    QVERIFY(!other->closeButton()->isHighlighted());

    // Over an unselected tab's close button: the light grey background.
    moveOver(container, other, other->closeButton()->geometry().center());
    QVERIFY(other->closeButton()->isHighlighted());
    // Built with the same steps and the same float alpha as expected of the button, because this
    // comparison is exact, unlike near().
    QColor grey(Qt::lightGray);
    grey.setAlphaF(0.3f);
    QCOMPARE(other->closeButton()->backgroundColor(), grey);

    // Leaving the strip ends it all.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(container, &leave);
    QVERIFY(!other->highlight());
    QVERIFY(other->closeButton()->isHidden());
    QVERIFY(!other->closeButton()->backgroundColor().isValid());
    QCOMPARE(container->highlightedButton(), nullptr);
}

void TestTabBarViewButton::hoverWithoutCloseButton()
{
    StripFixture f(326, 2);
    LHTabBarViewButtonContainerView *container = f.strip->tabButtonsContainerView();

    // A tab that may not close never shows its close button.
    f.delegate.canClose = false;
    // The pointer is right on the close button's place, where the button would surely show if the
    // delegate's answer were ignored.
    moveOver(container, f.button(1), f.button(1)->closeButton()->geometry().center());
    QVERIFY(f.button(1)->highlight());
    QVERIFY(f.button(1)->closeButton()->isHidden());

    // While something is dragged over the strip: highlight only, the shown close button goes.
    f.delegate.canClose = true;
    moveOver(container, f.button(0), QPoint(100, 11));
    QVERIFY(f.button(0)->closeButton()->isVisible());
    // Must act on the button already hovered, without waiting for another mouse move: the checks
    // follow directly.
    container->setPreventShowingCloseButtonOnHover(true);
    QVERIFY(f.button(0)->highlight());
    QVERIFY(f.button(0)->closeButton()->isHidden());
    moveOver(container, f.button(1), QPoint(100, 11));
    QVERIFY(f.button(1)->highlight());
    QVERIFY(f.button(1)->closeButton()->isHidden());
}

void TestTabBarViewButton::looksOfEachState()
{
    StripFixture f(326, 2, QBTabBarViewTheme::make());
    f.tabView.selectTabViewItem(f.item(0));
    const QBTabBarViewTheme theme;
    // A point close to the top edge, away from the middle row where the title runs, so it picks up
    // the fill and not a letter.
    const QPoint inside(60, 3);

    QImage image = f.button(0)->grab().toImage();
    QVERIFY(near(image.pixelColor(inside), theme.selectedTabColor()));
    // The right-edge separator.
    QVERIFY(near(image.pixelColor(image.width() - 1, 11), theme.lineSeparatorColor()));

    image = f.button(1)->grab().toImage();
    QVERIFY(near(image.pixelColor(inside), theme.unselectedTabColor()));
    // Set directly instead of by hovering, so that no close button or container state takes part
    // in the picture.
    f.button(1)->setHighlight(true);
    image = f.button(1)->grab().toImage();
    QVERIFY(near(image.pixelColor(inside),
                 over(theme.unselectedTabColor(), theme.buttonHighlightColor())));

    // Selected and hovered: no highlight fill. Dragged: an empty unselected slot, no title.
    f.button(0)->setHighlight(true);
    image = f.button(0)->grab().toImage();
    QVERIFY(near(image.pixelColor(inside), theme.selectedTabColor()));
    // The tab is still the selected one here; being the source of a drag outranks selection and
    // highlight when the fill is chosen.
    f.button(0)->setDraggingSourceState(true);
    QVERIFY(f.button(0)->label()->isHidden());
    image = f.button(0)->grab().toImage();
    QVERIFY(near(image.pixelColor(inside), theme.unselectedTabColor()));
    f.button(0)->setDraggingSourceState(false);
    QVERIFY(!f.button(0)->label()->isHidden());
}

void TestTabBarViewButton::staticImageShowsTheButtonAsItRestsAndRestoresItsState()
{
    StripFixture f(326, 2);
    LHTabBarViewButton *button = f.button(0);
    // Puts the button into the opposite of what the picture should show: the title hidden by the
    // drag and the close button visible.
    button->setDraggingSourceState(true);
    button->closeButton()->show();

    const QImage image = button->staticImageRepresentation();
    // The picture is in device pixels, so on a screen with ratio 2 a 150 by 22 button gives 300 by
    // 44.
    QCOMPARE(image.size(), button->size() * button->devicePixelRatioF());
    // The title is in the picture, though the dragged button hides it on screen.
    bool dark = false;
    for (int x = 0; x < image.width() && !dark; ++x)
        dark = image.pixelColor(x, 11).lightness() < 100;
    QVERIFY(dark);
    // No close button at its place: the plain unselected fill.
    QVERIFY(near(image.pixelColor(15, 11), QBTabBarViewTheme().unselectedTabColor()));

    // Taking the picture has to change the button for a moment, so all three parts of the state
    // set up above must be back afterwards.
    QVERIFY(button->draggingSourceState());
    QVERIFY(!button->closeButton()->isHidden());
    QVERIFY(button->label()->isHidden());

    // With no item, theme or delegate there is nothing to draw, and the answer is a null image.
    LHTabBarViewButton empty(nullptr, {}, nullptr);
    QVERIFY(empty.staticImageRepresentation().isNull());
}

void TestTabBarViewButton::closeButtonAsksTheDelegate()
{
    TabItem item;
    CloseAnswer delegate;
    QWidget host;
    LHTabBarViewButton button(&item, {}, &delegate, &host);
    lhtb_setFrame(&button, QRectF(0, 0, 160, 22));
    host.show();
    int beeps = 0;
    // Counts the beeps instead of sounding them.
    platform::setBeepHandlerForTesting([&beeps] { ++beeps; });

    // The point is expected in global coordinates. (15, 11) is the middle of the close button's 15
    // by 15 frame at (8, 4), and the button must be showing before it can be clicked.
    button.highlightAndFlashCloseButtonWithEvent(button.mapToGlobal(QPointF(15, 11)));
    QTest::mouseClick(button.closeButton(), Qt::LeftButton);
    QCOMPARE(delegate.closeClicks, 1);
    delegate.canClose = false;
    // The delegate is asked again on each click, so the refusal takes effect at once: the click
    // count stays at 1 and the single beep belongs to this click.
    QTest::mouseClick(button.closeButton(), Qt::LeftButton);
    QCOMPARE(delegate.closeClicks, 1);
    QCOMPARE(beeps, 1);
    platform::setBeepHandlerForTesting({});
}

void TestTabBarViewButton::draggedTabPasteboardItem()
{
    const LHTabBarViewButtonDragPasteboardItem item;
    const QString type = QString::fromLatin1(LHTabBarViewButtonDragPasteboardType);
    QVERIFY(type.startsWith(QLatin1String("application/x-quillbox-")));
    QCOMPARE(LHTabBarViewButtonDragPasteboardItem::writableTypesForPasteboard(),
             QStringList {type});
    QCOMPARE(LHTabBarViewButtonDragPasteboardItem::readableTypesForPasteboard(),
             QStringList {type});

    // A type the item does not offer gives null data, not an empty archive.
    QVERIFY(item.pasteboardPropertyListForType(QStringLiteral("text/plain")).isNull());
    const QByteArray archive = item.pasteboardPropertyListForType(type);
    QVERIFY(!archive.isEmpty());
    // Reading needs both the right type and bytes that decode; the two checks below break one of
    // these conditions at a time.
    QVERIFY(LHTabBarViewButtonDragPasteboardItem::initWithPasteboardPropertyList(archive, type));
    QVERIFY(!LHTabBarViewButtonDragPasteboardItem::initWithPasteboardPropertyList(
        archive, QStringLiteral("text/plain")));
    QVERIFY(!LHTabBarViewButtonDragPasteboardItem::initWithPasteboardPropertyList(
        QByteArray("not an archive"), type));

    // On a drag pasteboard, only a drag of this process counts.
    const std::unique_ptr<QMimeData> data = item.mimeData();
    QVERIFY(LHTabBarViewButtonDragPasteboardItem::readFromDraggingPasteboard(data.get(), true));
    QVERIFY(!LHTabBarViewButtonDragPasteboardItem::readFromDraggingPasteboard(data.get(), false));
    // Coming from this process is not enough either: the data must also carry the tab type.
    QMimeData other;
    other.setText(QStringLiteral("tab"));
    QVERIFY(!LHTabBarViewButtonDragPasteboardItem::readFromDraggingPasteboard(&other, true));
}

QTEST_MAIN(TestTabBarViewButton)
#include "tst_lhtabbarviewbutton.moc"
