// Where URLs handed to the program by other programs go: one handler at a time, registered by
// whoever listens for them; a later registration replaces an earlier one. Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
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
    // Hands the URL to the handler; false when nobody listens. `text` is the URL as the sender
    // wrote it (QUrl lowers a scheme's letters); empty means the URL's own text.
    bool handleGetURLEvent(const QUrl &url, const QString &text = QString());
    // While a handler runs: the URL's text as it was sent.
    QString currentEventText() const { return m_currentText; }

private:
    Handler m_handler;
    QPointer<QObject> m_owner;
    bool m_hasOwner = false;
    QString m_currentText;
};
