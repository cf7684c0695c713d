// The demo used as a person at a desktop uses it: printing through the print dialog honours the pages,
// copies and collation chosen there; an export dialog offers each report its own proposals; no empty
// progress window waits behind a dialog form; a group of the tree previews and designs its empty
// report; every export dialog shows its controls and captions whole; and the samples print their
// totals and stripes as meant.

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekProgress.h"
#include "core/platform/vekQtDialogs.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "demo/vekDemoData.h"
#include "demo/vekDemoMain.h"
#include "engine/vekPreview.h"
#include "engine/vekPreviewForm.h"
#include "engine/vekPreviewWorkspace.h"
#include "engine/vekQtPrinter.h"
#include "export/pdf/vekExportPDF.h"
#include "export/pdf/vekExportPDFDialog.h"
#include "objects/vekDCtrl.h"
#include "tests/support/AnswerDialogs.h"
#include "tests/support/CutParts.h"
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtPrintSupport/QPrintDialog>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace vekora;

namespace demodesktop_test {

QString Tool(const QString& Program, const QStringList& Args) {
    QProcess P;
    P.start(Program, Args);
    if (!P.waitForFinished(60000)) P.kill();
    return QString::fromUtf8(P.readAllStandardOutput());
}

int PdfPages(const QString& File) {
    const QRegularExpressionMatch M =
        QRegularExpression(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption)
            .match(Tool(QStringLiteral("pdfinfo"), {File}));
    return M.hasMatch() ? M.captured(1).toInt() : -1;
}

QString PdfTitle(const QString& File) {
    const QRegularExpressionMatch M =
        QRegularExpression(QStringLiteral("^Title:\\s+(.*)$"), QRegularExpression::MultilineOption)
            .match(Tool(QStringLiteral("pdfinfo"), {File}));
    return M.hasMatch() ? M.captured(1).trimmed() : QString();
}

// The report page numbers printed on the PDF's pages, in order: "2 3 2 3".
QString PrintedPageNumbers(const QString& File) {
    QStringList Numbers;
    const QRegularExpression Footer(QStringLiteral("Page (\\d+) of \\d+"));
    for (int P = 1, N = PdfPages(File); P <= N; ++P) {
        const QString Text = Tool(QStringLiteral("pdftotext"),
                                  {"-f", QString::number(P), "-l", QString::number(P), File, "-"});
        const QRegularExpressionMatch M = Footer.match(Text);
        Numbers << (M.hasMatch() ? M.captured(1) : QStringLiteral("?"));
    }
    return Numbers.join(u' ');
}

// The demo window with its tables, as the program has them.
struct Demo {
    Demo() : Data(vekDemoRegisterTables(QStringLiteral(VEKORA_DEMO_DIR "/Data"), Errors)) {
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    }
    TvekReport* Report() { return Form.Report(); }
    void Build(int Tag) {
        ASSERT_TRUE(Form.SelectSample(Tag));
        Report()->EngineOptions()->NewSilentMode = simSilent;
        ASSERT_TRUE(Report()->PrepareReport(true)) << Report()->Errors()->Text().toStdString();
    }
    QStringList Errors;
    std::unique_ptr<TDataModule3> Data;
    TForm2 Form{QStringLiteral(VEKORA_DEMO_DIR "/samples")};
};

// Answers the next modal dialog of class T once it shows: Answer fills it and closes it.
template <class T> void WhenShown(std::function<void(T*)> Answer) {
    auto* Timer = new QTimer;
    QObject::connect(Timer, &QTimer::timeout, [Timer, Answer] {
        auto* Dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (Dialog == nullptr || !Dialog->isVisible()) return;
        Timer->stop();
        Timer->deleteLater();
        Answer(Dialog);
    });
    Timer->start(20);
}

template <class T> T* Named(QWidget* Parent, const char* Name) {
    T* W = Parent->findChild<T*>(QLatin1String(Name));
    EXPECT_NE(W, nullptr) << Name;
    return W;
}

// Sample 4 (five pages) printed on a printer that writes a PDF, through the print dialog as a user
// fills it: the pages, copies and collation chosen are the pages the file holds, in their order.
TEST(DemoDesktop, PrintDialogChoicesDecideThePrintedPages) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("printed.pdf"));
    auto Service = std::make_shared<TvekPdfPrintService>();
    TvekPdfPrintService::TDevice Device;
    Device.Name = QStringLiteral("Writer");
    Device.FileName = Out;
    Device.Resolution = 150;
    Service->AddPrinter(Device);
    Service->SetDefaultPrinter(Device.Name);
    TvekPrintServiceScope Printers(Service);
    TDialogServiceOverride Windows(std::make_unique<TQtDialogService>());
    Demo D;
    D.Build(4);
    ASSERT_EQ(D.Report()->PreviewPages()->Count(), 5);
    D.Report()->PrintOptions()->ShowDialog = true;

    struct Case {
        const char* Range; // "a-b" in the from/to boxes, else the text of the "Pages" field
        bool FromTo;
        int Copies;
        bool Collate;
        const char* Printed;
    } Cases[] = {
        {"2-3", true, 1, false, "2 3"},     {"2-2", true, 1, false, "2"},
        {"2", false, 1, false, "2"},        {"1, 4-5", false, 1, false, "1 4 5"},
        {"4-", false, 1, false, "4 5"},     {"2-3", true, 2, true, "2 3 2 3"},
        {"2-3", true, 2, false, "2 2 3 3"}, {"1-2", false, 2, false, "1 1 2 2"},
        {"1-2", false, 2, true, "1 2 1 2"},
    };
    for (const Case& C : Cases) {
        QFile::remove(Out);
        WhenShown<QPrintDialog>([&C](QPrintDialog* Dialog) {
            const QString Range = QString::fromLatin1(C.Range);
            if (C.FromTo) {
                Named<QRadioButton>(Dialog, "printRange")->setChecked(true);
                Named<QSpinBox>(Dialog, "from")->setValue(Range.section(u'-', 0, 0).toInt());
                Named<QSpinBox>(Dialog, "to")->setValue(Range.section(u'-', 1, 1).toInt());
            } else {
                Named<QRadioButton>(Dialog, "pagesRadioButton")->setChecked(true);
                Named<QLineEdit>(Dialog, "pagesLineEdit")->setText(Range);
            }
            Named<QSpinBox>(Dialog, "copies")->setValue(C.Copies);
            Named<QCheckBox>(Dialog, "collate")->setChecked(C.Collate);
            Dialog->accept();
        });
        ASSERT_TRUE(D.Report()->Print()) << C.Range;
        EXPECT_EQ(PdfPages(Out), QString::fromLatin1(C.Printed).count(u' ') + 1) << C.Range;
        EXPECT_EQ(PrintedPageNumbers(Out).toStdString(), C.Printed) << C.Range;
        // The dialog's choices were for this print only.
        EXPECT_TRUE(D.Report()->PrintOptions()->PageNumbers.isEmpty());
        EXPECT_EQ(D.Report()->PrintOptions()->Copies, 1);
    }

    // A list that names no page of the report is refused in the dialog, which stays open.
    bool Refused = false;
    WhenShown<QPrintDialog>([&Refused](QPrintDialog* Dialog) {
        Named<QRadioButton>(Dialog, "pagesRadioButton")->setChecked(true);
        Named<QLineEdit>(Dialog, "pagesLineEdit")->setText(QStringLiteral("9"));
        WhenShown<QMessageBox>([&Refused, Dialog](QMessageBox* Box) {
            Refused = Box->text().contains(QStringLiteral("\"9\""));
            Box->accept();
            QTimer::singleShot(50, Dialog, [Dialog] {
                EXPECT_TRUE(Dialog->isVisible());
                Dialog->reject();
            });
        });
        Dialog->accept();
    });
    EXPECT_FALSE(D.Report()->Print());
    EXPECT_TRUE(Refused);
}

// The print dialog offers the page on view, and choosing it prints that page.
TEST(DemoDesktop, PrintDialogCurrentPageIsThePageOnView) {
    TQtDialogService Qt;
    TPrintDialogParams Params;
    Params.MaxPage = 5;
    Params.CurrentPage = 3;
    WhenShown<QPrintDialog>([](QPrintDialog* Dialog) {
        auto* Current = Named<QRadioButton>(Dialog, "printCurrentPage");
        EXPECT_TRUE(Current->isEnabled());
        Current->setChecked(true);
        Dialog->accept();
    });
    ASSERT_TRUE(Qt.PrintDialog(Params));
    EXPECT_EQ(Params.PrintRange, prPageNums);
    EXPECT_EQ(Params.PageNumbers, QStringLiteral("3"));
}

// Save dialogs answered with the proposed name in Folder; message boxes with OK.
struct SaveAnswer : TDialogService {
    TModalResult MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        return mrOk;
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(TFileDialogParams&) override { return false; }
    bool SaveFileDialog(TFileDialogParams& Params) override {
        Proposed << Params.FileName;
        Params.FileName = QDir(Folder).filePath(QFileInfo(Params.FileName).fileName());
        return true;
    }
    bool PrintDialog(TPrintDialogParams&) override { return false; }
    QString Folder;
    QStringList Proposed;
};

// The demo with its save dialogs answered in a folder of its own, and the PDF filter it registered.
struct PdfExportRig {
    PdfExportRig() : Answers(new SaveAnswer), Windows(std::unique_ptr<TDialogService>(Answers)) {
        Answers->Folder = Dir.path();
        for (int I = 0; I < vekExportFilters()->Count(); ++I)
            if (auto* F = dynamic_cast<TvekPDFExport*>(vekExportFilters()->GetExportFilterItem(I)->Filter))
                Pdf = F;
        EXPECT_NE(Pdf, nullptr);
    }
    // Builds sample Tag and exports it through the PDF dialog, which Answer fills before OK; the file
    // written.
    QString Export(int Tag, const std::function<void(TvekPDFExportDialog*)>& Answer) {
        D.Build(Tag);
        WhenShown<TvekPDFExportDialog>([Answer](TvekPDFExportDialog* Dialog) {
            Answer(Dialog);
            Dialog->OkB->click();
        });
        EXPECT_TRUE(D.Report()->Export(Pdf));
        return Pdf->FileName;
    }
    QTemporaryDir Dir;
    SaveAnswer* Answers;
    TDialogServiceOverride Windows;
    Demo D;
    TvekPDFExport* Pdf = nullptr;
};

// Reports exported one after the other through the PDF dialog: the same report again finds the range its
// user chose; the next report starts from "All" with its own title and file name, and its file holds its
// own pages and title.
TEST(DemoDesktop, EachReportExportsWithItsOwnDialogProposals) {
    PdfExportRig Rig;
    ASSERT_NE(Rig.Pdf, nullptr);

    struct Seen {
        bool All = false;
        QString Pages, Title;
    };
    auto ExportThrough = [&](int Tag, const QString& Range, Seen& Shown) {
        return Rig.Export(Tag, [&](TvekPDFExportDialog* Dialog) {
            Shown.All = Dialog->AllRB->isChecked();
            Shown.Pages = Dialog->PageNumbersE->text();
            Shown.Title = Dialog->TitleE->text();
            if (!Range.isEmpty()) {
                Dialog->PageNumbersE->setText(Range);
                Dialog->PageNumbersRB->setChecked(true);
            }
        });
    };
    Seen First, Again, Second;
    const QString FirstFile = ExportThrough(4, QStringLiteral("2-3"), First);
    EXPECT_TRUE(First.All);
    EXPECT_EQ(First.Title, QStringLiteral("Master-Detail-SubDetail"));
    EXPECT_EQ(PdfPages(FirstFile), 2);

    // The same report again: the user's range stands.
    ExportThrough(4, QString(), Again);
    EXPECT_FALSE(Again.All);
    EXPECT_EQ(Again.Pages, QStringLiteral("2-3"));

    const QString SecondFile = ExportThrough(34, QString(), Second);
    EXPECT_TRUE(Second.All);
    EXPECT_TRUE(Second.Pages.isEmpty());
    EXPECT_EQ(Second.Title, QStringLiteral("Preview outline"));
    EXPECT_EQ(PdfPages(SecondFile), Rig.D.Report()->PreviewPages()->Count());
    EXPECT_EQ(PdfTitle(SecondFile), QStringLiteral("Preview outline"));
    ASSERT_EQ(Rig.Answers->Proposed.size(), 3);
    // Each file is proposed under its report's name, not under its template's file number.
    EXPECT_EQ(QFileInfo(Rig.Answers->Proposed[0]).fileName(), QStringLiteral("Master-Detail-SubDetail.pdf"));
    EXPECT_EQ(QFileInfo(Rig.Answers->Proposed[2]).fileName(), QStringLiteral("Preview outline.pdf"));
}

// Passwords, keywords and subject typed for one report are not carried into the next: its file is not
// encrypted and has no keywords unless they are given again; the password fields never show a password.
TEST(DemoDesktop, PasswordsAndKeywordsBelongToTheirReport) {
    PdfExportRig Rig;
    ASSERT_NE(Rig.Pdf, nullptr);
    struct Fields {
        QString Owner, User, Keywords, Subject;
        bool Masked = false;
    };
    auto ExportThrough = [&](int Tag, const Fields& Typed, Fields& Shown) {
        return Rig.Export(Tag, [&](TvekPDFExportDialog* Dialog) {
            Shown = {Dialog->OwnPassE->text(), Dialog->UserPassE->text(), Dialog->KeywordsE->text(),
                     Dialog->SubjectE->text(),
                     Dialog->OwnPassE->echoMode() == QLineEdit::Password &&
                         Dialog->UserPassE->echoMode() == QLineEdit::Password};
            if (!Typed.User.isEmpty() || !Typed.Owner.isEmpty()) {
                Dialog->OwnPassE->setText(Typed.Owner);
                Dialog->UserPassE->setText(Typed.User);
                Dialog->KeywordsE->setText(Typed.Keywords);
                Dialog->SubjectE->setText(Typed.Subject);
            }
        });
    };
    const struct {
        const char* Owner;
        const char* User;
    } Cases[] = {{"boss", "reader"}, {"", "reader"}, {"boss", ""}};
    for (const auto& C : Cases) {
        Fields Shown, Next;
        const QString First = ExportThrough(
            4, {QString::fromLatin1(C.Owner), QString::fromLatin1(C.User), "secret plans", "Budget"}, Shown);
        EXPECT_TRUE(Shown.Masked);
        const QString Password = QString::fromLatin1(*C.User ? C.User : C.Owner);
        EXPECT_TRUE(Tool("qpdf", {"--show-encryption", "--password=" + Password, First}).contains("R = 3"))
            << C.Owner << C.User;
        EXPECT_TRUE(Tool("pdfinfo", {"-opw", Password, "-upw", Password, First}).contains("secret plans"));

        const QString Second = ExportThrough(34, {}, Next);
        EXPECT_TRUE(Next.Masked);
        EXPECT_TRUE(Next.Owner.isEmpty() && Next.User.isEmpty()) << C.Owner << C.User;
        EXPECT_TRUE(Next.Keywords.isEmpty());
        EXPECT_TRUE(Next.Subject.isEmpty());
        EXPECT_TRUE(Tool("qpdf", {"--show-encryption", Second}).contains("File is not encrypted"))
            << C.Owner << C.User;
        const QString Info = Tool("pdfinfo", {Second});
        EXPECT_FALSE(Info.contains("secret plans")) << Info.toStdString();
        EXPECT_FALSE(Info.contains("Budget")) << Info.toStdString();
    }
}

// Shows the report's prepared pages in Form, 1000 x 760; its preview control.
TvekPreview* ShowPreview(TvekPreviewForm& Form, TvekReport* Report) {
    TvekPreview* P = Form.PreviewControl();
    P->Report = Report;
    P->PreviewPages = Report->PreviewPages();
    Form.resize(1000, 760);
    Form.Init();
    Form.show();
    return P;
}

// The page (1-based) that takes most of the view, and whether PageNo takes as much.
bool PageFillsTheView(TvekPreviewWorkspace* W, int PageNo) {
    const QRect View(W->HorzPosition(), W->VertPosition(), W->ClientRect().width(), W->ClientRect().height());
    auto Seen = [&](int I) {
        const QRect B =
            W->PageList().GetPageBounds(I, W->ClientRect().width(), W->Zoom(), false).intersected(View);
        return B.isEmpty() ? 0 : B.width() * B.height();
    };
    int Most = 0;
    for (int I = 0; I < W->PageList().Count(); ++I) Most = std::max(Most, Seen(I));
    return Most > 0 && Seen(PageNo - 1) == Most;
}

// Every zoom command on pages 2 and 3 of sample 4, from a large and a plain zoom, keeps the page number
// and the page on view; the commands that do not fit the whole page keep the line being read at the top.
TEST(DemoDesktop, ZoomKeepsThePageAndThePointBeingRead) {
    Demo D;
    D.Build(4);
    ASSERT_EQ(D.Report()->PreviewPages()->Count(), 5);
    TvekPreviewForm Form;
    TvekPreview* P = ShowPreview(Form, D.Report());
    QApplication::processEvents();
    TvekPreviewWorkspace* W = P->Workspace();
    // The report pixel of the page at the top of the view.
    auto LineAtTop = [W](int Page) {
        const QRect B = W->PageList().GetPageBounds(Page - 1, W->ClientRect().width(), W->Zoom(), false);
        return (W->VertPosition() - B.top()) / W->Zoom();
    };
    const struct {
        const char* Name;
        std::function<void()> Run;
    } Commands[] = {{"Whole page", [P] { P->SetZoomMode(zmWholePage); }},
                    {"Page width", [P] { P->SetZoomMode(zmPageWidth); }},
                    {"100%", [P] { P->SetZoom(1.0); }},
                    {"150%", [P] { P->SetZoom(1.5); }},
                    {"Zoom in", [P] { P->SetZoom(P->Zoom() + 0.25); }},
                    {"Zoom out", [P] { P->SetZoom(P->Zoom() - 0.25); }}};
    for (int Page : {2, 3})
        for (double Start : {1.7, 1.0})
            for (const auto& C : Commands) {
                P->SetZoom(Start);
                // Reading a third of the way down the page.
                P->SetPosition(Page, 350);
                ASSERT_EQ(P->PageNo(), Page);
                const double ReadAt = LineAtTop(Page);
                C.Run();
                QApplication::processEvents();
                const std::string Where = std::string(C.Name) + " from " + std::to_string(Start) +
                                          " on page " + std::to_string(Page);
                EXPECT_EQ(P->PageNo(), Page) << Where;
                EXPECT_EQ(Form.PageE->text(), QString::number(Page)) << Where;
                EXPECT_TRUE(PageFillsTheView(W, Page)) << Where;
                if (QString::fromLatin1(C.Name) == QStringLiteral("Whole page")) continue;
                EXPECT_NEAR(LineAtTop(Page), ReadAt, 2.0) << Where;
            }
}

// The demo's window opens with the whole tree in view, can be resized and maximised, its buttons have
// accelerators, and Enter on a sample previews it.
TEST(DemoDesktop, TheWindowShowsTheWholeTreeAndEnterPreviews) {
    Demo D;
    TForm2& Form = D.Form;
    Form.show();
    QApplication::processEvents();
    EXPECT_NE(Form.minimumSize(), Form.maximumSize()) << "the window has a fixed size";
    EXPECT_TRUE(Form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint) ||
                !Form.windowFlags().testFlag(Qt::CustomizeWindowHint));
    QTreeWidget* Tree = Form.TreeView1;
    QTreeWidgetItem* LastGroup = Tree->topLevelItem(Tree->topLevelItemCount() - 1);
    QTreeWidgetItem* Last = LastGroup->child(LastGroup->childCount() - 1);
    EXPECT_LE(Tree->visualItemRect(Last).bottom(), Tree->viewport()->height()) << "the tree is cut off";
    EXPECT_EQ(Tree->verticalScrollBar()->maximum(), 0);
    // A larger window gives the description and the tree the room.
    const QSize Before = Form.size();
    Form.resize(Before + QSize(200, 100));
    QApplication::processEvents();
    EXPECT_EQ(Form.size(), Before + QSize(200, 100));
    EXPECT_GT(Form.Label2->width(), 321);
    EXPECT_EQ(Form.btnPreview->text(), QStringLiteral("&Preview"));
    EXPECT_EQ(Form.btnDesign->text(), QStringLiteral("&Design"));

    ASSERT_TRUE(Form.SelectSample(4));
    bool Previewed = false;
    WhenShown<TvekPreviewForm>([&](TvekPreviewForm* Preview) {
        Previewed = true;
        Preview->close();
    });
    Tree->setFocus();
    QTest::keyClick(Tree, Qt::Key_Return);
    EXPECT_TRUE(Previewed);
    EXPECT_EQ(Form.SelectedTag(), 4);
}

// A picture of the whole screen once the window has settled, saved as Name in "desktop/".
void Screen(const QString& Name) {
    const QString Shots = QDir(QStringLiteral(VEKORA_BINARY_DIR)).filePath(QStringLiteral("desktop"));
    QDir().mkpath(Shots);
    QApplication::processEvents();
    QTest::qWait(400);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(Shots).filePath(Name), "PNG"));
}

// On a desktop with a window manager: the demo's window as it opens and maximised, and the preview of
// sample 4 on page 3 after "Page width", saved as pictures of the screen in "desktop/".
TEST(DemoDesktopDisplay, WindowAndZoomPictures) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    Demo D;
    D.Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&D.Form));
    Screen(QStringLiteral("demo-window.png"));
    QTreeWidget* Tree = D.Form.TreeView1;
    QTreeWidgetItem* LastGroup = Tree->topLevelItem(Tree->topLevelItemCount() - 1);
    EXPECT_LE(Tree->visualItemRect(LastGroup->child(LastGroup->childCount() - 1)).bottom(),
              Tree->viewport()->height());
    const QSize Normal = D.Form.size();
    D.Form.showMaximized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return D.Form.size() != Normal; }, 5000)) << "maximise did nothing";
    Screen(QStringLiteral("demo-maximised.png"));
    D.Form.showNormal();

    D.Build(4);
    TvekPreviewForm Form;
    TvekPreview* P = ShowPreview(Form, D.Report());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    P->SetZoom(1.0);
    P->SetPageNo(3);
    P->SetZoomMode(zmPageWidth);
    EXPECT_EQ(P->PageNo(), 3);
    Screen(QStringLiteral("preview-page3-width.png"));
    P->SetPageNo(2);
    P->SetZoom(1.7);
    P->SetZoomMode(zmWholePage);
    EXPECT_EQ(P->PageNo(), 2);
    Screen(QStringLiteral("preview-page2-whole.png"));
}

// The demo's sample Tag, built and shown in Form once the window is on the screen.
TvekPreview* ShowBuiltOnScreen(Demo& D, int Tag, TvekPreviewForm& Form) {
    D.Build(Tag);
    TvekPreview* P = ShowPreview(Form, D.Report());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Form));
    return P;
}

// Sample 24's charts in the preview at 65 % and 300 %, drawn at the zoom: the axis labels ("Jul") and
// the legend's lines stay whole, and large they are sharp. Saved as pictures of the screen in "desktop/".
TEST(DemoDesktopDisplay, ChartsAtTheZoomShown) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    Demo D;
    TvekPreviewForm Form;
    TvekPreview* P = ShowBuiltOnScreen(D, 24, Form);
    P->SetZoom(0.65);
    Screen(QStringLiteral("preview-charts-65.png"));
    P->SetZoom(3.0);
    Screen(QStringLiteral("preview-charts-300.png"));
}

// The print dialog's "Pages from ... to ..." shows the report's range, while "All" stays chosen.
TEST(DemoDesktop, PrintDialogFromToShowsTheReportsRange) {
    TQtDialogService Qt;
    TPrintDialogParams Params;
    Params.MinPage = 1;
    Params.MaxPage = 5;
    int From = 0, To = 0;
    bool All = false;
    WhenShown<QPrintDialog>([&](QPrintDialog* Dialog) {
        From = Named<QSpinBox>(Dialog, "from")->value();
        To = Named<QSpinBox>(Dialog, "to")->value();
        All = Named<QRadioButton>(Dialog, "printAll")->isChecked();
        Dialog->accept();
    });
    ASSERT_TRUE(Qt.PrintDialog(Params));
    EXPECT_EQ(From, 1);
    EXPECT_EQ(To, 5);
    EXPECT_TRUE(All);
    EXPECT_EQ(Params.PrintRange, prAllPages);

    // A range the report names opens chosen, and stays so when confirmed.
    Params.PrintRange = prPageNums;
    Params.PageNumbers = QStringLiteral("2, 4");
    QString Shown;
    WhenShown<QPrintDialog>([&](QPrintDialog* Dialog) {
        All = Named<QRadioButton>(Dialog, "printAll")->isChecked();
        if (Named<QRadioButton>(Dialog, "pagesRadioButton")->isChecked())
            Shown = Named<QLineEdit>(Dialog, "pagesLineEdit")->text();
        // The picture shows the range, on the options page.
        for (QPushButton* Button : Dialog->findChildren<QPushButton*>())
            if (Button->text().contains(QStringLiteral("Options"))) Button->click();
        Screen(QStringLiteral("print-dialog-report-range.png"));
        Dialog->accept();
    });
    ASSERT_TRUE(Qt.PrintDialog(Params));
    EXPECT_FALSE(All);
    EXPECT_EQ(Shown, QStringLiteral("2, 4"));
    EXPECT_EQ(Params.PrintRange, prPageNums);
    EXPECT_EQ(Params.PageNumbers, QStringLiteral("2, 4"));
}

// A file dialog opened without a folder starts in the user's documents (or home), not in the folder the
// program runs in; the next one starts where the user chose the last file.
TEST(DemoDesktop, FileDialogsStartInTheFolderLastUsed) {
    QTemporaryDir Home, Chosen;
    const QByteArray OldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(Home.path()));
    const QString OldCwd = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(VEKORA_DEMO_DIR));
    TQtDialogService Qt;
    QStringList Started;
    auto Answer = [&](const QString& Pick) {
        WhenShown<QFileDialog>([&Started, Pick](QFileDialog* Dialog) {
            Started << QDir(Dialog->directory()).canonicalPath();
            if (Pick.isEmpty()) {
                Dialog->reject();
                return;
            }
            Dialog->selectFile(Pick);
            QMetaObject::invokeMethod(Dialog, "accept");
        });
    };
    TFileDialogParams First;
    First.FileName = QStringLiteral("Report.pdf");
    Answer(QDir(Chosen.path()).filePath(QStringLiteral("Report.pdf")));
    ASSERT_TRUE(Qt.SaveFileDialog(First));
    TFileDialogParams Second;
    Answer(QString());
    Qt.SaveFileDialog(Second);
    QDir::setCurrent(OldCwd);
    qputenv("HOME", OldHome);
    ASSERT_EQ(Started.size(), 2);
    const QString Demo = QDir(QStringLiteral(VEKORA_DEMO_DIR)).canonicalPath();
    // Home here, unless an earlier dialog of this process chose a file elsewhere.
    EXPECT_NE(Started[0], Demo);
    EXPECT_FALSE(Started[0].isEmpty());
    EXPECT_EQ(Started[1], QDir(Chosen.path()).canonicalPath());
}

// New page settings for all pages rebuild the report on the page the reader was on.
TEST(DemoDesktop, PageSettingsForAllPagesKeepThePage) {
    Demo D;
    D.Build(4);
    TvekPreviewForm Form;
    TvekPreview* P = ShowPreview(Form, D.Report());
    QApplication::processEvents();
    P->SetPageNo(5);
    ASSERT_EQ(P->PageNo(), 5);
    auto Saved = TvekPreview::PageSettingsHook();
    TvekPreview::PageSettingsHook() = [](TvekReportPage* Page, TvekReport*) {
        // Landscape with the same margins: every page gets wider and lower.
        Page->SetOrientation(poLandscape);
        TvekPreview::TPageSettingsAnswer Answer;
        Answer.Ok = true;
        Answer.ApplyToAll = true;
        return Answer;
    };
    P->PageSetupDlg();
    TvekPreview::PageSettingsHook() = Saved;
    QApplication::processEvents();
    ASSERT_GE(P->PageCount(), 5);
    EXPECT_EQ(P->PageNo(), 5);
    EXPECT_EQ(Form.PageE->text(), QStringLiteral("5"));
    EXPECT_TRUE(PageFillsTheView(P->Workspace(), 5));
}

// On a desktop with a print server: sample 4's pages 1-2, two copies, through a system queue that writes
// PDF files and makes the copies itself as a printer would (VEKORA_TEST_CUPS_QUEUE names it,
// VEKORA_TEST_CUPS_OUT its folder); the file the queue writes holds the pages in the order asked, read
// back with pdftotext.
TEST(DemoDesktopDisplay, CopiesThroughASystemPrintQueue) {
    const QString Queue = qEnvironmentVariable("VEKORA_TEST_CUPS_QUEUE");
    const QString OutDir = qEnvironmentVariable("VEKORA_TEST_CUPS_OUT");
    if (Queue.isEmpty() || OutDir.isEmpty()) GTEST_SKIP() << "needs a print queue that writes PDF files";
    Demo D;
    D.Build(4);
    TvekPrintOptions* Options = D.Report()->PrintOptions();
    Options->ShowDialog = false;
    Options->Printer = Queue;
    Options->PageNumbers = QStringLiteral("1-2");
    Options->Copies = 2;
    // The queue's own PDF writer draws the text again in fonts of its own, which pdftotext reads as
    // other characters: the pages are told apart by comparing their texts with each other.
    for (const auto& [Collate, Expected] : {std::pair{false, "A A B B"}, std::pair{true, "A B A B"}}) {
        // The queue names its files after the job's title: the last job's file goes first.
        for (const QString& F : QDir(OutDir).entryList({QStringLiteral("*.pdf")}, QDir::Files))
            QFile::remove(QDir(OutDir).filePath(F));
        Options->Collate = Collate;
        ASSERT_TRUE(D.Report()->Print());
        QString Printed;
        // The queue writes the file when its filters are done, which takes a while.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (const QFileInfo& F : QDir(OutDir).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
                    if (PdfPages(F.filePath()) == 4) Printed = F.filePath();
                return !Printed.isEmpty();
            },
            240000));
        QStringList Texts, Order;
        for (int Page = 1; Page <= 4; ++Page)
            Texts << Tool(QStringLiteral("pdftotext"),
                          {"-f", QString::number(Page), "-l", QString::number(Page), Printed, "-"});
        for (const QString& T : Texts) Order << (T == Texts[0] ? QStringLiteral("A") : QStringLiteral("B"));
        EXPECT_NE(Texts[0], Texts[1] == Texts[0] ? Texts[2] : Texts[1]);
        EXPECT_EQ(Order.join(u' ').toStdString(), Expected) << "collate " << Collate;
        const QString Keep = QDir(QStringLiteral(VEKORA_BINARY_DIR)).filePath(QStringLiteral("desktop"));
        QDir().mkpath(Keep);
        const QString Copy = QDir(Keep).filePath(Collate ? QStringLiteral("queue-collated.pdf")
                                                         : QStringLiteral("queue-uncollated.pdf"));
        QFile::remove(Copy);
        QFile::copy(Printed, Copy);
    }
}

// On a desktop with a window manager, which resizes the window itself: the thumbnail strip of sample 4
// after full screen and back shows every page whole, one under the other, and scrolls; the current page
// is framed. Pictures in "desktop/".
TEST(DemoDesktopDisplay, ThumbnailsAfterFullScreen) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    Demo D;
    TvekPreviewForm Form;
    TvekPreview* P = ShowBuiltOnScreen(D, 4, Form);
    P->SetThumbnailVisible(true);
    P->SetZoom(0.5);
    P->SetPageNo(2);
    // The sample opens maximised; full screen starts here from a plain window.
    Form.showNormal();
    Form.resize(1000, 760);
    (void)QTest::qWaitFor([&] { return Form.size() == QSize(1000, 760); }, 5000);
    Screen(QStringLiteral("thumbnails-before.png"));
    const QSize Normal = Form.size();
    QTest::keyClick(&Form, Qt::Key_F11);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form.size() != Normal; }, 5000)) << "full screen did nothing";
    Screen(QStringLiteral("thumbnails-fullscreen.png"));
    QTest::keyClick(&Form, Qt::Key_F11);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form.size() == Normal; }, 5000));
    Screen(QStringLiteral("thumbnails-after.png"));
    TvekPreviewWorkspace* Strip = P->Thumbnail();
    const int Width = Strip->ClientRect().width();
    int Bottom = 0;
    ASSERT_EQ(Strip->PageList().Count(), P->PageCount());
    for (int I = 0; I < Strip->PageList().Count(); ++I) {
        const QRect B = Strip->PageList().GetPageBounds(I, Width, Strip->Zoom(), false);
        EXPECT_GE(B.left(), 0) << I + 1;
        EXPECT_LE(B.left() + B.width(), Width) << I + 1;
        EXPECT_GT(B.top(), Bottom) << I + 1;
        Bottom = B.top() + B.height();
    }
    EXPECT_GE(Strip->verticalScrollBar()->maximum() + Strip->ClientRect().height(), Bottom);
}

// On a desktop: the pointer rests on "Edit Page", whose hint shows; the click opens the designer over
// the preview, which is closed again. Back on the pages, no hint stays and the pages are drawn whole
// (pictures in "desktop/").
TEST(DemoDesktopDisplay, EditPageLeavesNoHintBehind) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    Demo D;
    D.Build(4);
    TvekPreviewForm Form;
    ShowPreview(Form, D.Report());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    ASSERT_TRUE(Form.DesignerB->isEnabled());
    QCursor::setPos(Form.DesignerB->mapToGlobal(Form.DesignerB->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Form.HintPanel->isVisible(); }, 3000));
    bool Designed = false;
    auto* Closer = new QTimer;
    QObject::connect(Closer, &QTimer::timeout, [&Designed, Closer] {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (W->objectName() == u"TvekDesignerForm" && W->isVisible()) {
                Designed = true;
                Screen(QStringLiteral("edit-page-designer.png"));
                Closer->stop();
                Closer->deleteLater();
                W->close();
                return;
            }
    });
    Closer->start(200);
    QTest::mouseClick(Form.DesignerB, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Designed; }, 10000));
    // Back on the pages: no hint and no blank left where the designer was.
    QWidget* Pages = Form.PreviewControl()->Workspace()->viewport();
    QCursor::setPos(Pages->mapToGlobal(Pages->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Form.HintPanel->isVisible(); }, 3000));
    Screen(QStringLiteral("edit-page-after.png"));
}

// While the dialog form of a sample waits for its answers no progress window exists; the build goes on
// with one afterwards.
TEST(DemoDesktop, NoProgressWindowBehindADialogForm) {
    TDialogServiceOverride Windows(std::make_unique<TQtDialogService>());
    Demo D;
    ASSERT_TRUE(D.Form.SelectSample(42));
    D.Report()->SetShowProgress(true);
    D.Report()->SetOldStyleProgress(true);
    int ProgressWindows = -1;
    vek_test::TDialogAnswerer Answerer(mrOk, [&] {
        ProgressWindows = 0;
        for (QWidget* W : QApplication::topLevelWidgets())
            if (qobject_cast<TvekProgress*>(W) != nullptr) ++ProgressWindows;
    });
    EXPECT_TRUE(D.Report()->PrepareReport(true));
    EXPECT_EQ(Answerer.Answered(), 1);
    EXPECT_EQ(ProgressWindows, 0);
}

// A group of the tree names no sample: its absent file leaves the report empty, and Preview and Design
// stay on and work on that empty report.
TEST(DemoDesktop, AGroupLeavesAnEmptyReportThatPreviewAndDesignShow) {
    Demo D;
    ASSERT_TRUE(D.Form.SelectSample(0));
    EXPECT_TRUE(D.Form.btnPreview->isEnabled());
    EXPECT_TRUE(D.Form.btnDesign->isEnabled());
    EXPECT_EQ(D.Report()->PagesCount(), 0);
    int Pages = -1;
    WhenShown<TvekPreviewForm>([&](TvekPreviewForm* Preview) {
        Pages = D.Report()->PreviewPages() != nullptr ? D.Report()->PreviewPages()->Count() : -1;
        Preview->close();
    });
    D.Form.btnPreviewClick();
    EXPECT_EQ(Pages, 0);
    bool Designed = false;
    WhenShown<QWidget>([&](QWidget* Window) {
        auto* Designer = dynamic_cast<TvekCustomDesigner*>(Window);
        Designed = Designer != nullptr && Designer->Report() == D.Report();
        Window->close();
    });
    D.Form.btnDesignClick();
    EXPECT_TRUE(Designed);
    ASSERT_TRUE(D.Form.SelectSample(41));
    EXPECT_EQ(D.Report()->ReportOptions()->Name, "Hello Vekora");
}

using vek_test::CutParts;

// Every export dialog of the demo, opened as the preview opens it: its controls lie inside the window
// and show their whole captions, and the window is wide enough for its title.
TEST(DemoDesktop, EveryExportDialogFitsItsTexts) {
    Demo D;
    D.Build(4);
    int Opened = 0;
    for (int I = 0; I < vekExportFilters()->Count(); ++I) {
        TvekCustomExportFilter* Filter = vekExportFilters()->GetExportFilterItem(I)->Filter;
        Filter->Report = D.Report();
        QStringList Faults;
        bool Shown = false;
        WhenShown<QDialog>([&](QDialog* Dialog) {
            Shown = true;
            Faults = CutParts(Dialog);
            Dialog->reject();
        });
        EXPECT_NE(Filter->ShowModal(), mrOk) << Filter->ClassName().toStdString();
        EXPECT_TRUE(Shown) << Filter->ClassName().toStdString();
        EXPECT_TRUE(Faults.isEmpty())
            << Filter->ClassName().toStdString() << ": " << Faults.join(QStringLiteral("; ")).toStdString();
        Opened += Shown ? 1 : 0;
    }
    EXPECT_GE(Opened, 13);
}

QStringList PageTexts(TvekReport* Report) {
    QStringList Texts;
    for (int P = 0; P < Report->PreviewPages()->Count(); ++P)
        for (TvekComponent* C : Report->PreviewPages()->GetPage(P)->AllObjects())
            if (auto* M = dynamic_cast<TvekMemoView*>(C)) Texts << M->Text().trimmed();
    return Texts;
}

// The endless-page samples print their totals as the other samples do, and the page that grows with
// its columns has its title centred on its whole width.
TEST(DemoDesktop, EndlessPagesFormatTotalsAndCentreTheTitle) {
    for (int Tag : {93, 94}) {
        Demo D;
        D.Build(Tag);
        const QStringList Texts = PageTexts(D.Report());
        EXPECT_TRUE(Texts.contains(Tag == 93 ? QStringLiteral("4,327.40") : QStringLiteral("Total 4,327.40")))
            << Tag;
        EXPECT_TRUE(Texts.filter(QRegularExpression(QStringLiteral("^(Total )?\\d+\\.\\d$"))).isEmpty())
            << Tag;
        TvekReportPage* Page = D.Report()->PreviewPages()->GetPage(0);
        const double Printable = Page->Width() - (Page->LeftMargin() + Page->RightMargin()) * vk01cm;
        int Titles = 0;
        for (TvekComponent* C : Page->AllObjects())
            if (auto* M = dynamic_cast<TvekMemoView*>(C);
                M && M->Text().trimmed() == QStringLiteral("One long page")) {
                ++Titles;
                EXPECT_NEAR(M->AbsLeft() + M->Width() / 2, Printable / 2, 1) << Tag;
            }
        EXPECT_EQ(Titles, 1) << Tag;
    }
}

// Customers of one country: every second row is shaded, counted over the rows printed.
TEST(DemoDesktop, AskForParametersShadesEverySecondRowOfACountry) {
    TDialogServiceOverride Windows(std::make_unique<TQtDialogService>());
    Demo D;
    ASSERT_TRUE(D.Form.SelectSample(42));
    D.Report()->EngineOptions()->NewSilentMode = simSilent;
    vek_test::TDialogAnswerer Answerer(mrOk, [&] {
        auto* Box = dynamic_cast<TvekComboBoxControl*>(D.Report()->FindObject(QStringLiteral("CountryBox")));
        ASSERT_NE(Box, nullptr);
        Box->SetItemIndex(1); // US
    });
    ASSERT_TRUE(D.Report()->PrepareReport(true)) << D.Report()->Errors()->Text().toStdString();
    QString Shading;
    for (int P = 0; P < D.Report()->PreviewPages()->Count(); ++P)
        for (TvekComponent* B : D.Report()->PreviewPages()->GetPage(P)->Objects()) {
            if (dynamic_cast<TvekMasterData*>(B) == nullptr) continue;
            auto* First = dynamic_cast<TvekMemoView*>(B->Objects().front());
            ASSERT_NE(First, nullptr);
            EXPECT_TRUE(First->Text().contains(QStringLiteral("US")) ||
                        dynamic_cast<TvekMemoView*>(B->Objects()[2])->Text().contains(QStringLiteral("US")));
            Shading += First->Highlight()->Active() ? u'#' : u'-';
        }
    ASSERT_GE(Shading.size(), 4);
    QString Expected;
    for (int I = 0; I < Shading.size(); ++I) Expected += I % 2 == 0 ? u'-' : u'#';
    EXPECT_EQ(Shading.toStdString(), Expected.toStdString());
}

} // namespace demodesktop_test
