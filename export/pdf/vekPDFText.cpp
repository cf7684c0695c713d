// Report objects on a PDF page: the dispatch by kind, and text objects drawn as real PDF text in Type0
// fonts, so that their text stays selectable and searchable.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekTextLayout.h"
#include "core/objects/vekViews.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekFMX.h"
#include "core/report/vekReport.h"
#include "export/pdf/vekCmapTableClass.h"
#include "export/pdf/vekExportPDF.h"
#include "export/pdf/vekPDFFont.h"
#include "rtl/StringList.h"
#include <QtGui/QGlyphRun>
#include <QtGui/QPainterPath>
#include <QtGui/QRawFont>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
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
    // What comes next is written by others.
    ForgetTextState();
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
            if (!FKnown || !(Raw == FLast)) {
                FLast = Raw;
                FKnown = true;
                FHead = Raw.fontTable("head");
                FMaxp = Raw.fontTable("maxp").left(6);
                FFamily = Raw.familyName();
            }
            D.Family = FFamily;
            D.Head = FHead;
            D.Maxp = FMaxp;
            D.Bold = Raw.weight() >= QFont::DemiBold;
            D.Italic = Raw.style() != QFont::StyleNormal;
            D.Size = Raw.pixelSize();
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
    QRawFont FLast;
    bool FKnown = false;
    QByteArray FHead, FMaxp;
    QString FFamily;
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

struct TvekPDFLayoutKey {
    QString Text;
    QFont Font;
    double Width;
    bool WordWrap, RightToLeft;
    TTextAlign Align;
    bool operator==(const TvekPDFLayoutKey& O) const {
        return Width == O.Width && WordWrap == O.WordWrap && RightToLeft == O.RightToLeft &&
               Align == O.Align && Text == O.Text && Font == O.Font;
    }
};

struct TvekPDFLayoutHash {
    size_t operator()(const TvekPDFLayoutKey& K) const noexcept {
        return qHash(K.Text,
                     qHash(K.Width, size_t(K.WordWrap) * 2 + size_t(K.RightToLeft) + size_t(K.Align) * 4));
    }
};

// The lines of Key's text as the canvas lays them out, without their ink (which needs the document's
// fonts).
void vekPDFLayOut(const TvekPDFLayoutKey& Key, TvekPDFRunReader& Reader, TvekPDFLaidOut& Laid) {
    const TvekTextFrame Frame(Key.Text, Key.Font, Key.Width, Key.WordWrap, Key.Align, Key.RightToLeft);
    Laid.Height = Frame.Height();
    Laid.Lines.resize(size_t(std::max(0, Frame.LineCount())));
    for (int I = 0; I < Frame.LineCount(); ++I) {
        TvekPDFLaidOut::TLine& Line = Laid.Lines[size_t(I)];
        Reader.Read(Frame.LineGlyphRuns(I), Line.Runs);
        Line.Start = Frame.LineStart(I);
        Line.Length = Frame.LineLength(I);
    }
}

// Lays out on worker threads the texts a page is about to write, while the page's objects are drawn in
// order here: shaping is most of a text's cost, and the texts of one page are independent. A layout is
// asked for by its key; what is asked and not queued is laid out by the caller as before, so a wrong
// guess costs time, never a different document. Each worker shapes with fonts of its own (Qt's font
// engines belong to the thread that made them) and hands over plain copies of the runs.
class TvekPDFLayoutPool {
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
            FQueue.clear();
        }
        FWake.notify_all();
        for (std::thread& T : FThreads) T.join();
    }
    TvekPDFLayoutPool(const TvekPDFLayoutPool&) = delete;
    TvekPDFLayoutPool& operator=(const TvekPDFLayoutPool&) = delete;
    bool Working() const { return !FThreads.empty(); }

    // Queues the layouts of keys with the canvas fonts their QFonts were made of, each once.
    void Add(std::vector<std::pair<TvekPDFLayoutKey, TFont>>& Keys) {
        if (Keys.empty()) return;
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            for (auto& [Key, Font] : Keys) {
                if (FJobs.count(Key) != 0) continue;
                auto Job = std::make_shared<TJob>();
                Job->Font = Font;
                Job->Text = Key.Text;
                Job->Width = Key.Width;
                Job->WordWrap = Key.WordWrap;
                Job->RightToLeft = Key.RightToLeft;
                Job->Align = Key.Align;
                FJobs.emplace(std::move(Key), Job);
                FQueue.push_back(std::move(Job));
            }
        }
        Keys.clear();
        FWake.notify_all();
    }
    // Moves the queued layout of Key into Laid: waits while a worker lays it out, lays it out here when
    // none has begun. False when Key was not queued.
    bool Take(const TvekPDFLayoutKey& Key, TvekPDFRunReader& Reader, TvekPDFLaidOut& Laid) {
        std::shared_ptr<TJob> Job;
        {
            std::unique_lock<std::mutex> Lock(FMutex);
            const auto It = FJobs.find(Key);
            if (It == FJobs.end()) return false;
            Job = std::move(It->second);
            FJobs.erase(It);
            if (Job->State == sQueued) {
                Job->State = sTaken;
            } else {
                ++FWaiting;
                FDone.wait(Lock, [&] { return Job->State == sDone; });
                --FWaiting;
                if (!Job->Failed) {
                    Laid = std::move(Job->Laid);
                    return true;
                }
            }
        }
        // Not begun, or failed there: laid out here, where a failure reaches the caller.
        vekPDFLayOut(Key, Reader, Laid);
        return true;
    }
    // Forgets what was queued and not taken; a layout under way finishes unread.
    void Forget() {
        const std::lock_guard<std::mutex> Lock(FMutex);
        FQueue.clear();
        FJobs.clear();
    }

private:
    enum TState { sQueued, sRunning, sTaken, sDone };
    // The key's parts but its QFont, which stays on the caller's thread.
    struct TJob {
        QString Text;
        TFont Font;
        double Width = 0;
        bool WordWrap = false, RightToLeft = false;
        TTextAlign Align = TTextAlign::Leading;
        TState State = sQueued;
        bool Failed = false; // the worker's layout raised: the caller lays it out
        TvekPDFLaidOut Laid;
    };
    void Loop() {
        TvekPDFRunReader Reader;
        // The worker's own font for the canvas font it was given last.
        TFont LastFont;
        QFont Own;
        bool Known = false;
        std::unique_lock<std::mutex> Lock(FMutex);
        for (;;) {
            FWake.wait(Lock, [this] { return FStop || !FQueue.empty(); });
            if (FStop) return;
            const std::shared_ptr<TJob> Job = std::move(FQueue.front());
            FQueue.pop_front();
            if (Job->State != sQueued) continue;
            Job->State = sRunning;
            Lock.unlock();
            TvekPDFLaidOut Laid;
            try {
                if (!Known || !(Job->Font == LastFont)) {
                    Known = false;
                    Own = QFont(vekMakeQFont(Job->Font.Family, Job->Font.Size, Job->Font.Style),
                                vekTextDevice());
                    LastFont = Job->Font;
                    Known = true;
                }
                const TvekPDFLayoutKey Key{Job->Text,        Own,       Job->Width, Job->WordWrap,
                                           Job->RightToLeft, Job->Align};
                vekPDFLayOut(Key, Reader, Laid);
            } catch (...) {
                Lock.lock();
                Job->Failed = true;
                Job->State = sDone;
                if (FWaiting > 0) FDone.notify_all();
                continue;
            }
            Lock.lock();
            Job->Laid = std::move(Laid);
            Job->State = sDone;
            // Only a caller that found the job under way waits for it.
            if (FWaiting > 0) FDone.notify_all();
        }
    }
    std::mutex FMutex;
    std::condition_variable FWake, FDone;
    std::unordered_map<TvekPDFLayoutKey, std::shared_ptr<TJob>, TvekPDFLayoutHash> FJobs;
    std::deque<std::shared_ptr<TJob>> FQueue;
    bool FStop = false;
    int FWaiting = 0;                  // callers waiting for a layout under way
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
                FFilter.ForgetTextState();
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
        TClip Clip;
        const QTransform M = Matrix().ToTransform();
        Clip.IsRect = M.m12() == 0 && M.m21() == 0;
        if (Clip.IsRect) {
            const QPointF A = M.map(Rect.topLeft()), B = M.map(Rect.bottomRight());
            const double X1 = FFilter.GetLeft(std::min(A.x(), B.x())),
                         X2 = FFilter.GetLeft(std::max(A.x(), B.x()));
            const double Y1 = FFilter.GetTop(std::max(A.y(), B.y())),
                         Y2 = FFilter.GetTop(std::min(A.y(), B.y()));
            Clip.Box = QRectF(QPointF(X1, Y1), QPointF(X2, Y2));
        } else {
            FScratch.Used = 0;
            TContent S(FScratch);
            Polygon(S, QPolygonF(Rect), true);
            S.Op("W");
            S.Op("n");
            Clip.Ops.assign(FScratch.Bytes.data(), FScratch.Used);
        }
        if (FLevels.empty()) {
            TContent C(FFilter.FText);
            WriteClip(C, Clip);
            return;
        }
        FLevels.back().Clips.push_back(std::move(Clip));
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
        if (FillReady(Opacity)) FillPathOps(RectPath(Rect, XRadius, YRadius, Corners, CornerType), false);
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
        FFilter.ForgetTextState();
        TContent C(FFilter.FText);
        C.Raw(FFilter.GetPDFColor(Fill.Color)).Op("rg");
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
    // for them.
    void Prepare(TvekComponent* Page) {
        // Chosen once a document.
        if (!FPoolChosen) {
            FPoolChosen = true;
            const unsigned Workers =
                FFilter.LayoutThreads >= 0 ? unsigned(FFilter.LayoutThreads) : IdleWorkers();
            if (Workers > 0) FPool = std::make_unique<TvekPDFLayoutPool>(Workers);
        }
        if (FPool == nullptr || !FPool->Working()) return;
        FPool->Forget();
        QString Shown;
        TFont Font;
        double Width = 0;
        for (TvekComponent* Band : Page->Objects()) {
            if (!Is<TvekBand>(Band)) continue;
            for (TvekComponent* Obj : Band->Objects()) {
                auto* Memo = Is<TvekCustomMemoView>(Obj) ? static_cast<TvekCustomMemoView*>(Obj) : nullptr;
                if (Memo == nullptr || !Memo->PlainTextFill(Shown, Font, Width)) continue;
                if (!FPreparedKnown || !(Font == FPreparedFont)) {
                    FPreparedFont = Font;
                    FPreparedQFont = QFont(vekMakeQFont(Font.Family, Font.Size, Font.Style), vekTextDevice());
                    FPreparedKnown = true;
                }
                TvekPDFLayoutKey Key{Shown, FPreparedQFont,
                                     Width, Memo->WordWrap(),
                                     false, vekHAlignToTextAlign(Memo->HAlign())};
                if (FLayouts.count(Key) == 0 && FOldLayouts.count(Key) == 0)
                    FPrepared.emplace_back(std::move(Key), Font);
            }
        }
        FPool->Add(FPrepared);
    }
    // By default up to three workers, on cores the machine has free: one for the drawing, and none of
    // those that other programs keep busy (the last minute's load), as workers that wait for a core
    // only hold the drawing up.
    static unsigned IdleWorkers() {
        const int Cores = int(std::thread::hardware_concurrency());
        double Load = 0;
        if (getloadavg(&Load, 1) != 1 || !(Load >= 0)) Load = 0;
        const int Idle = Cores - 1 - int(std::ceil(std::min(Load, double(Cores))));
        return unsigned(std::clamp(Idle, 0, 3));
    }
    // Ends the workers (the document is done).
    void StopLayouts() {
        FPool.reset();
        FPoolChosen = false;
    }
    void FillText(const QRectF& Rect, const QString& Text, bool WordWrap, float Opacity, TFillTextFlags Flags,
                  TTextAlign TextAlign, TTextAlign VTextAlign) override {
        if (Text.isEmpty() || Opacity <= 0) return;
        const TvekPDFLaidOut& Laid =
            LaidOut(Text, WordWrap, Rect.width(), TextAlign, Flags.Contains(ftRightToLeft));
        const QPointF Origin(Rect.left(), Rect.top() + vekVerticalOffset(Rect, Laid.Height, VTextAlign));
        // The text objects clip their text to its box already, as on screen; a text whose glyphs lie
        // inside the clips is written without them.
        const QTransform M = Matrix().ToTransform();
        // Readers shade a pixel that a clip's edge crosses by the clip's share of it, so ink nearer than
        // a pixel (a point: 72 dpi and up) to the edge keeps the clip.
        if (Laid.InkKnown && M.m12() == 0 && M.m21() == 0 && M.m11() > 0 && M.m22() > 0) {
            const QPointF A = M.map(Origin + Laid.Ink.topLeft()), B = M.map(Origin + Laid.Ink.bottomRight());
            const QRectF Page(QPointF(FFilter.GetLeft(A.x()) - 1, FFilter.GetTop(B.y()) - 1),
                              QPointF(FFilter.GetLeft(B.x()) + 1, FFilter.GetTop(A.y()) + 1));
            Need(&Page);
        } else {
            Need(nullptr);
        }
        for (const TvekPDFLaidOut::TLine& Line : Laid.Lines)
            FFilter.WriteGlyphLine(Line.Runs, Origin, M, Fill.Color, Text.mid(Line.Start, Line.Length));
    }

private:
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
        FFilter.ForgetTextState();
        TContent C(FFilter.FText);
        C.Raw(FFilter.GetPDFColor(Fill.Color)).Op("rg");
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
        bool Written = false; // its q is on the page
        std::vector<TClip> Clips;
    };
    std::vector<TLevel> FLevels;
    TvekPDFExport::TPendingText FScratch;

    using TLayouts = std::unordered_map<TvekPDFLayoutKey, TvekPDFLaidOut, TvekPDFLayoutHash>;
    // Bounded: when FLayouts is full it becomes FOldLayouts, whose texts met again move back, so the
    // texts of every row (a column's few values) stay while the once-seen ones go.
    static constexpr size_t kKeptLayouts = 4096;
    TLayouts FLayouts, FOldLayouts;
    void AgeLayouts() {
        FOldLayouts = std::move(FLayouts);
        FLayouts.clear();
    }
    TvekPDFRunReader FReader;
    std::unique_ptr<TvekPDFLayoutPool> FPool;
    bool FPoolChosen = false;
    // The QFont of the canvas font Prepare saw last.
    TFont FPreparedFont;
    QFont FPreparedQFont;
    bool FPreparedKnown = false;
    std::vector<std::pair<TvekPDFLayoutKey, TFont>> FPrepared;
    const TvekPDFLaidOut& LaidOut(const QString& Text, bool WordWrap, double Width, TTextAlign Align,
                                  bool RightToLeft) {
        TvekPDFLayoutKey Key{Text, CurrentQFont(), Width, WordWrap, RightToLeft, Align};
        if (const auto It = FLayouts.find(Key); It != FLayouts.end()) return It->second;
        if (FLayouts.size() >= kKeptLayouts) AgeLayouts();
        if (const auto It = FOldLayouts.find(Key); It != FOldLayouts.end())
            return FLayouts.insert(FOldLayouts.extract(It)).position->second;
        TvekPDFLaidOut Laid;
        if (FPool == nullptr || !FPool->Take(Key, FReader, Laid)) vekPDFLayOut(Key, FReader, Laid);
        bool Known = true, Any = false;
        for (const TvekPDFLaidOut::TLine& Line : Laid.Lines)
            Known = Known && FFilter.GlyphInk(Line.Runs, Laid.Ink, Any);
        Laid.InkKnown = Known && Any;
        return FLayouts.emplace(std::move(Key), std::move(Laid)).first->second;
    }
};

} // namespace

void TvekPDFExport::PrepareTextLayouts(TvekComponent* Page) {
    if (FCanvas == nullptr) FCanvas = std::make_unique<TvekPDFCanvas>(*this);
    if (auto* Canvas = dynamic_cast<TvekPDFCanvas*>(FCanvas.get())) Canvas->Prepare(Page);
}

void TvekPDFExport::StopTextLayouts() {
    if (auto* Canvas = dynamic_cast<TvekPDFCanvas*>(FCanvas.get())) Canvas->StopLayouts();
}

void TvekPDFExport::DrawOnCanvas(TvekView* Obj) {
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
    if (Painter) FCanvas->BeginScene();
    {
        const TReset Reset{FCanvas.get(), FCanvas->SaveState()};
        Obj->Draw(FCanvas.get(), 1, 1, 0, 0);
    }
    if (Painter) FCanvas->EndScene();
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
    if (FCanvas == nullptr) FCanvas = std::make_unique<TvekPDFCanvas>(*this);
    const int State = FCanvas->SaveState();
    FCanvas->IntersectClipRect(QRectF(Left - FW, Top - FW, W + FW * 2, H + FW * 2));
    DrawOnCanvas(Memo);
    FCanvas->RestoreState(State);
}

bool TvekPDFExport::GlyphInk(const std::vector<TvekPDFGlyphRun>& Runs, QRectF& Ink, bool& Any) {
    for (const TvekPDFGlyphRun& Run : Runs) {
        if (Run.Underline || Run.StrikeOut || Run.Overline) return false;
        if (Run.Glyphs.empty()) continue;
        TFont Wanted;
        Wanted.Family = Run.Family;
        if (Run.Bold) Wanted.Style.Include(fsBold);
        if (Run.Italic) Wanted.Style.Include(fsItalic);
        TvekPDFFont* Font = FPageFonts[size_t(GetObjFontNumber(Wanted))];
        const double Size = Run.Size;
        if (Size <= 0) continue;
        if (Font->FCurrentFont == nullptr || !Font->SameFace(Run.Head, Run.Maxp)) return false;
        // The written steps between glyphs are rounded to a thousandth of the size, which adds up from
        // where the run is written from.
        const auto Count = qsizetype(Run.Glyphs.size());
        const bool Rtl = Run.RightToLeft;
        for (qsizetype I = 0; I < Count; ++I) {
            double X0, Y0, X1, Y1;
            if (!Font->GlyphBox(Run.Glyphs[size_t(I)], X0, Y0, X1, Y1)) return false;
            if (X0 >= X1 || Y0 >= Y1) continue;
            const double Drift = double(Rtl ? Count - 1 - I : I) * Size * 0.001;
            const QPointF P = Run.Positions[size_t(I)];
            const QRectF Box(QPointF(P.x() + X0 * Size / 1000 - Drift, P.y() - Y1 * Size / 1000),
                             QPointF(P.x() + X1 * Size / 1000 + Drift, P.y() - Y0 * Size / 1000));
            Ink = Any ? Ink.united(Box) : Box;
            Any = true;
        }
    }
    return true;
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
    struct TDecoration {
        QPointF From, To;
        double Thickness;
    };
    std::vector<TDecoration> Decorations;
    for (const TvekPDFGlyphRun& Run : Runs) {
        const std::vector<uint16_t>& Glyphs = Run.Glyphs;
        const std::vector<QPointF>& Positions = Run.Positions;
        const std::vector<uint32_t>& Order = Run.Order;
        if (Glyphs.empty()) continue;
        TFont Wanted;
        Wanted.Family = Run.Family;
        if (Run.Bold) Wanted.Style.Include(fsBold);
        if (Run.Italic) Wanted.Style.Include(fsItalic);
        TvekPDFFont* Font = FPageFonts[size_t(GetObjFontNumber(Wanted))];
        const double Size = Run.Size;
        if (Size <= 0) continue;
        if (Font->Name != FTextFont || Size != FTextSize) {
            C.Raw(Font->Name).N(Size).Op("Tf");
            FTextFont = Font->Name;
            FTextSize = Size;
        }
        const bool Same = Font->SameFace(Run.Head, Run.Maxp);
        const auto StartAt = [&](QPointF P) {
            const QPointF Page = M.map(Origin + P);
            C.N(A).N(B).N(Cc).N(D).N(GetLeft(Page.x())).N(GetTop(Page.y())).Op("Tm");
            C.Text("[<");
        };
        if (!Same) {
            // Qt drew with a face other than the file found for its family: the characters are looked
            // up in that file instead, from where the run starts.
            const std::vector<uint16_t>& Mapped = Font->RemapString(Text, false);
            if (Mapped.empty()) continue;
            StartAt(Positions[Order.front()]);
            AppendHex(C, Mapped);
            C.Op(">] TJ");
            continue;
        }
        // Words that the canvas draws one by one (texts with tags, justified lines) keep the blank
        // between them for readers that take spaces only from the text: an invisible space glyph
        // before a word that follows another on its baseline.
        const QPointF First = M.map(Origin + Positions[Order.front()]);
        const double Gap = First.x() - FLastTextEnd.x();
        const uint16_t Blank = Font->BlankGlyph();
        if (Blank != 0 && !Text.startsWith(u' ') && std::fabs(First.y() - FLastTextEnd.y()) < 0.5 &&
            Gap > 0.1 * Size && Gap < 3 * Size && M.m12() == 0) {
            StartAt(Positions[Order.front()] - QPointF(Font->WidthOf(Blank) * Size / 1000, 0));
            Font->UseGlyph(Blank, QStringLiteral(" "));
            AppendHex4(C, Blank);
        } else {
            StartAt(Positions[Order.front()]);
        }
        if (Run.BodyFont == Font && Run.BodyDocument == FDocument) {
            C.append(Run.Body.data(), Run.Body.size());
        } else {
            const size_t From = C.size();
            bool Kept = true;
            for (size_t K = 0; K < Order.size(); ++K) {
                const uint16_t G = Glyphs[Order[K]];
                Font->UseGlyph(G, QString());
                AppendHex4(C, G);
                if (K + 1 == Order.size()) break;
                const QPointF Here = Positions[Order[K]], Next = Positions[Order[K + 1]];
                if (std::fabs(Next.y() - Here.y()) > 0.01) {
                    // A run over several baselines places each part on the page: nothing to keep.
                    Kept = false;
                    C.Op(">] TJ");
                    StartAt(Next);
                    continue;
                }
                // The glyph's own advance, less the step to the next glyph, in thousandths of the size.
                const double Shift = std::nearbyint(Font->WidthOf(G) - (Next.x() - Here.x()) * 1000 / Size);
                if (Shift != 0) {
                    C.push_back('>');
                    C.N(Shift);
                    C.push_back('<');
                }
            }
            if (Kept) {
                Run.Body.assign(C.data() + From, C.size() - From);
                Run.BodyFont = Font;
                Run.BodyDocument = FDocument;
            }
        }
        C.Op(">] TJ");
        {
            const uint32_t Last = Order.back();
            FLastTextEnd =
                M.map(Origin + Positions[Last] + QPointF(Font->WidthOf(Glyphs[Last]) * Size / 1000, 0));
        }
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
    C.Op("ET");
    for (const TDecoration& Line : Decorations) {
        C.Raw(Fill).Op("RG");
        C.N(Line.Thickness * 0.75).Op("w");
        C.Text("0 J [] 0 d\r\n");
        const QPointF P1 = M.map(Origin + Line.From), P2 = M.map(Origin + Line.To);
        C.N(GetLeft(P1.x())).N(GetTop(P1.y())).Op("m");
        C.N(GetLeft(P2.x())).N(GetTop(P2.y())).Op("l");
        C.Op("S");
    }
}

} // namespace vekora
