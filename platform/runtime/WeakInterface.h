// A weak reference to an object known through an abstract interface (a delegate, an anchor).
// When the object is also a QObject the reference clears itself as the object goes; otherwise
// its owner clears it before it goes.
#pragma once

#include <QObject>
#include <QPointer>

namespace platform {

template<typename T>
class WeakInterface
{
public:
    void reset(T *pointer)
    {
        m_pointer = pointer;
        m_object = dynamic_cast<QObject *>(pointer);
        m_tracked = !m_object.isNull();
    }

    T *get() const { return m_tracked && m_object.isNull() ? nullptr : m_pointer; }

private:
    T *m_pointer = nullptr;
    QPointer<QObject> m_object;
    bool m_tracked = false;
};

} // namespace platform
