/*
 * Holds one set of values for the whole process, with the defaults as member initialisers and one
 * mutex guarding them all. Getters return copies and setters replace a single value, each under
 * its own lock, so two reads in a row are not a joint snapshot. A change reaches whoever asks
 * later; code that already read the old value is not told.
 */
#include "newsletter/LHSubscribeToNewsletterSettings.h"

#include <QMutex>
#include <QMutexLocker>

namespace {

const char *const DefaultSignupPage = "https://www.penwickworks.com/newsletter/signup.html";
const char *const DefaultLookupEndpoint = "https://itunes.apple.com/lookup";
const char *const DefaultAffiliateToken = "q4Rz2m";
const char *const DefaultArtistIdentifier = "1016281540";

struct Values
{
    QUrl signupPage {QString::fromLatin1(DefaultSignupPage)};
    QUrl lookupEndpoint {QString::fromLatin1(DefaultLookupEndpoint)};
    QString affiliateToken {QString::fromLatin1(DefaultAffiliateToken)};
    QString artistIdentifier {QString::fromLatin1(DefaultArtistIdentifier)};
};

QMutex &mutex()
{
    // Built on first use, so the settings can be read even while other static objects are still
    // being constructed.
    static QMutex m;
    return m;
}

Values &values()
{
    // Touch this only with the mutex held. The mutex is not recursive, so code holding it must not
    // call the locking accessors.
    static Values v;
    return v;
}

} // namespace

QUrl LHSubscribeToNewsletterSettings::signupPageURL()
{
    QMutexLocker lock(&mutex());
    return values().signupPage;
}

void LHSubscribeToNewsletterSettings::setSignupPageURL(const QUrl &url)
{
    QMutexLocker lock(&mutex());
    values().signupPage = url;
}

QUrl LHSubscribeToNewsletterSettings::lookupEndpointURL()
{
    QMutexLocker lock(&mutex());
    return values().lookupEndpoint;
}

void LHSubscribeToNewsletterSettings::setLookupEndpointURL(const QUrl &url)
{
    QMutexLocker lock(&mutex());
    values().lookupEndpoint = url;
}

QString LHSubscribeToNewsletterSettings::affiliateToken()
{
    QMutexLocker lock(&mutex());
    return values().affiliateToken;
}

void LHSubscribeToNewsletterSettings::setAffiliateToken(const QString &token)
{
    QMutexLocker lock(&mutex());
    values().affiliateToken = token;
}

QString LHSubscribeToNewsletterSettings::artistIdentifier()
{
    QMutexLocker lock(&mutex());
    return values().artistIdentifier;
}

void LHSubscribeToNewsletterSettings::setArtistIdentifier(const QString &identifier)
{
    QMutexLocker lock(&mutex());
    values().artistIdentifier = identifier;
}

QStringList LHSubscribeToNewsletterSettings::builtInAppIdentifiersToExclude()
{
    // No setter changes the built-in lists, so they need no lock and reset leaves them alone.
    return {QStringLiteral("1016282811"), QStringLiteral("1104236542"),
            QStringLiteral("1148371720"), QStringLiteral("1290386955")};
}

QStringList LHSubscribeToNewsletterSettings::builtInHighPriorityAppIdentifiers()
{
    return {QStringLiteral("1436287304"), QStringLiteral("1278390149"),
            QStringLiteral("1501925517")};
}

void LHSubscribeToNewsletterSettings::reset()
{
    QMutexLocker lock(&mutex());
    // A fresh object carries every default, so a setting added with its initialiser is reset
    // without a change here.
    values() = Values {};
}
