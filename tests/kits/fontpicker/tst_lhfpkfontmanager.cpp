// The fonts as the picker reads them from fontconfig, over a private configuration of the DejaVu
// faces with one face renamed to another family.
#include "FontFixture.h"

#include "fontpicker/LHFPKFontManager.h"

#include <QFontInfo>
#include <QTest>

using Members = QList<LHFPKFontMember>;
// Makes the member list known to Qt's meta-type system, which QTest::addColumn and QFETCH rely on
// to carry it from a data row into the test.
Q_DECLARE_METATYPE(Members)

class TestLHFPKFontManager : public QObject
{
    Q_OBJECT

public:
    // QtTest calls initMain() before it creates the application object, so the private
    // configuration is in place before Qt loads its first font. On failure qFatal ends the run,
    // because the expectations below hold only for the private set of faces.
    static void initMain()
    {
        if (!fontfixture::usePrivateFonts())
            qFatal("the private font configuration could not be set up");
    }

private Q_SLOTS:
    void familiesByFirstNameSortedOnce();
    void membersOrderedByWeightWidthSlant_data();
    void membersOrderedByWeightWidthSlant();
    void fontWithName_data();
    void fontWithName();
    void defaultIsSansSerif();
};

// The whole list is compared, so a repeated family, an extra one or a changed order fails the
// test. DejaVu Sans has nine faces but may appear just once.
void TestLHFPKFontManager::familiesByFirstNameSortedOnce()
{
    // The condensed faces name "DejaVu Sans Condensed" second: no family of its own. The renamed
    // face makes a family; leaving it out is the picker's business.
    QCOMPARE(LHFPKFontManager::availableFontFamilies(),
             QStringList({QStringLiteral("DejaVu Math TeX Gyre"), QStringLiteral("DejaVu Sans"),
                          QStringLiteral("DejaVu Sans Mono"), QStringLiteral("DejaVu Serif"),
                          fontfixture::ExcludedFamily}));
}

// Rows give the members in the expected order: weight decides first, then width, then upright
// before slanted. So DejaVuSans-Oblique precedes DejaVuSansCondensed-Bold although it is wider,
// and among the bold faces the two condensed ones come before the two of normal width.
void TestLHFPKFontManager::membersOrderedByWeightWidthSlant_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<Members>("members");
    const auto m = [](const char *postscript, const char *style) {
        return LHFPKFontMember {QString::fromLatin1(postscript), QString::fromLatin1(style)};
    };
    QTest::newRow("DejaVu Sans, condensed faces included")
        << QStringLiteral("DejaVu Sans")
        << Members {m("DejaVuSans-ExtraLight", "ExtraLight"),
                    m("DejaVuSansCondensed", "Condensed"),
                    m("DejaVuSansCondensed-Oblique", "Condensed Oblique"),
                    m("DejaVuSans", "Book"),
                    m("DejaVuSans-Oblique", "Oblique"),
                    m("DejaVuSansCondensed-Bold", "Condensed Bold"),
                    m("DejaVuSansCondensed-BoldOblique", "Condensed Bold Oblique"),
                    m("DejaVuSans-Bold", "Bold"),
                    m("DejaVuSans-BoldOblique", "Bold Oblique")};
    // Seven faces: DejaVuSerif-Italic would stand after Book, but the renaming moved it to the
    // family of the next row.
    QTest::newRow("DejaVu Serif without its renamed face")
        << QStringLiteral("DejaVu Serif")
        << Members {m("DejaVuSerifCondensed", "Condensed"),
                    m("DejaVuSerifCondensed-Italic", "Condensed Italic"),
                    m("DejaVuSerif", "Book"),
                    m("DejaVuSerifCondensed-Bold", "Condensed Bold"),
                    m("DejaVuSerifCondensed-BoldItalic", "Condensed Bold Italic"),
                    m("DejaVuSerif-Bold", "Bold"),
                    m("DejaVuSerif-BoldItalic", "Bold Italic")};
    QTest::newRow("the renamed face's family")
        << fontfixture::ExcludedFamily << Members {m("DejaVuSerif-Italic", "Italic")};
    // The faces that carry this as their second name are listed under DejaVu Sans in the first
    // row; asking by the second name gives an empty list.
    QTest::newRow("a second family name is no family")
        << QStringLiteral("DejaVu Sans Condensed") << Members {};
    QTest::newRow("no such family") << QStringLiteral("Helvetica") << Members {};
}

void TestLHFPKFontManager::membersOrderedByWeightWidthSlant()
{
    QFETCH(QString, family);
    QFETCH(Members, members);
    QCOMPARE(LHFPKFontManager::availableMembersOfFontFamily(family), members);
}

// Rows with exists false leave the last three columns empty, since fontWithName() returns before
// it compares them.
void TestLHFPKFontManager::fontWithName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("style");
    // As font lists name the face: its full name.
    QTest::addColumn<QString>("displayName");
    QTest::newRow("bold") << QStringLiteral("DejaVuSans-Bold") << true
                          << QStringLiteral("DejaVu Sans") << QStringLiteral("Bold")
                          << QStringLiteral("DejaVu Sans Bold");
    // The style is Book, yet the display name leaves it out and equals the family name.
    QTest::newRow("the family's plain face, named by the family alone")
        << QStringLiteral("DejaVuSerif") << true << QStringLiteral("DejaVu Serif")
        << QStringLiteral("Book") << QStringLiteral("DejaVu Serif");
    QTest::newRow("condensed face of a family with a second name")
        << QStringLiteral("DejaVuSerifCondensed-BoldItalic") << true
        << QStringLiteral("DejaVu Serif") << QStringLiteral("Condensed Bold Italic")
        << QStringLiteral("DejaVu Serif Condensed Bold Italic");
    // The renaming touches the family alone: the display name still reads DejaVu Serif Italic.
    QTest::newRow("renamed face") << fontfixture::RenamedFace << true << fontfixture::ExcludedFamily
                                  << QStringLiteral("Italic")
                                  << QStringLiteral("DejaVu Serif Italic");
    QTest::newRow("another system's font")
        << QStringLiteral("Helvetica") << false << QString() << QString() << QString();
    // The lookup is case-sensitive, so this spelling of an existing face finds nothing.
    QTest::newRow("name in other case")
        << QStringLiteral("dejavusans-bold") << false << QString() << QString() << QString();
    QTest::newRow("empty") << QString() << false << QString() << QString() << QString();
}

void TestLHFPKFontManager::fontWithName()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QFETCH(QString, family);
    QFETCH(QString, style);
    QFETCH(QString, displayName);
    const std::optional<LHFPKFont> font = LHFPKFontManager::fontWithName(name, 19);
    // A failed QCOMPARE returns from the test, so the dereferences further down are reached only
    // with a font present.
    QCOMPARE(font.has_value(), exists);
    if (!exists)
        return;
    QCOMPARE(font->postscriptName, name);
    QCOMPARE(font->familyName, family);
    QCOMPARE(font->styleName, style);
    QCOMPARE(font->displayName, displayName);
    // What Qt draws with is that very face, at 19 pixels.
    const QFontInfo drawn(font->font());
    // QFontInfo describes the font Qt matched, not the one requested, so a silent fallback would
    // show here as another family or style.
    QCOMPARE(drawn.family(), family);
    QCOMPARE(drawn.styleName(), style);
    QCOMPARE(drawn.pixelSize(), 19);
}

void TestLHFPKFontManager::defaultIsSansSerif()
{
    // The default is a PostScript name, the form fontWithName() takes, and not the family name
    // "DejaVu Sans".
    QCOMPARE(LHFPKFontManager::defaultFontName(), QStringLiteral("DejaVuSans"));
}

QTEST_MAIN(TestLHFPKFontManager)
#include "tst_lhfpkfontmanager.moc"
