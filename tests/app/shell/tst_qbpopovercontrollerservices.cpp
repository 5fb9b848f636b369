// The popover's controller as the services' provider, with the real tabbed content: moved files
// appear in the open tab, a closed popover opens for shown files, new tabs come with the last one
// selected, and an in-place rename refuses shown files.
#include "ServicesFixtures.h"

#include "shell/QBPopoverController.h"
#include "shell/RVPopover.h"
#include "tabs/LHTabBarView.h"
#include "tabs/QBFileManagerViewController.h"
#include "tabs/QBFileManagerViewControllerTabsRestoration.h"

#include "filemanager/browser/LHFileManagerViewController.h"
#include "filemanager/model/LHUserDefaults.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace services;
using namespace std::chrono_literals;

namespace {

using Restoration = QBFileManagerViewControllerTabsRestoration;

// The closing slash marks the URL as a folder; currentDirectoryURL() is compared in the same form
// in the last test.
QUrl folderURL(const QString &path)
{
    return QUrl::fromLocalFile(path + u'/');
}

// The services' entry points on the controller.
QBServicesProvider &provider(QBPopoverController &controller)
{
    return controller;
}

} // namespace

// The services are called through the provider interface on a real controller, and reply() turns
// their callbacks into a value that can be compared. init() leaves each test with a hidden popover
// and one tab on m_shown.
class TestQBPopoverControllerServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void movedFilesAppearInTheOpenTab();
    void showFilesOpensAClosedPopover();
    void showFilesIsRefusedDuringARename();
    void openFoldersInNewTabsSelectsTheLast();

private:
    // Runs one service and waits for its answer: an empty string for success, the error text for a
    // refusal, or "<no reply>" when nothing comes within 30 seconds.
    QString reply(const std::function<void(QBServicesProvider::ServiceReply)> &service);

    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The folder that new tabs open in, and so the one the first tab shows.
    QString m_shown;
    // Declared before the controller, which keeps a pointer to it, so that it is also destroyed
    // after it.
    std::unique_ptr<RVPopover> m_popover;
    std::unique_ptr<QBPopoverController> m_controller;
};

void TestQBPopoverControllerServices::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(fixtures::useAsHome(m_home));
}

void TestQBPopoverControllerServices::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_shown = m_dir->filePath(QStringLiteral("shown"));
    QVERIFY(QDir().mkpath(m_shown));
    // With restoring off, no tabs from an earlier test come back. The count of three tabs in the
    // last test rests on this.
    LHUserDefaults::standardUserDefaults()->setBoolForKey(
        false, QStringLiteral("LHRestoreTabsOnAppLaunchUserDefaultKey"));
    Restoration::resetDefaultRootDirectoryCacheForTesting();
    // Set before the controller is built, because the first tab opens in this folder.
    QVERIFY(Restoration::setDefaultRootDirectoryURLForNewTabsError(folderURL(m_shown), nullptr));
    m_popover = std::make_unique<RVPopover>();
    m_controller = std::make_unique<QBPopoverController>(m_popover.get());
    QBFileManagerViewController *content = m_controller->popoverContentViewController();
    // The wait is needed even with restoring switched off: a service called before the content has
    // settled could meet tabs that are still changing.
    QVERIFY(fixtures::waitUntil(
        [&] { return !content->tabRestoration()->isRestoringTabInformation(); }, 20s));
}

void TestQBPopoverControllerServices::cleanup()
{
    // The reverse of the order in init(): the controller goes while the popover it points to is
    // still there.
    m_controller.reset();
    m_popover.reset();
}

QString TestQBPopoverControllerServices::reply(
    const std::function<void(QBServicesProvider::ServiceReply)> &service)
{
    // The optional keeps "not answered yet" apart from the empty string that means success.
    std::optional<QString> answer;
    service([&answer](const QString &error) { answer = error; });
    if (!fixtures::waitUntil([&] { return answer.has_value(); }, 30s))
        return QStringLiteral("<no reply>");
    return *answer;
}

void TestQBPopoverControllerServices::movedFilesAppearInTheOpenTab()
{
    // Made before the service runs, so that an alert raised on the way is recorded and found by
    // the last check.
    TellingRecorder recorder;
    LHFileManagerViewController *pane =
        m_controller->popoverContentViewController()->selectedFileManagerViewController();
    QVERIFY(pane);
    pane->view();
    // The empty listing has to be in place first. Otherwise the "2 items" below could come from a
    // slow first listing instead of from a tab that noticed the move.
    QTRY_COMPARE_WITH_TIMEOUT(pane->selectionStatusDisplayString(), QStringLiteral("0 items"),
                              20000);
    // The files start beside the shown folder, not inside it, so the tab can list them only after
    // they have moved.
    const QString a = m_dir->filePath(QStringLiteral("a.txt"));
    const QString b = m_dir->filePath(QStringLiteral("b.txt"));
    QVERIFY(fixtures::writeFile(a, "a") && fixtures::writeFile(b, "b"));
    QCOMPARE(reply([&](auto done) {
                 provider(*m_controller)
                     .moveToQuillboxPlusService({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)},
                                                {}, done);
             }),
             QString());
    const QList<QUrl> moved {QUrl::fromLocalFile(QDir(m_shown).filePath(QStringLiteral("a.txt"))),
                             QUrl::fromLocalFile(QDir(m_shown).filePath(QStringLiteral("b.txt")))};
    // The tab lists them (the folder was empty).
    QTRY_COMPARE_WITH_TIMEOUT(pane->selectionStatusDisplayString(), QStringLiteral("2 items"),
                              20000);
    // The count does not say which files arrived; selecting them by their new URLs does.
    QVERIFY(pane->attemptToSelectURLs(moved));
    QVERIFY(recorder.alerts().isEmpty());
}

void TestQBPopoverControllerServices::showFilesOpensAClosedPopover()
{
    const QString file = m_dir->filePath(QStringLiteral("shown/c.txt"));
    QVERIFY(fixtures::writeFile(file, "c"));
    // Makes sure of the starting point, so that the popover seen after the reply was opened by the
    // service.
    QVERIFY(!m_popover->isShown());
    QCOMPARE(reply([&](auto done) {
                 provider(*m_controller)
                     .showInQuillboxPlusService({QUrl::fromLocalFile(file)}, {}, done);
             }),
             QString());
    QVERIFY(m_popover->isShown());
    // Shown without making the program active.
    QVERIFY(!QApplication::activeWindow());
}

void TestQBPopoverControllerServices::showFilesIsRefusedDuringARename()
{
    // Marks the content as being in a rename without opening an editor; the service looks only for
    // this state.
    m_controller->popoverContentViewController()->setInEditingSession(true);
    const QString file = m_dir->filePath(QStringLiteral("shown/c.txt"));
    QVERIFY(fixtures::writeFile(file, "c"));
    QCOMPARE(
        reply([&](auto done) {
            provider(*m_controller)
                .showInQuillboxPlusService({QUrl::fromLocalFile(file)}, {}, done);
        }),
        QStringLiteral("Cannot 'Show in Quillbox Plus' while editing session is taking place."));
    // The refusal comes before anything is shown: the closed popover stays closed.
    QVERIFY(!m_popover->isShown());
    m_controller->popoverContentViewController()->setInEditingSession(false);
}

void TestQBPopoverControllerServices::openFoldersInNewTabsSelectsTheLast()
{
    // Both folders lie beside the shown one, so neither is already open in the first tab.
    const QString one = m_dir->filePath(QStringLiteral("one"));
    const QString two = m_dir->filePath(QStringLiteral("two"));
    QVERIFY(QDir().mkpath(one) && QDir().mkpath(two));
    QCOMPARE(reply([&](auto done) {
                 provider(*m_controller)
                     .openDirectoryInNewTabService(
                         {QUrl::fromLocalFile(one), QUrl::fromLocalFile(two)}, {}, done);
             }),
             QString());
    LHTabBarView *tabs = m_controller->popoverContentViewController()->tabBarView();
    // The tab from init() and one for each folder make 1 + 2 = 3. The wait allows for tabs that
    // are added after the reply.
    QTRY_COMPARE_WITH_TIMEOUT(tabs->tabViewItems().size(), 3, 20000);
    // Index 0 is the first tab, 1 is folder one and 2 is folder two, so the last URL given ends up
    // selected.
    QCOMPARE(tabs->indexOfTabViewItem(tabs->selectedTabViewItem()), 2);
    // Shows that the selected tab really stands in folder two, not just that it has the right
    // index.
    QCOMPARE(m_controller->popoverContentViewController()->currentDirectoryURL().toLocalFile(),
             two + u'/');
}

QTEST_MAIN(TestQBPopoverControllerServices)
#include "tst_qbpopovercontrollerservices.moc"
