// Printing prepared pages: a recording printer receives the page sequences of ranges, odd and even
// pages, reverse order, copies with and without collation and each print mode; a printer that writes
// PDF files proves the output with poppler and qpdf.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include "engine/vekExportDriver.h"
#include "engine/vekPreviewForm.h"
#include "engine/vekPreviewPages.h"
#include "engine/vekPrintPages.h"
#include "engine/vekQtPrinter.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vekora;

namespace printpages_test {

// What the printer and the pages were asked, in order: "params ...", "begindoc", "begin", "draw pN/cM",
// "end", "enddoc", "abort".
struct PrintLog {
    QStringList Lines;
    // Scales, offsets and copy number are kept as numbers beside the text lines, so the geometry
    // can be compared with a tolerance while the order of calls is compared as text.
    struct Draw {
        int Page;
        int Copy;
        double ScaleX, ScaleY, OffsetX, OffsetY, PrintScale;
    };
    std::vector<Draw> Draws;

    // Matches by prefix, so "begin" would also return "begindoc". Tests that count sheets use
    // Lines.count("begin") instead, which matches whole lines.
    QStringList Only(const QString& Prefix) const {
        QStringList Result;
        for (const QString& L : Lines)
            if (L.startsWith(Prefix)) Result.append(L);
        return Result;
    }
    // Joins the draws as page/copy: "1/1 1/2" is page 1 drawn for copy 1 and then for copy 2.
    QString DrawSequence() const {
        QStringList Result;
        for (const Draw& D : Draws) Result.append(QStringLiteral("%1/%2").arg(D.Page).arg(D.Copy));
        return Result.join(u' ');
    }
};

// 254 DPI: ten dots a millimetre. Sheets of the paper table, 5 mm unprintable edges.
class RecordingPrinter : public TvekCustomPrinter {
public:
    // SurfaceCanvas takes the address of Surface, so the image has to be declared, and thus built,
    // before the canvas. Its 10 x 10 pixels merely provide something to draw on; the tests read
    // the log, not the picture.
    RecordingPrinter(const QString& AName, PrintLog* ALog)
        : TvekCustomPrinter(AName, QString()), Log(ALog), Surface(10, 10, QImage::Format_ARGB32),
          SurfaceCanvas(&Surface) {}

    void Init() override {
        // The list may call Init() again whenever a printer becomes current. Returning early keeps
        // that from resetting a paper set in the meantime.
        if (FInitialized) return;
        FDPI = QPoint(254, 254);
        FDefPaper = FPaper = 9;
        FDefPaperWidth = FPaperWidth = 210;
        FDefPaperHeight = FPaperHeight = 297;
        FLeftMargin = FTopMargin = FRightMargin = FBottomMargin = 5;
        FCanvas = &SurfaceCanvas;
        FInitialized = true;
    }
    void Abort() override {
        FPrinting = false;
        Log->Lines.append("abort");
    }
    void BeginDoc() override {
        FPrinting = true;
        Log->Lines.append("begindoc");
    }
    void BeginPage() override { Log->Lines.append("begin"); }
    void BeginRAWDoc() override {}
    void EndDoc() override {
        FPrinting = false;
        Log->Lines.append("enddoc");
    }
    void EndPage() override { Log->Lines.append("end"); }
    void EndRAWDoc() override {}
    void WriteRAWDoc(const QByteArray&) override {}
    void SetViewParams(int APaperSize, double APaperWidth, double APaperHeight,
                       TPrinterOrientation AOrientation) override {
        // ResolvePaperSize works on these parameters in place, so the fields receive the resolved
        // paper: 9 in landscape is stored as 297 x 210.
        ResolvePaperSize(APaperSize, APaperWidth, APaperHeight, AOrientation);
        FPaper = APaperSize;
        FPaperWidth = APaperWidth;
        FPaperHeight = APaperHeight;
        FOrientation = AOrientation;
    }
    void SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight,
                        TPrinterOrientation AOrientation, int ABin, int ADuplex, int ACopies) override {
        // The paper is resolved first, so the logged line shows the sheet the printer ends up
        // with, whereas bin, duplex and copies are logged as requested.
        SetViewParams(APaperSize, APaperWidth, APaperHeight, AOrientation);
        Log->Lines.append(QStringLiteral("params %1 %2x%3 %4 bin%5 duplex%6 copies%7")
                              .arg(FPaper)
                              .arg(FPaperWidth)
                              .arg(FPaperHeight)
                              .arg(AOrientation == poLandscape ? "L" : "P")
                              .arg(ABin)
                              .arg(ADuplex)
                              .arg(ACopies));
    }
    void PropertiesDlg() override {}
    bool ShowPrintDialog() override { return false; }

    PrintLog* Log;
    QImage Surface;
    TCanvas SurfaceCanvas;
};

class RecordingPrinters : public TvekCustomPrinters {
public:
    RecordingPrinters(PrintLog* ALog, QStringList ANames) : TvekCustomPrinters(TDeferFill{}), Log(ALog) {
        // FillPrinters() reads Names, so the names have to be in place before FillList() runs.
        Names = std::move(ANames);
        FillList();
    }
    void FillPrinters() override {
        for (const QString& Name : Names) {
            AddPrinter(std::make_unique<RecordingPrinter>(Name, Log));
            FPrinters->Add(Name);
        }
    }
    PrintLog* Log;
    QStringList Names;
};

// Prepared pages made by hand. Drawing writes "Page N" at the page's corner and frames the page, so
// a PDF shows which page went where.
class HandPages : public TvekCustomPreviewPages {
public:
    HandPages(TvekReport* AReport, PrintLog* ALog) : TvekCustomPreviewPages(AReport), Log(ALog) {}

    // W and H count only for custom paper; a table paper takes its size from its number. The list
    // owns the page, and the returned pointer stays valid as more pages are added, because only
    // the unique_ptr moves, until the list is cleared.
    TvekReportPage* Add(int PaperSize, TPrinterOrientation Orientation = poPortrait, double W = 0,
                        double H = 0) {
        auto Page = std::make_unique<TvekReportPage>(nullptr);
        Page->SetOrientation(Orientation);
        if (PaperSize == vekCustomPaperSize)
            Page->SetSizeAndDimensions(PaperSize, W, H);
        else
            Page->SetPaperSize(PaperSize);
        List.push_back(std::move(Page));
        return List.back().get();
    }

    int GetCount() override { return int(List.size()); }
    TvekReportPage* GetPage(int Index) override {
        // An index outside the list gives null, which GetPageSize() turns into an empty size.
        return Index >= 0 && Index < GetCount() ? List[size_t(Index)].get() : nullptr;
    }
    QPoint GetPageSize(int Index) override {
        TvekReportPage* P = GetPage(Index);
        return P ? QPoint(int(P->Width()), int(P->Height())) : QPoint();
    }
    void DrawPage(int Index, TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY,
                  const QRectF&) override {
        // The draw is logged before the painter is checked, so the sequence is complete even for a
        // canvas that has no painter. CopyNo and PrintScale are the values the print run has set
        // on the pages at this moment.
        Log->Lines.append(QStringLiteral("draw p%1/c%2").arg(Index + 1).arg(CopyNo));
        Log->Draws.push_back({Index + 1, CopyNo, ScaleX, ScaleY, OffsetX, OffsetY, PrintScale});
        QPainter* P = Canvas->Painter();
        if (!P) return;
        TvekReportPage* Page = GetPage(Index);
        P->save();
        P->setPen(QPen(Qt::black, 2));
        P->drawRect(QRectF(OffsetX, OffsetY, Page->Width() * ScaleX, Page->Height() * ScaleY));
        QFont Font(QStringLiteral("Liberation Sans"));
        // The font grows with the page: at 300 DPI the scale is 300 / 96 = 3.125, which makes the
        // text 125 dots high and leaves it readable for pdftotext.
        Font.setPixelSize(int(40 * ScaleY));
        P->setFont(Font);
        P->drawText(QPointF(OffsetX + 60 * ScaleX, OffsetY + 100 * ScaleY),
                    QStringLiteral("Page %1").arg(Index + 1));
        P->restore();
    }

    // A dot-matrix report is exported instead of printed.
    bool Export(TComponent* Filter) override {
        // The dialog flag and the page range are logged as the filter holds them at this point,
        // which shows what the print run copied into it.
        auto* F = dynamic_cast<TvekCustomExportFilter*>(Filter);
        Log->Lines.append(QStringLiteral("export dialog%1 range'%2'").arg(F->ShowDialog).arg(F->PageNumbers));
        return ExportResult;
    }

    PrintLog* Log;
    bool ExportResult = true;
    std::vector<std::unique_ptr<TvekReportPage>> List;
};

// Messages and print dialogs of a test: messages are kept; the print dialog answers as told.
class PrintTestDialogs : public TDialogService {
public:
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        Messages->append(Msg);
        return mrOk;
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(TFileDialogParams&) override { return false; }
    bool SaveFileDialog(TFileDialogParams&) override { return false; }
    bool PrintDialog(TPrintDialogParams& Params) override {
        // The printer name is noted before the answer, so a cancelled dialog is recorded too. An
        // empty Answer means Cancel; otherwise the function may change the parameters and the
        // dialog counts as confirmed.
        Asked->append(Params.PrinterName);
        if (!Answer) return false;
        Answer(Params);
        return true;
    }
    // Both lists belong to the test and have to be set before the service is used, and they have
    // to outlive it.
    QStringList* Messages;
    QStringList* Asked;
    std::function<void(TPrintDialogParams&)> Answer;
};

class PrintPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto Dialogs = std::make_unique<PrintTestDialogs>();
        Dialogs->Messages = &Messages;
        Dialogs->Asked = &Asked;
        // The override takes ownership of the service in the next line; the raw pointer is kept so
        // that a test can set Answer later.
        DialogsPtr = Dialogs.get();
        DialogOverride = std::make_unique<TDialogServiceOverride>(std::move(Dialogs));
        // Replaces the program's printer list. Its first printer, "First", becomes the current
        // one, since no default name matches.
        vekSetPrinters(std::make_unique<RecordingPrinters>(&Log, QStringList{"First", "Second"}));
        Report = std::make_unique<TvekReport>();
        Report->SetShowProgress(false);
        Report->PrintOptions()->ShowDialog = false;
        Pages = std::make_unique<HandPages>(Report.get(), &Log);
    }
    void TearDown() override {
        // The pages refer to the report and go first. The program's printer list outlives the
        // fixture unless it is freed here, and its printers would keep a pointer to this fixture's
        // Log.
        Pages.reset();
        Report.reset();
        vekFreePrinters();
        DialogOverride.reset();
    }

    void AddA4Pages(int Count) {
        // Paper 9 is A4.
        for (int I = 0; I < Count; ++I) Pages->Add(9);
    }
    bool Print() { return vekPrintPreviewPages(*Pages); }
    TvekPrintOptions* Options() { return Report->PrintOptions(); }

    PrintLog Log;
    QStringList Messages;
    QStringList Asked;
    PrintTestDialogs* DialogsPtr = nullptr;
    std::unique_ptr<TDialogServiceOverride> DialogOverride;
    std::unique_ptr<TvekReport> Report;
    std::unique_ptr<HandPages> Pages;
};

TEST_F(PrintPagesTest, RangesOddEvenReverseAndCopiesGiveTheExpectedPageSequence) {
    AddA4Pages(5);
    // In "2, 9,4" the blank is skipped and 9, beyond the five pages, is dropped. The backward
    // range "5-3" selects nothing, yet the run counts as a success without starting a document.
    // Reverse turns the order within each copy, not the order of copies: "2/1 1/1 2/2 1/2". Zero
    // copies print as one.
    struct Case {
        const char* Range;
        TvekPrintPages Which;
        bool Reverse;
        int Copies;
        bool Collate;
        const char* Sequence;
        // Collated copies are repeated by the run itself, and the printer is told 1. Uncollated,
        // the pages are sent once and the printer is told to make 2.
        int PrinterCopies;
    } Cases[] = {
        {"", ppAll, false, 1, true, "1/1 2/1 3/1 4/1 5/1", 1},
        {"3-", ppAll, false, 1, true, "3/1 4/1 5/1", 1},
        {"2, 9,4", ppAll, false, 1, true, "2/1 4/1", 1},
        {"5-3", ppAll, false, 1, true, "", 1},
        {"1-4", ppEven, false, 1, true, "2/1 4/1", 1},
        {"1-4", ppEven, true, 1, true, "4/1 2/1", 1},
        {"", ppOdd, false, 1, true, "1/1 3/1 5/1", 1},
        {"", ppAll, true, 1, true, "5/1 4/1 3/1 2/1 1/1", 1},
        {"1-2", ppAll, false, 2, true, "1/1 2/1 1/2 2/2", 1},
        {"1-2", ppAll, true, 2, true, "2/1 1/1 2/2 1/2", 1},
        {"1-2", ppAll, false, 2, false, "1/1 2/1", 2},
        {"1-2", ppAll, false, 0, true, "1/1 2/1", 1},
    };
    for (const Case& C : Cases) {
        // The log is the fixture's member to which the printers and pages hold a pointer, so it is
        // emptied by assignment and not replaced by another object.
        Log = PrintLog();
        Options()->PageNumbers = C.Range;
        Options()->PrintPages = C.Which;
        Options()->Reverse = C.Reverse;
        Options()->Copies = C.Copies;
        Options()->Collate = C.Collate;
        EXPECT_TRUE(Print()) << C.Range;
        EXPECT_EQ(Log.DrawSequence().toStdString(), C.Sequence) << C.Range << " copies " << C.Copies;
        const QStringList Params = Log.Only("params");
        // An empty expected sequence means that the printer must not have been touched at all, not
        // even with a paper setting.
        if (*C.Sequence) {
            // One sheet setting for pages alike, with the copies the printer makes itself.
            ASSERT_EQ(Params.size(), 1) << C.Range;
            EXPECT_TRUE(Params[0].endsWith(QStringLiteral("copies%1").arg(C.PrinterCopies)))
                << Params[0].toStdString();
            EXPECT_EQ(Log.Only("begindoc").size(), 1);
            EXPECT_EQ(Log.Only("enddoc").size(), 1);
        } else {
            EXPECT_TRUE(Log.Lines.isEmpty()) << Log.Lines.join(", ").toStdString();
        }
    }
    // The options the run used are the report's own again, and copy number and scale are reset.
    EXPECT_EQ(Pages->CopyNo, 0);
    EXPECT_EQ(Pages->PrintScale, 1);
}

TEST_F(PrintPagesTest, DefaultModeSendsPaperOnlyWhenItChangesAndDrawsAtPrinterResolution) {
    Pages->Add(9);
    Pages->Add(9);
    TvekReportPage* Landscape = Pages->Add(9, poLandscape);
    // The bin comes from the page: the first printed page uses its FBin and later pages their
    // FBinOtherPages. Page 1 therefore asks for bin 2, page 3 for bin 3, and the others for the
    // default 7.
    Landscape->FBinOtherPages = 3;
    Pages->Add(vekCustomPaperSize, poPortrait, 100, 150);
    Pages->List[0]->FBin = 2;
    Report->ReportOptions()->Name = "Invoices";
    EXPECT_TRUE(Print());
    // Parameters are sent before a sheet only when something in them differs from the last ones.
    // In this run each of the four pages differs from the one before it, in bin, orientation or
    // size, so there are four settings within one document.
    const QStringList Expected = {
        "params 9 210x297 P bin2 duplex0 copies1",
        "begindoc",
        "begin",
        "draw p1/c1",
        "end",
        // The second page changes only the bin (BinOtherPages of the page).
        "params 9 210x297 P bin7 duplex0 copies1",
        "begin",
        "draw p2/c1",
        "end",
        "params 9 297x210 L bin3 duplex0 copies1",
        "begin",
        "draw p3/c1",
        "end",
        "params 256 100x150 P bin7 duplex0 copies1",
        "begin",
        "draw p4/c1",
        "end",
        "enddoc",
    };
    EXPECT_EQ(Log.Lines, Expected);
    // 254 DPI over 96 report pixels an inch; the page corner sits 5 mm (50 dots) before the printable one.
    const auto& D = Log.Draws[0];
    // The factor is 254 / 96, about 2.65 printer dots for each report pixel. The page is shifted
    // by the unprintable edge so that its corner falls on the corner of the paper.
    EXPECT_NEAR(D.ScaleX, 254.0 / 96, 1e-9);
    EXPECT_NEAR(D.ScaleY, 254.0 / 96, 1e-9);
    EXPECT_NEAR(D.OffsetX, -50, 1e-9);
    EXPECT_NEAR(D.OffsetY, -50, 1e-9);
    EXPECT_EQ(vekPrinters()->GetCurrentPrinter()->Title(), "Invoices");
}

TEST_F(PrintPagesTest, CollatedDuplexStartsEveryCopyOnANewSheet) {
    // Three is an odd number of pages, so each copy ends on a front side. One empty back a copy
    // makes 2 x (3 + 1) = 8 sides, against 6 when printed one-sided.
    AddA4Pages(3);
    Options()->Duplex = dmVertical;
    Options()->Copies = 2;
    EXPECT_TRUE(Print());
    const QStringList Expected = {
        "params 9 210x297 P bin7 duplex1 copies1",
        "begindoc",
        "begin",
        "draw p1/c1",
        "end",
        "begin",
        "draw p2/c1",
        "end",
        "begin",
        "draw p3/c1",
        "end",
        "begin",
        "end", // the empty back of the third page
        "begin",
        "draw p1/c2",
        "end",
        "begin",
        "draw p2/c2",
        "end",
        "begin",
        "draw p3/c2",
        "end",
        "begin",
        "end",
        "enddoc",
    };
    EXPECT_EQ(Log.Lines, Expected);
    // Pages printed one-sided need no empty backs.
    Log = PrintLog();
    Options()->Duplex = dmSimplex;
    EXPECT_TRUE(Print());
    EXPECT_EQ(Log.Lines.count("begin"), 6);
}

TEST_F(PrintPagesTest, ScaleModeStretchesEachPageToTheSheet) {
    // Half of A4 in both directions: 210 / 105 and 297 / 148.5 both give 2, so the two scales are
    // exactly doubled. Both pages use the same sheet, hence a single parameter line.
    Pages->Add(vekCustomPaperSize, poPortrait, 105, 148.5);
    Pages->Add(vekCustomPaperSize, poPortrait, 105, 148.5);
    Options()->PrintMode = pmScale;
    Options()->PrintOnSheet = 9;
    EXPECT_TRUE(Print());
    const QStringList Expected = {"params 9 210x297 P bin7 duplex0 copies1",
                                  "begindoc",
                                  "begin",
                                  "draw p1/c1",
                                  "end",
                                  "begin",
                                  "draw p2/c1",
                                  "end",
                                  "enddoc"};
    EXPECT_EQ(Log.Lines, Expected);
    for (const auto& D : Log.Draws) {
        EXPECT_NEAR(D.ScaleX, 2 * 254.0 / 96, 1e-9);
        EXPECT_NEAR(D.ScaleY, 2 * 254.0 / 96, 1e-9);
        EXPECT_NEAR(D.PrintScale, 2, 1e-9);
    }
    // The scale belongs to the run and goes back to 1 afterwards; otherwise the next use of the
    // pages would draw with the old factor.
    EXPECT_EQ(Pages->PrintScale, 1);
}

TEST_F(PrintPagesTest, ScaleModeWithoutATableSheetUsesThePrintersPaper) {
    Pages->Add(11); // A5 on the printer's A4
    Options()->PrintMode = pmScale;
    // Sheet 0 is not in the paper table, so the run takes the size of the printer's own paper and
    // asks for it as custom paper, 256 with 210 x 297.
    Options()->PrintOnSheet = 0;
    EXPECT_TRUE(Print());
    ASSERT_EQ(Log.Only("params").size(), 1);
    EXPECT_EQ(Log.Only("params")[0], "params 256 210x297 P bin7 duplex0 copies1");
    // The smaller of the two stretches: 297 / 210 down rather than 210 / 148 across.
    EXPECT_NEAR(Log.Draws[0].PrintScale, 297.0 / 210, 1e-9);
    // Each direction is stretched on its own to fill the sheet. Across, 210 / 148 is about 1.419;
    // down, 297 / 210 is about 1.414, and PrintScale takes the smaller.
    EXPECT_NEAR(Log.Draws[0].ScaleX, 254.0 / 96 * 210 / 148, 1e-9);
}

TEST_F(PrintPagesTest, JoinModePlacesEveryPageTheAskedNumberOfTimesSideBySide) {
    for (int I = 0; I < 3; ++I) Pages->Add(vekCustomPaperSize, poPortrait, 105, 148);
    Options()->PrintMode = pmJoin;
    Options()->PrintOnSheet = 9;
    Options()->Copies = 2;
    // The run places the copies in the cells itself, so the printer is still asked for one copy
    // even without collation, where it would otherwise make them.
    Options()->Collate = false;
    EXPECT_TRUE(Print());
    // Four A6 cells on an A4 sheet: pages 1 1 2 2 on the first sheet, 3 3 on the second.
    EXPECT_EQ(Log.DrawSequence(), "1/1 1/2 2/1 2/2 3/1 3/2");
    EXPECT_EQ(Log.Only("params"), QStringList{"params 9 210x297 P bin7 duplex0 copies1"});
    EXPECT_EQ(Log.Lines.count("begin"), 2);
    const double Cx = 105 * 10, Cy = 148 * 10; // cell size in dots
    // Cells fill from left to right and then down. The fifth draw starts a new sheet and is back
    // at the corner, offset by the 5 mm edge like any page.
    const double Expected[6][2] = {{-50, -50},           {-50 + Cx, -50}, {-50, -50 + Cy},
                                   {-50 + Cx, -50 + Cy}, {-50, -50},      {-50 + Cx, -50}};
    for (size_t I = 0; I < 6; ++I) {
        EXPECT_NEAR(Log.Draws[I].OffsetX, Expected[I][0], 1e-6) << I;
        EXPECT_NEAR(Log.Draws[I].OffsetY, Expected[I][1], 1e-6) << I;
    }
    // Collated, the range goes out once a copy, each copy starting a sheet of its own; a page still
    // fills one cell a copy, not Copies cells in every run.
    Log = PrintLog();
    Options()->Collate = true;
    EXPECT_TRUE(Print());
    EXPECT_EQ(Log.DrawSequence(), "1/1 2/1 3/1 1/2 2/2 3/2");
    EXPECT_EQ(Log.Only("params").size(), 1);
    EXPECT_EQ(Log.Lines.count("begindoc"), 1);
    EXPECT_EQ(Log.Lines.count("begin"), 2);
    EXPECT_EQ(Log.Lines.count("enddoc"), 1);
    // Two-sided: the first copy's one sheet would leave the second copy on its back.
    Log = PrintLog();
    Options()->Duplex = dmVertical;
    EXPECT_TRUE(Print());
    // Each copy takes one sheet side and gets an empty back: front, back, front, back. The drawn
    // sequence does not change.
    EXPECT_EQ(Log.Lines.count("begin"), 4);
    EXPECT_EQ(Log.DrawSequence(), "1/1 2/1 3/1 1/2 2/2 3/2");
}

TEST_F(PrintPagesTest, SplitModePrintsEveryTileOnASheetOfItsOwn) {
    // A4 sheets with 5 mm edges and 3 mm splicing. The tiles are counted on the sheet less the
    // overlaps (splicing and edges) that a second tile in a direction costs; each tile advances by the
    // sheet's printable size less the splicing.
    struct Case {
        double W, H;
        const char* Params;
        // The advance is the sheet less both 5 mm edges and the 3 mm splicing: 297 - 13 = 284 mm
        // across and 210 - 13 = 197 mm down, at ten dots a millimetre. For the A3 page two turned
        // sheets reach 210 + 197 = 407 mm, short of 420, so a third is needed.
        int Across, Down;
        double StepX, StepY;
    } Cases[] = {
        // A3: the sheet turned takes the page's width whole, three tiles of 197 mm down.
        {297, 420, "params 9 297x210 L bin7 duplex0 copies1", 1, 3, 2840, 1970},
        // A2: 2 x 2 on the bare sheet, 3 x 3 upright once overlaps are counted, 2 x 3 turned.
        {420, 594, "params 9 297x210 L bin7 duplex0 copies1", 2, 3, 2840, 1970},
    };
    for (const Case& C : Cases) {
        Log = PrintLog();
        Pages->List.clear();
        Pages->Add(vekCustomPaperSize, poPortrait, C.W, C.H);
        Options()->PrintMode = pmSplit;
        Options()->PrintOnSheet = 9;
        Options()->SplicingLine = 3;
        EXPECT_TRUE(Print());
        EXPECT_EQ(Log.Only("params"), QStringList{C.Params}) << C.W;
        ASSERT_EQ(Log.Draws.size(), size_t(C.Across * C.Down)) << C.W;
        for (int Row = 0, I = 0; Row < C.Down; ++Row) {
            for (int Col = 0; Col < C.Across; ++Col, ++I) {
                EXPECT_EQ(Log.Draws[size_t(I)].Page, 1);
                // Unlike the other modes, the first tile starts at offset 0, the corner of the
                // printable area, so nothing of the page falls on the unprintable edge. Later
                // tiles move the page left and up by one step each.
                EXPECT_NEAR(Log.Draws[size_t(I)].OffsetX, -C.StepX * Col, 1e-6) << C.W << " " << I;
                EXPECT_NEAR(Log.Draws[size_t(I)].OffsetY, -C.StepY * Row, 1e-6) << C.W << " " << I;
            }
        }
        EXPECT_EQ(Log.Lines.count("begin"), C.Across * C.Down);
        EXPECT_EQ(Log.Lines.count("end"), C.Across * C.Down);
    }

    // Two-sided and collated, a copy of an even number of tiles ends on a back: the next copy needs
    // no empty side. Of an odd number, it does.
    Options()->Duplex = dmVertical;
    Options()->Collate = true;
    Options()->Copies = 2;
    // A page of 380 mm fits the 407 mm that two tiles cover, so two copies take 4 sides without
    // blanks. A page of 420 mm needs three tiles, and each copy gets one empty back: 2 x (3 + 1) =
    // 8 sides, 6 of them drawn.
    for (const auto& [H, Sides] : {std::pair{380.0, 4}, std::pair{420.0, 8}}) {
        Log = PrintLog();
        Pages->List.clear();
        Pages->Add(vekCustomPaperSize, poPortrait, 297, H);
        EXPECT_TRUE(Print());
        EXPECT_EQ(Log.Draws.size(), size_t(Sides == 4 ? 4 : 6)) << H;
        EXPECT_EQ(Log.Lines.count("begin"), Sides) << H;
    }
}

TEST(PrintPagesGeometry, SplitAndJoinCounts) {
    // In the split cases W x H is the page and SW x SH the sheet; in the join cases W x H is the
    // sheet and SW x SH the cell.
    struct Case {
        double W, H, SW, SH;
        int Across, Down;
        bool Rotated;
    } Split[] = {
        {210, 297, 210, 297, 1, 1, false}, {297, 420, 210, 297, 1, 2, true},
        {420, 594, 210, 297, 2, 2, false}, {220, 297, 210, 297, 1, 1, false}, // 10 mm over: no extra sheet
        {225, 297, 210, 297, 2, 1, false},
    };
    // The turn is taken when it saves sheets. A 297 x 420 page needs 2 x 2 upright sheets but 1 x
    // 2 turned ones; 420 x 594 needs 4 upright against 2 x 3 = 6 turned and stays upright. These
    // counts are on the bare sheet, without the overlaps of the split mode.
    for (const Case& C : Split) {
        const TvekSheetSplit S = vekSplitPage(C.W, C.H, C.SW, C.SH);
        EXPECT_EQ(S.Across, C.Across) << C.W << "x" << C.H;
        EXPECT_EQ(S.Down, C.Down) << C.W << "x" << C.H;
        EXPECT_EQ(S.Rotated, C.Rotated) << C.W << "x" << C.H;
    }
    Case Join[] = {
        {210, 297, 105, 148, 2, 2, false}, {210, 297, 210, 148, 1, 2, false},
        {210, 297, 148, 105, 2, 2, true},  // turned: two across 297, two down 210
        {210, 297, 80, 80, 2, 3, false},   // never more cells than fit
        {210, 297, 300, 400, 1, 1, false}, // larger than the sheet: one cell
    };
    // Here the turn is taken when it gains cells: 148 x 105 fits 1 x 2 times upright and 2 x 2
    // times turned. Cells of 80 x 80 fit six times either way, and a tie keeps the sheet upright.
    for (const Case& C : Join) {
        const TvekSheetSplit S = vekJoinGrid(C.W, C.H, C.SW, C.SH);
        // The product is compared, because it is the number of cells on a sheet that decides how
        // many sheets a run takes.
        EXPECT_EQ(S.Across * S.Down, C.Across * C.Down) << C.SW << "x" << C.SH;
        EXPECT_EQ(S.Rotated, C.Rotated) << C.SW << "x" << C.SH;
    }
}

TEST_F(PrintPagesTest, PrintDialogChoosesPrinterCopiesAndRangeForThisRunOnly) {
    AddA4Pages(4);
    Options()->ShowDialog = true;
    // Cancelled: nothing printed.
    EXPECT_FALSE(Print());
    EXPECT_TRUE(Log.Lines.isEmpty());
    EXPECT_EQ(Asked, QStringList{"First"});

    DialogsPtr->Answer = [](TPrintDialogParams& P) {
        EXPECT_EQ(P.MaxPage, 4);
        P.PrinterName = "Second";
        P.Copies = 2;
        // Without collation the pages are drawn once and the printer receives the copy count,
        // which is why the sequence is "2/1 3/1" together with "copies2".
        P.Collate = false;
        P.PrintRange = prPageNums;
        P.PageNumbers = "2-3";
    };
    EXPECT_TRUE(Print());
    EXPECT_EQ(Log.DrawSequence(), "2/1 3/1");
    EXPECT_TRUE(Log.Only("params")[0].endsWith("copies2"));
    // The printer chosen is the one printed to, and stays current.
    EXPECT_EQ(vekPrinters()->PrinterIndex(), 1);
    // The choices of the dialog are applied for the run only; the report's own copies, collation
    // and range come back afterwards.
    EXPECT_EQ(Options()->Copies, 1);
    EXPECT_TRUE(Options()->Collate);
    EXPECT_EQ(Options()->PageNumbers, "");

    // The dialog is offered the report's range; what the user confirms prints, "All" too, and the
    // report keeps its range.
    Options()->PageNumbers = "4";
    for (const TPrintRange Range : {prPageNums, prAllPages}) {
        Log = PrintLog();
        DialogsPtr->Answer = [Range](TPrintDialogParams& P) {
            EXPECT_EQ(P.PrintRange, prPageNums);
            EXPECT_EQ(P.PageNumbers, "4");
            // Only the kind of range is changed and the text "4" is left in place. With "All" the
            // run has to ignore that text and print the four pages.
            P.PrintRange = Range;
        };
        EXPECT_TRUE(Print());
        EXPECT_EQ(Log.DrawSequence(), Range == prPageNums ? "4/1" : "1/1 2/1 3/1 4/1");
        EXPECT_EQ(Options()->PageNumbers, "4");
    }
}

// The modal session of the preview window runs once after the print dialog, cancelled or not, and
// before the report hears that printing begins.
TEST_F(PrintPagesTest, APreviewWindowShownModallyRunsItsPendingEventsAfterThePrintDialog) {
    AddA4Pages(1);
    TvekPreviewForm Form;
    Report->SetPreview(Form.PreviewControl());
    // The session makes the form behave as a modal window whose events are handled on request. It
    // has to be open before printing and is closed with EndSession() below.
    Form.BeginSesssion();
    Options()->ShowDialog = true;
    bool Ran = false, RanBeforePrinting = false;
    // Copies the state of Ran at the moment printing is announced, which proves the order and not
    // just that both things happened. After a cancelled dialog this event does not come, so the
    // value stays false.
    Report->OnPrintReport = [&](TObject*) { RanBeforePrinting = Ran; };
    for (bool Cancelled : {true, false}) {
        SCOPED_TRACE(Cancelled);
        Ran = RanBeforePrinting = false;
        DialogsPtr->Answer = nullptr;
        // An empty function confirms the dialog with the parameters as offered, while a null one
        // cancels it.
        if (!Cancelled) DialogsPtr->Answer = [](TPrintDialogParams&) {};
        // A queued call runs only when events are processed, so Ran turns true just when the
        // window's modal session is given its turn during Print().
        QMetaObject::invokeMethod(
            &Form, [&] { Ran = true; }, Qt::QueuedConnection);
        EXPECT_EQ(Print(), !Cancelled);
        EXPECT_TRUE(Ran);
        EXPECT_EQ(RanBeforePrinting, !Cancelled);
    }
    Form.EndSession();
    // The form is local and is destroyed before the fixture's report, so the report has to let go
    // of the preview first.
    Report->SetPreview(nullptr);
}

TEST_F(PrintPagesTest, StopRequestAbortsTheJobAndReportsNoSuccess) {
    AddA4Pages(4);
    int Seen = 0;
    Report->OnPrintPage = [&](TvekComponent*, int) {
        // The request comes during the event of the second page. That page still appears in the
        // draw log, then the run ends with an abort instead of enddoc and pages 3 and 4 are not
        // drawn.
        if (++Seen == 2) Report->SetTerminated(true);
    };
    EXPECT_FALSE(Print());
    EXPECT_EQ(Log.DrawSequence(), "1/1 2/1");
    EXPECT_EQ(Log.Only("abort").size(), 1);
    EXPECT_TRUE(Log.Only("enddoc").isEmpty());
}

TEST_F(PrintPagesTest, EventsRunAroundPrintingAndABadRangeRaises) {
    AddA4Pages(2);
    QStringList Events;
    // The sheet of the scale mode (A5 here) is the printer's by the time the first event runs.
    Options()->PrintMode = pmScale;
    Options()->PrintOnSheet = 11;
    double SheetWidth = 0;
    Report->OnPrintReport = [&](TObject*) {
        Events.append("before");
        // The paper is read inside the event, so 148 mm, the width of A5, shows that the sheet was
        // set up before the report was told that printing starts.
        SheetWidth = vekPrinters()->GetCurrentPrinter()->PaperWidth();
    };
    Report->OnAfterPrintReport = [&](TObject*) { Events.append("after"); };
    Report->OnPrintPage = [&](TvekComponent* Page, int Copy) {
        // HandPages gives out its stored objects, so a page can be recognised by its address.
        Events.append(QStringLiteral("page %1 %2").arg(Page == Pages->List[0].get() ? 1 : 2).arg(Copy));
    };
    EXPECT_TRUE(Print());
    EXPECT_EQ(Events, (QStringList{"before", "page 1 1", "page 2 1", "after"}));
    EXPECT_NEAR(SheetWidth, 148, 1);
    Options()->PageNumbers = "1,x";
    // The text that cannot be read as a number raises an exception out of Print(). The report's
    // options must survive that unwinding with the range as it was typed.
    EXPECT_THROW(Print(), EConvertError);
    EXPECT_EQ(Options()->PageNumbers, "1,x");
}

TEST_F(PrintPagesTest, WithoutACurrentPrinterSaysSoAndFails) {
    AddA4Pages(1);
    // No default printer and no printer named by the report: the list has none current.
    vekPrinters()->SetPrinterIndex(-1);
    QStringList Events;
    Report->OnPrintReport = [&](TObject*) { Events.append("before"); };
    Report->OnAfterPrintReport = [&](TObject*) { Events.append("after"); };
    // False, not success: nothing reached a printer.
    EXPECT_FALSE(Print());
    // Both report events still run although there is no printer, so handlers that pair their work
    // in them stay balanced.
    EXPECT_EQ(Events, (QStringList{"before", "after"}));
    EXPECT_EQ(Messages, QStringList{"Printer selected is not valid"});
    EXPECT_TRUE(Log.Lines.isEmpty());
}

// With a dot-matrix filter installed, a dot-matrix report goes to it on the report's printer, with
// the dialog and range options, and its result is the print's; other reports still print.
TEST_F(PrintPagesTest, ADotMatrixReportIsHandedToTheInstalledDotMatrixFilter) {
    AddA4Pages(2);
    TvekCustomExportFilter Filter(nullptr);
    Options()->Printer = "Second";
    Options()->ShowDialog = true;
    Options()->PageNumbers = "2";
    Report->SetDotMatrixReport(true);
    // Without a filter the report prints as any other.
    Options()->ShowDialog = false;
    EXPECT_TRUE(Print());
    EXPECT_EQ(Log.Only("export").size(), 0);
    EXPECT_EQ(Log.DrawSequence(), "2/1");
    Log = PrintLog();
    Options()->ShowDialog = true;

    // The function returns a reference to a pointer shared by the whole program. The filter lives
    // on this test's stack, so the pointer has to be cleared before the test ends.
    vekDotMatrixExportFilter() = &Filter;
    for (const bool ExportResult : {true, false}) {
        Log = PrintLog();
        // Going back to "First" before each pass makes the check for "Second" prove that this run
        // selected the report's printer, and not the one before it.
        vekPrinters()->SetPrinterIndex(0);
        Pages->ExportResult = ExportResult;
        // The result of the export is passed on as the result of printing, success and failure
        // alike.
        EXPECT_EQ(Print(), ExportResult);
        EXPECT_EQ(Log.Lines, QStringList{"export dialog1 range'2'"});
        EXPECT_EQ(vekPrinters()->GetCurrentPrinter()->Name(), "Second");
        // No print dialog: the filter shows its own.
        EXPECT_TRUE(Asked.isEmpty());
    }
    Report->SetDotMatrixReport(false);
    Options()->ShowDialog = false;
    Log = PrintLog();
    // The filter is still installed here; clearing the dot-matrix mark alone sends the report back
    // to the normal path, where page 2 is drawn.
    EXPECT_TRUE(Print());
    vekDotMatrixExportFilter() = nullptr;
    EXPECT_EQ(Log.Only("export").size(), 0);
    EXPECT_EQ(Log.DrawSequence(), "2/1");
}

TEST(PrintPagesNoPrinter, SaysNoPrintersInstalledAndFails) {
    QStringList Messages, Asked;
    auto Dialogs = std::make_unique<PrintTestDialogs>();
    Dialogs->Messages = &Messages;
    Dialogs->Asked = &Asked;
    TDialogServiceOverride Override(std::move(Dialogs));
    // A service without printers leaves only the virtual printer in the list. Printing does not
    // accept that as a target and reports that no printers are installed.
    TvekPrintServiceScope Scope(std::make_shared<TvekPdfPrintService>());
    TvekReport Report;
    PrintLog Log;
    HandPages Pages(&Report, &Log);
    Pages.Add(9);
    EXPECT_FALSE(vekPrintPreviewPages(Pages));
    EXPECT_EQ(Messages, QStringList{"No printers installed on your system"});
    EXPECT_TRUE(Log.Lines.isEmpty());
}

// --- printing to PDF files through QPrinter ---------------------------------------------------------

QString PrintPagesTool(const QString& Program, const QStringList& Args, int* ExitCode = nullptr) {
    QProcess P;
    P.start(Program, Args);
    // Waits up to 60 seconds for the tool. Only its standard output is returned, so what it writes
    // to the error stream does not mix with the text being checked.
    P.waitForFinished(60000);
    if (ExitCode) *ExitCode = P.exitCode();
    return QString::fromUtf8(P.readAllStandardOutput());
}

// Page sizes in points, as pdfinfo reads them.
QList<QSizeF> PrintPagesPdfSizes(const QString& FileName) {
    // With a page range pdfinfo prints one size line a page; without it, it would print a single
    // size for the document. The upper limit of 1000 is far above what these tests print.
    const QString Sizes = PrintPagesTool("pdfinfo", {"-f", "1", "-l", "1000", FileName});
    QList<QSizeF> Result;
    const QRegularExpression SizeRe(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts)");
    for (auto It = SizeRe.globalMatch(Sizes); It.hasNext();) {
        const auto S = It.next();
        Result.append(QSizeF(S.captured(1).toDouble(), S.captured(2).toDouble()));
    }
    return Result;
}

class PrintPagesPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        auto Service = std::make_shared<TvekPdfPrintService>();
        Service->AddPrinter({.Name = "Pdf",
                             .FileName = Dir.filePath("out.pdf"),
                             .Margins = QMarginsF(5, 5, 5, 5),
                             .Resolution = 300});
        // The folder in this path is not created, so the printer exists in the list but cannot
        // open its output file.
        Service->AddPrinter({.Name = "Broken", .FileName = Dir.filePath("missing/folder/out.pdf")});
        Scope = std::make_unique<TvekPrintServiceScope>(Service);
        auto Dialogs = std::make_unique<PrintTestDialogs>();
        Dialogs->Messages = &Messages;
        Dialogs->Asked = &Asked;
        Override = std::make_unique<TDialogServiceOverride>(std::move(Dialogs));
        Report = std::make_unique<TvekReport>();
        Report->SetShowProgress(false);
        Report->PrintOptions()->ShowDialog = false;
        Pages = std::make_unique<HandPages>(Report.get(), &Log);
    }
    // Releases in the reverse order of SetUp: the pages before the report they refer to, and the
    // print service last, after everything that could still print through it.
    void TearDown() override {
        Pages.reset();
        Report.reset();
        Override.reset();
        Scope.reset();
    }

    QTemporaryDir Dir;
    QStringList Messages, Asked;
    PrintLog Log;
    std::unique_ptr<TvekPrintServiceScope> Scope;
    std::unique_ptr<TDialogServiceOverride> Override;
    std::unique_ptr<TvekReport> Report;
    std::unique_ptr<HandPages> Pages;
};

TEST_F(PrintPagesPdfTest, ThreePageReportGivesAThreePagePdfOfTheRightSizes) {
    Pages->Add(9);
    Pages->Add(9, poLandscape);
    Pages->Add(11);
    Report->PrintOptions()->Printer = "Pdf";
    EXPECT_TRUE(vekPrintPreviewPages(*Pages));
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(", ").toStdString();
    const QString File = Dir.filePath("out.pdf");
    const QList<QSizeF> Sizes = PrintPagesPdfSizes(File);
    ASSERT_EQ(Sizes.size(), 3);
    // PDF sizes are in points, 72 to an inch of 25.4 mm: 210 mm is about 595.3 points. The
    // tolerance of one point allows for rounding in the file.
    constexpr double Pt = 72.0 / 25.4;
    EXPECT_NEAR(Sizes[0].width(), 210 * Pt, 1);
    EXPECT_NEAR(Sizes[0].height(), 297 * Pt, 1);
    EXPECT_NEAR(Sizes[1].width(), 297 * Pt, 1);
    EXPECT_NEAR(Sizes[1].height(), 210 * Pt, 1);
    EXPECT_NEAR(Sizes[2].width(), 148 * Pt, 1);
    EXPECT_NEAR(Sizes[2].height(), 210 * Pt, 1);
    const QString Text = PrintPagesTool("pdftotext", {"-layout", File, "-"});
    const qsizetype P1 = Text.indexOf("Page 1"), P2 = Text.indexOf("Page 2"), P3 = Text.indexOf("Page 3");
    // The label drawn on each page has to appear in rising order in the extracted text, which
    // shows that the pages were written in sequence.
    EXPECT_TRUE(P1 >= 0 && P1 < P2 && P2 < P3) << Text.toStdString();
    int Exit = -1;
    PrintPagesTool("qpdf", {"--check", File}, &Exit);
    // qpdf ends with 0 only when its check finds neither errors nor warnings in the file's
    // structure.
    EXPECT_EQ(Exit, 0);
}

TEST_F(PrintPagesPdfTest, ABuiltReportPrintsItsStoredPages) {
    // One row per A5 page, three rows.
    TvekReport Built;
    Built.EngineOptions()->NewSilentMode = simSilent;
    Built.SetShowProgress(false);
    ASSERT_TRUE(Built.LoadFromFile(VEKORA_TEST_DATA "/engine/print_three_pages.vk3", true));
    ASSERT_TRUE(Built.PrepareReport(true)) << Built.Errors()->Text().toStdString();
    // Confirms that this run prints the engine's own stored pages and not the hand-made ones used
    // elsewhere in these tests.
    ASSERT_NE(dynamic_cast<TvekPreviewPages*>(Built.PreviewPages()), nullptr);
    ASSERT_EQ(Built.PreviewPages()->Count(), 3);
    Built.PrintOptions()->ShowDialog = false;
    Built.PrintOptions()->Printer = "Pdf";
    EXPECT_TRUE(Built.PreviewPages()->Print());
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(", ").toStdString();
    const QString File = Dir.filePath("out.pdf");
    const QList<QSizeF> Sizes = PrintPagesPdfSizes(File);
    ASSERT_EQ(Sizes.size(), 3);
    constexpr double Pt = 72.0 / 25.4;
    for (const QSizeF& S : Sizes) {
        EXPECT_NEAR(S.width(), 148 * Pt, 1);
        EXPECT_NEAR(S.height(), 210 * Pt, 1);
    }
    for (int Page = 1; Page <= 3; ++Page) {
        const QString N = QString::number(Page);
        // The text is extracted one page at a time, so a row that landed on the wrong page would
        // be noticed. simplified() removes the differences in spacing that the extraction brings.
        const QString Text = PrintPagesTool("pdftotext", {"-f", N, "-l", N, File, "-"}).simplified();
        EXPECT_TRUE(Text.contains(QStringLiteral("Printed row %1 of 3").arg(Page))) << Text.toStdString();
    }
    int Exit = -1;
    PrintPagesTool("qpdf", {"--check", File}, &Exit);
    EXPECT_EQ(Exit, 0);
}

// A page event may change the page object for the copy in hand, and that copy shows it; the next copy
// starts again from the page as stored, and so does the preview afterwards.
TEST_F(PrintPagesPdfTest, APageEventsChangeStaysWithTheCopyItWasMadeFor) {
    TvekReport Built;
    Built.EngineOptions()->NewSilentMode = simSilent;
    Built.SetShowProgress(false);
    ASSERT_TRUE(Built.LoadFromFile(VEKORA_TEST_DATA "/engine/print_three_pages.vk3", true));
    ASSERT_TRUE(Built.PrepareReport(true)) << Built.Errors()->Text().toStdString();
    // Finds the memo by the word "row". The text set by the event no longer contains it, so a
    // change that leaked into the next copy or into the preview would make this return null and
    // fail the assertion.
    auto RowMemo = [](TvekComponent* Page) -> TvekCustomMemoView* {
        for (TvekComponent* C : Page->AllObjects())
            if (auto* Memo = dynamic_cast<TvekCustomMemoView*>(C); Memo && Memo->Text().contains("row"))
                return Memo;
        return nullptr;
    };
    const QString Stored = RowMemo(Built.PreviewPages()->GetPage(0))->Text();
    QStringList Seen;
    // The stored text is noted before it is overwritten, so Seen shows what each copy started
    // from. The event has to come once a copy, also without collation, for Seen to hold two
    // entries.
    Built.OnPrintPage = [&](TvekComponent* Page, int CopyNo) {
        TvekCustomMemoView* Memo = RowMemo(Page);
        ASSERT_NE(Memo, nullptr);
        Seen.append(Memo->Text());
        Memo->SetText(QStringLiteral("Changed for copy %1").arg(CopyNo));
    };
    struct Case {
        bool Collate;
        TvekPrintMode Mode;
    } Cases[] = {{true, pmDefault}, {false, pmDefault}, {true, pmSplit}, {false, pmSplit}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(QStringLiteral("collate %1 mode %2").arg(C.Collate).arg(int(C.Mode)).toStdString());
        Seen.clear();
        // Removes the output of the case before, so that the text read below can only come from
        // this run.
        QFile::remove(Dir.filePath("out.pdf"));
        Built.PrintOptions()->ShowDialog = false;
        Built.PrintOptions()->Printer = "Pdf";
        Built.PrintOptions()->PageNumbers = "1";
        Built.PrintOptions()->Copies = 2;
        Built.PrintOptions()->Collate = C.Collate;
        Built.PrintOptions()->PrintMode = C.Mode;
        // The sheet has the same A5 size as the page, so the split mode gives one tile a copy and
        // all four cases expect the same text.
        Built.PrintOptions()->PrintOnSheet = 11;
        EXPECT_TRUE(Built.PreviewPages()->Print());
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join(", ").toStdString();
        EXPECT_EQ(Seen, (QStringList{Stored, Stored}));
        const QString Text = PrintPagesTool("pdftotext", {Dir.filePath("out.pdf"), "-"}).simplified();
        EXPECT_EQ(Text, "Changed for copy 1 Changed for copy 2");
        TvekCustomMemoView* Shown = RowMemo(Built.PreviewPages()->GetPage(0));
        ASSERT_NE(Shown, nullptr);
        EXPECT_EQ(Shown->Text(), Stored);
    }
}

TEST_F(PrintPagesPdfTest, JoinAndSplitModesGiveTheirSheets) {
    constexpr double Pt = 72.0 / 25.4;
    Report->PrintOptions()->Printer = "Pdf";
    Report->PrintOptions()->PrintOnSheet = 9;
    // Four A6 pages joined on one A4 sheet.
    for (int I = 0; I < 4; ++I) Pages->Add(vekCustomPaperSize, poPortrait, 105, 148);
    Report->PrintOptions()->PrintMode = pmJoin;
    EXPECT_TRUE(vekPrintPreviewPages(*Pages));
    const QString File = Dir.filePath("out.pdf");
    QList<QSizeF> Sizes = PrintPagesPdfSizes(File);
    ASSERT_EQ(Sizes.size(), 1);
    EXPECT_NEAR(Sizes[0].width(), 210 * Pt, 1);
    const QString Text = PrintPagesTool("pdftotext", {File, "-"});
    for (int I = 1; I <= 4; ++I) EXPECT_TRUE(Text.contains(QStringLiteral("Page %1").arg(I))) << I;

    // One A3 page split over A4 sheets turned sideways: three tiles.
    Pages->List.clear();
    // Paper 8 is A3. The second run writes to the same file name, so the sizes read afterwards are
    // those of the three tiles.
    Pages->Add(8);
    Report->PrintOptions()->PrintMode = pmSplit;
    EXPECT_TRUE(vekPrintPreviewPages(*Pages));
    Sizes = PrintPagesPdfSizes(File);
    ASSERT_EQ(Sizes.size(), 3);
    for (const QSizeF& S : Sizes) {
        EXPECT_NEAR(S.width(), 297 * Pt, 1);
        EXPECT_NEAR(S.height(), 210 * Pt, 1);
    }
    int Exit = -1;
    PrintPagesTool("qpdf", {"--check", File}, &Exit);
    EXPECT_EQ(Exit, 0);
}

TEST_F(PrintPagesPdfTest, PrintToFileGoesToTheNamedFileOnlyForThatRun) {
    Pages->Add(9);
    Report->PrintOptions()->Printer = "Pdf";
    Report->PrintOptions()->PrnOutFileName = Dir.filePath("asked.pdf");
    EXPECT_TRUE(vekPrintPreviewPages(*Pages));
    // The named file replaces the printer's usual one for this run; out.pdf must not appear beside
    // it.
    EXPECT_EQ(PrintPagesPdfSizes(Dir.filePath("asked.pdf")).size(), 1);
    EXPECT_FALSE(QFile::exists(Dir.filePath("out.pdf")));
    // The printer object lives on in the list, so its file name has to be empty again, or the next
    // run would go to asked.pdf as well.
    EXPECT_EQ(vekPrinters()->GetCurrentPrinter()->FileName(), "");
    Report->PrintOptions()->PrnOutFileName.clear();
    EXPECT_TRUE(vekPrintPreviewPages(*Pages));
    EXPECT_EQ(PrintPagesPdfSizes(Dir.filePath("out.pdf")).size(), 1);
}

TEST_F(PrintPagesPdfTest, APrinterThatRefusesTheDocumentIsReportedAndFails) {
    Pages->Add(9);
    Report->PrintOptions()->Printer = "Broken";
    EXPECT_FALSE(vekPrintPreviewPages(*Pages));
    ASSERT_EQ(Messages.size(), 1);
    // The message has to name the printer, so the user can tell which one refused the job.
    EXPECT_TRUE(Messages[0].contains("Broken")) << Messages[0].toStdString();
    // A document that could not be opened must not leave the printer marked as printing, since the
    // same object serves the next run.
    EXPECT_FALSE(vekPrinters()->GetCurrentPrinter()->Printing());
}

} // namespace printpages_test
