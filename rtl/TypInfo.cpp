/*
 * Builds run-time type descriptions, merges the properties each class declares with those of its
 * ancestors, and reads or writes a property of an object by name. An access by name goes through
 * FindPropInfo to a hashed index, which GetPropInfo builds on first use from the list made by
 * GetPropInfos. Shared results sit in one store behind one mutex, which must be free whenever a
 * class's declarations run, because these may ask for type information themselves. Stored
 * descriptions, lists and indexes are handed out as plain pointers and live until the process
 * ends. The same store also maps names to registered classes.
 */
#include "rtl/TypInfo.h"
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <algorithm>
#include <unordered_map>

namespace vekora {

namespace {
namespace vek_typinfo_registry {

// Hash and equality of names ignoring case, as QString::compare with Qt::CaseInsensitive: every unit is
// case-folded; a non-ASCII unit counts only when it folds to ASCII (the Kelvin sign to 'k'), so that
// names that compare equal always hash alike.
struct TFoldedHash {
    size_t operator()(const QString& Name) const noexcept {
        size_t H = 14695981039346656037ull;
        for (const QChar C : Name) {
            char16_t U = C.unicode();
            if (U >= 0x80) U = C.toCaseFolded().unicode();
            // Units that stay non-ASCII leave the hash unchanged, so names that differ only in
            // them collide and TFoldedEqual has to tell them apart.
            if (U >= 0x80) continue;
            if (U >= u'A' && U <= u'Z') U += u'a' - u'A';
            H = (H ^ U) * 1099511628211ull;
        }
        return H;
    }
};
struct TFoldedEqual {
    bool operator()(const QString& A, const QString& B) const noexcept {
        // Names are mostly asked for as declared: the exact comparison first.
        return A.size() == B.size() && (A == B || A.compare(B, Qt::CaseInsensitive) == 0);
    }
};
// A class's properties by name; the first of equal names wins, as in a search of the list.
using TPropIndex = std::unordered_map<QString, const TPropInfo*, TFoldedHash, TFoldedEqual>;

// Interned type information and the property lists. Never destroyed, so objects freed at program exit
// still find them.
struct TTypeStore {
    // Guards every table below. A QMutex is not recursive by default: calling a function that
    // takes it while already holding it would deadlock.
    QMutex Lock;
    QHash<TClass, const TTypeInfo*> ClassTypes;
    QHash<QString, const TTypeInfo*> Aliases; // by "alias name|base name"
    // Keyed by the exact name, so spellings that differ in case get separate descriptions.
    QHash<QString, const TTypeInfo*> Methods;
    // Own declarations per class, and the full lists built from them.
    QHash<TClass, std::shared_ptr<TPropertyBuilder::TList>> Declared;
    // Base properties come first. The pointers refer to descriptors owned by the lists in
    // Declared, so entries there must never be dropped or rebuilt.
    QHash<TClass, std::vector<const TPropInfo*>*> Lists;
    QHash<TClass, const TPropIndex*> Indexes;
    QHash<QString, TClass> Classes; // by upper-cased name
};

TTypeStore& Store() {
    // Created on the first call, so static initialisers in other units can register classes
    // whatever order they run in. The language makes this first creation thread-safe.
    static TTypeStore* Instance = new TTypeStore();
    return *Instance;
}

// Allocates a new description on each call. Callers hold the result in a static, which gives the
// type one address for the whole run. The zero limits suit kinds whose range OrdinalFits does not
// test.
const TTypeInfo* MakeSimple(TTypeKind Kind, const char* Name, qint64 Min = 0, qint64 Max = 0) {
    auto* Info = new TTypeInfo();
    Info->Kind = Kind;
    Info->Name = QString::fromLatin1(Name);
    Info->MinValue = Min;
    Info->MaxValue = Max;
    return Info;
}

} // namespace vek_typinfo_registry
} // namespace

using namespace vek_typinfo_registry;

// --- type information -------------------------------------------------------------------------------

const TTypeInfo* TypeInfoInteger() {
    // OrdinalFits checks tkInteger values against these limits, since ordinals travel as qint64
    // and can be wider than an int.
    static const TTypeInfo* Info = MakeSimple(tkInteger, "Integer", INT_MIN, INT_MAX);
    return Info;
}
const TTypeInfo* TypeInfoInt64() {
    // The limits are informative here: OrdinalFits has no case for tkInt64, as every qint64 fits.
    static const TTypeInfo* Info = MakeSimple(tkInt64, "Int64", LLONG_MIN, LLONG_MAX);
    return Info;
}
const TTypeInfo* TypeInfoDouble() {
    static const TTypeInfo* Info = MakeSimple(tkFloat, "Double");
    return Info;
}
const TTypeInfo* TypeInfoSingle() {
    static const TTypeInfo* Info = [] {
        // Dropping const is valid because MakeSimple allocated a non-const object, and the change
        // is finished before the static is visible to any caller.
        auto* I = const_cast<TTypeInfo*>(MakeSimple(tkFloat, "Single"));
        I->FloatType = ftSingle;
        return I;
    }();
    return Info;
}
const TTypeInfo* TypeInfoBoolean() {
    // Boolean is an ordinary enumeration with False as 0 and True as 1, so the routines that work
    // on enumeration names handle it too.
    static const TTypeInfo* Info = MakeEnumTypeInfo(QStringLiteral("Boolean"), QStringLiteral("False, True"));
    return Info;
}
const TTypeInfo* TypeInfoChar() {
    // The range is that of one UTF-16 unit.
    static const TTypeInfo* Info = MakeSimple(tkWChar, "Char", 0, 0xFFFF);
    return Info;
}
const TTypeInfo* TypeInfoString() {
    static const TTypeInfo* Info = MakeSimple(tkUString, "string");
    return Info;
}
const TTypeInfo* TypeInfoVariant() {
    static const TTypeInfo* Info = MakeSimple(tkVariant, "Variant");
    return Info;
}

// Ordinals follow from the position in the list: "False, True" gives 0 and 1, with MaxValue 1. An
// empty list gives MaxValue -1, so no value is in range. Nothing is interned here, so a caller
// that needs a single address must keep the result.
const TTypeInfo* MakeEnumTypeInfo(const QString& Name, const QString& CommaNames) {
    auto* Info = new TTypeInfo();
    Info->Kind = tkEnumeration;
    Info->Name = Name;
    for (const QString& Part : CommaNames.split(u',', Qt::SkipEmptyParts)) {
        const QString Item = Part.trimmed();
        // A blank part takes no ordinal: in "a, ,b" the name b gets 1, not 2.
        if (!Item.isEmpty()) Info->EnumNames.append(Item);
    }
    Info->MinValue = 0;
    Info->MaxValue = Info->EnumNames.size() - 1;
    return Info;
}

// Like MakeEnumTypeInfo this allocates on each call. ElementType is kept by pointer and must
// outlive the set type. An empty Name becomes "set of " and the element's name.
const TTypeInfo* MakeSetTypeInfo(const QString& Name, const TTypeInfo* ElementType) {
    auto* Info = new TTypeInfo();
    Info->Kind = tkSet;
    Info->Name = Name.isEmpty() ? QStringLiteral("set of ") + ElementType->Name : Name;
    Info->CompType = ElementType;
    return Info;
}

const TTypeInfo* ClassTypeInfo(TClass AClass) {
    TTypeStore& S = Store();
    QMutexLocker Lock(&S.Lock);
    // The reference points into the hash, where a missing key has just been inserted as null.
    // Another insertion could move it, so the lock is held until the slot is filled and read.
    const TTypeInfo*& Info = S.ClassTypes[AClass];
    if (Info == nullptr) {
        auto* I = new TTypeInfo();
        I->Kind = tkClass;
        I->Name = AClass->ClassName();
        I->ClassType = AClass;
        Info = I;
    }
    return Info;
}

const TTypeInfo* AliasTypeInfo(const QString& Name, const TTypeInfo* Base) {
    TTypeStore& S = Store();
    QMutexLocker Lock(&S.Lock);
    // The key uses the base's name, not its address, so bases that share a name also share the
    // alias made first.
    const TTypeInfo*& Info = S.Aliases[Name + u'|' + Base->Name];
    if (Info == nullptr) {
        // Copying the base carries over its kind, limits and enumeration names. Only the name
        // differs, and BaseType keeps the way back that IsDateType follows.
        auto* I = new TTypeInfo(*Base);
        I->Name = Name;
        I->BaseType = Base;
        Info = I;
    }
    return Info;
}

const TTypeInfo* MethodTypeInfo(const QString& Name) {
    TTypeStore& S = Store();
    QMutexLocker Lock(&S.Lock);
    // Same fill-once scheme as ClassTypeInfo. The description holds just the kind and the name,
    // with no parameter list.
    const TTypeInfo*& Info = S.Methods[Name];
    if (Info == nullptr) {
        auto* I = new TTypeInfo();
        I->Kind = tkMethod;
        I->Name = Name;
        Info = I;
    }
    return Info;
}

QString GetEnumName(const TTypeInfo* TypeInfo, qint64 Value) {
    const TTypeInfo* T = TypeInfo->Underlying();
    // Another kind or a value outside the limits gives an empty string rather than an error, and
    // SetToString relies on this to spot bits without a name.
    if (T->Kind != tkEnumeration || Value < T->MinValue || Value > T->MaxValue) return QString();
    return T->EnumNames.at(int(Value - T->MinValue));
}

// Ignores case and surrounding blanks, and the first match wins. The result -1 means not found,
// which is unambiguous because MakeEnumTypeInfo numbers from 0.
int GetEnumValue(const TTypeInfo* TypeInfo, const QString& Name) {
    const TTypeInfo* T = TypeInfo->Underlying();
    const QString Wanted = Name.trimmed();
    for (int I = 0; I < T->EnumNames.size(); ++I)
        if (T->EnumNames.at(I).compare(Wanted, Qt::CaseInsensitive) == 0) return int(T->MinValue) + I;
    return -1;
}

// Bit N stands for the element with ordinal N. With elements a, b and c the value 5 (binary 101)
// gives "[a,c]", or "a,c" without Brackets. A set type without an element type gives an empty
// list.
QString SetToString(const TTypeInfo* SetType, qint64 Value, bool Brackets) {
    const TTypeInfo* Element = SetType->Underlying()->CompType;
    QStringList Names;
    if (Element != nullptr)
        for (int I = 0; I < 64; ++I)
            if ((quint64(Value) >> I) & 1u) {
                // A set bit beyond the last name is shown as its number, so it does not vanish
                // from the text.
                const QString Name = GetEnumName(Element, I);
                Names.append(Name.isEmpty() ? QString::number(I) : Name);
            }
    const QString Text = Names.join(u',');
    return Brackets ? u'[' + Text + u']' : Text;
}

// The reverse of SetToString for named elements: with a, b and c, both "[a, c]" and "a,c" give 1 +
// 4 = 5. Brackets are optional, blank parts are skipped, empty text gives 0 and a repeated name
// changes nothing.
qint64 StringToSet(const TTypeInfo* SetType, const QString& Value) {
    const TTypeInfo* Element = SetType->Underlying()->CompType;
    QString Text = Value.trimmed();
    if (Text.startsWith(u'[') && Text.endsWith(u']')) Text = Text.mid(1, Text.size() - 2);
    quint64 Bits = 0;
    for (const QString& Part : Text.split(u',', Qt::SkipEmptyParts)) {
        const QString Name = Part.trimmed();
        if (Name.isEmpty()) continue;
        const int Ordinal = Element != nullptr ? GetEnumValue(Element, Name) : -1;
        // -1 covers unknown names and a set without an element type. Ordinals above 63 have no bit
        // in the mask, and shifting by them would be undefined.
        if (Ordinal < 0 || Ordinal > 63)
            throw EPropertyConvertError(
                QStringLiteral("\"%1\" is not an element of %2").arg(Name, SetType->Name));
        Bits |= quint64(1) << Ordinal;
    }
    return qint64(Bits);
}

// Tells whether Value can be stored in Type without leaving its range; an alias is judged by its
// underlying type.
bool vek_typinfo_detail::OrdinalFits(const TTypeInfo* Type, qint64 Value) {
    const TTypeInfo* T = Type->Underlying();
    switch (T->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkEnumeration: return Value >= T->MinValue && Value <= T->MaxValue;
    case tkSet: {
        const int Count = T->CompType != nullptr ? int(T->CompType->EnumNames.size()) : 64;
        // No bit may be set above the last element: with three elements 7 fits, but 8 >> 3 leaves
        // 1 and fails. The cast makes a negative value count as high bits, and the test for 64
        // comes first because a shift by 64 is undefined.
        return Count >= 64 || (quint64(Value) >> Count) == 0;
    }
    default: return true;
    }
}

// --- property descriptors -----------------------------------------------------------------------------

void TPropInfo::KindError(const char* Wanted) const {
    throw EPropertyError(QStringLiteral("Property %1 (%2) cannot be accessed as %3")
                             .arg(FName, FPropType->Name, QString::fromLatin1(Wanted)));
}

void TPropInfo::ReadOnlyError() const {
    throw EPropertyError(QStringLiteral("Property %1 is read-only").arg(FName));
}

void TPropInfo::RangeError(const QString& Value) const {
    throw EPropertyConvertError(
        QStringLiteral("Invalid value %1 for property %2 of type %3").arg(Value, FName, FPropType->Name));
}

// Goes by exact type name along the whole alias chain, so an alias built on TDateTime counts as a
// date type as well.
bool TPropInfo::IsDateType() const {
    for (const TTypeInfo* T = FPropType; T != nullptr; T = T->BaseType)
        if (T->Name == u"TDateTime" || T->Name == u"TDate" || T->Name == u"TTime") return true;
    return false;
}

// The defaults below cover the kinds a property does not have; TPropImpl overrides all of them.
qint64 TPropInfo::GetOrd(TObject*) const {
    KindError("an ordinal");
}
void TPropInfo::SetOrd(TObject*, qint64) const {
    KindError("an ordinal");
}
double TPropInfo::GetFloat(TObject*) const {
    KindError("a float");
}
void TPropInfo::SetFloat(TObject*, double) const {
    KindError("a float");
}
QString TPropInfo::GetStr(TObject*) const {
    KindError("a string");
}
void TPropInfo::SetStr(TObject*, const QString&) const {
    KindError("a string");
}
TObject* TPropInfo::GetObject(TObject*) const {
    KindError("an object");
}
void TPropInfo::SetObject(TObject*, TObject*) const {
    KindError("an object");
}
std::any TPropInfo::GetMethod(TObject*) const {
    KindError("an event");
}
void TPropInfo::SetMethod(TObject*, const std::any&) const {
    KindError("an event");
}

// A second declaration of a name within one class, ignoring case, replaces the first but keeps its
// position. The returned reference is to the descriptor, not to the vector's slot, so it survives
// later growth of the list.
TPropInfo& TPropertyBuilder::Add(const QString& Name, std::shared_ptr<TPropInfo> P) {
    P->FName = Name;
    P->FDeclaringClass = FClass;
    for (auto& Existing : FList)
        if (Existing->Name().compare(Name, Qt::CaseInsensitive) == 0) {
            // Releases the earlier descriptor, so a reference that an earlier Add returned for
            // this name may no longer be used.
            Existing = std::move(P);
            return *Existing;
        }
    FList.push_back(std::move(P));
    return *FList.back();
}

// --- property lists -----------------------------------------------------------------------------------

const std::vector<const TPropInfo*>& GetPropInfos(TClass AClass) {
    TTypeStore& S = Store();
    // Declarations may ask for type information, which takes the lock too: build outside of it.
    {
        QMutexLocker Lock(&S.Lock);
        // A stored list is never changed or deleted, so the reference stays good after the lock is
        // released.
        if (auto* Found = S.Lists.value(AClass)) return *Found;
    }
    std::vector<TClass> Chain;
    for (TClass C = AClass; C != nullptr; C = C->ClassParent()) Chain.push_back(C);
    std::vector<std::shared_ptr<TPropertyBuilder::TList>> Parts;
    // Chain runs from the class up to its root. Walking it backwards puts base properties first
    // and lets a descendant's redeclaration replace its ancestor's.
    for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
        std::shared_ptr<TPropertyBuilder::TList> Own;
        {
            QMutexLocker Lock(&S.Lock);
            Own = S.Declared.value(*It);
        }
        if (!Own) {
            auto Fresh = std::make_shared<TPropertyBuilder::TList>();
            const TClass Parent = (*It)->ClassParent();
            // A pointer equal to the parent's means the class has no declarations of its own.
            // Running it anyway would declare the parent's properties again, with this class
            // recorded as their declaring class.
            if ((*It)->FDeclareProps != nullptr &&
                (Parent == nullptr || Parent->FDeclareProps != (*It)->FDeclareProps)) {
                TPropertyBuilder Builder(*It, *Fresh);
                (*It)->FDeclareProps(Builder);
            }
            QMutexLocker Lock(&S.Lock);
            auto& Slot = S.Declared[*It];
            // Another thread may have stored its list while the lock was free. The first one stays
            // and Fresh is dropped, so each property keeps a single descriptor address.
            if (!Slot) Slot = Fresh;
            Own = Slot;
        }
        Parts.push_back(Own);
    }
    auto* List = new std::vector<const TPropInfo*>();
    // Positions by case-folded name: a class with a long chain of ancestors has hundreds of properties.
    QHash<QString, size_t> Positions;
    for (const auto& Part : Parts)
        for (const auto& P : *Part) {
            // If the base declares Left and Top and a descendant redeclares LEFT, the key matches
            // and the result is the descendant's LEFT followed by Top.
            QString Key = P->Name().toCaseFolded();
            if (const auto Same = Positions.constFind(Key); Same != Positions.constEnd()) {
                (*List)[Same.value()] = P.get(); // a redeclaration keeps the base's position
            } else {
                Positions.insert(std::move(Key), List->size());
                List->push_back(P.get());
            }
        }
    QMutexLocker Lock(&S.Lock);
    // The list was built without the lock, so another thread may have been faster. Deleting the
    // spare is harmless to its descriptors, since the vector holds only pointers and Declared owns
    // them.
    auto*& Slot = S.Lists[AClass];
    if (Slot == nullptr)
        Slot = List;
    else
        delete List;
    return *Slot;
}

std::vector<const TPropInfo*> GetPropList(TClass AClass, std::initializer_list<TTypeKind> Kinds,
                                          bool Sorted) {
    // The result is the caller's own copy, though the descriptors in it are shared. Empty Kinds
    // selects every property, and without Sorted the base-first order of GetPropInfos remains.
    std::vector<const TPropInfo*> Result;
    for (const TPropInfo* P : GetPropInfos(AClass))
        if (Kinds.size() == 0 || std::find(Kinds.begin(), Kinds.end(), P->Kind()) != Kinds.end())
            Result.push_back(P);
    if (Sorted)
        std::stable_sort(Result.begin(), Result.end(), [](const TPropInfo* A, const TPropInfo* B) {
            return A->Name().compare(B->Name(), Qt::CaseInsensitive) < 0;
        });
    return Result;
}

const TPropInfo* GetPropInfo(TClass AClass, const QString& PropName) {
    // Reports look properties up by name for every object they print: a hashed index per class.
    TTypeStore& S = Store();
    const TPropIndex* Index = nullptr;
    {
        // Held for the lookup only: GetPropInfos below takes the same lock, so calling it from
        // inside this block would deadlock.
        QMutexLocker Lock(&S.Lock);
        Index = S.Indexes.value(AClass);
    }
    if (Index == nullptr) {
        auto* Fresh = new TPropIndex();
        for (const TPropInfo* P : GetPropInfos(AClass)) Fresh->emplace(P->Name(), P);
        QMutexLocker Lock(&S.Lock);
        // Two threads may both have built an index; the first one stored is kept and the other
        // deleted.
        const TPropIndex*& Slot = S.Indexes[AClass];
        if (Slot == nullptr)
            Slot = Fresh;
        else
            delete Fresh;
        Index = Slot;
    }
    // Needs no lock because an index is not modified once stored. An unknown name gives null here,
    // while FindPropInfo turns that into an exception.
    const auto Found = Index->find(PropName);
    return Found != Index->end() ? Found->second : nullptr;
}

const TPropInfo* GetPropInfo(const TObject* Instance, const QString& PropName) {
    // A null object counts as having no properties, so IsPublishedProp answers false for it
    // instead of failing.
    return Instance != nullptr ? GetPropInfo(Instance->ClassType(), PropName) : nullptr;
}

bool IsPublishedProp(const TObject* Instance, const QString& PropName) {
    return GetPropInfo(Instance, PropName) != nullptr;
}

// Never returns without a descriptor: a null object and an unknown name each raise their own
// message, so the accessors below use the result unchecked.
const TPropInfo& FindPropInfo(const TObject* Instance, const QString& PropName) {
    if (Instance == nullptr)
        throw EPropertyError(QStringLiteral("Cannot access property %1 of a nil object").arg(PropName));
    const TPropInfo* P = GetPropInfo(Instance, PropName);
    if (P == nullptr)
        throw EPropertyError(
            QStringLiteral("Class %1 has no property named \"%2\"").arg(Instance->ClassName(), PropName));
    return *P;
}

namespace {
namespace vek_typinfo_registry {

// Runs an access by name; failures of the variant conversions become property conversion errors that
// name the property.
template <class F> auto Access(TObject* Instance, const QString& PropName, F&& Body) {
    // Stays outside the try block, so a null object or an unknown name is reported with its own
    // message.
    const TPropInfo& P = FindPropInfo(Instance, PropName);
    try {
        // Returning the call's result also works when Body returns void, which lets SetPropValue
        // share this template with GetPropValue.
        return Body(P);
    } catch (const EVariantError& E) {
        throw EPropertyConvertError(QStringLiteral("Invalid value for property %1.%2: %3")
                                        .arg(Instance->ClassName(), P.Name(), E.Message()));
    }
}

} // namespace vek_typinfo_registry
} // namespace

Variant GetPropValue(TObject* Instance, const QString& PropName) {
    return Access(Instance, PropName, [&](const TPropInfo& P) { return P.GetValue(Instance); });
}
void SetPropValue(TObject* Instance, const QString& PropName, const Variant& Value) {
    Access(Instance, PropName, [&](const TPropInfo& P) { P.SetValue(Instance, Value); });
}
// The typed accessors from here on do not go through Access, so an EVariantError raised inside one
// reaches the caller unchanged.
qint64 GetOrdProp(TObject* Instance, const QString& PropName) {
    return FindPropInfo(Instance, PropName).GetOrd(Instance);
}
void SetOrdProp(TObject* Instance, const QString& PropName, qint64 Value) {
    FindPropInfo(Instance, PropName).SetOrd(Instance, Value);
}
double GetFloatProp(TObject* Instance, const QString& PropName) {
    return FindPropInfo(Instance, PropName).GetFloat(Instance);
}
void SetFloatProp(TObject* Instance, const QString& PropName, double Value) {
    FindPropInfo(Instance, PropName).SetFloat(Instance, Value);
}
QString GetStrProp(TObject* Instance, const QString& PropName) {
    return FindPropInfo(Instance, PropName).GetStr(Instance);
}
void SetStrProp(TObject* Instance, const QString& PropName, const QString& Value) {
    FindPropInfo(Instance, PropName).SetStr(Instance, Value);
}
// Takes the same path as GetOrdProp, since GetOrd already returns 64 bits.
qint64 GetInt64Prop(TObject* Instance, const QString& PropName) {
    return FindPropInfo(Instance, PropName).GetOrd(Instance);
}
void SetInt64Prop(TObject* Instance, const QString& PropName, qint64 Value) {
    FindPropInfo(Instance, PropName).SetOrd(Instance, Value);
}
TObject* GetObjectProp(TObject* Instance, const QString& PropName) {
    return FindPropInfo(Instance, PropName).GetObject(Instance);
}
void SetObjectProp(TObject* Instance, const QString& PropName, TObject* Value) {
    FindPropInfo(Instance, PropName).SetObject(Instance, Value);
}
Variant GetVariantProp(TObject* Instance, const QString& PropName) {
    const TPropInfo& P = FindPropInfo(Instance, PropName);
    // GetValue also serves other kinds, as GetPropValue shows, so the restriction to Variant
    // properties has to be made here.
    if (P.Kind() != tkVariant)
        throw EPropertyError(QStringLiteral("Property %1 is not a Variant property").arg(P.Name()));
    return P.GetValue(Instance);
}
void SetVariantProp(TObject* Instance, const QString& PropName, const Variant& Value) {
    const TPropInfo& P = FindPropInfo(Instance, PropName);
    if (P.Kind() != tkVariant)
        throw EPropertyError(QStringLiteral("Property %1 is not a Variant property").arg(P.Name()));
    P.SetValue(Instance, Value);
}
QString GetEnumProp(TObject* Instance, const QString& PropName) {
    const TPropInfo& P = FindPropInfo(Instance, PropName);
    if (P.Kind() != tkEnumeration)
        throw EPropertyError(QStringLiteral("Property %1 is not an enumeration").arg(P.Name()));
    // A stored ordinal without a name gives an empty string, not an error.
    return GetEnumName(P.PropType(), P.GetOrd(Instance));
}
void SetEnumProp(TObject* Instance, const QString& PropName, const QString& Value) {
    const TPropInfo& P = FindPropInfo(Instance, PropName);
    if (P.Kind() != tkEnumeration)
        throw EPropertyError(QStringLiteral("Property %1 is not an enumeration").arg(P.Name()));
    // The name is resolved before anything is written, so an unknown one raises and leaves the
    // property as it was.
    const int Ordinal = GetEnumValue(P.PropType(), Value);
    if (Ordinal < 0)
        throw EPropertyConvertError(
            QStringLiteral("Invalid value %1 for property %2 of type %3").arg(Value, P.Name(), P.TypeName()));
    P.SetOrd(Instance, Ordinal);
}
QString GetSetProp(TObject* Instance, const QString& PropName, bool Brackets) {
    const TPropInfo& P = FindPropInfo(Instance, PropName);
    if (P.Kind() != tkSet) throw EPropertyError(QStringLiteral("Property %1 is not a set").arg(P.Name()));
    return SetToString(P.PropType(), P.GetOrd(Instance), Brackets);
}
void SetSetProp(TObject* Instance, const QString& PropName, const QString& Value) {
    const TPropInfo& P = FindPropInfo(Instance, PropName);
    if (P.Kind() != tkSet) throw EPropertyError(QStringLiteral("Property %1 is not a set").arg(P.Name()));
    // StringToSet reads the whole text before SetOrd runs, so one bad element name leaves the old
    // set in place.
    P.SetOrd(Instance, StringToSet(P.PropType(), Value));
}
std::any GetMethodProp(TObject* Instance, const QString& PropName) {
    return FindPropInfo(Instance, PropName).GetMethod(Instance);
}
void SetMethodProp(TObject* Instance, const QString& PropName, const std::any& Value) {
    FindPropInfo(Instance, PropName).SetMethod(Instance, Value);
}

// --- class registry -----------------------------------------------------------------------------------

void RegisterClass(TClass AClass) {
    TTypeStore& S = Store();
    QMutexLocker Lock(&S.Lock);
    // Upper-casing here and in the lookups makes class names independent of case.
    const QString Key = AClass->ClassName().toUpper();
    const TClass Existing = S.Classes.value(Key);
    // Registering the same class twice is harmless; only a different class under the same name
    // raises. The locker releases the mutex when that exception leaves.
    if (Existing == AClass) return;
    if (Existing != nullptr)
        throw EFilerError(QStringLiteral("A class named %1 already exists").arg(AClass->ClassName()));
    S.Classes.insert(Key, AClass);
}

void RegisterClasses(std::initializer_list<TClass> Classes) {
    // A name conflict stops the loop, and the classes before it stay registered.
    for (TClass C : Classes) RegisterClass(C);
}

void UnRegisterClass(TClass AClass) {
    TTypeStore& S = Store();
    QMutexLocker Lock(&S.Lock);
    const QString Key = AClass->ClassName().toUpper();
    // The entry is removed only when it belongs to AClass, so a class that was never registered
    // cannot remove another one of the same name.
    if (S.Classes.value(Key) == AClass) S.Classes.remove(Key);
}

TClass GetClass(const QString& ClassName) {
    TTypeStore& S = Store();
    QMutexLocker Lock(&S.Lock);
    // Gives null for an unregistered name; FindClass is the variant that raises instead.
    return S.Classes.value(ClassName.toUpper());
}

TClass FindClass(const QString& ClassName) {
    const TClass C = GetClass(ClassName);
    if (C == nullptr) throw EClassNotFound(QStringLiteral("Class %1 not found").arg(ClassName));
    return C;
}

} // namespace vekora
