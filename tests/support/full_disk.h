// While one lives, this process can write no more than a few bytes to any
// file: writes fail as on a full disk (EFBIG), without touching a real disk.
// POSIX only (a file size limit); on Windows kAvailable is false and the
// cases that need one are left to Linux.
#pragma once

#if defined(_WIN32)
class FullDisk {
public:
    static constexpr bool kAvailable = false;
};
#else
#include <sys/resource.h>

#include <csignal>

class FullDisk {
public:
    static constexpr bool kAvailable = true;
    explicit FullDisk(rlim_t bytes = 0) {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);  // the write reports, the process lives
        getrlimit(RLIMIT_FSIZE, &m_limit);
        rlimit full = m_limit;
        full.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &full);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &m_limit);
        std::signal(SIGXFSZ, m_signal);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit m_limit{};
    void (*m_signal)(int) = SIG_DFL;
};
#endif
