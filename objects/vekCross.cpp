// The cross-tab object: properties, the seven lists of template memos, their names and stored form,
// styles, and the two kinds of cross-tab (filled by a script or from a dataset).

#include "objects/vekCross.h"
#include "core/data/vekDataSets.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "core/report/vekStyles.h"
#include "core/xml/vekXML.h"
#include "core/xml/vekXMLSerializer.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "script/runtime/tl_iinterpreter.h"
#include <algorithm>

namespace vekora {

namespace {

const TvekFrameTypes CrossAllSides{ftLeft, ftRight, ftTop, ftBottom};

// Level counts index the per-level arrays of CROSS_DIM_SIZE entries, so every level setter passes
// through here: 40 becomes 32 and -1 becomes 0.
int ClampLevels(int Value) {
    return std::clamp(Value, 0, CROSS_DIM_SIZE);
}

// A single level gets the bare stem, several get numbers from 1: "Row" with a count of 3 gives
// Row1, Row2, Row3. A count of 0 leaves the list empty.
void FillFieldNames(TStringList* List, const QString& Stem, int Count) {
    List->Clear();
    if (Count == 1)
        List->Add(Stem);
    else
        for (int I = 1; I <= Count; ++I) List->Add(Stem + QString::number(I));
}

// Declared early because the constructor passes it to GrowList; the body stands with the other
// setup functions below.
void SetupCornerMemo(TvekCustomMemoView* M, int);

} // namespace

// --- construction and properties ------------------------------------------------------------------------

TvekCustomCrossView::TvekCustomCrossView(TComponent* AOwner)
    : TvekView(AOwner), FCellFields(std::make_unique<TStringList>()),
      FColumnFields(std::make_unique<TStringList>()), FRowFields(std::make_unique<TStringList>()) {
    SetvkComponentStyle((vkComponentStyle() + TvekComponentStyle{csContainer}) -
                        TvekComponentStyle{csPreviewVisible});
    // The three per-level arrays have no initialisers in the class, so these fills are what gives
    // all 32 entries a defined value.
    FCellFunctions.fill(cfSum);
    FColumnSort.fill(soAscending);
    FRowSort.fill(soAscending);
    // Must be settled before the first GrowList call, since NewMemo picks the memo class by
    // DotMatrix and copies the gaps into each memo.
    DotMatrix = Is<TvekDMPPage>(Page());
    if (DotMatrix) {
        FGapX = 0;
        FGapY = 0;
    }
    Frame()->SetTyp(CrossAllSides);
    SetColor(TAlphaColor(0xFFFFFFFFu));
    GrowList(FCornerMemos, 3, SetupCornerMemo);
    // Virtual calls made here reach this class's own setters, not those of a derived class. The
    // three calls end with 4 cell memos (2 row by 2 column positions), 2 cell headers, 4 corner
    // memos and one memo in each of the other lists.
    SetCellLevels(1);
    SetColumnLevels(1);
    SetRowLevels(1);
}

TvekCustomCrossView::~TvekCustomCrossView() {
    ClearMatrix();
}

// Each Default repeats the value a new object starts with, except that the gaps start at 0 on a
// dot-matrix page. Whoever changes an initial value in the class or the constructor has to change
// it here too.
void TvekCustomCrossView::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekCustomCrossView;
    P.Prop(QStringLiteral("AddHeight"), &C::FAddHeight, &C::FAddHeight).Default(0.0);
    P.Prop(QStringLiteral("AddWidth"), &C::FAddWidth, &C::FAddWidth).Default(0.0);
    P.Prop(QStringLiteral("AllowDuplicates"), &C::FAllowDuplicates, &C::FAllowDuplicates).Default(true);
    P.Prop(QStringLiteral("AutoSize"), &C::FAutoSize, &C::FAutoSize).Default(true);
    P.Prop(QStringLiteral("Border"), &C::FBorder, &C::FBorder).Default(true);
    // The three level counts go through their setters, not straight to the fields, because a new
    // count must also grow the memo lists. The setters are virtual, so a TvekCrossView renames its
    // fields as well.
    P.Prop(QStringLiteral("CellLevels"), &C::CellLevels, &C::SetCellLevels).Default(1);
    P.Prop(QStringLiteral("ColumnLevels"), &C::ColumnLevels, &C::SetColumnLevels).Default(1);
    P.Prop(QStringLiteral("DefHeight"), &C::FDefHeight, &C::FDefHeight).Default(0);
    P.Prop(QStringLiteral("DownThenAcross"), &C::FDownThenAcross, &C::FDownThenAcross).NoDefault();
    P.Prop(QStringLiteral("GapX"), &C::FGapX, &C::FGapX).Default(3);
    P.Prop(QStringLiteral("GapY"), &C::FGapY, &C::FGapY).Default(3);
    P.Prop(QStringLiteral("JoinEqualCells"), &C::FJoinEqualCells, &C::FJoinEqualCells).Default(false);
    P.Prop(QStringLiteral("KeepTogether"), &C::FKeepTogether, &C::FKeepTogether).Default(false);
    P.Prop(QStringLiteral("KeepRowsTogether"), &C::FKeepRowsTogether, &C::FKeepRowsTogether).Default(false);
    P.Prop(QStringLiteral("MaxWidth"), &C::FMaxWidth, &C::FMaxWidth).Default(200);
    P.Prop(QStringLiteral("MinWidth"), &C::FMinWidth, &C::FMinWidth).Default(0);
    P.Prop(QStringLiteral("NextCross"), &C::NextCross, &C::SetNextCross);
    P.Prop(QStringLiteral("NextCrossGap"), &C::FNextCrossGap, &C::FNextCrossGap).Default(0.0);
    P.Prop(QStringLiteral("PlainCells"), &C::FPlainCells, &C::FPlainCells).Default(false);
    P.Prop(QStringLiteral("RepeatHeaders"), &C::FRepeatHeaders, &C::FRepeatHeaders).Default(true);
    P.Prop(QStringLiteral("RowLevels"), &C::RowLevels, &C::SetRowLevels).Default(1);
    P.Prop(QStringLiteral("ShowColumnHeader"), &C::FShowColumnHeader, &C::FShowColumnHeader).Default(true);
    P.Prop(QStringLiteral("ShowColumnTotal"), &C::FShowColumnTotal, &C::FShowColumnTotal).Default(true);
    P.Prop(QStringLiteral("ShowCorner"), &C::FShowCorner, &C::FShowCorner).Default(true);
    P.Prop(QStringLiteral("ShowRowHeader"), &C::FShowRowHeader, &C::FShowRowHeader).Default(true);
    P.Prop(QStringLiteral("ShowRowTotal"), &C::FShowRowTotal, &C::FShowRowTotal).Default(true);
    P.Prop(QStringLiteral("ShowTitle"), &C::FShowTitle, &C::FShowTitle).Default(true);
    P.Prop(QStringLiteral("SuppressNullRecords"), &C::FSuppressNullRecords, &C::FSuppressNullRecords)
        .Default(true);
    // Each event names its handler type: the designer writes a new handler with that type's parameters.
    P.Event(QStringLiteral("OnCalcHeight"), &C::FOnCalcHeight, &C::FOnCalcHeight).Type("TvekCalcHeightEvent");
    P.Event(QStringLiteral("OnCalcWidth"), &C::FOnCalcWidth, &C::FOnCalcWidth).Type("TvekCalcWidthEvent");
    P.Event(QStringLiteral("OnPrintCell"), &C::FOnPrintCell, &C::FOnPrintCell).Type("TvekPrintCellEvent");
    P.Event(QStringLiteral("OnPrintColumnHeader"), &C::FOnPrintColumnHeader, &C::FOnPrintColumnHeader)
        .Type("TvekPrintHeaderEvent");
    P.Event(QStringLiteral("OnPrintRowHeader"), &C::FOnPrintRowHeader, &C::FOnPrintRowHeader)
        .Type("TvekPrintHeaderEvent");
}

// Linking a table to itself is turned into no link. The pointer does not own the other table, and
// Notification clears it when that table goes away.
void TvekCustomCrossView::SetNextCross(TvekCustomCrossView* Value) {
    if (Value == this) Value = nullptr;
    LinkFreeNotified(this, FNextCross, Value);
}

void TvekCustomCrossView::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // Without this the link would dangle once the other table is destroyed.
    if (Operation == opRemove && AComponent == FNextCross) FNextCross = nullptr;
}

QString TvekCustomCrossView::GetDescription() {
    return vekResources().Get(QStringLiteral("obCross"));
}

// --- per-level settings ---------------------------------------------------------------------------------

TvekCrossFunction TvekCustomCrossView::CellFunctions(int Level) const {
    return Level >= 0 && Level < CROSS_DIM_SIZE ? FCellFunctions[size_t(Level)] : cfSum;
}

void TvekCustomCrossView::SetCellFunctions(int Level, TvekCrossFunction Value) {
    if (Level >= 0 && Level < CROSS_DIM_SIZE) FCellFunctions[size_t(Level)] = Value;
}

TvekCrossSortOrder TvekCustomCrossView::ColumnSort(int Level) const {
    return Level >= 0 && Level < CROSS_DIM_SIZE ? FColumnSort[size_t(Level)] : soAscending;
}

void TvekCustomCrossView::SetColumnSort(int Level, TvekCrossSortOrder Value) {
    if (Level >= 0 && Level < CROSS_DIM_SIZE) FColumnSort[size_t(Level)] = Value;
}

TvekCrossSortOrder TvekCustomCrossView::RowSort(int Level) const {
    return Level >= 0 && Level < CROSS_DIM_SIZE ? FRowSort[size_t(Level)] : soAscending;
}

void TvekCustomCrossView::SetRowSort(int Level, TvekCrossSortOrder Value) {
    if (Level >= 0 && Level < CROSS_DIM_SIZE) FRowSort[size_t(Level)] = Value;
}

// --- memo lists -----------------------------------------------------------------------------------------

std::vector<TvekCustomMemoView*> TvekCustomCrossView::Plain(const TMemoList& List) {
    // The result only borrows the memos. The pointers survive later growth of the list, because
    // growing moves the unique_ptrs and not the memos themselves.
    std::vector<TvekCustomMemoView*> Result;
    Result.reserve(List.size());
    for (const auto& M : List) Result.push_back(M.get());
    return Result;
}

// Hands out a memo without an owner component; the caller must take ownership, as GrowList does at
// once. The look set here is the common base, and the Setup function of each list then changes
// what differs.
TvekCustomMemoView* TvekCustomCrossView::NewMemo() {
    TvekCustomMemoView* M = nullptr;
    if (DotMatrix)
        M = new TvekDMPMemoView(nullptr);
    else
        M = new TvekMemoView(nullptr);
    M->Frame()->SetTyp(CrossAllSides);
    M->SetVAlign(vaCenter);
    M->SetRestrictions(TvekRestrictions{rfDontDelete});
    M->SetAllowExpressions(false);
    M->SetGapX(FGapX);
    M->SetGapY(FGapY);
    return M;
}

// Only ever appends. Lowering a level count leaves the surplus memos in place, so raising it again
// brings back their settings; code that walks a list may therefore meet more memos than there are
// levels.
void TvekCustomCrossView::GrowList(TMemoList& List, int Count,
                                   const std::function<void(TvekCustomMemoView*, int)>& Setup) {
    while (int(List.size()) < Count) {
        std::unique_ptr<TvekCustomMemoView> M(NewMemo());
        // The size is read before the memo is appended, so Setup gets the position the memo is
        // about to take. SetupTotalMemo relies on this to tell the grand total from the subtotals.
        Setup(M.get(), int(List.size()));
        List.push_back(std::move(M));
    }
}

// Needed after a change of any of the three counts, since all of them enter the sizes. There is
// one cell memo for each column total index 0 to C, row total index 0 to R and cell level: R = 2,
// C = 1, L = 2 gives 3 * 2 * 2 = 12 cell memos and (2 + 1) * 2 = 6 cell headers.
void TvekCustomCrossView::GrowCellLists() {
    const int R = FRowLevels, C = FColumnLevels, L = FCellLevels;
    GrowList(FCellMemos, (R + 1) * (C + 1) * L, [](TvekCustomMemoView* M, int) { M->SetHAlign(haRight); });
    GrowList(FCellHeaderMemos, (std::max(R, C) + 1) * L, [](TvekCustomMemoView*, int) {});
}

namespace {

void SetupHeaderMemo(TvekCustomMemoView* M, int) {
    M->SetHAlign(haCenter);
    // This set replaces the one from NewMemo, so rfDontDelete has to be named again.
    M->SetRestrictions(TvekRestrictions{rfDontDelete, rfDontEdit});
}

// Position 0 holds the grand total and later positions the subtotals, the same split that
// ApplyStyle and GetStyle make between "colgrand" and "coltotal".
void SetupTotalMemo(TvekCustomMemoView* M, int Index) {
    M->SetHAlign(haCenter);
    M->SetAllowExpressions(true);
    M->SetText(Index == 0 ? QStringLiteral("Grand Total") : QStringLiteral("Total"));
    M->Font()->SetStyle(TFontStyles{fsBold});
}

void SetupCornerMemo(TvekCustomMemoView* M, int) {
    M->SetHAlign(haCenter);
}

} // namespace

void TvekCustomCrossView::SetCellLevels(int Value) {
    // Stored before the lists grow, because GrowCellLists reads the field and not the argument.
    FCellLevels = ClampLevels(Value);
    GrowCellLists();
}

void TvekCustomCrossView::SetColumnLevels(int Value) {
    FColumnLevels = ClampLevels(Value);
    // At least one memo is kept even with no column levels. The header and total lists get the
    // same length here, which lets other methods walk both with a single index.
    GrowList(FColumnMemos, std::max(FColumnLevels, 1), SetupHeaderMemo);
    GrowList(FColumnTotalMemos, std::max(FColumnLevels, 1), SetupTotalMemo);
    GrowCellLists();
}

void TvekCustomCrossView::SetRowLevels(int Value) {
    FRowLevels = ClampLevels(Value);
    GrowList(FRowMemos, std::max(FRowLevels, 1), SetupHeaderMemo);
    GrowList(FRowTotalMemos, std::max(FRowLevels, 1), SetupTotalMemo);
    // Three fixed corner memos come first, followed by one for each row level: 2 row levels make
    // 5. InitMemos treats the first three differently from the rest.
    GrowList(FCornerMemos, FRowLevels + 3, SetupCornerMemo);
    GrowCellLists();
}

// Cell level varies fastest, then the row total index, then the column total index. With 1 row
// level and 2 cell levels, indexes (1, 1, 0) give 2 * 2 * 1 + 1 * 2 + 0 = 6. The position depends
// on the current row and cell levels, so a memo can change its role when those change. Null comes
// back only when the computed position falls outside the list; a CellLevel that is too large lands
// on a neighbour's memo.
TvekCustomMemoView* TvekCustomCrossView::CellMemo(int ColumnTotalIndex, int RowTotalIndex,
                                                  int CellLevel) const {
    const int L = FCellLevels;
    return CellMemos((FRowLevels + 1) * L * ColumnTotalIndex + RowTotalIndex * L + CellLevel);
}

// --- names ----------------------------------------------------------------------------------------------

std::vector<TvekComponent*> TvekCustomCrossView::GetNestedObjects() const {
    std::vector<TvekComponent*> Result;
    // Accepts null because ColumnTotalMemos and RowTotalMemos return null for a position their
    // list does not have.
    auto Add = [&](TvekCustomMemoView* M) {
        if (M == nullptr) return;
        for (TvekComponent* C : M->Objects()) Result.push_back(C);
    };
    for (const auto& M : FCellHeaderMemos) Add(M.get());
    for (const auto& M : FCellMemos) Add(M.get());
    for (size_t I = 0; I < FColumnMemos.size(); ++I) {
        Add(FColumnMemos[I].get());
        Add(ColumnTotalMemos(int(I)));
    }
    for (size_t I = 0; I < FRowMemos.size(); ++I) {
        Add(FRowMemos[I].get());
        Add(RowTotalMemos(int(I)));
    }
    for (const auto& M : FCornerMemos) Add(M.get());
    return Result;
}

std::vector<TvekCustomMemoView*> TvekCustomCrossView::AllMemos() const {
    std::vector<TvekCustomMemoView*> Result;
    for (const TMemoList* List : {&FCellMemos, &FCellHeaderMemos, &FColumnMemos, &FColumnTotalMemos,
                                  &FCornerMemos, &FRowMemos, &FRowTotalMemos})
        for (const auto& M : *List) Result.push_back(M.get());
    return Result;
}

// Can be called again at any time: names are rebuilt from the object's current name, so a renamed
// table gets matching memo names. Script stays null when it was not asked for or when there is no
// TvekReport, and then only the memos are prepared.
void TvekCustomCrossView::InitMemos(bool AddToScript) {
    TtlScript* Script = nullptr;
    if (AddToScript)
        if (auto* R = dynamic_cast<TvekReport*>(Report())) Script = R->Script();
    // For a table named Cross1 the names run Cross1Cell0, Cross1Cell1, Cross1ColumnTotal0 and so
    // on, counted from 0 in each list.
    auto Prepare = [&](TMemoList& List, const QString& Kind, bool MakeVisible, int VisibleFrom) {
        for (size_t I = 0; I < List.size(); ++I) {
            TvekCustomMemoView* M = List[I].get();
            // The gaps are copied again because GapX and GapY write only the table's own fields;
            // memos made earlier would otherwise keep the old values.
            M->SetGapX(FGapX);
            M->SetGapY(FGapY);
            if (MakeVisible && int(I) >= VisibleFrom) M->SetVisible(true);
            // Template memos have no owner: their names never clash with the report's objects.
            M->TComponent::SetName(Name() + Kind + QString::number(I));
            if (Script != nullptr) Script->AddObject(M->Name(), M);
        }
    };
    Prepare(FCellHeaderMemos, QStringLiteral("CellHeader"), true, 0);
    Prepare(FCellMemos, QStringLiteral("Cell"), false, 0);
    Prepare(FColumnMemos, QStringLiteral("Column"), true, 0);
    Prepare(FColumnTotalMemos, QStringLiteral("ColumnTotal"), false, 0);
    Prepare(FRowMemos, QStringLiteral("Row"), true, 0);
    Prepare(FRowTotalMemos, QStringLiteral("RowTotal"), false, 0);
    // Visibility is forced on from position 3, the corner memos that belong to row levels; the
    // three fixed ones keep the visibility they have.
    Prepare(FCornerMemos, QStringLiteral("Corner"), true, 3);
    // Takes back what SetupTotalMemo switched on, so from here on no total memo has expressions
    // allowed.
    for (const auto& M : FColumnTotalMemos) M->SetAllowExpressions(false);
    for (const auto& M : FRowTotalMemos) M->SetAllowExpressions(false);
    for (TvekComponent* C : GetNestedObjects()) {
        // Nested objects are named by their Tag and not by a running number: Tag 5 in Cross1 gives
        // Cross1Object5. Two objects with equal tags would get the same name.
        C->TComponent::SetName(Name() + QStringLiteral("Object") + QString::number(C->Tag()));
        if (Script != nullptr) Script->AddObject(C->Name(), C);
    }
}

void TvekCustomCrossView::BeforeStartReport() {
    inherited::BeforeStartReport();
    // Done at the start of the report so that script code can refer to the memos by name while it
    // runs.
    InitMemos(true);
}

void TvekCustomCrossView::AddSourceObjects() {
    auto* R = dynamic_cast<TvekReport*>(Report());
    // The cast gives null both for a missing report and for one of another class, so this test
    // covers the two cases as well as a report without preview pages.
    if (R == nullptr || R->PreviewPages() == nullptr) return;
    TvekCustomPreviewPages* Pages = R->PreviewPages();
    for (const auto& M : FCellHeaderMemos) Pages->AddToSourcePage(M.get());
    for (const auto& M : FCellMemos) Pages->AddToSourcePage(M.get());
    // Headers and totals are added in pairs, in the same order as WriteMemos stores them. Only the
    // memos are passed on here, not the objects nested in them.
    for (size_t I = 0; I < FColumnMemos.size(); ++I) {
        Pages->AddToSourcePage(FColumnMemos[I].get());
        Pages->AddToSourcePage(ColumnTotalMemos(int(I)));
    }
    for (const auto& M : FCornerMemos) Pages->AddToSourcePage(M.get());
    for (size_t I = 0; I < FRowMemos.size(); ++I) {
        Pages->AddToSourcePage(FRowMemos[I].get());
        Pages->AddToSourcePage(RowTotalMemos(int(I)));
    }
}

// --- styles ---------------------------------------------------------------------------------------------

namespace {

void CopyLooks(TvekCustomMemoView* M, TvekStyleItem* S) {
    // A style sheet need not hold every role; a role it lacks leaves its memos as they were.
    if (M == nullptr || S == nullptr) return;
    M->ApplyStyle(S);
}

void TakeLooks(TvekStyleItem* S, TvekCustomMemoView* M) {
    S->SetColor(M->Color());
    S->SetFont(M->Font());
    S->SetFrame(M->Frame());
}

} // namespace

void TvekCustomCrossView::ApplyStyle(TvekStyles* Styles) {
    // The null turns into an empty function, which the other overload takes as "no filter", so
    // every memo is considered.
    ApplyStyle(Styles, nullptr);
}

void TvekCustomCrossView::ApplyStyle(TvekStyles* Styles,
                                     const std::function<bool(const TvekCustomMemoView*)>& Only) {
    if (Styles == nullptr) return;
    // From and To are both inclusive, and a negative To means up to the end of the list. So 0, 0
    // reaches the grand total alone and 1, -1 all the subtotals.
    auto Apply = [&](const TMemoList& List, const QString& Role, int From, int To) {
        TvekStyleItem* S = Styles->Find(Role);
        for (int I = From; I < int(List.size()) && (To < 0 || I <= To); ++I)
            if (!Only || Only(List[size_t(I)].get())) CopyLooks(List[size_t(I)].get(), S);
    };
    Apply(FCellHeaderMemos, QStringLiteral("cellheader"), 0, -1);
    Apply(FCellMemos, QStringLiteral("cell"), 0, -1);
    Apply(FColumnMemos, QStringLiteral("column"), 0, -1);
    Apply(FColumnTotalMemos, QStringLiteral("colgrand"), 0, 0);
    Apply(FColumnTotalMemos, QStringLiteral("coltotal"), 1, -1);
    Apply(FRowMemos, QStringLiteral("row"), 0, -1);
    Apply(FRowTotalMemos, QStringLiteral("rowgrand"), 0, 0);
    Apply(FRowTotalMemos, QStringLiteral("rowtotal"), 1, -1);
    Apply(FCornerMemos, QStringLiteral("corner"), 0, -1);
}

// The reverse of ApplyStyle, but with one sample memo for each role: position 0, or 1 for
// subtotals. Applying the result spreads the first cell memo's look over all cell memos, so
// differences within a list are not kept.
void TvekCustomCrossView::GetStyle(TvekStyles* Styles) {
    if (Styles == nullptr) return;
    auto Take = [&](const TMemoList& List, int Index, const QString& Role) {
        // Has to come before the style is added, or a table with a single level would leave an
        // unfilled "coltotal" or "rowtotal" style behind.
        if (Index >= int(List.size())) return;
        TvekStyleItem* S = Styles->Find(Role);
        // A style of that name already in the set is overwritten in place, so calling this twice
        // adds no duplicates.
        if (S == nullptr) {
            S = Styles->Add();
            S->SetName(Role);
        }
        TakeLooks(S, List[size_t(Index)].get());
    };
    Take(FCellHeaderMemos, 0, QStringLiteral("cellheader"));
    Take(FCellMemos, 0, QStringLiteral("cell"));
    Take(FColumnMemos, 0, QStringLiteral("column"));
    Take(FColumnTotalMemos, 0, QStringLiteral("colgrand"));
    Take(FColumnTotalMemos, 1, QStringLiteral("coltotal"));
    Take(FRowMemos, 0, QStringLiteral("row"));
    Take(FRowTotalMemos, 0, QStringLiteral("rowgrand"));
    Take(FRowTotalMemos, 1, QStringLiteral("rowtotal"));
    Take(FCornerMemos, 0, QStringLiteral("corner"));
}

// --- stored form ----------------------------------------------------------------------------------------

void TvekCustomCrossView::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    // The memos are owned by private lists and are not declared as properties, so they travel as
    // one binary block that holds an XML document.
    Filer->DefineBinaryProperty(
        QStringLiteral("Memos"), [this](TStream* S) { ReadMemosData(S); },
        [this](TStream* S) { WriteMemosData(S); }, true);
}

void TvekCustomCrossView::WriteMemosData(TStream* Stream) {
    TvekXMLDocument Doc;
    WriteMemos(&Doc);
    Doc.SaveToStream(Stream);
}

void TvekCustomCrossView::ReadMemosData(TStream* Stream) {
    TvekXMLDocument Doc;
    Doc.LoadFromStream(Stream);
    ReadMemos(&Doc);
}

void TvekCustomCrossView::WriteMemos(TvekXMLDocument* Doc) {
    TvekXMLItem* Root = Doc->Root();
    // Emptied first so that a document used before does not end up with two sets of sections.
    Root->Clear();
    Root->SetName(QStringLiteral("cross"));
    // ReadMemos finds sections by these names and the entries within a section by position.
    // Sections may change order freely, while a renamed section or a reordered list no longer
    // matches stored reports.
    TvekXMLItem* Cells = Root->Add(QStringLiteral("cellmemos"));
    TvekXMLItem* CellHeaders = Root->Add(QStringLiteral("cellheadermemos"));
    TvekXMLItem* Columns = Root->Add(QStringLiteral("columnmemos"));
    TvekXMLItem* ColumnTotals = Root->Add(QStringLiteral("columntotalmemos"));
    TvekXMLItem* Corners = Root->Add(QStringLiteral("cornermemos"));
    TvekXMLItem* Rows = Root->Add(QStringLiteral("rowmemos"));
    TvekXMLItem* RowTotals = Root->Add(QStringLiteral("rowtotalmemos"));
    TvekXMLItem* Functions = Root->Add(QStringLiteral("cellfunctions"));
    TvekXMLItem* ColumnSorts = Root->Add(QStringLiteral("columnsort"));
    TvekXMLItem* RowSorts = Root->Add(QStringLiteral("rowsort"));

    // The serializer is constructed on a stream, but everything written here goes into the XML
    // items handed to it.
    TMemoryStream Unused;
    TvekXMLSerializer Serializer(&Unused);
    auto Write = [&](TvekXMLItem* Section, TvekCustomMemoView* M) {
        if (M == nullptr) return;
        Serializer.SetOwner(M);
        Serializer.WriteRootComponent(M, true, Section->Add());
    };
    // Enum values are stored as plain numbers, so the order of the enumerators is part of the
    // stored form: inserting one in the middle would change the meaning of existing reports.
    auto Item = [](TvekXMLItem* Section, int Ordinal) {
        Section->Add(QStringLiteral("item"))->SetText(QString::number(Ordinal));
    };
    // Only the current cell levels store a function, whereas the sort orders below are stored for
    // each header memo, including those left from a higher level count.
    for (int I = 0; I < FCellLevels; ++I) Item(Functions, FCellFunctions[size_t(I)]);
    for (const auto& M : FCellHeaderMemos) Write(CellHeaders, M.get());
    for (const auto& M : FCellMemos) Write(Cells, M.get());
    for (size_t I = 0; I < FColumnMemos.size(); ++I) {
        Write(Columns, FColumnMemos[I].get());
        Write(ColumnTotals, ColumnTotalMemos(int(I)));
        Item(ColumnSorts, ColumnSort(int(I)));
    }
    for (size_t I = 0; I < FRowMemos.size(); ++I) {
        Write(Rows, FRowMemos[I].get());
        Write(RowTotals, RowTotalMemos(int(I)));
        Item(RowSorts, RowSort(int(I)));
    }
    for (const auto& M : FCornerMemos) Write(Corners, M.get());
}

// Fills memos that already exist and creates none, so the level counts have to be set before this
// runs; entries beyond the end of a list are ignored. Memos without an entry keep their present
// state.
void TvekCustomCrossView::ReadMemos(TvekXMLDocument* Doc) {
    TvekXMLItem* Root = Doc->Root();
    auto Section = [&](const QString& Name) { return Root->FindItem(Name); };
    TvekXMLItem* Cells = Section(QStringLiteral("cellmemos"));
    TvekXMLItem* CellHeaders = Section(QStringLiteral("cellheadermemos"));
    TvekXMLItem* Columns = Section(QStringLiteral("columnmemos"));
    TvekXMLItem* ColumnTotals = Section(QStringLiteral("columntotalmemos"));
    TvekXMLItem* Corners = Section(QStringLiteral("cornermemos"));
    TvekXMLItem* Rows = Section(QStringLiteral("rowmemos"));
    TvekXMLItem* RowTotals = Section(QStringLiteral("rowtotalmemos"));
    TvekXMLItem* Functions = Section(QStringLiteral("cellfunctions"));
    TvekXMLItem* ColumnSorts = Section(QStringLiteral("columnsort"));
    TvekXMLItem* RowSorts = Section(QStringLiteral("rowsort"));

    TMemoryStream Unused;
    TvekXMLSerializer Serializer(&Unused);
    // Taken from the loaded document and set before the first memo is read, since it affects how
    // the serializer reads them.
    Serializer.SetOldFormat(Doc->OldVersion());
    // Falls back to Missing for an absent section, too few entries, text that is no number, or a
    // number outside 0 to Last. The casts below thus never produce a value outside the enum: for
    // cell functions Last is 5, so "3" is cfMax and "7" counts as missing.
    auto Ordinal = [](TvekXMLItem* S, int I, int Missing, int Last) {
        if (S == nullptr || I >= S->Count()) return Missing;
        bool Ok = false;
        const int V = S->Items(I)->Text().trimmed().toInt(&Ok);
        return Ok && V >= 0 && V <= Last ? V : Missing;
    };
    auto Read = [&](TvekXMLItem* S, int I, TvekCustomMemoView* M) {
        if (S == nullptr || M == nullptr || I >= S->Count()) return;
        // Clears the look given by NewMemo and the setup functions. Otherwise a property that the
        // stored entry does not mention would keep, for example, the frame on all sides or the
        // centred text. The early return above keeps this reset away from memos that have no
        // entry.
        M->SetColor(0);
        M->Frame()->SetColor(TAlphaColor(0xFF000000u));
        M->Frame()->SetWidth(1);
        M->Frame()->SetTyp(TvekFrameTypes());
        M->Font()->SetStyle(TFontStyles());
        M->SetHAlign(haLeft);
        M->SetVAlign(vaTop);
        Serializer.SetOwner(M);
        Serializer.ReadRootComponent(M, S->Items(I));
    };
    // A level without a stored function becomes cfNone, not the cfSum that a new table starts
    // with.
    for (int I = 0; I < FCellLevels; ++I)
        FCellFunctions[size_t(I)] = TvekCrossFunction(Ordinal(Functions, I, cfNone, cfCount));
    for (size_t I = 0; I < FCellHeaderMemos.size(); ++I) Read(CellHeaders, int(I), FCellHeaderMemos[I].get());
    for (size_t I = 0; I < FCellMemos.size(); ++I) Read(Cells, int(I), FCellMemos[I].get());
    for (size_t I = 0; I < FColumnMemos.size(); ++I) {
        Read(Columns, int(I), FColumnMemos[I].get());
        Read(ColumnTotals, int(I), ColumnTotalMemos(int(I)));
        // The bound protects the fixed-size array, which has 32 entries whatever the length of the
        // memo list.
        if (I < size_t(CROSS_DIM_SIZE))
            FColumnSort[I] = TvekCrossSortOrder(Ordinal(ColumnSorts, int(I), soAscending, soGrouping));
    }
    for (size_t I = 0; I < FRowMemos.size(); ++I) {
        Read(Rows, int(I), FRowMemos[I].get());
        Read(RowTotals, int(I), RowTotalMemos(int(I)));
        if (I < size_t(CROSS_DIM_SIZE))
            FRowSort[I] = TvekCrossSortOrder(Ordinal(RowSorts, int(I), soAscending, soGrouping));
    }
    for (size_t I = 0; I < FCornerMemos.size(); ++I) Read(Corners, int(I), FCornerMemos[I].get());
    // Problems in single memos do not stop the load. They are copied to the report's error list,
    // because the serializer and its own list end with this method.
    if (Serializer.Errors()->Count() > 0)
        if (auto* R = dynamic_cast<TvekReport*>(Report())) R->Errors()->AddStrings(Serializer.Errors());
}

// --- printing entry points ------------------------------------------------------------------------------

void TvekCustomCrossView::BeforePrint() {
    inherited::BeforePrint();
    // With ClearBeforePrint off, values from before stay in the matrix and this print adds to
    // them. Emptying has to happen here, ahead of GetData, which fills the matrix.
    if (ClearBeforePrint) BeginMatrix();
}

// The order is fixed: fill, then close the matrix so that headers and totals are built, then
// print.
void TvekCustomCrossView::GetData() {
    inherited::GetData();
    auto* R = dynamic_cast<TvekReport*>(Report());
    if (R != nullptr) R->SetProgressMessage(vekResources().Get(QStringLiteral("crFillMx")));
    // An invalid setup skips only the filling; EndMatrix and RenderMatrix still run. For a
    // TvekCrossView FillMatrix is the empty base version, so its values must have come in through
    // AddValue before this point.
    if (IsCrossValid()) FillMatrix();
    if (R != nullptr) R->SetProgressMessage(vekResources().Get(QStringLiteral("crBuildMx")));
    EndMatrix();
    RenderMatrix();
}

void vekRegisterCrossResources() {
    // Joins the four language lines of an entry with CR LF; each line has the form
    // Language=parameters.
    const auto Lines = [](std::initializer_list<const char*> L) {
        QStringList Result;
        for (const char* S : L) Result << QString::fromLatin1(S);
        return Result.join(QStringLiteral("\r\n"));
    };
    TvekResources& R = vekResources();
    // Entry names must equal the Type strings given to the events in DeclareProperties, since that
    // is the name an event carries for its handler type.
    R.Add(QStringLiteral("TvekPrintCellEvent"),
          Lines({"PascalScript=(Memo: TvekMemoView; RowIndex, ColumnIndex, CellIndex: Integer; RowValues, "
                 "ColumnValues, Value: Variant);",
                 "C++Script=(TvekMemoView Memo, int RowIndex, int ColumnIndex, int CellIndex, variant "
                 "RowValues, variant ColumnValues, variant Value)",
                 "BasicScript=(Memo, RowIndex, ColumnIndex, CellIndex, RowValues, ColumnValues, Value)",
                 "JScript=(Memo, RowIndex, ColumnIndex, CellIndex, RowValues, ColumnValues, Value)"}));
    R.Add(QStringLiteral("TvekPrintHeaderEvent"),
          Lines({"PascalScript=(Memo: TvekMemoView; HeaderIndexes, HeaderValues, Value: Variant);",
                 "C++Script=(TvekMemoView Memo, variant HeaderIndexes, variant HeaderValues, variant Value)",
                 "BasicScript=(Memo, HeaderIndexes, HeaderValues, Value)",
                 "JScript=(Memo, HeaderIndexes, HeaderValues, Value)"}));
    // Width is passed by reference in every language because the handler answers by changing it;
    // Height below works the same way.
    R.Add(QStringLiteral("TvekCalcWidthEvent"),
          Lines({"PascalScript=(ColumnIndex: Integer; ColumnValues: Variant; var Width: Extended);",
                 "C++Script=(int ColumnIndex, variant ColumnValues, float &Width)",
                 "BasicScript=(ColumnIndex, ColumnValues, byref Width)",
                 "JScript=(ColumnIndex, ColumnValues, &Width)"}));
    R.Add(
        QStringLiteral("TvekCalcHeightEvent"),
        Lines({"PascalScript=(RowIndex: Integer; RowValues: Variant; var Height: Extended);",
               "C++Script=(int RowIndex, variant RowValues, float &Height)",
               "BasicScript=(RowIndex, RowValues, byref Height)", "JScript=(RowIndex, RowValues, &Height)"}));
}

// --- the two kinds --------------------------------------------------------------------------------------

TvekCrossView::TvekCrossView(TComponent* AOwner) : TvekCustomCrossView(AOwner) {
    // Repeats the base constructor's calls, which could not reach the overrides below. The memo
    // lists already have their size, so the effect is to fill in the field names "Cell", "Column"
    // and "Row".
    SetCellLevels(1);
    SetColumnLevels(1);
    SetRowLevels(1);
}

void TvekCrossView::DeclareProperties(TPropertyBuilder& P) {
    Q_UNUSED(P);
}

QString TvekCrossView::GetDescription() {
    return vekResources().Get(QStringLiteral("obCross"));
}

void TvekCrossView::SetCellLevels(int Value) {
    inherited::SetCellLevels(Value);
    // Uses the stored count, not Value, so the names follow the clamped number: 50 gives Cell1 to
    // Cell32. The list is rebuilt on each call, which replaces any names assigned earlier.
    FillFieldNames(CellFields(), QStringLiteral("Cell"), FCellLevels);
}

void TvekCrossView::SetColumnLevels(int Value) {
    inherited::SetColumnLevels(Value);
    FillFieldNames(ColumnFields(), QStringLiteral("Column"), FColumnLevels);
}

void TvekCrossView::SetRowLevels(int Value) {
    inherited::SetRowLevels(Value);
    FillFieldNames(RowFields(), QStringLiteral("Row"), FRowLevels);
}

bool TvekCrossView::IsCrossValid() {
    // At least one cell level is required, while a side may have no levels at all.
    return FCellLevels > 0 && FRowLevels >= 0 && FColumnLevels >= 0;
}

// No field names are filled in here. Base levels start at 1 with empty field lists, so the object
// counts as invalid until fields are assigned.
TvekDBCrossView::TvekDBCrossView(TComponent* AOwner) : TvekCustomCrossView(AOwner) {}

void TvekDBCrossView::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekDBCrossView;
    P.Prop(QStringLiteral("DataSet"), &TvekView::DataSet, &TvekView::SetDataSet);
    P.Prop(QStringLiteral("DataSetName"), &TvekView::DataSetName, &TvekView::SetDataSetName);
    // The setters copy the given list into the object's own, so the caller keeps ownership of what
    // it passes.
    P.Prop(QStringLiteral("CellFields"), &C::CellFields, &C::SetCellFields);
    P.Prop(QStringLiteral("ColumnFields"), &C::ColumnFields, &C::SetColumnFields);
    P.Prop(QStringLiteral("RowFields"), &C::RowFields, &C::SetRowFields);
}

QString TvekDBCrossView::GetDescription() {
    return vekResources().Get(QStringLiteral("obDBCross"));
}

bool TvekDBCrossView::IsCrossValid() {
    // Each list must have exactly as many entries as its side has levels, since FillMatrix reads
    // one entry for each level. With 2 row levels and one row field, GetData does not fill the
    // matrix.
    return DataSet() != nullptr && FCellLevels > 0 && RowFields()->Count() == FRowLevels &&
           ColumnFields()->Count() == FColumnLevels && CellFields()->Count() == FCellLevels;
}

void TvekDBCrossView::FillMatrix() {
    TvekDataSet* DS = DataSet();
    if (DS == nullptr) return;
    auto* R = dynamic_cast<TvekReport*>(Report());
    // Sized once and reused for all records; each pass of the loop overwrites every element before
    // AddValue sees them.
    TvekVariantArray RowValues(static_cast<size_t>(FRowLevels));
    TvekVariantArray ColumnValues(static_cast<size_t>(FColumnLevels));
    TvekVariantArray CellValues(static_cast<size_t>(FCellLevels));
    DS->Open();
    TStringList Fields;
    // Find needs a sorted list, and both settings are made before the names arrive so that the
    // order fits the comparison. "amount" then matches a field called "Amount".
    Fields.SetSorted(true);
    Fields.SetCaseSensitive(false);
    DS->GetFieldList(&Fields);
    // A known field name is read from the dataset; anything else is calculated by the report as an
    // expression. Without a report such an entry yields Null.
    auto Value = [&](const QString& Entry) -> Variant {
        int Index = 0;
        if (Fields.Find(Entry, Index)) return DS->GetValue(Entry);
        return R != nullptr ? R->Calc(Entry) : Variant::Null();
    };
    // Starts from the first record wherever the dataset stood before.
    DS->First();
    while (!DS->Eof()) {
        // Checked for each record so that a cancelled report stops promptly; records added up to
        // then remain in the matrix.
        if (R != nullptr && R->Terminated()) break;
        for (int I = 0; I < FRowLevels; ++I) RowValues[size_t(I)] = Value(RowFields()->Get(I));
        for (int I = 0; I < FColumnLevels; ++I) ColumnValues[size_t(I)] = Value(ColumnFields()->Get(I));
        for (int I = 0; I < FCellLevels; ++I) CellValues[size_t(I)] = Value(CellFields()->Get(I));
        AddValue(RowValues, ColumnValues, CellValues);
        DS->Next();
    }
}

} // namespace vekora
