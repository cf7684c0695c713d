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
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace vekora {

namespace {

char* WriteHex4(char* Out, uint16_t Value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    Out[0] = Digits[Value >> 12];
    Out[1] = Digits[(Value >> 8) & 15];
    Out[2] = Digits[(Value >> 4) & 15];
    Out[3] = Digits[Value & 15];
    return Out + 4;
}

template <typename TOut> void AppendHex4(TOut& Out, uint16_t Value) {
    char Text[4];
    WriteHex4(Text, Value);
    Out.append(Text, 4);
}

template <typename TOut> void AppendHex(TOut& Out, const std::vector<uint16_t>& Glyphs) {
    const auto Start = Out.size();
    Out.resize(Start + decltype(Out.size())(Glyphs.size() * 4));
    char* P = Out.data() + Start;
    for (uint16_t G : Glyphs) P = WriteHex4(P, G);
}

// The TJ array body of StrToHexSp, appended to Out.
template <typename TOut>
void AppendHexSp(TOut& Out, const std::vector<uint16_t>& Glyphs, const std::vector<char32_t>& Chars,
                 double Adjustment) {
    double Sum = 0;
    for (size_t P = 0; P < Glyphs.size(); ++P) {
        AppendHex4(Out, Glyphs[P]);
        if (P < Chars.size() && Chars[P] == U' ') {
            int N = int(std::trunc(Adjustment));
            Sum += Adjustment - std::trunc(Adjustment);
            if (std::abs(Sum) > 1) {
                N += Sum > 0 ? 1 : -1;
                Sum -= std::trunc(Sum);
            }
            if (N != 0) {
                char Text[16];
                const char* End = std::to_chars(Text, Text + sizeof Text, N).ptr;
                Out.push_back('>');
                Out.append(Text, decltype(Out.size())(End - Text));
                Out.push_back('<');
            }
        }
    }
}

// Text objects' page content, added at a pointer into the page's pending text (see FlushText), as
// this runs for every text of every page.
class TContent {
public:
    explicit TContent(TvekPDFExport::TPendingText& Pending)
        : B(Pending.Bytes), Used(Pending.Used), Numbers(Pending.Numbers) {}
    // A number and the blank after it.
    TContent& N(double Value) {
        char* P = Room(TvekPDFExport::MaxFloatText + 1);
        const auto Bits = std::bit_cast<uint64_t>(Value);
        auto& Known = Numbers[(Bits * 0x9E3779B97F4A7C15ull) >> 58];
        if (Known.Size != 0 && Known.Bits == Bits) {
            std::memcpy(P, Known.Text, sizeof Known.Text);
            P += Known.Size;
        } else {
            char* End = TvekPDFExport::WriteFloat(P, Value);
            if (const auto Size = size_t(End - P); Size <= sizeof Known.Text) {
                Known.Bits = Bits;
                Known.Size = uint8_t(Size);
                std::memcpy(Known.Text, P, Size);
            }
            P = End;
        }
        *P++ = ' ';
        Used = size_t(P - B.data());
        return *this;
    }
    // Operands written as they are, and the blank after them.
    TContent& Raw(const QByteArray& Operands) {
        append(Operands.constData(), size_t(Operands.size()));
        push_back(' ');
        return *this;
    }
    // The operator and the line end.
    template <size_t Size> void Op(const char (&Operator)[Size]) {
        char* P = Room(Size + 1);
        std::memcpy(P, Operator, Size - 1);
        P[Size - 1] = '\r';
        P[Size] = '\n';
        Used += Size + 1;
    }
    template <size_t Size> TContent& Text(const char (&Text)[Size]) {
        append(Text, Size - 1);
        return *this;
    }
    // What AppendHex and AppendHexSp write through.
    size_t size() const { return Used; }
    char* data() { return B.data(); }
    void resize(size_t Count) {
        if (Count > Used) Room(Count - Used);
        Used = Count;
    }
    void append(const char* Text, size_t Count) {
        std::memcpy(Room(Count), Text, Count);
        Used += Count;
    }
    void push_back(char Char) {
        *Room(1) = Char;
        ++Used;
    }

private:
    char* Room(size_t Count) {
        if (B.size() - Used < Count) Grow(Count);
        return B.data() + Used;
    }
    [[gnu::noinline]] void Grow(size_t Count) { B.resize(std::max(B.size() * 2, Used + Count)); }
    std::string& B;
    size_t& Used;
    std::array<TvekPDFExport::TPendingText::TNumber, 64>& Numbers;
};

} // namespace

void TvekPDFExport::FlushText() {
    if (FText.Used > 0) OutStream->WriteBuffer(FText.Bytes.data(), qint64(FText.Used));
    FText.Used = 0;
}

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
    const bool Bold = Font.Style.Contains(fsBold), Italic = Font.Style.Contains(fsItalic);
    // The page fonts only grow, so a family and style once found keep their index.
    if (FLastFont.Index >= 0 && FLastFont.Bold == Bold && FLastFont.Italic == Italic &&
        FLastFont.Family == Font.Family)
        return FLastFont.Index;
    const bool Simulated = FontNeedsBoldItalicSimulation(Font);
    FLastFont = {Font.Family, Bold, Italic, Simulated, FindObjFont(Font, Simulated)};
    return FLastFont.Index;
}

int TvekPDFExport::FindObjFont(const TFont& Font, bool Simulated) {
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
    // The link's rectangle is written only for an object that has a link: most have none.
    if (const QString Url = Obj->URL(); !Url.isEmpty()) {
        const double Left = Obj->AbsLeft(), Top = Obj->AbsTop(), W = Obj->Width(), H = Obj->Height();
        const double X1 = GetLeft(Left), Y1 = GetTop(Top), X2 = GetLeft(Left + W), Y2 = GetTop(Top + H);
        WriteLink(Url, PdfFloat(X1) + ' ' + PdfFloat(Y2) + ' ' + PdfFloat(X2) + ' ' + PdfFloat(Y1));
    }
    auto* Memo = Is<TvekCustomMemoView>(Obj) ? static_cast<TvekCustomMemoView*>(Obj) : nullptr;
    if (Memo != nullptr && (Memo->BrushStyle() == bkNone || Memo->BrushStyle() == bkSolid) &&
        !HTMLTagsOf(Memo)) {
        AddTextObject(Memo);
    } else {
        FlushText();
        AddGraphicObject(Obj);
    }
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
    AppendHex(Result, Glyphs);
    return Result;
}

QByteArray TvekPDFExport::StrToHexSp(const std::vector<uint16_t>& Glyphs, const std::vector<char32_t>& Chars,
                                     double Adjustment) {
    QByteArray Result;
    AppendHexSp(Result, Glyphs, Chars, Adjustment);
    return Result;
}

void TvekPDFExport::AddTextObject(TvekCustomMemoView* Memo) {
    TContent C(FText);
    const double Left = Memo->AbsLeft(), Top = Memo->AbsTop(), W = Memo->Width(), H = Memo->Height();
    TvekFrame* Frame = Memo->Frame();
    const double FW = Frame->Width();

    C.Op("q");
    C.N(GetLeft(Left - FW)).N(GetTop(Top + H + FW)).N((FW * 2 + W) * 0.75).N((FW * 2 + H) * 0.75).Op("re");
    C.Op("W");
    C.Op("n");

    double W1 = W, H1 = H;
    if (Frame->DropShadow()) {
        const double SW = Frame->ShadowWidth();
        W1 = W - SW;
        H1 = H - SW;
        const QByteArray Shadow = GetPDFColor(Frame->ShadowColor());
        C.Raw(Shadow).Op("rg");
        C.Raw(Shadow).Op("RG");
        C.N(GetLeft(Left + W1)).N(GetTop(Top + H1 + SW)).N(SW * 0.75).N(H1 * 0.75).Op("re");
        C.Op("B");
        C.N(GetLeft(Left + SW)).N(GetTop(Top + H1 + SW)).N(W1 * 0.75).N(SW * 0.75).Op("re");
        C.Op("B");
    }
    const double X1 = GetLeft(Left), X2 = GetLeft(Left + W1), Y2 = GetTop(Top + H1);

    TvekHighlight* Highlight = Memo->Highlight();
    if (Highlight->Active() && Highlight->Font() != nullptr) {
        Memo->Font()->Assign(Highlight->Font());
        Memo->SetColor(Highlight->Color());
    }

    TvekWideStrings& Lines = FTextLines;
    Lines.Clear();
    double LH = 0;
    Memo->WrapText(LH, nullptr, &Lines);

    if (quint32(Memo->Color()) != 0) {
        C.Raw(GetPDFColor(Memo->Color())).Op("rg");
        C.N(X1).N(Y2).N(W1 * 0.75).N(H1 * 0.75).Op("re");
        C.Op("f");
    }

    // The frames write their own lines; most texts have none, and their content goes out at once.
    if (HasFrameLines(Memo)) {
        FlushText();
        MakeUpFrames(Memo);
    }

    const int Rotation = Memo->Rotation();
    if (Rotation > 0) {
        const double A = Rotation * M_PI / 180;
        C.N(std::cos(A)).N(std::sin(A)).N(-std::sin(A)).N(std::cos(A));
        C.N(GetLeft(Left + W / 2)).N(GetTop(Top + H / 2)).Op("cm");
    }

    if (Memo->Underlines() && LH > 0) {
        const int Count = int(std::trunc(H / LH));
        for (int I = 0; I < Count; ++I) {
            const double Y = GetTop(Top + Memo->GapY() + 1 + (I + 1) * LH - Memo->LineSpacing());
            C.Raw(GetPDFColor(Frame->Color())).Op("RG");
            C.N(FW * 0.75).Op("w");
            C.N(X1).N(Y).Op("m");
            C.N(X2).N(Y).Op("l");
            C.Op("S");
        }
    }

    if (Lines.Count() > 0) {
        TFont PlatformFont;
        Memo->Font()->AssignToFont(PlatformFont);
        TvekPDFFont* Font = FPageFonts[size_t(GetObjFontNumber(PlatformFont))];
        const bool Simulated = FLastFont.Simulated;
        const bool SimItalic = Simulated && PlatformFont.Style.Contains(fsItalic);
        const bool SimBold = Simulated && PlatformFont.Style.Contains(fsBold);
        const double Size = Memo->Font()->Size();
        C.Raw(Font->Name).N(std::nearbyint(Size) * (1 - 0.00357)).Op("Tf");
        const TAlphaColor TextColor =
            Memo->Font()->Color() != 0 ? Memo->Font()->Color() : TAlphaColor(0xFF000000u);
        const QByteArray T = GetPDFColor(TextColor);
        C.Raw(T).Op("rg");
        const bool Turned = (Rotation >= 45 && Rotation <= 135) || (Rotation >= 225 && Rotation <= 315);
        const double AvailW = Rotation > 0 ? (Turned ? H1 : W1) : W1 - 2 * Memo->GapX();
        const double AvailH = Rotation > 0 ? (Turned ? W1 : H1) : H1 - 2 * Memo->GapY();
        const int Count = Lines.Count();
        for (int I = 0; I < Count; ++I) {
            const QString Line = Lines.Get(I);
            if (Line.isEmpty()) continue;
            const std::vector<uint16_t>& Glyphs = Font->RemapString(Line, Memo->RTLReading());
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
            C.Op("BT");
            C.N(X).N(Y).Op("Td");
            if (SimItalic) {
                C.Text("1 0 0.3333 1 ");
                C.N(X).N(Y).Op("Tm");
            }
            if (SimBold) {
                C.Text("2 Tr ");
                C.N(Size / 35).Text("w ");
                C.Raw(T).Op("RG");
            }
            if (Adjust) {
                C.Text("[<");
                AppendHexSp(C, Glyphs, Font->LastRemappedChars, Adjustment);
                C.Op(">] TJ");
            } else {
                C.push_back('<');
                AppendHex(C, Glyphs);
                C.Op("> Tj");
            }
            C.Op("ET");
            if (SimBold) C.Op("0 Tr");
            const TFontStyles Style = Memo->Font()->Style();
            for (auto [Flag, Shift] : {std::pair{fsUnderline, -0.12}, std::pair{fsStrikeout, 0.28}}) {
                if (!Style.Contains(Flag)) continue;
                C.Raw(T).Op("RG");
                C.N(0.08 * Size).Op("w");
                C.N(X).N(Y + Shift * Size).Op("m");
                C.N(X + Width * 0.75).N(Y + Shift * Size).Op("l");
                C.Op("S");
            }
        }
    }
    C.Op("Q");
}

} // namespace vekora
