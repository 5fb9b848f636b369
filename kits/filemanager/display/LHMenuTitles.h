// Menu titles made from file or application names: "&" is doubled, or Qt would take it for a
// mnemonic.
#pragma once

#include <QString>

inline QString escapedMenuTitle(QString title)
{
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
