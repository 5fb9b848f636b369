// A start of the program while another instance runs: what it asks for, and handing that over on
// the session bus. Made of Qt Core and Qt D-Bus alone, so that the program's starter can hand
// over without loading anything of the application.
#pragma once

#include <QDBusConnection>
#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

inline constexpr QLatin1String ApplicationServiceName("Penwick-Works-Inc.QuillboxPlus");
inline constexpr QLatin1String ApplicationObjectPath("/Penwick_Works_Inc/QuillboxPlus");
inline constexpr QLatin1String ApplicationInterfaceName("org.freedesktop.Application");
inline constexpr QLatin1String QBServicesInterfaceName("Penwick_Works_Inc.QuillboxPlus.Services");

// The services' methods on the bus, also the names --service takes.
inline constexpr QLatin1String MoveHereMethod("MoveHere");
inline constexpr QLatin1String SaveScreenshotMethod("SaveScreenshot");
inline constexpr QLatin1String ViewChecksumsMethod("ViewChecksums");
inline constexpr QLatin1String OpenFoldersInNewTabsMethod("OpenFoldersInNewTabs");
inline constexpr QLatin1String ShowFilesMethod("ShowFiles");
QStringList programServiceNames();

// What a start of the program hands to the running instance: arguments with a URL scheme as they
// are, everything else a path made absolute against `workingDirectory`, as a file URI. A name
// that looks like a URL but names an existing file stays a file.
QStringList urisFromCommandLineArguments(const QStringList &arguments,
                                         const QString &workingDirectory);

// Hands the URIs (none: an activation) to the running instance. False with `error` set when it
// did not answer.
bool forwardToRunningInstance(QDBusConnection connection, const QStringList &uris,
                              QString *error = nullptr);

// Calls the running instance's service and answers its error text; false with `error` set when
// it did not answer.
bool forwardServiceToRunningInstance(QDBusConnection connection, const QString &service,
                                     const QStringList &arguments, QString *serviceError,
                                     QString *error);

// What a start asks of the program: a service with its arguments, else files and URLs to open
// (none: an activation).
struct StartRequest
{
    QString serviceName;
    QStringList serviceArguments;
    QStringList uris;
};

// The request of a parsed command line; none, said on stderr, for a service the program does not
// have.
std::optional<StartRequest> startRequestOf(const QCommandLineParser &parser);

// Hands the request to the running instance and waits for its answer: the code the start ends
// with.
int handOver(QDBusConnection bus, const StartRequest &request);

// Before any application exists: when an instance runs, hands the start's request to it and
// answers the code the start ends with. None when no instance answers to the name, or when a
// toolkit option needs the application to be understood: the start goes on.
std::optional<int> handOverBeforeApplication(int argc, char **argv);
