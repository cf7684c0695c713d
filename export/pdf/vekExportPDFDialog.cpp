#include "export/pdf/vekExportPDFDialog.h"

#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "export/pdf/vekExportPDF.h"
#include "rtl/Dialogs.h"
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>

namespace vekora {

TvekPDFExportDialog::TvekPDFExportDialog(QWidget* Owner)
    : TvekForm(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setFixedSize(292, 335);
    Pages = new QTabWidget(this);
    Pages->setGeometry(4, 4, 284, 292);
    ExportPage = new QWidget;
    InfoPage = new QWidget;
    SecurityPage = new QWidget;
    ViewerPage = new QWidget;
    Pages->addTab(ExportPage, QString());
    Pages->addTab(InfoPage, QString());
    Pages->addTab(SecurityPage, QString());
    Pages->addTab(ViewerPage, QString());

    GroupPageRange = new QGroupBox(ExportPage);
    GroupPageRange->setGeometry(4, 4, 270, 132);
    AllRB = new QRadioButton(GroupPageRange);
    AllRB->setGeometry(12, 20, 150, 20);
    AllRB->setChecked(true);
    CurPageRB = new QRadioButton(GroupPageRange);
    CurPageRB->setGeometry(12, 42, 150, 20);
    PageNumbersRB = new QRadioButton(GroupPageRange);
    PageNumbersRB->setGeometry(12, 64, 80, 20);
    PageNumbersE = new QLineEdit(GroupPageRange);
    PageNumbersE->setGeometry(92, 64, 166, 22);
    // Only digits, commas and hyphens make a page list.
    PageNumbersE->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,\\-]*")), PageNumbersE));
    DescrL = new QLabel(GroupPageRange);
    DescrL->setGeometry(12, 90, 250, 38);
    DescrL->setWordWrap(true);
    GroupQuality = new QGroupBox(ExportPage);
    GroupQuality->setGeometry(4, 140, 270, 118);
    QCheckBox** Settings[] = {&CompressedCB, &EmbeddedCB, &PrintOptCB, &OutlineCB, &BackgrCB, &OpenCB};
    for (int I = 0; I < 6; ++I) {
        *Settings[I] = new QCheckBox(GroupQuality);
        (*Settings[I])->setGeometry(12 + (I % 2) * 128, 22 + (I / 2) * 30, 124, 20);
    }

    DocInfoGB = new QGroupBox(InfoPage);
    DocInfoGB->setGeometry(4, 4, 270, 200);
    QLabel** InfoLabels[] = {&TitleL, &AuthorL, &SubjectL, &KeywordsL, &CreatorL, &ProducerL};
    QLineEdit** InfoEdits[] = {&TitleE, &AuthorE, &SubjectE, &KeywordsE, &CreatorE, &ProducerE};
    for (int I = 0; I < 6; ++I) {
        *InfoLabels[I] = new QLabel(DocInfoGB);
        (*InfoLabels[I])->setGeometry(10, 24 + I * 28, 70, 20);
        *InfoEdits[I] = new QLineEdit(DocInfoGB);
        (*InfoEdits[I])->setGeometry(84, 22 + I * 28, 176, 22);
    }

    SecGB = new QGroupBox(SecurityPage);
    SecGB->setGeometry(4, 4, 270, 84);
    OwnPassL = new QLabel(SecGB);
    OwnPassL->setGeometry(10, 24, 110, 20);
    OwnPassE = new QLineEdit(SecGB);
    OwnPassE->setGeometry(124, 22, 136, 22);
    UserPassL = new QLabel(SecGB);
    UserPassL->setGeometry(10, 52, 110, 20);
    UserPassE = new QLineEdit(SecGB);
    UserPassE->setGeometry(124, 50, 136, 22);
    PermGB = new QGroupBox(SecurityPage);
    PermGB->setGeometry(4, 94, 270, 128);
    QCheckBox** Permissions[] = {&PrintCB, &ModCB, &CopyCB, &AnnotCB};
    for (int I = 0; I < 4; ++I) {
        *Permissions[I] = new QCheckBox(PermGB);
        (*Permissions[I])->setGeometry(12, 22 + I * 26, 250, 20);
    }

    ViewerGB = new QGroupBox(ViewerPage);
    ViewerGB->setGeometry(4, 4, 270, 190);
    QCheckBox** Viewer[] = {&HideToolbarCB, &HideMenubarCB,  &HideWindowUICB,
                            &FitWindowCB,   &CenterWindowCB, &PrintScalingCB};
    for (int I = 0; I < 6; ++I) {
        *Viewer[I] = new QCheckBox(ViewerGB);
        (*Viewer[I])->setGeometry(12, 22 + I * 26, 250, 20);
    }

    OkB = new QPushButton(this);
    OkB->setGeometry(124, 304, 75, 25);
    OkB->setDefault(true);
    CancelB = new QPushButton(this);
    CancelB->setGeometry(208, 304, 75, 25);
    connect(OkB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(PageNumbersE, &QLineEdit::textEdited, this, [this] { PageNumbersEChange(); });
    FormCreate();
}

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
    for (int I = 0; I < 6; ++I) Settings[I]->setText(vekGet(8701 + I));
    DocInfoGB->setTitle(vekGet(8971));
    QLabel* InfoLabels[] = {TitleL, AuthorL, SubjectL, KeywordsL, CreatorL, ProducerL};
    for (int I = 0; I < 6; ++I) InfoLabels[I]->setText(vekGet(8973 + I));
    SecGB->setTitle(vekGet(8979));
    OwnPassL->setText(vekGet(8964));
    UserPassL->setText(vekGet(8965));
    PermGB->setTitle(vekGet(8980));
    QCheckBox* Permissions[] = {PrintCB, ModCB, CopyCB, AnnotCB};
    for (int I = 0; I < 4; ++I) Permissions[I]->setText(vekGet(8966 + I));
    ViewerGB->setTitle(vekGet(8982));
    QCheckBox* Viewer[] = {HideToolbarCB, HideMenubarCB,  HideWindowUICB,
                           FitWindowCB,   CenterWindowCB, PrintScalingCB};
    for (int I = 0; I < 6; ++I) Viewer[I]->setText(vekGet(8983 + I));
    OkB->setText(vekGet(1));
    CancelB->setText(vekGet(2));
}

void TvekPDFExportDialog::PageNumbersEChange() {
    PageNumbersRB->setChecked(true);
}

// The filter's side of the dialog: options into the controls, and back after OK.
TModalResult TvekPDFExport::ShowModal() {
    FOptionsProposed = true;
    if (Title.isEmpty() && Report != nullptr) Title = Report->ReportOptions()->Name;
    if (Stream != nullptr) return mrOk;
    ProposeOutline();
    TvekPDFExportDialog D;
    D.OpenCB->setVisible(!SlaveExport);
    if (SlaveExport) OpenAfterExport = false;
    TFileDialogParams Save;
    Save.Filter = vekGet(8707);
    Save.DefaultExt = vekGet(8708);
    Save.OverwritePrompt = OverwritePrompt;
    if (FileName.isEmpty() && !SlaveExport) {
        const QString ReportFile = Report != nullptr ? vekUnixPath2WinPath(Report->FileName()) : QString();
        const QString Base = QFileInfo(QString(ReportFile).replace(u'\\', u'/')).completeBaseName();
        if (!Base.isEmpty()) Save.FileName = Base + Save.DefaultExt;
    } else {
        Save.FileName = FileName;
    }

    D.CompressedCB->setChecked(Compressed);
    D.EmbeddedCB->setChecked(EmbeddedFonts);
    D.PrintOptCB->setChecked(PrintOptimized);
    D.OutlineCB->setChecked(Outline);
    D.OutlineCB->setEnabled(Outline);
    D.BackgrCB->setChecked(Background);
    D.OpenCB->setChecked(OpenAfterExport);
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
    if (Result != mrOk) return Result;
    OwnerPassword = D.OwnPassE->text().toLocal8Bit();
    UserPassword = D.UserPassE->text().toLocal8Bit();
    TvekPDFEncBits Flags;
    if (D.PrintCB->isChecked()) Flags.Include(ePrint);
    if (D.ModCB->isChecked()) Flags.Include(eModify);
    if (D.CopyCB->isChecked()) Flags.Include(eCopy);
    if (D.AnnotCB->isChecked()) Flags.Include(eAnnot);
    SetProtectionFlags(Flags);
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
