// Reads arbitrary bytes as RTF from a drop or the clipboard. Nothing may crash, leak or hang, and
// whatever is read must write out and read back to the same text.
#include "platform/text/RichTextCodec.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The document lays out text, which needs the fonts of a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_rtfreader";
    static char *argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument document;
    platform::RichTextReadLimits limits;
    limits.maximumTextLength = 64 * 1024;
    if (!platform::readRTF(bytes, &document, limits).ok)
        return 0;
    QTextDocument again;
    if (!platform::readRTF(platform::writeRTF(document), &again).ok)
        std::abort();
    // Control characters other than tabs and breaks are not written.
    QString expected = document.toPlainText();
    expected.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
    if (again.toPlainText() != expected)
        std::abort();
    return 0;
}
