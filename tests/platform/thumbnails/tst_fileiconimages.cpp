/*
 * Asks for icon images by file, by folder and by MIME type, and checks that each comes out at
 * exactly the requested pixel size. It also asks from a worker thread and expects the same image
 * that the main thread gets.
 */
#include "platform/runtime/OperationQueue.h"
#include "platform/thumbnails/FileIconImages.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace platform;

class TestFileIconImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void imagesAtEachSize();
    void fromAWorkerThread();
};

void TestFileIconImages::imagesAtEachSize()
{
    QTemporaryDir dir;
    QFile text(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.close();
    for (int size : {16, 64, 256, 1024}) {
        QCOMPARE(FileIconImages::imageForFile(text.fileName(), size).size(), QSize(size, size));
        QCOMPARE(FileIconImages::imageForFile(dir.path(), size).size(), QSize(size, size));
        QCOMPARE(
            FileIconImages::imageForMimeType(QStringLiteral("application/x-no-such-type"), size)
                .size(),
            QSize(size, size));
    }
    // A size of zero yields a null image, not one of some default size.
    QVERIFY(FileIconImages::imageForFile(dir.path(), 0).isNull());
}

void TestFileIconImages::fromAWorkerThread()
{
    // The worker waits while the main thread makes the image; the main thread keeps turning.
    SerialQueue queue(QStringLiteral("com.quillbox.test.icons"));
    std::atomic<bool> done = false;
    QImage fromWorker;
    queue.async([&] {
        fromWorker = FileIconImages::imageForMimeType(QStringLiteral("image/png"), 48);
        done = true;
    });
    // This macro keeps the main event loop running while it polls. `done` is set after
    // `fromWorker`, so once it reads true the image is complete and needs no lock.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    QCOMPARE(fromWorker.size(), QSize(48, 48));
    QCOMPARE(FileIconImages::imageForMimeType(QStringLiteral("image/png"), 48), fromWorker);
}

QTEST_MAIN(TestFileIconImages)
#include "tst_fileiconimages.moc"
