/*
 * Holds the two names of one typeface and compares by one: isEqual and hash both leave the display
 * name out, so equal objects hash alike.
 */
#include "LHFontNameObject.h"

#include <QHashFunctions>

LHFontNameObject::LHFontNameObject(const QString &fontPostscriptName,
                                   const QString &userDisplayName)
    : _fontPostscriptName(fontPostscriptName)
    , _userDisplayName(userDisplayName)
{ }

bool LHFontNameObject::isEqual(const LHFontBrowserItem *other) const
{
    if (other == this)
        return true;
    // The cast gives null for a null pointer or another kind of item, which then compares unequal.
    const auto *name = dynamic_cast<const LHFontNameObject *>(other);
    return name && name->_fontPostscriptName == _fontPostscriptName;
}

size_t LHFontNameObject::hash() const
{
    return qHash(_fontPostscriptName);
}

QString LHFontNameObject::description() const
{
    return QStringLiteral("Postscript name: %1\nDisplay Name: %2")
        .arg(_fontPostscriptName, _userDisplayName);
}
