// `vekora export`: the arguments it takes, its list of filters, and what it does with a name that no
// filter has.

#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace {

using vek_test::RunVekora;

// The template builds to four pages, so drawing it as pictures without choosing a page gives
// several files.
const QString Template = QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3");

} // namespace

// Code 2 stands for a command line that cannot be accepted and 1 for an acceptable one that then
// fails: the last case has all its options and fails only when its source is opened.
TEST(ExportCli, UsageErrorsAndHelp) {
    const struct {
        QStringList Args;
        int Code;
        const char* Says;
    } Cases[] = {
        {{"export", "--help"}, 0, "--format NAME"},
        {{"export"}, 2, "no source given"},
        {{"export", Template}, 2, "no format given"},
        {{"export", Template, "--format", "pdf"}, 2, "no output given"},
        {{"export", Template, "--format"}, 2, "--format needs a value"},
        {{"export", Template, "--colour", "red"}, 2, "unknown option '--colour'"},
        {{"export", "--list", "pdf", "-o", "x.pdf"}, 2, "--list takes no output"},
        {{"export", "--list", "pdf", "--format", "csv"}, 2, "--list takes one format"},
        {{"export", "--list", Template}, 2, "no export filter is named"},
        {{"export", "no-such-file.vk3", "--format", "pdf", "-o", "x.pdf"}, 1, "cannot open"},
    };
    for (const auto& Case : Cases) {
        const vek_test::TVekoraRun R = RunVekora(Case.Args);
        EXPECT_EQ(R.Code, Case.Code) << Case.Args.join(' ').toStdString() << "\n" << R.Err.toStdString();
        // Help goes to standard output and complaints to standard error; joining the two lets one
        // check serve both.
        EXPECT_TRUE((R.Out + R.Err).contains(QString::fromLatin1(Case.Says)))
            << Case.Args.join(' ').toStdString() << "\n"
            << (R.Out + R.Err).toStdString();
    }
}

// Each line of the list is a name, a tab and a description.
TEST(ExportCli, ListNamesEveryFilterWithItsDescription) {
    const vek_test::TVekoraRun R = RunVekora({"export", "--list"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    QStringList Names;
    for (const QString& Line : R.Out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList Fields = Line.split(u'\t');
        // This has to stop the test, since Fields[1] is read below and a line without a tab has no
        // such field.
        ASSERT_EQ(Fields.size(), 2) << Line.toStdString();
        EXPECT_FALSE(Fields[0].isEmpty());
        EXPECT_EQ(Fields[0], Fields[0].toLower());
        EXPECT_FALSE(Fields[1].isEmpty()) << Line.toStdString();
        Names << Fields[0];
        // The .xls file is the XML spreadsheet, which the description alone does not say.
        if (Fields[0] == u"xls") {
            EXPECT_TRUE(Fields[1].contains("Excel 2003 XML")) << Line.toStdString();
        }
    }
    // The order counts as well as the names: a filter that is added, removed or moved needs a
    // change here.
    EXPECT_EQ(Names, QStringList({"txt", "html", "jpeg", "gif", "png", "tif", "bmp", "xls", "rtf", "pdf",
                                  "csv", "odt", "ods"}));
}

// Every option any command takes is in the top-level usage, which `vekora` alone prints as an error.
TEST(ExportCli, TopLevelUsageListsEveryOptionOfEveryCommand) {
    const vek_test::TVekoraRun Top = RunVekora({"--help"});
    ASSERT_EQ(Top.Code, 0);
    const vek_test::TVekoraRun Bare = RunVekora({});
    EXPECT_EQ(Bare.Code, 2);
    EXPECT_TRUE(Bare.Out.isEmpty());
    EXPECT_EQ(Bare.Err, Top.Out);
    // The lookbehind keeps a match from starting inside a word or after another dash: "read-only"
    // gives nothing, and "--page N" gives "--page" once, not "-page" as well.
    const QRegularExpression Option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
    for (const char* Command : {"script", "build", "render", "export"}) {
        const vek_test::TVekoraRun Help = RunVekora({Command, "--help"});
        ASSERT_EQ(Help.Code, 0) << Command;
        // The search starts at the "Options:" heading, so dashes in the text before it are not
        // taken for options.
        const QString Options = Help.Out.mid(Help.Out.indexOf("Options:"));
        int Found = 0;
        for (auto M = Option.globalMatch(Options); M.hasNext();) {
            const QString Name = M.next().captured(1);
            // Help options are skipped before the count, so they cannot make up the number
            // required below.
            if (Name == u"-h" || Name == u"--help") continue;
            ++Found;
            EXPECT_TRUE(Top.Out.contains(Name)) << Command << " " << Name.toStdString();
        }
        // Without this, a changed heading or layout that left the expression nothing to match
        // would pass unnoticed.
        EXPECT_GT(Found, 1) << Command;
    }
}

TEST(ExportCli, UnknownFormatWritesNothing) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("out.nosuch"));
    const vek_test::TVekoraRun R = RunVekora({"export", Template, "--format", "nosuch", "-o", Out});
    EXPECT_EQ(R.Code, 2);
    EXPECT_TRUE(R.Err.contains(QStringLiteral("no export filter is named 'nosuch'"))) << R.Err.toStdString();
    // Not even an empty file may be left, so the format must be refused without creating the
    // output.
    EXPECT_FALSE(QFileInfo::exists(Out));
}

namespace {

struct TStreamRun {
    // Stays -1 when the command crashes or runs out of time, which matches neither code the test
    // below expects.
    int Code = -1;
    // Kept as bytes, since a PDF or PNG would not survive being decoded as text.
    QByteArray Out;
    QString Err;
};

// Runs the command in Folder, its temporary folder a new one inside Folder, with standard output a pipe.
TStreamRun RunInto(const QString& Folder, const QStringList& Args) {
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // The folder has to exist before the command starts. Later runs in the same Folder use it
    // again, as mkpath also succeeds on a folder that is already there.
    QDir(Folder).mkpath(QStringLiteral("tmp"));
    Env.insert(QStringLiteral("TMPDIR"), Folder + QStringLiteral("/tmp"));
    P.setProcessEnvironment(Env);
    P.setWorkingDirectory(Folder);
    P.start(QStringLiteral(VEKORA_BINARY_DIR "/cli/vekora"), Args);
    TStreamRun R;
    // The limit is two minutes. QProcess goes on reading the pipes while it waits, so a large
    // output does not block the command. After a kill the second wait lets the process end before
    // P is destroyed.
    if (!P.waitForFinished(120000)) {
        P.kill();
        P.waitForFinished();
        return R;
    }
    // The exit code means something only after a normal exit.
    R.Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    R.Out = P.readAllStandardOutput();
    R.Err = QString::fromUtf8(P.readAllStandardError());
    return R;
}

} // namespace

// "-o -" and a name of standard output itself write the one file an output is to standard output, as
// command-line tools do, and make no file named "-"; an output of several files is refused, saying
// why, and leaves nothing behind.
TEST(ExportCli, StandardOutputTakesAFormatOfOneFile) {
    QTemporaryDir Dir;
    const QString Vkp = Dir.filePath(QStringLiteral("rows.vkp"));
    ASSERT_EQ(RunVekora({"build", Template, "-o", Vkp}).Code, 0);
    // The start of the stream tells the formats apart. In "\x89PNG" the hex escape ends at P,
    // which is not a hex digit, so the bytes are 0x89 and then PNG.
    const struct {
        QStringList Args;
        const char* Starts; // the stream's first bytes; nil: refused
        const char* Says;   // for a refusal
    } Cases[] = {
        {{"export", Template, "--format", "pdf", "-o", "-"}, "%PDF-", nullptr},
        {{"export", Vkp, "--format", "pdf", "-o", "/dev/stdout"}, "%PDF-", nullptr},
        {{"export", Vkp, "--format", "csv", "-o", "-"}, "", nullptr},
        {{"export", Vkp, "--format", "png", "--pages", "2", "-o", "-"}, "\x89PNG", nullptr},
        {{"build", Template, "-o", "-"}, "<?xml", nullptr},
        {{"render", Vkp, "--page", "3", "-o", "-"}, "\x89PNG", nullptr},
        {{"export", Vkp, "--format", "png", "-o", "-"}, nullptr, "standard output takes one file"},
        {{"render", Vkp, "-o", "-"}, nullptr, "choose one with --page N"},
    };
    for (const auto& C : Cases) {
        const std::string Name = C.Args.join(u' ').toStdString();
        const TStreamRun R = RunInto(Dir.path(), C.Args);
        // RunInto makes Dir the working directory, so a file wrongly named "-" would turn up here.
        EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("-")))) << Name;
        // Checked for refused commands too: neither outcome may leave a temporary file or folder
        // of the command's own.
        EXPECT_TRUE(QDir(Dir.filePath(QStringLiteral("tmp")))
                        .entryList({QStringLiteral("vekora-*")}, QDir::AllEntries)
                        .isEmpty())
            << Name;
        if (C.Starts == nullptr) {
            EXPECT_EQ(R.Code, 1) << Name;
            EXPECT_TRUE(R.Out.isEmpty()) << Name;
            EXPECT_TRUE(R.Err.contains(QLatin1String(C.Says))) << Name << ": " << R.Err.toStdString();
            continue;
        }
        EXPECT_EQ(R.Code, 0) << Name << ": " << R.Err.toStdString();
        EXPECT_TRUE(R.Err.isEmpty()) << Name << ": " << R.Err.toStdString();
        ASSERT_TRUE(R.Out.startsWith(C.Starts)) << Name << ": " << R.Out.left(16).toStdString();
        // CSV has no signature to recognise it by, so a row of the report is looked for instead.
        if (C.Args.contains(QStringLiteral("csv")))
            EXPECT_TRUE(R.Out.contains("Row 1")) << R.Out.toStdString();
        // What came through the pipe is the whole file: a reader takes it, and the prepared report
        // exports again.
        const QString Saved = Dir.filePath(QStringLiteral("saved"));
        // The name is used again by each accepted case, hence Truncate. The file is closed before
        // another process reads it, so that no bytes remain in the buffer.
        QFile File(Saved);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(R.Out);
        File.close();
        if (R.Out.startsWith("%PDF-")) {
            QProcess Check;
            // qpdf must be on the path: if it cannot be started, the wait returns false and the
            // test fails.
            Check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), Saved});
            ASSERT_TRUE(Check.waitForFinished(60000));
            EXPECT_EQ(Check.exitCode(), 0) << Name << ": " << Check.readAllStandardOutput().toStdString();
        } else if (R.Out.startsWith("<?xml")) {
            // QFile::rename does not overwrite, so a file left under the new name has to go first.
            QFile::remove(Saved + QStringLiteral(".vkp"));
            ASSERT_TRUE(QFile::rename(Saved, Saved + QStringLiteral(".vkp")));
            const vek_test::TVekoraRun Again =
                RunVekora({"export", Saved + QStringLiteral(".vkp"), "--format", "csv", "-o",
                           Dir.filePath("again.csv")});
            EXPECT_EQ(Again.Code, 0) << Again.Err.toStdString();
        } else if (R.Out.startsWith("\x89PNG")) {
            // The picture is decoded from the bytes received, without the saved file.
            QImage Picture;
            EXPECT_TRUE(Picture.loadFromData(R.Out, "PNG")) << Name;
        }
    }
}

// A dataset the template lists and the command was not given is named with the options that give it;
// the demo's own tables read as its templates name their fields.
TEST(ExportCli, AMissingDatasetIsToldWithTheOptionsAndTheDemosTablesReadAsItsTemplatesNameThem) {
    // The same export is run twice, first without the dataset and then with it. Both write to
    // x.csv, but only the second has to succeed.
    QTemporaryDir Dir;
    const QString Sample = QStringLiteral(VEKORA_TEST_DATA "/../../demo/samples/1.vk3");
    const QString Data = QStringLiteral(VEKORA_TEST_DATA "/../../demo/Data/");
    const vek_test::TVekoraRun Missing =
        RunVekora({"export", Sample, "--format", "csv", "-o", Dir.filePath("x.csv")});
    EXPECT_EQ(Missing.Code, 1);
    EXPECT_TRUE(Missing.Err.contains(QLatin1String("vekora export: ") + Sample +
                                     QLatin1String(": Dataset \"Customers\" does not exist")))
        << Missing.Err.toStdString();
    EXPECT_TRUE(Missing.Err.contains(QLatin1String("--dataset Customers=FILE.xml, or --data DIR")))
        << Missing.Err.toStdString();
    // The name before the equals sign is the one the first run reported missing, and what follows
    // is the file that supplies it.
    const vek_test::TVekoraRun Given =
        RunVekora({"export", Sample, "--dataset", "Customers=" + Data + "customer.xml", "--format", "csv",
                   "-o", Dir.filePath("x.csv")});
    ASSERT_EQ(Given.Code, 0) << Given.Err.toStdString();
    QFile Csv(Dir.filePath("x.csv"));
    ASSERT_TRUE(Csv.open(QIODevice::ReadOnly));
    // Two neighbouring fields of one record, joined by the comma, show that the template's field
    // names found their columns in the table.
    EXPECT_TRUE(Csv.readAll().contains("1221,Coral Reef Outfitters"));
}
