// What the user is told, and what Ctrl+Z takes back, as a new user meets it in the real program:
// - A name edited in place onto one that is taken, or onto one that begins with a period, is
//   refused with an alert whose title is worded, never a key of the string table.
// - A file dragged from the view onto a favourite in the sidebar moves there and leaves no step to
//   undo: Ctrl+Z takes back the paste made before it, and says nothing of another program; from
//   the icon and the list view, and across file systems either way (root only).
// - A paste that fails for lack of space leaves nothing behind and no step: Ctrl+Z takes back the
//   paste made before it. The shown folder is then a small file system of its own, which only root
//   can mount.
// Each scenario starts the program in a fresh home and ends with Quit.
#include "ReadThrottle.h"
#include "Scenario.h"

#include "filemanager/browser/LHSidebarFavoritesStoredList_p.h"
#include "platform/files/Bookmark.h"
#include "support/XdotoolDrag.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace e2e;

namespace {

const QLatin1String FavoritesKey("LHSidebarFileManagerFavoritesListSection");
// Items of the icon view in the popover's body: the first one's middle and the distance to the
// next one in a row.
const QPoint FirstItem(55, 115);
constexpr int ItemPitch = 117;
// Empty ground in the lower part of the view.
const QPoint EmptyGround(430, 320);
// An alert's message and the reason below it, from the alert's upper left corner.
const QPoint MessageInAlert(110, 20);
const QPoint ReasonInAlert(110, 62);
// The first favourite's row in the sidebar's drawer, from the popover window's top left.
const QPoint FirstFavorite(60, 47);
// The drawer's width in a fresh home.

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

// A small file system mounted over a folder for the length of a scenario; root only.
class SmallFileSystem
{
public:
    SmallFileSystem(const QString &folder, const QByteArray &options)
        : m_folder(QFile::encodeName(folder))
    {
        m_mounted = ::geteuid() == 0 &&
            ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;
    bool isMounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

} // namespace

class TestAlertsAndUndo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void refusedRenameIsWorded_data();
    void refusedRenameIsWorded();
    void dropOnAFavoriteKeepsTheHistory_data();
    void dropOnAFavoriteKeepsTheHistory();
    void failedPasteLeavesNoStep_data();
    void failedPasteLeavesNoStep();
};

void TestAlertsAndUndo::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestAlertsAndUndo::refusedRenameIsWorded_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a name that is taken")
        << QStringLiteral("b.txt") << QStringLiteral("The file could not be renamed.")
        << QStringLiteral("Could not rename the file because a file with the name b.txt already "
                          "exists in the current directory.");
    QTest::newRow("a name beginning with a period")
        << QStringLiteral(".a.txt")
        << QStringLiteral(
               "A name can’t be empty or begin with a period (“.”). Please choose another name.")
        << QString();
}

void TestAlertsAndUndo::refusedRenameIsWorded()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, reason);

    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(writeFile(folder + QStringLiteral("/a.txt"), "first\n"));
    QVERIFY(writeFile(folder + QStringLiteral("/b.txt"), "second\n"));
    QVERIFY(session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}}));
    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    QVERIFY2(!settledPicture(body).isNull(), "the popover never settled");
    QVERIFY(fixtures::waitUntil([&] { return itemDrawnAt(item(body, 1)); }));
    const QStringList windows = visibleWindowsOfClass(ProgramClass);

    // a.txt, first by name, renamed in place.
    QVERIFY(clickAt(item(body, 0), 1));
    QVERIFY(give({QStringLiteral("F2"), QStringLiteral("ctrl+a"), QStringLiteral("type:") + typed,
                  QStringLiteral("Return")}));
    const std::optional<QString> alert = waitForAlert(windows);
    QVERIFY2(alert, "no alert told why the name was refused");
    const QRect frame = clientArea(*alert);
    QVERIFY(save(settledPicture(frame),
                 QStringLiteral("alertsandundo-rename-%1.png").arg(reason.isEmpty() ? 2 : 1)));
    QCOMPARE(selectedAt(frame.topLeft() + MessageInAlert), message);
    if (!reason.isEmpty())
        QCOMPARE(selectedAt(frame.topLeft() + ReasonInAlert), reason);
    QVERIFY2(answerAlert(*alert), "the alert stayed");
    give({QStringLiteral("Escape")});
    QCOMPARE(bytesOf(folder + QStringLiteral("/a.txt")), QByteArray("first\n"));
    QCOMPARE(bytesOf(folder + QStringLiteral("/b.txt")), QByteArray("second\n"));
    QCOMPARE(entries(folder), (QStringList {QStringLiteral("a.txt"), QStringLiteral("b.txt")}));

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

void TestAlertsAndUndo::dropOnAFavoriteKeepsTheHistory_data()
{
    QTest::addColumn<QString>("viewKey");
    // Where the view draws its first item and the next one, in the body.
    QTest::addColumn<QPoint>("firstItem");
    QTest::addColumn<QPoint>("pitch");
    // The favourite on a file system of its own: the move there is a copy, then a removal.
    QTest::addColumn<bool>("otherFileSystem");
    // The shown folder on a file system of its own: the views move in the background there.
    QTest::addColumn<bool>("shownElsewhere");
    QTest::newRow("icons") << QString() << FirstItem << QPoint(ItemPitch, 0) << false << false;
    QTest::newRow("list") << QStringLiteral("ctrl+2") << QPoint(80, 99) << QPoint(0, 19) << false
                          << false;
    QTest::newRow("icons, onto another file system")
        << QString() << FirstItem << QPoint(ItemPitch, 0) << true << false;
    QTest::newRow("icons, from another file system")
        << QString() << FirstItem << QPoint(ItemPitch, 0) << false << true;
    QTest::newRow("list, from another file system")
        << QStringLiteral("ctrl+2") << QPoint(80, 99) << QPoint(0, 19) << false << true;
}

void TestAlertsAndUndo::dropOnAFavoriteKeepsTheHistory()
{
    QFETCH(QString, viewKey);
    QFETCH(QPoint, firstItem);
    QFETCH(QPoint, pitch);
    QFETCH(bool, otherFileSystem);
    QFETCH(bool, shownElsewhere);
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QDir home(session.home());
    const QString folder = home.absoluteFilePath(DefaultFolder);
    const QString shelf = home.absoluteFilePath(QStringLiteral("Shelf"));
    const QString sources = home.absoluteFilePath(QStringLiteral("sources"));
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(shelf) && QDir().mkpath(sources));
    std::optional<SmallFileSystem> shownVolume;
    if (shownElsewhere) {
        shownVolume.emplace(folder, "size=64m,mode=0755");
        if (!shownVolume->isMounted())
            QSKIP("mounting a file system needs root");
    }
    std::optional<SmallFileSystem> shelfVolume;
    if (otherFileSystem) {
        shelfVolume.emplace(shelf, "size=256m,mode=0755");
        if (!shelfVolume->isMounted())
            QSKIP("mounting a file system needs root");
        QVERIFY(writeNoise(folder + QStringLiteral("/moved.txt"), 24 * 1024 * 1024, 7));
    } else {
        QVERIFY(writeFile(folder + QStringLiteral("/moved.txt"), "moved\n"));
    }
    const QString source = sources + QStringLiteral("/pasted.txt");
    QVERIFY(writeFile(source, "pasted\n"));
    const QList<LHSidebarFavoritesListItemCodedForm> favorites {
        {platform::Bookmark::bookmarkDataForURL(QUrl::fromLocalFile(shelf))}};
    QVERIFY(session.seedSettings({{ArrangePolicyKey, ArrangeByName},
                                  {FavoritesKey, lhfmk_archivedFavoritesList(favorites)}}));
    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    QVERIFY2(waitForDrawer(&*opened), "the sidebar's drawer never opened");
    const QRect body = bodyOf(opened->frame);
    QVERIFY2(!settledPicture(opened->frame).isNull(), "the popover never settled");
    if (!viewKey.isEmpty()) {
        QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
        QVERIFY(give({viewKey}));
    }
    const auto itemAt = [&](int index) { return body.topLeft() + firstItem + pitch * index; };
    QVERIFY(fixtures::waitUntil([&] { return itemDrawnAt(itemAt(0)); }));

    // The step before the drop: a paste.
    putOnClipboard(source);
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+v")}));
    QVERIFY2(fixtures::waitUntil([&] {
                 return QFile::exists(folder + QStringLiteral("/pasted.txt")) &&
                     itemDrawnAt(itemAt(1));
             }),
             qPrintable(entries(folder).join(u',')));
    QVERIFY(fixtures::waitUntil(
        [&] { return !windowTitled(QStringLiteral("Copy"), {opened->icon.window}); }));
    const QStringList windows = visibleWindowsOfClass(ProgramClass);

    // moved.txt, first by name, dragged onto the favourite.
    QVERIFY(xdotool(fixtures::xdotoolDragPath(itemAt(0), opened->frame.topLeft() + FirstFavorite)));
    QVERIFY2(
        fixtures::waitUntil([&] {
            return QFile::exists(shelf + QStringLiteral("/moved.txt")) &&
                !QFile::exists(folder + QStringLiteral("/moved.txt"));
        }),
        qPrintable(entries(folder).join(u',') + QStringLiteral(" / ") + entries(shelf).join(u',')));
    QVERIFY(save(settledPicture(opened->frame),
                 QStringLiteral("alertsandundo-dropped-%1.png")
                     .arg(QString::fromLatin1(QTest::currentDataTag())
                              .replace(QLatin1String(", "), QLatin1String("-"))
                              .replace(u' ', u'-'))));

    // Ctrl+Z takes back the paste; nothing is refused.
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+z")}));
    QVERIFY2(
        fixtures::waitUntil([&] { return !QFile::exists(folder + QStringLiteral("/pasted.txt")); },
                            std::chrono::seconds(10)),
        "Ctrl+Z did not take back the paste made before the drop");
    QCOMPARE(visibleWindowsOfClass(ProgramClass), windows);
    QVERIFY(QFile::exists(shelf + QStringLiteral("/moved.txt")));
    QVERIFY(QFile::exists(source));

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

void TestAlertsAndUndo::failedPasteLeavesNoStep_data()
{
    // What the paste brings: one file, or a folder, larger than the file system.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<qint64>("fileSize");
    // Read at a held pace, so that the copy runs a while (its window may show) before the space
    // runs out.
    QTest::addColumn<bool>("slowly");
    // The shown folder a link to the small file system.
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("a file") << QStringList {QStringLiteral("large.bin")} << qint64(3 << 20) << false
                            << false;
    QTest::newRow("a folder, part-way")
        << QStringList {QStringLiteral("large/a.bin"), QStringLiteral("large/b.bin")}
        << qint64(700 << 10) << false << false;
    QTest::newRow("a file read slowly")
        << QStringList {QStringLiteral("large.bin")} << qint64(24 << 20) << true << false;
    QTest::newRow("a file, into a folder shown through a link")
        << QStringList {QStringLiteral("large.bin")} << qint64(3 << 20) << false << true;
}

void TestAlertsAndUndo::failedPasteLeavesNoStep()
{
    QFETCH(QStringList, files);
    QFETCH(qint64, fileSize);
    QFETCH(bool, slowly);
    QFETCH(bool, throughLink);
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QDir home(session.home());
    const QString folder = home.absoluteFilePath(DefaultFolder);
    const QString volume = throughLink ? home.absoluteFilePath(QStringLiteral("volume")) : folder;
    const QString sources = home.absoluteFilePath(QStringLiteral("sources"));
    QVERIFY(QDir().mkpath(volume) && QDir().mkpath(sources));
    if (throughLink) {
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        QVERIFY(QFile::link(volume, folder));
    }
    // The shown folder holds less than the paste brings.
    SmallFileSystem small(volume, slowly ? "size=16m,mode=0755" : "size=1m,mode=0755");
    if (!small.isMounted())
        QSKIP("mounting a small file system needs root");
    const QString first = sources + QStringLiteral("/first.txt");
    QVERIFY(writeFile(first, "first\n"));
    QVERIFY(QDir().mkpath(sources + QStringLiteral("/large")));
    for (const QString &file : std::as_const(files))
        QVERIFY(writeNoise(sources + QLatin1Char('/') + file, fileSize, 95));
    const QString large = sources + QLatin1Char('/') + files.constFirst().section(u'/', 0, 0);
    QVERIFY(session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {SidebarHiddenKey, true}}));
    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    const QRect body = bodyOf(opened->frame);
    QVERIFY2(!settledPicture(body).isNull(), "the popover never settled");
    const QStringList windows = visibleWindowsOfClass(ProgramClass);

    // The step before: a paste that completes.
    putOnClipboard(first);
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+v")}));
    QVERIFY2(fixtures::waitUntil([&] {
                 return QFile::exists(folder + QStringLiteral("/first.txt")) &&
                     itemDrawnAt(item(body, 0));
             }),
             qPrintable(entries(folder).join(u',')));
    QVERIFY(fixtures::waitUntil([&] { return !windowTitled(QStringLiteral("Copy"), windows); }));

    // The paste that runs out of space: an alert says so, and nothing of it is left.
    ReadThrottle throttle;
    QString noThrottle;
    if (slowly &&
        (!evictFromCache(sources + QLatin1Char('/') + files.constFirst()) ||
         !throttle.start(session.process()->processId(),
                         sources + QLatin1Char('/') + files.constFirst(), 8 << 20, &noThrottle)))
        QSKIP(qPrintable(QStringLiteral("a copy cannot be held long enough: ") + noThrottle));
    putOnClipboard(large);
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+v")}));
    const std::optional<QString> failed = waitForAlert(windows);
    QVERIFY2(failed, qPrintable(entries(folder).join(u',')));
    const QRect frame = clientArea(*failed);
    QVERIFY(save(settledPicture(frame),
                 QStringLiteral("alertsandundo-paste-failed-%1%2.png")
                     .arg(files.size())
                     .arg(slowly ? QStringLiteral("-slowly") : QString())));
    QCOMPARE(selectedAt(frame.topLeft() + MessageInAlert),
             QStringLiteral("Some items could not be copied."));
    QVERIFY2(answerAlert(*failed), "the alert stayed");
    QVERIFY2(fixtures::waitUntil([&] {
                 return !QFile::exists(folder + QLatin1Char('/') +
                                       files.constFirst().section(u'/', 0, 0)) &&
                     !windowTitled(QStringLiteral("Copy"), windows);
             }),
             qPrintable(entries(folder).join(u',')));

    // Ctrl+Z takes back the paste that completed; nothing is refused.
    QVERIFY(clickAt(body.topLeft() + EmptyGround, 1));
    QVERIFY(give({QStringLiteral("ctrl+z")}));
    QVERIFY2(
        fixtures::waitUntil([&] { return !QFile::exists(folder + QStringLiteral("/first.txt")); },
                            std::chrono::seconds(10)),
        "Ctrl+Z did not take back the paste made before the failed one");
    QCOMPARE(visibleWindowsOfClass(ProgramClass), windows);
    QVERIFY(QFile::exists(first));
    QVERIFY(QFile::exists(large));

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
}

QTEST_MAIN(TestAlertsAndUndo)
#include "tst_e2e_alertsandundo.moc"
