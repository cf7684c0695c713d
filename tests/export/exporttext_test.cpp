// The plain-text export: the character screen, alignment, squeezed columns, frames, empty lines and
// page breaks, and a report through the command.

#include "core/objects/vekMemoView.h"
#include "export/vekExportLibrary.h"
#include "export/vekExportText.h"
#include "rtl/Streams.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vekora;

namespace {

struct TTextCell {
    QString Text;
    double Left, Top, Width, Height;
    TvekHAlign Align = haLeft;
    TvekFrameTypes Sides = {};
};

// One page of 400 x 300 units. "abcdefghij" at 12 points in a 120 x 20 box makes the character cell
// 6 units wide and 8.33 high: a screen of 67 x 36.
QByteArray ExportText(const std::vector<TTextCell>& Cells,
                      const std::function<void(TvekSimpleTextExport&)>& Setup = {}) {
    vekRegisterExportLibrary();
    std::unique_ptr<TvekSimpleTextExport> Filter(
        TvekCustomExportFilter::CreateNoRegister<TvekSimpleTextExport>());
    TMemoryStream Out;
    Filter->Stream = &Out;
    if (Setup) Setup(*Filter);
    EXPECT_TRUE(Filter->Start());
    TvekMemoView Page(nullptr);
    Page.SetBounds(0, 0, 400, 300);
    Filter->StartPage(&Page, 0);
    std::vector<std::unique_ptr<TvekMemoView>> Views;
    for (const TTextCell& C : Cells) {
        Views.push_back(std::make_unique<TvekMemoView>(nullptr));
        TvekMemoView* M = Views.back().get();
        M->SetBounds(C.Left, C.Top, C.Width, C.Height);
        M->SetWordWrap(false);
        M->Font()->SetSize(12);
        M->SetHAlign(C.Align);
        M->Frame()->SetTyp(C.Sides);
        M->Memo()->SetText(C.Text);
        Filter->ExportObject(M);
    }
    Filter->FinishPage(&Page, 0);
    Filter->Finish();
    return Out.Bytes();
}

const TTextCell Ruler{"abcdefghij", 0, 0, 120, 20};

} // namespace

TEST(TextExport, RightAlignedTextEndsBeforeTheCellsEnd) {
    // "abc" right-aligned in 12 cells from column 10 ends at column 19.
    const QByteArray Text = ExportText({Ruler, {"abc", 60, 40, 72, 20, haRight}},
                                       [](TvekSimpleTextExport& F) { F.DeleteEmptyColumns = false; });
    EXPECT_EQ(Text, QByteArray("abcdefghij\r\n") + QByteArray(17, ' ') + "abc\r\n\f");
}

TEST(TextExport, RunsOfEmptyColumnsShrinkToTwo) {
    const QByteArray Text = ExportText({Ruler, {"abc", 60, 40, 72, 20, haRight}});
    EXPECT_EQ(Text, QByteArray("abcdefghij\r\n") + QByteArray(12, ' ') + "abc\r\n\f");
}

TEST(TextExport, EmptyLinesAndPageBreaks) {
    const QByteArray Kept = ExportText({Ruler, {"x", 0, 40, 120, 20}}, [](TvekSimpleTextExport& F) {
        F.EmptyLines = true;
        F.PageBreaks = false;
    });
    const QList<QByteArray> Lines = Kept.split('\n');
    ASSERT_EQ(Lines.size(), 37); // 36 screen rows and what follows the last line end
    EXPECT_EQ(Lines[0], "abcdefghij\r");
    EXPECT_EQ(Lines[1], "\r");
    EXPECT_EQ(Lines[5], "x\r");
    EXPECT_EQ(Lines[36], "");
    // A page without objects gives nothing but its form feed.
    EXPECT_EQ(ExportText({}), QByteArray("\f"));
    EXPECT_EQ(ExportText({}, [](TvekSimpleTextExport& F) { F.PageBreaks = false; }), QByteArray());
}

TEST(TextExport, FramesAtTheLeftEdgeLoseWhatFallsOutside) {
    const TvekFrameTypes All{ftLeft, ftRight, ftTop, ftBottom};
    const QByteArray Text = ExportText({{"abcdefghij", 0, 0, 120, 40, haLeft, All}},
                                       [](TvekSimpleTextExport& F) { F.Frames = true; });
    const QList<QByteArray> Lines = Text.split('\n');
    // No top line (row -1) and no left line (column -1); the right line at column 18, and the bottom
    // line in the object's last row (two rows high), drawn last over the right one.
    ASSERT_GE(Lines.size(), 3) << Text.toStdString();
    EXPECT_EQ(Lines[0], QByteArray("abcdefghij        |\r"));
    EXPECT_EQ(Lines[1], QByteArray(19, '-') + '\r');
    EXPECT_EQ(Lines.last(), "\f");
}

TEST(TextExport, OemCodepageChangesNothingAndZeroFontSizeIsHarmless) {
    const std::vector<TTextCell> Cells{Ruler, {"\u00e9t\u00e9", 0, 40, 120, 20}};
    const QByteArray Plain = ExportText(Cells);
    EXPECT_EQ(ExportText(Cells, [](TvekSimpleTextExport& F) { F.OEMCodepage = true; }), Plain);
    EXPECT_TRUE(Plain.contains("\xc3\xa9t\xc3\xa9"));
}

TEST(TextExport, ReportThroughTheCommand) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("rows.txt"));
    const vek_test::TVekoraRun R = vek_test::RunVekora(
        {"export", QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3"), "--format", "txt", "-o", Out});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    QFile File(Out);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Text = File.readAll();
    EXPECT_EQ(Text.count('\f'), 4);
    for (int Row = 1; Row <= 12; ++Row)
        EXPECT_TRUE(Text.contains(QByteArray("Row ") + QByteArray::number(Row)));
    EXPECT_TRUE(Text.contains("Page 4 of 4"));
}
