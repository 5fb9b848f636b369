// Lets a confined program reach the folders its folder aliases point to: the user picks a folder
// once (the root folder), a bookmark of it is kept in the settings, and every later start resumes
// access to it. Outside a confined run Linux needs no grant, and the menu item and the settings
// button stay hidden.
#pragma once

#include <QAbstractButton>
#include <QFileDialog>
#include <QLatin1String>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QAction;
class QWidget;

inline constexpr QLatin1String
    AliasDirectorySupportBookmarkKeys("AliasDirectorySupportBookmarkKeys");

class QBMacAppStoreGrantPermissionsForAliasDirectorySupportController : public QObject
{
    Q_OBJECT

public:
    explicit QBMacAppStoreGrantPermissionsForAliasDirectorySupportController(
        QObject *parent = nullptr);
    ~QBMacAppStoreGrantPermissionsForAliasDirectorySupportController() override;

    // The first controller that woke; null before.
    static QBMacAppStoreGrantPermissionsForAliasDirectorySupportController *shared();

    // The menu item this controller titles and answers; set before awakeFromNib().
    QAction *grantPermissionForDirectoryAliasesMenuItem() const
    {
        return _grantPermissionForDirectoryAliasesMenuItem;
    }
    void setGrantPermissionForDirectoryAliasesMenuItem(QAction *item);

    // Titles the item; the first controller to wake resumes an earlier grant and becomes shared.
    void awakeFromNib();
    void setUpOnLaunch();

    // Whether a grant is stored; one left in the system's own settings by an earlier version is
    // moved into the settings store first.
    bool hasGrantedPermission();

    Q_INVOKABLE void grantOrRevokePermissionMenuItemAction(QObject *sender);
    // Asks for the folder in a modal panel; whether access was granted.
    bool askForPermission();
    // The same in a panel on `window`; `completion` gets the answer.
    void askForPermissionWithParentWindowForOpenPanel(QWidget *window,
                                                      std::function<void(bool)> completion);
    void revokePermission();

    QAbstractButton *attachedSettingsButton() const { return _attachedSettingsButton; }
    void setAttachedSettingsButton(QAbstractButton *button);

    bool openPanelShowing() const { return _openPanelShowing; }
    void setOpenPanelShowing(bool showing);
    // The panel while it is on screen, else null.
    QFileDialog *openPanel() const { return m_openPanel; }

    bool validateMenuItem(const QAction *item) const;

    QUrl bookmarkedURL() const { return _bookmarkedURL; }
    QString grantAccessForAliasFoldersTitle() const { return _grantAccessForAliasFoldersTitle; }
    QString revokeAccessForAliasFoldersTitle() const { return _revokeAccessForAliasFoldersTitle; }

    static QString localizedOpenPanelAccessoryViewText();

private:
    bool handleOpenPanelFinishedPresentation(QFileDialog *panel, int result);
    QFileDialog *createConfiguredOpenPanel(QWidget *parent);
    void setTitles(const QString &title);

    bool _alreadyAwokenFromNib = false;
    bool _openPanelShowing = false;
    QPointer<QAbstractButton> _attachedSettingsButton;
    QPointer<QAction> _grantPermissionForDirectoryAliasesMenuItem;
    QUrl _bookmarkedURL;
    QString _grantAccessForAliasFoldersTitle;
    QString _revokeAccessForAliasFoldersTitle;
    QPointer<QFileDialog> m_openPanel;
    QMetaObject::Connection m_menuItemConnection;
};
