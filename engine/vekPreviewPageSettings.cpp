/*
 * Builds a dialog that edits one report page's paper, orientation and margins, and writes them
 * back when the user accepts. FormShow copies the page into the controls, the handlers keep the
 * paper list, the two size edits and the orientation in step while the user works, and done checks
 * the edits and stores them. Lengths are held in millimetres and become the user's unit only in
 * the text of the edits, by way of ToText and FromText. FUpdating is raised while code fills the
 * controls, so that handlers triggered by that do not act on half-filled values. The page and
 * report pointers have to be set before FormShow runs.
 */
#include "engine/vekPreviewPageSettings.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "rtl/Conversions.h"
#include "rtl/Dialogs.h"
#include "rtl/IniFiles.h"
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <cmath>

namespace vekora {

// Only inches have their own factor; every other unit takes the centimetre branch. 210 mm gives
// 21, or about 8.27 in inches.
double mmToUnits(double mm, TvekDesignerUnits Units) {
    return Units == duInches ? mm / 25.4 : mm / 10;
}

// The exact reverse of mmToUnits, with the same choice of branch; the two must change together, or
// a value shown and read back would drift.
double UnitsTomm(double Value, TvekDesignerUnits Units) {
    return Units == duInches ? Value * 25.4 : Value * 10;
}

namespace {
namespace vekPageSettingsImpl {

// A sheet of W x H pixels with a folded corner.
QPixmap SheetPicture(int W, int H) {
    QPixmap Pixmap(W, H);
    // A new pixmap has undefined contents; the transparent fill lets the dialog's background show
    // through the cut corner.
    Pixmap.fill(Qt::transparent);
    QPainter P(&Pixmap);
    P.setPen(Qt::black);
    P.setBrush(Qt::white);
    const int Fold = 6;
    // The last pixel of a side is at W - 1 or H - 1. For a sheet of 26 x 32 the cut runs from (19,
    // 0) to (25, 6), and the two lines drawn after the polygon close the folded triangle.
    const QPoint Outline[] = {{0, 0}, {W - 1 - Fold, 0}, {W - 1, Fold}, {W - 1, H - 1}, {0, H - 1}};
    P.drawPolygon(Outline, 5);
    P.drawLine(W - 1 - Fold, 0, W - 1 - Fold, Fold);
    P.drawLine(W - 1 - Fold, Fold, W - 1, Fold);
    return Pixmap;
}

QLabel* Label(const QString& Text, QWidget* Parent, int X, int Y) {
    auto* L = new QLabel(Text, Parent);
    L->move(X, Y);
    return L;
}

// A caption, an edit and its unit on one line.
void Row(QWidget* Parent, int LabelX, int EditX, int EditWidth, int Y, QLabel*& Caption, QLineEdit*& Edit,
         QLabel*& Unit) {
    // The texts stay empty here; FormShow fills in captions and units. The label sits 2 pixels
    // lower than the edit to line up with its text.
    Caption = Label(QString(), Parent, LabelX, Y + 2);
    Edit = new QLineEdit(Parent);
    Edit->setGeometry(EditX, Y, EditWidth, 21);
    Unit = Label(QString(), Parent, EditX + EditWidth + 5, Y + 2);
}

} // namespace vekPageSettingsImpl
} // namespace

// Creates and places the controls without texts or values, which come with FormShow. Each control
// has the dialog or one of its group boxes as parent, and Qt deletes it with that parent.
TvekPageSettingsForm::TvekPageSettingsForm(QWidget* Parent) : QDialog(Parent), FShownOrientation(poPortrait) {
    using namespace vekPageSettingsImpl;
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(286, 359);

    SizeL = new QGroupBox(this);
    SizeL->setGeometry(4, 4, 277, 101);
    SizeCB = new QComboBox(SizeL);
    SizeCB->setGeometry(8, 18, 261, 21);
    Row(SizeL, 8, 64, 73, 46, WidthL, WidthE, UnitL1);
    Row(SizeL, 8, 64, 73, 70, HeightL, HeightE, UnitL2);

    OrientationL = new QGroupBox(this);
    OrientationL->setGeometry(4, 108, 277, 65);
    PortraitRB = new QRadioButton(OrientationL);
    PortraitRB->move(8, 18);
    LandscapeRB = new QRadioButton(OrientationL);
    LandscapeRB->move(8, 40);
    auto* OrientationGroup = new QButtonGroup(this);
    OrientationGroup->addButton(PortraitRB);
    OrientationGroup->addButton(LandscapeRB);
    PortraitImg = new QLabel(OrientationL);
    PortraitImg->setGeometry(148, 21, 26, 32);
    PortraitImg->setPixmap(SheetPicture(26, 32));
    LandscapeImg = new QLabel(OrientationL);
    LandscapeImg->setGeometry(148, 24, 32, 26);
    LandscapeImg->setPixmap(SheetPicture(32, 26));

    MarginsL = new QGroupBox(this);
    MarginsL->setGeometry(4, 176, 277, 73);
    Row(MarginsL, 8, 52, 60, 20, LeftL, MarginLeftE, UnitL3);
    Row(MarginsL, 8, 52, 60, 44, TopL, MarginTopE, UnitL4);
    Row(MarginsL, 142, 192, 55, 20, RightL, MarginRightE, UnitL5);
    Row(MarginsL, 142, 192, 55, 44, BottomL, MarginBottomE, UnitL6);

    OtherL = new QGroupBox(this);
    OtherL->setGeometry(4, 252, 277, 65);
    ApplyToCurRB = new QRadioButton(OtherL);
    ApplyToCurRB->move(8, 18);
    ApplyToAllRB = new QRadioButton(OtherL);
    ApplyToAllRB->move(8, 40);
    auto* ChangesGroup = new QButtonGroup(this);
    ChangesGroup->addButton(ApplyToCurRB);
    ChangesGroup->addButton(ApplyToAllRB);
    // The starting choice, so NeedRebuild is true after OK unless the user picks the current page.
    ApplyToAllRB->setChecked(true);

    OKB = new QPushButton(this);
    OKB->setGeometry(126, 328, 75, 25);
    OKB->setDefault(true);
    CancelB = new QPushButton(this);
    CancelB->setGeometry(206, 328, 75, 25);
    connect(OKB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);

    // One connection serves both buttons: they exclude each other, so choosing either one toggles
    // PortraitRB. The signal also comes from setChecked in FormShow, where FUpdating limits the
    // handler to switching the pictures.
    connect(PortraitRB, &QRadioButton::toggled, this, [this](bool) { PortraitRBClick(); });
    // activated comes only from a choice by the user, so the setCurrentIndex calls in FormShow and
    // WidthEChange do not refill the size edits.
    connect(SizeCB, &QComboBox::activated, this, [this](int) { SizeCBClick(); });
    // textEdited is not sent for setText, so sizes written by code do not switch the list to the
    // custom paper.
    connect(WidthE, &QLineEdit::textEdited, this, [this](const QString&) { WidthEChange(); });
    connect(HeightE, &QLineEdit::textEdited, this, [this](const QString&) { WidthEChange(); });
}

QString TvekPageSettingsForm::ToText(double mm) const {
    return FloatToStr(mmToUnits(mm, FUnits));
}

// A conversion error and an infinite or NaN value both give false, and mm then keeps what it held.
bool TvekPageSettingsForm::FromText(const QLineEdit* Edit, double& mm) const {
    try {
        const double Value = vekStrToFloat(Edit->text());
        if (!std::isfinite(Value)) return false;
        mm = UnitsTomm(Value, FUnits);
        return true;
    } catch (const Exception&) {
        return false;
    }
}

int TvekPageSettingsForm::SelectedPaper() const {
    const TvekCustomPrinter* Printer = vekPrinters()->GetCurrentPrinter();
    const int Index = SizeCB->currentIndex();
    // By position: papers of a printer may share a name (the virtual printer's are all unnamed).
    if (!Printer || Index < 0 || Index >= Printer->Papers()->Count()) return vekCustomPaper;
    return Printer->PaperNumber(Index);
}

TPrinterOrientation TvekPageSettingsForm::SelectedOrientation() const {
    return PortraitRB->isChecked() ? poPortrait : poLandscape;
}

void TvekPageSettingsForm::FormShow() {
    FUpdating = true;
    setWindowTitle(vekGet(400));
    SizeL->setTitle(vekGet(403));
    WidthL->setText(vekGet(401));
    HeightL->setText(vekGet(402));
    OrientationL->setTitle(vekGet(404));
    PortraitRB->setText(vekGet(410));
    LandscapeRB->setText(vekGet(411));
    MarginsL->setTitle(vekGet(409));
    LeftL->setText(vekGet(405));
    TopL->setText(vekGet(406));
    RightL->setText(vekGet(407));
    BottomL->setText(vekGet(408));
    OtherL->setTitle(vekGet(412));
    ApplyToCurRB->setText(vekGet(413));
    ApplyToAllRB->setText(vekGet(414));
    OKB->setText(vekGet(1));
    CancelB->setText(vekGet(2));

    FUnits = duCM;
    if (FReport) {
        const int Units = FReport->GetIniFile()->ReadInteger(QStringLiteral("TvekDesignerForm"),
                                                             QStringLiteral("Units"), 0);
        // The stored number is checked before the cast; one outside the enumeration leaves
        // centimetres in force.
        if (Units >= int(duCM) && Units <= int(duChars)) FUnits = TvekDesignerUnits(Units);
    }
    const QString Unit =
        vekResources().Get(FUnits == duInches ? QStringLiteral("uInch") : QStringLiteral("uCm"));
    for (QLabel* L : {UnitL1, UnitL2, UnitL3, UnitL4, UnitL5, UnitL6}) L->setText(Unit);

    SizeCB->clear();
    if (const TvekCustomPrinter* Printer = vekPrinters()->GetCurrentPrinter()) {
        const TStrings* Papers = Printer->Papers();
        // Adds exactly one item per paper, in the printer's order, because SelectedPaper uses the
        // item's index as the paper's position.
        for (int I = 0; I < Papers->Count(); ++I) {
            QString Name = Papers->Strings(I);
            double W = 0, H = 0;
            // Unnamed papers of the table show their size.
            if (Name.isEmpty() && vekGetPaperDimensions(Printer->PaperNumber(I), W, H))
                Name = QStringLiteral("%1 x %2 mm").arg(FloatToStr(W), FloatToStr(H));
            SizeCB->addItem(Name);
        }
        int Index = FPage ? Printer->PaperIndex(FPage->PaperSize()) : -1;
        // A paper the printer does not list is shown as the custom one. If that is missing too,
        // the index stays -1, nothing is selected, and SelectedPaper still answers vekCustomPaper.
        if (Index < 0) Index = Printer->PaperIndex(vekCustomPaper);
        SizeCB->setCurrentIndex(Index);
    }

    if (FPage) {
        WidthE->setText(ToText(FPage->PaperWidth()));
        HeightE->setText(ToText(FPage->PaperHeight()));
        MarginLeftE->setText(ToText(FPage->LeftMargin()));
        MarginTopE->setText(ToText(FPage->TopMargin()));
        MarginRightE->setText(ToText(FPage->RightMargin()));
        MarginBottomE->setText(ToText(FPage->BottomMargin()));
        // Remembered before PortraitRBClick runs below, so that opening the dialog on a landscape
        // page does not count as a turn and swap a custom size.
        FShownOrientation = FPage->Orientation();
        (FShownOrientation == poPortrait ? PortraitRB : LandscapeRB)->setChecked(true);
    }
    FUpdating = false;
    // Runs with FUpdating off, so it goes on to SizeCBClick: a paper of the table gets its table
    // size in the edits, while a custom one keeps the page's size.
    PortraitRBClick();
}

void TvekPageSettingsForm::PortraitRBClick() {
    PortraitImg->setVisible(PortraitRB->isChecked());
    LandscapeImg->setVisible(LandscapeRB->isChecked());
    if (FUpdating) return;
    const TPrinterOrientation Orientation = SelectedOrientation();
    // Only a real change of orientation swaps the sizes; papers of the table are turned by
    // SizeCBClick instead. A custom 100 x 150 mm sheet shown as 10 and 15 cm becomes 15 and 10. If
    // either edit holds no number, both stay as typed.
    if (Orientation != FShownOrientation && SelectedPaper() == vekCustomPaper) {
        // A custom sheet turns with the orientation.
        double W = 0, H = 0;
        if (FromText(WidthE, W) && FromText(HeightE, H)) {
            FUpdating = true;
            WidthE->setText(ToText(H));
            HeightE->setText(ToText(W));
            FUpdating = false;
        }
    }
    FShownOrientation = Orientation;
    SizeCBClick();
}

void TvekPageSettingsForm::SizeCBClick() {
    if (FUpdating || SizeCB->count() == 0) return;
    FUpdating = true;
    double W = 0, H = 0;
    // A paper of the table brings its size, lying as the orientation says; a custom one keeps the
    // sizes typed.
    if (vekGetPaperDimensions(SelectedPaper(), W, H)) {
        // A table size of 210 x 297 mm is shown as 29.7 and 21 cm when landscape is chosen.
        if (SelectedOrientation() == poLandscape) std::swap(W, H);
        WidthE->setText(ToText(W));
        HeightE->setText(ToText(H));
    }
    FUpdating = false;
}

// Typing in either size edit makes the paper a custom one, so that done does not store a table
// paper over the typed size.
void TvekPageSettingsForm::WidthEChange() {
    if (FUpdating) return;
    const TvekCustomPrinter* Printer = vekPrinters()->GetCurrentPrinter();
    const int Custom = Printer ? Printer->PaperIndex(vekCustomPaper) : -1;
    SizeCB->setCurrentIndex(Custom >= 0 ? Custom : 0);
}

bool TvekPageSettingsForm::NeedRebuild() const {
    return ApplyToAllRB->isChecked();
}

// Stops at the first field that fails and names it by its caption. It changes neither the controls
// nor the page.
QString TvekPageSettingsForm::Validate() const {
    struct Field {
        const QLineEdit* Edit;
        const QLabel* Label;
        bool Size; // a paper size: more than zero; a margin may be zero
    } Fields[] = {{WidthE, WidthL, true},    {HeightE, HeightL, true},      {MarginLeftE, LeftL, false},
                  {MarginTopE, TopL, false}, {MarginRightE, RightL, false}, {MarginBottomE, BottomL, false}};
    // Millimetres in the order of Fields: width, height, left, top, right, bottom. The margin
    // checks below rely on these positions.
    double Values[6] = {};
    for (int I = 0; I < 6; ++I) {
        const Field& F = Fields[I];
        double mm = 0;
        // The limits apply after conversion to millimetres, so they are the same for every unit;
        // the upper one is 100 metres.
        const bool Ok = FromText(F.Edit, mm) && (F.Size ? mm > 0 : mm >= 0) && mm < 1e5;
        if (!Ok) return QStringLiteral("%1: '%2' is not a valid value").arg(F.Label->text(), F.Edit->text());
        Values[I] = mm;
    }
    // The margins must leave some paper to print on.
    if (Values[2] + Values[4] >= Values[0])
        return QStringLiteral("%1, %2: the margins are wider than the paper")
            .arg(LeftL->text(), RightL->text());
    // Equality fails as well: a height of 100 mm with margins of 60 and 40 would leave nothing.
    if (Values[3] + Values[5] >= Values[1])
        return QStringLiteral("%1, %2: the margins are higher than the paper")
            .arg(TopL->text(), BottomL->text());
    return QString();
}

// OK and Cancel both end here through accept and reject. Only an accepted result with a page set
// is checked and stored.
void TvekPageSettingsForm::done(int Result) {
    if (Result == QDialog::Accepted && FPage) {
        const QString Error = Validate();
        if (!Error.isEmpty()) {
            vekErrorMsg(Error);
            return; // stays open, the page untouched
        }
        double W = 0, H = 0, L = 0, T = 0, R = 0, B = 0;
        // Validate has just read the same texts successfully, so the results need no second check.
        FromText(WidthE, W);
        FromText(HeightE, H);
        FromText(MarginLeftE, L);
        FromText(MarginTopE, T);
        FromText(MarginRightE, R);
        FromText(MarginBottomE, B);
        const int Paper = SelectedPaper();
        // Has to precede SetPaperSize, which picks the measures of a table paper by the page's
        // orientation.
        FPage->SetOrientation(SelectedOrientation());
        FPage->SetPaperWidth(W);
        FPage->SetPaperHeight(H);
        // After the sizes: a paper of the table sets its own size for the orientation.
        FPage->SetPaperSize(Paper);
        FPage->SetLeftMargin(L);
        FPage->SetTopMargin(T);
        FPage->SetRightMargin(R);
        FPage->SetBottomMargin(B);
        FPage->AlignChildren();
    }
    QDialog::done(Result);
}

bool vekShowPageSettings(TvekReportPage* Page, TvekReport* Report, bool& NeedRebuild, QWidget* Parent) {
    TvekPageSettingsForm Form(Parent);
    Form.FPage = Page;
    Form.FReport = Report;
    // exec does not call FormShow, so it is called by hand, after the page and report it reads are
    // set.
    Form.FormShow();
    // Cleared first, so a cancelled dialog never asks for a rebuild.
    NeedRebuild = false;
    if (Form.exec() != QDialog::Accepted) return false;
    NeedRebuild = Form.NeedRebuild();
    return true;
}

} // namespace vekora
