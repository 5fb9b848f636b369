// The media player under a real X server: a short movie and a sound made here with
// gst-launch-1.0 open and play, the document never counts as edited, a file that is no media is
// named as one the player cannot play, and closing stops the sound.
#include "documents/DocumentController.h"
#include "documents/MediaPlayerDocument.h"
#include "documents/MediaPlayerDocumentWindowController.h"

#include "platform/desktop/Alert.h"

#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

class TestMediaPlayerDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void opensAndPlays_data();
    void opensAndPlays();
    void fileThatIsNoMediaIsNamedAsUnplayable();

private:
    MediaPlayerDocument *open(const QString &path);

    QTemporaryDir m_dir;
    std::unique_ptr<DocumentController> m_controller;
    QStringList m_alerts;
};

void TestMediaPlayerDocument::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty())
        QSKIP("gst-launch-1.0 (gstreamer1.0-tools) makes the test media.");
    const auto make = [this](const QString &pipeline) {
        QProcess gst;
        gst.start(QStringLiteral("gst-launch-1.0"),
                  QStringList {QStringLiteral("-q")} + pipeline.split(QLatin1Char(' ')));
        return gst.waitForFinished(60000) && gst.exitCode() == 0;
    };
    // Two seconds of motion JPEG and PCM in a QuickTime movie, and a WAV.
    QVERIFY(make(QStringLiteral(
                     "videotestsrc num-buffers=50 ! video/x-raw,width=320,height=240,framerate=25/1"
                     " ! jpegenc ! qtmux name=mux ! filesink location=%1"
                     " audiotestsrc num-buffers=86 ! audio/x-raw,rate=44100,channels=2 ! mux.")
                     .arg(m_dir.filePath(QStringLiteral("movie.mov")))));
    QVERIFY(make(QStringLiteral("audiotestsrc num-buffers=86 ! wavenc ! filesink location=%1")
                     .arg(m_dir.filePath(QStringLiteral("sound.wav")))));
    // AAC, the default kinds' sound, which only the libav decoders read.
    QVERIFY(make(QStringLiteral("audiotestsrc num-buffers=86 ! audioconvert ! avenc_aac ! mp4mux"
                                " ! filesink location=%1")
                     .arg(m_dir.filePath(QStringLiteral("sound.m4a")))));
    QFile fake(m_dir.filePath(QStringLiteral("notes.mp4")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.write("This is plain text, not a movie.\n");
}

void TestMediaPlayerDocument::init()
{
    m_alerts.clear();
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText());
        return int(platform::Alert::FirstButtonReturn);
    });
    m_controller = std::make_unique<DocumentController>();
    m_controller->registerDocumentClass(
        QStringLiteral("MediaPlayerDocument"), MediaPlayerDocument::readableTypes(),
        DocumentController::Role::Viewer, [] { return new MediaPlayerDocument; });
}

void TestMediaPlayerDocument::cleanup()
{
    m_controller.reset();
    platform::Alert::setResponder({});
}

MediaPlayerDocument *TestMediaPlayerDocument::open(const QString &path)
{
    Document *opened = nullptr;
    m_controller->openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(path), true,
        [&](Document *document, bool, const platform::Error &) { opened = document; });
    return qobject_cast<MediaPlayerDocument *>(opened);
}

void TestMediaPlayerDocument::opensAndPlays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasVideo");
    QTest::newRow("QuickTime movie") << "movie.mov" << true;
    QTest::newRow("WAV") << "sound.wav" << false;
    QTest::newRow("MPEG-4 audio") << "sound.m4a" << false;
}

void TestMediaPlayerDocument::opensAndPlays()
{
    QFETCH(QString, name);
    QFETCH(bool, hasVideo);
    MediaPlayerDocument *document = open(m_dir.filePath(name));
    QVERIFY(document);
    auto *controller =
        qobject_cast<MediaPlayerDocumentWindowController *>(document->windowControllers().value(0));
    QVERIFY(controller);
    QVERIFY(controller->window()->isVisible());
    QPointer<QMediaPlayer> player = document->player();
    QVERIFY(player);

    int frames = 0;
    if (hasVideo) {
        connect(controller->playerView()->videoSink(), &QVideoSink::videoFrameChanged, this,
                [&frames](const QVideoFrame &frame) {
                    if (frame.isValid())
                        ++frames;
                });
    }
    // Without a sound server the stream is not held to the clock and may run to its end at
    // once; the furthest position reached tells that it played.
    qint64 furthest = 0;
    connect(player.data(), &QMediaPlayer::positionChanged, this,
            [&furthest](qint64 position) { furthest = std::max(furthest, position); });
    // Pressed at once, while the player may still load the file: the press waits for it.
    controller->playPauseButton()->click();
    QVERIFY2(fixtures::waitUntil([&] {
                 return furthest > 200 ||
                     (furthest > 0 && player->mediaStatus() == QMediaPlayer::EndOfMedia) ||
                     (!hasVideo && player->mediaStatus() == QMediaPlayer::EndOfMedia) ||
                     controller->errorLabel()->isVisible();
             }),
             qPrintable(player->errorString()));
    QVERIFY2(!controller->errorLabel()->isVisible(), qPrintable(controller->errorLabel()->text()));
    if (hasVideo) {
        const auto shown = [&] {
            return frames > 0 || controller->playerView()->videoSink()->videoFrame().isValid();
        };
        // A stream run to its end unclocked on a busy machine may drop every frame as late; a
        // paused seek always shows the frame it lands on.
        if (!fixtures::waitUntil(shown, std::chrono::seconds(5))) {
            player->pause();
            player->setPosition(0);
        }
        QVERIFY(fixtures::waitUntil(shown));
    }
    QVERIFY2(!controller->errorLabel()->isVisible(), qPrintable(controller->errorLabel()->text()));

    // A viewer: never edited, never asks, commands that do not apply are off.
    QVERIFY(!document->isDocumentEdited());
    QVERIFY(!controller->window()->isWindowModified());
    QAction item;
    for (int tag : {24, 32, 33}) {
        item.setData(tag);
        QVERIFY2(!document->validateMenuItem(&item), qPrintable(QString::number(tag)));
    }

    // Closing stops the sound and lets the player go.
    QSignalSpy stopped(player.data(), &QMediaPlayer::playbackStateChanged);
    QVERIFY(controller->window()->close());
    QVERIFY(
        player.isNull() ||
        (!stopped.isEmpty() &&
         stopped.last().at(0).value<QMediaPlayer::PlaybackState>() == QMediaPlayer::StoppedState));
    QVERIFY(fixtures::waitUntil([&] { return player.isNull(); }));
    QVERIFY(m_alerts.isEmpty());
}

void TestMediaPlayerDocument::fileThatIsNoMediaIsNamedAsUnplayable()
{
    // Dismissed: this machine's own applications are not to be started.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText());
        return int(platform::Alert::Aborted);
    });
    MediaPlayerDocument *document = open(m_dir.filePath(QStringLiteral("notes.mp4")));
    QVERIFY(document);
    auto *controller =
        qobject_cast<MediaPlayerDocumentWindowController *>(document->windowControllers().value(0));
    QVERIFY(controller && controller->window()->isVisible());
    controller->playPauseButton()->click();
    QVERIFY(fixtures::waitUntil([&] { return controller->errorLabel()->isVisible(); }));
    QVERIFY2(controller->errorLabel()->text().contains(QStringLiteral("“notes.mp4”")),
             qPrintable(controller->errorLabel()->text()));
    QVERIFY(!controller->playerView()->isVisible());
    // Said once, however often the player reports it.
    QVERIFY(fixtures::waitUntil([&] { return !m_alerts.isEmpty(); }));
    QCoreApplication::processEvents();
    QCOMPARE(m_alerts, QStringList {"“notes.mp4” can't be played."});
}

QTEST_MAIN(TestMediaPlayerDocument)
#include "tst_mediaplayerdocument.moc"
