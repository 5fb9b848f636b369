/*
 * Ties the popover, the status item, the global hot key and the preview windows to the program's
 * life cycle. Launching builds the popover first, then the synchronizer that owns access to the
 * status item, then the popover's controller, and the destructor takes them down in reverse. The
 * hot key ends in a click on that same status item, so both ways of toggling share one path.
 * Opened files go to a built-in editor if one accepts them, otherwise to a preview window held
 * here until it reports that it has finished. Much of the work is done by partners given at
 * construction, several of which may be absent.
 */
#include "shell/AppDelegate.h"

#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"
#include "shell/QBStatusItem.h"
#include "shell/RVPopover.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/files/Paths.h"
#include "platform/runtime/MainQueue.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QUrl>

#include <algorithm>

// The threshold is info, so the debug message in applicationOpenFile() stays silent unless logging
// rules enable it.
Q_LOGGING_CATEGORY(lcOpenFile, "quillbox.open", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHotKey, "quillbox.hotkey", QtInfoMsg)

namespace {

// The file URL of a path handed to the program; empty when the path names no file.
QUrl fileURLForPath(const QString &path)
{
    // A null character cannot be part of a file name, and system calls would cut the path off
    // there and reach a different file.
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return {};
    return QUrl::fromLocalFile(QDir::isAbsolutePath(path) ? path
                                                          : platform::cleanAbsolutePath(path));
}

} // namespace

AppDelegate::AppDelegate(AppPartners partners, QObject *parent)
    : BaseAppDelegate(std::move(partners), parent)
{ }

// The preview controllers go first, then the popover's controller, the synchronizer and last the
// popover both were made with. The status item's own menu is a member and so outlives this body.
AppDelegate::~AppDelegate()
{
    _previewFilesWindowControllers.clear();
    _popoverController.reset();
    delete _menuBarItemPositionSynchronizer;
    _menuBarItemPositionSynchronizer = nullptr;
    m_popover.reset();
}

void AppDelegate::applicationDidFinishLaunching()
{
    BaseAppDelegate::applicationDidFinishLaunching();
    showMenuItemExtraIcon();
}

// Either object being present counts as done. Without a controller factory the popover still
// exists, so a later call does not try again.
void AppDelegate::showMenuItemExtraIcon()
{
    if (_popoverController || m_popover)
        return;
    m_popover = std::make_unique<RVPopover>();
    if (!_menuBarItemPositionSynchronizer) {
        _menuBarItemPositionSynchronizer =
            new QBPopoverMenuBarItemPositionSynchronizer(m_popover.get());
        // The popover has no menu bar: the program's commands are the status item's menu.
        QMenu *menu = partners().statusItemMenu;
        // A menu from the partners is used but not owned. Only the menu made here sets
        // m_quitAction, which otherwise stays null.
        if (!menu) {
            m_statusItemMenu = std::make_unique<QMenu>();
            m_quitAction = m_statusItemMenu->addAction(
                QCoreApplication::translate("QuillboxPlus", "Quit Quillbox Plus"));
            // Choosing Quit ends nothing by itself; it emits a signal and leaves the decision to
            // whoever is connected.
            connect(m_quitAction, &QAction::triggered, this,
                    [this] { Q_EMIT terminateRequested(m_quitAction); });
            menu = m_statusItemMenu.get();
        }
        _menuBarItemPositionSynchronizer->statusItem()->setContextMenu(menu);
    }
    if (partners().makePopoverController)
        _popoverController = partners().makePopoverController(m_popover.get());
    // The provider receives a borrowed pointer, as the controller stays owned by this object.
    if (_popoverController && partners().setServicesProvider)
        partners().setServicesProvider(_popoverController.get());
}

QBPopoverMenuBarItemPositionSynchronizer *AppDelegate::menuBarItemPositionSynchronizer() const
{
    return _menuBarItemPositionSynchronizer;
}

std::function<void()> AppDelegate::globalHotKeyToggleTask()
{
    // The hot-key centre keeps the task and may hold it longer than this object lives, so the task
    // tracks the delegate weakly and does nothing once it is gone.
    QPointer<AppDelegate> weakSelf(this);
    return [weakSelf] {
        if (!weakSelf)
            return;
        if (QBPopoverMenuBarItemPositionSynchronizer *synchronizer =
                weakSelf->menuBarItemPositionSynchronizer()) {
            if (QBStatusItem *item = synchronizer->statusItem())
                item->performClick();
        }
    };
}

// Can be called repeatedly: a combination that is already registered is only recorded, not
// registered again.
void AppDelegate::syncWithUserDefaults()
{
    BaseAppDelegate::syncWithUserDefaults();
    HotKeyCenter *center = partners().hotKeyCenter;
    if (!center)
        return;
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    if (!defaults->boolForKey(GlobalHotKeyToOpenCloseAppEnabledKey)) {
        // Clears whatever the centre holds, not just the combination remembered here.
        center->unregisterAllHotKeys();
        m_globalHotKey.reset();
        return;
    }
    const QVariant keyCodeObject = defaults->objectForKey(GlobalHotKeyToOpenCloseAppKeyCodeKey);
    const QVariant flagsObject = defaults->objectForKey(GlobalHotKeyToOpenCloseAppModifierFlagsKey);
    // Half a setting, a key code without flags or the reverse, leaves the current registration
    // untouched.
    if (!keyCodeObject.isValid() || !flagsObject.isValid())
        return;
    // The key code keeps its low 16 bits, so a stored 65585 would become 49.
    const HotKeyCombination wanted {quint16(keyCodeObject.toULongLong()),
                                    quint64(flagsObject.toULongLong())};
    if (center->hasRegisteredHotKey(wanted.keyCode, wanted.modifierFlags)) {
        m_globalHotKey = wanted;
        return;
    }
    // The new combination first: the system may refuse it (another program holds it), and the
    // one in force must then stay.
    const HotKeyRegistration registration =
        center->registerHotKey({wanted.keyCode, wanted.modifierFlags, globalHotKeyToggleTask()});
    if (!registration.registered) {
        keepHotKeyAfterRefusal(wanted, registration.failureReason);
        return;
    }
    // Reached only once the new combination is in force. Going from key 49 to key 50, 50 is
    // registered first and 49 is released here.
    if (m_globalHotKey && *m_globalHotKey != wanted)
        center->unregisterHotKey(m_globalHotKey->keyCode, m_globalHotKey->modifierFlags);
    m_globalHotKey = wanted;
}

// Called only by syncWithUserDefaults(), which has already made sure that there is a hot-key
// centre. With no earlier combination there is nothing to fall back on, and the settings keep the
// refused one.
void AppDelegate::keepHotKeyAfterRefusal(const HotKeyCombination &refused, const QString &reason)
{
    qCWarning(lcHotKey, "The hot key (key %u, modifiers 0x%llx) could not be registered: %s",
              unsigned(refused.keyCode), static_cast<unsigned long long>(refused.modifierFlags),
              qPrintable(reason));
    if (!m_globalHotKey)
        return;
    HotKeyCenter *center = partners().hotKeyCenter;
    const HotKeyCombination kept = *m_globalHotKey;
    // Whoever changed the setting may have removed it already.
    if (!center->hasRegisteredHotKey(kept.keyCode, kept.modifierFlags) &&
        !center->registerHotKey({kept.keyCode, kept.modifierFlags, globalHotKeyToggleTask()})
             .registered) {
        // The old combination could not be won back either, so none is recorded as in force.
        m_globalHotKey.reset();
        return;
    }
    // The settings show the combination that works.
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    // If key 50 was refused while 49 was in force, 49 is written back. Should that lead to another
    // sync, it finds 49 registered and stops there.
    defaults->setObjectForKey(qint64(kept.keyCode), GlobalHotKeyToOpenCloseAppKeyCodeKey);
    defaults->setObjectForKey(qint64(kept.modifierFlags),
                              GlobalHotKeyToOpenCloseAppModifierFlagsKey);
}

ApplicationTerminateReply AppDelegate::applicationShouldTerminate()
{
    // Without a popover controller there is nobody to ask, so quitting goes ahead at once.
    if (!_popoverController)
        return ApplicationTerminateReply::TerminateNow;
    return _popoverController->applicationShouldTerminate();
}

// Tries a built-in editor, then a preview window already showing the file, then a new one. False
// means that nothing was shown.
bool AppDelegate::applicationOpenFile(const QString &path)
{
    qCDebug(lcOpenFile, "Opening %s", qPrintable(path));
    const QUrl fileURL = fileURLForPath(path);
    if (fileURL.isEmpty()) {
        qCWarning(lcOpenFile, "No file to open at \"%s\".", qPrintable(path));
        return false;
    }
    BuiltInEditors *editors = partners().builtInEditors;
    if (editors && editors->isBuiltInEditorAvailableForFilePath(fileURL.toLocalFile())) {
        editors->openFileWithBuiltInDocumentEditorUsingFileURL(fileURL);
        return true;
    }
    for (const std::unique_ptr<PreviewWindowController> &controller :
         _previewFilesWindowControllers) {
        // The same URL brings the existing window forward, so a file opened twice does not get a
        // second window.
        if (controller->fileURL() == fileURL) {
            controller->showWindow();
            controller->orderFront();
            return true;
        }
    }
    if (!partners().makePreviewWindowController) {
        qCWarning(lcOpenFile, "No preview window can show \"%s\".", qPrintable(path));
        return false;
    }
    std::unique_ptr<PreviewWindowController> controller =
        partners().makePreviewWindowController(fileURL, this);
    if (!controller)
        return false;
    // Taken before the move empties the unique pointer. The object stays at its address even when
    // the vector grows.
    PreviewWindowController *shown = controller.get();
    // Stored before it is shown, so that a finish callback during showWindow() can already find
    // it.
    _previewFilesWindowControllers.push_back(std::move(controller));
    shown->showWindow();
    shown->orderFront();
    return true;
}

void AppDelegate::filePreviewWindowControllerDidFinish(PreviewWindowController *controller)
{
    const auto found =
        std::find_if(_previewFilesWindowControllers.begin(), _previewFilesWindowControllers.end(),
                     [controller](const auto &held) { return held.get() == controller; });
    // An unknown controller, or a second call for the same one, changes nothing.
    if (found == _previewFilesWindowControllers.end())
        return;
    // The controller is inside its own callback: it goes on a later turn.
    std::shared_ptr<PreviewWindowController> released(std::move(*found));
    // Ownership was moved out above; erasing an entry that still owned its controller would
    // destroy it in the middle of its callback.
    _previewFilesWindowControllers.erase(found);
    // The empty task exists for its capture: the controller is destroyed when the last copy goes.
    // A shared pointer is used because the task can then be copied.
    platform::mainQueue().async([released] {});
}

// Borrowed pointers in the order the windows were opened; one stops being valid after its
// controller has finished.
QList<PreviewWindowController *> AppDelegate::previewFilesWindowControllers() const
{
    QList<PreviewWindowController *> controllers;
    for (const std::unique_ptr<PreviewWindowController> &controller :
         _previewFilesWindowControllers)
        controllers.append(controller.get());
    return controllers;
}
