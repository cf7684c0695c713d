// Report objects on a PDF page: the dispatch by kind, and text objects drawn as real PDF text in Type0
// fonts, so that their text stays selectable and searchable.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekTextLayout.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekFMX.h"
#include "core/report/vekReport.h"
#include "export/pdf/vekExportPDF.h"
#include "export/pdf/vekPDFFont.h"
#include "rtl/StringList.h"
#include <cmath>

namespace vekora {

namespace {

QByteArray Hex4(uint16_t Value) {
    return QByteArray::number(Value, 16).toUpper().rightJustified(4, '0');
}

} // namespace

double TvekPDFExport::GetLeft(double X) const {
    return X * 0.75 + FMarginLeft;
}
double TvekPDFExport::GetTop(double Y) const {
    return (FHeight - FMarginTop) - Y * 0.75;
}

bool TvekPDFExport::HTMLTagsOf(TvekCustomMemoView* Memo) const {
    return Memo->AllowHTMLTags() && HTMLTags && Memo->Text().contains(u'<');
}

int TvekPDFExport::GetObjFontNumber(const TFont& Font) {
    const bool Simulated = FontNeedsBoldItalicSimulation(Font);
    auto Same = [&](const TvekPDFFont* F) {
        return F->SourceFont.Family == Font.Family &&
               (Simulated || (F->SourceFont.Style.Contains(fsBold) == Font.Style.Contains(fsBold) &&
                              F->SourceFont.Style.Contains(fsItalic) == Font.Style.Contains(fsItalic)));
    };
    for (size_t I = 0; I < FPageFonts.size(); ++I)
        if (Same(FPageFonts[I])) return int(I);
    TvekPDFFont* Global = GetGlobalFont(Font);
    FPageFonts.push_back(Global);
    return int(FPageFonts.size()) - 1;
}

TvekPDFFont* TvekPDFExport::GetGlobalFont(const TFont& Font) {
    const bool Simulated = FontNeedsBoldItalicSimulation(Font);
    for (const auto& F : FFonts)
        if (F->SourceFont.Family == Font.Family &&
            (Simulated || (F->SourceFont.Style.Contains(fsBold) == Font.Style.Contains(fsBold) &&
                           F->SourceFont.Style.Contains(fsItalic) == Font.Style.Contains(fsItalic))))
            return F.get();
    TFont Source = Font;
    // Underline and strikeout are drawn as lines; they never choose a font file.
    Source.Style = {};
    if (!Simulated) {
        if (Font.Style.Contains(fsBold)) Source.Style.Include(fsBold);
        if (Font.Style.Contains(fsItalic)) Source.Style.Include(fsItalic);
    }
    auto New = std::make_unique<TvekPDFFont>(Source);
    New->FillOutlineTextMetrix();
    New->Name = "/F" + QByteArray::number(qsizetype(FFonts.size()));
    if (!New->ReplacementNote.isEmpty() && Report != nullptr && Report->Errors() != nullptr)
        Report->Errors()->Add(New->ReplacementNote);
    FFonts.push_back(std::move(New));
    return FFonts.back().get();
}

void TvekPDFExport::AddObject(TvekView* Obj) {
    const double Left = Obj->AbsLeft(), Top = Obj->AbsTop(), W = Obj->Width(), H = Obj->Height();
    const double X1 = GetLeft(Left), Y1 = GetTop(Top), X2 = GetLeft(Left + W), Y2 = GetTop(Top + H);
    WriteLink(Obj->URL(), PdfFloat(X1) + ' ' + PdfFloat(Y2) + ' ' + PdfFloat(X2) + ' ' + PdfFloat(Y1));
    auto* Memo = dynamic_cast<TvekCustomMemoView*>(Obj);
    if (Memo != nullptr && (Memo->BrushStyle() == bkNone || Memo->BrushStyle() == bkSolid) &&
        !HTMLTagsOf(Memo))
        AddTextObject(Memo);
    else
        AddGraphicObject(Obj);
}

bool TvekPDFExport::IsBarCodeView(const TvekView* Obj) {
    return Obj != nullptr && Obj->ClassName() == QStringLiteral("TvekBarCodeView");
}

// Horizontal start of a line of Width inside Available from Left.
static double GetHTextPos(TvekHAlign Align, double Left, double Available, double Width) {
    switch (Align) {
    case haRight: return Left + Available - Width;
    case haCenter: return Left + (Available - Width) / 2;
    default: return Left;
    }
}

// Baseline of line I of Count of height LH inside Height from Top.
static double GetVTextPos(TvekVAlign Align, int I, int Count, double Top, double Height, double LH) {
    switch (Align) {
    case vaBottom: return Top + Height - (Count - I - 1) * LH;
    case vaCenter: return Top + (Height - Count * LH) / 2 + (I + 1) * LH;
    default: return Top + (I + 1) * LH;
    }
}

static double GetHTextPosR(TvekHAlign Align, double Half, double Width) {
    switch (Align) {
    case haRight: return Half - Width;
    case haCenter: return -Width / 2;
    default: return -Half;
    }
}

static double GetVTextPosR(TvekVAlign Align, int I, int Count, double Half, double LH) {
    switch (Align) {
    case vaBottom: return Half - (Count - I - 1) * LH;
    case vaCenter: return -(Count * LH) / 2 + (I + 1) * LH;
    default: return (I + 1) * LH - Half;
    }
}

QByteArray TvekPDFExport::StrToHex(const std::vector<uint16_t>& Glyphs) {
    QByteArray Result;
    Result.reserve(qsizetype(Glyphs.size()) * 4);
    for (uint16_t G : Glyphs) Result += Hex4(G);
    return Result;
}

QByteArray TvekPDFExport::StrToHexSp(const std::vector<uint16_t>& Glyphs, const std::vector<char32_t>& Chars,
                                     double Adjustment) {
    QByteArray Result;
    double Sum = 0;
    for (size_t P = 0; P < Glyphs.size(); ++P) {
        Result += Hex4(Glyphs[P]);
        if (P < Chars.size() && Chars[P] == U' ') {
            int N = int(std::trunc(Adjustment));
            Sum += Adjustment - std::trunc(Adjustment);
            if (std::abs(Sum) > 1) {
                N += Sum > 0 ? 1 : -1;
                Sum -= std::trunc(Sum);
            }
            if (N != 0) Result += '>' + QByteArray::number(N) + '<';
        }
    }
    return Result;
}

void TvekPDFExport::AddTextObject(TvekCustomMemoView* Memo) {
    TStream* S = OutStream.get();
    const double Left = Memo->AbsLeft(), Top = Memo->AbsTop(), W = Memo->Width(), H = Memo->Height();
    TvekFrame* Frame = Memo->Frame();
    const double FW = Frame->Width();
    const auto F2 = [](double V) { return PdfFloat(V); };

    WriteLn(S, QByteArray("q"));
    WriteLn(S, F2(GetLeft(Left - FW)) + ' ' + F2(GetTop(Top + H + FW)) + ' ' + F2((FW * 2 + W) * 0.75) + ' ' +
                   F2((FW * 2 + H) * 0.75) + " re");
    WriteLn(S, QByteArray("W"));
    WriteLn(S, QByteArray("n"));

    double W1 = W, H1 = H;
    if (Frame->DropShadow()) {
        const double SW = Frame->ShadowWidth();
        W1 = W - SW;
        H1 = H - SW;
        const QByteArray C = GetPDFColor(Frame->ShadowColor());
        WriteLn(S, C + " rg");
        WriteLn(S, C + " RG");
        WriteLn(S, F2(GetLeft(Left + W1)) + ' ' + F2(GetTop(Top + H1 + SW)) + ' ' + F2(SW * 0.75) + ' ' +
                       F2(H1 * 0.75) + " re");
        WriteLn(S, QByteArray("B"));
        WriteLn(S, F2(GetLeft(Left + SW)) + ' ' + F2(GetTop(Top + H1 + SW)) + ' ' + F2(W1 * 0.75) + ' ' +
                       F2(SW * 0.75) + " re");
        WriteLn(S, QByteArray("B"));
    }
    const double X1 = GetLeft(Left), X2 = GetLeft(Left + W1), Y2 = GetTop(Top + H1);

    TvekHighlight* Highlight = Memo->Highlight();
    if (Highlight->Active() && Highlight->Font() != nullptr) {
        Memo->Font()->Assign(Highlight->Font());
        Memo->SetColor(Highlight->Color());
    }

    TvekWideStrings Lines;
    double LH = 0;
    Memo->WrapText(LH, nullptr, &Lines);

    if (quint32(Memo->Color()) != 0) {
        WriteLn(S, GetPDFColor(Memo->Color()) + " rg");
        WriteLn(S, F2(X1) + ' ' + F2(Y2) + ' ' + F2(W1 * 0.75) + ' ' + F2(H1 * 0.75) + " re");
        WriteLn(S, QByteArray("f"));
    }

    MakeUpFrames(Memo);

    const int Rotation = Memo->Rotation();
    if (Rotation > 0) {
        const double A = Rotation * M_PI / 180;
        WriteLn(S, F2(std::cos(A)) + ' ' + F2(std::sin(A)) + ' ' + F2(-std::sin(A)) + ' ' + F2(std::cos(A)) +
                       ' ' + F2(GetLeft(Left + W / 2)) + ' ' + F2(GetTop(Top + H / 2)) + " cm");
    }

    if (Memo->Underlines() && LH > 0) {
        const int Count = int(std::trunc(H / LH));
        for (int I = 0; I < Count; ++I) {
            const double Y = GetTop(Top + Memo->GapY() + 1 + (I + 1) * LH - Memo->LineSpacing());
            WriteLn(S, GetPDFColor(Frame->Color()) + " RG");
            WriteLn(S, F2(FW * 0.75) + " w");
            WriteLn(S, F2(X1) + ' ' + F2(Y) + " m");
            WriteLn(S, F2(X2) + ' ' + F2(Y) + " l");
            WriteLn(S, QByteArray("S"));
        }
    }

    if (Lines.Count() > 0) {
        TFont PlatformFont;
        Memo->Font()->AssignToFont(PlatformFont);
        TvekPDFFont* Font = FPageFonts[size_t(GetObjFontNumber(PlatformFont))];
        const bool Simulated = FontNeedsBoldItalicSimulation(PlatformFont);
        const bool SimItalic = Simulated && PlatformFont.Style.Contains(fsItalic);
        const bool SimBold = Simulated && PlatformFont.Style.Contains(fsBold);
        const double Size = Memo->Font()->Size();
        WriteLn(S, Font->Name + ' ' + F2(std::nearbyint(Size) * (1 - 0.00357)) + " Tf");
        const TAlphaColor TextColor =
            Memo->Font()->Color() != 0 ? Memo->Font()->Color() : TAlphaColor(0xFF000000u);
        const QByteArray T = GetPDFColor(TextColor);
        WriteLn(S, T + " rg");
        const bool Turned = (Rotation >= 45 && Rotation <= 135) || (Rotation >= 225 && Rotation <= 315);
        const double AvailW = Rotation > 0 ? (Turned ? H1 : W1) : W1 - 2 * Memo->GapX();
        const double AvailH = Rotation > 0 ? (Turned ? W1 : H1) : H1 - 2 * Memo->GapY();
        const int Count = Lines.Count();
        for (int I = 0; I < Count; ++I) {
            const QString Line = Lines.Get(I);
            if (Line.isEmpty()) continue;
            const std::vector<uint16_t> Glyphs = Font->RemapString(Line, Memo->RTLReading());
            if (Glyphs.empty()) continue;
            double Width = Font->LastRemappedStrWidth / 0.75 / 1000 * Size;
            const bool EndOfParagraph =
                (reinterpret_cast<intptr_t>(Lines.GetObject(I)) & vekWrapLastLine) != 0;
            const bool Adjust =
                Memo->HAlign() == haBlock && !EndOfParagraph && Font->LastRemappedStrSpacesCount > 0;
            double Adjustment = 0;
            if (Adjust) {
                Adjustment = (Font->LastRemappedStrWidth - AvailW * 0.75 * 1000 / Size) /
                             Font->LastRemappedStrSpacesCount;
                Width = AvailW;
            }
            double X, Y;
            if (Rotation > 0) {
                X = GetHTextPosR(Memo->HAlign(), AvailW / 2, Width) * 0.75;
                Y = -GetVTextPosR(Memo->VAlign(), I, Count, AvailH / 2, LH) * 0.75 + 0.4 * Size;
            } else {
                X = GetLeft(GetHTextPos(Memo->HAlign(), Left + Memo->GapX(), AvailW, Width));
                Y = GetTop(
                    GetVTextPos(Memo->VAlign(), I, Count, Top + Memo->GapY() - 0.2 * Size, AvailH, LH));
            }
            WriteLn(S, QByteArray("BT"));
            WriteLn(S, F2(X) + ' ' + F2(Y) + " Td");
            if (SimItalic) WriteLn(S, "1 0 0.3333 1 " + F2(X) + ' ' + F2(Y) + " Tm");
            if (SimBold) WriteLn(S, "2 Tr " + F2(Size / 35) + " w " + T + " RG");
            if (Adjust)
                WriteLn(S, "[<" + StrToHexSp(Glyphs, Font->LastRemappedChars, Adjustment) + ">] TJ");
            else
                WriteLn(S, '<' + StrToHex(Glyphs) + "> Tj");
            WriteLn(S, QByteArray("ET"));
            if (SimBold) WriteLn(S, QByteArray("0 Tr"));
            const TFontStyles Style = Memo->Font()->Style();
            for (auto [Flag, Shift] : {std::pair{fsUnderline, -0.12}, std::pair{fsStrikeout, 0.28}}) {
                if (!Style.Contains(Flag)) continue;
                WriteLn(S, T + " RG");
                WriteLn(S, F2(0.08 * Size) + " w");
                WriteLn(S, F2(X) + ' ' + F2(Y + Shift * Size) + " m");
                WriteLn(S, F2(X + Width * 0.75) + ' ' + F2(Y + Shift * Size) + " l");
                WriteLn(S, QByteArray("S"));
            }
        }
    }
    WriteLn(S, QByteArray("Q"));
}

} // namespace vekora
