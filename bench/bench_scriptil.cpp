// Source-to-IL speed: a 5,000-line script per language through the grammar interpreter.

#include "script/compiler/tl_iilparser.h"
#include <benchmark/benchmark.h>

using namespace vekora;

namespace {

// About 5,000 lines: routines with declarations, loops, conditions and expressions, then a main block.
QString PascalScript5000() {
    // The header gives 2 line ends and each routine 19, so the loop stops after 263 routines at 2
    // + 263 * 19 = 4,999; the main block brings the text to 5,002.
    QString Text = QStringLiteral("var Total: Integer;\n    Names: String;\n");
    for (int R = 0; Text.count(u'\n') < 4990; ++R) {
        // arg puts R in place of %1, which gives each routine a name of its own: Routine0,
        // Routine1 and so on.
        Text += QStringLiteral("procedure Routine%1(var A: Integer; const B: String);\n"
                               "var I, J: Integer;\n"
                               "    S: String;\n"
                               "begin\n"
                               "  for I := 1 to A do\n"
                               "  begin\n"
                               "    J := (I * 2 + A div 3 - 4) mod 7;\n"
                               "    if (J > 3) and not (I = A) or (B <> 'x') then\n"
                               "      S := S + IntToStr(J) + ', '\n"
                               "    else\n"
                               "      Total := Total + <Customers.\"Amount\">;\n"
                               "  end;\n"
                               "  case A of\n"
                               "    1, 2: Names := Names + B;\n"
                               "    3..5: Memo1.Lines.Add(Copy(S, 1, 10));\n"
                               "  end;\n"
                               "  while Total > 1000 do Total := Total - 1000;\n"
                               "end;\n\n")
                    .arg(R);
    }
    Text += QStringLiteral("begin\n  Total := 0;\nend.\n");
    return Text;
}

// Each function takes 12 line ends, so 416 of them make 4,992. Unlike the Pascal text, this one
// declares no globals and has no main block.
QString JScript5000() {
    QString Text;
    for (int R = 0; Text.count(u'\n') < 4990; ++R) {
        // The "% 7" in the body survives arg, since a percent sign followed by a space is no place
        // marker.
        Text += QStringLiteral("function Routine%1(a, b) {\n"
                               "  var i, j = 0, s = \"\";\n"
                               "  for (i = 1; i <= a; i++) {\n"
                               "    j = (i * 2 + a / 3 - 4) % 7;\n"
                               "    if ((j > 3) && !(i == a) || (b != \"x\")) s = s + IntToStr(j) + \", \";\n"
                               "    else total += <Customers.\"Amount\">;\n"
                               "  }\n"
                               "  switch (a) { case 1, 2: names = names + b; default: Memo1.Lines.Add(s); }\n"
                               "  while (total > 1000) total -= 1000;\n"
                               "  return j;\n"
                               "}\n\n")
                    .arg(R);
    }
    return Text;
}

// The host is shared by all iterations, while the parser is made anew in each, so its construction
// and the language selection count in the measured time. The host must outlive the parsers, which
// are given its address.
void RunToIL(benchmark::State& State, const QString& Language, const QString& Text) {
    TtlILHost Host;
    for (auto _ : State) {
        TtlILParser Parser(&Host);
        Parser.SelectLanguage(Language);
        // On failure the message and position are read from the host, and the loop is left at
        // once, as the benchmark library requires after SkipWithError.
        if (!Parser.MakeILScript(Text)) {
            State.SkipWithError(
                (Host.ErrorMsg + QStringLiteral(" at ") + Host.ErrorPos).toUtf8().constData());
            break;
        }
        benchmark::DoNotOptimize(Parser.ILScript());
    }
    // Counts line ends, so a text without one, such as the small expression, shows 0.
    State.counters["lines"] = double(Text.count(u'\n'));
    // QString holds UTF-16, two bytes a code unit, so the rate refers to the text's size in memory
    // and not to a source file's.
    State.SetBytesProcessed(State.iterations() * Text.size() * 2);
}

void BM_PascalScriptToIL(benchmark::State& State) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the text is generated once, outside the timed loop.
    static const QString Text = PascalScript5000();
    RunToIL(State, QStringLiteral("PascalScript"), Text);
}
BENCHMARK(BM_PascalScriptToIL)->Unit(benchmark::kMillisecond);

void BM_JScriptToIL(benchmark::State& State) {
    static const QString Text = JScript5000();
    RunToIL(State, QStringLiteral("JScript"), Text);
}
BENCHMARK(BM_JScriptToIL)->Unit(benchmark::kMillisecond);

// A one-line expression, as the report compiles one per text object: the fixed cost of a compilation.
void BM_SmallExpressionToIL(benchmark::State& State) {
    // With so little text to parse, setting up the parser weighs far more here than in the
    // 5,000-line runs.
    RunToIL(State, QStringLiteral("PascalScript"),
            QStringLiteral("begin Result := <Customers.\"Name\"> + ' ' + IntToStr(Line) end."));
}
BENCHMARK(BM_SmallExpressionToIL)->Unit(benchmark::kMicrosecond);

} // namespace
