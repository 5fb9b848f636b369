// The part of the application delegate that does not depend on the popover: the URL-scheme
// listener, the default settings, the newsletter, settings and help commands, and the clean-up
// when the program quits.
#pragma once

#include "shell/AppPartners.h"

#include "platform/runtime/NotificationCenter.h"

#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>

// Posted by the hot-key settings after every change.
inline constexpr QLatin1String
    GlobalHotkeySettingChangedNotification("GlobalHotkeySettingChangedNotification");
// The maker's web site, of which the help page is a page.
inline constexpr QLatin1String MakerWebSiteAddressKey("MakerWebSiteAddress");
inline constexpr QLatin1String DefaultMakerWebSiteAddress("https://penwick-works.example");

class BaseAppDelegate : public QObject, public NewsletterWindowControllerDelegate
{
    Q_OBJECT

public:
    // Creates the URL-scheme listener and starts it.
    explicit BaseAppDelegate(AppPartners partners, QObject *parent = nullptr);
    ~BaseAppDelegate() override;

    // The program's id in the application store, left out of the newsletter's list of other
    // applications.
    static QString applicationStoreIdentifier();
    // The default settings shipped with the program; empty when the resource cannot be read.
    static QVariantMap defaultPreferences();
    // The help page on the maker's web site, as the settings name the site; the built-in site
    // when the setting holds no web address.
    static QUrl helpPageURL();

    // Registers the default settings, brings the global hot key in line with the settings and
    // follows later changes of them.
    virtual void applicationDidFinishLaunching();
    virtual void syncWithUserDefaults();
    void globalHotkeySettingChangedNotification();
    // The last question before quitting; terminate-now here.
    virtual ApplicationTerminateReply applicationShouldTerminate();
    virtual void applicationWillTerminate();

    void showSubscribeToNewsletterMenuItemAction(QObject *sender);
    void showSettingsAction(QObject *sender);
    void showHelpAction(QObject *sender);

    void subscribeToNewsletterWindowControllerWillClose(NewsletterWindowController *) override;
    void subscribeToNewsletterWindowControllerDidFailToConnectToServer(
        NewsletterWindowController *) override;

    NewsletterWindowController *subscribeToNewsletterWindowController() const;
    URLSchemeListener *customURLSchemeHandler() const;

protected:
    const AppPartners &partners() const { return m_partners; }

private:
    void releaseNewsletterWindowController();

    AppPartners m_partners;
    std::unique_ptr<URLSchemeListener> _customURLSchemeHandler;
    std::unique_ptr<NewsletterWindowController> _subscribeToNewsletterWindowController;
    platform::ObserverToken m_hotKeySettingObserver;
};
