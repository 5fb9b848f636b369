// Renders PDF pages on a worker thread with a document of its own, so the main thread never
// waits for a page. Page requests go before thumbnail requests; a request no longer wanted when
// its turn comes is dropped. The page sizes are read on the worker too,
// between renders. Its document is the one opened first: the main thread waits for its load to
// learn whether the bytes are a PDF, and the first page can render at once, while the window is
// still being made.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPdfDocument>
#include <QSize>
#include <QSizeF>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class PDFRenderQueue : public QObject
{
    Q_OBJECT

public:
    enum class Priority { Page, Thumbnail };

    struct Request
    {
        int page = 0;
        // The picture's size, already turned.
        QSize size;
        // Degrees turned beyond the page's stored rotation.
        int rotation = 0;
        Priority priority = Priority::Page;
        quint64 key = 0;
        // Asked on the worker just before rendering; may be empty.
        std::function<bool()> stillWanted;
        // When `size` is empty: the page's size in points times this.
        qreal scale = 0;
    };

    // What the worker found when it loaded the bytes.
    struct LoadResult
    {
        QPdfDocument::Error error = QPdfDocument::Error::Unknown;
        bool ready = false;
        int pageCount = 0;
        QSizeF firstPageSize;
    };

    // Opens the bytes on the worker; null when they cannot be read.
    using Loader =
        std::function<std::unique_ptr<QPdfDocument>(QIODevice *source, const QString &password)>;
    // How long the main thread waits for a load before calling the file unreadable: a file that
    // takes this long is one the library loops on, not a large one.
    static constexpr std::chrono::milliseconds LoadLimit {std::chrono::seconds(15)};

    explicit PDFRenderQueue(QObject *parent = nullptr);
    // Opening with `loader` and waiting `loadLimit`, for tests that need a load that never ends.
    PDFRenderQueue(Loader loader, std::chrono::milliseconds loadLimit, QObject *parent = nullptr);
    ~PDFRenderQueue() override;

    // Drops what is queued and renders from these bytes from now on.
    void setDocumentData(const QByteArray &data, const QString &password);
    // As setDocumentData(), read from the file at `path` (the worker keeps it open).
    void setDocumentFile(const QString &path, const QString &password);
    void render(Request request);
    // Waits for the worker to load what setDocumentData() gave it, up to the load limit. A load
    // not done by then is answered as unreadable and left to its worker, which ends whenever it
    // comes back; a new worker takes what is asked from then on.
    LoadResult waitForLoad();
    // Renders `request` ahead of anyone asking; a render() of the same key later takes the
    // picture (or the render in progress) instead of rendering again.
    void renderAhead(Request request);
    // Blocks until the render of `key` asked before is done, or until `deadline`: a paint
    // waits up to a frame for a picture that is almost ready rather than showing a blank frame
    // first. Null when the deadline passed or the request was dropped; the picture also comes
    // through rendered() later.
    QImage waitForRendered(quint64 key, QDeadlineTimer deadline);
    // How long a paint waits in all: one frame.
    static constexpr std::chrono::milliseconds PaintWait {16};
    quint64 generation() const { return m_mainGeneration; }

Q_SIGNALS:
    void rendered(quint64 key, const QImage &image);
    // The request was dropped, so it may be asked again.
    void dropped(quint64 key);
    // Every page's size in points, as the file turns it.
    void pageSizesRead(const QList<QSizeF> &sizes);

private:
    // What the worker thread works with. The thread holds it too, so that a worker left in a
    // load that does not end can come back to it after the queue is gone.
    struct Worker;
    void startWorker();
    // Tells the worker to end as soon as it can, and lets it.
    void leaveWorker();
    void setDocumentSource(const QByteArray &data, const QString &path, const QString &password);
    void deliver(quint64 generation, quint64 key, const QImage &image);
    static constexpr size_t KeptFinished = 8;
    // How long the worker waits for a paint that was waiting for its picture to finish its
    // frame.
    static constexpr std::chrono::milliseconds TakenWait {4};

    Loader m_loader;
    std::chrono::milliseconds m_loadLimit;
    std::shared_ptr<Worker> m_worker;
    std::thread m_thread;
    quint64 m_mainGeneration = 0;
    // The render asked ahead: its key, whether someone asked for it since, and its picture
    // while nobody has.
    quint64 m_aheadKey = 0;
    bool m_aheadClaimed = false;
    bool m_aheadDone = false;
    QImage m_aheadImage;
};
