/*
 * Fetches an address into memory under three limits: which addresses may be contacted, how long a
 * transfer may stall and how large the body may grow. download() checks the address and each
 * redirect target, and its handlers abort the reply when a limit is broken. Success, failure and
 * abort meet in the finished handler, which reports the result; an address refused at the start is
 * reported through the event loop instead.
 */
#include "newsletter/LHNewsletterNetwork.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <atomic>
#include <memory>

namespace lhstn {

namespace {

std::atomic<bool> loopbackHttpAllowed {false};

platform::Error makeError(ErrorCode code, const QString &description)
{
    return platform::Error(QString::fromLatin1(ErrorDomain), code, description);
}

} // namespace

bool isOpenableAddress(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

bool isAllowedAddress(const QUrl &url)
{
    if (isOpenableAddress(url))
        return true;
    return loopbackHttpAllowed.load() && url.isValid() && url.scheme() == QLatin1String("http") &&
        QHostAddress(url.host()) == QHostAddress(QHostAddress::LocalHost);
}

void setLoopbackHttpAllowedForTesting(bool allowed)
{
    loopbackHttpAllowed.store(allowed);
}

QNetworkAccessManager *networkAccessManager()
{
    // Made on first use, on the main thread; it goes with the application.
    static QPointer<QNetworkAccessManager> manager;
    // The application object owns the manager; QPointer turns null when it is destroyed, so a
    // later application object gets a new one.
    if (!manager)
        manager = new QNetworkAccessManager(QCoreApplication::instance());
    return manager;
}

void download(QNetworkAccessManager *manager, const QUrl &url, qint64 maxBytes,
              std::chrono::milliseconds timeout, QObject *context, DownloadCompletion completion)
{
    if (!isAllowedAddress(url)) {
        QPointer<QObject> guard(context);
        // Never inline, as for a real download.
        QMetaObject::invokeMethod(
            context,
            [guard, completion, url] {
                if (guard)
                    completion(
                        {},
                        makeError(InsecureAddressError,
                                  QCoreApplication::translate("LHSubscribeToNewsletterKit",
                                                              "The address is not secure.")));
            },
            Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(int(timeout.count()));
    // Holds a redirect until redirectAllowed() is emitted, so nothing is requested from a target
    // that has not been checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = manager->get(request);
    auto tooLarge = std::make_shared<bool>(false);
    auto refuseIfLarger = [reply, tooLarge, maxBytes](qint64 bytes) {
        // A body of exactly maxBytes passes. The flag is set before abort(), which emits
        // finished() at once, and keeps a second report from aborting again.
        if (bytes > maxBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (isAllowedAddress(target))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    // A declared length refuses the body before it arrives; the progress handler below covers a
    // length that is absent or too small.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuseIfLarger] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            refuseIfLarger(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [refuseIfLarger](qint64 received, qint64) { refuseIfLarger(received); });
    QPointer<QObject> guard(context);
    // The reply itself is the receiver, not the context, so it is deleted even when the context is
    // gone.
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [reply, tooLarge, guard, completion, maxBytes] {
            reply->deleteLater();
            if (!guard)
                return;
            // Tested before the error, since an abort for size also sets one and would come out as
            // a transfer error.
            if (*tooLarge || reply->bytesAvailable() > maxBytes) {
                completion({},
                           makeError(ResponseTooLargeError,
                                     QCoreApplication::translate("LHSubscribeToNewsletterKit",
                                                                 "The response is too large.")));
                return;
            }
            if (reply->error() != QNetworkReply::NoError) {
                completion({}, makeError(TransferError, reply->errorString()));
                return;
            }
            completion(reply->readAll(), {});
        });
}

} // namespace lhstn
