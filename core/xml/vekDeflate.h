#pragma once
// Compression of a whole stream in the zlib format, for the PDF content streams and the ZIP writer, of
// data as it is written, for ZIP entries too large to hold, and of blocks an export sets aside.

#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include <functional>
#include <memory>

namespace vekora {

enum TZCompressionLevel { zcNone, zcFastest, zcDefault, zcMax };

// A failure inside zlib while compressing.
VEK_DECLARE_EXCEPTION(EZCompressionError, Exception)

// Compresses Source from its first byte to its end (whatever its position; it ends at its end) into
// Dest at Dest's position: zlib header, deflate data, Adler-32 trailer. Nothing else is written.
void vekDeflateStream(TStream* Source, TStream* Dest, TZCompressionLevel Level);

// Data packed whole at zlib's level Level (1 to 9) in the form qUncompress reads back: its size as four
// bytes, most significant first, then the zlib stream.
QByteArray vekPackBlock(const QByteArray& Data, int Level);
// What vekPackBlock packed (or qCompress); empty when Packed is damaged.
QByteArray vekUnpackBlock(const QByteArray& Packed);
// The same with a preset dictionary (its last 32 KB count): a short block much like an earlier one
// packs to a fraction of what it packs to alone. Only vekUnpackBlockWith and the same dictionary read
// it back; that gives empty when Packed is damaged.
QByteArray vekPackBlockWith(const QByteArray& Data, const QByteArray& Dictionary, int Level);
QByteArray vekUnpackBlockWith(const QByteArray& Packed, const QByteArray& Dictionary);

// Deflates what is written to it into Dest as it comes, as raw deflate data (no zlib header or trailer:
// a ZIP entry's form), with the CRC-32 and the count of the bytes written. Finish ends the data;
// nothing is written after it. Only the position can be asked (the count written); it cannot be read
// or moved.
class TvekRawDeflateStream : public TStream {
    VEK_CLASS(TvekRawDeflateStream, TStream)
public:
    TvekRawDeflateStream(TStream* Dest, TZCompressionLevel Level);
    ~TvekRawDeflateStream() override;

    qint64 Read(void* Buffer, qint64 Count) override;
    qint64 Write(const void* Buffer, qint64 Count) override;
    qint64 Seek(qint64 Offset, TSeekOrigin Origin) override;
    void Finish();
    // Ends what is deflated so far on a byte boundary without ending the data (a sync flush), so that
    // deflated data of another stream may follow it in Dest.
    void SyncFlush();
    // Puts data deflated elsewhere between what is written here before and after it: Write adds to Dest
    // the raw deflate data of Size bytes whose CRC-32 is Crc, begun afresh and ended by a sync flush;
    // this stream then begins afresh too (what follows refers back no further) and counts those bytes
    // as written.
    void Splice(quint32 Crc, qint64 Size, const std::function<void(TStream* Dest)>& Write);
    quint32 Crc() const { return FCrc; }
    qint64 Written() const { return FWritten; }

private:
    void Deflate(int Flush);

    struct TState;
    std::unique_ptr<TState> FState;
    TStream* FDest;
    quint32 FCrc = 0;
    qint64 FWritten = 0;
    bool FFinished = false;
};

} // namespace vekora
