// The preview over real builds: a report built into a preview control, a rebuild that refuses page
// commands while it runs, the window's picture for the documentation, and the window as a user drives
// it: Find with Ctrl+F and the mark on the page, full screen and Escape, the outline's width, the
// toolbar's hints and the name Save As offers.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekFMXControls.h"
#include "engine/vekEngineServices.h"
#include "engine/vekPreview.h"
#include "engine/vekPreviewForm.h"
#include "engine/vekSearchDialog.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtGui/QHelpEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>
#include <gtest/gtest.h>

using namespace vekora;

namespace preview_build_test {

// A report of Rows numbered rows, about 25 to an A4 page, with a title, page headers and page numbers.
struct BuiltReport {
    explicit BuiltReport(int Rows) {
        vekRegisterEngineServices();
        Report = std::make_unique<TvekReport>(nullptr);
        Report->SetShowProgress(false);
        Report->EngineOptions()->NewSilentMode = simReThrow;
        Report->ReportOptions()->Name = QStringLiteral("Monthly sales");
        auto* Page = new TvekReportPage(Report.get());
        Page->SetName(QStringLiteral("Page1"));
        Page->SetPaperSize(9);
        auto* Title = Band<TvekReportTitle>(Page, QStringLiteral("ReportTitle1"), 0, 60);
        Memo(Title, QStringLiteral("TitleMemo"), QStringLiteral("Monthly sales by customer"), 10, 400, 30, 18,
             true);
        auto* Header = Band<TvekPageHeader>(Page, QStringLiteral("PageHeader1"), 80, 30);
        Memo(Header, QStringLiteral("HeadNo"), QStringLiteral("No."), 5, 60, 20, 10, true);
        Memo(Header, QStringLiteral("HeadName"), QStringLiteral("Customer"), 5, 300, 20, 10, true, 80);
        Memo(Header, QStringLiteral("HeadSum"), QStringLiteral("Amount"), 5, 120, 20, 10, true, 560);
        auto* Master = Band<TvekMasterData>(Page, QStringLiteral("MasterData1"), 130, 36);
        Master->SetRowCount(Rows);
        Memo(Master, QStringLiteral("RowNo"), QStringLiteral("[Line]"), 8, 60, 20, 10, false);
        Memo(Master, QStringLiteral("RowName"), QStringLiteral("Customer [Line]"), 8, 300, 20, 10, false, 80);
        Memo(Master, QStringLiteral("RowSum"), QStringLiteral("[<Line> * 125.5]"), 8, 120, 20, 10, false,
             560);
        auto* Footer = Band<TvekPageFooter>(Page, QStringLiteral("PageFooter1"), 200, 30);
        Memo(Footer, QStringLiteral("PageNo"), QStringLiteral("Page [Page#]"), 5, 200, 20, 9, false, 280);
    }
    template <class T> T* Band(TvekComponent* Page, const QString& Name, double Top, double Height) {
        auto* B = new T(Page);
        B->SetName(Name);
        B->SetBounds(0, Top, 718, Height);
        return B;
    }
    void Memo(TvekComponent* Band, const QString& Name, const QString& Text, double Top, double Width,
              double Height, float Size, bool Bold, double Left = 0) {
        auto* M = new TvekMemoView(Band);
        M->SetName(Name);
        M->SetBounds(Left + 20, Top, Width, Height);
        M->SetText(Text);
        M->Font()->SetSize(Size);
        if (Bold) M->Font()->SetStyle(TFontStyles{fsBold});
    }
    std::unique_ptr<TvekReport> Report;
};

TEST(PreviewBuild, ABuildFillsTheControlAndARebuildRefusesPageCommands) {
    BuiltReport B(60);
    TvekPreview Preview;
    Preview.resize(900, 700);
    Preview.show();
    B.Report->SetPreview(&Preview);
    ASSERT_TRUE(B.Report->PrepareReport());
    B.Report->ShowPreparedReport(); // an external control is initialised, no window opens
    const int Built = Preview.PageCount();
    ASSERT_GE(Built, 3);
    EXPECT_EQ(Preview.Workspace()->PageList().Count(), Built);

    // During the rebuild every page command finds the control busy, whatever the event loop delivers.
    Preview.SetPageNo(2);
    int Progressed = 0, Busy = 0;
    B.Report->OnProgress = [&](TvekReport*, TvekProgressType, int) {
        ++Progressed;
        if (Preview.Building()) ++Busy;
        const int Count = Preview.PageCount();
        Preview.DeletePage();
        Preview.AddPage();
        Preview.Clear();
        Preview.RefreshReport();
        EXPECT_EQ(Preview.PageCount(), Count);
    };
    Preview.RefreshReport();
    B.Report->OnProgress = nullptr;
    EXPECT_GT(Progressed, 0);
    EXPECT_EQ(Busy, Progressed);
    EXPECT_FALSE(Preview.Building());
    EXPECT_EQ(Preview.PageCount(), Built);
    EXPECT_EQ(Preview.PageNo(), 2); // the reader keeps his place
    EXPECT_FALSE(Preview.Locked());

    // A rebuild that leaves fewer pages than the one shown returns to the first.
    Preview.Last();
    // The build put the template back from its copy, so the band is looked up again.
    static_cast<TvekMasterData*>(B.Report->FindObject(QStringLiteral("MasterData1")))->SetRowCount(5);
    Preview.RefreshReport();
    EXPECT_EQ(Preview.PageCount(), 1);
    EXPECT_EQ(Preview.PageNo(), 1);
    B.Report->SetPreview(nullptr);
    EXPECT_EQ(Preview.PreviewPages, nullptr);
    // Without a report the control stays quiet.
    Preview.RefreshReport();
    Preview.Workspace()->viewport()->repaint();
}

TEST(PreviewBuild, TheWindowShowsABuiltReport) {
    BuiltReport B(60);
    TvekPreviewForm Form;
    B.Report->PreviewOptions()->Maximized = false;
    B.Report->PreviewOptions()->ZoomMode = zmPageWidth;
    B.Report->PreviewOptions()->OutlineVisible = false;
    B.Report->SetPreview(Form.Preview());
    ASSERT_TRUE(B.Report->PrepareReport());
    Form.Init();
    Form.resize(1000, 760);
    Form.show();
    QApplication::processEvents();
    TvekPreview* P = Form.PreviewControl();
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Monthly sales"));
    EXPECT_EQ(Form.Panel0->text(), QStringLiteral("Page 1 of %1").arg(P->PageCount()));
    EXPECT_NEAR(P->Zoom(), (P->Workspace()->ClientRect().width() - 26) / 794.0, 1e-9);

    // Under a real display (xvfb-run with QT_QPA_PLATFORM=xcb) the window's picture can be kept.
    const QString Shot = qEnvironmentVariable("VEKORA_PREVIEW_SCREENSHOT");
    if (!Shot.isEmpty()) {
        P->SetZoom(1.0);
        QApplication::processEvents();
        ASSERT_TRUE(Form.grab().save(Shot, "PNG"));
    }
    B.Report->SetPreview(nullptr);
}

TEST(PreviewBuild, TheStatusLineCountsFirstPassPagesThenShowsPageOfTotal) {
    BuiltReport B(60);
    B.Report->EngineOptions()->DoublePass = true;
    TvekPreviewForm Form;
    B.Report->SetPreview(Form.Preview());
    Form.Init();
    QStringList FirstPass;
    B.Report->OnProgress = [&](TvekReport*, TvekProgressType, int) {
        if (!B.Report->Engine()->FinalPass) FirstPass << Form.Panel0->text();
    };
    ASSERT_TRUE(B.Report->PrepareReport());
    B.Report->OnProgress = nullptr;
    ASSERT_FALSE(FirstPass.isEmpty());
    EXPECT_TRUE(FirstPass.last().startsWith(QStringLiteral("First pass: page  ")))
        << FirstPass.last().toStdString();
    const int Pages = Form.PreviewControl()->PageCount();
    EXPECT_EQ(Form.Panel0->text(), QStringLiteral("Page 1 of %1").arg(Pages));
    EXPECT_EQ(Form.PageE->text(), QStringLiteral("1"));
    EXPECT_EQ(Form.PreviewControl()->Thumbnail()->PageList().Count(), Pages);
    B.Report->SetPreview(nullptr);
}

// While a long report is built the page area takes its first 50 pages one by one and the thumbnail strip
// none; the rest arrive with the layout at the end.
TEST(PreviewBuild, OnlyTheFirstFiftyPagesAreLaidOutWhileTheBuildRuns) {
    BuiltReport B(1800);
    TvekPreview Preview;
    Preview.resize(900, 700);
    Preview.show();
    Preview.SetThumbnailVisible(true);
    B.Report->SetPreview(&Preview);
    int MostLaidOut = 0, MostThumbnails = 0, Calls = 0;
    B.Report->OnProgress = [&](TvekReport*, TvekProgressType, int) {
        if (!Preview.Building()) return;
        ++Calls;
        MostLaidOut = std::max(MostLaidOut, Preview.Workspace()->PageList().Count());
        MostThumbnails = std::max(MostThumbnails, Preview.Thumbnail()->PageList().Count());
    };
    ASSERT_TRUE(B.Report->PrepareReport());
    B.Report->OnProgress = nullptr;
    const int Pages = Preview.PageCount();
    ASSERT_GT(Pages, 55);
    EXPECT_GT(Calls, 50);
    EXPECT_EQ(MostLaidOut, 50);
    EXPECT_EQ(MostThumbnails, 0);
    EXPECT_EQ(Preview.Workspace()->PageList().Count(), Pages);
    EXPECT_EQ(Preview.Thumbnail()->PageList().Count(), Pages);
    B.Report->SetPreview(nullptr);
}

// A program may free its control before the report: the report forgets it and builds on without it.
TEST(PreviewBuild, AFreedControlLeavesTheReportAndLaterBuilds) {
    BuiltReport B(40);
    auto Preview = std::make_unique<TvekPreview>();
    B.Report->SetPreview(Preview.get());
    ASSERT_TRUE(B.Report->PrepareReport());
    ASSERT_GT(Preview->PageCount(), 1);
    Preview.reset();
    EXPECT_EQ(B.Report->Preview(), nullptr);
    ASSERT_TRUE(B.Report->PrepareReport());
    EXPECT_GT(B.Report->PreviewPages()->Count(), 1);
}

// --- the window as a user drives it ------------------------------------------------------------------

// The window over a built report, shown at a fixed size and zoom 1.
struct ShownReport {
    explicit ShownReport(int Rows) : B(Rows) {
        B.Report->PreviewOptions()->Maximized = false;
        B.Report->PreviewOptions()->ZoomMode = zmDefault;
        B.Report->PreviewOptions()->Zoom = 1;
    }
    void Show() {
        B.Report->SetPreview(Form.Preview());
        EXPECT_TRUE(B.Report->PrepareReport());
        Form.Init();
        Form.resize(1000, 760);
        Form.show();
        QApplication::processEvents();
    }
    ~ShownReport() { B.Report->SetPreview(nullptr); }
    TvekPreview* Preview() { return Form.PreviewControl(); }
    // Where the found object is in the page area's viewport.
    QRect FoundOnScreen() {
        TvekPreviewWorkspace* W = Preview()->Workspace();
        const QRect Page =
            W->PageList()
                .GetPageBounds(Preview()->FoundPage(), W->ClientRect().width(), W->Zoom(), false)
                .translated(-W->Offset());
        const QRectF F = Preview()->FoundRect();
        return QRectF(Page.left() + F.left() * W->Zoom(), Page.top() + F.top() * W->Zoom(),
                      F.width() * W->Zoom(), F.height() * W->Zoom())
            .toRect();
    }
    BuiltReport B;
    TvekPreviewForm Form;
};

// Answers the find dialog, once it shows, with Text.
void AnswerFind(const QString& Text) {
    QTimer::singleShot(0, [Text] {
        auto* D = dynamic_cast<TvekSearchDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(D, nullptr);
        D->TextE->setText(Text);
        D->TopCB->setChecked(true);
        D->OkB->click();
    });
}

TEST(PreviewDesktop, CtrlFOpensFindAndTheFoundTextIsMarkedOnThePage) {
    ShownReport S(60);
    S.Show();
    TvekPreview* P = S.Preview();
    auto Boxes = std::make_unique<vekora::TRecordingDialogs>();
    vekora::TRecordingDialogs* Shown = Boxes.get();
    TDialogServiceOverride Override(std::move(Boxes));
    P->setFocus();
    AnswerFind(QStringLiteral("Customer 47"));
    QTest::keyClick(P, Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(P->FoundPage(), 1) << "row 47 is on the second page";
    EXPECT_EQ(P->PageNo(), 2);
    EXPECT_TRUE(Shown->Messages.isEmpty());

    // On screen: the orange frame around the object and the yellow fill in its empty part.
    P->Workspace()->viewport()->repaint();
    const QImage Shot = P->Workspace()->viewport()->grab().toImage();
    const QRect R = S.FoundOnScreen();
    ASSERT_TRUE(Shot.rect().contains(R)) << "the found object is in view";
    const QColor Frame = Shot.pixelColor(R.center().x(), R.top() - 1);
    EXPECT_EQ(Frame, QColor(255, 128, 0)) << Frame.name().toStdString();
    const QColor Fill = Shot.pixelColor(R.right() - 3, R.center().y());
    EXPECT_GT(Fill.red(), 240);
    EXPECT_LT(Fill.blue(), 200) << Fill.name().toStdString();

    // A further search goes on after the marked object; the mark follows.
    const QRectF First = P->FoundRect();
    EXPECT_TRUE(P->FindText(QStringLiteral("Customer 4"), false, false));
    EXPECT_EQ(P->FoundPage(), 1);
    EXPECT_GT(P->FoundRect().top(), First.top());

    // A text that is nowhere: the box says so and nothing stays marked.
    AnswerFind(QStringLiteral("no such words"));
    QTest::keyClick(P, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(Shown->Messages, QStringList{QStringLiteral("Text not found")});
    EXPECT_EQ(P->FoundPage(), -1);

    // Under a real display (xvfb-run with QT_QPA_PLATFORM=xcb) the window's picture can be kept.
    const QString Picture = qEnvironmentVariable("VEKORA_FIND_SCREENSHOT");
    if (!Picture.isEmpty()) {
        P->FindText(QStringLiteral("Customer 47"), true, false);
        QApplication::processEvents();
        ASSERT_TRUE(S.Form.grab().save(Picture, "PNG"));
    }
}

TEST(PreviewDesktop, CtrlFOpensFindFromTheToolbarFieldsToo) {
    ShownReport S(60);
    S.Show();
    TvekPreview* P = S.Preview();
    const struct {
        const char* What;
        QWidget* Field;
    } Cases[] = {{"page field", S.Form.PageE}, {"zoom box", S.Form.ZoomCB->lineEdit()}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        P->FindText(QStringLiteral("Customer 1"), true, false);
        ASSERT_EQ(P->FoundPage(), 0);
        C.Field->setFocus();
        AnswerFind(QStringLiteral("Customer 47"));
        QTest::keyClick(C.Field, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(P->FoundPage(), 1) << "Find ran and found row 47 on the second page";
        // The key is Find's: no letter reached the field.
        EXPECT_FALSE(static_cast<QLineEdit*>(C.Field)->text().contains(u'f', Qt::CaseInsensitive));
    }
}

TEST(PreviewDesktop, FullScreenIsLeftWithF11AndEscapeClosesTheWindowInIt) {
    ShownReport S(5);
    S.Show();
    QTest::keyClick(S.Preview(), Qt::Key_F11);
    ASSERT_TRUE(S.Form.FullScreen());
    // The bars are gone; a note says how to leave.
    EXPECT_TRUE(S.Form.FullScreenNote->isVisible());
    EXPECT_EQ(S.Form.FullScreenNote->text(),
              QStringLiteral("Press F11 or double-click to leave full screen"));
    QTest::keyClick(S.Preview(), Qt::Key_F11);
    EXPECT_FALSE(S.Form.FullScreen());
    EXPECT_TRUE(S.Form.isVisible());
    EXPECT_TRUE(S.Form.ToolBar->isVisible());
    EXPECT_FALSE(S.Form.FullScreenNote->isVisible());
    // Escape is the Close button's key, in full screen as well.
    QTest::keyClick(S.Preview(), Qt::Key_F11);
    ASSERT_TRUE(S.Form.FullScreen());
    QTest::keyClick(S.Preview(), Qt::Key_Escape);
    EXPECT_FALSE(S.Form.isVisible());
}

TEST(PreviewDesktop, TheOutlinePaneOpensWideEnoughForItsItems) {
    ShownReport S(30);
    auto* Master = static_cast<TvekMasterData*>(S.B.Report->FindObject(QStringLiteral("MasterData1")));
    Master->FOutlineText = QStringLiteral("'Order of the customer number ' + IntToStr(<Line>)");
    S.B.Report->PreviewOptions()->OutlineVisible = true;
    S.Show();
    TvekTreeView* Tree = S.Preview()->OutlineTree();
    ASSERT_EQ(Tree->topLevelItemCount(), 30);
    ASSERT_TRUE(Tree->isVisible());
    // No item is cut: the column, as wide as the view, holds the widest.
    EXPECT_GE(Tree->viewport()->width(), static_cast<QAbstractItemView*>(Tree)->sizeHintForColumn(0));
    EXPECT_GE(Tree->columnWidth(0), static_cast<QAbstractItemView*>(Tree)->sizeHintForColumn(0));
    // The pages keep the larger part of the window.
    EXPECT_LE(Tree->width(), S.Form.width() / 2);
}

TEST(PreviewDesktop, EveryToolbarButtonShowsOneHint) {
    ShownReport S(5);
    S.Show();
    // A plain button with a tooltip shows it: the check below can see a tooltip.
    QToolButton Plain;
    Plain.setToolTip(QStringLiteral("plain"));
    Plain.show();
    QHelpEvent Probe(QEvent::ToolTip, QPoint(2, 2), Plain.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&Plain, &Probe);
    ASSERT_TRUE(QToolTip::isVisible());
    ASSERT_EQ(QToolTip::text(), QStringLiteral("plain"));
    int Buttons = 0;
    for (QWidget* W : S.Form.ToolBarControls()) {
        auto* Button = dynamic_cast<TvekToolButton*>(W);
        if (Button == nullptr || Button->isHidden()) continue;
        ++Buttons;
        SCOPED_TRACE(Button->Hint().toStdString());
        QEvent Enter(QEvent::Enter);
        QApplication::sendEvent(Button, &Enter);
        EXPECT_TRUE(S.Form.HintPanel->isVisible());
        EXPECT_EQ(S.Form.HintPanel->text(), Button->Hint());
        QHelpEvent Help(QEvent::ToolTip, QPoint(2, 2), Button->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(Button, &Help);
        EXPECT_NE(QToolTip::text(), Button->Hint());
        QEvent Leave(QEvent::Leave);
        QApplication::sendEvent(Button, &Leave);
    }
    EXPECT_GE(Buttons, 10);
}

TEST(PreviewDesktop, SaveAsOffersTheReportsName) {
    struct Case {
        const char* Name;
        const char* FileName;
        const char* Offered;
    };
    const Case Cases[] = {
        {"Monthly sales", "", "Monthly sales.vkp"},
        {"Q1/Q2 sales", "", "Q1-Q2 sales.vkp"},
        {"", "/data/reports/orders.vk3", "orders.vkp"},
        {"..", "", ""},
        {"", "", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ShownReport S(3);
        S.B.Report->ReportOptions()->Name = QString::fromUtf8(C.Name);
        S.B.Report->SetFileName(QString::fromUtf8(C.FileName));
        S.Show();
        auto Boxes = std::make_unique<vekora::TRecordingDialogs>();
        vekora::TRecordingDialogs* Shown = Boxes.get();
        TDialogServiceOverride Override(std::move(Boxes));
        S.Preview()->SaveToFile();
        EXPECT_EQ(Shown->Offered, QStringList{QString::fromUtf8(C.Offered)});
    }
}

} // namespace preview_build_test
