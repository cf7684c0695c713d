#pragma once
// What every subcommand of the command line shares: error lines and the frame around its run.

#include "core/report/vekReport.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <functional>
#include <memory>

namespace vekora {

// Writes one line of UTF-8 text to standard error.
void vekCliPrintErr(const QString& Text);

// Help goes to standard output (exit 0); an argument error, prefixed "vekora NAME: ", goes to standard
// error with the usage (exit 2); otherwise Run's result, and a raised error becomes one line on
// standard error (exit 1).
int vekCliRun(const char* Name, const char* Usage, bool Help, const QString& ArgumentError,
              const std::function<int()>& Run);

// Text objects measure with the GUI font machinery, which needs an application object; a console run
// draws nowhere. Nil when an application exists already.
std::unique_ptr<QApplication> vekCliMakeApplication();

// Reads a subcommand's arguments (argv[0] is the subcommand): -h or --help sets Help and stops; the one
// word that is no option becomes Source; every option of WithValue takes a value (the next argument or
// "--name=value") and every option of Switches none, and both go to Take, whose error text stops the
// reading. The error text, empty on success.
QString vekCliReadArguments(int argc, char** argv, const QStringList& WithValue, const QStringList& Switches,
                            QString& Source, bool& Help,
                            const std::function<QString(const QString& Name, const QString& Value)>& Take);

// The prepared report a subcommand works on: a prepared report file (.vkp) loaded as it is, or a
// template built first with the options of `vekora build`. Text objects measure with the GUI font
// machinery, so an application object exists while this does; nothing is shown.
class TvekCliSource {
public:
    TvekCliSource();
    ~TvekCliSource();

    // 0 when the report's prepared pages hold the source's pages (at least one); otherwise the exit
    // code, the reason on standard error after "vekora COMMAND: ". BuildArgs go to the build.
    int Load(const char* Command, const QString& Source, const QStringList& BuildArgs);
    TvekReport& Report() { return *FReport; }

private:
    std::unique_ptr<QApplication> FApp;
    std::unique_ptr<QTemporaryDir> FBuildDir;
    std::unique_ptr<TvekReport> FReport;
};

} // namespace vekora
