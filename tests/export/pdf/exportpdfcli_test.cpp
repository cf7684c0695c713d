// `vekora export --format pdf` writes a document that qpdf reads without complaint.

#include "tests/support/RunVekora.h"
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

TEST(ExportPdfCli, ListedAndWritesSample31) {
    const vek_test::TVekoraRun List = vek_test::RunVekora({"export", "--list"});
    EXPECT_TRUE(List.Out.contains("pdf\tPDF file\n")) << List.Out.toStdString();

    QTemporaryDir Dir;
    const QString Out = Dir.filePath("31.pdf");
    const QString Demo = QStringLiteral(VEKORA_TEST_DATA "/../../demo");
    const vek_test::TVekoraRun R = vek_test::RunVekora(
        {"export", Demo + "/samples/31.vk3", "--data", Demo + "/Data", "--format", "pdf", "-o", Out});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    QProcess Qpdf;
    Qpdf.start("qpdf", {"--check", Out});
    ASSERT_TRUE(Qpdf.waitForFinished(60000));
    EXPECT_EQ(Qpdf.exitCode(), 0) << Qpdf.readAll().constData();
    QFile F(Out);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_TRUE(F.readAll().startsWith("%PDF-1.5\r\n"));
}
