/*
 * Keeps report variables in one flat list and derives categories from position alone, so the
 * methods that work on a category share two steps: FindHeader gives the index of the header and
 * NextBoundary the index where its run of items ends. Lookups by name go through IndexOf, a linear
 * search that ignores case, and the setters build on it to update an item or add one. Loading
 * empties the list and rebuilds it from "item" elements through the XML serializer; saving writes
 * the items back in list order. TvekArray repeats the lookup and the setter with a variant key
 * turned into text.
 */
#include "core/data/vekVariables.h"

#include "core/platform/vekFMX.h"
#include "core/xml/vekXMLSerializer.h"

namespace vekora {

namespace {
// An empty name is not a header, which is why NextBoundary tests for it separately.
bool vekVarIsHeader(const QString& Name) {
    return Name.startsWith(u' ');
}
bool vekVarSameName(const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) == 0;
}
} // namespace

// --- TvekVariable ---------------------------------------------------------------------------------

TvekVariable::TvekVariable(TCollection* ACollection) : TCollectionItem(ACollection) {}

void TvekVariable::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Name", &TvekVariable::FName, &TvekVariable::FName);
    P.Prop("Value", &TvekVariable::FValue, &TvekVariable::FValue);
}

void TvekVariable::Assign(TPersistent* Source) {
    if (Is<TvekVariable>(Source)) {
        auto* Other = static_cast<TvekVariable*>(Source);
        FName = Other->FName;
        FValue = Other->FValue;
    }
}

// --- TvekVariables --------------------------------------------------------------------------------

TvekVariables::TvekVariables() : TCollection(TvekVariable::StaticClass()) {}

TvekVariable* TvekVariables::Add() {
    return static_cast<TvekVariable*>(TCollection::Add());
}

TvekVariable* TvekVariables::Insert(int Index) {
    return static_cast<TvekVariable*>(TCollection::Insert(Index));
}

TvekVariable* TvekVariables::Items(int Index) const {
    return static_cast<TvekVariable*>(TCollection::Items(Index));
}

int TvekVariables::IndexOf(const QString& Name) const {
    for (int I = 0; I < Count(); ++I)
        if (vekCompareText(Items(I)->Name(), Name) == 0) return I;
    return -1;
}

Variant TvekVariables::Variables(const QString& Name) const {
    const int I = IndexOf(Name);
    return I < 0 ? Variant::Null() : Items(I)->Value();
}

void TvekVariables::SetVariable(const QString& Name, const Variant& Value) {
    const int I = IndexOf(Name);
    TvekVariable* Item = I >= 0 ? Items(I) : nullptr;
    // Only a new item gets the name, so an existing one keeps its spelling: setting "TOTAL" when
    // "Total" exists changes the value alone.
    if (Item == nullptr) {
        Item = Add();
        Item->SetName(Name);
    }
    Item->SetValue(Value);
}

int TvekVariables::FindHeader(const QString& Category) const {
    // The stored name carries the blank, so "Sales" is looked up as " Sales" and a variable named
    // "Sales" cannot match.
    const QString Header = u' ' + Category;
    for (int I = 0; I < Count(); ++I)
        if (vekVarIsHeader(Items(I)->Name()) && vekCompareText(Items(I)->Name(), Header) == 0) return I;
    return -1;
}

int TvekVariables::NextBoundary(int Start) const {
    for (int I = Start; I < Count(); ++I) {
        const QString& Name = Items(I)->Name();
        if (Name.isEmpty() || vekVarIsHeader(Name)) return I;
    }
    return Count();
}

void TvekVariables::GetCategoriesList(TStrings* List, bool ClearList) const {
    if (ClearList) List->Clear();
    for (int I = 0; I < Count(); ++I)
        if (vekVarIsHeader(Items(I)->Name())) List->Add(Items(I)->Name().mid(1));
}

void TvekVariables::GetVariablesList(const QString& Category, TStrings* List) const {
    List->Clear();
    int Start = 0;
    if (!Category.isEmpty()) {
        const int Header = FindHeader(Category);
        if (Header < 0) return;
        Start = Header + 1;
    }
    // Start is the item after the header, or 0 for the uncategorised ones. When another header
    // stands right at Start, End equals Start and the list stays empty.
    const int End = NextBoundary(Start);
    for (int I = Start; I < End; ++I) List->Add(Items(I)->Name());
}

void TvekVariables::DeleteCategory(const QString& Name) {
    const int Header = FindHeader(Name);
    if (Header < 0) return;
    const int End = NextBoundary(Header + 1);
    BeginUpdate();
    // Runs from the back so that the indexes still to be deleted do not shift: a header at 2 with
    // End 5 deletes 4, 3 and then 2, the header itself.
    for (int I = End - 1; I >= Header; --I) Delete(I);
    EndUpdate();
}

void TvekVariables::DeleteVariable(const QString& Name) {
    const int I = IndexOf(Name);
    if (I >= 0) Delete(I);
}

void TvekVariables::AddVariable(const QString& Category, const QString& Name, const Variant& Value) {
    const int Header = FindHeader(Category);
    if (Header < 0) return;
    const int Existing = IndexOf(Name);
    if (Existing >= 0) {
        Items(Existing)->SetValue(Value);
        return;
    }
    const int End = NextBoundary(Header + 1);
    // Inserting at End puts the item just before the next boundary: with a header at 0, variables
    // at 1 and 2 and the next header at 3, the new item gets index 3 and that header moves to 4.
    // Without a later boundary End equals Count and the item is appended.
    TvekVariable* Item = End < Count() ? Insert(End) : Add();
    Item->SetName(Name);
    Item->SetValue(Value);
}

void TvekVariables::LoadFromFile(const QString& FileName) {
    TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&Stream);
}

void TvekVariables::LoadFromStream(TStream* Stream) {
    Clear();
    TvekXMLDocument Document;
    Document.LoadFromStream(Stream);
    if (vekVarSameName(Document.Root()->Name(), QStringLiteral("variables")))
        LoadFromXMLItem(Document.Root(), Document.OldVersion());
}

void TvekVariables::LoadFromXMLItem(TvekXMLItem* Item, bool OldFormat) {
    Clear();
    TvekXMLSerializer Serializer(nullptr);
    Serializer.SetOldFormat(OldFormat);
    for (int I = 0; I < Item->Count(); ++I) {
        TvekXMLItem* Child = Item->Items(I);
        // Other elements are skipped before Add runs, so they leave no empty item behind.
        if (!vekVarSameName(Child->Name(), QStringLiteral("item"))) continue;
        Serializer.XMLToObj(Child->Text(), Add());
    }
}

void TvekVariables::SaveToFile(const QString& FileName) {
    TMemoryStream Stream;
    // The XML is built in memory first, so an error while building it comes before the target file
    // is touched.
    SaveToStream(&Stream);
    WriteFileAtomically(FileName, Stream.Bytes());
}

void TvekVariables::SaveToStream(TStream* Stream) {
    TvekXMLDocument Document;
    Document.SetAutoIndent(true);
    Document.Root()->SetName(QStringLiteral("variables"));
    SaveToXMLItem(Document.Root());
    Document.SaveToStream(Stream);
}

void TvekVariables::SaveToXMLItem(TvekXMLItem* Item) {
    TvekXMLSerializer Serializer(nullptr);
    for (int I = 0; I < Count(); ++I) {
        TvekXMLItem* Child = Item->Add();
        Child->SetName(QStringLiteral("item"));
        Child->SetText(Serializer.ObjToXML(Items(I)));
    }
}

// --- TvekArray ------------------------------------------------------------------------------------

TvekArray::TvekArray() : TCollection(TvekVariable::StaticClass()) {}

TvekVariable* TvekArray::Items(int Index) const {
    return static_cast<TvekVariable*>(TCollection::Items(Index));
}

int TvekArray::IndexOf(const Variant& Key) const {
    // Keys are compared by their text, ignoring case, so two variants with the same text form
    // address the same item.
    const QString Name = Key.ToString();
    for (int I = 0; I < Count(); ++I)
        if (vekCompareText(Items(I)->Name(), Name) == 0) return I;
    return -1;
}

Variant TvekArray::Variables(const Variant& Key) const {
    const int I = IndexOf(Key);
    return I < 0 ? Variant::Null() : Items(I)->Value();
}

void TvekArray::SetVariable(const Variant& Key, const Variant& Value) {
    const int I = IndexOf(Key);
    TvekVariable* Item = I >= 0 ? Items(I) : static_cast<TvekVariable*>(Add());
    if (I < 0) Item->SetName(Key.ToString());
    Item->SetValue(Value);
}

} // namespace vekora
