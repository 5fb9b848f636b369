/*
 * Puts the program on the session bus and routes what arrives there. claimSingleInstanceName tells
 * a start whether it owns the name, and exportOn then makes the object callable. The bus slots
 * first check the caller's Unix user and then pass the work to activate or openURIs, which code
 * inside the process can also call directly. From there files go to the delegate, other URLs to
 * the shared URLEventManager, and an activation becomes a click on the status item.
 */
#include "shell/ApplicationService.h"

#include "shell/AppDelegate.h"
#include "shell/QBPopoverMenuBarItemPositionSynchronizer.h"
#include "shell/QBStatusItem.h"
#include "shell/URLEventManager.h"

#include "platform/files/FileNames.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>
#include <QUrl>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcService, "quillbox.service", QtInfoMsg)

namespace {

// Asks the bus itself for the sender's user instead of relying on anything the sender states. An
// absent bus interface, an empty name or an error reply gives nullopt, which callerIsOwnUser
// treats as a refusal.
std::optional<uint> uidFromBus(const QDBusConnection &connection, const QString &sender)
{
    QDBusConnectionInterface *bus = connection.interface();
    if (!bus || sender.isEmpty())
        return std::nullopt;
    const QDBusReply<uint> reply = bus->serviceUid(sender);
    if (!reply.isValid())
        return std::nullopt;
    return reply.value();
}

} // namespace

ApplicationService::ApplicationService(QObject *parent)
    : QObject(parent)
    , m_connection(QString())
{ }

void ApplicationService::setDelegate(AppDelegate *delegate)
{
    m_delegate = delegate;
}

void ApplicationService::setUidLookupForTesting(UidLookup lookup)
{
    m_uidLookup = std::move(lookup);
}

bool ApplicationService::exportOn(QDBusConnection connection)
{
    m_connection = connection;
    // Adaptors of the object (the program's services) are served with it.
    return connection.registerObject(ApplicationObjectPath, ApplicationInterfaceName, this,
                                     QDBusConnection::ExportScriptableSlots |
                                         QDBusConnection::ExportAdaptors);
}

bool ApplicationService::callerIsOwnUser()
{
    // This test must come first: message() and connection() hold something only while a bus call
    // is being handled. A call from inside the process has no sender to check and passes.
    if (!calledFromDBus())
        return true;
    const QString sender = message().service();
    const std::optional<uint> uid =
        m_uidLookup ? m_uidLookup(sender) : uidFromBus(connection(), sender);
    // An unknown user is refused like a wrong one. With the program running as user 1000, only
    // 1000 passes; 0 and nullopt do not.
    if (uid && *uid == ::getuid())
        return true;
    qCWarning(lcService, "Refused a call from %s, which does not run as this user.",
              qPrintable(sender));
    // After an error reply Qt ignores the slot's normal return, so the caller gets this one
    // answer.
    sendErrorReply(QDBusError::AccessDenied,
                   QStringLiteral("Only the user running the program may call it."));
    return false;
}

void ApplicationService::Activate(const QVariantMap &)
{
    if (callerIsOwnUser())
        activate();
}

void ApplicationService::Open(const QStringList &uris, const QVariantMap &)
{
    if (callerIsOwnUser())
        openURIs(uris);
}

void ApplicationService::ActivateAction(const QString &, const QVariantList &, const QVariantMap &)
{
    // The program offers no actions; the check still runs so that no caller learns otherwise.
    callerIsOwnUser();
}

void ApplicationService::activate()
{
    if (!m_delegate)
        return;
    if (QBPopoverMenuBarItemPositionSynchronizer *synchronizer =
            m_delegate->menuBarItemPositionSynchronizer())
        synchronizer->statusItem()->performClick();
}

void ApplicationService::openURIs(const QStringList &uris)
{
    // Each entry is judged alone: a bad one is logged and skipped, and those after it are still
    // opened.
    for (const QString &uri : uris) {
        QUrl url(uri);
        // A bare name such as "notes.txt" parses as a valid relative URL, so the scheme has to be
        // tested as well.
        if (!url.isValid() || url.scheme().isEmpty()) {
            qCWarning(lcService, "Ignored \"%s\": not a URL.", qPrintable(uri));
            continue;
        }
        if (url.isLocalFile()) {
            // "localhost" and an empty host both mean this computer. Clearing the former lets it
            // pass the next test, while a file URI with the host "server" keeps it and is skipped.
            if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
                url.setHost(QString());
            if (!url.host().isEmpty()) {
                qCWarning(lcService, "Ignored \"%s\": a file on another computer.",
                          qPrintable(uri));
                continue;
            }
            if (m_delegate)
                m_delegate->applicationOpenFile(platform::localPathOfFileURI(url));
            continue;
        }
        if (!URLEventManager::sharedManager().handleGetURLEvent(url, uri))
            qCWarning(lcService, "Ignored \"%s\": nothing handles it.", qPrintable(uri));
    }
}

SingleInstanceRole claimSingleInstanceName(QDBusConnection connection)
{
    if (!connection.isConnected())
        return SingleInstanceRole::NoBus;
    QDBusConnectionInterface *bus = connection.interface();
    if (!bus)
        return SingleInstanceRole::NoBus;
    // Without queueing, a later start learns at once that the name is taken instead of waiting for
    // it; without replacement, the first owner keeps the name.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        bus->registerService(ApplicationServiceName, QDBusConnectionInterface::DontQueueService,
                             QDBusConnectionInterface::DontAllowReplacement);
    // A failed call says nothing about another instance, so it gives NoBus and not AlreadyRunning.
    if (!reply.isValid()) {
        qCWarning(lcService, "The program's name cannot be claimed on the session bus: %s",
                  qPrintable(reply.error().message()));
        return SingleInstanceRole::NoBus;
    }
    if (reply.value() == QDBusConnectionInterface::ServiceNotRegistered)
        return SingleInstanceRole::AlreadyRunning;
    return SingleInstanceRole::Primary;
}
