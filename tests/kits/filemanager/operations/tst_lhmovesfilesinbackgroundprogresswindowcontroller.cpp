// The move window: refusing jobs that collide with a running one, the drop filter, the undo
// registration of a job, the notifications and their token, and showing itself only for work
// still running a second after it began.
#include "CopyJobFixtures.h"

#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "platform/runtime/NotificationCenter.h"
#include "support/Wait.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

using namespace copyfixtures;
using Window = LHMovesFilesInBackgroundProgressWindowController;

// The cases share one window object, obtained through window(), so everything else is renewed
// around each case. initTestCase sets up the home folder and the alert responder for the whole
// run, init gives a case a new directory, empty logs and fresh observers, and cleanup waits for
// running jobs before it drops those observers. A case starts a job through the window, often
// holding it with a MoveGate, waits for the window's rows to go, then compares the files on disk,
// the logged alerts and notifications, and the undo stack.
class TestMoveWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void jobsCollidingWithARunningJobAreRefused();
    void dropFilter_data();
    void dropFilter();
    void moveNotificationCarriesTheTokenOnlyWhenGiven_data();
    void moveNotificationCarriesTheTokenOnlyWhenGiven();
    void overwriteIsNotified();
    void jobIsRegisteredForUndoBeforeItRuns();
    void registeringFinishedWork();
    void windowShowsOnlyForWorkStillRunningAfterASecond();

private:
    Window *window() const { return Window::sharedMovesFilesProgressWindowController(); }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Creates the parent folders first, so a nested name such as "a/x.txt" works in the empty
    // directory of a new case.
    QString file(const QString &name, const QByteArray &contents = "x")
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        return writeFile(path(name), contents);
    }
    // Can be called again for a folder that already exists, because mkpath succeeds then too; the
    // last case asks for "dst" twice.
    QUrl folder(const QString &name) const
    {
        QDir().mkpath(path(name));
        return folderUrl(path(name));
    }
    // Jobs go on after the call that starts them has returned, so an empty row list is what the
    // cases take as the sign that the work is over.
    bool waitForNoRows() const
    {
        return fixtures::waitUntil(
            [this] { return window()->moveFilesProgressViewControllers().isEmpty(); });
    }

    QTemporaryDir m_home;
    // Held by pointer so that init can replace it; replacing it deletes the previous case's
    // directory with its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // One entry per alert, the message and the informative text joined by '|', so a single
    // comparison covers both.
    QStringList m_alerts;
    // Button codes for the coming alerts, used from the front. Once the list is empty, each alert
    // gets the first button.
    QList<int> m_answers;
    QList<platform::Notification> m_notifications;
    QList<platform::ObserverToken> m_observers;
};

void TestMoveWindow::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Done before any case runs, since init already asks for the shared window.
    usePrivateHome(m_home);
    platform::setBeepHandlerForTesting([] {});
    // Answers each alert at once from m_answers, so no case has to click a button, and logs its
    // text for later comparison.
    platform::Alert::setResponder([this](const platform::Alert &alert) {
        m_alerts.append(alert.messageText() + QLatin1Char('|') + alert.informativeText());
        return m_answers.isEmpty() ? int(platform::Alert::FirstButtonReturn)
                                   : m_answers.takeFirst();
    });
}

void TestMoveWindow::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_alerts.clear();
    m_answers.clear();
    m_notifications.clear();
    // All three notification names feed one list, so a case that finds exactly one entry has also
    // shown that neither of the other two kinds was posted. Passing window() limits the observers
    // to notifications sent by it.
    for (
        const char *name :
        {LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationNotification,
         LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAsResultOfMoveNotification,
         LHMovesFilesInBackgroundProgressWindowControllerDidCreateDirectoryNotification})
        m_observers.append(platform::NotificationCenter::defaultCenter().addObserver(
            QLatin1String(name), window(),
            [this](const platform::Notification &note) { m_notifications.append(note); }));
}

void TestMoveWindow::cleanup()
{
    // Comes first because a job still running could otherwise post into the next case's list, or
    // work in a directory that init is about to replace.
    QVERIFY(waitForNoRows());
    for (const auto &token : std::as_const(m_observers))
        platform::NotificationCenter::defaultCenter().removeObserver(token);
    // init appends to this list, so tokens already removed must not stay in it.
    m_observers.clear();
}

void TestMoveWindow::jobsCollidingWithARunningJobAreRefused()
{
    const QString held = file(QStringLiteral("a/x.txt"));
    const QString other = file(QStringLiteral("a/other.txt"));
    const QString sameName = file(QStringLiteral("b/x.txt"));
    const QUrl dst = folder(QStringLiteral("dst"));
    LHFileManagementUndoManager manager;
    // Set up before the job starts; otherwise the small move could finish before the colliding
    // request is made.
    MoveGate gate(QStringLiteral("x.txt"));
    window()->moveFilesAtURLsToDirectory({url(held)}, dst, nullptr, {});
    // The collision is tried only once the gate reports a held move, so the first job is certain
    // to be in progress.
    QVERIFY(fixtures::waitUntil([&] { return gate.held() > 0; }));
    const QString refusal = QStringLiteral(
        "An error ocurred|The operation can’t be completed right now because another operation "
        "is in progress, such as moving or copying an item or emptying the Trash.");

    // Another item of that name into the same folder: refused whole, nothing registered.
    window()->moveFilesAtURLsToDirectory({url(other), url(sameName)},
                                         folderUrl(path(QStringLiteral("dst"))), &manager, {});
    // Only b/x.txt shares its name with the held item, yet the whole request is turned down with a
    // single alert.
    QCOMPARE(m_alerts, QStringList {refusal});
    QCOMPARE(window()->moveFilesProgressViewControllers().size(), 1);
    QCOMPARE(manager.undoStackLocal().size(), 0);
    // other.txt collides with nothing, so finding it at its source shows that no part of the
    // refused request was carried out.
    QVERIFY(QFile::exists(other));

    // A new folder from an item the job is moving: refused; from other items: allowed.
    QVERIFY(window()
                ->validatedSourceURLsForNewFolderWithSelectionOperationForSourceURLs(
                    {url(other), url(held)})
                .isEmpty());
    QCOMPARE(m_alerts.size(), 2);
    QCOMPARE(
        window()->validatedSourceURLsForNewFolderWithSelectionOperationForSourceURLs({url(other)}),
        QList<QUrl> {url(other)});
    // The count stays at 2 because the allowed request raises no alert.
    QCOMPARE(m_alerts.size(), 2);

    // Into another folder it goes.
    const QUrl elsewhere = folder(QStringLiteral("elsewhere"));
    // The gate was given the bare name "x.txt", which b/x.txt shares, so it is opened before that
    // file is moved.
    gate.open();
    window()->moveFilesAtURLsToDirectory({url(sameName)}, elsewhere, nullptr, {});
    QVERIFY(waitForNoRows());
    QCOMPARE(m_alerts.size(), 2);
    QVERIFY(QFile::exists(path(QStringLiteral("elsewhere/x.txt"))));
    QVERIFY(QFile::exists(path(QStringLiteral("dst/x.txt"))));
}

void TestMoveWindow::dropFilter_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("proposed");
    QTest::addColumn<QStringList>("kept");
    const QStringList items {QStringLiteral("/a/b/"), QStringLiteral("/c/file.txt")};
    QTest::newRow("onto itself") << "/a/b/" << items << QStringList {QStringLiteral("/c/file.txt")};
    // /a/b/ already lies in /a/, so dropping it there would move nothing.
    QTest::newRow("onto its parent")
        << "/a/" << items << QStringList {QStringLiteral("/c/file.txt")};
    // /a/b/c/d/ begins with /a/b/, and a folder can't be moved into itself.
    QTest::newRow("onto a folder inside it")
        << "/a/b/c/d/" << items << QStringList {QStringLiteral("/c/file.txt")};
    // "/a/bc/" begins with "/a/b" but not with "/a/b/", so a prefix test that ignored the closing
    // slash would wrongly drop the folder.
    QTest::newRow("onto a sibling sharing its name's start")
        << "/a/bc/" << items
        << QStringList {QStringLiteral("/a/b/"), QStringLiteral("/c/file.txt")};
    QTest::newRow("nothing proposed") << "/a/" << QStringList() << QStringList();
}

void TestMoveWindow::dropFilter()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, proposed);
    QFETCH(QStringList, kept);
    QList<QUrl> urls;
    for (const QString &item : proposed)
        urls.append(QUrl::fromLocalFile(item));
    QList<QUrl> expected;
    for (const QString &item : kept)
        expected.append(QUrl::fromLocalFile(item));
    // List equality also checks the order, so the kept items must come back in the order they were
    // proposed.
    QCOMPARE(Window::gatherValidatedDropURLsForDropInDirectory(QUrl::fromLocalFile(folder), urls),
             expected);
}

void TestMoveWindow::moveNotificationCarriesTheTokenOnlyWhenGiven_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("without a token") << QString();
    QTest::newRow("with a token") << QStringLiteral("pane-1");
}

void TestMoveWindow::moveNotificationCarriesTheTokenOnlyWhenGiven()
{
    QFETCH(QString, token);
    const QString item = file(QStringLiteral("src/item.txt"));
    // The job gets a folder as well as a file, so the notification has to list both kinds.
    QDir().mkpath(path(QStringLiteral("src/sub")));
    window()->moveFilesAtURLsToDirectory({url(item), folderUrl(path(QStringLiteral("src/sub")))},
                                         folder(QStringLiteral("dst")), nullptr, token);
    QVERIFY(waitForNoRows());
    // Two items moved by one job give one notification, not one for each item.
    QCOMPARE(m_notifications.size(), 1);
    const platform::Notification note = m_notifications.first();
    QCOMPARE(note.name,
             QStringLiteral("LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinat"
                            "ionNotification"));
    QVariantMap expected {
        {QStringLiteral("LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationU"
                        "RLUserInfoKey"),
         QVariant::fromValue(QList<QUrl> {url(path(QStringLiteral("dst/item.txt"))),
                                          folderUrl(path(QStringLiteral("dst/sub")))})}};
    // The whole map is compared below, so in the row without a token even an empty entry under
    // this key would fail.
    if (!token.isEmpty())
        expected.insert(QStringLiteral("LHMoveFileSenderContextTokenKey"), token);
    QCOMPARE(note.userInfo, expected);
}

void TestMoveWindow::overwriteIsNotified()
{
    const QString item = file(QStringLiteral("src/item.txt"), "new");
    // An older file of the same name at the destination makes the move run into a conflict.
    file(QStringLiteral("dst/item.txt"), "old");
    // The responder would otherwise press the first button; the second is the answer after which
    // the old contents are expected to be replaced.
    m_answers = {int(platform::Alert::SecondButtonReturn)};
    window()->moveFilesAtURLsToDirectory({url(item)}, folder(QStringLiteral("dst")), nullptr,
                                         QStringLiteral("pane-1"));
    QVERIFY(waitForNoRows());
    QCOMPARE(readFile(path(QStringLiteral("dst/item.txt"))), QByteArray("new"));
    // Move notifications are observed too, so a count of one means that this job posted only the
    // overwrite. Its map holds just the file's URL, although a token was passed.
    QCOMPARE(m_notifications.size(), 1);
    QCOMPARE(m_notifications.first().userInfo,
             (QVariantMap {{QStringLiteral("LHMovesFilesInBackgroundProgressWindowControllerDidOver"
                                           "writeFileAtURLUserInfoKey"),
                            url(path(QStringLiteral("dst/item.txt")))}}));
}

void TestMoveWindow::jobIsRegisteredForUndoBeforeItRuns()
{
    const QString item = file(QStringLiteral("src/item.txt"));
    LHFileManagementUndoManager manager;
    // Keeps the move from finishing, so the undo entry can be examined while it is still a
    // promise.
    MoveGate gate(QStringLiteral("item.txt"));
    window()->moveFilesAtURLsToDirectory({url(item)}, folder(QStringLiteral("dst")), &manager,
                                         QStringLiteral("pane-1"));
    // Checked without waiting: the entry has to be on the stack by the time the call returns.
    QCOMPARE(manager.undoStackLocal().size(), 1);
    const auto promise =
        std::dynamic_pointer_cast<LHFileManagementUndoActionRenameFilesGroupPromise>(
            manager.undoStackLocal().last()->undoAction());
    // The cast gives null if the entry holds another kind of action, so this stops the case before
    // the pointer is used.
    QVERIFY(promise);
    QCOMPARE(promise->nameOfPromisedMoveFile(), QStringLiteral("item.txt"));
    QCOMPARE(promise->contextToken(), QStringLiteral("pane-1"));
    QCOMPARE(promise->weakRepObject(), static_cast<QObject *>(&manager));
    QCOMPARE(manager.undoActionName(), promise->actionName());
    QVERIFY(!promise->hasBeenTurnedIntoReal());
    gate.open();
    QVERIFY(waitForNoRows());
    // This is the same object that was fetched before the gate opened, so the job completes the
    // registered promise in place instead of replacing it.
    QVERIFY(promise->hasBeenTurnedIntoReal());
    QCOMPARE(promise->groupRenameFileActions().size(), 1);
    QCOMPARE(promise->groupRenameFileActions().first()->destinationURL(),
             url(path(QStringLiteral("dst/item.txt"))));
}

// Hands the window actions that are already complete. No job runs and the named files are never
// created; only the registration is examined.
void TestMoveWindow::registeringFinishedWork()
{
    LHFileManagementUndoManager manager;
    auto record = LHFileManagementUndoActionRename::renameActionWithSourceURL(
        url(path(QStringLiteral("a"))), url(path(QStringLiteral("b"))));
    auto group = std::make_shared<LHFileManagementUndoActionRenameFilesGroup>(
        LHFileManagementUndoActionRenameList {record},
        LHFileManagementUndoActionRenameList {record}, true);
    window()->registerUndoMoveFilesGroupAction(group, &manager, QStringLiteral("pane-2"));
    auto trash = std::make_shared<LHFileManagementUndoActionMoveToTrashGroup>(
        LHFileManagementUndoActionMoveToTrashList {
            LHFileManagementUndoActionMoveToTrash::moveToTrashActionWithSourceURL(
                url(path(QStringLiteral("c"))), url(path(QStringLiteral("trash/c"))), true)});
    window()->registerUndoMoveFilesToTrashGroupAction(trash, &manager, QStringLiteral("pane-3"));

    QCOMPARE(manager.undoStackLocal().size(), 2);
    // The converted pointer gives both sides the same type, and equality then means the very same
    // action object, not a copy. The stack keeps the older entry first.
    QCOMPARE(manager.undoStackLocal().at(0)->undoAction(), LHFileManagementUndoActionPtr(group));
    QCOMPARE(manager.undoStackLocal().at(1)->undoAction(), LHFileManagementUndoActionPtr(trash));
    QCOMPARE(manager.undoStackLocal().at(1)->target(), static_cast<QObject *>(window()));
    QCOMPARE(group->contextToken(), QStringLiteral("pane-2"));
    QCOMPARE(group->weakRepObject(), static_cast<QObject *>(&manager));
    QCOMPARE(trash->contextToken(), QStringLiteral("pane-3"));
    // With two entries on the stack, the name offered is that of the one registered last.
    QCOMPARE(manager.undoActionName(), trash->actionName());
}

void TestMoveWindow::windowShowsOnlyForWorkStillRunningAfterASecond()
{
    QWidget *shown = window()->window();
    QCOMPARE(shown->windowTitle(), QStringLiteral("Move"));
    QVERIFY(shown->windowFlags().testFlag(Qt::Tool));

    // A quick job: its delayed check finds no rows.
    const QString quick = file(QStringLiteral("src/quick.txt"));
    window()->moveFilesAtURLsToDirectory({url(quick)}, folder(QStringLiteral("dst")), nullptr, {});
    QVERIFY(waitForNoRows());
    bool checked = false;
    // The 1.2 seconds are counted from after the job has ended, so the job's own one-second check
    // is due before the flag is set.
    platform::afterDelay(this, 1.2, [&checked] { checked = true; });
    QVERIFY(fixtures::waitUntil([&] { return checked; }));
    QVERIFY(!shown->isVisible());

    // A job still running after a second shows the window, which closes with its last row.
    const QString slow = file(QStringLiteral("src/slow.txt"));
    // Without the gate this small move would be over well within the second and the window would
    // not appear.
    MoveGate gate(QStringLiteral("slow.txt"));
    window()->moveFilesAtURLsToDirectory({url(slow)}, folder(QStringLiteral("dst")), nullptr, {});
    // Polls and goes on as soon as the window is visible; the 30 seconds are only an upper limit
    // for slow machines.
    QTRY_VERIFY_WITH_TIMEOUT(shown->isVisible(), 30000);
    gate.open();
    QVERIFY(waitForNoRows());
    // Checked without a further wait, so the window must already be hidden when its row list is
    // seen to be empty.
    QVERIFY(!shown->isVisible());
}

QTEST_MAIN(TestMoveWindow)
#include "tst_lhmovesfilesinbackgroundprogresswindowcontroller.moc"
