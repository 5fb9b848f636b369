/*
 * Provides the application delegate's common behaviour: launch, settings, quitting, and the
 * newsletter, settings and help commands. Construction starts the URL-scheme listener, and
 * applicationDidFinishLaunching later loads the default settings and begins to watch for hot-key
 * changes. ApplicationTerminator first asks applicationShouldTerminate and, once the quit is
 * certain, calls applicationWillTerminate, which undoes the listening and the watching. Windows
 * come from the factories in AppPartners, and a command whose factory is missing logs a warning
 * and does nothing.
 */
#include "shell/BaseAppDelegate.h"

#include "filemanager/model/LHUserDefaults.h"
#include "platform/archives/PropertyList.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/Applications.h"
#include "platform/runtime/LocalizedString.h"
#include "platform/runtime/MainQueue.h"

#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcAppDelegate, "quillbox.delegate", QtInfoMsg)

namespace {

const QLatin1String DefaultPreferencesResource(":/QuillboxDefaultPreferences.plist");
const QLatin1String HelpPagePath("/quillbox-plus-help");
const QLatin1String StoreIdentifier("Penwick-Works-Inc.QuillboxPlus");

QString shellText(const char *text)
{
    return platform::localizedString("QuillboxPlus", QString::fromUtf8(text));
}

// An address typed without a scheme, such as a bare host name, parses as a path with no host and
// is turned down here. QUrl lower-cases the scheme, so "HTTPS" passes.
bool isWebSiteAddress(const QUrl &url)
{
    return url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

// The address stands in a field of its own, selected and with the keyboard, so that Ctrl+C
// copies it at once.
class SelectedOnShow : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // The cast relies on this filter being installed on a QLineEdit and nothing else.
            auto *field = static_cast<QLineEdit *>(watched);
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        }
        // Returning false lets the field handle the event itself as well.
        return false;
    }
};

// Tells the user where the help page is when nothing on this system opens web pages.
void showHelpAddress(const QUrl &help, const QString &reason)
{
    auto *field = new QLineEdit(help.toString());
    field->setReadOnly(true);
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(field->text()) + 24);
    // The field is the filter's parent, so the two are destroyed together.
    field->installEventFilter(new SelectedOnShow(field));
    platform::Alert alert;
    alert.setAlertStyle(platform::Alert::Style::Warning);
    alert.setMessageText(shellText("The help page could not be opened."));
    QString informative = shellText("Open this address in a web browser:");
    // A known reason becomes the first line, above the request to open the address by hand.
    if (!reason.isEmpty())
        informative = reason + QLatin1Char('\n') + informative;
    alert.setInformativeText(informative);
    alert.setAccessoryView(field);
    alert.addButtonWithTitle(shellText("OK"));
    alert.beginSheetModalForWindow(nullptr, {});
}

} // namespace

BaseAppDelegate::BaseAppDelegate(AppPartners partners, QObject *parent)
    : QObject(parent)
    , m_partners(std::move(partners))
{
    // The factory may be empty and may also return null, hence two tests. Listening begins here,
    // before applicationDidFinishLaunching runs.
    if (m_partners.makeURLSchemeListener)
        _customURLSchemeHandler = m_partners.makeURLSchemeListener();
    if (_customURLSchemeHandler)
        _customURLSchemeHandler->startListening();
}

BaseAppDelegate::~BaseAppDelegate()
{
    // Covers a delegate destroyed without applicationWillTerminate: the observer's callback
    // captures this and must not outlive it.
    platform::NotificationCenter::defaultCenter().removeObserver(m_hotKeySettingObserver);
}

QString BaseAppDelegate::applicationStoreIdentifier()
{
    return StoreIdentifier;
}

// Every failure is logged and gives an empty map, which applicationDidFinishLaunching takes as
// nothing to register, so the launch goes on.
QVariantMap BaseAppDelegate::defaultPreferences()
{
    QFile file(DefaultPreferencesResource); // own path: the program's own resource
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
    // A property list can also hold an array or a string at its top. toMap() would turn that into
    // an empty map silently, so the type is tested and logged first.
    if (value.typeId() != QMetaType::QVariantMap) {
        qCWarning(lcAppDelegate, "The default settings are not a dictionary.");
        return {};
    }
    return value.toMap();
}

void BaseAppDelegate::applicationDidFinishLaunching()
{
    // The defaults are registered before syncWithUserDefaults runs, so that the settings are read
    // with them in place.
    const QVariantMap defaults = defaultPreferences();
    if (!defaults.isEmpty())
        LHUserDefaults::standardUserDefaults()->registerDefaults(defaults);

    syncWithUserDefaults();

    platform::NotificationCenter &center = platform::NotificationCenter::defaultCenter();
    // Dropping an earlier observer first means that a second call leaves one observer, and one
    // change still causes one sync.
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

// Raises no objection at this level, so ApplicationTerminator goes on to save the settings and
// quit.
ApplicationTerminateReply BaseAppDelegate::applicationShouldTerminate()
{
    return ApplicationTerminateReply::TerminateNow;
}

void BaseAppDelegate::applicationWillTerminate()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_hotKeySettingObserver);
    // The cleared handle leaves the destructor no registered observer to remove.
    m_hotKeySettingObserver = {};
    if (_customURLSchemeHandler)
        _customURLSchemeHandler->stopListening();
}

void BaseAppDelegate::showSubscribeToNewsletterMenuItemAction(QObject *)
{
    // While the window is open its controller is kept, so repeating the command shows the same
    // window. Closing it releases the controller, and the next command makes a new one.
    if (!_subscribeToNewsletterWindowController) {
        if (!m_partners.makeNewsletterWindowController) {
            qCWarning(lcAppDelegate, "The newsletter window is not available.");
            return;
        }
        // The program's own store identifier is passed as the one to exclude.
        _subscribeToNewsletterWindowController =
            m_partners.makeNewsletterWindowController({applicationStoreIdentifier()}, this);
        if (!_subscribeToNewsletterWindowController)
            return;
    }
    _subscribeToNewsletterWindowController->showWindow();
}

void BaseAppDelegate::showSettingsAction(QObject *)
{
    // The pointer is borrowed and fetched anew for each command; it is neither stored nor deleted
    // here.
    SettingsWindowController *settings = m_partners.sharedSettingsWindowController
        ? m_partners.sharedSettingsWindowController()
        : nullptr;
    if (!settings) {
        qCWarning(lcAppDelegate, "The settings window is not available.");
        return;
    }
    settings->showWindow();
}

QUrl BaseAppDelegate::helpPageURL()
{
    // A missing setting becomes an empty string, and spaces around a typed address are removed.
    // Whatever is then not a web address with a host gives way to the built-in one.
    QUrl site(LHUserDefaults::standardUserDefaults()
                  ->stringForKey(MakerWebSiteAddressKey)
                  .value_or(QString())
                  .trimmed());
    if (!isWebSiteAddress(site))
        site = QUrl(DefaultMakerWebSiteAddress);
    // HelpPagePath begins with a slash, so trailing ones are cut first: "/shop//" becomes "/shop"
    // and then "/shop/quillbox-plus-help", while "/" becomes empty and then "/quillbox-plus-help".
    QString path = site.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Only the query and fragment are dropped; a port in the configured address stays.
    QUrl help = site.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    help.setPath(path + HelpPagePath);
    return help;
}

// Having no browser and failing to start one both end in showHelpAddress, so the user gets the
// address either way.
void BaseAppDelegate::showHelpAction(QObject *)
{
    const QUrl help = helpPageURL();
    const platform::ApplicationInfo browser =
        platform::Applications::defaultApplicationForURIScheme(help.scheme());
    if (browser.isNull()) {
        showHelpAddress(help, shellText("No application opens web pages on this system."));
        return;
    }
    platform::Error error;
    if (!platform::Applications::launch(browser, {help}, &error))
        showHelpAddress(help, error.localizedDescription());
}

void BaseAppDelegate::subscribeToNewsletterWindowControllerWillClose(NewsletterWindowController *)
{
    releaseNewsletterWindowController();
}

// A failed connection releases the controller just as closing does, so the next command starts
// with a fresh one.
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
    // The member is already null, so a new window can be made before the old controller is gone.
    // The queued closure does no work; its copy of the pointer keeps the controller alive after
    // this method returns. A second callback finds nothing to release.
    if (released)
        platform::mainQueue().async([released] {});
}

// Null while no newsletter window is held. The pointer is borrowed and must not be kept, since the
// controller goes soon after its window closes.
NewsletterWindowController *BaseAppDelegate::subscribeToNewsletterWindowController() const
{
    return _subscribeToNewsletterWindowController.get();
}

// Null when no listener was made. It stays set after applicationWillTerminate, which stops the
// listener without destroying it.
URLSchemeListener *BaseAppDelegate::customURLSchemeHandler() const
{
    return _customURLSchemeHandler.get();
}
