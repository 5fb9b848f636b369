// The more-apps list's icons: 64 icons of 512 x 512 pixels served from the loopback address,
// timed from the fetch of the list to every row showing its icon. The baseline makes the same
// 64 downloads and scaled decodes four at a time (each a download, then its decode on a worker
// thread), with no cache, scheduling or table around them.
#include "BenchUtil.h"
#include "kits/newsletter/LocalWebServer.h"

#include "newsletter/LHNewsletterNetwork.h"
#include "newsletter/LHSubscribeToNewsletterMoreAppsDisplayViewController.h"
#include "newsletter/LHSubscribeToNewsletterMoreAppsThumbnailCache.h"
#include "newsletter/LHSubscribeToNewsletterSettings.h"

#include <QApplication>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QThread>
#include <QThreadPool>

namespace {

constexpr int Icons = 64;
constexpr int Rounds = 7;

QByteArray icon(int i)
{
    QImage image(512, 512, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 512, 512);
    gradient.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 220));
    gradient.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 120));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool allIconsShown(LHSubscribeToNewsletterMoreAppsDisplayViewController &list)
{
    QTableWidget *table = list.tableView();
    if (table->rowCount() != Icons || list.thumbnailCache()->cleanURLStrings().size() != Icons ||
        !list.thumbnailCache()->pendingThumbnailURLs().isEmpty())
        return false;
    // The placeholder is drawn at twice the icon's size; a loaded icon at the screen's scale,
    // which is 1 where the benchmark runs.
    const QSize placeholder = list.thumbnailCache()->placeholderImage().size();
    for (int row = 0; row < Icons; ++row) {
        auto *cell = static_cast<LHSubscribeToNewsletterMoreAppsDisplayTableViewCell *>(
            table->cellWidget(row, 0));
        if (cell->imageView()->pixmap().size() == placeholder)
            return false;
    }
    return true;
}

double runOurs()
{
    return bench::bestOf(Rounds, [] {
        LHSubscribeToNewsletterMoreAppsDisplayViewController list;
        if (!fixtures::waitUntil([&] { return allIconsShown(list); }, fixtures::WaitTimeout,
                                 fixtures::Turn::Spin))
            std::fprintf(stderr, "not every icon was shown\n");
    });
}

double runBaseline(const QList<QUrl> &urls)
{
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    return bench::bestOf(Rounds, [&] {
        QNetworkAccessManager manager;
        int decoded = 0;
        int next = 0;
        QObject context;
        // Four slots, each a download and then its decode, as the cache runs its loads.
        std::function<void()> start = [&] {
            if (next >= urls.size())
                return;
            QNetworkReply *reply = manager.get(QNetworkRequest(urls[next++]));
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
                reply->deleteLater();
                const QByteArray data = reply->readAll();
                pool.start([data, &context, &decoded, &start] {
                    const QImage image =
                        LHSubscribeToNewsletterMoreAppsThumbnailCache::thumbnailFromData(
                            data, QSize(58, 58));
                    QMetaObject::invokeMethod(
                        &context,
                        [image, &decoded, &start] {
                            decoded += !image.isNull();
                            start();
                        },
                        Qt::QueuedConnection);
                });
            });
        };
        for (int i = 0; i < 4; ++i)
            start();
        if (!fixtures::waitUntil([&] { return decoded == Icons; }, fixtures::WaitTimeout,
                                 fixtures::Turn::Spin))
            std::fprintf(stderr, "the baseline did not decode every icon\n");
        pool.waitForDone();
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lhstn::setLoopbackHttpAllowedForTesting(true);
    // The server answers from a thread of its own, as a remote one would, so that neither side
    // waits for it behind its own work on the main thread.
    QThread serverThread;
    serverThread.start();
    QObject serverContext;
    serverContext.moveToThread(&serverThread);
    fixtures::LocalWebServer *server = nullptr;
    QList<QUrl> urls;
    QMetaObject::invokeMethod(
        &serverContext,
        [&] {
            server = new fixtures::LocalWebServer;
            QJsonArray results;
            for (int i = 0; i < Icons; ++i) {
                const QString path = QStringLiteral("/icons/%1.png").arg(i);
                server->setAnswer(path, {200, "image/png", icon(i)});
                urls << server->url(path);
                results.append(QJsonObject {{"wrapperType", "software"},
                                            {"kind", "mac-software"},
                                            {"trackId", 1000 + i},
                                            {"trackName", QStringLiteral("Application %1").arg(i)},
                                            {"artworkUrl512", urls.last().toString()}});
            }
            server->setAnswer("/lookup",
                              {200, "application/json",
                               QJsonDocument(QJsonObject {{"results", results}}).toJson()});
        },
        Qt::BlockingQueuedConnection);
    LHSubscribeToNewsletterSettings::setLookupEndpointURL(server->url("/lookup"));

    const double baseline = runBaseline(urls);
    const double ours = runOurs();

    QMetaObject::invokeMethod(
        &serverContext, [&] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    bench::report("moreapps", ours, baseline, "ms");
    return 0;
}
