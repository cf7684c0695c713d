// Drawing, forms and controls as scripts use them: compiled Pascal programs over the report core's
// binding modules, offscreen.

#include "core/bindings/tl_iformsrtti.h"

#include "core/platform/AlphaColors.h"
#include "core/platform/vekQtDialogs.h"
#include "rtl/Bitmap.h"
#include "tests/core/bindings/BindingsScriptRun.h"
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <gtest/gtest.h>

using namespace vekora;

namespace scriptbindings_test {

using tl_bindings_test::RunBindingsScript;

// Compiles and runs short Pascal programs, then checks from C++ what they left behind: script
// variables, bitmap pixels and Qt widgets. RunBindingsScript fills a TtlScript and returns an
// empty string on success, otherwise the error text; results are then read from the same TtlScript
// with GetVariables, so it must live until the last check. A variable that holds an object carries
// a handle, which tlObjectOf turns into the C++ object, throwing EInvalidPointer once that object
// is gone. A bitmap, form or control that a program leaves unfreed outlives the run, so a test can
// inspect it and then deletes it.
QRgb PixelOf(const Variant& BitmapHandle, int X, int Y) {
    auto* B = static_cast<TBitmap*>(tlObjectOf(BitmapHandle));
    return B->Image().pixel(X, Y);
}

} // namespace scriptbindings_test

using namespace scriptbindings_test;

// A red FillRect lands on the bitmap (inside the scene and, opened for the call, outside one); the
// canvas measures as the bitmap; MeasureText writes into the wrapper the script passed.
TEST(ScriptGraphics, FillRectAndTextOnABitmapCanvas) {
    TtlScript S;
    // The red rectangle spans 20 to 80 both ways and is painted between BeginScene and EndScene;
    // the blue one spans 0 to 10 and is painted with no scene open. R serves for both, since
    // changing it later does not touch pixels already painted. M goes into MeasureText as a 1000
    // by 1000 area and holds the measured text afterwards.
    ASSERT_EQ(RunBindingsScript(
                  S, {"var B: TBitmap; R, M: TtlRectF; w, h: Integer; mw: Single;", "begin",
                      "  B := TBitmap.Create(100, 100);", "  R := TtlRectF.Create;",
                      "  R.Left := 20; R.Top := 20; R.Right := 80; R.Bottom := 80;",
                      "  B.Canvas.Fill.Color := claRed;", "  if B.Canvas.BeginScene then begin",
                      "    B.Canvas.FillRect(R, 0, 0, 15, 1, ctRound);", "    B.Canvas.EndScene;", "  end;",
                      "  R.Left := 0; R.Top := 0; R.Right := 10; R.Bottom := 10;",
                      "  B.Canvas.Fill.Color := claBlue;", "  B.Canvas.FillRect(R, 0, 0, 0, 1, ctRound);",
                      "  w := B.Canvas.Width; h := B.Canvas.Height;", "  M := TtlRectF.Create;",
                      "  M.Right := 1000; M.Bottom := 1000;",
                      "  B.Canvas.MeasureText(M, 'Hello', False, 0, 1, 1);", "  mw := M.Right;", "end."}),
              std::string());
    // The program does not free B, so its handle still leads to a live bitmap here.
    const Variant B = S.GetVariables("B");
    EXPECT_EQ(PixelOf(B, 50, 50), qRgba(255, 0, 0, 255));
    EXPECT_EQ(PixelOf(B, 5, 5), qRgba(0, 0, 255, 255));
    // The point (90, 90) lies outside both rectangles. Just its alpha is compared, because the
    // colour part of a fully transparent pixel means nothing.
    EXPECT_EQ(qAlpha(PixelOf(B, 90, 90)), 0);
    EXPECT_EQ(S.GetVariables("w").ToInt(), 100);
    EXPECT_EQ(S.GetVariables("h").ToInt(), 100);
    // The width depends on the fonts of the machine, so it is held to a range. Staying under 200
    // shows that the 1000 passed in was replaced, and being over 10 shows that the text was really
    // measured.
    const double MeasuredWidth = S.GetVariables("mw").ToDouble();
    EXPECT_GT(MeasuredWidth, 10);
    EXPECT_LT(MeasuredWidth, 200);
    // Deleted after the last pixel is read, since PixelOf goes through the same handle.
    delete tlObjectOf(B);
}

// FillPolygon takes exactly the points of the array; bad arguments are script errors, never crashes.
TEST(ScriptGraphics, PolygonsAndBadArguments) {
    TtlScript S;
    // P[0] is left as created, at the origin, so the three points are (0, 0), (40, 0) and (0, 40):
    // the upper left half of the bitmap, cut along its diagonal.
    ASSERT_EQ(RunBindingsScript(S, {"var B: TBitmap; P: array[0..2] of TtlPointF; i: Integer;", "begin",
                                    "  B := TBitmap.Create(40, 40);",
                                    "  for i := 0 to 2 do P[i] := TtlPointF.Create;",
                                    "  P[1].pX := 40; P[2].pY := 40;", "  B.Canvas.Fill.Color := claLime;",
                                    "  B.Canvas.FillPolygon(P, 1);", "end."}),
              std::string());
    const Variant B = S.GetVariables("B");
    // A point is inside the triangle while X + Y stays below 40: 5 + 5 = 10 is painted, 35 + 35 =
    // 70 is not.
    EXPECT_EQ(PixelOf(B, 5, 5), qRgba(0, 255, 0, 255));
    EXPECT_EQ(qAlpha(PixelOf(B, 35, 35)), 0);
    delete tlObjectOf(B);

    // Each statement is paired with the error class its message must begin with. Nil objects and
    // numbers out of range are conversion errors; the last statement uses a variable whose object
    // has just been freed, which is a different error because the handle is not nil but no longer
    // known.
    const std::pair<const char*, const char*> Bad[] = {
        {"B.Canvas.FillRect(nil, 0, 0, 15, 1, ctRound);", "EConvertError"},
        {"B.Canvas.FillRect(R, 0, 0, 16, 1, ctRound);", "EConvertError"},
        {"B.Canvas.FillText(R, 'x', False, 1, 0, 7, 0);", "EConvertError"},
        {"B.Canvas.LoadFontFromStream(nil);", "EConvertError"},
        {"B.Free; B.Canvas.Clear(claRed);", "EInvalidPointer"}};
    // Each statement gets a script of its own, so an error in one run cannot colour the next. B
    // and R are real objects in the program, which leaves the statement under test as the one
    // thing that can fail.
    for (const auto& [Line, Error] : Bad) {
        TtlScript S2;
        const std::string Result = RunBindingsScript(
            S2, {"var B: TBitmap; R: TtlRectF;", "begin",
                 "  B := TBitmap.Create(10, 10); R := TtlRectF.Create;", QString::fromLatin1(Line), "end."});
        // With a start position of 0, rfind can match at the beginning of the text and nowhere
        // else, so this is a prefix test. The wording after the class name is free to change.
        EXPECT_EQ(Result.rfind(Error, 0), 0u) << Line << ": " << Result;
    }
}

// A button's OnClick sets the form's modal result, which ends ShowModal with 1.
TEST(ScriptForms, ButtonClickEndsShowModalWithItsResult) {
    // The service that shows real windows must be in place before the program reaches ShowModal.
    // Without it, as the next test shows, the form is cancelled at once and there would be no
    // button to click.
    TDialogServiceOverride Windows{std::make_unique<TQtDialogService>()};
    // Queued before the program starts, because ShowModal does not return until the form is
    // answered. A timer of 0 ms fires when an event loop next runs, which here is the one that
    // serves the modal form, so the callback finds that form open.
    QTimer::singleShot(0, [] {
        QWidget* Modal = QApplication::activeModalWidget();
        // ASSERT_NE returns from the function it stands in, which here is the callback and not the
        // test; it is allowed because the lambda returns void.
        ASSERT_NE(Modal, nullptr);
        auto* Button = Modal->findChild<QPushButton*>();
        ASSERT_NE(Button, nullptr);
        EXPECT_EQ(Button->text(), "OK");
        Button->click();
    });
    TtlScript S;
    // OnClick is given the name of a script procedure as a string. OkClick reaches the form
    // through the global F, so F is assigned before the handler can run. B has F as its owner and
    // is not freed separately, and r is a plain integer that can still be read after F.Free.
    ASSERT_EQ(RunBindingsScript(
                  S, {"var F: TForm; B: TButton; r: Integer;", "procedure OkClick(Sender: TObject);", "begin",
                      "  F.ModalResult := mrOk;", "end;", "begin", "  F := TForm.CreateNew(nil);",
                      "  F.Caption := 'Ask';", "  B := TButton.Create(F);", "  B.Parent := F;",
                      "  B.Text := 'OK';", "  B.SetBounds(10, 10, 80, 25);", "  B.OnClick := 'OkClick';",
                      "  r := F.ShowModal;", "  F.Free;", "end."}),
              std::string());
    EXPECT_EQ(S.GetVariables("r").ToInt(), 1);
}

// Without windows nobody can answer a form: ShowModal returns at once, cancelled, like a message box.
TEST(ScriptForms, ShowModalWithoutWindowsIsCancelled) {
    TtlScript S;
    ASSERT_EQ(RunBindingsScript(S, {"var F: TForm; r: Integer;", "begin", "  F := TForm.CreateNew(nil);",
                                    "  r := F.ShowModal;", "  F.Free;", "end."}),
              std::string());
    // The program never sets ModalResult, so mrCancel can come from ShowModal alone.
    EXPECT_EQ(S.GetVariables("r").ToInt(), int(mrCancel));
}

// Wrappers a member returns are new each time and freed with the script.
TEST(ScriptForms, ReturnedWrappersAreFreedWithTheScript) {
    // Counted before the script exists, so that whatever earlier tests left behind does not enter
    // the comparison at the end.
    const int Before = TObjectHandles::Instance().Count();
    // Declared outside the block so that the handles outlive the script. A handle is a value and
    // does not keep its wrapper alive, which is what the last checks rely on.
    Variant First, Second;
    {
        TtlScript S;
        // The variable same is true when the two rectangles have equal sides and yet A <> B, which
        // means two calls gave two separate objects. F is freed inside the program while A and B
        // are read afterwards: the wrappers do not depend on the form that returned them.
        ASSERT_EQ(
            RunBindingsScript(S, {"var F: TForm; A, B: TtlRectF; same: Boolean;", "begin",
                                  "  F := TForm.CreateNew(nil);", "  F.SetBounds(0, 0, 200, 120);",
                                  "  A := F.ClientRect; B := F.ClientRect;",
                                  "  same := (A.Right = B.Right) and (A.Bottom = B.Bottom) and (A <> B);",
                                  "  F.Free;", "end."}),
            std::string());
        EXPECT_TRUE(S.GetVariables("same").ToBool());
        // Copied out while S still exists, because its variables go away with it at the end of the
        // block.
        First = S.GetVariables("A");
        Second = S.GetVariables("B");
        // The rectangle starts at (0, 0) and takes its size, 200 by 120, from the SetBounds call.
        EXPECT_EQ(static_cast<TtlRectF*>(tlObjectOf(First))->GetRect(), QRectF(0, 0, 200, 120));
    }
    // S has been destroyed by now. Looking up a handle whose object is gone throws, so a stale
    // handle cannot turn into a dangling pointer.
    EXPECT_THROW(tlObjectOf(First), EInvalidPointer);
    EXPECT_THROW(tlObjectOf(Second), EInvalidPointer);
    EXPECT_LE(TObjectHandles::Instance().Count(), Before + 2); // the script's own handles only
}

// Edits, check boxes, list and combo boxes reach their widgets; bad arguments are script errors.
TEST(ScriptForms, ControlsReadAndWriteTheirWidgets) {
    TtlScript S;
    // What the controls answer is copied into t, ch, n and ki before F.Free, since the controls
    // belong to F and cannot be asked after it. Just the edit gets a Parent; the others answer
    // with an owner alone.
    ASSERT_EQ(
        RunBindingsScript(
            S, {"var F: TForm; E: TEdit; C: TCheckBox; L: TListBox; K: TComboBox;",
                "  t: String; n, ki: Integer; ch: Boolean;", "begin", "  F := TForm.CreateNew(nil);",
                "  E := TEdit.Create(F); E.Parent := F; E.Text := 'abc'; E.MaxLength := 5;",
                "  E.SelectAll; t := E.SelText;", "  C := TCheckBox.Create(F); C.IsChecked := True;",
                "  ch := C.IsChecked;", "  L := TListBox.Create(F); L.Items.Add('one'); L.Items.Add('two');",
                "  L.ItemIndex := 1; n := L.Count * 10 + L.ItemIndex;",
                "  K := TComboBox.Create(F); K.Items.Text := 'a'#13#10'b'#13#10'c';",
                "  K.ItemIndex := 2; ki := K.ItemIndex + K.Count * 10;", "  F.Free;", "end."}),
        std::string());
    EXPECT_EQ(S.GetVariables("t").ToString(), "abc");
    EXPECT_TRUE(S.GetVariables("ch").ToBool());
    // Count and index are packed into one number: 2 items * 10 + index 1 = 21.
    EXPECT_EQ(S.GetVariables("n").ToInt(), 21);
    // The text with two line breaks became three items, so 3 * 10 + index 2 = 32.
    EXPECT_EQ(S.GetVariables("ki").ToInt(), 32);

    // The list is empty, so index 5 does not exist; the other two calls pass nil where an object
    // is needed. Any error text will do here, the class of the error is not compared.
    for (const char* Line : {"L.ItemIndex := 5;", "L.Exchange(nil, nil);", "L.PaintTo(nil, nil, nil);"}) {
        TtlScript S2;
        // The finally part frees the list box when the statement fails, and the error still leaves
        // the program because finally does not swallow it.
        const std::string Result =
            RunBindingsScript(S2, {"var L: TListBox;", "begin", "  L := TListBox.Create(nil);", "  try",
                                   QString::fromLatin1(Line), "  finally L.Free; end;", "end."});
        EXPECT_FALSE(Result.empty()) << Line;
    }
}

// The tracking, switching and check events reach their handlers from the controls' own signals: a
// track moved by the user, a switch flipped, an expander's check box clicked.
TEST(ScriptForms, TrackSwitchAndExpanderEventsFire) {
    TtlScript S;
    // The main program just builds the form and names the handlers; they run later, from the
    // signals raised below, so S and F must both stay alive after the run. All three handlers
    // append to the same global log, which therefore records how often and in which order they
    // were called.
    ASSERT_EQ(RunBindingsScript(S, {"var F: TForm; T: TTrackBar; W: TSwitch; X: TExpander; log: String;",
                                    "procedure Tracked(Sender: TObject);",
                                    "begin",
                                    "  log := log + 't' + IntToStr(Round(T.Value));",
                                    "end;",
                                    "procedure Switched(Sender: TObject);",
                                    "begin",
                                    "  log := log + 's';",
                                    "end;",
                                    "procedure Checked(Sender: TObject);",
                                    "begin",
                                    "  if X.IsChecked then log := log + 'x1' else log := log + 'x0';",
                                    "end;",
                                    "begin",
                                    "  F := TForm.CreateNew(nil);",
                                    "  T := TTrackBar.Create(F); T.Parent := F;",
                                    "  T.Max := 10; T.OnTracking := 'Tracked';",
                                    "  W := TSwitch.Create(F); W.Parent := F;",
                                    "  W.OnSwitch := 'Switched';",
                                    "  X := TExpander.Create(F); X.Parent := F;",
                                    "  X.ShowCheck := True; X.OnCheckChange := 'Checked';",
                                    "end."}),
              std::string());
    // A dynamic_cast gives null for an object of another class, and the assertion then stops the
    // test before the pointer is used.
    auto* Form = dynamic_cast<TComponent*>(tlObjectOf(S.GetVariables("F")));
    ASSERT_NE(Form, nullptr);
    // Uses EXPECT_NE because ASSERT_NE cannot stand in a lambda that returns a value. On a wrong
    // object it returns null and leaves it to the caller to stop.
    auto Widget = [&](const char* Var) {
        auto* C = dynamic_cast<TtlControl*>(tlObjectOf(S.GetVariables(Var)));
        EXPECT_NE(C, nullptr) << Var;
        return C != nullptr ? C->Widget() : nullptr;
    };
    // The track bar and the switch are both built on a slider, the expander on a group box. A
    // qobject_cast of null gives null, so one assertion after the three casts covers a missing
    // control as well as a widget of another type.
    auto* Track = qobject_cast<QSlider*>(Widget("T"));
    auto* Switch = qobject_cast<QSlider*>(Widget("W"));
    auto* Box = qobject_cast<QGroupBox*>(Widget("X"));
    ASSERT_TRUE(Track && Switch && Box);
    // triggerAction moves the slider the way a key press or a click does, which setValue would
    // not. Two single steps take the value from 0 to 1 and then to 2, and the handler logs each
    // position.
    Track->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    Track->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The switch goes from its off end to its on end in one action, which counts as one flip.
    Switch->triggerAction(QAbstractSlider::SliderToMaximum);
    // ShowCheck is what makes the group box checkable. Qt turns a box checked when it becomes
    // checkable, so clearing it below is a real change and raises the signal.
    ASSERT_TRUE(Box->isCheckable());
    Box->setChecked(false);
    // Read in order: the track at 1, the track at 2, the switch, and the expander seen as already
    // unchecked from inside its handler. A handler called twice, or not at all, would change the
    // string.
    EXPECT_EQ(S.GetVariables("log").ToString().toStdString(), "t1t2sx0");
    // The track bar, switch and expander were created with the form as owner and go with it, so
    // they are not deleted one by one.
    delete Form;
}

// Every class, enumeration and constant the modules name is there, with the values scripts rely on.
TEST(ScriptBindingsRegistry, ClassesEnumerationsAndConstants) {
    TtlScript S;
    // An empty program is enough: the lookups below need the registered names in S, not anything a
    // program does.
    ASSERT_EQ(RunBindingsScript(S, {"begin", "end."}), std::string());
    // Missing names are reported with EXPECT_NE, so one run lists them all instead of stopping at
    // the first.
    for (const char* Name : {"TFont",
                             "TGradientPoint",
                             "TGradientPoints",
                             "TGradient",
                             "TBrushBitmap",
                             "TBrushResource",
                             "TLineMetricInfo",
                             "TBrush",
                             "TStrokeBrush",
                             "TCanvasSaveState",
                             "TCanvas",
                             "TBitmap",
                             "TSpline",
                             "TBounds",
                             "TTransform",
                             "TPathData",
                             "TtlMatrix",
                             "TControl",
                             "TStyledControl",
                             "TTextControl",
                             "TPanel",
                             "TCalloutPanel",
                             "TLabel",
                             "TCustomButton",
                             "TButton",
                             "TSpeedButton",
                             "TGroupBox",
                             "TStatusBar",
                             "TToolBar",
                             "TSizeGrip",
                             "TSplitter",
                             "TProgressBar",
                             "TThumb",
                             "TTrack",
                             "TTrackBar",
                             "TBitmapTrackBar",
                             "TSmallScrollBar",
                             "TAniIndicator",
                             "TExpanderButton",
                             "TPathLabel",
                             "TEdit",
                             "TListBox",
                             "TForm",
                             "TDataModule",
                             "TCheckBox",
                             "TRadioButton",
                             "TCustomTrack",
                             "TSwitch",
                             "TScrollBar",
                             "TArcDial",
                             "TImageControl",
                             "TExpander",
                             "TCustomEdit",
                             "TMemo",
                             "TListBoxItem",
                             "TCustomListBox",
                             "TCustomComboBox",
                             "TComboBox",
                             "TCommonCustomForm",
                             "TCustomForm",
                             "TApplication"})
        EXPECT_NE(S.FindClass(QLatin1String(Name)), nullptr) << Name;
    // Types are looked up with Find, not FindClass, and the variable Application is found the same
    // way. This loop checks presence; values come next.
    for (const char* Type : {"TAlignment",         "TLeftRight",     "TVerticalAlignment",
                             "TCorners",           "TSides",         "TFillTextFlags",
                             "TFontStyles",        "TFontPitch",     "TFontQuality",
                             "TGradientStyle",     "TWrapMode",      "TCornerType",
                             "TAlignLayout",       "TPathPointKind", "TStrokeCap",
                             "TStrokeJoin",        "TStrokeDash",    "TBrushKind",
                             "TFormBorderStyle",   "TBorderStyle",   "TShiftState",
                             "TAniIndicatorStyle", "TAlign",         "TMouseButton",
                             "TAnchors",           "TBevelCut",      "TTextLayout",
                             "TEditCharCase",      "TScrollStyle",   "TComboBoxStyle",
                             "TCheckBoxState",     "TListBoxStyle",  "TWindowState",
                             "TFormStyle",         "TBorderIcons",   "TFormPosition",
                             "TCloseAction",       "Application"})
        EXPECT_NE(S.Find(QLatin1String(Type)), nullptr) << Type;

    // Numbers need not be unique: crSize and crSizeAll both give -22, and alMostTop and alClient
    // are both 5. Nor is each one a position in a list: ssCommand is 512, which is 1 shl 9.
    // Scripts may hold such numbers as plain integers, so changing one changes what existing
    // scripts mean.
    const std::pair<const char*, int> Values[] = {{"taCenter", 2},
                                                  {"taVerticalCenter", 2},
                                                  {"crBottomRight", 3},
                                                  {"sdRight", 3},
                                                  {"ftRightToLeft", 0},
                                                  {"fsStrikeout", 8},
                                                  {"fqClearTypeNatural", 6},
                                                  {"alMostTop", 5},
                                                  {"alFitRight", 19},
                                                  {"alClient", 5},
                                                  {"alBottom", 2},
                                                  {"sdCustom", 5},
                                                  {"bkGrab", 5},
                                                  {"mrOk", 1},
                                                  {"mrYesToAll", 14},
                                                  {"crSize", -22},
                                                  {"crSizeAll", -22},
                                                  {"crSizeNESW", -6},
                                                  {"crHandPoint", -21},
                                                  {"bsSizeToolWin", 4},
                                                  {"VK_RBUTTON", 2},
                                                  {"VKRETURN", 13},
                                                  {"VKNUMPAD9", 105},
                                                  {"VKF12", 123},
                                                  {"VKSCROLL", 145},
                                                  {"ssCommand", 512},
                                                  {"akBottom", 8},
                                                  {"biHelp", 8},
                                                  {"poDesktopCenter", 5},
                                                  {"caMinimize", 3},
                                                  {"csOwnerDrawVariable", 4}};
    for (const auto& [Name, Value] : Values) {
        // Presence is asserted before the value is read, so a missing name is not reported as a
        // wrong number.
        TtlCustomVariable* V = S.Find(QLatin1String(Name));
        ASSERT_NE(V, nullptr) << Name;
        EXPECT_EQ(S.GetVariables(QLatin1String(Name)).ToInt(), Value) << Name;
    }
    // The underscore is part of VK_RBUTTON but not of VKRETURN; the spelling VK_RETURN must stay
    // unknown.
    EXPECT_EQ(S.Find("VK_RETURN"), nullptr);

    // The list of named colours drives the loop, so a colour added there is expected in scripts
    // too, under its name with cla in front.
    for (const TvekNamedColor& C : vekNamedColors())
        EXPECT_EQ(S.GetVariables("cla" + C.Name).ToInt(), int(C.Color)) << C.Name.toStdString();
    // Alpha FF sets the top bit, so as a signed 32-bit integer red is negative: 0xFFFF0000 becomes
    // -65536. Both sides go through int for that reason.
    EXPECT_EQ(S.GetVariables("claRed").ToInt(), int(0xFFFF0000u));
}

// TMemo and TCustomListBox stand under TScrollBox in the class tree, which stands under TFmxObject:
// their own members and published properties are there, and what every object has (made, placed,
// freed), but what is registered on TControl and TStyledControl is not (a TEdit, under TStyledControl,
// has it).
TEST(ScriptBindingsRegistry, MemoAndListBoxStandUnderTheScrollBox) {
    TtlScript S;
    ASSERT_EQ(RunBindingsScript(S, {"begin", "end."}), std::string());
    // Both lists are looked up with Class->Find, which sees inherited members too: a name in
    // HasNot therefore must be absent from the class and from all its ancestors.
    struct TCase {
        const char* Class;
        const char* Ancestor;
        std::vector<const char*> Has, HasNot;
    };
    // The TEdit row is the counterpart of the others: it finds SetFocus, StyleLookup and OnClick,
    // which proves that these names exist and that their absence elsewhere is not a matter of
    // spelling.
    const TCase Cases[] = {
        {"TMemo",
         "TScrollBox",
         {"SelStart", "SelText", "GoToTextEnd", "OnChangeTracking", "Lines", "Create"},
         {"SetFocus", "OnMouseDown", "StyleLookup", "ApplyStyleLookup", "TabOrder"}},
        {"TCustomListBox",
         "TScrollBox",
         {"ItemIndex", "ListItems", "ItemByIndex", "Create"},
         {"SetFocus", "OnClick", "StyleLookup", "BoundsRect"}},
        {"TListBox", "TCustomListBox", {"ItemIndex", "Exchange"}, {"SetFocus", "ApplyStyleLookup"}},
        {"TScrollBox", "TFmxObject", {"Parent", "Create"}, {"SetFocus", "StyleLookup", "OnClick"}},
        {"TEdit", "TCustomEdit", {"SelStart", "SetFocus", "StyleLookup", "OnClick"}, {}}};
    for (const TCase& C : Cases) {
        // The checks below print just the member name; the trace adds the class to each failure.
        SCOPED_TRACE(C.Class);
        TtlClassVariable* Class = S.FindClass(QLatin1String(C.Class));
        ASSERT_NE(Class, nullptr);
        EXPECT_EQ(Class->Ancestor(), QLatin1String(C.Ancestor));
        for (const char* Name : C.Has) EXPECT_NE(Class->Find(QLatin1String(Name)), nullptr) << Name;
        for (const char* Name : C.HasNot) EXPECT_EQ(Class->Find(QLatin1String(Name)), nullptr) << Name;
    }
    // A script meets the same: a memo's text and selection work, TControl's SetFocus does not compile.
    TtlScript Memo;
    EXPECT_EQ(
        RunBindingsScript(Memo, {"var M: TMemo; n: Integer;", "begin", "  M := TMemo.Create(nil);",
                                 "  M.Text := 'abc'; M.SelectAll; n := M.SelLength;", "  M.Free;", "end."}),
        std::string());
    // SelectAll covers the three characters of 'abc', with the memo on no form at all.
    EXPECT_EQ(Memo.GetVariables("n").ToInt(), 3);
    TtlScript Focus;
    // The program is rejected while compiling, so none of it runs and no memo is left to free.
    EXPECT_NE(RunBindingsScript(Focus, {"var M: TMemo;", "begin", "  M := TMemo.Create(nil);",
                                        "  M.SetFocus;", "  M.Free;", "end."}),
              std::string());
}

// A script error inside an event handler is reported, and never reaches the widget's signal; the
// handler's work before the error stays done.
TEST(ScriptForms, AnErrorInAnEventHandlerStaysInsideTheHandler) {
    TtlScript S;
    // The handler counts before it divides by zero, so n tells how often it was entered even
    // though each call ends in an error. B is left alive for the clicks made from C++.
    ASSERT_EQ(RunBindingsScript(S, {"var B: TButton; n: Integer;", "procedure Boom(Sender: TObject);",
                                    "begin", "  n := n + 1;", "  n := n div 0;", "end;", "begin",
                                    "  B := TButton.Create(nil);", "  B.OnClick := 'Boom';", "end."}),
              std::string());
    auto* Button = static_cast<TtlControl*>(tlObjectOf(S.GetVariables("B")));
    auto* Widget = qobject_cast<QPushButton*>(Button->Widget());
    ASSERT_NE(Widget, nullptr);
    // Qt does not support exceptions thrown through signal delivery, so the error has to be caught
    // before it gets back to click().
    EXPECT_NO_THROW(Widget->click());
    // The second click shows that the handler is still connected and the script still usable after
    // the first error.
    EXPECT_NO_THROW(Widget->click());
    // Each of the two clicks added 1 before it failed.
    EXPECT_EQ(S.GetVariables("n").ToInt(), 2);
    // The button was created without an owner and the program does not free it.
    delete Button;
}
