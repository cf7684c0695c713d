// The first of two passes leaves unread the data of text objects that nothing reads while their band
// prints. Whatever can read one (a text that names it, a variable, a computed name, the host's callback)
// must still find its data there: a text that stretches by it then sizes its band in the first pass as
// in the second, and the page total the first pass counts is the number of pages the second makes.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "engine/vekTemplateBuild.h"
#include "rtl/db/DBClient.h"
#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

using namespace vekora;

namespace engine_firstpass_test {

// Rows whose Long field is a text of many lines at the width of the template's Shown object.
QByteArray LongPacket(int Rows) {
    QString Text = R"(<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS>
<FIELD attrname="Id" fieldtype="i4"/><FIELD attrname="Long" fieldtype="string" WIDTH="400"/>
</FIELDS><PARAMS/></METADATA><ROWDATA>
)";
    const QString Long = QString("many words in a row ").repeated(12).trimmed();
    for (int I = 1; I <= Rows; ++I) Text += QString(R"(<ROW Id="%1" Long="%2"/>)").arg(I).arg(Long) + "\n";
    return (Text + "</ROWDATA></DATAPACKET>\n").toUtf8();
}

// Source shows Rows."Long" and does not stretch; Shown stretches with what ShownText gives, and the
// page footer shows the page total. Script and Variables (the report's stored form) go in as they stand.
QString Template(const QString& ShownText, const QString& Script = "begin&#10;end.",
                 const QString& Variables = QString(), const QString& Objects = QString()) {
    return QString(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvekReport Version="2022.1.2" EngineOptions.DoublePass="True" ScriptLanguage="PascalScript" ScriptText.Text="%2" %3>
  <TvekReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TvekMasterData Name="MasterData1" Height="20" Left="0" Top="20" Width="718.1107" DataSetName="Rows" Stretched="True">
      <TvekMemoView Name="Source" Left="0" Top="0" Width="100" Height="18" Text="[Rows.&#34;Long&#34;]"/>
      <TvekMemoView Name="Number" Left="100" Top="0" Width="60" Height="18" Text="[Rows.&#34;Id&#34;]" Highlight.Condition="&#60;Line&#62; mod 2 = 0" Highlight.Color="-1511176"/>
      %4
      <TvekMemoView Name="Shown" Left="200" Top="0" Width="150" Height="18" StretchMode="smActualHeight" Text="%1"/>
    </TvekMasterData>
    <TvekPageFooter Name="PageFooter1" Height="20" Left="0" Top="200" Width="718.1107">
      <TvekMemoView Name="PageNo" Left="0" Top="0" Width="200" Height="18" Text="Page [Page#] of [TotalPages#]"/>
    </TvekPageFooter>
  </TvekReportPage>
</TvekReport>
)")
        .arg(ShownText, Script, Variables, Objects);
}

// The report's variables as it stores them: Copy, whose value is the expression Source.Text.
const QString CopyVariable =
    "PropData="
    "\"090000005600610072006900610062006C00650073001001040000004E0061006D006500090400000043006F00700079"
    "0005000000560061006C0075006500090B00000053006F0075007200630065002E0054006500780074000000\"";

// A picture (a 2 x 2 PNG, in the stored form of pictures) whose tag is Source's text.
QString TaggedPicture() {
    QImage Image(2, 2, QImage::Format_RGB32);
    Image.fill(Qt::red);
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "PNG");
    QByteArray Data = QByteArray::fromHex("040000004400610074006100") + char(0x0D);
    const quint32 Size = quint32(Png.size());
    for (int I = 0; I < 4; ++I) Data += char((Size >> (8 * I)) & 0xFF);
    Data += Png;
    return QString(
               R"(<TvekPictureView Name="Logo" Left="160" Top="0" Width="20" Height="18" TagStr="[Source.Text]" Picture.PropData="%1"/>)")
        .arg(QString::fromLatin1(Data.toHex().toUpper()));
}

struct TCase {
    const char* Name;
    QString Template;
    // Installs the host's callbacks on the report before the build.
    std::function<void(TvekReport&)> Host;
    // Whether Shown shows the long text, and so makes more pages than a build where it does not.
    bool Stretches;
};

TEST(EngineFirstPass, WhatReadsATextFindsItsDataAndThePageTotalHolds) {
    const QString Reads = "many words in a row";
    const std::vector<TCase> Cases = {
        // Nothing reads Source: its data is left for the second pass, which shows it.
        {"nothing reads it", Template("plain"), nullptr, false},
        {"a text reads its value", Template("[Source.Value]"), nullptr, true},
        {"a text reads its property", Template("[Source.Text]"), nullptr, true},
        {"a variable names it", Template("[Copy]", "begin&#10;end.", CopyVariable), nullptr, true},
        {"a computed name finds it",
         Template("[TvekMemoView(Report.FindObject(&#39;Sou&#39; + &#39;rce&#39;)).Text]"), nullptr, true},
        {"a routine of the script reads it",
         Template("[Pick(1)]",
                  "function Pick(N: Integer): String;&#10;begin&#10;  Result := Source.Text;&#10;end;&#10;"
                  "begin&#10;end."),
         nullptr, true},
        {"an object with a picture reads it",
         Template("[Logo.TagStr]", "begin&#10;end.", QString(), TaggedPicture()), nullptr, true},
        // A value that is no text names nothing, and the report builds as it would.
        {"a variable holds a list", Template("plain"),
         [](TvekReport& R) {
             // Set as the build starts, after the template's loading.
             R.OnProgressStart = [](TvekReport* Building, TvekProgressType, int) {
                 Building->Variables()->SetVariable(QStringLiteral("Pair"),
                                                    VarArrayOf({Variant(1), Variant(2)}));
             };
         },
         false},
        {"the host reads it as the band prints", Template("short"),
         [](TvekReport& R) {
             R.OnBeforePrint = [&R](TvekComponent* Obj) {
                 if (Obj->Name() != QLatin1String("Shown")) return;
                 auto* Source = static_cast<TvekCustomMemoView*>(R.FindObject(QStringLiteral("Source")));
                 // As it stands: a copy of the text Source has before its data is read would
                 // compute as Source does.
                 static_cast<TvekCustomMemoView*>(Obj)->SetAllowExpressions(false);
                 static_cast<TvekCustomMemoView*>(Obj)->SetText(Source->Text());
             };
         },
         true},
    };
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    int PlainPages = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString File = Dir.filePath("list.vk3");
        {
            QFile F(File);
            ASSERT_TRUE(F.open(QIODevice::WriteOnly | QIODevice::Truncate));
            F.write(C.Template.toUtf8());
        }
        TClientDataSet Rows(nullptr);
        Rows.LoadFromBytes(LongPacket(60), QStringLiteral("rows"));
        TvekBuildInput Input;
        Input.Template = File;
        Input.DataSets.push_back({QStringLiteral("Rows"), &Rows});
        Input.ShowProgress = false;
        TvekTemplateBuild Build;
        // The host's callbacks stay on the report through the template's loading.
        if (C.Host) C.Host(Build.Report());
        ASSERT_EQ(Build.Build(Input), TvekTemplateBuild::boBuilt) << Build.Errors().join('\n').toStdString();
        TvekReport& R = Build.Report();
        const int Pages = R.PreviewPages()->Count();
        EXPECT_EQ(R.Engine()->TotalPages, Pages) << "the first pass counted other pages than the second made";
        auto* First = R.PreviewPages()->GetPage(0);
        auto* Shown = dynamic_cast<TvekCustomMemoView*>(First->FindObject(QStringLiteral("Shown")));
        auto* Source = dynamic_cast<TvekCustomMemoView*>(First->FindObject(QStringLiteral("Source")));
        ASSERT_NE(Shown, nullptr);
        ASSERT_NE(Source, nullptr);
        EXPECT_TRUE(Source->Text().startsWith(Reads));
        EXPECT_EQ(Shown->Text().startsWith(Reads), C.Stretches);
        if (!C.Stretches)
            PlainPages = Pages;
        else
            EXPECT_GT(Pages, PlainPages) << "the text read should have made more pages";
    }
}

} // namespace engine_firstpass_test
