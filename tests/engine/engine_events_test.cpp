// The report's script events around a build: the start and stop events frame it, the dialogs function
// decides whether it runs, and the stop event fires also when that function refuses. Within a band's
// print, an object's after-data event sees its data and the band's after-height event its height.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

// Writes Text to the file and loads it into Report.
void LoadTemplate(TvekReport& Report, const QString& File, const QString& Text) {
    QFile F(File);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
    F.write(Text.toUtf8());
    F.close();
    Report.EngineOptions()->NewSilentMode = simSilent;
    Report.LoadFromFile(File, true);
    ASSERT_EQ(Report.Errors()->Count(), 0);
}

// Script events log into the script's Log; the text object shows the log as the band prints.
QString EventTemplate(bool Go) {
    const QString Script = QString("var Log: String;&#10;"
                                   "procedure Start(Sender: TvekComponent);&#10;begin&#10;"
                                   "  Log := Log + &#39;start;&#39;;&#10;end;&#10;"
                                   "procedure Stop(Sender: TvekComponent);&#10;begin&#10;"
                                   "  Log := Log + &#39;stop;&#39;;&#10;end;&#10;"
                                   "procedure Dialogs(var Go: Boolean);&#10;begin&#10;"
                                   "  Log := Log + &#39;dialogs;&#39;;&#10;  Go := %1;&#10;end;&#10;"
                                   "begin&#10;end.")
                               .arg(Go ? "True" : "False");
    return QString(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvekReport Version="2022.1.2" ScriptLanguage="PascalScript" ScriptText.Text="%1" OnStartReport="Start" OnStopReport="Stop" OnRunDialogs="Dialogs">
  <TvekReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TvekMasterData Name="MasterData1" Height="20" Left="0" Top="20" Width="718.1107" RowCount="1">
      <TvekMemoView Name="Seen" Left="0" Top="0" Width="300" Height="18" Text="[Log]"/>
    </TvekMasterData>
  </TvekReportPage>
</TvekReport>
)")
        .arg(Script);
}

} // namespace

TEST(EngineEvents, StartAndStopFrameTheBuildAndTheDialogsFunctionDecidesWhetherItRuns) {
    struct Case {
        bool Go;
        bool Built;
        int Pages;
    };
    const Case Cases[] = {{true, true, 1}, {false, false, 0}};
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Go);
        TvekReport Report;
        LoadTemplate(Report, Dir.filePath(QStringLiteral("events.vk3")), EventTemplate(C.Go));
        EXPECT_EQ(Report.PrepareReport(true), C.Built);
        EXPECT_EQ(Report.PreviewPages()->Count(), C.Pages);
        // The stop event comes last, also when the dialogs function said no.
        EXPECT_EQ(Report.Script()->GetVariables(QStringLiteral("Log")).ToString().toStdString(),
                  "start;dialogs;stop;");
        if (C.Built) {
            // The band printed after the start and the dialogs, before the stop.
            QString Shown;
            if (TvekReportPage* Page = Report.PreviewPages()->GetPage(0))
                if (TvekComponent* Seen = Page->FindObject(QStringLiteral("Seen")))
                    Shown = static_cast<TvekCustomMemoView*>(Seen)->Text().trimmed();
            EXPECT_EQ(Shown.toStdString(), "start;dialogs;");
        }
    }
}

TEST(EngineEvents, AfterDataSeesTheObjectsDataAndAfterCalcHeightTheStretchedBand) {
    const QString Script =
        "var Log: String;&#10;"
        "procedure AfterData(Sender: TvekComponent);&#10;begin&#10;"
        "  Log := Log + &#39;data &#39; + Trim(Seen.Text) + &#39;;&#39;;&#10;end;&#10;"
        "procedure AfterCalc(Sender: TvekComponent);&#10;begin&#10;"
        "  Log := Log + &#39;height &#39; + IntToStr(Round(MasterData1.Height)) + &#39;;&#39;;&#10;"
        "end;&#10;begin&#10;end.";
    const QString Text = QString(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvekReport Version="2022.1.2" ScriptLanguage="PascalScript" ScriptText.Text="%1">
  <TvekReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TvekMasterData Name="MasterData1" Height="100" Left="0" Top="20" Width="718.1107" RowCount="1" Stretched="True" OnAfterCalcHeight="AfterCalc">
      <TvekMemoView Name="Seen" Left="0" Top="0" Width="300" Height="18" Text="[1 + 1]" OnAfterData="AfterData"/>
    </TvekMasterData>
  </TvekReportPage>
</TvekReport>
)")
                             .arg(Script);
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    TvekReport Report;
    LoadTemplate(Report, Dir.filePath(QStringLiteral("bands.vk3")), Text);
    ASSERT_TRUE(Report.PrepareReport(true));
    EXPECT_EQ(Report.Script()->GetVariables(QStringLiteral("Log")).ToString().toStdString(),
              "data 2;height 18;");
}
