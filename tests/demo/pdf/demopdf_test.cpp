// Every demo sample, built with the demo's tables, exports to a PDF that qpdf checks without a warning;
// half of them with their fonts embedded and compressed, half without either. Built in this one process
// (no program start per sample), with qpdf checking each file while the next one is built.

#include "core/report/vekReport.h"
#include "demo/vekDemoData.h"
#include "engine/vekEngineServices.h"
#include "export/pdf/vekExportPDF.h"
#include "objects/vekObjectsRegister.h"
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vekora;

// Works in two passes: the first loop builds and exports each sample and starts its qpdf, the
// second collects the results in the same order. A failed ASSERT in either loop ends the whole
// test, so the samples after it go unreported, while a failed EXPECT lets the rest run.
TEST(DemoPdf, EverySampleExportsToADocumentQpdfAccepts) {
    vekRegisterEngineServices();
    vekRegisterObjects();
    vekRegisterExportPDF();
    QStringList Errors;
    const auto Data = vekDemoRegisterTables(QStringLiteral(VEKORA_DEMO_DIR "/Data"), Errors);
    ASSERT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();

    // Declared before Checks and so destroyed after it: on an early return the QProcess
    // destructors end any qpdf still running before the folder is removed.
    QTemporaryDir Dir;
    const QDir Samples(QStringLiteral(VEKORA_DEMO_DIR "/samples"));
    const QStringList Files = Samples.entryList({QStringLiteral("*.vk3")}, QDir::Files, QDir::Name);
    // With no samples both loops would be skipped and the test would pass having checked nothing.
    ASSERT_FALSE(Files.isEmpty());
    struct TCheck {
        QString Sample;
        // A QProcess can be neither copied nor moved, so the vector holds pointers and can grow
        // while the processes run.
        std::unique_ptr<QProcess> Qpdf;
    };
    std::vector<TCheck> Checks;
    bool Embedded = false;
    for (const QString& File : Files) {
        SCOPED_TRACE(File.toStdString());
        TvekReport Report(nullptr);
        ASSERT_TRUE(Report.LoadFromFile(Samples.filePath(File), true));
        Report.EngineOptions()->NewSilentMode = simSilent;
        ASSERT_TRUE(Report.PrepareReport(true)) << Report.Errors()->Text().toStdString();
        const QString Pdf = Dir.filePath(QFileInfo(File).completeBaseName() + QStringLiteral(".pdf"));
        std::unique_ptr<TvekPDFExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
        Filter->ShowDialog = false;
        Filter->ShowProgress = false;
        Filter->FileName = Pdf;
        // Flipped before use: the first file by name gets true, the second false, the third true.
        Embedded = !Embedded;
        Filter->EmbeddedFonts = Embedded;
        Filter->Compressed = Embedded;
        ASSERT_TRUE(Report.PreviewPages()->Export(Filter.get()));
        EXPECT_EQ(Report.Errors()->Count(), 0) << Report.Errors()->Text().toStdString();
        auto Qpdf = std::make_unique<QProcess>();
        // Puts qpdf's error output into what readAll returns, so a failure message shows it.
        Qpdf->setProcessChannelMode(QProcess::MergedChannels);
        Qpdf->start(QStringLiteral("qpdf"), {QStringLiteral("--check"), Pdf});
        Checks.push_back({File, std::move(Qpdf)});
    }
    for (TCheck& C : Checks) {
        // waitForFinished also returns false for a process that has already ended, so the state is
        // tested instead of its result.
        if (C.Qpdf->state() != QProcess::NotRunning) C.Qpdf->waitForFinished(60000);
        ASSERT_EQ(C.Qpdf->state(), QProcess::NotRunning) << C.Sample.toStdString();
        // The exit code means something only after a normal exit, so this comes first.
        ASSERT_EQ(C.Qpdf->exitStatus(), QProcess::NormalExit)
            << C.Sample.toStdString() << C.Qpdf->errorString().toStdString();
        const QByteArray Out = C.Qpdf->readAll();
        // 0: clean; qpdf's 3 would mean warnings.
        EXPECT_EQ(C.Qpdf->exitCode(), 0) << C.Sample.toStdString() << "\n" << Out.constData();
        EXPECT_TRUE(Out.contains("No syntax or stream encoding errors found")) << C.Sample.toStdString();
    }
}
