#include "engine/vekPreviewPages.h"

#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/objects/vekViews.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/xml/vekXML.h"
#include "core/xml/vekXMLSerializer.h"
#include "engine/vekExportDriver.h"
#include "engine/vekPageDrawing.h"
#include "engine/vekPrintPages.h"
#include "rtl/Conversions.h"
#include <algorithm>
#include <cmath>
#include <exception>

namespace vekora {

namespace {
namespace vek_preview_pages {

// Bytes an XML item takes besides its texts, for the memory estimate.
constexpr qint64 ItemOverhead = qint64(sizeof(TvekXMLItem)) + 16;

// Number of the first pages that never leave memory.
constexpr int PagesKeptInMemory = 2;

bool SameText(const QString& A, const QString& B) {
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// A float attribute, or Default when it is missing.
double FloatProp(const TvekXMLItem* Item, const QString& Name, double Default) {
    const QString Value = Item->Prop(Name);
    return Value.isEmpty() ? Default : vekStrToFloat(Value);
}

bool IsPreviewVisible(const TvekComponent* Obj) {
    return Obj->vkComponentStyle().Contains(csPreviewVisible);
}

int RoundPixels(double Value) {
    return vekViewRound(Value);
}

} // namespace vek_preview_pages
} // namespace

using namespace vek_preview_pages;

TvekPreviewPages::TvekPreviewPages(TvekReport* AReport)
    : TvekCustomPreviewPages(AReport), FXMLDoc(std::make_unique<TvekXMLDocument>()),
      FSerializer(std::make_unique<TvekXMLSerializer>(nullptr)),
      FDictionary(std::make_unique<TvekDictionary>()), FAnchors(std::make_unique<TvekAnchors>()),
      FLogicalPageNumbers(std::make_unique<TvekLogicalPageNumbers>()),
      FPictureCache(std::make_unique<TvekPictureCache>()),
      FPageBitmapCache(std::make_unique<TvekPageBitmapCache>()) {
    FXMLDoc->Root()->SetName(QStringLiteral("preparedreport"));
    FAnchors->SetLink({this, FXMLDoc->Root()});
    FLogicalPageNumbers->SetLink({this, FXMLDoc->Root()});
    Outline = std::make_unique<TvekOutline>(this, FXMLDoc->Root());
    CurPage = -1;
}

TvekPreviewPages::~TvekPreviewPages() {
    ClearPageCache();
    ClearPageBitmapCache();
    ClearSourcePages();
}

// A root element carries no name of its own; a page's name goes with it.
void vekWritePageItem(TvekXMLSerializer& Serializer, TvekReportPage* Page, TvekXMLItem* Item) {
    Serializer.WriteRootComponent(Page, true, Item);
    Item->SetText(QStringLiteral("Name=\"") + vekStrToXML(Page->Name()) + u'"' + Item->Text());
}

void vekReadPageItem(TvekXMLSerializer& Serializer, TvekReportPage* Page, TvekXMLItem* Item) {
    Serializer.ReadRootComponent(Page, Item);
    Page->SetName(Item->Prop(QStringLiteral("Name")));
}

// --- plumbing -------------------------------------------------------------------------------------------

TvekOutline* TvekPreviewPages::GetOutline() const {
    return static_cast<TvekOutline*>(Outline.get());
}

TvekReportPage* TvekPreviewPages::SourcePage(int Index) const {
    if (Index < 0 || Index >= int(FSourcePages.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FSourcePages[size_t(Index)].get();
}

void TvekPreviewPages::SetFastPrintCanvas(TCanvas* Value) {
    if (Value != FFastPrintCanvas.get()) FFastPrintCanvas.reset(Value);
}

bool TvekPreviewPages::UsesFileCache() const {
    return Report != nullptr && Report->EngineOptions()->UseFileCache;
}

TvekXMLItem* TvekPreviewPages::PagesItem() {
    FPagesItem = FXMLDoc->Root()->FindItem(QStringLiteral("previewpages"));
    return FPagesItem;
}

TvekXMLItem* TvekPreviewPages::PageItem(int Index) {
    TvekXMLItem* Item = PagesItem()->Items(Index);
    if (!Item->Loaded()) {
        // A page a partial load left in the file was not checked with the rest of it: it joins the
        // document only once it is.
        TvekXMLItem Scratch;
        if (FAllowPartialLoading && FXMLDoc->ReadStoredItem(Item, &Scratch))
            CheckPageObjects(&Scratch, Index);
        FXMLDoc->LoadItem(Item);
    }
    return Item;
}

bool TvekPreviewPages::IsWholePageItem(const TvekXMLItem* Item) {
    // Asked for every band added: the length alone rules out the other pages ("page<n>").
    const QString& Name = Item->Name();
    return (Name.size() == 14 && SameText(Name, QStringLiteral("TvekReportPage"))) ||
           (Name.size() == 11 && SameText(Name, QStringLiteral("TvekDMPPage")));
}

int TvekPreviewPages::SourceIndexOf(const TvekXMLItem* Item) const {
    if (IsWholePageItem(Item)) return -1;
    const QString& Name = Item->Name();
    bool Ok = false;
    const int Index = Name.startsWith(QLatin1String("page")) ? Name.mid(4).toInt(&Ok) : 0;
    if (!Ok || Index < -1 || Index >= int(FSourcePages.size()))
        throw EConvertError(QStringLiteral("The prepared page \"%1\" names no source page").arg(Name));
    return Index;
}

TvekReportPage* TvekPreviewPages::NewPageOfClass(const QString& ClassName) const {
    TClass Class = FindClass(ClassName);
    if (Class != nullptr && Class->InheritsFrom(TvekReportPage::StaticClass()))
        return static_cast<TvekReportPage*>(Class->Create(nullptr));
    return new TvekReportPage(nullptr);
}

void TvekPreviewPages::MakePropText(TvekComponent* Copy) {
    FPropParts.remove(Copy);
    if (Copy->vkComponentStyle().Contains(csDefaultDiff)) {
        FPropText.insert(Copy, Copy->ClassName());
        return;
    }
    FSerializer->SetOwner(Copy->Page());
    FPropText.insert(Copy, FSerializer->WriteComponentStr(Copy));
    FSerializer->SetOwner(nullptr);
}

void TvekPreviewPages::ClearSourcePages() {
    FSourcePageTexts.clear();
    FSourcePages.clear();
    FPropText.clear();
    FPropParts.clear();
    FDictionary->Clear();
}

void TvekPreviewPages::ClearPageCache() {
    // Pages still referenced elsewhere live on with their holders.
    FPageCache.clear();
}

void TvekPreviewPages::ClearPageBitmapCache() {
    FPageBitmapCache->Clear();
}

TvekXMLItem* TvekPreviewPages::CurXMLPage() {
    const int Count = GetCount();
    if (CurPage < 0 || CurPage >= Count) return nullptr;
    return PageItem(CurPage);
}

TvekComponent* TvekPreviewPages::GetObject(const QString& Name) const {
    TObject* Obj = FDictionary->GetObject(Name);
    return Is<TvekComponent>(Obj) ? static_cast<TvekComponent*>(Obj) : nullptr;
}

// --- the base operations --------------------------------------------------------------------------------

int TvekPreviewPages::GetCount() {
    return PagesItem()->Count();
}

void TvekPreviewPages::Clear() {
    ClearPageCache();
    ClearPageBitmapCache();
    ClearSourcePages();
    FXMLDoc->Clear();
    FXMLDoc->Root()->SetName(QStringLiteral("preparedreport"));
    FPagesItem = nullptr;
    GetOutline()->ResetCurItem();
    FLogicalPageNumbers->SetLogicalPageN(0);
    FPictureCache->Clear();
    CurPage = -1;
    FXMLSize = 0;
    FAllowPartialLoading = false;
    FPagesReadOnce = false;
    FLastY = 0;
}

void TvekPreviewPages::Initialize() {
    // Copies kept from an earlier build point at objects that may be gone; this build announces its
    // pages anew.
    ForgetReportObjects();
    if (Report == nullptr) return;
    if (FPictureCache->SegmentCount() == 0)
        FPictureCache->SetUseFileCache(Report->PreviewOptions()->PictureCacheInFile);
    Report->InternalOnProgressStart(ptRunning);
}

void TvekPreviewPages::AddSourcePage(TvekReportPage* Page) {
    if (Page == nullptr) return;
    struct TWalked {
        TvekComponent* Source;
        TvekComponent* Copy;
    };
    std::vector<TWalked> Walked;
    std::unique_ptr<TvekReportPage> PageCopy(NewPageOfClass(Page->ClassName()));
    PageCopy->Assign(Page);
    PageCopy->SetName(Page->Name());

    std::function<void(TvekComponent*, TvekComponent*)> Walk = [&](TvekComponent* Source,
                                                                   TvekComponent* CopyParent) {
        for (TvekComponent* Child : Source->Objects()) {
            if (!IsPreviewVisible(Child)) {
                Walked.push_back({Child, nullptr});
                continue;
            }
            auto* Copy = static_cast<TvekComponent*>(Child->ClassType()->Create(CopyParent));
            Copy->SetParent(CopyParent);
            // The image of a design picture stays out of the copy; printed pictures go to the cache.
            auto* Picture = dynamic_cast<TvekPictureView*>(Child);
            const bool Stored = Picture != nullptr && Picture->FIsPictureStored;
            if (Picture != nullptr) Picture->FIsPictureStored = false;
            try {
                Copy->Assign(Child);
            } catch (...) {
                if (Picture != nullptr) Picture->FIsPictureStored = Stored;
                throw;
            }
            if (Picture != nullptr) Picture->FIsPictureStored = Stored;
            Copy->SetName(Child->Name());
            Walked.push_back({Child, Copy});
            Walk(Child, Copy);
        }
    };
    Walk(Page, PageCopy.get());

    PageCopy->FOriginalComponent = Page;
    const int SourceIndex = int(FSourcePages.size());
    FSourcePages.push_back(std::move(PageCopy));

    for (const TWalked& W : Walked) {
        if (W.Copy == nullptr) {
            W.Source->AddSourceObjects();
            continue;
        }
        W.Source->FOriginalComponent = W.Copy;
        W.Copy->FOriginalComponent = W.Source;
        const QString Base =
            W.Copy->IsKind(okBand) ? QStringLiteral("b") : W.Copy->BaseName().left(1).toLower();
        const QString Alias = FDictionary->AddUnique(
            Base, QStringLiteral("Page%1.%2").arg(SourceIndex).arg(W.Copy->Name()), W.Copy);
        if (W.Copy->IsKind(okTextObject))
            if (auto* View = dynamic_cast<TvekView*>(W.Copy)) {
                View->SetDataSet(nullptr);
                View->SetDataField(QString());
            }
        MakePropText(W.Copy);
        W.Source->FAliasName = Alias;
        W.Copy->FAliasName = Alias;
    }
}

void TvekPreviewPages::AddToSourcePage(TvekComponent* Obj) {
    if (Obj == nullptr || FSourcePages.empty()) return;
    const int SourceIndex = int(FSourcePages.size()) - 1;
    TvekReportPage* Last = FSourcePages.back().get();
    auto* Copy = static_cast<TvekComponent*>(Obj->ClassType()->Create(Last));
    Copy->SetParent(Last);
    Copy->Assign(Obj);
    Copy->CreateUniqueName();
    const QString Alias =
        FDictionary->AddUnique(Copy->BaseName().left(1).toLower(),
                               QStringLiteral("Page%1.%2").arg(SourceIndex).arg(Copy->Name()), Copy);
    MakePropText(Copy);
    Obj->FOriginalComponent = Copy;
    Obj->FAliasName = Alias;
    Copy->FAliasName = Alias;
}

void TvekPreviewPages::SwapOutPages() {
    TvekXMLItem* Pages = PagesItem();
    // The page just finished goes too; the one the engine starts next stays.
    for (int I = Pages->Count() - 1; I >= 0; --I) {
        TvekXMLItem* Item = Pages->Items(I);
        if (!Item->Loaded()) break;
        FXMLDoc->UnloadItem(Item);
    }
    FXMLSize = 0;
}

void TvekPreviewPages::AddPage(TvekReportPage* Page) {
    TvekXMLItem* Pages = PagesItem();
    if (UsesFileCache() && FXMLSize > qint64(Report->EngineOptions()->MaxMemSize) * 1024 * 1024)
        SwapOutPages();
    ++CurPage;
    if (CurPage < Pages->Count() && AddPageAction != apAdd) return; // the engine writes over that page
    int SourceIndex = -1;
    for (size_t I = 0; I < FSourcePages.size(); ++I)
        if (FSourcePages[I]->FOriginalComponent == Page) {
            SourceIndex = int(I);
            break;
        }
    TvekXMLItem* Item = Pages->Add(QStringLiteral("page") + QString::number(SourceIndex));
    if (Pages->Count() > PagesKeptInMemory) Item->SetUnloadable(true);
    AddPageAction = apWriteOver;
    CurPage = Pages->Count() - 1;
    if (Report != nullptr) Report->InternalOnProgress(ptRunning, CurPage + 1);
    IncLogicalPageNumber();
}

bool TvekPreviewPages::FirstOfTwoPasses() const {
    return Engine != nullptr && Report != nullptr && Report->EngineOptions()->DoublePass &&
           !Engine->FinalPass;
}

void TvekPreviewPages::DoAddObject(TvekComponent* Obj, TvekXMLItem* Parent, bool ClassNamed, bool Children) {
    if (!Obj->Visible() || !IsPreviewVisible(Obj)) return;
    TvekComponent* Copy = Obj->FOriginalComponent;
    QString Name;
    QString Text;
    if (!ClassNamed && Copy != nullptr && !Obj->FAliasName.isEmpty()) {
        Name = Obj->FAliasName;
        if (FirstOfTwoPasses())
            Text = Obj->InternalDiff(Copy);
        else if (Obj->vkComponentStyle().Contains(csDefaultDiff))
            Text = Obj->AllDiff(Copy);
        else
            Text = Obj->Diff(Copy);
    } else {
        Name = Obj->ClassName();
        Text = Obj->AllDiff(nullptr);
    }
    if (Text.startsWith(u' ')) Text.remove(0, 1);
    TvekXMLItem* Item = Parent->Add(Name);
    Item->SetText(Text);
    FXMLSize += Name.size() + Text.size() + ItemOverhead;
    if (Children)
        for (TvekComponent* Child : Obj->Objects()) DoAddObject(Child, Item, ClassNamed, true);
}

void TvekPreviewPages::AddObject(TvekComponent* Obj) {
    if (Obj == nullptr) return;
    TvekXMLItem* Page = CurXMLPage();
    if (Page == nullptr) return;
    // The first of two passes only counts and places the pages, which the second builds again: what
    // it reads back of a page (where the page's bands end, the bands that move to the next page) is the
    // bands' own, so their objects are left out.
    DoAddObject(Obj, Page, IsWholePageItem(Page), !FirstOfTwoPasses() || !Obj->IsKind(okBand));
}

void TvekPreviewPages::BeginPass() {
    const int Count = GetCount();
    FFirstPageIndex = Count - 1;
    if (Count > 0) {
        FFirstObjectIndex = PageItem(FFirstPageIndex)->Count();
        FFirstOutlineIndex = GetOutline()->Root()->Count();
    }
    ResetLogicalPageNumber();
}

void TvekPreviewPages::ClearFirstPassPages() {
    ClearPageCache();
    ClearPageBitmapCache();
    TvekXMLItem* Root = FXMLDoc->Root();
    // The first pass's pages are read no more: what they took of the temporary file goes back.
    TvekXMLItem* Pages = PagesItem();
    for (int I = std::max(FFirstPageIndex + 1, 0); I < Pages->Count(); ++I)
        FXMLDoc->GiveBackStoredItem(Pages->Items(I));
    if (FFirstPageIndex == -1) {
        for (int I = 0; I < Root->Count(); ++I) {
            TvekXMLItem* Node = Root->Items(I);
            if (SameText(Node->Name(), QStringLiteral("anchors")) ||
                SameText(Node->Name(), QStringLiteral("logicalpagenumbers")))
                continue;
            Node->Clear();
        }
    } else {
        if (FFirstPageIndex < Pages->Count()) {
            TvekXMLItem* First = PageItem(FFirstPageIndex);
            while (First->Count() > FFirstObjectIndex) delete First->Items(First->Count() - 1);
        }
        while (Pages->Count() > FFirstPageIndex + 1) delete Pages->Items(Pages->Count() - 1);
        TvekXMLItem* OutlineRoot = GetOutline()->Root();
        while (OutlineRoot->Count() > FFirstOutlineIndex) delete OutlineRoot->Items(OutlineRoot->Count() - 1);
    }
    GetOutline()->ResetCurItem();
    ResetLogicalPageNumber();
    CurPage = FFirstPageIndex;
    FXMLSize = 0;
}

void TvekPreviewPages::CutObjects(int Position) {
    TvekXMLItem* Page = CurXMLPage();
    if (Page == nullptr) return;
    Position = std::max(Position, 0);
    TvekXMLItem* Cut = FXMLDoc->Root()->FindItem(QStringLiteral("cutted"));
    while (Page->Count() > Position) Cut->AddItem(Page->Items(Position));
}

void TvekPreviewPages::PasteObjects(double X, double Y) {
    TvekXMLItem* Root = FXMLDoc->Root();
    const int CutIndex = Root->Find(QStringLiteral("cutted"));
    if (CutIndex < 0) return;
    TvekXMLItem* Cut = Root->Items(CutIndex);
    TvekXMLItem* Page = CurXMLPage();
    if (Cut->Count() == 0 || Page == nullptr) return;
    const double DX = X - FloatProp(Cut->Items(0), QStringLiteral("l"), 0);
    const double DY = Y - FloatProp(Cut->Items(0), QStringLiteral("t"), 0);
    while (Cut->Count() > 0) {
        TvekXMLItem* Item = Cut->Items(0);
        Item->SetProp(QStringLiteral("l"), FloatToStr(FloatProp(Item, QStringLiteral("l"), 0) + DX));
        Item->SetProp(QStringLiteral("t"), FloatToStr(FloatProp(Item, QStringLiteral("t"), 0) + DY));
        Page->AddItem(Item);
    }
    delete Cut;
}

void TvekPreviewPages::ForgetReportObjects() {
    for (const auto& Page : FSourcePages) {
        Page->FOriginalComponent = nullptr;
        for (TvekComponent* Obj : Page->AllObjects()) Obj->FOriginalComponent = nullptr;
    }
}

void TvekPreviewPages::Finish() {
    FLastY = 0;
    ClearPageCache();
    ClearPageBitmapCache();
    // The report's objects may be freed now; the copies must not point at them.
    ForgetReportObjects();
    if (Report != nullptr) Report->InternalOnProgressStop(ptRunning);
}

void TvekPreviewPages::IncLogicalPageNumber() {
    FLogicalPageNumbers->IncLogicalPageNumber(Engine != nullptr && Report != nullptr &&
                                              Report->EngineOptions()->DoublePass && Engine->FinalPass);
}

void TvekPreviewPages::ResetLogicalPageNumber() {
    FLogicalPageNumbers->ResetLogicalPageNumber(Engine != nullptr && Report != nullptr &&
                                                    Report->EngineOptions()->DoublePass && Engine->FinalPass,
                                                FFirstPageIndex);
}

int TvekPreviewPages::GetLogicalPageNo() {
    return FLogicalPageNumbers->GetLogicalPageNo();
}

int TvekPreviewPages::GetLogicalTotalPages() {
    return FLogicalPageNumbers->GetLogicalTotalPages();
}

void TvekPreviewPages::AddAnchor(const QString& Text) {
    FAnchors->AddAnchor(Text);
}

TvekXMLItem* TvekPreviewPages::FindAnchor(const QString& Text) {
    return FAnchors->FindAnchor(Text);
}

int TvekPreviewPages::GetAnchorPage(const QString& Text) {
    return FAnchors->GetAnchorPage(Text);
}

int TvekPreviewPages::GetAnchorCurPosition() {
    return FAnchors->GetAnchorCurPosition();
}

void TvekPreviewPages::ShiftAnchors(int From, int NewTop, int PageShift) {
    FAnchors->ShiftAnchors(From, NewTop, PageShift);
}

void TvekPreviewPages::AddPicture(TvekPictureView* Picture) {
    if (Picture == nullptr) return;
    Picture->FImageIndex = FPictureCache->AddPicture(Picture->Picture());
}

bool TvekPreviewPages::BandExists(TvekBand* Band) {
    TvekXMLItem* Page = CurXMLPage();
    if (Page == nullptr || Band == nullptr) return false;
    const bool PageFooter = Is<TvekPageFooter>(Band);
    const bool ColumnFooter = Is<TvekColumnFooter>(Band);
    // A page stored whole (an endless page given its size) names its objects by their class.
    if (IsWholePageItem(Page)) {
        for (int I = 0; I < Page->Count(); ++I) {
            const TClass Class = FindClass(Page->Items(I)->Name());
            if (Class != nullptr && ((PageFooter && Class->InheritsFrom(TvekPageFooter::StaticClass())) ||
                                     (ColumnFooter && Class->InheritsFrom(TvekColumnFooter::StaticClass()))))
                return true;
        }
        return false;
    }
    // The bands of a page repeat a few names: the object of the last name is kept for the next item.
    const QString* LastName = nullptr;
    TvekComponent* Obj = nullptr;
    for (int I = 0; I < Page->Count(); ++I) {
        const QString& Name = Page->Items(I)->Name();
        if (LastName == nullptr || !(Name.isSharedWith(*LastName) || Name == *LastName)) {
            Obj = GetObject(Name);
            LastName = &Name;
        }
        if (Obj == nullptr) continue;
        if (Obj->FOriginalComponent == Band) return true;
        if ((PageFooter && Is<TvekPageFooter>(Obj)) || (ColumnFooter && Is<TvekColumnFooter>(Obj)))
            return true;
    }
    return false;
}

int TvekPreviewPages::GetCurPosition() {
    TvekXMLItem* Page = CurXMLPage();
    return Page != nullptr ? Page->Count() : 0;
}

double TvekPreviewPages::GetLastY(double ColumnPosition) {
    double Result = 0;
    if (TvekXMLItem* Page = CurXMLPage()) {
        // On a page stored whole (an endless page given its size) the items name their class and hold
        // the positions under their property names: a page that goes on below it finds its bands so.
        const bool Whole = IsWholePageItem(Page);
        const QString L = Whole ? QStringLiteral("Left") : QStringLiteral("l");
        const QString T = Whole ? QStringLiteral("Top") : QStringLiteral("t");
        const QString H = Whole ? QStringLiteral("Height") : QStringLiteral("h");
        for (int I = 0; I < Page->Count(); ++I) {
            TvekXMLItem* Item = Page->Items(I);
            TvekComponent* Band = Whole ? nullptr : GetObject(Item->Name());
            const TClass Class = Whole             ? FindClass(Item->Name())
                                 : Band != nullptr ? Band->ClassType()
                                                   : nullptr;
            if (Class == nullptr || !Class->InheritsFrom(TvekBand::StaticClass()) ||
                Class->InheritsFrom(TvekPageFooter::StaticClass()) ||
                Class->InheritsFrom(TvekOverlay::StaticClass()))
                continue;
            const double Left = FloatProp(Item, L, Band != nullptr ? Band->Left() : 0);
            if (ColumnPosition != 0 && std::fabs(ColumnPosition - Left) >= 0.001 &&
                !Class->InheritsFrom(TvekPageHeader::StaticClass()) &&
                !Class->InheritsFrom(TvekReportTitle::StaticClass()))
                continue;
            const double Bottom = FloatProp(Item, T, Band != nullptr ? Band->Top() : 0) +
                                  FloatProp(Item, H, Band != nullptr ? Band->Height() : 0);
            Result = std::max(Result, Bottom);
        }
    }
    if (Result == 0 && FLastY != 0) Result = FLastY;
    return Result;
}

// --- rebuilding pages -----------------------------------------------------------------------------------

void TvekPreviewPages::FindCopy(const QString& Alias, TvekComponent*& Copy, const TvekXMLObjectText*& Parts) {
    // A page's objects of the same copy are found without looking the name up again.
    if (const TvekAliasHit* Hit = FAliasHits.Find(Alias)) {
        Copy = Hit->Copy;
        Parts = Hit->Parts;
        return;
    }
    Copy = GetObject(Alias);
    Parts = nullptr;
    if (Copy != nullptr) {
        // The copy's text is the same for each of its objects on every page: split once.
        auto It = FPropParts.find(Copy);
        if (It == FPropParts.end()) {
            It = FPropParts.insert(
                Copy, TvekXMLSerializer::PrepareComponentStr(FPropText.value(Copy, Copy->ClassName())));
            // The insertion may have moved the texts the hits point at.
            FAliasHits.Clear();
        }
        Parts = &It.value();
    }
    if (FAliasNames != nullptr) FAliasNames->push_back(Alias);
    FAliasHits.Add(Alias, {Copy, Parts});
}

TvekComponent* TvekPreviewPages::ReadPageObject(const QString& Name, const QString& Text,
                                                TvekComponent* Parent, TvekComponent* Owner, bool Whole) {
    TvekComponent* Copy = nullptr;
    const TvekXMLObjectText* Parts = nullptr;
    if (!Whole) FindCopy(Name, Copy, Parts);
    TvekComponent* Obj = nullptr;
    if (Copy != nullptr) {
        Obj = FSerializer->ReadComponentStr(Owner, *Parts, Text, Parent);
    } else {
        Obj = FSerializer->ReadComponentStr(Owner, Name + u' ' + Text);
    }
    if (Obj == nullptr) return nullptr;
    Obj->SetParent(Parent);
    if (Copy != nullptr) {
        Obj->SetName(Copy->Name());
        Obj->FAliasName = Name;
    }
    if (auto* Picture = Is<TvekPictureView>(Obj) ? static_cast<TvekPictureView*>(Obj) : nullptr)
        if (Picture->Picture()->IsEmpty()) {
            // A stored picture that does not decode is drawn empty; the report hears of it.
            try {
                FPictureCache->GetPicture(Picture->FImageIndex, Picture->Picture());
            } catch (const Exception& E) {
                Picture->Picture()->Clear();
                RebuildError(Picture->Name() + QStringLiteral(": ") + E.Message());
            }
        }
    return Obj;
}

void TvekPreviewPages::DoObjects(TvekXMLItem* Item, TvekComponent* Parent, TvekComponent* Owner) {
    const bool Whole = Parent == Owner && IsWholePageItem(Item);
    // One more: an object read whole sits in the page for a moment before it goes to its parent.
    if (Item->Count() > 0) Parent->ReserveObjects(size_t(Item->Count()) + 1);
    for (int I = 0; I < Item->Count(); ++I) {
        TvekXMLItem* Child = Item->Items(I);
        if (TvekComponent* Obj = ReadPageObject(Child->Name(), Child->Text(), Parent, Owner, Whole))
            DoObjects(Child, Obj, Owner);
    }
}

namespace {

// Builds a stored page's objects as the reader passes its elements: the parent of each depth is the
// object last made one level up; the elements below an object that could not be made are passed over.
// What building raises waits for the end of the reading, so a damaged file reports its damage first,
// as when it is read whole before anything is built.
class TvekStoredPageObjects : public TvekXMLVisitor {
public:
    using TRead = std::function<TvekComponent*(const QString&, const QString&, TvekComponent*)>;
    TvekStoredPageObjects(TvekComponent* Page, TRead Read) : FRead(std::move(Read)) {
        FParents.push_back(Page);
    }
    void Element(int Depth, const QString& Name, const QString& Text) override {
        if (FRaised) return;
        FParents.resize(size_t(Depth) + 1);
        TvekComponent* Parent = FParents.back();
        try {
            FParents.push_back(Parent != nullptr ? FRead(Name, Text, Parent) : nullptr);
        } catch (...) {
            FRaised = std::current_exception();
        }
    }
    void RaiseWhatBuildingRaised() const {
        if (FRaised) std::rethrow_exception(FRaised);
    }

private:
    TRead FRead;
    std::vector<TvekComponent*> FParents;
    std::exception_ptr FRaised;
};

} // namespace

void TvekPreviewPages::ReadStoredObjects(const TvekXMLItem* Item, TvekComponent* Page) {
    // The copies found are known by the address of their names: the reader's names are kept alive
    // until the page is built, as the items of a page read whole keep theirs. What the page lacks is
    // told once the file has read well.
    std::vector<QString> Names;
    QStringList Errors;
    FAliasNames = &Names;
    FHeldErrors = &Errors;
    struct TBack {
        TvekPreviewPages* Store;
        ~TBack() {
            Store->FAliasNames = nullptr;
            Store->FHeldErrors = nullptr;
        }
    } Back{this};
    TvekStoredPageObjects Objects(
        Page, [this, Page](const QString& Name, const QString& Text, TvekComponent* Parent) {
            return ReadPageObject(Name, Text, Parent, Page, false);
        });
    FXMLDoc->VisitStoredItem(Item, Objects);
    Objects.RaiseWhatBuildingRaised();
    FHeldErrors = nullptr;
    for (const QString& Message : Errors) RebuildError(Message);
}

void TvekPreviewPages::AssignSourcePage(TvekReportPage* Page, TvekReportPage* Source) {
    // As Assign, which writes the copy out to read it back: written once, the text serves every page
    // of the copy. While a build runs the copy is written each time.
    if (Engine != nullptr && Engine->Running) {
        Page->Assign(Source);
        return;
    }
    auto It = FSourcePageTexts.constFind(Source);
    if (It == FSourcePageTexts.constEnd()) {
        TMemoryStream Stream;
        Source->SaveToStream(&Stream, false, true);
        Stream.SetPosition(0);
        auto Text = std::make_shared<TvekSourcePageText>();
        Text->Document.LoadFromStream(&Stream, false);
        // Split once: every page of the copy sets the same attributes.
        const TvekXMLItem* Root = Text->Document.Root();
        Text->Parts = TvekXMLSerializer::PrepareComponentStr(Root->Name() + u' ' + Root->Text());
        It = FSourcePageTexts.insert(Source, std::move(Text));
    }
    // As LoadFromStream of the text, which is read once: a rebuilt page belongs to no report, so there
    // is no report to hear of the reading. Held: the reading must not lose the text it reads.
    const std::shared_ptr<TvekSourcePageText> Text = It.value();
    Page->Clear();
    TvekXMLSerializer Serializer(nullptr);
    Serializer.SetOldFormat(Text->Document.OldVersion());
    Serializer.ReadRootComponent(Page, Text->Document.Root(), Text->Parts);
}

TvekPageRef TvekPreviewPages::RebuildPage(int Index) {
    // A page on disk stays there: rebuilding only reads it, so it costs no memory once rebuilt and is
    // not written to the temporary file again. A page of source copies is read straight into its
    // objects; one stored whole, or one of a partially loaded file that must be checked first, is read
    // into a scratch item.
    TvekXMLItem* Item = PagesItem()->Items(Index);
    const bool Streamed = !FAllowPartialLoading && !Item->Loaded() && !IsWholePageItem(Item);
    TvekXMLItem Scratch;
    if (Streamed) {
        // Read below.
    } else if (FXMLDoc->ReadStoredItem(Item, &Scratch)) {
        Item = &Scratch;
        if (FAllowPartialLoading) CheckPageObjects(Item, Index);
    } else if (!Item->Loaded()) {
        Item = PageItem(Index);
    }
    FSerializer->SetOldFormat(FXMLDoc->OldVersion());
    FSerializer->SetOwner(nullptr);
    FSerializer->Errors()->Clear();
    TvekPageRef Page;
    if (IsWholePageItem(Item)) {
        Page.reset(NewPageOfClass(Item->Name()));
        vekReadPageItem(*FSerializer, Page.get(), Item);
    } else {
        const int SourceIndex = SourceIndexOf(Item);
        if (SourceIndex >= 0) {
            TvekReportPage* Source = FSourcePages[size_t(SourceIndex)].get();
            Page.reset(NewPageOfClass(Source->ClassName()));
            AssignSourcePage(Page.get(), Source);
            Page->SetName(Source->Name());
        } else {
            Page.reset(new TvekReportPage(nullptr));
        }
        // The names' strings are only known alive while this page's items are.
        FAliasHits.Clear();
        if (Streamed)
            ReadStoredObjects(Item, Page.get());
        else
            DoObjects(Item, Page.get(), Page.get());
        FAliasHits.Clear();
    }
    FSerializer->SetOwner(nullptr);
    // What a stored page asked for and did not get (a size out of bounds, say) the report hears of.
    for (int I = 0; I < FSerializer->Errors()->Count(); ++I) RebuildError(FSerializer->Errors()->Strings(I));
    Page->AlignChildren();
    return Page;
}

void TvekPreviewPages::CachePage(int Index, const TvekPageRef& Page) {
    FPageCache.erase(std::remove_if(FPageCache.begin(), FPageCache.end(),
                                    [Index](const TvekCachedPage& C) { return C.Index == Index; }),
                     FPageCache.end());
    FPageCache.insert(FPageCache.begin(), {Index, Page});
    const int Limit = Report != nullptr ? Report->PreviewOptions()->PagesInCache : 1;
    if (int(FPageCache.size()) > 1 && int(FPageCache.size()) > Limit) {
        const int Oldest = FPageCache.back().Index;
        FPageCache.pop_back();
        if (UsesFileCache() && Oldest < GetCount()) {
            TvekXMLItem* Item = PagesItem()->Items(Oldest);
            if (Item->Unloadable()) FXMLDoc->UnloadItem(Item);
        }
    }
}

TvekPageRef TvekPreviewPages::GetPageRef(int Index) {
    const int Count = GetCount();
    if (Count == 0 || Index < 0 || Index >= Count) return nullptr;
    const bool Running = Engine != nullptr && Engine->Running;
    if (!Running)
        for (size_t I = 0; I < FPageCache.size(); ++I)
            if (FPageCache[I].Index == Index) {
                std::swap(FPageCache[0], FPageCache[I]);
                return FPageCache[0].Page;
            }
    TvekPageRef Page = RebuildPage(Index);
    CachePage(Index, Page);
    return Page;
}

void TvekPreviewPages::RebuildError(const QString& Message) {
    if (FHeldErrors != nullptr)
        FHeldErrors->append(Message);
    else if (FApartErrors != nullptr)
        FApartErrors->append(Message);
    else if (Report != nullptr)
        Report->Errors()->Add(Message);
}

TvekPageRef TvekPreviewPages::RebuildApart(int Index, QStringList& Errors) {
    if (Index < 0 || Index >= GetCount()) return nullptr;
    FApartErrors = &Errors;
    struct TBack {
        QStringList*& Errors;
        ~TBack() { Errors = nullptr; }
    } Back{FApartErrors};
    return RebuildPage(Index);
}

TvekReportPage* TvekPreviewPages::GetPage(int Index) {
    return GetPageRef(Index).get();
}

QPoint TvekPreviewPages::GetPageSize(int Index) {
    const int Count = GetCount();
    if (Count == 0 || Index < 0 || Index >= Count) return QPoint(0, 0);
    // The name is read without loading a swapped-out page.
    const int SourceIndex = SourceIndexOf(PagesItem()->Items(Index));
    if (SourceIndex >= 0) {
        TvekReportPage* Source = FSourcePages[size_t(SourceIndex)].get();
        return QPoint(RoundPixels(Source->Width()), RoundPixels(Source->Height()));
    }
    const TvekPageRef Page = GetPageRef(Index);
    return QPoint(RoundPixels(Page->Width()), RoundPixels(Page->Height()));
}

void TvekPreviewPages::UpdatePageDimensions(TvekReportPage* Page, double Width, double Height) {
    if (FSourcePages.empty()) return;
    TvekReportPage* Source = FSourcePages.back().get();
    for (const auto& P : FSourcePages)
        if (P->FOriginalComponent == Page) {
            Source = P.get();
            break;
        }
    // Rebuilt pages and saved files take their size from the copy itself.
    Source->SetSizeAndDimensions(vekCustomPaperSize, Width / vk01cm, Height / vk01cm);
    FSourcePageTexts.remove(Source);
    ClearPageCache();
}

// --- changing built pages -------------------------------------------------------------------------------

void TvekPreviewPages::WritePageWhole(TvekXMLItem* Item, TvekReportPage* Page) {
    // Cleared while not unloadable, so the item stays loaded.
    Item->SetUnloadable(false);
    Item->Clear();
    FSerializer->SetOwner(nullptr);
    vekWritePageItem(*FSerializer, Page, Item);
    FSerializer->SetOwner(nullptr);
}

void TvekPreviewPages::AddEmptyPage(int Index) {
    TvekXMLItem* Pages = PagesItem();
    if (Pages->Count() == 0) return;
    const QString Name = Pages->Items(Index)->Name();
    auto* Item = new TvekXMLItem();
    Item->SetName(Name);
    Pages->InsertItem(Index, Item);
    ClearPageCache();
    ClearPageBitmapCache();
}

void TvekPreviewPages::DeletePage(int Index) {
    TvekXMLItem* Pages = PagesItem();
    if (Pages->Count() < 2) return;
    FXMLDoc->GiveBackStoredItem(Pages->Items(Index));
    delete Pages->Items(Index);
    ClearPageCache();
    ClearPageBitmapCache();
}

void TvekPreviewPages::ModifyPage(int Index, TvekReportPage* Page) {
    if (Page == nullptr) return;
    TvekXMLItem* Item = PagesItem()->Items(Index);
    WritePageWhole(Item, Page);
    ClearPageCache();
    ClearPageBitmapCache();
}

void TvekPreviewPages::AddFrom(TvekReport* AReport) {
    if (AReport == nullptr || AReport->PreviewPages() == nullptr) return;
    TvekCustomPreviewPages* Other = AReport->PreviewPages();
    auto* OtherStore = dynamic_cast<TvekPreviewPages*>(Other);
    const int First = GetCount();
    const int OtherCount = Other->Count();
    for (int I = 0; I < OtherCount; ++I) {
        TvekPageRef Held = OtherStore != nullptr ? OtherStore->GetPageRef(I) : nullptr;
        TvekReportPage* Page = Held ? Held.get() : Other->GetPage(I);
        if (Page == nullptr) continue;
        WritePageWhole(PagesItem()->Add(), Page);
    }
    if (OtherStore != nullptr && OtherStore != this) {
        TvekXMLItem* From = OtherStore->Anchors()->Root();
        TvekXMLItem* To = FAnchors->Root();
        for (int I = 0; I < From->Count(); ++I) {
            TvekXMLItem* A = From->Items(I);
            TvekXMLItem* Copy = To->Add(A->Name());
            Copy->SetText(A->Text());
            Copy->SetProp(QStringLiteral("page"),
                          QString::number(StrToInt(A->Prop(QStringLiteral("page"))) + First));
        }
    }
    if (Other->Outline && Other != this) {
        TvekCustomOutline* Src = Other->Outline.get();
        TvekCustomOutline* Dst = Outline.get();
        Src->LevelRoot();
        Dst->LevelRoot();
        std::function<void()> CopyLevel = [&]() {
            const int N = Src->Count();
            for (int I = 0; I < N; ++I) {
                QString Text;
                int Page = 0, Top = 0;
                Src->GetItem(I, Text, Page, Top);
                CurPage = First + Page;
                Dst->AddItem(Text, Top);
                Src->LevelDown(I);
                CopyLevel();
                Src->LevelUp();
                Dst->LevelUp();
            }
        };
        CopyLevel();
    }
    if (OtherCount > 0) {
        Other->CurPage = OtherCount - 1;
        FLastY = Other->GetLastY(0);
        Other->CurPage = -1;
    }
    // A build that goes on appends after the taken pages instead of writing over one of them.
    CurPage = GetCount() - 1;
    ClearPageCache();
    ClearPageBitmapCache();
}

// --- forwarded to drawing, export and printing -----------------------------------------------------------

void TvekPreviewPages::DrawPage(int Index, TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX,
                                double OffsetY, const QRectF& ClipRect) {
    vekDrawPreviewPage(*this, *FPageBitmapCache, Index, Canvas, ScaleX, ScaleY, OffsetX, OffsetY, ClipRect);
}

void TvekPreviewPages::ObjectOver(int Index, int X, int Y, TMouseButton Button, TShiftState Shift,
                                  double Scale, double OffsetX, double OffsetY, bool Click, TCursor& Cursor,
                                  bool DBClick) {
    vekPreviewObjectOver(*this, Index, X, Y, Button, Shift, Scale, OffsetX, OffsetY, Click, Cursor, DBClick,
                         FAnchors.get());
}

bool TvekPreviewPages::Print() {
    return vekPrintPreviewPages(*this);
}

bool TvekPreviewPages::Export(TComponent* Filter) {
    auto* ExportFilter = dynamic_cast<TvekCustomExportFilter*>(Filter);
    if (ExportFilter == nullptr) return false;
    TvekExportStoreLinks Links;
    Links.FastPrintCanvas = FFastPrintCanvas.get();
    Links.ClearPageCache = [this] { ClearPageCache(); };
    Links.PageRef = [this](int Index) { return GetPageRef(Index); };
    Links.RebuildApart = [this](int Index, QStringList& Errors) { return RebuildApart(Index, Errors); };
    if (FPagesReadOnce)
        Links.PageExported = [this](int Index) {
            if (Index < GetCount()) FXMLDoc->GiveBackStoredItem(PagesItem()->Items(Index));
        };
    return vekExportPreviewPages(*this, ExportFilter, Links);
}

} // namespace vekora
