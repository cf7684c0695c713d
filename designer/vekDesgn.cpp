/*
 * Runs the report designer's main window and the settings component that restricts it. The
 * constructor builds menus, tool bars and docks with their entries disabled; FormShow then makes
 * the drawing surface and inspector, lets Init connect and enable the commands, and loads settings
 * and report. Surface, inspector and window work on the same two lists, Objects and
 * SelectedObjects, so a page switch or reload first empties them and then has the surface forget
 * what it pointed at. Keys pass from eventFilter through a pure key table to RunKeyCommand. On
 * closing, FormCloseQuery settles the changes, and FormClose stores the settings before Done frees
 * what Init made.
 */
#include "designer/vekDesgn.h"

#include "barcode/vekBarcode.h"
#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekClass.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekAbout.h"
#include "designer/vekBarcodeEditor.h"
#include "designer/vekChartEditor.h"
#include "designer/vekCodeUtils.h"
#include "designer/vekCrossEditor.h"
#include "designer/vekDataTree.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnEditors.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditCommon.h"
#include "designer/vekEditOptions.h"
#include "designer/vekInsp.h"
#include "designer/vekReportTree.h"
#include "designer/vekrcDesgn.h"
#include "designer/vekrcInsp.h"
#include "engine/vekPictureCache.h"
#include "rtl/DateUtils.h"
#include "rtl/Dialogs.h"
#include "rtl/IniFiles.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "script/compiler/tl_ilanguages.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QDropEvent>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QKeySequence>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <algorithm>
#include <cmath>
#include <set>

namespace vekora {

// --- the settings component -----------------------------------------------------------------------------

namespace {

// The component whose settings and restrictions apply now, or null. It is a plain reference
// without ownership: the newest component takes the place in its constructor.
TvekDesigner* GDesignerComponent = nullptr;

// Holds the addresses of the components between constructor and destructor. Being a local static,
// the set exists at its first use, even when a component is constructed during static
// initialisation in another source file.
std::set<const TvekDesigner*>& LiveDesignerComponents() {
    static std::set<const TvekDesigner*> Live;
    return Live;
}

} // namespace

TvekDesigner* DesignerComponent() {
    return GDesignerComponent;
}

void SetDesignerComponent(TvekDesigner* Value) {
    GDesignerComponent = Value;
}

// Compares the address alone and does not read through the pointer, so a pointer to a component
// that may have been freed can be passed. Done relies on this before it brings the earlier
// component back.
bool vekDesignerComponentExists(const TvekDesigner* Component) {
    return Component != nullptr && LiveDesignerComponents().count(Component) > 0;
}

// A new component becomes the current one at once, replacing whichever was set before. Code that
// wants the previous one back has to read DesignerComponent() before it constructs another, as
// Init does for the preview designer.
TvekDesigner::TvekDesigner(TComponent* AOwner)
    : TComponent(AOwner), DefaultScriptLanguage(QStringLiteral("PascalScript")),
      TemplatesExt(QStringLiteral("vk3")), FDefaultFont(std::make_unique<TvekFont>()) {
    FDefaultFont->SetName(QStringLiteral("Arial"));
    LiveDesignerComponents().insert(this);
    GDesignerComponent = this;
}

TvekDesigner::~TvekDesigner() {
    LiveDesignerComponents().erase(this);
    // There is one current component: freeing any of them leaves none, so no one reads a stale one.
    GDesignerComponent = nullptr;
}

// Copies the font's values into the component's own font object; the caller keeps its object, and
// null changes nothing.
void TvekDesigner::SetDefaultFont(TvekFont* Value) {
    if (Value != nullptr) FDefaultFont->Assign(Value);
}

void TvekDesigner::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekDesigner;
    P.Prop(QStringLiteral("CloseQuery"), &C::CloseQuery, &C::CloseQuery).Default(true);
    P.Prop(QStringLiteral("DefaultScriptLanguage"), &C::DefaultScriptLanguage, &C::DefaultScriptLanguage);
    // The setter goes through SetDefaultFont, so giving the property a value copies the font and
    // leaves the owned object in place.
    P.Prop(QStringLiteral("DefaultFont"), &C::DefaultFont, &C::SetDefaultFont);
    P.Prop(QStringLiteral("DefaultLeftMargin"), &C::DefaultLeftMargin, &C::DefaultLeftMargin);
    P.Prop(QStringLiteral("DefaultRightMargin"), &C::DefaultRightMargin, &C::DefaultRightMargin);
    P.Prop(QStringLiteral("DefaultTopMargin"), &C::DefaultTopMargin, &C::DefaultTopMargin);
    P.Prop(QStringLiteral("DefaultBottomMargin"), &C::DefaultBottomMargin, &C::DefaultBottomMargin);
    P.Prop(QStringLiteral("DefaultPaperSize"), &C::DefaultPaperSize, &C::DefaultPaperSize);
    P.Prop(QStringLiteral("DefaultOrientation"), &C::DefaultOrientation, &C::DefaultOrientation)
        .Default(poPortrait);
    P.Prop(QStringLiteral("OpenDir"), &C::OpenDir, &C::OpenDir);
    P.Prop(QStringLiteral("SaveDir"), &C::SaveDir, &C::SaveDir);
    P.Prop(QStringLiteral("TemplatesExt"), &C::TemplatesExt, &C::TemplatesExt);
    P.Prop(QStringLiteral("TemplateDir"), &C::TemplateDir, &C::TemplateDir);
    P.Prop(QStringLiteral("Standalone"), &C::Standalone, &C::Standalone).Default(false);
    P.Prop(QStringLiteral("Restrictions"), &C::Restrictions, &C::Restrictions);
    P.Prop(QStringLiteral("RTLLanguage"), &C::RTLLanguage, &C::RTLLanguage).Default(false);
    P.Prop(QStringLiteral("MemoParentFont"), &C::MemoParentFont, &C::MemoParentFont).Default(false);
}

// Answers whether an operation is allowed: true means no restriction stands against it. Without a
// current component everything is allowed. In the preview designer, whose component holds
// drDontCreatePage, CheckOp(drDontCreatePage) is false and the entry for a new page stays
// disabled.
bool CheckOp(TvekDesignerRestriction Op) {
    const TvekDesigner* Current = GDesignerComponent;
    // A value outside the set's range is never contained.
    if (Current == nullptr || int(Op) < int(drDontInsertObject) || int(Op) > int(drDontEditInternalDatasets))
        return true;
    return !Current->Restrictions.Contains(Op);
}

// --- the key table --------------------------------------------------------------------------------------

TvekDesignerKeyCommand vekDesignerKeyCommand(int Key, Qt::KeyboardModifiers Shift,
                                             const TvekDesignerKeyContext& Context) {
    using K = TvekDesignerKeyCommand;
    // The modifier tests compare the whole state; the keypad flag is no modifier of its own.
    Shift &= ~Qt::KeypadModifier;
    // These flags demand exactly the named state. With Ctrl and Shift both down, none of the three
    // is true, so Ctrl+Shift+E does not open the script page.
    const bool None = Shift == Qt::NoModifier;
    const bool CtrlOnly = Shift == Qt::ControlModifier;
    const bool ShiftOnly = Shift == Qt::ShiftModifier;
    // Command stands for Ctrl in the clipboard keys only; Ctrl with Command is neither.
    const bool ClipboardKey = CtrlOnly || Shift == Qt::MetaModifier;
    // Modifiers are not looked at here, so Shift+Enter applies the typed text as well. Enter with
    // the focus elsewhere matches nothing further down and ends as None.
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        if (Context.FocusInFontSize) return K::ApplyFontSize;
        if (Context.FocusInScale) return K::ApplyScale;
        if (Context.FocusInFrameWidth) return K::ApplyFrameWidth;
    }
    // The clipboard keys belong to the drawing surface alone. With the focus in a text box or the
    // script editor, Ctrl+C gives no command here and the box can do its own copying. Delete
    // without Shift is no command of this table either.
    if (Context.WorkspaceFocused) {
        if (Key == Qt::Key_Insert && ShiftOnly) return K::Paste;
        if (Key == Qt::Key_Insert && CtrlOnly) return K::Copy;
        if (Key == Qt::Key_Delete && ShiftOnly) return K::Cut;
        if (ClipboardKey && Key == Qt::Key_C) return K::Copy;
        if (ClipboardKey && Key == Qt::Key_V) return K::Paste;
        if (ClipboardKey && Key == Qt::Key_X) return K::Cut;
    }
    if (Key == Qt::Key_E && CtrlOnly) return K::ScriptPage;
    if (Key == Qt::Key_F4 && None && Context.ScriptShown) return K::RunToCursor;
    if (Key == Qt::Key_F5 && None && Context.ScriptShown) return K::ToggleBreakpoint;
    if (Key == Qt::Key_F2 && CtrlOnly) return K::StopScript;
    // Has to stand before the step test further down, which takes F7 with any modifiers: placed
    // after it, Ctrl+F7 would step through the script and no longer evaluate.
    if (Key == Qt::Key_F7 && CtrlOnly && Context.ScriptShown) return K::Evaluate;
    // Neither the modifiers nor the shown page matter for F9, unlike F4 and F5, which need the
    // script page and no modifier.
    if (Key == Qt::Key_F9) return K::RunScript;
    // Takes what the Ctrl+F7 test left over: plain F7 or F8, and both with other modifiers, for
    // instance Shift+F7. F7 and F8 give the same command here, so what runs it has to look at more
    // than the command to tell them apart.
    if ((Key == Qt::Key_F7 || Key == Qt::Key_F8) && Context.ScriptShown) return K::StepScript;
    return K::None;
}

// --- the window -------------------------------------------------------------------------------------------

namespace {

// Pictures of the button-image strip (cell numbers, ten to a row) for the entries that have one.
const QHash<QString, int>& ButtonImages() {
    // The keys are the object names given in BuildMenus and BuildToolBars and have to match them
    // letter for letter. A tool button whose name is absent gets cell 10 in AddToolAction. Cells
    // may be shared: OpenB and OpenScriptB both show 41.
    static const QHash<QString, int> Images = {
        {"NewB", 40},
        {"OpenB", 41},
        {"SaveB", 42},
        {"PreviewB", 43},
        {"CutB", 44},
        {"CopyB", 45},
        {"PasteB", 46},
        {"UndoB", 47},
        {"RedoB", 48},
        {"NewPageB", 53},
        {"DeletePageB", 54},
        {"PageSettingsB", 55},
        {"NewDialogB", 70},
        {"GroupB", 89},
        {"UngroupB", 88},
        {"ShowGridB", 172},
        {"AlignToGridB", 173},
        {"SetToGridB", 174},
        {"BoldB", 90},
        {"ItalicB", 91},
        {"UnderlineB", 92},
        {"FontB", 93},
        {"HighlightB", 94},
        {"RotateB", 95},
        {"TextAlignLeftB", 96},
        {"TextAlignCenterB", 97},
        {"TextAlignRightB", 98},
        {"TextAlignBlockB", 99},
        {"TextAlignTopB", 100},
        {"TextAlignMiddleB", 101},
        {"TextAlignBottomB", 153},
        {"FrameTopB", 32},
        {"FrameBottomB", 33},
        {"FrameLeftB", 34},
        {"FrameRightB", 35},
        {"FrameAllB", 36},
        {"FrameNoB", 37},
        {"ShadowB", 71},
        {"FontColorB", 39},
        {"FillColorB", 154},
        {"FrameColorB", 155},
        {"FrameStyleB", 156},
        {"AlignLeftsB", 160},
        {"AlignHorzCentersB", 161},
        {"AlignRightsB", 162},
        {"AlignTopsB", 163},
        {"AlignVertCentersB", 164},
        {"AlignBottomsB", 165},
        {"SpaceHorzB", 166},
        {"SpaceVertB", 167},
        {"CenterHorzB", 168},
        {"CenterVertB", 169},
        {"SameWidthB", 170},
        {"SameHeightB", 171},
        {"DeleteMI", 51},
        {"VariablesMI", 60},
        {"OpenScriptB", 41},
        {"SaveScriptB", 42},
        {"RunScriptB", 158},
        {"RunToCursorB", 180},
        {"StepScriptB", 181},
        {"StopScriptB", 182},
        {"BreakPointB", 183},
        {"EvaluateB", 184},
        {"ObjectSelectB", 177},
        {"ObjectBandB", 157},
        {"FindMI", 43},
        {"BringtoFrontMI", 175},
        {"SendtoBackMI", 176},
        {"ReportDataMI", 178},
        {"ReportSettingsMI", 55},
        {"ReportStylesMI", 189},
    };
    return Images;
}

// The menu entries that show the picture of the tool button running the same command.
const QHash<QString, QString>& MenuPictures() {
    // Left is a menu entry, right the tool button that lends its icon; Localize looks both up by
    // name and skips a pair when either is unknown. Menu entries without such a button take their
    // cell from ButtonImages directly.
    static const QHash<QString, QString> Pictures = {
        {"NewReportMI", "NewB"},
        {"OpenMI", "OpenB"},
        {"SaveMI", "SaveB"},
        {"SaveAsMI", "SaveB"},
        {"PreviewMI", "PreviewB"},
        {"NewPageMI", "NewPageB"},
        {"NewPageMI1", "NewPageB"},
        {"NewDialogMI", "NewDialogB"},
        {"NewDialogMI1", "NewDialogB"},
        {"DeletePageMI", "DeletePageB"},
        {"DeletePageMI1", "DeletePageB"},
        {"PageSettingsMI", "PageSettingsB"},
        {"PageSettingsMI1", "PageSettingsB"},
        {"CutMI", "CutB"},
        {"CopyMI", "CopyB"},
        {"PasteMI", "PasteB"},
        {"UndoMI", "UndoB"},
        {"RedoMI", "RedoB"},
        {"GroupMI", "GroupB"},
        {"UngroupMI", "UngroupB"},
    };
    return Pictures;
}

} // namespace

// Makes what can exist without a loaded report. The surface, the page tabs and the inspector come
// later, in FormShow, so until then FWorkspace is null and many methods test for it before using
// it.
TvekDesignerForm::TvekDesignerForm(QWidget* AOwner, TvekReport* AReport, bool APreviewDesigner)
    : TvekCustomDesigner(AOwner, AReport, APreviewDesigner) {
    setObjectName(QStringLiteral("TvekDesignerForm"));
    // A window of its own: minimise and maximise like any main window; Escape does not close it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    // Never larger than the screen, as a restored size is not either.
    QSize Size(988, 610);
    // Width and height are cut separately: on an available area of 1280 by 600 the size becomes
    // 988 by 600.
    if (const QScreen* Screen = screen()) Size = Size.boundedTo(Screen->availableGeometry().size());
    resize(Size);
    // Must come before the filter is installed on the application: from then on eventFilter may
    // run at any time, and it uses the hint panel and the combo boxes without testing them for
    // null.
    BuildLayout();
    OnCloseQuery = [this](TvekForm*, bool& CanClose) { FormCloseQuery(CanClose); };
    OnClose = [this](TvekForm*) { FormClose(); };
    FormCreate();
    // Keys and wheel turns reach the focus widget first; the window looks at them before it does.
    qApp->installEventFilter(this);
}

// The application's filter goes first. It sees the events of all widgets, and while the members
// are being taken apart none of them may reach eventFilter of a half-destroyed window.
TvekDesignerForm::~TvekDesignerForm() {
    qApp->removeEventFilter(this);
    // The surface outlives the lists it shares (Qt frees it with the window's children).
    if (FWorkspace != nullptr) {
        FWorkspace->Objects = nullptr;
        FWorkspace->SelectedObjects = nullptr;
        FWorkspace->Page = nullptr;
    }
    // A window freed without closing still gives back the settings component it replaced.
    if (FInitDone) Done();
    // Hiding the dialog while its base is torn down moves the focus, and a box that loses it reports
    // its text: none of that may reach the handlers of this window, which is gone by then.
    for (QObject* Child : findChildren<QObject*>()) disconnect(Child, nullptr, this, nullptr);
}

// Sets the values that hold until settings are applied. The four grid steps belong, in order, to
// centimetres, inches, pixels, and the dialog and data pages, which is how SetUnits and SetPage
// pick them.
void TvekDesignerForm::FormCreate() {
    FGridSize[0] = 0.1;
    FGridSize[1] = 0.1;
    FGridSize[2] = 4;
    FGridSize[3] = vk01cm;
    MemoFontName = QStringLiteral("Arial");
    MemoFontSize = 10;
    UseObjectFont = true;
    if (TvekDesigner* Comp = DesignerComponent()) {
        // Turns ".vk3" into "vk3" in the component itself, because GetReportName puts the dot in
        // front of the extension on its own. A text that is just a dot is left alone.
        if (Comp->TemplatesExt.size() > 1 && Comp->TemplatesExt.startsWith(u'.'))
            Comp->TemplatesExt.remove(0, 1);
        FTemplateExt = Comp->TemplatesExt;
    } else
        FTemplateExt = QStringLiteral("vk3");
}

// Gives null for a name that was not registered. Some callers test for it, but others, such as
// SetShowGrid and the Build helper in Init, use the result directly, so renaming an entry means
// renaming it at each of its uses.
QAction* TvekDesignerForm::Action(const QString& Name) const {
    return FActions.value(Name, nullptr);
}

// Makes the entry without text and disabled: Localize supplies the caption, and Init enables it
// once a handler is connected. The name is the key in FActions, where a second entry of the same
// name would replace the first; hence the trailing 1 in names such as NewPageMI1.
QAction* TvekDesignerForm::AddMenuAction(QMenu* Menu, const QString& Name) {
    QAction* A = Menu->addAction(QString());
    A->setObjectName(Name);
    A->setEnabled(false);
    FActions.insert(Name, A);
    return A;
}

QAction* TvekDesignerForm::AddToolAction(QToolBar* Bar, const QString& Name) {
    QAction* A = Bar->addAction(QString());
    A->setObjectName(Name);
    A->setEnabled(false);
    const int Image = ButtonImages().value(Name, 10);
    A->setIcon(vekStripIcon(Image));
    FActions.insert(Name, A);
    // The bar makes the button when the action is added, so it can be asked for only now. The name
    // goes on the button as well as on the action, so either can be found by it.
    if (QWidget* Button = Bar->widgetForAction(A)) {
        Button->setObjectName(Name);
        Button->installEventFilter(this);
    }
    return A;
}

// The box starts disabled and is not entered in FActions, so SetActionHint and EnableByRestriction
// cannot reach it. Its hint travels in the property TagString, which Localize sets and eventFilter
// reads.
QComboBox* TvekDesignerForm::AddToolCombo(QToolBar* Bar, const QString& Name, int Width) {
    auto* Box = new QComboBox(Bar);
    Box->setObjectName(Name);
    Box->setFixedWidth(Width);
    Box->setEnabled(false);
    Box->installEventFilter(this);
    Bar->addWidget(Box);
    return Box;
}

void TvekDesignerForm::BuildMenus() {
    FMainMenu = new QMenuBar(this);
    FMainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Registers the menu's own action under the menu's name, so Localize can caption a menu like
    // any entry. It does not go through AddMenuAction, so the menu itself is enabled from the
    // start.
    const auto Menu = [this](const QString& Name) {
        QMenu* M = FMainMenu->addMenu(QString());
        M->setObjectName(Name);
        FActions.insert(Name, M->menuAction());
        return M;
    };
    FFileMenu = Menu(QStringLiteral("FileMenu"));
    for (const char* Name : {"NewMI", "NewReportMI", "NewPageMI", "NewDialogMI", "OpenMI", "SaveMI",
                             "SaveAsMI", "PreviewMI", "PageSettingsMI", "ExitMI"})
        AddMenuAction(FFileMenu, QLatin1String(Name));
    QMenu* EditMenu = Menu(QStringLiteral("EditMenu"));
    for (const char* Name : {"UndoMI", "RedoMI", "CutMI", "CopyMI", "PasteMI", "DeleteMI", "DeletePageMI",
                             "SelectAllMI", "GroupMI", "UngroupMI", "EditMI"})
        AddMenuAction(EditMenu, QLatin1String(Name));
    EditMenu->addSeparator()->setObjectName(QStringLiteral("N2"));
    for (const char* Name : {"FindMI", "ReplaceMI", "FindNextMI", "BringtoFrontMI", "SendtoBackMI"})
        AddMenuAction(EditMenu, QLatin1String(Name));
    QMenu* ReportMenu = Menu(QStringLiteral("ReportMenu"));
    for (const char* Name : {"ReportDataMI", "VariablesMI", "ReportStylesMI", "ReportSettingsMI"})
        AddMenuAction(ReportMenu, QLatin1String(Name));
    QMenu* ViewMenu = Menu(QStringLiteral("ViewMenu"));
    for (const char* Name : {"ShowRulersMI", "ShowGuidesMI", "DeleteGuidesMI", "OptionsMI"})
        AddMenuAction(ViewMenu, QLatin1String(Name));
    Action(QStringLiteral("ShowRulersMI"))->setCheckable(true);
    Action(QStringLiteral("ShowGuidesMI"))->setCheckable(true);
    QMenu* HelpMenu = Menu(QStringLiteral("HelpMenu"));
    AddMenuAction(HelpMenu, QStringLiteral("AboutMI"));

    // The popup has entries of its own in place of the main menu's, told apart by the trailing 1.
    // Localize gives both sets the same texts: NewPageMI and NewPageMI1 both take number 2420.
    FTabPopup = new QMenu(this);
    FTabPopup->setObjectName(QStringLiteral("TabPopup"));
    for (const char* Name : {"NewPageMI1", "NewDialogMI1", "DeletePageMI1", "PageSettingsMI1"})
        AddMenuAction(FTabPopup, QLatin1String(Name));
    FBandsPopup = new QMenu(this);
    FBandsPopup->setObjectName(QStringLiteral("BandsPopup"));
    for (const char* Name :
         {"ReportTitleMI", "ReportSummaryMI", "PageHeaderMI", "PageFooterMI", "HeaderMI", "FooterMI",
          "MasterDataMI", "DetailDataMI", "SubdetailDataMI", "Data4levelMI", "Data5levelMI", "Data6levelMI",
          "GroupHeaderMI", "GroupFooterMI", "ChildMI", "ColumnHeaderMI", "ColumnFooterMI", "OverlayMI"})
        AddMenuAction(FBandsPopup, QLatin1String(Name));
    // The vertical bands repeat names of the plain ones with a trailing 1. Init tells them apart
    // by their number: HeaderMI inserts band 4, HeaderMI1 band 104.
    QMenu* Vertical = FBandsPopup->addMenu(QString());
    Vertical->setObjectName(QStringLiteral("VerticalbandsMI"));
    FActions.insert(QStringLiteral("VerticalbandsMI"), Vertical->menuAction());
    for (const char* Name : {"HeaderMI1", "FooterMI1", "MasterDataMI1", "DetailDataMI1", "SubdetailDataMI1",
                             "GroupHeaderMI1", "GroupFooterMI1", "ChildMI1"})
        AddMenuAction(Vertical, QLatin1String(Name));
    // The entries carry no angle yet; FormShow stores it as their data, so that one handler can
    // serve all five.
    FRotationPopup = new QMenu(this);
    FRotationPopup->setObjectName(QStringLiteral("RotationPopup"));
    for (const char* Name : {"R0MI", "R45MI", "R90MI", "R180MI", "R270MI"})
        AddMenuAction(FRotationPopup, QLatin1String(Name));
    // No field keeps this menu. The window owns it as its parent, and it can be found by its
    // object name or through its entries in FActions.
    auto* DMPPopup = new QMenu(this);
    DMPPopup->setObjectName(QStringLiteral("DMPPopup"));
    for (const char* Name : {"BoldMI", "ItalicMI", "UnderlineMI", "SuperScriptMI", "SubScriptMI",
                             "CondensedMI", "WideMI", "N12cpiMI", "N15cpiMI"})
        AddMenuAction(DMPPopup, QLatin1String(Name));
}

// Makes the bars with the window as parent but places none of them; BuildLayout does that. The
// order of names in a list is the order of the buttons on the bar.
void TvekDesignerForm::BuildToolBars() {
    const auto Bar = [this](const QString& Name) {
        auto* B = new QToolBar(this);
        B->setObjectName(Name);
        B->setIconSize(QSize(16, 16));
        B->setMovable(false);
        return B;
    };
    // An entry starting with a bar character becomes a separator; anything else is taken as the
    // name of a button and registered in FActions.
    const auto Tools = [this](QToolBar* B, std::initializer_list<const char*> Names) {
        for (const char* Name : Names) {
            if (*Name == '|')
                B->addSeparator();
            else
                AddToolAction(B, QLatin1String(Name));
        }
    };
    FStandardTB = Bar(QStringLiteral("StandardTB"));
    Tools(FStandardTB,
          {"NewB",         "OpenB",         "SaveB", "PreviewB", "|",        "NewPageB", "NewDialogB",
           "DeletePageB",  "PageSettingsB", "|",     "CutB",     "CopyB",    "PasteB",   "|",
           "UndoB",        "RedoB",         "|",     "GroupB",   "UngroupB", "|",        "ShowGridB",
           "AlignToGridB", "SetToGridB"});
    FScaleCB = AddToolCombo(FStandardTB, QStringLiteral("ScaleCB"), 80);
    // Editable, so a percentage outside the list can be typed; Enter in the box then arrives as
    // the ApplyScale command.
    FScaleCB->setEditable(true);
    FTextTB = Bar(QStringLiteral("TextTB"));
    FStyleCB = AddToolCombo(FTextTB, QStringLiteral("StyleCB"), 100);
    FFontNameCB = AddToolCombo(FTextTB, QStringLiteral("FontNameCB"), 120);
    FFontSizeCB = AddToolCombo(FTextTB, QStringLiteral("FontSizeCB"), 45);
    for (const char* Size : {"5", "6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24",
                             "26", "28", "36", "48", "72"})
        FFontSizeCB->addItem(QLatin1String(Size));
    Tools(FTextTB, {"BoldB", "ItalicB", "UnderlineB", "|", "FontB", "FontColorB", "HighlightB", "RotateB",
                    "|", "TextAlignLeftB", "TextAlignCenterB", "TextAlignRightB", "TextAlignBlockB", "|",
                    "TextAlignTopB", "TextAlignMiddleB", "TextAlignBottomB"});
    FFrameTB = Bar(QStringLiteral("FrameTB"));
    Tools(FFrameTB, {"FrameTopB", "FrameBottomB", "FrameLeftB", "FrameRightB", "|", "FrameAllB", "FrameNoB",
                     "ShadowB", "|", "FillColorB", "FrameColorB", "FrameStyleB"});
    FFrameWidthCB = AddToolCombo(FFrameTB, QStringLiteral("FrameWidthCB"), 50);
    FAlignTB = Bar(QStringLiteral("AlignTB"));
    Tools(FAlignTB, {"AlignLeftsB", "AlignHorzCentersB", "AlignRightsB", "|", "AlignTopsB",
                     "AlignVertCentersB", "AlignBottomsB", "|", "SpaceHorzB", "SpaceVertB", "|",
                     "CenterHorzB", "CenterVertB", "|", "SameWidthB", "SameHeightB"});
    // Filled by the extra tools of the registered objects.
    FExtraToolsTB = Bar(QStringLiteral("ExtraToolsTB"));

    // The object palette; the buttons of the registered objects join the selection and band tools.
    FObjectsTB1 = Bar(QStringLiteral("ObjectsTB1"));
    FObjectsTB1->setOrientation(Qt::Vertical);
    // The width 27 is counted again in BuildLayout, where the first splitter sizes are worked out;
    // change both together.
    FObjectsTB1->setFixedWidth(27);
    Tools(FObjectsTB1, {"ObjectSelectB", "ObjectBandB"});

    FCodeTB = Bar(QStringLiteral("CodeTB"));
    FLangCB = AddToolCombo(FCodeTB, QStringLiteral("LangCB"), 110);
    Tools(FCodeTB, {"OpenScriptB", "SaveScriptB", "RunScriptB", "RunToCursorB", "StepScriptB", "StopScriptB",
                    "EvaluateB", "BreakPointB"});
}

// Menus and bars are built first, because the layout below places them. The result, from top to
// bottom: menu bar, three rows of tools, the palette beside the tabs and the three docked parts,
// and the status bar.
void TvekDesignerForm::BuildLayout() {
    BuildMenus();
    BuildToolBars();
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->setSpacing(0);
    Main->setMenuBar(FMainMenu);

    auto* TopToolBox = new QWidget(this);
    TopToolBox->setObjectName(QStringLiteral("TopToolBox"));
    auto* TopRows = new QVBoxLayout(TopToolBox);
    TopRows->setContentsMargins(0, 0, 0, 0);
    TopRows->setSpacing(0);
    // Three rows: at the window's first width no tool bar has to hide buttons.
    const auto Row = [TopRows](std::initializer_list<QToolBar*> Bars) {
        auto* Line = new QHBoxLayout;
        for (QToolBar* B : Bars) Line->addWidget(B);
        Line->addStretch(1);
        TopRows->addLayout(Line);
    };
    Row({FStandardTB, FAlignTB});
    Row({FTextTB, FExtraToolsTB});
    Row({FFrameTB});
    Main->addWidget(TopToolBox);

    auto* Middle = new QHBoxLayout;
    Middle->setSpacing(0);
    Middle->addWidget(FObjectsTB1);
    FBackPanel = new QWidget(this);
    FBackPanel->setObjectName(QStringLiteral("BackPanel"));
    Middle->addWidget(FBackPanel, 1);
    Main->addLayout(Middle, 1);

    auto* Back = new QVBoxLayout(FBackPanel);
    Back->setContentsMargins(0, 0, 0, 0);
    Back->setSpacing(0);
    FTabPanel = new QWidget(FBackPanel);
    FTabPanel->setObjectName(QStringLiteral("TabPanel"));
    // Has to hold the tab bar made in CreateWorkspace plus the 3 pixels above it. With a font 15
    // pixels high the panel gets 31, while the tabs need 27 + 3 = 30; with a very small font it is
    // 24 against 20 + 3 = 23.
    FTabPanel->setFixedHeight(std::max(24, fontMetrics().height() + 16));
    Back->addWidget(FTabPanel);

    // Its parts stand in the order left dock, centre, right dock. Settings reads the dock widths
    // at positions 0 and 2, and ApplySettings and ShareDockRoom give three sizes in this order, so
    // another part put in between would break all three.
    auto* Split = FDockSplit = new QSplitter(Qt::Horizontal, FBackPanel);
    Split->setObjectName(QStringLiteral("Splitter1"));
    // With this and the minimum of 20 pixels, a dock cannot be dragged shut. ShareDockRoom uses
    // the same 20 as its lower limit.
    Split->setChildrenCollapsible(false);
    Back->addWidget(Split, 1);
    FLeftDockTB = new QWidget(Split);
    FLeftDockTB->setObjectName(QStringLiteral("LeftDockTB"));
    FLeftDockTB->setMinimumWidth(20);
    auto* Center = new QWidget(Split);
    auto* CenterLayout = new QVBoxLayout(Center);
    CenterLayout->setContentsMargins(0, 2, 0, 0);
    CenterLayout->setSpacing(0);
    // The page view and the script panel share the centre with equal stretch; SetPage shows one
    // and hides the other, so the visible one fills the room.
    FScrollBoxPanel = new QWidget(Center);
    FScrollBoxPanel->setObjectName(QStringLiteral("ScrollBoxPanel"));
    auto* ScrollLayout = new QGridLayout(FScrollBoxPanel);
    ScrollLayout->setContentsMargins(0, 0, 0, 0);
    ScrollLayout->setSpacing(0);
    FScrollBox = new TvekScrollBox(FScrollBoxPanel);
    FScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The top ruler starts at the panel's left edge, over the left ruler's corner.
    FTopRuler = new TvekRuler(FScrollBoxPanel, false);
    FLeftRuler = new TvekRuler(FScrollBoxPanel, true);
    ScrollLayout->addWidget(FTopRuler, 0, 0, 1, 2);
    ScrollLayout->addWidget(FLeftRuler, 1, 0);
    ScrollLayout->addWidget(FScrollBox, 1, 1);
    CenterLayout->addWidget(FScrollBoxPanel, 1);
    FCodePanel = new QWidget(Center);
    FCodePanel->setObjectName(QStringLiteral("CodePanel"));
    auto* CodeLayout = new QVBoxLayout(FCodePanel);
    CodeLayout->setContentsMargins(0, 0, 0, 0);
    CodeLayout->addWidget(FCodeTB);
    FCodeMemo = new TtlSyntaxMemo(FCodePanel);
    FCodeMemo->setObjectName(QStringLiteral("CodeWindow"));
    CodeLayout->addWidget(FCodeMemo, 1);
    // Every keystroke reaches the report's script; the editor keeps its own undo for the typing.
    FCodeMemo->OnChange = [this](TObject*) { vekGuard([this] { CodeChanged(); }); };
    FCodeMemo->OnChangePos = [this](TObject*) { vekGuard([this] { OnChangePosition(); }); };
    // Runs while a drag moves over the editor and tells whether the source is one the script
    // takes. The drop below asks the same question again, and a refused one returns before the
    // event is accepted.
    FCodeMemo->OnDragOver = [this](QDropEvent* Event) { return CodeDropAccepted(Event->source()); };
    FCodeMemo->OnDragDrop = [this](QDropEvent* Event) {
        if (!CodeDropAccepted(Event->source())) return;
        CodeDrop(Event->position());
        Event->acceptProposedAction();
    };
    FCodePanel->hide();
    CenterLayout->addWidget(FCodePanel, 1);
    FRightDockTB = new QWidget(Split);
    FRightDockTB->setObjectName(QStringLiteral("RightDockTB"));
    FRightDockTB->setMinimumWidth(20);
    // The first widths for a window of 988 pixels: 177 on the left, 145 on the right, and 988 -
    // 177 - 145 - 27 = 639 for the centre, the 27 being the object palette.
    Split->setSizes({177, 988 - 177 - 145 - 27, 145});
    // Gives the centre the room when the window grows; the docks keep their widths.
    Split->setStretchFactor(1, 1);

    FStatusBar = new QStatusBar(this);
    FStatusBar->setObjectName(QStringLiteral("StatusBar"));
    FStatusBar->setFixedHeight(std::max(19, fontMetrics().height() + 6));
    FStatusBar->setSizeGripEnabled(true);
    Main->addWidget(FStatusBar);

    FHintPanel = new QLabel(this);
    FHintPanel->setObjectName(QStringLiteral("HintPanel"));
    FHintPanel->setWordWrap(true);
    FHintPanel->setAlignment(Qt::AlignCenter);
    FHintPanel->setFrameShape(QFrame::Box);
    FHintPanel->setAutoFillBackground(true);
    FHintPanel->setBackgroundRole(QPalette::ToolTipBase);
    FHintPanel->setForegroundRole(QPalette::ToolTipText);
    FHintPanel->hide();

    // Made here but not running: Init starts it and Done stops it, so it ticks only while the
    // objects made by Init exist.
    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("Timer"));
    // Once a second: a clipboard filled where no change is announced, or a restriction a host set
    // meanwhile, still reaches the Paste button.
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, [this] { vekGuard([this] { TimerTimer(); }); });
}

// Makes the parts that need the report's object lists. The surface gets the lists themselves, not
// copies, so whatever the window adds or clears there counts for the surface at once; the
// destructor takes the pointers away again.
void TvekDesignerForm::CreateWorkspace() {
    FTabs = new QTabBar(FTabPanel);
    FTabs->setObjectName(QStringLiteral("FTabs"));
    auto* TabLayout = new QVBoxLayout(FTabPanel);
    TabLayout->setContentsMargins(0, 3, 0, 0);
    TabLayout->addWidget(FTabs);
    FTabs->setFixedHeight(std::max(20, fontMetrics().height() + 12)); // the tabs grow with the font

    FWorkspace = new TDesignerWorkspace(FScrollBox->Content());
    FWorkspace->Objects = Objects();
    FWorkspace->SelectedObjects = SelectedObjects();
    FWorkspace->SetShowBandCaptions(true);
    FWorkspace->SetShowGuides(true);
    FWorkspace->OnModify = [this](TvekDesignerWorkspace*) { SetModified(true); };
    FScrollBox->OnPositionChanged = [this](TvekScrollBox*) { ScrollBoxResize(); };
    // The second argument tells NotifyPosition whether the surface is in its scaling mode at that
    // moment.
    FWorkspace->OnNotifyPosition = [this](const TvekRect& R) {
        NotifyPosition(R, FWorkspace->Mode() == TvekDesignMode1::dmScale);
    };
    connect(FTabs, &QTabBar::currentChanged, this,
            [this](int Index) { vekGuard([&] { TabChanged(Index); }); });
    for (int I = 0; I < 3; ++I) {
        FCoord[I] = new QLabel(FStatusBar);
        FCoord[I]->setObjectName(QStringLiteral("Coord%1").arg(I + 1));
        FCoord[I]->setMinimumWidth(I == 2 ? 140 : 110);
        FStatusBar->addWidget(FCoord[I]);
    }

    // The inspector's form stays hidden; its panel lives in the left dock.
    FInspector = new TvekObjectInspector(this);
    auto* Dock = new QVBoxLayout(FLeftDockTB);
    Dock->setContentsMargins(0, 0, 0, 0);
    Dock->addWidget(FInspector->MainPanel());
    FInspector->SetObjects(Objects());
    // Runs after a property was changed in the inspector. The barcodes are sized before the
    // repaint, so the page shows them in their new size; other kinds of objects are passed over by
    // the cast.
    FInspector->OnModify = [this](QObject*) {
        // A barcode takes the size of its symbol when it is changed, as drawing it would.
        for (int I = 0; I < SelectedObjects()->Count(); ++I)
            if (auto* B =
                    dynamic_cast<TvekBarCodeView*>(static_cast<TvekComponent*>(SelectedObjects()->Items(I))))
                B->AutoSize();
        SetModified(true);
        UpdatePage();
    };
    FInspector->OnSelectionChanged = [this](QObject*) { UpdatePage(); };
    // Connected only after the inspector was made, because UpdateInspector uses FInspector without
    // testing it.
    FWorkspace->OnSelectionChanged = [this](TvekDesignerWorkspace*) { UpdateInspector(); };
    FWorkspace->OnEdit = [this](TvekDesignerWorkspace*) { ObjectEdit(); };
}

// Opens the editor of the first selected object, whatever else is selected. Objects marked
// rfDontEdit and kinds without an editor are skipped silently. The editor object is freed at the
// end, and the report counts as changed only when Edit returns true.
void TvekDesignerForm::ObjectEdit() {
    if (SelectedObjects()->Count() == 0) return;
    auto* C = static_cast<TvekComponent*>(SelectedObjects()->Items(0));
    if (C->Restrictions().Contains(rfDontEdit)) return;
    std::unique_ptr<TvekComponentEditor> Editor(vekComponentEditors()->GetComponentEditor(C, this, nullptr));
    if (Editor != nullptr && Editor->HasEditor() && Editor->Edit()) {
        SetModified(true);
        // The page's own editor may have changed its paper or margins.
        if (C == Page()) UpdatePageDimensions();
        UpdateInspector();
    }
}

void TvekDesignerForm::SwitchToCodeWindow() {
    // A page switch like any other, so the tab bar marks the script and the page's place is kept.
    SavePagePosition();
    SetPage(nullptr);
}

// Column comes first, line second, in the field as in the editor's own call.
void TvekDesignerForm::SetCodePos(int Column, int Line) {
    FCodePos = QPoint(Column, Line);
    FCodeMemo->SetPos(Column, Line);
}

void TvekDesignerForm::OnChangePosition() {
    if (Page() != nullptr || FCoord[0] == nullptr) return;
    const QPoint P = FCodeMemo->GetPos();
    FCoord[0]->setText(QStringLiteral("%1; %2").arg(P.y()).arg(P.x()));
    FCoord[1]->clear();
    FCoord[2]->clear();
}

// A name that is not registered is skipped, so a misspelt one in the lists of Localize shows as an
// entry without text and raises no error.
void TvekDesignerForm::SetActionCaption(const QString& Name, int Id) {
    if (QAction* A = Action(Name)) A->setText(vekGet(Id));
}

// Sets the tool tip as well, because eventFilter takes the balloon's text from there.
void TvekDesignerForm::SetActionHint(const QString& Name, int Id) {
    if (QAction* A = Action(Name)) {
        A->setText(vekGet(Id));
        A->setToolTip(vekGet(Id));
    }
}

// Gives the entries their texts in the current language. The lists lean on runs of consecutive
// text numbers, so the order of the names matters as much as the names. It must run after the
// menus and bars exist, as it finds everything by name.
void TvekDesignerForm::Localize() {
    const auto Hints = [this](int First, std::initializer_list<const char*> Names) {
        int Id = First;
        for (const char* Name : Names) SetActionHint(QLatin1String(Name), Id++);
    };
    const auto Captions = [this](int First, std::initializer_list<const char*> Names) {
        int Id = First;
        for (const char* Name : Names) SetActionCaption(QLatin1String(Name), Id++);
    };
    // A combo box keeps its hint where the hint balloon looks for it.
    const auto ComboHint = [](QComboBox* Box, int Id) { Box->setProperty("TagString", vekGet(Id)); };
    // The names take numbers counted up from the first: OpenScriptB gets 2300, SaveScriptB 2301,
    // and so on to EvaluateB with 2305. A name inserted in the middle would shift the texts of all
    // that follow in the list.
    Hints(2300, {"OpenScriptB", "SaveScriptB", "RunScriptB", "StepScriptB", "StopScriptB", "EvaluateB"});
    Hints(2308, {"AlignLeftsB", "AlignHorzCentersB", "AlignRightsB", "AlignTopsB", "AlignVertCentersB",
                 "AlignBottomsB", "SpaceHorzB", "SpaceVertB", "CenterHorzB", "CenterVertB", "SameWidthB",
                 "SameHeightB"});
    ComboHint(FStyleCB, 2321);
    ComboHint(FFontNameCB, 2322);
    ComboHint(FFontSizeCB, 2323);
    Hints(2324, {"BoldB", "ItalicB", "UnderlineB", "FontColorB", "HighlightB", "RotateB", "TextAlignLeftB",
                 "TextAlignCenterB", "TextAlignRightB", "TextAlignBlockB", "TextAlignTopB",
                 "TextAlignMiddleB", "TextAlignBottomB"});
    Hints(2338, {"FrameTopB", "FrameBottomB", "FrameLeftB", "FrameRightB", "FrameAllB", "FrameNoB", "ShadowB",
                 "FillColorB", "FrameColorB", "FrameStyleB"});
    ComboHint(FFrameWidthCB, 2348);
    Hints(2350,
          {"NewB", "OpenB", "SaveB", "PreviewB", "NewPageB", "NewDialogB", "DeletePageB", "PageSettingsB"});
    Hints(2359, {"CutB", "CopyB", "PasteB"});
    Hints(2363, {"UndoB", "RedoB", "GroupB", "UngroupB", "ShowGridB", "AlignToGridB", "SetToGridB"});
    ComboHint(FScaleCB, 2370);
    SetActionHint(QStringLiteral("ObjectSelectB"), 2372);
    SetActionHint(QStringLiteral("ObjectBandB"), 2377);
    Captions(2378, {"FileMenu", "EditMenu", "FindMI", "FindNextMI", "ReplaceMI", "ReportMenu", "ReportDataMI",
                    "ReportSettingsMI", "ReportStylesMI", "ViewMenu"});
    Captions(2397, {"ShowRulersMI", "ShowGuidesMI", "DeleteGuidesMI", "OptionsMI", "HelpMenu"});
    SetActionCaption(QStringLiteral("AboutMI"), 2403);
    Captions(2405, {"UndoMI", "RedoMI", "CutMI", "CopyMI", "PasteMI", "GroupMI", "UngroupMI", "DeleteMI"});
    Captions(2413, {"DeletePageMI"});
    Captions(2413, {"DeletePageMI1"});
    Captions(2414, {"SelectAllMI", "EditMI", "BringtoFrontMI", "SendtoBackMI", "NewMI", "NewReportMI"});
    Captions(2420, {"NewPageMI1", "NewDialogMI1"});
    Captions(2420, {"NewPageMI", "NewDialogMI"});
    Captions(2422, {"OpenMI", "SaveMI", "SaveAsMI", "VariablesMI", "PageSettingsMI1"});
    // PageSettingsMI starts at 2426, the number PageSettingsMI1 ended with in the list above, so
    // both entries read the same.
    Captions(2426, {"PageSettingsMI", "PreviewMI", "ExitMI"});
    // Thirty-two names in a row: ReportTitleMI takes 2429 and R270MI 2460, directly before the
    // 2461 of FontB.
    Captions(2429, {"ReportTitleMI",   "ReportSummaryMI", "PageHeaderMI",    "PageFooterMI",
                    "HeaderMI",        "FooterMI",        "MasterDataMI",    "DetailDataMI",
                    "SubdetailDataMI", "Data4levelMI",    "Data5levelMI",    "Data6levelMI",
                    "GroupHeaderMI",   "GroupFooterMI",   "ChildMI",         "ColumnHeaderMI",
                    "ColumnFooterMI",  "OverlayMI",       "VerticalbandsMI", "HeaderMI1",
                    "FooterMI1",       "MasterDataMI1",   "DetailDataMI1",   "SubdetailDataMI1",
                    "GroupHeaderMI1",  "GroupFooterMI1",  "ChildMI1",        "R0MI",
                    "R45MI",           "R90MI",           "R180MI",          "R270MI"});
    SetActionHint(QStringLiteral("FontB"), 2461);
    Captions(2462, {"BoldMI", "ItalicMI", "UnderlineMI", "SuperScriptMI", "SubScriptMI", "CondensedMI",
                    "WideMI", "N12cpiMI", "N15cpiMI"});
    // The file dialogs open through the dialog service, which keeps the current folder as it is.
    FOpenDialogFilter = vekGet(2471);
    FScriptDialogFilter = vekGet(2472);
    FSaveScriptDialogFilter = vekGet(2473);
    Hints(2476, {"BreakPointB", "RunToCursorB"});
    // Copies the icon as it is now. A tool button that gets another picture later does not pass it
    // on to its menu entry.
    for (auto It = MenuPictures().cbegin(); It != MenuPictures().cend(); ++It)
        if (QAction* Menu = Action(It.key()))
            if (QAction* Button = Action(It.value())) Menu->setIcon(Button->icon());
    // A name added to this list needs its cell in ButtonImages: a missing one would give cell 0
    // here, not the 10 that AddToolAction falls back on.
    for (const char* Name : {"DeleteMI", "FindMI", "BringtoFrontMI", "SendtoBackMI", "ReportDataMI",
                             "ReportSettingsMI", "ReportStylesMI", "VariablesMI"})
        if (QAction* Menu = Action(QLatin1String(Name)))
            Menu->setIcon(vekStripIcon(ButtonImages().value(QLatin1String(Name))));
}

// The order matters. Init makes the undo buffer and picture cache that ReloadReport uses, and
// Localize needs the finished menus. The settings come before the report, so its first page
// already opens in the user's units, and the window's position follows in a second pass. As it
// makes the surface anew, it must run once for a window.
void TvekDesignerForm::FormShow(QObject* Sender) {
    Q_UNUSED(Sender);
    CreateWorkspace();
    Init();
    Localize();
    FScaleCB->clear();
    for (const char* Zoom : {"25%", "50%", "75%", "100%", "150%", "200%"})
        FScaleCB->addItem(QLatin1String(Zoom));
    FScaleCB->addItem(vekResources().Get(QStringLiteral("zmPageWidth")));
    FScaleCB->addItem(vekResources().Get(QStringLiteral("zmWholePage")));
    // The rotation entries carry their angle.
    const std::pair<const char*, int> Angles[] = {
        {"R0MI", 0}, {"R45MI", 45}, {"R90MI", 90}, {"R180MI", 180}, {"R270MI", 270}};
    for (const auto& [Name, Angle] : Angles) Action(QLatin1String(Name))->setData(Angle);
    // Lets the drop-down show all 19 sizes at once, without a scroll bar.
    FFontSizeCB->setMaxVisibleItems(FFontSizeCB->count());
    RestoreState(false, false);
    ReloadReport();
    RememberFileOnDisk();
    RestoreState(false, true);
    SetScale(FScale);
    // The host's OnShow runs when the report is loaded and the window has its place, so a handler
    // finds everything ready. An empty template folder falls back to the application's folder.
    if (TvekDesigner* Comp = DesignerComponent()) {
        FTemplatePath = Comp->TemplateDir;
        if (Comp->OnShow) Comp->OnShow(this);
    }
    if (FTemplatePath.isEmpty()) FTemplatePath = Report()->GetApplicationFolder();
    FFileMenu->menuAction()->setVisible(true);
    Action(QStringLiteral("OpenMI"))->setVisible(true);
    // A report designed inside a host's own designer opens this window from there: it is not put away.
    if (Report()->ComponentState().Contains(csDesigning)) setWindowFlag(Qt::WindowMinimizeButtonHint, false);
}

// Makes the working state of an open designer and connects its commands; Done is its counterpart.
// The undo buffer is given a bare pointer to the picture cache, so the cache has to be made first
// and freed last.
void TvekDesignerForm::Init() {
    FPictureCache = std::make_unique<TvekPictureCache>();
    FUndoBuffer = std::make_unique<TvekUndoBuffer>();
    FUndoBuffer->SetPictureCache(FPictureCache.get());
    FScale = 1;
    {
        // Clearing and filling the box changes its current entry; unblocked, that would be
        // announced like a language chosen by the user.
        const QSignalBlocker Block(FLangCB);
        TStringList Languages;
        tlGetLanguageList(&Languages);
        FLangCB->clear();
        for (int I = 0; I < Languages.Count(); ++I) FLangCB->addItem(Languages.Strings(I));
    }
    FRecentFiles = std::make_unique<TStringList>();
    // Before a preview designer's own settings component: the sample takes the host's font and flags.
    FSampleFormat = std::make_unique<TSampleFormat>();
    FPagePositions = std::make_unique<TStringList>();
    for (int I = 0; I < 256; ++I) FPagePositions->Add(QString());
    if (IsPreviewDesigner()) {
        // The preview designer edits one built page: it never makes pages, reports or files of its own.
        FOldDesignerComp = DesignerComponent();
        // Its constructor makes it the current component, so from here on CheckOp answers by the
        // list below. That is why the host's component was read beforehand. The host's own
        // restrictions are joined to the list, so the preview designer never allows more than the
        // host does.
        FPreviewDesignerComp = new TvekDesigner(nullptr);
        FPreviewDesignerComp->Restrictions = TvekDesignerRestrictions{
            drDontDeletePage,    drDontCreatePage,    drDontCreateReport,       drDontLoadReport,
            drDontPreviewReport, drDontEditVariables, drDontChangeReportOptions};
        if (FOldDesignerComp != nullptr)
            FPreviewDesignerComp->Restrictions =
                FPreviewDesignerComp->Restrictions + FOldDesignerComp->Restrictions;
        Action(QStringLiteral("ObjectBandB"))->setEnabled(false);
    }
    FInitDone = true;
    FTimer->start();
    Report()->SelectPrinter();
    // The boxes show the selected object's font once there is a selection to show.
    FillFontNameBox();
    FFontSizeCB->setCurrentIndex(-1);

    // The commands this window runs itself; the others come with the parts that carry them out.
    const auto Build = [this](const char* Name, auto&& Handler) {
        // Connects and enables one command and notes its name in FBuilt. EnableByRestriction
        // consults that note, so an entry that nothing carries out stays grey even when no
        // restriction stands against it. The name must be registered, because the action is used
        // untested.
        QAction* A = Action(QLatin1String(Name));
        FBuilt.insert(QLatin1String(Name), true);
        A->setEnabled(true);
        connect(A, &QAction::triggered, this, [Handler] { vekGuard(Handler); });
    };
    Build("UndoMI", [this] { Undo(); });
    Build("UndoB", [this] { Undo(); });
    Build("RedoMI", [this] { Redo(); });
    Build("RedoB", [this] { Redo(); });
    // The band menu's entries carry their band's index, plus 100 for a vertical band.
    const std::pair<const char*, int> Bands[] = {
        {"ReportTitleMI", 0},    {"ReportSummaryMI", 1}, {"PageHeaderMI", 2},       {"PageFooterMI", 3},
        {"HeaderMI", 4},         {"FooterMI", 5},        {"MasterDataMI", 6},       {"DetailDataMI", 7},
        {"SubdetailDataMI", 8},  {"Data4levelMI", 9},    {"Data5levelMI", 10},      {"Data6levelMI", 11},
        {"GroupHeaderMI", 12},   {"GroupFooterMI", 13},  {"ChildMI", 14},           {"ColumnHeaderMI", 15},
        {"ColumnFooterMI", 16},  {"OverlayMI", 17},      {"HeaderMI1", 104},        {"FooterMI1", 105},
        {"MasterDataMI1", 106},  {"DetailDataMI1", 107}, {"SubdetailDataMI1", 108}, {"GroupHeaderMI1", 112},
        {"GroupFooterMI1", 113}, {"ChildMI1", 114}};
    // For example, MasterDataMI calls InsertBand(6) and MasterDataMI1 calls InsertBand(106). The
    // number is copied into a plain variable because a lambda cannot capture a structured binding
    // before C++20.
    for (const auto& [Name, Tag] : Bands) {
        const int BandTag = Tag;
        Build(Name, [this, BandTag] { InsertBand(BandTag); });
    }
    UpdateUndoButtons();
    Build("OptionsMI", [this] { OptionsCmdExecute(); });
    Build("DeleteGuidesMI", [this] { DeleteGuidesCmdExecute(); });
    Build("AboutMI", [this] { AboutCmdExecute(); });
    // These two need the checked state their handlers receive, which Build does not pass on, so
    // they are entered in FBuilt, enabled and connected by hand.
    FBuilt.insert(QStringLiteral("ShowRulersMI"), true);
    FBuilt.insert(QStringLiteral("ShowGuidesMI"), true);
    for (const char* Name : {"ShowRulersMI", "ShowGuidesMI"}) Action(QLatin1String(Name))->setEnabled(true);
    connect(Action(QStringLiteral("ShowRulersMI")), &QAction::triggered, this,
            [this](bool Checked) { vekGuard([&] { SetShowRulers(Checked); }); });
    connect(Action(QStringLiteral("ShowGuidesMI")), &QAction::triggered, this,
            [this](bool Checked) { vekGuard([&] { SetShowGuides(Checked); }); });
    // These groups have to be built before the restrictions are applied below: EnableByRestriction
    // disables an entry that is not yet in FBuilt, and a Build call that came later would enable a
    // restricted one again.
    BuildReportCommands();
    BuildToolCommands();
    BuildFileCommands();
    BuildPaletteCommands();
    BuildClipboardCommands();
    BuildTabCommands();
    BuildArrangeCommands();
    BuildPreviewCommands();
    BuildDebugCommands();
    BuildFormatCommands();

    Action(QStringLiteral("NewMI"))->setVisible(false);
    EnableByRestriction(QStringLiteral("NewReportMI"), drDontCreateReport);
    EnableByRestriction(QStringLiteral("NewMI"), drDontCreateReport);
    EnableByRestriction(QStringLiteral("NewPageMI"), drDontCreatePage);
    // Tested only while it is enabled, so that the call can take the entry away but cannot enable
    // one that was disabled for another reason.
    if (Action(QStringLiteral("NewDialogMI1"))->isEnabled())
        EnableByRestriction(QStringLiteral("NewDialogMI1"), drDontCreatePage);
    EnableByRestriction(QStringLiteral("SaveAsMI"), drDontSaveReport);
    EnableByRestriction(QStringLiteral("OpenMI"), drDontLoadReport);
    EnableByRestriction(QStringLiteral("ReportSettingsMI"), drDontChangeReportOptions);
    EnableByRestriction(QStringLiteral("ReportStylesMI"), drDontChangeReportOptions);
    EnableByRestriction(QStringLiteral("ReportDataMI"), drDontEditReportData);
    EnableByRestriction(QStringLiteral("VariablesMI"), drDontEditVariables);
    EnableByRestriction(QStringLiteral("PreviewMI"), drDontPreviewReport);
    // The desktop's own keys, beside the key table; the menus show them. Only the menu entry carries
    // a key: two entries with the same key would both go silent. An editor with the focus that knows
    // the key itself (the script editor, a text box of the inspector) keeps it.
    const std::pair<const char*, QKeySequence::StandardKey> Keys[] = {
        {"UndoMI", QKeySequence::Undo},     {"RedoMI", QKeySequence::Redo},
        {"SaveMI", QKeySequence::Save},     {"OpenMI", QKeySequence::Open},
        {"NewReportMI", QKeySequence::New}, {"SelectAllMI", QKeySequence::SelectAll},
        {"FindMI", QKeySequence::Find}};
    // A standard key stands for all the bindings the platform has for it, so one entry may answer
    // to more than one key combination.
    for (const auto& [Name, Key] : Keys)
        if (QAction* A = Action(QLatin1String(Name))) A->setShortcuts(Key);
}

// Enabled takes two things: the command has a handler, and the current component does not forbid
// it. An unknown name does nothing.
void TvekDesignerForm::EnableByRestriction(const QString& Name, TvekDesignerRestriction Op) {
    if (QAction* A = Action(Name)) A->setEnabled(FBuilt.value(Name, false) && CheckOp(Op));
}

// Undoes Init. Both FormClose and the destructor may call it; the flag makes the second call
// return at once.
void TvekDesignerForm::Done() {
    if (!FInitDone) return;
    FInitDone = false;
    FTimer->stop();
    if (FPreviewDesignerComp != nullptr) {
        // Must come before the old component is set again, because the destructor clears the
        // current component whichever one is freed.
        delete FPreviewDesignerComp;
        FPreviewDesignerComp = nullptr;
        // The earlier component comes back; one freed meanwhile would leave a dangling reference.
        if (vekDesignerComponentExists(FOldDesignerComp)) SetDesignerComponent(FOldDesignerComp);
        FOldDesignerComp = nullptr;
    }
    FClipboard.reset();
    // The buffer goes before the picture cache, as it holds a pointer to it.
    FUndoBuffer.reset();
    FPictureCache.reset();
    FRecentFiles.reset();
    FSampleFormat.reset();
    FPagePositions.reset();
}

// Hands out the editor's own lines, not the script text kept in the report; SaveFile and
// FormCloseQuery copy them over before they use the report.
TStrings* TvekDesignerForm::GetCode() {
    return FCodeMemo->Lines();
}

// Lets go of the page's objects before the report rebuilds or frees them. Inspector and report
// tree drop theirs first, then the shared lists are emptied, and last the surface stops updating.
// ReloadObjects is the other half: it lists the objects again and turns the updates back on.
void TvekDesignerForm::Lock() {
    // No editor of the inspector may outlive the objects about to be rebuilt.
    if (FInspector != nullptr) FInspector->ClearProperties();
    if (FReportTree != nullptr) FReportTree->Clear();
    Objects()->Clear();
    SelectedObjects()->Clear();
    if (FWorkspace == nullptr) return;
    FWorkspace->DisableUpdate();
    // The report may free its pages before the next SetPage: the surface must not reach the old one.
    FWorkspace->Page = nullptr;
    FWorkspace->ForgetObjects();
}

// Shows a page, or the script when Value is null. The steps are ordered: units and grid are set
// for the kind of page, then its size, then its objects are listed, and the scroll place is
// restored at the end. It needs the tabs, so CreateWorkspace must have run.
void TvekDesignerForm::SetPage(TvekComponent* Value) {
    TvekCustomDesigner::SetPage(Value);
    {
        // The tabs stand one further than the pages, as the first belongs to the script: page
        // index 2 marks tab 3. The signal is blocked because TabChanged would otherwise answer a
        // change that this method is already carrying out.
        const QSignalBlocker Block(FTabs);
        FTabs->setCurrentIndex(GetPageIndex() + 1);
    }
    FScrollBoxPanel->setVisible(Value != nullptr);
    FCodePanel->setVisible(Value == nullptr);
    SwitchToolbar();
    // Calls the timer's work directly, so the buttons it looks after are right at once and not up
    // to a second later.
    TimerTimer();
    // The script page has no selection whose change would bring the buttons up to date.
    if (Value == nullptr) {
        UpdateControls();
        if (isVisible()) FCodeMemo->setFocus();
        // The status bar tells the caret's place instead of the last object's.
        OnChangePosition();
    }
    if (Value == nullptr || FWorkspace == nullptr) return;
    // The caret's place told on the script page is not the page's: its selection tells its own.
    for (QLabel* Coord : FCoord)
        if (Coord != nullptr) Coord->clear();
    // The lists still hold the old page's objects: laid out against the new page, they would be moved
    // onto it.
    Objects()->Clear();
    SelectedObjects()->Clear();
    FWorkspace->Page = Value;
    if (dynamic_cast<TvekReportPage*>(Value) != nullptr) {
        FWorkspace->SetColor(TAlphaColor(0xFFFFFFFFu));
        FWorkspace->SetScale(FScale);
        // A dot-matrix page forces characters; any other report page returns to FOldUnits, the
        // units the user chose. That field is not touched here, so going through a dialog page in
        // pixels does not lose the choice.
        SetUnits(dynamic_cast<TvekDMPPage*>(Value) != nullptr ? duChars : FOldUnits);
    } else if (auto* Dialog = dynamic_cast<TvekDialogPage*>(Value)) {
        SetUnits(duPixels);
        // Has to follow SetUnits, which sets the grid type and both steps for pixels; the other
        // way round the dialog's own grid would be overwritten.
        FWorkspace->SetGridType(gtDialog);
        FWorkspace->GridX = FWorkspace->GridY = FGridSize[3];
        FWorkspace->SetColor(Dialog->Color());
        FWorkspace->SetScale(1);
    } else if (dynamic_cast<TvekDataPage*>(Value) != nullptr) {
        // The data page takes the same pixel units and the same fourth grid step as a dialog, but
        // its grid type is gtNone.
        SetUnits(duPixels);
        FWorkspace->SetColor(TAlphaColor(0xFFFFFFFFu));
        FWorkspace->SetScale(1);
        FWorkspace->SetGridType(gtNone);
        FWorkspace->GridX = FWorkspace->GridY = FGridSize[3];
    } else
        Report()->Errors()->Add(QStringLiteral("Page object is not page"));
    UpdatePageDimensions();
    if (isVisible()) FWorkspace->setFocus();
    ReloadObjects();
    // Comes after UpdatePageDimensions, which puts both scroll bars to 0, and after the objects
    // are back in place; any earlier and the place would be lost again.
    RestorePagePosition();
    // The status bar tells the new page's selection, not the caret's or the last page's object's place.
    FWorkspace->UpdateView();
}

// Gives the surface the size of the shown page in pixels and brings the rulers into line. Report
// pages are measured in millimetres, dialogs by their client area and other pages by their own
// width and height. Both scroll bars return to 0, so a caller that wants the old place has to
// restore it afterwards.
void TvekDesignerForm::UpdatePageDimensions() {
    TvekComponent* P = Page();
    if (P == nullptr || FWorkspace == nullptr) return;
    FScrollBox->horizontalScrollBar()->setValue(0);
    FScrollBox->verticalScrollBar()->setValue(0);
    // Millimetres to pixels at 96 to the inch, rounded to the nearest: 210 mm gives 793.7 and so
    // 794, 297 mm gives 1122.5 and so 1123.
    const auto Px = [](double Mm) { return int(std::nearbyint(Mm * 96 / 25.4)); };
    if (auto* RP = dynamic_cast<TvekReportPage*>(P)) {
        FWorkspace->SetOrigin(QPoint(10, 10));
        double H = RP->PaperHeight();
        // The longer design height is multiplied in millimetres, before rounding: 297 becomes 1485
        // mm and then 5613 pixels, not 5 times 1123.
        if (RP->FLargeDesignHeight) H *= 5;
        // The rectangle carries four margins, not an area: left() and top() are the left and upper
        // margin, right() and bottom() the right and lower one, each measured from its own edge.
        // Margins of 10 mm all round give 38 in all four places, so its width() and height() mean
        // nothing.
        FWorkspace->SetPageDimensions(Px(RP->PaperWidth()), Px(H),
                                      QRect(QPoint(Px(RP->LeftMargin()), Px(RP->TopMargin())),
                                            QPoint(Px(RP->RightMargin()), Px(RP->BottomMargin()))));
    } else if (auto* Dialog = dynamic_cast<TvekDialogPage*>(P)) {
        FWorkspace->SetOrigin(QPoint(10, 10));
        // The client size is worked out first, since the two calls below read it.
        Dialog->UpdateClientRect();
        FWorkspace->SetPageDimensions(int(std::nearbyint(Dialog->ClientWidth())),
                                      int(std::nearbyint(Dialog->ClientHeight())), QRect());
    } else {
        FWorkspace->SetOrigin(QPoint(0, 0));
        FWorkspace->SetPageDimensions(int(std::nearbyint(P->Width())), int(std::nearbyint(P->Height())),
                                      QRect());
    }
    ScrollBoxResize();
}

// Lines the rulers up with the page. Offset is where a ruler begins to count, start is how much of
// the page is scrolled out of sight. With SX = 21 and the surface at 10, an unscrolled page gives
// offset 31 and start 0; scrolled by 50, the sum is -19, so offset becomes 21 and start 40.
void TvekDesignerForm::ScrollBoxResize() {
    if (FWorkspace == nullptr) return;
    const QPoint V(FScrollBox->horizontalScrollBar()->value(), FScrollBox->verticalScrollBar()->value());
    // The content starts inside the scroll box's frame.
    const int Edge = FScrollBox->frameWidth(), SX = FScrollBox->x() + Edge;
    double O = SX + FWorkspace->x() - V.x(), S = 0;
    if (O < SX) {
        S = SX - O;
        O = SX;
    }
    FTopRuler->SetOffset(int(std::nearbyint(O)));
    FTopRuler->SetStart(int(std::nearbyint(S)));
    // The box's own y is not added, unlike its x above: the left ruler stands in the same grid row
    // as the scroll box, while the top ruler begins further left than it.
    O = Edge + FWorkspace->y() - V.y();
    S = 0;
    if (O < Edge) {
        S = Edge - O;
        O = Edge;
    }
    FLeftRuler->SetOffset(int(std::nearbyint(O)));
    FLeftRuler->SetStart(int(std::nearbyint(S)));
}

// Fills the shared lists from the shown page and selects the page itself. The page's objects come
// first, then the report, then the page. The surface forgets its old objects before updates are
// turned on again, and the selection is announced last, when lists, page and bands are settled. On
// the script page both lists stay empty.
void TvekDesignerForm::ReloadObjects() {
    Objects()->Clear();
    SelectedObjects()->Clear();
    TvekComponent* P = Page();
    if (P == nullptr) return;
    for (TvekComponent* C : P->AllObjects()) Objects()->Add(C);
    Objects()->Add(Report());
    Objects()->Add(P);
    SelectedObjects()->Add(P);
    // The lists are new: nothing the surface pointed at may be among them any more.
    FWorkspace->ForgetObjects();
    FWorkspace->Page = P;
    FWorkspace->EnableUpdate();
    FWorkspace->AdjustBands(true);
    // A report loaded, made anew or brought back by undo may list other data than the tree shows.
    UpdateDataTree();
    FWorkspace->SelectionChanged();
}

// Brings the whole window in line with the report after it was loaded or replaced. Lock comes
// first, so nothing still points at objects the steps below may replace, and the changed mark is
// cleared near the end because none of this is the user's doing.
void TvekDesignerForm::ReloadReport() {
    Lock();
    TvekReport* R = Report();
    // A report without pages gets two, so there is something to design: the data page first, then
    // Page1. Page1 is a dot-matrix page when the report is of that kind, else a report page with
    // its default settings.
    if (R->PagesCount() == 0) {
        auto* Data = new TvekDataPage(R);
        Data->SetName(QStringLiteral("Data"));
        TvekComponent* First = nullptr;
        if (R->DotMatrixReport())
            First = new TvekDMPPage(R);
        else {
            auto* RP = new TvekReportPage(R);
            RP->SetDefaults();
            First = RP;
        }
        First->SetName(QStringLiteral("Page1"));
    }
    if (!IsPreviewDesigner()) R->CheckDataPage();
    FCodeMemo->SetLines(R->ScriptText());
    ShowScriptLanguage();
    ReloadPages(-2);
    UpdateRecentFiles(R->FileName());
    UpdateCaption();
    UpdateStyles();
    // Emptying the cache makes the stored picture numbers worthless, so each picture object of the
    // report is entered again and given its new number. An object left out would keep a number
    // from the old cache.
    FPictureCache->Clear();
    for (TvekComponent* C : R->AllObjects())
        if (auto* P = dynamic_cast<TvekPictureView*>(C))
            P->FImageIndex = FPictureCache->AddPicture(P->Picture());
    // The stored steps belong to the report as it was before, and to numbers in a cache that has
    // just been refilled.
    FUndoBuffer->ClearUndo();
    SetModified(false);
    UpdateDataTree();
}

void TvekDesignerForm::UpdateDataTree() {
    if (FDataTree != nullptr) FDataTree->UpdateItems();
}

void TvekDesignerForm::UpdatePage() {
    if (FWorkspace != nullptr) FWorkspace->update();
}

// Lists first, then the selection out of them; the two trees follow when they exist. This is what
// the surface calls when its selection changes.
void TvekDesignerForm::UpdateInspector() {
    FInspector->SetObjects(Objects());
    FInspector->SetSelectedObjects(SelectedObjects());
    if (FReportTree != nullptr) FReportTree->UpdateSelection();
    if (FDataTree != nullptr) FDataTree->UpdateSelection();
}

// The name without its folder, for the caption and the save question. An unnamed report with the
// extension vk3 reads "Untitled.vk3".
QString TvekDesignerForm::GetReportName() const {
    const QString& Name = Report()->FileName();
    if (Name.isEmpty()) return QStringLiteral("Untitled.") + FTemplateExt;
    return QFileInfo(Name).fileName();
}

void TvekDesignerForm::UpdateCaption() {
    setWindowTitle(QStringLiteral("Vekora - ") + GetReportName());
}

// Only asks; acting on Yes, No or Cancel is left to the caller. The preview designer's question
// names no file, since it writes none.
TModalResult TvekDesignerForm::AskSave() {
    const QString Text = IsPreviewDesigner()
                             ? vekResources().Get(QStringLiteral("dsSavePreviewChanges"))
                             // The text ends in a blank of its own; one blank stands before the name.
                             : vekResources().Get(QStringLiteral("dsSaveChangesTo")).trimmed() +
                                   QStringLiteral(" ") + GetReportName() + QStringLiteral("?");
    return vekConfirmMsg(Text, mbYesNoCancel);
}

// Returns true only when the report was written or the host's handler took it; FormCloseQuery
// keeps the window open on false. The editor's text goes into the report first, so handler and
// file both receive what the script page shows.
bool TvekDesignerForm::SaveFile(bool SaveAs, bool UseEvents) {
    TvekReport* R = Report();
    R->SetScriptText(FCodeMemo->Lines());
    R->ReportOptions()->LastChange = Now();
    TvekDesigner* Comp = DesignerComponent();
    // A host's handler replaces the whole file part below, dialog included. With UseEvents false
    // it is passed over.
    if (UseEvents && Comp != nullptr && Comp->OnSaveReport) {
        // A handler that did not take the report saved nothing: closing must not drop the changes.
        const bool Saved = Comp->OnSaveReport(R, SaveAs);
        if (Saved) {
            UpdateRecentFiles(R->FileName());
            MarkSaved();
        }
        return Saved;
    }
    bool Written = false;
    // A report without a name takes the same way as Save As, since there is no file to write to
    // yet.
    if (SaveAs || R->FileName().isEmpty()) {
        TFileDialogParams Params;
        Params.DefaultExt = FTemplateExt;
        Params.Filter = vekResources().Get(QStringLiteral("dsRepFilter"));
        // The compressed kind is offered only when a compressor can write it.
        const bool CanCompress = bool(CompressorClass);
        if (CanCompress)
            Params.Filter += QStringLiteral("|") + vekResources().Get(QStringLiteral("dsComprRepFilter"));
        // Filter numbers start at 1, and the second exists only when a compressor does. A
        // compressed report without a compressor therefore opens on 1, and the assignment after
        // the dialog then marks it as uncompressed.
        Params.FilterIndex = CanCompress && R->ReportOptions()->Compressed ? 2 : 1;
        Params.OverwritePrompt = true;
        Params.FileName = R->FileName();
        if (Comp != nullptr) Params.InitialDir = Comp->SaveDir;
        const bool Chosen = DialogService().SaveFileDialog(Params);
        PeekLastModalResult();
        if (Chosen && !Params.FileName.isEmpty()) {
            R->ReportOptions()->Compressed = CanCompress && Params.FilterIndex == 2;
            // A write that fails keeps the name the report had.
            R->SaveToFile(Params.FileName);
            R->SetFileName(Params.FileName);
            Written = true;
        }
    } else if (OverwriteAllowed(R->FileName())) {
        R->SaveToFile(R->FileName());
        Written = true;
    }
    // Done here after a write and in FormShow after the load, so what is remembered about the file
    // comes from this window's own last contact with it.
    if (Written) RememberFileOnDisk();
    // The report's file is the newest one worked on, also when this save was given up.
    UpdateRecentFiles(R->FileName());
    UpdateCaption();
    if (Written) MarkSaved();
    return Written;
}

// Decides whether the window may close. While a script runs the answer is no, without a question.
// Otherwise open edits are finished first, because Modified() is read only afterwards and would
// miss them.
void TvekDesignerForm::FormCloseQuery(bool& CanClose) {
    if (FScriptRunning) {
        CanClose = false;
        return;
    }
    CanClose = true;
    // A value typed into the inspector and not yet confirmed is a change the question is about.
    if (FInspector != nullptr) FInspector->SetItemIndex(FInspector->ItemIndex());
    // A paste still following the mouse is part of the report: placed, it counts as a change.
    if (FWorkspace != nullptr) FWorkspace->EndSimulatedMove();
    Report()->SetScriptText(FCodeMemo->Lines());
    const TvekDesigner* Comp = DesignerComponent();
    // Four things must hold before the user is asked: the component wants the question, something
    // has changed, the report is not being designed inside a host's designer, and saving is not
    // forbidden. If one fails, the window closes and the changed mark stays as it is.
    const bool Ask = (Comp == nullptr || Comp->CloseQuery) && Modified() &&
                     !Report()->ComponentState().Contains(csDesigning) && CheckOp(drDontSaveReport);
    if (!Ask) return;
    const TModalResult Answer = AskSave();
    if (Answer == mrCancel) {
        CanClose = false;
        return;
    }
    // Nothing is written here. No clears the changed mark, Yes leaves it set, and FormClose hands
    // the mark to the report, where the host can read the answer.
    if (IsPreviewDesigner()) {
        if (Answer == mrNo) SetModified(false);
        return;
    }
    if (Answer == mrYes && !SaveFile(false, true)) {
        CanClose = false;
        return;
    }
    // After No the mark is cleared; after Yes it is set, although the file was just written, so
    // the report still tells that the session changed it. FormClose passes it on.
    SetModified(Answer != mrNo);
}

// The order matters: SaveState reads the recent files, which Done frees, and the changed mark is
// read before Done and handed to the report after it.
void TvekDesignerForm::FormClose() {
    SaveState();
    setUpdatesEnabled(false);
    const bool WasModified = Modified();
    Done();
    Report()->SetModified(WasModified);
    // A window shown without waiting lets go of the report; the report frees it when it closes.
    if (!SessionOpen()) Report()->SetDesigner(nullptr);
}

void TvekDesignerForm::FormActivate() {
    FFileMenu->menuAction()->setVisible(true);
    Action(QStringLiteral("OpenMI"))->setVisible(true);
}

// One call is one step of 5 points: from 100% to 105%. The lower limit is applied after the step,
// so 32% turned down goes to 27% and then back to 30%. The box shows the whole number that
// results.
void TvekDesignerForm::FormMouseWheel(Qt::KeyboardModifiers Shift, int WheelDelta) {
    // A turn of no length gives no direction.
    if (!(Shift & Qt::ControlModifier) || WheelDelta == 0) return;
    const int Step = WheelDelta > 0 ? 1 : -1;
    SetScale(FScale + Step / 20.0);
    if (FScale < 0.3) SetScale(0.3);
    FScaleCB->setEditText(vekFloatToStr(std::nearbyint(FScale * 100)) + QStringLiteral("%"));
    FScrollBox->setFocus();
}

// Turns millimetres into the current units: 25.4 mm is 2.54 cm, 1 inch or 96 pixels. IsX counts
// for characters alone, whose cell is 9.6 by 17, the same steps the character grid has in
// SetUnits; the result is rounded to a whole character.
double TvekDesignerForm::mmToUnits(double Value, bool IsX) const {
    switch (FUnits) {
    case duCM: return Value / 10;
    case duInches: return Value / 25.4;
    case duPixels: return Value * 96 / 25.4;
    case duChars: return std::nearbyint(Value * vk01cm / (IsX ? 9.6 : 17));
    }
    // No length in units that are none of the four.
    return 0;
}

// The way back from mmToUnits. Characters are rounded before they are converted, so 3.4 is taken
// as 3; in these units a length does not always return to the millimetres it came from.
double TvekDesignerForm::UnitsTomm(double Value, bool IsX) const {
    switch (FUnits) {
    case duCM: return Value * 10;
    case duInches: return Value * 25.4;
    case duPixels: return Value / 96 * 25.4;
    case duChars: return std::nearbyint(Value) * (IsX ? 9.6 : 17) / vk01cm;
    }
    // No length in units that are none of the four.
    return 0;
}

// This setter and the next three ignore zero and negative steps and keep the old one, so a bad
// stored value cannot produce a grid without spacing. They only store the step: the surface gets
// it at the next SetUnits or SetPage, which is why ApplySettings calls them before SetUnits.
void TvekDesignerForm::SetGridSize1(double Value) {
    if (Value > 0) FGridSize[0] = Value;
}

void TvekDesignerForm::SetGridSize2(double Value) {
    if (Value > 0) FGridSize[1] = Value;
}

void TvekDesignerForm::SetGridSize3(double Value) {
    if (Value > 0) FGridSize[2] = Value;
}

void TvekDesignerForm::SetGridSize4(double Value) {
    if (Value > 0) FGridSize[3] = Value;
}

// Changes the units in force, with rulers and grid, but not FOldUnits. A caller acting for the
// user has to set that itself, as ApplySettings and OptionsCmdExecute do; SetPage, which forces
// units for a kind of page, must not.
void TvekDesignerForm::SetUnits(TvekDesignerUnits Value) {
    FUnits = Value;
    if (FWorkspace == nullptr) return;
    static const TvekRulerUnits Rulers[] = {ruCM, ruInches, ruPixels, ruChars};
    static const TvekGridType Grids[] = {gt1cm, gt1in, gt1pt, gtChar};
    // The tables here are indexed by the unit's value, so their rows must keep the order
    // centimetres, inches, pixels, characters. The limit holds the index inside them for any
    // value.
    const int U = std::clamp(int(Value), int(duCM), int(duChars));
    FTopRuler->SetUnits(Rulers[U]);
    FLeftRuler->SetUnits(Rulers[U]);
    FWorkspace->SetGridType(Grids[U]);
    // The grid steps in pixels. A step of 0.1 cm gives 0.1 * 37.7953 = 3.78; pixel steps are taken
    // as they are; characters ignore the stored steps and use their cell, the one row where across
    // and down differ.
    const double Steps[][2] = {{FGridSize[0] * 37.7953, FGridSize[0] * 37.7953},
                               {FGridSize[1] * vk1in, FGridSize[1] * vk1in},
                               {FGridSize[2], FGridSize[2]},
                               {9.6, 17}};
    FWorkspace->GridX = Steps[U][0];
    FWorkspace->GridY = Steps[U][1];
    // While a page is being switched to the surface still holds the one before it.
    if (FWorkspace->Page != nullptr && FWorkspace->Page == Page()) {
        FWorkspace->AdjustBands(true);
        // The inspector and the status bar give the selection's sizes in the new units.
        FWorkspace->SelectionChanged();
    }
    FWorkspace->update();
}

// Keeps field, button and surface in step. The button is made checkable first, because Qt ignores
// setChecked on an action that is not. SetGridAlign works the same way.
void TvekDesignerForm::SetShowGrid(bool Value) {
    FShowGrid = Value;
    Action(QStringLiteral("ShowGridB"))->setCheckable(true);
    Action(QStringLiteral("ShowGridB"))->setChecked(Value);
    if (FWorkspace != nullptr) FWorkspace->SetShowGrid(Value);
}

void TvekDesignerForm::SetGridAlign(bool Value) {
    FGridAlign = Value;
    Action(QStringLiteral("AlignToGridB"))->setCheckable(true);
    Action(QStringLiteral("AlignToGridB"))->setChecked(Value);
    if (FWorkspace != nullptr) FWorkspace->GridAlign = Value;
}

void TvekDesignerForm::SetShowRulers(bool Value) {
    FShowRulers = Value;
    FTopRuler->setVisible(Value);
    FLeftRuler->setVisible(Value);
    // Marking the entry from here does not call this method again: setChecked emits toggled, while
    // the handler in Init listens to triggered.
    Action(QStringLiteral("ShowRulersMI"))->setChecked(Value);
}

void TvekDesignerForm::SetShowGuides(bool Value) {
    FShowGuides = Value;
    if (FWorkspace != nullptr) FWorkspace->SetShowGuides(Value);
    Action(QStringLiteral("ShowGuidesMI"))->setChecked(Value);
}

// Guides belong to report pages; on dialog, data and script pages the command does nothing and the
// report is not marked as changed.
void TvekDesignerForm::DeleteGuidesCmdExecute() {
    auto* RP = dynamic_cast<TvekReportPage*>(Page());
    if (RP == nullptr) return;
    RP->ClearGuides();
    if (FWorkspace != nullptr) FWorkspace->update();
    SetModified(true);
}

void TvekDesignerForm::SetShowBandCaptions(bool Value) {
    FShowBandCaptions = Value;
    if (FWorkspace != nullptr) FWorkspace->SetShowBandCaptions(Value);
}

// Hands the band options to the surface. The bands are laid out anew only when the surface holds
// the page that is shown; on the script page the values are stored and the layout is left alone.
void TvekDesignerForm::UpdateWorkspaceOptions() {
    if (FWorkspace == nullptr) return;
    FWorkspace->FreeBandsPlacement = FreeBandsPlacement;
    FWorkspace->GapBetweenBands = GapBetweenBands;
    if (FWorkspace->Page != nullptr && FWorkspace->Page == Page()) {
        FWorkspace->AdjustBands(true);
        // The inspector and the status bar give the selection's sizes in the new units.
        FWorkspace->SelectionChanged();
    }
    FWorkspace->update();
}

// --- the settings file --------------------------------------------------------------------------------

TvekDesignerSettings TvekDesignerForm::Settings() const {
    // Collects the current state of the window in one record. SaveState writes it, and
    // RestoreState starts from it, so a value that is not read keeps what the window has now.
    TvekDesignerSettings S;
    S.SplitPos = FSplitPos;
    S.Split1Pos = FSplit1Pos;
    S.LeftDockSize = FLeftDockSize;
    S.RightDockSize = FRightDockSize;
    // The docks' widths as the user left them once the window was laid out.
    if (FDockSplit->isVisible()) {
        const QList<int> Sizes = FDockSplit->sizes();
        S.LeftDockSize = Sizes.value(0);
        S.RightDockSize = Sizes.value(2);
    }
    S.LeftDockSplit = FLeftDockSplit;
    S.Scale = FScale;
    S.ShowGrid = FShowGrid;
    S.GridAlign = FGridAlign;
    S.ShowRulers = FShowRulers;
    S.ShowGuides = FShowGuides;
    for (int I = 0; I < 4; ++I) S.Grid[I] = FGridSize[I];
    // Units a page kind forces are not the user's.
    S.Units = FOldUnits;
    S.MemoFontName = MemoFontName;
    S.MemoFontSize = MemoFontSize;
    S.UseObjectFont = UseObjectFont;
    S.EditAfterInsert = EditAfterInsert;
    // The list exists between Init and Done only; outside of that the record carries no recent
    // files.
    if (FRecentFiles)
        for (int I = 0; I < FRecentFiles->Count(); ++I) S.RecentFiles << FRecentFiles->Strings(I);
    S.FreeBands = FreeBandsPlacement;
    S.BandsGap = GapBetweenBands;
    S.ShowBandCaptions = FShowBandCaptions;
    S.DropFields = DropFields;
    S.WatchList = FWatchList;
    ReadToolSettings(S);
    return S;
}

void TvekDesignerForm::ShareDockRoom(int LaidWidth) {
    // A window restored narrower than the one the docks were laid out in shrinks all three parts alike:
    // left alone, the splitter takes it all from the page view, and docks stored at their own widths
    // leave it a strip.
    const int Room = std::max(width() - FObjectsTB1->width(), 1), OldRoom = LaidWidth - FObjectsTB1->width();
    if (Room >= OldRoom) return;
    // Room is at least 1 and OldRoom is larger than Room here, so the division is sound. Example:
    // laid out at 988, restored at 747, palette 27. Room is 720 of 961, the share 0.749; docks of
    // 177 and 145 become 132 and 108, and the page view keeps 480.
    const double Share = double(Room) / OldRoom;
    FLeftDockSize = std::max(20, int(FLeftDockSize * Share));
    FRightDockSize = std::max(20, int(FRightDockSize * Share));
    FDockSplit->setSizes(
        {FLeftDockSize, std::max(Room - FLeftDockSize - FRightDockSize, 100), FRightDockSize});
}

// Takes over a whole record. The setters used here also update buttons, rulers and surface, so the
// record should not be copied into the fields behind their backs. The order counts for grid and
// units, and the band options are passed to the surface at the end.
void TvekDesignerForm::ApplySettings(const TvekDesignerSettings& S) {
    FSplitPos = S.SplitPos;
    FSplit1Pos = S.Split1Pos;
    FLeftDockSize = S.LeftDockSize;
    FRightDockSize = S.RightDockSize;
    FLeftDockSplit = S.LeftDockSplit;
    // What the docks and the palette leave, but at least 100 pixels. In a window of 988 with docks
    // of 177 and 145 and a palette of 27 this is 639.
    const int Middle = std::max(width() - FLeftDockSize - FRightDockSize - FObjectsTB1->width(), 100);
    FDockSplit->setSizes({FLeftDockSize, Middle, FRightDockSize});
    SetScale(S.Scale);
    SetShowGrid(S.ShowGrid);
    SetGridAlign(S.GridAlign);
    SetShowRulers(S.ShowRulers);
    SetShowGuides(S.ShowGuides);
    SetGridSize1(S.Grid[0]);
    SetGridSize2(S.Grid[1]);
    SetGridSize3(S.Grid[2]);
    SetGridSize4(S.Grid[3]);
    // Comes after the four grid steps, which it turns into the surface's spacing. These are the
    // user's units, so they are remembered as such in the next line.
    SetUnits(S.Units);
    FOldUnits = FUnits;
    MemoFontName = S.MemoFontName;
    MemoFontSize = S.MemoFontSize;
    UseObjectFont = S.UseObjectFont;
    EditAfterInsert = S.EditAfterInsert;
    if (FRecentFiles) {
        FRecentFiles->Clear();
        for (const QString& F : S.RecentFiles) FRecentFiles->Add(F);
    }
    FreeBandsPlacement = S.FreeBands;
    GapBetweenBands = S.BandsGap;
    SetShowBandCaptions(S.ShowBandCaptions);
    DropFields = S.DropFields;
    FWatchList = S.WatchList;
    ApplyToolSettings();
    UpdateWorkspaceOptions();
}

// Settings and window position are gathered in memory, and UpdateFile writes them in one go at the
// end. The preview designer stores nothing, so it cannot overwrite what the full designer keeps.
void TvekDesignerForm::SaveState() {
    if (IsPreviewDesigner()) return;
    try {
        std::unique_ptr<TMemIniFile> Ini = Report()->GetIniFile();
        // A folder that cannot be made saves nothing.
        if (!QDir().mkpath(QFileInfo(Ini->FileName()).absolutePath())) return;
        vekWriteDesignerSettings(Ini.get(), Settings());
        vekSaveFormPosition(Ini.get(), this);
        Ini->UpdateFile();
    } catch (const std::exception& E) {
        // The window closes all the same; the old file stays as it was.
        vekErrorMsg(QString::fromUtf8(E.what()));
    }
}

// FormShow calls this twice: first for all settings, then for the window's position. The position
// call returns early and applies nothing else. When defaults are asked for or no stored settings
// are found, either call applies the defaults. A read that throws may have filled the record in
// part, so the handler starts again from the window's own state.
void TvekDesignerForm::RestoreState(bool UseDefaults, bool PositionOnly) {
    TvekDesignerSettings S = Settings();
    const auto Defaults = [this, &S] {
        vekDefaultDesignerSettings(S);
        // Without stored widths the docks keep those that fit their contents in this system's fonts.
        S.LeftDockSize = std::max(S.LeftDockSize, FLeftDockSize);
        S.RightDockSize = std::max(S.RightDockSize, FRightDockSize);
    };
    try {
        std::unique_ptr<TMemIniFile> Ini = Report()->GetIniFile();
        if (UseDefaults || !vekReadDesignerSettings(Ini.get(), S, size()))
            Defaults();
        else if (PositionOnly) {
            // The width has to be taken before the position is restored, as that may change it;
            // ShareDockRoom compares the two.
            const int LaidWidth = width();
            vekRestoreFormPosition(Ini.get(), this);
            ShareDockRoom(LaidWidth);
            return;
        }
    } catch (const std::exception&) {
        // Settings that cannot be read are no settings.
        S = Settings();
        Defaults();
    }
    ApplySettings(S);
    ApplyCodeFont();
}

// A blank name or a size below 1 leaves that part of the editor's font alone. Points become pixels
// at 96 to 72: 10 points give 13.3 and so 13 pixels, 9 points exactly 12.
void TvekDesignerForm::ApplyCodeFont() {
    TFont Font = FCodeMemo->FontSettings()->Font();
    if (!CodeFontName.trimmed().isEmpty()) Font.Family = CodeFontName;
    if (CodeFontSize >= 1) Font.Size = float(std::round(CodeFontSize * 96.0 / 72));
    FCodeMemo->FontSettings()->SetFont(Font);
    FCodeMemo->UpdateView();
}

// Shows the options and takes over what they changed. The units are compared with those before, so
// pixels that a dialog page had forced do not become the user's choice merely because the options
// were opened.
void TvekDesignerForm::OptionsCmdExecute() {
    const TvekDesignerUnits Before = FUnits;
    {
        TvekOptionsEditor Editor(this);
        Editor.ShowModal();
    }
    if (FUnits != Before) FOldUnits = FUnits;
    // A dialog page's grid uses the fourth step, which SetUnits does not hand to the surface, so a
    // new value is set here.
    if (FWorkspace != nullptr && FWorkspace->GridType() == gtDialog)
        FWorkspace->GridX = FWorkspace->GridY = FGridSize[3];
    UpdateWorkspaceOptions();
    ApplyCodeFont();
}

void TvekDesignerForm::AboutCmdExecute() {
    TvekAboutForm About(this, Report());
    About.ShowModal();
}

// True for a widget whose top-level window is this one. The filter sits on the application and
// sees the events of other windows and popups too; those must not run this window's commands.
bool TvekDesignerForm::IsOwnWidget(QObject* Object) const {
    auto* W = qobject_cast<QWidget*>(Object);
    return W != nullptr && W->window() == this;
}

// Setting Key to 0 reports it as used up: eventFilter then returns true and the widget with the
// focus does not receive the key. A command that leaves Key alone lets it travel on.
void TvekDesignerForm::RunKeyCommand(TvekDesignerKeyCommand Command, int& Key) {
    switch (Command) {
    case TvekDesignerKeyCommand::ScriptPage:
        SetPage(nullptr);
        Key = 0;
        break;
    case TvekDesignerKeyCommand::Cut:
        CutCmdExecute();
        Key = 0;
        break;
    case TvekDesignerKeyCommand::Copy:
        CopyCmdExecute();
        Key = 0;
        break;
    case TvekDesignerKeyCommand::Paste:
        PasteCmdExecute();
        Key = 0;
        break;
    // The boxes take their typed text here; the box itself never sees the key, so it neither adds the
    // text to its list nor applies a listed one a second time.
    case TvekDesignerKeyCommand::ApplyFontSize:
        ToolButtonClick(FFontSizeCB);
        Key = 0;
        break;
    case TvekDesignerKeyCommand::ApplyFrameWidth:
        ToolButtonClick(FFrameWidthCB);
        Key = 0;
        break;
    case TvekDesignerKeyCommand::ApplyScale:
        ScaleCBClick();
        Key = 0;
        break;
    default:
        // The other commands come with the surface, the formatting tools and the script page.
        if (RunDebugKeyCommand(Command)) Key = 0;
        break;
    }
}

// Gathers what the key table needs to know and runs its answer. In an editable box the focus lies
// on the text field inside it, so the box's children are tested as well as the box itself.
void TvekDesignerForm::FormKeyDown(int& Key, Qt::KeyboardModifiers Shift) {
    QWidget* Focus = QApplication::focusWidget();
    TvekDesignerKeyContext Context;
    Context.FocusInFontSize = Focus != nullptr && (Focus == FFontSizeCB || FFontSizeCB->isAncestorOf(Focus));
    Context.FocusInScale = Focus != nullptr && (Focus == FScaleCB || FScaleCB->isAncestorOf(Focus));
    Context.FocusInFrameWidth =
        Focus != nullptr && (Focus == FFrameWidthCB || FFrameWidthCB->isAncestorOf(Focus));
    Context.ScriptShown = Page() == nullptr && FCodePanel->isVisible();
    Context.WorkspaceFocused = Page() != nullptr && FWorkspace != nullptr && Focus == FWorkspace;
    RunKeyCommand(vekDesignerKeyCommand(Key, Shift, Context), Key);
}

// Puts the hint under the widget, centred, when half its width fits to the left of the widget's
// middle, else beside it on the right. For W = 80, a button 24 wide at 100 has its middle at 112
// and the hint starts at 72; at 0 the middle is 12, too near the edge, and the hint starts at 24.
void TvekDesignerForm::ShowHint(QWidget* Sender, const QString& Text) {
    if (Text.isEmpty()) return;
    const QRect R(Sender->mapTo(this, QPoint(0, 0)), Sender->size());
    const QRect Measured = FHintPanel->fontMetrics().boundingRect(QRect(0, 0, 1000, 300),
                                                                  Qt::AlignLeft | Qt::TextSingleLine, Text);
    constexpr int Callout = 11;
    int W = Measured.width() + 12;
    const int H = Measured.height() + Callout + 10;
    int Left, Top;
    if (Sender->width() / 2 + R.left() > W / 2) {
        Left = R.left() + Sender->width() / 2 - W / 2;
        Top = R.top() + Sender->height();
    } else {
        Left = R.left() + Sender->width();
        Top = R.top() - H / 2 + Sender->height() / 2;
        W += Callout;
    }
    FHintPanel->setText(Text);
    // The 11 pixels kept for the callout are taken off the height again: a text 14 high gives H =
    // 35 and a panel of 24. In the place beside the widget they were added to the width.
    FHintPanel->setGeometry(Left, Top, W, H - Callout);
    FHintPanel->raise();
    FHintPanel->show();
}

// Runs for the events of the whole application, before their receivers see them; true means the
// receiver does not get the event. Entering and leaving drive the hint, while keys and wheel turns
// are passed to the form's handlers.
bool TvekDesignerForm::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type Type = Event->type();
    if (Type == QEvent::Enter || Type == QEvent::Leave) {
        if (Type == QEvent::Leave) {
            FHintPanel->hide();
            return false;
        }
        auto* W = qobject_cast<QWidget*>(Watched);
        if (W == nullptr || !IsOwnWidget(W)) return false;
        QString Text;
        if (auto* Button = qobject_cast<QToolButton*>(W))
            Text =
                Button->defaultAction() != nullptr ? Button->defaultAction()->toolTip() : Button->toolTip();
        else
            Text = W->property("TagString").toString();
        ShowHint(W, Text);
        return false;
    }
    if (Type == QEvent::ToolTip && qobject_cast<QToolButton*>(Watched) != nullptr && IsOwnWidget(Watched))
        return true; // the balloon shows the hint
    if (Type != QEvent::KeyPress && Type != QEvent::Wheel) return false;
    // Stands before the test for this window's own widgets, so it is also asked about keys and
    // wheel turns that go to other windows.
    if (DebugKeyElsewhere(Watched, Event)) return true;
    if (!IsOwnWidget(Watched) || !isActiveWindow()) return false;
    bool Handled = false;
    vekGuard([&] {
        if (Type == QEvent::Wheel) {
            auto* Wheel = static_cast<QWheelEvent*>(Event);
            // Only a turn with Ctrl zooms; the scroll box never sees it then.
            if (!(Wheel->modifiers() & Qt::ControlModifier)) return;
            Handled = true;
            // Fine wheels send small turns, which are added up until they make a notch of 120.
            // Three turns of 40 give one step; a single turn of 300 gives two and leaves 60 for
            // the next. A turn back first uses up that rest.
            FWheelRest += Wheel->angleDelta().y();
            while (std::abs(FWheelRest) >= 120) {
                const int Notch = FWheelRest > 0 ? 120 : -120;
                FormMouseWheel(Wheel->modifiers(), Notch);
                FWheelRest -= Notch;
            }
            return;
        }
        auto* KeyEvent = static_cast<QKeyEvent*>(Event);
        int Key = KeyEvent->key();
        FormKeyDown(Key, KeyEvent->modifiers());
        // RunKeyCommand has put 0 here when a command took the key.
        Handled = Key == 0;
    });
    return Handled;
}

void TvekDesignerForm::keyPressEvent(QKeyEvent* Event) {
    // The dialog base would close the window on Escape.
    if (Event->key() == Qt::Key_Escape) {
        Event->accept();
        return;
    }
    TvekCustomDesigner::keyPressEvent(Event);
}

void TvekDesignerForm::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::ActivationChange && isActiveWindow()) vekGuard([this] { FormActivate(); });
    TvekCustomDesigner::changeEvent(Event);
}

// --- registration -----------------------------------------------------------------------------------------

void vekRegisterDesigner() {
    // The initialiser of a local static runs once, so further calls register nothing again.
    static const bool Registered = [] {
        RegisterClasses({TvekDesigner::StaticClass()});
        tlRegisterSynMemoClasses();
        vekAddCodeRes();
        vekRegisterDesignerEditors();
        vekRegisterBarcodeEditor();
        vekRegisterCrossEditor();
        vekRegisterChartEditor();
        // The inspector's table first: the designer's own keys win where both would name one.
        vekrcInspAddTable(vekResources());
        vekrcDesgnAddTable(vekResources());
        // From here on, code that calls this factory gets this window where it asks for a
        // designer. The window is created with new and returned as a bare pointer, with AOwner as
        // its Qt owner.
        DesignerFormClass = [](QWidget* AOwner, TvekReport* AReport,
                               bool APreviewDesigner) -> TvekCustomDesigner* {
            return new TvekDesignerForm(AOwner, AReport, APreviewDesigner);
        };
        return true;
    }();
    Q_UNUSED(Registered);
}

} // namespace vekora
