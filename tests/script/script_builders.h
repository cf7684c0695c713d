#pragma once
// Builds run-time trees through the same calls the compiler makes: expressions from tokens in source
// order, designators link by link, statements with their parts.

#include "script/runtime/tl_iexpression.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QStringList>
#include <functional>
#include <initializer_list>
#include <vector>

using namespace vekora;

namespace sb {

using Tok = std::function<void(TtlExpression*)>;

// A constant operand.
inline Tok C(const Variant& Value) {
    return [Value](TtlExpression* E) { E->AddConst(Value); };
}
// An operator text, as the compiler passes it ("+", "div", "(", "unminus", ...).
inline Tok O(const QString& Text) {
    return [Text](TtlExpression* E) { E->AddOperator(Text); };
}
// Marks the source position of the following tokens.
inline Tok At(const QString& Pos) {
    return [Pos](TtlExpression* E) { E->FSourcePos = Pos; };
}

struct Link {
    TtlCustomVariable* Ref;
    std::vector<TtlCustomVariable*> Args = {};
};

// A designator over the links, specialised as the compiler does.
inline TtlDesignator* Dsg(TtlScript* S, std::initializer_list<Link> Links) {
    auto* D = new TtlDesignator(S);
    for (const Link& L : Links) {
        TtlDesignatorItem* Item = D->AddItem(L.Ref);
        for (TtlCustomVariable* Arg : L.Args) Item->Add(Arg);
    }
    return tlSpecializeDesignator(D);
}

// A designator operand.
inline Tok D(TtlScript* S, std::initializer_list<Link> Links) {
    std::vector<Link> Copy(Links);
    return [S, Copy](TtlExpression* E) {
        auto* Dsgn = new TtlDesignator(S);
        for (const Link& L : Copy) {
            TtlDesignatorItem* Item = Dsgn->AddItem(L.Ref);
            for (TtlCustomVariable* Arg : L.Args) Item->Add(Arg);
        }
        E->AddDesignator(tlSpecializeDesignator(Dsgn));
    };
}
inline Tok V(TtlScript* S, TtlCustomVariable* Var) {
    return D(S, {{Var}});
}

// A set constructor operand: values, with Range() between the bounds of a range.
inline Tok Set(TtlScript* S, std::vector<std::vector<Tok>> Elements) {
    return [S, Elements](TtlExpression* E) {
        auto* SetExpr = new TtlSetExpression();
        for (const auto& Element : Elements) {
            if (Element.empty()) {
                SetExpr->AddRange();
                continue;
            }
            auto* Item = new TtlExpression(S);
            for (const Tok& T : Element) T(Item);
            Item->Finalize();
            SetExpr->Add(Item);
        }
        E->AddSet(SetExpr);
    };
}
inline std::vector<Tok> Range() {
    return {};
}

// A finalized expression; the type error position (if any) goes to ErrorPos.
inline TtlExpression* E(TtlScript* S, std::initializer_list<Tok> Toks, QString* ErrorPos = nullptr) {
    auto* Expr = new TtlExpression(S);
    for (const Tok& T : Toks) T(Expr);
    const QString Err = Expr->Finalize();
    if (ErrorPos != nullptr) *ErrorPos = Err;
    return Expr;
}

// Evaluates an expression once and frees it.
inline Variant Eval(TtlScript* S, std::initializer_list<Tok> Toks) {
    std::unique_ptr<TtlExpression> Expr(E(S, Toks));
    return Expr->GetValue();
}

// An assignment with the folding the compiler applies.
inline TtlAssignmentStmt* Assign(TtlScript* S, TtlDesignator* Target, TtlExpression* Value,
                                 const QString& Pos = QString()) {
    const QString Op = Value->Optimize(Target);
    TtlAssignmentStmt* Stmt;
    if (Op == QLatin1String("+"))
        Stmt = new TtlAssignPlusStmt(S, QString(), Pos);
    else if (Op == QLatin1String("-"))
        Stmt = new TtlAssignMinusStmt(S, QString(), Pos);
    else if (Op == QLatin1String("*"))
        Stmt = new TtlAssignMulStmt(S, QString(), Pos);
    else if (Op == QLatin1String("/"))
        Stmt = new TtlAssignDivStmt(S, QString(), Pos);
    else
        Stmt = new TtlAssignmentStmt(S, QString(), Pos);
    Stmt->FDesignator = Target;
    Stmt->FExpression = Value;
    Stmt->Optimize();
    return Stmt;
}

inline TtlCallStmt* Call(TtlScript* S, TtlDesignator* Target, const QString& Pos = QString(),
                         const QString& Modificator = QString()) {
    auto* Stmt = new TtlCallStmt(S, QString(), Pos);
    Stmt->FDesignator = Target;
    Stmt->FModificator = Modificator;
    return Stmt;
}

// for Var := From to To (or downto) do, with an empty body.
inline TtlForStmt* For(TtlScript* S, TtlCustomVariable* Var, int From, int To, bool Down = false,
                       const QString& Pos = QStringLiteral("1:1")) {
    auto* Stmt = new TtlForStmt(S, QString(), Pos);
    Stmt->FVariable = Var;
    Stmt->FBeginValue = E(S, {C(From)});
    Stmt->FEndValue = E(S, {C(To)});
    Stmt->FDown = Down;
    return Stmt;
}

// A procedure that appends its argument's text to a log, so tests see the order in which things ran.
class LogProc : public TtlCustomVariable {
public:
    explicit LogProc(QStringList& ALog) : TtlCustomVariable("Log", fvtInt, QString()), Log(ALog) {
        Add(new TtlParamItem("s", fvtVariant, QString(), false, false));
        FIsReadOnly = true;
    }
    Variant GetValue() override {
        Log << GetParam(0)->FValue.ToString();
        return Variant::Null();
    }
    QStringList& Log;
};

// Adds statements to a block and returns the block.
inline TtlStatement* Block(TtlStatement* Owner, std::initializer_list<TtlStatement*> Stmts) {
    for (TtlStatement* St : Stmts) Owner->Add(St);
    return Owner;
}

} // namespace sb
