#include "documents/PDFRenderQueue.h"

#include <QBuffer>
#include <QMetaObject>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

#include <memory>

PDFRenderQueue::PDFRenderQueue(QObject *parent)
    : QObject(parent)
{
    m_thread = std::thread([this] { run(); });
}

PDFRenderQueue::~PDFRenderQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_pages.clear();
        m_thumbnails.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void PDFRenderQueue::setDocumentData(const QByteArray &data, const QString &password)
{
    ++m_mainGeneration;
    {
        std::lock_guard lock(m_mutex);
        m_data = data;
        m_password = password;
        m_generation = m_mainGeneration;
        m_pages.clear();
        m_thumbnails.clear();
    }
    m_wake.notify_all();
}

void PDFRenderQueue::render(Request request)
{
    {
        std::lock_guard lock(m_mutex);
        // In the order asked: a paint asks from the top down. Rows scrolled away meanwhile are
        // dropped when their turn comes, so a fast scroll does not make the rows in view wait.
        (request.priority == Priority::Page ? m_pages : m_thumbnails).push_back(std::move(request));
    }
    m_wake.notify_all();
}

void PDFRenderQueue::run()
{
    std::unique_ptr<QPdfDocument> document;
    std::unique_ptr<QBuffer> buffer;
    QByteArray data;
    quint64 loaded = 0;
    QList<QSizeF> sizes;
    int sizesRead = 0;

    for (;;) {
        Request request;
        bool haveRequest = false;
        bool reload = false;
        {
            std::unique_lock lock(m_mutex);
            const bool sizesPending = document && sizesRead < document->pageCount();
            m_wake.wait(lock, [&] {
                return m_stop || m_generation != loaded || !m_pages.empty() ||
                    !m_thumbnails.empty() || sizesPending;
            });
            if (m_stop)
                break;
            if (m_generation != loaded) {
                reload = true;
                loaded = m_generation;
                data = m_data;
                buffer = std::make_unique<QBuffer>();
                buffer->setData(data);
                buffer->open(QIODevice::ReadOnly);
                document = std::make_unique<QPdfDocument>();
                document->setPassword(m_password);
            } else if (!m_pages.empty()) {
                request = std::move(m_pages.front());
                m_pages.pop_front();
                haveRequest = true;
            } else if (!m_thumbnails.empty()) {
                request = std::move(m_thumbnails.front());
                m_thumbnails.pop_front();
                haveRequest = true;
            }
        }
        const quint64 generation = loaded;
        if (reload) {
            document->load(buffer.get());
            sizes.clear();
            sizesRead = 0;
            continue;
        }
        if (!haveRequest) {
            // Sizes in small steps, so a render asked meanwhile waits little.
            const int end = std::min(document->pageCount(), sizesRead + 16);
            for (; sizesRead < end; ++sizesRead)
                sizes.append(document->pagePointSize(sizesRead));
            if (sizesRead == document->pageCount()) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, sizes] {
                        if (generation == m_mainGeneration)
                            Q_EMIT pageSizesRead(sizes);
                    },
                    Qt::QueuedConnection);
            }
            continue;
        }
        const quint64 key = request.key;
        if ((request.stillWanted && !request.stillWanted()) || !document ||
            request.page >= document->pageCount()) {
            QMetaObject::invokeMethod(
                this,
                [this, generation, key] {
                    if (generation == m_mainGeneration)
                        Q_EMIT dropped(key);
                },
                Qt::QueuedConnection);
            continue;
        }
        QPdfDocumentRenderOptions options;
        options.setRotation(QPdfDocumentRenderOptions::Rotation((request.rotation / 90) % 4));
        const QImage image = document->render(request.page, request.size, options);
        QMetaObject::invokeMethod(
            this,
            [this, generation, key, image] {
                if (generation == m_mainGeneration)
                    Q_EMIT rendered(key, image);
            },
            Qt::QueuedConnection);
    }
    document.reset();
    buffer.reset();
}
