#pragma once
// The report component: the root of a report's object tree (its children are the pages) and the
// owner of what a report needs to load, build and show: option objects, the dataset list, variables,
// styles, the script, the engine and prepared pages, and the error list.
//
// Templates: LoadFromFile/LoadFromStream read the XML the serializer writes, through the optional
// compressor and crypter and the converter hooks. A template may change only some options (see
// LoadFromStream); the password is stored scrambled (each UTF-16 unit 10 lower), which hides it from
// a casual reader and nothing more. ParentReport names an ancestor template: its objects are loaded
// first and flagged, and saving writes only their differences as "inherited" elements.

#include "core/data/vekAggregate.h"
#include "core/data/vekDataSets.h"
#include "core/data/vekVariables.h"
#include "core/objects/vekViews.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekClass.h"
#include "core/report/vekServices.h"
#include "core/report/vekStyles.h"
#include "rtl/Bitmap.h"
#include "rtl/Collection.h"
#include "rtl/IniFiles.h"
#include "rtl/ShiftState.h"
#include "rtl/StringList.h"
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <array>
#include <functional>
#include <memory>

class QThread;
class QTimer;

namespace vekora {

class TtlScript;
class TtlCustomVariable;
class TtlMethodHelper;
class TvekExpressionCache;
struct TvekCalcMemo;
class TvekSubreport;
class TvekProgress;
class TvekReport;

VEK_ENUM_INFO(TvekSilentMode, simMessageBoxes, simSilent, simReThrow)
VEK_ENUM(TvekPreviewButton, pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFullScreen, pbOutline, pbThumbnails,
         pbPageSetup, pbEdit, pbNavigator, pbClose)
VEK_SET(TvekPreviewButtons, TvekPreviewButton)
VEK_ENUM(TvekZoomMode, zmDefault, zmWholePage, zmPageWidth, zmManyPages)
VEK_ENUM(TvekPrintMode, pmDefault, pmSplit, pmJoin, pmScale)
VEK_ENUM(TvekPrintPages, ppAll, ppOdd, ppEven)
VEK_ENUM(TvekDuplexMode, dmNone, dmVertical, dmHorizontal, dmSimplex)
VEK_ENUM(TvekInheriteMode, imDefault, imDelete, imRename)

class TvekEngineOptions : public TPersistent {
    VEK_CLASS(TvekEngineOptions, TPersistent)
public:
    TvekEngineOptions() = default;
    static void DeclareProperties(TPropertyBuilder& P);
    // Copies only from another engine options object.
    void Assign(TPersistent* Source) override;
    // Resets ConvertNulls, DoublePass and IgnoreDevByZero only.
    void Clear();

    bool SilentMode() const { return NewSilentMode == simSilent; }
    void SetSilentMode(bool Value) { NewSilentMode = Value ? simSilent : simMessageBoxes; }

    bool ConvertNulls = true;
    bool DestroyForms = true;
    bool DoublePass = false;
    int MaxMemSize = 10;
    bool PrintIfEmpty = true;
    bool EnableThreadSafe = false;
    // The thread a program builds the report in, when not the main one; not published, not copied.
    QThread* ReportThread = nullptr;
    TvekSilentMode NewSilentMode = simMessageBoxes;
    QString TempDir;
    bool UseFileCache = false;
    bool UseGlobalDataSetList = true;
    bool IgnoreDevByZero = false;
};

class TvekPreviewOptions : public TPersistent {
    VEK_CLASS(TvekPreviewOptions, TPersistent)
public:
    TvekPreviewOptions() = default;
    static void DeclareProperties(TPropertyBuilder& P);
    void Assign(TPersistent* Source) override;
    // Resets the outline, thumbnail and page-cache settings.
    void Clear();

    static TvekPreviewButtons AllButtons();

    bool AllowEdit = true;
    TvekPreviewButtons Buttons = AllButtons();
    bool DoubleBuffered = true;
    bool Maximized = true;
    bool MDIChild = false;
    bool Modal = true;
    bool OutlineExpand = true;
    bool OutlineVisible = false;
    int OutlineWidth = 120;
    int PagesInCache = 50;
    bool ShowCaptions = false;
    bool ThumbnailVisible = false;
    double Zoom = 1.0;
    TvekZoomMode ZoomMode = zmDefault;
    bool PictureCacheInFile = false;
    bool RTLPreview = false;
    bool PagesInPictureCache = false;
    int MaxPagePictureWidth = 1600;
    int MaxPagePictureHeight = 1200;
};

class TvekPrintOptions : public TPersistent {
    VEK_CLASS(TvekPrintOptions, TPersistent)
public:
    TvekPrintOptions() { Clear(); }
    static void DeclareProperties(TPropertyBuilder& P);
    void Assign(TPersistent* Source) override;
    void Clear();

    int Copies = 1;
    bool Collate = true;
    QString PageNumbers;
    int PagesOnSheet = 0;
    QString Printer;
    TvekPrintMode PrintMode = pmDefault;
    int PrintOnSheet = 0;
    TvekPrintPages PrintPages = ppAll;
    bool Reverse = false;
    bool ShowDialog = true;
    bool SwapPageSize = false;
    QString PrnOutFileName;
    TvekDuplexMode Duplex = dmNone;
    int SplicingLine = 3;
};

class TvekReportOptions : public TPersistent {
    VEK_CLASS(TvekReportOptions, TPersistent)
public:
    TvekReportOptions();
    static void DeclareProperties(TPropertyBuilder& P);
    void Assign(TPersistent* Source) override;
    // With Info set, the descriptive part (author, dates, description, picture, version) stays.
    void Clear();
    // True when no password is needed or the user typed it; otherwise reports "Invalid password".
    bool CheckPassword();

    TStringList* Description() { return &FDescription; }
    void SetDescription(TStringList* Value) { FDescription.Assign(Value); }
    TBitmap* Picture() const { return FPicture.get(); }
    void SetPicture(TBitmap* Value) { FPicture->Assign(Value); }

    QString Author;
    bool Compressed = false;
    QString ConnectionName;
    TDateTime CreateDate = 0;
    QString InitString;
    QString Name;
    TDateTime LastChange = 0;
    QString Password;
    QString VersionBuild;
    QString VersionMajor;
    QString VersionMinor;
    QString VersionRelease;
    QString PrevPassword;
    QString HiddenPassword;
    bool Info = false;
    bool IsFMXReport = true;
    TvekReport* Report = nullptr;

private:
    TStringList FDescription;
    std::unique_ptr<TBitmap> FPicture;
};

// Asks the user for a template's password; true with the typed text, false when cancelled. The default
// shows the password window when the program installed the Qt dialog service and refuses otherwise (a
// load never blocks on a console); tests replace it.
using TvekPasswordPrompt = std::function<bool(QString& Password)>;
TvekPasswordPrompt& vekPasswordPrompt();

// Asks what InheritFromTemplate does with objects the report and its new template both name: true
// goes on, deleting the report's duplicates when DeleteDuplicates is set, renaming them otherwise;
// false cancels. The default asks in a window as the password prompt does, and cancels on a console:
// a console run never blocks and nothing changes.
using TvekInheritErrorPrompt = std::function<bool(bool& DeleteDuplicates)>;
TvekInheritErrorPrompt& vekInheritErrorPrompt();

class TvekDataSetItem : public TCollectionItem {
    VEK_CLASS(TvekDataSetItem, TCollectionItem)
public:
    explicit TvekDataSetItem(TCollection* ACollection = nullptr);
    static void DeclareProperties(TPropertyBuilder& P);
    void Assign(TPersistent* Source) override;

    TvekDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TvekDataSet* Value);
    // The dataset's current user name when one is set, else the stored name.
    QString DataSetName() const;
    void SetDataSetName(const QString& Value);
    // The reference the template gave when it named no dataset there is, written back while no dataset
    // is set: a template saved without its data keeps what it had.
    const QString& UnresolvedReference() const { return FUnresolvedReference; }
    void SetUnresolvedReference(const QString& Value) { FUnresolvedReference = Value; }

private:
    TvekDataSet* FDataSet = nullptr;
    QString FDataSetName;
    QString FUnresolvedReference;
};

class TvekReportDataSets : public TCollection {
    VEK_CLASS(TvekReportDataSets, TCollection)
public:
    explicit TvekReportDataSets(TvekReport* AReport);

    TvekReport* Report() const { return FReport; }
    TvekDataSetItem* Add(TvekDataSet* DataSet);
    TvekDataSetItem* Items(int Index) const;
    TvekDataSetItem* Find(TvekDataSet* DataSet) const;
    // By the dataset's user name, ignoring case; items without a dataset are skipped.
    TvekDataSetItem* Find(const QString& Name) const;
    TvekDataSetItem* Find(QStringView Name) const;
    void Delete(const QString& Name);
    // Sets each dataset's report, then initialises it.
    void Initialize();
    void Finalize();

private:
    TvekReport* FReport;
};

// Set by the converter of the library's other edition; empty otherwise.
class TvekConverterEvents : public TObject {
    VEK_CLASS(TvekConverterEvents, TObject)
public:
    TvekGetValueEvent OnGetValue;
    std::function<void(TObject* Sender)> OnPrepareScript;
    std::function<bool(TvekReport* Sender, TStream* Stream)> OnLoad;
    std::function<void(TvekReport* Sender)> OnAfterLoad;
    TvekGetValueEvent OnGetScriptValue;
    QString Filter;
};
TvekConverterEvents* ConverterHooks();
// Shared by all reports.
TvekVariables* GlobalVariables();

using TvekProgressEvent =
    std::function<void(TvekReport* Sender, TvekProgressType ProgressType, int Progress)>;
using TvekReportNotifyEvent = std::function<void(TObject* Sender)>;
using TvekComponentEvent = std::function<void(TvekComponent* Sender)>;
using TvekLoadTemplateEvent = std::function<void(TvekReport* Report, const QString& TemplateName)>;
using TvekClickObjectEvent =
    std::function<void(TvekComponent* Sender, int Button, TShiftState Shift, bool& Modified)>;
using TvekUserFunctionEvent = std::function<Variant(const QString& MethodName, Variant& Params)>;
// The database components ask the host to edit a connection string (the edited text comes back) and
// tell it which connection they use.
using TvekEditConnectionEvent = std::function<QString(const QString& ConnString)>;
using TvekSetConnectionEvent = std::function<void(const QString& ConnString)>;

class TvekReport : public TvekComponent,
                   public IvekDataSetReport,
                   public IvekCalcHost,
                   public TvekAggregateHost {
    VEK_CLASS(TvekReport, TvekComponent)
public:
    explicit TvekReport(TComponent* AOwner = nullptr);
    ~TvekReport() override;
    static void DeclareProperties(TPropertyBuilder& P);

    bool IsKind(TvekObjectKind Kind) const override { return Kind == okReport; }
    QString GetDescription() override;
    // An empty template: no pages, the empty PascalScript script, default options.
    void Clear() override;

    // --- templates ---
    // False (with the report cleared) when the file does not exist and ExceptionIfNotFound is off.
    bool LoadFromFile(const QString& FileName, bool ExceptionIfNotFound = false);
    void LoadFromStream(TStream* Stream) override;
    // Writes a temporary file beside FileName and renames it; a failure raises and keeps the old file.
    void SaveToFile(const QString& FileName);
    void SaveToStream(TStream* Stream, bool SaveChildren = true, bool SaveDefaultValues = false,
                      bool Streaming = false) override;
    // Gives the report a first page "Data" of the data-page class, when that class is registered and
    // the report has none, and moves the dialog components onto it.
    void CheckDataPage();
    // Makes the report inherit from the template; false when it is the report's own file or the
    // user cancelled the name conflict.
    bool InheritFromTemplate(const QString& TemplateName, TvekInheriteMode InheritMode = imDefault);
    static QString EncodePwd(const QString& S);
    static QString DecodePwd(const QString& S);

    // --- building ---
    // Builds the prepared pages: checks the datasets, compiles the script and runs its main block,
    // runs the engine, and puts the template back as it was before (EngineOptions.DestroyForms).
    // False when anything failed or the build was stopped; the errors go to the report's silent mode.
    bool PrepareReport(bool ClearLastReport = true);
    // Registers the report's objects, variables and functions in its script and compiles it.
    bool PrepareScript();
    // Runs a call into the script (the main block, or the routine named); a text grown too long or
    // memory run out names the statement that was running.
    void GuardScriptCall(const std::function<void()>& Call, const QString& Routine = QString());
    // With OldStyleProgress: builds (with a progress window), then previews. Otherwise opens the
    // preview at once and builds inside it when the 50 ms timer fires.
    void ShowReport(bool ClearLastReport = true);
    void ShowPreparedReport();
    // The build timer's handler.
    void OnTimer();
    bool BuildTimerActive() const;
    // Opens the designer (nothing when one is open or no designer is installed).
    void DesignReport(bool Modal = true, bool MDIChild = false);
    // Opened from a design environment: activates an open designer; otherwise, with an environment and
    // an editor of class "TvekReportEditor", shows the designer modally (Modified is left as it is).
    void DesignReport(IvekDesignEnvironment* ADesigner, TObject* Editor);
    // Opens the designer on the prepared report; whether the user changed it.
    bool DesignPreviewPage();
    bool Print();
    bool Export(TvekCustomExportFilter* Filter);

    // --- values ---
    // The value of an expression: the report's own lookup first, then the expression cache. Errors are
    // recorded (with the object being printed) and raised.
    Variant Calc(const QString& Expr) override;
    // In AScript (the report's script when nil). RaiseOnly raises "Error in Calc expression:" with the
    // error and records nothing.
    Variant Calc(const QString& Expr, TtlScript* AScript, bool RaiseOnly = false);
    // Dataset fields, system variables, the host's events, report variables (one-line texts are
    // expressions), global variables and the script's own variables, in that order. A variable whose
    // value refers back to itself raises instead of recursing.
    bool DoGetValue(const QString& Expr, Variant& Value);
    // Whether Calc(Expr) only reads a value: a field the dataset of a platform adapter has, or a
    // system variable. Such a read changes nothing and raises nothing.
    bool PlainReference(const QString& Expr);
    // Whether Calc(Expr) only reads values: a PascalScript condition of numbers, operators and
    // references `<Name>` that are plain references (with the script's Get the report's own).
    bool PlainCondition(const QString& Expr);
    // The callbacks of the script's Get, Set, macro functions and user functions.
    Variant GetScriptValue(Variant& Params);
    Variant SetScriptValue(Variant& Params);
    Variant CallMethod(const QString& MethodName, Variant& Params);
    Variant DoUserFunction(const QString& MethodName, Variant& Params);
    // A host function of the script that outlives later preparations; OnUserFunction serves it.
    void AddFunction(const QString& FuncName, const QString& Category = QString(),
                     const QString& Description = QString());
    Variant GetLocalValue() const;
    void SetLocalValue(const Variant& Value) override;
    Variant GetSelfValue() const;
    void SetSelfValue(TvekView* View) override;
    void SetSelfObject(TObject* Obj);
    bool GetGlobalVariable(const QString& Name, Variant& Value) override;
    bool FindVariable(const QString& Name, Variant& Value) override;
    bool IsDataSetField(const QString& Text) override;

    // --- datasets by user name ---
    TvekDataSet* GetDataset(const QString& Name) const;
    // Splits Name."Field" into the report's dataset and the field; nil and empty otherwise.
    void GetDatasetAndField(const QString& ComplexName, TvekDataSet*& DataSet, QString& Field) const;
    QString GetAlias(TvekDataSet* DataSet) const;
    // (user name, dataset) of every dataset of the report; OnlyDB leaves out user datasets.
    void GetDataSetList(TStrings* List, bool OnlyDB = false) const;
    void GetActiveDataSetList(TStrings* List) const;

    // --- script events ---
    // Calls the script procedure EventName with the object, while the engine runs or with RunAlways.
    void DoNotifyEvent(TObject* Obj, const QString& EventName, bool RunAlways = false);
    void DoParamEvent(const QString& EventName, Variant& Params, bool RunAlways = false);
    void DoBeforePrint(TvekComponent* Obj);
    void DoAfterPrint(TvekComponent* Obj);
    // The same for a printable object, whose event properties are its fields: most name no routine, and
    // then no property is looked up.
    void DoBeforePrint(TvekReportComponent* Obj) {
        if (!Obj->FOnBeforePrint.isEmpty())
            DoBeforePrint(static_cast<TvekComponent*>(Obj));
        else if (OnBeforePrint)
            OnBeforePrint(Obj);
    }
    void DoAfterPrint(TvekReportComponent* Obj) {
        if (!Obj->FOnAfterPrint.isEmpty())
            DoAfterPrint(static_cast<TvekComponent*>(Obj));
        else if (OnAfterPrint)
            OnAfterPrint(Obj);
    }
    // A click on a view in the preview: the view's OnPreviewClick (OnPreviewDblClick) script routine
    // gets [view, button, shift bits, Modified] and may set Modified; then the host's handler. Button is
    // the ordinal of the mouse button (left 0, right 1, middle 2).
    void DoPreviewClick(TvekComponent* View, int Button, TShiftState Shift, bool& Modified,
                        bool DblClick = false);

    // --- progress ---
    virtual void InternalOnProgressStart(TvekProgressType ProgressType);
    virtual void InternalOnProgress(TvekProgressType ProgressType, int Progress);
    virtual void InternalOnProgressStop(TvekProgressType ProgressType);
    void SetProgressMessage(const QString& Text, bool IsHint = false);
    // Closes the progress window while a form of the report waits for the user: behind the form it
    // would show nothing, and its Cancel could stop nothing. True when a window was closed; Resume
    // shows it again.
    bool SuspendProgressWindow();
    void ResumeProgressWindow();

    // --- settings, printers, folders ---
    // The settings file: IniFile when set, else the library's file in the home folder.
    std::unique_ptr<TMemIniFile> GetIniFile();
    // Where relative ancestor names are sought after the template's own folder: the current folder
    // followed by "/" while designing, otherwise the library's file folder (empty: the working folder).
    QString GetApplicationFolder();
    void SelectPrinter();

    // --- properties ---
    QString Version() const { return FVersion; }
    void SetVersion(const QString&) {}
    const QString& ParentReport() const { return FParentReport; }
    void SetParentReport(const QString& Value);
    TvekReport* ParentReportObject() const { return FParentReportObject.get(); }
    TvekDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TvekDataSet* Value);
    QString DataSetName() const;
    void SetDataSetName(const QString& Value);
    bool DotMatrixReport() const { return FDotMatrixReport; }
    void SetDotMatrixReport(bool Value) { FDotMatrixReport = Value; }
    TvekEngineOptions* EngineOptions() const { return FEngineOptions.get(); }
    void SetEngineOptions(TvekEngineOptions* Value) { FEngineOptions->Assign(Value); }
    TvekPreviewOptions* PreviewOptions() const { return FPreviewOptions.get(); }
    void SetPreviewOptions(TvekPreviewOptions* Value) { FPreviewOptions->Assign(Value); }
    TvekPrintOptions* PrintOptions() const { return FPrintOptions.get(); }
    void SetPrintOptions(TvekPrintOptions* Value) { FPrintOptions->Assign(Value); }
    TvekReportOptions* ReportOptions() const { return FReportOptions.get(); }
    void SetReportOptions(TvekReportOptions* Value) { FReportOptions->Assign(Value); }
    const QString& IniFile() const { return FIniFile; }
    // The library's windows keep their settings in this file too.
    void SetIniFile(const QString& Value);
    bool OldStyleProgress() const { return FOldStyleProgress; }
    void SetOldStyleProgress(bool Value) { FOldStyleProgress = Value; }
    // An external preview control; the report links it to itself and its prepared pages.
    TvekCustomPreview* Preview() const { return FPreview.data(); }
    void SetPreview(TvekCustomPreview* Value);
    const QString& ScriptLanguage() const { return FScriptLanguage; }
    void SetScriptLanguage(const QString& Value) { FScriptLanguage = Value; }
    TStringList* ScriptText() const;
    void SetScriptText(TStringList* Value) { FScriptText->Assign(Value); }
    bool ShowProgress() const { return FShowProgress; }
    void SetShowProgress(bool Value) { FShowProgress = Value; }
    bool StoreInDFM() const { return FStoreInDFM; }
    void SetStoreInDFM(bool Value) { FStoreInDFM = Value; }

    QString CurObject() const override { return FCurObject; }
    void SetCurObject(const QString& Value) override { FCurObject = Value; }
    TStrings* Errors() const override { return FErrors.get(); }
    TStringList* DrillState() const { return FDrillState.get(); }
    TvekReportDataSets* DataSets() const { return FDataSets.get(); }
    // What a build adds, after a space, to the error of a listed dataset the program did not give (the
    // dataset's name as argument): how to give it where the program is run. Empty adds nothing.
    std::function<QString(const QString& DataSetName)> MissingDataSetHint;
    TvekReportDataSets* EnabledDataSets() const { return FEnabledDataSets.get(); }
    TvekVariables* Variables() const { return FVariables.get(); }
    TvekStyles* Styles() const { return FStyles.get(); }
    // Copies the set and applies it to the report's text objects; nil removes every style.
    void SetStyles(TvekStyles* Value);
    TStringList* SysVariables() const { return FSysVariables.get(); }
    TtlScript* Script() const { return FScript; }
    TvekExpressionCache* ExpressionCache() const { return FExpressionCache.get(); }
    bool CaseSensitiveExpressions() const;
    void SetCaseSensitiveExpressions(bool Value);
    TvekCustomEngine* Engine() const { return FEngine.get(); }
    TvekCustomPreviewPages* PreviewPages() const { return FPreviewPages.get(); }
    TvekCustomPreviewForm* PreviewForm() const { return FPreviewForm.data(); }
    TvekCustomDesigner* Designer() const { return FDesigner.data(); }
    void SetDesigner(TvekCustomDesigner* Value) { FDesigner = Value; }
    TvekXMLSerializer* XMLSerializer() const { return FXMLSerializer; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    bool Reloading() const { return FReloading; }
    void SetReloading(bool Value) { FReloading = Value; }
    bool Terminated() const { return FTerminated; }
    // True also stops the running script.
    void SetTerminated(bool Value);
    // Lets the user's pending events (a stop) be handled in a long build; none in a thread-safe one.
    void AppHandleMessage();
    bool StreamLoaded() const { return FStreamLoaded; }
    int PagesCount() const { return int(Objects().size()); }
    TvekComponent* Pages(int Index) const { return Objects().at(size_t(Index)); }
    TvekProgress* Progress() const { return FProgress.get(); }
    // The 1 x 1 bitmap whose canvas every text measurement of the report's objects uses.
    TBitmapCanvas* GetDrawBitmap() const { return FDrawBitmap.get(); }
    // The form the report is shown embedded in; the report frees it when it is freed itself.
    QWidget* ParentForm() const { return FParentForm.data(); }
    void SetParentForm(QWidget* Value) { FParentForm = Value; }

    // --- events of the host program ---
    TvekComponentEvent OnAfterPrint;
    TvekComponentEvent OnBeforePrint;
    TvekReportNotifyEvent OnBeginDoc;
    TvekReportNotifyEvent OnEndDoc;
    TvekGetValueEvent OnGetValue;
    TvekNewGetValueEvent OnNewGetValue;
    std::function<void(TvekComponent* Page)> OnManualBuild;
    std::function<void(TvekComponent* Sender)> OnMouseOverObject;
    TvekReportNotifyEvent OnPreview;
    std::function<void(TvekComponent* Page, int CopyNo)> OnPrintPage;
    TvekReportNotifyEvent OnPrintReport;
    TvekReportNotifyEvent OnAfterPrintReport;
    TvekProgressEvent OnProgressStart;
    TvekProgressEvent OnProgress;
    TvekProgressEvent OnProgressStop;
    TvekUserFunctionEvent OnUserFunction;
    TvekLoadTemplateEvent OnLoadTemplate;
    // Sender: the preview window that closed (a TvekCustomPreviewForm).
    TvekReportNotifyEvent OnClosePreview;
    TvekReportNotifyEvent OnAfterScriptCompile;
    TvekClickObjectEvent OnClickObject;
    TvekClickObjectEvent OnDblClickObject;
    // Raised by the database components.
    std::function<void(TComponent* Sender, bool& Connected)> OnBeforeConnect;
    std::function<void(TComponent* Sender)> OnAfterDisconnect;
    TvekEditConnectionEvent OnEditConnection;
    TvekSetConnectionEvent OnSetConnection;
    // Script procedure names.
    QString OnRunDialogs;
    QString OnStartReport;
    QString OnStopReport;
    QString OnReportPrint;

    void Notification(TComponent* AComponent, TOperation Operation) override;

    // --- engine access ---

protected:
    void DefineProperties(TFiler* Filer) override;
    void AddLoadErrors(TStrings* AErrors) override { FErrors->AddStrings(AErrors); }
    void SetCurrentSerializer(TvekXMLSerializer* Serializer) override { FXMLSerializer = Serializer; }
    bool LoadsThreadSafe() const override { return FEngineOptions->EnableThreadSafe; }
    TvekGetAncestorEvent AncestorLookup() override;
    bool FindReportDataSet(const QString& DSName, TvekDataSet*& ADataSet) override;
    bool StoreChildrenInForm() const override { return FStoreInDFM; }

private:
    struct TClearing;

    // Frees the tree as TvekComponent::Clear does, telling of each object freed only the owned
    // components that stay (the others go too), and the designer once at the end.
    void ClearTree();
    void DoLoadFromStream();
    void ReportErrors();
    void SetAncestorFlags(bool Value);
    void MergeInherited(TvekComponent* From, TvekComponent* Into, TvekReport* Saved, bool DeleteMode,
                        std::vector<std::unique_ptr<TvekFixupItem>>& Pending);
    void MergeSubreportPage(TvekSubreport* From, TvekSubreport* Into, TvekReport* Saved, bool DeleteMode,
                            std::vector<std::unique_ptr<TvekFixupItem>>& Pending);
    bool ProgressWindowWanted(TvekProgressType ProgressType) const;
    void ClosePreviewForm();
    // Drops the script's symbols and readies the database datasets' field lists for the designer.
    void ReadyForDesign();
    Variant AggregateCall(const QString& Name, Variant& Params);

    QString FCurObject;
    TvekDataSet* FDataSet = nullptr;
    QString FDataSetName;
    std::unique_ptr<TvekReportDataSets> FDataSets;
    QPointer<TvekCustomDesigner> FDesigner;
    bool FDotMatrixReport = false;
    std::unique_ptr<TStringList> FDrillState;
    std::unique_ptr<TvekReportDataSets> FEnabledDataSets;
    std::unique_ptr<TvekEngineOptions> FEngineOptions;
    std::unique_ptr<TStringList> FErrors;
    QString FFileName;
    QString FIniFile;
    TStream* FLoadStream = nullptr;
    TtlCustomVariable* FLocalValue = nullptr;
    TtlCustomVariable* FSelfValue = nullptr;
    bool FModified = false;
    bool FOldStyleProgress = true;
    QString FParentReport;
    std::unique_ptr<TvekReport> FParentReportObject;
    QPointer<TvekCustomPreview> FPreview;
    QPointer<TvekCustomPreviewForm> FPreviewForm;
    std::unique_ptr<TvekPreviewOptions> FPreviewOptions;
    std::unique_ptr<TvekPrintOptions> FPrintOptions;
    std::unique_ptr<TvekProgress> FProgress;
    TvekProgressType FProgressType = ptRunning;
    QString FProgressMessage; // the text of a suspended progress window
    bool FReloading = false;
    std::unique_ptr<TvekReportOptions> FReportOptions;
    TtlScript* FScript = nullptr; // owned as a component
    QString FScriptLanguage;
    std::unique_ptr<TStringList> FScriptText;
    std::unique_ptr<TStringList> FFakeScriptText;
    bool FShowProgress = true;
    bool FStoreInDFM = true;
    std::unique_ptr<TvekStyles> FStyles;
    std::unique_ptr<TStringList> FSysVariables;
    // FSysVariables' names as a plain list, read for every value asked for; rebuilt after a change,
    // which moves the version on.
    QStringList FSysNames;
    bool FSysNamesStale = true;
    quint64 FSysNamesVersion = 1;
    // What DoGetValue found a text to be, so that a text asked for again (the same few are asked for
    // every record) is neither parsed nor searched for again. The dataset field split depends on the
    // text alone; the system variable and the script symbol hold for the table version they were found
    // in (0: not looked up yet). The dataset itself, the host's events and the variable lists are asked
    // every time.
    struct TvekNameKind {
        QString DataSetName;
        QString Field;
        bool IsField = false;
        qint8 SysKind = -1;
        quint64 SysVersion = 0;
        TtlCustomVariable* Symbol = nullptr;
        quint64 ScriptVersion = 0;
        // The expression cache's function for the text, for the cache's version + 1, as compiled in
        // FunctionScript (the script Calc was given; a routine's locals are the routine's own).
        TtlCustomVariable* Function = nullptr;
        quint64 FunctionVersion = 0;
        TtlScript* FunctionScript = nullptr;
        // What a condition of numbers, operators and system variables alone (a row's highlight,
        // `<Line> mod 2 = 0`, on each of its texts) gave last, and for which values.
        std::shared_ptr<TvekCalcMemo> Memo;
    };
    // The system variable Expr names (a vekSys kind), -1 for none; Kind is Expr's entry.
    int SysKindOf(TvekNameKind& Kind, const QString& Expr);
    // The memo of Kind for Function, nil when its text reads more than system variables.
    std::shared_ptr<TvekCalcMemo> CalcMemo(TvekNameKind& Kind, const QString& Expr,
                                           TtlCustomVariable* Function);
    QHash<QString, TvekNameKind> FNameKinds;
    // Moves on whenever FNameKinds gains or loses entries: a TvekNameKind pointer taken before is
    // still good while it stands. Slots start at 0, which it never is.
    quint64 FNameKindsGeneration = 1;
    // The entries of texts asked for again in the same string, found by where the string keeps its
    // text: this spares hashing it. Each slot holds its string, so no other text can come to be kept at
    // that place while the slot stands.
    struct TvekNameSlot {
        QString Text;
        quint64 Generation = 0;
        TvekNameKind* Kind = nullptr;
        int Uses = 0;
        // Where a string was met last and what it held: only compared, never read through.
        const QChar* Seen = nullptr;
        const TvekNameKind* SeenKind = nullptr;
    };
    // Room for the few dozen texts a band prints with few of them sharing a pair.
    std::array<TvekNameSlot, 256> FNameSlots;
    TvekNameKind* NameKindOf(const QString& Expr);
    // DoGetValue, also giving the entry of Expr (current when it gives false).
    bool LookUp(const QString& Expr, Variant& Value, TvekNameKind*& Kind);
    Variant SysVariableValue(int Kind) const;
    Variant GetScriptValueOf(const QString& Name);
    bool FTerminated = false;
    std::unique_ptr<QTimer> FTimer;
    std::unique_ptr<TvekVariables> FVariables;
    QString FVersion;
    TvekXMLSerializer* FXMLSerializer = nullptr;
    TClearing* FClearing = nullptr; // while ClearTree runs
    bool FStreamLoaded = false;
    std::unique_ptr<TBitmapCanvas> FDrawBitmap;
    QPointer<QWidget> FParentForm;
    // Upper-cased names of the report variables being evaluated now: a variable met again while its
    // own value is computed refers to itself.
    QStringList FVariablesInCalc;
    // Declared last: the script's teardown may still reach the report's lists.
    std::unique_ptr<TvekExpressionCache> FExpressionCache;
    std::unique_ptr<TvekCustomEngine> FEngine;
    std::unique_ptr<TvekCustomPreviewPages> FPreviewPages;
};

// vekCommonErrorHandler with the report's silent mode.
void vekCommonErrorHandler(TvekReport* Report, const QString& Text);

} // namespace vekora
