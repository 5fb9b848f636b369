// The PDF window's page view: the pages one below the other, the current page, paging and zoom
// between fixed limits, pages turned beyond their stored rotation, and printing with pages
// turned to the paper. Pages come from the render queue, cached by page, zoom and rotation, for
// the pages in view and one screen ahead. The touch-bar identifiers stay as names: this desktop
// has no touch bar, so nothing shows one.
#pragma once

#include <QAbstractScrollArea>
#include <QCache>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QSizeF>

#include <atomic>
#include <memory>

class PDFDocumentWindowController;
class PDFNSDocument;
class PDFRenderQueue;
class QPrinter;

namespace PDFTouchBar {
inline constexpr const char *Identifier = "com.pdfdocument.touchbar.identifier";
inline constexpr const char *BrowseDocVersionsItem = "com.pdfdocument.item.browsedocversions";
inline constexpr const char *DuplicateDocItem = "com.pdfdocument.item.duplicatedoc";
inline constexpr const char *SidebarItem = "com.pdfdocument.item.sidebar";
inline constexpr const char *AdjustmentsItem = "com.pdfdocument.item.adjustments";
inline constexpr const char *AdjustmentsIdentifier =
    "com.pdfdocument.touchbar.adjustments.identifier";
inline constexpr const char *RotateItem = "com.pdfdocument.item.rotate";
inline constexpr const char *ZoomInItem = "com.pdfdocument.item.zoomIn";
inline constexpr const char *ZoomOutItem = "com.pdfdocument.item.zoomOut";
} // namespace PDFTouchBar

class PDFViewWithTouchBar : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr qreal MinimumScaleFactor = 0.1;
    static constexpr qreal MaximumScaleFactor = 10.0;
    static constexpr qreal ZoomStep = 1.25;
    // Pixels around and between pages.
    static constexpr int PageSpacing = 8;
    // Rendered pages kept.
    static constexpr int CachedPages = 24;

    explicit PDFViewWithTouchBar(QWidget *parent = nullptr);
    ~PDFViewWithTouchBar() override;

    // Shows `document`; its pages come from `queue`.
    void setDocument(PDFNSDocument *document, PDFRenderQueue *queue);
    PDFNSDocument *document() const { return m_document; }
    // Whether every page's size is known (until then pages are laid out with the first's).
    bool hasPageSizes() const { return m_sizesKnown; }

    // Its window's controller, looked up on each call.
    PDFDocumentWindowController *windowController() const;

    int currentPage() const { return m_currentPage; }
    void goToPage(int page);
    bool canGoToPreviousPage() const { return m_currentPage > 0; }
    bool canGoToNextPage() const { return m_currentPage + 1 < pageCount(); }
    void goToPreviousPage();
    void goToNextPage();

    qreal scaleFactor() const { return m_scaleFactor; }
    void setScaleFactor(qreal scale);
    bool canZoomIn() const;
    bool canZoomOut() const;
    void zoomIn();
    void zoomOut();

    // Lays the pages out again (after a page turned or a new document).
    void layoutDocumentView();
    // The rectangle of a page in the view's document coordinates.
    QRect pageRect(int page) const { return m_pageRects.value(page); }
    // The page's size in points as shown (turned).
    QSizeF shownPageSize(int page) const;

    // Asks for a printer with the shared print settings, then prints.
    void print();
    // Every page at the printer's resolution, turned to fit the paper's orientation.
    void printWithPrinter(QPrinter *printer) const;
    // The render queue's key of a page turned `rotation` beyond the file, at `pixelScale`
    // pixels a point.
    static quint64 keyForPage(int page, int rotation, qreal pixelScale);

Q_SIGNALS:
    void currentPageChanged(int page);
    void scaleFactorChanged(qreal scale);
    // A rendered page reached the screen.
    void pagePainted(int page);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int pageCount() const;
    quint64 keyFor(int page) const;
    void requestPage(int page);
    void pageRendered(quint64 key, const QImage &image);
    void waitForPages(const QList<int> &pages);
    void updateScrollBars();
    void updateCurrentPageFromScroll();
    void setCurrentPage(int page);

    QPointer<PDFNSDocument> m_document;
    QPointer<PDFRenderQueue> m_queue;
    QList<QSizeF> m_pageSizes;
    bool m_sizesKnown = false;
    QList<QRect> m_pageRects;
    int m_documentWidth = 0;
    int m_documentHeight = 0;
    qreal m_scaleFactor = 1.0;
    int m_currentPage = 0;
    bool m_scrollingToPage = false;
    QCache<quint64, QImage> m_cache;
    QSet<quint64> m_pending;
    // What the last paint wanted, in document coordinates; read by the worker to drop pages
    // scrolled away.
    std::shared_ptr<std::atomic<int>> m_wantedTop;
    std::shared_ptr<std::atomic<int>> m_wantedBottom;
};
