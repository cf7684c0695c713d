#include "core/xml/vekXMLSerializer.h"
#include "core/xml/vekTextDefaults.h"

#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekClass.h"
#include "core/report/vekReport.h"
#include "core/text/vekUnicodeUtils.h"
#include "rtl/Component.h"
#include "rtl/Conversions.h"
#include "rtl/Format.h"
#include "rtl/Handles.h"
#include "rtl/TypInfo.h"
#include "rtl/Variant.h"
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QStringDecoder>
#include <QtCore/QVarLengthArray>
#include <cmath>
#include <map>

namespace vekora {

namespace {
namespace vek_xmlserializer {

// An attribute of an old document, read one byte a character as the system's 8-bit text. A header of
// the old form is also what a template written by hand or by another program has, in UTF-8 as it
// declares: bytes that form valid UTF-8 are taken so, as an 8-bit text almost never does by chance.
QString OldFormatText(const QString& Value) {
    bool High = false;
    for (QChar C : Value) {
        if (C.unicode() > 0xFF) return Value;
        High = High || C.unicode() >= 0x80;
    }
    if (!High) return Value;
    QStringDecoder Utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString Decoded = Utf8.decode(Value.toLatin1());
    return Utf8.hasError() ? Value : Decoded;
}

// A string property whose new objects hold a text of their own: its empty text must be written, or the
// reader would leave the new object's text in its place.
bool KeepsEmptyText(const TPropInfo* P) {
    switch (P->PropType()->Underlying()->Kind) {
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: return !vekDefaultText(P).isEmpty();
    default: return false;
    }
}

// Nested persistent objects are written to this depth at most, so an object graph with a cycle
// (a sub-object that reaches back to its owner) cannot recurse without end.
constexpr int MaxNestedDepth = 32;

// The bounds the short bounds attributes of a stored page may give an object, in pixel units (1/96
// inch): sizes up to about 26 m, as templates, and positions up to about 2.6 km (an endless page grows
// long). Exports lay objects into cells and pictures by these numbers, so a few bytes asking for 2^32
// would ask for gigabytes.
constexpr double MaxObjectSize = 100000;
constexpr double MaxObjectPosition = 10000000;

// Value, when it lies within the bound of a left, top, width or height; an error otherwise, and the
// attribute is not applied.
double BoundedExtent(const TvekComponent* Obj, const char* Name, bool Size, double Value) {
    const double Bound = Size ? MaxObjectSize : MaxObjectPosition;
    if (std::isfinite(Value) && std::fabs(Value) <= Bound) return Value;
    throw EConvertError(Format(vekResources().Get(QStringLiteral("clOutOfBounds")),
                               {Variant(Obj->Name().isEmpty() ? Obj->ClassName() : Obj->Name()),
                                Variant(QString::fromLatin1(Name)), Variant(QString::number(Value)),
                                Variant(QString::number(Bound))}));
}

bool SameTextAZ(const QString& A, const QString& B) {
    return A.size() == B.size() && CompareTextAZ(A, B) == 0;
}

bool IsBlank(QChar C) {
    return C == u' ' || C == u'\t' || C == u'\r' || C == u'\n';
}

// One trailing line break (CR LF or LF) goes, unless the last line is empty: that line would be lost.
QString WithoutLastBreak(const QString& Text) {
    if (Text.endsWith(QLatin1String("\r\n"))) {
        if (Text.size() == 2 || Text.endsWith(QLatin1String("\n\r\n")) ||
            Text.endsWith(QLatin1String("\r\n\r\n")))
            return Text;
        return Text.left(Text.size() - 2);
    }
    if (Text.endsWith(u'\n')) {
        if (Text.size() == 1 || Text.endsWith(QLatin1String("\n\n"))) return Text;
        return Text.left(Text.size() - 1);
    }
    return Text;
}

// Runs Apply; what it raises goes to Errors instead.
template <typename TApply> void GuardedApply(TStrings* Errors, TApply&& Apply) {
    try {
        Apply();
    } catch (const Exception& E) {
        Errors->Add(E.Message());
    } catch (const std::exception& E) {
        Errors->Add(QString::fromUtf8(E.what()));
    }
}

// For each property of a class, the property of that name the reader finds on another class, and
// whether the reader treats the name in a way of its own (a letter, Text, Name, PropData). Classes
// live as long as the program: their lists are made once.
// What the copy does with a property, known from its type alone: a nested object, lines, or a value.
enum class TCopyKind : unsigned char { Value, Strings, WideStrings, Persistent, OtherObject };

struct TCopyTarget {
    const TPropInfo* Target = nullptr;
    bool Special = false;
    TCopyKind Kind = TCopyKind::Value;
    // For an enumeration, which ordinals read back from their name as themselves (two names may differ
    // in case only, and the reader takes the first).
    std::vector<bool> NameRoundTrips;
};

TCopyKind CopyKindOf(const TPropInfo* P) {
    const TTypeInfo* Type = P->PropType()->Underlying();
    if (Type->Kind != tkClass || Type->ClassType == nullptr ||
        Type->ClassType->InheritsFrom(TComponent::StaticClass()))
        return TCopyKind::Value;
    if (Type->ClassType->InheritsFrom(TStrings::StaticClass())) return TCopyKind::Strings;
    if (Type->ClassType->InheritsFrom(TvekWideStrings::StaticClass())) return TCopyKind::WideStrings;
    if (Type->ClassType->InheritsFrom(TPersistent::StaticClass())) return TCopyKind::Persistent;
    return TCopyKind::OtherObject;
}

// Enumerations have a few names each; a larger range is left to the check by name.
constexpr qint64 MostEnumNames = 4096;

std::vector<bool> EnumRoundTrips(const TPropInfo* P) {
    const TTypeInfo* Type = P->PropType()->Underlying();
    std::vector<bool> Result;
    if (Type->Kind != tkEnumeration || Type->MaxValue < Type->MinValue ||
        Type->MaxValue - Type->MinValue >= MostEnumNames)
        return Result;
    for (qint64 Ordinal = Type->MinValue; Ordinal <= Type->MaxValue; ++Ordinal) {
        const QString Name = GetEnumName(Type, Ordinal);
        Result.push_back(!Name.isEmpty() && GetEnumValue(Type, Name) == Ordinal);
    }
    return Result;
}

const std::vector<TCopyTarget>& CopyTargets(TClass Source, TClass Dest) {
    static QMutex Lock;
    static std::map<std::pair<TClass, TClass>, std::vector<TCopyTarget>> Lists;
    QMutexLocker Locked(&Lock);
    auto It = Lists.find({Source, Dest});
    if (It != Lists.end()) return It->second;
    std::vector<TCopyTarget> List;
    for (const TPropInfo* P : GetPropInfos(Source)) {
        const QString& Name = P->Name();
        List.push_back({GetPropInfo(Dest, Name),
                        Name.size() == 1 || Name == QLatin1String("Text") || Name == QLatin1String("Name") ||
                            Name == QLatin1String("PropData"),
                        CopyKindOf(P), EnumRoundTrips(P)});
    }
    return Lists.emplace(std::make_pair(Source, Dest), std::move(List)).first->second;
}

// Whether vekXMLToStr(vekStrToXML(Text)) is Text: nothing an XML text cannot hold.
bool SurvivesXML(const QString& Text) {
    for (const QChar C : Text) {
        const char16_t U = C.unicode();
        if ((U < 32 && U != 9 && U != 10 && U != 13) || C.isSurrogate() || U >= 0xFFFE) return false;
    }
    return true;
}

// Sets P of Dest to P of Source where writing the value and reading the text back would give the same
// value: integers, the names of enumerations, integral floats of up to 15 digits, and strings that
// survive XML escaping; false, with nothing set, for the rest (and for what the writer leaves out).
// what it raises in setting goes to Errors.
bool CopyValue(TPersistent* Source, TPersistent* Dest, const TPropInfo* P, const TCopyTarget& Copy,
               TStrings* Errors) {
    const TTypeInfo* Type = P->PropType()->Underlying();
    switch (Type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkSet:
    case tkInt64: {
        const qint64 Ordinal = P->GetOrd(Source);
        GuardedApply(Errors, [&] { P->SetOrd(Dest, Ordinal); });
        return true;
    }
    case tkEnumeration: {
        const qint64 Ordinal = P->GetOrd(Source);
        const qint64 At = Ordinal - Type->MinValue;
        if (At >= 0 && At < qint64(Copy.NameRoundTrips.size())) {
            if (!Copy.NameRoundTrips[size_t(At)]) return false;
        } else {
            const QString Name = GetEnumName(Type, Ordinal);
            if (Name.isEmpty() || GetEnumValue(Type, Name) != Ordinal) return false;
        }
        GuardedApply(Errors, [&] { P->SetOrd(Dest, Ordinal); });
        return true;
    }
    case tkFloat: {
        const double Number = P->GetFloat(Source);
        if (!(std::fabs(Number) < 1e15) || std::trunc(Number) != Number ||
            (Number == 0 && std::signbit(Number)))
            return false;
        GuardedApply(Errors, [&] { P->SetFloat(Dest, Number); });
        return true;
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: {
        const QString Text = P->GetStr(Source);
        if (Text.isEmpty() || !SurvivesXML(Text)) return false;
        GuardedApply(Errors, [&] { P->SetStr(Dest, Text); });
        return true;
    }
    default: return false;
    }
}

// Raises IsWriting on a report object for the lifetime of the guard.
class WritingGuard {
public:
    explicit WritingGuard(TPersistent* Obj)
        : FObj(Is<TvekComponent>(Obj) ? static_cast<TvekComponent*>(Obj) : nullptr),
          FOld(FObj != nullptr && FObj->IsWriting()) {
        if (FObj != nullptr) FObj->SetIsWriting(true);
    }
    ~WritingGuard() {
        if (FObj != nullptr) FObj->SetIsWriting(FOld);
    }
    WritingGuard(const WritingGuard&) = delete;
    WritingGuard& operator=(const WritingGuard&) = delete;

private:
    TvekComponent* FObj;
    bool FOld;
};

} // namespace vek_xmlserializer
} // namespace

using namespace vek_xmlserializer;

namespace {

struct TTextDefaults {
    QMutex Lock;
    QHash<const TPropInfo*, QString> Texts;
};

TTextDefaults& TextDefaults() {
    static TTextDefaults Defaults;
    return Defaults;
}

} // namespace

void vekSetDefaultText(const TPropInfo& Prop, const QString& Text) {
    TTextDefaults& D = TextDefaults();
    QMutexLocker Locker(&D.Lock);
    D.Texts.insert(&Prop, Text);
}

QString vekDefaultText(const TPropInfo* Prop) {
    TTextDefaults& D = TextDefaults();
    QMutexLocker Locker(&D.Lock);
    return D.Texts.value(Prop);
}

TvekXMLSerializer::TvekXMLSerializer(TStream* Stream)
    : FErrors(std::make_unique<TStringList>()), FPropDataStream(std::make_unique<TMemoryStream>()),
      FStream(Stream) {
    FErrors->SetSorted(true);
    FErrors->SetDuplicates(dupIgnore);
    FReader = std::make_unique<TReader>(FPropDataStream.get());
    FReader->OnReferenceNotFound = [](TPersistent* Instance, const TPropInfo* Prop, const QString& Name) {
        if (auto* Item = dynamic_cast<TvekDataSetItem*>(Instance);
            Item != nullptr && Prop->Name() == u"DataSet")
            Item->SetUnresolvedReference(Name);
    };
}

TvekXMLSerializer::~TvekXMLSerializer() = default;

void TvekXMLSerializer::AddError(const QString& Message) {
    FErrors->Add(Message);
}

TClass TvekXMLSerializer::FindRegisteredClass(const QString& AName) {
    const QString Key = vekUppercase(AName);
    for (const auto& [Name, Class] : FClassCache)
        if (Name == Key) return Class;
    TClass Class = GetClass(AName);
    if (Class != nullptr) FClassCache.emplace_back(Key, Class);
    return Class;
}

// --- writing ------------------------------------------------------------------------------------------

QString TvekXMLSerializer::ObjToXML(TPersistent* Obj, const QString& Add, TPersistent* Ancestor) {
    return WriteProps(Obj, Add, Ancestor, 0);
}

QByteArray TvekXMLSerializer::DefinedData(TPersistent* Obj) {
    TMemoryStream Data;
    TWriter Writer(&Data);
    Writer.SetRoot(FOwner);
    Writer.OnNilReference = [](TPersistent* Instance, const TPropInfo* Prop) {
        auto* Item = dynamic_cast<TvekDataSetItem*>(Instance);
        return Item != nullptr && Prop->Name() == u"DataSet" ? Item->UnresolvedReference() : QString();
    };
    Writer.WriteDefinedProperties(Obj);
    return Data.Bytes();
}

bool TvekXMLSerializer::StoredValue(TPersistent* Obj, const TPropInfo* P, TPersistent* A,
                                    TvekComponent* Owner, QString& Value) {
    const TTypeInfo* Type = P->PropType()->Underlying();
    switch (Type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkSet:
    case tkInt64:
    case tkEnumeration: {
        const qint64 Ordinal = P->GetOrd(Obj);
        const bool AtDefault = A != nullptr ? Ordinal == P->GetOrd(A) : Ordinal == P->Default();
        if (AtDefault && !FSerializeDefaultValues) return false;
        Value = Type->Kind == tkEnumeration ? GetEnumName(Type, Ordinal) : QString::number(Ordinal);
        return true;
    }
    case tkFloat: {
        const double Number = P->GetFloat(Obj);
        if (A != nullptr && std::abs(Number - P->GetFloat(A)) < 1e-6 && !FSerializeDefaultValues)
            return false;
        Value = FloatToStr(Number);
        return true;
    }
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString:
    case tkMethod: {
        if (Type->Kind == tkMethod && !P->IsRoutineName()) return false;
        const QString Text = P->GetStr(Obj);
        const bool AtDefault = A != nullptr ? Text == P->GetStr(A) : Text == vekDefaultText(P);
        if (AtDefault && !FSerializeDefaultValues) return false;
        Value = Text.isEmpty() ? QString() : vekStrToXML(Text);
        return true;
    }
    case tkVariant: {
        try {
            const Variant V = P->GetValue(Obj);
            if (A != nullptr && !FSerializeDefaultValues && V == P->GetValue(A)) return false;
            Value = vekStrToXML(V.ToString());
            return true;
        } catch (const Exception&) {
            return false; // a value without a text form (an array) is not written
        }
    }
    case tkClass: {
        if (Type->ClassType == nullptr || !Type->ClassType->InheritsFrom(TComponent::StaticClass()))
            return false;
        auto* C = static_cast<TComponent*>(P->GetObject(Obj));
        auto* AC = A != nullptr ? static_cast<TComponent*>(P->GetObject(A)) : nullptr;
        if (A != nullptr) {
            if (C == nullptr && AC == nullptr) return false;
            if (C != nullptr && AC != nullptr && SameTextAZ(C->Name(), AC->Name())) return false;
            if (C == nullptr) {
                Value = QStringLiteral("nil");
                return true;
            }
        }
        if (C == nullptr) return false;
        Value = vekStrToXML(vekGetFullName(Owner, C));
        return true;
    }
    default: return false;
    }
}

QString TvekXMLSerializer::WriteProps(TPersistent* Obj, const QString& Add, TPersistent* Ancestor,
                                      int Depth) {
    if (Obj == nullptr || Depth > MaxNestedDepth) return QString();
    WritingGuard ObjWriting(Obj);
    if (Ancestor == nullptr && OnGetAncestor && Is<TvekComponent>(Obj))
        OnGetAncestor(static_cast<TvekComponent*>(Obj)->Name(), Ancestor);
    WritingGuard AncestorWriting(Ancestor);

    QString Result;
    QString Value;
    const std::vector<const TPropInfo*>& Props = GetPropInfos(Obj->ClassType());
    const std::vector<TCopyTarget>& Kinds = CopyTargets(Obj->ClassType(), Obj->ClassType());
    // ' Add Name="Value"', appended in place: a page writes this for every band it holds.
    const auto Append = [&](const TPropInfo* P, QLatin1String Between, const QString& Text) {
        Result += u' ';
        Result += Add;
        Result += P->Name();
        Result += Between;
        Result += Text;
        Result += u'"';
    };
    for (size_t I = 0; I < Props.size(); ++I) {
        const TPropInfo* P = Props[I];
        if (!P->IsStored(Obj)) continue;
        // An ancestor of another class than the one declaring the property has nothing to compare.
        TPersistent* A =
            Ancestor != nullptr && Ancestor->InheritsFrom(P->DeclaringClass()) ? Ancestor : nullptr;
        const TCopyKind Kind = Kinds[I].Kind;
        // Text objects carry their lines in the Text attribute.
        if (Kind == TCopyKind::WideStrings || Kind == TCopyKind::OtherObject) continue;
        if (Kind != TCopyKind::Value) {
            TObject* Sub = P->GetObject(Obj);
            TObject* ASub = A != nullptr ? P->GetObject(A) : nullptr;
            if (Kind == TCopyKind::Strings) {
                auto* List = static_cast<TStrings*>(Sub);
                if (List == nullptr) continue;
                if (ASub != nullptr && List->Text() == static_cast<TStrings*>(ASub)->Text()) continue;
                Append(P, QLatin1String(".Text=\""), vekStrToXML(WithoutLastBreak(List->Text())));
            } else if (Sub != nullptr && Sub != Obj) {
                Result +=
                    WriteProps(static_cast<TPersistent*>(Sub), Add + P->Name() + u'.',
                               Is<TPersistent>(ASub) ? static_cast<TPersistent*>(ASub) : nullptr, Depth + 1);
            }
            continue;
        }
        if (StoredValue(Obj, P, A, FOwner, Value) && (!Value.isEmpty() || KeepsEmptyText(P)))
            Append(P, QLatin1String("=\""), Value);
    }

    if (Is<TvekComponent>(Obj) && static_cast<TvekComponent*>(Obj)->IsKind(okTextObject)) {
        const QString Text = static_cast<TvekComponent*>(Obj)->GetXMLText();
        if (!Is<TvekComponent>(Ancestor) || Text != static_cast<TvekComponent*>(Ancestor)->GetXMLText())
            Result += QStringLiteral(" Text=\"") + vekStrToXML(WithoutLastBreak(Text)) + u'"';
    }

    const QByteArray Data = DefinedData(Obj);
    if (!Data.isEmpty()) {
        TMemoryStream Bytes(Data);
        bool Differs = true;
        if (Ancestor != nullptr) {
            TMemoryStream AncestorBytes(DefinedData(Ancestor));
            Differs = vekStreamCRC32(&Bytes) != vekStreamCRC32(&AncestorBytes);
        }
        if (Differs) Result += u' ' + Add + QStringLiteral("PropData=\"") + vekStreamToString(&Bytes) + u'"';
    }
    return Result;
}

void TvekXMLSerializer::CopyProps(TPersistent* Source, TPersistent* Dest, TPersistent* DestRoot,
                                  TvekComponent* SourceOwner, int Depth) {
    // What WriteProps would write of Source, in its order, given to Dest as ApplyAttribute reads it.
    if (Source == nullptr || Dest == nullptr || Depth > MaxNestedDepth) return;
    WritingGuard SourceWriting(Source);
    const auto Guarded = [this](auto&& Apply) { GuardedApply(FErrors.get(), Apply); };
    // A name the reader treats in a way of its own goes the reader's whole way.
    const auto ApplySpecial = [&](const QString& Name, const QString& Value) {
        if (Name == QLatin1String("PropData"))
            Guarded([&] { ReadPropData(DestRoot, Dest, Value); });
        else
            SafeApplyAttribute(Dest, Name, Value);
    };
    const std::vector<const TPropInfo*>& Props = GetPropInfos(Source->ClassType());
    const std::vector<TCopyTarget>& Targets = CopyTargets(Source->ClassType(), Dest->ClassType());
    QString Value;
    for (size_t I = 0; I < Props.size(); ++I) {
        const TPropInfo* P = Props[I];
        if (!P->IsStored(Source)) continue;
        const TCopyTarget& Copy = Targets[I];
        const TPropInfo* Target = Copy.Target;
        // Text objects carry their lines in the Text attribute.
        if (Copy.Kind == TCopyKind::WideStrings || Copy.Kind == TCopyKind::OtherObject) continue;
        if (Copy.Kind != TCopyKind::Value) {
            TObject* Sub = P->GetObject(Source);
            // The reader walks the same path on Dest; where it reaches no persistent object it sets nothing.
            TObject* DestSub = Target != nullptr && Target->PropType()->Underlying()->Kind == tkClass
                                   ? Target->GetObject(Dest)
                                   : nullptr;
            if (Copy.Kind == TCopyKind::Strings) {
                if (Sub == nullptr || !Is<TPersistent>(DestSub)) continue;
                const QString Text = vekStrToXML(WithoutLastBreak(static_cast<TStrings*>(Sub)->Text()));
                SafeApplyAttribute(static_cast<TPersistent*>(DestSub), QStringLiteral("Text"), Text);
            } else if (Sub != nullptr && Sub != Source && Is<TPersistent>(DestSub)) {
                CopyProps(static_cast<TPersistent*>(Sub), static_cast<TPersistent*>(DestSub), DestRoot,
                          SourceOwner, Depth + 1);
            }
            continue;
        }
        // An empty text (most strings and events) is left out by the writer: nothing to give across.
        switch (P->PropType()->Underlying()->Kind) {
        case tkMethod:
            if (!P->IsRoutineName() || P->GetStr(Source).isEmpty()) continue;
            break;
        case tkString:
        case tkLString:
        case tkWString:
        case tkUString:
            if (P->GetStr(Source).isEmpty() && !KeepsEmptyText(P)) continue;
            break;
        default: break;
        }
        // Where the text would read back as the value it was made of, the value goes across as it is.
        if (Target == P && !Copy.Special && !P->IsReadOnly() &&
            CopyValue(Source, Dest, P, Copy, FErrors.get()))
            continue;
        if (StoredValue(Source, P, nullptr, SourceOwner, Value) && (!Value.isEmpty() || KeepsEmptyText(P))) {
            if (Copy.Special)
                ApplySpecial(P->Name(), Value);
            else if (Target != nullptr && !Target->IsReadOnly())
                Guarded([&] { ApplyProperty(Dest, Target, Value); });
        }
    }

    if (Is<TvekComponent>(Source) && static_cast<TvekComponent*>(Source)->IsKind(okTextObject))
        ApplySpecial(QStringLiteral("Text"),
                     vekStrToXML(WithoutLastBreak(static_cast<TvekComponent*>(Source)->GetXMLText())));
    const QByteArray Data = DefinedData(Source);
    if (!Data.isEmpty()) {
        TMemoryStream Bytes(Data);
        ApplySpecial(QStringLiteral("PropData"), vekStreamToString(&Bytes));
    }
}

void TvekXMLSerializer::CopyRootComponent(TvekComponent* Source, TvekComponent* Dest) {
    if (Source == nullptr || Dest == nullptr) return;
    // The owners the writing and the reading serializer of a round trip would have.
    TvekComponent* SourceOwner = Source->Report() != nullptr ? Source->Report() : Source;
    if (FOwner == nullptr) FOwner = Dest;
    FReader->SetRoot(FOwner);
    const bool Defaults = FSerializeDefaultValues;
    FSerializeDefaultValues = true;
    Dest->SetIsLoading(true);
    try {
        CopyProps(Source, Dest, Dest, SourceOwner, 0);
    } catch (...) {
        FSerializeDefaultValues = Defaults;
        Dest->SetIsLoading(false);
        ClearFixups();
        throw;
    }
    FSerializeDefaultValues = Defaults;
    FixupReferences();
    Dest->SetIsLoading(false);
    if (Dest->IsKind(okReport)) return;
    try {
        Dest->Loaded();
    } catch (const Exception& E) {
        AddError(E.Message());
    }
}

void TvekXMLSerializer::WriteTree(TvekComponent* Obj, TvekXMLItem* Item, bool IsRoot, bool SaveChildren,
                                  bool Streaming) {
    // The root names its class even in an inheriting template: only the objects below it come from the
    // ancestor's tree.
    Item->SetName(Obj->IsAncestor() && !Streaming && !IsRoot ? QStringLiteral("inherited")
                                                             : Obj->ClassName());
    const QString Attributes = ObjToXML(Obj);
    Item->SetText(IsRoot ? Attributes
                         : QStringLiteral("Name=\"") + vekStrToXML(Obj->Name()) + u'"' + Attributes);
    if (!SaveChildren) return;
    for (TvekComponent* Child : Obj->Objects()) WriteTree(Child, Item->Add(), false, true, Streaming);
}

void TvekXMLSerializer::WriteRootComponent(TvekComponent* Root, bool SaveChildren, TvekXMLItem* XMLItem,
                                           bool Streaming) {
    if (FOwner == nullptr) FOwner = Root;
    std::unique_ptr<TvekXMLDocument> Document;
    TvekXMLItem* Item = XMLItem;
    if (Item == nullptr) {
        Document = std::make_unique<TvekXMLDocument>();
        Document->SetAutoIndent(true);
        Item = Document->Root();
    }
    WriteTree(Root, Item, true, SaveChildren, Streaming);
    if (Document) Document->SaveToStream(FStream);
}

QString TvekXMLSerializer::WriteComponentStr(TvekComponent* Obj) {
    return Obj->ClassName() + ObjToXML(Obj);
}

void TvekXMLSerializer::WriteComponent(TvekComponent* Obj) {
    FStream->WriteBuffer("<" + WriteComponentStr(Obj).toUtf8() + "/>");
}

// --- reading ------------------------------------------------------------------------------------------

namespace {
namespace vek_xmlserializer {

// Calls Apply(Name, Value) for each name="value" of S in order; returns whether S was read to its end
// (false when a malformed attribute stopped the reading or took the rest of S as its value).
// Index of the first C in S at or after From, -1 when none (attribute texts are short: a plain loop).
int FindChar(QStringView S, char16_t C, int From) {
    const int Length = int(S.size());
    for (int I = From; I < Length; ++I)
        if (S.at(I).unicode() == C) return I;
    return -1;
}

template <typename TApply> bool ForEachAttributeView(QStringView S, TApply&& Apply) {
    const int Length = int(S.size());
    int I = 0;
    while (I < Length) {
        while (I < Length && IsBlank(S.at(I))) ++I;
        if (I >= Length) break;
        const int Equals = FindChar(S, u'=', I);
        if (Equals < 0) return false;
        int NameEnd = Equals;
        while (NameEnd > I && IsBlank(S.at(NameEnd - 1))) --NameEnd;
        if (NameEnd == I) return false;
        const QStringView Name = S.sliced(I, NameEnd - I);
        const int Open = FindChar(S, u'"', Equals + 1);
        if (Open < 0) return false;
        int Close = FindChar(S, u'"', Open + 1);
        const bool Closed = Close >= 0;
        if (!Closed) Close = Length;
        const QStringView Value = S.sliced(Open + 1, Close - Open - 1);
        I = Close + 1;
        Apply(Name, Value);
        if (!Closed) return false;
    }
    return true;
}

template <typename TApply> bool ForEachAttribute(const QString& S, TApply&& Apply) {
    return ForEachAttributeView(
        S, [&](QStringView Name, QStringView Value) { Apply(Name.toString(), Value.toString()); });
}

// Value converted as ApplyProperty converts it for the attribute's property, kept for the next objects
// read from the same text; nothing is kept when the conversion fails (each object then reports it).
void ConvertOnce(const TvekXMLObjectText::TAttribute& A) {
    using TAttribute = TvekXMLObjectText::TAttribute;
    A.Converted = TAttribute::cvNone;
    if (A.Prop == nullptr) return;
    const TTypeInfo* Type = A.Prop->PropType()->Underlying();
    const auto Kind = Type->Kind;
    try {
        if (Kind == tkFloat) {
            A.Float = vekStrToFloat(A.Value);
            A.Converted = TAttribute::cvFloat;
        } else if (Kind == tkEnumeration) {
            qint64 Ordinal = 0;
            bool Flag = false;
            if (TryStrToInt64(A.Value, Ordinal)) {
                A.Ordinal = Ordinal;
                A.Converted = TAttribute::cvOrdinal;
            } else if (Type == TypeInfoBoolean() && TryStrToBool(A.Value, Flag)) {
                // The Boolean a name such as "False" gives the property through a Variant.
                A.Ordinal = Flag ? 1 : 0;
                A.Converted = TAttribute::cvBoolean;
            } else if (Type != TypeInfoBoolean()) {
                // A name (VAlign="vaCenter") is looked up once: every copy of the object carries it.
                const int Named = GetEnumValue(Type, A.Value);
                if (Named >= 0) {
                    A.Ordinal = Named;
                    A.Converted = TAttribute::cvOrdinal;
                }
            }
        } else if (Kind == tkInteger || Kind == tkChar || Kind == tkWChar || Kind == tkSet ||
                   Kind == tkInt64) {
            A.Ordinal = StrToInt64(A.Value);
            A.Converted = TAttribute::cvOrdinal;
        } else if (Kind == tkString || Kind == tkLString || Kind == tkWString || Kind == tkUString) {
            A.DecodedText = vekXMLToStr(A.Value);
            A.Converted = TAttribute::cvString;
        }
    } catch (const Exception&) {
        A.Converted = TAttribute::cvNone;
    }
}

// Value when it is a short run of decimal digits: what an integer, set or enumeration property reads
// from it then is that number (flags such as Highlight.Active="1" that printed objects carry).
bool PlainDecimal(QStringView Value, qint64& Number) {
    if (Value.isEmpty() || Value.size() > 18) return false;
    Number = 0;
    for (const QChar C : Value) {
        if (C < u'0' || C > u'9') return false;
        Number = Number * 10 + (C.unicode() - u'0');
    }
    return true;
}

bool IsOrdinalKind(TTypeKind Kind) {
    return Kind == tkInteger || Kind == tkChar || Kind == tkWChar || Kind == tkSet || Kind == tkInt64 ||
           Kind == tkEnumeration;
}

bool IsTextName(QStringView Name) {
    return Name == u"u" || Name == u"x" || Name == u"Text";
}

} // namespace vek_xmlserializer
} // namespace

void TvekXMLSerializer::XMLToObj(const QString& S, TPersistent* Obj) {
    if (Obj == nullptr) return;
    ForEachAttribute(
        S, [&](const QString& Name, const QString& Value) { SafeApplyAttribute(Obj, Name, Value); });
}

void TvekXMLSerializer::SafeApplyAttribute(TPersistent* Obj, const QString& Name, const QString& Value) {
    GuardedApply(FErrors.get(), [&] { ApplyAttribute(Obj, Name, Value); });
}

void TvekXMLSerializer::ApplyAttribute(TPersistent* Obj, const QString& Name, const QString& Value) {
    TPersistent* Target = Obj;
    QString N = Name;
    for (;;) {
        const int Dot = int(N.indexOf(u'.'));
        if (Dot < 0 || Dot >= N.size() - 1) break;
        const TPropInfo* P = GetPropInfo(Target, N.left(Dot));
        if (P == nullptr || P->PropType()->Underlying()->Kind != tkClass) break;
        TObject* Sub = P->GetObject(Target);
        // A path that reaches no object (or no persistent one) is not applied.
        if (!Is<TPersistent>(Sub)) return;
        Target = static_cast<TPersistent*>(Sub);
        N = N.mid(Dot + 1);
    }

    auto* Component = Is<TvekComponent>(Target) ? static_cast<TvekComponent*>(Target) : nullptr;
    const bool TextObject = Component != nullptr && Component->IsKind(okTextObject);
    if (N.size() == 1 && Component != nullptr && ApplyLetterAttribute(Component, N.at(0).unicode(), Value))
        return;
    if (N == QLatin1String("Text")) {
        if (Is<TStrings>(Target)) {
            static_cast<TStrings*>(Target)->SetText(vekXMLToStr(Value));
            return;
        }
        if (Is<TvekWideStrings>(Target)) {
            static_cast<TvekWideStrings*>(Target)->SetText(vekXMLToStr(Value));
            return;
        }
        if (TextObject) {
            Component->SetXMLText(DocumentText(Value));
            return;
        }
    }
    if (N == QLatin1String("PropData")) {
        ReadPropData(Obj, Target, Value);
        return;
    }
    if (N == QLatin1String("Name") && Component != nullptr && Component->IsKind(okReport)) return;

    const TPropInfo* P = GetPropInfo(Target, N);
    if (P == nullptr || P->IsReadOnly()) return;
    ApplyProperty(Target, P, Value);
}

bool TvekXMLSerializer::ApplyLetterAttribute(TvekComponent* Obj, char16_t Letter, QStringView Value) {
    const auto Number = [&](const char* Name, bool Size) {
        return BoundedExtent(Obj, Name, Size,
                             vekStrToFloat(QString::fromRawData(Value.data(), Value.size())));
    };
    switch (Letter) {
    case u'l': Obj->SetLeft(Number("Left", false)); return true;
    case u't': Obj->SetTop(Number("Top", false)); return true;
    case u'w': Obj->SetWidth(Number("Width", true)); return true;
    case u'h': Obj->SetHeight(Number("Height", true)); return true;
    case u'u':
        if (!Obj->IsKind(okTextObject)) return false;
        Obj->SetXMLText(DocumentText(Value));
        return true;
    case u'x':
        if (!Obj->IsKind(okTextObject)) return false;
        Obj->SetXMLText(vekXMLToStr(Value.toString()));
        return true;
    default: return false;
    }
}

QString TvekXMLSerializer::DocumentText(QStringView Value) const {
    // Texts of old documents were written as UTF-8 bytes and read back one byte a character.
    if (!FOldFormat && FindChar(Value, u'&', 0) < 0) return Value.toString();
    return vekXMLToStr(FOldFormat ? QString::fromUtf8(Value.toLatin1()) : Value.toString());
}

void TvekXMLSerializer::ApplyProperty(TPersistent* Target, const TPropInfo* P, const QString& Value) {
    const TTypeInfo* Type = P->PropType()->Underlying();
    switch (Type->Kind) {
    case tkInteger:
    case tkChar:
    case tkWChar:
    case tkSet:
    case tkInt64: P->SetOrd(Target, StrToInt64(Value)); break;
    case tkEnumeration: {
        qint64 Ordinal = 0;
        if (TryStrToInt64(Value, Ordinal))
            P->SetOrd(Target, Ordinal);
        else
            P->SetValue(Target, Variant(Value)); // by name; a name that is no value raises
        break;
    }
    case tkFloat: P->SetFloat(Target, vekStrToFloat(Value)); break;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: P->SetStr(Target, vekXMLToStr(FOldFormat ? OldFormatText(Value) : Value)); break;
    case tkMethod:
        if (P->IsRoutineName()) P->SetStr(Target, vekXMLToStr(Value));
        break;
    case tkVariant: P->SetValue(Target, Variant(vekXMLToStr(Value))); break;
    case tkClass:
        if (Type->ClassType != nullptr && Type->ClassType->InheritsFrom(TComponent::StaticClass()))
            FFixups.push_back(std::make_unique<TvekFixupItem>(Target, P, vekXMLToStr(Value)));
        break;
    default: break;
    }
}

void TvekXMLSerializer::ReadPropData(TPersistent* Obj, TPersistent* Target, const QString& Value) {
    FPropDataStream->Clear();
    vekStringToStream(Value, FPropDataStream.get());
    const qint64 Size = FPropDataStream->Size();
    FReader->SetRoot(FOwner);
    FPropDataStream->SetPosition(0);
    const size_t Mark = FReader->PendingFixups();
    try {
        while (FPropDataStream->Position() < Size) FReader->ReadProperty(Target);
    } catch (const Exception& First) {
        // Once more from the start, the first property going to the object that carries the attribute.
        // References of the first attempt point into objects the second one reads again (a collection
        // frees its old items): they must not outlive it.
        FReader->DropFixupsFrom(Mark);
        const QString Message = First.Message();
        try {
            FPropDataStream->SetPosition(0);
            if (Size > 0) FReader->ReadProperty(Obj);
            while (FPropDataStream->Position() < Size) FReader->ReadProperty(Target);
        } catch (const Exception&) {
            // Data that cannot be read is dropped, and said; what was read stays.
            const auto* Named = Is<TvekComponent>(Obj) ? static_cast<TvekComponent*>(Obj) : nullptr;
            AddError(Named != nullptr ? Named->Name() + QStringLiteral(": ") + Message : Message);
        }
    }
}

void TvekXMLSerializer::ReadTree(TvekXMLItem* Item, TvekComponent* Parent, TvekComponent* Root,
                                 std::vector<TvekComponent*>& Loaded, QSet<TComponent*>& Read, int Depth) {
    if (Depth > vekXMLMaxDepth) throw TvekInvalidXMLException();
    const bool Inherited = SameTextAZ(Item->Name(), QStringLiteral("inherited"));
    TClass Class = nullptr;
    if (!Inherited) {
        Class = FindRegisteredClass(Item->Name());
        if (Class == nullptr || (Parent != nullptr && !Class->InheritsFrom(TvekComponent::StaticClass()))) {
            AddError(vekResources().Get(QStringLiteral("xrCantFindClass")) + u' ' + Item->Name());
            return;
        }
        // A report inside a report is no object of it (each would build its own script engine: a few
        // bytes of template asking for gigabytes): the element and what it holds are skipped.
        if (Parent != nullptr && Class->InheritsFrom(TvekReport::StaticClass())) {
            AddError(QStringLiteral("A report cannot hold another report: %1 is skipped").arg(Item->Name()));
            return;
        }
    }
    TvekComponent* Obj = Root;
    bool Duplicate = false;
    if (Parent != nullptr) {
        QString Name;
        try {
            Name = Item->Prop(QStringLiteral("Name"));
        } catch (const Exception& E) {
            AddError(E.Message());
            return;
        }
        TComponent* Existing = FOwner != nullptr ? FOwner->FindComponent(Name) : nullptr;
        // A second element of this file with a name already read is a second object (it gets a name of
        // its own below, as the designer would give it), not the first one read again: reading again
        // would free the first one's collection items while references to them wait for fix-up.
        Duplicate = !Inherited && Existing != nullptr && Read.contains(Existing);
        if (Duplicate) Existing = nullptr;
        if (Existing != nullptr) {
            if (!Is<TvekComponent>(Existing))
                throw EInvalidCast(QStringLiteral("Invalid class typecast: %1 is not a report object")
                                       .arg(Existing->ClassName()));
            Obj = static_cast<TvekComponent*>(Existing);
        } else if (Inherited)
            return;
        else {
            try {
                Obj = static_cast<TvekComponent*>(Class->Create(Parent));
            } catch (const Exception& E) {
                AddError(E.Message());
                return;
            }
        }
    }
    Obj->SetIsLoading(true);
    Loaded.push_back(Obj);
    Read.insert(Obj);
    if (Duplicate) {
        Obj->CreateUniqueName();
        ForEachAttribute(Item->Text(), [&](const QString& Name, const QString& Value) {
            if (Name != QLatin1String("Name")) SafeApplyAttribute(Obj, Name, Value);
        });
    } else {
        XMLToObj(Item->Text(), Obj);
    }
    for (int I = 0; I < Item->Count(); ++I) ReadTree(Item->Items(I), Obj, Root, Loaded, Read, Depth + 1);
}

void TvekXMLSerializer::ReadRootComponent(TvekComponent* Root, TvekXMLItem* XMLItem) {
    if (FOwner == nullptr) FOwner = Root;
    std::unique_ptr<TvekXMLDocument> Document;
    TvekXMLItem* Item = XMLItem;
    if (Item == nullptr) {
        Document = std::make_unique<TvekXMLDocument>();
        Document->LoadFromStream(FStream, false);
        FOldFormat = Document->OldVersion();
        Item = Document->Root();
    }
    FReader->SetRoot(FOwner);
    std::vector<TvekComponent*> Loaded;
    QSet<TComponent*> Read;
    try {
        ReadTree(Item, nullptr, Root, Loaded, Read, 0);
    } catch (...) {
        for (TvekComponent* Obj : Loaded) Obj->SetIsLoading(false);
        ClearFixups();
        throw;
    }
    FixupReferences();
    QSet<TvekComponent*> Notified;
    for (TvekComponent* Obj : Loaded) {
        if (Notified.contains(Obj)) continue;
        Notified.insert(Obj);
        Obj->SetIsLoading(false);
        if (Obj->IsKind(okReport)) continue;
        try {
            Obj->Loaded();
        } catch (const Exception& E) {
            AddError(E.Message());
        }
    }
}

void TvekXMLSerializer::ReadRootComponent(TvekComponent* Root, TvekXMLItem* XMLItem,
                                          const TvekXMLObjectText& Text) {
    // What the prepared text cannot stand for is read from the element.
    TClass Class = Text.Split && XMLItem->Count() == 0 ? FindRegisteredClass(Text.ClassName) : nullptr;
    if (Class == nullptr || SameTextAZ(Text.ClassName, QStringLiteral("inherited"))) {
        ReadRootComponent(Root, XMLItem);
        return;
    }
    if (FOwner == nullptr) FOwner = Root;
    FReader->SetRoot(FOwner);
    Root->SetIsLoading(true);
    try {
        ApplyPrepared(Root, Root->ClassType(), Text, false);
    } catch (...) {
        Root->SetIsLoading(false);
        ClearFixups();
        throw;
    }
    FixupReferences();
    Root->SetIsLoading(false);
    if (Root->IsKind(okReport)) return;
    try {
        Root->Loaded();
    } catch (const Exception& E) {
        AddError(E.Message());
    }
}

TvekComponent* TvekXMLSerializer::ReadComponentStr(TvekComponent* Root, const QString& S, bool DontFixup) {
    FOwner = Root;
    int Start = 0;
    while (Start < S.size() && IsBlank(S.at(Start))) ++Start;
    if (Start >= S.size()) return nullptr;
    int Blank = Start;
    while (Blank < S.size() && !IsBlank(S.at(Blank))) ++Blank;
    const QString ClassName = S.mid(Start, Blank - Start);
    TClass Class = FindRegisteredClass(ClassName);
    if (Class == nullptr || !Class->InheritsFrom(TvekComponent::StaticClass()))
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(ClassName));
    auto* Obj = static_cast<TvekComponent*>(Class->Create(Root));
    FReader->SetRoot(FOwner);
    Obj->SetIsLoading(true);
    XMLToObj(S.mid(Blank), Obj);
    if (DontFixup)
        ClearFixups();
    else
        FixupReferences();
    Obj->SetIsLoading(false);
    if (!Obj->IsKind(okReport)) Obj->Loaded();
    return Obj;
}

void TvekXMLSerializer::ResolvePath(TvekComponent* Obj, const TvekXMLObjectText::TAttribute& A,
                                    bool Convert) {
    A.ResolvedFor = Obj->ClassType();
    A.Path.clear();
    A.Prop = nullptr;
    const QStringList Names = A.Name.split(u'.');
    if (Names.size() < 2) return;
    TPersistent* Target = Obj;
    std::vector<TvekXMLObjectText::TAttribute::THop> Path;
    for (int I = 0; I + 1 < Names.size(); ++I) {
        const TPropInfo* P = GetPropInfo(Target, Names[I]);
        if (Names[I].isEmpty() || P == nullptr || P->PropType()->Underlying()->Kind != tkClass) return;
        TObject* Sub = P->GetObject(Target);
        if (!Is<TPersistent>(Sub)) return;
        Target = static_cast<TPersistent*>(Sub);
        Path.push_back({P, Target->ClassType()});
    }
    // Names the reader treats in a way of its own, and components reached by the path, stay with
    // ApplyAttribute.
    const QString& Last = Names.back();
    if (Last.size() <= 1 || Last == QLatin1String("Text") || Last == QLatin1String("PropData") ||
        Is<TvekComponent>(Target))
        return;
    A.Prop = GetPropInfo(Target, Last);
    A.Path = std::move(Path);
    if (Convert) ConvertOnce(A);
}

TPersistent* TvekXMLSerializer::FollowPath(TPersistent* Obj, const TvekXMLObjectText::TAttribute& A) {
    TPersistent* Target = Obj;
    for (const TvekXMLObjectText::TAttribute::THop& Hop : A.Path) {
        TObject* Sub = Hop.Prop->GetObject(Target);
        if (Sub == nullptr || Sub->ClassType() != Hop.Class) return nullptr;
        Target = static_cast<TPersistent*>(Sub);
    }
    return Target;
}

TvekXMLObjectText TvekXMLSerializer::PrepareComponentStr(const QString& S) {
    TvekXMLObjectText Result;
    Result.Text = S;
    int Start = 0;
    while (Start < S.size() && IsBlank(S.at(Start))) ++Start;
    int Blank = Start;
    while (Blank < S.size() && !IsBlank(S.at(Blank))) ++Blank;
    Result.ClassName = S.mid(Start, Blank - Start);
    Result.Split =
        Start < S.size() && ForEachAttribute(S.mid(Blank), [&](const QString& Name, const QString& Value) {
            TvekXMLObjectText::TAttribute A;
            A.Name = Name;
            A.Value = Value;
            // A name without a dot, of more than one letter and none of the names read in a way of
            // their own, stands for a property of the object's class.
            A.Plain = Name.size() > 1 && !Name.contains(u'.') && Name != QLatin1String("Text") &&
                      Name != QLatin1String("PropData") && Name != QLatin1String("Name");
            A.IsText = Name == QLatin1String("Text");
            Result.Attributes.push_back(std::move(A));
        });
    if (!Result.Split) Result.Attributes.clear();
    return Result;
}

void TvekXMLSerializer::ApplyPrepared(TvekComponent* Obj, TClass Class, const TvekXMLObjectText& Base,
                                      bool TextReplaced) {
    using TAttribute = TvekXMLObjectText::TAttribute;
    const auto Guarded = [this](auto&& Apply) { GuardedApply(FErrors.get(), Apply); };
    const bool TextObject = Obj->IsKind(okTextObject);
    // Names under one object that follow each other (Font.Name, Font.Size...) reach it once; any other
    // attribute between them makes the next one walk its path again.
    const std::vector<TAttribute::THop>* LastPath = nullptr;
    TPersistent* LastTarget = nullptr;
    const auto SamePath = [](const std::vector<TAttribute::THop>& P, const std::vector<TAttribute::THop>& Q) {
        if (P.size() != Q.size()) return false;
        for (size_t K = 0; K < P.size(); ++K)
            if (P[K].Prop != Q[K].Prop || P[K].Class != Q[K].Class) return false;
        return true;
    };
    const size_t Count = Base.Attributes.size();
    for (size_t I = 0; I < Count; ++I) {
        const TAttribute& A = Base.Attributes[I];
        const std::vector<TAttribute::THop>* Reached = LastPath;
        LastPath = nullptr;
        if (A.IsText && TextObject) {
            // Set only to be replaced, unless other attributes of the copy follow that might see it.
            if (TextReplaced && I + 1 == Count) continue;
            if (!FOldFormat) {
                Guarded([&] {
                    if (!A.TextDecoded) {
                        A.DecodedText = vekXMLToStr(A.Value);
                        A.TextDecoded = true;
                    }
                    Obj->SetXMLText(A.DecodedText);
                });
                continue;
            }
        }
        TPersistent* Target = Obj;
        if (!A.Plain) {
            // A dotted name (Font.Name, Highlight.Font.Color) walks the path found for the class, as
            // long as each object on it is of the class it was found with; anything else is read the
            // slow way, which knows every special name.
            if (A.ResolvedFor != Class) {
                ResolvePath(Obj, A);
                A.SameAsBeforeFor = nullptr;
                if (I + 1 < Count) Base.Attributes[I + 1].SameAsBeforeFor = nullptr;
            }
            if (Reached != nullptr && A.SameAsBeforeFor != Class) {
                // Reached is the path of the attribute before, found for Class as this one is.
                A.SameAsBefore = SamePath(*Reached, A.Path);
                A.SameAsBeforeFor = Class;
            }
            if (A.Path.empty())
                Target = nullptr;
            else if (Reached != nullptr && A.SameAsBefore)
                Target = LastTarget;
            else
                Target = FollowPath(Obj, A);
            if (Target == nullptr) {
                SafeApplyAttribute(Obj, A.Name, A.Value);
                continue;
            }
            LastPath = &A.Path;
            LastTarget = Target;
        } else if (A.ResolvedFor != Class) {
            // The property is looked up, and the value converted for it, once for the class, not again
            // for each object.
            A.Prop = GetPropInfo(Class, A.Name);
            A.ResolvedFor = Class;
            ConvertOnce(A);
        }
        if (A.Prop == nullptr || A.Prop->IsReadOnly()) continue;
        Guarded([&] {
            switch (A.Converted) {
            case TAttribute::cvFloat: A.Prop->SetFloat(Target, A.Float); break;
            case TAttribute::cvOrdinal: A.Prop->SetOrd(Target, A.Ordinal); break;
            case TAttribute::cvBoolean: A.Prop->SetValue(Target, Variant(A.Ordinal != 0)); break;
            case TAttribute::cvString: A.Prop->SetStr(Target, A.DecodedText); break;
            case TAttribute::cvNone: ApplyProperty(Target, A.Prop, A.Value); break;
            }
        });
    }
}

TvekComponent* TvekXMLSerializer::ReadComponentStr(TvekComponent* Root, const TvekXMLObjectText& Base,
                                                   const QString& More, TvekComponent* Parent) {
    using TAttribute = TvekXMLObjectText::TAttribute;
    // A text that does not split cleanly would run into More; it is read joined, as it always was.
    if (!Base.Split) return ReadComponentStr(Root, Base.Text + u' ' + More);
    FOwner = Root;
    TClass Class = Base.Class;
    if (Class == nullptr) {
        Class = FindRegisteredClass(Base.ClassName);
        if (Class == nullptr || !Class->InheritsFrom(TvekComponent::StaticClass()))
            throw EClassNotFound(QStringLiteral("Class %1 not found").arg(Base.ClassName));
        Base.Class = Class;
    }
    // Made under its parent, a new object takes its place and its parent's font once. It starts with
    // the font it would have under Root, which the attributes may change or leave.
    if (Parent == nullptr || !Parent->Font()->SameAs(*Root->Font())) Parent = Root;
    auto* Obj = static_cast<TvekComponent*>(Class->Create(Parent));
    FReader->SetRoot(FOwner);
    Obj->SetIsLoading(true);
    const auto Guarded = [this](auto&& Apply) { GuardedApply(FErrors.get(), Apply); };

    // More's attributes as XMLToObj reads them, as views into More.
    struct TMoreAttribute {
        QStringView Name, Value;
    };
    QVarLengthArray<TMoreAttribute, 8> MoreAttributes;
    ForEachAttributeView(More, [&](QStringView Name, QStringView Value) {
        MoreAttributes.push_back({Name, Value});
    });
    const bool TextObject = Obj->IsKind(okTextObject);
    // A text object's lines that More sets (a printed object's difference) replace the copy's lines
    // whatever they are: a value without references cannot fail to set them.
    bool MoreSetsText = false;
    if (TextObject)
        for (const TMoreAttribute& A : MoreAttributes)
            if (IsTextName(A.Name) && FindChar(A.Value, u'&', 0) < 0) MoreSetsText = true;

    ApplyPrepared(Obj, Class, Base, MoreSetsText);

    for (const TMoreAttribute& A : MoreAttributes) {
        // A printed object's bounds and lines, read without making strings of their names.
        if (A.Name.size() == 1) {
            bool Applied = true; // also when it failed: the failure is reported once
            Guarded([&] { Applied = ApplyLetterAttribute(Obj, A.Name.at(0).unicode(), A.Value); });
            if (Applied) continue;
        }
        if (A.Name.contains(u'.')) {
            // Few names, looked up for every object: a short list searched by view, no string made.
            const TAttribute* Found = nullptr;
            for (const TMorePath& M : FMorePaths)
                if (M.Class == Class && M.Path.Name == A.Name) {
                    Found = &M.Path;
                    break;
                }
            if (Found == nullptr) {
                TMorePath& M = FMorePaths.emplace_back();
                M.Class = Class;
                M.Path.Name = A.Name.toString();
                ResolvePath(Obj, M.Path, false);
                Found = &M.Path;
            }
            const TAttribute& Path = *Found;
            TPersistent* Target = Path.Path.empty() ? nullptr : FollowPath(Obj, Path);
            if (Target != nullptr) {
                if (Path.Prop != nullptr && !Path.Prop->IsReadOnly())
                    Guarded([&] {
                        qint64 Number = 0;
                        if (IsOrdinalKind(Path.Prop->PropType()->Underlying()->Kind) &&
                            PlainDecimal(A.Value, Number))
                            Path.Prop->SetOrd(Target, Number);
                        else
                            ApplyProperty(Target, Path.Prop, A.Value.toString());
                    });
                continue;
            }
        }
        SafeApplyAttribute(Obj, A.Name.toString(), A.Value.toString());
    }
    FixupReferences();
    Obj->SetIsLoading(false);
    if (!Obj->IsKind(okReport)) Obj->Loaded();
    return Obj;
}

TvekComponent* TvekXMLSerializer::ReadComponent(TvekComponent* Root) {
    TvekXMLItem Item;
    {
        TvekXMLReader Reader(FStream);
        Reader.ReadRootItem(&Item, true);
    }
    if (Item.Name().isEmpty() || Item.Name().startsWith(u'/')) return nullptr;
    return ReadComponentStr(Root, Item.Name() + u' ' + Item.Text(), false);
}

void TvekXMLSerializer::ReadPersistentStr(TvekComponent* Root, TPersistent* Obj, const QString& S) {
    if (FOwner == nullptr) FOwner = Root;
    FReader->SetRoot(Root);
    XMLToObj(S, Obj);
    FixupReferences();
}

// --- references ---------------------------------------------------------------------------------------

void TvekXMLSerializer::CopyFixupList(std::vector<std::unique_ptr<TvekFixupItem>>* FixList) const {
    if (FixList == nullptr) return;
    for (const auto& Item : FFixups)
        FixList->push_back(std::make_unique<TvekFixupItem>(Item->Obj, Item->PropInfo, Item->Value));
}

void TvekXMLSerializer::FixupReferences() {
    for (const auto& Item : FFixups) {
        try {
            if (Item->Value == QLatin1String("nil")) {
                Item->PropInfo->SetObject(Item->Obj, nullptr);
                continue;
            }
            TComponent* Found = FOwner != nullptr ? FOwner->FindObject(Item->Value) : nullptr;
            // A reference may name the owner itself, which is no descendant of it.
            if (Found == nullptr && FOwner != nullptr && SameTextAZ(FOwner->Name(), Item->Value))
                Found = FOwner;
            if (Found == nullptr) Found = vekFindComponent(FOwner, Item->Value);
            if (Found != nullptr) Item->PropInfo->SetObject(Item->Obj, Found);
        } catch (const Exception& E) {
            AddError(E.Message());
        }
    }
    FFixups.clear();
    try {
        FReader->FixupReferences();
    } catch (const Exception& E) {
        AddError(E.Message());
    }
}

void TvekXMLSerializer::ClearFixups() {
    FFixups.clear();
}

void TvekXMLSerializer::DropFixupsOf(const QSet<const TPersistent*>& Objects) {
    if (Objects.isEmpty()) return;
    std::erase_if(FFixups,
                  [&](const std::unique_ptr<TvekFixupItem>& Item) { return Objects.contains(Item->Obj); });
}

} // namespace vekora
