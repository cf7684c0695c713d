/*
 * These tests save reports as template files, load them into fresh reports and check both the
 * objects that come back and the text in the file. They cover which options a file may change,
 * missing and damaged files, failed saves, passwords, templates that inherit from another, and
 * references between datasets, bands and styles. NewSilentMode decides how a failed load shows
 * itself: with simReThrow the exception reaches the test, with simSilent it ends up in Errors()
 * and the report stays empty. The password prompt and the settings file are global, so tests that
 * touch them take care to leave nothing of their own behind.
 */
#include "core/report/vekReport.h"

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"

#include "tests/core/report/vekTestObjects.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/IniFileScope.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

namespace {
// A file that cannot be opened gives empty bytes and no error, so a test comparing two results
// should first make sure that one of them has content.
QByteArray vekTemplateBytes(const QString& File) {
    QFile F(File);
    F.open(QIODevice::ReadOnly);
    return F.readAll();
}

// A report with one page of test objects, options and variables.
void vekFillTemplate(TvekReport& R) {
    // Loading makes objects from the class names in the file, so the test classes must be
    // registered before a template that uses them is read.
    vekRegisterTestObjects();
    auto* Page = new TvekTestPage(&R);
    Page->SetName("Page1");
    auto* Box = new TvekTestBoxView(Page);
    Box->SetName("Box1");
    Box->SetBounds(10, 20, 30, 40);
    // The quotes would end an XML attribute early if saving did not escape them.
    Box->FCaption = "Caption \"one\"";
    R.EngineOptions()->DoublePass = true;
    // The memory size here and the zoom below differ from the 10 and 1.0 that a loading report is
    // expected to keep, so a value taken over from the file would show.
    R.EngineOptions()->MaxMemSize = 77;
    R.PreviewOptions()->OutlineVisible = true;
    R.PreviewOptions()->Zoom = 2.5;
    R.ReportOptions()->Author = "Ann";
    R.ScriptText()->SetText("begin\n  x := 1;\nend.");
    R.Variables()->SetVariable(" Cat", Variant());
    R.Variables()->SetVariable("Rate", Variant(3));
}
} // namespace

TEST(VekTemplate, RoundTripAndOptionRules) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath("a.vk3");
    {
        TvekReport R;
        vekFillTemplate(R);
        R.SaveToFile(File);
    }
    TvekReport R;
    // Without this an error inside the load might only be collected; now it fails the test where
    // it happens.
    R.EngineOptions()->NewSilentMode = simReThrow;
    ASSERT_TRUE(R.LoadFromFile(File));
    EXPECT_TRUE(R.Errors()->Count() == 0) << R.Errors()->Text().toStdString();
    // A loaded template gains the data page in front of its own.
    ASSERT_EQ(R.PagesCount(), 2);
    EXPECT_EQ(R.Pages(0)->Name(), "Data");
    auto* Box = static_cast<TvekTestBoxView*>(R.FindObject("Box1"));
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(Box->Parent(), R.Pages(1));
    EXPECT_EQ(Box->FCaption, "Caption \"one\"");
    EXPECT_DOUBLE_EQ(Box->Top(), 20);
    EXPECT_EQ(R.ReportOptions()->Author, "Ann");
    EXPECT_EQ(R.ScriptText()->Strings(1), "  x := 1;");
    // The entry whose name starts with a space counts too, so there are two with Rate.
    EXPECT_EQ(R.Variables()->Count(), 2);
    EXPECT_EQ(R.Variables()->Variables("Rate").ToString(), "3");
    // The file may change DoublePass and OutlineVisible, not MaxMemSize or Zoom.
    EXPECT_TRUE(R.EngineOptions()->DoublePass);
    EXPECT_EQ(R.EngineOptions()->MaxMemSize, 10);
    EXPECT_TRUE(R.PreviewOptions()->OutlineVisible);
    EXPECT_DOUBLE_EQ(R.PreviewOptions()->Zoom, 1.0);
    // The mode chosen by the caller must survive loading, since it governs how that very load
    // reports its errors.
    EXPECT_EQ(R.EngineOptions()->NewSilentMode, simReThrow);
}

// The report's IniFile also names the library's settings file; a template that carries one left it
// pointing at the template's file for every later report, window and designer.
TEST(VekTemplate, TemplateLeavesTheSettingsFileAlone) {
    QTemporaryDir Dir;
    const QString Own = Dir.filePath("own.config");
    const QString FromTemplate = Dir.filePath("template.config");
    const QByteArray Template = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>"
                                "<TvekReport IniFile=\"" +
                                FromTemplate.toUtf8() + "\"/>";
    // Run once with no settings file of the report's own, where the default name applies, and once
    // with one set, which has to stay.
    for (const QString& Before : {QString(), Own}) {
        SCOPED_TRACE(Before.toStdString());
        vek_test::TIniFileScope Scope;
        TvekReport R;
        R.SetIniFile(Before);
        // Read after SetIniFile, so the comparison below shows what the load changes and not what
        // the setter did.
        const QString Settings = vekIniFileName();
        TMemoryStream Stream(Template);
        R.LoadFromStream(&Stream);
        EXPECT_EQ(R.IniFile(), Before);
        EXPECT_EQ(vekIniFileName(), Settings);
        EXPECT_EQ(R.GetIniFile()->FileName(), Before.isEmpty() ? vekDefaultIniFileName() : Before);
    }
}

TEST(VekTemplate, MissingAndMalformedFiles) {
    QTemporaryDir Dir;
    TvekReport R;
    // Filled first, so that the page count of 0 shows that a failed load has emptied the report.
    vekFillTemplate(R);
    EXPECT_FALSE(R.LoadFromFile(Dir.filePath("none.vk3")));
    EXPECT_EQ(R.PagesCount(), 0);
    // With true as second argument a missing file raises instead of returning false.
    EXPECT_THROW(R.LoadFromFile(Dir.filePath("none.vk3"), true), Exception);

    const QString Bad = Dir.filePath("bad.vk3");
    QFile F(Bad);
    F.open(QIODevice::WriteOnly);
    // The text breaks off inside a tag, so the reader meets an error after it has already started
    // on a page.
    F.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><TvekReport><TvekTestPage Name=\"P1\"><Broken");
    // Closing writes out buffered bytes; before that the load could see an empty file.
    F.close();
    R.EngineOptions()->NewSilentMode = simReThrow;
    try {
        R.LoadFromFile(Bad);
        // FAIL returns from the test and throws nothing, so the handler below cannot mistake it
        // for the error of the load.
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_TRUE(E.Message().contains("Invalid file format")) << E.Message().toStdString();
    }
}

TEST(VekTemplate, FailedSaveKeepsTheOldFile) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath("keep.vk3");
    TvekReport R;
    vekFillTemplate(R);
    R.SaveToFile(File);
    const QByteArray Before = vekTemplateBytes(File);
    // The file must be longer than the 64-byte limit used below, or the save would fit and not
    // fail. This also proves that the old content was read.
    ASSERT_GT(Before.size(), 64);
    // Makes the new content differ from the old, so a file that had been overwritten would not
    // compare equal.
    R.ReportOptions()->Author = "Somebody else";
    {
        // Tests run as root, which writes into read-only folders: a size limit makes the write fail.
        TFileSizeLimit Limit(64);
        EXPECT_THROW(R.SaveToFile(File), Exception);
    }
    // The limit ended with its block, so the checks from here on run without it.
    EXPECT_EQ(vekTemplateBytes(File), Before);
    // The failed save must not leave a half-written file beside the old one either.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"keep.vk3"});

    // A folder that cannot exist (its parent is a file) is reported too.
    EXPECT_THROW(R.SaveToFile(File + "/inner.vk3"), Exception);
    EXPECT_EQ(vekTemplateBytes(File), Before);
}

TEST(VekTemplate, ScrambledPasswordReopens) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath("pw.vk3");
    {
        TvekReport R;
        vekFillTemplate(R);
        R.ReportOptions()->Password = "abc";
        R.SaveToFile(File);
        // Scrambling concerns the file alone: the report that was saved keeps its password as
        // typed.
        EXPECT_EQ(R.ReportOptions()->Password, "abc");
    }
    const QByteArray Bytes = vekTemplateBytes(File);
    EXPECT_TRUE(Bytes.contains("ReportOptions.Password=\"WXY\"")) << Bytes.constData();

    QString Asked;
    // The prompt is a global hook and this lambda holds Asked by reference, so it has to be
    // replaced before the test returns.
    vekPasswordPrompt() = [&](QString& Typed) {
        Asked = "asked";
        Typed = "abc";
        return true;
    };
    TvekReport R;
    ASSERT_TRUE(R.LoadFromFile(File));
    EXPECT_EQ(Asked, "asked");
    EXPECT_EQ(R.ReportOptions()->Password, "abc");
    EXPECT_EQ(R.PagesCount(), 2); // with the data page

    vekPasswordPrompt() = [](QString& Typed) {
        Typed = "wrong";
        return true;
    };
    // The wrong password would otherwise raise; in silent mode the sign of failure is the empty
    // report, without the two pages loaded before.
    R.EngineOptions()->NewSilentMode = simSilent;
    R.LoadFromFile(File);
    EXPECT_EQ(R.PagesCount(), 0);

    // The prompt still answers wrongly, so this load can succeed only through the password
    // supplied in advance.
    R.ReportOptions()->HiddenPassword = "abc";
    R.LoadFromFile(File);
    EXPECT_EQ(R.PagesCount(), 2);
    // Leaves a prompt that captures nothing and declines, so later tests are not given this test's
    // answers.
    vekPasswordPrompt() = [](QString&) { return false; };
}

TEST(VekTemplate, ChildSavesOnlyInheritedDifferences) {
    QTemporaryDir Dir;
    const QString Base = Dir.filePath("base.vk3");
    const QString Child = Dir.filePath("child.vk3");
    {
        TvekReport R;
        vekFillTemplate(R);
        R.SaveToFile(Base);
    }
    {
        TvekReport R;
        // Set before the parent is named: "base.vk3" carries no folder, and the file lies beside
        // this one.
        R.SetFileName(Child);
        R.SetParentReport("base.vk3");
        // Naming the parent loads its objects at once, with no call of LoadFromFile, and marks
        // them as coming from an ancestor.
        ASSERT_NE(R.FindObject("Box1"), nullptr);
        EXPECT_TRUE(R.FindObject("Box1")->IsAncestor());
        static_cast<TvekTestBoxView*>(R.FindObject("Box1"))->FCaption = "changed";
        // A new object may sit on an inherited page; it is not itself inherited, which decides how
        // it is written.
        auto* Extra = new TvekTestBoxView(R.FindObject("Page1"));
        Extra->SetName("Extra");
        R.SaveToFile(Child);
    }
    const QByteArray Bytes = vekTemplateBytes(Child);
    EXPECT_TRUE(Bytes.contains("<TvekReport ParentReport=\"base.vk3\"")) << Bytes.constData();
    EXPECT_TRUE(Bytes.contains("<inherited Name=\"Page1\">")) << Bytes.constData();
    // Only the changed caption: the unchanged bounds come from the ancestor.
    EXPECT_TRUE(Bytes.contains("<inherited Name=\"Box1\" Caption=\"changed\"/>")) << Bytes.constData();
    // The new object is written whole, under its class.
    EXPECT_TRUE(Bytes.contains("<TvekTestBoxView Name=\"Extra\" Left=\"0\" Top=\"0\"")) << Bytes.constData();
    // The page and the box, and the data page the ancestor gained when it was loaded.
    EXPECT_EQ(Bytes.count("<inherited"), 3) << Bytes.constData();

    TvekReport R;
    R.EngineOptions()->NewSilentMode = simReThrow;
    ASSERT_TRUE(R.LoadFromFile(Child));
    auto* Box = static_cast<TvekTestBoxView*>(R.FindObject("Box1"));
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(Box->FCaption, "changed");
    // The child's file says nothing of the position, so 20 can only have come from the base
    // template.
    EXPECT_DOUBLE_EQ(Box->Top(), 20);
    EXPECT_NE(R.FindObject("Extra"), nullptr);
    EXPECT_FALSE(R.FindObject("Extra")->IsAncestor());
}

TEST(VekTemplate, HandWrittenFixtureLoads) {
    vekRegisterTestObjects();
    // The macro must be a string literal, because it is joined with the rest of the path at
    // compile time.
    const QString File = QStringLiteral(VEKORA_TEST_DATA "/report/sample.vk3");
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simSilent;
    // Without the password the report stays empty.
    ASSERT_TRUE(R.LoadFromFile(File));
    // The load returned true all the same: a found file counts as loaded, and the refused password
    // shows only in the empty report and in Errors().
    EXPECT_EQ(R.PagesCount(), 0);
    EXPECT_TRUE(R.Errors()->Text().contains("Invalid password")) << R.Errors()->Text().toStdString();

    R.ReportOptions()->HiddenPassword = "key";
    // From here on a load is expected to succeed, so any error should stop the test.
    R.EngineOptions()->NewSilentMode = simReThrow;
    ASSERT_TRUE(R.LoadFromFile(File));
    EXPECT_EQ(R.FileName(), File);
    EXPECT_EQ(R.ReportOptions()->Password, "key");
    EXPECT_EQ(R.ReportOptions()->Name, "Sample orders");
    EXPECT_EQ(R.ReportOptions()->Author, "Fixture");
    EXPECT_TRUE(R.EngineOptions()->DoublePass);
    EXPECT_EQ(R.EngineOptions()->MaxMemSize, 10);
    EXPECT_TRUE(R.PreviewOptions()->OutlineVisible);
    EXPECT_DOUBLE_EQ(R.PreviewOptions()->Zoom, 1.0);
    EXPECT_EQ(R.ScriptText()->Strings(1), "  Title.Caption := 'x';");

    // The list of Totals gives two names; the third entry is the category itself.
    ASSERT_EQ(R.Variables()->Count(), 3);
    TStringList Names;
    R.Variables()->GetVariablesList("Totals", &Names);
    EXPECT_EQ(Names.Text(), "Rate\nRegion\n");
    EXPECT_EQ(R.Variables()->Variables("Rate").ToString(), "0.25");
    // A text value keeps its quotes, unlike the number above.
    EXPECT_EQ(R.Variables()->Variables("Region").ToString(), "'North'");

    ASSERT_EQ(R.PagesCount(), 2); // with the data page
    auto* Title = static_cast<TvekTestBoxView*>(R.FindObject("Title"));
    ASSERT_NE(Title, nullptr);
    EXPECT_EQ(Title->FCaption, "Orders & \"totals\"");
    EXPECT_DOUBLE_EQ(Title->Height(), 22.68);
}

TEST(VekTemplate, RoundTripOfDataSetsPagesBandsAndStyles) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath("orders.vk3");
    // Has no owner and is declared before both reports, so it outlives them. The loading report
    // must find this very object again, since the dataset is not part of the template.
    TvekUserDataSet Orders(nullptr);
    Orders.SetUserName("Orders");
    {
        TvekReport R;
        R.DataSets()->Add(&Orders);
        TvekStyleItem* Title = R.Styles()->Add();
        Title->SetName("Title");
        Title->SetColor(TAlphaColor(0xFF336699u));
        Title->Font()->SetSize(14);
        auto* DataPage = new TvekDataPage(&R);
        DataPage->SetName("Data");
        auto* Page = new TvekReportPage(&R);
        Page->SetName("Page1");
        Page->SetLeftMargin(15);
        auto* Band = new TvekMasterData(Page);
        Band->SetName("MasterData1");
        Band->SetHeight(20);
        Band->SetDataSet(&Orders);
        auto* Memo = new TvekMemoView(Band);
        Memo->SetName("Memo1");
        Memo->SetBounds(5, 0, 100, 18);
        Memo->SetText("[Orders.\"Qty\"]");
        Memo->SetStyle("Title");
        // Belongs to the data page, so unlike Orders it is saved inside the template and made anew
        // on loading.
        auto* Local = new TvekUserDataSet(DataPage);
        Local->SetName("LocalData");
        Local->SetUserName("Local");
        Local->Fields()->SetText("A\nB");
        R.DataSets()->Add(Local);
        R.SaveToFile(File);
    }

    TvekReport R;
    R.EngineOptions()->NewSilentMode = simReThrow;
    ASSERT_TRUE(R.LoadFromFile(File));
    EXPECT_EQ(R.Errors()->Count(), 0) << R.Errors()->Text().toStdString();
    // The data page that the first save already had, and the report page.
    ASSERT_EQ(R.PagesCount(), 2);
    auto* Local = dynamic_cast<TvekUserDataSet*>(R.FindObject("LocalData"));
    ASSERT_NE(Local, nullptr);
    EXPECT_EQ(Local->Parent(), R.Pages(0));
    // The text was set as "A\nB"; reading it back ends every line, the last one included.
    EXPECT_EQ(Local->Fields()->Text(), "A\nB\n");
    ASSERT_EQ(R.DataSets()->Count(), 2);
    // The first entry points at the outside object, the second at the dataset just made from the
    // file, in the order in which they were added.
    EXPECT_EQ(R.DataSets()->Items(0)->DataSet(), &Orders);
    EXPECT_EQ(R.DataSets()->Items(1)->DataSet(), Local);
    // Found by its user name "Local" without regard to case; its component name is LocalData.
    EXPECT_EQ(R.GetDataset("local"), Local);

    auto* Page = dynamic_cast<TvekReportPage*>(R.FindObject("Page1"));
    ASSERT_NE(Page, nullptr);
    EXPECT_DOUBLE_EQ(Page->LeftMargin(), 15);
    auto* Band = dynamic_cast<TvekMasterData*>(R.FindObject("MasterData1"));
    ASSERT_NE(Band, nullptr);
    EXPECT_EQ(Band->Parent(), Page);
    EXPECT_DOUBLE_EQ(Band->Height(), 20);
    EXPECT_EQ(Band->DataSet(), &Orders);
    auto* Memo = dynamic_cast<TvekMemoView*>(R.FindObject("Memo1"));
    ASSERT_NE(Memo, nullptr);
    EXPECT_EQ(Memo->Parent(), Band);
    // Trimmed because the text may come back with a line end that was not set.
    EXPECT_EQ(Memo->Text().trimmed(), "[Orders.\"Qty\"]");
    EXPECT_EQ(Memo->Style(), "Title");

    ASSERT_EQ(R.Styles()->Count(), 1);
    TvekStyleItem* Title = R.Styles()->Find("title");
    ASSERT_NE(Title, nullptr);
    EXPECT_EQ(Title->Color(), TAlphaColor(0xFF336699u));
    // The item's font has long property names ("Font.PixelsPerInch"): they read back too.
    EXPECT_DOUBLE_EQ(Title->Font()->Size(), 14);
    ASSERT_NE(Title->Frame(), nullptr);

    // Setting the report's styles copies the set and applies it to the text objects.
    TvekStyles Other;
    TvekStyleItem* Item = Other.Add();
    Item->SetName("Title");
    Item->SetColor(TAlphaColor(0xFFFF0000u));
    R.SetStyles(&Other);
    // The report holds a copy, so Other stays the test's own, and the old colour 0xFF336699 has
    // given way to the new one.
    EXPECT_EQ(R.Styles()->Find("Title")->Color(), TAlphaColor(0xFFFF0000u));
    // Null is allowed and empties the set.
    R.SetStyles(nullptr);
    EXPECT_EQ(R.Styles()->Count(), 0);
}

// Stored data that fails part-way is read once more from its start; the references of the failed
// attempt belong to collection items that the second attempt frees, so they must not be set later.
TEST(VekTemplate, UnreadableStoredDataLeavesNoReferenceToFreedItems) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath("broken.vk3");
    {
        TvekReport R;
        auto* DataPage = new TvekDataPage(&R);
        DataPage->SetName("Data");
        auto* Local = new TvekUserDataSet(DataPage);
        Local->SetName("LocalData");
        Local->SetUserName("Local");
        // This entry holds a reference to the dataset, which is what a failed first attempt could
        // leave behind.
        R.DataSets()->Add(Local);
        R.SaveToFile(File);
    }
    QByteArray Text = vekTemplateBytes(File);
    // A property no object has, after the dataset list: the first attempt fails after reading it.
    const QByteArray Unknown = "040000005A005A005A005A00";
    const qsizetype At = Text.indexOf("PropData=\"");
    // indexOf gives -1 when the attribute is absent; the search for its end would then start in
    // the wrong place.
    ASSERT_GE(At, 0);
    // PropData=" is 10 characters long, so the search starts at the first character of the value
    // and finds the closing quote, not the opening one. With At = 50 it starts at 60.
    const qsizetype End = Text.indexOf('"', At + 10);
    // Inserting at the closing quote puts the extra bytes behind the stored data, so everything
    // before them is still read in full.
    Text.insert(End, Unknown);
    {
        QFile F(File);
        // The block closes the file before the report opens it, so the whole text is on disk by
        // then.
        ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
        F.write(Text);
    }

    TvekReport R;
    ASSERT_TRUE(R.LoadFromFile(File));
    // Read twice, the list still has one entry: what the first attempt added is gone and does not
    // stand beside the second.
    ASSERT_EQ(R.DataSets()->Count(), 1);
    // The reference must reach the dataset of this report, which shows that it was set on the item
    // that remained.
    EXPECT_EQ(R.DataSets()->Items(0)->DataSet(), R.FindObject("LocalData"));
}
