/*
 * Checks that a MIME type yields an ordered list of icon names ending in a catch-all, and that
 * names, types and paths become square images of the size asked for. The name checks run once per
 * data row. The image checks draw on the icon theme of the running system, and one makes its image
 * on a queue's thread.
 */
#include "platform/FileIcons.h"
#include "platform/OperationQueue.h"

#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace platform;

class TestFileIcons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesByType_data();
    void namesByType();
    void imagesFromTheTheme();
    void imagesFromAWorkerThread();
};

void TestFileIcons::namesByType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("alsoTried");
    QTest::newRow("folder") << "inode/directory"
                            << "folder"
                            << "";
    QTest::newRow("own icon") << "image/jpeg"
                              << "image-jpeg"
                              << "image-x-generic";
    QTest::newRow("parent's generic icon") << "text/x-csrc"
                                           << "text-x-csrc"
                                           << "text-x-generic";
    // Here the generic name is also the catch-all, so one entry at the end of the list satisfies
    // both later checks.
    QTest::newRow("unknown data") << "application/octet-stream"
                                  << "application-octet-stream"
                                  << "application-x-generic";
}

void TestFileIcons::namesByType()
{
    QFETCH(QString, type);
    QFETCH(QString, first);
    QFETCH(QString, alsoTried);
    const QStringList names =
        FileIcons::iconNamesForMimeType(QMimeDatabase().mimeTypeForName(type));
    // An empty list gives an empty string here and fails, which returns before last() could be
    // called on it.
    QCOMPARE(names.value(0), first);
    if (!alsoTried.isEmpty())
        QVERIFY(names.contains(alsoTried));
    QCOMPARE(names.last(), QStringLiteral("application-x-generic"));
}

void TestFileIcons::imagesFromTheTheme()
{
    QTemporaryDir dir;
    QMimeDatabase db;
    for (int size : {16, 64, 256, 1024}) {
        const QImage text =
            FileIcons::imageForMimeType(db.mimeTypeForName(QStringLiteral("text/plain")), size);
        // A null image measures 0 by 0, so this also catches an icon that was not found.
        QCOMPARE(text.size(), QSize(size, size));
        QCOMPARE(FileIcons::imageForFile(dir.path(), size).size(), QSize(size, size));
    }
    QVERIFY(FileIcons::image({QStringLiteral("no-such-icon-anywhere")}, 32).isNull());
}

void TestFileIcons::imagesFromAWorkerThread()
{
    // The worker waits while the main thread makes the image; the main thread keeps turning.
    SerialQueue queue(QStringLiteral("com.quillbox.test.icons"));
    std::atomic<bool> done = false;
    QImage fromWorker;
    queue.async([&] {
        fromWorker = FileIcons::image({QStringLiteral("image-x-generic")}, 48);
        done = true;
    });
    // Waiting this way runs the main thread's event loop between checks; a blocking wait would
    // stall any work the worker hands to it. The flag is set after the image is assigned, so once
    // it reads true the image is complete.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    QCOMPARE(fromWorker.size(), QSize(48, 48));
    // Compares contents, not just size: both threads must get the same picture.
    QCOMPARE(FileIcons::image({QStringLiteral("image-x-generic")}, 48), fromWorker);
}

QTEST_MAIN(TestFileIcons)
#include "tst_fileicons.moc"
