// The cross-tab's design sample as the surface handles it: which presses land on a row or column edge,
// what a drag then resizes, and how edges close together share one line.

#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/platform/Cursors.h"
#include "core/report/vekReport.h"
#include "objects/vekCross.h"
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Remembers the cursor a container asks for.
class TCursorProbe : public TvekCursorTarget {
public:
    void SetCursorType(TCursor Cursor) override { Last = Cursor; }
    TCursor Last = crDefault;
};

// A script-filled cross-tab (one level each way) laid out at scale 1.5, not auto-sized.
struct TSample {
    TvekReport Report;
    TvekCrossView* Cross;
    TSample() {
        auto* Page = new TvekReportPage(&Report);
        auto* Band = new TvekReportTitle(Page);
        Band->SetBounds(0, 0, 700, 300);
        Cross = new TvekCrossView(Band);
        Cross->SetName(QStringLiteral("Cross1"));
        Cross->SetBounds(30, 10, 100, 40);
        Cross->FAutoSize = false;
        Cross->FScaleX = Cross->FScaleY = 1.5;
        QPointF Size;
        Cross->DrawCross(nullptr, Size, 50, 30);
    }
    // Surface pixels of a point in units.
    static int Px(double Units) { return int(std::nearbyint(Units * 1.5)); }
};

} // namespace

TEST(CrossDesign, EdgesCloserThanOneUnitShareALineThatMovesToTheLatest) {
    TvekGridLines Lines;
    TvekComponent A(nullptr), B(nullptr), C(nullptr);
    Lines.Add(&A, 100);
    Lines.Add(&B, 100.9);
    Lines.Add(&C, 102);
    ASSERT_EQ(Lines.Count(), 2);
    EXPECT_EQ(Lines.Items(0).Coord, 100.9);
    EXPECT_EQ(Lines.Items(0).Objects, (std::vector<TvekComponent*>{&A, &B}));
    EXPECT_EQ(Lines.Items(1).Objects, (std::vector<TvekComponent*>{&C}));
}

TEST(CrossDesign, APressWithinTwoUnitsOfAnEdgeBesideItsMemoStartsAResize) {
    TSample S;
    TvekCustomMemoView* Column = S.Cross->ColumnMemos(0);
    const double Right = Column->AbsLeft() + Column->Width(), MidY = Column->AbsTop() + Column->Height() / 2;
    const double Bottom = Column->AbsTop() + Column->Height(), MidX = Column->AbsLeft() + Column->Width() / 2;
    const struct {
        double X, Y;
        bool Hit;
        TCursor Cursor;
    } Cases[] = {
        {Right, MidY, true, crHSplit},       {Right - 1.3, MidY, true, crHSplit},
        {Right + 1.3, MidY, true, crHSplit}, {Right + 3, MidY, false, crDefault},
        {MidX, Bottom, true, crVSplit},      {MidX, Bottom + 3, false, crDefault},
        {MidX, MidY, false, crDefault},      {Right, Column->AbsTop() - 20, false, crDefault},
    };
    for (const auto& C : Cases) {
        TCursorProbe Probe;
        S.Cross->ContainerMouseMove(&Probe, TSample::Px(C.X), TSample::Px(C.Y));
        EXPECT_EQ(Probe.Last, C.Cursor) << C.X << ", " << C.Y;
        EXPECT_EQ(S.Cross->ContainerMouseDown(&Probe, TSample::Px(C.X), TSample::Px(C.Y)), C.Hit)
            << C.X << ", " << C.Y;
        S.Cross->ContainerMouseUp(&Probe, TSample::Px(C.X), TSample::Px(C.Y));
    }
    // Without a scale nothing is hit.
    S.Cross->FScaleX = 0;
    EXPECT_FALSE(S.Cross->ContainerMouseDown(nullptr, TSample::Px(Right), TSample::Px(MidY)));
}

TEST(CrossDesign, ADragResizesEveryMemoOnTheEdgeAndStopsAtTheRelease) {
    TSample S;
    TvekCustomMemoView* Column = S.Cross->ColumnMemos(0);
    TvekCustomMemoView* Cell = S.Cross->CellMemos(0);
    const double Width = Column->Width(), CellWidth = Cell->Width();
    const int X = TSample::Px(Column->AbsLeft() + Column->Width());
    const int Y = TSample::Px(Column->AbsTop() + Column->Height() / 2);
    ASSERT_TRUE(S.Cross->ContainerMouseDown(nullptr, X, Y));
    S.Cross->ContainerMouseMove(nullptr, X + 6, Y + 30); // sideways only counts across
    S.Cross->ContainerMouseMove(nullptr, X + 9, Y);
    EXPECT_NEAR(Column->Width(), Width + 6, 1e-9);
    EXPECT_NEAR(Cell->Width(), CellWidth + 6, 1e-9); // the cell below ends on the same line
    S.Cross->ContainerMouseUp(nullptr, X + 9, Y);
    S.Cross->ContainerMouseMove(nullptr, X + 30, Y);
    EXPECT_NEAR(Column->Width(), Width + 6, 1e-9);
}
