// The demo's dialog samples: a greeting before the report, a dialog whose answers decide what the report
// lists, and a dialog of every control whose events the script answers while it is shown.

#include "core/objects/vekBands.h"
#include "core/objects/vekDialogControls.h"
#include "demo/tools/vekDemoGen.h"
#include "demo/tools/vekDemoGenSample.h"
#include "objects/vekDCtrl.h"

namespace vekora {

namespace {

using namespace vekDemoGenReports;

// A dialog page of the sample; its form has the given client size.
TvekDialogPage* DialogPage(TSample& S, const QString& Caption, double Width, double Height) {
    // The report itself is the parent, so the dialog page joins the report's pages. Controls take
    // this page as their parent later and sit at fixed coordinates inside this size.
    auto* Page = S.Make<TvekDialogPage>(&S.R);
    Page->SetCaption(Caption);
    Page->SetBorderStyle(bsSingle);
    Page->SetWidth(Width);
    Page->SetHeight(Height);
    return Page;
}

// Parent may be the page or a container such as a group box, and L and T_ count from its corner.
// The name matters beyond this file's C++ code: the report's script addresses controls by it. Size
// keeps the control's own default, so callers set it afterwards where it matters.
template <class T> T* Control(TSample& S, TvekComponent* Parent, const QString& Name, double L, double T_) {
    T* C = S.Make<T>(Parent);
    C->SetName(Name);
    C->SetLeft(L);
    C->SetTop(T_);
    return C;
}

TvekLabelControl* Label(TSample& S, TvekComponent* Parent, const QString& Name, double L, double T_,
                        const QString& Caption) {
    auto* C = Control<TvekLabelControl>(S, Parent, Name, L, T_);
    C->SetLabelCaption(Caption);
    return C;
}

// The two key roles follow from Result: mrOk makes this the default button and mrCancel the cancel
// button. With another value both flags are false, so the button has neither role.
TvekButtonControl* Button(TSample& S, TvekComponent* Parent, const QString& Name, double L, double T_,
                          const QString& Caption, int Result) {
    auto* C = Control<TvekButtonControl>(S, Parent, Name, L, T_);
    C->SetCaption(Caption);
    C->SetModalResult(Result);
    C->SetDefault(Result == mrOk);
    C->SetCancel(Result == mrCancel);
    return C;
}

// Needs no event handler: the memo starts empty and the script fills it by the name GreetingMemo,
// so the two spellings must change together.
void Sample41(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Hello Vekora"),
              {QStringLiteral("A dialog form before the report."), QString(),
               QStringLiteral("The report shows a dialog form first; once it is closed with OK, the report's "
                              "script writes the greeting that the report prints.")});
    auto* Title = S.Title(QStringLiteral("Hello Vekora"), 40);
    auto* Greeting = S.Text(Title, 0, 44, kWidth, 30, QString(), 14, {}, haCenter);
    Greeting->SetName(QStringLiteral("GreetingMemo"));

    TvekDialogPage* Page = DialogPage(S, QStringLiteral("Hello Vekora"), 360, 130);
    auto* L = Label(S, Page, QStringLiteral("HelloLabel"), 16, 20,
                    QStringLiteral("Hello! Press OK to build the report."));
    L->Font()->SetSize(10);
    Button(S, Page, QStringLiteral("OkButton"), 142, 80, QStringLiteral("OK"), mrOk);

    // The assignment stands in the script's main block, not in a procedure tied to a band. In a
    // Pascal string a doubled quote stands for one, so 'report''s' prints as report's.
    S.R.ScriptText()->SetText(QStringLiteral("begin\n"
                                             "  GreetingMemo.Text := 'Hello from the report''s script!';\n"
                                             "end."));
    // Saved last, since what is set on the report after this call would not reach the file.
    S.Save(Dir, 41);
}

// The answers are not stored: the handlers of three bands read the controls again when those bands
// are about to print. Plain strings tie this together, so a band, memo, control or handler name
// changed here has to change in the script as well, and the other way round.
void Sample42(const QString& Dir, TDataModule3* D) {
    TSample S(
        D, QStringLiteral("Ask for parameters"),
        {QStringLiteral("A dialog form asks for the report's parameters."), QString(),
         QStringLiteral("Before the report is built, a dialog asks for its title, the country of the "
                        "customers to list and whether to show their phone numbers. The report's script "
                        "reads the answers while the report is built.")});
    auto* Title = S.Title(QString());
    Title->SetName(QStringLiteral("TitleBand"));
    Title->FOnBeforePrint = QStringLiteral("TitleBandOnBeforePrint");
    // S.Title makes the text object itself, so it is fetched as the band's first object to be
    // given a name. The unchecked cast holds while a memo is the first thing on that band.
    auto* TitleMemo = static_cast<TvekMemoView*>(Title->Objects().front());
    TitleMemo->SetName(QStringLiteral("TitleMemo"));

    auto* Header = S.Band<TvekPageHeader>(22);
    Header->SetName(QStringLiteral("CaptionBand"));
    Header->FOnBeforePrint = QStringLiteral("CaptionBandOnBeforePrint");
    S.Caption(Header, 0, 0, 280, 22, QStringLiteral("Company"));
    S.Caption(Header, 280, 0, 180, 22, QStringLiteral("City"));
    S.Caption(Header, 460, 0, 130, 22, QStringLiteral("Country"));
    // The first three columns take 280 + 180 + 130 = 590 and this one gets the rest. The row's
    // cells below repeat these widths. The caption is named because the script hides it together
    // with the phone numbers.
    S.Caption(Header, 590, 0, kWidth - 590, 22, QStringLiteral("Phone"))
        ->SetName(QStringLiteral("PhoneCaption"));

    auto* Row = S.Band<TvekMasterData>(20, D->FCustomers);
    Row->SetName(QStringLiteral("CustomerRow"));
    Row->FOnBeforePrint = QStringLiteral("CustomerRowOnBeforePrint");
    S.Cells(Row,
            {{280, F("Customers", "Company")},
             {180, F("Customers", "City")},
             {130, F("Customers", "Country")},
             {kWidth - 590, F("Customers", "Phone")}},
            true);
    // Phone is the last cell, so it is the last object at this point. Anything added to Row before
    // this line would get the name instead.
    static_cast<TvekMemoView*>(Row->Objects().back())->SetName(QStringLiteral("PhoneMemo"));
    S.PageFooter();

    TvekDialogPage* Page = DialogPage(S, QStringLiteral("Report parameters"), 360, 190);
    Label(S, Page, QStringLiteral("TitleLabel"), 16, 20, QStringLiteral("Report title:"));
    auto* TitleEdit = Control<TvekEditControl>(S, Page, QStringLiteral("TitleEdit"), 120, 16);
    TitleEdit->SetWidth(220);
    TitleEdit->SetText(QStringLiteral("Our customers"));
    Label(S, Page, QStringLiteral("CountryLabel"), 16, 54, QStringLiteral("Country:"));
    auto* Country = Control<TvekComboBoxControl>(S, Page, QStringLiteral("CountryBox"), 120, 50);
    Country->SetWidth(220);
    // The lines become the items. Index 0 means no filter to the script, so new entries go after
    // it. The others are compared with the Country field and must be spelled as in the customer
    // table.
    Country->SetText(
        QStringLiteral("All countries\nUS\nCanada\nBahamas\nBelize\nBritish West Indies\nColumbia\n"
                       "Cyprus\nGermany\nJamaica\nPortugal\nUS Virgin Islands"));
    Country->SetItemIndex(0);
    auto* Phones = Control<TvekCheckBoxControl>(S, Page, QStringLiteral("PhoneCheck"), 120, 86);
    Phones->SetWidth(220);
    Phones->SetCaption(QStringLiteral("Show phone numbers"));
    Phones->SetChecked(true);
    Button(S, Page, QStringLiteral("OkButton"), 184, 140, QStringLiteral("OK"), mrOk);
    Button(S, Page, QStringLiteral("CancelButton"), 266, 140, QStringLiteral("Cancel"), mrCancel);

    // ChosenCountry gives an empty string unless the index is above 0. Index 1 gives US: the title
    // reads 'Our customers - US' and a row is visible if its country equals US. With index 0 the
    // title stands alone and no row is filtered out. The phone caption and cells follow one check
    // box, so the column disappears as a whole.
    S.R.ScriptText()->SetText(QStringLiteral(
        "function ChosenCountry: String;\n"
        "begin\n"
        "  Result := '';\n"
        "  if CountryBox.ItemIndex > 0 then Result := CountryBox.Items[CountryBox.ItemIndex];\n"
        "end;\n"
        "\n"
        "procedure TitleBandOnBeforePrint(Sender: TObject);\n"
        "begin\n"
        "  TitleMemo.Text := TitleEdit.Text;\n"
        "  if ChosenCountry <> '' then TitleMemo.Text := TitleEdit.Text + ' - ' + ChosenCountry;\n"
        "end;\n"
        "\n"
        "procedure CaptionBandOnBeforePrint(Sender: TObject);\n"
        "begin\n"
        "  PhoneCaption.Visible := PhoneCheck.Checked;\n"
        "end;\n"
        "\n"
        "procedure CustomerRowOnBeforePrint(Sender: TObject);\n"
        "begin\n"
        "  CustomerRow.Visible := (ChosenCountry = '') or (<Customers.\"Country\"> = ChosenCountry);\n"
        "  PhoneMemo.Visible := PhoneCheck.Checked;\n"
        "end;\n"
        "\n"
        "begin\n"
        "end."));
    S.Save(Dir, 42);
}

// The script works on the controls twice. While the form is open, their events update labels and
// enable the notes; when the report is built, the title's handler reads their final state. Both
// use ChosenSize and ChosenColor, so the form and the page word the choice alike.
void Sample43(const QString& Dir, TDataModule3* D) {
    TSample S(
        D, QStringLiteral("Controls and events"),
        {QStringLiteral("The controls of a dialog form and their events."), QString(),
         QStringLiteral("A dialog form with every kind of control. The script answers their events while "
                        "the form is shown: typing, choosing, checking and clicking change the form itself. "
                        "The report then prints what was chosen.")});
    auto* Title = S.Title(QStringLiteral("Controls and events"), 150);
    Title->FOnBeforePrint = QStringLiteral("TitleOnBeforePrint");
    auto* Result = S.Text(Title, 0, 44, kWidth, 146, QString(), 11);
    Result->SetName(QStringLiteral("ResultMemo"));

    TvekDialogPage* Page = DialogPage(S, QStringLiteral("Controls and events"), 470, 400);
    Label(S, Page, QStringLiteral("NameLabel"), 16, 20, QStringLiteral("Your name:"));
    auto* Name = Control<TvekEditControl>(S, Page, QStringLiteral("NameEdit"), 110, 16);
    Name->FOnChange = QStringLiteral("NameEditOnChange");
    auto* Echo = Label(S, Page, QStringLiteral("EchoLabel"), 240, 20, QStringLiteral("Type your name."));
    Echo->Font()->SetColor(0xFF1F3A5F);

    auto* Group = Control<TvekGroupBoxControl>(S, Page, QStringLiteral("SizeGroup"), 16, 52);
    Group->SetCaption(QStringLiteral("Size"));
    Group->SetHeight(90);
    Group->SetWidth(140);
    const char* Sizes[] = {"Small", "Medium", "Large"};
    // Each word gives a caption and a name, such as SmallRadio, so it cannot change without the
    // script. The tops are 22, 42 and 62 inside the group of height 90. Medium starts checked, in
    // agreement with InfoLabel's first text and the default of ChosenSize.
    for (int I = 0; I < 3; ++I) {
        auto* R = Control<TvekRadioButtonControl>(
            S, Group, QStringLiteral("%1Radio").arg(QLatin1String(Sizes[I])), 12, 22 + 20 * I);
        R->SetCaption(QLatin1String(Sizes[I]));
        R->SetChecked(I == 1);
        R->FOnChange = QStringLiteral("SizeOnChange");
    }

    auto* Colors = Control<TvekListBoxControl>(S, Page, QStringLiteral("ColorList"), 170, 58);
    Colors->SetHeight(84);
    Colors->Items()->SetText(QStringLiteral("Red\nGreen\nBlue\nYellow"));
    Colors->FOnClick = QStringLiteral("ColorListOnClick");
    auto* Shape = Control<TvekComboBoxControl>(S, Page, QStringLiteral("ShapeBox"), 306, 58);
    Shape->SetWidth(150);
    Shape->SetText(QStringLiteral("Circle\nSquare\nTriangle"));
    // The script reads Items[ItemIndex] of this box without testing the index, so it must start on
    // a valid item. The colour list has no such start, and ChosenColor tests its index.
    Shape->SetItemIndex(0);
    Shape->FOnChange = QStringLiteral("ShapeBoxOnChange");
    auto* Day = Control<TvekDateEditControl>(S, Page, QStringLiteral("DayEdit"), 306, 90);
    Day->SetWidth(150);
    // A fixed day, so the saved template does not depend on when it is generated.
    Day->SetDate(EncodeDate(2026, 1, 1));

    auto* Notes = Control<TvekCheckBoxControl>(S, Page, QStringLiteral("NotesCheck"), 16, 156);
    Notes->SetCaption(QStringLiteral("Add notes"));
    Notes->FOnChange = QStringLiteral("NotesCheckOnChange");
    auto* Memo = Control<TvekMemoControl>(S, Page, QStringLiteral("NotesMemo"), 16, 178);
    Memo->SetWidth(280);
    Memo->SetHeight(70);
    Memo->Lines()->SetText(QStringLiteral("Notes go here."));
    Memo->SetEnabled(false);

    auto* Panel = Control<TvekPanelControl>(S, Page, QStringLiteral("InfoPanel"), 16, 262);
    Panel->SetWidth(440);
    Panel->SetHeight(60);
    // As a child of the panel it leaves a margin of 10 on each side: 420 by 40 inside 440 by 60.
    // AutoSize is turned off so that the label keeps this size when ShowChoice changes its text.
    auto* Info = Label(S, Panel, QStringLiteral("InfoLabel"), 10, 10, QStringLiteral("Medium"));
    Info->SetAutoSize(false);
    Info->SetWidth(420);
    Info->SetHeight(40);
    Info->SetWordWrap(true);
    // The frame around the button comes from coordinates alone: the bevel spans 310 to 456 and the
    // button 330 to 436, 20 in on either side. Move them together.
    auto* Bevel = Control<TvekBevelControl>(S, Page, QStringLiteral("Bevel1"), 310, 178);
    Bevel->SetWidth(146);
    Bevel->SetHeight(70);
    auto* Clear = Control<TvekBitBtnControl>(S, Page, QStringLiteral("ClearButton"), 330, 200);
    Clear->SetWidth(106);
    Clear->SetCaption(QStringLiteral("Clear name"));
    Clear->FOnClick = QStringLiteral("ClearButtonOnClick");

    Button(S, Page, QStringLiteral("OkButton"), 296, 340, QStringLiteral("OK"), mrOk);
    Button(S, Page, QStringLiteral("CancelButton"), 381, 340, QStringLiteral("Cancel"), mrCancel);

    // Clicking Blue, index 2, with the rest untouched makes InfoLabel read 'Medium Blue Circle'.
    // MediumRadio is never read: 'Medium' is the answer unless the small or large button is
    // checked. The notes print as 'none' while their box is not ticked, whatever the memo holds.
    S.R.ScriptText()->SetText(QStringLiteral(
        "function ChosenSize: String;\n"
        "begin\n"
        "  Result := 'Medium';\n"
        "  if SmallRadio.Checked then Result := 'Small';\n"
        "  if LargeRadio.Checked then Result := 'Large';\n"
        "end;\n"
        "\n"
        "function ChosenColor: String;\n"
        "begin\n"
        "  Result := 'no colour';\n"
        "  if ColorList.ItemIndex >= 0 then Result := ColorList.Items[ColorList.ItemIndex];\n"
        "end;\n"
        "\n"
        "procedure ShowChoice;\n"
        "begin\n"
        "  InfoLabel.Caption := ChosenSize + ' ' + ChosenColor + ' ' + ShapeBox.Items[ShapeBox.ItemIndex];\n"
        "end;\n"
        "\n"
        "procedure NameEditOnChange(Sender: TvekComponent);\n"
        "begin\n"
        "  if NameEdit.Text = '' then EchoLabel.Caption := 'Type your name.'\n"
        "  else EchoLabel.Caption := 'Hello, ' + NameEdit.Text + '!';\n"
        "end;\n"
        "\n"
        "procedure SizeOnChange(Sender: TvekComponent);\n"
        "begin\n"
        "  ShowChoice;\n"
        "end;\n"
        "\n"
        "procedure ColorListOnClick(Sender: TvekComponent);\n"
        "begin\n"
        "  ShowChoice;\n"
        "end;\n"
        "\n"
        "procedure ShapeBoxOnChange(Sender: TvekComponent);\n"
        "begin\n"
        "  ShowChoice;\n"
        "end;\n"
        "\n"
        "procedure NotesCheckOnChange(Sender: TvekComponent);\n"
        "begin\n"
        "  NotesMemo.Enabled := NotesCheck.Checked;\n"
        "end;\n"
        "\n"
        "procedure ClearButtonOnClick(Sender: TvekComponent);\n"
        "begin\n"
        "  NameEdit.Text := '';\n"
        "end;\n"
        "\n"
        "procedure TitleOnBeforePrint(Sender: TObject);\n"
        "var Notes: String;\n"
        "begin\n"
        "  Notes := 'none';\n"
        "  if NotesCheck.Checked then Notes := NotesMemo.Lines.Text;\n"
        "  ResultMemo.Text := 'Name: ' + NameEdit.Text + #13#10 +\n"
        "    'Choice: ' + ChosenSize + ' ' + ChosenColor + ' ' + ShapeBox.Items[ShapeBox.ItemIndex] + #13#10 "
        "+\n"
        "    'Day: ' + DateToStr(DayEdit.Date) + #13#10 +\n"
        "    'Notes: ' + Notes;\n"
        "end;\n"
        "\n"
        "begin\n"
        "end."));
    S.Save(Dir, 43);
}

} // namespace

// A new dialog sample has to be called here: the functions above are in an unnamed namespace, so
// no other source file can reach them.
void vekDemoWriteDialogTemplates(const QString& Dir, TDataModule3* Data) {
    Sample41(Dir, Data);
    Sample42(Dir, Data);
    Sample43(Dir, Data);
}

} // namespace vekora
