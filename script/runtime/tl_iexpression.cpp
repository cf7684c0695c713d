// Expression trees: building by priority, type computation, evaluation and assignment folding.

#include "script/runtime/tl_iexpression.h"
#include "rtl/SysUtils.h"
#include "script/runtime/tl_itools.h"
#include <algorithm>
#include <utility>
#include <vector>

namespace vekora {

namespace {
namespace tl_iexpression_cpp {

// An operand slot that a malformed tree left empty raises instead of being dereferenced.
[[noreturn, gnu::noinline]] void RaiseMissingOperand() {
    throw Exception(QStringLiteral("Missing operand in expression"));
}

// Hands back the pointer it was given, so an operand can be checked in the expression that uses
// it.
inline TtlExpressionNode* Need(TtlExpressionNode* Node) {
    if (Node == nullptr) [[unlikely]]
        RaiseMissingOperand();
    return Node;
}

struct TypeDesc {
    TtlVarType Typ;
    QString TypeName;
};

bool IsComparison(TtlOperatorType Op) {
    return Op == opGreat || Op == opLess || Op == opLessEq || Op == opGreatEq || Op == opNonEq || Op == opEq;
}

bool IsIntegerKind(TtlVarType T) {
    return T == fvtInt || T == fvtInt64;
}

// Looks at the left type alone; ComputeType asks TypesCompatible about the pair first. The
// operator "is" between classes is missing here because ComputeType accepts it before this
// function is reached.
bool OperatorAllowed(TtlVarType LeftTyp, TtlOperatorType Op) {
    switch (LeftTyp) {
    case fvtBool:
        return Op == opNonEq || Op == opEq || Op == opOr || Op == opXor || Op == opAnd || Op == opNot;
    case fvtChar:
    case fvtString: return IsComparison(Op) || Op == opPlus || Op == opIn;
    case fvtClass:
    case fvtArray: return Op == opEq || Op == opNonEq;
    default: return true;
    }
}

// The type of a tree; records the position of the first operator whose operands do not fit (left
// subtrees before right ones, children before parents). Walks with a stack of its own: a long chain of
// operators makes a tree as deep as the chain is long.
TypeDesc ComputeType(TtlExpressionNode* Root, const TtlScript* Script, QString& ErrorPos) {
    if (Root == nullptr) return {fvtVariant, QString()};
    // Unary operators leave FRight empty; such a side is described as a variant.
    const auto TypeOf = [](const TtlExpressionNode* Node) -> TypeDesc {
        return Node == nullptr ? TypeDesc{fvtVariant, QString()} : TypeDesc{Node->FTyp, Node->FTypeName};
    };
    struct Step {
        TtlExpressionNode* Node;
        bool ChildrenDone;
    };
    std::vector<Step> Pending{{Root, false}};
    while (!Pending.empty()) {
        // A copy, because the push_back calls below may move the elements of the vector.
        const Step Current = Pending.back();
        auto* OpNode = dynamic_cast<TtlOperatorNode*>(Current.Node);
        if (OpNode == nullptr) { // an operand keeps the type it was made with
            Pending.pop_back();
            continue;
        }
        if (!Current.ChildrenDone) {
            // Marked before the children are pushed, while this step is still the last element. On
            // its second visit both operands have their types.
            Pending.back().ChildrenDone = true;
            // The right child goes in first so that the left one comes out first; this order
            // decides which misfit ErrorPos reports.
            if (OpNode->FRight != nullptr) Pending.push_back({OpNode->FRight, false});
            if (OpNode->FLeft != nullptr) Pending.push_back({OpNode->FLeft, false});
            continue;
        }
        Pending.pop_back();
        const TypeDesc L = TypeOf(OpNode->FLeft);
        const TypeDesc R = TypeOf(OpNode->FRight);
        const TtlOperatorType Op = OpNode->FOp;
        // These nodes only pass on their left operand, so they take its type and are not checked.
        if (Op == opNone || Op == opLeftBracket || Op == opRightBracket) {
            OpNode->FTyp = L.Typ;
            OpNode->FTypeName = L.TypeName;
            continue;
        }
        // Lets TOrNode and TAndNode skip their right operand when the left one settles the result.
        if (L.Typ == fvtBool && R.Typ == fvtBool) OpNode->FOptimizeBool = true;
        bool Compatible;
        if (Op == opIs && L.Typ == fvtClass && R.Typ == fvtClass)
            Compatible = true;
        else
            Compatible =
                TypesCompatible(L.Typ, L.TypeName, R.Typ, R.TypeName, Script) && OperatorAllowed(L.Typ, Op);
        // The left type is the starting point and stays for an ordinary operator. The cases below
        // correct it: 1 + 2.5 becomes a float although its left side is an integer, 7 / 2 is a
        // float even with two integers, and comparisons give a boolean without a type name.
        TypeDesc Result = L;
        if (Compatible) {
            if ((L.Typ == fvtInt && R.Typ == fvtFloat) || (L.Typ == fvtFloat && R.Typ == fvtInt))
                Result.Typ = fvtFloat;
            if ((L.Typ == fvtFloat && R.Typ == fvtInt64) || (L.Typ == fvtInt64 && R.Typ == fvtFloat))
                Result.Typ = fvtFloat;
            if (Op == opDivFloat && IsIntegerKind(L.Typ) && IsIntegerKind(R.Typ)) Result.Typ = fvtFloat;
            if (IsComparison(Op) || Op == opIn || Op == opIs) Result = {fvtBool, QString()};
        } else if (ErrorPos.isEmpty()) {
            // Only the first misfit is recorded. The walk still goes on, and the node keeps its
            // left type, so the nodes above it have something to work with.
            ErrorPos = OpNode->FSourcePos;
        }
        OpNode->FTyp = Result.Typ;
        OpNode->FTypeName = Result.TypeName;
    }
    return TypeOf(Root);
}

// The designator node over the same variable as Target, or nil.
bool IsSameVariable(TtlExpressionNode* Node, const TtlCustomVariable* Target) {
    // Compares the variable objects, not their names. An empty slot gives false, since
    // dynamic_cast of a null pointer is null.
    auto* D = dynamic_cast<TtlDesignatorNode*>(Node);
    return D != nullptr && D->FDesignator->FKind == dkVariable && D->FDesignator->FRefItem == Target;
}

} // namespace tl_iexpression_cpp
} // namespace

using namespace tl_iexpression_cpp;

// --- nodes ------------------------------------------------------------------------------------------------

TtlExpressionNode::TtlExpressionNode() : TtlCustomVariable(QString(), fvtVariant, QString()) {}

// A node owns whatever sits in its two slots, so code that moves a subtree elsewhere has to empty
// the slot before deleting the old parent, as Finalize and Optimize do.
TtlExpressionNode::~TtlExpressionNode() {
    // Freed without recursion: the tree of a long chain is as deep as the chain is long. Each node is
    // deleted with its slots emptied first.
    std::vector<TtlExpressionNode*> Pending;
    const auto Take = [&Pending](TtlExpressionNode*& Slot) {
        if (Slot != nullptr) Pending.push_back(std::exchange(Slot, nullptr));
    };
    Take(FLeft);
    Take(FRight);
    while (!Pending.empty()) {
        TtlExpressionNode* Node = Pending.back();
        Pending.pop_back();
        Take(Node->FLeft);
        Take(Node->FRight);
        delete Node;
    }
}

// Counts levels of nodes, so a single node has depth 1 and a + b has depth 2. Each entry carries
// its own level, which lets the walk do without recursion on long chains.
int TtlExpressionNode::Depth() const {
    int Deepest = 0;
    std::vector<std::pair<const TtlExpressionNode*, int>> Pending{{this, 1}};
    while (!Pending.empty()) {
        const auto [Node, Level] = Pending.back();
        Pending.pop_back();
        Deepest = std::max(Deepest, Level);
        if (Node->FLeft != nullptr) Pending.push_back({Node->FLeft, Level + 1});
        if (Node->FRight != nullptr) Pending.push_back({Node->FRight, Level + 1});
    }
    return Deepest;
}

// Fills the left slot before the right one. When both are taken the node is not stored, yet its
// FParent still points here; AddOperand checks for this and takes the node into FOrphans.
void TtlExpressionNode::AddNode(TtlExpressionNode* Node) {
    if (FLeft == nullptr)
        FLeft = Node;
    else if (FRight == nullptr)
        FRight = Node;
    Node->FParent = this;
}

// Only empties the slot: the node is not deleted and its FParent is left as it was.
void TtlExpressionNode::RemoveNode(TtlExpressionNode* Node) {
    if (FLeft == Node)
        FLeft = nullptr;
    else if (FRight == Node)
        FRight = nullptr;
}

// Old is detached but not deleted, so it belongs to the caller afterwards. When Old is in neither
// slot, nothing changes, not even the parent of New.
void TtlExpressionNode::ReplaceNode(TtlExpressionNode* Old, TtlExpressionNode* New) {
    if (FLeft == Old)
        FLeft = New;
    else if (FRight == Old)
        FRight = New;
    else
        return;
    if (Old != nullptr) Old->FParent = nullptr;
    if (New != nullptr) New->FParent = this;
}

TtlOperandNode::TtlOperandNode(const Variant& AValue) {
    SetValue(AValue);
    // A constant needs no evaluation, so operators can read the stored value in place.
    FDirect = &FValue;
    FSymbolClass = tlscConstant;
    switch (AValue.Kind()) {
    case VarKind::Bool: FTyp = fvtBool; break;
    case VarKind::Double:
    case VarKind::Currency: FTyp = fvtFloat; break;
    case VarKind::Int64: FTyp = fvtInt64; break;
    case VarKind::String: FTyp = fvtString; break;
    // Kinds not listed above are typed as integers. The designator and set nodes pass a
    // placeholder 0 through here and then set FTyp and FDirect themselves.
    default: FTyp = fvtInt; break;
    }
}

// Takes ownership of the designator. For a plain variable FVar is the variable itself, otherwise
// it is the designator, so the tests of FVar against ADesignator below ask whether a plain
// variable was found.
TtlDesignatorNode::TtlDesignatorNode(TtlDesignator* ADesignator)
    : TtlOperandNode(Variant(0)), FDesignator(ADesignator),
      FVar(ADesignator->FKind == dkVariable && ADesignator->FRefItem != nullptr ? ADesignator->FRefItem
                                                                                : ADesignator) {
    FTyp = ADesignator->FTyp;
    FTypeName = ADesignator->FTypeName;
    // A parameter reads its stored value; a variable (other than a string one, whose text lives apart)
    // too unless the host gave it a value event.
    FDirect = nullptr;
    // Drops the constant mark set by the base constructor, since the value can change between
    // evaluations.
    FSymbolClass = 0;
    if (FVar != ADesignator && FVar->Is(tlscParam)) {
        FDirect = &FVar->FValue;
    } else if (FVar != ADesignator && FVar->Is(tlscVariable) && !FVar->Is(tlscStringVariable)) {
        FDirect = &FVar->FValue;
        FDirectVar = FVar;
    }
}

TtlDesignatorNode::~TtlDesignatorNode() {
    delete FDesignator;
}

TtlSetNode::TtlSetNode(TtlSetExpression* ASetExpression)
    : TtlOperandNode(Variant(0)), FSetExpression(ASetExpression) {
    FTyp = fvtVariant;
    // Without this the node would keep pointing at the placeholder 0 that the base constructor
    // stored.
    FDirect = nullptr;
    FSymbolClass = 0;
}

TtlSetNode::~TtlSetNode() {
    // The set expression was handed over at construction and is freed with its node.
    delete FSetExpression;
}

// A lower number binds tighter. AddOperator climbs from the current node while the new operator's
// number is at least that of the node above, so "(" with 6 and the root with 7 stop every ordinary
// operator. The 5 of ")" passes all operators but not its "(".
int TtlOperatorNode::Priority() const {
    switch (FOp) {
    case opNone: return 7;
    case opLeftBracket: return 6;
    case opRightBracket: return 5;
    case opGreat:
    case opLess:
    case opLessEq:
    case opGreatEq:
    case opNonEq:
    case opEq:
    case opIn:
    case opIs: return 4;
    case opPlus:
    case opMinus:
    case opOr:
    case opXor: return 3;
    case opMul:
    case opDivFloat:
    case opDivInt:
    case opMod:
    case opAnd:
    case opShl:
    case opShr: return 2;
    case opNot:
    case opUnMinus: return 1;
    }
    return 0;
}

// The name is matched without regard to case. The caller owns the new node; an unknown name gives
// nullptr, on which AddOperator does nothing.
TtlOperatorNode* tlCreateOperatorNode(const QString& Op) {
    const QString U = Op.toUpper();
    if (U == QLatin1String(" ")) return new TNoneNode();
    if (U == QLatin1String(">")) return new TGreatNode();
    if (U == QLatin1String("<")) return new TLessNode();
    if (U == QLatin1String("<=")) return new TLessEqNode();
    if (U == QLatin1String(">=")) return new TGreatEqNode();
    if (U == QLatin1String("<>")) return new TNonEqNode();
    if (U == QLatin1String("=")) return new TEqNode();
    if (U == QLatin1String("+")) {
        auto* Node = new TPlusNode();
        Node->FSumSign = 1;
        return Node;
    }
    if (U == QLatin1String("STRCAT")) return new TStrCatNode();
    if (U == QLatin1String("-")) {
        auto* Node = new TMinusNode();
        Node->FSumSign = -1;
        return Node;
    }
    if (U == QLatin1String("OR")) return new TOrNode();
    if (U == QLatin1String("XOR")) return new TXorNode();
    if (U == QLatin1String("*")) return new TMulNode();
    if (U == QLatin1String("/")) return new TDivFloatNode();
    if (U == QLatin1String("DIV")) return new TDivIntNode();
    if (U == QLatin1String("MOD")) return new TModNode();
    if (U == QLatin1String("AND")) return new TAndNode();
    if (U == QLatin1String("SHL")) return new TShlNode();
    if (U == QLatin1String("SHR")) return new TShrNode();
    if (U == QLatin1String("(")) return new TLeftBracketNode();
    if (U == QLatin1String(")")) return new TRightBracketNode();
    if (U == QLatin1String("NOT")) return new TNotNode();
    if (U == QLatin1String("UNMINUS")) return new TUnMinusNode();
    if (U == QLatin1String("IN")) return new TInNode();
    if (U == QLatin1String("IS")) return new TIsNode();
    return nullptr;
}

// --- operator values --------------------------------------------------------------------------------------

namespace {

// Two 32-bit integers with a divisor other than 0 and -1 (which take the general rules) have a quotient
// and a remainder of 32 bits: computed here without the call the general division makes.
bool PlainIntDivision(const Variant& L, const Variant& R) {
    // The divisor -1 is left out because -2147483648 divided by -1 is 2147483648, which does not
    // fit in 32 bits.
    return L.Kind() == VarKind::Int && R.Kind() == VarKind::Int && R.RawInt64() != 0 && R.RawInt64() != -1;
}

Variant IntDivValue(const Variant& L, const Variant& R) {
    // C++ division cuts towards zero, so -7 div 2 is -3; ModValue matches it with a remainder of
    // -1.
    if (PlainIntDivision(L, R)) return Variant(static_cast<int>(L.RawInt64() / R.RawInt64()));
    return VarIntDiv(L, R);
}

Variant ModValue(const Variant& L, const Variant& R) {
    if (PlainIntDivision(L, R)) return Variant(static_cast<int>(L.RawInt64() % R.RawInt64()));
    return VarMod(L, R);
}

} // namespace

// Binary operators evaluate the left operand before the right one. Operands that need no evaluation
// are read where they lie; the left one only when reading the right one cannot change it.
#define TL_BINARY_VALUE(Node, Fn)                                                                            \
    Variant Node::GetValue() {                                                                               \
        if (FLeft == nullptr || FRight == nullptr) [[unlikely]]                                              \
            RaiseMissingOperand();                                                                           \
        if (const Variant* R = FRight->Direct()) {                                                           \
            if (const Variant* L = FLeft->Direct()) return Fn(*L, *R);                                       \
            const Variant L = FLeft->GetValue();                                                             \
            return Fn(L, *R);                                                                                \
        }                                                                                                    \
        const Variant L = FLeft->GetValue();                                                                 \
        return Fn(L, FRight->GetValue());                                                                    \
    }

// Comparisons of two 32-bit integers skip the general variant comparison.
#define TL_COMPARE_VALUE(Node, CppOp, Fn)                                                                    \
    Variant Node::GetValue() {                                                                               \
        if (FLeft == nullptr || FRight == nullptr) [[unlikely]]                                              \
            RaiseMissingOperand();                                                                           \
        const auto Compare = [](const Variant& L, const Variant& R) {                                        \
            if (L.Kind() == VarKind::Int && R.Kind() == VarKind::Int)                                        \
                return Variant(L.RawInt64() CppOp R.RawInt64());                                             \
            return Fn(L, R);                                                                                 \
        };                                                                                                   \
        if (const Variant* R = FRight->Direct()) {                                                           \
            if (const Variant* L = FLeft->Direct()) return Compare(*L, *R);                                  \
            const Variant L = FLeft->GetValue();                                                             \
            return Compare(L, *R);                                                                           \
        }                                                                                                    \
        const Variant L = FLeft->GetValue();                                                                 \
        return Compare(L, FRight->GetValue());                                                               \
    }

// Each line defines one GetValue. Comparisons name the C++ operator for two 32-bit integers and
// the function for all other kinds; the rest name one function for every case. "and" and "or" are
// written out below because they may leave the right operand unevaluated, which these macros never
// do.
TL_COMPARE_VALUE(TGreatNode, >, VarGt)
TL_COMPARE_VALUE(TLessNode, <, VarLt)
TL_COMPARE_VALUE(TLessEqNode, <=, VarLe)
TL_COMPARE_VALUE(TGreatEqNode, >=, VarGe)
TL_COMPARE_VALUE(TNonEqNode, !=, VarNe)
TL_COMPARE_VALUE(TEqNode, ==, VarEq)
TL_BINARY_VALUE(TPlusNode, VarAdd)
TL_BINARY_VALUE(TMinusNode, VarSub)
TL_BINARY_VALUE(TXorNode, VarXor)
TL_BINARY_VALUE(TMulNode, VarMul)
TL_BINARY_VALUE(TDivFloatNode, VarDivide)
TL_BINARY_VALUE(TDivIntNode, IntDivValue)
TL_BINARY_VALUE(TModNode, ModValue)
TL_BINARY_VALUE(TShlNode, VarShl)
TL_BINARY_VALUE(TShrNode, VarShr)

#undef TL_BINARY_VALUE
#undef TL_COMPARE_VALUE

Variant TNoneNode::GetValue() {
    // An expression without operands evaluates to Null instead of raising.
    return FLeft != nullptr ? FLeft->GetValue() : Variant::Null();
}

Variant TLeftBracketNode::GetValue() {
    // A matching ")" makes AddOperator take the bracket node out of the tree, so this one is
    // evaluated when the bracket was left open.
    return FLeft != nullptr ? FLeft->GetValue() : Variant::Null();
}

Variant TRightBracketNode::GetValue() {
    return Variant::Null();
}

// A string on the left makes this a text join, with the right value converted to text whatever its
// kind. With any other left value it is an ordinary addition.
Variant VarStrCat(const Variant& L, const Variant& R) {
    if (L.IsString()) {
        const QString Right = R.ToString();
        // The length is checked before the joined string is built, and added in 64 bits so that
        // the sum itself cannot overflow.
        vekCheckStringLength(qint64(L.RawString().size()) + Right.size());
        return Variant(L.RawString() + Right);
    }
    return VarAdd(L, R);
}

Variant TStrCatNode::GetValue() {
    const Variant L = Need(FLeft)->GetValue();
    return VarStrCat(L, Need(FRight)->GetValue());
}

Variant TOrNode::GetValue() {
    const Variant L = Need(FLeft)->GetValue();
    // The flag comes from the operand types and IsBool from the value at hand; both must hold. A
    // true left side is then the result without evaluating the right side, so a call there does
    // not run. Otherwise both sides go to VarOr.
    if (FOptimizeBool && L.IsBool()) return L.RawBool() ? L : Need(FRight)->GetValue();
    return VarOr(L, Need(FRight)->GetValue());
}

Variant TAndNode::GetValue() {
    const Variant L = Need(FLeft)->GetValue();
    // The mirror of TOrNode: a false left side is returned at once, and after a true one the right
    // value is the result.
    if (FOptimizeBool && L.IsBool()) return L.RawBool() ? Need(FRight)->GetValue() : L;
    return VarAnd(L, Need(FRight)->GetValue());
}

Variant TNotNode::GetValue() {
    return VarNot(Need(FLeft)->GetValue());
}

Variant TUnMinusNode::GetValue() {
    return VarNeg(Need(FLeft)->GetValue());
}

Variant TInNode::GetValue() {
    const Variant L = Need(FLeft)->GetValue();
    // A set written in the script checks the value itself and is not turned into an array first;
    // any other right operand is evaluated and searched as a set array.
    if (auto* Set = dynamic_cast<TtlSetNode*>(FRight)) return Variant(Set->FSetExpression->Check(L));
    return Variant(tlValueInSetArray(L, Need(FRight)->GetValue()));
}

Variant TIsNode::GetValue() {
    const Variant L = Need(FLeft)->GetValue();
    auto* D = dynamic_cast<TtlDesignatorNode*>(FRight);
    // The right operand is never evaluated, as only the first item of its designator is needed to
    // find the class. A Null or empty left value belongs to no class and gives false, as does a
    // right side that is no designator; a missing left operand raises.
    if (D == nullptr || D->FDesignator->Count() == 0 || L.IsNull() || L.IsEmpty()) return Variant(false);
    TtlCustomVariable* Cls = D->FDesignator->Items(0)->FRef;
    return Variant(Cls != nullptr && Cls->IsClassOf(L));
}

// --- expressions ------------------------------------------------------------------------------------------

TtlCustomExpression::TtlCustomExpression() : TtlCustomVariable(QString(), fvtVariant, QString()) {
    FSymbolClass = tlscExpression;
}

// The tree starts with a placeholder root, so the first operand already has a parent to hang on.
// FNode is initialised from FCurNode, which therefore has to be declared before it in the class.
TtlExpression::TtlExpression(TtlScript* AScript)
    : FCurNode(new TNoneNode()), FNode(FCurNode), FScript(AScript) {}

TtlExpression::~TtlExpression() {
    delete FNode;
    // Orphans cannot be reached from FNode, so they are freed separately. A node must be either in
    // the tree or in an orphan's tree, or it would be deleted twice.
    for (TtlExpressionNode* Node : FOrphans) delete Node;
}

TtlExpressionNode* TtlExpression::Root() const {
    // Until Finalize removes the placeholder root, the real tree is its left child; this hides the
    // difference from SetValue.
    if (FNode != nullptr && FNode->FLeft != nullptr && dynamic_cast<TNoneNode*>(FNode) != nullptr)
        return FNode->FLeft;
    return FNode;
}

void TtlExpression::SetValue(const Variant& Value) {
    auto* D = dynamic_cast<TtlDesignatorNode*>(Root());
    // Only an expression that is a single writable designator can be assigned to. For anything
    // else, such as a + b, the value is dropped without an error.
    if (D != nullptr && !D->FDesignator->FIsReadOnly) D->FVar->SetValue(Value);
}

void TtlExpression::AddOperand(TtlExpressionNode* Node) {
    FCurNode->AddNode(Node);
    // Two operands in a row leave no slot for the second one; it stays owned all the same.
    if (FCurNode->FLeft != Node && FCurNode->FRight != Node) {
        // Clears the parent AddNode has set, so that AddOperator, climbing from this node, reaches
        // null and recognises an orphan.
        Node->FParent = nullptr;
        FOrphans.push_back(Node);
    }
    // The new node becomes current, so that a following operator can take it as its left operand.
    FCurNode = Node;
}

TtlExpressionNode* TtlExpression::AddConst(const Variant& Value) {
    auto* Node = new TtlOperandNode(Value);
    Node->FSourcePos = FSourcePos;
    AddOperand(Node);
    return Node;
}

TtlExpressionNode* TtlExpression::AddConstWithType(const Variant& Value, TtlVarType Typ) {
    auto* Node = new TtlOperandNode(Value);
    Node->FSourcePos = FSourcePos;
    // No type name is given here, so a constant of class type is stored as a variant. Any other
    // type replaces the one derived from the value.
    Node->FTyp = Typ == fvtClass ? fvtVariant : Typ;
    AddOperand(Node);
    return Node;
}

TtlExpressionNode* TtlExpression::AddDesignator(TtlDesignator* Designator) {
    // The node deletes the designator in its destructor, so the caller must not free it after this
    // call.
    auto* Node = new TtlDesignatorNode(Designator);
    Node->FSourcePos = FSourcePos;
    AddOperand(Node);
    return Node;
}

TtlExpressionNode* TtlExpression::AddSet(TtlSetExpression* SetExpression) {
    auto* Node = new TtlSetNode(SetExpression);
    Node->FSourcePos = FSourcePos;
    AddOperand(Node);
    return Node;
}

// Builds the tree while tokens arrive from left to right, with no later sorting: each operator is
// inserted above the operands that bind tighter and below the first node that does not.
void TtlExpression::AddOperator(const QString& Op) {
    TtlOperatorNode* Node = tlCreateOperatorNode(Op);
    if (Node == nullptr) return;
    Node->FSourcePos = FSourcePos;
    // These come before their operand, so they are placed like an operand themselves; the next
    // operand then lands in their left slot.
    if (Node->FOp == opLeftBracket || Node->FOp == opUnMinus || Node->FOp == opNot) {
        AddOperand(Node);
        return;
    }
    if (Node->FOp == opRightBracket) {
        // Climbs from the current node to the nearest open "(", which is the first node whose
        // number exceeds 5 unless the root comes first.
        TtlExpressionNode* Bracket = FCurNode;
        while (Bracket != nullptr && Node->Priority() >= Bracket->Priority()) Bracket = Bracket->FParent;
        // The ")" node was needed for its priority alone and never enters the tree.
        delete Node;
        auto* B = dynamic_cast<TtlOperatorNode*>(Bracket);
        if (B == nullptr || B->FOp != opLeftBracket || B->FParent == nullptr) return; // no "(" to close
        TtlExpressionNode* Parent = B->FParent;
        TtlExpressionNode* Content = B->FLeft;
        // Emptied so that deleting the bracket below does not delete its content as well.
        B->FLeft = nullptr;
        Parent->ReplaceNode(B, Content);
        if (Content == nullptr) Parent->RemoveNode(B);
        delete B;
        // A following operator is inserted above the current node without comparing priorities
        // with it. In (a + b) * c the current node is the "+", so "*" takes the whole sum as its
        // left operand.
        FCurNode = Content != nullptr ? Content : Parent;
        return;
    }
    // Nothing precedes the operator, so its left slot stays empty. In "+ a" the operand then lands
    // in that left slot, and the missing right one raises on evaluation.
    if (FCurNode == FNode) {
        FNode->AddNode(Node);
        FCurNode = Node;
        return;
    }
    TtlExpressionNode* Child = FCurNode;
    TtlExpressionNode* Insert = FCurNode->FParent;
    auto* Cur = dynamic_cast<TtlOperatorNode*>(FCurNode);
    // An operator straight after "(" goes inside the bracket and has no left operand to take over.
    if (Cur != nullptr && Cur->FOp == opLeftBracket) {
        Insert = FCurNode;
        Child = nullptr;
    }
    // Equality also climbs, which groups from the left: in a - b - c the second minus passes the
    // first and yields (a - b) - c. In a + b * c the "*" with 2 stops below the "+" with 3 and
    // takes only b.
    while (Insert != nullptr && Insert != FNode && Node->Priority() >= Insert->Priority()) {
        Child = Insert;
        Insert = Insert->FParent;
    }
    if (Insert == nullptr) {
        // An operand that was left without a place (see AddOperand): the operator takes it over.
        if (Child != nullptr) {
            auto It = std::find(FOrphans.begin(), FOrphans.end(), Child);
            // The operator replaces the orphan in the list, because the orphan becomes its child
            // and would otherwise be freed twice.
            if (It != FOrphans.end()) *It = Node;
            Node->AddNode(Child);
        } else {
            FOrphans.push_back(Node);
        }
        FCurNode = Node;
        return;
    }
    if (Child != nullptr) {
        // ReplaceNode has to come first: it clears the parent of Child, which AddNode then sets to
        // the new operator. In the opposite order Child would end up without a parent, and later
        // climbs would break off there.
        Insert->ReplaceNode(Child, Node);
        Node->AddNode(Child);
    } else {
        Insert->AddNode(Node);
    }
    FCurNode = Node;
}

// Call after the last token. It removes the placeholder root, computes the types and returns the
// position of the first operator whose operands do not fit, or an empty text. A second call finds
// no placeholder and just computes the types again.
QString TtlExpression::Finalize() {
    if (auto* None = dynamic_cast<TNoneNode*>(FNode); None != nullptr && None->FLeft != nullptr) {
        TtlExpressionNode* Left = None->FLeft;
        None->FLeft = nullptr;
        Left->FParent = nullptr;
        // With the placeholder about to be deleted, the current node must not go on pointing to
        // it.
        if (FCurNode == None) FCurNode = Left;
        delete None;
        FNode = Left;
    }
    QString ErrorPos;
    const TypeDesc T = ComputeType(FNode, FScript, ErrorPos);
    FTyp = T.Typ;
    FTypeName = T.TypeName;
    auto* D = dynamic_cast<TtlDesignatorNode*>(FNode);
    // Only a lone designator can be written to, so every operator tree or constant is read-only.
    FIsReadOnly = D == nullptr || D->FDesignator->FIsReadOnly;
    return ErrorPos;
}

// Folds an assignment to a variable that is also an operand of its own new value: for x := x + 1
// it returns "+" and the expression shrinks to 1. A single space means nothing was folded. It
// inspects FNode itself, so Finalize must have removed the placeholder root before.
QString TtlExpression::Optimize(TtlDesignator* Dsgn) {
    const QString Unchanged = QStringLiteral(" ");
    auto* Op = dynamic_cast<TtlOperatorNode*>(FNode);
    if (Dsgn == nullptr || Dsgn->FKind != dkVariable || Dsgn->FRefItem == nullptr || Op == nullptr)
        return Unchanged;
    QString Text;
    if (dynamic_cast<TStrCatNode*>(Op) != nullptr)
        Text = QStringLiteral("&"); // folded only with the target on the left: "s & x" is not "x & s"
    else if (dynamic_cast<TPlusNode*>(Op) != nullptr)
        Text = QStringLiteral("+");
    else if (Op->FOp == opMinus)
        Text = QStringLiteral("-");
    else if (Op->FOp == opMul)
        Text = QStringLiteral("*");
    else if (Op->FOp == opDivFloat)
        Text = QStringLiteral("/");
    else
        return Unchanged;
    TtlCustomVariable* Target = Dsgn->FRefItem;
    TtlExpressionNode* Keep = nullptr;
    // Only the direct left operand counts: x + a + b is stored as (x + a) + b, whose left side is
    // a sum, so it is not folded.
    if (IsSameVariable(Op->FLeft, Target) && Op->FRight != nullptr) {
        Keep = Op->FRight;
        Op->FRight = nullptr;
    } else if ((Text == QLatin1String("+") || Text == QLatin1String("*")) &&
               IsSameVariable(Op->FRight, Target) && Op->FLeft != nullptr && Target->FTyp != fvtString &&
               Target->FTyp != fvtVariant) {
        // The variable stands on the right, as in x := 2 * x, which folds to "*" with 2. This
        // holds only where the order of operands does not matter: 1 - x is not x - 1, and for
        // strings or variants a + x may differ from x + a.
        Keep = Op->FLeft;
        Op->FLeft = nullptr;
    } else {
        return Unchanged;
    }
    Keep->FParent = nullptr;
    // Frees the operator together with its designator for the target; the kept operand survives
    // because its slot was emptied above.
    delete Op;
    FNode = Keep;
    FCurNode = Keep;
    return Text;
}

TtlCustomVariable* TtlExpression::SingleItem() {
    // A designator node is also an operand node, so it must be tested first; otherwise the node
    // would be returned instead of its variable. The result stays owned by its holder, and an
    // operator at the top gives nullptr.
    if (auto* D = dynamic_cast<TtlDesignatorNode*>(FNode)) return D->FVar;
    if (auto* O = dynamic_cast<TtlOperandNode*>(FNode)) return O;
    return nullptr;
}

} // namespace vekora
