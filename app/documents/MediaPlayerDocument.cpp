#include "documents/MediaPlayerDocument.h"

#include "documents/DocumentKinds.h"
#include "documents/MediaPlayerDocumentWindowController.h"

#include <QAction>
#include <QAudioOutput>
#include <QMediaPlayer>

MediaPlayerDocument::MediaPlayerDocument(QObject *parent)
    : BaseDocument(parent)
{
    connect(this, &Document::didClose, this, &MediaPlayerDocument::releasePlayer);
}

MediaPlayerDocument::~MediaPlayerDocument()
{
    releasePlayer();
}

QStringList MediaPlayerDocument::readableTypes()
{
    return DocumentKinds::mediaTypes();
}

bool MediaPlayerDocument::readFromURL(const QUrl &url, const QString &, platform::Error *error)
{
    // Handed out in advance: it stands when no player results.
    platform::setError(error, platform::Error(QStringLiteral("NSOSStatusErrorDomain"), -4));
    releasePlayer();
    m_player = new QMediaPlayer(this);
    m_audioOutput = new QAudioOutput(this);
    m_player->setAudioOutput(m_audioOutput);
    // The file loads once the window has given the player its view (attachVideoOutput).
    m_mediaURL = url;
    return m_player != nullptr;
}

void MediaPlayerDocument::attachVideoOutput(QObject *output)
{
    if (!m_player)
        return;
    // The view goes in before the file: a view swapped into a player that already loads the file
    // races with its stream, and the first play can fail with "Internal data stream error.".
    m_player->setVideoOutput(output);
    if (m_player->source() != m_mediaURL)
        m_player->setSource(m_mediaURL);
}

bool MediaPlayerDocument::validateMenuItem(QAction *menuItem) const
{
    if (menuItem && menuItem->data().toInt() == UnavailableMenuItemTag)
        return false;
    return BaseDocument::validateMenuItem(menuItem);
}

void MediaPlayerDocument::makeWindowControllers()
{
    addWindowController(new MediaPlayerDocumentWindowController(this));
}

void MediaPlayerDocument::releasePlayer()
{
    if (m_player) {
        m_player->stop();
        m_player->setVideoOutput(nullptr);
        delete m_player.data();
    }
    delete m_audioOutput.data();
}
