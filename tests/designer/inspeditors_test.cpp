// The object inspector's dialog rows (text, lines, display format, highlight, picture) and the picture
// object's double click: OK applies with one undo snapshot, Cancel leaves the template as it was, the
// rows that edit several objects reach all of them, and a new picture survives undo and redo.

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekCtrls.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekEditCommon.h"
#include "designer/vekEditFormat.h"
#include "designer/vekEditHighlight.h"
#include "designer/vekEditMemo.h"
#include "designer/vekEditPicture.h"
#include "designer/vekEditStrings.h"
#include "designer/vekInsp.h"
#include "objects/vekDCtrl.h"
#include "rtl/Bitmap.h"
#include "rtl/Dialogs.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "tests/support/Pictures.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A report page with a band holding three text objects (the third may not be modified) and a picture,
// and a dialog page with a memo control, in a designer window.
struct TInspEditorsRig {
    // Scope takes ownership of this service; the raw pointer stays so that a test can set FileName
    // later. Keep this member first: Scope's initializer reads it, and members are initialised in
    // the order they are declared.
    TRecordingDialogs* Dialogs = new TRecordingDialogs;
    TDialogServiceOverride Scope{std::unique_ptr<TDialogService>(Dialogs)};
    // Holds the PNG that PngFile writes. The directory goes with the rig, so nothing a test loads
    // may be read from it afterwards.
    QTemporaryDir Dir;
    // Declared before Form because Form works on a pointer to it: members are destroyed in reverse
    // order, so the designer goes first and the report after it.
    TvekReport Report;
    TvekMemoView* Memo;
    TvekMemoView* Memo2;
    TvekMemoView* Locked;
    // Valid while the template is the one built here. After Undo and Redo the tests look the
    // picture up by name instead of using this pointer again.
    TvekPictureView* Picture;
    TvekMemoControl* Control;
    std::unique_ptr<TvekDesignerForm> Form;

    // The whole template is built before the form, so the designer opens on a finished report. The
    // last step selects Memo, which also leaves the report marked as unmodified.
    TInspEditorsRig() {
        vekRegisterDesigner();
        auto* Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        auto* Band = new TvekMasterData(Page);
        Band->SetName(QStringLiteral("MasterData1"));
        Band->SetBounds(0, 20, 700, 80);
        // The three text objects differ only in name and position. The lefts 10, 120 and 230 with
        // a width of 100 leave a gap of 10, so none overlaps the next.
        const auto AddMemo = [Band](const char* Name, double Left) {
            auto* M = new TvekMemoView(Band);
            M->SetName(QLatin1String(Name));
            M->SetBounds(Left, 10, 100, 20);
            M->SetText(QStringLiteral("old"));
            return M;
        };
        Memo = AddMemo("Memo1", 10);
        // Gives the "text" case a binding to lose: its check after OK expects the field to be
        // there still.
        Memo->SetDataField(QStringLiteral("Company"));
        Memo2 = AddMemo("Memo2", 120);
        Locked = AddMemo("Memo3", 230);
        // The display format has to pass this object by, while the highlight row still has to
        // reach it.
        Locked->SetRestrictions(TvekRestrictions{rfDontModify});
        Picture = new TvekPictureView(Band);
        Picture->SetName(QStringLiteral("Picture1"));
        Picture->SetBounds(340, 10, 60, 60);
        // 4 x 3, where the file the tests load is 7 x 5, so the width alone tells the old picture
        // from the new one. The temporary bitmap is gone at the end of this statement.
        Picture->Picture()->Assign(Bitmap(4, 3, Qt::red).get());
        auto* Dialog = new TvekDialogPage(&Report);
        Dialog->SetName(QStringLiteral("DialogPage1"));
        Control = new TvekMemoControl(Dialog);
        Control->SetName(QStringLiteral("Memo4"));
        Control->Lines()->Add(QStringLiteral("x"));
        // An empty last line is the hard case for a text editor: it must appear as "x\n\n" and not
        // be dropped.
        Control->Lines()->Add(QString());
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report, false);
        Form->FormShow(Form.get());
        Select({Memo});
    }
    static std::unique_ptr<TBitmap> Bitmap(int W, int H, Qt::GlobalColor Color) {
        QImage Image(W, H, QImage::Format_ARGB32);
        Image.fill(Color);
        auto B = std::make_unique<TBitmap>();
        B->SetImage(Image);
        return B;
    }
    // Selects Objects as a click on the surface does and starts from an unmodified report.
    void Select(std::initializer_list<TvekComponent*> Objects) {
        // The list is changed directly, so the inspector has to be refreshed once it is complete.
        // The modified flag is cleared last; done earlier, it could be set again by the steps
        // after it.
        Form->SelectedObjects()->Clear();
        for (TvekComponent* C : Objects) Form->SelectedObjects()->Add(C);
        Form->UpdateInspector();
        Form->SetModified(false);
    }
    // The template as the bytes it would be saved as. Comparing two results shows that Cancel left
    // the saved template unchanged, including properties that no check names.
    QByteArray Saved() {
        TMemoryStream S;
        Report.SaveToStream(&S);
        return S.Bytes();
    }
    // The tests compare with a count taken just before the edit, so steps recorded while the rig
    // was set up make no difference.
    int Snapshots() const { return Form->UndoBuffer()->UndoCount(); }
    // Presses the "..." button of the row named Name, as a user does; false when the row has none.
    bool PressDots(const QString& Name) {
        TvekObjectInspector* Inspector = Form->Inspector();
        const int Row = Inspector->FindRow(Name);
        if (Row < 0) return false;
        // The button serves the current row, so the row has to be chosen before the button is
        // looked at.
        Inspector->SetItemIndex(Row);
        // isHidden() gives the button's own state. isVisible() would also be false whenever a
        // parent window is not on screen.
        if (Inspector->EditBtn()->isHidden()) return false;
        // click() runs the handler at once, and a modal dialog keeps it from returning until it
        // closes. The answer must therefore be set up with WhenModal before PressDots is called.
        Inspector->EditBtn()->click();
        return true;
    }
    QString RowValue(const QString& Name) {
        TvekObjectInspector* Inspector = Form->Inspector();
        const int Row = Inspector->FindRow(Name);
        // The text for a missing row equals no expected value, so a lost row fails with a readable
        // message instead of an access at index -1.
        return Row >= 0 ? Inspector->Row(Row)->Editor()->GetValue() : QStringLiteral("(no row)");
    }
};

// Runs Act on the modal dialog once it is up; a dialog Act does not take (it answers false) is
// aborted. The result tells whether Act took one.
std::shared_ptr<bool> WhenModal(std::function<bool(QWidget*)> Act) {
    // Shared between the caller and the timer's function, so the flag stays valid whichever of the
    // two ends last.
    auto Taken = std::make_shared<bool>(false);
    // A zero timer fires only once events are processed, here by the loop of the modal dialog. It
    // fires a single time, so one call answers one dialog.
    QTimer::singleShot(0, [Taken, Act] {
        QWidget* W = QApplication::activeModalWidget();
        if (W != nullptr && Act(W)) {
            *Taken = true;
            return;
        }
        // Without the abort an unexpected dialog would wait for input and hang the test. With no
        // modal window W is null, the cast gives null as well, and the flag stays false.
        if (auto* F = dynamic_cast<TvekForm*>(W)) F->SetModalResult(mrAbort);
    });
    return Taken;
}

// A real click, so the list's own selection handling runs. Item rectangles are in viewport
// coordinates, and the item is scrolled into view first since a click outside the visible part
// would miss it. The assertion leaves only this helper, not the calling test.
void ClickItem(QListWidget* List, int Row) {
    QListWidgetItem* Item = List->item(Row);
    ASSERT_NE(Item, nullptr);
    List->scrollToItem(Item);
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(Item).center());
}

// OK or Cancel of each dialog.
void Close(TvekMemoEditorForm* D, bool Ok) {
    (Ok ? D->OkB : D->CancelB)->click();
}
// OnDialog picks the overload by the dialog's static type. An overload for a further dialog, if
// put in this namespace, has to stand above OnDialog, because the template finds only those
// declared before it.
void Close(TvekStringsEditorForm* D, bool Ok) {
    (Ok ? D->OkB : D->CancelB)->click();
}
void Close(TvekFormatEditorForm* D, bool Ok) {
    (Ok ? D->OkB : D->CancelB)->click();
}
void Close(TvekHighlightEditorForm* D, bool Ok) {
    (Ok ? D->OKB : D->CancelB)->click();
}
void Close(TvekPictureEditorForm* D, bool Ok) {
    (Ok ? D->OkB : D->CancelB)->click();
}

// Fills a dialog of type T, then presses its OK or Cancel; other dialogs are not taken.
template <class T, class Fn> std::function<bool(QWidget*)> OnDialog(bool Ok, Fn Fill) {
    // Ok and Fill are captured by value because the function runs later, from the timer. Fill
    // comes before Close, whose click ends the dialog. A false answer makes WhenModal abort the
    // window.
    return [Ok, Fill](QWidget* W) {
        auto* D = dynamic_cast<T*>(W);
        if (D == nullptr) return false;
        Fill(D);
        Close(D, Ok);
        return true;
    };
}

// The name is fixed, so a second call for the same directory replaces the file. Callers tell the
// result by its size, which is why they choose W and H unlike the rig's 4 x 3 picture.
QString PngFile(const QTemporaryDir& Dir, int W, int H) {
    QImage Image(W, H, QImage::Format_ARGB32);
    Image.fill(Qt::blue);
    const QString Name = Dir.filePath(QStringLiteral("blue.png"));
    Image.save(Name, "PNG");
    return Name;
}

} // namespace

TEST(InspectorEditors, DialogRowsApplyOnOkWithOneSnapshotAndCancelLeavesTheTemplate) {
    const struct TCase {
        const char* Name;
        const char* Row;
        std::function<void(TInspEditorsRig&)> SelectIt;
        // Called before the dialog opens, and returns what to do once it is up. The rig is passed
        // so that a case can prepare it first, as "picture" does with the file name.
        std::function<std::function<bool(QWidget*)>(TInspEditorsRig&, bool)> Drive;
        std::function<void(TInspEditorsRig&)> CheckOk;
    } Cases[] = {
        {"text", "Memo", [](TInspEditorsRig& R) { R.Select({R.Memo}); },
         [](TInspEditorsRig&, bool Ok) {
             return OnDialog<TvekMemoEditorForm>(Ok, [](TvekMemoEditorForm* D) {
                 // The stored text "old" has no line break, yet the editor shows one: it ends each
                 // line, the last included.
                 EXPECT_EQ(D->Memo->toPlainText(), "old\n");
                 D->Memo->setPlainText(QStringLiteral("first\n\nlast\n\n"));
             });
         },
         [](TInspEditorsRig& R) {
             // Each "\n" of the editor comes back as "\r\n". The four breaks end the lines
             // "first", "", "last" and "", so neither the inner nor the final empty line is lost.
             EXPECT_EQ(R.Memo->Text(), "first\r\n\r\nlast\r\n\r\n");
             // Unlike a double click, the inspector's row keeps the field binding.
             EXPECT_EQ(R.Memo->DataField(), "Company");
         }},
        {"lines", "Lines", [](TInspEditorsRig& R) { R.Select({R.Control}); },
         [](TInspEditorsRig&, bool Ok) {
             return OnDialog<TvekStringsEditorForm>(Ok, [](TvekStringsEditorForm* D) {
                 EXPECT_EQ(D->Memo->toPlainText(), "x\n\n");
                 // Three lines, not four: the last "\n" ends the empty third line and starts no
                 // other.
                 D->Memo->setPlainText(QStringLiteral("a\nb\n\n"));
             });
         },
         [](TInspEditorsRig& R) {
             TStrings* L = R.Control->Lines();
             // Stops here on a wrong count, so that Get is not called with an index past the end.
             ASSERT_EQ(L->Count(), 3);
             EXPECT_EQ(L->Get(0), "a");
             EXPECT_EQ(L->Get(1), "b");
             EXPECT_EQ(L->Get(2), "");
         }},
        {"display format", "DisplayFormat", [](TInspEditorsRig& R) { R.Select({R.Memo}); },
         [](TInspEditorsRig&, bool Ok) {
             return OnDialog<TvekFormatEditorForm>(Ok, [](TvekFormatEditorForm* D) {
                 // The category goes first, since the formats offered depend on it: the second
                 // entry here is a number format, while the date category used further down starts
                 // with "mm.dd.yyyy".
                 ClickItem(D->CategoryLB, 1);
                 ClickItem(D->FormatLB, 1); // 1234.50;%2.2f
                 EXPECT_EQ(D->FormatE->text(), "%2.2f");
                 // Two characters are typed on purpose: only the comma may arrive in
                 // DecimalSeparator.
                 D->SeparatorE->setText(QStringLiteral(",;"));
             });
         },
         [](TInspEditorsRig& R) {
             EXPECT_EQ(R.Memo->DisplayFormat()->Kind, fkNumeric);
             EXPECT_EQ(R.Memo->DisplayFormat()->FormatStr, "%2.2f");
             EXPECT_EQ(R.Memo->DisplayFormat()->DecimalSeparator, ",");
         }},
        {"highlight", "Highlight", [](TInspEditorsRig& R) { R.Select({R.Memo}); },
         [](TInspEditorsRig&, bool Ok) {
             return OnDialog<TvekHighlightEditorForm>(Ok, [](TvekHighlightEditorForm* D) {
                 D->ConditionE->setText(QStringLiteral("<Value> > 0"));
                 D->BoldCB->setChecked(true);
                 D->OtherRB->setChecked(true);
                 D->BackColorB->SetColor(TAlphaColor(0xFFFF0000u));
             });
         },
         [](TInspEditorsRig& R) {
             TvekHighlight* H = R.Memo->Highlight();
             EXPECT_EQ(H->Condition(), "<Value> > 0");
             EXPECT_TRUE(H->Font()->Style().Contains(fsBold));
             EXPECT_EQ(H->Color(), TAlphaColor(0xFFFF0000u));
         }},
        {"picture", "Picture", [](TInspEditorsRig& R) { R.Select({R.Picture}); },
         [](TInspEditorsRig& R, bool Ok) {
             // Set before the dialog is up because pressing LoadB asks the dialog service for a
             // file, and the service answers with this name.
             R.Dialogs->FileName = PngFile(R.Dir, 7, 5);
             return OnDialog<TvekPictureEditorForm>(Ok, [](TvekPictureEditorForm* D) {
                 // The dialog starts with the object's picture, 4 wide, and the loaded one
                 // replaces it there. In the Cancel run the same load happens, and the object must
                 // still come out unchanged.
                 EXPECT_EQ(D->Picture()->Width(), 4);
                 D->LoadB->click();
                 EXPECT_EQ(D->Picture()->Width(), 7);
             });
         },
         [](TInspEditorsRig& R) {
             EXPECT_EQ(R.Picture->Picture()->Width(), 7);
             EXPECT_EQ(R.Picture->Picture()->Height(), 5);
         }},
    };
    for (const TCase& C : Cases) {
        for (const bool Ok : {true, false}) {
            SCOPED_TRACE(std::string(C.Name) + (Ok ? " OK" : " Cancel"));
            // A new rig for each run, so that an applied edit or an undo step cannot leak into the
            // next one.
            TInspEditorsRig Rig;
            C.SelectIt(Rig);
            // Taken after the selection, so only what the dialog does lies between the two states
            // compared.
            const QByteArray Before = Rig.Saved();
            const int Snapshots = Rig.Snapshots();
            const auto Taken = WhenModal(C.Drive(Rig, Ok));
            ASSERT_TRUE(Rig.PressDots(QLatin1String(C.Row))) << "no \"...\" on the row";
            // Checked apart from the button: PressDots is true for a click that opens nothing or
            // the wrong dialog, and then this flag is still false.
            ASSERT_TRUE(*Taken) << "the row opened no dialog of its kind";
            if (Ok) {
                C.CheckOk(Rig);
                // One step however many properties the dialog sets; the display format case
                // changes the kind, the format and the separator.
                EXPECT_EQ(Rig.Snapshots(), Snapshots + 1);
                EXPECT_TRUE(Rig.Form->Modified());
                EXPECT_NE(Rig.Saved(), Before);
            } else {
                EXPECT_EQ(Rig.Saved(), Before);
                EXPECT_EQ(Rig.Snapshots(), Snapshots);
                EXPECT_FALSE(Rig.Form->Modified());
            }
        }
    }
}

TEST(InspectorEditors, RowsOverSeveralObjectsReachEveryEditedTextObject) {
    // The display format goes to every selected text object that may be modified, from the inspector as
    // from the context menu; the highlight row edits what the inspector shows, as the frame row does.
    enum TEntry { FormatRow, FormatMenu, HighlightRow };
    const struct {
        const char* Name;
        TEntry Entry;
    } Cases[] = {
        {"format row", FormatRow}, {"format menu item", FormatMenu}, {"highlight row", HighlightRow}};
    const auto Format = [](TvekMemoView* M) { return M->DisplayFormat()->FormatStr; };
    const auto Condition = [](TvekMemoView* M) { return M->Highlight()->Condition(); };
    for (const auto& C : Cases) {
        for (const bool Ok : {true, false}) {
            SCOPED_TRACE(std::string(C.Name) + (Ok ? " OK" : " Cancel"));
            TInspEditorsRig Rig;
            // The locked object is part of the selection, which shows in one run what each entry
            // skips and what it reaches.
            Rig.Select({Rig.Memo, Rig.Memo2, Rig.Locked});
            const QByteArray Before = Rig.Saved();
            const int Snapshots = Rig.Snapshots();
            std::shared_ptr<bool> Taken;
            if (C.Entry == HighlightRow)
                Taken = WhenModal(OnDialog<TvekHighlightEditorForm>(
                    Ok, [](TvekHighlightEditorForm* D) { D->ConditionE->setText(QStringLiteral("1 = 1")); }));
            else
                Taken = WhenModal(OnDialog<TvekFormatEditorForm>(Ok, [](TvekFormatEditorForm* D) {
                    ClickItem(D->CategoryLB, 2);
                    ClickItem(D->FormatLB, 0); // 11.28.2002;mm.dd.yyyy
                }));
            if (C.Entry == HighlightRow) {
                // The dialog comes on top of the parts, which still expand.
                TvekObjectInspector* Inspector = Rig.Form->Inspector();
                const int Row = Inspector->FindRow(QStringLiteral("Highlight"));
                ASSERT_GE(Row, 0);
                EXPECT_NE(Inspector->Row(Row)->SubProperty(), nullptr);
            }
            if (C.Entry == FormatMenu) {
                QMenu* Menu = Rig.Form->PagePopupPopup(0, 0, false);
                QAction* Item = nullptr;
                for (QAction* A : Menu->actions())
                    if (A->text() == QLatin1String("Display Format...")) Item = A;
                ASSERT_NE(Item, nullptr);
                // trigger() does nothing on a disabled action, so this tells a disabled item from
                // one that opens no dialog. One locked object among three must not disable it.
                ASSERT_TRUE(Item->isEnabled());
                Item->trigger();
            } else {
                ASSERT_TRUE(
                    Rig.PressDots(QLatin1String(C.Entry == FormatRow ? "DisplayFormat" : "Highlight")));
            }
            ASSERT_TRUE(*Taken);
            if (!Ok) {
                EXPECT_EQ(Rig.Saved(), Before);
                EXPECT_EQ(Rig.Snapshots(), Snapshots);
                continue;
            }
            // One undo step for the whole selection, not one for each object.
            EXPECT_EQ(Rig.Snapshots(), Snapshots + 1);
            if (C.Entry == HighlightRow) {
                EXPECT_EQ(Condition(Rig.Memo), "1 = 1");
                EXPECT_EQ(Condition(Rig.Memo2), "1 = 1");
                // The highlight reaches even the object with rfDontModify, unlike the display
                // format checked below.
                EXPECT_EQ(Condition(Rig.Locked), "1 = 1");
                // Each object keeps a highlight of its own.
                Rig.Memo->Highlight()->SetCondition(QStringLiteral("2 = 2"));
                EXPECT_EQ(Condition(Rig.Memo2), "1 = 1");
            } else {
                EXPECT_EQ(Format(Rig.Memo), "mm.dd.yyyy");
                EXPECT_EQ(Rig.Memo2->DisplayFormat()->Kind, fkDateTime);
                EXPECT_EQ(Format(Rig.Memo2), "mm.dd.yyyy");
                // The locked object keeps the empty format and the text kind it started with.
                EXPECT_EQ(Format(Rig.Locked), "");
                EXPECT_EQ(Rig.Locked->DisplayFormat()->Kind, fkText);
            }
        }
    }
}

TEST(InspectorEditors, ANewPictureKeepsItsOwnCacheNumberThroughUndoAndRedo) {
    // Undo snapshots hold a picture's cache number instead of its bitmap: the picture the dialog gave
    // must get a number of its own, or undo and redo bring back the old one.
    enum TEntry { Row, DoubleClick };
    const struct {
        const char* Name;
        TEntry Entry;
        bool Clear;
    } Cases[] = {{"inspector row, loaded", Row, false},
                 {"double click, loaded", DoubleClick, false},
                 {"inspector row, cleared", Row, true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TInspEditorsRig Rig;
        Rig.Select({Rig.Picture});
        EXPECT_EQ(Rig.RowValue(QStringLiteral("Picture")), "(Picture)");
        // Remembered so that the edit can be shown to change it. With the number kept, a snapshot
        // of the new state would point to the old 4 x 3 bitmap.
        const int OldIndex = Rig.Picture->FImageIndex;
        const int Snapshots = Rig.Snapshots();
        EXPECT_GT(OldIndex, 0) << "the designer caches the pictures it loads";
        Rig.Dialogs->FileName = PngFile(Rig.Dir, 7, 5);
        const bool Clear = C.Clear;
        const auto Taken = WhenModal(OnDialog<TvekPictureEditorForm>(
            true, [Clear](TvekPictureEditorForm* D) { (Clear ? D->ClearB : D->LoadB)->click(); }));
        // Both entries lead to the same dialog. ObjectEdit works on the selected object, so the
        // selection above matters to it as well.
        if (C.Entry == Row)
            ASSERT_TRUE(Rig.PressDots(QStringLiteral("Picture")));
        else
            Rig.Form->ObjectEdit();
        ASSERT_TRUE(*Taken);
        const int NewWidth = Clear ? 0 : 7;
        EXPECT_EQ(Rig.Picture->Picture()->IsEmpty(), Clear);
        EXPECT_EQ(Rig.Picture->Picture()->Width(), NewWidth);
        // Holds for the cleared picture too: an empty picture under the old number would turn back
        // into the old bitmap on redo.
        EXPECT_NE(Rig.Picture->FImageIndex, OldIndex);
        EXPECT_EQ(Rig.RowValue(QStringLiteral("Picture")), Clear ? "(Not assigned)" : "(Picture)");
        EXPECT_EQ(Rig.Snapshots(), Snapshots + 1);

        ASSERT_TRUE(Rig.Form->Undo());
        // Looked up by name, as undo may have replaced the objects; the rig's own pointer is not
        // used from here on.
        auto* P = dynamic_cast<TvekPictureView*>(Rig.Report.FindObject(QStringLiteral("Picture1")));
        ASSERT_NE(P, nullptr);
        EXPECT_EQ(P->Picture()->Width(), 4);
        EXPECT_EQ(P->Picture()->Height(), 3);
        ASSERT_TRUE(Rig.Form->Redo());
        P = dynamic_cast<TvekPictureView*>(Rig.Report.FindObject(QStringLiteral("Picture1")));
        ASSERT_NE(P, nullptr);
        // Redo has to give the dialog's result: 7 for the loaded file, 0 for the cleared picture.
        EXPECT_EQ(P->Picture()->Width(), NewWidth);
    }
}

// The file is loaded before Cancel, so the dialog does hold a new picture, and the test shows that
// it stays there.
TEST(InspectorEditors, DoubleClickOnAPictureCancelledChangesNothing) {
    TInspEditorsRig Rig;
    Rig.Select({Rig.Picture});
    const QByteArray Before = Rig.Saved();
    const int Snapshots = Rig.Snapshots();
    Rig.Dialogs->FileName = PngFile(Rig.Dir, 7, 5);
    const auto Taken = WhenModal(
        OnDialog<TvekPictureEditorForm>(false, [](TvekPictureEditorForm* D) { D->LoadB->click(); }));
    Rig.Form->ObjectEdit();
    ASSERT_TRUE(*Taken);
    EXPECT_EQ(Rig.Picture->Picture()->Width(), 4);
    EXPECT_EQ(Rig.Saved(), Before);
    EXPECT_EQ(Rig.Snapshots(), Snapshots);
    EXPECT_FALSE(Rig.Form->Modified());
}

// A picture for a person to look at, on a real display: the designer with the text row selected, and
// the text editor that row's "..." opened.
TEST(InspectorEditorsDisplay, TextEditorFromTheInspector) {
    // GTEST_SKIP leaves the test at once, so no window is opened on other platforms.
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TInspEditorsRig Rig;
    Rig.Memo->SetText(
        QStringLiteral("Customer: [<Customers.\"Company\">]\r\nTotal: [SUM(<Orders.\"Total\">)]\r\n"));
    Rig.Select({Rig.Memo});
    Rig.Form->resize(1200, 800);
    Rig.Form->show();
    // An image grabbed before the window is exposed could show an unfinished layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Rig.Form.get()));
    TvekObjectInspector* Inspector = Rig.Form->Inspector();
    Inspector->SetItemIndex(Inspector->FindRow(QStringLiteral("Memo")));
    QApplication::processEvents();
    EXPECT_TRUE(vek_test::SavePicture(Rig.Form->grab().toImage(), QStringLiteral("inspector-memo-row.png")));
    // Written out rather than made with OnDialog, because the window has to be exposed and painted
    // before it is grabbed, and only then cancelled.
    const auto Taken = WhenModal([&](QWidget* W) {
        auto* D = dynamic_cast<TvekMemoEditorForm*>(W);
        if (D == nullptr) return false;
        D->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(D));
        QApplication::processEvents();
        const QImage Shot = D->grab().toImage();
        EXPECT_TRUE(vek_test::SavePicture(Shot, QStringLiteral("inspector-memo-editor.png")));
        EXPECT_GT(Shot.width(), 200);
        // Ends the modal loop, which lets the PressDots call below return.
        D->CancelB->click();
        return true;
    });
    ASSERT_TRUE(Rig.PressDots(QStringLiteral("Memo")));
    EXPECT_TRUE(*Taken);
    Rig.Form->hide();
}
