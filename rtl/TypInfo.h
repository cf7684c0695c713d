#pragma once
// Type information, published properties and the class registry.
//
// One registry serves the serializer, the object inspector and the script host classes. A class
// publishes properties by declaring
//
//     static void DeclareProperties(TPropertyBuilder& P);
//
// and listing them in its .cpp, one line a property, in declaration order:
//
//     void TvekFoo::DeclareProperties(TPropertyBuilder& P) {
//         P.Prop("Left", &TvekFoo::GetLeft, &TvekFoo::SetLeft);
//         P.Prop("Color", &TvekFoo::FColor, &TvekFoo::SetColor).Type("TAlphaColor").Default(0);
//         P.Prop("Align", &TvekFoo::FAlign, &TvekFoo::SetAlign).Default(baNone);
//         P.Event("OnBeforePrint", &TvekFoo::FOnBeforePrint);
//     }
//
// Getters are const or non-const member functions or data members; setters are member functions taking
// the value (by value or const reference), data members, or nothing (a read-only property). The kind
// and the type name follow from the value type: int (Integer), qint64 (Int64), double (Double), float
// (Single), bool (Boolean), QChar (Char), QString (string), Variant, enumerations declared with VEK_ENUM,
// sets TSet<E> (named with VEK_SET), and pointers to classes of the object model. Type aliases that
// C++ cannot tell apart (TAlphaColor, TCursor, TModalResult, TDateTime, TDate, TTime, TComponentName)
// are named with .Type(...), and stay distinct types for the inspector's editor lookup.
//
// A property list holds the base classes' properties first; a class that declares a property of a name
// its base already has replaces it in place (to change its default, for instance).

#include "rtl/Handles.h"
#include "rtl/Object.h"
#include "rtl/Variant.h"
#include <QtCore/QStringList>
#include <any>
#include <climits>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

namespace vekora {

VEK_DECLARE_EXCEPTION(EPropertyError, Exception)
VEK_DECLARE_EXCEPTION(EPropertyConvertError, Exception)
VEK_DECLARE_EXCEPTION(EFilerError, EStreamError)
VEK_DECLARE_EXCEPTION(EClassNotFound, EFilerError)

enum TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString,
    tkClassRef,
    tkPointer,
    tkProcedure
};

enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// The marker a property declared without a default carries in place of one.
inline constexpr qint64 NoDefaultValue = INT_MIN;

struct TTypeInfo {
    TTypeKind Kind = tkUnknown;
    QString Name;
    qint64 MinValue = 0; // ordinal range (enumerations, integers, chars)
    qint64 MaxValue = 0;
    QStringList EnumNames;               // enumerations: the names by ordinal - MinValue
    const TTypeInfo* CompType = nullptr; // sets: the element type
    TClass ClassType = nullptr;          // classes
    TFloatType FloatType = ftDouble;
    const TTypeInfo* BaseType = nullptr; // aliases: the type they rename

    // The type an alias renames, followed to its end; the type itself otherwise.
    const TTypeInfo* Underlying() const {
        const TTypeInfo* T = this;
        while (T->BaseType != nullptr) T = T->BaseType;
        return T;
    }
};

// The value's name, empty when the ordinal is out of range (-1 included).
QString GetEnumName(const TTypeInfo* TypeInfo, qint64 Value);
// The ordinal of a value name (ignoring case), -1 when there is none.
int GetEnumValue(const TTypeInfo* TypeInfo, const QString& Name);
// "a,b" (or "[a,b]" with Brackets) for the elements in the bit mask, ascending.
QString SetToString(const TTypeInfo* SetType, qint64 Value, bool Brackets = false);
// The bit mask of "a,b" or "[a, b]"; raises EPropertyConvertError for a name that is no element.
qint64 StringToSet(const TTypeInfo* SetType, const QString& Value);

// Type information made at first use (also from static libraries).
const TTypeInfo* MakeEnumTypeInfo(const QString& Name, const QString& CommaNames);
const TTypeInfo* MakeSetTypeInfo(const QString& Name, const TTypeInfo* ElementType);
// One per class, made on first request.
const TTypeInfo* ClassTypeInfo(TClass AClass);
// A named alias of Base (interned by name: the same name always gives the same type).
const TTypeInfo* AliasTypeInfo(const QString& Name, const TTypeInfo* Base);
// An event type (kind tkMethod), interned by name.
const TTypeInfo* MethodTypeInfo(const QString& Name);

// A set of up to 64 elements of an enumeration, bit n standing for ordinal n.
template <class E> class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> Items) {
        for (E Item : Items) FBits |= Bit(Item);
    }
    static constexpr TSet FromBits(quint64 Bits) {
        TSet S;
        S.FBits = Bits;
        return S;
    }
    constexpr quint64 Bits() const { return FBits; }
    constexpr bool Contains(E Item) const { return (FBits & Bit(Item)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr TSet& Include(E Item) {
        FBits |= Bit(Item);
        return *this;
    }
    constexpr TSet& Exclude(E Item) {
        FBits &= ~Bit(Item);
        return *this;
    }
    constexpr TSet operator+(TSet Other) const { return FromBits(FBits | Other.FBits); }
    constexpr TSet operator-(TSet Other) const { return FromBits(FBits & ~Other.FBits); }
    constexpr TSet operator*(TSet Other) const { return FromBits(FBits & Other.FBits); }
    constexpr bool operator==(const TSet&) const = default;

private:
    static constexpr quint64 Bit(E Item) { return quint64(1) << unsigned(Item); }
    quint64 FBits = 0;
};

// Declares an enumeration with its value names for the type information:
//     VEK_ENUM(TvekAlign, baNone, baLeft, baRight)
// Use at namespace scope; the ordinals run 0, 1, 2...
#define VEK_ENUM(Name, ...)                                                                                  \
    enum Name { __VA_ARGS__ };                                                                               \
    VEK_ENUM_INFO(Name, __VA_ARGS__)

// Names an enumeration declared elsewhere (its values must run 0, 1, 2... in the order given).
#define VEK_ENUM_INFO(Name, ...)                                                                             \
    inline const TTypeInfo* VekEnumTypeInfo(Name*) {                                                         \
        static const TTypeInfo* Info =                                                                       \
            MakeEnumTypeInfo(QStringLiteral(#Name), QStringLiteral(#__VA_ARGS__));                           \
        return Info;                                                                                         \
    }

// Declares a named set type over an enumeration declared with VEK_ENUM:
//     VEK_SET(TFontStyles, TFontStyle)
#define VEK_SET(Name, Element)                                                                               \
    using Name = TSet<Element>;                                                                              \
    inline const TTypeInfo* VekSetTypeInfo(TSet<Element>*) {                                                 \
        static const TTypeInfo* Info =                                                                       \
            MakeSetTypeInfo(QStringLiteral(#Name), VekEnumTypeInfo((Element*)nullptr));                      \
        return Info;                                                                                         \
    }

const TTypeInfo* TypeInfoInteger();
const TTypeInfo* TypeInfoInt64();
const TTypeInfo* TypeInfoDouble();
const TTypeInfo* TypeInfoSingle();
const TTypeInfo* TypeInfoBoolean();
const TTypeInfo* TypeInfoChar();
const TTypeInfo* TypeInfoString();
const TTypeInfo* TypeInfoVariant();

template <class T> struct VekIsSet : std::false_type {};
template <class E> struct VekIsSet<TSet<E>> : std::true_type { using Element = E; };

template <class T> struct VekIsFunction : std::false_type {};
template <class Sig> struct VekIsFunction<std::function<Sig>> : std::true_type {};

template <class T> const TTypeInfo* TypeInfoOf() {
    if constexpr (std::is_same_v<T, bool>)
        return TypeInfoBoolean();
    else if constexpr (std::is_same_v<T, int>)
        return TypeInfoInteger();
    else if constexpr (std::is_same_v<T, qint64>)
        return TypeInfoInt64();
    else if constexpr (std::is_same_v<T, double>)
        return TypeInfoDouble();
    else if constexpr (std::is_same_v<T, float>)
        return TypeInfoSingle();
    else if constexpr (std::is_same_v<T, QChar>)
        return TypeInfoChar();
    else if constexpr (std::is_same_v<T, QString>)
        return TypeInfoString();
    else if constexpr (std::is_same_v<T, Variant>)
        return TypeInfoVariant();
    else if constexpr (std::is_enum_v<T>)
        return VekEnumTypeInfo(static_cast<T*>(nullptr));
    else if constexpr (VekIsSet<T>::value) {
        if constexpr (requires { VekSetTypeInfo(static_cast<T*>(nullptr)); })
            return VekSetTypeInfo(static_cast<T*>(nullptr));
        else {
            static const TTypeInfo* Info = MakeSetTypeInfo(
                QString(), VekEnumTypeInfo(static_cast<typename VekIsSet<T>::Element*>(nullptr)));
            return Info;
        }
    } else if constexpr (std::is_pointer_v<T> && std::is_base_of_v<TObject, std::remove_pointer_t<T>>)
        return ClassTypeInfo(std::remove_pointer_t<T>::StaticClass());
    else if constexpr (VekIsFunction<T>::value)
        return MethodTypeInfo(QStringLiteral("TNotifyEvent"));
    else
        static_assert(sizeof(T) == 0, "this value type cannot be a published property");
}

// One published property. Its accessors check the kind: reading a string property as an ordinal
// raises EPropertyError; a value that does not fit (an ordinal outside an enumeration, an object of
// the wrong class) raises EPropertyConvertError.
class TPropInfo {
public:
    virtual ~TPropInfo() = default;

    const QString& Name() const { return FName; }
    const TTypeInfo* PropType() const { return FPropType; }
    TTypeKind Kind() const { return FPropType->Kind; }
    QString TypeName() const { return FPropType->Name; }
    TClass DeclaringClass() const { return FDeclaringClass; }
    bool HasDefault() const { return FDefault != NoDefaultValue; }
    // The declared default of an ordinal property, NoDefaultValue when none was declared.
    qint64 Default() const { return FDefault; }
    bool IsReadOnly() const { return !FWritable; }
    bool IsStored(TObject* Instance) const { return FStored ? FStored(Instance) : FStoredConst; }
    // Event properties whose value is the name of a script routine (report objects).
    bool IsRoutineName() const { return FIsRoutineName; }

    // Declaration modifiers, used inside DeclareProperties.
    TPropInfo& Type(const QString& AliasName) {
        FPropType = AliasTypeInfo(AliasName, FPropType);
        return *this;
    }
    template <class V> TPropInfo& Default(V Value) {
        if constexpr (VekIsSet<V>::value)
            FDefault = qint64(Value.Bits());
        else
            FDefault = qint64(Value);
        return *this;
    }
    TPropInfo& NoDefault() {
        FDefault = NoDefaultValue;
        return *this;
    }
    TPropInfo& Stored(bool Value) {
        FStored = nullptr;
        FStoredConst = Value;
        return *this;
    }
    template <class C> TPropInfo& Stored(bool (C::*Predicate)() const) {
        FStored = [Predicate](TObject* Instance) { return (static_cast<C*>(Instance)->*Predicate)(); };
        return *this;
    }
    template <class C> TPropInfo& Stored(bool (C::*Predicate)()) {
        FStored = [Predicate](TObject* Instance) { return (static_cast<C*>(Instance)->*Predicate)(); };
        return *this;
    }

    // Typed access through the class's getter and setter (setters run with their side effects).
    // Ordinals: integers, Booleans, chars (their code), enumerations, sets (bit mask) and objects
    // (their handle, rtl/Handles.h).
    virtual qint64 GetOrd(TObject* Instance) const;
    virtual void SetOrd(TObject* Instance, qint64 Value) const;
    virtual double GetFloat(TObject* Instance) const;
    virtual void SetFloat(TObject* Instance, double Value) const;
    // Strings, and the routine names of event properties of report objects.
    virtual QString GetStr(TObject* Instance) const;
    virtual void SetStr(TObject* Instance, const QString& Value) const;
    virtual TObject* GetObject(TObject* Instance) const;
    virtual void SetObject(TObject* Instance, TObject* Value) const;
    // Native event handlers: the std::function stored in the property.
    virtual std::any GetMethod(TObject* Instance) const;
    virtual void SetMethod(TObject* Instance, const std::any& Value) const;
    // Any kind as a Variant: ordinals as integers (enumerations and sets too; Booleans as Booleans),
    // chars as one-character strings, TDateTime/TDate/TTime as dates, objects as handles, routine
    // names as strings. Native events read as Null and cannot be written.
    virtual Variant GetValue(TObject* Instance) const = 0;
    // Enumerations and sets also take their names ("taCenter", "[fsBold,fsItalic]").
    virtual void SetValue(TObject* Instance, const Variant& Value) const = 0;

protected:
    [[noreturn]] void KindError(const char* Wanted) const;
    [[noreturn]] void ReadOnlyError() const;
    [[noreturn]] void RangeError(const QString& Value) const;
    bool IsDateType() const;

    friend class TPropertyBuilder;
    QString FName;
    const TTypeInfo* FPropType = nullptr;
    TClass FDeclaringClass = nullptr;
    qint64 FDefault = NoDefaultValue;
    bool FWritable = false;
    bool FStoredConst = true;
    bool FIsRoutineName = false;
    std::function<bool(TObject*)> FStored;
};

// Getter and setter shapes accepted by the builder.
namespace vek_typinfo_detail {

template <class G> struct Getter;
template <class C, class R> struct Getter<R (C::*)() const> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
    static Value Call(R (C::*G)() const, C* Obj) { return (Obj->*G)(); }
};
template <class C, class R> struct Getter<R (C::*)()> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
    static Value Call(R (C::*G)(), C* Obj) { return (Obj->*G)(); }
};
template <class C, class M>
requires(!std::is_function_v<M>) struct Getter<M C::*> {
    using Class = C;
    using Value = std::remove_cv_t<M>;
    static Value Call(M C::*G, C* Obj) { return Obj->*G; }
};

template <class S, class V> struct Setter;
template <class V> struct Setter<std::nullptr_t, V> {
    static constexpr bool Writable = false;
    template <class C> static void Call(std::nullptr_t, C*, const V&) {}
};
template <class SC, class A, class V> struct Setter<void (SC::*)(A), V> {
    static constexpr bool Writable = true;
    static_assert(std::is_same_v<std::remove_cvref_t<A>, V>, "the setter must take the getter's type");
    template <class C> static void Call(void (SC::*S)(A), C* Obj, const V& Value) { (Obj->*S)(Value); }
};
template <class SC, class M, class V>
requires(!std::is_function_v<M>) struct Setter<M SC::*, V> {
    static constexpr bool Writable = true;
    static_assert(std::is_same_v<std::remove_cv_t<M>, V>, "the field must have the getter's type");
    template <class C> static void Call(M SC::*S, C* Obj, const V& Value) { Obj->*S = Value; }
};

} // namespace vek_typinfo_detail

namespace vek_typinfo_detail {

template <class V>
inline constexpr bool IsOrdinal =
    std::is_same_v<V, int> || std::is_same_v<V, qint64> || std::is_same_v<V, bool> ||
    std::is_same_v<V, QChar> || std::is_enum_v<V> || VekIsSet<V>::value;
template <class V>
inline constexpr bool IsObject = std::is_pointer_v<V>&& std::is_base_of_v<TObject, std::remove_pointer_t<V>>;
template <class V> inline constexpr bool IsFloat = std::is_same_v<V, double> || std::is_same_v<V, float>;

template <class V> qint64 ToOrd(const V& Value) {
    if constexpr (std::is_same_v<V, bool>)
        return Value ? 1 : 0;
    else if constexpr (std::is_same_v<V, QChar>)
        return Value.unicode();
    else if constexpr (VekIsSet<V>::value)
        return qint64(Value.Bits());
    else
        return qint64(Value);
}

// Whether an ordinal fits the property's type: enumerations and chars by their range, sets by their
// element count, Integer by 32 bits.
bool OrdinalFits(const TTypeInfo* Type, qint64 Value);

template <class V> V FromOrd(qint64 Value) {
    if constexpr (std::is_same_v<V, bool>)
        return Value != 0;
    else if constexpr (std::is_same_v<V, QChar>)
        return QChar(char16_t(Value));
    else if constexpr (VekIsSet<V>::value)
        return V::FromBits(quint64(Value));
    else
        return static_cast<V>(Value);
}

} // namespace vek_typinfo_detail

// The property of one getter/setter pair; C is the class the getter belongs to.
template <class C, class V, class G, class S> class TPropImpl final : public TPropInfo {
    using GetterT = vek_typinfo_detail::Getter<G>;
    using SetterT = vek_typinfo_detail::Setter<S, V>;

public:
    TPropImpl(G AGetter, S ASetter) : FGetter(AGetter), FSetter(ASetter) {}

    V Read(TObject* Instance) const { return GetterT::Call(FGetter, static_cast<C*>(Instance)); }
    void Write(TObject* Instance, const V& Value) const {
        if constexpr (!SetterT::Writable)
            ReadOnlyError();
        else
            SetterT::Call(FSetter, static_cast<C*>(Instance), Value);
    }

    qint64 GetOrd(TObject* Instance) const override {
        using namespace vek_typinfo_detail;
        if constexpr (IsOrdinal<V>)
            return ToOrd(Read(Instance));
        else if constexpr (IsObject<V>)
            return ObjectToHandle(Read(Instance));
        else
            KindError("an ordinal");
    }
    void SetOrd(TObject* Instance, qint64 Value) const override {
        using namespace vek_typinfo_detail;
        if constexpr (IsOrdinal<V>) {
            if (!OrdinalFits(FPropType, Value)) RangeError(QString::number(Value));
            Write(Instance, FromOrd<V>(Value));
        } else if constexpr (IsObject<V>)
            SetObject(Instance, HandleToObject(Value));
        else
            KindError("an ordinal");
    }
    double GetFloat(TObject* Instance) const override {
        if constexpr (vek_typinfo_detail::IsFloat<V>)
            return double(Read(Instance));
        else
            KindError("a float");
    }
    void SetFloat(TObject* Instance, double Value) const override {
        if constexpr (vek_typinfo_detail::IsFloat<V>)
            Write(Instance, V(Value));
        else
            KindError("a float");
    }
    QString GetStr(TObject* Instance) const override {
        if constexpr (std::is_same_v<V, QString>)
            return Read(Instance);
        else
            KindError("a string");
    }
    void SetStr(TObject* Instance, const QString& Value) const override {
        if constexpr (std::is_same_v<V, QString>)
            Write(Instance, Value);
        else
            KindError("a string");
    }
    TObject* GetObject(TObject* Instance) const override {
        if constexpr (vek_typinfo_detail::IsObject<V>)
            return Read(Instance);
        else
            KindError("an object");
    }
    void SetObject(TObject* Instance, TObject* Value) const override {
        if constexpr (vek_typinfo_detail::IsObject<V>) {
            using T = std::remove_pointer_t<V>;
            if (Value != nullptr && !Value->InheritsFrom(T::StaticClass())) RangeError(Value->ClassName());
            Write(Instance, static_cast<V>(Value));
        } else
            KindError("an object");
    }
    std::any GetMethod(TObject* Instance) const override {
        if constexpr (VekIsFunction<V>::value || std::is_same_v<V, QString>) {
            if (Kind() == tkMethod) return std::any(Read(Instance));
        }
        KindError("an event");
    }
    void SetMethod(TObject* Instance, const std::any& Value) const override {
        if constexpr (VekIsFunction<V>::value || std::is_same_v<V, QString>) {
            if (Kind() == tkMethod) {
                const V* Handler = std::any_cast<V>(&Value);
                if (Handler == nullptr) RangeError(QStringLiteral("(handler of another type)"));
                Write(Instance, *Handler);
                return;
            }
        }
        KindError("an event");
    }
    Variant GetValue(TObject* Instance) const override {
        using namespace vek_typinfo_detail;
        if constexpr (std::is_same_v<V, bool>)
            return Variant(Read(Instance));
        else if constexpr (std::is_same_v<V, QChar>)
            return Variant(QString(Read(Instance)));
        else if constexpr (std::is_same_v<V, qint64>)
            return Variant(static_cast<long long>(Read(Instance)));
        else if constexpr (VekIsSet<V>::value)
            return Variant(static_cast<long long>(Read(Instance).Bits()));
        else if constexpr (IsOrdinal<V>)
            return Variant(int(Read(Instance)));
        else if constexpr (IsFloat<V>) {
            const double Value = double(Read(Instance));
            return IsDateType() ? Variant::FromDate(Value) : Variant(Value);
        } else if constexpr (std::is_same_v<V, QString> || std::is_same_v<V, Variant>)
            return Read(Instance);
        else if constexpr (IsObject<V>)
            return Variant::FromObject(ObjectToHandle(Read(Instance)));
        else
            return Variant::Null();
    }
    void SetValue(TObject* Instance, const Variant& Value) const override {
        using namespace vek_typinfo_detail;
        if constexpr (std::is_same_v<V, bool>)
            Write(Instance, Value.ToBool());
        else if constexpr (std::is_same_v<V, QChar>) {
            if (Value.IsOrdinal())
                SetOrd(Instance, Value.ToInt64());
            else {
                const QString Text = Value.ToString();
                if (Text.size() > 1) RangeError(Text);
                Write(Instance, Text.isEmpty() ? QChar() : Text.at(0));
            }
        } else if constexpr (std::is_enum_v<V>) {
            if (Value.IsString()) {
                const int Ordinal = GetEnumValue(FPropType->Underlying(), Value.RawString());
                if (Ordinal < 0) RangeError(Value.RawString());
                Write(Instance, static_cast<V>(Ordinal));
            } else
                SetOrd(Instance, Value.ToInt64());
        } else if constexpr (VekIsSet<V>::value) {
            if (Value.IsString())
                SetOrd(Instance, StringToSet(FPropType->Underlying(), Value.RawString()));
            else
                SetOrd(Instance, Value.ToInt64());
        } else if constexpr (IsOrdinal<V>)
            SetOrd(Instance, Value.ToInt64());
        else if constexpr (IsFloat<V>)
            Write(Instance, V(IsDateType() ? Value.ToDateTime() : Value.ToDouble()));
        else if constexpr (std::is_same_v<V, QString>)
            Write(Instance, Value.ToString());
        else if constexpr (std::is_same_v<V, Variant>)
            Write(Instance, Value);
        else if constexpr (IsObject<V>) {
            if (Value.IsNull() || Value.IsEmpty())
                SetObject(Instance, nullptr);
            else
                SetObject(Instance, HandleToObject(Value.ObjectHandle()));
        } else
            KindError("a variant");
    }

private:
    G FGetter;
    S FSetter;
};

class TPropertyBuilder {
public:
    using TList = std::vector<std::shared_ptr<TPropInfo>>;
    TPropertyBuilder(TClass AClass, TList& AList) : FClass(AClass), FList(AList) {}

    template <class G, class S = std::nullptr_t>
    TPropInfo& Prop(const QString& Name, G AGetter, S ASetter = nullptr) {
        using GetterT = vek_typinfo_detail::Getter<G>;
        using V = typename GetterT::Value;
        static_assert(!VekIsFunction<V>::value, "declare event handlers with Event");
        auto P = std::make_shared<TPropImpl<typename GetterT::Class, V, G, S>>(AGetter, ASetter);
        P->FPropType = TypeInfoOf<V>();
        P->FWritable = vek_typinfo_detail::Setter<S, V>::Writable;
        return Add(Name, std::move(P));
    }

    // An event: a std::function handler, or (report objects) a QString holding a routine name.
    template <class G, class S = std::nullptr_t>
    TPropInfo& Event(const QString& Name, G AGetter, S ASetter = nullptr) {
        using GetterT = vek_typinfo_detail::Getter<G>;
        using V = typename GetterT::Value;
        static_assert(VekIsFunction<V>::value || std::is_same_v<V, QString>,
                      "an event holds a handler or a name");
        auto P = std::make_shared<TPropImpl<typename GetterT::Class, V, G, S>>(AGetter, ASetter);
        P->FPropType = MethodTypeInfo(QStringLiteral("TNotifyEvent"));
        P->FWritable = vek_typinfo_detail::Setter<S, V>::Writable;
        P->FIsRoutineName = std::is_same_v<V, QString>;
        return Add(Name, std::move(P));
    }

private:
    TPropInfo& Add(const QString& Name, std::shared_ptr<TPropInfo> P);
    TClass FClass;
    TList& FList;
};

// --- property lists ---------------------------------------------------------------------------------

// The published properties of a class in declaration order, base classes first. The list lives as long
// as the program.
const std::vector<const TPropInfo*>& GetPropInfos(TClass AClass);
// The properties of the given kinds (all kinds when Kinds is empty), sorted by name when Sorted.
std::vector<const TPropInfo*> GetPropList(TClass AClass, std::initializer_list<TTypeKind> Kinds = {},
                                          bool Sorted = false);
// The property of that name (ignoring case), or nil.
const TPropInfo* GetPropInfo(TClass AClass, const QString& PropName);
const TPropInfo* GetPropInfo(const TObject* Instance, const QString& PropName);
bool IsPublishedProp(const TObject* Instance, const QString& PropName);
// As GetPropInfo, raising EPropertyError when the class has no such property.
const TPropInfo& FindPropInfo(const TObject* Instance, const QString& PropName);

// Access by name. A missing property raises EPropertyError; a value of the wrong kind or out of range
// raises EPropertyConvertError (conversion failures of the variant included); a read-only property
// raises EPropertyError on writing.
Variant GetPropValue(TObject* Instance, const QString& PropName);
void SetPropValue(TObject* Instance, const QString& PropName, const Variant& Value);
qint64 GetOrdProp(TObject* Instance, const QString& PropName);
void SetOrdProp(TObject* Instance, const QString& PropName, qint64 Value);
double GetFloatProp(TObject* Instance, const QString& PropName);
void SetFloatProp(TObject* Instance, const QString& PropName, double Value);
QString GetStrProp(TObject* Instance, const QString& PropName);
void SetStrProp(TObject* Instance, const QString& PropName, const QString& Value);
qint64 GetInt64Prop(TObject* Instance, const QString& PropName);
void SetInt64Prop(TObject* Instance, const QString& PropName, qint64 Value);
TObject* GetObjectProp(TObject* Instance, const QString& PropName);
void SetObjectProp(TObject* Instance, const QString& PropName, TObject* Value);
Variant GetVariantProp(TObject* Instance, const QString& PropName);
void SetVariantProp(TObject* Instance, const QString& PropName, const Variant& Value);
QString GetEnumProp(TObject* Instance, const QString& PropName);
void SetEnumProp(TObject* Instance, const QString& PropName, const QString& Value);
QString GetSetProp(TObject* Instance, const QString& PropName, bool Brackets = false);
void SetSetProp(TObject* Instance, const QString& PropName, const QString& Value);
std::any GetMethodProp(TObject* Instance, const QString& PropName);
void SetMethodProp(TObject* Instance, const QString& PropName, const std::any& Value);

// --- class registry -----------------------------------------------------------------------------------

// Makes a class findable by name (ignoring case). Registering the same class again does nothing;
// another class of a name already registered raises EFilerError.
void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> Classes);
void UnRegisterClass(TClass AClass);
// The registered class of that name, or nil.
TClass GetClass(const QString& ClassName);
// As GetClass, raising EClassNotFound "Class <name> not found".
TClass FindClass(const QString& ClassName);

} // namespace vekora
