// The designer window's shell: its string tables, settings component and restrictions, menus and tool
// bars, the close question, the key table and the wheel zoom.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnSample.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekrcDesgn.h"
#include "designer/vekrcInsp.h"
#include "rtl/Dialogs.h"
#include "rtl/StringList.h"
#include "tests/support/Pictures.h"
#include "tests/support/Xdo.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QEnterEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Answers every question with Answer and saves to FileName (cancelled while it is empty).
class TDesignerDialogs : public TDialogService {
public:
    // The text is recorded before the preset answer goes back. The offered buttons are not looked
    // at, so a test must choose an Answer that fits the question it provokes.
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        Questions << Msg;
        return Answer;
    }
    // Input, open and print requests are all refused with false, so no test here can block on one
    // of these dialogs.
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(TFileDialogParams&) override { return false; }
    // The filter is noted before the outcome is known, so a cancelled dialog still leaves an
    // entry. Tests use this both ways: an empty Filters means no save dialog was asked for, and
    // its size tells how often one was.
    bool SaveFileDialog(TFileDialogParams& Params) override {
        Filters << Params.Filter;
        Params.FileName = FileName;
        return !FileName.isEmpty();
    }
    bool PrintDialog(TPrintDialogParams&) override { return false; }

    TModalResult Answer = mrNo;
    // Written into Params even when empty; what the caller goes by is the false returned with it.
    QString FileName;
    // Both lists grow until a test clears them. Checks compare the whole list, so one question too
    // many fails as surely as a missing one.
    QStringList Questions;
    QStringList Filters;
};

// Installs the answering service for one test.
struct TDialogsScope {
    // Not owned: the object belongs to whatever SetDialogService keeps, and this pointer is good
    // until the destructor swaps the earlier service back in.
    TDesignerDialogs* Dialogs;
    // The service that was in place before, owned here in the meantime so that it can be handed
    // back.
    std::unique_ptr<TDialogService> Saved;
    // The raw pointer has to be taken before the move, since Service is null afterwards.
    TDialogsScope() {
        auto Service = std::make_unique<TDesignerDialogs>();
        Dialogs = Service.get();
        Saved = SetDialogService(std::move(Service));
    }
    // Declare the scope ahead of the rig in a test: locals are destroyed in reverse order, so the
    // window then goes while the answering service is still installed.
    ~TDialogsScope() { SetDialogService(std::move(Saved)); }
};

// A report with a page, and its designer window made as the report makes it (not shown).
struct TDesignerRig {
    // Must stay declared before Form. Members are destroyed in reverse order, so the window, which
    // was given a pointer to this report, goes first.
    TvekReport Report;
    std::unique_ptr<TvekDesignerForm> Form;
    // Preview is passed on to the form and selects the preview-page designer. Any TvekDesigner
    // whose settings should count at opening has to exist before the rig is made, since the form
    // is built and its FormShow run right here.
    explicit TDesignerRig(bool Preview = false) {
        auto* Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report, Preview);
        // Called by hand because the window is not shown; the form passes itself as the sender,
        // which is what an OnShow handler then receives.
        Form->FormShow(Form.get());
    }
};

// Collects the names of a string table by pattern, without an XML parser. Being a set it folds
// duplicates, so comparing its size with the number of "<StrRes " in the raw text shows whether a
// name was written twice. Name has to be the first attribute, one blank after the tag, to be
// found.
QSet<QString> TableKeys(const QByteArray& Table) {
    QSet<QString> Keys;
    static const QRegularExpression Name(QStringLiteral("<StrRes Name=\"([^\"]*)\""));
    for (auto It = Name.globalMatch(QString::fromUtf8(Table)); It.hasNext();) Keys << It.next().captured(1);
    return Keys;
}

} // namespace

TEST(DesignerStrings, NumberedAndNamedTextsOfBothTables) {
    EXPECT_EQ(vekGet(2478), "Add child band");
    // A number without a text comes back as its own digits, so a gap in the table shows up as
    // "2500" and not as an empty caption.
    EXPECT_EQ(vekGet(2500), "2500"); // between two blocks
    EXPECT_EQ(vekGet(2472), "Pascal files (*.pas)|*.pas|C++ files (*.cpp)|*.cpp|JavaScript files (*.js)|*.js|"
                            "Basic files (*.vb)|*.vb|All files|*.*");
    EXPECT_EQ(vekGet(2378), "File"); // the accelerator's "&" goes on lookup
    EXPECT_EQ(vekGet(2403), "About Vekora...");
    // The two bytes are the UTF-8 form of the degree sign. They are escaped in a literal of their
    // own so that the result does not depend on the encoding of the source file.
    EXPECT_EQ(vekGet(2456), QString::fromUtf8("0\xc2\xb0"));
    EXPECT_EQ(vekGet(3511), QString::fromUtf8("270\xc2\xb0"));
    EXPECT_EQ(vekGet(6004), "Sort by Name");
    EXPECT_EQ(vekGet(5000), "Password"); // the report core's entry, not written twice
    TvekResources& Res = vekResources();
    // A property name may be qualified with a class. The qualified entry and the plain one below
    // are separate texts, and the lookup must not mix them up.
    EXPECT_EQ(Res.Get("propWysiwyg.TvekMemoView"),
              "Determines whether the text object lays its text out as it prints");
    EXPECT_EQ(Res.Get("propWysiwyg"), "Determines whether the text is laid out as it prints");
    EXPECT_EQ(Res.Get("vt5"), "[PAGE#] of [TOTALPAGES#]");
    EXPECT_EQ(Res.Get("fkNumber4"), "$1,234.50;%2.2m");
    EXPECT_EQ(Res.Get("dsSaveChangesTo"), "Save changes to ");
    EXPECT_EQ(Res.Get("dsReplace"), "Replace this occurence of '%s'?");
    EXPECT_EQ(Res.Get("dtNoData1").count(u'"'), 4); // escaped quotes come back as quotes
}

TEST(DesignerStrings, TablesHoldEveryKeyOnceAndNoneOfTheCoreTable) {
    // The two tables of the designer come from functions, while the core's is read from a
    // resource; all three go through TableKeys so that the sets can be intersected.
    const QSet<QString> Designer = TableKeys(vekrcDesgnTable());
    const QSet<QString> Inspector = TableKeys(vekrcInspTable());
    QFile CoreFile(QStringLiteral(":/vekora/vekrcClass.xml"));
    ASSERT_TRUE(CoreFile.open(QIODevice::ReadOnly));
    const QSet<QString> Core = TableKeys(CoreFile.readAll());
    // 542 numbered and 306 named texts, less the 47 the report core's table holds already, and the
    // question asked before a file changed on disk is overwritten.
    EXPECT_EQ(Designer.size(), 848 - 47 + 1);
    EXPECT_TRUE(Designer.contains(QStringLiteral("dsFileChanged")));
    // Elements in the raw text against distinct names: 802 of each. A name entered twice would
    // raise the count but not the set.
    EXPECT_EQ(vekrcDesgnTable().count("<StrRes "), Designer.size());
    // 271 help texts, 22 for the properties of charts and their series, and 74 for the other
    // properties and set members the inspector shows.
    EXPECT_EQ(Inspector.size(), 271 + 22 + 74);
    // The same duplicate check for the inspector's table, with 271 + 22 + 74 = 367 entries.
    EXPECT_EQ(vekrcInspTable().count("<StrRes "), Inspector.size());
    // A name found in two tables would make the text depend on which table is asked or loaded
    // first, so the sets must not overlap. The second check prints the offending names.
    EXPECT_TRUE((Designer & Inspector).isEmpty());
    EXPECT_TRUE((Designer & Core).isEmpty())
        << QStringList((Designer & Core).values()).join(',').toStdString();
    // The common prefix marks these as help texts for properties, and keeps new entries from
    // colliding with other kinds of text.
    for (const QString& Key : Inspector) EXPECT_TRUE(Key.startsWith("prop")) << Key.toStdString();
    // The inspector's table is plain 7-bit text.
    for (char C : vekrcInspTable()) ASSERT_GE(C, 0);
    EXPECT_TRUE(vekrcDesgnTable().startsWith(
        "<?xml version=\"1.1\" encoding=\"utf-8\"?>\n<Resources CodePage=\"1252\">"));
    EXPECT_TRUE(vekrcInspTable().contains("<Resources CodePage=\"932\">"));
}

TEST(DesignerComponent, DefaultsCurrentComponentAndRestrictions) {
    // The current component is shared by the whole process, so a component left over by an earlier
    // test would spoil everything below; hence the assertion that stops here.
    ASSERT_EQ(DesignerComponent(), nullptr);
    // CheckOp answers whether the command is allowed, not whether the restriction is set. With no
    // component nothing is restricted, so the answer is true.
    EXPECT_TRUE(CheckOp(drDontSaveReport));
    auto First = std::make_unique<TvekDesigner>(nullptr);
    EXPECT_TRUE(First->CloseQuery);
    EXPECT_EQ(First->DefaultScriptLanguage, "PascalScript");
    EXPECT_EQ(First->DefaultFont()->Name(), "Arial");
    EXPECT_EQ(First->TemplatesExt, "vk3");
    EXPECT_EQ(First->DefaultPaperSize, 9);
    EXPECT_EQ(First->DefaultLeftMargin, 10);
    EXPECT_EQ(First->DefaultOrientation, poPortrait);
    // Restrictions are read when CheckOp is called: setting them after construction is enough to
    // turn the answer for this one command to false while the others stay allowed.
    First->Restrictions = TvekDesignerRestrictions{drDontSaveReport};
    EXPECT_EQ(DesignerComponent(), First.get());
    EXPECT_FALSE(CheckOp(drDontSaveReport));
    EXPECT_TRUE(CheckOp(drDontLoadReport));
    EXPECT_TRUE(CheckOp(TvekDesignerRestriction(14))); // outside the set: never contained
    EXPECT_TRUE(CheckOp(TvekDesignerRestriction(-1)));

    // The one made last is current; freeing either of the two leaves none current.
    for (const bool FreeOlder : {true, false}) {
        // First is still alive throughout this loop, yet it does not become current again. There
        // is no stack of components: once Newer has taken over, losing either of the pair resets
        // the current one to null.
        auto Older = std::make_unique<TvekDesigner>(nullptr);
        auto Newer = std::make_unique<TvekDesigner>(nullptr);
        EXPECT_EQ(DesignerComponent(), Newer.get());
        (FreeOlder ? Older : Newer).reset();
        EXPECT_EQ(DesignerComponent(), nullptr) << FreeOlder;
        // With nobody current, First's own ban on saving has no effect any more, although First
        // still exists.
        EXPECT_TRUE(CheckOp(drDontSaveReport));
    }
    // Freed before Comp is made, so that the rest of the test has one component alive.
    First.reset();

    // The default font is the component's own: assigning copies.
    TvekDesigner Comp(nullptr);
    TvekFont Font;
    Font.SetName(QStringLiteral("Courier New"));
    Comp.SetDefaultFont(&Font);
    EXPECT_EQ(Comp.DefaultFont()->Name(), "Courier New");
    // The pointers must differ because Font is a local of this test; keeping its address would
    // leave the component pointing at a dead object.
    EXPECT_NE(Comp.DefaultFont(), &Font);
}

// One point at the front is dropped if something follows it: ".fr3" becomes "fr3", while a lone
// "." stays as it is and an empty extension stays empty.
TEST(DesignerComponent, TemplateExtensionLosesItsLeadingPoint) {
    const std::pair<const char*, const char*> Cases[] = {
        {".fr3", "fr3"}, {".", "."}, {"vk3", "vk3"}, {"", ""}};
    for (const auto& [Given, Kept] : Cases) {
        // A fresh component for each case, declared ahead of the form so that it outlives it.
        TvekDesigner Comp(nullptr);
        // Set before the form is made, because making the form is what trims it. The trimmed value
        // is written back to the component, so both it and the form are checked.
        Comp.TemplatesExt = QLatin1String(Given);
        TvekReport Report;
        TvekDesignerForm Form(nullptr, &Report);
        EXPECT_EQ(Comp.TemplatesExt, Kept) << Given;
        EXPECT_EQ(Form.TemplateExt(), Kept) << Given;
    }
    TvekReport Report;
    TvekDesignerForm Form(nullptr, &Report);
    // The component of the last case is gone with its loop pass, so the form falls back on its
    // built-in extension here.
    EXPECT_EQ(Form.TemplateExt(), "vk3");
    EXPECT_DOUBLE_EQ(Form.GridSize(4), vk01cm);
    Form.SetGridSize1(0);
    // A negative step must not become the grid size: after -2 the grid of type 4 still reads as
    // vk01cm. A positive value such as the 0.5 below is taken as given.
    Form.SetGridSize4(-2);
    EXPECT_DOUBLE_EQ(Form.GridSize(4), vk01cm);
    Form.SetGridSize2(0.5);
    EXPECT_DOUBLE_EQ(Form.GridSize(2), 0.5);
}

TEST(DesignerWindow, AnEmptyReportOpensWithTheMenusAndToolBars) {
    TDesignerRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    EXPECT_EQ(Form.windowTitle(), "Vekora - Untitled.vk3");
    QStringList Menus;
    for (QAction* A : Form.MainMenu()->actions()) Menus << A->text();
    EXPECT_EQ(Menus, QStringList({"File", "Edit", "Report", "View", "Help"}));
    // Lists a menu by the object names of its entries, with "-" for a separator, so that the order
    // is checked independently of captions. Visibility is not looked at: hidden entries such as
    // NewMI and SaveMI are listed too.
    const auto Items = [&](const char* MenuName) {
        QStringList Names;
        for (QAction* A : Form.Action(QLatin1String(MenuName))->menu()->actions())
            Names << (A->isSeparator() ? QStringLiteral("-") : A->objectName());
        return Names;
    };
    EXPECT_EQ(Items("FileMenu"),
              QStringList({"NewMI", "NewReportMI", "NewPageMI", "NewDialogMI", "OpenMI", "SaveMI", "SaveAsMI",
                           "PreviewMI", "PageSettingsMI", "ExitMI"}));
    EXPECT_EQ(Items("EditMenu"),
              QStringList({"UndoMI", "RedoMI", "CutMI", "CopyMI", "PasteMI", "DeleteMI", "DeletePageMI",
                           "SelectAllMI", "GroupMI", "UngroupMI", "EditMI", "-", "FindMI", "ReplaceMI",
                           "FindNextMI", "BringtoFrontMI", "SendtoBackMI", "-", "EvaluateMI"}));
    EXPECT_EQ(Items("ReportMenu"),
              QStringList({"ReportDataMI", "VariablesMI", "ReportStylesMI", "ReportSettingsMI"}));
    // The tool windows' entries follow the window's own.
    EXPECT_EQ(Items("ViewMenu"),
              QStringList({"ShowRulersMI", "ShowGuidesMI", "DeleteGuidesMI", "OptionsMI", "-", "InspectorMI",
                           "DataTreeMI", "ReportTreeMI", "WatchesMI"}));
    EXPECT_EQ(Items("HelpMenu"), QStringList({"AboutMI"}));
    // Captions and hints come from the numbered texts; one number serves both menus of a page command.
    EXPECT_EQ(Form.Action("SaveAsMI")->text(), "Save As...");
    EXPECT_EQ(Form.Action("AboutMI")->text(), "About Vekora...");
    EXPECT_EQ(Form.Action("DeletePageMI1")->text(), Form.Action("DeletePageMI")->text());
    EXPECT_EQ(Form.Action("PageSettingsMI1")->text(), "Page Settings...");
    EXPECT_EQ(Form.Action("OverlayMI")->text(), "Overlay");
    EXPECT_EQ(Form.Action("R270MI")->text(), QString::fromUtf8("270\xc2\xb0"));
    // The angle travels in the action's data, so a handler can serve several rotation entries
    // without parsing captions with a degree sign.
    EXPECT_EQ(Form.Action("R180MI")->data().toInt(), 180);
    EXPECT_EQ(Form.Action("NewB")->toolTip(), "New Report");
    EXPECT_EQ(Form.Action("BreakPointB")->toolTip(), "Toggle Breakpoint");
    // The entry is in the File menu's list above and yet hidden; presence and visibility are
    // separate things in these checks.
    EXPECT_FALSE(Form.Action("NewMI")->isVisible());
    for (const char* Bar :
         {"StandardTB", "TextTB", "FrameTB", "AlignTB", "ExtraToolsTB", "ObjectsTB1", "CodeTB"})
        EXPECT_NE(Form.findChild<QToolBar*>(QLatin1String(Bar)), nullptr) << Bar;
    // The same idea as Items, for a tool bar and with "|" for separators.
    QStringList Standard;
    for (QAction* A : Form.findChild<QToolBar*>("StandardTB")->actions())
        Standard << (A->isSeparator() ? QStringLiteral("|") : A->objectName());
    // The expected text ends in a blank because the last action has no object name: join still
    // puts a blank in front of the empty string.
    EXPECT_EQ(Standard.join(' '),
              "NewB OpenB SaveB PreviewB | NewPageB NewDialogB DeletePageB PageSettingsB | "
              "CutB CopyB PasteB | UndoB RedoB | GroupB UngroupB | ShowGridB AlignToGridB "
              "SetToGridB "); // and the zoom box
    QStringList Zooms;
    for (int I = 0; I < Form.ScaleCB()->count(); ++I) Zooms << Form.ScaleCB()->itemText(I);
    EXPECT_EQ(Zooms, QStringList({"25%", "50%", "75%", "100%", "150%", "200%",
                                  vekResources().Get("zmPageWidth"), vekResources().Get("zmWholePage")}));
    EXPECT_EQ(Form.ScaleCB()->currentText(), "100%");
    // The list must open at full length, without a scroll bar, whatever number of sizes it is
    // filled with.
    EXPECT_EQ(Form.findChild<QComboBox*>("FontSizeCB")->maxVisibleItems(),
              Form.findChild<QComboBox*>("FontSizeCB")->count());
    // What this window carries out itself is enabled; the commands still to come are not.
    // Save shows once there is something to save.
    EXPECT_FALSE(Form.Action("SaveMI")->isVisible());
    EXPECT_TRUE(Form.Action("SaveAsMI")->isEnabled());
    EXPECT_TRUE(Form.Action("ExitMI")->isEnabled());
    EXPECT_TRUE(Form.Action("NewReportMI")->isEnabled());
    // Cut is built, but with only the page selected there is nothing to cut.
    EXPECT_FALSE(Form.Action("CutB")->isEnabled());
    EXPECT_FALSE(Form.Action("UndoMI")->isEnabled());
    for (const char* Built : {"OptionsMI", "AboutMI", "ShowRulersMI", "ShowGuidesMI", "DeleteGuidesMI",
                              "OpenMI", "OpenB", "PreviewMI"})
        EXPECT_TRUE(Form.Action(QLatin1String(Built))->isEnabled()) << Built;
    // Without a settings component there is no TemplateDir to use, so the path falls back on the
    // report's application folder.
    EXPECT_EQ(Form.TemplatePath(), Rig.Report.GetApplicationFolder());
    // Setting the flag refreshes the actions by itself; SaveMI turns visible with no further call.
    Form.SetModified(true);
    EXPECT_TRUE(Form.Action("SaveMI")->isVisible());
    EXPECT_TRUE(Form.Action("SaveMI")->isEnabled());
}

TEST(DesignerWindow, RestrictionsDisableTheirCommandsAndTheCloseQuestion) {
    TDialogsScope Scope;
    // Has to be there before the rig: the rig's constructor already runs FormShow, which fires
    // OnShow and sets the state of the actions.
    TvekDesigner Comp(nullptr);
    Comp.Restrictions = TvekDesignerRestrictions{drDontCreateReport, drDontSaveReport};
    Comp.TemplateDir = QStringLiteral("/templates/");
    QObject* Shown = nullptr;
    Comp.OnShow = [&Shown](QObject* Sender) { Shown = Sender; };
    TDesignerRig Rig;
    // The handler ran inside the rig's constructor, with the form as its sender.
    EXPECT_EQ(Shown, Rig.Form.get());
    EXPECT_EQ(Rig.Form->TemplatePath(), "/templates/");
    EXPECT_FALSE(Rig.Form->Action("NewReportMI")->isEnabled());
    EXPECT_FALSE(Rig.Form->Action("SaveAsMI")->isEnabled());
    Rig.Form->SetModified(true);
    EXPECT_TRUE(Rig.Form->Action("SaveMI")->isEnabled()); // the command itself asks CheckOp
    Rig.Form->Action("SaveMI")->trigger();
    // An empty Filters shows that the command stopped before asking for a file name; the report
    // has none, so a permitted save would have had to ask.
    EXPECT_TRUE(Scope.Dialogs->Filters.isEmpty());
    // Set once more so that the close check starts from a modified window whatever the refused
    // save did to the flag.
    Rig.Form->SetModified(true);
    // Starts as the opposite of what is expected, so that the true below must have been written by
    // FormCloseQuery.
    bool CanClose = false;
    Rig.Form->FormCloseQuery(CanClose);
    // Where saving is forbidden, asking whether to save makes no sense: the window may close
    // unasked, and the flag stays set as the record that changes were made.
    EXPECT_TRUE(CanClose);
    EXPECT_TRUE(Scope.Dialogs->Questions.isEmpty());
    EXPECT_TRUE(Rig.Form->Modified());

    // A component that asks nothing on closing.
    Comp.Restrictions = TvekDesignerRestrictions();
    // Saving is allowed again here, so it is this switch alone that suppresses the question.
    Comp.CloseQuery = false;
    Rig.Form->FormCloseQuery(CanClose);
    EXPECT_TRUE(CanClose);
    EXPECT_TRUE(Scope.Dialogs->Questions.isEmpty());
    EXPECT_TRUE(Rig.Form->Modified());
}

TEST(DesignerWindow, ThePreviewDesignerAddsItsRestrictionsAndGivesTheEarlierComponentBack) {
    // What a preview-page designer forbids by itself: working on the set of pages, replacing or
    // previewing the report, and editing its variables or options. Saving is not in the set.
    const TvekDesignerRestrictions Own{drDontDeletePage,         drDontCreatePage,    drDontCreateReport,
                                       drDontLoadReport,         drDontPreviewReport, drDontEditVariables,
                                       drDontChangeReportOptions};
    {
        // Declared before the rig so that it outlives the window and can be made current again by
        // Done.
        auto Host = std::make_unique<TvekDesigner>(nullptr);
        Host->Restrictions = TvekDesignerRestrictions{drDontShowRecentFiles};
        TvekFont Font;
        Font.SetName(QStringLiteral("Courier New"));
        Host->SetDefaultFont(&Font);
        Host->RTLLanguage = true;
        Host->MemoParentFont = true;
        TDesignerRig Rig(true);
        // The preview form puts a temporary component of its own in front of the host's. If it did
        // not, its extra restrictions would have to be written into the host's component.
        ASSERT_NE(DesignerComponent(), Host.get());
        // New text objects look as the host's component says, not as the temporary one's defaults.
        EXPECT_EQ(Rig.Form->SampleFormat()->Sample()->Font()->Name(), "Courier New");
        EXPECT_TRUE(Rig.Form->SampleFormat()->Sample()->RTLReading());
        EXPECT_TRUE(Rig.Form->SampleFormat()->Sample()->ParentFont());
        // The temporary component carries the union: the seven of Own plus the host's single one.
        // A host's ban is thus not lifted by opening a preview page.
        EXPECT_EQ(DesignerComponent()->Restrictions, Own + TvekDesignerRestrictions{drDontShowRecentFiles});
        EXPECT_FALSE(Rig.Form->Action("ObjectBandB")->isEnabled());
        EXPECT_FALSE(Rig.Form->Action("NewReportMI")->isEnabled());
        EXPECT_FALSE(Rig.Form->Action("PreviewMI")->isEnabled());
        EXPECT_TRUE(Rig.Form->Action("SaveAsMI")->isEnabled());
        // Done ends the session and swaps the earlier component back in; the next line sees it
        // before the form itself is destroyed.
        Rig.Form->Done();
        EXPECT_EQ(DesignerComponent(), Host.get());
    }
    EXPECT_EQ(DesignerComponent(), nullptr);
    {
        TDesignerRig Rig(true);
        // With no earlier component there is nothing to add, so just Own remains.
        EXPECT_EQ(DesignerComponent()->Restrictions, Own);
    }
    // Done was not called this time. Destroying the form must remove the temporary component as
    // well, or the next test would find it still current.
    EXPECT_EQ(DesignerComponent(), nullptr);
    // The earlier component freed while the preview designer is open does not come back.
    auto Host = std::make_unique<TvekDesigner>(nullptr);
    // Made while Host is current, so the form has it noted as the component to give back.
    TDesignerRig Rig(true);
    Host.reset();
    // Done must notice that Host is gone; handing back the noted pointer would make a freed object
    // current.
    Rig.Form->Done();
    EXPECT_EQ(DesignerComponent(), nullptr);
}

TEST(DesignerWindow, TheCloseQuestionAndItsAnswers) {
    TDialogsScope Scope;
    TDesignerDialogs& Dialogs = *Scope.Dialogs;
    TDesignerRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    bool CanClose = false;
    Form.FormCloseQuery(CanClose); // not modified: nothing to ask
    EXPECT_TRUE(CanClose);
    EXPECT_TRUE(Dialogs.Questions.isEmpty());

    Form.SetModified(true);
    EXPECT_TRUE(Rig.Report.Modified());
    // Cancel leaves everything as it was: no closing, and the changes are still marked as unsaved.
    Dialogs.Answer = mrCancel;
    Form.FormCloseQuery(CanClose);
    EXPECT_FALSE(CanClose);
    EXPECT_EQ(Dialogs.Questions, QStringList{"Save changes to Untitled.vk3?"});
    EXPECT_TRUE(Form.Modified());

    Dialogs.Answer = mrYes; // the save dialog is cancelled: the window stays
    Form.FormCloseQuery(CanClose);
    EXPECT_FALSE(CanClose);
    // The filter shows that Yes went on to the save dialog, and that its pattern is built from the
    // template extension. FileName is still empty here, which cancels the dialog.
    EXPECT_EQ(Dialogs.Filters, QStringList{"Report (*.vk3)|*.vk3"});

    QTemporaryDir Dir;
    // The answer is still Yes, but now the dialog returns a name, so the same call saves the file
    // and lets the window close.
    Dialogs.FileName = Dir.filePath("saved.vk3");
    Form.FormCloseQuery(CanClose);
    EXPECT_TRUE(CanClose);
    EXPECT_TRUE(QFile::exists(Dialogs.FileName));
    // The chosen name becomes the report's own, and the title changes from "Untitled.vk3" to the
    // file name without its directory.
    EXPECT_EQ(Rig.Report.FileName(), Dialogs.FileName);
    EXPECT_EQ(Form.windowTitle(), "Vekora - saved.vk3");
    EXPECT_TRUE(Form.Modified()); // the host learns that the report changed

    Dialogs.Answer = mrNo;
    Form.FormCloseQuery(CanClose);
    EXPECT_TRUE(CanClose);
    // No discards the changes, so the flag is cleared. Compare Yes above, where it stays set
    // although the file was written.
    EXPECT_FALSE(Form.Modified());

    // Closing hands the flag to the report.
    Form.SetModified(true);
    Form.FormClose();
    EXPECT_TRUE(Rig.Report.Modified());

    // A preview designer asks about the page and writes no file.
    TDesignerRig Preview(true);
    Preview.Form->SetModified(true);
    // The lists still hold the entries of the first window and would break the comparisons below.
    Dialogs.Questions.clear();
    Dialogs.Filters.clear();
    Dialogs.Answer = mrYes;
    Preview.Form->FormCloseQuery(CanClose);
    EXPECT_TRUE(CanClose);
    EXPECT_EQ(Dialogs.Questions, QStringList{"Save changes to preview page?"});
    EXPECT_TRUE(Dialogs.Filters.isEmpty());
    // Yes keeps the flag here too, which is how the changed page is told apart from one whose
    // changes were dropped with No.
    EXPECT_TRUE(Preview.Form->Modified());
    Dialogs.Answer = mrNo;
    Preview.Form->FormCloseQuery(CanClose);
    EXPECT_FALSE(Preview.Form->Modified());
}

TEST(DesignerWindow, SaveWritesTheFileItHasOrAsksForOne) {
    TDialogsScope Scope;
    QTemporaryDir Dir;
    TDesignerRig Rig;
    const QString Name = Dir.filePath("report.vk3");
    // With a file name already known, SaveMI writes straight to it; the empty Filters below
    // confirms that no dialog came up.
    Rig.Report.SetFileName(Name);
    Rig.Form->SetModified(true);
    Rig.Form->Action("SaveMI")->trigger();
    EXPECT_TRUE(QFile::exists(Name));
    EXPECT_TRUE(Scope.Dialogs->Filters.isEmpty());
    // An ordinary save clears the flag, unlike a save made from the close question.
    EXPECT_FALSE(Rig.Form->Modified());
    Rig.Form->Action("SaveAsMI")->trigger(); // the dialog is cancelled
    EXPECT_EQ(Scope.Dialogs->Filters.size(), 1);
    // Cancelling Save As must not touch the name the report already has.
    EXPECT_EQ(Rig.Report.FileName(), Name);
    // The settings component's save event takes the report when the window asks for it.
    TvekDesigner Comp(nullptr);
    int Saves = 0;
    // Refuses until the counter passes 1. Starting from 0, the first call makes it 1 and returns
    // false, the second makes it 2 and returns true.
    Comp.OnSaveReport = [&Saves](TvekReport*, bool) { return ++Saves > 1; };
    Rig.Form->SetModified(true);
    EXPECT_FALSE(Rig.Form->SaveFile(false, true)); // the event said it did not save
    EXPECT_TRUE(Rig.Form->Modified());
    // A closing window whose save was refused stays open with its changes.
    Scope.Dialogs->Answer = mrYes;
    // Counting up from -10, the next eleven calls all refuse, so the result does not depend on how
    // often closing tries the event.
    Saves = -10;
    // Starts as true so that the false below has to come from the refused save.
    bool CanClose = true;
    Rig.Form->FormCloseQuery(CanClose);
    EXPECT_FALSE(CanClose);
    EXPECT_TRUE(Rig.Form->Modified());
    // Back to the start of the count: one refusal, then one success, and only the success clears
    // the flag.
    Saves = 0;
    EXPECT_FALSE(Rig.Form->SaveFile(false, true));
    EXPECT_TRUE(Rig.Form->SaveFile(false, true));
    EXPECT_FALSE(Rig.Form->Modified());
}

TEST(DesignerWindow, CtrlWheelZoomsInNotchesWithAFloor) {
    TDesignerRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    // One notch is 120 and changes the scale by 0.05, so 1 becomes 1.05 and the zoom box follows
    // with a percentage missing from its list.
    Form.FormMouseWheel(Qt::ControlModifier, 120);
    EXPECT_DOUBLE_EQ(Form.Scale(), 1.05);
    EXPECT_EQ(Form.ScaleCB()->currentText(), "105%");
    Form.FormMouseWheel(Qt::ControlModifier, 0); // no direction
    Form.FormMouseWheel(Qt::NoModifier, 120);
    EXPECT_DOUBLE_EQ(Form.Scale(), 1.05);
    // One notch down would give 0.25, which is below the wheel's floor, so the scale stays at 0.3
    // and is not clipped to some value in between.
    Form.SetScale(0.3);
    Form.FormMouseWheel(Qt::ControlModifier, -120);
    EXPECT_DOUBLE_EQ(Form.Scale(), 0.3);
    EXPECT_EQ(Form.ScaleCB()->currentText(), "30%");
    // SetScale has limits of its own: 0 is replaced by 1, and 35 is cut to the maximum of 20,
    // shown as 2000%.
    Form.SetScale(0);
    EXPECT_DOUBLE_EQ(Form.Scale(), 1);
    Form.SetScale(35);
    EXPECT_DOUBLE_EQ(Form.Scale(), 20);
    EXPECT_EQ(Form.ScaleCB()->currentText(), "2000%");

    // Through the window: touchpad deltas add up to a notch; the scroll box never scrolls with Ctrl.
    Form.SetScale(1);
    Form.show();
    Form.activateWindow();
    QApplication::setActiveWindow(&Form);
    QWidget* Viewport = Form.findChild<QScrollArea*>("ScrollBox")->viewport();
    // Sends a wheel turn to the scroll box's viewport, as it would arrive under the pointer. The
    // pixel delta is left null and Delta goes in as the vertical angle delta, so the form's own
    // collecting of small steps is exercised.
    const auto Turn = [&](int Delta, Qt::KeyboardModifiers Mods) {
        QWheelEvent Wheel(QPointF(5, 5), Viewport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, Delta),
                          Qt::NoButton, Mods, Qt::NoScrollPhase, false);
        return QApplication::sendEvent(Viewport, &Wheel) && Wheel.isAccepted();
    };
    // Half a notch does nothing visible yet; the remainder is kept, and the next 60 completes the
    // 120.
    Turn(60, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Form.Scale(), 1);
    Turn(60, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(Form.Scale(), 1.05);
    // -240 is two notches down: 1.05 - 2 * 0.05 = 0.95. The keypad modifier must not keep Ctrl
    // from being recognised.
    Turn(-240, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(Form.Scale(), 0.95);
    Turn(120, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(Form.Scale(), 0.95);
    Form.hide();
}

// The key table is a plain function of key, modifiers and focus, so every row can be checked
// without a window or real focus.
TEST(DesignerWindow, KeyTable) {
    using K = TvekDesignerKeyCommand;
    // The contexts stand for places the focus can be in. Each sets one flag, and Inspector sets
    // none, which is what an edit outside the page view amounts to.
    TvekDesignerKeyContext Surface;
    Surface.WorkspaceFocused = true;
    TvekDesignerKeyContext Script;
    Script.ScriptShown = true;
    TvekDesignerKeyContext Inspector; // a page shown, the focus elsewhere
    TvekDesignerKeyContext FontSize;
    FontSize.FocusInFontSize = true;
    TvekDesignerKeyContext Zoom;
    Zoom.FocusInScale = true;
    struct Case {
        int Key;
        Qt::KeyboardModifiers Mods;
        TvekDesignerKeyContext Where;
        K Command;
    };
    // Most keys come in pairs, once where they work and once where they must yield None. K::None
    // matters as much as a command: it leaves the key to the widget with the focus.
    const Case Cases[] = {
        {Qt::Key_C, Qt::ControlModifier, Surface, K::Copy},
        {Qt::Key_C, Qt::MetaModifier, Surface, K::Copy}, // Command is Ctrl
        {Qt::Key_X, Qt::MetaModifier, Surface, K::Cut},
        {Qt::Key_C, Qt::ControlModifier | Qt::MetaModifier, Surface, K::None}, // neither only
        {Qt::Key_Insert, Qt::MetaModifier, Surface, K::None}, // Command in the clipboard letters only
        {Qt::Key_E, Qt::MetaModifier, Inspector, K::None},
        {Qt::Key_F2, Qt::MetaModifier, Inspector, K::None},
        {Qt::Key_V, Qt::ControlModifier | Qt::KeypadModifier, Surface, K::Paste},
        {Qt::Key_X, Qt::ControlModifier, Surface, K::Cut},
        {Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, Surface, K::None}, // exact modifiers only
        {Qt::Key_C, Qt::ControlModifier, Inspector, K::None}, // the inspector's edit keeps it
        {Qt::Key_Insert, Qt::ShiftModifier, Surface, K::Paste},
        {Qt::Key_Insert, Qt::ControlModifier, Surface, K::Copy},
        {Qt::Key_Delete, Qt::ShiftModifier, Surface, K::Cut},
        {Qt::Key_Delete, Qt::NoModifier, Surface, K::None},
        {Qt::Key_Return, Qt::NoModifier, FontSize, K::ApplyFontSize},
        {Qt::Key_Enter, Qt::KeypadModifier, Zoom, K::ApplyScale},
        {Qt::Key_E, Qt::ControlModifier, Inspector, K::ScriptPage},
        {Qt::Key_F4, Qt::NoModifier, Script, K::RunToCursor},
        {Qt::Key_F4, Qt::NoModifier, Surface, K::None},
        {Qt::Key_F5, Qt::NoModifier, Script, K::ToggleBreakpoint},
        {Qt::Key_F5, Qt::NoModifier, Inspector, K::None},
        {Qt::Key_F2, Qt::ControlModifier, Inspector, K::StopScript},
        {Qt::Key_F7, Qt::ControlModifier, Script, K::Evaluate},
        {Qt::Key_F7, Qt::NoModifier, Script, K::StepScript},
        {Qt::Key_F8, Qt::ShiftModifier, Script, K::StepScript},
        {Qt::Key_F8, Qt::NoModifier, Surface, K::None},
        {Qt::Key_F9, Qt::ShiftModifier, Surface, K::RunScript}, // from any page
    };
    for (const Case& C : Cases)
        EXPECT_EQ(vekDesignerKeyCommand(C.Key, C.Mods, C.Where), C.Command)
            << QKeySequence(C.Key).toString().toStdString() << " " << int(C.Mods);
}

// Fixes the window's frame buttons for the two ways of opening it, and which ways of closing it
// work.
TEST(DesignerWindow, EscapeKeepsItOpenAndItHasMinimiseAndMaximise) {
    TvekReport Report;
    TvekDesignerForm Form(nullptr, &Report);
    Form.FormShow(&Form);
    EXPECT_TRUE(Form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(Form.windowFlags() & Qt::WindowMaximizeButtonHint);
    Form.show();
    QTest::keyClick(&Form, Qt::Key_Escape);
    EXPECT_TRUE(Form.isVisible());
    // Exit closes it through the close question; unmodified, nothing is asked.
    Form.Action("ExitMI")->trigger();
    EXPECT_FALSE(Form.isVisible());

    // A report in the host's design state opens a window that cannot be minimised.
    TvekReport Designed;
    // Set before the form is made and shown, since the window's buttons depend on the report's
    // state at opening.
    Designed.SetDesigning(true);
    TvekDesignerForm Hosted(nullptr, &Designed);
    Hosted.FormShow(&Hosted);
    EXPECT_FALSE(Hosted.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(Hosted.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(DesignerWindow, DesignReportOpensTheWindowModallyAndClosesIt) {
    TDialogsScope Scope;
    TvekReport Report;
    new TvekReportPage(&Report);
    // Set beforehand to show that opening the designer starts from a clean flag: no question comes
    // on closing, and the report ends up unmodified.
    Report.SetModified(true);
    QString Title;
    // Starts as true, so the false checked below must come from the window that was found.
    bool Preview = true;
    // Has to be queued before DesignReport, which does not return until its window closes. The
    // timer fires inside that modal loop, reads the window and closes it.
    QTimer::singleShot(50, [&] {
        auto* Form = qobject_cast<TvekDesignerForm*>(QApplication::activeModalWidget());
        ASSERT_NE(Form, nullptr);
        Title = Form->windowTitle();
        Preview = Form->IsPreviewDesigner();
        Form->close();
    });
    Report.DesignReport(true, false);
    EXPECT_EQ(Title, "Vekora - Untitled.vk3");
    EXPECT_FALSE(Preview);
    // The report must not keep a pointer to the closed window.
    EXPECT_EQ(Report.Designer(), nullptr);
    EXPECT_FALSE(Report.Modified());
    EXPECT_TRUE(Scope.Dialogs->Questions.isEmpty());
}

namespace {

// Counts the key presses that reach the widget it watches.
struct TKeyCounter : QObject {
    int Keys = 0;
    // Returning false lets the event go on to the watched widget, so counting does not change what
    // the widget does. A key the window takes for itself does not get this far.
    bool eventFilter(QObject*, QEvent* Event) override {
        if (Event->type() == QEvent::KeyPress) ++Keys;
        return false;
    }
};

} // namespace

TEST(DesignerWindow, TheKeyTableLeavesOtherKeysToTheFocusWidget) {
    TDesignerRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    // An edit of the window, as the inspector's is.
    auto* Edit = new QLineEdit(&Form);
    Form.show();
    QApplication::setActiveWindow(&Form);
    Edit->setFocus();
    TKeyCounter Counter;
    Edit->installEventFilter(&Counter);
    // Delivers one key press straight to the edit, without the window system, so the count can be
    // read at once.
    const auto Press = [&](int Key, Qt::KeyboardModifiers Mods) {
        QKeyEvent Event(QEvent::KeyPress, Key, Mods);
        QApplication::sendEvent(Edit, &Event);
    };
    Press(Qt::Key_C, Qt::ControlModifier);
    Press(Qt::Key_V, Qt::MetaModifier);
    EXPECT_EQ(Counter.Keys, 2); // copy and paste stay the edit's own
    // Control+E belongs to the window from any focus, so the counter stays at 2; the keypad
    // modifier added here is ignored in the comparison.
    Press(Qt::Key_E, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(Counter.Keys, 2); // the script page's key is the window's
    Form.hide();
}

TEST(DesignerWindow, TheHintBalloonShowsUnderAToolButton) {
    TDesignerRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.show();
    // The balloon is tied to the button widget and not to the action, so the widget the tool bar
    // made for SaveB is needed to send it events.
    auto* Button = Form.findChild<QToolBar*>("StandardTB")->widgetForAction(Form.Action("SaveB"));
    ASSERT_NE(Button, nullptr);
    auto* Balloon = Form.findChild<QLabel*>("HintPanel");
    QEnterEvent Enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    // The pointer's entry is simulated with a direct event, so no display or real pointer is
    // required.
    QApplication::sendEvent(Button, &Enter);
    EXPECT_TRUE(Balloon->isVisible());
    EXPECT_EQ(Balloon->text(), "Save Report");
    // The balloon's top edge sits on the button's lower edge. Both are measured in the form's
    // coordinates, hence the mapping.
    EXPECT_EQ(Balloon->y(), Button->mapTo(&Form, QPoint(0, Button->height())).y());
    QEvent Leave(QEvent::Leave);
    QApplication::sendEvent(Button, &Leave);
    EXPECT_FALSE(Balloon->isVisible());
    // A combo box keeps its hint for the balloon.
    QApplication::sendEvent(Form.ScaleCB(), &Enter);
    EXPECT_EQ(Balloon->text(), "Zoom");
    Form.hide();
}

// The key table with the keys the X server sends to a shown window: Return in the zoom box zooms, F4
// and F5 leave a shown page alone, Ctrl+E from the page view shows the script.
TEST(DesignerWindowDisplay, RealKeysZoomFromTheBoxAndSwitchToTheScript) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TDesignerRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.resize(1100, 760);
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    // The keys below go to whichever window has the X focus, so the test must not go on until this
    // one is active.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form.isActiveWindow(); }, 5000));
    TvekComponent* Page = Form.Page();
    ASSERT_NE(Page, nullptr);
    const auto X = [](const QStringList& Args) { vek_test::Xdo(Args); };
    // Clicks with the real pointer, in screen coordinates, at a point given relative to the
    // widget.
    const auto ClickOn = [&](QWidget* W, QPoint At) {
        const QPoint G = W->mapToGlobal(At);
        X({QStringLiteral("mousemove"), QString::number(G.x()), QString::number(G.y()),
           QStringLiteral("click"), QStringLiteral("1")});
    };
    QWidget* ZoomEdit = Form.ScaleCB()->lineEdit();
    ClickOn(ZoomEdit, ZoomEdit->rect().center());
    // Clicks arrive asynchronously; typing before the edit has the focus would send the text
    // elsewhere.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ZoomEdit->hasFocus(); }, 5000));
    // Selects the text in the box so that the typed 150% replaces it and is not added to it.
    X({QStringLiteral("key"), QStringLiteral("ctrl+a")});
    X({QStringLiteral("type"), QStringLiteral("150%")});
    X({QStringLiteral("key"), QStringLiteral("Return")});
    // 1.5 has an exact binary form, so polling for equality is sound here.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form.Scale() == 1.5; }, 5000)) << "zoom " << Form.Scale();
    EXPECT_EQ(Form.ScaleCB()->currentText(), "150%");

    ClickOn(Form.Workspace(), QPoint(60, 60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form.Workspace()->hasFocus(); }, 5000));
    for (const char* Key : {"F4", "F5"}) X({QStringLiteral("key"), QLatin1String(Key)});
    // That nothing happens cannot be waited for, so a fixed time is given for F4 and F5 to arrive
    // before the page is compared.
    QTest::qWait(300);
    EXPECT_EQ(Form.Page(), Page) << "F4 or F5 with a page shown";
    EXPECT_TRUE(vek_test::SavePicture(Form.grab().toImage(), QStringLiteral("designer-keys-zoomed.png")));
    X({QStringLiteral("key"), QStringLiteral("ctrl+e")});
    // A null Page stands for the script being shown, which is the first tab.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form.Page() == nullptr; }, 5000)) << "Ctrl+E";
    EXPECT_EQ(Form.Tabs()->currentIndex(), 0);
    EXPECT_TRUE(vek_test::SavePicture(Form.grab().toImage(), QStringLiteral("designer-keys-script.png")));
    Form.hide();
}

// Opened from a preview's Edit Page or for a template, the designer restores the window that was
// stored; docks laid out for the wider first window shrink with it instead of squeezing the page view.
TEST(DesignerWindowDisplay, ARestoredNarrowWindowLeavesThePageViewItsRoom) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    QTemporaryDir Dir;
    const QString Ini = Dir.filePath(QStringLiteral("settings.ini"));
    QFile F(Ini);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    // The stored docks take 248 + 292 = 540 of the 800 pixels, leaving at most 260 for the page
    // view. The 300 asked for below can thus be met just by docks that give way.
    F.write("[TvekDesignerForm]\nLeftDockSize=248\nRightDockSize=292\nScale=1\n"
            "[Form.TvekDesignerForm]\nLeft=0\nTop=90\nWidth=800\nHeight=610\nMaximized=0\n");
    // Closing flushes the text to disk before the forms read their settings from it.
    F.close();
    for (bool Preview : {false, true}) {
        SCOPED_TRACE(Preview);
        TvekReport Report;
        // Must come before the form is made and shown, since the stored window and dock sizes are
        // restored while it opens.
        Report.SetIniFile(Ini);
        (new TvekReportPage(&Report))->SetName(QStringLiteral("Page1"));
        TvekDesignerForm Form(nullptr, &Report, Preview);
        Form.FormShow(&Form);
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
        QTest::qWait(200);
        // Shows that the stored size was really restored; in a wider window the check of the page
        // view would prove nothing.
        EXPECT_EQ(Form.width(), 800);
        const QWidget* View = Form.ScrollBox();
        ASSERT_NE(View, nullptr);
        EXPECT_GE(View->width(), 300) << "the docks squeeze the page";
        EXPECT_GE(View->height(), 300);
        EXPECT_TRUE(vek_test::SavePicture(Form.grab().toImage(),
                                          Preview ? QStringLiteral("designer-edit-page-800.png")
                                                  : QStringLiteral("designer-800.png")));
        // Ends the session while the report is still alive; the form is then destroyed ahead of
        // it, being declared later.
        Form.Done();
    }
    // The settings file vanishes with the temporary directory, so later tests must not be left
    // pointing at it.
    vekSetIniFileName(QString());
}
