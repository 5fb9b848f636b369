// The media player's window: the video (when there is one) above a bar of controls (play and
// pause, position with time, volume). A file the player cannot decode is named in its place, with
// an offer to open it in the application that opens it outside the program.
#pragma once

#include "documents/BaseDocumentWindowController.h"

#include <QPointer>

class MediaPlayerDocument;
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVideoWidget>

class MediaPlayerDocumentWindowController : public BaseDocumentWindowController
{
    Q_OBJECT

public:
    using BaseDocumentWindowController::BaseDocumentWindowController;

    MediaPlayerDocument *mediaDocument() const;
    QVideoWidget *playerView() const { return m_playerView; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QToolButton *playPauseButton() const { return m_playPauseButton; }
    QSlider *positionSlider() const { return m_positionSlider; }
    QLabel *timeLabel() const { return m_timeLabel; }
    QSlider *volumeSlider() const { return m_volumeSlider; }

    void windowDidLoad() override;

protected:
    QMainWindow *makeWindow() override;

private:
    void updateTime();
    // Says, once, that the file cannot be played, in the window and in a sheet on it.
    void presentUndecodableFile(const QString &playerMessage);

    QPointer<QVideoWidget> m_playerView;
    QPointer<QLabel> m_errorLabel;
    QPointer<QToolButton> m_playPauseButton;
    QPointer<QSlider> m_positionSlider;
    QPointer<QLabel> m_timeLabel;
    QPointer<QSlider> m_volumeSlider;
    bool m_playWhenLoaded = false;
    bool m_undecodableShown = false;
};
