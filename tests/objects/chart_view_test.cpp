// The chart view: how bindings gather values (fixed text, a dataset, a data band), how values become
// points (helpers, sorting, top N, nulls, bad numbers), adding series by kind, the cached picture, and
// the view through templates and prepared pages.

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekPages.h"
#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "objects/chart/vekChart.h"
#include "objects/vekObjectsRegister.h"
#include "rtl/ComponentStream.h"
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace vekora;

namespace {

// A pie class of the application's own: the pie helper is for the pie class itself only.
class TMyPieSeries : public TPieSeries {
    // Gives the class a class reference of its own below TPieSeries, which is what lets a lookup
    // by exact class tell the two apart.
    VEK_CLASS(TMyPieSeries, TPieSeries)
public:
    explicit TMyPieSeries(TComponent* AOwner) : TPieSeries(AOwner) {}
};

// Null is kept apart from Y because a null point and a point of value 0 are different results, and
// several tests turn on that difference.
struct Point {
    QString Label;
    double Y;
    bool Null;
    bool operator==(const Point&) const = default;
};

// The stored value of a null point is not read; Y is set to 0 for it, so that whatever the series
// keeps there can't affect a result.
std::vector<Point> Points(TChartSeries* S) {
    std::vector<Point> Result;
    for (int I = 0; I < S->Count(); ++I)
        Result.push_back({S->Label(I), S->IsNull(I) ? 0 : S->YValues()->Value(I), S->IsNull(I)});
    return Result;
}

// Writes the points as one line, such as "a=5 b=null c=75.5", so that a single comparison covers
// count, order, labels, values and nulls. Numbers use Qt's default of six significant digits,
// which is enough for the values used here.
std::string Dump(TChartSeries* S) {
    QStringList Parts;
    for (const Point& P : Points(S))
        Parts << P.Label + u'=' + (P.Null ? QStringLiteral("null") : QString::number(P.Y));
    return Parts.join(u' ').toStdString();
}

// One bar series bound to the given lists through values gathered already.
std::string Filled(const QString& Labels, const QString& Values,
                   TvekSeriesSortOrder Order = TvekSeriesSortOrder::soNone, int TopN = 0) {
    TvekChartView View(nullptr);
    View.AddSeries(TvekChartSeries::csBar);
    TvekSeriesItem* Item = View.SeriesData()->GetSeries(0);
    // Slot 1 holds the labels and slot 2 the values; slot 4, used further down, holds the colours
    // of a bar series. Setting the slots directly skips the gathering step, so FillChart can
    // follow at once without GetData.
    Item->SetValues(1, Labels);
    Item->SetValues(2, Values);
    Item->FSortOrder = Order;
    Item->FTopN = TopN;
    // The caption is set in each call but shows up just when TopN is above zero and smaller than
    // the number of values.
    Item->FTopNCaption = QStringLiteral("Rest");
    View.FillChart();
    return Dump(View.Chart()->Series(0));
}

} // namespace

TEST(ChartValues, ListsKeepEveryValueWhole) {
    // A leading ";" marks a list written by the join function, and within such a list a backslash
    // escapes the next character. The marker also separates a list of one empty value, stored as
    // ";", from an empty list, stored as "".
    const struct {
        QStringList Values;
        const char* Stored;
    } Cases[] = {
        {{"a", "b"}, ";a;b"},
        {{"x;y", "z"}, ";x\\;y;z"},       // a ";" in a value stays inside it
        {{"C:\\dir", ""}, ";C:\\\\dir;"}, // backslashes survive, an empty last value too
        {{""}, ";"},
        {{}, ""},
    };
    for (const auto& C : Cases) {
        // Both directions are checked with the same pair, so a change to the escaping in one
        // function has to be matched in the other.
        EXPECT_EQ(vekJoinChartValues(C.Values), QString::fromUtf8(C.Stored));
        EXPECT_EQ(vekSplitChartValues(QString::fromUtf8(C.Stored)), C.Values) << C.Stored;
    }
    // Written by hand: cut at every ";", no final empty piece, a backslash is just a character.
    EXPECT_EQ(vekSplitChartValues("1;2;3;"), QStringList({"1", "2", "3"}));
    EXPECT_EQ(vekSplitChartValues("a\\b;c"), QStringList({"a\\b", "c"}));
    // There is no leading ";" here, so the backslash before the separator does not escape it: the
    // text splits into two pieces, and the doubled backslash of the second stays doubled.
    EXPECT_EQ(vekSplitChartValues("C:\\;D:\\\\"), QStringList({"C:\\", "D:\\\\"}));
}

TEST(ChartHelpers, ValuesBecomePoints) {
    TChart Chart(nullptr);
    auto* Line = new TLineSeries(&Chart);
    auto* Pie = new TPieSeries(&Chart);
    auto* MyPie = new TMyPieSeries(&Chart);
    // The names give the meaning of the value arguments in order. For a line the colour is the
    // fourth, for a pie the third, which is why the pie case below passes "Blue" as V3.
    EXPECT_EQ(vekFindSeriesHelper(Line)->GetParamNames(), "Label;Y;X (optional);Color (optional)");
    EXPECT_EQ(vekFindSeriesHelper(Pie)->GetParamNames(), "Label;Pie;Color (optional)");
    // Although it descends from TPieSeries, this class gets the general names: the pie helper is
    // chosen by exact class and not by inheritance.
    EXPECT_EQ(vekFindSeriesHelper(MyPie)->GetParamNames(), "Label;Y;X (optional);Color (optional)");

    // Color 0x00FFFFFF is what a point has when its colour is absent or can't be read. Date X
    // values count days from 1899-12-30, so 2000-01-02 gives 36527. A comma is accepted as the
    // decimal separator, hence 1.5 from "1,5".
    const struct {
        TChartSeries* Series;
        const char *V1, *V2, *V3, *V4;
        TvekSeriesXType XType;
        double X, Y;
        bool Null;
        quint32 Color;
    } Cases[] = {
        {Line, "a", "12.5", "", "", TvekSeriesXType::xtText, 0, 12.5, false, 0x00FFFFFFu},
        {Line, "b", "1,5", "", "Red", TvekSeriesXType::xtText, 0, 1.5, false, 0xFFFF0000u},
        {Line, "c", "", "", "", TvekSeriesXType::xtText, 0, 0, true, 0x00FFFFFFu},
        {Line, "d", "null", "", "", TvekSeriesXType::xtText, 0, 0, true, 0x00FFFFFFu},
        {Line, "e", "abc", "", "no colour", TvekSeriesXType::xtText, 0, 0, false, 0x00FFFFFFu},
        {Line, "f", "4", "7", "#00FF00", TvekSeriesXType::xtNumber, 7, 4, false, 0xFF00FF00u},
        {Line, "8", "4", "", "", TvekSeriesXType::xtNumber, 8, 4, false, 0x00FFFFFFu},   // X from the label
        {Line, "g", "4", "x7", "", TvekSeriesXType::xtNumber, 0, 4, false, 0x00FFFFFFu}, // bad X counts as 0
        {Line, "h", "4", "2000-01-02", "", TvekSeriesXType::xtDate, 36527, 4, false, 0x00FFFFFFu},
        {Line, "i", "4", "not a date", "", TvekSeriesXType::xtDate, 0, 4, false, 0x00FFFFFFu},
        {Line, "j", "5", "", "$0000FF", TvekSeriesXType::xtText, 0, 5, false, 0xFF0000FFu}, // made opaque
        {Pie, "p", "30", "Blue", "", TvekSeriesXType::xtNumber, 0, 30, false, 0xFF0000FFu},
        {Pie, "q", "many", "", "", TvekSeriesXType::xtText, 0, 0, false,
         0x00FFFFFFu}, // bad value counts as 0
        {Pie, "r", "", "", "", TvekSeriesXType::xtText, 0, 0, true, 0x00FFFFFFu},
    };
    for (const auto& C : Cases) {
        // The cases share the series objects, so each one starts from an empty series; otherwise
        // the count of 1 and the reads at index 0 would see earlier points.
        C.Series->Clear();
        C.Series->XValues()->FOrder = TChartListOrder::loNone;
        vekFindSeriesHelper(C.Series)->AddValues(C.Series, C.V1, C.V2, C.V3, C.V4, "", "", C.XType);
        // Null and unreadable values must add a point as well. The assertion stops the test before
        // the reads at index 0 when none was added.
        ASSERT_EQ(C.Series->Count(), 1) << C.V1;
        EXPECT_EQ(C.Series->Label(0), C.V1);
        EXPECT_EQ(C.Series->IsNull(0), C.Null) << C.V1;
        // A null point has no meaningful Y, so its stored number is left unchecked.
        if (!C.Null) {
            EXPECT_DOUBLE_EQ(C.Series->YValues()->Value(0), C.Y) << C.V1;
        }
        // With text X values the table's X column is just a filler 0 and is not compared.
        if (C.XType != TvekSeriesXType::xtText) {
            EXPECT_DOUBLE_EQ(C.Series->XValues()->Value(0), C.X) << C.V1;
        }
        EXPECT_EQ(quint32(C.Series->PointColor(0)), C.Color) << C.V1;
    }
}

TEST(ChartBindings, SortingAndTopN) {
    const QString Labels = vekJoinChartValues({"a", "b", "c", "d", "e", "f", "g"});
    // The list has a tie, 40 at b and e, and an unreadable value at d, to show stable sorting and
    // the value 0 in one go. With top 3, b and e stay and the rest adds up to 5 + 12 + 0 + 3 + 20
    // = 40, so the sum equals the two largest values by coincidence.
    const QString Values = vekJoinChartValues({"5", "40", "12", "x", "40", "3", "20"});
    EXPECT_EQ(Filled(Labels, Values), "a=5 b=40 c=12 d=0 e=40 f=3 g=20");
    // Equal values keep their order; a bad number sorts as 0.
    EXPECT_EQ(Filled(Labels, Values, TvekSeriesSortOrder::soDescending), "b=40 e=40 g=20 c=12 a=5 f=3 d=0");
    EXPECT_EQ(Filled(Labels, Values, TvekSeriesSortOrder::soAscending), "d=0 f=3 a=5 c=12 g=20 b=40 e=40");
    // Top 3: the two largest and the rest's sum.
    EXPECT_EQ(Filled(Labels, Values, TvekSeriesSortOrder::soNone, 3), "b=40 e=40 Rest=40");
    // Enough room for every value: only the chosen order applies.
    EXPECT_EQ(Filled(Labels, Values, TvekSeriesSortOrder::soAscending, 7), "d=0 f=3 a=5 c=12 g=20 b=40 e=40");
    // Nine places for seven values: nothing is summed up, and with no order chosen the points stay
    // as given.
    EXPECT_EQ(Filled(Labels, Values, TvekSeriesSortOrder::soNone, 9), "a=5 b=40 c=12 d=0 e=40 f=3 g=20");
    // Labels and values of different lengths are not reordered.
    EXPECT_EQ(Filled(vekJoinChartValues({"a", "b"}), vekJoinChartValues({"1", "3", "2"}),
                     TvekSeriesSortOrder::soDescending),
              "a=1 b=3 =2");

    // A colour list shorter than the values: an entry moves with its point only when the list holds
    // the place the point moves from; otherwise the place keeps its entry.
    const struct {
        // The expected texts fit points that move forward one at a time, largest first. For
        // "1;3;2" with colours "1;2", b moves from place 1 to 0 and takes its colour along, giving
        // 2;1. Then c moves from place 2, which the colour list lacks, so the colours stay: b:2
        // c:1, and a has none.
        const char *Values, *Colours, *Expected;
    } Short[] = {
        {"1;2;3;4", "1;2;3", "d:1 c:2 b:3 a:-"},
        {"1;3;2", "1;2", "b:2 c:1 a:-"},
        {"3;1;2", "1;2", "a:1 c:2 b:-"},
        {"2;1;4;3", "1;2;3;4;5", "c:3 d:4 a:1 b:2"}, // a longer list moves alike, its tail stays
    };
    for (const auto& C : Short) {
        TvekChartView View(nullptr);
        View.AddSeries(TvekChartSeries::csBar);
        TvekSeriesItem* Item = View.SeriesData()->GetSeries(0);
        const QStringList Values = QString::fromLatin1(C.Values).split(u';');
        QStringList Names, Colours;
        // Labels come from the original position, a for the first value, so the output shows where
        // each point started.
        for (int I = 0; I < int(Values.size()); ++I) Names << QString(QChar(char16_t(u'a' + I)));
        // Each digit becomes a colour such as "#000002", whose low 24 bits are the digit itself;
        // this is how the result can be read back as a number.
        for (const QString& N : QString::fromLatin1(C.Colours).split(u';'))
            Colours << QStringLiteral("#00000") + N;
        Item->SetValues(1, vekJoinChartValues(Names));
        Item->SetValues(2, vekJoinChartValues(Values));
        Item->SetValues(4, vekJoinChartValues(Colours));
        Item->FSortOrder = TvekSeriesSortOrder::soDescending;
        View.FillChart();
        TChartSeries* S = View.Chart()->Series(0);
        QStringList Got;
        for (int I = 0; I < S->Count(); ++I) {
            const quint32 Colour = quint32(S->PointColor(I));
            // The unset colour has to be recognised before the alpha bits are masked off, since
            // afterwards it would look like plain white.
            Got << S->Label(I) + u':' +
                       (Colour == 0x00FFFFFFu ? QStringLiteral("-") : QString::number(Colour & 0xFFFFFF));
        }
        EXPECT_EQ(Got.join(u' ').toStdString(), C.Expected) << C.Values << " / " << C.Colours;
    }

    // A top-N view leaves the binding ordered the way its points are: descending. Where the values
    // fit, the order the user chose stays.
    TvekChartView View(nullptr);
    View.AddSeries(TvekChartSeries::csPie);
    TvekSeriesItem* Item = View.SeriesData()->GetSeries(0);
    Item->SetValues(1, Labels);
    Item->SetValues(2, Values);
    // Seven places for seven values is the boundary case: everything fits, so the chosen ascending
    // order must survive the fill.
    Item->FTopN = 7;
    Item->FSortOrder = TvekSeriesSortOrder::soAscending;
    View.FillChart();
    EXPECT_EQ(Item->FSortOrder, TvekSeriesSortOrder::soAscending);
    // Now six values have to be summed up. FillChart writes to the binding here, replacing its
    // sort order, so code that fills a chart can't assume the item is left unchanged.
    Item->FTopN = 2;
    View.FillChart();
    EXPECT_EQ(Item->FSortOrder, TvekSeriesSortOrder::soDescending);
    // The two points are the largest value, 40, and the sum of the other six, 80.
    EXPECT_EQ(View.Chart()->Series(0)->Count(), 2);
}

TEST(ChartView, AddSeriesByKind) {
    TvekChartView View(nullptr);
    View.AddSeries(TvekChartSeries::csBar);
    EXPECT_EQ(View.Chart()->Series(0)->ClassType(), TBarSeries::StaticClass());
    // AddSeries creates the series and its binding together, at the same index. Code that takes
    // the last binding after an AddSeries call depends on this.
    EXPECT_EQ(View.SeriesData()->Count(), 1);
    EXPECT_TRUE(View.Chart()->View3DOptions()->FOrthogonal);
    EXPECT_TRUE(View.Chart()->FAxisVisible);
    EXPECT_TRUE(View.Chart()->FView3DWalls);
    View.AddSeries(TvekChartSeries::csPie);
    // These settings belong to the whole chart, so adding a pie turns off the axes and walls even
    // though the bar series is still in it.
    EXPECT_FALSE(View.Chart()->View3DOptions()->FOrthogonal);
    EXPECT_FALSE(View.Chart()->FAxisVisible);
    EXPECT_FALSE(View.Chart()->FView3DWalls);
    // Six kinds, on top of the bar and the pie above, make the eight series counted below.
    const std::pair<TvekChartSeries, TClass> Kinds[] = {
        {TvekChartSeries::csLine, TLineSeries::StaticClass()},
        {TvekChartSeries::csArea, TAreaSeries::StaticClass()},
        {TvekChartSeries::csPoint, TPointSeries::StaticClass()},
        {TvekChartSeries::csHorizBar, THorizBarSeries::StaticClass()},
        {TvekChartSeries::csGantt, TFastLineSeries::StaticClass()}, // the seventh row, by its ordinal
        {TvekChartSeries::csFastLine, TFastLineSeries::StaticClass()},
    };
    for (const auto& [Kind, Class] : Kinds) {
        View.AddSeries(Kind);
        // New series go to the end, so the last index is the one just added.
        EXPECT_EQ(View.Chart()->Series(View.Chart()->SeriesCount() - 1)->ClassType(), Class);
    }
    EXPECT_EQ(View.Chart()->SeriesCount(), 8);
    // Kinds without a class here are refused with their name, and add nothing.
    for (TvekChartSeries Kind : {TvekChartSeries::csArrow, TvekChartSeries::csBubble,
                                 TvekChartSeries::csBar3D, static_cast<TvekChartSeries>(99)}) {
        // Reaching ADD_FAILURE means that the kind was accepted. The last kind, 99, is a bare
        // number without an enumerator, so the refusal must also cope with values outside the
        // enumeration.
        try {
            View.AddSeries(Kind);
            ADD_FAILURE() << int(Kind);
        } catch (const EChartError& E) {
            if (Kind == TvekChartSeries::csArrow) {
                EXPECT_TRUE(E.Message().contains("csArrow"));
            }
        }
    }
    // Both counts are checked after the refusals: a series added without its binding, or the
    // reverse, would shift the indexes that pair them.
    EXPECT_EQ(View.Chart()->SeriesCount(), 8);
    EXPECT_EQ(View.SeriesData()->Count(), 8);
    View.ClearSeries();
    EXPECT_EQ(View.Chart()->SeriesCount(), 0);
    EXPECT_EQ(View.SeriesData()->Count(), 0);
    // The chart is fetched from the view again after clearing, and it must carry the name "Chart"
    // and an empty title.
    EXPECT_EQ(View.Chart()->Name(), "Chart");
    EXPECT_TRUE(View.Chart()->Title()->FText.isEmpty());
}

TEST(ChartView, DrawsFromACachedPicture) {
    vekRegisterObjects();
    TvekChartView View(nullptr);
    View.SetBounds(0, 0, 200, 120);
    // The canvas is twice the view's size, which is exactly the room the drawing at zoom 2 needs.
    TBitmapCanvas Canvas(400, 240);
    // Each drawing starts from a white canvas, so nothing from an earlier one remains, and the
    // pixels can be compared with a reference image that is filled with white as well.
    const auto DrawAt = [&](double Scale) {
        EXPECT_TRUE(Canvas.BeginScene());
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        View.Draw(&Canvas, Scale, Scale, 0, 0);
        Canvas.EndScene();
    };
    // No bindings: no chart at all, only the background and the frame.
    View.SetColor(0xFF00FF00u);
    View.Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
    View.Frame()->SetWidth(2);
    DrawAt(1);
    // The cached picture stays null as long as there is no chart to render, even after a drawing.
    EXPECT_TRUE(View.NormalSize().isNull());
    const QImage& Shown = Canvas.Image();
    // The frame runs along the edge; the inside is the background throughout.
    for (const QPoint& Edge : {QPoint(100, 0), QPoint(0, 60), QPoint(199, 60), QPoint(100, 119)})
        EXPECT_LT(qGray(Shown.pixel(Edge)), 128) << Edge.x() << "," << Edge.y();
    // The margin of four pixels keeps the frame, two wide, out of the comparison.
    for (int Y = 4; Y < 116; ++Y)
        for (int X = 4; X < 196; ++X) ASSERT_EQ(Shown.pixel(X, Y), 0xFF00FF00u) << X << "," << Y;
    // Zero has no alpha, so the green is gone before the chart is compared with a reference drawn
    // over white.
    View.SetColor(0);

    View.AddSeries(TvekChartSeries::csBar);
    TvekSeriesItem* Item = View.SeriesData()->GetSeries(0);
    Item->FDataType = TvekSeriesDataType::dtFixedData;
    Item->SetSource(1, "one;two;three");
    Item->SetSource(2, "10;x;30");
    // SetSource stores just the source text. GetData turns it into the values that drawing needs,
    // so it has to run before the first DrawAt.
    View.GetData();
    DrawAt(1);
    ASSERT_FALSE(View.NormalSize().isNull());
    EXPECT_EQ(View.NormalSize().size(), QSize(200, 120));
    // The test did not call FillChart: drawing the view has filled the series, with the unreadable
    // "x" as 0.
    EXPECT_EQ(Dump(View.Chart()->Series(0)), "one=10 two=0 three=30");
    // QImage gives a new cache key when its content is replaced or changed, so an equal key after
    // the next drawing shows that nothing was rendered again.
    const qint64 Key = View.NormalSize().cacheKey();
    DrawAt(1); // the same zoom again: the same picture
    EXPECT_EQ(View.NormalSize().cacheKey(), Key);
    // Another zoom draws the chart at that zoom, as a memo is, and not its picture scaled: a picture
    // scaled to 65 % loses letters of the axis labels, and at 200 % it blurs.
    for (const double Zoom : {0.65, 2.0}) {
        DrawAt(Zoom);
        // The sizes are 130 by 78 pixels at 0.65 and 400 by 240 at 2.
        const int W = int(200 * Zoom), H = int(120 * Zoom);
        EXPECT_EQ(View.NormalSize().size(), QSize(W, H)) << Zoom;
        QImage Expected(W, H, QImage::Format_ARGB32_Premultiplied);
        // 3780 dots per metre is about 96 dpi. The resolution decides how large fonts given in
        // points come out, so the reference needs a fixed one to match the cached picture.
        Expected.setDotsPerMeterX(3780);
        Expected.setDotsPerMeterY(3780);
        Expected.fill(Qt::white);
        QPainter Painter(&Expected);
        // The painter does the scaling, while the chart is laid out in its unscaled size of 200 by
        // 120. Passing W and H without dividing them would apply the zoom twice.
        Painter.scale(Zoom, Zoom);
        View.Chart()->Draw(Painter, QRectF(0, 0, W / Zoom, H / Zoom));
        Painter.end();
        // Differences are counted and checked once, which gives one message with the total instead
        // of one for each pixel.
        int Differ = 0;
        for (int Y = 3; Y < H - 3; ++Y) // inside the frame
            for (int X = 3; X < W - 3; ++X) Differ += Canvas.Image().pixel(X, Y) != Expected.pixel(X, Y);
        EXPECT_EQ(Differ, 0) << Zoom;
    }
    // A printer's resolution or a great zoom: the picture stays within four million pixels.
    DrawAt(20);
    const QSize Large = View.NormalSize().size();
    // At zoom 20 the full picture would be 4000 by 2400, or 9.6 million pixels. The lower bound
    // below makes sure that the size is cut just as far as the limit asks and not much further.
    // The product is computed in 64 bits so that it can't overflow.
    EXPECT_LE(qint64(Large.width()) * Large.height(), 4'000'000);
    EXPECT_GT(qint64(Large.width()) * Large.height(), 3'900'000);
    View.SetWidth(150); // a new size renders again
    // The zoom is the same as for the stored key, so the new size alone must cause the rendering.
    DrawAt(1);
    EXPECT_NE(View.NormalSize().cacheKey(), Key);
    EXPECT_EQ(View.NormalSize().width(), 150);
    EXPECT_EQ(View.GetDescription(), "Chart object");
}

namespace {

// A report over three rows in memory: a master data band prints the rows, and the summary band
// holds the chart. The same table can feed a binding directly or through the band. Tests add
// bindings with Bind, prepare the report, then take the finished chart from Built.
struct ChartReport {
    ChartReport() {
        vekRegisterEngineServices();
        vekRegisterObjects();
        Table = std::make_unique<TvekUserDataSet>(nullptr);
        // "T" is the name that the expressions in Bind use, and the one that bindings store as
        // their dataset name.
        Table->SetUserName("T");
        Table->SetRangeEnd(reCount);
        // Rows has an initialiser in the class, so it is already filled when the constructor body
        // runs. A test that adds or removes rows afterwards has to set this count again.
        Table->SetRangeEndCount(int(Rows.size()));
        // Values are read from Rows at the time of the call, so a test may change a row between
        // construction and PrepareReport. The lambda captures this, so the fixture must stay at
        // its address. A field that the row lacks, or a record outside the list, gives null.
        Table->OnGetValue = [this](const QString& Name, Variant& Value) {
            const int R = Table->RecNo();
            Value = R >= 0 && R < int(Rows.size()) && Rows[size_t(R)].count(Name) ? Rows[size_t(R)].at(Name)
                                                                                  : Variant::Null();
        };
        Report = std::make_unique<TvekReport>(nullptr);
        Report->SetShowProgress(false);
        Report->EngineOptions()->NewSilentMode = simReThrow;
        // Null fields reach the bindings as nulls.
        Report->EngineOptions()->ConvertNulls = false;
        Report->DataSets()->Add(Table.get());
        auto* Page = new TvekReportPage(Report.get());
        Page->SetName("Page1");
        Page->SetSizeAndDimensions(vekCustomPaperSize, 210, 297);
        Band = new TvekMasterData(Page);
        Band->SetName("MasterData1");
        Band->SetBounds(0, 0, 700, 20);
        Band->SetDataSet(Table.get());
        // The chart sits in the summary, which is printed after the data rows, so a band binding
        // has seen each row by then.
        Summary = new TvekReportSummary(Page);
        Summary->SetName("Summary1");
        Summary->SetBounds(0, 100, 700, 220);
        Chart = new TvekChartView(Summary);
        Chart->SetName("Chart1");
        Chart->SetBounds(0, 0, 300, 200);
    }
    // Adds a series and sets up the binding that came with it, the last one. A fixed binding gets
    // neither dataset nor band, and its caller replaces the two field expressions with literal
    // lists.
    TvekSeriesItem* Bind(TvekChartSeries Kind, TvekSeriesDataType Type) {
        Chart->AddSeries(Kind);
        TvekSeriesItem* Item = Chart->SeriesData()->GetSeries(Chart->SeriesData()->Count() - 1);
        Item->FDataType = Type;
        if (Type == TvekSeriesDataType::dtDBData) Item->SetDataSet(Table.get());
        if (Type == TvekSeriesDataType::dtBandData) Item->SetDataBand(Band);
        Item->SetSource(1, "T.\"Name\"");
        Item->SetSource(2, "T.\"Amount\"");
        return Item;
    }
    TvekChartView* Built() {
        TvekReportPage* Page = Report->PreviewPages()->GetPage(0);
        for (TvekComponent* B : Page->Objects())
            for (TvekComponent* C : B->Objects())
                if (auto* V = dynamic_cast<TvekChartView*>(C)) return V;
        return nullptr;
    }
    // The rows cover a label with the list separator in it, a null amount and a fraction.
    std::vector<std::map<QString, Variant>> Rows = {
        {{"Name", Variant("North;East")}, {"Amount", Variant(120)}},
        {{"Name", Variant("South")}, {"Amount", Variant::Null()}},
        {{"Name", Variant("West")}, {"Amount", Variant(75.5)}},
    };
    // Declared before Report, so it is destroyed after it and the dataset outlives the report that
    // refers to it.
    std::unique_ptr<TvekUserDataSet> Table;
    std::unique_ptr<TvekReport> Report;
    // These plain pointers refer to objects created under the report's page, and the fixture does
    // not delete them.
    TvekMasterData* Band;
    TvekReportSummary* Summary;
    TvekChartView* Chart;
};

} // namespace

TEST(ChartView, BindingsGiveTheirPointsInABuiltReport) {
    // Each round builds a new report, so values gathered in the first can't reach the second.
    for (bool IgnoreNulls : {false, true}) {
        ChartReport R;
        R.Chart->FIgnoreNulls = IgnoreNulls;
        R.Bind(TvekChartSeries::csBar, TvekSeriesDataType::dtDBData);
        R.Bind(TvekChartSeries::csLine, TvekSeriesDataType::dtBandData);
        TvekSeriesItem* Fixed = R.Bind(TvekChartSeries::csPoint, TvekSeriesDataType::dtFixedData);
        Fixed->SetSource(1, ";a;b;c"); // a leading ";" opens the list and adds no empty label
        // The closing ";" adds no fourth value, so three labels meet three values.
        Fixed->SetSource(2, "1;2;3;");
        ASSERT_TRUE(R.Report->PrepareReport());
        TvekChartView* Built = R.Built();
        ASSERT_NE(Built, nullptr);
        // The template comes back without values.
        auto* Template = dynamic_cast<TvekChartView*>(R.Report->FindObject("Chart1"));
        ASSERT_NE(Template, nullptr);
        // The values gathered during the build must be gone from the template, or a second build
        // would start with old ones.
        EXPECT_TRUE(Template->SeriesData()->GetSeries(0)->Values(2).isEmpty());
        // The binding must point at the template's own band after the build and not at a printed
        // copy.
        EXPECT_EQ(Template->SeriesData()->GetSeries(1)->DataBand(), R.Report->FindObject("MasterData1"));
        TBitmapCanvas Canvas(300, 200);
        ASSERT_TRUE(Canvas.BeginScene());
        // Drawing is what fills the series from the gathered values, so the points can be read
        // only after it.
        Built->Draw(&Canvas, 1, 1, 0, 0);
        Canvas.EndScene();
        ASSERT_EQ(Built->Chart()->SeriesCount(), 3);
        // A ";" inside a gathered label stays inside; a null amount is a zero point for a dataset
        // binding and a null point for a band binding, the other way round with IgnoreNulls.
        const std::string Zero = "South=0", Null = "South=null";
        EXPECT_EQ(Dump(Built->Chart()->Series(0)),
                  "North;East=120 " + (IgnoreNulls ? Null : Zero) + " West=75.5");
        EXPECT_EQ(Dump(Built->Chart()->Series(1)),
                  "North;East=120 " + (IgnoreNulls ? Zero : Null) + " West=75.5");
        EXPECT_EQ(Dump(Built->Chart()->Series(2)), "a=1 b=2 c=3");
        EXPECT_FALSE(Built->NormalSize().isNull());
    }
}

TEST(ChartView, ANullLastBandValueStaysAPoint) {
    ChartReport R;
    // The last place is the critical one: a list that dropped a final empty piece, as "1;2;3;"
    // does, would give two points here instead of three.
    R.Rows[2]["Amount"] = Variant::Null();
    R.Bind(TvekChartSeries::csBar, TvekSeriesDataType::dtBandData);
    ASSERT_TRUE(R.Report->PrepareReport());
    TvekChartView* Built = R.Built();
    ASSERT_NE(Built, nullptr);
    Built->FillChart();
    EXPECT_EQ(Dump(Built->Chart()->Series(0)), "North;East=120 South=null West=null");
}

TEST(ChartView, BadValuesNeverStopTheDrawing) {
    ChartReport R;
    TvekSeriesItem* Item = R.Bind(TvekChartSeries::csPie, TvekSeriesDataType::dtFixedData);
    Item->SetSource(1, "a;b;c");
    // The first number is beyond the range of a double, and the other two aren't numbers. Neither
    // the conversion nor the sorting and summing for the top two may throw.
    Item->SetSource(2, "1e999;abc;--;");
    // For a pie the third source is the colour list; both of its entries are unreadable as
    // colours.
    Item->SetSource(3, "NotAColour;#12;");
    Item->FXType = TvekSeriesXType::xtNumber;
    Item->FTopN = 2;
    ASSERT_TRUE(R.Report->PrepareReport());
    TvekChartView* Built = R.Built();
    ASSERT_NE(Built, nullptr);
    TBitmapCanvas Canvas(300, 200);
    ASSERT_TRUE(Canvas.BeginScene());
    EXPECT_NO_THROW(Built->Draw(&Canvas, 1, 1, 0, 0));
    Canvas.EndScene();
    // Three values with a top 2 give one value and one sum; the closing ";" of the list adds
    // nothing.
    EXPECT_EQ(Built->Chart()->Series(0)->Count(), 2);
}

TEST(ChartView, TemplateKeepsSeriesAndBindings) {
    ChartReport R;
    TvekSeriesItem* Band = R.Bind(TvekChartSeries::csLine, TvekSeriesDataType::dtBandData);
    // This binding gets settings of several types, a number, enumerations, text and a third
    // source, so that the property loop below has something to compare.
    Band->FXType = TvekSeriesXType::xtNumber;
    Band->FSortOrder = TvekSeriesSortOrder::soDescending;
    Band->FTopN = 4;
    Band->FTopNCaption = "Others";
    Band->SetSource(3, "T.\"X\"");
    TvekSeriesItem* Data = R.Bind(TvekChartSeries::csPie, TvekSeriesDataType::dtDBData);
    TvekSeriesItem* Fixed = R.Bind(TvekChartSeries::csHorizBar, TvekSeriesDataType::dtFixedData);
    Fixed->SetSource(2, "1;2;3");
    R.Chart->FIgnoreNulls = true;
    // The angle brackets, the ampersand and the quotes must be escaped in XML, so this title fails
    // to come back if that step is left out.
    R.Chart->Chart()->Title()->FText = "Sales by <region> & \"month\"";
    R.Chart->Chart()->View3DOptions()->FElevation = 300;
    R.Chart->Chart()->Series(0)->SetTitle("Lines");
    Q_UNUSED(Data);

    TMemoryStream Stream;
    R.Report->SaveToStream(&Stream);
    // Saving leaves the position at the end of the stream. It has to go back to the start before
    // the text is read, and once more before loading.
    Stream.SetPosition(0);
    const QByteArray Xml = Stream.ReadRemaining();
    EXPECT_TRUE(Xml.contains("<TvekChartView")) << Xml.constData();
    TvekReport Loaded(nullptr);
    // The dataset is registered before loading because the file holds just its name, which the
    // bindings look up in the report's datasets.
    Loaded.DataSets()->Add(R.Table.get());
    Stream.SetPosition(0);
    Loaded.LoadFromStream(&Stream);
    auto* View = dynamic_cast<TvekChartView*>(Loaded.FindObject("Chart1"));
    ASSERT_NE(View, nullptr);
    EXPECT_TRUE(View->FIgnoreNulls);
    EXPECT_EQ(View->Chart()->View3DOptions()->FElevation, 300);
    // Comparing the two charts as saved bytes covers whatever the chart writes to a stream,
    // without a list of properties to keep up to date.
    TMemoryStream A, B;
    SaveChartToStream(R.Chart->Chart(), &A);
    SaveChartToStream(View->Chart(), &B);
    EXPECT_EQ(A.Bytes(), B.Bytes());
    ASSERT_EQ(View->SeriesData()->Count(), 3);
    for (int I = 0; I < 3; ++I) {
        TvekSeriesItem* Was = R.Chart->SeriesData()->GetSeries(I);
        TvekSeriesItem* Now = View->SeriesData()->GetSeries(I);
        // Walks the published properties by reflection, so one added to TvekSeriesItem later is
        // checked without a change here.
        for (const TPropInfo* P : GetPropInfos(TvekSeriesItem::StaticClass())) {
            // Object links point into different reports and can't be equal as pointers, so the
            // loop checks just that both are set or both are null. The lines after it check which
            // objects the links lead to.
            if (P->Kind() == tkClass)
                EXPECT_EQ(P->GetObject(Now) == nullptr, P->GetObject(Was) == nullptr)
                    << P->Name().toStdString();
            else
                EXPECT_TRUE(VarSameValue(P->GetValue(Now), P->GetValue(Was))) << I << P->Name().toStdString();
        }
    }
    EXPECT_EQ(View->SeriesData()->GetSeries(0)->DataBand(), Loaded.FindObject("MasterData1"));
    EXPECT_EQ(View->SeriesData()->GetSeries(1)->DataSet(), R.Table.get());
    EXPECT_EQ(View->SeriesData()->GetSeries(1)->DataSetName(), "T");
    // Bindings forget a band that goes.
    delete Loaded.FindObject("MasterData1");
    EXPECT_EQ(View->SeriesData()->GetSeries(0)->DataBand(), nullptr);
}

// A binding forgets a dataset that goes, its name with it, and finds one by name through its report.
TEST(ChartView, BindingsFollowTheirDataset) {
    ChartReport R;
    TvekSeriesItem* Item = R.Bind(TvekChartSeries::csBar, TvekSeriesDataType::dtDBData);
    EXPECT_EQ(Item->DataSetName(), "T");
    // An empty name removes the link, unlike an unknown one, which is ignored further down.
    Item->SetDataSetName(QString());
    EXPECT_EQ(Item->DataSet(), nullptr);
    Item->SetDataSetName("T");
    EXPECT_EQ(Item->DataSet(), R.Table.get());
    // A name no dataset has leaves the binding on the one it had, as every dataset link does.
    Item->SetDataSetName("Missing");
    EXPECT_EQ(Item->DataSet(), R.Table.get());

    // This dataset is not added to the report. Linking by object works without that, and the name
    // is taken from the dataset itself.
    auto Other = std::make_unique<TvekUserDataSet>(nullptr);
    Other->SetUserName("Other");
    Item->SetDataSet(Other.get());
    EXPECT_EQ(Item->DataSetName(), "Other");
    // Destroying the dataset while it is linked must clear both the pointer and the name. A stale
    // pointer would be used at the next gathering, and a stale name would be saved with the
    // template.
    Other.reset();
    EXPECT_EQ(Item->DataSet(), nullptr);
    EXPECT_TRUE(Item->DataSetName().isEmpty());
}
