// Screenshots of the document windows under Xvfb: a media window showing a frame and its
// controls, a preview window, and a versions window. Usage: documents_screenshot <folder>.
#include "documents/DocumentController.h"
#include "documents/MediaPlayerDocument.h"
#include "documents/MediaPlayerDocumentWindowController.h"
#include "documents/RVFilePreviewWindowController.h"
#include "documents/VersionsWindow.h"

#include "TestDocument.h"

#include "support/Wait.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVideoFrame>
#include <QVideoSink>

#include "documents/DocumentVersions.h"

// Makes its own movie, picture and text file in a temporary folder, shows each in its window and
// saves a picture of that window. The movie and the text go through the DocumentController, while
// the preview window is given its file directly. grab() brings a window to the front and saves it,
// and main() adds up the pictures that failed and returns that sum. Each scene has to reach a
// settled state before grab(): a video frame delivered, a fixed pause, or an autosave finished.
static bool grab(QWidget *window, const QString &path)
{
    window->raise();
    window->activateWindow();
    // The result is not looked at: after three seconds the picture is taken even if the window
    // manager never made the window active.
    fixtures::waitUntil([window] { return window->isActiveWindow(); }, std::chrono::seconds(3));
    // Lets paint events still in the queue run before the screen is read.
    QCoreApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).save(path);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QTemporaryDir dir;
    qputenv("HOME", QFile::encodeName(dir.path()));
    const QString movie = dir.filePath(QStringLiteral("movie.mov"));
    // execute() returns only when the process has ended, so the movie is complete before it is
    // opened. 100 frames at 25 a second make four seconds of video.
    QProcess::execute(QStringLiteral("gst-launch-1.0"),
                      QStringLiteral("-q videotestsrc num-buffers=100 ! video/x-raw,width=480,"
                                     "height=270,framerate=25/1 ! jpegenc ! qtmux ! filesink "
                                     "location=%1")
                          .arg(movie)
                          .split(QLatin1Char(' ')));
    DocumentController controller;
    controller.registerDocumentClass(
        QStringLiteral("MediaPlayerDocument"), MediaPlayerDocument::readableTypes(),
        DocumentController::Role::Viewer, [] { return new MediaPlayerDocument; });
    controller.registerDocumentClass(QStringLiteral("TestDocument"), {QStringLiteral("text/plain")},
                                     DocumentController::Role::Editor,
                                     [] { return new TestDocument; });
    int failures = 0;

    // Filled in by the completion callback and read right after the call, so the code counts on
    // the callback having run by then.
    Document *opened = nullptr;
    controller.openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(movie), true,
        [&](Document *document, bool, const platform::Error &) { opened = document; });
    auto *media = qobject_cast<MediaPlayerDocument *>(opened);
    if (media) {
        auto *window = qobject_cast<MediaPlayerDocumentWindowController *>(
            media->windowControllers().value(0));
        window->playPauseButton()->click();
        // Plays some way into the movie, then pauses so that the frame stands still for the
        // picture.
        fixtures::waitUntil([media] { return media->player()->position() > 1500; });
        media->player()->pause();
        // Without a valid frame in the sink the video area could still be empty when it is
        // grabbed.
        fixtures::waitUntil(
            [window] { return window->playerView()->videoSink()->videoFrame().isValid(); });
        failures += !grab(window->window(), out + QStringLiteral("/documents-media.png"));
    } else {
        ++failures;
    }

    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(70, 130, 180));
    // The temporary painter ends with this statement, so the picture is finished before it is
    // saved.
    QPainter(&picture).fillRect(40, 40, 120, 80, QColor(250, 200, 60));
    const QString picturePath = dir.filePath(QStringLiteral("Harbour at noon.png"));
    picture.save(picturePath);
    RVFilePreviewWindowController preview(QUrl::fromLocalFile(picturePath));
    preview.showWindow();
    // A condition that never holds turns the wait into a fixed pause of two seconds.
    fixtures::waitUntil([] { return false; }, std::chrono::seconds(2));
    failures += !grab(preview.window(), out + QStringLiteral("/documents-preview.png"));

    const QString notes = dir.filePath(QStringLiteral("Notes.txt"));
    QFile file(notes);
    file.open(QIODevice::WriteOnly);
    file.write("first draft");
    // Closing flushes the text to disk before the document reads it.
    file.close();
    controller.openDocumentWithContentsOfURL(
        QUrl::fromLocalFile(notes), true,
        [&](Document *document, bool, const platform::Error &) { opened = document; });
    auto *text = qobject_cast<TestDocument *>(opened);
    // A short delay makes the autosave follow the edit at once; the wait below ends when the
    // document no longer counts as edited.
    text->setAutosaveDelay(std::chrono::milliseconds(10));
    text->edit("second draft");
    fixtures::waitUntil([text] { return !text->isDocumentEdited(); });
    // Dated three days back, so the versions window has an entry clearly older than the current
    // text.
    DocumentVersions::keepVersion(notes, DocumentVersions::storeKeyForFile(notes),
                                  QDateTime::currentDateTimeUtc().addDays(-3));
    VersionsWindow versions(text);
    versions.show();
    failures += !grab(&versions, out + QStringLiteral("/documents-versions.png"));
    // Zero when all three pictures were saved; two failed pictures give 2.
    return failures;
}
