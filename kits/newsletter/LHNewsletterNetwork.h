// Downloads of outside data for the kit: HTTPS only, a transfer timeout, a size limit and no
// redirect to an address that is not allowed. Addresses taken from downloaded data go through
// the same check before anything is fetched or opened.
#pragma once

#include "lhsubscribetonewsletterkit_export.h"

#include "platform/runtime/Error.h"

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <functional>

class QNetworkAccessManager;
class QObject;

namespace lhstn {

inline constexpr const char *ErrorDomain = "LHSubscribeToNewsletterKitErrorDomain";
enum ErrorCode { InsecureAddressError = 1, ResponseTooLargeError = 2, TransferError = 3 };

// https with a host; plain http to 127.0.0.1 as well while the test hook is on.
LHSUBSCRIBETONEWSLETTERKIT_EXPORT bool isAllowedAddress(const QUrl &url);
// A browser may open only https pages with a host; the test hook does not widen this.
LHSUBSCRIBETONEWSLETTERKIT_EXPORT bool isOpenableAddress(const QUrl &url);
// For tests serving pages from the loopback address.
LHSUBSCRIBETONEWSLETTERKIT_EXPORT void setLoopbackHttpAllowedForTesting(bool allowed);

// The kit's one network access manager of the main thread.
LHSUBSCRIBETONEWSLETTERKIT_EXPORT QNetworkAccessManager *networkAccessManager();

using DownloadCompletion =
    std::function<void(const QByteArray &data, const platform::Error &error)>;

// Fetches `url` into memory and calls `completion` once on the main thread, unless `context` was
// destroyed first. A body past `maxBytes` is refused as soon as it is known to be too large.
LHSUBSCRIBETONEWSLETTERKIT_EXPORT void download(QNetworkAccessManager *manager, const QUrl &url,
                                                qint64 maxBytes, std::chrono::milliseconds timeout,
                                                QObject *context, DownloadCompletion completion);

} // namespace lhstn
