#include "platform/files/Bookmark.h"
#include "platform/archives/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

namespace {

bool makeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
}

} // namespace

class TestBookmark : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void resolves_data();
    void resolves();
    void goneItemsFail_data();
    void goneItemsFail();
    void creationErrors();
    void damagedData_data();
    void damagedData();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestBookmark::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(makeFile(path(QStringLiteral("a.txt"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("Folder/Inner"))));
    QVERIFY(makeFile(path(QStringLiteral("Folder/Inner/b.txt"))));
}

void TestBookmark::resolves_data()
{
    // The item bookmarked, what happens to it, and where the bookmark should then lead.
    QTest::addColumn<QString>("bookmarked");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("stale");

    QTest::newRow("file unchanged") << "a.txt"
                                    << ""
                                    << "a.txt" << false;
    QTest::newRow("folder keeps its slash") << "Folder/"
                                            << ""
                                            << "Folder/" << false;
    QTest::newRow("folder gains its slash") << "Folder"
                                            << ""
                                            << "Folder/" << false;
    QTest::newRow("file renamed") << "a.txt"
                                  << "rename a.txt c.txt"
                                  << "c.txt" << true;
    QTest::newRow("folder renamed") << "Folder/"
                                    << "rename Folder Other"
                                    << "Other/" << true;
    QTest::newRow("file replaced") << "a.txt"
                                   << "replace a.txt"
                                   << "a.txt" << true;
    QTest::newRow("folder replaced by a file") << "Folder/Inner/"
                                               << "replace Folder/Inner"
                                               << "Folder/Inner" << true;
}

void TestBookmark::resolves()
{
    QFETCH(QString, bookmarked);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    QFETCH(bool, stale);

    Error error;
    const QByteArray data =
        Bookmark::bookmarkDataForURL(QUrl::fromLocalFile(path(bookmarked)), &error);
    QVERIFY2(!data.isEmpty(), qPrintable(error.localizedDescription()));

    const QStringList words = change.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.value(0) == QLatin1String("rename")) {
        QVERIFY(QDir().rename(path(words.at(1)), path(words.at(2))));
    } else if (words.value(0) == QLatin1String("replace")) {
        // The newcomer exists before the old item goes, so it cannot reuse its inode.
        QVERIFY(makeFile(path(QStringLiteral("newcomer"))));
        QVERIFY(QFileInfo(path(words.at(1))).isDir() ? QDir(path(words.at(1))).removeRecursively()
                                                     : QFile::remove(path(words.at(1))));
        QVERIFY(QDir().rename(path(QStringLiteral("newcomer")), path(words.at(1))));
    }

    bool isStale = !stale;
    const QUrl url = Bookmark::URLByResolvingBookmarkData(data, &isStale, &error);
    QCOMPARE(url, QUrl::fromLocalFile(path(expected)));
    QCOMPARE(url.toString().endsWith(QLatin1Char('/')), expected.endsWith(QLatin1Char('/')));
    QCOMPARE(isStale, stale);

    // A fresh bookmark of the answer is not stale.
    if (stale) {
        const QByteArray renewed = Bookmark::bookmarkDataForURL(url, &error);
        QCOMPARE(Bookmark::URLByResolvingBookmarkData(renewed, &isStale, &error), url);
        QVERIFY(!isStale);
    }
}

void TestBookmark::goneItemsFail_data()
{
    QTest::addColumn<QString>("bookmarked");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("movedTo");

    QTest::newRow("file deleted") << "a.txt"
                                  << "a.txt"
                                  << "";
    QTest::newRow("file moved to another folder") << "a.txt"
                                                  << ""
                                                  << "Folder/a.txt";
    QTest::newRow("its folder deleted") << "Folder/Inner/b.txt"
                                        << "Folder"
                                        << "";
    QTest::newRow("folder moved away") << "Folder/Inner/"
                                       << ""
                                       << "Inner";
}

void TestBookmark::goneItemsFail()
{
    QFETCH(QString, bookmarked);
    QFETCH(QString, removed);
    QFETCH(QString, movedTo);

    const QByteArray data = Bookmark::bookmarkDataForURL(QUrl::fromLocalFile(path(bookmarked)));
    QVERIFY(!data.isEmpty());
    if (!removed.isEmpty()) {
        QVERIFY(QFileInfo(path(removed)).isDir() ? QDir(path(removed)).removeRecursively()
                                                 : QFile::remove(path(removed)));
    }
    if (!movedTo.isEmpty())
        QVERIFY(QDir().rename(path(bookmarked), path(movedTo)));

    Error error;
    bool isStale = true;
    QVERIFY(Bookmark::URLByResolvingBookmarkData(data, &isStale, &error).isEmpty());
    QVERIFY(error.is(CocoaErrorDomain, FileNoSuchFileError));
    QCOMPARE(error.userInfo().value(QString::fromLatin1(FilePathErrorKey)).toString(),
             QDir::cleanPath(path(bookmarked)));
    QVERIFY(!isStale);
}

void TestBookmark::creationErrors()
{
    Error error;
    QVERIFY(
        Bookmark::bookmarkDataForURL(QUrl::fromLocalFile(path(QStringLiteral("missing"))), &error)
            .isNull());
    QVERIFY(error.is(CocoaErrorDomain, FileNoSuchFileError));

    error = Error();
    QVERIFY(Bookmark::bookmarkDataForURL(QUrl(QStringLiteral("https://example.org/")), &error)
                .isNull());
    QVERIFY(!error.isNull());

    QVERIFY(Bookmark::startAccessingSecurityScopedResource(
        QUrl::fromLocalFile(path(QStringLiteral("a.txt")))));
}

void TestBookmark::damagedData_data()
{
    QTest::addColumn<QByteArray>("data");
    auto list = [](const QVariantMap &map) {
        return PropertyList::toData(map, PropertyList::Format::Binary);
    };
    const QVariantMap good {{QStringLiteral("bookmark"), qint64(1)},
                            {QStringLiteral("path"), QStringLiteral("/tmp")},
                            {QStringLiteral("device"), qint64(1)},
                            {QStringLiteral("inode"), qint64(2)}};
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("garbage") << QByteArray("\x01\x02garbage");
    QTest::newRow("a list") << PropertyList::toData(QVariantList {good},
                                                    PropertyList::Format::Binary);
    QVariantMap relative = good;
    relative.insert(QStringLiteral("path"), QStringLiteral("tmp"));
    QTest::newRow("relative path") << list(relative);
    QVariantMap noInode = good;
    noInode.remove(QStringLiteral("inode"));
    QTest::newRow("no inode") << list(noInode);
    QVariantMap textDevice = good;
    textDevice.insert(QStringLiteral("device"), QStringLiteral("1"));
    QTest::newRow("device as text") << list(textDevice);
    QVariantMap otherVersion = good;
    otherVersion.insert(QStringLiteral("bookmark"), qint64(9));
    QTest::newRow("other version") << list(otherVersion);
}

void TestBookmark::damagedData()
{
    QFETCH(QByteArray, data);
    Error error;
    bool isStale = true;
    QVERIFY(Bookmark::URLByResolvingBookmarkData(data, &isStale, &error).isEmpty());
    QVERIFY(error.is(CocoaErrorDomain, FileReadCorruptFileError));
    QVERIFY(!isStale);
}

QTEST_GUILESS_MAIN(TestBookmark)
#include "tst_bookmark.moc"
