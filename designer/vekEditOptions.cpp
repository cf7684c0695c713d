/*
 * Builds the dialog for the designer's options, shows the owning designer's settings in it and
 * writes them back. The constructor makes the widgets without texts, FormCreate gives them their
 * captions from the resources, and FormShow copies the designer's values in, so the dialog is
 * ready once the constructor returns. OK runs Validate and, when that returns an empty string,
 * FormClose, which stores the values straight into the designer. Restoring the defaults passes by
 * both and leaves the work to the designer. UnitsEnabled is asked when showing, checking and
 * writing alike, so the unit fields that are disabled for a page are neither checked nor stored.
 */
#include "designer/vekEditOptions.h"

#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogControls.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "designer/vekDesgn.h"
#include "designer/vekrcDesgn.h"
#include "rtl/Conversions.h"
#include "rtl/StringList.h"
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <algorithm>
#include <cmath>

namespace vekora {

// Appends without clearing, so the caller hands in an empty list. The sizes are plain decimal
// texts because FormShow finds the designer's size by its text: size 10 is looked up as "10".
void FillSizes(TStrings* List) {
    for (const char* Size :
         {"4", "5", "6", "7", "8", "9", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36"})
        List->Add(QLatin1String(Size));
}

namespace {

// Clearing first keeps a second FormShow from doubling the entries. Filling also disturbs the
// current index, so the choice is made after this, not before.
void FillBox(QComboBox* Box, TStrings* List) {
    Box->clear();
    for (int I = 0; I < List->Count(); ++I) Box->addItem(List->Strings(I));
}

// A grid step: a number above 0.
bool GridStepOk(const QLineEdit* E, double* Value = nullptr) {
    // Text that makes the conversion throw is simply a bad step, so a typing error never leaves
    // this function as an exception.
    try {
        const double V = vekStrToFloat(E->text());
        // The finite test is needed beside the comparison: infinity is above 0, and a NaN compares
        // false with everything, so both would pass "V <= 0" unnoticed.
        if (!std::isfinite(V) || V <= 0) return false;
        // Written on success only, so a caller's variable never takes a refused value.
        if (Value != nullptr) *Value = V;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TvekOptionsEditor::TvekOptionsEditor(TvekDesignerForm* ADesigner)
    : TvekForm(ADesigner), FDesigner(ADesigner) {
    setObjectName(QStringLiteral("TvekOptionsEditor"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // The object name given to a widget repeats its member name, so findChild can reach it by that
    // name.
    const auto Label = [this](QWidget* Parent, const char* Name) {
        auto* L = new QLabel(Parent);
        L->setObjectName(QLatin1String(Name));
        return L;
    };
    const auto Edit = [](QWidget* Parent, const char* Name) {
        auto* E = new QLineEdit(Parent);
        E->setObjectName(QLatin1String(Name));
        E->setFixedWidth(60);
        return E;
    };
    const auto Check = [](QWidget* Parent, const char* Name) {
        auto* C = new QCheckBox(Parent);
        C->setObjectName(QLatin1String(Name));
        return C;
    };
    const auto Combo = [](QWidget* Parent, const char* Name, bool Editable) {
        auto* C = new QComboBox(Parent);
        C->setObjectName(QLatin1String(Name));
        C->setEditable(Editable);
        return C;
    };
    auto* Main = new QVBoxLayout(this);

    // The grid group: its title is Label1.
    auto* Grid = new QGroupBox(this);
    // This label only carries a caption: FormCreate puts the text in it and the constructor copies
    // it to the group's title later. It is in no layout and would otherwise be drawn over the
    // dialog's corner. Label5 and Label6 serve their groups the same way.
    Label1 = Label(this, "Label1");
    Label1->hide();
    auto* GL = new QGridLayout(Grid);
    Label2 = Label(Grid, "Label2");
    Label3 = Label(Grid, "Label3");
    GL->addWidget(Label2, 0, 0);
    GL->addWidget(Label3, 0, 1, 1, 2);
    // The three radio buttons share one parent, which is what makes them exclude each other; no
    // button group is needed as long as they stay in the same group box.
    CMRB = new QRadioButton(Grid);
    CMRB->setObjectName(QStringLiteral("CMRB"));
    InchesRB = new QRadioButton(Grid);
    InchesRB->setObjectName(QStringLiteral("InchesRB"));
    PixelsRB = new QRadioButton(Grid);
    PixelsRB->setObjectName(QStringLiteral("PixelsRB"));
    CME = Edit(Grid, "CME");
    InchesE = Edit(Grid, "InchesE");
    PixelsE = Edit(Grid, "PixelsE");
    DialogFormE = Edit(Grid, "DialogFormE");
    Label13 = Label(Grid, "Label13");
    Label14 = Label(Grid, "Label14");
    Label15 = Label(Grid, "Label15");
    Label16 = Label(Grid, "Label16");
    Label4 = Label(Grid, "Label4");
    GL->addWidget(CMRB, 1, 0);
    GL->addWidget(CME, 1, 1);
    GL->addWidget(Label13, 1, 2);
    GL->addWidget(InchesRB, 2, 0);
    GL->addWidget(InchesE, 2, 1);
    GL->addWidget(Label14, 2, 2);
    GL->addWidget(PixelsRB, 3, 0);
    GL->addWidget(PixelsE, 3, 1);
    GL->addWidget(Label15, 3, 2);
    // A label stands here where the rows above have a radio button: this step belongs to no
    // selectable unit, so it stays editable and is stored whatever the page is.
    GL->addWidget(Label4, 4, 0);
    GL->addWidget(DialogFormE, 4, 1);
    GL->addWidget(Label16, 4, 2);
    ShowGridCB = Check(Grid, "ShowGridCB");
    AlignGridCB = Check(Grid, "AlignGridCB");
    GL->addWidget(ShowGridCB, 5, 0, 1, 3);
    GL->addWidget(AlignGridCB, 6, 0, 1, 3);
    Main->addWidget(Grid);

    auto* Fonts = new QGroupBox(this);
    Label6 = Label(this, "Label6");
    Label6->hide();
    auto* FL = new QGridLayout(Fonts);
    Label7 = Label(Fonts, "Label7");
    Label8 = Label(Fonts, "Label8");
    Label9 = Label(Fonts, "Label9");
    Label10 = Label(Fonts, "Label10");
    // None of the four boxes can be typed in, so a value missing from a list can be shown only if
    // FormShow adds it.
    CodeWindowFontCB = Combo(Fonts, "CodeWindowFontCB", false);
    CodeWindowSizeCB = Combo(Fonts, "CodeWindowSizeCB", false);
    MemoEditorFontCB = Combo(Fonts, "MemoEditorFontCB", false);
    MemoEditorSizeCB = Combo(Fonts, "MemoEditorSizeCB", false);
    ObjectFontCB = Check(Fonts, "ObjectFontCB");
    FL->addWidget(Label7, 0, 0);
    FL->addWidget(Label9, 0, 1);
    FL->addWidget(CodeWindowFontCB, 1, 0);
    FL->addWidget(CodeWindowSizeCB, 1, 1);
    FL->addWidget(Label8, 2, 0);
    FL->addWidget(Label10, 2, 1);
    FL->addWidget(MemoEditorFontCB, 3, 0);
    FL->addWidget(MemoEditorSizeCB, 3, 1);
    FL->addWidget(ObjectFontCB, 4, 0, 1, 2);
    FL->setColumnStretch(0, 1);
    Main->addWidget(Fonts);

    auto* Other = new QGroupBox(this);
    Label5 = Label(this, "Label5");
    Label5->hide();
    auto* OL = new QGridLayout(Other);
    EditAfterInsCB = Check(Other, "EditAfterInsCB");
    FreeBandsCB = Check(Other, "FreeBandsCB");
    Label12 = Label(Other, "Label12");
    GapE = Edit(Other, "GapE");
    Label17 = Label(Other, "Label17");
    BandsCaptionsCB = Check(Other, "BandsCaptionsCB");
    DropFieldsCB = Check(Other, "DropFieldsCB");
    StartupCB = Check(Other, "StartupCB");
    OL->addWidget(EditAfterInsCB, 0, 0, 1, 3);
    OL->addWidget(FreeBandsCB, 1, 0, 1, 3);
    OL->addWidget(Label12, 2, 0);
    OL->addWidget(GapE, 2, 1);
    OL->addWidget(Label17, 2, 2);
    OL->addWidget(BandsCaptionsCB, 3, 0, 1, 3);
    OL->addWidget(DropFieldsCB, 4, 0, 1, 3);
    OL->addWidget(StartupCB, 5, 0, 1, 3);
    Main->addWidget(Other);

    auto* Buttons = new QHBoxLayout;
    RestoreDefaultsB = new QPushButton(this);
    RestoreDefaultsB->setObjectName(QStringLiteral("RestoreDefaultsB"));
    OkB = new QPushButton(this);
    OkB->setObjectName(QStringLiteral("OkB"));
    OkB->setDefault(true);
    CancelB = new QPushButton(this);
    CancelB->setObjectName(QStringLiteral("CancelB"));
    Buttons->addWidget(RestoreDefaultsB);
    Buttons->addStretch(1);
    Buttons->addWidget(OkB);
    Buttons->addWidget(CancelB);
    Main->addLayout(Buttons);
    connect(OkB, &QPushButton::clicked, this, [this] { vekGuard([this] { OkBClick(); }); });
    // Nothing reaches the designer before OK, so closing is enough to drop the edits.
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(RestoreDefaultsB, &QPushButton::clicked, this,
            [this] { vekGuard([this] { RestoreDefaultsBClick(); }); });

    // Has to come before the titles are copied and the size is taken: the labels are empty until
    // now, and sizeHint depends on the captions.
    FormCreate();
    Grid->setTitle(Label1->text());
    Fonts->setTitle(Label6->text());
    Other->setTitle(Label5->text());
    // At least the width the dialog was drawn with; wider where a larger font needs it.
    resize(std::max(349, sizeHint().width()), sizeHint().height());
    FormShow();
}

// The text number of a label is 3000 plus its own number, so Label12 takes 3012; there is no
// Label11, and 3011 is not used. The buttons and check boxes follow no such rule and are paired
// one by one.
void TvekOptionsEditor::FormCreate() {
    setWindowTitle(vekGet(3000));
    const std::pair<QLabel*, int> Labels[] = {
        {Label1, 3001},  {Label2, 3002},  {Label3, 3003},  {Label4, 3004},  {Label5, 3005},  {Label6, 3006},
        {Label7, 3007},  {Label8, 3008},  {Label9, 3009},  {Label10, 3010}, {Label12, 3012}, {Label13, 3013},
        {Label14, 3014}, {Label15, 3015}, {Label16, 3016}, {Label17, 3017}};
    for (const auto& [L, Id] : Labels) L->setText(vekGet(Id));
    CMRB->setText(vekGet(3018));
    InchesRB->setText(vekGet(3019));
    PixelsRB->setText(vekGet(3020));
    const std::pair<QCheckBox*, int> Checks[] = {
        {ShowGridCB, 3021},  {AlignGridCB, 3022},  {EditAfterInsCB, 3023}, {ObjectFontCB, 3024},
        {FreeBandsCB, 3028}, {DropFieldsCB, 3029}, {StartupCB, 3030},      {BandsCaptionsCB, 3032}};
    for (const auto& [C, Id] : Checks) C->setText(vekGet(Id));
    RestoreDefaultsB->setText(vekGet(3031));
    OkB->setText(vekGet(1));
    CancelB->setText(vekGet(2));
}

// Casting a null page gives null, so having no page counts as an ordinary page and the units stay
// enabled. The page is looked up at each call, so the answer follows the designer's current page.
bool TvekOptionsEditor::UnitsEnabled() const {
    // A dialog page or a dot-matrix page has units of its own.
    const TvekComponent* Page = FDesigner->Page();
    return dynamic_cast<const TvekDialogPage*>(Page) == nullptr &&
           dynamic_cast<const TvekDMPPage*>(Page) == nullptr;
}

void TvekOptionsEditor::FormShow() {
    TStringList Fonts;
    FillFontsList(&Fonts);
    FillBox(CodeWindowFontCB, &Fonts);
    FillBox(MemoEditorFontCB, &Fonts);
    TStringList Sizes;
    FillSizes(&Sizes);
    FillBox(CodeWindowSizeCB, &Sizes);
    FillBox(MemoEditorSizeCB, &Sizes);

    const bool Enabled = UnitsEnabled();
    for (QWidget* W : std::initializer_list<QWidget*>{CMRB, InchesRB, PixelsRB, CME, InchesE, PixelsE})
        W->setEnabled(Enabled);
    // Units other than these three leave the radio buttons as they are.
    switch (FDesigner->Units()) {
    case duCM: CMRB->setChecked(true); break;
    case duInches: InchesRB->setChecked(true); break;
    case duPixels: PixelsRB->setChecked(true); break;
    default: break;
    }
    // The index is the same as in the setters FormClose uses: what is read here as GridSize(1)
    // goes back through SetGridSize1, and so on up to 4.
    CME->setText(FloatToStr(FDesigner->GridSize(1)));
    InchesE->setText(FloatToStr(FDesigner->GridSize(2)));
    PixelsE->setText(FloatToStr(FDesigner->GridSize(3)));
    DialogFormE->setText(FloatToStr(FDesigner->GridSize(4)));
    ShowGridCB->setChecked(FDesigner->ShowGrid());
    AlignGridCB->setChecked(FDesigner->GridAlign());
    EditAfterInsCB->setChecked(FDesigner->EditAfterInsert);
    BandsCaptionsCB->setChecked(FDesigner->ShowBandCaptions());
    DropFieldsCB->setChecked(FDesigner->DropFields);
    StartupCB->setChecked(FDesigner->ShowStartup);
    // Hidden, but still filled: FormClose reads it like the others, so the designer's value passes
    // through unchanged.
    StartupCB->hide();
    FreeBandsCB->setChecked(FDesigner->FreeBandsPlacement);
    GapE->setText(QString::number(FDesigner->GapBetweenBands));

    // A font that is not installed still shows by its name, and OK keeps it.
    const auto ShowFont = [](QComboBox* Box, const QString& Name) {
        // Inserting at the top shifts the other entries by one, which does no harm because
        // FormClose stores the text and not the index. A blank name is not added; if the list has
        // no such entry the box shows nothing, and FormClose then leaves the designer's name
        // alone.
        if (!Name.trimmed().isEmpty() && Box->findText(Name) < 0) Box->insertItem(0, Name);
        Box->setCurrentIndex(Box->findText(Name));
    };
    ShowFont(CodeWindowFontCB, FDesigner->CodeFontName);
    const QString CodeSize = QString::number(FDesigner->CodeFontSize);
    // A size outside the fixed list, such as 11, is added at the end so that it can be selected
    // and comes back unchanged on OK.
    if (CodeWindowSizeCB->findText(CodeSize) < 0) CodeWindowSizeCB->addItem(CodeSize);
    CodeWindowSizeCB->setCurrentIndex(CodeWindowSizeCB->findText(CodeSize));
    ShowFont(MemoEditorFontCB, FDesigner->MemoFontName);
    // A size that is not listed gives index -1 and an empty box; FormClose skips a box in that
    // state, so the designer keeps its size.
    MemoEditorSizeCB->setCurrentIndex(MemoEditorSizeCB->findText(QString::number(FDesigner->MemoFontSize)));
    ObjectFontCB->setChecked(FDesigner->UseObjectFont);
}

// Stops at the first bad field, in the order the dialog shows them: centimetres, inches, pixels,
// the dialog step, then the gap. It changes nothing, so it may be called at any time.
QString TvekOptionsEditor::Validate() const {
    const auto Named = [](const QLabel* L, const QString& Text) {
        return vekGet(3003) + QStringLiteral(" (") + (L ? L->text() : QString()) + QStringLiteral("): ") +
               Text;
    };
    std::vector<std::pair<const QLineEdit*, const QLabel*>> Steps = {{DialogFormE, Label4}};
    // Put in front of the dialog step so that the topmost bad field is reported. Disabled fields
    // are left out, since the user could not correct them.
    if (UnitsEnabled()) Steps.insert(Steps.begin(), {{CME, Label13}, {InchesE, Label14}, {PixelsE, Label15}});
    for (const auto& [E, L] : Steps)
        if (!GridStepOk(E)) return Named(L, E->text());
    bool Ok = false;
    // An empty text, a fraction such as "1.5" and a number too large for an int all clear Ok. A
    // gap of 0 is accepted, -1 is not.
    const int Gap = GapE->text().trimmed().toInt(&Ok);
    if (!Ok || Gap < 0) return Label12->text() + QStringLiteral(" ") + GapE->text();
    return QString();
}

// The steps go through GridStepOk again, so a bad one would leave the designer's step as it was.
// The gap has no such guard: toInt turns unreadable text into 0, which is why Validate has to come
// first.
void TvekOptionsEditor::FormClose() {
    double V = 0;
    if (GridStepOk(DialogFormE, &V)) FDesigner->SetGridSize4(V);
    if (UnitsEnabled()) {
        if (GridStepOk(CME, &V)) FDesigner->SetGridSize1(V);
        if (GridStepOk(InchesE, &V)) FDesigner->SetGridSize2(V);
        if (GridStepOk(PixelsE, &V)) FDesigner->SetGridSize3(V);
        // The last choice also covers the case that no button is checked.
        FDesigner->SetUnits(CMRB->isChecked() ? duCM : InchesRB->isChecked() ? duInches : duPixels);
    }
    FDesigner->SetShowGrid(ShowGridCB->isChecked());
    FDesigner->SetGridAlign(AlignGridCB->isChecked());
    FDesigner->EditAfterInsert = EditAfterInsCB->isChecked();
    FDesigner->SetShowBandCaptions(BandsCaptionsCB->isChecked());
    FDesigner->DropFields = DropFieldsCB->isChecked();
    FDesigner->ShowStartup = StartupCB->isChecked();
    FDesigner->FreeBandsPlacement = FreeBandsCB->isChecked();
    FDesigner->GapBetweenBands = GapE->text().trimmed().toInt();
    // An index below 0 means that nothing is selected, and the designer's own value is kept
    // instead of an empty name or a size of 0.
    if (CodeWindowFontCB->currentIndex() >= 0) FDesigner->CodeFontName = CodeWindowFontCB->currentText();
    if (CodeWindowSizeCB->currentIndex() >= 0)
        FDesigner->CodeFontSize = CodeWindowSizeCB->currentText().toInt();
    if (MemoEditorFontCB->currentIndex() >= 0) FDesigner->MemoFontName = MemoEditorFontCB->currentText();
    if (MemoEditorSizeCB->currentIndex() >= 0)
        FDesigner->MemoFontSize = MemoEditorSizeCB->currentText().toInt();
    FDesigner->UseObjectFont = ObjectFontCB->isChecked();
}

void TvekOptionsEditor::OkBClick() {
    const QString Wrong = Validate();
    if (!Wrong.isEmpty()) {
        vekErrorMsg(Wrong);
        return;
    }
    // Done before the modal result is set, so whoever sees mrOk finds the designer already
    // updated.
    FormClose();
    SetModalResult(mrOk);
}

// Validate is not run, so a bad text in a field does not block the reset. The result is mrOk
// because the settings did change, and a caller must not take this for a cancelled dialog.
void TvekOptionsEditor::RestoreDefaultsBClick() {
    FDesigner->RestoreState(true, false);
    SetModalResult(mrOk);
}

void TvekOptionsEditor::keyPressEvent(QKeyEvent* Event) {
    // Help has no pages to open; the key is taken so that it reaches nothing else.
    if (Event->key() == Qt::Key_F1) {
        Event->accept();
        return;
    }
    // The remaining keys go on to the base form, whose own handling would be lost without this
    // call.
    TvekForm::keyPressEvent(Event);
}

} // namespace vekora
