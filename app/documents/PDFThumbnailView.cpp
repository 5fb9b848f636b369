#include "documents/PDFThumbnailView.h"

#include "documents/PDFNSDocument.h"
#include "documents/PDFRenderQueue.h"
#include "documents/PDFViewWithTouchBar.h"

#include <QAbstractListModel>
#include <QDeadlineTimer>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

class PDFThumbnailModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void setPageCount(int count)
    {
        beginResetModel();
        m_count = count;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_count;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return QString::number(index.row() + 1);
        return {};
    }

private:
    int m_count = 0;
};

namespace {

constexpr int CellPadding = 4;

class ThumbnailDelegate : public QStyledItemDelegate
{
public:
    explicit ThumbnailDelegate(PDFThumbnailView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    { }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return m_view->thumbnailSize() + QSize(2 * CellPadding, 2 * CellPadding);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const QRect cell =
            option.rect.adjusted(CellPadding, CellPadding, -CellPadding, -CellPadding);
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
        const int page = index.row();
        const QImage *image = m_view->thumbnailForPage(page);
        QSize size = image ? image->size() / image->devicePixelRatio() : cell.size() * 3 / 4;
        size = size.boundedTo(cell.size());
        const QRect target(
            cell.topLeft() +
                QPoint((cell.width() - size.width()) / 2, (cell.height() - size.height()) / 2),
            size);
        painter->fillRect(target, Qt::white);
        if (image) {
            painter->drawImage(target, *image);
            Q_EMIT m_view->thumbnailPainted(page);
        }
        painter->setPen(option.palette.color(QPalette::Mid));
        painter->drawRect(target.adjusted(0, 0, -1, -1));
    }

private:
    PDFThumbnailView *m_view;
};

} // namespace

PDFThumbnailView::PDFThumbnailView(QWidget *parent)
    : QListView(parent)
    , m_model(new PDFThumbnailModel(this))
    , m_cache(CachedThumbnails)
    , m_firstInView(std::make_shared<std::atomic<int>>(0))
    , m_lastInView(std::make_shared<std::atomic<int>>(-1))
{
    setModel(m_model);
    setItemDelegate(new ThumbnailDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // The paint fills the background itself. An opaque viewport is painted ahead of the rest of
    // a frame, so the scroll bar beside it would be painted after a paint that waited for a row.
    viewport()->setAutoFillBackground(false);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        noteRowsInView();
        // The rows now in view are asked for at once, not at the paint that follows.
        for (int row = m_firstInView->load(); row <= m_lastInView->load() && row >= 0; ++row)
            thumbnailForPage(row);
    });
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (m_pdfView && index.isValid())
            m_pdfView->goToPage(index.row());
    });
}

PDFThumbnailView::~PDFThumbnailView() = default;

void PDFThumbnailView::setPDFView(PDFViewWithTouchBar *view, PDFRenderQueue *queue)
{
    if (m_pdfView)
        disconnect(m_pdfView, nullptr, this, nullptr);
    if (m_queue)
        disconnect(m_queue, nullptr, this, nullptr);
    m_pdfView = view;
    m_queue = queue;
    if (m_queue) {
        connect(m_queue, &PDFRenderQueue::rendered, this, [this](quint64 key, const QImage &image) {
            if (!m_pending.remove(key))
                return;
            auto *copy = new QImage(image);
            copy->setDevicePixelRatio(devicePixelRatioF());
            m_cache.insert(key, copy);
            // Only its row: the rows around it have not changed.
            viewport()->update(visualRect(m_model->index(pageOfKey(key))));
        });
        connect(m_queue, &PDFRenderQueue::dropped, this,
                [this](quint64 key) { m_pending.remove(key); });
        connect(m_queue, &PDFRenderQueue::pageSizesRead, this, [this] { reloadThumbnails(); });
    }
    if (m_pdfView) {
        connect(m_pdfView, &PDFViewWithTouchBar::currentPageChanged, this,
                &PDFThumbnailView::selectCurrentPage);
        if (PDFNSDocument *document = m_pdfView->document())
            connect(document, &PDFNSDocument::pageRotationChanged, viewport(),
                    qOverload<>(&QWidget::update));
    }
    reloadThumbnails();
}

void PDFThumbnailView::reloadThumbnails()
{
    ++m_version;
    m_cache.clear();
    m_pending.clear();
    PDFNSDocument *document = m_pdfView ? m_pdfView->document() : nullptr;
    const int count = document ? document->pageCount() : 0;
    if (count != m_model->rowCount())
        m_model->setPageCount(count);
    if (m_pdfView)
        selectCurrentPage(m_pdfView->currentPage());
    viewport()->update();
}

void PDFThumbnailView::setThumbnailSize(const QSize &size)
{
    if (size == m_thumbnailSize || size.isEmpty())
        return;
    m_thumbnailSize = size;
    m_cache.clear();
    m_pending.clear();
    // Uniform rows: the view asks the delegate for the new size.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void PDFThumbnailView::selectCurrentPage(int page)
{
    if (page < 0 || page >= m_model->rowCount())
        return;
    const QModelIndex index = m_model->index(page);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

int PDFThumbnailView::pageOfKey(quint64 key)
{
    return int((key >> 32) & 0x7FFFFFFF);
}

quint64 PDFThumbnailView::keyFor(int page) const
{
    const int rotation = m_pdfView->document()->rotationDifferenceOfPage(page);
    const int side = std::max(m_thumbnailSize.width(), m_thumbnailSize.height());
    // The top bit keeps these apart from the page view's keys on the shared queue.
    return (quint64(1) << 63) | (quint64(page) << 32) | (quint64(rotation / 90) << 28) |
        (m_version << 16 & 0xFFF0000) | quint64(side & 0xFFFF);
}

const QImage *PDFThumbnailView::thumbnailForPage(int page)
{
    if (!m_pdfView || !m_pdfView->document() || !m_queue)
        return nullptr;
    const quint64 key = keyFor(page);
    if (const QImage *image = m_cache.object(key))
        return image;
    if (m_pending.contains(key))
        return nullptr;
    const QSizeF points = m_pdfView->shownPageSize(page);
    if (points.isEmpty())
        return nullptr;
    m_pending.insert(key);
    const QSizeF fitted = points.scaled(QSizeF(m_thumbnailSize), Qt::KeepAspectRatio);
    PDFRenderQueue::Request request;
    request.page = page;
    request.size = QSize(std::max(1, int(std::lround(fitted.width() * devicePixelRatioF()))),
                         std::max(1, int(std::lround(fitted.height() * devicePixelRatioF()))));
    request.rotation = m_pdfView->document()->rotationDifferenceOfPage(page);
    request.priority = PDFRenderQueue::Priority::Thumbnail;
    request.key = key;
    request.stillWanted = [first = m_firstInView, last = m_lastInView, page] {
        return page >= first->load() - RowsAhead && page <= last->load() + RowsAhead;
    };
    m_queue->render(std::move(request));
    return nullptr;
}

void PDFThumbnailView::noteRowsInView()
{
    const QModelIndex first = indexAt(QPoint(1, 1));
    const QModelIndex last = indexAt(QPoint(1, viewport()->height() - 1));
    const int count = m_model->rowCount();
    m_firstInView->store(first.isValid() ? first.row() : 0);
    m_lastInView->store(last.isValid() ? last.row() : count - 1);
}

bool PDFThumbnailView::event(QEvent *event)
{
    const bool handled = QListView::event(event);
    // The rows are painted after the scroll bar beside them, as the pages are, when a frame
    // draws both (the pane shown): a paint waits up to a frame for a row still rendering, and
    // what is drawn after it shows that much later.
    if (viewport() && children().constLast() != viewport())
        viewport()->raise();
    return handled;
}

void PDFThumbnailView::paintEvent(QPaintEvent *event)
{
    {
        QPainter background(viewport());
        background.fillRect(event->rect(),
                            viewport()->palette().brush(viewport()->backgroundRole()));
    }
    noteRowsInView();
    const int first = m_firstInView->load();
    quint64 key = 0;
    if (m_queue && m_pdfView && m_pdfView->document()) {
        for (int row = first; row <= m_lastInView->load() && row >= 0; ++row)
            thumbnailForPage(row);
        if (first >= 0 && first < m_model->rowCount())
            key = keyFor(first);
    }
    // Up to a frame for the top row in view while it is still rendering, so a picture nearly
    // done shows without a blank frame before it; a paint that does not show that row does not
    // wait. Only the top row: a row below it would hold back the rows above that are done. The
    // rest come as they are done. The rows below it are painted first, so that once the picture
    // is there only its own row is left to paint.
    const QRect top =
        key != 0 && m_pending.contains(key) ? visualRect(m_model->index(first)) : QRect();
    if (!top.intersects(event->rect())) {
        QListView::paintEvent(event);
        return;
    }
    const QRect below =
        event->rect() & QRect(0, top.bottom() + 1, viewport()->width(), viewport()->height());
    if (!below.isEmpty()) {
        QPaintEvent belowEvent(below);
        QListView::paintEvent(&belowEvent);
    }
    QImage image = m_queue->waitForRendered(key, QDeadlineTimer(PDFRenderQueue::PaintWait));
    if (!image.isNull()) {
        m_pending.remove(key);
        image.setDevicePixelRatio(devicePixelRatioF());
        m_cache.insert(key, new QImage(std::move(image)));
    }
    QPaintEvent topEvent(event->rect() & top);
    QListView::paintEvent(&topEvent);
}
