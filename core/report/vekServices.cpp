/*
 * Supplies the base behaviour of the report's replaceable services: engine, outline, prepared
 * pages, compressor, crypter, preview, designer, export filters and wizards. Most operations here
 * just throw through one shared helper, so a working service has to bring its own version of them.
 * The real code looks after what surrounds those operations: the global factory slots, the stream
 * a compressor or crypter works on, the registry of export filters and the links back to the
 * report. Constructors and destructors carry much of that, so object lifetime matters. An export
 * filter also notes its choices for one report and later drops the untouched ones when a different
 * report arrives.
 */
#include "core/report/vekServices.h"

#include "core/designer/vekDsgnIntf.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "rtl/SysUtils.h"
#include <QtCore/QFile>

namespace vekora {

namespace {
// Being noreturn lets stubs with a result type end here without a return statement. The message
// holds just the label passed in, not the class: "GetCount" gives "Abstract error: GetCount" for
// both the outline and the prepared pages, and the two ShowBand overloads also read alike. Telling
// them apart takes a call stack.
[[noreturn]] void vekServiceAbstract(const char* Operation) {
    throw EAbstractError(QStringLiteral("Abstract error: %1").arg(QLatin1String(Operation)));
}
} // namespace

// Global slots that each hold one current factory. Constructing a compressor or a crypter
// overwrites the matching slot as a side effect, so their contents depend on which objects have
// been built.
TvekCompressorFactory CompressorClass;
TvekDesignerFactory DesignerFormClass;
TvekCrypterFactory CrypterClass;

TvekReportServiceFactories& vekReportServices() {
    // A function-local static is built on the first call, so code running during static
    // initialisation elsewhere can already use it. Callers get a reference to the one shared
    // object, and a change made through it is seen by everyone.
    static TvekReportServiceFactories Factories;
    return Factories;
}

// --- engine -------------------------------------------------------------------------------------------

TvekCustomEngine::TvekCustomEngine(TvekReport* AReport)
    : NotifyList(std::make_unique<TList>()), Report(AReport) {}
TvekCustomEngine::~TvekCustomEngine() = default;

void TvekCustomEngine::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekCustomEngine;
    P.Prop("CurColumn", &C::CurColumn, &C::CurColumn);
    P.Prop("CurVColumn", &C::CurVColumn, &C::CurVColumn);
    P.Prop("CurX", &C::CurX, &C::CurX);
    P.Prop("CurY", &C::CurY, &C::CurY);
    // Registered with a getter alone, because the value is worked out from the report's engine
    // options and has no field here to write to.
    P.Prop("DoublePass", &C::DoublePass);
    P.Prop("FinalPass", &C::FinalPass, &C::FinalPass);
    // Reading goes through GetPageHeight while writing stores straight into the PageHeight field,
    // so the value read back is whatever the getter makes of it.
    P.Prop("PageHeight", &C::GetPageHeight, &C::PageHeight);
    P.Prop("PageWidth", &C::PageWidth, &C::PageWidth);
    P.Prop("StartDate", &C::StartDate, &C::StartDate).Type("TDateTime");
    P.Prop("StartTime", &C::StartTime, &C::StartTime).Type("TDateTime");
    P.Prop("TotalPages", &C::TotalPages, &C::TotalPages);
    P.Prop("SecondScriptCall", &C::SecondScriptCall, &C::SecondScriptCall);
}

bool TvekCustomEngine::DoublePass() const {
    // An engine without a report counts as single pass. The null test has to come first, since the
    // options are reached through the report.
    return Report != nullptr && Report->EngineOptions()->DoublePass;
}

// From here on, the operations with no shared behaviour throw instead of quietly doing nothing, so
// an operation left out of a concrete engine shows up on its first call.
void TvekCustomEngine::EndPage() {
    vekServiceAbstract("EndPage");
}
void TvekCustomEngine::NewColumn() {
    vekServiceAbstract("NewColumn");
}
void TvekCustomEngine::NewPage() {
    vekServiceAbstract("NewPage");
}
void TvekCustomEngine::ShowBand(TvekComponent*) {
    vekServiceAbstract("ShowBand");
}
void TvekCustomEngine::ShowBand(TClass) {
    vekServiceAbstract("ShowBand");
}
double TvekCustomEngine::HeaderHeight() {
    vekServiceAbstract("HeaderHeight");
}
double TvekCustomEngine::FooterHeight() {
    vekServiceAbstract("FooterHeight");
}
double TvekCustomEngine::FreeSpace() {
    vekServiceAbstract("FreeSpace");
}
Variant TvekCustomEngine::GetAggregateValue(const QString&, const QString&, TvekComponent*, int) {
    vekServiceAbstract("GetAggregateValue");
}
bool TvekCustomEngine::Run() {
    vekServiceAbstract("Run");
}

void TvekCustomEngine::ShowBandByName(const QString& BandName) {
    // Both arms of the conditional give an object pointer, so this picks the component overload of
    // ShowBand and not the TClass one. The lookup result is passed on untested, and without a
    // report ShowBand receives null.
    ShowBand(Report != nullptr ? Report->FindObject(BandName) : nullptr);
}

void TvekCustomEngine::StopReport() {
    // Stopping is a request: it sets the report's terminated state and returns to the caller,
    // without unwinding anything here. With no report it does nothing.
    if (Report != nullptr) Report->SetTerminated(true);
}

// --- outline and prepared pages -----------------------------------------------------------------------

int TvekCustomOutline::GetCount() {
    vekServiceAbstract("GetCount");
}
void TvekCustomOutline::AddItem(const QString&, int) {
    vekServiceAbstract("AddItem");
}
void TvekCustomOutline::LevelDown(int) {
    vekServiceAbstract("LevelDown");
}
void TvekCustomOutline::LevelRoot() {
    vekServiceAbstract("LevelRoot");
}
void TvekCustomOutline::LevelUp() {
    vekServiceAbstract("LevelUp");
}
void TvekCustomOutline::GetItem(int, QString&, int&, int&) {
    vekServiceAbstract("GetItem");
}
void TvekCustomOutline::ShiftItems(TvekXMLItem*, int, int) {
    vekServiceAbstract("ShiftItems");
}
TvekXMLItem* TvekCustomOutline::GetCurPosition() {
    vekServiceAbstract("GetCurPosition");
}
TvekCustomEngine* TvekCustomOutline::Engine() const {
    // The outline stores no engine of its own but asks the prepared pages each time, so it follows
    // a change of engine there. Callers must expect null while no pages are attached.
    return PreviewPages != nullptr ? PreviewPages->Engine : nullptr;
}

TvekCustomPreviewPages::~TvekCustomPreviewPages() = default;
int TvekCustomPreviewPages::GetCount() {
    vekServiceAbstract("GetCount");
}
TvekReportPage* TvekCustomPreviewPages::GetPage(int) {
    vekServiceAbstract("GetPage");
}
QPoint TvekCustomPreviewPages::GetPageSize(int) {
    vekServiceAbstract("GetPageSize");
}
void TvekCustomPreviewPages::Clear() {
    vekServiceAbstract("Clear");
}
void TvekCustomPreviewPages::Initialize() {
    vekServiceAbstract("Initialize");
}
void TvekCustomPreviewPages::AddObject(TvekComponent*) {
    vekServiceAbstract("AddObject");
}
void TvekCustomPreviewPages::AddPage(TvekReportPage*) {
    vekServiceAbstract("AddPage");
}
void TvekCustomPreviewPages::AddSourcePage(TvekReportPage*) {
    vekServiceAbstract("AddSourcePage");
}
void TvekCustomPreviewPages::AddToSourcePage(TvekComponent*) {
    vekServiceAbstract("AddToSourcePage");
}
void TvekCustomPreviewPages::BeginPass() {
    vekServiceAbstract("BeginPass");
}
void TvekCustomPreviewPages::ClearFirstPassPages() {
    vekServiceAbstract("ClearFirstPassPages");
}
void TvekCustomPreviewPages::CutObjects(int) {
    vekServiceAbstract("CutObjects");
}
void TvekCustomPreviewPages::Finish() {
    vekServiceAbstract("Finish");
}
void TvekCustomPreviewPages::IncLogicalPageNumber() {
    vekServiceAbstract("IncLogicalPageNumber");
}
void TvekCustomPreviewPages::ResetLogicalPageNumber() {
    vekServiceAbstract("ResetLogicalPageNumber");
}
void TvekCustomPreviewPages::PasteObjects(double, double) {
    vekServiceAbstract("PasteObjects");
}
void TvekCustomPreviewPages::ShiftAnchors(int, int, int) {
    vekServiceAbstract("ShiftAnchors");
}
void TvekCustomPreviewPages::AddPicture(TvekPictureView*) {
    vekServiceAbstract("AddPicture");
}
bool TvekCustomPreviewPages::BandExists(TvekBand*) {
    vekServiceAbstract("BandExists");
}
int TvekCustomPreviewPages::GetCurPosition() {
    vekServiceAbstract("GetCurPosition");
}
int TvekCustomPreviewPages::GetAnchorCurPosition() {
    vekServiceAbstract("GetAnchorCurPosition");
}
double TvekCustomPreviewPages::GetLastY(double) {
    vekServiceAbstract("GetLastY");
}
int TvekCustomPreviewPages::GetLogicalPageNo() {
    vekServiceAbstract("GetLogicalPageNo");
}
int TvekCustomPreviewPages::GetLogicalTotalPages() {
    vekServiceAbstract("GetLogicalTotalPages");
}
void TvekCustomPreviewPages::AddEmptyPage(int) {
    vekServiceAbstract("AddEmptyPage");
}
void TvekCustomPreviewPages::DeletePage(int) {
    vekServiceAbstract("DeletePage");
}
void TvekCustomPreviewPages::ModifyPage(int, TvekReportPage*) {
    vekServiceAbstract("ModifyPage");
}
void TvekCustomPreviewPages::DrawPage(int, TCanvas*, double, double, double, double, const QRectF&) {
    vekServiceAbstract("DrawPage");
}
void TvekCustomPreviewPages::ObjectOver(int, int, int, TMouseButton, TShiftState, double, double, double,
                                        bool, TCursor&, bool) {
    vekServiceAbstract("ObjectOver");
}
void TvekCustomPreviewPages::AddFrom(TvekReport*) {
    vekServiceAbstract("AddFrom");
}
void TvekCustomPreviewPages::LoadFromStream(TStream*, bool) {
    vekServiceAbstract("LoadFromStream");
}
void TvekCustomPreviewPages::SaveToStream(TStream*) {
    vekServiceAbstract("SaveToStream");
}
bool TvekCustomPreviewPages::LoadFromFile(const QString&, bool) {
    vekServiceAbstract("LoadFromFile");
}
void TvekCustomPreviewPages::SaveToFile(const QString&) {
    vekServiceAbstract("SaveToFile");
}
bool TvekCustomPreviewPages::Print() {
    vekServiceAbstract("Print");
}
bool TvekCustomPreviewPages::Export(TComponent*) {
    vekServiceAbstract("Export");
}

// --- compressor and crypter ---------------------------------------------------------------------------

TvekCustomCompressor::TvekCustomCompressor(TComponent* AOwner, TvekCompressorFactory Factory)
    : TComponent(AOwner), FOldCompressor(CompressorClass) {
    // FOldCompressor was filled in the initialiser list, before this body runs, so the earlier
    // factory is already saved when the slot is overwritten.
    CompressorClass = std::move(Factory);
}

TvekCustomCompressor::~TvekCustomCompressor() {
    // Puts back the factory that was current before this object was built. This works like a
    // stack: if A and then B are constructed, destroying B restores A's factory and destroying A
    // restores the one before it. Compressors therefore need to be destroyed in reverse order of
    // creation.
    CompressorClass = FOldCompressor;
    // The stream must be closed before the file is removed, because Windows refuses to delete a
    // file that is still open. FTempFile is empty when CreateStream chose memory, and then there
    // is nothing to remove.
    Stream.reset();
    if (!FTempFile.isEmpty()) QFile::remove(FTempFile);
}

void TvekCustomCompressor::CreateStream() {
    // Memory is used if any one of three conditions holds: IsVK3File is set, there is no report,
    // or the report has file caching off. So IsVK3File wins even when UseFileCache is on. The
    // order also guards the last test, which dereferences Report.
    if (IsVK3File || Report == nullptr || !Report->EngineOptions()->UseFileCache) {
        Stream = std::make_unique<TMemoryStream>();
        return;
    }
    // The path is stored in the member before the file is opened, so the destructor can still
    // delete the file if opening it throws.
    FTempFile = vekCreateTempFile(Report->EngineOptions()->TempDir);
    Stream = std::make_unique<TFileStream>(FTempFile, fmCreate);
}

bool TvekCustomCompressor::Decompress(TStream*) {
    vekServiceAbstract("Decompress");
}
void TvekCustomCompressor::Compress(TStream*) {
    vekServiceAbstract("Compress");
}

TvekCustomCrypter::TvekCustomCrypter(TComponent* AOwner, TvekCrypterFactory Factory) : TComponent(AOwner) {
    // The most recently constructed crypter decides the factory. Unlike the compressor, the
    // constructor does not save the previous one.
    CrypterClass = std::move(Factory);
}

void TvekCustomCrypter::CreateStream() {
    // Works in memory whatever the report's file cache option says. Calling it again replaces the
    // stream and frees the earlier one with its contents.
    Stream = std::make_unique<TMemoryStream>();
}
bool TvekCustomCrypter::Decrypt(TStream*, const QByteArray&) {
    vekServiceAbstract("Decrypt");
}
void TvekCustomCrypter::Crypt(TStream*, const QByteArray&) {
    vekServiceAbstract("Crypt");
}

// --- preview control ----------------------------------------------------------------------------------

TvekCustomPreview::~TvekCustomPreview() {
    // Clears the report's pointer so it does not outlive this control. The comparison matters when
    // another preview has since been attached to the same report: that link must stay.
    if (Report != nullptr && Report->Preview() == this) Report->SetPreview(nullptr);
}
TCanvas* TvekCustomPreview::GetCanvas() {
    vekServiceAbstract("GetCanvas");
}
void TvekCustomPreview::Init() {
    vekServiceAbstract("Init");
}
void TvekCustomPreview::ShowHint(const QRect&, const QString&) {
    vekServiceAbstract("ShowHint");
}
void TvekCustomPreview::HideHint() {
    vekServiceAbstract("HideHint");
}
void TvekCustomPreview::ClearBackBuffer() {
    vekServiceAbstract("ClearBackBuffer");
}
void TvekCustomPreview::Lock() {
    vekServiceAbstract("Lock");
}
void TvekCustomPreview::Unlock() {
    vekServiceAbstract("Unlock");
}
void TvekCustomPreview::RefreshReport() {
    vekServiceAbstract("RefreshReport");
}
void TvekCustomPreview::InternalOnProgressStart(TvekReport*, TvekProgressType, int) {
    vekServiceAbstract("InternalOnProgressStart");
}
void TvekCustomPreview::InternalOnProgress(TvekReport*, TvekProgressType, int) {
    vekServiceAbstract("InternalOnProgress");
}
void TvekCustomPreview::InternalOnProgressStop(TvekReport*, TvekProgressType, int) {
    vekServiceAbstract("InternalOnProgressStop");
}

// --- designer window ----------------------------------------------------------------------------------

TvekCustomDesigner::TvekCustomDesigner(QWidget* AOwner, TvekReport* AReport, bool APreviewDesigner)
    : TvekForm(AOwner), FReport(AReport), FIsPreviewDesigner(APreviewDesigner),
      FObjects(std::make_unique<TList>()), FSelectedObjects(std::make_unique<TList>()) {}

TvekCustomDesigner::~TvekCustomDesigner() = default;

void TvekCustomDesigner::SetModified(bool Value) {
    FModified = Value;
    // Only a change to true travels on to the report. Passing false clears the designer's own flag
    // and leaves the report marked as modified.
    if (Value && FReport != nullptr) FReport->SetModified(true);
}
TStrings* TvekCustomDesigner::GetCode() {
    vekServiceAbstract("GetCode");
}
void TvekCustomDesigner::FormShow(QObject*) {
    vekServiceAbstract("FormShow");
}
QString TvekCustomDesigner::InsertExpression(const QString&) {
    vekServiceAbstract("InsertExpression");
}
void TvekCustomDesigner::Lock() {
    vekServiceAbstract("Lock");
}
void TvekCustomDesigner::ReloadPages(int) {
    vekServiceAbstract("ReloadPages");
}
void TvekCustomDesigner::ReloadReport() {
    vekServiceAbstract("ReloadReport");
}
void TvekCustomDesigner::UpdateDataTree() {
    vekServiceAbstract("UpdateDataTree");
}
void TvekCustomDesigner::UpdatePage() {
    vekServiceAbstract("UpdatePage");
}
void TvekCustomDesigner::UpdateInspector() {
    vekServiceAbstract("UpdateInspector");
}
void TvekCustomDesigner::Done() {
    vekServiceAbstract("Done");
}
void TvekCustomDesigner::Init() {
    vekServiceAbstract("Init");
}

// --- export filters -----------------------------------------------------------------------------------

TvekCustomExportFilter::TvekCustomExportFilter(TComponent* AOwner) : TComponent(AOwner) {
    // FNextNoRegister is a one-shot request: it is copied and cleared at once, so it affects this
    // filter and not the next one built. The copy is kept because the destructor needs the same
    // answer.
    FNoRegister = FNextNoRegister;
    FNextNoRegister = false;
    // Registration happens while the base part is still being built. Virtual calls made on the
    // filter at this point would not reach a derived class.
    if (!FNoRegister) vekExportFilters()->Register(this);
}

TvekCustomExportFilter::~TvekCustomExportFilter() {
    // Mirrors the constructor, so a filter that never joined the registry is not removed from it,
    // and one that did leaves no dangling pointer behind.
    if (!FNoRegister) vekExportFilters()->Unregister(this);
}

void TvekCustomExportFilter::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekCustomExportFilter;
    P.Prop("ShowDialog", &C::ShowDialog, &C::ShowDialog).Default(true);
    P.Prop("FileName", &C::FileName, &C::FileName);
    P.Prop("ExportNotPrintable", &C::ExportNotPrintable, &C::ExportNotPrintable).Default(false);
    P.Prop("UseFileCache", &C::UseFileCache, &C::UseFileCache).Default(true);
    P.Prop("DefaultPath", &C::DefaultPath, &C::DefaultPath);
    P.Prop("ShowProgress", &C::ShowProgress, &C::ShowProgress).Default(true);
    P.Prop("OverwritePrompt", &C::OverwritePrompt, &C::OverwritePrompt).Default(false);
    P.Prop("CreationTime", &C::CreationTime, &C::CreationTime).Type("TDateTime");
    P.Prop("DataOnly", &C::DataOnly, &C::DataOnly).Default(false);
    P.Event("OnBeginExport", &C::OnBeginExport, &C::OnBeginExport);
}

void TvekCustomExportFilter::ExportObject(TvekComponent*) {
    vekServiceAbstract("ExportObject");
}

// Drops choices left over from another report, but keeps those changed since they were noted. Say
// "1-3" was noted for report A and the filter now meets report B: if PageNumbers is still "1-3" it
// is cleared, but if it has been set to "5" it stays. Does nothing until NoteReportChoices has
// run.
void TvekCustomExportFilter::ForgetOtherReportChoices(TvekReport* AReport) {
    if (!FChoicesNoted) return;
    const QString File = AReport != nullptr ? AReport->FileName() : QString();
    // Pointer and file name must both match to count as the same report, so one report object that
    // has loaded a different file is treated as another. The noted pointer is only compared, not
    // dereferenced, so that report may already be gone.
    if (AReport == FChoicesReport && File == FChoicesReportFile) return;
    if (PageNumbers == FNotedPageNumbers) PageNumbers.clear();
    if (CurPage == FNotedCurPage) CurPage = false;
    if (FileName == FNotedFileName) FileName.clear();
    // Lets the filter drop its own extra choices, the counterpart of NoteFilterChoices. Resetting
    // the flag afterwards turns further calls into no-ops until choices are noted again.
    ForgetReportChoices();
    FChoicesNoted = false;
}

// Takes the snapshot that ForgetOtherReportChoices compares against, so call it once the choices
// for this report are final. A later call overwrites the earlier snapshot; just one report is
// remembered at a time.
void TvekCustomExportFilter::NoteReportChoices(TvekReport* AReport) {
    FChoicesReport = AReport;
    FChoicesReportFile = AReport != nullptr ? AReport->FileName() : QString();
    FNotedPageNumbers = PageNumbers;
    FNotedCurPage = CurPage;
    FNotedFileName = FileName;
    NoteFilterChoices();
    FChoicesNoted = true;
}

void TvekCustomExportFilter::SetFiles(TStringList* Value) {
    // Takes ownership: the previous list is freed and the caller must not delete the one passed
    // in. Null simply drops the current list. Do not pass the list already held, as it would be
    // freed.
    FFiles.reset(Value);
}

// --- wizards ------------------------------------------------------------------------------------------

TvekCustomWizard::TvekCustomWizard(TvekCustomDesigner* ADesigner)
    : TComponent(nullptr), Designer(ADesigner), Report(ADesigner != nullptr ? ADesigner->Report() : nullptr) {
}

// A wizard has to supply its own Execute, since this one throws. By then Report is already set:
// the constructor copied it from the designer, or left it null when there was no designer.
bool TvekCustomWizard::Execute() {
    vekServiceAbstract("Execute");
}

} // namespace vekora
