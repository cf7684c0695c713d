// The designer's formatting tool bars: font, alignment, frame, colour, style, rotation, dot-matrix
// and highlight commands on a selection, the checks of the typed boxes, and the bars on a display.

#include "core/objects/vekBands.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekFontForm.h"
#include "core/report/vekReport.h"
#include "core/report/vekStyles.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditHighlight.h"
#include "rtl/StringList.h"
#include "tests/support/Pictures.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/Xdo.h"
#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QValidator>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QToolBar>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

using namespace vekora;

namespace {

// A band with two text objects and a picture, the second text object locked against changes; a
// dialog page; a report style "Title".
struct TFormatRig {
    // The report is declared before the form, so it is destroyed after it: members go in reverse
    // order, and the form was given a pointer to the report.
    TvekReport Report;
    // These pointers do not own: each object is created with the report, the page or the band as
    // its parent, and the rig deletes none of them.
    TvekReportPage* Page;
    TvekMasterData* Band;
    TvekMemoView* Memo;
    TvekMemoView* Locked;
    TvekPictureView* Picture;
    std::unique_ptr<TvekDesignerForm> Form;
    // The report is complete, with its pages, objects and style, before the form is created over
    // it. A test that adds an object later has to call ReloadPages before it selects the object.
    TFormatRig() {
        (new TvekDataPage(&Report))->SetName(QStringLiteral("Data"));
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Band = new TvekMasterData(Page);
        Band->SetName(QStringLiteral("Band1"));
        Band->SetBounds(0, 40, 700, 100);
        Memo = new TvekMemoView(Band);
        Memo->SetName(QStringLiteral("Memo1"));
        Memo->SetBounds(10, 5, 100, 20);
        Locked = new TvekMemoView(Band);
        Locked->SetName(QStringLiteral("Locked"));
        Locked->SetBounds(200, 5, 100, 20);
        // The restriction is put on the object itself. Select can still pick it, so the commands
        // meet it in the selection and have to pass over it themselves.
        Locked->SetRestrictions(TvekRestrictions{rfDontModify});
        Picture = new TvekPictureView(Band);
        Picture->SetName(QStringLiteral("Picture1"));
        Picture->SetBounds(400, 5, 50, 50);
        (new TvekDialogPage(&Report))->SetName(QStringLiteral("Dialog1"));
        TvekStyleItem* Title = Report.Styles()->Add();
        Title->SetName(QStringLiteral("Title"));
        Title->SetColor(TAlphaColor(0xFFFFFF00u));
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        // Called directly, because the rig does not show the window. The tests that need no
        // display work on the form in this state.
        Form->FormShow(Form.get());
        // The tabs of the pages follow the order of creation: Data at 1, Page1 at 2 and Dialog1 at
        // 3.
        Form->Tabs()->setCurrentIndex(2);
    }
    // Replaces the whole selection, then tells the workspace once. The list calls alone do not
    // bring the bars up to date, so a test that changes an object directly selects it again to see
    // the change in the bars.
    void Select(std::initializer_list<TvekComponent*> Objects) {
        Form->SelectedObjects()->Clear();
        for (TvekComponent* C : Objects) Form->SelectedObjects()->Add(C);
        Form->Workspace()->SelectionChanged();
    }
    QAction* Act(const char* Name) const { return Form->Action(QLatin1String(Name)); }
    // The search goes by Qt object name and gives null when no combo box of the form has that
    // name, so the names in the tests must match exactly.
    QComboBox* Box(const char* Name) const { return Form->findChild<QComboBox*>(QLatin1String(Name)); }
    // A typed text taken as the box's change.
    void Type(const char* Name, const QString& Text) {
        // Setting the text in code emits no activated signal, so it is sent by hand. The index
        // passed is still that of the earlier entry, so the handler has to go by the text. The
        // text also bypasses the box's validator, which is how a text such as "abc" can reach the
        // handler of the width box.
        QComboBox* B = Box(Name);
        B->setEditText(Text);
        emit B->activated(B->currentIndex());
    }
    // The tests compare this count before and after a command: one more means one recorded change,
    // however many objects it touched.
    int Snapshots() const { return Form->UndoBuffer()->UndoCount(); }
};

// Where a colour selector shows Color (the table every selector shares).
QPointF CellOf(TAlphaColor Color) {
    // The table has six rows of eight cells, 18 pixels apart, with the centre of the first at (14,
    // 14). Index 10, for example, is column 2 of row 1 and gives (14 + 36, 14 + 18) = (50, 32).
    for (int I = 0; I < 48; ++I)
        if (vekSelectorColors()[I] == Color) return {14.0 + 18 * (I % 8), 14.0 + 18 * (I / 8)};
    // A colour that is not in the table gives (0, 0), which is no cell's centre, so a test must
    // use colours that the selector offers.
    return {};
}

} // namespace

// Runs each case on a fresh rig with a text object, a locked one and a picture selected together.
// It then checks who took the command, that one snapshot was added, and how often the bars were
// updated.
TEST(DesignerFormatBars, EachCommandOnAMixedSelectionIsOneChangeAndAtMostOneUpdate) {
    struct Case {
        // Used for the trace, and also compared below to decide whether an update of the bars is
        // expected, so renaming a case can change what is checked.
        const char* Name;
        std::function<void(TFormatRig&)> Run;
        // What the command made of an object; Both: the picture takes it too, otherwise only the text.
        std::function<bool(TvekView*)> Done;
        bool Both;
    };
    // The closure keeps only the pointer, which is enough because the names are string literals
    // and live as long as the program.
    const auto Trigger = [](const char* Name) { return [Name](TFormatRig& R) { R.Act(Name)->trigger(); }; };
    const auto Typed = [](const char* Box, const char* Text) {
        return [Box, Text](TFormatRig& R) { R.Type(Box, QLatin1String(Text)); };
    };
    // Gives null for the picture, so the conditions built on it are false there. Those cases
    // therefore have Both set to false.
    const auto Memo = [](TvekView* V) { return dynamic_cast<TvekMemoView*>(V); };
    const auto Lines = [](TvekView* V) { return V->Frame()->Typ(); };
    const TAlphaColor Red = TAlphaColor(0xFFFF0000u);
    // One click handler serves the font, fill and frame colours and tells them apart by the action
    // passed to it. The pick then goes through the selector, at the centre of the red cell.
    const auto Pick = [Red](const char* Button) {
        return [Button, Red](TFormatRig& R) {
            R.Form->FontColorBClick(R.Act(Button));
            // A failed ASSERT leaves only this closure, not the test. It keeps the click below
            // from using a null selector, and the checks in the loop still run.
            ASSERT_NE(R.Form->ColorSelector(), nullptr);
            const QPointF At = CellOf(Red);
            R.Form->ColorSelector()->Click(At.x(), At.y());
        };
    };
    const Case Cases[] = {
        {"BoldB", Trigger("BoldB"), [](TvekView* V) { return V->Font()->Style().Contains(fsBold); }, true},
        {"UnderlineB", Trigger("UnderlineB"),
         [](TvekView* V) { return V->Font()->Style() == TFontStyles{fsUnderline}; }, true},
        {"TextAlignCenterB", Trigger("TextAlignCenterB"),
         [Memo](TvekView* V) { return Memo(V) != nullptr && Memo(V)->HAlign() == haCenter; }, false},
        {"TextAlignBlockB", Trigger("TextAlignBlockB"),
         [Memo](TvekView* V) { return Memo(V) != nullptr && Memo(V)->HAlign() == haBlock; }, false},
        {"TextAlignBottomB", Trigger("TextAlignBottomB"),
         [Memo](TvekView* V) { return Memo(V) != nullptr && Memo(V)->VAlign() == vaBottom; }, false},
        {"FrameLeftB", Trigger("FrameLeftB"),
         [Lines](TvekView* V) { return Lines(V) == TvekFrameTypes{ftLeft}; }, true},
        {"FrameBottomB", Trigger("FrameBottomB"),
         [Lines](TvekView* V) { return Lines(V) == TvekFrameTypes{ftBottom}; }, true},
        {"FrameAllB", Trigger("FrameAllB"),
         [Lines](TvekView* V) {
             return Lines(V) == TvekFrameTypes{ftLeft, ftRight, ftTop, ftBottom};
         },
         true},
        {"ShadowB", Trigger("ShadowB"), [](TvekView* V) { return V->Frame()->DropShadow(); }, true},
        {"R90MI", Trigger("R90MI"),
         [Memo](TvekView* V) { return Memo(V) != nullptr && Memo(V)->Rotation() == 90; }, false},
        {"R270MI", Trigger("R270MI"),
         [Memo](TvekView* V) { return Memo(V) != nullptr && Memo(V)->Rotation() == 270; }, false},
        {"FontSizeCB 14", Typed("FontSizeCB", "14"), [](TvekView* V) { return V->Font()->Size() == 14; },
         true},
        {"FontSizeCB listed",
         [](TFormatRig& R) {
             // Choosing an index in code does not emit activated, so the signal follows by hand.
             // The first entry of the list is size 5.
             R.Box("FontSizeCB")->setCurrentIndex(0);
             emit R.Box("FontSizeCB")->activated(0);
         },
         [](TvekView* V) { return V->Font()->Size() == 5; }, true},
        {"FrameWidthCB 2,5", Typed("FrameWidthCB", "2,5"),
         [](TvekView* V) { return V->Frame()->Width() == 2.5; }, true},
        {"FrameWidthCB 0", Typed("FrameWidthCB", "0"), [](TvekView* V) { return V->Frame()->Width() == 0; },
         true},
        {"FontNameCB", Typed("FontNameCB", "dejavu sans"),
         [](TvekView* V) { return V->Font()->Name() == "DejaVu Sans"; }, true},
        {"StyleCB",
         [](TFormatRig& R) {
             // Entry 0 is "No style", so the report's only style, "Title", is entry 1.
             R.Box("StyleCB")->setCurrentIndex(1);
             emit R.Box("StyleCB")->activated(1);
         },
         [Memo](TvekView* V) { return Memo(V) != nullptr && Memo(V)->Style() == "Title"; }, false},
        {"FontColorB", Pick("FontColorB"), [Red](TvekView* V) { return V->Font()->Color() == Red; }, true},
        {"FillColorB", Pick("FillColorB"), [Red](TvekView* V) { return V->Color() == Red; }, true},
        {"FrameColorB", Pick("FrameColorB"), [Red](TvekView* V) { return V->Frame()->Color() == Red; }, true},
        {"FrameStyleB",
         [](TFormatRig& R) {
             R.Form->FrameStyleBClick();
             ASSERT_NE(R.Form->LineSelector(), nullptr);
             // The rows start at y = 5 and are 16 high, so the third one spans 37 to 53 and its
             // middle is 5 + 32 + 8 = 45.
             R.Form->LineSelector()->Click(20, 5 + 16 * 2 + 8); // the third row: dots
         },
         [](TvekView* V) { return V->Frame()->Style() == fsDot; }, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFormatRig Rig;
        // The font name case relies on this family being installed. It types the name in lower
        // case and expects the list's own spelling on the object.
        ASSERT_EQ(Rig.Box("FontNameCB")->findText(QStringLiteral("DejaVu Sans")) >= 0, true);
        Rig.Select({Rig.Memo, Rig.Locked, Rig.Picture});
        // Both counts are taken after Select, so that what they gain comes from the command alone.
        const int Snapshots = Rig.Snapshots();
        const int Updates = Rig.Form->UpdateControlsCount();
        C.Run(Rig);
        EXPECT_TRUE(C.Done(Rig.Memo));
        // Compared with Both rather than just expected to be true, so a text-only command that
        // also changed the picture would fail here.
        EXPECT_EQ(C.Done(Rig.Picture), C.Both);
        EXPECT_FALSE(C.Done(Rig.Locked)) << "an object that may not be modified keeps its look";
        // Two objects changed and one refused, yet the whole command is a single step for undo.
        EXPECT_EQ(Rig.Snapshots(), Snapshots + 1);
        // The bars are brought up to date once where a button group, the font name box or a style's
        // look must follow; a toggled button, a typed box or a picked colour already shows the choice.
        const QString Name = QLatin1String(C.Name);
        const bool Refreshes = Name.startsWith(QLatin1String("TextAlign")) ||
                               Name == QLatin1String("FrameAllB") || Name == QLatin1String("FontNameCB") ||
                               Name == QLatin1String("StyleCB");
        // Pressing FrameLeftB must add no update, for example, while FrameAllB must add exactly
        // one, since it changes what the four single line buttons show.
        EXPECT_EQ(Rig.Form->UpdateControlsCount(), Updates + (Refreshes ? 1 : 0));
        EXPECT_TRUE(Rig.Form->Modified());
    }
}

// A style brings its own font and frame: the bars show the look the text object took, not the one before.
TEST(DesignerFormatBars, AStyleChosenShowsItsLookInTheBars) {
    TFormatRig Rig;
    TvekStyleItem* Title = Rig.Report.Styles()->Find(QStringLiteral("Title"));
    ASSERT_NE(Title, nullptr);
    // The style gets its look after the form was built, so the values expected below can only
    // appear if the style is read when it is chosen.
    Title->Font()->SetSize(14);
    Title->Font()->SetStyle(TFontStyles{fsBold});
    // The style's frame is reached through a more general type, and the cast is needed to set its
    // lines.
    auto* Frame = dynamic_cast<TvekFrame*>(Title->Frame());
    ASSERT_NE(Frame, nullptr);
    Frame->SetTyp(TvekFrameTypes{ftTop});
    Rig.Select({Rig.Memo});
    // Bold has to be off at the start, otherwise the check after the choice would prove nothing.
    ASSERT_FALSE(Rig.Act("BoldB")->isChecked());
    Rig.Box("StyleCB")->setCurrentIndex(1);
    emit Rig.Box("StyleCB")->activated(1);
    EXPECT_EQ(Rig.Memo->Font()->Size(), 14);
    EXPECT_EQ(Rig.Box("FontSizeCB")->currentText(), "14");
    EXPECT_TRUE(Rig.Act("BoldB")->isChecked());
    EXPECT_TRUE(Rig.Act("FrameTopB")->isChecked());
    // The style has the top line only, so the left button must stay up. A refresh that pressed all
    // the line buttons would be caught here.
    EXPECT_FALSE(Rig.Act("FrameLeftB")->isChecked());
}

// Refused texts come in two kinds: those that cannot be converted, which show a message, and
// numbers out of range, which are passed over silently. Neither may touch the objects, the undo
// buffer or the modified mark.
TEST(DesignerFormatBars, ABoxTextThatIsNoSizeOrWidthChangesNothing) {
    struct Case {
        const char* Box;
        const char* Text;
        bool Said; // no number: the conversion error is shown
    };
    // The two boxes differ on an empty text: the size box reports it and the width box ignores it.
    // The size must be a whole number, so "12.5" is reported, while 0, -3 and 1639 convert but are
    // out of range. In the width box, "1,2,3" fails on its second separator.
    const Case Cases[] = {
        {"FontSizeCB", "1x", true},      {"FontSizeCB", "", true},      {"FontSizeCB", "0", false},
        {"FontSizeCB", "-3", false},     {"FontSizeCB", "12.5", true},  {"FontSizeCB", "1639", false},
        {"FrameWidthCB", "", false},     {"FrameWidthCB", ".", true},   {"FrameWidthCB", "-1", false},
        {"FrameWidthCB", "1,2,3", true}, {"FrameWidthCB", "abc", true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Box) + " \"" + C.Text + "\"");
        auto Service = std::make_unique<TRecordingDialogs>();
        // Taken before the move, because Service is empty afterwards and the recorded messages are
        // read through this pointer.
        TRecordingDialogs* Answers = Service.get();
        // Declared before the rig, so the recording service is in place while the form is built
        // and until the form is gone.
        const TDialogServiceOverride Dialogs(std::move(Service));
        TFormatRig Rig;
        Rig.Memo->Font()->SetSize(10);
        // A style is set so that its loss would show. An accepted font change takes the object out
        // of its style, and a refused one must not.
        Rig.Memo->SetStyle(QStringLiteral("Title"));
        Rig.Select({Rig.Memo, Rig.Picture});
        const int Snapshots = Rig.Snapshots();
        Rig.Type(C.Box, QLatin1String(C.Text));
        EXPECT_FLOAT_EQ(Rig.Memo->Font()->Size(), 10);
        EXPECT_DOUBLE_EQ(Rig.Memo->Frame()->Width(), 1);
        EXPECT_DOUBLE_EQ(Rig.Picture->Frame()->Width(), 1);
        EXPECT_EQ(Rig.Memo->Style(), "Title") << "not even the style is dropped";
        EXPECT_EQ(Rig.Snapshots(), Snapshots);
        EXPECT_FALSE(Rig.Form->Modified());
        EXPECT_EQ(Answers->Messages.size(), C.Said ? 1 : 0) << Answers->Messages.join(u'|').toStdString();
    }

    // The width box takes digits and one separator.
    TFormatRig Rig;
    // The validator is asked directly, because Type sets the text in code and so never meets it.
    const QValidator* V = Rig.Box("FrameWidthCB")->validator();
    ASSERT_NE(V, nullptr);
    const std::pair<const char*, bool> Typed[] = {{"1,5", true},   {"0.25", true}, {"12", true},
                                                  {"1.5.", false}, {"-1", false},  {"1e3", false},
                                                  {"a", false}};
    for (const auto& [Text, Ok] : Typed) {
        // A fresh string for each text, since validate takes it by reference and may change it.
        QString S = QLatin1String(Text);
        int Pos = 0;
        // Intermediate counts as accepted, because a validator must let a half-typed number stand.
        // Only Invalid makes the box refuse a key, as for the second separator in "1.5.".
        EXPECT_EQ(V->validate(S, Pos) != QValidator::Invalid, Ok) << Text;
    }
}

TEST(DesignerFormatBars, TheBarsShowTheSelectionAndSettingThemAppliesNothing) {
    TFormatRig Rig;
    // The setters work on the object directly and record nothing for undo, so the counts below are
    // not affected by this preparation.
    Rig.Memo->Font()->SetStyle(TFontStyles{fsBold});
    Rig.Memo->Font()->SetSize(14);
    Rig.Memo->SetHAlign(haRight);
    Rig.Memo->Frame()->SetTyp(TvekFrameTypes{ftTop});
    Rig.Memo->Frame()->SetWidth(2);
    // Taken before Select, unlike in the test of the commands, because here the selection itself
    // must be shown to add no snapshot.
    const int Snapshots = Rig.Snapshots();
    Rig.Select({Rig.Memo});
    EXPECT_TRUE(Rig.Act("BoldB")->isChecked());
    EXPECT_FALSE(Rig.Act("ItalicB")->isChecked());
    EXPECT_TRUE(Rig.Act("TextAlignRightB")->isChecked());
    EXPECT_TRUE(Rig.Act("FrameTopB")->isChecked());
    EXPECT_EQ(Rig.Box("FontSizeCB")->currentText(), "14");
    EXPECT_EQ(Rig.Box("FrameWidthCB")->currentText(), "2");
    EXPECT_EQ(Rig.Box("StyleCB")->currentIndex(), 0);
    // The size box shows a whole number, halves going to the even neighbour.
    for (const auto& [Size, Shown] : {std::pair{10.5, "10"}, {11.5, "12"}, {8.4, "8"}, {8.6, "9"}}) {
        // The box shows 10 for 10.5 and 12 for 11.5, so a plain rounding up of halves would fail
        // on the first pair. The object keeps its exact size, since only the display is rounded.
        Rig.Memo->Font()->SetSize(Size);
        Rig.Select({Rig.Memo});
        EXPECT_EQ(Rig.Box("FontSizeCB")->currentText(), QLatin1String(Shown)) << Size;
    }
    // The loop ends at 8.6. The size goes back to 14 because the check of the sample object below
    // expects it.
    Rig.Memo->Font()->SetSize(14);
    Rig.Select({Rig.Memo});
    // Showing the selection in the bars is no command.
    Rig.Select({Rig.Picture});
    Rig.Select({Rig.Memo});
    EXPECT_EQ(Rig.Snapshots(), Snapshots);
    EXPECT_FALSE(Rig.Form->Modified());

    // A click releases the pressed button and takes the state out of the object; the bars follow.
    Rig.Act("BoldB")->trigger();
    EXPECT_FALSE(Rig.Memo->Font()->Style().Contains(fsBold));
    EXPECT_FALSE(Rig.Act("BoldB")->isChecked());
    // The changed text object is the look new ones take.
    EXPECT_FLOAT_EQ(Rig.Form->SampleFormat()->Sample()->Font()->Size(), 14);
    // Neither value was set through the bars. The sample took the whole look of the text object
    // when the bold command changed it.
    EXPECT_EQ(Rig.Form->SampleFormat()->Sample()->HAlign(), haRight);
    Rig.Act("TextAlignLeftB")->trigger();
    EXPECT_TRUE(Rig.Act("TextAlignLeftB")->isChecked());
    EXPECT_FALSE(Rig.Act("TextAlignRightB")->isChecked()) << "one alignment button of the group is pressed";
    Rig.Act("FrameNoB")->trigger();
    EXPECT_EQ(Rig.Memo->Frame()->Typ(), TvekFrameTypes{});
    EXPECT_FALSE(Rig.Act("FrameTopB")->isChecked());
    Rig.Type("FontSizeCB", QStringLiteral("20"));
    EXPECT_EQ(Rig.Box("FontSizeCB")->currentText(), "20");
    // A size in the box that is no size leaves the box's text to be corrected and the object as it was.
    Rig.Type("FontSizeCB", QStringLiteral("1x"));
    EXPECT_FLOAT_EQ(Rig.Memo->Font()->Size(), 20);
    // Four commands counted: bold, left alignment, no frame and size 20. The refused "1x" adds
    // nothing.
    EXPECT_EQ(Rig.Snapshots(), Snapshots + 4);
    // The style box offers "no style" first, then the report's styles.
    ASSERT_EQ(Rig.Box("StyleCB")->count(), 2);
    EXPECT_EQ(Rig.Box("StyleCB")->itemText(0), "No style");
    EXPECT_EQ(Rig.Box("StyleCB")->itemText(1), "Title");
}

TEST(DesignerFormatBars, PagesBandsAndUnknownFontsAsTheOtherObjects) {
    // A report page's frame takes the frame lines; a band has none but the report is changed all the same.
    {
        TFormatRig Rig;
        Rig.Select({Rig.Page});
        Rig.Act("FrameAllB")->trigger();
        // The extra parentheses keep the commas inside the braces from being read as separators of
        // the macro's arguments.
        EXPECT_EQ(Rig.Page->Frame()->Typ(), (TvekFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
        // The button is disabled for a band alone; the command itself still counts the band as changed.
        Rig.Select({Rig.Band});
        EXPECT_FALSE(Rig.Act("FrameAllB")->isEnabled());
        const int Snapshots = Rig.Snapshots();
        // The handler is called directly because triggering a disabled action does nothing.
        Rig.Form->ToolButtonClick(Rig.Act("FrameAllB"));
        EXPECT_EQ(Rig.Snapshots(), Snapshots + 1);
    }
    // A fill colour on a dialog page recolours the surface too.
    {
        TFormatRig Rig;
        // The tab change makes the dialog page the form's current page, which Page() then returns.
        Rig.Form->Tabs()->setCurrentIndex(3);
        auto* Dialog = dynamic_cast<TvekDialogPage*>(Rig.Form->Page());
        ASSERT_NE(Dialog, nullptr);
        Rig.Select({Dialog});
        Rig.Form->FontColorBClick(Rig.Act("FillColorB"));
        const TAlphaColor Green = TAlphaColor(0xFF00FF00u);
        const QPointF At = CellOf(Green);
        Rig.Form->ColorSelector()->Click(At.x(), At.y());
        EXPECT_EQ(Dialog->Color(), Green);
        // The surface keeps a colour of its own, so it is checked apart from the page: setting
        // only the page would leave the old colour on screen.
        EXPECT_EQ(Rig.Form->Workspace()->Color(), Green);
    }
    // A font name the list does not have leaves the font, but the text object leaves its style.
    {
        TFormatRig Rig;
        Rig.Memo->SetStyle(QStringLiteral("Title"));
        // Read after the style was set, because a style brings its own font.
        const QString Font = Rig.Memo->Font()->Name();
        Rig.Select({Rig.Memo});
        const int Snapshots = Rig.Snapshots();
        Rig.Type("FontNameCB", QStringLiteral("No Such Family"));
        EXPECT_EQ(Rig.Memo->Font()->Name(), Font);
        EXPECT_EQ(Rig.Memo->Style(), "");
        // Dropping the style is a change in itself, so the command is recorded although the font
        // stayed the same.
        EXPECT_EQ(Rig.Snapshots(), Snapshots + 1);
    }
    // The colour selector starts from the first selected view's colour of its kind.
    {
        TFormatRig Rig;
        // Frame and font get different colours, so a selector that started from the wrong one
        // would show.
        Rig.Picture->Frame()->SetColor(TAlphaColor(0xFF0000FFu));
        Rig.Picture->Font()->SetColor(TAlphaColor(0xFF008000u));
        // The band comes first but is passed over, and the picture comes before the text object,
        // so its colours are the ones expected.
        Rig.Select({Rig.Band, Rig.Picture, Rig.Memo});
        Rig.Form->FontColorBClick(Rig.Act("FrameColorB"));
        EXPECT_EQ(Rig.Form->ColorSelector()->Color, TAlphaColor(0xFF0000FFu));
        // The selector is still open from the frame colour. Opening it for the font must load the
        // new colour and not keep the earlier one.
        Rig.Form->FontColorBClick(Rig.Act("FontColorB"));
        EXPECT_EQ(Rig.Form->ColorSelector()->Color, TAlphaColor(0xFF008000u));
        Rig.Form->ColorSelector()->hide();
    }
    // Nothing selected that may change: no change is recorded.
    {
        TFormatRig Rig;
        Rig.Select({Rig.Locked});
        const int Snapshots = Rig.Snapshots();
        Rig.Act("BoldB")->trigger();
        // A menu command beside the bold button, so both the general and the text-only path are
        // tried on the locked object.
        Rig.Act("R45MI")->trigger();
        EXPECT_EQ(Rig.Snapshots(), Snapshots);
        EXPECT_EQ(Rig.Locked->Rotation(), 0);
    }
}

TEST(DesignerFormatBars, DotMatrixStylesToggleOnEveryDotMatrixObject) {
    TvekReport Report;
    // Set before the form is created, so the page that the form shows is a dot-matrix one. The
    // cast below checks this, since no page is added here.
    Report.SetDotMatrixReport(true);
    TvekDesignerForm Form(nullptr, &Report);
    Form.FormShow(&Form);
    auto* Page = dynamic_cast<TvekDMPPage*>(Form.Page());
    ASSERT_NE(Page, nullptr);
    auto* Memo = new TvekDMPMemoView(Page);
    Memo->SetName(QStringLiteral("DMPMemo1"));
    auto* Line = new TvekDMPLineView(Page);
    Line->SetName(QStringLiteral("DMPLine1"));
    // The two objects start out different: Wide on the line and not on the text object. The first
    // selected one decides what a click does.
    Line->SetFontStyle(TvekDMPFontStyles{fsxWide});
    // The objects were added after the form had loaded the report, so the pages are loaded again
    // before the selection is made.
    Form.ReloadPages(1);
    Form.SelectedObjects()->Clear();
    Form.SelectedObjects()->Add(Memo);
    Form.SelectedObjects()->Add(Line);
    Form.Workspace()->SelectionChanged();
    const int Snapshots = Form.UndoBuffer()->UndoCount();
    // The marks show the first object: Wide is off there, so a click puts it on for both.
    QAction* Wide = Form.Action(QStringLiteral("WideMI"));
    EXPECT_FALSE(Wide->isChecked());
    // The new state is worked out once and given to both. Toggling each object by itself would
    // have switched Wide off on the line.
    Wide->trigger();
    EXPECT_EQ(Memo->FontStyle(), TvekDMPFontStyles{fsxWide});
    EXPECT_EQ(Line->FontStyle(), TvekDMPFontStyles{fsxWide});
    EXPECT_TRUE(Wide->isChecked());
    Form.Action(QStringLiteral("BoldMI"))->trigger();
    // Bold was added in between, and taking Wide away must leave it, so the styles are changed one
    // by one and not replaced as a set.
    Wide->trigger();
    EXPECT_EQ(Memo->FontStyle(), TvekDMPFontStyles{fsxBold});
    EXPECT_EQ(Line->FontStyle(), TvekDMPFontStyles{fsxBold});
    EXPECT_EQ(Form.UndoBuffer()->UndoCount(), Snapshots + 3);
}

TEST(DesignerFormatBars, TheFontAndHighlightDialogsChangeTheSelectionOnOkOnly) {
    // Opening a modal dialog blocks the caller, so the answer is arranged beforehand. The zero
    // timer fires once the dialog runs its event loop, and Act then works on the open dialog. It
    // must therefore be called before the command that opens it.
    const auto OnModal = [](std::function<void(QWidget*)> Act) {
        // Shared, because both the timer's closure and the caller hold it and the closure runs
        // after this function has returned.
        auto Seen = std::make_shared<bool>(false);
        QTimer::singleShot(0, [Seen, Act] {
            QWidget* W = QApplication::activeModalWidget();
            // With no dialog open, Seen stays false and Act is not run. This is what the last
            // check of the test relies on.
            if (W == nullptr) return;
            *Seen = true;
            Act(W);
        });
        return Seen;
    };
    for (const bool Ok : {true, false}) {
        SCOPED_TRACE(Ok ? "OK" : "Cancel");
        TFormatRig Rig;
        auto* Second = new TvekMemoView(Rig.Band);
        Second->SetName(QStringLiteral("Memo2"));
        Rig.Form->ReloadPages(2);
        // The picture comes first, so the highlight dialog has to pass over it to find its text
        // object. The second text object shows that the result reaches the others too.
        Rig.Select({Rig.Picture, Rig.Memo, Rig.Locked, Second});
        const int Snapshots = Rig.Snapshots();
        const int Updates = Rig.Form->UpdateControlsCount();
        auto Seen = OnModal([Ok](QWidget* W) {
            auto* Dialog = dynamic_cast<TvekFontForm*>(W);
            ASSERT_NE(Dialog, nullptr);
            // Changed under Cancel as well, so that run proves the dialog's font is dropped and
            // not just left unedited.
            Dialog->FontS()->SetSize(30);
            (Ok ? Dialog->OkBtn : Dialog->CancelBtn)->click();
        });
        Rig.Act("FontB")->trigger();
        EXPECT_TRUE(*Seen);
        // Comparing with Ok covers both runs: the size must be 30 after OK and must not be 30
        // after Cancel.
        EXPECT_EQ(Rig.Memo->Font()->Size() == 30, Ok);
        EXPECT_EQ(Rig.Picture->Font()->Size() == 30, Ok);
        EXPECT_NE(Rig.Locked->Font()->Size(), 30);
        EXPECT_EQ(Rig.Snapshots(), Snapshots + (Ok ? 1 : 0));
        EXPECT_EQ(Rig.Form->UpdateControlsCount(), Updates + (Ok ? 1 : 0));

        // The highlight dialog edits the first text object (not the picture) and OK hands the highlight on.
        Seen = OnModal([Ok, &Rig](QWidget* W) {
            auto* Dialog = dynamic_cast<TvekHighlightEditorForm*>(W);
            ASSERT_NE(Dialog, nullptr);
            EXPECT_EQ(Dialog->FMemoView, Rig.Memo);
            Dialog->ConditionE->setText(QStringLiteral("Value > 10"));
            (Ok ? Dialog->OKB : Dialog->CancelB)->click();
        });
        Rig.Act("HighlightB")->trigger();
        EXPECT_TRUE(*Seen);
        EXPECT_EQ(Rig.Memo->Highlight()->Condition() == "Value > 10", Ok);
        EXPECT_EQ(Second->Highlight()->Condition() == "Value > 10", Ok);
        EXPECT_EQ(Rig.Locked->Highlight()->Condition(), "");
        // One snapshot from the font dialog and one from the highlight dialog. Cancelling both
        // leaves the count where it was.
        EXPECT_EQ(Rig.Snapshots(), Snapshots + (Ok ? 2 : 0));
    }
    // Without a text object the highlight button opens nothing and changes nothing.
    TFormatRig Rig;
    // The font dialog's OK is a change even when the only object refuses it.
    Rig.Select({Rig.Locked});
    int Before = Rig.Snapshots();
    auto Locked = OnModal([](QWidget* W) { static_cast<TvekFontForm*>(W)->OkBtn->click(); });
    Rig.Act("FontB")->trigger();
    EXPECT_TRUE(*Locked);
    EXPECT_EQ(Rig.Snapshots(), Before + 1);
    Rig.Select({Rig.Picture});
    const int Snapshots = Rig.Snapshots();
    // Should a dialog open after all, this closes it, so the test fails on its check instead of
    // hanging in the dialog's event loop.
    const auto Seen = OnModal([](QWidget* W) { static_cast<QDialog*>(W)->reject(); });
    Rig.Form->HighlightBClick();
    // Lets the pending timer run now, with no dialog open. Otherwise it could go off in the event
    // loop of a later test.
    QApplication::processEvents();
    EXPECT_FALSE(*Seen);
    EXPECT_EQ(Rig.Snapshots(), Snapshots);
}

TEST(DesignerFormatBars, GridSwitchesFollowTheirButtons) {
    TFormatRig Rig;
    // The starting values are read rather than assumed, so the test holds whatever the defaults
    // are. The form and the workspace each keep these switches, and both must follow.
    const bool Grid = Rig.Form->ShowGrid(), Align = Rig.Form->GridAlign();
    Rig.Act("ShowGridB")->trigger();
    Rig.Act("AlignToGridB")->trigger();
    EXPECT_EQ(Rig.Form->ShowGrid(), !Grid);
    EXPECT_EQ(Rig.Form->GridAlign(), !Align);
    EXPECT_EQ(Rig.Form->Workspace()->ShowGrid(), !Grid);
    EXPECT_EQ(Rig.Form->Workspace()->GridAlign, !Align);
}

TEST(DesignerFormatBarsDisplay, TypedSizesAndAClickedButtonOnTheShownBars) {
    // Window activation, focus and screen grabs are used below, so the test runs only on a real X
    // platform and is skipped elsewhere.
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TFormatRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Rig.Memo->SetText(QStringLiteral("Formatted text"));
    Rig.Memo->SetBounds(20, 20, 240, 40);
    Rig.Memo->Font()->SetSize(10);
    Form.resize(1200, 820);
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    // Being exposed is not enough: the typing below needs the focus, which an inactive window does
    // not give.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form.isActiveWindow(); }, 5000));
    Rig.Select({Rig.Memo});

    // Return in the size box takes the typed size; a text that is no size changes nothing.
    QComboBox* Size = Rig.Box("FontSizeCB");
    // A click into the box, as a user gives it the focus (repeated until the window takes it).
    const auto ClickInto = [](QComboBox* Box) {
        return QTest::qWaitFor(
            [Box] {
                QTest::mouseClick(Box->lineEdit(), Qt::LeftButton);
                // The focus is asked of the combo box, because its line edit passes the focus on
                // to it.
                return Box->hasFocus();
            },
            5000);
    };
    ASSERT_TRUE(ClickInto(Size));
    const int Snapshots = Rig.Snapshots();
    // With everything selected, the typed keys replace the old text instead of being added to it.
    Size->lineEdit()->selectAll();
    QTest::keyClicks(Size->lineEdit(), QStringLiteral("1x"));
    QTest::keyClick(Size->lineEdit(), Qt::Key_Return);
    EXPECT_FLOAT_EQ(Rig.Memo->Font()->Size(), 10);
    EXPECT_EQ(Rig.Snapshots(), Snapshots);
    Size->lineEdit()->selectAll();
    QTest::keyClicks(Size->lineEdit(), QStringLiteral("16"));
    QTest::keyClick(Size->lineEdit(), Qt::Key_Return);
    EXPECT_FLOAT_EQ(Rig.Memo->Font()->Size(), 16);
    EXPECT_EQ(Rig.Snapshots(), Snapshots + 1);
    // An editable combo box adds a text confirmed with Return to its list by default, so the count
    // shows that this is turned off here.
    EXPECT_EQ(Size->count(), 19) << "a typed size does not join the list";
    // The frame-width box takes typed digits and one separator only.
    QComboBox* Width = Rig.Box("FrameWidthCB");
    ASSERT_TRUE(ClickInto(Width));
    Width->lineEdit()->selectAll();
    // The keys go through the validator one at a time: "a" and "x" are refused, and "2,5" is left.
    QTest::keyClicks(Width->lineEdit(), QStringLiteral("2a,5x"));
    EXPECT_EQ(Width->currentText(), "2,5");
    QTest::keyClick(Width->lineEdit(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(Rig.Memo->Frame()->Width(), 2.5);
    // A typed zoom is taken on Return and stays in the box as typed.
    QComboBox* Zoom = Rig.Box("ScaleCB");
    ASSERT_TRUE(ClickInto(Zoom));
    Zoom->lineEdit()->selectAll();
    QTest::keyClicks(Zoom->lineEdit(), QStringLiteral("150.5"));
    QTest::keyClick(Zoom->lineEdit(), Qt::Key_Return);
    // The box works in percent and the form in a factor, so 150.5 becomes 1.505. The text comes
    // back with the percent sign added.
    EXPECT_DOUBLE_EQ(Form.Scale(), 1.505);
    EXPECT_EQ(Zoom->currentText(), "150.5%");

    // Real clicks on the bars' buttons: bold, centred, all frame lines, shadow.
    for (const char* Name : {"BoldB", "TextAlignCenterB", "FrameAllB", "ShadowB"}) {
        QToolBar* Bar = Form.findChild<QToolBar*>(QStringLiteral("TextTB"));
        QWidget* Button = Bar->widgetForAction(Rig.Act(Name));
        // widgetForAction gives null for an action that is not on the bar, so the button is then
        // looked for on the frame bar.
        if (Button == nullptr)
            Button = Form.findChild<QToolBar*>(QStringLiteral("FrameTB"))->widgetForAction(Rig.Act(Name));
        ASSERT_NE(Button, nullptr) << Name;
        // A disabled button would swallow the click, and the failure would show only in the checks
        // after the loop.
        ASSERT_TRUE(Button->isEnabled()) << Name;
        QTest::mouseClick(Button, Qt::LeftButton);
    }
    EXPECT_TRUE(Rig.Memo->Font()->Style().Contains(fsBold));
    EXPECT_EQ(Rig.Memo->HAlign(), haCenter);
    EXPECT_EQ(Rig.Memo->Frame()->Typ(), (TvekFrameTypes{ftLeft, ftRight, ftTop, ftBottom}));
    EXPECT_TRUE(Rig.Memo->Frame()->DropShadow());
    EXPECT_TRUE(Rig.Act("BoldB")->isChecked());
    EXPECT_TRUE(Rig.Act("TextAlignCenterB")->isChecked());
    Form.UpdatePage();
    // Handles the pending paint events, so the picture shows the state after the clicks.
    QApplication::processEvents();
    EXPECT_TRUE(vek_test::SavePicture(Form.grab(), QStringLiteral("designer-format-bars.png")));

    // The colour selector under the fill button, taken from the screen (it is a window of its own).
    Form.FontColorBClick(Rig.Act("FillColorB"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.ColorSelector()));
    QApplication::processEvents();
    // The selector is a top-level window, so its geometry is in screen coordinates. The margin of
    // 60 pixels brings the button above it into the picture.
    const QRect Around = Form.ColorSelector()->geometry().adjusted(-60, -60, 60, 60);
    EXPECT_TRUE(vek_test::SavePicture(QGuiApplication::primaryScreen()->grabWindow(
                                          0, Around.x(), Around.y(), Around.width(), Around.height()),
                                      QStringLiteral("designer-format-colours.png")));
    Form.ColorSelector()->hide();
    // The commands above marked the report as changed. The mark is cleared before the form is
    // destroyed.
    Form.SetModified(false);
}

// Real X clicks: the fill-colour button opens the colour pop-up under it, a click on the red cell colours
// the selected text object and closes the pop-up; the frame-style button's pop-up takes the dotted row.
// Pictures of both pop-ups with the pointer's hover frame are saved.
TEST(DesignerFormatBarsDisplay, ClickedColourAndLineStylePopUpsChangeTheSelection) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TFormatRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.resize(1200, 820);
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form.isActiveWindow(); }, 5000));
    Rig.Select({Rig.Memo});
    QToolBar* FrameTB = Form.findChild<QToolBar*>(QStringLiteral("FrameTB"));
    const auto Click = [](QPoint At) {
        // The pointer goes first to a spot 3 pixels to the left, so it moves even if it already
        // rests on the target. Then the left button is clicked. The coordinates are those of the
        // screen.
        vek_test::Xdo({QStringLiteral("mousemove"), QString::number(At.x() - 3), QString::number(At.y()),
                       QStringLiteral("mousemove"), QString::number(At.x()), QString::number(At.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
    };
    const auto Picture = [](QWidget* Popup, const QString& Name) {
        // Grabbed from the screen with a margin, so the surroundings of the pop-up are in the
        // picture as well.
        const QRect Around = Popup->geometry().adjusted(-40, -40, 40, 40);
        return vek_test::SavePicture(QGuiApplication::primaryScreen()->grabWindow(
                                         0, Around.x(), Around.y(), Around.width(), Around.height()),
                                     Name);
    };

    QWidget* Fill = FrameTB->widgetForAction(Rig.Act("FillColorB"));
    ASSERT_NE(Fill, nullptr);
    Click(Fill->mapToGlobal(Fill->rect().center()));
    // The click comes back through the X server as an ordinary event, some time after the call, so
    // the test waits for the pop-up instead of checking at once.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Form.ColorSelector() != nullptr && Form.ColorSelector()->isVisible(); }, 5000));
    TvekColorSelector* Colours = Form.ColorSelector();
    // The top left corner of the pop-up must meet the bottom left corner of the button.
    EXPECT_EQ(Colours->pos(), Fill->mapToGlobal(QPoint(0, Fill->height())));
    EXPECT_EQ(Colours->size(), QSize(155, 143));
    const QPointF Red = CellOf(TAlphaColor(0xFFFF0000u));
    const QPoint RedAt = Colours->mapToGlobal(Red.toPoint());
    vek_test::Xdo({QStringLiteral("mousemove"), QString::number(RedAt.x()), QString::number(RedAt.y())});
    // Gives the pointer's move time to arrive and the hover frame time to be drawn before the
    // picture is taken.
    QTest::qWait(100);
    QApplication::processEvents();
    EXPECT_TRUE(Picture(Colours, QStringLiteral("designer-colour-popup-hover.png")));
    // Counted with the pop-up already open, so the one snapshot expected comes from the picked
    // colour alone.
    const int Snapshots = Rig.Snapshots();
    Click(RedAt);
    // The pop-up closing is the sign that the click has been handled, so the object is checked
    // only after that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Colours->isVisible(); }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(Rig.Memo->Color(), TAlphaColor(0xFFFF0000u));
    EXPECT_EQ(Rig.Snapshots(), Snapshots + 1);

    QWidget* Style = FrameTB->widgetForAction(Rig.Act("FrameStyleB"));
    ASSERT_NE(Style, nullptr);
    Click(Style->mapToGlobal(Style->rect().center()));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Form.LineSelector() != nullptr && Form.LineSelector()->isVisible(); }, 5000));
    TvekLineSelector* Lines = Form.LineSelector();
    EXPECT_EQ(Lines->size(), QSize(98, 106));
    // The third row (16 pixels each from y = 5): the dotted line.
    const QPoint DotAt = Lines->mapToGlobal(QPoint(40, 5 + 16 * 2 + 8));
    // The pointer only rests on the row at first, for the hover picture. The click that chooses
    // the line style follows after it.
    vek_test::Xdo({QStringLiteral("mousemove"), QString::number(DotAt.x()), QString::number(DotAt.y())});
    QTest::qWait(100);
    QApplication::processEvents();
    EXPECT_TRUE(Picture(Lines, QStringLiteral("designer-line-popup-hover.png")));
    Click(DotAt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Lines->isVisible(); }, 5000));
    QApplication::processEvents();
    EXPECT_EQ(Rig.Memo->Frame()->Style(), fsDot);
    Form.SetModified(false);
}
