// `vekora design`: what it says without a template, without a display, and for a broken template.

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
