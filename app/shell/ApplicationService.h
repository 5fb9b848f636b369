// The program on the session bus: one instance per user session. The first start owns the name
// and serves org.freedesktop.Application; a later start hands its arguments to it and ends.
// Every call is answered only for callers of our own Unix user.
#pragma once

#include "shell/HandOver.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QLatin1String>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class AppDelegate;

class ApplicationService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // The Unix user of a bus client, by its unique name; nullopt when the bus does not say.
    using UidLookup = std::function<std::optional<uint>(const QString &sender)>;

    explicit ApplicationService(QObject *parent = nullptr);

    void setDelegate(AppDelegate *delegate);
    void setUidLookupForTesting(UidLookup lookup);

    // Serves the object on the connection (its path, its interface). Other interfaces can be
    // served at the same path by other objects.
    bool exportOn(QDBusConnection connection);

    // What the program was started with: file URIs to the delegate's file opening (as paths),
    // other URLs to the handler of handed-over URLs.
    void openURIs(const QStringList &uris);
    // A start without arguments: the same as a click on the status item.
    void activate();

public Q_SLOTS:
    Q_SCRIPTABLE void Activate(const QVariantMap &platform_data);
    Q_SCRIPTABLE void Open(const QStringList &uris, const QVariantMap &platform_data);
    Q_SCRIPTABLE void ActivateAction(const QString &action_name, const QVariantList &parameter,
                                     const QVariantMap &platform_data);

private:
    // Answers AccessDenied and returns false unless the caller runs as our user.
    bool callerIsOwnUser();

    QPointer<AppDelegate> m_delegate;
    UidLookup m_uidLookup;
    QDBusConnection m_connection;
};

enum class SingleInstanceRole { Primary, AlreadyRunning, NoBus };

// Claims the program's name on the bus. A name that another client holds gives AlreadyRunning.
SingleInstanceRole claimSingleInstanceName(QDBusConnection connection);
