// Printing one band: growing objects and the shift tree, stretched bands, keeping output together,
// splitting over pages and subreports.

#include "core/data/vekAggregate.h"
#include "core/objects/vekDMPClass.h"
#include "engine_fixture.h"
#include "rtl/SysUtils.h"
#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace vekora;

namespace engine_output_test {

using namespace engine_fixture;

// "1\n2\n...\nN": N lines of text.
QString Lines(int N, const QString& Prefix = QString()) {
    QStringList L;
    for (int I = 1; I <= N; ++I) L << Prefix + QString::number(I);
    return L.join('\n');
}

TvekMemoView* GrowingMemo(EngineFixture& F, TvekBand* Band, const QString& Name, double Left, int LineCount) {
    TvekMemoView* M = F.AddMemo(Band, Name, nullptr, Lines(LineCount), 0, 20, Left, 50);
    M->SetStretchMode(smActualHeight);
    return M;
}

const RecordedBand& Only(const EngineTestPages& Store) {
    return Store.Pages.at(0).Bands.at(0);
}

TEST(EngineOutput, ShiftModesAndObjectsBelowSideBySideGrowth) {
    EngineFixture F;
    auto* Band = F.AddBand<TvekMasterData>("MD", 0, 250);
    Band->SetRowCount(1);
    // Column 1: smAlways follows the growth. Column 2: smWhenOverlapped moves to the grown bottom, a
    // second one further down stays. Column 3: smDontShift stays while the object below it moves.
    // Columns 4 and 5: two objects growing side by side push the object below both by the larger growth.
    TvekMemoView* A1 = engine_output_test::GrowingMemo(F, Band, "A1", 0, 5);
    TvekMemoView* B1 = F.AddMemo(Band, "B1", nullptr, "b", 30, 10, 0, 50);
    TvekMemoView* A2 = engine_output_test::GrowingMemo(F, Band, "A2", 100, 5);
    TvekMemoView* B2 = F.AddMemo(Band, "B2", nullptr, "b", 30, 10, 100, 50);
    TvekMemoView* C2 = F.AddMemo(Band, "C2", nullptr, "c", 200, 10, 100, 50);
    TvekMemoView* A3 = engine_output_test::GrowingMemo(F, Band, "A3", 200, 5);
    TvekMemoView* D3 = F.AddMemo(Band, "D3", nullptr, "d", 30, 10, 200, 50);
    TvekMemoView* E3 = F.AddMemo(Band, "E3", nullptr, "e", 60, 10, 200, 50);
    TvekMemoView* X4 = engine_output_test::GrowingMemo(F, Band, "X4", 300, 3);
    TvekMemoView* X5 = engine_output_test::GrowingMemo(F, Band, "X5", 360, 6);
    TvekMemoView* Y = F.AddMemo(Band, "Y", nullptr, "y", 30, 10, 300, 110);
    B2->SetShiftMode(smWhenOverlapped);
    C2->SetShiftMode(smWhenOverlapped);
    D3->SetShiftMode(smDontShift);
    Q_UNUSED(A1);
    Q_UNUSED(A3);

    ASSERT_TRUE(F.Run());
    const RecordedBand& R = engine_output_test::Only(F.Store);
    auto Index = [&](TvekComponent* C) {
        const auto& Objects = Band->Objects();
        return size_t(std::find(Objects.begin(), Objects.end(), C) - Objects.begin());
    };
    auto Top = [&](TvekComponent* C) { return R.ObjectTops.at(Index(C)); };
    auto Growth = [&](TvekComponent* C) { return R.ObjectHeights.at(Index(C)) - 20; };
    const double G = Growth(A2);
    ASSERT_GT(G, 20); // five lines need more than the designed 20 units
    EXPECT_DOUBLE_EQ(Top(B1), 30 + Growth(A1));
    EXPECT_DOUBLE_EQ(Top(B2), 20 + G); // exactly at the grown bottom of A2
    EXPECT_DOUBLE_EQ(Top(C2), 200);
    EXPECT_DOUBLE_EQ(Top(D3), 30);
    EXPECT_DOUBLE_EQ(Top(E3), 60 + Growth(A3));
    ASSERT_GT(Growth(X5), Growth(X4));
    EXPECT_DOUBLE_EQ(Top(Y), 30 + Growth(X5));
    // Printing undid the changes: the template is as designed.
    EXPECT_DOUBLE_EQ(B1->Top(), 30);
    EXPECT_DOUBLE_EQ(A2->Height(), 20);
    EXPECT_EQ(X4->Text().remove('\r').trimmed(), engine_output_test::Lines(3));
    EXPECT_DOUBLE_EQ(Y->FShiftAmount, 0);
}

// The shift tree as "Parent>Child,Child; ..." for the band (named "^") and each object with children.
QString ShiftTree(TvekBand* Band) {
    QStringList Parts;
    const auto Add = [&](TvekReportComponent* P, const QString& Name) {
        QStringList Children;
        for (TvekReportComponent* C : P->FShiftChildren) Children << C->Name();
        if (!Children.isEmpty()) Parts << Name + u'>' + Children.join(u',');
    };
    Add(Band, QStringLiteral("^"));
    for (TvekComponent* C : Band->Objects()) Add(static_cast<TvekReportComponent*>(C), C->Name());
    return Parts.join(QStringLiteral("; "));
}

// The tree by its definition, every pair asked: B is a child of A (before it in the list by rounded
// top) when they do not overlap vertically, B starts lower, they overlap horizontally, and no object
// between them in the list, apart from both vertically, overlaps their horizontal intersection.
QString ShiftTreeByPairs(TvekBand* Band) {
    constexpr double Tol = 0.0001;
    const auto Overlaps = [](double A1, double A2, double B1, double B2) {
        return A1 < B2 - Tol && B1 < A2 - Tol;
    };
    std::vector<TvekReportComponent*> List;
    for (TvekComponent* C : Band->Objects()) List.push_back(static_cast<TvekReportComponent*>(C));
    std::stable_sort(List.begin(), List.end(), [](TvekReportComponent* A, TvekReportComponent* B) {
        return std::llround(A->Top() * 100) < std::llround(B->Top() * 100);
    });
    struct Area {
        double L, T, R, B;
        TvekReportComponent* Obj;
    };
    std::vector<Area> Areas{{0, -2, Band->Width(), -1, Band}};
    for (TvekReportComponent* C : List)
        Areas.push_back({C->Left(), C->Top(), C->Left() + C->Width(), C->Top() + C->Height(), C});
    std::map<TvekReportComponent*, QStringList> Children;
    for (size_t I = 0; I < Areas.size(); ++I)
        for (size_t J = I + 1; J < Areas.size(); ++J) {
            const Area &A = Areas[I], &B = Areas[J];
            if (Overlaps(A.T, A.B, B.T, B.B) || B.T <= A.T + Tol || !Overlaps(A.L, A.R, B.L, B.R)) continue;
            const double IL = std::max(A.L, B.L), IR = std::min(A.R, B.R);
            bool Blocked = false;
            for (size_t K = I + 1; K < J && !Blocked; ++K)
                Blocked = !Overlaps(Areas[K].T, Areas[K].B, A.T, A.B) &&
                          !Overlaps(Areas[K].T, Areas[K].B, B.T, B.B) &&
                          Overlaps(Areas[K].L, Areas[K].R, IL, IR);
            if (!Blocked) Children[A.Obj] << B.Obj->Name();
        }
    QStringList Parts;
    if (!Children[Band].isEmpty()) Parts << QStringLiteral("^>") + Children[Band].join(u',');
    for (TvekComponent* C : Band->Objects()) {
        const QStringList& Own = Children[static_cast<TvekReportComponent*>(C)];
        if (!Own.isEmpty()) Parts << C->Name() + u'>' + Own.join(u',');
    }
    return Parts.join(QStringLiteral("; "));
}

// Which objects push which: objects stacked in a column, side by side, overlapping horizontally,
// blocked by one between them, and zero-sized lines.
TEST(EngineOutput, ShiftTreeLinksEachObjectToTheObjectsRightBelowIt) {
    struct Obj {
        const char* Name;
        double L, T, W, H;
    };
    const struct {
        const char* What;
        std::vector<Obj> Objects;
        const char* Tree;
    } Cases[] = {
        {"stacked", {{"A", 0, 0, 50, 10}, {"B", 0, 10, 50, 10}, {"C", 0, 20, 50, 10}}, "^>A; A>B; B>C"},
        {"side by side",
         {{"A", 0, 0, 50, 10}, {"B", 60, 0, 50, 10}, {"C", 0, 20, 110, 10}},
         "^>A,B; A>C; B>C"},
        {"overlapping horizontally",
         {{"A", 0, 0, 50, 10}, {"B", 40, 20, 50, 10}, {"C", 80, 40, 50, 10}},
         "^>A; A>B; B>C"},
        {"blocked by a narrower one between",
         {{"A", 0, 0, 100, 10}, {"M", 20, 20, 10, 10}, {"B", 0, 40, 100, 10}},
         "^>A; A>M; M>B"},
        {"overlapping vertically",
         {{"A", 0, 0, 50, 20}, {"B", 10, 10, 50, 20}, {"C", 0, 30, 20, 10}},
         "^>A,B; A>C; B>C"},
        {"touching edges only", {{"A", 0, 0, 50, 10}, {"B", 50, 10, 50, 10}}, "^>A,B"},
        {"lines of no height and no width",
         {{"H", 0, 10, 100, 0}, {"V", 30, 0, 0, 40}, {"B", 0, 20, 100, 10}},
         "^>V,H; H>B"},
    };
    for (const auto& C : Cases) {
        EngineFixture F;
        auto* Band = F.AddBand<TvekMasterData>("MD", 0, 100);
        for (const Obj& O : C.Objects) F.AddMemo(Band, O.Name, nullptr, "x", O.T, O.H, O.L, O.W);
        F.Engine->PrepareShiftTree(Band);
        EXPECT_EQ(engine_output_test::ShiftTree(Band), C.Tree) << C.What;
        EXPECT_EQ(engine_output_test::ShiftTreeByPairs(Band), C.Tree) << C.What;
    }
}

// On crowded bands with ties everywhere (equal tops, tops apart by less than the rounding, shared
// edges, lines without height or width) the tree is the one every pair gives.
TEST(EngineOutput, ShiftTreeOfCrowdedBandsIsTheOneEveryPairGives) {
    std::mt19937 Random(94);
    for (int Round = 0; Round < 300; ++Round) {
        EngineFixture F;
        auto* Band = F.AddBand<TvekMasterData>("MD", 0, 200);
        const int Count = 1 + int(Random() % 60);
        const int Grid = 2 + int(Random() % 12); // fewer places: more ties
        for (int I = 0; I < Count; ++I) {
            const auto Pick = [&](int Most) { return double(Random() % unsigned(Most)) * 10; };
            const double Jitter = Random() % 4 == 0 ? double(Random() % 7) * 0.001 : 0;
            F.AddMemo(Band, QStringLiteral("O%1").arg(I), nullptr, "x", Pick(Grid) + Jitter,
                      Random() % 5 == 0 ? 0 : Pick(4) + 5, Pick(Grid), Random() % 7 == 0 ? 0 : Pick(5) + 5);
        }
        F.Engine->PrepareShiftTree(Band);
        ASSERT_EQ(engine_output_test::ShiftTree(Band), engine_output_test::ShiftTreeByPairs(Band))
            << "round " << Round;
    }
}

TEST(EngineOutput, StretchedBandsGrowAndShrinkToTheirLowestObject) {
    struct Case {
        const char* Name;
        int Lines;
        double BandHeight;
    };
    for (const Case& C : {Case{"shrinks", 1, 200}, Case{"grows", 12, 40}}) {
        SCOPED_TRACE(C.Name);
        EngineFixture F;
        auto* Band = F.AddBand<TvekMasterData>("MD", 0, C.BandHeight);
        Band->SetRowCount(1);
        Band->FStretched = true;
        TvekMemoView* M = engine_output_test::GrowingMemo(F, Band, "M", 0, C.Lines);
        M->SetTop(10);
        F.AddBand<TvekFooter>("Footer", 250, 20);
        ASSERT_TRUE(F.Run());
        const RecordedBand& R = engine_output_test::Only(F.Store);
        EXPECT_DOUBLE_EQ(R.Height, 10 + R.ObjectHeights[0]);
        EXPECT_DOUBLE_EQ(F.Store.Pages[0].Bands[1].Top, R.Height);
        EXPECT_DOUBLE_EQ(Band->Height(), C.BandHeight);
    }
}

TEST(EngineOutput, SplitTextContinuesOnTheNextPageWithNothingLostOrRepeated) {
    EngineFixture F;
    F.AddBand<TvekPageHeader>("PH", 0, 30);
    F.AddBand<TvekPageFooter>("PF", 350, 20);
    auto* Band = F.AddBand<TvekMasterData>("MD", 40, 40);
    Band->SetRowCount(2);
    Band->FAllowSplit = true;
    Band->FStretched = true;
    TvekMemoView* M = F.AddMemo(Band, "M", nullptr, engine_output_test::Lines(40, "line "), 0, 40, 0, 300);
    M->SetStretchMode(smActualHeight);

    ASSERT_TRUE(F.Run());
    ASSERT_GE(F.Store.Pages.size(), 3u);
    QStringList Printed;
    int Parts = 0;
    for (const RecordedPage& P : F.Store.Pages) {
        EXPECT_EQ(P.Bands.front().Name, "PH");
        EXPECT_EQ(P.Bands.back().Name, "PF");
        for (const RecordedBand& B : P.Bands)
            if (B.Name == "MD") {
                ++Parts;
                EXPECT_LE(B.Top + B.Height, 377.953 - 20 + 0.001);
                Printed << B.Texts;
            }
    }
    EXPECT_GE(Parts, 3);
    // Two records, each the whole text once, in order.
    const QString Whole = engine_output_test::Lines(40, "line ");
    EXPECT_EQ(Printed.join('\n').remove('\r').split('\n', Qt::SkipEmptyParts).join('\n'),
              Whole + '\n' + Whole);
    EXPECT_EQ(M->Text().remove('\r').trimmed(), Whole);
    EXPECT_EQ(Band->Objects().size(), 1u);
}

// A split text that meets the page end with room for less than one line starts on the next page: no
// empty part of it (frame and fill without text) is left at the foot of the page, however it is laid
// out.
TEST(EngineOutput, SplitTextWithNoRoomForALineMovesOnWhole) {
    for (const bool Tags : {false, true}) {
        SCOPED_TRACE(Tags);
        EngineFixture F;
        F.AddBand<TvekPageFooter>("PF", 350, 20);
        auto* Filler = F.AddBand<TvekReportTitle>("RT", 0, 350);
        F.AddMemo(Filler, "T", nullptr, "title", 0, 20);
        auto* Band = F.AddBand<TvekMasterData>("MD", 400, 40);
        Band->SetRowCount(1);
        Band->FAllowSplit = true;
        Band->FStretched = true;
        TvekMemoView* M =
            F.AddMemo(Band, "M", nullptr, engine_output_test::Lines(30, "line "), 0, 40, 0, 300);
        M->SetStretchMode(smActualHeight);
        M->SetAllowHTMLTags(Tags);
        M->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
        ASSERT_TRUE(F.Run());
        QStringList Printed;
        for (size_t P = 0; P < F.Store.Pages.size(); ++P)
            for (const RecordedBand& B : F.Store.Pages[P].Bands)
                if (B.Name == "MD") {
                    // The band itself may end the first page (it shows nothing); the text may not.
                    if (P == 0) EXPECT_TRUE(B.Texts.isEmpty()) << B.Texts.join('|').toStdString();
                    for (const QString& T : B.Texts) EXPECT_FALSE(T.trimmed().isEmpty()) << P;
                    Printed << B.Texts;
                }
        EXPECT_EQ(Printed.join('\n').remove('\r').split('\n', Qt::SkipEmptyParts).join('\n'),
                  engine_output_test::Lines(30, "line "));
    }
}

TEST(EngineOutput, BandTallerThanThePageSplitsAcrossPages) {
    EngineFixture F;
    auto* Band = F.AddBand<TvekMasterData>("MD", 0, 900);
    Band->SetRowCount(1);
    F.AddMemo(Band, "M1", nullptr, "top", 0, 50);
    F.AddMemo(Band, "M2", nullptr, "middle", 300, 50);
    F.AddMemo(Band, "M3", nullptr, "bottom", 600, 50);
    F.AddBand<TvekFooter>("Footer", 950, 20);

    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "MD[top,middle] | MD[bottom] Footer");
    const RecordedBand& Second = F.Store.Pages[1].Bands[0];
    EXPECT_NEAR(Second.ObjectTops[0], 600 - 377.953, 0.001);
    EXPECT_NEAR(F.Store.Pages[1].Bands[1].Top, Second.Height, 0.001);
    EXPECT_EQ(Band->Objects().size(), 3u);
}

TEST(EngineOutput, HeadersAndFootersThatFillThePageEndTheSplitWithAnError) {
    EngineFixture F;
    F.AddBand<TvekPageHeader>("PH", 0, 200);
    F.AddBand<TvekPageFooter>("PF", 300, 177.953);
    auto* Band = F.AddBand<TvekMasterData>("MD", 210, 40);
    Band->SetRowCount(1);
    Band->FAllowSplit = true;
    F.AddMemo(Band, "M", nullptr, "text", 0, 40);
    try {
        F.Run();
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(
            E.Message(),
            "The band MD does not fit: the page's headers and footers leave no room for any part of it");
    }
    EXPECT_FALSE(F.Engine->Running);
    EXPECT_LE(F.Store.Pages.size(), 2u);
    EXPECT_EQ(Band->Objects().size(), 1u);
}

TEST(EngineOutput, KeptGroupHeaderMovesWithItsFirstRecordAndPrintsOnce) {
    EngineFixture F;
    auto* GH = F.AddBand<TvekGroupHeader>("GH", 0, 30);
    GH->FKeepTogether = true;
    GH->FReprintOnNewPage = true;
    auto* Master = F.AddBand<TvekMasterData>("MD", 40, 40);
    F.AddBand<TvekGroupFooter>("GF", 90, 20);
    // Group A: header 30 + 7 records of 40 + footer 20 = 330; group B's header still fits below it
    // (30 of the 47.95 left), its first record does not.
    std::vector<std::map<QString, Variant>> Data;
    for (int I = 0; I < 7; ++I) Data.push_back({{"G", "A"}, {"N", I}});
    for (int I = 0; I < 2; ++I) Data.push_back({{"G", "B"}, {"N", 10 + I}});
    EngineTable T("T", Data);
    Master->SetDataSet(T.get());
    F.GroupBy(GH, T, "G");
    F.AddMemo(GH, "M", T.get(), "G");

    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "GH[A] MD MD MD MD MD MD MD GF | GH[B] MD MD GF");
    EXPECT_EQ(F.Store.Tops(1), "GH@0 MD@30 MD@70 GF@110");
}

TEST(EngineOutput, KeptDataHeaderIsNotReprintedTwice) {
    EngineFixture F;
    F.AddBand<TvekReportTitle>("Title", 0, 20);
    auto* M1 = F.AddBand<TvekMasterData>("MD1", 30, 40);
    auto* H2 = F.AddBand<TvekHeader>("H2", 80, 30);
    static_cast<TvekHeader*>(H2)->FReprintOnNewPage = true;
    auto* M2 = F.AddBand<TvekMasterData>("MD2", 120, 40);
    M2->FKeepHeader = true;
    // Title 20 + 8 records of 40 = 340; the header (30) fits, its first record does not.
    M1->SetRowCount(8);
    M2->SetRowCount(2);

    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "Title MD1 MD1 MD1 MD1 MD1 MD1 MD1 MD1 | H2 MD2 MD2");
}

TEST(EngineOutput, PageTotalsExcludeTheRecordThatMovesWithItsFooter) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("MD", 0, 40);
    Master->FKeepFooter = true;
    F.AddBand<TvekFooter>("Footer", 50, 40);
    auto* PF = F.AddBand<TvekPageFooter>("PF", 300, 30);
    F.AddMemo(PF, "Total", nullptr, "[SUM(N)]");
    std::vector<std::map<QString, Variant>> Data;
    for (int I = 1; I <= 8; ++I) Data.push_back({{"N", I}});
    EngineTable T("T", Data);
    Master->SetDataSet(T.get());
    F.AddMemo(Master, "M", T.get(), "N");
    F.Values["N"] = [&] { return T.Field("N"); };
    F.Values["SUM(N)"] = [&] { return F.Engine->GetAggregateValue("SUM", "N", nullptr, 0); };

    // 8 records of 40 fill 320 of the 347.95 above the page footer; the footer does not fit after
    // them, so the last record moves with it.
    Master->FOutlineText = "N";

    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "MD[1] MD[2] MD[3] MD[4] MD[5] MD[6] MD[7] PF[28] | MD[8] Footer PF[8]");
    // The outline item of the record that moved moves along: next page, new top.
    TvekXMLItem* Outline = static_cast<TvekOutline*>(F.Store.Outline.get())->Root();
    ASSERT_EQ(Outline->Count(), 8);
    EXPECT_EQ(Outline->Items(6)->Prop("text") + "@" + Outline->Items(6)->Prop("page") + ":" +
                  Outline->Items(6)->Prop("top"),
              "7@0:240");
    EXPECT_EQ(Outline->Items(7)->Prop("text") + "@" + Outline->Items(7)->Prop("page") + ":" +
                  Outline->Items(7)->Prop("top"),
              "8@1:0");
}

TEST(EngineOutput, SideBySideSubreportsContinueBelowTheLongerOne) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("MD", 0, 50);
    Master->SetRowCount(1);
    F.AddBand<TvekFooter>("Footer", 60, 20);
    TvekReportPage* Left = F.AddPage("SubPage1");
    TvekReportPage* Right = F.AddPage("SubPage2");
    auto* Sub1 = new TvekSubreport(Master);
    Sub1->SetName("Sub1");
    Sub1->SetBounds(0, 10, 300, 30);
    Sub1->SetPage(Left);
    auto* Sub2 = new TvekSubreport(Master);
    Sub2->SetName("Sub2");
    Sub2->SetBounds(350, 10, 300, 30);
    Sub2->SetPage(Right);
    F.AddBand<TvekMasterData>("Left", 0, 20, Left)->SetRowCount(2);
    F.AddBand<TvekMasterData>("Right", 0, 25, Right)->SetRowCount(5);

    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Store.Tops(0),
              "MD@0 Left@10 Left@30 Right@10 Right@35 Right@60 Right@85 Right@110 Footer@135");
    EXPECT_EQ(F.Store.Pages[0].Bands[3].Left, 350);
}

// A subreport of three records standing in a band of the given class; the page has one record.
QString SubreportIn(TClass HostClass, double HostTop) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("MD", 100, 20);
    Master->SetRowCount(1);
    TvekBand* Host = Master;
    if (HostClass != TvekMasterData::StaticClass()) {
        Host = static_cast<TvekBand*>(HostClass->Create(F.Page));
        Host->SetName("Host");
        Host->SetBounds(0, HostTop, 700, 30);
    }
    TvekReportPage* SubPage = F.AddPage("SubPage");
    F.AddSubreport(Host, "Sub", SubPage);
    auto* Regions = F.AddBand<TvekMasterData>("Region", 0, 20, SubPage);
    EngineTable T("Regions", Rows({"Region 1", "Region 2", "Region 3"}));
    Regions->SetDataSet(T.get());
    F.AddMemo(Regions, "Name", T.get(), "Name");
    if (!F.Run()) return QStringLiteral("(the run failed)");
    return F.Dump() + " / " + F.Store.Tops(0);
}

TEST(EngineOutput, SubreportPrintsEveryRecordWhereverItsBandStands) {
    struct Case {
        TClass Host;
        double Top;
        const char* Expected;
    };
    // The title and the page header print from the list of bands reprinted at the top of a page; the
    // subreport's records are no reprint and all of them print.
    const Case Cases[] = {
        {TvekReportTitle::StaticClass(), 0,
         "Host Region[Region 1] Region[Region 2] Region[Region 3] MD / "
         "Host@0 Region@10 Region@30 Region@50 MD@70"},
        {TvekPageHeader::StaticClass(), 0,
         "Host Region[Region 1] Region[Region 2] Region[Region 3] MD / "
         "Host@0 Region@10 Region@30 Region@50 MD@70"},
        {TvekHeader::StaticClass(), 50,
         "Host Region[Region 1] Region[Region 2] Region[Region 3] MD / "
         "Host@0 Region@10 Region@30 Region@50 MD@70"},
        {TvekMasterData::StaticClass(), 0,
         "MD Region[Region 1] Region[Region 2] Region[Region 3] / MD@0 Region@10 Region@30 Region@50"},
        {TvekReportSummary::StaticClass(), 200,
         "MD Host Region[Region 1] Region[Region 2] Region[Region 3] / "
         "MD@0 Host@20 Region@30 Region@50 Region@70"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(SubreportIn(C.Host, C.Top), C.Expected) << C.Host->ClassName().toStdString();
}

TEST(EngineOutput, TallBandSplitsWhereItIsOnlyOnItsFirstRecord) {
    EngineFixture F;
    F.AddBand<TvekReportTitle>("Title", 0, 50);
    auto* Band = F.AddBand<TvekMasterData>("MD", 60, 500);
    Band->SetRowCount(2);
    F.AddMemo(Band, "A", nullptr, "a", 0, 50);
    F.AddMemo(Band, "B", nullptr, "b", 400, 50);
    ASSERT_TRUE(F.Run());
    // The first record starts below the title; the second does not start in the room left on page 2.
    EXPECT_EQ(F.Dump(), "Title MD[a] | MD[b] | MD[a] | MD[b]");
    EXPECT_EQ(F.Store.Tops(0), "Title@0 MD@50");
    EXPECT_EQ(F.Store.Tops(2), "MD@0");
}

TEST(EngineOutput, HiddenBandAddsNoOutlineLevel) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("MD", 0, 20);
    auto* Detail = F.AddBand<TvekDetailData>("DD", 30, 20);
    EngineTable Masters("Masters", {{{"N", "1"}}, {{"N", "2"}}, {{"N", "3"}}});
    EngineTable Details("Details", {{{"N", "x"}}});
    Master->SetDataSet(Masters.get());
    Detail->SetDataSet(Details.get());
    Master->FOutlineText = "M";
    Detail->FOutlineText = "D";
    F.Values["M"] = [&] { return Masters.Field("N"); };
    F.Values["D"] = [&] { return Variant(Masters.Field("N").ToString() + Details.Field("N").ToString()); };
    F.Report->OnBeforePrint = [&](TvekComponent* C) {
        if (C == Master) Master->SetVisible(Masters.Field("N").ToString() != "2");
    };
    ASSERT_TRUE(F.Run());
    Master->SetVisible(true);
    QStringList Tree;
    TvekXMLItem* Root = static_cast<TvekOutline*>(F.Store.Outline.get())->Root();
    for (int I = 0; I < Root->Count(); ++I) {
        QString S = Root->Items(I)->Prop("text");
        for (int J = 0; J < Root->Items(I)->Count(); ++J)
            S += "[" + Root->Items(I)->Items(J)->Prop("text") + "]";
        Tree << S;
    }
    EXPECT_EQ(Tree.join(' '), "1[1x] 2x 3[3x]");
}

// The band's height is known before objects with smMaxHeight take it: they reach the lowest bottom of
// the band's objects, the grown one's included, wherever they start.
TEST(EngineOutput, MaxHeightObjectsReachTheLowestBottomOfTheGrownBand) {
    for (const bool Stretched : {true, false}) {
        SCOPED_TRACE(Stretched);
        EngineFixture F;
        auto* Band = F.AddBand<TvekMasterData>("MD", 0, 40);
        Band->SetRowCount(1);
        Band->FStretched = Stretched;
        TvekMemoView* Grown = engine_output_test::GrowingMemo(F, Band, "Grown", 0, 12);
        TvekMemoView* Max = F.AddMemo(Band, "Max", nullptr, "x", 5, 10, 100, 50);
        Max->SetStretchMode(smMaxHeight);
        ASSERT_TRUE(F.Run());
        const RecordedBand& R = engine_output_test::Only(F.Store);
        const double GrownHeight = R.ObjectHeights[0];
        ASSERT_GT(GrownHeight, 40);
        EXPECT_DOUBLE_EQ(R.ObjectHeights[1], GrownHeight - 5);
        EXPECT_DOUBLE_EQ(R.Height, Stretched ? GrownHeight : 40);
        // Both go back to their template heights after the print.
        EXPECT_DOUBLE_EQ(Grown->Height(), 20);
        EXPECT_DOUBLE_EQ(Max->Height(), 10);
    }
}

// A band's child follows it; a hidden band's child only with PrintChildIfInvisible. KeepChild moves a
// record to the next page with a child that does not fit below it (not the first record: nothing is
// kept before a record has printed).
TEST(EngineOutput, ChildBandsFollowTheirBandHiddenOrKeptTogether) {
    struct Case {
        const char* Name;
        bool Hidden, PrintChildIfInvisible, KeepChild;
        const char* Pages;
    };
    const Case Cases[] = {
        {"shown", false, false, false, "Title MD Child MD | Child"},
        {"kept together", false, false, true, "Title MD Child | MD Child"},
        {"hidden", true, false, false, "Title"},
        {"hidden, child printed", true, true, false, "Title Child Child"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EngineFixture F;
        F.AddBand<TvekReportTitle>("Title", 0, 50);
        auto* Band = F.AddBand<TvekMasterData>("MD", 60, 60);
        Band->SetRowCount(2);
        auto* Child = F.AddBand<TvekChild>("Child", 130, 120);
        Band->SetChild(Child);
        Band->FPrintChildIfInvisible = C.PrintChildIfInvisible;
        Band->FKeepChild = C.KeepChild;
        if (C.Hidden)
            F.Report->OnBeforePrint = [Band](TvekComponent* O) {
                if (O == Band) Band->SetVisible(false);
            };
        ASSERT_TRUE(F.Run());
        EXPECT_EQ(F.Dump(false), QString::fromLatin1(C.Pages));
    }
}

// A dot-matrix text object draws its bottom frame line one character (17 units) below itself: a
// stretched band whose lowest object it is makes room for the line, and one with smMaxHeight stops a
// line above the band's bottom. Such objects stand on a grid of characters: 17 units a line.
TEST(EngineOutput, ADotMatrixBottomLineTakesOneCharacterBelowTheObject) {
    for (const bool Line : {false, true}) {
        SCOPED_TRACE(Line);
        EngineFixture F;
        auto* Band = F.AddBand<TvekMasterData>("MD", 0, 100);
        Band->SetRowCount(1);
        Band->FStretched = true;
        auto* Lowest = new TvekDMPMemoView(Band);
        Lowest->SetBounds(0, 17, 100, 34);
        if (Line) Lowest->Frame()->SetTyp({ftBottom});
        auto* Max = new TvekDMPMemoView(Band);
        Max->SetBounds(200, 0, 100, 17);
        Max->SetStretchMode(smMaxHeight);
        if (Line) Max->Frame()->SetTyp({ftBottom});
        ASSERT_TRUE(F.Run());
        const RecordedBand& R = engine_output_test::Only(F.Store);
        EXPECT_DOUBLE_EQ(R.Height, Line ? 68 : 51);
        EXPECT_DOUBLE_EQ(R.ObjectHeights[1], 51);
    }
}

} // namespace engine_output_test
