/*
 * Builds the PDF export's options dialog and moves the export's settings through it. The
 * constructor creates the controls, has FormCreate fill in their texts from numbered resources,
 * and then fixes the window's size to suit those texts. TvekPDFExport::ShowModal copies the
 * filter's fields into the public controls, runs the dialog, and copies them back only when the
 * result is mrOk. A file name is then asked for unless the export is a slave one. The dialog
 * itself keeps no settings: the filter's fields are the lasting state, and each ShowModal that
 * reaches the dialog builds a fresh one.
 */
#include "export/pdf/vekExportPDFDialog.h"

#include "core/platform/vekQtDialogs.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekOutputNames.h"
#include "core/report/vekReport.h"
#include "export/pdf/vekExportPDF.h"
#include "rtl/Dialogs.h"
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QKeyEvent>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>

namespace vekora {

// The order of work matters: all controls are created first, FormCreate then writes to them
// through their pointers, and the size is measured last. A control added here needs its text in
// FormCreate and, if it holds an option, a line in both copying halves of
// TvekPDFExport::ShowModal.
TvekPDFExportDialog::TvekPDFExportDialog(QWidget* Owner)
    : TvekForm(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    // The controls stand in the order and arrangement of the original form; layouts let the dialog grow
    // from its 292 x 335 to whatever the texts need in the fonts at hand.
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(4, 4, 4, 6);
    Pages = new QTabWidget(this);
    // Every tab shows at once: a tab reached only through scroll arrows is easily missed.
    Pages->tabBar()->setUsesScrollButtons(false);
    Pages->tabBar()->setElideMode(Qt::ElideNone);
    Layout->addWidget(Pages, 1);
    ExportPage = new QWidget;
    InfoPage = new QWidget;
    SecurityPage = new QWidget;
    ViewerPage = new QWidget;
    // The tabs start without captions. FormCreate sets them by index 0 to 3, so the order of these
    // four calls must match the indices there.
    Pages->addTab(ExportPage, QString());
    Pages->addTab(InfoPage, QString());
    Pages->addTab(SecurityPage, QString());
    Pages->addTab(ViewerPage, QString());

    auto* ExportLayout = new QVBoxLayout(ExportPage);
    GroupPageRange = new QGroupBox(ExportPage);
    auto* RangeGrid = new QGridLayout(GroupPageRange);
    AllRB = new QRadioButton(GroupPageRange);
    // The three radio buttons share one parent, which makes them exclude each other. With this one
    // checked at the start, the range is all pages unless ShowModal checks another.
    AllRB->setChecked(true);
    CurPageRB = new QRadioButton(GroupPageRange);
    PageNumbersRB = new QRadioButton(GroupPageRange);
    PageNumbersE = new QLineEdit(GroupPageRange);
    // Only digits, commas and hyphens make a page list.
    PageNumbersE->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,\\-]*")), PageNumbersE));
    DescrL = new QLabel(GroupPageRange);
    DescrL->setWordWrap(true);
    RangeGrid->addWidget(AllRB, 0, 0, 1, 2);
    RangeGrid->addWidget(CurPageRB, 1, 0, 1, 2);
    RangeGrid->addWidget(PageNumbersRB, 2, 0);
    RangeGrid->addWidget(PageNumbersE, 2, 1);
    RangeGrid->addWidget(DescrL, 3, 0, 1, 2);
    RangeGrid->setColumnStretch(1, 1);
    ExportLayout->addWidget(GroupPageRange);
    GroupQuality = new QGroupBox(ExportPage);
    auto* QualityGrid = new QGridLayout(GroupQuality);
    // The table holds the addresses of the member pointers, so the loop both creates each box and
    // stores it in its member. The position gives the cell, two to a row: OutlineCB at index 3
    // lands in row 3 / 2 = 1, column 3 % 2 = 1. FormCreate lists the same boxes in the same order
    // to number their texts.
    QCheckBox** Settings[] = {&CompressedCB, &EmbeddedCB, &PrintOptCB, &OutlineCB, &BackgrCB, &OpenCB};
    for (int I = 0; I < 6; ++I) {
        *Settings[I] = new QCheckBox(GroupQuality);
        QualityGrid->addWidget(*Settings[I], I / 2, I % 2);
    }
    ExportLayout->addWidget(GroupQuality);
    ExportLayout->addStretch(1);

    auto* InfoLayout = new QVBoxLayout(InfoPage);
    DocInfoGB = new QGroupBox(InfoPage);
    auto* InfoGrid = new QGridLayout(DocInfoGB);
    // Labels and edits are paired by index, so both tables must keep the same order. The buddy
    // link lets a mnemonic in a label's text move the focus to its edit.
    QLabel** InfoLabels[] = {&TitleL, &AuthorL, &SubjectL, &KeywordsL, &CreatorL, &ProducerL};
    QLineEdit** InfoEdits[] = {&TitleE, &AuthorE, &SubjectE, &KeywordsE, &CreatorE, &ProducerE};
    for (int I = 0; I < 6; ++I) {
        *InfoLabels[I] = new QLabel(DocInfoGB);
        *InfoEdits[I] = new QLineEdit(DocInfoGB);
        (*InfoLabels[I])->setBuddy(*InfoEdits[I]);
        InfoGrid->addWidget(*InfoLabels[I], I, 0);
        InfoGrid->addWidget(*InfoEdits[I], I, 1);
    }
    InfoGrid->setColumnStretch(1, 1);
    InfoLayout->addWidget(DocInfoGB);
    InfoLayout->addStretch(1);

    auto* SecurityLayout = new QVBoxLayout(SecurityPage);
    SecGB = new QGroupBox(SecurityPage);
    auto* SecGrid = new QGridLayout(SecGB);
    OwnPassL = new QLabel(SecGB);
    OwnPassE = new QLineEdit(SecGB);
    UserPassL = new QLabel(SecGB);
    UserPassE = new QLineEdit(SecGB);
    // A password is not shown to whoever looks at the screen.
    OwnPassE->setEchoMode(QLineEdit::Password);
    UserPassE->setEchoMode(QLineEdit::Password);
    SecGrid->addWidget(OwnPassL, 0, 0);
    SecGrid->addWidget(OwnPassE, 0, 1);
    SecGrid->addWidget(UserPassL, 1, 0);
    SecGrid->addWidget(UserPassE, 1, 1);
    SecGrid->setColumnStretch(1, 1);
    SecurityLayout->addWidget(SecGB);
    PermGB = new QGroupBox(SecurityPage);
    auto* PermLayout = new QVBoxLayout(PermGB);
    QCheckBox** Permissions[] = {&PrintCB, &ModCB, &CopyCB, &AnnotCB};
    for (int I = 0; I < 4; ++I) {
        *Permissions[I] = new QCheckBox(PermGB);
        PermLayout->addWidget(*Permissions[I]);
    }
    SecurityLayout->addWidget(PermGB);
    SecurityLayout->addStretch(1);

    auto* ViewerLayout = new QVBoxLayout(ViewerPage);
    ViewerGB = new QGroupBox(ViewerPage);
    auto* ViewerBoxes = new QVBoxLayout(ViewerGB);
    QCheckBox** Viewer[] = {&HideToolbarCB, &HideMenubarCB,  &HideWindowUICB,
                            &FitWindowCB,   &CenterWindowCB, &PrintScalingCB};
    for (int I = 0; I < 6; ++I) {
        *Viewer[I] = new QCheckBox(ViewerGB);
        ViewerBoxes->addWidget(*Viewer[I]);
    }
    ViewerLayout->addWidget(ViewerGB);
    ViewerLayout->addStretch(1);

    auto* ButtonRow = new QHBoxLayout;
    ButtonRow->addStretch(1);
    OkB = new QPushButton(this);
    // Enter presses this button from the edits as well, which ends the dialog with mrOk.
    OkB->setDefault(true);
    CancelB = new QPushButton(this);
    ButtonRow->addWidget(OkB);
    ButtonRow->addWidget(CancelB);
    Layout->addLayout(ButtonRow);
    connect(OkB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // textEdited fires only for the user's own edits, not for setText, so ShowModal has to check
    // the radio button itself when it fills in a stored page list.
    connect(PageNumbersE, &QLineEdit::textEdited, this, [this] { PageNumbersEChange(); });
    // Needs every control above to exist, and must come before the size is measured, since empty
    // captions would give too small a hint.
    FormCreate();
    // The texts are in: the dialog takes the size they need, at least the original one, and room for
    // its caption beside the frame's buttons.
    Layout->activate();
    // expandedTo takes the larger value in each direction: a hint of 310 x 320 gives 310 x 335. If
    // the caption then needs 350, the width becomes 350 and the height stays.
    QSize Size = sizeHint().expandedTo(QSize(292, 335));
    Size.setWidth(std::max(Size.width(), vekTitleFitWidth(this)));
    setFixedSize(Size);
}

// The controls need no deleting here: their Qt parents own them and destroy them with the dialog.
TvekPDFExportDialog::~TvekPDFExportDialog() = default;

void TvekPDFExportDialog::FormCreate() {
    setWindowTitle(vekGet(8700));
    Pages->setTabText(0, vekGet(107));
    Pages->setTabText(1, vekGet(8972));
    Pages->setTabText(2, vekGet(8962));
    Pages->setTabText(3, vekGet(8981));
    GroupPageRange->setTitle(vekGet(7));
    AllRB->setText(vekGet(3));
    CurPageRB->setText(vekGet(4));
    PageNumbersRB->setText(vekGet(5));
    DescrL->setText(vekGet(9));
    GroupQuality->setTitle(vekGet(8));
    QCheckBox* Settings[] = {CompressedCB, EmbeddedCB, PrintOptCB, OutlineCB, BackgrCB, OpenCB};
    // Text numbers follow the table's order: CompressedCB takes 8701 and OpenCB, at index 5, takes
    // 8706. Reordering the table would put captions on the wrong boxes while the options behind
    // them stay as they were.
    for (int I = 0; I < 6; ++I) Settings[I]->setText(vekGet(8701 + I));
    DocInfoGB->setTitle(vekGet(8971));
    QLabel* InfoLabels[] = {TitleL, AuthorL, SubjectL, KeywordsL, CreatorL, ProducerL};
    // Runs from 8973 for the title to 8978 for the producer; 8979 already belongs to the security
    // group.
    for (int I = 0; I < 6; ++I) InfoLabels[I]->setText(vekGet(8973 + I));
    SecGB->setTitle(vekGet(8979));
    OwnPassL->setText(vekGet(8964));
    UserPassL->setText(vekGet(8965));
    PermGB->setTitle(vekGet(8980));
    QCheckBox* Permissions[] = {PrintCB, ModCB, CopyCB, AnnotCB};
    // Runs from 8966 for printing to 8969 for annotations.
    for (int I = 0; I < 4; ++I) Permissions[I]->setText(vekGet(8966 + I));
    ViewerGB->setTitle(vekGet(8982));
    QCheckBox* Viewer[] = {HideToolbarCB, HideMenubarCB,  HideWindowUICB,
                           FitWindowCB,   CenterWindowCB, PrintScalingCB};
    for (int I = 0; I < 6; ++I) Viewer[I]->setText(vekGet(8983 + I));
    OkB->setText(vekGet(1));
    CancelB->setText(vekGet(2));
}

// F1 is consumed here; any other key goes on to the base form, so its own key handling keeps
// working.
void TvekPDFExportDialog::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_F1) {
        vekResources().Help(nullptr);
        return;
    }
    TvekForm::keyPressEvent(Event);
}

void TvekPDFExportDialog::PageNumbersEChange() {
    PageNumbersRB->setChecked(true);
}

// The filter's side of the dialog: options into the controls, and back after OK.
TModalResult TvekPDFExport::ShowModal() {
    FOptionsProposed = true;
    // An empty title falls back to the report's name. This happens before the stream check, so an
    // export to a stream gets it too.
    if (Title.isEmpty() && Report != nullptr) Title = Report->ReportOptions()->Name;
    // With a stream as the target no dialog is shown and no file name is asked for; the fields are
    // used as they stand.
    if (Stream != nullptr) return mrOk;
    ProposeOutline();
    TvekPDFExportDialog D;
    D.OpenCB->setVisible(!SlaveExport);
    // The hidden box is filled from this field and read back after OK, so clearing it here keeps
    // the option off for a slave export.
    if (SlaveExport) OpenAfterExport = false;
    TFileDialogParams Save;
    Save.Filter = vekGet(8707);
    Save.DefaultExt = vekGet(8708);
    Save.OverwritePrompt = OverwritePrompt;
    // A name is proposed only when none is set and the save dialog will follow; a slave export
    // never reaches that dialog.
    if (FileName.isEmpty() && !SlaveExport) {
        Save.FileName = vekReportOutputName(Report, Save.DefaultExt);
    } else {
        Save.FileName = FileName;
    }

    D.CompressedCB->setChecked(Compressed);
    D.EmbeddedCB->setChecked(EmbeddedFonts);
    D.PrintOptCB->setChecked(PrintOptimized);
    D.OutlineCB->setChecked(Outline);
    // When Outline is false the box is disabled as well as unchecked, so the user can switch the
    // outline off here but not on.
    D.OutlineCB->setEnabled(Outline);
    D.BackgrCB->setChecked(Background);
    D.OpenCB->setChecked(OpenAfterExport);
    // The page list is applied after CurPage, so if both are set the list wins: checking
    // PageNumbersRB unchecks CurPageRB.
    if (CurPage) D.CurPageRB->setChecked(true);
    if (!PageNumbers.isEmpty()) {
        D.PageNumbersE->setText(PageNumbers);
        D.PageNumbersRB->setChecked(true);
    }
    D.TitleE->setText(Title);
    D.AuthorE->setText(Author);
    D.SubjectE->setText(Subject);
    D.KeywordsE->setText(Keywords);
    D.CreatorE->setText(Creator);
    D.ProducerE->setText(Producer);
    // Passwords are kept as bytes in the local 8-bit encoding; the reading back after OK must use
    // the same encoding.
    D.OwnPassE->setText(QString::fromLocal8Bit(OwnerPassword));
    D.UserPassE->setText(QString::fromLocal8Bit(UserPassword));
    D.PrintCB->setChecked(ProtectionFlags().Contains(ePrint));
    D.ModCB->setChecked(ProtectionFlags().Contains(eModify));
    D.CopyCB->setChecked(ProtectionFlags().Contains(eCopy));
    D.AnnotCB->setChecked(ProtectionFlags().Contains(eAnnot));
    D.HideToolbarCB->setChecked(HideToolbar);
    D.HideMenubarCB->setChecked(HideMenubar);
    D.HideWindowUICB->setChecked(HideWindowUI);
    D.FitWindowCB->setChecked(FitWindow);
    D.CenterWindowCB->setChecked(CenterWindow);
    D.PrintScalingCB->setChecked(PrintScaling);

    TModalResult Result = D.ShowModal();
    // Any result but mrOk leaves before the copying below, so the user's changes in the controls
    // are dropped.
    if (Result != mrOk) return Result;
    OwnerPassword = D.OwnPassE->text().toLocal8Bit();
    UserPassword = D.UserPassE->text().toLocal8Bit();
    // The set starts empty and is rebuilt from the boxes, so an unchecked permission is removed
    // even if it was set before.
    TvekPDFEncBits Flags;
    if (D.PrintCB->isChecked()) Flags.Include(ePrint);
    if (D.ModCB->isChecked()) Flags.Include(eModify);
    if (D.CopyCB->isChecked()) Flags.Include(eCopy);
    if (D.AnnotCB->isChecked()) Flags.Include(eAnnot);
    SetProtectionFlags(Flags);
    // Both range fields are reset first, so at most one is set afterwards. "1-3,5" with
    // PageNumbersRB checked is stored as typed; the same text with AllRB checked is ignored.
    // PageNumbersRB with an empty edit leaves the same state as all pages.
    PageNumbers.clear();
    CurPage = false;
    if (D.CurPageRB->isChecked())
        CurPage = true;
    else if (D.PageNumbersRB->isChecked())
        PageNumbers = D.PageNumbersE->text();
    Compressed = D.CompressedCB->isChecked();
    EmbeddedFonts = D.EmbeddedCB->isChecked();
    PrintOptimized = D.PrintOptCB->isChecked();
    Outline = D.OutlineCB->isChecked();
    Background = D.BackgrCB->isChecked();
    OpenAfterExport = D.OpenCB->isChecked();
    Title = D.TitleE->text();
    Author = D.AuthorE->text();
    Subject = D.SubjectE->text();
    Keywords = D.KeywordsE->text();
    Creator = D.CreatorE->text();
    Producer = D.ProducerE->text();
    HideToolbar = D.HideToolbarCB->isChecked();
    HideMenubar = D.HideMenubarCB->isChecked();
    HideWindowUI = D.HideWindowUICB->isChecked();
    FitWindow = D.FitWindowCB->isChecked();
    CenterWindow = D.CenterWindowCB->isChecked();
    PrintScaling = D.PrintScalingCB->isChecked();
    // The options are already stored at this point. Cancelling the save dialog turns the result
    // into mrCancel and leaves FileName alone, but the options chosen remain. A slave export skips
    // this and keeps its FileName.
    if (!SlaveExport) {
        if (!DefaultPath.isEmpty()) Save.InitialDir = DefaultPath;
        if (DialogService().SaveFileDialog(Save))
            FileName = Save.FileName;
        else
            Result = mrCancel;
    }
    return Result;
}

} // namespace vekora
