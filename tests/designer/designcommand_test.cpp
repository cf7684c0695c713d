// `vekora design`: what it says without a template, without a display, and for a broken template; and
// on a display, the export filters its preview offers.

#include "core/objects/vekPages.h"
#include "core/platform/vekFMXControls.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "engine/vekPreviewForm.h"
#include "tests/support/Pictures.h"
#include "tests/support/RunVekora.h"
#include "tests/support/Xdo.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QToolBar>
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

namespace {

using vek_test::Xdo;

// The shown windows of a process (menus that pop up among them).
QStringList ShownWindows(qint64 Pid) {
    return Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(Pid)})
        .split(u'\n', Qt::SkipEmptyParts);
}

QString WaitForWindow(const QString& Name) {
    for (int I = 0; I < 100; ++I) {
        const QString W =
            Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), Name})
                .section(u'\n', 0, 0);
        if (!W.isEmpty()) return W;
        QTest::qWait(200);
    }
    return QString();
}

QSize WindowSize(const QString& Window) {
    QSize Size;
    for (const QString& Line :
         Xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), Window}).split(u'\n')) {
        if (Line.startsWith(QLatin1String("WIDTH="))) Size.setWidth(Line.mid(6).toInt());
        if (Line.startsWith(QLatin1String("HEIGHT="))) Size.setHeight(Line.mid(7).toInt());
    }
    return Size;
}

// Moves the real pointer to a point of a window and clicks there.
void ClickIn(const QString& Window, QPoint P) {
    Xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), Window, QString::number(P.x()),
         QString::number(P.y()), QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"),
         QStringLiteral("1")});
}

} // namespace

// As a user meets it: `vekora design` on a sample, its Preview button, and in the preview the Export
// button, whose menu lists the export filters. The places of the buttons come from windows of this
// program laid out alike; what is asked of the other program goes through the X server only.
TEST(DesignCommandDisplay, TheDesignersPreviewHasTheExportButtonWithItsFilters) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    QTemporaryDir Home;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert(QStringLiteral("HOME"), Home.path());
    QProcess Designer;
    Designer.setProcessEnvironment(Env);
    Designer.start(QStringLiteral(VEKORA_BINARY_DIR "/cli/vekora"),
                   {QStringLiteral("design"), QStringLiteral(VEKORA_TEST_DATA "/../../demo/samples/1.vk3"),
                    QStringLiteral("--data"), QStringLiteral(VEKORA_TEST_DATA "/../../demo/Data")});
    ASSERT_TRUE(Designer.waitForStarted(10000));
    const auto Stop = qScopeGuard([&Designer] {
        if (Designer.state() == QProcess::NotRunning) return;
        Designer.kill();
        Designer.waitForFinished(10000);
    });
    const QString Window = WaitForWindow(QStringLiteral("1.vk3"));
    ASSERT_FALSE(Window.isEmpty()) << "no designer window";
    QTest::qWait(500);

    QPoint PreviewAt;
    {
        vekora::TvekReport Report;
        new vekora::TvekReportPage(&Report);
        vekora::TvekDesignerForm Twin(nullptr, &Report);
        Twin.FormShow(&Twin);
        Twin.show();
        Twin.resize(WindowSize(Window));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Twin));
        QTest::qWait(200);
        QWidget* Button = Twin.findChild<QToolBar*>(QStringLiteral("StandardTB"))
                              ->widgetForAction(Twin.Action(QStringLiteral("PreviewB")));
        ASSERT_NE(Button, nullptr);
        PreviewAt = Button->mapTo(&Twin, Button->rect().center());
    }
    QPoint ExportAt;
    {
        vekora::TvekPreviewForm Twin;
        ExportAt = Twin.ExportB->geometry().center() + Twin.ExportB->parentWidget()->pos();
    }

    ClickIn(Window, PreviewAt);
    // The preview takes the report's name as its title.
    const QString Preview = WaitForWindow(QStringLiteral("Simple list"));
    ASSERT_FALSE(Preview.isEmpty()) << "no preview";
    QTest::qWait(500);
    const QStringList Before = ShownWindows(Designer.processId());
    ClickIn(Preview, ExportAt);
    QString Menu;
    for (int I = 0; I < 25 && Menu.isEmpty(); ++I) {
        for (const QString& W : ShownWindows(Designer.processId()))
            if (!Before.contains(W)) Menu = W;
        if (Menu.isEmpty()) QTest::qWait(200);
    }
    ASSERT_FALSE(Menu.isEmpty()) << "the Export button is missing or shows no menu";
    // Text, HTML, pictures, PDF and the office files: a dozen lines, far more than one.
    EXPECT_GE(WindowSize(Menu).height(), 150) << "the Export menu lists too few filters";
    QTest::qWait(300);
    EXPECT_TRUE(vek_test::SavePicture(QGuiApplication::primaryScreen()->grabWindow(0),
                                      QStringLiteral("design-preview-export-menu.png")));

    // Closed as the user closes them: the menu, the preview's Close button, the window manager's key.
    Xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    QTest::qWait(300);
    Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), Preview});
    Xdo({QStringLiteral("key"), QStringLiteral("alt+F4")});
    QTest::qWait(500);
    Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), Window});
    Xdo({QStringLiteral("key"), QStringLiteral("alt+F4")});
    ASSERT_TRUE(Designer.waitForFinished(20000)) << "the designer did not close";
    EXPECT_EQ(Designer.exitCode(), 0) << Designer.readAllStandardError().toStdString();
}
