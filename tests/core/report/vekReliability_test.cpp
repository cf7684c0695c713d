// Broken and hostile templates: each is refused with an error that names what is wrong, and nothing
// recurses, blocks or overflows.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/objects/vekTextLayout.h"
#include "core/objects/vekViews.h"
#include "core/report/vekReport.h"
#include "rtl/SysUtils.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

using namespace vekora;

namespace {

const QString DataDir = QStringLiteral(VEKORA_TEST_DATA "/reliability/");

// Loads a template as a program would (errors collected, not shown) and returns its errors.
QString LoadErrors(TvekReport& Report, const QString& FileName) {
    Report.EngineOptions()->NewSilentMode = simSilent;
    Report.LoadFromFile(FileName, true);
    return Report.Errors()->Text();
}

QString Fifo(const QTemporaryDir& Dir) {
    const QString Path = Dir.filePath(QStringLiteral("pipe"));
    EXPECT_EQ(mkfifo(QFile::encodeName(Path).constData(), 0600), 0);
    return Path;
}

} // namespace

TEST(TemplateInheritance, ACycleIsAnErrorThatNamesTheFiles) {
    struct Case {
        const char* File;
        QStringList Named;
    } Cases[] = {
        {"inherit_self.vk3", {"inherit_self.vk3"}},
        {"inherit_a.vk3", {"inherit_a.vk3", "inherit_b.vk3"}},
    };
    for (const Case& C : Cases) {
        TvekReport Report;
        const QString Errors = LoadErrors(Report, DataDir + QString::fromLatin1(C.File));
        EXPECT_TRUE(Errors.contains(QStringLiteral("inherit from each other"))) << Errors.toStdString();
        for (const QString& Name : C.Named) EXPECT_TRUE(Errors.contains(Name)) << Errors.toStdString();
        // The same report loads a sound template afterwards: nothing of the cycle is left behind.
        const QString After = LoadErrors(Report, QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3"));
        EXPECT_TRUE(After.isEmpty()) << After.toStdString();
    }
}

TEST(TemplateInheritance, AParentThatIsNoRegularFileIsAnError) {
    QTemporaryDir Dir;
    const QString Pipe = Fifo(Dir);
    const QString ViaPipe = Dir.filePath(QStringLiteral("via_pipe.vk3"));
    {
        QFile Out(ViaPipe);
        ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
        Out.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvekReport ParentReport=\"pipe\"/>\n");
    }
    for (const QString& File : {DataDir + QStringLiteral("parent_device.vk3"),
                                DataDir + QStringLiteral("parent_folder.vk3"), ViaPipe}) {
        TvekReport Report;
        const QString Errors = LoadErrors(Report, File);
        EXPECT_TRUE(Errors.contains(QStringLiteral("not a regular file"))) << Errors.toStdString();
    }
}

TEST(TemplateFiles, OnlyRegularFilesAreRead) {
    QTemporaryDir Dir;
    for (const QString& File : {QStringLiteral("/dev/zero"), Dir.path(), Fifo(Dir)}) {
        TvekReport Report;
        try {
            Report.LoadFromFile(File, true);
            ADD_FAILURE() << File.toStdString() << " was read";
        } catch (const EFOpenError& E) {
            EXPECT_TRUE(E.Message().contains(File)) << E.Message().toStdString();
        }
    }
}

TEST(TemplateBounds, CoordinatesAndSizesBeyondTheLimitAreRefusedByName) {
    struct Case {
        const char* File;
        QStringList Named;
    } Cases[] = {
        {"huge_top.vk3", {"FarAway: Top 1e+09"}},
        {"huge_sizes.vk3", {"Tall: Height 1e+308", "Above: Top -1e+300"}},
    };
    for (const Case& C : Cases) {
        TvekReport Report;
        const QString Errors = LoadErrors(Report, DataDir + QString::fromLatin1(C.File));
        for (const QString& Named : C.Named) EXPECT_TRUE(Errors.contains(Named)) << Errors.toStdString();
        EXPECT_FALSE(Errors.contains(QStringLiteral("Fine"))) << Errors.toStdString();
        // What was refused is reset, so nothing goes on with the value.
        for (TvekComponent* Obj : Report.AllObjects()) {
            EXPECT_LE(std::fabs(Obj->Top()), 100000) << Obj->Name().toStdString();
            EXPECT_LE(std::fabs(Obj->Height()), 100000) << Obj->Name().toStdString();
        }
    }
}

// Nothing draws an object inside a view (only a cross-tab draws what its cells hold): it is refused by
// name, with its holder, and taken out with what it holds, so that it neither stays silently nor
// comes back when the template is saved.
TEST(TemplateNesting, ObjectsInsideAViewAreRefusedByName) {
    TvekReport Report;
    LoadErrors(Report, DataDir + QStringLiteral("nested_views.vk3"));
    QStringList Errors = Report.Errors()->ToStringList();
    Errors.sort();
    EXPECT_EQ(
        Errors,
        QStringList(
            {QStringLiteral("Caption lies inside Logo, which cannot hold other objects: Caption is skipped"),
             QStringLiteral("Inner lies inside Outer, which cannot hold other objects: Inner is skipped")}));
    for (const char* Gone : {"Inner", "Innermost", "Caption"})
        EXPECT_EQ(Report.FindObject(QString::fromLatin1(Gone)), nullptr) << Gone;
    for (const char* Kept : {"Outer", "Logo", "Fine"})
        EXPECT_NE(Report.FindObject(QString::fromLatin1(Kept)), nullptr) << Kept;
}

TEST(ViewDrawing, PixelRoundingClampsAndNeverOverflows) {
    EXPECT_EQ(vekViewRound(2.5), 2);
    EXPECT_EQ(vekViewRound(-3.5), -4);
    EXPECT_EQ(vekViewRound(1e308), 1000000000);
    EXPECT_EQ(vekViewRound(-1e300), -1000000000);
    EXPECT_EQ(vekViewRound(std::numeric_limits<double>::infinity()), 1000000000);
    EXPECT_EQ(vekViewRound(std::numeric_limits<double>::quiet_NaN()), 0);

    // Views far outside the page draw without signed overflow (the sanitizer build checks it).
    TvekReport Report;
    auto* Page = new TvekReportPage(&Report);
    TBitmapCanvas Canvas(50, 50);
    Canvas.BeginScene();
    auto* Memo = new TvekMemoView(Page);
    Memo->SetText(QStringLiteral("x"));
    auto* Line = new TvekLineView(Page);
    auto* Shape = new TvekShapeView(Page);
    for (TvekView* View :
         {static_cast<TvekView*>(Memo), static_cast<TvekView*>(Line), static_cast<TvekView*>(Shape)}) {
        View->SetBounds(-1e300, 1e308, 1e308, 1e308);
        View->Draw(&Canvas, 1, 1, 0, 0);
    }
    Canvas.EndScene();
}

TEST(TextDrawing, OnlyWhatTheBoxCanShowIsLaidOut) {
    // A 10 x 2 row box (pitch 10, so characters at least 1 pixel wide): 4 rows of 12 characters.
    const QString Lines = QStringLiteral("first\nsecond\nthird\nfourth\nfifth\n").repeated(1000);
    const QString Top = vekVisibleText(Lines, 10, 20, 10, haLeft, vaTop, true);
    EXPECT_EQ(Top, QStringLiteral("first\nsecond\nthird\nfourth"));
    const QString Bottom = vekVisibleText(Lines + QStringLiteral("last"), 10, 20, 10, haLeft, vaBottom, true);
    EXPECT_EQ(Bottom, QStringLiteral("second\nthird\nfourth\nfifth\nlast").right(Bottom.size()));
    EXPECT_TRUE(Bottom.endsWith(QStringLiteral("fifth\nlast")));
    // One long paragraph: as many characters as the rows could hold, from the start.
    const QString Long = QString(100000, u'x');
    EXPECT_EQ(vekVisibleText(Long, 10, 20, 10, haLeft, vaTop, true).size(), 4 * 12);
    EXPECT_EQ(vekVisibleText(Long, 10, 20, 10, haLeft, vaCenter, true).size(), 4 * 12);
    // Without wrapping a left-aligned line shows only its start; a right-aligned one stays whole.
    EXPECT_EQ(vekVisibleText(Long, 10, 20, 10, haLeft, vaTop, false).size(), 12);
    EXPECT_EQ(vekVisibleText(Long, 10, 20, 10, haRight, vaTop, false).size(), Long.size());
    // Short texts and a box without line pitch come back whole.
    EXPECT_EQ(vekVisibleText(QStringLiteral("short"), 10, 20, 10, haLeft, vaTop, true),
              QStringLiteral("short"));
    EXPECT_EQ(vekVisibleText(Long, 10, 20, 0, haLeft, vaTop, true), Long);

    // Drawing a text object of megabytes finishes as quickly as a short one would.
    TvekReport Report;
    auto* Page = new TvekReportPage(&Report);
    auto* Memo = new TvekMemoView(Page);
    Memo->SetBounds(0, 0, 200, 40);
    Memo->SetText(QStringLiteral("many words in a line ").repeated(150000));
    TBitmapCanvas Canvas(200, 40);
    Canvas.BeginScene();
    Memo->Draw(&Canvas, 1, 1, 0, 0);
    Canvas.EndScene();
}

TEST(PictureFiles, AFileLinkToAFifoIsRefusedAtOnce) {
    QTemporaryDir Dir;
    TvekReport Report;
    auto* Page = new TvekReportPage(&Report);
    auto* Picture = new TvekPictureView(Page);
    Picture->FFileLink = Fifo(Dir);
    EXPECT_THROW(Picture->GetData(), EFOpenError);
}

TEST(ReportExpressions, ALongFlatChainInATextIsRefusedNotOverflowed) {
    TvekReport Report;
    Report.EngineOptions()->NewSilentMode = simSilent;
    QString Chain = QStringLiteral("1");
    for (int I = 1; I < 50000; ++I) Chain += QStringLiteral("+1");
    try {
        Report.Calc(Chain);
        ADD_FAILURE() << "the chain was computed";
    } catch (const Exception& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("nested too deeply"))) << E.Message().toStdString();
    }
    // A long chain within the limit is computed.
    QString Short = QStringLiteral("1");
    for (int I = 1; I < 1000; ++I) Short += QStringLiteral("+1");
    EXPECT_EQ(Report.Calc(Short).ToInt64(), 1000);
}
