// The chart layer: series operations, drawing every series kind into an image (the same bytes every
// time), and the chart's own stream, including streams that are not what they claim.

#include "objects/chart/vekChartLayer.h"
#include "rtl/ComponentStream.h"
#include <QtGui/QImage>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// SeriesClass must be a class of TChartSeries, because the created object is cast without a check.
// The values repeat after eight points, so point 8 has the value 12 again, and Points = 0 gives a
// series with no data. The chart is passed to the series as its owner, and AddSeries puts it in
// the chart's list.
std::unique_ptr<TChart> ChartWith(TClass SeriesClass, int Points = 6) {
    auto Chart = std::make_unique<TChart>(nullptr);
    auto* S = static_cast<TChartSeries*>(SeriesClass->Create(Chart.get()));
    Chart->AddSeries(S);
    const double Values[] = {12, 30, 7, 22, 18, 3, 25, 9};
    for (int I = 0; I < Points; ++I) S->Add(Values[I % 8], QStringLiteral("P%1").arg(I));
    Chart->Title()->FText = QStringLiteral("Sales");
    return Chart;
}

// Copies the whole pixel buffer, so the result outlives the image. With four bytes to a pixel the
// rows have no padding, and equal bytes mean equal pictures.
QByteArray Pixels(const QImage& Image) {
    return QByteArray(reinterpret_cast<const char*>(Image.constBits()), qsizetype(Image.sizeInBytes()));
}

// Gives the chart's stream form as bytes, so that two charts can be compared by what they store.
QByteArray Saved(TCustomChart* Chart) {
    TMemoryStream Stream;
    SaveChartToStream(Chart, &Stream);
    return Stream.Bytes();
}

} // namespace

// Add and its kin return the index where the point landed, which need not be the last one. The
// checks build on each other: each index below counts on the insertions and deletions before it.
TEST(ChartSeries, PointOperations) {
    TChart Chart(nullptr);
    auto* Line = new TLineSeries(&Chart);
    Chart.AddSeries(Line);
    EXPECT_EQ(Line->ParentChart(), &Chart);
    EXPECT_EQ(Line->Add(5, "a"), 0);
    EXPECT_EQ(Line->Add(7, "b", TAlphaColor(0xFF00FF00u)), 1);
    EXPECT_EQ(Line->AddNull("gap"), 2);
    // X order is kept: a point with a smaller X goes before the others.
    EXPECT_EQ(Line->AddXY(0.5, 9, "early"), 1);
    // The order is now a (X 0), early (0.5), b (1), gap (2). Inserting at index 1 moved b and gap
    // up by one, and their colour and null mark must move with them.
    ASSERT_EQ(Line->Count(), 4);
    EXPECT_EQ(Line->Label(1), "early");
    EXPECT_EQ(Line->XValues()->Value(3), 2);
    EXPECT_TRUE(Line->IsNull(3));
    EXPECT_EQ(quint32(Line->ValueColor(2)), 0xFF00FF00u);
    // Without own colours the series takes the palette's colour of its position; set colours win.
    EXPECT_EQ(Line->ValueColor(0), Line->ValueColor(1));
    Line->SetSeriesColor(TAlphaColor(0xFF123456u));
    EXPECT_EQ(quint32(Line->ValueColor(0)), 0xFF123456u);
    // The two points have no colour of their own, so they now differ although a series colour is
    // set.
    Line->SetColorEachPoint(true);
    EXPECT_NE(Line->ValueColor(0), Line->ValueColor(1));
    Line->Delete(0);
    EXPECT_EQ(Line->Count(), 3);
    EXPECT_EQ(Line->Label(0), "early");
    // Three points are left, so index 3 is the first one past the end.
    EXPECT_THROW(Line->Delete(3), EListError);
    EXPECT_THROW(Line->Label(-1), EListError);
    EXPECT_THROW(Chart.Series(1), EListError);
    Line->Clear();
    EXPECT_EQ(Line->Count(), 0);
    // A freed series leaves its chart's list.
    delete Line;
    // The chart outlives the series here, so an entry left in its list would point to freed
    // memory.
    EXPECT_EQ(Chart.SeriesCount(), 0);
}

// Each series class is drawn once in 3D and once flat. Two drawings of one chart must match to the
// byte, so drawing may not change the chart or depend on anything that varies between calls.
TEST(ChartDrawing, EveryKindDrawsTheSameBytesTwice) {
    std::vector<QByteArray> Drawn;
    for (TClass Class : vekChartSeriesClasses()) {
        for (bool View3D : {true, false}) {
            // A new chart for every combination, so that nothing set or drawn for one kind reaches
            // the next.
            auto Chart = ChartWith(Class);
            Chart->FView3D = View3D;
            Chart->Series(0)->Marks()->FVisible = true;
            const QImage First = Chart->TeeCreateBitmap(TAlphaColor(0), QRectF(0, 0, 320, 200));
            const QImage Second = Chart->TeeCreateBitmap(TAlphaColor(0), QRectF(0, 0, 320, 200));
            EXPECT_EQ(First.format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(First.size(), QSize(320, 200));
            EXPECT_EQ(Pixels(First), Pixels(Second)) << Class->ClassName().toStdString();
            // Something of the series shows: the series colour appears in the picture.
            const QRgb SeriesColour = QColor::fromRgba(quint32(Chart->Series(0)->ValueColor(1))).rgba();
            // Only exact matches count: pixels blended at an edge or shaded differently are left
            // out. pixel() returns colours with the alpha multiplication undone, so they compare
            // with the series colour although the image is premultiplied.
            int Hits = 0;
            for (int Y = 0; Y < First.height(); ++Y)
                for (int X = 0; X < First.width(); ++X) Hits += First.pixel(X, Y) == SeriesColour;
            EXPECT_GT(Hits, 5) << Class->ClassName().toStdString() << " 3D " << View3D;
            // Pictures go in by pairs, 3D first: class k has the entries 2k and 2k + 1. In a
            // failure message below, 5 is therefore the flat picture of the third class. The two
            // views of one class must differ as well.
            Drawn.push_back(Pixels(First));
        }
    }
    // The kinds are told apart in the picture too.
    for (size_t I = 0; I < Drawn.size(); ++I)
        for (size_t J = I + 1; J < Drawn.size(); ++J) EXPECT_NE(Drawn[I], Drawn[J]) << I << " " << J;
}

// A pyramid bar narrows from the value it starts at to its tip; the inverted one the other way; a
// plain bar keeps its width. Horizontal bars alike, turned.
TEST(ChartDrawing, PyramidBarsAreDrawnAsPyramids) {
    struct TCase {
        TClass Class;
        TBarStyle Style;
        int Shape; // -1 narrows towards the value, 1 widens towards it, 0 keeps its width
    };
    const TCase Cases[] = {{TBarSeries::StaticClass(), TBarStyle::bsRectangle, 0},
                           {TBarSeries::StaticClass(), TBarStyle::bsPyramid, -1},
                           {TBarSeries::StaticClass(), TBarStyle::bsInvPyramid, 1},
                           {THorizBarSeries::StaticClass(), TBarStyle::bsPyramid, -1},
                           {THorizBarSeries::StaticClass(), TBarStyle::bsInvPyramid, 1}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Class->ClassName().toStdString() + " " + std::to_string(int(C.Style)));
        // With a single point there is one bar, so the matching pixels in a line give that bar's
        // width and not the sum of several.
        auto Chart = ChartWith(C.Class, 1);
        // Flat, so that no side or top face adds to the measured outline.
        Chart->FView3D = false;
        Chart->Legend()->FVisible = false; // its colour swatch is no part of the bar
        auto* Bar = static_cast<TCustomBarSeries*>(Chart->Series(0));
        Bar->FBarStyle = C.Style;
        const QImage Image = Chart->TeeCreateBitmap(TAlphaColor(0xFFFFFFFFu), QRectF(0, 0, 320, 240));
        const QRgb Colour = QColor::fromRgba(quint32(Bar->ValueColor(0))).rgba();
        const bool Turned = C.Class == THorizBarSeries::StaticClass();
        // The bar's extent across, line by line from its start (bottom, or left) towards its value.
        std::vector<int> Across;
        const int Lines = Turned ? Image.width() : Image.height();
        // L = 0 is the bottom row, or the left column for horizontal bars. Image rows are numbered
        // from the top, hence Lines - 1 - L. Lines without the bar's colour are dropped, so Across
        // begins at the bar and not at the picture's edge.
        for (int L = 0; L < Lines; ++L) {
            int N = 0;
            for (int K = 0; K < (Turned ? Image.height() : Image.width()); ++K)
                N += (Turned ? Image.pixel(L, K) : Image.pixel(K, Lines - 1 - L)) == Colour;
            if (N > 0) Across.push_back(N);
        }
        // Stops the test before an empty list is indexed, and makes sure a tenth of the bar is
        // several lines.
        ASSERT_GT(Across.size(), 40u);
        // Samples a tenth in from either end, away from the outline and the tip: for 100 lines
        // these are entries 10 and 90. A pyramid ending in a point is there about 90% and 10% of
        // its base, a ratio of 9, so the factor 3 below leaves ample room for rounding.
        const int Start = Across[Across.size() / 10], End = Across[Across.size() * 9 / 10];
        switch (C.Shape) {
        case 0: EXPECT_NEAR(Start, End, 2); break;
        case -1: EXPECT_GT(Start, 3 * End); break;
        default: EXPECT_GT(End, 3 * Start); break;
        }
    }
}

TEST(ChartDrawing, OddDataAndSizesDraw) {
    // Nulls, one point, huge and not-a-number values, an empty chart and tiny sizes: no crash, no hang.
    auto Chart = ChartWith(TBarSeries::StaticClass(), 3);
    auto* S = Chart->Series(0);
    S->AddNull("none");
    S->Add(1e300, "huge");
    S->Add(std::nan(""), "nan");
    // An image of zero width or height is null in Qt, so a size of 0.2 must still give at least
    // one pixel.
    for (QSizeF Size : {QSizeF(320, 200), QSizeF(3, 3), QSizeF(0.2, 0.2)})
        EXPECT_FALSE(Chart->TeeCreateBitmap(TAlphaColor(0), QRectF(QPointF(0, 0), Size)).isNull());
    TChart Empty(nullptr);
    EXPECT_FALSE(Empty.TeeCreateBitmap(TAlphaColor(0xFFFFFFFFu), QRectF(0, 0, 100, 80)).isNull());
    // Neither value added below is positive, so the pie has no positive total to divide the circle
    // by.
    auto Pie = ChartWith(TPieSeries::StaticClass(), 0);
    Pie->Series(0)->Add(0, "zero");
    Pie->Series(0)->Add(-5, "negative");
    EXPECT_FALSE(Pie->TeeCreateBitmap(TAlphaColor(0), QRectF(0, 0, 200, 200)).isNull());
}

// The copy is checked three ways. Equal bytes show that a second save loses nothing, but a
// property the writer skips would be missing from both, so single values are read back too, and at
// the end the pictures are compared.
TEST(ChartStream, SavedChartReadsBackTheSame) {
    auto Chart = ChartWith(TBarSeries::StaticClass(), 4);
    // The line break and the quotes must come through the stream's text form unchanged.
    Chart->Title()->FText = QStringLiteral("Line one\nLine \"two\"");
    Chart->Legend()->FAlignment = TLegendAlignment::laBottom;
    Chart->FView3D = false;
    Chart->LeftAxis()->FAutomatic = false;
    Chart->LeftAxis()->FMaximum = 250.5;
    Chart->LeftAxis()->Title()->FCaption = QStringLiteral("Amount");
    Chart->View3DOptions()->FElevation = 315;
    auto* Bar = static_cast<TBarSeries*>(Chart->Series(0));
    Bar->FMultiBar = TMultiBar::mbStacked;
    Bar->SetTitle(QStringLiteral("Bars"));
    Bar->SetValueColor(2, TAlphaColor(0xFF0000FFu));
    // Becomes point 4 after the four from ChartWith, which is why the copy must have five points
    // with the last one null.
    Bar->AddNull(QStringLiteral("none"));
    auto* Pie = new TPieSeries(Chart.get());
    Chart->AddSeries(Pie);
    Pie->FRotationAngle = 90;
    // The semicolon is part of the label and must not be read as a separator.
    Pie->Add(3, QStringLiteral("x;y"));
    Pie->YValues()->FDateTime = true;
    auto* Fast = new TFastLineSeries(Chart.get());
    Chart->AddSeries(Fast);
    Fast->LinePen()->FWidth = 3;

    const QByteArray Bytes = Saved(Chart.get());
    TChart Copy(nullptr);
    TMemoryStream Stream(Bytes);
    LoadChartFromStream(&Copy, &Stream);
    EXPECT_EQ(Saved(&Copy), Bytes);
    // An assertion, since the lines below index all three series.
    ASSERT_EQ(Copy.SeriesCount(), 3);
    EXPECT_EQ(Copy.Series(0)->ClassType(), TBarSeries::StaticClass());
    EXPECT_EQ(Copy.Series(1)->ClassType(), TPieSeries::StaticClass());
    EXPECT_EQ(Copy.Series(2)->ClassType(), TFastLineSeries::StaticClass());
    EXPECT_EQ(Copy.Title()->FText, Chart->Title()->FText);
    EXPECT_EQ(Copy.Legend()->FAlignment, TLegendAlignment::laBottom);
    EXPECT_FALSE(Copy.FView3D);
    EXPECT_EQ(Copy.LeftAxis()->FMaximum, 250.5);
    EXPECT_EQ(Copy.LeftAxis()->Title()->FCaption, "Amount");
    EXPECT_EQ(Copy.View3DOptions()->FElevation, 315);
    EXPECT_EQ(static_cast<TBarSeries*>(Copy.Series(0))->FMultiBar, TMultiBar::mbStacked);
    EXPECT_EQ(Copy.Series(0)->Title(), "Bars");
    EXPECT_EQ(Copy.Series(0)->Count(), 5);
    EXPECT_TRUE(Copy.Series(0)->IsNull(4));
    EXPECT_EQ(quint32(Copy.Series(0)->PointColor(2)), 0xFF0000FFu);
    EXPECT_EQ(Copy.Series(1)->Label(0), "x;y");
    EXPECT_TRUE(Copy.Series(1)->YValues()->FDateTime);
    EXPECT_EQ(static_cast<TPieSeries*>(Copy.Series(1))->FRotationAngle, 90);
    EXPECT_EQ(static_cast<TFastLineSeries*>(Copy.Series(2))->LinePen()->FWidth, 3);
    // The same chart draws the same picture.
    EXPECT_EQ(Pixels(Copy.TeeCreateBitmap(TAlphaColor(0), QRectF(0, 0, 300, 200))),
              Pixels(Chart->TeeCreateBitmap(TAlphaColor(0), QRectF(0, 0, 300, 200))));
}

TEST(ChartStream, SeriesKeepTheirNamesAndPlaces) {
    auto Chart = ChartWith(TBarSeries::StaticClass(), 3);
    Chart->Series(0)->SetName(QStringLiteral("Sales"));
    auto* Pie = new TPieSeries(Chart.get());
    Chart->AddSeries(Pie);
    Pie->SetName(QStringLiteral("Shares"));
    Chart->AddSeries(new TLineSeries(Chart.get())); // unnamed, as in older streams
    // The stream order is now Shares, Sales, unnamed. Names, classes and points must follow their
    // series to the new places.
    Chart->ExchangeSeries(0, 1);
    EXPECT_EQ(Chart->Series(0), Pie);
    EXPECT_THROW(Chart->ExchangeSeries(0, 3), EListError);
    EXPECT_THROW(Chart->ExchangeSeries(-1, 0), EListError);
    // A refused exchange leaves the order as it was.
    EXPECT_EQ(Chart->Series(0), Pie);

    TChart Copy(nullptr);
    TMemoryStream Stream(Saved(Chart.get()));
    LoadChartFromStream(&Copy, &Stream);
    ASSERT_EQ(Copy.SeriesCount(), 3);
    EXPECT_EQ(Copy.Series(0)->Name(), "Shares");
    EXPECT_EQ(Copy.Series(0)->ClassType(), TPieSeries::StaticClass());
    EXPECT_EQ(Copy.Series(1)->Name(), "Sales");
    EXPECT_EQ(Copy.Series(1)->Count(), 3);
    EXPECT_TRUE(Copy.Series(2)->Name().isEmpty());

    // A name that is no identifier, or two series of one name, make no chart.
    const auto Named = [](const QStringList& Names) {
        TMemoryStream Bytes;
        // The stream is written by hand, so the names reach the reader without passing through a
        // series' SetName. After the signature comes an empty property list for the chart, then
        // the list of series: each has its class name, its properties up to a list end, and a
        // further list, empty here.
        Bytes.WriteBuffer("VKCHART1", 8);
        TWriter Writer(&Bytes);
        Writer.WriteListEnd();
        Writer.WriteListBegin();
        for (const QString& Name : Names) {
            Writer.WriteString(QStringLiteral("TLineSeries"));
            Writer.WritePropName(QStringLiteral("Name"));
            Writer.WriteString(Name);
            Writer.WriteListEnd();
            Writer.WriteListBegin();
            Writer.WriteListEnd();
        }
        Writer.WriteListEnd();
        return Bytes.Bytes();
    };
    // A leading digit, a blank inside, and two names that differ only in letter case.
    for (const QStringList& Names : {QStringList{"1st"}, QStringList{"A b"}, QStringList{"Twin", "twin"}}) {
        TChart Target(nullptr);
        TMemoryStream Bad(Named(Names));
        EXPECT_THROW(LoadChartFromStream(&Target, &Bad), EReadError) << Names.join(u',').toStdString();
        // In the last case the first series is valid by itself, yet it must not stay behind when
        // the second is refused.
        EXPECT_EQ(Target.SeriesCount(), 0);
    }
    TChart Target(nullptr);
    // The same builder with valid names loads, so the refusals above come from the names and not
    // from the layout.
    TMemoryStream Good(Named({"One", "Two"}));
    LoadChartFromStream(&Target, &Good);
    EXPECT_EQ(Target.Series(1)->Name(), "Two");
}

TEST(ChartStream, ForeignStreamsAreRefused) {
    auto Chart = ChartWith(TLineSeries::StaticClass(), 2);
    const QByteArray Good = Saved(Chart.get());
    // A series class outside the chart's own kinds, and a property no series has.
    const auto Stream = [](const QString& ClassName, const QString& Property) {
        TMemoryStream Bytes;
        Bytes.WriteBuffer("VKCHART1", 8);
        TWriter Writer(&Bytes);
        Writer.WriteListEnd();
        Writer.WriteListBegin();
        Writer.WriteString(ClassName);
        if (!Property.isEmpty()) {
            Writer.WritePropName(Property);
            Writer.WriteInteger(1);
        }
        Writer.WriteListEnd();
        Writer.WriteListBegin();
        Writer.WriteListEnd();
        Writer.WriteListEnd();
        return Bytes.Bytes();
    };
    {
        TChart Target(nullptr);
        // A known class without properties loads, which shows that the hand-written layout is
        // right and the cases below fail for their own reasons.
        TMemoryStream Fine(Stream("TAreaSeries", ""));
        LoadChartFromStream(&Target, &Fine);
        EXPECT_EQ(Target.SeriesCount(), 1);
    }
    const QByteArray Cases[] = {
        QByteArray(),               // nothing
        QByteArray("VKCHART2rest"), // another signature
        Good.left(Good.size() / 2), // cut short
        Stream("TComponent", ""),
        Stream("TvekChartView", ""),
        Stream("TAreaSeries", "NoSuchProperty"),
    };
    for (const QByteArray& Bytes : Cases) {
        TChart Target(nullptr);
        // The target holds a series before the load. A refused stream leaves the chart empty:
        // neither the old series nor part of the new content remains.
        Target.AddSeries(new TBarSeries(&Target));
        TMemoryStream Stream(Bytes);
        // Each kind of damage must arrive as EReadError, also where the cause is an unknown class
        // or property. The size tells the cases apart in the output.
        EXPECT_THROW(LoadChartFromStream(&Target, &Stream), EReadError) << Bytes.size();
        EXPECT_EQ(Target.SeriesCount(), 0);
    }
}
