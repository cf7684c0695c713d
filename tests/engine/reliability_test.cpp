// Damaged prepared reports and hostile links: refused or drawn safely, and always reported.

#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include "engine/vekPageDrawing.h"
#include "engine/vekPreviewPages.h"
#include "rtl/SysUtils.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtGui/QImage>
#include <gtest/gtest.h>

using namespace vekora;

namespace engine_reliability_test {

// A file that cannot be opened reads as an empty array, so the tests check for an expected piece
// of text before they damage what was read.
QByteArray ReadAll(const QString& FileName) {
    QFile File(FileName);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this function only, which is why it must be void, and the calling test
// goes on after a failed open. The file is closed by its destructor, so the bytes are there for
// the next reader once the call returns.
void WriteAll(const QString& FileName, const QByteArray& Bytes) {
    QFile File(FileName);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Bytes);
}

// A one-page report whose title holds a red picture, built and saved as FileName.
void SavePictureReport(const QString& FileName) {
    TvekReport Report;
    Report.EngineOptions()->NewSilentMode = simSilent;
    auto* Page = new TvekReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    Page->SetDefaults();
    auto* Title = new TvekReportTitle(Page);
    Title->SetName(QStringLiteral("Title"));
    Title->SetBounds(0, 0, 300, 60);
    auto* Picture = new TvekPictureView(Title);
    // The test below looks for this name in the report's errors and in the command's warning, so
    // the two must change together.
    Picture->SetName(QStringLiteral("Logo"));
    Picture->SetBounds(0, 0, 40, 40);
    // A QImage of a given size starts with undefined pixels; the fill makes them all red.
    QImage Red(8, 8, QImage::Format_ARGB32);
    Red.fill(Qt::red);
    Picture->Picture()->SetImage(Red);
    // If the build fails, nothing is saved. The caller then reads an empty array and stops at its
    // own check for a picture stream.
    ASSERT_TRUE(Report.PrepareReport(true)) << Report.Errors()->Text().toStdString();
    Report.PreviewPages()->SaveToFile(FileName);
}

// Only the element's name is damaged, in both tags alike, so the XML stays well formed and the
// refusal has to come from the page's name and not from the parser.
TEST(PreparedReliability, APageWithoutASourcePageIsRefusedAsDamaged) {
    QTemporaryDir Dir;
    const QString Good = Dir.filePath(QStringLiteral("good.vkp"));
    {
        // The inner block destroys the report that built the file before damaged copies are loaded
        // into new ones.
        TvekReport Report;
        Report.EngineOptions()->NewSilentMode = simSilent;
        ASSERT_TRUE(Report.LoadFromFile(VEKORA_TEST_DATA "/engine/render_rows.vk3", true));
        ASSERT_TRUE(Report.PrepareReport(true));
        Report.PreviewPages()->SaveToFile(Good);
    }
    QByteArray Bytes = ReadAll(Good);
    // Without this text the replacements below would change nothing and the loop would load
    // undamaged files.
    ASSERT_TRUE(Bytes.contains("<page0"));
    // Two names carry a negative number and one a large number.
    for (const char* Name : {"page-1", "page99", "page-7"}) {
        QByteArray Damaged = Bytes;
        // The search text leaves out the closing bracket, so the attributes after the name are
        // kept: "<page0 " becomes "<page99 ". All occurrences are replaced.
        Damaged.replace("<page0", QByteArray("<") + Name);
        Damaged.replace("</page0>", QByteArray("</") + Name + ">");
        const QString File = Dir.filePath(QStringLiteral("damaged.vkp"));
        WriteAll(File, Damaged);
        // Each name gets a new report, so a count of 0 after the exception shows that the refused
        // file left no page behind.
        TvekReport Report;
        EXPECT_THROW(Report.PreviewPages()->LoadFromFile(File, true), Exception) << Name;
        EXPECT_EQ(Report.PreviewPages()->Count(), 0) << Name;
    }
}

TEST(PreparedReliability, APictureThatDoesNotDecodeIsDrawnEmptyAndReported) {
    QTemporaryDir Dir;
    const QString Good = Dir.filePath(QStringLiteral("picture.vkp"));
    SavePictureReport(Good);
    QByteArray Bytes = ReadAll(Good);
    // Upper-case hex only, with at least one digit, so a stream attribute without data is not
    // matched.
    const QRegularExpression Stream(QStringLiteral("stream=\"[0-9A-F]+\""));
    ASSERT_TRUE(QString::fromLatin1(Bytes).contains(Stream));
    const QString Bad = Dir.filePath(QStringLiteral("bad.vkp"));
    // Latin-1 maps each byte to one character and back, so everything outside the stream
    // attributes survives the round trip unchanged, UTF-8 text included. The new value is still an
    // even run of hex digits: what is damaged is the picture, not the way it is written.
    WriteAll(
        Bad,
        QString::fromLatin1(Bytes).replace(Stream, QStringLiteral("stream=\"00DEADBEEF00\"")).toLatin1());

    TvekReport Report;
    Report.EngineOptions()->NewSilentMode = simSilent;
    // Loading has to succeed here, unlike with a bad page name: one undecodable picture must not
    // cost the whole report.
    ASSERT_TRUE(Report.PreviewPages()->LoadFromFile(Bad, true));
    TBitmapCanvas Canvas(400, 400);
    Canvas.BeginScene();
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    // Drawing comes between BeginScene and EndScene, and the errors are read only after it.
    EXPECT_NO_THROW(Report.PreviewPages()->DrawPage(0, &Canvas, 1, 1, 0, 0));
    Canvas.EndScene();
    EXPECT_TRUE(Report.Errors()->Text().contains(QStringLiteral("Logo")))
        << Report.Errors()->Text().toStdString();

    // The command writes the page and warns, naming the file and the picture.
    const auto R =
        vek_test::RunVekora({QStringLiteral("render"), Bad, QStringLiteral("-o"), Dir.filePath("out.png")});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_TRUE(R.Err.contains(QStringLiteral("vekora render: warning: ") + Bad + QStringLiteral(": Logo")))
        << R.Err.toStdString();
    // The command numbers its pictures from 1, so page 0 of the DrawPage call above is out.1.png
    // here.
    EXPECT_TRUE(QFile::exists(Dir.filePath("out.1.png")));
}

// Qt does not allow an image to be destroyed while a painter is active on it. The canvas is
// destroyed while the exception unwinds, so the Exception can reach EXPECT_THROW only if that
// destructor gets through with the scene still open.
TEST(PreparedReliability, ACanvasLeftInAScene_EndsItBeforeItsImageGoes) {
    // An exception between BeginScene and EndScene destroys the canvas with its painter active.
    EXPECT_THROW(
        {
            TBitmapCanvas Canvas(20, 20);
            Canvas.BeginScene();
            throw Exception(QStringLiteral("failed while drawing"));
        },
        Exception);
}

TEST(PreviewLinks, FileLinksOpenOnlyRegularFilesThatAreNotPrograms) {
    QTemporaryDir Dir;
    const QString Document = Dir.filePath(QStringLiteral("report.pdf"));
    const QString Program = Dir.filePath(QStringLiteral("run.sh"));
    WriteAll(Document, "%PDF-1.4\n");
    WriteAll(Program, "#!/bin/sh\n");
    // The file must exist by now. The owner's execute bit is added to the permissions it already
    // has.
    QFile::setPermissions(Program, QFile::permissions(Program) | QFileDevice::ExeOwner);
    // Each refusal has its own cause: an executable file, a folder, a device and a path where
    // nothing exists.
    const struct {
        QString Path;
        bool Opens;
    } Cases[] = {
        {Document, true},
        {Program, false},
        {Dir.path(), false},
        {QStringLiteral("/dev/null"), false},
        {Dir.filePath("none"), false},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(vekIsOpenableUrl(QUrl::fromLocalFile(C.Path)), C.Opens) << C.Path.toStdString();
}

} // namespace engine_reliability_test

// A script that frees or reloads, from a handler or an expression, the objects the build is printing
// would pull them from under the engine: the call is refused with a message, the build fails, and the
// template is still there afterwards.
TEST(BuildReliability, AScriptCannotFreeOrReloadWhatTheBuildIsPrinting) {
    const struct {
        const char* Statement;  // run in Memo1's OnBeforePrint, unless Expression
        const char* Expression; // Memo1's text
        const char* Message;
    } Cases[] = {
        {"Report.LoadFromFile('/nonexistent/none.vk3')", "x", "LoadFromFile cannot run while"},
        {"", "[Report.LoadFromFile('/nonexistent/none.vk3')]", "LoadFromFile cannot run while"},
        {"Report.Clear", "x", "Clear cannot run while"},
        {"Page1.Clear", "x", "Page1.Clear cannot run while"},
        {"ReportTitle1.Clear", "x", "ReportTitle1.Clear cannot run while"},
        {"ReportTitle1.LoadFromStream(TMemoryStream.Create)", "x",
         "ReportTitle1.LoadFromStream cannot run while"},
        {"Memo1.Free", "x", "Memo1.Free cannot run while"},
        {"ReportTitle1.Free", "x", "ReportTitle1.Free cannot run while"},
    };
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Statement) + C.Expression);
        // The handler goes into an XML attribute, where a plain line break would be read as a
        // space, hence the &#10; references. "Memo1.Free" gives a procedure whose body is the line
        // "  Memo1.Free;".
        const QString Handler =
            *C.Statement != 0 ? QStringLiteral("procedure Memo1OnBeforePrint(Sender: TvekComponent);&#10;"
                                               "begin&#10;  %1;&#10;end;&#10;")
                                    .arg(QLatin1String(C.Statement))
                              : QString();
        // %1 is the handler, %2 the memo's text and %3 the event attribute, which is written only
        // when there is a handler to name. Nothing is escaped, so a case may use single quotes but
        // no double quote, "<" or "&".
        const QString Template =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<TvekReport ScriptLanguage=\"PascalScript\" ScriptText.Text=\"%1begin&#10;end.\">"
                "<TvekReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\">"
                "<TvekReportTitle Name=\"ReportTitle1\" Height=\"70\" Top=\"10\" Width=\"680\">"
                "<TvekMemoView Name=\"Memo1\" Width=\"600\" Height=\"28\" Text=\"%2\"%3/>"
                "</TvekReportTitle></TvekReportPage></TvekReport>")
                .arg(Handler, QLatin1String(C.Expression),
                     Handler.isEmpty() ? QString() : QStringLiteral(" OnBeforePrint=\"Memo1OnBeforePrint\""));
        // The same file is written again for each case; opening it for writing drops the previous
        // template.
        const QString File = Dir.filePath(QStringLiteral("t.vk3"));
        engine_reliability_test::WriteAll(File, Template.toUtf8());
        TvekReport Report;
        Report.EngineOptions()->NewSilentMode = simSilent;
        ASSERT_TRUE(Report.LoadFromFile(File, true));
        EXPECT_FALSE(Report.PrepareReport(true));
        EXPECT_TRUE(Report.Errors()->Text().contains(QLatin1String(C.Message)))
            << Report.Errors()->Text().toStdString();
        // Memo1 is the object being printed when the call is made, and in one case the very object
        // the script tries to free.
        EXPECT_NE(Report.FindObject(QStringLiteral("Memo1")), nullptr);
    }
}
