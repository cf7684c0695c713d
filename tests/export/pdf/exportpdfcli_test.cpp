// `vekora export --format pdf` writes a document that qpdf reads without complaint.

#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>

// Runs the command-line exporter as a child process and judges it by exit code, error text and the
// file it leaves. One test exports a demo report and has qpdf check the result. The other finds an
// installed font, patches bytes in copies of it, and points the exporter at each copy through a
// private fontconfig file. The table offsets read from the intact font serve every patch, because
// the patches overwrite bytes in place and move nothing.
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
    // waitForFinished also returns false when the program could not be started, so a machine
    // without qpdf fails here instead of reading a meaningless exit code.
    ASSERT_TRUE(Qpdf.waitForFinished(60000));
    EXPECT_EQ(Qpdf.exitCode(), 0) << Qpdf.readAll().constData();
    QFile F(Out);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_TRUE(F.readAll().startsWith("%PDF-1.5\r\n"));
}

namespace exportpdfcli_test {

// Reads big-endian, as TrueType stores its numbers: bytes 00 01 02 0C give 66060. The quint8 casts
// keep a byte of 0x80 or more from being sign-extended where char is signed.
quint32 Get32At(const QByteArray& B, qsizetype At) {
    return (quint32(quint8(B[At])) << 24) | (quint32(quint8(B[At + 1])) << 16) |
           (quint32(quint8(B[At + 2])) << 8) | quint32(quint8(B[At + 3]));
}

void Put32At(QByteArray& B, qsizetype At, quint32 V) {
    for (int I = 0; I < 4; ++I) B[At + I] = char((V >> (24 - 8 * I)) & 0xFF);
}

} // namespace exportpdfcli_test

// A damaged copy of the report's font is refused, whatever the damage, naming the font file, and no
// document is written. Embedded as they were, a loca table cut short and outlines whose points run
// past their bytes gave pages that readers drew blank.
TEST(ExportPdfCli, DamagedFontsAreRefusedNamingTheFile) {
    using namespace exportpdfcli_test;
    QProcess Match;
    // The format has no newline, so the output can serve as a file name unchanged.
    Match.start(QStringLiteral("fc-match"),
                {QStringLiteral("-f"), QStringLiteral("%{file}"), QStringLiteral("DejaVu Sans")});
    ASSERT_TRUE(Match.waitForFinished(30000));
    QFile Source(QString::fromLocal8Bit(Match.readAllStandardOutput()));
    ASSERT_TRUE(Source.open(QIODevice::ReadOnly)) << Source.fileName().toStdString();
    const QByteArray Font = Source.readAll();
    // The table directory: the offset and length of each table's record.
    std::map<QByteArray, qsizetype> Record;
    const int Tables = (quint8(Font[4]) << 8) | quint8(Font[5]);
    // Records of 16 bytes follow a 12-byte header, so the third starts at 44. Within a record the
    // tag comes first, the table's offset at +8 and its length at +12.
    for (int I = 0; I < Tables; ++I) Record[Font.mid(12 + 16 * I, 4)] = 12 + 16 * I;
    // Must come before the lookups below: operator[] on a missing tag would insert position 0 and
    // the patches would hit the file header.
    ASSERT_TRUE(Record.count("loca") && Record.count("glyf") && Record.count("head"));
    const qsizetype Glyf = qsizetype(Get32At(Font, Record["glyf"] + 8));
    const qsizetype Loca = qsizetype(Get32At(Font, Record["loca"] + 8));
    // Byte 51 of head is the low byte of the loca format: 1 means 4-byte offsets, 0 means 2-byte
    // offsets stored halved.
    const bool LongLoca = Font[qsizetype(Get32At(Font, Record["head"] + 8)) + 51] == 1;

    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Template = Dir.filePath(QStringLiteral("t.vk3"));
    {
        QFile T(Template);
        ASSERT_TRUE(T.open(QIODevice::WriteOnly));
        T.write(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvekReport Version="2022.1.2" ScriptLanguage="PascalScript" ScriptText.Text="begin&#10;end.">
<TvekReportPage Name="P1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TvekReportTitle Name="RT" Left="0" Top="0" Width="700" Height="100">
<TvekMemoView Name="M1" Left="0" Top="0" Width="700" Height="60" Font.Name="DejaVu Sans" Font.Height="-16" ParentFont="False" Text="The quick brown fox"/>
</TvekReportTitle>
</TvekReportPage>
</TvekReport>
)");
    }
    struct TCase {
        const char* Name;
        std::function<void(QByteArray&)> Damage;
    } Cases[] = {
        {"loca_cut_short", [&](QByteArray& B) { Put32At(B, Record["loca"] + 12, 4); }},
        {"end_points_past_the_outline",
         [&](QByteArray& B) {
             // The last contour of every simple glyph ends far past the points its bytes hold.
             const qsizetype Step = LongLoca ? 4 : 2;
             // loca has one entry more than there are glyphs, the last marking the end of the
             // final outline.
             const qsizetype Glyphs = qsizetype(Get32At(B, Record["loca"] + 12)) / Step - 1;
             for (qsizetype G = 0; G < Glyphs; ++G) {
                 const qsizetype At = Loca + G * Step;
                 const qsizetype Offset =
                     LongLoca ? qsizetype(Get32At(B, At)) : 2 * ((quint8(B[At]) << 8) | quint8(B[At + 1]));
                 const qsizetype Q = Glyf + Offset;
                 const int Contours = qint16((quint8(B[Q]) << 8) | quint8(B[Q + 1]));
                 // Negative counts mark composite glyphs, which have no end-point array.
                 if (Contours <= 0) continue;
                 // End points follow the 10-byte glyph header, two bytes per contour. With two
                 // contours the last sits at Q + 12 and Q + 13, and becomes 65534.
                 B[Q + 10 + 2 * (Contours - 1)] = char(0xFF);
                 B[Q + 11 + 2 * (Contours - 1)] = char(0xFE);
             }
         }},
        {"glyf_cut_short", [&](QByteArray& B) { Put32At(B, Record["glyf"] + 12, 100); }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Folder = Dir.filePath(QString::fromLatin1(C.Name));
        ASSERT_TRUE(QDir().mkpath(Folder));
        // Each case starts from the intact font; writing to the copy detaches it and leaves Font
        // unchanged.
        QByteArray Damaged = Font;
        C.Damage(Damaged);
        const QString FontFile = Folder + QStringLiteral("/DejaVuSans.ttf");
        QFile F(FontFile);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Damaged);
        // Closing flushes the bytes to disk before the exporter opens the font.
        F.close();
        const QString Config = Folder + QStringLiteral(".conf");
        QFile Conf(Config);
        ASSERT_TRUE(Conf.open(QIODevice::WriteOnly));
        Conf.write(
            QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>%1</dir><cachedir>%1/cache</cachedir>"
                           "</fontconfig>\n")
                .arg(Folder)
                .toUtf8());
        Conf.close();
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        // Replaces the system configuration, so the case's folder is the only font directory and
        // DejaVu Sans resolves to the damaged copy. The cache lies in that folder too, apart from
        // the other cases.
        Env.insert(QStringLiteral("FONTCONFIG_FILE"), Config);
        const QString Out = Dir.filePath(QStringLiteral("x.pdf"));
        const vek_test::TVekoraRun R = vek_test::RunVekora(
            {"export", Template, "--format", "pdf", "-o", Out, "--option", "EmbeddedFonts=True"}, Env);
        EXPECT_EQ(R.Code, 1) << R.Err.toStdString();
        EXPECT_TRUE(R.Err.contains(FontFile + QStringLiteral(": TrueType font file is damaged")))
            << R.Err.toStdString();
        // All cases share this output path, so a document left by one would also fail the later
        // ones.
        EXPECT_FALSE(QFile::exists(Out));
    }
}
