// Audio and video files in a player window. A viewer: it never changes, saves or asks to save.
#pragma once

#include "documents/BaseDocument.h"

#include <QPointer>

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

class MediaPlayerDocument : public BaseDocument
{
    Q_OBJECT

public:
    // The command with this tag does not apply to media.
    static constexpr int UnavailableMenuItemTag = 24;

    explicit MediaPlayerDocument(QObject *parent = nullptr);
    ~MediaPlayerDocument() override;

    // Every audio and video type the media back end may play.
    static QStringList readableTypes();

    bool autosavesInPlace() const override { return false; }
    bool isDocumentEdited() const override { return false; }
    bool readFromURL(const QUrl &url, const QString &type, platform::Error *error) override;
    bool validateMenuItem(QAction *menuItem) const override;
    void makeWindowControllers() override;

    QMediaPlayer *player() const { return m_player; }
    QAudioOutput *audioOutput() const { return m_audioOutput; }
    // Shows the video in `output` (a QVideoWidget or QVideoSink) and starts loading the file.
    void attachVideoOutput(QObject *output);

private:
    // Stops playback and lets the player go.
    void releasePlayer();

    QPointer<QMediaPlayer> m_player;
    QPointer<QAudioOutput> m_audioOutput;
    QUrl m_mediaURL;
};
