// The strip under a real pointer on an X server (xdotool): a held right scroll button repeats its
// action and scrolls on; moving over a tab shows its close button.
#include "TabStripTestSupport.h"

#include "tabs/LHTabBarViewAddNewTabButton.h"
#include "tabs/LHTabBarViewButtonContainerView.h"

#include "support/Wait.h"

#include "support/XdotoolDrag.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace tabtests;

namespace {

// Waits for the tool to finish. Only exit code 0 counts as success, since execute() returns -2
// when the program cannot start and -1 when it crashes.
bool xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// Takes absolute screen coordinates, so callers map widget points with mapToGlobal first.
bool movePointer(const QPoint &at)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

} // namespace

class TestTabStripX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void heldScrollButtonRepeats();
    void pointerOverATabShowsItsCloseButton();
};

void TestTabStripX11::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // A skip here skips the whole class, so no test function runs without a real X pointer.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool (scripts/setup installs it)");
}

void TestTabStripX11::heldScrollButtonRepeats()
{
    // Thirty tabs overflow a strip 600 wide, which is what makes the scroll buttons appear.
    StripFixture f(600, 30);
    f.host.move(40, 40);
    QVERIFY(QTest::qWaitForWindowExposed(&f.host));
    QVERIFY(fixtures::waitUntilPlaced(&f.host));
    LHTabBarViewScrollOverflowButton *right = f.strip->scrollRightIndicatorButton();
    QVERIFY(right->isVisible());
    QSignalSpy actions(right, &LHTabBarViewAddNewTabButton::triggered);

    QVERIFY(movePointer(right->mapToGlobal(right->rect().center())));
    QVERIFY(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    // The outcome is kept and checked only after the mouseup. A failing QVERIFY returns at once
    // and would leave the button pressed on the X server.
    const bool repeated = fixtures::waitUntil([&] { return actions.size() >= 3; });
    QVERIFY(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    QVERIFY2(repeated, qPrintable(QStringLiteral("%1 actions").arg(actions.size())));
    // Each action moved the strip further right.
    QTRY_VERIFY(f.strip->boundsOriginX() >= 300);
}

void TestTabStripX11::pointerOverATabShowsItsCloseButton()
{
    StripFixture f(600, 3);
    f.host.move(40, 40);
    QVERIFY(QTest::qWaitForWindowExposed(&f.host));
    QVERIFY(fixtures::waitUntilPlaced(&f.host));
    // With the first tab selected, any highlight on the second one comes from the pointer.
    f.tabView.selectTabViewItem(f.item(0));
    LHTabBarViewButton *button = f.button(1);

    // The point lies on the tab but off its close button, so the tab highlights while the close
    // button does not.
    QVERIFY(movePointer(button->mapToGlobal(QPoint(100, 11))));
    QTRY_VERIFY(button->closeButton()->isVisible());
    QVERIFY(button->highlight());
    QVERIFY(!button->closeButton()->isHighlighted());
    // geometry() is relative to the parent, so the centre is mapped through the tab button.
    QVERIFY(movePointer(button->mapToGlobal(button->closeButton()->geometry().center())));
    QTRY_VERIFY(button->closeButton()->isHighlighted());

    QVERIFY(movePointer(f.host.mapToGlobal(QPoint(10, 10))));
    QTRY_VERIFY(button->closeButton()->isHidden());
    QVERIFY(!button->highlight());
}

QTEST_MAIN(TestTabStripX11)
#include "tst_tabstrip_x11.moc"
