/*
 * Keeps named looks (colour, font, frame) and moves them between memory, XML and the text objects
 * of a report. An item guards its name against the other items of its collection, so lookups by
 * name within a set have one answer. Loading and saving pass through the XML item methods of the
 * set, which the stream and file methods and the style sheet share. A load empties the target
 * first, rebuilds the items, then reapplies the styles to the report's text objects; sets of a
 * style sheet have no report, so that last step does nothing for them.
 */
#include "core/report/vekStyles.h"

#include "core/objects/vekFrames.h"
#include "core/platform/vekRes.h"
#include "core/report/vekClass.h"
#include "core/xml/vekXML.h"
#include "core/xml/vekXMLSerializer.h"
#include "rtl/TypInfo.h"

namespace vekora {

namespace {
namespace vek_styles {
TPersistent* MakeStyleFrame() {
    return new TvekFrame();
}

// Element names of style files match ignoring the case of A-Z only.
bool SameElementName(const QString& Name, QLatin1StringView Expected) {
    // Equal lengths are required first, which also keeps the index into Expected in range below.
    if (Name.size() != Expected.size()) return false;
    for (qsizetype I = 0; I < Name.size(); ++I) {
        char16_t C = Name.at(I).unicode();
        // Only Name is folded, so Expected must be given in lower case. 'S' (83) becomes 's'
        // (115), and "Style" matches "style"; letters outside A-Z must be identical.
        if (C >= u'A' && C <= u'Z') C = char16_t(C + 32);
        if (C != char16_t(Expected.at(I).unicode())) return false;
    }
    return true;
}
} // namespace vek_styles
} // namespace

// Read each time an item is constructed, so installing another factory affects later items only;
// existing ones keep the frame they have.
TvekStyleFrameFactory vekStyleFrameFactory = &vek_styles::MakeStyleFrame;

// ---------------------------------------------------------------- TvekStyleItem

TvekStyleItem::TvekStyleItem(TCollection* ACollection)
    : TCollectionItem(ACollection), FFont(std::make_unique<TvekFont>()) {
    // With no factory FFrame stays null for the life of the item, and SetFrame then ignores
    // whatever it is given.
    if (vekStyleFrameFactory != nullptr) FFrame.reset(vekStyleFrameFactory());
}

TvekStyleItem::~TvekStyleItem() = default;

void TvekStyleItem::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Name", &TvekStyleItem::Name, &TvekStyleItem::SetName);
    P.Prop("Color", &TvekStyleItem::Color, &TvekStyleItem::SetColor).Type("TAlphaColor");
    P.Prop("Font", &TvekStyleItem::Font, &TvekStyleItem::SetFont);
    P.Prop("Frame", &TvekStyleItem::Frame, &TvekStyleItem::SetFrame);
}

void TvekStyleItem::Assign(TPersistent* Source) {
    if (Is<TvekStyleItem>(Source)) {
        auto* S = static_cast<TvekStyleItem*>(Source);
        // The name goes first because SetName can raise: on a clash the colour, font and frame are
        // still untouched. This also means an item cannot be assigned from a differently held item
        // of its own collection, whose name is by then taken.
        SetName(S->Name());
        FColor = S->Color();
        SetFont(S->Font());
        SetFrame(S->Frame());
        return;
    }
    TCollectionItem::Assign(Source);
}

void TvekStyleItem::SetName(const QString& Value) {
    if (TCollection* C = Collection()) {
        for (int I = 0; I < C->Count(); ++I) {
            auto* Other = static_cast<TvekStyleItem*>(C->Items(I));
            // Skipping this item lets it keep its name or change only the case, such as "title" to
            // "Title".
            if (Other != this && vekCompareText(Other->Name(), Value) == 0)
                throw Exception(vekResources().Get(QStringLiteral("clDupName")));
        }
    }
    FName = Value;
}

// Tries numbers upwards until one is free: with "Style1" and "style3" present the result is
// "Style2". The scan includes this item, so one already called "Style1" moves on to another
// number. FName is set directly, since the scan has just done the check SetName would make.
void TvekStyleItem::CreateUniqueName() {
    TCollection* C = Collection();
    for (int N = 1;; ++N) {
        const QString Candidate = QStringLiteral("Style") + QString::number(N);
        bool Used = false;
        for (int I = 0; C != nullptr && I < C->Count() && !Used; ++I)
            Used = vekCompareText(static_cast<TvekStyleItem*>(C->Items(I))->Name(), Candidate) == 0;
        if (!Used) {
            FName = Candidate;
            return;
        }
    }
}

void TvekStyleItem::SetFont(TvekFont* Value) {
    if (Value != nullptr && Value != FFont.get()) FFont->Assign(Value);
}

void TvekStyleItem::SetFrame(TPersistent* Value) {
    // Assigning the owned frame to itself is skipped, as is a null, which leaves the present frame
    // as it was rather than removing it.
    if (Value == nullptr || Value == FFrame.get() || FFrame == nullptr) return;
    FFrame->Assign(Value);
}

// ---------------------------------------------------------------- TvekStyles

TvekStyles::TvekStyles(TvekComponent* AReport)
    : TCollection(TvekStyleItem::StaticClass()), FReport(AReport) {}

TvekStyleItem* TvekStyles::Add() {
    // The cast holds because the constructor gives the collection TvekStyleItem as its item class.
    return static_cast<TvekStyleItem*>(TCollection::Add());
}

TvekStyleItem* TvekStyles::Items(int Index) const {
    return static_cast<TvekStyleItem*>(TCollection::Items(Index));
}

TvekStyleItem* TvekStyles::Find(const QString& AName) const {
    for (int I = 0; I < Count(); ++I)
        if (vekCompareText(Items(I)->Name(), AName) == 0) return Items(I);
    return nullptr;
}

void TvekStyles::GetList(TStrings* List) const {
    List->Clear();
    for (int I = 0; I < Count(); ++I) List->Add(Items(I)->Name());
}

void TvekStyles::Apply() {
    if (FReport == nullptr) return;
    // Text objects publish the style they name; setting it copies the style's looks onto them.
    const TvekComponent::TObjectList Objects = FReport->AllObjects();
    for (TvekComponent* Obj : Objects) {
        if (!Obj->IsKind(okTextObject)) continue;
        const TPropInfo* P = GetPropInfo(Obj, QStringLiteral("Style"));
        if (P == nullptr) continue;
        const QString Current = GetStrProp(Obj, QStringLiteral("Style"));
        // The property is written even when the name is unchanged, because the write is what
        // copies the looks. A name that is no longer in the set is replaced by an empty one.
        SetStrProp(Obj, QStringLiteral("Style"), Find(Current) != nullptr ? Current : QString());
    }
}

void TvekStyles::Assign(TPersistent* Source) {
    if (Is<TvekStyles>(Source)) {
        auto* S = static_cast<TvekStyles*>(Source);
        // Names are unique in the source, so copying item by item cannot collide once cleared.
        Clear();
        FName = S->Name();
        for (int I = 0; I < S->Count(); ++I) Add()->Assign(S->Items(I));
        return;
    }
    TCollection::Assign(Source);
}

void TvekStyles::LoadFromXMLItem(TvekXMLItem* Item, bool OldXMLFormat) {
    Clear();
    {
        TvekXMLSerializer Serializer(nullptr);
        Serializer.SetOldFormat(OldXMLFormat);
        FName = Item->Prop(QStringLiteral("Name"));
        for (int I = 0; I < Item->Count(); ++I) {
            TvekXMLItem* Child = Item->Items(I);
            if (!vek_styles::SameElementName(Child->Name(), QLatin1StringView("item"))) continue;
            TvekStyleItem* Style = Add();
            // The serializer collects bad attributes; a repeated name must still raise.
            const QString NameValue = [&] {
                TvekXMLItem Probe;
                Probe.SetText(Child->Text());
                return Probe.Prop(QStringLiteral("Name"));
            }();
            // Set before the other attributes are read, and outside the serializer, so that a
            // duplicate ends the load with an exception. The items read before it stay in the set
            // and Apply is not reached.
            Style->SetName(NameValue);
            Serializer.XMLToObj(Child->Text(), Style);
            // A name holding characters that no XML file can keep would be saved without them, and
            // could then clash with another: the item gets the name it will be saved under.
            const QString Stored = vekXMLToStr(vekStrToXML(Style->Name()));
            // SetName again, so the shortened name is checked too: if it now equals that of an
            // earlier item, the load raises.
            if (Stored != Style->Name()) Style->SetName(Stored);
        }
    }
    // Runs once the whole set is in place; earlier, objects naming a style not yet read would lose
    // it.
    Apply();
}

void TvekStyles::SaveToXMLItem(TvekXMLItem* Item) {
    // The element is named here, so callers may pass a freshly added, unnamed item.
    Item->SetName(QStringLiteral("style"));
    Item->SetProp(QStringLiteral("Name"), FName);
    TvekXMLSerializer Serializer(nullptr);
    for (int I = 0; I < Count(); ++I) {
        TvekXMLItem* Child = Item->Add(QStringLiteral("item"));
        Child->SetText(Serializer.ObjToXML(Items(I)));
    }
}

void TvekStyles::LoadFromStream(TStream* Stream) {
    // Cleared before parsing, so a stream with another root element leaves the set without items.
    // In that case FName is kept and the report's objects are not touched.
    Clear();
    TvekXMLDocument Doc;
    Doc.LoadFromStream(Stream);
    if (vek_styles::SameElementName(Doc.Root()->Name(), QLatin1StringView("style")))
        LoadFromXMLItem(Doc.Root(), Doc.OldVersion());
}

void TvekStyles::SaveToStream(TStream* Stream) {
    TvekXMLDocument Doc;
    Doc.SetAutoIndent(true);
    SaveToXMLItem(Doc.Root());
    Doc.SaveToStream(Stream);
}

void TvekStyles::LoadFromFile(const QString& FileName) {
    TFileStream Stream(FileName, fmOpenRead);
    LoadFromStream(&Stream);
}

void TvekStyles::SaveToFile(const QString& FileName) {
    TvekXMLDocument Doc;
    Doc.SetAutoIndent(true);
    SaveToXMLItem(Doc.Root());
    Doc.SaveToFile(FileName);
}

// ---------------------------------------------------------------- TvekStyleSheet

TvekStyleSheet::~TvekStyleSheet() {
    Clear();
}

TvekStyles* TvekStyleSheet::Add() {
    // No report is given, so Apply returns at once for these sets. The sheet owns the set; the
    // returned pointer survives growth of the vector, but not Delete or Clear.
    FItems.push_back(std::make_unique<TvekStyles>(nullptr));
    return FItems.back().get();
}

TvekStyles* TvekStyleSheet::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)].get();
}

void TvekStyleSheet::Delete(int Index) {
    // Called only for its range check: erasing at a bad index would be undefined behaviour,
    // whereas this raises EListError.
    Items(Index);
    FItems.erase(FItems.begin() + Index);
}

void TvekStyleSheet::Clear() {
    while (Count() > 0) Delete(0);
}

TvekStyles* TvekStyleSheet::Find(const QString& AName) const {
    const int I = IndexOf(AName);
    return I >= 0 ? Items(I) : nullptr;
}

// Names of sets are not checked for duplicates when added or loaded, so the first match wins.
int TvekStyleSheet::IndexOf(const QString& AName) const {
    for (int I = 0; I < Count(); ++I)
        if (vekCompareText(FItems[size_t(I)]->Name(), AName) == 0) return I;
    return -1;
}

void TvekStyleSheet::GetList(TStrings* List) const {
    List->Clear();
    for (const auto& S : FItems) List->Add(S->Name());
}

void TvekStyleSheet::LoadFromStream(TStream* Stream) {
    Clear();
    TvekXMLDocument Doc;
    Doc.LoadFromStream(Stream);
    TvekXMLItem* Root = Doc.Root();
    if (!vek_styles::SameElementName(Root->Name(), QLatin1StringView("stylesheet"))) return;
    for (int I = 0; I < Root->Count(); ++I) {
        TvekXMLItem* Child = Root->Items(I);
        if (!vek_styles::SameElementName(Child->Name(), QLatin1StringView("style"))) continue;
        // The version flag must be passed on, as the parameter defaults to the old format.
        Add()->LoadFromXMLItem(Child, Doc.OldVersion());
    }
}

void TvekStyleSheet::SaveToStream(TStream* Stream) {
    TvekXMLDocument Doc;
    Doc.SetAutoIndent(true);
    Doc.Root()->SetName(QStringLiteral("stylesheet"));
    for (const auto& S : FItems) S->SaveToXMLItem(Doc.Root()->Add());
    Doc.SaveToStream(Stream);
}

void TvekStyleSheet::LoadFromFile(const QString& FileName) {
    TFileStream Stream(FileName, fmOpenRead);
    LoadFromStream(&Stream);
}

void TvekStyleSheet::SaveToFile(const QString& FileName) {
    TvekXMLDocument Doc;
    Doc.SetAutoIndent(true);
    Doc.Root()->SetName(QStringLiteral("stylesheet"));
    for (const auto& S : FItems) S->SaveToXMLItem(Doc.Root()->Add());
    Doc.SaveToFile(FileName);
}

} // namespace vekora
