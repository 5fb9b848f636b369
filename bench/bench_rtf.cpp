// Rich text of about 5 MB (styled paragraphs, a table every hundred paragraphs, a few pictures):
// reading it into a document against setPlainText of the same bytes, and writing that document
// against toHtml of it.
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

QByteArray pictureHex(int seed)
{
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
    for (int paragraph = 0; rtf.size() < TargetSize; ++paragraph) {
        rtf += "\\pard\\qj\\fi360\\sa120 {\\f1\\fs24 Paragraph " + QByteArray::number(paragraph) +
            ": }{\\b bold words} and {\\i italic ones}, {\\cf1 coloured}, caf\\'e9 \\u8364? "
            "{\\ul underlined text} that runs on for a while to fill the line and more.\\par\n";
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

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const QByteArray rtf = generate();
    std::printf("input: %lld bytes\n", static_cast<long long>(rtf.size()));

    const double readOurs = bench::bestOf(Rounds, [&] {
        QTextDocument document;
        platform::readRTF(rtf, &document);
    });
    const double readBaseline = bench::bestOf(Rounds, [&] {
        QTextDocument document;
        document.setPlainText(QString::fromLatin1(rtf));
    });

    QTextDocument document;
    platform::readRTF(rtf, &document);
    QByteArray written;
    const double writeOurs = bench::bestOf(Rounds, [&] { written = platform::writeRTF(document); });
    QString html;
    const double writeBaseline = bench::bestOf(Rounds, [&] { html = document.toHtml(); });
    std::printf("written: %lld bytes, html: %lld characters\n",
                static_cast<long long>(written.size()), static_cast<long long>(html.size()));

    bench::report("rtf-write", writeOurs, writeBaseline, "ms");
    bench::report("rtf", readOurs, readBaseline, "ms");
    return 0;
}
