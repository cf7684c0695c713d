// `vekora export --option NAME=VALUE`: every kind of option of every filter as the command takes it,
// the mistakes it refuses before anything is written, `--list FORMAT`, and what the options do to the
// files, proved with qpdf, poppler and the files' own contents.

#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace exportoptions_test {

using vek_test::RunVekora;
using vek_test::TVekoraRun;

// VEKORA_TEST_DATA has to be a macro that expands to a string literal, since it is joined to the
// literal after it at compile time. The demo paths below climb out of the test data folder with
// "/../../".
const QString Rows = QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3");
const QString Sample2 = QStringLiteral(VEKORA_TEST_DATA "/../../demo/samples/2.vk3");
const QString DemoData = QStringLiteral(VEKORA_TEST_DATA "/../../demo/Data");

// Code stays -1 when the tool could not be started, ran out of time or crashed, so an expected
// exit code of 0 cannot be met by accident.
struct TTool {
    int Code = -1;
    QString Out;
};

// Runs an outside program to its end and gathers what it wrote. The wait is limited to 120000 ms,
// two minutes, and fails at once if the program cannot be started; leaving early then destroys the
// QProcess, which kills a process still running.
TTool RunTool(const QString& Program, const QStringList& Args) {
    QProcess P;
    P.start(Program, Args);
    TTool R;
    if (!P.waitForFinished(120000)) return R;
    R.Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    // Standard error follows the whole of standard output here, so the order in which the tool
    // mixed the two is lost. Callers that parse the text count on the output coming first.
    R.Out = QString::fromUtf8(P.readAllStandardOutput() + P.readAllStandardError());
    return R;
}

// A file that cannot be opened gives the same empty result as an empty file, so a check that some
// text is present fails in both cases.
QByteArray ReadAll(const QString& File) {
    QFile F(File);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves just this helper and is
// recorded against the test, whose body goes on. The bytes are flushed when F is destroyed, so the
// file is complete on return.
void WriteAll(const QString& File, const QByteArray& Bytes) {
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Bytes);
}

// Googletest builds a new fixture object for each test, so every test starts with an empty folder
// of its own, and what it leaves there is removed with the object.
class ExportOptions : public testing::Test {
protected:
    QString Path(const QString& Name) const { return Dir.filePath(Name); }
    // Sorted by name and without subfolders, so a test can compare the whole result with a fixed
    // list and catch a surplus file as well as a missing one.
    QStringList Files() const { return QDir(Dir.path()).entryList(QDir::Files, QDir::Name); }
    // Out is a name inside the temporary folder, not a full path. More comes last, after the
    // source, format and output arguments.
    TVekoraRun Export(const QString& Source, const QString& Format, const QString& Out,
                      const QStringList& More = {}) {
        return RunVekora(QStringList{"export", Source, "--format", Format, "-o", Path(Out)} + More);
    }
    // Passes the demo data folder along with the sample; further arguments follow it.
    TVekoraRun ExportSample2(const QString& Format, const QString& Out, const QStringList& More = {}) {
        return Export(Sample2, Format, Out, QStringList{"--data", DemoData} + More);
    }
    QTemporaryDir Dir;
};

// One good value of each kind for each filter: the export runs and writes its file.
TEST_F(ExportOptions, EveryKindOfOptionIsTakenByEachFilter) {
    // The values cover the accepted spellings: a Boolean as True, true, 1 or 0, an enumeration by
    // name or by number, and a set by names in brackets, by number or empty. "Author=" shows that
    // a string may be empty.
    const struct {
        const char* Format;
        QStringList Options;
    } Cases[] = {
        {"pdf",
         {"Compressed=False", "EmbeddedFonts=true", "Quality=50", "Title=Rows, quoted \"here\"",
          "ProtectionFlags=[ePrint,eCopy]", "OwnerPassword=o", "FitWindow=1"}},
        {"pdf", {"ProtectionFlags=3", "ProtectionFlags=[]", "Author="}},
        {"xls", {"Split=ssRPages", "RowsCount=5", "ExportStyles=False", "SuppressPageHeadersFooters=True"}},
        {"xls", {"Split=1", "Creator=Someone"}},
        {"rtf", {"HeaderFooterMode=hfNone", "PictureType=gpJPG", "AutoSize=True"}},
        {"csv", {"Separator=;", "ForcedQuotes=True", "NoSysSymbols=False"}},
        {"txt", {"Frames=True", "PageBreaks=False", "DeleteEmptyColumns=0"}},
        {"html", {"PictureType=gpBMP", "URLTarget=_blank", "Centered=True"}},
        {"ods", {"SingleSheet=True", "Language=de"}},
        {"odt", {"Wysiwyg=False", "Background=False"}},
        {"png", {"Resolution=48", "CropImages=True", "SeparateFiles=False"}},
        {"jpeg", {"JPEGQuality=50", "Monochrome=True"}},
        {"tif", {"MultiImage=True", "ExportNotPrintable=True"}},
    };
    int N = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Format) + " " + C.Options.join(' ').toStdString());
        QStringList Args;
        // One --option flag goes before each NAME=VALUE pair, so the first case passes seven
        // flags.
        for (const QString& Option : C.Options) Args << "--option" << Option;
        // The running number keeps apart two cases of one format: the PDF cases write to case1.pdf
        // and case2.pdf.
        const QString Out = QStringLiteral("case%1.%2").arg(++N).arg(QLatin1String(C.Format));
        const TVekoraRun R = Export(Rows, QString::fromLatin1(C.Format), Out, Args);
        EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
        EXPECT_FALSE(R.Out.trimmed().isEmpty());
        // The command prints the path of each file it wrote, one a line. Those paths are used
        // rather than Out, because the picture filters put a page number into the name.
        for (const QString& File : R.Out.split(u'\n', Qt::SkipEmptyParts))
            EXPECT_GT(QFileInfo(File).size(), 0) << File.toStdString();
    }
}

// A wrong name, a value of another kind, one out of range or an option that steers a desktop: exit 2,
// the option and what it takes named, the report not even built, nothing written.
TEST_F(ExportOptions, MistakesAreUsageErrorsNamingTheOptionAndWhatItTakes) {
    // Says holds fragments that must all appear in the error text. ProtectionFlags=16 is refused
    // because four flags fill the bits 1, 2, 4 and 8, at most 15 together; Split=4 because four
    // names are numbered 0 to 3.
    const struct {
        const char* Format;
        QString Option;
        QStringList Says;
    } Cases[] = {
        {"pdf", "Nope=1", {"--option Nope=1", "no option 'Nope'", "--list pdf"}},
        {"pdf", "Compressed=maybe", {"Compressed", "Boolean (True or False)", "'maybe'"}},
        {"pdf", "Compressed=2", {"Compressed", "Boolean"}},
        {"pdf", "Quality=abc", {"Quality", "Integer from 0 to 100"}},
        {"pdf", "Quality=101", {"Quality", "Integer from 0 to 100"}},
        {"pdf",
         "ProtectionFlags=[ePrint,eFly]",
         {"ProtectionFlags", "set of ePrint, eModify, eCopy, eAnnot"}},
        {"pdf", "ProtectionFlags=16", {"ProtectionFlags", "set of"}},
        {"xls", "Split=ssSometimes", {"Split", "one of ssNotSplit, ssRPages, ssPrintOnPrev, ssRowsCount"}},
        {"xls", "Split=4", {"Split", "one of"}},
        {"xls", "RowsCount=99999999999", {"RowsCount", "Integer"}},
        {"png", "Resolution=0", {"Resolution", "Integer from 1"}},
        {"png", "Resolution=3.5", {"Resolution", "Integer from 1"}},
        {"csv", "JPEGQuality=5", {"no option 'JPEGQuality'"}},
        {"pdf", "OpenAfterExport=True", {"OpenAfterExport is not set here", "desktop"}},
        {"xls", "OpenExcelAfterExport=True", {"OpenExcelAfterExport is not set here", "desktop"}},
        {"csv", "OverwritePrompt=True", {"OverwritePrompt is not set here", "dialog"}},
        {"pdf", "ShowDialog=True", {"ShowDialog is not set here"}},
        {"pdf", "FileName=x.pdf", {"FileName is not set here", "-o"}},
        {"pdf", "OnBeginExport=x", {"no option 'OnBeginExport'"}},
        {"pdf", "Compressed", {"--option wants NAME=VALUE"}},
        {"pdf", "=True", {"--option wants NAME=VALUE"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Format) + " " + C.Option.toStdString());
        // A template that would take long to build and write shows the options are checked first.
        const TVekoraRun R = Export(Sample2, QString::fromLatin1(C.Format), "out", {"--option", C.Option});
        // Exit code 2 stands for a mistake in the arguments, as against 1 for an export that
        // failed while running.
        EXPECT_EQ(R.Code, 2) << R.Err.toStdString();
        EXPECT_TRUE(R.Out.isEmpty()) << R.Out.toStdString();
        // The fragments are looked for one by one, so their order and the words between them are
        // free to change.
        for (const QString& Says : C.Says) EXPECT_TRUE(R.Err.contains(Says)) << R.Err.toStdString();
        EXPECT_TRUE(R.Err.contains("Usage: vekora export")) << R.Err.toStdString();
    }
    // All the cases share one folder, so a single look after the loop covers them all, whatever
    // name a file might have been given.
    EXPECT_TRUE(Files().isEmpty()) << Files().join(' ').toStdString();
}

// Parses the PDF filter's list into a map to check single options, then looks for whole lines in
// the lists of other filters.
TEST_F(ExportOptions, ListOfAFilterGivesEachOptionWithKindAndDefault) {
    const TVekoraRun R = RunVekora({"export", "--list", "pdf"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    QMap<QString, QStringList> Options;
    for (const QString& Line : R.Out.split(u'\n', Qt::SkipEmptyParts)) {
        // Lines that begin with # carry remarks, not options, and would break the field count
        // below.
        if (Line.startsWith(u'#')) continue;
        const QStringList Fields = Line.split(u'\t');
        // An option line has its name, kind and default, parted by tabs, and may have a note as a
        // fourth field. Empty fields are kept by the split, so they count too.
        ASSERT_TRUE(Fields.size() == 3 || Fields.size() == 4) << Line.toStdString();
        // The name becomes the key and the rest moves down by one: kind at 0, default at 1, note
        // at 2.
        Options.insert(Fields[0], Fields.mid(1));
    }
    // value() gives an empty list for a name that is missing, so a lost option shows as a failed
    // comparison. An empty default is printed as two single quotes, while other strings such as
    // Author's are printed bare.
    EXPECT_EQ(Options.value("UserPassword"), QStringList({"string", "''"}));
    EXPECT_EQ(Options.value("OwnerPassword"), QStringList({"string", "''"}));
    EXPECT_EQ(Options.value("Compressed"), QStringList({"Boolean (True or False)", "True"}));
    EXPECT_EQ(Options.value("EmbeddedFonts"), QStringList({"Boolean (True or False)", "True"}));
    EXPECT_EQ(Options.value("Author"), QStringList({"string", "Vekora"}));
    EXPECT_EQ(Options.value("ProtectionFlags"),
              QStringList({"TvekPDFEncBits: set of ePrint, eModify, eCopy, eAnnot",
                           "[ePrint,eModify,eCopy,eAnnot]"}));
    // Has to be an assertion that stops the test, because the next line reads element 2, which
    // exists only if the note was printed.
    ASSERT_EQ(Options.value("OpenAfterExport").size(), 3);
    EXPECT_TRUE(Options.value("OpenAfterExport")[2].startsWith("not from the command line: "));
    // Event handlers are left out of the list altogether, which agrees with the "no option" error
    // that setting one gives; OpenAfterExport is listed, but with a note.
    EXPECT_FALSE(Options.contains("OnBeginExport"));

    // The picture filters' dialog fields, the spreadsheet's enumeration; a usual name finds the filter.
    const TVekoraRun Png = RunVekora({"export", "--list", "png"});
    // The line breaks at both ends pin the whole line: a longer name ending in Resolution would
    // not match, nor would a line with a note after the default.
    EXPECT_TRUE(Png.Out.contains("\nResolution\tInteger from 1\t96\n")) << Png.Out.toStdString();
    EXPECT_TRUE(Png.Out.contains("\nSeparateFiles\tBoolean (True or False)\tTrue\n"))
        << Png.Out.toStdString();
    const TVekoraRun Xls = RunVekora({"export", "--list", "xls"});
    EXPECT_TRUE(Xls.Out.contains("Excel 2003 XML")) << Xls.Out.toStdString();
    EXPECT_TRUE(Xls.Out.contains("\nSplit\tTvekSplitToSheet: one of ssNotSplit, ssRPages, ssPrintOnPrev, "
                                 "ssRowsCount\tssNotSplit\n"))
        << Xls.Out.toStdString();
    // The list is asked for under "jpg", while the filter's own name for its files is "jpeg".
    const TVekoraRun Jpg = RunVekora({"export", "--list", "jpg"});
    EXPECT_TRUE(Jpg.Out.contains("\nJPEGQuality\tInteger from 0 to 100\t90\n")) << Jpg.Out.toStdString();

    const TVekoraRun None = RunVekora({"export", "--list", "doc"});
    // An unknown format counts as a usage error, and the message repeats the name that was given.
    EXPECT_EQ(None.Code, 2);
    EXPECT_TRUE(None.Err.contains("no export filter is named 'doc'")) << None.Err.toStdString();
}

TEST_F(ExportOptions, UsualNamesOfTheFormatsChooseTheirFilters) {
    // The extension written for a picture is the filter's own, not the one asked for: a.jpg
    // becomes a.1.jpeg. HTML keeps the name as given, d.htm, with no page number.
    const struct {
        const char* Name;
        const char* Written;
    } Cases[] = {
        {"jpg", "a.1.jpeg"}, {"tiff", "b.1.tif"}, {"tif", "c.1.tif"}, {"htm", "d.htm"}, {"JPEG", "e.1.jpeg"}};
    // One letter for each case, taken in the order of the table; a new case needs a new letter
    // here, or the index runs past the end.
    const QStringList Letters{"a", "b", "c", "d", "e"};
    int I = 0;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The output name is put in lower case, but the format is passed on as written, so "JPEG"
        // shows that case does not matter in choosing the filter.
        const QString Out = Letters[I++] + QStringLiteral(".") + QString::fromLatin1(C.Name).toLower();
        const TVekoraRun R = Export(Rows, QString::fromLatin1(C.Name), Out, {"--pages", "1"});
        EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(Path(QString::fromLatin1(C.Written))))
            << Files().join(' ').toStdString();
    }
}

// Pages 2 and 3 drawn by `render` and exported as pictures get the same names, from the page numbers.
TEST_F(ExportOptions, RenderAndPictureExportNameTheirFilesByPageNumber) {
    TVekoraRun R = RunVekora({"render", Rows, "--pages", "2-3", "-o", Path("r.png")});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    R = Export(Rows, "png", "e.png", {"--pages", "2-3"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    // The paths are printed in page order, and the numbers are those of the report's pages: the
    // first file is e.2.png, not e.1.png.
    EXPECT_EQ(R.Out.split(u'\n', Qt::SkipEmptyParts), QStringList({Path("e.2.png"), Path("e.3.png")}));
    EXPECT_EQ(Files(), QStringList({"e.2.png", "e.3.png", "r.2.png", "r.3.png"}));
    // Neither command is given a resolution, so equal sizes show that both draw at the same
    // default.
    EXPECT_EQ(QImage(Path("e.2.png")).size(), QImage(Path("r.2.png")).size());
    // One picture for the range with SeparateFiles off.
    R = Export(Rows, "png", "one.png", {"--pages", "2-3", "--option", "SeparateFiles=False"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    // A single picture for several pages keeps the name given with -o, with no number put in.
    EXPECT_TRUE(QFileInfo::exists(Path("one.png")));
}

TEST_F(ExportOptions, PngAtThreeHundredDotsPerInch) {
    // Pixels are millimetres / 25.4 * 300: 100 mm gives 1181.1 and 60 mm gives 708.7, rounded to
    // 1181 and 709.
    const TVekoraRun R = Export(Rows, "png", "hi.png", {"--pages", "1", "--option", "Resolution=300"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    // 100 x 60 mm: 378 x 227 pixels at 96 dots per inch.
    EXPECT_EQ(QImage(Path("hi.1.png")).size(), QSize(1181, 709));
}

TEST_F(ExportOptions, PdfPasswordsFontsAndCompressionReachTheFile) {
    TVekoraRun R =
        ExportSample2("pdf", "p.pdf", {"--option", "UserPassword=u", "--option", "OwnerPassword=o"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    // 0: the file needs a password to open.
    EXPECT_EQ(RunTool("qpdf", {"--requires-password", Path("p.pdf")}).Code, 0);
    // Opening with the user password and then with a wrong one shows that the password given as an
    // option is the one in the file, not merely that the file is encrypted.
    const TTool Check = RunTool("qpdf", {"--password=u", "--check", Path("p.pdf")});
    EXPECT_EQ(Check.Code, 0) << Check.Out.toStdString();
    EXPECT_NE(RunTool("qpdf", {"--password=wrong", "--check", Path("p.pdf")}).Code, 0);

    R = ExportSample2("pdf", "embedded.pdf", {"--option", "EmbeddedFonts=True"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    // The same report as above with both options off, so the two files can be compared for fonts
    // and for compression.
    R = ExportSample2("pdf", "plain.pdf",
                      {"--option", "EmbeddedFonts=False", "--option", "Compressed=False"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    // pdffonts: the "emb" column of each font.
    const auto Embedded = [&](const QString& File) {
        QStringList Flags;
        // pdffonts prints two heading lines, the column names and a row of dashes, which mid(2)
        // skips. With no output the list is empty and so is the result.
        const QStringList Lines = RunTool("pdffonts", {Path(File)}).Out.split(u'\n', Qt::SkipEmptyParts);
        for (const QString& Line : Lines.mid(2)) {
            const QStringList Words = Line.split(u' ', Qt::SkipEmptyParts);
            // Counted from the end, since the font type may hold spaces. The last five words are
            // emb, sub, uni and the two numbers of the object ID: "ABCDEF+Arial CID TrueType
            // Identity-H yes yes yes 12 0" has nine words, and word 9 - 5 = 4, counted from zero,
            // is emb.
            if (Words.size() >= 5) Flags << Words[Words.size() - 5];
        }
        return Flags;
    };
    const QStringList Yes = Embedded("embedded.pdf"), No = Embedded("plain.pdf");
    // Needed before the comparison below, because an empty list would equal a list of zero times
    // "yes" and prove nothing.
    ASSERT_FALSE(Yes.isEmpty());
    EXPECT_EQ(Yes, QStringList(Yes.size(), "yes"));
    // Text written in glyph indices cannot be shown in a reader's own font: off, they are embedded too.
    ASSERT_FALSE(No.isEmpty());
    EXPECT_EQ(No, QStringList(No.size(), "yes"));
    // The names of stream filters stand as plain text in the file, so a search of the raw bytes
    // finds them without a PDF parser.
    EXPECT_TRUE(ReadAll(Path("embedded.pdf")).contains("/FlateDecode"));
    EXPECT_FALSE(ReadAll(Path("plain.pdf")).contains("/FlateDecode"));
    EXPECT_EQ(RunTool("qpdf", {"--check", Path("plain.pdf")}).Code, 0);
}

TEST_F(ExportOptions, CsvSeparatorReachesTheFile) {
    // Each row's text and its number side by side: two fields a line.
    QByteArray Template = ReadAll(Rows);
    // Puts a second memo with the line number right after the row's text. If the template no
    // longer held this exact text, replace() would change nothing and the checks for the number 12
    // below would fail.
    Template.replace("Text=\"Row [Line]\"/>",
                     "Text=\"Row [Line]\"/><TvekMemoView Name=\"RowNo\" Left=\"220\" Top=\"0\" Width=\"60\" "
                     "Height=\"20\" Text=\"[Line]\"/>");
    WriteAll(Path("two.vk3"), Template);
    TVekoraRun R = Export(Path("two.vk3"), "csv", "semi.csv", {"--option", "Separator=;"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    R = Export(Path("two.vk3"), "csv", "tab.csv",
               {"--option", "Separator=\t", "--option", "ForcedQuotes=True"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    const QByteArray Semi = ReadAll(Path("semi.csv")), Tab = ReadAll(Path("tab.csv"));
    // Each field ends with the separator given; the locale's comma appears nowhere.
    EXPECT_TRUE(Semi.contains("\nRow 1;")) << Semi.toStdString();
    // Row 12 gives "Row 12;12;", so its number stands between two separators. The line break and
    // separator around "Row 1" above likewise keep Row 10 to Row 12 from matching.
    EXPECT_TRUE(Semi.contains(";12;")) << Semi.toStdString();
    EXPECT_FALSE(Semi.contains(',')) << Semi.toStdString();
    EXPECT_TRUE(Tab.contains("\"Row 1\"\t")) << Tab.toStdString();
    EXPECT_TRUE(Tab.contains("\t\"12\"")) << Tab.toStdString();
}

// One row a page, 2,001 pages: one table, and one a page without the option.
TEST_F(ExportOptions, OdsSingleSheetMakesOneTableOfAllPages) {
    QByteArray Template = ReadAll(Rows);
    // The two replacements work together: the first raises the row count, the second makes the
    // band so high that one row fills a page.
    Template.replace("RowCount=\"12\"", "RowCount=\"2001\"");
    Template.replace("Name=\"Rows\" Height=\"40\"", "Name=\"Rows\" Height=\"150\"");
    WriteAll(Path("many.vk3"), Template);
    const auto Tables = [&](const QString& File) {
        const TTool Content = RunTool("unzip", {"-p", Path(File), "content.xml"});
        // The space after the tag name matters: without it, table:table-row and table:table-column
        // would be counted as tables too.
        return int(Content.Out.count(QStringLiteral("<table:table ")));
    };
    TVekoraRun R = RunVekora({"build", Path("many.vk3")});
    // Without -o, build prints the number of pages. The test stops here if the edited template
    // does not give one page a row, as the table counts would then mean nothing.
    ASSERT_EQ(R.Out.trimmed(), "2001") << R.Err.toStdString();
    R = Export(Path("many.vk3"), "ods", "one.ods", {"--option", "SingleSheet=True"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_EQ(Tables("one.ods"), 1);
    // Three pages are enough to show one table a page when the option is left alone.
    R = Export(Path("many.vk3"), "ods", "each.ods", {"--pages", "1-3"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_EQ(Tables("each.ods"), 3);
}

// A barcode whose text cannot be encoded shows the error in its place: the export succeeds and says so.
TEST_F(ExportOptions, AnErrorShownInAnObjectsPlaceIsAWarning) {
    QByteArray Template = ReadAll(Rows);
    // The text is twelve digits and an X, which the EAN-13 code cannot hold. The replacement ends
    // with the words it searched for, so the RedBox shape stays in place after the barcode.
    Template.replace("<TvekShapeView Name=\"RedBox\"",
                     "<TvekBarCodeView Name=\"BadEAN\" Left=\"240\" Top=\"0\" Width=\"95\" Height=\"28\" "
                     "BarType=\"bcCodeEAN13\" Text=\"590123412345X\"/><TvekShapeView Name=\"RedBox\"");
    WriteAll(Path("ean.vk3"), Template);
    for (const char* Format : {"pdf", "png"}) {
        SCOPED_TRACE(Format);
        const TVekoraRun R =
            Export(Path("ean.vk3"), QString::fromLatin1(Format), QStringLiteral("ean.") + Format);
        EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
        EXPECT_TRUE(R.Err.contains("vekora export: warning: " + Path("ean.vk3") +
                                   ": BadEAN: Barcode must be numeric"))
            << R.Err.toStdString();
        // The object is drawn on more than one page, but its message must be reported a single
        // time for the whole export.
        EXPECT_EQ(R.Err.count("Barcode must be numeric"), 1) << "once, though on every page";
    }
    // Render reports the same warning under its own command name, with the report's path and the
    // object's name in it.
    const TVekoraRun R = RunVekora({"render", Path("ean.vk3"), "--page", "1", "-o", Path("ean-r.png")});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_TRUE(
        R.Err.contains("vekora render: warning: " + Path("ean.vk3") + ": BadEAN: Barcode must be numeric"))
        << R.Err.toStdString();
}

// A file a filter cannot write is no warning: the filters that hand such errors to the report's silent
// mode (TIFF, JPEG, GIF, the spreadsheet, HTML) fail the command as those that raise them do.
TEST_F(ExportOptions, AFileThatCannotBeWrittenFailsTheExport) {
    // The folder no/such does not exist and the export must not create it, so each filter fails on
    // opening its file.
    for (const char* Format : {"tif", "jpeg", "gif", "png", "xls", "html", "ods", "pdf"}) {
        SCOPED_TRACE(Format);
        const TVekoraRun R =
            Export(Rows, QString::fromLatin1(Format), QStringLiteral("no/such/out.") + Format);
        // The options are right and the failure comes while writing, hence 1 and not the 2 of a
        // usage error. Standard output stays empty, since no file may be named as written.
        EXPECT_EQ(R.Code, 1) << R.Err.toStdString();
        EXPECT_FALSE(R.Err.isEmpty());
        EXPECT_FALSE(R.Err.contains("warning")) << R.Err.toStdString();
        EXPECT_TRUE(R.Out.isEmpty()) << R.Out.toStdString();
    }
    // Unlike Files(), this counts subfolders too, so it also shows that the folder "no" was not
    // made.
    EXPECT_TRUE(QDir(Dir.path()).isEmpty());
}

TEST_F(ExportOptions, MaxMemoryIsTakenByExportAndRender) {
    TVekoraRun R = Export(Rows, "pdf", "m.pdf", {"--max-memory", "50"});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    R = RunVekora({"render", Rows, "--max-memory", "50", "--page", "1", "-o", Path("m.png")});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_EQ(Files(), QStringList({"m.1.png", "m.pdf"}));
    // Zero is refused as a usage error, not taken as "no limit"; the full file list checked
    // further down shows that z.pdf was not written either.
    R = Export(Rows, "pdf", "z.pdf", {"--max-memory", "0"});
    EXPECT_EQ(R.Code, 2);
    EXPECT_TRUE(R.Err.contains("--max-memory wants a number of megabytes")) << R.Err.toStdString();
    // Builds the template into a prepared report, the source for the rest of the test, so a
    // failure here ends it.
    ASSERT_EQ(RunVekora({"build", Rows, "-o", Path("rows.vkp")}).Code, 0);
    // A prepared report keeps to the budget as well; what builds a report is refused for it.
    R = Export(Path("rows.vkp"), "pdf", "v.pdf", {"--max-memory", "50"});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    // A budget of a single megabyte must still let the page be drawn.
    R = RunVekora({"render", Path("rows.vkp"), "--max-memory", "1", "--page", "1", "-o", Path("v.png")});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_EQ(Files(), QStringList({"m.1.png", "m.pdf", "rows.vkp", "v.1.png", "v.pdf"}));
    // --var and --data act while a template is being built; a prepared report is past that step,
    // so giving either is a usage error instead of being ignored.
    for (const QStringList& Refused : {QStringList{"--var", "A=1"}, QStringList{"--data", Dir.path()}}) {
        R = Export(Path("rows.vkp"), "pdf", "r.pdf", Refused);
        EXPECT_EQ(R.Code, 2);
        EXPECT_TRUE(R.Err.contains("are for templates")) << R.Err.toStdString();
    }
}

} // namespace exportoptions_test
