// Dialog pages in the designer: each control drawn inside its own bounds, nothing of them left on the
// report page after a switch, and `vekora design` of a template with one.

#include "core/objects/vekDialogControls.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnWorkspace1.h"
#include "rtl/List.h"
#include "tests/support/Pictures.h"
#include "tests/support/RunVekora.h"
#include "tests/support/Xdo.h"
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabBar>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;
using vek_test::RunVekora;

namespace {

// The macro has to be a string literal, as it is joined to the rest of the path when compiled.
// Sample(43) gives a path ending in demo/samples/43.vk3.
QString Sample(int N) {
    return QStringLiteral(VEKORA_TEST_DATA "/../../demo/samples/%1.vk3").arg(N);
}

// The design surface as the window shows it: read from the window's own pixels, so that paint left
// behind by an earlier page shows too.
QImage SurfaceShot(TvekDesignerForm& Form) {
    TDesignerWorkspace* W = Form.Workspace();
    // Paints at once instead of queueing an update; the events handled next let the result reach
    // the window before its pixels are read.
    W->repaint();
    QApplication::processEvents();
    const QRect Area(W->mapTo(&Form, QPoint(0, 0)), W->size());
    // The surface can reach past the window's edge. Cut to the window, the copy holds real pixels
    // only, as QImage::copy fills what lies outside the source with zeros.
    const QRect Visible = Area.intersected(Form.rect());
    QImage Window = Form.screen()->grabWindow(Form.winId()).toImage();
    // Where the platform gives no picture of the window, the widgets are drawn into one instead.
    // Such a picture is a fresh drawing, so it shows less about paint left behind.
    if (Window.isNull()) Window = Form.grab().toImage();
    // Without alpha the pixel comparisons below look at the colours alone.
    return Window.copy(Visible).convertToFormat(QImage::Format_RGB32);
}

struct TDialogPageRig {
    TvekReport Report;
    std::unique_ptr<TvekDesignerForm> Form;
    explicit TDialogPageRig(int N) {
        Report.LoadFromFile(Sample(N), true);
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report, false);
        Form->FormShow(Form.get());
        // A fixed size gives the pictures of different pages the same width and height, which
        // comparing them needs.
        Form->resize(1200, 900);
        Form->show();
        QApplication::processEvents();
    }
    ~TDialogPageRig() { Form->hide(); }
    // The first dialog page in page order, or null when the template has none.
    TvekDialogPage* Dialog() {
        for (int I = 0; I < Report.PagesCount(); ++I)
            if (auto* D = dynamic_cast<TvekDialogPage*>(Report.Pages(I))) return D;
        return nullptr;
    }
    TvekReportPage* ReportPage() {
        for (int I = 0; I < Report.PagesCount(); ++I)
            if (auto* P = dynamic_cast<TvekReportPage*>(Report.Pages(I))) return P;
        return nullptr;
    }
};

using vek_test::Xdo;

} // namespace

// Takes the surface twice, with the controls and without them. Wherever the two pictures differ a
// control was painted, and those pixels are then held against the controls' bounds.
TEST(DialogPageSurface, EachControlIsDrawnInsideItsBoundsAndNothingStaysOnTheReportPage) {
    for (int N : {41, 42, 43}) {
        SCOPED_TRACE(N);
        TDialogPageRig Rig(N);
        TvekDialogPage* Dialog = Rig.Dialog();
        ASSERT_NE(Dialog, nullptr);
        std::vector<TvekDialogControl*> Controls;
        for (TvekComponent* C : Dialog->AllObjects())
            if (auto* D = dynamic_cast<TvekDialogControl*>(C)) Controls.push_back(D);
        ASSERT_GE(Controls.size(), 2u);

        // The report page the user sees first, when it has one.
        TvekReportPage* ReportPage = Rig.ReportPage();
        QImage Before;
        if (ReportPage != nullptr) {
            Rig.Form->SetPage(ReportPage);
            Before = SurfaceShot(*Rig.Form);
        }

        Rig.Form->SetPage(Dialog);
        const QImage Drawn = SurfaceShot(*Rig.Form);
        // The same surface with no control in the list it draws.
        TList* Objects = Rig.Form->Workspace()->Objects;
        Objects->Clear();
        Objects->Add(&Rig.Report);
        Objects->Add(Dialog);
        const QImage Empty = SurfaceShot(*Rig.Form);
        Rig.Form->ReloadObjects();
        // The loops read both pictures at the same coordinates, so the sizes must match. The next
        // check makes sure there is surface to the right of the page, where stray paint could
        // show.
        ASSERT_EQ(Drawn.size(), Empty.size());
        ASSERT_GT(Drawn.width(), int(Dialog->ClientWidth()));

        // One region for the controls together: a pixel of a nested or overlapping control counts
        // as inside if any of them covers it.
        QRegion Bounds;
        for (TvekDialogControl* C : Controls)
            Bounds += QRect(int(C->AbsLeft()), int(C->AbsTop()), int(C->Width()), int(C->Height()));
        // Only the first stray pixel is remembered, from the top row down, to give the message a
        // place to look at.
        int Outside = 0;
        QPoint FirstOutside;
        for (int Y = 0; Y < Drawn.height(); ++Y)
            for (int X = 0; X < Drawn.width(); ++X)
                if (Drawn.pixel(X, Y) != Empty.pixel(X, Y) && !Bounds.contains(QPoint(X, Y)))
                    if (Outside++ == 0) FirstOutside = QPoint(X, Y);
        EXPECT_EQ(Outside, 0) << "first at " << FirstOutside.x() << "," << FirstOutside.y();
        for (TvekDialogControl* C : Controls) {
            const QRect R(int(C->AbsLeft()), int(C->AbsTop()), int(C->Width()), int(C->Height()));
            int Changed = 0;
            for (int Y = R.top(); Y <= R.bottom(); ++Y)
                for (int X = R.left(); X <= R.right(); ++X) Changed += Drawn.pixel(X, Y) != Empty.pixel(X, Y);
            // More than a twentieth of the area must change, so a control that draws next to
            // nothing fails: one of 100 by 20 pixels has 2000 and needs more than 100 changed.
            EXPECT_GT(Changed, R.width() * R.height() / 20) << C->Name().toStdString();
        }

        if (ReportPage != nullptr) {
            Rig.Form->SetPage(ReportPage);
            const QImage After = SurfaceShot(*Rig.Form);
            // Compared pixel for pixel with the picture taken before the dialog page was shown, so
            // a single leftover dot fails.
            EXPECT_TRUE(After == Before) << "the report page after the dialog page";
        }
        // Going to and from the pages moved no control onto another page.
        for (TvekDialogControl* C : Controls) EXPECT_EQ(C->Page(), Dialog) << C->Name().toStdString();
    }
}

TEST(DialogPageCommand, ATemplateWithADialogPageIsReadWithoutADisplay) {
    QProcessEnvironment Offscreen = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is passed on unchanged; only the Qt platform is replaced, which
    // leaves the command without a display.
    Offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (int N : {41, 42, 43}) {
        const auto R = RunVekora({QStringLiteral("design"), Sample(N)}, Offscreen);
        EXPECT_EQ(R.Code, 1) << N;
        // The whole error output is compared, so any further message, such as one from reading the
        // template, fails the test too.
        EXPECT_EQ(R.Err, "vekora design: the designer needs a display (DISPLAY or WAYLAND_DISPLAY)\n") << N;
    }
}

TEST(DialogPageCommandDisplay, TheDesignerOpensATemplateWithADialogPageAndCloses) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    QTemporaryDir Dir;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    // The program finds an empty home folder, so the settings of the user running the tests play
    // no part. Dir is declared before Designer and so outlives the process.
    Env.insert(QStringLiteral("HOME"), Dir.path());
    QProcess Designer;
    Designer.setProcessEnvironment(Env);
    Designer.start(QStringLiteral(VEKORA_BINARY_DIR "/cli/vekora"), {QStringLiteral("design"), Sample(43)});
    ASSERT_TRUE(Designer.waitForStarted(10000));
    QString Window;
    // Up to 100 searches with 200 ms between them, so the window has about 20 seconds to appear.
    // Each search looks for the file name in the titles and keeps the first window found.
    for (int I = 0; I < 100 && Window.isEmpty(); ++I) {
        Window = Xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                      QStringLiteral("43.vk3")})
                     .section(u'\n', 0, 0);
        if (Window.isEmpty()) QTest::qWait(200);
    }
    ASSERT_FALSE(Window.isEmpty()) << "no designer window";
    // Waits a moment with the window open, so a program that ends just after showing it is caught
    // by the check below.
    QTest::qWait(500);
    EXPECT_EQ(Designer.state(), QProcess::Running);
    // Closed as the user closes it: the window manager's close key.
    Xdo({QStringLiteral("windowactivate"), QStringLiteral("--sync"), Window});
    // The key goes to whichever window has the focus, which is why the window was activated first,
    // with a wait for it to take effect.
    Xdo({QStringLiteral("key"), QStringLiteral("alt+F4")});
    ASSERT_TRUE(Designer.waitForFinished(20000)) << "the designer did not close";
    // Checked before the code, which says something only when the process ended by itself and did
    // not crash.
    EXPECT_EQ(Designer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(Designer.exitCode(), 0) << Designer.readAllStandardError().toStdString();
}

namespace {

// Clicks with the real mouse at a point of the screen and waits for xdotool to finish.
void ClickAt(QPoint P) {
    // Moving, a pause of 0.2 seconds and the click go out as one command, so the window under the
    // pointer can take in the move before the button goes down.
    Xdo({QStringLiteral("mousemove"), QString::number(P.x()), QString::number(P.y()), QStringLiteral("sleep"),
         QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("1")});
}

} // namespace

TEST(DialogPageSurfaceDisplay, TheTabsOfSample43ShowItsDialogPageAndTheReportPageAgain) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TDialogPageRig Rig(43);
    // The clicks below are real ones at screen positions, so the window must be on the screen
    // before they are sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Rig.Form.get()));
    Rig.Form->activateWindow();
    QApplication::processEvents();
    QTabBar* Tabs = Rig.Form->Tabs();
    const auto TabOf = [Tabs](const QString& Text) {
        for (int I = 0; I < Tabs->count(); ++I)
            if (Tabs->tabText(I) == Text) return Tabs->mapToGlobal(Tabs->tabRect(I).center());
        // A missing tab gives a point on no tab; the page then does not change and the wait after
        // the click runs out.
        return QPoint(-1, -1);
    };
    ClickAt(TabOf(QStringLiteral("DialogPage1")));
    // The click comes back to this process as an event of the window system, so the test has to
    // keep handling events while it waits, for 8 seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rig.Form->Page() == Rig.Dialog(); }, 8000));
    QTest::qWait(300);
    EXPECT_TRUE(vek_test::SavePicture(Rig.Form->grab(), QStringLiteral("designer-dialog-page-43.png")));
    ClickAt(TabOf(QStringLiteral("ReportPage1")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rig.Form->Page() == Rig.ReportPage(); }, 8000));
    QTest::qWait(300);
    // Taken from the screen and cut to the window, not drawn anew by grab(), so that paint left
    // from the dialog page would be in the picture.
    const QImage Screen = Rig.Form->screen()->grabWindow(0).toImage();
    const QRect Area(Rig.Form->mapToGlobal(QPoint(0, 0)), Rig.Form->size());
    EXPECT_TRUE(
        vek_test::SavePicture(Screen.copy(Area), QStringLiteral("designer-report-page-43-after.png")));
    for (TvekComponent* C : Rig.Dialog()->AllObjects()) EXPECT_EQ(C->Page(), Rig.Dialog());
}
