// A small mutation fuzzer for the sanitizer build, so that no clang or libFuzzer is needed. Each target
// program links this driver and defines LLVMFuzzerTestOneInput (and may define LLVMFuzzerInitialize), the
// interface libFuzzer uses, so the same targets also build under libFuzzer.
//
//   fuzz_NAME [--runs N] [--seconds S] [--seed X] [--timeout T] DIR...
//       every seed of the folders, then N mutated inputs (or fewer when S seconds have passed); one input
//       running longer than T seconds counts as a hang
//   fuzz_NAME FILE...   each file once (to reproduce a crash)
//
// A folder's files are the seeds, except "*.dict": one token per line that mutations insert. When an input
// crashes the program, the sanitizer's report is followed by the path of a copy of that input.

#include "rtl/SysUtils.h"
#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtWidgets/QApplication>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <random>
#include <unistd.h>
#include <vector>

using namespace vekora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);
extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) __attribute__((weak));
extern "C" void __sanitizer_set_death_callback(void (*Callback)()) __attribute__((weak));

namespace {

// The input being run, for the crash handlers: plain memory that a signal handler may read.
const char* CurrentData = nullptr;
size_t CurrentSize = 0;
char CrashFile[512] = "";

void SaveCurrentInput() {
    static bool Saved = false;
    if (Saved || CurrentData == nullptr || CrashFile[0] == '\0') return;
    Saved = true;
    const int Fd = open(CrashFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (Fd < 0) return;
    size_t Done = 0;
    while (Done < CurrentSize) {
        const ssize_t N = write(Fd, CurrentData + Done, CurrentSize - Done);
        if (N <= 0) break;
        Done += size_t(N);
    }
    close(Fd);
    const char Prefix[] = "fuzz: the failing input is in ";
    [[maybe_unused]] ssize_t Ignored = write(STDERR_FILENO, Prefix, sizeof(Prefix) - 1);
    Ignored = write(STDERR_FILENO, CrashFile, strlen(CrashFile));
    Ignored = write(STDERR_FILENO, "\n", 1);
}

void OnTimeout(int) {
    const char Message[] = "fuzz: an input ran too long (a hang)\n";
    [[maybe_unused]] const ssize_t Ignored = write(STDERR_FILENO, Message, sizeof(Message) - 1);
    SaveCurrentInput();
    _exit(1);
}

void OnSignal(int Signal) {
    SaveCurrentInput();
    std::signal(Signal, SIG_DFL);
    std::raise(Signal);
}

struct TFuzzOptions {
    long Runs = 1000;
    double Seconds = 60;
    // One input that runs longer than this is a hang.
    unsigned Timeout = 20;
    unsigned Seed = 1;
    std::vector<QString> Paths;
};

class TMutator {
public:
    TMutator(unsigned Seed, const std::vector<QByteArray>& Seeds, const std::vector<QByteArray>& Tokens)
        : FRandom(Seed), FSeeds(Seeds), FTokens(Tokens) {}

    QByteArray Next() {
        QByteArray Data = FSeeds.empty() ? QByteArray() : FSeeds[Below(FSeeds.size())];
        const size_t Count = 1 + Below(Below(2) == 0 ? 3 : 12);
        for (size_t I = 0; I < Count; ++I) MutateOnce(Data);
        return Data;
    }

private:
    size_t Below(size_t N) { return N == 0 ? 0 : std::uniform_int_distribution<size_t>(0, N - 1)(FRandom); }

    // A random piece of Data: its start and length (at most MaxLength).
    std::pair<qsizetype, qsizetype> Piece(const QByteArray& Data, size_t MaxLength) {
        if (Data.isEmpty()) return {0, 0};
        const qsizetype Start = qsizetype(Below(size_t(Data.size())));
        const qsizetype Length = qsizetype(1 + Below(std::min(MaxLength, size_t(Data.size() - Start))));
        return {Start, Length};
    }

    void MutateOnce(QByteArray& Data) {
        static const char* const Interesting[] = {
            "0",  "-1", "1e308", "-1e300", "2147483648", "999999999", "NaN",
            "",   "\"", "<",     ">",      "&#0;",       "&#65535;",  "'",
            "/*", "{",  "(",     "[",      "\xff\xfe",   "\r\n",      "%s%n"};
        const qsizetype Position = qsizetype(Below(size_t(Data.size()) + 1));
        switch (Below(9)) {
        case 0: // flip a bit
            if (!Data.isEmpty()) Data[Position % Data.size()] ^= char(1u << Below(8));
            break;
        case 1: // a random byte
            if (!Data.isEmpty()) Data[Position % Data.size()] = char(Below(256));
            break;
        case 2: { // drop a piece
            const auto [Start, Length] = Piece(Data, 64);
            Data.remove(Start, Length);
            break;
        }
        case 3: { // repeat a piece, sometimes many times
            const auto [Start, Length] = Piece(Data, 256);
            const QByteArray Copy = Data.mid(Start, Length);
            const size_t Times = Below(8) == 0 ? 1 + Below(2000) : 1;
            if (Data.size() + qsizetype(Times) * Copy.size() < (1 << 22))
                Data.insert(Position, Copy.repeated(qsizetype(Times)));
            break;
        }
        case 4: // a token of the target's dictionary
            if (!FTokens.empty()) Data.insert(Position, FTokens[Below(FTokens.size())]);
            break;
        case 5: // an awkward value
            Data.insert(Position, Interesting[Below(std::size(Interesting))]);
            break;
        case 6: { // a number replaced by an extreme one
            qsizetype Start = Position;
            while (Start < Data.size() && !(Data[Start] >= '0' && Data[Start] <= '9')) ++Start;
            qsizetype End = Start;
            while (End < Data.size() && ((Data[End] >= '0' && Data[End] <= '9') || Data[End] == '.')) ++End;
            if (Start < Data.size()) Data.replace(Start, End - Start, Interesting[Below(6)]);
            break;
        }
        case 7: // cut off
            Data.truncate(Position);
            break;
        default: { // splice with another seed
            if (FSeeds.empty()) break;
            const QByteArray& Other = FSeeds[Below(FSeeds.size())];
            const qsizetype From = qsizetype(Below(size_t(Other.size()) + 1));
            Data = Data.left(Position) + Other.mid(From);
            break;
        }
        }
    }

    std::mt19937 FRandom;
    const std::vector<QByteArray>& FSeeds;
    const std::vector<QByteArray>& FTokens;
};

bool ParseOptions(int Argc, char** Argv, TFuzzOptions& Options) {
    for (int I = 1; I < Argc; ++I) {
        const QString Arg = QString::fromLocal8Bit(Argv[I]);
        const bool HasValue = I + 1 < Argc;
        if (Arg == u"--runs" && HasValue)
            Options.Runs = std::atol(Argv[++I]);
        else if (Arg == u"--seconds" && HasValue)
            Options.Seconds = std::atof(Argv[++I]);
        else if (Arg == u"--timeout" && HasValue)
            Options.Timeout = unsigned(std::strtoul(Argv[++I], nullptr, 10));
        else if (Arg == u"--seed" && HasValue)
            Options.Seed = unsigned(std::strtoul(Argv[++I], nullptr, 10));
        else if (Arg.startsWith(u"--"))
            return false;
        else
            Options.Paths.push_back(Arg);
    }
    return !Options.Paths.empty();
}

QByteArray ReadAll(const QString& FileName) {
    QFile File(FileName);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

unsigned Timeout = 0;

void RunOne(const QByteArray& Data) {
    CurrentData = Data.constData();
    CurrentSize = size_t(Data.size());
    alarm(Timeout);
    // An error the library raises is a clean refusal; anything else escapes and fails the run.
    try {
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(Data.constData()), size_t(Data.size()));
    } catch (const Exception&) {
    }
    alarm(0);
}

} // namespace

int main(int Argc, char** Argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale::c());
    TFuzzOptions Options;
    if (!ParseOptions(Argc, Argv, Options)) {
        std::fprintf(stderr, "usage: %s [--runs N] [--seconds S] [--seed X] [--timeout T] DIR|FILE...\n",
                     Argv[0]);
        return 2;
    }
    int AppArgc = 1;
    QApplication App(AppArgc, Argv);
    FormatSettings = TFormatSettings::Invariant();
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&Argc, &Argv);

    std::snprintf(CrashFile, sizeof(CrashFile), "%s/crash-%s-%d", QDir::tempPath().toLocal8Bit().constData(),
                  QFileInfo(QString::fromLocal8Bit(Argv[0])).fileName().toLocal8Bit().constData(),
                  int(getpid()));
    // The sanitizers report a crash themselves and then call back; without them a signal handler saves
    // the input.
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(SaveCurrentInput);
    else
        for (int Signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(Signal, OnSignal);

    Timeout = Options.Timeout;
    std::signal(SIGALRM, OnTimeout);

    std::vector<QByteArray> Seeds;
    std::vector<QByteArray> Tokens;
    bool Mutate = false;
    for (const QString& Path : Options.Paths) {
        if (!QFileInfo(Path).isDir()) {
            Seeds.push_back(ReadAll(Path));
            continue;
        }
        Mutate = true;
        const QDir Dir(Path);
        for (const QFileInfo& Entry : Dir.entryInfoList(QDir::Files, QDir::Name)) {
            if (Entry.suffix() == u"dict") {
                for (const QByteArray& Line : ReadAll(Entry.filePath()).split('\n'))
                    if (!Line.isEmpty()) Tokens.push_back(Line);
            } else {
                Seeds.push_back(ReadAll(Entry.filePath()));
            }
        }
    }
    for (const QByteArray& Seed : Seeds) RunOne(Seed);
    long Done = 0;
    if (Mutate) {
        TMutator Mutator(Options.Seed, Seeds, Tokens);
        QElapsedTimer Clock;
        Clock.start();
        for (; Done < Options.Runs && Clock.elapsed() < qint64(Options.Seconds * 1000); ++Done) {
            const QByteArray Input = Mutator.Next();
            RunOne(Input);
        }
    }
    CurrentData = nullptr;
    std::printf("fuzz: %zu seeds and %ld mutated inputs ran cleanly\n", Seeds.size(), Done);
    return 0;
}
