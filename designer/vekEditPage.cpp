/*
 * Edits a report page's paper, orientation, margins, trays, columns and print switches. The page
 * holds millimetres and the fields show the designer's units, so values are converted on the way
 * in by FormShow and on the way out by Validate and ChangePage. Meanwhile the handlers keep the
 * paper list, the orientation and the size fields in step with the help of the current printer.
 * FUpdating is the flag they share: while it is set, changes made by the code itself do not start
 * another round. OK only validates and sets the modal result; FormClose then writes the page and
 * its subreport pages.
 */
#include "designer/vekEditPage.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekPrinter.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "designer/vekDesgn.h"
#include "designer/vekEditCommon.h"
#include "rtl/StringList.h"
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

namespace {

// A sheet of paper with its lines of text, upright or lying.
QPixmap PaperPicture(bool Landscape) {
    const int W = Landscape ? 44 : 32, H = Landscape ? 32 : 44;
    // The sheet's outline is one pixel wide and covers W + 1 by H + 1 pixels, so a pixmap of
    // exactly W by H would cut off its right and bottom edges.
    QPixmap P(W + 2, H + 2);
    // A new pixmap has undefined contents, so it is cleared before painting.
    P.fill(Qt::transparent);
    QPainter Painter(&P);
    Painter.setPen(Qt::black);
    Painter.setBrush(Qt::white);
    Painter.drawRect(0, 0, W, H);
    Painter.setPen(Qt::gray);
    // An upright sheet gets nine lines, at 6, 10 and so on to 38; a lying one gets six, the last
    // at 26.
    for (int Y = 6; Y < H - 4; Y += 4) Painter.drawLine(5, Y, W - 5, Y);
    return P;
}

// The current printer, its paper and bin lists filled.
TvekCustomPrinter* PagePrinter() {
    // Looked up at each use and not kept, so the dialog follows the current printer. The result
    // may be null, and callers have to check it.
    TvekCustomPrinter* Printer = vekPrinters()->CurrentPrinter();
    if (Printer != nullptr) Printer->Init();
    return Printer;
}

// The name people look for of the common paper sizes, by paper number.
QString CommonPaperName(int Number) {
    // The numbers are the Windows paper codes. One that is not listed gives an empty string, which
    // vekPaperListName takes as "no common name".
    switch (Number) {
    case 1: return QStringLiteral("Letter");
    case 3: return QStringLiteral("Tabloid");
    case 4: return QStringLiteral("Ledger");
    case 5: return QStringLiteral("Legal");
    case 7: return QStringLiteral("Executive");
    case 8: return QStringLiteral("A3");
    case 9: return QStringLiteral("A4");
    case 11: return QStringLiteral("A5");
    default: return QString();
    }
}

} // namespace

// Builds the entry from up to three sources: the printer's name, the dimensions when that is
// empty, and the common name. Paper 1 called "ANSI A" becomes "Letter (ANSI A)", while paper 9
// called "A4 Plain" stays as it is. Index has to be a valid position in the printer's paper list.
QString vekPaperListName(const TvekCustomPrinter* Printer, int Index) {
    QString Name = Printer->Papers()->Get(Index);
    double W = 0, H = 0;
    const int Number = Printer->PaperNumber(Index);
    if (Name.isEmpty() && vekGetPaperDimensions(Number, W, H))
        Name = QStringLiteral("%1 x %2 mm").arg(vekFloatToStr(W), vekFloatToStr(H));
    // A printer may call Letter "ANSI A": the common name comes first, the printer's stays beside it.
    const QString Common = CommonPaperName(Number);
    // Letter case is ignored, so a printer's "LETTER" is not shown as "Letter (LETTER)".
    if (Common.isEmpty() || Name.contains(Common, Qt::CaseInsensitive)) return Name;
    return Name.isEmpty() ? Common : QStringLiteral("%1 (%2)").arg(Common, Name);
}

namespace {

// Indexed directly by the designer's units, so the order has to match the values of that
// enumeration, and a new unit needs its key at the same position.
const char* const UnitKeys[] = {"uCm", "uInch", "uPix", "uChar"};

} // namespace

TvekPageEditorForm::TvekPageEditorForm(TvekDesignerForm* ADesigner)
    : TvekForm(ADesigner), FDesigner(ADesigner) {
    setWindowTitle(vekGet(2700));
    const QString Unit = vekResources().Get(QLatin1String(UnitKeys[FDesigner->Units()]));
    // Fills three neighbouring grid columns with caption, field and unit. A second block in the
    // same grid therefore starts at column 3, as the right and bottom margins do.
    auto Length = [&Unit](QGridLayout* G, int Row, int Col, const QString& Caption, QWidget* Parent) {
        auto* E = new QLineEdit(Parent);
        E->setFixedWidth(70);
        G->addWidget(new QLabel(Caption, Parent), Row, Col);
        G->addWidget(E, Row, Col + 1);
        G->addWidget(new QLabel(Unit, Parent), Row, Col + 2);
        return E;
    };
    TabControl1 = new QTabWidget(this);
    auto* TabSheet1 = new QWidget;
    TabControl1->addTab(TabSheet1, vekGet(2701));
    auto* Paper = new QGroupBox(vekGet(2704), TabSheet1);
    auto* PG = new QGridLayout(Paper);
    SizeCB = new QComboBox(Paper);
    PG->addWidget(SizeCB, 0, 0, 1, 3);
    WidthE = Length(PG, 1, 0, vekGet(2702), Paper);
    HeightE = Length(PG, 2, 0, vekGet(2703), Paper);
    auto* Orientation = new QGroupBox(vekGet(2705), TabSheet1);
    auto* OG = new QGridLayout(Orientation);
    PortraitRB = new QRadioButton(vekGet(2714), Orientation);
    LandscapeRB = new QRadioButton(vekGet(2715), Orientation);
    PortraitImg = new QLabel(Orientation);
    PortraitImg->setPixmap(PaperPicture(false));
    LandscapeImg = new QLabel(Orientation);
    LandscapeImg->setPixmap(PaperPicture(true));
    OG->addWidget(PortraitRB, 0, 0);
    OG->addWidget(LandscapeRB, 1, 0);
    // Both pictures share one cell and the code shows one at a time, so the group keeps its place
    // for either orientation.
    OG->addWidget(PortraitImg, 0, 1, 2, 1);
    OG->addWidget(LandscapeImg, 0, 1, 2, 1);
    auto* Margins = new QGroupBox(vekGet(2710), TabSheet1);
    auto* MG = new QGridLayout(Margins);
    MarginLeftE = Length(MG, 0, 0, vekGet(2706), Margins);
    MarginTopE = Length(MG, 1, 0, vekGet(2707), Margins);
    MarginRightE = Length(MG, 0, 3, vekGet(2708), Margins);
    MarginBottomE = Length(MG, 1, 3, vekGet(2709), Margins);
    auto* Source = new QGroupBox(vekGet(2711), TabSheet1);
    auto* SG = new QGridLayout(Source);
    Tray1CB = new QComboBox(Source);
    Tray2CB = new QComboBox(Source);
    SG->addWidget(new QLabel(vekGet(2712), Source), 0, 0);
    SG->addWidget(Tray1CB, 0, 1);
    SG->addWidget(new QLabel(vekGet(2713), Source), 1, 0);
    SG->addWidget(Tray2CB, 1, 1);
    auto* T1 = new QGridLayout(TabSheet1);
    T1->addWidget(Paper, 0, 0);
    T1->addWidget(Orientation, 0, 1);
    T1->addWidget(Margins, 1, 0, 1, 2);
    T1->addWidget(Source, 2, 0, 1, 2);

    auto* TabSheet3 = new QWidget;
    TabControl1->addTab(TabSheet3, vekGet(2716));
    auto* Other = new QGroupBox(vekGet(2721), TabSheet3);
    auto* OL = new QVBoxLayout(Other);
    PrintOnPrevCB = new QCheckBox(vekGet(2723), Other);
    MirrorMarginsCB = new QCheckBox(vekGet(2724), Other);
    LargeHeightCB = new QCheckBox(vekGet(2725), Other);
    EndlessWidthCB = new QCheckBox(vekGet(2726), Other);
    EndlessHeightCB = new QCheckBox(vekGet(2727), Other);
    for (QCheckBox* B : {PrintOnPrevCB, MirrorMarginsCB, LargeHeightCB, EndlessWidthCB, EndlessHeightCB})
        OL->addWidget(B);
    auto* Duplex = new QHBoxLayout;
    DuplexCB = new QComboBox(Other);
    // The order has to match TvekDuplexMode: FormShow and ChangePage cast between the index and
    // the mode without a table.
    for (const char* Key : {"dupDefault", "dupVert", "dupHorz", "dupSimpl"})
        DuplexCB->addItem(vekResources().Get(QLatin1String(Key)));
    Duplex->addWidget(new QLabel(vekGet(2722), Other));
    Duplex->addWidget(DuplexCB, 1);
    OL->addLayout(Duplex);
    OL->addStretch();
    auto* Columns = new QGroupBox(vekGet(2717), TabSheet3);
    auto* CG = new QGridLayout(Columns);
    ColumnsNumberS = new QSpinBox(Columns);
    // 0 is allowed and stored as it is; only the even split in ColumnsNumberSChange counts it as
    // one column.
    ColumnsNumberS->setRange(0, 10);
    CG->addWidget(new QLabel(vekGet(2718), Columns), 0, 0);
    CG->addWidget(ColumnsNumberS, 0, 1);
    ColumnWidthE = Length(CG, 1, 0, vekGet(2719), Columns);
    ColumnPositionsM = new TvekPlainTextEdit(Columns);
    // Without wrapping, each visible line is one column position, just as Validate and ChangePage
    // split the text.
    ColumnPositionsM->setLineWrapMode(QPlainTextEdit::NoWrap);
    CG->addWidget(new QLabel(vekGet(2720), Columns), 2, 0);
    CG->addWidget(ColumnPositionsM, 3, 0, 1, 3);
    auto* T3 = new QHBoxLayout(TabSheet3);
    T3->addWidget(Other);
    T3->addWidget(Columns);

    OKB = new QPushButton(vekGet(1), this);
    CancelB = new QPushButton(vekGet(2), this);
    vekSetDefaultButton(OKB, {CancelB});
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OKB);
    Buttons->addWidget(CancelB);
    auto* Main = new QVBoxLayout(this);
    Main->addWidget(TabControl1, 1);
    Main->addLayout(Buttons);

    connect(SizeCB, &QComboBox::currentIndexChanged, this, [this] { SizeCBClick(); });
    // One button of the pair is enough: checking either one toggles PortraitRB, and connecting
    // both would run the handler twice for each change.
    connect(PortraitRB, &QRadioButton::toggled, this, [this] { PortraitRBChange(); });
    connect(WidthE, &QLineEdit::textChanged, this, [this] { WidthEChange(); });
    connect(HeightE, &QLineEdit::textChanged, this, [this] { WidthEChange(); });
    connect(ColumnsNumberS, &QSpinBox::valueChanged, this, [this] { ColumnsNumberSChange(); });
    connect(OKB, &QPushButton::clicked, this, [this] { OkBClick(); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // Closing with Cancel has to be told apart from OK in FormClose itself, which looks at the
    // modal result.
    OnClose = [this](TvekForm*) { FormClose(); };
    FormShow();
}

// Null when the designer's current page is not a report page; FormShow and FormClose then do
// nothing.
TvekReportPage* TvekPageEditorForm::Page() const {
    return dynamic_cast<TvekReportPage*>(FDesigner->Page());
}

// IsX is true for horizontal lengths and false for vertical ones. EditMM has to get the same value
// for the same field, or a length might not come back as it was shown.
QString TvekPageEditorForm::UnitsText(double MM, bool IsX) const {
    return vekFloatToStr(FDesigner->mmToUnits(MM, IsX));
}

// Unreadable text counts as 0 and raises no message, because the handlers call this while the user
// is still typing. Validate is what reports such a field.
double TvekPageEditorForm::EditMM(const QLineEdit* Edit, bool IsX) const {
    QString Error;
    const double V = vekReadNumber(Edit, QString(), false, Error);
    return Error.isEmpty() ? FDesigner->UnitsTomm(V, IsX) : 0;
}

void TvekPageEditorForm::FormShow() {
    TvekReportPage* P = Page();
    TvekCustomPrinter* Pr = PagePrinter();
    if (P == nullptr || Pr == nullptr) return;
    // The signals are already connected, so filling the fields would run the handlers. Setting the
    // width text, for one, would call WidthEChange and throw the paper just selected back to the
    // first entry.
    FUpdating = true;
    SizeCB->clear();
    for (int I = 0; I < Pr->Papers()->Count(); ++I) SizeCB->addItem(vekPaperListName(Pr, I));
    const int Paper = Pr->PaperIndex(P->PaperSize());
    // A paper this printer does not have is shown as the custom one, and the page's own width and
    // height follow in the fields below.
    SizeCB->setCurrentIndex(Paper >= 0 ? Paper : Pr->PaperIndex(vekCustomPaper));
    WidthE->setText(UnitsText(P->PaperWidth(), true));
    HeightE->setText(UnitsText(P->PaperHeight(), false));
    (P->Orientation() == poPortrait ? PortraitRB : LandscapeRB)->setChecked(true);
    MarginLeftE->setText(UnitsText(P->LeftMargin(), true));
    MarginTopE->setText(UnitsText(P->TopMargin(), false));
    MarginRightE->setText(UnitsText(P->RightMargin(), true));
    MarginBottomE->setText(UnitsText(P->BottomMargin(), false));
    for (auto [Box, Bin] : {std::pair{Tray1CB, P->FBin}, std::pair{Tray2CB, P->FBinOtherPages}}) {
        Box->clear();
        for (int I = 0; I < Pr->Bins()->Count(); ++I) Box->addItem(Pr->Bins()->Get(I));
        const int Index = Pr->BinIndex(Bin);
        // A tray the printer does not know falls back to the default one instead of leaving the
        // box empty.
        Box->setCurrentIndex(Index >= 0 ? Index : Pr->BinIndex(vekDefaultBin));
    }
    ColumnsNumberS->setValue(P->Columns());
    ColumnWidthE->setText(UnitsText(P->ColumnWidth(), true));
    QStringList Positions;
    for (int I = 0; I < P->ColumnPositions()->Count(); ++I) {
        const QString S = P->ColumnPositions()->Get(I);
        // The page keeps its positions as texts in millimetres. One that is not a number is shown
        // as it stands, so the user can see and correct it.
        Positions << (vekIsValidFloat(S) ? UnitsText(vekStrToFloat(S), true) : S);
    }
    ColumnPositionsM->setPlainText(Positions.join(u'\n'));
    PrintOnPrevCB->setChecked(P->FPrintOnPreviousPage);
    MirrorMarginsCB->setChecked(P->FMirrorMargins);
    LargeHeightCB->setChecked(P->FLargeDesignHeight);
    EndlessWidthCB->setChecked(P->FEndlessWidth);
    EndlessHeightCB->setChecked(P->FEndlessHeight);
    DuplexCB->setCurrentIndex(static_cast<int>(P->FDuplex));
    // Needed although PortraitRBChange does the same: on a landscape page PortraitRB was never
    // checked, so it sends no signal, and both pictures would stay visible on top of each other.
    PortraitImg->setVisible(PortraitRB->isChecked());
    LandscapeImg->setVisible(LandscapeRB->isChecked());
    FUpdating = false;
}

// The pictures change even while FUpdating is set; the size is worked out only by SizeCBClick,
// which returns early in that case.
void TvekPageEditorForm::PortraitRBChange() {
    PortraitImg->setVisible(PortraitRB->isChecked());
    LandscapeImg->setVisible(LandscapeRB->isChecked());
    SizeCBClick();
}

// Lets the printer work out the sheet: it gets the paper, the typed size and the orientation, and
// what it answers is put back into the fields. The page itself is not touched here.
void TvekPageEditorForm::SizeCBClick() {
    TvekCustomPrinter* Pr = PagePrinter();
    if (FUpdating || Pr == nullptr) return;
    FUpdating = true;
    // With nothing selected the index is -1, and the first paper is taken instead.
    const int Paper = Pr->PaperNumber(qMax(0, SizeCB->currentIndex()));
    Pr->SetViewParams(Paper, EditMM(WidthE, true), EditMM(HeightE, false),
                      PortraitRB->isChecked() ? poPortrait : poLandscape);
    (Pr->Orientation() == poPortrait ? PortraitRB : LandscapeRB)->setChecked(true);
    PortraitImg->setVisible(PortraitRB->isChecked());
    LandscapeImg->setVisible(LandscapeRB->isChecked());
    // Both texts are set under FUpdating, otherwise WidthEChange would replace the paper the user
    // just chose with the first entry.
    WidthE->setText(UnitsText(Pr->PaperWidth(), true));
    HeightE->setText(UnitsText(Pr->PaperHeight(), false));
    FUpdating = false;
}

void TvekPageEditorForm::WidthEChange() {
    if (FUpdating) return;
    // A typed size is a custom one: the printer's first entry.
    FUpdating = true;
    // Without the flag this would run SizeCBClick, which rewrites the width and height fields
    // while the user is typing in them.
    SizeCB->setCurrentIndex(0);
    FUpdating = false;
}

// Splits the printable width evenly. With a 210 mm sheet, margins of 10 mm and two columns, each
// is (210 - 10 - 10) / 2 = 95 mm wide, and the positions are 0 and 95. The left margin is not
// added to the positions. Widths and positions typed earlier are replaced.
void TvekPageEditorForm::ColumnsNumberSChange() {
    if (FUpdating) return;
    // Guards the division below against a column number of 0.
    const int N = qMax(1, ColumnsNumberS->value());
    const double Width = (EditMM(WidthE, true) - EditMM(MarginLeftE, true) - EditMM(MarginRightE, true)) / N;
    ColumnWidthE->setText(UnitsText(Width, true));
    QStringList Positions;
    for (int I = 0; I < N; ++I) Positions << UnitsText(I * Width, true);
    ColumnPositionsM->setPlainText(Positions.join(u'\n'));
}

// Reads the fields in a fixed order and returns the first message found, or an empty string when
// the page can be written.
QString TvekPageEditorForm::Validate() const {
    QString Error;
    auto Read = [this, &Error](const QLineEdit* Edit, int Group, int Caption, bool IsX) {
        // Keeps the first message: once there is an error, later fields are not read and count as
        // 0.
        if (!Error.isEmpty()) return 0.0;
        const double V = vekReadNumber(Edit, vekGet(Group) + u' ' + vekGet(Caption), true, Error);
        return FDesigner->UnitsTomm(V, IsX);
    };
    const double W = Read(WidthE, 2704, 2702, true);
    const double H = Read(HeightE, 2704, 2703, false);
    const double L = Read(MarginLeftE, 2710, 2706, true);
    const double T = Read(MarginTopE, 2710, 2707, false);
    const double R = Read(MarginRightE, 2710, 2708, true);
    const double B = Read(MarginBottomE, 2710, 2709, false);
    // The value is not needed here; the call only checks that the field can be read.
    Read(ColumnWidthE, 2717, 2719, true);
    // Has to come before the margin tests, since fields skipped after an error are 0 and would
    // bring up a false margin message.
    if (!Error.isEmpty()) return Error;
    // Equality is refused too: margins of 105 mm on each side of a 210 mm sheet leave a width of
    // 0.
    if (L + R >= W) return vekGet(2710) + QStringLiteral(": the left and right margins leave no paper");
    if (T + B >= H) return vekGet(2710) + QStringLiteral(": the top and bottom margins leave no paper");
    const QStringList Lines = ColumnPositionsM->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    for (const QString& Line : Lines) {
        // vekReadNumber takes a line edit, so each line is put into a temporary one and checked
        // under the same rules as the other fields. Empty lines were dropped by the split.
        QLineEdit Probe(Line);
        Read(&Probe, 2717, 2720, true);
        if (!Error.isEmpty()) return Error;
    }
    return QString();
}

// Writes the fields into P, which may be the edited page or a subreport's page. It expects fields
// that passed Validate, because EditMM would turn an unreadable one into 0.
void TvekPageEditorForm::ChangePage(TvekReportPage* P) const {
    TvekCustomPrinter* Pr = PagePrinter();
    P->SetOrientation(PortraitRB->isChecked() ? poPortrait : poLandscape);
    // By position, not by name: two papers or bins may have the same name.
    P->SetSizeAndDimensions(Pr != nullptr ? Pr->PaperNumber(qMax(0, SizeCB->currentIndex())) : vekCustomPaper,
                            EditMM(WidthE, true), EditMM(HeightE, false));
    P->SetLeftMargin(EditMM(MarginLeftE, true));
    P->SetTopMargin(EditMM(MarginTopE, false));
    P->SetRightMargin(EditMM(MarginRightE, true));
    P->SetBottomMargin(EditMM(MarginBottomE, false));
    // Without a printer there are no bin numbers to look up, and the page keeps the trays it had.
    if (Pr != nullptr) {
        P->FBin = Pr->BinNumber(qMax(0, Tray1CB->currentIndex()));
        P->FBinOtherPages = Pr->BinNumber(qMax(0, Tray2CB->currentIndex()));
    }
    P->SetColumns(ColumnsNumberS->value());
    P->SetColumnWidth(EditMM(ColumnWidthE, true));
    // The list is rebuilt from the text, and each position is stored in millimetres again,
    // whatever unit it was typed in.
    P->ColumnPositions()->Clear();
    for (const QString& Line : ColumnPositionsM->toPlainText().split(u'\n', Qt::SkipEmptyParts)) {
        QLineEdit Probe(Line);
        P->ColumnPositions()->Add(vekFloatToStr(EditMM(&Probe, true)));
    }
    P->FPrintOnPreviousPage = PrintOnPrevCB->isChecked();
    P->FMirrorMargins = MirrorMarginsCB->isChecked();
    P->FEndlessWidth = EndlessWidthCB->isChecked();
    P->FEndlessHeight = EndlessHeightCB->isChecked();
    P->FLargeDesignHeight = LargeHeightCB->isChecked();
    P->FDuplex = static_cast<TvekDuplexMode>(DuplexCB->currentIndex());
}

// A message leaves the dialog open with the fields as typed. When all is well nothing is written
// yet, only the result that FormClose waits for is set.
void TvekPageEditorForm::OkBClick() {
    const QString Error = Validate();
    if (!Error.isEmpty()) {
        vekErrorMsg(Error);
        return;
    }
    SetModalResult(mrOk);
}

void TvekPageEditorForm::FormClose() {
    TvekReportPage* P = Page();
    // Anything but OK leaves the page as it was, and so does a current page that is not a report
    // page.
    if (ModalResult() != mrOk || P == nullptr) return;
    ChangePage(P);
    // Subreport pages take the same settings.
    const TvekComponent::TObjectList Objects = P->AllObjects();
    // Objects that are not subreports, and subreports without a page, are passed over.
    for (TvekComponent* Obj : Objects)
        if (auto* Sub = dynamic_cast<TvekSubreport*>(Obj); Sub != nullptr && Sub->Page() != nullptr)
            ChangePage(Sub->Page());
}

} // namespace vekora
