// From intermediate code to a program: declarations, statements, designators and expressions.

#include "script/runtime/tl_iinterpreter_il.h"

#include "rtl/Handles.h"
#include "rtl/Streams.h"
#include "script/compiler/tl_iconst.h"
#include "script/compiler/tl_iilparser.h"
#include "script/runtime/tl_iexpression.h"
#include "script/runtime/tl_itools.h"
#include "script/runtime/tl_xml.h"
#include <exception>
#include <memory>

namespace vekora {

// Builds a runnable program inside a TtlScript from a tree of intermediate-code elements, and
// hosts the script's calls for compiling, evaluating and exchanging that code. ParseILScript
// starts at the root and turns exceptions into the script's error fields; DoProgram first declares
// routines, then sends the elements through DoStmt to the method for their kind. Those methods
// fill statement objects through DoExpression and DoDesignator, which call each other for nested
// parts. Position, unit, open with statements and used units are shared compiler state, so the
// order of updates matters. A name chain whose start has no value yet keeps a copy of its element
// and is compiled again later.
QString SFunctionNameAssigned = QStringLiteral("A function's result is Result, not the function's name: ");

namespace {
namespace tl_iinterpreter_il_cpp {

// Case is ignored here, and DoStmt lower-cases the element name before choosing a branch, so both
// ways of testing a name agree.
bool NameIs(const TtlXMLItem* Item, const char* Name) {
    return Item->Name().compare(QLatin1String(Name), Qt::CaseInsensitive) == 0;
}

QString TextOf(const TtlXMLItem* Item) {
    return Item->Prop(QStringLiteral("text"));
}

// The first child of that name, or nil.
TtlXMLItem* ChildNamed(const TtlXMLItem* Item, const char* Name) {
    for (int I = 0; I < Item->Count(); ++I)
        if (NameIs(Item->Items(I), Name)) return Item->Items(I);
    return nullptr;
}

// A child the grammar always produces; raises instead of reading past the element's children.
TtlXMLItem* RequiredChild(const TtlXMLItem* Item, int Index) {
    // The lower bound is needed too: DoRepeat counts its index back from the end, and an element
    // without children gives -1.
    if (Index < 0 || Index >= Item->Count())
        throw Exception(
            QStringLiteral("Malformed intermediate code: element '%1' is incomplete").arg(Item->Name()));
    return Item->Items(Index);
}

// Being noreturn, it lets a caller test a pointer, raise, and use the pointer on the next line
// without an else branch.
[[noreturn]] void RaiseName(const QString& Message, const QString& Name) {
    throw Exception(tlNameMessage(Message, Name));
}

[[noreturn]] void Raise(const QString& Message) {
    throw Exception(Message);
}

// A symbol's value as the compiler may read it: variables and parameters only; routines and host
// members are never run at compile time.
Variant CompileTimeValue(TtlCustomVariable* V) {
    if (V->Is(TtlSymbolClass(tlscVariable | tlscParam))) return V->GetValue();
    return V->FValue;
}

// A numeric 0 does not count as null here. DoDesignator tests separately for the 0 that CreateVar
// stores in a class variable.
bool IsNullValue(const Variant& V) {
    return V.IsNull() || V.IsEmpty();
}

// The walk ends at the first script with FMainProg set, even if that one has a parent, or
// otherwise at the script without a parent. Prog is dereferenced at once and must not be null.
TtlScript* MainScriptOf(TtlScript* Prog) {
    TtlScript* Main = Prog;
    while (Main->FParent != nullptr && !Main->FMainProg) {
        // A routine's local program sits below the script that declared it; the top is the main one.
        Main = Main->FParent;
    }
    return Main;
}

// Compiles a kept designator element again, against the values the variables have now. The new
// compiler starts with no open with statements, which is why WithLookup writes the hidden
// variable's name into the copy. Names must be declared (the true), so an unknown start raises
// instead of creating a variable. The caller owns the result.
TtlDesignator* ResolveLateDesignator(TtlScript* Prog, TtlXMLItem* Source) {
    TtlILCompiler Compiler(MainScriptOf(Prog), true);
    std::unique_ptr<TtlDesignator> Result(Compiler.DoDesignator(Source, Prog, emNone));
    if (Result->LateBindingXmlSource() != nullptr) {
        // Still nothing to resolve against: the value the chain starts from is Null.
        QString Member;
        // Starts at 1 to skip the name the chain begins with. For a.b.c with a still Null, the
        // message names b, the first member that could not be looked up.
        for (int I = 1; I < Source->Count() && Member.isEmpty(); ++I)
            if (NameIs(Source->Items(I), "node")) Member = TextOf(Source->Items(I));
        RaiseName(SIdUndeclared, Member);
    }
    return Result.release();
}

} // namespace tl_iinterpreter_il_cpp
} // namespace

using namespace tl_iinterpreter_il_cpp;

// Stores the same function pointer however often it runs, so the constructor can call it for each
// compiler without keeping track.
void tlInstallLateBindingResolver() {
    tlLateBindingResolver = &ResolveLateDesignator;
}

// NeedDeclareVars decides in FindVar whether an unknown name is an error or a new Variant. Source
// may stay empty; expressions then carry no source text.
TtlILCompiler::TtlILCompiler(TtlScript* Program, bool NeedDeclareVars, const QString& Source)
    : FNeedDeclareVars(NeedDeclareVars), FProgram(Program), FSource(Source) {
    tlInstallLateBindingResolver();
    // Offsets at which the lines begin, for ExpressionSource. "ab\ncd" gives 0 and 3: the line
    // break is at offset 2 and the second line starts one past it. An empty source still has one
    // line, at 0.
    FLineStarts.push_back(0);
    for (qsizetype I = 0; I < FSource.size(); ++I)
        if (FSource.at(I) == u'\n') FLineStarts.push_back(I + 1);
}

// The latest call wins: whatever is raised next is reported at this position. Methods therefore
// call it right before the check it belongs to, and save FErrorPos first if they need the old
// position afterwards.
void TtlILCompiler::ErrorPos(const TtlXMLItem* Item) {
    FErrorPos = Item->Prop(QStringLiteral("pos"));
}

// Returns whether the program ended up without an error message. Failures are not thrown on to the
// caller but stored as message, position and unit. Statements and symbols finished before the
// failure stay in the program.
bool TtlILCompiler::ParseILScript(TtlXMLItem* Root) {
    FWithList.clear();
    FProgram->FErrorUnit.clear();
    FUnitName.clear();
    FUsesList.clear();
    // FProgRoot moves to a routine or unit while that is compiled, so the main root's type aliases
    // are kept apart for FindType to fall back on.
    FGrammarTypes = Root != nullptr ? ChildNamed(Root, "types") : nullptr;
    try {
        if (Root == nullptr) throw Exception(QStringLiteral("Malformed intermediate code: no program"));
        DoProgram(Root, FProgram);
        FProgram->FErrorPos.clear();
        FProgram->FErrorMsg.clear();
    } catch (const Exception& E) {
        FProgram->FErrorMsg = E.Message();
        FProgram->FErrorPos = FErrorPos;
        FProgram->FErrorUnit = FUnitName;
    } catch (const std::exception& E) {
        FProgram->FErrorMsg = QString::fromLocal8Bit(E.what());
        FProgram->FErrorPos = FErrorPos;
        FProgram->FErrorUnit = FUnitName;
    }
    return FProgram->FErrorMsg.isEmpty();
}

// --- names and types ----------------------------------------------------------------------------------

void TtlILCompiler::CheckIdent(TtlScript* Prog, const QString& Name) {
    // Asks FindLocal, not Find, so a routine may declare a name that an enclosing script already
    // uses; just a second declaration in the same script is refused.
    if (Prog->FindLocal(Name) != nullptr) RaiseName(SIdRedeclared, Name);
}

// Never returns null. When the language allows undeclared names, an unknown one becomes a Variant
// in FProgram, not in Prog, so a name first used inside a routine is visible to the whole program
// afterwards. Its source position is that of the first use.
TtlCustomVariable* TtlILCompiler::FindVar(TtlScript* Prog, const QString& Name) {
    if (TtlCustomVariable* V = Prog->Find(Name)) return V;
    if (FNeedDeclareVars) RaiseName(SIdUndeclared, Name);
    auto* V = new TtlVariable(Name, fvtVariant, QStringLiteral("Variant"));
    V->FSourcePos = FErrorPos;
    V->FSourceUnit = FUnitName;
    FProgram->Add(Name, V);
    return V;
}

// Resolves a written type name in two steps: alias to real name, then name to type. ResolvedName,
// if given, receives the name after the alias step. A class type must also be known to the
// program, otherwise this raises.
TtlVarType TtlILCompiler::FindType(const QString& TypeName, QString* ResolvedName) {
    QString Name = TypeName;
    // An alias of the language ("int" for Integer) is replaced once.
    bool Replaced = false;
    // The aliases of the element being compiled come before those of the main root, and the first
    // hit ends both searches. While the main program itself is compiled, both entries are the same
    // element.
    for (TtlXMLItem* Types :
         {FProgRoot != nullptr ? ChildNamed(FProgRoot, "types") : nullptr, FGrammarTypes}) {
        if (Types == nullptr || Replaced) continue;
        for (int I = 0; I < Types->Count(); ++I)
            if (Types->Items(I)->Name().compare(TypeName, Qt::CaseInsensitive) == 0) {
                Name = Types->Items(I)->Prop(QStringLiteral("type"));
                Replaced = true;
                break;
            }
    }
    if (ResolvedName != nullptr) *ResolvedName = Name;
    const TtlVarType Typ = StrToVarType(Name, FProgram);
    // Called for its check alone; the class it returns is not needed here.
    if (Typ == fvtClass) FindClass(Name);
    return Typ;
}

// Raises rather than returning null, so callers use the result without a test. The lookup goes
// through FProgram, whichever routine is being compiled.
TtlClassVariable* TtlILCompiler::FindClass(const QString& Name) {
    TtlClassVariable* C = FProgram->FindClass(Name);
    if (C == nullptr) RaiseName(SUnknownType, Name);
    return C;
}

// The order of the arguments matters: the first is assigned to, the second is the value. The
// message lists their types in the same order.
void TtlILCompiler::CheckTypeCompatibility(const TtlCustomVariable* Target, const TtlCustomVariable* Source) {
    if (!AssignCompatible(Target, Source, FProgram))
        throw Exception(SIncompatibleTypes + QStringLiteral(": '") + Target->GetFullTypeName() +
                        QStringLiteral("', '") + Source->GetFullTypeName() + QStringLiteral("'"));
}

// --- program and statements ---------------------------------------------------------------------------

void TtlILCompiler::DoProgram(TtlXMLItem* Item, TtlScript* Prog) {
    TtlXMLItem* SavedRoot = FProgRoot;
    FProgRoot = Item;
    // Routine bodies and used units come back into DoProgram while an outer call is still at work.
    // The destructor gives that outer call its root back, also when an exception passes through.
    struct Restore {
        TtlILCompiler* C;
        TtlXMLItem* Root;
        ~Restore() { C->FProgRoot = Root; }
    } Guard{this, SavedRoot};
    // Routines are declared before any statement, so that a call may precede the declaration.
    DeclareRoutines(Item, Prog);
    // Routines come up a second time here, now to have their bodies compiled. Elements with no
    // statement branch, such as "types", "name" or "parameters", pass through DoStmtOf without
    // effect.
    for (int I = 0; I < Item->Count(); ++I) DoStmt(Item->Items(I), Prog, Prog->FStatement);
}

// Looks inside compound statements but not inside routines or used units, because DoProgram runs
// this again for each of those when their turn comes.
void TtlILCompiler::DeclareRoutines(TtlXMLItem* Item, TtlScript* Prog) {
    for (int I = 0; I < Item->Count(); ++I) {
        TtlXMLItem* Child = Item->Items(I);
        if (NameIs(Child, "procedure"))
            DoProc1(Child, Prog);
        else if (NameIs(Child, "function"))
            DoFunc1(Child, Prog);
        else if (NameIs(Child, "compoundstmt"))
            DeclareRoutines(Child, Prog);
    }
}

// From here on the list owns Stmt. Methods that append before their parts are compiled rely on
// DoStmt to remove and delete the statement if a part fails.
void TtlILCompiler::Append(TtlStatement* List, TtlStatement* Stmt) {
    List->Add(Stmt);
}

void TtlILCompiler::DoChildren(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    for (int I = 0; I < Item->Count(); ++I) DoStmt(Item->Items(I), Prog, List);
}

void TtlILCompiler::DoStmt(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    const QString Name = Item->Name().toLower();
    // A block or a used unit only passes its statements on; each of those guards itself.
    if (Name == u"compoundstmt" || Name == u"uses") {
        DoStmtOf(Name, Item, Prog, List);
        return;
    }
    // One element can append several statements, so the old count is the mark to return to. With 3
    // in the list, a with statement that added 2 before failing is cut back to 3.
    const int Before = List->Count();
    try {
        DoStmtOf(Name, Item, Prog, List);
    } catch (...) {
        // A statement whose parts did not compile is taken out again: it may lack its condition or
        // name a variable the failed declaration freed, and a host may run the program regardless.
        while (List->Count() > Before) {
            TtlItemList* Stmt = List->FItems.back();
            // Taken off the list before it is deleted, so the list holds no pointer to a freed
            // statement.
            List->FItems.pop_back();
            delete Stmt;
        }
        throw;
    }
}

// Name must already be lower case, since the comparisons below are exact. An unknown name falls
// through the chain and adds nothing.
void TtlILCompiler::DoStmtOf(const QString& Name, TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    ErrorPos(Item);
    const QString Pos = FErrorPos;
    // For statements that consist of nothing but their position, with no child elements to
    // compile.
    auto Simple = [&](TtlStatement* Stmt) {
        Append(List, Stmt);
        FProgram->AddCodeLine(FUnitName, Pos);
    };
    if (Name == u"assignstmt")
        DoAssign(Item, Prog, List);
    else if (Name == u"callstmt")
        DoCall(Item, Prog, List);
    else if (Name == u"ifstmt")
        DoIf(Item, Prog, List);
    else if (Name == u"casestmt")
        DoCase(Item, Prog, List);
    else if (Name == u"forstmt")
        DoFor(Item, Prog, List);
    else if (Name == u"vbforstmt")
        DoVbFor(Item, Prog, List);
    else if (Name == u"cppforstmt")
        DoCppFor(Item, Prog, List);
    else if (Name == u"whilestmt")
        DoWhile(Item, Prog, List);
    else if (Name == u"repeatstmt")
        DoRepeat(Item, Prog, List);
    else if (Name == u"trystmt")
        DoTry(Item, Prog, List);
    else if (Name == u"break")
        Simple(new TtlBreakStmt(Prog, FUnitName, Pos));
    else if (Name == u"continue")
        Simple(new TtlContinueStmt(Prog, FUnitName, Pos));
    else if (Name == u"exit")
        Simple(new TtlExitStmt(Prog, FUnitName, Pos));
    else if (Name == u"return")
        DoReturn(Item, Prog, List);
    else if (Name == u"with")
        DoWith(Item, Prog, List);
    else if (Name == u"delete")
        DoDelete(Item, Prog, List);
    else if (Name == u"compoundstmt")
        DoChildren(Item, Prog, List);
    else if (Name == u"uses")
        DoUses(Item);
    else if (Name == u"var")
        DoVar(Item, Prog, List);
    else if (Name == u"const")
        DoConst(Item, Prog);
    else if (Name == u"procedure" || Name == u"function") {
        // C-like declarations put the type before the name, so the "name" child is looked for
        // first, and the first child serves if there is none. DoFunc1 picks the name the same way,
        // so both passes meet at the same symbol.
        TtlXMLItem* NameItem = ChildNamed(Item, "name");
        if (NameItem == nullptr) NameItem = RequiredChild(Item, 0);
        TtlCustomVariable* Routine = FindVar(Prog, TextOf(NameItem));
        // The static_cast below does no check of its own, so the symbol's kind has to be settled
        // here.
        if (!Routine->Is(tlscProc)) RaiseName(SIdRedeclared, TextOf(NameItem));
        // The body goes into the routine's own script, with its own symbols and statement list.
        // Routines nested in it are declared by that call.
        DoProgram(Item, static_cast<TtlProcVariable*>(Routine)->FProgram);
    }
}

// Compiles a used unit once, into FProgram rather than the script the uses clause stands in, so
// its names belong to the whole program. Text supplied by the host's FOnGetILUnit takes the place
// of the unit's embedded elements.
void TtlILCompiler::DoUses(TtlXMLItem* Item) {
    const QString SavedUnit = FUnitName;
    // On an error the unit stays current, so that the error names it.
    struct Restore {
        TtlILCompiler* C;
        QString Unit;
        // The count on entry is compared with the count on exit, so only an exception that began
        // inside this call keeps the unit name. A plain "is there an exception" test would also
        // react to one already under way outside.
        int Exceptions = std::uncaught_exceptions();
        ~Restore() {
            if (std::uncaught_exceptions() == Exceptions) C->FUnitName = Unit;
        }
    } Guard{this, SavedUnit};
    FUnitName = Item->Prop(QStringLiteral("unit"));
    if (FUsesList.contains(FUnitName)) return;
    // Listed before it is compiled: two units that use each other would otherwise call DoUses
    // without end.
    FUsesList.append(FUnitName);
    if (FProgram->FOnGetILUnit) {
        QString UnitText;
        FProgram->FOnGetILUnit(FProgram, FUnitName, UnitText);
        if (!UnitText.isEmpty()) {
            TtlXMLDocument Unit;
            Unit.LoadFromString(UnitText);
            // The unit's tree goes away on return. Late-bound designators survive that because
            // they hold a copy of their element, not a pointer into the tree.
            DoProgram(Unit.Root(), FProgram);
            return;
        }
    }
    for (int I = 0; I < Item->Count(); ++I) DoProgram(Item->Items(I), FProgram);
}

// --- declarations -------------------------------------------------------------------------------------

void TtlILCompiler::DoConst(TtlXMLItem* Item, TtlScript* Prog) {
    TtlXMLItem* NameItem = RequiredChild(Item, 0);
    ErrorPos(NameItem);
    const QString Name = TextOf(NameItem);
    CheckIdent(Prog, Name);
    std::unique_ptr<TtlExpression> Expr(DoExpression(RequiredChild(Item, 1), Prog));
    auto V = std::make_unique<TtlVariable>(Name, Expr->FTyp, Expr->FTypeName);
    V->SetValue(Expr->GetValue());
    V->FIsReadOnly = true;
    V->FSourcePos = Item->Prop(QStringLiteral("pos"));
    V->FSourceUnit = FUnitName;
    Prog->Add(Name, V.release());
}

// One declaration can name several variables, and CreateVar is run on the whole element for each
// of them. A name is added before the next one is checked, so "a, a" in a single declaration is
// refused as a redeclaration.
void TtlILCompiler::DoVar(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    for (int I = 0; I < Item->Count(); ++I) {
        TtlXMLItem* Child = Item->Items(I);
        if (!NameIs(Child, "ident")) continue;
        ErrorPos(Child);
        const QString Name = TextOf(Child);
        CheckIdent(Prog, Name);
        TtlCustomVariable* V = CreateVar(Item, Prog, Name, List, false, false);
        Prog->Add(Name, V);
    }
}

// Builds one variable or parameter from a declaration element. A List means an ordinary variable,
// whose initial value becomes an assignment at run time; a null List means a parameter, whose
// default is evaluated now. The caller receives the object and must add it to a script, since it
// is not yet registered here.
TtlCustomVariable* TtlILCompiler::CreateVar(TtlXMLItem* Item, TtlScript* Prog, const QString& Name,
                                            TtlStatement* List, bool IsParam, bool IsVarParam) {
    // Looking at the type moves FErrorPos, so the position of the name is saved first for
    // FSourcePos and the initial assignment.
    const QString DeclPos = FErrorPos;
    QString TypeName = QStringLiteral("Variant");
    const int TypeIndex = [&] {
        for (int I = 0; I < Item->Count(); ++I)
            if (NameIs(Item->Items(I), "type")) return I;
        return -1;
    }();
    if (TypeIndex >= 0) {
        ErrorPos(Item->Items(TypeIndex));
        TypeName = TextOf(Item->Items(TypeIndex));
    }
    // A type in first place means the C-like form, where array and init belong to the name
    // directly before them. In "int a = 1, b" only a gets the 1. In "a, b: Integer = 5" the search
    // for a runs on past b, and both get the 5. A missing type (-1) counts as the second form.
    const bool TypeAfterNames = TypeIndex != 0;
    QString ResolvedTypeName;
    const TtlVarType DeclaredTyp = FindType(TypeName, &ResolvedTypeName);
    TtlVarType Typ = DeclaredTyp;
    Variant InitValue;
    // Start values by type. A class variable begins as 0, which DoDesignator reads as having no
    // object; types not listed begin as Null, which makes a later member access late-bound.
    switch (Typ) {
    case fvtInt:
    case fvtFloat:
    case fvtClass:
    case fvtInt64: InitValue = Variant(0); break;
    case fvtBool: InitValue = Variant(false); break;
    case fvtChar:
    case fvtString: InitValue = Variant(QString()); break;
    default: InitValue = Variant::Null(); break;
    }

    // The parts that belong to this name.
    TtlXMLItem* ArrayItem = nullptr;
    TtlXMLItem* InitItem = nullptr;
    int NameIndex = -1;
    for (int I = 0; I < Item->Count(); ++I)
        if (NameIs(Item->Items(I), "ident") &&
            TextOf(Item->Items(I)).compare(Name, Qt::CaseInsensitive) == 0) {
            NameIndex = I;
            break;
        }
    if (NameIndex >= 0)
        for (int I = NameIndex + 1; I < Item->Count(); ++I) {
            TtlXMLItem* Child = Item->Items(I);
            // In the C-like form the next name ends the search, so a later variable's array or
            // init is not taken for this one.
            if (!TypeAfterNames && NameIs(Child, "ident")) break;
            if (NameIs(Child, "array") && ArrayItem == nullptr) ArrayItem = Child;
            if (NameIs(Child, "init") && InitItem == nullptr) InitItem = Child;
        }

    if (List == nullptr && InitItem != nullptr) {
        // A parameter's default: evaluated now.
        std::unique_ptr<TtlExpression> Expr(DoExpression(RequiredChild(InitItem, 0), Prog));
        // The real variable does not exist yet, so a nameless one of the declared type stands in
        // as the target of the type check.
        TtlVariable Holder(QString(), Typ, TypeName);
        CheckTypeCompatibility(&Holder, Expr.get());
        InitValue = Expr->GetValue();
    }

    // Held by a unique_ptr until the end: the array bounds or the initial value may still raise,
    // and the object has no other owner until the caller adds it.
    std::unique_ptr<TtlCustomVariable> V;
    if (IsParam)
        V = std::make_unique<TtlParamItem>(Name, Typ, TypeName, InitItem != nullptr, IsVarParam);
    else if ((Typ == fvtChar || Typ == fvtString) && ArrayItem == nullptr)
        // An array of strings keeps its elements in its value, as every array does.
        V = std::make_unique<TtlStringVariable>(Name, Typ, TypeName);
    else
        V = std::make_unique<TtlVariable>(Name, Typ, TypeName);
    V->SetValue(InitValue);
    if (IsParam && InitItem != nullptr) static_cast<TtlParamItem*>(V.get())->FDefValue = InitValue;
    V->FSourcePos = DeclPos;
    V->FSourceUnit = FUnitName;
    V->FOnGetVarValue = FProgram->FOnGetVarValue;

    // Must come before the initial assignment: it changes the variable's type to array, and the
    // designator and type check below have to see that.
    if (ArrayItem != nullptr) DoArray(ArrayItem, Prog, V.get(), DeclaredTyp, TypeName);

    if (List != nullptr && InitItem != nullptr) {
        // Assigned at run time where the declaration stands.
        auto* Stmt = new TtlAssignmentStmt(Prog, FUnitName, Item->Prop(QStringLiteral("pos")));
        Append(List, Stmt);
        auto* D = new TtlDesignator(Prog);
        D->AddItem(V.get(), DeclPos);
        // D is not used after this call; what it returns takes its place.
        Stmt->FDesignator = tlSpecializeDesignator(D);
        Stmt->FExpression = DoExpression(RequiredChild(InitItem, 0), Prog);
        CheckTypeCompatibility(V.get(), Stmt->FExpression);
        Stmt->Optimize();
        FProgram->AddCodeLine(FUnitName, Item->Prop(QStringLiteral("pos")));
    }
    return V.release();
}

// Gives Var an array value and attaches a helper that describes it. Bounds holds a low and a high
// per dimension: [1..3, 5] becomes 1, 3, 0, 4, that is two dimensions of 3 and 5 elements. The
// bounds are evaluated at compile time.
void TtlILCompiler::DoArray(TtlXMLItem* Item, TtlScript* Prog, TtlCustomVariable* Var, TtlVarType ElementTyp,
                            const QString& ElementTypeName) {
    std::vector<int> Bounds;
    for (int I = 0; I < Item->Count(); ++I) {
        TtlXMLItem* Dim = Item->Items(I);
        if (!NameIs(Dim, "dim")) continue;
        ErrorPos(Dim);
        std::vector<int> Values;
        for (int J = 0; J < Dim->Count() && Values.size() < 2; ++J) {
            if (!NameIs(Dim->Items(J), "expr")) continue;
            std::unique_ptr<TtlExpression> Expr(DoExpression(Dim->Items(J), Prog));
            Values.push_back(Expr->GetValue().ToInt());
        }
        // A dimension without any expression has no size and is refused, unlike a missing list of
        // dimensions, which is filled in below.
        if (Values.empty()) Raise(SIncompatibleTypes);
        if (Values.size() == 2) {
            Bounds.push_back(Values[0]);
            Bounds.push_back(Values[1]);
        } else {
            Bounds.push_back(0);
            Bounds.push_back(Values[0] - 1);
        }
    }
    // An array declared without dimensions gets one dimension with the single index 0.
    if (Bounds.empty()) Bounds = {0, 0};
    const int Dims = static_cast<int>(Bounds.size() / 2);
    // A declaration asking for an absurd array is refused before memory runs out.
    qint64 Elements = 1;
    for (int D = 0; D < Dims; ++D) {
        // Worked out in 64 bits because the distance between two int bounds may not fit an int. A
        // high bound below the low one gives a length of zero or less, which counts as 0.
        const qint64 Len = qint64(Bounds[2 * D + 1]) - Bounds[2 * D] + 1;
        Elements *= std::max<qint64>(Len, 0);
        // Tested after every dimension, not at the end, so the product cannot overflow: it is at
        // most 67108864 (2 to the 26th) before a factor of at most 2 to the 32nd. For 10000 by
        // 10000 the product is 100000000, and the declaration is refused.
        if (Elements > 64 * 1024 * 1024) throw Exception(QStringLiteral("Array too large"));
    }
    Var->FValue = VarArrayCreate(Bounds, 12 /* varVariant */);
    auto* Helper = new TtlArrayHelper(QString(), Dims, ElementTyp, ElementTypeName);
    // Added without a name, so that Prog keeps the helper while scripts cannot refer to it.
    // DoDesignator reaches it through FRefItem when the variable is indexed.
    Prog->Add(QString(), Helper);
    Var->FRefItem = Helper;
    Var->FTyp = fvtArray;
}

// Registers a routine with its parameters but leaves its body to the later pass in DoStmtOf. The
// routine is added to Prog before its parameters are compiled, so it already has an owner if one
// of them raises.
void TtlILCompiler::AddRoutine(TtlXMLItem* Item, TtlScript* Prog, const QString& Name, TtlVarType Typ,
                               const QString& TypeName, bool IsFunc) {
    CheckIdent(Prog, Name);
    auto* Routine = new TtlProcVariable(Name, Typ, TypeName, Prog, IsFunc);
    Routine->FSourcePos = Item->Prop(QStringLiteral("pos"));
    Routine->FSourceUnit = FUnitName;
    Prog->Add(Name, Routine);
    if (TtlXMLItem* Params = ChildNamed(Item, "parameters")) DoParameters(Params, Routine);
}

void TtlILCompiler::DoProc1(TtlXMLItem* Item, TtlScript* Prog) {
    TtlXMLItem* NameItem = RequiredChild(Item, 0);
    ErrorPos(NameItem);
    // A procedure has no type of its own, so fvtInt and an empty name fill the place; the false is
    // what marks it as having no result.
    AddRoutine(Item, Prog, TextOf(NameItem), fvtInt, QString(), false);
}

// A function without a stated type returns a Variant.
void TtlILCompiler::DoFunc1(TtlXMLItem* Item, TtlScript* Prog) {
    QString TypeName = QStringLiteral("Variant");
    TtlVarType Typ = fvtVariant;
    if (TtlXMLItem* TypeItem = ChildNamed(Item, "type")) {
        ErrorPos(TypeItem);
        TypeName = TextOf(TypeItem);
        Typ = FindType(TypeName);
    }
    TtlXMLItem* NameItem = ChildNamed(Item, "name");
    if (NameItem == nullptr) NameItem = RequiredChild(Item, 0);
    ErrorPos(NameItem);
    // A C-like "void" function is registered as having no result. The name is compared as written
    // in the script, before any alias is applied.
    const bool IsFunc = TypeName.compare(QLatin1String("void"), Qt::CaseInsensitive) != 0;
    AddRoutine(Item, Prog, TextOf(NameItem), Typ, TypeName, IsFunc);
}

// A "varparams" element makes just the next group by reference. In "(var a, b: Integer; c:
// Integer)" a and b are passed by reference, and c, in a group of its own, by value.
void TtlILCompiler::DoParameters(TtlXMLItem* Item, TtlProcVariable* Routine) {
    if (!NameIs(Item, "parameters")) return;
    bool ByRef = false;
    for (int I = 0; I < Item->Count(); ++I) {
        TtlXMLItem* Child = Item->Items(I);
        if (NameIs(Child, "varparams")) {
            ByRef = true;
        } else if (NameIs(Child, "var")) {
            DoParam(Child, Routine, ByRef);
            ByRef = false;
        }
    }
}

// Within a group, a "varparam" element marks only the name that follows it, while GroupByRef holds
// for the whole group.
void TtlILCompiler::DoParam(TtlXMLItem* VarItem, TtlProcVariable* Routine, bool GroupByRef) {
    bool NextByRef = false;
    for (int I = 0; I < VarItem->Count(); ++I) {
        TtlXMLItem* Child = VarItem->Items(I);
        if (NameIs(Child, "varparam")) {
            NextByRef = true;
            continue;
        }
        if (!NameIs(Child, "ident")) continue;
        ErrorPos(Child);
        const QString Name = TextOf(Child);
        CheckIdent(Routine->FProgram, Name);
        // The null List makes CreateVar evaluate a default at once, and the true makes it build a
        // TtlParamItem, which the cast below depends on.
        TtlCustomVariable* P =
            CreateVar(VarItem, Routine->FProgram, Name, nullptr, true, GroupByRef || NextByRef);
        NextByRef = false;
        Routine->AddParam(static_cast<TtlParamItem*>(P));
    }
}

// Gives an assignment to the function's own name a message that points to Result. It runs before
// the left side is compiled, ahead of the general read-only error in DoAssign. Longer chains, such
// as F.x, are left to the normal checks.
void TtlILCompiler::CheckFunctionNameTarget(TtlXMLItem* Dsgn, TtlScript* Prog) {
    // Inside a with statement the name may be a member of the with-object.
    if (!FWithList.empty() || Dsgn->Count() != 1 || !NameIs(Dsgn->Items(0), "node")) return;
    const QString Name = TextOf(Dsgn->Items(0));
    const auto* Routine = dynamic_cast<const TtlProcVariable*>(Prog->Find(Name));
    if (Routine == nullptr || !Routine->IsFunc()) return;
    // Inside the function itself or a routine nested in it; elsewhere the name is merely read-only.
    for (const TtlScript* S = Prog; S != nullptr; S = S->Parent())
        if (S == Routine->Prog()) {
            ErrorPos(Dsgn->Items(0));
            RaiseName(SFunctionNameAssigned, Name);
        }
}

// The children are the target, an optional operator, then the value. Both sides are compiled and
// checked before a statement is created, so a failure there leaves nothing on the list. With
// Return set the target is the Result element made by DoReturn, and the answer says whether the
// statement also leaves the routine.
bool TtlILCompiler::DoAssign(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List, bool Return) {
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    if (!Return) CheckFunctionNameTarget(RequiredChild(Item, 0), Prog);
    std::unique_ptr<TtlDesignator> D(DoDesignator(RequiredChild(Item, 0), Prog, emNone));
    QString Modifier;
    int ExprIndex = 1;
    if (NameIs(RequiredChild(Item, 1), "modificator")) {
        Modifier = TextOf(Item->Items(1));
        ExprIndex = 2;
    }
    std::unique_ptr<TtlExpression> Expr(DoExpression(RequiredChild(Item, ExprIndex), Prog));
    if (D->FIsReadOnly) Raise(SLeftCantAssigned);
    CheckTypeCompatibility(D.get(), Expr.get());
    // When the script wrote no operator, Optimize may answer with one, and a compound statement
    // such as TtlAssignPlusStmt is built instead of a plain assignment. It has to run before the
    // class is chosen and while D and Expr are still held here.
    if (Modifier.isEmpty()) Modifier = Expr->Optimize(D.get()).trimmed();
    TtlAssignmentStmt* Stmt;
    if (Modifier == u"+")
        Stmt = new TtlAssignPlusStmt(Prog, FUnitName, Pos);
    else if (Modifier == u"&")
        Stmt = new TtlAssignStrCatStmt(Prog, FUnitName, Pos);
    else if (Modifier == u"-")
        Stmt = new TtlAssignMinusStmt(Prog, FUnitName, Pos);
    else if (Modifier == u"*")
        Stmt = new TtlAssignMulStmt(Prog, FUnitName, Pos);
    else if (Modifier == u"/")
        Stmt = new TtlAssignDivStmt(Prog, FUnitName, Pos);
    else if (Return)
        Stmt = new TtlReturnStmt(Prog, FUnitName, Pos);
    else
        Stmt = new TtlAssignmentStmt(Prog, FUnitName, Pos);
    Stmt->FDesignator = D.release();
    Stmt->FExpression = Expr.release();
    Append(List, Stmt);
    Stmt->Optimize();
    FProgram->AddCodeLine(FUnitName, Pos);
    // False for a return that became a compound assignment. If Optimize answers "+" for "return
    // Result + 1", a TtlAssignPlusStmt was built, which does not leave the routine, and DoReturn
    // must add the exit.
    return Return && Modifier.isEmpty();
}

void TtlILCompiler::DoCall(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    auto* Stmt = new TtlCallStmt(Prog, FUnitName, Pos);
    Append(List, Stmt);
    Stmt->FDesignator = DoDesignator(RequiredChild(Item, 0), Prog, emNone);
    // A second child is an operator applied to the target itself, so the target has to be
    // writable, just as on the left of an assignment.
    if (Item->Count() > 1) {
        Stmt->FModificator = TextOf(Item->Items(1));
        if (Stmt->FDesignator->FIsReadOnly) Raise(SLeftCantAssigned);
    }
    FProgram->AddCodeLine(FUnitName, Pos);
}

void TtlILCompiler::DoIf(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    auto* Stmt = new TtlIfStmt(Prog, FUnitName, Pos);
    Append(List, Stmt);
    Stmt->FCondition = DoExpression(RequiredChild(Item, 0), Prog);
    FProgram->AddCodeLine(FUnitName, Pos);
    // Statements of the then branch are held by Stmt itself, those of the else branch by its
    // separate FElseStmt list.
    for (int I = 1; I < Item->Count(); ++I) {
        TtlXMLItem* Child = Item->Items(I);
        if (NameIs(Child, "thenstmt"))
            DoChildren(Child, Prog, Stmt);
        else if (NameIs(Child, "elsestmt"))
            DoChildren(Child, Prog, Stmt->FElseStmt);
    }
}

// The children are the value to test, the selectors, and an optional else statement at the end.
void TtlILCompiler::DoCase(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    auto* Stmt = new TtlCaseStmt(Prog, FUnitName, Pos);
    Append(List, Stmt);
    Stmt->FCondition = DoExpression(RequiredChild(Item, 0), Prog);
    FProgram->AddCodeLine(FUnitName, Pos);
    for (int I = 1; I < Item->Count(); ++I) {
        TtlXMLItem* Child = Item->Items(I);
        if (NameIs(Child, "caseselector")) {
            // A selector is used only when it has exactly two children: the set of values and the
            // statement to run for them.
            if (Child->Count() != 2) continue;
            auto* Selector = new TtlCaseSelector(Prog, FUnitName, Child->Prop(QStringLiteral("pos")));
            Stmt->Add(Selector);
            Selector->FSetExpression = DoSet(Child->Items(0), Prog);
            DoStmt(Child->Items(1), Prog, Selector);
        } else if (I == Item->Count() - 1) {
            // A child that is not a selector counts as the else part only in last place.
            DoStmt(Child, Prog, Stmt->FElseStmt);
        }
    }
}

// Shared by DoFor and DoVbFor. The loop variable must be a variable symbol, not a parameter or
// routine, and of an integer, float or Variant type. Where undeclared names are allowed, FindVar
// creates a Variant, which passes this test.
TtlCustomVariable* TtlILCompiler::ForVariable(TtlXMLItem* Item, TtlScript* Prog) {
    TtlXMLItem* VarItem = RequiredChild(Item, 0);
    ErrorPos(VarItem);
    TtlCustomVariable* V = FindVar(Prog, TextOf(VarItem));
    const bool Numeric =
        V->FTyp == fvtInt || V->FTyp == fvtFloat || V->FTyp == fvtVariant || V->FTyp == fvtInt64;
    if (!V->Is(tlscVariable) || !Numeric) Raise(SForError);
    return V;
}

void TtlILCompiler::DoFor(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    auto* Stmt = new TtlForStmt(Prog, FUnitName, Pos);
    Append(List, Stmt);
    Stmt->FVariable = ForVariable(Item, Prog);
    auto* Begin = DoExpression(RequiredChild(Item, 1), Prog);
    // Handed to Stmt before the type check, so that the expression has an owner if the check
    // raises. The end value is treated the same way.
    Stmt->FBeginValue = Begin;
    CheckTypeCompatibility(Stmt->FVariable, Begin);
    int Index = 2;
    if (NameIs(RequiredChild(Item, Index), "downto")) {
        Stmt->FDown = true;
        ++Index;
    }
    auto* End = DoExpression(RequiredChild(Item, Index), Prog);
    Stmt->FEndValue = End;
    CheckTypeCompatibility(Stmt->FVariable, End);
    FProgram->AddCodeLine(FUnitName, Pos);
    // The body follows the end value, and "downto" shifts both by one: without it they are
    // children 2 and 3, with it 3 and 4. A loop without a body is accepted.
    if (Index + 1 < Item->Count()) DoStmt(Item->Items(Index + 1), Prog, Stmt);
}

void TtlILCompiler::DoVbFor(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    auto* Stmt = new TtlVbForStmt(Prog, FUnitName, Pos);
    Append(List, Stmt);
    Stmt->FVariable = ForVariable(Item, Prog);
    auto* Begin = DoExpression(RequiredChild(Item, 1), Prog);
    Stmt->FBeginValue = Begin;
    CheckTypeCompatibility(Stmt->FVariable, Begin);
    auto* End = DoExpression(RequiredChild(Item, 2), Prog);
    Stmt->FEndValue = End;
    CheckTypeCompatibility(Stmt->FVariable, End);
    int Index = 3;
    // The step is optional and is recognised by its element name: an "expr" in fourth place is the
    // step, anything else is the body.
    if (Index < Item->Count() && NameIs(Item->Items(Index), "expr")) {
        auto* Step = DoExpression(Item->Items(Index), Prog);
        Stmt->FStep = Step;
        CheckTypeCompatibility(Stmt->FVariable, Step);
        ++Index;
    }
    FProgram->AddCodeLine(FUnitName, Pos);
    if (Index < Item->Count()) DoStmt(Item->Items(Index), Prog, Stmt);
}

// The children stand in the order first statement, condition, second statement, body. The first
// three must be there even when empty in the script, since their places tell them apart. The two
// header statements have lists of their own, apart from the body in Stmt.
void TtlILCompiler::DoCppFor(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    auto* Stmt = new TtlCppForStmt(Prog, FUnitName, Pos);
    Append(List, Stmt);
    DoStmt(RequiredChild(Item, 0), Prog, Stmt->FFirstStmt);
    // An empty condition ("for (;;)") loops until break.
    if (NameIs(RequiredChild(Item, 1), "expr")) Stmt->FExpression = DoExpression(Item->Items(1), Prog);
    DoStmt(RequiredChild(Item, 2), Prog, Stmt->FSecondStmt);
    FProgram->AddCodeLine(FUnitName, Pos);
    if (Item->Count() > 3) DoStmt(Item->Items(3), Prog, Stmt);
}

void TtlILCompiler::DoWhile(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    auto* Stmt = new TtlWhileStmt(Prog, FUnitName, Pos);
    Append(List, Stmt);
    Stmt->FCondition = DoExpression(RequiredChild(Item, 0), Prog);
    FProgram->AddCodeLine(FUnitName, Pos);
    if (Item->Count() > 1) DoStmt(Item->Items(1), Prog, Stmt);
}

// The condition stands after the body, so it is found from the end. With two statements, the
// condition and "inverse", the count is 4: the index goes from 3 to 2, and children 0 and 1 are
// the body. For an empty element it is -1, and RequiredChild raises.
void TtlILCompiler::DoRepeat(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    auto* Stmt = new TtlRepeatStmt(Prog, FUnitName, Pos);
    Append(List, Stmt);
    int CondIndex = Item->Count() - 1;
    if (CondIndex >= 0 && NameIs(Item->Items(CondIndex), "inverse")) {
        Stmt->FInverseCondition = true;
        --CondIndex;
    }
    // The body is compiled before the condition, as in the source, so names that the body
    // introduces are known when the condition is read.
    for (int I = 0; I < CondIndex; ++I) DoStmt(Item->Items(I), Prog, Stmt);
    Stmt->FCondition = DoExpression(RequiredChild(Item, CondIndex), Prog);
    FProgram->AddCodeLine(FUnitName, Pos);
}

// The guarded statements go into Stmt. Except and finally parts share the FExceptStmt list, and
// FIsExcept tells which of the two it holds.
void TtlILCompiler::DoTry(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    auto* Stmt = new TtlTryStmt(Prog, FUnitName, Pos);
    Append(List, Stmt);
    FProgram->AddCodeLine(FUnitName, Pos);
    for (int I = 0; I < Item->Count(); ++I) {
        TtlXMLItem* Child = Item->Items(I);
        if (NameIs(Child, "exceptstmt")) {
            Stmt->FIsExcept = true;
            DoChildren(Child, Prog, Stmt->FExceptStmt);
        } else if (NameIs(Child, "finallystmt")) {
            DoChildren(Child, Prog, Stmt->FExceptStmt);
        } else {
            DoStmt(Child, Prog, Stmt);
        }
    }
}

// Handles "return" with and without a value. With one, the element is rewritten into the shape
// DoAssign expects: a target named Result in front of the expression. The new parts take the
// expression's position, so an error about Result is reported there.
void TtlILCompiler::DoReturn(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    if (Item->Count() == 1) {
        // return e  ==  Result := e; exit
        const QString ExprPos = Item->Items(0)->Prop(QStringLiteral("pos"));
        TtlXMLItem* Dsgn = Item->Add();
        Dsgn->SetName(QStringLiteral("dsgn"));
        Dsgn->SetProp(QStringLiteral("pos"), ExprPos);
        TtlXMLItem* Node = Dsgn->Add();
        Node->SetName(QStringLiteral("node"));
        Node->SetProp(QStringLiteral("text"), QStringLiteral("Result"));
        Node->SetProp(QStringLiteral("pos"), ExprPos);
        // Add put the new target last; DoAssign reads the target at index 0 and the value at index
        // 1, so it has to move to the front.
        Item->InsertItem(0, Dsgn);
        if (DoAssign(Item, Prog, List, true)) {
            // The exit is part of the assignment, at the same position.
            FProgram->AddCodeLine(FUnitName, Item->Prop(QStringLiteral("pos")));
            return;
        }
    }
    // Reached by a return without a value, and by one whose assignment does not itself leave the
    // routine.
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    Append(List, new TtlExitStmt(Prog, FUnitName, Pos));
    FProgram->AddCodeLine(FUnitName, Pos);
}

// All children but the last are objects, and the last is the body. Each object is stored in a
// hidden variable by a TtlWithStmt, and WithLookup later finds members through FWithList. In "with
// a, b do", a is already listed when b is compiled, so b may be a member of a.
void TtlILCompiler::DoWith(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    const size_t WithCount = FWithList.size();
    // Closes the with statements opened here, also after an error; entries from enclosing with
    // statements stay.
    struct Restore {
        std::vector<TWithEntry>* List;
        size_t Count;
        ~Restore() { List->resize(Count); }
    } Guard{&FWithList, WithCount};
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    for (int I = 0; I + 1 < Item->Count(); ++I) {
        std::unique_ptr<TtlDesignator> D(DoDesignator(Item->Items(I), Prog, emNone));
        if (D->FTyp != fvtClass && D->FTyp != fvtVariant) Raise(SClassRequired);
        QString Name;
        // Hidden variables stay in Prog after their statement, so numbers already taken are
        // skipped: with "_WithList_0" present, the next object becomes "_WithList_1". Open entries
        // are checked as well.
        for (int N = 0;; ++N) {
            Name = QStringLiteral("_WithList_%1").arg(N);
            bool Used = Prog->FindLocal(Name) != nullptr;
            for (const TWithEntry& E : FWithList)
                Used = Used || E.Name.compare(Name, Qt::CaseInsensitive) == 0;
            if (!Used) break;
        }
        auto* V = new TtlVariable(Name, D->FTyp, D->FTypeName);
        Prog->Add(Name, V);
        auto* Stmt = new TtlWithStmt(Prog, FUnitName, Pos);
        Stmt->FVariable = V;
        Stmt->FDesignator = D.release();
        Append(List, Stmt);
        FProgram->AddCodeLine(FUnitName, Pos);
        FWithList.push_back(TWithEntry{Name, Stmt});
    }
    // The body goes into the same list, directly after the statements that set the hidden
    // variables, and not into a TtlWithStmt.
    if (Item->Count() > 0) DoStmt(Item->Items(Item->Count() - 1), Prog, List);
}

void TtlILCompiler::DoDelete(TtlXMLItem* Item, TtlScript* Prog, TtlStatement* List) {
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    auto* Stmt = new TtlCallStmt(Prog, FUnitName, Pos);
    Append(List, Stmt);
    // Compiled as a call: emFree makes DoDesignator append TObject's Free to the chain.
    Stmt->FDesignator = DoDesignator(RequiredChild(Item, 0), Prog, emFree);
    FProgram->AddCodeLine(FUnitName, Pos);
}

// --- expressions --------------------------------------------------------------------------------------

QString TtlILCompiler::ExpressionSource(const QString& Pos, const QString& Pos1) const {
    // Positions of a used unit refer to the unit's text, which this compiler does not hold.
    if (!FUnitName.isEmpty() || FSource.isEmpty() || Pos.isEmpty() || Pos1.isEmpty()) return QString();
    QPoint From, To;
    try {
        From = tlPosToPoint(Pos);
        To = tlPosToPoint(Pos1);
    } catch (const Exception&) {
        return QString();
    }
    auto Offset = [&](const QPoint& P) -> qsizetype {
        if (P.y() < 1 || P.y() > static_cast<int>(FLineStarts.size()) || P.x() < 1) return -1;
        const qsizetype O = FLineStarts[static_cast<size_t>(P.y() - 1)] + P.x() - 1;
        return O <= FSource.size() ? O : -1;
    };
    const qsizetype A = Offset(From);
    const qsizetype B = Offset(To);
    // A failed end offset needs no test of its own: B is then -1, which is below any valid A.
    if (A < 0 || B < A) return QString();
    return FSource.mid(A, B - A);
}

// Feeds the elements to Expression in source order, operators and operands alike. A nested "expr"
// is added in line, with no grouping of its own, so grouping comes from the parenthesis operators.
void TtlILCompiler::AddExpressionItems(TtlXMLItem* Item, TtlExpression* Expression, TtlScript* Prog) {
    for (int I = 0; I < Item->Count(); ++I) {
        TtlXMLItem* Child = Item->Items(I);
        ErrorPos(Child);
        // Set before the part is added, so that a later type error can be traced to the part at
        // fault and not just to the whole expression.
        Expression->FSourcePos = FErrorPos;
        const QString Name = Child->Name().toLower();
        if (Name == u"op") {
            // Lower case, so that "AND" and "and" are the same operator to the expression.
            const QString Op = TextOf(Child).toLower();
            // A dangling operator left by an unfinished repetition of the grammar is dropped.
            if (I == Item->Count() - 1 && Op != u")") continue;
            Expression->AddOperator(Op);
        } else if (Name == u"number" || Name == u"string") {
            Expression->AddConst(ParserStringToVariant(TextOf(Child)));
        } else if (Name == u"dsgn") {
            Expression->AddDesignator(DoDesignator(Child, Prog, emNone));
        } else if (Name == u"set") {
            Expression->AddSet(DoSet(Child, Prog));
        } else if (Name == u"new") {
            // The emCreate makes DoDesignator turn the class name into a call of its Create.
            Expression->AddDesignator(DoDesignator(RequiredChild(Child, 0), Prog, emCreate));
        } else if (Name == u"expr") {
            AddExpressionItems(Child, Expression, Prog);
        }
    }
}

// Returns a finished expression that the caller owns.
TtlExpression* TtlILCompiler::DoExpression(TtlXMLItem* Item, TtlScript* Prog) {
    auto Expression = std::make_unique<TtlExpression>(FProgram);
    const QString Pos = Item->Prop(QStringLiteral("pos"));
    Expression->FSourcePos = Pos;
    AddExpressionItems(Item, Expression.get(), Prog);
    Expression->FSource = ExpressionSource(Pos, Item->Prop(QStringLiteral("pos1")));
    // The depth limit is applied before Finalize gets to work on the tree.
    if (Expression->FNode != nullptr && Expression->FNode->Depth() > TtlExpression::MaxDepth) {
        FErrorPos = Pos;
        Raise(SNestingTooDeep);
    }
    // Finalize answers with the position of a part whose types do not fit, or an empty string if
    // they do.
    const QString BadPos = Expression->Finalize();
    if (!BadPos.isEmpty()) {
        FErrorPos = BadPos;
        Raise(SIncompatibleTypes);
    }
    // The argument checks report at the expression.
    Expression->FSourcePos = Pos;
    return Expression.release();
}

// Expressions and range marks are passed on in the order they stand, since a range mark has
// meaning only through its neighbours. The caller owns the set.
TtlSetExpression* TtlILCompiler::DoSet(TtlXMLItem* Item, TtlScript* Prog) {
    auto Set = std::make_unique<TtlSetExpression>();
    for (int I = 0; I < Item->Count(); ++I) {
        TtlXMLItem* Child = Item->Items(I);
        if (NameIs(Child, "expr"))
            Set->Add(DoExpression(Child, Prog));
        else if (NameIs(Child, "range"))
            Set->AddRange();
    }
    return Set.release();
}

// --- designators --------------------------------------------------------------------------------------

bool TtlILCompiler::WithLookup(const QString& Name, TtlDesignator* Designator, TtlDesignatorItem* DItem,
                               TtlXMLItem* Item, TtlScript* Prog, bool& LateBound) {
    LateBound = false;
    // Runs backwards so that the innermost with statement is asked first: with two entries it
    // tries index 1, then 0.
    for (size_t I = FWithList.size(); I-- > 0;) {
        TtlCustomVariable* V = Prog->FindLocal(FWithList[I].Name);
        if (V == nullptr) continue;
        if (V->FTyp == fvtVariant) {
            // The with-object's class is known only at run time; a visible symbol wins.
            if (Prog->Find(Name) != nullptr) return false;
            DItem->FRef = V;
            Designator->Finalize();
            // The copy gets the hidden variable in front: Caption becomes _WithList_0.Caption.
            // When it is compiled again there are no open with statements, so the object has to be
            // part of the chain itself.
            auto* Source = new TtlXMLItem();
            Source->Assign(Item);
            TtlXMLItem* First = Source->Add();
            First->SetName(QStringLiteral("node"));
            First->SetProp(QStringLiteral("text"), V->FName);
            First->SetProp(QStringLiteral("pos"), DItem->FSourcePos);
            Source->InsertItem(0, First);
            Designator->SetLateBindingXmlSource(Source);
            Designator->FKind = dkOther;
            Designator->FRefItem = nullptr;
            LateBound = true;
            return true;
        }
        TtlClassVariable* Class = FindClass(V->FTypeName);
        TtlCustomVariable* Member = Class->Find(Name);
        // Not a member of this object, so the next enclosing with statement is asked.
        if (Member == nullptr) continue;
        // The chain becomes: hidden variable, member.
        DItem->FRef = V;
        Designator->AddItem(Member, DItem->FSourcePos);
        return true;
    }
    return false;
}

// Checks the written arguments of the chain's items and completes the missing ones from the
// parameters' defaults. With 3 parameters, 1 of them required, and 1 argument written, the loop
// adds arguments 1 and 2, and the type check covers argument 0.
void TtlILCompiler::CheckArguments(TtlDesignator* Designator) {
    for (int I = 0; I < Designator->Count(); ++I) {
        TtlDesignatorItem* DItem = Designator->Items(I);
        TtlCustomVariable* Ref = DItem->FRef;
        if (Ref == nullptr || Ref->Is(tlscDesignator)) continue;
        FErrorPos = DItem->FSourcePos;
        // Taken before defaults are added, because DItem's count grows in the loop below and the
        // type check is meant for written arguments.
        const int Args = DItem->Count();
        const int Params = Ref->Count();
        if (Args < Ref->GetNumberOfRequiredParams()) Raise(SNotEnoughParams);
        if (Args > Params) Raise(STooManyParams);
        for (int J = Args; J < Params; ++J) {
            TtlParamItem* Param = Ref->GetParam(J);
            auto* Default = new TtlExpression(FProgram);
            DItem->Add(Default);
            Default->AddConstWithType(Param->FDefValue, Param->FTyp);
            Default->Finalize();
        }
        for (int J = 0; J < Args; ++J) {
            auto* Arg = static_cast<TtlCustomVariable*>(DItem->FItems[static_cast<size_t>(J)]);
            if (Arg == nullptr) continue;
            FErrorPos = Arg->FSourcePos;
            CheckTypeCompatibility(Ref->GetParam(J), Arg);
        }
    }
}

// Walks the elements of a name chain, adding an item for a name or bracket and attaching
// expressions to the latest item as arguments. The type of the previous item decides how the next
// one is looked up. EmitOp adds a call of Create after the class name or of Free at the end. The
// caller owns the result; a late-bound one is returned early, without argument checks.
TtlDesignator* TtlILCompiler::DoDesignator(TtlXMLItem* Item, TtlScript* Prog, TtlEmitOp EmitOp) {
    auto D = std::make_unique<TtlDesignator>(Prog);
    D->FSourcePos = Item->Prop(QStringLiteral("pos"));
    // Copies the whole element, including children not yet visited, since the chain is compiled
    // from its beginning next time. It gives up D, so its result has to be returned at once.
    auto LateBind = [&]() -> TtlDesignator* {
        auto* Source = new TtlXMLItem();
        Source->Assign(Item);
        D->SetLateBindingXmlSource(Source);
        // Never read as a plain variable: the chain is resolved at its first evaluation.
        D->FKind = dkOther;
        D->FRefItem = nullptr;
        return D.release();
    };
    for (int I = 0; I < Item->Count(); ++I) {
        TtlXMLItem* Child = Item->Items(I);
        ErrorPos(Child);
        const QString Name = Child->Name().toLower();
        const QString T = TextOf(Child);
        if (Name == u"node") {
            TtlDesignatorItem* DItem = D->AddItem(nullptr, FErrorPos);
            if (D->Count() == 1) {
                bool LateBound = false;
                // Members of with objects come before ordinary symbols, except as WithLookup
                // decides for a Variant object.
                if (!WithLookup(T, D.get(), DItem, Item, Prog, LateBound)) DItem->FRef = FindVar(Prog, T);
                if (LateBound) return D.release();
                if (EmitOp == emCreate) {
                    if (!DItem->FRef->Is(tlscClass)) Raise(SClassRequired);
                    TtlCustomVariable* Create =
                        static_cast<TtlClassVariable*>(DItem->FRef)->Find(QStringLiteral("Create"));
                    if (Create == nullptr) RaiseName(SIdUndeclared, QStringLiteral("Create"));
                    // Create is appended straight after the class name, so the argument
                    // expressions that follow attach to Create and not to the class.
                    D->AddItem(Create, FErrorPos);
                }
                continue;
            }
            // The new item is already at the end of the chain, so the one it is applied to is
            // second from last.
            TtlDesignatorItem* P = D->Items(D->Count() - 2);
            TtlCustomVariable* Ref = P->FRef;
            auto* Method = dynamic_cast<TtlMethodHelper*>(Ref);
            if (Method != nullptr && Method->FIndexMethod && !P->FFlag) {
                // "[" opens the index arguments of the index property named before it.
                P->FFlag = true;
                D->Remove(DItem);
                delete DItem;
                FErrorPos = P->FSourcePos;
                if (T != u"[") Raise(SIndexRequired);
                continue;
            }
            TtlVarType K = Ref->FTyp;
            if (K == fvtVariant) {
                // A Variant has no fixed type, so the value it holds right now decides what may
                // follow: string, array or object. Null or empty leaves nothing to decide by, and
                // the chain is bound late.
                const Variant Value = CompileTimeValue(Ref);
                if (IsNullValue(Value)) {
                    D->Remove(DItem);
                    delete DItem;
                    D->Finalize();
                    return LateBind();
                }
                if (Value.IsString()) {
                    K = fvtString;
                } else if (Value.IsArray()) {
                    if (T != u"[") Raise(SIndexRequired);
                    DItem->FRef = FindVar(Prog, QStringLiteral("__ArrayHelper"));
                    continue;
                } else {
                    // Taken as an object: its class decides the members.
                    TObject* Obj = nullptr;
                    try {
                        Obj = tlObjectOf(Value);
                    } catch (const EInvalidPointer& E) {
                        // Say which variable lost its object; "Array type required" would send the
                        // user looking for a type error. A with statement's hidden variable has no
                        // name the user wrote.
                        const QString Holder = Ref->Name().startsWith(QStringLiteral("_WithList_"))
                                                   ? QStringLiteral("the with object")
                                                   : Ref->Name();
                        throw EInvalidPointer(QStringLiteral("%1: %2").arg(Holder, E.Message()));
                    } catch (const Exception&) {
                        Obj = nullptr;
                    }
                    if (Obj == nullptr) Raise(SArrayRequired);
                    K = fvtClass;
                    // The class found is written back to the symbol, because the class branch
                    // below looks the class up by this name.
                    Ref->FTypeName = Obj->ClassName();
                }
            }
            if (K == fvtString) {
                if (T != u"[") Raise(SStringError);
                DItem->FRef = FindVar(Prog, QStringLiteral("__StringHelper"));
            } else if (K == fvtClass) {
                TtlClassVariable* Class = FindClass(Ref->FTypeName);
                if (T == u"[") {
                    // An index directly on an object means its default property, whose bracket
                    // this already is. With the flag set, the next name in List[0].Name is taken
                    // as a member, not as a missing bracket.
                    DItem->FFlag = true;
                    if (Class->FDefProperty == nullptr) Raise(tlFormatMessage(SClassError, Ref->FTypeName));
                    DItem->FRef = Class->FDefProperty;
                } else {
                    DItem->FRef = Class->Find(T, false);
                    if (DItem->FRef == nullptr) {
                        const Variant Value = CompileTimeValue(Ref);
                        // A class variable without an object holds Null or, as CreateVar leaves
                        // it, 0.
                        const bool NoObject =
                            IsNullValue(Value) || (Value.IsNumeric() && Value.ToInt64() == 0);
                        if (NoObject && !FProgram->FIsRunning && FProgram->FUseClassLateBinding) {
                            // Cuts the chain back to its first item; the members are resolved from
                            // the kept copy later. This applies only while the program is not
                            // running and the script permits late binding for classes, otherwise
                            // the name is reported as undeclared.
                            while (D->Count() > 1) {
                                TtlDesignatorItem* Last = D->Items(D->Count() - 1);
                                D->Remove(Last);
                                delete Last;
                            }
                            D->Finalize();
                            D->FTyp = fvtVariant;
                            return LateBind();
                        }
                        TComponent* Owned = nullptr;
                        if (!NoObject) {
                            try {
                                // The name may be that of a component the object owns rather than
                                // a declared member. If so, it is added to the class and looked up
                                // again, so later lookups in that class find it too.
                                if (auto* Owner = dynamic_cast<TComponent*>(tlObjectOf(Value)))
                                    Owned = Owner->FindComponent(T);
                            } catch (const Exception&) {
                                Owned = nullptr;
                            }
                        }
                        if (Owned == nullptr) RaiseName(SIdUndeclared, T);
                        Class->AddComponent(Owned);
                        DItem->FRef = Class->Find(T, true);
                        if (DItem->FRef == nullptr) RaiseName(SIdUndeclared, T);
                    }
                }
            } else if (K == fvtArray) {
                // The helper that DoArray attached to the variable, which describes the dimensions
                // and the element type.
                DItem->FRef = Ref->FRefItem;
                if (DItem->FRef == nullptr) Raise(SArrayRequired);
            } else {
                Raise(SArrayRequired);
            }
        } else if (Name == u"expr") {
            if (D->Count() == 0) Raise(SVarRequired);
            // Arguments and indexes belong to the latest item in the chain, so the order of the
            // elements is what ties them to their call.
            D->Items(D->Count() - 1)->Add(DoExpression(Child, Prog));
        } else if (Name == u"addr") {
            if (Item->Count() != 2 || !NameIs(Item->Items(1), "node")) Raise(SVarRequired);
            TtlXMLItem* Node = Item->Items(1);
            // The address of a name is represented by the name itself as a string. The nameless
            // variable is added to Prog, which keeps it for as long as the program needs it.
            auto* Text = new TtlStringVariable(QString(), fvtString, QStringLiteral("String"));
            Text->SetValue(Variant(TextOf(Node)));
            Prog->Add(QString(), Text);
            D->AddItem(Text, Node->Prop(QStringLiteral("pos")));
            // The name has been used up here; going on would read it a second time, as a member of
            // the string.
            break;
        }
    }
    if (D->Count() == 0) Raise(SVarRequired);
    if (EmitOp == emFree) {
        // Free can be called only on something that is, or may turn out to be, an object.
        TtlCustomVariable* Last = D->Items(D->Count() - 1)->FRef;
        if (Last->FTyp != fvtClass && Last->FTyp != fvtVariant) Raise(SClassRequired);
        TtlCustomVariable* Free = FindClass(QStringLiteral("TObject"))->Find(QStringLiteral("Free"));
        if (Free == nullptr) RaiseName(SIdUndeclared, QStringLiteral("Free"));
        D->AddItem(Free, FErrorPos);
    }
    // Ownership passes through the call, so D must not be used below. The arguments are checked on
    // the designator that is kept.
    std::unique_ptr<TtlDesignator> Result(tlSpecializeDesignator(D.release()));
    CheckArguments(Result.get());
    return Result.release();
}

// --- TtlScript: compilation, evaluation, intermediate code ----------------------------------------------

namespace {
namespace tl_iinterpreter_il_cpp {

// The compiler's view of a script's settings.
void FillILHost(TtlScript* Script, TtlILHost& Host) {
    Host.ExtendedCharset = Script->FExtendedCharset;
    Host.IncludePath = Script->FIncludePath;
    if (Script->FOnGetUnit)
        Host.OnGetUnit = [Script](const QString& UnitName, QString& UnitText) {
            Script->FOnGetUnit(Script, UnitName, UnitText);
        };
}

// The variable that receives an evaluated expression's value.
const QString EvaluateResultName = QStringLiteral("tlEvaluateRES");

// The program text that Evaluate compiles around an expression; empty for an unknown language. The
// expression stands in a main block, not in a function: a function's own Result would hide a script's
// `result` and, in a paused routine, that routine's Result from the expression.
QString EvaluateWrapper(const QString& Language, const QString& Expression) {
    const QString& Res = EvaluateResultName;
    if (Language.compare(QLatin1String("PascalScript"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("var ") + Res + QStringLiteral(": Variant; begin ") + Res +
               QStringLiteral(" := ") + Expression + QStringLiteral(" end.");
    if (Language.compare(QLatin1String("C++Script"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Variant ") + Res + QStringLiteral("; { ") + Res + QStringLiteral(" = ") +
               Expression + QStringLiteral("; }");
    if (Language.compare(QLatin1String("BasicScript"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("dim ") + Res + QStringLiteral("\r\n") + Res + QStringLiteral(" = ") +
               Expression;
    if (Language.compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("var ") + Res + QStringLiteral("; ") + Res + QStringLiteral(" = (") +
               Expression + QStringLiteral(");");
    return QString();
}

} // namespace tl_iinterpreter_il_cpp
} // namespace

// Works in two stages: the parser turns the text into intermediate code in the script's language,
// then TtlILCompiler builds the program from it. The second stage runs only if the first
// succeeded.
bool TtlScript::Compile() {
    FErrorMsg.clear();
    TtlILHost Host;
    FillILHost(this, Host);
    TtlILParser Parser(&Host, this);
    Parser.SelectLanguage(FSyntaxType);
    const QString Text = LinesText();
    const bool Translated = Parser.MakeILScript(Text);
    // Copied before the second stage, since ParseILScript writes its own outcome to the same
    // fields.
    FErrorMsg = Host.ErrorMsg;
    FErrorPos = Host.ErrorPos;
    FErrorUnit = Host.ErrorUnit;
    if (Translated && Parser.ILScript() != nullptr) {
        TtlILCompiler Compiler(this, Parser.NeedDeclareVars(), Text);
        Compiler.ParseILScript(Parser.ILScript()->Root());
    }
    if (FErrorMsg.isEmpty()) FErrorPos.clear();
    return FErrorMsg.isEmpty();
}

// True means that the script compiled and was started; it says nothing about how the run went.
bool TtlScript::Run() {
    const bool Ok = Compile();
    if (Ok) Execute();
    return Ok;
}

// Compiles the expression as a small program of its own, placed below the running routine if there
// is one, so that the routine's names can be found through FParent. If compiling fails, the
// message is returned as the value and FEvaluteRiseError is set, so callers must check that flag
// to tell the two apart.
Variant TtlScript::Evaluate(const QString& Expression) {
    FEvaluteRiseError = false;
    Variant Result = Variant::Null();
    TtlScript* Context = FProgRunning != nullptr ? FProgRunning : this;
    auto Temp = std::make_unique<TtlScript>();
    // The bindings of the context (or of a script above it) serve the evaluation too.
    bool HasModules = false;
    for (const TtlScript* S = Context; S != nullptr && !HasModules; S = S->FParent)
        HasModules = S->FRTTIAdded;
    if (!HasModules) Temp->AddRTTI();
    Temp->FParent = Context;
    Temp->FOnGetVarValue = Context->FOnGetVarValue;
    Temp->FUseClassLateBinding = FUseClassLateBinding;

    // Takes the line event away while the expression runs and puts it back afterwards, also when
    // the evaluation throws.
    struct RestoreRunLine {
        TtlScript* S;
        TtlRunLineEvent Saved;
        ~RestoreRunLine() { S->FOnRunLine = std::move(Saved); }
    } Guard{this, std::move(FOnRunLine)};
    // A moved-from member has no promised value, so it is cleared explicitly.
    FOnRunLine = nullptr;

    Temp->FSyntaxType = FSyntaxType;
    const QString Text = EvaluateWrapper(FSyntaxType, Expression);
    // Split at the same line break that the BasicScript wrapper puts between its declaration and
    // the assignment.
    if (!Text.isEmpty()) Temp->FLines = Text.split(QStringLiteral("\r\n"));
    if (!Temp->Compile()) {
        Result = Variant(Temp->FErrorMsg);
        FEvaluteRiseError = true;
    } else if (TtlCustomVariable* Res = Temp->FindLocal(EvaluateResultName)) {
        Temp->Execute();
        Result = Res->GetValue();
    }
    return Result;
}

// Translates the text to intermediate code and writes it to Stream without building a program.
// After an error nothing is written, and the script's error fields tell why.
void TtlScript::GetILCode(TStream* Stream) {
    FErrorMsg.clear();
    TtlILHost Host;
    FillILHost(this, Host);
    TtlILParser Parser(&Host, this);
    Parser.SelectLanguage(FSyntaxType);
    const bool Translated = Parser.MakeILScript(LinesText());
    FErrorMsg = Host.ErrorMsg;
    FErrorPos = Host.ErrorPos;
    FErrorUnit = Host.ErrorUnit;
    if (Translated && FErrorMsg.isEmpty() && Parser.ILScript() != nullptr) {
        const QByteArray Bytes = Parser.ILScript()->SaveToBytes();
        Stream->Write(Bytes.constData(), Bytes.size());
    }
}

// Builds the program from intermediate code instead of text. Loading the document happens outside
// ParseILScript, so a failure there reaches the caller as an exception and not through the error
// fields.
bool TtlScript::SetILCode(TStream* Stream) {
    FErrorMsg.clear();
    // The language decides whether names must be declared.
    TtlILHost Host;
    TtlILParser Parser(&Host, this);
    Parser.SelectLanguage(FSyntaxType);
    TtlXMLDocument Document;
    Document.LoadFromStream(Stream);
    // No source text is passed, as there is none, so the expressions built here have an empty
    // FSource.
    TtlILCompiler Compiler(this, Parser.NeedDeclareVars());
    Compiler.ParseILScript(Document.Root());
    if (FErrorMsg.isEmpty()) FErrorPos.clear();
    return FErrorMsg.isEmpty();
}

} // namespace vekora
