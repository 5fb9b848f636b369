// Where URLs handed to the program by other programs go: one handler at a time, registered by
// whoever listens for them; a later registration replaces an earlier one. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class URLEventManager
{
public:
    using Handler = std::function<void(const QUrl &url)>;

    static URLEventManager &sharedManager();

    // With an owner, the handler goes away with it.
    void setGetURLEventHandler(Handler handler, QObject *owner = nullptr);
    void removeGetURLEventHandler();
    // Hands the URL to the handler; false when nobody listens.
    bool handleGetURLEvent(const QUrl &url);

private:
    Handler m_handler;
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
};
