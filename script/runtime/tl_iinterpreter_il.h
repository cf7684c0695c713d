#pragma once
// The back half of the script compiler: builds the program objects of a script (symbols, routines with
// their local programs, statements, designators and expressions) from the intermediate code (IL) that
// the grammar interpreter produced.
//
// Every failure raises an exception with one of the engine's messages; ParseILScript catches it and
// leaves the message, the position of the innermost IL element being compiled and the unit in the
// script's error fields.

#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <vector>

namespace vekora {

class TtlXMLItem;
class TtlExpression;
class TtlSetExpression;
class TtlWithStmt;

// Raised for an assignment to the name of the function being compiled, followed by the name in quotes.
extern QString SFunctionNameAssigned;

// The extra call a designator gets: the class's constructor (`new`) or Free (`delete`).
enum TtlEmitOp { emNone, emCreate, emFree };

class TtlILCompiler {
public:
    // Program is the main script that receives the compiled program. NeedDeclareVars: undeclared names
    // are errors (otherwise they become variant variables of the main script). Source is the text the
    // IL was made from, for the source texts of expressions (macro arguments); it may be empty.
    TtlILCompiler(TtlScript* Program, bool NeedDeclareVars, const QString& Source = QString());
    TtlILCompiler(const TtlILCompiler&) = delete;
    TtlILCompiler& operator=(const TtlILCompiler&) = delete;

    // Compiles the IL root (a `program` element). Fills the script's ErrorMsg, ErrorPos and ErrorUnit
    // on failure and clears ErrorPos on success; true when no error was raised.
    bool ParseILScript(TtlXMLItem* Root);

    // The parts, raising on errors (the partly built object is freed first).
    TtlDesignator* DoDesignator(TtlXMLItem* Item, TtlScript* Prog, TtlEmitOp EmitOp);
    TtlExpression* DoExpression(TtlXMLItem* Item, TtlScript* Prog);
    TtlSetExpression* DoSet(TtlXMLItem* Item, TtlScript* Prog);

    // Position ("line:col") of the element compiled last: where an error is reported.
    const QString& ErrorPosition() const { return FErrorPos; }

private:
    struct TWithEntry {
        QString Name; // the hidden variable
        TtlWithStmt* Stmt;
    };

    void ErrorPos(const TtlXMLItem* Item);
    void DoProgram(TtlXMLItem* Item, TtlScript* Prog);
    void DeclareRoutines(TtlXMLItem* Item, TtlScript* Prog);
    void DoStmt(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    // DoStmt of an element whose lower-case name is Name, without taking a failed statement out.
    void DoStmtOf(const QString& Name, TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void DoChildren(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void DoUses(TtlXMLItem* Item);
    void DoConst(TtlXMLItem* Item, TtlScript* Prog);
    void DoVar(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    TtlCustomVariable* CreateVar(TtlXMLItem* Item, TtlScript* Prog, const QString& Name, TtlStatement* List,
                                 bool IsParam, bool IsVarParam);
    void DoArray(TtlXMLItem* Item, TtlScript* Prog, TtlCustomVariable* Var, TtlVarType ElementTyp,
                 const QString& ElementTypeName);
    void DoProc1(TtlXMLItem* Item, TtlScript* Prog);
    void DoFunc1(TtlXMLItem* Item, TtlScript* Prog);
    void AddRoutine(TtlXMLItem* Item, TtlScript* Prog, const QString& Name, TtlVarType Typ,
                    const QString& TypeName, bool IsFunc);
    void DoParameters(TtlXMLItem* Item, TtlProcVariable* Routine);
    void DoParam(TtlXMLItem* VarItem, TtlProcVariable* Routine, bool GroupByRef);
    // Return: the assignment of "return e", made the statement that also exits where it is a plain one
    // (true then).
    bool DoAssign(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List, bool Return = false);
    void DoCall(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void DoIf(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void DoCase(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    TtlCustomVariable* ForVariable(TtlXMLItem* Item, TtlScript* Prog);
    void DoFor(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void DoVbFor(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void DoCppFor(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void DoWhile(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void DoRepeat(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void DoTry(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void DoReturn(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void DoWith(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void DoDelete(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List);
    void Append(TtlStatement* List, TtlStatement* Stmt);

    void AddExpressionItems(TtlXMLItem* Item, TtlExpression* Expression, TtlScript* Prog);
    bool WithLookup(const QString& Name, TtlDesignator* Designator, TtlDesignatorItem* DItem,
                    TtlXMLItem* Item, TtlScript* Prog, bool& LateBound);
    void CheckArguments(TtlDesignator* Designator);
    // Raises SFunctionNameAssigned when Dsgn is the bare name of a function whose body Prog is in.
    void CheckFunctionNameTarget(TtlXMLItem* Dsgn, TtlScript* Prog);
    QString ExpressionSource(const QString& Pos, const QString& Pos1) const;

    void CheckIdent(TtlScript* Prog, const QString& Name);
    TtlCustomVariable* FindVar(TtlScript* Prog, const QString& Name);
    TtlVarType FindType(const QString& TypeName, QString* ResolvedName = nullptr);
    TtlClassVariable* FindClass(const QString& Name);
    void CheckTypeCompatibility(const TtlCustomVariable* Target, const TtlCustomVariable* Source);

    QString FErrorPos;
    bool FNeedDeclareVars;
    TtlScript* FProgram;
    TtlXMLItem* FProgRoot = nullptr;
    TtlXMLItem* FGrammarTypes = nullptr;
    QString FUnitName;
    QStringList FUsesList;
    std::vector<TWithEntry> FWithList;
    QString FSource;
    std::vector<qsizetype> FLineStarts; // offset of each source line in FSource
};

// Installs the resolver that late-bound designators use at run time (done by every compiler).
void tlInstallLateBindingResolver();

} // namespace vekora
