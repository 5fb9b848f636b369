// Renders PDF pages on a worker thread with a document of its own, so the main thread never
// waits for a page. Page requests go before thumbnail requests; a request no longer wanted when
// its turn comes is dropped. The page sizes are read on the worker too,
// between renders.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QSizeF>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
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
    };

    explicit PDFRenderQueue(QObject *parent = nullptr);
    ~PDFRenderQueue() override;

    // Drops what is queued and renders from these bytes from now on.
    void setDocumentData(const QByteArray &data, const QString &password);
    void render(Request request);
    quint64 generation() const { return m_mainGeneration; }

Q_SIGNALS:
    void rendered(quint64 key, const QImage &image);
    // The request was dropped, so it may be asked again.
    void dropped(quint64 key);
    // Every page's size in points, as the file turns it.
    void pageSizesRead(const QList<QSizeF> &sizes);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Request> m_pages;
    std::deque<Request> m_thumbnails;
    QByteArray m_data;
    QString m_password;
    quint64 m_generation = 0;
    quint64 m_mainGeneration = 0;
    bool m_stop = false;
    std::thread m_thread;
};
