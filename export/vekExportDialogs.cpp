/*
 * Builds a modal options dialog from a description, runs it and stores the answers. The
 * description holds pointers to the filter's own fields: the controls are filled from them, and
 * after OK the values are written back through the same pointers, matched by position in the
 * lists. The page range goes straight into the filter. Unless the filter is a slave export, a save
 * dialog then sets its file name, with ProposedFileName supplying one when the filter has none.
 */
#include "export/vekExportDialogs.h"

#include "core/platform/vekQtDialogs.h"
#include "core/platform/vekRes.h"
#include "core/report/vekOutputNames.h"
#include "core/report/vekReport.h"
#include "rtl/Conversions.h"
#include "rtl/Dialogs.h"
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <memory>

namespace vekora {

namespace {

// The report's file without its folder, with the export's extension; a report that has no file yet is
// proposed under its name.
QString ProposedFileName(const TvekReport* Report, const QString& Ext) {
    if (Report == nullptr) return QString();
    // Backslashes are turned first so that QFileInfo also finds the folder part of a Windows path.
    // Only the last extension goes: C:\docs\sales.east.abc gives sales.east.
    const QString Base = QFileInfo(QString(Report->FileName()).replace(u'\\', u'/')).completeBaseName();
    if (Base.isEmpty()) return vekReportOutputName(Report, Ext);
    return Base + Ext;
}

} // namespace

TModalResult vekRunExportDialog(TvekCustomExportFilter* Filter, const TvekExportDialogSpec& Spec) {
    if (Filter->Stream != nullptr && Spec.SkipWithStream) return mrOk;
    // Done before the controls are made, so the open-after box below starts unchecked and the
    // value read back from it stays false.
    if (Filter->SlaveExport && Spec.OpenAfterExport != nullptr) *Spec.OpenAfterExport = false;

    // The dialog lives on the stack and owns the widgets below through their parents, so the plain
    // pointers to them hold until this function returns.
    QDialog Dialog;
    Dialog.setWindowTitle(Spec.Caption);
    // A long caption ("Export to OpenDocument Spreadsheet") needs more room than the controls.
    Dialog.setMinimumWidth(vekTitleFitWidth(&Dialog));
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
    // Page numbers kept from an earlier run select their own choice. The buttons share a parent,
    // so checking this one unchecks the first.
    if (!Filter->PageNumbers.isEmpty()) {
        PageNumbers->setText(Filter->PageNumbers);
        Pages->setChecked(true);
    }
    // The pattern limits the characters, not their order: 1,3-5 can be typed, but so can 5-,.
    if (Spec.PageNumberKeys)
        PageNumbers->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,\\-]*")), PageNumbers));
    // textEdited is sent for the user's typing and not for setText, so only typing moves the
    // choice to the page numbers.
    QObject::connect(PageNumbers, &QLineEdit::textEdited, Pages, [Pages] { Pages->setChecked(true); });
    // Adds one box per entry and returns them in the order of the entries. The reading back after
    // OK relies on that order, so no entry may be skipped here. Value must not be null.
    auto AddChecks = [](const std::vector<TvekExportDialogSpec::TCheck>& Checks, QWidget* Parent,
                        QVBoxLayout* To) {
        std::vector<QCheckBox*> Boxes;
        for (const auto& Check : Checks) {
            auto* Box = new QCheckBox(Check.Text, Parent);
            Box->setChecked(*Check.Value);
            Box->setEnabled(Check.Enabled);
            To->addWidget(Box);
            Boxes.push_back(Box);
        }
        return Boxes;
    };
    const std::vector<QCheckBox*> RangeBoxes = AddChecks(Spec.RangeChecks, Range, RangeLayout);
    Layout->addWidget(Range);

    auto* Settings = new QGroupBox(Spec.SettingsCaption, &Dialog);
    auto* SettingsLayout = new QVBoxLayout(Settings);
    const std::vector<QCheckBox*> Boxes = AddChecks(Spec.Checks, Settings, SettingsLayout);
    std::vector<QLineEdit*> Numbers;
    for (const auto& Number : Spec.Numbers) {
        SettingsLayout->addWidget(new QLabel(Number.Text, Settings));
        Numbers.push_back(new QLineEdit(QString::number(*Number.Value), Settings));
        Numbers.back()->setEnabled(Number.Enabled);
        SettingsLayout->addWidget(Numbers.back());
    }
    std::vector<QComboBox*> Choices;
    for (const auto& Choice : Spec.Choices) {
        SettingsLayout->addWidget(new QLabel(Choice.Text, Settings));
        Choices.push_back(new QComboBox(Settings));
        // The items go in before the index is set, as an empty list has no item to select.
        Choices.back()->addItems(Choice.Items);
        Choices.back()->setCurrentIndex(*Choice.Index);
        SettingsLayout->addWidget(Choices.back());
    }
    // Stays null when the description asks for no separator, which is what the reading back tests.
    // RadioNumber and Open work the same way.
    QLineEdit* Separator = nullptr;
    if (Spec.Separator != nullptr) {
        SettingsLayout->addWidget(new QLabel(vekGet(8853), Settings));
        Separator = new QLineEdit(*Spec.Separator, Settings);
        SettingsLayout->addWidget(Separator);
    }
    std::vector<QRadioButton*> Radios;
    QLineEdit* RadioNumber = nullptr;
    // Without radio buttons the settings take the full width. Otherwise they are placed below, in
    // one row with the radio group.
    if (Spec.Radios.Items.isEmpty()) Layout->addWidget(Settings);
    if (!Spec.Radios.Items.isEmpty()) {
        auto* Group = new QGroupBox(Spec.Radios.Caption, &Dialog);
        auto* GroupLayout = new QVBoxLayout(Group);
        for (const QString& Item : Spec.Radios.Items) {
            Radios.push_back(new QRadioButton(Item, Group));
            GroupLayout->addWidget(Radios.back());
        }
        // A stored index outside the list is brought to the nearest item: with three items, 7
        // selects the last and -1 the first. The list is not empty here, so the upper bound is at
        // least 0.
        const int Chosen = std::clamp(*Spec.Radios.Index, 0, int(Radios.size()) - 1);
        Radios[size_t(Chosen)]->setChecked(true);
        if (Spec.Radios.Number != nullptr) {
            RadioNumber = new QLineEdit(Group);
            // Zero is shown as an empty field.
            if (*Spec.Radios.Number != 0) RadioNumber->setText(QString::number(*Spec.Radios.Number));
            RadioNumber->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), RadioNumber));
            GroupLayout->addWidget(RadioNumber);
            QRadioButton* Last = Radios.back();
            QObject::connect(RadioNumber, &QLineEdit::textEdited, Last, [Last] { Last->setChecked(true); });
        }
        // Beside the settings: one below the other, the dialog outgrows a small screen's height and
        // the window squeezes the page-range hint.
        auto* Row = new QHBoxLayout;
        Row->addWidget(Settings);
        Row->addWidget(Group, 0, Qt::AlignTop);
        Layout->addLayout(Row);
    }
    QCheckBox* Open = nullptr;
    if (Spec.OpenAfterExport != nullptr) {
        Open = new QCheckBox(Spec.OpenAfterText.isEmpty() ? vekGet(8706) : Spec.OpenAfterText, &Dialog);
        Open->setChecked(*Spec.OpenAfterExport);
        // For a slave export the box exists but is hidden, so it is still read back, as false.
        Open->setVisible(!Filter->SlaveExport);
        Layout->addWidget(Open);
    }
    auto* Buttons = new QDialogButtonBox(&Dialog);
    Buttons->addButton(vekGet(1), QDialogButtonBox::AcceptRole)->setDefault(true);
    Buttons->addButton(vekGet(2), QDialogButtonBox::RejectRole);
    QObject::connect(Buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    QObject::connect(Buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    Layout->addWidget(Buttons);

    // Cancelling leaves the page range and the values behind the controls as they were.
    if (Dialog.exec() != QDialog::Accepted) return mrCancel;
    // The conversions that can raise come before the page range and the check boxes are stored, so
    // a bad number leaves those untouched. Numbers ahead of the bad one are stored already.
    // Disabled fields are converted too.
    for (size_t I = 0; I < Numbers.size(); ++I) *Spec.Numbers[I].Value = StrToInt(Numbers[I]->text());
    for (size_t I = 0; I < Radios.size(); ++I)
        if (Radios[I]->isChecked()) *Spec.Radios.Index = int(I);
    // The field is read only for its own choice: a rows count left in it otherwise means nothing.
    if (RadioNumber != nullptr && Radios.back()->isChecked())
        *Spec.Radios.Number = StrToInt(RadioNumber->text());
    // Both are reset first, so at most one of them is set afterwards; with neither set, the choice
    // was all pages.
    Filter->PageNumbers.clear();
    Filter->CurPage = false;
    if (Current->isChecked()) Filter->CurPage = true;
    if (Pages->isChecked()) Filter->PageNumbers = PageNumbers->text();
    for (size_t I = 0; I < Boxes.size(); ++I) *Spec.Checks[I].Value = Boxes[I]->isChecked();
    for (size_t I = 0; I < Choices.size(); ++I) *Spec.Choices[I].Index = Choices[I]->currentIndex();
    for (size_t I = 0; I < RangeBoxes.size(); ++I) *Spec.RangeChecks[I].Value = RangeBoxes[I]->isChecked();
    if (Separator != nullptr) *Spec.Separator = Separator->text();
    if (Open != nullptr) *Spec.OpenAfterExport = Open->isChecked();
    // A slave export needs no question about the file, because TvekExportOutput::Open makes up its
    // name.
    if (Filter->SlaveExport) return mrOk;

    TFileDialogParams Params;
    Params.Filter = Spec.FileFilter;
    Params.DefaultExt = Spec.DefaultExt;
    // The save dialog gets the extension without its dot, csv for .csv, while ProposedFileName
    // below needs the dot to join name and extension.
    if (Params.DefaultExt.startsWith(u'.')) Params.DefaultExt.remove(0, 1);
    Params.OverwritePrompt = Filter->OverwritePrompt;
    Params.InitialDir = Filter->DefaultPath;
    Params.FileName = Filter->FileName;
    if (Params.FileName.isEmpty()) Params.FileName = ProposedFileName(Filter->Report, Spec.DefaultExt);
    // Cancelling here keeps the options already stored above; only the file name stays as it was.
    if (!DialogService().SaveFileDialog(Params)) return mrCancel;
    Filter->FileName = Params.FileName;
    return mrOk;
}

} // namespace vekora
