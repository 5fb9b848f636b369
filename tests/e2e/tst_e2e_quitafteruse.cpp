// Quit from the tray icon's menu at the end of a session that used much of the program: a folder
// on a file system of its own made a favourite, a name refused with an alert, a volume mounted
// while the program ran, browsed in a second tab and then unmounted, and new documents open in
// windows of their own. The program ends with code 0, with nothing said by a sanitizer on the
// way out. Mounting needs root.
#include "Scenario.h"

#include "support/DiskImage.h"
#include "support/TmpfsMount.h"
#include "support/XdotoolDrag.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace e2e;

namespace {

// Items of the icon view in the popover's body: the first one's middle and the distance to the
// next one in a row.
const QPoint FirstItem(55, 115);
constexpr int ItemPitch = 117;
// The drawer's width in a fresh home.
// Where a folder dropped into the drawer becomes a favourite: on the upper edge of the second
// favourite's row, from the popover window's top left.
const QPoint AboveSecondFavorite(60, 60);
// The setting that lists mounted volumes in the drawer.
const QLatin1String DevicesKey("LHFMAKFIncludeMountedVolumesSectionInSidebar");

// A real volume (an ext2 image on a loop device) mounted in the program's home, where the
// desktop's volume monitor lists it for this home's programs alone; root only.
class HomeVolume
{
public:
    explicit HomeVolume(const QString &mountPoint)
        : m_mountPoint(mountPoint)
    { }
    ~HomeVolume() { unmount(); }
    HomeVolume(const HomeVolume &) = delete;
    HomeVolume &operator=(const HomeVolume &) = delete;

    // False with `why` set when this machine cannot mount one.
    bool mount(QString *why)
    {
        if (::geteuid() != 0) {
            *why = QStringLiteral("mounting a volume needs root");
            return false;
        }
        const QString image = m_image.filePath(QStringLiteral("volume.img"));
        if (!m_image.isValid() || fixtures::makeExt2Image(image) != fixtures::DiskImage::Made ||
            !QDir().mkpath(m_mountPoint)) {
            *why = QStringLiteral("no ext2 image could be made (mkfs.ext2)");
            return false;
        }
        m_mounted = QProcess::execute(
                        QStringLiteral("mount"),
                        {QStringLiteral("-o"), QStringLiteral("loop"), image, m_mountPoint}) == 0;
        if (!m_mounted)
            *why = QStringLiteral("cannot mount a loop device here");
        return m_mounted;
    }

    bool unmount()
    {
        if (!m_mounted)
            return true;
        m_mounted = QProcess::execute(QStringLiteral("umount"), {m_mountPoint}) != 0;
        return !m_mounted;
    }

private:
    QTemporaryDir m_image;
    QString m_mountPoint;
    bool m_mounted = false;
};

} // namespace

class TestQuitAfterUse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void quitsCleanlyAfterALongSession();
};

void TestQuitAfterUse::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
}

void TestQuitAfterUse::quitsCleanlyAfterALongSession()
{
    ProgramSession session;
    QVERIFY(session.prepareHome());
    const QDir home(session.home());
    const QString folder = home.absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    // A folder on a file system of its own, which stays mounted until the end.
    const QString shelf = folder + QStringLiteral("/Shelf");
    QVERIFY(QDir().mkpath(shelf));
    TmpfsMount shelfFileSystem(shelf, "size=1m,mode=0755");
    if (!shelfFileSystem.isMounted())
        QSKIP("mounting a file system needs root");
    QVERIFY(writeFile(folder + QStringLiteral("/a.txt"), "first\n"));
    QVERIFY(writeFile(folder + QStringLiteral("/b.txt"), "second\n"));
    QVERIFY(session.seedSettings({{ArrangePolicyKey, ArrangeByName}, {DevicesKey, true}}));
    const QString volumeFolder = home.absoluteFilePath(QStringLiteral("Volume"));
    HomeVolume volume(volumeFolder);

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    QVERIFY2(waitForDrawer(&*opened), "the sidebar's drawer never opened");
    const QRect body = bodyOf(opened->frame);
    const QRect drawer(opened->frame.topLeft(), QSize(DrawerWidth, opened->frame.height()));
    QVERIFY2(!settledPicture(opened->frame).isNull(), "the popover never settled");
    // Folders first: Shelf, then a.txt and b.txt.
    const QPoint shelfItem = body.topLeft() + FirstItem;
    const QPoint first = shelfItem + QPoint(ItemPitch, 0);
    QVERIFY(fixtures::waitUntil([&] { return itemDrawnAt(first); }));
    const QStringList windows = shownWindowsBesides(opened->icon) << opened->icon.window;

    // Shelf dropped into the drawer becomes a favourite.
    const QImage favoritesBefore = settledPicture(drawer);
    QVERIFY(!favoritesBefore.isNull());
    QVERIFY(xdotool(
        fixtures::xdotoolDragPath(shelfItem, opened->frame.topLeft() + AboveSecondFavorite)));
    QVERIFY2(!settledPicture(drawer, favoritesBefore).isNull(), "Shelf never became a favourite");
    QVERIFY(save(grab(opened->frame), QStringLiteral("quitafteruse-favorite.png")));

    // An alert: a.txt renamed in place onto the name of b.txt.
    QVERIFY(clickAt(first, 1));
    QVERIFY(give({QStringLiteral("F2"), QStringLiteral("ctrl+a"), QStringLiteral("type:b.txt"),
                  QStringLiteral("Return")}));
    const std::optional<QString> alert = waitForAlert(windows);
    QVERIFY2(alert, "no alert told why the name was refused");
    QVERIFY2(answerAlert(*alert), "the alert stayed");
    QVERIFY(give({QStringLiteral("Escape")}));

    // A volume comes while the program runs, and shows in the drawer.
    const QImage withoutVolume = settledPicture(drawer);
    QVERIFY(!withoutVolume.isNull());
    if (!volume.mount(&error))
        QSKIP(qPrintable(error));
    QVERIFY2(!settledPicture(drawer, withoutVolume).isNull(), "the volume never showed");
    QVERIFY(writeFile(volumeFolder + QStringLiteral("/on-volume.txt"), "on the volume\n"));

    // A second tab goes to the volume.
    QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), opened->window}));
    const QImage oneTab = settledPicture(body);
    QVERIFY(give({QStringLiteral("ctrl+t")}));
    QVERIFY2(!settledPicture(body, oneTab).isNull(), "Ctrl+T opened no tab");
    const QImage beforeGoing = settledPicture(body);
    QVERIFY(give({QStringLiteral("ctrl+shift+g")}));
    const std::optional<QString> dialog = waitForWindowTitled(QStringLiteral("Go to Folder"), {});
    QVERIFY2(dialog, "no Go to Folder dialog");
    QVERIFY(fixtures::waitUntil([&] { return isWindowOrDescendant(focusedWindow(), *dialog); }));
    QVERIFY(give({QStringLiteral("ctrl+a"), QStringLiteral("type:") + volumeFolder,
                  QStringLiteral("Return")}));
    QVERIFY2(fixtures::waitUntil([&] { return !isViewable(*dialog); }), "the dialog stayed");
    QVERIFY2(!settledPicture(body, beforeGoing).isNull(), "the tab did not go to the volume");
    QVERIFY(save(grab(opened->frame), QStringLiteral("quitafteruse-volume.png")));

    // The volume goes, and leaves the drawer.
    QVERIFY2(volume.unmount(), "the volume could not be unmounted");
    QVERIFY2(
        !settledPicture(drawer, [&](const QImage &now) { return now == withoutVolume; }).isNull(),
        "the volume stayed in the drawer");

    // Two new documents, each in a window of its own, from the tray icon's menu.
    for (const QString &kind :
         {QStringLiteral("New Plain Text Document"), QStringLiteral("New Markdown Document")}) {
        const QStringList known = shownWindowsBesides(opened->icon) << opened->icon.window;
        QVERIFY(clickAt(opened->icon.frame.center(), 3));
        QVERIFY2(waitForOneOtherWindow(known), "no menu after a right-click on the icon");
        QVERIFY2(session.menus().choose({QStringLiteral("New Document"), kind}, &error),
                 qPrintable(error));
        QVERIFY2(waitForWindowTitled(QStringLiteral("Untitled"), known), qPrintable(kind));
    }

    QVERIFY2(quitFromMenu(session, opened->icon, shownWindowsBesides(opened->icon), &error),
             qPrintable(error));
    const QString report = sanitizerReport(session.output());
    QVERIFY2(report.isEmpty(), qPrintable(report));
}

QTEST_MAIN(TestQuitAfterUse)
#include "tst_e2e_quitafteruse.moc"
