// The Excel XML export: cells, merges, numbers, escaping, styles and worksheets; the workbook of a
// report is well-formed XML by xmllint and LibreOffice reads its values.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "export/vekExportLibrary.h"
#include "export/vekExportXML.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "tests/support/OfficeConvert.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QRadioButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vekora;

namespace {

struct TXmlCell {
    QString Text;
    double Left, Top, Width, Height;
    std::function<void(TvekMemoView&)> Setup = {};
};

// A filter that writes its workbook into Out, without a progress window.
std::unique_ptr<TvekXMLExport> StreamFilter(TMemoryStream& Out) {
    vekRegisterExportLibrary();
    std::unique_ptr<TvekXMLExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekXMLExport>());
    Filter->Stream = &Out;
    Filter->ShowProgress = false;
    return Filter;
}

QString ExportWorkbook(const std::vector<TXmlCell>& Cells,
                       const std::function<void(TvekXMLExport&)>& Setup = {}) {
    TMemoryStream Out;
    const std::unique_ptr<TvekXMLExport> Filter = StreamFilter(Out);
    if (Setup) Setup(*Filter);
    EXPECT_TRUE(Filter->Start());
    std::vector<std::unique_ptr<TvekMemoView>> Views;
    for (const TXmlCell& C : Cells) {
        Views.push_back(std::make_unique<TvekMemoView>(nullptr));
        TvekMemoView* M = Views.back().get();
        M->SetBounds(C.Left, C.Top, C.Width, C.Height);
        M->SetWordWrap(false);
        M->Memo()->SetText(C.Text);
        if (C.Setup) C.Setup(*M);
        Filter->ExportObject(M);
    }
    Filter->Finish();
    return QString::fromUtf8(Out.Bytes());
}

} // namespace

TEST(XMLExport, EscapingAndNumberFormats) {
    EXPECT_EQ(vekXMLExportEscape(QStringLiteral("a&b\r\n<c>\t\"d\"\x01")),
              u"a&amp;b&#10;&lt;c&gt;&#9;&quot;d&quot;");
    const struct {
        const char* Format;
        const char* Excel;
    } Formats[] = {{"%2.2f", "0.00"},
                   {"%f", "0.00"},
                   {"%.0f", "0"},
                   {"%g", "General"},
                   {"%2.2m", "\"$\"#,##0.00"},
                   {"%2.2n", "#,##0.00"},
                   {"%n", "#,##0.00"},
                   {"%2.3n", "#,##0.000"},
                   {"%10.0n", "#,##0"},
                   {"%d", "0"},
                   {"%.4d", "0000"},
                   {"%8.3e", "0.00E+000"},
                   {"%x", ""},
                   {"#,##0.0", "#,##0.0"},
                   {"0.000", "0.000"},
                   {"#,##0.00 'kg'", "#,##0.00 \"kg\""},
                   {"", ""}};
    for (const auto& F : Formats)
        EXPECT_EQ(vekXMLExportConvertFormat(QString::fromLatin1(F.Format)), QString::fromLatin1(F.Excel))
            << F.Format;
}

TEST(XMLExport, DateFormatsAndCellValues) {
    // The default settings: "M/d/yyyy" short dates, "h:nn:ss AMPM" long times.
    const struct {
        TvekFormatKind Kind;
        const char* Format;
        const char* Text;
        const char* NumberFormat;
        const char* Value; // the stored value, empty when the text stays a string
    } Cases[] = {
        {fkDateTime, "dd.mm.yyyy", "24.12.2026", "dd.mm.yyyy", "2026-12-24T00:00:00.000"},
        {fkDateTime, "dd.mm.yyyy", "24.13.2026", "dd.mm.yyyy", ""},
        {fkDateTime, "dd.mm.yyyy", "4.12.2026", "dd.mm.yyyy", ""}, // not what the format prints
        {fkDateTime, "yyyy-mm-dd hh:nn", "2026-01-05 09:07", "yyyy-mm-dd hh:mm", "2026-01-05T09:07:00.000"},
        {fkDateTime, "d mmmm yyyy", "5 January 2026", "d mmmm yyyy", "2026-01-05T00:00:00.000"},
        {fkDateTime, "ddd d/m/yy", "Mon 5/1/26", "ddd d/m/yy", "2026-01-05T00:00:00.000"},
        {fkDateTime, "hh:nn:ss", "17:30:05", "hh:mm:ss", "1899-12-31T17:30:05.000"},
        {fkDateTime, "h:nn am/pm", "5:30 pm", "h:mm AM/PM", "1899-12-31T17:30:00.000"},
        {fkDateTime, "ddddd", "12/24/2026", "m/d/yyyy", "2026-12-24T00:00:00.000"},
        {fkDateTime, "", "12/24/2026", "m/d/yyyy", "2026-12-24T00:00:00.000"},
        {fkDateTime, "'week' ww", "week ww", "\"week\" \"ww\"", ""},
        {fkNumeric, "%2.2n", "1,086.69", "#,##0.00", "1086.69"},
        {fkNumeric, "%2.2n", "249.00", "#,##0.00", "249.00"},
        {fkNumeric, "%2.2n", "-3.5", "#,##0.00", "-3.5"},
        {fkNumeric, "%2.2n", "1-2", "#,##0.00", ""},
        {fkNumeric, "%2.2n", "1.2.3", "#,##0.00", ""},
        {fkText, "", "249.00", "", ""},
    };
    for (const auto& C : Cases) {
        TvekFormat F;
        F.Kind = C.Kind;
        F.FormatStr = QString::fromLatin1(C.Format);
        const QString Text = QString::fromLatin1(C.Text);
        EXPECT_EQ(vekXMLExportNumberFormat(F), QString::fromLatin1(C.NumberFormat)) << C.Format;
        const QString Value =
            C.Kind == fkNumeric ? vekXMLExportNumberValue(F, Text) : vekXMLExportDateValue(F, Text);
        EXPECT_EQ(Value, QString::fromLatin1(C.Value)) << C.Format << " " << C.Text;
    }
    // A format's own separators: a comma for the point and blanks between the thousands.
    TvekFormat F;
    F.Kind = fkNumeric;
    F.FormatStr = QStringLiteral("%2.2n");
    F.DecimalSeparator = QStringLiteral(",");
    F.ThousandSeparator = QStringLiteral(" ");
    EXPECT_EQ(vekXMLExportNumberValue(F, QStringLiteral("1 086,69")), u"1086.69");
}

TEST(XMLExport, CellsMergeNumbersAndStrings) {
    auto Numeric = [](TvekMemoView& M) { M.DisplayFormat()->Kind = fkNumeric; };
    const QString Book = ExportWorkbook({{"wide", 0, 0, 300, 40},
                                         {"q", 300, 0, 50, 20},
                                         {"1,234.50", 0, 40, 100, 20, Numeric},
                                         {"abc", 100, 40, 100, 20, Numeric},
                                         {"a & b\nc", 200, 40, 100, 20},
                                         {"x", 0, 60, 100, 20},
                                         {"y", 100, 60, 100, 20},
                                         {"z", 200, 60, 100, 20},
                                         {"v", 0, 80, 100, 20}});
    EXPECT_TRUE(
        Book.contains(u"<Cell ss:Index=\"1\" ss:MergeAcross=\"2\" ss:MergeDown=\"1\" ss:StyleID=\"s0\" >"))
        << Book.toStdString();
    EXPECT_TRUE(Book.contains(u"<Data ss:Type=\"Number\">1234.50</Data>"));
    EXPECT_TRUE(Book.contains(u"<Data ss:Type=\"String\">abc</Data>"));
    EXPECT_TRUE(Book.contains(u"<Data ss:Type=\"String\">a &amp; b&#10;c</Data>"));
    // Five column positions: every row ends with the empty fifth cell.
    EXPECT_EQ(Book.count(u"<Cell ss:Index=\"5\" />"), Book.count(u"<Row "));
}

// The document properties name the report: its title and author, and its version as the four parts
// joined by points, each as given (an empty part stays empty).
TEST(XMLExport, DocumentPropertiesStateTheReportsVersion) {
    const struct {
        const char *Major, *Minor, *Release, *Build, *Version;
    } Cases[] = {{"1", "2", "3", "4", "1.2.3.4"},
                 {"1", "", "3", "", "1..3."},
                 {"", "", "", "", "..."},
                 {"<2>", "0", "0", "1", "&lt;2&gt;.0.0.1"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Version);
        TvekReport Report(nullptr);
        TvekReportOptions* Options = Report.ReportOptions();
        Options->Name = QStringLiteral("Sales & costs");
        Options->Author = QStringLiteral("A. Writer");
        Options->VersionMajor = QString::fromLatin1(C.Major);
        Options->VersionMinor = QString::fromLatin1(C.Minor);
        Options->VersionRelease = QString::fromLatin1(C.Release);
        Options->VersionBuild = QString::fromLatin1(C.Build);
        const QString Book =
            ExportWorkbook({{"x", 0, 0, 50, 20}}, [&](TvekXMLExport& F) { F.Report = &Report; });
        EXPECT_TRUE(
            Book.contains(u"<Title>Sales &amp; costs</Title>\r\n<Author>A. Writer</Author>\r\n<Created>"))
            << Book.left(900).toStdString();
        EXPECT_TRUE(
            Book.contains(QStringLiteral("Z</Created>\r\n<Version>%1</Version>\r\n</DocumentProperties>")
                              .arg(QLatin1String(C.Version))));
    }
}

// Columns and rows are as wide and high as on the page (96 pixels to 72 points): narrower columns show
// amounts as ### in spreadsheet programs.
TEST(XMLExport, ColumnsAndRowsKeepThePageSize) {
    const QString Book = ExportWorkbook({{"1,870.53", 0, 0, 80, 20}, {"b", 80, 0, 40, 32}});
    EXPECT_TRUE(Book.contains(u"<Column ss:AutoFitWidth=\"0\" ss:Width=\"60.00\"/>")) << Book.toStdString();
    EXPECT_TRUE(Book.contains(u"<Column ss:AutoFitWidth=\"0\" ss:Width=\"30.00\"/>"));
    EXPECT_TRUE(Book.contains(u"<Row ss:Height=\"15.00\">"));
    EXPECT_TRUE(Book.contains(u"<Row ss:Height=\"9.00\">"));
}

// The worksheet states the report's paper, margins in inches and empty headers and footers (the page
// prints its own); a paper the format has no number for takes the smallest one that holds it.
TEST(XMLExport, PageSetupStatesPaperMarginsAndEmptyHeaders) {
    const struct {
        int PaperSize;
        double Width, Height;
        bool Landscape;
        const char* Index;
    } Cases[] = {{9, 210, 297, false, "9"},   {9, 210, 297, true, "9"},     {1, 0, 0, false, "1"},
                 {256, 210, 297, false, "9"}, {256, 331, 368, false, "24"}, {256, 90, 50, false, "43"},
                 {256, 2000, 3000, false, ""}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.PaperSize << " " << C.Width << "x" << C.Height);
        TMemoryStream Out;
        const std::unique_ptr<TvekXMLExport> Filter = StreamFilter(Out);
        ASSERT_TRUE(Filter->Start());
        TvekReportPage Page(nullptr);
        Page.SetPaperSize(C.PaperSize);
        if (C.Width > 0) {
            Page.SetPaperWidth(C.Width);
            Page.SetPaperHeight(C.Height);
        }
        if (C.Landscape) Page.SetOrientation(poLandscape);
        Page.SetLeftMargin(25.4);
        Page.SetTopMargin(12.7);
        Page.SetRightMargin(10);
        Page.SetBottomMargin(0);
        Filter->StartPage(&Page, 0);
        TvekMemoView M(nullptr);
        M.SetBounds(0, 0, 50, 20);
        M.Memo()->SetText(QStringLiteral("x"));
        Filter->ExportObject(&M);
        Filter->FinishPage(&Page, 0);
        Filter->Finish();
        const QString Book = QString::fromUtf8(Out.Bytes());
        EXPECT_TRUE(
            Book.contains(u"<Header x:Margin=\"0\" x:Data=\"\"/>\r\n<Footer x:Margin=\"0\" x:Data=\"\"/>"))
            << Book.toStdString();
        EXPECT_TRUE(Book.contains(
            u"<PageMargins x:Bottom=\"0.00\" x:Left=\"1.00\" x:Right=\"0.39\" x:Top=\"0.50\"/>"));
        EXPECT_EQ(Book.contains(u"<Layout x:Orientation=\"Landscape\"/>"), C.Landscape);
        if (*C.Index)
            EXPECT_TRUE(Book.contains(
                QStringLiteral("<PaperSizeIndex>%1</PaperSizeIndex>").arg(QLatin1String(C.Index))));
        else
            EXPECT_FALSE(Book.contains(u"PaperSizeIndex"));
    }
}

TEST(XMLExport, StylesCarryRotationAndBorders) {
    const QString Book =
        ExportWorkbook({{"r45", 0, 0, 100, 20, [](TvekMemoView& M) { M.SetRotation(45); }},
                        {"r315", 100, 0, 100, 20, [](TvekMemoView& M) { M.SetRotation(315); }},
                        {"r180", 200, 0, 100, 20,
                         [](TvekMemoView& M) {
                             M.SetRotation(180);
                             M.Frame()->SetTyp({ftLeft, ftBottom});
                             M.Frame()->SetWidth(2);
                         }}},
                       [](TvekXMLExport& F) { F.Wysiwyg = true; });
    EXPECT_TRUE(Book.contains(u"ss:Rotate=\"45\""));
    EXPECT_TRUE(Book.contains(u"ss:Rotate=\"-45\""));
    EXPECT_FALSE(Book.contains(u"ss:Rotate=\"180\""));
    EXPECT_TRUE(Book.contains(u"<Border ss:Position=\"Left\" ss:LineStyle=\"Continuous\" ss:Weight=\"3\""));
}

TEST(XMLExport, LibreOfficeShowsTheNumberAndDateFormats) {
    const auto Format = [](TvekFormatKind Kind, const char* F) {
        return [Kind, F](TvekMemoView& M) {
            M.DisplayFormat()->Kind = Kind;
            M.DisplayFormat()->FormatStr = QString::fromLatin1(F);
        };
    };
    const QString Book = ExportWorkbook({{"249.00", 0, 0, 100, 20, Format(fkNumeric, "%2.2n")},
                                         {"1,086.69", 100, 0, 100, 20, Format(fkNumeric, "%2.2n")},
                                         {"7.50", 200, 0, 100, 20, Format(fkNumeric, "%2.2f")},
                                         {"24.12.2026", 0, 20, 100, 20, Format(fkDateTime, "dd.mm.yyyy")},
                                         {"09:05", 100, 20, 100, 20, Format(fkDateTime, "hh:nn")}});
    EXPECT_TRUE(Book.contains(u"<Data ss:Type=\"Number\">249.00</Data>")) << Book.toStdString();
    EXPECT_TRUE(Book.contains(u"<Data ss:Type=\"DateTime\">2026-12-24T00:00:00.000</Data>"));
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("formats.xls"));
    {
        QFile File(Out);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Book.toUtf8());
    }
    // The cells as the spreadsheet shows them, through its own number formats (the last option).
    const QString Csv = vek_test::OfficeConvert(
        Out, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"),
        QStringLiteral("csv"));
    for (const char* Shown : {"249.00", "\"1,086.69\"", "7.50", "24.12.2026", "09:05"})
        EXPECT_TRUE(Csv.contains(QString::fromLatin1(Shown))) << Shown << "\n" << Csv.toStdString();
}

TEST(XMLExport, RowsCountSplitsIntoWorksheets) {
    std::vector<TXmlCell> Cells;
    for (int I = 0; I < 250; ++I) Cells.push_back({QString::number(I), 0, I * 20.0, 100, 20});
    const QString Book = ExportWorkbook(Cells, [](TvekXMLExport& F) {
        F.SetRowsCount(100);
        F.CreationTime = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
    });
    EXPECT_EQ(Book.count(u"<Worksheet "), 3);
    EXPECT_TRUE(Book.contains(u"<Worksheet ss:Name=\"UnnamedPage_1\">")) << Book.left(4000).toStdString();
    EXPECT_TRUE(Book.contains(u"<Worksheet ss:Name=\"UnnamedPage_2\">"));
    // A row break counts the rows of its own worksheet: the second sheet breaks after its 100th row,
    // not at the workbook's row 199, which that sheet does not have.
    EXPECT_EQ(Book.count(u"<Row>99</Row>"), 2);
    EXPECT_FALSE(Book.contains(u"<Row>199</Row>"));
    // The creation time as the date-time the format's readers take, whatever the locale's dates.
    EXPECT_TRUE(Book.contains(u"<Created>2024-03-05T14:07:09Z</Created>"));
}

// Worksheets split where the report's pages change their name (or, by print on parent, unless the page
// prints on the one before), whether the rows between pages stay or go (the dialog's "Continuous"):
// each page's rows land on its own sheet.
TEST(XMLExport, WorksheetsSplitWhereThePagesChange) {
    const struct {
        TvekSplitToSheet Split;
        bool EmptyLines;
        const char* Pages;  // one letter a page: its name; lower case prints on the page before
        const char* Sheets; // the texts of each sheet, sheets separated by "|"
    } Cases[] = {
        {ssRPages, true, "AABB", "A: 1a 1b 2a 2b|B: 3a 3b 4a 4b"},
        {ssRPages, false, "AABB", "A: 1a 1b 2a 2b|B: 3a 3b 4a 4b"},
        {ssRPages, false, "ABC", "A: 1a 1b|B: 2a 2b|C: 3a 3b"},
        {ssPrintOnPrev, true, "AbC", "A: 1a 1b 2a 2b|C: 3a 3b"},
        {ssPrintOnPrev, false, "AbC", "A: 1a 1b 2a 2b|C: 3a 3b"},
        {ssNotSplit, false, "ABC", "A: 1a 1b 2a 2b 3a 3b"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.Pages << " " << C.EmptyLines << " " << C.Sheets);
        TMemoryStream Out;
        const std::unique_ptr<TvekXMLExport> Filter = StreamFilter(Out);
        Filter->Split = C.Split;
        Filter->EmptyLines = C.EmptyLines;
        ASSERT_TRUE(Filter->Start());
        std::vector<std::unique_ptr<TvekReportPage>> Pages;
        std::vector<std::unique_ptr<TvekMemoView>> Views;
        const QString Names = QLatin1String(C.Pages);
        for (int I = 0; I < Names.size(); ++I) {
            Pages.push_back(std::make_unique<TvekReportPage>(nullptr));
            TvekReportPage* P = Pages.back().get();
            P->SetName(Names.at(I).toUpper());
            P->FPrintOnPreviousPage = Names.at(I).isLower();
            Filter->StartPage(P, I);
            // Two texts a page with a gap between them, which a continuous workbook leaves out.
            for (int R = 0; R < 2; ++R) {
                Views.push_back(std::make_unique<TvekMemoView>(P));
                TvekMemoView* M = Views.back().get();
                M->SetBounds(0, 30 * R, 50, 20);
                M->Memo()->SetText(QString::number(I + 1) + QChar(u'a' + R));
                Filter->ExportObject(M);
            }
            Filter->FinishPage(P, I);
        }
        Filter->Finish();
        QStringList Sheets;
        static const QRegularExpression Item(
            QStringLiteral("<Worksheet ss:Name=\"([^\"]*)\">|<Data ss:Type=\"String\">([^<]*)</Data>"));
        for (auto It = Item.globalMatch(QString::fromUtf8(Out.Bytes())); It.hasNext();) {
            const QRegularExpressionMatch M = It.next();
            if (M.capturedLength(1) > 0)
                Sheets << M.captured(1) + u':';
            else if (!Sheets.isEmpty())
                Sheets.last() += u' ' + M.captured(2);
        }
        EXPECT_EQ(Sheets.join(u'|'), QLatin1String(C.Sheets));
    }
}

// The dialog's "Split To Sheet" group: the radio shown for the filter's settings, what a click or the
// rows field sets, and a rows field left empty refused on OK.
TEST(XMLExport, DialogSplitToSheetGroup) {
    vekRegisterExportLibrary();
    const struct {
        TvekSplitToSheet Split;
        int Rows;
        const char* Shown; // the radio ticked when the dialog opens
        const char* Field; // the rows field's text then
        const char* Click; // the radio clicked, or none
        const char* Type;  // keys typed into the rows field, or none
        TvekSplitToSheet WantSplit;
        int WantRows;
    } Cases[] = {
        {ssNotSplit, 0, "Don't split", "", "Use report pages", nullptr, ssRPages, 0},
        {ssRPages, 0, "Use report pages", "", "Use print on parent", nullptr, ssPrintOnPrev, 0},
        {ssPrintOnPrev, 0, "Use print on parent", "", "Don't split", nullptr, ssNotSplit, 0},
        // A rows count chooses its radio; typing selects it, and only digits go in.
        {ssRowsCount, 100, "Rows count:", "100", nullptr, nullptr, ssRowsCount, 100},
        {ssNotSplit, 0, "Don't split", "", nullptr, "2x5-0", ssRowsCount, 250},
        // Another choice keeps the rows count the field holds.
        {ssRowsCount, 100, "Rows count:", "100", "Use report pages", nullptr, ssRPages, 100},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Shown);
        std::unique_ptr<TvekXMLExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekXMLExport>());
        Filter->SetRowsCount(C.Rows);
        Filter->Split = C.Split;
        auto Dialogs = std::make_unique<TRecordingDialogs>();
        Dialogs->FileName = QStringLiteral("chosen.xls");
        const TDialogServiceOverride Override(std::move(Dialogs));
        QString Caption, Shown, Field;
        QTimer::singleShot(0, [&] {
            for (QWidget* W : QApplication::topLevelWidgets())
                if (auto* D = qobject_cast<QDialog*>(W); D != nullptr && D->isVisible()) {
                    QGroupBox* Group = nullptr;
                    for (QGroupBox* G : D->findChildren<QGroupBox*>())
                        if (G->title() == u"Split To Sheet") Group = G;
                    if (Group == nullptr) {
                        D->reject();
                        return;
                    }
                    Caption = Group->title();
                    for (QRadioButton* R : Group->findChildren<QRadioButton*>())
                        if (R->isChecked()) Shown = R->text();
                    for (QRadioButton* R : Group->findChildren<QRadioButton*>())
                        if (C.Click != nullptr && R->text() == QLatin1String(C.Click)) R->click();
                    QLineEdit* Rows = Group->findChild<QLineEdit*>();
                    Field = Rows->text();
                    if (C.Type != nullptr) QTest::keyClicks(Rows, QLatin1String(C.Type));
                    D->accept();
                }
        });
        ASSERT_EQ(Filter->ShowModal(), mrOk);
        EXPECT_EQ(Caption, u"Split To Sheet");
        EXPECT_EQ(Shown, QLatin1String(C.Shown));
        EXPECT_EQ(Field, QLatin1String(C.Field));
        EXPECT_EQ(Filter->Split, C.WantSplit);
        EXPECT_EQ(Filter->RowsCount(), C.WantRows);
    }
    // "Rows count:" with nothing in its field is no integer. The page-numbers field takes only what a
    // page range is written with, and the open box names the program.
    std::unique_ptr<TvekXMLExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekXMLExport>());
    const TDialogServiceOverride Override(std::make_unique<TRecordingDialogs>());
    QString Typed;
    QStringList Boxes;
    QTimer::singleShot(0, [&] {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* D = qobject_cast<QDialog*>(W); D != nullptr && D->isVisible()) {
                for (QGroupBox* G : D->findChildren<QGroupBox*>())
                    if (G->title() == u"Page range") {
                        QTest::keyClicks(G->findChild<QLineEdit*>(), QStringLiteral("1a,3-5x;"));
                        Typed = G->findChild<QLineEdit*>()->text();
                    }
                for (QCheckBox* Box : D->findChildren<QCheckBox*>()) Boxes << Box->text();
                for (QRadioButton* R : D->findChildren<QRadioButton*>())
                    if (R->text() == u"Rows count:") R->click();
                D->accept();
            }
    });
    EXPECT_THROW(Filter->ShowModal(), EConvertError);
    EXPECT_EQ(Typed, u"1,3-5");
    EXPECT_EQ(Boxes,
              (QStringList{"WYSIWYG", "Continuous", "Page breaks", "Background", "Open Excel after export"}));
}

TEST(XMLExport, ReportThroughTheCommandIsWellFormed) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("rows.xls"));
    const vek_test::TVekoraRun R = vek_test::RunVekora(
        {"export", QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3"), "--format", "xls", "-o", Out});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    QProcess Lint;
    Lint.start(QStringLiteral("xmllint"), {"--noout", Out});
    ASSERT_TRUE(Lint.waitForFinished(60000));
    EXPECT_EQ(Lint.exitCode(), 0) << Lint.readAllStandardError().toStdString();
    QFile File(Out);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QString Book = QString::fromUtf8(File.readAll());
    for (int Row = 1; Row <= 12; ++Row)
        EXPECT_TRUE(Book.contains(QStringLiteral(">Row %1<").arg(Row))) << Row;
    EXPECT_EQ(Book.count(u"<RowBreak>"), 3); // between the four pages
}

TEST(XMLExport, LibreOfficeReadsTheReportsValues) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("rows.xls"));
    const vek_test::TVekoraRun R = vek_test::RunVekora(
        {"export", QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3"), "--format", "xls", "-o", Out});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    const QString Csv = vek_test::OfficeConvert(Out, QStringLiteral("csv"), QStringLiteral("csv"));
    // One line per row that holds a value; the report's rows each have their own cell.
    QStringList Values;
    for (const QString& Line : Csv.split(u'\n'))
        for (const QString& Field : Line.split(u','))
            if (!Field.trimmed().isEmpty()) Values << Field.trimmed();
    for (int Row = 1; Row <= 12; ++Row)
        EXPECT_TRUE(Values.contains(QStringLiteral("Row %1").arg(Row))) << Row << "\n" << Csv.toStdString();
}
