/*
 * Writes bookmarks, link targets and page numbers straight into nodes of an XML document and reads
 * them back from there, and keeps a separate in-memory table of aliases. Output moved to a later
 * page follows a fixed sequence: the caller takes a mark with GetCurPosition or
 * GetAnchorCurPosition, writes, then hands the mark to ShiftItems or ShiftAnchors. Logical
 * numbering takes two steps: a page gets its number when added and its group's size once
 * ResetLogicalPageNumber closes the group. The alias table spans three containers that must change
 * together.
 */
#include "engine/vekOutline.h"

#include "core/platform/vekFMX.h"
#include "core/xml/vekXML.h"
#include "rtl/Conversions.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace vekora {

namespace {

TvekXMLItem* vekoutline_Node(TvekXMLItem* Root, const char* Name) {
    if (!Root)
        throw Exception(QStringLiteral("No prepared pages document for \"%1\"").arg(QLatin1String(Name)));
    return Root->FindItem(QLatin1String(Name));
}

// An integer attribute; Empty stands for an empty value unless the value is required.
int vekoutline_Int(const TvekXMLItem* Item, const QString& AName, int Empty, bool Required = false) {
    const QString Text = Item->Prop(AName);
    if (Text.isEmpty() && !Required) return Empty;
    int Value = 0;
    if (!TryStrToInt(Text, Value))
        throw EConvertError(QStringLiteral("Attribute \"%1\" of the %2 \"%3\" is no integer: \"%4\"")
                                .arg(AName, Item->Parent() ? Item->Parent()->Name() : Item->Name(),
                                     Item->Prop(QStringLiteral("text")), Text));
    return Value;
}

// Page is 0-based, so with a PageCount of 4 the values 0 to 3 pass, while 4 is refused and
// reported as page 5. The addition for the message is done in qint64 because Page may be the
// largest int.
void vekoutline_CheckPage(const TvekXMLItem* Item, const QString& Where, int PageCount) {
    const int Page = vekoutline_Int(Item, QStringLiteral("page"), 0, true);
    vekoutline_Int(Item, QStringLiteral("top"), 0, true);
    if (Page < 0 || Page >= PageCount)
        throw EConvertError(QStringLiteral("The %1 \"%2\" names page %3 of a report with %4 pages")
                                .arg(Where, Item->Prop(QStringLiteral("text")))
                                .arg(qint64(Page) + 1)
                                .arg(PageCount));
}

} // namespace

TvekXMLItem* TvekStoreLink::Node(const char* Name) const {
    return vekoutline_Node(Root, Name);
}

// ---------------------------------------------------------------------------------------------- TvekOutline

void TvekOutline::SetStoreRoot(TvekXMLItem* Value) {
    FStoreRoot = Value;
    // The current item belongs to the document held before, so it must not outlive the switch to
    // another root.
    CurItem = nullptr;
}

TvekXMLItem* TvekOutline::Root() {
    return vekoutline_Node(FStoreRoot, "outline");
}

int TvekOutline::GetCount() {
    return CurItem ? CurItem->Count() : 0;
}

void TvekOutline::AddItem(const QString& Text, int Top) {
    if (!CurItem) LevelRoot();
    TvekXMLItem* Item = CurItem->Add(QStringLiteral("item"));
    Item->SetProp(QStringLiteral("text"), Text);
    Item->SetProp(QStringLiteral("page"), IntToStr(PreviewPages ? PreviewPages->CurPage : 0));
    Item->SetProp(QStringLiteral("top"), IntToStr(Top));
    // Two calls in a row give a parent and its child; siblings need a LevelUp in between.
    CurItem = Item;
}

void TvekOutline::LevelDown(int Index) {
    if (!CurItem) throw EListError(QStringLiteral("Outline item index out of bounds (%1)").arg(Index));
    CurItem = CurItem->Items(Index);
}

void TvekOutline::LevelRoot() {
    CurItem = Root();
}

void TvekOutline::LevelUp() {
    // The tests run from left to right: Root(), which raises without a document, is reached just
    // when there is a current item with a parent.
    if (CurItem && CurItem->Parent() && CurItem != Root()) CurItem = CurItem->Parent();
}

void TvekOutline::GetItem(int Index, QString& Text, int& Page, int& Top) {
    if (!CurItem) throw EListError(QStringLiteral("Outline item index out of bounds (%1)").arg(Index));
    const TvekXMLItem* Item = CurItem->Items(Index);
    Text = Item->Prop(QStringLiteral("text"));
    Page = vekoutline_Int(Item, QStringLiteral("page"), Page);
    Top = vekoutline_Int(Item, QStringLiteral("top"), Top);
}

// Finds the first item written after the mark, takes the distance from its top to NewTop, then
// applies that distance and PageShift to the item and its descendants. With a first top of 700,
// NewTop 50 and PageShift 1, a descendant on page 3 at top 720 ends on page 4 at top 70.
void TvekOutline::ShiftItems(TvekXMLItem* From, int NewTop, int PageShift) {
    if (!From) return;
    // A level that had no children when it was handed out as the mark: while the outline still writes
    // inside it, everything written since starts with its first child. Otherwise the mark is the last
    // child of its level and what follows starts with its next sibling.
    bool Inside = false;
    for (const TvekXMLItem* Item = CurItem; Item && !Inside; Item = Item->Parent()) Inside = Item == From;
    TvekXMLItem* Next = nullptr;
    if (Inside) {
        if (From->Count() > 0) Next = From->Items(0);
    } else if (TvekXMLItem* Parent = From->Parent(); Parent && !(FStoreRoot && From == Root())) {
        const int Index = Parent->IndexOf(From);
        if (Index >= 0 && Index + 1 < Parent->Count()) Next = Parent->Items(Index + 1);
    }
    if (!Next) return;
    // Fixed before the loop, since the loop's first step overwrites the top it is measured from.
    const int CorrY = NewTop - vekoutline_Int(Next, QStringLiteral("top"), 0);
    std::vector<TvekXMLItem*> Pending{Next};
    while (!Pending.empty()) {
        TvekXMLItem* Item = Pending.back();
        Pending.pop_back();
        Item->SetProp(QStringLiteral("page"),
                      IntToStr(vekoutline_Int(Item, QStringLiteral("page"), 0) + PageShift));
        Item->SetProp(QStringLiteral("top"),
                      IntToStr(vekoutline_Int(Item, QStringLiteral("top"), 0) + CorrY));
        for (int I = Item->Count() - 1; I >= 0; --I) Pending.push_back(Item->Items(I));
    }
}

TvekXMLItem* TvekOutline::GetCurPosition() {
    // A level without children yet is its own mark: a null mark would leave the first item of the
    // level behind when kept output moves on.
    if (!CurItem) return nullptr;
    return CurItem->Count() > 0 ? CurItem->Items(CurItem->Count() - 1) : CurItem;
}

void TvekOutline::CheckPages(int PageCount) {
    std::vector<TvekXMLItem*> Pending{Root()};
    while (!Pending.empty()) {
        TvekXMLItem* Item = Pending.back();
        Pending.pop_back();
        for (int I = 0; I < Item->Count(); ++I) {
            vekoutline_CheckPage(Item->Items(I), QStringLiteral("outline item"), PageCount);
            Pending.push_back(Item->Items(I));
        }
    }
}

// ---------------------------------------------------------------------------------------------- TvekAnchors

TvekXMLItem* TvekAnchors::Root() {
    return FLink.Node("anchors");
}

void TvekAnchors::AddAnchor(const QString& Text, double Top) {
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The limits are compared after
    // rounding and in double, so the later conversion to an integer cannot overflow.
    const double Rounded = std::nearbyint(Top);
    if (!std::isfinite(Rounded) || Rounded < std::numeric_limits<int>::min() ||
        Rounded > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("The anchor \"%1\" lies outside the page").arg(Text));
    TvekXMLItem* Item = Root()->Add(QStringLiteral("item"));
    Item->SetProp(QStringLiteral("text"), Text);
    Item->SetProp(QStringLiteral("page"), IntToStr(FLink.CurPage()));
    Item->SetProp(QStringLiteral("top"), IntToStr(qint64(Rounded)));
}

void TvekAnchors::AddAnchor(const QString& Text) {
    AddAnchor(Text, FLink.Engine() ? FLink.Engine()->CurY : 0);
}

TvekXMLItem* TvekAnchors::FindAnchor(const QString& Text) {
    TvekXMLItem* Node = Root();
    for (int I = Node->Count() - 1; I >= 0; --I)
        if (vekCompareText(Node->Items(I)->Prop(QStringLiteral("text")), Text) == 0) return Node->Items(I);
    return nullptr;
}

int TvekAnchors::GetAnchorPage(const QString& Text) {
    const TvekXMLItem* Item = FindAnchor(Text);
    // The stored page is 0-based, the result 1-based. A result of 1 can mean the first page or no
    // anchor; FindAnchor tells the two apart.
    return Item ? vekoutline_Int(Item, QStringLiteral("page"), 0, true) + 1 : 1;
}

int TvekAnchors::GetAnchorCurPosition() {
    return Root()->Count() - 1;
}

// The list is flat, so the whole tail after From moves, not one subtree as in the outline; From =
// -1, the mark of an empty list, moves it from the first anchor on. With From 1 and four anchors,
// tops 500 and 530 at index 2 and 3 and NewTop 40 give a correction of -460 and become 40 and 70.
void TvekAnchors::ShiftAnchors(int From, int NewTop, int PageShift) {
    TvekXMLItem* Node = Root();
    if (From + 1 < 0 || From + 1 >= Node->Count()) return;
    const int CorrY = NewTop - vekoutline_Int(Node->Items(From + 1), QStringLiteral("top"), 0);
    for (int I = From + 1; I < Node->Count(); ++I) {
        TvekXMLItem* Item = Node->Items(I);
        Item->SetProp(QStringLiteral("page"),
                      IntToStr(vekoutline_Int(Item, QStringLiteral("page"), 0) + PageShift));
        Item->SetProp(QStringLiteral("top"),
                      IntToStr(vekoutline_Int(Item, QStringLiteral("top"), 0) + CorrY));
    }
}

void TvekAnchors::CheckPages(int PageCount) {
    TvekXMLItem* Node = Root();
    for (int I = 0; I < Node->Count(); ++I)
        vekoutline_CheckPage(Node->Items(I), QStringLiteral("anchor"), PageCount);
}

// ----------------------------------------------------------------------------------- TvekLogicalPageNumbers

TvekXMLItem* TvekLogicalPageNumbers::Root() {
    return FLink.Node("logicalpagenumbers");
}

TvekXMLItem* TvekLogicalPageNumbers::CurPageItem() {
    const int Page = FLink.CurPage();
    TvekXMLItem* Node = Root();
    // An element's place in the node serves as the page index, so elements have to be added in
    // page order, one for each page.
    return Page >= 0 && Page < Node->Count() ? Node->Items(Page) : nullptr;
}

void TvekLogicalPageNumbers::IncLogicalPageNumber(bool FinalPass) {
    if (FinalPass) return;
    ++FLogicalPageN;
    Root()->Add(QStringLiteral("page"))->SetProp(QStringLiteral("n"), IntToStr(FLogicalPageN));
}

// Walks back from the current page. If pages 2, 3 and 4 hold n = 1, 2 and 3 and the current page
// is 4, FLogicalPageN is 3, and pages 4, 3 and 2 get t = 3 before the loop stops at n = 1.
void TvekLogicalPageNumbers::ResetLogicalPageNumber(bool FinalPass, int FirstPageIndex) {
    if (FinalPass) return;
    TvekXMLItem* Node = Root();
    for (int I = FLink.CurPage(); I > FirstPageIndex && I >= 0; --I) {
        if (I >= Node->Count()) continue;
        TvekXMLItem* Item = Node->Items(I);
        Item->SetProp(QStringLiteral("t"), IntToStr(FLogicalPageN));
        // Tested after the write, so that the group's first page gets its size too.
        if (Item->Prop(QStringLiteral("n")) == QLatin1String("1")) break;
    }
    FLogicalPageN = 0;
}

int TvekLogicalPageNumbers::GetLogicalPageNo() {
    const TvekXMLItem* Item = CurPageItem();
    if (!Item) return FLink.CurPage() - (FLink.PreviewPages ? FLink.PreviewPages->FirstPage : 0) + 1;
    // IncLogicalPageNumber writes n with each element, so an empty one counts as damage and is not
    // given a default, whereas t stays empty until the group closes.
    return vekoutline_Int(Item, QStringLiteral("n"), 0, true);
}

int TvekLogicalPageNumbers::GetLogicalTotalPages() {
    const TvekXMLItem* Item = CurPageItem();
    if (!Item)
        return (FLink.Engine() ? FLink.Engine()->TotalPages : 0) -
               (FLink.PreviewPages ? FLink.PreviewPages->FirstPage : 0);
    return vekoutline_Int(Item, QStringLiteral("t"), 0);
}

// ------------------------------------------------------------------------------------------- TvekDictionary

bool TvekDictionary::TvekDictionaryLess::operator()(const QString& A, const QString& B) const {
    return CompareTextAZ(A, B) < 0;
}

namespace {

// Has to fold the same letters as the comparison used by FNames; otherwise a number could look
// free in FNumbers although the alias exists. Letters outside a to z stay as they are.
QString vekoutline_FoldAZ(const QString& Text) {
    QString Result = Text;
    for (QChar& C : Result)
        if (C >= u'a' && C <= u'z') C = QChar(C.unicode() - u'a' + u'A');
    return Result;
}

} // namespace

void TvekDictionary::Add(const QString& Name, const QString& SourceName, TObject* Obj) {
    // Appended first, so that the new index is the size minus 1. This happens even when Name
    // exists; the old alias then goes on pointing at its earlier entry.
    FSourceNames.push_back({SourceName, Obj});
    if (FNames.emplace(Name, int(FSourceNames.size() - 1)).second) NoteNumber(Name);
}

// "Memo12" is noted as number 12 under the base "MEMO"; "Memo" and "Memo07" are passed over.
void TvekDictionary::NoteNumber(const QString& Name) {
    qsizetype Start = Name.size();
    while (Start > 0 && Name[Start - 1] >= u'0' && Name[Start - 1] <= u'9') --Start;
    // Only a number as CreateUniqueName writes it: no leading zero, within the integer range.
    if (Start == Name.size() || Name[Start] == u'0' || Name.size() - Start > 9) return;
    const int Number = Name.mid(Start).toInt();
    TvekTakenNumbers& Numbers = FNumbers[vekoutline_FoldAZ(Name.left(Start))];
    // With 1 and 3 taken FirstFree is 2; adding 2 moves it past 3 to 4.
    Numbers.Taken.insert(Number);
    while (Numbers.Taken.count(Numbers.FirstFree)) ++Numbers.FirstFree;
}

QString TvekDictionary::AddUnique(const QString& Base, const QString& SourceName, TObject* Obj) {
    const QString Name = CreateUniqueName(Base);
    Add(Name, SourceName, Obj);
    return Name;
}

QString TvekDictionary::CreateUniqueName(const QString& Base) const {
    // A base that ends in a digit makes names whose base part reads differently ("x1" + 1 is "x11"),
    // so those are looked up one by one.
    if (Base.isEmpty() || !(Base.back() >= u'0' && Base.back() <= u'9')) {
        const auto It = FNumbers.find(vekoutline_FoldAZ(Base));
        return Base + QString::number(It == FNumbers.end() ? 1 : It->second.FirstFree);
    }
    // NoteNumber files "x11" under the base "X" with number 11, so nothing can be read off for
    // "x1"; the loop asks FNames for x11, x12 and so on.
    int I = 1;
    while (FNames.count(Base + QString::number(I))) ++I;
    return Base + QString::number(I);
}

const TvekDictionary::TvekSourceName* TvekDictionary::Find(const QString& Name) const {
    const auto It = FNames.find(Name);
    // The pointer leads into a vector, so it holds only until the next Add or Clear.
    return It == FNames.end() ? nullptr : &FSourceNames[size_t(It->second)];
}

TObject* TvekDictionary::GetObject(const QString& Name) const {
    const TvekSourceName* Entry = Find(Name);
    return Entry ? Entry->Object : nullptr;
}

QString TvekDictionary::GetSourceName(const QString& Name) const {
    const TvekSourceName* Entry = Find(Name);
    return Entry ? Entry->Name : QString();
}

void TvekDictionary::Clear() {
    // FNames holds indexes into FSourceNames, and FNumbers describes the keys of FNames, so none
    // of the three may be emptied alone.
    FNames.clear();
    FNumbers.clear();
    FSourceNames.clear();
}

QStringList TvekDictionary::Names() const {
    QStringList Result;
    for (const auto& Entry : FNames) Result << Entry.first;
    return Result;
}

void TvekDictionary::SaveToXML(TvekXMLItem* Item) const {
    Item->Clear();
    for (const auto& Entry : FNames)
        Item->Add(Entry.first)->SetProp(QStringLiteral("name"), FSourceNames[size_t(Entry.second)].Name);
}

void TvekDictionary::LoadFromXML(
    TvekXMLItem* Item, int SourcePageCount,
    const std::function<TObject*(int SourcePage, const QString& ObjectName)>& FindObject) {
    Clear();
    try {
        for (int I = 0; I < Item->Count(); ++I) {
            const TvekXMLItem* Child = Item->Items(I);
            const QString SourceName = Child->Prop(QStringLiteral("name"));
            const qsizetype Dot = SourceName.indexOf(u'.');
            // "Page" has 4 characters, so the digits start at index 4. In "Page12.Memo1" the dot
            // is at 6, which gives the digits 12 and the object name Memo1; further dots would
            // stay part of the object name.
            const QString Digits = Dot > 4 ? SourceName.mid(4, Dot - 4) : QString();
            // With digits alone there can be no sign, so Page is not negative and the range check
            // below needs just the upper limit.
            const bool DigitsOnly =
                !Digits.isEmpty() &&
                std::all_of(Digits.begin(), Digits.end(), [](QChar C) { return C >= u'0' && C <= u'9'; });
            int Page = -1;
            if (!SourceName.startsWith(QLatin1String("Page")) || !DigitsOnly || !TryStrToInt(Digits, Page))
                throw EConvertError(QStringLiteral("The dictionary entry \"%1\" has no source name of the "
                                                   "form Page<number>.<name>: \"%2\"")
                                        .arg(Child->Name(), SourceName));
            if (Page >= SourcePageCount)
                throw EConvertError(QStringLiteral("The dictionary entry \"%1\" names source page %2 of %3")
                                        .arg(Child->Name())
                                        .arg(Page)
                                        .arg(SourcePageCount));
            const QString ObjectName = SourceName.mid(Dot + 1);
            Add(Child->Name(), SourceName, FindObject ? FindObject(Page, ObjectName) : nullptr);
        }
    } catch (...) {
        // Aliases added before the bad child are dropped, then the same exception goes on to the
        // caller.
        Clear();
        throw;
    }
}

} // namespace vekora
