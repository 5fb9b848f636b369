#include "shell/BaseAppDelegate.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/archives/PropertyList.h"
#include "platform/runtime/MainQueue.h"

#include <QDesktopServices>
#include <QFile>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcAppDelegate, "quillbox.delegate", QtInfoMsg)

namespace {

const QLatin1String DefaultPreferencesResource(":/QuillboxDefaultPreferences.plist");
// The maker's web site; the help page is a page of it.
const QLatin1String MakerWebSiteAddress("https://penwick-works.example");
const QLatin1String HelpPagePath("/quillbox-plus-help");
const QLatin1String StoreIdentifier("Penwick-Works-Inc.QuillboxPlus");

} // namespace

BaseAppDelegate::BaseAppDelegate(AppPartners partners, QObject *parent)
    : QObject(parent)
    , m_partners(std::move(partners))
{
    if (m_partners.makeURLSchemeListener)
        _customURLSchemeHandler = m_partners.makeURLSchemeListener();
    if (_customURLSchemeHandler)
        _customURLSchemeHandler->startListening();
}

BaseAppDelegate::~BaseAppDelegate()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_hotKeySettingObserver);
}

QString BaseAppDelegate::applicationStoreIdentifier()
{
    return StoreIdentifier;
}

QVariantMap BaseAppDelegate::defaultPreferences()
{
    QFile file(DefaultPreferencesResource);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcAppDelegate, "The default settings cannot be read: %s",
                  qPrintable(file.errorString()));
        return {};
    }
    platform::Error error;
    const QVariant value = platform::PropertyList::fromData(file.readAll(), &error);
    if (!value.isValid()) {
        qCWarning(lcAppDelegate, "The default settings cannot be read: %s",
                  qPrintable(error.localizedDescription()));
        return {};
    }
    if (value.typeId() != QMetaType::QVariantMap) {
        qCWarning(lcAppDelegate, "The default settings are not a dictionary.");
        return {};
    }
    return value.toMap();
}

void BaseAppDelegate::applicationDidFinishLaunching()
{
    const QVariantMap defaults = defaultPreferences();
    if (!defaults.isEmpty())
        LHUserDefaults::standardUserDefaults()->registerDefaults(defaults);

    syncWithUserDefaults();

    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(m_hotKeySettingObserver);
    m_hotKeySettingObserver = center.addObserver(
        GlobalHotkeySettingChangedNotification, nullptr,
        [this](const platform::Notification &) { globalHotkeySettingChangedNotification(); }, this);
}

void BaseAppDelegate::syncWithUserDefaults() { }

void BaseAppDelegate::globalHotkeySettingChangedNotification()
{
    syncWithUserDefaults();
}

ApplicationTerminateReply BaseAppDelegate::applicationShouldTerminate()
{
    return ApplicationTerminateReply::TerminateNow;
}

void BaseAppDelegate::applicationWillTerminate()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_hotKeySettingObserver);
    m_hotKeySettingObserver = {};
    if (_customURLSchemeHandler)
        _customURLSchemeHandler->stopListening();
}

void BaseAppDelegate::showSubscribeToNewsletterMenuItemAction(QObject *)
{
    if (!_subscribeToNewsletterWindowController) {
        if (!m_partners.makeNewsletterWindowController) {
            qCWarning(lcAppDelegate, "The newsletter window is not available.");
            return;
        }
        _subscribeToNewsletterWindowController =
            m_partners.makeNewsletterWindowController({applicationStoreIdentifier()}, this);
        if (!_subscribeToNewsletterWindowController)
            return;
    }
    _subscribeToNewsletterWindowController->showWindow();
}

void BaseAppDelegate::showSettingsAction(QObject *)
{
    SettingsWindowController *settings = m_partners.sharedSettingsWindowController
        ? m_partners.sharedSettingsWindowController()
        : nullptr;
    if (!settings) {
        qCWarning(lcAppDelegate, "The settings window is not available.");
        return;
    }
    settings->showWindow();
}

void BaseAppDelegate::showHelpAction(QObject *)
{
    QUrl help(MakerWebSiteAddress);
    help.setPath(HelpPagePath);
    QDesktopServices::openUrl(help);
}

void BaseAppDelegate::subscribeToNewsletterWindowControllerWillClose(NewsletterWindowController *)
{
    releaseNewsletterWindowController();
}

void BaseAppDelegate::subscribeToNewsletterWindowControllerDidFailToConnectToServer(
    NewsletterWindowController *)
{
    releaseNewsletterWindowController();
}

void BaseAppDelegate::releaseNewsletterWindowController()
{
    // The controller is inside its own callback: it goes on a later turn.
    std::shared_ptr<NewsletterWindowController> released(
        std::move(_subscribeToNewsletterWindowController));
    if (released)
        platform::mainQueue().async([released] {});
}

NewsletterWindowController *BaseAppDelegate::subscribeToNewsletterWindowController() const
{
    return _subscribeToNewsletterWindowController.get();
}

URLSchemeListener *BaseAppDelegate::customURLSchemeHandler() const
{
    return _customURLSchemeHandler.get();
}
