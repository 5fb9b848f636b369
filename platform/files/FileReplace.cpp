// Replacing a file's contents in place: the one place where a rename replaces on purpose.
#include "ExtendedAttributes.h"
#include "FileFacts.h"
#include "FileOps.h"
#include "FileOps_p.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

using namespace fileops;

namespace {

// A new name beside `path` that a save can create exclusively.
QByteArray sidePath(const QByteArray &path)
{
    const QByteArray folder = parentOf(path);
    QByteArray name = path.mid(folder.size());
    while (name.startsWith('/'))
        name.remove(0, 1);
    return folder + "/." + name + ".qbsave-" +
        QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

bool writeAll(int fd, const QByteArray &contents)
{
    const char *data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

void copyAttributes(const QString &from, const QString &to)
{
    const QStringList names = ExtendedAttributes::names(from);
    for (const QString &name : names) {
        if (const std::optional<QByteArray> value = ExtendedAttributes::value(from, name))
            ExtendedAttributes::setValue(to, name, *value);
    }
}

// Notes a replacement of the item at `path` as a change in place only. To whoever lists the
// folder the item changed: its size, dates and kind are new, and the rename that puts the new
// item there must reach the folder views as another program's would. Noted as ours in full, the
// event stream would leave it out and the views keep the old item's facts.
SelfChangeRegistry::Token noteReplacement(const QByteArray &path)
{
    const QString name = decoded(path);
    const SelfChangeRegistry::Token note =
        SelfChangeRegistry::shared().noteChange(name, SelfChangeRegistry::Modified);
    FileFacts::shared().invalidate(name);
    return note;
}

// Facts of the old item that a reader cached between the note and the rename go too.
void replaced(const QByteArray &path)
{
    FileFacts::shared().invalidate(decoded(path));
}

} // namespace

Error FileOps::replaceFileContents(const QString &path, const QByteArray &contents)
{
    const QByteArray target = native(path);
    struct stat original
    { };
    if (::stat(target.constData(), &original) != 0)
        return errorForErrno(errno, path, Access::Write);

    QByteArray side;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        side = sidePath(target);
        fd = ::open(side.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return errorForErrno(errno, path, Access::Write);

    const auto fail = [&](int err) {
        ::close(fd);
        ::unlink(side.constData());
        return errorForErrno(err, path, Access::Write);
    };
    if (!writeAll(fd, contents) || ::fsync(fd) != 0)
        return fail(errno);
    if (::fchmod(fd, original.st_mode & 07777) != 0)
        return fail(errno);
    copyAttributes(path, decoded(side));
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(side.constData());
        return errorForErrno(err, path, Access::Write);
    }
    const SelfChangeRegistry::Token note = noteReplacement(target);
    if (::rename(side.constData(), target.constData()) != 0) {
        const int err = errno;
        withdraw(note);
        ::unlink(side.constData());
        return errorForErrno(err, path, Access::Write);
    }
    replaced(target);
    return {};
}

Error FileOps::replaceItemWithPackage(const QString &path, const QString &newPackage)
{
    const QByteArray target = native(path);
    const QByteArray written = native(newPackage);
    const SelfChangeRegistry::Token note = noteReplacement(target);
    if (::syscall(SYS_renameat2, AT_FDCWD, written.constData(), AT_FDCWD, target.constData(),
                  RENAME_EXCHANGE) != 0) {
        const int err = errno;
        withdraw(note);
        return errorForErrno(err, path, Access::Write);
    }
    replaced(target);
    // The old package now sits at the written one's path.
    return removeItem(newPackage);
}

} // namespace platform
