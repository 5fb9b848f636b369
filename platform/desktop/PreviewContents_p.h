// What the preview contents module (platform/modules/preview) offers the preview view: PDF
// documents and audio and video players. Qt's PDF and multimedia libraries bring the network
// library (and Kerberos, GStreamer) with them, which no start should pay for; the module is
// loaded with the first PDF or media preview.
#pragma once

#include <QByteArray>
#include <QUrl>

class QIODevice;
class QWidget;

namespace platform::preview {

// The widgets the module makes report through these Qt properties and signals, read by name:
//   PDF: int pageCount, int currentPage (0-based), slots goToPage(int), signal currentPageChanged
//   media: bool loaded, bool failed, bool hasVideo, signals loadedChanged(), failedChanged()
class ContentsModule
{
public:
    virtual ~ContentsModule() = default;
    // Any thread: the number of pages of the document read from `file`, or -1 when it cannot be
    // opened. Nothing is fetched from the network.
    virtual int pdfPageCount(QIODevice *file) = 0;
    // Main thread: a view of the document in `data`, whose pages pdfPageCount() counted (it
    // refuses the files that would hold the library for ever); `controls` adds the page buttons.
    virtual QWidget *createPdfView(const QByteArray &data, bool controls, QWidget *parent) = 0;
    // Main thread: a player for the local file `url`; `controls` adds the transport.
    virtual QWidget *createMediaView(const QUrl &url, bool video, bool controls,
                                     QWidget *parent) = 0;
};

using ContentsModuleFunction = ContentsModule *(*)();
inline constexpr const char *ContentsModuleSymbol = "lh_preview_contents_module";
inline constexpr const char *ContentsModuleFileName = "libLHPreviewContents.so";

} // namespace platform::preview
