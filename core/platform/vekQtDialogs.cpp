#include "core/platform/vekQtDialogs.h"

#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekOutputNames.h"
#include "rtl/StringList.h"
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QResizeEvent>
#include <QtGui/QShowEvent>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace vekora {

namespace {
namespace vekqtdialogs {
// Room a window frame takes beside its title: the icon and the buttons.
constexpr int TitleBarReserve = 150;

// A box sizes itself for its text and leaves its title only a little room; under a window frame a
// short text would leave the title cut. Once sized, the box widens to its title with the frame's
// buttons beside it.
class TTitledMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    // The box sizes itself on showing and again on later layout requests.
    void showEvent(QShowEvent* Event) override {
        QMessageBox::showEvent(Event);
        FitTitle();
    }
    void resizeEvent(QResizeEvent* Event) override {
        QMessageBox::resizeEvent(Event);
        FitTitle();
    }

private:
    void FitTitle() {
        const int Width = vekTitleFitWidth(this);
        if (width() < Width) setFixedWidth(Width);
    }
};
} // namespace vekqtdialogs
} // namespace

int vekTitleFitWidth(const QWidget* Window) {
    // The frame draws its title in the application's font, which the window's follows.
    return Window->fontMetrics().horizontalAdvance(Window->windowTitle()) + vekqtdialogs::TitleBarReserve;
}

TModalResult TQtDialogService::MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                          TMsgDlgBtn DefaultButton, const QString& Caption) {
    vekqtdialogs::TTitledMessageBox Box(QApplication::activeWindow());
    switch (DlgType) {
    case mtWarning: Box.setIcon(QMessageBox::Warning); break;
    case mtError: Box.setIcon(QMessageBox::Critical); break;
    case mtInformation: Box.setIcon(QMessageBox::Information); break;
    case mtConfirmation: Box.setIcon(QMessageBox::Question); break;
    case mtCustom: Box.setIcon(QMessageBox::NoIcon); break;
    }
    Box.setWindowTitle(Caption.isEmpty() ? MsgDlgCaption(DlgType) : Caption);
    // Plain text: a message may quote report data, which must not be read as markup.
    Box.setTextFormat(Qt::PlainText);
    Box.setText(Msg);
    if (Buttons.IsEmpty()) Buttons = TMsgDlgButtons(mbOK);
    const TMsgDlgBtn Default = DefaultButtonOf(Buttons, DefaultButton);
    QList<QPair<QAbstractButton*, TMsgDlgBtn>> Added;
    QAbstractButton* Escape = nullptr;
    for (int B = mbYes; B <= mbClose; ++B) {
        const auto Button = static_cast<TMsgDlgBtn>(B);
        if (!Buttons.Contains(Button)) continue;
        const QMessageBox::ButtonRole Role =
            Button == mbYes || Button == mbOK || Button == mbYesToAll || Button == mbAll
                ? QMessageBox::AcceptRole
            : Button == mbHelp ? QMessageBox::HelpRole
                               : QMessageBox::RejectRole;
        QPushButton* Push = Box.addButton(MsgDlgButtonCaption(Button), Role);
        Push->setObjectName(MsgDlgButtonCaption(Button));
        Added.append({Push, Button});
        if (Button == Default) Box.setDefaultButton(Push);
        if (Button == mbCancel || (!Escape && (Button == mbNo || Button == mbClose))) Escape = Push;
    }
    if (Escape) Box.setEscapeButton(Escape);
    Box.exec();
    for (const auto& [Push, Button] : Added)
        if (Box.clickedButton() == Push) return ModalResultOfButton(Button);
    return Buttons.Contains(mbCancel) ? mrCancel : mrNone;
}

bool TQtDialogService::InputQuery(const QString& Caption, const QString& Prompt, QString& Value,
                                  bool Password) {
    QInputDialog Dialog(QApplication::activeWindow());
    Dialog.setWindowTitle(Caption);
    Dialog.setLabelText(Prompt);
    Dialog.setInputMode(QInputDialog::TextInput);
    Dialog.setTextEchoMode(Password ? QLineEdit::Password : QLineEdit::Normal);
    Dialog.setTextValue(Value);
    if (Dialog.exec() != QDialog::Accepted) return false;
    Value = Dialog.textValue();
    return true;
}

QStringList vekQtNameFilters(const QString& Filter) {
    QStringList Result;
    for (const TFileFilterItem& Item : ParseFileDialogFilter(Filter)) {
        QString Description = Item.Description;
        // Qt reads the patterns from the parentheses; a description without them gets the masks.
        if (!Description.contains(u'('))
            Description += QStringLiteral(" (") + Item.Masks.join(u' ') + u')';
        else if (Description.section(u'(', -1).section(u')', 0, 0).trimmed() != Item.Masks.join(u' '))
            Description = Description.section(u'(', 0, 0).trimmed() + QStringLiteral(" (") +
                          Item.Masks.join(u' ') + u')';
        Result.append(Description);
    }
    return Result;
}

namespace {
namespace vekqtdialogs {
bool RunFileDialog(TFileDialogParams& Params, bool Save) {
    // Without a folder of its own the dialog starts where the user last chose a file (or in their
    // documents), not in the folder the program runs in.
    const QString Folder = Params.InitialDir.isEmpty() ? vekFileDialogFolder() : Params.InitialDir;
    QFileDialog Dialog(QApplication::activeWindow(), Params.Title, Folder);
    Dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    Dialog.setFileMode(Save                   ? QFileDialog::AnyFile
                       : Params.MultiSelect   ? QFileDialog::ExistingFiles
                       : Params.FileMustExist ? QFileDialog::ExistingFile
                                              : QFileDialog::AnyFile);
    if (Save && !Params.OverwritePrompt) Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QStringList Filters = vekQtNameFilters(Params.Filter);
    if (!Filters.isEmpty()) {
        Dialog.setNameFilters(Filters);
        const int Index = Params.FilterIndex - 1;
        if (Index >= 0 && Index < Filters.size()) Dialog.selectNameFilter(Filters[Index]);
    }
    if (!Params.DefaultExt.isEmpty()) Dialog.setDefaultSuffix(Params.DefaultExt);
    if (!Params.FileName.isEmpty()) Dialog.selectFile(Params.FileName);
    if (Dialog.exec() != QDialog::Accepted) return false;
    const QStringList Files = Dialog.selectedFiles();
    if (Files.isEmpty()) return false;
    Params.Files = Files;
    Params.FileName = Files.first();
    vekNoteFileDialogChoice(Params.FileName);
    const int Chosen = int(Filters.indexOf(Dialog.selectedNameFilter()));
    if (Chosen >= 0) Params.FilterIndex = Chosen + 1;
    return true;
}
} // namespace vekqtdialogs
} // namespace

bool TQtDialogService::OpenFileDialog(TFileDialogParams& Params) {
    return vekqtdialogs::RunFileDialog(Params, false);
}

bool TQtDialogService::SaveFileDialog(TFileDialogParams& Params) {
    return vekqtdialogs::RunFileDialog(Params, true);
}

namespace {
namespace vekqtdialogs {
// Whether Text is a page-range text that names at least one of the pages 1 to MaxPage.
bool NamesPages(const QString& Text, int MaxPage) {
    QString S = Text;
    S.remove(u' ');
    static const QRegularExpression Form(QStringLiteral("^(\\d+(-\\d+)?,)*\\d+(-\\d+|-)?$"));
    if (!Form.match(S).hasMatch()) return false;
    TStringList List;
    vekParsePageNumbers(S, &List, MaxPage);
    return List.Count() > 0;
}

// Qt hands a page list typed into its "Pages" field to the print server, which a printer that writes a
// file never sees, and it refuses lists a page-range text allows (a single page among them). The list
// is taken here instead: checked against the report's pages and kept, and Qt is told to print all.
class TPageListPrintDialog : public QPrintDialog {
public:
    TPageListPrintDialog(QPrinter* Printer, QWidget* Parent, int MaxPage)
        : QPrintDialog(Printer, Parent), FMaxPage(MaxPage) {}

    bool PageListChosen() const { return FChosen; }
    const QString& PageList() const { return FList; }

    void accept() override {
        auto* Pages = findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
        auto* Edit = findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
        auto* All = findChild<QRadioButton*>(QStringLiteral("printAll"));
        FChosen = false;
        if (Pages == nullptr || Edit == nullptr || All == nullptr || !Pages->isChecked()) {
            QPrintDialog::accept();
            return;
        }
        if (!NamesPages(Edit->text(), FMaxPage)) {
            QMessageBox::warning(
                this, windowTitle(),
                QStringLiteral("\"%1\" names no page of the report.\n%2").arg(Edit->text(), vekGet(9)));
            return;
        }
        FList = Edit->text();
        FChosen = true;
        All->setChecked(true);
        QPrintDialog::accept();
        // Qt kept the dialog open (it asked something and was told no): the choice stands as it was.
        if (isVisible()) {
            Pages->setChecked(true);
            FChosen = false;
        }
    }

private:
    int FMaxPage;
    bool FChosen = false;
    QString FList;
};
} // namespace vekqtdialogs
} // namespace

bool TQtDialogService::PrintDialog(TPrintDialogParams& Params) {
    QPrinter Printer;
    if (!Params.PrinterName.isEmpty()) Printer.setPrinterName(Params.PrinterName);
    Printer.setCopyCount(std::max(1, Params.Copies));
    Printer.setCollateCopies(Params.Collate);
    Printer.setPageOrder(Params.Reverse ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
    const int MinPage = std::max(1, Params.MinPage), MaxPage = std::max(MinPage, Params.MaxPage);
    // "Pages from ... to ..." offers the report's whole range; the range printed stays "All" unless
    // the user picks the pages.
    Printer.setFromTo(MinPage, MaxPage);
    vekqtdialogs::TPageListPrintDialog Dialog(&Printer, QApplication::activeWindow(), MaxPage);
    Dialog.setMinMax(MinPage, MaxPage);
    Dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    const bool HasCurrent = Params.CurrentPage >= MinPage && Params.CurrentPage <= MaxPage;
    Dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, HasCurrent);
    // A range the caller already has is shown chosen: "All" would not be what prints. Qt sets the
    // range from the printer as the dialog shows, so the range is put in once it is shown.
    if (Params.PrintRange == prPageNums && !Params.PageNumbers.isEmpty())
        QTimer::singleShot(0, &Dialog, [&Dialog, List = Params.PageNumbers] {
            auto* Pages = Dialog.findChild<QRadioButton*>(QStringLiteral("pagesRadioButton"));
            auto* Edit = Dialog.findChild<QLineEdit*>(QStringLiteral("pagesLineEdit"));
            if (Pages == nullptr || Edit == nullptr) return;
            Pages->setChecked(true);
            Edit->setText(List);
        });
    if (Dialog.exec() != QDialog::Accepted) return false;
    Params.PrinterName = Printer.printerName();
    Params.Copies = Printer.copyCount();
    Params.Collate = Printer.collateCopies();
    Params.Reverse = Printer.pageOrder() == QPrinter::LastPageFirst;
    Params.PrintToFile = !Printer.outputFileName().isEmpty();
    Params.PrintRange = prAllPages;
    if (Dialog.PageListChosen()) {
        Params.PrintRange = prPageNums;
        Params.PageNumbers = Dialog.PageList();
        return true;
    }
    switch (Dialog.printRange()) {
    case QAbstractPrintDialog::Selection: Params.PrintRange = prSelection; break;
    case QAbstractPrintDialog::PageRange:
        Params.PrintRange = prPageNums;
        Params.PageNumbers = QStringLiteral("%1-%2").arg(Dialog.fromPage()).arg(Dialog.toPage());
        break;
    case QAbstractPrintDialog::CurrentPage:
        if (HasCurrent) {
            Params.PrintRange = prPageNums;
            Params.PageNumbers = QString::number(Params.CurrentPage);
        }
        break;
    default: break;
    }
    return true;
}

bool vekInstallQtDialogService() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    SetDialogService(std::make_unique<TQtDialogService>());
    return true;
}

} // namespace vekora
