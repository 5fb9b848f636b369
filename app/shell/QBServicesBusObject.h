// The program's services on the session bus: an adaptor of the single instance's object, beside
// org.freedesktop.Application. Each method answers the service's error text ("" on success) once
// its work has ended, and only to callers running as our Unix user. Paths must be absolute; "." and
// ".." parts are cleaned away.
#pragma once

#include "shell/ApplicationService.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QLatin1String>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QBServicesProvider;

class QBServicesBusObject : public QDBusAbstractAdaptor, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Penwick_Works_Inc.QuillboxPlus.Services")

public:
    using Reply = std::function<void(const QString &error)>;

    // Served with `host`, the single instance's object (exported with its adaptors).
    explicit QBServicesBusObject(QObject *host);

    // Null until the popover's controller exists; requests then fail with a bus error.
    void setProvider(QBServicesProvider *provider);
    QBServicesProvider *provider() const { return m_provider; }
    void setUidLookupForTesting(ApplicationService::UidLookup lookup);
    // Serves the host alone at the program's path, where no single instance serves it.
    bool exportOn(QDBusConnection connection);

    // The service by its method name, for a start of the program with --service; false for an
    // unknown name.
    bool invoke(const QString &service, const QStringList &arguments, Reply reply);
    static QStringList serviceNames();
    // Absolute paths (or file URIs, whose escapes are the name's bytes), cleaned, as file URLs;
    // other entries are dropped.
    static QList<QUrl> fileURLsOfPaths(const QStringList &paths);

public Q_SLOTS:
    Q_SCRIPTABLE QString MoveHere(const QStringList &paths);
    Q_SCRIPTABLE QString SaveScreenshot(const QString &userData);
    Q_SCRIPTABLE QString ViewChecksums(const QStringList &paths);
    Q_SCRIPTABLE QString OpenFoldersInNewTabs(const QStringList &paths);
    Q_SCRIPTABLE QString ShowFiles(const QStringList &paths);

private:
    // Runs the service for a bus call (answered when it ends) or a local one.
    QString serve(const QString &service, const QStringList &arguments);
    bool callerIsOwnUser();
    // The context of the bus call being served; null outside one.
    const QDBusContext *callContext() const;

    QPointer<QObject> m_providerOwner;
    QBServicesProvider *m_provider = nullptr;
    ApplicationService::UidLookup m_uidLookup;
    // Callers found to run as our user, by unique bus name: the bus never gives such a name to a
    // second connection, and a connection keeps its user, so the bus is asked once per caller.
    QSet<QString> m_ownUserCallers;
};

// What the services are served with where no single instance is (tests, benchmarks): an object
// that receives the bus calls' context.
class QBServicesBusHost : public QObject, public QDBusContext
{
    Q_OBJECT

public:
    using QObject::QObject;
};
