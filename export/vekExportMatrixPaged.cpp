// The file cache of a stacked export grid: each page's placements and row positions are written to a
// temporary file when the page is stacked, and come back a batch of pages at a time. Pages of a batch
// are laid out together with the grid's columns; a batch starts where the next page's first edge lies
// at least Inaccuracy below everything before it, so no position merges across the boundary and no
// object of one batch touches a row of another. Every batch after the first also gets the bottom of
// everything before it as its first position, so the empty row between two pages is the same row the
// whole grid has. The layout adds styles in the whole grid's order: all Render styles first, then the
// Analyse ones, then those of OptimizeFrames; when batch by batch gives another order, the styles are
// made again one step at a time over all batches.

#include "core/xml/vekDeflate.h"
#include "export/vekExportFile.h"
#include "export/vekExportMatrix.h"
#include "rtl/Streams.h"
#include <QtCore/QByteArray>
#include <QtGui/QImage>
#include <algorithm>
#include <cstring>

namespace vekora {

namespace {
namespace vek_matrix_paged {

// The record of one page in the file, written and read in the same order.
class TRecordWriter {
public:
    // Seven bits a byte, the sign in the lowest bit: most numbers of a page are small.
    void Int(qint64 V) {
        quint64 U = (quint64(V) << 1) ^ quint64(V >> 63);
        while (U >= 0x80) {
            FBytes.append(char(U | 0x80));
            U >>= 7;
        }
        FBytes.append(char(U));
    }
    void Bool(bool V) { FBytes.append(char(V ? 1 : 0)); }
    void Real(long double V) {
        // The 80 bits of the value; the padding after them is left out.
        char Bytes[10];
        std::memcpy(Bytes, &V, sizeof Bytes);
        FBytes.append(Bytes, sizeof Bytes);
    }
    // A text of units below U+0100 a byte a unit, the lowest bit of its length saying so: most texts
    // of a report are, and half the bytes pack smaller and faster.
    void Str(const QString& V) {
        const char16_t* Units = reinterpret_cast<const char16_t*>(V.constData());
        char16_t Wide = 0;
        for (qsizetype I = 0; I < V.size(); ++I) Wide |= Units[I] & 0xFF00;
        Int(qint64(V.size()) * 2 + (Wide == 0 ? 1 : 0));
        if (Wide != 0) {
            Raw(V.constData(), qint64(V.size()) * qint64(sizeof(QChar)));
            return;
        }
        const qsizetype At = FBytes.size();
        FBytes.resize(At + V.size());
        char* To = FBytes.data() + At;
        for (qsizetype I = 0; I < V.size(); ++I) To[I] = char(Units[I]);
    }
    void Bytes(const QByteArray& V) {
        Int(V.size());
        FBytes.append(V);
    }
    void Raw(const void* Data, qint64 Size) { FBytes.append(static_cast<const char*>(Data), Size); }
    const QByteArray& Data() const { return FBytes; }

private:
    QByteArray FBytes;
};

class TRecordReader {
public:
    explicit TRecordReader(const QByteArray& Bytes) : FBytes(Bytes) {}
    qint64 Int() {
        quint64 U = 0;
        for (int Shift = 0;; Shift += 7) {
            unsigned char Byte = 0;
            if (Shift > 63) Damaged();
            Raw(&Byte, 1);
            U |= quint64(Byte & 0x7F) << Shift;
            if ((Byte & 0x80) == 0) break;
        }
        return qint64(U >> 1) ^ -qint64(U & 1);
    }
    bool Bool() {
        char C = 0;
        Raw(&C, 1);
        return C != 0;
    }
    long double Real() {
        long double V = 0;
        Raw(&V, 10);
        return V;
    }
    QString Str() {
        const qint64 Word = Int();
        const qint64 N = Word >> 1;
        const bool Narrow = (Word & 1) != 0;
        if (N < 0 || N > (FBytes.size() - FAt) / (Narrow ? 1 : 2)) Damaged();
        QString V(qsizetype(N), Qt::Uninitialized);
        if (!Narrow) {
            Raw(V.data(), N * qint64(sizeof(QChar)));
            return V;
        }
        const auto* From = reinterpret_cast<const unsigned char*>(FBytes.constData() + FAt);
        char16_t* To = reinterpret_cast<char16_t*>(V.data());
        for (qint64 I = 0; I < N; ++I) To[I] = From[I];
        FAt += N;
        return V;
    }
    QByteArray Bytes() {
        const qint64 N = Int();
        if (N < 0 || N > FBytes.size() - FAt) Damaged();
        QByteArray V(qsizetype(N), Qt::Uninitialized);
        Raw(V.data(), N);
        return V;
    }
    void Raw(void* Data, qint64 Size) {
        // The file is the grid's own: a short record means it was damaged under us.
        if (Size < 0 || FAt + Size > FBytes.size()) Damaged();
        std::memcpy(Data, FBytes.constData() + FAt, size_t(Size));
        FAt += Size;
    }

    [[noreturn]] static void Damaged() {
        throw EReadError(QStringLiteral("The export grid's file cache is damaged"));
    }

private:
    const QByteArray& FBytes;
    qint64 FAt = 0;
};

void WriteImage(TRecordWriter& W, const TBitmap* Bitmap) {
    W.Bool(Bitmap != nullptr);
    if (Bitmap == nullptr) return;
    // The picture as it is, so that it is saved later exactly as the grid made it.
    const QImage& I = Bitmap->Image();
    W.Int(I.width());
    W.Int(I.height());
    W.Int(int(I.format()));
    W.Int(I.dotsPerMeterX());
    W.Int(I.dotsPerMeterY());
    W.Real(I.devicePixelRatio());
    const QList<QRgb> Colors = I.colorTable();
    W.Int(Colors.size());
    for (QRgb C : Colors) W.Int(C);
    W.Int(I.bytesPerLine());
    for (int Y = 0; Y < I.height(); ++Y) W.Raw(I.constScanLine(Y), I.bytesPerLine());
}

TBitmap* ReadImage(TRecordReader& R) {
    if (!R.Bool()) return nullptr;
    const int Width = int(R.Int()), Height = int(R.Int());
    const auto Format = QImage::Format(R.Int());
    const int DpmX = int(R.Int()), DpmY = int(R.Int());
    const double Ratio = double(R.Real());
    QList<QRgb> Colors(qsizetype(R.Int()));
    for (QRgb& C : Colors) C = QRgb(R.Int());
    const qint64 Line = R.Int();
    QImage I(Width, Height, Format);
    if (!Colors.isEmpty()) I.setColorTable(Colors);
    I.setDotsPerMeterX(DpmX);
    I.setDotsPerMeterY(DpmY);
    I.setDevicePixelRatio(Ratio);
    QByteArray Skip;
    for (int Y = 0; Y < Height; ++Y) {
        if (Line == I.bytesPerLine()) {
            R.Raw(I.scanLine(Y), Line);
        } else {
            Skip.resize(qsizetype(Line));
            R.Raw(Skip.data(), Line);
            std::memcpy(I.scanLine(Y), Skip.constData(), size_t(std::min<qint64>(Line, I.bytesPerLine())));
        }
    }
    return new TBitmap(I);
}

} // namespace vek_matrix_paged
} // namespace

using namespace vek_matrix_paged;

namespace {
// Unpacked bytes of a chunk of page records: long enough for the packing to find the repeats, short
// enough to stay a small part of the memory a batch takes.
constexpr qsizetype kChunkBytes = qsizetype(1) << 18;
} // namespace

struct TvekIEMatrix::TPaging {
    // Pages are packed a run at a time: one page's record is too short for the packing to find the
    // repeats of its neighbours.
    struct TChunk {
        qint64 Offset = 0;
        qint64 Size = 0;
    };
    struct TPage {
        // Its record in the unpacked bytes of its chunk.
        int Chunk = 0;
        qint64 Offset = 0;
        qint64 Size = 0;
        bool HasPositions = false;
        long double MinY = 0;
        long double MaxY = 0;
    };
    struct TBatch {
        int FirstPage = 0;
        int LastPage = 0;
        // The bottom of everything before the batch, its first position (none for the first batch).
        bool HasStart = false;
        long double Start = 0;
        // Rows of the whole grid before the batch, and its own.
        int RowStart = 0;
        int Rows = 0;
        // Height of the empty rows removed before the batch (EmptyLines off) and in it.
        long double Shift = 0;
        long double Removed = 0;
        // Indexes of the anchors of its rows in Anchors.
        std::vector<int> AnchorIndexes;
    };

    std::unique_ptr<TFileStream> File;
    std::vector<TPage> Pages;
    std::vector<TChunk> Chunks;
    // The records not yet packed, and the chunk last unpacked.
    QByteArray Pending;
    int Unpacked = -1;
    QByteArray UnpackedBytes;
    std::vector<TBatch> Batches;
    // The pages' breaks as the laid-out rows place them (empty rows removed), and the batch whose
    // removed rows move them now (-1: none).
    std::vector<long double> Breaks;
    int Laying = -1;
    std::vector<TAnchor> Anchors;
    // The layout step of every style a batch added, in order.
    std::vector<int> StylePhases;
    int Loaded = -1;
    int Height = 0;
    // Batches before this one were read for the last time, and the file up to Released is given back.
    int FirstKept = 0;
    qint64 Released = 0;
};

void TvekIEMatrix::TPagingDeleter::operator()(TPaging* Paging) const {
    delete Paging;
}

void TvekIEMatrix::StartPaging() {
    if (FPaging || !PagedFileCache || !FPages.empty() || Inaccuracy <= 0 || FillArea) return;
    std::unique_ptr<TPaging, TPagingDeleter> Paging(new TPaging);
    Paging->File = vekOpenScratchFile();
    FPaging = std::move(Paging);
}

void TvekIEMatrix::NoteLayoutStyle() {
    if (FPaging && FLayoutPhase > 0) FPaging->StylePhases.push_back(FLayoutPhase);
}

int TvekIEMatrix::Height() const {
    return FPaging && !FInLayout ? FPaging->Height : FHeight;
}

long double TvekIEMatrix::GetYPosById(int PosId) const {
    if (FPaging && !FInLayout) {
        PosId = LocalRow(PosId, true);
        if (PosId < 0) return 0;
    }
    return FYPos[size_t(PosId)]->Value;
}

int TvekIEMatrix::PagedRowStart() const {
    return FPaging->Loaded >= 0 ? FPaging->Batches[size_t(FPaging->Loaded)].RowStart : 0;
}

void TvekIEMatrix::SpillPage() {
    TRecordWriter W;
    W.Int(qint64(FYPos.size()));
    TPaging::TPage Page;
    for (const auto& P : FYPos) {
        W.Real(P->Value);
        if (!Page.HasPositions || P->Value < Page.MinY) Page.MinY = P->Value;
        if (!Page.HasPositions || P->Value > Page.MaxY) Page.MaxY = P->Value;
        Page.HasPositions = true;
    }
    W.Int(qint64(FIEMObjectList.size()));
    quint64 LastLink = 0;
    for (const auto& P : FIEMObjectList) {
        W.Int(P->x);
        W.Int(P->y);
        W.Int(P->dx);
        W.Int(P->dy);
        W.Bool(P->Exist);
        const TvekIEMObject* O = P->Obj.get();
        W.Str(O->URL);
        W.Int(O->StyleIndex);
        W.Bool(O->Style != nullptr);
        W.Bool(O->IsText);
        W.Bool(O->IsRichText);
        W.Bool(O->IsDialogObject);
        W.Real(O->Left);
        W.Real(O->Top);
        W.Real(O->Width);
        W.Real(O->Height);
        W.Int(O->Counter);
        // Report objects outlive the export: their address stands for them. Written as the step from
        // the object before, which repeats from row to row where the address does not.
        const auto Link = quint64(reinterpret_cast<quintptr>(O->Link));
        W.Int(qint64(Link - LastLink));
        LastLink = Link;
        W.Bool(O->RTL);
        W.Str(O->Anchor);
        W.Bool(O->Cached);
        W.Bool(O->Footer);
        W.Bool(O->Header);
        W.Str(O->Name);
        W.Bool(O->HTMLTags);
        const TvekWideStrings* Memo = O->Memo();
        W.Int(Memo->Count());
        for (int I = 0; I < Memo->Count(); ++I) {
            W.Str(Memo->Get(I));
            W.Int(qint64(reinterpret_cast<quintptr>(Memo->GetObject(I))));
        }
        WriteImage(W, O->Image());
    }
    Page.Chunk = int(FPaging->Chunks.size());
    Page.Offset = FPaging->Pending.size();
    Page.Size = W.Data().size();
    FPaging->Pending.append(W.Data());
    FPaging->Pages.push_back(Page);
    if (FPaging->Pending.size() >= kChunkBytes) PackChunk();
    FIEMObjectList.clear();
    FYPos.clear();
    FMatrix.clear();
}

void TvekIEMatrix::PackChunk() {
    TPaging& G = *FPaging;
    if (G.Pending.isEmpty()) return;
    // Packed: a page's records repeat the same layout and styles, and the file would otherwise grow
    // to many times the size of the document it serves. The usual level: the lower ones leave the
    // spreadsheet export's temporary files at more than twice the document's size.
    const QByteArray Packed = vekPackBlock(G.Pending, 6);
    G.Chunks.push_back({G.File->Seek(0, soEnd), Packed.size()});
    G.File->WriteBuffer(Packed);
    G.Pending.clear();
}

void TvekIEMatrix::LayoutBatch(int Batch, int Limit) {
    TPaging& G = *FPaging;
    TPaging::TBatch& B = G.Batches[size_t(Batch)];
    if (Batch < G.FirstKept)
        throw EReadError(QStringLiteral("The export grid's rows were read again after they were released"));
    G.Loaded = -1;
    FIEMObjectList.clear();
    FYPos.clear();
    FMatrix.clear();
    FAnchors.clear();
    auto AddY = [this](long double Value) {
        auto Pos = std::make_unique<TvekIEMPos>();
        Pos->Value = Value;
        FYPos.push_back(std::move(Pos));
    };
    if (B.HasStart) AddY(B.Start);
    for (int PageIndex = B.FirstPage; PageIndex <= B.LastPage; ++PageIndex) {
        const TPaging::TPage& Page = G.Pages[size_t(PageIndex)];
        if (G.Unpacked != Page.Chunk) {
            const TPaging::TChunk& Chunk = G.Chunks[size_t(Page.Chunk)];
            QByteArray Packed(qsizetype(Chunk.Size), Qt::Uninitialized);
            G.File->Seek(Chunk.Offset, soBeginning);
            G.File->ReadBuffer(Packed.data(), Chunk.Size);
            G.Unpacked = -1;
            G.UnpackedBytes = vekUnpackBlock(Packed);
            if (G.UnpackedBytes.isEmpty()) TRecordReader::Damaged();
            G.Unpacked = Page.Chunk;
        }
        if (Page.Offset + Page.Size > G.UnpackedBytes.size()) TRecordReader::Damaged();
        const QByteArray Bytes =
            QByteArray::fromRawData(G.UnpackedBytes.constData() + Page.Offset, qsizetype(Page.Size));
        TRecordReader R(Bytes);
        for (qint64 N = R.Int(); N > 0; --N) AddY(R.Real());
        quint64 LastLink = 0;
        for (qint64 N = R.Int(); N > 0; --N) {
            auto P = std::make_unique<TvekIEMObjectList>();
            P->x = int(R.Int());
            P->y = int(R.Int());
            P->dx = int(R.Int());
            P->dy = int(R.Int());
            P->Exist = R.Bool();
            P->Obj = std::make_unique<TvekIEMObject>();
            TvekIEMObject* O = P->Obj.get();
            O->URL = R.Str();
            O->StyleIndex = int(R.Int());
            const bool HasStyle = R.Bool();
            O->Style = HasStyle && O->StyleIndex >= 0 && O->StyleIndex < GetStylesCount()
                           ? FIEMStyleList[size_t(O->StyleIndex)].get()
                           : nullptr;
            O->IsText = R.Bool();
            O->IsRichText = R.Bool();
            O->IsDialogObject = R.Bool();
            O->Left = R.Real();
            O->Top = R.Real();
            O->Width = R.Real();
            O->Height = R.Real();
            O->Counter = int(R.Int());
            LastLink += quint64(R.Int());
            O->Link = reinterpret_cast<TObject*>(quintptr(LastLink));
            O->RTL = R.Bool();
            O->Anchor = R.Str();
            O->Cached = R.Bool();
            O->Footer = R.Bool();
            O->Header = R.Bool();
            O->Name = R.Str();
            O->HTMLTags = R.Bool();
            for (qint64 Lines = R.Int(); Lines > 0; --Lines) {
                const QString Line = R.Str();
                O->Memo()->AddObject(Line, reinterpret_cast<TObject*>(quintptr(R.Int())));
            }
            O->SetImage(ReadImage(R));
            FIEMObjectList.push_back(std::move(P));
        }
    }
    for (int I : B.AnchorIndexes) FAnchors.push_back(G.Anchors[size_t(I)]);

    FInLayout = true;
    try {
        OrderByCells(false);
        FWidth = int(FXPos.size());
        FHeight = int(FYPos.size());
        FLayoutPhase = 1;
        Render();
        if (Limit >= 2) {
            PlaceAnchors();
            const long double Last = FHeight > 0 ? FYPos.back()->Value : 0;
            // The batch's breaks from where the pages put them, each time it is laid out.
            const int Pages = std::min(B.LastPage + 1, int(G.Breaks.size()));
            for (int P = B.FirstPage; P < Pages; ++P) G.Breaks[size_t(P)] = FPages[size_t(P)]->Value;
            G.Laying = Batch;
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
            G.Laying = -1;
            B.Removed = FHeight > 0 ? Last - FYPos.back()->Value : 0;
            // The rows removed in the batches above moved this one up.
            if (B.Shift != 0) {
                for (auto& P : FYPos) P->Value -= B.Shift;
                for (int P = B.FirstPage; P < Pages; ++P) G.Breaks[size_t(P)] -= B.Shift;
            }
            FLayoutPhase = 2;
            Analyse();
        }
        if (Limit >= 3) {
            FLayoutPhase = 3;
            if (OptFrames) OptimizeFrames();
        }
    } catch (...) {
        G.Laying = -1;
        FLayoutPhase = 0;
        FInLayout = false;
        FIEMObjectList.clear();
        throw;
    }
    FLayoutPhase = 0;
    FInLayout = false;
    B.Rows = std::max(FHeight - 1, 0);
    G.Loaded = Batch;
}

void TvekIEMatrix::PreparePaged() {
    TPaging& G = *FPaging;
    if (!FIEMObjectList.empty() || !FYPos.empty()) SpillPage();
    PackChunk();
    FInLayout = true;
    OrderPosArray(FXPos, false);
    FInLayout = false;
    FWidth = int(FXPos.size());

    G.Breaks.clear();
    for (const auto& Page : FPages) G.Breaks.push_back(Page->Value);
    G.Batches.clear();
    bool Any = false;
    long double Bottom = 0;
    for (int I = 0; I < int(G.Pages.size()); ++I) {
        const TPaging::TPage& Page = G.Pages[size_t(I)];
        const bool Starts =
            G.Batches.empty() || (Page.HasPositions && Any && Page.MinY - Bottom >= Inaccuracy);
        if (Starts) {
            TPaging::TBatch B;
            B.FirstPage = I;
            B.HasStart = !G.Batches.empty();
            B.Start = Bottom;
            G.Batches.push_back(B);
        }
        G.Batches.back().LastPage = I;
        if (Page.HasPositions) {
            Bottom = Any ? std::max(Bottom, Page.MaxY) : Page.MaxY;
            Any = true;
        }
    }
    // An anchor goes with the batch whose rows begin at or above it.
    G.Anchors = std::move(FAnchors);
    FAnchors.clear();
    for (int I = 0; I < int(G.Anchors.size()); ++I) {
        const long double At = G.Anchors[size_t(I)].Top + Inaccuracy;
        size_t B = 0;
        while (B + 1 < G.Batches.size() && G.Batches[B + 1].Start <= At) ++B;
        if (!G.Batches.empty()) G.Batches[B].AnchorIndexes.push_back(I);
    }

    auto Sweep = [this, &G](int Limit) {
        long double Shift = 0;
        int RowStart = 0;
        for (int B = 0; B < int(G.Batches.size()); ++B) {
            G.Batches[size_t(B)].Shift = Shift;
            G.Batches[size_t(B)].RowStart = RowStart;
            LayoutBatch(B, Limit);
            Shift += G.Batches[size_t(B)].Removed;
            RowStart += G.Batches[size_t(B)].Rows;
        }
        return RowStart;
    };
    const size_t Styles = FIEMStyleList.size();
    G.StylePhases.clear();
    int Rows = Sweep(3);
    if (!std::is_sorted(G.StylePhases.begin(), G.StylePhases.end())) {
        // One step over every batch before the next, as the whole grid makes them.
        G.Loaded = -1;
        FIEMObjectList.clear();
        FIEMStyleList.resize(Styles);
        Sweep(1);
        Sweep(2);
        Rows = Sweep(3);
    }
    G.StylePhases.clear();
    G.Height = Any ? Rows + 1 : 0;
}

void TvekIEMatrix::ReleaseRowsBefore(int y) {
    if (!FPaging) return;
    TPaging& G = *FPaging;
    const int Kept = G.FirstKept;
    // A batch's last position is also read with its rows: it goes once that is above y too.
    while (G.FirstKept < int(G.Batches.size()) &&
           G.Batches[size_t(G.FirstKept)].RowStart + G.Batches[size_t(G.FirstKept)].Rows < y)
        ++G.FirstKept;
    if (G.FirstKept == Kept) return;
    const bool All = G.FirstKept == int(G.Batches.size());
    const qint64 End =
        All ? G.File->Size()
            : G.Chunks[size_t(G.Pages[size_t(G.Batches[size_t(G.FirstKept)].FirstPage)].Chunk)].Offset;
    vekReleaseScratch(G.File.get(), G.Released, End, All);
}

int TvekIEMatrix::LocalRow(int y, bool Position) const {
    const TPaging& G = *FPaging;
    if (G.Batches.empty() || y < 0 || y >= G.Height) return -1;
    // The last position of a batch is the first of the next; its cells are the next batch's.
    const bool LastRow = y == G.Height - 1;
    auto Holds = [&](int B) {
        const TPaging::TBatch& Batch = G.Batches[size_t(B)];
        return y >= Batch.RowStart &&
               (Position || LastRow ? y <= Batch.RowStart + Batch.Rows : y < Batch.RowStart + Batch.Rows);
    };
    if (G.Loaded < 0 || !Holds(G.Loaded)) {
        int B =
            int(std::upper_bound(G.Batches.begin(), G.Batches.end(), y,
                                 [](int Row, const TPaging::TBatch& Batch) { return Row < Batch.RowStart; }) -
                G.Batches.begin()) -
            1;
        B = std::clamp(B, 0, int(G.Batches.size()) - 1);
        // Reading the grid lays the batch out, which the grid allows from its readers' const access.
        const_cast<TvekIEMatrix*>(this)->LayoutBatch(B, 3);
    }
    return y - G.Batches[size_t(G.Loaded)].RowStart;
}

void TvekIEMatrix::MovePageBreaks(long double Top, long double Bottom) {
    const auto Move = [Top, Bottom](long double& Break) {
        if (Break >= Bottom)
            Break -= Bottom - Top;
        else if (Break > Top)
            Break = Top;
    };
    if (!FPaging) {
        for (auto& Page : FPages) Move(Page->Value);
        return;
    }
    TPaging& G = *FPaging;
    if (G.Laying < 0) return;
    const TPaging::TBatch& B = G.Batches[size_t(G.Laying)];
    for (int P = B.FirstPage; P <= B.LastPage && P < int(G.Breaks.size()); ++P) Move(G.Breaks[size_t(P)]);
}

long double TvekIEMatrix::PagedBreak(int Page, long double Value) const {
    if (!FPaging || Page < 0 || size_t(Page) >= FPaging->Breaks.size()) return Value;
    return FPaging->Breaks[size_t(Page)];
}

} // namespace vekora
