// Whether the program is a tray accessory (its windows kept off the taskbar) or a regular
// application (document windows shown in the taskbar), program-wide. Main thread only.
#pragma once

#include <QObject>

#include <functional>

class ActivationPolicy : public QObject
{
    Q_OBJECT

public:
    enum Policy : int { Regular = 0, Accessory = 1 };

    static ActivationPolicy &shared();

    int activationPolicy() const { return m_policy; }
    // False when the change is refused; the policy then stays as it was.
    bool setActivationPolicy(int policy);

    // Lets tests refuse changes.
    void setAcceptsChangesForTesting(bool accepts) { m_acceptsChanges = accepts; }

Q_SIGNALS:
    void activationPolicyChanged(int policy);

private:
    ActivationPolicy() = default;
    int m_policy = Accessory;
    bool m_acceptsChanges = true;
};
