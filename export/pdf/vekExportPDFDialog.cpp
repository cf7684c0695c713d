#include "export/pdf/vekExportPDFDialog.h"

#include "core/platform/vekRes.h"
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

} // namespace vekora
