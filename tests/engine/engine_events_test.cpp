// The report's script events around a build: the start and stop events frame it, the dialogs function
// decides whether it runs, and the stop event fires also when that function refuses.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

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
        const QString File = Dir.filePath(QStringLiteral("events.vk3"));
        {
            QFile F(File);
            ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
            F.write(EventTemplate(C.Go).toUtf8());
        }
        TvekReport Report;
        Report.EngineOptions()->NewSilentMode = simSilent;
        Report.LoadFromFile(File, true);
        ASSERT_EQ(Report.Errors()->Count(), 0);
        EXPECT_EQ(Report.PrepareReport(true), C.Built);
        EXPECT_EQ(Report.PreviewPages()->Count(), C.Pages);
        // The stop event comes last, also when the dialogs function said no.
        EXPECT_EQ(Report.Script()->GetVariables(QStringLiteral("Log")).ToString(), "start;dialogs;stop;");
        if (C.Built) {
            // The band printed after the start and the dialogs, before the stop.
            QString Shown;
            if (TvekReportPage* Page = Report.PreviewPages()->GetPage(0))
                if (TvekComponent* Seen = Page->FindObject(QStringLiteral("Seen")))
                    Shown = static_cast<TvekCustomMemoView*>(Seen)->Text().trimmed();
            EXPECT_EQ(Shown, "start;dialogs;");
        }
    }
}
