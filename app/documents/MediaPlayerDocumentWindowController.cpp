/*
 * Plays an audio or video file in a window whose controls and QMediaPlayer are kept in step by
 * signals. Building the window makes only the widgets; windowDidLoad then hands the video widget
 * to the document, which starts loading the file, and connects the controls both ways. Clicks,
 * drags and volume go to the player, while its state, duration and position come back to the
 * button, slider and time label. An error from the player swaps the video for a message and puts
 * up a sheet, which waits until the window is on the screen.
 */
#include "documents/MediaPlayerDocumentWindowController.h"

#include "documents/MediaPlayerDocument.h"

#include "documents/DocumentStrings.h"
#include "documents/RVWorkspaceExtension.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/Applications.h"

#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMediaPlayer>
#include <QSlider>
#include <QStyle>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVideoWidget>
#include <QWindow>

#include <functional>

namespace {

// Negative times count as zero, and the hours appear from 3600000 ms on: 65000 gives "1:05",
// 3725000 gives "1:02:05".
QString timeText(qint64 milliseconds)
{
    const QTime time = QTime(0, 0).addMSecs(int(std::max<qint64>(0, milliseconds)));
    return time.toString(milliseconds >= 3600000 ? QStringLiteral("h:mm:ss")
                                                 : QStringLiteral("m:ss"));
}

// Runs a function once a window is on the screen, then goes. A sheet begun before the window
// manager has placed its window would sit in the screen's corner instead of on the window.
class WhenExposed : public QObject
{
public:
    // The owner becomes the parent, so a wait whose window never appears ends with the owner, and
    // the function is then not called.
    WhenExposed(QWindow *window, QObject *owner, std::function<void()> function)
        : QObject(owner)
        , m_window(window)
        , m_function(std::move(function))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An expose event also comes when a window gets covered or hidden, so isExposed() has to
        // confirm that it is really showing.
        if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) {
            // Removed before the call is queued; a second expose event would otherwise queue the
            // function again.
            m_window->removeEventFilter(this);
            // After the window's own handling of its exposure.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_function();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        // The event is only watched; returning false lets the window handle it as usual.
        return false;
    }

private:
    QPointer<QWindow> m_window;
    std::function<void()> m_function;
};

// Calls the function at once, before returning, if the window already shows, and otherwise leaves
// it to a WhenExposed object. A widget without a window handle gets no call at all.
void whenExposed(QWidget *widget, QObject *owner, std::function<void()> function)
{
    // Asking for the id makes Qt create the native window; before that windowHandle() is null and
    // there would be nothing to watch.
    widget->winId();
    QWindow *window = widget->windowHandle();
    if (window && window->isExposed())
        function();
    else if (window)
        new WhenExposed(window, owner, std::move(function));
}

} // namespace

// Null when there is no document or it is of another kind, so callers test the result.
MediaPlayerDocument *MediaPlayerDocumentWindowController::mediaDocument() const
{
    return qobject_cast<MediaPlayerDocument *>(document());
}

QMainWindow *MediaPlayerDocumentWindowController::makeWindow()
{
    auto *window = new QMainWindow;
    window->setObjectName(QStringLiteral("MediaPlayerDocumentWindowController"));
    auto *content = new QWidget(window);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The video and the error label have the same stretch, and the label starts hidden. Once the
    // video is hidden and the label shown, the label takes over the whole area above the bar.
    m_playerView = new QVideoWidget(content);
    m_playerView->setMinimumSize(160, 90);
    layout->addWidget(m_playerView, 1);
    m_errorLabel = new QLabel(content);
    // The text holds the document's name, which must not be read as markup if it contains
    // characters such as "<".
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel, 1);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    m_playPauseButton = new QToolButton(content);
    m_playPauseButton->setIcon(content->style()->standardIcon(QStyle::SP_MediaPlay));
    m_playPauseButton->setToolTip(documentsText("Play"));
    m_positionSlider = new QSlider(Qt::Horizontal, content);
    m_positionSlider->setToolTip(documentsText("Position"));
    m_timeLabel = new QLabel(timeText(0), content);
    m_volumeSlider = new QSlider(Qt::Horizontal, content);
    m_volumeSlider->setRange(0, 100);
    m_volumeSlider->setValue(100);
    m_volumeSlider->setMaximumWidth(90);
    m_volumeSlider->setToolTip(documentsText("Volume"));
    bar->addWidget(m_playPauseButton);
    bar->addWidget(m_positionSlider, 1);
    bar->addWidget(m_timeLabel);
    bar->addWidget(m_volumeSlider);
    layout->addLayout(bar);

    window->setCentralWidget(content);
    window->resize(640, 420);
    return window;
}

// Needs the player that reading the document created. Without one the window still shows, but its
// controls stay unconnected.
void MediaPlayerDocumentWindowController::windowDidLoad()
{
    MediaPlayerDocument *media = mediaDocument();
    QMediaPlayer *player = media ? media->player() : nullptr;
    if (!player)
        return;
    media->attachVideoOutput(m_playerView.data());

    // A play asked for while the player still loads the file waits until it has: starting the
    // pipeline while its video sink prerolls makes the sink wait for this thread while this
    // thread waits for the sink, and after a second the sink gives up and the movie fails with a
    // stream error.
    connect(m_playPauseButton, &QToolButton::clicked, player, [this, player] {
        // A click while playing also drops a play still waiting, so that it can't start the movie
        // again after the pause.
        if (player->playbackState() == QMediaPlayer::PlayingState) {
            m_playWhenLoaded = false;
            player->pause();
        } else if (player->mediaStatus() == QMediaPlayer::LoadingMedia) {
            m_playWhenLoaded = true;
        } else {
            player->play();
        }
    });
    connect(player, &QMediaPlayer::mediaStatusChanged, this,
            [this, player](QMediaPlayer::MediaStatus status) {
                // Any status other than loading ends the wait. LoadedMedia starts playback;
                // NoMedia and InvalidMedia only clear the request.
                if (!m_playWhenLoaded || status == QMediaPlayer::LoadingMedia)
                    return;
                // Cleared before play(), which can change the status and bring control back here.
                m_playWhenLoaded = false;
                if (status != QMediaPlayer::NoMedia && status != QMediaPlayer::InvalidMedia)
                    player->play();
            });
    // The button follows the player's state and not the click, so it also turns back to "Play"
    // when the movie ends by itself.
    connect(player, &QMediaPlayer::playbackStateChanged, m_playPauseButton,
            [this](QMediaPlayer::PlaybackState state) {
                const bool playing = state == QMediaPlayer::PlayingState;
                m_playPauseButton->setIcon(m_playPauseButton->style()->standardIcon(
                    playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
                m_playPauseButton->setToolTip(playing ? documentsText("Pause")
                                                      : documentsText("Play"));
            });
    // The slider counts in milliseconds, so its value needs no conversion for setPosition: a 90
    // second clip gives 0 to 90000.
    connect(player, &QMediaPlayer::durationChanged, m_positionSlider, [this](qint64 duration) {
        m_positionSlider->setRange(0, int(duration));
        updateTime();
    });
    connect(player, &QMediaPlayer::positionChanged, m_positionSlider, [this](qint64 position) {
        // While the user holds the handle, playback must not pull it away; the time label goes on
        // following the player.
        if (!m_positionSlider->isSliderDown())
            m_positionSlider->setValue(int(position));
        updateTime();
    });
    // sliderMoved comes only from dragging by the user. With valueChanged, each position report
    // from the player would be sent back to it as a seek.
    connect(m_positionSlider, &QSlider::sliderMoved, player,
            [player](int position) { player->setPosition(position); });
    if (QAudioOutput *output = media->audioOutput()) {
        // The slider's 0 to 100 becomes the output's 0.0 to 1.0, so 70 sets 0.7.
        connect(m_volumeSlider, &QSlider::valueChanged, output,
                [output](int value) { output->setVolume(float(value) / 100.0f); });
    }
    // The player tells when it cannot play the file, in the media back end's own terms.
    connect(
        player, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error, const QString &message) { presentUndecodableFile(message); });
}

// One failure can bring several errors; the first one sets m_undecodableShown and later ones
// return early. The label is filled in at once, so the reason stays readable in the window after
// the sheet has gone.
void MediaPlayerDocumentWindowController::presentUndecodableFile(const QString &playerMessage)
{
    MediaPlayerDocument *media = mediaDocument();
    if (!media || m_undecodableShown)
        return;
    m_undecodableShown = true;
    m_playWhenLoaded = false;
    const QUrl fileURL = media->fileURL();
    // The back end's words name the missing piece for whoever installs decoders.
    qWarning("The media player cannot play %s: %s", qPrintable(fileURL.toLocalFile()),
             qPrintable(playerMessage));

    // This program as the application would hand the file straight back to this player.
    platform::ApplicationInfo application =
        RVWorkspaceExtension::sharedWorkspace()->applicationToOpenFileURL(fileURL);
    // Emptied, the application counts as not found below, and the sheet then gives only the
    // reason, with no button to open the file elsewhere.
    if (!application.isNull() && platform::Applications::isOwnApplication(application.desktopId))
        application = {};

    const QString message = documentsText("“%1” can't be played.").arg(media->displayName());
    const QString reason = documentsText("The file may be damaged, or it holds audio or video "
                                         "that none of the installed decoders reads.");
    m_errorLabel->setText(message + QLatin1Char('\n') + reason);
    m_errorLabel->show();
    m_playerView->hide();

    platform::Alert alert;
    alert.setMessageText(message);
    if (application.isNull()) {
        alert.setInformativeText(reason);
    } else {
        alert.setInformativeText(
            reason + QLatin1Char(' ') +
            documentsText("Its default application, “%1”, may open it.").arg(application.name));
        // Has to be added first, because the sheet's handler recognises it as FirstButtonReturn.
        alert.addButtonWithTitle(documentsText("Open in Default Application"));
        alert.addButtonWithTitle(documentsText("Cancel"));
    }
    // Both the wait for the window and the open sheet can outlast this call, so the callbacks
    // check a guarded pointer.
    QPointer<MediaPlayerDocumentWindowController> self(this);
    // The alert is captured by value, since the local one is gone by the time a later expose event
    // runs this.
    whenExposed(window(), this, [self, alert, fileURL, application]() mutable {
        if (!self)
            return;
        alert.beginSheetModalForWindow(self->window(), [self, fileURL, application](int response) {
            if (application.isNull() || response != platform::Alert::FirstButtonReturn)
                return;
            // Opened elsewhere, the file has nothing more to show here.
            if (RVWorkspaceExtension::sharedWorkspace()->openFileURLWithApplication(fileURL,
                                                                                    application) &&
                self && self->window())
                self->window()->close();
        });
    });
}

// Serves both the duration and the position signal by reading both values from the player, for
// example "1:05 / 1:02:05". The document lets its player go on closing, hence the check.
void MediaPlayerDocumentWindowController::updateTime()
{
    MediaPlayerDocument *media = mediaDocument();
    if (!media || !media->player())
        return;
    m_timeLabel->setText(timeText(media->player()->position()) + QLatin1String(" / ") +
                         timeText(media->player()->duration()));
}
