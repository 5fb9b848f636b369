/*
 * Builds the lookup address from the settings, downloads the answer under a size and time limit,
 * and turns its JSON into application objects. A fetch stores the caller's block in the fetcher;
 * when the download ends, that block gets either the list or the error. Address building and
 * parsing are static and keep no state, so both work without a fetch.
 */
#include "newsletter/LHSubscribeToNewsletterMoreAppsFetcher.h"

#include "newsletter/LHNewsletterNetwork.h"
#include "newsletter/LHSubscribeToNewsletterSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrlQuery>

using namespace std::chrono_literals;

LHSubscribeToNewsletterMoreAppsFetcher::LHSubscribeToNewsletterMoreAppsFetcher(QObject *parent)
    : QObject(parent)
    , m_manager(lhstn::networkAccessManager())
{ }

LHSubscribeToNewsletterMoreAppsFetcher::~LHSubscribeToNewsletterMoreAppsFetcher() = default;

QUrl LHSubscribeToNewsletterMoreAppsFetcher::lookupURL()
{
    QUrl url = LHSubscribeToNewsletterSettings::lookupEndpointURL();
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("at"), LHSubscribeToNewsletterSettings::affiliateToken());
    query.addQueryItem(QStringLiteral("id"), LHSubscribeToNewsletterSettings::artistIdentifier());
    query.addQueryItem(QStringLiteral("entity"), QStringLiteral("software"));
    query.addQueryItem(QStringLiteral("country"), QStringLiteral("US"));
    // Replaces the whole query, so one already present in the configured endpoint is lost.
    url.setQuery(query);
    return url;
}

LHSubscribeToNewsletterMoreAppsFetcher::AppList
LHSubscribeToNewsletterMoreAppsFetcher::appsFromJSONData(const QByteArray &data)
{
    AppList apps;
    const QJsonArray results =
        QJsonDocument::fromJson(data).object().value(QLatin1String("results")).toArray();
    // Data that is not JSON, or has no results array, arrives here as an empty array, so the
    // caller gets an empty list and not an error.
    for (const QJsonValue &element : results) {
        const QJsonObject app = element.toObject();
        if (app.value(QLatin1String("wrapperType")).toString() == QLatin1String("software") &&
            app.value(QLatin1String("kind")).toString() == QLatin1String("mac-software"))
            apps.append(LHAppInfoObject::appInfoObjectFromJSONAppDictionary(app));
    }
    return apps;
}

void LHSubscribeToNewsletterMoreAppsFetcher::fetchAppsWithCompletionBlock(CompletionBlock block)
{
    setCompletionBlock(std::move(block));
    lhstn::download(m_manager, lookupURL(), MaximumResponseSize, 30s, this,
                    [this](const QByteArray &data, const platform::Error &error) {
                        // Copied first, because the block may store another one while it runs,
                        // which would destroy the function being executed.
                        const CompletionBlock completion = m_completionBlock;
                        if (!completion)
                            return;
                        if (error)
                            completion(std::nullopt, error);
                        else
                            completion(appsFromJSONData(data), {});
                    });
}
