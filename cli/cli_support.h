#pragma once
// What every subcommand of the command line shares: error lines and the frame around its run.

#include "core/report/vekReport.h"
#include "demo/vekDemoData.h"
#include "engine/vekTemplateBuild.h"
#include "rtl/db/DBClient.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace vekora {

// Writes one line of UTF-8 text to standard error.
void vekCliPrintErr(const QString& Text);

// Help goes to standard output (exit 0); an argument error, prefixed "vekora NAME: ", goes to standard
// error with the usage (exit 2); otherwise the libraries are registered (vekInitialize) and Run's result
// is returned, and a raised error becomes one line on standard error (exit 1).
int vekCliRun(const char* Name, const char* Usage, bool Help, const QString& ArgumentError,
              const std::function<int()>& Run);

// Ends the process with Code at once, for a command whose work is all written, flushed, closed and
// renamed: the system takes the prepared report's memory back far faster than freeing it object by
// object would. Standard output and error are flushed and the temporary files removed first. In a
// sanitizer build it returns, and the command tears everything down as usual, so the leak checker
// keeps seeing every object's end.
void vekCliEndNow(int Code);

// From now on SIGTERM and SIGINT (a time limit, a service stop, Ctrl+C) remove the temporary files the
// command made, then end it as the signal would; and what killed runs of the program left in the
// temporary folder goes now. Once a process.
void vekCliHandleStopSignals();

// Starts reading the system's font configuration (its files and font caches, some milliseconds) on a
// thread of its own, so it goes on beside the rest of the set-up; the first text measured, by Qt or by
// the PDF export, finds it read. Once a process.
void vekCliWarmUpFonts();

// Qt's own messages go through the command's error output and show only when they matter: its
// errors do, its notes (a missing runtime folder, a platform plugin's limits) do not.
void vekCliRouteQtMessages();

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

// How a dataset the command COMMAND was not given can be given, for the report's missing-dataset message.
QString vekCliMissingDataSetHint(const char* Command, const QString& DataSetName);

class TvekCliPacketReads;

// What the command line gives a build besides the template (the options of `vekora build` that
// `render` and `export` take too).
struct TvekCliBuildOptions {
    // NAME, FILE pairs in command-line order.
    std::vector<std::pair<QString, QString>> DataSets;
    // The packets of DataSets, each read on a thread of its own once the application is made, so the
    // reading goes on beside the loading and set-up of the report.
    std::shared_ptr<TvekCliPacketReads> Reads;
    // NAME, TEXT pairs.
    std::vector<std::pair<QString, QString>> Variables;
    QString DemoDataDir;
    // Megabytes of pages kept in memory, the rest in a temporary file; -1 when not given, which takes
    // vekCliDefaultMaxMemory.
    int MaxMemory = -1;
    bool IsEmpty() const {
        return DataSets.empty() && Variables.empty() && DemoDataDir.isEmpty() && MaxMemory < 0;
    }
};

// Megabytes of prepared pages a command keeps in memory unless --max-memory says otherwise: a report of
// any length builds and exports in about the same memory. Swapped pages cost little more time than kept
// ones while the page file is short enough to be written undeflated.
inline constexpr int vekCliDefaultMaxMemory = 2;

// The build options every subcommand with a template knows: --dataset, --var, --data, --max-memory.
const QStringList& vekCliBuildOptionNames();
// Takes one of them into Options; the error text, empty on success.
QString vekCliTakeBuildOption(TvekCliBuildOptions& Options, const QString& Name, const QString& Value);

// A template built for a subcommand, with the data packets and demo tables it reads. Text objects
// measure with the GUI font machinery, so an application object exists while this does.
class TvekCliBuild {
public:
    TvekCliBuild();
    ~TvekCliBuild();

    // 0 when the report holds its prepared pages; otherwise the exit code, the reasons on standard
    // error after "vekora COMMAND: ".
    int Run(const char* Command, const QString& Template, const TvekCliBuildOptions& Options);
    TvekReport& Report() { return FBuild->Report(); }

private:
    std::unique_ptr<QApplication> FApp;
    std::unique_ptr<TDataModule3> FDemoData;
    std::vector<std::unique_ptr<TClientDataSet>> FPackets;
    // Last, so it goes first: the report reads the packets until it is freed.
    std::unique_ptr<TvekTemplateBuild> FBuild;
};

// The prepared report a subcommand works on: a prepared report file (.vkp) loaded as it is, or a
// template built first with the options of `vekora build`.
class TvekCliSource {
public:
    TvekCliSource();
    ~TvekCliSource();

    // 0 when the report's prepared pages hold the source's pages (at least one); otherwise the exit
    // code, the reason on standard error after "vekora COMMAND: ". From then on, an object that draws
    // an error in its place adds "NAME: message" to the report's error list, once.
    int Load(const char* Command, const QString& Source, const TvekCliBuildOptions& Options);
    TvekReport& Report() { return FBuild ? FBuild->Report() : *FReport; }

private:
    void CollectDrawWarnings();

    std::unique_ptr<QApplication> FApp;
    std::unique_ptr<TvekCliBuild> FBuild;
    std::unique_ptr<TvekReport> FReport;
};

} // namespace vekora
