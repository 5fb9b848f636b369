// A paste stopped part-way, as a new user would: a small file copied elsewhere is pasted into the
// shown folder, then a large one, whose copy is stopped with the copy window's stop button. The
// view keeps exactly the folder's entries, with nothing left where the stopped copy was drawn, and
// Ctrl+Z still takes back the paste that completed. Only what a user sees and does is used; the
// disk and the pictures say what happened.
#include "ReadThrottle.h"
#include "Scenario.h"

#include <QClipboard>
#include <QFileInfo>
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
// An alert's message and the reason below it, from the alert's upper left corner.
const QPoint MessageInAlert(110, 20);
const QPoint ReasonInAlert(110, 62);
// Empty ground in the lower part of the view.
const QPoint EmptyGround(430, 320);
// The name-clash alert's title (the program's name) and its Replace button, right of Stop, from
// the alert's lower right corner.
const QLatin1String AlertTitle("Quillbox Plus");
const QPoint ReplaceFromFoot(-52, -24);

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
    void pastesCountedStoppedAndUndoneInEachView_data();
    void pastesCountedStoppedAndUndoneInEachView();
    void stoppedReplaceLeavesTheOldItem_data();
    void stoppedReplaceLeavesTheOldItem();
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

    // One seeding: each one writes the whole settings file.
    QVERIFY(session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}}));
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
    // What the folder holds with the small file's copy: a stopped copy leaves it so. (Taken
    // before the paste: the stopped copy's own file may be there by the time its window shows.)
    const QStringList withCopy = entries(folder);
    putOnClipboard(big);
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+v")}));
    const std::optional<QString> progress = waitForWindowTitled(QStringLiteral("Copy"), shown);
    QVERIFY2(progress, qPrintable(entries(folder).join(QLatin1Char(','))));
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

void TestCancelCopy::pastesCountedStoppedAndUndoneInEachView_data()
{
    QTest::addColumn<QString>("viewKey");
    QTest::addColumn<int>("firstRowY");
    QTest::addColumn<int>("rowLeft");
    QTest::addColumn<int>("rowRight");
    QTest::addColumn<bool>("partWay");
    // The list's rows span its columns, where a row without a name still shows its dates; the
    // column view's first column holds the folder's items.
    QTest::newRow("list, stopped part-way") << QStringLiteral("ctrl+2") << 99 << 44 << 690 << true;
    QTest::newRow("columns, stopped before anything was copied")
        << QStringLiteral("ctrl+3") << 80 << 6 << 120 << false;
}

// In the list and the column view, as a user would: two small pastes that complete, each counted
// by the status line as soon as it is drawn; a third paste stopped in its large file, part-way
// through the paste (after a small file of it was copied) or before anything was copied; the view
// then holds exactly the folder's entries, and Ctrl+Z takes back what the stopped paste did copy
// and then both completed pastes. Last, a paste whose copy another program deletes cannot be
// undone, and the alert says why.
void TestCancelCopy::pastesCountedStoppedAndUndoneInEachView()
{
    QFETCH(QString, viewKey);
    QFETCH(int, firstRowY);
    QFETCH(int, rowLeft);
    QFETCH(int, rowRight);
    QFETCH(bool, partWay);
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    for (int index = 1; index <= 12; ++index)
        QVERIFY(
            writeFile(folder + QStringLiteral("/file%1.txt").arg(index, 2, 10, QLatin1Char('0')),
                      QByteArrayLiteral("x\n")));
    const QString sources = QDir(session.home()).absoluteFilePath(QStringLiteral("sources"));
    QVERIFY(QDir().mkpath(sources));
    // Last by name, so that every pasted item is drawn below the ones before it.
    const QString big = sources + QStringLiteral("/zbig.bin");
    QVERIFY(writeNoise(big, BigFileSize, 83));
    QStringList smalls;
    for (const char *name : {"s1.txt", "s2.txt", "s3.txt", "s4.txt"}) {
        smalls.append(sources + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(writeFile(smalls.last(), QByteArrayLiteral("small\n")));
    }
    const auto pasted = [&](int index) {
        return folder + QLatin1Char('/') + QFileInfo(smalls.at(index)).fileName();
    };

    // The first paste's item is there at first, so that the status line's count of the folder
    // with it is seen long after the folder was listed.
    QVERIFY(writeFile(pasted(0), QByteArrayLiteral("small\n")));

    // One seeding: each one writes the whole settings file.
    QVERIFY(session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}}));
    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    const QStringList shown {opened->icon.window, opened->window};
    const QImage icons = settledPicture(body);
    QVERIFY2(!icons.isNull(), "the popover never settled");
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({viewKey}));
    QVERIFY2(!settledPicture(body, icons).isNull(), "the view did not change");
    // A row's band across the view, without its edges.
    const auto rowDrawn = [&](int index) {
        return showsAnything(grab(QRect(body.x() + rowLeft, body.y() + firstRowY - 6 + index * 19,
                                        rowRight - rowLeft, 13)));
    };
    const auto rowsDrawn = [&](int count) {
        for (int index = 0; index < count; ++index) {
            if (!rowDrawn(index))
                return false;
        }
        return !rowDrawn(count);
    };
    const QRect status(body.x() + body.width() / 4, body.bottom() + 1 - 24, body.width() / 2, 24);
    QStringList originals = entries(folder);
    originals.removeAll(QFileInfo(pasted(0)).fileName());
    const int first = int(originals.size());
    QVERIFY2(fixtures::waitUntil([&] { return rowsDrawn(first + 1); }),
             "the folder was not listed");
    // A click below the rows gives the view the keyboard, as a user clicks before each command;
    // no row is there to be opened by two clicks in a row.
    const auto focusView = [&] {
        return clickAt(QPoint(body.x() + rowLeft + 20, body.y() + firstRowY + 17 * 19), 1);
    };
    // How the status line counts the folder with the first pasted item in it, with no row and
    // with one row selected, long after the folder was listed. Then that item goes, as another
    // program removes it.
    QVERIFY(focusView());
    const QImage noneSelected = settledPicture(status);
    QVERIFY(clickAt(QPoint(body.x() + rowLeft + 20, body.y() + firstRowY), 1));
    const QImage oneSelected = settledPicture(status, noneSelected);
    QVERIFY(!noneSelected.isNull() && !oneSelected.isNull());
    QVERIFY(QFile::remove(pasted(0)));
    QVERIFY2(fixtures::waitUntil([&] { return rowsDrawn(first); }),
             "the item another program removed is still drawn");

    // Two pastes that complete. The status line counts the first as soon as its row is drawn.
    for (int index = 0; index < 2; ++index) {
        putOnClipboard(smalls.at(index));
        QVERIFY(focusView());
        QVERIFY(give({QStringLiteral("ctrl+v")}));
        QImage seen;
        QVERIFY2(fixtures::waitUntil([&] {
                     if (!QFile::exists(pasted(index)) || !rowDrawn(first + index))
                         return false;
                     seen = grab(status);
                     return true;
                 }),
                 qPrintable(entries(folder).join(QLatin1Char(','))));
        if (index == 0) {
            QVERIFY(save(seen, QStringLiteral("cancelcopy-%1-status-on-paste.png").arg(viewKey)));
            QVERIFY2(seen == noneSelected || seen == oneSelected,
                     "the status line did not count the pasted item when it was drawn");
        }
        QVERIFY(fixtures::waitUntil([&] { return !windowTitled(QStringLiteral("Copy"), shown); }));
    }
    const QStringList completed = entries(folder);

    // A paste stopped in its large file.
    ReadThrottle throttle;
    QString noThrottle;
    if (!evictFromCache(big) ||
        !throttle.start(session.process()->processId(), big, ThrottledReadBytesPerSecond,
                        &noThrottle))
        QSKIP(
            qPrintable(QStringLiteral("a copy cannot be held long enough to stop: ") + noThrottle));
    {
        auto *data = new QMimeData;
        data->setUrls(
            partWay ? QList<QUrl> {QUrl::fromLocalFile(smalls.at(2)), QUrl::fromLocalFile(big)}
                    : QList<QUrl> {QUrl::fromLocalFile(big)});
        QGuiApplication::clipboard()->setMimeData(data);
    }
    QVERIFY(focusView());
    QVERIFY(give({QStringLiteral("ctrl+v")}));
    const std::optional<QString> progress = waitForWindowTitled(QStringLiteral("Copy"), shown);
    QVERIFY2(progress, qPrintable(entries(folder).join(QLatin1Char(','))));
    const int stopped = first + 2 + (partWay ? 1 : 0);
    QVERIFY2(fixtures::waitUntil([&] {
                 return QFile::exists(folder + QStringLiteral("/zbig.bin")) && rowDrawn(stopped);
             }),
             "the running copy was never drawn");
    QStringList kept = completed;
    if (partWay) {
        QVERIFY(QFile::exists(pasted(2)));
        kept = entries(folder);
        kept.removeAll(QStringLiteral("zbig.bin"));
    }
    const QRect window = clientArea(*progress);
    QVERIFY(clickAt(QPoint(window.right() + 1, window.top() + RowHeight) + StopFromLowerRight, 1));
    QVERIFY2(
        fixtures::waitUntil(
            [&] { return !windowTitled(QStringLiteral("Copy"), shown) && entries(folder) == kept; },
            std::chrono::seconds(30)),
        qPrintable(entries(folder).join(QLatin1Char(','))));
    // Exactly the folder's entries are drawn: nothing where the stopped copy was.
    const bool exactly = fixtures::waitUntil([&] { return rowsDrawn(int(kept.size())); });
    save(settledPicture(body), QStringLiteral("cancelcopy-%1-after-stop.png").arg(viewKey));
    QVERIFY2(exactly, "the view does not draw exactly the folder's entries after the stop");

    // Ctrl+Z takes back what the stopped paste copied, then both completed pastes.
    QStringList expected = kept;
    for (int index = partWay ? 2 : 1; index >= 0; --index) {
        expected.removeAll(QFileInfo(pasted(index)).fileName());
        QVERIFY(focusView());
        QVERIFY(give({QStringLiteral("ctrl+z")}));
        QVERIFY2(fixtures::waitUntil([&] { return entries(folder) == expected; }),
                 qPrintable(QStringLiteral("Ctrl+Z did not take back %1: %2")
                                .arg(pasted(index), entries(folder).join(QLatin1Char(',')))));
        QVERIFY2(fixtures::waitUntil([&] { return rowsDrawn(int(expected.size())); }),
                 "the undone copy is still drawn");
    }
    QCOMPARE(expected, originals);

    // A paste whose copy another program deletes: Ctrl+Z is refused, and an alert says why.
    putOnClipboard(smalls.at(3));
    QVERIFY(focusView());
    QVERIFY(give({QStringLiteral("ctrl+v")}));
    QVERIFY(fixtures::waitUntil([&] { return QFile::exists(pasted(3)) && rowDrawn(first); }));
    QVERIFY(fixtures::waitUntil([&] { return !windowTitled(QStringLiteral("Copy"), shown); }));
    QVERIFY(QFile::remove(pasted(3)));
    QVERIFY2(fixtures::waitUntil([&] { return rowsDrawn(first); }),
             "the copy deleted by another program is still drawn");
    const QStringList windows = visibleWindowsOfClass(ProgramClass);
    QVERIFY(focusView());
    QVERIFY(give({QStringLiteral("ctrl+z")}));
    const std::optional<QString> alert = waitForOneOtherWindow(windows);
    QVERIFY2(alert, "no alert said why Ctrl+Z was refused");
    QRect frame;
    QVERIFY(fixtures::waitUntil([&] {
        frame = clientArea(*alert);
        return isViewable(*alert) && !frame.isEmpty();
    }));
    save(settledPicture(frame), QStringLiteral("cancelcopy-%1-refused-undo.png").arg(viewKey));
    QCOMPARE(selectedAt(frame.topLeft() + MessageInAlert), QStringLiteral("Can’t Undo Copy"));
    QCOMPARE(selectedAt(frame.topLeft() + ReasonInAlert),
             QStringLiteral("Its items were renamed, moved, deleted or changed by another "
                            "program since it was done."));
    QVERIFY2(answerAlert(*alert), "the alert stayed");
    QCOMPARE(entries(folder), originals);

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

void TestCancelCopy::stoppedReplaceLeavesTheOldItem_data()
{
    QTest::addColumn<bool>("folder");
    QTest::newRow("a file") << false;
    QTest::newRow("a folder") << true;
}

// A paste onto an item of the same name, answered with Replace, then stopped while the new item
// is copied: the old item is in its place again with what it held, and the trash holds nothing.
void TestCancelCopy::stoppedReplaceLeavesTheOldItem()
{
    QFETCH(bool, folder);
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QString shownFolder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    const QString old = shownFolder + QStringLiteral("/report");
    const QString oldFile = folder ? old + QStringLiteral("/notes.txt") : old;
    QVERIFY(QDir().mkpath(folder ? old : shownFolder));
    const QByteArray older("the old report, which must stay\n");
    QVERIFY(writeFile(oldFile, older));
    const QString sources = QDir(session.home()).absoluteFilePath(QStringLiteral("sources"));
    const QString source = sources + QStringLiteral("/report");
    const QString big = folder ? source + QStringLiteral("/big.bin") : source;
    QVERIFY(QDir().mkpath(folder ? source : sources));
    QVERIFY(writeNoise(big, BigFileSize, 84));
    // Where the new item's bytes go while it is copied.
    const QString copying = folder ? old + QStringLiteral("/big.bin") : old;
    const QString trash = QDir(session.home()).absoluteFilePath(QStringLiteral("data/Trash"));

    QVERIFY(session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}}));
    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    const QStringList shown {opened->icon.window, opened->window};
    QVERIFY2(!settledPicture(body).isNull(), "the popover never settled");
    QVERIFY2(fixtures::waitUntil([&] { return itemDrawnAt(item(body, 0)); }),
             "the old item was never drawn");

    ReadThrottle throttle;
    QString noThrottle;
    if (!evictFromCache(big) ||
        !throttle.start(session.process()->processId(), big, ThrottledReadBytesPerSecond,
                        &noThrottle))
        QSKIP(
            qPrintable(QStringLiteral("a copy cannot be held long enough to stop: ") + noThrottle));
    putOnClipboard(source);
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+v")}));

    // The program asks; Replace.
    const std::optional<QString> alert = waitForWindowTitled(AlertTitle, shown);
    QVERIFY2(alert, "no alert after pasting onto an item of the same name");
    const std::optional<QString> progress =
        waitForWindowTitled(QStringLiteral("Copy"), shown + QStringList {*alert});
    QVERIFY2(progress, "no copy window while the alert waits");
    const QRect alertArea = clientArea(*alert);
    QVERIFY(!alertArea.isEmpty());
    QVERIFY2(!settledPicture(alertArea).isNull(), "the alert never settled");
    QVERIFY(clickAt(alertArea.bottomRight() + ReplaceFromFoot, 1));

    // The old item went to the trash and the new one is being written in its place; the copy
    // window's stop button shows.
    QVERIFY2(fixtures::waitUntil([&] {
                 return entries(trash + QStringLiteral("/files")) == QStringList {"report"} &&
                     QFileInfo(copying).size() > older.size();
             }),
             qPrintable(entries(shownFolder).join(QLatin1Char(','))));
    const QRect window = clientArea(*progress);
    const QPoint stop = QPoint(window.right() + 1, window.top() + RowHeight) + StopFromLowerRight;
    QVERIFY2(fixtures::waitUntil(
                 [&] { return showsAnything(grab(QRect(stop - QPoint(6, 6), QSize(12, 12)))); }),
             "the copy window's stop button never showed");
    QVERIFY(save(grab(window), QStringLiteral("cancelcopy-replace-window-%1.png").arg(folder)));
    QVERIFY(clickAt(stop, 1));

    // The old item is back, whole; nothing of it or of the new one is left in the trash.
    QVERIFY2(
        fixtures::waitUntil(
            [&] {
                return !windowTitled(QStringLiteral("Copy"), shown) && bytesOf(oldFile) == older;
            },
            std::chrono::seconds(30)),
        qPrintable(QStringLiteral("in the folder: %1; in the trash: %2")
                       .arg(entries(shownFolder).join(QLatin1Char(',')),
                            entries(trash + QStringLiteral("/files")).join(QLatin1Char(',')))));
    QCOMPARE(entries(shownFolder), QStringList {"report"});
    if (folder)
        QCOMPARE(entries(old), QStringList {"notes.txt"});
    QVERIFY(entries(trash + QStringLiteral("/files")).isEmpty());
    QVERIFY(entries(trash + QStringLiteral("/info")).isEmpty());
    QVERIFY2(fixtures::waitUntil([&] { return itemDrawnAt(item(body, 0)); }),
             "the old item is not drawn after the stop");
    QVERIFY(save(settledPicture(body),
                 QStringLiteral("cancelcopy-replace-after-stop-%1.png").arg(folder)));
    QCOMPARE(QFileInfo(big).size(), BigFileSize);

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

QTEST_MAIN(TestCancelCopy)
#include "tst_e2e_cancelcopy.moc"
