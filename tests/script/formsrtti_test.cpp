// `vekora script` runs a script that builds a form with controls, as a report's script does.

#include "tests/support/FormsScript.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

// Writes the shared forms script to a temporary file, runs it with the `script` command and lets
// `--eval` print Log, so a pass needs exit code 0 and the exact log text; without the font the
// test is skipped, not failed.
TEST(FormsRTTI, FormsAndControlsThroughTheCommand) {
    if (!QFile::exists(QString::fromLatin1(vek_test::FormsScriptFontFile))) GTEST_SKIP() << "no DejaVu Sans";
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("forms.pas"));
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(vek_test::FormsScriptText().toUtf8());
    // Closing flushes the buffered text, so the command finds the whole script.
    File.close();
    const vek_test::TVekoraRun R = vek_test::RunVekora(
        {QStringLiteral("script"), Path, QStringLiteral("--eval"), QStringLiteral("Log")});
    EXPECT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_EQ(R.Out.toStdString(), std::string(vek_test::FormsScriptLog) + "\n");
}
