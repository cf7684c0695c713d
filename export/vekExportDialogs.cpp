#include "export/vekExportDialogs.h"

#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "rtl/Dialogs.h"
#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>
#include <memory>

namespace vekora {

TModalResult vekRunExportDialog(TvekCustomExportFilter* Filter, const TvekExportDialogSpec& Spec) {
    if (Filter->Stream != nullptr) return mrOk;
    if (Filter->SlaveExport && Spec.OpenAfterExport != nullptr) *Spec.OpenAfterExport = false;

    QDialog Dialog;
    Dialog.setWindowTitle(vekGet(Spec.Caption));
    auto* Layout = new QVBoxLayout(&Dialog);
    auto* Range = new QGroupBox(vekGet(7), &Dialog);
    auto* RangeLayout = new QVBoxLayout(Range);
    auto* All = new QRadioButton(vekGet(3), Range);
    auto* Current = new QRadioButton(vekGet(4), Range);
    auto* Pages = new QRadioButton(vekGet(5), Range);
    auto* PageNumbers = new QLineEdit(Range);
    auto* Hint = new QLabel(vekGet(9), Range);
    Hint->setWordWrap(true);
    for (QWidget* W : std::initializer_list<QWidget*>{All, Current, Pages, PageNumbers, Hint})
        RangeLayout->addWidget(W);
    All->setChecked(true);
    if (!Filter->PageNumbers.isEmpty()) {
        PageNumbers->setText(Filter->PageNumbers);
        Pages->setChecked(true);
    }
    QObject::connect(PageNumbers, &QLineEdit::textEdited, Pages, [Pages] { Pages->setChecked(true); });
    Layout->addWidget(Range);

    auto* Settings = new QGroupBox(vekGet(8302), &Dialog);
    auto* SettingsLayout = new QVBoxLayout(Settings);
    std::vector<QCheckBox*> Boxes;
    for (const auto& Check : Spec.Checks) {
        auto* Box = new QCheckBox(Check.Text, Settings);
        Box->setChecked(*Check.Value);
        SettingsLayout->addWidget(Box);
        Boxes.push_back(Box);
    }
    QLineEdit* Separator = nullptr;
    if (Spec.Separator != nullptr) {
        SettingsLayout->addWidget(new QLabel(vekGet(8853), Settings));
        Separator = new QLineEdit(*Spec.Separator, Settings);
        SettingsLayout->addWidget(Separator);
    }
    Layout->addWidget(Settings);
    QCheckBox* Open = nullptr;
    if (Spec.OpenAfterExport != nullptr) {
        Open = new QCheckBox(vekGet(8706), &Dialog);
        Open->setChecked(*Spec.OpenAfterExport);
        Open->setVisible(!Filter->SlaveExport);
        Layout->addWidget(Open);
    }
    auto* Buttons = new QDialogButtonBox(&Dialog);
    Buttons->addButton(vekGet(1), QDialogButtonBox::AcceptRole)->setDefault(true);
    Buttons->addButton(vekGet(2), QDialogButtonBox::RejectRole);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    Layout->addWidget(Buttons);

    if (Dialog.exec() != QDialog::Accepted) return mrCancel;
    Filter->PageNumbers.clear();
    Filter->CurPage = false;
    if (Current->isChecked()) Filter->CurPage = true;
    if (Pages->isChecked()) Filter->PageNumbers = PageNumbers->text();
    for (size_t I = 0; I < Boxes.size(); ++I) *Spec.Checks[I].Value = Boxes[I]->isChecked();
    if (Separator != nullptr) *Spec.Separator = Separator->text();
    if (Open != nullptr) *Spec.OpenAfterExport = Open->isChecked();
    if (Filter->SlaveExport) return mrOk;

    TFileDialogParams Params;
    Params.Filter = vekGet(Spec.FileFilter);
    Params.DefaultExt = vekGet(Spec.DefaultExt);
    if (Params.DefaultExt.startsWith(u'.')) Params.DefaultExt.remove(0, 1);
    Params.OverwritePrompt = Filter->OverwritePrompt;
    Params.InitialDir = Filter->DefaultPath;
    Params.FileName = Filter->FileName;
    if (Params.FileName.isEmpty() && Filter->Report != nullptr && !Filter->Report->FileName().isEmpty())
        Params.FileName = QFileInfo(Filter->Report->FileName()).completeBaseName() + vekGet(Spec.DefaultExt);
    if (!DialogService().SaveFileDialog(Params)) return mrCancel;
    Filter->FileName = Params.FileName;
    return mrOk;
}

} // namespace vekora
