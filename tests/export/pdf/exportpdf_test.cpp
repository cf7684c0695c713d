// The PDF document: its objects, cross-reference table, pages with their fill, Info, catalog and trailer,
// and the standard security handler. Files are checked with qpdf, which reads them independently.

#include "core/objects/vekPages.h"
#include "core/platform/vekUtils.h"
#include "export/pdf/vekExportPDF.h"
#include "rtl/Streams.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <iomanip>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <vector>

using namespace vekora;

namespace exportpdf_test {

// Code stays -1 when the program could not be started, ran past the time limit or crashed, so a
// check for 0 fails in each of these cases.
struct TToolRun {
    int Code = -1;
    QByteArray Out;
};

TToolRun RunTool(const QString& Program, const QStringList& Args) {
    QProcess P;
    P.start(Program, Args);
    TToolRun R;
    // A program that is not installed ends here too, with an empty Out. On a timeout the QProcess
    // destructor kills what still runs.
    if (!P.waitForFinished(60000)) return R;
    R.Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    // Both channels are joined so that a message is found whichever one the tool uses. The tests
    // that parse JSON read Out as a whole, so a warning after the JSON would spoil the parsing.
    R.Out = P.readAllStandardOutput() + P.readAllStandardError();
    return R;
}

// Each test gets a fresh folder and a fresh filter. Filter is declared after Dir and so is
// destroyed first, while the folder with its files still exists.
class PDFExportTest : public testing::Test {
protected:
    PDFExportTest() {
        // This runs again for each test in the process, so registering must bear repetition.
        vekRegisterExportPDF();
        Filter.reset(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
        Filter->ShowDialog = false;
        Filter->FileName = Dir.filePath("out.pdf");
    }
    // An A4 page (794 by 1123 pixels) with margins of 10, 20, 30 and 40 mm.
    std::unique_ptr<TvekReportPage> MakePage(TAlphaColor Color) {
        // The page has no owner but the returned pointer. Its size is in pixels while the margins
        // are in millimetres.
        auto Page = std::make_unique<TvekReportPage>(nullptr);
        Page->SetWidth(794);
        Page->SetHeight(1123);
        Page->SetLeftMargin(10);
        Page->SetTopMargin(20);
        Page->SetRightMargin(30);
        Page->SetBottomMargin(40);
        Page->SetColor(Color);
        return Page;
    }
    // Exports one page per colour given.
    void Export(const std::vector<TAlphaColor>& Colors) {
        // A failed ASSERT leaves only this helper, not the test that called it, whose later checks
        // then run against a missing or older file.
        ASSERT_TRUE(Filter->Start());
        int Index = 0;
        for (TAlphaColor C : Colors) {
            auto Page = MakePage(C);
            Filter->StartPage(Page.get(), Index);
            // The index goes up only here, so StartPage and FinishPage get the same number. The
            // page dies at the end of the turn, so the filter must be done with it by then.
            Filter->FinishPage(Page.get(), Index++);
        }
        // The document reaches its place only with this call; a filter destroyed before it leaves
        // the old file alone.
        Filter->Finish();
    }
    QByteArray Bytes() const {
        // The name is taken from the filter and not from the fixture, because an export may have
        // completed it with DefaultPath. A file that cannot be opened reads as empty.
        QFile F(Filter->FileName);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
    TToolRun Qpdf(const QStringList& Args) { return RunTool("qpdf", Args); }

    QTemporaryDir Dir;
    std::unique_ptr<TvekPDFExport> Filter;
};

} // namespace exportpdf_test

using namespace exportpdf_test;

TEST_F(PDFExportTest, PagesWithFillsPassQpdfCheck) {
    // The uncompressed run has to come last: the checks after the loop look for drawing operators
    // as plain text in the file it leaves.
    for (bool Compressed : {true, false}) {
        Filter->Compressed = Compressed;
        Export({TAlphaColor(0xFF336699u), TAlphaColor(0), TAlphaColor(0xFFFFFFFFu)});
        const TToolRun Check = Qpdf({"--check", Filter->FileName});
        EXPECT_EQ(Check.Code, 0) << Check.Out.constData();
        EXPECT_TRUE(Check.Out.contains("No syntax or stream encoding errors")) << Check.Out.constData();
        EXPECT_EQ(RunTool("pdfinfo", {Filter->FileName}).Out.count("Pages:           3"), 1);
    }
    // The first drawing of a coloured page is the margin-area rectangle; the null colour draws nothing.
    const QByteArray Pdf = Bytes();
    // The corners are the margins in points, counted from the bottom left: 10 mm is 28.35, 40 mm
    // is 113.39, the right edge is 595.28 less 85.04 for 30 mm, and the top is 841.89 less 56.69
    // for 20 mm. The colour 33 66 99 gives 51/256, 102/256 and 153/256, cut to 0.19, 0.39 and
    // 0.59.
    const QByteArray Fill = "0.00 w\r\n0.19 0.39 0.59 RG\r\n0.19 0.39 0.59 rg\r\n28.35 113.39 m\r\n"
                            "510.24 113.39 l\r\n510.24 785.20 l\r\n28.35 785.20 l\r\nB\r\n";
    EXPECT_TRUE(Pdf.contains("stream\r\n" + Fill + "endstream")) << Pdf.constData();
    // This is the page with the null colour: it still has a content stream, of length zero.
    EXPECT_TRUE(Pdf.contains("<< /Length 0 >>\r\nstream\r\nendstream"));
    // The paper's size in points, not its rounded size in pixels.
    EXPECT_TRUE(Pdf.contains("/MediaBox [0 0 595.28 841.89 ]"));
    EXPECT_TRUE(Pdf.startsWith("%PDF-1.5\r\n"));
    EXPECT_TRUE(Pdf.endsWith("%%EOF\r\n"));
}

TEST_F(PDFExportTest, CrossReferenceTableHasOneTwentyByteLinePerObject) {
    Export({TAlphaColor(0xFF00FF00u), TAlphaColor(0xFF0000FFu)});
    const QByteArray Pdf = Bytes();
    // Adding 2 steps over the line break in front, so X is the offset of the word xref itself,
    // which is what startxref has to name.
    const qsizetype X = Pdf.lastIndexOf("\r\nxref\r\n") + 2;
    // The 11 characters skipped are startxref and its CR LF; the number ends at the next CR.
    const qsizetype Start = Pdf.mid(Pdf.lastIndexOf("startxref\r\n") + 11).split('\r').first().toLongLong();
    EXPECT_EQ(Start, X);
    const QList<QByteArray> Lines = Pdf.mid(X).split('\n');
    // Two pages of two objects each, the page tree, Info and the catalog.
    EXPECT_EQ(Lines[1], "0 8\r");
    for (int I = 2; I < 10; ++I) {
        // The split took the line feed away, so one is added back. Readers compute an entry's
        // place from this fixed length, so a shorter line would shift all the entries after it.
        EXPECT_EQ(Lines[I].size() + 1, 20) << I;
        const qint64 Offset = Lines[I].left(10).toLongLong();
        if (I > 2) {
            EXPECT_TRUE(Pdf.mid(Offset).startsWith(QByteArray::number(I - 2) + " 0 obj")) << I;
        }
    }
    EXPECT_EQ(Lines[10], "trailer\r");
    EXPECT_TRUE(Pdf.contains("/Kids [3 0 R 5 0 R ]\r\n/Count 2"));
    // Size is the highest object number plus one: 7 + 1 = 8, counting object 0.
    EXPECT_TRUE(Pdf.contains("/Size 8\r\n/Root 7 0 R\r\n/Info 6 0 R\r\n/ID [<"));
}

TEST_F(PDFExportTest, NoPagesStillMakeADocument) {
    // Start is followed directly by Finish. The filter itself does not refuse an empty document,
    // and the page tree must then still have an empty Kids array to be valid.
    Export({});
    const TToolRun Check = Qpdf({"--check", Filter->FileName});
    EXPECT_EQ(Check.Code, 0) << Check.Out.constData();
    EXPECT_TRUE(Bytes().contains("/Kids []\r\n/Count 0"));
}

// The document is written through a temporary file; it must still get an ordinary file's mode, or the
// mode of the file it replaces, not the temporary file's owner-only one.
TEST_F(PDFExportTest, FinishedFileHasAnOrdinaryFilesMode) {
    // A fixed mask makes the expected mode certain: 0666 without 022 is 0644. The mask belongs to
    // the whole process, so the old one is put back at the end.
    const mode_t Mask = ::umask(022);
    Export({TAlphaColor(0xFF00FF00u)});
    // The 0x7077 mask drops Qt's bits for the current user, which depend on who runs the test, and
    // keeps owner, group and others.
    EXPECT_EQ(QFileInfo(Filter->FileName).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // This mode, 0660, differs from the 0644 of a new file both in group write and in others'
    // read, so the second export can pass only by taking over the old file's mode.
    QFile::setPermissions(Filter->FileName,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    Export({TAlphaColor(0xFF00FF00u)});
    EXPECT_EQ(QFileInfo(Filter->FileName).permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    ::umask(Mask);
}

TEST_F(PDFExportTest, InfoCatalogAndViewerPreferences) {
    // The euro sign lies outside Latin-1 and the brackets would need escaping in a literal string,
    // so the title tries both at once.
    Filter->Title = QString::fromUtf8("Sales (€)");
    Filter->HideToolbar = true;
    Filter->CenterWindow = true;
    Filter->Outline = true;
    Export({TAlphaColor(0)});
    const QByteArray Pdf = Bytes();
    // After the FEFF byte order mark each character takes four digits: S is 0053, the euro sign
    // 20AC.
    EXPECT_TRUE(Pdf.contains("/Title <FEFF00530061006C006500730020002820AC0029>"));
    EXPECT_TRUE(Pdf.contains("/Author <FEFF00560065006B006F00720061>"));
    // An empty text is still written, as the mark alone.
    EXPECT_TRUE(Pdf.contains("/Keywords <FEFF>"));
    // The 14 digits are year, month, day, hour, minute and second. Reading as Latin-1 turns each
    // byte into one character, so binary streams do not upset the search.
    EXPECT_TRUE(
        QRegularExpression("/CreationDate \\(D:\\d{14}\\)").match(QString::fromLatin1(Pdf)).hasMatch());
    // Outline on without items: the page mode asks for it, but no /Outlines entry points anywhere.
    EXPECT_TRUE(Pdf.contains("/PageMode /UseOutlines\r\n/ViewerPreferences <<\r\n/DisplayDocTitle true\r\n"
                             "/HideToolbar true\r\n/CenterWindow true\r\n/PrintScaling /None\r\n>>"));
    EXPECT_FALSE(Pdf.contains("/Outlines"));
    const TToolRun Info = RunTool("pdfinfo", {"-enc", "UTF-8", Filter->FileName});
    EXPECT_TRUE(Info.Out.contains(QString::fromUtf8("Title:           Sales (€)").toUtf8()))
        << Info.Out.constData();
}

TEST_F(PDFExportTest, DescriptionsAndDefaults) {
    EXPECT_EQ(Filter->FilterDescription(), "PDF file");
    EXPECT_EQ(Filter->FilterDesc, "Adobe PDF file (*.pdf)|*.pdf");
    EXPECT_EQ(Filter->DefaultExt, ".pdf");
    // With nothing set, all four permissions are granted; the protection test below shows how the
    // number is made up.
    EXPECT_EQ(Filter->EncBits(), -4);
    EXPECT_TRUE(Filter->Compressed);
    EXPECT_TRUE(Filter->EmbedFontsIfProtected);
    EXPECT_EQ(Filter->Author, "Vekora");
    EXPECT_EQ(Filter->Subject, "Vekora PDF export");
    // The class can be found by its name because the fixture's constructor has registered the
    // filter.
    EXPECT_NE(FindClass("TvekPDFExport"), nullptr);
}

TEST_F(PDFExportTest, ColourOperands) {
    const struct {
        int Component;
        const char* Page;
        const char* Object;
    } Cases[] = {{0, "0", "0.00"},      {1, "0.00", "0.00"},   {25, "0.09", "0.10"},
                 {128, "0.50", "0.50"}, {254, "0.99", "1.00"}, {255, "1", "1.00"}};
    for (const auto& C : Cases) {
        // The tested value is put into red, with full green and no blue, so swapped channels would
        // show.
        const TAlphaColor Color = TAlphaColor(0xFF000000u | quint32(C.Component) << 16 | 0x00FF00u);
        // The two columns differ in rounding. Page operands match value/256 cut to two decimals
        // and object operands match value/255 rounded: 25 gives 0.09 against 0.10, and 254 gives
        // 0.99 against 1.00.
        EXPECT_EQ(TvekPDFExport::PdfColor(Color), QByteArray(C.Page) + " 1 0") << C.Component;
        EXPECT_EQ(Filter->GetPDFColor(Color), QByteArray(C.Object) + " 1.00 0.00") << C.Component;
    }
    // Black and white have a short form without decimals, and the half-transparent white shows
    // that alpha has no part in it.
    EXPECT_EQ(Filter->GetPDFColor(TAlphaColor(0xFF000000u)), "0 0 0");
    EXPECT_EQ(Filter->GetPDFColor(TAlphaColor(0x80FFFFFFu)), "1 1 1");
    // Asked again, twice in a row and in turns with black and white, each colour keeps its own
    // operands, whatever its alpha.
    for (const auto& C : Cases)
        for (const quint32 Alpha : {0xFF000000u, 0xFF000000u, 0x40000000u}) {
            const TAlphaColor Color = TAlphaColor(Alpha | quint32(C.Component) << 16 | 0x00FF00u);
            EXPECT_EQ(Filter->GetPDFColor(Color), QByteArray(C.Object) + " 1.00 0.00") << C.Component;
            EXPECT_EQ(Filter->GetPDFColor(TAlphaColor(0xFF000000u)), "0 0 0");
        }
    EXPECT_EQ(TvekPDFExport::PdfFloat(595.275), "595.28");
    // Text such as "nan" is no PDF number and would break the content stream, so it becomes zero.
    EXPECT_EQ(TvekPDFExport::PdfFloat(std::nan("")), "0.00");
}

TEST(PDFNumbers, EveryNumberReadsAsTheReportsOwnTwoDecimalText) {
    // Halves, carries into a new digit, negative values rounding to zero, tiny and huge values, and a
    // spread of random coordinates: the PDF's number text is the report's vkFloat2Str text.
    std::vector<double> Values = {0,
                                  -0.0,
                                  0.005,
                                  0.015,
                                  0.125,
                                  -0.125,
                                  1e-5,
                                  -0.004,
                                  9.995,
                                  99.995,
                                  0.995,
                                  -9.999,
                                  767.25,
                                  1e20,
                                  -1.5e300,
                                  123456789012.345,
                                  1e15,
                                  0.5,
                                  -0.5,
                                  2.675,
                                  1.005,
                                  1e-300,
                                  987654321.987,
                                  -500000000.015,
                                  99999999.995,
                                  999999999.999};
    // A fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 Random(37);
    std::uniform_real_distribution<double> Coordinate(-2000, 2000);
    std::uniform_real_distribution<double> Large(-1e10, 1e10);
    for (int I = 0; I < 5000; ++I) Values.push_back(Coordinate(Random));
    for (int I = 0; I < 1000; ++I) Values.push_back(Large(Random));
    // Each length of the whole part, at and around the carry into one more digit.
    for (double Power = 1; Power <= 1e10; Power *= 10)
        for (double Step : {-0.006, -0.004, 0.0, 0.004, 0.006}) {
            // Around 10, for example, 9.994 must stay 9.99 while 9.996 must become 10.00, one
            // digit longer.
            Values.push_back(Power + Step);
            Values.push_back(-(Power + Step));
        }
    // Pixels scaled to points land on thousandths, a quarter of them on a half hundredth.
    for (int Pixel = -400; Pixel <= 4000; ++Pixel) Values.push_back(Pixel * 0.75 / 4 + 28.35);
    // The report's own routine is the measure here, so a change to its rounding has to be matched
    // in PdfFloat. The 17 digits in the message identify the failing double exactly.
    for (double V : Values)
        EXPECT_EQ(TvekPDFExport::PdfFloat(V), vkFloat2Str(V, 2, u'.').toLatin1())
            << std::setprecision(17) << V;
}

TEST_F(PDFExportTest, OutputPlaces) {
    // No name, no stream: nothing starts.
    Filter->FileName.clear();
    // Having nowhere to write is answered with false, whereas a folder that does not exist raises
    // an exception.
    EXPECT_FALSE(Filter->Start());
    // A bare name goes into DefaultPath.
    Filter->FileName = "a.pdf";
    Filter->DefaultPath = Dir.path();
    Export({});
    // Start or Finish has written the full path back into FileName, so callers can read there
    // where the file went.
    EXPECT_EQ(Filter->FileName, Dir.filePath("a.pdf"));
    EXPECT_TRUE(QFile::exists(Dir.filePath("a.pdf")));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"a.pdf"}); // no temporary left
    // A stream takes the document; no file is made and the stream stays the caller's.
    TMemoryStream Out;
    Filter->Stream = &Out;
    Filter->FileName = Dir.filePath("never.pdf");
    Filter->OpenAfterExport = true;
    Export({TAlphaColor(0xFFFF0000u)});
    EXPECT_FALSE(QFile::exists(Dir.filePath("never.pdf")));
    EXPECT_TRUE(Out.ReadRemaining().isEmpty()); // position at its end
    // The size is only a lower bound, enough to tell a whole document from a bare header.
    EXPECT_GT(Out.Size(), 500);
}

// A bare name with no DefaultPath is the caller's relative name: written in the working folder and
// left as it was given.
TEST_F(PDFExportTest, ABareNameWithoutDefaultPathStaysRelative) {
    // The working folder belongs to the whole process. The destructor restores it even when an
    // ASSERT leaves the test early, and it runs before the fixture removes the folder.
    struct TWorkingFolder {
        QString Old = QDir::currentPath();
        ~TWorkingFolder() { QDir::setCurrent(Old); }
    } Restore;
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    Filter->FileName = "rel.pdf";
    Filter->DefaultPath.clear();
    Export({});
    EXPECT_EQ(Filter->FileName, "rel.pdf");
    EXPECT_TRUE(QFile::exists(Dir.filePath("rel.pdf")));
}

TEST_F(PDFExportTest, AFailedExportKeepsTheOldFile) {
    QFile Old(Filter->FileName);
    ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
    // Known content in the target shows whether the stopped export touched it.
    Old.write("old");
    Old.close();
    ASSERT_TRUE(Filter->Start());
    auto Page = MakePage(TAlphaColor(0xFFFF0000u));
    Filter->StartPage(Page.get(), 0);
    // Destroying the filter in the middle of a page must also remove its temporary file. From here
    // on Bytes() cannot be used, as it asks the filter for the name, so the file is opened by its
    // path.
    Filter.reset(); // stopped before Finish
    QFile F(Dir.filePath("out.pdf"));
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), "old");
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"out.pdf"});
}

TEST_F(PDFExportTest, AFolderThatCannotHoldTheFileRaises) {
    Filter->FileName = Dir.filePath("missing/out.pdf");
    // The export does not make the folder itself, and the failure comes at Start, before any page
    // has been drawn.
    EXPECT_THROW(Filter->Start(), EFOpenError);
}

// --- security ----------------------------------------------------------------------------------------------

TEST_F(PDFExportTest, ProtectedDocumentsOpenOnlyWithAPassword) {
    const struct {
        TvekPDFEncBits Flags;
        int P;
        const char* Print;
        const char* Modify;
    } Cases[] = {{{ePrint, eModify, eCopy, eAnnot}, -4, "full", "all"},
                 {{ePrint}, -60, "full", "none"},
                 {{}, -64, "none", "none"}};
    for (const auto& C : Cases) {
        Filter->UserPassword = "user";
        Filter->OwnerPassword = "owner";
        // The flags add to a base of -64: print 4, modify 8, copy 16 and annotations 32. Print
        // alone gives -60, and all four give -64 + 60 = -4.
        Filter->SetProtectionFlags(C.Flags);
        EXPECT_EQ(Filter->EncBits(), C.P);
        Export({TAlphaColor(0xFF336699u), TAlphaColor(0xFF00FF00u)});
        const QString F = Filter->FileName;
        // Either password must open the file, although only the owner's gives full rights.
        for (const char* Pass : {"user", "owner"}) {
            const TToolRun Check = Qpdf({"--check", QString("--password=") + Pass, F});
            EXPECT_EQ(Check.Code, 0) << Pass << Check.Out.constData();
        }
        // Opened as the user, so that qpdf reports the limited rights and no match for the owner
        // password, which shows that the two were kept apart.
        const TToolRun Json = Qpdf({"--json", "--json-key=encrypt", "--password=user", F});
        ASSERT_EQ(Json.Code, 0) << Json.Out.constData();
        const QJsonObject E = QJsonDocument::fromJson(Json.Out).object()["encrypt"].toObject();
        EXPECT_TRUE(E["encrypted"].toBool());
        EXPECT_TRUE(E["userpasswordmatched"].toBool());
        EXPECT_FALSE(E["ownerpasswordmatched"].toBool());
        const QJsonObject Params = E["parameters"].toObject();
        EXPECT_EQ(Params["bits"].toInt(), 128);
        EXPECT_EQ(Params["method"].toString(), "RC4");
        EXPECT_EQ(Params["P"].toInt(), C.P);
        // Revision 3 with version 2 is the standard handler's RC4 with keys longer than 40 bits; a
        // reader derives the key by these numbers, so they must agree with the way the file was
        // encrypted.
        EXPECT_EQ(Params["R"].toInt(), 3);
        EXPECT_EQ(Params["V"].toInt(), 2);
        const QJsonObject Caps = E["capabilities"].toObject();
        EXPECT_EQ(Caps["printhigh"].toBool(), QString(C.Print) == "full");
        EXPECT_EQ(Caps["modify"].toBool(), QString(C.Modify) == "all");
        EXPECT_EQ(Caps["extract"].toBool(), C.Flags.Contains(eCopy));
        EXPECT_EQ(Caps["modifyannotations"].toBool(), C.Flags.Contains(eAnnot));
        const TToolRun Wrong = Qpdf({"--check", "--password=wrong", F});
        EXPECT_NE(Wrong.Code, 0);
        EXPECT_TRUE(Wrong.Out.contains("invalid password")) << Wrong.Out.constData();
        // Decrypted, the first page's content is the fill again and Info reads back.
        const QString Plain = Dir.filePath("plain.pdf");
        // The export is compressed by default. The qdf mode unpacks the streams, so the fill can
        // be searched for as text.
        ASSERT_EQ(Qpdf({"--password=user", "--decrypt", "--qdf", "--object-streams=disable", F, Plain}).Code,
                  0);
        QFile D(Plain);
        ASSERT_TRUE(D.open(QIODevice::ReadOnly));
        const QByteArray Text = D.readAll();
        EXPECT_TRUE(Text.contains("0.19 0.39 0.59 rg")) << Text.left(2000).constData();
        // Info strings are encrypted too, so readable text here shows that their object keys are
        // right as well.
        const TToolRun Info = RunTool("pdfinfo", {"-upw", "user", F});
        EXPECT_TRUE(Info.Out.contains("Subject:         Vekora PDF export")) << Info.Out.constData();
        EXPECT_TRUE(Info.Out.contains("Encrypted:       yes")) << Info.Out.constData();
    }
}

TEST_F(PDFExportTest, AUserPasswordAloneBecomesTheOwnerPasswordToo) {
    Filter->UserPassword = "secret";
    Export({TAlphaColor(0xFFFF0000u)});
    // The export fills in the filter's own property, so the value stays set for a later export
    // with the same object.
    EXPECT_EQ(Filter->OwnerPassword, "secret");
    const TToolRun Json = Qpdf({"--json", "--json-key=encrypt", "--password=secret", Filter->FileName});
    const QJsonObject E = QJsonDocument::fromJson(Json.Out).object()["encrypt"].toObject();
    EXPECT_TRUE(E["ownerpasswordmatched"].toBool()) << Json.Out.constData();
    EXPECT_TRUE(E["userpasswordmatched"].toBool());
    // The Info strings are encrypted literal strings, no longer hexadecimal.
    EXPECT_FALSE(Bytes().contains("/Author <FEFF"));
    // Encrypted bytes are written between round brackets, with the special characters escaped.
    EXPECT_TRUE(Bytes().contains("/Author ("));
}

TEST_F(PDFExportTest, LongPasswordsCountTheirFirst32Bytes) {
    const QByteArray Long = "0123456789abcdef0123456789ABCDEF-and-more";
    Filter->UserPassword = Long;
    Export({TAlphaColor(0xFFFF0000u)});
    // The password set has 41 characters. Opening with the first 32 alone shows that the remaining
    // nine take no part in the key.
    EXPECT_EQ(Qpdf({"--check", "--password=" + QString::fromLatin1(Long.left(32)), Filter->FileName}).Code,
              0);
    // An empty password becomes padding alone, and a short one is followed by the start of the
    // same padding: "ab" is 61 62, then 28 bf.
    EXPECT_EQ(TvekPDFExport::PadPassword("").size(), 32);
    EXPECT_EQ(TvekPDFExport::PadPassword("ab").left(4).toHex(), "6162"
                                                                "28bf");
}

TEST(PDFSecurity, EscapesAndObjectKeys) {
    // Five of the twelve bytes gain a backslash, which makes 17. CR and LF must be escaped because
    // a reader turns a bare CR in a literal string into LF, which would damage encrypted bytes;
    // the 01 byte passes as it is.
    EXPECT_EQ(TvekPDFExport::EscapeSpecialChar(QByteArray("a(b)c\\d\re\nf\x01", 12)),
              QByteArray("a\\(b\\)c\\\\d\\re\\nf\x01", 17));
    std::unique_ptr<TvekPDFExport> F(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
    // Setting the document key directly lets ObjectKey be tried without running an export.
    F->FEncKey = QByteArray(16, 'k');
    // Only the three low bytes of the number enter the key.
    EXPECT_EQ(F->ObjectKey(5), F->ObjectKey(5 + 0x1000000));
    EXPECT_NE(F->ObjectKey(5), F->ObjectKey(6));
    // The standard handler uses the document key's length plus 5, but at most 16 bytes: 16 + 5 is
    // cut to 16.
    EXPECT_EQ(F->ObjectKey(1).size(), 16);
    EXPECT_EQ(TvekPDFExport::StrToUTF16H("A€"), "FEFF004120AC");
    // The same text with its mark, but as raw bytes instead of hex digits.
    EXPECT_EQ(TvekPDFExport::StrToUTF16("A").toHex(), "feff0041");
}
