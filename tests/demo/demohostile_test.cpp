// Hostile templates and prepared reports given to the `vekora` command: each ends in a known way (a
// result or an error that names what was wrong), never in a crash, a hang or gigabytes of memory (the
// sanitizer build runs them).

#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace demohostile_test {

const QString kHostile = QStringLiteral(VEKORA_TEST_DATA "/hostile/");
const QString kDataDir = QStringLiteral(VEKORA_DEMO_DIR "/Data");

QByteArray ReadAll(const QString& FileName) {
    QFile File(FileName);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// Runs an independent tool: its exit code (-1 when it did not end), its output in Out, its errors in Err.
int RunTool(const QString& Program, const QStringList& Args, QByteArray& Out, QByteArray* Err = nullptr) {
    QProcess P;
    P.start(Program, Args);
    if (!P.waitForFinished(60000)) return -1;
    Out = P.readAllStandardOutput();
    if (Err != nullptr) *Err = P.readAllStandardError();
    return P.exitCode();
}

TEST(HostileInputs, EachEndsAsExpected) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Out = Dir.filePath(QStringLiteral("out"));
    struct Case {
        const char* What;
        QStringList Args; // the template or prepared report first, then the command's options
        int Code;
        const char* Err;     // a part of the error output; empty: anything
        const char* Absent;  // a text the output file must not hold; empty: no check
        const char* Present; // a text the output file must hold; empty: no check
    } Cases[] = {
        // clang-format off
        // A cross-tab in a page footer cannot start a page: it prints once, without recursion.
        {"cross-tab in a page footer", {"build", "cross_in_page_footer.vk3"}, 0, "", "", ""},
        // A second chart of the same name is a second chart (no freed series item is referenced).
        {"two charts of one name", {"build", "chart_duplicate_name_uaf_24.vk3", "--data", kDataDir}, 0, "", "", ""},
        // A report inside a report is refused before each builds its own script engine.
        {"2,000 nested reports", {"build", "sibling_reports_2000.vk3"}, 1, "cannot hold another report", "", ""},
        // Symbols too large to draw show their error in their place, a warning that names the object, not
        // gigabytes of picture.
        {"QR code of module size 1000", {"export", "qr_pixelsize_1000.vk3", "--format", "pdf"}, 0, "B1: The symbol is too large", "", ""},
        {"DataMatrix quiet zone 2^31-1", {"export", "datamatrix_quitezone_intmax.vk3", "--format", "odt"}, 0, "B1: The symbol is too large", "", ""},
        {"100,000 characters in a linear symbol", {"export", "barcode128_100k_chars.vk3", "--format", "pdf"}, 0, "", "", ""},
        // A stored height of 2^32 is refused (a warning), not laid into 7 million spreadsheet rows.
        {"prepared text of height 2^32", {"export", "xls_memo_height_4294967296.vkp", "--format", "xls"}, 0, "Height 4.29497e+09 lies beyond the limit", "", ""},
        // A script's ShowModal in a run without windows is answered as cancelled.
        {"script ShowModal without windows", {"build", "dialog_showmodal_hang.vk3"}, 0, "", "", ""},
        // A word of 40,000 characters wraps in linear time.
        {"long word in PDF", {"export", "longword_40000.vk3", "--format", "pdf"}, 0, "", "", ""},
        // What the text screen cannot hold is said (a warning).
        {"text export past its screen", {"export", "text_export_drops_content.vk3", "--format", "txt"}, 0, "the text screen holds", "", ""},
        // A chart stream that does not load is an error that names the chart.
        {"chart stream with a foreign class", {"build", "chart_bad_series_class.vk3"}, 1, "TEvilClass is not a chart series", "", ""},
        // Non-characters leave the documents well-formed.
        {"U+FFFE in Excel XML", {"export", "xls_noncharacter.vk3", "--format", "xls"}, 0, "", "\xEF\xBF\xBE", ""},
        {"U+FFFE in HTML", {"export", "xls_noncharacter.vk3", "--format", "html"}, 0, "", "\xEF\xBF\xBE", ""},
        // Script links are dropped from PDF as from HTML, and an escape is not escaped again.
        {"PDF links", {"export", "pdf_link_urls.vk3", "--format", "pdf"}, 0, "", "javascript", "q=a%20b"},
        // Page numbers at the ends of the integers are errors or no link, without overflow.
        {"anchor on page 2^31-1", {"export", "anchor_page_intmax.vkp", "--format", "pdf"}, 1, "page 2147483648", "", ""},
        {"link to page -2^31", {"export", "pdf_link_page_intmin.vk3", "--format", "pdf"}, 0, "", "", ""},
        // 80,000 '<' expand in linear time.
        {"80,000 '<' in a tagged text", {"export", "html_tags_80000_lt.vk3", "--format", "html"}, 0, "", "", ""},
        // Font sizes no font file draws: tiny text shows nothing, a huge one is cut to what fonts draw.
        {"PDF text of font size 0", {"export", "pdf_font_height_0.vk3", "--format", "pdf"}, 0, "", "", ""},
        {"PDF text of font height 65536", {"export", "pdf_font_height_65536.vk3", "--format", "pdf"}, 0, "", "", ""},
        {"PDF text of font height 2^31-1", {"export", "pdf_font_height_2147483647.vkp", "--format", "pdf"}, 0, "", "", ""},
        // Sizes and positions the grid cannot lay out are cut to its limits, and said.
        {"template of a stored page with a height of 2^32-1", {"export", "xls_sourcepage_memo_height_4294967295.vkp", "--format", "xls"}, 0, "Memo9: Height 4.29497e+09 lies beyond the limit of 100000", "", ""},
        {"top of 1e15 in Excel XML", {"export", "xls_top_1e15.vkp", "--format", "xls"}, 0, "Memo6: Top 1e+15 lies beyond the limit of 1e+07", "", ""},
        {"line of height 100,000 in ODS", {"export", "grid_line_height_100000.vkp", "--format", "ods"}, 0, "", "", ""},
        {"picture of width 10^6 in HTML", {"export", "grid_picture_width_1000000.vkp", "--format", "html"}, 0, "Picture1: Width 1e+06 lies beyond the limit of 100000", "", "width=\"100000\""},
        {"picture of width 10^6 in RTF", {"export", "grid_picture_width_1000000.vkp", "--format", "rtf"}, 0, "Picture1: Width 1e+06", "", ""},
        {"check box of height -14730657 in ODT", {"export", "grid_checkbox_height_minus14730657.vkp", "--format", "odt"}, 0, "CheckBox7: Height -1.47307e+07 lies beyond", "", ""},
        {"gradient of width 2^31-1 in ODS", {"export", "gradient_width_2147483647.vkp", "--format", "ods"}, 0, "", "", ""},
        {"gradient of width 2^31-1 as PNG", {"export", "gradient_width_2147483647.vkp", "--format", "png", "--option", "SeparateFiles=False"}, 0, "", "", ""},
        // A picture too large for a JPEG is drawn with fewer pixels at its size.
        {"picture of width 100,000 in PDF", {"export", "picture_width_100000.vk3", "--format", "pdf", "--data", kDataDir}, 0, "", "", "/DCTDecode"},
        {"text without width", {"export", "txt_memo_without_width.vk3", "--format", "txt", "--data", kDataDir}, 0, "", "", "Orders with their parts"},
        // Thousands of objects of one name are each named in constant time as they load.
        {"5,000 text objects of one name", {"build", "memos_5000_one_name.vk3", "--data", kDataDir}, 0, "", "", ""},
        {"400 empty cross-tabs of one name", {"build", "crosstabs_400_one_name.vk3"}, 0, "", "", ""},
        // Room added to each cell is bounded: the rows do not span millions of pages.
        {"cross-tab AddHeight 2^32-1", {"build", "crosstab_addheight_4294967295.vk3", "--data", kDataDir}, 0, "", "", ""},
        // Margins beyond the paper's edge are refused in the build, the same for every format.
        {"margins of -100 mm as text", {"export", "page_negative_margins.vk3", "--format", "txt"}, 1, "P1: the left margin is -100 mm; a margin cannot be negative", "", ""},
        {"margins of -100 mm as PDF", {"export", "page_negative_margins.vk3", "--format", "pdf"}, 1, "P1: the left margin is -100 mm; a margin cannot be negative", "", ""},
        // An object inside a memo would never print: refused by name.
        {"a memo inside a memo", {"build", "memo_in_memo.vk3"}, 1, "B lies inside A, which cannot hold other objects: B is skipped", "", ""},
        // A text doubled without end stops at the length limit, at the line that doubled it.
        {"a text doubled 40 times", {"script", "string_doubling.pas"}, 2, "string_doubling.pas:4:23: A text of 536870912 characters is longer than the limit of 268435456", "", ""},
        {"a text doubled in a template's event", {"build", "event_string_doubling.vk3"}, 1, "Script error at 5:3: A text of 268435458 characters is longer than the limit of 268435456", "", ""},
        // Sizes no integer holds are clamped before they become pixels or PDF numbers.
        {"text 2^32 wide as PNG", {"export", "picture_memo_width_4294967296.vkp", "--format", "png"}, 0, "", "", ""},
        {"text 2^32 wide as JPEG", {"export", "picture_memo_width_4294967296.vkp", "--format", "jpeg"}, 0, "", "", ""},
        {"text 2^32 wide as GIF", {"export", "picture_memo_width_4294967296.vkp", "--format", "gif"}, 0, "", "", ""},
        {"text 2^32 wide as BMP", {"export", "picture_memo_width_4294967296.vkp", "--format", "bmp"}, 0, "", "", ""},
        {"text 2^32 wide as TIFF", {"export", "picture_memo_width_4294967296.vkp", "--format", "tif"}, 0, "", "", ""},
        {"text 2^32 wide as PDF", {"export", "picture_memo_width_4294967296.vkp", "--format", "pdf"}, 0, "", "", "%%EOF"},
        {"chart 1e308 tall in Excel XML", {"export", "chart_height_1e308.vkp", "--format", "xls"}, 0, "", "", ""},
        {"chart 1e308 tall in HTML", {"export", "chart_height_1e308.vkp", "--format", "html"}, 0, "", "", ""},
        {"chart 1e308 tall in PDF", {"export", "chart_height_1e308.vkp", "--format", "pdf"}, 0, "", "", "%%EOF"},
        {"chart 1e308 tall as PNG", {"export", "chart_height_1e308.vkp", "--format", "png"}, 0, "", "", ""},
        // clang-format on
    };
    for (const Case& C : Cases) {
        QStringList Args = C.Args;
        Args[1] = kHostile + Args[1];
        QFile::remove(Out);
        if (Args[0] == QLatin1String("export")) Args << QStringLiteral("-o") << Out;
        const vek_test::TVekoraRun R = vek_test::RunVekora(Args);
        EXPECT_EQ(R.Code, C.Code) << C.What << ": " << R.Err.toStdString();
        if (*C.Err) {
            EXPECT_TRUE(R.Err.contains(QString::fromUtf8(C.Err))) << C.What << ": " << R.Err.toStdString();
        }
        EXPECT_FALSE(R.Err.contains(QLatin1String("Sanitizer"))) << C.What;
        if (*C.Absent || *C.Present) {
            const QByteArray Written = ReadAll(Out);
            ASSERT_FALSE(Written.isEmpty()) << C.What;
            if (*C.Absent) {
                EXPECT_FALSE(Written.contains(C.Absent)) << C.What;
            }
            if (*C.Present) {
                EXPECT_TRUE(Written.contains(C.Present)) << C.What;
            }
        }
    }
}

// A title's chain of 100 children prints every child, over two pages, as an independent reader finds.
TEST(HostileInputs, TitleChildChainPrintsEveryChild) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("x.pdf"));
    const vek_test::TVekoraRun R =
        vek_test::RunVekora({"export", kHostile + "title_child_chain_100.vk3", "--format", "pdf", "-o", Out});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    QByteArray Text;
    ASSERT_EQ(
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Out, QStringLiteral("-")}, Text), 0);
    const QString Printed = QString::fromUtf8(Text);
    const QStringList Pages = Printed.split(u'\f', Qt::SkipEmptyParts);
    EXPECT_EQ(Pages.size(), 2);
    for (int I = 0; I < 100; ++I) {
        const QRegularExpression Child(QStringLiteral("\\bchild %1\\b").arg(I));
        EXPECT_EQ(Printed.count(Child), 1) << "child " << I;
    }
}

// Subreports nested 4,000 deep end the build with an error, not a stack overflow (the sanitizer build
// has the smallest frames to spare).
TEST(HostileInputs, SubreportsNested4000DeepEndWithAnError) {
    QTemporaryDir Dir;
    const QString Chain = Dir.filePath(QStringLiteral("subreport_chain_4000.vk3"));
    QByteArray Unzipped;
    ASSERT_EQ(RunTool(QStringLiteral("gzip"),
                      {QStringLiteral("-dc"), kHostile + "subreport_chain_4000.vk3.gz"}, Unzipped),
              0);
    QFile File(Chain);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Unzipped);
    File.close();
    const vek_test::TVekoraRun R = vek_test::RunVekora({"build", Chain});
    EXPECT_EQ(R.Code, 1) << R.Err.toStdString();
    EXPECT_TRUE(R.Err.contains(QLatin1String("lies more than 256 subreports deep"))) << R.Err.toStdString();
    EXPECT_FALSE(R.Err.contains(QLatin1String("Sanitizer"))) << R.Err.toStdString();
}

// The documents with non-characters in them are well-formed for an independent parser.
TEST(HostileInputs, NonCharactersLeaveExcelXmlWellFormed) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("x.xls"));
    const vek_test::TVekoraRun R =
        vek_test::RunVekora({"export", kHostile + "xls_noncharacter.vk3", "--format", "xls", "-o", Out});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    QByteArray Lint, Errors;
    EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), Out}, Lint, &Errors), 0)
        << Errors.constData();
}

// The PDFs of texts in font sizes no font file draws are whole for independent readers, and the
// texts of other sizes beside them are there.
TEST(HostileInputs, PdfOfUndrawableFontSizesIsWholeForOtherReaders) {
    QTemporaryDir Dir;
    const struct {
        const char* Name;
        const char* Text; // a text pdftotext finds
    } Cases[] = {
        {"pdf_font_height_0.vk3", ""},
        {"pdf_font_height_65536.vk3", ""},
        {"pdf_font_height_2147483647.vkp", "Customers - click a company"},
    };
    const auto Run = [](const QString& Program, const QStringList& Args, QByteArray& Out) {
        return RunTool(Program, Args, Out);
    };
    for (const auto& C : Cases) {
        const QString Out = Dir.filePath(QStringLiteral("x.pdf"));
        const vek_test::TVekoraRun R =
            vek_test::RunVekora({"export", kHostile + C.Name, "--format", "pdf", "-o", Out});
        ASSERT_EQ(R.Code, 0) << C.Name << ": " << R.Err.toStdString();
        QByteArray Text;
        EXPECT_EQ(Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), Out}, Text), 0)
            << C.Name << ": " << Text.constData();
        ASSERT_EQ(Run(QStringLiteral("pdftotext"), {Out, QStringLiteral("-")}, Text), 0) << C.Name;
        EXPECT_TRUE(Text.contains(C.Text)) << C.Name << ": " << Text.constData();
    }
}

// Without any font that fontconfig lists, a PDF of text is an error that says so, not a crash nor a
// document without its text; a picture export draws on.
TEST(HostileInputs, NoInstalledFontIsAnErrorForPdf) {
    QTemporaryDir Dir;
    ASSERT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("fonts"))));
    const QString Config = Dir.filePath(QStringLiteral("fonts.conf"));
    {
        QFile File(Config);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir><cachedir>%2</cachedir>"
                                  "</fontconfig>\n")
                       .arg(Dir.filePath(QStringLiteral("fonts")), Dir.filePath(QStringLiteral("cache")))
                       .toUtf8());
    }
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("FONTCONFIG_FILE"), Config);
    const QString Out = Dir.filePath(QStringLiteral("x.pdf"));
    const vek_test::TVekoraRun R = vek_test::RunVekora(
        {"export", kHostile + "pdf_font_height_2147483647.vkp", "--format", "pdf", "-o", Out}, Env);
    EXPECT_EQ(R.Code, 1) << R.Err.toStdString();
    EXPECT_TRUE(R.Err.contains(QLatin1String("No installed font can draw the text"))) << R.Err.toStdString();
    EXPECT_FALSE(QFile::exists(Out));
}

// A picture format named a FIFO (or a device) as its output is refused as the other formats refuse
// it, and writes no numbered pictures beside it.
TEST(HostileInputs, PictureExportRefusesASpecialFileAsItsOutput) {
    QTemporaryDir Dir;
    const QString Fifo = Dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    for (const char* Format : {"png", "jpg"}) {
        const vek_test::TVekoraRun R = vek_test::RunVekora(
            {"export", kHostile + "pdf_font_height_0.vk3", "--format", Format, "-o", Fifo});
        EXPECT_EQ(R.Code, 1) << Format << ": " << R.Err.toStdString();
        EXPECT_TRUE(R.Err.contains(QLatin1String("Not a regular file")))
            << Format << ": " << R.Err.toStdString();
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 1) << Format;
    }
}

} // namespace demohostile_test
