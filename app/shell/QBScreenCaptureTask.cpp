/*
 * Takes screenshots and hands them over as PNG files in a temporary folder that the task owns. A
 * request goes to the screenshot portal first; if that is unavailable, the screens are grabbed
 * here, either one file per screen or one part picked in an overlay. Files are written or moved on
 * a serial queue, and the completion then runs on the main queue with the list of files. An empty
 * list stands for both failure and cancelling. A task holds one folder at a time, so a new capture
 * that gets as far as making its folder removes the previous one.
 */
#include "shell/QBScreenCaptureTask.h"

#include "shell/QBScreenCaptureOverlay.h"
#include "shell/QBScreenshotPortal.h"

#include "platform/files/FileOps.h"
#include "platform/files/PrivateTemporaryFolder.h"
#include "platform/runtime/MainQueue.h"
#include "platform/runtime/OperationQueue.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>

#include <xcb/xcb.h>

#include <memory>

Q_LOGGING_CATEGORY(lcCapture, "quillbox.capture", QtInfoMsg)

namespace {

const QLatin1String ScreenshotExtension("png");

QBScreenCaptureTask::ScreenGrabber &grabberForTesting()
{
    // Empty in normal use. Once set, it replaces the real screens and also makes takeScreenshot()
    // pass over the portal.
    static QBScreenCaptureTask::ScreenGrabber grabber;
    return grabber;
}

std::function<void(QBScreenCaptureOverlay *)> &overlayHook()
{
    static std::function<void(QBScreenCaptureOverlay *)> hook;
    return hook;
}

// PNG encoding takes long for large screens: it runs here, never on the main thread.
platform::SerialQueue &writingQueue()
{
    // Being serial, it works off the jobs one after another in the order they were requested.
    static platform::SerialQueue queue(QStringLiteral("com.quillbox.screencapture"));
    return queue;
}

QList<QImage> grabScreens()
{
    if (grabberForTesting())
        return grabberForTesting()();
    QList<QImage> images;
    // The pictures come in the order of screens(); captureInteractively() pairs them with the
    // screens by index.
    for (QScreen *screen : QGuiApplication::screens())
        images.append(screen->grabWindow(0).toImage());
    return images;
}

// The desktop's top-level windows (their frames), topmost first; empty off X11.
QList<QRect> topLevelWindowFrames()
{
    QList<QRect> frames;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return frames;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return frames;
    // xcb replies are allocated with malloc and belong to the caller, hence the pointers that end
    // in free(). A failed request gives null.
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr), &free);
    if (!tree)
        return frames;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // The tree lists windows bottom to top.
    for (int i = count - 1; i >= 0; --i) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&free)> attributes(
            xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, children[i]), nullptr),
            &free);
        // A window may vanish after the tree was read, which leaves no reply. Unmapped and
        // input-only windows show nothing on the screen, so a click must not pick them.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, children[i]), nullptr),
            &free);
        if (!geometry)
            continue;
        // X reports the size without the border: 800 by 600 with a border of 2 takes up 804 by
        // 604.
        frames.append(QRect(geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
                            geometry->height + 2 * geometry->border_width));
    }
    return frames;
}

} // namespace

QBScreenCaptureTask::QBScreenCaptureTask() = default;

QBScreenCaptureTask::~QBScreenCaptureTask()
{
    if (m_overlay)
        m_overlay->deleteLater();
    // Removes the files along with the folder, so whoever received them has to read or move them
    // while the task lives.
    cleanUpAndInvalidate();
}

void QBScreenCaptureTask::setScreenGrabberForTesting(ScreenGrabber grabber)
{
    grabberForTesting() = std::move(grabber);
}

void QBScreenCaptureTask::setOverlayShownHookForTesting(
    std::function<void(QBScreenCaptureOverlay *)> hook)
{
    overlayHook() = std::move(hook);
}

// Builds a name that is valid as a file name from the locale's own formats. In US English, 3/14/24
// and 3:09:26 PM become "Screen Shot 3-14-24 at 3.09.26 PM".
QString QBScreenCaptureTask::screenshotBaseName(const QDateTime &moment, const QLocale &locale)
{
    QString date = locale.toString(moment.date(), QLocale::ShortFormat);
    // A slash left in the date would be read as a folder separator in the path.
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    // The medium time: with seconds, without the time zone of the long format.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Removes the time zone's letter from the format; trimmed() below takes away the space it
    // leaves at the end.
    format.remove(QLatin1Char('t'));
    QString time = locale.toString(moment.time(), format.trimmed());
    time.replace(QLatin1Char(':'), QLatin1Char('.'));
    time.replace(QLatin1Char('/'), QLatin1Char('.'));
    return QStringLiteral("Screen Shot %1 at %2").arg(date, time);
}

bool QBScreenCaptureTask::makeTemporaryFolder()
{
    // The earlier folder goes first, and with it the files of an earlier capture.
    cleanUpAndInvalidate();
    platform::Error error;
    m_temporaryParentDirectory = platform::PrivateTemporaryFolder::makeFolder(&error);
    if (m_temporaryParentDirectory.isEmpty()) {
        qCWarning(lcCapture, "No folder for the screenshot: %s",
                  qPrintable(error.localizedDescription()));
        return false;
    }
    return true;
}

void QBScreenCaptureTask::cleanUpAndInvalidate()
{
    if (m_temporaryParentDirectory.isEmpty())
        return;
    // The field is emptied before the removal, so a second call does nothing, even if the removal
    // failed.
    const QString folder = std::exchange(m_temporaryParentDirectory, QString());
    if (const platform::Error error = platform::PrivateTemporaryFolder::removeFolder(folder))
        qCWarning(lcCapture, "The screenshot's folder stays: %s",
                  qPrintable(error.localizedDescription()));
}

void QBScreenCaptureTask::writeImages(const QList<QImage> &images, const QString &baseName,
                                      Completion completion)
{
    // Copied, because the job runs on another thread and may outlast the task; it must not touch
    // any member.
    const QString folder = m_temporaryParentDirectory;
    writingQueue().async([images, baseName, folder, completion = std::move(completion)] {
        QList<QUrl> files;
        for (qsizetype i = 0; i < images.size(); ++i) {
            // A null picture is skipped but keeps its number: with the second of three missing,
            // the files are the base name alone and the base name with 2.
            if (images.at(i).isNull())
                continue;
            const QString name = (i == 0 ? baseName : baseName + QString::number(i)) +
                QLatin1Char('.') + ScreenshotExtension;
            // own path: the task's own temporary folder
            const QString path = QDir(folder).filePath(name);
            QSaveFile file(path); // own path: a new screenshot in the task's temporary folder
            // QSaveFile puts the file in place only on commit(), so a failure leaves no
            // half-written picture. The loop goes on, and the other screens' files are still
            // delivered.
            if (!file.open(QIODevice::WriteOnly) || !images.at(i).save(&file, "PNG") ||
                !file.commit()) {
                qCWarning(lcCapture, "The screenshot %s cannot be written: %s", qPrintable(path),
                          qPrintable(file.errorString()));
                continue;
            }
            files.append(QUrl::fromLocalFile(path));
        }
        platform::mainQueue().async([files, completion] { completion(files); });
    });
}

void QBScreenCaptureTask::takeFullScreenshotForEachScreen(Completion completion)
{
    takeScreenshot(false, std::move(completion));
}

void QBScreenCaptureTask::takeInteractiveScreenshot(Completion completion)
{
    takeScreenshot(true, std::move(completion));
}

void QBScreenCaptureTask::takeScreenshot(bool interactive, Completion completion)
{
    // Pictures given by a test stand for the screens themselves.
    if (grabberForTesting()) {
        // Only one branch of the conditional is evaluated, so the completion is moved just once.
        interactive ? captureInteractively(std::move(completion))
                    : captureEachScreen(std::move(completion));
        return;
    }
    // The portal may answer after the task has been destroyed; the guarded pointer shows that.
    const QPointer<QBScreenCaptureTask> self(this);
    QBScreenshotPortal::takeScreenshot(
        interactive,
        [self, interactive, completion](QBScreenshotPortal::Outcome outcome, const QUrl &file) {
            if (!self) {
                // Queued, like the other early answers, so that the completion does not run inside
                // the call that led to it.
                platform::mainQueue().async([completion] { completion({}); });
                return;
            }
            switch (outcome) {
            case QBScreenshotPortal::Outcome::Unavailable:
                // Only an unavailable portal leads to grabbing the screens here. A cancelled
                // request is the user's answer and must not start a second capture.
                interactive ? self->captureInteractively(completion)
                            : self->captureEachScreen(completion);
                return;
            case QBScreenshotPortal::Outcome::Cancelled:
                platform::mainQueue().async([completion] { completion({}); });
                return;
            case QBScreenshotPortal::Outcome::Taken:
                self->takePortalFile(file, completion);
                return;
            }
        });
}

// Moves the portal's file into the task's folder under the usual name, so that it is cleaned up
// like the task's own pictures. If the move fails, the completion gets an empty list.
void QBScreenCaptureTask::takePortalFile(const QUrl &file, Completion completion)
{
    if (!makeTemporaryFolder()) {
        platform::mainQueue().async([completion] { completion({}); });
        return;
    }
    // own path: the task's own temporary folder
    const QString target = QDir(m_temporaryParentDirectory)
                               .filePath(screenshotBaseName(QDateTime::currentDateTime()) +
                                         QLatin1Char('.') + ScreenshotExtension);
    const QString source = file.toLocalFile();
    writingQueue().async([source, target, completion] {
        QList<QUrl> files;
        if (const platform::Error error = platform::FileOps::moveItem(source, target))
            qCWarning(lcCapture, "The portal's screenshot cannot be taken over: %s",
                      qPrintable(error.localizedDescription()));
        else
            files.append(QUrl::fromLocalFile(target));
        platform::mainQueue().async([files, completion] { completion(files); });
    });
}

void QBScreenCaptureTask::captureEachScreen(Completion completion)
{
    const QList<QImage> images = grabScreens();
    // The grab is tested first: with no pictures, makeTemporaryFolder() is not reached and the
    // files of an earlier capture stay.
    if (images.isEmpty() || !makeTemporaryFolder()) {
        platform::mainQueue().async([completion] { completion({}); });
        return;
    }
    writeImages(images, screenshotBaseName(QDateTime::currentDateTime()), std::move(completion));
}

void QBScreenCaptureTask::captureInteractively(Completion completion)
{
    // The whole desktop as it is now, before the overlay covers it.
    QRect desktopArea;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The bounding rectangle of all screens: 1920 by 1080 at (0, 0) and 1280 by 1024 at (1920, 0)
    // give 3200 by 1080.
    for (QScreen *screen : screens)
        desktopArea |= screen->geometry();
    const QList<QImage> images = grabScreens();
    if (images.isEmpty() || desktopArea.isEmpty() || !makeTemporaryFolder()) {
        platform::mainQueue().async([completion] { completion({}); });
        return;
    }
    QImage desktop(desktopArea.size(), QImage::Format_ARGB32_Premultiplied);
    // Screens of different sizes leave corners that no picture covers; without the fill they would
    // hold random pixels.
    desktop.fill(Qt::black);
    {
        // The block ends the painter before the picture is handed to the overlay.
        QPainter painter(&desktop);
        // Both lists bound the loop, as a test's grabber may return more or fewer pictures than
        // there are screens. With a screen at x = -1280, that one is drawn at 0 and the screen at
        // x = 0 is drawn at 1280.
        for (qsizetype i = 0; i < images.size() && i < screens.size(); ++i)
            painter.drawImage(screens.at(i)->geometry().topLeft() - desktopArea.topLeft(),
                              images.at(i));
    }
    // Fixed now, so the name tells when the desktop was grabbed and not when the user made the
    // choice.
    const QString baseName = screenshotBaseName(QDateTime::currentDateTime());
    const QPointer<QBScreenCaptureTask> self(this);
    // The window frames are read before the overlay exists, so it cannot appear among them. It
    // deletes itself when closed.
    m_overlay = new QBScreenCaptureOverlay(desktop, desktopArea, topLevelWindowFrames(),
                                           [self, baseName, completion](const QImage &picked) {
                                               if (!self || picked.isNull()) {
                                                   // Called directly, because the overlay already
                                                   // delivers its answer on a later turn of the main
                                                   // queue.
                                                   completion({});
                                                   return;
                                               }
                                               self->writeImages({picked}, baseName, completion);
                                           });
    m_overlay->show();
    m_overlay->activateWindow();
    m_overlay->raise();
    // Comes last, so a test finds the overlay shown and can send it events at once.
    if (overlayHook())
        overlayHook()(m_overlay);
}
