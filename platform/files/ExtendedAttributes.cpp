/*
 * Reads, writes, removes and lists extended attributes through the l*xattr system calls, keeping
 * no state between calls. Paths and names are encoded to native bytes on the way in, and listed
 * names are decoded on the way out. Both readers ask for the size first and then fetch, repeating
 * the pair when the data outgrew the buffer in between.
 */
#include "ExtendedAttributes.h"

#include "FileOps.h"

#include "FileNames.h"

#include <cerrno>
#include <sys/xattr.h>

namespace platform {

namespace {

constexpr char UserPrefix[] = "user.";

// The constant false lets bool callers return the call itself; the others ignore it and return
// their own empty result.
bool failWith(Error *error, int err, const QString &path, FileOps::Access access)
{
    setError(error, FileOps::errorForErrno(err, path, access));
    return false;
}

} // namespace

QByteArray ExtendedAttributes::fullName(const QString &name)
{
    return QByteArray(UserPrefix) + encodeFileName(name);
}

std::optional<QByteArray> ExtendedAttributes::value(const QString &path, const QString &name,
                                                    Error *error)
{
    const QByteArray file = encodeFileName(path);
    const QByteArray key = fullName(name);
    // The value may grow between asking its size and reading it: ask again then.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = lgetxattr(file.constData(), key.constData(), nullptr, 0);
        if (size < 0) {
            if (errno != ENODATA)
                failWith(error, errno, path, FileOps::Access::Read);
            return std::nullopt;
        }
        QByteArray bytes(size, Qt::Uninitialized);
        const ssize_t read = lgetxattr(file.constData(), key.constData(), bytes.data(), size);
        if (read >= 0) {
            // The value may also have shrunk: 10 bytes measured but 6 read keeps 6 and drops the
            // uninitialized tail.
            bytes.truncate(read);
            return bytes;
        }
        // Only ERANGE, a buffer now too small, goes round again. ENODATA here means the attribute
        // vanished between the two calls, which counts as missing.
        if (errno != ERANGE) {
            if (errno != ENODATA)
                failWith(error, errno, path, FileOps::Access::Read);
            return std::nullopt;
        }
    }
    failWith(error, ERANGE, path, FileOps::Access::Read);
    return std::nullopt;
}

bool ExtendedAttributes::setValue(const QString &path, const QString &name, const QByteArray &value,
                                  Error *error)
{
    if (lsetxattr(encodeFileName(path).constData(), fullName(name).constData(), value.constData(),
                  size_t(value.size()), 0) != 0)
        return failWith(error, errno, path, FileOps::Access::Write);
    return true;
}

bool ExtendedAttributes::remove(const QString &path, const QString &name, Error *error)
{
    if (lremovexattr(encodeFileName(path).constData(), fullName(name).constData()) != 0)
        return failWith(error, errno, path, FileOps::Access::Write);
    return true;
}

QStringList ExtendedAttributes::names(const QString &path, Error *error)
{
    const QByteArray file = encodeFileName(path);
    QByteArray list;
    for (int attempt = 0;; ++attempt) {
        const ssize_t size = llistxattr(file.constData(), nullptr, 0);
        if (size < 0) {
            failWith(error, errno, path, FileOps::Access::Read);
            return {};
        }
        list.resize(size);
        // A call with size 0 would only report a length again, so an empty list skips it.
        const ssize_t read = size ? llistxattr(file.constData(), list.data(), size) : 0;
        if (read >= 0) {
            list.truncate(read);
            break;
        }
        if (errno != ERANGE || attempt == 3) {
            failWith(error, errno, path, FileOps::Access::Read);
            return {};
        }
    }
    QStringList result;
    const qsizetype prefixLength = qsizetype(sizeof(UserPrefix) - 1);
    // Each name ends in a null byte, so "user.a\0security.b\0" splits into "user.a", "security.b"
    // and an empty piece; only "a" is kept.
    for (const QByteArray &entry : list.split('\0')) {
        if (entry.startsWith(UserPrefix) && entry.size() > prefixLength)
            result.append(decodeFileName(entry.mid(prefixLength)));
    }
    return result;
}

} // namespace platform
