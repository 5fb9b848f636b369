// A folder held open while the items in it are looked up and renamed by their names: a look-up by
// name in an open folder costs less than one by the whole path, and the items of a long list
// mostly share a few folders. Used by one thread.
#pragma once

#include "platform/files/UniqueFd.h"

#include <QByteArray>
#include <QByteArrayView>

#include <fcntl.h>

namespace platform {

class OpenFolder
{
public:
    // The open folder holding the item at the native `path` and, through `name`, the item's name
    // in it; -1 where `path` names no item in a folder, or its folder cannot be opened. The folder
    // is opened anew whenever it differs from the last one, or could not be opened then.
    int folderOf(const QByteArray &path, const char **name)
    {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash <= 0 || slash + 1 >= path.size())
            return -1;
        const QByteArrayView parent(path.constData(), slash);
        if (!m_fd || m_path != parent) {
            m_path = parent.toByteArray();
            m_fd.reset(::open(m_path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        }
        *name = path.constData() + slash + 1;
        return m_fd.get();
    }

    // Lets the folder go: the next look-up opens its folder by its path again.
    void close() { m_fd.reset(); }

private:
    QByteArray m_path;
    UniqueFd m_fd;
};

} // namespace platform
