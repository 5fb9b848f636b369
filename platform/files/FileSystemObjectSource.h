// Follows one file or folder itself, wherever it moves on its volume, and reports when it is
// removed, moved or given a new name, or when its file system is unmounted. It holds no open
// descriptor, so it never keeps a volume from being unmounted.
#pragma once

#include "lhplatform_export.h"

#include <QString>

#include <functional>
#include <memory>

namespace platform {

class SerialQueue;

class LHPLATFORM_EXPORT FileSystemObjectSource
{
public:
    enum Event : quint32 {
        // Removed; also reported when its last name is removed while a program still has it
        // open.
        Delete = 0x1,
        // Moved or given a new name; where it went is for the caller to find.
        Rename = 0x20,
        // Its file system was unmounted.
        Unmount = 0x40,
    };

    // Called on `queue` with the events (of `mask`) that arrived since the last call.
    using Handler = std::function<void(quint32 events)>;

    // Starts watching the item at `path` (following a link) at once. When it cannot be watched
    // (no such item, no permission, no room) the source is not valid and reports nothing.
    FileSystemObjectSource(const QString &path, quint32 mask, std::shared_ptr<SerialQueue> queue,
                           Handler handler);
    // Cancels.
    ~FileSystemObjectSource();

    FileSystemObjectSource(const FileSystemObjectSource &) = delete;
    FileSystemObjectSource &operator=(const FileSystemObjectSource &) = delete;

    bool isValid() const;
    QString path() const;

    // Stops watching; no handler call starts after it returns, so called on the queue it also
    // waits out a running one. Calling it again does nothing.
    void cancel();
    bool isCancelled() const;

private:
    class State;
    std::shared_ptr<State> d;
};

} // namespace platform
