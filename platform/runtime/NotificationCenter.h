// Named notifications delivered synchronously on the posting thread to every observer of the
// name (and, where given, of the sender), in registration order.
#pragma once

#include "lhplatform_export.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class QObject;

namespace platform {

struct Notification
{
    QString name;
    // The sender; observers compare it by identity only.
    const void *object = nullptr;
    QVariantMap userInfo;
};

// Names one registration; removing it twice, or after its centre is gone, is harmless.
class ObserverToken
{
public:
    ObserverToken() = default;
    bool isValid() const { return m_id != 0; }
    bool operator==(const ObserverToken &other) const = default;

private:
    friend class NotificationCenter;
    quint64 m_id = 0;
    QString m_name;
};

class LHPLATFORM_EXPORT NotificationCenter
{
public:
    using Callback = std::function<void(const Notification &)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    static NotificationCenter &defaultCenter();

    // An empty `name` observes every name; a null `object` observes every sender. With an
    // `owner`, the observation ends by itself when the owner is destroyed.
    ObserverToken addObserver(const QString &name, const void *object, Callback callback,
                              QObject *owner = nullptr);
    void removeObserver(const ObserverToken &token);

    // Delivers to a snapshot of the observers taken when posting starts; an observer removed
    // during delivery is not called after its removal. Thread-safe.
    void post(const QString &name, const void *object = nullptr, const QVariantMap &userInfo = {});
    void post(const Notification &notification);

    struct Private;

private:
    std::shared_ptr<Private> d;
};

} // namespace platform
