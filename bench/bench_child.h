#pragma once
// Runs the vekora program as a child process and measures it as a whole: wall time, processor time and
// peak resident memory (wait4's rusage), so each run's figures are its own.

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench_child {

struct ChildRun {
    int ExitCode = -1; // -1 when it could not start or did not exit normally
    double Seconds = 0;
    double CpuSeconds = 0; // user and system time: steadier than the wall time on a busy machine
    double PeakMB = 0;
};

// Runs `vekora Args...` with its standard output going to OutFile.
inline ChildRun RunVekora(const std::string& Program, const std::vector<std::string>& Args,
                          const std::string& OutFile) {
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
    const int Spawned = posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Spawned != 0) return Run;
    int Status = 0;
    rusage Usage{};
    if (wait4(Pid, &Status, 0, &Usage) != Pid) return Run;
    Run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Run.PeakMB = double(Usage.ru_maxrss) / 1024.0;
    Run.CpuSeconds = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
                     double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
    if (WIFEXITED(Status)) Run.ExitCode = WEXITSTATUS(Status);
    return Run;
}

} // namespace bench_child
