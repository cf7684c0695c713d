#pragma once
// The report designer window, the settings component a host program drops beside its report, the
// permission test every designer command asks, and the designer's registration.
//
// The window is built in steps: this shell holds its menus, tool bars, panels, the close question,
// the key table and the wheel zoom. The design surface, code editor, page tabs, inspector and trees
// join it as they arrive; the menu entries and buttons whose commands are not here yet stay disabled.

#include "core/designer/vekDsgnIntf.h"
#include "core/platform/vekPrinter.h"
#include "core/report/vekServices.h"
#include "designer/vekDesgnSample.h"
#include "designer/vekDesgnSettings.h"
#include "engine/vekPreviewPageSettings.h"
#include <QtCore/QHash>
#include <QtCore/QPoint>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QEventLoop;
class QLabel;
class QMenu;
class QMenuBar;
class QSplitter;
class QStatusBar;
class QTabBar;
class QTimer;
class QToolBar;
class QToolButton;
class QWheelEvent;

namespace vekora {

class TDesignerWorkspace;
class TvekDataTreeForm;
class TvekFont;
class TvekObjectInspector;
class TvekPictureCache;
class TvekReportTreeForm;
class TvekRuler;
class TvekScrollBox;
class TvekUndoBuffer;
class TvekWatchForm;
class TvekClipboard;
class TvekColorSelector;
class TvekLineSelector;
class TtlScript;
class TtlSyntaxMemo;
struct TvekRect;
class TStringList;

// What a settings component forbids the designer, in the order the set stores them.
VEK_ENUM(TvekDesignerRestriction, drDontInsertObject, drDontDeletePage, drDontCreatePage,
         drDontChangePageOptions, drDontCreateReport, drDontLoadReport, drDontSaveReport, drDontPreviewReport,
         drDontEditVariables, drDontChangeReportOptions, drDontEditReportData, drDontShowRecentFiles,
         drDontEditReportScript, drDontEditInternalDatasets)
VEK_SET(TvekDesignerRestrictions, TvekDesignerRestriction)

using TvekLoadReportEvent = std::function<bool(TvekReport* Report)>;
using TvekLoadRecentReportEvent = std::function<bool(TvekReport* Report, const QString& FileName)>;
using TvekSaveReportEvent = std::function<bool(TvekReport* Report, bool SaveAs)>;
using TvekGetTemplateListEvent = std::function<void(TStrings* List)>;
using TvekDesignerNotifyEvent = std::function<void(TObject* Sender)>;
// Sender is the designer window.
using TvekDesignerShowEvent = std::function<void(QObject* Sender)>;

// The designer's settings. The component made last is the current one (DesignerComponent); freeing it
// leaves none current, freeing an older one leaves the current one as it is.
class TvekDesigner : public TComponent {
    VEK_CLASS(TvekDesigner, TComponent)
public:
    explicit TvekDesigner(TComponent* AOwner = nullptr);
    ~TvekDesigner() override;
    static void DeclareProperties(TPropertyBuilder& P);

    TvekFont* DefaultFont() const { return FDefaultFont.get(); }
    // Copies Value into the component's own font.
    void SetDefaultFont(TvekFont* Value);

    bool CloseQuery = true;
    QString DefaultScriptLanguage;
    double DefaultLeftMargin = 10;
    double DefaultRightMargin = 10;
    double DefaultTopMargin = 10;
    double DefaultBottomMargin = 10;
    int DefaultPaperSize = 9;
    TPrinterOrientation DefaultOrientation = poPortrait;
    QString OpenDir;
    QString SaveDir;
    QString TemplatesExt;
    QString TemplateDir;
    bool Standalone = false;
    TvekDesignerRestrictions Restrictions;
    bool RTLLanguage = false;
    bool MemoParentFont = false;
    TvekLoadReportEvent OnLoadReport;
    TvekLoadRecentReportEvent OnLoadRecentReport;
    TvekSaveReportEvent OnSaveReport;
    TvekDesignerShowEvent OnShow;
    TvekDesignerNotifyEvent OnInsertObject;
    TvekDesignerNotifyEvent OnShowStartupScreen;
    TvekGetTemplateListEvent OnGetTemplateList;

private:
    std::unique_ptr<TvekFont> FDefaultFont;
};

// The current settings component, or nil.
TvekDesigner* DesignerComponent();
void SetDesignerComponent(TvekDesigner* Value);
// Whether Component is a settings component that has not been freed.
bool vekDesignerComponentExists(const TvekDesigner* Component);

// True when no settings component is current or the current one does not forbid Op.
bool CheckOp(TvekDesignerRestriction Op);

// The commands the designer's key table can give.
enum class TvekDesignerKeyCommand {
    None,
    ApplyFontSize,
    ApplyScale,
    Paste,
    Copy,
    Cut,
    ScriptPage,
    RunToCursor,
    ToggleBreakpoint,
    StopScript,
    Evaluate,
    RunScript,
    StepScript,
    ApplyFrameWidth
};

// Where the key was pressed.
struct TvekDesignerKeyContext {
    bool FocusInFontSize = false;
    bool FocusInScale = false;
    // A width typed into the frame-width box is taken on Return like a font size.
    bool FocusInFrameWidth = false;
    // A page (not the script) is shown and the design surface has the focus.
    bool WorkspaceFocused = false;
    bool ScriptShown = false;
};

// The key table: the command of Key with exactly the modifiers Shift (the keypad flag already masked;
// Command counts as Ctrl).
TvekDesignerKeyCommand vekDesignerKeyCommand(int Key, Qt::KeyboardModifiers Shift,
                                             const TvekDesignerKeyContext& Context);

class TvekDesignerForm : public TvekCustomDesigner {
    Q_OBJECT
public:
    TvekDesignerForm(QWidget* AOwner, TvekReport* AReport, bool APreviewDesigner = false);
    ~TvekDesignerForm() override;

    void SetModified(bool Value) override;
    TStrings* GetCode() override;
    void FormShow(QObject* Sender) override;
    void Lock() override;
    void SetPage(TvekComponent* Value) override;
    void ReloadPages(int Index) override;
    // Refills the object lists from the current page and gives them to the surface.
    void ReloadObjects();
    // Lays the current page out on the design surface.
    void UpdatePageDimensions();
    // The rulers follow the surface's place in the scroll box.
    void ScrollBoxResize();
    // After the window was restored from LaidWidth to a smaller width.
    void ShareDockRoom(int LaidWidth);
    void ReloadReport() override;
    void UpdateDataTree() override;
    void UpdatePage() override;
    void UpdateInspector() override;
    void Done() override;
    void Init() override;

    // Yes, No or Cancel to the question whether the changes are saved.
    TModalResult AskSave();
    // Writes the report to its file, asking for a name when it has none or SaveAs is set; true when the
    // file was written (or the settings component's save event took the report).
    bool SaveFile(bool SaveAs, bool UseEvents);
    // The file name without its folder, or "Untitled." and the template extension.
    QString GetReportName() const;
    void UpdateCaption();

    void FormCloseQuery(bool& CanClose);
    void FormClose();
    // Zooms by one step per call when Ctrl is held; WheelDelta only gives the direction.
    void FormMouseWheel(Qt::KeyboardModifiers Shift, int WheelDelta);
    // 0 and below (or no number) zooms to 1, above 20 to 20, and a zoom under 1 % to 1 %.
    void SetScale(double Value);
    double Scale() const { return FScale; }
    void SetGridSize1(double Value);
    void SetGridSize2(double Value);
    void SetGridSize3(double Value);
    void SetGridSize4(double Value);
    double GridSize(int Index) const { return FGridSize[Index - 1]; }
    TvekDesignerUnits Units() const { return FUnits; }
    // The units of rulers, grid and sizes; the stored settings and the options also make them the user's.
    void SetUnits(TvekDesignerUnits Value);
    void SetOldUnits(TvekDesignerUnits Value) { FOldUnits = Value; }
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool Value);
    bool GridAlign() const { return FGridAlign; }
    void SetGridAlign(bool Value);
    bool ShowRulers() const { return FShowRulers; }
    void SetShowRulers(bool Value);
    bool ShowGuides() const { return FShowGuides; }
    void SetShowGuides(bool Value);
    void SetShowBandCaptions(bool Value);

    // Everything the settings file keeps, as the window holds it now, and the reverse.
    TvekDesignerSettings Settings() const;
    void ApplySettings(const TvekDesignerSettings& S);
    // Writes the settings file (a preview designer writes nothing). A file that cannot be written is
    // reported and left as it was; a folder that cannot be made saves nothing.
    void SaveState();
    // Reads the settings file, or takes the defaults when UseDefaults is set or the file has no usable
    // settings; with PositionOnly only the window's place. A file that cannot be read gives the defaults.
    void RestoreState(bool UseDefaults, bool PositionOnly);
    void OptionsCmdExecute();
    // The band placement of the options onto the surface.
    void UpdateWorkspaceOptions();
    void AboutCmdExecute();
    // There is no language menu.
    void CreateLangMenu() {}
    void LangSelectClick() {}
    TStringList* RecentFiles() const { return FRecentFiles.get(); }
    // The options the dialog edits beside the stored settings.
    bool EditAfterInsert = false;
    bool DropFields = true;
    bool ShowStartup = false;
    bool FreeBandsPlacement = false;
    // Until the settings file says otherwise, the surface's own placement.
    int GapBetweenBands = 0;
    bool ShowBandCaptions() const { return FShowBandCaptions; }
    QString CodeFontName = QStringLiteral("Courier New");
    int CodeFontSize = 10;
    // The filters of the template and script file dialogs ("|" between description and pattern).
    const QString& OpenDialogFilter() const { return FOpenDialogFilter; }
    const QString& ScriptDialogFilter() const { return FScriptDialogFilter; }
    const QString& SaveScriptDialogFilter() const { return FSaveScriptDialogFilter; }
    // Millimetres to the current units and back; IsX picks the character width or height.
    double mmToUnits(double Value, bool IsX = true) const;
    double UnitsTomm(double Value, bool IsX = true) const;
    const QString& TemplateExt() const { return FTemplateExt; }
    const QString& TemplatePath() const { return FTemplatePath; }
    void SetTemplatePath(const QString& Value) { FTemplatePath = Value; }
    // Refills the tool bar's font box with the installed families, each entry drawn in its own font,
    // and leaves it without a choice.
    void FillFontNameBox();

    // --- pages, tabs and units (vekDesgnPages.cpp) ---
    // The tab of the current page (0 for the script).
    int GetPageIndex() const;
    void SavePagePosition();
    void RestorePagePosition();
    // Width and height of a new object in the current units' default.
    QPointF GetDefaultObjectSize() const;
    QTabBar* Tabs() const { return FTabs; }
    // The three status texts: position, size, scale.
    QString StatusText(int Index) const;
    // The surface's position report: position and size in the current units, or, while a selection is
    // scaled (Scaling), both factors in percent (the rectangle's Right and Bottom).
    void NotifyPosition(const TvekRect& ARect, bool Scaling);

    // --- script page and search (vekDesgnPages.cpp) ---
    TtlSyntaxMemo* CodeWindow() const { return FCodeMemo; }
    // Drops from the data tree into the script: accepted from the tree with a name to give, which goes
    // in at Point (editor pixels) as the expression (<Customers."City">), not as the item's caption.
    bool CodeDropAccepted(const QObject* Source) const;
    void CodeDrop(QPointF Point);
    // The editor's colouring by the report's script language.
    void UpdateSyntaxType();
    // The language box shows the report's language (no entry for one it does not list), and the editor
    // and the script dialogs follow it.
    void ShowScriptLanguage();
    // The find and replace commands: the dialog, then FindText. On a page the search cannot start from
    // the top.
    void FindOrReplace(bool Replace);
    // One search step: the next text object of the page holding the text, or the next hit in the
    // script; true when something was found.
    bool FindText();
    void SetSearch(const QString& Text, const QString& ReplaceText, bool CaseSensitive, bool Replace);

    // --- tab commands (vekDesgnTabs.cpp) ---
    // The tab menu on a right click and page reordering by dragging tabs. A tab's data is the page
    // index it was made with; the script tab and the first page's tab (data 0) neither move nor take drops.
    void BuildTabCommands();
    void TabMouseDown(Qt::MouseButton Button, const QPoint& Pos);
    // A drag starts once the mouse is more than 3 pixels from the press.
    void TabMouseMove(const QPoint& Pos);
    // A right click pops the tab menu up; the left button drops a dragged tab on the tab under Pos.
    void TabMouseUp(Qt::MouseButton Button, const QPoint& Pos);
    void TabMouseLeave();
    // Whether the tab Source may be dropped on the tab Target.
    bool TabDragOver(int Source, int Target) const;
    // Moves Source's page to Target's place (one undo snapshot); false when the drop is refused.
    bool TabDragDrop(int Source, int Target);
    void TabDragEnd();
    // The tab being dragged, or -1.
    int DragTabItem() const { return FDragTabItem; }
    QMenu* TabPopup() const { return FTabPopup; }
    // The script editor takes CodeFontName and CodeFontSize (points; the editor counts pixels).
    void ApplyCodeFont();

    // --- band insertion (vekDesgnPages.cpp) ---
    // Inserts the band of vekBandClasses()[Tag % 100] (vertical from 100 on) on the current page,
    // selects it and records the change; nil without a page.
    TvekComponent* InsertBand(int Tag);
    // Top for a new horizontal band below the page's last one, on the grid.
    double FindFreeSpace() const;
    // Height of a new horizontal band (width of a vertical one) in Units.
    static double NewBandSize(TvekDesignerUnits Units);

    // --- undo (vekDesgnPages.cpp) ---
    TvekUndoBuffer* UndoBuffer() const { return FUndoBuffer.get(); }
    // Loads the state before the last change; false (nothing changed) without one.
    bool Undo();
    // Loads the state the last undo left; false without one.
    bool Redo();

    // --- palette, state sync and file commands (vekDesgnPalette.cpp, vekDesgnFiles.cpp) ---
    // The palette: one button per category, then one per object without a category, in the order they
    // were registered; Tag (the action's "Tag" property) is the entry's index in vekObjects.
    void CreateObjectsToolbar();
    // The extra tool bar stays hidden and empty.
    void CreateExtraToolbar() {}
    // Shows the palette buttons that fit the current page's kind.
    void SwitchToolbar();
    // The categories of the category entry named like the entry at Index; empty without one.
    TvekObjectCategories GetCategory(int Index) const;
    // The select tool: presses it and cancels a pending insertion.
    void SelectToolBClick();
    // An object entry arms the surface's insertion with the size of a trial instance; a category entry
    // pops up the menu of its objects. Sender is the button or menu entry pressed.
    void ObjectsButtonClick(int Tag, QAction* Sender = nullptr);
    void ObjectBandBClick();
    // The palette button of registry index Index, nil when it has none.
    QAction* PaletteButton(int Index) const;
    QMenu* ObjectsPopup() const { return FObjectsPopup; }
    QMenu* BandsPopup() const { return FBandsPopup; }
    // The hint of a registry entry: its resource text, or the description of a trial instance.
    static QString ObjectHint(int Index);
    // A view reports a change of the report (Sender: the view).
    void OnModify(QObject* Sender);
    // The selection changed in Sender; the other views, the tool bars and the boxes follow.
    void OnSelectionChanged(QObject* Sender);
    // The surface finished an insertion gesture: the object is made, named, selected and recorded.
    void OnInsertObject();
    // The enabled and pressed states of the tool bars and the boxes' texts for the selection; the
    // controls' own signals are blocked meanwhile.
    void UpdateControls();
    bool UpdatingControls() const { return FUpdatingControls; }
    // The look new text objects take.
    TSampleFormat* SampleFormat() const { return FSampleFormat.get(); }
    // Whether the entry or box of that name has its command (an entry without one stays disabled).
    bool IsBuilt(const QString& Name) const { return FBuilt.value(Name, false); }
    // File commands; FromWindow is true when the window itself (not a menu entry or button) runs
    // them, and only then are the settings component's file events used.
    void OpenCmdExecute(bool FromWindow);
    void OpenRecentFile(const QString& FileName);
    // Whether the report was written; false also when the designer may not save.
    bool SaveCmdExecute(bool FromWindow);
    bool SaveAsCmdExecute(bool FromWindow);
    void ExitCmdExecute();
    // Opens FileName (or, with an empty name, the file the open dialog gives) in place of the shown
    // report, after asking to save changes (a cancelled or failed save stops it). The file is read into
    // a scratch report first: one that fails to load leaves the shown report as it was. With UseEvents
    // the settings component's load events may load instead. True when a report was loaded.
    bool LoadFile(const QString& FileName, bool UseEvents = false);
    // Makes FileName the newest of at most eight recent files and rebuilds their File menu entries.
    void UpdateRecentFiles(const QString& FileName);
    // The recent-file entries of the File menu, newest first.
    QList<QAction*> RecentFileActions() const;
    // The templates a report may inherit from: the folder's regular files with the template
    // extension (any case), sorted, each with its folder; or what the settings component's event gives.
    void GetTemplateList(TStrings* List);
    // The same for the folder Folder in place of the designer's templates folder.
    void GetTemplateList(TStrings* List, const QString& Folder);
    // The folder with a trailing "/"; an empty text stays empty.
    static QString NormalDir(const QString& Dir);

    // The page, report and dialog commands (vekDesgnReportCommands.cpp). A refused permission does
    // nothing.
    void NewPageCmdExecute();
    void NewDialogCmdExecute();
    void NewReportCmdExecute();
    // A new report's script language, its empty program (in the editor too) and Page's paper and
    // margins, from the settings component when there is one.
    void SetReportDefaults(TvekReportPage* Page);
    void DeletePageCmdExecute();
    // Whether the current page may be deleted: not the data page, the last report page or an inherited one.
    bool CanDeletePage() const;
    // --- page settings: the page options editor for the current report page (not a subreport's);
    // one undo snapshot on OK (vekDesgnReportCommands.cpp).
    void PageSettingsCmdExecute();
    bool CanEditPageSettings() const;
    void ReportDataCmdExecute();
    void ReportStylesCmdExecute();
    void ReportOptionsCmdExecute();
    void VariablesCmdExecute();

    // --- data tree, report tree, watch window and expressions (vekDesgnTools.cpp) ---
    // The tool windows docked in the window: the data tree on the right with the watch window under
    // it (hidden until shown), the report tree on the left above the inspector.
    TvekDataTreeForm* DataTree() const { return FDataTree; }
    TvekReportTreeForm* ReportTree() const { return FReportTree; }
    TvekWatchForm* WatchForm() const { return FWatchForm; }
    // The expression editor owned by the window, started with Expr: the edited text on OK, an empty
    // text otherwise.
    QString InsertExpression(const QString& Expr) override;
    // --- edit and arrange commands (vekDesgnArrange.cpp) ---
    // Each works on the selection of the current page; index 0 is the reference object of the
    // alignment and sizing commands. Too small a selection does nothing (no snapshot).
    void DeleteCmdExecute();
    void SelectAllCmdExecute();
    void GroupCmdExecute();
    void UngroupCmdExecute();
    void EditCmdExecute();
    void BringToFrontCmdExecute();
    void SendToBackCmdExecute();
    void AlignLeftsBClick();
    void AlignRightsBClick();
    void AlignHorzCentersBClick();
    void AlignTopsBClick();
    void AlignBottomsBClick();
    void AlignVertCentersBClick();
    void SameWidthBClick();
    void SameHeightBClick();
    void CenterHorzBClick();
    void CenterVertBClick();
    void SpaceHorzBClick();
    void SpaceVertBClick();
    // Rounds position and size of every selected object to the grid; a grid step of 0 changes nothing.
    void SetToGridBClick();
    // Fills the surface's context menu for the selection; Show pops it up at X, Y of the surface.
    QMenu* PagePopupPopup(double X, double Y, bool Show = true);
    // A child band linked in between the selected band and its old child.
    void AddChildMIClick();
    void TabOrderMIClick();
    void OnComponentMenuClick(TObject* Sender);
    void BuildArrangeCommands();

    // --- preview and script commands (vekDesgnPreview.cpp) ---
    // Builds and previews the report, then restores the template from a snapshot, so nothing the build
    // did to it stays; a failed build is shown in an error box. Ends on the tab it started from.
    void PreviewCmdExecute();
    // Compiles the script; on an error shows the script page with the caret at the error and its text
    // in the editor's message line, and answers false.
    bool CompileScript();
    // Takes the language box's entry after asking; only a registered language is taken.
    void LangCBClick();
    void OpenScriptBClick();
    // The script text is written to a temporary file that replaces the chosen one.
    void SaveScriptBClick();
    void BuildPreviewCommands();
    QComboBox* LangCB() const { return FLangCB; }

    // --- script debugging (vekDesgnDebug.cpp) ---
    // A run from the script page stops before a line when a step was asked, at the line the caret was on
    // for run to cursor, or at a breakpoint. While it stands there the window waits in a loop of its own
    // (the line marked, the commands that would change the report disabled), and the run, step, run to
    // cursor, stop and evaluate commands go on from there. Each starts a run when none goes on.
    void BuildDebugCommands();
    void RunScriptBClick();
    void StepScriptBClick();
    void RunToCursorBClick();
    // Stops a run, also one standing at a line: nothing more of the script runs and nothing is shown.
    void StopScriptBClick();
    // Sets or clears the breakpoint on the caret's line.
    void BreakPointBClick();
    // The evaluate window over the report's script, started with the code editor's selected text; while
    // the run stands at a line it sees the variables of the routine standing there.
    void EvaluateBClick();
    // Lets the watch window evaluate again; the errors the evaluation adds to the report are dropped.
    void UpdateWatches();
    // The script's line hook during a run from the script page.
    void OnRunLine(TtlScript* Sender, const QString& UnitName, const QString& Position);
    bool ScriptRunning() const { return FScriptRunning; }
    bool ScriptPaused() const { return FPauseLoop != nullptr; }
    // The line (from 1) the run stands at; 0 when it does not stand.
    int PausedLine() const { return FPausedLine; }

    // --- zoom box and formatting tool bars (vekDesgnFormat.cpp) ---
    // Index is the chosen entry (6 page width, 7 whole page; those only on a report page with a paper
    // size), otherwise the box's text is the zoom in percent; the zoom is at least 0.3, a text that is
    // no number changes nothing.
    void ScaleCBClick(int Index = -1);
    void BuildFormatCommands();
    // The formatting commands of the text and frame tool bars, the rotation and dot-matrix menus and
    // the selectors, told apart by the sender's "Tag" (a selector's own Tag). The change goes to every
    // selected object that may be modified, as one change of the report, and the tool bars are
    // brought up to date once. A font size that is no whole number from 1 to 1638, or a frame width
    // that is no number of at least 0, changes nothing.
    void ToolButtonClick(QObject* Sender);
    // The colour selector under the font, fill or frame colour button (by its Tag: 5, 26, 27), preset
    // with the first selected view's colour; the picked colour goes through ToolButtonClick.
    void FontColorBClick(QAction* Button);
    // The line-style selector under the frame style button.
    void FrameStyleBClick();
    // The font dialog with the first selected object's font; OK gives it to every selected object.
    void FontBClick();
    // The highlight dialog on the first selected text object; OK copies it to the other selected
    // text objects. Nothing without a text object.
    void HighlightBClick();
    void RotateBClick();
    // The style box: "no style" first, then the report's styles.
    void UpdateStyles();
    TvekColorSelector* ColorSelector() const { return FColorSelector; }
    TvekLineSelector* LineSelector() const { return FLineSelector; }
    QMenu* RotationPopup() const { return FRotationPopup; }
    // How often the tool bars were brought up to date.
    int UpdateControlsCount() const { return FUpdateControlsCount; }

    // --- object clipboard (vekDesgnClipboard.cpp) ---
    // On the script page the code editor's cut, copy and paste; on a page the selected objects go to the
    // object clipboard (cut deletes them, one change) and pasted objects join the page as one change.
    void CutCmdExecute();
    void CopyCmdExecute();
    void PasteCmdExecute();
    // Enables the Paste button when the clipboard holds designer objects or the script page is shown;
    // run when the clipboard changes and when the page switches, not on every timer tick.
    void TimerTimer();
    TvekClipboard* Clipboard() const { return FClipboard.get(); }

    // The menu entry or tool button of that name (as in the window's layout), nil when there is none.
    QAction* Action(const QString& Name) const;
    QComboBox* ScaleCB() const { return FScaleCB; }
    TvekObjectInspector* Inspector() const { return FInspector; }
    // The double-click action of the first selected object: its component editor's dialog or command.
    void ObjectEdit();
    // Shows the script page.
    void SwitchToCodeWindow();
    // On the script page the status bar's first text is the caret's line and column ("12; 5").
    void OnChangePosition();
    // The scroll box's place over the page, and moving it there.
    QPoint ViewportPosition() const;
    void SetViewportPosition(const QPoint& Value);
    // View > Delete Guides: the guides of the report page shown go, as one change.
    void DeleteGuidesCmdExecute();
    // The script dialogs' filter entry (from 1) and default extension for the report's language.
    int ScriptFilterIndex() const { return FScriptFilterIndex; }
    const QString& ScriptDefaultExt() const { return FScriptDefaultExt; }
    // The script caret, column and line counted from 1.
    void SetCodePos(int Column, int Line);
    QPoint CodePos() const { return FCodePos; }
    QMenuBar* MainMenu() const { return FMainMenu; }
    TDesignerWorkspace* Workspace() const { return FWorkspace; }
    TvekScrollBox* ScrollBox() const { return FScrollBox; }
    TvekRuler* TopRuler() const { return FTopRuler; }
    TvekRuler* LeftRuler() const { return FLeftRuler; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void FormCreate();
    void BuildLayout();
    void BuildMenus();
    void BuildToolBars();
    void CreateWorkspace();
    void Localize();
    void FormActivate();
    void FormKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void RunKeyCommand(TvekDesignerKeyCommand Command, int& Key);
    void SetActionCaption(const QString& Name, int Id);
    void SetActionHint(const QString& Name, int Id);
    // Enabled := CheckOp(Op), for an entry whose command is built.
    void EnableByRestriction(const QString& Name, TvekDesignerRestriction Op);
    // Connects the page, report and dialog commands to their entries.
    void BuildReportCommands();
    QAction* AddMenuAction(QMenu* Menu, const QString& Name);
    QAction* AddToolAction(QToolBar* Bar, const QString& Name);
    QComboBox* AddToolCombo(QToolBar* Bar, const QString& Name, int Width);
    bool IsOwnWidget(QObject* Object) const;
    void ShowHint(QWidget* Sender, const QString& Text);
    void CreatePageTabs();
    void TabChanged(int Index);
    void UpdateUndoButtons();
    // On the script page the code editor's own undo; on a page the report's snapshots.
    bool CanUndo() const;
    void CodeChanged();
    // Yes, No, Cancel or All to replacing one occurrence.
    bool AskReplace(bool& ReplaceAll);
    TvekComponent* UndoTarget() const;

    QHash<QString, QAction*> FActions;
    // The entries whose commands exist; every other entry stays disabled.
    QHash<QString, bool> FBuilt;
    QMenuBar* FMainMenu = nullptr;
    QMenu* FFileMenu = nullptr;
    QToolBar* FStandardTB = nullptr;
    QToolBar* FTextTB = nullptr;
    QToolBar* FFrameTB = nullptr;
    QToolBar* FAlignTB = nullptr;
    QToolBar* FExtraToolsTB = nullptr;
    QToolBar* FObjectsTB1 = nullptr;
    QToolBar* FCodeTB = nullptr;
    QComboBox* FScaleCB = nullptr;
    QComboBox* FFontNameCB = nullptr;
    QComboBox* FFontSizeCB = nullptr;
    QComboBox* FStyleCB = nullptr;
    QComboBox* FFrameWidthCB = nullptr;
    QComboBox* FLangCB = nullptr;
    QStatusBar* FStatusBar = nullptr;
    QWidget* FBackPanel = nullptr;
    QWidget* FTabPanel = nullptr;
    QWidget* FLeftDockTB = nullptr;
    QWidget* FRightDockTB = nullptr;
    QWidget* FScrollBoxPanel = nullptr;
    TvekScrollBox* FScrollBox = nullptr;
    TvekRuler* FTopRuler = nullptr;
    TvekRuler* FLeftRuler = nullptr;
    TDesignerWorkspace* FWorkspace = nullptr;
    QWidget* FCodePanel = nullptr;
    QTabBar* FTabs = nullptr;
    QSplitter* FDockSplit = nullptr;
    QLabel* FHintPanel = nullptr;
    QTimer* FTimer = nullptr;
    QMenu* FTabPopup = nullptr;
    QMenu* FBandsPopup = nullptr;
    QMenu* FRotationPopup = nullptr;
    // --- tab commands: the press on a tab and the tab being dragged (vekDesgnTabs.cpp).
    bool FMouseDown = false;
    // The press's X, then on every move the distance from the value before: a drag starts once that
    // exceeds 3 pixels.
    int FMouseTabX = 0;
    // The tab pressed, the one a drag carries.
    int FPressedTab = -1;
    int FDragTabItem = -1;

    std::unique_ptr<TvekPictureCache> FPictureCache;
    std::unique_ptr<TStringList> FRecentFiles;
    std::unique_ptr<TStringList> FPagePositions;
    TtlSyntaxMemo* FCodeMemo = nullptr;
    QString FSearchText;
    QString FSearchReplaceText;
    bool FSearchCase = false;
    bool FSearchReplace = false;
    int FSearchIndex = 0;
    std::unique_ptr<TvekUndoBuffer> FUndoBuffer;
    QLabel* FCoord[3] = {nullptr, nullptr, nullptr};
    // While the tabs are rebuilt their change signal is not a page switch.
    bool FReloadingTabs = false;
    TvekObjectInspector* FInspector = nullptr;
    QPoint FCodePos;
    double FScale = 1;
    double FGridSize[4] = {0.1, 0.1, 4, 0};
    TvekDesignerUnits FUnits = duCM;
    // The user's units, kept while a page kind forces others.
    TvekDesignerUnits FOldUnits = duCM;
    bool FShowGrid = true;
    bool FGridAlign = true;
    bool FShowRulers = true;
    bool FShowGuides = true;
    bool FShowBandCaptions = true;
    // Kept for the tool windows that place them (inspector, report tree, watch window).
    int FSplitPos = -1;
    int FSplit1Pos = 65;
    int FLeftDockSize = 200;
    int FRightDockSize = 150;
    int FLeftDockSplit = 150;
    QString FWatchList;
    QString FOpenDialogFilter;
    QString FScriptDialogFilter, FSaveScriptDialogFilter;
    int FScriptFilterIndex = 1;
    QString FScriptDefaultExt = QStringLiteral("pas");
    QString FTemplateExt;
    QString FTemplatePath;
    // --- palette, state sync and file commands ---
    void BuildFileCommands();
    void BuildPaletteCommands();
    // Steps of SetModified after the snapshot: the Save entries, the tool bars and the other views.
    void SyncModified();
    // File > Save shown and the Save button enabled exactly while the report is modified.
    void UpdateSaveCommands();
    // A written file is the report as it stands: not modified, with its undo and redo steps kept.
    void MarkSaved();
    // Enables each entry that has its command when Enabled; a disabled one is also released.
    void SetEnabled(std::initializer_list<const char*> Names, bool Enabled);
    void SetPressed(const char* Name, bool Pressed);
    bool OfferToSave(bool UseEvents);
    // What the report's file held when it was opened or last saved here, so that a save can tell
    // when another program (a second designer) wrote it since.
    void RememberFileOnDisk();
    // Whether the report may be written to FileName: true unless that file changed on disk since it
    // was opened or last saved here and the author, asked, keeps it.
    bool OverwriteAllowed(const QString& FileName);
    QString FDiskFile;
    QByteArray FDiskDigest; // empty: no such file then
    QList<QAction*> FRecentActions;
    QList<QAction*> FPaletteButtons;
    QMenu* FObjectsPopup = nullptr;
    QObject* FModifiedBy = nullptr;
    std::unique_ptr<TSampleFormat> FSampleFormat;
    bool FLockSelectionChanged = false;
    bool FUpdatingControls = false;

    bool FScriptRunning = false;
    bool FInitDone = false;
    int FWheelRest = 0;
    // --- tool windows (vekDesgnTools.cpp) ---
    // Makes and docks the data tree, report tree and watch window and connects the entries showing them.
    void BuildToolCommands();
    // Widens the docks' first widths to what the inspector and the data tree show.
    void FitDockWidths();
    // Rebuilds the report tree: the change may have freed objects it shows.
    void UpdateReportTree();
    // The report tree's click: the clicked object alone is selected, on its page.
    void ReportTreeSelect();
    // The stored settings of the tool windows and the inspector into the windows, and back.
    void ApplyToolSettings();
    void ReadToolSettings(TvekDesignerSettings& S) const;
    TvekDataTreeForm* FDataTree = nullptr;
    TvekReportTreeForm* FReportTree = nullptr;
    TvekWatchForm* FWatchForm = nullptr;
    QSplitter* FLeftDockSplitter = nullptr;
    QSplitter* FRightDockSplitter = nullptr;
    // The object clipboard (vekDesgnClipboard.cpp).
    void BuildClipboardCommands();
    std::unique_ptr<TvekClipboard> FClipboard;
    // --- edit and arrange commands ---
    // Connects the entry to Handler (run through the guard) and marks it built.
    void BuildCommand(const char* Name, void (TvekDesignerForm::*Handler)());
    void AlignObjects(int Kind);
    QMenu* FPagePopup = nullptr;
    // Script typed since the last snapshot: undo records it first so redo can bring it back.
    bool FCodeTyped = false;
    // The script as the last snapshot holds it, and the call that says a snapshot now holds it.
    QString FRecordedScript;
    void ScriptRecorded();
    // A preview designer's own settings component, and the one that was current before it.
    TvekDesigner* FPreviewDesignerComp = nullptr;
    TvekDesigner* FOldDesignerComp = nullptr;
    // --- formatting tool bars (vekDesgnFormat.cpp) ---
    // The colour and line style picked last, and their selectors, made on first use.
    TAlphaColor FColor = TAlphaColor(0xFF000000u);
    int FLineStyle = 0;
    TvekColorSelector* FColorSelector = nullptr;
    TvekLineSelector* FLineSelector = nullptr;
    int FUpdateControlsCount = 0;
    // Applies the change of Tag to one object; false when the command must stop at once.
    bool ApplyFormat(int Tag, QObject* Sender, TvekComponent* C);
    // --- script debugging (vekDesgnDebug.cpp) ---
    // Starts a run from the script page with the line hook set; Step stops before the first line, ToLine
    // (from 1, 0 for none) is the line run to.
    void StartScriptRun(bool Step, int ToLine);
    // Starts a run, or lets the one standing at a line go on as asked.
    void RunOrGoOn(bool Step, int ToLine);
    // Lets a run standing at a line go on.
    void ResumeScript();
    void PauseScript(int Line, int Column);
    // The key commands of the script page; true when the key ran one.
    bool RunDebugKeyCommand(TvekDesignerKeyCommand Command);
    // While the run stands at a line, the debugging keys also work in the windows above this one (the
    // modal preview of a build that runs inside it).
    bool DebugKeyElsewhere(QObject* Watched, QEvent* Event);
    bool FScriptFirstTime = false;
    bool FScriptStep = false;
    bool FScriptStopped = false;
    int FRunToLine = 0;
    int FPausedLine = 0;
    QEventLoop* FPauseLoop = nullptr;
    bool FEvaluating = false;
};

// Makes TvekDesignerForm the report's designer and adds the designer's string tables; once per run.
void vekRegisterDesigner();

} // namespace vekora
