// The dialog controls: every property through a template, the values that stay fixed, the widgets'
// changes, clicks and keys reaching the report's script (also typed and clicked on a real display), and
// buttons closing their page.

#include "core/objects/vekDialogControls.h"
#include "core/platform/vekFMXControls.h"
#include "core/report/vekReport.h"
#include "objects/vekDCtrl.h"
#include "objects/vekObjectsRegister.h"
#include "rtl/DateUtils.h"
#include "rtl/TypInfo.h"
#include "script/runtime/tl_iinterpreter.h"
#include "tests/support/Pictures.h"
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vekora;

namespace dialog_controls_test {

// A report with one dialog page.
struct TDialogReport {
    // The object classes are registered before the report is made, since creating controls and
    // reading templates both depend on them. Each fixture calls the registration again, so it has
    // to bear repeated calls within one run.
    TDialogReport() {
        vekRegisterObjects();
        Report = std::make_unique<TvekReport>();
        Report->EngineOptions()->NewSilentMode = simSilent;
        Page = new TvekDialogPage(Report.get());
        Page->SetName(QStringLiteral("DialogPage1"));
        Page->SetBounds(0, 0, 400, 300);
    }
    // Creates a control with the report as its owner and puts it on the page. The parent matters
    // beyond layout: Compile walks Page->Objects() to find what the script may name, so a control
    // must be added before Compile is called.
    template <class T> T* Add(const QString& Name) {
        auto* C = new T(Report.get());
        C->SetParent(Page);
        C->SetName(Name);
        return C;
    }
    // Saves the report as a template and reads it into a new report.
    std::unique_ptr<TvekReport> Reloaded() {
        // The stream is rewound twice: once to copy the saved text into Xml, and again because
        // that copy moved the position to the end, from where LoadFromStream would find nothing.
        // The original report stays as it was, so a test can compare the two, or drop the result
        // and look only at Xml.
        TMemoryStream Stream;
        Report->SaveToStream(&Stream);
        Stream.SetPosition(0);
        Xml = QString::fromUtf8(Stream.ReadRemaining());
        Stream.SetPosition(0);
        auto Loaded = std::make_unique<TvekReport>();
        Loaded->LoadFromStream(&Stream);
        return Loaded;
    }
    // Registers the page and its controls under their names before compiling, so that script text
    // such as ListBox1.ItemIndex can resolve. The main block is not executed here; a test that
    // needs it calls Execute itself. The ASSERT leaves only this function, so after a failed
    // compile the calling test still goes on.
    void Compile(const QStringList& Lines) {
        TtlScript* S = Report->Script();
        S->AddObject(Page->Name(), Page);
        for (TvekComponent* C : Page->Objects()) S->AddObject(C->Name(), C);
        S->SetSyntaxType(QStringLiteral("PascalScript"));
        S->SetLines(Lines);
        ASSERT_TRUE(S->Compile()) << S->ErrorMsg().toStdString();
    }
    // Reads the script's global variable by name, so a script whose effects are checked this way
    // has to declare "var Log: String;".
    QString Log() { return Report->Script()->GetVariables(QStringLiteral("Log")).ToString(); }

    std::unique_ptr<TvekReport> Report;
    // A plain pointer to the page made with the report as its owner; the fixture never deletes it,
    // and it must not be used once Report is gone.
    TvekDialogPage* Page;
    // The template text of the latest Reloaded call; empty until then.
    QString Xml;
};

// A small picture with one odd pixel placed off centre. A mirrored copy would have it at (2, 2)
// and one turned upside down at (1, 0), so comparing with this image detects a changed orientation
// as well as changed colours or size.
QImage Picture() {
    QImage Image(4, 3, QImage::Format_ARGB32);
    Image.fill(qRgb(10, 200, 30));
    Image.setPixel(1, 2, qRgb(250, 0, 0));
    return Image;
}

// One property and the value to write to it. For an enumeration the value is the name as a string,
// which also decides how the value is read back for comparison.
struct TPropCase {
    const char* Name;
    Variant Value;
};

// A control class with the values particular to it. An empty Lines means that no list property is
// looked up or filled.
struct TControlCase {
    TClass Class;
    std::vector<TPropCase> Props;
    QString Lines = QString(); // Lines or Items, when the control has a list
};

} // namespace dialog_controls_test

using namespace dialog_controls_test;

// Writes the values to one control of each listed class, checks them at once, then saves and
// reloads the report and compares old and new controls property by property. The last part looks
// at the Qt widgets, because a property can read back correctly while its widget shows something
// else.
TEST(DialogControls, EveryPropertyAndEventRoundTripsThroughATemplate) {
    // These apply to every class in the table. Left, Top, Width and Height return at the end as
    // the widget geometry QRect(10, 12, 90, 30), so the numbers in both places have to change
    // together.
    const std::vector<TPropCase> Common = {
        {"Left", Variant(10.0)},     {"Top", Variant(12.0)},
        {"Width", Variant(90.0)},    {"Height", Variant(30.0)},
        {"Enabled", Variant(false)}, {"Visible", Variant(false)},
        {"GroupIndex", Variant(3)},  {"ParentFont", Variant(false)},
        {"Tag", Variant(7)},         {"Description", Variant(QStringLiteral("about it"))},
    };
    // The order inside a row counts, as the values are written from first to last. The label turns
    // AutoSize off before it gets its caption, since an auto-sized label would fit itself to the
    // text and lose its 90 by 30. The texts with &, <, > and quotes need escaping in the XML, and
    // 29 February 2024 exists only because that is a leap year.
    const std::vector<TControlCase> Cases = {
        {TvekLabelControl::StaticClass(),
         {{"Alignment", Variant(QStringLiteral("taTrailing"))},
          {"AutoSize", Variant(false)},
          {"Caption", Variant(QStringLiteral("Name:"))},
          {"WordWrap", Variant(true)}}},
        {TvekEditControl::StaticClass(),
         {{"MaxLength", Variant(20)},
          {"PasswordChar", Variant(QStringLiteral("*"))},
          {"ReadOnly", Variant(true)},
          {"TabStop", Variant(false)},
          {"Text", Variant(QStringLiteral("secret & <more>"))}}},
        {TvekMemoControl::StaticClass(),
         {{"MaxLength", Variant(50)},
          {"ReadOnly", Variant(true)},
          {"ShowScrollBars", Variant(true)},
          {"TabStop", Variant(false)},
          {"WordWrap", Variant(false)}},
         QStringLiteral("first line\nsecond \"line\"")},
        {TvekButtonControl::StaticClass(),
         {{"Cancel", Variant(true)},
          {"Caption", Variant(QStringLiteral("Go"))},
          {"Default", Variant(true)},
          {"ModalResult", Variant(mrOk)},
          {"WordWrap", Variant(true)},
          {"TabStop", Variant(false)}}},
        {TvekCheckBoxControl::StaticClass(),
         {{"Caption", Variant(QStringLiteral("Totals"))},
          {"Checked", Variant(true)},
          {"TabStop", Variant(false)},
          {"WordWrap", Variant(true)}}},
        {TvekRadioButtonControl::StaticClass(),
         {{"Caption", Variant(QStringLiteral("All"))},
          {"Checked", Variant(true)},
          {"TabStop", Variant(false)},
          {"WordWrap", Variant(true)}}},
        {TvekListBoxControl::StaticClass(),
         {{"TabStop", Variant(false)}},
         QStringLiteral("red\ngreen\nblue")},
        {TvekComboBoxControl::StaticClass(),
         {{"TabStop", Variant(false)}, {"ItemIndex", Variant(1)}},
         QStringLiteral("US\nCanada\nJamaica")},
        {TvekPanelControl::StaticClass(), {}},
        {TvekGroupBoxControl::StaticClass(), {{"Caption", Variant(QStringLiteral("Range"))}}},
        {TvekDateEditControl::StaticClass(),
         {{"Date", Variant::FromDate(EncodeDate(2024, 2, 29))},
          {"TabStop", Variant(false)},
          {"WeekNumbers", Variant(true)}}},
        {TvekImageControl::StaticClass(), {}},
        {TvekBevelControl::StaticClass(), {}},
        {TvekBitBtnControl::StaticClass(),
         {{"Caption", Variant(QStringLiteral("Print"))},
          {"ModalResult", Variant(mrCancel)},
          {"WordWrap", Variant(true)},
          {"TabStop", Variant(false)}}},
    };
    TDialogReport R;
    std::vector<TvekComponent*> Made;
    for (const TControlCase& C : Cases) {
        // The class reference creates the object, so the result has to be cast; this holds only
        // while every class in the table derives from TvekDialogControl.
        auto* Obj = static_cast<TvekDialogControl*>(C.Class->Create(R.Report.get()));
        Obj->SetParent(R.Page);
        // The generated names are relied on below: with one control of each class on the page, the
        // lookups for Image1, Edit1, ComboBox1 and DateEdit1 succeed. A second row for one of
        // these classes would also need a look at those lookups.
        Obj->CreateUniqueName();
        // The list first: the combo box's ItemIndex needs its items.
        if (!C.Lines.isEmpty()) {
            // The memo publishes its strings as Lines, while the list box and the combo box
            // publish theirs as Items.
            const char* ListName = C.Class == TvekMemoControl::StaticClass() ? "Lines" : "Items";
            static_cast<TStrings*>(GetObjectProp(Obj, QLatin1String(ListName)))->SetText(C.Lines);
        }
        for (const std::vector<TPropCase>* List : {&Common, &C.Props})
            for (const TPropCase& P : *List) {
                const QString Name = QLatin1String(P.Name);
                SetPropValue(Obj, Name, P.Value);
                // Written values read back before they go to a template (enumerations by name).
                const bool Enum = FindPropInfo(Obj, Name).Kind() == tkEnumeration && P.Value.IsString();
                // A name such as "taTrailing" is compared through GetEnumProp. A Boolean or a
                // number is not a string, so it takes the GetPropValue side whatever kind its
                // property reports.
                EXPECT_EQ(Enum ? Variant(GetEnumProp(Obj, Name)) : GetPropValue(Obj, Name), P.Value)
                    << C.Class->ClassName().toStdString() << "." << P.Name;
            }
        // Set after the loop has written ParentFont as False; the reloaded control is expected to
        // have the same size of 11.
        Obj->Font()->SetSize(11);
        // Each event gets a routine name derived from its own, so OnClick would hold "DoOnClick".
        // No such routines exist: the names are only stored and compared, and a mix-up between two
        // events would show as the wrong name.
        for (const TPropInfo* P : GetPropList(C.Class, {tkMethod}))
            SetMethodProp(Obj, P->Name(), std::any(QStringLiteral("Do") + P->Name()));
        if (auto* Image = dynamic_cast<TvekImageControl*>(Obj)) Image->Picture()->SetImage(Picture());
        Made.push_back(Obj);
    }

    // R keeps the original controls alive, so the pointers in Made can still be compared with the
    // loaded ones.
    auto Loaded = R.Reloaded();
    EXPECT_EQ(Loaded->Errors()->Count(), 0) << Loaded->Errors()->Text().toStdString();
    for (TvekComponent* Old : Made) {
        SCOPED_TRACE(Old->ClassName().toStdString());
        TvekComponent* New = Loaded->FindObject(Old->Name());
        ASSERT_NE(New, nullptr);
        // The casts and property reads below use the old object's class for the new one, so the
        // loop must not go on with a different class.
        ASSERT_EQ(New->ClassType(), Old->ClassType());
        EXPECT_EQ(New->Parent()->Name(), QStringLiteral("DialogPage1"));
        // Every published value reads back as it was written: plain values, lists, events.
        for (const TPropInfo* P : GetPropInfos(Old->ClassType())) {
            SCOPED_TRACE(P->Name().toStdString());
            // The old and the new control would be asked at different moments, and their answers
            // need not be equal.
            if (P->Name() == u"Time") continue; // the current moment
            switch (P->Kind()) {
            case tkMethod:
                EXPECT_EQ(std::any_cast<QString>(GetMethodProp(New, P->Name())),
                          QStringLiteral("Do") + P->Name());
                break;
            case tkClass: {
                // Only string lists are compared by content here. Other object properties fall
                // through without a check; the font size and the picture have their own checks
                // after the loop.
                if (auto* Strings = dynamic_cast<TStrings*>(GetObjectProp(Old, P->Name()))) {
                    EXPECT_EQ(static_cast<TStrings*>(GetObjectProp(New, P->Name()))->Text(), Strings->Text());
                }
                break;
            }
            default: EXPECT_EQ(GetPropValue(New, P->Name()), GetPropValue(Old, P->Name())); break;
            }
        }
        EXPECT_DOUBLE_EQ(New->Font()->Size(), 11);
        // Asks the widget itself, which shows that the loaded bounds were passed on and not merely
        // stored in the control.
        EXPECT_EQ(static_cast<TvekDialogControl*>(New)->Control()->geometry(), QRect(10, 12, 90, 30));
    }
    auto* Image = dynamic_cast<TvekImageControl*>(Loaded->FindObject(QStringLiteral("Image1")));
    ASSERT_NE(Image, nullptr);
    // Both sides are brought to the format that Picture() uses, so the comparison is about pixels
    // and not about how the loaded image happens to be stored.
    EXPECT_EQ(Image->Picture()->Image().convertToFormat(QImage::Format_ARGB32), Picture());
    EXPECT_FALSE(Image->FImage->pixmap().isNull());
    // The values reach the widgets.
    auto* Edit = dynamic_cast<TvekEditControl*>(Loaded->FindObject(QStringLiteral("Edit1")));
    ASSERT_NE(Edit, nullptr);
    EXPECT_EQ(Edit->FEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Edit->FEdit->maxLength(), 20);
    auto* Combo = dynamic_cast<TvekComboBoxControl*>(Loaded->FindObject(QStringLiteral("ComboBox1")));
    ASSERT_NE(Combo, nullptr);
    // Index 1 of US, Canada, Jamaica. The widget can show this text only if both the items and the
    // index arrived from the template.
    EXPECT_EQ(Combo->FComboBox->currentText(), QStringLiteral("Canada"));
    auto* Date = dynamic_cast<TvekDateEditControl*>(Loaded->FindObject(QStringLiteral("DateEdit1")));
    ASSERT_NE(Date, nullptr);
    EXPECT_EQ(Date->FDateEdit->date(), QDate(2024, 2, 29));
}

// What the Qt widgets have no counterpart for reads one fixed value, whatever was written.
TEST(DialogControls, FixedValuesIgnoreWrites) {
    // Each block writes something different from the fixed value and then reads the property. The
    // end of the test saves the same controls, to show that the template also holds the fixed
    // values and not the written ones.
    TDialogReport R;
    auto* Panel = R.Add<TvekPanelControl>(QStringLiteral("Panel1"));
    SetPropValue(Panel, QStringLiteral("Alignment"), Variant(QStringLiteral("taLeftJustify")));
    SetPropValue(Panel, QStringLiteral("BevelWidth"), Variant(5));
    // Goes through the typed setter instead of the property name, since both ways have to ignore
    // the value.
    Panel->SetCaption(QStringLiteral("ignored"));
    EXPECT_EQ(GetEnumProp(Panel, QStringLiteral("Alignment")), QStringLiteral("taRightJustify"));
    EXPECT_EQ(GetOrdProp(Panel, QStringLiteral("BevelWidth")), 0);
    EXPECT_EQ(Panel->Caption(), QString());
    SetPropValue(Panel, QStringLiteral("Hint"), Variant(QStringLiteral("ignored")));
    SetPropValue(Panel, QStringLiteral("ShowHint"), Variant(true));
    EXPECT_EQ(GetPropValue(Panel, QStringLiteral("Hint")).ToString(), QString());
    EXPECT_FALSE(GetPropValue(Panel, QStringLiteral("ShowHint")).ToBool());

    auto* Bit = R.Add<TvekBitBtnControl>(QStringLiteral("BitBtn1"));
    for (const char* Name : {"Margin", "NumGlyphs", "Spacing"}) {
        // 9 differs from the expected 0, so a write that was kept would be seen.
        SetOrdProp(Bit, QLatin1String(Name), 9);
        EXPECT_EQ(GetOrdProp(Bit, QLatin1String(Name)), 0) << Name;
    }
    // The bitmap is not empty, so an empty glyph afterwards shows that the assignment had no
    // effect.
    TBitmap Glyph(QImage(8, 8, QImage::Format_ARGB32));
    SetObjectProp(Bit, QStringLiteral("Glyph"), &Glyph);
    EXPECT_TRUE(Bit->Glyph()->IsEmpty());

    auto* Image = R.Add<TvekImageControl>(QStringLiteral("Image1"));
    for (const char* Name : {"AutoSize", "Center", "Stretch"}) {
        SetPropValue(Image, QLatin1String(Name), Variant(true));
        EXPECT_FALSE(GetPropValue(Image, QLatin1String(Name)).ToBool()) << Name;
    }

    auto* Date = R.Add<TvekDateEditControl>(QStringLiteral("DateEdit1"));
    // Time cannot be compared with one exact value, so the reading is enclosed between two calls
    // of Now(). The written 1.5 lies far below the lower bound and would fail the check if it were
    // stored.
    const TDateTime Before = Now();
    SetPropValue(Date, QStringLiteral("Time"), Variant::FromDate(1.5));
    const double Read = GetPropValue(Date, QStringLiteral("Time")).ToDouble();
    EXPECT_GE(Read, double(Before));
    EXPECT_LE(Read, double(Now()));

    // Saved, the fixed values are what a template carries.
    R.Reloaded();
    EXPECT_TRUE(R.Xml.contains(QStringLiteral("Alignment=\"taRightJustify\""))) << R.Xml.toStdString();
    EXPECT_TRUE(R.Xml.contains(QStringLiteral("BevelWidth=\"0\"")));
    EXPECT_TRUE(R.Xml.contains(QStringLiteral("Spacing=\"0\"")));
    // ShowHint declares no default: every saved control carries it, as every saved view does.
    EXPECT_EQ(R.Xml.count(QStringLiteral("ShowHint=\"False\"")), 4) << R.Xml.toStdString();
}

// Checks the size a control has right after creation, both in its own properties and in its
// widget, together with its description.
TEST(DialogControls, SizesAndDescriptionsOfNewControls) {
    vekRegisterObjects();
    const struct {
        TClass Class;
        double W, H;
        const char* Description;
    } Cases[] = {
        {TvekEditControl::StaticClass(), 121, 21, "Edit control"},
        {TvekMemoControl::StaticClass(), 185, 89, "Memo control"},
        {TvekButtonControl::StaticClass(), 75, 25, "Button control"},
        {TvekCheckBoxControl::StaticClass(), 97, 17, "CheckBox control"},
        {TvekRadioButtonControl::StaticClass(), 113, 17, "RadioButton control"},
        {TvekListBoxControl::StaticClass(), 121, 97, "ListBox control"},
        {TvekComboBoxControl::StaticClass(), 145, 21, "ComboBox control"},
        {TvekPanelControl::StaticClass(), 185, 41, "Panel control"},
        {TvekGroupBoxControl::StaticClass(), 185, 105, "GroupBox control"},
        {TvekDateEditControl::StaticClass(), 145, 21, "DateEdit control"},
        {TvekImageControl::StaticClass(), 100, 100, "Image control"},
        {TvekBevelControl::StaticClass(), 50, 50, "Bevel object"},
        {TvekBitBtnControl::StaticClass(), 75, 25, "BitBtn control"},
    };
    for (const auto& C : Cases) {
        // Created without an owner, so the unique_ptr alone is responsible for deleting it.
        std::unique_ptr<TvekDialogControl> Obj(static_cast<TvekDialogControl*>(C.Class->Create(nullptr)));
        EXPECT_DOUBLE_EQ(Obj->Width(), C.W) << C.Description;
        EXPECT_DOUBLE_EQ(Obj->Height(), C.H) << C.Description;
        EXPECT_EQ(Obj->Control()->size(), QSize(int(C.W), int(C.H))) << C.Description;
        EXPECT_EQ(Obj->GetDescription(), QLatin1String(C.Description));
    }
    // The label is kept out of the table because its size follows its caption and font, not a
    // fixed pair of numbers; LabelSizes covers that.
    EXPECT_EQ(TvekLabelControl(nullptr).GetDescription(), QStringLiteral("Label control"));
    EXPECT_EQ(TvekEditControl(nullptr).BaseName(), QStringLiteral("Edit"));
    EXPECT_EQ(TvekBitBtnControl(nullptr).BaseName(), QStringLiteral("BitBtn"));
}

// A password character hides what is typed; #0 shows it. Both read back as written.
TEST(DialogControls, PasswordCharHidesTypedText) {
    TDialogReport R;
    auto* Edit = R.Add<TvekEditControl>(QStringLiteral("Edit1"));
    // The null character stands for "no password character", both here and when it is written back
    // further down.
    EXPECT_EQ(Edit->PasswordChar(), QChar());
    R.Page->Form()->show();
    QTest::keyClicks(Edit->FEdit, QStringLiteral("abc"));
    EXPECT_EQ(Edit->FEdit->displayText(), QStringLiteral("abc"));
    SetPropValue(Edit, QStringLiteral("PasswordChar"), Variant(QStringLiteral("#")));
    EXPECT_EQ(GetPropValue(Edit, QStringLiteral("PasswordChar")).ToString(), QStringLiteral("#"));
    QTest::keyClicks(Edit->FEdit, QStringLiteral("de"));
    // Text keeps the real characters, "abc" typed before and "de" typed after the mask was set,
    // while the display has five characters and no 'a'.
    EXPECT_EQ(Edit->Text(), QStringLiteral("abcde"));
    EXPECT_FALSE(Edit->FEdit->displayText().contains(u'a'));
    EXPECT_EQ(Edit->FEdit->displayText().size(), 5);
    Edit->SetPasswordChar(QChar());
    EXPECT_EQ(Edit->FEdit->displayText(), QStringLiteral("abcde"));
    R.Page->Form()->hide();
    // A new edit saves no password character.
    R.Reloaded();
    // The character was put back to QChar() above, and it is this state that is saved: a null
    // password character is left out of the template altogether.
    EXPECT_FALSE(R.Xml.contains(QStringLiteral("PasswordChar"))) << R.Xml.toStdString();
}

TEST(DialogControls, ListsOfListBoxAndComboBox) {
    TDialogReport R;
    auto* Combo = R.Add<TvekComboBoxControl>(QStringLiteral("ComboBox1"));
    // For the combo box, Text is the whole item list and not the chosen entry. It reads back with
    // CR LF between the items and none after the last.
    Combo->SetText(QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(Combo->FComboBox->count(), 2);
    EXPECT_EQ(Combo->Text(), QStringLiteral("one\r\ntwo"));
    // Follows the list and the widget through an edit: one, two, three loses its first entry and
    // leaves two, three. Index 5 is then out of range and has to throw instead of being ignored.
    Combo->Items()->Add(QStringLiteral("three"));
    Combo->Items()->Delete(0);
    EXPECT_EQ(Combo->FComboBox->itemText(0), QStringLiteral("two"));
    EXPECT_THROW(Combo->Items()->Delete(5), EStringListError);
    auto* List = R.Add<TvekListBoxControl>(QStringLiteral("ListBox1"));
    List->Items()->SetText(QStringLiteral("a\nb\nc"));
    List->SetItemIndex(2);
    EXPECT_EQ(List->FListBox->currentItem()->text(), QStringLiteral("c"));
    List->SetItemIndex(7); // past the end: no selection
    EXPECT_EQ(List->ItemIndex(), -1);
    auto* Memo = R.Add<TvekMemoControl>(QStringLiteral("Memo1"));
    Memo->Lines()->Add(QStringLiteral("x"));
    Memo->Lines()->Add(QStringLiteral("y"));
    EXPECT_EQ(Memo->FMemo->toPlainText(), QStringLiteral("x\ny"));
    // The limit also cuts text that is already there, and the line break counts as one character:
    // of "x", break, "y" the first two remain.
    Memo->SetMaxLength(2);
    EXPECT_EQ(Memo->FMemo->toPlainText(), QStringLiteral("x\n"));
}

// Changes made in the widgets, as the user makes them, run the OnChange routines while the dialog is
// shown; an empty OnChange runs nothing, and reading a template runs none.
TEST(DialogControls, ChangesClicksAndKeysReachTheScript) {
    // Handlers are attached by routine name after the script is compiled, and each one appends to
    // Log. The order of the entries therefore shows which widget reported, how often, and in what
    // sequence.
    TDialogReport R;
    auto* Edit = R.Add<TvekEditControl>(QStringLiteral("Edit1"));
    auto* Memo = R.Add<TvekMemoControl>(QStringLiteral("Memo1"));
    auto* Check = R.Add<TvekCheckBoxControl>(QStringLiteral("CheckBox1"));
    auto* Radio = R.Add<TvekRadioButtonControl>(QStringLiteral("RadioButton1"));
    auto* Combo = R.Add<TvekComboBoxControl>(QStringLiteral("ComboBox1"));
    auto* Date = R.Add<TvekDateEditControl>(QStringLiteral("DateEdit1"));
    auto* Label = R.Add<TvekLabelControl>(QStringLiteral("Label1"));
    auto* List = R.Add<TvekListBoxControl>(QStringLiteral("ListBox1"));
    auto* Panel = R.Add<TvekPanelControl>(QStringLiteral("Panel1"));
    auto* Quiet = R.Add<TvekEditControl>(QStringLiteral("Edit2"));
    // The items are filled before the routines are attached, so this filling adds nothing to Log.
    Combo->SetText(QStringLiteral("a\nb"));
    List->Items()->SetText(QStringLiteral("x\ny"));
    Label->SetBounds(200, 10, 60, 20);
    Panel->SetBounds(200, 40, 60, 40);
    List->SetBounds(200, 100, 100, 80);
    // Press may change the key before the edit receives it: 'x' becomes 'y', and 'q' becomes #0,
    // which drops the key. Twice reads the list box's ItemIndex, so it depends on a selected item.
    R.Compile({"var Log: String;", "procedure Changed(Sender: TvekComponent);",
               "begin Log := Log + TvekComponent(Sender).Name + ';'; end;",
               "procedure Clicked(Sender: TvekComponent);",
               "begin Log := Log + 'click ' + TvekComponent(Sender).Name + ';'; end;",
               "procedure Twice(Sender: TvekComponent);",
               "begin Log := Log + 'dbl ' + ListBox1.Items[ListBox1.ItemIndex] + ';'; end;",
               "procedure Press(Sender: TvekComponent; var Key: Char);",
               "begin if Key = 'x' then Key := 'y'; if Key = 'q' then Key := #0; end;", "begin end."});
    // The element type is spelled out because the six pointers have different types, from which no
    // common list type can be deduced. Edit2 is left out on purpose of the check that follows: its
    // OnChange stays empty.
    for (TvekChangeControl* C :
         std::initializer_list<TvekChangeControl*>{Edit, Memo, Check, Radio, Combo, Date})
        C->FOnChange = QStringLiteral("Changed");
    Label->FOnClick = Panel->FOnClick = QStringLiteral("Clicked");
    List->FOnDblClick = QStringLiteral("Twice");
    Edit->FOnKeyPress = QStringLiteral("Press");
    R.Page->Form()->show();

    QTest::keyClicks(Edit->FEdit, QStringLiteral("xqa"));
    // Of the three keys x, q and a, the first arrives as y, the second is dropped and the third is
    // unchanged. Two characters mean two changes, hence two entries in Log.
    EXPECT_EQ(Edit->Text(), QStringLiteral("ya"));
    EXPECT_EQ(R.Log(), QStringLiteral("Edit1;Edit1;"));
    // Typing here must leave no trace: the next check of Log has no Edit2 entry.
    QTest::keyClicks(Quiet->FEdit, QStringLiteral("z"));
    QTest::keyClicks(Memo->FMemo, QStringLiteral("m"));
    // On the indicator: the boxes have no caption to click.
    QTest::mouseClick(Check->FCheckBox, Qt::LeftButton, {}, QPoint(6, 8));
    QTest::mouseClick(Radio->FRadioButton, Qt::LeftButton, {}, QPoint(6, 8));
    Combo->FComboBox->setCurrentIndex(1);
    Date->FDateEdit->setDate(QDate(2020, 5, 1));
    // Compares the complete log, so a control that reported one change twice would fail here as
    // well.
    EXPECT_EQ(R.Log(), QStringLiteral("Edit1;Edit1;Memo1;CheckBox1;RadioButton1;ComboBox1;DateEdit1;"));

    QTest::mouseClick(Label->FLabel, Qt::LeftButton);
    QTest::mouseClick(Panel->FPanel, Qt::LeftButton);
    // Selects "y" first, so that the routine has a valid index to read. The double click then goes
    // to the viewport, which is the widget that receives the mouse events of a Qt item view.
    List->SetItemIndex(1);
    QTest::mouseDClick(List->FListBox->viewport(), Qt::LeftButton, {},
                       List->FListBox->visualItemRect(List->FListBox->item(1)).center());
    EXPECT_TRUE(R.Log().endsWith(QStringLiteral("click Label1;click Panel1;dbl y;")))
        << R.Log().toStdString();
    R.Page->Form()->hide();
    EXPECT_EQ(R.Report->Errors()->Count(), 0) << R.Report->Errors()->Text().toStdString();

    // Loading the controls with their values and routines runs nothing (the script is not even there).
    auto Loaded = R.Reloaded();
    EXPECT_EQ(Loaded->Errors()->Count(), 0) << Loaded->Errors()->Text().toStdString();
}

// A script reads and sets ItemIndex of a list box and of a combo box.
TEST(DialogControls, ScriptSetsListBoxItemIndex) {
    // The main block does the work here, so it has to be executed and not just compiled. Both
    // indexes count from 0: in a, b, c index 1 gives "1" and "b", joined to "1b", and in p, q it
    // gives "q", which travels through the edit's Text.
    TDialogReport R;
    auto* List = R.Add<TvekListBoxControl>(QStringLiteral("ListBox1"));
    List->Items()->SetText(QStringLiteral("a\nb\nc"));
    auto* Combo = R.Add<TvekComboBoxControl>(QStringLiteral("ComboBox1"));
    Combo->SetText(QStringLiteral("p\nq"));
    auto* Edit = R.Add<TvekEditControl>(QStringLiteral("Edit1"));
    R.Compile({"var Log: String;", "begin", "  ListBox1.ItemIndex := 1;",
               "  Log := IntToStr(ListBox1.ItemIndex) + ListBox1.Items[ListBox1.ItemIndex];",
               "  ComboBox1.ItemIndex := 1;", "  Edit1.Text := ComboBox1.Items[ComboBox1.ItemIndex];",
               "end."});
    R.Report->Script()->Execute();
    EXPECT_EQ(List->FListBox->currentRow(), 1);
    EXPECT_EQ(Edit->Text(), QStringLiteral("q"));
    EXPECT_EQ(Combo->ItemIndex(), 1);
    EXPECT_EQ(R.Log(), QStringLiteral("1b"));
}

// A button with a modal result closes its page with that result, after its OnClick ran; Escape clicks
// the cancel button and Enter the default one.
TEST(DialogControls, ButtonsCloseTheirPage) {
    // Press names the way the page is closed and Expected the result ShowModal has to return. "ok"
    // and "enter" both end at the OK button and so share a result.
    const struct {
        const char* Press;
        int Expected;
    } Cases[] = {{"ok", mrOk}, {"bit", mrYes}, {"escape", mrCancel}, {"enter", mrOk}};
    for (const auto& C : Cases) {
        // A new report for each case, so that neither Log nor a modal result carries over from the
        // previous one.
        TDialogReport R;
        auto* Ok = R.Add<TvekButtonControl>(QStringLiteral("OkButton"));
        Ok->SetModalResult(mrOk);
        Ok->SetDefault(true);
        Ok->FOnClick = QStringLiteral("Clicked");
        auto* Cancel = R.Add<TvekButtonControl>(QStringLiteral("CancelButton"));
        Cancel->SetModalResult(mrCancel);
        Cancel->SetCancel(true);
        Cancel->SetLeft(100);
        auto* Bit = R.Add<TvekBitBtnControl>(QStringLiteral("BitBtn1"));
        Bit->SetModalResult(mrYes);
        Bit->SetTop(60);
        auto* Edit = R.Add<TvekEditControl>(QStringLiteral("Edit1"));
        Edit->SetTop(120);
        R.Compile({"var Log: String;", "procedure Clicked(Sender: TvekComponent);", "begin Log := 'ok'; end;",
                   "begin end."});
        const QString Press = QLatin1String(C.Press);
        // Posted before ShowModal, which does not return until the page closes; the timer fires
        // inside its event loop. The references it captures stay valid because the loop body waits
        // there.
        QTimer::singleShot(0, [&] {
            if (Press == u"ok")
                QTest::mouseClick(Ok->FButton, Qt::LeftButton);
            else if (Press == u"bit")
                QTest::mouseClick(Bit->FBitBtn, Qt::LeftButton);
            else {
                // With the focus in the edit, the key goes to a control that is not a button, so
                // closing the page has to come from the Cancel and Default settings.
                Edit->SetFocus();
                QTest::keyClick(Edit->FEdit, Press == u"escape" ? Qt::Key_Escape : Qt::Key_Return);
            }
        });
        EXPECT_EQ(R.Page->ShowModal(), C.Expected) << C.Press;
        // Only the OK button has an OnClick. Its text in Log after a result of mrOk shows that the
        // routine ran even though the click also closed the page; in the other cases Log stays
        // empty.
        EXPECT_EQ(R.Log(), C.Expected == mrOk ? QStringLiteral("ok") : QString()) << C.Press;
    }
}

// The page's own events reach the script while it shows: OnShow and OnActivate as it opens, OnCloseQuery
// whenever a button's modal result would close it, which it may refuse.
TEST(DialogControls, PageEventsAndCloseQueryOnAButton) {
    TDialogReport R;
    auto* Ok = R.Add<TvekButtonControl>(QStringLiteral("OkButton"));
    Ok->SetModalResult(mrOk);
    R.Page->FOnShow = QStringLiteral("PageShow");
    R.Page->FOnActivate = QStringLiteral("PageActivate");
    R.Page->FOnCloseQuery = QStringLiteral("PageCloseQuery");
    // Asked counts the close queries. On the first it is 1, so CanClose becomes False; on the
    // second it is 2 and closing is allowed. The comparison with DialogPage1 works because Compile
    // registers the page under its name, and it proves which object was passed as Sender.
    R.Compile({"var Log: String; Asked: Integer;",
               "procedure PageShow(Sender: TObject); begin Log := Log + 'show;'; end;",
               "procedure PageActivate(Sender: TObject); begin Log := Log + 'activate;'; end;",
               "procedure PageCloseQuery(Sender: TObject; var CanClose: Boolean);", "begin",
               "  Asked := Asked + 1;", "  if Sender = DialogPage1 then Log := Log + 'query;';",
               "  CanClose := Asked > 1;", "end;", "begin end."});
    int Clicks = 0;
    // A std::function, because the lambda has to refer to itself to schedule the second click. It
    // must outlive ShowModal, as the timer calls it from there.
    std::function<void()> Click = [&] {
        ++Clicks;
        QTest::mouseClick(Ok->FButton, Qt::LeftButton);
        // The first press is refused: the page stays open for the second.
        if (Clicks == 1) {
            EXPECT_TRUE(R.Page->Form()->isVisible());
            // After a refusal the result has to be back at mrNone, not left at the button's mrOk.
            EXPECT_EQ(R.Page->ModalResult(), mrNone);
            QTimer::singleShot(0, Click);
        }
    };
    QTimer::singleShot(0, Click);
    EXPECT_EQ(R.Page->ShowModal(), mrOk);
    EXPECT_EQ(Clicks, 2);
    const QString Log = R.Log();
    EXPECT_TRUE(Log.startsWith(QStringLiteral("show;"))) << Log.toStdString();
    EXPECT_TRUE(Log.contains(QStringLiteral("activate;"))) << Log.toStdString();
    // One query for each click. The check on "activate;" only asks for its presence and leaves
    // open where it stands and how often it occurs.
    EXPECT_EQ(Log.count(QStringLiteral("query;")), 2) << Log.toStdString();
}

// An auto-sized label takes the size its caption needs; otherwise it keeps the size it was given, in the
// dialog and when the report starts.
TEST(DialogControls, LabelSizes) {
    // First the automatic mode, where a caption and then a larger font change the size; then the
    // fixed mode, where neither a longer caption nor the start of a report may do so.
    TDialogReport R;
    auto* Label = R.Add<TvekLabelControl>(QStringLiteral("Label1"));
    SetPropValue(Label, QStringLiteral("Caption"), Variant(QStringLiteral("A caption of some length")));
    const double Fitted = Label->Width();
    EXPECT_GT(Fitted, 60);
    EXPECT_GT(Label->Height(), 8);
    EXPECT_EQ(Label->FLabel->size(), QSize(int(Fitted), int(Label->Height())));
    Label->Font()->SetSize(20);
    EXPECT_GT(Label->Width(), Fitted);
    // Has to come before SetBounds: while the label sizes itself, the 40 by 30 given next would
    // not last past the new caption.
    Label->SetAutoSize(false);
    Label->SetBounds(5, 5, 40, 30);
    Label->SetCaption(QStringLiteral("A caption that is longer still"));
    // Called directly to stand in for the start of a report, where the label might otherwise be
    // fitted again.
    Label->BeforeStartReport();
    EXPECT_DOUBLE_EQ(Label->Width(), 40);
    EXPECT_EQ(Label->FLabel->size(), QSize(40, 30));
}

// On a real display: typing into the shown dialog's edit and clicking its check box with the mouse run
// their OnChange procedures while the dialog is up (before any page is built); the OK button closes it.
// The dialog is pictured with what was typed.
TEST(DialogControlsDisplay, RealTypingAndClicksReachTheScriptWhileTheDialogShows) {
    // The input below comes from xdotool, which works on an X server, so other Qt platforms skip
    // the test.
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs a real display";
    TDialogReport R;
    R.Page->SetBounds(0, 0, 320, 180);
    auto* Edit = R.Add<TvekEditControl>(QStringLiteral("Edit1"));
    Edit->SetBounds(16, 16, 160, 24);
    Edit->FOnChange = QStringLiteral("Typed");
    auto* Check = R.Add<TvekCheckBoxControl>(QStringLiteral("CheckBox1"));
    Check->SetBounds(16, 56, 160, 20);
    SetPropValue(Check, QStringLiteral("Caption"), Variant(QStringLiteral("Include totals")));
    Check->FOnChange = QStringLiteral("Ticked");
    auto* Ok = R.Add<TvekButtonControl>(QStringLiteral("OkButton"));
    Ok->SetBounds(16, 100, 75, 25);
    SetPropValue(Ok, QStringLiteral("Caption"), Variant(QStringLiteral("OK")));
    Ok->SetModalResult(mrOk);
    R.Compile({"var Log: String;", "procedure Typed(Sender: TvekComponent);",
               "begin Log := Log + Edit1.Text + ';'; end;", "procedure Ticked(Sender: TvekComponent);",
               "begin if CheckBox1.Checked then Log := Log + 'ticked;'; end;", "begin end."});
    // Runs the tool and waits up to 20 seconds for it to end. Its result is not looked at: input
    // that did not arrive shows later, when Log fails to reach the expected text.
    const auto Xdo = [](const QStringList& Args) {
        QProcess P;
        P.start(QStringLiteral("xdotool"), Args);
        P.waitForFinished(20000);
    };
    // The tool moves the pointer in screen coordinates, so positions inside a widget have to be
    // mapped to global ones.
    const auto Centre = [](QWidget* W) { return W->mapToGlobal(W->rect().center()); };
    // On the indicator: the box's caption lies to its right.
    const auto Indicator = [](QWidget* W) { return W->mapToGlobal(QPoint(8, W->height() / 2)); };
    QString SeenWhileShown;
    bool Pictured = false;
    QTimer::singleShot(0, [&] {
        TvekDialogForm* Form = R.Page->Form();
        // Whatever goes wrong below, the dialog closes: a failure must not leave the run waiting.
        const auto Close = qScopeGuard([Form] {
            // Runs when the lambda is left, also through a failed ASSERT or QTRY check, which
            // return early. After a normal run the form is already hidden and nothing is changed.
            if (Form->isVisible()) Form->SetModalResult(mrCancel);
        });
        // The window has to be on the screen before its positions are taken and real clicks are
        // sent to it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form));
        const QPoint E = Centre(Edit->FEdit), C = Indicator(Check->FCheckBox);
        // "type" takes every argument after it as text: one call each.
        Xdo({"mousemove", QString::number(E.x()), QString::number(E.y()), "click", "1"});
        Xdo({"type", "--delay", "60", "Q4"});
        Xdo({"mousemove", QString::number(C.x()), QString::number(C.y()), "click", "1"});
        // Waiting also handles events, which is how the input sent from outside gets to the
        // widgets. OnChange runs once for each typed character with the text so far, giving "Q;"
        // and then "Q4;", and the tick adds the last entry.
        QTRY_COMPARE_WITH_TIMEOUT(R.Log(), QStringLiteral("Q;Q4;ticked;"), 5000);
        SeenWhileShown = R.Log();
        QTest::qWait(200);
        Pictured = vek_test::SavePicture(Form->grab(), QStringLiteral("dialog-page-typed.png"));
        const QPoint O = Centre(Ok->FButton);
        Xdo({"mousemove", QString::number(O.x()), QString::number(O.y()), "click", "1"});
        QTRY_VERIFY_WITH_TIMEOUT(!Form->isVisible(), 5000);
    });
    // mrOk can only come from the click on the button, since the guard closes the form with
    // mrCancel.
    EXPECT_EQ(R.Page->ShowModal(), mrOk);
    // Compared again outside the timer, with the copy taken while the dialog was up; if the
    // timer's code stopped early, the copy would still be empty.
    EXPECT_EQ(SeenWhileShown, QStringLiteral("Q;Q4;ticked;"));
    EXPECT_TRUE(Pictured);
    EXPECT_EQ(Edit->Text(), QStringLiteral("Q4"));
    EXPECT_TRUE(GetPropValue(Check, QStringLiteral("Checked")).ToBool());
    EXPECT_EQ(R.Report->Errors()->Count(), 0) << R.Report->Errors()->Text().toStdString();
}
