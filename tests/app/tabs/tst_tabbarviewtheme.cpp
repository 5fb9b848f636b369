// The tab bar's themes: equality by name (not by class), the values each theme answers, what the
// program's themes inherit, and template images drawn in the text colour.
#include "tabs/LHTabBarViewTheme.h"
#include "tabs/QBTabBarViewTheme.h"

#include "shell/ColorExtras.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTest>

namespace {

// Makes the three themes from short names in data rows and compares their answers with literal
// values and with each other. The function make matches "default" and "light" and gives the dark
// theme for anything else, so a misspelt row would test the dark one. The equality and value tests
// work through the base pointer and so through virtual calls, while darkColours builds the classes
// directly to set one beside the other. The last test needs no theme: it tints an icon and looks
// at single pixels.
LHTabBarViewThemePointer make(const QString &name)
{
    if (name == QLatin1String("default"))
        return LHTabBarViewDefaultTheme::make();
    if (name == QLatin1String("light"))
        return QBTabBarViewTheme::make();
    return QBTabBarViewThemeDarkMode::make();
}

// A theme of another class that names itself as the light theme.
class Impostor : public LHTabBarViewDefaultTheme
{
public:
    // Only the name is overridden and the rest is the default theme's, so equality with the light
    // theme can come from the name alone.
    QString uniqueThemeName() const override { return QStringLiteral("QBTabBarViewTheme"); }
};

} // namespace

class TestTabBarViewTheme : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void equalityIsByName_data();
    void equalityIsByName();
    void values_data();
    void values();
    void darkColours();
    void templateImageTakesTheColourWhereOpaque();
};

void TestTabBarViewTheme::equalityIsByName_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("two light themes") << "light"
                                      << "light" << true;
    QTest::newRow("two dark themes") << "dark"
                                     << "dark" << true;
    // The dark theme derives from the light one, so a test by class would call this pair equal
    // when asked from one side.
    QTest::newRow("light and its dark subclass") << "light"
                                                 << "dark" << false;
    QTest::newRow("default and light") << "default"
                                       << "light" << false;
}

void TestTabBarViewTheme::equalityIsByName()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    const LHTabBarViewThemePointer first = make(a);
    const LHTabBarViewThemePointer second = make(b);
    // Two calls of make give two objects, so equality cannot rest on the pointers being the same.
    QVERIFY(first != second);
    QCOMPARE(first->isEqual(second.get()), equal);
    // Asked from both sides, so the data needs no rows with a and b swapped.
    QCOMPARE(second->isEqual(first.get()), equal);
    // Equal themes must share a hash. Unequal ones may still collide, so nothing is asked of them.
    if (equal)
        QCOMPARE(first->hash(), second->hash());
    QVERIFY(first->isEqual(first.get()));
    QVERIFY(!first->isEqual(nullptr));
    QCOMPARE(lhtb_isNewTheme(first, second), !equal);
    // No second theme does not count as a new one.
    QVERIFY(!lhtb_isNewTheme(first, nullptr));
}

void TestTabBarViewTheme::values_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bottomLine");
    QTest::addColumn<bool>("topLine");
    QTest::addColumn<qreal>("bottomMargin");
    QTest::addColumn<QSizeF>("listImage");
    QTest::addColumn<qreal>("fontPoints");

    // The default theme keeps the application's font size, which differs between systems, so it is
    // read at run time. The other two fix theirs at 11 points.
    const qreal appPoints = QApplication::font().pointSizeF();
    QTest::newRow("default") << "default"
                             << "LHTabBarViewDefaultTheme" << true << false << 1.0 << QSizeF(25, 25)
                             << appPoints;
    QTest::newRow("light") << "light"
                           << "QBTabBarViewTheme" << false << true << 0.0 << QSizeF(24, 24) << 11.0;
    QTest::newRow("dark") << "dark"
                          << "QBTabBarViewThemeDarkMode" << true << true << 0.0 << QSizeF(24, 24)
                          << 11.0;
}

void TestTabBarViewTheme::values()
{
    QFETCH(QString, theme);
    QFETCH(QString, name);
    QFETCH(bool, bottomLine);
    QFETCH(bool, topLine);
    QFETCH(qreal, bottomMargin);
    QFETCH(QSizeF, listImage);
    QFETCH(qreal, fontPoints);

    const LHTabBarViewThemePointer t = make(theme);
    QCOMPARE(t->uniqueThemeName(), name);
    QCOMPARE(t->drawLineSeperatorAtBottomOfTabBar(), bottomLine);
    QCOMPARE(t->drawLineSeperatorAtTopOfTabBar(), topLine);
    QCOMPARE(t->bottomMarginOfButtonLabels(), bottomMargin);
    QCOMPARE(t->sizeForShowTabListPopUpButtonImage(), listImage);
    QCOMPARE(t->buttonTitleFont().pointSizeF(), fontPoints);
    QCOMPARE(t->buttonTitleFont().family(), QApplication::font().family());
    // These have no column because the three themes share them.
    QCOMPARE(t->recommendedTabHeight(), 22.0);
    QCOMPARE(t->defaultAddNewTabButtonWidth(), 26.0);
    QCOMPARE(t->defaultScrollOverflowButtonsWidth(), 25.0);
    QVERIFY(!t->showTabListPopUpButtonImage().isNull());
    QVERIFY(!t->scrollLeftIndicatorButtonImage().isNull());
    QVERIFY(!t->scrollRightIndicatorButtonImage().isNull());
    QVERIFY(!t->addNewTabButtonImage().isNull());
}

void TestTabBarViewTheme::darkColours()
{
    const QBTabBarViewTheme light;
    const QBTabBarViewThemeDarkMode dark;
    const LHTabBarViewDefaultTheme neutral;

    QCOMPARE(light.selectedTabColor(), qbp_windowBackgroundColorLightMode());
    QCOMPARE(light.unselectedTabColor(), neutral.unselectedTabColor());
    QCOMPARE(light.lineSeparatorColor().red(), 197);
    QCOMPARE(light.buttonHighlightColor(), neutral.buttonHighlightColor());
    QCOMPARE(neutral.buttonHighlightColor().rgb(), QColor(Qt::darkGray).rgb());
    // QColor keeps alpha as a 16-bit number, so a quarter comes back slightly off: 0.25 * 65535 =
    // 16383.75 is stored as 16384. Rounding to whole percent takes the difference away.
    QCOMPARE(qRound(neutral.buttonHighlightColor().alphaF() * 100), 25);

    // rgb() leaves the alpha out, so a translucent colour is checked in two steps, first its
    // colour and then its opacity.
    QCOMPARE(dark.selectedTabColor().rgb(), qbp_windowBackgroundColorDarkMode().rgb());
    QCOMPARE(qRound(dark.selectedTabColor().alphaF() * 100), 70);
    QCOMPARE(dark.unselectedTabColor().rgb(), QColor(Qt::black).rgb());
    QCOMPARE(dark.lineSeparatorColor().rgb(), QColor(Qt::gray).rgb());
    QCOMPARE(qRound(dark.lineSeparatorColor().alphaF() * 100), 40);
    QCOMPARE(dark.buttonHighlightColor(), qbp_windowBackgroundColorDarkMode());

    // Equality asks the name alone.
    const Impostor impostor;
    QVERIFY(impostor.isEqual(&light));
}

void TestTabBarViewTheme::templateImageTakesTheColourWhereOpaque()
{
    // Opaque on the left half only.
    QPixmap source(32, 32);
    // A new QPixmap holds undefined pixels. Filling it with transparent also gives it the alpha
    // channel that the tint goes by.
    source.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is made into an icon.
        QPainter painter(&source);
        painter.fillRect(0, 0, 16, 32, Qt::black);
    }
    const QColor blue(0, 0, 255);
    const QIcon tinted = lhtb_templateImage(QIcon(source), blue);

    // Asked for at a size, and painted into a rectangle: the same image either way.
    const QImage asked = tinted.pixmap(QSize(12, 12), 1.0).toImage();
    QCOMPARE(asked.size(), QSize(12, 12));
    QImage painted(24, 24, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    {
        QPainter painter(&painted);
        tinted.paint(&painter, painted.rect());
    }
    for (const QImage &image : {asked, painted}) {
        const int w = image.width();
        // For w = 12 the two samples lie at x 2 and x 9, for w = 24 at x 4 and x 19. Both are well
        // away from the middle, where scaling may blend the opaque half into the clear one.
        QCOMPARE(image.pixelColor(w / 6, w / 2), blue);
        QCOMPARE(image.pixelColor(w - 1 - w / 6, w / 2).alpha(), 0);
    }
    // A disabled image is made from the tinted one, as for any image.
    const QImage disabled = tinted.pixmap(QSize(12, 12), 1.0, QIcon::Disabled).toImage();
    const QImage expected =
        QIcon(QPixmap::fromImage(asked)).pixmap(QSize(12, 12), 1.0, QIcon::Disabled).toImage();
    // Both sides are brought to one format, so a mere difference in how the pixels are stored
    // cannot fail the comparison.
    QCOMPARE(disabled.convertToFormat(QImage::Format_ARGB32),
             expected.convertToFormat(QImage::Format_ARGB32));

    // An empty icon stays null and does not become a blank tinted one.
    QVERIFY(lhtb_templateImage(QIcon(), blue).isNull());
}

QTEST_MAIN(TestTabBarViewTheme)
#include "tst_tabbarviewtheme.moc"
