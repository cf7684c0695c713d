// Report objects on a PDF page: the dispatch by kind, and text objects drawn as real PDF text in Type0
// fonts, so that their text stays selectable and searchable.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekTextLayout.h"
#include "core/objects/vekViews.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekTextLines.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "export/pdf/vekCmapTableClass.h"
#include "export/pdf/vekExportPDF.h"
#include "export/pdf/vekPDFFont.h"
#include "rtl/StringList.h"
#include <QtGui/QGlyphRun>
#include <QtGui/QPainterPath>
#include <QtGui/QRawFont>
#include <QtGui/QTextLayout>
#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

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

// A glyph's two bytes within a literal string: half the bytes of its hex digits. A reader gives
// meaning to the parentheses and the backslash there, and reads a carriage return as a line feed:
// those go escaped.
char* WriteGlyph(char* Out, uint16_t Value) {
    for (const auto Byte : {uint8_t(Value >> 8), uint8_t(Value & 0xFF)}) {
        if (Byte == '(' || Byte == ')' || Byte == '\\') {
            *Out++ = '\\';
            *Out++ = char(Byte);
        } else if (Byte == '\r') {
            *Out++ = '\\';
            *Out++ = 'r';
        } else {
            *Out++ = char(Byte);
        }
    }
    return Out;
}

template <typename TOut> void AppendGlyph(TOut& Out, uint16_t Value) {
    char Text[4];
    Out.append(Text, decltype(Out.size())(WriteGlyph(Text, Value) - Text));
}

template <typename TOut> void AppendGlyphs(TOut& Out, const std::vector<uint16_t>& Glyphs) {
    const auto Start = Out.size();
    Out.resize(Start + decltype(Out.size())(Glyphs.size() * 4));
    char* const From = Out.data() + Start;
    char* P = From;
    for (uint16_t G : Glyphs) P = WriteGlyph(P, G);
    Out.resize(Start + decltype(Out.size())(P - From));
}

// The TJ array body of StrToHexSp, appended to Out.
template <typename TOut>
void AppendHexSp(TOut& Out, const std::vector<uint16_t>& Glyphs, const std::vector<char32_t>& Chars,
                 double Adjustment) {
    // Thousandths of the em between words: beyond a few million none shows on any page.
    Adjustment = std::isnan(Adjustment) ? 0 : std::clamp(Adjustment, -1e9, 1e9);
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

// A number's text as TContent::N writes it, with its blank. Its first Short bytes are always set, so
// that a short text is copied as that many bytes at once.
struct TNumberText {
    static constexpr size_t Short = 16;
    char Text[TvekPDFExport::MaxFloatText + 1];
    size_t Size = 0;
    void Set(double Value) {
        std::memset(Text, ' ', Short);
        char* End = TvekPDFExport::WriteFloat(Text, Value);
        *End++ = ' ';
        Size = size_t(End - Text);
    }
    // Writes the text at P, which has room for Short bytes past it; returns its end.
    char* CopyTo(char* P) const {
        if (Size <= Short)
            std::memcpy(P, Text, Short);
        else
            std::memcpy(P, Text, Size);
        return P + Size;
    }
};

// Text objects' page content, added at a pointer into the page's pending text (see FlushText), as
// this runs for every text of every page.
class TContent {
public:
    // Writes at the end of Pending's bytes through a cursor of its own, which Pending takes back when
    // it goes: one writer at a time.
    explicit TContent(TvekPDFExport::TPendingText& Pending)
        : T(Pending), P(Pending.Data + Pending.Used), E(Pending.Data + Pending.Capacity),
          Numbers(Pending.Numbers) {
        Q_ASSERT(!Pending.Writing);
        T.Writing = true;
    }
    ~TContent() {
        T.Used = size();
        T.Writing = false;
    }
    TContent(const TContent&) = delete;
    TContent& operator=(const TContent&) = delete;
    // A number and the blank after it.
    [[gnu::always_inline]] TContent& N(double Value) {
        char* At = Number(Room(TvekPDFExport::MaxFloatText + 1), Value);
        *At++ = ' ';
        P = At;
        return *this;
    }

    // A whole number without decimals or a blank (a step within a TJ array, written for nearly every
    // glyph); one too large for that goes as N writes it.
    TContent& Whole(double Value) {
        if (!(std::fabs(Value) < 1e15)) return N(Value);
        char* At = Room(24);
        P = std::to_chars(At, At + 24, static_cast<long long>(Value)).ptr;
        return *this;
    }

    // Operands written as they are, and the blank after them.
    TContent& Raw(const QByteArray& Operands) {
        append(Operands.constData(), size_t(Operands.size()));
        push_back(' ');
        return *this;
    }
    // The operator and the line end.
    template <size_t Size> [[gnu::always_inline]] void Op(const char (&Operator)[Size]) {
        char* At = Room(Size + 1);
        std::memcpy(At, Operator, Size - 1);
        At[Size - 1] = '\r';
        At[Size] = '\n';
        P = At + Size + 1;
    }
    template <size_t Size> TContent& Text(const char (&Text)[Size]) {
        append(Text, Size - 1);
        return *this;
    }
    // Room for Count bytes at the end, which Commit then takes (as many as were written there).
    char* Reserve(size_t Count) { return Room(Count); }
    void Commit(size_t Count) { P += Count; }
    // What AppendGlyphs and AppendHex4 write through.
    size_t size() const { return size_t(P - T.Data); }
    char* data() { return T.Data; }
    void resize(size_t Count) {
        if (Count > size()) Room(Count - size());
        P = T.Data + Count;
    }
    void append(const char* Text, size_t Count) {
        std::memcpy(Room(Count), Text, Count);
        P += Count;
    }
    void push_back(char Char) {
        *Room(1) = Char;
        ++P;
    }

private:
    // The text of Value at At (room for MaxFloatText bytes), copied when it is one of the numbers
    // written lately; its end.
    [[gnu::always_inline]] char* Number(char* At, double Value) {
        const auto Bits = std::bit_cast<uint64_t>(Value);
        auto& Known = Numbers[(Bits * 0x9E3779B97F4A7C15ull) >> 58];
        if (Known.Size != 0 && Known.Bits == Bits) {
            std::memcpy(At, Known.Text, sizeof Known.Text);
            return At + Known.Size;
        }
        char* End = TvekPDFExport::WriteFloat(At, Value);
        if (const auto Size = size_t(End - At); Size <= sizeof Known.Text) {
            Known.Bits = Bits;
            Known.Size = uint8_t(Size);
            std::memcpy(Known.Text, At, Size);
        }
        return End;
    }
    char* Room(size_t Count) {
        if (size_t(E - P) < Count) Grow(Count);
        return P;
    }
    [[gnu::noinline]] void Grow(size_t Count) {
        const size_t Used = size();
        T.Resize(std::max(T.Capacity * 2, Used + Count));
        P = T.Data + Used;
        E = T.Data + T.Capacity;
    }
    TvekPDFExport::TPendingText& T;
    char* P; // where the next byte goes
    char* E; // the end of the room
    std::array<TvekPDFExport::TPendingText::TNumber, 64>& Numbers;
};

} // namespace

void TvekPDFExport::FlushText() {
    if (FText.Used > 0) OutStream->WriteBuffer(FText.Bytes.constData(), qint64(FText.Used));
    FText.Used = 0;
    // What comes next is written by others.
    ForgetTextState();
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
    // Texts with tags are laid out by the canvas too (runs of their own fonts and colours), so they
    // stay text that readers find and copy.
    if (Memo != nullptr && (Memo->BrushStyle() == bkNone || Memo->BrushStyle() == bkSolid)) {
        AddTextObject(Memo);
    } else {
        FlushText();
        AddGraphicObject(Obj);
    }
}

bool TvekPDFExport::IsBarCodeView(const TvekView* Obj) {
    return Obj != nullptr && Obj->ClassName() == QStringLiteral("TvekBarCodeView");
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

namespace {

// The slant of an italic made up for a face that has none, as the canvas draws it.
const double kMadeItalicSlant = vekItalicShear;

// P through M, without a call for the matrix texts nearly always have: none.
inline QPointF MapPoint(const QTransform& M, QPointF P) {
    return M.isIdentity() ? P : M.map(P);
}

// The pattern of a platform dash in units of the line's width, as the canvas strokes it.
QList<qreal> DashPattern(const TStrokeBrush& Stroke) {
    switch (Stroke.Dash) {
    case sdDash: return {4, 2};
    case sdDot: return {1, 2};
    case sdDashDot: return {4, 2, 1, 2};
    case sdDashDotDot: return {4, 2, 1, 2, 1, 2};
    case sdCustom: return Stroke.CustomDash.size() >= 2 ? Stroke.CustomDash : QList<qreal>();
    case sdSolid: break;
    }
    return {};
}

} // namespace

namespace {

// Copies the glyph runs of laid-out lines out of the font engines that shaped them. The face's tables
// are read once for each face in a row, as texts come mostly in one font.
class TvekPDFRunReader {
public:
    void Read(const QList<QGlyphRun>& Runs, std::vector<TvekPDFGlyphRun>& Out) {
        Out.resize(size_t(Runs.size()));
        for (qsizetype R = 0; R < Runs.size(); ++R) {
            const QGlyphRun& Run = Runs[R];
            TvekPDFGlyphRun& D = Out[size_t(R)];
            const QRawFont Raw = Run.rawFont();
            // Qt shapes with a font engine that no file stands behind when it has no font at all
            // (fontconfig lists none): such a run has no glyphs a document could name.
            if (!Raw.isValid()) NoFont();
            if (!FKnown || !(Raw == FLast)) {
                FHead = Raw.fontTable("head");
                if (FHead.isEmpty()) {
                    FKnown = false;
                    NoFont();
                }
                FLast = Raw;
                FKnown = true;
                FMaxp = Raw.fontTable("maxp").left(6);
                FFamily = Raw.familyName();
                ReadFaceStyle(Raw);
            }
            D.Family = FFamily;
            D.Head = FHead;
            D.Maxp = FMaxp;
            D.Bold = Raw.weight() >= QFont::DemiBold;
            D.Italic = Raw.style() != QFont::StyleNormal;
            D.Size = Raw.pixelSize();
            // The font engine makes a bold up below 64 pixels only, and never for a fixed pitch.
            D.MadeBold = Raw.weight() >= QFont::Bold && !FFaceBold && FFaceWeight < 700 && D.Size < 64 &&
                         !FixedPitch(Raw);
            D.MadeItalic = D.Italic && !FFaceItalic;
            D.RightToLeft = Run.isRightToLeft();
            D.Underline = Run.underline();
            D.StrikeOut = Run.strikeOut();
            D.Overline = Run.overline();
            if (D.Underline || D.StrikeOut) {
                D.UnderlinePosition = Raw.underlinePosition();
                D.LineThickness = Raw.lineThickness();
                D.Ascent = Raw.ascent();
            }
            const QList<quint32> Glyphs = Run.glyphIndexes();
            const QList<QPointF> Positions = Run.positions();
            D.Glyphs.clear();
            D.Positions.clear();
            D.Order.clear();
            D.Chars.clear();
            // A run whose lists disagree is written as nothing.
            if (Glyphs.isEmpty() || Glyphs.size() != Positions.size()) continue;
            D.Glyphs.reserve(size_t(Glyphs.size()));
            for (quint32 G : Glyphs) D.Glyphs.push_back(uint16_t(G));
            D.Positions.assign(Positions.begin(), Positions.end());
            D.Order.resize(D.Glyphs.size());
            for (size_t I = 0; I < D.Order.size(); ++I) D.Order[I] = uint32_t(I);
            // Left to right as shown, or a right-to-left run from its right end: readers that take the
            // text in the order it is written then give it back in its logical order.
            const bool Rtl = D.RightToLeft;
            const std::vector<QPointF>& P = D.Positions;
            std::stable_sort(D.Order.begin(), D.Order.end(), [&](uint32_t L, uint32_t R) {
                return Rtl ? P[L].x() > P[R].x() : P[L].x() < P[R].x();
            });
        }
    }

private:
    // Whether the face is bold or italic of its own, as the font engine reads it: from the OS/2 table's
    // selection bits where there is one, else from the head table's style bits.
    void ReadFaceStyle(const QRawFont& Raw) {
        const auto Word = [](const QByteArray& T, int At) {
            return T.size() >= At + 2 ? int(uint8_t(T[At]) << 8 | uint8_t(T[At + 1])) : 0;
        };
        const QByteArray OS2 = Raw.fontTable("OS/2");
        if (OS2.size() >= 64) {
            const int Selection = Word(OS2, 62);
            FFaceBold = (Selection & 0x20) != 0;
            FFaceItalic = (Selection & 0x201) != 0;
        } else {
            const int Style = Word(FHead, 44);
            FFaceBold = (Style & 1) != 0;
            FFaceItalic = (Style & 2) != 0;
        }
        FFaceWeight = OS2.size() >= 6 ? Word(OS2, 4) : 400;
        FFixedPitch = -1;
    }
    // Read only for a bold that may be made up: the table holds the glyph names too.
    bool FixedPitch(const QRawFont& Raw) {
        if (FFixedPitch < 0) {
            const QByteArray Post = Raw.fontTable("post");
            FFixedPitch = Post.size() >= 16 && (Post[12] | Post[13] | Post[14] | Post[15]) != 0 ? 1 : 0;
        }
        return FFixedPitch == 1;
    }
    [[noreturn]] static void NoFont() {
        throw Exception(QStringLiteral("No installed font can draw the text (fontconfig lists no font the "
                                       "system can use)"));
    }
    QRawFont FLast;
    bool FKnown = false;
    QByteArray FHead, FMaxp;
    QString FFamily;
    bool FFaceBold = false, FFaceItalic = false;
    int FFixedPitch = -1; // -1: not read yet
    int FFaceWeight = 400;
};

// A text laid out as the preview lays it out. The same text in the same font and box comes back row
// after row (group names, quantities, headers), and its layout is the costly part of writing it.
struct TvekPDFLaidOut {
    struct TLine {
        std::vector<TvekPDFGlyphRun> Runs;
        int Start = 0, Length = 0;
    };
    std::vector<TLine> Lines;
    double Height = 0;
    // The glyph outlines' box from the box's top-left corner, in layout units (InkKnown: known).
    QRectF Ink;
    bool InkKnown = false;
};

// What a text's layout depends on. The font is the canvas font's number in the canvas's list of fonts
// met (TvekPDFFonts), so that a key compares no QFont, and the hash is worked out once, where the key is
// made: a lookup walks a bucket comparing keys, and the text is most of their cost.
struct TvekPDFLayoutKey {
    QString Text;
    uint32_t Font = 0;
    double Width = 0;
    bool WordWrap = false, RightToLeft = false;
    TTextAlign Align = TTextAlign::Leading;
    size_t Hash = 0;
    TvekPDFLayoutKey() = default;
    TvekPDFLayoutKey(const QString& AText, uint32_t AFont, double AWidth, bool AWordWrap, bool ARightToLeft,
                     TTextAlign AAlign)
        : TvekPDFLayoutKey(AText, qHash(AText), AFont, AWidth, AWordWrap, ARightToLeft, AAlign) {}
    // With the text's own hash (TextHash: qHash of AText) worked out before.
    TvekPDFLayoutKey(const QString& AText, size_t TextHash, uint32_t AFont, double AWidth, bool AWordWrap,
                     bool ARightToLeft, TTextAlign AAlign)
        : Text(AText), Font(AFont), Width(AWidth), WordWrap(AWordWrap), RightToLeft(ARightToLeft),
          Align(AAlign) {
        const size_t Flags =
            size_t(WordWrap) * 2 + size_t(RightToLeft) + size_t(Align) * 4 + size_t(Font) * 64;
        Hash = qHashMulti(0, TextHash, Width, Flags);
    }
    bool operator==(const TvekPDFLayoutKey& O) const {
        return Hash == O.Hash && Font == O.Font && Width == O.Width && WordWrap == O.WordWrap &&
               RightToLeft == O.RightToLeft && Align == O.Align && Text == O.Text;
    }
};

struct TvekPDFLayoutHash {
    size_t operator()(const TvekPDFLayoutKey& K) const noexcept { return K.Hash; }
};

// A page's plain texts as its objects will ask the canvas to lay them out (PlainTextFill), in the order
// of the page, with each text's hash: read where the page was rebuilt, off the drawing thread.
struct TvekPDFPlainText {
    QString Shown;
    size_t TextHash = 0;
    TFont Font;
    double Width = 0;
    bool WordWrap = false;
    TTextAlign Align = TTextAlign::Leading;
};
using TvekPDFPlainTexts = std::vector<TvekPDFPlainText>;

// The canvas fonts the layouts were asked for, numbered in the order met. A number stands for its font
// as long as the canvas lives; the list only grows, and its fonts stay where they are (a deque), so a
// worker reads a font given to it while more are added here.
class TvekPDFFonts {
public:
    uint32_t Of(const TFont& Font) {
        if (FKnown && FLast == Font) return FLastNumber;
        uint32_t Number = 0;
        while (Number < FFonts.size() && !(FFonts[Number] == Font)) ++Number;
        if (Number == FFonts.size()) FFonts.push_back(Font);
        FLast = Font;
        FLastNumber = Number;
        FKnown = true;
        return Number;
    }
    const TFont& operator[](uint32_t Number) const { return FFonts[Number]; }

private:
    std::deque<TFont> FFonts;
    TFont FLast;
    uint32_t FLastNumber = 0;
    bool FKnown = false;
};

// Whether the line's one run holds the font's own glyph of each of its characters, in their order (and
// blanks at most after them): then each glyph stands for its character, as the font's map says.
bool vekPDFNominalLine(const QList<QGlyphRun>& Runs, QStringView Text) {
    if (Runs.size() != 1 || Runs[0].isRightToLeft()) return false;
    while (!Text.isEmpty() &&
           (Text.back() == u' ' || Text.back() == QChar(QChar::LineSeparator) || Text.back() == u'\t'))
        Text.chop(1);
    const QList<quint32> Glyphs = Runs[0].glyphIndexes();
    if (Glyphs.size() < Text.size() / 2) return false; // a code point takes at most two units
    const QRawFont Raw = Runs[0].rawFont();
    const QList<quint32> Nominal = Raw.glyphIndexesForString(Text.toString());
    if (Nominal.size() > Glyphs.size() || !std::equal(Nominal.begin(), Nominal.end(), Glyphs.begin()))
        return false;
    if (Nominal.size() == Glyphs.size()) return true;
    const QList<quint32> Blank = Raw.glyphIndexesForString(QStringLiteral(" "));
    return std::all_of(Glyphs.begin() + Nominal.size(), Glyphs.end(),
                       [&](quint32 G) { return !Blank.isEmpty() && G == Blank[0]; });
}

// Which characters each glyph of a line was shaped from, where the glyphs are not simply the font's
// glyphs of the line's characters one by one: a ligature stands for all its letters, a contextual form
// of Arabic for its letter (the font's own map names presentation forms, which a reader that copies or
// searches the text cannot match). Each character is asked for on its own; the characters that share
// their glyphs form one cluster, whose characters go to the glyphs the font maps them to, and the rest
// to the first of its other glyphs in writing order.
void vekPDFGlyphCharacters(const QTextLayout& Layout, const QString& Text, const QList<QGlyphRun>& Runs,
                           TvekPDFLaidOut::TLine& Line) {
    const int Start = std::clamp(Line.Start, 0, int(Text.size()));
    const int End = std::clamp(Line.Start + Line.Length, Start, int(Text.size()));
    // The glyphs of the line by glyph and place: a character asked for alone gets the same glyphs at
    // the same places.
    struct TAt {
        quint32 Glyph;
        QPointF Position;
        uint32_t Run, Index;
    };
    std::vector<TAt> All;
    for (size_t R = 0; R < Line.Runs.size(); ++R) {
        const TvekPDFGlyphRun& Run = Line.Runs[R];
        for (size_t I = 0; I < Run.Glyphs.size(); ++I)
            All.push_back({Run.Glyphs[I], Run.Positions[I], uint32_t(R), uint32_t(I)});
    }
    const auto Find = [&All](quint32 Glyph, QPointF P) -> const TAt* {
        for (const TAt& A : All)
            if (A.Glyph == Glyph && std::fabs(A.Position.x() - P.x()) < 0.01 &&
                std::fabs(A.Position.y() - P.y()) < 0.01)
                return &A;
        return nullptr;
    };
    for (TvekPDFGlyphRun& Run : Line.Runs) Run.Chars.assign(Run.Glyphs.size(), QString());
    // Where each glyph stands in its run's writing order.
    std::vector<std::vector<uint32_t>> Rank(Line.Runs.size());
    for (size_t R = 0; R < Line.Runs.size(); ++R) {
        Rank[R].resize(Line.Runs[R].Order.size());
        for (size_t K = 0; K < Line.Runs[R].Order.size(); ++K) Rank[R][Line.Runs[R].Order[K]] = uint32_t(K);
    }
    struct TGlyphOf {
        uint32_t Run, Index;
        bool operator==(const TGlyphOf&) const = default;
    };
    std::vector<TGlyphOf> Cluster, Glyphs;
    QString Chars;
    const auto Assign = [&] {
        if (Cluster.empty() || Chars.isEmpty()) return;
        std::vector<bool> Taken(Cluster.size(), false);
        QString Rest;
        for (qsizetype C = 0; C < Chars.size();) {
            const qsizetype N = Chars[C].isHighSurrogate() && C + 1 < Chars.size() ? 2 : 1;
            const QString Char = Chars.mid(C, N);
            C += N;
            bool Placed = false;
            for (size_t G = 0; G < Cluster.size() && !Placed; ++G) {
                if (Taken[G]) continue;
                const TvekPDFGlyphRun& Run = Line.Runs[Cluster[G].Run];
                const QList<quint32> Own = Runs[Cluster[G].Run].rawFont().glyphIndexesForString(Char);
                if (Own.size() == 1 && Own[0] == Run.Glyphs[Cluster[G].Index]) {
                    Line.Runs[Cluster[G].Run].Chars[Cluster[G].Index] = Char;
                    Taken[G] = true;
                    Placed = true;
                }
            }
            if (!Placed) Rest += Char;
        }
        if (Rest.isEmpty()) return;
        // The characters no glyph of the cluster is the font's own for: to its first glyph still free,
        // in writing order, or else to its first.
        size_t Best = Cluster.size();
        for (bool FreeOnly : {true, false}) {
            for (size_t G = 0; G < Cluster.size(); ++G) {
                if (FreeOnly && Taken[G]) continue;
                if (Best == Cluster.size() ||
                    std::pair(Cluster[G].Run, Rank[Cluster[G].Run][Cluster[G].Index]) <
                        std::pair(Cluster[Best].Run, Rank[Cluster[Best].Run][Cluster[Best].Index]))
                    Best = G;
            }
            if (Best < Cluster.size()) break;
        }
        QString& Target = Line.Runs[Cluster[Best].Run].Chars[Cluster[Best].Index];
        Target = Taken[Best] ? Target + Rest : Rest;
    };
    for (int C = Start; C < End;) {
        const int N = Text[C].isHighSurrogate() && C + 1 < End ? 2 : 1;
        Glyphs.clear();
        for (const QGlyphRun& Probe : Layout.glyphRuns(C, N)) {
            const QList<quint32> G = Probe.glyphIndexes();
            const QList<QPointF> P = Probe.positions();
            for (qsizetype I = 0; I < G.size() && I < P.size(); ++I)
                if (const TAt* A = Find(G[I], P[I])) Glyphs.push_back({A->Run, A->Index});
        }
        if (Glyphs != Cluster) {
            Assign();
            Cluster = Glyphs;
            Chars.clear();
        }
        Chars += QStringView(Text).mid(C, N);
        C += N;
    }
    Assign();
}

// The lines of Key's text in QFont (the QFont of Key's font) as the canvas lays them out, without their
// ink (which needs the document's fonts).
void vekPDFLayOut(const TvekPDFLayoutKey& Key, const QFont& Font, TvekPDFRunReader& Reader,
                  TvekPDFLaidOut& Laid) {
    const TvekTextFrame Frame(Key.Text, Font, Key.Width, Key.WordWrap, Key.Align, Key.RightToLeft);
    Laid.Height = Frame.Height();
    Laid.Lines.resize(size_t(std::max(0, Frame.LineCount())));
    const QString Text = vekLayoutText(Key.Text);
    // Text smaller than any font draws keeps its lines' places and shows nothing, as on screen.
    const bool Drawn = Font.pointSizeF() >= vekLeastDrawnFontSize;
    // The frame's layout made again, for asking which glyphs each character got (the frame gives the
    // glyphs of whole lines only): once, for the first line whose glyphs are not its characters' own.
    std::optional<QTextLayout> Probe;
    for (int I = 0; I < Frame.LineCount(); ++I) {
        TvekPDFLaidOut::TLine& Line = Laid.Lines[size_t(I)];
        const QList<QGlyphRun> Runs = Drawn ? Frame.LineGlyphRuns(I) : QList<QGlyphRun>();
        if (Drawn) {
            Reader.Read(Runs, Line.Runs);
            // The frame shaped the upright face of a family without an italic one and leans it when
            // drawing: the runs' own fonts say upright.
            if (Frame.Shear() != 0)
                for (TvekPDFGlyphRun& Run : Line.Runs) Run.MadeItalic = true;
        } else {
            Line.Runs.clear();
        }
        Line.Start = Frame.LineStart(I);
        Line.Length = Frame.LineLength(I);
        const int Start = std::clamp(Line.Start, 0, int(Text.size()));
        const int End = std::clamp(Line.Start + Line.Length, Start, int(Text.size()));
        if (!Drawn || vekPDFNominalLine(Runs, QStringView(Text).mid(Start, End - Start))) continue;
        if (!Probe) {
            Probe.emplace(Text, Font, vekTextDevice());
            vekLayOutLines(*Probe, Key.Width, Key.WordWrap, Key.Align, Key.RightToLeft);
        }
        if (Probe->lineCount() == Frame.LineCount()) vekPDFGlyphCharacters(*Probe, Text, Runs, Line);
    }
}

// Lists and tables print thousands of texts that differ in their digits only ("1234", "Customer 1234",
// "12.25"): each would be shaped on its own, which is most of their cost. In a font whose digits take
// one width and neither kern nor join with the characters around them, such a text lays out as the
// text with every digit made 0 (its pattern), with each digit's glyph in place of the 0's. Fonts kern
// a few pairs of digits ("11"): a text holding such a pair is laid out on its own. That is proven, not
// assumed, before a pattern is used: once for the font (every pair of digits laid out) and once for
// the pattern (each digit laid out at every place, beside digits it does not kern with, and mixed
// digits), every layout must match the pattern's in lines, runs, places and glyphs but for the digits'
// own glyphs. A pattern is tried only once it came back many times, so that texts met a few times
// cost no more than before. A text holding kerned pairs is made from its pattern too, once the
// pattern's layout with each kerned pair at each place was seen to differ from its own only in the
// places of some glyphs along the line: those moves are kept and made again for such a text (several
// pairs in one text only where each move is the pair's kerning, as in leading lines, and proven too).
class TvekPDFDigitLayouts {
public:
    // Key's text laid out from its pattern's layout, which takes the text's digits in place of the
    // last text's (valid until the next call); null when no proven pattern stands for it (the caller
    // lays it out). The pattern's runs keep what the document looked up for them.
    TvekPDFLaidOut* LayOut(const TvekPDFLayoutKey& Key, const QFont& Font, TvekPDFRunReader& Reader) {
        TPattern* Pattern = Find(Key, true);
        if (Pattern == nullptr) return nullptr;
        if (!Pattern->Tried) {
            if (++Pattern->Seen < kSeenBeforeTried) return nullptr;
            Pattern->Tried = true;
            Pattern->Good = Prove(*Pattern, Key, Font, Reader);
        }
        const TDigits& Digits = FFonts[Key.Font];
        if (!Pattern->Good) return nullptr;
        const int Kerned = KernedPairs(Key.Text, Digits);
        if (Kerned < 0) return nullptr;
        if (Kerned > 0) {
            if (!Pattern->KernTried) {
                Pattern->KernTried = true;
                Pattern->KernGood = ProveKerning(*Pattern, Key, Font, Reader);
            }
            if (!Pattern->KernGood || (Kerned > 1 && !Pattern->Pure)) return nullptr;
        }
        TvekPDFLaidOut& Laid = Pattern->Laid;
        size_t Slot = 0;
        for (QChar C : Key.Text) {
            if (!IsDigit(C)) continue;
            const TSlot& At = Pattern->Slots[Slot++];
            TvekPDFGlyphRun& Run = Laid.Lines[At.Line].Runs[At.Run];
            uint16_t& Glyph = Run.Glyphs[At.Glyph];
            const uint16_t Wanted = Digits.Glyphs[C.unicode() - u'0'];
            if (Glyph == Wanted) continue;
            Glyph = Wanted;
            // What was written of the run holds the last text's digits.
            Run.BodyFont = nullptr;
        }
        if (Kerned > 0 || Pattern->Shifted) Place(*Pattern, Key.Text, Digits);
        return &Laid;
    }
    // Whether LayOut gives Key's text from a proven pattern, at little cost.
    bool Proven(const TvekPDFLayoutKey& Key) {
        const TPattern* Pattern = Find(Key, false);
        if (Pattern == nullptr || !Pattern->Good) return false;
        const int Kerned = KernedPairs(Key.Text, FFonts[Key.Font]);
        return Kerned == 0 || (Kerned > 0 && Pattern->KernGood && (Kerned == 1 || Pattern->Pure));
    }

private:
    static constexpr int kSeenBeforeTried = 16;
    static constexpr size_t kPatterns = 4096;
    static bool IsDigit(QChar C) { return C >= u'0' && C <= u'9'; }
    static int DigitOf(QChar C) { return C.unicode() - u'0'; }
    // Where a digit's glyph is in the layout: its line, run and glyph.
    struct TSlot {
        size_t Line, Run, Glyph;
        bool operator==(const TSlot&) const = default;
    };
    struct TPattern {
        int Seen = 0;
        bool Tried = false, Good = false;
        TvekPDFLaidOut Laid;
        std::vector<TSlot> Slots; // one a digit, in the text's order
        // Texts with kerned pairs: whether they are made from the pattern, and with several pairs.
        bool KernTried = false, KernGood = false, Pure = false;
        // Whether Laid's places are not the pattern's own (the last text held a kerned pair).
        bool Shifted = false;
        // The pattern's own places of its glyphs, a run after another, lines in turn.
        std::vector<std::vector<QPointF>> Places;
        // For a kerned pair at a digit and the next (KernKey), how far each glyph moves along the
        // line, glyphs counted as in Places.
        std::unordered_map<int, std::vector<double>> Moves;
    };
    static int KernKey(size_t Digit, int A, int B) { return int(Digit) * 100 + A * 10 + B; }
    struct TDigits {
        bool Tried = false, Good = false;
        uint16_t Glyphs[10] = {};
        // The pairs laid out as 00 is, with their own glyphs.
        bool Plain[10][10] = {};
        // A digit each one stands beside unkerned, either way round.
        int Partner[10] = {};
        // The pairs laid out as 00 is but for the second digit's place, Kern further along the line.
        bool Kerned[10][10] = {};
        double Kern[10][10] = {};
    };
    // How many of Text's digit pairs the font kerns; -1 when a pair lays out otherwise.
    static int KernedPairs(const QString& Text, const TDigits& Digits) {
        int Kerned = 0;
        for (qsizetype I = 1; I < Text.size(); ++I) {
            if (!IsDigit(Text[I - 1]) || !IsDigit(Text[I])) continue;
            const int A = DigitOf(Text[I - 1]), B = DigitOf(Text[I]);
            if (Digits.Plain[A][B]) continue;
            if (!Digits.Kerned[A][B]) return -1;
            ++Kerned;
        }
        return Kerned;
    }
    // Gives the pattern's glyphs the places Text's kerned pairs move them to.
    void Place(TPattern& Pattern, const QString& Text, const TDigits& Digits) {
        FMoved.assign(Pattern.Moves.empty() ? 0 : Pattern.Moves.begin()->second.size(), 0.0);
        bool Shifted = false;
        size_t Digit = 0;
        for (qsizetype I = 0; I < Text.size(); ++I) {
            if (!IsDigit(Text[I])) continue;
            if (I + 1 < Text.size() && IsDigit(Text[I + 1])) {
                const int A = DigitOf(Text[I]), B = DigitOf(Text[I + 1]);
                if (!Digits.Plain[A][B]) {
                    const std::vector<double>& Move = Pattern.Moves.at(KernKey(Digit, A, B));
                    for (size_t G = 0; G < Move.size(); ++G) FMoved[G] += Move[G];
                    Shifted = true;
                }
            }
            ++Digit;
        }
        size_t R = 0, G = 0;
        for (TvekPDFLaidOut::TLine& Line : Pattern.Laid.Lines)
            for (TvekPDFGlyphRun& Run : Line.Runs) {
                const std::vector<QPointF>& Own = Pattern.Places[R++];
                bool Changed = false;
                for (size_t P = 0; P < Own.size(); ++P) {
                    const QPointF At = Shifted ? Own[P] + QPointF(FMoved[G++], 0) : Own[P];
                    if (Run.Positions[P] == At) continue;
                    Run.Positions[P] = At;
                    Changed = true;
                }
                // What was written of the run holds the last text's places.
                if (Changed) Run.BodyFont = nullptr;
            }
        Pattern.Shifted = Shifted;
    }

    // The pattern of Key's text (made when Make), or null when the text has no digit.
    TPattern* Find(const TvekPDFLayoutKey& Key, bool Make) {
        const QChar* From = Key.Text.constData();
        const qsizetype Size = Key.Text.size();
        if (std::none_of(From, From + Size, IsDigit)) return nullptr;
        // Made in the memory of the last pattern's text, unless a pattern kept for good shares it.
        FPatternText.resize(Size);
        QChar* To = FPatternText.data();
        for (qsizetype I = 0; I < Size; ++I) To[I] = IsDigit(From[I]) ? QChar(u'0') : From[I];
        const TvekPDFLayoutKey PatternKey = WithText(Key, FPatternText);
        if (const auto It = FPatterns.find(PatternKey); It != FPatterns.end()) return &It->second;
        if (!Make) return nullptr;
        // Bounded: texts whose patterns never repeat start the table again.
        if (FPatterns.size() >= kPatterns) FPatterns.clear();
        return &FPatterns[PatternKey];
    }
    static TvekPDFLayoutKey WithText(const TvekPDFLayoutKey& Key, const QString& Text) {
        return TvekPDFLayoutKey(Text, Key.Font, Key.Width, Key.WordWrap, Key.RightToLeft, Key.Align);
    }
    // Whether A and B lay out alike, glyphs aside (and their places, unless Places).
    static bool SameShape(const TvekPDFLaidOut& A, const TvekPDFLaidOut& B, bool Places = true) {
        if (A.Height != B.Height || A.Lines.size() != B.Lines.size()) return false;
        for (size_t L = 0; L < A.Lines.size(); ++L) {
            const TvekPDFLaidOut::TLine &X = A.Lines[L], &Y = B.Lines[L];
            if (X.Start != Y.Start || X.Length != Y.Length || X.Runs.size() != Y.Runs.size()) return false;
            for (size_t R = 0; R < X.Runs.size(); ++R) {
                const TvekPDFGlyphRun &P = X.Runs[R], &Q = Y.Runs[R];
                if (!P.Chars.empty() || !Q.Chars.empty() || P.Glyphs.size() != Q.Glyphs.size() ||
                    P.Positions.size() != Q.Positions.size() || (Places && P.Positions != Q.Positions) ||
                    P.Order != Q.Order || P.Family != Q.Family || P.Bold != Q.Bold || P.Italic != Q.Italic ||
                    P.Size != Q.Size || P.RightToLeft != Q.RightToLeft || P.Underline != Q.Underline ||
                    P.StrikeOut != Q.StrikeOut || P.Overline != Q.Overline ||
                    P.UnderlinePosition != Q.UnderlinePosition || P.LineThickness != Q.LineThickness ||
                    P.Ascent != Q.Ascent || P.Head != Q.Head || P.Maxp != Q.Maxp)
                    return false;
            }
        }
        return true;
    }
    // The places where A's glyphs are not B's, in writing order.
    static std::vector<TSlot> Differences(const TvekPDFLaidOut& A, const TvekPDFLaidOut& B) {
        std::vector<TSlot> Slots;
        for (size_t L = 0; L < A.Lines.size(); ++L)
            for (size_t R = 0; R < A.Lines[L].Runs.size(); ++R) {
                const TvekPDFGlyphRun &P = A.Lines[L].Runs[R], &Q = B.Lines[L].Runs[R];
                for (uint32_t G : P.Order)
                    if (P.Glyphs[G] != Q.Glyphs[G]) Slots.push_back({L, R, G});
            }
        return Slots;
    }
    static uint16_t GlyphAt(const TvekPDFLaidOut& Laid, const TSlot& At) {
        return Laid.Lines[At.Line].Runs[At.Run].Glyphs[At.Glyph];
    }
    // The font's digits: one glyph each, which pairs lay out as 00 does, and a partner for each.
    static bool ProveFont(TDigits& Digits, const TvekPDFLayoutKey& Key, const QFont& Font,
                          TvekPDFRunReader& Reader) {
        const TvekPDFLayoutKey Plain(QString(), Key.Font, 100000, false, false, TTextAlign::Leading);
        const auto One = [](const TvekPDFLaidOut& Laid, size_t Glyphs) {
            return Laid.Lines.size() == 1 && Laid.Lines[0].Runs.size() == 1 &&
                   Laid.Lines[0].Runs[0].Glyphs.size() == Glyphs;
        };
        TvekPDFLaidOut Zeros;
        vekPDFLayOut(WithText(Plain, QStringLiteral("00")), Font, Reader, Zeros);
        if (!One(Zeros, 2)) return false;
        for (int D = 0; D < 10; ++D) {
            TvekPDFLaidOut Digit;
            vekPDFLayOut(WithText(Plain, QString(QChar(u'0' + D))), Font, Reader, Digit);
            if (!One(Digit, 1)) return false;
            Digits.Glyphs[D] = Digit.Lines[0].Runs[0].Glyphs[0];
            for (int E = 0; E < D; ++E)
                if (Digits.Glyphs[E] == Digits.Glyphs[D]) return false;
        }
        for (int A = 0; A < 10; ++A)
            for (int B = 0; B < 10; ++B) {
                TvekPDFLaidOut Pair;
                vekPDFLayOut(WithText(Plain, QString(QChar(u'0' + A)) + QChar(u'0' + B)), Font, Reader, Pair);
                const bool Own =
                    SameShape(Pair, Zeros, false) &&
                    Pair.Lines[0].Runs[0].Glyphs == std::vector<uint16_t>{Digits.Glyphs[A], Digits.Glyphs[B]};
                Digits.Plain[A][B] = Own && SameShape(Pair, Zeros);
                if (!Own || Digits.Plain[A][B]) continue;
                const std::vector<QPointF>&P = Pair.Lines[0].Runs[0].Positions,
                      &Z = Zeros.Lines[0].Runs[0].Positions;
                Digits.Kerned[A][B] = P[0] == Z[0] && P[1].y() == Z[1].y();
                Digits.Kern[A][B] = P[1].x() - Z[1].x();
            }
        for (int D = 0; D < 10; ++D) {
            int E = 0;
            while (E < 10 && (E == D || !Digits.Plain[D][E] || !Digits.Plain[E][D])) ++E;
            if (E == 10) return false;
            Digits.Partner[D] = E;
        }
        return true;
    }
    bool Prove(TPattern& Pattern, const TvekPDFLayoutKey& Key, const QFont& Font, TvekPDFRunReader& Reader) {
        TDigits& Digits = FFonts[Key.Font];
        if (!Digits.Tried) {
            Digits.Tried = true;
            Digits.Good = ProveFont(Digits, Key, Font, Reader);
        }
        if (!Digits.Good || !Digits.Plain[0][0]) return false;
        QString Text = Key.Text;
        std::vector<qsizetype> At;
        for (qsizetype I = 0; I < Text.size(); ++I)
            if (IsDigit(Text[I])) At.push_back(I);
        // The k-th place's digit, for each place.
        using TDigitsAt = std::vector<int>;
        const auto LayOutWith = [&](const TDigitsAt& Digit, TvekPDFLaidOut& Laid) {
            for (size_t K = 0; K < At.size(); ++K) Text[At[K]] = QChar(u'0' + Digit[K]);
            vekPDFLayOut(WithText(Key, Text), Font, Reader, Laid);
        };
        LayOutWith(TDigitsAt(At.size(), 0), Pattern.Laid);
        // Where the digits are: the glyphs that change when every digit does.
        TDigitsAt Other(At.size());
        for (size_t K = 0; K < At.size(); ++K) Other[K] = K % 2 == 0 ? Digits.Partner[0] : 0;
        TvekPDFLaidOut Changed;
        LayOutWith(Other, Changed);
        if (!SameShape(Changed, Pattern.Laid)) return false;
        const std::vector<TSlot> Even = Differences(Changed, Pattern.Laid);
        for (size_t K = 0; K < At.size(); K += 2) Other[K] = 0;
        for (size_t K = 1; K < At.size(); K += 2) Other[K] = Digits.Partner[0];
        Changed = TvekPDFLaidOut();
        LayOutWith(Other, Changed);
        if (!SameShape(Changed, Pattern.Laid)) return false;
        std::vector<TSlot> Odd = Differences(Changed, Pattern.Laid);
        // Even places first, then odd ones: back into the text's order.
        if (Even.size() != (At.size() + 1) / 2 || Odd.size() != At.size() / 2) return false;
        Pattern.Slots.clear();
        for (size_t K = 0; K < At.size(); ++K) Pattern.Slots.push_back(K % 2 == 0 ? Even[K / 2] : Odd[K / 2]);
        // Each digit at every place beside its partner, then mixed digits up and down: the digits'
        // glyphs at the slots, and nothing else changed.
        const auto Matches = [&](const TDigitsAt& Digit) {
            TvekPDFLaidOut Laid;
            LayOutWith(Digit, Laid);
            if (!SameShape(Laid, Pattern.Laid)) return false;
            for (size_t K = 0; K < At.size(); ++K)
                if (GlyphAt(Laid, Pattern.Slots[K]) != Digits.Glyphs[Digit[K]]) return false;
            for (const TSlot& S : Differences(Laid, Pattern.Laid))
                if (std::find(Pattern.Slots.begin(), Pattern.Slots.end(), S) == Pattern.Slots.end())
                    return false;
            return true;
        };
        for (int D = 0; D < 10; ++D)
            for (size_t First = 0; First < 2; ++First) {
                TDigitsAt Digit(At.size());
                for (size_t K = 0; K < At.size(); ++K) Digit[K] = K % 2 == First ? D : Digits.Partner[D];
                if (!Matches(Digit)) return false;
            }
        for (int Step : {1, -1}) {
            // Digits in turn, each beside the one before unkerned.
            TDigitsAt Digit(At.size());
            for (size_t K = 0; K < At.size(); ++K) {
                int D = (Step > 0 ? int(K) : 9 - int(K)) % 10;
                if (D < 0) D += 10;
                for (int Tries = 0; K > 0 && Tries < 10 && !Digits.Plain[Digit[K - 1]][D]; ++Tries)
                    D = (D + 10 + Step) % 10;
                if (K > 0 && !Digits.Plain[Digit[K - 1]][D]) return false;
                Digit[K] = D;
            }
            if (!Matches(Digit)) return false;
        }
        return true;
    }
    // The moves of the pattern's glyphs for each kerned pair at each place where two digits stand
    // together, for a text whose other digits are plain.
    bool ProveKerning(TPattern& Pattern, const TvekPDFLayoutKey& Key, const QFont& Font,
                      TvekPDFRunReader& Reader) {
        const TDigits& Digits = FFonts[Key.Font];
        // Lines made narrower or wider by the kerning might wrap otherwise.
        if (Key.WordWrap && Pattern.Laid.Lines.size() != 1) return false;
        Pattern.Places.clear();
        for (const TvekPDFLaidOut::TLine& Line : Pattern.Laid.Lines)
            for (const TvekPDFGlyphRun& Run : Line.Runs) Pattern.Places.push_back(Run.Positions);
        QString Text = Key.Text;
        std::vector<qsizetype> At;
        for (qsizetype I = 0; I < Text.size(); ++I)
            if (IsDigit(Text[I])) At.push_back(I);
        const auto Together = [&](size_t K) { return K + 1 < At.size() && At[K + 1] == At[K] + 1; };
        // The k-th place's digit for each place: whether it lays out as the pattern with its digits'
        // glyphs at the slots, and how far each glyph then is from its place in the pattern.
        const auto MovesOf = [&](const std::vector<int>& Digit, std::vector<double>& Move) {
            for (size_t K = 0; K < At.size(); ++K) Text[At[K]] = QChar(u'0' + Digit[K]);
            TvekPDFLaidOut Laid;
            vekPDFLayOut(WithText(Key, Text), Font, Reader, Laid);
            if (!SameShape(Laid, Pattern.Laid, false)) return false;
            for (size_t K = 0; K < At.size(); ++K)
                if (GlyphAt(Laid, Pattern.Slots[K]) != Digits.Glyphs[Digit[K]]) return false;
            for (const TSlot& S : Differences(Laid, Pattern.Laid))
                if (std::find(Pattern.Slots.begin(), Pattern.Slots.end(), S) == Pattern.Slots.end())
                    return false;
            Move.clear();
            size_t R = 0;
            for (const TvekPDFLaidOut::TLine& Line : Laid.Lines)
                for (const TvekPDFGlyphRun& Run : Line.Runs) {
                    const std::vector<QPointF>& Own = Pattern.Places[R++];
                    for (size_t P = 0; P < Own.size(); ++P) {
                        if (Run.Positions[P].y() != Own[P].y()) return false;
                        Move.push_back(Run.Positions[P].x() - Own[P].x());
                    }
                }
            return true;
        };
        Pattern.Moves.clear();
        Pattern.Pure = true;
        std::vector<double> Move;
        for (size_t K = 0; K + 1 < At.size(); ++K) {
            if (!Together(K)) continue;
            for (int A = 0; A < 10; ++A)
                for (int B = 0; B < 10; ++B) {
                    if (!Digits.Kerned[A][B]) continue;
                    // The pair beside 0s, which must not kern with it.
                    if ((K > 0 && Together(K - 1) && !Digits.Plain[0][A]) ||
                        (Together(K + 1) && !Digits.Plain[B][0]))
                        return false;
                    std::vector<int> Digit(At.size(), 0);
                    Digit[K] = A;
                    Digit[K + 1] = B;
                    if (!MovesOf(Digit, Move)) return false;
                    // Each move the pair's kerning, and none that could make a wrapped line wider.
                    for (double D : Move)
                        Pattern.Pure = Pattern.Pure && (D == 0 || D == Digits.Kern[A][B]) &&
                                       (!Key.WordWrap || Digits.Kern[A][B] < 0);
                    Pattern.Moves.emplace(KernKey(K, A, B), Move);
                }
        }
        if (!Pattern.Pure) return true;
        // Several pairs: a digit kerned with itself at every place moves the glyphs by the sum of its
        // pairs' moves (unproven, and not used, in a font that kerns no digit with itself).
        Pattern.Pure = false;
        for (int A = 0; A < 10; ++A) {
            if (!Digits.Kerned[A][A]) continue;
            const std::vector<int> Digit(At.size(), A);
            std::vector<double> Sum;
            for (size_t K = 0; K + 1 < At.size(); ++K) {
                if (!Together(K)) continue;
                const std::vector<double>& Pair = Pattern.Moves.at(KernKey(K, A, A));
                Sum.resize(Pair.size(), 0.0);
                for (size_t G = 0; G < Pair.size(); ++G) Sum[G] += Pair[G];
            }
            Pattern.Pure = MovesOf(Digit, Move) && Move == Sum;
            break;
        }
        return true;
    }

    std::unordered_map<TvekPDFLayoutKey, TPattern, TvekPDFLayoutHash> FPatterns;
    std::unordered_map<uint32_t, TDigits> FFonts;
    QString FPatternText;
    std::vector<double> FMoved;
};

// Lays out on worker threads the texts a page is about to write, while the page's objects are drawn in
// order here: shaping is most of a text's cost, and the texts of one page are independent. A layout is
// asked for by its key; what is asked and not queued is laid out by the caller as before, so a wrong
// guess costs time, never a different document. Each worker shapes with fonts of its own (Qt's font
// engines belong to the thread that made them) and hands over plain copies of the runs.
// A page's jobs go to the workers as one batch, under the lock once; a job is then claimed by whoever
// comes first (a worker, or the caller that needs it before any worker began it) by its state alone, so
// the texts of a page take no lock. Workers sleep while they wait for a batch (the drawing wakes one,
// and each that takes a batch wakes the next): one waiting awake took four times the wall time on
// cores that other programs kept busy.
class TvekPDFLayoutPool {
    struct TJob;

public:
    explicit TvekPDFLayoutPool(unsigned Workers) {
        try {
            for (unsigned I = 0; I < Workers; ++I) FThreads.emplace_back([this] { Loop(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked (or none): the texts not taken are laid out by the caller.
        }
    }
    ~TvekPDFLayoutPool() {
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            FStop = true;
            for (const auto& Batch : {FBatch, FDrawn})
                if (Batch != nullptr) Batch->Dropped.store(true, std::memory_order_relaxed);
        }
        FWake.notify_all();
        for (std::thread& T : FThreads) T.join();
    }
    TvekPDFLayoutPool(const TvekPDFLayoutPool&) = delete;
    TvekPDFLayoutPool& operator=(const TvekPDFLayoutPool&) = delete;
    bool Working() const { return !FThreads.empty(); }

    // A queued layout as its caller holds it; what the caller keeps with it (Kept, KeptAgings) is the
    // caller's own.
    using TJobRef = TJob*;

    // Starts a page's batch: what the last one queued and no one took is forgotten (a layout under way
    // finishes unread), unless it is the batch of the page being drawn while this one is filled
    // (KeepLast): the workers finish that one first, and a key it has is not queued again.
    void Begin(bool KeepLast) {
        if (FDrawn != nullptr) FDrawn->Dropped.store(true, std::memory_order_relaxed);
        FDrawn = nullptr;
        FDrawnJobs.clear();
        if (KeepLast) {
            FDrawn = std::move(FBatch);
            FDrawnJobs.swap(FJobs);
        } else if (FBatch != nullptr) {
            FBatch->Dropped.store(true, std::memory_order_relaxed);
        }
        FBatch = std::make_shared<TBatch>();
        FJobs.clear();
    }
    // The batch of the page being drawn while the next is filled: a job of it that the next page's
    // plan holds lives as long as this is held (the next Begin drops it while that page is drawn).
    std::shared_ptr<void> Drawn() const { return FDrawn; }
    // Queues Key's layout in the batch, once; Font is the font of Key's number, which stays where it is.
    // The job of Key (perhaps of the batch of the page being drawn).
    TJobRef Add(const TvekPDFLayoutKey& Key, const TFont& Font) {
        if (const auto It = FDrawnJobs.find(Key); It != FDrawnJobs.end()) return It->second;
        const auto [It, New] = FJobs.try_emplace(Key, nullptr);
        if (New) It->second = &FBatch->Jobs.emplace_back(It->first, Font);
        return It->second;
    }
    // Hands the batch to the workers.
    void Publish() {
        if (FBatch == nullptr || FBatch->Jobs.empty()) return;
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            FPublished = FBatch;
            ++FSerial;
        }
        FWake.notify_one();
    }
    // Moves Job's layout into Laid: waits while a worker lays it out, lays it out here (in Font, the
    // QFont of the key's font) when none has begun. False when the job was taken before.
    bool Take(TJob& Job, const QFont& Font, TvekPDFRunReader& Reader, TvekPDFLaidOut& Laid) {
        if (Job.Taken) return false;
        Job.Taken = true;
        int State = sQueued;
        if (!Job.State.compare_exchange_strong(State, sTaken, std::memory_order_acquire)) {
            // A few pauses before sleeping on it: most layouts under way end within them.
            for (unsigned Spin = 1; State != sDone; ++Spin) {
                if (Spin % 64 != 0)
                    vekSpinPause();
                else
                    Job.State.wait(State, std::memory_order_acquire);
                State = Job.State.load(std::memory_order_acquire);
            }
            if (!Job.Failed) {
                Laid = std::move(Job.Laid);
                return true;
            }
        }
        // Not begun, or failed there: laid out here, where a failure reaches the caller.
        vekPDFLayOut(Job.Key, Font, Reader, Laid);
        return true;
    }
    // Hands over what the caller no longer needs, to be freed by a worker that waits for its next batch
    // (or the next that does) instead of where the page is drawn.
    void Dispose(std::shared_ptr<void> Garbage) {
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            FGarbage.push_back(std::move(Garbage));
        }
        FWake.notify_one();
    }
    // Take for the job of Key, when Key was queued.
    bool Take(const TvekPDFLayoutKey& Key, const QFont& Font, TvekPDFRunReader& Reader,
              TvekPDFLaidOut& Laid) {
        if (const auto It = FDrawnJobs.find(Key); It != FDrawnJobs.end())
            return Take(*It->second, Font, Reader, Laid);
        const auto It = FJobs.find(Key);
        return It != FJobs.end() && Take(*It->second, Font, Reader, Laid);
    }
    static bool Taken(const TJob& Job) { return Job.Taken; }
    // The caller's note on a job it took: what it keeps the layout as, and when.
    static void Note(TJob& Job, void* Kept, uint64_t Agings) {
        Job.Kept = Kept;
        Job.KeptAgings = Agings;
    }
    static void* Noted(const TJob& Job, uint64_t Agings) {
        return Job.KeptAgings == Agings ? Job.Kept : nullptr;
    }

private:
    enum TState : int { sQueued, sRunning, sTaken, sDone };
    struct TJob {
        TJob(const TvekPDFLayoutKey& AKey, const TFont& AFont) : Key(AKey), Font(&AFont) {}
        TvekPDFLayoutKey Key;
        const TFont* Font;
        std::atomic<int> State{sQueued};
        bool Failed = false; // the worker's layout raised: the caller lays it out
        TvekPDFLaidOut Laid;
        // The caller's alone.
        bool Taken = false;
        void* Kept = nullptr;
        uint64_t KeptAgings = 0;
    };
    // A page's jobs, in the order of the page: workers claim the next by Next. Kept by every worker at
    // it, so that a layout under way when the next page starts finishes into memory that is still there.
    struct TBatch {
        std::deque<TJob> Jobs;
        std::atomic<size_t> Next{0};
        std::atomic<bool> Dropped{false};
    };
    static void vekSpinPause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }
    void Loop() {
        TvekPDFRunReader Reader;
        // The worker's own QFont for the font number it was given last.
        uint32_t LastFont = 0;
        QFont Own;
        bool Known = false;
        uint64_t Seen = 0;
        for (;;) {
            std::shared_ptr<TBatch> Batch;
            std::vector<std::shared_ptr<void>> Garbage;
            {
                std::unique_lock<std::mutex> Lock(FMutex);
                FWake.wait(Lock, [&] { return FStop || FSerial != Seen || !FGarbage.empty(); });
                if (FStop) return;
                Garbage.swap(FGarbage);
                if (FSerial != Seen) {
                    Seen = FSerial;
                    Batch = FPublished;
                }
            }
            Garbage.clear();
            if (Batch == nullptr) continue;
            if (Batch->Jobs.size() > 1) FWake.notify_one();
            const size_t Count = Batch->Jobs.size();
            for (;;) {
                if (Batch->Dropped.load(std::memory_order_relaxed)) break;
                const size_t Index = Batch->Next.fetch_add(1, std::memory_order_relaxed);
                if (Index >= Count) break;
                TJob& Job = Batch->Jobs[Index];
                int State = sQueued;
                if (!Job.State.compare_exchange_strong(State, sRunning, std::memory_order_acquire)) continue;
                try {
                    if (!Known || LastFont != Job.Key.Font) {
                        Known = false;
                        Own = QFont(vekMakeQFont(Job.Font->Family, Job.Font->Size, Job.Font->Style),
                                    vekTextDevice());
                        LastFont = Job.Key.Font;
                        Known = true;
                    }
                    vekPDFLayOut(Job.Key, Own, Reader, Job.Laid);
                } catch (...) {
                    Job.Failed = true;
                }
                Job.State.store(sDone, std::memory_order_release);
                Job.State.notify_all();
            }
        }
    }
    // The batch being filled or drawn, and the caller's index of its jobs (used by the caller only);
    // the batch of the page being drawn while FBatch holds the next page's.
    std::shared_ptr<TBatch> FBatch;
    std::shared_ptr<TBatch> FDrawn;
    std::unordered_map<TvekPDFLayoutKey, TJob*, TvekPDFLayoutHash> FDrawnJobs;
    std::unordered_map<TvekPDFLayoutKey, TJob*, TvekPDFLayoutHash> FJobs;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::shared_ptr<TBatch> FPublished;          // under FMutex: the batch the workers take next
    uint64_t FSerial = 0;                        // under FMutex: counts the batches published
    std::vector<std::shared_ptr<void>> FGarbage; // under FMutex: for a worker to free
    bool FStop = false;
    std::vector<std::thread> FThreads; // last: they start when the rest is ready
};

} // namespace

namespace {

// The canvas the report objects draw on for a PDF page: every stroke, fill and text that the preview
// paints becomes the page's operators instead, so the document shows what the preview shows. Text is
// laid out by the canvas as on screen and written as the shaped glyphs of that layout.
// The canvas's own device: the layout of texts with tags asks for a painter, which is opened on it for
// them, though nothing is painted on it.
struct TvekPDFCanvasDevice {
    QImage Image{1, 1, QImage::Format_ARGB32_Premultiplied};
};

class TvekPDFCanvas final : private TvekPDFCanvasDevice, public TCanvas {
public:
    explicit TvekPDFCanvas(TvekPDFExport& Filter) : TCanvas(&Image), FFilter(Filter) {}
    // A saved state and its clips reach the page only when something drawn needs the clips (see Need);
    // every drawing sets the colours, widths and font it uses, so nothing else needs the q/Q pair.
    int SaveState() override {
        const int State = TCanvas::SaveState();
        FLevels.resize(size_t(State));
        FLevels.emplace_back();
        FSaved = State + 1;
        return State;
    }
    void RestoreState(int State) override {
        if (State < 0 || State >= FSaved) return;
        for (; FSaved > State; --FSaved) {
            const auto Level = size_t(FSaved - 1);
            if (Level >= FLevels.size()) continue;
            if (FLevels[Level].Written) {
                TContent(FFilter.FText).Op("Q");
                // The Q brings back the colour and font in effect at its q.
                FFilter.RestoreTextState(FLevels[Level].TextState);
                // Clips of outer states written inside this one are gone with it: pending again.
                for (size_t K = 0; K < Level; ++K)
                    for (TClip& Clip : FLevels[K].Clips)
                        if (Clip.WrittenIn == int(Level)) Clip.WrittenIn = -1;
            }
            FLevels.resize(Level);
        }
        TCanvas::RestoreState(State);
    }
    void IntersectClipRect(const QRectF& Rect) override {
        // Made in place in its level's list, which keeps its memory from text to text.
        TClip Outside;
        TClip& Clip = FLevels.empty() ? Outside : FLevels.back().Clips.emplace_back();
        const TMatrix T = Matrix();
        Clip.IsRect = T.M[0][1] == 0 && T.M[1][0] == 0;
        if (Clip.IsRect) {
            QPointF A = Rect.topLeft(), B = Rect.bottomRight();
            MapUnturned(T, A, B);
            const double X1 = FFilter.GetLeft(std::min(A.x(), B.x())),
                         X2 = FFilter.GetLeft(std::max(A.x(), B.x()));
            const double Y1 = FFilter.GetTop(std::max(A.y(), B.y())),
                         Y2 = FFilter.GetTop(std::min(A.y(), B.y()));
            Clip.Box = QRectF(QPointF(X1, Y1), QPointF(X2, Y2));
        } else {
            FScratch.Used = 0;
            {
                TContent S(FScratch);
                Polygon(S, QPolygonF(Rect), true);
                S.Op("W");
                S.Op("n");
            }
            Clip.Ops.assign(FScratch.Bytes.constData(), FScratch.Used);
        }
        if (&Clip == &Outside) {
            TContent C(FFilter.FText);
            WriteClip(C, Clip);
        }
    }
    // P and Q through T, which neither turns nor shears, as QTransform maps them (which takes the kind of
    // matrix by fuzzy comparisons): every text's clips map their corners, and the clip written depends on the
    // last bit of them.
    static void MapUnturned(const TMatrix& T, QPointF& P, QPointF& Q) {
        const double M11 = T.M[0][0], M22 = T.M[1][1], DX = T.M[2][0], DY = T.M[2][1];
        if (!qFuzzyIsNull(double(T.M[0][2])) || !qFuzzyIsNull(double(T.M[1][2])) ||
            !qFuzzyIsNull(double(T.M[2][2]) - 1)) {
            const QTransform M = T.ToTransform();
            P = M.map(P);
            Q = M.map(Q);
        } else if (!qFuzzyIsNull(M11 - 1) || !qFuzzyIsNull(M22 - 1)) {
            P = QPointF(M11 * P.x() + DX, M22 * P.y() + DY);
            Q = QPointF(M11 * Q.x() + DX, M22 * Q.y() + DY);
        } else if (!qFuzzyIsNull(DX) || !qFuzzyIsNull(DY)) {
            P = QPointF(P.x() + DX, P.y() + DY);
            Q = QPointF(Q.x() + DX, Q.y() + DY);
        }
    }
    void ExcludeClipRect(const QRectF&) override {}
    void ResetClipRect() override {}
    void Clear(TAlphaColor) override {}
    void ClearRect(const QRectF&, TAlphaColor) override {}
    void DrawLine(QPointF P1, QPointF P2, float Opacity) override {
        if (!StrokeReady(Opacity)) return;
        Need(nullptr);
        TContent C(FFilter.FText);
        SetStroke(C);
        Point(C, P1).Op("m");
        Point(C, P2).Op("l");
        C.Op("S");
    }
    void FillRect(const QRectF& Rect, float XRadius, float YRadius, TCorners Corners, float Opacity,
                  TCornerType CornerType) override {
        if (!FillReady(Opacity)) return;
        // A square-cornered rectangle (the rows' backgrounds) is written from its corners, as the
        // rectangle's path would give them, without making the path.
        const QRectF R = Rect.normalized();
        const double RX = std::min<double>(std::max(0.0f, XRadius), R.width() / 2);
        const double RY = std::min<double>(std::max(0.0f, YRadius), R.height() / 2);
        const auto Valid = [](double V) { return std::isfinite(V) && std::fabs(V) < 1e128; };
        if ((RX <= 0 || RY <= 0 || Corners.IsEmpty()) && Valid(R.x()) && Valid(R.y()) && Valid(R.width()) &&
            Valid(R.height()) && !R.isNull()) {
            const double X = R.x(), Y = R.y(), X2 = R.x() + R.width(), Y2 = R.y() + R.height();
            const TMatrix& T = Matrix();
            const bool Unturned =
                T.M[0][1] == 0 && T.M[1][0] == 0 && T.M[0][2] == 0 && T.M[1][2] == 0 && T.M[2][2] == 1;
            if (Unturned) {
                // A row's background inside its object's clip needs no clip.
                const double PX1 = FFilter.GetLeft(X * T.M[0][0] + T.M[2][0]),
                             PX2 = FFilter.GetLeft(X2 * T.M[0][0] + T.M[2][0]);
                const double PY1 = FFilter.GetTop(Y * T.M[1][1] + T.M[2][1]),
                             PY2 = FFilter.GetTop(Y2 * T.M[1][1] + T.M[2][1]);
                const QRectF Page =
                    InkBox(std::min(PX1, PX2), std::min(PY1, PY2), std::max(PX1, PX2), std::max(PY1, PY2));
                Need(&Page);
            } else {
                Need(nullptr);
            }
            TContent C(FFilter.FText);
            SetFill(C);
            if (Unturned) {
                // Without a turn a corner's x is its side's alone (and its y), so each of the four
                // numbers is written once and copied: the same text as each mapped on its own.
                TNumberText L1, L2, T1, T2;
                L1.Set(FFilter.GetLeft(X * T.M[0][0] + T.M[2][0]));
                L2.Set(FFilter.GetLeft(X2 * T.M[0][0] + T.M[2][0]));
                T1.Set(FFilter.GetTop(Y * T.M[1][1] + T.M[2][1]));
                T2.Set(FFilter.GetTop(Y2 * T.M[1][1] + T.M[2][1]));
                // The five corners go out as one piece, written where they end up.
                const size_t Most = 5 * (L1.Size + L2.Size + T1.Size + T2.Size + 3) + TNumberText::Short;
                char* const Start = C.Reserve(Most);
                char* P = Start;
                const auto Corner = [&P](const TNumberText& H, const TNumberText& V, char Operator) {
                    P = V.CopyTo(H.CopyTo(P));
                    *P++ = Operator;
                    *P++ = '\r';
                    *P++ = '\n';
                };
                Corner(L1, T1, 'm');
                Corner(L2, T1, 'l');
                Corner(L2, T2, 'l');
                Corner(L1, T2, 'l');
                Corner(L1, T1, 'l');
                C.Commit(size_t(P - Start));
            } else {
                Point(C, QPointF(X, Y)).Op("m");
                Point(C, QPointF(X2, Y)).Op("l");
                Point(C, QPointF(X2, Y2)).Op("l");
                Point(C, QPointF(X, Y2)).Op("l");
                Point(C, QPointF(X, Y)).Op("l");
            }
            C.Op("f");
            return;
        }
        FillPathOps(RectPath(Rect, XRadius, YRadius, Corners, CornerType), false);
    }
    void DrawRect(const QRectF& Rect, float XRadius, float YRadius, TCorners Corners, float Opacity,
                  TCornerType CornerType) override {
        if (StrokeReady(Opacity)) StrokePathOps(RectPath(Rect, XRadius, YRadius, Corners, CornerType));
    }
    void DrawRectSides(const QRectF& Rect, float XRadius, float YRadius, TCorners Corners, float Opacity,
                       TSides Sides, TCornerType CornerType) override {
        if (Sides == AllSides) {
            DrawRect(Rect, XRadius, YRadius, Corners, Opacity, CornerType);
            return;
        }
        const QRectF R = Rect.normalized();
        if (Sides.Contains(sdTop)) DrawLine(R.topLeft(), R.topRight(), Opacity);
        if (Sides.Contains(sdLeft)) DrawLine(R.topLeft(), R.bottomLeft(), Opacity);
        if (Sides.Contains(sdBottom)) DrawLine(R.bottomLeft(), R.bottomRight(), Opacity);
        if (Sides.Contains(sdRight)) DrawLine(R.topRight(), R.bottomRight(), Opacity);
    }
    void FillEllipse(const QRectF& Rect, float Opacity) override {
        QPainterPath Path;
        Path.addEllipse(Rect);
        if (FillReady(Opacity)) FillPathOps(Path, false);
    }
    void DrawEllipse(const QRectF& Rect, float Opacity) override {
        QPainterPath Path;
        Path.addEllipse(Rect);
        if (StrokeReady(Opacity)) StrokePathOps(Path);
    }
    void FillArc(QPointF Center, QPointF Radius, float StartAngle, float SweepAngle, float Opacity) override {
        if (FillReady(Opacity)) FillPathOps(Arc(Center, Radius, StartAngle, SweepAngle, true), false);
    }
    void DrawArc(QPointF Center, QPointF Radius, float StartAngle, float SweepAngle, float Opacity) override {
        if (StrokeReady(Opacity)) StrokePathOps(Arc(Center, Radius, StartAngle, SweepAngle, false));
    }
    void FillPath(const QPainterPath& Path, float Opacity) override {
        if (FillReady(Opacity)) FillPathOps(Path, Path.fillRule() == Qt::OddEvenFill);
    }
    void DrawPath(const QPainterPath& Path, float Opacity) override {
        if (StrokeReady(Opacity)) StrokePathOps(Path);
    }
    void FillPolygon(const QPolygonF& Points, float Opacity) override {
        if (!FillReady(Opacity) || Points.size() < 2) return;
        Need(nullptr);
        TContent C(FFilter.FText);
        SetFill(C);
        Polygon(C, Points, true);
        C.Op("f*");
    }
    void DrawPolygon(const QPolygonF& Points, float Opacity) override {
        if (!StrokeReady(Opacity) || Points.size() < 2) return;
        Need(nullptr);
        TContent C(FFilter.FText);
        SetStroke(C);
        Polygon(C, Points, true);
        C.Op("S");
    }
    void DrawBitmap(const QImage&, const QRectF&, const QRectF&, float, bool) override {}

    // Queues the layouts of the page's plain texts that are not known yet, as their objects will ask
    // for them: for the page about to be drawn, or for the next one (Ahead) while this one is drawn,
    // whose plan the next page then takes (a page already planned ahead is not planned again). Read,
    // when given, holds the page's plain texts read before.
    void Prepare(TvekComponent* Page, bool Ahead, const TvekPDFPlainTexts* Read = nullptr) {
        if (!Ahead && Page == FAheadPage && FAheadPage != nullptr) {
            FPlan = std::move(FAheadPlan);
            FPlanNext = 0;
            FAheadPlan.clear();
            FAheadPage = nullptr;
            FPlanHold = std::move(FAheadHold);
            return;
        }
        // Chosen once a document.
        if (!FPoolChosen) {
            FPoolChosen = true;
            const unsigned Workers =
                FFilter.LayoutThreads >= 0 ? unsigned(FFilter.LayoutThreads) : IdleWorkers();
            if (Workers > 0) FPool = std::make_unique<TvekPDFLayoutPool>(Workers);
            FFilter.FPlainTextsAhead.store(FPool != nullptr && FPool->Working(), std::memory_order_relaxed);
        }
        std::vector<TPlanned>& Plan = Ahead ? FAheadPlan : FPlan;
        Plan.clear();
        if (!Ahead) FPlanNext = 0;
        FAheadPlan.clear();
        FAheadPage = nullptr;
        FAheadHold = nullptr;
        if (!Ahead) FPlanHold = nullptr;
        if (FPool == nullptr || !FPool->Working()) return;
        FPool->Begin(Ahead);
        if (Ahead) {
            FAheadPage = Page;
            FAheadHold = FPool->Drawn();
        }
        TvekPDFPlainTexts Own;
        if (Read == nullptr) {
            ReadPlainTexts(Page, Own);
            Read = &Own;
        }
        Plan.reserve(Read->size());
        for (const TvekPDFPlainText& T : *Read) {
            const uint32_t Number = FFonts.Of(T.Font);
            TPlanned& Planned = Plan.emplace_back(
                TPlanned{TvekPDFLayoutKey(T.Shown, T.TextHash, Number, T.Width, T.WordWrap, false, T.Align),
                         nullptr, FAgings, nullptr});
            if (const auto It = FLayouts.find(Planned.Key); It != FLayouts.end())
                Planned.Kept = &*It;
            else if (!FDigits.Proven(Planned.Key))
                Planned.Job = FPool->Add(Planned.Key, FFonts[Number]);
        }
        FPool->Publish();
    }
    // The plain texts of Page's bands, as Prepare plans them; reads the page alone.
    static void ReadPlainTexts(TvekComponent* Page, TvekPDFPlainTexts& Texts) {
        TvekPDFPlainText T;
        for (TvekComponent* Band : Page->Objects()) {
            if (!Is<TvekBand>(Band)) continue;
            for (TvekComponent* Obj : Band->Objects()) {
                auto* Memo = Is<TvekCustomMemoView>(Obj) ? static_cast<TvekCustomMemoView*>(Obj) : nullptr;
                if (Memo == nullptr || !Memo->PlainTextFill(T.Shown, T.Font, T.Width)) continue;
                T.TextHash = qHash(T.Shown);
                T.WordWrap = Memo->WordWrap();
                T.Align = vekHAlignToTextAlign(Memo->HAlign());
                Texts.push_back(T);
            }
        }
    }
    // By default two workers when the process may run on four cores or more (its affinity): one core
    // for the drawing, one for the page thread. One worker lays out a page's new texts in about the
    // time the page takes to draw; two keep ahead of it, and a third only competes for the cores. On
    // two or three cores, reading each page's texts ahead and handing them over cost more than the
    // layouts the workers take (lists of 10,000 rows on three cores: no faster, an eighth more
    // processor time): texts that differ in their digits, most of a list's, are laid out from their
    // patterns anyway, and most others were laid out before.
    static unsigned IdleWorkers() { return vekUsableCores() >= 4 ? 2 : 0; }
    // Ends the workers (the document is done).
    void StopLayouts() {
        FPool.reset();
        FPoolChosen = false;
        FFilter.FPlainTextsAhead.store(true, std::memory_order_relaxed);
        FPlan.clear();
        FPlanNext = 0;
        FAheadPlan.clear();
        FAheadPage = nullptr;
        FAheadHold = nullptr;
        FPlanHold = nullptr;
    }
    void FillText(const QRectF& Rect, const QString& Text, bool WordWrap, float Opacity, TFillTextFlags Flags,
                  TTextAlign TextAlign, TTextAlign VTextAlign) override {
        if (Text.isEmpty() || Opacity <= 0) return;
        const TvekPDFLaidOut& Laid =
            LaidOut(Text, WordWrap, Rect.width(), TextAlign, Flags.Contains(ftRightToLeft));
        const QPointF Origin(Rect.left(), Rect.top() + vekVerticalOffset(Rect, Laid.Height, VTextAlign));
        // The text objects clip their text to its box already, as on screen; a text whose glyphs lie
        // inside the clips is written without them.
        // The identity (nearly every text's) is made known as such, so that mapping through it costs
        // nothing.
        const TMatrix Canvas = Matrix();
        static const TMatrix Identity;
        const QTransform M =
            std::memcmp(&Canvas, &Identity, sizeof Identity) == 0 ? QTransform() : Canvas.ToTransform();
        if (Laid.InkKnown && M.m12() == 0 && M.m21() == 0 && M.m11() > 0 && M.m22() > 0) {
            const QPointF A = MapPoint(M, Origin + Laid.Ink.topLeft()),
                          B = MapPoint(M, Origin + Laid.Ink.bottomRight());
            const QRectF Page = InkBox(FFilter.GetLeft(A.x()), FFilter.GetTop(B.y()), FFilter.GetLeft(B.x()),
                                       FFilter.GetTop(A.y()));
            Need(&Page);
        } else {
            Need(nullptr);
        }
        for (const TvekPDFLaidOut::TLine& Line : Laid.Lines)
            FFilter.WriteGlyphLine(Line.Runs, Origin, M, Fill.Color, Text.mid(Line.Start, Line.Length));
    }

private:
    // The page box (points, y up) of ink from Left, Bottom to Right, Top, grown by what a clip's edge may
    // still change in the pixels next to it: readers shade a pixel that the edge crosses by the clip's
    // share of it, so a drawing that keeps a quarter point (a pixel at 288 dpi) inside its clips shows
    // the same without them, but for the shade of an edge pixel at coarser resolutions.
    static QRectF InkBox(double Left, double Bottom, double Right, double Top) {
        constexpr double Edge = 0.25;
        return QRectF(QPointF(Left - Edge, Bottom - Edge), QPointF(Right + Edge, Top + Edge));
    }
    bool StrokeReady(float Opacity) const {
        return Stroke.Kind != bkNone && Opacity > 0 && (quint32(Stroke.Color) >> 24) != 0;
    }
    bool FillReady(float Opacity) const {
        return Fill.Kind != bkNone && Opacity > 0 && (quint32(Fill.Color) >> 24) != 0;
    }
    TContent& Point(TContent& C, QPointF P) const {
        const QPointF D = Matrix().Map(P);
        return C.N(FFilter.GetLeft(D.x())).N(FFilter.GetTop(D.y()));
    }
    void Polygon(TContent& C, const QPolygonF& Points, bool Close) const {
        for (qsizetype I = 0; I < Points.size(); ++I) {
            Point(C, Points[I]);
            if (I == 0)
                C.Op("m");
            else
                C.Op("l");
        }
        if (Close) C.Op("h");
    }
    // Width, colour, caps, joins and dashes of the canvas stroke; a width of 0 is one device pixel.
    // The fill colour of a path, which the next text in that colour then need not set again.
    void SetFill(TContent& C) {
        const QByteArray Color = FFilter.GetPDFColor(Fill.Color);
        C.Raw(Color).Op("rg");
        FFilter.FTextFill = Color;
    }
    void SetStroke(TContent& C) const {
        const double Width = Stroke.Thickness > 0 ? Stroke.Thickness : 1;
        C.Raw(FFilter.GetPDFColor(Stroke.Color)).Op("RG");
        C.N(Width * 0.75).Op("w");
        if (Stroke.Cap == scRound)
            C.Text("1 J ");
        else
            C.Text("0 J ");
        if (Stroke.Join == sjRound)
            C.Text("1 j ");
        else if (Stroke.Join == sjBevel)
            C.Text("2 j ");
        else
            C.Text("0 j ");
        C.Text("[");
        for (qreal D : DashPattern(Stroke)) C.N(D * Width * 0.75);
        C.Text("] ");
        C.N(Stroke.DashOffset * Width * 0.75).Op("d");
    }
    void PathOps(TContent& C, const QPainterPath& Path) const {
        for (int I = 0; I < Path.elementCount(); ++I) {
            const QPainterPath::Element E = Path.elementAt(I);
            switch (E.type) {
            case QPainterPath::MoveToElement: Point(C, E).Op("m"); break;
            case QPainterPath::LineToElement: Point(C, E).Op("l"); break;
            case QPainterPath::CurveToElement: {
                Point(C, E);
                Point(C, Path.elementAt(I + 1));
                Point(C, Path.elementAt(I + 2)).Op("c");
                I += 2;
                break;
            }
            case QPainterPath::CurveToDataElement: break;
            }
        }
    }
    void StrokePathOps(const QPainterPath& Path) {
        Need(nullptr);
        TContent C(FFilter.FText);
        SetStroke(C);
        PathOps(C, Path);
        C.Op("S");
    }
    void FillPathOps(const QPainterPath& Path, bool EvenOdd) {
        Need(nullptr);
        TContent C(FFilter.FText);
        SetFill(C);
        PathOps(C, Path);
        if (EvenOdd)
            C.Op("f*");
        else
            C.Op("f");
    }
    static QPainterPath Arc(QPointF Center, QPointF Radius, float StartAngle, float SweepAngle, bool Pie) {
        const QRectF Box(Center.x() - Radius.x(), Center.y() - Radius.y(), 2 * Radius.x(), 2 * Radius.y());
        QPainterPath Path;
        if (Pie) {
            Path.moveTo(Center);
            Path.arcTo(Box, -StartAngle, -SweepAngle);
            Path.closeSubpath();
        } else {
            Path.arcMoveTo(Box, -StartAngle);
            Path.arcTo(Box, -StartAngle, -SweepAngle);
        }
        return Path;
    }

    // Writes the pending clips that Box (the drawing's extent on the page; nil: unknown) does not lie
    // inside, each within the innermost saved state written so far, or its own state's q.
    void Need(const QRectF* Box) {
        int Top = -1;
        for (size_t L = 0; L < FLevels.size(); ++L)
            if (FLevels[L].Written) Top = int(L);
        for (size_t L = 0; L < FLevels.size(); ++L)
            for (TClip& Clip : FLevels[L].Clips) {
                if (Clip.WrittenIn >= 0) continue;
                if (Box != nullptr && Clip.IsRect && Box->left() >= Clip.Box.left() &&
                    Box->right() <= Clip.Box.right() && Box->top() >= Clip.Box.top() &&
                    Box->bottom() <= Clip.Box.bottom())
                    continue;
                TContent C(FFilter.FText);
                if (Top < int(L)) {
                    C.Op("q");
                    FLevels[L].Written = true;
                    FLevels[L].TextState = FFilter.TextState();
                    Top = int(L);
                }
                WriteClip(C, Clip);
                Clip.WrittenIn = Top;
            }
    }

    TvekPDFExport& FFilter;
    int FSaved = 0;
    struct TClip {
        std::string Ops; // a clip that is no rectangle on the page
        QRectF Box;      // on the page, in points, y up (IsRect only)
        bool IsRect = false;
        int WrittenIn = -1; // the level whose q holds the written clip; -1: pending
    };
    // A rectangle's clip is written from its box, only when it is needed: most texts stay inside theirs.
    static void WriteClip(TContent& C, const TClip& Clip) {
        if (!Clip.IsRect) {
            C.append(Clip.Ops.data(), Clip.Ops.size());
            return;
        }
        C.N(Clip.Box.left()).N(Clip.Box.top()).N(Clip.Box.width()).N(Clip.Box.height()).Op("re");
        C.Op("W");
        C.Op("n");
    }
    struct TLevel {
        bool Written = false;                // its q is on the page
        TvekPDFExport::TTextState TextState; // the text's colour and font at that q
        std::vector<TClip> Clips;
    };
    // The saved states' levels. Every text saves and restores two, so a level that goes keeps its
    // memory for the next instead of freeing its clips' list.
    class TLevels {
    public:
        size_t size() const { return FCount; }
        bool empty() const { return FCount == 0; }
        TLevel& operator[](size_t Index) { return FItems[Index]; }
        TLevel& back() { return FItems[FCount - 1]; }
        void resize(size_t Count) {
            while (FCount < Count) emplace_back();
            FCount = Count;
        }
        void emplace_back() {
            if (FCount == FItems.size()) {
                FItems.emplace_back();
            } else {
                FItems[FCount].Written = false;
                FItems[FCount].Clips.clear();
            }
            ++FCount;
        }

    private:
        std::vector<TLevel> FItems;
        size_t FCount = 0;
    };
    TLevels FLevels;
    TvekPDFExport::TPendingText FScratch;

    // Bounded, in two generations: the layouts of this one and of the one before. When this one holds
    // kKeptLayouts, what the one before left unused goes and a new one starts; a layout met again joins
    // the current one. So the texts of every row (a column's few values) stay while the once-seen go.
    struct TKept {
        TvekPDFLaidOut Laid;
        uint64_t Generation = 0;
    };
    static constexpr size_t kKeptLayouts = 4096;
    using TLayouts = std::unordered_map<TvekPDFLayoutKey, TKept, TvekPDFLayoutHash>;
    TLayouts FLayouts;
    uint64_t FGeneration = 0;
    size_t FCurrentLayouts = 0; // of FGeneration
    uint64_t FAgings = 0;       // how often layouts went: what was found before may be gone
    void AgeLayouts() {
        if (FPool != nullptr && FPool->Working()) {
            auto Gone = std::make_shared<std::vector<TLayouts::node_type>>();
            for (auto It = FLayouts.begin(); It != FLayouts.end();)
                if (It->second.Generation != FGeneration)
                    Gone->push_back(FLayouts.extract(It++));
                else
                    ++It;
            FPool->Dispose(std::move(Gone));
        } else {
            std::erase_if(FLayouts, [&](const auto& Kept) { return Kept.second.Generation != FGeneration; });
        }
        ++FGeneration;
        FCurrentLayouts = 0;
        ++FAgings;
    }
    // The page's plain texts in the order Prepare met them, as their objects draw them, each with its
    // kept layout if it had one then (valid while no layouts went since: Agings): a text drawn finds
    // its key and layout here without a lookup. A text not met there is looked up as any other.
    struct TPlanned {
        TvekPDFLayoutKey Key;
        TLayouts::value_type* Kept;
        uint64_t Agings;
        // Its queued layout when it had none kept: once taken, the job notes where it is kept.
        TvekPDFLayoutPool::TJobRef Job;
    };
    std::vector<TPlanned> FPlan;
    size_t FPlanNext = 0;
    // The next page's plan, made while this one is drawn, and that page; each holds the batch of
    // the page drawn when it was made, whose jobs it may share.
    std::vector<TPlanned> FAheadPlan;
    const TvekComponent* FAheadPage = nullptr;
    std::shared_ptr<void> FAheadHold, FPlanHold;
    TPlanned* FindPlanned(const QString& Text, uint32_t FontNumber, double Width, bool WordWrap,
                          bool RightToLeft, TTextAlign Align) {
        // An object that Prepare met and that draws nothing is passed over.
        for (size_t I = FPlanNext; I < FPlan.size() && I < FPlanNext + 2; ++I) {
            const TvekPDFLayoutKey& K = FPlan[I].Key;
            if (K.Font == FontNumber && K.Width == Width && K.WordWrap == WordWrap &&
                K.RightToLeft == RightToLeft && K.Align == Align && K.Text == Text) {
                FPlanNext = I + 1;
                return &FPlan[I];
            }
        }
        return nullptr;
    }
    TvekPDFRunReader FReader;
    TvekPDFDigitLayouts FDigits;
    void FindInk(TvekPDFLaidOut& Laid) {
        Laid.Ink = QRectF();
        bool Known = true, Any = false;
        for (const TvekPDFLaidOut::TLine& Line : Laid.Lines)
            Known = Known && FFilter.GlyphInk(Line.Runs, Laid.Ink, Any);
        Laid.InkKnown = Known && Any;
    }
    std::unique_ptr<TvekPDFLayoutPool> FPool;
    bool FPoolChosen = false;
    TvekPDFFonts FFonts;
    const TvekPDFLaidOut& LaidOut(const QString& Text, bool WordWrap, double Width, TTextAlign Align,
                                  bool RightToLeft) {
        const uint32_t FontNumber = FFonts.Of(Font);
        TPlanned* Planned = FindPlanned(Text, FontNumber, Width, WordWrap, RightToLeft, Align);
        std::optional<TvekPDFLayoutKey> Own;
        const TvekPDFLayoutKey& Key =
            Planned != nullptr ? Planned->Key
                               : Own.emplace(Text, FontNumber, Width, WordWrap, RightToLeft, Align);
        TLayouts::value_type* Kept = nullptr;
        TvekPDFLayoutPool::TJobRef Job = Planned != nullptr ? Planned->Job : nullptr;
        if (Planned != nullptr && Planned->Kept != nullptr && Planned->Agings == FAgings) {
            Kept = Planned->Kept;
        } else if (Job != nullptr && !TvekPDFLayoutPool::Taken(*Job)) {
            // Queued as not kept, and every layout of its key that was kept since took the job.
        } else if (Job != nullptr && TvekPDFLayoutPool::Noted(*Job, FAgings) != nullptr) {
            Kept = static_cast<TLayouts::value_type*>(TvekPDFLayoutPool::Noted(*Job, FAgings));
        } else if (const auto It = FLayouts.find(Key); It != FLayouts.end()) {
            Kept = &*It;
        }
        if (Kept != nullptr && Kept->second.Generation == FGeneration) return Kept->second.Laid;
        if (FCurrentLayouts >= kKeptLayouts) {
            AgeLayouts();
            const auto It = FLayouts.find(Key);
            Kept = It != FLayouts.end() ? &*It : nullptr;
        }
        if (Kept != nullptr) {
            Kept->second.Generation = FGeneration;
            ++FCurrentLayouts;
            return Kept->second.Laid;
        }
        // Asked before any worker's layout is taken: a pattern is proven only once its texts came back
        // here often enough, and until then every such text went to the workers, laid out whole there.
        if (TvekPDFLaidOut* FromPattern = FDigits.LayOut(Key, CurrentQFont(), FReader)) {
            // Made again from its pattern whenever it comes back: kept, it would only crowd out the texts
            // whose layouts cost more.
            FindInk(*FromPattern);
            return *FromPattern;
        }
        TvekPDFLaidOut Laid;
        const bool Taken =
            FPool != nullptr && (Job != nullptr ? FPool->Take(*Job, CurrentQFont(), FReader, Laid)
                                                : FPool->Take(Key, CurrentQFont(), FReader, Laid));
        if (!Taken) vekPDFLayOut(Key, CurrentQFont(), FReader, Laid);
        FindInk(Laid);
        ++FCurrentLayouts;
        auto& New = *FLayouts.emplace(Key, TKept{std::move(Laid), FGeneration}).first;
        if (Job != nullptr) TvekPDFLayoutPool::Note(*Job, &New, FAgings);
        return New.second.Laid;
    }
};

} // namespace

void TvekPDFExport::PrepareTextLayouts(TvekComponent* Page, bool Ahead, const std::shared_ptr<void>& Read) {
    if (FCanvas == nullptr) FCanvas = std::make_unique<TvekPDFCanvas>(*this);
    if (auto* Canvas = dynamic_cast<TvekPDFCanvas*>(FCanvas.get()))
        Canvas->Prepare(Page, Ahead, static_cast<const TvekPDFPlainTexts*>(Read.get()));
}

std::shared_ptr<void> TvekPDFExport::ReadAhead(TvekComponent* Page) {
    // Without workers to plan for, what Prepare would read is not needed.
    if (!FPlainTextsAhead.load(std::memory_order_relaxed)) return nullptr;
    auto Texts = std::make_shared<TvekPDFPlainTexts>();
    TvekPDFCanvas::ReadPlainTexts(Page, *Texts);
    return Texts;
}

void TvekPDFExport::StopTextLayouts() {
    if (auto* Canvas = dynamic_cast<TvekPDFCanvas*>(FCanvas.get())) Canvas->StopLayouts();
}

void TvekPDFExport::DrawOnCanvas(TvekView* Obj, const QRectF* Clip) {
    if (FCanvas == nullptr) FCanvas = std::make_unique<TvekPDFCanvas>(*this);
    // The canvas leaves its states and matrix as it found them, also when a drawing fails.
    struct TReset {
        TCanvas* Canvas;
        int State;
        ~TReset() {
            Canvas->RestoreState(State);
            Canvas->SetMatrix(TMatrix());
        }
    };
    // Without a painter the canvas saves and clips only its own state, which is what most objects need.
    auto* Memo = Is<TvekCustomMemoView>(Obj) ? static_cast<TvekCustomMemoView*>(Obj) : nullptr;
    const bool Painter = Memo != nullptr && Memo->IsAdvancedRendererNeeded();
    if (Painter) {
        // A scene starts without saved states: the clip is given as the canvas had it before.
        const int Outer = Clip != nullptr ? FCanvas->SaveState() : -1;
        if (Clip != nullptr) FCanvas->IntersectClipRect(*Clip);
        FCanvas->BeginScene();
        {
            const TReset Reset{FCanvas.get(), FCanvas->SaveState()};
            Obj->Draw(FCanvas.get(), 1, 1, 0, 0);
        }
        FCanvas->EndScene();
        if (Clip != nullptr) FCanvas->RestoreState(Outer);
        return;
    }
    // The clip belongs to the state the drawing is reset to: one state saved for both.
    const TReset Reset{FCanvas.get(), FCanvas->SaveState()};
    if (Clip != nullptr) FCanvas->IntersectClipRect(*Clip);
    Obj->Draw(FCanvas.get(), 1, 1, 0, 0);
}

void TvekPDFExport::DrawFrameOnCanvas(TvekView* Obj) {
    if (FCanvas == nullptr) FCanvas = std::make_unique<TvekPDFCanvas>(*this);
    const int State = FCanvas->SaveState();
    Obj->BeginDraw(FCanvas.get(), 1, 1, 0, 0);
    Obj->DrawFrame();
    FCanvas->RestoreState(State);
}

void TvekPDFExport::AddTextObject(TvekCustomMemoView* Memo) {
    // The text stays within the object and its frame, as on the page the preview draws.
    const double Left = Memo->AbsLeft(), Top = Memo->AbsTop(), W = Memo->Width(), H = Memo->Height();
    const double FW = Memo->Frame()->Width();
    const QRectF Box(Left - FW, Top - FW, W + FW * 2, H + FW * 2);
    // With the filter's tags off, a text shows its tags as the characters they are: the object draws
    // without them for the time of this drawing only.
    struct TTagsOff {
        TvekCustomMemoView* Memo;
        bool Was;
        ~TTagsOff() { Memo->SetAllowHTMLTags(Was); }
    } Tags{Memo, Memo->AllowHTMLTags()};
    if (!HTMLTags) Memo->SetAllowHTMLTags(false);
    DrawOnCanvas(Memo, &Box);
}

TvekPDFFont* TvekPDFExport::RunFont(const TvekPDFGlyphRun& Run, bool& Same) {
    if (Run.FaceFont < 0 || Run.FaceDocument != FDocument) {
        TFont Wanted;
        Wanted.Family = Run.Family;
        if (Run.Bold) Wanted.Style.Include(fsBold);
        if (Run.Italic) Wanted.Style.Include(fsItalic);
        const int Index = GetObjFontNumber(Wanted);
        TvekPDFFont* Font = FPageFonts[size_t(Index)];
        Run.FaceSame = Font->FCurrentFont != nullptr && Font->SameFace(Run.Head, Run.Maxp);
        Run.FaceLastAdvance = 0;
        Run.FaceLastGlyph = -1;
        Run.FaceFont = Index;
        Run.FaceDocument = FDocument;
    }
    TvekPDFFont* Font = FPageFonts[size_t(Run.FaceFont)];
    // The advance follows the last glyph, which a text laid out from its pattern changes.
    if (const int Last = Run.Glyphs.empty() ? -1 : Run.Glyphs[Run.Order.back()]; Last != Run.FaceLastGlyph) {
        Run.FaceLastAdvance = Last < 0 ? 0 : Font->WidthOf(uint16_t(Last)) * Run.Size / 1000;
        Run.FaceLastGlyph = Last;
    }
    Same = Run.FaceSame;
    return Font;
}

bool TvekPDFExport::GlyphInk(const std::vector<TvekPDFGlyphRun>& Runs, QRectF& Ink, bool& Any) {
    // The union of the boxes, worked out as QRectF unites two, without a call for every glyph.
    double X = 0, Y = 0, W = 0, H = 0;
    if (Any) X = Ink.x(), Y = Ink.y(), W = Ink.width(), H = Ink.height();
    const auto Unite = [&](double BX, double BY, double BW, double BH) {
        if (!Any || (W == 0 && H == 0)) {
            X = BX, Y = BY, W = BW, H = BH;
            Any = true;
            return;
        }
        if (BW == 0 && BH == 0) return;
        double Left = X, Right = X, Top = Y, Bottom = Y;
        (W < 0 ? Left : Right) += W;
        (H < 0 ? Top : Bottom) += H;
        Left = std::min(Left, BW < 0 ? BX + BW : BX);
        Right = std::max(Right, BW < 0 ? BX : BX + BW);
        Top = std::min(Top, BH < 0 ? BY + BH : BY);
        Bottom = std::max(Bottom, BH < 0 ? BY : BY + BH);
        X = Left, Y = Top, W = Right - Left, H = Bottom - Top;
    };
    const auto Done = [&](bool Result) {
        if (Any) Ink = QRectF(X, Y, W, H);
        return Result;
    };
    for (const TvekPDFGlyphRun& Run : Runs) {
        if (Run.Underline || Run.StrikeOut || Run.Overline || Run.MadeBold || Run.MadeItalic)
            return Done(false);
        if (Run.Glyphs.empty()) continue;
        bool Same = false;
        TvekPDFFont* Font = RunFont(Run, Same);
        const double Size = Run.Size;
        if (Size <= 0) continue;
        if (!Same) return Done(false);
        // The written steps between glyphs are rounded to a thousandth of the size, which adds up from
        // where the run is written from.
        const auto Count = qsizetype(Run.Glyphs.size());
        const bool Rtl = Run.RightToLeft;
        for (qsizetype I = 0; I < Count; ++I) {
            double X0, Y0, X1, Y1;
            if (!Font->GlyphBox(Run.Glyphs[size_t(I)], X0, Y0, X1, Y1)) return Done(false);
            if (X0 >= X1 || Y0 >= Y1) continue;
            const double Drift = double(Rtl ? Count - 1 - I : I) * Size * 0.001;
            const QPointF P = Run.Positions[size_t(I)];
            const double L = P.x() + X0 * Size / 1000 - Drift, T = P.y() - Y1 * Size / 1000;
            const double R = P.x() + X1 * Size / 1000 + Drift, B = P.y() - Y0 * Size / 1000;
            Unite(L, T, R - L, B - T);
        }
    }
    return Done(true);
}

void TvekPDFExport::WriteGlyphLine(const std::vector<TvekPDFGlyphRun>& Runs, QPointF Origin,
                                   const QTransform& M, TAlphaColor Color, const QString& Text) {
    if (Runs.empty()) return;
    TContent C(FText);
    const QByteArray Fill = GetPDFColor(quint32(Color) == 0 ? TAlphaColor(0xFF000000u) : Color);
    C.Op("BT");
    if (Fill != FTextFill) {
        C.Raw(Fill).Op("rg");
        FTextFill = Fill;
    }
    // Text space: layout units turned into points, y up, along the canvas matrix.
    const double A = 0.75 * M.m11(), B = -0.75 * M.m12(), Cc = -0.75 * M.m21(), D = 0.75 * M.m22();
    if (const std::array<uint64_t, 4> Bits{std::bit_cast<uint64_t>(A), std::bit_cast<uint64_t>(B),
                                           std::bit_cast<uint64_t>(Cc), std::bit_cast<uint64_t>(D)};
        FTextMatrixText.empty() || Bits != FTextMatrixBits) {
        TPendingText Scratch;
        TContent(Scratch).N(A).N(B).N(Cc).N(D);
        FTextMatrixText.assign(Scratch.Bytes.constData(), Scratch.Used);
        FTextMatrixBits = Bits;
    }
    struct TDecoration {
        QPointF From, To;
        double Thickness;
    };
    std::vector<TDecoration> Decorations;
    // A line turned by other than a right angle is read by some readers glyph by glyph, each a line of
    // its own ("R / ot / at / ed"): its characters go with it as its actual text.
    const bool Slanted = M.m11() != 0 && M.m12() != 0 && !Text.isEmpty();
    if (Slanted) {
        C.Text("/Span <</ActualText <FEFF");
        for (const QChar U : Text) AppendHex4(C, U.unicode());
        C.Text(">>> BDC\r\n");
    }
    for (const TvekPDFGlyphRun& Run : Runs) {
        const std::vector<uint16_t>& Glyphs = Run.Glyphs;
        const std::vector<QPointF>& Positions = Run.Positions;
        const std::vector<uint32_t>& Order = Run.Order;
        if (Glyphs.empty()) continue;
        bool Same = false;
        TvekPDFFont* Font = RunFont(Run, Same);
        const double Size = Run.Size;
        if (Size <= 0) continue;
        if (Font->Name != FTextFont || Size != FTextSize) {
            C.Raw(Font->Name).N(Size).Op("Tf");
            FTextFont = Font->Name;
            FTextSize = Size;
        }
        // A style the face lacks is made up as the canvas makes it up: a slant of the text space, and
        // outlines stroked as well as filled, em / 24 wide.
        const bool MadeBold = Same && Run.MadeBold, MadeItalic = Same && Run.MadeItalic;
        std::string SlantedMatrix;
        if (MadeItalic) {
            TPendingText Scratch;
            TContent(Scratch).N(A).N(B).N(kMadeItalicSlant * A + Cc).N(kMadeItalicSlant * B + D);
            SlantedMatrix.assign(Scratch.Bytes.constData(), Scratch.Used);
        }
        const std::string& Matrix = MadeItalic ? SlantedMatrix : FTextMatrixText;
        if (MadeBold) {
            C.Text("2 Tr ");
            C.N(Size / 24 * 0.75 * std::sqrt(std::fabs(M.determinant()))).Op("w");
            C.Raw(Fill).Op("RG");
            C.Text("0 j [] 0 d\r\n");
        }
        // The font engine grows a glyph it makes bold to the right and upwards, by its whole width.
        const QPointF Grown = MadeBold ? QPointF(Size / 48, -Size / 48) : QPointF();
        const auto StartAt = [&](QPointF P) {
            const QPointF Page = MapPoint(M, Origin + P + Grown);
            C.append(Matrix.data(), Matrix.size());
            C.N(GetLeft(Page.x())).N(GetTop(Page.y())).Op("Tm");
            C.Text("[(");
        };
        if (!Same) {
            // Qt drew with a face other than the file found for its family: the characters are looked
            // up in that file instead, from where the run starts.
            const std::vector<uint16_t>& Mapped = Font->RemapString(Text, false);
            if (Mapped.empty()) continue;
            StartAt(Positions[Order.front()]);
            AppendGlyphs(C, Mapped);
            C.Op(")] TJ");
            continue;
        }
        // Words that the canvas draws one by one (texts with tags, justified lines) keep the blank
        // between them for readers that take spaces only from the text: an invisible space glyph
        // before a word that follows another on its baseline.
        const QPointF First = MapPoint(M, Origin + Positions[Order.front()]);
        const double Gap = First.x() - FLastTextEnd.x();
        const uint16_t Blank = Font->BlankGlyph();
        if (Blank != 0 && !Text.startsWith(u' ') && std::fabs(First.y() - FLastTextEnd.y()) < 0.5 &&
            Gap > 0.1 * Size && Gap < 3 * Size && M.m12() == 0) {
            StartAt(Positions[Order.front()] - QPointF(Font->WidthOf(Blank) * Size / 1000, 0));
            Font->UseGlyph(Blank, QStringLiteral(" "));
            AppendGlyph(C, Blank);
        } else {
            StartAt(Positions[Order.front()]);
        }
        if (Run.BodyFont == Font && Run.BodyDocument == FDocument && !Slanted) {
            C.append(Run.Body.data(), Run.Body.size());
        } else {
            const size_t From = C.size();
            bool Kept = true;
            std::vector<uint16_t> Fillers;
            for (size_t K = 0; K < Order.size(); ++K) {
                const uint16_t G = Glyphs[Order[K]];
                const QString* Chars = Run.Chars.empty() ? nullptr : &Run.Chars[Order[K]];
                // A glyph of several characters (a ligature) stands for the first of them, and codes
                // that draw nothing follow it for the others; the characters also go with the glyph as
                // its actual text, which some readers take in its place. A font that can have no such
                // codes keeps its own character of the glyph.
                const qsizetype FirstSize =
                    Chars != nullptr && !Chars->isEmpty() && Chars->front().isHighSurrogate() ? 2 : 1;
                const bool Several = Chars != nullptr && Chars->size() > FirstSize;
                Fillers.clear();
                if (Several)
                    for (const char32_t U : Chars->mid(FirstSize).toUcs4()) {
                        const uint16_t F = Font->FillerCode(U);
                        if (F == 0) {
                            Fillers.clear();
                            break;
                        }
                        Fillers.push_back(F);
                    }
                if (Chars == nullptr || Chars->isEmpty() || (Several && Fillers.empty()))
                    Font->UseGlyph(G);
                else
                    Font->UseGlyph(G, Chars->left(FirstSize));
                if (Several) {
                    // Within a slanted line's actual text a glyph's own would not be read.
                    if (Slanted) {
                        C.Text(")] TJ\r\n[(");
                    } else {
                        C.Text(")] TJ\r\n/Span <</ActualText <FEFF");
                        for (const QChar U : *Chars) AppendHex4(C, U.unicode());
                        C.Text(">>> BDC\r\n[(");
                    }
                    // The others follow the glyph in the order written, right to left too: readers take
                    // a line's characters in that order.
                    AppendGlyph(C, G);
                    for (const uint16_t F : Fillers) AppendGlyph(C, F);
                    if (Slanted)
                        C.Text(")] TJ\r\n[(");
                    else
                        C.Text(")] TJ\r\nEMC\r\n[(");
                } else {
                    AppendGlyph(C, G);
                }
                if (K + 1 == Order.size()) break;
                const QPointF Here = Positions[Order[K]], Next = Positions[Order[K + 1]];
                if (std::fabs(Next.y() - Here.y()) > 0.01) {
                    // A run over several baselines places each part on the page: nothing to keep.
                    Kept = false;
                    C.Op(")] TJ");
                    StartAt(Next);
                    continue;
                }
                // The glyph's own advance, less the step to the next glyph, in thousandths of the size.
                const double Shift = std::nearbyint(Font->WidthOf(G) - (Next.x() - Here.x()) * 1000 / Size);
                if (Shift != 0) {
                    C.push_back(')');
                    C.Whole(Shift);
                    C.push_back('(');
                }
            }
            if (Kept && !Slanted) {
                Run.Body.assign(C.data() + From, C.size() - From);
                Run.BodyFont = Font;
                Run.BodyDocument = FDocument;
            }
        }
        C.Op(")] TJ");
        if (MadeBold) C.Op("0 Tr");
        FLastTextEnd = MapPoint(M, Origin + Positions[Order.back()] + QPointF(Run.FaceLastAdvance, 0));
        if (Run.Underline || Run.StrikeOut) {
            double First = Positions[0].x(), End = First;
            for (size_t I = 0; I < Glyphs.size(); ++I) {
                First = std::min(First, Positions[I].x());
                End = std::max(End, Positions[I].x() + Font->WidthOf(Glyphs[I]) * Size / 1000);
            }
            const double Y = Positions[Order.front()].y();
            const double Thick = std::max(0.5, Run.LineThickness);
            if (Run.Underline)
                Decorations.push_back({QPointF(First, Y + Run.UnderlinePosition),
                                       QPointF(End, Y + Run.UnderlinePosition), Thick});
            if (Run.StrikeOut)
                Decorations.push_back(
                    {QPointF(First, Y - Run.Ascent / 3), QPointF(End, Y - Run.Ascent / 3), Thick});
        }
    }
    if (Slanted) C.Text("EMC\r\n");
    C.Op("ET");
    for (const TDecoration& Line : Decorations) {
        C.Raw(Fill).Op("RG");
        C.N(Line.Thickness * 0.75).Op("w");
        C.Text("0 J [] 0 d\r\n");
        const QPointF P1 = MapPoint(M, Origin + Line.From), P2 = MapPoint(M, Origin + Line.To);
        C.N(GetLeft(P1.x())).N(GetTop(P1.y())).Op("m");
        C.N(GetLeft(P2.x())).N(GetTop(P2.y())).Op("l");
        C.Op("S");
    }
}

} // namespace vekora
