/*
 * Copies four values out of the store's JSON dictionary; a missing key leaves its value empty. The
 * name and the two addresses can change later, so their accessors pass m_mutex to the locked
 * helpers, while the identifier is set only during construction and read without the lock.
 */
#include "newsletter/LHAppInfoObject.h"

#include "platform/runtime/LockedValue.h"

#include <QJsonValue>

LHAppInfoObject::LHAppInfoObject(const QJsonObject &appDictionary)
    : _appName(appDictionary.value(QLatin1String("trackName")).toString())
    , _iconImageURL(appDictionary.value(QLatin1String("artworkUrl512")).toString())
    , _appStoreLinkURL(appDictionary.value(QLatin1String("trackViewUrl")).toString())
{
    const QJsonValue trackId = appDictionary.value(QLatin1String("trackId"));
    // Identifiers are large integers: written as a double they would come out in exponent form.
    if (trackId.isDouble()) {
        // -1 marks a value that is no qint64. Those and negative numbers take the double path,
        // written without decimals: 12.7 gives "13".
        const qint64 integer = trackId.toInteger(-1);
        _appID =
            integer >= 0 ? QString::number(integer) : QString::number(trackId.toDouble(), 'f', 0);
    } else if (trackId.isString()) {
        // A string is kept as it is; any other type leaves _appID null.
        _appID = trackId.toString();
    }
}

std::shared_ptr<LHAppInfoObject>
LHAppInfoObject::appInfoObjectFromJSONAppDictionary(const QJsonObject &appDictionary)
{
    return std::make_shared<LHAppInfoObject>(appDictionary);
}

QString LHAppInfoObject::appName() const
{
    return platform::readLocked(m_mutex, _appName);
}

void LHAppInfoObject::setAppName(const QString &name)
{
    platform::writeLocked(m_mutex, _appName, name);
}

QUrl LHAppInfoObject::iconImageURL() const
{
    return platform::readLocked(m_mutex, _iconImageURL);
}

void LHAppInfoObject::setIconImageURL(const QUrl &url)
{
    platform::writeLocked(m_mutex, _iconImageURL, url);
}

QUrl LHAppInfoObject::appStoreLinkURL() const
{
    return platform::readLocked(m_mutex, _appStoreLinkURL);
}

void LHAppInfoObject::setAppStoreLinkURL(const QUrl &url)
{
    platform::writeLocked(m_mutex, _appStoreLinkURL, url);
}
