/*
 * Compiles a script file, runs its main block and prints the values of the expressions given with
 * --eval. vekScriptCommand reads the arguments and the file, settles the language, registers the
 * script modules and calls RunScript. RunScript takes one TtlScript through a fixed order:
 * language, lines, include path, modules, compile, execute, evaluate. The first failure ends the
 * run and its kind decides the exit code; values printed before it stay printed.
 */
#include "cli/script_command.h"

#include "cli/cli_support.h"
#include "core/bindings/tl_iformsrtti.h"
#include "engine/vekEngineServices.h"
#include "objects/vekObjectsRegister.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "script/compiler/tl_ilanguages.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdio>
#include <cstring>
#include <new>

namespace vekora {

namespace {
namespace vek_script_command {

// Said for a script that asks for more memory than the system gives.
const QString kOutOfMemory = QStringLiteral("Out of memory");

// Goes to standard output for --help and to standard error after a usage error. The extensions
// named here are those of LanguageOfExtension.
const char kScriptUsage[] = "Usage: vekora script FILE [--lang NAME] [--eval EXPR]...\n"
                            "\n"
                            "Compiles FILE, runs its main block, then prints the value of each --eval\n"
                            "expression on a line of its own. The language comes from --lang, else from\n"
                            "the extension (.pas, .cpp, .vb, .bas, .js); a first line \"#language NAME\"\n"
                            "overrides both. The languages: PascalScript, C++Script, BasicScript, JScript.\n"
                            "\n"
                            "Options:\n"
                            "  --lang NAME   the script's language\n"
                            "  --eval EXPR   an expression to print after the run; may be given again\n"
                            "  -h, --help    shows this help\n";

// Every message is the command's, as the other commands' are.
void PrintErr(const QString& Text) {
    vekCliPrintErr(QStringLiteral("vekora script: ") + Text);
}

// Written by length and not as a C string, so a zero character inside a value does not cut it
// short.
void PrintOut(const QString& Text) {
    const QByteArray Bytes = Text.toUtf8();
    std::fwrite(Bytes.constData(), 1, static_cast<size_t>(Bytes.size()), stdout);
    std::fputc('\n', stdout);
}

QString LanguageOfExtension(const QString& FileName) {
    // The part after the last dot, so "a.b.PAS" is Pascal. Another extension gives an empty name,
    // which the caller reports.
    const QString Ext = QFileInfo(FileName).suffix().toLower();
    if (Ext == u"pas") return QStringLiteral("PascalScript");
    if (Ext == u"cpp") return QStringLiteral("C++Script");
    if (Ext == u"vb" || Ext == u"bas") return QStringLiteral("BasicScript");
    if (Ext == u"js") return QStringLiteral("JScript");
    return QString();
}

// The language a first line "#language NAME" names, or ''.
QString LanguageDirective(const QString& Text) {
    if (!Text.startsWith(u'#')) return QString();
    // The line ends at the first break of either kind. For "#language JScript" with CR LF, the CR
    // is at 17, so 16 characters after the '#' are taken.
    qsizetype End = Text.indexOf(u'\n');
    const qsizetype Cr = Text.indexOf(u'\r');
    if (Cr >= 0 && (End < 0 || Cr < End)) End = Cr;
    QString Line = Text.mid(1, End < 0 ? -1 : End - 1).trimmed();
    if (!Line.startsWith(QLatin1String("language"), Qt::CaseInsensitive)) return QString();
    // A bare "#language" leaves an empty name, which counts as no directive.
    return Line.mid(8).trimmed();
}

// The registered name Name stands for (case ignored), empty when none; Names gets every name.
QString KnownLanguage(const QString& Name, QString& Names) {
    TStringList List;
    tlGetLanguageList(&List);
    QString Found;
    QStringList All;
    // The match returns the registered spelling, so "jscript" becomes "JScript".
    for (int I = 0; I < List.Count(); ++I) {
        All << List.Get(I);
        if (List.Get(I).compare(Name, Qt::CaseInsensitive) == 0) Found = List.Get(I);
    }
    Names = All.join(QStringLiteral(", "));
    return Found;
}

QString Located(const QString& FileName, const QString& Pos, const QString& Message) {
    return Pos.isEmpty() ? FileName + QStringLiteral(": ") + Message
                         : FileName + u':' + Pos + QStringLiteral(": ") + Message;
}

int UsageError(const char* Message) {
    std::fprintf(stderr, "vekora script: %s\n\n%s", Message, kScriptUsage);
    return 2;
}

} // namespace vek_script_command
} // namespace

using namespace vek_script_command;

namespace {

// Compiles and runs Text in Script, then prints each of Evals: the command's exit code.
int RunScript(TtlScript& Script, const QString& FileName, const QString& Language, const QString& Text,
              const QStringList& Evals) {
    // The language has to be set before Compile, which reads the text by its rules.
    Script.SetSyntaxType(Language);
    // Splitting at LF and then cutting one CR gives files of both line end styles the same lines.
    QStringList Lines = Text.split(u'\n');
    for (QString& Line : Lines)
        if (Line.endsWith(u'\r')) Line.chop(1);
    Script.SetLines(Lines);
    // Used units are looked up next to the script first.
    Script.IncludePath() = QStringList{QFileInfo(FileName).absolutePath(), QString()};
    try {
        // The registered modules come in before compiling, so that the script can name their
        // classes and functions.
        Script.AddRTTI();
        if (!Script.Compile()) {
            // An error inside a used unit is reported under that unit, as its position does not
            // belong to the main file.
            const QString Where = Script.ErrorUnit().isEmpty() ? FileName : Script.ErrorUnit();
            vek_script_command::PrintErr(Located(Where, Script.ErrorPos(), Script.ErrorMsg()));
            return 1;
        }
    } catch (const Exception& E) {
        vek_script_command::PrintErr(FileName + QStringLiteral(": ") + E.Message());
        return 1;
    } catch (const std::bad_alloc&) {
        vek_script_command::PrintErr(FileName + QStringLiteral(": ") + vek_script_command::kOutOfMemory);
        return 1;
    }
    try {
        Script.Execute();
    } catch (const Exception& E) {
        // The error's own position is preferred; the last place run is the next best.
        const QString Pos = Script.ErrorPos().isEmpty() ? Script.LastSourcePos() : Script.ErrorPos();
        vek_script_command::PrintErr(Located(FileName, Pos, E.Message()));
        return 2;
    } catch (const std::bad_alloc&) {
        // A script that asks for more memory than there is (a text doubled in a loop) is a runtime
        // error of the script, as in a report, not the end of the program.
        vek_script_command::PrintErr(
            Located(FileName, Script.LastSourcePos(), vek_script_command::kOutOfMemory));
        return 2;
    }
    // Expressions are evaluated in the order given, after the main block, and see the variables as
    // it left them.
    for (const QString& Expr : Evals) {
        Variant Value;
        try {
            Value = Script.Evaluate(Expr);
        } catch (const Exception& E) {
            vek_script_command::PrintErr(QStringLiteral("--eval ") + Expr + QStringLiteral(": ") +
                                         E.Message());
            return 2;
        } catch (const std::bad_alloc&) {
            vek_script_command::PrintErr(QStringLiteral("--eval ") + Expr + QStringLiteral(": ") +
                                         vek_script_command::kOutOfMemory);
            return 2;
        }
        // An expression that does not compile comes back without an exception: its value is then
        // the error text, and the code is 1 as for the file.
        if (Script.EvaluteRiseError()) {
            vek_script_command::PrintErr(QStringLiteral("--eval ") + Expr + QStringLiteral(": ") +
                                         Value.ToString());
            return 1;
        }
        PrintOut(Value.ToString());
    }
    return 0;
}

} // namespace

int vekScriptCommand(int argc, char** argv) {
    QString FileName;
    QString Language;
    QStringList Evals;
    for (int I = 1; I < argc; ++I) {
        const char* Arg = argv[I];
        if (std::strcmp(Arg, "--help") == 0 || std::strcmp(Arg, "-h") == 0) {
            std::fputs(kScriptUsage, stdout);
            return 0;
        }
        if (std::strcmp(Arg, "--lang") == 0 || std::strcmp(Arg, "--eval") == 0) {
            if (I + 1 >= argc) return UsageError("an option lacks its value");
            // The next argument is taken whatever it looks like, so "--eval -X" evaluates -X
            // instead of being an unknown option.
            const QString Value = QString::fromLocal8Bit(argv[++I]);
            // Only the two options get here, so the third character tells them apart. A repeated
            // --lang replaces the former, a repeated --eval adds to the list.
            if (Arg[2] == 'l')
                Language = Value;
            else
                Evals.append(Value);
        } else if (Arg[0] == '-' && Arg[1] != '\0') {
            // A lone "-" is not an option and passes on as a file name.
            return UsageError("unknown option");
        } else if (FileName.isEmpty()) {
            FileName = QString::fromLocal8Bit(Arg);
        } else {
            return UsageError("only one script file may be given");
        }
    }
    if (FileName.isEmpty()) return UsageError("no script file given");

    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) {
        vek_script_command::PrintErr(FileName + QStringLiteral(": cannot read the file: ") +
                                     File.errorString());
        return 1;
    }
    const QString Text = QString::fromUtf8(File.readAll());
    File.close();

    // Noted before the extension fills Language, since the error for an unknown name depends on
    // who gave it.
    const bool LanguageGiven = !Language.isEmpty();
    if (Language.isEmpty()) Language = LanguageOfExtension(FileName);
    const QString Directive = LanguageDirective(Text);
    // The directive in the file wins over --lang and over the extension.
    if (!Directive.isEmpty()) Language = Directive;
    QString Names;
    if (Language.isEmpty()) {
        // Called for its list of names; an empty name is not expected to match.
        KnownLanguage(Language, Names);
        vek_script_command::PrintErr(
            FileName + QStringLiteral(": the language is unknown; name it with --lang (%1)").arg(Names));
        return 1;
    }
    if (const QString Known = KnownLanguage(Language, Names); !Known.isEmpty()) {
        Language = Known;
    } else if (LanguageGiven && Directive.isEmpty()) {
        // A wrong --lang is a usage error, code 2; a wrong name in the file itself is a fault of
        // the file, code 1.
        std::fprintf(stderr, "vekora script: --lang %s: no such language; the languages are %s\n\n%s",
                     Language.toLocal8Bit().constData(), Names.toLocal8Bit().constData(), kScriptUsage);
        return 2;
    } else {
        vek_script_command::PrintErr(
            FileName +
            QStringLiteral(": no language is named '%1'; the languages are %2").arg(Language, Names));
        return 1;
    }

    // Every script module the library has, forms and controls too: they need a widget application,
    // which the offscreen platform gives without a display.
    const auto App = vekora::vekCliMakeApplication();
    vekRegisterEngineServices();
    vekora::vekRegisterObjects();
    vekRegisterScriptBindings();

    // Made after the application, so that on a normal return it would be destroyed first, with its
    // widgets, while the application still stands.
    TtlScript Script;
    const int Code = RunScript(Script, FileName, Language, Text, Evals);
    // The script's tables and the application hold memory only; the application's end would read the
    // whole font configuration just to free it, for a script that never measured a text.
    vekCliEndNow(Code);
    return Code;
}

} // namespace vekora
