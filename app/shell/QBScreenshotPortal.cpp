/*
 * Asks the desktop portal for a picture over the session bus and hands the outcome to a
 * completion. One heap object stands for one request: it listens for the portal's Response signal,
 * makes the call, and follows the request to another path when the portal names one. The call's
 * own reply only says that the request was accepted; the picture or the refusal comes later in
 * response(). Each ending goes through finish(), which answers once and has the object deleted.
 */
#include "shell/QBScreenshotPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

namespace {

const QLatin1String PortalService("org.freedesktop.portal.Desktop");
const QLatin1String PortalPath("/org/freedesktop/portal/desktop");
const QLatin1String ScreenshotInterface("org.freedesktop.portal.Screenshot");
const QLatin1String RequestInterface("org.freedesktop.portal.Request");
// The user may take long to pick a window; the call itself answers at once.
constexpr int CallTimeoutMs = 30000;

} // namespace

QBScreenshotPortal::QBScreenshotPortal(Completion completion)
    : m_completion(std::move(completion))
{ }

void QBScreenshotPortal::takeScreenshot(bool interactive, Completion completion)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    auto *request = new QBScreenshotPortal(std::move(completion));
    // Without a bus the completion runs before this method returns.
    if (!bus.isConnected()) {
        request->finish(Outcome::Unavailable, {});
        return;
    }
    // The request's object path is known before the call, so that no answer is missed.
    const QString token = QStringLiteral("quillbox%1").arg(QRandomGenerator::global()->generate());
    // A bus name of ":1.42" becomes "1_42", and with the token "quillbox7" the path ends in
    // "request/1_42/quillbox7". The portal builds its path from handle_token, so the call below
    // must carry the same token.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    request->m_requestPath =
        QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    bus.connect(PortalService, request->m_requestPath, RequestInterface, QStringLiteral("Response"),
                request, SLOT(response(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(
        PortalService, PortalPath, ScreenshotInterface, QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap {{QStringLiteral("handle_token"), token},
                         {QStringLiteral("modal"), true},
                         {QStringLiteral("interactive"), interactive}};
    // As a child of the request the watcher goes with it, so its callback cannot run on a deleted
    // request.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, CallTimeoutMs), request);
    connect(watcher, &QDBusPendingCallWatcher::finished, request, [request, watcher] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            request->finish(Outcome::Unavailable, {});
            return;
        }
        // A portal of an older version answers with a path of its own choice.
        const QString path = reply.value().path();
        if (path != request->m_requestPath) {
            QDBusConnection::sessionBus().disconnect(PortalService, request->m_requestPath,
                                                     RequestInterface, QStringLiteral("Response"),
                                                     request, SLOT(response(uint, QVariantMap)));
            request->m_requestPath = path;
            QDBusConnection::sessionBus().connect(PortalService, path, RequestInterface,
                                                  QStringLiteral("Response"), request,
                                                  SLOT(response(uint, QVariantMap)));
        }
    });
}

void QBScreenshotPortal::response(uint response, const QVariantMap &results)
{
    // A missing "uri" gives an empty URL, which is not a local file and so counts as cancelled
    // even with response 0, the code for success.
    const QUrl file(results.value(QStringLiteral("uri")).toString());
    if (response == 0 && file.isLocalFile())
        finish(Outcome::Taken, file);
    else
        finish(Outcome::Cancelled, {});
}

void QBScreenshotPortal::finish(Outcome outcome, const QUrl &file)
{
    // An emptied completion marks a request that has already ended, so a late error or signal is
    // ignored.
    if (!m_completion)
        return;
    QDBusConnection::sessionBus().disconnect(PortalService, m_requestPath, RequestInterface,
                                             QStringLiteral("Response"), this,
                                             SLOT(response(uint, QVariantMap)));
    const Completion completion = std::exchange(m_completion, {});
    // This can run inside the object's own slot or the watcher's callback, so the deletion waits
    // for the event loop.
    deleteLater();
    completion(outcome, file);
}
