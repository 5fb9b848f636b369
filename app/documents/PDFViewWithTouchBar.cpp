/*
 * Shows a document's pages in one scrolling column and prints them. setDocument lays the pages out
 * as rectangles in document coordinates; a paint turns the scroll position into the pages in view,
 * requests those not yet rendered and draws the cached images. Results come back through
 * pageRendered, which caches them and asks for another paint. One key built from page, rotation
 * and pixel scale ties together request, pending set and cache, so a zoom or turn simply leads to
 * new keys. Layout has to come before any request, because requests take their size and position
 * from the rectangles.
 */
#include "documents/PDFViewWithTouchBar.h"

#include "documents/BaseDocument.h"

#include "documents/PDFDocumentWindowController.h"
#include "documents/PDFNSDocument.h"
#include "documents/PDFRenderQueue.h"

#include <QPageLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Only odd quarter turns swap the sides: 90 and 270 make 600x800 into 800x600, while 0 and 180
// leave it alone.
QSizeF turned(const QSizeF &size, int degrees)
{
    return (degrees / 90) % 2 ? size.transposed() : size;
}

} // namespace

// Images go into the cache at the default cost of 1, so its limit counts pages, not bytes. The
// wanted range starts wide open so that the request setDocument makes before the first paint
// counts as wanted.
PDFViewWithTouchBar::PDFViewWithTouchBar(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_cache(CachedPages)
    , m_wantedTop(std::make_shared<std::atomic<int>>(0))
    , m_wantedBottom(std::make_shared<std::atomic<int>>(std::numeric_limits<int>::max()))
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // The paint covers every pixel of the pages' area: nothing beneath it is painted first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

PDFViewWithTouchBar::~PDFViewWithTouchBar() = default;

// Connections to the previous document and queue go first; setting the same queue again would
// otherwise leave its signals connected twice.
void PDFViewWithTouchBar::setDocument(PDFNSDocument *document, PDFRenderQueue *queue)
{
    if (m_document)
        disconnect(m_document, nullptr, this, nullptr);
    if (m_queue)
        disconnect(m_queue, nullptr, this, nullptr);
    m_document = document;
    m_queue = queue;
    m_cache.clear();
    m_pending.clear();
    m_pageSizes.clear();
    m_sizesKnown = false;
    if (m_document && m_document->pageCount() > 0) {
        // The first page's size stands for all until the worker has read them.
        const QSizeF first = m_document->firstPageSize();
        m_pageSizes = QList<QSizeF>(m_document->pageCount(), first);
    }
    if (m_queue) {
        connect(m_queue, &PDFRenderQueue::rendered, this, &PDFViewWithTouchBar::pageRendered);
        // A dropped key has to leave the pending set, or requestPage would take the page as still
        // on its way and not ask for it again.
        connect(m_queue, &PDFRenderQueue::dropped, this,
                [this](quint64 key) { m_pending.remove(key); });
        connect(m_queue, &PDFRenderQueue::pageSizesRead, this, [this](const QList<QSizeF> &sizes) {
            // Sizes that don't match the page count can't belong to this layout and are ignored.
            if (sizes.size() != m_pageSizes.size())
                return;
            // The page is saved first because the new layout can change the scroll range, and the
            // scrolling that follows may alter m_currentPage. On page 0 the scroll position is
            // left as it is.
            const int current = m_currentPage;
            m_pageSizes = sizes;
            m_sizesKnown = true;
            layoutDocumentView();
            if (current > 0)
                goToPage(current);
        });
    }
    if (m_document) {
        // A quarter turn changes a page's height and shifts the pages below it, so the view
        // returns to the top of the page that was current.
        connect(m_document, &PDFNSDocument::pageRotationChanged, this, [this](int page) {
            const int current = m_currentPage;
            layoutDocumentView();
            goToPage(page == current ? page : current);
        });
    }
    m_currentPage = 0;
    layoutDocumentView();
    // The first page renders while the window is still being made.
    if (pageCount() > 0)
        requestPage(0);
}

// Gives null when the window has no such property or it holds another type of object.
PDFDocumentWindowController *PDFViewWithTouchBar::windowController() const
{
    return qobject_cast<PDFDocumentWindowController *>(
        window()->property("windowController").value<QObject *>());
}

int PDFViewWithTouchBar::pageCount() const
{
    return int(m_pageSizes.size());
}

// Without a document or for a page out of range the result is an invalid size, not a zero one.
QSizeF PDFViewWithTouchBar::shownPageSize(int page) const
{
    if (!m_document || page < 0 || page >= pageCount())
        return {};
    return turned(m_pageSizes.at(page), m_document->rotationDifferenceOfPage(page));
}

// At scale 1, pages of 600x800 and 400x500 start at y 8 and 816. The document is then 616 wide and
// 1324 high, and the pages' left edges are 8 and 108.
void PDFViewWithTouchBar::layoutDocumentView()
{
    m_pageRects.clear();
    int y = PageSpacing;
    int width = 0;
    for (int page = 0; page < pageCount(); ++page) {
        const QSizeF size = shownPageSize(page) * m_scaleFactor;
        // At least one pixel each way, so that a tiny page at a small scale still has a rectangle
        // to search for and render into.
        const QSize pixels(std::max(1, int(std::lround(size.width()))),
                           std::max(1, int(std::lround(size.height()))));
        m_pageRects.append(QRect(QPoint(0, y), pixels));
        y += pixels.height() + PageSpacing;
        width = std::max(width, pixels.width());
    }
    m_documentWidth = width + 2 * PageSpacing;
    m_documentHeight = y;
    // Pages are centred across the wider of the view and the widest page.
    for (QRect &rect : m_pageRects)
        rect.moveLeft((m_documentWidth - rect.width()) / 2);
    updateScrollBars();
    viewport()->update();
}

// A 1324-pixel document in a 600-pixel viewport scrolls from 0 to 724; one that fits gets an empty
// range. Narrowing the range can pull the current value back, which reaches scrollContentsBy like
// any other scroll.
void PDFViewWithTouchBar::updateScrollBars()
{
    const QSize area = viewport()->size();
    verticalScrollBar()->setPageStep(area.height());
    verticalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setRange(0, std::max(0, m_documentHeight - area.height()));
    horizontalScrollBar()->setPageStep(area.width());
    horizontalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setRange(0, std::max(0, m_documentWidth - area.width()));
}

bool PDFViewWithTouchBar::event(QEvent *event)
{
    const bool handled = QAbstractScrollArea::event(event);
    // The pages are painted after the scroll bars beside them (they do not overlap): a paint
    // waits up to a frame for a page still rendering, and what is drawn after the pages in the
    // same frame shows that much later. The scroll area raises its scroll bars whenever it lays
    // them out, at once or queued, so the pages go back on top after any event.
    if (viewport() && children().constLast() != viewport())
        viewport()->raise();
    return handled;
}

void PDFViewWithTouchBar::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

// Nothing is shifted here: paintEvent reads the scroll bars and draws the pages at their new
// place. While goToPage is scrolling, the current page is its choice and is not worked out from
// the position.
void PDFViewWithTouchBar::scrollContentsBy(int, int)
{
    viewport()->update();
    if (!m_scrollingToPage)
        updateCurrentPageFromScroll();
}

void PDFViewWithTouchBar::updateCurrentPageFromScroll()
{
    if (m_pageRects.isEmpty())
        return;
    QScrollBar *bar = verticalScrollBar();
    // At the very end the last page counts as current, even if it is too short for its top to
    // reach the top of the view.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum()) {
        setCurrentPage(int(m_pageRects.size()) - 1);
        return;
    }
    // The pages are sorted downwards, so a binary search finds the first whose bottom is not above
    // this point. With pages at 8 to 807 and from 816, a scroll value of 799 gives page 0 and 800
    // gives page 1.
    const int top = bar->value() + PageSpacing;
    const auto it = std::lower_bound(m_pageRects.cbegin(), m_pageRects.cend(), top,
                                     [](const QRect &rect, int y) { return rect.bottom() < y; });
    // The search can run past the last page, so the index is capped.
    setCurrentPage(std::min(int(it - m_pageRects.cbegin()), int(m_pageRects.size()) - 1));
}

// Emits only on a real change, so scrolling within one page stays silent.
void PDFViewWithTouchBar::setCurrentPage(int page)
{
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    Q_EMIT currentPageChanged(page);
}

// Near the end of the document the scroll bar may stop before the page's top. The position alone
// would then name the last page, so the flag holds that off during setValue and the requested page
// is set afterwards.
void PDFViewWithTouchBar::goToPage(int page)
{
    if (page < 0 || page >= m_pageRects.size())
        return;
    m_scrollingToPage = true;
    verticalScrollBar()->setValue(m_pageRects.at(page).top() - PageSpacing);
    m_scrollingToPage = false;
    setCurrentPage(page);
}

void PDFViewWithTouchBar::goToPreviousPage()
{
    if (canGoToPreviousPage())
        goToPage(m_currentPage - 1);
}

void PDFViewWithTouchBar::goToNextPage()
{
    if (canGoToNextPage())
        goToPage(m_currentPage + 1);
}

// The relayout may move the scroll position and with it the current page, so the page is saved
// before and restored after. The signal comes last, when the rectangles already fit the new scale.
void PDFViewWithTouchBar::setScaleFactor(qreal scale)
{
    scale = std::clamp(scale, MinimumScaleFactor, MaximumScaleFactor);
    if (qFuzzyCompare(scale, m_scaleFactor))
        return;
    const int current = m_currentPage;
    m_scaleFactor = scale;
    layoutDocumentView();
    goToPage(current);
    Q_EMIT scaleFactorChanged(scale);
}

// A scale within rounding error of the limit counts as being at it, in line with setScaleFactor,
// which ignores so small a change.
bool PDFViewWithTouchBar::canZoomIn() const
{
    return m_scaleFactor < MaximumScaleFactor && !qFuzzyCompare(m_scaleFactor, MaximumScaleFactor);
}

bool PDFViewWithTouchBar::canZoomOut() const
{
    return m_scaleFactor > MinimumScaleFactor && !qFuzzyCompare(m_scaleFactor, MinimumScaleFactor);
}

// The step may overshoot: from 9.0 it asks for 11.25, which setScaleFactor cuts to 10.
void PDFViewWithTouchBar::zoomIn()
{
    if (canZoomIn())
        setScaleFactor(m_scaleFactor * ZoomStep);
}

void PDFViewWithTouchBar::zoomOut()
{
    if (canZoomOut())
        setScaleFactor(m_scaleFactor / ZoomStep);
}

// The page sits from bit 32 up, the quarter turns from bit 28 and the scale in thousandths below
// that. Page 2 turned 90 at 1.5 gives 2 << 32 | 1 << 28 | 1500. The rotation must not be negative,
// as its sign bits would spill over the page number.
quint64 PDFViewWithTouchBar::keyForPage(int page, int rotation, qreal pixelScale)
{
    const quint64 scale = quint64(std::lround(pixelScale * 1000));
    return (quint64(page) << 32) | (quint64(rotation / 90) << 28) | (scale & 0xFFFFFFF);
}

// Needs a document. The screen's pixel ratio is part of the scale, so moving to a screen with
// another ratio asks for new images.
quint64 PDFViewWithTouchBar::keyFor(int page) const
{
    return keyForPage(page, m_document->rotationDifferenceOfPage(page),
                      m_scaleFactor * devicePixelRatioF());
}

// The key is marked pending before the request goes out, so repeated paints don't queue the same
// page again.
void PDFViewWithTouchBar::requestPage(int page)
{
    const quint64 key = keyFor(page);
    if (!m_queue || m_cache.contains(key) || m_pending.contains(key))
        return;
    m_pending.insert(key);
    PDFRenderQueue::Request request;
    request.page = page;
    // In device pixels: a 600x800 rectangle at a ratio of 2 is rendered at 1200x1600.
    request.size = m_pageRects.at(page).size() * devicePixelRatioF();
    request.rotation = m_document->rotationDifferenceOfPage(page);
    request.priority = PDFRenderQueue::Priority::Page;
    request.key = key;
    const QRect rect = m_pageRects.at(page);
    // The test holds copies of the page's edges and shares ownership of the two limits, so it
    // touches nothing of the view and can run on another thread, even after the view is gone.
    request.stillWanted = [top = rect.top(), bottom = rect.bottom(), wantedTop = m_wantedTop,
                           wantedBottom = m_wantedBottom] {
        return bottom >= wantedTop->load() && top <= wantedBottom->load();
    };
    m_queue->render(std::move(request));
}

void PDFViewWithTouchBar::waitForPages(const QList<int> &pages)
{
    // Up to a frame for the first page in view that is still rendering, so a page nearly done
    // shows without a blank frame before it; the rest come as they are done.
    for (int page : pages) {
        const quint64 key = keyFor(page);
        if (!m_queue || !m_pending.contains(key))
            continue;
        const QImage image =
            m_queue->waitForRendered(key, QDeadlineTimer(PDFRenderQueue::PaintWait));
        // Taking the key out of the pending set makes pageRendered ignore a later signal for the
        // same image.
        if (!image.isNull()) {
            m_pending.remove(key);
            m_cache.insert(key, new QImage(image));
        }
        // Returns after one wait, whether or not an image came, so a paint waits once however many
        // pages are missing.
        return;
    }
}

// A key no longer pending was already taken by waitForPages or belongs to a cleared request. The
// cache owns the copy made here.
void PDFViewWithTouchBar::pageRendered(quint64 key, const QImage &image)
{
    if (!m_pending.remove(key))
        return;
    m_cache.insert(key, new QImage(image));
    viewport()->update();
}

void PDFViewWithTouchBar::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Mid));
    if (!m_document || m_pageRects.isEmpty())
        return;
    // Spare width is split on both sides: a 616-pixel document in a 1000-pixel viewport starts at
    // 192. When the document is wider, the first term is 0 and only the scrolling counts.
    const int left =
        std::max(0, (viewport()->width() - m_documentWidth) / 2) - horizontalScrollBar()->value();
    const int top = -verticalScrollBar()->value();
    const QPoint offset(left, top);
    const QRect visible = viewport()->rect().translated(-offset);
    // One screen ahead as well.
    const QRect wanted = visible.adjusted(0, 0, 0, visible.height());
    // Stored before the requests below, whose stillWanted tests read these limits.
    m_wantedTop->store(wanted.top());
    m_wantedBottom->store(wanted.bottom());
    auto it = std::lower_bound(m_pageRects.cbegin(), m_pageRects.cend(), wanted.top(),
                               [](const QRect &rect, int y) { return rect.bottom() < y; });
    // The pages in view are asked for first, then the one screen ahead.
    QList<int> shown;
    QList<int> ahead;
    for (; it != m_pageRects.cend() && it->top() <= wanted.bottom(); ++it) {
        const int page = int(it - m_pageRects.cbegin());
        (it->intersects(visible) ? shown : ahead).append(page);
    }
    for (int page : std::as_const(shown))
        requestPage(page);
    for (int page : std::as_const(ahead))
        requestPage(page);
    waitForPages(shown);
    QList<int> painted;
    for (int page : std::as_const(shown)) {
        const QRect target = m_pageRects.at(page).translated(offset);
        // A page without an image yet shows as blank white paper.
        painter.fillRect(target, Qt::white);
        if (const QImage *image = m_cache.object(keyFor(page))) {
            painter.drawImage(target, *image);
            painted.append(page);
        }
    }
    // Painting ends before the signals, so connected code doesn't run while a painter is active on
    // the viewport.
    painter.end();
    for (int page : std::as_const(painted))
        Q_EMIT pagePainted(page);
    if (!painted.isEmpty())
        m_document->startReadingRotations();
}

void PDFViewWithTouchBar::print()
{
    // The dialog and the printing share one printer object, which is how the chosen settings reach
    // the pages.
    QPrintDialog dialog(BaseDocument::sharedPrinter(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printWithPrinter(BaseDocument::sharedPrinter());
}

void PDFViewWithTouchBar::printWithPrinter(QPrinter *printer) const
{
    if (!m_document || !m_document->pdfDocument() || !printer)
        return;
    QPdfDocument *pdf = m_document->pdfDocument();
    const int resolution = printer->resolution();
    QPainter painter;
    if (!painter.begin(printer))
        return;
    for (int page = 0; page < pdf->pageCount(); ++page) {
        // Beginning the painter already opens the first sheet, so a new one is needed only from
        // the second page on.
        if (page > 0)
            printer->newPage();
        const QRect paper = printer->pageLayout().paintRectPixels(resolution);
        int rotation = m_document->rotationDifferenceOfPage(page);
        QSizeF points = turned(pdf->pagePointSize(page), rotation);
        const bool pageLandscape = points.width() > points.height();
        const bool paperLandscape = paper.width() > paper.height();
        // An 842x595 page on portrait paper gets a further 90 degrees and becomes 595x842. The
        // remainder brings 270 + 90 back to 0.
        if (pageLandscape != paperLandscape) {
            rotation = (rotation + 90) % 360;
            points = points.transposed();
        }
        // Points are 1/72 inch, so 595 points at 300 dpi come to about 2479 pixels. Larger pages
        // are shrunk in proportion; smaller ones keep their true size.
        QSizeF pixels = points * (qreal(resolution) / 72.0);
        if (pixels.width() > paper.width() || pixels.height() > paper.height())
            pixels.scale(QSizeF(paper.size()), Qt::KeepAspectRatio);
        const QSize size(std::max(1, int(pixels.width())), std::max(1, int(pixels.height())));
        QPdfDocumentRenderOptions options;
        options.setRotation(QPdfDocumentRenderOptions::Rotation(rotation / 90));
        const QImage image = pdf->render(page, size, options);
        const QPoint at((paper.width() - size.width()) / 2, (paper.height() - size.height()) / 2);
        painter.drawImage(QRect(at, size), image);
    }
    painter.end();
}
