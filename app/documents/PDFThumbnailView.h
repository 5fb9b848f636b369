// The PDF window's thumbnails: a list of page pictures in squares, rendered in the background for
// the rows in view only; a click goes to the page, and the current page is selected.
#pragma once

#include <QCache>
#include <QImage>
#include <QListView>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <memory>

class PDFRenderQueue;
class PDFThumbnailModel;
class PDFViewWithTouchBar;

class PDFThumbnailView : public QListView
{
    Q_OBJECT

public:
    // Rendered thumbnails kept.
    static constexpr int CachedThumbnails = 256;
    // Rows beyond those in view still worth rendering when their turn comes.
    static constexpr int RowsAhead = 4;

    explicit PDFThumbnailView(QWidget *parent = nullptr);
    ~PDFThumbnailView() override;

    // Shows the pages of the PDF view's document and follows its current page.
    void setPDFView(PDFViewWithTouchBar *view, PDFRenderQueue *queue);
    PDFViewWithTouchBar *pdfView() const { return m_pdfView; }
    // The document changed (read again, or a page turned): the pictures are made anew.
    void reloadThumbnails();

    QSize thumbnailSize() const { return m_thumbnailSize; }
    void setThumbnailSize(const QSize &size);

    // The page's picture when rendered; otherwise asks for it and answers null.
    const QImage *thumbnailForPage(int page);

Q_SIGNALS:
    // A rendered picture reached the screen.
    void thumbnailPainted(int page);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    quint64 keyFor(int page) const;
    static int pageOfKey(quint64 key);
    void noteRowsInView();
    void selectCurrentPage(int page);

    PDFThumbnailModel *m_model = nullptr;
    QPointer<PDFViewWithTouchBar> m_pdfView;
    QPointer<PDFRenderQueue> m_queue;
    QSize m_thumbnailSize {96, 96};
    QCache<quint64, QImage> m_cache;
    QSet<quint64> m_pending;
    quint64 m_version = 0;
    // Read by the worker to drop rows scrolled away.
    std::shared_ptr<std::atomic<int>> m_firstInView;
    std::shared_ptr<std::atomic<int>> m_lastInView;
    bool m_following = false;
};
