// Designators (name chains), the array and string helpers, and set constructors.

#include "script/runtime/tl_iexpression.h"
#include "script/runtime/tl_iinterpreter.h"
#include "script/runtime/tl_xml.h"
#include <QtCore/QVarLengthArray>
#include <cstring>
#include <new>
#include <typeinfo>

namespace vekora {

TtlLateBindingResolver tlLateBindingResolver = nullptr;

namespace {
namespace tl_iinterpreter_designators_cpp {

// An error raised again by a late binding that failed before: same class name, same message.
class ELateBindingError : public Exception {
public:
    ELateBindingError(const QString& AClassName, const QString& AMessage)
        : Exception(AMessage), FClassName(AClassName) {}
    QString ClassName() const override { return FClassName; }

private:
    QString FClassName;
};

// The 0-based offset of a 1-based character position; raises EtlRangeError outside the text.
qsizetype CharOffset(const QString& Text, const Variant& Position) {
    const qint64 Pos = Position.ToInt64();
    if (Pos < 1 || Pos > Text.size())
        throw EtlRangeError(QStringLiteral("String index %1 out of range 1..%2").arg(Pos).arg(Text.size()));
    return static_cast<qsizetype>(Pos - 1);
}

QChar FirstChar(const Variant& Value) {
    const QString Text = Value.ToString();
    if (Text.isEmpty()) throw EConvertError(QStringLiteral("Cannot assign an empty string to a character"));
    return Text.at(0);
}

// The element indexes held by an array helper's parameters, for an array of Dims dimensions.
// Returns false when the array has no supported dimension count or the helper too few parameters.
bool ArrayHelperIndexes(const TtlArrayHelper* Helper, int Dims, int* Indexes) {
    if (Dims < 1 || Dims > 3 || Helper->Count() < Dims) return false;
    for (int I = 0; I < Dims; ++I) Indexes[I] = static_cast<TtlParamItem*>(Helper->FItems[I])->FValue.ToInt();
    return true;
}

// An array index as the helper reads it (ToInt); a 64-bit integer in range needs no conversion call.
inline int IndexOf(const Variant& V) {
    if ((V.Kind() == VarKind::Int || V.Kind() == VarKind::Int64) && V.RawInt64() >= INT32_MIN &&
        V.RawInt64() <= INT32_MAX)
        return int(V.RawInt64());
    return V.ToInt();
}

// The index an expression gives, without copying a value read in place.
inline int IndexValue(TtlCustomVariable* Arg) {
    if (Arg->Is(tlscExpression)) {
        if (TtlExpressionNode* Node = static_cast<TtlExpression*>(Arg)->FNode) {
            if (const Variant* Direct = Node->Direct()) return IndexOf(*Direct);
            if (int Sum; Node->IntSum(Sum)) return Sum;
            return IndexOf(Node->GetValue());
        }
    }
    return IndexOf(Arg->GetValue());
}

// The value of an argument: an expression is evaluated through its tree directly; a constant, variable
// or parameter is read where it lies.
inline Variant ArgumentValue(TtlCustomVariable* Arg) {
    if (Arg->Is(tlscExpression)) {
        if (TtlExpressionNode* Node = static_cast<TtlExpression*>(Arg)->FNode) {
            if (const Variant* Direct = Node->Direct()) return *Direct;
            if (Variant Sum; Node->IntSum(Sum)) return Sum;
            return Node->GetValue();
        }
    }
    return Arg->GetValue();
}

// Whether the parameter holds the very string the argument reads in place (the same name passed again,
// as Get('Line') is for every record): assigning it again would change nothing.
inline bool HoldsSameText(const Variant& Param, TtlCustomVariable* Arg) {
    if (!Param.IsString() || !Arg->Is(tlscExpression)) return false;
    const TtlExpressionNode* Node = static_cast<TtlExpression*>(Arg)->FNode;
    const Variant* Direct = Node != nullptr ? Node->Direct() : nullptr;
    return Direct != nullptr && Direct->IsString() && Direct->RawString().isSharedWith(Param.RawString());
}

// Stores the argument values of a designator item in the parameters of its symbol. All values are
// computed before the first parameter changes, so an argument never sees another one's assignment.
void AssignArguments(TtlCustomVariable* Ref, TtlDesignatorItem* Item) {
    const size_t ParamCount = Ref->FItems.size();
    const size_t ArgCount = Item->FItems.size();
    const auto ValueOf = [&](size_t J) -> Variant {
        auto* Arg = J < ArgCount ? static_cast<TtlCustomVariable*>(Item->FItems[J]) : nullptr;
        if (Arg == nullptr) return static_cast<TtlParamItem*>(Ref->FItems[J])->FDefValue;
        if (Ref->FIsMacro) {
            // A macro routine receives the text of each argument.
            auto* Expr = dynamic_cast<TtlExpression*>(Arg);
            return Variant(Expr != nullptr ? Expr->FSource : QString());
        }
        return ArgumentValue(Arg);
    };
    // One argument has no other to be seen by.
    if (ParamCount == 1) {
        static_cast<TtlCustomVariable*>(Ref->FItems[0])->SetValue(ValueOf(0));
        return;
    }
    QVarLengthArray<Variant, 8> Values;
    Values.reserve(static_cast<qsizetype>(ParamCount));
    for (size_t J = 0; J < ParamCount; ++J) Values.append(ValueOf(J));
    for (size_t J = 0; J < ParamCount; ++J)
        static_cast<TtlCustomVariable*>(Ref->FItems[J])->SetValue(Values[static_cast<qsizetype>(J)]);
}

// AssignArguments for a script routine: its parameters take the values as they are.
void AssignProcArguments(TtlProcVariable* Proc, TtlDesignatorItem* Item) {
    const size_t ParamCount = Proc->FItems.size();
    const size_t ArgCount = Item->FItems.size();
    const auto ValueOf = [&](size_t J) -> Variant {
        auto* Arg = J < ArgCount ? static_cast<TtlCustomVariable*>(Item->FItems[J]) : nullptr;
        if (Arg == nullptr) return static_cast<TtlParamItem*>(Proc->FItems[J])->FDefValue;
        return ArgumentValue(Arg);
    };
    const auto Store = [&](size_t J, Variant&& Value) {
        auto* Param = static_cast<TtlCustomVariable*>(Proc->FItems[J]);
        if (!Param->Is(tlscParam))
            Param->SetValue(Value);
        else if (!Param->FIsReadOnly)
            tlAssignValue(Param->FValue, std::move(Value));
    };
    if (ParamCount == 1) {
        Store(0, ValueOf(0));
        return;
    }
    QVarLengthArray<Variant, 8> Values;
    Values.reserve(static_cast<qsizetype>(ParamCount));
    for (size_t J = 0; J < ParamCount; ++J) Values.append(ValueOf(J));
    for (size_t J = 0; J < ParamCount; ++J) Store(J, std::move(Values[static_cast<qsizetype>(J)]));
}

void WriteBackVarParams(TtlCustomVariable* Ref, TtlDesignatorItem* Item) {
    const size_t Count = std::min(Ref->FItems.size(), Item->FItems.size());
    for (size_t J = 0; J < Count; ++J) {
        auto* Param = static_cast<TtlParamItem*>(Ref->FItems[J]);
        if (Param->FIsVarParam && Item->FItems[J] != nullptr)
            static_cast<TtlCustomVariable*>(Item->FItems[J])->SetValue(Param->GetValue());
    }
}

// Restores the locals of a recursive activation when the walk leaves a link, also on an exception.
struct LocalsGuard {
    TtlProcVariable* Proc;
    int Index;
    TtlDesignatorItem* Item;
    ~LocalsGuard() {
        if (Index >= 0) Proc->RestoreLocalVariables(Index, false, Item);
    }
};

// The saved values of a recursive activation on the stack of the call that saves them; they are put
// back when the call ends, also when it raises. Values are moved by their bytes (a variant's text or
// array holds no pointer into itself), so saving copies and putting back destroys nothing twice.
class StackFrame {
public:
    static constexpr size_t MaxSlots = 8;
    explicit StackFrame(TtlProcVariable* AProc)
        : FProc(AProc), FSlots(AProc->FrameValueSlots()), FCount(AProc->FrameSize()) {
        // Locals of the loops, so that the stores of the copies do not make them read again.
        Variant* const* Slots = FSlots;
        Variant* To = Saved(0);
        for (Variant* const* End = Slots + FCount; Slots != End; ++Slots, ++To) {
            // A plain value was mostly just stored by its fields (an argument, Result): it is read back
            // by its fields too, as a read wider than those stores would wait for them.
            new (To) Variant(**Slots);
        }
        ++FProc->FStackFrames;
    }
    ~StackFrame() {
        Variant* const* Slots = FSlots;
        const Variant* From = Saved(0);
        for (Variant* const* End = Slots + FCount; Slots != End; ++Slots, ++From) {
            (*Slots)->~Variant();
            std::memcpy(static_cast<void*>(*Slots), static_cast<const void*>(From), sizeof(Variant));
        }
        --FProc->FStackFrames;
    }
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;

private:
    Variant* Saved(size_t I) { return reinterpret_cast<Variant*>(FBytes) + I; }

    TtlProcVariable* FProc;
    Variant* const* FSlots;
    size_t FCount;
    alignas(Variant) unsigned char FBytes[MaxSlots * sizeof(Variant)];
};

// A value that never needs evaluating: a constant's or a parameter's (neither has a value event).
const Variant* AlwaysDirect(const TtlExpressionNode* Node) {
    return Node != nullptr && Node->FDirectVar == nullptr ? Node->FDirect : nullptr;
}

} // namespace tl_iinterpreter_designators_cpp
} // namespace

using namespace tl_iinterpreter_designators_cpp;

// --- array and string helpers -------------------------------------------------------------------------

Variant TtlArrayHelper::GetValue() {
    if (FParentRef == nullptr) return Variant::Null();
    const Variant& Arr = FParentRef->FValue;
    int Indexes[3];
    if (!ArrayHelperIndexes(this, Arr.ArrayDimCount(), Indexes)) return Variant::Null();
    return Arr.GetElement(Indexes, Arr.ArrayDimCount());
}

void TtlArrayHelper::SetValue(const Variant& Value) {
    if (FParentRef == nullptr) return;
    Variant& Arr = FParentRef->FValue;
    int Indexes[3];
    if (!ArrayHelperIndexes(this, Arr.ArrayDimCount(), Indexes)) return;
    Arr.SetElement(Indexes, Arr.ArrayDimCount(), Value);
}

TtlStringHelper::TtlStringHelper() : TtlCustomHelper(QStringLiteral("__StringHelper"), fvtChar, QString()) {
    Add(new TtlParamItem(QString(), fvtInt, QString(), false, false));
}

Variant TtlStringHelper::GetValue() {
    const QString Text = FParentValue.ToString();
    return Variant(QString(Text.at(CharOffset(Text, GetParam(0)->FValue))));
}

void TtlStringHelper::SetValue(const Variant& Value) {
    QString Text = FParentValue.ToString();
    const qsizetype Offset = CharOffset(Text, GetParam(0)->FValue);
    Text[Offset] = FirstChar(Value);
    if (FParentRef != nullptr) FParentRef->SetValue(Variant(std::move(Text)));
}

// --- TtlDesignator ----------------------------------------------------------------------------------------

TtlDesignator::TtlDesignator(TtlScript* AProgram)
    : TtlCustomVariable(QString(), fvtInt, QString()), FProgram(AProgram) {
    FSymbolClass = tlscDesignator;
    FMainProg = AProgram;
    for (TtlScript* S = AProgram; S != nullptr; S = S->FParent)
        if (S->FMainProg) {
            FMainProg = S;
            break;
        }
    if (FProgram != nullptr && FMainProg != nullptr)
        FProgram->FUseClassLateBinding = FMainProg->FUseClassLateBinding;
}

TtlDesignator::~TtlDesignator() = default;

void TtlDesignator::SetLateBindingXmlSource(TtlXMLItem* Source) {
    FLateBindingXmlSource.reset(Source);
}

TtlDesignatorItem* TtlDesignator::AddItem(TtlCustomVariable* Ref, const QString& SourcePos) {
    auto* Item = new TtlDesignatorItem();
    Item->FRef = Ref;
    Item->FSourcePos = SourcePos;
    Add(Item);
    return Item;
}

void TtlDesignator::Borrow(TtlDesignator* Other) {
    FItems.swap(Other->FItems);
    FKind = Other->FKind;
    FRef1 = Other->FRef1;
    FRef2 = Other->FRef2;
    FTyp = Other->FTyp;
    FTypeName = Other->FTypeName;
    FIsReadOnly = Other->FIsReadOnly;
    FRefItem = Other->FRefItem;
}

void TtlDesignator::Finalize() {
    const size_t N = FItems.size();
    FKind = dkOther;
    if (N == 0) return;
    TtlCustomVariable* Last = Items(static_cast<int>(N) - 1)->FRef;
    TtlCustomVariable* First = Items(0)->FRef;
    if (Last == nullptr || First == nullptr) return;
    FTyp = Last->FTyp;
    FTypeName = Last->FTypeName;
    if (FTyp == fvtConstructor) {
        // A constructor call yields an object of the class named before it.
        FTyp = fvtClass;
        TtlCustomVariable* Cls = N >= 2 ? Items(static_cast<int>(N) - 2)->FRef : nullptr;
        FTypeName = Cls != nullptr ? Cls->FTypeName : QString();
    }
    FIsReadOnly = Last->FIsReadOnly;
    // A parameter read or written by its name alone is a variable too: routines read their parameters
    // on every call, and the general walk costs several times a plain read.
    const bool PlainParam = First->Is(tlscParam) && First->FItems.empty() && Items(0)->Count() == 0;
    if (N == 1 && (First->Is(tlscVariable) || PlainParam)) {
        FKind = dkVariable;
        FRefItem = First;
    } else if (N == 2 && First->Is(tlscStringVariable) && Items(1)->Count() > 0 &&
               Items(1)->FItems[0] != nullptr) {
        FKind = dkStringArray;
        FRefItem = First;
        FRef1 = Items(1)->Items(0);
    } else if (N == 2 && First->Is(tlscVariable) && First->FTyp == fvtArray && First->FRefItem != nullptr &&
               First->FRefItem->Is(tlscHelper)) {
        FKind = dkArray;
        FRefItem = First;
        FRef1 = First->FRefItem;
        FRef2 = Items(1);
    }
}

void TtlDesignator::CheckLateBinding() {
    if (FLateBindingFailed) throw ELateBindingError(FLateBindingErrorClass, FLateBindingError);
    if (!FLateBindingXmlSource) return;
    // The saved IL goes away whatever happens: a failed resolution is not tried again.
    std::unique_ptr<TtlXMLItem> Source = std::move(FLateBindingXmlSource);
    try {
        if (tlLateBindingResolver == nullptr)
            throw Exception(
                QStringLiteral("The compiler needed to resolve this name at run time is missing"));
        std::unique_ptr<TtlDesignator> Resolved(tlLateBindingResolver(FProgram, Source.get()));
        if (!Resolved) throw Exception(QStringLiteral("The name could not be resolved at run time"));
        Borrow(Resolved.get());
    } catch (const Exception& E) {
        FLateBindingFailed = true;
        FLateBindingErrorClass = E.ClassName();
        FLateBindingError = E.Message();
        throw;
    }
}

Variant TtlDesignator::GetValue() {
    return Walk(nullptr);
}

void TtlDesignator::SetValue(const Variant& Value) {
    Walk(&Value);
}

Variant TtlDesignator::Walk(const Variant* AssignedValue) {
    if (FLateBindingXmlSource || FLateBindingFailed) [[unlikely]]
        CheckLateBinding();
    Variant Current = Variant::Null();
    TtlCustomVariable* Prev = nullptr;
    const size_t N = FItems.size();
    for (size_t I = 0; I < N; ++I) {
        auto* Item = static_cast<TtlDesignatorItem*>(FItems[I]);
        TtlCustomVariable* Ref = Item->FRef;
        if (Ref == nullptr) throw Exception(QStringLiteral("Invalid name chain"));
        const bool Last = I + 1 == N;
        if (Ref->Is(tlscDesignator)) {
            Prev = Ref;
            Current = Ref->GetValue();
            continue;
        }
        TtlProcVariable* Proc = Ref->Is(tlscProc) ? static_cast<TtlProcVariable*>(Ref) : nullptr;
        LocalsGuard Locals{Proc, (Proc != nullptr && Proc->FExecuting) ? Proc->SaveLocalVariables() : -1,
                           Item};
        const bool HasParams = !Ref->FItems.empty();
        if (HasParams) AssignArguments(Ref, Item);
        if (Ref->Is(tlscHelper)) {
            auto* Helper = static_cast<TtlCustomHelper*>(Ref);
            Helper->FParentRef = Prev;
            Helper->FParentValue = Current;
            Helper->FProgram = FProgram;
        }
        Prev = Ref;
        if (AssignedValue != nullptr && Last) {
            Ref->SetValue(*AssignedValue);
        } else {
            Ref->FNeedResult = Last ? FNeedResult : true;
            Current = Ref->GetValue();
        }
        if (HasParams) WriteBackVarParams(Ref, Item);
    }
    return Current;
}

// --- specialised designators ------------------------------------------------------------------------------

Variant TtlStringDesignator::GetValue() {
    auto* Var = static_cast<TtlStringVariable*>(FRefItem);
    const Variant Pos = FRef1->GetValue();
    if (!Var->FOnGetVarValue) return Variant(QString(Var->FStr.at(CharOffset(Var->FStr, Pos))));
    const QString Text = Var->GetValue().ToString();
    return Variant(QString(Text.at(CharOffset(Text, Pos))));
}

void TtlStringDesignator::SetValue(const Variant& Value) {
    auto* Var = static_cast<TtlStringVariable*>(FRefItem);
    const Variant Pos = FRef1->GetValue();
    const QChar Ch = FirstChar(Value);
    Var->FStr[CharOffset(Var->FStr, Pos)] = Ch;
}

void TtlArrayDesignator::PrepareHelper() {
    auto* Helper = static_cast<TtlCustomHelper*>(FRef1);
    Helper->FParentRef = FRefItem;
    const size_t Count = std::min(FRef2->FItems.size(), Helper->FItems.size());
    for (size_t J = 0; J < Count; ++J) {
        auto* Index = static_cast<TtlCustomVariable*>(FRef2->FItems[J]);
        if (Index != nullptr) static_cast<TtlCustomVariable*>(Helper->FItems[J])->SetValue(Index->GetValue());
    }
}

int TtlArrayDesignator::ReadIndexes(int* Indexes) {
    const size_t Count = FRef2->FItems.size();
    if (Count < 1 || Count > 3 || Count != FRef1->FItems.size()) return 0;
    for (size_t J = 0; J < Count; ++J)
        if (FRef2->FItems[J] == nullptr) return 0;
    for (size_t J = 0; J < Count; ++J)
        Indexes[J] = IndexValue(static_cast<TtlCustomVariable*>(FRef2->FItems[J]));
    return int(Count);
}

void TtlArrayDesignator::HandIndexesToHelper(const int* Indexes, int Count) {
    auto* Helper = static_cast<TtlCustomHelper*>(FRef1);
    Helper->FParentRef = FRefItem;
    for (int J = 0; J < Count; ++J)
        static_cast<TtlCustomVariable*>(Helper->FItems[size_t(J)])->FValue = Variant(Indexes[J]);
}

Variant TtlArrayDesignator::GetValue() {
    // An index for each dimension: the element is read where it lies, without the helper's calls.
    int Indexes[3];
    if (const int Count = ReadIndexes(Indexes); Count > 0) {
        if (const Variant* Element = FRefItem->FValue.FindElement(Indexes, Count)) return *Element;
        // Not such an array, or an index outside it: the helper's way, with its errors.
        HandIndexesToHelper(Indexes, Count);
        return FRef1->GetValue();
    }
    PrepareHelper();
    return FRef1->GetValue();
}

void TtlArrayDesignator::SetValue(const Variant& Value) {
    int Indexes[3];
    if (const int Count = ReadIndexes(Indexes); Count > 0) {
        if (Variant* Element = FRefItem->FValue.FindOwnVariantElement(Indexes, Count)) {
            *Element = Value;
            return;
        }
        HandIndexesToHelper(Indexes, Count);
        FRef1->SetValue(Value);
        return;
    }
    PrepareHelper();
    FRef1->SetValue(Value);
}

void TtlProcCallDesignator::PlanQuickCall(TtlDesignatorItem* Item, TtlProcVariable* Proc) {
    FQuick = TQuickCall();
    const bool HasParams = !Proc->FItems.empty();
    const bool OnStack = !(HasParams && Proc->HasVarParams()) && Proc->PlainFrame() &&
                         Proc->FrameSize() <= StackFrame::MaxSlots;
    // Slots left unresolved (a frame saved before the table changed) are planned again next time.
    if (!Proc->FrameSlotsCurrent()) return;
    FQuick.For = Item;
    FQuick.Version = Proc->FProgram->FTableVersion;
    FQuick.ParamCount = Proc->FItems.size();
    FQuick.OnStack = OnStack;
    if (Proc->FItems.size() != 1 || Item->FItems.size() != 1) return;
    auto* Param = static_cast<TtlCustomVariable*>(Proc->FItems[0]);
    auto* Arg = static_cast<TtlCustomVariable*>(Item->FItems[0]);
    if (Arg == nullptr || !Param->Is(tlscParam) || !Arg->Is(tlscExpression)) return;
    const TtlExpressionNode* Node = static_cast<TtlExpression*>(Arg)->FNode;
    if (Node == nullptr || Node->FSumSign == 0) return;
    const Variant* Left = AlwaysDirect(Node->FLeft);
    const Variant* Right = AlwaysDirect(Node->FRight);
    if (Left == nullptr || Right == nullptr) return;
    FQuick.ArgLeft = Left;
    FQuick.ArgRight = Right;
    FQuick.ArgSign = Node->FSumSign;
    FQuick.Param = Param;
}

inline bool TtlProcCallDesignator::StoreQuickArgument() const {
    const Variant* L = FQuick.ArgLeft;
    if (L == nullptr) return false;
    const Variant* R = FQuick.ArgRight;
    TtlCustomVariable* Param = FQuick.Param;
    if (L->Kind() != VarKind::Int || R->Kind() != VarKind::Int || Param->FIsReadOnly ||
        !tlPlainValue(Param->FValue))
        return false;
    // The sum as the node computes it; one that leaves 32 bits takes the node's own way.
    const qint64 Sum = L->RawInt64() + FQuick.ArgSign * R->RawInt64();
    if (Sum < INT32_MIN || Sum > INT32_MAX) return false;
    new (&Param->FValue) Variant(static_cast<int>(Sum)); // the plain value it replaces holds nothing to free
    return true;
}

Variant TtlProcCallDesignator::GetValue() {
    if (FLateBindingXmlSource || FLateBindingFailed) [[unlikely]]
        return TtlDesignator::GetValue();
    auto* Item = static_cast<TtlDesignatorItem*>(FItems[0]);
    auto* Proc = static_cast<TtlProcVariable*>(Item->FRef);
    const bool HasParams = !Proc->FItems.empty();
    if (Proc->FExecuting) {
        if (FQuick.For != Item || FQuick.Version != Proc->FProgram->FTableVersion ||
            FQuick.ParamCount != Proc->FItems.size()) [[unlikely]]
            PlanQuickCall(Item, Proc);
        if (FQuick.OnStack) {
            // A recursive call of a routine whose frame holds a few plain values and which returns
            // nothing through its parameters: the frame is kept here.
            StackFrame Frame(Proc);
            if (HasParams && !StoreQuickArgument()) AssignProcArguments(Proc, Item);
            Proc->FNeedResult = FNeedResult;
            return Proc->Run<true>();
        }
    }
    LocalsGuard Locals{Proc, Proc->FExecuting ? Proc->SaveLocalVariables() : -1, Item};
    if (HasParams) AssignProcArguments(Proc, Item);
    Proc->FNeedResult = FNeedResult;
    Variant Result = Proc->GetValue();
    if (HasParams && Proc->HasVarParams()) WriteBackVarParams(Proc, Item);
    return Result;
}

bool TtlHostCallDesignator::TakesOneByValue(const TtlCustomHelper* Helper, const TtlDesignatorItem* Item) {
    auto* Param = Helper->FItems.size() == 1 ? static_cast<TtlCustomVariable*>(Helper->FItems[0]) : nullptr;
    return Param != nullptr && Item->FItems.size() == 1 && Item->FItems[0] != nullptr &&
           Param->Is(tlscParam) && !Helper->FIsMacro && !static_cast<TtlParamItem*>(Param)->FIsVarParam;
}

void TtlHostCallDesignator::PrepareCall(TtlCustomHelper* Helper, TtlDesignatorItem* Item, bool ByValue) {
    if (ByValue) {
        auto* Param = static_cast<TtlCustomVariable*>(Helper->FItems[0]);
        auto* Arg = static_cast<TtlCustomVariable*>(Item->FItems[0]);
        if (!HoldsSameText(Param->FValue, Arg)) {
            Variant Value = ArgumentValue(Arg);
            if (!Param->FIsReadOnly) tlAssignValue(Param->FValue, std::move(Value));
        }
    } else if (!Helper->FItems.empty()) {
        AssignArguments(Helper, Item);
    }
    // Reached through nothing, as the walk's first link is.
    Helper->FParentRef = nullptr;
    if (!Helper->FParentValue.IsNull()) Helper->FParentValue = Variant::Null();
    Helper->FProgram = FProgram;
    Helper->FNeedResult = FNeedResult;
}

Variant TtlHostCallDesignator::GetValue() {
    if (FLateBindingXmlSource || FLateBindingFailed) [[unlikely]]
        return TtlDesignator::GetValue();
    auto* Item = static_cast<TtlDesignatorItem*>(FItems[0]);
    auto* Helper = static_cast<TtlCustomHelper*>(Item->FRef);
    // What most calls are: one argument for a parameter passed by value, which then returns nothing.
    const bool ByValue = TakesOneByValue(Helper, Item);
    PrepareCall(Helper, Item, ByValue);
    Variant Result = Helper->GetValue();
    if (!ByValue && !Helper->FItems.empty()) WriteBackVarParams(Helper, Item);
    return Result;
}

bool TtlHostCallDesignator::AppendValueText(QString& To) {
    if (FLateBindingXmlSource || FLateBindingFailed) return false;
    auto* Item = static_cast<TtlDesignatorItem*>(FItems[0]);
    TtlCustomVariable* Ref = Item->FRef;
    if (typeid(*Ref) != typeid(TtlMethodHelper)) return false;
    auto* Method = static_cast<TtlMethodHelper*>(Ref);
    // The appender stands for a routine's own callback, reached without an object.
    if (Method->FTextAppender == nullptr || Method->FOnCall || !Method->FOnCallNew ||
        Method->FClassRef != nullptr || Method->FTyp == fvtConstructor || Method->FIndexMethod ||
        !TakesOneByValue(Method, Item))
        return false;
    PrepareCall(Method, Item, true);
    Method->FTextAppender(Method, To);
    return true;
}

TtlDesignator* tlSpecializeDesignator(TtlDesignator* Designator) {
    Designator->Finalize();
    TtlDesignator* Special = nullptr;
    switch (Designator->FKind) {
    case dkVariable: Special = new TtlVariableDesignator(Designator->FProgram); break;
    case dkStringArray: Special = new TtlStringDesignator(Designator->FProgram); break;
    case dkArray: Special = new TtlArrayDesignator(Designator->FProgram); break;
    case dkOther:
        if (Designator->FItems.size() != 1 || Designator->FLateBindingXmlSource ||
            Designator->FLateBindingFailed)
            return Designator;
        if (TtlCustomVariable* Ref = Designator->Items(0)->FRef; Ref != nullptr && Ref->Is(tlscHelper))
            Special = new TtlHostCallDesignator(Designator->FProgram);
        else if (Ref == nullptr || !Ref->Is(tlscProc) || Ref->FIsMacro)
            return Designator;
        else
            Special = new TtlProcCallDesignator(Designator->FProgram);
        break;
    }
    Special->Borrow(Designator);
    Special->FSourcePos = Designator->FSourcePos;
    Special->FNeedResult = Designator->FNeedResult;
    Special->FLateBindingXmlSource = std::move(Designator->FLateBindingXmlSource);
    delete Designator;
    return Special;
}

// --- set constructors -------------------------------------------------------------------------------------

TtlSetExpression::TtlSetExpression() : TtlCustomVariable(QString(), fvtVariant, QString()) {}

Variant TtlSetExpression::GetValue() {
    std::vector<Variant> Values;
    Values.reserve(FItems.size());
    for (TtlItemList* Item : FItems)
        Values.push_back(Item != nullptr ? static_cast<TtlCustomVariable*>(Item)->GetValue()
                                         : Variant::Null());
    return VarArrayOf(Values);
}

bool TtlSetExpression::Check(const Variant& Value) {
    const size_t N = FItems.size();
    size_t I = 0;
    while (I < N) {
        auto* Item = static_cast<TtlCustomVariable*>(FItems[I]);
        if (Item == nullptr) {
            ++I;
            continue;
        }
        bool Found;
        if (I + 2 < N && FItems[I + 1] == nullptr && FItems[I + 2] != nullptr) {
            const Variant Low = Item->GetValue();
            const Variant High = static_cast<TtlCustomVariable*>(FItems[I + 2])->GetValue();
            Found = Low <= Value && Value <= High;
            I += 3;
        } else {
            Found = Value == Item->GetValue();
            ++I;
        }
        if (Found) return true;
    }
    return false;
}

bool tlValueInSetArray(const Variant& Value, const Variant& SetArray) {
    if (!SetArray.IsArray() || SetArray.ArrayDimCount() != 1)
        throw EVariantInvalidOpError(QStringLiteral("Invalid variant operation"));
    const int Low = SetArray.ArrayLowBound(1);
    const int High = SetArray.ArrayHighBound(1);
    for (int I = Low; I <= High; ++I) {
        const int Idx[1] = {I};
        const Variant& Element = SetArray.GetElement(Idx, 1);
        bool Found = Value == Element;
        if (!Found && I < High - 1) {
            const int Next[1] = {I + 1};
            if (SetArray.GetElement(Next, 1).IsNull()) {
                const int Upper[1] = {I + 2};
                Found = Element <= Value && Value <= SetArray.GetElement(Upper, 1);
                I += 2;
            }
        }
        if (Found) return true;
    }
    return false;
}

} // namespace vekora
