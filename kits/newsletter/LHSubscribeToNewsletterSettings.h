// The kit's settings: where the sign-up page and the store's lookup service are, whom to look
// up, and the identifiers the list always leaves out or puts first. The program may change them
// before it makes a window; the built-in values are the defaults.
#pragma once

#include "lhsubscribetonewsletterkit_export.h"

#include <QString>
#include <QStringList>
#include <QUrl>

class LHSUBSCRIBETONEWSLETTERKIT_EXPORT LHSubscribeToNewsletterSettings
{
public:
    static QUrl signupPageURL();
    static void setSignupPageURL(const QUrl &url);

    static QUrl lookupEndpointURL();
    static void setLookupEndpointURL(const QUrl &url);

    // Sent as the "at" query value.
    static QString affiliateToken();
    static void setAffiliateToken(const QString &token);

    // Sent as the "id" query value.
    static QString artistIdentifier();
    static void setArtistIdentifier(const QString &identifier);

    static QStringList builtInAppIdentifiersToExclude();
    static QStringList builtInHighPriorityAppIdentifiers();

    // Puts every setting back to its built-in value.
    static void reset();
};
