// One of the maker's applications as the store's lookup service describes it.
#pragma once

#include "lhsubscribetonewsletterkit_export.h"

#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <memory>

class LHSUBSCRIBETONEWSLETTERKIT_EXPORT LHAppInfoObject
{
public:
    explicit LHAppInfoObject(const QJsonObject &appDictionary);
    static std::shared_ptr<LHAppInfoObject>
    appInfoObjectFromJSONAppDictionary(const QJsonObject &appDictionary);

    QString appName() const;
    void setAppName(const QString &name);
    QUrl iconImageURL() const;
    void setIconImageURL(const QUrl &url);
    QUrl appStoreLinkURL() const;
    void setAppStoreLinkURL(const QUrl &url);
    // The digits of "trackId"; null when the key is absent.
    QString appID() const { return _appID; }

private:
    mutable QMutex m_mutex;
    QString _appName;
    QUrl _iconImageURL;
    QUrl _appStoreLinkURL;
    QString _appID;
};
