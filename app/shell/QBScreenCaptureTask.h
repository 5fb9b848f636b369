// Screenshots for the save-screenshot service: through the desktop portal where one answers, else
// one picture per screen, or a window or an area the user picks on an overlay. The pictures are
// written into a private temporary folder of the task, which goes away with the task. Captures
// never block the main thread: the files are handed over through a completion on the main thread.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

#include "shell/QBScreenCaptureOverlay.h"

class QBScreenCaptureTask : public QObject
{
    Q_OBJECT

public:
    using Completion = std::function<void(const QList<QUrl> &files)>;
    using ScreenGrabber = std::function<QList<QImage>()>;

    QBScreenCaptureTask();
    // Removes the temporary folder, whatever became of the capture.
    ~QBScreenCaptureTask() override;

    // Empty or one file; empty when the user pressed Escape or nothing could be written.
    void takeInteractiveScreenshot(Completion completion);
    // One file per screen, in the order of the screen list; empty without screens.
    void takeFullScreenshotForEachScreen(Completion completion);
    // Removes the temporary folder with everything in it, when one was made.
    void cleanUpAndInvalidate();

    QString temporaryParentDirectory() const { return m_temporaryParentDirectory; }
    // The overlay while the user picks, else null.
    QBScreenCaptureOverlay *overlay() const { return m_overlay; }

    // "Screen Shot <date> at <time>": the short date with "-" for "/", the time with seconds and
    // "." for ":" and "/".
    static QString screenshotBaseName(const QDateTime &moment, const QLocale &locale = QLocale());

    // For tests: pictures in place of the screens (an empty function restores them).
    static void setScreenGrabberForTesting(ScreenGrabber grabber);
    // For tests: the task's overlay, once shown.
    static void setOverlayShownHookForTesting(std::function<void(QBScreenCaptureOverlay *)> hook);

private:
    // The desktop portal where one answers, else our own capture.
    void takeScreenshot(bool interactive, Completion completion);
    void takePortalFile(const QUrl &file, Completion completion);
    void captureEachScreen(Completion completion);
    void captureInteractively(Completion completion);
    bool makeTemporaryFolder();
    void writeImages(const QList<QImage> &images, const QString &baseName, Completion completion);

    QString m_temporaryParentDirectory;
    QPointer<QBScreenCaptureOverlay> m_overlay;
};
