// Every demo sample, built with the demo's tables, exports to every text, spreadsheet, RTF and picture
// format through the command without an error; spreadsheets are well-formed XML, HTML documents pass the
// HTML parser without a complaint, OpenDocument packages pass unzip with every XML part well-formed, and
// RTF documents close every group they open; LibreOffice lays every RTF document out on as many pages as
// the report has.

#include "tests/support/OfficeConvert.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The groups of an RTF document: every one opened is closed, and none closes before the document's.
bool RtfGroupsBalance(const QByteArray& Doc) {
    int Depth = 0;
    for (qsizetype I = 0; I < Doc.size(); ++I) {
        if (Doc[I] == '\\') {
            ++I; // an escaped character or the first letter of a control word
        } else if (Doc[I] == '{') {
            ++Depth;
        } else if (Doc[I] == '}') {
            if (--Depth == 0 && I + 3 < Doc.size()) return false;
            if (Depth < 0) return false;
        }
    }
    return Depth == 0;
}

} // namespace

TEST(DemoExport, EverySampleToEveryFormat) {
    QTemporaryDir Dir;
    const QDir Samples(QStringLiteral(VEKORA_DEMO_DIR "/samples"));
    const QStringList Files = Samples.entryList({QStringLiteral("*.vk3")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(Files.isEmpty());
    // Each RTF document with the number of pages of its report.
    QStringList Rtf;
    QList<int> RtfPages;
    for (const QString& File : Files) {
        const QString Name = QFileInfo(File).completeBaseName();
        const QString Prepared = Dir.filePath(Name + QStringLiteral(".vkp"));
        const vek_test::TVekoraRun Built =
            vek_test::RunVekora({"build", Samples.filePath(File), "--data",
                                 QStringLiteral(VEKORA_DEMO_DIR "/Data"), "-o", Prepared});
        ASSERT_EQ(Built.Code, 0) << File.toStdString() << "\n" << Built.Err.toStdString();
        for (const char* Format :
             {"csv", "txt", "xls", "html", "rtf", "bmp", "tif", "jpeg", "gif", "png", "ods", "odt"}) {
            const QString Out = Dir.filePath(QStringLiteral("%1.%2").arg(Name, QLatin1String(Format)));
            const vek_test::TVekoraRun R =
                vek_test::RunVekora({"export", Prepared, "--format", Format, "-o", Out});
            EXPECT_EQ(R.Code, 0) << File.toStdString() << " " << Format << "\n" << R.Err.toStdString();
            const QStringList Written = R.Out.split(u'\n', Qt::SkipEmptyParts);
            EXPECT_FALSE(Written.isEmpty()) << File.toStdString() << " " << Format;
            for (const QString& W : Written) EXPECT_GT(QFileInfo(W.trimmed()).size(), 0) << W.toStdString();
            if (QLatin1String(Format) == QLatin1String("rtf")) {
                QFile Doc(Out);
                ASSERT_TRUE(Doc.open(QIODevice::ReadOnly));
                const QByteArray Bytes = Doc.readAll();
                EXPECT_TRUE(Bytes.startsWith("{\\rtf1\\ansi\r\n")) << File.toStdString();
                EXPECT_TRUE(RtfGroupsBalance(Bytes)) << File.toStdString();
                Rtf << Out;
                RtfPages << Built.Out.trimmed().toInt();
            }
            if (QLatin1String(Format) == QLatin1String("xls")) {
                QProcess Lint;
                Lint.start(QStringLiteral("xmllint"), {"--noout", Out});
                ASSERT_TRUE(Lint.waitForFinished(60000));
                EXPECT_EQ(Lint.exitCode(), 0)
                    << File.toStdString() << Lint.readAllStandardError().toStdString();
            }
            if (QLatin1String(Format) == QLatin1String("html")) {
                // The HTML parser reports its complaints but still exits with 0.
                QProcess Lint;
                Lint.start(QStringLiteral("xmllint"), {"--html", "--noout", Out});
                ASSERT_TRUE(Lint.waitForFinished(60000));
                const QByteArray Complaints = Lint.readAllStandardError();
                EXPECT_TRUE(Lint.exitCode() == 0 && Complaints.isEmpty()) << File.toStdString() << "\n"
                                                                          << Complaints.toStdString();
            }
            if (QLatin1String(Format).startsWith(QLatin1String("od"))) {
                QProcess Unzip;
                Unzip.start(QStringLiteral("unzip"), {"-tq", Out});
                ASSERT_TRUE(Unzip.waitForFinished(60000));
                EXPECT_EQ(Unzip.exitCode(), 0) << File.toStdString() << " " << Format;
                for (const char* Part : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"}) {
                    QProcess Lint;
                    Lint.setStandardInputFile(QProcess::nullDevice());
                    Lint.start(QStringLiteral("sh"),
                               {"-c", QStringLiteral("unzip -p \"$0\" \"$1\" | xmllint --noout -"), Out,
                                QLatin1String(Part)});
                    ASSERT_TRUE(Lint.waitForFinished(60000));
                    EXPECT_EQ(Lint.exitCode(), 0) << File.toStdString() << " " << Format << " " << Part
                                                  << Lint.readAllStandardError().toStdString();
                }
            }
        }
    }
    // Each prepared page starts a page and fits on it: a section break between the rows of one table,
    // a row that does not fit or a paragraph taller than it should be would each change the count.
    const QString Converted = Dir.filePath(QStringLiteral("lo"));
    ASSERT_TRUE(vek_test::OfficeConvertAll(Rtf, QStringLiteral("pdf"), Converted));
    for (qsizetype I = 0; I < Rtf.size(); ++I) {
        const QString Pdf = QDir(Converted).filePath(QFileInfo(Rtf[I]).completeBaseName() + ".pdf");
        QProcess Info;
        Info.start(QStringLiteral("pdfinfo"), {Pdf});
        ASSERT_TRUE(Info.waitForFinished(60000));
        const QString Text = QString::fromUtf8(Info.readAllStandardOutput());
        int Pages = -1;
        for (const QString& Line : Text.split(u'\n'))
            if (Line.startsWith(u"Pages:")) Pages = Line.mid(6).trimmed().toInt();
        EXPECT_EQ(Pages, RtfPages[I]) << Rtf[I].toStdString();
    }
}
