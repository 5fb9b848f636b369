#include "LHFPKFontManager.h"

#include <fontconfig/fontconfig.h>

#include <QSet>

#include <algorithm>
#include <memory>
#include <tuple>

namespace {

struct PatternDeleter
{
    void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetDeleter
{
    void operator()(FcObjectSet *set) const { FcObjectSetDestroy(set); }
};
struct FontSetDeleter
{
    void operator()(FcFontSet *set) const { FcFontSetDestroy(set); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

// fontconfig reads its configuration once; make sure it has been read before asking.
bool ensureFontconfig()
{
    static const bool ready = FcInit() == FcTrue;
    return ready;
}

QString stringOf(FcPattern *pattern, const char *object, int index = 0)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(value));
}

double numberOf(FcPattern *pattern, const char *object, double fallback)
{
    double value = 0;
    if (FcPatternGetDouble(pattern, object, 0, &value) == FcResultMatch)
        return value;
    int integer = 0;
    if (FcPatternGetInteger(pattern, object, 0, &integer) == FcResultMatch)
        return integer;
    return fallback;
}

// The faces that match `pattern`, with the facts the picker reads.
FontSetPtr listFaces(FcPattern *pattern)
{
    if (!ensureFontconfig())
        return {};
    ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_FULLNAME,
                                          FC_WEIGHT, FC_WIDTH, FC_SLANT, nullptr));
    return FontSetPtr(FcFontList(nullptr, pattern, objects.get()));
}

LHFPKFont fontOf(FcPattern *face, qreal pointSize)
{
    LHFPKFont font {stringOf(face, FC_POSTSCRIPT_NAME),
                    stringOf(face, FC_FAMILY),
                    stringOf(face, FC_STYLE),
                    pointSize,
                    stringOf(face, FC_FULLNAME),
                    numberOf(face, FC_WEIGHT, FC_WEIGHT_REGULAR),
                    numberOf(face, FC_WIDTH, FC_WIDTH_NORMAL),
                    numberOf(face, FC_SLANT, FC_SLANT_ROMAN)};
    if (font.displayName.isEmpty())
        font.displayName =
            QStringList {font.familyName, font.styleName}.join(QLatin1Char(' ')).trimmed();
    return font;
}

} // namespace

QFont LHFPKFont::font() const
{
    QFont font(familyName);
    font.setStyleName(styleName);
    font.setPixelSize(qMax(1, qRound(pointSize)));
    return font;
}

QStringList LHFPKFontManager::availableFontFamilies()
{
    PatternPtr all(FcPatternCreate());
    const FontSetPtr faces = listFaces(all.get());
    if (!faces)
        return {};
    QSet<QString> seen;
    QStringList families;
    for (int i = 0; i < faces->nfont; ++i) {
        FcPattern *face = faces->fonts[i];
        const QString family = stringOf(face, FC_FAMILY);
        if (family.isEmpty() || stringOf(face, FC_POSTSCRIPT_NAME).isEmpty())
            continue;
        if (!seen.contains(family)) {
            seen.insert(family);
            families.append(family);
        }
    }
    std::sort(families.begin(), families.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    return families;
}

QList<LHFPKFontMember> LHFPKFontManager::availableMembersOfFontFamily(const QString &family)
{
    const QByteArray name = family.toUtf8();
    PatternPtr pattern(FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, name.constData(), nullptr));
    const FontSetPtr faces = listFaces(pattern.get());
    if (!faces)
        return {};
    struct Face
    {
        LHFPKFontMember member;
        double weight, width, slant;
    };
    QList<Face> found;
    QSet<QString> seen;
    for (int i = 0; i < faces->nfont; ++i) {
        FcPattern *face = faces->fonts[i];
        // A face also answers to its later family names; it belongs to its first.
        if (stringOf(face, FC_FAMILY) != family)
            continue;
        const QString postscriptName = stringOf(face, FC_POSTSCRIPT_NAME);
        if (postscriptName.isEmpty() || seen.contains(postscriptName))
            continue;
        seen.insert(postscriptName);
        found.append({{postscriptName, stringOf(face, FC_STYLE)},
                      numberOf(face, FC_WEIGHT, FC_WEIGHT_REGULAR),
                      numberOf(face, FC_WIDTH, FC_WIDTH_NORMAL),
                      numberOf(face, FC_SLANT, FC_SLANT_ROMAN)});
    }
    std::stable_sort(found.begin(), found.end(), [](const Face &a, const Face &b) {
        return std::tie(a.weight, a.width, a.slant, a.member.postscriptName) <
            std::tie(b.weight, b.width, b.slant, b.member.postscriptName);
    });
    QList<LHFPKFontMember> members;
    members.reserve(found.size());
    for (const Face &face : std::as_const(found))
        members.append(face.member);
    return members;
}

std::optional<LHFPKFont> LHFPKFontManager::fontWithName(const QString &postscriptName,
                                                        qreal pointSize)
{
    if (postscriptName.isEmpty())
        return std::nullopt;
    const QByteArray name = postscriptName.toUtf8();
    PatternPtr pattern(
        FcPatternBuild(nullptr, FC_POSTSCRIPT_NAME, FcTypeString, name.constData(), nullptr));
    const FontSetPtr faces = listFaces(pattern.get());
    if (!faces)
        return std::nullopt;
    for (int i = 0; i < faces->nfont; ++i) {
        // fontconfig compares PostScript names loosely (case, spaces); a name is a name.
        if (stringOf(faces->fonts[i], FC_POSTSCRIPT_NAME) == postscriptName)
            return fontOf(faces->fonts[i], pointSize);
    }
    return std::nullopt;
}

QString LHFPKFontManager::defaultFontName()
{
    if (!ensureFontconfig())
        return {};
    // Built, not parsed: in fontconfig's name syntax a hyphen starts the size.
    PatternPtr pattern(FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, "sans-serif", nullptr));
    if (!pattern)
        return {};
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        return {};
    return stringOf(match.get(), FC_POSTSCRIPT_NAME);
}
