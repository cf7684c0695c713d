/*
 * Turns a page's objects into plain text on a grid of characters, FScreen. For each page the
 * scales FpX and FpY, the page units covered by one character, are lowered to suit the densest
 * text; they set the grid's size, and the same scales then place every object. Text and frames are
 * drawn into the blank grid, surplus empty columns are squeezed out, and the rows are written as
 * UTF-8 lines. The order matters: measuring must end before the grid is sized, and drawing before
 * columns are removed.
 */
#include "export/vekExportText.h"

#include "core/platform/vekFMX.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "export/vekExportDialogs.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {

// Dense text in a tall page could ask for a screen of any size; beyond this the rows below are dropped.
constexpr qint64 kMaxScreenCells = 8'000'000;
// Bounds every rounded coordinate and size, so that sums such as cx + w stay well within an int.
constexpr int kMaxScreenSide = 100'000;

// Rounds to the nearest whole cell, a half going to the even neighbour in the default rounding
// mode (2.5 gives 2). Infinity and NaN are caught first, because converting them to int is
// undefined.
int ScreenRound(long double Value) {
    if (!std::isfinite(double(Value))) return 0;
    return int(std::clamp<long double>(std::nearbyint(Value), -kMaxScreenSide, kMaxScreenSide));
}

// An object without a style reports size 0, which ExportPage takes as nothing to measure.
double FontSize(const TvekIEMObject* Obj) {
    return Obj->Style != nullptr ? Obj->Style->Font->Size() : 0;
}

} // namespace

TvekSimpleTextExport::TvekSimpleTextExport(TComponent* AOwner) : TvekTextGridExport(AOwner) {
    FilterDesc = vekGet(8801);
    DefaultExt = vekGet(8802);
}

TvekSimpleTextExport::~TvekSimpleTextExport() = default;

void TvekSimpleTextExport::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekSimpleTextExport;
    P.Prop("PageBreaks", &C::PageBreaks, &C::PageBreaks).Default(true);
    P.Prop("Frames", &C::Frames, &C::Frames).Default(false);
    P.Prop("EmptyLines", &C::EmptyLines, &C::EmptyLines).Default(false);
    P.Prop("OEMCodepage", &C::OEMCodepage, &C::OEMCodepage).Default(false);
    P.Prop("OpenAfterExport", &C::OpenAfterExport, &C::OpenAfterExport).Default(false);
    P.Prop("DeleteEmptyColumns", &C::DeleteEmptyColumns, &C::DeleteEmptyColumns).Default(true);
}

QString TvekSimpleTextExport::GetDescription() {
    return vekResources().Get(QStringLiteral("SimpleTextExport"));
}

TModalResult TvekSimpleTextExport::ShowModal() {
    TvekExportDialogSpec Spec;
    Spec.Caption = vekGet(8800);
    Spec.FileFilter = vekGet(8801);
    Spec.DefaultExt = vekGet(8802);
    Spec.SettingsCaption = vekGet(8302);
    // The dialog is given the addresses of the settings, not copies of them. DeleteEmptyColumns
    // has no check box here and is reachable only as a property.
    Spec.Checks = {{vekGet(6), &PageBreaks},
                   {vekGet(8312), &Frames},
                   {vekGet(8305), &EmptyLines},
                   {vekGet(8304), &OEMCodepage}};
    Spec.OpenAfterExport = &OpenAfterExport;
    return vekRunExportDialog(this, Spec);
}

void TvekSimpleTextExport::ScreenType(int x, int y, char32_t Ch) {
    // Past the end of a row the text goes on at the start of the next one; a frame left of the first
    // column is lost rather than landing at the end of the row above.
    if (x < 0 || y < 0) return;
    // With a width of 80, x = 82 in row 1 gives 162, which is column 2 of row 2. The product is
    // taken in 64 bits, and cells past the end of the grid are dropped.
    const qint64 At = qint64(x) + qint64(y) * FScreenWidth;
    if (At < qint64(FScreen.size())) FScreen[size_t(At)] = Ch;
}

void TvekSimpleTextExport::ScreenString(int x, int y, const std::u32string& S) {
    for (size_t I = 0; I < S.size(); ++I) ScreenType(x + int(I), y, S[I]);
}

// Shortens each run of empty columns to two: five blank columns between two texts become two. A
// column counts as empty only if it is blank in every row, so all objects must be drawn first.
// FScreenWidth stays as it is; the freed cells at the right are filled with blanks.
void TvekSimpleTextExport::DeleteEmptyScreenColumns() {
    const int W = FScreenWidth, H = FScreenHeight;
    if (W < 2) return;
    std::vector<bool> Empty(size_t(W), true);
    for (int y = 0; y < H; ++y) {
        const char32_t* Row = FScreen.data() + size_t(y) * size_t(W);
        for (int x = 0; x < W; ++x)
            if (Row[x] != U' ') Empty[size_t(x)] = false;
    }
    // Two empty columns after text (or at the start) stay; the last column always does.
    std::vector<int> Kept;
    Kept.reserve(size_t(W));
    int Keep = 2;
    for (int x = 0; x < W - 1; ++x) {
        if (!Empty[size_t(x)]) {
            Keep = 2;
            Kept.push_back(x);
        } else if (Keep > 0) {
            --Keep;
            Kept.push_back(x);
        }
    }
    Kept.push_back(W - 1);
    if (int(Kept.size()) == W) return;
    for (int y = 0; y < H; ++y) {
        char32_t* Row = FScreen.data() + size_t(y) * size_t(W);
        // Kept columns only move left, so each row is compacted in place.
        for (size_t I = 0; I < Kept.size(); ++I) Row[I] = Row[Kept[I]];
        std::fill(Row + Kept.size(), Row + W, U' ');
    }
}

void TvekSimpleTextExport::ScreenMemo(const TvekIEMObject* Obj) {
    const int cx = ScreenRound(Obj->Left / FpX), cy = ScreenRound(Obj->Top / FpY);
    const int w = ScreenRound(Obj->Width / FpX), h = ScreenRound(Obj->Height / FpY);
    const TvekHAlign Align = Obj->Style != nullptr ? Obj->Style->HAlign : haLeft;
    // Text gets w - 2 cells, from cx to cx + w - 3, which leaves cx + w - 2 for the right frame.
    // Longer lines are not cut and run on into the cells beyond.
    const int n = w - 2;
    for (int I = 0; I < Obj->Memo()->Count(); ++I) {
        // UTF-32 gives one element per code point, so a surrogate pair takes a single cell.
        std::u32string S = Obj->Memo()->Get(I).toStdU32String();
        const int Len = int(S.size());
        if (Align == haRight) {
            if (Len < n) S.insert(0, size_t(n - Len), U' ');
        } else if (Align == haCenter) {
            // For n = 10 and a text of 4, three blanks go before it and three after, filling all
            // 10 cells.
            const int Before = std::max(0, n / 2 - Len / 2);
            S.insert(0, size_t(Before), U' ');
            if (int(S.size()) < n) S.append(size_t(n - int(S.size())), U' ');
        } else if (Len < n) {
            S.append(size_t(n - Len), U' ');
        }
        ScreenString(cx, cy + I, S);
    }
    if (!Frames || Obj->Style == nullptr) return;
    const TvekFrameTypes Sides = Obj->Style->FrameTyp;
    for (int y = cy; y <= cy + h - 1; ++y) {
        if (Sides.Contains(ftLeft)) ScreenType(cx - 1, y, U'|');
        if (Sides.Contains(ftRight)) ScreenType(cx + w - 2, y, U'|');
    }
    // Drawn after the vertical sides, so a corner shared by both shows a dash. The top line lies
    // in the row above the text, the same row as the bottom line of an object ending there.
    for (int x = cx - 1; x <= cx + w - 2; ++x) {
        if (Sides.Contains(ftTop)) ScreenType(x, cy - 1, U'-');
        if (Sides.Contains(ftBottom)) ScreenType(x, cy + h - 1, U'-');
    }
}

void TvekSimpleTextExport::StartPage(TvekComponent* Page, int Index) {
    TvekTextGridExport::StartPage(Page, Index);
    // A high starting value that ExportPage can only lower. Resetting it here gives each page its
    // own scale.
    FpX = FpY = 65535;
}

void TvekSimpleTextExport::ExportPage(TStream* Out) {
    FMatrix->Prepare();
    for (int Id = 0; Id < FMatrix->GetObjectsCount(); ++Id) {
        const TvekIEMObject* Obj = FMatrix->GetObjectById(Id);
        const TvekRect R = FMatrix->GetObjectBounds(Obj);
        const long double Size = FontSize(Obj);
        int Longest = 0;
        // The longest line decides the horizontal scale: a width of 120 with 10 characters at size
        // 10 gives 120 * 6 / 100 = 7.2 units per character.
        for (int I = 0; I < Obj->Memo()->Count(); ++I)
            Longest = std::max(Longest, int(Obj->Memo()->Get(I).size()));
        // A font size of 0 measures nothing, like an object without text.
        long double v = Longest > 0 && Size > 0 ? (R.Right - R.Left) * 6 / (Longest * Size) : 0;
        // The floor of 1 keeps the grid from being wider than the page has units.
        if (v < 1) v = 1;
        if (v < FpX) FpX = v;
        const int Lines = Obj->Memo()->Count();
        v = Lines > 0 && Size > 0 ? (R.Bottom - R.Top) * 5 / (Lines * Size) : 0;
        // A result of 0 is skipped, as it would later divide the page height by zero. If no object
        // has measurable text, FpY keeps its starting value and the grid gets almost no rows.
        if (v < FpY && v != 0) FpY = v;
    }
    FScreenWidth = std::max(0, ScreenRound(FPage->Width() / FpX));
    FScreenHeight = std::max(0, ScreenRound(FPage->Height() / FpY));
    if (FScreenWidth > 0 && qint64(FScreenWidth) * FScreenHeight > kMaxScreenCells) {
        const int Wanted = FScreenHeight;
        // The width is kept and rows are given up: 1,000 columns leave 8,000 rows.
        FScreenHeight = int(kMaxScreenCells / FScreenWidth);
        // What is cut is said, not lost in silence.
        if (Report != nullptr)
            Report->Errors()->Add(
                QStringLiteral("Text export: a page needs %1 x %2 characters, more than the "
                               "%3 the text screen holds; the lines below line %4 are "
                               "left out")
                    .arg(FScreenWidth)
                    .arg(Wanted)
                    .arg(kMaxScreenCells)
                    .arg(FScreenHeight));
    }
    FScreen.assign(size_t(FScreenWidth) * size_t(FScreenHeight), U' ');

    // Where objects overlap, the one met later in this row by row walk overwrites the earlier,
    // padding blanks included.
    for (int y = 0; y < FMatrix->Height() - 1; ++y)
        for (int x = 0; x < FMatrix->Width(); ++x)
            if (const TvekIEMObject* Obj = FMatrix->GetObject(x, y)) ScreenMemo(Obj);

    if (DeleteEmptyColumns) DeleteEmptyScreenColumns();

    QByteArray Text;
    for (int y = 0; y < FScreenHeight; ++y) {
        // Trailing blanks and control characters are trimmed, so the grid's full width never
        // reaches the output. A row left with nothing is written as a bare line end only when
        // EmptyLines is set.
        std::u32string Line(FScreen.begin() + std::ptrdiff_t(size_t(y) * size_t(FScreenWidth)),
                            FScreen.begin() + std::ptrdiff_t(size_t(y + 1) * size_t(FScreenWidth)));
        while (!Line.empty() && Line.back() <= U' ') Line.pop_back();
        const bool Visible = std::any_of(Line.begin(), Line.end(), [](char32_t C) { return C > U' '; });
        if (Visible || EmptyLines) Text += QString::fromStdU32String(Line).toUtf8() + "\r\n";
    }
    // The form feed follows every page, the last one included.
    if (PageBreaks) Text += '\f';
    Out->WriteBuffer(Text);
}

} // namespace vekora
