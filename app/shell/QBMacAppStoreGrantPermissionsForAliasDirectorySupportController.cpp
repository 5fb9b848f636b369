/*
 * Switches access to a user-chosen folder on and off and keeps the choice as a bookmark in the
 * user defaults. A non-empty _bookmarkedURL means access is granted, and it decides whether a
 * click revokes or asks. The menu item and the settings button lead to the same action and share
 * their title and enabled state. The two ways of asking differ only in how the panel runs and
 * report through the same handler. awakeFromNib() has to run before the titles are used, as it
 * fills them in.
 */
#include "shell/QBMacAppStoreGrantPermissionsForAliasDirectorySupportController.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/SystemUserDefaults.h"
#include "platform/files/Bookmark.h"
#include "platform/runtime/LocalizedString.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QSettings>

namespace {

constexpr int AccessoryViewWidth = 300;
constexpr int AccessoryViewHeight = 40;

// The QPointer turns null when the controller is destroyed, so shared() never returns a dangling
// pointer and a controller waking later can take the place.
QPointer<QBMacAppStoreGrantPermissionsForAliasDirectorySupportController> &sharedController()
{
    static QPointer<QBMacAppStoreGrantPermissionsForAliasDirectorySupportController> controller;
    return controller;
}

bool runsSandboxed()
{
    // Only the variable's presence counts: an empty value or "0" also means sandboxed.
    return qEnvironmentVariableIsSet("_LHFileManagerApplicationKitSandboxedEnvironment");
}

QString aliasFolderText(const QString &text)
{
    return platform::localizedString("QuillboxPlus", text);
}

} // namespace

QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::
    QBMacAppStoreGrantPermissionsForAliasDirectorySupportController(QObject *parent)
    : QObject(parent)
{ }

QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::
    ~QBMacAppStoreGrantPermissionsForAliasDirectorySupportController()
{
    // The panel may have no parent or belong to another window, so it is deleted here. If it is
    // already gone the QPointer is null and the delete does nothing.
    delete m_openPanel;
}

QBMacAppStoreGrantPermissionsForAliasDirectorySupportController *
QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::shared()
{
    return sharedController();
}

void QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::
    setGrantPermissionForDirectoryAliasesMenuItem(QAction *item)
{
    // Drops the previous item's connection, so only the current item triggers the action. On the
    // first call the connection is empty and this does nothing.
    disconnect(m_menuItemConnection);
    _grantPermissionForDirectoryAliasesMenuItem = item;
    if (item)
        m_menuItemConnection = connect(item, &QAction::triggered, this, [this, item] {
            grantOrRevokePermissionMenuItemAction(item);
        });
}

void QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::awakeFromNib()
{
    // The titles come first because setUpOnLaunch() copies them onto the menu item. They and the
    // item's visibility are renewed on every call, while the steps after the guard run once per
    // controller.
    _grantAccessForAliasFoldersTitle =
        aliasFolderText(QStringLiteral("Grant Permission for Alias Folders"));
    _revokeAccessForAliasFoldersTitle =
        aliasFolderText(QStringLiteral("Revoke Permission for Alias Folders"));
    if (_grantPermissionForDirectoryAliasesMenuItem)
        _grantPermissionForDirectoryAliasesMenuItem->setVisible(runsSandboxed());
    if (_alreadyAwokenFromNib)
        return;
    _alreadyAwokenFromNib = true;
    if (runsSandboxed())
        setUpOnLaunch();
    else if (_grantPermissionForDirectoryAliasesMenuItem)
        _grantPermissionForDirectoryAliasesMenuItem->setText(_grantAccessForAliasFoldersTitle);
    if (!sharedController())
        sharedController() = this;
}

void QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::setUpOnLaunch()
{
    // This check also moves an older grant into the defaults, so it must precede the bookmark
    // lookup below.
    if (!hasGrantedPermission()) {
        if (_grantPermissionForDirectoryAliasesMenuItem)
            _grantPermissionForDirectoryAliasesMenuItem->setText(_grantAccessForAliasFoldersTitle);
        return;
    }
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    const QUrl url = defaults->URLForSecurityScopedBookmarkDataForKey(
        AliasDirectorySupportBookmarkKeys, false, nullptr);
    // Access lasts for the process; only a revoke stops it.
    if (!url.isEmpty() && platform::Bookmark::startAccessingSecurityScopedResource(url)) {
        // Set only once access has started, since revokePermission() stops access on this URL.
        _bookmarkedURL = url;
        if (_grantPermissionForDirectoryAliasesMenuItem)
            _grantPermissionForDirectoryAliasesMenuItem->setText(_revokeAccessForAliasFoldersTitle);
        return;
    }
    // The bookmark no longer resolves or access was refused. Removing it makes the next start
    // begin ungranted instead of failing on it again.
    _bookmarkedURL = QUrl();
    defaults->removeObjectForKey(AliasDirectorySupportBookmarkKeys);
    if (_grantPermissionForDirectoryAliasesMenuItem)
        _grantPermissionForDirectoryAliasesMenuItem->setText(_grantAccessForAliasFoldersTitle);
}

bool QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::hasGrantedPermission()
{
    LHUserDefaults *defaults = LHUserDefaults::standardUserDefaults();
    if (defaults->dataForKey(AliasDirectorySupportBookmarkKeys))
        return true;
    // Earlier versions kept the grant in the system's own settings.
    const std::unique_ptr<QSettings> system = platform::systemUserDefaults();
    const QVariant earlier = system->value(AliasDirectorySupportBookmarkKeys);
    // A missing key gives an invalid QVariant, which fails the type test, so only a non-empty byte
    // array counts as a grant.
    if (earlier.typeId() != QMetaType::QByteArray || earlier.toByteArray().isEmpty())
        return false;
    defaults->setObjectForKey(earlier.toByteArray(), AliasDirectorySupportBookmarkKeys);
    // The old entry has to go: left in place, it would be copied back by the next check after a
    // revoke, and the grant would return.
    system->remove(AliasDirectorySupportBookmarkKeys);
    system->sync();
    return true;
}

void QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::
    grantOrRevokePermissionMenuItemAction(QObject *sender)
{
    // The URL in use decides here, not the stored bookmark.
    if (!_bookmarkedURL.isEmpty()) {
        revokePermission();
        return;
    }
    // A menu action is not a QAbstractButton, so the cast gives null and the blocking panel is
    // used. A button gets a panel on its own window, with an empty completion because the handler
    // already updates the titles.
    auto *button = qobject_cast<QAbstractButton *>(sender);
    if (button && button->window()) {
        askForPermissionWithParentWindowForOpenPanel(button->window(), [](bool) {});
        return;
    }
    askForPermission();
}

bool QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::askForPermission()
{
    // Called for its side effect, with the result ignored: an older grant is moved over now, so it
    // cannot resurface after the new one is revoked.
    hasGrantedPermission();
    QFileDialog *panel = createConfiguredOpenPanel(nullptr);
    setOpenPanelShowing(true);
    // exec() runs its own event loop, so the user could still reach the controls. The flag set
    // around it disables them and prevents a second panel.
    const int result = panel->exec();
    setOpenPanelShowing(false);
    const bool granted = handleOpenPanelFinishedPresentation(panel, result);
    // The handler reads the selection from the panel, so the panel is released only afterwards.
    panel->deleteLater();
    return granted;
}

void QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::
    askForPermissionWithParentWindowForOpenPanel(QWidget *window,
                                                 std::function<void(bool)> completion)
{
    hasGrantedPermission();
    QFileDialog *panel = createConfiguredOpenPanel(window);
    panel->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // finished arrives for both acceptance and cancelling, so the panel is released and the
    // controls enabled again either way. That happens before the completion runs.
    connect(panel, &QDialog::finished, this, [this, panel, completion](int result) {
        setOpenPanelShowing(false);
        const bool granted = handleOpenPanelFinishedPresentation(panel, result);
        panel->deleteLater();
        if (completion)
            completion(granted);
    });
    setOpenPanelShowing(true);
    // open() returns at once; the answer comes only through the completion.
    panel->open();
}

bool QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::
    handleOpenPanelFinishedPresentation(QFileDialog *panel, int result)
{
    // Cancelling leaves any stored grant and the titles as they were.
    if (result != QDialog::Accepted || panel->selectedUrls().isEmpty())
        return false;
    const QUrl url = panel->selectedUrls().constFirst();
    platform::Error error;
    const QByteArray bookmark = platform::Bookmark::bookmarkDataForURL(url, &error);
    // Without a bookmark the grant could not be resumed at the next start, so nothing is stored
    // and the error is shown.
    if (bookmark.isEmpty()) {
        platform::Alert::presentError(error);
        return false;
    }
    LHUserDefaults::standardUserDefaults()->setObjectForKey(bookmark,
                                                            AliasDirectorySupportBookmarkKeys);
    _bookmarkedURL = url;
    setTitles(_revokeAccessForAliasFoldersTitle);
    return true;
}

void QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::revokePermission()
{
    LHUserDefaults::standardUserDefaults()->removeObjectForKey(AliasDirectorySupportBookmarkKeys);
    // Access must be stopped before the URL is cleared, as the call needs it.
    platform::Bookmark::stopAccessingSecurityScopedResource(_bookmarkedURL);
    _bookmarkedURL = QUrl();
    setTitles(_grantAccessForAliasFoldersTitle);
}

void QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::setTitles(
    const QString &title)
{
    if (_grantPermissionForDirectoryAliasesMenuItem)
        _grantPermissionForDirectoryAliasesMenuItem->setText(title);
    if (_attachedSettingsButton)
        _attachedSettingsButton->setText(title);
}

void QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::setAttachedSettingsButton(
    QAbstractButton *button)
{
    // Attaching the same button again would add a second clicked connection, and one click would
    // then run the action twice.
    if (button == _attachedSettingsButton)
        return;
    _attachedSettingsButton = button;
    if (!button)
        return;
    // The menu item's text is already the current title. Without an item, the title follows from
    // whether a URL is held.
    button->setText(_grantPermissionForDirectoryAliasesMenuItem
                        ? _grantPermissionForDirectoryAliasesMenuItem->text()
                        : (_bookmarkedURL.isEmpty() ? _grantAccessForAliasFoldersTitle
                                                    : _revokeAccessForAliasFoldersTitle));
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { grantOrRevokePermissionMenuItemAction(button); });
    button->setToolTip(localizedOpenPanelAccessoryViewText());
    // A button attached while the panel is up starts disabled; setOpenPanelShowing(false) enables
    // it later.
    button->setEnabled(!_openPanelShowing);
    button->setVisible(runsSandboxed());
}

void QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::setOpenPanelShowing(
    bool showing)
{
    _openPanelShowing = showing;
    if (_attachedSettingsButton)
        _attachedSettingsButton->setEnabled(!showing);
    // Qt asks no one before a menu item runs: the item itself is disabled while the panel is up.
    if (_grantPermissionForDirectoryAliasesMenuItem)
        _grantPermissionForDirectoryAliasesMenuItem->setEnabled(!showing);
}

bool QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::validateMenuItem(
    const QAction *item) const
{
    // False only for this controller's own item while the panel is up; null and other items pass.
    return !(item && item == _grantPermissionForDirectoryAliasesMenuItem && _openPanelShowing);
}

QString QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::
    localizedOpenPanelAccessoryViewText()
{
    return aliasFolderText(
               QStringLiteral("For Quillbox to be able to open folder aliases directly within the "
                              "app, you have to grant the app permission.")) +
        QLatin1Char('\n') +
        aliasFolderText(QStringLiteral(
            "To grant the app permission to open directory aliases from anywhere on "
            "your computer and to detect mounted volumes, select the root folder "
            "(/)."));
}

QFileDialog *
QBMacAppStoreGrantPermissionsForAliasDirectorySupportController::createConfiguredOpenPanel(
    QWidget *parent)
{
    auto *panel = new QFileDialog(parent);
    // The steps below look up a child widget and extend the layout, which only Qt's own dialog
    // has.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setFileMode(QFileDialog::Directory);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setDirectory(QStringLiteral("/"));
    // Choosing a folder must not make one.
    if (QWidget *newFolder = panel->findChild<QWidget *>(QStringLiteral("newFolderButton")))
        newFolder->hide();
    auto *accessory = new QLabel(localizedOpenPanelAccessoryViewText(), panel);
    accessory->setObjectName(QStringLiteral("openPanelAccessoryView"));
    accessory->setWordWrap(true);
    accessory->setTextInteractionFlags(Qt::NoTextInteraction);
    accessory->setMinimumSize(AccessoryViewWidth, AccessoryViewHeight);
    // Rows count from 0, so rowCount() is the first free row: with rows 0 to 3 the text goes into
    // row 4, across all columns.
    if (auto *grid = qobject_cast<QGridLayout *>(panel->layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    // Tracks the panel without keeping it alive; the pointer clears itself once deleteLater() has
    // taken effect.
    m_openPanel = panel;
    return panel;
}
