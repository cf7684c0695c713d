#pragma once
// Runs the vekora program as a child process and measures it as a whole: wall time, processor time and
// peak resident memory (wait4's rusage), so each run's figures are its own; and, given a temporary
// folder of its own, the most its temporary files took at once (named there or open while deleted).

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench_child {

struct ChildRun {
    int ExitCode = -1; // -1 when it could not start or did not exit normally
    double Seconds = 0;
    double CpuSeconds = 0; // user and system time: steadier than the wall time on a busy machine
    double PeakMB = 0;
    double PeakTempMB = 0; // only with a temporary folder
};

// Bytes of the files under Folder and of those the process Pid holds open there, each counted once.
inline double TempBytes(pid_t Pid, const std::string& Folder) {
    namespace fs = std::filesystem;
    std::set<std::pair<dev_t, ino_t>> Seen;
    double Bytes = 0;
    auto Count = [&](const std::string& Path) {
        struct stat Info {};
        if (::stat(Path.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) return;
        if (Seen.insert({Info.st_dev, Info.st_ino}).second) Bytes += double(Info.st_blocks) * 512;
    };
    std::error_code Error;
    for (fs::recursive_directory_iterator It(Folder, Error), End; !Error && It != End; It.increment(Error))
        Count(It->path().string());
    const std::string Fds = "/proc/" + std::to_string(Pid) + "/fd";
    for (fs::directory_iterator It(Fds, Error), End; !Error && It != End; It.increment(Error)) {
        const fs::path Target = fs::read_symlink(It->path(), Error);
        if (!Error && Target.string().rfind(Folder, 0) == 0) Count(It->path().string());
        Error.clear();
    }
    return Bytes;
}

// Runs `vekora Args...` with its standard output going to OutFile.
// With TempDir, the child's TMPDIR is that folder, which is looked at every few milliseconds.
inline ChildRun RunVekora(const std::string& Program, const std::vector<std::string>& Args,
                          const std::string& OutFile, const std::string& TempDir = std::string()) {
    std::vector<std::string> All = {Program};
    All.insert(All.end(), Args.begin(), Args.end());
    std::vector<char*> Argv;
    for (std::string& A : All) Argv.push_back(A.data());
    Argv.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    ChildRun Run;
    const auto Start = std::chrono::steady_clock::now();
    pid_t Pid = 0;
    std::vector<std::string> Env;
    for (char** E = environ; *E != nullptr; ++E)
        if (TempDir.empty() || std::string(*E).rfind("TMPDIR=", 0) != 0) Env.emplace_back(*E);
    if (!TempDir.empty()) Env.push_back("TMPDIR=" + TempDir);
    std::vector<char*> Envp;
    for (std::string& E : Env) Envp.push_back(E.data());
    Envp.push_back(nullptr);
    const int Spawned = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), Envp.data());
    posix_spawn_file_actions_destroy(&Actions);
    if (Spawned != 0) return Run;
    int Status = 0;
    rusage Usage{};
    for (;;) {
        const pid_t Done = wait4(Pid, &Status, TempDir.empty() ? 0 : WNOHANG, &Usage);
        if (Done == Pid) break;
        if (Done != 0) return Run;
        const double Bytes = TempBytes(Pid, TempDir);
        if (Bytes / (1024.0 * 1024.0) > Run.PeakTempMB) Run.PeakTempMB = Bytes / (1024.0 * 1024.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Run.PeakMB = double(Usage.ru_maxrss) / 1024.0;
    Run.CpuSeconds = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
                     double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
    if (WIFEXITED(Status)) Run.ExitCode = WEXITSTATUS(Status);
    return Run;
}

} // namespace bench_child
