// Reading and writing one field under its owner's lock, for objects whose facts are read and
// written from more than one thread.
#pragma once

#include <mutex>

namespace platform {

template<typename Mutex, typename T>
T readLocked(Mutex &mutex, const T &field)
{
    std::lock_guard lock(mutex);
    return field;
}

template<typename Mutex, typename T>
void writeLocked(Mutex &mutex, T &field, const T &value)
{
    std::lock_guard lock(mutex);
    field = value;
}

} // namespace platform
