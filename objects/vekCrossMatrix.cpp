// The cross-tab's matrix: ordered row and column keys, cells per row in column slots, header trees with
// subtotal and grand-total nodes, and the totals computed over both directions.

#include "objects/vekCross.h"
#include "rtl/SysUtils.h"
#include <algorithm>

namespace vekora {

namespace {

// Marks a key entry as a total. CreateHeader puts it before the caption, AddValues cuts it off
// again, and the stored key of a total keeps the bare mark.
const QString TotalMark = QStringLiteral("@@@");

// A Variant error is the only failure a mixed pair can raise; anything else is a real fault.
template <class F> bool TryVariant(F&& Body) {
    // When the body throws, its assignment has not happened, so callers give their result a
    // fallback value first or replace it after false.
    try {
        Body();
        return true;
    } catch (const EVariantError&) {
        return false;
    } catch (const EConvertError&) {
        return false;
    }
}

// Brings a key to a fixed length: missing entries become Null and surplus ones are dropped. One
// value fitted to 3 gives that value and two Nulls; a negative count gives an empty key.
TvekVariantArray Fit(const TvekVariantArray& Values, int Count) {
    TvekVariantArray Result(size_t(std::max(Count, 0)), Variant::Null());
    for (size_t I = 0; I < Result.size() && I < Values.size(); ++I) Result[I] = Values[I];
    return Result;
}

// The key with the mark that makes it a total, and the caption shown for it.
QString TotalCaption(const QString& MemoText) {
    QString S = MemoText;
    // One line break at the end is cut, not several, and breaks inside the caption stay.
    if (S.endsWith(QLatin1String("\r\n")))
        S.chop(2);
    else if (S.endsWith(u'\n'))
        S.chop(1);
    return S;
}

bool MemoVisible(TvekCustomMemoView* Memo) {
    return Memo != nullptr && Memo->Visible();
}

// A value that cannot be divided, such as text, comes back unchanged.
Variant SafeDivide(const Variant& Value, const Variant& Count) {
    Variant Result = Value;
    TryVariant([&] { Result = VarDivide(Value, Count); });
    return Result;
}

} // namespace

// --- values ----------------------------------------------------------------------------------------------

bool vekCrossEqual(const Variant& A, const Variant& B) {
    // Null and Empty count as the same missing value, and a missing value never equals a present
    // one. This must come before the comparison, which has no answer for them.
    if (A.IsNull() || A.IsEmpty() || B.IsNull() || B.IsEmpty())
        return (A.IsNull() || A.IsEmpty()) && (B.IsNull() || B.IsEmpty());
    const std::optional<int> C = vekCrossCompare(A, B);
    return C.has_value() && *C == 0;
}

// Returns -1, 0 or 1, or nothing when there is no order: a side is missing, or the values are
// merely known to differ. Callers have to allow for the empty result.
std::optional<int> vekCrossCompare(const Variant& A, const Variant& B) {
    if (A.IsNull() || A.IsEmpty() || B.IsNull() || B.IsEmpty()) return std::nullopt;
    // Two strings are compared as text, with case, and do not go through the Variant comparison.
    if (A.IsString() && B.IsString()) {
        const int C = A.RawString().compare(B.RawString(), Qt::CaseSensitive);
        return C < 0 ? -1 : C > 0 ? 1 : 0;
    }
    TVariantRelationship R = TVariantRelationship::vrNotEqual;
    if (!TryVariant([&] { R = VarCompareValue(A, B); })) {
        // A pair that Variant rules cannot compare, such as a number and a word, is ordered by its
        // text.
        const int C = A.ToString().compare(B.ToString(), Qt::CaseSensitive);
        return C < 0 ? -1 : C > 0 ? 1 : 0;
    }
    switch (R) {
    case TVariantRelationship::vrEqual: return 0;
    case TVariantRelationship::vrLessThan: return -1;
    case TVariantRelationship::vrGreaterThan: return 1;
    default: return std::nullopt;
    }
}

Variant vekCrossAdd(const Variant& A, const Variant& B) {
    // Null on either side makes the sum Null, so a caller that wants to skip missing values must
    // test for them first, as AddFuncValues does.
    if (A.IsNull() || B.IsNull()) return Variant::Null();
    Variant Result;
    if (TryVariant([&] { Result = VarAdd(A, B); })) return Result;
    // Values that cannot be added are joined as text.
    return Variant(A.ToString() + B.ToString());
}

// --- keys ------------------------------------------------------------------------------------------------

int TvekIndexCollection::Compare(const TvekIndexItem* Item, const TvekVariantArray& Values) const {
    // A negative result puts the item before Values, a positive one after it, and 0 means the same
    // key. Under soGrouping a result above 2 tells how far the keys agree: 3 for one equal entry,
    // 4 for two.
    int Result = 1;
    for (int I = 0; I < IndexesCount; ++I) {
        const Variant& Own = size_t(I) < Item->Indexes.size() ? Item->Indexes[size_t(I)] : Variant::Null();
        const Variant& Given = size_t(I) < Values.size() ? Values[size_t(I)] : Variant::Null();
        if (vekCrossEqual(Own, Given)) {
            // Values may be equal by Variant rules and still be written differently, such as a
            // stored number 1 and a given text 01. They are kept as separate keys.
            if (Given.IsString() && Own.ToString() != Given.RawString()) return -1;
            Result = 0;
            continue;
        }
        // Reached with at least one equal entry before this one. Keys that differ in the first
        // entry fall through to the ordinary comparison, whose results stay below 2 and so do not
        // count as a shared group.
        if (Result == 0 && SortOrder[0] == soGrouping) return I + 2;
        // Any order other than soAscending is treated as descending from here on.
        const bool Ascending = I < CROSS_DIM_SIZE && SortOrder[size_t(I)] == soAscending;
        // A missing value sorts before the present ones when ascending and after them when
        // descending.
        if (Given.IsNull() || Given.IsEmpty()) return Ascending ? 1 : -1;
        if (Own.IsNull() || Own.IsEmpty()) return Ascending ? -1 : 1;
        const std::optional<int> C = vekCrossCompare(Own, Given);
        if (C == 1) return Ascending ? 1 : -1;
        if (C == -1) return Ascending ? -1 : 1;
    }
    return Result;
}

// On success Index is the item's position; on failure it is where InsertItem has to put the key to
// keep the order.
bool TvekIndexCollection::Find(const TvekVariantArray& Values, int& Index) const {
    if (SortOrder[0] == soNone || SortOrder[0] == soGrouping) {
        // Without a match or a shared group, a new key goes to the end, in order of arrival.
        Index = Count();
        int Best = 0;
        for (int I = 0; I < Count(); ++I) {
            const int R = Compare(Items(I), Values);
            if (R == 0) {
                Index = I;
                return true;
            }
            // The new key goes behind the last item that shares the most leading entries. With
            // keys (A,1) and (B,1), the key (A,2) gets 3 from the first item and so Index 1.
            // Accepting equal results moves it behind the later of two equal matches.
            if (R > 2 && R >= Best) {
                Index = I + 1;
                Best = R;
            }
        }
        return false;
    }
    // Binary search, which relies on the items being in the order that Compare defines.
    int Low = 0, High = Count() - 1;
    bool Found = false;
    while (Low <= High) {
        const int Middle = (Low + High) / 2;
        const int R = Compare(Items(Middle), Values);
        if (R < 0) {
            Low = Middle + 1;
        } else {
            High = Middle - 1;
            if (R == 0) {
                Found = true;
                // Low is now above High, which ends the loop with Index on the match.
                Low = Middle;
            }
        }
    }
    Index = Low;
    return Found;
}

// An index outside the items appends. The returned pointer stays valid when further items are
// inserted, because the list holds owning pointers and not the items themselves.
TvekIndexItem* TvekIndexCollection::InsertItem(int Index, const TvekVariantArray& Values) {
    std::unique_ptr<TvekIndexItem> Item = NewItem();
    // Stored keys have exactly IndexesCount entries, which lets CreateHeader index them without
    // checks.
    Item->Indexes = Fit(Values, IndexesCount);
    TvekIndexItem* Result = Item.get();
    if (Index < 0 || Index >= Count())
        FItems.push_back(std::move(Item));
    else
        FItems.insert(FItems.begin() + Index, std::move(Item));
    return Result;
}

void TvekIndexCollection::CopyFrom(const TvekIndexCollection& Source) {
    IndexesCount = Source.IndexesCount;
    SortOrder = Source.SortOrder;
    // The old items go before the source is read, so a collection must not be copied onto itself.
    FItems.clear();
    FItems.reserve(Source.FItems.size());
    for (const auto& Item : Source.FItems) FItems.push_back(CopyItem(*Item));
}

std::unique_ptr<TvekCrossRows> TvekCrossRows::Copy() const {
    auto Result = std::make_unique<TvekCrossRows>();
    Result->CopyFrom(*this);
    // CopyFrom knows nothing of the cell levels, so they are carried over here; rows inserted into
    // the copy need them.
    Result->CellLevels = CellLevels;
    return Result;
}

std::unique_ptr<TvekCrossColumns> TvekCrossColumns::Copy() const {
    auto Result = std::make_unique<TvekCrossColumns>();
    Result->CopyFrom(*this);
    return Result;
}

TvekIndexItem* TvekCrossRows::InsertItem(int Index, const TvekVariantArray& Values) {
    auto* Row = static_cast<TvekCrossRow*>(TvekIndexCollection::InsertItem(Index, Values));
    // The row sizes its cell chains by this number, so it has to be set before the first cell is
    // created.
    Row->CellLevels = CellLevels;
    return Row;
}

TvekIndexItem* TvekCrossColumns::InsertItem(int Index, const TvekVariantArray& Values) {
    auto* Column = static_cast<TvekCrossColumn*>(TvekIndexCollection::InsertItem(Index, Values));
    // The slot follows the order of insertion, not the position. A third column inserted at the
    // front gets slot 2, and the cells already stored in the rows stay where they are. Cells must
    // therefore be reached through CellIndex.
    Column->CellIndex = Count() - 1;
    return Column;
}

// Finds the row of this key or creates it, at the place that Find has worked out.
TvekCrossRow* TvekCrossRows::Row(const TvekVariantArray& Values) {
    int Index = 0;
    if (Find(Values, Index)) return RowAt(Index);
    return static_cast<TvekCrossRow*>(InsertItem(Index, Values));
}

TvekCrossColumn* TvekCrossColumns::Column(const TvekVariantArray& Values) {
    int Index = 0;
    if (Find(Values, Index)) return ColumnAt(Index);
    return static_cast<TvekCrossColumn*>(InsertItem(Index, Values));
}

// --- cells -----------------------------------------------------------------------------------------------

void TvekCrossRow::CreateCell(int Index) {
    while (int(Cells.size()) <= Index) Cells.emplace_back(size_t(std::max(CellLevels, 0)));
}

// Rows grow on demand up to the slot asked for. Use the pointer at once, since a later call may
// extend Cells.
TvekCrossCellChain* TvekCrossRow::GetCell(int Index) {
    if (Index < 0) return nullptr;
    CreateCell(Index);
    return &Cells[size_t(Index)];
}

// Reading creates no slots: one that the row does not have yet reads as Null, like a level out of
// range.
Variant TvekCrossRow::GetCellValue(int Index, int Level) const {
    if (Index < 0 || Index >= int(Cells.size())) return Variant::Null();
    const TvekCrossCellChain& Chain = Cells[size_t(Index)];
    if (Level < 0 || Level >= int(Chain.size())) return Variant::Null();
    return Chain[size_t(Level)].Value;
}

void TvekCrossRow::SetCellValue(int Index, int Level, const Variant& Value) {
    TvekCrossCellChain* Chain = GetCell(Index);
    if (Chain == nullptr || Level < 0 || Level >= int(Chain->size())) return;
    TvekCrossCell& Cell = (*Chain)[size_t(Level)];
    // Adds to a value already there instead of replacing it; a Null cell takes the value as it is.
    Cell.Value = Cell.Value.IsNull() ? Value : vekCrossAdd(Cell.Value, Value);
}

// --- header trees ----------------------------------------------------------------------------------------

TvekCrossHeader::TvekCrossHeader(int ACellLevels)
    : Counts(size_t(std::max(ACellLevels, 0)), Variant(0)), CellLevels(ACellLevels),
      FuncValues(size_t(std::max(ACellLevels, 0)), Variant::Null()) {}

TvekCrossHeader::~TvekCrossHeader() = default;

// Compares captions as text and returns the first match, or -1.
int TvekCrossHeader::Find(const Variant& AValue) const {
    const QString S = AValue.ToString();
    for (int I = 0; I < Count(); ++I)
        if (Child(I)->Value.ToString() == S) return I;
    return -1;
}

// The root makes the node, so a whole tree consists of the kind its root creates. LevelsCount is
// copied from the root and must be set there before children are added, as InitHeaders does.
TvekCrossHeader* TvekCrossHeader::NewChild() {
    TvekCrossHeader* R = Root();
    Items.push_back(R->NewNode());
    TvekCrossHeader* Node = Items.back().get();
    Node->Parent = this;
    Node->Position = int(Items.size()) - 1;
    Node->LevelsCount = R->LevelsCount;
    return Node;
}

TvekCrossHeader* TvekCrossHeader::AddChild(TvekCustomMemoView* AMemo) {
    TvekCrossHeader* Node = NewChild();
    Node->Memo = AMemo;
    // Without a memo the node exists with a Null value, but AllItems leaves it out.
    Node->Value = AMemo != nullptr ? Variant(AMemo->Text()) : Variant::Null();
    return Node;
}

TvekCrossHeader* TvekCrossHeader::AddCellHeader(const std::vector<TvekCustomMemoView*>& AMemos, int AIndex,
                                                int ACellIndex) {
    TvekCrossHeader* Node = NewChild();
    Node->IsCellHeader = true;
    Node->Index = AIndex;
    Node->CellIndex = ACellIndex;
    // The label belongs to its leaf, so it takes over whether that is a total and which one.
    Node->IsTotal = IsTotal;
    Node->TotalIndex = TotalIndex;
    // The memos lie in blocks of CellLevels, one block for each total index. With 3 cell levels,
    // total index 1 and cell 2 give memo 5.
    const int M = TotalIndex * CellLevels + ACellIndex;
    Node->Memo = M >= 0 && M < int(AMemos.size()) ? AMemos[size_t(M)] : nullptr;
    Node->Value = Node->Memo != nullptr ? Variant(Node->Memo->Text()) : Variant::Null();
    return Node;
}

// Follows one key down from the root, reusing nodes that fit and adding the missing ones.
// TotalLevel is the entry that holds a total; with a negative one the whole key is ordinary.
void TvekCrossHeader::AddValues(const TvekVariantArray& Values, bool Unsorted, int TotalLevel) {
    TvekCrossHeader* Node = this;
    for (int I = 0; I < int(Values.size()); ++I) {
        const Variant& V = Values[size_t(I)];
        const bool Total = I == TotalLevel;
        // A total caption never joins an ordinary node, nor a value an existing total.
        const Variant Caption = Total ? Variant(TotalCaption(V.ToString().mid(TotalMark.size()))) : V;
        int Found = -1;
        if (Unsorted) {
            // Unsorted keys join the last child or none, so the tree keeps their order. The same
            // caption returning after another one gets a second node, just as it is a separate
            // stretch in the matrix.
            if (Node->Count() > 0 && Node->Items.back()->IsTotal == Total &&
                Node->Items.back()->Value.ToString() == Caption.ToString())
                Found = Node->Count() - 1;
        } else if (!Total) {
            // A total always starts a child of its own, so only ordinary children are looked up.
            Found = Node->FindOrdinaryChild(Caption.ToString());
        }
        if (Found >= 0 && !Total) {
            Node = Node->Child(Found);
            continue;
        }
        TvekCrossHeader* Child = Node->NewChild();
        Child->Value = Caption;
        if (Total) {
            Child->IsTotal = true;
            Child->Memo = size_t(I) < TotalMemos.size() ? TotalMemos[size_t(I)] : nullptr;
            // The index counts from the innermost total outwards: with three levels a total at
            // level 2 gets 1, and the grand total at level 0 gets 3.
            Child->TotalIndex = LevelsCount - I;
            // A total ends the path. Entries after it are not read, so it stays a leaf.
            return;
        }
        Child->Memo = size_t(I) < Memos.size() ? Memos[size_t(I)] : nullptr;
        Node = Child;
    }
}

int TvekCrossHeader::FindOrdinaryChild(const QString& Caption) {
    // Children are appended and keep their caption, so the index only ever has to catch up.
    for (; FIndexedChildren < Count(); ++FIndexedChildren) {
        const TvekCrossHeader* C = Child(FIndexedChildren);
        // Totals are kept out of the index, so an ordinary key that reads like a total's caption
        // still gets its own node.
        if (!C->IsTotal) FOrdinaryChildren.insert(C->Value.ToString(), FIndexedChildren);
    }
    const auto It = FOrdinaryChildren.constFind(Caption);
    return It == FOrdinaryChildren.constEnd() ? -1 : It.value();
}

// Clears the node and its ancestors. Leaves share ancestors, so these are cleared several times,
// which is harmless as long as no value is added in between.
void TvekCrossHeader::Reset(const TvekCrossFunctionArray& Functions) {
    for (TvekCrossHeader* Node = this; Node != nullptr; Node = Node->Parent)
        for (size_t I = 0; I < Node->FuncValues.size() && I < Functions.size(); ++I) {
            const TvekCrossFunction F = Functions[I];
            // Sums, averages and counts start from 0; minimum and maximum start from Null, which
            // stands for no value yet.
            Node->FuncValues[I] = F == cfSum || F == cfAvg || F == cfCount ? Variant(0) : Variant::Null();
            Node->Counts[I] = Variant(0);
        }
}

void TvekCrossHeader::AddFuncValues(const TvekVariantArray& Values, const TvekVariantArray& ACounts,
                                    const TvekCrossFunctionArray& Functions) {
    // Each value is added to the leaf and to its ancestors up to the root, so an inner node holds
    // the aggregate of its group when the leaves are done.
    for (TvekCrossHeader* Node = this; Node != nullptr; Node = Node->Parent)
        for (size_t I = 0; I < Node->FuncValues.size() && I < Values.size() && I < Functions.size(); ++I) {
            const Variant& V = Values[I];
            // A missing value must be skipped, because adding it would turn the whole aggregate
            // into Null.
            if (V.IsNull() || V.IsEmpty()) continue;
            Variant& Agg = Node->FuncValues[I];
            switch (Functions[I]) {
            case cfSum:
            case cfCount: Agg = vekCrossAdd(Agg, V); break;
            case cfMin:
                // A value that has no order against the current one gives no -1 and leaves it in
                // place; the maximum works the same way.
                if (Agg.IsNull() || vekCrossCompare(V, Agg) == -1) Agg = V;
                break;
            case cfMax:
                if (Agg.IsNull() || vekCrossCompare(V, Agg) == 1) Agg = V;
                break;
            case cfAvg:
                // An average is kept as sum and count apart until CalcTotal divides them.
                Agg = vekCrossAdd(Agg, V);
                if (I < ACounts.size()) Node->Counts[I] = vekCrossAdd(Node->Counts[I], ACounts[I]);
                break;
            case cfNone: break;
            }
        }
}

// Parents come before their children, and children in their order. A node without a memo is left
// out, but its children are still visited.
void TvekCrossHeader::FillAllItems(std::vector<TvekCrossHeader*>& List) {
    if (Memo != nullptr) List.push_back(this);
    for (auto& C : Items) C->FillAllItems(List);
}

std::vector<TvekCrossHeader*> TvekCrossHeader::AllItems() {
    std::vector<TvekCrossHeader*> List;
    FillAllItems(List);
    return List;
}

// The order of this list matters: CalcTotal and CalcBounds use the position in it as the matrix
// index.
std::vector<TvekCrossHeader*> TvekCrossHeader::TerminalItems() {
    std::vector<TvekCrossHeader*> List;
    for (TvekCrossHeader* H : AllItems())
        if (H->Items.empty()) List.push_back(H);
    return List;
}

std::vector<TvekCrossHeader*> TvekCrossHeader::IndexItems() {
    std::vector<TvekCrossHeader*> List;
    for (TvekCrossHeader* H : AllItems())
        if (H->IsIndex) List.push_back(H);
    return List;
}

// The root has level -1 and its children level 0, so a level can serve as an index into a key.
int TvekCrossHeader::GetLevel() const {
    int Level = -1;
    for (const TvekCrossHeader* P = Parent; P != nullptr; P = P->Parent) ++Level;
    return Level;
}

TvekCrossHeader* TvekCrossHeader::Root() {
    TvekCrossHeader* H = this;
    while (H->Parent != nullptr) H = H->Parent;
    return H;
}

// The path to this node as positions among siblings. With two levels, the second child of the
// first node gives 0 and 1; levels below the node stay Null.
TvekVariantArray TvekCrossHeader::GetIndexes() const {
    TvekVariantArray Result(size_t(std::max(LevelsCount, 0)), Variant::Null());
    for (const TvekCrossHeader* H = this; H->Parent != nullptr; H = H->Parent) {
        const int Level = H->GetLevel();
        // A label under a leaf of the last level lies at LevelsCount, outside the array, and is
        // passed over.
        if (Level >= 0 && Level < int(Result.size())) Result[size_t(Level)] = Variant(H->Position);
    }
    return Result;
}

// The same walk as GetIndexes, with the values of the nodes in place of their positions.
TvekVariantArray TvekCrossHeader::GetValues() const {
    TvekVariantArray Result(size_t(std::max(LevelsCount, 0)), Variant::Null());
    for (const TvekCrossHeader* H = this; H->Parent != nullptr; H = H->Parent) {
        const int Level = H->GetLevel();
        if (Level >= 0 && Level < int(Result.size())) Result[size_t(Level)] = H->Value;
    }
    return Result;
}

// --- the matrix of the object ----------------------------------------------------------------------------

void TvekCustomCrossView::ClearMatrix() {
    FRows.reset();
    FColumns.reset();
    FValueRows.reset();
    FValueColumns.reset();
    FRowHeader.reset();
    FColumnHeader.reset();
    // Both headers hold a plain pointer to the corner, so it goes after them.
    FCorner.reset();
}

void TvekCustomCrossView::BeginMatrix() {
    InitMatrix();
    UpdateVisibility();
}

void TvekCustomCrossView::InitMatrix() {
    ClearMatrix();
    // Without levels there is still one index level, which takes a single Null key. The rest of
    // the code then always has a row and a column to work with.
    FNoRows = FRowLevels == 0;
    FNoColumns = FColumnLevels == 0;
    const int RowCountLevels = FNoRows ? 1 : std::clamp(FRowLevels, 1, CROSS_DIM_SIZE);
    const int ColumnCountLevels = FNoColumns ? 1 : std::clamp(FColumnLevels, 1, CROSS_DIM_SIZE);
    const int Cells = std::clamp(FCellLevels, 0, CROSS_DIM_SIZE);

    FRows = std::make_unique<TvekCrossRows>();
    FRows->IndexesCount = RowCountLevels;
    FRows->SortOrder = FRowSort;
    FRows->CellLevels = Cells;
    FColumns = std::make_unique<TvekCrossColumns>();
    FColumns->IndexesCount = ColumnCountLevels;
    FColumns->SortOrder = FColumnSort;
    // The headers read their level counts from the rows and columns, so these must be complete by
    // now.
    InitHeaders();
}

// Builds empty header trees for the present rows and columns. RestoreValues uses it too, to drop
// nodes made by an earlier EndMatrix.
void TvekCustomCrossView::InitHeaders() {
    const int RowCountLevels = FRows->IndexesCount;
    const int ColumnCountLevels = FColumns->IndexesCount;
    const int Cells = FRows->CellLevels;
    // The corner is made first because both headers keep a pointer to it.
    FCorner = std::make_unique<TvekCrossCorner>(1);
    FCorner->Memo = CornerMemos(0);
    FCorner->Value = FCorner->Memo != nullptr ? Variant(FCorner->Memo->Text()) : Variant::Null();
    FCorner->LevelsCount = 1;

    FRowHeader = std::make_unique<TvekCrossRowHeader>(Cells);
    FRowHeader->Memos = Plain(FRowMemos);
    FRowHeader->TotalMemos = Plain(FRowTotalMemos);
    FRowHeader->LevelsCount = RowCountLevels;
    // Labels go to one header at most: to the rows here, or to the columns when the cells are
    // plain.
    FRowHeader->HasCellHeaders = Cells > 1 && !FPlainCells;
    FRowHeader->Corner = FCorner.get();
    FRowHeader->NoLevels = FNoRows;

    FColumnHeader = std::make_unique<TvekCrossColumnHeader>(Cells);
    FColumnHeader->Memos = Plain(FColumnMemos);
    FColumnHeader->TotalMemos = Plain(FColumnTotalMemos);
    FColumnHeader->Memo = CornerMemos(1);
    FColumnHeader->Value =
        FColumnHeader->Memo != nullptr ? Variant(FColumnHeader->Memo->Text()) : Variant::Null();
    FColumnHeader->LevelsCount = ColumnCountLevels;
    FColumnHeader->HasCellHeaders = Cells > 1 && FPlainCells;
    FColumnHeader->Corner = FCorner.get();
    FColumnHeader->NoLevels = FNoColumns;
}

void TvekCustomCrossView::AddValue(const TvekVariantArray& ARows, const TvekVariantArray& AColumns,
                                   const TvekVariantArray& ACells) {
    if (!IsCrossValid()) throw Exception(QStringLiteral("Cross-tab is not valid"));
    if (!FRows) return;
    // After EndMatrix the matrix contains totals. The plain values have to be back before another
    // one is added, or it would be mixed with them.
    RestoreValues();
    if (FSuppressNullRecords) {
        auto AllNull = [](const TvekVariantArray& A) {
            return std::all_of(A.begin(), A.end(),
                               [](const Variant& V) { return V.IsNull() || V.IsEmpty(); });
        };
        // A record is dropped when rows, columns and cells are all missing. An empty array counts
        // as missing too, and one present value is enough to keep the record.
        if (AllNull(ARows) && AllNull(AColumns) && AllNull(ACells)) return;
    }
    const TvekVariantArray Null{Variant::Null()};
    // The column comes first because its CellIndex selects the slot in the row.
    TvekCrossColumn* Column = FColumns->Column(FNoColumns ? Null : Fit(AColumns, FColumns->IndexesCount));
    TvekCrossRow* Row = FRows->Row(FNoRows ? Null : Fit(ARows, FRows->IndexesCount));
    TvekCrossCellChain* Chain = Row->GetCell(Column->CellIndex);
    for (size_t I = 0; I < Chain->size(); ++I) {
        Variant V = I < ACells.size() ? ACells[I] : Variant::Null();
        if (V.IsEmpty()) V = Variant::Null();
        // Counting is done by adding: a present value is stored as 1 and a missing one as 0.
        if (FCellFunctions[I] == cfCount) V = V.IsNull() ? Variant(0) : Variant(1);
        TvekCrossCell& Cell = (*Chain)[I];
        if (Cell.Value.IsNull()) {
            Cell.Value = V;
            continue;
        }
        if (Cell.Value.IsString()) {
            const QString Add = V.ToString();
            // Line breaks around both texts make whole lines compare, so that ab is not taken for
            // a duplicate when the cell already holds abc.
            const QString Lines = QStringLiteral("\r\n") + Cell.Value.RawString() + QStringLiteral("\r\n");
            if (FAllowDuplicates || !Lines.contains(QStringLiteral("\r\n") + Add + QStringLiteral("\r\n")))
                Cell.Value = Variant(Cell.Value.RawString() + QStringLiteral("\r\n") + Add);
        } else {
            Cell.Value = vekCrossAdd(Cell.Value, V);
        }
        ++Cell.Count;
    }
}

// Puts back the copies made by EndMatrix. Moving them out leaves both null, so a second call does
// nothing until EndMatrix has run again.
void TvekCustomCrossView::RestoreValues() {
    if (!FValueRows || !FValueColumns) return;
    FRows = std::move(FValueRows);
    FColumns = std::move(FValueColumns);
    InitHeaders();
}

void TvekCustomCrossView::EndMatrix() {
    if (!FRows) return;
    RestoreValues();
    // The copies are taken before the totals are made, since CreateHeaders inserts total items and
    // CalcTotals overwrites cells. Calling EndMatrix again thus starts from plain values.
    FValueRows = FRows->Copy();
    FValueColumns = FColumns->Copy();
    CreateHeaders();
    CalcTotals();
    CalcBounds(FAddWidth, FAddHeight);
}

void TvekCustomCrossView::CreateHeaders() {
    CreateHeader(FColumnHeader.get(), FColumns.get(), !FNoColumns, Plain(FColumnTotalMemos));
    CreateHeader(FRowHeader.get(), FRows.get(), !FNoRows, Plain(FRowTotalMemos));
    const int Levels = FNoRows ? 0 : std::min(FRowLevels, CROSS_DIM_SIZE);
    // The captions of the row levels come first, in level order, and the label caption after them.
    // The row header's CalcBounds matches them to its levels by position.
    for (int I = 0; I < Levels; ++I) FCorner->AddChild(CornerMemos(I + 3));
    if (FRowHeader->HasCellHeaders) FCorner->AddChild(CornerMemos(2));
}

// Walks the ordered items once, adds each to the tree, and inserts totals where a group ends. Tree
// and item list grow in step, so leaf number and item number agree.
void TvekCustomCrossView::CreateHeader(TvekCrossHeader* Header, TvekIndexCollection* Items, bool GrandTotal,
                                       const std::vector<TvekCustomMemoView*>& TotalMemos) {
    // Without items there is no first key to start from, and no totals are made.
    if (Items->Count() == 0) return;
    const bool Unsorted = Items->SortOrder[0] == soNone;
    const int N = Items->IndexesCount;
    auto TotalMemo = [&](int M) {
        return M >= 0 && M < int(TotalMemos.size()) ? TotalMemos[size_t(M)] : nullptr;
    };
    TvekVariantArray Last = Items->Items(0)->Indexes;
    int I = 0;
    auto Subtotals = [&](const TvekVariantArray& Cur) {
        int K = 0;
        while (K < N && vekCrossEqual(Last[size_t(K)], Cur[size_t(K)])) ++K;
        if (K >= N) return;
        // Closes the inner groups before the outer ones. With three levels and a change at level
        // 0, the total at level 2 comes first, then the one at level 1.
        for (int M = N - 1; M > K; --M) {
            TvekCustomMemoView* Memo = TotalMemo(M);
            if (!MemoVisible(Memo)) continue;
            QString Caption = Memo->Text();
            const qsizetype At = Caption.indexOf(QLatin1String("[VALUE]"), 0, Qt::CaseInsensitive);
            // A total at level M sums up the group of level M - 1, so that group's value replaces
            // the placeholder. Only the first occurrence is replaced.
            if (At >= 0) Caption.replace(At, 7, Last[size_t(M - 1)].ToString());
            Last[size_t(M)] = Variant(TotalMark + Caption);
            Header->AddValues(Last, Unsorted, M);
            // The caption was needed for the tree; the stored key keeps the bare mark.
            Last[size_t(M)] = Variant(TotalMark);
            Items->InsertItem(I, Last)->TotalLevel = M;
            ++I;
        }
    };
    for (I = 0; I < Items->Count(); ++I) {
        const TvekVariantArray Cur = Items->Items(I)->Indexes;
        const int TotalLevel = Items->Items(I)->TotalLevel;
        // Must run before the current key joins the tree, so that the totals follow the group they
        // close.
        Subtotals(Cur);
        Header->AddValues(Cur, Unsorted, TotalLevel);
        Last = Cur;
    }
    // A key of Nulls stands for the end of the list and closes the groups of a last key whose
    // values are present.
    Subtotals(TvekVariantArray(size_t(N), Variant::Null()));
    TvekCustomMemoView* Grand = TotalMemo(0);
    // Added last and directly under the root, so it follows all other nodes. Without levels there
    // is nothing to sum up and GrandTotal is false.
    if (GrandTotal && MemoVisible(Grand)) {
        Last[0] = Variant(TotalMark + Grand->Text());
        Header->AddValues(Last, Unsorted, 0);
        Last[0] = Variant(TotalMark);
        Items->InsertItem(I, Last)->TotalLevel = 0;
    }
}

TvekCrossCellChain* TvekCustomCrossView::CellAt(int R, int C) const {
    if (!FRows || !FColumns || R < 0 || R >= FRows->Count() || C < 0 || C >= FColumns->Count())
        return nullptr;
    // Turns a position in the ordered columns into the slot of the row; an unused slot is created
    // on the way.
    return FRows->RowAt(R)->GetCell(FColumns->ColumnAt(C)->CellIndex);
}

void TvekCustomCrossView::CalcTotals() {
    // Total columns are filled first, row by row. The second pass runs over all columns, those
    // totals included, and so also fills the cells where two totals meet.
    CalcTotal(FColumnHeader.get(), FRows.get());
    CalcTotal(FRowHeader.get(), FColumns.get());
}

void TvekCustomCrossView::CalcTotal(TvekCrossHeader* Header, TvekIndexCollection* Items) {
    const std::vector<TvekCrossHeader*> Terminals = Header->TerminalItems();
    const bool ColumnsPass = Items == FColumns.get();
    const size_t Levels = size_t(std::clamp(FCellLevels, 0, CROSS_DIM_SIZE));
    for (int J = 0; J < Items->Count(); ++J) {
        // The aggregates belong to one row or column and start again for the next.
        for (TvekCrossHeader* T : Terminals) T->Reset(FCellFunctions);
        for (int I = 0; I < int(Terminals.size()); ++I) {
            TvekCrossHeader* T = Terminals[size_t(I)];
            TvekCrossCellChain* Chain = ColumnsPass ? CellAt(I, J) : CellAt(J, I);
            if (Chain == nullptr) continue;
            if (!T->IsTotal) {
                TvekVariantArray Values(Levels, Variant::Null()), Counts(Levels, Variant(0));
                for (size_t K = 0; K < Levels && K < Chain->size(); ++K) {
                    TvekCrossCell& Cell = (*Chain)[K];
                    // The raw sum is taken before the division below replaces it in the cell.
                    // Averages stay sums throughout the first pass, so 10 over 2 values and 20
                    // over 3 total 30 over 5, which is 6, and not the mean of two averages.
                    Values[K] = Cell.Value;
                    Counts[K] = Variant(Cell.Count);
                    if (ColumnsPass && FCellFunctions[K] == cfAvg && Cell.Count != 0)
                        Cell.Value = SafeDivide(Cell.Value, Variant(Cell.Count));
                }
                T->AddFuncValues(Values, Counts, FCellFunctions);
                continue;
            }
            // The parent holds the aggregate of the group. This works because a total comes after
            // the ordinary leaves of its group, which have been added by then.
            TvekCrossHeader* P = T->Parent;
            if (P == nullptr) continue;
            for (size_t K = 0; K < Levels && K < Chain->size(); ++K) {
                TvekCrossCell& Cell = (*Chain)[K];
                Cell.Value = P->FuncValues[K];
                // Stays 0 when the stored count cannot be read as a number.
                int Count = 0;
                TryVariant([&] { Count = P->Counts[K].ToInt(); });
                Cell.Count = Count;
                // Division waits for the second pass; a group without values shows 0.
                if (ColumnsPass && FCellFunctions[K] == cfAvg)
                    Cell.Value = Count == 0 ? Variant(0) : SafeDivide(Cell.Value, Variant(Count));
                // Counts are gathered for averages alone, so for cfCount the total itself serves
                // as the cell's count.
                if (!ColumnsPass && FCellFunctions[K] == cfCount)
                    TryVariant([&] { Cell.Count = Cell.Value.ToInt(); });
            }
        }
    }
}

// Takes positions in the ordered matrix, totals included once EndMatrix has run. Outside it the
// result is Null.
Variant TvekCustomCrossView::GetValue(int ARow, int AColumn, int ACellLevel) const {
    if (!FRows || !FColumns || ARow < 0 || ARow >= FRows->Count() || AColumn < 0 ||
        AColumn >= FColumns->Count())
        return Variant::Null();
    return FRows->RowAt(ARow)->GetCellValue(FColumns->ColumnAt(AColumn)->CellIndex, ACellLevel);
}

int TvekCustomCrossView::RowCount() const {
    return FRows ? FRows->Count() : 0;
}

int TvekCustomCrossView::ColCount() const {
    return FColumns ? FColumns->Count() : 0;
}

namespace {

bool IsTotalItem(TvekIndexCollection* Items, int Index) {
    // A TotalLevel of 0 or more marks a total, 0 being the grand total; an index out of range
    // counts as no total.
    return Items != nullptr && Index >= 0 && Index < Items->Count() && Items->Items(Index)->TotalLevel >= 0;
}

Variant KeyOf(TvekIndexCollection* Items, int Index) {
    if (Items == nullptr || Index < 0 || Index >= Items->Count()) return Variant::Null();
    // The whole key as one array. In the key of a total, the entry at its level is the bare mark,
    // and event handlers receive it in that form.
    return VarArrayOf(Items->Items(Index)->Indexes);
}

} // namespace

bool TvekCustomCrossView::IsTotalRow(int Index) const {
    return IsTotalItem(FRows.get(), Index);
}

bool TvekCustomCrossView::IsTotalColumn(int Index) const {
    return IsTotalItem(FColumns.get(), Index);
}

Variant TvekCustomCrossView::GetRowIndexes(int Index) const {
    return KeyOf(FRows.get(), Index);
}

Variant TvekCustomCrossView::GetColumnIndexes(int Index) const {
    return KeyOf(FColumns.get(), Index);
}

} // namespace vekora
