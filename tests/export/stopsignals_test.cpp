// A build or export stopped from outside: SIGTERM (a time limit, a service stop) and SIGINT (Ctrl+C)
// leave no temporary file behind and end the program as the signal does; what a run killed outright
// (SIGKILL) left is removed by the next run, and the files of a process that still runs are kept.

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace stopsignals_test {

// A list long enough that no run ends before it is stopped: its pages go to a temporary file.
QByteArray LongListTemplate() {
    return QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvekReport Version="2022.1.2" ReportOptions.Name="Long" ScriptLanguage="PascalScript" ScriptText.Text="begin&#10;end.">
  <TvekDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"><TvekUserDataSet Name="UserRows" UserName="Rows" RangeEnd="reCount" RangeEndCount="50000000"/></TvekDataPage>
  <TvekReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TvekMasterData Name="MasterData1" Height="18" Left="0" Top="50" Width="718.1107" DataSetName="Rows"><TvekMemoView Name="F1" Left="0" Top="0" Width="400" Height="18" Text="Row [Line#] of a long list"/></TvekMasterData>
  </TvekReportPage>
</TvekReport>
)");
}

QByteArray ShortTemplate() {
    QByteArray T = LongListTemplate();
    return T.replace("50000000", "3");
}

class StopSignals : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Temp.isValid() && Out.isValid() && Src.isValid());
        Write(Src.filePath("long.vk3"), LongListTemplate());
        Write(Src.filePath("short.vk3"), ShortTemplate());
    }
    static void Write(const QString& Path, const QByteArray& Data) {
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Data);
    }
    QStringList Entries(const QTemporaryDir& Dir) const {
        return QDir(Dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    void Start(QProcess& P, const QStringList& Args) {
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert("TMPDIR", Temp.path());
        Env.insert("QT_QPA_PLATFORM", "offscreen");
        // Qt makes its runtime folder in the temporary folder when none is named.
        Env.insert("XDG_RUNTIME_DIR", Src.path());
        P.setProcessEnvironment(Env);
        P.start(QStringLiteral(VEKORA_BINARY_DIR "/cli/vekora"), Args);
        ASSERT_TRUE(P.waitForStarted());
    }
    // Waits (a minute at most) until Ready holds while P runs.
    static bool WaitFor(QProcess& P, const std::function<bool()>& Ready) {
        for (int I = 0; I < 600; ++I) {
            if (Ready()) return true;
            if (P.waitForFinished(100)) return false;
        }
        return false;
    }
    bool HasHidden(const QTemporaryDir& Dir) const {
        for (const QString& Name : Entries(Dir))
            if (Name.startsWith(u'.')) return true;
        return false;
    }
    QStringList Args(const char* Format) {
        if (Format == nullptr) return {"build", Src.filePath("long.vk3"), "--max-memory", "1"};
        return {"export",       Src.filePath("long.vk3"),
                "--format",     Format,
                "-o",           Out.filePath(QStringLiteral("out.") + Format),
                "--max-memory", "1"};
    }
    QTemporaryDir Temp, Out, Src;
};

TEST_F(StopSignals, StoppedRunsLeaveNoTemporaryFile) {
    struct TCase {
        const char* Format; // nullptr: a build
        int Signal;
    };
    const TCase Cases[] = {
        {nullptr, SIGTERM}, {nullptr, SIGINT}, {"html", SIGTERM}, {"odt", SIGINT}, {"png", SIGTERM}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(testing::Message() << (C.Format ? C.Format : "build") << " signal " << C.Signal);
        QProcess P;
        Start(P, Args(C.Format));
        // Stopped once its pages are in a temporary file.
        const bool Busy = WaitFor(P, [&] { return !Entries(Temp).isEmpty(); });
        ASSERT_TRUE(Busy) << P.readAllStandardError().toStdString();
        ::kill(pid_t(P.processId()), C.Signal);
        ASSERT_TRUE(P.waitForFinished(60000));
        EXPECT_EQ(P.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(P.exitCode(), C.Signal);
        EXPECT_EQ(Entries(Temp), QStringList()) << "left in the temporary folder";
        EXPECT_EQ(Entries(Out), QStringList()) << "left beside the target";
    }
}

// What a killed run made is listed in its record; the next run removes that and nothing else: files of
// users that are merely named like a run's temporaries, even of a process that ended, stay.
TEST_F(StopSignals, TheNextRunRemovesWhatAKilledRunLeft) {
    // A process that no longer runs, and this one, which does.
    const pid_t Dead = ::fork();
    if (Dead == 0) ::_exit(0);
    ASSERT_GT(Dead, 0);
    ::waitpid(Dead, nullptr, 0);
    const QString Live = QString::number(::getpid());

    QProcess Killed;
    Start(Killed, Args("html"));
    ASSERT_TRUE(WaitFor(Killed, [&] { return !Entries(Temp).isEmpty(); }));
    Killed.kill();
    ASSERT_TRUE(Killed.waitForFinished(60000));
    const QStringList LeftInTemp = Entries(Temp), LeftInOut = Entries(Out);
    ASSERT_FALSE(LeftInTemp.isEmpty());

    // Files of users named as a run's temporaries are: of a dead process, of a running one, of none.
    const QString D = QString::number(Dead);
    ASSERT_TRUE(QDir(Out.path()).mkpath(".vektmp-" + D + "-AbCdEf/sub"));
    Write(Out.filePath(".vektmp-" + D + "-AbCdEf/sub/out.1.png"), "a page");
    Write(Out.filePath(".out.html.vektmp-" + Live + "-AbCdEf"), "a running export's");
    Write(Out.filePath(".notes.vektmp-" + D + "-abcdef"), "a user's notes");
    Write(Temp.filePath("vek_2024_report.pdf"), "a user's report");
    Write(Temp.filePath("vek_" + D + "_aB3dE9"), "a user's file");
    ASSERT_TRUE(QDir(Temp.path()).mkpath(".vekora.vektmp-" + D + "-Zz0000/sub"));
    Write(Temp.filePath("vek_" + Live + "_aB3dE9"), "a user's file");
    Write(Temp.filePath("vek_notours"), "another program's");
    Write(Temp.filePath("vek_" + D + "_aB3dE9.vkp"), "a user's file, with an extension");
    ASSERT_TRUE(QDir(Temp.path()).mkpath("vek_" + D + "_dIr000"));
    Write(Out.filePath("linked.txt"), "a file a link points at");
    ASSERT_TRUE(QFile::link(Out.filePath("linked.txt"), Temp.filePath("vek_" + D + "_LiNk00")));
    QStringList UsersInTemp = Entries(Temp), UsersInOut = Entries(Out);
    for (const QString& Name : LeftInTemp) UsersInTemp.removeOne(Name);
    for (const QString& Name : LeftInOut) UsersInOut.removeOne(Name);

    QProcess Next;
    Start(Next, {"export", Src.filePath("short.vk3"), "--format", "html", "-o", Out.filePath("out.html")});
    ASSERT_TRUE(Next.waitForFinished(120000));
    ASSERT_EQ(Next.exitCode(), 0) << Next.readAllStandardError().toStdString();
    EXPECT_EQ(Entries(Temp), UsersInTemp);
    UsersInOut << "out.html";
    UsersInOut.sort();
    EXPECT_EQ(Entries(Out), UsersInOut);
}

} // namespace stopsignals_test
