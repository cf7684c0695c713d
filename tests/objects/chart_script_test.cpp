// Chart views and the chart layer from report scripts: adding series by kind, bindings through the
// series data, points and settings of the chart itself, and the errors scripts get.

#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "objects/chart/vekChart.h"
#include "objects/vekObjectsRegister.h"
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Runs report scripts against a chart and checks what they leave behind, or the error they end
// with. The fixture builds a report of one page with a title band holding an empty chart view
// named Chart1, the name the scripts use. Build must run first: it executes the script while
// preparing the report and turns a failure into text. Built then finds the chart view on the first
// prepared page, so the first test inspects the built copy and not the template. The second test
// needs only the text from Build.
struct ScriptedChart {
    explicit ScriptedChart(const QString& Script) {
        vekRegisterEngineServices();
        vekRegisterObjects();
        Report = std::make_unique<TvekReport>(nullptr);
        Report->SetShowProgress(false);
        // Build relies on script errors leaving PrepareReport as exceptions, because its catch
        // block is what picks up their text.
        Report->EngineOptions()->NewSilentMode = simReThrow;
        auto* Page = new TvekReportPage(Report.get());
        Page->SetName("Page1");
        Page->SetSizeAndDimensions(vekCustomPaperSize, 210, 297);
        auto* Title = new TvekReportTitle(Page);
        Title->SetName("Title1");
        Title->SetBounds(0, 0, 700, 220);
        auto* View = new TvekChartView(Title);
        View->SetName("Chart1");
        View->SetBounds(0, 0, 300, 200);
        Report->ScriptText()->SetText(Script);
    }
    // Builds; the error text when the build fails.
    QString Build() {
        // An empty string means success, so a failure without a message of its own becomes
        // "failed" and can't pass for a good build.
        try {
            return Report->PrepareReport() ? QString() : QStringLiteral("failed");
        } catch (const Exception& E) {
            return E.Message().isEmpty() ? QStringLiteral("failed") : E.Message();
        }
    }
    // Looks two levels down, at the bands of the page and then at their objects, and returns the
    // first chart view or nullptr. Call it after a successful Build, as page 0 is fetched without
    // a check.
    TvekChartView* Built() {
        for (TvekComponent* B : Report->PreviewPages()->GetPage(0)->Objects())
            for (TvekComponent* C : B->Objects())
                if (auto* V = dynamic_cast<TvekChartView*>(C)) return V;
        return nullptr;
    }
    std::unique_ptr<TvekReport> Report;
};

} // namespace

TEST(ChartScript, ScriptsBuildAChart) {
    // Series 0 is the bar, 1 the line and 2 the fast line. Bindings are reached both as Items[0]
    // and as [0], so both forms must compile. Active becomes False, being the negation of a True
    // just set. The line gets two points and loses one, which puts the 1 in the foot text.
    ScriptedChart R("begin\n"
                    "  Chart1.AddSeries(csBar);\n"
                    "  Chart1.AddSeries(csLine);\n"
                    "  Chart1.AddSeries(csFastLine);\n"
                    "  Chart1.SeriesData.Items[0].DataType := dtFixedData;\n"
                    "  Chart1.SeriesData[0].Source1 := 'a;b;c';\n"
                    "  Chart1.SeriesData.Items[0].YSource := '3;1;2';\n"
                    "  Chart1.Series[0].Title := 'Bars';\n"
                    "  Chart1.Series[0].ColorEachPoint := True;\n"
                    "  Chart1.Series[1].Active := not Chart1.Series[0].ColorEachPoint;\n"
                    "  Chart1.Series[1].Title := 'Line';\n"
                    "  Chart1.Series[1].Add(5, 'five', 0);\n"
                    "  Chart1.Series[1].Add(6, 'six', 0);\n"
                    "  Chart1.Series[1].Delete(0);\n"
                    "  Chart1.Chart.Title.Text := 'From a script';\n"
                    "  Chart1.Chart.Legend.Alignment := laBottom;\n"
                    "  Chart1.Chart.View3DOptions.Elevation := 300;\n"
                    "  Chart1.Chart.Foot.Text := IntToStr(Chart1.Series[1].Count) + ',' +\n"
                    "    IntToStr(Chart1.SeriesCount) + ',' + Chart1.Series[0].Title;\n"
                    "  Chart1.SeriesData.Add;\n"
                    "end.");
    // Comparing with an empty string, and not a flag, prints the script's error text when the
    // build fails.
    ASSERT_EQ(R.Build(), QString());
    TvekChartView* View = R.Built();
    ASSERT_NE(View, nullptr);
    TChart* Chart = View->Chart();
    ASSERT_EQ(Chart->SeriesCount(), 3);
    EXPECT_EQ(Chart->Series(0)->ClassType(), TBarSeries::StaticClass());
    EXPECT_EQ(Chart->Series(2)->ClassType(), TFastLineSeries::StaticClass());
    EXPECT_EQ(Chart->Title()->FText, "From a script");
    // "SeriesCount" counts the chart's series, not the bindings (the script added a fourth binding).
    EXPECT_EQ(Chart->Foot()->FText, "1,3,Bars");
    EXPECT_EQ(View->SeriesData()->Count(), 4);
    EXPECT_EQ(Chart->Legend()->FAlignment, TLegendAlignment::laBottom);
    EXPECT_EQ(Chart->View3DOptions()->FElevation, 300);
    EXPECT_TRUE(Chart->Series(0)->ColorEachPoint());
    EXPECT_FALSE(Chart->Series(1)->Active());
    // A line series has no title member of the bindings; the chart layer's own published title serves.
    EXPECT_EQ(Chart->Series(1)->Title(), "Line");
    // The fixed binding fills the bar series when the chart draws.
    View->FillChart();
    ASSERT_EQ(Chart->Series(0)->Count(), 3);
    EXPECT_EQ(Chart->Series(0)->Label(0), "a");
    EXPECT_EQ(Chart->Series(0)->YValues()->Value(0), 3);
}

TEST(ChartScript, ScriptErrors) {
    // The last three cases index something empty or one past the end: series 1 when just series 0
    // exists, binding 0 when no series was added, and point 0 of a pie without points.
    const struct {
        const char* Script;
        const char* Message;
    } Cases[] = {
        {"begin Chart1.AddSeries(csArrow); end.", "csArrow"},
        {"begin Chart1.AddSeries(csLine); Chart1.Series[1].Clear; end.", "out of bounds"},
        {"begin Chart1.SeriesData.Items[0].TopN := 3; end.", "out of bounds"},
        {"begin Chart1.AddSeries(csPie); Chart1.Series[0].Delete(0); end.", "out of bounds"},
    };
    for (const auto& C : Cases) {
        ScriptedChart R(QString::fromLatin1(C.Script));
        const QString Error = R.Build();
        // A part of the text is enough, in either case of letters. A script that wrongly succeeds
        // gives an empty text, which contains none of the messages, so it fails here too.
        EXPECT_TRUE(Error.contains(QLatin1String(C.Message), Qt::CaseInsensitive))
            << C.Script << ": " << Error.toStdString();
    }
}
