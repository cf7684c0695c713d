#pragma once
// The images of prepared picture objects, kept apart from the page differences: each image is appended
// as PNG bytes to a segment (a memory stream, or a temporary file in file mode) and named by its number
// from 1 (0 names no image). Segments close at 0x6AAAAAAA bytes, so every offset fits a signed 32-bit
// integer. In a prepared report file the images are the "item" children of one node, each with its
// bytes as upper-case hex in the attribute "stream".

#include "rtl/Bitmap.h"
#include "rtl/Object.h"
#include "rtl/Streams.h"
#include <QtCore/QByteArray>
#include <QtCore/QStringList>
#include <memory>
#include <vector>

namespace vekora {

class TvekXMLItem;

// Where one image starts.
struct TvekCacheItem {
    qint32 Segment = 0;
    qint32 Offset = 0;
};

class TvekCacheList : public TObject {
    VEK_CLASS(TvekCacheList, TObject)
public:
    TvekCacheList() = default;

    // Appends a zeroed record and returns it; the list owns it.
    TvekCacheItem* Add();
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    // From 0; EListError out of range.
    TvekCacheItem* Get(int Index) const;
    // Drops the last record (an image whose bytes could not be written).
    void DeleteLast() { FItems.pop_back(); }

private:
    std::vector<std::unique_ptr<TvekCacheItem>> FItems;
};

// While FSz is not 0 (one image is being read), the segment reports FSz as its end, so a reader that
// takes "the rest of the stream" stops at the image's last byte.
class TvekMemoryStream : public TMemoryStream {
    VEK_CLASS(TvekMemoryStream, TMemoryStream)
public:
    TvekMemoryStream() = default;
    qint64 Seek(qint64 Offset, TSeekOrigin Origin) override;
    qint64 Size() override;
    qint64 Read(void* Buffer, qint64 Count) override;

    qint64 FSz = 0;
};

class TvekFileStream : public TFileStream {
    VEK_CLASS(TvekFileStream, TFileStream)
public:
    TvekFileStream(const QString& AFileName, quint16 Mode) : TFileStream(AFileName, Mode) {}
    qint64 Seek(qint64 Offset, TSeekOrigin Origin) override;
    qint64 Read(void* Buffer, qint64 Count) override;

    qint64 FSz = 0;
};

// A segment closes once it holds this many bytes.
inline constexpr qint64 vekPictureSegmentLimit = 0x6AAAAAAA;

class TvekPictureCache : public TObject {
    VEK_CLASS(TvekPictureCache, TObject)
public:
    TvekPictureCache();
    // Frees every segment and deletes the temporary files.
    ~TvekPictureCache() override;

    // Frees every segment (deleting its file in file mode; a file already gone is no error) and
    // every record.
    void Clear();
    // Stores the picture and returns its number, or 0 (nothing stored) when there is no picture or it
    // is empty. The picture object keeps that number as its ImageIndex. A temporary file that cannot
    // be created raises EFOpenError and stores nothing.
    int AddPicture(const TBitmap* Picture);
    // Loads image ImageIndex into Picture; a number that names no image clears Picture. Bytes that
    // are no picture raise EInvalidGraphic.
    void GetPicture(int ImageIndex, TBitmap* Picture);
    // The stored bytes of one image; empty for a number that names no image.
    QByteArray PictureBytes(int ImageIndex);
    // Replaces Item's children by one "item" per image, in number order.
    void SaveToXML(TvekXMLItem* Item);
    // Replaces the cache by the images of Item's children. A "stream" value with a character that is
    // no hex digit raises EConvertError naming the item and the position, and leaves the cache empty;
    // an odd last digit is ignored.
    void LoadFromXML(TvekXMLItem* Item);
    void AddSegment();

    int Count() const { return FItems.Count(); }
    int SegmentCount() const { return int(FCacheStreamList.size()); }
    const TvekCacheList* Items() const { return &FItems; }
    // In file mode, the path of each segment's file, in segment order.
    const QStringList& TempFiles() const { return FTempFile; }
    bool UseFileCache() const { return FUseFileCache; }
    // Ignored while any segment exists.
    void SetUseFileCache(bool Value);
    // Tests lower the limit to change segments without gigabytes of images; ignored while any
    // segment exists, and kept between 1 and vekPictureSegmentLimit.
    qint64 SegmentLimit() const { return FSegmentLimit; }
    void SetSegmentLimit(qint64 Value);

private:
    // Starts the record of the next image at the end of the last segment (a new one when that is
    // full) and leaves the segment positioned there.
    TvekCacheItem* Add();
    // Size of image Index (from 0): up to the next record in the same segment, else to the end.
    qint64 ImageSize(int Index);
    // Appends Bytes as a new image; on a write error the record and the bytes are taken back.
    void AppendBytes(const QByteArray& Bytes);
    void SetSegmentEnd(TStream* Segment, qint64 Value);

    TvekCacheList FItems;
    std::vector<std::unique_ptr<TStream>> FCacheStreamList;
    QStringList FTempFile;
    bool FUseFileCache = false;
    qint64 FSegmentLimit = vekPictureSegmentLimit;
};

} // namespace vekora
