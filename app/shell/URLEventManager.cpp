/*
 * Keeps one URL handler and runs it with the event's text readable meanwhile.
 */
#include "shell/URLEventManager.h"

URLEventManager &URLEventManager::sharedManager()
{
    static URLEventManager manager;
    return manager;
}

void URLEventManager::setGetURLEventHandler(Handler handler, QObject *owner)
{
    m_handler = std::move(handler);
    m_owner = owner;
    m_hasOwner = owner != nullptr;
}

void URLEventManager::removeGetURLEventHandler()
{
    m_handler = nullptr;
    m_owner = nullptr;
    m_hasOwner = false;
}

bool URLEventManager::handleGetURLEvent(const QUrl &url, const QString &text)
{
    // The QPointer clears itself when the owner is destroyed; the flag tells that from a handler
    // registered without one.
    if (m_hasOwner && !m_owner)
        removeGetURLEventHandler();
    if (!m_handler)
        return false;
    // A copy: the handler may register another one while it runs.
    const Handler handler = m_handler;
    // Put back afterwards, so an event handled within another leaves the outer one's text intact.
    const QString previousText = m_currentText;
    m_currentText = text.isEmpty() ? url.toString(QUrl::FullyEncoded) : text;
    handler(url);
    m_currentText = previousText;
    return true;
}
