// A paste stopped part-way, as a new user would: a small file copied elsewhere is pasted into the
// shown folder, then a large one, whose copy is stopped with the copy window's stop button. The
// view keeps exactly the folder's entries, with nothing left where the stopped copy was drawn, and
// Ctrl+Z still takes back the paste that completed. Only what a user sees and does is used; the
// disk and the pictures say what happened.
#include "ReadThrottle.h"
#include "Scenario.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

using namespace e2e;

namespace {

constexpr qint64 BigFileSize = 200 * 1024 * 1024;
// Slow enough that the copy can be stopped long before it ends.
constexpr qint64 ThrottledReadBytesPerSecond = 8 * 1024 * 1024;
// Items of the icon view in the popover's body: the first one's middle and the distance to the
// next one in a row.
const QPoint FirstItem(55, 115);
constexpr int ItemPitch = 117;
// The copy window's row: its stop button's middle, from the row's lower right corner.
const QPoint StopFromLowerRight(-24, -32);
constexpr int RowHeight = 69;
// Empty ground in the lower part of the view.
const QPoint EmptyGround(430, 320);

QPoint item(const QRect &body, int index)
{
    return body.topLeft() + FirstItem + QPoint(index * ItemPitch, 0);
}

// Files copied, as a file viewer puts them on the clipboard; this process keeps them there.
void putOnClipboard(const QString &path)
{
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace

class TestCancelCopy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void stoppedPasteLeavesTheFolderAndTheHistory_data();
    void stoppedPasteLeavesTheFolderAndTheHistory();
};

void TestCancelCopy::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestCancelCopy::stoppedPasteLeavesTheFolderAndTheHistory_data()
{
    QTest::addColumn<bool>("beside");
    QTest::newRow("from another folder") << false;
    QTest::newRow("beside the originals") << true;
}

void TestCancelCopy::stoppedPasteLeavesTheFolderAndTheHistory()
{
    QFETCH(bool, beside);
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    // The sources lie elsewhere, so that the shown folder holds only what is pasted into it.
    const QString sources =
        beside ? folder : QDir(session.home()).absoluteFilePath(QStringLiteral("sources"));
    QVERIFY(QDir().mkpath(sources));
    const QString big = sources + QStringLiteral("/big.bin");
    QVERIFY(writeNoise(big, BigFileSize, 82));
    const QString small = sources + QStringLiteral("/small.txt");
    QVERIFY(writeFile(small, QByteArrayLiteral("small\n")));

    QVERIFY(session.seedSettings({{ArrangePolicyKey, ArrangeByName}}));
    QVERIFY(hideSidebarDrawer(session));
    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    const QStringList shown {opened->icon.window, opened->window};
    QVERIFY2(!settledPicture(body).isNull(), "the popover never settled");
    // Beside the originals, the pasted items come after them (by name).
    const QStringList originals = entries(folder);
    const int first = int(originals.size());
    QVERIFY(!itemDrawnAt(item(body, first)));

    // A paste of the small file that completes.
    putOnClipboard(small);
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+v")}));
    QVERIFY2(fixtures::waitUntil([&] {
                 return entries(folder).size() == first + 1 && itemDrawnAt(item(body, first)) &&
                     !windowTitled(QStringLiteral("Copy"), shown);
             }),
             qPrintable(entries(folder).join(QLatin1Char(','))));

    // A paste of the large file, read at a held pace, stopped while it runs.
    ReadThrottle throttle;
    QString noThrottle;
    if (!evictFromCache(big) ||
        !throttle.start(session.process()->processId(), big, ThrottledReadBytesPerSecond,
                        &noThrottle))
        QSKIP(
            qPrintable(QStringLiteral("a copy cannot be held long enough to stop: ") + noThrottle));
    putOnClipboard(big);
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+v")}));
    const std::optional<QString> progress = waitForWindowTitled(QStringLiteral("Copy"), shown);
    QVERIFY2(progress, qPrintable(entries(folder).join(QLatin1Char(','))));
    const QStringList withCopy = entries(folder);
    QVERIFY2(fixtures::waitUntil([&] { return itemDrawnAt(item(body, first + 1)); }),
             "the running copy was never drawn");
    const QRect window = clientArea(*progress);
    QVERIFY(save(grab(window), QStringLiteral("cancelcopy-copy-window-%1.png").arg(first)));
    // The window's first row holds the stop button.
    QVERIFY(clickAt(QPoint(window.right() + 1, window.top() + RowHeight) + StopFromLowerRight, 1));
    QVERIFY2(fixtures::waitUntil(
                 [&] {
                     return !windowTitled(QStringLiteral("Copy"), shown) &&
                         entries(folder) == withCopy;
                 },
                 std::chrono::seconds(30)),
             qPrintable(entries(folder).join(QLatin1Char(','))));

    // The view shows the folder's one entry and nothing where the stopped copy was.
    QVERIFY2(fixtures::waitUntil([&] { return !itemDrawnAt(item(body, first + 1)); }),
             "the stopped copy is still drawn");
    QVERIFY(save(settledPicture(body), QStringLiteral("cancelcopy-after-stop-%1.png").arg(first)));
    for (int index = 0; index <= first; ++index)
        QVERIFY(itemDrawnAt(item(body, index)));

    // Ctrl+Z takes back the completed paste of the small file.
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+z")}));
    QVERIFY2(fixtures::waitUntil([&] { return entries(folder) == originals; }),
             "Ctrl+Z did not take back the completed copy");
    QVERIFY2(fixtures::waitUntil([&] { return !itemDrawnAt(item(body, first)); }),
             "the undone copy is still drawn");
    QCOMPARE(QFileInfo(big).size(), BigFileSize);
    QVERIFY(QFile::exists(small));

    QVERIFY2(quitFromMenu(session, opened->icon, {opened->window}, &error), qPrintable(error));
}

QTEST_MAIN(TestCancelCopy)
#include "tst_e2e_cancelcopy.moc"
