#include "documents/PDFRenderQueue.h"

#include "platform/files/FileNames.h"
#include "platform/files/PdfPageTree.h"

#include <QBuffer>
#include <QFile>
#include <QMetaObject>
#include <QPdfDocument>
#include <QPdfDocumentRenderOptions>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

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
    m_takenWake.notify_all();
    m_thread.join();
}

bool PDFRenderQueue::noteFinished(quint64 generation, quint64 key, const QImage &image)
{
    bool waited = false;
    {
        std::lock_guard lock(m_mutex);
        // A waiter takes its picture at once; a few are kept in case it asks a moment later.
        if (m_finished.size() >= KeptFinished)
            m_finished.pop_front();
        m_finished.push_back({generation, key, image});
        waited = key != 0 && key == m_waitedKey;
    }
    m_finishedWake.notify_all();
    return waited;
}

void PDFRenderQueue::setDocumentData(const QByteArray &data, const QString &password)
{
    setDocumentSource(data, {}, password);
}

void PDFRenderQueue::setDocumentFile(const QString &path, const QString &password)
{
    setDocumentSource({}, path, password);
}

void PDFRenderQueue::setDocumentSource(const QByteArray &data, const QString &path,
                                       const QString &password)
{
    ++m_mainGeneration;
    {
        std::lock_guard lock(m_mutex);
        m_data = data;
        m_path = path;
        m_password = password;
        m_generation = m_mainGeneration;
        m_pages.clear();
        m_thumbnails.clear();
        m_finished.clear();
    }
    m_aheadKey = 0;
    m_aheadClaimed = false;
    m_aheadDone = false;
    m_aheadImage = {};
    m_wake.notify_all();
}

PDFRenderQueue::LoadResult PDFRenderQueue::waitForLoad()
{
    std::unique_lock lock(m_mutex);
    m_loadedWake.wait(lock, [&] { return m_loadedGeneration == m_generation; });
    return m_loadResult;
}

QImage PDFRenderQueue::waitForRendered(quint64 key, QDeadlineTimer deadline)
{
    if (key == m_aheadKey && m_aheadDone)
        return m_aheadImage;
    std::unique_lock lock(m_mutex);
    const auto found = [&] {
        return std::find_if(m_finished.begin(), m_finished.end(), [&](const Finished &finished) {
            return finished.key == key && finished.generation == m_generation;
        });
    };
    // A worker still held for a picture taken earlier in this frame goes on: it may be the one
    // to render this one.
    const bool held = m_waitedKey != 0 && m_waitedKey != key;
    m_waitedKey = key;
    if (held)
        m_takenWake.notify_all();
    auto it = found();
    while (it == m_finished.end()) {
        if (m_finishedWake.wait_for(lock,
                                    std::chrono::nanoseconds(deadline.remainingTimeNSecs())) ==
                std::cv_status::timeout &&
            deadline.hasExpired()) {
            m_waitedKey = 0;
            lock.unlock();
            m_takenWake.notify_all();
            return {};
        }
        it = found();
    }
    QImage image = std::move(it->image);
    m_finished.erase(it);
    lock.unlock();
    // The worker goes on once the frame that shows the picture is done, at the next turn of the
    // event loop: the painting of that frame hands span fills to Qt's thread pool and waits for
    // them, and a render started meanwhile on a busy machine keeps those helpers from a
    // processor, the frame reaching the screen a time slice late.
    QMetaObject::invokeMethod(
        this,
        [this, key] {
            {
                std::lock_guard released(m_mutex);
                if (m_waitedKey != key)
                    return;
                m_waitedKey = 0;
            }
            m_takenWake.notify_all();
        },
        Qt::QueuedConnection);
    return image;
}

void PDFRenderQueue::renderAhead(Request request)
{
    m_aheadKey = request.key;
    m_aheadClaimed = false;
    m_aheadDone = false;
    m_aheadImage = {};
    {
        std::lock_guard lock(m_mutex);
        m_pages.push_front(std::move(request));
    }
    m_wake.notify_all();
}

void PDFRenderQueue::deliver(quint64 generation, quint64 key, const QImage &image)
{
    if (generation != m_mainGeneration)
        return;
    if (key == m_aheadKey && m_aheadKey != 0 && !m_aheadClaimed) {
        // Kept for whoever asks for it.
        m_aheadDone = true;
        m_aheadImage = image;
        return;
    }
    if (key == m_aheadKey)
        m_aheadKey = 0;
    Q_EMIT rendered(key, image);
}

void PDFRenderQueue::render(Request request)
{
    if (request.key != 0 && request.key == m_aheadKey) {
        if (!m_aheadDone) {
            // Still rendering: delivered when done.
            m_aheadClaimed = true;
            return;
        }
        m_aheadKey = 0;
        const QImage image = std::exchange(m_aheadImage, {});
        QMetaObject::invokeMethod(
            this,
            [this, generation = m_mainGeneration, key = request.key, image] {
                if (generation == m_mainGeneration)
                    Q_EMIT rendered(key, image);
            },
            Qt::QueuedConnection);
        return;
    }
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
    std::unique_ptr<QIODevice> buffer;
    QByteArray data;
    QString password;
    quint64 loaded = 0;
    QList<QSizeF> sizes;
    int sizesRead = 0;

    // A request taken with the load's result, rendered next without taking the lock again.
    std::optional<Request> carried;

    for (;;) {
        Request request;
        bool haveRequest = false;
        bool reload = false;
        if (carried) {
            request = std::move(*carried);
            carried.reset();
            haveRequest = true;
        } else {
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
                if (!m_path.isEmpty()) {
                    // Opened by the name's own bytes.
                    auto file = std::make_unique<QFile>();
                    platform::openForReading(*file, m_path);
                    buffer = std::move(file);
                } else {
                    auto bytes = std::make_unique<QBuffer>();
                    bytes->setData(data);
                    buffer = std::move(bytes);
                    buffer->open(QIODevice::ReadOnly);
                }
                password = m_password;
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
            // The library never returns from a page tree that goes round, and the main thread
            // waits for this load: such a file is one that cannot be read.
            document.reset();
            if (platform::pdfPageTreeIsSound(buffer.get(), password)) {
                document = std::make_unique<QPdfDocument>();
                document->setPassword(password);
                document->load(buffer.get());
            }
            sizes.clear();
            sizesRead = 0;
            LoadResult result;
            if (document) {
                result.error = document->error();
                result.ready = document->status() == QPdfDocument::Status::Ready;
                result.pageCount = document->pageCount();
                if (result.pageCount > 0)
                    result.firstPageSize = document->pagePointSize(0);
            }
            {
                std::lock_guard lock(m_mutex);
                m_loadResult = result;
                m_loadedGeneration = generation;
                // The page asked for ahead is taken now: the waiter woken below holds the lock
                // for a moment, and on a busy machine a worker waiting for it loses its turn
                // to the waiter for a whole time slice, with the first page not yet begun.
                if (m_generation == generation && !m_stop && !m_pages.empty()) {
                    carried = std::move(m_pages.front());
                    m_pages.pop_front();
                }
            }
            m_loadedWake.notify_all();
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
            noteFinished(generation, key, {});
            QMetaObject::invokeMethod(
                this,
                [this, generation, key] {
                    if (generation != m_mainGeneration)
                        return;
                    if (key == m_aheadKey)
                        m_aheadKey = 0;
                    Q_EMIT dropped(key);
                },
                Qt::QueuedConnection);
            continue;
        }
        QPdfDocumentRenderOptions options;
        options.setRotation(QPdfDocumentRenderOptions::Rotation((request.rotation / 90) % 4));
        QSize size = request.size;
        if (size.isEmpty()) {
            const QSizeF points = document->pagePointSize(request.page) * request.scale;
            size = QSize(std::max(1, int(std::lround(points.width()))),
                         std::max(1, int(std::lround(points.height()))));
        }
        QImage image = document->render(request.page, size, options);
        // Premultiplied here, so drawing it on the main thread is a plain blend.
        if (image.format() != QImage::Format_ARGB32_Premultiplied)
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
        QMetaObject::invokeMethod(
            this, [this, generation, key, image] { deliver(generation, key, image); },
            Qt::QueuedConnection);
        // After the hand-over is posted, so a waiter's turn of the loop finds it there.
        if (noteFinished(generation, key, image)) {
            // A paint is waiting for this picture: its frame goes first. Rendering on at once,
            // on a busy machine the worker keeps the processor the woken main thread and its
            // helpers need for a time slice, and the picture reaches the screen only after the
            // next render.
            std::unique_lock lock(m_mutex);
            m_takenWake.wait_for(lock, TakenWait, [&] { return m_waitedKey != key || m_stop; });
        }
    }
    document.reset();
    buffer.reset();
}
