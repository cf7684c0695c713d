// Edit Page from the preview of a demo sample, on screens of a laptop's size: the designer it opens keeps
// a page view a person can work in, without settings and with a stored narrow window. CTest runs the
// display case on screens of 1024 x 768, 1280 x 800 and 1366 x 768 (see CMakeLists.txt).

#include "core/platform/vekFMXControls.h"
#include "core/platform/vekForm.h"
#include "core/report/vekReport.h"
#include "demo/vekDemoData.h"
#include "demo/vekDemoMain.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "engine/vekPreview.h"
#include "engine/vekPreviewForm.h"
#include "tests/support/Pictures.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// The settings the designer itself writes after a user made it 800 x 610 on a wider first layout.
const char kNarrowSettings[] = "[TvekObjectInspector]\nSplitPos=116\nSplit1Pos=80\n\n"
                               "[TvekDesignerForm]\nLeftDockSize=248\nRightDockSize=292\nLeftDockSplit=150\n"
                               "Scale=1\nShowGrid=1\nShowRulers=1\n\n"
                               "[Form.TvekDesignerForm]\nLeft=7\nTop=19\nWidth=800\nHeight=610\n"
                               "Maximized=0\nVisible=1\n";

// HOME points at a folder of the test's own while it lives, so the designer reads the settings file
// there, as a user's designer reads the one in the user's home.
class THomeScope {
public:
    explicit THomeScope(const QString& Home) : FSaved(qgetenv("HOME")) {
        qputenv("HOME", Home.toLocal8Bit());
        vekSetIniFileName(QString());
    }
    ~THomeScope() { qputenv("HOME", FSaved); }

private:
    QByteArray FSaved;
};

struct TSeenDesigner {
    bool Seen = false;
    QSize Window;
    QSize PageView;
    bool OnScreen = false;
};

} // namespace

TEST(EditPageDisplay, TheDesignerFromThePreviewKeepsAPageViewToWorkIn) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    QTemporaryDir Home;
    const THomeScope Scope(Home.path());
    const QString Settings = Home.filePath(QStringLiteral("VekoraFMX.config"));
    const QRect Area = QGuiApplication::primaryScreen()->availableGeometry();
    const QString ScreenName = QStringLiteral("%1x%2").arg(Area.width()).arg(Area.height());
    QStringList Errors;
    const std::unique_ptr<TDataModule3> Data =
        vekDemoRegisterTables(QStringLiteral(VEKORA_DEMO_DIR "/Data"), Errors);
    ASSERT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    for (const bool Stored : {false, true}) {
        SCOPED_TRACE(Stored ? "stored 800 x 610" : "no settings");
        if (Stored) {
            QFile F(Settings);
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
            F.write(kNarrowSettings);
        }
        TForm2 Demo(QStringLiteral(VEKORA_DEMO_DIR "/samples"));
        ASSERT_TRUE(Demo.SelectSample(5));
        TvekReport* Report = Demo.Report();
        Report->EngineOptions()->NewSilentMode = simSilent;
        ASSERT_TRUE(Report->PrepareReport(true));
        TvekPreviewForm Form;
        TvekPreview* P = Form.PreviewControl();
        P->Report = Report;
        P->PreviewPages = Report->PreviewPages();
        Form.Init();
        Form.showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
        ASSERT_TRUE(Form.DesignerB->isVisible() && Form.DesignerB->isEnabled());

        // The designer runs modally inside the click: a timer looks at it once the window manager
        // has placed it and its layout has settled, then closes it.
        TSeenDesigner Seen;
        int Settled = 0;
        QTimer Watch;
        QObject::connect(&Watch, &QTimer::timeout, [&] {
            auto* Designer = qobject_cast<TvekDesignerForm*>(QApplication::activeModalWidget());
            if (Designer == nullptr || !Designer->isVisible() || ++Settled < 4) return;
            Watch.stop();
            Seen.Seen = true;
            Seen.Window = Designer->size();
            Seen.PageView = Designer->ScrollBox()->viewport()->size();
            Seen.OnScreen = Area.contains(Designer->frameGeometry());
            const QImage Shot = Designer->screen()->grabWindow(0).toImage();
            EXPECT_TRUE(vek_test::SavePicture(
                Shot, QStringLiteral("edit-page-%1-%2.png").arg(ScreenName, Stored ? "stored" : "fresh")));
            Designer->close();
        });
        Watch.start(150);
        QTest::mouseClick(Form.DesignerB, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Seen.Seen; }, 15000)) << "no designer";
        if (Stored) {
            EXPECT_EQ(Seen.Window, QSize(800, 610));
        } else {
            EXPECT_EQ(Seen.Window, QSize(988, 610).boundedTo(Area.size()));
        }
        EXPECT_TRUE(Seen.OnScreen);
        // Room for a band or two at full size, both ways.
        EXPECT_GE(Seen.PageView.height(), 300) << "the bars take the page view's height";
        EXPECT_GE(Seen.PageView.width(), 250) << "the docks take the page view's width";
        Form.close();
    }
}
