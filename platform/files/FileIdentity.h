// Which file an item is, whatever its path: the device and inode pair. Two paths name the same
// item exactly when their identities are equal.
#pragma once

#include "lhplatform_export.h"
#include "platform/runtime/Error.h"

#include <QHashFunctions>
#include <QString>

namespace platform {

class LHPLATFORM_EXPORT FileIdentity
{
public:
    FileIdentity() = default;
    FileIdentity(quint64 device, quint64 inode)
        : m_device(device)
        , m_inode(inode)
        , m_valid(true)
    { }

    // The identity of the item at `path` itself (a symbolic link is not followed); invalid,
    // with `error` set, when the item cannot be reached.
    static FileIdentity ofItem(const QString &path, Error *error = nullptr);
    // The identity of what `path` leads to, following symbolic links.
    static FileIdentity ofTarget(const QString &path, Error *error = nullptr);

    bool isValid() const { return m_valid; }
    quint64 device() const { return m_device; }
    quint64 inode() const { return m_inode; }

    bool operator==(const FileIdentity &other) const = default;

private:
    quint64 m_device = 0;
    quint64 m_inode = 0;
    bool m_valid = false;
};

inline size_t qHash(const FileIdentity &identity, size_t seed = 0)
{
    return qHashMulti(seed, identity.device(), identity.inode(), identity.isValid());
}

} // namespace platform
