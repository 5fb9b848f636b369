// Copy, move and trash with undo and redo, as a new user would, each in a fresh home and ended
// with Quit from the icon's menu:
// - Ctrl+C and Ctrl+V of a 200 MiB file in its own folder: the copy window shows its progress
//   while the copy runs, and the copy ends with the same bytes; Ctrl+Z takes the copy to the trash
//   of the home, Ctrl+Shift+Z makes it again.
// - A move by drag between two tabs: a file of the first tab's folder dragged onto the second tab
//   in the tab strip, which springs open, and dropped with Shift onto its folder's view; Ctrl+Z
//   puts it back.
// - Ctrl+Backspace of three files moves them to the trash; Ctrl+Z puts them back at their paths.
// Only what a user sees and does is used; the disk says what happened.
#include "ReadThrottle.h"
#include "Scenario.h"

#include "platform/archives/PropertyList.h"

#include <QTest>

using namespace e2e;

namespace {

constexpr qint64 BigFileSize = 200 * 1024 * 1024;
// Slow enough that the copy outlasts the copy window's delay (a second) several times over.
constexpr qint64 ThrottledReadBytesPerSecond = 40 * 1024 * 1024;
const QLatin1String TabsKey("QBTabsRestorationKey");
// Items of the icon view in the popover's body: the first one's middle, the distance to the next
// one in a row, and how far the tab strip (shown from two tabs on) moves them down.
const QPoint FirstItem(55, 115);
constexpr int ItemPitch = 117;
constexpr int TabStripHeight = 21;
// The tab strip with two tabs, in the body: the tabs' middles.
constexpr int TabStripMiddleY = 80;
const QPoint FirstTab(167, TabStripMiddleY);
const QPoint SecondTab(505, TabStripMiddleY);
// Empty ground in the lower part of the view.
const QPoint EmptyGround(430, 320);

QPoint item(const QRect &body, int index, bool tabStrip = false)
{
    return body.topLeft() + FirstItem + QPoint(index * ItemPitch, tabStrip ? TabStripHeight : 0);
}

// The trash of the fresh home: names of the trashed items.
QStringList trashed(const ProgramSession &session)
{
    return entries(session.home() + QStringLiteral("/data/Trash/files"));
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.flush();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Presses the primary button on `from`, drags by way of `via` (resting there `rest` seconds, the
// pointer stirring a little as a hand's does) to `to`, and releases it there with Shift held.
bool shiftDrag(QPoint from, QPoint via, double rest, QPoint to)
{
    auto move = [](QPoint point, double pause) {
        return QStringList {QStringLiteral("mousemove"), QString::number(point.x()),
                            QString::number(point.y()), QStringLiteral("sleep"),
                            QString::number(pause)};
    };
    QStringList arguments = move(from, 0.15);
    arguments << QStringLiteral("mousedown") << QStringLiteral("1") << QStringLiteral("sleep")
              << QStringLiteral("0.3");
    for (const QPoint &delta : {QPoint(3, 0), QPoint(8, 2), QPoint(20, 5)})
        arguments += move(from + delta, 0.15);
    for (int i = 1; i <= 8; ++i)
        arguments += move(from + (via - from) * i / 8, 0.1);
    const int stirs = int(rest / 0.25);
    for (int i = 0; i < stirs; ++i)
        arguments += move(via + QPoint(i % 2, (i + 1) % 2), 0.25);
    for (int i = 1; i <= 6; ++i)
        arguments += move(via + (to - via) * i / 6, 0.1);
    arguments << QStringLiteral("keydown") << QStringLiteral("shift") << QStringLiteral("sleep")
              << QStringLiteral("0.2");
    arguments += move(to + QPoint(2, 2), 0.3);
    arguments << QStringLiteral("mouseup") << QStringLiteral("1") << QStringLiteral("sleep")
              << QStringLiteral("0.1") << QStringLiteral("keyup") << QStringLiteral("shift");
    return xdotool(arguments).has_value();
}

} // namespace

class TestCopyMoveTrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void copyPasteUndoRedo();
    void moveByDragBetweenTabs();
    void trashThreeFilesAndUndo();

private:
    // A fresh home whose default folder the test fills, the program started in it with the views
    // arranged by name, and its popover shown.
    bool startWithPopover(ProgramSession &session, std::optional<ShownPopover> *shown,
                          QString *error);
};

void TestCopyMoveTrash::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

bool TestCopyMoveTrash::startWithPopover(ProgramSession &session,
                                         std::optional<ShownPopover> *shown, QString *error)
{
    if (!session.seedSettings({{ArrangePolicyKey, ArrangeByName}})) {
        *error = QStringLiteral("the settings cannot be seeded");
        return false;
    }
    if (!session.start(QStringLiteral(QB_PROGRAM), error))
        return false;
    *shown = showPopover(session, error);
    return shown->has_value();
}

void TestCopyMoveTrash::copyPasteUndoRedo()
{
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    const QString original = folder + QStringLiteral("/big.bin");
    QVERIFY(writeNoise(original, BigFileSize, 60));
    const QByteArray originalDigest = digest(original);
    QVERIFY(!originalDigest.isEmpty());

    QString error;
    std::optional<ShownPopover> opened;
    QVERIFY2(startWithPopover(session, &opened, &error), qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    const QStringList shown {opened->icon.window, opened->window};
    QVERIFY2(!settledPicture(body).isNull(), "the popover never settled");

    // The copy reads its source from the disk at a held pace where the machine allows it, so that
    // its window shows whatever the machine's speed.
    ReadThrottle throttle;
    QString noThrottle;
    const bool throttled = evictFromCache(original) &&
        throttle.start(session.process()->processId(), original, ThrottledReadBytesPerSecond,
                       &noThrottle);
    if (!throttled)
        qWarning("the copy runs at the disk's speed and may end before its window shows: %s",
                 qPrintable(noThrottle));

    // A click selects the file; Ctrl+C, Ctrl+V copy it into its own folder, beside itself.
    QVERIFY(clickAt(item(body, 0), 1));
    QVERIFY(keys(opened->window, {QStringLiteral("ctrl+c"), QStringLiteral("ctrl+v")}));
    if (throttled) {
        const std::optional<QString> progress = waitForWindowTitled(QStringLiteral("Copy"), shown);
        QVERIFY2(progress, "no copy window while the copy ran");
        // The bar moves on while the copy runs.
        QImage first;
        QVERIFY(fixtures::waitUntil([&] {
            first = grab(clientArea(*progress));
            return !first.isNull() && first.width() > 1;
        }));
        QImage later;
        QVERIFY2(fixtures::waitUntil([&] {
                     later = grab(clientArea(*progress));
                     return later.size() == first.size() && later != first;
                 }),
                 "the copy window showed no progress");
        QVERIFY(save(later, QStringLiteral("copymovetrash-copy-window.png")));
    }
    QString copy;
    QVERIFY2(fixtures::waitUntil(
                 [&] {
                     const QStringList names = entries(folder);
                     if (names.size() != 2)
                         return false;
                     copy = folder + QLatin1Char('/') + names.at(names.at(0) == "big.bin" ? 1 : 0);
                     // Done once the copy window went.
                     return QFileInfo(copy).size() == BigFileSize &&
                         !windowTitled(QStringLiteral("Copy"), shown);
                 },
                 std::chrono::seconds(60)),
             qPrintable(entries(folder).join(QLatin1Char(','))));
    QCOMPARE(digest(copy), originalDigest);
    QCOMPARE(digest(original), originalDigest);
    const QString copyName = QFileInfo(copy).fileName();

    // Ctrl+Z takes the copy away, into the home's trash; the original stays.
    QVERIFY(keys(opened->window, {QStringLiteral("ctrl+z")}));
    QVERIFY2(fixtures::waitUntil([&] { return !QFile::exists(copy); }),
             "Ctrl+Z left the copy in place");
    QCOMPARE(entries(folder), QStringList {QStringLiteral("big.bin")});
    QVERIFY2(trashed(session).contains(copyName), qPrintable(trashed(session).join(',')));
    QVERIFY(QFile::exists(session.home() + QStringLiteral("/data/Trash/info/") + copyName +
                          QStringLiteral(".trashinfo")));
    QCOMPARE(digest(original), originalDigest);

    // Ctrl+Shift+Z copies it again, with the same bytes.
    QVERIFY(keys(opened->window, {QStringLiteral("ctrl+shift+z")}));
    QVERIFY2(fixtures::waitUntil(
                 [&] {
                     return QFileInfo(copy).size() == BigFileSize &&
                         !windowTitled(QStringLiteral("Copy"), shown);
                 },
                 std::chrono::seconds(60)),
             "Ctrl+Shift+Z did not bring the copy back");
    QCOMPARE(entries(folder), QStringList({QStringLiteral("big.bin"), copyName}));
    QCOMPARE(digest(copy), originalDigest);
    QVERIFY(save(settledPicture(body), QStringLiteral("copymovetrash-copy-redone.png")));

    QVERIFY2(quitFromMenu(session, opened->icon, {opened->window}, &error), qPrintable(error));
    const QVariantMap saved = platform::PropertyList::fromFile(session.settingsFile()).toMap();
    QVERIFY2(saved.value(TabsKey).toByteArray().contains(folder.toUtf8()),
             session.output().constData());
    QCOMPARE(saved.value(ArrangePolicyKey).toInt(), ArrangeByName);
}

void TestCopyMoveTrash::moveByDragBetweenTabs()
{
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    const QString left = folder + QStringLiteral("/Left");
    const QString right = folder + QStringLiteral("/Right");
    QVERIFY(QDir().mkpath(left));
    QVERIFY(QDir().mkpath(right));
    const QByteArray bytes("moved by a drag between tabs\n");
    QVERIFY(writeText(left + QStringLiteral("/moved.txt"), bytes));
    QVERIFY(writeText(left + QStringLiteral("/stays.txt"), "stays\n"));

    QString error;
    std::optional<ShownPopover> opened;
    QVERIFY2(startWithPopover(session, &opened, &error), qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    const QString popover = opened->window;
    QImage picture = settledPicture(body);
    QVERIFY2(!picture.isNull(), "the popover never settled");

    // Ctrl+T opens a second tab on the default folder, with the tab strip; a double click takes
    // it into Right. Ctrl+Shift+Tab goes back to the first tab, and a double click into Left.
    QVERIFY(keys(popover, {QStringLiteral("ctrl+t")}));
    picture = settledPicture(body, picture);
    QVERIFY2(!picture.isNull(), "Ctrl+T changed nothing");
    QVERIFY(doubleClickAt(item(body, 1, true)));
    picture = settledPicture(body, picture);
    QVERIFY2(!picture.isNull(), "a double click on Right changed nothing");
    QVERIFY(keys(popover, {QStringLiteral("ctrl+shift+Tab")}));
    picture = settledPicture(body, picture);
    QVERIFY2(!picture.isNull(), "Ctrl+Shift+Tab changed nothing");
    QVERIFY(doubleClickAt(item(body, 0, true)));
    picture = settledPicture(body, picture);
    QVERIFY2(!picture.isNull(), "a double click on Left changed nothing");
    QVERIFY(save(picture, QStringLiteral("copymovetrash-two-tabs.png")));

    // moved.txt dragged onto the second tab, which opens as the pointer rests on it, and dropped
    // with Shift held on the view of Right.
    QVERIFY(shiftDrag(item(body, 0, true), body.topLeft() + SecondTab, 1.5,
                      body.topLeft() + EmptyGround));
    QVERIFY2(
        fixtures::waitUntil([&] { return QFile::exists(right + QStringLiteral("/moved.txt")); }),
        "the drop moved nothing into Right");
    QCOMPARE(entries(right), QStringList {QStringLiteral("moved.txt")});
    QCOMPARE(entries(left), QStringList {QStringLiteral("stays.txt")});
    QCOMPARE(readAll(right + QStringLiteral("/moved.txt")), bytes);
    picture = settledPicture(body, picture);
    QVERIFY(save(picture, QStringLiteral("copymovetrash-moved.png")));

    // Ctrl+Z moves it back.
    QVERIFY(keys(popover, {QStringLiteral("ctrl+z")}));
    QVERIFY2(
        fixtures::waitUntil([&] { return QFile::exists(left + QStringLiteral("/moved.txt")); }),
        "Ctrl+Z did not move the file back");
    QCOMPARE(entries(right), QStringList());
    QCOMPARE(entries(left),
             QStringList({QStringLiteral("moved.txt"), QStringLiteral("stays.txt")}));
    QCOMPARE(readAll(left + QStringLiteral("/moved.txt")), bytes);

    // The two tabs are saved, on their folders.
    QVERIFY2(quitFromMenu(session, opened->icon, {popover}, &error), qPrintable(error));
    const QByteArray tabs = platform::PropertyList::fromFile(session.settingsFile())
                                .toMap()
                                .value(TabsKey)
                                .toByteArray();
    QVERIFY2(tabs.contains(left.toUtf8()) && tabs.contains(right.toUtf8()), tabs.constData());
}

void TestCopyMoveTrash::trashThreeFilesAndUndo()
{
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    const QStringList names {QStringLiteral("one.txt"), QStringLiteral("three.txt"),
                             QStringLiteral("two.txt")};
    for (const QString &name : names)
        QVERIFY(writeText(folder + QLatin1Char('/') + name, name.toUtf8() + " bytes\n"));

    QString error;
    std::optional<ShownPopover> opened;
    QVERIFY2(startWithPopover(session, &opened, &error), qPrintable(error));
    const QString popover = opened->window;
    const QRect body = bodyOf(opened->frame);
    QImage picture = settledPicture(body);
    QVERIFY2(!picture.isNull(), "the popover never settled");

    // A click on the view's empty ground, Ctrl+A selects the three, Ctrl+Backspace moves them
    // to the home's trash.
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(keys(popover, {QStringLiteral("ctrl+a")}));
    picture = settledPicture(body, picture);
    QVERIFY2(!picture.isNull(), "Ctrl+A selected nothing");
    QVERIFY(keys(popover, {QStringLiteral("ctrl+BackSpace")}));
    QVERIFY2(fixtures::waitUntil([&] { return entries(folder).isEmpty(); }),
             qPrintable(QStringLiteral("left: ") + entries(folder).join(QLatin1Char(','))));
    QCOMPARE(trashed(session), names);
    picture = settledPicture(body, picture);
    QVERIFY(save(picture, QStringLiteral("copymovetrash-trashed.png")));

    // Ctrl+Z puts them back at their paths, with their bytes; the trash is empty again.
    QVERIFY(keys(popover, {QStringLiteral("ctrl+z")}));
    QVERIFY2(fixtures::waitUntil([&] { return entries(folder).size() == names.size(); }),
             qPrintable(QStringLiteral("back: ") + entries(folder).join(QLatin1Char(','))));
    QCOMPARE(entries(folder), names);
    for (const QString &name : names)
        QCOMPARE(readAll(folder + QLatin1Char('/') + name), name.toUtf8() + " bytes\n");
    QCOMPARE(trashed(session), QStringList());
    QCOMPARE(entries(session.home() + QStringLiteral("/data/Trash/info")), QStringList());

    QVERIFY2(quitFromMenu(session, opened->icon, {popover}, &error), qPrintable(error));
    QVERIFY(platform::PropertyList::fromFile(session.settingsFile()).toMap().contains(TabsKey));
}

QTEST_MAIN(TestCopyMoveTrash)
#include "tst_e2e_copymovetrash.moc"
