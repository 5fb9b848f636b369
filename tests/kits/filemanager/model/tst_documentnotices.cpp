/*
 * Checks the notifications about renamed and deleted documents by listening on the default
 * notification centre. A `Collector` subscribes for its lifetime and keeps a copy of each note,
 * and the tests then compare the user info of the copies. The rename note arrives during the
 * posting call. The deletion note comes from a check that runs later, so that test must keep the
 * event loop turning until its last expected note is there.
 */
#include "filemanager/model/DocumentNotices.h"

#include "platform/runtime/NotificationCenter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <vector>

using platform::Notification;
using platform::NotificationCenter;

namespace {

// Collects the notifications of one name from the default centre.
struct Collector
{
    std::vector<Notification> notes;
    platform::ObserverToken token;
    // The callback captures `this`, so a collector must stay where it was made: a copy would leave
    // the observer writing to the first object.
    explicit Collector(const char *name)
    {
        token = NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(name), nullptr,
            [this](const Notification &n) { notes.push_back(n); });
    }
    // Unsubscribes before `notes` is destroyed; otherwise a later post would write to a dead
    // object.
    ~Collector() { NotificationCenter::defaultCenter().removeObserver(token); }
};

} // namespace

class TestDocumentNotices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void constantsAreTheirNames();
    void renamed_data();
    void renamed();
    void vanishedOnlyWhenUbiquitousAndGone();
};

void TestDocumentNotices::constantsAreTheirNames()
{
    // Other programs' notes and saved observers use these exact strings.
    QCOMPARE(
        QLatin1String(LHNSDocumentControllerDetectedDeletedDocumentFileOnRemovalNotification),
        QLatin1String("LHNSDocumentControllerDetectedDeletedDocumentFileOnRemovalNotification"));
    QCOMPARE(
        QLatin1String(
            LHNSDocumentControllerFileURLForDeletedDocumentFileRemovalNotificationUserInfoKey),
        QLatin1String(
            "LHNSDocumentControllerFileURLForDeletedDocumentFileRemovalNotificationUserInfoKey"));
    QCOMPARE(QLatin1String(LHNSDocumentWasRenamedNotification),
             QLatin1String("LHNSDocumentWasRenamedNotification"));
    QCOMPARE(QLatin1String(LHNSDocumentOldURLUserInfoKey),
             QLatin1String("LHNSDocumentOldURLUserInfoKey"));
    QCOMPARE(QLatin1String(LHNSDocumentNewURLUserInfoKey),
             QLatin1String("LHNSDocumentNewURLUserInfoKey"));
}

void TestDocumentNotices::renamed_data()
{
    QTest::addColumn<QUrl>("oldUrl");
    QTest::addColumn<QUrl>("newUrl");
    QTest::addColumn<QVariant>("expectedOld");
    QTest::addColumn<QVariant>("expectedNew");
    const QUrl plainOld = QUrl::fromLocalFile(QStringLiteral("/home/u/Notes.txt"));
    const QUrl plainNew = QUrl::fromLocalFile(QStringLiteral("/home/u/Ideas.txt"));
    const QUrl packageOld(QStringLiteral("file:///home/u/Report.rtfd/"));
    QTest::newRow("file") << plainOld << plainNew << QVariant(plainOld) << QVariant(plainNew);
    // The old URL ends in a slash and the new one does not, so the posted new URL gains one and
    // still names a folder.
    QTest::newRow("package keeps its trailing slash")
        << packageOld << QUrl(QStringLiteral("file:///home/u/Final%20Report.rtfd"))
        << QVariant(packageOld)
        << QVariant(QUrl(QStringLiteral("file:///home/u/Final%20Report.rtfd/")));
    QTest::newRow("slash not doubled")
        << packageOld << QUrl(QStringLiteral("file:///home/u/B.rtfd/")) << QVariant(packageOld)
        << QVariant(QUrl(QStringLiteral("file:///home/u/B.rtfd/")));
    // The old URL's slash decides, not the new name's extension: a plain file renamed to B.rtfd
    // gets no slash.
    QTest::newRow("no slash added to a file")
        << plainOld << QUrl(QStringLiteral("file:///home/u/B.rtfd")) << QVariant(plainOld)
        << QVariant(QUrl(QStringLiteral("file:///home/u/B.rtfd")));
    // An empty URL leaves its key out of the user info. Looking up a missing key gives an invalid
    // QVariant, which is what the empty expected value stands for.
    QTest::newRow("no old URL") << QUrl() << plainNew << QVariant() << QVariant(plainNew);
    QTest::newRow("no new URL") << plainOld << QUrl() << QVariant(plainOld) << QVariant();
}

void TestDocumentNotices::renamed()
{
    QFETCH(QUrl, oldUrl);
    QFETCH(QUrl, newUrl);
    QFETCH(QVariant, expectedOld);
    QFETCH(QVariant, expectedNew);
    Collector renamed(LHNSDocumentWasRenamedNotification);
    // Only the address of this variable matters: it serves as the identity of the document.
    int document = 0;
    lhfmk_postDocumentWasRenamed(&document, oldUrl, newUrl);
    // No event loop runs between the post and this check, so the note must be delivered at once.
    QCOMPARE(renamed.notes.size(), size_t(1));
    const Notification &note = renamed.notes.front();
    QCOMPARE(note.object, static_cast<const void *>(&document));
    QCOMPARE(note.userInfo.value(QString::fromLatin1(LHNSDocumentOldURLUserInfoKey)), expectedOld);
    QCOMPARE(note.userInfo.value(QString::fromLatin1(LHNSDocumentNewURLUserInfoKey)), expectedNew);
    // Counts the entries, so that an extra key or an empty value stored under a key would fail: 2
    // for a full rename, 1 when either URL is missing.
    QCOMPARE(note.userInfo.size(),
             qsizetype(expectedOld.isValid()) + qsizetype(expectedNew.isValid()));
}

void TestDocumentNotices::vanishedOnlyWhenUbiquitousAndGone()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Gives an empty URL if the file cannot be made. The file is closed when the lambda returns,
    // so it is complete on disk before it is noted.
    const auto makeFile = [&](const QString &name) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return QUrl();
        file.write("x");
        return QUrl::fromLocalFile(file.fileName());
    };
    const QUrl stillThere = makeFile(QStringLiteral("kept.txt"));
    const QUrl local = makeFile(QStringLiteral("local.txt"));
    const QUrl cloud = makeFile(QStringLiteral("cloud.txt"));
    // Built with a trailing slash, which the note is expected to keep.
    const QUrl cloudFolder =
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("Cloud.rtfd")) + QLatin1Char('/'));
    QVERIFY(dir.path().size() && QDir(dir.path()).mkdir(QStringLiteral("Cloud.rtfd")));

    Collector deleted(LHNSDocumentControllerDetectedDeletedDocumentFileOnRemovalNotification);
    // Four cases: flagged but still there, gone but not flagged, and a folder and a file that are
    // both flagged and gone. Only the last two may give a note, and `cloud` goes last because the
    // wait below looks for it.
    lhfmk_noteDocumentRemoved(stillThere, true);
    lhfmk_noteDocumentRemoved(local, false);
    lhfmk_noteDocumentRemoved(cloudFolder, true);
    lhfmk_noteDocumentRemoved(cloud, true);
    // The check comes later: a file removed right after the document closed still counts.
    QVERIFY(QFile::remove(local.toLocalFile()));
    QVERIFY(QFile::remove(cloud.toLocalFile()));
    QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("Cloud.rtfd")));
    // The files are gone by now, yet nothing has been posted, because the event loop has not run
    // since they were noted.
    QVERIFY(deleted.notes.empty());

    // The checks run in the order they were noted, so the last one arriving means all ran.
    const QString key = QString::fromLatin1(
        LHNSDocumentControllerFileURLForDeletedDocumentFileRemovalNotificationUserInfoKey);
    // The test for emptiness must come first, since back() on an empty vector is undefined.
    QTRY_VERIFY_WITH_TIMEOUT(
        !deleted.notes.empty() && deleted.notes.back().userInfo.value(key).toUrl() == cloud, 15000);
    // Notes for `stillThere` or `local` would have come before the one for `cloud`, so two is the
    // final count.
    QCOMPARE(deleted.notes.size(), size_t(2));
    QCOMPARE(deleted.notes[0].userInfo.value(key).toUrl(), cloudFolder);
    QCOMPARE(deleted.notes[0].object, nullptr);
    QCOMPARE(deleted.notes[0].userInfo.size(), 1);
}

// No widgets are used; a core application is enough to give the later checks an event loop.
QTEST_GUILESS_MAIN(TestDocumentNotices)
#include "tst_documentnotices.moc"
