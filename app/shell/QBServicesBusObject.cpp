#include "shell/QBServicesBusObject.h"

#include "shell/QBServicesProvider.h"

#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

#include <unistd.h>

Q_LOGGING_CATEGORY(lcServicesBus, "quillbox.services.bus", QtInfoMsg)

namespace {

// Callers of our user remembered at most, so that the list of them stays small.
constexpr qsizetype MaxRememberedCallers = 64;

// The path of a file URI on this computer; empty for any other URI.
QString localPathOfLocalFileURI(const QString &text)
{
    const QUrl uri(text);
    const QString host = uri.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    return platform::localPathOfFileURI(uri);
}

} // namespace

QBServicesBusObject::QBServicesBusObject(QObject *host)
    : QDBusAbstractAdaptor(host)
{ }

void QBServicesBusObject::setProvider(QBServicesProvider *provider)
{
    m_provider = provider;
}

void QBServicesBusObject::setUidLookupForTesting(ApplicationService::UidLookup lookup)
{
    m_uidLookup = std::move(lookup);
    m_ownUserCallers.clear();
}

bool QBServicesBusObject::exportOn(QDBusConnection connection)
{
    return connection.registerObject(ApplicationObjectPath, parent(),
                                     QDBusConnection::ExportAdaptors);
}

QStringList QBServicesBusObject::serviceNames()
{
    return programServiceNames();
}

QList<QUrl> QBServicesBusObject::fileURLsOfPaths(const QStringList &paths)
{
    QList<QUrl> urls;
    urls.reserve(paths.size());
    for (const QString &given : paths) {
        // A name that is not UTF-8 comes as a file URI of its bytes, as a start hands it over.
        const QString path =
            given.startsWith(QLatin1String("file:")) ? localPathOfLocalFileURI(given) : given;
        const bool clean = platform::isCleanAbsolutePath(path);
        if ((!clean && (path.isEmpty() || !QDir::isAbsolutePath(path))) ||
            path.contains(QChar(u'\0'))) {
            qCWarning(lcServicesBus, "Ignored \"%s\": not an absolute path.", qPrintable(given));
            continue;
        }
        urls.append(QUrl::fromLocalFile(clean ? path : QDir::cleanPath(path)));
    }
    return urls;
}

const QDBusContext *QBServicesBusObject::callContext() const
{
    // The bus tells the call's context to the object it serves, the host, not to its adaptors.
    if (calledFromDBus())
        return this;
    if (void *host = parent() ? parent()->qt_metacast("QDBusContext") : nullptr) {
        const auto *context = static_cast<const QDBusContext *>(host);
        if (context->calledFromDBus())
            return context;
    }
    return nullptr;
}

bool QBServicesBusObject::callerIsOwnUser()
{
    const QDBusContext *context = callContext();
    if (!context)
        return true;
    const QString sender = context->message().service();
    // Only unique names (":1.42") are kept: a well-known name can pass to another connection.
    const bool unique = sender.startsWith(u':');
    if (unique && m_ownUserCallers.contains(sender))
        return true;
    std::optional<uint> uid;
    if (m_uidLookup) {
        uid = m_uidLookup(sender);
    } else if (QDBusConnectionInterface *bus = context->connection().interface()) {
        const QDBusReply<uint> reply = bus->serviceUid(sender);
        if (reply.isValid())
            uid = reply.value();
    }
    if (uid && *uid == ::getuid()) {
        if (unique) {
            // Names of callers that have gone are never used again: forget them all now and then.
            if (m_ownUserCallers.size() >= MaxRememberedCallers)
                m_ownUserCallers.clear();
            m_ownUserCallers.insert(sender);
        }
        return true;
    }
    qCWarning(lcServicesBus, "Refused a service call from %s, which does not run as this user.",
              qPrintable(sender));
    context->sendErrorReply(QDBusError::AccessDenied,
                            QStringLiteral("Only the user running the program may call it."));
    return false;
}

bool QBServicesBusObject::invoke(const QString &service, const QStringList &arguments, Reply reply)
{
    if (!serviceNames().contains(service))
        return false;
    if (!m_provider) {
        if (reply)
            reply(QBServicesText::failedToDetermineDestinationDirectory());
        return true;
    }
    if (service == SaveScreenshotMethod) {
        m_provider->saveScreenshotInQuillboxPlusService(arguments.value(0), std::move(reply));
        return true;
    }
    const QList<QUrl> urls = fileURLsOfPaths(arguments);
    if (service == MoveHereMethod)
        m_provider->moveToQuillboxPlusService(urls, QString(), std::move(reply));
    else if (service == ViewChecksumsMethod)
        m_provider->viewChecksumService(urls, QString(), std::move(reply));
    else if (service == OpenFoldersInNewTabsMethod)
        m_provider->openDirectoryInNewTabService(urls, QString(), std::move(reply));
    else
        m_provider->showInQuillboxPlusService(urls, QString(), std::move(reply));
    return true;
}

QString QBServicesBusObject::serve(const QString &service, const QStringList &arguments)
{
    if (!callerIsOwnUser())
        return {};
    const QDBusContext *context = callContext();
    if (!context) {
        // A direct call, not through the bus: nobody waits for the answer.
        invoke(service, arguments, {});
        return {};
    }
    if (!m_provider) {
        context->sendErrorReply(QDBusError::Failed,
                                QStringLiteral("The program is still starting."));
        return {};
    }
    // Answered when the work has ended, which may be after this call returns.
    context->setDelayedReply(true);
    QDBusMessage call = context->message();
    QDBusConnection bus = context->connection();
    invoke(service, arguments,
           [call, bus](const QString &error) mutable { bus.send(call.createReply(error)); });
    return {};
}

QString QBServicesBusObject::MoveHere(const QStringList &paths)
{
    return serve(MoveHereMethod, paths);
}

QString QBServicesBusObject::SaveScreenshot(const QString &userData)
{
    return serve(SaveScreenshotMethod, {userData});
}

QString QBServicesBusObject::ViewChecksums(const QStringList &paths)
{
    return serve(ViewChecksumsMethod, paths);
}

QString QBServicesBusObject::OpenFoldersInNewTabs(const QStringList &paths)
{
    return serve(OpenFoldersInNewTabsMethod, paths);
}

QString QBServicesBusObject::ShowFiles(const QStringList &paths)
{
    return serve(ShowFilesMethod, paths);
}
