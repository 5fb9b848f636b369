// Standard icons looked up when first drawn answer exactly what the style's own icons answer.
#include "platform/desktop/StandardIcons.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

class TestStandardIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsStyle_data();
    void sameAsStyle();
    void copyChangedAloneKeepsOriginal();
};

void TestStandardIcons::sameAsStyle_data()
{
    // The enum values travel as int, and QFETCH must name that same type; sameAsStyle() casts them
    // back.
    QTest::addColumn<int>("pixmap");
    QTest::addColumn<int>("extent");
    QTest::addColumn<int>("mode");
    QTest::newRow("folder, 16") << int(QStyle::SP_DirOpenIcon) << 16 << int(QIcon::Normal);
    QTest::newRow("back, 24") << int(QStyle::SP_ArrowBack) << 24 << int(QIcon::Normal);
    QTest::newRow("close, disabled")
        << int(QStyle::SP_TitleBarCloseButton) << 16 << int(QIcon::Disabled);
    QTest::newRow("list view, 32, selected")
        << int(QStyle::SP_FileDialogListView) << 32 << int(QIcon::Selected);
}

void TestStandardIcons::sameAsStyle()
{
    QFETCH(int, pixmap);
    QFETCH(int, extent);
    QFETCH(int, mode);
    const auto standard = QStyle::StandardPixmap(pixmap);
    const auto iconMode = QIcon::Mode(mode);
    const QIcon expected = QApplication::style()->standardIcon(standard);
    const QIcon lazy = platform::standardIcon(standard);

    // Two null icons would agree in the comparisons below, so this rules out an empty match.
    QVERIFY(!lazy.isNull());
    const QSize size(extent, extent);
    QCOMPARE(lazy.actualSize(size, iconMode), expected.actualSize(size, iconMode));
    QCOMPARE(lazy.availableSizes(iconMode), expected.availableSizes(iconMode));
    QCOMPARE(lazy.name(), expected.name());
    // QPixmap has no comparison by content, so the pixels are compared as images.
    QCOMPARE(lazy.pixmap(size, iconMode).toImage(), expected.pixmap(size, iconMode).toImage());

    // Painted the way a button paints it.
    const auto painted = [&](const QIcon &icon) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory; without the fill, pixels that the icon leaves
        // untouched could differ between the two images.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        icon.paint(&painter, image.rect(), Qt::AlignCenter, iconMode);
        return image;
    };
    QCOMPARE(painted(lazy), painted(expected));
}

// A copy given a pixmap of its own detaches: the icon it was copied from is unchanged.
void TestStandardIcons::copyChangedAloneKeepsOriginal()
{
    const QIcon original = platform::standardIcon(QStyle::SP_ArrowForward);
    // Taken before the copy is changed, as the reference for the original's pixels.
    const QImage before = original.pixmap(16).toImage();
    QIcon copy = original;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // Only the Active mode gets the red pixmap, so that mode has to be checked on both icons.
    copy.addPixmap(red, QIcon::Active);
    // Pixel (8, 8) lies in the middle of the 16 by 16 pixmap, away from its edges.
    QCOMPARE(copy.pixmap(16, QIcon::Active).toImage().pixelColor(8, 8), QColor(Qt::red));
    QCOMPARE(original.pixmap(16).toImage(), before);
    // The Normal pixels could stay the same even if both icons shared one changed engine; asking
    // the original for Active would then give red.
    QVERIFY(original.pixmap(16, QIcon::Active).toImage().pixelColor(8, 8) != QColor(Qt::red));
}

QTEST_MAIN(TestStandardIcons)
#include "tst_standardicons.moc"
