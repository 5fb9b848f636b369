// Rich text of about 5 MB (styled paragraphs, a table every hundred paragraphs, a few pictures):
// reading it into a document against setPlainText of the same bytes, and writing that document
// against toHtml of it. Also one table of 20,000 rows read against setHtml of the same table.
#include "BenchUtil.h"

#include "platform/text/RichTextCodec.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QTextDocument>

#include <cstdio>

namespace {

constexpr qsizetype TargetSize = 5 * 1024 * 1024;
constexpr int Rounds = 3;
constexpr int TableRows = 20'000;

// The seed only picks the hue: generate() passes 1999 first, giving 1999 * 37 % 360 = 163, then
// 3999, giving 3, so neighbouring pictures differ. The bytes go out as hex because that is how RTF
// carries picture data by default.
QByteArray pictureHex(int seed)
{
    // The size must agree with the \picw64\pich48 that generate() writes in front of the data.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 37 % 360, 200, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toHex();
}

QByteArray generate()
{
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}"
        "{\\f1\\fswiss Arial;}}{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue180;}"
        "\\paperw12240\\paperh15840\\margl1440\\margr1440\n";
    // The size is tested before each paragraph, so the text ends a little over TargetSize, by at
    // most one paragraph with its table and picture.
    for (int paragraph = 0; rtf.size() < TargetSize; ++paragraph) {
        rtf += "\\pard\\qj\\fi360\\sa120 {\\f1\\fs24 Paragraph " + QByteArray::number(paragraph) +
            ": }{\\b bold words} and {\\i italic ones}, {\\cf1 coloured}, caf\\'e9 \\u8364? "
            "{\\ul underlined text} that runs on for a while to fill the line and more.\\par\n";
        // True for paragraphs 99, 199 and so on; 1999 meets the picture test below as well, so a
        // picture follows a table.
        if (paragraph % 100 == 99) {
            for (int row = 0; row < 3; ++row)
                rtf += "\\trowd\\cellx3000\\cellx6000\\intbl Cell A\\cell Cell B\\cell\\row\n";
        }
        if (paragraph % 2000 == 1999)
            rtf += "{\\pict\\pngblip\\picw64\\pich48 " + pictureHex(paragraph) + "}\\par\n";
    }
    rtf += "}";
    return rtf;
}

// One table of two cells a row, as RTF and as HTML.
std::pair<QByteArray, QString> generateTable()
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\n";
    QString html = QStringLiteral("<table>");
    for (int row = 0; row < TableRows; ++row) {
        const QByteArray n = QByteArray::number(row);
        rtf += "\\trowd\\cellx3000\\cellx6000\\intbl Row " + n + " A\\cell Row " + n +
            " B\\cell\\row\n";
        // One arg() call fills both %1 places: row 7 gives "Row 7 A" and "Row 7 B", the same cell
        // text as the RTF.
        html += QStringLiteral("<tr><td>Row %1 A</td><td>Row %1 B</td></tr>").arg(row);
    }
    // \pard clears \intbl, so "after" is a paragraph outside the table, like the <p> in the HTML.
    rtf += "\\pard after\\par}";
    html += QStringLiteral("</table><p>after</p>");
    return {rtf, html};
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QByteArray rtf = generate();
    std::printf("input: %lld bytes\n", static_cast<long long>(rtf.size()));

    // A new document each round keeps earlier content out of the figure; making and destroying it
    // is timed, here and in the baseline.
    const double readOurs = bench::bestOf(Rounds, [&] {
        QTextDocument document;
        platform::readRTF(rtf, &document);
    });
    // The conversion from Latin-1 is timed too, and the markup goes in as literal text.
    const double readBaseline = bench::bestOf(Rounds, [&] {
        QTextDocument document;
        document.setPlainText(QString::fromLatin1(rtf));
    });

    // Filled once outside the timing, so both writers work from the same document.
    QTextDocument document;
    platform::readRTF(rtf, &document);
    QByteArray written;
    const double writeOurs = bench::bestOf(Rounds, [&] { written = platform::writeRTF(document); });
    QString html;
    const double writeBaseline = bench::bestOf(Rounds, [&] { html = document.toHtml(); });
    std::printf("written: %lld bytes, html: %lld characters\n",
                static_cast<long long>(written.size()), static_cast<long long>(html.size()));

    const auto [tableRtf, tableHtml] = generateTable();
    const double tableOurs = bench::bestOf(Rounds, [&] {
        QTextDocument table;
        platform::readRTF(tableRtf, &table);
    });
    // The HTML is already a QString, so no conversion is timed here, unlike in the plain text
    // baseline.
    const double tableBaseline = bench::bestOf(Rounds, [&] {
        QTextDocument table;
        table.setHtml(tableHtml);
    });

    bench::report("rtf-table", tableOurs, tableBaseline, "ms");
    bench::report("rtf-write", writeOurs, writeBaseline, "ms");
    bench::report("rtf", readOurs, readBaseline, "ms");
    return 0;
}
