#pragma once
// The services other parts of the library implement for the report: the engine, the prepared pages
// and their outline, the preview control, the designer window, export filters, wizards, and the
// optional template compressor and crypter. The report reaches them only through these classes. An
// operation a service does not implement raises EAbstractError.
//
// The report makes its engine and prepared pages through vekReportServices, which the engine folder
// fills at start; without it a report has neither (and cannot build).

#include "core/platform/Cursors.h"
#include "core/platform/vekForm.h"
#include "core/xml/vekXML.h"
#include "rtl/Component.h"
#include "rtl/DateUtils.h"
#include "rtl/List.h"
#include "rtl/ShiftState.h"
#include "rtl/Streams.h"
#include "rtl/Variant.h"
#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>

namespace vekora {

class TCanvas;
class TStrings;
class TStringList;
class TvekComponent;
class TvekReport;
class TvekCustomPreviewPages;
class TvekReportPage;
class TvekBand;
class TvekPictureView;
class TvekDialogPage;

class TvekCustomEngine : public TPersistent {
    VEK_CLASS(TvekCustomEngine, TPersistent)
public:
    explicit TvekCustomEngine(TvekReport* AReport);
    ~TvekCustomEngine() override;
    // Scripts read the engine's position, passes and page data through these (Engine.CurY, ...).
    static void DeclareProperties(TPropertyBuilder& P);
    // The report's EngineOptions.DoublePass.
    bool DoublePass() const;

    virtual double GetPageHeight() { return PageHeight; }
    virtual void EndPage();
    virtual void BreakAllKeep() {}
    virtual void NewColumn();
    virtual void NewPage();
    virtual void ShowBand(TvekComponent* Band);
    // The current page's band of that class.
    virtual void ShowBand(TClass BandClass);
    virtual double HeaderHeight();
    virtual double FooterHeight();
    virtual double FreeSpace();
    virtual Variant GetAggregateValue(const QString& Name, const QString& Expression, TvekComponent* Band,
                                      int Flags);
    // True when the build completed.
    virtual bool Run();

    // ShowBand with the report's object of that name.
    void ShowBandByName(const QString& BandName);
    // Asks the report to stop the build.
    void StopReport();

    int CurColumn = 0;
    int CurVColumn = 0;
    int CurLine = 0;
    int CurLineThrough = 0;
    double CurX = 0;
    double CurY = 0;
    bool FinalPass = false;
    std::unique_ptr<TList> NotifyList;
    double PageHeight = 0;
    double PageWidth = 0;
    TvekCustomPreviewPages* PreviewPages = nullptr;
    TvekReport* Report = nullptr;
    bool Running = false;
    TDateTime StartDate = 0;
    TDateTime StartTime = 0;
    int TotalPages = 0;
    // Shows a dialog page instead of the engine's own modal display; a page left with the modal result
    // mrCancel stops the run.
    std::function<void(TvekDialogPage* DialogPage)> OnRunDialog;
    bool SecondScriptCall = false;
};

class TvekCustomOutline : public TPersistent {
    VEK_CLASS(TvekCustomOutline, TPersistent)
public:
    explicit TvekCustomOutline(TvekCustomPreviewPages* APreviewPages) : PreviewPages(APreviewPages) {}

    virtual int GetCount();
    virtual void AddItem(const QString& Text, int Top);
    virtual void LevelDown(int Index);
    virtual void LevelRoot();
    virtual void LevelUp();
    virtual void GetItem(int Index, QString& Text, int& Page, int& Top);
    // PageShift: how many pages the items move on (1 when kept output moves to the next page, 0 when
    // it moves to the next column of the same page).
    virtual void ShiftItems(TvekXMLItem* From, int NewTop, int PageShift = 1);
    virtual TvekXMLItem* GetCurPosition();
    int Count() { return GetCount(); }
    TvekCustomEngine* Engine() const;

    TvekXMLItem* CurItem = nullptr;
    TvekCustomPreviewPages* PreviewPages;
};

VEK_ENUM(TvekAddPageAction, apWriteOver, apAdd)

// The prepared pages of a report. The engine writes into them while it runs (AddSourcePage per report
// page, AddPage per prepared page, AddObject per printed band); the preview, printing, export and the
// prepared-report file read pages back through GetPage. The store of the engine folder implements
// every operation; here each raises EAbstractError.
class TvekCustomPreviewPages : public TObject {
    VEK_CLASS(TvekCustomPreviewPages, TObject)
public:
    explicit TvekCustomPreviewPages(TvekReport* AReport) : Report(AReport) {}
    ~TvekCustomPreviewPages() override;

    virtual int GetCount();
    // The page rebuilt from the store, owned by the store's page cache; nil when the store is empty.
    virtual TvekReportPage* GetPage(int Index);
    // Width and height in whole report pixels; (0, 0) when empty or out of range.
    virtual QPoint GetPageSize(int Index);
    virtual void Clear();
    virtual void Initialize();
    virtual void AddObject(TvekComponent* Obj);
    virtual void AddPage(TvekReportPage* Page);
    virtual void AddSourcePage(TvekReportPage* Page);
    virtual void AddToSourcePage(TvekComponent* Obj);
    virtual void BeginPass();
    virtual void ClearFirstPassPages();
    virtual void CutObjects(int Position);
    virtual void Finish();
    virtual void IncLogicalPageNumber();
    virtual void ResetLogicalPageNumber();
    virtual void PasteObjects(double X, double Y);
    // PageShift as for the outline's ShiftItems.
    virtual void ShiftAnchors(int From, int NewTop, int PageShift = 1);
    virtual void AddPicture(TvekPictureView* Picture);
    virtual bool BandExists(TvekBand* Band);
    virtual int GetCurPosition();
    virtual int GetAnchorCurPosition();
    // Lowest band bottom on the current page; ColumnPosition 0 means any column.
    virtual double GetLastY(double ColumnPosition = 0);
    virtual int GetLogicalPageNo();
    virtual int GetLogicalTotalPages();
    virtual void AddEmptyPage(int Index);
    virtual void DeletePage(int Index);
    virtual void ModifyPage(int Index, TvekReportPage* Page);
    // An empty ClipRect means no clipping.
    virtual void DrawPage(int Index, TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX,
                          double OffsetY, const QRectF& ClipRect = QRectF());
    // The preview's mouse handler for a page; X and Y in the device pixels of the page drawn at Scale.
    virtual void ObjectOver(int Index, int X, int Y, TMouseButton Button, TShiftState Shift, double Scale,
                            double OffsetX, double OffsetY, bool Click, TCursor& Cursor,
                            bool DBClick = false);
    virtual void AddFrom(TvekReport* AReport);
    virtual void LoadFromStream(TStream* Stream, bool AllowPartialLoading = false);
    virtual void SaveToStream(TStream* Stream);
    virtual bool LoadFromFile(const QString& FileName, bool ExceptionIfNotFound = false);
    virtual void SaveToFile(const QString& FileName);
    virtual bool Print();
    virtual bool Export(TComponent* Filter);
    int Count() { return GetCount(); }

    TvekAddPageAction AddPageAction = apWriteOver;
    // Number of the copy being printed; 0 outside printing.
    int CopyNo = 0;
    // Scale handed to text objects while printing; 1 otherwise.
    double PrintScale = 1;
    int CurPage = 0;
    int CurPreviewPage = 0;
    TvekCustomEngine* Engine = nullptr;
    int FirstPage = 0;
    // Owned; made by the store (the outline class belongs to the engine folder).
    std::unique_ptr<TvekCustomOutline> Outline;
    TvekReport* Report;
};

// The factories the engine folder registers. Each returns a new object owned by the report.
class TvekCustomPreviewForm;
struct TvekReportServiceFactories {
    std::function<TvekCustomEngine*(TvekReport*)> CreateEngine;
    std::function<TvekCustomPreviewPages*(TvekReport*)> CreatePreviewPages;
    // The preview window; without it a report previews only through an external preview control.
    std::function<TvekCustomPreviewForm*(TvekReport*)> CreatePreviewForm;
    // Shows a dialog page while the engine asks its dialogs (the report's dialog classes fill it in);
    // empty: the engine shows the page modally itself.
    std::function<TModalResult(TvekComponent* DialogPage)> RunDialogPage;
};
TvekReportServiceFactories& vekReportServices();

// --- preview control ----------------------------------------------------------------------------------

VEK_ENUM(TvekProgressType, ptRunning, ptExporting, ptPrinting)

// The preview window's page control. The report sets PreviewPages and Report when it attaches one,
// calls Init then, and the three progress operations during a build. It is an object of the library as
// well, so that the report's Preview property can be read and set by name, from scripts too.
class TvekCustomPreview : public QWidget, public TObject {
    VEK_CLASS(TvekCustomPreview, TObject)
public:
    explicit TvekCustomPreview(QWidget* Parent = nullptr) : QWidget(Parent) {}
    // The report driving the control lets go of it before its widget parts go.
    ~TvekCustomPreview() override;

    virtual TCanvas* GetCanvas();
    virtual void Init();
    virtual void ShowHint(const QRect& aRect, const QString& Text);
    virtual void HideHint();
    virtual void ClearBackBuffer();
    virtual void Lock();
    virtual void Unlock();
    virtual void RefreshReport();
    virtual void InternalOnProgressStart(TvekReport* Sender, TvekProgressType ProgressType, int Progress);
    virtual void InternalOnProgress(TvekReport* Sender, TvekProgressType ProgressType, int Progress);
    virtual void InternalOnProgressStop(TvekReport* Sender, TvekProgressType ProgressType, int Progress);
    // Hyperlinks of prepared pages move the preview: to a page (1-based), or to the point Top report
    // units below a page's top margin.
    virtual void SetPageNo(int Value) { Q_UNUSED(Value); }
    virtual void SetPosition(int PageN, int Top) {
        Q_UNUSED(PageN);
        Q_UNUSED(Top);
    }
    // The report has let go of the control (it is being freed or took another control): Report and
    // PreviewPages are nil already, and nothing of its pages may stay on view. The report may be in
    // its destructor, so no events may run here.
    virtual void ReportRemoved() {}

    TvekCustomPreviewPages* PreviewPages = nullptr;
    TvekReport* Report = nullptr;
    bool UseReportHints = false;
};

// The preview window: made by the report through vekReportServices().CreatePreviewForm, with its page
// control linked to the report and its prepared pages. Init readies it from the preview options. It is
// an object of the library as well, so report events can hand it over as their sender.
class TvekCustomPreviewForm : public TvekForm, public TObject {
    VEK_CLASS(TvekCustomPreviewForm, TObject)
public:
    explicit TvekCustomPreviewForm(QWidget* Parent = nullptr) : TvekForm(Parent) {}

    // The page control of the window.
    virtual TvekCustomPreview* Preview() = 0;
    virtual void Init() = 0;
    // Writes into the status bar: the hint panel when IsHint, else the message panel.
    virtual void SetMessageText(const QString& Text, bool IsHint) = 0;
    // Double buffering of the page area; off frees its back buffers.
    virtual void SetDoubleBuffered(bool Value) { Q_UNUSED(Value); }
    // A window shown without waiting frees itself when it closes.
    bool FreeOnClose = false;
};

// --- designer window ----------------------------------------------------------------------------------

class TvekCustomDesigner : public TvekForm {
public:
    TvekCustomDesigner(QWidget* AOwner, TvekReport* AReport, bool APreviewDesigner = false);
    ~TvekCustomDesigner() override;

    // True also marks the report modified.
    virtual void SetModified(bool Value);
    virtual void SetPage(TvekComponent* Value) { FPage = Value; }
    // The script text being edited.
    virtual TStrings* GetCode();
    // Called by the report right after it made the window.
    virtual void FormShow(QObject* Sender);
    virtual QString InsertExpression(const QString& Expr);
    virtual void Lock();
    virtual void ReloadPages(int Index);
    virtual void ReloadReport();
    // Called when a dataset of the report is freed.
    virtual void UpdateDataTree();
    virtual void UpdatePage();
    virtual void UpdateInspector();
    virtual void Done();
    virtual void Init();

    TvekReport* Report() const { return FReport; }
    bool IsPreviewDesigner() const { return FIsPreviewDesigner; }
    bool Modified() const { return FModified; }
    TList* Objects() const { return FObjects.get(); }
    TList* SelectedObjects() const { return FSelectedObjects.get(); }
    TvekComponent* Page() const { return FPage; }
    TStrings* Code() { return GetCode(); }

    QString MemoFontName;
    int MemoFontSize = 0;
    bool UseObjectFont = false;
    QWidget* ParentForm = nullptr;

private:
    TvekReport* FReport;
    bool FIsPreviewDesigner;
    bool FModified = false;
    std::unique_ptr<TList> FObjects;
    TvekComponent* FPage = nullptr;
    std::unique_ptr<TList> FSelectedObjects;
};

// The host design environment a report is edited from (a program's own form designer, which opens the
// report through its component editor); the report only asks whether there is one.
class IvekDesignEnvironment {
public:
    virtual ~IvekDesignEnvironment() = default;
};

// Installed by the designer module: makes its designer window. Empty when no designer is present, and
// then designing a report does nothing.
using TvekDesignerFactory =
    std::function<TvekCustomDesigner*(QWidget* AOwner, TvekReport* AReport, bool APreviewDesigner)>;
extern TvekDesignerFactory DesignerFormClass;

// --- export filters -----------------------------------------------------------------------------------

// The prepared pages drive a filter: ShowModal for its options, Start, then per page StartPage,
// ExportObject for each object and FinishPage, and Finish at the end.
class TvekCustomExportFilter : public TComponent {
    VEK_CLASS(TvekCustomExportFilter, TComponent)
public:
    // Lists the filter in vekExportFilters unless it was made through CreateNoRegister.
    explicit TvekCustomExportFilter(TComponent* AOwner);
    ~TvekCustomExportFilter() override;
    static void DeclareProperties(TPropertyBuilder& P);
    // Made without an owner and never listed in the registry.
    template <class T> static T* CreateNoRegister() {
        FNextNoRegister = true;
        return new T(nullptr);
    }

    static QString GetDescription() { return QString(); }
    // The description of this filter's class, as menus list it; a filter returns its GetDescription.
    virtual QString FilterDescription() { return GetDescription(); }
    virtual TModalResult ShowModal() { return mrOk; }
    virtual bool Start() { return true; }
    virtual void ExportObject(TvekComponent* Obj);
    virtual void Finish() {}
    virtual void FinishPage(TvekComponent* Page, int Index) {
        Q_UNUSED(Page);
        Q_UNUSED(Index);
    }
    virtual void StartPage(TvekComponent* Page, int Index) {
        Q_UNUSED(Page);
        Q_UNUSED(Index);
    }
    // True when the filter can start on a page before the one in hand is drawn: the driver then hands
    // it each next page (NextPage) after StartPage of the page in hand, where it holds both.
    virtual bool LooksAhead() { return false; }
    // What the filter reads of a page it will be shown by NextPage, once the page is rebuilt; it may run
    // on a thread of its own beside the filter's other calls, so it reads the page alone. Given to
    // NextPage with the page.
    virtual std::shared_ptr<void> ReadAhead(TvekComponent* Page) {
        Q_UNUSED(Page);
        return nullptr;
    }
    // Page (Index) is exported next: StartPage then gets this same page. Work begun here must not
    // depend on the page in hand, whose objects are drawn after this call. Read is what ReadAhead
    // gave for the page.
    virtual void NextPage(TvekComponent* Page, int Index, const std::shared_ptr<void>& Read) {
        Q_UNUSED(Page);
        Q_UNUSED(Index);
        Q_UNUSED(Read);
    }

    // The choices an export leaves (page range, current page, file name) belong to the report they
    // were made for. The export driver calls ForgetOtherReportChoices before each export: when the
    // filter last exported another report, what that export left goes back to its default, so the
    // dialog offers this report's own proposals; a value a caller set since is kept.
    // NoteReportChoices, after the choices are made, records them as AReport's.
    void ForgetOtherReportChoices(TvekReport* AReport);
    void NoteReportChoices(TvekReport* AReport);

    bool NoRegister() const { return FNoRegister; }
    TStringList* Files() const { return FFiles.get(); }
    // Takes ownership.
    void SetFiles(TStringList* Value);

    bool CurPage = false;
    bool ExportNotPrintable = false;
    QString FileName;
    QString PageNumbers;
    TvekReport* Report = nullptr;
    bool ShowDialog = true;
    TStream* Stream = nullptr;
    bool UseFileCache = true;
    QString DefaultPath;
    bool SlaveExport = false;
    bool ShowProgress = true;
    QString DefaultExt;
    QString FilterDesc;
    bool SuppressPageHeadersFooters = false;
    QString ExportTitle;
    bool OverwritePrompt = false;
    std::function<void(TObject* Sender)> OnBeginExport;
    TDateTime CreationTime = 0;
    bool DataOnly = false;
    // Set by the export driver when an error ends the run, before the filter's last FinishPage and its
    // Finish: a filter that writes files then replaces none of the old ones.
    bool Failed = false;

protected:
    // A filter's own choices of the same kind (the PDF document's title): Forget puts back those still
    // as Note found them; Note records them.
    virtual void ForgetReportChoices() {}
    virtual void NoteFilterChoices() {}

private:
    static inline thread_local bool FNextNoRegister = false;
    bool FNoRegister = false;
    std::unique_ptr<TStringList> FFiles;
    // The report the noted choices belong to (compared, never used), and the choices.
    const TvekReport* FChoicesReport = nullptr;
    QString FChoicesReportFile;
    bool FChoicesNoted = false;
    QString FNotedPageNumbers;
    bool FNotedCurPage = false;
    QString FNotedFileName;
};

// --- wizards ------------------------------------------------------------------------------------------

// A designer extension; its owner is the designer window.
class TvekCustomWizard : public TComponent {
    VEK_CLASS(TvekCustomWizard, TComponent)
public:
    explicit TvekCustomWizard(TvekCustomDesigner* ADesigner);

    static QString GetDescription() { return QString(); }
    virtual bool Execute();

    TvekCustomDesigner* Designer;
    TvekReport* Report;
};

// --- optional template services ----------------------------------------------------------------------

class TvekCustomCompressor;
class TvekCustomCrypter;
using TvekCompressorFactory = std::function<TvekCustomCompressor*()>;
using TvekCrypterFactory = std::function<TvekCustomCrypter*()>;

// Set by constructing a compressor or crypter; empty while none exists (the default).
extern TvekCompressorFactory CompressorClass;
extern TvekCrypterFactory CrypterClass;

class TvekCustomCompressor : public TComponent {
    VEK_CLASS(TvekCustomCompressor, TComponent)
public:
    // Makes Factory the compressor templates use; the previous one comes back when this one goes.
    TvekCustomCompressor(TComponent* AOwner, TvekCompressorFactory Factory);
    ~TvekCustomCompressor() override;

    // A memory stream for templates or without the file cache, else a temporary file.
    void CreateStream();
    // Unpacks Source into Stream; false when Source is not compressed.
    virtual bool Decompress(TStream* Source);
    // Packs Stream into Dest.
    virtual void Compress(TStream* Dest);

    bool IsVK3File = false;
    TvekReport* Report = nullptr;
    std::unique_ptr<TStream> Stream;

private:
    TvekCompressorFactory FOldCompressor;
    QString FTempFile;
};

class TvekCustomCrypter : public TComponent {
    VEK_CLASS(TvekCustomCrypter, TComponent)
public:
    TvekCustomCrypter(TComponent* AOwner, TvekCrypterFactory Factory);

    void CreateStream();
    // Decrypts Source into Stream; false when Source is not encrypted. Key is UTF-8.
    virtual bool Decrypt(TStream* Source, const QByteArray& Key);
    // Encrypts Stream into Dest.
    virtual void Crypt(TStream* Dest, const QByteArray& Key);

    std::unique_ptr<TStream> Stream;
};

} // namespace vekora
