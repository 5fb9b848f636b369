// The two window background colours.
#include "shell/ColorExtras.h"

#include <QTest>

class TestColorExtras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowBackgroundColours();
};

void TestColorExtras::windowBackgroundColours()
{
    const QColor light = qbp_windowBackgroundColorLightMode();
    const QColor dark = qbp_windowBackgroundColorDarkMode();
    // Colours keep 16 bits a channel.
    const double step = 1.0 / 65535;
    // 0.972 falls between two levels: 0.972 × 65535 is about 63700.02, so the stored channel can
    // differ slightly and is allowed one step.
    for (const double channel : {light.redF(), light.greenF(), light.blueF()})
        QVERIFY2(qAbs(channel - 0.972) <= step, qPrintable(QString::number(channel)));
    QCOMPARE(light.alphaF(), 1.0f);
    // Compared exactly, since 46 is a whole 8-bit level and needs no rounding.
    QCOMPARE(dark, QColor(46, 46, 46));
    QCOMPARE(dark.alphaF(), 1.0f);
    QCOMPARE(qbp_windowBackgroundColorLightMode(), light);
}

QTEST_GUILESS_MAIN(TestColorExtras)
#include "tst_colorextras.moc"
