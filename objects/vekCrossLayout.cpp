// The cross-tab's layout: which parts show, the size of every header node and cell, and the bounds
// of the header blocks that printing and the design sample place.

#include "core/objects/vekDMPClass.h"
#include "core/report/vekReport.h"
#include "core/xml/vekXMLSerializer.h"
#include "objects/vekCross.h"
#include <QtCore/QHash>
#include <QtCore/QPair>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace vekora {

namespace {

// Memo slots can be empty, so a null memo is accepted here and simply skipped; UpdateVisibility
// passes its slots unchecked.
void SetMemoVisible(TvekCustomMemoView* M, bool Value) {
    if (M != nullptr) M->SetVisible(Value);
}

bool IsDMP(const TvekCustomMemoView* M) {
    return Is<TvekDMPMemoView>(M);
}

// The extra extent of a parent goes to its last child, down to the last leaf under it.
void FitChildren(TvekCrossHeader* Node, bool Widths) {
    // A leaf has no children to share its extent with, so its own size stands.
    if (Node->Items.empty()) return;
    double Sum = 0;
    for (auto& C : Node->Items) Sum += Widths ? C->Size.x() : C->Size.y();
    double& Own = Widths ? Node->Size.rx() : Node->Size.ry();
    // The larger of the two sides wins. Children of 30 and 40 under a parent of 50 raise the
    // parent to 70; under a parent of 100 the last child gets the missing 30 and becomes 70.
    if (Sum > Own) {
        Own = Sum;
    } else if (Own > Sum) {
        TvekCrossHeader* Last = Node->Items.back().get();
        (Widths ? Last->Size.rx() : Last->Size.ry()) += Own - Sum;
        // The last child is now larger than the sum of its own children, so the same extra has to
        // travel down its branch as well.
        FitChildren(Last, Widths);
    }
}

// Works from the leaves up, so that the children's sums are final when their parent is compared
// with them. Afterwards the extent of a node with children equals the sum of theirs, which
// PlaceColumns and PlaceRows need to fill a parent without gaps.
void AdjustExtents(TvekCrossHeader* Node, bool Widths) {
    for (auto& C : Node->Items) AdjustExtents(C.get(), Widths);
    FitChildren(Node, Widths);
}

// The level a node's extent counts for: the cell labels have the entry after the last level.
int LevelOf(TvekCrossHeader* Node) {
    return Node->IsCellHeader ? Node->LevelsCount : Node->GetLevel();
}

// A total above the last level has no nodes below it for the remaining levels, so it covers them
// itself. With three levels, totals at levels 0 and 1 span, while one at level 2 counts as an
// ordinary entry.
bool SpansLevels(TvekCrossHeader* Node) {
    return Node->IsTotal && !Node->IsCellHeader && Node->GetLevel() < Node->LevelsCount - 1;
}

// Adds the levels from From up to LevelsCount - 1; the cell label entry at LevelsCount stays out.
// With levels 20 and 30 and a label entry of 15, From 0 gives 50 and From 1 gives 30.
double SpanSum(const std::vector<double>& Levels, int From, int LevelsCount) {
    double S = 0;
    for (int I = std::max(From, 0); I < LevelsCount && I < int(Levels.size()); ++I) S += Levels[size_t(I)];
    return S;
}

// The extents per level (Extent picks width or height), with the totals that span several levels.
std::vector<double> LevelExtents(TvekCrossHeader* Root, bool Widths) {
    const int N = Root->LevelsCount;
    // One entry for each level plus a last one, at index N, for the cell labels.
    std::vector<double> Levels(size_t(N + 1), 0.0);
    const std::vector<TvekCrossHeader*> All = Root->AllItems();
    auto Extent = [&](TvekCrossHeader* H) { return Widths ? H->Size.x() : H->Size.y(); };
    for (TvekCrossHeader* H : All) {
        // A spanning total would inflate its first level by an extent that belongs to several, so
        // it waits for the second pass.
        if (SpansLevels(H)) continue;
        const int L = LevelOf(H);
        // The root has level -1 and fails the range test, so the title does not count towards a
        // level.
        if (L >= 0 && L <= N) Levels[size_t(L)] = std::max(Levels[size_t(L)], Extent(H));
    }
    // Without levels the tree still has one level, made for the single Null key, and it must take
    // no room.
    if (Root->NoLevels) Levels[0] = 0;
    for (TvekCrossHeader* H : All) {
        if (!SpansLevels(H)) continue;
        const double Sum = SpanSum(Levels, H->GetLevel(), N);
        // What the spanned levels lack goes to the last of them. Levels of 20 and 30 under a total
        // that needs 60 become 20 and 40, and the totals that follow already see the 40.
        if (Sum < Extent(H)) Levels[size_t(N - 1)] += Extent(H) - Sum;
    }
    return Levels;
}

// The extent across the levels comes from the shared table, so that nodes of one level line up
// whatever their own size. The root is outside the table and keeps its own size.
double NodeExtent(TvekCrossHeader* Node, const std::vector<double>& Levels, bool Widths) {
    if (Node->Parent == nullptr) return Widths ? Node->Size.x() : Node->Size.y();
    if (Node->IsCellHeader) return Levels[size_t(Node->LevelsCount)];
    if (Node->IsTotal) return SpanSum(Levels, Node->GetLevel(), Node->LevelsCount);
    const int L = Node->GetLevel();
    return L >= 0 && L < int(Levels.size()) ? Levels[size_t(L)] : 0;
}

// Children start below their node and run side by side, each moved on by the width of the one
// before it. The widths must have been through AdjustExtents first.
void PlaceColumns(TvekCrossHeader* Node, double X, double Y, const std::vector<double>& Levels) {
    const double H = NodeExtent(Node, Levels, false);
    Node->Bounds = {X, Y, Node->Size.x(), H};
    double CX = X;
    for (auto& C : Node->Items) {
        PlaceColumns(C.get(), CX, Y + H, Levels);
        CX += C->Size.x();
    }
}

// The mirror image of PlaceColumns: children start to the right of their node and are stacked by
// height.
void PlaceRows(TvekCrossHeader* Node, double X, double Y, const std::vector<double>& Levels) {
    const double W = NodeExtent(Node, Levels, true);
    Node->Bounds = {X, Y, W, Node->Size.y()};
    double CY = Y;
    for (auto& C : Node->Items) {
        PlaceRows(C.get(), X + W, CY, Levels);
        CY += C->Size.y();
    }
}

// The leaves under the root, the root itself left out.
std::vector<TvekCrossHeader*> Leaves(TvekCrossHeader* Root) {
    std::vector<TvekCrossHeader*> Result;
    // A root without children is terminal itself, hence the filter below. Nodes without a memo are
    // missing too, because AllItems does not list them.
    if (Root == nullptr) return Result;
    for (TvekCrossHeader* H : Root->TerminalItems())
        if (H != Root) Result.push_back(H);
    return Result;
}

// The last of Leaves(Root), looked for from the end: the pages of a large table ask for it again and
// again, and its header trees have many leaves.
TvekCrossHeader* LastLeaf(TvekCrossHeader* Root, TvekCrossHeader* Node) {
    for (auto It = Node->Items.rbegin(); It != Node->Items.rend(); ++It)
        if (TvekCrossHeader* Found = LastLeaf(Root, It->get())) return Found;
    // Applies the same conditions as Leaves: a memo, no children, and not the root. A branch that
    // ends in nodes without a memo returns null, and the search goes on with the sibling before
    // it.
    return Node != Root && Node->Memo != nullptr && Node->Items.empty() ? Node : nullptr;
}

// Cell memos that measure a text alike: the same class, parent and highlight, and the same stored form
// once the text is left out. The total cells mostly look as the others do.
class TMeasureGroups {
public:
    int Of(TvekCustomMemoView* Memo) {
        // The form of a memo is taken once and then remembered by its address. Width and rotation
        // must therefore be set before the first call and stay the same for later ones, as
        // CalcBounds does when it uses the groups.
        const auto Known = FGroups.constFind(Memo);
        if (Known != FGroups.constEnd()) return Known.value();
        const QString Text = Memo->Text();
        // The text has to be out of the memo while it is written, or each different text would
        // form a group of its own. It is put back right after.
        Memo->SetText(QString());
        TvekXMLSerializer Writer(nullptr);
        const QString Form = Memo->ClassName() + u' ' + QString::number(quintptr(Memo->Parent()), 16) + u' ' +
                             (Memo->Highlight()->Active() ? u'1' : u'0') + Writer.ObjToXML(Memo);
        Memo->SetText(Text);
        // An unknown form gets the next free number, 0 for the first and 1 for the second; a known
        // form keeps the number it has.
        const int Group = FForms.value(Form, int(FForms.size()));
        FForms.insert(Form, Group);
        FGroups.insert(Memo, Group);
        return Group;
    }

private:
    QHash<const TvekCustomMemoView*, int> FGroups;
    QHash<QString, int> FForms;
};

} // namespace

// --- sizes of the header nodes ----------------------------------------------------------------------------

void TvekCrossHeader::CalcSizes(double MaxWidth, double MinWidth, bool AutoSize) {
    // The base node measures nothing; column and row headers do their measuring through
    // HeaderSizes.
    Q_UNUSED(MaxWidth);
    Q_UNUSED(MinWidth);
    Q_UNUSED(AutoSize);
}

namespace {

// Gives the nodes their first size, before the cells make them grow. AllItems lists nodes that
// have a memo, so M needs no null check.
void HeaderSizes(TvekCrossHeader* Root, double MaxWidth, double MinWidth, bool AutoSize, bool Columns) {
    for (TvekCrossHeader* H : Root->AllItems()) {
        TvekCustomMemoView* M = H->Memo;
        // Text is measured when sizes are automatic, or when a visible memo has no width or no
        // height to offer. Otherwise the memo's designed size is used.
        if (AutoSize || ((M->Width() == 0 || M->Height() == 0) && M->Visible())) {
            M->SetWidth(MaxWidth);
            const QString Saved = M->Text();
            QString S = M->FormatData(H->Value);
            // An empty caption is measured as one space, so there is some text to take a size
            // from.
            if (S.isEmpty()) S = QStringLiteral(" ");
            M->SetText(S);
            H->Size = TvekCustomCrossView::CalcSize(M);
            // Nodes of one level share a memo, so its own text must return before the next node
            // uses it.
            M->SetText(Saved);
        } else if (Columns) {
            // A node with several children takes no width from its memo; AdjustExtents later gives
            // it the sum of theirs. A total takes no height, because LevelExtents and SpanSum
            // decide what it covers.
            if (H->Count() <= 1) H->Size.setX(M->Width());
            if (!H->IsTotal) H->Size.setY(M->Height());
        } else {
            // For rows the roles change: height comes from the leaves, width from the ordinary
            // nodes of each level.
            if (H->Count() == 0) H->Size.setY(M->Height());
            if (!H->IsTotal) H->Size.setX(M->Width());
        }
        // With limits of 20 and 200, a width of 5 becomes 20 and 300 becomes 200. If the limits
        // contradict each other, MaxWidth wins.
        H->Size.setX(std::min(std::max(H->Size.x(), MinWidth), MaxWidth));
    }
}

} // namespace

void TvekCrossColumnHeader::CalcSizes(double MaxWidth, double MinWidth, bool AutoSize) {
    HeaderSizes(this, MaxWidth, MinWidth, AutoSize, true);
}

void TvekCrossRowHeader::CalcSizes(double MaxWidth, double MinWidth, bool AutoSize) {
    HeaderSizes(this, MaxWidth, MinWidth, AutoSize, false);
}

// --- bounds of the header blocks --------------------------------------------------------------------------

void TvekCrossColumnHeader::CalcBounds() {
    // Widths are settled along the tree first, then heights per level. The corner may still raise
    // those heights, so placing the nodes has to come last.
    AdjustExtents(this, true);
    std::vector<double> Levels = LevelExtents(this, false);
    const int N = LevelsCount;
    if (Corner != nullptr) {
        // A hidden title or corner must not keep room in the row they share.
        if (Memo == nullptr || !Memo->Visible()) Size.setY(0);
        if (Corner->Memo == nullptr || !Corner->Memo->Visible()) Corner->Size.setY(0);
        // Title and corner memo stand in one row, so the taller of them sets the height for both.
        const double Both = std::max(Size.y(), Corner->Size.y());
        Size.setY(Both);
        if (!NoLevels) Corner->Size.setY(Both);

        // The rows summed beside the row captions: the level rows (or the title when there are none)
        // and the row of cell labels.
        std::vector<int> Entries;
        if (!NoLevels)
            for (int I = 0; I < N; ++I) Entries.push_back(I);
        if (HasCellHeaders) Entries.push_back(N);
        auto Sum = [&] {
            double S = NoLevels ? Size.y() : 0;
            for (int E : Entries) S += Levels[size_t(E)];
            return S;
        };
        // The number of rows that share the extra height of a tall caption; without levels the
        // title row is one of them.
        const int Count = int(Entries.size()) + (NoLevels ? 1 : 0);
        for (auto& C : Corner->Items) {
            const double S = Sum();
            // A caption lower than the rows beside it is stretched to their sum. In the other case
            // the rows grow: two rows of 20 beside a caption of 60 lack 20 and get 10 each.
            if (C->Size.y() <= S) {
                C->Size.setY(S);
                continue;
            }
            const double Extra = C->Size.y() - S;
            if (Count > 1) {
                for (int E : Entries) Levels[size_t(E)] += Extra / Count;
                if (NoLevels) Size.ry() += Extra / Count;
            } else if (NoLevels) {
                Size.setY(C->Size.y());
            } else if (!Entries.empty()) {
                // One level row beside a taller caption: the level row grows, so both line up.
                Levels[size_t(Entries.front())] += Extra;
            }
        }
    }
    PlaceColumns(this, 0, 0, Levels);
}

void TvekCrossRowHeader::CalcBounds() {
    AdjustExtents(this, false);
    std::vector<double> Levels = LevelExtents(this, true);
    const int N = LevelsCount;
    if (Corner != nullptr) {
        for (int I = 0; I < Corner->Count(); ++I) {
            TvekCrossHeader* C = Corner->Child(I);
            const int Entry = I < N && !NoLevels ? I : N;
            double& L = Levels[size_t(Entry)];
            // Caption and level share one column, so the wider of the two sets the width of both.
            if (L < C->Size.x())
                L = C->Size.x();
            else
                C->Size.setX(L);
        }
    }
    PlaceRows(this, 0, 0, Levels);
}

// --- the object's layout ----------------------------------------------------------------------------------

void TvekCustomCrossView::UpdateVisibility() {
    // BeginMatrix calls this after the headers are built, since the flags are set on the header
    // objects as well as on the memos.
    const bool HasRows = FRowLevels > 0, HasColumns = FColumnLevels > 0;
    const bool CornerVisible = FShowCorner && HasRows && FShowColumnHeader && FShowRowHeader;
    if (FCorner) FCorner->Visible = CornerVisible;
    SetMemoVisible(CornerMemos(0), CornerVisible && HasColumns && FShowTitle);
    // This memo captions the column of cell labels beside the rows, which exists when there are
    // several cell levels and they are not placed under the columns.
    SetMemoVisible(CornerMemos(2), CornerVisible && FCellLevels > 1 && !FPlainCells);
    const bool ColumnHeaderVisible = FShowColumnHeader;
    if (FColumnHeader) FColumnHeader->Visible = ColumnHeaderVisible;
    // The visibility of total memo 0 also decides in CreateHeader whether a grand total is made at
    // all, so this flag changes the matrix and not just the print.
    SetMemoVisible(ColumnTotalMemos(0), FShowColumnTotal && HasColumns);
    SetMemoVisible(CornerMemos(1), FShowTitle && ColumnHeaderVisible);
    SetMemoVisible(ColumnMemos(0), ColumnHeaderVisible && HasColumns);
    if (FRowHeader) FRowHeader->Visible = HasRows && FShowRowHeader;
    SetMemoVisible(RowTotalMemos(0), FShowRowTotal && HasRows);
}

// Changes the memo's height while measuring and restores it. Text, width and rotation are taken as
// the caller has set them.
QPointF TvekCustomCrossView::CalcSize(TvekCustomMemoView* Memo) {
    const double SavedHeight = Memo->Height();
    Memo->SetHeight(10000);
    double W = Memo->CalcWidth();
    double H = Memo->CalcHeight();
    if (IsDMP(Memo)) {
        W += vk1CharX;
        H += vk1CharY;
    }
    // A quarter turn makes the line length the height, so the two extents change places.
    if (Memo->Rotation() == 90 || Memo->Rotation() == 270) std::swap(W, H);
    Memo->SetHeight(SavedHeight);
    return {W, H};
}

// Read from the bounds, so it is meaningful after CalcBounds. Leaves reach down to the end of the
// last level, or of the labels under it, which lets one leaf answer for the whole header.
double TvekCustomCrossView::ColumnHeaderHeight() const {
    if (!FColumnHeader || !FColumnHeader->Visible) return 0;
    const TvekCrossHeader* Last = LastLeaf(FColumnHeader.get(), FColumnHeader.get());
    return Last == nullptr ? 0 : Last->Bounds.Bottom();
}

double TvekCustomCrossView::RowHeaderWidth() const {
    if (!FRowHeader || FNoRows || !FRowHeader->Visible) return 0;
    const TvekCrossHeader* Last = LastLeaf(FRowHeader.get(), FRowHeader.get());
    return Last == nullptr ? 0 : Last->Bounds.Right();
}

// AWidth goes in as the proposal and comes out as the decision. The script event runs first and
// its result is read back from element 2; the C++ handler then sees that result and has the last
// word.
void TvekCustomCrossView::DoCalcWidth(int Index, double& AWidth) {
    const Variant Values = GetColumnIndexes(Index);
    if (!FOnCalcWidth.isEmpty())
        if (auto* R = dynamic_cast<TvekReport*>(Report())) {
            Variant Params = VarArrayOf({Variant(Index), Values, Variant(AWidth)});
            R->DoParamEvent(FOnCalcWidth, Params);
            AWidth = Params.GetElement({2}).ToDouble();
        }
    if (OnBeforeCalcWidth) OnBeforeCalcWidth(Index, Values, AWidth);
}

// Works as DoCalcWidth does, with the row key and the row height.
void TvekCustomCrossView::DoCalcHeight(int Index, double& AHeight) {
    const Variant Values = GetRowIndexes(Index);
    if (!FOnCalcHeight.isEmpty())
        if (auto* R = dynamic_cast<TvekReport*>(Report())) {
            Variant Params = VarArrayOf({Variant(Index), Values, Variant(AHeight)});
            R->DoParamEvent(FOnCalcHeight, Params);
            AHeight = Params.GetElement({2}).ToDouble();
        }
    if (OnBeforeCalcHeight) OnBeforeCalcHeight(Index, Values, AHeight);
}

// Label nodes come first, then the header sizes, then the growth from the cells, and last the
// bounds. Each step reads what the one before it has left in the nodes.
void TvekCustomCrossView::CalcBounds(double AAddWidth, double AAddHeight) {
    if (!FColumnHeader || !FRowHeader || !FCorner) return;
    // Room added to every cell: more than some metres (a damaged template's 4294967295) would make each
    // row span thousands of pages and the build never end.
    static constexpr double MaxAdd = 10000;
    // An infinite or undefined value becomes 0; 4294967295 becomes 10000.
    const auto Bounded = [](double V) { return std::isfinite(V) ? std::clamp(V, -MaxAdd, MaxAdd) : 0.0; };
    AAddWidth = Bounded(AAddWidth);
    AAddHeight = Bounded(AAddHeight);
    // The leaves are collected before the labels are added. Afterwards the labels would be the
    // terminal nodes, and an index in these lists would no longer be a matrix row or column.
    const std::vector<TvekCrossHeader*> RowLeaves = Leaves(FRowHeader.get());
    const std::vector<TvekCrossHeader*> ColumnLeaves = Leaves(FColumnHeader.get());
    const int L = FCellLevels;
    if (L > 1) {
        const std::vector<TvekCustomMemoView*> Labels = Plain(FCellHeaderMemos);
        // Plain cells put their labels under the columns; otherwise the labels stand beside the
        // rows.
        const std::vector<TvekCrossHeader*>& Under = FPlainCells ? ColumnLeaves : RowLeaves;
        for (int I = 0; I < int(Under.size()); ++I)
            for (int K = 0; K < L; ++K) Under[size_t(I)]->AddCellHeader(Labels, I, K);
    }
    FColumnHeader->CalcSizes(FMaxWidth, FMinWidth, FAutoSize);
    FRowHeader->CalcSizes(FMaxWidth, FMinWidth, FAutoSize);
    FCorner->CalcSizes(FMaxWidth, FMinWidth, FAutoSize);

    // Many cells print the same text (the empty cells, equal sums, a total beside its only value): with
    // no width or height event to change a cell memo between them, memos that measure alike measure one
    // text once. The kept texts start again when there are a few thousand.
    const bool MeasuresRepeat =
        FOnCalcWidth.isEmpty() && !OnBeforeCalcWidth && FOnCalcHeight.isEmpty() && !OnBeforeCalcHeight;
    constexpr int MeasuredTexts = 4096;
    QHash<QPair<int, QString>, QPointF> Measured;
    TMeasureGroups Groups;
    for (int J = 0; J < int(ColumnLeaves.size()); ++J) {
        // The position among the leaves is the matrix index that GetValue takes, which holds
        // because CreateHeader adds nodes and matrix items in the same order.
        ColumnLeaves[size_t(J)]->IsIndex = true;
        ColumnLeaves[size_t(J)]->Index = J;
    }
    for (int I = 0; I < int(RowLeaves.size()); ++I) {
        TvekCrossHeader* R = RowLeaves[size_t(I)];
        R->IsIndex = true;
        R->Index = I;
        if (FAutoSize)
            for (int J = 0; J < int(ColumnLeaves.size()); ++J) {
                TvekCrossHeader* Q = ColumnLeaves[size_t(J)];
                for (int K = 0; K < L; ++K) {
                    TvekCustomMemoView* Memo = CellMemo(Q->TotalIndex, R->TotalIndex, K);
                    // The format comes from the ordinary cell memo of this level, so totals are
                    // written as the values are, even where another memo prints them.
                    TvekCustomMemoView* Format = CellMemos(K);
                    if (Memo == nullptr || Format == nullptr) continue;
                    // One memo serves many cells, so whatever is changed for measuring is saved
                    // here and restored below.
                    const QString SavedText = Memo->Text();
                    const int SavedRotation = Memo->Rotation();
                    const double SavedWidth = Memo->Width();
                    Memo->SetText(Memo->FormatData(GetValue(I, J, K), Format->DisplayFormat()));
                    Memo->SetRotation(0);
                    // The event starts from the maximum width; a different value coming back is
                    // how the code knows that a handler chose one.
                    double W = FMaxWidth;
                    DoCalcWidth(J, W);
                    Memo->SetWidth(W);
                    QPointF Size;
                    const auto Key =
                        MeasuresRepeat ? qMakePair(Groups.Of(Memo), Memo->Text()) : QPair<int, QString>();
                    const auto Known = MeasuresRepeat ? Measured.constFind(Key) : Measured.constEnd();
                    if (Known != Measured.constEnd()) {
                        Size = Known.value();
                    } else {
                        Size = CalcSize(Memo);
                        if (MeasuresRepeat) {
                            if (Measured.size() >= MeasuredTexts) Measured.clear();
                            Measured.insert(Key, Size);
                        }
                    }
                    Size.rx() += AAddWidth;
                    Size.ry() += AAddHeight;
                    Size.setX(std::max(std::min(Size.x(), double(FMaxWidth)), double(FMinWidth)));
                    // A width from the event replaces the limited one and is written straight to
                    // the column and its labels, so it can also make them narrower, which Grow
                    // cannot.
                    if (W != FMaxWidth) {
                        Size.setX(W);
                        Q->Size.setX(W);
                        for (auto& C : Q->Items) C->Size.setX(W);
                    }
                    if (FDefHeight != 0) Size.setY(FDefHeight);
                    // A column set to width 0 must not make its rows taller. This stands after the
                    // fixed height so that zero wins.
                    if (W == 0) Size.setY(0);
                    Memo->SetRotation(SavedRotation);
                    Memo->SetText(SavedText);
                    Memo->SetWidth(SavedWidth);

                    auto Grow = [](TvekCrossHeader* H, double V, bool Width) {
                        if (H == nullptr) return;
                        if (Width)
                            H->Size.setX(std::max(H->Size.x(), V));
                        else
                            H->Size.setY(std::max(H->Size.y(), V));
                    };
                    // The labels were added to childless leaves in the order of K, so child K is
                    // the label of cell level K.
                    auto Label = [K](TvekCrossHeader* H) { return K < H->Count() ? H->Child(K) : nullptr; };
                    // Plain cells stand side by side: each label takes its own width and the row
                    // takes the greatest height. Stacked cells do the reverse, and AdjustExtents
                    // later adds up the labels.
                    if (L > 1 && FPlainCells) {
                        Grow(Label(Q), Size.x(), true);
                        Grow(R, Size.y(), false);
                    } else if (L > 1) {
                        Grow(Label(R), Size.y(), false);
                        Grow(Q, Size.x(), true);
                    } else {
                        Grow(R, Size.y(), false);
                        Grow(Q, Size.x(), true);
                    }
                }
            }
        double H = R->Size.y();
        // Called for each row, with or without automatic sizes, once the cells have made the row
        // as high as they need.
        DoCalcHeight(I, H);
        R->Size.setY(H);
    }
    // The headers compare themselves with the corner's captions, so the corner is computed before
    // them. They then change the sizes of those captions, so it is computed once more at the end.
    FCorner->CalcBounds();
    FColumnHeader->CalcBounds();
    FRowHeader->CalcBounds();
    FCorner->CalcBounds();
}

} // namespace vekora
