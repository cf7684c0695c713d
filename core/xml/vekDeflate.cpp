#include "core/xml/vekDeflate.h"

#include <QtCore/QtEndian>
#include <algorithm>
#include <array>
#include <libdeflate.h>
#include <zlib.h>

namespace vekora {

namespace {
namespace vekDeflateImpl {

int ZLibLevel(TZCompressionLevel Level) {
    switch (Level) {
    case zcNone: return 0;
    case zcFastest: return 1;
    case zcMax: return 9;
    case zcDefault: break;
    }
    return Z_DEFAULT_COMPRESSION;
}

[[noreturn]] void RaiseZLibError(int Code, const z_stream& Stream) {
    const char* Detail = Stream.msg != nullptr ? Stream.msg : zError(Code);
    throw EZCompressionError(QStringLiteral("Compression error: %1").arg(QString::fromLatin1(Detail)));
}

// Frees the zlib state on every path, also when a stream raises in the middle.
struct DeflateGuard {
    z_stream& Stream;
    ~DeflateGuard() { deflateEnd(&Stream); }
};

// libdeflate's compressor for Level (1 to 9): one a thread and level, made on first use, as making one
// costs more than compressing a short page.
libdeflate_compressor* Compressor(int Level) {
    struct TCompressors {
        std::array<libdeflate_compressor*, 10> At{};
        ~TCompressors() {
            for (libdeflate_compressor* C : At)
                if (C != nullptr) libdeflate_free_compressor(C);
        }
    };
    thread_local TCompressors Made;
    libdeflate_compressor*& C = Made.At[size_t(std::clamp(Level, 1, 9))];
    if (C == nullptr) C = libdeflate_alloc_compressor(std::clamp(Level, 1, 9));
    if (C == nullptr) throw EZCompressionError(QStringLiteral("Compression error: out of memory"));
    return C;
}

// Size bytes at Data in the zlib format at Level, written into Out from its byte At on; Out ends there.
void CompressInto(const char* Data, size_t Size, int Level, QByteArray& Out, qsizetype At) {
    libdeflate_compressor* C = Compressor(Level);
    Out.resize(At + qsizetype(libdeflate_zlib_compress_bound(C, Size)));
    const size_t Packed = libdeflate_zlib_compress(C, Data, Size, Out.data() + At, size_t(Out.size() - At));
    // The bound holds any input; nothing written would mean a broken library.
    if (Packed == 0) throw EZCompressionError(QStringLiteral("Compression error: no room for the output"));
    Out.truncate(At + qsizetype(Packed));
}

// The fastest level compresses a block held whole in memory (every PDF page's content): libdeflate does
// that in two thirds of zlib's time at its fastest level, and packs tighter.
void DeflateWhole(const char* Data, size_t Size, TStream* Dest) {
    QByteArray Out;
    CompressInto(Data, Size, 1, Out, 0);
    Dest->WriteBuffer(Out);
}

} // namespace vekDeflateImpl
} // namespace

QByteArray vekPackBlock(const QByteArray& Data, int Level) {
    // libdeflate packs a block held whole in memory nearly as tight as zlib at the same level (a few
    // per cent larger) in about half its time.
    // qUncompress takes at most this much.
    if (quint64(Data.size()) > 0x7fffffffU)
        throw EZCompressionError(QStringLiteral("Compression error: block too large"));
    QByteArray Out(4, Qt::Uninitialized);
    qToBigEndian(quint32(Data.size()), Out.data());
    vekDeflateImpl::CompressInto(Data.constData(), size_t(Data.size()), Level, Out, 4);
    return Out;
}

QByteArray vekUnpackBlock(const QByteArray& Packed) {
    struct TDecompressor {
        libdeflate_decompressor* D = libdeflate_alloc_decompressor();
        ~TDecompressor() {
            if (D != nullptr) libdeflate_free_decompressor(D);
        }
    };
    thread_local TDecompressor Decompressor;
    if (Decompressor.D == nullptr || Packed.size() < 4) return {};
    const quint32 Size = qFromBigEndian<quint32>(Packed.constData());
    // Deflate packs at most about 1032 to 1: a larger size is damage, not data.
    if (Size > 0x7fffffffU || quint64(Size) > quint64(Packed.size()) * 1032 + 64) return {};
    QByteArray Out(qsizetype(Size), Qt::Uninitialized);
    size_t Got = 0;
    if (libdeflate_zlib_decompress(Decompressor.D, Packed.constData() + 4, size_t(Packed.size()) - 4,
                                   Out.data(), Size, &Got) != LIBDEFLATE_SUCCESS ||
        Got != Size)
        return {};
    return Out;
}

namespace {
namespace vekDeflateImpl {

// zlib's window: a longer dictionary is only used for its end.
constexpr qsizetype kWindow = qsizetype(1) << 15;

const Bytef* DictionaryEnd(const QByteArray& Dictionary, uInt& Size) {
    const qsizetype Used = std::min(Dictionary.size(), kWindow);
    Size = uInt(Used);
    return reinterpret_cast<const Bytef*>(Dictionary.constData() + Dictionary.size() - Used);
}

} // namespace vekDeflateImpl
} // namespace

QByteArray vekPackBlockWith(const QByteArray& Data, const QByteArray& Dictionary, int Level) {
    using namespace vekDeflateImpl;
    if (quint64(Data.size()) > 0x7fffffffU)
        throw EZCompressionError(QStringLiteral("Compression error: block too large"));
    // One state a thread, reset for each block: making one costs more than packing a short page.
    struct TState {
        z_stream Z{};
        int Level = -1;
        ~TState() {
            if (Level >= 0) deflateEnd(&Z);
        }
    };
    thread_local TState S;
    const int Wanted = std::clamp(Level, 1, 9);
    if (S.Level != Wanted) {
        if (S.Level >= 0) deflateEnd(&S.Z);
        S.Z = z_stream{};
        S.Level = -1;
        const int Init = deflateInit2(&S.Z, Wanted, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        if (Init != Z_OK) RaiseZLibError(Init, S.Z);
        S.Level = Wanted;
    } else if (const int Reset = deflateReset(&S.Z); Reset != Z_OK) {
        RaiseZLibError(Reset, S.Z);
    }
    uInt DictSize = 0;
    const Bytef* Dict = DictionaryEnd(Dictionary, DictSize);
    if (DictSize > 0)
        if (const int Set = deflateSetDictionary(&S.Z, Dict, DictSize); Set != Z_OK) RaiseZLibError(Set, S.Z);
    QByteArray Out(4 + qsizetype(deflateBound(&S.Z, uLong(Data.size()))), Qt::Uninitialized);
    qToBigEndian(quint32(Data.size()), Out.data());
    S.Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data.constData()));
    S.Z.avail_in = uInt(Data.size());
    S.Z.next_out = reinterpret_cast<Bytef*>(Out.data() + 4);
    S.Z.avail_out = uInt(Out.size() - 4);
    if (const int Done = deflate(&S.Z, Z_FINISH); Done != Z_STREAM_END) RaiseZLibError(Done, S.Z);
    Out.resize(4 + qsizetype(S.Z.total_out));
    return Out;
}

QByteArray vekUnpackBlockWith(const QByteArray& Packed, const QByteArray& Dictionary) {
    using namespace vekDeflateImpl;
    struct TState {
        z_stream Z{};
        bool Made = false;
        ~TState() {
            if (Made) inflateEnd(&Z);
        }
    };
    thread_local TState S;
    if (!S.Made) {
        if (inflateInit2(&S.Z, 15) != Z_OK) return {};
        S.Made = true;
    } else if (inflateReset(&S.Z) != Z_OK) {
        return {};
    }
    if (Packed.size() < 4) return {};
    const quint32 Size = qFromBigEndian<quint32>(Packed.constData());
    if (Size > 0x7fffffffU || quint64(Size) > quint64(Packed.size()) * 1032 + 64) return {};
    QByteArray Out(qsizetype(Size), Qt::Uninitialized);
    S.Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Packed.constData() + 4));
    S.Z.avail_in = uInt(Packed.size() - 4);
    S.Z.next_out = reinterpret_cast<Bytef*>(Out.data());
    S.Z.avail_out = uInt(Size);
    int Code = inflate(&S.Z, Z_FINISH);
    if (Code == Z_NEED_DICT) {
        uInt DictSize = 0;
        const Bytef* Dict = DictionaryEnd(Dictionary, DictSize);
        if (DictSize == 0 || inflateSetDictionary(&S.Z, Dict, DictSize) != Z_OK) return {};
        Code = inflate(&S.Z, Z_FINISH);
    }
    // All of it, and nothing after the stream's end.
    if (Code != Z_STREAM_END || S.Z.total_out != Size || S.Z.avail_in != 0) return {};
    return Out;
}

void vekDeflateStream(TStream* Source, TStream* Dest, TZCompressionLevel Level) {
    using namespace vekDeflateImpl;
    if (Source == nullptr || Dest == nullptr)
        throw EZCompressionError(QStringLiteral("No stream to compress"));
    // A plain memory stream's bytes are its content; a class made from it may read otherwise.
    if (Level == zcFastest && Source->ClassType() == TMemoryStream::StaticClass()) {
        const QByteArray& Bytes = static_cast<TMemoryStream*>(Source)->Bytes();
        DeflateWhole(Bytes.constData(), size_t(Bytes.size()), Dest);
        Source->SetPosition(Bytes.size());
        return;
    }

    constexpr int ChunkSize = 64 * 1024;
    z_stream Z{};
    const int Init = deflateInit2(&Z, ZLibLevel(Level), Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (Init != Z_OK) RaiseZLibError(Init, Z);
    DeflateGuard Guard{Z};

    QByteArray In(ChunkSize, Qt::Uninitialized);
    QByteArray Out(ChunkSize, Qt::Uninitialized);
    Source->SetPosition(0);
    const qint64 Total = Source->Size();
    qint64 Done = 0;
    int Flush = Z_NO_FLUSH;
    do {
        const qint64 Want = qMin<qint64>(ChunkSize, Total - Done);
        if (Want > 0) Source->ReadBuffer(In.data(), Want);
        Done += qMax<qint64>(Want, 0);
        Flush = Done >= Total ? Z_FINISH : Z_NO_FLUSH;
        Z.next_in = reinterpret_cast<Bytef*>(In.data());
        Z.avail_in = static_cast<uInt>(qMax<qint64>(Want, 0));
        do {
            Z.next_out = reinterpret_cast<Bytef*>(Out.data());
            Z.avail_out = ChunkSize;
            const int Rc = deflate(&Z, Flush);
            if (Rc == Z_STREAM_ERROR) RaiseZLibError(Rc, Z);
            const qint64 Produced = ChunkSize - Z.avail_out;
            if (Produced > 0) Dest->WriteBuffer(Out.constData(), Produced);
        } while (Z.avail_out == 0);
    } while (Flush != Z_FINISH);
}

struct TvekRawDeflateStream::TState {
    z_stream Z{};
    QByteArray Out;
};

TvekRawDeflateStream::TvekRawDeflateStream(TStream* Dest, TZCompressionLevel Level)
    : FState(std::make_unique<TState>()), FDest(Dest) {
    using namespace vekDeflateImpl;
    if (Dest == nullptr) throw EZCompressionError(QStringLiteral("No stream to compress"));
    const int Init = deflateInit2(&FState->Z, ZLibLevel(Level), Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    if (Init != Z_OK) vekDeflateImpl::RaiseZLibError(Init, FState->Z);
    FState->Out.resize(64 * 1024);
    FCrc = quint32(crc32(0, nullptr, 0));
}

TvekRawDeflateStream::~TvekRawDeflateStream() {
    deflateEnd(&FState->Z);
}

qint64 TvekRawDeflateStream::Read(void*, qint64) {
    throw EStreamError(QStringLiteral("A deflating stream cannot be read"));
}

void TvekRawDeflateStream::Deflate(int Flush) {
    z_stream& Z = FState->Z;
    do {
        Z.next_out = reinterpret_cast<Bytef*>(FState->Out.data());
        Z.avail_out = uInt(FState->Out.size());
        const int Rc = deflate(&Z, Flush);
        if (Rc == Z_STREAM_ERROR) vekDeflateImpl::RaiseZLibError(Rc, Z);
        const qint64 Produced = FState->Out.size() - Z.avail_out;
        if (Produced > 0) FDest->WriteBuffer(FState->Out.constData(), Produced);
    } while (FState->Z.avail_out == 0);
}

qint64 TvekRawDeflateStream::Write(const void* Buffer, qint64 Count) {
    if (FFinished) throw EStreamError(QStringLiteral("The deflated data is complete"));
    if (Count <= 0) return 0;
    const auto* Bytes = static_cast<const Bytef*>(Buffer);
    // zlib takes at most 4 GiB at a time.
    for (qint64 Done = 0; Done < Count;) {
        const uInt Part = uInt(std::min<qint64>(Count - Done, 1 << 30));
        FCrc = quint32(crc32(FCrc, Bytes + Done, Part));
        FState->Z.next_in = const_cast<Bytef*>(Bytes + Done);
        FState->Z.avail_in = Part;
        Deflate(Z_NO_FLUSH);
        Done += Part;
    }
    FWritten += Count;
    return Count;
}

qint64 TvekRawDeflateStream::Seek(qint64 Offset, TSeekOrigin Origin) {
    // Where the writing stands is all there is to know.
    if ((Origin == soCurrent || Origin == soEnd) && Offset == 0) return FWritten;
    if (Origin == soBeginning && Offset == FWritten) return FWritten;
    throw EStreamError(QStringLiteral("A deflating stream cannot be moved"));
}

void TvekRawDeflateStream::SyncFlush() {
    if (FFinished) throw EStreamError(QStringLiteral("The deflated data is complete"));
    FState->Z.next_in = nullptr;
    FState->Z.avail_in = 0;
    Deflate(Z_SYNC_FLUSH);
}

void TvekRawDeflateStream::Splice(quint32 Crc, qint64 Size, const std::function<void(TStream* Dest)>& Write) {
    SyncFlush();
    Write(FDest);
    // Back references of what follows would reach into the spliced bytes otherwise.
    const int Rc = deflateReset(&FState->Z);
    if (Rc != Z_OK) vekDeflateImpl::RaiseZLibError(Rc, FState->Z);
    FCrc = quint32(crc32_combine(FCrc, Crc, z_off_t(Size)));
    FWritten += Size;
}

void TvekRawDeflateStream::Finish() {
    if (FFinished) return;
    FState->Z.next_in = nullptr;
    FState->Z.avail_in = 0;
    Deflate(Z_FINISH);
    FFinished = true;
}

} // namespace vekora
