/*
 * Checks how the popover's controller chooses the size of its content and when it lets the popover
 * close. The size comes from a text in the user defaults, so the home folder is redirected to a
 * temporary one first, and each data row is stored before its controller is built. Closing depends
 * on the popover's list of sheets, which a small subclass lets the test fill by hand.
 */
#include "shell/RVPopover.h"
#include "shell/StandInPopoverController.h"

#include "filemanager/model/LHUserDefaults.h"

#include "support/FolderFixtures.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// A popover with sheets attached, as a rename or confirmation sheet would be.
class PopoverWithSheets : public RVPopover
{
public:
    QList<QWidget *> sheets() const override { return m_sheets; }
    // Public so that a test can attach a sheet by appending to it; the widgets stay owned by the
    // test.
    QList<QWidget *> m_sheets;
};

} // namespace

class TestStandInPopoverController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void contentTakesTheSavedSizeWhenLargeEnough_data();
    void contentTakesTheSavedSizeWhenLargeEnough();
    void attachedSheetKeepsThePopoverOpen();

private:
    QTemporaryDir m_home;
};

void TestStandInPopoverController::initTestCase()
{
    QVERIFY(fixtures::useAsHome(m_home));
}

void TestStandInPopoverController::contentTakesTheSavedSizeWhenLargeEnough_data()
{
    const QSize fallback = StandInPopoverController::DefaultContentSize;
    QTest::addColumn<QVariant>("saved");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("nothing saved") << QVariant() << fallback;
    // The limits are 394 wide and 250 high, and both must be met. Here the width of 400 is enough
    // but the height of 200 is not, so the whole saved size is dropped, not just the short side.
    QTest::newRow("too low") << QVariant(QStringLiteral("{400, 200}")) << fallback;
    // One less than the smallest width, with ample height. With the next row, where 394 by 250 is
    // accepted, it shows that the limit itself still counts as large enough.
    QTest::newRow("too narrow") << QVariant(QStringLiteral("{393, 900}")) << fallback;
    QTest::newRow("exactly the minimum")
        << QVariant(QStringLiteral("{394, 250}")) << QSize(394, 250);
    QTest::newRow("large") << QVariant(QStringLiteral("{1000, 800}")) << QSize(1000, 800);
    QTest::newRow("not a size") << QVariant(QStringLiteral("wide")) << fallback;
}

void TestStandInPopoverController::contentTakesTheSavedSizeWhenLargeEnough()
{
    QFETCH(QVariant, saved);
    QFETCH(QSize, expected);
    // The rows share one store, so each writes the key anew and takes nothing over from the row
    // before.
    LHUserDefaults::standardUserDefaults()->setObjectForKey(saved,
                                                            SavedSizeForContentViewControllerKey);

    RVPopover popover;
    StandInPopoverController controller(&popover);
    QCOMPARE(controller.contentViewController()->size(), expected);
    QCOMPARE(controller.applicationShouldTerminate(), ApplicationTerminateReply::TerminateNow);
}

void TestStandInPopoverController::attachedSheetKeepsThePopoverOpen()
{
    PopoverWithSheets popover;
    StandInPopoverController controller(&popover);
    // Without sheets the popover may close, so the refusal further down can only come from the
    // attached sheet.
    QVERIFY(controller.popoverShouldClose(&popover));

    QWidget sheet;
    popover.m_sheets.append(&sheet);
    QVERIFY(!controller.popoverShouldClose(&popover));
}

QTEST_MAIN(TestStandInPopoverController)
#include "tst_standinpopovercontroller.moc"
