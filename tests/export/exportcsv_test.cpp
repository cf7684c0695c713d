// The CSV export: fields, quoting, spanning objects and line ends, and a whole report through the
// command, read back with Python's csv module.

#include "core/objects/vekMemoView.h"
#include "export/vekExportCSV.h"
#include "export/vekExportLibrary.h"
#include "rtl/Streams.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vekora;

namespace {

// One text object to place on the page. Objects that share an edge, where one's Left + Width
// equals the next one's Left, become neighbouring columns, and the tests choose their numbers for
// that.
struct TCell {
    QString Text;
    double Left, Top, Width, Height;
};

// Exports one page of text objects into memory.
QByteArray ExportCells(const std::vector<TCell>& Cells,
                       const std::function<void(TvekCSVExport&)>& Setup = {}) {
    vekRegisterExportLibrary();
    std::unique_ptr<TvekCSVExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekCSVExport>());
    TMemoryStream Out;
    Filter->Stream = &Out;
    // Set here so that the expected bytes do not hang on the filter's own default. Setup runs
    // after it and can still replace or clear it.
    Filter->Separator = QStringLiteral(";");
    if (Setup) Setup(*Filter);
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns the bytes.
    EXPECT_TRUE(Filter->Start());
    Filter->StartPage(nullptr, 0);
    // The views live until the function returns, past Finish, so whatever the filter still refers
    // to when it writes the rows exists.
    std::vector<std::unique_ptr<TvekMemoView>> Views;
    for (const TCell& C : Cells) {
        Views.push_back(std::make_unique<TvekMemoView>(nullptr));
        Views.back()->SetBounds(C.Left, C.Top, C.Width, C.Height);
        // Without wrapping, the width of an object cannot add line breaks to its text.
        Views.back()->SetWordWrap(false);
        Views.back()->Memo()->SetText(C.Text);
        Filter->ExportObject(Views.back().get());
    }
    Filter->FinishPage(nullptr, 0);
    Filter->Finish();
    return Out.Bytes();
}

} // namespace

TEST(CSVExport, FieldsAreQuotedWhenTheyMustBe) {
    // Each expectation covers the whole output, so it also shows that no byte order mark stands
    // before the first field and that accented letters are written as UTF-8.
    const struct {
        QString Text;
        const char* Field;
    } Cases[] = {
        {"abc", "abc"},
        {"d;e", "\"d;e\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"", ""},
        {"\u00e9t\u00e9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto& Case : Cases) {
        // The second object starts at 200, where the first ends, so a separator has to follow the
        // field under test. For the empty text the line is ";z": an object without text still
        // keeps its column.
        const QByteArray Line = ExportCells({{Case.Text, 0, 0, 200, 20}, {"z", 200, 0, 50, 20}});
        EXPECT_EQ(Line, QByteArray(Case.Field) + ";z\r\n") << Case.Text.toStdString();
    }
}

TEST(CSVExport, LineBreaksInsideATextDependOnNoSysSymbols) {
    // With the filter's default the break is dropped and nothing takes its place. With
    // NoSysSymbols off, the single line feed comes out as CR LF, and the field is quoted because
    // it now holds a line break.
    EXPECT_EQ(ExportCells({{"one\ntwo", 0, 0, 200, 40}}), QByteArray("onetwo\r\n"));
    const QByteArray Kept =
        ExportCells({{"one\ntwo", 0, 0, 200, 40}}, [](TvekCSVExport& F) { F.NoSysSymbols = false; });
    EXPECT_EQ(Kept, QByteArray("\"one\r\ntwo\"\r\n"));
    const QByteArray Forced =
        ExportCells({{"x", 0, 0, 200, 20}}, [](TvekCSVExport& F) { F.ForcedQuotes = true; });
    EXPECT_EQ(Forced, QByteArray("\"x\"\r\n"));
}

TEST(CSVExport, SpanningObjectsAndEmptyRows) {
    // "wide" spans the three columns that the three objects below make; the gap between the rows holds
    // no object and gives no line.
    const std::vector<TCell> Cells{
        {"wide", 0, 0, 300, 20}, {"a", 0, 50, 100, 20}, {"b", 100, 50, 100, 20}, {"c", 200, 50, 100, 20}};
    // The left and right edges 0, 100, 200 and 300 make three columns. "wide" fills the first
    // field and leaves the other two empty, so its line has as many separators as "a;b;c".
    EXPECT_EQ(ExportCells(Cells), QByteArray("wide;;\r\na;b;c\r\n"));
    // Without a separator the fields end with the list separator, and the further cells of a spanning
    // object write nothing.
    EXPECT_EQ(ExportCells(Cells, [](TvekCSVExport& F) { F.Separator.clear(); }),
              QByteArray("wide\r\na,b,c\r\n"));
    // A separator of several bytes is replaced whole by the line end.
    EXPECT_EQ(ExportCells(Cells, [](TvekCSVExport& F) { F.Separator = QStringLiteral("\u00a7"); }),
              QByteArray("wide\xc2\xa7\xc2\xa7\r\na\xc2\xa7"
                         "b\xc2\xa7"
                         "c\r\n"));
}

TEST(CSVExport, NothingToWriteToIsNoStart) {
    vekRegisterExportLibrary();
    std::unique_ptr<TvekCSVExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekCSVExport>());
    // With neither a stream nor a file name, Start reports false instead of throwing, and the same
    // filter can be started again below.
    EXPECT_FALSE(Filter->Start());
    // A file that cannot be written is an error naming it, which the export driver reports.
    Filter->FileName = QStringLiteral("/no/such/folder/out.csv");
    try {
        Filter->Start();
        ADD_FAILURE() << "started";
    } catch (const EFOpenError& E) {
        EXPECT_EQ(E.Message(), u"Cannot create file \"/no/such/folder/out.csv\". No such file or directory");
    }
    // The extension carries its dot. FilterDesc is the label and mask a file dialog takes, and
    // FilterDescription is its label alone, the text that "export --list" prints beside "csv".
    EXPECT_EQ(Filter->DefaultExt, u".csv");
    EXPECT_EQ(Filter->FilterDesc, u"CSV file (*.csv)|*.csv");
    EXPECT_EQ(Filter->FilterDescription(), u"CSV file");
}

TEST(CSVExport, ReportThroughTheCommandReadsBackWithAStandardReader) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("rows.csv"));
    const vek_test::TVekoraRun R = vek_test::RunVekora(
        {"export", QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3"), "--format", "csv", "-o", Out});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_TRUE(R.Out.contains(Out));
    QProcess Python;
    // The path goes in as an argument, so it needs no quoting inside the script. newline='' hands
    // the line ends to the csv module untouched, which it needs to tell a break inside quotes from
    // the end of a row.
    Python.start(QStringLiteral("python3"),
                 {"-c",
                  "import csv,sys\n"
                  "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                  "print('|'.join(','.join(r) for r in rows))",
                  Out});
    // False as well when python3 could not be started, so the exit code is looked at only after a
    // real run.
    ASSERT_TRUE(Python.waitForFinished(60000));
    ASSERT_EQ(Python.exitCode(), 0) << Python.readAllStandardError().toStdString();
    const QString Rows = QString::fromUtf8(Python.readAllStandardOutput()).trimmed();
    for (int Row = 1; Row <= 12; ++Row) EXPECT_TRUE(Rows.contains(QStringLiteral("Row %1").arg(Row))) << Row;
    EXPECT_TRUE(Rows.contains(QStringLiteral("Page 4 of 4"))) << Rows.toStdString();

    const vek_test::TVekoraRun Listed = vek_test::RunVekora({"export", "--list"});
    EXPECT_TRUE(Listed.Out.contains(QStringLiteral("csv\tCSV file"))) << Listed.Out.toStdString();
    // The report has four pages, so a range that starts at 9 selects none: the command ends with
    // code 2 and leaves no file behind.
    const vek_test::TVekoraRun BadRange =
        vek_test::RunVekora({"export", QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3"), "--format",
                             "csv", "--pages", "9-", "-o", Dir.filePath(QStringLiteral("none.csv"))});
    EXPECT_EQ(BadRange.Code, 2) << BadRange.Err.toStdString();
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("none.csv"))));
}

// Markers drawn over a cross-tab's amounts cut the amounts' cells; each amount still stands under its
// region's heading, on its salesperson's line, as a spreadsheet program or Python's reader sees it.
TEST(CSVExport, AmountsCutByMarkersStayUnderTheirHeadings) {
    QTemporaryDir Dir;
    const QString Demo = QDir::cleanPath(QStringLiteral(VEKORA_TEST_DATA "/../../demo"));
    const QString Out = Dir.filePath(QStringLiteral("s64.csv"));
    const vek_test::TVekoraRun R =
        vek_test::RunVekora({"export", Demo + "/samples/64.vk3", "--data", Demo + "/Data", "--format", "csv",
                             "--pages", "1", "-o", Out});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    QProcess Python;
    // The script takes the column numbers of the five headings from the row holding "East", then
    // collects in every row the columns whose field looks like 1,234.50. A row is "ok" only if
    // both lists are equal, so an amount that is shifted, doubled or absent prints both lists.
    Python.start(QStringLiteral("python3"),
                 {"-c",
                  "import csv,re,sys\n"
                  "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                  "head = next(r for r in rows if 'East' in r)\n"
                  "cols = [head.index(n) for n in ('East', 'North', 'South', 'West', 'Grand Total')]\n"
                  "amount = re.compile(r'^\\d[\\d,]*\\.\\d\\d$')\n"
                  "for r in rows:\n"
                  "    found = [c for c, f in enumerate(r) if amount.match(f)]\n"
                  "    if found:\n"
                  "        print(r[0] + ':' + ('ok' if found == cols else ' '.join(map(str, found))\n"
                  "              + ' against ' + ' '.join(map(str, cols))))\n",
                  Out});
    ASSERT_TRUE(Python.waitForFinished(60000));
    ASSERT_EQ(Python.exitCode(), 0) << Python.readAllStandardError().toStdString();
    // The complete output is compared, so a row of amounts that is lost, added or out of order
    // fails too.
    EXPECT_EQ(QString::fromUtf8(Python.readAllStandardOutput()).trimmed().toStdString(),
              "Anna Berg:ok\nCarlos Ruiz:ok\nMei Lin:ok\nOlga Ivanova:ok\nTom Harris:ok\nGrand Total:ok");
}
