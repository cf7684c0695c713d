// The preview over real builds: a report built into a preview control, a rebuild that refuses page
// commands while it runs, and the window's picture for the documentation.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "engine/vekEngineServices.h"
#include "engine/vekPreview.h"
#include "engine/vekPreviewForm.h"
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <gtest/gtest.h>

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

} // namespace preview_build_test
