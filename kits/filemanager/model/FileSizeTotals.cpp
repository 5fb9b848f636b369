#include "FileSizeTotals.h"

#include "UrlExtras.h"

#include "platform/runtime/OperationQueue.h"

namespace {

constexpr char GetFileSizeQueueLabel[] = "GetFileSizeQueue";

// A queue cannot be destroyed by its own work (it waits for that work to end), so each finished
// size queue is handed here to be released.
platform::SerialQueue &releaseQueue()
{
    static auto *queue = new platform::SerialQueue(QStringLiteral("GetFileSizeQueue.release"));
    return *queue;
}

} // namespace

quint64 calculatedTotalNumberOfBytesForFileURLs(const QList<QUrl> &urls)
{
    quint64 total = 0;
    for (const QUrl &url : urls)
        total += fileSizeInBytes(url);
    return total;
}

void calculatedTotalNumberOfBytesForFileURLsInBackgroundWithCompletion(
    const QList<QUrl> &urls, std::function<void(quint64 total)> completion)
{
    auto *queue = new platform::SerialQueue(QLatin1String(GetFileSizeQueueLabel));
    queue->async([queue, urls, completion = std::move(completion)] {
        const quint64 total = calculatedTotalNumberOfBytesForFileURLs(urls);
        if (completion)
            completion(total);
        releaseQueue().async([queue] { delete queue; });
    });
}

bool isTotalNumberOfBytesForFileURLsGreaterThanOrEqualToByteSize(const QList<QUrl> &urls,
                                                                 quint64 byteSize)
{
    quint64 total = 0;
    for (const QUrl &url : urls) {
        total += fileSizeInBytes(url);
        if (total >= byteSize)
            return true;
    }
    return false;
}
