// The Qt back end, over printers whose pages go to PDF files; the files are checked with poppler's
// pdfinfo and pdftoppm and with qpdf.

#include "core/platform/Graphics.h"
#include "engine/vekQtPrinter.h"
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

using namespace vekora;

namespace qtprinter_test {

// Prints through the Qt back end into PDF files in a temporary folder, then reads those files back
// with outside tools to compare page counts, sizes and drawn marks with what was asked for. The
// fixture builds a service with two differing printers and a list over it; a test picks a printer
// from the list, sets its paper and draws between BeginDoc and EndDoc. The output can be measured
// only after EndDoc, which closes the document. Printer sizes are in millimetres, canvas
// coordinates in device pixels and PDF page sizes in points, so the checks convert between them.
struct PdfPage {
    double Width = 0, Height = 0; // points
};

// Blocks until the tool ends or 60 seconds pass. Only standard output is returned, so what a tool
// writes to its error stream never reaches the callers' matching.
QString RunTool(const QString& Program, const QStringList& Args, int* ExitCode = nullptr) {
    QProcess P;
    P.start(Program, Args);
    P.waitForFinished(60000);
    if (ExitCode) *ExitCode = P.exitCode();
    return QString::fromUtf8(P.readAllStandardOutput());
}

// Page sizes of a PDF as pdfinfo reads them.
QList<PdfPage> PdfPages(const QString& FileName) {
    // The first run only learns the page count. Without a page range pdfinfo prints a single
    // unnumbered size line, so a second run over 1 to Count is needed to get a numbered line for
    // each page.
    const QString Info = RunTool("pdfinfo", {FileName});
    const QRegularExpression PagesRe(R"(Pages:\s+(\d+))");
    const auto M = PagesRe.match(Info);
    // A file that is absent or unreadable yields no page count and so an empty list, which a size
    // check in the caller then reports.
    if (!M.hasMatch()) return {};
    const int Count = M.captured(1).toInt();
    const QString Sizes = RunTool("pdfinfo", {"-f", "1", "-l", QString::number(Count), FileName});
    QList<PdfPage> Result;
    const QRegularExpression SizeRe(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    for (auto It = SizeRe.globalMatch(Sizes); It.hasNext();) {
        const auto S = It.next();
        Result.append({S.captured(1).toDouble(), S.captured(2).toDouble()});
    }
    return Result;
}

// An inch is 72 points or 25.4 mm, so an A4 width of 210 mm becomes about 595.3 points.
constexpr double PointsPerMm = 72.0 / 25.4;

class QtPrinterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here leaves SetUp at once, and GoogleTest then does not run the test
        // body.
        ASSERT_TRUE(Dir.isValid());
        Service = std::make_shared<TvekPdfPrintService>();
        Service->AddPrinter({.Name = "Office",
                             .FileName = Path("office.pdf"),
                             .Port = "usb://office",
                             .Margins = QMarginsF(6.35, 6.35, 6.35, 6.35),
                             .Resolution = 300});
        // The four margins all differ, and the sheet lies on its side, so a mix-up of sides or of
        // width and height shows in the results.
        Service->AddPrinter({.Name = "Label",
                             .FileName = Path("label.pdf"),
                             .PageSize = QPageSize(QPageSize::A5),
                             .Orientation = QPageLayout::Landscape,
                             .Margins = QMarginsF(10, 4, 2, 8),
                             .Resolution = 600,
                             .PageSizes = {QPageSize(QPageSize::A5), QPageSize(QPageSize::A6)}});
        // Set before the list is built, because the list takes its starting printer from the
        // service's default.
        Service->SetDefaultPrinter("Label");
        List = std::make_unique<TvekPrinters>(Service);
    }

    QString Path(const QString& Name) const { return Dir.filePath(Name); }

    // Makes the named printer the list's current one, which also initializes it, and returns null
    // for an unknown name. The list keeps ownership. The cast is unchecked and relies on the
    // list's items being TvekPrinter.
    TvekPrinter* Printer(const QString& Name) {
        const int I = List->IndexOf(Name);
        if (I < 0) return nullptr;
        List->SetPrinterIndex(I);
        return static_cast<TvekPrinter*>(List->GetCurrentPrinter());
    }

    // Runs a whole document in the required order: BeginDoc, then BeginPage and EndPage around
    // each page's drawing, then EndDoc. The black square of 100 pixels is about 8.5 mm wide at 300
    // DPI.
    static void PrintPages(TvekCustomPrinter* P, int Count) {
        P->BeginDoc();
        for (int I = 0; I < Count; ++I) {
            P->BeginPage();
            P->Canvas()->Fill.Color = 0xFF000000;
            P->Canvas()->FillRect(QRectF(0, 0, 100, 100), 0, 0, TCorners(), 1);
            P->EndPage();
        }
        P->EndDoc();
    }

    // Members are destroyed in reverse order, so the list and service go first and the folder is
    // removed last, after the printers that write into it.
    QTemporaryDir Dir;
    std::shared_ptr<TvekPdfPrintService> Service;
    std::unique_ptr<TvekPrinters> List;
};

TEST_F(QtPrinterTest, ListsTheServicePrintersAndStartsOnTheDefault) {
    EXPECT_TRUE(List->HasPhysicalPrinters());
    EXPECT_EQ(List->Printers()->Text(), "Office\nLabel\n");
    EXPECT_EQ(List->PrinterIndex(), 1);
    EXPECT_EQ(List->GetItem(0)->Port(), "usb://office");
    // Printers are initialized when they are selected, not when they are listed: Office waits,
    // while the default Label is ready.
    EXPECT_FALSE(List->GetItem(0)->Initialized());
    EXPECT_TRUE(List->GetItem(1)->Initialized());
}

TEST_F(QtPrinterTest, InitReadsPapersResolutionAndMarginsInMillimetres) {
    TvekPrinter* P = Printer("Office");
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->DPI(), QPoint(300, 300));
    EXPECT_EQ(P->DefPaper(), 9);
    EXPECT_EQ(P->Paper(), 9);
    EXPECT_EQ(P->DefOrientation(), poPortrait);
    EXPECT_NEAR(P->DefPaperWidth(), 210, 0.05);
    EXPECT_NEAR(P->DefPaperHeight(), 297, 0.05);
    // A quarter inch is 6.35 mm (18 if points were taken for millimetres).
    EXPECT_NEAR(P->LeftMargin(), 6.35, 0.05);
    EXPECT_NEAR(P->TopMargin(), 6.35, 0.05);
    EXPECT_NEAR(P->RightMargin(), 6.35, 0.05);
    EXPECT_NEAR(P->BottomMargin(), 6.35, 0.05);
    ASSERT_EQ(P->Papers()->Count(), 6);
    const int Numbers[] = {256, 9, 8, 11, 1, 5};
    // PaperNumber takes a position in the list, not a paper number: position 0 is the custom
    // entry, 256, and position 2 gives 8, the number found for "A3" below.
    for (int I = 0; I < 6; ++I) EXPECT_EQ(P->PaperNumber(I), Numbers[I]) << I;
    EXPECT_EQ(P->PaperNameToNumber("A3"), 8);
    // A name that is not in the list falls back to 256, the custom paper.
    EXPECT_EQ(P->PaperNameToNumber("B0"), 256);
    EXPECT_EQ(P->Bins()->Count(), 1);
    EXPECT_NE(P->Canvas(), nullptr);

    TvekPrinter* L = Printer("Label");
    EXPECT_EQ(L->DefPaper(), 11);
    EXPECT_EQ(L->DefOrientation(), poLandscape);
    // The default sizes lie as the paper does.
    EXPECT_NEAR(L->DefPaperWidth(), 210, 0.05);
    EXPECT_NEAR(L->DefPaperHeight(), 148, 0.05);
    EXPECT_NEAR(L->LeftMargin(), 10, 0.05);
    EXPECT_NEAR(L->TopMargin(), 4, 0.05);
    EXPECT_NEAR(L->RightMargin(), 2, 0.05);
    EXPECT_NEAR(L->BottomMargin(), 8, 0.05);
    // A6 has no number in the paper table, so it is not offered.
    EXPECT_EQ(L->Papers()->Text(), "Custom\nA5\n");
}

TEST_F(QtPrinterTest, ThreePagesGiveAThreePageA4Document) {
    TvekPrinter* P = Printer("Office");
    P->SetTitle("Invoices");
    // The arguments are paper, width, height, orientation, bin, duplex and copies. Width and
    // height may be 0 here because paper 9, A4, brings its own size.
    P->SetPrintParams(9, 0, 0, poPortrait, 7, 0, 1);
    PrintPages(P, 3);
    EXPECT_FALSE(P->Printing());
    const auto Pages = PdfPages(Path("office.pdf"));
    ASSERT_EQ(Pages.size(), 3);
    for (const PdfPage& Page : Pages) {
        EXPECT_NEAR(Page.Width, 210 * PointsPerMm, 0.5);
        EXPECT_NEAR(Page.Height, 297 * PointsPerMm, 0.5);
    }
    int Exit = -1;
    RunTool("qpdf", {"--check", Path("office.pdf")}, &Exit);
    EXPECT_EQ(Exit, 0);
    EXPECT_TRUE(RunTool("pdfinfo", {Path("office.pdf")}).contains("Invoices"));
    // Printing to one printer must not create the other's file, even though Label was initialized
    // as the default.
    EXPECT_FALSE(QFile::exists(Path("label.pdf")));
}

TEST_F(QtPrinterTest, PaperAndOrientationChangeBetweenPages) {
    TvekPrinter* P = Printer("Office");
    P->SetPrintParams(9, 0, 0, poPortrait, 7, 0, 1);
    P->BeginDoc();
    P->BeginPage();
    P->EndPage();
    // Changed after EndPage and before the next BeginPage, so the new layout applies to the next
    // page of the same open document. Landscape swaps A4's 210 x 297 into 297 x 210.
    P->SetPrintParams(9, 0, 0, poLandscape, 7, 0, 1);
    EXPECT_NEAR(P->PaperWidth(), 297, 0.05);
    EXPECT_NEAR(P->PaperHeight(), 210, 0.05);
    EXPECT_EQ(P->Orientation(), poLandscape);
    P->BeginPage();
    P->EndPage();
    // Paper 256 takes the given size as it is: 100 x 50 stays wider than high although the
    // orientation is portrait.
    P->SetPrintParams(256, 100, 50, poPortrait, 7, 0, 1);
    EXPECT_EQ(P->Paper(), 256);
    EXPECT_NEAR(P->PaperWidth(), 100, 0.05);
    EXPECT_NEAR(P->PaperHeight(), 50, 0.05);
    P->BeginPage();
    P->EndPage();
    P->SetPrintParams(4, 0, 0, poPortrait, 7, 0, 1); // Ledger is wider than high as stored
    P->BeginPage();
    P->EndPage();
    P->EndDoc();
    const auto Pages = PdfPages(Path("office.pdf"));
    ASSERT_EQ(Pages.size(), 4);
    const double Want[4][2] = {{210, 297}, {297, 210}, {100, 50}, {431.8, 279.4}};
    for (int I = 0; I < 4; ++I) {
        EXPECT_NEAR(Pages[I].Width, Want[I][0] * PointsPerMm, 1) << I;
        EXPECT_NEAR(Pages[I].Height, Want[I][1] * PointsPerMm, 1) << I;
    }
}

TEST_F(QtPrinterTest, CanvasOriginIsThePrintableCorner) {
    TvekPrinter* L = Printer("Label"); // A5 landscape, left margin 10 mm, top 4 mm, 600 DPI
    L->BeginDoc();
    L->BeginPage();
    TCanvas* C = L->Canvas();
    C->Fill.Color = 0xFF000000;
    // 20 mm squares: one at the canvas origin, one moved back by the margins to the sheet's corner.
    const double Side = 20 * L->DPI().x() / 25.4;
    C->FillRect(QRectF(0, 0, Side, Side), 0, 0, TCorners(), 1);
    const double Right = 100 * L->DPI().x() / 25.4;
    // The canvas starts at the margins, so sheet position (100, 0) mm is canvas position (90, -4)
    // mm, about (2126, -94) pixels. Negative coordinates reach into the margin and must still be
    // drawn.
    C->FillRect(QRectF(Right - L->LeftMargin() * L->DPI().x() / 25.4, -L->TopMargin() * L->DPI().y() / 25.4,
                       Side, Side),
                0, 0, TCorners(), 1);
    L->EndPage();
    L->EndDoc();
    // At 25.4 DPI one pixel is one millimetre, and -singlefile keeps the page number out of the
    // name, giving label.png.
    RunTool("pdftoppm", {"-r", "25.4", "-png", "-singlefile", Path("label.pdf"), Path("label")});
    QImage Image(Path("label.png")); // one pixel per millimetre
    ASSERT_FALSE(Image.isNull());
    EXPECT_NEAR(Image.width(), 210, 1);
    auto Dark = [&](int X, int Y) { return qGray(Image.pixel(X, Y)) < 128; };
    // In sheet millimetres the first square covers 10 to 30 across and 4 to 24 down, the second
    // 100 to 120 and 0 to 20. The samples lie about 2 mm inside or outside the edges, so smoothing
    // there cannot change the answer.
    EXPECT_FALSE(Dark(8, 12));
    EXPECT_TRUE(Dark(12, 7));
    EXPECT_TRUE(Dark(28, 22));
    EXPECT_FALSE(Dark(32, 12));
    EXPECT_TRUE(Dark(101, 1));
    EXPECT_TRUE(Dark(118, 18));
    EXPECT_FALSE(Dark(122, 10));
}

TEST_F(QtPrinterTest, ChoosingAPrinterPrintsToIt) {
    // The names differ in case from "Office" and "Label" on purpose: IndexOf ignores case.
    List->SetPrinterIndex(List->IndexOf("office"));
    PrintPages(List->GetCurrentPrinter(), 2);
    EXPECT_EQ(PdfPages(Path("office.pdf")).size(), 2);
    EXPECT_FALSE(QFile::exists(Path("label.pdf")));
    List->SetPrinterIndex(List->IndexOf("LABEL"));
    PrintPages(List->GetCurrentPrinter(), 1);
    const auto Label = PdfPages(Path("label.pdf"));
    ASSERT_EQ(Label.size(), 1);
    // No print parameters were set, so the page has the printer's own default, A5 landscape, 210
    // mm wide.
    EXPECT_NEAR(Label[0].Width, 210 * PointsPerMm, 0.5);
    EXPECT_EQ(PdfPages(Path("office.pdf")).size(), 2);
}

TEST_F(QtPrinterTest, PrintToFileThenBackToTheDevice) {
    TvekPrinter* P = Printer("Office");
    P->SetPrintParams(11, 0, 0, poPortrait, 7, 0, 1);
    P->SetFileName(Path("copy.pdf"));
    PrintPages(P, 2);
    EXPECT_EQ(PdfPages(Path("copy.pdf")).size(), 2);
    EXPECT_FALSE(QFile::exists(Path("office.pdf")));
    // An empty file name ends printing to a file and sends the output back to the printer's own
    // destination.
    P->SetFileName(QString());
    PrintPages(P, 1);
    const auto Pages = PdfPages(Path("office.pdf"));
    ASSERT_EQ(Pages.size(), 1);
    // The paper chosen before the device was made again is kept.
    EXPECT_NEAR(Pages[0].Width, 148 * PointsPerMm, 0.5);
}

TEST_F(QtPrinterTest, RefusedAndMisusedDocumentsRaise) {
    Service->AddPrinter({.Name = "Broken", .FileName = Path("no/such/folder/out.pdf")});
    // A new list is built after the printer is added, so that it includes "Broken".
    TvekPrinters Again(Service);
    Again.SetPrinterIndex(Again.IndexOf("Broken"));
    TvekCustomPrinter* B = Again.GetCurrentPrinter();
    EXPECT_THROW(B->BeginDoc(), Exception);
    EXPECT_FALSE(B->Printing());
    B->EndDoc(); // nothing open: nothing to do

    TvekPrinter* P = Printer("Office");
    EXPECT_THROW(P->BeginPage(), Exception);
    EXPECT_THROW(P->EndPage(), Exception);
    EXPECT_THROW(P->BeginRAWDoc(), Exception);
    EXPECT_THROW(P->WriteRAWDoc("\x1b@"), Exception);
    // Custom paper needs a positive width and height. Zeros are accepted only with a numbered
    // paper, which has its own size.
    EXPECT_THROW(P->SetViewParams(256, 0, 0, poPortrait), EConvertError);
    EXPECT_THROW(P->SetViewParams(256, -5, 10, poPortrait), EConvertError);
    P->BeginDoc();
    // The refused second BeginDoc leaves the first document open, so the page that follows still
    // lands in it and the file has one page.
    EXPECT_THROW(P->BeginDoc(), Exception);
    P->BeginPage();
    P->EndPage();
    P->EndDoc();
    EXPECT_EQ(PdfPages(Path("office.pdf")).size(), 1);
}

// A service that lists a printer but can no longer make its device.
class VanishedService : public TvekPdfPrintService {
public:
    // Only the making of the device is replaced. Listing still comes from the base class, so the
    // printer can be found and selected.
    std::unique_ptr<QPrinter> CreatePrinter(const QString&) override { return nullptr; }
};

TEST_F(QtPrinterTest, APrinterTheSystemLostLaysOutOnA4AndRefusesToPrint) {
    auto Lost = std::make_shared<VanishedService>();
    Lost->AddPrinter({.Name = "Gone", .FileName = Path("gone.pdf")});
    TvekPrinters Printers(Lost);
    TvekCustomPrinter* P = Printers.GetCurrentPrinter();
    ASSERT_NE(P, nullptr);
    // The missing device still counts as initialized: the printer falls back to A4 sizes, so
    // layout works without it.
    EXPECT_TRUE(P->Initialized());
    EXPECT_EQ(P->DefPaper(), 9);
    EXPECT_DOUBLE_EQ(P->DefPaperWidth(), 210);
    // With no device there is no canvas, so code that draws must be ready for null.
    EXPECT_EQ(P->Canvas(), nullptr);
    P->SetViewParams(11, 0, 0, poLandscape);
    EXPECT_DOUBLE_EQ(P->PaperWidth(), 210);
    EXPECT_DOUBLE_EQ(P->PaperHeight(), 148);
    EXPECT_THROW(P->BeginDoc(), Exception);
    EXPECT_FALSE(QFile::exists(Path("gone.pdf")));
}

TEST_F(QtPrinterTest, AbortDropsTheDocument) {
    TvekPrinter* P = Printer("Office");
    P->BeginDoc();
    P->BeginPage();
    P->EndPage();
    // Called with a page finished but the document still open; it closes the document and leaves
    // no file behind.
    P->Abort();
    EXPECT_FALSE(P->Printing());
    EXPECT_FALSE(QFile::exists(Path("office.pdf")));
    // The printer is usable again.
    PrintPages(P, 1);
    EXPECT_EQ(PdfPages(Path("office.pdf")).size(), 1);
}

} // namespace qtprinter_test

namespace qtprinter_test {

TEST_F(QtPrinterTest, JobSettingsReachTheDeviceBeforeTheDocumentAndResetAfterIt) {
    // A PDF device has no duplex unit, so only the copies can be read back from it.
    TvekPrinter* P = Printer("Office");
    for (int Duplex : {1, 2, 3, 0}) {
        P->SetPrintParams(9, 0, 0, poPortrait, 7, Duplex, 3);
        // The settings reach the device as soon as they are set, before BeginDoc.
        EXPECT_EQ(P->Device()->copyCount(), 3);
        // The copies of each page come in a row: the queue does not gather them into sets.
        EXPECT_FALSE(P->Device()->collateCopies());
        EXPECT_EQ(P->Bin(), 7);
        EXPECT_EQ(P->Duplex(), Duplex);
    }
    P->SetPrintParams(9, 0, 0, poPortrait, 7, 1, 0); // no copies count as one
    EXPECT_EQ(P->Device()->copyCount(), 1);
    PrintPages(P, 1);
    // Ending the document puts bin and duplex back to -1, so one job's choices do not carry over
    // to the next.
    EXPECT_EQ(P->Bin(), -1);
    EXPECT_EQ(P->Duplex(), -1);
}

TEST(SystemPrinters, WithoutAQueueTheProgramListFallsBackToTheVirtualPrinter) {
    if (!TvekSystemPrintService().Devices().isEmpty()) GTEST_SKIP() << "this machine has print queues";
    // Must come before vekPrinters(), so that the program-wide list is made from this service, and
    // must outlive the use of List.
    TvekPrintServiceScope Scope(std::make_shared<TvekSystemPrintService>());
    TvekCustomPrinters* List = vekPrinters();
    EXPECT_FALSE(List->HasPhysicalPrinters());
    EXPECT_EQ(List->Printers()->Count(), 0);
    // The list is empty, yet the current printer is not null: the virtual printer stands in, with
    // A4 as its default, so layout needs no print queue.
    EXPECT_EQ(List->GetCurrentPrinter()->Name(), "Virtual");
    EXPECT_EQ(List->GetCurrentPrinter()->DefPaper(), 9);
    // An unknown queue gives null rather than an exception, the same result VanishedService
    // imitates.
    EXPECT_EQ(TvekSystemPrintService().CreatePrinter("No such queue"), nullptr);
}

} // namespace qtprinter_test
