// Asks the store's lookup service once for the maker's catalogue and keeps its desktop
// applications.
#pragma once

#include "lhsubscribetonewsletterkit_export.h"

#include "newsletter/LHAppInfoObject.h"
#include "platform/runtime/Error.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

class LHSUBSCRIBETONEWSLETTERKIT_EXPORT LHSubscribeToNewsletterMoreAppsFetcher : public QObject
{
public:
    using AppList = QList<std::shared_ptr<LHAppInfoObject>>;
    // No list when the request failed; an empty one when the answer held no desktop application.
    using CompletionBlock =
        std::function<void(const std::optional<AppList> &apps, const platform::Error &error)>;

    static constexpr qint64 MaximumResponseSize = 5 * 1024 * 1024;

    explicit LHSubscribeToNewsletterMoreAppsFetcher(QObject *parent = nullptr);
    ~LHSubscribeToNewsletterMoreAppsFetcher() override;

    CompletionBlock completionBlock() const { return m_completionBlock; }
    void setCompletionBlock(CompletionBlock block) { m_completionBlock = std::move(block); }

    // Calls `block` once, on the main thread.
    void fetchAppsWithCompletionBlock(CompletionBlock block);

    // The lookup address from the kit's settings.
    static QUrl lookupURL();
    // The desktop applications of a lookup answer, in its order; empty when it is not JSON.
    static AppList appsFromJSONData(const QByteArray &data);

private:
    CompletionBlock m_completionBlock;
    QNetworkAccessManager *m_manager = nullptr;
};
