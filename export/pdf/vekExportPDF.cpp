/*
 * Writes a report as a PDF file or stream, page by page. Start opens the output and reserves
 * object 1 for the page tree, StartPage and ExportObject collect one page's drawing operators in
 * memory, and FinishPage passes them on to be compressed and written. A compressed page stays
 * pending while the next one is drawn, and is written before any new object number is given out.
 * FXRef holds the file offset of every numbered object, so numbers and output positions must
 * advance together. Finish writes the fonts, page tree, document information, catalog and
 * cross-reference table, and then puts the finished file in place.
 */
#include "export/pdf/vekExportPDF.h"
#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/xml/vekDeflate.h"
#include "export/pdf/vekmd5.h"
#include "export/vekExportLibrary.h"
#include "rtl/OutputFiles.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>
#include <QtCore/QUuid>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace vekora {

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so 210 mm becomes about 595.28 points.
constexpr double MmToPoints = 72 / 25.4;

} // namespace

// A thread that deflates one page's content at a time. Its result is handed over under a mutex and
// a condition variable (rather than a future), so thread checkers see every hand-over. Both sides
// sleep while they wait: waiting awake took four times the wall time on cores that other programs
// kept busy, and no less on idle ones, as a page's deflate is waited for a page's drawing later.
class TvekPDFExport::TDeflateWorker {
public:
    TDeflateWorker() : FThread([this] { Loop(); }) {}
    // The inner block releases the mutex before the join. Held any longer, it would keep Loop from
    // waking and the join would never return.
    ~TDeflateWorker() {
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            FStop = true;
            FWake.notify_all();
        }
        FThread.join();
    }
    // Starts deflating Source into Dest; the caller waits for the previous one first.
    void Start(TMemoryStream* Source, TMemoryStream* Dest) {
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            FSource = Source;
            FDest = Dest;
            FError = nullptr;
            FWake.notify_all();
        }
    }
    // Waits until the deflate started last is done; raises what it raised.
    void Wait() {
        std::unique_lock<std::mutex> Lock(FMutex);
        // FSource turning null is the signal that the work is done, so this returns at once when
        // nothing was started.
        FWake.wait(Lock, [this] { return FSource == nullptr; });
        // The exchange clears the stored error, so one failure is raised once and not again by a
        // later Wait.
        if (FError != nullptr) std::rethrow_exception(std::exchange(FError, nullptr));
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> Lock(FMutex);
        for (;;) {
            FWake.wait(Lock, [this] { return FSource != nullptr || FStop; });
            // A stop is obeyed only when no work is waiting; a deflate already handed over is
            // still finished first.
            if (FSource == nullptr) return;
            // Unlocked during the deflate, so the other thread can enter Wait and sleep there
            // rather than block on the mutex.
            Lock.unlock();
            std::exception_ptr Error;
            try {
                vekDeflateStream(FSource, FDest, zcFastest);
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is kept
                // here and raised again by Wait on the exporting thread.
                Error = std::current_exception();
            }
            Lock.lock();
            FError = Error;
            FSource = nullptr;
            FDest = nullptr;
            FWake.notify_all();
        }
    }

    std::mutex FMutex;
    std::condition_variable FWake;
    TMemoryStream* FSource = nullptr; // the content being deflated; null when idle
    TMemoryStream* FDest = nullptr;
    std::exception_ptr FError;
    bool FStop = false;
    std::thread FThread; // last: it starts when the rest is ready
};

TvekPDFExport::TvekPDFExport(TComponent* AOwner) : TvekCustomExportFilter(AOwner) {
    Author = QStringLiteral("Vekora");
    Subject = QStringLiteral("Vekora PDF export");
    if (QCoreApplication::instance() != nullptr) Creator = QCoreApplication::applicationName();
    // Goes through the setter so that FEncBits is computed along with the flags.
    SetProtectionFlags({ePrint, eModify, eCopy, eAnnot});
    FilterDesc = vekGet(8707);
    DefaultExt = vekGet(8708);
}

TvekPDFExport::~TvekPDFExport() {
    Clear();
}

void TvekPDFExport::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekPDFExport;
    P.Prop("Compressed", &C::Compressed, &C::Compressed).Default(true);
    P.Prop("EmbeddedFonts", &C::EmbeddedFonts, &C::EmbeddedFonts).Default(true);
    P.Prop("EmbedFontsIfProtected", &C::EmbedFontsIfProtected, &C::EmbedFontsIfProtected).Default(true);
    P.Prop("OpenAfterExport", &C::OpenAfterExport, &C::OpenAfterExport).Default(false);
    P.Prop("PrintOptimized", &C::PrintOptimized, &C::PrintOptimized).Default(false);
    P.Prop("Outline", &C::Outline, &C::SetOutline).Default(false);
    P.Prop("Background", &C::Background, &C::Background).Default(false);
    P.Prop("HTMLTags", &C::HTMLTags, &C::HTMLTags).Default(true);
    P.Prop("Quality", &C::Quality, &C::Quality).Default(95);
    P.Prop("Title", &C::Title, &C::Title);
    P.Prop("Author", &C::Author, &C::Author);
    P.Prop("Subject", &C::Subject, &C::Subject);
    P.Prop("Keywords", &C::Keywords, &C::Keywords);
    P.Prop("Creator", &C::Creator, &C::Creator);
    P.Prop("Producer", &C::Producer, &C::Producer);
    P.Prop("UserPassword", &C::UserPasswordText, &C::SetUserPasswordText);
    P.Prop("OwnerPassword", &C::OwnerPasswordText, &C::SetOwnerPasswordText);
    P.Prop("ProtectionFlags", &C::ProtectionFlags, &C::SetProtectionFlags);
    P.Prop("HideToolbar", &C::HideToolbar, &C::HideToolbar).Default(false);
    P.Prop("HideMenubar", &C::HideMenubar, &C::HideMenubar).Default(false);
    P.Prop("HideWindowUI", &C::HideWindowUI, &C::HideWindowUI).Default(false);
    P.Prop("FitWindow", &C::FitWindow, &C::FitWindow).Default(false);
    P.Prop("CenterWindow", &C::CenterWindow, &C::CenterWindow).Default(false);
    P.Prop("PrintScaling", &C::PrintScaling, &C::PrintScaling).Default(false);
}

QString TvekPDFExport::GetDescription() {
    return vekResources().Get(QStringLiteral("PDFexport"));
}

void TvekPDFExport::SetProtectionFlags(TvekPDFEncBits Value) {
    FProtectionFlags = Value;
    // -64 has the low six bits clear and all higher bits set, and each permission then adds its
    // own bit. With all four granted the value is -64 + 4 + 8 + 16 + 32 = -4.
    FEncBits = -64 + (Value.Contains(ePrint) ? 4 : 0) + (Value.Contains(eModify) ? 8 : 0) +
               (Value.Contains(eCopy) ? 16 : 0) + (Value.Contains(eAnnot) ? 32 : 0);
}

// --- writer ----------------------------------------------------------------------------------------------

void TvekPDFExport::Write(TStream* Stream, const QByteArray& Text) {
    Stream->WriteBuffer(Text);
}
void TvekPDFExport::Write(TStream* Stream, const QString& Text) {
    Stream->WriteBuffer(Text.toLocal8Bit());
}
void TvekPDFExport::WriteLn(TStream* Stream, const QByteArray& Text) {
    // Two writes instead of a joined copy: every operator of every page passes here.
    Stream->WriteBuffer(Text.constData(), Text.size());
    // The two-byte line end also matters in the cross-reference table, whose entries must be
    // exactly 20 bytes: 18 characters and this pair.
    Stream->WriteBuffer("\r\n", 2);
}
void TvekPDFExport::WriteLn(TStream* Stream, const QString& Text) {
    WriteLn(Stream, Text.toLocal8Bit());
}

QByteArray TvekPDFExport::ObjNumber(int N) {
    return QByteArray::number(N) + " 0 obj";
}
QByteArray TvekPDFExport::ObjNumberRef(int N) {
    return QByteArray::number(N) + " 0 R";
}
QByteArray TvekPDFExport::PrepXrefPos(qint64 Offset) {
    // The table needs ten digits, so offset 1234 becomes 0000001234.
    return QByteArray::number(Offset).rightJustified(10, '0');
}

int TvekPDFExport::UpdateXRef() {
    // A pending page takes object numbers and writes bytes of its own, so it must go out before
    // the position is read.
    CompletePendingPage();
    // Records the current position as the object's offset. The caller has to write the object's
    // header next, or call SetXRefPos when the object is really written.
    FXRef << QString::fromLatin1(PrepXrefPos(FOutput->Position()));
    // Numbers start at 1, so the new count is also the number of the entry just added.
    return int(FXRef.size());
}

void TvekPDFExport::SetXRefPos(int N) {
    // Replaces the offset of a number given out earlier. Unlike UpdateXRef it does not complete a
    // pending page, and a number out of range is ignored.
    if (N >= 1 && N <= FXRef.size()) FXRef[N - 1] = QString::fromLatin1(PrepXrefPos(FOutput->Position()));
}

QByteArray TvekPDFExport::PdfFloat(double Value) {
    char Text[MaxFloatText];
    return QByteArray(Text, WriteFloat(Text, Value) - Text);
}

namespace {

// The text vkFloat2Str (Value, 2) gives, for a finite Value, appended to Out: fifteen significant
// digits, rounded half up to two decimals.
void AppendDecimalFloat(std::string& Out, double Value) {
    char Digits[24];
    int Count = 0, Exponent = 0; // the value is 0.Digits times ten to the Exponent
    if (Value != 0) {
        char Text[40];
        const auto End =
            std::to_chars(Text, Text + sizeof Text, std::fabs(Value), std::chars_format::scientific, 14).ptr;
        const char* E = std::find(Text, End, 'e');
        Digits[Count++] = Text[0];
        for (const char* P = Text + 2; P < E; ++P) Digits[Count++] = *P;
        int Power = 0;
        // std::from_chars accepts a minus sign but no plus sign, so a plus is skipped by hand.
        std::from_chars(E + (E[1] == '+' ? 2 : 1), End, Power);
        Exponent = Power + 1;
        // The number of digits up to the second decimal. For 595.27559 the exponent is 3, so five
        // digits are kept; the sixth is 5 and rounds the result up to 595.28.
        const int Keep = Exponent + 2;
        // Values below 0.001 cannot round up to 0.01, so they become plain zero.
        if (Keep < 0) {
            Count = 0;
        } else if (Keep < Count) {
            const bool Up = Digits[Keep] >= '5';
            Count = Keep;
            if (Up) {
                // The carry runs left through the nines. For 9.996 the kept digits 999 turn into
                // 000, so a 1 goes in front and the exponent grows to 2, giving 10.00. With no
                // digit kept, as for 0.005, the same branch produces 0.01.
                int I = Keep - 1;
                while (I >= 0 && Digits[I] == '9') Digits[I--] = '0';
                if (I >= 0) {
                    ++Digits[I];
                } else {
                    std::memmove(Digits + 1, Digits, size_t(Count));
                    Digits[0] = '1';
                    ++Count;
                    ++Exponent;
                }
            }
        }
        while (Count > 0 && Digits[Count - 1] == '0') --Count;
        if (Count == 0) Exponent = 0;
    }
    // Positions outside the stored digits read as zero, which supplies both the zeros after a
    // decimal point and those at the end of a large number.
    const auto DigitAt = [&](int Pos) { return Pos >= 0 && Pos < Count ? Digits[Pos] : '0'; };
    // Tested after rounding, so -0.001 comes out as 0.00 without a sign.
    if (std::signbit(Value) && Count > 0) Out.push_back('-');
    if (Exponent <= 0)
        Out.push_back('0');
    else
        for (int Pos = 0; Pos < Exponent; ++Pos) Out.push_back(DigitAt(Pos));
    Out.push_back('.');
    Out.push_back(DigitAt(Exponent));
    Out.push_back(DigitAt(Exponent + 1));
}

} // namespace

char* TvekPDFExport::WriteDecimalFloat(char* Out, double Value) {
    // A number that is no number would make the operator unreadable; such a value draws at 0.
    if (!std::isfinite(Value)) return WriteFixedFloat(Out, 0);
    std::string Text;
    AppendDecimalFloat(Text, Value);
    // No terminating null is written; the returned pointer marks the end. Out must have room for
    // the whole text, whose length grows with the size of the value.
    std::memcpy(Out, Text.data(), Text.size());
    return Out + Text.size();
}

QByteArray TvekPDFExport::GetPDFColor(TAlphaColor Color) {
    // The alpha byte is dropped, so colours that differ only in opacity share one cache entry.
    const quint32 RGB = quint32(Color) & 0xFFFFFFu;
    if (RGB == 0) return QByteArrayLiteral("0 0 0");
    if (RGB == 0xFFFFFF) return QByteArrayLiteral("1 1 1");
    auto Found = FColors.constFind(RGB);
    if (Found != FColors.constEnd()) return *Found;
    return FColors
        .insert(RGB, PdfFloat(((RGB >> 16) & 0xFF) / 255.0) + ' ' + PdfFloat(((RGB >> 8) & 0xFF) / 255.0) +
                         ' ' + PdfFloat((RGB & 0xFF) / 255.0))
        .value();
}

QByteArray TvekPDFExport::PdfColor(TAlphaColor Color) {
    auto Part = [](int C) -> QByteArray {
        if (C == 0) return "0";
        if (C == 255) return "1";
        // Cuts off where GetPDFColor rounds: a component of 10 gives 0.03 here, while 10 / 255
        // rounds to 0.04 there. The largest value to arrive here, 254, gives 0.99, so two digits
        // are enough.
        return "0." + QByteArray::number(C * 100 / 256).rightJustified(2, '0');
    };
    const quint32 V = quint32(Color);
    return Part(int((V >> 16) & 0xFF)) + ' ' + Part(int((V >> 8) & 0xFF)) + ' ' + Part(int(V & 0xFF));
}

void TvekPDFExport::PdfFillRect(double X1, double Y1, double X2, double Y2, TAlphaColor Color) {
    const QByteArray C = PdfColor(Color);
    TStream* S = OutStream.get();
    WriteLn(S, PdfFloat(0) + " w");
    WriteLn(S, C + " RG");
    WriteLn(S, C + " rg");
    WriteLn(S, PdfFloat(X1) + ' ' + PdfFloat(Y1) + " m");
    WriteLn(S, PdfFloat(X2) + ' ' + PdfFloat(Y1) + " l");
    WriteLn(S, PdfFloat(X2) + ' ' + PdfFloat(Y2) + " l");
    WriteLn(S, PdfFloat(X1) + ' ' + PdfFloat(Y2) + " l");
    // Fills and strokes the path, which is why both the stroke and the fill colour are set above.
    WriteLn(S, QByteArray("B"));
}

QByteArray TvekPDFExport::StrToUTF16H(const QString& S) {
    // FEFF is the byte order mark that tells a reader the string is UTF-16 with the high byte
    // first. The text "A" becomes FEFF0041.
    QByteArray Result = "FEFF";
    for (QChar C : S) Result += QByteArray::number(C.unicode(), 16).toUpper().rightJustified(4, '0');
    return Result;
}

QByteArray TvekPDFExport::StrToUTF16(const QString& S) {
    QByteArray Result("\xFE\xFF", 2);
    for (QChar C : S) {
        Result += char(C.unicode() >> 8);
        Result += char(C.unicode() & 0xFF);
    }
    return Result;
}

QByteArray TvekPDFExport::EscapeSpecialChar(const QByteArray& S) {
    QByteArray Result;
    Result.reserve(S.size() + 8);
    for (char C : S) {
        switch (C) {
        case '(': Result += "\\("; break;
        case ')': Result += "\\)"; break;
        case '\\': Result += "\\\\"; break;
        // A bare carriage return inside a PDF literal string is read as a line feed, which would
        // alter binary data such as the password entries, so it has to be escaped.
        case '\r': Result += "\\r"; break;
        case '\n': Result += "\\n"; break;
        default: Result += C;
        }
    }
    return Result;
}

QByteArray TvekPDFExport::PrepareString(const QString& Text, int ObjNumber) const {
    // An encrypted string depends on the object it stands in, so ObjNumber must be the number of
    // the object this string is written into.
    if (!FProtection) return '<' + StrToUTF16H(Text) + '>';
    return '(' + CryptStr(StrToUTF16(Text), ObjNumber, true) + ')';
}

QByteArray TvekPDFExport::ByteString(const QByteArray& Bytes, int ObjNumber) const {
    return '(' + CryptStr(Bytes, ObjNumber, FProtection) + ')';
}

// --- document ----------------------------------------------------------------------------------------

void TvekPDFExport::Clear() {
    // Comes first, because the worker may still be reading and filling the pending page's buffers.
    // The worker itself can go only after that wait.
    DropPendingPage();
    FWorker.reset();
    StopTextLayouts();
    FXRef.clear();
    FPagesRef.clear();
    FPages.clear();
    FPageFonts.clear();
    FLastFont = {};
    FText.Used = 0;
    ForgetTextState();
    FFonts.clear();
    FXObjects.clear();
    FUsedXObjects.clear();
    FPageAnnots.clear();
    OutStream.reset();
    FPicTotalSize = 0;
    FColors.clear();
    FOutlineRoot = 0;
    FAnnots.clear();
    FExportedPages.clear();
    FOutput = nullptr;
    // A document that did not reach its end leaves no half-written file behind.
    FOwnedOutput.reset();
}

void TvekPDFExport::AddPage(double Height) {
    FPages.push_back(TvekPDFPage{Height});
}

void TvekPDFExport::ClearXObject() {
    // Empties the entries but keeps their slots, so the size of FXObjects does not change.
    for (TvekPDFXObject& X : FXObjects) X = TvekPDFXObject();
}

void TvekPDFExport::ProposeOutline() {
    Outline = Report != nullptr ? Report->PreviewOptions()->OutlineVisible : true;
}

bool TvekPDFExport::Start() {
    if (SlaveExport) {
        QString Base = Report != nullptr ? QFileInfo(Report->FileName()).completeBaseName() : QString();
        if (Base.isEmpty()) {
            // Used for a report without a file name: only the temporary file's unique name is
            // taken, as the base of the export's name.
            QTemporaryFile Temp(QDir::tempPath() + QStringLiteral("/vekXXXXXX"));
            Temp.setAutoRemove(false);
            if (Temp.open()) Base = QFileInfo(Temp.fileName()).fileName();
        }
        FileName = QDir::tempPath() + u'/' + Base + vekGet(8708);
    }
    // With neither a file name nor a stream there is nowhere to write, so the export does not
    // start and earlier state is left alone.
    if (FileName.isEmpty() && Stream == nullptr) return false;
    // An export run without the dialog (a command, a program) gets what the dialog would propose.
    if (!FOptionsProposed) {
        if (Title.isEmpty() && Report != nullptr) Title = Report->ReportOptions()->Name;
        if (!FOutlineChosen) ProposeOutline();
    }
    // Valid for one run only, so the next export without the dialog gets the proposals again.
    FOptionsProposed = false;
    if (Stream == nullptr && !FileName.contains(u'/') && !DefaultPath.isEmpty())
        FileName = DefaultPath + u'/' + FileName;
    // Must come before FOutput and FOwnedOutput are set, as Clear resets both.
    Clear();
    ++FDocument;
    FProtection = !OwnerPassword.isEmpty() || !UserPassword.isEmpty();
    if (Stream != nullptr) {
        FOutput = Stream;
    } else {
        // Written beside the target and moved into its place at the end (links followed, what is not a
        // writable regular file refused), so a failed or killed export leaves the old file as it was.
        FOwnedOutput = std::make_unique<TvekExportFileStream>(FileName);
        FOutput = FOwnedOutput.get();
    }
    // The PDF key computation takes in the file's ID, so it is chosen before PrepareKeys. Finish
    // writes the same value as /ID.
    FFileID = MD5String(QUuid::createUuid().toByteArray());
    if (FProtection) {
        PrepareKeys();
        EmbeddedFonts = EmbedFontsIfProtected;
    }
    WriteLn(FOutput, QByteArray("%PDF-1.5"));
    // FXRef is empty at this point, so the number given out is 1. Pages name it as their parent
    // long before Finish writes the object and corrects its offset.
    UpdateXRef(); // 1: the page tree, written last
    return true;
}

void TvekPDFExport::StartPage(TvekComponent* Page, int Index) {
    Q_UNUSED(Index);
    FUsedXObjects.clear();
    auto* RP = dynamic_cast<TvekReportPage*>(Page);
    // The paper's own size, as the page's pixel size is rounded (A4 would grow to 595.5 x 842.25);
    // a page the engine made longer or wider than its paper keeps its own size.
    const auto Side = [](double Mm, double Pixels) {
        // The paper's size is used only if it rounds to the page's own number of pixels. Otherwise
        // pixels turn into points by 72 / 96 = 0.75, so a page stretched to 2000 pixels is 1500
        // points long.
        return Mm > 0 && std::nearbyint(Mm * vk01cm) == std::nearbyint(Pixels) ? Mm * MmToPoints
                                                                               : Pixels * 0.75;
    };
    FWidth = RP != nullptr ? Side(RP->PaperWidth(), Page->Width()) : Page->Width() * 0.75;
    FHeight = RP != nullptr ? Side(RP->PaperHeight(), Page->Height()) : Page->Height() * 0.75;
    AddPage(FHeight);
    // The export driver places the page at its margins, so every object's position holds them already.
    FMarginLeft = 0;
    FMarginTop = 0;
    OutStream = std::make_unique<TMemoryStream>();
    FText.Used = 0;
    ForgetTextState();
    // Fills only the area inside the margins. PDF measures from the bottom left corner, so the
    // lower edge is the bottom margin and the upper edge is the page height less the top margin.
    if (RP != nullptr && quint32(RP->Color()) != 0)
        PdfFillRect(RP->LeftMargin() * MmToPoints, RP->BottomMargin() * MmToPoints,
                    FWidth - RP->RightMargin() * MmToPoints, FHeight - RP->TopMargin() * MmToPoints,
                    RP->Color());
    PrepareTextLayouts(Page);
}

void TvekPDFExport::NextPage(TvekComponent* Page, int Index, const std::shared_ptr<void>& Read) {
    Q_UNUSED(Index);
    PrepareTextLayouts(Page, true, Read);
}

void TvekPDFExport::ExportObject(TvekComponent* Obj) {
    // Called for every object of every page: a class test is cheaper than a cast.
    auto* View = Is<TvekView>(Obj) ? static_cast<TvekView*>(Obj) : nullptr;
    // OutStream is null before the first StartPage and after a page is finished, and objects
    // arriving then are skipped.
    if (View != nullptr && OutStream != nullptr && (ExportNotPrintable || View->Printable())) AddObject(View);
}

void TvekPDFExport::WriteStreamObject(int N, TMemoryStream* Data) {
    QByteArray Bytes(static_cast<const char*>(Data->Memory()), qsizetype(Data->Size()));
    // The callers write /Length from the size before encryption, so CryptBytes has to return as
    // many bytes as it was given.
    if (FProtection) Bytes = CryptBytes(Bytes, N);
    FOutput->WriteBuffer(Bytes);
}

void TvekPDFExport::FinishPage(TvekComponent* Page, int Index) {
    Q_UNUSED(Page);
    Q_UNUSED(Index);
    if (OutStream == nullptr) return;
    if (OutStream->Size() == 0 && FText.Used > 0) {
        // A page of text operators only: their bytes become its content as they are, not copied.
        const size_t Room = FText.Capacity;
        FText.Bytes.truncate(qsizetype(FText.Used));
        OutStream = std::make_unique<TMemoryStream>(FText.Bytes);
        FText.Bytes = QByteArray();
        FText.Used = 0;
        FText.Resize(Room);
        ForgetTextState();
    } else {
        FlushText();
    }
    // Has to precede the new deflate: the worker holds one job at a time, and pages must reach the
    // file in order.
    CompletePendingPage(); // the page before, whose deflate ran beside this page's drawing
    if (!Compressed) {
        WritePage(nullptr);
        return;
    }
    // The deflate runs beside the next page's drawing; the page is written when the next page finishes
    // or needs an object number.
    auto Pending = std::make_unique<TPendingPage>();
    Pending->Content = std::move(OutStream);
    // The next StartPage overwrites the size and the image list, so what this page needs is copied
    // out now.
    TakePageState(*Pending);
    // On one core a worker only takes turns with this thread, each turn a cost of its own.
    bool Here = FWorker == nullptr && vekUsableCores() <= 1;
    try {
        if (!Here && FWorker == nullptr) FWorker = std::make_unique<TDeflateWorker>();
    } catch (const std::system_error&) {
        Here = true; // no thread to be had
    }
    if (Here) {
        // The page becomes pending here too, already packed, so it is written along the same path
        // as one from the worker.
        vekDeflateStream(Pending->Content.get(), &Pending->Packed, zcFastest);
        FPending = std::move(Pending);
        return;
    }
    // The worker keeps pointers into the pending page. That page lives on the heap, so moving its
    // unique_ptr into FPending below does not change the addresses.
    FWorker->Start(Pending->Content.get(), &Pending->Packed);
    Pending->OnWorker = true;
    FPending = std::move(Pending);
}

void TvekPDFExport::CompletePendingPage() {
    if (FPending == nullptr) return;
    // FPending is emptied before the page is written, because WritePage calls UpdateXRef, which
    // comes back here and would otherwise start the same page again.
    const std::unique_ptr<TPendingPage> Pending = std::move(FPending);
    WritePage(Pending.get());
}

void TvekPDFExport::DropPendingPage() noexcept {
    if (FPending == nullptr) return;
    if (FPending->OnWorker) {
        try {
            // The worker must have let go of the page's streams before the reset below destroys
            // them.
            FWorker->Wait();
        } catch (...) {
            // The page is dropped unwritten; its failure no longer matters.
        }
    }
    FPending.reset();
}

void TvekPDFExport::TakePageState(TPendingPage& Page) {
    Page.Width = FWidth;
    Page.Height = FHeight;
    Page.Annots = std::exchange(FPageAnnots, QByteArray());
    // Only the number of fonts is kept. Fonts that the next page appends before this one is
    // written lie beyond it and stay out of this page's resources.
    Page.Fonts = FPageFonts.size();
    if (!FUsedXObjects.empty()) {
        QByteArray XObjects = "/XObject << ";
        // An image drawn twice on the page is one entry of the dictionary.
        std::vector<int> Used;
        for (int I : FUsedXObjects)
            if (std::find(Used.begin(), Used.end(), I) == Used.end()) Used.push_back(I);
        // The name comes from the image's index and the reference from its object number: index 3
        // stored as object 12 gives "/Im3 12 0 R".
        for (int I : Used)
            XObjects += "/Im" + QByteArray::number(I) + ' ' + QByteArray::number(FXObjects[size_t(I)].ObjId) +
                        " 0 R ";
        Page.XObjects = XObjects + ">>";
    }
    // Must follow the loop above, which still reads the ObjId values this erases.
    ClearXObject();
}

void TvekPDFExport::WritePage(TPendingPage* Pending) {
    TPendingPage Now;
    if (Pending == nullptr) TakePageState(Now);
    const TPendingPage& State = Pending != nullptr ? *Pending : Now;
    TMemoryStream* Content = Pending != nullptr ? Pending->Content.get() : OutStream.get();
    const int N = UpdateXRef();
    WriteLn(FOutput, ObjNumber(N));
    if (Pending != nullptr) {
        // The worker fills Packed, so its size may be read only after this wait.
        if (Pending->OnWorker) FWorker->Wait(); // a failure of the deflate raises here
        WriteLn(FOutput, "<< /Filter /FlateDecode /Length " + QByteArray::number(Pending->Packed.Size()) +
                             " /Length1 " + QByteArray::number(Content->Size()) + " >>");
        WriteLn(FOutput, QByteArray("stream"));
        WriteStreamObject(N, &Pending->Packed);
        WriteLn(FOutput, QByteArray());
    } else {
        WriteLn(FOutput, "<< /Length " + QByteArray::number(Content->Size()) + " >>");
        WriteLn(FOutput, QByteArray("stream"));
        WriteStreamObject(N, Content);
    }
    WriteLn(FOutput, QByteArray("endstream"));
    WriteLn(FOutput, QByteArray("endobj"));
    if (Pending == nullptr) OutStream.reset();

    // A font gets its object number from the first page that lists it, so that the resources below
    // can refer to it. WriteFont runs later, from Finish.
    for (size_t I = 0; I < State.Fonts; ++I)
        if (TvekPDFFont* Font = FPageFonts[I]; !Font->Saved) {
            Font->Reference = UpdateXRef();
            Font->Saved = true;
        }

    const int P = UpdateXRef();
    FPagesRef << QString::number(P);
    WriteLn(FOutput, ObjNumber(P));
    WriteLn(FOutput, QByteArray("<<"));
    WriteLn(FOutput, QByteArray("/Type /Page"));
    WriteLn(FOutput, QByteArray("/Parent 1 0 R"));
    // Taken from the saved state, since FWidth and FHeight may already belong to the page being
    // drawn now.
    WriteLn(FOutput, "/MediaBox [0 0 " + PdfFloat(State.Width) + ' ' + PdfFloat(State.Height) + " ]");
    if (!State.Annots.isEmpty()) {
        WriteLn(FOutput, QByteArray("/Annots ["));
        Write(FOutput, State.Annots);
        WriteLn(FOutput, QByteArray("]"));
    }
    WriteLn(FOutput, QByteArray("/Resources <<"));
    QByteArray Fonts = "/Font << ";
    for (size_t I = 0; I < State.Fonts; ++I)
        Fonts += FPageFonts[I]->Name + ' ' + QByteArray::number(FPageFonts[I]->Reference) + " 0 R ";
    WriteLn(FOutput, Fonts + ">>");
    if (!State.XObjects.isEmpty()) WriteLn(FOutput, State.XObjects);
    WriteLn(FOutput, QByteArray("/ProcSet [/PDF /Text /ImageC ]"));
    WriteLn(FOutput, QByteArray(">>"));
    WriteLn(FOutput, "/Contents " + ObjNumberRef(N));
    WriteLn(FOutput, QByteArray(">>"));
    WriteLn(FOutput, QByteArray("endobj"));
}

void TvekPDFExport::Finish() {
    if (FOutput == nullptr) return;
    // An export that an error ended replaces nothing.
    if (Failed) {
        Clear();
        return;
    }
    // SetXRefPos below does not complete a pending page, and the last page must be in FPagesRef
    // before /Kids is written.
    CompletePendingPage();
    for (const auto& Font : FFonts) WriteFont(Font.get());

    // Start recorded only a provisional offset for object 1; this is where the page tree really
    // begins.
    SetXRefPos(1);
    WriteLn(FOutput, ObjNumber(1));
    WriteLn(FOutput, QByteArray("<<"));
    WriteLn(FOutput, QByteArray("/Type /Pages"));
    QByteArray Kids = "/Kids [";
    for (const QString& P : FPagesRef) Kids += P.toLatin1() + " 0 R ";
    WriteLn(FOutput, Kids + "]");
    WriteLn(FOutput, "/Count " + QByteArray::number(FPagesRef.size()));
    WriteLn(FOutput, QByteArray(">>"));
    WriteLn(FOutput, QByteArray("endobj"));

    const int I = UpdateXRef();
    WriteLn(FOutput, ObjNumber(I));
    WriteLn(FOutput, QByteArray("<<"));
    // The strings get I, the number of the object they stand in, as their encryption depends on
    // it.
    WriteLn(FOutput, "/Title " + PrepareString(Title, I));
    WriteLn(FOutput, "/Author " + PrepareString(Author, I));
    WriteLn(FOutput, "/Subject " + PrepareString(Subject, I));
    WriteLn(FOutput, "/Keywords " + PrepareString(Keywords, I));
    WriteLn(FOutput, "/Creator " + PrepareString(Creator, I));
    WriteLn(FOutput, "/Producer " + PrepareString(Producer, I));
    const QString Date =
        QStringLiteral("D:") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    if (!FProtection) {
        WriteLn(FOutput, "/CreationDate (" + Date.toLatin1() + ")");
        WriteLn(FOutput, "/ModDate (" + Date.toLatin1() + ")");
    } else {
        WriteLn(FOutput, "/CreationDate " + PrepareString(Date, I));
        WriteLn(FOutput, "/ModDate " + PrepareString(Date, I));
    }
    WriteLn(FOutput, QByteArray(">>"));
    WriteLn(FOutput, QByteArray("endobj"));

    // Precedes the catalog, which links to the outline only if FOutlineRoot is set by then.
    WriteOutlineAndAnnots();

    const int R = UpdateXRef();
    WriteLn(FOutput, ObjNumber(R));
    WriteLn(FOutput, QByteArray("<<"));
    WriteLn(FOutput, QByteArray("/Type /Catalog"));
    WriteLn(FOutput, "/Pages " + ObjNumberRef(1));
    WriteLn(FOutput, Outline ? QByteArray("/PageMode /UseOutlines") : QByteArray("/PageMode /UseNone"));
    if (FOutlineRoot > 0) WriteLn(FOutput, "/Outlines " + ObjNumberRef(FOutlineRoot));
    WriteLn(FOutput, QByteArray("/ViewerPreferences <<"));
    if (!Title.isEmpty()) WriteLn(FOutput, QByteArray("/DisplayDocTitle true"));
    if (HideToolbar) WriteLn(FOutput, QByteArray("/HideToolbar true"));
    if (HideMenubar) WriteLn(FOutput, QByteArray("/HideMenubar true"));
    if (HideWindowUI) WriteLn(FOutput, QByteArray("/HideWindowUI true"));
    if (FitWindow) WriteLn(FOutput, QByteArray("/FitWindow true"));
    if (CenterWindow) WriteLn(FOutput, QByteArray("/CenterWindow true"));
    if (!PrintScaling) WriteLn(FOutput, QByteArray("/PrintScaling /None"));
    WriteLn(FOutput, QByteArray(">>"));
    WriteLn(FOutput, QByteArray(">>"));
    WriteLn(FOutput, QByteArray("endobj"));

    // The offset of the word xref itself, which startxref repeats at the end so that a reader can
    // find the table.
    const qint64 S = FOutput->Position();
    WriteLn(FOutput, QByteArray("xref"));
    // One more than the numbered objects, because entry 0 is the fixed head of the free list.
    // /Size below counts the same way.
    WriteLn(FOutput, "0 " + QByteArray::number(FXRef.size() + 1));
    WriteLn(FOutput, QByteArray("0000000000 65535 f"));
    for (const QString& Pos : FXRef) WriteLn(FOutput, Pos.toLatin1() + " 00000 n");
    WriteLn(FOutput, QByteArray("trailer"));
    WriteLn(FOutput, QByteArray("<<"));
    WriteLn(FOutput, "/Size " + QByteArray::number(FXRef.size() + 1));
    WriteLn(FOutput, "/Root " + ObjNumberRef(R));
    WriteLn(FOutput, "/Info " + ObjNumberRef(I));
    WriteLn(FOutput, "/ID [<" + FFileID.toLatin1() + "><" + FFileID.toLatin1() + ">]");
    if (FProtection) {
        WriteLn(FOutput, QByteArray("/Encrypt <<"));
        WriteLn(FOutput, QByteArray("/Filter /Standard"));
        WriteLn(FOutput, QByteArray("/V 2"));
        WriteLn(FOutput, QByteArray("/R 3"));
        WriteLn(FOutput, QByteArray("/Length 128"));
        // The standard's key computation includes this number, so the flags must not change
        // between Start and here.
        WriteLn(FOutput, "/P " + QByteArray::number(FEncBits));
        // Both password entries are raw bytes and are not encrypted again, but brackets and
        // backslashes among them still need escaping.
        WriteLn(FOutput, "/O (" + EscapeSpecialChar(FOPass) + ")");
        WriteLn(FOutput, "/U (" + EscapeSpecialChar(FUPass) + ")");
        WriteLn(FOutput, QByteArray(">>"));
    }
    WriteLn(FOutput, QByteArray(">>"));
    WriteLn(FOutput, QByteArray("startxref"));
    WriteLn(FOutput, QByteArray::number(S));
    WriteLn(FOutput, QByteArray("%%EOF"));

    // The finished file replaces the old one only now.
    const bool OwnFile = FOwnedOutput != nullptr;
    if (OwnFile) {
        try {
            FOwnedOutput->Commit();
        } catch (...) {
            // Clear discards the output that could not be put in place, and the caller still gets
            // the original error.
            Clear();
            throw;
        }
    }
    Clear();
    // Runs after Clear has let go of the output. OwnFile was read earlier, because Clear resets
    // FOwnedOutput; an export into the caller's stream has no file to open.
    if (OpenAfterExport && OwnFile) ShellExecute(FileName);
}

void vekRegisterExportPDF() {
    // The filter's texts live in the export library's table.
    vekRegisterExportLibrary();
    vekRegisterExportFilterClass(TvekPDFExport::StaticClass());
}

} // namespace vekora
