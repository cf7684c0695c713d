// Where the designer puts what the author adds: a header or footer from the band menu, objects pasted
// with a click, objects drawn or dropped over a cross-tab.

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMXControls.h"
#include "core/report/vekReport.h"
#include "designer/vekDataTree.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnWorkspace1.h"
#include "objects/vekCross.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

using namespace vekora;

namespace {

// A page built from a layout text, top down, one letter a band: T report title, H header, M master
// data, D detail data, G group header, g group footer, F footer, P page footer; each band 30 high,
// each data band printing one row; a designer over it.
struct TBandsRig {
    TvekReport Report;
    TvekReportPage* Page;
    std::unique_ptr<TvekDesignerForm> Form;

    TBandsRig(const char* Layout, bool FreePlacement) {
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        std::map<char, int> Counts;
        double Top = 20;
        for (const char* L = Layout; *L != 0; ++L) {
            TvekBand* B = nullptr;
            QString Kind;
            switch (*L) {
            case 'T': B = new TvekReportTitle(Page), Kind = QStringLiteral("ReportTitle"); break;
            case 'H': B = new TvekHeader(Page), Kind = QStringLiteral("Header"); break;
            case 'M': B = new TvekMasterData(Page), Kind = QStringLiteral("MasterData"); break;
            case 'D': B = new TvekDetailData(Page), Kind = QStringLiteral("DetailData"); break;
            case 'G': B = new TvekGroupHeader(Page), Kind = QStringLiteral("GroupHeader"); break;
            case 'g': B = new TvekGroupFooter(Page), Kind = QStringLiteral("GroupFooter"); break;
            case 'F': B = new TvekFooter(Page), Kind = QStringLiteral("Footer"); break;
            case 'P': B = new TvekPageFooter(Page), Kind = QStringLiteral("PageFooter"); break;
            default: ADD_FAILURE() << "layout letter " << *L; continue;
            }
            B->SetName(Kind + QString::number(++Counts[*L]));
            B->SetBounds(0, Top, 700, 30);
            if (auto* Data = dynamic_cast<TvekDataBand*>(B)) Data->SetRowCount(1);
            if (auto* Group = dynamic_cast<TvekGroupHeader*>(B)) Group->FCondition = QStringLiteral("1");
            Top += 60;
        }
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->Workspace()->FreeBandsPlacement = FreePlacement;
        Form->SetPage(Page);
    }
    ~TBandsRig() { Form->SetModified(false); }

    std::vector<TvekBand*> BandsTopDown() const {
        std::vector<TvekBand*> Bands;
        for (TvekComponent* C : Page->Objects())
            if (auto* B = dynamic_cast<TvekBand*>(C)) Bands.push_back(B);
        std::stable_sort(Bands.begin(), Bands.end(),
                         [](const TvekBand* A, const TvekBand* B) { return A->Top() < B->Top(); });
        return Bands;
    }
    QString Order() const {
        QStringList Names;
        for (TvekBand* B : BandsTopDown()) Names << B->Name();
        return Names.join(u' ');
    }
    // What a preview or an export meets first: the engine's check of the band layout.
    QString BuildErrors() {
        Report.PrepareReport();
        QStringList Errors;
        for (int I = 0; I < Report.Errors()->Count(); ++I) Errors << Report.Errors()->Strings(I);
        return Errors.join(u'|');
    }
};

} // namespace

TEST(DesignerPlacement, AHeaderOrFooterFromTheBandMenuConnectsToADataBand) {
    struct TCase {
        const char* Layout;
        const char* Menu;
        const char* Order;
    };
    const TCase Cases[] = {
        {"TMP", "HeaderMI", "ReportTitle1 Header1 MasterData1 PageFooter1"},
        {"TMP", "FooterMI", "ReportTitle1 MasterData1 Footer1 PageFooter1"},
        // Above the data band's group headers, below its group footers.
        {"GMg", "HeaderMI", "Header1 GroupHeader1 MasterData1 GroupFooter1"},
        {"GMgP", "FooterMI", "GroupHeader1 MasterData1 GroupFooter1 Footer1 PageFooter1"},
        // The first data band from the top without a header, the first from the bottom without a footer.
        {"MD", "HeaderMI", "Header1 MasterData1 DetailData1"},
        {"HMD", "HeaderMI", "Header1 MasterData1 Header2 DetailData1"},
        {"MDF", "FooterMI", "MasterData1 Footer2 DetailData1 Footer1"},
    };
    for (const bool Free : {false, true})
        for (const TCase& C : Cases) {
            SCOPED_TRACE(std::string(C.Layout) + " " + C.Menu + (Free ? " free" : " stacked"));
            TBandsRig Rig(C.Layout, Free);
            Rig.Form->Action(QLatin1String(C.Menu))->trigger();
            EXPECT_EQ(Rig.Order().toStdString(), C.Order);
            // Bands that made room still do not overlap.
            const std::vector<TvekBand*> Bands = Rig.BandsTopDown();
            for (size_t I = 1; I < Bands.size(); ++I)
                EXPECT_GE(Bands[I]->Top(), Bands[I - 1]->Top() + Bands[I - 1]->Height())
                    << Bands[I]->Name().toStdString();
            EXPECT_EQ(Rig.BuildErrors().toStdString(), "");
        }
}
