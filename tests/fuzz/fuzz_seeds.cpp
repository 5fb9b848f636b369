// Writes the starting corpus of the fuzz targets: valid property lists in both forms and valid
// keyed archives. Usage: fuzz_seeds <folder>; makes <folder>/<target>/ with one file per seed.
#include "FuzzArchivables.h"
#include "filemanager/browser/LHSidebarFavoritesStoredList_p.h"
#include "platform/archives/PropertyList.h"
#include "platform/files/Bookmark.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <limits>

using namespace platform;

namespace {

// Builds small sample inputs in memory and writes them as numbered files, one folder for each fuzz
// target. The run goes through property lists, keyed archives, stored favourites and rich text in
// turn, and the numbering restarts at 0 for each folder. All files pass through writeSeed, and the
// first failure ends the run with status 1, leaving the files written before it in place. The date
// made for the property lists is used again in the archived view state.
bool writeSeed(const QString &folder, int number, const QByteArray &data)
{
    // Numbers are padded to three digits, so 7 gives seed-007.
    QFile file(QStringLiteral("%1/seed-%2").arg(folder).arg(number, 3, 10, QLatin1Char('0')));
    // The order of the tests matters: empty data fails before the file is opened, so an encoder
    // that returned nothing leaves no empty seed behind. Comparing the count catches a short
    // write.
    return !data.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

int main(int argc, char **argv)
{
    // Wrong usage returns 2, which a calling script can tell from the 1 of a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    const QString base = QString::fromLocal8Bit(argv[1]);
    const QString lists = base + QStringLiteral("/fuzz_propertylist");
    const QString archives = base + QStringLiteral("/fuzz_keyedarchive");
    const QString favorites = base + QStringLiteral("/fuzz_favorites");
    // mkpath also succeeds for a folder that exists, so the program can run again over an older
    // corpus; files with the same number are overwritten.
    if (!QDir().mkpath(lists) || !QDir().mkpath(archives) || !QDir().mkpath(favorites))
        return 1;

    // The text is in UTC and has half a second in it; Qt::ISODateWithMs keeps that fraction when
    // parsing.
    const QDateTime date =
        QDateTime::fromString(QStringLiteral("1999-12-31T23:59:59.500Z"), Qt::ISODateWithMs);
    // The roots are a map, a list and bare scalars, so the reader meets more than containers at
    // the top level. Integers are spelled as qint64 because a plain literal would make the
    // QVariant hold an int. The byte array states its length because it begins with a zero byte,
    // where a C string would end.
    const QList<QVariant> values {
        QVariantMap {
            {QStringLiteral("DefaultColumnWidthsInColumnView"), 130.0},
            {QStringLiteral("ShowHiddenFiles"), true},
            {QStringLiteral("Name"), QStringLiteral("Grüße 🌍 <&>")},
            {QStringLiteral("Negative"), qint64(-42)},
            {QStringLiteral("Big"), std::numeric_limits<qint64>::max()},
            {QStringLiteral("Data"), QByteArray("\0\1\2\3", 4)},
            {QStringLiteral("Date"), date},
            {QStringLiteral("List"),
             QVariantList {qint64(1), 2.5, QStringLiteral("three"), false,
                           QVariantMap {{QStringLiteral("nested"), QVariantList {}}}}},
        },
        QVariantList {QStringLiteral("a"), QStringLiteral("b"), QVariantList {QVariantList {}}},
        QStringLiteral("just a string"),
        qint64(std::numeric_limits<qint64>::min()),
        std::nan(""),
        date,
    };
    int number = 0;
    for (const QVariant &value : values) {
        // Each value takes two numbers, XML first: the first value gives seed-000 and seed-001,
        // the sixth and last seed-010 and seed-011.
        for (auto format : {PropertyList::Format::Xml, PropertyList::Format::Binary}) {
            if (!writeSeed(lists, number++, PropertyList::toData(value, format)))
                return 1;
        }
    }

    fuzz::ViewState state;
    state.viewType = 2;
    state.iconSize = 96;
    state.visibleRect = QRectF(0, -20, 640, 480.5);
    state.saved = date;
    // The view state carries these bytes without resolving them, so they need not be a real
    // bookmark.
    state.bookmark = QByteArray("bookmark");
    state.selection = {QStringLiteral("file:///home/u/a"), QStringLiteral("file:///home/u/b/")};
    state.extra = {{QStringLiteral("zoom"), 1.25}};
    state.folder = QUrl::fromLocalFile(QStringLiteral("/home/u/"));
    // This list must not be empty, because its first record is also archived as a root object
    // below.
    state.columns = {{QUrl::fromLocalFile(QStringLiteral("/home/u/")), 130},
                     {QUrl::fromLocalFile(QStringLiteral("/home/u/b/")), 222.5}};
    state.favourites = {QUrl::fromLocalFile(QStringLiteral("/home/u/Documents/")),
                        QUrl::fromLocalFile(QStringLiteral("/tmp/"))};
    number = 0;
    // Three different root objects, a view state, a single column record and a URL, matching
    // shapes the keyed-archive target tries to decode from the root key.
    for (const QByteArray &archive :
         {KeyedArchiver::archivedDataWithRootObject(state),
          KeyedArchiver::archivedDataWithRootObject(state.columns.first()),
          KeyedArchiver::archivedDataWithRootObject(
              QUrl::fromLocalFile(QStringLiteral("/home/u/Pictures/")))}) {
        if (!writeSeed(archives, number++, archive))
            return 1;
    }

    // Stored favourites: folders that exist here, one without a bookmark, and none at all.
    const QByteArray tmp = Bookmark::bookmarkDataForURL(QUrl::fromLocalFile(QDir::tempPath()));
    const QByteArray root = Bookmark::bookmarkDataForURL(QUrl::fromLocalFile(QStringLiteral("/")));
    number = 0;
    // The empty byte array sits between two bookmarks, so reading has to get past it to reach the
    // last entry. The empty list must still archive to some bytes, since writeSeed refuses empty
    // data.
    for (const QByteArray &archive : {lhfmk_archivedFavoritesList({{tmp}, {QByteArray()}, {root}}),
                                      lhfmk_archivedFavoritesList({{QByteArray("not a bookmark")}}),
                                      lhfmk_archivedFavoritesList({})}) {
        if (!writeSeed(favorites, number++, archive))
            return 1;
    }

    // Rich text: attributes, escapes, Unicode, skipped destinations and nesting.
    const QString rtf = base + QStringLiteral("/fuzz_rtfreader");
    if (!QDir().mkpath(rtf))
        return 1;
    number = 0;
    // Adjacent literals without a comma join into one seed, so a comma left out merges two
    // documents. The eight seeds become 000 to 007, and the last one leaves its groups open on
    // purpose.
    for (const char *seed :
         {"{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}Plain \\b Bold\\b0  \\i it\\i0\\par next}",
          "{\\rtf1\\uc1 caf\\'e9 \\u8364? {\\*\\generator x;}{\\pict 0102}\\tab end}",
          "{\\rtf1{{{{{deep}}}}}\\ul under\\ulnone\\line \\{braces\\}}",
          "{\\rtf1 a{\\*\\shppict{\\pict\\pngblip\\picw1\\pich1 "
          "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478"
          "9c63f8cfc0000003010100c9fe92ef0000000049454e44ae426082}}b}",
          "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset128 Mincho;}{\\f1\\fcharset204 A;}}"
          "{\\colortbl;\\red1\\green2\\blue3;}\\paperw12240\\margl1440\\viewscale150\\readonlydoc1"
          "{\\*\\background{\\shp{\\*\\shpinst{\\sp{\\sn fillColor}{\\sv 255}}}}}"
          "\\pard\\qc\\fi-360\\li720\\sa120\\f0\\fs28\\cf1\\highlight1\\strike\\super "
          "\\'82\\'a0\\f1\\'c4{\\field{\\*\\fldinst{HYPERLINK \"https://a.test/\"}}{\\fldrslt l}}"
          "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}{\\footnote n}{\\header h}"
          "{{\\NeXTGraphic ../x.png \\width20 \\height20}\\uc0\\u-4 }\\par}",
          // Tables: cells with paragraphs and merges, rows with more cells than the row
          // definition gives widths for, nested rows, and a row the text ends in.
          "{\\rtf1 a\\par\\trowd\\clmgf\\cellx1000\\clmrg\\cellx2000\\cellx3000\\intbl x\\par "
          "y\\cell\\cell z\\cell\\row\\trowd\\clvmgf\\cellx1000\\cellx2000\\intbl v\\cell w\\cell"
          "\\row\\trowd\\clvmrg\\cellx1000\\cellx2000\\intbl\\cell u\\cell\\row\\pard b\\par}",
          "{\\rtf1\\intbl a\\cell\\cellx1000 b\\cell\\row c\\cell d\\cell e\\cell f\\row\\intbl"
          "\\row\\row}",
          "{\\rtf1\\intbl a\\nestcell b\\nestcell\\nestrow c\\cell\\row\\trowd\\cellx900\\intbl "
          "{\\b d\\cell e"}) {
        // The length comes from the terminating zero, so these seeds cannot contain a zero byte.
        if (!writeSeed(rtf, number++, QByteArray(seed)))
            return 1;
    }
    // A long table, so that reading one row costs the same at its end as at its start.
    QByteArray longTable = "{\\rtf1 ";
    // The first cell holds the row number, 0 to 1999, which makes the rows distinct. The group
    // opened before the loop is closed by the brace added when the seed is written.
    for (int row = 0; row < 2000; ++row)
        longTable += "\\trowd\\cellx1000\\cellx2000\\intbl " + QByteArray::number(row) +
            "\\cell x\\cell\\row\n";
    if (!writeSeed(rtf, number++, longTable + "}"))
        return 1;
    return 0;
}
