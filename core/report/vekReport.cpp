/*
 * Owns a report's object tree, script, datasets and options, and moves them between templates and
 * memory. Loading passes the stream through an optional unpacker and decrypter, reads and checks
 * the tree, then puts back the settings a template may not change; saving takes the same stages in
 * reverse. An ancestor template is loaded into this report first and copied to
 * FParentReportObject, and the report's own content is then laid over it. Print events reach the
 * script through GuardScriptCall, and progress calls run the event loop so that a build can be
 * stopped. Notification clears dataset links when a dataset is freed.
 */
#include "core/report/vekReport.h"

#include "core/bindings/tl_iformsrtti.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekPrinter.h"
#include "core/platform/vekProgress.h"
#include "core/platform/vekReportPrompts.h"
#include "core/platform/vekRes.h"
#include "core/report/vekExpressionCache.h"
#include "core/report/vekGlobalDataSets.h"
#include "rtl/DateUtils.h"
#include "rtl/Format.h"
#include "rtl/Handles.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QTimer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <unordered_set>

namespace vekora {

namespace {
const QString vekReportVersion = QStringLiteral("2022.1.2");

QString vekReportFolderOf(const QString& FileName) {
    if (FileName.isEmpty()) return QString();
    // The slash at the end lets a relative name be appended as it is: /a/b.x gives /a/.
    return QFileInfo(FileName).absolutePath() + u'/';
}
} // namespace

// --- engine options -------------------------------------------------------------------------------------

void TvekEngineOptions::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekEngineOptions;
    P.Prop("ConvertNulls", &C::ConvertNulls, &C::ConvertNulls).Default(true);
    P.Prop("DoublePass", &C::DoublePass, &C::DoublePass).Default(false);
    P.Prop("MaxMemSize", &C::MaxMemSize, &C::MaxMemSize).Default(10);
    P.Prop("PrintIfEmpty", &C::PrintIfEmpty, &C::PrintIfEmpty).Default(true);
    P.Prop("SilentMode", &C::SilentMode, &C::SetSilentMode).Default(false);
    P.Prop("NewSilentMode", &C::NewSilentMode, &C::NewSilentMode).Default(simMessageBoxes);
    P.Prop("TempDir", &C::TempDir, &C::TempDir);
    P.Prop("UseFileCache", &C::UseFileCache, &C::UseFileCache).Default(false);
    P.Prop("IgnoreDevByZero", &C::IgnoreDevByZero, &C::IgnoreDevByZero).Default(false);
}

// DestroyForms, EnableThreadSafe and UseGlobalDataSetList are not copied, so a caller that needs
// them, as LoadFromStream does, must carry them over itself. A source of another class changes
// nothing.
void TvekEngineOptions::Assign(TPersistent* Source) {
    if (!Is<TvekEngineOptions>(Source)) return;
    auto* S = static_cast<TvekEngineOptions*>(Source);
    ConvertNulls = S->ConvertNulls;
    DoublePass = S->DoublePass;
    MaxMemSize = S->MaxMemSize;
    PrintIfEmpty = S->PrintIfEmpty;
    NewSilentMode = S->NewSilentMode;
    TempDir = S->TempDir;
    UseFileCache = S->UseFileCache;
    IgnoreDevByZero = S->IgnoreDevByZero;
}

// These are the three engine options LoadFromStream accepts from a template, so one template's
// choice does not pass to the next. The others, such as TempDir and NewSilentMode, stay as the
// program set them.
void TvekEngineOptions::Clear() {
    ConvertNulls = true;
    DoublePass = false;
    IgnoreDevByZero = false;
}

// --- preview options ------------------------------------------------------------------------------------

TvekPreviewButtons TvekPreviewOptions::AllButtons() {
    return {pbPrint,   pbLoad,       pbSave,      pbExport, pbZoom,      pbFullScreen,
            pbOutline, pbThumbnails, pbPageSetup, pbEdit,   pbNavigator, pbClose};
}

void TvekPreviewOptions::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekPreviewOptions;
    P.Prop("AllowEdit", &C::AllowEdit, &C::AllowEdit).Default(true);
    P.Prop("Buttons", &C::Buttons, &C::Buttons).Default(AllButtons());
    P.Prop("DoubleBuffered", &C::DoubleBuffered, &C::DoubleBuffered).Default(true);
    P.Prop("Maximized", &C::Maximized, &C::Maximized).Default(true);
    P.Prop("MDIChild", &C::MDIChild, &C::MDIChild).Default(false);
    P.Prop("Modal", &C::Modal, &C::Modal).Default(true);
    P.Prop("OutlineExpand", &C::OutlineExpand, &C::OutlineExpand).Default(true);
    P.Prop("OutlineVisible", &C::OutlineVisible, &C::OutlineVisible).Default(false);
    P.Prop("OutlineWidth", &C::OutlineWidth, &C::OutlineWidth).Default(120);
    P.Prop("PagesInCache", &C::PagesInCache, &C::PagesInCache).Default(50);
    P.Prop("ShowCaptions", &C::ShowCaptions, &C::ShowCaptions).Default(false);
    P.Prop("ThumbnailVisible", &C::ThumbnailVisible, &C::ThumbnailVisible).Default(false);
    P.Prop("Zoom", &C::Zoom, &C::Zoom);
    P.Prop("ZoomMode", &C::ZoomMode, &C::ZoomMode).Default(zmDefault);
    P.Prop("PictureCacheInFile", &C::PictureCacheInFile, &C::PictureCacheInFile).Default(false);
}

void TvekPreviewOptions::Assign(TPersistent* Source) {
    if (!Is<TvekPreviewOptions>(Source)) return;
    auto* S = static_cast<TvekPreviewOptions*>(Source);
    AllowEdit = S->AllowEdit;
    Buttons = S->Buttons;
    DoubleBuffered = S->DoubleBuffered;
    Maximized = S->Maximized;
    MDIChild = S->MDIChild;
    Modal = S->Modal;
    OutlineExpand = S->OutlineExpand;
    OutlineVisible = S->OutlineVisible;
    OutlineWidth = S->OutlineWidth;
    PagesInCache = S->PagesInCache;
    ShowCaptions = S->ShowCaptions;
    ThumbnailVisible = S->ThumbnailVisible;
    Zoom = S->Zoom;
    ZoomMode = S->ZoomMode;
    PictureCacheInFile = S->PictureCacheInFile;
    // Not among the declared properties, yet part of a copy.
    RTLPreview = S->RTLPreview;
}

// The five values reset here are those LoadFromStream accepts from a template. Zoom, the buttons,
// the window state and the rest belong to the program and survive a clear.
void TvekPreviewOptions::Clear() {
    OutlineExpand = true;
    OutlineVisible = false;
    OutlineWidth = 120;
    PagesInCache = 50;
    ThumbnailVisible = false;
}

// --- print options --------------------------------------------------------------------------------------

void TvekPrintOptions::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekPrintOptions;
    P.Prop("Copies", &C::Copies, &C::Copies).Default(1);
    P.Prop("Collate", &C::Collate, &C::Collate).Default(true);
    P.Prop("PageNumbers", &C::PageNumbers, &C::PageNumbers);
    P.Prop("Printer", &C::Printer, &C::Printer);
    P.Prop("PrintMode", &C::PrintMode, &C::PrintMode).Default(pmDefault);
    P.Prop("PrintOnSheet", &C::PrintOnSheet, &C::PrintOnSheet).Default(0);
    P.Prop("PrintPages", &C::PrintPages, &C::PrintPages).Default(ppAll);
    P.Prop("Reverse", &C::Reverse, &C::Reverse).Default(false);
    P.Prop("ShowDialog", &C::ShowDialog, &C::ShowDialog).Default(true);
    // Can be reached by name like the others, but is marked as not stored.
    P.Prop("SwapPageSize", &C::SwapPageSize, &C::SwapPageSize).Stored(false);
}

// PagesOnSheet, SwapPageSize, PrnOutFileName and Duplex keep the target's values.
void TvekPrintOptions::Assign(TPersistent* Source) {
    if (!Is<TvekPrintOptions>(Source)) return;
    auto* S = static_cast<TvekPrintOptions*>(Source);
    Copies = S->Copies;
    Collate = S->Collate;
    PageNumbers = S->PageNumbers;
    Printer = S->Printer;
    PrintMode = S->PrintMode;
    PrintOnSheet = S->PrintOnSheet;
    PrintPages = S->PrintPages;
    Reverse = S->Reverse;
    ShowDialog = S->ShowDialog;
    SplicingLine = S->SplicingLine;
}

void TvekPrintOptions::Clear() {
    Copies = 1;
    Collate = true;
    PageNumbers.clear();
    PagesOnSheet = 0;
    // The printer's name after a clear is a resource text, read at the time of the call.
    Printer = vekResources().Get(QStringLiteral("prDefault"));
    PrintMode = pmDefault;
    PrintOnSheet = 0;
    PrintPages = ppAll;
    Reverse = false;
    ShowDialog = true;
    SwapPageSize = false;
    PrnOutFileName.clear();
    Duplex = dmNone;
    SplicingLine = 3;
}

// --- report options -------------------------------------------------------------------------------------

TvekPasswordPrompt& vekPasswordPrompt() {
    // Returned by reference, so a program can put its own prompt here. An empty function is
    // allowed as well: CheckPassword then takes the password as not given.
    static TvekPasswordPrompt Prompt = [](QString& Password) {
        return vekQtPromptsWanted() && vekQtPasswordPrompt(Password);
    };
    return Prompt;
}

TvekReportOptions::TvekReportOptions() : FPicture(std::make_unique<TBitmap>()) {
    CreateDate = Now();
    // Copied from CreateDate and not read from the clock again, so a new report starts with two
    // equal dates.
    LastChange = CreateDate;
}

void TvekReportOptions::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekReportOptions;
    P.Prop("Author", &C::Author, &C::Author);
    P.Prop("Compressed", &C::Compressed, &C::Compressed).Default(false);
    P.Prop("CreateDate", &C::CreateDate, &C::CreateDate).Type("TDateTime");
    P.Prop("Description", &C::Description, &C::SetDescription);
    P.Prop("InitString", &C::InitString, &C::InitString);
    P.Prop("Name", &C::Name, &C::Name);
    P.Prop("LastChange", &C::LastChange, &C::LastChange).Type("TDateTime");
    P.Prop("Password", &C::Password, &C::Password);
    P.Prop("Picture", &C::Picture, &C::SetPicture);
    P.Prop("VersionBuild", &C::VersionBuild, &C::VersionBuild);
    P.Prop("VersionMajor", &C::VersionMajor, &C::VersionMajor);
    P.Prop("VersionMinor", &C::VersionMinor, &C::VersionMinor);
    P.Prop("VersionRelease", &C::VersionRelease, &C::VersionRelease);
    P.Prop("IsFMXReport", &C::IsFMXReport, &C::IsFMXReport).NoDefault();
}

// The password is copied but PrevPassword is not, so the copy does not remember that the password
// was accepted. HiddenPassword, ConnectionName, Info and IsFMXReport also keep the target's
// values.
void TvekReportOptions::Assign(TPersistent* Source) {
    if (!Is<TvekReportOptions>(Source)) return;
    auto* S = static_cast<TvekReportOptions*>(Source);
    Author = S->Author;
    Compressed = S->Compressed;
    CreateDate = S->CreateDate;
    FDescription.Assign(&S->FDescription);
    InitString = S->InitString;
    Name = S->Name;
    LastChange = S->LastChange;
    Password = S->Password;
    // Each options object keeps a bitmap of its own; only the content is taken over.
    FPicture->Assign(S->FPicture.get());
    VersionBuild = S->VersionBuild;
    VersionMajor = S->VersionMajor;
    VersionMinor = S->VersionMinor;
    VersionRelease = S->VersionRelease;
}

void TvekReportOptions::Clear() {
    // With Info set the descriptive fields survive. LoadFromStream ends by clearing the report in
    // that mode, which leaves the author, dates, description, picture and version of the template
    // to be read while its objects are gone.
    if (!Info) {
        Author.clear();
        Compressed = false;
        CreateDate = Now();
        FDescription.Clear();
        LastChange = Now();
        FPicture = std::make_unique<TBitmap>();
        VersionBuild.clear();
        VersionMajor.clear();
        VersionMinor.clear();
        VersionRelease.clear();
    }
    ConnectionName.clear();
    InitString.clear();
    Name.clear();
    Password.clear();
    PrevPassword.clear();
}

bool TvekReportOptions::CheckPassword() {
    // PrevPassword is the password last accepted here or last saved with, so the same one is not
    // asked for again until Clear forgets it. HiddenPassword is the one LoadFromStream tries for
    // decryption.
    if (Password.isEmpty() || Password == PrevPassword || Password == HiddenPassword) return true;
    QString Typed;
    if (vekPasswordPrompt() && vekPasswordPrompt()(Typed) && Typed == Password) {
        PrevPassword = Password;
        return true;
    }
    // The whole error list is shown, with whatever the load has noted before the refusal. Options
    // that belong to no report just return false.
    if (Report != nullptr) {
        Report->Errors()->Add(vekResources().Get(QStringLiteral("Invalid password")));
        vekCommonErrorHandler(Report, vekResources().Get(QStringLiteral("clErrors")) +
                                          QStringLiteral("\r\n") + Report->Errors()->Text());
    }
    return false;
}

// --- dataset list ---------------------------------------------------------------------------------------

namespace {
// The report hears of a listed dataset's end, whoever owns the dataset.
void vekReportWatchDataSet(TCollection* Collection, TvekDataSet* DataSet) {
    // The cast is not checked: an item must live in a TvekReportDataSets or in no collection at
    // all.
    auto* List = static_cast<TvekReportDataSets*>(Collection);
    if (List != nullptr && List->Report() != nullptr && DataSet != nullptr)
        DataSet->FreeNotification(List->Report());
}
} // namespace

TvekDataSetItem::TvekDataSetItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

void TvekDataSetItem::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("DataSet", &TvekDataSetItem::DataSet, &TvekDataSetItem::SetDataSet);
    P.Prop("DataSetName", &TvekDataSetItem::DataSetName, &TvekDataSetItem::SetDataSetName);
}

// Takes the link over as it stands, without the search SetDataSetName makes. The dataset is then
// asked to notify this item's own report, because the source's list may belong to another one.
void TvekDataSetItem::Assign(TPersistent* Source) {
    if (!Is<TvekDataSetItem>(Source)) return;
    auto* S = static_cast<TvekDataSetItem*>(Source);
    FDataSet = S->FDataSet;
    FDataSetName = S->FDataSetName;
    FUnresolvedReference = S->FUnresolvedReference;
    vekReportWatchDataSet(Collection(), FDataSet);
}

void TvekDataSetItem::SetDataSet(TvekDataSet* Value) {
    FDataSet = Value;
    FUnresolvedReference.clear();
    FDataSetName = Value != nullptr ? Value->UserName() : QString();
    vekReportWatchDataSet(Collection(), Value);
}

QString TvekDataSetItem::DataSetName() const {
    // The linked dataset's present name wins, so a rename shows at once. The stored text serves
    // while nothing is linked.
    return FDataSet != nullptr ? FDataSet->UserName() : FDataSetName;
}

void TvekDataSetItem::SetDataSetName(const QString& Value) {
    // Stored before the search, so a name whose dataset does not exist yet is kept and not lost on
    // the next save.
    FDataSetName = Value;
    if (Value.isEmpty()) {
        FDataSet = nullptr;
        return;
    }
    auto* List = static_cast<TvekReportDataSets*>(Collection());
    if (List != nullptr && List->Report() != nullptr) FDataSet = List->Report()->FindDataSet(FDataSet, Value);
    vekReportWatchDataSet(Collection(), FDataSet);
}

TvekReportDataSets::TvekReportDataSets(TvekReport* AReport)
    : TCollection(TvekDataSetItem::StaticClass()), FReport(AReport) {}

TvekDataSetItem* TvekReportDataSets::Add(TvekDataSet* DataSet) {
    // The item is created inside the collection first, so that SetDataSet can reach the report
    // that must be notified.
    auto* Item = static_cast<TvekDataSetItem*>(TCollection::Add());
    Item->SetDataSet(DataSet);
    return Item;
}

TvekDataSetItem* TvekReportDataSets::Items(int Index) const {
    return static_cast<TvekDataSetItem*>(TCollection::Items(Index));
}

// A null argument finds the first item that has no dataset linked.
TvekDataSetItem* TvekReportDataSets::Find(TvekDataSet* DataSet) const {
    for (int I = 0; I < Count(); ++I)
        if (Items(I)->DataSet() == DataSet) return Items(I);
    return nullptr;
}

TvekDataSetItem* TvekReportDataSets::Find(const QString& Name) const {
    return Find(QStringView(Name));
}

TvekDataSetItem* TvekReportDataSets::Find(QStringView Name) const {
    for (int I = 0; I < Count(); ++I) {
        TvekDataSet* DS = Items(I)->DataSet();
        if (DS == nullptr) continue;
        // Asked for every field a report prints: the exact comparison first.
        const QString& UserName = DS->UserName();
        if (UserName == Name || UserName.compare(Name, Qt::CaseInsensitive) == 0) return Items(I);
    }
    return nullptr;
}

void TvekReportDataSets::Delete(const QString& Name) {
    // Removes the entry, not the dataset behind it. An unknown name does nothing.
    if (TvekDataSetItem* Item = Find(Name)) delete Item;
}

void TvekReportDataSets::Initialize() {
    for (int I = 0; I < Count(); ++I)
        if (TvekDataSet* DS = Items(I)->DataSet()) {
            // Set first, so that the dataset already knows its report when Initialize runs.
            DS->SetReportRef(FReport);
            DS->Initialize();
        }
}

void TvekReportDataSets::Finalize() {
    for (int I = 0; I < Count(); ++I)
        if (TvekDataSet* DS = Items(I)->DataSet()) DS->Finalize();
}

// --- globals --------------------------------------------------------------------------------------------

TvekConverterEvents* ConverterHooks() {
    static TvekConverterEvents Hooks;
    return &Hooks;
}

TvekVariables* GlobalVariables() {
    static TvekVariables Variables;
    return &Variables;
}

void vekCommonErrorHandler(TvekReport* Report, const QString& Text) {
    // Without a report there are no options to ask, so the message box mode applies.
    vekCommonErrorHandler(Report != nullptr ? Report->EngineOptions()->NewSilentMode : simMessageBoxes, Text);
}

// --- report ---------------------------------------------------------------------------------------------

TvekReport::TvekReport(TComponent* AOwner) : TvekComponent(AOwner) {
    FVersion = vekReportVersion;
    FDataSets = std::make_unique<TvekReportDataSets>(this);
    FVariables = std::make_unique<TvekVariables>();
    // Held by a plain pointer and deleted in the destructor, after the expression cache that was
    // built on it.
    FScript = new TtlScript(nullptr);
    FScript->SetExtendedCharset(true);
    FScript->AddRTTI();
    FTimer = std::make_unique<QTimer>();
    // Fires once, 50 ms after a start. The callback captures this report, which is why the
    // destructor stops the timer before anything else.
    FTimer->setInterval(50);
    FTimer->setSingleShot(true);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] {
        // The build runs inside the event loop: a failure raised by the silent mode ends here.
        vekora::vekGuard([this] { OnTimer(); });
    });
    FEngineOptions = std::make_unique<TvekEngineOptions>();
    FPreviewOptions = std::make_unique<TvekPreviewOptions>();
    FPrintOptions = std::make_unique<TvekPrintOptions>();
    FReportOptions = std::make_unique<TvekReportOptions>();
    // The back link CheckPassword needs in order to report a refusal.
    FReportOptions->Report = this;
    FScriptText = std::make_unique<TStringList>();
    FFakeScriptText = std::make_unique<TStringList>();
    FExpressionCache = std::make_unique<TvekExpressionCache>(FScript);
    FErrors = std::make_unique<TStringList>();
    // Duplicates can be ignored only in a sorted list. The same message raised by many objects is
    // therefore shown once, and messages appear in sorted order, not in the order they arose.
    FErrors->SetSorted(true);
    FErrors->SetDuplicates(dupIgnore);
    FStyles = std::make_unique<TvekStyles>(this);
    FSysVariables = std::make_unique<TStringList>();
    // Installed before Clear fills the list at the end of the constructor, so that first fill
    // marks the names as stale too.
    FSysVariables->OnChange = [this](TObject*) { FSysNamesStale = true; };
    FEnabledDataSets = std::make_unique<TvekReportDataSets>(this);
    FDrawBitmap = std::make_unique<TBitmapCanvas>(1, 1);
    // Either factory may be absent, or give nothing. Engine and pages are joined only when both
    // exist, and the event methods test FEngine before they use it.
    TvekReportServiceFactories& Services = vekReportServices();
    if (Services.CreateEngine) FEngine.reset(Services.CreateEngine(this));
    if (Services.CreatePreviewPages) FPreviewPages.reset(Services.CreatePreviewPages(this));
    if (FEngine && FPreviewPages) {
        FEngine->PreviewPages = FPreviewPages.get();
        FPreviewPages->Engine = FEngine.get();
    }
    FDrillState = std::make_unique<TStringList>();
    // Comes last because it resets the lists, options, styles and script text made above, and
    // these must all exist by then.
    Clear();
}

TvekReport::~TvekReport() {
    FTimer->stop();
    // The tree goes first, inherited objects too: its objects may still reach the lists below while
    // they are freed.
    SetAncestorFlags(false);
    ClearTree();
    ClosePreviewForm();
    // The preview control can outlive the report, so it is made to drop its pointers here while
    // the report is still whole.
    SetPreview(nullptr);
    FParentReportObject.reset();
    FProgress.reset();
    // The cache's own script works with FScript as its parent, so the cache has to go first.
    FExpressionCache.reset();
    delete FScript;
    FScript = nullptr;
    delete FParentForm.data();
}

void TvekReport::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekReport;
    P.Prop("Version", &C::Version, &C::SetVersion);
    P.Prop("ParentReport", &C::ParentReport, &C::SetParentReport);
    P.Prop("DataSet", &C::DataSet, &C::SetDataSet);
    P.Prop("DataSetName", &C::DataSetName, &C::SetDataSetName);
    P.Prop("DotMatrixReport", &C::DotMatrixReport, &C::SetDotMatrixReport);
    P.Prop("EngineOptions", &C::EngineOptions, &C::SetEngineOptions);
    P.Prop("IniFile", &C::IniFile, &C::SetIniFile);
    P.Prop("OldStyleProgress", &C::OldStyleProgress, &C::SetOldStyleProgress).Default(true);
    // A control of the program, never stored: the writers skip objects that are neither components nor
    // persistent, and a template that names one anyway sets nothing.
    P.Prop("Preview", &C::Preview, &C::SetPreview);
    P.Prop("PreviewOptions", &C::PreviewOptions, &C::SetPreviewOptions);
    P.Prop("PrintOptions", &C::PrintOptions, &C::SetPrintOptions);
    P.Prop("ReportOptions", &C::ReportOptions, &C::SetReportOptions);
    P.Prop("ScriptLanguage", &C::ScriptLanguage, &C::SetScriptLanguage);
    P.Prop("ScriptText", &C::ScriptText, &C::SetScriptText);
    P.Prop("ShowProgress", &C::ShowProgress, &C::SetShowProgress).Default(true);
    P.Prop("StoreInDFM", &C::StoreInDFM, &C::SetStoreInDFM).Default(true);
    P.Event("OnRunDialogs", &C::OnRunDialogs, &C::OnRunDialogs);
    P.Event("OnStartReport", &C::OnStartReport, &C::OnStartReport);
    P.Event("OnStopReport", &C::OnStopReport, &C::OnStopReport);
    P.Event("OnReportPrint", &C::OnReportPrint, &C::OnReportPrint);
}

QString TvekReport::GetDescription() {
    return vekResources().Get(QStringLiteral("obReport"));
}

void TvekReport::Clear() {
    // Unflagged first, so that the ancestor's objects go too: an empty report keeps nothing of them.
    if (!FParentReport.isEmpty() || FAncestor) SetAncestorFlags(false);
    ClearTree();
    FDataSets->Clear();
    FVariables->Clear();
    FEngineOptions->Clear();
    FPreviewOptions->Clear();
    FPrintOptions->Clear();
    FReportOptions->Clear();
    FStyles->Clear();
    FDataSet = nullptr;
    FDataSetName.clear();
    FDotMatrixReport = false;
    // An empty name loads nothing: it drops the ancestor's copy and its name.
    SetParentReport(QString());
    FScriptLanguage = QStringLiteral("PascalScript");
    // An empty main block, the smallest program in the default language set just above.
    FScriptText->SetText(QStringLiteral("begin\n\nend."));
    // Replaces the whole list, so names a program has added are dropped. The change also sets
    // FSysNamesStale through OnChange.
    FSysVariables->SetText(
        QStringLiteral("Date\nTime\nPage\nPage#\nTotalPages\nTotalPages#\nLine\nLine#\nCopyName#"));
    // Other handlers, OnReportPrint and OnBeforePrint among them, stay attached through a clear
    // and so through LoadFromFile.
    OnRunDialogs.clear();
    OnStartReport.clear();
    OnStopReport.clear();
}

TStringList* TvekReport::ScriptText() const {
    // The state says the report is written into a form; the serializer's templates never set it.
    return !FStoreInDFM && ComponentState().Contains(csWriting) ? FFakeScriptText.get() : FScriptText.get();
}

void TvekReport::SetDataSet(TvekDataSet* Value) {
    FDataSet = Value;
    // Brings the end of the dataset to Notification, which sets FDataSet back to null; without it
    // the pointer would dangle.
    if (Value != nullptr) Value->FreeNotification(this);
    FDataSetName = Value != nullptr ? Value->UserName() : QString();
}

QString TvekReport::DataSetName() const {
    return FDataSet != nullptr ? FDataSet->UserName() : FDataSetName;
}

void TvekReport::SetDataSetName(const QString& Value) {
    // The text is kept whatever the search gives, so a dataset that appears later can still be
    // found by it.
    FDataSetName = Value;
    FDataSet = Value.isEmpty() ? nullptr : FindDataSet(FDataSet, Value);
    if (FDataSet != nullptr) FDataSet->FreeNotification(this);
}

void TvekReport::SetIniFile(const QString& Value) {
    FIniFile = Value;
    vekSetIniFileName(Value);
}

// The styles are copied, so the caller keeps Value. They take effect on the report's objects only
// through Apply; null empties the collection and stops there.
void TvekReport::SetStyles(TvekStyles* Value) {
    if (Value == nullptr) {
        FStyles->Clear();
        return;
    }
    FStyles->Assign(Value);
    FStyles->Apply();
}

bool TvekReport::CaseSensitiveExpressions() const {
    return FExpressionCache->CaseSensitive();
}

void TvekReport::SetCaseSensitiveExpressions(bool Value) {
    FExpressionCache->SetCaseSensitive(Value);
}

void TvekReport::SetPreview(TvekCustomPreview* Value) {
    // A control the report lets go of forgets it, or it would reach a freed report and store later;
    // one that another report has taken meanwhile stays with that report.
    if (FPreview && FPreview != Value) {
        if (FPreview->Report == this) {
            FPreview->Report = nullptr;
            FPreview->PreviewPages = nullptr;
            // Called after both pointers are cleared, so the control already has no report when it
            // reacts.
            FPreview->ReportRemoved();
        }
        // Letting go without a successor gives up the form too; a change from one control to
        // another keeps it.
        if (Value == nullptr) FPreviewForm = nullptr;
    }
    FPreview = Value;
    if (Value == nullptr) return;
    Value->Report = this;
    // Borrowed: the report goes on owning the pages, so the control must lose this pointer no
    // later than the report ends.
    Value->PreviewPages = FPreviewPages.get();
    if (!IsDesigning()) Value->Init();
}

// Raising the flag also stops the running script. Lowering it resets the flag alone and restarts
// nothing.
void TvekReport::SetTerminated(bool Value) {
    FTerminated = Value;
    if (Value && FScript != nullptr) FScript->Terminate();
}

// State of one running ClearTree, kept on its stack and reached through FClearing, which is null
// at other times. Going holds the objects sure to be freed and Staying the report's remaining
// components. With the two apart, each loss is announced to those that stay and not to the many
// that are about to go as well.
struct TvekReport::TClearing {
    std::unordered_set<TComponent*> Going;
    std::vector<TComponent*> Staying;
    bool DataSetsRemoved = false;
};

void TvekReport::ClearTree() {
    if (FClearing != nullptr) {
        // A clear from inside a clear (an object's destructor): the outer one tells what it must.
        TvekComponent::Clear();
        return;
    }
    TClearing Clearing;
    // What Clear frees for certain: every child that does not come from an ancestor, with its subtree.
    for (TvekComponent* Child : Objects())
        if (!Child->IsAncestor()) {
            Clearing.Going.insert(Child);
            for (TvekComponent* Obj : Child->AllObjects()) Clearing.Going.insert(Obj);
        }
    // Inherited objects, and components the report owns outside its tree, are the ones that stay.
    for (int I = 0; I < ComponentCount(); ++I)
        if (!Clearing.Going.count(Components(I))) Clearing.Staying.push_back(Components(I));
    // Set before the clear begins, because the objects freed by it report their end to
    // Notification, which needs these sets.
    FClearing = &Clearing;
    // Runs on the normal and on the failing path, since FClearing must not point into this frame
    // after the return. The designer's data tree is refreshed here once, however many datasets
    // have gone.
    const auto Done = [&] {
        FClearing = nullptr;
        if (Clearing.DataSetsRemoved && FDesigner) FDesigner->UpdateDataTree();
    };
    try {
        TvekComponent::Clear();
    } catch (...) {
        Done();
        throw;
    }
    Done();
}

// Outside a clear the base class spreads the news and only the dataset links below need work.
// During a clear there are three cases: a new component joins Staying and is announced as usual;
// one in Going is told to the staying components here and the base call is skipped; any other one
// leaves Staying and is announced as usual.
void TvekReport::Notification(TComponent* AComponent, TOperation Operation) {
    bool Told = false;
    if (FClearing != nullptr && AComponent != nullptr) {
        auto& Staying = FClearing->Staying;
        if (Operation == opInsert) {
            // Made while the tree goes (a freed block may come back at a freed object's address).
            FClearing->Going.erase(AComponent);
            Staying.push_back(AComponent);
        } else if (FClearing->Going.erase(AComponent) > 0) {
            // Only what stays can keep a link to the object; the objects going with it need not hear.
            RemoveFreeNotification(AComponent);
            // A copy, because a listener may create or free components while it is told, which
            // changes Staying. Each listener is looked up in Staying again before its call, so one
            // freed meanwhile is not touched. A report that is being destroyed tells nobody.
            const std::vector<TComponent*> Listeners =
                ComponentState().Contains(csDestroying) ? std::vector<TComponent*>() : Staying;
            for (TComponent* C : Listeners)
                if (std::find(Staying.begin(), Staying.end(), C) != Staying.end())
                    C->Notification(AComponent, Operation);
            Told = true;
        } else
            Staying.erase(std::remove(Staying.begin(), Staying.end(), AComponent), Staying.end());
    }
    if (!Told) TvekComponent::Notification(AComponent, Operation);
    if (Operation != opRemove || AComponent == nullptr) return;
    // Compared as components: a dataset freed by its own owner may already be past its dataset part.
    // One still whole is a dataset the designer's data tree may show, listed by the report or not.
    bool Removed = Is<TvekDataSet>(AComponent);
    for (TvekReportDataSets* List : {FDataSets.get(), FEnabledDataSets.get()}) {
        // The second list is made late in the constructor and may still be null when a component
        // reports in.
        if (List == nullptr) continue;
        // Runs backwards because deleting an item moves the later ones down. It does not stop at
        // the first match, so a dataset listed twice loses both entries.
        for (int I = List->Count() - 1; I >= 0; --I)
            if (static_cast<TComponent*>(List->Items(I)->DataSet()) == AComponent) {
                delete List->Items(I);
                Removed = true;
            }
    }
    if (FDataSet != nullptr && static_cast<TComponent*>(FDataSet) == AComponent) {
        FDataSet = nullptr;
        Removed = true;
    }
    if (Removed && FClearing != nullptr)
        FClearing->DataSetsRemoved = true;
    else if (Removed && FDesigner)
        FDesigner->UpdateDataTree();
}

// The result tells whether the report's own list decided the matter, not whether a dataset was
// found. True with a null ADataSet means the list has no such name; false leaves ADataSet as the
// caller passed it.
bool TvekReport::FindReportDataSet(const QString& DSName, TvekDataSet*& ADataSet) {
    if (FEngineOptions->UseGlobalDataSetList) return false;
    TvekDataSetItem* Item = FDataSets->Find(DSName);
    ADataSet = Item != nullptr ? Item->DataSet() : nullptr;
    return true;
}

void TvekReport::DefineProperties(TFiler* Filer) {
    TvekComponent::DefineProperties(Filer);
    // The same condition as in ScriptText: a report that is not to be stored in its form writes
    // none of these collections there.
    if (!FStoreInDFM && ComponentState().Contains(csWriting)) return;
    // The last argument keeps an empty collection out of the file. The same goes for the two
    // below.
    Filer->DefineProperty(
        QStringLiteral("Datasets"), [this](TReader* R) { R->ReadCollection(FDataSets.get()); },
        [this](TWriter* W) { W->WriteCollection(FDataSets.get()); }, FDataSets->Count() > 0);
    Filer->DefineProperty(
        QStringLiteral("Variables"), [this](TReader* R) { R->ReadCollection(FVariables.get()); },
        [this](TWriter* W) { W->WriteCollection(FVariables.get()); }, FVariables->Count() > 0);
    Filer->DefineProperty(
        QStringLiteral("Style"), [this](TReader* R) { R->ReadCollection(FStyles.get()); },
        [this](TWriter* W) { W->WriteCollection(FStyles.get()); }, FStyles->Count() > 0);
}

TvekGetAncestorEvent TvekReport::AncestorLookup() {
    // Finds the inherited counterpart of an object for a writer: the ancestor's copy itself for
    // the report's own name, else the object of that name in it. Without an ancestor the argument
    // stays as it was. The function captures this report and must not outlive it.
    return [this](const QString& ComponentName, TPersistent*& Ancestor) {
        if (!FParentReportObject) return;
        if (ComponentName == Name())
            Ancestor = FParentReportObject.get();
        else
            Ancestor = FParentReportObject->FindObject(ComponentName);
    };
}

// --- templates ------------------------------------------------------------------------------------------

QString TvekReport::EncodePwd(const QString& S) {
    QString Result = S;
    // Each UTF-16 unit goes down by 10 within 16 bits: 'A' (65) becomes '7' (55), and a unit of 5
    // wraps round to 65531.
    for (QChar& Ch : Result) Ch = QChar(char16_t(Ch.unicode() - 10));
    return Result;
}

QString TvekReport::DecodePwd(const QString& S) {
    QString Result = S;
    // The exact inverse of EncodePwd, wrapping included: 55 + 10 gives 65 again, and 65531 + 10
    // gives 5.
    for (QChar& Ch : Result) Ch = QChar(char16_t(Ch.unicode() + 10));
    return Result;
}

void TvekReport::ReportErrors() {
    // An empty list shows nothing. The messages stay in the list after they are shown; the next
    // LoadFromStream removes them.
    if (FErrors->Count() == 0) return;
    vekCommonErrorHandler(this, vekResources().Get(QStringLiteral("clErrors")) + QStringLiteral("\r\n") +
                                    FErrors->Text());
}

bool TvekReport::LoadFromFile(const QString& FileName, bool ExceptionIfNotFound) {
    // Clears before looking for the file, so a missing one leaves an empty report. With
    // ExceptionIfNotFound the opening is tried anyway and raises the error. The result says that
    // the file existed, not that it was read without errors.
    Clear();
    FFileName.clear();
    const bool Exists = QFileInfo(FileName).isFile();
    if (Exists || ExceptionIfNotFound) {
        TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
        // Set before the load: SetParentReport, reached while the properties are read, takes a
        // relative ancestor name from this file's folder.
        FFileName = FileName;
        LoadFromStream(&Stream);
    }
    return Exists;
}

namespace {
// The templates whose ancestors are being loaded, outermost first: a template met again closes a cycle.
QStringList& vekAncestorChain() {
    // One chain for each thread, so that loads running side by side do not take each other's
    // templates for a cycle.
    thread_local QStringList Chain;
    return Chain;
}

// The largest coordinate or size a template may give, in 1/96 inch (about 26 m): far beyond any paper,
// and small enough that drawing and page breaking stay within integers and finite time.
constexpr double vekMaxExtent = 100000;

// Refuses what lies beyond the bound: each such value is reported, naming its object, and set to 0 so
// that whoever goes on with the report meets no endless pages.
void vekCheckExtents(TvekReport* Report, TStrings* Errors) {
    const auto Check = [Errors](TvekComponent* Obj, const char* Property, double Value, double Limit,
                                const std::function<void(double)>& Reset) {
        // The finite test is needed for NaN, for which a search for values above the limit would
        // find nothing wrong.
        if (std::isfinite(Value) && std::fabs(Value) <= Limit) return;
        Errors->Add(Format(vekResources().Get(QStringLiteral("clOutOfBounds")),
                           {Variant(Obj->Name()), Variant(QString::fromLatin1(Property)),
                            Variant(QString::number(Value)), Variant(QString::number(Limit))}));
        Reset(0);
    };
    for (TvekComponent* Obj : Report->AllObjects()) {
        Check(Obj, "Left", Obj->Left(), vekMaxExtent, [Obj](double V) { Obj->SetLeft(V); });
        Check(Obj, "Top", Obj->Top(), vekMaxExtent, [Obj](double V) { Obj->SetTop(V); });
        Check(Obj, "Width", Obj->Width(), vekMaxExtent, [Obj](double V) { Obj->SetWidth(V); });
        Check(Obj, "Height", Obj->Height(), vekMaxExtent, [Obj](double V) { Obj->SetHeight(V); });
        auto* Page = dynamic_cast<TvekReportPage*>(Obj);
        if (Page == nullptr) continue;
        // Paper and margins are in mm.
        const double MaxMM = vekMaxExtent * 25.4 / 96;
        // Paper takes the A4 measures, 210 by 297 mm, and not the 0 passed in, because a page
        // without size could hold nothing. The margins below do become 0.
        Check(Page, "PaperWidth", Page->PaperWidth(), MaxMM, [Page](double) { Page->SetPaperWidth(210); });
        Check(Page, "PaperHeight", Page->PaperHeight(), MaxMM, [Page](double) { Page->SetPaperHeight(297); });
        Check(Page, "LeftMargin", Page->LeftMargin(), MaxMM, [Page](double V) { Page->SetLeftMargin(V); });
        Check(Page, "RightMargin", Page->RightMargin(), MaxMM, [Page](double V) { Page->SetRightMargin(V); });
        Check(Page, "TopMargin", Page->TopMargin(), MaxMM, [Page](double V) { Page->SetTopMargin(V); });
        Check(Page, "BottomMargin", Page->BottomMargin(), MaxMM,
              [Page](double V) { Page->SetBottomMargin(V); });
    }
}

// An object inside a view is drawn by nothing, unless the view or one above it is a container that
// draws what it holds (the cross-tab's cell texts). Such an object is reported, naming it and its
// holder, and taken out: kept, it would stay in the file and never print without a word.
void vekCheckNesting(TvekComponent* Parent, bool InContainer, TStrings* Errors) {
    InContainer = InContainer || Parent->vkComponentStyle().Contains(csContainer);
    // A copy, since deleting a child changes the parent's own list during the loop.
    const TvekComponent::TObjectList Children = Parent->Objects();
    for (TvekComponent* Child : Children) {
        if (Parent->IsKind(okView) && !InContainer) {
            Errors->Add(QStringLiteral("%1 lies inside %2, which cannot hold other objects: %1 is skipped")
                            .arg(Child->Name(), Parent->Name()));
            delete Child;
            // Child is freed, so the descent below must not be reached for it.
            continue;
        }
        vekCheckNesting(Child, InContainer, Errors);
    }
}

// Runs a template service's factory from a copy: the instance it makes installs its own factory in
// the global while the call still runs, which would free the function being run.
template <class TService>
std::unique_ptr<TService> vekMakeService(const std::function<TService*()>& Factory) {
    const std::function<TService*()> Make = Factory;
    return std::unique_ptr<TService>(Make());
}
} // namespace

void TvekReport::DoLoadFromStream() {
    // A converter that returns true has read the stream itself, and the report's own reader is
    // left out. OnAfterLoad follows in both cases. FLoadStream is set only while LoadFromStream
    // runs, so this cannot be called by itself.
    bool Converted = false;
    if (ConverterHooks()->OnLoad) Converted = ConverterHooks()->OnLoad(this, FLoadStream);
    if (!Converted) TvekComponent::LoadFromStream(FLoadStream);
    if (ConverterHooks()->OnAfterLoad) ConverterHooks()->OnAfterLoad(this);
}

// Works in stages: unpack, decrypt, read and check the tree, put back the program's settings, then
// decide whether the result may stay. An exception in the first two is reported and ends the load
// before any object is read. One raised while reading is only noted, and whatever got in goes on
// through the remaining stages.
void TvekReport::LoadFromStream(TStream* Stream) {
    FErrors->Clear();
    TStream* Source = Stream;

    std::unique_ptr<TvekCustomCompressor> Compressor;
    if (CompressorClass) {
        try {
            // A factory that gives no instance leaves the template as it is.
            Compressor = vekMakeService(CompressorClass);
            if (Compressor) {
                Compressor->Report = this;
                Compressor->IsVK3File = true;
                Compressor->CreateStream();
                // What each service reads starts at the template: an unpacked one at its start, a
                // stream it did not take where the template began.
                const qint64 Start = Source->Position();
                if (Compressor->Decompress(Source)) {
                    Source = Compressor->Stream.get();
                    Source->SetPosition(0);
                } else
                    Source->SetPosition(Start);
            }
        } catch (const Exception&) {
            Compressor.reset();
            // Reported at once, since nothing has been read that could be used. The decryption
            // stage below does the same.
            FErrors->Add(vekResources().Get(QStringLiteral("clDecompressError")));
            ReportErrors();
            return;
        }
    }

    // The password tried for decryption. If the template carries a password of its own, reading
    // the properties replaces this one.
    FReportOptions->Password = FReportOptions->HiddenPassword;
    std::unique_ptr<TvekCustomCrypter> Crypter;
    // Needed to the end: decrypted content that is not XML is reported as a wrong password, and a
    // decrypted template has a password stored in plain form and is not asked for one again.
    bool Decrypted = false;
    if (CrypterClass) {
        try {
            Crypter = vekMakeService(CrypterClass);
            if (Crypter) {
                Crypter->CreateStream();
                const qint64 Start = Source->Position();
                Decrypted = Crypter->Decrypt(Source, FReportOptions->Password.toUtf8());
                if (Decrypted) {
                    Source = Crypter->Stream.get();
                    Source->SetPosition(0);
                } else
                    Source->SetPosition(Start);
            }
        } catch (const Exception&) {
            Crypter.reset();
            FErrors->Add(vekResources().Get(QStringLiteral("clDecryptError")));
            ReportErrors();
            return;
        }
    }

    // What a template may not change.
    TvekEngineOptions SavedEngine;
    SavedEngine.Assign(FEngineOptions.get());
    // Assign leaves these three out, so they are carried by hand here and again on the way back.
    SavedEngine.DestroyForms = FEngineOptions->DestroyForms;
    SavedEngine.EnableThreadSafe = FEngineOptions->EnableThreadSafe;
    SavedEngine.UseGlobalDataSetList = FEngineOptions->UseGlobalDataSetList;
    TvekPreviewOptions SavedPreview;
    SavedPreview.Assign(FPreviewOptions.get());
    const QString SavedIniFile = FIniFile;
    // The report's IniFile setter also names the library's settings file: a template that carries one
    // must not move where every later report and window keeps its settings.
    const QString SavedSettingsFile = vekIniFileName();
    TvekCustomPreview* SavedPreviewControl = FPreview.data();
    const bool SavedOldStyle = FOldStyleProgress;
    const bool SavedShowProgress = FShowProgress;
    const bool SavedStoreInDFM = FStoreInDFM;

    // Errors of the Exception family do not leave this method, so this flag and the error list are
    // how a caller learns of them. Both handlers turn the flag back to false.
    FStreamLoaded = true;
    FLoadStream = Source;
    try {
        DoLoadFromStream();
    } catch (const TvekInvalidXMLException& E) {
        FStreamLoaded = false;
        FErrors->Add(Decrypted ? QStringLiteral("Invalid password") : E.Message());
    } catch (const Exception& E) {
        FStreamLoaded = false;
        FErrors->Add(E.Message());
    }
    // Cleared before the services go, because it may point to a stream that one of them owns.
    FLoadStream = nullptr;
    Compressor.reset();
    Crypter.reset();
    // Both checks run after a failed read as well, on what was read up to the error.
    vekCheckExtents(this, FErrors.get());
    vekCheckNesting(this, false, FErrors.get());
    CheckDataPage();

    // Read before Assign overwrites them and written back after it. If the program has MaxMemSize
    // 10 and the template 50, it stays 10, while the template's DoublePass is the one that counts.
    const bool ConvertNulls = FEngineOptions->ConvertNulls;
    const bool IgnoreDevByZero = FEngineOptions->IgnoreDevByZero;
    const bool DoublePass = FEngineOptions->DoublePass;
    FEngineOptions->Assign(&SavedEngine);
    FEngineOptions->DestroyForms = SavedEngine.DestroyForms;
    FEngineOptions->EnableThreadSafe = SavedEngine.EnableThreadSafe;
    FEngineOptions->UseGlobalDataSetList = SavedEngine.UseGlobalDataSetList;
    FEngineOptions->ConvertNulls = ConvertNulls;
    FEngineOptions->IgnoreDevByZero = IgnoreDevByZero;
    FEngineOptions->DoublePass = DoublePass;

    // The same exchange for the preview, with five values coming from the template. FromFile holds
    // them while the program's settings return; a template's OutlineWidth of 200 stays, its Zoom
    // does not.
    TvekPreviewOptions FromFile;
    FromFile.Assign(FPreviewOptions.get());
    FPreviewOptions->Assign(&SavedPreview);
    FPreviewOptions->OutlineVisible = FromFile.OutlineVisible;
    FPreviewOptions->OutlineWidth = FromFile.OutlineWidth;
    FPreviewOptions->OutlineExpand = FromFile.OutlineExpand;
    FPreviewOptions->PagesInCache = FromFile.PagesInCache;
    FPreviewOptions->ThumbnailVisible = FromFile.ThumbnailVisible;

    FIniFile = SavedIniFile;
    // An empty text stands for the default file, so a default in force before the load comes back
    // as the default and not as a chosen name.
    vekSetIniFileName(SavedSettingsFile == vekDefaultIniFileName() ? QString() : SavedSettingsFile);
    // Assigned directly: SetPreview would tell the control about a change and initialise it anew,
    // although nothing has changed for it.
    FPreview = SavedPreviewControl;
    FOldStyleProgress = SavedOldStyle;
    FShowProgress = SavedShowProgress;
    FStoreInDFM = SavedStoreInDFM;

    // Undoes the EncodePwd that SaveToStream applies when it uses no crypter.
    if (!Decrypted) FReportOptions->Password = DecodePwd(FReportOptions->Password);

    // The order of the branches decides what remains. In Info mode the objects are dropped without
    // a password question. A reload, a report in thread-safe mode and a decrypted template are not
    // asked either. A refusal has already shown the error list inside CheckPassword, so that
    // branch only clears; otherwise the list is shown at the end.
    if (FReportOptions->Info)
        Clear();
    else if (!FReloading && !FEngineOptions->EnableThreadSafe && !Decrypted &&
             !FReportOptions->CheckPassword())
        Clear();
    else if (vekAncestorChain().isEmpty()) // an ancestor's errors are the inheriting template's to report
        ReportErrors();
}

// The tree is written into the innermost service and then passed outwards. With both services it
// goes to the crypter's stream, from there to the compressor's stream and then to Stream; with
// neither it is written to Stream directly. The order has to mirror LoadFromStream, which unpacks
// before it decrypts.
void TvekReport::SaveToStream(TStream* Stream, bool SaveChildren, bool SaveDefaultValues, bool Streaming) {
    TStream* Target = Stream;
    std::unique_ptr<TvekCustomCompressor> Compressor;
    if (FReportOptions->Compressed && CompressorClass) Compressor = vekMakeService(CompressorClass);
    if (Compressor) {
        Compressor->Report = this;
        Compressor->IsVK3File = true;
        Compressor->CreateStream();
        Target = Compressor->Stream.get();
    }
    std::unique_ptr<TvekCustomCrypter> Crypter;
    if (!FReportOptions->Password.isEmpty() && CrypterClass) Crypter = vekMakeService(CrypterClass);
    if (Crypter) {
        Crypter->CreateStream();
        Target = Crypter->Stream.get();
    }

    const QString Password = FReportOptions->Password;
    // Lets this report load the same password again without a prompt, as long as no Clear comes
    // between.
    FReportOptions->PrevPassword = Password;
    // The live password is replaced for the time of writing only. With a crypter it stays plain,
    // because the whole text is encrypted afterwards and LoadFromStream does not decode it then.
    if (!Crypter) FReportOptions->Password = EncodePwd(Password);
    TvekCustomPreview* SavedPreview = FPreview.data();
    // The Preview property reads as null while the tree is written. It is set and restored
    // directly, so the control hears nothing of it.
    FPreview = nullptr;
    try {
        // Copies of the whole tree (AssignAll) ask for streaming: they must not turn objects into
        // "inherited" elements that the copy has no ancestor for.
        TvekComponent::SaveToStream(Target, SaveChildren, SaveDefaultValues, Streaming);
    } catch (...) {
        // A failed write must leave neither the encoded password nor the missing preview behind in
        // the report in use.
        FPreview = SavedPreview;
        FReportOptions->Password = Password;
        throw;
    }
    FPreview = SavedPreview;
    FReportOptions->Password = Password;

    if (Crypter) {
        // Back to the start, as writing the tree has left the position at its end. The
        // compressor's stream needs the same before Compress.
        Crypter->Stream->SetPosition(0);
        Crypter->Crypt(Compressor ? Compressor->Stream.get() : Stream, Password.toUtf8());
    }
    if (Compressor) {
        Compressor->Stream->SetPosition(0);
        Compressor->Compress(Stream);
    }
}

void TvekReport::SaveToFile(const QString& FileName) {
    // An absolute ancestor path becomes relative to the template's folder, so the pair can move.
    if (FParentReport.startsWith(u'/')) {
        // With the file in /r/sub/ and the ancestor at /r/base.x the path becomes ../base.x. The
        // report keeps the relative form after the save.
        const QString Relative = QDir(QFileInfo(FileName).absolutePath()).relativeFilePath(FParentReport);
        FParentReport = Relative;
    }
    // The template is built in memory first, so an error while the tree is written leaves an
    // existing file as it was.
    TMemoryStream Stream;
    SaveToStream(&Stream, true, false, false);
    WriteFileAtomically(FileName, Stream.Bytes());
}

// Makes sure a report has a data page, in front of its other pages. It ends at once when the page
// class is not registered or a data page exists already, and then moves nothing. Otherwise the
// dialog components found in the tree are gathered on the new page.
void TvekReport::CheckDataPage() {
    const TClass DataPageClass = GetClass(QStringLiteral("TvekDataPage"));
    if (DataPageClass == nullptr) return;
    std::vector<TvekComponent*> DialogComponents;
    for (TvekComponent* Obj : AllObjects()) {
        if (Obj->InheritsFrom(DataPageClass)) return;
        if (Is<TvekDialogComponent>(Obj)) DialogComponents.push_back(Obj);
    }
    auto* Page = static_cast<TvekComponent*>(DataPageClass->Create(this));
    // An object that already bears the usual name keeps it, and the page gets a generated one.
    if (FindObject(QStringLiteral("Data")) == nullptr)
        Page->SetName(QStringLiteral("Data"));
    else
        Page->CreateUniqueName();
    // Move it to the front: detach and re-append the other pages after it.
    std::vector<TvekComponent*> Others;
    // Collected beforehand because SetParent changes the list walked here. The others keep their
    // order: A, B, Page ends as Page, A, B.
    for (TvekComponent* Obj : Objects())
        if (Obj != Page) Others.push_back(Obj);
    for (TvekComponent* Obj : Others) Obj->SetParent(nullptr);
    for (TvekComponent* Obj : Others) Obj->SetParent(this);
    // The components form one row, 64 apart: 60, 124, 188 and so on.
    double Left = 60;
    for (TvekComponent* Obj : DialogComponents) {
        Obj->SetParent(Page);
        Obj->SetLeft(Left);
        Obj->SetTop(20);
        Left += 64;
    }
}

// The flag decides what a clear frees: direct children that carry it count as the ancestor's and
// stay. It must therefore be lowered before inherited objects can be cleared away.
void TvekReport::SetAncestorFlags(bool Value) {
    FAncestor = Value;
    for (TvekComponent* Obj : AllObjects()) Obj->FAncestor = Value;
}

namespace {
QString vekTemplateIdentity(const QString& FileName) {
    const QFileInfo Info(FileName);
    // Resolves links and dots, so two spellings of one file compare equal. It is empty for a file
    // that does not exist, and the absolute path then has to do.
    const QString Canonical = Info.canonicalFilePath();
    return Canonical.isEmpty() ? Info.absoluteFilePath() : Canonical;
}
} // namespace

// Loads the ancestor into this report itself, keeps a copy of it in FParentReportObject and flags
// the objects as inherited; the report's own content comes on top afterwards. An empty name only
// drops the ancestor. Reading a template's properties calls this too, so it runs nested, once for
// each level of inheritance.
void TvekReport::SetParentReport(const QString& Value) {
    FParentReport = Value;
    FParentReportObject.reset();
    if (Value.isEmpty()) {
        SetAncestorFlags(false);
        return;
    }
    // The load of the ancestor replaces the file name and may replace the serializer, while an
    // outer load still in progress goes on with both.
    const QString SavedFileName = FFileName;
    TvekXMLSerializer* SavedSerializer = FXMLSerializer;
    QString Loaded = Value;
    if (!OnLoadTemplate && !Value.startsWith(u'/')) {
        // For a report /r/a.x the name b.x is tried as /r/b.x first and in the application folder
        // when that does not exist. With OnLoadTemplate this is skipped, and the handler gets the
        // name as written.
        Loaded = vekReportFolderOf(FFileName) + Value;
        if (FFileName.isEmpty() || !QFileInfo::exists(Loaded)) Loaded = GetApplicationFolder() + Value;
    }
    // A template that inherits from itself, directly or through others, would load for ever. The
    // chain stays while the ancestor is copied too, since the copy reads its parent again.
    QStringList& Chain = vekAncestorChain();
    // The outermost call puts the report's own file at the head of the chain and empties the chain
    // when it ends. A nested call removes just its last entry.
    const bool Outermost = Chain.isEmpty();
    if (Outermost && !FFileName.isEmpty()) Chain.append(vekTemplateIdentity(FFileName));
    const QString Identity = vekTemplateIdentity(Loaded);
    if (Chain.contains(Identity)) {
        // With x, a, b in the chain and a met again, the message shows a -> b -> a; x leads to the
        // cycle but is not part of it.
        QStringList Cycle = Chain.mid(Chain.indexOf(Identity));
        Cycle.append(Identity);
        // The guard below does not exist yet, so the chain is emptied by hand before the exception
        // leaves.
        if (Outermost) Chain.clear();
        throw Exception(Format(vekResources().Get(QStringLiteral("clInheritCycle")),
                               {Variant(Cycle.join(QStringLiteral(" -> ")))}));
    }
    Chain.append(Identity);
    // Restores the chain when the load throws too; an entry left behind would later make a sound
    // template look like a cycle.
    struct ChainGuard {
        QStringList& Chain;
        bool Outermost;
        ~ChainGuard() {
            if (Outermost)
                Chain.clear();
            else if (!Chain.isEmpty())
                Chain.removeLast();
        }
    } Guard{Chain, Outermost};
    if (OnLoadTemplate)
        OnLoadTemplate(this, Value);
    else {
        // Only a regular file is an ancestor: a missing one, a folder or a device is an error, raised
        // before anything of this report is cleared.
        const QFileInfo Info(Loaded);
        if (!Info.isFile())
            throw Exception(Format(vekResources().Get(QStringLiteral("clNoParent")),
                                   {Variant(Loaded), Variant(vekResources().Get(
                                                         Info.exists() ? QStringLiteral("clNotRegular")
                                                                       : QStringLiteral("clNoSuchFile")))}));
        LoadFromFile(Loaded);
    }
    // Taken before any of the inheriting content arrives, so it holds the ancestor alone.
    // AncestorLookup compares objects against this copy.
    FParentReportObject = std::make_unique<TvekReport>();
    // Comes before AssignAll, because the copy reads its own parent again and resolves a relative
    // name from this file's folder.
    FParentReportObject->SetFileName(Loaded);
    FParentReportObject->AssignAll(this, true);
    // The ancestor's pages read as custom-sized: an inheriting page then always writes its own paper
    // size, which a reload would otherwise turn to custom when only its dimensions differ.
    for (TvekComponent* Obj : FParentReportObject->AllObjects())
        if (auto* Page = dynamic_cast<TvekReportPage*>(Obj)) Page->SetPaperSize(vekCustomPaperSize);
    FFileName = SavedFileName;
    SetAncestorFlags(true);
    // Set again, since loading the ancestor has cleared it or replaced it by the ancestor's own
    // parent.
    FParentReport = Value;
    FXMLSerializer = SavedSerializer;
}

TvekInheritErrorPrompt& vekInheritErrorPrompt() {
    // False calls the inheriting off. With true, DeleteDuplicates chooses between dropping the
    // report's objects whose names clash and renaming them.
    static TvekInheritErrorPrompt Prompt = [](bool& DeleteDuplicates) {
        return vekQtPromptsWanted() && vekQtInheritErrorPrompt(DeleteDuplicates);
    };
    return Prompt;
}

namespace {
// A name no object of either report has, from the object's own stem.
QString vekReportUniqueName(TvekComponent* Obj, TvekReport* A, TvekReport* B) {
    const QString Stem = Obj->BaseName();
    // Both reports are asked, in their trees and among their components, because the name is given
    // to an object in each. If A has Memo1 and B has Memo2, the result is Memo3.
    for (qint64 I = 1;; ++I) {
        const QString Candidate = Stem + QString::number(I);
        if (A->FindObject(Candidate) == nullptr && B->FindObject(Candidate) == nullptr &&
            A->FindComponent(Candidate) == nullptr && B->FindComponent(Candidate) == nullptr)
            return Candidate;
    }
}

// The comment marks the script language uses around the template's script.
std::pair<QString, QString> vekReportCommentMarks(const QString& Language) {
    if (Language.compare(QLatin1String("C++Script"), Qt::CaseInsensitive) == 0 ||
        Language.compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("/*"), QStringLiteral("*/")};
    if (Language.compare(QLatin1String("BasicScript"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("/\\"), QStringLiteral("/\\")};
    if (Language.compare(QLatin1String("PascalScript"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("{"), QStringLiteral("}")};
    return {QString(), QString()};
}
} // namespace

// Lays the saved objects over the ancestor just loaded. An object's properties travel as XML
// attributes, while its references are gathered in Pending, since their targets may not exist yet.
// Of the children, a page merges into the page of the same name, another object with a taken name
// is dropped or renamed, and the rest are created anew. The method calls itself for each child it
// keeps.
void TvekReport::MergeInherited(TvekComponent* From, TvekComponent* Into, TvekReport* Saved, bool DeleteMode,
                                std::vector<std::unique_ptr<TvekFixupItem>>& Pending) {
    {
        TMemoryStream Unused;
        TvekXMLSerializer Writer(&Unused);
        Writer.SetOwner(Saved);
        // Default values are written for all objects but the report itself. Left out, they would
        // let the ancestor's value stand on a merged page where the saved one had the default.
        Writer.SetSerializeDefaultValues(Into != this);
        const QString Attributes = Writer.ObjToXML(From);
        TvekXMLSerializer Reader(&Unused);
        Reader.SetOwner(this);
        Reader.XMLToObj(Attributes, Into);
        // References wait until every object is in place.
        Reader.CopyFixupList(&Pending);
        Reader.ClearFixups();
        FErrors->AddStrings(Reader.Errors());
    }
    // A copy of the list, because MergeSubreportPage takes pages out of the saved report while
    // this loop runs.
    const TObjectList Children = From->Objects();
    for (TvekComponent* X : Children) {
        // A subreport's page was merged with its subreport and left the saved copy's pages.
        if (X->Parent() != From) continue;
        // An object without a name cannot clash and is simply created.
        TvekComponent* Existing = X->Name().isEmpty() ? nullptr : FindObject(X->Name());
        if (Existing != nullptr && Existing->IsKind(okPage)) {
            MergeInherited(X, Existing, Saved, DeleteMode, Pending);
            continue;
        }
        const bool Renamed = Existing != nullptr;
        // The saved object is left out together with all it holds, and the ancestor's object of
        // that name stays.
        if (Renamed && DeleteMode) continue;
        auto* Obj = static_cast<TvekComponent*>(X->ClassType()->Create(Into));
        if (!Renamed)
            Obj->SetName(X->Name());
        else {
            const QString OldName = X->Name();
            const QString NewName = vekReportUniqueName(X, this, Saved);
            Obj->SetName(NewName);
            // The source is renamed before its properties are copied, or the old name could come
            // back with them. References written from now on carry the new name as well.
            X->SetName(NewName);
            // References gathered earlier still use the old name and mean this object, so they
            // follow it. Without this they would end at the ancestor's object, which keeps that
            // name.
            for (auto& Item : Pending)
                if (Item->Value.compare(OldName, Qt::CaseInsensitive) == 0) Item->Value = NewName;
            if (Is<TvekDataSet>(X)) static_cast<TvekDataSet*>(X)->SetUserName(NewName);
        }
        MergeInherited(X, Obj, Saved, DeleteMode, Pending);
        // Added after the merge, when the dataset has its properties and the new user name.
        if (Renamed && Is<TvekDataSet>(Obj)) FDataSets->Add(static_cast<TvekDataSet*>(Obj));
        if (Is<TvekSubreport>(X) && static_cast<TvekSubreport*>(X)->Page() != nullptr)
            MergeSubreportPage(static_cast<TvekSubreport*>(X), static_cast<TvekSubreport*>(Obj), Saved,
                               DeleteMode, Pending);
    }
}

void TvekReport::MergeSubreportPage(TvekSubreport* From, TvekSubreport* Into, TvekReport* Saved,
                                    bool DeleteMode, std::vector<std::unique_ptr<TvekFixupItem>>& Pending) {
    // The saved subreport's page comes along under a fresh name on a page of its own, so it never
    // lands on a template page that happens to share its name.
    TvekReportPage* SourcePage = From->Page();
    // The page reference read for this subreport holds the page's old name. Resolved at the end,
    // it could lead to a template page of that name, so it is removed and the link is set directly
    // below.
    std::erase_if(Pending, [Into](const std::unique_ptr<TvekFixupItem>& Item) {
        return Item->Obj == Into && Item->PropInfo != nullptr &&
               Item->PropInfo->Name() == QLatin1String("Page");
    });
    auto* NewPage = new TvekReportPage(this);
    const QString PageName = vekReportUniqueName(SourcePage, this, Saved);
    SourcePage->SetName(PageName);
    NewPage->SetName(PageName);
    Into->SetPage(NewPage);
    // Out of the saved report's pages, so that the loop in MergeInherited does not merge it a
    // second time.
    SourcePage->SetParent(nullptr);
    MergeInherited(SourcePage, NewPage, Saved, DeleteMode, Pending);
    Into->SetPage(NewPage);
}

// Turns a finished report into one that inherits from a template: its content is copied to Saved,
// the template is loaded in its place and the copy is merged back over it. False means that the
// template is the report's own file or that the prompt was declined; in the second case the old
// content is restored.
bool TvekReport::InheritFromTemplate(const QString& TemplateName, TvekInheriteMode InheritMode) {
    const auto Expanded = [](const QString& Name) {
        // Both names are made absolute before they are compared, so with the working folder /r the
        // names a.x and /r/a.x count as one file.
        return Name.size() > 1 ? QFileInfo(Name).absoluteFilePath() : Name;
    };
    if (Expanded(FFileName) == Expanded(TemplateName)) return false;

    auto Saved = std::make_unique<TvekReport>();
    Saved->AssignAll(this, true);
    std::vector<std::unique_ptr<TvekFixupItem>> Pending;

    // For a report /r/sub/a.x and the template /r/base.x this gives ../base.x, which
    // SetParentReport resolves from the report's folder again.
    const QString Relative = FFileName.isEmpty()
                                 ? TemplateName
                                 : QDir(QFileInfo(FFileName).absolutePath())
                                       .relativeFilePath(QFileInfo(TemplateName).absoluteFilePath());
    const QString OwnFileName = FFileName;
    SetParentReport(Relative);
    FFileName = OwnFileName;

    // Pages with equal names are no conflict, since MergeInherited joins them. One clash among
    // other named objects is enough to need a decision.
    bool Conflict = false;
    for (TvekComponent* Obj : Saved->AllObjects())
        if (!Obj->IsKind(okPage) && !Obj->Name().isEmpty() && FindObject(Obj->Name()) != nullptr) {
            Conflict = true;
            break;
        }

    bool Result = true;
    bool DeleteMode = InheritMode == imDelete;
    // Only the default mode asks, and only when names clash. An empty prompt function counts as a
    // refusal.
    if (Conflict && InheritMode == imDefault) {
        bool DeleteDuplicates = false;
        Result = vekInheritErrorPrompt() && vekInheritErrorPrompt()(DeleteDuplicates);
        DeleteMode = DeleteDuplicates;
    }

    if (Result) {
        // Read now because the merge replaces the script text with the report's own.
        const QString TemplateScript = FScriptText->Text();
        MergeInherited(Saved.get(), this, Saved.get(), DeleteMode, Pending);
        const auto [Open, Close] = vekReportCommentMarks(FScriptLanguage);
        // The template's script is kept behind the report's own as a comment: in PascalScript the
        // added part is an opening brace, the title line, the script and a closing brace.
        FScriptText->Add(Open);
        FScriptText->Add(QStringLiteral("**********Script from parent report**********"));
        FScriptText->SetText(FScriptText->Text() + TemplateScript);
        FScriptText->Add(Close);
        for (int I = 0; I < FDataSets->Count(); ++I) {
            TvekDataSetItem* Item = FDataSets->Items(I);
            // Linked afresh by name, because the merged items may point to datasets of the saved
            // copy, which is freed when this method ends.
            Item->SetDataSet(FindDataSet(nullptr, Item->DataSetName()));
        }
        // As a load resolves them: a name with a dot is a component of a form or data module.
        for (const auto& Item : Pending) {
            // Caught for each reference on its own, so one that cannot be set is noted and the
            // others are still linked. A name that is not found leaves its property alone.
            try {
                TComponent* Found = FindObject(Item->Value);
                if (Found == nullptr) Found = vekFindComponent(this, Item->Value);
                if (Found != nullptr) Item->PropInfo->SetObject(Item->Obj, Found);
            } catch (const Exception& E) {
                FErrors->Add(E.Message());
            }
        }
    } else {
        // Lowers the inherited flags of the template's objects first, so that they no longer count
        // as the ancestor's when the saved content returns.
        SetParentReport(QString());
        AssignAll(Saved.get(), true);
        FFileName = OwnFileName;
    }
    return Result;
}

QString TvekReport::GetApplicationFolder() {
    if (IsDesigning()) return QDir::currentPath() + u'/';
    // The library's own folder for files it seeks: none, so a relative name is taken from the current
    // working folder, as the language files are.
    return GetAppPath();
}

std::unique_ptr<TMemIniFile> TvekReport::GetIniFile() {
    return vekOpenIniFile(FIniFile);
}

void TvekReport::SelectPrinter() {
    const int Index = vekPrinters()->IndexOf(FPrintOptions->Printer);
    // A printer name that is not in the list leaves the present selection alone.
    if (Index >= 0) vekPrinters()->SetPrinterIndex(Index);
}

// --- script events --------------------------------------------------------------------------------------

namespace {
// Once its message names the script's place: an event run from inside another event (a band a script
// prints) passes it on unchanged.
class EScriptOutOfMemory : public EOutOfMemory {
public:
    using EOutOfMemory::EOutOfMemory;
};
} // namespace

// A text grown too long, or memory run out, is most often a script's doing (a text doubled in a loop):
// the message names the statement that failed, as a compile error names its place.
void TvekReport::GuardScriptCall(const std::function<void()>& Call, const QString& Routine) {
    const auto Placed = [&](const QString& Message) {
        // A routine runs as a program of its own, which knows the statement that failed in it.
        const TtlScript* Program = FScript;
        if (TtlCustomVariable* V = Routine.isEmpty() ? nullptr : FScript->Find(Routine);
            V != nullptr && V->Is(tlscProc) && static_cast<TtlProcVariable*>(V)->Prog() != nullptr)
            Program = static_cast<TtlProcVariable*>(V)->Prog();
        // The recorded error position comes first, and the last statement reached serves when
        // there is none. With neither, the message goes out without a place.
        const QString Pos = !Program->ErrorPos().isEmpty() ? Program->ErrorPos() : Program->LastSourcePos();
        if (Pos.isEmpty()) return Message;
        return Format(vekResources().Get(QStringLiteral("clScrError")), {Variant(Pos), Variant(Message)});
    };
    // The derived class must be caught first: the handler for EOutOfMemory would take it too, and
    // an event inside an event would then get its place added twice.
    try {
        Call();
    } catch (const EScriptOutOfMemory&) {
        throw;
    } catch (const EOutOfMemory& E) {
        throw EScriptOutOfMemory(Placed(E.Message()));
    } catch (const std::bad_alloc&) {
        throw EScriptOutOfMemory(Placed(QStringLiteral("Out of memory")));
    }
}

// Outside a running build nothing happens unless RunAlways is set, so work on the objects at other
// times does not set off their script routines.
void TvekReport::DoNotifyEvent(TObject* Obj, const QString& EventName, bool RunAlways) {
    const bool Running = FEngine && FEngine->Running;
    if ((!Running && !RunAlways) || EventName.isEmpty()) return;
    // The script receives the object as a number, its handle.
    const Variant Args = VarArrayOf({Variant(qint64(ObjectToHandle(Obj)))});
    // One reference captured: the call fits in the function object, with no allocation per event.
    const struct {
        TtlScript* Script;
        const QString& Name;
        const Variant& Args;
    } Event{FScript, EventName, Args};
    GuardScriptCall([&Event] { Event.Script->CallFunction(Event.Name, Event.Args); }, EventName);
}

// Follows the same rule as DoNotifyEvent, but hands Params over by reference, so values the
// routine changes come back to the caller.
void TvekReport::DoParamEvent(const QString& EventName, Variant& Params, bool RunAlways) {
    const bool Running = FEngine && FEngine->Running;
    if ((!Running && !RunAlways) || EventName.isEmpty()) return;
    const struct {
        TtlScript* Script;
        const QString& Name;
        Variant& Params;
    } Event{FScript, EventName, Params};
    GuardScriptCall([&Event] { Event.Script->CallFunction1(Event.Name, Event.Params); }, EventName);
}

namespace {
// The script routine an object names in one of its event properties; empty when it has none.
QString vekReportEventName(TvekComponent* Obj, const QString& Event) {
    const TPropInfo* Prop = GetPropInfo(Obj, Event);
    if (Prop == nullptr) return QString();
    const std::any Value = Prop->GetMethod(Obj);
    // The property may hold something other than a routine's name; the cast then gives null and
    // the result is empty.
    const QString* Name = std::any_cast<QString>(&Value);
    return Name != nullptr ? *Name : QString();
}

// The routine an object names in its OnBeforePrint or OnAfterPrint. Asked for every object printed: the
// property of each class is looked up once, the name is read from the object as it is now.
QString vekPrintEventName(TvekComponent* Obj, bool After) {
    struct TEventProp {
        const TPropInfo* Prop = nullptr;
        bool IsName = false; // holds a routine's name, read as a string without a std::any
    };
    // Index 0 serves OnBeforePrint and index 1 OnAfterPrint. Kept for each thread, the tables need
    // no lock.
    thread_local QHash<TClass, TEventProp> Props[2];
    // A band and its objects take turns: the last two classes asked need no hash look-up.
    thread_local TClass LastClass[2][2] = {};
    thread_local TEventProp LastEvent[2][2];
    const int Kind = After ? 1 : 0;
    const TClass Class = Obj->ClassType();
    // Slot 0 holds the class asked for last and slot 1 the one before it. For band, memo, band,
    // memo the first two requests fill the slots, and each later one only swaps them.
    if (Class != LastClass[Kind][0]) {
        if (Class == LastClass[Kind][1]) {
            std::swap(LastClass[Kind][0], LastClass[Kind][1]);
            std::swap(LastEvent[Kind][0], LastEvent[Kind][1]);
        } else {
            QHash<TClass, TEventProp>& Known = Props[Kind];
            auto It = Known.constFind(Class);
            if (It == Known.constEnd()) {
                TEventProp Event;
                Event.Prop = GetPropInfo(Class, After ? QStringLiteral("OnAfterPrint")
                                                      : QStringLiteral("OnBeforePrint"));
                // A class without the property is stored too, with a null Prop, so its failed
                // search is not repeated. Whether the value is a plain name is settled by the
                // first object of the class.
                if (Event.Prop != nullptr) {
                    const std::any Value = Event.Prop->GetMethod(Obj);
                    Event.IsName = Value.type() == typeid(QString);
                }
                It = Known.insert(Class, Event);
            }
            // The newest entry moves down before it is replaced, which pushes out the older of the
            // two.
            LastClass[Kind][1] = LastClass[Kind][0];
            LastEvent[Kind][1] = LastEvent[Kind][0];
            LastClass[Kind][0] = Class;
            LastEvent[Kind][0] = It.value();
        }
    }
    const TEventProp& Event = LastEvent[Kind][0];
    if (Event.Prop == nullptr) return QString();
    if (Event.IsName) return Event.Prop->GetStr(Obj);
    const std::any Value = Event.Prop->GetMethod(Obj);
    const QString* Name = std::any_cast<QString>(&Value);
    return Name != nullptr ? *Name : QString();
}
} // namespace

void TvekReport::DoBeforePrint(TvekComponent* Obj) {
    // The program's handler runs before the script's routine. The routine's name is read
    // afterwards, so a name the handler changes already counts for this object.
    if (OnBeforePrint) OnBeforePrint(Obj);
    // Most objects name no routine: no call for them.
    const QString Name = vekPrintEventName(Obj, false);
    if (!Name.isEmpty()) DoNotifyEvent(Obj, Name);
}

void TvekReport::DoAfterPrint(TvekComponent* Obj) {
    if (OnAfterPrint) OnAfterPrint(Obj);
    const QString Name = vekPrintEventName(Obj, true);
    if (!Name.isEmpty()) DoNotifyEvent(Obj, Name);
}

void TvekReport::DoPreviewClick(TvekComponent* View, int Button, TShiftState Shift, bool& Modified,
                                bool DblClick) {
    // Modified is the fourth argument, index 3, and is read back from there after the call. The
    // program's handler then receives the script's answer and has the last word.
    Variant Params = VarArrayOf({Variant(qint64(ObjectToHandle(View))), Variant(Button),
                                 Variant(int(ShiftToByte(Shift))), Variant(Modified)});
    // RunAlways is set because a click can come when no build is running. A view without a routine
    // leaves Params unchanged.
    DoParamEvent(vekReportEventName(View, DblClick ? QStringLiteral("OnPreviewDblClick")
                                                   : QStringLiteral("OnPreviewClick")),
                 Params, true);
    Modified = Params.GetElement({3}).ToBool();
    const TvekClickObjectEvent& Handler = DblClick ? OnDblClickObject : OnClickObject;
    if (Handler) Handler(View, Button, Shift, Modified);
}

// --- progress -------------------------------------------------------------------------------------------

bool TvekReport::ProgressWindowWanted(TvekProgressType ProgressType) const {
    // While a report is being built the window needs both options. Printing and exporting need
    // ShowProgress alone.
    return (FOldStyleProgress || ProgressType != ptRunning) && FShowProgress;
}

void TvekReport::AppHandleMessage() {
    if (FEngineOptions->EnableThreadSafe) return;
    // Lets waiting events run in the middle of a build, so the window is painted and a stop
    // request gets through. User actions can therefore reach the report at each call of this
    // method.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 0);
}

namespace {
namespace vekReportProgress {
QString ProgressText(TvekReport* Report, TvekProgressType ProgressType, int Progress) {
    QString Key;
    switch (ProgressType) {
    case ptRunning:
        // The first of two passes has a text of its own, so a user sees why the page count starts
        // again.
        Key = Report->Engine() && Report->EngineOptions()->DoublePass && !Report->Engine()->FinalPass
                  ? QStringLiteral("prRunningFirst")
                  : QStringLiteral("prRunning");
        break;
    case ptPrinting: Key = QStringLiteral("prPrinting"); break;
    case ptExporting: Key = QStringLiteral("prExporting"); break;
    }
    return vekResources().Get(Key).replace(QStringLiteral("%d"), QString::number(Progress));
}
} // namespace vekReportProgress
} // namespace

void TvekReport::InternalOnProgressStart(TvekProgressType ProgressType) {
    // A thread-safe report gives no progress at all: even the program's handler is left out, here
    // and in the two methods below.
    if (FEngineOptions->EnableThreadSafe) return;
    if (OnProgressStart) OnProgressStart(this, ProgressType, 0);
    if (ProgressWindowWanted(ProgressType)) {
        // Remembered for ResumeProgressWindow, which is not told the kind of work.
        FProgressType = ProgressType;
        FProgress = std::make_unique<TvekProgress>();
        FProgress->OnTerminate = [this](TvekProgress*) { SetTerminated(true); };
        // Empty until the first progress call says which page runs.
        FProgress->Execute(0, QString(), true, false);
    }
    if (FPreview && ProgressType == ptRunning) FPreview->InternalOnProgressStart(this, ProgressType, 0);
    AppHandleMessage();
}

void TvekReport::InternalOnProgress(TvekProgressType ProgressType, int Progress) {
    if (FEngineOptions->EnableThreadSafe) return;
    if (OnProgress) OnProgress(this, ProgressType, Progress);
    // The window can be missing although it is wanted, for instance between SuspendProgressWindow
    // and ResumeProgressWindow.
    if (ProgressWindowWanted(ProgressType) && FProgress) {
        FProgress->SetMessage(vekReportProgress::ProgressText(this, ProgressType, Progress));
        // Asks the window directly as well, in addition to its OnTerminate callback.
        if (FProgress->Terminated()) SetTerminated(true);
    }
    // The preview gets a number one lower than the handler and the window: their page 1 is its 0.
    if (FPreview && ProgressType == ptRunning) FPreview->InternalOnProgress(this, ProgressType, Progress - 1);
    AppHandleMessage();
}

void TvekReport::InternalOnProgressStop(TvekProgressType ProgressType) {
    if (FEngineOptions->EnableThreadSafe) return;
    if (OnProgressStop) OnProgressStop(this, ProgressType, 0);
    // Goes before the preview is told, so the progress window is already closed when the preview
    // reacts.
    if (ProgressWindowWanted(ProgressType)) FProgress.reset();
    if (FPreview && ProgressType == ptRunning) FPreview->InternalOnProgressStop(this, ProgressType, 0);
    AppHandleMessage();
}

bool TvekReport::SuspendProgressWindow() {
    // The result tells the caller whether there was a window to take away and so one to bring
    // back.
    if (!FProgress) return false;
    // Read before the window is destroyed, so that ResumeProgressWindow can show the same text
    // again.
    FProgressMessage = FProgress->Message();
    FProgress.reset();
    return true;
}

void TvekReport::ResumeProgressWindow() {
    // Does nothing when a window is already up, so a second call cannot replace it. The options
    // are asked again because they may have changed since the suspension.
    if (FProgress || FEngineOptions->EnableThreadSafe || !ProgressWindowWanted(FProgressType)) return;
    FProgress = std::make_unique<TvekProgress>();
    FProgress->OnTerminate = [this](TvekProgress*) { SetTerminated(true); };
    FProgress->Execute(0, FProgressMessage, true, false);
}

void TvekReport::SetProgressMessage(const QString& Text, bool IsHint) {
    // A report used away from the user interface touches no window, its preview's status bar neither.
    if (FEngineOptions->EnableThreadSafe) return;
    // The progress window takes such a text only during a build in the old style. The preview form
    // gets it whenever there is one.
    if (FOldStyleProgress && FEngine && FEngine->Running && FShowProgress && FProgress)
        FProgress->SetMessage(Text);
    if (FPreviewForm) FPreviewForm->SetMessageText(Text, IsHint);
    AppHandleMessage();
}

} // namespace vekora
