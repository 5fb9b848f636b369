/*
 * Announces file changes through the shared simulated event center and checks the notifications
 * that come out. Every test starts with a fresh folder and an observer that copies each
 * notification into m_deliveries; cleanup() takes the observer away again. The tests then call a
 * simulate method, wait on the event loop where delivery may come later, and read the recorded
 * changes. They cover flags and change types, folder and hidden detection, order, threads and the
 * sender key that travels with a token. The last test needs no center and checks how URLs are
 * grouped under tokens.
 */
#include "support/TestFolder.h"

#include "filemanager/model/LHSimulatedFSEventDirectoryChangeNotificationCenter.h"

#include "platform/runtime/MainQueue.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

namespace {

using Center = LHSimulatedFSEventDirectoryChangeNotificationCenter;
using Token = LHSFSEventChangeNotificationToken;

// One notification as the observer saw it. The token is a bare pointer that keeps nothing alive,
// and many tests pass a temporary token, so sender and parent are read during the delivery and
// stored beside it.
struct Delivery
{
    const Token *token = nullptr;
    LHSFSEventSenderKeyPtr sender;
    QUrl parent;
    LHDirectoryWatcherChangeArray changes;
    bool onMainThread = false;
};

} // namespace

class TestLHSimulatedFSEvents : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void createdItemRecords();
    void createdArrayRecords();
    void removedRecords();
    void movedItemRecordsTakeTheMoversWord();
    void movedInRecordsKnowHiddenItems();
    void emptyArrayStillPosts();
    void synchronousRemovalOnTheMainThread();
    void announcementsKeepTheirOrder();
    void announcementsFromAnotherThreadArriveOnTheMainThread();
    void tokensCarryTheirSender();
    void mappedTokensGroupByFolder();

private:
    // Builds a new token on every call, with the test folder as parent and m_key as sender. Tests
    // that compare token identity must therefore keep one result instead of calling this twice.
    Token::Ptr token() const
    {
        return Token::tokenWithParentDirForEvent(m_dir->url(QString()), m_key);
    }

    std::unique_ptr<fixtures::TestFolder> m_dir;
    // Made once with the test object, so all test functions announce under the same sender.
    LHSFSEventSenderKeyPtr m_key =
        std::make_shared<LHSFSEventChangeNotificationTokenSenderUniqueKey>();
    platform::ObserverToken m_observer;
    QList<Delivery> m_deliveries;
};

void TestLHSimulatedFSEvents::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void TestLHSimulatedFSEvents::init()
{
    m_dir = std::make_unique<fixtures::TestFolder>();
    QVERIFY(m_dir->isValid());
    m_deliveries.clear();
    // The lambda holds this, so it may stay registered only while the test object lives. A failed
    // QCOMPARE inside it returns from the lambda alone: the delivery is then missing from
    // m_deliveries, and the test goes on to its own checks.
    m_observer = Center::sharedCenter().addObserver([this](const platform::Notification &note) {
        QCOMPARE(note.name, QStringLiteral("LHSimulatedFSEventNotification"));
        const Token *token = Center::tokenOfNotification(note);
        m_deliveries.append({token, token->senderUniqueKey(), token->parentDirectoryForEvent(),
                             Center::changesOfNotification(note), platform::isMainThread()});
    });
}

void TestLHSimulatedFSEvents::cleanup()
{
    // Were the observer left in place, the next init() would add a second one and every delivery
    // would be counted twice.
    Center::sharedCenter().removeObserver(m_observer);
}

void TestLHSimulatedFSEvents::createdItemRecords()
{
    QVERIFY(m_dir->folder(QStringLiteral("made")));
    QVERIFY(m_dir->file(QStringLiteral("file")));
    Center::sharedCenter().simulateEventForCreatedFileURL(m_dir->url(QStringLiteral("made/")),
                                                          token(), true);
    Center::sharedCenter().simulateEventForCreatedFileURL(m_dir->url(QStringLiteral("file")),
                                                          token(), false);
    // Delivery may come only after the simulate call has returned, so the count is awaited with
    // the event loop running.
    QTRY_COMPARE(m_deliveries.size(), 2);
    const auto folder = m_deliveries.at(0).changes.first();
    // The two flag values differ in one bit: 0x20100 is 0x100 plus 0x20000, and the plain file
    // below has just 0x100. The extra bit goes with the folder that was announced with true.
    QCOMPARE(folder->fsEventFlags(), quint32(0x20100));
    QCOMPARE(folder->changeType(), qint64(LHDirectoryWatcherChangeTypeFileAdded));
    QVERIFY(folder->isItemDirectory());
    QVERIFY(folder->currentProcessOwnsChange());
    QVERIFY(!folder->isRootLevel());
    const auto plain = m_deliveries.at(1).changes.first();
    QCOMPARE(plain->fsEventFlags(), quint32(0x100));
    QVERIFY(!plain->isItemDirectory());
    QVERIFY(m_deliveries.at(1).onMainThread);
}

// Here the caller does not say which item is a folder, so that has to come from the disk, and both
// items are made first. Unlike the single URL call, the array call does not mark the changes as
// owned by this process.
void TestLHSimulatedFSEvents::createdArrayRecords()
{
    QVERIFY(m_dir->folder(QStringLiteral("folder")));
    QVERIFY(m_dir->file(QStringLiteral("file")));
    Center::sharedCenter().simulateEventForCreatedFileURLsArray(
        {m_dir->url(QStringLiteral("file")), m_dir->url(QStringLiteral("folder"))}, token());
    QTRY_COMPARE(m_deliveries.size(), 1);
    const LHDirectoryWatcherChangeArray changes = m_deliveries.first().changes;
    QCOMPARE(changes.size(), 2);
    for (const auto &change : changes) {
        QCOMPARE(change->changeType(), qint64(LHDirectoryWatcherChangeTypeFileAdded));
        QVERIFY(!change->currentProcessOwnsChange());
    }
    QCOMPARE(changes.at(0)->URL(), m_dir->url(QStringLiteral("file")));
    // A folder announced without its slash is recorded in the form its listing item has.
    QCOMPARE(changes.at(1)->URL(), m_dir->url(QStringLiteral("folder/")));
    QVERIFY(changes.at(1)->isItemDirectory());
}

void TestLHSimulatedFSEvents::removedRecords()
{
    QVERIFY(m_dir->file(QStringLiteral("still-here")));
    // Nothing was ever made at "gone", while "still-here" exists. One call thus gives two change
    // types, decided item by item and kept in the order of the URLs.
    Center::sharedCenter().simulateEventForRemovedFileURLsArray(
        {m_dir->url(QStringLiteral("gone")), m_dir->url(QStringLiteral("still-here"))}, token());
    QTRY_COMPARE(m_deliveries.size(), 1);
    const LHDirectoryWatcherChangeArray changes = m_deliveries.first().changes;
    QCOMPARE(changes.at(0)->changeType(), qint64(LHDirectoryWatcherChangeTypeFileRemoved));
    // Something is still at the path: an attribute update, not a removal.
    QCOMPARE(changes.at(1)->changeType(), qint64(LHDirectoryWatcherChangeTypeFileAttributeUpdated));
    for (const auto &change : changes) {
        QVERIFY(change->currentProcessOwnsChange());
        QVERIFY(!change->isItemDirectory());
    }
}

void TestLHSimulatedFSEvents::movedItemRecordsTakeTheMoversWord()
{
    // The mover knows what it did: what it moved in is there (a folder in its "…/" form), what
    // it moved away is gone, whatever the disk says by the time the records are made.
    QVERIFY(m_dir->file(QStringLiteral("back-again")));
    // Neither item is on disk, so only the trailing slash can tell the folder from the file. The
    // final true asks for delivery before the call returns, which is why the count below is
    // compared without waiting.
    Center::sharedCenter().simulateEventForMovedInFileURLsArray(
        {m_dir->url(QStringLiteral("file")), m_dir->url(QStringLiteral("folder/"))}, token(), true);
    QCOMPARE(m_deliveries.size(), 1);
    // The file does exist, yet the record must say removed. The removal call tested in
    // removedRecords() would turn the same state into an attribute update.
    Center::sharedCenter().simulateEventForMovedAwayFileURLsArray(
        {m_dir->url(QStringLiteral("back-again"))}, token());
    QTRY_COMPARE(m_deliveries.size(), 2);

    const LHDirectoryWatcherChangeArray arrived = m_deliveries.at(0).changes;
    QCOMPARE(arrived.size(), 2);
    for (const auto &change : arrived) {
        QCOMPARE(change->changeType(), qint64(LHDirectoryWatcherChangeTypeFileAdded));
        QVERIFY(!change->currentProcessOwnsChange());
    }
    QVERIFY(!arrived.at(0)->isItemDirectory());
    QCOMPARE(arrived.at(0)->URL(), m_dir->url(QStringLiteral("file")));
    QVERIFY(arrived.at(1)->isItemDirectory());
    QCOMPARE(arrived.at(1)->URL(), m_dir->url(QStringLiteral("folder/")));

    const auto left = m_deliveries.at(1).changes.first();
    QCOMPARE(left->changeType(), qint64(LHDirectoryWatcherChangeTypeFileRemoved));
    QVERIFY(left->currentProcessOwnsChange());
    QVERIFY(m_deliveries.at(1).onMainThread);
}

void TestLHSimulatedFSEvents::movedInRecordsKnowHiddenItems()
{
    // Hidden by a dot, by the folder's list of hidden names, or not at all; the list is read
    // once for a run of one folder's items, and each folder keeps its own.
    QVERIFY(m_dir->file(QStringLiteral(".hidden"), "listed\nsub\n"));
    QVERIFY(m_dir->file(QStringLiteral("other/.hidden"), "plain\n"));
    // The order matters: the items run from the test folder to "other", and "sub" is appended last
    // to return to the test folder. A name list carried over from "other" would then miss "sub".
    const QStringList names {QStringLiteral("listed"), QStringLiteral(".dotted"),
                             QStringLiteral("plain"), QStringLiteral("other/plain"),
                             QStringLiteral("other/listed")};
    QList<QUrl> urls;
    for (const QString &name : names) {
        QVERIFY(m_dir->file(name));
        urls.append(m_dir->url(name));
    }
    QVERIFY(m_dir->folder(QStringLiteral("sub")));
    urls.append(m_dir->folderURL(QStringLiteral("sub")));
    Center::sharedCenter().simulateEventForMovedInFileURLsArray(urls, token(), true);
    QCOMPARE(m_deliveries.size(), 1);
    QList<bool> hidden;
    for (const auto &change : m_deliveries.at(0).changes)
        hidden.append(change->changePertainsToExistingHiddenFile());
    // In order: "listed" is in the list, ".dotted" has the dot, "plain" is listed only in the
    // other folder, "other/plain" is listed there, "other/listed" is listed only in the first
    // folder, and "sub" is in the first folder's list.
    QCOMPARE(hidden, (QList<bool> {true, true, false, true, false, true}));
}

void TestLHSimulatedFSEvents::emptyArrayStillPosts()
{
    // No URLs still means one notification, with an empty change list, so an observer may not take
    // the first change for granted.
    Center::sharedCenter().simulateEventForCreatedFileURLsArray({}, token());
    QTRY_COMPARE(m_deliveries.size(), 1);
    QVERIFY(m_deliveries.first().changes.isEmpty());
}

void TestLHSimulatedFSEvents::synchronousRemovalOnTheMainThread()
{
    // Removal of a single URL is delivered before the call returns without being asked to. The
    // array call further down needs its last argument set to true for the same effect.
    Center::sharedCenter().simulateEventForRemovedFileURL(m_dir->url(QStringLiteral("gone")),
                                                          token());
    QCOMPARE(m_deliveries.size(), 1);
    Center::sharedCenter().simulateEventForCreatedFileURLsArray({m_dir->url(QStringLiteral("x"))},
                                                                token(), true);
    QCOMPARE(m_deliveries.size(), 2);
}

void TestLHSimulatedFSEvents::announcementsKeepTheirOrder()
{
    // None of these files exist. The loop queues twenty announcements without running the event
    // loop in between, and the URLs "0" to "19" must come out in the same order.
    for (int i = 0; i < 20; ++i)
        Center::sharedCenter().simulateEventForCreatedFileURL(m_dir->url(QString::number(i)),
                                                              token(), false);
    QTRY_COMPARE(m_deliveries.size(), 20);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(m_deliveries.at(i).changes.first()->URL(), m_dir->url(QString::number(i)));
}

void TestLHSimulatedFSEvents::announcementsFromAnotherThreadArriveOnTheMainThread()
{
    // Held until the end of the test, so that the bare pointers in the deliveries can still be
    // compared with it.
    const Token::Ptr shared = token();
    std::thread worker([&] {
        Center::sharedCenter().simulateEventForRemovedFileURLsArray(
            {m_dir->url(QStringLiteral("a"))}, shared, true);
        Center::sharedCenter().simulateEventForCreatedFileURLsArray(
            {m_dir->url(QStringLiteral("b"))}, shared);
    });
    // join() blocks the main thread without running its event loop. Even the call that passes true
    // must therefore return before its delivery has happened, or both threads would wait for each
    // other.
    worker.join();
    // Both notifications can reach the main thread only now, when the event loop runs again.
    QTRY_COMPARE(m_deliveries.size(), 2);
    for (const Delivery &delivery : std::as_const(m_deliveries)) {
        QVERIFY(delivery.onMainThread);
        QCOMPARE(delivery.token, shared.get());
    }
}

void TestLHSimulatedFSEvents::tokensCarryTheirSender()
{
    // A pane's watcher recognises its own announcements by the sender key.
    const auto ownKey = std::make_shared<LHSFSEventChangeNotificationTokenSenderUniqueKey>();
    Center::sharedCenter().simulateEventForRemovedFileURL(
        m_dir->url(QStringLiteral("a")),
        Token::tokenWithParentDirForEvent(m_dir->url(QString()), ownKey));
    Center::sharedCenter().simulateEventForRemovedFileURL(m_dir->url(QStringLiteral("b")), token());
    QCOMPARE(m_deliveries.size(), 2);
    QCOMPARE(m_deliveries.at(0).sender, ownKey);
    QCOMPARE(m_deliveries.at(1).sender, m_key);
    QCOMPARE(m_deliveries.at(1).parent, m_dir->url(QString()));
}

void TestLHSimulatedFSEvents::mappedTokensGroupByFolder()
{
    // Four URLs give two groups. "/one/a" and "/one/c" share a token although others stand between
    // them, "/" has no parent and is dropped, and the groups follow the first appearance of their
    // folder.
    const QList<QUrl> urls = {QUrl::fromLocalFile("/one/a"), QUrl::fromLocalFile("/two/b/"),
                              QUrl::fromLocalFile("/"), QUrl::fromLocalFile("/one/c")};
    const auto mapped = Token::mappedEventsWithNotificationTokensForURLs(urls, m_key);
    QCOMPARE(mapped.size(), 2);
    QCOMPARE(mapped.at(0).first->parentDirectoryForEvent(), QUrl::fromLocalFile("/one/"));
    QCOMPARE(mapped.at(0).second,
             QList<QUrl>({QUrl::fromLocalFile("/one/a"), QUrl::fromLocalFile("/one/c")}));
    QCOMPARE(mapped.at(1).first->parentDirectoryForEvent(), QUrl::fromLocalFile("/two/"));
    QCOMPARE(mapped.at(1).second, QList<QUrl> {QUrl::fromLocalFile("/two/b/")});
    for (const auto &entry : mapped)
        QCOMPARE(entry.first->senderUniqueKey(), m_key);
}

QTEST_GUILESS_MAIN(TestLHSimulatedFSEvents)
#include "tst_lhsimulatedfsevents.moc"
