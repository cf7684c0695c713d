// The Excel XML export: cells, merges, numbers, escaping, styles and worksheets; the workbook of a
// report is well-formed XML by xmllint and LibreOffice reads its values.

#include "core/objects/vekMemoView.h"
#include "export/vekExportLibrary.h"
#include "export/vekExportXML.h"
#include "rtl/Streams.h"
#include "tests/support/OfficeConvert.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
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

QString ExportWorkbook(const std::vector<TXmlCell>& Cells,
                       const std::function<void(TvekXMLExport&)>& Setup = {}) {
    vekRegisterExportLibrary();
    std::unique_ptr<TvekXMLExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekXMLExport>());
    TMemoryStream Out;
    Filter->Stream = &Out;
    Filter->ShowProgress = false;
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
    } Formats[] = {{"%2.2f", "0.00"},      {"%g", "0.##"},     {"%2.2m", "#,##0.00"},
                   {"%2.3n", "#,##0.000"}, {"%d", "#,##0.00"}, {"", ""}};
    for (const auto& F : Formats)
        EXPECT_EQ(vekXMLExportConvertFormat(QString::fromLatin1(F.Format)), QString::fromLatin1(F.Excel))
            << F.Format;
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

TEST(XMLExport, RowsCountSplitsIntoWorksheets) {
    std::vector<TXmlCell> Cells;
    for (int I = 0; I < 250; ++I) Cells.push_back({QString::number(I), 0, I * 20.0, 100, 20});
    const QString Book = ExportWorkbook(Cells, [](TvekXMLExport& F) { F.SetRowsCount(100); });
    EXPECT_EQ(Book.count(u"<Worksheet "), 3);
    EXPECT_TRUE(Book.contains(u"<Worksheet ss:Name=\"UnnamedPage_1\">")) << Book.left(4000).toStdString();
    EXPECT_TRUE(Book.contains(u"<Worksheet ss:Name=\"UnnamedPage_2\">"));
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
