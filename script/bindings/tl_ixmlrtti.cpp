// XML classes for scripts: registration and the callbacks that forward to the XML layer.

#include "script/bindings/tl_ixmlrtti.h"
#include "rtl/Streams.h"
#include "script/runtime/tl_xml.h"

namespace vekora {

namespace {
namespace tl_ixmlrtti_cpp {

// The class check has to come before the static_cast, which would turn an object of an unrelated
// class into a wrongly typed pointer without complaint. Nil passes through as a null pointer, so a
// caller that cannot take nil must test for it. T needs a StaticClass(), which serves both the
// check and the error text.
template <class T> T* XmlArgObject(const TtlMethodHelper* Caller, int Index) {
    TObject* Obj = tlObjectOf(Caller->GetVParam(Index));
    if (Obj != nullptr && !Obj->InheritsFrom(T::StaticClass()))
        throw EConvertError(
            QStringLiteral("%1 is not a %2").arg(Obj->ClassName(), T::StaticClass()->ClassName()));
    return static_cast<T*>(Obj);
}

// Streams are required here: the XML layer would dereference a nil stream.
TStream* XmlArgStream(const TtlMethodHelper* Caller, int Index) {
    // An object of another class has already raised EConvertError inside XmlArgObject, so null
    // here means the script passed nil.
    TStream* Stream = XmlArgObject<TStream>(Caller, Index);
    if (Stream == nullptr) throw EtlNilObject(QStringLiteral("The stream of an XML document is nil"));
    return Stream;
}

// N is matched against upper-case literals, so it must arrive in upper case. Indexed properties
// arrive here too, with a suffix: PROP.GET has the key as parameter 0, and PROP.SET has the key as
// parameter 0 and the new value as parameter 1. Items has a branch for reading only.
Variant XmlItemCall(TtlXMLItem* Item, const QString& N, const TtlMethodHelper* Caller) {
    if (N == u"ADDITEM")
        Item->AddItem(XmlArgObject<TtlXMLItem>(Caller, 0));
    else if (N == u"CLEAR")
        Item->Clear();
    else if (N == u"INSERTITEM")
        Item->InsertItem(static_cast<int>(Caller->GetVParam(0).ToInt64()),
                         XmlArgObject<TtlXMLItem>(Caller, 1));
    else if (N == u"ADD")
        return tlObjectToVariant(Item->Add());
    else if (N == u"FIND")
        return Variant(Item->Find(Caller->GetVParam(0).ToString()));
    else if (N == u"FINDITEM")
        return tlObjectToVariant(Item->FindItem(Caller->GetVParam(0).ToString()));
    else if (N == u"ROOT")
        return tlObjectToVariant(Item->Root());
    else if (N == u"ITEMS.GET")
        return tlObjectToVariant(Item->Items(static_cast<int>(Caller->GetVParam(0).ToInt64())));
    else if (N == u"PROP.GET")
        return Variant(Item->Prop(Caller->GetVParam(0).ToString()));
    else if (N == u"PROP.SET")
        Item->SetProp(Caller->GetVParam(0).ToString(), Caller->GetVParam(1).ToString());
    // Reached after the procedures and PROP.SET, which have no result of their own, and also when
    // N matches no branch; a misspelt name therefore yields 0 instead of an error.
    return Variant(0);
}

// Stream arguments are resolved before Doc is called, so a nil or wrong object raises while the
// document is still untouched.
Variant XmlDocumentCall(TtlXMLDocument* Doc, const QString& N, const TtlMethodHelper* Caller) {
    if (N == u"SAVETOSTREAM")
        Doc->SaveToStream(XmlArgStream(Caller, 0));
    else if (N == u"LOADFROMSTREAM")
        Doc->LoadFromStream(XmlArgStream(Caller, 0));
    else if (N == u"SAVETOFILE")
        Doc->SaveToFile(Caller->GetVParam(0).ToString());
    else if (N == u"LOADFROMFILE")
        Doc->LoadFromFile(Caller->GetVParam(0).ToString());
    return Variant(0);
}

// ClassType alone decides the cast, and it is compared for identity, not inheritance. It must be
// the class the member was registered on: a descendant's class would match neither test and the
// call would return 0.
Variant XmlCallMethod(TObject* Instance, TClass ClassType, const QString& N, TtlMethodHelper* Caller) {
    if (ClassType == TtlXMLItem::StaticClass())
        return XmlItemCall(static_cast<TtlXMLItem*>(Instance), N, Caller);
    if (ClassType == TtlXMLDocument::StaticClass())
        return XmlDocumentCall(static_cast<TtlXMLDocument*>(Instance), N, Caller);
    return Variant(0);
}

// Serves the plain properties; the indexed ones go through XmlCallMethod. A name without a branch
// reads as 0.
Variant XmlGetProp(TObject* Instance, TClass ClassType, const QString& N) {
    if (ClassType == TtlXMLItem::StaticClass()) {
        auto* Item = static_cast<TtlXMLItem*>(Instance);
        // The free data slot carries whatever integer the script stored; nothing dereferences it.
        if (N == u"DATA") return Variant(static_cast<qint64>(reinterpret_cast<quintptr>(Item->Data())));
        if (N == u"COUNT") return Variant(Item->Count());
        if (N == u"NAME") return Variant(Item->Name());
        if (N == u"PARENT") return tlObjectToVariant(Item->Parent());
        if (N == u"TEXT") return Variant(Item->Text());
    } else if (ClassType == TtlXMLDocument::StaticClass()) {
        if (N == u"ROOT") return tlObjectToVariant(static_cast<TtlXMLDocument*>(Instance)->Root());
    }
    return Variant(0);
}

// The document has no writable property, so anything but an item is ignored, as is an item
// property without a branch here, such as Count.
void XmlSetProp(TObject* Instance, TClass ClassType, const QString& N, const Variant& Value) {
    if (ClassType != TtlXMLItem::StaticClass()) return;
    auto* Item = static_cast<TtlXMLItem*>(Instance);
    // Inverse of the DATA branch in XmlGetProp: the integer is kept as the pointer's bits. With
    // 64-bit pointers, -1 is stored as all one bits and reads back as -1.
    if (N == u"DATA")
        Item->SetData(reinterpret_cast<void*>(static_cast<quintptr>(Value.ToInt64())));
    else if (N == u"NAME")
        Item->SetName(Value.ToString());
    else if (N == u"TEXT")
        Item->SetText(Value.ToString());
}

} // namespace tl_ixmlrtti_cpp
} // namespace

// A member added here also needs a branch, under its upper-case name, in the callback it is
// registered with; otherwise reads give 0 and writes do nothing.
void tlAddXMLClasses(TtlScript* S) {
    using namespace tl_ixmlrtti_cpp;
    const TtlCallMethodNewEvent M = &XmlCallMethod;
    const TtlGetValueEvent G = &XmlGetProp;
    const TtlSetValueEvent W = &XmlSetProp;

    TtlClassVariable* Cls = S->AddClass(TtlXMLItem::StaticClass(), QStringLiteral("TObject"));
    Cls->AddConstructor(QStringLiteral("constructor Create"));
    for (const char* Syntax :
         {"procedure AddItem(Item: TtlXMLItem)", "procedure Clear",
          "procedure InsertItem(Index: Integer; Item: TtlXMLItem)", "function Add: TtlXMLItem",
          "function Find(const Name: String): Integer", "function FindItem(const Name: String): TtlXMLItem",
          "function Root: TtlXMLItem"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    // G and W make a property readable and writable; those registered with G alone have no branch
    // in XmlSetProp.
    Cls->AddProperty(QStringLiteral("Data"), QStringLiteral("Integer"), G, W);
    Cls->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), G);
    Cls->AddProperty(QStringLiteral("Name"), QStringLiteral("String"), G, W);
    Cls->AddProperty(QStringLiteral("Parent"), QStringLiteral("TtlXMLItem"), G);
    Cls->AddProperty(QStringLiteral("Text"), QStringLiteral("String"), G, W);
    // Items and Prop are given M rather than G and W because they need an index or key, which
    // XmlItemCall reads from the Caller's parameters.
    Cls->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TtlXMLItem"),
                            M, true);
    Cls->AddIndexProperty(QStringLiteral("Prop"), QStringLiteral("String"), QStringLiteral("String"), M);

    // Cls is reused, so the registrations from here on belong to the document class.
    Cls = S->AddClass(TtlXMLDocument::StaticClass(), QStringLiteral("TObject"));
    Cls->AddConstructor(QStringLiteral("constructor Create"));
    for (const char* Syntax :
         {"procedure SaveToStream(Stream: TStream)", "procedure LoadFromStream(Stream: TStream)",
          "procedure SaveToFile(const FileName: String)", "procedure LoadFromFile(const FileName: String)"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    // Root is a property of the document, answered by XmlGetProp, but a method of an item,
    // answered by XmlItemCall.
    Cls->AddProperty(QStringLiteral("Root"), QStringLiteral("TtlXMLItem"), G);
}

} // namespace vekora
