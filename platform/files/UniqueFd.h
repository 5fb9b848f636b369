// File descriptors and folder listings that close themselves: each has one owner at a time, can
// be moved and never copied, so that no early return leaks one.
#pragma once

#include <dirent.h>
#include <memory>
#include <unistd.h>

namespace platform {

class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) noexcept
        : m_fd(fd)
    { }
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd &&other) noexcept
        : m_fd(other.release())
    { }
    UniqueFd &operator=(UniqueFd &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const noexcept { return m_fd; }
    bool isValid() const noexcept { return m_fd >= 0; }
    explicit operator bool() const noexcept { return isValid(); }

    // Hands the descriptor over to the caller, who closes it.
    int release() noexcept
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1) noexcept
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now, with close's own result: some file systems report a failed write only here.
    int close() noexcept
    {
        const int fd = release();
        return fd >= 0 ? ::close(fd) : 0;
    }

private:
    int m_fd = -1;
};

struct DirCloser
{
    void operator()(DIR *listing) const noexcept { ::closedir(listing); }
};
// A listing from fdopendir, which then owns the descriptor it was made from.
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

} // namespace platform
