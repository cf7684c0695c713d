#include "core/objects/vekTextLayout.h"

#include "core/objects/vekMemoView.h"
#include "core/platform/AlphaColors.h"
#include "core/report/vekReport.h"
#include <QtCore/QStringList>
#include <QtGui/QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vekora {

QString vekNormalizeText(const QString& Text, bool RemoveLastLF) {
    // Most texts are one line whose only line end is the CR LF the lists end every line with.
    const qsizetype CR = Text.indexOf(u'\r');
    if (CR >= 0 && CR == Text.size() - 2 && Text[CR + 1] == u'\n')
        return RemoveLastLF ? Text.left(CR) : Text.left(CR) + u'\n';
    QString S = Text;
    S.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (RemoveLastLF && Text.endsWith(u'\n')) S.chop(1);
    return S;
}

QString vekVisibleText(const QString& S, double Width, double Height, double Pitch, TvekHAlign HAlign,
                       TvekVAlign VAlign, bool WordWrap) {
    if (!(Pitch > 0) || !std::isfinite(Width) || !std::isfinite(Height)) return S;
    const double Rows = std::ceil(std::max(Height, 0.0) / Pitch) + 2;
    const double PerRow = std::ceil(std::max(Width, 0.0) / (Pitch / 10)) + 2;
    if (double(S.size()) <= 4 * Rows * PerRow) return S;
    const auto RowCount = qsizetype(Rows);
    const auto RowChars = qsizetype(PerRow);
    if (VAlign == vaCenter) {
        // The middle rows: as many characters around the middle as the box could show.
        const qsizetype Keep = RowCount * RowChars;
        return S.mid(S.size() / 2 - Keep / 2, Keep);
    }
    // Whole lines from the top (or the bottom), each wrapped into rows of at most RowChars characters;
    // without wrapping a line is one row, of which a left-aligned one shows only its beginning.
    const bool FromEnd = VAlign == vaBottom;
    QStringList Kept;
    qsizetype Left = RowCount;
    qsizetype Pos = FromEnd ? S.size() : 0;
    while (Left > 0 && (FromEnd ? Pos > 0 : Pos < S.size())) {
        qsizetype Start, End;
        if (FromEnd) {
            End = Pos;
            Start = S.lastIndexOf(u'\n', End - 1) + 1;
            Pos = Start - 1;
        } else {
            Start = Pos;
            End = S.indexOf(u'\n', Start);
            if (End < 0) End = S.size();
            Pos = End + 1;
        }
        qsizetype Length = End - Start;
        if (WordWrap) {
            const qsizetype Take = std::min(Length, Left * RowChars);
            if (FromEnd) Start = End - Take;
            Length = Take;
            Left -= std::max<qsizetype>(1, (Take + RowChars - 1) / RowChars);
        } else {
            if (HAlign == haLeft) Length = std::min(Length, RowChars);
            --Left;
        }
        Kept.append(S.mid(Start, Length));
    }
    if (FromEnd) std::reverse(Kept.begin(), Kept.end());
    return Kept.join(u'\n');
}

TTextAlign vekHAlignToTextAlign(TvekHAlign Align) {
    switch (Align) {
    case haRight: return TTextAlign::Trailing;
    // Justified text never reaches the plain canvas path (the renderer lays it out); whoever asks gets the
    // centred box.
    case haCenter:
    case haBlock: return TTextAlign::Center;
    default: return TTextAlign::Leading;
    }
}

TTextAlign vekVAlignToTextAlign(TvekVAlign Align) {
    switch (Align) {
    case vaBottom: return TTextAlign::Trailing;
    case vaCenter: return TTextAlign::Center;
    default: return TTextAlign::Leading;
    }
}

int vekSplitStringFit(TCanvas* Canvas, const QString& S, double Width) {
    // A prefix doubles until it no longer fits, then halving steps between the last two lengths: a long
    // word costs the time of what fits, not of all of it. One character is always taken so that no
    // caller loops forever.
    int Lo = 1, Hi = int(S.size());
    for (qint64 Step = 64; Step < Hi; Step *= 2) {
        if (!Canvas->TextFits(S.left(qsizetype(Step)), Width)) {
            Hi = int(Step) - 1;
            break;
        }
        Lo = int(Step);
    }
    while (Lo < Hi) {
        const int Mid = (Lo + Hi + 1) / 2;
        if (Canvas->TextFits(S.left(Mid), Width))
            Lo = Mid;
        else
            Hi = Mid - 1;
    }
    return std::max(1, Lo);
}

namespace {

// The canvas measuring runs on: the report's shared measuring bitmap, or, for an object outside a
// report (the objects of a rebuilt prepared page), a 1 x 1 bitmap shared the same way. Measuring only
// uses the font each caller assigns first.
class TvekLayoutMeasure {
public:
    explicit TvekLayoutMeasure(const TvekComponent* Obj) {
        if (auto* R = dynamic_cast<TvekReport*>(Obj->Report())) {
            Canvas = R->GetDrawBitmap();
        } else {
            thread_local TBitmapCanvas Shared(1, 1);
            Canvas = &Shared;
        }
    }
    TvekLayoutMeasure(const TvekLayoutMeasure&) = delete;
    TvekLayoutMeasure& operator=(const TvekLayoutMeasure&) = delete;
    TBitmapCanvas* Canvas;
};

// The tags that set again, at the start of the rest of a split text, the style in effect at the end of
// the part taken: the rest would otherwise start in the plain font.
QString vekCarriedTags(const TAdvancedTextRenderer& Renderer, const QString& Taken) {
    const TvekFont* F = Renderer.Font;
    const TStyleDescriptor Base = StyleDescriptor(F->Style(), F->Color(), ssNormal);
    TStyleDescriptor Style = Base;
    for (int I = 0; I < int(Taken.size()); ++I) {
        int Length = 0;
        TStyleDescriptor Next;
        if (Taken[I] == u'<' && Renderer.MatchTag(Taken, I, Style, Length, Next)) {
            Style = Next;
            I += Length - 1;
        }
    }
    QString Tags;
    static const struct {
        TFontStyle Style;
        const char16_t* Name;
    } Styles[] = {{fsBold, u"b"}, {fsItalic, u"i"}, {fsUnderline, u"u"}, {fsStrikeout, u"strike"}};
    for (const auto& S : Styles) {
        const bool On = Style.Style.Contains(S.Style);
        if (On != Base.Style.Contains(S.Style))
            Tags += (On ? QStringLiteral("<") : QStringLiteral("</")) + QString::fromUtf16(S.Name) + u'>';
    }
    if (Style.SubType == ssSubscript) Tags += QStringLiteral("<sub>");
    if (Style.SubType == ssSuperscript) Tags += QStringLiteral("<sup>");
    if (Style.Color != Base.Color)
        Tags += QStringLiteral("<font color=\"") + AlphaColorToString(Style.Color) + QStringLiteral("\">");
    return Tags;
}

} // namespace

QString TvekCustomMemoView::NormalizedText(const QString& S, bool RemoveLastLF) const {
    return vekNormalizeText(S, RemoveLastLF);
}

bool TvekCustomMemoView::IsAdvancedRendererNeeded() const {
    return FHAlign == haBlock || FAllowHTMLTags || FLineSpacing != 2;
}

double TvekCustomMemoView::AdjustCalcHeight() const {
    const TvekFrame* F = Frame();
    double R = 2 * FGapY;
    if (F->Typ().Contains(ftTop)) R += (F->Width() - 1) / 2;
    if (F->Typ().Contains(ftBottom)) R += F->Width() / 2;
    if (F->DropShadow()) R += F->ShadowWidth();
    return R;
}

double TvekCustomMemoView::AdjustCalcWidth() const {
    const TvekFrame* F = Frame();
    double R = 2 * FGapX + 1;
    if (F->Typ().Contains(ftLeft)) R += F->Width() / 2;
    if (F->Typ().Contains(ftRight)) R += F->Width() / 2;
    if (F->DropShadow()) R += F->ShadowWidth();
    return R;
}

void TvekCustomMemoView::BeginDraw(TCanvas* Canvas, long double ScaleX, long double ScaleY,
                                   long double OffsetX, long double OffsetY) {
    inherited::BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    const TvekFrame* F = Frame();
    const double W = F->Width();
    double L = FX + FScaleX * FGapX, T = FY + FScaleY * FGapY;
    double R = FX1 - FScaleX * FGapX - 1, B = FY1 - FScaleY * FGapY - 1;
    if (F->Typ().Contains(ftLeft)) L += (FScaleX * W - 1) / 2;
    if (F->Typ().Contains(ftTop)) T += (FScaleY * W - 1) / 2;
    if (F->Typ().Contains(ftRight)) R -= FScaleX * W / 2;
    if (F->Typ().Contains(ftBottom)) B -= FScaleY * W / 2;
    FTextRect = QRectF(QPointF(L, T), QPointF(R, B));
}

void TvekCustomMemoView::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                              long double OffsetY) {
    const TAlphaColor SavedColor = Color();
    TCanvas* TextCanvas = Canvas;
    if (FFastCanvas != nullptr) {
        FFastCanvas->SetCanvas(Canvas);
        TextCanvas = FFastCanvas;
    }
    if (FHighlight->Active()) SetColor(FHighlight->Color());
    TvekView::Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);

    const bool Designing = IsDesigning();
    const QString SavedText = Designing ? Text() : QString();
    if (!Designing)
        ExtractMacros();
    else if (IsDataField())
        SetText(u'[' + DataSetName() + QStringLiteral(".\"") + DataField() + QStringLiteral("\"]"));
    const QString S = DrawnText();

    // The font scaled to the device, refused as a font of that size would be.
    TvekFont* const BaseFont = CurrentFont();
    const float DrawSize = float(BaseFont->Size() * FScaleY);
    if (!std::isfinite(DrawSize)) throw EConvertError(QStringLiteral("Invalid font size"));
    const double Pitch = LinePitch();

    auto DrawUnderlines = [&]() {
        if (!FUnderlines || FRotation != 0 || Canvas == nullptr) return;
        Canvas->Stroke.Kind = bkSolid;
        Canvas->Stroke.Dash = sdSolid;
        Canvas->Stroke.Thickness = 1;
        Canvas->Stroke.Color = Frame()->Color();
        // Pitch must advance, or the loop would never end.
        if (Pitch <= 0) return;
        for (double Y = FY + Pitch + (FGapY - FLineSpacing + 1) * FScaleY; Y < FY1; Y += Pitch)
            Canvas->DrawLine(QPointF(FX, std::nearbyint(Y)), QPointF(FX1, std::nearbyint(Y)), 1);
    };

    if (!S.isEmpty() && Canvas != nullptr) {
        const QString Shown = ShownText(S, Pitch);
        if (IsAdvancedRendererNeeded()) {
            TvekFont DrawFont;
            ScaledFont(DrawFont);
            TAdvancedTextRenderer Renderer(TextCanvas, Shown, &DrawFont, FTextRect, FHAlign, FVAlign,
                                           float(Pitch), FRotation, FWordWrap, false, FAllowHTMLTags, false,
                                           float(FScaleX));
            DrawUnderlines();
            Renderer.Draw();
        } else {
            const TMatrix SavedMatrix = TextCanvas->Matrix();
            const int State = TextCanvas->SaveState();
            DrawUnderlines();
            // The gaps keep the text off the frame, but a line taller than the box (an 8-point line in a
            // 14-high memo) still shows its descenders as far as the object's own bounds allow.
            TextCanvas->IntersectClipRect(FRotation == 0 ? QRectF(QPointF(FX, FY), QPointF(FX1, FY1))
                                                         : FTextRect);
            if (FRotation != 0) {
                TMatrix M = CreateRotationMatrix(float(-FRotation * M_PI / 180.0));
                M.M[2][0] = SavedMatrix.M[2][0] + float(FTextRect.center().x());
                M.M[2][1] = SavedMatrix.M[2][1] + float(FTextRect.center().y());
                TextCanvas->SetMatrix(M);
            }
            const QRectF R = PlainTextBox(true);
            BaseFont->AssignToCanvas(TextCanvas, DrawSize);
            TextCanvas->FillText(R, Shown, FWordWrap, 1, {}, vekHAlignToTextAlign(FHAlign),
                                 vekVAlignToTextAlign(FVAlign));
            TextCanvas->RestoreState(State);
            TextCanvas->SetMatrix(SavedMatrix);
        }
    } else {
        DrawUnderlines();
    }
    // Macros stay in the template text; only the drawing shows their values.
    if (Designing) SetText(SavedText);
    SetColor(SavedColor);
}

void TvekCustomMemoView::ScaledFont(TvekFont& DrawFont) const {
    // The font scaled to the device; the line pitch follows it.
    TvekFont* BaseFont = CurrentFont();
    DrawFont.SetPixelsPerInch(BaseFont->PixelsPerInch());
    DrawFont.Assign(BaseFont);
    DrawFont.SetSize(float(BaseFont->Size() * FScaleY));
}

double TvekCustomMemoView::LinePitch() const {
    return (FLineSpacing + CurrentFont()->GetHeight()) * FScaleY;
}

QString TvekCustomMemoView::ShownText(const QString& S, double Pitch) const {
    // A text of megabytes is laid out only as far as the box can show it.
    // The longer side serves both ways, so rotated text is covered too.
    const double Extent = std::max(FTextRect.width(), FTextRect.height());
    return vekVisibleText(S, Extent, Extent, Pitch, FHAlign, FVAlign, FWordWrap);
}

QRectF TvekCustomMemoView::PlainTextBox(bool ToBounds) const {
    if (FRotation == 0) {
        if (!ToBounds) return FTextRect;
        // The platform text clips to its box: the box grows to the object's edges on the side away from
        // the alignment, which keeps the text where the text rectangle puts it.
        QRectF R = FTextRect;
        switch (FVAlign) {
        case vaTop: R.setBottom(std::max(R.bottom(), double(FY1))); break;
        case vaBottom: R.setTop(std::min(R.top(), double(FY))); break;
        case vaCenter: {
            const double E = std::max(0.0, std::min(R.top() - FY, FY1 - R.bottom()));
            R.adjust(0, -E, 0, E);
            break;
        }
        }
        return R;
    }
    double W = FTextRect.width(), H = FTextRect.height();
    const int A = ((FRotation % 360) + 360) % 360;
    if ((A >= 90 && A < 180) || (A >= 270 && A < 360)) std::swap(W, H);
    return QRectF(-W / 2, -H / 2, W, H);
}

QString TvekCustomMemoView::DrawnText() const {
    // One line (most texts) is its own normalized text: the lines are not joined to be split again.
    if (FMemo->Count() == 1) {
        QString Line = FMemo->Get(0);
        if (!Line.contains(u'\r')) return Line;
    }
    return NormalizedText(Text(), true);
}

bool TvekCustomMemoView::PlainTextFill(QString& Shown, TFont& Font, double& Width) {
    if (IsAdvancedRendererNeeded()) return false;
    const QString S = DrawnText();
    if (S.isEmpty()) return false;
    vekora::TvekLayoutMeasure M(this);
    BeginDraw(M.Canvas, 1, 1, 0, 0);
    TvekFont DrawFont;
    ScaledFont(DrawFont);
    Shown = ShownText(S, LinePitch());
    // The canvas font as TvekFont::AssignToCanvas gives it.
    Font.Family = DrawFont.Name();
    Font.Size = float(DrawFont.GetHeight());
    Font.Style = DrawFont.Style();
    Width = PlainTextBox().width();
    return true;
}

double TvekCustomMemoView::MeasureAdvancedHeight(TCanvas* C, const QString& S, TvekFont* F) {
    TAdvancedTextRenderer Renderer(C, S, F, QRectF(0, 0, FTextRect.width(), 10000), FHAlign, FVAlign,
                                   float(FLineSpacing + F->GetHeight()), FRotation, FWordWrap, false,
                                   FAllowHTMLTags, false, 1);
    return Renderer.CalcHeight();
}

double TvekCustomMemoView::CalcHeight() {
    const QString S = NormalizedText(Text(), true);
    if (S.isEmpty()) return 0;
    vekora::TvekLayoutMeasure M(this);
    BeginDraw(M.Canvas, 1, 1, 0, 0);
    TvekFont* F = CurrentFont();
    double H;
    if (IsAdvancedRendererNeeded()) {
        H = MeasureAdvancedHeight(M.Canvas, S, F);
    } else {
        F->AssignToCanvas(M.Canvas);
        QRectF R(0, 0, FTextRect.width(), 10000);
        M.Canvas->MeasureText(R, S, FWordWrap, {}, vekHAlignToTextAlign(FHAlign),
                              vekVAlignToTextAlign(FVAlign));
        H = R.height();
    }
    return H + 4 + AdjustCalcHeight();
}

double TvekCustomMemoView::CalcWidth() {
    const QString S = NormalizedText(Text(), true);
    if (S.isEmpty()) return 0;
    vekora::TvekLayoutMeasure M(this);
    BeginDraw(M.Canvas, 1, 1, 0, 0);
    const double Extra = M.Canvas->ClassName() == QStringLiteral("TCanvasD2D") ? 4 : 2;
    TvekFont* F = CurrentFont();
    double W;
    if (IsAdvancedRendererNeeded()) {
        TAdvancedTextRenderer Renderer(M.Canvas, S, F, QRectF(0, 0, 10000, 10000), FHAlign, FVAlign, 0,
                                       FRotation, FWordWrap, false, FAllowHTMLTags, false, 1);
        W = Renderer.CalcWidth() + Renderer.SpaceWidth;
    } else {
        F->AssignToCanvas(M.Canvas);
        QRectF R(0, 0, 10000, 10000);
        M.Canvas->MeasureText(R, S + u' ', FWordWrap, {}, TTextAlign::Leading, TTextAlign::Leading);
        W = R.width();
    }
    return W + AdjustCalcWidth() + Extra;
}

void TvekCustomMemoView::WrapText(double& TextHeight, TCanvas* Bitmap, TvekWideStrings* Lines) {
    TextHeight = 0;
    if (Lines == nullptr) return;
    vekora::TvekLayoutMeasure M(this);
    TCanvas* C = Bitmap != nullptr ? Bitmap : M.Canvas;
    BeginDraw(C, 1, 1, 0, 0);
    // The lines are those the object prints: in the highlight's font while it is active.
    TvekFont* F = CurrentFont();
    if (IsAdvancedRendererNeeded()) {
        const float Pitch = float(FLineSpacing + F->GetHeight());
        TAdvancedTextRenderer Renderer(C, NormalizedText(Text(), true), F, FTextRect, FHAlign, FVAlign, Pitch,
                                       FRotation, FWordWrap, false, FAllowHTMLTags, false, 1);
        for (auto& P : Renderer.Paragraphs)
            for (size_t I = 0; I < P->Lines.size(); ++I) {
                intptr_t Mark = 0;
                if (I == 0) Mark += vekWrapFirstLine;
                if (I + 1 == P->Lines.size()) Mark += vekWrapLastLine;
                // The marker rides in the object slot; it is never dereferenced.
                Lines->AddObject(P->Lines[I]->Text(), reinterpret_cast<TObject*>(Mark));
            }
        TextHeight = Renderer.LineHeight;
        return;
    }
    F->AssignToCanvas(C);
    const double Limit = std::trunc(FTextRect.width());
    for (int K = 0; K < FMemo->Count(); ++K) {
        const QString L = FMemo->Get(K);
        if (L.isEmpty() || L == QStringLiteral(" ") || L == QStringLiteral("\t")) {
            Lines->Add(QString());
            continue;
        }
        const int N = int(L.size());
        // Where the next break (or the last character) stands from each position on: each output line
        // of a long word jumps there rather than stepping over the rest of the word again.
        std::vector<int> NextStop(static_cast<size_t>(N), N - 1);
        for (int I = N - 2; I >= 0; --I)
            NextStop[size_t(I)] = L[I] == u' ' || L[I] == u'\t' ? I : NextStop[size_t(I) + 1];
        int Start = 0;      // where the current output line starts
        int LastBreak = -1; // the last break inside it that the line may end at
        for (int I = 0; I < N; ++I) {
            I = NextStop[size_t(I)];
            const bool IsBreak = L[I] == u' ' || L[I] == u'\t';
            const int End = (I == N - 1 && !IsBreak) ? I + 1 : I;
            // A long piece whose start does not fit does not fit: the rest of a long word is neither
            // copied nor measured whole for every line it fills.
            constexpr int Probe = 256;
            QString Candidate;
            bool Fits = true;
            if (End - Start > Probe) {
                Candidate = L.mid(Start, Probe);
                Fits = C->TextFits(Candidate, Limit);
            }
            if (Fits) {
                // Mostly the whole line, which needs no copy.
                Candidate = Start == 0 && End == N ? L : L.mid(Start, End - Start);
                Fits = C->TextFits(Candidate, Limit);
            }
            if (Fits) {
                LastBreak = I;
                continue;
            }
            if (LastBreak >= Start) {
                Lines->Add(L.mid(Start, LastBreak - Start));
                Start = LastBreak + 1;
                LastBreak = -1;
                I = Start - 1;
                continue;
            }
            // One word wider than the object: as much of it as fits, at least one character.
            const int Fit = vekSplitStringFit(C, Candidate, Limit);
            Lines->Add(Candidate.left(Fit));
            Start += Fit;
            LastBreak = -1;
            I = Start - 1;
        }
        if (Start < N) Lines->Add(Start == 0 ? L : L.mid(Start));
    }
    TextHeight = F->GetHeight() + 1;
}

void TvekCustomMemoView::InitPart() {
    FPartMemo = Text();
    FFirstParaBreak = false;
    FLastParaBreak = false;
}

double TvekCustomMemoView::DrawPart() {
    vekora::TvekLayoutMeasure M(this);
    BeginDraw(M.Canvas, 1, 1, 0, 0);
    if (IsAdvancedRendererNeeded()) {
        TvekFont* F = CurrentFont();
        TAdvancedTextRenderer Renderer(M.Canvas, FPartMemo, F, FTextRect, FHAlign, FVAlign,
                                       float(FLineSpacing + F->GetHeight()), FRotation, FWordWrap, false,
                                       FAllowHTMLTags, false, 1);
        int N = 0;
        TStyleDescriptor Style;
        const double H = Renderer.CalcHeight(N, Style);
        // All of it fits: take all, not one character less.
        if (N > 0 && N < FPartMemo.size() && FPartMemo[N - 1] != u'\n') --N;
        SetText(FPartMemo.left(N));
        // Nothing fitted: the whole height is free, so that the object moves on whole rather than
        // printing an empty part here.
        if (N == 0) return FPartMemo.isEmpty() ? 0 : Height();
        const QString Carried = FAllowHTMLTags ? vekCarriedTags(Renderer, FPartMemo.left(N)) : QString();
        FPartMemo.remove(0, N);
        if (FPartMemo.isEmpty()) return 0;
        FPartMemo.prepend(Carried);
        return Height() - H;
    }
    if (FPartMemo.isEmpty()) return 0;
    // Measured in the font the part prints in: the highlight's while it is active.
    CurrentFont()->AssignToCanvas(M.Canvas);
    const int Len = int(FPartMemo.size());
    QString Trial;
    double LastFit = 0;
    int PieceStart = 0;
    for (int I = 0; I < Len; ++I) {
        const QChar C = FPartMemo[I];
        const bool IsBreak = C == u'\t' || C == u' ' || C == u'\r' || C == u'\n';
        if (!IsBreak && I != Len - 1) continue;
        const int End = I == Len - 1 ? Len : I;
        const QString Next = Trial + FPartMemo.mid(PieceStart, End - PieceStart);
        QRectF R(0, 0, FTextRect.width(), 10000);
        M.Canvas->MeasureText(R, Next, FWordWrap, {}, vekHAlignToTextAlign(FHAlign),
                              vekVAlignToTextAlign(FVAlign));
        // The platform gives an empty text the whole box; blanks and empty lines take their room, or
        // a part too short for them would take them and still tell that nothing fitted.
        const double H = Next.isEmpty() ? 0 : R.height();
        if (H > Height()) break;
        Trial = Next;
        LastFit = H;
        PieceStart = End;
    }
    const int N = int(Trial.size());
    SetText(FPartMemo.left(N));
    if (N == 0) return Height();
    if (FPartMemo.size() > 1) {
        // The break at the cut belongs to neither part.
        for (QChar Drop : {QChar(u'\r'), QChar(u'\n'), QChar(u' ')})
            if (N < FPartMemo.size() && FPartMemo[N] == Drop) FPartMemo.remove(N, 1);
    }
    FPartMemo.remove(0, N);
    if (FPartMemo.isEmpty()) return 0;
    return Height() - LastFit;
}

} // namespace vekora
