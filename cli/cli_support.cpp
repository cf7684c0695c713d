#include "cli/cli_support.h"

#include "cli/build_command.h"
#include "rtl/SysUtils.h"
#include <QtCore/QByteArray>
#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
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

bool IsPreparedReport(const QString& FileName) {
    return QFileInfo(FileName).suffix().compare(QLatin1String("vkp"), Qt::CaseInsensitive) == 0;
}

// Builds the template into Prepared with the build command, whose page-count line is not ours to show;
// its errors still reach standard error. The build's exit code.
int BuildTemplate(const QString& Source, const QStringList& BuildArgs, const QString& Prepared) {
    QStringList Args{QStringLiteral("build"), Source};
    Args << BuildArgs << QStringLiteral("-o") << Prepared;
    std::vector<QByteArray> Bytes;
    for (const QString& A : Args) Bytes.push_back(A.toLocal8Bit());
    std::vector<char*> Argv;
    for (QByteArray& B : Bytes) Argv.push_back(B.data());
    Argv.push_back(nullptr);

    std::fflush(stdout);
    const int SavedOut = dup(STDOUT_FILENO);
    const int Null = open("/dev/null", O_WRONLY);
    if (SavedOut >= 0 && Null >= 0) dup2(Null, STDOUT_FILENO);
    const int Code = vekBuildCommand(int(Bytes.size()), Argv.data());
    std::fflush(stdout);
    if (SavedOut >= 0 && Null >= 0) dup2(SavedOut, STDOUT_FILENO);
    if (Null >= 0) close(Null);
    if (SavedOut >= 0) close(SavedOut);
    return Code;
}

} // namespace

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

TvekCliSource::TvekCliSource() = default;

TvekCliSource::~TvekCliSource() {
    // The report goes before the application it measured with.
    FReport.reset();
}

int TvekCliSource::Load(const char* Command, const QString& Source, const QStringList& BuildArgs) {
    const QString Prefix = QStringLiteral("vekora %1: ").arg(QLatin1String(Command));
    if (!QFileInfo(Source).isFile()) {
        vekCliPrintErr(Prefix + QStringLiteral("cannot open '%1'").arg(Source));
        return 1;
    }
    const bool Prepared = IsPreparedReport(Source);
    if (Prepared && !BuildArgs.isEmpty()) {
        vekCliPrintErr(
            Prefix +
            QStringLiteral("--dataset and --var are for templates; '%1' is already built").arg(Source));
        return 2;
    }
    FApp = vekCliMakeApplication();

    QString PreparedFile = Source;
    if (!Prepared) {
        FBuildDir = std::make_unique<QTemporaryDir>();
        if (!FBuildDir->isValid()) {
            vekCliPrintErr(Prefix + QStringLiteral("cannot make a temporary folder"));
            return 1;
        }
        PreparedFile = FBuildDir->filePath(QStringLiteral("report.vkp"));
        if (const int Code = BuildTemplate(Source, BuildArgs, PreparedFile); Code != 0) return Code;
    }

    FReport = std::make_unique<TvekReport>(nullptr);
    FReport->EngineOptions()->NewSilentMode = simSilent;
    TvekCustomPreviewPages* Pages = FReport->PreviewPages();
    if (Pages == nullptr) {
        vekCliPrintErr(Prefix + QStringLiteral("no prepared-pages store is available"));
        return 1;
    }
    try {
        Pages->LoadFromFile(PreparedFile, true);
    } catch (const Exception& E) {
        vekCliPrintErr(Prefix + QStringLiteral("%1: %2").arg(Source, E.Message()));
        return 1;
    }
    if (Pages->Count() == 0) {
        vekCliPrintErr(Prefix + QStringLiteral("%1 has no pages").arg(Source));
        return 1;
    }
    return 0;
}

} // namespace vekora
