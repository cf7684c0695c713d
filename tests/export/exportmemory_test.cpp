// Exports within a memory budget: a report built with the file cache on and a budget too small for one
// page keeps its pages in the temporary file, exports exactly what the report kept in memory exports,
// does not pull its pages back into memory while exporting, and leaves no temporary file behind. The
// command does the same with its default budget and with --max-memory.

#include "core/report/vekReport.h"
#include "core/xml/vekXML.h"
#include "engine/vekPreviewPages.h"
#include "export/vekExportCSV.h"
#include "export/vekExportHTML.h"
#include "export/vekExportODF.h"
#include "rtl/Streams.h"
#include "tests/support/OwnTempFolder.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;
using vek_test::RunVekora;
using vek_test::TVekoraRun;

namespace exportmemory_test {

// A list of Rows numbered rows, five text objects a row, a page header and "Page N of M" (two passes).
QByteArray ListTemplate(int Rows) {
    QString Row;
    for (int I = 0; I < 5; ++I)
        Row += QStringLiteral(R"(<TvekMemoView Name="F%1" Left="%2" Top="0" Width="140" Height="18" )"
                              R"(Text="[&#60;Line#&#62; * %3] &#38; &#60;x&#62;"/>)")
                   .arg(I)
                   .arg(I * 140)
                   .arg(I + 1);
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvekReport Version="2022.1.2" EngineOptions.DoublePass="True" ReportOptions.Name="Memory" ScriptLanguage="PascalScript" ScriptText.Text="begin&#10;end.">
  <TvekDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"><TvekUserDataSet Name="UserRows" UserName="Rows" RangeEnd="reCount" RangeEndCount="%1"/></TvekDataPage>
  <TvekReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TvekPageHeader Name="PageHeader1" Height="24" Left="0" Top="10" Width="718.1107"><TvekMemoView Name="H1" Left="0" Top="0" Width="400" Height="18" Text="Rows"/></TvekPageHeader>
    <TvekMasterData Name="MasterData1" Height="18" Left="0" Top="50" Width="718.1107" DataSetName="Rows">%2</TvekMasterData>
    <TvekPageFooter Name="PageFooter1" Height="20" Left="0" Top="200" Width="718.1107"><TvekMemoView Name="P1" Left="0" Top="0" Width="200" Height="18" Text="Page [Page#] of [TotalPages#]"/></TvekPageFooter>
  </TvekReportPage>
</TvekReport>
)")
        .arg(Rows)
        .arg(Row)
        .toUtf8();
}

// Temporary files go to a folder of the test's own while it lives.
class ExportMemory : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid() && Temp.isValid());
        FOldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(Temp.path()));
        WriteTemplate("list.vk3", 400);
        // About two megabytes of pages: more than one megabyte of budget.
        WriteTemplate("long.vk3", 3000);
    }
    void WriteTemplate(const char* Name, int Rows) {
        QFile F(Dir.filePath(Name));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(ListTemplate(Rows));
    }
    void TearDown() override {
        if (FOldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FOldTemp);
    }

    QStringList TempFiles() const { return QDir(Temp.path()).entryList(QDir::Files | QDir::Hidden); }
    qint64 TempBlocks() const { return vek_test::FolderBlocks(Temp.path()); }

    // The report built from the template; with Spill, the file cache is on with no memory at all.
    std::unique_ptr<TvekReport> Build(bool Spill, const char* Template = "list.vk3") {
        auto R = std::make_unique<TvekReport>(nullptr);
        R->EngineOptions()->NewSilentMode = simSilent;
        R->SetShowProgress(false);
        R->LoadFromFile(Dir.filePath(Template), true);
        R->EngineOptions()->UseFileCache = Spill;
        R->EngineOptions()->MaxMemSize = 0;
        EXPECT_TRUE(R->PrepareReport(true));
        return R;
    }

    static QList<bool> LoadedPages(TvekReport& R) {
        auto* Store = static_cast<TvekPreviewPages*>(R.PreviewPages());
        TvekXMLItem* Pages = Store->XMLDoc()->Root()->FindItem(QStringLiteral("previewpages"));
        QList<bool> Loaded;
        for (int I = 0; I < Pages->Count(); ++I) Loaded << Pages->Items(I)->Loaded();
        return Loaded;
    }

    QTemporaryDir Dir;
    QTemporaryDir Temp;

private:
    QByteArray FOldTemp;
};

template <class TFilter> QByteArray ExportTo(TvekReport& R) {
    std::unique_ptr<TFilter> Filter(TvekCustomExportFilter::CreateNoRegister<TFilter>());
    TMemoryStream Out;
    Filter->Stream = &Out;
    Filter->ShowDialog = false;
    Filter->ShowProgress = false;
    EXPECT_TRUE(R.PreviewPages()->Export(Filter.get()));
    return Out.Bytes();
}

// The content of a spreadsheet package, as unzip reads it.
QByteArray OdsContent(const QByteArray& Package, const QString& Folder) {
    const QString File = Folder + QStringLiteral("/content.ods");
    QFile Out(File);
    EXPECT_TRUE(Out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Out.write(Package);
    Out.close();
    QProcess Unzip;
    Unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), File, QStringLiteral("content.xml")});
    EXPECT_TRUE(Unzip.waitForFinished(60000));
    EXPECT_EQ(Unzip.exitCode(), 0) << Unzip.readAllStandardError().toStdString();
    QFile::remove(File);
    return Unzip.readAllStandardOutput();
}

TEST_F(ExportMemory, PagesSpilledToTheTemporaryFileExportAsPagesKeptInMemory) {
    const std::unique_ptr<TvekReport> InMemory = Build(false);
    const QByteArray Csv = ExportTo<TvekCSVExport>(*InMemory);
    const QByteArray Html = ExportTo<TvekHTMLExport>(*InMemory);
    // The spreadsheet's grid and tables go to packed files with the file cache on.
    const QByteArray Ods = OdsContent(ExportTo<TvekODSExport>(*InMemory), Dir.path());
    ASSERT_TRUE(Ods.contains("<table:table ")) << Ods.left(200).toStdString();
    TMemoryStream Saved;
    InMemory->PreviewPages()->SaveToStream(&Saved);
    ASSERT_GT(InMemory->PreviewPages()->Count(), 5);
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();

    std::unique_ptr<TvekReport> Spilled = Build(true);
    ASSERT_EQ(Spilled->PreviewPages()->Count(), InMemory->PreviewPages()->Count());
    // The first two pages and the last stay; every other page went to the one temporary file.
    QList<bool> Expected(Spilled->PreviewPages()->Count(), false);
    Expected[0] = Expected[1] = Expected.back() = true;
    EXPECT_EQ(LoadedPages(*Spilled), Expected);
    EXPECT_EQ(TempFiles().size(), 1);

    EXPECT_EQ(ExportTo<TvekCSVExport>(*Spilled), Csv);
    EXPECT_EQ(ExportTo<TvekHTMLExport>(*Spilled), Html);
    EXPECT_EQ(OdsContent(ExportTo<TvekODSExport>(*Spilled), Dir.path()), Ods);
    TMemoryStream SpilledSaved;
    Spilled->PreviewPages()->SaveToStream(&SpilledSaved);
    EXPECT_EQ(SpilledSaved.Bytes(), Saved.Bytes());
    // Exporting read the pages from the file without taking them back into memory.
    EXPECT_EQ(LoadedPages(*Spilled), Expected);

    Spilled.reset();
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
}

TEST_F(ExportMemory, TheCommandExportsTheSameWithinAnyBudgetAndLeavesNoTemporaryFile) {
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("TMPDIR"), Temp.path());
    const QString Template = Dir.filePath("long.vk3");
    // The PDF is looked ahead in: each next page is rebuilt, from the file too, while one is drawn.
    for (const char* Format : {"csv", "html", "pdf"}) {
        SCOPED_TRACE(Format);
        QByteArray First;
        // The default budget keeps this report in memory; one megabyte does not.
        for (const QStringList& Budget : {QStringList(), QStringList{"--max-memory", "1"}}) {
            const QString Out = Dir.filePath(QStringLiteral("out.") + Format);
            const TVekoraRun R =
                RunVekora(QStringList{"export", Template, "--format", Format, "-o", Out} + Budget, Env);
            ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
            QFile F(Out);
            ASSERT_TRUE(F.open(QIODevice::ReadOnly));
            // What changes from one export to the next: the PDF's dates and ID.
            QString Text = QString::fromLatin1(F.readAll());
            Text.replace(QRegularExpression("\\(D:\\d{14}\\)"), "(D:)");
            Text.replace(QRegularExpression("/ID \\[<[0-9A-Fa-f]+><[0-9A-Fa-f]+>\\]"), "/ID []");
            const QByteArray Bytes = Text.toLatin1();
            EXPECT_FALSE(Bytes.isEmpty());
            if (First.isNull())
                First = Bytes;
            else
                EXPECT_EQ(Bytes, First);
            EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
        }
    }
}

// The document of Format exported from R: for the spreadsheet its content, as its package has dates.
QByteArray ExportFormat(TvekReport& R, const QString& Format, const QString& Folder) {
    if (Format == u"csv") return ExportTo<TvekCSVExport>(R);
    if (Format == u"html") return ExportTo<TvekHTMLExport>(R);
    return OdsContent(ExportTo<TvekODSExport>(R), Folder);
}

// An export that reads the pages for the last time (as the command does) gives their space in the
// page file back while it goes, writing what any other export writes; any other export leaves every
// page there to be read again.
TEST_F(ExportMemory, AOneShotExportGivesThePageFileBackAndAnyOtherKeepsThePages) {
    // Keyed: every page deflated with a key page, as those of a long report are, the first pass's too.
    const struct {
        QString Format;
        bool Keyed;
    } Cases[] = {{"csv", false}, {"html", true}, {"ods", false}, {"ods", true}};
    for (const auto& [Format, Keyed] : Cases) {
        SCOPED_TRACE(Format.toStdString() + (Keyed ? " keyed" : ""));
        const std::unique_ptr<TvekReport> R = Build(true, "long.vk3");
        auto* Store = static_cast<TvekPreviewPages*>(R->PreviewPages());
        if (Keyed) {
            Store->XMLDoc()->SetSwapDeflatedFrom(0);
            Store->XMLDoc()->SetSwapKeyedFrom(0);
            Store->Clear();
            ASSERT_TRUE(R->PrepareReport(true));
        }
        const int Count = Store->Count();
        const qint64 Whole = TempBlocks();
        ASSERT_GT(Whole, 64) << "the pages should take more than a few blocks";
        const QByteArray Kept = ExportFormat(*R, Format, Dir.path());
        ASSERT_FALSE(Kept.isEmpty());
        EXPECT_EQ(TempBlocks(), Whole);
        EXPECT_EQ(ExportFormat(*R, Format, Dir.path()), Kept);
        TMemoryStream Saved;
        Store->SaveToStream(&Saved);

        Store->SetPagesReadOnce(true);
        EXPECT_EQ(ExportFormat(*R, Format, Dir.path()), Kept);
        // What is left: the blocks records share with no neighbour given back, at the file's end.
        EXPECT_LE(TempBlocks(), 8) << Whole;
        // The pages kept in memory stay; those in the file are gone, and saying so is all that reading
        // them does.
        EXPECT_NE(Store->GetPageRef(0), nullptr);
        EXPECT_NE(Store->GetPageRef(Count - 1), nullptr);
        EXPECT_THROW(Store->GetPageRef(Count / 2), EInvalidOp);
        TMemoryStream Again;
        EXPECT_THROW(Store->SaveToStream(&Again), EInvalidOp);
        // A new build reads its pages as often as it likes.
        Store->Clear();
        ASSERT_TRUE(R->PrepareReport(true));
        EXPECT_FALSE(Store->PagesReadOnce());
        EXPECT_EQ(ExportFormat(*R, Format, Dir.path()), Kept);
        EXPECT_EQ(ExportFormat(*R, Format, Dir.path()), Kept);
    }

    // Pages outside the range exported, and those of a prepared file read partially, stay.
    const std::unique_ptr<TvekReport> R = Build(true, "long.vk3");
    auto* Store = static_cast<TvekPreviewPages*>(R->PreviewPages());
    const QString File = Dir.filePath("long.vkp");
    Store->SaveToFile(File);
    Store->Clear();
    ASSERT_TRUE(R->PrepareReport(true));
    Store->SetPagesReadOnce(true);
    std::unique_ptr<TvekCSVExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekCSVExport>());
    TMemoryStream Out;
    Filter->Stream = &Out;
    Filter->ShowDialog = false;
    Filter->ShowProgress = false;
    Filter->PageNumbers = QStringLiteral("3-5");
    ASSERT_TRUE(Store->Export(Filter.get()));
    for (int I : {2, 3, 4}) EXPECT_THROW(Store->GetPageRef(I), EInvalidOp) << I;
    for (int I : {1, 5, 6}) EXPECT_NE(Store->GetPageRef(I), nullptr) << I;

    const QByteArray Before = ReadFileBytes(File);
    ASSERT_TRUE(Store->LoadFromFile(File, true, true));
    Store->SetPagesReadOnce(true);
    const QByteArray Csv = ExportTo<TvekCSVExport>(*R);
    EXPECT_EQ(ExportTo<TvekCSVExport>(*R), Csv);
    Store->Clear();
    EXPECT_EQ(ReadFileBytes(File), Before);
}

// Each command ends at once when its work is done: the spill file it used is removed first, and what it
// printed is all there (to a pipe, whose output is buffered until flushed).
TEST_F(ExportMemory, EveryCommandEndsWithItsOutputCompleteAndItsSpillFileRemoved) {
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("TMPDIR"), Temp.path());
    const QString Template = Dir.filePath("long.vk3");
    const QStringList Spill{"--max-memory", "1"};
    const TVekoraRun Built =
        RunVekora(QStringList{"build", Template, "-o", Dir.filePath("b.vkp")} + Spill, Env);
    ASSERT_EQ(Built.Code, 0) << Built.Err.toStdString();
    const int Pages = Built.Out.trimmed().toInt();
    ASSERT_GT(Pages, 20) << Built.Out.toStdString();
    EXPECT_EQ(Built.Out, QString::number(Pages) + u'\n');
    EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();

    // One line a written file, every page's picture.
    QStringList PagePictures;
    for (int I = 1; I <= Pages; ++I) PagePictures << Dir.filePath(QStringLiteral("r.%1.png").arg(I));
    QStringList ExportPictures;
    for (int I = 1; I <= Pages; ++I) ExportPictures << Dir.filePath(QStringLiteral("e.%1.png").arg(I));
    struct TCase {
        const char* Name;
        QStringList Args;
        QStringList Lines;
    };
    const TCase Cases[] = {
        {"render", QStringList{"render", Template, "--zoom", "0.1", "-o", Dir.filePath("r.png")},
         PagePictures},
        {"export pdf",
         QStringList{"export", Template, "--format", "pdf", "-o", Dir.filePath("e.pdf")},
         {Dir.filePath("e.pdf")}},
        {"export png",
         QStringList{"export", Template, "--format", "png", "--option", "Resolution=10", "-o",
                     Dir.filePath("e.png")},
         ExportPictures},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        const TVekoraRun R = RunVekora(Case.Args + Spill, Env);
        ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
        EXPECT_EQ(R.Out, Case.Lines.join(u'\n') + u'\n');
        EXPECT_TRUE(R.Err.isEmpty()) << R.Err.toStdString();
        EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(' ').toStdString();
        for (const QString& File : Case.Lines) {
            if (File.endsWith(".png")) {
                EXPECT_FALSE(QImage(File).isNull()) << File.toStdString();
                continue;
            }
            QProcess Check;
            Check.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), File});
            ASSERT_TRUE(Check.waitForFinished(60000));
            EXPECT_EQ(Check.exitCode(), 0) << Check.readAllStandardError().toStdString();
            EXPECT_EQ(Check.readAllStandardOutput().trimmed().toInt(), Pages);
        }
    }
}

// A prepared report loaded partially keeps its later pages in the file and reads each as it is drawn:
// the exports are byte for byte those of the same file read whole, the pages stay on disk, and a page
// the load left unread that names an unknown object ends the export with the error a whole load gives.
TEST_F(ExportMemory, APreparedReportReadPartiallyExportsAsTheFileReadWhole) {
    const QString File = Dir.filePath("list.vkp");
    {
        const std::unique_ptr<TvekReport> Built = Build(false);
        Built->PreviewPages()->SaveToFile(File);
    }
    QFile In(File);
    ASSERT_TRUE(In.open(QIODevice::ReadOnly));
    const QByteArray Saved = In.readAll();
    In.close();
    const auto Load = [](const QString& Name, bool Partial) {
        auto R = std::make_unique<TvekReport>(nullptr);
        R->EngineOptions()->NewSilentMode = simSilent;
        R->EngineOptions()->UseFileCache = true;
        R->EngineOptions()->MaxMemSize = 0;
        static_cast<TvekPreviewPages*>(R->PreviewPages())->LoadFromFile(Name, true, Partial);
        return R;
    };
    const std::unique_ptr<TvekReport> Whole = Load(File, false);
    const std::unique_ptr<TvekReport> Partial = Load(File, true);
    const int Count = Whole->PreviewPages()->Count();
    ASSERT_GT(Count, 5);
    ASSERT_EQ(Partial->PreviewPages()->Count(), Count);
    QList<bool> OnDisk(Count, false);
    OnDisk[0] = OnDisk[1] = true;
    EXPECT_EQ(LoadedPages(*Partial), OnDisk);
    EXPECT_EQ(ExportTo<TvekCSVExport>(*Partial), ExportTo<TvekCSVExport>(*Whole));
    EXPECT_EQ(ExportTo<TvekHTMLExport>(*Partial), ExportTo<TvekHTMLExport>(*Whole));
    EXPECT_EQ(LoadedPages(*Partial), OnDisk);
    // Saved again, the pages read from the file are written as they stand there.
    TMemoryStream Again, WholeAgain;
    Partial->PreviewPages()->SaveToStream(&Again);
    Whole->PreviewPages()->SaveToStream(&WholeAgain);
    EXPECT_EQ(Again.Bytes(), WholeAgain.Bytes());

    // The third page is the first left in the file; its first text object gets a name nothing knows.
    QByteArray Unknown = Saved;
    const qsizetype Page3 = Unknown.indexOf(" ld=\"0\">");
    ASSERT_GT(Page3, 0);
    const qsizetype Name = Unknown.indexOf("<m", Page3) + 1;
    qsizetype NameEnd = Name;
    while (NameEnd < Unknown.size() && !QByteArray(" />").contains(Unknown.at(NameEnd))) ++NameEnd;
    Unknown.replace(Name, NameEnd - Name, "zz9");
    // An element left open inside a later page, and a file cut short.
    QByteArray Unclosed = Saved;
    const qsizetype Close = Unclosed.lastIndexOf("</page0>");
    Unclosed.remove(Close, 8);
    const struct {
        const char* What;
        QByteArray Bytes;
        bool LoadsPartially;
    } Cases[] = {
        {"unknown object on a page left in the file", Unknown, true},
        {"element left open", Unclosed, false},
        {"cut short", Saved.left(Saved.size() / 2), false},
        {"cut inside the last page",
         Saved.left(Saved.lastIndexOf("</previewpages>") - 3) + "</preparedreport>", false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const QString Damaged = Dir.filePath("damaged.vkp");
        QFile Out(Damaged);
        ASSERT_TRUE(Out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Out.write(Case.Bytes);
        Out.close();
        // Read whole, every damage is found at once; the store keeps what it held.
        TvekReport Shown(nullptr);
        auto* Store = static_cast<TvekPreviewPages*>(Shown.PreviewPages());
        try {
            Store->LoadFromFile(Damaged, true, false);
            ADD_FAILURE() << "loaded";
        } catch (const Exception& E) {
            if (Case.LoadsPartially) {
                EXPECT_EQ(E.Message(), "Page 3: unknown object \"zz9\"");
            }
        }
        EXPECT_EQ(Store->Count(), 0);
        if (!Case.LoadsPartially) {
            EXPECT_THROW(Store->LoadFromFile(Damaged, true, true), Exception);
            EXPECT_EQ(Store->Count(), 0);
            continue;
        }
        const std::unique_ptr<TvekReport> R = Load(Damaged, true);
        ASSERT_EQ(R->PreviewPages()->Count(), Count);
        std::unique_ptr<TvekCSVExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekCSVExport>());
        TMemoryStream Csv;
        Filter->Stream = &Csv;
        Filter->ShowDialog = false;
        Filter->ShowProgress = false;
        EXPECT_FALSE(R->PreviewPages()->Export(Filter.get()));
        EXPECT_TRUE(R->Errors()->Text().contains("Page 3: unknown object \"zz9\""))
            << R->Errors()->Text().toStdString();
    }

    // The command takes the same path: the damaged page is a clean failure naming it.
    QFile Out(Dir.filePath("damaged.vkp"));
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Out.write(Unknown);
    Out.close();
    const TVekoraRun R = RunVekora(
        {"export", Dir.filePath("damaged.vkp"), "--format", "csv", "-o", Dir.filePath("damaged.csv")});
    EXPECT_EQ(R.Code, 1) << R.Err.toStdString();
    EXPECT_TRUE(R.Err.contains("Page 3: unknown object \"zz9\"")) << R.Err.toStdString();
}

} // namespace exportmemory_test
