// The layout of the export grid: edges sorted and merged into column and row boundaries, objects
// written into cells (later ones over earlier ones), empty rows dropped, partly covered objects cut
// into rectangular pieces and doubled frame lines removed.

#include "core/platform/Graphics.h"
#include "core/platform/vekRes.h"
#include "export/vekExportMatrix.h"
#include <QtCore/QRegularExpression>
#include <QtGui/QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {

// Eleven steps of Prepare advance the progress window.
constexpr int kPrepareSteps = 11;

// Whether a grid object still has something for one of its pieces to show.
bool HoldsContent(const TvekIEMObject* Obj) {
    if (Obj->Link != nullptr || Obj->Image() != nullptr) return true;
    const TvekWideStrings* Memo = Obj->Memo();
    for (int I = 0; I < Memo->Count(); ++I)
        if (!Memo->Get(I).trimmed().isEmpty()) return true;
    return false;
}

} // namespace

void TvekIEMatrix::Tick() {
    if (FProgress) FProgress->Tick();
}

void TvekIEMatrix::CloseProgress() {
    FProgress.reset();
}

void TvekIEMatrix::Prepare() {
    if (FPaging) {
        PreparePaged();
        return;
    }
    if (ShowProgress) {
        FProgress = std::make_unique<TvekProgress>();
        FProgress->Execute(kPrepareSteps, vekResources().Get(QStringLiteral("ProgressWait")), false, true);
    }
    try {
        if (FillArea) {
            auto Style = std::make_unique<TvekIEMStyle>();
            Style->Color = TAlphaColor(0xFFFFFFFFu);
            const int StyleIndex = AddStyleInternal(std::move(Style));
            auto Back = std::make_unique<TvekIEMObject>();
            Back->StyleIndex = StyleIndex;
            Back->Style = FIEMStyleList[size_t(StyleIndex)].get();
            Back->IsText = true;
            Back->Left = CropFillArea ? FMinLeft : 0;
            Back->Top = CropFillArea ? FMinTop : 0;
            Back->Width = FMaxWidth;
            Back->Height = FMaxHeight;
            AddPos(FXPos, 0);
            AddPos(FYPos, 0);
            // First in the list, so it lies under every other object.
            auto Placement = std::make_unique<TvekIEMObjectList>();
            Placement->Obj = std::move(Back);
            Placement->dx = 1;
            Placement->dy = 1;
            FIEMObjectList.insert(FIEMObjectList.begin(), std::move(Placement));
        }
        OrderByCells();
        FWidth = int(FXPos.size());
        FHeight = int(FYPos.size());
        Render();
        PlaceAnchors();
        if (!EmptyLines) {
            int y = 0;
            while (y < FHeight - 1) {
                bool Empty = true;
                for (int x = 0; x < FWidth && Empty; ++x) Empty = GetCell(x, y) == -1;
                if (Empty)
                    DeleteMatrixLine(y);
                else
                    ++y;
            }
        }
        Analyse();
        if (OptFrames) OptimizeFrames();
    } catch (...) {
        CloseProgress();
        throw;
    }
    CloseProgress();
}

bool TvekIEMatrix::QuickFind(const std::vector<std::unique_ptr<TvekIEMPos>>& List, long double Value,
                             int& Index) const {
    bool Result = false;
    int Lo = 0, Hi = int(List.size()) - 1;
    while (Lo <= Hi) {
        const int Mid = (Lo + Hi) / 2;
        if (List[size_t(Mid)]->Value < Value) {
            Lo = Mid + 1;
        } else {
            Hi = Mid - 1;
            if (List[size_t(Mid)]->Value == Value) {
                Result = true;
                Lo = Mid;
            }
        }
    }
    Index = Lo;
    return Result;
}

void TvekIEMatrix::OrderPosArray(std::vector<std::unique_ptr<TvekIEMPos>>& List, bool IsRows) {
    auto Sort = [&List] {
        std::stable_sort(List.begin(), List.end(),
                         [](const std::unique_ptr<TvekIEMPos>& A, const std::unique_ptr<TvekIEMPos>& B) {
                             return A->Value < B->Value;
                         });
    };
    Sort();
    Tick();
    // Of two close positions the greater survives, so a chain of close positions ends in its last one.
    size_t I = 0;
    while (I + 1 < List.size()) {
        if (Inaccuracy > List[I + 1]->Value - List[I]->Value)
            List.erase(List.begin() + std::ptrdiff_t(I));
        else
            ++I;
    }
    Tick();
    const long double MaxCell = IsRows ? MaxCellHeight : MaxCellWidth;
    const size_t Before = List.size();
    if (MaxCell > 0) {
        for (size_t K = 0; K + 1 < Before; ++K) {
            const long double From = List[K]->Value;
            const long double D = List[K + 1]->Value - From;
            if (D <= MaxCell) continue;
            const long long N = (long long)std::trunc(D / MaxCell);
            for (long long J = 1; J <= N; ++J) AddPos(List, From + (long double)J * MaxCell);
        }
    }
    Tick();
    if (List.size() != Before) Sort();
    Tick();
}

void TvekIEMatrix::OrderByCells(bool OrderColumns) {
    if (OrderColumns) OrderPosArray(FXPos, false);
    OrderPosArray(FYPos, true);
    // The first position at or after the edge, and the number of positions up to the far edge.
    auto Span = [this](const std::vector<std::unique_ptr<TvekIEMPos>>& List, long double From,
                       long double Size, int& Pos, int& Count) {
        int K = 0;
        QuickFind(List, From, K);
        if (K >= int(List.size())) return;
        Pos = K;
        Count = 0;
        long double V = From;
        int J = K;
        while (V < From + Size && J < int(List.size()) - 1) {
            ++J;
            V = List[size_t(J)]->Value;
            ++Count;
        }
    };
    for (auto& P : FIEMObjectList) {
        Span(FXPos, P->Obj->Left, P->Obj->Width, P->x, P->dx);
        Span(FYPos, P->Obj->Top, P->Obj->Height, P->y, P->dy);
    }
    Tick();
}

void TvekIEMatrix::FillAreaCells(int x, int y, int dx, int dy, int Value) {
    for (int Row = std::max(y, 0); Row < std::min(y + dy, FHeight); ++Row)
        for (int Col = std::max(x, 0); Col < std::min(x + dx, FWidth); ++Col)
            FMatrix[size_t(Row) * size_t(FWidth) + size_t(Col)] = Value;
}

void TvekIEMatrix::ReplaceArea(int ObjId, int x, int y, int dx, int dy, int Value) {
    for (int Row = std::max(y, 0); Row < std::min(y + dy, FHeight); ++Row)
        for (int Col = std::max(x, 0); Col < std::min(x + dx, FWidth); ++Col) {
            int& Cell = FMatrix[size_t(Row) * size_t(FWidth) + size_t(Col)];
            if (Cell == ObjId) Cell = Value;
        }
}

void TvekIEMatrix::Render() {
    FMatrix.assign(size_t(FWidth) * size_t(FHeight), -1);
    for (size_t I = 0; I < FIEMObjectList.size(); ++I) {
        TvekIEMObjectList* P = FIEMObjectList[I].get();
        TvekIEMObject* Obj = P->Obj.get();
        // A transparent object takes the fill of the object under its top-left cell, unless its text
        // would vanish in it.
        if (Obj->Style != nullptr && Obj->Style->Color == 0) {
            const TvekIEMObject* Below = GetObject(P->x, P->y);
            if (Below != nullptr && Below->Style != nullptr && Below->Style->Color != 0 &&
                Obj->Style->Font->Color() != Below->Style->Color) {
                const TAlphaColor Fill = Below->Style->Color;
                // Where its edge lies on the edge of a framed box below (a text in a frame), it takes the
                // box's frame on that side too, or the cells it wins would cut the frame there.
                const TvekIEMStyle* Box = Below->Style;
                TvekFrameTypes Sides = Obj->Style->FrameTyp;
                const bool Own = !Sides.IsEmpty();
                if (!Own && Below->IsText) {
                    if (Box->FrameTyp.Contains(ftLeft) && Obj->Left == Below->Left) Sides.Include(ftLeft);
                    if (Box->FrameTyp.Contains(ftTop) && Obj->Top == Below->Top) Sides.Include(ftTop);
                    if (Box->FrameTyp.Contains(ftRight) &&
                        Obj->Left + Obj->Width == Below->Left + Below->Width)
                        Sides.Include(ftRight);
                    if (Box->FrameTyp.Contains(ftBottom) &&
                        Obj->Top + Obj->Height == Below->Top + Below->Height)
                        Sides.Include(ftBottom);
                }
                SetStyleCopy(Obj, Obj->Style, [Fill, Sides, Own, Box](TvekIEMStyle& Copy) {
                    Copy.Color = Fill;
                    if (Own || Sides.IsEmpty()) return;
                    Copy.FrameTyp = Sides;
                    Copy.FrameWidth = Box->FrameWidth;
                    Copy.FrameColor = Box->FrameColor;
                    Copy.FrameStyle = Box->FrameStyle;
                });
            }
        }
        FillAreaCells(P->x, P->y, P->dx, P->dy, int(I));
    }
    Tick();
}

void TvekIEMatrix::DeleteMatrixLine(int y) {
    if (y < 0 || y >= FHeight) return;
    const long double H = y < FHeight - 1 ? FYPos[size_t(y) + 1]->Value - FYPos[size_t(y)]->Value : 0;
    // The pages end where their rows are now: a break left where it was would be met rows too late,
    // and a continuous workbook would put the first rows of a page on the sheet of the one before.
    if (H > 0) MovePageBreaks(FYPos[size_t(y)]->Value, FYPos[size_t(y) + 1]->Value);
    for (size_t I = size_t(y) + 1; I < FYPos.size(); ++I) FYPos[I]->Value -= H;
    FYPos.erase(FYPos.begin() + y);
    // An anchor of the removed row goes to the row that moves into its place.
    for (TAnchor& A : FAnchors)
        if (A.Row > y) --A.Row;
    const size_t W = size_t(FWidth);
    std::copy(FMatrix.begin() + std::ptrdiff_t((size_t(y) + 1) * W),
              FMatrix.begin() + std::ptrdiff_t(FHeight * W), FMatrix.begin() + std::ptrdiff_t(size_t(y) * W));
    --FHeight;
}

void TvekIEMatrix::FindRectArea(int x, int y, int& dx, int& dy) const {
    const int Id = GetCell(x, y);
    auto RunFrom = [&](int Row) {
        int N = 0;
        while (x + N < FWidth && GetCell(x + N, Row) == Id) ++N;
        return N;
    };
    dx = RunFrom(y);
    dy = 1;
    for (int Row = y + 1; Row < FHeight && GetCell(x, Row) == Id; ++Row) {
        if (RunFrom(Row) < dx) break;
        ++dy;
    }
}

void TvekIEMatrix::Analyse() {
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) {
            const int Id = GetCell(x, y);
            if (Id < 0) continue;
            TvekIEMObjectList* P = FIEMObjectList[size_t(Id)].get();
            if (P->Exist) continue;
            int dx = 0, dy = 0;
            FindRectArea(x, y, dx, dy);
            // Rows removed above moved the object: its span still fits, so only the place changes.
            if (P->dx == dx && P->dy == dy) {
                P->x = x;
                P->y = y;
            }
            if (P->x == x && P->y == y && P->dx == dx && P->dy == dy) {
                P->Exist = true;
                continue;
            }
            // The first cell of an object that is cut: its content goes to the piece that shows it
            // (a thin strip above a marker drawn over a number would clip the number away), which is
            // cut first; the other pieces stay empty.
            if (HoldsContent(P->Obj.get()) && !ContentInFirstPiece) {
                int cx = 0, cy = 0, cdx = 0, cdy = 0;
                ContentPiece(Id, x, y, cx, cy, cdx, cdy);
                const bool Here = cx == x && cy == y && cdx == dx && cdy == dy;
                CutObject(Id, cx, cy, cdx, cdy, true);
                if (Here || GetCell(x, y) != Id) continue;
                FindRectArea(x, y, dx, dy);
            }
            CutObject(Id, x, y, dx, dy, ContentInFirstPiece && HoldsContent(P->Obj.get()));
        }
    Tick();
}

TvekRect TvekIEMatrix::ContentBox(const TvekIEMObject* Obj) const {
    const TvekRect Whole{double(Obj->Left), double(Obj->Top), double(Obj->Left + Obj->Width),
                         double(Obj->Top + Obj->Height)};
    const TvekIEMStyle* S = Obj->Style;
    if (!Obj->IsText || S == nullptr || S->Rotation % 360 != 0 || S->Font->Size() <= 0) return Whole;
    QStringList Lines;
    for (int I = 0; I < Obj->Memo()->Count(); ++I) Lines << Obj->Memo()->Get(I);
    while (!Lines.isEmpty() && Lines.last().trimmed().isEmpty()) Lines.removeLast();
    if (Lines.isEmpty()) return Whole;
    static const QRegularExpression Tag(QStringLiteral("<[^<>]*>"));
    const QFontMetricsF Metrics(vekMakeQFont(S->Font->Name(), S->Font->GetHeight(), S->Font->Style()),
                                vekTextDevice());
    const double Room = std::max(1.0, double(Obj->Width - 2 * S->GapX));
    const double LineHeight = std::max(1.0, Metrics.height() + double(S->LineSpacing));
    double Wide = 0, Count = 0;
    for (QString Line : Lines) {
        if (Obj->HTMLTags) Line.remove(Tag);
        const double W = Metrics.horizontalAdvance(Line);
        // A line wider than the box wraps when the object wraps, else runs out of it.
        Count += S->WordWrap && W > Room ? std::ceil(W / Room) : 1;
        Wide = std::max(Wide, W);
    }
    const double W = S->HAlign == haBlock ? Room : std::min(Wide, Room);
    const double H = std::min(Count * LineHeight, std::max(1.0, double(Obj->Height - 2 * S->GapY)));
    double L = Whole.Left + double(S->GapX);
    if (S->HAlign == haRight) L = Whole.Right - double(S->GapX) - W;
    if (S->HAlign == haCenter) L = Whole.Left + (Whole.Right - Whole.Left - W) / 2;
    double T = Whole.Top + double(S->GapY);
    if (S->VAlign == vaBottom) T = Whole.Bottom - double(S->GapY) - H;
    if (S->VAlign == vaCenter) T = Whole.Top + (Whole.Bottom - Whole.Top - H) / 2;
    return TvekRect{L, T, L + W, T + H};
}

void TvekIEMatrix::ContentPiece(int ObjId, int x, int y, int& cx, int& cy, int& cdx, int& cdy) const {
    const TvekIEMObjectList* P = FIEMObjectList[size_t(ObjId)].get();
    const TvekRect Box = ContentBox(P->Obj.get());
    // The object's cells lie in its columns and, from its first row with a cell left, in as many
    // rows as it spans.
    int From = std::clamp(P->x, 0, FWidth), To = std::clamp(P->x + P->dx, 0, FWidth);
    if (x < From || x >= To) From = 0, To = FWidth;
    const int Last = std::min(FHeight, y + std::max(P->dy, 1));
    const int N = To - From;
    cx = x, cy = y;
    FindRectArea(x, y, cdx, cdy);
    double BestShown = -1, BestArea = -1;
    // Every largest rectangle of the object's cells, found at its bottom row by the column that
    // limits its height: Up holds each column's run of the object's cells ending at the row.
    std::vector<int> Up(size_t(N), 0), Left(size_t(N), 0), Right(size_t(N), 0), Stack;
    auto X = [this](int Col) { return double(GetXPosById(Col)); };
    auto Y = [this](int Row) { return double(GetYPosById(Row)); };
    for (int Row = y; Row < Last; ++Row) {
        for (int C = 0; C < N; ++C) Up[size_t(C)] = GetCell(From + C, Row) == ObjId ? Up[size_t(C)] + 1 : 0;
        Stack.clear();
        for (int C = 0; C < N; ++C) {
            while (!Stack.empty() && Up[size_t(Stack.back())] >= Up[size_t(C)]) Stack.pop_back();
            Left[size_t(C)] = Stack.empty() ? 0 : Stack.back() + 1;
            Stack.push_back(C);
        }
        Stack.clear();
        for (int C = N - 1; C >= 0; --C) {
            while (!Stack.empty() && Up[size_t(Stack.back())] >= Up[size_t(C)]) Stack.pop_back();
            Right[size_t(C)] = Stack.empty() ? N : Stack.back();
            Stack.push_back(C);
        }
        for (int C = 0; C < N; ++C) {
            const int Height = Up[size_t(C)];
            if (Height == 0) continue;
            const int L = From + Left[size_t(C)], R = From + Right[size_t(C)], T = Row + 1 - Height;
            const double PL = X(L), PR = X(R), PT = Y(T), PB = Y(Row + 1);
            const double Shown = std::max(0.0, std::min(PR, Box.Right) - std::max(PL, Box.Left)) *
                                 std::max(0.0, std::min(PB, Box.Bottom) - std::max(PT, Box.Top));
            const double Area = (PR - PL) * (PB - PT);
            if (Shown > BestShown || (Shown == BestShown && Area > BestArea)) {
                BestShown = Shown, BestArea = Area;
                cx = L, cy = T, cdx = R - L, cdy = Height;
            }
        }
    }
}

void TvekIEMatrix::CutObject(int ObjId, int x, int y, int dx, int dy, bool TakesContent) {
    TvekIEMObject* Cut = FIEMObjectList[size_t(ObjId)]->Obj.get();
    auto Piece = std::make_unique<TvekIEMObject>();
    Piece->StyleIndex = Cut->StyleIndex;
    Piece->Style = Cut->Style;
    Piece->Left = GetXPosById(x);
    Piece->Top = GetYPosById(y);
    Piece->Width = GetXPosById(x + dx) - Piece->Left;
    Piece->Height = GetYPosById(y + dy) - Piece->Top;
    Piece->Parent = Cut;
    Piece->IsText = Cut->IsText;
    Piece->IsRichText = Cut->IsRichText;
    Piece->HTMLTags = Cut->HTMLTags;
    Piece->Header = Cut->Header;
    Piece->Footer = Cut->Footer;
    if (TakesContent) {
        Piece->SetImage(Cut->ReleaseImage());
        Piece->Link = Cut->Link;
        Cut->Link = nullptr;
        Piece->IsText = Cut->IsText;
        Piece->Memo()->Assign(Cut->Memo());
        Cut->Memo()->Clear();
        Cut->IsText = true;
    }
    const int PieceId = AddInternalObject(std::move(Piece), x, y, dx, dy);
    ReplaceArea(ObjId, x, y, dx, dy, PieceId);
    CloneFrames(ObjId, PieceId);
    FIEMObjectList[size_t(PieceId)]->Exist = true;
}

void TvekIEMatrix::CloneFrames(int Obj1, int Obj2) {
    TvekIEMObject* Cut = GetObjectById(Obj1);
    TvekIEMObject* Piece = GetObjectById(Obj2);
    if (Cut == nullptr || Piece == nullptr || Cut->Style == nullptr || Piece->Style == nullptr) return;
    const TvekFrameTypes Old = Cut->Style->FrameTyp;
    TvekFrameTypes Sides;
    if (Old.Contains(ftTop) && Cut->Top == Piece->Top) Sides.Include(ftTop);
    if (Old.Contains(ftLeft) && Cut->Left == Piece->Left) Sides.Include(ftLeft);
    if (Old.Contains(ftBottom) && Cut->Top + Cut->Height == Piece->Top + Piece->Height)
        Sides.Include(ftBottom);
    if (Old.Contains(ftRight) && Cut->Left + Cut->Width == Piece->Left + Piece->Width) Sides.Include(ftRight);
    if (Sides == Piece->Style->FrameTyp) return;
    SetStyleCopy(Piece, Cut->Style, [Sides](TvekIEMStyle& Copy) { Copy.FrameTyp = Sides; });
}

void TvekIEMatrix::OptimizeFrames() {
    auto SameLine = [](const TvekIEMStyle* A, const TvekIEMStyle* B) {
        return A->FrameWidth == B->FrameWidth && A->FrameColor == B->FrameColor;
    };
    for (int y = 0; y < FHeight; ++y)
        for (int x = 0; x < FWidth; ++x) {
            TvekIEMObject* Obj = GetObject(x, y);
            if (Obj == nullptr || Obj->Style == nullptr) continue;
            TvekFrameTypes Sides = Obj->Style->FrameTyp;
            if (Sides.Contains(ftTop) && y > 0) {
                const TvekIEMObject* Above = GetObject(x, y - 1);
                if (Above != nullptr && Above != Obj && Above->Style != nullptr &&
                    Above->Style->FrameTyp.Contains(ftBottom) && SameLine(Above->Style, Obj->Style))
                    Sides = Sides - TvekFrameTypes{ftTop};
            }
            if (Sides.Contains(ftLeft) && x > 0) {
                const TvekIEMObject* Before = GetObject(x - 1, y);
                if (Before != nullptr && Before != Obj && Before->Style != nullptr &&
                    Before->Style->FrameTyp.Contains(ftRight) && SameLine(Before->Style, Obj->Style))
                    Sides = Sides - TvekFrameTypes{ftLeft};
            }
            if (Sides == Obj->Style->FrameTyp) continue;
            SetStyleCopy(Obj, Obj->Style, [Sides](TvekIEMStyle& Copy) { Copy.FrameTyp = Sides; });
        }
}

} // namespace vekora
