// A weak reference to an object known through one of the kit's abstract protocols. When the
// object is a QObject, the reference clears itself when the object is destroyed.
#pragma once

#include <QObject>
#include <QPointer>

template<typename T>
class LHIBVKWeakInterface
{
public:
    void reset(T *object)
    {
        m_object = object;
        m_guard = dynamic_cast<QObject *>(object);
        m_tracked = !m_guard.isNull();
    }
    T *get() const { return m_tracked && m_guard.isNull() ? nullptr : m_object; }

private:
    T *m_object = nullptr;
    QPointer<QObject> m_guard;
    bool m_tracked = false;
};
