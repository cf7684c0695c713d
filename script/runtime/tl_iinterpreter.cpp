// Symbols, script routines and the symbol table of a script.

#include "script/runtime/tl_iinterpreter.h"
#include "rtl/Handles.h"
#include "script/runtime/tl_iexpression.h"
#include "script/runtime/tl_itools.h"
#include <QtCore/QRegularExpression>
#include <QtCore/QVarLengthArray>
#include <algorithm>
#include <utility>

namespace vekora {

namespace {
namespace tl_iinterpreter_cpp {

// Shared by the item lists and the symbol table, so that a bad index raises the same error in
// both.
[[noreturn]] void RaiseListIndex(int Index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

// Reads a local's stored value, bypassing host value events.
Variant ReadRaw(TtlCustomVariable* V) {
    // The constructors of TtlVariable and TtlStringVariable set this bit, which makes the cast
    // valid.
    if (V->Is(tlscVariable)) return static_cast<TtlVariable*>(V)->RawValue();
    return V->FValue;
}

} // namespace tl_iinterpreter_cpp
} // namespace

using namespace tl_iinterpreter_cpp;

// --- TtlItemList -------------------------------------------------------------------------------------

TtlItemList::~TtlItemList() {
    TtlItemList::Clear();
}

void TtlItemList::Clear() {
    // Detach the list first, so that an item's destructor never sees a half-freed list.
    std::vector<TtlItemList*> Items;
    Items.swap(FItems);
    // The list owns its items: whatever was added is deleted here, unless Remove took it out
    // before.
    for (TtlItemList* Item : Items) delete Item;
}

// Only unlinks the first match and does not delete it, so ownership passes to the caller. An item
// that is not in the list is ignored.
void TtlItemList::Remove(TtlItemList* Item) {
    auto It = std::find(FItems.begin(), FItems.end(), Item);
    if (It != FItems.end()) FItems.erase(It);
}

TtlItemList* TtlItemList::GetListItem(int Index) const {
    // A negative index has to be caught before the cast to size_t, which would turn it into a huge
    // one.
    if (Index < 0 || Index >= Count()) RaiseListIndex(Index);
    return FItems[static_cast<size_t>(Index)];
}

// --- TtlCustomVariable -------------------------------------------------------------------------------

QString tlUpperName(const QString& Name) {
    // One scan decides the path. A name without lower-case ASCII letters comes back as it is,
    // sharing its text, and otherwise the copy is changed from the first lower-case letter on:
    // "MaxValue" gives First = 1 and then "MAXVALUE".
    const QChar* C = Name.constData();
    const qsizetype Size = Name.size();
    qsizetype First = -1;
    for (qsizetype I = 0; I < Size; ++I) {
        const char16_t U = C[I].unicode();
        // One character beyond ASCII sends the whole name to Qt, because such a letter may change
        // the length of the text when upper-cased.
        if (U >= 0x80) return Name.toUpper();
        if (First < 0 && U >= u'a' && U <= u'z') First = I;
    }
    if (First < 0) return Name;
    QString Result(Name);
    // data() detaches the copy, so that writing through R leaves Name as it was.
    QChar* R = Result.data();
    for (qsizetype I = First; I < Size; ++I) {
        const char16_t U = R[I].unicode();
        if (U >= u'a' && U <= u'z') R[I] = QChar(char16_t(U - (u'a' - u'A')));
    }
    return Result;
}

// The upper-cased name is worked out once and serves as the table key when the symbol is inserted,
// so the two names have to stay in step.
TtlCustomVariable::TtlCustomVariable(const QString& AName, TtlVarType ATyp, const QString& ATypeName)
    : FName(AName), FTyp(ATyp), FTypeName(ATypeName), FUppercaseName(tlUpperName(AName)) {}

void TtlCustomVariable::SetValue(const Variant& Value) {
    // Assigning to a read-only symbol is ignored without an error. The conversion to the declared
    // type is left to subclasses.
    if (!FIsReadOnly) FValue = Value;
}

Variant TtlCustomVariable::GetValue() {
    return FValue;
}

bool TtlCustomVariable::IsClassOf(const Variant&) const {
    return false;
}

TtlParamItem* TtlCustomVariable::GetParam(int Index) const {
    // The cast relies on the children of a symbol being parameters. An index out of range raises
    // EListError in GetListItem.
    return static_cast<TtlParamItem*>(GetListItem(Index));
}

QString TtlCustomVariable::GetFullTypeName() const {
    // Class and enum types report the name they were declared with, the others a fixed name. A
    // constructor counts as a Variant, since it has no type name of its own here.
    switch (FTyp) {
    case fvtInt: return QStringLiteral("Integer");
    case fvtBool: return QStringLiteral("Boolean");
    case fvtFloat: return QStringLiteral("Extended");
    case fvtChar: return QStringLiteral("Char");
    case fvtString: return QStringLiteral("String");
    case fvtClass: return FTypeName;
    case fvtArray: return QStringLiteral("Array");
    case fvtVariant: return QStringLiteral("Variant");
    case fvtEnum: return FTypeName;
    case fvtConstructor: return QStringLiteral("Variant");
    case fvtInt64: return QStringLiteral("Int64");
    }
    return QString();
}

int TtlCustomVariable::GetNumberOfRequiredParams() const {
    int Result = 0;
    for (TtlItemList* Item : FItems)
        if (!static_cast<TtlParamItem*>(Item)->FIsOptional) ++Result;
    return Result;
}

// --- variables ---------------------------------------------------------------------------------------

TtlVariable::TtlVariable(const QString& AName, TtlVarType ATyp, const QString& ATypeName)
    : TtlCustomVariable(AName, ATyp, ATypeName) {
    FSymbolClass = tlscVariable;
}

// Converts the value to the declared type before storing it, so that later reads need no check.
// Types without a case of their own, such as enums, classes and arrays, store the value as it
// comes.
void TtlVariable::SetValue(const Variant& Value) {
    if (FIsReadOnly) return;
    switch (FTyp) {
    case fvtInt:
        // A value that is an Int already is copied without a conversion.
        if (Value.Kind() == VarKind::Int)
            FValue = Value;
        else
            FValue = Variant(Value.ToInt());
        break;
    case fvtBool: FValue = Variant(Value.ToBool()); break;
    case fvtFloat:
        if (Value.IsDate() || Value.Kind() == VarKind::Double)
            FValue = Value;
        else
            FValue = Variant(Value.ToDouble());
        break;
    case fvtString: FValue = Variant(Value.ToString()); break;
    case fvtInt64: FValue = Variant(static_cast<long long>(Value.ToInt64())); break;
    default: FValue = Value; break;
    }
}

Variant TtlVariable::GetValue() {
    if (FOnGetVarValue) {
        // The event receives the stored value and may replace it. A Null result means that it has
        // nothing to say, so the stored value stands.
        Variant Result = FOnGetVarValue(FName, FTyp, FValue);
        if (!Result.IsNull()) return Result;
    }
    return FValue;
}

TtlTypeVariable::TtlTypeVariable(const QString& AName, TtlVarType ATyp, const QString& ATypeName)
    : TtlCustomVariable(AName, ATyp, ATypeName) {
    FSymbolClass = tlscType;
}

TtlStringVariable::TtlStringVariable(const QString& AName, TtlVarType ATyp, const QString& ATypeName)
    : TtlVariable(AName, ATyp, ATypeName) {
    // Both bits are set: code that handles any variable still accepts this one, while code that
    // touches the storage must test the string bit first, because the text lies in FStr and not in
    // FValue.
    FSymbolClass = tlscVariable | tlscStringVariable;
}

void TtlStringVariable::SetValue(const Variant& Value) {
    if (Value.IsString())
        FStr = Value.RawString();
    else
        FStr = Value.ToString();
}

Variant TtlStringVariable::GetValue() {
    if (FOnGetVarValue) {
        Variant Result = FOnGetVarValue(FName, FTyp, Variant(FStr));
        if (!Result.IsNull()) return Result;
    }
    return Variant(FStr);
}

TtlParamItem::TtlParamItem(const QString& AName, TtlVarType ATyp, const QString& ATypeName, bool AIsOptional,
                           bool AIsVarParam)
    : TtlCustomVariable(AName, ATyp, ATypeName), FIsOptional(AIsOptional), FIsVarParam(AIsVarParam) {
    FSymbolClass = tlscParam;
}

// --- script routines ---------------------------------------------------------------------------------

TtlProcVariable::TtlProcVariable(const QString& AName, TtlVarType ATyp, const QString& ATypeName,
                                 TtlScript* AParent, bool AIsFunc)
    : TtlCustomVariable(AName, ATyp, ATypeName), FIsFunc(AIsFunc), FProgram(new TtlScript()) {
    FSymbolClass = tlscProc;
    // Makes the inherited SetValue ignore assignments to the routine's own name.
    FIsReadOnly = true;
    // The link to the parent lets Find go on from the routine's locals to the names of the
    // enclosing script.
    FProgram->FParent = AParent;
    if (AParent != nullptr) FProgram->FUseClassLateBinding = AParent->FUseClassLateBinding;
    if (AIsFunc) {
        auto* ResultVar = new TtlVariable(QStringLiteral("Result"), ATyp, ATypeName);
        // FRefItem only refers to the result variable. The local program's table owns it and frees
        // it.
        FRefItem = ResultVar;
        FProgram->Add(QStringLiteral("Result"), ResultVar);
    }
}

TtlProcVariable::~TtlProcVariable() {
    // The parameters are also entered in the local program's table; they are freed once, here.
    for (TtlItemList* Param : FItems) FProgram->Remove(Param);
    // The parameters must be out of the table by now, as the item list's destructor, which runs
    // after this one, deletes them.
    delete FProgram;
}

// A parameter is entered twice: in the item list for its position in a call, and in the local
// program for lookup by name from the routine's body.
void TtlProcVariable::AddParam(TtlParamItem* Param) {
    Add(Param);
    FProgram->Add(Param->FName, Param);
}

void TtlProcVariable::CountVarParams() const {
    FHasVarParams = false;
    for (TtlItemList* Item : FItems)
        if (static_cast<TtlParamItem*>(Item)->FIsVarParam) FHasVarParams = true;
    // The number of parameters is kept with the answer, so that one added later shows that the
    // answer is out of date.
    FVarParamsCountedFor = FItems.size();
}

void TtlProcVariable::ResetResultFirst() {
    // A plain variable converts the same empty value the same way every time: the conversion is done
    // once and its result copied afterwards.
    TtlCustomVariable* R = FRefItem;
    // Assigning Unassigned lets the variable convert it to the empty value of its own type.
    R->SetValue(Variant::Unassigned());
    // The stored value can stand for the result only if it is all there is to it. A string
    // variable holds its text elsewhere, a read-only one did not take the assignment, and strings
    // and arrays are not kept for reuse.
    if (R->Is(tlscVariable) && !R->Is(tlscStringVariable) && !R->FIsReadOnly && !R->FValue.IsString() &&
        !R->FValue.IsArray()) {
        FEmptyResult = R->FValue;
        FEmptyResultKnown = true;
    }
}

Variant TtlProcVariable::GetValue() {
    return Run();
}

void tlRaiseStackOverflow() {
    throw EtlStackOverflow(QStringLiteral("Stack overflow"));
}

void TtlProcVariable::ClearLocals() {
    for (int I = 0; I < FProgram->Count(); ++I) {
        TtlCustomVariable* V = FProgram->GetItem(I);
        // Parameters lack the variable bit and so keep the arguments of the call. The result
        // variable is reset on its own.
        if (V == nullptr || !V->Is(tlscVariable) || V == FRefItem) continue;
        if (V->FName.compare(QLatin1String("Result"), Qt::CaseInsensitive) == 0) continue;
        // Read past the value event, so that clearing the locals does not call the host.
        if (ReadRaw(V).IsEmpty()) continue;
        switch (V->FTyp) {
        case fvtInt:
        case fvtFloat:
        case fvtChar: V->SetValue(Variant(0)); break;
        case fvtString: V->SetValue(Variant(QString())); break;
        case fvtVariant: V->SetValue(Variant::Null()); break;
        default: break;
        }
    }
}

// Lists the variables and parameters that make up a frame, in table order. The pointers hold until
// the table changes, which FFrameSlotsVersion reveals.
void TtlProcVariable::ResolveFrameSlots() {
    FFrameSlots.clear();
    FFrameValueSlots.clear();
    bool AllValues = true;
    for (int I = 0; I < FProgram->Count(); ++I) {
        TtlCustomVariable* V = FProgram->GetItem(I);
        if (V == nullptr || !V->Is(TtlSymbolClass(tlscVariable | tlscParam))) continue;
        FFrameSlots.push_back(V);
        FFrameValueSlots.push_back(&V->FValue);
        AllValues = AllValues && !V->Is(tlscStringVariable);
    }
    // The direct value pointers are all or nothing: one string variable rules them out, and the
    // empty list then tells the frame code to go through FFrameSlots.
    if (!AllValues) FFrameValueSlots.clear();
    FFrameSlotsVersion = FProgram->FTableVersion;
}

int TtlProcVariable::SaveLocalVariables() {
    // The slots are resolved again only while no frame is saved: a saved frame is put back slot by slot.
    if (FFrameSlotsVersion != FProgram->FTableVersion && !FramesSaved()) ResolveFrameSlots();
    // Saved frames lie end to end in FFrameValues, and FVarsStack holds where each one starts.
    // With three slots and one frame saved before, the stack becomes {0, 3}, three more values
    // follow and the method returns 1.
    FVarsStack.push_back(FFrameValues.size());
    // A routine without slots also passes here. It saves no values but still gets an entry on the
    // stack, so that its index can be restored.
    if (!FFrameValueSlots.empty() || FFrameSlots.empty()) {
        for (const Variant* Slot : FFrameValueSlots) FFrameValues.push_back(*Slot);
        return static_cast<int>(FVarsStack.size()) - 1;
    }
    for (TtlCustomVariable* V : FFrameSlots) {
        if (V->Is(tlscStringVariable))
            FFrameValues.emplace_back(static_cast<TtlStringVariable*>(V)->FStr);
        else
            FFrameValues.push_back(V->FValue);
    }
    return static_cast<int>(FVarsStack.size()) - 1;
}

// Moves the values of one saved frame back into the slots. The emptied entries stay in
// FFrameValues until the caller removes them.
void TtlProcVariable::PutBack(size_t Begin, size_t End, bool SkipVarParams) {
    const size_t Count = std::min(End - Begin, FFrameSlots.size());
    // The direct pointers do not tell which slot is a by-reference parameter, so skipping those
    // needs the slower loop below.
    if (!SkipVarParams && !FFrameValueSlots.empty()) {
        Variant* Saved = FFrameValues.data() + Begin;
        for (size_t I = 0; I < Count; ++I) *FFrameValueSlots[I] = std::move(Saved[I]);
        return;
    }
    for (size_t I = 0; I < Count; ++I) {
        TtlCustomVariable* V = FFrameSlots[I];
        Variant& Saved = FFrameValues[Begin + I];
        if (V->Is(tlscStringVariable))
            static_cast<TtlStringVariable*>(V)->FStr =
                Saved.IsString() ? Saved.RawString() : Saved.ToString();
        else if (!SkipVarParams || !V->Is(tlscParam) || !static_cast<TtlParamItem*>(V)->FIsVarParam)
            V->FValue = std::move(Saved);
    }
}

void TtlProcVariable::RestoreLocalVariables(int StackIndex, bool SkipVarParams, TtlDesignatorItem* DItem) {
    // An index of -1 stands for a call that saved no frame, so the method may be called without a
    // check.
    if (StackIndex < 0 || StackIndex >= static_cast<int>(FVarsStack.size())) return;
    // With no by-reference parameter there is nothing to write back, and the call can take the
    // short path.
    if (DItem != nullptr && !HasVarParams()) DItem = nullptr;
    const size_t Index = static_cast<size_t>(StackIndex);
    if (DItem == nullptr && Index + 1 == FVarsStack.size()) {
        // The usual case: the innermost frame, nothing to write back.
        const size_t Begin = FVarsStack.back();
        PutBack(Begin, FFrameValues.size(), SkipVarParams);
        FFrameValues.resize(Begin);
        FVarsStack.pop_back();
        return;
    }
    // The values the inner call left in by-reference parameters go to the caller's arguments.
    QVarLengthArray<Variant, 8> VarParamValues;
    // Must run before PutBack, which may overwrite the parameters with the outer call's values.
    if (DItem != nullptr) {
        VarParamValues.resize(static_cast<qsizetype>(FItems.size()));
        for (size_t I = 0; I < FItems.size(); ++I) {
            auto* Param = static_cast<TtlParamItem*>(FItems[I]);
            if (Param->FIsVarParam) VarParamValues[static_cast<qsizetype>(I)] = Param->FValue;
        }
    }
    // A frame ends where the next one starts.
    const size_t Begin = FVarsStack[Index];
    const size_t End = Index + 1 < FVarsStack.size() ? FVarsStack[Index + 1] : FFrameValues.size();
    PutBack(Begin, End, SkipVarParams);
    FFrameValues.erase(FFrameValues.begin() + static_cast<std::ptrdiff_t>(Begin),
                       FFrameValues.begin() + static_cast<std::ptrdiff_t>(End));
    FVarsStack.erase(FVarsStack.begin() + StackIndex);
    // The frames after the removed one move down by its length. With starts {0, 3, 6} and nine
    // values, restoring index 1 erases values 3 to 5, leaves {0, 6} and turns it into {0, 3}.
    for (size_t I = Index; I < FVarsStack.size(); ++I) FVarsStack[I] -= End - Begin;
    // Comes after the frame is back in place: in a recursive call an argument can be one of this
    // routine's own locals, and PutBack would undo the assignment.
    if (DItem != nullptr) {
        // A call may pass fewer arguments than there are parameters, so both lengths bound the
        // loop.
        for (size_t I = 0; I < FItems.size() && I < DItem->FItems.size(); ++I) {
            auto* Param = static_cast<TtlParamItem*>(FItems[I]);
            if (Param->FIsVarParam && DItem->FItems[I] != nullptr)
                static_cast<TtlCustomVariable*>(DItem->FItems[I])
                    ->SetValue(VarParamValues[static_cast<qsizetype>(I)]);
        }
    }
}

// --- helpers -----------------------------------------------------------------------------------------

TtlCustomHelper::TtlCustomHelper(const QString& AName, TtlVarType ATyp, const QString& ATypeName)
    : TtlCustomVariable(AName, ATyp, ATypeName) {
    FSymbolClass = tlscHelper;
}

TtlArrayHelper::TtlArrayHelper(const QString& AName, int DimCount, TtlVarType ATyp, const QString& ATypeName)
    : TtlCustomHelper(AName, ATyp, ATypeName) {
    // A negative DimCount stands for a variable number of indexes: one required and two optional,
    // so one to three. Otherwise exactly DimCount indexes are required.
    if (DimCount < 0) {
        Add(new TtlParamItem(QString(), fvtInt, QString(), false, false));
        Add(new TtlParamItem(QString(), fvtInt, QString(), true, false));
        Add(new TtlParamItem(QString(), fvtInt, QString(), true, false));
    } else {
        for (int I = 0; I < DimCount; ++I) Add(new TtlParamItem(QString(), fvtInt, QString(), false, false));
    }
}

// --- host classes ------------------------------------------------------------------------------------

TtlClassVariable::TtlClassVariable(TClass AClass, const QString& AAncestor)
    : TtlCustomVariable(AClass != nullptr ? AClass->ClassName() : QString(), fvtClass,
                        AClass != nullptr ? AClass->ClassName() : QString()),
      FAncestor(AAncestor), FClassRef(AClass) {
    FSymbolClass = tlscClass;
    // Applying the class name to a value, like a function, casts it.
    Add(new TtlParamItem(QString(), fvtVariant, QString(), true, false));
    FUnlistedPublished = AClass;
}

TtlClassVariable::~TtlClassVariable() = default;

bool TtlClassVariable::IsClassOf(const Variant& Handle) const {
    // The object may arrive as an object value or as a number that holds its handle. Zero belongs
    // to no class.
    const qint64 H = Handle.IsObject() ? Handle.RawInt64() : Handle.ToInt64();
    if (H == 0 || FClassRef == nullptr) return false;
    TObject* Obj = HandleToObject(H);
    return Obj != nullptr && Obj->InheritsFrom(FClassRef);
}

bool TtlClassVariable::InheritsFromClass(const TtlClassVariable* Target) const {
    if (Target == nullptr) return false;
    // With both class references present, the real class hierarchy decides and the registered
    // ancestor names are not consulted.
    if (FClassRef != nullptr && Target->FClassRef != nullptr)
        return FClassRef->InheritsFrom(Target->FClassRef);
    // Without class references, follow the registered ancestors (bounded against cycles).
    const TtlClassVariable* C = this;
    for (int Depth = 0; C != nullptr && Depth < 256; ++Depth) {
        if (C == Target || C->FName.compare(Target->FName, Qt::CaseInsensitive) == 0) return true;
        // Ancestors are known only by name and are looked up from the script that holds the class.
        // A name that is not found, or that is no class there, ends the walk with false.
        C = (C->FProgram != nullptr && !C->FAncestor.isEmpty()) ? C->FProgram->FindClass(C->FAncestor)
                                                                : nullptr;
    }
    return false;
}

// --- TtlRTTIModule -----------------------------------------------------------------------------------

TtlRTTIModule::~TtlRTTIModule() = default;

// --- TtlScript ---------------------------------------------------------------------------------------

TtlScript::TtlScript(TComponent* AOwner)
    : TComponent(AOwner), FStatement(new TtlStatement(this, QString(), QString())) {}

void TtlScript::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Lines", &TtlScript::LinesText, &TtlScript::SetLinesText);
    P.Prop("SyntaxType", &TtlScript::SyntaxType, &TtlScript::SetSyntaxType);
    P.Event("OnGetILUnit", &TtlScript::FOnGetILUnit, &TtlScript::SetOnGetILUnit);
    P.Event("OnGetUnit", &TtlScript::FOnGetUnit, &TtlScript::SetOnGetUnit);
    P.Event("OnRunLine", &TtlScript::FOnRunLine, &TtlScript::SetOnRunLine);
    P.Event("OnGetVarValue", &TtlScript::FOnGetVarValue, &TtlScript::SetOnGetVarValue);
}

QString TtlScript::LinesText() const {
    QString Text;
    for (const QString& Line : FLines) Text += Line + u'\n';
    return Text;
}

void TtlScript::SetLinesText(const QString& Value) {
    // The pair comes first in the pattern, so that a CR LF counts as one line end and not as two.
    static const QRegularExpression LineEnd(QStringLiteral("\\r\\n|\\n|\\r"));
    // The text "a\nb\n" splits into "a", "b" and an empty piece, which is dropped. LinesText ends
    // each line with a line feed, so its output reads back as the same list, and an empty text
    // gives no lines.
    FLines = Value.split(LineEnd);
    // A final line end closes the last line rather than starting an empty one.
    if (!FLines.isEmpty() && FLines.last().isEmpty()) FLines.removeLast();
}

TtlScript::~TtlScript() {
    // Needs FStatement, so it has to come before the delete.
    ClearStatements();
    delete FStatement;
    // Brings the entries of a bulk registration into FItems, as the loop below frees only what is
    // there.
    MergePending();
    // Routines' local programs point at their parent; free later entries (which may use earlier ones)
    // first.
    while (!FItems.empty()) {
        TEntry Entry = FItems.back();
        FItems.pop_back();
        FreeEntry(Entry);
    }
}

// An entry holds a symbol or a module, and deleting the null one of the two does nothing.
void TtlScript::FreeEntry(const TEntry& Entry) {
    delete Entry.Symbol;
    delete Entry.Module;
}

void TtlScript::Insert(const QString& Name, TtlCustomVariable* Symbol, TtlRTTIModule* Module) {
    // A symbol registered under its own name has the key already.
    TEntry Entry{Symbol != nullptr && Name.isSharedWith(Symbol->FName) ? Symbol->FUppercaseName
                                                                       : tlUpperName(Name),
                 Name, Symbol, Module};
    // A new version makes routines resolve their frame slots again before they save a frame.
    ++FTableVersion;
    // While adding in bulk, entries are only collected, and MergePending sorts them in one go
    // instead of shifting the table for each. The index keeps their symbols findable until then.
    // Modules stay out of it, since they are not looked up by name.
    if (FBulkAdding) {
        if (Symbol != nullptr) FPendingIndex.insert(Entry.Key, Symbol);
        FPending.push_back(std::move(Entry));
        return;
    }
    // Before the existing equal names, so that the newest one is found first.
    auto It = std::lower_bound(FItems.begin(), FItems.end(), Entry.Key,
                               [](const TEntry& E, const QString& Key) { return E.Key < Key; });
    FItems.insert(It, std::move(Entry));
}

// Const, because read access has to trigger it too. It changes the order of storage but not the
// set of entries, so the version number stays as Insert left it.
void TtlScript::MergePending() const {
    if (FPending.empty()) return;
    // Among equal names the newest first; every pending entry is newer than the table's.
    std::vector<size_t> Order(FPending.size());
    for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
    // std::sort does not keep equal elements in order, so the position breaks the tie and puts the
    // later entry first.
    std::sort(Order.begin(), Order.end(), [this](size_t A, size_t B) {
        const int C = FPending[A].Key.compare(FPending[B].Key);
        return C != 0 ? C < 0 : A > B;
    });
    auto& Items = const_cast<std::vector<TEntry>&>(FItems);
    std::vector<TEntry> Merged;
    Merged.reserve(Items.size() + FPending.size());
    auto It = Items.begin();
    for (size_t I : Order) {
        TEntry& New = FPending[I];
        // The strict comparison lets new entries go before old ones of the same name. With A and C
        // in the table and C1, B, C2 pending (C1 and C2 both named C), the result is A, B, C2, C1,
        // C.
        for (; It != Items.end() && It->Key < New.Key; ++It) Merged.push_back(std::move(*It));
        Merged.push_back(std::move(New));
    }
    for (; It != Items.end(); ++It) Merged.push_back(std::move(*It));
    Items.swap(Merged);
    FPending.clear();
    FPendingIndex.clear();
}

void TtlScript::Add(const QString& Name, TtlCustomVariable* Symbol) {
    // Marks the symbol with whoever is registering at the moment. Clear and RemoveItems go by this
    // mark.
    if (Symbol != nullptr) Symbol->FAddedBy = FAddedBy;
    Insert(Name, Symbol, nullptr);
}

void TtlScript::Add(const QString& Name, TtlRTTIModule* Module) {
    Insert(Name, nullptr, Module);
}

// Takes an object out of the table without freeing it, so the caller owns it from then on. Objects
// are matched by address, and only the first entry that matches goes.
void TtlScript::Remove(const void* Object) {
    MergePending();
    for (auto It = FItems.begin(); It != FItems.end(); ++It)
        if (static_cast<const void*>(It->Symbol) == Object ||
            static_cast<const void*>(It->Module) == Object) {
            FItems.erase(It);
            ++FTableVersion;
            return;
        }
}

TtlCustomVariable* TtlScript::GetItem(int Index) const {
    if (Index < 0 || Index >= Count()) RaiseListIndex(Index);
    // Merging first makes the index refer to the final sorted order. The result is null for an
    // entry that holds a module, so callers that walk the table must check it.
    MergePending();
    return FItems[static_cast<size_t>(Index)].Symbol;
}

namespace {
// Key compared with Name upper-cased, unit by unit, for an ASCII Name (no upper-cased copy is made:
// every expression and call looks its names up).
int tlCompareAsciiUpper(const QString& Key, const QString& Name) {
    // Has to order names just as the table is sorted, by code unit and with the shorter name first
    // when one begins the other. Key "COUNTER" against "count" matches for five units and gives 1,
    // and "COUNT" gives 0.
    const qsizetype Count = std::min(Key.size(), Name.size());
    const QChar* K = Key.constData();
    const QChar* N = Name.constData();
    for (qsizetype I = 0; I < Count; ++I) {
        char16_t U = N[I].unicode();
        if (U >= u'a' && U <= u'z') U -= u'a' - u'A';
        if (K[I].unicode() != U) return K[I].unicode() < U ? -1 : 1;
    }
    return Key.size() == Name.size() ? 0 : (Key.size() < Name.size() ? -1 : 1);
}

bool tlIsAscii(const QString& Text) {
    for (const QChar C : Text)
        if (C.unicode() >= 0x80) return false;
    return true;
}
} // namespace

// Looks only in this script. Pending symbols are tried first, being newer than the table's, and a
// miss there goes on to the table without a merge.
TtlCustomVariable* TtlScript::FindLocal(const QString& Name) const {
    const bool Ascii = tlIsAscii(Name);
    if (!FPendingIndex.isEmpty()) {
        // The binding modules look up a type name for nearly every parameter they register: the key is
        // made in a buffer that keeps its memory.
        thread_local QString Key;
        if (Ascii) {
            Key.resize(Name.size());
            QChar* K = Key.data();
            for (qsizetype I = 0; I < Name.size(); ++I) {
                const char16_t U = Name[I].unicode();
                K[I] = QChar(U >= u'a' && U <= u'z' ? char16_t(U - (u'a' - u'A')) : U);
            }
        } else {
            Key = Name.toUpper();
        }
        auto Newest = FPendingIndex.constFind(Key);
        if (Newest != FPendingIndex.constEnd()) return *Newest;
    }
    if (Ascii) {
        auto It = std::lower_bound(FItems.begin(), FItems.end(), Name, [](const TEntry& E, const QString& N) {
            return tlCompareAsciiUpper(E.Key, N) < 0;
        });
        // Entries of equal name lie next to each other, newest first. The loop passes over modules
        // and returns the first symbol.
        for (; It != FItems.end() && tlCompareAsciiUpper(It->Key, Name) == 0; ++It)
            if (It->Symbol != nullptr) return It->Symbol;
        return nullptr;
    }
    const QString Key = Name.toUpper();
    auto It = std::lower_bound(FItems.begin(), FItems.end(), Key,
                               [](const TEntry& E, const QString& K) { return E.Key < K; });
    for (; It != FItems.end() && It->Key == Key; ++It)
        if (It->Symbol != nullptr) return It->Symbol;
    return nullptr;
}

TtlCustomVariable* TtlScript::Find(const QString& Name) const {
    // The innermost scope wins, so a routine's local hides a symbol of the same name in an
    // enclosing script.
    for (const TtlScript* S = this; S != nullptr; S = S->FParent)
        if (TtlCustomVariable* V = S->FindLocal(Name)) return V;
    return nullptr;
}

TtlClassVariable* TtlScript::FindClass(const QString& Name) const {
    TtlCustomVariable* V = Find(Name);
    // Only the nearest symbol of that name counts. If it is not a class, the result is null even
    // when an outer script has a class so named.
    return (V != nullptr && V->Is(tlscClass)) ? static_cast<TtlClassVariable*>(V) : nullptr;
}

void TtlScript::ClearStatements() {
    FStatement->Clear();
    // The last statement run was part of the tree just cleared, so the pointer must not outlive
    // it. The executable lines described the same tree.
    FLastStatement = nullptr;
    FUnitLines.clear();
}

// Empties the script but keeps the modules and the symbols registered through RTTI, so that it can
// be compiled again without registering them anew.
void TtlScript::Clear() {
    MergePending();
    // Going from the end, an erase moves only entries that were already visited.
    for (size_t I = FItems.size(); I-- > 0;) {
        // A copy, because erase ends the life of the element, and the entry leaves the table
        // before its symbol is freed.
        const TEntry Entry = FItems[I];
        if (Entry.Module != nullptr) continue;
        if (Entry.Symbol != nullptr && Entry.Symbol->FAddedBy == tlAddedByRTTI()) continue;
        FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(I));
        ++FTableVersion;
        FreeEntry(Entry);
    }
    ClearStatements();
    FErrorPos.clear();
    FErrorMsg.clear();
    FErrorUnit.clear();
}

void TtlScript::ClearItems(const void* Owner) {
    RemoveItems(Owner);
    ClearStatements();
}

void TtlScript::RemoveItems(const void* Owner) {
    MergePending();
    for (size_t I = FItems.size(); I-- > 0;) {
        const TEntry Entry = FItems[I];
        // Modules carry no owner mark and stay in the table.
        if (Entry.Symbol == nullptr || Entry.Symbol->FAddedBy != Owner) continue;
        FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(I));
        ++FTableVersion;
        FreeEntry(Entry);
    }
}

Variant TtlScript::GetVariables(const QString& Name) const {
    TtlCustomVariable* V = Find(Name);
    return V != nullptr ? V->GetValue() : Variant::Null();
}

void TtlScript::SetVariables(const QString& Name, const Variant& Value) {
    // An existing variable may belong to an enclosing script and is then changed there. Only an
    // unknown name creates a Variant variable in this script.
    if (TtlCustomVariable* V = Find(Name))
        V->SetValue(Value);
    else
        AddVariable(Name, QStringLiteral("Variant"), Value);
}

QString TtlScript::GetProgName() const {
    // While another program is entered as running, the name is read from and written to that one,
    // along the whole chain.
    if (FProgRunning != nullptr) return FProgRunning->GetProgName();
    return FProgName;
}

void TtlScript::SetProgName(const QString& Name) {
    if (FProgRunning != nullptr)
        FProgRunning->SetProgName(Name);
    else
        FProgName = Name;
}

void TtlScript::AddType(const QString& TypeName, TtlVarType Typ) {
    // Find also covers the enclosing scripts, so a name known there is not declared again here.
    if (Find(TypeName) != nullptr) return;
    Add(TypeName, new TtlTypeVariable(TypeName, Typ, QString()));
}

void TtlScript::AddConst(const QString& Name, const QString& TypeName, const Variant& Value) {
    if (Find(Name) != nullptr) return;
    // The smart pointer frees the variable if the conversion of the value throws. After release
    // the table owns it.
    auto V = std::make_unique<TtlVariable>(Name, StrToVarType(TypeName, this), TypeName);
    V->SetValue(Value);
    // Set only after the value, since SetValue ignores a read-only variable.
    V->FIsReadOnly = true;
    Add(Name, V.release());
}

void TtlScript::AddEnumValues(const QString& TypeName, const QString& Names, bool AsSet) {
    Add(TypeName, new TtlVariable(TypeName, fvtEnum, TypeName));
    // A plain enum counts 0, 1, 2, while a set gives each name its own bit, 1, 2, 4, so that
    // members can be combined.
    qint64 Value = AsSet ? 1 : 0;
    for (const QString& Part : Names.split(QLatin1Char(','))) {
        auto* V = new TtlVariable(Part.trimmed(), fvtEnum, TypeName);
        // Written straight to the field. Values that do not fit 32 bits are stored as 64-bit
        // integers: the 32nd name of a set has the value 2147483648.
        V->FValue =
            Value <= INT32_MAX ? Variant(static_cast<int>(Value)) : Variant(static_cast<long long>(Value));
        V->FIsReadOnly = true;
        Add(V->FName, V);
        // The limit keeps the doubling within qint64, as twice 2^62 would overflow.
        if (!AsSet)
            ++Value;
        else if (Value < (qint64(1) << 62))
            Value *= 2;
    }
}

void TtlScript::AddEnum(const QString& TypeName, const QString& Names) {
    AddEnumValues(TypeName, Names, false);
}

void TtlScript::AddEnumSet(const QString& TypeName, const QString& Names) {
    AddEnumValues(TypeName, Names, true);
}

void TtlScript::AddVariable(const QString& Name, const QString& TypeName, const Variant& Value) {
    if (Find(Name) != nullptr) return;
    auto V = std::make_unique<TtlVariable>(Name, StrToVarType(TypeName, this), TypeName);
    V->SetValue(Value);
    // Hands the script's value event to the variable after the initial value is stored, and reads
    // then ask the event first.
    V->FOnGetVarValue = FOnGetVarValue;
    Add(Name, V.release());
}

void TtlScript::Execute() {
    // The destructor resets the flags on every way out, so that a script that ends with an
    // exception can be run again.
    struct Reset {
        TtlScript* S;
        ~Reset() {
            S->FExitCalled = false;
            S->FTerminated = false;
            S->FIsRunning = false;
        }
    } Guard{this};
    FExitCalled = false;
    FTerminated = false;
    FIsRunning = true;
    FMainProg = true;
    FStatement->Execute();
}

void TtlScript::Terminate() {
    FExitCalled = true;
    FTerminated = true;
    // Routines still waiting in the pending list have to be reached by the loop as well. Each
    // local program passes the call on to its own nested routines.
    MergePending();
    for (const TEntry& E : FItems)
        if (E.Symbol != nullptr && E.Symbol->Is(tlscProc))
            static_cast<TtlProcVariable*>(E.Symbol)->FProgram->Terminate();
}

Variant TtlScript::CallProc(TtlProcVariable* Func, Variant* Params, bool WriteBack) {
    if (Func == nullptr) return Variant::Null();
    // The variables of a routine exist once, so a call made while it is already running has to
    // save them. Otherwise the index is -1 and the guard does nothing.
    const int Saved = Func->FExecuting ? Func->SaveLocalVariables() : -1;
    struct Restore {
        TtlProcVariable* F;
        int Index;
        ~Restore() { F->RestoreLocalVariables(Index, true, nullptr); }
    } Guard{Func, Saved};
    const bool IsArray = Params != nullptr && Params->IsArray();
    // Anything but an array counts as no arguments: the bounds 0 and -1 keep both loops from
    // running.
    const int Low = IsArray ? Params->ArrayLowBound(1) : 0;
    const int High = IsArray ? Params->ArrayHighBound(1) : -1;
    for (int I = Low; I <= High; ++I) {
        const int Idx[1] = {I};
        // The lower bound of the array maps to the first parameter, so bounds 1 to 3 fill
        // parameters 0 to 2. More elements than parameters raise EListError.
        Func->GetParam(I - Low)->SetValue(Params->GetElement(Idx, 1));
    }
    Variant Result = Func->GetValue();
    // Runs before the guard restores the outer call, while the parameters still hold what this
    // call left in them. Each element is replaced, whether its parameter is by-reference or not.
    if (WriteBack)
        for (int I = Low; I <= High; ++I) {
            const int Idx[1] = {I};
            Params->SetElement(Idx, 1, Func->GetParam(I - Low)->FValue);
        }
    return Result;
}

Variant TtlScript::CallFunction(const QString& Name, const Variant& Params, bool NeedSearchParents) {
    TtlCustomVariable* V = NeedSearchParents ? Find(Name) : FindLocal(Name);
    // An unknown name, or one that is not a script routine, gives Null instead of an error.
    if (V == nullptr || !V->Is(tlscProc)) return Variant::Null();
    Variant Args = Params;
    return CallProc(static_cast<TtlProcVariable*>(V), &Args, false);
}

Variant TtlScript::CallFunction1(const QString& Name, Variant& Params, bool NeedSearchParents) {
    TtlCustomVariable* V = NeedSearchParents ? Find(Name) : FindLocal(Name);
    if (V == nullptr || !V->Is(tlscProc)) return Variant::Null();
    // Passes the caller's own array, so that the final parameter values arrive in it. CallFunction
    // works on a copy.
    return CallProc(static_cast<TtlProcVariable*>(V), &Params, true);
}

Variant TtlScript::CallFunction2(TtlProcVariable* Func, const Variant& Params) {
    Variant Args = Params;
    return CallProc(Func, &Args, false);
}

void TtlScript::RunLine(const QString& UnitName, const QString& Index) {
    // The nearest script with a handler gets the call, and the search stops there. The handler
    // receives the script that runs the line, not the one it is set on.
    for (TtlScript* S = this; S != nullptr; S = S->FParent)
        if (S->FOnRunLine) {
            S->FOnRunLine(this, UnitName, Index);
            return;
        }
}

void TtlScript::AddCodeLine(const QString& UnitName, const QString& APos) {
    bool Ok = false;
    const int Line = APos.section(QLatin1Char(':'), 0, 0).toInt(&Ok);
    if (Ok) FUnitLines[UnitName].insert(Line);
}

bool TtlScript::IsExecutableLine(int LineN, const QString& UnitName) const {
    auto It = FUnitLines.constFind(UnitName);
    return It != FUnitLines.constEnd() && It->contains(LineN);
}

QString TtlScript::LastSourcePos() const {
    // Empty as long as no statement has been recorded, and again after ClearStatements.
    return FLastStatement != nullptr ? FLastStatement->FSourcePos : QString();
}

} // namespace vekora
