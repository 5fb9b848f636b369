// One typeface of a family: the PostScript name handed to clients and the name the user sees.
#pragma once

#include "LHFontBrowserItem.h"

class LHFONTPICKERKIT_EXPORT LHFontNameObject : public LHFontBrowserItem
{
public:
    LHFontNameObject(const QString &fontPostscriptName, const QString &userDisplayName);

    QString fontPostscriptName() const { return _fontPostscriptName; }
    QString userDisplayName() const { return _userDisplayName; }

    // Equal when both name the same PostScript font.
    bool isEqual(const LHFontBrowserItem *other) const override;
    size_t hash() const override;
    QString description() const override;

private:
    const QString _fontPostscriptName;
    const QString _userDisplayName;
};
