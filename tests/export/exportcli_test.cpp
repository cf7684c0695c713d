// `vekora export`: the arguments it takes, its list of filters, and what it does with a name that no
// filter has.

#include "tests/support/RunVekora.h"
#include <QtCore/QFileInfo>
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
        {{"export", "--list", Template}, 2, "--list takes no source"},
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
    for (const QString& Line : R.Out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList Fields = Line.split(u'\t');
        ASSERT_EQ(Fields.size(), 2) << Line.toStdString();
        EXPECT_FALSE(Fields[0].isEmpty());
        EXPECT_EQ(Fields[0], Fields[0].toLower());
        EXPECT_FALSE(Fields[1].isEmpty()) << Line.toStdString();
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
