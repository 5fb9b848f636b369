// A delegate held weakly: a delegate that is a QObject is forgotten when it is destroyed; any
// other delegate must be cleared by its owner before it goes.
#pragma once

#include <QObject>
#include <QPointer>

template<typename T>
class WeakDelegate
{
public:
    void reset(T *delegate)
    {
        m_delegate = delegate;
        m_guard = dynamic_cast<QObject *>(delegate);
        m_tracked = !m_guard.isNull();
    }
    T *get() const { return m_tracked && m_guard.isNull() ? nullptr : m_delegate; }

private:
    T *m_delegate = nullptr;
    QPointer<QObject> m_guard;
    bool m_tracked = false;
};
