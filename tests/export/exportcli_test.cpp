// `vekora export`: the arguments it takes, its list of filters, and what it does with a name that no
// filter has.

#include "tests/support/RunVekora.h"
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using vek_test::RunVekora;

const QString Template = QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3");

} // namespace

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
        EXPECT_TRUE((R.Out + R.Err).contains(QString::fromLatin1(Case.Says)))
            << Case.Args.join(' ').toStdString() << "\n"
            << (R.Out + R.Err).toStdString();
    }
}

TEST(ExportCli, ListNamesEveryFilterWithItsDescription) {
    const vek_test::TVekoraRun R = RunVekora({"export", "--list"});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    QStringList Names;
    for (const QString& Line : R.Out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList Fields = Line.split(u'\t');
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
    const QRegularExpression Option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
    for (const char* Command : {"script", "build", "render", "export"}) {
        const vek_test::TVekoraRun Help = RunVekora({Command, "--help"});
        ASSERT_EQ(Help.Code, 0) << Command;
        const QString Options = Help.Out.mid(Help.Out.indexOf("Options:"));
        int Found = 0;
        for (auto M = Option.globalMatch(Options); M.hasNext();) {
            const QString Name = M.next().captured(1);
            if (Name == u"-h" || Name == u"--help") continue;
            ++Found;
            EXPECT_TRUE(Top.Out.contains(Name)) << Command << " " << Name.toStdString();
        }
        EXPECT_GT(Found, 1) << Command;
    }
}

TEST(ExportCli, UnknownFormatWritesNothing) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("out.nosuch"));
    const vek_test::TVekoraRun R = RunVekora({"export", Template, "--format", "nosuch", "-o", Out});
    EXPECT_EQ(R.Code, 2);
    EXPECT_TRUE(R.Err.contains(QStringLiteral("no export filter is named 'nosuch'"))) << R.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Out));
}
