/*
 * Tests the base controller of a folder pane: its capability switches, status text, context menus,
 * undo, preview panel and arranging. Small subclasses replace its hooks and actions with ones that
 * record the call, so a test can compare a list of strings with what it expects. Input comes from
 * the same places as in the program: menu items are triggered, notifications are posted and a real
 * directory tree is sorted. The tests share one temporary folder, and those with a tree wait for
 * its background work before they read the order.
 */
#include "PaneHost.h"
#include "support/FolderFixtures.h"
#include "support/Wait.h"

#include "filemanager/display/LHArrangeFilesByMenu.h"
#include "filemanager/display/LHBaseDirectoryDisplayViewController.h"
#include "filemanager/model/CopyFileInBackgroundProgress.h"
#include "filemanager/model/LHDirectoryTree.h"
#include "filemanager/model/LHFileURLImageBrowserItem.h"
#include "filemanager/model/UrlExtras.h"
#include "filemanager/operations/CopyFileInBackgroundFileManager.h"
#include "filemanager/operations/LHCopyFilesProgressWindowController.h"
#include "filemanager/operations/LHFileManagementUndoManager.h"
#include "filemanager/operations/LHMovesFilesInBackgroundProgressWindowController.h"
#include "filemanager/operations/LHZipFilesProgressWindowController.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/PreviewPanel.h"
#include "platform/desktop/UndoMenuValidation.h"
#include "platform/runtime/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using Controller = LHBaseDirectoryDisplayViewController;
using Flag = bool (Controller::*)() const;
using SetFlag = void (Controller::*)(bool);

namespace {

// The capabilities by name, with the default each has at creation.
struct Capability
{
    // Serves twice: as the message of a failed check and as the key by which a data row finds its
    // switch.
    const char *name;
    Flag get;
    SetFlag set;
    // What a new controller must answer before any setter is called.
    bool defaultValue;
};

// Members are reached through pointers, so one loop can read or set them all. A new capability
// needs a row here, or the tests neither check its default nor switch it off. The switches for
// alias folders and for services are left out because they act differently and have tests of their
// own.
const Capability Capabilities[] = {
    {"canUserQuitAppFromContextMenu", &Controller::canUserQuitAppFromContextMenu,
     &Controller::setCanUserQuitAppFromContextMenu, false},
    {"canShowSettingsFromContextMenu", &Controller::canShowSettingsFromContextMenu,
     &Controller::setCanShowSettingsFromContextMenu, false},
    {"canCreateDirectories", &Controller::canCreateDirectories,
     &Controller::setCanCreateDirectories, false},
    {"canCreateDirectoriesWithSelection", &Controller::canCreateDirectoriesWithSelection,
     &Controller::setCanCreateDirectoriesWithSelection, false},
    {"canOpenDirectoriesInNewTabs", &Controller::canOpenDirectoriesInNewTabs,
     &Controller::setCanOpenDirectoriesInNewTabs, false},
    {"canOpenDirectoriesInNewWindows", &Controller::canOpenDirectoriesInNewWindows,
     &Controller::setCanOpenDirectoriesInNewWindows, false},
    {"canCreateTextFiles", &Controller::canCreateTextFiles, &Controller::setCanCreateTextFiles,
     false},
    {"canTrashFiles", &Controller::canTrashFiles, &Controller::setCanTrashFiles, false},
    {"canShowQuicklookPreviewPanel", &Controller::canShowQuicklookPreviewPanel,
     &Controller::setCanShowQuicklookPreviewPanel, false},
    {"canArrangeFilesUsingArrangeFilesByPolicy",
     &Controller::canArrangeFilesUsingArrangeFilesByPolicy,
     &Controller::setCanArrangeFilesUsingArrangeFilesByPolicy, false},
    {"canCreateAliasFiles", &Controller::canCreateAliasFiles, &Controller::setCanCreateAliasFiles,
     false},
    {"canCompressFiles", &Controller::canCompressFiles, &Controller::setCanCompressFiles, false},
    {"compressesMultipleFilesIndividually", &Controller::compressesMultipleFilesIndividually,
     &Controller::setCompressesMultipleFilesIndividually, false},
    {"canShareFiles", &Controller::canShareFiles, &Controller::setCanShareFiles, false},
    {"canTagFiles", &Controller::canTagFiles, &Controller::setCanTagFiles, false},
    {"canDuplicateSelectedFiles", &Controller::canDuplicateSelectedFiles,
     &Controller::setCanDuplicateSelectedFiles, false},
    {"canRenameFiles", &Controller::canRenameFiles, &Controller::setCanRenameFiles, false},
    {"canCopySelectedItemsToClipboard", &Controller::canCopySelectedItemsToClipboard,
     &Controller::setCanCopySelectedItemsToClipboard, true},
    {"allowFileOperationsOnHiddenItems", &Controller::allowFileOperationsOnHiddenItems,
     &Controller::setAllowFileOperationsOnHiddenItems, false},
    {"canPasteFilesFromClipboard", &Controller::canPasteFilesFromClipboard,
     &Controller::setCanPasteFilesFromClipboard, false},
    {"canShowFilesInFinderFromContextMenu", &Controller::canShowFilesInFinderFromContextMenu,
     &Controller::setCanShowFilesInFinderFromContextMenu, false},
    {"canShowPackageContents", &Controller::canShowPackageContents,
     &Controller::setCanShowPackageContents, false},
    {"showsGoToFolderMenuItemInContextMenu", &Controller::showsGoToFolderMenuItemInContextMenu,
     &Controller::setShowsGoToFolderMenuItemInContextMenu, false},
};

// Returns null for a name that is not in the table, the empty one included, which is how the
// caller recognises an item that needs no capability. The pointer refers to the constant table and
// stays valid.
const Capability *capabilityNamed(const QString &name)
{
    for (const Capability &capability : Capabilities)
        if (name == QLatin1String(capability.name))
            return &capability;
    return nullptr;
}

// Counts how often the controller asks for a batch rename window and hands back `answer`. Left at
// null, it plays a delegate that has none to offer.
struct ProvidingDelegate : LHBaseDirectoryDisplayViewControllerDelegate
{
    int asked = 0;
    LHBatchRenameFilesWindowController *answer = nullptr;
    LHBatchRenameFilesWindowController *
    provideBatchRenameWindowControllerForDirectoryDisplayViewController(Controller *) override
    {
        ++asked;
        return answer;
    }
};

// A subclass that keeps the contract: a view with a main control, a selection, and every hook
// recorded as "hook(arguments)".
class RecordingController : public Controller
{
public:
    // Calls in the order they came, so a comparison with a list also catches an extra, a missing
    // or a repeated call.
    QStringList hooks;
    // Null until a test sets it; mainControlView then reports this widget.
    QWidget *control = nullptr;
    quint64 selected = 0;

    QWidget *mainControlView() const override { return control; }
    bool hasSelectedItems() const override { return selected > 0; }
    quint64 numberOfSelectedItems() const override { return selected; }

    void copyingFileDidAppearAtURL(const QUrl &url) override
    {
        hooks.append(QStringLiteral("appear(%1)").arg(url.fileName()));
    }
    void copyingFileAtURLDidFinishCopying(const QUrl &url, double seconds, bool sameFolder,
                                          const QString &token) override
    {
        // A copy of x.txt that took 2.5 seconds, from the same folder with the token "pane-1",
        // gives "copied(x.txt,2.5,same,pane-1)". A duration of zero is written as "0".
        hooks.append(
            QStringLiteral("copied(%1,%2,%3,%4)")
                .arg(url.fileName())
                .arg(seconds)
                .arg(sameFolder ? QStringLiteral("same") : QStringLiteral("other"), token));
    }
    void copyfileToURLWasCancelled(const QUrl &url, bool wasDirectory) override
    {
        // The bool is formatted as a number, so a directory gives "cancelled(x.txt,1)".
        hooks.append(QStringLiteral("cancelled(%1,%2)").arg(url.fileName()).arg(wasDirectory));
    }
    void copiedFilesAtURLsWereUndoneRootLevel(const QList<QUrl> &root,
                                              const QList<QUrl> &deeper) override
    {
        // The bar separates the two levels: a.txt and c.txt at the root with b.txt deeper give
        // "undone(a.txt c.txt|b.txt)".
        hooks.append(QStringLiteral("undone(%1|%2)").arg(names(root), names(deeper)));
    }
    void fileWasCompressedAtURL(const QUrl &url, double, const QString &token) override
    {
        hooks.append(QStringLiteral("zipped(%1,%2)").arg(url.fileName(), token));
    }
    void filesWereMovedToURLs(const QList<QUrl> &urls, const QString &token) override
    {
        hooks.append(QStringLiteral("moved(%1,%2)").arg(names(urls), token));
    }
    void fileAtURLWasOverwrittenFromMove(const QUrl &url) override
    {
        hooks.append(QStringLiteral("overwritten(%1)").arg(url.fileName()));
    }
    void newFolderWithFileURLsWasCreatedAtURL(const QUrl &url, const QString &token) override
    {
        hooks.append(QStringLiteral("newFolder(%1,%2)").arg(url.fileName(), token));
    }
    void arrangeFilesBySize(QObject *sender) override
    {
        hooks.append(QStringLiteral("arrangeBySize"));
        // Passes the call on, because the test also checks that the tree took over the policy.
        Controller::arrangeFilesBySize(sender);
    }

    static QString names(const QList<QUrl> &urls)
    {
        QStringList list;
        for (const QUrl &url : urls)
            list.append(url.fileName());
        return list.join(QLatin1Char(' '));
    }
};

// A subclass that records which of its actions a menu item sent, and with which sender.
class ActingController : public Controller
{
public:
    // The overrides below only record and do not call the base class, so choosing "trash" moves no
    // file.
    QStringList actions;
    QObject *sender = nullptr;

    void openSelectedItems(QObject *from) override { record(QStringLiteral("open"), from); }
    void renameSelectedItems(QObject *from) override { record(QStringLiteral("rename"), from); }
    void moveSelectedItemsToTrash(QObject *from) override { record(QStringLiteral("trash"), from); }
    void getInfoForSelectedItems(QObject *from) override
    {
        record(QStringLiteral("infoOnItems"), from);
    }
    void getInfoForCurrentDirectory(QObject *from) override
    {
        record(QStringLiteral("infoOnFolder"), from);
    }
    void createNewUntitledDirectory(QObject *from) override
    {
        record(QStringLiteral("newFolder"), from);
    }

private:
    // Keeps each action but only the latest sender, which is enough for tests that trigger a
    // single item.
    void record(const QString &action, QObject *from)
    {
        actions.append(action);
        sender = from;
    }
};

// Lets a test pretend that an in-place rename is running, without any view that could edit.
class EditingController : public Controller
{
public:
    bool renaming = false;
    bool inEditingSession() const override { return renaming; }
};

QUrl fileURL(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

// For folders: "/tmp/root" becomes a URL ending in "root/". The trees are all created from this
// form.
QUrl folderURL(const QString &path)
{
    return URLByAppendingTrailingSlash(QUrl::fromLocalFile(path));
}

// The address under which copy notifications are posted. The controller tells the shared window
// from other senders by it.
const void *copyWindow()
{
    return LHCopyFilesProgressWindowController::sharedCopyFilesProgressWindowController();
}

// The same for moves, which have a shared window of their own.
const void *moveWindow()
{
    return LHMovesFilesInBackgroundProgressWindowController::
        sharedMovesFilesProgressWindowController();
}

} // namespace

// The tests share the folder made in initTestCase and only read from it; each one makes its own
// controllers and, where needed, its own tree.
class TestLHBaseDirectoryDisplayViewController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void newControllerHasOnlyTheCopyCapability();
    void servicesSwitchNeedsTheLoadedMenu();
    void statusText_data();
    void statusText();
    void menuItemsFollowTheCapabilities_data();
    void menuItemsFollowTheCapabilities();
    void contextMenusAskTheController();
    void menuItemsSendTheirActions_data();
    void menuItemsSendTheirActions();
    void batchRenameWindowIsAskedForOnce();
    void undoManagerIsThePanes();
    void hooksFollowTheNotifications_data();
    void hooksFollowTheNotifications();
    void hiddenActiveControllerVetoesUndo();
    void previewPanelControl();
    void arrangeByPolicyNumbers();
    void arrangeByMenuItemMovesItsCheckMark();
    void arrangeByWaitsForTheTree();
    void cleanupTestCase();

private:
    // Removes the folder and its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // The folder shown by the trees. It lies one level inside m_dir, so the tests have room for
    // files above and beside it.
    QString m_root;
};

void TestLHBaseDirectoryDisplayViewController::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/sub/deeper")));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("elsewhere"))));
    // b.txt is written first, so the order of creation differs from the order by name that a later
    // test expects.
    for (const char *name : {"b.txt", "a.txt", "c.txt"})
        QVERIFY(fixtures::writeFile(m_root + QLatin1Char('/') + QLatin1String(name), "x"));
}

void TestLHBaseDirectoryDisplayViewController::cleanupTestCase()
{
    platform::Alert::setResponder({});
}

void TestLHBaseDirectoryDisplayViewController::newControllerHasOnlyTheCopyCapability()
{
    Controller controller;
    for (const Capability &capability : Capabilities)
        QVERIFY2((controller.*capability.get)() == capability.defaultValue, capability.name);
    QVERIFY(!controller.canOpenAliasFolderDirectly());
    // The switch is also every file item's.
    const bool before = LHFileURLImageBrowserItem::canLoadAliasFolderChildren();
    // The setter changes a static switch of the file items, so it reaches beyond this controller.
    // The old value is put back below, or it would carry over into the tests that follow.
    controller.setCanOpenAliasFolderDirectly(!before);
    QCOMPARE(LHFileURLImageBrowserItem::canLoadAliasFolderChildren(), !before);
    controller.setCanOpenAliasFolderDirectly(before);
    QVERIFY(!controller.isInViewOnlyMode());
    QVERIFY(controller.selectionStatusDisplayString().isEmpty());
    // Shows that none of the calls above created the view as a side effect.
    QVERIFY(!controller.isViewLoaded());
}

// The switch takes effect only once the view is loaded. A value set earlier is dropped and not
// remembered: it still reads false after view() and has to be set again.
void TestLHBaseDirectoryDisplayViewController::servicesSwitchNeedsTheLoadedMenu()
{
    Controller controller;
    controller.setCanShowServicesFromContextMenu(true);
    QVERIFY(!controller.canShowServicesFromContextMenu());
    controller.view();
    QVERIFY(!controller.canShowServicesFromContextMenu());
    controller.setCanShowServicesFromContextMenu(true);
    QVERIFY(controller.canShowServicesFromContextMenu());
}

void TestLHBaseDirectoryDisplayViewController::statusText_data()
{
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<qint64>("selected");
    QTest::addColumn<QString>("expected");
    QTest::newRow("7 shown, 3 selected")
        << qint64(7) << qint64(3) << QStringLiteral("3 of 7 selected");
    QTest::newRow("1 shown, none selected") << qint64(1) << qint64(0) << QStringLiteral("1 item");
    QTest::newRow("none shown") << qint64(0) << qint64(0) << QStringLiteral("0 items");
    // With nothing shown the selected count plays no part: 0 and 2 give "0 items" and not "2 of 0
    // selected".
    QTest::newRow("none shown, a stale selection")
        << qint64(0) << qint64(2) << QStringLiteral("0 items");
    // A count of -1 on either side means unknown and gives an empty text.
    QTest::newRow("no count of shown items") << qint64(-1) << qint64(3) << QString();
    QTest::newRow("no count of selected items") << qint64(7) << qint64(-1) << QString();
}

void TestLHBaseDirectoryDisplayViewController::statusText()
{
    QFETCH(qint64, shown);
    QFETCH(qint64, selected);
    QFETCH(QString, expected);
    Controller controller;
    // Starting from another text makes every row a real change, the rows that expect an empty text
    // included, so each must send the signal exactly once.
    controller.setSelectionStatusDisplayString(QStringLiteral("stale"));
    QSignalSpy changed(&controller, &Controller::selectionStatusDisplayStringChanged);
    controller._updateStatusDisplayStringWithNumberOfItems(shown, selected);
    QCOMPARE(controller.selectionStatusDisplayString(), expected);
    QCOMPARE(changed.size(), 1);
}

void TestLHBaseDirectoryDisplayViewController::menuItemsFollowTheCapabilities_data()
{
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("capability"); // empty: always shown
    // Action numbers with the capability that shows each. Some capabilities serve two items, such
    // as canPasteFilesFromClipboard for 10 and 17. The numbers 0 and 24 lie outside the run from 1
    // to 23 and are expected to be shown like any item without a condition.
    const QPair<qint64, const char *> rows[] = {
        {1, ""},
        {2, "canTrashFiles"},
        {3, ""},
        {4, "canCopySelectedItemsToClipboard"},
        {5, "canCreateDirectories"},
        {6, "canTagFiles"},
        {7, "canShowSettingsFromContextMenu"},
        {8, "canUserQuitAppFromContextMenu"},
        {9, "canShowFilesInFinderFromContextMenu"},
        {10, "canPasteFilesFromClipboard"},
        {11, ""},
        {12, "canCreateAliasFiles"},
        {13, "canCompressFiles"},
        {14, "canShareFiles"},
        {15, "canDuplicateSelectedFiles"},
        {16, ""},
        {17, "canPasteFilesFromClipboard"},
        {18, "canCopySelectedItemsToClipboard"},
        {19, "canShowPackageContents"},
        {20, "canOpenDirectoriesInNewTabs"},
        {21, "canOpenDirectoriesInNewWindows"},
        {22, "showsGoToFolderMenuItemInContextMenu"},
        {23, "canCreateDirectoriesWithSelection"},
        {0, ""},
        {24, ""},
    };
    for (const auto &[type, capability] : rows)
        QTest::addRow("type %lld", qlonglong(type)) << type << QString::fromLatin1(capability);
}

void TestLHBaseDirectoryDisplayViewController::menuItemsFollowTheCapabilities()
{
    QFETCH(qint64, type);
    QFETCH(QString, capability);
    Controller controller;
    // Every capability off: only the items that need none are shown.
    for (const Capability &each : Capabilities)
        (controller.*each.set)(false);
    // With everything off, an item shows exactly when its row names no capability.
    QCOMPARE(controller.shouldDisplayMenuItemForActionType(type, nullptr), capability.isEmpty());

    // Every other capability on changes nothing; its own turns it on.
    for (const Capability &each : Capabilities)
        (controller.*each.set)(capability != QLatin1String(each.name));
    // The same result is expected with all the others on, which proves that the item does not
    // depend on a wrong switch. For a row with an empty name the loop turns on every capability,
    // since none is called "".
    QCOMPARE(controller.shouldDisplayMenuItemForActionType(type, nullptr), capability.isEmpty());
    // Null for the rows without a capability, which have nothing left to check.
    if (const Capability *own = capabilityNamed(capability)) {
        (controller.*own->set)(true);
        QCOMPARE(controller.shouldDisplayMenuItemForActionType(type, nullptr), true);
    }
}

void TestLHBaseDirectoryDisplayViewController::contextMenusAskTheController()
{
    Controller controller;
    // The menus are made along with the view, so there is none before view() is called.
    QVERIFY(!controller.rightClickMenu());
    controller.view();
    LHFileMenu *items = controller.rightClickMenu();
    LHFileMenu *background = controller.noSelectionRightClickMenu();
    QVERIFY(items && background && items != background);
    // The controller is also the menu's delegate through a second base class. The cast gives the
    // address of that part, the one the menu holds.
    QCOMPARE(items->fileMenuDelegate(), static_cast<LHFileMenuDelegate *>(&controller));
    QCOMPARE(background->fileMenuDelegate(), static_cast<LHFileMenuDelegate *>(&controller));
    QCOMPARE(items->openWithApplicationListMenu()->openFileWithApplicationTarget(),
             static_cast<LHOpenFileWithApplicationMenuTarget *>(&controller));

    // The background menu's new-document item follows canCreateTextFiles.
    controller.setCanCreateTextFiles(false);
    // The capabilities are read when the menu updates, not when they are set, so each change needs
    // this call before the item is looked at.
    background->menuNeedsUpdate();
    QVERIFY(background->isItemHidden(background->createNewDocumentItemToExposeSubmenu()));
    controller.setCanCreateTextFiles(true);
    // Needed for the New Folder item checked below; the new-document item follows the text file
    // switch.
    controller.setCanCreateDirectories(true);
    background->menuNeedsUpdate();
    QVERIFY(!background->isItemHidden(background->createNewDocumentItemToExposeSubmenu()));
    QVERIFY(!background->isItemHidden(
        background->menuItemForActionType(LHFileMenuActionTypeNewFolder)));
}

void TestLHBaseDirectoryDisplayViewController::menuItemsSendTheirActions_data()
{
    QTest::addColumn<bool>("itemsMenu");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QString>("action");
    QTest::newRow("open") << true << qint64(LHFileMenuActionTypeOpen) << "open";
    QTest::newRow("rename") << true << qint64(LHFileMenuActionTypeRename) << "rename";
    QTest::newRow("trash") << true << qint64(LHFileMenuActionTypeMoveToTrash) << "trash";
    QTest::newRow("info on items") << true << qint64(LHFileMenuActionTypeGetInfo) << "infoOnItems";
    // The same action type as in the row above, but from the background menu: there it concerns
    // the folder itself and must reach a different method.
    QTest::newRow("info on folder")
        << false << qint64(LHFileMenuActionTypeGetInfo) << "infoOnFolder";
    QTest::newRow("new folder") << false << qint64(LHFileMenuActionTypeNewFolder) << "newFolder";
}

// A chosen item of either context menu does what it says, once, to the controller that made it.
void TestLHBaseDirectoryDisplayViewController::menuItemsSendTheirActions()
{
    QFETCH(bool, itemsMenu);
    QFETCH(qint64, type);
    QFETCH(QString, action);
    ActingController controller;
    controller.view();
    LHFileMenu *menu =
        itemsMenu ? controller.rightClickMenu() : controller.noSelectionRightClickMenu();
    // The item is looked up by type and not by its title or place, so the texts and order of the
    // menu may change.
    QAction *item = menu->menuItemForActionType(type);
    QVERIFY(item);
    item->trigger();
    // Comparing the whole list catches a second call and a wrong action as well as a missing one.
    QCOMPARE(controller.actions, QStringList {action});
    // The action gets the menu item itself as its sender, not the menu.
    QCOMPARE(controller.sender, item);
}

void TestLHBaseDirectoryDisplayViewController::batchRenameWindowIsAskedForOnce()
{
    // Both windows are declared before the controller and so outlive it.
    LHBatchRenameFilesWindowController shared;
    LHBatchRenameFilesWindowController later;
    ProvidingDelegate delegate;
    delegate.answer = &shared;
    Controller controller;
    controller.setDelegate(&delegate);
    QCOMPARE(controller.batchRenameWindowController(), &shared);
    // The delegate would now give another window, but the controller keeps the first and does not
    // ask again.
    delegate.answer = &later;
    QCOMPARE(controller.batchRenameWindowController(), &shared);
    QCOMPARE(delegate.asked, 1);

    // No answer: a window of its own, kept as well.
    ProvidingDelegate silent;
    Controller alone;
    alone.setDelegate(&silent);
    LHBatchRenameFilesWindowController *own = alone.batchRenameWindowController();
    // The delegate was asked and gave null, so the controller made a window itself. The second
    // call returns the same one, and the count stays at 1.
    QVERIFY(own);
    QCOMPARE(alone.batchRenameWindowController(), own);
    QCOMPARE(silent.asked, 1);
}

void TestLHBaseDirectoryDisplayViewController::undoManagerIsThePanes()
{
    Host host;
    Controller controller;
    // A controller outside a host has no manager to find.
    QVERIFY(!controller.fileManagementUndoManager());
    auto *layout = new QVBoxLayout(&host);
    // Adding the view to the layout makes it a child of the host. That is enough for the
    // controller to find the host's manager; nothing is set on the controller itself.
    layout->addWidget(controller.view());
    QCOMPARE(controller.fileManagementUndoManager(), &host.manager);
    // The general undo manager is a separate matter and stays null even inside the host.
    QVERIFY(!controller.undoManager());

    // Registering without a manager registers nothing and says so.
    Controller orphan;
    QVERIFY(!orphan.registerFileManagementUndoActionRename(
        LHFileManagementUndoActionRename::renameActionWithSourceURL(
            fileURL(m_root + QStringLiteral("/a.txt")),
            fileURL(m_root + QStringLiteral("/z.txt")))));
    // Registering only notes how to undo a rename; neither file is touched, and z.txt never
    // exists.
    QVERIFY(controller.registerFileManagementUndoActionRename(
        LHFileManagementUndoActionRename::renameActionWithSourceURL(
            fileURL(m_root + QStringLiteral("/a.txt")),
            fileURL(m_root + QStringLiteral("/z.txt")))));
    // The name of the last action registered shows that the record reached the host's manager and
    // not another one.
    QCOMPARE(host.manager.undoActionName(), LHFileManagementUndoActionRename::classActionName());
    // Drops the record before the controller and the host are destroyed.
    host.manager.removeAllActions();
}

// Each row posts one notification to two controllers on the same folder, of which one is active,
// and lists the hooks each must call. The sender column matters: copy and move notifications count
// only from their shared window, while cancelled copies and finished archives are accepted from
// any sender.
void TestLHBaseDirectoryDisplayViewController::hooksFollowTheNotifications_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sender"); // "copy", "move" or "any"
    QTest::addColumn<QVariantMap>("userInfo");
    QTest::addColumn<QStringList>("whenActive");
    QTest::addColumn<QStringList>("whenInactive");

    // Can be read here because initTestCase has run before any data function.
    const QString root = m_root;
    // Makes the URL of an item below the root, wrapped as a QVariant the way the user info holds
    // it. Lists need the plain URL and call toUrl() on it.
    const auto in = [&root](const char *name) {
        return QVariant(fileURL(root + QLatin1Char('/') + QLatin1String(name)));
    };
    // Two places outside the root: directly in its parent folder, and in a folder beside it.
    const QString above = m_dir.filePath(QStringLiteral("x.txt"));
    const QString other = m_dir.filePath(QStringLiteral("elsewhere/x.txt"));
    const auto k = [](const char *key) { return QString::fromLatin1(key); };

    // The destination is outside the root and the active controller still hears of it: the place
    // is not checked when a copy begins.
    QTest::newRow("copy began")
        << k(LHCopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationNotification)
        << "copy"
        << QVariantMap {{k(LHCopyFilesProgressWindowControllerDidBeginCopyingFileToDestinationURLUserInfoKey),
                         QVariant(fileURL(other))}}
        << QStringList {QStringLiteral("appear(x.txt)")} << QStringList {};
    // Source and destination both lie in "sub", which gives "same". A destination in a subfolder
    // counts as within the root.
    QTest::newRow("copy into a subfolder, from the same folder")
        << k(LHCopyFilesProgressWindowControllerDidCopyFileToDestinationNotification) << "copy"
        << QVariantMap {{k(LHCopyFilesProgressWindowControllerDidCopyFileToDestinationURLUserInfoKey),
                         in("sub/x.txt")},
                        {k(LHCopyFilesProgressWindowControllerDidCopyFileOldSourceURLUserInfoKey),
                         in("sub/y.txt")},
                        {k(LHCopyFilesProgressWindowControllerDidCopyFileToDestinationHowLongDidItTakeToCompleteKey),
                         2.5},
                        {k(LHCopyFilesProgressWindowControllerDidCopyFileSenderContextTokenUserInfoKey),
                         QStringLiteral("pane-1")}}
        << QStringList {QStringLiteral("copied(x.txt,2.5,same,pane-1)")} << QStringList {};
    // Missing keys fall back to a duration of 0, a source taken as another folder, and an empty
    // token.
    QTest::newRow("copy without duration, source or token")
        << k(LHCopyFilesProgressWindowControllerDidCopyFileToDestinationNotification) << "copy"
        << QVariantMap {{k(LHCopyFilesProgressWindowControllerDidCopyFileToDestinationURLUserInfoKey),
                         in("x.txt")}}
        << QStringList {QStringLiteral("copied(x.txt,0,other,)")} << QStringList {};
    // A finished copy counts only inside the root, and here the file lands beside the root folder.
    QTest::newRow("copy above the root")
        << k(LHCopyFilesProgressWindowControllerDidCopyFileToDestinationNotification) << "copy"
        << QVariantMap {{k(LHCopyFilesProgressWindowControllerDidCopyFileToDestinationURLUserInfoKey),
                         QVariant(fileURL(above))}}
        << QStringList {} << QStringList {};
    // The same destination as the row without a duration, which was reported. Only the sender
    // differs, so it is the sender that silences this one.
    QTest::newRow("copy from a window that is not the shared one")
        << k(LHCopyFilesProgressWindowControllerDidCopyFileToDestinationNotification) << "any"
        << QVariantMap {{k(LHCopyFilesProgressWindowControllerDidCopyFileToDestinationURLUserInfoKey),
                         in("x.txt")}}
        << QStringList {} << QStringList {};
    // Neither the sender nor the place matters for a cancelled copy.
    QTest::newRow("copy cancelled")
        << k(CopyFileInBackgroundFileManagerCancelledCopyingURLNotification) << "any"
        << QVariantMap {{k(CopyFileInBackgroundFileManagerProgressReportingNSURLObjectUserInfoKey),
                         QVariant(fileURL(other))},
                        {k(CopyFilesInBackgroundFileManagerCancelledCopyURLWasDirectoryUserInfoKey),
                         true}}
        << QStringList {QStringLiteral("cancelled(x.txt,1)")} << QStringList {};
    // The list is split by depth with its order kept: a.txt and c.txt at the root, b.txt below.
    // The URL outside the root is left out of both halves.
    QTest::newRow("copies undone at two levels")
        << k(LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationNotification) << "copy"
        << QVariantMap {{k(LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationURLsUndoneUserInfoKey),
                         QVariant::fromValue(QList<QUrl> {in("a.txt").toUrl(),
                                                          in("sub/b.txt").toUrl(), fileURL(other),
                                                          in("c.txt").toUrl()})}}
        << QStringList {QStringLiteral("undone(a.txt c.txt|b.txt)")} << QStringList {};
    // With the outside URL in front no hook is called, although a.txt lies in the root. In the row
    // above, the outside URL came third and was merely left out, so the order of the list matters.
    QTest::newRow("copies undone elsewhere")
        << k(LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationNotification) << "copy"
        << QVariantMap {{k(LHCopyFilesProgressWindowControllerDidUndoCopyFileToDestinationURLsUndoneUserInfoKey),
                         QVariant::fromValue(QList<QUrl> {fileURL(other), in("a.txt").toUrl()})}}
        << QStringList {} << QStringList {};
    // Reported for any sender and any place; the token is passed along to the hook.
    QTest::newRow("archive made")
        << k(LHZipFilesProgressWindowControllerDidCompressFileNotification) << "any"
        << QVariantMap {{k(LHZipFilesProgressWindowControllerDidCompressedFileURLInFinalDestinationUserInfoKey),
                         QVariant(fileURL(other))},
                        {k(LHZipFilesProgressWindowControllerSenderContextTokenUserInfoKey),
                         QStringLiteral("pane-2")}}
        << QStringList {QStringLiteral("zipped(x.txt,pane-2)")} << QStringList {};
    // The files arrive two levels below the root and still count as moved into it.
    QTest::newRow("files moved in")
        << k(LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationNotification)
        << "move"
        << QVariantMap {{k(LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationURLsUserInfoKey),
                         QVariant::fromValue(QList<QUrl> {in("sub/deeper/a.txt").toUrl(),
                                                          in("sub/deeper/b.txt").toUrl()})},
                        {k(LHMovesFilesInBackgroundProgressWindowControllerSenderContextTokenUserInfoKey),
                         QStringLiteral("pane-1")}}
        << QStringList {QStringLiteral("moved(a.txt b.txt,pane-1)")} << QStringList {};
    QTest::newRow("nothing moved")
        << k(LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationNotification)
        << "move"
        << QVariantMap {{k(LHMovesFilesInBackgroundProgressWindowControllerDidMoveFilesToDestinationURLsUserInfoKey),
                         QVariant::fromValue(QList<QUrl> {})}}
        << QStringList {} << QStringList {};
    // The only row in which the inactive controller is called too: an item replaced by a move
    // concerns every controller, wherever the item lies.
    QTest::newRow("item replaced by a move")
        << k(LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAsResultOfMoveNotification)
        << "move"
        << QVariantMap {{k(LHMovesFilesInBackgroundProgressWindowControllerDidOverwriteFileAtURLUserInfoKey),
                         QVariant(fileURL(other))}}
        << QStringList {QStringLiteral("overwritten(x.txt)")}
        << QStringList {QStringLiteral("overwritten(x.txt)")};
    QTest::newRow("folder with the selection made")
        << k(LHMovesFilesInBackgroundProgressWindowControllerDidCreateDirectoryNotification)
        << "move"
        << QVariantMap {{k(LHMovesFilesInBackgroundProgressWindowControllerCreatedDirectoryURLUserInfoKey),
                         in("New Folder With Items")},
                        {k(LHMovesFilesInBackgroundProgressWindowControllerSenderContextTokenUserInfoKey),
                         QStringLiteral("pane-3")}}
        << QStringList {QStringLiteral("newFolder(New Folder With Items,pane-3)")}
        << QStringList {};
    // The counterpart of the row above: the same notification for a folder outside the root calls
    // no hook.
    QTest::newRow("folder with the selection made elsewhere")
        << k(LHMovesFilesInBackgroundProgressWindowControllerDidCreateDirectoryNotification)
        << "move"
        << QVariantMap {{k(LHMovesFilesInBackgroundProgressWindowControllerCreatedDirectoryURLUserInfoKey),
                         QVariant(fileURL(other))}}
        << QStringList {} << QStringList {};
}

void TestLHBaseDirectoryDisplayViewController::hooksFollowTheNotifications()
{
    QFETCH(QString, name);
    QFETCH(QString, sender);
    QFETCH(QVariantMap, userInfo);
    QFETCH(QStringList, whenActive);
    QFETCH(QStringList, whenInactive);

    // Both controllers get the same tree, so being active is the only difference between them.
    const auto tree = LHDirectoryTree::initWithRootURL(folderURL(m_root));
    RecordingController active;
    RecordingController inactive;
    for (RecordingController *controller : {&active, &inactive}) {
        controller->view();
        controller->setFileTree(tree);
    }
    active.setIsActiveViewController(true);

    // Its address serves as a sender that is neither of the shared windows.
    int stranger = 0;
    const void *object = sender == QLatin1String("copy") ? copyWindow()
        : sender == QLatin1String("move")                ? moveWindow()
                                                         : &stranger;
    platform::NotificationCenter::defaultCenter().post(name, object, userInfo);
    // Compared directly after the post with no wait between, so the hooks must run before post()
    // returns.
    QCOMPARE(active.hooks, whenActive);
    QCOMPARE(inactive.hooks, whenInactive);
    // Ends the tree's watch on the folder, which outlasts this test; the other tests with a tree
    // close the same way.
    tree->invalidateFolderWatch();
}

void TestLHBaseDirectoryDisplayViewController::hiddenActiveControllerVetoesUndo()
{
    Host host;
    RecordingController controller;
    auto *layout = new QVBoxLayout(&host);
    layout->addWidget(controller.view());
    // A child of the view, so hiding the view hides it too, while it can also be hidden alone.
    controller.control = new QWidget(controller.view());
    host.show();
    // Visibility is what the veto looks at, so the host must really be on screen before the first
    // check.
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // This record always agrees to be undone, so a refusal below can come only from the
    // controller.
    const auto record =
        LHFileManagementUndoActionPtr(std::make_shared<LHUndoActionAlwaysValidate>());
    controller.setIsActiveViewController(true);
    QVERIFY(controller.validateFileManagementUndoAction(record));
    controller.view()->hide();
    QVERIFY(!controller.validateFileManagementUndoAction(record));
    // Hidden but not the pane's shown controller: no veto.
    controller.setIsActiveViewController(false);
    QVERIFY(controller.validateFileManagementUndoAction(record));
    // The main control hidden by itself counts as well.
    controller.setIsActiveViewController(true);
    // The view is shown again first; otherwise its own hidden state would already explain the
    // refusal.
    controller.view()->show();
    controller.control->hide();
    QVERIFY(!controller.validateFileManagementUndoAction(record));
}

void TestLHBaseDirectoryDisplayViewController::previewPanelControl()
{
    // One panel serves the whole process, so the test must leave it without a data source and
    // closed.
    platform::PreviewPanel *panel = platform::PreviewPanel::sharedPreviewPanel();
    Controller first;
    Controller second;
    // Accepting control follows the capability, which is off in a new controller.
    QVERIFY(!first.acceptsPreviewPanelControl(panel));
    first.setCanShowQuicklookPreviewPanel(true);
    QVERIFY(first.acceptsPreviewPanelControl(panel));

    first.beginPreviewPanelControl(panel);
    QCOMPARE(panel->dataSource(), static_cast<platform::PreviewPanelDataSource *>(&first));
    QCOMPARE(panel->delegate(), static_cast<platform::PreviewPanelDelegate *>(&first));
    // Another controller's end leaves the first one's settings alone.
    second.endPreviewPanelControl(panel);
    QCOMPARE(panel->dataSource(), static_cast<platform::PreviewPanelDataSource *>(&first));
    first.endPreviewPanelControl(panel);
    QVERIFY(!panel->dataSource());
    QVERIFY(!panel->delegate());
    QCOMPARE(first.numberOfPreviewItemsInPreviewPanel(panel), 0);

    // The panel finds the controller of the focused view, when it accepts.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(second.view());
    auto *list = new QWidget;
    list->setFocusPolicy(Qt::StrongFocus);
    // The focus goes to a widget inside the controller's view; the panel has to find its way from
    // there up to the controller.
    second.view()->layout()->addWidget(list);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    list->setFocus();
    // Focus may arrive later through the event loop. Opening the panel too early would find no
    // controller and make the refusal below meaningless.
    QVERIFY(fixtures::waitUntil([&] { return QApplication::focusWidget() == list; }));
    panel->makeKeyAndOrderFront();
    // `second` has the focus but not yet the capability, so the panel opens without a controller.
    QVERIFY(!panel->currentController());
    QVERIFY(!panel->dataSource());
    // Closed and opened again, because the controller is looked for when the panel comes up.
    panel->orderOut();
    second.setCanShowQuicklookPreviewPanel(true);
    panel->makeKeyAndOrderFront();
    QVERIFY(panel->currentController());
    QCOMPARE(panel->dataSource(), static_cast<platform::PreviewPanelDataSource *>(&second));
    // Closing ends the control, which takes the data source away from the panel.
    panel->orderOut();
    QVERIFY(!panel->dataSource());
}

void TestLHBaseDirectoryDisplayViewController::arrangeByPolicyNumbers()
{
    const auto tree = LHDirectoryTree::initWithRootURL(folderURL(m_root));
    RecordingController controller;
    controller.setFileTree(tree);
    tree->setArrangeFilesPolicy(1);
    // Sorting goes on in the background. Both conditions are needed: no work running, and the
    // present order matching the policy.
    QVERIFY(fixtures::waitUntil([&] { return !tree->isProcessing() && tree->isSortClean(); }));
    // Reads the names in the tree's own order, before any filter, so a change of order can be seen
    // directly.
    const auto titles = [&tree] {
        QStringList list;
        for (const auto &item : tree->allItemsInRootUnfiltered()->toList())
            list.append(item->fileURL().fileName());
        return list;
    };
    const QStringList byName = titles();
    QCOMPARE(byName.first(), QStringLiteral("a.txt"));

    // No policy of that number: nothing changes.
    for (const qint64 policy : {8, 20, 28, -1}) {
        // These numbers belong to no policy; the tree must stay at 1 and no action may be called,
        // -1 included.
        controller.arrangeFilesByPolicy(policy);
        QCOMPARE(tree->arrangeFilesPolicy(), qint64(1));
    }
    QVERIFY(controller.hooks.isEmpty());

    // A policy reaches the subclass's own action.
    controller.arrangeFilesByPolicy(6);
    // The number is turned into a call of the virtual action, so a subclass that overrides it
    // takes part. Its override records the call and passes it on, hence the new policy in the
    // tree.
    QCOMPARE(controller.hooks, QStringList {QStringLiteral("arrangeBySize")});
    QCOMPARE(tree->arrangeFilesPolicy(), qint64(6));
    QVERIFY(fixtures::waitUntil([&] { return !tree->isProcessing() && tree->isSortClean(); }));
    // Back to the order by name, and sorted to the end, so that the manual order below has a known
    // start.
    controller.arrangeFilesByPolicy(1);
    QVERIFY(fixtures::waitUntil([&] { return !tree->isProcessing() && tree->isSortClean(); }));

    // 0 keeps the present order as the manual one.
    controller.arrangeFilesByPolicy(0);
    QCOMPARE(tree->arrangeFilesPolicy(), qint64(0));
    QVERIFY(fixtures::waitUntil([&] { return !tree->isProcessing(); }));
    // Manual order sorts nothing: the names stay as the last policy left them.
    QCOMPARE(titles(), byName);
    tree->invalidateFolderWatch();
}

void TestLHBaseDirectoryDisplayViewController::arrangeByMenuItemMovesItsCheckMark()
{
    const auto tree = LHDirectoryTree::initWithRootURL(folderURL(m_root));
    Controller controller;
    controller.view();
    controller.setFileTree(tree);
    LHArrangeFilesByMenu *menu = controller.noSelectionRightClickMenu()->arrangeFilesBySubmenu();
    QVERIFY(menu);
    // 6 arranges by size, as the test above shows, and 26 does the same in descending order.
    QAction *bySizeDescending = menu->menuItemForPolicyArrangePolicy(26);
    bySizeDescending->trigger();
    // The check mark moves because the menu's own item was the sender of the action.
    QCOMPARE(menu->arrangeFilesPolicy(), qint64(26));
    QVERIFY(bySizeDescending->isChecked());
    QCOMPARE(tree->arrangeFilesPolicy(), qint64(26));

    // Sent without a menu item, the action leaves the menus alone.
    controller.arrangeFilesByName(nullptr);
    QCOMPARE(tree->arrangeFilesPolicy(), qint64(1));
    // The tree is now at 1 while the menu still shows 26: without a sender there is no menu to
    // update.
    QCOMPARE(menu->arrangeFilesPolicy(), qint64(26));
    // A pull-down's own arrange menu, as sender, follows too.
    LHArrangeFilesByMenu pullDown;
    // The action finds the menu through the item passed as its sender, so even a menu the
    // controller does not own gets its mark.
    controller.arrangeFilesByDateAdded(pullDown.menuItemForPolicyArrangePolicy(7));
    QCOMPARE(pullDown.arrangeFilesPolicy(), qint64(7));
    QVERIFY(fixtures::waitUntil([&] { return !tree->isProcessing(); }));
    tree->invalidateFolderWatch();
}

void TestLHBaseDirectoryDisplayViewController::arrangeByWaitsForTheTree()
{
    const auto tree = LHDirectoryTree::initWithRootURL(folderURL(m_root));
    Controller controller;
    controller.view();
    controller.setFileTree(tree);
    LHFileMenu *background = controller.noSelectionRightClickMenu();
    QAction *arrangeItem = background->arrangeItemsBySortDescriptorItemToExposeSubmenu();

    controller.setCanArrangeFilesUsingArrangeFilesByPolicy(true);
    tree->setArrangeFilesPolicy(5);
    QVERIFY(fixtures::waitUntil([&] { return !tree->isProcessing() && tree->isSortClean(); }));
    // Set to something other than the tree's 5, so the check below can tell that updating the menu
    // brought it in line.
    background->arrangeFilesBySubmenu()->setArrangeFilesPolicy(0);
    QVERIFY(controller.canChangeArrangeFilesPolicyInCurrentState());
    background->menuNeedsUpdate();
    QVERIFY(!background->isItemHidden(arrangeItem));
    // Asking marks the tree's policy in the submenu.
    QCOMPARE(background->arrangeFilesBySubmenu()->arrangeFilesPolicy(), qint64(5));

    // Each state is switched on alone and off again before the next, so each is shown to block
    // arranging by itself. The functions hold the tree by reference and run only inside the loop.
    for (const auto &[what, set] :
         std::initializer_list<std::pair<const char *, std::function<void(bool)>>> {
             {"processing", [&tree](bool on) { tree->setIsProcessing(on); }},
             {"batch loading", [&tree](bool on) { tree->setIsBatchLoading(on); }}}) {
        set(true);
        QVERIFY2(!controller.canChangeArrangeFilesPolicyInCurrentState(), what);
        // The item disappears at the menu's next update, not at the moment the state changes.
        background->menuNeedsUpdate();
        QVERIFY2(background->isItemHidden(arrangeItem), what);
        set(false);
    }

    // An in-place rename of the view holds the order too.
    EditingController editing;
    editing.view();
    editing.setFileTree(tree);
    editing.setCanArrangeFilesUsingArrangeFilesByPolicy(true);
    // Establishes that this second controller allows arranging, so the refusal that follows can
    // come only from the rename.
    QVERIFY(editing.canChangeArrangeFilesPolicyInCurrentState());
    // Sends no signal: the controller asks inEditingSession() each time.
    editing.renaming = true;
    QVERIFY(!editing.canChangeArrangeFilesPolicyInCurrentState());
    editing.noSelectionRightClickMenu()->menuNeedsUpdate();
    QVERIFY(editing.noSelectionRightClickMenu()->isItemHidden(
        editing.noSelectionRightClickMenu()->arrangeItemsBySortDescriptorItemToExposeSubmenu()));

    // The pane's own capability decides once the tree is idle.
    controller.setCanArrangeFilesUsingArrangeFilesByPolicy(false);
    // The tree is idle again and no rename runs in this controller, so the capability alone is the
    // reason.
    QVERIFY(!controller.canChangeArrangeFilesPolicyInCurrentState());
    background->menuNeedsUpdate();
    QVERIFY(background->isItemHidden(arrangeItem));
    tree->invalidateFolderWatch();
}

QTEST_MAIN(TestLHBaseDirectoryDisplayViewController)
#include "tst_lhbasedirectorydisplayviewcontroller.moc"
