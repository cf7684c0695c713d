#pragma once
// Lowers the size a file may grow to in this process while the object lives, so that a write fails
// even for root (which writes into read-only folders). SIGXFSZ is ignored meanwhile: the write returns
// an error instead of ending the process.

#include <csignal>
#include <sys/resource.h>

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t Limit) {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit New = FOld;
        New.rlim_cur = Limit;
        setrlimit(RLIMIT_FSIZE, &New);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};
