// The PDF render queue: its load answers whether the bytes open, a page asked for ahead is
// rendered once and handed to whoever asks for it, and a paint can wait for a render under way,
// or for two in one frame; a load that never ends is given up and left to its worker.
#include "PDFFixtures.h"

#include "documents/PDFRenderQueue.h"

#include "support/Wait.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <memory>
#include <mutex>

class TestPDFRenderQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void loadAnswersWhetherTheBytesOpen_data();
    void loadAnswersWhetherTheBytesOpen();
    void pageAskedAheadIsRenderedOnce_data();
    void pageAskedAheadIsRenderedOnce();
    void waitingGetsTheRender();
    void waitsInOneFrameGetTheirPictures();
    void loadThatNeverEndsIsLeftBehind_data();
    void loadThatNeverEndsIsLeftBehind();

private:
    QByteArray m_threePages;
    QByteArray m_encrypted;
    QTemporaryDir m_folder;
};

namespace {

constexpr quint64 FirstPageKey = 42;

PDFRenderQueue::Request firstPage(quint64 key = FirstPageKey)
{
    PDFRenderQueue::Request request;
    request.page = 0;
    request.scale = 0.5;
    request.key = key;
    return request;
}

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Holds the first load until the test lets it go, as a file the library never finishes would;
// later loads open the bytes at once. Gives up by itself after a wait no load under test should
// come near, so that a queue that waits for the held load fails the test instead of hanging it.
class LoadGate
{
public:
    std::unique_ptr<QPdfDocument> load(QIODevice *source, const QString &password)
    {
        {
            std::unique_lock lock(m_mutex);
            if (!std::exchange(m_held, true)) {
                if (!m_wake.wait_for(lock, fixtures::WaitTimeout, [&] { return m_open; }))
                    m_gaveUp = true;
            }
        }
        auto document = std::make_unique<QPdfDocument>();
        document->setPassword(password);
        document->load(source);
        return document;
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_wake.notify_all();
    }
    bool gaveUp()
    {
        std::lock_guard lock(m_mutex);
        return m_gaveUp;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_held = false;
    bool m_open = false;
    bool m_gaveUp = false;
};

} // namespace

void TestPDFRenderQueue::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_folder.isValid());
    const QString plain = m_folder.filePath(QStringLiteral("three.pdf"));
    const QString encrypted = m_folder.filePath(QStringLiteral("encrypted.pdf"));
    QVERIFY(pdffixtures::writeThreePages(plain));
    QVERIFY(pdffixtures::encrypt(plain, encrypted));
    m_threePages = contentsOf(plain);
    m_encrypted = contentsOf(encrypted);
    QVERIFY(!m_threePages.isEmpty());
    QVERIFY(!m_encrypted.isEmpty());
}

void TestPDFRenderQueue::loadAnswersWhetherTheBytesOpen_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("pageCount");

    QTest::newRow("PDF") << m_threePages << QString() << true << int(QPdfDocument::Error::None)
                         << 3;
    QTest::newRow("with its password")
        << m_encrypted << pdffixtures::UserPassword << true << int(QPdfDocument::Error::None) << 3;
    QTest::newRow("without its password")
        << m_encrypted << QString() << false << int(QPdfDocument::Error::IncorrectPassword) << 0;
    QTest::newRow("not a PDF") << QByteArray("plain text, no PDF") << QString() << false << -1 << 0;
}

void TestPDFRenderQueue::loadAnswersWhetherTheBytesOpen()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, password);
    QFETCH(bool, ready);
    QFETCH(int, error);
    QFETCH(int, pageCount);

    PDFRenderQueue queue;
    QSignalSpy rendered(&queue, &PDFRenderQueue::rendered);
    QSignalSpy dropped(&queue, &PDFRenderQueue::dropped);
    // Asked before the load: rendered right after it, or dropped when nothing opened.
    queue.setDocumentData(data, password);
    queue.renderAhead(firstPage());
    const PDFRenderQueue::LoadResult result = queue.waitForLoad();
    QCOMPARE(result.ready, ready);
    if (error >= 0)
        QCOMPARE(int(result.error), error);
    else
        QVERIFY(result.error != QPdfDocument::Error::None);
    QCOMPARE(result.pageCount, pageCount);
    if (ready) {
        // A4 in points.
        QCOMPARE(result.firstPageSize.toSize(), QSize(595, 842));
        queue.render(firstPage());
        QVERIFY(rendered.wait());
        QCOMPARE(rendered.constFirst().at(0).value<quint64>(), FirstPageKey);
        QCOMPARE(rendered.constFirst().at(1).value<QImage>().size(), QSize(298, 421));
    } else {
        queue.render(firstPage());
        QVERIFY(fixtures::waitUntil([&] { return !dropped.isEmpty(); }));
        QCOMPARE(dropped.constFirst().at(0).value<quint64>(), FirstPageKey);
        QVERIFY(rendered.isEmpty());
    }
}

void TestPDFRenderQueue::pageAskedAheadIsRenderedOnce_data()
{
    QTest::addColumn<bool>("askAfterDone");
    QTest::newRow("asked while rendering") << false;
    QTest::newRow("asked once rendered") << true;
}

void TestPDFRenderQueue::pageAskedAheadIsRenderedOnce()
{
    QFETCH(bool, askAfterDone);

    PDFRenderQueue queue;
    QSignalSpy rendered(&queue, &PDFRenderQueue::rendered);
    queue.setDocumentData(m_threePages, {});
    queue.renderAhead(firstPage());
    QVERIFY(queue.waitForLoad().ready);
    if (askAfterDone) {
        // Done once the worker could hand it over, yet nobody has asked: nothing is sent.
        QVERIFY(
            !queue.waitForRendered(FirstPageKey, QDeadlineTimer(fixtures::WaitTimeout)).isNull());
        QCoreApplication::processEvents();
        QVERIFY(rendered.isEmpty());
    }
    queue.render(firstPage());
    // A second page behind it marks when the worker is through with everything asked.
    PDFRenderQueue::Request second = firstPage(7);
    second.page = 1;
    queue.render(second);
    QVERIFY(fixtures::waitUntil([&] {
        return std::any_of(rendered.cbegin(), rendered.cend(),
                           [](const QList<QVariant> &args) { return args.at(0) == 7u; });
    }));
    QCoreApplication::processEvents();
    const auto firstPageRenders =
        std::count_if(rendered.cbegin(), rendered.cend(), [](const QList<QVariant> &args) {
            return args.at(0).value<quint64>() == FirstPageKey;
        });
    QCOMPARE(firstPageRenders, 1);
}

void TestPDFRenderQueue::waitingGetsTheRender()
{
    PDFRenderQueue queue;
    queue.setDocumentData(m_threePages, {});
    QVERIFY(queue.waitForLoad().ready);
    // Landscape: the second page's picture is wider than tall.
    PDFRenderQueue::Request request = firstPage(9);
    request.page = 1;
    queue.render(request);
    const QImage image = queue.waitForRendered(9, QDeadlineTimer(fixtures::WaitTimeout));
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > image.height());
    // Nothing asked: the wait ends at its deadline with nothing.
    QVERIFY(queue.waitForRendered(10, QDeadlineTimer(50)).isNull());
    // A new document: what was rendered for the old one is not handed out.
    queue.render(firstPage(11));
    queue.setDocumentData(m_threePages, {});
    QVERIFY(queue.waitForLoad().ready);
    QVERIFY(queue.waitForRendered(11, QDeadlineTimer(50)).isNull());
}

void TestPDFRenderQueue::waitsInOneFrameGetTheirPictures()
{
    PDFRenderQueue queue;
    QSignalSpy rendered(&queue, &PDFRenderQueue::rendered);
    queue.setDocumentData(m_threePages, {});
    QVERIFY(queue.waitForLoad().ready);
    queue.render(firstPage(21));
    PDFRenderQueue::Request third = firstPage(22);
    third.page = 2;
    queue.render(third);
    // A paint that took a picture holds the worker until its frame is done; a second wait in the
    // same frame, before the event loop turns, still gets the picture queued behind the first.
    QVERIFY(!queue.waitForRendered(21, QDeadlineTimer(fixtures::WaitTimeout)).isNull());
    QVERIFY(!queue.waitForRendered(22, QDeadlineTimer(fixtures::WaitTimeout)).isNull());
    // Once the loop turns, what is asked next renders too.
    queue.render(firstPage(23));
    QVERIFY(fixtures::waitUntil([&] {
        return std::any_of(rendered.cbegin(), rendered.cend(),
                           [](const QList<QVariant> &args) { return args.at(0) == 23u; });
    }));
}

void TestPDFRenderQueue::loadThatNeverEndsIsLeftBehind_data()
{
    QTest::addColumn<bool>("loadEndsFirst");
    QTest::newRow("load ends after the queue is gone") << false;
    QTest::newRow("load ends while the queue lives") << true;
}

void TestPDFRenderQueue::loadThatNeverEndsIsLeftBehind()
{
    QFETCH(bool, loadEndsFirst);

    auto gate = std::make_shared<LoadGate>();
    const std::weak_ptr<LoadGate> watched = gate;
    // Long enough for a real load on a busy machine, far below the gate's own limit.
    const auto limit = fixtures::scaledForLoad(std::chrono::seconds(1));
    auto queue = std::make_unique<PDFRenderQueue>(
        [gate](QIODevice *source, const QString &password) { return gate->load(source, password); },
        limit);
    queue->setDocumentData(m_threePages, {});
    queue->renderAhead(firstPage());
    const PDFRenderQueue::LoadResult result = queue->waitForLoad();
    QVERIFY2(!gate->gaveUp(), "waitForLoad() waited for a load that does not end");
    QVERIFY(!result.ready);
    QVERIFY(result.error != QPdfDocument::Error::None);

    // The queue goes on, as a document falls back to what it showed before.
    QSignalSpy rendered(queue.get(), &PDFRenderQueue::rendered);
    queue->setDocumentData(m_threePages, {});
    QVERIFY(queue->waitForLoad().ready);
    queue->render(firstPage(5));
    QVERIFY(rendered.wait());
    QCOMPARE(rendered.constFirst().at(0).value<quint64>(), 5u);

    if (loadEndsFirst)
        gate->open();
    queue.reset();
    QVERIFY2(!gate->gaveUp(), "destroying the queue waited for a load that does not end");
    gate->open();
    gate.reset();
    // The worker left behind ends and lets go of everything it held.
    QVERIFY(fixtures::waitUntil([&] { return watched.expired(); }));
}

QTEST_MAIN(TestPDFRenderQueue)
#include "tst_pdfrenderqueue.moc"
