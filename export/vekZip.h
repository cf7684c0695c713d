#pragma once
// A small ZIP writer: files on disk packed into one archive (version 2.0 entries, no encryption, data
// descriptors, extra fields, comments or ZIP64 records). Files longer than 128 bytes are deflated (or
// were deflated as they were written), shorter ones stored; the target is written strictly forward, so
// any output stream will do.

#include "rtl/Object.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <memory>

namespace vekora {

class TvekZipArchive : public TObject {
    VEK_CLASS(TvekZipArchive, TObject)
public:
    TvekZipArchive();
    ~TvekZipArchive() override;

    // Lists an existing regular file for packing (a path listed twice is packed twice); the first file
    // listed sets the root folder when none is set. A missing file adds the line
    // "File <path> not found!" to Errors instead.
    void AddFile(const QString& FileName);
    // Lists the files of a folder and, recursively, of its subfolders, each folder's names in sorted
    // order. Only names that contain a dot are taken ("*.*"): a file or folder named without one is left
    // for the caller to add by itself. Symbolic links to folders are not followed. A missing folder adds
    // nothing.
    void AddDir(const QString& DirName);
    // The file FileName, listed by AddFile or AddDir, holds raw deflate data already (as
    // TvekRawDeflateStream writes it) of Size bytes whose CRC-32 is Crc: it is packed as it stands.
    void SetPrepacked(const QString& FileName, quint32 Crc, qint64 Size);
    int GetCount() const { return FFileList->Count(); }
    // Empties the file and error lists and clears the root folder.
    void Clear();
    // Writes the archive at the stream's current position; offsets in it are positions in Stream. Every
    // listed file is read now: one that cannot be read raises EFOpenError or EReadError, leaving a
    // partial archive. An archive beyond 4 GiB or 65,535 entries raises EWriteError before anything
    // of the entry that does not fit is written.
    void SaveToStream(TStream* Stream);
    // The same into a file, which is replaced only when the archive is complete.
    void SaveToFile(const QString& FileName);

    TStringList* Errors() const { return FErrors.get(); }
    TStringList* FileList() const { return FFileList.get(); }
    // Removed from the front of each path (its first occurrence) to make the entry name.
    QString RootFolder;
    // Called after each entry has been written.
    TNotifyEvent OnProgress;

private:
    struct TPrepacked {
        quint32 Crc;
        qint64 Size;
    };

    std::unique_ptr<TStringList> FErrors;
    std::unique_ptr<TStringList> FFileList;
    QHash<QString, TPrepacked> FPrepacked;
};

// The MS-DOS time and date of a local time, limited to the years the format holds (1980 to 2107);
// seconds are kept in steps of two.
struct TvekZipDosTime {
    quint16 Time = 0;
    quint16 Date = 0;
};
TvekZipDosTime vekZipDosDateTime(const QDateTime& Time);

} // namespace vekora
