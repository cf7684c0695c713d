// The object dialogs reached from the designer: a text object's double click and the inspector's frame
// row, each applying on OK with one undo snapshot and changing nothing on Cancel; and the script
// editor's font from the designer's options.

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekEditDataBand.h"
#include "designer/vekEditFrame.h"
#include "designer/vekEditGroup.h"
#include "designer/vekEditMemo.h"
#include "designer/vekEditOptions.h"
#include "designer/vekEditPage.h"
#include "designer/vekEditSysMemo.h"
#include "designer/vekInsp.h"
#include "rtl/Dialogs.h"
#include "rtl/Streams.h"
#include "tests/support/OnModal.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A page with a band holding a text object, in a designer window with the text object selected.
struct THookupRig {
    // Declared first, so the recording dialogs are in place before the report and the window are
    // built and stay until both are gone: members are destroyed in reverse order.
    TDialogServiceOverride Scope{std::make_unique<TRecordingDialogs>()};
    TvekReport Report;
    TvekMemoView* Memo;
    // Declared after Report, to which it is given a pointer, so the window is destroyed first.
    std::unique_ptr<TvekDesignerForm> Form;
    THookupRig() {
        vekRegisterDesigner();
        auto* Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        auto* Band = new TvekMasterData(Page);
        Band->SetName(QStringLiteral("MasterData1"));
        Band->SetBounds(0, 20, 700, 60);
        Memo = new TvekMemoView(Band);
        Memo->SetName(QStringLiteral("Memo1"));
        Memo->SetBounds(10, 10, 200, 20);
        // Stored without a line end on purpose: the text editor shows "old" as "old\n", and the
        // first test checks that.
        Memo->SetText(QStringLiteral("old"));
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report, false);
        Form->FormShow(Form.get());
        Form->SelectedObjects()->Clear();
        Form->SelectedObjects()->Add(Memo);
        Form->UpdateInspector();
        // Done last, so that a Modified() of true after a dialog can only come from that dialog
        // and not from the selecting and filling above.
        Form->SetModified(false);
    }
    // The whole template as bytes. Two equal results mean that no saved property changed,
    // whichever it is, so the Cancel checks need not name the properties one by one.
    QByteArray Saved() {
        TMemoryStream S;
        Report.SaveToStream(&S);
        return S.Bytes();
    }
    // The tests compare this with a count taken before the dialog, so the number the window starts
    // with does not matter.
    int Snapshots() const { return Form->UndoBuffer()->UndoCount(); }
};

using vek_test::OnModal;

} // namespace

TEST(DialogHookup, DoubleClickOnATextObjectOpensTheTextEditorAndOkChangesTheTextOnce) {
    for (const bool Ok : {true, false}) {
        SCOPED_TRACE(Ok ? "OK" : "Cancel");
        THookupRig Rig;
        const QByteArray Before = Rig.Saved();
        const int Snapshots = Rig.Snapshots();
        // Set up before ObjectEdit, because that call returns only when the dialog is closed. Seen
        // is asserted afterwards: if the dialog never came up, the checks inside the lambda would
        // not have run and the test would pass for nothing.
        const auto Seen = OnModal<TvekMemoEditorForm>([Ok](TvekMemoEditorForm* Dialog) {
            EXPECT_EQ(Dialog->Memo->toPlainText(), "old\n");
            // The empty line in the middle and the missing line end are the cases to convert:
            // "first\n\nlast" has to be stored as "first\r\n\r\nlast\r\n".
            Dialog->Memo->setPlainText(QStringLiteral("first\n\nlast"));
            (Ok ? Dialog->OkB : Dialog->CancelB)->click();
        });
        Rig.Form->ObjectEdit();
        ASSERT_TRUE(*Seen);
        if (Ok) {
            EXPECT_EQ(Rig.Memo->Text(), "first\r\n\r\nlast\r\n");
            // Exactly one more: a text that changed without a snapshot could not be undone, and
            // two snapshots would need two undos for one edit.
            EXPECT_EQ(Rig.Snapshots(), Snapshots + 1);
            EXPECT_TRUE(Rig.Form->Modified());
        } else {
            EXPECT_EQ(Rig.Saved(), Before);
            EXPECT_EQ(Rig.Snapshots(), Snapshots);
            EXPECT_FALSE(Rig.Form->Modified());
        }
    }
}

TEST(DialogHookup, DoubleClicksOpenTheDialogOfTheirObjectAndOnlyOkRecordsAChange) {
    // Which dialog came up, as a name; the test closes it with the result given.
    const auto Kind = [](QWidget* W) -> QString {
        if (dynamic_cast<TvekSysMemoEditorForm*>(W)) return "system text";
        if (dynamic_cast<TvekPageEditorForm*>(W)) return "page";
        if (dynamic_cast<TvekDataBandEditorForm*>(W)) return "data band";
        if (dynamic_cast<TvekGroupEditorForm*>(W)) return "group";
        // "none" means that no modal window was up, "other" that a dialog came up but not one of
        // these four, so a failed comparison tells the two apart.
        return W != nullptr ? "other" : "none";
    };
    // Object is the name looked up in the report, Dialog the name Kind has to give for the window
    // that comes up.
    const struct {
        const char* Object;
        const char* Dialog;
    } Cases[] = {{"MasterData1", "data band"},
                 {"GroupHeader1", "group"},
                 {"Page1", "page"},
                 {"SysMemo1", "system text"}};
    for (const auto& C : Cases) {
        for (const TModalResult Result : {mrCancel, mrOk}) {
            SCOPED_TRACE(std::string(C.Object) + (Result == mrOk ? " OK" : " Cancel"));
            THookupRig Rig;
            auto* Group = new TvekGroupHeader(Rig.Report.FindObject("Page1"));
            Group->SetName(QStringLiteral("GroupHeader1"));
            Group->SetBounds(0, 100, 700, 20);
            auto* Sys = new TvekSysMemoView(Group);
            Sys->SetName(QStringLiteral("SysMemo1"));
            Sys->SetText(QStringLiteral("[Page#]"));
            // The window was built before the group and the system text existed, so its pages are
            // loaded again before one of the new objects is selected.
            Rig.Form->ReloadPages(0);
            Rig.Form->SelectedObjects()->Clear();
            Rig.Form->SelectedObjects()->Add(Rig.Report.FindObject(C.Object));
            Rig.Form->SetModified(false);
            const QByteArray Before = Rig.Saved();
            const int Snapshots = Rig.Snapshots();
            QString Shown;
            // The timer cannot fire before an event loop runs, and the next one is that of the
            // modal dialog opened by ObjectEdit. The lambda uses the locals by reference, which
            // works as they outlive that call.
            QTimer::singleShot(0, [&] {
                QWidget* W = QApplication::activeModalWidget();
                Shown = Kind(W);
                if (auto* F = dynamic_cast<TvekForm*>(W)) F->SetModalResult(Result);
            });
            Rig.Form->ObjectEdit();
            EXPECT_EQ(Shown, C.Dialog);
            // The dialog is closed with nothing edited, so OK records its snapshot even when the
            // values stayed the same.
            EXPECT_EQ(Rig.Snapshots(), Snapshots + (Result == mrOk ? 1 : 0));
            if (Result != mrOk) {
                EXPECT_EQ(Rig.Saved(), Before);
            }
        }
    }
}

TEST(DialogHookup, TheFrameRowOfTheInspectorOpensTheFrameDialog) {
    for (const bool Ok : {true, false}) {
        SCOPED_TRACE(Ok ? "OK" : "Cancel");
        THookupRig Rig;
        TvekObjectInspector* Inspector = Rig.Form->Inspector();
        const int Row = Inspector->FindRow(QStringLiteral("Frame"));
        // Stops here if the inspector has no such row, since the index is used to reach the row's
        // editor below.
        ASSERT_GE(Row, 0);
        Inspector->SetItemIndex(Row);
        // The attribute marks a property edited in a dialog of its own; EditRow below then has to
        // open that dialog.
        EXPECT_TRUE(Inspector->Row(Row)->Editor()->GetAttributes().Contains(paDialog));
        // Kept after the row was chosen, so choosing it cannot count as a change made by the
        // dialog.
        const QByteArray Before = Rig.Saved();
        const int Snapshots = Rig.Snapshots();
        const auto Seen = OnModal<TvekFrameEditorForm>([Ok](TvekFrameEditorForm* Dialog) {
            Dialog->FrameAllB->click();
            (Ok ? Dialog->OkB : Dialog->CancelB)->click();
        });
        Inspector->EditRow();
        ASSERT_TRUE(*Seen);
        if (Ok) {
            EXPECT_EQ(Rig.Memo->Frame()->Typ(), (TvekFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
            EXPECT_EQ(Rig.Snapshots(), Snapshots + 1);
            EXPECT_TRUE(Rig.Form->Modified());
        } else {
            EXPECT_EQ(Rig.Saved(), Before);
            EXPECT_EQ(Rig.Snapshots(), Snapshots);
        }
    }
}

TEST(DialogHookup, TheScriptEditorTakesTheCodeFontOnRestoreAndAfterOkInTheOptions) {
    THookupRig Rig;
    TtlSyntaxMemo* Code = Rig.Form->CodeWindow();
    // Setting the two fields does not reach the code window by itself; the checks come after
    // RestoreState, which hands them on.
    Rig.Form->CodeFontName = QStringLiteral("DejaVu Sans Mono");
    Rig.Form->CodeFontSize = 12;
    Rig.Form->RestoreState(true, false);
    EXPECT_EQ(Code->FontSettings()->Font().Family, "DejaVu Sans Mono");
    EXPECT_FLOAT_EQ(Code->FontSettings()->Font().Size, 16); // 12 points are 16 pixels
    // The colouring classes follow the editor's font.
    EXPECT_EQ(Code->KeywordAttr()->Font().Family, "DejaVu Sans Mono");

    // Cancel comes first because both rounds share one rig: it must find the 12 points set above
    // still in place, and the OK round then changes them for good.
    for (const bool Ok : {false, true}) {
        SCOPED_TRACE(Ok ? "OK" : "Cancel");
        const auto Seen = OnModal<TvekOptionsEditor>([Ok](TvekOptionsEditor* Dialog) {
            const int Index = Dialog->CodeWindowSizeCB->findText(QStringLiteral("9"));
            ASSERT_GE(Index, 0);
            Dialog->CodeWindowSizeCB->setCurrentIndex(Index);
            (Ok ? Dialog->OkB : Dialog->CancelB)->click();
        });
        Rig.Form->OptionsCmdExecute();
        ASSERT_TRUE(*Seen);
        // The option is kept in points while the editor's font is in pixels, at 96 pixels to 72
        // points: 9 * 96 / 72 = 12, as 12 points gave 16.
        EXPECT_EQ(Rig.Form->CodeFontSize, Ok ? 9 : 12);
        EXPECT_FLOAT_EQ(Code->FontSettings()->Font().Size, Ok ? 12 : 16);
    }
}
