#pragma once

// A read lease on a file, as a file server (Samba) holds one for its client,
// for the save tests: an open that would break it fails at once while the
// holder is told, by a signal, to give it up. One at a time in a process.
#include <QFile>
#include <QString>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

class Lease {
public:
    // What the holder does when told to give the lease up.
    enum class WhenBroken { GivenUp, Held };

    Lease(const QString& path, WhenBroken whenBroken)
    {
        s_givenUp = 0;
        s_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        struct sigaction action { };
        action.sa_handler = whenBroken == WhenBroken::GivenUp ? giveUp : SIG_IGN;
        m_taken = s_fd >= 0 && ::sigaction(signal(), &action, nullptr) == 0 && ::fcntl(s_fd, F_SETSIG, signal()) == 0
            && ::fcntl(s_fd, F_SETLEASE, F_RDLCK) == 0;
    }
    ~Lease()
    {
        if (s_fd >= 0) {
            ::fcntl(s_fd, F_SETLEASE, F_UNLCK);
            ::close(s_fd);
        }
        s_fd = -1;
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // False where the file system gives no leases.
    [[nodiscard]] bool taken() const { return m_taken; }
    // The holder was told to give it up, and did.
    [[nodiscard]] bool givenUp() const { return s_givenUp != 0; }

private:
    static int signal() { return SIGRTMIN + 1; }
    static void giveUp(int)
    {
        if (s_fd >= 0) {
            ::fcntl(s_fd, F_SETLEASE, F_UNLCK);
            s_givenUp = 1;
        }
    }

    inline static int s_fd = -1;
    inline static volatile sig_atomic_t s_givenUp = 0;
    bool m_taken = false;
};
