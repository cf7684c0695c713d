// Where `vekora export`, `build -o` and `render` write: every format refuses a missing folder, a
// read-only file (also for root), a FIFO, a device and a folder with one error line and changes
// nothing; links are followed and keep their kind; a report without pages writes nothing; a killed
// export leaves the old output and, after the next run, nothing else.

#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "export/vekExportLibrary.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

using vek_test::RunVekora;
using vek_test::TVekoraRun;

const QString Template = QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3");
const QString ZeroPages = QStringLiteral(VEKORA_TEST_DATA "/export/zero_pages.vk3");
// One page a row, each with a shape that HTML writes as a picture of its folder.
const QString ThreePages = QStringLiteral(VEKORA_TEST_DATA "/export/html_three_pages.vk3");

QByteArray Bytes(const QString& Path) {
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<unreadable>");
}

void Write(const QString& Path, const QByteArray& Content, mode_t Mode = 0644) {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly)) << Path.toStdString();
    File.write(Content);
    File.close();
    ASSERT_EQ(::chmod(QFile::encodeName(Path).constData(), Mode), 0);
}

mode_t Mode(const QString& Path) {
    struct stat Info {};
    return ::lstat(QFile::encodeName(Path).constData(), &Info) == 0 ? Info.st_mode : 0;
}

QStringList Entries(const QString& Folder) {
    return QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QStringList Hidden(const QString& Folder) {
    return Entries(Folder).filter(QRegularExpression(QStringLiteral("^\\.")));
}

QStringList Formats() {
    QStringList Names;
    const TVekoraRun R = RunVekora({"export", "--list"});
    for (const QString& Line : R.Out.split(u'\n', Qt::SkipEmptyParts)) Names << Line.section(u'\t', 0, 0);
    return Names;
}

// What an export of Format to Folder/NAME.Format writes after NAME: ".pdf", or ".1.png" for the first
// of the picture pages.
QString FirstFileSuffix(const QString& Format, const QString& Folder) {
    const QString Base = Folder + QStringLiteral("/plain");
    const TVekoraRun R = RunVekora({"export", Template, "--format", Format, "-o", Base + u'.' + Format});
    EXPECT_EQ(R.Code, 0) << Format.toStdString() << ": " << R.Err.toStdString();
    const QStringList Lines = R.Out.split(u'\n', Qt::SkipEmptyParts);
    if (Lines.contains(Base + u'.' + Format)) return u'.' + Format;
    return Lines.isEmpty() ? QString() : Lines.first().mid(Base.size());
}

} // namespace

TEST(OutputTargets, EveryFormatRefusesWhatItMayNotReplaceAndFollowsLinks) {
    const QStringList Names = Formats();
    ASSERT_GE(Names.size(), 13) << Names.join(' ').toStdString();
    for (const QString& F : Names) {
        SCOPED_TRACE(F.toStdString());
        QTemporaryDir Dir;
        ASSERT_TRUE(Dir.isValid());
        const QString D = Dir.path();
        const QString Suffix = FirstFileSuffix(F, D);
        ASSERT_FALSE(Suffix.isEmpty());
        QDir(D).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(D + "/real"));

        // The first file of the export is the target: "ro.1.png" for "-o ro.png".
        auto Target = [&](const QString& Kind) { return D + u'/' + Kind + Suffix; };
        auto Out = [&](const QString& Kind) { return D + u'/' + Kind + u'.' + F; };
        Write(Target("ro"), "OLD", 0444);
        ASSERT_EQ(::mkfifo(QFile::encodeName(Target("fifo")).constData(), 0644), 0);
        ASSERT_TRUE(QDir(D).mkdir("dir" + Suffix));
        // A device of the test's own where root may make one; /dev/null otherwise, which only root could
        // replace, and which is only looked at.
        const bool OwnDevice =
            ::mknod(QFile::encodeName(Target("null")).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        const QString Device = OwnDevice ? Out("null") : QStringLiteral("/dev/null");
        Write(D + "/real/t" + Suffix, "ORIGINAL", 0604);
        ASSERT_TRUE(QFile::link("real/t" + Suffix, Target("link")));
        const QStringList Before = Entries(D);

        const struct {
            QString Output;
            QString Named; // the file the error names
            const char* Reason;
        } Refused[] = {
            {D + "/no/such/out." + F, D + "/no/such/out" + Suffix, "No such file or directory"},
            {Out("ro"), Target("ro"), "is not writable"},
            {Out("fifo"), Target("fifo"), "Not a regular file"},
            {Device, OwnDevice ? Target("null") : Device, "Not a regular file"},
            {Out("dir"), Target("dir"), "Is a directory"},
        };
        for (const auto& C : Refused) {
            SCOPED_TRACE(C.Output.toStdString());
            const TVekoraRun R = RunVekora({"export", Template, "--format", F, "-o", C.Output});
            EXPECT_EQ(R.Code, 1) << R.Err.toStdString();
            EXPECT_TRUE(R.Out.isEmpty()) << R.Out.toStdString();
            const QString Err = R.Err.trimmed();
            EXPECT_FALSE(Err.contains(u'\n')) << "one line: " << Err.toStdString();
            EXPECT_TRUE(Err.contains("\"" + C.Named + "\"")) << Err.toStdString();
            EXPECT_TRUE(Err.contains(QLatin1String(C.Reason))) << Err.toStdString();
        }
        EXPECT_EQ(Entries(D), Before) << "nothing made, nothing replaced";
        EXPECT_EQ(Bytes(Target("ro")), QByteArray("OLD"));
        EXPECT_EQ(Mode(Target("ro")) & 07777, 0444u);
        EXPECT_TRUE(S_ISFIFO(Mode(Target("fifo"))));
        EXPECT_TRUE(S_ISCHR(Mode(OwnDevice ? Target("null") : Device)));
        EXPECT_TRUE(S_ISDIR(Mode(Target("dir"))));

        // Through a link: the file it names gets the document and keeps its mode; the link stays.
        const TVekoraRun R = RunVekora({"export", Template, "--format", F, "-o", Out("link")});
        EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
        EXPECT_TRUE(S_ISLNK(Mode(Target("link"))));
        EXPECT_NE(Bytes(D + "/real/t" + Suffix), QByteArray("ORIGINAL"));
        EXPECT_EQ(Mode(D + "/real/t" + Suffix) & 07777, 0604u);
        EXPECT_EQ(Hidden(D), QStringList());
        EXPECT_EQ(Hidden(D + "/real"), QStringList());
    }
}

// A picture of the set that cannot be written (page 2's name is a folder) replaces none of the old ones.
TEST(OutputTargets, APictureExportThatFailsReplacesNoOldPicture) {
    for (const QString F : {"png", "bmp", "jpeg", "gif", "tif"}) {
        SCOPED_TRACE(F.toStdString());
        QTemporaryDir Dir;
        const QString D = Dir.path();
        const QString Suffix = FirstFileSuffix(F, D); // ".1.png", ".1.jpeg", ...
        ASSERT_TRUE(Suffix.startsWith(".1.")) << Suffix.toStdString();
        QDir(D).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(D));
        Write(D + "/out" + Suffix, "OLD PAGE 1");
        ASSERT_TRUE(QDir(D).mkdir("out.2" + Suffix.mid(2)));
        const TVekoraRun R = RunVekora({"export", Template, "--format", F, "-o", D + "/out." + F});
        EXPECT_EQ(R.Code, 1);
        EXPECT_TRUE(R.Err.contains("Is a directory")) << R.Err.toStdString();
        EXPECT_TRUE(R.Out.isEmpty()) << R.Out.toStdString();
        EXPECT_EQ(Bytes(D + "/out" + Suffix), QByteArray("OLD PAGE 1"));
        EXPECT_EQ(Entries(D), QStringList({"out" + Suffix, "out.2" + Suffix.mid(2)}));
    }
    // Only the names written are checked: from page 3 on, a FIFO where page 1's picture would go stays.
    QTemporaryDir Dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(Dir.filePath("out.1.png")).constData(), 0644), 0);
    const TVekoraRun R =
        RunVekora({"export", Template, "--format", "png", "--pages", "3-", "-o", Dir.filePath("out.png")});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_TRUE(R.Out.startsWith(Dir.filePath("out.3.png"))) << R.Out.toStdString();
    EXPECT_TRUE(S_ISFIFO(Mode(Dir.filePath("out.1.png"))));
}

TEST(OutputTargets, BuildOutputRefusesWhatItMayNotReplace) {
    QTemporaryDir Dir;
    const QString D = Dir.path();
    Write(D + "/ro.vkp", "OLD", 0444);
    ASSERT_EQ(::mkfifo(QFile::encodeName(D + "/fifo.vkp").constData(), 0644), 0);
    ASSERT_TRUE(QDir(D).mkdir("dir.vkp"));
    const bool OwnDevice =
        ::mknod(QFile::encodeName(D + "/null").constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const QString Device = OwnDevice ? D + "/null" : QStringLiteral("/dev/null");
    ASSERT_TRUE(QDir(D).mkdir("real"));
    Write(D + "/real/t.vkp", "ORIGINAL", 0640);
    ASSERT_TRUE(QFile::link("real/t.vkp", D + "/link.vkp"));
    const QStringList Before = Entries(D);
    const struct {
        QString Output;
        const char* Reason;
    } Refused[] = {
        {D + "/no/such/out.vkp", "No such file or directory"},
        {D + "/ro.vkp", "is not writable"},
        {D + "/fifo.vkp", "Not a regular file"},
        {Device, "Not a regular file"},
        {D + "/dir.vkp", "Is a directory"},
    };
    for (const auto& C : Refused) {
        SCOPED_TRACE(C.Output.toStdString());
        const TVekoraRun R = RunVekora({"build", Template, "-o", C.Output});
        EXPECT_EQ(R.Code, 1);
        const QString Err = R.Err.trimmed();
        EXPECT_FALSE(Err.contains(u'\n')) << Err.toStdString();
        EXPECT_TRUE(Err.contains("\"" + C.Output + "\"") && Err.contains(QLatin1String(C.Reason)))
            << Err.toStdString();
    }
    EXPECT_EQ(Entries(D), Before);
    EXPECT_EQ(Bytes(D + "/ro.vkp"), QByteArray("OLD"));
    EXPECT_TRUE(S_ISFIFO(Mode(D + "/fifo.vkp")));
    EXPECT_TRUE(S_ISCHR(Mode(Device)));

    ASSERT_EQ(RunVekora({"build", Template, "-o", D + "/link.vkp"}).Code, 0);
    EXPECT_TRUE(S_ISLNK(Mode(D + "/link.vkp")));
    EXPECT_TRUE(Bytes(D + "/real/t.vkp").startsWith("<?xml"))
        << Bytes(D + "/real/t.vkp").left(40).toStdString();
    EXPECT_EQ(Mode(D + "/real/t.vkp") & 07777, 0640u);
    EXPECT_EQ(Hidden(D), QStringList());
}

TEST(OutputTargets, AReportWithoutPagesWritesNothing) {
    QTemporaryDir Dir;
    const QString D = Dir.path();
    for (const QString& F : Formats()) {
        SCOPED_TRACE(F.toStdString());
        const TVekoraRun R = RunVekora({"export", ZeroPages, "--format", F, "-o", D + "/zero." + F});
        EXPECT_EQ(R.Code, 1);
        EXPECT_EQ(R.Err.trimmed(), QStringLiteral("vekora export: the report has no pages"));
        EXPECT_TRUE(R.Out.isEmpty()) << R.Out.toStdString();
    }
    const TVekoraRun R = RunVekora({"render", ZeroPages, "-o", D + "/zero.png"});
    EXPECT_EQ(R.Code, 1);
    EXPECT_TRUE(R.Err.contains("the report has no pages")) << R.Err.toStdString();
    EXPECT_TRUE(R.Out.isEmpty()) << R.Out.toStdString();
    EXPECT_EQ(Entries(D), QStringList());
}

// Killed while it writes, an export leaves the old output as it was; what it staged is gone once the
// next export into the folder has run.
TEST(OutputTargets, AKilledExportLeavesNothingAfterTheNextRun) {
    QTemporaryDir Dir;
    const QString D = Dir.path();
    // Many pages, built once: the exports start writing at once.
    QString Big = QString::fromUtf8(Bytes(ThreePages));
    Big.replace(QStringLiteral("RowCount=\"3\""), QStringLiteral("RowCount=\"3000\""));
    Write(D + "/big.vk3", Big.toUtf8());
    ASSERT_EQ(RunVekora({"build", D + "/big.vk3", "-o", D + "/big.vkp"}).Code, 0);

    for (const QString F : {"pdf", "png", "html"}) {
        SCOPED_TRACE(F.toStdString());
        const QString Out = D + u'/' + F;
        ASSERT_TRUE(QDir(D).mkdir(F));
        const QString Old = Out + "/out" + (F == u"png" ? QStringLiteral(".1.png") : u'.' + F);
        Write(Old, "OLD");

        QProcess P;
        P.start(QStringLiteral(VEKORA_BINARY_DIR "/cli/vekora"),
                {"export", D + "/big.vkp", "--format", F, "-o", Out + "/out." + F});
        ASSERT_TRUE(P.waitForStarted());
        // Killed once it writes: a staged folder holds something, or it holds a file open in the folder.
        const QByteArray Fds = QStringLiteral("/proc/%1/fd/").arg(P.processId()).toLocal8Bit();
        bool Writing = false;
        while (!Writing && !P.waitForFinished(2)) {
            for (const QString& Name : Hidden(Out))
                if (!Entries(Out + u'/' + Name).isEmpty()) Writing = true;
            for (int Fd = 3; Fd < 64 && !Writing; ++Fd) {
                char Link[4096];
                const ssize_t N = ::readlink(Fds + QByteArray::number(Fd), Link, sizeof(Link) - 1);
                if (N > 0 && QFile::decodeName(QByteArray(Link, N)).startsWith(Out + u'/')) Writing = true;
            }
        }
        P.waitForFinished(100);
        ASSERT_EQ(P.state(), QProcess::Running) << "the export ended before it could be killed";
        P.kill();
        P.waitForFinished();
        EXPECT_EQ(Bytes(Old), QByteArray("OLD"));
        EXPECT_EQ(Entries(Out).filter(QRegularExpression("^[^.]")), QStringList{QFileInfo(Old).fileName()});

        const TVekoraRun R = RunVekora({"export", ThreePages, "--format", F, "-o", Out + "/out." + F});
        EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
        EXPECT_NE(Bytes(Old), QByteArray("OLD"));
        EXPECT_EQ(Hidden(Out), QStringList());
    }
}

// A run that an error ended (the export driver says so before the last FinishPage and Finish) leaves
// every filter's old file as it was, and nothing beside it.
TEST(OutputTargets, AFailedRunReplacesNothing) {
    vekora::vekRegisterEngineServices();
    vekora::vekRegisterExportLibrary();
    vekora::TvekReport Report(nullptr);
    Report.SetShowProgress(false);
    Report.EngineOptions()->NewSilentMode = vekora::simSilent;
    ASSERT_TRUE(Report.LoadFromFile(ThreePages, true));
    ASSERT_TRUE(Report.PrepareReport());
    QTemporaryDir Dir;
    for (vekora::TvekCustomExportFilter* Created : vekora::vekCreateExportFilters(nullptr)) {
        const std::unique_ptr<vekora::TvekCustomExportFilter> Filter(Created);
        const QString Name = vekora::vekExportFilterName(Filter.get());
        SCOPED_TRACE(Name.toStdString());
        const QString D = Dir.filePath(Name);
        ASSERT_TRUE(QDir().mkpath(D));
        Write(D + "/out." + Name, "OLD");
        Write(D + "/out.1." + Name, "OLD");
        const QStringList Before = Entries(D);
        Filter->ShowDialog = false;
        Filter->ShowProgress = false;
        Filter->Report = &Report;
        Filter->FileName = D + "/out." + Name;
        ASSERT_TRUE(Filter->Start());
        vekora::TvekReportPage* Page = Report.PreviewPages()->GetPage(0);
        ASSERT_NE(Page, nullptr);
        Filter->StartPage(Page, 0);
        Filter->Failed = true;
        Filter->FinishPage(Page, 0);
        Filter->Finish();
        EXPECT_EQ(Entries(D), Before);
        EXPECT_EQ(Bytes(D + "/out." + Name), QByteArray("OLD"));
        EXPECT_EQ(Bytes(D + "/out.1." + Name), QByteArray("OLD"));
    }
}

// A folder that is there but takes no new file (no write permission, which counts for root too) is
// named as the folder that cannot be written, by every format: not as one that could not be made.
TEST(OutputTargets, AnUnwritableFolderIsSaidToBeUnwritable) {
    QTemporaryDir Dir;
    const QString D = Dir.path() + QStringLiteral("/ro");
    ASSERT_TRUE(QDir().mkpath(D));
    ASSERT_EQ(::chmod(QFile::encodeName(D).constData(), 0555), 0);
    for (const char* F : {"html", "jpeg", "pdf", "png"}) {
        SCOPED_TRACE(F);
        const TVekoraRun R =
            RunVekora({"export", ThreePages, "--format", F, "-o", D + QStringLiteral("/out.") + F});
        EXPECT_EQ(R.Code, 1) << R.Err.toStdString();
        const QString Err = R.Err.trimmed();
        EXPECT_FALSE(Err.contains(u'\n')) << Err.toStdString();
        EXPECT_TRUE(Err.contains("Cannot write into the folder \"" + D + "\"")) << Err.toStdString();
        EXPECT_FALSE(Err.contains(QStringLiteral("Cannot create the folder"))) << Err.toStdString();
    }
    EXPECT_EQ(Entries(D), QStringList());
    ::chmod(QFile::encodeName(D).constData(), 0755);
}
