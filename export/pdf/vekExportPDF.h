#pragma once
// The PDF export filter: writes the prepared pages of a report as a PDF 1.5 document in one pass.
// Objects are numbered in writing order; each page's content collects in OutStream between StartPage and
// FinishPage, which has a worker thread deflate it; the content stream and the page object are written
// when the next page starts (or at Finish), before anything else. Finish writes the fonts, the page
// tree (always object 1), Info, catalog, cross-reference table and trailer. With a password the
// standard security handler (revision 3, 128-bit RC4) encrypts every stream and text string.

#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekShapes.h"
#include "core/objects/vekViews.h"
#include "core/report/vekServices.h"
#include "export/pdf/vekPDFFont.h"
#include "export/vekExportFile.h"
#include "rtl/OutputFiles.h"
#include "rtl/Streams.h"
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QStringList>
#include <QtGui/QGlyphRun>
#include <QtGui/QTransform>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vekora {

class TvekCustomMemoView;

VEK_ENUM(TvekPDFEncBit, ePrint, eModify, eCopy, eAnnot)
VEK_SET(TvekPDFEncBits, TvekPDFEncBit)

// One item of the document outline; the nodes are owned by the filter while Finish writes them.
struct TvekPDFOutlineNode {
    int Number = 0;    // object number of the outline item
    int Dest = 0;      // prepared page index of the destination
    int Top = 0;       // pixels from the page top
    int CountTree = 0; // descendants, all levels
    int Count = 0;     // direct children
    QString Title;
    TvekPDFOutlineNode *First = nullptr, *Last = nullptr, *Next = nullptr, *Prev = nullptr, *Parent = nullptr;
};

// One link annotation: a web link (Hyperlink) or a jump to a page of the document.
struct TvekPDFAnnot {
    int Number = 0;
    QByteArray Rect; // "left bottom right top" in points
    QString Hyperlink;
    int DestPage = 0;   // prepared page index
    double DestTop = 0; // report pixels below the top of that page
    int DestY = 0;      // points, set when the target page is known
};

struct TvekPDFPage {
    double Height = 0; // points
};

// One shaped glyph run as the text writer reads it: what it needs of the face Qt shaped with, copied
// out of the font engine, so that a layout made on another thread is written here without touching
// that thread's engine.
struct TvekPDFGlyphRun {
    QString Family;
    bool Bold = false, Italic = false;
    // Bold or italic that the face lacks, which the canvas makes up for it: heavier strokes, a slant.
    bool MadeBold = false, MadeItalic = false;
    double Size = 0; // pixels
    bool RightToLeft = false, Underline = false, StrikeOut = false, Overline = false;
    double UnderlinePosition = 0, LineThickness = 0, Ascent = 0;
    // The face's head table and the start of its maxp: which font file it is.
    QByteArray Head, Maxp;
    std::vector<uint16_t> Glyphs;
    std::vector<QPointF> Positions;
    // The glyphs in writing order: left to right as shown, a right-to-left run from its right end.
    std::vector<uint32_t> Order;
    // The characters each glyph was shaped from, where they are not the font's own character of the
    // glyph (ligatures, contextual forms); empty when every glyph is its character's own.
    std::vector<QString> Chars;
    // The run's glyphs and steps as last written, for the font and document they were written in: a
    // run written again there takes them as they are (its glyphs are in the font's subset already).
    mutable std::string Body;
    mutable const void* BodyFont = nullptr;
    mutable uint64_t BodyDocument = 0;
    // The run's page font (FaceFont: its index; -1: not looked up), whether it is the face Qt shaped
    // with, and the advance of its last glyph in writing order (FaceLastGlyph), for the document they
    // were found in.
    mutable int FaceFont = -1;
    mutable bool FaceSame = false;
    mutable double FaceLastAdvance = 0;
    mutable int FaceLastGlyph = -1;
    mutable uint64_t FaceDocument = 0;
};

// An image written into the document: its object number and the MD5 of its stream.
struct TvekPDFXObject {
    int ObjId = 0;
    uint8_t Hash[16] = {};
};

class TvekPDFExport : public TvekCustomExportFilter {
    VEK_CLASS(TvekPDFExport, TvekCustomExportFilter)
public:
    explicit TvekPDFExport(TComponent* AOwner);
    ~TvekPDFExport() override;
    static void DeclareProperties(TPropertyBuilder& P);

    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }
    TModalResult ShowModal() override;
    bool Start() override;
    void StartPage(TvekComponent* Page, int Index) override;
    bool LooksAhead() override { return true; }
    std::shared_ptr<void> ReadAhead(TvekComponent* Page) override;
    void NextPage(TvekComponent* Page, int Index, const std::shared_ptr<void>& Read) override;
    void ExportObject(TvekComponent* Obj) override;
    void FinishPage(TvekComponent* Page, int Index) override;
    void Finish() override;

    TvekPDFEncBits ProtectionFlags() const { return FProtectionFlags; }
    // Stores the permissions and recomputes the /P value.
    void SetProtectionFlags(TvekPDFEncBits Value);
    // The /P value of the current permissions.
    int32_t EncBits() const { return FEncBits; }

    // --- writer operations shared by the drawing, font, outline and picture code ---
    // The text's bytes (a Unicode text in the system's 8-bit encoding), with CR LF after WriteLn.
    static void Write(TStream* Stream, const QByteArray& Text);
    static void Write(TStream* Stream, const QString& Text);
    static void WriteLn(TStream* Stream, const QByteArray& Text);
    static void WriteLn(TStream* Stream, const QString& Text);
    static QByteArray ObjNumber(int N);    // "n 0 obj"
    static QByteArray ObjNumberRef(int N); // "n 0 R"
    static QByteArray PrepXrefPos(qint64 Offset);
    // Records the output's position as the next object's offset; returns that object's number.
    int UpdateXRef();
    // Replaces the provisional offset of object N (reserved earlier by UpdateXRef) by the current
    // position, just before the object is written.
    void SetXRefPos(int N);
    // Every real number in the document: two decimals, "." as separator.
    static QByteArray PdfFloat(double Value);
    // PdfFloat's text written at Out, which has room for MaxFloatText bytes; returns its end.
    static constexpr size_t MaxFloatText = 320;
    static char* WriteFloat(char* Out, double Value) {
        if (char* End = WriteFixedFloat(Out, Value)) return End;
        return WriteDecimalFloat(Out, Value);
    }
    // The common case of PdfFloat written at Out (room for 16 bytes); nullptr when Value needs its
    // decimal digits. Below a billion the fifteen digits move a value by less than 1e-6, so hundredths
    // not within 1e-4 of a half round the same way straight from the binary value.
    static char* WriteFixedFloat(char* Out, double Value) {
        const double Hundredths = std::fabs(Value) * 100;
        if (!(Hundredths < 1e11)) return nullptr;
        const auto Whole = static_cast<unsigned long long>(Hundredths);
        const double Fraction = Hundredths - double(Whole);
        if (std::fabs(Fraction - 0.5) <= 1e-4) return nullptr;
        unsigned long long N = Whole + (Fraction > 0.5 ? 1 : 0);
        if (std::signbit(Value) && N > 0) *Out++ = '-';
        int Length = 4; // the whole part's digits, the point and two decimals
        for (unsigned long long Bound = 1000; Length < 14 && N >= Bound; Bound *= 10) ++Length;
        char* P = Out + Length;
        std::memcpy(P - 2, DigitPairs + 2 * (N % 100), 2);
        P[-3] = '.';
        P -= 3;
        N /= 100;
        while (N >= 100) {
            P -= 2;
            std::memcpy(P, DigitPairs + 2 * (N % 100), 2);
            N /= 100;
        }
        if (N >= 10)
            std::memcpy(P - 2, DigitPairs + 2 * N, 2);
        else
            P[-1] = char('0' + N);
        return Out + Length;
    }
    // The operands "r g b" of an ARGB colour (alpha ignored), cached for the last colour.
    QByteArray GetPDFColor(TAlphaColor Color);
    // The operands of the page background's colour: 0, 1 or "0." and component * 100 div 256.
    static QByteArray PdfColor(TAlphaColor Color);
    // A filled rectangle of the margin area in the page's content.
    void PdfFillRect(double X1, double Y1, double X2, double Y2, TAlphaColor Color);
    // A document text string: a hexadecimal UTF-16 string, or when protected the encrypted UTF-16
    // bytes as an escaped literal string.
    QByteArray PrepareString(const QString& Text, int ObjNumber) const;
    // A string of bytes (a name of the font's character collection, an address) as an escaped literal
    // string, its bytes encrypted with object ObjNumber's key when the document is protected.
    QByteArray ByteString(const QByteArray& Bytes, int ObjNumber) const;
    // "(", ")", "\" and CR, LF escaped with a backslash; every other byte unchanged.
    static QByteArray EscapeSpecialChar(const QByteArray& S);
    static QByteArray StrToUTF16H(const QString& S); // "FEFF" and four hex digits per code unit
    static QByteArray StrToUTF16(const QString& S);  // FE FF and each code unit high byte first

    // --- security ---
    static QByteArray PadPassword(const QByteArray& Password);
    void PrepareKeys();
    // The object's RC4 key: MD5 of the document key, the number's three low bytes and generation 0.
    QByteArray ObjectKey(int ObjNumber) const;
    // The bytes RC4-encrypted with object ObjNumber's key (when Crypt), then escaped.
    QByteArray CryptStr(const QByteArray& Bytes, int ObjNumber, bool Crypt) const;
    QByteArray CryptBytes(const QByteArray& Bytes, int ObjNumber) const;
    void CryptStream(TStream* Source, TStream* Target, int ObjNumber) const;
    static QByteArray PMD52Str(const uint8_t* Digest);
    bool IsProtected() const { return FProtection; }

private:
    // "00" to "99", so that a number's digits go out two at a time.
    static constexpr char DigitPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // WriteFloat's text for values WriteFixedFloat leaves.
    static char* WriteDecimalFloat(char* Out, double Value);

public:
    // --- options ---
    bool Compressed = true;
    bool EmbeddedFonts = true;
    bool EmbedFontsIfProtected = true;
    bool OpenAfterExport = false;
    bool PrintOptimized = false;
    bool Outline = false;
    // Outline set by the program (through the property): an export without the dialog keeps it
    // rather than taking the report's own setting.
    void SetOutline(bool Value) {
        Outline = Value;
        FOutlineChosen = true;
    }
    bool Background = false;
    bool HTMLTags = true;
    int Quality = 95;
    QString Title;
    QString Author;
    QString Subject;
    QString Keywords;
    QString Creator;
    QString Producer;
    QByteArray UserPassword;
    QByteArray OwnerPassword;
    // The passwords as published properties and the dialog's fields give them: text in the local 8-bit
    // encoding.
    QString UserPasswordText() const { return QString::fromLocal8Bit(UserPassword); }
    void SetUserPasswordText(const QString& Value) { UserPassword = Value.toLocal8Bit(); }
    QString OwnerPasswordText() const { return QString::fromLocal8Bit(OwnerPassword); }
    void SetOwnerPasswordText(const QString& Value) { OwnerPassword = Value.toLocal8Bit(); }
    bool HideToolbar = false;
    bool HideMenubar = false;
    bool HideWindowUI = false;
    bool FitWindow = false;
    bool CenterWindow = false;
    bool PrintScaling = false;
    // Threads that lay out each page's texts before they are drawn: -1 chooses by the machine's cores,
    // 0 lays every text out where it is drawn. The document is the same either way.
    int LayoutThreads = -1;

    // --- per-document state ---
    // Whether pages are read for their plain texts ahead (ReadAhead, on the page thread): not once the
    // texts are known to be laid out where they are drawn.
    std::atomic<bool> FPlainTextsAhead{true};
    TStream* FOutput = nullptr; // the caller's Stream or FOwnedOutput
    QStringList FXRef;          // object n at n-1: ten-digit offset
    QStringList FPagesRef;
    std::vector<TvekPDFPage> FPages;
    // Fonts in order of first use (owned), and those listed in the page resources (not owned; never
    // emptied within a document, so the index of a font is the same in both lists).
    std::vector<std::unique_ptr<TvekPDFFont>> FFonts;
    std::vector<TvekPDFFont*> FPageFonts;
    std::vector<TvekPDFXObject> FXObjects;
    std::vector<int> FUsedXObjects;
    QByteArray FPageAnnots; // the current page's "a 0 R" lines
    std::unique_ptr<TMemoryStream> OutStream;
    double FWidth = 0, FHeight = 0, FMarginLeft = 0, FMarginTop = 0; // points
    QString FFileID;
    QByteArray FOPass, FUPass, FEncKey;
    qint64 FPicTotalSize = 0;
    // The operands written for each colour met so far: texts and fills take turns on a page.
    QHash<quint32, QByteArray> FColors;
    // Object number of the outline's root when one was written; the catalog names it.
    int FOutlineRoot = 0;
    std::vector<TvekPDFAnnot> FAnnots;
    // The text objects' operators not yet in OutStream: they go there at once, before anything else
    // writes to it (FlushText) and when the page ends. The memory is kept from page to page.
    struct TPendingText {
        // Capacity bytes at Data, of which Used are written. Never shared while written to: FinishPage
        // hands a page's bytes over whole and starts anew.
        QByteArray Bytes;
        char* Data = nullptr;
        size_t Capacity = 0;
        size_t Used = 0;
        // A writer has it (TContent).
        bool Writing = false;
        TPendingText() = default;
        // Data points into the bytes of its own.
        TPendingText(const TPendingText&) = delete;
        TPendingText& operator=(const TPendingText&) = delete;
        // Makes room for Count bytes in all, keeping those written.
        void Resize(size_t Count) {
            Bytes.resize(qsizetype(Count));
            Data = Bytes.data();
            Capacity = size_t(Bytes.size());
        }
        // The text of numbers written lately, by their bits: the same positions, widths and sizes come
        // back object after object.
        struct TNumber {
            uint64_t Bits = 0;
            uint8_t Size = 0; // 0: none yet
            char Text[16]{};
        };
        std::array<TNumber, 64> Numbers{};
    };
    TPendingText FText;
    void FlushText();
    // AddTextObject's wrapped lines, a list kept from text to text instead of made for each.
    TvekWideStrings FTextLines;

    // --- text objects (vekPDFText.cpp) ---
    // A report position on the page, in points from the page's bottom left corner.
    double GetLeft(double X) const { return X * 0.75 + FMarginLeft; }
    double GetTop(double Y) const { return (FHeight - FMarginTop) - Y * 0.75; }
    // The text object's HTML-like tags are to be honoured (it is then drawn as a picture).
    bool HTMLTagsOf(TvekCustomMemoView* Memo) const;
    // The index of the font of the page resources for Font, created on first use.
    int GetObjFontNumber(const TFont& Font);
    int FindObjFont(const TFont& Font, bool Simulated);
    // GetObjFontNumber's last answer, which the next text nearly always asks again.
    struct TFontChoice {
        QString Family;
        bool Bold = false, Italic = false, Simulated = false;
        int Index = -1;
    };
    TFontChoice FLastFont;
    TvekPDFFont* GetGlobalFont(const TFont& Font);
    // The one-dimensional barcode object, known only by its class name: it has no vector drawing here
    // and goes out as a picture drawn at twice the report resolution.
    static bool IsBarCodeView(const TvekView* Obj);
    static QByteArray StrToHex(const std::vector<uint16_t>& Glyphs);
    // The glyphs as a TJ array body: the adjustment (thousandths of the font size) after every blank.
    static QByteArray StrToHexSp(const std::vector<uint16_t>& Glyphs, const std::vector<char32_t>& Chars,
                                 double Adjustment);

    // One line of shaped text in visual order: the runs' glyphs at their positions from Origin, through
    // the canvas matrix M, in Color; Text is the line's characters in logical order.
    void WriteGlyphLine(const std::vector<TvekPDFGlyphRun>& Runs, QPointF Origin, const QTransform& M,
                        TAlphaColor Color, const QString& Text);
    // Where the last glyph run written ended, in page pixels.
    QPointF FLastTextEnd;
    // The operands "a b c d " of the text matrix written last, by their numbers' bits: the canvas
    // matrix is the same for nearly every text.
    std::array<uint64_t, 4> FTextMatrixBits{};
    std::string FTextMatrixText;
    // Counts the documents started, so that what a run keeps of one is not taken for the next's.
    uint64_t FDocument = 0;
    // Adds to Ink (in the runs' coordinates; Any: Ink holds something) the outlines' box of the runs'
    // glyphs as WriteGlyphLine places them; false when it cannot tell (another face, decorated text),
    // so that the text keeps its clips.
    bool GlyphInk(const std::vector<TvekPDFGlyphRun>& Runs, QRectF& Ink, bool& Any);
    // The page font of Run's family and style, looked up once a document for the run (the page fonts
    // only grow within a document); Same: the font's file is the face Qt shaped the run with.
    TvekPDFFont* RunFont(const TvekPDFGlyphRun& Run, bool& Same);
    // The fill colour and font the page's content last set for text, so that the next text sets only
    // what changed; a path's fill sets the colour, and both are forgotten where other writers may have
    // set them.
    QByteArray FTextFill;
    QByteArray FTextFont;
    double FTextSize = -1;
    void ForgetTextState() {
        FTextFill.clear();
        FTextFont.clear();
        FTextSize = -1;
    }
    // What a q saves of that and its Q brings back.
    struct TTextState {
        QByteArray Fill, Font;
        double Size = -1;
    };
    TTextState TextState() const { return {FTextFill, FTextFont, FTextSize}; }
    void RestoreTextState(const TTextState& State) {
        FTextFill = State.Fill;
        FTextFont = State.Font;
        FTextSize = State.Size;
    }

    // --- outline and links (vekPDFOutline.cpp) ---
    // A link over Rect for an object's hyperlink: "#anchor", "@page" or an address.
    void WriteLink(const QString& Url, const QByteArray& Rect);
    void WritePageAnchor(int Page, double Top, const QByteArray& Rect);
    void WriteExternalLink(const QString& Url, const QByteArray& Rect);
    bool IsPageInRange(int Index) const;

protected:
    // The document's title, subject and keywords and its passwords belong to its report, like the page
    // range: the next report is not encrypted or described with them unless they are given again.
    void ForgetReportChoices() override {
        if (Title == FNotedTitle) Title.clear();
        if (Subject == FNotedSubject) Subject.clear();
        if (Keywords == FNotedKeywords) Keywords.clear();
        // The export makes a lone user password the owner's too: that one was no choice either.
        const bool OwnerNoted = OwnerPassword == FNotedOwnerPassword ||
                                (FNotedOwnerPassword.isEmpty() && OwnerPassword == FNotedUserPassword);
        if (UserPassword == FNotedUserPassword) UserPassword.clear();
        if (OwnerNoted) OwnerPassword.clear();
    }
    void NoteFilterChoices() override {
        FNotedTitle = Title;
        FNotedSubject = Subject;
        FNotedKeywords = Keywords;
        FNotedUserPassword = UserPassword;
        FNotedOwnerPassword = OwnerPassword;
    }

    // Draws one view into OutStream: text objects with a plain brush and no tags to honour through
    // AddTextObject, everything else through AddGraphicObject.
    virtual void AddObject(TvekView* Obj);
    // Lines, shapes and check boxes as vector paths, every other object as a picture.
    virtual void AddGraphicObject(TvekView* Obj);

    // --- vector drawing and pictures (vekExportPDFDraw.cpp) ---
    void Out(const QByteArray& Line);
    static bool IsCheckBox(TvekView* Obj);
    // The object drawn by itself onto a bitmap, placed as an image (with a soft mask where transparent),
    // shared with an identical image of the same page.
    void AddAsPicture(TvekView* Obj);
    int FindXObject(const uint8_t* Digest) const;
    int AddXObject(int ObjId, const uint8_t* Digest);
    static void GetStreamHash(const QByteArray& Data, uint8_t* Digest);
    void WriteImageStream(int N, const QByteArray& Dictionary, const QByteArray& Data);
    // Writes the objects of one font at its reserved number.
    virtual void WriteFont(TvekPDFFont* Font);
    // Writes the outline and the link annotations (Finish, before the catalog).
    virtual void WriteOutlineAndAnnots();
    void AddTextObject(TvekCustomMemoView* Memo);
    // The object draws itself as in the preview, on a canvas that writes the page's operators; within
    // Clip when given.
    void DrawOnCanvas(TvekView* Obj, const QRectF* Clip = nullptr);
    // The object's frame (and shadow) alone, drawn as the preview draws it.
    void DrawFrameOnCanvas(TvekView* Obj);
    // Has the page's texts laid out ahead on worker threads (StartPage; NextPage for the next page
    // while this one is drawn), and ends those (Clear).
    // Read: what ReadAhead gave for the page, or nil.
    void PrepareTextLayouts(TvekComponent* Page, bool Ahead = false,
                            const std::shared_ptr<void>& Read = nullptr);
    void StopTextLayouts();
    std::unique_ptr<TCanvas> FCanvas;
    void PrepareOutline(TvekCustomOutline* Source, TvekPDFOutlineNode* Parent, int& Number);
    void WriteOutline(TvekPDFOutlineNode* Node);
    void WriteAnnots();
    // The position of prepared page Index among the exported pages, or -1.
    int ExportedPagePosition(int Index) const;
    // Blanks the image table's entries (images are shared within a page only); indexes keep growing.
    void ClearXObject();
    void Clear();

private:
    QString FNotedTitle;
    QString FNotedSubject, FNotedKeywords;
    QByteArray FNotedUserPassword, FNotedOwnerPassword;
    void AddPage(double Height);
    void WriteStreamObject(int N, TMemoryStream* Data);
    // A finished page whose content a worker thread deflates while the driver rebuilds the next page.
    struct TPendingPage {
        std::unique_ptr<TMemoryStream> Content;
        TMemoryStream Packed;
        bool OnWorker = false; // else Packed is complete already
        // What the page object says, as the page left it: its size, links, images and the number of
        // the document's fonts then.
        double Width = 0, Height = 0;
        QByteArray Annots, XObjects;
        size_t Fonts = 0;
    };
    // Moves the finished page's state into Page; the images go (each page writes its own).
    void TakePageState(TPendingPage& Page);
    // Writes the finished page's content stream and page object; Pending holds its deflating content
    // when compressed, otherwise OutStream is written as it is.
    void WritePage(TPendingPage* Pending);
    // Writes the page whose deflate is under way, if any: before anything else goes to the output (the
    // next object number, the page after it finishing, the document's end), so a page's deflate has
    // the next page's drawing to finish in.
    void CompletePendingPage();
    // Waits for the worker and drops its page unwritten (an export that ends early).
    void DropPendingPage() noexcept;
    // The thread that deflates the pages of one document, one page at a time.
    class TDeflateWorker;

    // Outline as the dialog proposes it: the report's own outline setting.
    void ProposeOutline();
    // ShowModal ran for the coming export, so Start keeps the options as they are.
    bool FOptionsProposed = false;
    bool FOutlineChosen = false;
    TvekPDFEncBits FProtectionFlags;
    int32_t FEncBits = -4;
    bool FProtection = false;
    std::unique_ptr<TvekExportFileStream>
        FOwnedOutput; // the file being written (buffered); replaces FileName at Finish
    // The exported pages (1-based numbers as text) when a page list was given.
    QStringList FExportedPages;
    // The outline's items while Finish writes them.
    std::vector<std::unique_ptr<TvekPDFOutlineNode>> FOutlineNodes;
    // The page finished last while its deflate runs; the page state it reads (fonts, annotations,
    // images, size) stays as it left it until the next StartPage or Finish writes it.
    std::unique_ptr<TPendingPage> FPending;
    // Started with the document's first compressed page and joined when the document ends.
    std::unique_ptr<TDeflateWorker> FWorker;
};

// Registers the export library's texts and the PDF filter's class, so programs can make it by name.
void vekRegisterExportPDF();

} // namespace vekora
