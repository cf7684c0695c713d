/*
 * Fills a tabbed dialog from the report's options and writes the fields back when the user
 * accepts. The constructor builds the widgets and then calls FormShow, which reads options,
 * printers, templates and picture into them; until OK the edited settings stay in the widgets and
 * in FPicture. OkBClick runs Apply under vekGuard, and its result decides whether the dialog
 * closes. Apply checks and stores the plain settings first. If the user chose to detach or
 * inherit, it then locks the designer, takes a snapshot of the report and changes its parent,
 * going back to the snapshot when the template is refused.
 */
#include "designer/vekEditReport.h"

#include "core/platform/vekCtrls.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekPrinter.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "designer/vekDesgn.h"
#include "designer/vekEditPicture.h"
#include "rtl/Bitmap.h"
#include "rtl/DateUtils.h"
#include "rtl/Dialogs.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QPixmap>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

namespace {

// Where an entry of the template list keeps the file it names (its text may be shorter).
constexpr int TemplateFileRole = Qt::UserRole;
// The side of the square the report picture is shown in.
constexpr int PictureSide = 64;

} // namespace

// Designer must not be null and must already hold its report, since the report pointer is taken
// here once. FormShow comes last because it writes into the widgets created before it.
TvekReportEditorForm::TvekReportEditorForm(TvekCustomDesigner* Designer, const QString& TemplatePath,
                                           const QString& TemplateExt)
    : TvekForm(Designer), FDesigner(Designer), FReport(Designer->Report()), FTemplatePath(TemplatePath),
      FTemplateExt(TemplateExt), FPicture(std::make_unique<TBitmap>()) {
    setObjectName(QStringLiteral("vekReportEditorForm"));
    setWindowTitle(vekGet(4700));
    resize(416, 418);
    auto* Layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    Layout->addWidget(PageControl);

    auto* General = new QWidget;
    auto* GL = new QVBoxLayout(General);
    auto* GeneralL = new QGroupBox(vekGet(4704), General);
    auto* G1 = new QFormLayout(GeneralL);
    DoublePassCB = new QCheckBox(vekGet(4707));
    PrintIfEmptyCB = new QCheckBox(vekGet(4708));
    // The password shows as typed: the report holds it in plain text while it is designed.
    PasswordE = new QLineEdit;
    G1->addRow(DoublePassCB);
    G1->addRow(PrintIfEmptyCB);
    G1->addRow(vekGet(4705), PasswordE);
    GL->addWidget(GeneralL);
    auto* PrinterL = new QGroupBox(vekGet(4702), General);
    auto* G2 = new QFormLayout(PrinterL);
    PrintersLB = new QListWidget;
    CopiesE = new QLineEdit(QStringLiteral("1"));
    CollateCB = new QCheckBox(vekGet(4706));
    G2->addRow(PrintersLB);
    G2->addRow(vekGet(4703), CopiesE);
    G2->addRow(CollateCB);
    GL->addWidget(PrinterL);
    PageControl->addTab(General, vekGet(4701));

    auto* Desc = new QWidget;
    auto* DL = new QVBoxLayout(Desc);
    auto* DescriptionL = new QGroupBox(vekGet(4720), Desc);
    auto* D1 = new QFormLayout(DescriptionL);
    NameE = new QLineEdit;
    DescriptionE = new TvekPlainTextEdit;
    AuthorE = new QLineEdit;
    D1->addRow(vekGet(4710), NameE);
    D1->addRow(vekGet(4711), DescriptionE);
    PictureL = new QLabel(vekGet(4712));
    PictureImg = new QLabel;
    PictureImg->setObjectName(QStringLiteral("PictureImg"));
    PictureImg->setFixedSize(PictureSide, PictureSide);
    PictureImg->setFrameShape(QFrame::StyledPanel);
    PictureImg->setAlignment(Qt::AlignCenter);
    PictureB = new QPushButton(vekGet(4722));
    PictureB->setObjectName(QStringLiteral("PictureB"));
    connect(PictureB, &QPushButton::clicked, this, [this] { vekGuard([this] { PictureBClick(); }); });
    auto* PictureRow = new QHBoxLayout;
    PictureRow->addWidget(PictureImg);
    PictureRow->addWidget(PictureB, 0, Qt::AlignBottom);
    PictureRow->addStretch(1);
    D1->addRow(PictureL, PictureRow);
    D1->addRow(vekGet(4713), AuthorE);
    DL->addWidget(DescriptionL);
    auto* VersionL = new QGroupBox(vekGet(4721), Desc);
    auto* V1 = new QFormLayout(VersionL);
    MajorE = new QLineEdit;
    MinorE = new QLineEdit;
    ReleaseE = new QLineEdit;
    BuildE = new QLineEdit;
    Created1L = new QLabel;
    Modified1L = new QLabel;
    V1->addRow(vekGet(4714), MajorE);
    V1->addRow(vekGet(4715), MinorE);
    V1->addRow(vekGet(4716), ReleaseE);
    V1->addRow(vekGet(4717), BuildE);
    V1->addRow(vekGet(4718), Created1L);
    V1->addRow(vekGet(4719), Modified1L);
    DL->addWidget(VersionL);
    PageControl->addTab(Desc, vekGet(4709));

    auto* Inherit = new QWidget;
    auto* IL = new QVBoxLayout(Inherit);
    auto* InheritGB = new QGroupBox(vekGet(4723), Inherit);
    auto* I1 = new QVBoxLayout(InheritGB);
    InheritStateL = new QLabel;
    I1->addWidget(InheritStateL);
    I1->addWidget(new QLabel(vekGet(4724)));
    DontChangeRB = new QRadioButton(vekGet(4725));
    DetachRB = new QRadioButton(vekGet(4726));
    InheritRB = new QRadioButton(vekGet(4727));
    I1->addWidget(DontChangeRB);
    I1->addWidget(DetachRB);
    I1->addWidget(InheritRB);
    I1->addWidget(new QLabel(vekGet(4729)));
    PathE = new QLineEdit;
    PathE->setReadOnly(true);
    BrowseB = new QPushButton(QStringLiteral("..."));
    BrowseB->setObjectName(QStringLiteral("BrowseB"));
    BrowseB->setFixedWidth(BrowseB->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    connect(BrowseB, &QPushButton::clicked, this, [this] { vekGuard([this] { BrowseBClick(); }); });
    auto* PathRow = new QHBoxLayout;
    PathRow->addWidget(PathE, 1);
    PathRow->addWidget(BrowseB);
    I1->addLayout(PathRow);
    InheritLV = new QListWidget;
    // The list sorts its entries by their shown text, so a row number says nothing about the place
    // in the template list; that is why each entry carries its own file name.
    InheritLV->setSortingEnabled(true);
    I1->addWidget(InheritLV);
    IL->addWidget(InheritGB);
    PageControl->addTab(Inherit, vekGet(4728));
    PageControl->setCurrentIndex(0); // the general settings come first

    auto* Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(vekGet(1));
    Buttons->button(QDialogButtonBox::Cancel)->setText(vekGet(2));
    // When Apply refuses, no modal result is set, so the dialog stays open with the user's input
    // still in the fields.
    connect(Buttons, &QDialogButtonBox::accepted, this, [this] {
        if (OkBClick()) SetModalResult(mrOk);
    });
    connect(Buttons, &QDialogButtonBox::rejected, this, [this] { SetModalResult(mrCancel); });
    Layout->addWidget(Buttons);
    FormShow();
}

// Defined here because the header just declares TBitmap, and unique_ptr needs the full type to
// delete it.
TvekReportEditorForm::~TvekReportEditorForm() = default;

void TvekReportEditorForm::FormShow() {
    PrintersLB->clear();
    PrintersLB->addItem(vekResources().Get(QStringLiteral("prDefault")));
    if (TvekCustomPrinters* Printers = vekPrinters())
        for (int I = 0; I < Printers->Count(); ++I) PrintersLB->addItem(Printers->Items(I)->Name());
    // No printer starts out selected, because Apply takes a selected row as a wish to change the
    // report's printer. A user who leaves the list alone keeps the printer the report has.
    PrintersLB->setCurrentRow(-1);
    PrintersLB->clearSelection();
    CollateCB->setChecked(FReport->PrintOptions()->Collate);
    CopiesE->setText(QString::number(FReport->PrintOptions()->Copies));
    DoublePassCB->setChecked(FReport->EngineOptions()->DoublePass);
    PrintIfEmptyCB->setChecked(FReport->EngineOptions()->PrintIfEmpty);
    TvekReportOptions* O = FReport->ReportOptions();
    // A report with a HiddenPassword gets an empty, disabled field. Apply makes the same test
    // before it stores the password; without it, OK would overwrite Password with the empty text.
    if (O->HiddenPassword.isEmpty())
        PasswordE->setText(O->Password);
    else {
        PasswordE->clear();
        PasswordE->setEnabled(false);
    }
    // A parent name of nothing but spaces counts as no parent. Detaching is then switched off, as
    // there is nothing to detach from.
    if (FReport->ParentReport().trimmed().isEmpty()) {
        InheritStateL->setText(vekResources().Get(QStringLiteral("riNotInherited")));
        DetachRB->setEnabled(false);
    } else
        InheritStateL->setText(vekResources()
                                   .Get(QStringLiteral("riInherited"))
                                   .replace(QStringLiteral("%s"), FReport->ParentReport()));
    FillTemplatelist();
    NameE->setText(O->Name);
    AuthorE->setText(O->Author);
    DescriptionE->setPlainText(O->Description()->Text());
    // The picture is copied, so edits made in this dialog do not reach the report before Apply.
    FPicture->Assign(O->Picture());
    UpdatePictureImg();
    MajorE->setText(O->VersionMajor);
    MinorE->setText(O->VersionMinor);
    ReleaseE->setText(O->VersionRelease);
    BuildE->setText(O->VersionBuild);
    Created1L->setText(DateTimeToStr(O->CreateDate));
    Modified1L->setText(DateTimeToStr(O->LastChange));
}

// Rebuilds the list for the current FTemplatePath. It runs when the dialog is filled and again
// after BrowseBClick has changed the folder, so the old entries are cleared first.
void TvekReportEditorForm::FillTemplatelist() {
    PathE->setText(FTemplatePath);
    InheritLV->clear();
    TStringList Templates;
    if (auto* Form = dynamic_cast<TvekDesignerForm*>(FDesigner))
        Form->GetTemplateList(&Templates, FTemplatePath);
    else {
        // Any designer that is not a TvekDesignerForm has no template list to ask, so the folder
        // itself is read, without its subfolders. An empty extension means "*.vk3".
        const QString Ext = FTemplateExt.isEmpty() ? QStringLiteral("vk3") : FTemplateExt;
        for (const QString& F : QDir(FTemplatePath).entryList({QStringLiteral("*.") + Ext}, QDir::Files))
            Templates.Add(QDir(FTemplatePath).filePath(F));
    }
    // Files of the templates folder show by their names; whatever else the list names shows whole.
    const QString Folder = TvekDesignerForm::NormalDir(QDir::cleanPath(FTemplatePath));
    for (int I = 0; I < Templates.Count(); ++I) {
        const QString Entry = Templates.Strings(I);
        if (Entry.trimmed().isEmpty()) continue;
        QString Text = Entry;
        // With the folder "/t/", the entry "/t/a.vk3" shows as "a.vk3", while "/t/sub/b.vk3" keeps
        // its full path because a slash remains after the folder is cut off.
        if (!Folder.isEmpty() && Entry.startsWith(Folder) && !Entry.mid(Folder.size()).contains(u'/'))
            Text = Entry.mid(Folder.size());
        auto* Item = new QListWidgetItem(Text);
        Item->setData(TemplateFileRole, Entry);
        InheritLV->addItem(Item);
    }
}

// Just the folder of the picked file counts: picking "/t/sub/b.vk3" lists the templates of
// "/t/sub" but selects none of them. A TvekDesignerForm is told the new folder at once, so Cancel
// in this dialog does not take that back.
void TvekReportEditorForm::BrowseBClick() {
    TFileDialogParams P;
    if (auto* Form = dynamic_cast<TvekDesignerForm*>(FDesigner)) P.Filter = Form->OpenDialogFilter();
    P.InitialDir = PathE->text();
    P.FileMustExist = true;
    if (DialogService().OpenFileDialog(P) && !P.FileName.isEmpty()) {
        FTemplatePath = TvekDesignerForm::NormalDir(QFileInfo(P.FileName).absolutePath());
        if (auto* Form = dynamic_cast<TvekDesignerForm*>(FDesigner)) Form->SetTemplatePath(FTemplatePath);
        FillTemplatelist();
    }
    PeekLastModalResult();
}

// The picture editor works on a copy of FPicture, so leaving it without OK changes nothing here.
// UpdateImage must follow the Assign, because the editor's label does not follow its bitmap by
// itself.
void TvekReportEditorForm::PictureBClick() {
    TvekPictureEditorForm Editor(FDesigner);
    Editor.Picture()->Assign(FPicture.get());
    Editor.UpdateImage();
    if (Editor.ShowModal() != mrOk) return;
    FPicture->Assign(Editor.Picture());
    UpdatePictureImg();
}

void TvekReportEditorForm::UpdatePictureImg() {
    if (FPicture->IsEmpty()) {
        PictureImg->setPixmap(QPixmap());
        return;
    }
    // Four pixels less than the label leaves room for its frame. The longer side becomes 60: a 120
    // by 30 picture shows as 60 by 15, and a 16 by 16 one is enlarged to 60 by 60.
    const QImage Shown = FPicture->Image().scaled(PictureSide - 4, PictureSide - 4, Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation);
    PictureImg->setPixmap(QPixmap::fromImage(Shown));
}

void TvekReportEditorForm::Apply() {
    // Every field is checked before anything changes.
    bool Ok = false;
    // Spaces around the number are allowed, so " 3 " gives 3. An empty text, "2x", "0" and "-1"
    // are all refused, and the exception leaves before the report is touched.
    const int Copies = CopiesE->text().trimmed().toInt(&Ok);
    if (!Ok || Copies < 1)
        throw Exception(QStringLiteral("'%1' is not a valid number of copies").arg(CopiesE->text()));
    QString Template;
    // Choosing to inherit without picking a template leaves Template empty, which later counts as
    // no choice. A full path in the entry passes through filePath unchanged; a relative one is
    // joined to the templates folder.
    if (InheritRB->isChecked() && InheritLV->currentItem() != nullptr)
        Template = QDir(FTemplatePath).filePath(InheritLV->currentItem()->data(TemplateFileRole).toString());

    // An item can stay current after it has been deselected, so both are tested before the printer
    // is changed.
    if (QListWidgetItem* P = PrintersLB->currentItem(); P != nullptr && P->isSelected()) {
        FReport->PrintOptions()->Printer = P->text();
        FReport->SelectPrinter();
    }
    FReport->PrintOptions()->Collate = CollateCB->isChecked();
    FReport->PrintOptions()->Copies = Copies;
    FReport->EngineOptions()->DoublePass = DoublePassCB->isChecked();
    FReport->EngineOptions()->PrintIfEmpty = PrintIfEmptyCB->isChecked();
    TvekReportOptions* O = FReport->ReportOptions();
    if (O->HiddenPassword.isEmpty()) O->Password = PasswordE->text();
    O->Name = NameE->text();
    O->Author = AuthorE->text();
    O->Description()->SetText(DescriptionE->toPlainText());
    O->SetPicture(FPicture.get());
    O->VersionMajor = MajorE->text();
    O->VersionMinor = MinorE->text();
    O->VersionRelease = ReleaseE->text();
    O->VersionBuild = BuildE->text();

    // Without a choice the inheritance, the designer and its undo history stay as they are.
    const bool Detach = DetachRB->isChecked() && DetachRB->isEnabled();
    // The radio buttons share one parent and exclude each other, so at most one of the two
    // conditions asks for a change.
    if (!Detach && Template.isEmpty()) return;
    FDesigner->Lock();
    // Inheriting can fail half-way (a broken template is read over this report): the copy goes back.
    // The snapshot is written without password so that reading it back never asks for one.
    TvekReportOptions Options;
    // The options are copied after the fields were written, so a restored report keeps the name,
    // version and other options just entered. HiddenPassword is set separately beside Assign.
    Options.Assign(O);
    Options.HiddenPassword = O->HiddenPassword;
    const QString FileName = FReport->FileName(), Parent = FReport->ParentReport();
    // Both passwords leave the live report just while the snapshot is written; the PutOptions call
    // after it puts them back.
    O->Password.clear();
    O->HiddenPassword.clear();
    TMemoryStream Snapshot;
    FReport->SaveToStream(&Snapshot);
    const auto PutOptions = [&] {
        FReport->ReportOptions()->Assign(&Options);
        FReport->ReportOptions()->HiddenPassword = Options.HiddenPassword;
    };
    PutOptions();
    // The report may already hold messages, so the old count marks where the new ones start. With
    // 2 before and 3 after, just the third is reported.
    const int ErrorsBefore = FReport->Errors()->Count();
    bool Restored = false;
    // Puts the report back from the snapshot and returns the messages added since ErrorsBefore.
    // They are gathered first, so that reading the snapshot cannot affect them. PutOptions has to
    // follow the load because the snapshot carries no password. Restored is set at the very start,
    // so a failure in here does not lead to a second try.
    const auto Restore = [&] {
        Restored = true;
        QStringList Errors;
        for (int I = ErrorsBefore; I < FReport->Errors()->Count(); ++I)
            Errors << FReport->Errors()->Strings(I);
        Snapshot.SetPosition(0);
        FReport->LoadFromStream(&Snapshot);
        PutOptions();
        FReport->SetFileName(FileName);
        FDesigner->ReloadReport();
        return Errors.join(u'\n');
    };
    try {
        // The old parent is dropped for both choices; for detaching this is the whole change.
        FReport->SetParentReport(QString());
        if (!Template.isEmpty()) {
            const bool Done = FReport->InheritFromTemplate(Template);
            // A true result is not enough: a template that added messages to the error list is
            // refused as well. The text of the exception is those messages or, when there are
            // none, a line naming the template.
            if (!Done || FReport->Errors()->Count() > ErrorsBefore) {
                const QString Errors = Restore();
                throw Exception(Errors.isEmpty()
                                    ? QStringLiteral("The report cannot inherit from %1").arg(Template)
                                    : Errors);
            }
        }
    } catch (const Exception&) {
        // The exception thrown after Restore above lands here too, and the flag keeps the snapshot
        // from being read twice. For other exceptions a changed parent name shows that the report
        // has to be put back.
        if (!Restored && FReport->ParentReport() != Parent) Restore();
        throw;
    }
    // Reached after a successful detach or inherit; where Restore ran, it has already reloaded the
    // designer.
    FDesigner->ReloadReport();
}

bool TvekReportEditorForm::OkBClick() {
    return vekGuard([this] { Apply(); });
}

} // namespace vekora
