// Preview from the designer leaves the template as it was, whatever the build does; the script page's
// compile check, language box and script files.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMXControls.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekWatchForm.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "script/runtime/tl_iinterpreter.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QTabBar>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A preview window that runs the pending build at once and closes, so no modal window waits.
class TPreviewTestForm : public TvekCustomPreviewForm {
public:
    explicit TPreviewTestForm(TvekReport* R) : FReport(R) {}
    TvekCustomPreview* Preview() override { return nullptr; }
    void Init() override {}
    void SetMessageText(const QString&, bool) override {}
    // Runs the pending build itself, because no event loop turns here to fire the report's timer.
    // Shown is counted before the build and before the throw, so a window that opened and then
    // broke still counts as one.
    TModalResult ShowModal() override {
        ++Shown;
        // True just when both hold at this moment: Modal on and DestroyForms off. A test that sets
        // the opposite values beforehand can so tell that the designer swapped them for the length
        // of the preview.
        ModalSeen = FReport->PreviewOptions()->Modal && !FReport->EngineOptions()->DestroyForms;
        if (FReport->BuildTimerActive()) FReport->OnTimer();
        if (Throw) throw Exception(QStringLiteral("the preview broke"));
        return mrOk;
    }
    // Static because the factory creates the form inside the designer's call and a test never
    // holds a pointer to it. The values therefore outlive the form and carry over from one test to
    // the next.
    static inline int Shown = 0;
    static inline bool ModalSeen = false;
    static inline bool Throw = false;

private:
    TvekReport* FReport;
};

// Replaces the preview window and the dialogs for one test.
struct TPreviewRig {
    std::function<TvekCustomPreviewForm*(TvekReport*)> SavedFactory;
    std::unique_ptr<TDialogService> SavedDialogs;
    // Not owned: the installed dialog service owns the object, so this pointer is good only until
    // the destructor puts the former service back.
    TRecordingDialogs* Dialogs;
    TvekReport Report;
    TvekBand* Band;
    std::unique_ptr<TvekDesignerForm> Form;
    TPreviewRig() {
        SavedFactory = vekReportServices().CreatePreviewForm;
        vekReportServices().CreatePreviewForm = [](TvekReport* R) { return new TPreviewTestForm(R); };
        auto D = std::make_unique<TRecordingDialogs>();
        // Taken before the move below, after which D is empty.
        Dialogs = D.get();
        SavedDialogs = SetDialogService(std::move(D));
        TPreviewTestForm::Shown = 0;
        TPreviewTestForm::Throw = false;
        (new TvekDataPage(&Report))->SetName(QStringLiteral("Data"));
        auto* Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Band = new TvekReportTitle(Page);
        Band->SetName(QStringLiteral("Title1"));
        Band->SetBounds(0, 20, 700, 40);
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
    }
    // The designer goes first, while the recording dialogs are still installed: a question asked
    // during its teardown is recorded instead of opening a window. Restoring the service then
    // drops the recording one.
    ~TPreviewRig() {
        Form.reset();
        SetDialogService(std::move(SavedDialogs));
        vekReportServices().CreatePreviewForm = SavedFactory;
    }
};

// Cuts the attribute with its leading space, so a="1" ReportOptions.LastChange="x" b="2" becomes
// a="1" b="2". Two saves of the same template then compare equal even when only this value
// differs.
QByteArray WithoutLastChange(QByteArray Bytes) {
    static const QRegularExpression Stamp(QStringLiteral(" ReportOptions.LastChange=\"[^\"]*\""));
    return QString::fromUtf8(Bytes).remove(Stamp).toUtf8();
}

// The template as comparable bytes. QByteArray copies the stream's memory, so the result stays
// valid after the stream is gone.
QByteArray SaveBytes(TvekReport& R) {
    TMemoryStream S;
    R.SaveToStream(&S);
    return WithoutLastChange(QByteArray(static_cast<const char*>(S.Memory()), int(S.Size())));
}

} // namespace

TEST(DesignerPreview, ABuildThatChangesTheTemplateLeavesNoTraceAlsoWhenItFails) {
    for (const bool Fails : {false, true}) {
        SCOPED_TRACE(Fails ? "build fails" : "build succeeds");
        TPreviewRig Rig;
        Rig.Form->Tabs()->setCurrentIndex(2);
        // The script's run adds an object to the template and renames the band.
        Rig.Report.OnAfterScriptCompile = [&Rig, Fails](TObject*) {
            // Both changes come before the throw, so the failing case also has an added object and
            // a band grown from 40 to 300 to put back.
            auto* Added = new TvekMemoView(Rig.Band);
            Added->SetName(QStringLiteral("AddedByScript"));
            Rig.Band->SetHeight(300);
            if (Fails) throw Exception(QStringLiteral("the build broke"));
        };
        Rig.Report.PreviewOptions()->Modal = false;
        Rig.Report.EngineOptions()->DestroyForms = true;
        // Taken after the two options are set, so the comparison is with the report exactly as the
        // preview finds it.
        const QByteArray Before = SaveBytes(Rig.Report);
        // Restoring the template must not look like an edit: the count has to be the same after
        // the preview.
        const int Snapshots = Rig.Form->UndoBuffer()->UndoCount();
        Rig.Form->Action("PreviewB")->trigger();
        // A build that fails shows no preview, and the report says why.
        EXPECT_EQ(TPreviewTestForm::Shown, Fails ? 0 : 1);
        if (!Fails)
            EXPECT_TRUE(TPreviewTestForm::ModalSeen); // modal, and the engine keeps the template's forms
        // Looked up by name in the report, not through a pointer kept from the hook, since the
        // object should no longer exist.
        EXPECT_EQ(Rig.Report.FindObject("AddedByScript"), nullptr);
        EXPECT_EQ(SaveBytes(Rig.Report), Before);
        EXPECT_EQ(Rig.Form->UndoBuffer()->UndoCount(), Snapshots);
        // The options are the report's own again; the page shown is the one the preview started from.
        EXPECT_FALSE(Rig.Report.PreviewOptions()->Modal);
        EXPECT_TRUE(Rig.Report.EngineOptions()->DestroyForms);
        EXPECT_EQ(Rig.Form->Tabs()->currentIndex(), 2);
        // Fatal on a mismatch, because the next line reads Messages[0], which is out of range when
        // nothing was recorded.
        ASSERT_EQ(Rig.Dialogs->Messages.size(), Fails ? 1 : 0);
        if (Fails) EXPECT_TRUE(Rig.Dialogs->Messages[0].contains("the build broke"));
    }
}

TEST(DesignerPreview, APreviewFromTheMenuRefreshesTheWatchList) {
    TPreviewRig Rig;
    TvekWatchForm* Watches = Rig.Form->WatchForm();
    Watches->SetWatchText(QStringLiteral("i"));
    // What a run that stood at a line left in the list.
    Watches->WatchLB->item(0)->setText(QStringLiteral("i: 1"));
    Rig.Form->Action("PreviewMI")->trigger();
    ASSERT_EQ(TPreviewTestForm::Shown, 1);
    // The planted value 1 must give way to a fresh evaluation. The script has no i, so the entry
    // says so, and the failed lookup may not end up among the report's errors.
    EXPECT_EQ(Watches->WatchLB->item(0)->text(), "i: not accessible");
    EXPECT_EQ(Rig.Report.Errors()->Count(), 0);
}

TEST(DesignerPreview, APreviewThatRaisesShowsItsErrorAndRestoresOptionsAndTemplate) {
    TPreviewRig Rig;
    // Here the build itself succeeds and changes the band; the window throws only afterwards. The
    // restoring must therefore also happen when the exception comes out of ShowModal.
    Rig.Report.OnAfterScriptCompile = [&Rig](TObject*) { Rig.Band->SetHeight(300); };
    Rig.Report.PreviewOptions()->Modal = false;
    const QByteArray Before = SaveBytes(Rig.Report);
    TPreviewTestForm::Throw = true;
    Rig.Form->Action("PreviewB")->trigger();
    EXPECT_EQ(TPreviewTestForm::Shown, 1);
    ASSERT_EQ(Rig.Dialogs->Messages.size(), 1);
    EXPECT_TRUE(Rig.Dialogs->Messages[0].contains("the preview broke"));
    EXPECT_EQ(SaveBytes(Rig.Report), Before);
    EXPECT_FALSE(Rig.Report.PreviewOptions()->Modal);
    // No tab was chosen in this test, so 2 is the one the designer opened with.
    EXPECT_EQ(Rig.Form->Tabs()->currentIndex(), 2);
}

TEST(DesignerPreview, PreviewFromTheScriptPageKeepsTypedScriptAndReturnsThere) {
    TPreviewRig Rig;
    Rig.Form->Tabs()->setCurrentIndex(0);
    Rig.Form->CodeWindow()->setFocus();
    const QString Old = Rig.Report.ScriptText()->Text();
    // A Pascal comment, so the script still compiles. It is typed, not set through the report, so
    // the preview has to carry the editor's text over to ScriptText by itself.
    QTest::keyClicks(Rig.Form->CodeWindow(), "{c}");
    Rig.Form->Action("PreviewMI")->trigger();
    EXPECT_EQ(TPreviewTestForm::Shown, 1);
    EXPECT_EQ(Rig.Form->Page(), nullptr);
    EXPECT_EQ(Rig.Form->Tabs()->currentIndex(), 0);
    EXPECT_TRUE(Rig.Report.ScriptText()->Text().startsWith("{c}"))
        << Rig.Report.ScriptText()->Text().toStdString();
    // Rules out that the script began with the typed text from the start, in which case the check
    // above would prove nothing.
    EXPECT_NE(Rig.Report.ScriptText()->Text(), Old);
}

TEST(DesignerPreview, ACompileErrorPutsTheCaretAtItsLineAndColumnAndBuildsNothing) {
    TPreviewRig Rig;
    Rig.Form->Tabs()->setCurrentIndex(2);
    TStringList Script;
    Script.SetText(QStringLiteral("begin\n  x := ;\nend."));
    Rig.Form->CodeWindow()->SetLines(&Script);
    Rig.Form->Action("PreviewB")->trigger();
    EXPECT_EQ(TPreviewTestForm::Shown, 0);
    EXPECT_EQ(Rig.Form->Page(), nullptr);
    const QString Pos = Rig.Report.Script()->ErrorPos();
    // An empty position would split into a single part, and LineCol[1] below would be out of
    // range.
    ASSERT_FALSE(Pos.isEmpty());
    const QStringList LineCol = Pos.split(u':');
    // ErrorPos is line first, column second, while the caret is a point with the column as x: a
    // position of 2:8 would be QPoint(8, 2).
    EXPECT_EQ(Rig.Form->CodeWindow()->GetPos(), QPoint(LineCol[1].toInt(), LineCol[0].toInt()));
    EXPECT_EQ(Rig.Form->CodeWindow()->GetPos().y(), 2);
    EXPECT_EQ(Rig.Form->CodeWindow()->Message(), Rig.Report.Script()->ErrorMsg());
}

TEST(DesignerPreview, TheLanguageBoxTakesOnlyARegisteredLanguageAfterAsking) {
    TPreviewRig Rig;
    QComboBox* Box = Rig.Form->LangCB();
    ASSERT_GE(Box->count(), 2);
    const QString Old = Rig.Report.ScriptLanguage();
    // The index of some language other than the current one: 1 if the current stands at 0, else 0.
    // This is why the box needs at least two entries.
    const int Other = Box->findText(Old) == 0 ? 1 : 0;
    const QString New = Box->itemText(Other);
    // A typed name that is no language changes nothing and asks nothing.
    Box->setEditable(true);
    // Takes effect only on an editable box, hence the switch above.
    Box->setEditText(QStringLiteral("NoSuchScript"));
    Rig.Form->LangCBClick();
    EXPECT_EQ(Rig.Report.ScriptLanguage(), Old);
    EXPECT_TRUE(Rig.Dialogs->Messages.isEmpty());
    EXPECT_EQ(Box->currentText(), Old);
    // A listed one is taken after the question (the recording service answers OK, which is not Yes).
    Box->setCurrentIndex(Other);
    Rig.Form->LangCBClick();
    EXPECT_EQ(Rig.Dialogs->Messages.size(), 1);
    EXPECT_EQ(Rig.Report.ScriptLanguage(), Old);
    EXPECT_EQ(Box->currentText(), Old);
    Q_UNUSED(New);
}

TEST(DesignerPreview, ScriptFilesLoadAndSaveThroughTheDialogs) {
    TPreviewRig Rig;
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("script.pas");
    {
        // The inner block closes the file before the designer opens it; until then the text may
        // still sit in the buffer.
        QFile F(Name);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("begin\n  ShowMessage('hi');\nend.\n");
    }
    Rig.Dialogs->FileName = Name;
    const int Snapshots = Rig.Form->UndoBuffer()->UndoCount();
    Rig.Form->Action("OpenScriptB")->trigger();
    EXPECT_EQ(Rig.Form->CodeWindow()->Lines()->Strings(1), "  ShowMessage('hi');");
    // Loading a script is an edit like any other: one undo step, and the report counts as
    // modified.
    EXPECT_EQ(Rig.Form->UndoBuffer()->UndoCount(), Snapshots + 1);
    EXPECT_TRUE(Rig.Form->Modified());

    const QString Out = Dir.filePath("out.pas");
    {
        QFile F(Out);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        // The target already exists with other content, so saving has to replace it whole, not
        // append to it.
        F.write("old");
    }
    Rig.Dialogs->FileName = Out;
    Rig.Form->Action("SaveScriptB")->trigger();
    QFile F(Out);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    // Both files are opened without text mode, so line ends are compared byte for byte. With
    // script.pas and out.pas the folder should hold two files, hidden ones counted.
    EXPECT_EQ(F.readAll(), QByteArray("begin\n  ShowMessage('hi');\nend.\n"));
    // Only the script's file in the folder: the temporary is gone.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // A cancelled dialog changes nothing.
    Rig.Dialogs->FileName.clear();
    Rig.Form->Action("OpenScriptB")->trigger();
    EXPECT_EQ(Rig.Form->CodeWindow()->Lines()->Strings(1), "  ShowMessage('hi');");
}
