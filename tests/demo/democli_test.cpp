// `vekora build --data DIR`: the demo's tables registered as the data module does, for the samples.

#include "demo/vekDemoData.h"

#include "core/objects/vekPages.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

using namespace vekora;

namespace democli_test {

struct TRun : vek_test::TVekoraRun {};

// The standard output without its final line break.
TRun RunVekora(const QStringList& Args) {
    TRun R{vek_test::RunVekora(Args)};
    R.Out = R.Out.trimmed();
    return R;
}

QString Sample(int Number) {
    return QStringLiteral(VEKORA_DEMO_DIR "/samples/%1.vk3").arg(Number);
}

const QString kDataDir = QStringLiteral(VEKORA_DEMO_DIR "/Data");

TEST(DemoCli, BuildWithTheDemoTables) {
    // Customers, orders and items linked as in the program: more than one page, no complaint.
    TRun R = RunVekora({"build", Sample(4), "--data", kDataDir});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_GT(R.Out.toInt(), 1) << R.Out.toStdString();
    // The option's "=" form; a picture sample.
    R = RunVekora({"build", Sample(8), "--data=" + kDataDir});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_GE(R.Out.toInt(), 1);
    // Without the tables the sample does not build.
    R = RunVekora({"build", Sample(4)});
    EXPECT_EQ(R.Code, 1);
}

TEST(DemoCli, MissingTableReportedOthersServe) {
    QTemporaryDir Dir;
    for (const QString& File : vekDemoDataFiles()) {
        if (File == "biolife.xml") continue;
        ASSERT_TRUE(QFile::copy(QDir(kDataDir).filePath(File), Dir.filePath(File)));
    }
    // The customer list needs no fish: it builds, and the missing file is named.
    TRun R = RunVekora({"build", Sample(1), "--data", Dir.path()});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_EQ(R.Out, "1");
    EXPECT_TRUE(R.Err.contains("biolife.xml")) << R.Err.toStdString();
    // The fish catalogue does need them.
    R = RunVekora({"build", Sample(8), "--data", Dir.path()});
    EXPECT_EQ(R.Code, 1);
    EXPECT_TRUE(R.Err.contains("biolife.xml"));
    EXPECT_TRUE(R.Err.contains("Bio")) << R.Err.toStdString();
}

TEST(DemoCli, RenderSampleOneWithTheDemoTables) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath("sample1.png");
    TRun R = RunVekora({"render", Sample(1), "--data", kDataDir, "-o", Out});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    QImage Page(Dir.filePath("sample1.1.png"));
    ASSERT_FALSE(Page.isNull());
    // An A4 page at 96 pixels an inch, with the title's dark blue somewhere near its top.
    EXPECT_EQ(Page.width(), 794);
    bool Ink = false;
    for (int Y = 30; Y < 80 && !Ink; ++Y)
        for (int X = 0; X < Page.width() && !Ink; ++X)
            Ink = qBlue(Page.pixel(X, Y)) > qRed(Page.pixel(X, Y)) + 40;
    EXPECT_TRUE(Ink);
}

// `render` draws the report a template builds as it stands; the pictures are the ones the saved
// prepared report of the same build gives (texts, a picture of the data, gradients, check boxes).
TEST(DemoCli, RenderOfATemplateDrawsAsItsSavedPreparedReport) {
    QTemporaryDir Dir;
    for (int Number : {1, 8, 31}) {
        SCOPED_TRACE(Number);
        const QString Prepared = Dir.filePath(QStringLiteral("s%1.vkp").arg(Number));
        TRun R = RunVekora({"build", Sample(Number), "--data", kDataDir, "-o", Prepared});
        ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
        const QString Direct = Dir.filePath(QStringLiteral("direct%1.png").arg(Number));
        const QString Saved = Dir.filePath(QStringLiteral("saved%1.png").arg(Number));
        R = RunVekora({"render", Sample(Number), "--data", kDataDir, "--page", "1", "-o", Direct});
        ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
        R = RunVekora({"render", Prepared, "--page", "1", "-o", Saved});
        ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
        const QImage A(Dir.filePath(QStringLiteral("direct%1.1.png").arg(Number)));
        const QImage B(Dir.filePath(QStringLiteral("saved%1.1.png").arg(Number)));
        ASSERT_FALSE(A.isNull());
        EXPECT_EQ(A.convertToFormat(QImage::Format_ARGB32), B.convertToFormat(QImage::Format_ARGB32));
    }
}

TEST(DemoCli, EndlessWidthSampleHoldsItsWholeRows) {
    QTemporaryDir Dir;
    TRun R = RunVekora({"render", Sample(94), "--data", kDataDir, "-o", Dir.filePath("s94.png")});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    // One page: the customers' rows grow it downwards, their orders to the right.
    EXPECT_FALSE(QFile::exists(Dir.filePath("s94.2.png")));
    QImage Page(Dir.filePath("s94.1.png"));
    ASSERT_FALSE(Page.isNull());
    // A 200-unit company column and four order columns of 230 need more than A4's width.
    EXPECT_GT(Page.width(), 794);
    // The right-most order column ends at the right margin (10 mm); its navy order headings are there.
    const int Right = Page.width() - int(10 * vk01cm), Left = Right - 230;
    int Navy = 0;
    for (int Y = 0; Y < Page.height(); ++Y)
        for (int X = Left; X < Right; ++X) {
            const QRgb P = Page.pixel(X, Y);
            if (qRed(P) < 110 && qBlue(P) > qRed(P) + 30) ++Navy;
        }
    EXPECT_GT(Navy, 100);
}

} // namespace democli_test
