#pragma once
// What the filters that write one document share: choosing the output (the caller's stream or the
// filter's own file) and finishing it. The filter's own file is written as it goes to a temporary file
// beside it, renamed over the old one at the end, so an export that fails leaves no half document and a
// long one does not hold its document in memory.

#include "core/report/vekServices.h"
#include "export/vekExportMatrix.h"
#include "rtl/OutputFiles.h"
#include "rtl/Streams.h"
#include <QtCore/QString>
#include <functional>
#include <memory>

namespace vekora {

// A new file written through a buffer to a temporary beside it (TSafeFileStream) that takes the file's
// place at Commit; destroyed without Commit it leaves nothing.
class TvekExportFileStream : public TStream {
    VEK_CLASS(TvekExportFileStream, TStream)
public:
    // Raises EFOpenError as ResolveOutputFile does.
    explicit TvekExportFileStream(const QString& FileName);
    ~TvekExportFileStream() override;

    qint64 Read(void* Buffer, qint64 Count) override;
    qint64 Write(const void* Buffer, qint64 Count) override;
    qint64 Seek(qint64 Offset, TSeekOrigin Origin) override;
    qint64 Size() override;
    void SetSize(qint64 NewSize) override;
    // Raises EWriteError naming the file when it cannot take the old file's place.
    void Commit();

private:
    void Flush();

    std::unique_ptr<TSafeFileStream> FFile;
    QByteArray FBuffer;
};

class TvekExportOutput {
public:
    TvekExportOutput();
    ~TvekExportOutput();

    // Makes up the file name of a slave export (the temporary folder and the report's file name, or a
    // new temporary file, with the extension DefaultExt), puts DefaultPath before a bare file name, and
    // opens the output. False when there is neither a file name nor a stream; raises EFOpenError naming
    // the file when it cannot be written (ResolveOutputFile).
    bool Open(TvekCustomExportFilter* Filter, const QString& DefaultExt);
    // The stream to write to; valid between Open and Close.
    TStream* Stream() const { return FStream; }
    // Writes the filter's own file (nothing for the caller's stream, nor after the run failed) and ends
    // the output.
    void Close(TvekCustomExportFilter* Filter);
    // Ends the output without writing the file.
    void Discard();

private:
    std::unique_ptr<TvekExportFileStream> FOwn;
    TStream* FStream = nullptr;
};

// The filters that lay each page into a grid of their own and write it as text (plain text, CSV): the
// output, the grid set up by vekSetupTextGrid, and opening the file afterwards when asked.
class TvekTextGridExport : public TvekCustomExportFilter {
    VEK_CLASS(TvekTextGridExport, TvekCustomExportFilter)
public:
    ~TvekTextGridExport() override;
    bool Start() override;
    void StartPage(TvekComponent* Page, int Index) override;
    void ExportObject(TvekComponent* Obj) override;
    void FinishPage(TvekComponent* Page, int Index) override;
    void Finish() override;

    bool OEMCodepage = false;
    bool OpenAfterExport = false;

protected:
    explicit TvekTextGridExport(TComponent* AOwner);
    // Lays out the page's grid and writes it.
    virtual void ExportPage(TStream* Stream) = 0;

    std::unique_ptr<TvekIEMatrix> FMatrix;
    TvekComponent* FPage = nullptr;

private:
    TvekExportOutput FOutput;
};

// The file name with its extension (the text after the last dot of its name) replaced by Ext, which
// holds its own dot; Ext is appended to a name without extension.
QString vekChangeFileExt(const QString& FileName, const QString& Ext);

// The file of a slave export: the report's file name (without folder) in the temporary folder, or a new
// temporary file when the report has none, with the extension DefaultExt.
QString vekSlaveExportFileName(const TvekCustomExportFilter* Filter, const QString& DefaultExt);

// The output and grid of a filter that stacks all pages into one grid and writes one document: opens
// the output as TvekExportOutput::Open does (raising as it does) and makes the grid; nil without a file
// name or stream.
std::unique_ptr<TvekIEMatrix> vekOpenDocumentGrid(TvekCustomExportFilter* Filter, TvekExportOutput& Output,
                                                  const QString& DefaultExt);
// Lays the grid out, writes the document through Write and ends the output, then frees the grid. An
// error goes through the report's silent mode and leaves no file; false then, and also without writing
// anything when the run failed before.
bool vekWriteDocumentGrid(TvekCustomExportFilter* Filter, TvekExportOutput& Output,
                          std::unique_ptr<TvekIEMatrix>& Grid, const std::function<void(TStream*)>& Write);

// A scratch file for reading and writing in the temporary folder, without a name once open, so nothing
// is left behind however the program ends. Raises EFOpenError when it cannot be made.
std::unique_ptr<TFileStream> vekOpenScratchFile();
// Gives the disk blocks of a scratch file from Released up to To back to the file system, once the
// bytes there are read for the last time; the file keeps its size. Only whole blocks go, and only in
// steps worth a call; Released moves to where the freed part ends. Where the file system cannot, the
// blocks stay: the bytes were read already, so nothing is lost.
void vekReleaseScratch(TFileStream* File, qint64& Released, qint64 To, bool Last = false);

// Reports an error met while writing by the report's silent mode: an error box, the report's error
// list, or raised again.
void vekExportReportError(TvekCustomExportFilter* Filter, const QString& Message);
// Whether the UTF-16 unit at I may stand in an XML or HTML document: not U+FFFE or U+FFFF, and no half
// of a surrogate pair without its other half.
bool vekIsDocumentUnit(const QString& S, qsizetype I);

// The grid set up for the text-like exports (plain text and CSV): laid out in lines of plain text, no
// pictures, no background, doubled frame lines removed.
void vekSetupTextGrid(TvekIEMatrix& Grid, bool ExportNotPrintable);

} // namespace vekora
