// Media, as a user opens it from the browser: a double click on a small MP4 file (AAC sound, which
// only the libav decoders that setup installs read) opens the player window, and its play button
// plays it to its end. A file named movie.mp4 that holds no movie opens the same window with a
// sheet that names the file; its default button hands the file to the type's default application,
// a desktop entry of the fresh home's that writes what it was given to a marker file. The player
// never changes the file. Each row starts the program in a fresh home with the one file in the
// default folder and ends with Quit.
#include "Scenario.h"

#include <QTest>

using namespace e2e;

namespace {

// Where the first item of the icon view lies in the popover.
const QPoint FirstItem(60, 120);
// The play button, the first of the controls along the window's foot, from the client area's
// bottom-left corner.
const QPoint PlayButtonFromBottomLeft(18, -16);
// The height of the bar of controls.
constexpr int ControlsHeight = 32;

const QLatin1String MarkerEntry("qb-e2e-movie-player.desktop");

// Two seconds of a tone in an MP4 file. (This GStreamer's libav video encoders leave their frames
// without times, which mp4mux cannot place, so the file holds sound only.)
bool writeMovie(const QString &path)
{
    const std::optional<QString> made =
        runTool(QStringLiteral("gst-launch-1.0"),
                QStringLiteral("-q audiotestsrc num-buffers=86 ! audioconvert ! avenc_aac ! mp4mux "
                               "! filesink location=%1")
                    .arg(path)
                    .split(QLatin1Char(' ')));
    return made.has_value() && QFileInfo(path).size() > 0;
}

// A desktop entry of the home's that writes its argument to `marker`, the default application of
// MP4 video there.
bool installMoviePlayer(const QString &home, const QString &marker)
{
    return installMarkerApplication(home, marker, MarkerEntry, "Movie Player", {"video/mp4"});
}

// The program's windows shown now outside `window`, whose picture (the video) is a window of its
// own inside it.
QStringList shownOutside(const TrayIcon &icon, const QString &window)
{
    QStringList shown = shownWindowsBesides(icon);
    shown.removeIf([&window](const QString &other) { return isWindowOrDescendant(other, window); });
    return shown;
}

// The program's windows shown now besides the icon, and the popover's whether shown or not, as
// quitFromMenu() wants them. The player's window gives the popover way, and when it goes the
// popover can leave and come back while the icon's menu opens: taken for the menu, it would get
// the click meant for Quit.
QStringList shownAndPopover(const TrayIcon &icon, const QString &popover)
{
    QStringList known = shownWindowsBesides(icon);
    if (!known.contains(popover))
        known.append(popover);
    return known;
}

} // namespace

class TestMedia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void opensFromTheBrowser_data();
    void opensFromTheBrowser();
};

void TestMedia::initTestCase()
{
    QB_E2E_INIT_SCENARIO();
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty(),
             "gst-launch-1.0 is missing (scripts/setup installs it)");
}

void TestMedia::opensFromTheBrowser_data()
{
    QTest::addColumn<bool>("decodable");
    QTest::newRow("a small MP4 plays") << true;
    QTest::newRow("an MP4 of garbage is named and opened elsewhere") << false;
}

void TestMedia::opensFromTheBrowser()
{
    QFETCH(bool, decodable);
    const QString name = QStringLiteral("movie.mp4");

    ProgramSession session;
    QVERIFY(session.seedSettings({{SidebarHiddenKey, true}}));
    const QString folder = QDir(session.home()).absoluteFilePath(DefaultFolder);
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QLatin1Char('/') + name;
    const QString marker = QDir(session.home()).absoluteFilePath(QStringLiteral("marker.txt"));
    if (decodable)
        QVERIFY(writeMovie(file));
    else
        QVERIFY(writeFile(file, QByteArray("\x00\x13\x37 not a movie at all \xff\xfe", 25)));
    QVERIFY(installMoviePlayer(session.home(), marker));
    const QByteArray before = bytesOf(file);

    QString error;
    QVERIFY2(session.start(QStringLiteral(QB_PROGRAM), &error), qPrintable(error));
    const std::optional<ShownPopover> opened = showPopover(session, &error);
    QVERIFY2(opened, qPrintable(error));
    QVERIFY2(!settledPicture(opened->frame).isNull(), "the popover never settled");
    const QPoint first = opened->frame.topLeft() + FirstItem;
    QVERIFY2(fixtures::waitUntil([&] { return itemDrawnAt(first); }), "the file was never listed");
    const QStringList shownBefore = shownWindowsBesides(opened->icon);
    QVERIFY(doubleClickAt(first));

    const std::optional<QString> window = waitForWindowTitled(name, shownBefore);
    QVERIFY2(window,
             qPrintable(QStringLiteral("no window named after the file: ") +
                        QString::fromLocal8Bit(session.output())));
    QRect frame;
    QVERIFY(fixtures::waitUntil([&] {
        frame = clientArea(*window);
        return isViewable(*window) && !frame.isEmpty();
    }));

    if (decodable) {
        // The controls along the foot of the window, and the empty picture above them.
        const QRect controls(frame.left(), frame.bottom() + 1 - ControlsHeight, frame.width(),
                             ControlsHeight);
        const QRect picture = frame.adjusted(0, 0, 0, -ControlsHeight);
        const QImage loaded = settledPicture(controls);
        QVERIFY2(!loaded.isNull(), "the player's controls never settled");
        // The middle of the picture, clear of the window's menu bar and toolbar, where a message
        // about the file would show: settled and empty before Play. On a busy machine the
        // picture's own window may still be drawing (and hold still half drawn) when the controls
        // are done.
        const QRect middle(picture.center() - QPoint(picture.width() / 4, picture.height() / 6),
                           QSize(picture.width() / 2, picture.height() / 3));
        const QImage empty =
            settledPicture(middle, [](const QImage &now) { return !showsAnything(now); });
        QVERIFY2(!empty.isNull(), "the player's picture never settled empty");
        QVERIFY(clickAt(frame.bottomLeft() + PlayButtonFromBottomLeft, 1));
        // Away from the controls, which show where the pointer rests.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(picture.center().x()),
                         QString::number(picture.center().y())}));
        // Played to its end: the position and its time moved on, while no message took the
        // picture's place. Without a sound server the sound is not held to the clock, so the end
        // may come at once.
        const QImage played = settledPicture(controls, loaded);
        QVERIFY(save(grab(frame), QStringLiteral("media-played.png")));
        QVERIFY2(!played.isNull(), "the position did not move after Play");
        QCOMPARE(settledPicture(middle), empty);
        // Nothing else came up: no message about the file.
        for (const QString &shown : shownOutside(opened->icon, *window))
            QVERIFY2(shownBefore.contains(shown), qPrintable(describeWindows({shown})));
        QVERIFY(!QFile::exists(marker));
        QVERIFY2(quitFromMenu(session, opened->icon, shownAndPopover(opened->icon, opened->window),
                              &error),
                 qPrintable(error));
    } else {
        // The sheet on the player's window.
        std::optional<QString> sheet;
        QStringList lastSeen;
        fixtures::waitUntil([&] {
            lastSeen = shownOutside(opened->icon, *window);
            for (const QString &shown : std::as_const(lastSeen)) {
                if (!shownBefore.contains(shown))
                    sheet = shown;
            }
            return sheet.has_value();
        });
        QVERIFY2(sheet,
                 qPrintable(QStringLiteral("no message about the file; shown: ") +
                            describeWindows(lastSeen)));
        QRect sheetFrame;
        QVERIFY(fixtures::waitUntil([&] {
            sheetFrame = clientArea(*sheet);
            return isViewable(*sheet) && !sheetFrame.isEmpty();
        }));
        const QImage message = settledPicture(frame.united(sheetFrame));
        QVERIFY(save(message.isNull() ? grab(frame.united(sheetFrame)) : message,
                     QStringLiteral("media-undecodable.png")));
        QVERIFY(!QFile::exists(marker));
        // Its default button: Open in Default Application.
        QVERIFY(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), *sheet}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        QVERIFY2(fixtures::waitUntil([&] { return QFile::exists(marker); }),
                 qPrintable(QStringLiteral("the default application was not started: ") +
                            QString::fromLocal8Bit(session.output())));
        QCOMPARE(QString::fromLocal8Bit(bytesOf(marker)), file);
        // Opened elsewhere, the player's window goes, and its sheet with it.
        QVERIFY(fixtures::waitUntil([&] {
            const QStringList shown = shownWindowsBesides(opened->icon);
            return std::all_of(shown.cbegin(), shown.cend(),
                               [&](const QString &other) { return shownBefore.contains(other); });
        }));
        QVERIFY2(quitFromMenu(session, opened->icon, shownAndPopover(opened->icon, opened->window),
                              &error),
                 qPrintable(error));
    }
    QCOMPARE(bytesOf(file), before);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList {name});
}

QTEST_MAIN(TestMedia)
#include "tst_e2e_media.moc"
