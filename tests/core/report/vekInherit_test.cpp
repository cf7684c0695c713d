/*
 * Checks how a report takes on a template as its ancestor: its own pages are merged with the
 * template's, the result is saved and read back, and the ancestor's objects go when the report is
 * cleared or loads something else. The tests write the files into a temporary folder, build the
 * other report in memory, inherit, and look the objects up by name or by caption. The caption is
 * what tells the two sides apart, because after a name conflict the name alone does not say whose
 * object it is. The prompt that asks about conflicts is one shared hook, so a test that replaces
 * it needs the guard below to put a harmless one back.
 */
#include "core/report/vekReport.h"

#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"

#include "tests/core/report/vekTestObjects.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

namespace {
// The caption works as a mark of origin: a merge may give the box another name, but its caption
// still says which report it was made for.
TvekTestBoxView* vekInheritBox(TvekComponent* Parent, const QString& Name, const QString& Caption) {
    auto* Box = new TvekTestBoxView(Parent);
    Box->SetName(Name);
    Box->FCaption = Caption;
    return Box;
}

// The template: Page1 with Box1 ("base"); its script sets y.
QString vekInheritWriteBase(const QTemporaryDir& Dir) {
    // Registration comes before the first save or load, so each test that starts from this
    // template has the test classes known by then.
    vekRegisterTestObjects();
    const QString Base = Dir.filePath("base.vk3");
    TvekReport R;
    auto* Page = new TvekTestPage(&R);
    Page->SetName("Page1");
    vekInheritBox(Page, "Box1", "base");
    R.ScriptText()->SetText("begin\n  y := 1;\nend.");
    R.SaveToFile(Base);
    return Base;
}

// The report that starts to inherit: Page1 with Other (linked to Box1) and its own Box1 ("mine"),
// Page2 with Box2.
void vekInheritFillChild(TvekReport& R, const QTemporaryDir& Dir) {
    // The child is given a name in the template's own folder. That is why the tests may expect the
    // ancestor to be stored as plain "base.vk3" although they pass its full path.
    R.SetFileName(Dir.filePath("child.vk3"));
    // With simReThrow an error leaves the report as an exception, so a failed merge ends the test
    // and does not wait behind a message box.
    R.EngineOptions()->NewSilentMode = simReThrow;
    auto* Page = new TvekTestPage(&R);
    Page->SetName("Page1");
    auto* Other = vekInheritBox(Page, "Other", "other");
    // The link deliberately goes to the box whose name the template also uses. A rename has to
    // carry the link along, and a deletion has to lead it to the template's Box1.
    Other->FLink = vekInheritBox(Page, "Box1", "mine");
    auto* Page2 = new TvekTestPage(&R);
    Page2->SetName("Page2");
    vekInheritBox(Page2, "Box2", "two");
    R.ScriptText()->SetText("begin\n  x := 2;\nend.");
}

// Returns the first box with this caption, or null if there is none. The class is tested before
// the cast because the list also holds pages, which have no caption to read.
TvekTestBoxView* vekInheritFindCaption(TvekReport& R, const QString& Caption) {
    for (TvekComponent* Obj : R.AllObjects())
        if (Is<TvekTestBoxView>(Obj) && static_cast<TvekTestBoxView*>(Obj)->FCaption == Caption)
            return static_cast<TvekTestBoxView*>(Obj);
    return nullptr;
}

// The tests install prompts that capture their local variables by reference. This destructor
// replaces them when the test ends, also after a failed assertion, so that no later merge calls
// into variables that are gone.
struct TvekInheritPromptGuard {
    ~TvekInheritPromptGuard() {
        vekInheritErrorPrompt() = [](bool&) { return false; };
    }
};
} // namespace

// Both reports have a Page1 and a Box1, but only the box is a conflict: the pages of the same name
// become one, and Other is still found on Page1 afterwards. Each case starts from a new folder and
// a new report, so no outcome depends on the one before.
TEST(VekInherit, ConflictModes) {
    enum Outcome { Renamed, Deleted, Cancelled };
    struct Case {
        const char* Label;
        TvekInheriteMode Mode;
        int Answer; // prompt: -1 not expected, 0 cancel, 1 delete, 2 rename
        Outcome Expected;
    };
    const Case Cases[] = {
        {"rename", imRename, -1, Renamed},        {"delete", imDelete, -1, Deleted},
        {"ask, cancel", imDefault, 0, Cancelled}, {"ask, delete", imDefault, 1, Deleted},
        {"ask, rename", imDefault, 2, Renamed},
    };
    TvekInheritPromptGuard Guard;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        QTemporaryDir Dir;
        vekInheritWriteBase(Dir);
        int Asked = 0;
        // The return value says whether to go on, and the flag says how. Answer 0 returns false
        // and cancels; answer 1 returns true with the flag set, which deletes; answer 2 returns
        // true with the flag clear, which renames.
        vekInheritErrorPrompt() = [&](bool& DeleteDuplicates) {
            ++Asked;
            DeleteDuplicates = C.Answer == 1;
            return C.Answer != 0;
        };
        TvekReport R;
        vekInheritFillChild(R, Dir);
        const bool Result = R.InheritFromTemplate(Dir.filePath("base.vk3"), C.Mode);
        // The rename and delete modes settle the conflict without a question, hence 0. The default
        // mode asks once.
        EXPECT_EQ(Asked, C.Answer < 0 ? 0 : 1);
        EXPECT_EQ(Result, C.Expected != Cancelled);
        // Reading the template must not make the report take over the template's file name, or the
        // next save would overwrite base.vk3.
        EXPECT_EQ(R.FileName(), Dir.filePath("child.vk3"));
        EXPECT_EQ(R.Errors()->Count(), 0) << R.Errors()->Text().toStdString();

        auto* Other = vekInheritFindCaption(R, "other");
        ASSERT_NE(Other, nullptr);
        EXPECT_EQ(Other->Name(), "Other");
        ASSERT_NE(R.FindObject("Box2"), nullptr);
        EXPECT_EQ(R.FindObject("Box2")->Parent()->Name(), "Page2");
        // A null result stays null through the cast, so the assertion after it still catches a
        // missing Box1.
        auto* Box1 = static_cast<TvekTestBoxView*>(R.FindObject("Box1"));
        ASSERT_NE(Box1, nullptr);
        auto* Mine = vekInheritFindCaption(R, "mine");

        if (C.Expected == Cancelled) {
            // Everything as before.
            EXPECT_TRUE(R.ParentReport().isEmpty());
            EXPECT_EQ(Box1->FCaption, "mine");
            EXPECT_FALSE(Box1->IsAncestor());
            EXPECT_EQ(Other->FLink, Box1);
            // Its pages, and the data page the copy gained when it was read back.
            EXPECT_EQ(R.PagesCount(), 3);
            // The text was set without a final line break, but the list ends its last line with
            // one when it is read back.
            EXPECT_EQ(R.ScriptText()->Text(), "begin\n  x := 2;\nend.\n");
            continue;
        }
        EXPECT_EQ(R.ParentReport(), "base.vk3");
        // In both remaining outcomes the name Box1 belongs to the template's box. They differ only
        // in what became of the report's own box.
        EXPECT_EQ(Box1->FCaption, "base");
        EXPECT_TRUE(Box1->IsAncestor());
        EXPECT_TRUE(R.FindObject("Page1")->IsAncestor());
        EXPECT_FALSE(Other->IsAncestor());
        EXPECT_EQ(Other->Parent(), R.FindObject("Page1"));
        EXPECT_FALSE(R.FindObject("Page2")->IsAncestor());
        if (C.Expected == Renamed) {
            // The new name is the report's choice, so the box is found by its caption and its name
            // is only required to be something other than Box1.
            ASSERT_NE(Mine, nullptr);
            EXPECT_NE(Mine->Name(), "Box1");
            EXPECT_FALSE(Mine->IsAncestor());
            // The reference follows the renamed object.
            EXPECT_EQ(Other->FLink, Mine);
        } else {
            EXPECT_EQ(Mine, nullptr);
            // The own box is gone, so the link now leads to the object that carries its name, the
            // template's Box1.
            EXPECT_EQ(Other->FLink, Box1);
        }
        // The own script, then the template's as a comment.
        EXPECT_EQ(R.ScriptText()->Text(), "begin\n  x := 2;\nend.\n{\n"
                                          "**********Script from parent report**********\n"
                                          "begin\n  y := 1;\nend.\n}\n");
    }
}

// A merged report must survive the trip through its file. The first report is destroyed before the
// second one reads, so what is checked can come only from child.vk3 and the base.vk3 beside it.
TEST(VekInherit, ResultSavesAsAnInheritingTemplate) {
    QTemporaryDir Dir;
    vekInheritWriteBase(Dir);
    {
        TvekReport R;
        vekInheritFillChild(R, Dir);
        ASSERT_TRUE(R.InheritFromTemplate(Dir.filePath("base.vk3"), imDelete));
        R.SaveToFile(Dir.filePath("child.vk3"));
    }
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simReThrow;
    ASSERT_TRUE(R.LoadFromFile(Dir.filePath("child.vk3")));
    EXPECT_EQ(R.ParentReport(), "base.vk3");
    EXPECT_EQ(static_cast<TvekTestBoxView*>(R.FindObject("Box1"))->FCaption, "base");
    ASSERT_NE(R.FindObject("Other"), nullptr);
    // The link runs from an object of the child to one of the ancestor, so it can be resolved only
    // when both files' objects are present.
    EXPECT_EQ(static_cast<TvekTestBoxView*>(R.FindObject("Other"))->FLink, R.FindObject("Box1"));
    EXPECT_NE(R.FindObject("Box2"), nullptr);
    EXPECT_EQ(R.PagesCount(), 3); // with the data page
}

TEST(VekInherit, NoConflictAsksNothingAndOwnFileChangesNothing) {
    QTemporaryDir Dir;
    vekInheritWriteBase(Dir);
    TvekInheritPromptGuard Guard;
    bool Asked = false;
    // This prompt would cancel the merge, so an unexpected question shows twice: in Asked and in
    // the false result of the second call below.
    vekInheritErrorPrompt() = [&](bool&) {
        Asked = true;
        return false;
    };
    TvekReport R;
    R.SetFileName(Dir.filePath("own.vk3"));
    auto* Page = new TvekTestPage(&R);
    Page->SetName("Page1");
    vekInheritBox(Page, "Solo", "solo");
    // The report's own file name is refused as an ancestor and ParentReport stays empty. The file
    // own.vk3 is not on disk here.
    EXPECT_FALSE(R.InheritFromTemplate(Dir.filePath("own.vk3")));
    EXPECT_TRUE(R.ParentReport().isEmpty());
    EXPECT_TRUE(R.InheritFromTemplate(Dir.filePath("base.vk3")));
    EXPECT_FALSE(Asked);
    EXPECT_NE(R.FindObject("Solo"), nullptr);
    EXPECT_NE(R.FindObject("Box1"), nullptr);
    // The two reports' Page1 became one page, and the second page is the data page.
    EXPECT_EQ(R.PagesCount(), 2); // with the data page
}

// The report's links come back after the merge as a load resolves them: one to a component of a data
// module (written "Module.Name") too.
TEST(VekInherit, MergedLinksReachComponentsOfModules) {
    QTemporaryDir Dir;
    vekInheritWriteBase(Dir);
    TComponent Module(nullptr);
    Module.SetName("Shared");
    // Registering the module lets a link to its component be found again from the text
    // "Shared.Outside". It is taken out at the end because the module is a local variable.
    vekRegisterModule(&Module);
    auto* Outside = new TvekTestBoxView(&Module);
    Outside->SetName("Outside");
    TvekReport R;
    R.SetFileName(Dir.filePath("own.vk3"));
    R.EngineOptions()->NewSilentMode = simReThrow;
    auto* Page = new TvekTestPage(&R);
    Page->SetName("Page2");
    auto* Solo = vekInheritBox(Page, "Solo", "solo");
    Solo->FLink = Outside;
    ASSERT_TRUE(R.InheritFromTemplate(Dir.filePath("base.vk3")));
    // Solo is looked up again because the merge reads the report's objects back from a copy, so
    // the pointer from before it must not be used.
    auto* Merged = static_cast<TvekTestBoxView*>(R.FindObject("Solo"));
    ASSERT_NE(Merged, nullptr);
    EXPECT_EQ(Merged->FLink, Outside);
    EXPECT_EQ(R.Errors()->Count(), 0) << R.Errors()->Text().toStdString();
    vekUnregisterModule(&Module);
}

// A relative ancestor name is sought beside the template that names it, and then in the working folder
// (not the program's).
TEST(VekInherit, RelativeAncestorIsSoughtBesideTheTemplateThenInTheWorkingFolder) {
    QTemporaryDir Dir;
    vekInheritWriteBase(Dir); // base.vk3 with Box1 "base", in what becomes the working folder
    ASSERT_TRUE(QDir(Dir.path()).mkdir("own"));
    // This folder gets no base.vk3 of its own, so a template in it has to fall back on the working
    // folder.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("bare"));
    {
        TvekReport Other;
        auto* Page = new TvekTestPage(&Other);
        Page->SetName("Page1");
        vekInheritBox(Page, "Box1", "beside");
        Other.SaveToFile(Dir.filePath("own/base.vk3"));
    }
    // The working folder belongs to the whole process, so it is restored even when an assertion
    // leaves the test early. Being declared after Dir, this object is destroyed first, and the
    // process has left the temporary folder before it is removed.
    struct TWorkingFolder {
        const QString Saved = QDir::currentPath();
        ~TWorkingFolder() { QDir::setCurrent(Saved); }
    } Restore;
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    struct Case {
        const char* FileName; // the inheriting template's, empty for none
        const char* Expected;
    };
    for (const Case& C :
         {Case{"own/child.vk3", "beside"}, Case{"bare/child.vk3", "base"}, Case{"", "base"}}) {
        SCOPED_TRACE(C.FileName);
        TvekReport R;
        R.EngineOptions()->NewSilentMode = simReThrow;
        // Without a file name there is no folder beside the template, which leaves the working
        // folder as the place to look.
        if (*C.FileName != 0) R.SetFileName(Dir.filePath(C.FileName));
        R.SetParentReport("base.vk3");
        auto* Box1 = static_cast<TvekTestBoxView*>(R.FindObject("Box1"));
        ASSERT_NE(Box1, nullptr);
        EXPECT_EQ(Box1->FCaption, C.Expected);
    }
    TvekReport Designed;
    EXPECT_EQ(Designed.GetApplicationFolder(), "");
    Designed.SetIsDesigning(true);
    // The application folder is empty for a report that is not being designed; while designing it
    // is the working folder with a slash at its end.
    EXPECT_EQ(Designed.GetApplicationFolder(), QDir::currentPath() + "/");
}

TEST(VekInherit, ClearAndReloadDropTheAncestorsObjects) {
    QTemporaryDir Dir;
    vekInheritWriteBase(Dir);
    {
        TvekReport R;
        vekInheritFillChild(R, Dir);
        ASSERT_TRUE(R.InheritFromTemplate(Dir.filePath("base.vk3"), imRename));
        R.SaveToFile(Dir.filePath("child.vk3"));
    }
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simReThrow;
    ASSERT_TRUE(R.LoadFromFile(Dir.filePath("child.vk3")));
    ASSERT_NE(R.FindObject("Box1"), nullptr);
    R.Clear();
    // Nothing remains, not even the data page that the load brought.
    EXPECT_EQ(R.PagesCount(), 0);
    EXPECT_TRUE(R.ParentReport().isEmpty());
    EXPECT_FALSE(R.IsAncestor());

    // A plain template loaded after an inheriting one brings only its own objects.
    ASSERT_TRUE(R.LoadFromFile(Dir.filePath("child.vk3")));
    ASSERT_TRUE(R.LoadFromFile(Dir.filePath("base.vk3")));
    EXPECT_EQ(R.PagesCount(), 2); // with the data page
    EXPECT_EQ(R.FindObject("Other"), nullptr);
    // The name Box1 exists in both loads. This time base.vk3 is the loaded template itself, so the
    // box is the report's own and must have lost the ancestor mark.
    EXPECT_FALSE(R.FindObject("Box1")->IsAncestor());
}

// The child uses Page2 as the page of its subreport, and the template has an ordinary Page2.
// Joining pages by name alone would put the template's Base2 into the subreport.
TEST(VekInherit, SubreportKeepsItsOwnPage) {
    QTemporaryDir Dir;
    vekRegisterTestObjects();
    {
        TvekReport Base;
        auto* P1 = new TvekReportPage(&Base);
        P1->SetName("Page1");
        vekInheritBox(P1, "Box1", "base");
        auto* P2 = new TvekReportPage(&Base);
        P2->SetName("Page2");
        vekInheritBox(P2, "Base2", "base two");
        Base.SaveToFile(Dir.filePath("base.vk3"));
    }
    TvekReport R;
    R.SetFileName(Dir.filePath("child.vk3"));
    R.EngineOptions()->NewSilentMode = simReThrow;
    auto* P1 = new TvekReportPage(&R);
    P1->SetName("Page1");
    auto* P2 = new TvekReportPage(&R);
    P2->SetName("Page2");
    vekInheritBox(P2, "Inner", "inside the subreport");
    auto* Sub = new TvekSubreport(P1);
    Sub->SetName("Subreport1");
    Sub->SetPage(P2);

    ASSERT_TRUE(R.InheritFromTemplate(Dir.filePath("base.vk3"), imRename));
    auto* NewSub = dynamic_cast<TvekSubreport*>(R.FindObject("Subreport1"));
    ASSERT_NE(NewSub, nullptr);
    TvekReportPage* SubPage = NewSub->Page();
    ASSERT_NE(SubPage, nullptr);
    // Not the template's Page2: a page of its own holding the subreport's objects only.
    EXPECT_NE(SubPage, R.FindObject("Page2"));
    EXPECT_EQ(SubPage->Parent(), &R);
    ASSERT_NE(R.FindObject("Inner"), nullptr);
    EXPECT_EQ(R.FindObject("Inner")->Parent(), SubPage);
    EXPECT_EQ(R.FindObject("Base2")->Parent(), R.FindObject("Page2"));
    // The one object is Base2, so Inner was moved away with the subreport's page and not copied
    // onto both pages.
    EXPECT_EQ(R.FindObject("Page2")->Objects().size(), 1u);
}

// An inherited page turned to landscape gets new paper dimensions, which alone would make its size
// read "custom" after a reload: the paper size it has must be written too, and come back.
TEST(VekInherit, InheritedPageKeepsItsPaperSize) {
    QTemporaryDir Dir;
    {
        TvekReport Base;
        auto* Page = new TvekReportPage(&Base);
        Page->SetName("Page1");
        Base.SaveToFile(Dir.filePath("base.vk3"));
    }
    {
        TvekReport R;
        R.SetFileName(Dir.filePath("child.vk3"));
        R.EngineOptions()->NewSilentMode = simReThrow;
        R.SetParentReport("base.vk3");
        // The ancestor's page holds 256 as its paper size while the inherited Page1 holds 9, so
        // the two differ before anything on the page is changed.
        for (TvekComponent* Obj : R.ParentReportObject()->AllObjects())
            if (auto* Page = dynamic_cast<TvekReportPage*>(Obj)) EXPECT_EQ(Page->PaperSize(), 256);
        auto* Page = dynamic_cast<TvekReportPage*>(R.FindObject("Page1"));
        ASSERT_NE(Page, nullptr);
        EXPECT_EQ(Page->PaperSize(), 9);
        Page->SetOrientation(poLandscape);
        R.SaveToFile(Dir.filePath("child.vk3"));
    }
    TvekReport R;
    R.EngineOptions()->NewSilentMode = simReThrow;
    ASSERT_TRUE(R.LoadFromFile(Dir.filePath("child.vk3")));
    auto* Page = dynamic_cast<TvekReportPage*>(R.FindObject("Page1"));
    ASSERT_NE(Page, nullptr);
    EXPECT_EQ(Page->Orientation(), poLandscape);
    EXPECT_EQ(Page->PaperSize(), 9);
    // Landscape swaps the sides: 297 is now the width and 210 the height, and both come back from
    // the file together with the paper size 9.
    EXPECT_DOUBLE_EQ(Page->PaperWidth(), 297);
    EXPECT_DOUBLE_EQ(Page->PaperHeight(), 210);
}
