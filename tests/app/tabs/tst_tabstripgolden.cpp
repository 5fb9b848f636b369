// The strip as it is drawn, compared with golden images (DejaVu Sans, offscreen): three tabs in
// the light and the dark theme, a hovered close button, and eight tabs overflowing.
// QB_UPDATE_GOLDEN=1 writes the images afresh.
#include "TabStripTestSupport.h"

#include "tabs/LHTabBarViewButtonContainerView.h"

#include "shell/DarkAppearance.h"

#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

using namespace tabtests;

namespace {

// The macro is a string literal joined to the rest at compile time, so images are read from, and
// in update mode written to, the source tree.
QString goldenPath(const QString &name)
{
    return QStringLiteral(QB_TEST_SOURCE_DIR "/golden/%1.png").arg(name);
}

// The share of pixels whose channels differ by more than a little.
double differingShare(const QImage &a, const QImage &b)
{
    // A size mismatch counts as a total difference. It also keeps the loops below from reading
    // outside b.
    if (a.size() != b.size())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // The largest of the three channel differences decides, and alpha is ignored. For
            // (200, 100, 50) against (230, 145, 50) the differences are 30, 45 and 0, so d is 45
            // and the pixel counts.
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            if (d > 40)
                ++differing;
        }
    }
    // The conversion to double comes before the division, which would otherwise truncate to 0. Two
    // empty images give NaN, which fails the caller's "less than" check.
    return double(differing) / (a.width() * a.height());
}

} // namespace

class TestTabStripGolden : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void drawing_data();
    void drawing();
};

void TestTabStripGolden::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
    // QFontInfo reports the font actually matched, not the one asked for, so a substitute font
    // skips the tests instead of failing every comparison.
    if (QFontInfo(font).family() != QLatin1String("DejaVu Sans"))
        QSKIP("The golden images are drawn with DejaVu Sans (fonts-dejavu-core)");
}

void TestTabStripGolden::drawing_data()
{
    QTest::addColumn<QString>("golden");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("selected");
    // Index of the tab whose close button is hovered; -1 means none.
    QTest::addColumn<int>("hovered");

    QTest::newRow("three tabs, light") << "three_light" << false << 420.0 << 3 << 1 << -1;
    QTest::newRow("three tabs, dark") << "three_dark" << true << 420.0 << 3 << 1 << -1;
    QTest::newRow("hovered close button") << "hover_close" << false << 420.0 << 3 << 1 << 2;
    // Selecting the last of eight tabs takes the strip to its far end, so this image also depends
    // on the scroll position.
    QTest::newRow("eight tabs overflowing") << "eight_overflow" << false << 600.0 << 8 << 7 << -1;
}

void TestTabStripGolden::drawing()
{
    QFETCH(QString, golden);
    QFETCH(bool, dark);
    QFETCH(qreal, width);
    QFETCH(int, tabs);
    QFETCH(int, selected);
    QFETCH(int, hovered);

    // The fixture starts with no tabs; the named ones are added below, after the palette is set.
    StripFixture f(width, 0, dark ? QBTabBarViewThemeDarkMode::make() : QBTabBarViewTheme::make());
    // The window content gives its subtree the dark palette in dark mode; the titles take
    // their colour from it.
    if (dark)
        f.host.setPalette(qbp_darkAppearancePalette());
    // A row may ask for at most eight tabs, as names.at() needs a valid index. The ampersand
    // matters because Qt can take it for a mnemonic marker, and the long name appears only in the
    // overflowing row.
    const QStringList names = {QStringLiteral("Documents"),
                               QStringLiteral("Pictures"),
                               QStringLiteral("Tom & Jerry"),
                               QStringLiteral("Music"),
                               QStringLiteral("Downloads"),
                               QStringLiteral("Projects"),
                               QStringLiteral("A folder with a very long name indeed"),
                               QStringLiteral("Desktop")};
    for (int i = 0; i < tabs; ++i)
        f.addTab(names.at(i));
    f.tabView.selectTabViewItem(f.item(selected));
    // A grab during the scroll animation would catch the tabs at an arbitrary offset.
    QTRY_COMPARE(f.strip->scrollAnimation()->state(), QAbstractAnimation::Stopped);
    if (hovered >= 0) {
        LHTabBarViewButton *button = f.button(hovered);
        const QPointF global =
            button->mapToGlobal(QPointF(button->closeButton()->geometry().center()));
        // The hover is simulated by a move event sent to the container of the tab buttons, not to
        // the button itself, so the position must be in the container's coordinates.
        QMouseEvent move(QEvent::MouseMove,
                         f.strip->tabButtonsContainerView()->mapFromGlobal(global), global,
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.strip->tabButtonsContainerView(), &move);
        QVERIFY(button->closeButton()->isHighlighted());
    }
    const QImage image = f.strip->grab().toImage().convertToFormat(QImage::Format_ARGB32);

    const QString path = goldenPath(golden);
    // Only the variable's presence is tested, so even a value of 0 rewrites the images. The run
    // then goes on to compare the grab with the file it has just written.
    if (qEnvironmentVariableIsSet("QB_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(image.save(path));
    }
    const QImage expected(path);
    // A missing or unreadable file loads as a null image; the message then names its path.
    QVERIFY2(!expected.isNull(), qPrintable(path));
    const double share = differingShare(image, expected.convertToFormat(QImage::Format_ARGB32));
    // Up to 2% of the pixels may differ. A share of 0.03 fails and is reported as "3% of pixels
    // differ".
    QVERIFY2(share < 0.02, qPrintable(QStringLiteral("%1% of pixels differ").arg(share * 100)));
}

QTEST_MAIN(TestTabStripGolden)
#include "tst_tabstripgolden.moc"
