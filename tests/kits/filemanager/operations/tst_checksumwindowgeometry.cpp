// The checksum window's height under a real window manager: its frame plus one row height per
// file, fixed for one file; clamped to the screen's available height and scrolling beyond it.
#include "ChecksumFixtures.h"

#include "filemanager/operations/LHChecksumViewerWindowController.h"

#include "support/WindowFit.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace checksumfixtures;

class TestChecksumWindowGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void oneFileGivesOneRowOfFixedHeight();
    void moreFilesThanFitClampToTheScreenAndScroll();

private:
    // Creates the files and returns their URLs. The names differ by index, so the set holds
    // exactly count entries.
    QSet<QUrl> files(int count);
    // Waits until the window manager framed the shown window; the frame's height, or -1.
    int chromeOnceFramed(QWidget *window);

    // Must outlive the controllers, whose files lie in it; it is removed together with the test
    // object.
    QTemporaryDir m_dir;
};

void TestChecksumWindowGeometry::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

QSet<QUrl> TestChecksumWindowGeometry::files(int count)
{
    QSet<QUrl> urls;
    for (int i = 0; i < count; ++i)
        urls.insert(QUrl::fromLocalFile(
            writeFile(m_dir.filePath(QStringLiteral("file%1.txt").arg(i)), "abc")));
    return urls;
}

int TestChecksumWindowGeometry::chromeOnceFramed(QWidget *window)
{
    if (!QTest::qWaitForWindowExposed(window))
        return -1;
    // The title bar and borders are the difference between the outer and inner height. It stays 0
    // until a window manager has framed the window, so without one the wait below ends in -1.
    const auto chrome = [&] {
        return window->frameGeometry().height() - window->geometry().height();
    };
    return fixtures::waitUntil([&] { return chrome() > 0; }) ? chrome() : -1;
}

void TestChecksumWindowGeometry::oneFileGivesOneRowOfFixedHeight()
{
    LHChecksumViewerWindowController controller(files(1));
    controller.showWindow();
    QWidget *window = controller.window();
    const int chrome = chromeOnceFramed(window);
    QVERIFY(chrome > 0);
    // The frame may settle after the first layout, so the height is waited for and not read once.
    QVERIFY2(fixtures::waitUntil([&] { return window->frameGeometry().height() == chrome + 144; }),
             qPrintable(QStringLiteral("frame %1, chrome %2")
                            .arg(window->frameGeometry().height())
                            .arg(chrome)));
    QCOMPARE(window->width(), 528);
    // The user cannot change the height.
    QCOMPARE(window->minimumHeight(), window->maximumHeight());
    QCOMPARE(controller.tableView()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

void TestChecksumWindowGeometry::moreFilesThanFitClampToTheScreenAndScroll()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // The division rounds down, so one more row already overflows and the second leaves a margin.
    // With 1080 pixels available, 1080 / 144 + 2 gives 9 rows, or 1296 pixels.
    const int count = screen->availableGeometry().height() / 144 + 2;
    LHChecksumViewerWindowController controller(files(count));
    controller.showWindow();
    QWidget *window = controller.window();
    QVERIFY(chromeOnceFramed(window) > 0);
    const QString misfit = fixtures::waitUntilAsTallAsAvailable(window);
    QVERIFY2(misfit.isEmpty(), qPrintable(misfit));
    QScrollBar *bar = controller.tableView()->verticalScrollBar();
    // The scroll range is read once the bar shows, after the clamped height has reached the table.
    QVERIFY(fixtures::waitUntil([&] { return bar->isVisible(); }));
    // The furthest scroll position is the height of the rows minus the part in view, which proves
    // that no row is cut off.
    QCOMPARE(bar->maximum(), count * 144 - controller.tableView()->viewport()->height());
}

QTEST_MAIN(TestChecksumWindowGeometry)
#include "tst_checksumwindowgeometry.moc"
