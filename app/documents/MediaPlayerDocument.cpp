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
    m_player->setSource(url);
    return m_player != nullptr;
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
