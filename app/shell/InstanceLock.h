// A lock the running program holds in the user's runtime folder, one for each session bus, so that
// a start finds at once that no instance runs and goes on to the program without asking the bus,
// whose connection costs a start several milliseconds. Only a hint: the name on the bus still
// decides, and a start that finds the lock held, or cannot tell, asks the bus as before.
#pragma once

#include <QByteArray>
#include <QString>

class InstanceLock
{
public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // Takes the lock until this object goes; false where it cannot be taken.
    bool acquire();
    bool isHeld() const { return m_fd >= 0; }

    // Whether a running instance may hold the lock: false only where the lock can be looked at
    // and nobody holds it.
    static bool mayBeHeld();
    // The lock's file for the session bus the environment names; empty without a runtime folder.
    static QString path();

private:
    static QByteArray nativePath();

    int m_fd = -1;
};
