#pragma once
// Helpers of the grammar interpreter's tests: one compilation of a source text to IL.

#include "script/compiler/tl_iilparser.h"
#include "script/runtime/tl_xml.h"
#include <QtCore/QRegularExpression>
#include <QtCore/QString>

using namespace vekora;

namespace ilparser_support {

struct ILResult {
    bool Ok = false;
    QString Msg;
    QString Pos;
    QString Unit;
    QString IL; // indented IL text, empty when the run failed
};

inline ILResult CompileToIL(const QString& Language, const QString& Source, TtlILHost* Host = nullptr) {
    TtlILHost DefaultHost;
    if (!Host) Host = &DefaultHost;
    TtlILParser Parser(Host);
    Parser.SelectLanguage(Language);
    ILResult Result;
    Result.Ok = Parser.MakeILScript(Source);
    Result.Msg = Host->ErrorMsg;
    Result.Pos = Host->ErrorPos;
    Result.Unit = Host->ErrorUnit;
    if (Result.Ok) Result.IL = Parser.ILText(true);
    return Result;
}

// The IL without positions, on one line: for comparing structure.
inline QString Shape(const QString& IL) {
    QString Result = IL;
    static const QRegularExpression Positions(QStringLiteral(" pos1?=\"[0-9]+:[0-9]+\""));
    Result.remove(Positions);
    static const QRegularExpression Layout(QStringLiteral("\n *"));
    Result.remove(Layout);
    return Result;
}

} // namespace ilparser_support
