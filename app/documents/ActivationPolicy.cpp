/*
 * Keeps the one program-wide policy value: unknown or refused values leave it alone, and the
 * signal is emitted only after a new value is stored.
 */
#include "documents/ActivationPolicy.h"

ActivationPolicy &ActivationPolicy::shared()
{
    static ActivationPolicy *policy = new ActivationPolicy;
    return *policy;
}

bool ActivationPolicy::setActivationPolicy(int policy)
{
    if (policy != Regular && policy != Accessory)
        return false;
    if (!m_acceptsChanges)
        return false;
    if (policy == m_policy)
        return true;
    m_policy = policy;
    Q_EMIT activationPolicyChanged(policy);
    return true;
}
