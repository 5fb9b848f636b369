// Records the user info of every notification one object posts under one name, for as long as
// the recorder lives.
#pragma once

#include "platform/runtime/NotificationCenter.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace fixtures {

class NoticeRecorder
{
public:
    NoticeRecorder(const QString &name, const void *object)
        : m_token(platform::NotificationCenter::defaultCenter().addObserver(
              name, object,
              [this](const platform::Notification &n) { notices.append(n.userInfo); }))
    { }
    ~NoticeRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(m_token); }
    NoticeRecorder(const NoticeRecorder &) = delete;
    NoticeRecorder &operator=(const NoticeRecorder &) = delete;

    QList<QVariantMap> notices;

private:
    platform::ObserverToken m_token;
};

} // namespace fixtures
