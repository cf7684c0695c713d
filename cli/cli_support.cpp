#include "cli/cli_support.h"

#include "core/platform/vekDrawWarnings.h"
#include "core/platform/vekTempFiles.h"
#include "engine/vekPreviewPages.h"
#include "init/vekInitialize.h"
#include "rtl/OutputFiles.h"
#include "rtl/SysUtils.h"
#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QtMessageHandler>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vekora {

void vekCliPrintErr(const QString& Text) {
    const QByteArray Bytes = Text.toUtf8();
    std::fwrite(Bytes.constData(), 1, static_cast<size_t>(Bytes.size()), stderr);
    std::fputc('\n', stderr);
}

int vekCliRun(const char* Name, const char* Usage, bool Help, const QString& ArgumentError,
              const std::function<int()>& Run) {
    const QString Prefix = QStringLiteral("vekora %1: ").arg(QLatin1String(Name));
    if (Help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (!ArgumentError.isEmpty()) {
        vekCliPrintErr(Prefix + ArgumentError);
        std::fputs(Usage, stderr);
        return 2;
    }
    vekInitialize();
    try {
        return Run();
    } catch (const Exception& E) {
        vekCliPrintErr(Prefix + E.Message());
    } catch (const std::exception& E) {
        vekCliPrintErr(Prefix + QString::fromUtf8(E.what()));
    }
    return 1;
}

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kFullTeardown = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                                   \
    __has_feature(memory_sanitizer) || __has_feature(leak_sanitizer)
constexpr bool kFullTeardown = true;
#else
constexpr bool kFullTeardown = false;
#endif
#else
constexpr bool kFullTeardown = false;
#endif

void QtMessage(QtMsgType Type, const QMessageLogContext&, const QString& Text) {
    if (Type == QtCriticalMsg || Type == QtFatalMsg) vekCliPrintErr(QStringLiteral("vekora: ") + Text);
}

bool IsPreparedReport(const QString& FileName) {
    return QFileInfo(FileName).suffix().compare(QLatin1String("vkp"), Qt::CaseInsensitive) == 0;
}

} // namespace

void vekCliEndNow(int Code) {
    if constexpr (kFullTeardown) return;
    std::fflush(stdout);
    std::fflush(stderr);
    vekEndTempFiles();
    EndTemporaryRecord();
    std::_Exit(Code);
}

namespace {

// Written to by the signal handler, read by the thread that cleans up: only the write is done in the
// handler, as little else may be.
int StopPipe[2] = {-1, -1};

void OnStopSignal(int Signal) {
    const int Saved = errno;
    const unsigned char Byte = static_cast<unsigned char>(Signal);
    [[maybe_unused]] const ssize_t Ignored = ::write(StopPipe[1], &Byte, 1);
    errno = Saved;
}

} // namespace

void vekCliHandleStopSignals() {
    static std::once_flag Once;
    std::call_once(Once, [] {
        vekRemoveStaleTempFiles();
        if (::pipe2(StopPipe, O_CLOEXEC) != 0) return;
        std::thread([] {
            unsigned char Byte = 0;
            ssize_t N = 0;
            do N = ::read(StopPipe[0], &Byte, 1);
            while (N < 0 && errno == EINTR);
            if (N != 1) return;
            const int Signal = Byte;
            vekEndTempFiles();
            RemoveOwnTemporaries();
            std::fflush(stdout);
            // Ended by the signal itself, so that the caller sees the status it expects (143, 130).
            std::signal(Signal, SIG_DFL);
            ::kill(::getpid(), Signal);
            std::_Exit(128 + Signal);
        }).detach();
        struct sigaction Action {};
        Action.sa_handler = OnStopSignal;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = SA_RESTART;
        for (const int Signal : {SIGTERM, SIGINT}) ::sigaction(Signal, &Action, nullptr);
    });
}

namespace {

// The thread that reads the font configuration; a normal end waits for it, long done by then.
struct TFontWarmUp {
    std::thread Thread;
    ~TFontWarmUp() {
        if (Thread.joinable()) Thread.join();
    }
};

} // namespace

void vekCliWarmUpFonts() {
    // Under the leak checker a configuration read for a command that then ends on a usage error (Qt
    // never takes it over) shows as a leak; the checked builds read it when the first text is measured.
    if constexpr (kFullTeardown) return;
    static TFontWarmUp WarmUp;
    if (WarmUp.Thread.joinable()) return;
    try {
        WarmUp.Thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to be had: the first text measured reads the configuration, as it would anyway.
    }
}

void vekCliRouteQtMessages() {
    qInstallMessageHandler(&QtMessage);
}

std::unique_ptr<QApplication> vekCliMakeApplication() {
    if (QCoreApplication::instance() != nullptr) return nullptr;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int Argc = 1;
    static char Name[] = "vekora";
    static char* Argv[] = {Name, nullptr};
    return std::make_unique<QApplication>(Argc, Argv);
}

QString vekCliReadArguments(int argc, char** argv, const QStringList& WithValue, const QStringList& Switches,
                            QString& Source, bool& Help,
                            const std::function<QString(const QString& Name, const QString& Value)>& Take) {
    Help = false;
    for (int I = 1; I < argc; ++I) {
        QString Name = QString::fromLocal8Bit(argv[I]);
        if (Name == u"-h" || Name == u"--help") {
            Help = true;
            return QString();
        }
        if (Switches.contains(Name)) {
            if (QString Error = Take(Name, QString()); !Error.isEmpty()) return Error;
            continue;
        }
        QString Value;
        bool HasValue = false;
        if (Name.startsWith(u"--") && Name.contains(u'=')) {
            Value = Name.mid(Name.indexOf(u'=') + 1);
            Name = Name.left(Name.indexOf(u'='));
            HasValue = true;
        }
        if (!WithValue.contains(Name)) {
            if (Name.startsWith(u'-') && Name.size() > 1)
                return QStringLiteral("unknown option '%1'").arg(Name);
            if (!Source.isEmpty()) return QStringLiteral("more than one source: '%1'").arg(Name);
            Source = Name;
            continue;
        }
        if (!HasValue) {
            if (I + 1 >= argc) return QStringLiteral("%1 needs a value").arg(Name);
            Value = QString::fromLocal8Bit(argv[++I]);
        }
        if (QString Error = Take(Name, Value); !Error.isEmpty()) return Error;
    }
    return QString();
}

// The packet reads of one command line, in the order of its --dataset options. They begin once the
// application exists: Qt takes the first thread that uses its objects for the main one, and a reading
// thread taken so left Qt's main-thread data freed when it ended (the heap corrupted now and then).
class TvekCliPacketReads {
public:
    void Start(const QString& File) { FFiles.push_back(File); }
    // Starts the reads asked for so far.
    void Begin() {
        for (size_t I = FReads.size(); I < FFiles.size(); ++I) Launch(I);
    }
    // The packet of the I-th --dataset once it is read; raises what its reading raised. One not begun
    // is read here.
    TClientPacket Take(size_t I) {
        if (I >= FReads.size()) return TClientPacket::ReadFile(FFiles.at(I));
        return FReads.at(I).get();
    }

private:
    void Launch(size_t I) {
        const auto Read = [File = FFiles[I]] { return TClientPacket::ReadFile(File); };
        // Qt keeps data of each thread that reads a file; the leak checker counts it when the thread
        // ends before Qt does, so the checked builds read each packet at its turn.
        if constexpr (kFullTeardown) {
            FReads.push_back(std::async(std::launch::deferred, Read));
            return;
        }
        try {
            FReads.push_back(std::async(std::launch::async, Read));
        } catch (const std::system_error&) {
            FReads.push_back(std::async(std::launch::deferred, Read)); // no thread to be had
        }
    }
    std::vector<QString> FFiles;
    std::vector<std::future<TClientPacket>> FReads; // of FFiles' first ones, in order
};

const QStringList& vekCliBuildOptionNames() {
    static const QStringList Names{QStringLiteral("--dataset"), QStringLiteral("--var"),
                                   QStringLiteral("--data"), QStringLiteral("--max-memory")};
    return Names;
}

QString vekCliTakeBuildOption(TvekCliBuildOptions& Options, const QString& Name, const QString& Value) {
    if (Name == u"--dataset" || Name == u"--var") {
        // NAME=VALUE: no '=' or no name is an error.
        const qsizetype Equals = Value.indexOf(u'=');
        if (Equals <= 0)
            return Name == u"--var" ? QStringLiteral("--var wants NAME=VALUE, not '%1'").arg(Value)
                                    : QStringLiteral("--dataset wants NAME=FILE.xml, not '%1'").arg(Value);
        auto& List = Name == u"--var" ? Options.Variables : Options.DataSets;
        List.emplace_back(Value.left(Equals), Value.mid(Equals + 1));
        if (Name == u"--dataset") {
            if (!Options.Reads) Options.Reads = std::make_shared<TvekCliPacketReads>();
            Options.Reads->Start(List.back().second);
        }
    } else if (Name == u"--data") {
        Options.DemoDataDir = Value;
    } else if (Name == u"--max-memory") {
        bool Ok = false;
        Options.MaxMemory = Value.toInt(&Ok);
        if (!Ok || Options.MaxMemory < 1)
            return QStringLiteral("--max-memory wants a number of megabytes, not '%1'").arg(Value);
    } else {
        return QStringLiteral("unknown option '%1'").arg(Name);
    }
    return QString();
}

TvekCliBuild::TvekCliBuild() = default;

TvekCliBuild::~TvekCliBuild() {
    // The report goes before the data it read and the application it measured with.
    FBuild.reset();
}

QString vekCliMissingDataSetHint(const char* Command, const QString& DataSetName) {
    return QStringLiteral(
               "Give it to 'vekora %1' with --dataset %2=FILE.xml, or --data DIR for the demo's tables.")
        .arg(QLatin1String(Command), DataSetName);
}

int TvekCliBuild::Run(const char* Command, const QString& Template, const TvekCliBuildOptions& Options) {
    const QString Prefix = QStringLiteral("vekora %1: ").arg(QLatin1String(Command));
    if (!QFileInfo(Template).isFile()) {
        vekCliPrintErr(Prefix + QStringLiteral("cannot open template '%1'").arg(Template));
        return 1;
    }
    FApp = vekCliMakeApplication();
    if (Options.Reads) Options.Reads->Begin();

    TvekBuildInput Input;
    Input.Template = Template;
    Input.Variables = Options.Variables;
    Input.MaxMemory = Options.MaxMemory < 0 ? vekCliDefaultMaxMemory : Options.MaxMemory;
    Input.ShowProgress = false;
    // The demo's tables join the global datasets; one that fails is reported, the others still serve.
    if (!Options.DemoDataDir.isEmpty()) {
        QStringList Errors;
        FDemoData = vekDemoRegisterTables(Options.DemoDataDir, Errors);
        for (const QString& Error : Errors) vekCliPrintErr(Prefix + Error);
    }
    // The packets have been read since their options were taken; each joins its dataset in the order
    // of the command line, and the first that failed stops the build as before.
    FBuild = std::make_unique<TvekTemplateBuild>();
    FBuild->Report().MissingDataSetHint = [Command](const QString& Name) {
        return vekCliMissingDataSetHint(Command, Name);
    };
    for (size_t I = 0; I < Options.DataSets.size(); ++I) {
        const auto& [Name, File] = Options.DataSets[I];
        auto Packet = std::make_unique<TClientDataSet>(nullptr);
        try {
            Packet->LoadPacket(Options.Reads ? Options.Reads->Take(I) : TClientPacket::ReadFile(File));
        } catch (const Exception& E) {
            vekCliPrintErr(Prefix + QStringLiteral("dataset %1: %2").arg(Name, E.Message()));
            return 1;
        }
        // The demo's templates name the fields of its tables by their shown names; a packet that has a
        // demo table's fields under that table's name is shown so too (its own names still serve).
        QStringList Aliases = vekDemoFieldAliases(Name);
        for (const QString& Line : Aliases)
            if (Packet->FindField(Line.section(u'=', 0, 0)) == nullptr) {
                Aliases.clear();
                break;
            }
        Input.DataSets.push_back({Name, Packet.get(), Aliases});
        FPackets.push_back(std::move(Packet));
    }

    switch (FBuild->Build(Input)) {
    case TvekTemplateBuild::boBuilt: return 0;
    case TvekTemplateBuild::boNotLoaded:
        for (const QString& Error : FBuild->Errors())
            vekCliPrintErr(Prefix + Template + QStringLiteral(": ") + Error);
        return 1;
    case TvekTemplateBuild::boNotBuilt:
        vekCliPrintErr(Prefix + QStringLiteral("the report was not built"));
        for (const QString& Error : FBuild->Errors())
            vekCliPrintErr(Prefix + Template + QStringLiteral(": ") + Error);
        return 1;
    }
    return 1;
}

TvekCliSource::TvekCliSource() = default;

TvekCliSource::~TvekCliSource() {
    vekSetDrawWarningHandler(nullptr);
    // The report goes before the application it measured with.
    FReport.reset();
}

void TvekCliSource::CollectDrawWarnings() {
    // An object that shows an error in its place joins the report's error list once, by its name.
    vekSetDrawWarningHandler([this](const QString& ObjectName, const QString& Message) {
        TStrings* Errors = Report().Errors();
        const QString Line = ObjectName + QStringLiteral(": ") + Message;
        if (Errors->IndexOf(Line) < 0) Errors->Add(Line);
    });
}

int TvekCliSource::Load(const char* Command, const QString& Source, const TvekCliBuildOptions& Options) {
    const QString Prefix = QStringLiteral("vekora %1: ").arg(QLatin1String(Command));
    if (!QFileInfo(Source).isFile()) {
        vekCliPrintErr(Prefix + QStringLiteral("cannot open '%1'").arg(Source));
        return 1;
    }
    if (!IsPreparedReport(Source)) {
        FBuild = std::make_unique<TvekCliBuild>();
        const int Code = FBuild->Run(Command, Source, Options);
        if (Code == 0) CollectDrawWarnings();
        return Code;
    }
    // The memory budget holds for a built report too; what builds it does not.
    if (!Options.DataSets.empty() || !Options.Variables.empty() || !Options.DemoDataDir.isEmpty()) {
        vekCliPrintErr(Prefix +
                       QStringLiteral("--dataset, --var and --data are for templates; '%1' is already built")
                           .arg(Source));
        return 2;
    }
    FApp = vekCliMakeApplication();

    FReport = std::make_unique<TvekReport>(nullptr);
    FReport->EngineOptions()->NewSilentMode = simSilent;
    // The pages stay in the file, read one at a time; so do the grids of the document exports.
    FReport->EngineOptions()->UseFileCache = true;
    FReport->EngineOptions()->MaxMemSize = Options.MaxMemory < 0 ? vekCliDefaultMaxMemory : Options.MaxMemory;
    auto* Pages = dynamic_cast<TvekPreviewPages*>(FReport->PreviewPages());
    if (Pages == nullptr) {
        vekCliPrintErr(Prefix + QStringLiteral("no prepared-pages store is available"));
        return 1;
    }
    try {
        // Pages marked for loading on demand are read from the file as they are drawn.
        Pages->LoadFromFile(Source, true, true);
    } catch (const Exception& E) {
        vekCliPrintErr(Prefix + QStringLiteral("%1: %2").arg(Source, E.Message()));
        return 1;
    }
    if (Pages->Count() == 0) {
        vekCliPrintErr(Prefix + QStringLiteral("%1 has no pages").arg(Source));
        return 1;
    }
    CollectDrawWarnings();
    return 0;
}

} // namespace vekora
