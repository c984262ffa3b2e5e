/*
 * Reads and writes go by explicit offsets from the start of the file, so the descriptor's own
 * position neither matters nor moves. The functions borrow a plain descriptor and return 0 or an
 * errno value, while Fd owns one and closes it.
 */
#pragma once

// What every part of the file replacement (filereplace_posix.cpp) works with:
// a descriptor that closes itself, and whole reads and writes. Internal to
// src/platform/system.
#include <QByteArray>
#include <cerrno>
#include <unistd.h>
#include <utility>

namespace platform::replacing {

// A file descriptor that closes itself.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    Fd(Fd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    // The old descriptor passes to the other object and closes with it: for a temporary, at the
    // end of the statement.
    Fd& operator=(Fd&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// After an error, into keeps what was read so far.
inline int readAll(int file, QByteArray& into)
{
    into.clear();
    QByteArray block(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::pread(file, block.data(), size_t(block.size()), off_t(into.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return 0;
        into.append(block.constData(), got);
    }
}

// A longer file keeps its tail. If 4 of 10 bytes are written, the next call writes 6 at offset 4.
inline int writeAll(int fd, const char* data, qsizetype size)
{
    for (qsizetype done = 0; done < size;) {
        const ssize_t written = ::pwrite(fd, data + done, size_t(size - done), off_t(done));
        if (written < 0 && errno == EINTR)
            continue;
        // Zero bytes written sets no errno and would loop forever, hence EIO.
        if (written <= 0)
            return written < 0 ? errno : EIO;
        done += written;
    }
    return 0;
}

inline int writeAndSync(int fd, const QByteArray& bytes)
{
    if (const int error = writeAll(fd, bytes.constData(), bytes.size()))
        return error;
    return ::fsync(fd) == 0 ? 0 : errno;
}

} // namespace platform::replacing
