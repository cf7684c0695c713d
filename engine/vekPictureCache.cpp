/*
 * Appends encoded images back to back to segment streams and finds them again by number.
 * AddPicture and LoadFromXML both go through AppendBytes, where Add opens the record and the bytes
 * follow. Records hold only a start, so they must stay in write order: ImageSize derives a length
 * from the next record or the segment's end. GetPicture decodes straight from the segment behind a
 * temporary end mark, while PictureBytes copies the raw bytes, which SaveToXML writes out. In file
 * mode the temporary paths run parallel to the segments.
 */
#include "engine/vekPictureCache.h"

#include "core/platform/vekUtils.h"
#include "core/xml/vekXML.h"
#include "rtl/SysUtils.h"
#include <QtCore/QFile>
#include <algorithm>
#include <cstdio>

namespace vekora {

// ----------------------------------------------------------------------------------------- TvekCacheList

TvekCacheItem* TvekCacheList::Add() {
    // Each record is allocated on its own, so a returned pointer stays valid while the vector
    // grows, until Clear or DeleteLast frees the record.
    FItems.push_back(std::make_unique<TvekCacheItem>());
    return FItems.back().get();
}

TvekCacheItem* TvekCacheList::Get(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("Picture cache record index out of bounds (%1)").arg(Index));
    return FItems[size_t(Index)].get();
}

// ------------------------------------------------------------------------------------ segment streams

namespace {

// The number of bytes a read may take when the segment ends early at End.
qint64 vekpiccache_ClampRead(qint64 Position, qint64 Count, qint64 End) {
    // End 0 means no limit. With End 700, a read of 100 bytes at position 680 gets 20, and one at
    // 700 or beyond gets 0.
    if (End == 0) return Count;
    return std::max<qint64>(0, std::min(Count, End - Position));
}

} // namespace

qint64 TvekMemoryStream::Seek(qint64 Offset, TSeekOrigin Origin) {
    // Answers the usual size query with the apparent end and leaves the position where it was;
    // other seeks go to the real stream.
    if (FSz != 0 && Offset == 0 && Origin == soEnd) return FSz;
    return TMemoryStream::Seek(Offset, Origin);
}

qint64 TvekMemoryStream::Size() {
    return FSz != 0 ? FSz : TMemoryStream::Size();
}

qint64 TvekMemoryStream::Read(void* Buffer, qint64 Count) {
    return TMemoryStream::Read(Buffer, vekpiccache_ClampRead(FPosition, Count, FSz));
}

qint64 TvekFileStream::Seek(qint64 Offset, TSeekOrigin Origin) {
    if (FSz != 0 && Offset == 0 && Origin == soEnd) return FSz;
    return TFileStream::Seek(Offset, Origin);
}

qint64 TvekFileStream::Read(void* Buffer, qint64 Count) {
    return TFileStream::Read(Buffer, vekpiccache_ClampRead(TFileStream::Seek(0, soCurrent), Count, FSz));
}

// -------------------------------------------------------------------------------------- TvekPictureCache

TvekPictureCache::TvekPictureCache() = default;

// Destroying the members alone would close the segments but leave their temporary files on disk.
TvekPictureCache::~TvekPictureCache() {
    Clear();
}

void TvekPictureCache::Clear() {
    while (!FCacheStreamList.empty()) {
        // The stream closes its file before the file is deleted.
        FCacheStreamList.erase(FCacheStreamList.begin());
        if (FUseFileCache && !FTempFile.isEmpty()) {
            std::remove(FTempFile.first().toUtf8().constData());
            FTempFile.removeFirst();
        }
    }
    FTempFile.clear();
    FItems.Clear();
}

void TvekPictureCache::SetUseFileCache(bool Value) {
    // Clear pairs the first path with the first segment, so memory and file segments must not mix
    // in one cache.
    if (FCacheStreamList.empty()) FUseFileCache = Value;
}

void TvekPictureCache::SetSegmentLimit(qint64 Value) {
    if (FCacheStreamList.empty()) FSegmentLimit = std::clamp<qint64>(Value, 1, vekPictureSegmentLimit);
}

void TvekPictureCache::AddSegment() {
    std::unique_ptr<TStream> Segment;
    if (FUseFileCache) {
        const QString Path = GetTempFile();
        try {
            Segment = std::make_unique<TvekFileStream>(Path, fmOpenReadWrite);
        } catch (...) {
            std::remove(Path.toUtf8().constData());
            throw;
        }
        // The path is listed only once its file is open, which keeps the list in step with the
        // segments when opening fails.
        FTempFile.append(Path);
    } else {
        Segment = std::make_unique<TvekMemoryStream>();
    }
    FCacheStreamList.push_back(std::move(Segment));
}

TvekCacheItem* TvekPictureCache::Add() {
    // The limit is tested before an image is written, not after: with a limit of 100, a segment of
    // 90 bytes still takes an image of 50 and ends at 140, and the next image opens a new segment.
    // Offsets therefore stay below the limit.
    if (FCacheStreamList.empty() || FCacheStreamList.back()->Size() >= FSegmentLimit) AddSegment();
    TStream* Segment = FCacheStreamList.back().get();
    TvekCacheItem* Item = FItems.Add();
    Item->Segment = qint32(FCacheStreamList.size() - 1);
    Item->Offset = qint32(Segment->Size());
    Segment->SetPosition(Item->Offset);
    return Item;
}

void TvekPictureCache::AppendBytes(const QByteArray& Bytes) {
    // Stands outside the try block: if no segment can be created, Add throws before it makes a
    // record, and there is nothing to take back.
    TvekCacheItem* Item = Add();
    TStream* Segment = FCacheStreamList[size_t(Item->Segment)].get();
    try {
        Segment->WriteBuffer(Bytes);
    } catch (...) {
        // A half-written image would shift every later one; take it back whole.
        try {
            Segment->SetSize(Item->Offset);
        } catch (...) {
        }
        FItems.DeleteLast();
        throw;
    }
}

int TvekPictureCache::AddPicture(const TBitmap* Picture) {
    if (!Picture || Picture->IsEmpty()) return 0;
    TMemoryStream Encoded;
    Picture->SaveToStream(&Encoded);
    AppendBytes(Encoded.Bytes());
    // The new record is the last one, so the count is its number from 1.
    return FItems.Count();
}

// With records at 0, 300 and 700 in a last segment of 1000 bytes, the sizes are 300, 400 and 300.
qint64 TvekPictureCache::ImageSize(int Index) {
    const TvekCacheItem* Item = FItems.Get(Index);
    if (Index + 1 < FItems.Count()) {
        const TvekCacheItem* Next = FItems.Get(Index + 1);
        if (Next->Segment == Item->Segment) return qint64(Next->Offset) - Item->Offset;
    }
    TStream* Segment = FCacheStreamList[size_t(Item->Segment)].get();
    // A leftover end mark would be reported in place of the segment's real size.
    SetSegmentEnd(Segment, 0);
    return Segment->Size() - Item->Offset;
}

void TvekPictureCache::SetSegmentEnd(TStream* Segment, qint64 Value) {
    if (auto* M = dynamic_cast<TvekMemoryStream*>(Segment))
        M->FSz = Value;
    else if (auto* F = dynamic_cast<TvekFileStream*>(Segment))
        F->FSz = Value;
}

void TvekPictureCache::GetPicture(int ImageIndex, TBitmap* Picture) {
    if (!Picture) return;
    if (ImageIndex < 1 || ImageIndex > FItems.Count()) {
        Picture->Clear();
        return;
    }
    if (FCacheStreamList.empty()) return;
    const int Index = ImageIndex - 1;
    const TvekCacheItem* Item = FItems.Get(Index);
    const qint64 Size = ImageSize(Index);
    TStream* Segment = FCacheStreamList[size_t(Item->Segment)].get();
    Segment->SetPosition(Item->Offset);
    // An empty image would make the apparent end 0, that is "no end": nothing to read then.
    if (Size <= 0) {
        Picture->Clear();
        return;
    }
    // The mark is a position in the segment, not a length: offset 300 and size 400 give 700.
    SetSegmentEnd(Segment, Item->Offset + Size);
    try {
        Picture->LoadFromStream(Segment);
    } catch (...) {
        // The mark must go on failure too, or later reads beyond it would return nothing and Add
        // could take it for the segment's size.
        SetSegmentEnd(Segment, 0);
        throw;
    }
    SetSegmentEnd(Segment, 0);
}

QByteArray TvekPictureCache::PictureBytes(int ImageIndex) {
    if (ImageIndex < 1 || ImageIndex > FItems.Count() || FCacheStreamList.empty()) return QByteArray();
    const TvekCacheItem* Item = FItems.Get(ImageIndex - 1);
    const qint64 Size = ImageSize(ImageIndex - 1);
    if (Size <= 0) return QByteArray();
    TStream* Segment = FCacheStreamList[size_t(Item->Segment)].get();
    Segment->SetPosition(Item->Offset);
    QByteArray Result(qsizetype(Size), '\0');
    Segment->ReadBuffer(Result.data(), Size);
    return Result;
}

void TvekPictureCache::SaveToXML(TvekXMLItem* Item) {
    Item->Clear();
    // Numbers are not written; the order of the items carries them, so an empty image still gets
    // its item.
    for (int I = 0; I < FItems.Count(); ++I) {
        const QByteArray Bytes = PictureBytes(I + 1);
        Item->Add(QStringLiteral("item"))
            ->SetProp(QStringLiteral("stream"), QString::fromLatin1(Bytes.toHex().toUpper()));
    }
}

namespace {

int vekpiccache_HexDigit(QChar C) {
    const char16_t U = C.unicode();
    if (U >= u'0' && U <= u'9') return U - u'0';
    if (U >= u'A' && U <= u'F') return U - u'A' + 10;
    if (U >= u'a' && U <= u'f') return U - u'a' + 10;
    return -1;
}

// Length div 2 bytes from pairs of hex digits; an odd last digit is ignored.
QByteArray vekpiccache_DecodeHex(const QString& Text, int ImageNumber) {
    const qsizetype Count = Text.size() / 2;
    QByteArray Result(Count, '\0');
    for (qsizetype I = 0; I < Count; ++I) {
        const int Hi = vekpiccache_HexDigit(Text[2 * I]);
        const int Lo = vekpiccache_HexDigit(Text[2 * I + 1]);
        if (Hi < 0 || Lo < 0)
            throw EConvertError(
                QStringLiteral("Picture %1 of the picture cache is damaged: \"%2\" at position %3 "
                               "is no hexadecimal byte")
                    .arg(ImageNumber)
                    .arg(Text.mid(2 * I, 2))
                    .arg(2 * I + 1));
        // The first digit is the high half: "4F" gives 4 and 15, hence 4 * 16 + 15 = 79.
        Result[I] = char((Hi << 4) | Lo);
    }
    return Result;
}

} // namespace

void TvekPictureCache::LoadFromXML(TvekXMLItem* Item) {
    // The old images go before anything is decoded, so a failed load does not bring them back.
    // Storage mode and segment limit survive, and the loaded images are divided into segments by
    // them.
    Clear();
    try {
        for (int I = 0; I < Item->Count(); ++I)
            AppendBytes(vekpiccache_DecodeHex(Item->Items(I)->Prop(QStringLiteral("stream")), I + 1));
    } catch (...) {
        // Half a cache would give later pictures the wrong images.
        Clear();
        throw;
    }
}

} // namespace vekora
