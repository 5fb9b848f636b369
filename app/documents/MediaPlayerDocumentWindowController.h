// The media player's window: the video (when there is one), or the player's error, above a bar
// of controls (play and pause, position with time, volume).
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

    QPointer<QVideoWidget> m_playerView;
    QPointer<QLabel> m_errorLabel;
    QPointer<QToolButton> m_playPauseButton;
    QPointer<QSlider> m_positionSlider;
    QPointer<QLabel> m_timeLabel;
    QPointer<QSlider> m_volumeSlider;
    bool m_playWhenLoaded = false;
};
