// `vekora build` end to end: a template and a data packet written here, built by the program, the saved
// prepared report loaded back into a fresh store; and the errors of the command.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "engine/vekPreviewPages.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

using namespace vekora;

namespace buildcommand_test {

using CommandResult = vek_test::TVekoraRun;

// The subcommand is put before the arguments here, so tests of `build` alone pass only what
// follows it. Tests that compare several commands, or change the environment, call
// vek_test::RunVekora directly.
CommandResult RunBuild(const QStringList& Args) {
    return vek_test::RunVekora(QStringList{"build"} + Args);
}

// ASSERT_TRUE needs a function that returns void and leaves only this helper: if the file cannot
// be opened, the failure is recorded but the calling test goes on. WriteOnly truncates, so a
// second call with the same name replaces the earlier text.
void WriteText(const QString& FileName, const QString& Text) {
    QFile F(FileName);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Text.toUtf8());
}

// A list of Rows cities: a page header with the title variable, a data band of two fields, a footer.
QString ListTemplate(const QString& RowText = "[Cities.&#34;Name&#34;]") {
    // RowText goes into XML as it stands, so it must already be escaped: quotes within the
    // attribute are written as &#34;. The %1 of CityName is the one placeholder in the text;
    // another percent sign followed by a digit would be taken for one too.
    return QString(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvekReport Version="2022.1.2" ReportOptions.Name="Cities" ScriptLanguage="PascalScript" ScriptText.Text="begin&#10;end.">
  <TvekReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TvekPageHeader Name="PageHeader1" Height="30" Left="0" Top="20" Width="718.1107">
      <TvekMemoView Name="Title" Left="0" Top="0" Width="400" Height="24" Text="[Title]"/>
    </TvekPageHeader>
    <TvekMasterData Name="MasterData1" Height="40" Left="0" Top="80" Width="718.1107" DataSetName="Cities">
      <TvekMemoView Name="CityName" Left="0" Top="0" Width="200" Height="20" Text="%1"/>
      <TvekMemoView Name="People" Left="200" Top="0" Width="200" Height="20" Text="[Cities.&#34;People&#34;]"/>
    </TvekMasterData>
    <TvekPageFooter Name="PageFooter1" Height="20" Left="0" Top="200" Width="718.1107">
      <TvekMemoView Name="PageNo" Left="0" Top="0" Width="200" Height="20" Text="Page [Page#]"/>
    </TvekPageFooter>
  </TvekReportPage>
</TvekReport>
)")
        .arg(RowText);
}

// Rows are numbered from 1, so row 60 is "City 60 & Co" with 60000 people. The ampersand is
// escaped in the packet and must come back as a plain one in the printed text. Zero rows give a
// valid packet with an empty ROWDATA.
QString CityPacket(int Rows) {
    QString Text = R"(<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="Name" fieldtype="string" WIDTH="40"/><FIELD attrname="People" fieldtype="i4"/>
</FIELDS><PARAMS/></METADATA><ROWDATA>
)";
    for (int I = 1; I <= Rows; ++I)
        Text += QString(R"(<ROW Name="City %1 &amp; Co" People="%2"/>)").arg(I).arg(I * 1000) + "\n";
    return Text + "</ROWDATA></DATAPACKET>\n";
}

// Follows one report through the whole path: the program builds and saves it, its standard output
// gives the page count, and the saved file is then loaded in this process and compared with that
// count and with the packet's rows.
TEST(BuildCommand, BuildsSavesAndTheFileLoadsBackIntoAFreshStore) {
    QTemporaryDir Dir;
    const QString Template = Dir.filePath("cities.vk3");
    const QString Data = Dir.filePath("cities.xml");
    const QString Out = Dir.filePath("cities.vkp");
    WriteText(Template, ListTemplate());
    WriteText(Data, CityPacket(60));

    // The name before the equals sign ties the packet to the template's DataSetName, and Title to
    // the [Title] text in the page header. The value mixes an apostrophe, tags and a percent sign,
    // to show that none of them is interpreted on the way.
    const CommandResult R =
        RunBuild({Template, "--dataset", "Cities=" + Data, "--var", "Title=It's <b>50%</b>", "-o", Out});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    bool Ok = false;
    // On success standard output holds the page count and nothing else but surrounding white
    // space; any further word would make toInt fail.
    const int Pages = R.Out.trimmed().toInt(&Ok);
    ASSERT_TRUE(Ok) << R.Out.toStdString();
    // The template's 190 mm of width are 718.1107 units, so the 277 mm between the margins are
    // about 1047. Less the header of 30 and the footer of 20, some 997 remain, room for 24 bands
    // of 40; 60 rows therefore need at least three pages.
    EXPECT_GE(Pages, 3);

    // Reading in a lambda closes the file before the store opens it below. The check inside is an
    // EXPECT because an ASSERT cannot return from a function that yields a value; if the open
    // fails, the array is empty and the count below fails.
    const QByteArray File = [&] {
        QFile F(Out);
        EXPECT_TRUE(F.open(QIODevice::ReadOnly));
        return F.readAll();
    }();
    // Counted in the raw bytes, so the check depends on the exact spelling in the saved file: with
    // three pages, exactly one occurrence is expected.
    EXPECT_EQ(File.count("ld=\"0\""), Pages - 2);

    // The services are registered before the report is made, and the cast below then expects its
    // preview pages to be the engine's own TvekPreviewPages.
    vekRegisterEngineServices();
    TvekReport Report(nullptr);
    auto* Store = dynamic_cast<TvekPreviewPages*>(Report.PreviewPages());
    ASSERT_NE(Store, nullptr);
    ASSERT_TRUE(Store->LoadFromFile(Out));
    // Fatal on a mismatch, since the loop below asks for pages by index up to the count the
    // program printed.
    ASSERT_EQ(Store->Count(), Pages);
    // This report never loaded the template, so the name can only have come out of the saved file.
    EXPECT_EQ(Report.ReportOptions()->Name, "Cities");
    QStringList Cities;
    for (int I = 0; I < Pages; ++I) {
        TvekReportPage* Page = Store->GetPage(I);
        ASSERT_NE(Page, nullptr);
        // Printed objects keep the names of their template objects, so the 60 copies of CityName
        // are all found under that one name, gathered page by page.
        for (TvekComponent* Obj : Page->AllObjects()) {
            auto* Memo = dynamic_cast<TvekMemoView*>(Obj);
            if (Memo == nullptr) continue;
            const QString Text = Memo->Text().trimmed();
            if (Memo->Name() == "Title") {
                EXPECT_EQ(Text, "It's <b>50%</b>");
            }
            if (Memo->Name() == "PageNo") {
                // Pages are indexed from 0 but numbered from 1: the page at index 2 must read
                // "Page 3".
                EXPECT_EQ(Text, QString("Page %1").arg(I + 1));
            }
            if (Memo->Name() == "CityName") Cities << Text;
        }
    }
    // The size is asserted first because first() and last() must not be called on an empty list. A
    // row lost or printed twice at a page break would change the count.
    ASSERT_EQ(Cities.size(), 60);
    EXPECT_EQ(Cities.first(), "City 1 & Co");
    EXPECT_EQ(Cities.last(), "City 60 & Co");
}

// A list with a title, a reprinted header, groups with sums, alternating-row highlights, script
// handlers before and after printing, two passes and "Page N of M", from a data packet: the prepared
// report is byte for byte the one saved in the fixture, so that no speed-up of the build changes what
// it makes.
TEST(BuildCommand, APreparedListIsByteForByteTheSavedOne) {
    QTemporaryDir Dir;
    const QString Data = QStringLiteral(VEKORA_TEST_DATA "/engine/");
    const CommandResult R = RunBuild({Data + "build_list.vk3", "--dataset", "Rows=" + Data + "build_list.xml",
                                      "-o", Dir.filePath("list.vkp")});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_EQ(R.Out.trimmed(), "5");
    QFile Built(Dir.filePath("list.vkp"));
    QFile Saved(Data + "build_list.vkp");
    ASSERT_TRUE(Built.open(QIODevice::ReadOnly));
    ASSERT_TRUE(Saved.open(QIODevice::ReadOnly));
    const QByteArray Got = Built.readAll(), Want = Saved.readAll();
    // Not fatal, so that files of different length still get the byte comparison below, which
    // tells where they part.
    EXPECT_EQ(Got.size(), Want.size());
    // Compared as a bool so that a failure prints an offset and not both files. The four-iterator
    // mismatch stops at the end of the shorter one: if 100 built bytes are a prefix of 120 saved
    // ones, the offset is 100.
    EXPECT_TRUE(Got == Want) << "first difference at byte "
                             << std::distance(
                                    Got.begin(),
                                    std::mismatch(Got.begin(), Got.end(), Want.begin(), Want.end()).first);
}

// Each case runs the command once and checks the exit code and both output streams. Mistakes in
// the command line itself give 2; files that cannot be read or written and reports that cannot be
// built give 1.
TEST(BuildCommand, ErrorsGoToStandardErrorWithAFailingExitCode) {
    QTemporaryDir Dir;
    const QString Template = Dir.filePath("cities.vk3");
    const QString Broken = Dir.filePath("broken.vk3");
    const QString Data = Dir.filePath("cities.xml");
    const QString BadData = Dir.filePath("bad.xml");
    WriteText(Template, ListTemplate());
    // The plus sign lacks its right operand. The XML itself is well formed, so this case gets past
    // the reading of the template and fails on the expression.
    WriteText(Broken, ListTemplate("[Cities.&#34;Name&#34; +]"));
    WriteText(Data, CityPacket(3));
    WriteText(BadData, "<DATAPACKET><METADATA>");
    const QString DataSet = "Cities=" + Data;

    const struct {
        const char* What;
        QStringList Args;
        int Code;
        const char* Says;
        // Cases that list only four values leave this null, and the check for unwanted text is
        // then skipped.
        const char* NotSaid = nullptr;
    } Cases[] = {
        {"no template", {}, 2, "no template"},
        {"unknown option", {Template, "--fast"}, 2, "unknown option"},
        {"variable without a value", {Template, "--var", "Title"}, 2, "--var"},
        {"option without its value", {Template, "-o"}, 2, "needs a value"},
        {"missing template", {Dir.filePath("none.vk3")}, 1, "cannot open"},
        {"damaged data packet", {Template, "--dataset", "Cities=" + BadData}, 1, "dataset Cities"},
        {"missing data packet",
         {Template, "--dataset", "Cities=" + Dir.filePath("none.xml")},
         1,
         "dataset Cities"},
        // Packets are read side by side; the first that fails, in the order given, is the one named.
        {"second of two packets damaged",
         {Template, "--dataset", DataSet, "--dataset", "Other=" + BadData},
         1,
         "dataset Other: ",
         "dataset Cities"},
        {"both of two packets missing",
         {Template, "--dataset", "First=" + Dir.filePath("a.xml"), "--dataset",
          "Second=" + Dir.filePath("b.xml")},
         1,
         "dataset First: ",
         "dataset Second"},
        {"broken expression", {Broken, "--dataset", DataSet, "--var", "Title=x"}, 1, "not built"},
        {"output not writable",
         {Template, "--dataset", DataSet, "-o", Dir.filePath("no/such/dir/out.vkp")},
         1,
         ""},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        const CommandResult R = RunBuild(C.Args);
        EXPECT_EQ(R.Code, C.Code) << R.Err.toStdString();
        // A failed build prints no page count, so a caller that reads standard output cannot take
        // a number from it.
        EXPECT_TRUE(R.Out.isEmpty()) << R.Out.toStdString();
        EXPECT_TRUE(R.Err.contains(C.Says)) << R.Err.toStdString();
        if (C.NotSaid != nullptr) EXPECT_FALSE(R.Err.contains(C.NotSaid)) << R.Err.toStdString();
        EXPECT_TRUE(R.Err.contains("vekora build")) << R.Err.toStdString();
    }
    // The case with the unwritable output names a path under "no"; the command must not create the
    // missing directories.
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("no")));
}

// Damaged templates must fail alike in `build` and `render`, with exit code 1 and a message that
// names the file.
TEST(BuildCommand, TemplatesThatDoNotLoadAreErrors) {
    QTemporaryDir Dir;
    // The damaged texts are made from this one. The tag is swapped in a copy, because replace()
    // changes the string it is called on; the cut keeps five characters of "DataSetName=", so the
    // file ends in "DataS", inside the open tag of MasterData1.
    const QString Whole = ListTemplate();
    const struct {
        const char* What;
        QString Text;
    } Cases[] = {
        {"empty file", ""},
        {"no template at all", "Cities of the world\n"},
        {"end tag that does not match", QString(Whole).replace("</TvekPageFooter>", "</TvekPageHeader>")},
        {"file cut off inside a tag", Whole.left(Whole.indexOf("DataSetName=") + 5)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        const QString File = Dir.filePath("t.vk3");
        // Every case reuses the same file name; writing truncates it, so nothing of a longer
        // earlier text is left behind.
        WriteText(File, C.Text);
        for (const char* Command : {"build", "render"}) {
            const CommandResult R = vek_test::RunVekora(
                QStringList{Command, File} +
                (QString(Command) == "render" ? QStringList{"-o", Dir.filePath("p.png")} : QStringList{}));
            EXPECT_EQ(R.Code, 1) << Command << ": " << R.Err.toStdString();
            EXPECT_TRUE(R.Out.isEmpty()) << R.Out.toStdString();
            EXPECT_TRUE(R.Err.contains(File + ": ")) << R.Err.toStdString();
        }
    }
    // Looked for both with and without a number before the extension, so a picture left under
    // either name is noticed.
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("p.png")));
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath("p.1.png")));
}

// Templates that inherit in a circle, name a parent that is no file, or place objects far beyond any
// page: `build` and `render` stop with exit 1 and say which file and why; nothing is written.
TEST(BuildCommand, HostileTemplatesAreRefusedNamingFileAndReason) {
    QTemporaryDir Dir;
    const QString Data = QStringLiteral(VEKORA_TEST_DATA "/reliability/");
    const struct {
        const char* File;
        // Every text listed must appear, in any order. For huge_sizes.vk3 that means both objects
        // are reported, not just the first one found.
        QStringList Says;
    } Cases[] = {
        {"inherit_self.vk3", {"inherit from each other", "inherit_self.vk3 -> "}},
        {"inherit_a.vk3", {"inherit from each other", "inherit_a.vk3 -> ", "inherit_b.vk3"}},
        {"parent_device.vk3", {"not a regular file"}},
        {"huge_top.vk3", {"FarAway: Top 1e+09"}},
        {"huge_sizes.vk3", {"Tall: Height 1e+308", "Above: Top -1e+300"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.File);
        const QString File = Data + QString::fromLatin1(C.File);
        for (const char* Command : {"build", "render"}) {
            const CommandResult R = vek_test::RunVekora(
                {Command, File, "-o", Dir.filePath(QString(Command) == "build" ? "out.vkp" : "out.png")});
            EXPECT_EQ(R.Code, 1) << Command << ": " << R.Err.toStdString();
            EXPECT_TRUE(R.Out.isEmpty()) << R.Out.toStdString();
            // The message must begin with the command and the full path, not merely contain them.
            // Both values go into one arg() call, so a percent sign in the path is not taken for a
            // placeholder.
            EXPECT_TRUE(R.Err.startsWith(QStringLiteral("vekora %1: %2: ").arg(Command, File)))
                << R.Err.toStdString();
            for (const QString& Says : C.Says) EXPECT_TRUE(R.Err.contains(Says)) << R.Err.toStdString();
        }
    }
    // The templates are read from the test data directory and the test writes nothing here itself,
    // so an entry in this directory could only be output of a refused run.
    EXPECT_TRUE(QDir(Dir.path()).isEmpty());
}

// --var gives the variable its text as it stands: quotes, markup-like text and line breaks alike.
TEST(BuildCommand, VariablesShowTheirTextAsItStands) {
    QTemporaryDir Dir;
    const QString Template = Dir.filePath("cities.vk3");
    const QString Data = Dir.filePath("cities.xml");
    WriteText(Template, ListTemplate());
    WriteText(Data, CityPacket(2));
    const struct {
        const char* What;
        QString Value;
        // The title as it should read, line by line, without line ends, so the check does not
        // depend on which kind of line break the saved report uses.
        QStringList Lines;
    } Cases[] = {
        {"quotes and percent", "It's '50%'", {"It's '50%'"}},
        {"two lines", "first line\nsecond 'line'", {"first line", "second 'line'"}},
        {"carriage return and line feed", "a\r\nb", {"a", "b"}},
        {"an expression stays text", "1 + 2", {"1 + 2"}},
    };
    vekRegisterEngineServices();
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        const QString Out = Dir.filePath("vars.vkp");
        const CommandResult R =
            RunBuild({Template, "--dataset", "Cities=" + Data, "--var", "Title=" + C.Value, "-o", Out});
        ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
        // A new report for each case, so no title from the previous one can be read again; the
        // saved file is overwritten under the same name.
        TvekReport Report(nullptr);
        auto* Store = dynamic_cast<TvekPreviewPages*>(Report.PreviewPages());
        ASSERT_NE(Store, nullptr);
        ASSERT_TRUE(Store->LoadFromFile(Out));
        // Stays empty if the first page has no Title object; the list of lines is then empty too
        // and the comparison fails.
        QString Title;
        for (TvekComponent* Obj : Store->GetPage(0)->AllObjects())
            if (auto* Memo = dynamic_cast<TvekMemoView*>(Obj); Memo != nullptr && Memo->Name() == "Title")
                Title = Memo->Text();
        // The pair \r\n must stand before the single \r: "a\r\nb" then splits into "a" and "b",
        // while \r tried first would leave an empty line between them. Empty lines at the end are
        // dropped next, as a line end after the text is no difference.
        QStringList Lines = Title.split(QRegularExpression("\r\n|\n|\r"));
        while (!Lines.isEmpty() && Lines.last().isEmpty()) Lines.removeLast();
        EXPECT_EQ(Lines, C.Lines) << Title.toStdString();
    }
}

// Without a desktop session Qt notes that XDG_RUNTIME_DIR is not set; a command prints only what it
// means to say.
TEST(BuildCommand, QtsOwnNotesStayOutOfTheCommandsOutput) {
    QTemporaryDir Dir;
    const QString Template = QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3");
    const QString Script = Dir.filePath("one.pas");
    WriteText(Script, "begin\nend.\n");
    // A copy of the whole environment less one variable: the program keeps the settings it needs
    // to start, and the condition for Qt's note holds on a desktop machine too.
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.remove("XDG_RUNTIME_DIR");
    const struct {
        const char* What;
        QStringList Args;
    } Cases[] = {
        {"build", {"build", Template, "-o", Dir.filePath("rows.vkp")}},
        {"render", {"render", Template, "--page", "1", "-o", Dir.filePath("rows.png")}},
        {"export", {"export", Template, "--format", "csv", "-o", Dir.filePath("rows.csv")}},
        {"script", {"script", Script, "--eval", "1 + 2"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        const CommandResult R = vek_test::RunVekora(C.Args, Env);
        EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
        // Each of the four commands has something to say on success, so silence on standard output
        // is a failure as well.
        EXPECT_FALSE(R.Out.isEmpty());
        EXPECT_EQ(R.Err.toStdString(), "");
    }
}

// Qt takes the first thread that uses its objects for the main one. Packets read on threads of their own
// while the command set itself up made Qt take a reading thread, whose end left Qt's main-thread data
// freed and in use (a heap corruption now and then); Qt says so in a warning, made fatal here.
TEST(BuildCommand, PacketsReadOnTheirOwnThreadsLeaveQtTheMainThread) {
    QTemporaryDir Dir;
    // Dir also serves as XDG_RUNTIME_DIR below. Qt warns if that directory is open to others than
    // its owner, and with warnings made fatal the program would stop for a reason this test is not
    // about.
    QFile::setPermissions(Dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString Template = Dir.filePath("list.vk3");
    WriteText(Template, ListTemplate());
    // The sizes are far apart, 3000 rows against 10, so the reading threads are likely to end at
    // quite different times. The template uses only Cities; Other is there to have a second packet
    // read.
    WriteText(Dir.filePath("a.xml"), CityPacket(3000));
    WriteText(Dir.filePath("b.xml"), CityPacket(10));
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // With this set, Qt aborts the program at its first warning, so a warning shows up as a
    // failing exit code and not only as text.
    Env.insert("QT_FATAL_WARNINGS", "1");
    Env.insert("XDG_RUNTIME_DIR", Dir.path());
    // The old order lost the main thread in most runs, not in every one.
    for (int Run = 0; Run < 3; ++Run) {
        SCOPED_TRACE(Run);
        const CommandResult R = vek_test::RunVekora(
            {"build", Template, "--dataset", "Cities=" + Dir.filePath("a.xml"), "--dataset",
             "Other=" + Dir.filePath("b.xml"), "-o", Dir.filePath("list.vkp")},
            Env);
        EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
        EXPECT_EQ(R.Err.toStdString(), "");
    }
}

} // namespace buildcommand_test
