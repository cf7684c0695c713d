// `vekora render`: one PNG per page from a template or a prepared report, page ranges, zoom, and the
// exit codes of bad arguments.

#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace rendercli_test {

using RenderResult = vek_test::TVekoraRun;
using vek_test::RunVekora;

// Twelve rows, three to a page of 100 x 60 mm: four pages with a red box at the 5 mm margins.
const QString Template = QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3");

bool IsRed(const QColor& C) {
    return C.red() > 200 && C.green() < 60 && C.blue() < 60;
}

class RenderCliTest : public testing::Test {
protected:
    QString Path(const QString& Name) const { return Dir.filePath(Name); }
    QStringList PngFiles() const { return QDir(Dir.path()).entryList({"*.png"}, QDir::Files, QDir::Name); }
    QTemporaryDir Dir;
};

TEST_F(RenderCliTest, TemplateGivesOnePngPerPage) {
    const RenderResult R = RunVekora({"render", Template, "-o", Path("out.png")});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_EQ(PngFiles(), QStringList({"out.1.png", "out.2.png", "out.3.png", "out.4.png"}));
    EXPECT_EQ(R.Out.split('\n', Qt::SkipEmptyParts).size(), 4) << R.Out.toStdString();
    for (int Page = 1; Page <= 4; ++Page) {
        const QImage Image(Path(QString("out.%1.png").arg(Page)));
        ASSERT_FALSE(Image.isNull());
        EXPECT_EQ(Image.size(), QSize(378, 227));
        EXPECT_TRUE(IsRed(Image.pixelColor(28, 28))) << Page;
        EXPECT_EQ(Image.pixelColor(5, 5), QColor(Qt::white)) << Page;
    }
}

TEST_F(RenderCliTest, PreparedReportDrawsTheSameAsItsTemplate) {
    const RenderResult Built = RunVekora({"build", Template, "-o", Path("rows.vkp")});
    ASSERT_EQ(Built.Code, 0) << Built.Err.toStdString();
    ASSERT_EQ(RunVekora({"render", Path("rows.vkp"), "--pages", "2-3", "-o", Path("vkp.png")}).Code, 0);
    ASSERT_EQ(RunVekora({"render", Template, "--pages", "2-3", "-o", Path("vk3.png")}).Code, 0);
    EXPECT_EQ(PngFiles(), QStringList({"vk3.2.png", "vk3.3.png", "vkp.2.png", "vkp.3.png"}));
    for (const char* Page : {"2", "3"})
        EXPECT_EQ(QImage(Path(QString("vkp.%1.png").arg(Page))),
                  QImage(Path(QString("vk3.%1.png").arg(Page))))
            << Page;
}

// The page in the fixture was drawn and written before the PNG writer was made faster: the file may
// differ, its pixels may not.
TEST_F(RenderCliTest, PngPixelsAreThoseOfTheSavedPage) {
    const QString Data = QStringLiteral(VEKORA_TEST_DATA "/engine/");
    const RenderResult R =
        RunVekora({"render", Data + "build_list.vkp", "--page", "2", "-o", Path("list.png")});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    const QImage Got(Path("list.2.png"));
    const QImage Want(Data + "build_list.2.png");
    ASSERT_FALSE(Got.isNull());
    ASSERT_EQ(Got.size(), Want.size());
    EXPECT_TRUE(Got.convertToFormat(QImage::Format_ARGB32) == Want.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(RenderCliTest, PageRangeAndZoomChooseWhatIsDrawn) {
    RenderResult R = RunVekora({"render", Template, "--pages", "4, 2", "-o", Path("range.png")});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_EQ(PngFiles(), QStringList({"range.2.png", "range.4.png"}));

    R = RunVekora({"render", Template, "--page", "3", "--zoom", "2", "-o", Path("big")});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    const QImage Big(Path("big.3.png"));
    EXPECT_EQ(Big.size(), QSize(756, 454));
    EXPECT_TRUE(IsRed(Big.pixelColor(56, 56)));
    EXPECT_FALSE(IsRed(Big.pixelColor(30, 30)));
}

TEST_F(RenderCliTest, BadArgumentsWriteNothing) {
    struct Case {
        QStringList Args;
        int ExitCode;
    } Cases[] = {
        {{"--pages", "x"}, 2},     {{"--pages", "9"}, 2}, // no page of the report
        {{"--pages", "1-2-3"}, 2},                        // not a range
        {{"--page", "0"}, 2},      {{"--page", "1", "--pages", "2"}, 2},
        {{"--zoom", "0"}, 2},      {{"--zoom", "abc"}, 2},
        {{"--zoom", "1000"}, 2},   {{"--frobnicate"}, 2},
    };
    for (const Case& C : Cases) {
        const RenderResult R = RunVekora(QStringList{"render", Template, "-o", Path("bad.png")} + C.Args);
        EXPECT_EQ(R.Code, C.ExitCode) << C.Args.join(' ').toStdString();
        EXPECT_FALSE(R.Err.isEmpty()) << C.Args.join(' ').toStdString();
    }
    EXPECT_EQ(RunVekora({"render", Template}).Code, 2) << "no output";
    EXPECT_EQ(RunVekora({"render", Path("missing.vk3"), "-o", Path("bad.png")}).Code, 1);
    ASSERT_EQ(RunVekora({"build", Template, "-o", Path("rows.vkp")}).Code, 0);
    EXPECT_EQ(RunVekora({"render", Path("rows.vkp"), "--var", "A=1", "-o", Path("bad.png")}).Code, 2);
    EXPECT_TRUE(PngFiles().isEmpty());
}

// The help states the zoom's range and the pictures' size limit; a zoom beyond either is refused, the
// latter naming the largest zoom the page allows.
TEST_F(RenderCliTest, ZoomTakesTheRangeItsHelpStates) {
    const RenderResult Help = RunVekora({"render", "--help"});
    EXPECT_TRUE(Help.Out.contains("above 0 and at most 20")) << Help.Out.toStdString();
    EXPECT_TRUE(Help.Out.contains("at most 200000000 pixels")) << Help.Out.toStdString();
    RenderResult R = RunVekora({"render", Template, "--zoom", "20.01", "-o", Path("z.png")});
    EXPECT_EQ(R.Code, 2);
    EXPECT_TRUE(R.Err.contains("at most 20")) << R.Err.toStdString();

    QFile Rows(Template);
    ASSERT_TRUE(Rows.open(QIODevice::ReadOnly));
    QByteArray A4 = Rows.readAll();
    A4.replace("PaperWidth=\"100\" PaperHeight=\"60\"", "PaperWidth=\"210\" PaperHeight=\"297\"");
    QFile Out(Path("a4.vk3"));
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    Out.write(A4);
    Out.close();
    R = RunVekora({"render", Path("a4.vk3"), "--page", "1", "--zoom", "15", "-o", Path("z.png")});
    EXPECT_EQ(R.Code, 1);
    EXPECT_TRUE(R.Err.contains("more than 200000000; the largest --zoom for this page is 14.9"))
        << R.Err.toStdString();
    EXPECT_TRUE(PngFiles().isEmpty());
}

// A template is drawn straight from the report it builds: nothing goes to the temporary folder. The
// pictures are written beside their names and take the old ones' places together at the end, so a
// picture that cannot be written leaves every old picture as it was and nothing else behind.
TEST_F(RenderCliTest, RenderLeavesNoTemporaryFilesAndWritesEachPictureWhole) {
    QTemporaryDir Temp;
    QTemporaryDir Runtime; // Qt's own runtime folder is not the command's to judge
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("TMPDIR", Temp.path());
    Env.insert("XDG_RUNTIME_DIR", Runtime.path());
    ASSERT_TRUE(QDir(Dir.path()).mkdir("out.2.png")) << "a folder where page 2's picture goes";
    {
        QFile Old(Path("out.1.png"));
        ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
        Old.write("an old picture");
    }
    const RenderResult R = RunVekora({"render", Template, "-o", Path("out.png")}, Env);
    EXPECT_EQ(R.Code, 1);
    EXPECT_TRUE(R.Err.contains("\"" + Path("out.2.png") + "\". Is a directory")) << R.Err.toStdString();
    EXPECT_TRUE(R.Out.isEmpty()) << R.Out.toStdString();
    QFile Old(Path("out.1.png"));
    ASSERT_TRUE(Old.open(QIODevice::ReadOnly));
    EXPECT_EQ(Old.readAll(), QByteArray("an old picture"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"out.1.png", "out.2.png"}));
    EXPECT_TRUE(QDir(Temp.path()).isEmpty()) << QDir(Temp.path()).entryList().join(' ').toStdString();
}

} // namespace rendercli_test
