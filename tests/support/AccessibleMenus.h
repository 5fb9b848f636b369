// A program's menus as a screen reader meets them, so that a test picks a menu item by its text and
// not by its place: the program's own accessibility bridge (Qt's, over D-Bus) says which item has
// the keyboard as real keys move through the menu.
//
// Qt's bridge speaks only once it finds, on the program's session bus, the accessibility bus with a
// screen reader on, and a registry of event listeners there. This serves both on the session bus
// itself (the accessibility bus is that same bus), from a thread of its own: the program asks them
// synchronously as it starts, while the test itself may be blocked waiting for a tool.
#pragma once

#include "support/Wait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace fixtures::accessibility {

// An event listener as the registry lists it: the listener's bus name and the events it wants.
struct Listener
{
    QString bus;
    QString events;
};

// An accessible object: its bus name and its path.
struct Reference
{
    QString bus;
    QDBusObjectPath path;
};

inline QDBusArgument &operator<<(QDBusArgument &argument, const Listener &listener)
{
    argument.beginStructure();
    argument << listener.bus << listener.events;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument &operator>>(const QDBusArgument &argument, Listener &listener)
{
    argument.beginStructure();
    argument >> listener.bus >> listener.events;
    argument.endStructure();
    return argument;
}

inline QDBusArgument &operator<<(QDBusArgument &argument, const Reference &reference)
{
    argument.beginStructure();
    argument << reference.bus << reference.path;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument &operator>>(const QDBusArgument &argument, Reference &reference)
{
    argument.beginStructure();
    argument >> reference.bus >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace fixtures::accessibility

Q_DECLARE_METATYPE(fixtures::accessibility::Listener)
Q_DECLARE_METATYPE(fixtures::accessibility::Reference)

namespace fixtures::accessibility {

inline const QLatin1String BusService("org.a11y.Bus");
inline const QLatin1String BusPath("/org/a11y/bus");
inline const QLatin1String RegistryService("org.a11y.atspi.Registry");
inline const QLatin1String RegistryPath("/org/a11y/atspi/registry");
inline const QLatin1String
    DeviceEventControllerPath("/org/a11y/atspi/registry/deviceeventcontroller");
inline const QLatin1String RootPath("/org/a11y/atspi/accessible/root");
inline const QLatin1String AccessibleInterface("org.a11y.atspi.Accessible");
inline const QLatin1String PropertiesInterface("org.freedesktop.DBus.Properties");

// The accessibility bus's address and status, and the registry: what the bridge calls. Served on
// the thread it lives in.
class Services : public QDBusVirtualObject
{
public:
    explicit Services(const QString &busAddress)
        : m_busAddress(busAddress)
    { }

    QString introspect(const QString &) const override { return QString(); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString member = message.member();
        QVariant answer;
        if (member == QLatin1String("GetAddress")) {
            answer = m_busAddress;
        } else if (message.interface() == PropertiesInterface && member == QLatin1String("Get")) {
            // The status: accessibility and the screen reader on.
            answer = QVariant::fromValue(QDBusVariant(true));
        } else if (member == QLatin1String("GetRegisteredEvents")) {
            // Asked first, as the bridge starts: focus moves (which item has the keyboard) and
            // objects shown and hidden (which menu is open). The bridge goes on sending the events
            // it was once asked for; but while any listener is listed it also sends each key
            // press by the registry and holds it back until answered, so that the program would
            // see its keys late, after their modifiers were let go. Asked again, the registry
            // lists none, and keys reach the program as with no screen reader.
            QList<Listener> listeners;
            if (!m_listed) {
                const QString self = connection.baseService();
                listeners = {{self, QStringLiteral("focus:")}, {self, QStringLiteral("object:")}};
                m_listed = true;
            } else {
                m_ready = true;
            }
            answer = QVariant::fromValue(listeners);
        } else if (member == QLatin1String("Embed")) {
            // The bridge listens for new listeners by now: told of one, it asks again.
            connection.send(message.createReply(QVariant::fromValue(
                Reference {connection.baseService(), QDBusObjectPath(RootPath)})));
            QDBusMessage registered = QDBusMessage::createSignal(
                RegistryPath, RegistryService, QStringLiteral("EventListenerRegistered"));
            registered << connection.baseService() << QStringLiteral("focus:");
            connection.send(registered);
            return true;
        } else if (member.startsWith(QLatin1String("NotifyListeners"))) {
            // A key the program was given: no listener takes it, the program handles it.
            answer = false;
        } else {
            return false;
        }
        connection.send(message.createReply(answer));
        return true;
    }

    // Whether the bridge speaks: it was told of its events, and its keys go straight to it.
    bool isReady() const { return m_ready; }

private:
    const QString m_busAddress;
    bool m_listed = false;
    std::atomic_bool m_ready = false;
};

// An accessible object of the program's, as the bridge names it.
struct Object
{
    QString bus;
    QString path;
};

// What the program's bridge announced: a focus move, an object shown or hidden.
struct Event
{
    enum Kind { Focus, Shown, Hidden } kind;
    Object object;
};

// Takes the bridge's announcements on the thread it lives in, for the test's thread to read.
class EventLog : public QObject
{
    Q_OBJECT

public:
    QList<Event> since(qsizetype first) const
    {
        std::lock_guard lock(m_lock);
        return m_events.mid(first);
    }
    qsizetype size() const
    {
        std::lock_guard lock(m_lock);
        return m_events.size();
    }

public Q_SLOTS:
    void focused(const QDBusMessage &message) { add(Event::Focus, message); }
    void stateChanged(const QDBusMessage &message)
    {
        const QVariantList arguments = message.arguments();
        if (arguments.size() < 2 || arguments.at(0).toString() != QLatin1String("showing"))
            return;
        add(arguments.at(1).toInt() != 0 ? Event::Shown : Event::Hidden, message);
    }

private:
    void add(Event::Kind kind, const QDBusMessage &message)
    {
        std::lock_guard lock(m_lock);
        m_events.append(Event {kind, {message.service(), message.path()}});
    }

    mutable std::mutex m_lock;
    QList<Event> m_events;
};

} // namespace fixtures::accessibility

namespace fixtures {

// The program's menus read through its accessibility bridge, and items chosen in them with real
// keys by their text.
class AccessibleMenus
{
public:
    AccessibleMenus() = default;
    ~AccessibleMenus() { stop(); }
    AccessibleMenus(const AccessibleMenus &) = delete;
    AccessibleMenus &operator=(const AccessibleMenus &) = delete;

    // Serves what the program's bridge looks for on the bus at `busAddress`, the program's session
    // bus. Before the program starts; false with `error` set when it cannot.
    bool start(const QString &busAddress, QString *error)
    {
        using namespace accessibility;
        static const bool typesKnown = [] {
            qDBusRegisterMetaType<Listener>();
            qDBusRegisterMetaType<QList<Listener>>();
            qDBusRegisterMetaType<Reference>();
            return true;
        }();
        Q_UNUSED(typesKnown);
        m_connectionName = QStringLiteral("accessible-menus-%1").arg(quintptr(this));
        m_connection = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(busAddress, m_connectionName));
        if (!m_connection->isConnected()) {
            *error = QStringLiteral("the program's bus cannot be reached: ") +
                m_connection->lastError().message();
            return false;
        }
        m_services = std::make_unique<Services>(busAddress);
        m_log = std::make_unique<EventLog>();
        m_thread.start();
        m_services->moveToThread(&m_thread);
        m_log->moveToThread(&m_thread);
        for (const QLatin1String path :
             {BusPath, RegistryPath, DeviceEventControllerPath, RootPath}) {
            if (!m_connection->registerVirtualObject(path, m_services.get())) {
                *error = QStringLiteral("cannot serve ") + path;
                return false;
            }
        }
        if (!m_connection->connect(
                QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"),
                QStringLiteral("Focus"), m_log.get(), SLOT(focused(QDBusMessage))) ||
            !m_connection->connect(
                QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                QStringLiteral("StateChanged"), m_log.get(), SLOT(stateChanged(QDBusMessage)))) {
            *error = QStringLiteral("the bridge's events cannot be taken");
            return false;
        }
        for (const QLatin1String service : {RegistryService, BusService}) {
            if (m_connection->interface()->registerService(service).value() !=
                QDBusConnectionInterface::ServiceRegistered) {
                *error = QStringLiteral("cannot own ") + service;
                return false;
            }
        }
        return true;
    }

    // Whether the program's bridge has started and announces what it shows. A menu it showed
    // before cannot be found.
    bool isReady() const { return m_services && m_services->isReady(); }

    // Stops serving; before the bus ends.
    void stop()
    {
        using namespace accessibility;
        if (m_connection) {
            // The hooks on this side's objects go first, each on the bus's thread while this one
            // waits: a connection closed with them left lets go of them on that thread while the
            // objects are destroyed on this one.
            if (m_log) {
                m_connection->disconnect(
                    QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"),
                    QStringLiteral("Focus"), m_log.get(), SLOT(focused(QDBusMessage)));
                m_connection->disconnect(
                    QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                    QStringLiteral("StateChanged"), m_log.get(), SLOT(stateChanged(QDBusMessage)));
            }
            for (const QLatin1String path :
                 {BusPath, RegistryPath, DeviceEventControllerPath, RootPath})
                m_connection->unregisterObject(path);
            m_connection.reset();
            QDBusConnection::disconnectFromBus(m_connectionName);
        }
        m_thread.quit();
        m_thread.wait();
        m_services.reset();
        m_log.reset();
    }

    // Moves the keyboard in the open menu to the item that reads `texts.last()`, going into the
    // submenu of each item named before it; true once that item has it, else false with `failure`
    // naming the items passed. Down moves through a menu, Right opens a submenu.
    bool highlight(const QStringList &texts, QString *failure)
    {
        if (!waitForMenu()) {
            *failure = noMenuShown();
            return false;
        }
        for (qsizetype level = 0; level < texts.size(); ++level) {
            const QString &wanted = texts.at(level);
            std::optional<Item> current;
            if (level > 0) {
                // Right opens the submenu with its first item under the keyboard.
                current = press(QStringLiteral("Right"));
                if (!current) {
                    *failure = QStringLiteral("Right opened no submenu at ") + texts.at(level - 1);
                    return false;
                }
            }
            QStringList passed;
            QList<QString> visited;
            while (!current || current->text != wanted) {
                if (current) {
                    if (visited.contains(current->path) || visited.size() == MostItems) {
                        *failure = QStringLiteral("no item '%1' in the menu, only: %2")
                                       .arg(wanted, passed.join(QStringLiteral(", ")));
                        return false;
                    }
                    visited.append(current->path);
                    passed.append(QLatin1Char('\'') + current->text + QLatin1Char('\''));
                }
                current = press(QStringLiteral("Down"));
                if (!current) {
                    *failure = QStringLiteral("Down moved to no item after: ") +
                        passed.join(QStringLiteral(", "));
                    return false;
                }
            }
        }
        return true;
    }

    // The same, then the item chosen with Return; true once the menu has closed.
    bool choose(const QStringList &texts, QString *failure)
    {
        if (!highlight(texts, failure))
            return false;
        const std::optional<accessibility::Object> menu = waitForMenu();
        const qsizetype before = m_log->size();
        if (!key(QStringLiteral("Return"))) {
            *failure = QStringLiteral("xdotool cannot press Return");
            return false;
        }
        const bool closed = menu && waitUntil([&] {
                                for (const accessibility::Event &event : m_log->since(before)) {
                                    if (event.kind == accessibility::Event::Hidden &&
                                        event.object.path == menu->path)
                                        return true;
                                }
                                return false;
                            });
        if (!closed) {
            *failure = QStringLiteral("the menu stayed open after Return");
            return false;
        }
        // A click that comes at once after the menu closed can be lost: the next step waits a
        // moment, as a hand on the mouse would.
        return QProcess::execute(QStringLiteral("xdotool"),
                                 {QStringLiteral("sleep"), QStringLiteral("0.3")}) == 0;
    }

    // The same for an item of the open menu itself.
    bool choose(const QString &text, QString *failure)
    {
        return choose(QStringList {text}, failure);
    }

    // Clicks the item of the open menu that reads `text`, where the bridge says it is drawn; false
    // with `failure` naming the menu's items when there is none such.
    bool click(const QString &text, QString *failure)
    {
        const std::optional<accessibility::Object> menu = waitForMenu();
        if (!menu) {
            *failure = noMenuShown();
            return false;
        }
        QStringList items;
        for (const accessibility::Object &item : childrenOf(*menu)) {
            const QString name = textOf(item);
            if (name != text) {
                items.append(QLatin1Char('\'') + name + QLatin1Char('\''));
                continue;
            }
            const QRect extents = extentsOf(item);
            if (extents.isEmpty()) {
                *failure = QStringLiteral("the item '%1' is drawn nowhere").arg(text);
                return false;
            }
            const QPoint middle = extents.center();
            if (QProcess::execute(QStringLiteral("xdotool"),
                                  {QStringLiteral("mousemove"), QString::number(middle.x()),
                                   QString::number(middle.y()), QStringLiteral("click"),
                                   QStringLiteral("1")}) != 0) {
                *failure = QStringLiteral("xdotool cannot click the item");
                return false;
            }
            return true;
        }
        *failure = QStringLiteral("no item '%1' in the menu, only: %2")
                       .arg(text, items.join(QStringLiteral(", ")));
        return false;
    }

    // The texts of the open menu's items, in order, separators left out; none when no menu shows.
    std::optional<QStringList> itemTexts()
    {
        const std::optional<accessibility::Object> menu = waitForMenu();
        if (!menu)
            return std::nullopt;
        QStringList texts;
        for (const accessibility::Object &item : childrenOf(*menu)) {
            if (roleOf(item) != QLatin1String("separator"))
                texts.append(textOf(item));
        }
        return texts;
    }

    // Whether the open menu's item that reads `text` can be chosen now, as the bridge tells a
    // screen reader; none when the menu has no such item.
    std::optional<bool> isEnabled(const QString &text) { return itemHasState(text, EnabledState); }

    // Whether the open menu's item that reads `text` shows a check mark; none when the menu has no
    // such item.
    std::optional<bool> isChecked(const QString &text) { return itemHasState(text, CheckedState); }

    // Where the program's shown object with the role (as the bridge names it: "push button") and
    // accessible name given is drawn on the screen (any role for an empty one); empty when there
    // is none such.
    QRect extentsOfObject(const QString &role, const QString &name)
    {
        QRect extents;
        visitShownObjects([&](const accessibility::Object &object) {
            if ((role.isEmpty() || roleOf(object) == role) && textOf(object) == name)
                extents = extentsOf(object);
            return !extents.isEmpty();
        });
        return extents;
    }

    // The names of the program's shown objects of the role ("label"), as a screen reader reads
    // them out: the texts of its windows on the screen.
    QStringList shownTexts(const QString &role)
    {
        QStringList texts;
        visitShownObjects([&](const accessibility::Object &object) {
            if (roleOf(object) == role)
                texts.append(textOf(object));
            return false;
        });
        return texts;
    }

    // The texts the program shows now, as a screen reader reads them: the names of its shown
    // accessible objects of any role (a label's text, say). Empty before its bridge announced
    // anything.
    QStringList shownTexts()
    {
        QStringList texts;
        visitShownObjects([&](const accessibility::Object &object) {
            if (const QString name = property(object, QStringLiteral("Name")); !name.isEmpty())
                texts.append(name);
            return false;
        });
        return texts;
    }

private:
    // The bridge's states, by their bit in the set it answers.
    static constexpr int CheckedState = 4;
    static constexpr int EnabledState = 8;
    static constexpr int ShowingState = 25;
    // More objects than the windows of a scenario show.
    static constexpr qsizetype MostObjects = 5000;

    // Gives `visit` the program's shown objects, breadth first from its root, until it answers
    // true.
    void visitShownObjects(const std::function<bool(const accessibility::Object &)> &visit)
    {
        QString bus;
        for (const accessibility::Event &event : m_log->since(0)) {
            bus = event.object.bus;
            break;
        }
        if (bus.isEmpty())
            return;
        QList<accessibility::Object> next {{bus, QString(accessibility::RootPath)}};
        QSet<QString> seen;
        while (!next.isEmpty() && seen.size() < MostObjects) {
            const accessibility::Object object = next.takeFirst();
            if (seen.contains(object.path))
                continue;
            seen.insert(object.path);
            const bool root = object.path == QLatin1String(accessibility::RootPath);
            if (!root && !hasState(object, ShowingState))
                continue;
            if (!root && visit(object))
                return;
            next.append(childrenOf(object));
        }
    }

    // Whether the open menu's item that reads `text` is in the state; none when there is no such
    // item.
    std::optional<bool> itemHasState(const QString &text, int state)
    {
        const std::optional<accessibility::Object> menu = waitForMenu();
        if (!menu)
            return std::nullopt;
        for (const accessibility::Object &item : childrenOf(*menu)) {
            if (textOf(item) == text)
                return hasState(item, state);
        }
        return std::nullopt;
    }

    // Whether the object is in the state (one of the bits above).
    bool hasState(const accessibility::Object &object, int state) const
    {
        const QDBusMessage reply = m_connection->call(QDBusMessage::createMethodCall(
            object.bus, object.path, accessibility::AccessibleInterface,
            QStringLiteral("GetState")));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        QList<uint> words;
        reply.arguments().constFirst().value<QDBusArgument>() >> words;
        const qsizetype word = state / 32;
        return word < words.size() && (words.at(word) & (1u << (state % 32))) != 0;
    }

    // More items than any menu of the program has: a menu whose items change as they are passed
    // (filled as it opens) would otherwise never be found to lack the wanted one.
    static constexpr qsizetype MostItems = 60;

    struct Item
    {
        QString path;
        QString text;
    };

    // Presses `name` and waits for the menu item it gives the keyboard to; none when none took it.
    std::optional<Item> press(const QString &name)
    {
        const qsizetype before = m_log->size();
        if (!key(name))
            return std::nullopt;
        std::optional<Item> item;
        qsizetype next = before;
        waitUntil([&] {
            for (const accessibility::Event &event : m_log->since(next)) {
                ++next;
                if (event.kind == accessibility::Event::Focus &&
                    roleOf(event.object) == QLatin1String("menu item"))
                    item = Item {event.object.path, textOf(event.object)};
            }
            return item.has_value();
        });
        return item;
    }

    // The menu shown last, once there is one: announced so and not hidden since; none when none
    // showed within the wait.
    std::optional<accessibility::Object> waitForMenu()
    {
        std::optional<accessibility::Object> menu;
        waitUntil([&] {
            const QList<accessibility::Event> events = m_log->since(0);
            QHash<QString, bool> latest;
            for (auto event = events.crbegin(); event != events.crend(); ++event) {
                const QString &path = event->object.path;
                if (event->kind == accessibility::Event::Focus || latest.contains(path))
                    continue;
                latest.insert(path, event->kind == accessibility::Event::Shown);
                if (event->kind == accessibility::Event::Shown &&
                    roleOf(event->object) == QLatin1String("popup menu")) {
                    menu = event->object;
                    return true;
                }
            }
            return false;
        });
        return menu;
    }

    // A failure that says what showed last instead of a menu.
    QString noMenuShown()
    {
        QStringList shown;
        const QList<accessibility::Event> events = m_log->since(0);
        for (auto event = events.crbegin(); event != events.crend() && shown.size() < 5; ++event) {
            if (event->kind == accessibility::Event::Shown)
                shown.append(roleOf(event->object) + QLatin1Char(' ') + event->object.path);
        }
        return QStringLiteral("no menu showed; the last objects shown: ") +
            (shown.isEmpty() ? QStringLiteral("none") : shown.join(QStringLiteral(", ")));
    }

    // An object's children, in order.
    QList<accessibility::Object> childrenOf(const accessibility::Object &parent) const
    {
        const QDBusMessage reply = m_connection->call(QDBusMessage::createMethodCall(
            parent.bus, parent.path, accessibility::AccessibleInterface,
            QStringLiteral("GetChildren")));
        QList<accessibility::Object> children;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return children;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            accessibility::Reference child;
            list >> child;
            children.append({child.bus, child.path.path()});
        }
        list.endArray();
        return children;
    }

    // Where an object is drawn on the screen; empty when nowhere.
    QRect extentsOf(const accessibility::Object &object) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            object.bus, object.path, QStringLiteral("org.a11y.atspi.Component"),
            QStringLiteral("GetExtents"));
        // Screen coordinates.
        get << 0u;
        const QDBusMessage reply = m_connection->call(get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QRect();
        const QDBusArgument box = reply.arguments().constFirst().value<QDBusArgument>();
        int x = 0, y = 0, width = 0, height = 0;
        box.beginStructure();
        box >> x >> y >> width >> height;
        box.endStructure();
        return QRect(x, y, width, height);
    }

    // The object's role by name ("menu item"), remembered: an object keeps its role.
    QString roleOf(const accessibility::Object &object)
    {
        const QString key = object.bus + object.path;
        auto known = m_roles.constFind(key);
        if (known != m_roles.constEnd())
            return *known;
        const QDBusMessage reply = m_connection->call(QDBusMessage::createMethodCall(
            object.bus, object.path, accessibility::AccessibleInterface,
            QStringLiteral("GetRoleName")));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return QString();
        const QString role = reply.arguments().constFirst().toString();
        m_roles.insert(key, role);
        return role;
    }

    // A menu item's text: its accessible name but for the shortcut the bridge adds after a tab.
    QString textOf(const accessibility::Object &item) const
    {
        return property(item, QStringLiteral("Name")).section(QLatin1Char('\t'), 0, 0);
    }

    QString property(const accessibility::Object &object, const QString &name) const
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            object.bus, object.path, accessibility::PropertiesInterface, QStringLiteral("Get"));
        get << QString(accessibility::AccessibleInterface) << name;
        const QDBusMessage reply = m_connection->call(get);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
            ? reply.arguments().constFirst().value<QDBusVariant>().variant().toString()
            : QString();
    }

    // A key pressed on whichever window has the keyboard: an open menu holds it.
    static bool key(const QString &name)
    {
        return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), name}) == 0;
    }

    QString m_connectionName;
    std::unique_ptr<QDBusConnection> m_connection;
    QThread m_thread;
    std::unique_ptr<accessibility::Services> m_services;
    std::unique_ptr<accessibility::EventLog> m_log;
    QHash<QString, QString> m_roles;
};

} // namespace fixtures
