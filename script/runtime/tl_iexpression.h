#pragma once
// Expression trees. The compiler feeds operands and operator texts in source order; the tree takes its
// shape from the operator priorities as it grows (lower numbers bind tighter, equal priorities group
// to the left, brackets are operator nodes that vanish when they close).

#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

enum TtlOperatorType {
    opNone,
    opGreat,
    opLess,
    opLessEq,
    opGreatEq,
    opNonEq,
    opEq,
    opPlus,
    opMinus,
    opOr,
    opXor,
    opMul,
    opDivFloat,
    opDivInt,
    opMod,
    opAnd,
    opShl,
    opShr,
    opLeftBracket,
    opRightBracket,
    opNot,
    opUnMinus,
    opIn,
    opIs
};

class TtlExpressionNode : public TtlCustomVariable {
public:
    TtlExpressionNode();
    ~TtlExpressionNode() override;
    // Lower binds tighter.
    virtual int Priority() const = 0;
    // Levels of the subtree, this node included (counted without recursion).
    int Depth() const;
    // Fills the left slot when empty, else the right one when empty; sets the node's parent either way.
    void AddNode(TtlExpressionNode* Node);
    void RemoveNode(TtlExpressionNode* Node);
    // Puts New in the slot that holds Old (Old's parent link is cleared).
    void ReplaceNode(TtlExpressionNode* Old, TtlExpressionNode* New);

    // Where the node's value lies when reading it needs no evaluation (a constant, a plain variable or
    // parameter), else nil.
    const Variant* Direct() const {
        return FDirect != nullptr && (FDirectVar == nullptr || !FDirectVar->FOnGetVarValue) ? FDirect
                                                                                            : nullptr;
    }

    // The value of a sum or difference of two 32-bit integers read in place ("n - 1"), as the node would
    // compute it; false for another node, operand or result (which the node's evaluation then gives).
    [[gnu::always_inline]] inline bool IntSum(int& Out) const;
    bool IntSum(Variant& Out) const {
        int Sum;
        if (!IntSum(Sum)) return false;
        Out = Variant(Sum);
        return true;
    }

    TtlExpressionNode* FLeft = nullptr;
    TtlExpressionNode* FRight = nullptr;
    TtlExpressionNode* FParent = nullptr;
    // 1 for an addition node, -1 for a subtraction node, else 0.
    int FSumSign = 0;
    // Where Direct finds the value; with FDirectVar, only while that variable has no value event.
    const Variant* FDirect = nullptr;
    const TtlCustomVariable* FDirectVar = nullptr;
};

// A constant.
class TtlOperandNode : public TtlExpressionNode {
public:
    explicit TtlOperandNode(const Variant& AValue);
    int Priority() const override { return 0; }
    Variant GetValue() override { return FValue; }
};

class TtlDesignatorNode : public TtlOperandNode {
public:
    explicit TtlDesignatorNode(TtlDesignator* ADesignator);
    ~TtlDesignatorNode() override;
    Variant GetValue() override { return FVar->GetValue(); }

    TtlDesignator* FDesignator;
    TtlCustomVariable* FVar; // the variable itself for a variable designator, else the designator
};

class TtlSetNode : public TtlOperandNode {
public:
    explicit TtlSetNode(TtlSetExpression* ASetExpression);
    ~TtlSetNode() override;
    Variant GetValue() override { return FSetExpression->GetValue(); }

    TtlSetExpression* FSetExpression;
};

class TtlOperatorNode : public TtlExpressionNode {
public:
    explicit TtlOperatorNode(TtlOperatorType AOp) : FOp(AOp) {}
    int Priority() const override;

    TtlOperatorType FOp;
    bool FOptimizeInt = false;
    bool FOptimizeBool = false; // both operands Boolean: "and"/"or" short-circuit
};

#define TL_OPERATOR_NODE(Name, Op)                                                                           \
    class Name : public TtlOperatorNode {                                                                    \
    public:                                                                                                  \
        Name() : TtlOperatorNode(Op) {}                                                                      \
        Variant GetValue() override;                                                                         \
    };

// Concatenation ("&"): a string on the left takes the right side's text; otherwise it adds as "+".
Variant VarStrCat(const Variant& L, const Variant& R);

TL_OPERATOR_NODE(TNoneNode, opNone)
TL_OPERATOR_NODE(TGreatNode, opGreat)
TL_OPERATOR_NODE(TLessNode, opLess)
TL_OPERATOR_NODE(TLessEqNode, opLessEq)
TL_OPERATOR_NODE(TGreatEqNode, opGreatEq)
TL_OPERATOR_NODE(TNonEqNode, opNonEq)
TL_OPERATOR_NODE(TEqNode, opEq)
TL_OPERATOR_NODE(TPlusNode, opPlus)
TL_OPERATOR_NODE(TStrCatNode, opPlus)
TL_OPERATOR_NODE(TMinusNode, opMinus)
TL_OPERATOR_NODE(TOrNode, opOr)
TL_OPERATOR_NODE(TXorNode, opXor)
TL_OPERATOR_NODE(TMulNode, opMul)
TL_OPERATOR_NODE(TDivFloatNode, opDivFloat)
TL_OPERATOR_NODE(TDivIntNode, opDivInt)
TL_OPERATOR_NODE(TModNode, opMod)
TL_OPERATOR_NODE(TAndNode, opAnd)
TL_OPERATOR_NODE(TShlNode, opShl)
TL_OPERATOR_NODE(TShrNode, opShr)
TL_OPERATOR_NODE(TLeftBracketNode, opLeftBracket)
TL_OPERATOR_NODE(TRightBracketNode, opRightBracket)
TL_OPERATOR_NODE(TNotNode, opNot)
TL_OPERATOR_NODE(TUnMinusNode, opUnMinus)
TL_OPERATOR_NODE(TInNode, opIn)
TL_OPERATOR_NODE(TIsNode, opIs)

#undef TL_OPERATOR_NODE

class TtlCustomExpression : public TtlCustomVariable {
public:
    TtlCustomExpression();
};

class TtlExpression : public TtlCustomExpression {
public:
    // Evaluation recurses once per level of the tree; deeper expressions are refused when compiled.
    static constexpr int MaxDepth = 4096;

    explicit TtlExpression(TtlScript* AScript);
    ~TtlExpression() override;

    Variant GetValue() override { return FNode != nullptr ? FNode->GetValue() : Variant::Null(); }
    // Assigns through the designator when the expression is a single writable designator.
    void SetValue(const Variant& Value) override;

    TtlExpressionNode* AddConst(const Variant& Value);
    TtlExpressionNode* AddConstWithType(const Variant& Value, TtlVarType Typ);
    TtlExpressionNode* AddDesignator(TtlDesignator* Designator);
    TtlExpressionNode* AddSet(TtlSetExpression* SetExpression);
    void AddOperand(TtlExpressionNode* Node);
    // Adds the operator of that text (compared without regard to case); an unknown text adds nothing.
    void AddOperator(const QString& Op);
    // Computes the type; returns the position of the first operator whose operands do not fit, or ''.
    QString Finalize();
    // Folds x := x op e (and x := e op x for + and *) into its compound form; returns "+", "-", "*",
    // "/" (or "&" for concatenation) when folded and " " otherwise.
    QString Optimize(TtlDesignator* Dsgn);
    // What an assignment may read instead of the tree: the variable, designator or constant it consists
    // of, or nil.
    TtlCustomVariable* SingleItem();
    const QString& Source() const { return FSource; }
    void SetSource(const QString& Value) { FSource = Value; }

    TtlExpressionNode* FCurNode;
    TtlExpressionNode* FNode;
    TtlScript* FScript;
    QString FSource;

private:
    TtlExpressionNode* Root() const;
    // Operands that malformed input left without a slot in the tree; freed with the expression.
    std::vector<TtlExpressionNode*> FOrphans;
};

inline bool TtlExpressionNode::IntSum(int& Out) const {
    if (FSumSign == 0 || FLeft == nullptr || FRight == nullptr) return false;
    const Variant* L = FLeft->Direct();
    const Variant* R = FRight->Direct();
    if (L == nullptr || R == nullptr || L->Kind() != VarKind::Int || R->Kind() != VarKind::Int) return false;
    const qint64 Sum = L->RawInt64() + FSumSign * R->RawInt64();
    if (Sum < INT32_MIN || Sum > INT32_MAX) return false;
    Out = static_cast<int>(Sum);
    return true;
}

// A new operator node for an operator text (compared without regard to case), or nil.
TtlOperatorNode* tlCreateOperatorNode(const QString& Op);

} // namespace vekora
