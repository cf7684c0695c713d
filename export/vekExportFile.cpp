/*
 * Carries an export from choosing its output to putting the finished file in place.
 * TvekExportOutput writes either to the caller's stream or to its own TvekExportFileStream, which
 * gathers small writes and replaces the target only at Commit. TvekTextGridExport uses it with a
 * grid cleared for every page, while vekOpenDocumentGrid and vekWriteDocumentGrid use it with one
 * grid for the whole document. In both cases the output is opened first, written to, and then
 * ended by Close or Discard.
 */
#include "export/vekExportFile.h"

#include "core/platform/vekFMX.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "rtl/OutputFiles.h"
#include "rtl/SysUtils.h"
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <fcntl.h>

namespace vekora {

QString vekChangeFileExt(const QString& FileName, const QString& Ext) {
    const QString Suffix = QFileInfo(FileName).suffix();
    return (Suffix.isEmpty() ? FileName : FileName.left(FileName.size() - Suffix.size() - 1)) + Ext;
}

QString vekSlaveExportFileName(const TvekCustomExportFilter* Filter, const QString& DefaultExt) {
    const QString ReportFile = Filter->Report != nullptr ? Filter->Report->FileName() : QString();
    if (!ReportFile.isEmpty())
        return vekChangeFileExt(GetTemporaryFolder() + QFileInfo(ReportFile).fileName(), DefaultExt);
    return vekChangeFileExt(GetTempFile(), DefaultExt);
}

namespace {
// The writers hand over a row or a tag at a time.
constexpr qint64 kExportBufferSize = 1 << 16;
} // namespace

TvekExportFileStream::TvekExportFileStream(const QString& FileName)
    : FFile(std::make_unique<TSafeFileStream>(FileName)) {}

// The buffer is not flushed: bytes not committed are meant to vanish with the temporary file.
TvekExportFileStream::~TvekExportFileStream() = default;

void TvekExportFileStream::Flush() {
    if (FBuffer.isEmpty()) return;
    FFile->WriteBuffer(FBuffer);
    // Cleared only once the write has returned, so a write that raises does not lose the buffered
    // bytes.
    FBuffer.clear();
}

qint64 TvekExportFileStream::Read(void* Buffer, qint64 Count) {
    Flush();
    return FFile->Read(Buffer, Count);
}

qint64 TvekExportFileStream::Write(const void* Buffer, qint64 Count) {
    if (Count <= 0) return 0;
    // With 65,000 bytes waiting, 1,000 more would pass the limit of 65,536, so the 65,000 go out
    // first. A block too large for the buffer also gets here with older bytes flushed, which keeps
    // the bytes in order when it is written directly.
    if (FBuffer.size() + Count > kExportBufferSize) Flush();
    if (Count >= kExportBufferSize)
        FFile->WriteBuffer(Buffer, Count);
    else
        FBuffer.append(static_cast<const char*>(Buffer), Count);
    return Count;
}

qint64 TvekExportFileStream::Seek(qint64 Offset, TSeekOrigin Origin) {
    // Asking for the position does not empty the buffer: with 100,000 bytes in the file and 500
    // waiting, the answer is 100,500. A real move must flush first, or the waiting bytes would
    // land at the new place.
    if (Offset == 0 && Origin == soCurrent) return FFile->Seek(0, soCurrent) + FBuffer.size();
    Flush();
    return FFile->Seek(Offset, Origin);
}

qint64 TvekExportFileStream::Size() {
    Flush();
    return FFile->Size();
}

void TvekExportFileStream::SetSize(qint64 NewSize) {
    Flush();
    FFile->SetSize(NewSize);
}

void TvekExportFileStream::Commit() {
    Flush();
    FFile->Commit();
}

TvekExportOutput::TvekExportOutput() = default;

TvekExportOutput::~TvekExportOutput() = default;

bool TvekExportOutput::Open(TvekCustomExportFilter* Filter, const QString& DefaultExt) {
    // Ends whatever an earlier run left open; a file not committed then disappears.
    FOwn.reset();
    FStream = nullptr;
    if (Filter->SlaveExport) Filter->FileName = vekSlaveExportFileName(Filter, DefaultExt);
    // The caller's stream wins over a file name. FOwn stays empty, so Close commits nothing and
    // the stream remains the caller's.
    if (Filter->Stream != nullptr) {
        FStream = Filter->Stream;
        return true;
    }
    if (Filter->FileName.isEmpty()) return false;
    // The joined path is stored in the filter because Close lists it and Finish opens it. It now
    // holds a slash, so a second run does not add the folder again.
    if (!Filter->FileName.contains(u'/') && !Filter->DefaultPath.isEmpty())
        Filter->FileName = Filter->DefaultPath + u'/' + Filter->FileName;
    // Refused before any work, with the file and the reason named: a missing folder, a folder, a
    // device, a FIFO, a read-only file.
    FOwn = std::make_unique<TvekExportFileStream>(Filter->FileName);
    FStream = FOwn.get();
    return true;
}

void TvekExportOutput::Close(TvekCustomExportFilter* Filter) {
    // An export that an error ended replaces nothing.
    if (FOwn && !Filter->Failed) {
        try {
            FOwn->Commit();
        } catch (...) {
            Discard();
            throw;
        }
        // The name is listed only after Commit has succeeded, so a file that could not be put in
        // place is not reported as written.
        if (Filter->Files() != nullptr) Filter->Files()->Add(Filter->FileName);
    }
    Discard();
}

void TvekExportOutput::Discard() {
    FOwn.reset();
    FStream = nullptr;
}

TvekTextGridExport::TvekTextGridExport(TComponent* AOwner) : TvekCustomExportFilter(AOwner) {}

TvekTextGridExport::~TvekTextGridExport() = default;

bool TvekTextGridExport::Start() {
    // The output comes first, so a run that cannot write ends before a grid is made.
    if (!FOutput.Open(this, DefaultExt)) return false;
    FMatrix = std::make_unique<TvekIEMatrix>(
        UseFileCache, Report != nullptr ? Report->EngineOptions()->TempDir : QString());
    vekSetupTextGrid(*FMatrix, ExportNotPrintable);
    FMatrix->ErrorReport = Report;
    return true;
}

void TvekTextGridExport::StartPage(TvekComponent*, int) {
    // Every page starts with an empty grid, so ExportPage sees the objects of its own page only.
    FMatrix->Clear();
}

void TvekTextGridExport::ExportObject(TvekComponent* Obj) {
    if (auto* View = dynamic_cast<TvekView*>(Obj)) FMatrix->AddObject(View);
}

void TvekTextGridExport::FinishPage(TvekComponent* Page, int) {
    FPage = Page;
    ExportPage(FOutput.Stream());
}

void TvekTextGridExport::Finish() {
    FMatrix.reset();
    FOutput.Close(this);
    // This has to follow Close, since the new file takes its place only there. With a caller's
    // stream there is no file to open.
    if (OpenAfterExport && Stream == nullptr) ShellExecute(FileName);
}

std::unique_ptr<TvekIEMatrix> vekOpenDocumentGrid(TvekCustomExportFilter* Filter, TvekExportOutput& Output,
                                                  const QString& DefaultExt) {
    if (!Output.Open(Filter, DefaultExt)) return nullptr;
    TvekReport* Report = Filter->Report;
    auto Grid = std::make_unique<TvekIEMatrix>(
        Filter->UseFileCache, Report != nullptr ? Report->EngineOptions()->TempDir : QString());
    Grid->ErrorReport = Report;
    return Grid;
}

bool vekWriteDocumentGrid(TvekCustomExportFilter* Filter, TvekExportOutput& Output,
                          std::unique_ptr<TvekIEMatrix>& Grid, const std::function<void(TStream*)>& Write) {
    if (Filter->Failed) {
        Output.Discard();
        Grid.reset();
        return false;
    }
    // Close is inside the block too, so a file that cannot be put in place is reported like an
    // error in the layout or the writing.
    try {
        Grid->Prepare();
        Write(Output.Stream());
        Output.Close(Filter);
    } catch (const Exception& E) {
        // Output and grid are released before the report, because reporting may raise again.
        Output.Discard();
        Grid.reset();
        vekExportReportError(Filter, E.Message());
        return false;
    }
    Grid.reset();
    return true;
}

std::unique_ptr<TFileStream> vekOpenScratchFile() {
    const QString Name = GetTempFile();
    std::unique_ptr<TFileStream> File;
    try {
        File = std::make_unique<TFileStream>(Name, fmOpenReadWrite);
    } catch (...) {
        QFile::remove(Name);
        throw;
    }
    // On Unix-like systems an open file stays usable after its name is removed, and its space is
    // freed when the handle closes.
    QFile::remove(Name);
    return File;
}

void vekReleaseScratch(TFileStream* File, qint64& Released, qint64 To, bool Last) {
    // Whole blocks of the usual size, a megabyte at least at a time but for the last step.
    constexpr qint64 Block = 4096, Step = qint64(1) << 20;
    // Rounded down to a whole block: 10,000 becomes 8,192. The rest waits for a later call.
    To = To / Block * Block;
    if (To <= Released || (!Last && To - Released < Step)) return;
#ifdef FALLOC_FL_PUNCH_HOLE
    ::fallocate(File->Handle(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, Released, To - Released);
#endif
    // Moves on whether or not the system freed the blocks, so the same range is not tried again.
    Released = To;
}

bool vekIsDocumentUnit(const QString& S, qsizetype I) {
    const QChar C = S.at(I);
    if (C.unicode() == 0xFFFE || C.unicode() == 0xFFFF) return false;
    if (C.isHighSurrogate()) return I + 1 < S.size() && S.at(I + 1).isLowSurrogate();
    if (C.isLowSurrogate()) return I > 0 && S.at(I - 1).isHighSurrogate();
    return true;
}

void vekExportReportError(TvekCustomExportFilter* Filter, const QString& Message) {
    TvekReport* Report = Filter->Report;
    // Without a report there is no mode to ask and no error list, so the message box mode is used.
    const TvekSilentMode Mode = Report != nullptr ? Report->EngineOptions()->NewSilentMode : simMessageBoxes;
    if (Mode == simSilent && Report != nullptr)
        Report->Errors()->Add(Message);
    else
        vekCommonErrorHandler(Mode, Message);
}

void vekSetupTextGrid(TvekIEMatrix& Grid, bool ExportNotPrintable) {
    Grid.Background = false;
    Grid.BackImage = false;
    Grid.Printable = ExportNotPrintable;
    Grid.RichText = true;
    Grid.PlainRich = true;
    Grid.FillArea = false;
    Grid.CropFillArea = true;
    Grid.Inaccuracy = 0.5;
    Grid.DeleteHTMLTags = true;
    Grid.Images = false;
    Grid.Wrap = true;
    Grid.ShowProgress = false;
    Grid.OptFrames = true;
}

} // namespace vekora
