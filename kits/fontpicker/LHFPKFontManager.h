// The fonts the picker offers, as fontconfig knows them: families by their first family name,
// the faces of a family, and a face found by its PostScript name. Every answer is read afresh
// from fontconfig's current configuration. Main thread only.
#pragma once

#include "lhfontpickerkit_export.h"

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One face of an installed family at a size. The size is in points, which are logical pixels.
struct LHFONTPICKERKIT_EXPORT LHFPKFont
{
    QString postscriptName;
    QString familyName;
    QString styleName;
    qreal pointSize = 12;
    // The face's full name as font lists show it ("DejaVu Serif", "DejaVu Serif Bold"); the
    // family and style when the face names none.
    QString displayName;
    // Where the face stands among its family's, on fontconfig's scales (regular 80, normal
    // width 100, roman 0).
    double weight = 80;
    double width = 100;
    double slant = 0;

    // The face as Qt draws it: its family with its style, at the size in pixels.
    QFont font() const;
};

// One member of a family: its PostScript name and the name the user sees, its style.
struct LHFONTPICKERKIT_EXPORT LHFPKFontMember
{
    QString postscriptName;
    QString displayName;

    bool operator==(const LHFPKFontMember &other) const = default;
};

class LHFONTPICKERKIT_EXPORT LHFPKFontManager
{
public:
    // Every family with at least one face that has a PostScript name, sorted as font dialogs
    // list them (case-insensitively).
    static QStringList availableFontFamilies();

    // The faces whose first family name is `family`, each PostScript name once, ordered by
    // weight, width and slant.
    static QList<LHFPKFontMember> availableMembersOfFontFamily(const QString &family);

    // The installed face of that PostScript name, or none.
    static std::optional<LHFPKFont> fontWithName(const QString &postscriptName, qreal pointSize);

    // The PostScript name of the face fontconfig gives for "sans-serif"; empty when it gives
    // none that has one.
    static QString defaultFontName();
};
