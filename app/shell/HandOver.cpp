/*
 * Turns a command line into a request and passes it over D-Bus to an instance that is already
 * running. handOverBeforeApplication() parses the arguments, builds the request and looks for the
 * instance's bus name; only when that is registered does handOver() make one blocking call, to a
 * service method or to Activate or Open. The reply becomes the exit code, and an empty result lets
 * the start go on. Paths are made absolute on this side, since the other process has its own
 * working directory.
 */
#include "shell/HandOver.h"

#include "shell/CommandLine.h"

#include "platform/files/FileNames.h"
#include "platform/files/Paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QRegularExpression>
#include <QUrl>
#include <QVariantMap>

#include <cstdio>
#include <sys/stat.h>

namespace {

// The running instance may be busy at launch; a forwarded start waits this long for it.
constexpr int ForwardTimeoutMs = 25000;
// An interactive screenshot waits for the user: a forwarded service waits this long for it.
constexpr int ServiceForwardTimeoutMs = 10 * 60 * 1000;

} // namespace

// startRequestOf() refuses names outside this list, and an accepted one is used unchanged as the
// D-Bus method name.
QStringList programServiceNames()
{
    return {MoveHereMethod, SaveScreenshotMethod, ViewChecksumsMethod, OpenFoldersInNewTabsMethod,
            ShowFilesMethod};
}

QStringList urisFromCommandLineArguments(const QStringList &arguments,
                                         const QString &workingDirectory)
{
    static const QRegularExpression schemePrefix(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    QStringList uris;
    for (const QString &argument : arguments) {
        if (argument.isEmpty())
            continue;
        const QString path = QDir::isAbsolutePath(argument)
            ? argument
            : platform::childPath(workingDirectory, argument);
        struct stat target;
        // Only an argument that looks like a URL is looked up on disk. With no such file,
        // "mailto:a" stays as it is; "notes:1.txt" becomes a file URI when that file exists in
        // workingDirectory. A plain name becomes a file URI whether or not it exists.
        if (schemePrefix.match(argument).hasMatch() &&
            ::stat(platform::encodeFileName(path).constData(), &target) != 0)
            uris.append(argument);
        else
            uris.append(platform::fileURIOfPath(path));
    }
    return uris;
}

bool forwardToRunningInstance(QDBusConnection connection, const QStringList &uris, QString *error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        ApplicationServiceName, ApplicationObjectPath, ApplicationInterfaceName,
        uris.isEmpty() ? QStringLiteral("Activate") : QStringLiteral("Open"));
    // Activate takes only the platform data map, Open the URIs and then the map; the map is left
    // empty.
    if (uris.isEmpty())
        call << QVariantMap();
    else
        call << uris << QVariantMap();
    const QDBusMessage reply = connection.call(call, QDBus::Block, ForwardTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (error)
            *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return false;
    }
    return true;
}

bool forwardServiceToRunningInstance(QDBusConnection connection, const QString &service,
                                     const QStringList &arguments, QString *serviceError,
                                     QString *error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        ApplicationServiceName, ApplicationObjectPath, QBServicesInterfaceName, service);
    // This method takes one string where the others take a list; value(0) gives an empty string
    // when no argument came, and further ones are dropped.
    if (service == SaveScreenshotMethod) {
        call << arguments.value(0);
    } else {
        // Bus strings are UTF-8: a name that is not goes as a file URI of its bytes.
        QStringList paths;
        paths.reserve(arguments.size());
        for (const QString &path : arguments)
            paths.append(platform::hasUndecodableBytes(path) ? platform::fileURIOfPath(path)
                                                             : path);
        call << paths;
    }
    const QDBusMessage reply = connection.call(call, QDBus::Block, ServiceForwardTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        if (error)
            *error = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return false;
    }
    // The return value tells whether the call was answered, serviceError whether the service
    // itself failed. A reply without arguments reads as an empty text, and so as success.
    if (serviceError)
        *serviceError = reply.arguments().value(0).toString();
    return true;
}

std::optional<StartRequest> startRequestOf(const QCommandLineParser &parser)
{
    StartRequest request;
    request.serviceName = parser.value(QStringLiteral("service"));
    if (request.serviceName.isEmpty()) {
        request.uris = urisFromCommandLineArguments(
            parser.positionalArguments(), platform::cleanAbsolutePath(QStringLiteral(".")));
        return request;
    }
    if (!programServiceNames().contains(request.serviceName)) {
        std::fprintf(stderr, "quillbox-plus: no service named %s\n",
                     qPrintable(request.serviceName));
        return std::nullopt;
    }
    // The screenshot's argument is its user data; the others take paths.
    for (const QString &argument : parser.positionalArguments())
        request.serviceArguments.append(request.serviceName == SaveScreenshotMethod
                                            ? argument
                                            : platform::cleanAbsolutePath(argument));
    return request;
}

// Ends with 0 on success and 1 both for an unanswered call and for a service that reports an
// error; only the stderr line tells the two apart.
int handOver(QDBusConnection bus, const StartRequest &request)
{
    QString error;
    if (!request.serviceName.isEmpty()) {
        QString serviceError;
        if (!forwardServiceToRunningInstance(bus, request.serviceName, request.serviceArguments,
                                             &serviceError, &error)) {
            std::fprintf(stderr, "quillbox-plus: the running instance did not answer: %s\n",
                         qPrintable(error));
            return 1;
        }
        if (!serviceError.isEmpty()) {
            std::fprintf(stderr, "quillbox-plus: %s\n", qPrintable(serviceError));
            return 1;
        }
        return 0;
    }
    if (!forwardToRunningInstance(bus, request.uris, &error)) {
        std::fprintf(stderr, "quillbox-plus: the running instance did not answer: %s\n",
                     qPrintable(error));
        return 1;
    }
    return 0;
}

std::optional<int> handOverBeforeApplication(int argc, char **argv)
{
    // QCoreApplication keeps a reference to the count, so the variable is declared before it and
    // outlives it.
    int coreArgumentCount = argc;
    // Local to this function because a process may have one application object at a time: this one
    // is gone before the real one is made.
    const QCoreApplication core(coreArgumentCount, argv);
    QCommandLineParser parser;
    describeCommandLine(parser);
    if (!parser.parse(commandLineArguments(argc, argv)))
        return std::nullopt;
    const std::optional<StartRequest> request = startRequestOf(parser);
    if (!request)
        return 2;
    // A connection of its own, closed before the application is made: the session bus's shared
    // connection, made now, would not pass calls on to the objects the application serves.
    const QString connectionName = QStringLiteral("hand-over");
    std::optional<int> code;
    {
        // The inner block ends the life of bus before disconnectFromBus(): the connection closes
        // only once no QDBusConnection refers to it.
        const QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        // interface() is null without a connection; both a missing bus and an unregistered name
        // leave code empty.
        const QDBusConnectionInterface *names = bus.isConnected() ? bus.interface() : nullptr;
        if (names && names->isServiceRegistered(ApplicationServiceName))
            code = handOver(bus, *request);
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return code;
}
