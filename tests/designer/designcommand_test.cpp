// `vekora design`: what it says without a template, without a display, and for a broken template.

#include "core/report/vekReport.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using vek_test::RunVekora;

TEST(DesignCommand, MissingOrBrokenTemplatesAndNoDisplayGiveOneErrorLine) {
    QTemporaryDir Dir;
    const QString Broken = Dir.filePath(QStringLiteral("broken.vk3"));
    QFile File(Broken);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write("<?xml version=\"1.0\"?><TvekReport><unclosed");
    File.close();
    const QString Good = QStringLiteral(VEKORA_TEST_DATA "/../../demo/samples/1.vk3");

    QProcessEnvironment Offscreen = QProcessEnvironment::systemEnvironment();
    Offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcessEnvironment NoDisplay = QProcessEnvironment::systemEnvironment();
    NoDisplay.remove(QStringLiteral("QT_QPA_PLATFORM"));
    NoDisplay.remove(QStringLiteral("DISPLAY"));
    NoDisplay.remove(QStringLiteral("WAYLAND_DISPLAY"));
    struct Case {
        QStringList Args;
        QProcessEnvironment Env;
        int Code;
        QString Err;
    };
    const Case Cases[] = {
        {{"design", Dir.filePath("missing.vk3")},
         Offscreen,
         1,
         "vekora design: cannot open template '" + Dir.filePath("missing.vk3") + "'\n"},
        {{"design", Good},
         Offscreen,
         1,
         "vekora design: the designer needs a display (DISPLAY or WAYLAND_DISPLAY)\n"},
        {{"design", Good},
         NoDisplay,
         1,
         "vekora design: the designer needs a display (DISPLAY or WAYLAND_DISPLAY)\n"},
    };
    for (const Case& C : Cases) {
        const auto R = RunVekora(C.Args, C.Env);
        EXPECT_EQ(R.Code, C.Code) << C.Args.join(' ').toStdString();
        EXPECT_EQ(R.Err, C.Err);
        EXPECT_TRUE(R.Out.isEmpty());
    }
    const auto R = RunVekora({"design", Broken}, Offscreen);
    EXPECT_EQ(R.Code, 1);
    EXPECT_TRUE(R.Err.startsWith("vekora design: " + Broken + ": ")) << R.Err.toStdString();
    EXPECT_EQ(R.Err.count(u'\n'), 1);
    // The usage error and the help need no display.
    const auto Usage = RunVekora({"design"}, Offscreen);
    EXPECT_EQ(Usage.Code, 2);
    EXPECT_TRUE(Usage.Err.startsWith("vekora design: no template given\nUsage: vekora design TEMPLATE"));
    const auto Help = RunVekora({"design", "--help"}, Offscreen);
    EXPECT_EQ(Help.Code, 0);
    EXPECT_TRUE(Help.Out.startsWith("Usage: vekora design TEMPLATE"));
    EXPECT_TRUE(RunVekora({"--help"}, Offscreen).Out.contains("vekora design TEMPLATE"));
}

// The data options of `build`: taken and read before the designer starts, so a bad one is told at once.
TEST(DesignCommand, TakesTheDataOptionsOfBuildAndTellsABadOneBeforeTheDesignerStarts) {
    QTemporaryDir Dir;
    const QString Good = QStringLiteral(VEKORA_TEST_DATA "/../../demo/samples/1.vk3");
    const QString Data = QStringLiteral(VEKORA_TEST_DATA "/../../demo/Data");
    const QString Missing = Dir.filePath(QStringLiteral("missing.xml"));
    QProcessEnvironment Offscreen = QProcessEnvironment::systemEnvironment();
    Offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    struct Case {
        QStringList Args;
        int Code;
        QString ErrStart;
    };
    const QString NoDisplay = "vekora design: the designer needs a display (DISPLAY or WAYLAND_DISPLAY)\n";
    const Case Cases[] = {
        {{"design", Good, "--dataset", "Customers"},
         2,
         "vekora design: --dataset wants NAME=FILE.xml, not 'Customers'\n"},
        {{"design", Good, "--var", "=x"}, 2, "vekora design: --var wants NAME=VALUE, not '=x'\n"},
        {{"design", Good, "--max-memory", "5"}, 2, "vekora design: unknown option '--max-memory'\n"},
        {{"design", Good, "--data"}, 2, "vekora design: --data needs a value\n"},
        {{"design", Good, "--dataset", "Customers=" + Missing}, 1, "vekora design: dataset Customers: "},
        // Data that read well leave only the display to be missed.
        {{"design", Good, "--data", Data, "--var", "Title=Hello"}, 1, NoDisplay},
        {{"design", "--dataset=Customers=" + Data + "/customer.xml", Good}, 1, NoDisplay},
    };
    for (const Case& C : Cases) {
        const auto R = RunVekora(C.Args, Offscreen);
        EXPECT_EQ(R.Code, C.Code) << C.Args.join(' ').toStdString();
        EXPECT_TRUE(R.Err.startsWith(C.ErrStart)) << R.Err.toStdString();
        if (C.Code == 1) {
            EXPECT_EQ(R.Err.count(u'\n'), 1) << R.Err.toStdString();
        }
    }
    const auto Help = RunVekora({"design", "--help"}, Offscreen);
    for (const char* Option : {"--dataset NAME=FILE.xml", "--var NAME=VALUE", "--data DIR"})
        EXPECT_TRUE(Help.Out.contains(QLatin1String(Option))) << Option;
}

namespace {
// The PropData attribute of the report element of a template file.
QString DesignPropData(const QString& File) {
    QFile F(File);
    if (!F.open(QIODevice::ReadOnly)) return QString();
    const QString Text = QString::fromUtf8(F.readAll());
    const qsizetype At = Text.indexOf(QStringLiteral("PropData=\""));
    if (At < 0) return QString();
    const qsizetype From = At + 10;
    return Text.mid(From, Text.indexOf(u'"', From) - From);
}
} // namespace

// A template saved again without its data loaded (the designer started without --data) keeps the
// references it had to its datasets.
TEST(DesignCommand, ATemplateSavedAgainWithoutItsDataKeepsItsDatasetReferences) {
    QTemporaryDir Dir;
    const QString Good = QStringLiteral(VEKORA_TEST_DATA "/../../demo/samples/1.vk3");
    const QString Again = Dir.filePath(QStringLiteral("again.vk3"));
    {
        vekora::TvekReport Report;
        Report.LoadFromFile(Good, true);
        Report.SaveToFile(Again);
    }
    EXPECT_EQ(DesignPropData(Again), DesignPropData(Good));
}
