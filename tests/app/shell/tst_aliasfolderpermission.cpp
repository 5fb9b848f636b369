// The permission for alias folders in a confined run: a grant kept by an earlier version is moved
// into the settings store and honoured, a stored grant is resumed at start or dropped when its
// folder is gone, and grant and revoke through the menu item and the settings button keep both
// titled alike, with both disabled while the folder panel is up. Outside a confined run both
// stay hidden.
#include "shell/QBMacAppStoreGrantPermissionsForAliasDirectorySupportController.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/desktop/SystemUserDefaults.h"
#include "platform/files/Bookmark.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using Controller = QBMacAppStoreGrantPermissionsForAliasDirectorySupportController;

namespace {

// Drives one controller per scene through a menu item and a settings button, and checks their
// titles and state against what the settings store holds. init() gives each test a confined run,
// no grant in either store, and a new item and button; wokenController() then wakes a controller
// with that item. A test that needs a kept grant stores it before waking, because that is when it
// is resumed. Folder panels are answered by a timer that has to be running before the click that
// opens them.
const QString GrantTitle = QStringLiteral("Grant Permission for Alias Folders");
const QString RevokeTitle = QStringLiteral("Revoke Permission for Alias Folders");

LHUserDefaults *store()
{
    return LHUserDefaults::standardUserDefaults();
}

QUrl folderURL(const QString &path)
{
    QUrl url = QUrl::fromLocalFile(path);
    url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

// Answers the controller's folder panel once it is up: `whileUp` looks at the scene first, then
// the panel chooses `folder` (or is cancelled when it is empty).
void answerPanel(Controller *controller, const QString &folder,
                 std::function<void(QFileDialog *)> whileUp = {})
{
    // The timer has no parent because it has to outlive this call; it deletes itself once it has
    // found a visible panel.
    auto *poll = new QTimer;
    poll->setInterval(10);
    // Captured by value, since the timer fires after answerPanel() has returned. What `whileUp`
    // itself refers to must still be alive then, which holds for locals of a test that waits for
    // the answer.
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QFileDialog *panel = controller->openPanel();
        if (!panel || !panel->isVisible())
            return;
        // Stopped before the panel is touched, so that events handled while it closes cannot
        // answer it a second time. Deletion is deferred because this code runs inside the timer's
        // own signal.
        poll->stop();
        poll->deleteLater();
        if (whileUp)
            whileUp(panel);
        if (folder.isEmpty()) {
            panel->reject();
            return;
        }
        // A folder panel accepted in a folder with nothing typed chooses that folder.
        panel->setDirectory(folder);
        // QFileDialog::accept() is protected, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(panel, "accept");
    });
    poll->start();
}

} // namespace

class TestAliasFolderPermission : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void aStoredGrantIsResumedAtStart_data();
    void aStoredGrantIsResumedAtStart();
    void revokeRemovesTheGrantAndRetitlesItemAndButton();
    void grantThroughTheMenuItemRetitlesTheButton();
    void theSheetDisablesItemAndButtonAndCancelChangesNothing();
    void outsideAConfinedRunItemAndButtonAreHidden();

private:
    std::unique_ptr<Controller> wokenController();

    // Shared by all the tests, unlike the item and the window, which are made anew for each.
    QTemporaryDir m_home;
    QString m_folder;
    std::unique_ptr<QAction> m_item;
    std::unique_ptr<QWidget> m_settingsWindow;
    // Owned by m_settingsWindow, so it is gone once cleanup() has reset that; init() points it at
    // the next button.
    QPushButton *m_button = nullptr;
};

void TestAliasFolderPermission::initTestCase()
{
    QVERIFY(m_home.isValid());
    m_folder = m_home.filePath(QStringLiteral("granted root"));
    QVERIFY(QDir().mkpath(m_folder));
}

void TestAliasFolderPermission::init()
{
    // Set anew each time because the last test unsets it.
    qputenv("_LHFileManagerApplicationKitSandboxedEnvironment", "YES");
    // Both stores outlast a test, and a grant left in either would be resumed by the next
    // controller.
    store()->removeObjectForKey(AliasDirectorySupportBookmarkKeys);
    platform::systemUserDefaults()->remove(AliasDirectorySupportBookmarkKeys);
    m_item = std::make_unique<QAction>(QStringLiteral("title from the interface"));
    m_settingsWindow = std::make_unique<QWidget>();
    m_button = new QPushButton(m_settingsWindow.get());
    (new QVBoxLayout(m_settingsWindow.get()))->addWidget(m_button);
    m_settingsWindow->resize(400, 120);
    // The window has to be on show: a button in a hidden window reports itself invisible, which
    // would make the visibility checks meaningless.
    m_settingsWindow->show();
}

void TestAliasFolderPermission::cleanup()
{
    // The controllers are locals of the tests, so they are destroyed before the item and button
    // they work on.
    m_settingsWindow.reset();
    m_item.reset();
}

std::unique_ptr<Controller> TestAliasFolderPermission::wokenController()
{
    // The item is handed over before waking, so that waking can already set its title and
    // visibility.
    auto controller = std::make_unique<Controller>();
    controller->setGrantPermissionForDirectoryAliasesMenuItem(m_item.get());
    controller->awakeFromNib();
    return controller;
}

void TestAliasFolderPermission::aStoredGrantIsResumedAtStart_data()
{
    QTest::addColumn<QString>("keptIn");
    QTest::addColumn<bool>("folderRemoved");
    QTest::addColumn<bool>("resumed");
    QTest::newRow("settings store") << QStringLiteral("store") << false << true;
    QTest::newRow("earlier version's system settings") << QStringLiteral("system") << false << true;
    QTest::newRow("folder removed since") << QStringLiteral("store") << true << false;
    // A null string matches neither store, so the bookmark is made but kept nowhere and the item
    // must offer to grant.
    QTest::newRow("nothing kept") << QString() << false << false;
}

void TestAliasFolderPermission::aStoredGrantIsResumedAtStart()
{
    QFETCH(QString, keptIn);
    QFETCH(bool, folderRemoved);
    QFETCH(bool, resumed);
    const QString folder = m_home.filePath(QStringLiteral("kept"));
    QVERIFY(QDir().mkpath(folder));
    const QByteArray bookmark = platform::Bookmark::bookmarkDataForURL(folderURL(folder));
    QVERIFY(!bookmark.isEmpty());
    if (keptIn == QLatin1String("store"))
        store()->setObjectForKey(bookmark, AliasDirectorySupportBookmarkKeys);
    if (keptIn == QLatin1String("system")) {
        const std::unique_ptr<QSettings> system = platform::systemUserDefaults();
        system->setValue(AliasDirectorySupportBookmarkKeys, bookmark);
        // Writes the value out now, so that it is in the system settings before a controller looks
        // for it.
        system->sync();
        // Asked once, the grant moves into the settings store.
        Controller asked;
        QVERIFY(asked.hasGrantedPermission());
        QCOMPARE(store()->dataForKey(AliasDirectorySupportBookmarkKeys), bookmark);
        QVERIFY(!platform::systemUserDefaults()->contains(AliasDirectorySupportBookmarkKeys));
        // The system entry is gone by now, so this second answer has to come from the settings
        // store.
        QVERIFY(asked.hasGrantedPermission());
    }
    if (folderRemoved)
        QVERIFY(QDir(folder).removeRecursively());

    const std::unique_ptr<Controller> controller = wokenController();
    // With the folder removed, the expected URL is empty and the item is back to its grant title.
    // The check of the store below then shows that the dead bookmark was dropped as well.
    QCOMPARE(controller->bookmarkedURL(), resumed ? folderURL(folder) : QUrl());
    QCOMPARE(m_item->text(), resumed ? RevokeTitle : GrantTitle);
    QVERIFY(m_item->isVisible());
    QCOMPARE(store()->dataForKey(AliasDirectorySupportBookmarkKeys).has_value(), resumed);
    QDir(folder).removeRecursively();
}

void TestAliasFolderPermission::revokeRemovesTheGrantAndRetitlesItemAndButton()
{
    store()->setObjectForKey(platform::Bookmark::bookmarkDataForURL(folderURL(m_folder)),
                             AliasDirectorySupportBookmarkKeys);
    const std::unique_ptr<Controller> controller = wokenController();
    // The button was made without a text, so its title and tooltip come from being attached.
    controller->setAttachedSettingsButton(m_button);
    QCOMPARE(m_button->text(), RevokeTitle);
    QCOMPARE(m_button->toolTip(), Controller::localizedOpenPanelAccessoryViewText());

    // With a grant in place the item revokes at once; no panel is answered here.
    m_item->trigger();
    QVERIFY(!store()->dataForKey(AliasDirectorySupportBookmarkKeys));
    QCOMPARE(controller->bookmarkedURL(), QUrl());
    QCOMPARE(m_item->text(), GrantTitle);
    QCOMPARE(m_button->text(), GrantTitle);

    // Chosen again, the item asks for a folder; cancelled, nothing changes.
    bool asked = false;
    // Has to come before trigger(), which returns after the panel has closed. That is why `asked`
    // can be checked straight afterwards without waiting.
    answerPanel(controller.get(), QString(), [&](QFileDialog *) { asked = true; });
    m_item->trigger();
    QVERIFY(asked);
    QVERIFY(!store()->dataForKey(AliasDirectorySupportBookmarkKeys));
    QCOMPARE(m_button->text(), GrantTitle);
    QVERIFY(m_item->isEnabled());
}

void TestAliasFolderPermission::grantThroughTheMenuItemRetitlesTheButton()
{
    const std::unique_ptr<Controller> controller = wokenController();
    controller->setAttachedSettingsButton(m_button);
    QCOMPARE(m_button->text(), GrantTitle);

    bool disabledWhileUp = false;
    answerPanel(controller.get(), m_folder, [&](QFileDialog *panel) {
        // Noted while the panel is up and checked later, because a failed QVERIFY in here would
        // leave just the lambda and not the test.
        disabledWhileUp = !m_item->isEnabled() && !m_button->isEnabled() &&
            !controller->validateMenuItem(m_item.get()) && panel->isModal();
    });
    m_item->trigger();
    QVERIFY(disabledWhileUp);
    QVERIFY(m_item->isEnabled() && m_button->isEnabled());

    // The slash is stripped because the URL made from m_folder has none: "granted root/" is
    // compared as "granted root".
    QCOMPARE(controller->bookmarkedURL().adjusted(QUrl::StripTrailingSlash),
             QUrl::fromLocalFile(m_folder));
    QCOMPARE(m_item->text(), RevokeTitle);
    QCOMPARE(m_button->text(), RevokeTitle);
    const std::optional<QByteArray> stored = store()->dataForKey(AliasDirectorySupportBookmarkKeys);
    QVERIFY(stored);
    bool stale = true;
    // Resolving the stored bytes shows that they lead back to the chosen folder, which the titles
    // alone would not prove.
    QCOMPARE(platform::Bookmark::URLByResolvingBookmarkData(*stored, &stale), folderURL(m_folder));
}

void TestAliasFolderPermission::theSheetDisablesItemAndButtonAndCancelChangesNothing()
{
    const std::unique_ptr<Controller> controller = wokenController();
    controller->setAttachedSettingsButton(m_button);

    // Unlike the item's trigger(), the click returns with the panel still open, so the sheet can
    // be examined right here.
    m_button->click();
    QFileDialog *panel = controller->openPanel();
    QVERIFY(panel && panel->isVisible());
    // Window modality together with the settings window as parent makes the panel a sheet of that
    // window.
    QCOMPARE(panel->windowModality(), Qt::WindowModal);
    QCOMPARE(panel->parentWidget(), m_settingsWindow.get());
    QCOMPARE(panel->fileMode(), QFileDialog::Directory);
    QVERIFY(panel->testOption(QFileDialog::ShowDirsOnly));
    // The name is the one Qt's own file dialog gives its button. A dialog without such a button
    // passes too.
    const QWidget *newFolder = panel->findChild<QWidget *>(QStringLiteral("newFolderButton"));
    QVERIFY(!newFolder || !newFolder->isVisible());
    const auto *explanation = panel->findChild<QLabel *>(QStringLiteral("openPanelAccessoryView"));
    QVERIFY(explanation && explanation->isVisible());
    QVERIFY(explanation->text().contains(QStringLiteral("select the root folder (/)")));
    QVERIFY(explanation->text().contains(QStringLiteral("anywhere on your computer")));

    QVERIFY(controller->openPanelShowing());
    QVERIFY(!m_button->isEnabled());
    QVERIFY(!m_item->isEnabled());
    QVERIFY(!controller->validateMenuItem(m_item.get()));
    // Other items are not the controller's to disable.
    QAction other;
    QVERIFY(controller->validateMenuItem(&other));

    panel->reject();
    // Waits because the controller may learn of the closing a few event loop turns after reject().
    QTRY_VERIFY(!controller->openPanelShowing());
    QVERIFY(m_button->isEnabled());
    QVERIFY(m_item->isEnabled());
    QVERIFY(!store()->dataForKey(AliasDirectorySupportBookmarkKeys));
    QCOMPARE(m_button->text(), GrantTitle);

    // Chosen in the sheet, the grant retitles the menu item too.
    answerPanel(controller.get(), m_folder);
    m_button->click();
    // The timer answers the sheet while this line runs the event loop, so the title has to be
    // waited for; the button and the store can then be checked directly.
    QTRY_COMPARE(m_item->text(), RevokeTitle);
    QCOMPARE(m_button->text(), RevokeTitle);
    QVERIFY(store()->dataForKey(AliasDirectorySupportBookmarkKeys));
}

void TestAliasFolderPermission::outsideAConfinedRunItemAndButtonAreHidden()
{
    qunsetenv("_LHFileManagerApplicationKitSandboxedEnvironment");
    // A valid grant is stored so that the hiding is shown to depend on the run and not on a
    // missing grant.
    store()->setObjectForKey(platform::Bookmark::bookmarkDataForURL(folderURL(m_folder)),
                             AliasDirectorySupportBookmarkKeys);
    const std::unique_ptr<Controller> controller = wokenController();
    controller->setAttachedSettingsButton(m_button);
    QVERIFY(!m_item->isVisible());
    QVERIFY(!m_button->isVisible());
    // Asks whether the button would show if its window did, so false means the button itself was
    // hidden.
    QVERIFY(!m_button->isVisibleTo(m_settingsWindow.get()));
}

int main(int argc, char *argv[])
{
    // A home of the test's own: the system settings file lives in its config folder.
    QTemporaryDir home;
    // The environment is changed before the application and any settings exist, so that paths
    // derived from it point into the temporary home. Being declared first, that home is also
    // removed last.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TestAliasFolderPermission test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_aliasfolderpermission.moc"
