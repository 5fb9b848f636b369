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
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace {

std::unique_ptr<QPdfDocument> loadDocument(QIODevice *source, const QString &password)
{
    // The library never returns from a page tree that goes round.
    if (!platform::pdfPageTreeIsSound(source, password))
        return nullptr;
    auto document = std::make_unique<QPdfDocument>();
    document->setPassword(password);
    document->load(source);
    return document;
}

} // namespace

struct PDFRenderQueue::Worker
{
    explicit Worker(Loader loader)
        : loader(std::move(loader))
    { }
    void run();
    // Answers whether a paint was waiting for this picture.
    bool noteFinished(quint64 generation, quint64 key, const QImage &image);
    // Calls `call` with the queue on the main thread, unless the queue has left this worker.
    template<typename Call>
    void post(Call call);

    const Loader loader;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Request> pages;
    std::deque<Request> thumbnails;
    QByteArray data;
    QString path;
    QString password;
    quint64 generation = 0;
    std::condition_variable loadedWake;
    // Between taking new bytes and handing over what the load found.
    bool loading = false;
    // The last renders finished, for waitForRendered(); dropped requests leave a null picture.
    struct Finished
    {
        quint64 generation = 0;
        quint64 key = 0;
        QImage image;
    };
    std::condition_variable finishedWake;
    std::deque<Finished> finished;
    // The picture a paint is waiting for in waitForRendered(), or took and is still showing;
    // 0 when none. The worker waits a moment for that frame before rendering on (takenWake).
    quint64 waitedKey = 0;
    std::condition_variable takenWake;
    quint64 loadedGeneration = 0;
    LoadResult loadResult;
    bool stop = false;

    // Apart from `mutex`, so that a worker posting does not hold up a main thread waiting.
    std::mutex queueMutex;
    PDFRenderQueue *queue = nullptr;
};

template<typename Call>
void PDFRenderQueue::Worker::post(Call call)
{
    // Posted under the lock, so the queue cannot go between the check and the posting; what it
    // has not run yet goes with it.
    std::lock_guard lock(queueMutex);
    if (queue) {
        QMetaObject::invokeMethod(
            queue, [queue = queue, call = std::move(call)] { call(queue); }, Qt::QueuedConnection);
    }
}

PDFRenderQueue::PDFRenderQueue(QObject *parent)
    : PDFRenderQueue(loadDocument, LoadLimit, parent)
{ }

PDFRenderQueue::PDFRenderQueue(Loader loader, std::chrono::milliseconds loadLimit, QObject *parent)
    : QObject(parent)
    , m_loader(std::move(loader))
    , m_loadLimit(loadLimit)
{
    startWorker();
}

PDFRenderQueue::~PDFRenderQueue()
{
    bool loadEnded = true;
    {
        std::unique_lock lock(m_worker->mutex);
        m_worker->stop = true;
        m_worker->pages.clear();
        m_worker->thumbnails.clear();
        // A load nobody waited for may be one that never ends: it gets as long as a waited one.
        loadEnded =
            m_worker->loadedWake.wait_for(lock, m_loadLimit, [&] { return !m_worker->loading; });
    }
    m_worker->wake.notify_all();
    m_worker->takenWake.notify_all();
    if (loadEnded)
        m_thread.join();
    else
        leaveWorker();
}

void PDFRenderQueue::startWorker()
{
    m_worker = std::make_shared<Worker>(m_loader);
    m_worker->queue = this;
    m_thread = std::thread([worker = m_worker] { worker->run(); });
}

void PDFRenderQueue::leaveWorker()
{
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->stop = true;
        m_worker->pages.clear();
        m_worker->thumbnails.clear();
    }
    {
        std::lock_guard lock(m_worker->queueMutex);
        m_worker->queue = nullptr;
    }
    m_worker->wake.notify_all();
    m_worker->takenWake.notify_all();
    m_thread.detach();
    m_worker.reset();
}

bool PDFRenderQueue::Worker::noteFinished(quint64 generation, quint64 key, const QImage &image)
{
    bool waited = false;
    {
        std::lock_guard lock(mutex);
        // A waiter takes its picture at once; a few are kept in case it asks a moment later.
        if (finished.size() >= KeptFinished)
            finished.pop_front();
        finished.push_back({generation, key, image});
        waited = key != 0 && key == waitedKey;
    }
    finishedWake.notify_all();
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
    Worker &worker = *m_worker;
    {
        std::lock_guard lock(worker.mutex);
        worker.data = data;
        worker.path = path;
        worker.password = password;
        worker.generation = m_mainGeneration;
        worker.pages.clear();
        worker.thumbnails.clear();
        worker.finished.clear();
    }
    m_aheadKey = 0;
    m_aheadClaimed = false;
    m_aheadDone = false;
    m_aheadImage = {};
    worker.wake.notify_all();
}

PDFRenderQueue::LoadResult PDFRenderQueue::waitForLoad()
{
    Worker &worker = *m_worker;
    {
        std::unique_lock lock(worker.mutex);
        if (worker.loadedWake.wait_for(
                lock, m_loadLimit, [&] { return worker.loadedGeneration == worker.generation; }))
            return worker.loadResult;
    }
    // The library loops on this file. What was asked of that worker goes with it: the first
    // page asked ahead too.
    leaveWorker();
    startWorker();
    m_aheadKey = 0;
    m_aheadClaimed = false;
    m_aheadDone = false;
    m_aheadImage = {};
    return {};
}

QImage PDFRenderQueue::waitForRendered(quint64 key, QDeadlineTimer deadline)
{
    if (key == m_aheadKey && m_aheadDone)
        return m_aheadImage;
    const std::shared_ptr<Worker> worker = m_worker;
    std::unique_lock lock(worker->mutex);
    const auto found = [&] {
        return std::find_if(worker->finished.begin(), worker->finished.end(),
                            [&](const Worker::Finished &finished) {
                                return finished.key == key &&
                                    finished.generation == worker->generation;
                            });
    };
    // A worker still held for a picture taken earlier in this frame goes on: it may be the one
    // to render this one.
    const bool held = worker->waitedKey != 0 && worker->waitedKey != key;
    worker->waitedKey = key;
    if (held)
        worker->takenWake.notify_all();
    auto it = found();
    while (it == worker->finished.end()) {
        if (worker->finishedWake.wait_for(
                lock, std::chrono::nanoseconds(deadline.remainingTimeNSecs())) ==
                std::cv_status::timeout &&
            deadline.hasExpired()) {
            worker->waitedKey = 0;
            lock.unlock();
            worker->takenWake.notify_all();
            return {};
        }
        it = found();
    }
    QImage image = std::move(it->image);
    worker->finished.erase(it);
    lock.unlock();
    // The worker goes on once the frame that shows the picture is done, at the next turn of the
    // event loop: the painting of that frame hands span fills to Qt's thread pool and waits for
    // them, and a render started meanwhile on a busy machine keeps those helpers from a
    // processor, the frame reaching the screen a time slice late.
    QMetaObject::invokeMethod(
        this,
        [worker, key] {
            {
                std::lock_guard released(worker->mutex);
                if (worker->waitedKey != key)
                    return;
                worker->waitedKey = 0;
            }
            worker->takenWake.notify_all();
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
        std::lock_guard lock(m_worker->mutex);
        m_worker->pages.push_front(std::move(request));
    }
    m_worker->wake.notify_all();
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
        std::lock_guard lock(m_worker->mutex);
        // In the order asked: a paint asks from the top down. Rows scrolled away meanwhile are
        // dropped when their turn comes, so a fast scroll does not make the rows in view wait.
        (request.priority == Priority::Page ? m_worker->pages : m_worker->thumbnails)
            .push_back(std::move(request));
    }
    m_worker->wake.notify_all();
}

void PDFRenderQueue::Worker::run()
{
    std::unique_ptr<QPdfDocument> document;
    std::unique_ptr<QIODevice> buffer;
    QByteArray openedData;
    QString openedPassword;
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
            std::unique_lock lock(mutex);
            const bool sizesPending = document && sizesRead < document->pageCount();
            wake.wait(lock, [&] {
                return stop || generation != loaded || !pages.empty() || !thumbnails.empty() ||
                    sizesPending;
            });
            if (stop)
                break;
            if (generation != loaded) {
                reload = true;
                loading = true;
                loaded = generation;
                openedData = data;
                if (!path.isEmpty()) {
                    // Opened by the name's own bytes.
                    auto file = std::make_unique<QFile>();
                    platform::openForReading(*file, path);
                    buffer = std::move(file);
                } else {
                    auto bytes = std::make_unique<QBuffer>();
                    bytes->setData(openedData);
                    buffer = std::move(bytes);
                    buffer->open(QIODevice::ReadOnly);
                }
                openedPassword = password;
            } else if (!pages.empty()) {
                request = std::move(pages.front());
                pages.pop_front();
                haveRequest = true;
            } else if (!thumbnails.empty()) {
                request = std::move(thumbnails.front());
                thumbnails.pop_front();
                haveRequest = true;
            }
        }
        const quint64 openedGeneration = loaded;
        if (reload) {
            document.reset();
            document = loader(buffer.get(), openedPassword);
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
            bool stopped = false;
            {
                std::lock_guard lock(mutex);
                loading = false;
                // Back from a load the queue gave up on: what it found is wanted by nobody.
                stopped = stop;
                if (!stopped) {
                    loadResult = result;
                    loadedGeneration = openedGeneration;
                }
                // The page asked for ahead is taken now: the waiter woken below holds the lock
                // for a moment, and on a busy machine a worker waiting for it loses its turn
                // to the waiter for a whole time slice, with the first page not yet begun.
                if (generation == openedGeneration && !stop && !pages.empty()) {
                    carried = std::move(pages.front());
                    pages.pop_front();
                }
            }
            loadedWake.notify_all();
            if (stopped)
                break;
            continue;
        }
        if (!haveRequest) {
            // Sizes in small steps, so a render asked meanwhile waits little.
            const int end = std::min(document->pageCount(), sizesRead + 16);
            for (; sizesRead < end; ++sizesRead)
                sizes.append(document->pagePointSize(sizesRead));
            if (sizesRead == document->pageCount()) {
                post([generation = openedGeneration, sizes](PDFRenderQueue *queue) {
                    if (generation == queue->m_mainGeneration)
                        Q_EMIT queue->pageSizesRead(sizes);
                });
            }
            continue;
        }
        const quint64 key = request.key;
        if ((request.stillWanted && !request.stillWanted()) || !document ||
            request.page >= document->pageCount()) {
            noteFinished(openedGeneration, key, {});
            post([generation = openedGeneration, key](PDFRenderQueue *queue) {
                if (generation != queue->m_mainGeneration)
                    return;
                if (key == queue->m_aheadKey)
                    queue->m_aheadKey = 0;
                Q_EMIT queue->dropped(key);
            });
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
        post([generation = openedGeneration, key, image](PDFRenderQueue *queue) {
            queue->deliver(generation, key, image);
        });
        // After the hand-over is posted, so a waiter's turn of the loop finds it there.
        if (noteFinished(openedGeneration, key, image)) {
            // A paint is waiting for this picture: its frame goes first. Rendering on at once,
            // on a busy machine the worker keeps the processor the woken main thread and its
            // helpers need for a time slice, and the picture reaches the screen only after the
            // next render.
            std::unique_lock lock(mutex);
            takenWake.wait_for(lock, TakenWait, [&] { return waitedKey != key || stop; });
        }
    }
    document.reset();
    buffer.reset();
}
