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
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "tests/support/IniFileScope.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/ShownDesigner.h"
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
    // What a preview or an export meets first: the engine's check of the band layout. The saved
    // template is built apart, as `vekora export` builds it: a build of the report under the designer
    // puts the template's objects back after it, and the designer would keep pointers to the old ones.
    QString BuildErrors() {
        TMemoryStream Stream;
        Report.SaveToStream(&Stream);
        Stream.SetPosition(0);
        TvekReport Saved;
        Saved.LoadFromStream(&Stream);
        Saved.PrepareReport();
        QStringList Errors;
        for (int I = 0; I < Saved.Errors()->Count(); ++I) Errors << Saved.Errors()->Strings(I);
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

namespace {

// A page with a page header and a master-data band holding a text object, and a designer over it.
struct TPasteRig : TShownDesigner {
    TPasteRig() {
        auto* Header = new TvekPageHeader(Page);
        Header->SetName(QStringLiteral("PageHeader1"));
        Header->SetBounds(0, 20, 700, 40);
        AddBand(100, 60);
        AddMemo("Memo1", 20, 4);
        Show();
    }
};

} // namespace

// The pasted object hangs above and left of the pointer until the click: a click on the band's first
// row would put it into the caption strip above the band, printed once on the page.
TEST(DesignerPlacement, APasteClickedIntoABandLandsInThatBand) {
    struct TCase {
        const char* Where;
        const char* Band; // clicked
        double Below;     // the click, this far below the band's top
        bool Moved;       // down to the band's top; else 20 pixels above the click, as it hangs
    };
    const TCase Cases[] = {{"the band's first row", "MasterData1", 4, true},
                           {"lower in the band", "MasterData1", 40, false},
                           {"the page header's first row", "PageHeader1", 4, true}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Where);
        TPasteRig Rig;
        TDesignerWorkspace* W = Rig.Form->Workspace();
        W->GridAlign = false;
        Rig.Form->SelectedObjects()->Clear();
        Rig.Form->SelectedObjects()->Add(Rig.Find("Memo1"));
        W->SelectionChanged();
        Rig.Form->Action(QStringLiteral("CopyB"))->trigger();
        Rig.Form->Action(QStringLiteral("PasteB"))->trigger();
        ASSERT_TRUE(W->SimulatingMove());
        TvekComponent* Pasted = Rig.Find("Memo2");
        ASSERT_NE(Pasted, nullptr);
        const double BandTop = Rig.Find(C.Band)->Top(), Y = BandTop + C.Below;
        const QPoint At(int(300 * W->Scale()), int(Y * W->Scale()));
        QTest::mouseMove(W, At);
        QTest::mouseClick(W, Qt::LeftButton, {}, At);
        EXPECT_FALSE(W->SimulatingMove());
        ASSERT_NE(Pasted->Parent(), nullptr);
        EXPECT_EQ(Pasted->Parent()->Name().toStdString(), C.Band);
        // (A hanging object is a whole pixel off at most: the press and the click are on pixels.)
        EXPECT_NEAR(Pasted->AbsTop(), C.Moved ? BandTop : Y - 20 / W->Scale(), C.Moved ? 1e-6 : 1);
        // The snapshot holds it where the surface shows it.
        Rig.Form->Undo();
        Rig.Form->Redo();
        TvekComponent* Again = Rig.Find("Memo2");
        ASSERT_NE(Again, nullptr);
        EXPECT_EQ(Again->Parent()->Name().toStdString(), C.Band);
    }
}

namespace {

// A master-data band 40 high holding a Country-by-Year cross-tab whose sample reaches far below the
// band, on a page shown in a designer; the Sales dataset feeds the cross-tab and the data tree.
struct TCrossRig {
    TDialogServiceOverride Dialogs{std::make_unique<TRecordingDialogs>()};
    vek_test::TIniFileScope IniFile;
    QTemporaryDir Dir;
    TvekReport Report;
    TvekReportPage* Page;
    TvekMasterData* Band;
    TvekDBCrossView* Cross;
    std::unique_ptr<TvekDesignerForm> Form;

    TCrossRig() {
        Report.SetIniFile(Dir.filePath(QStringLiteral("cross.config")));
        auto* Sales = new TvekUserDataSet(&Report);
        Sales->SetName(QStringLiteral("Sales"));
        Sales->SetUserName(QStringLiteral("Sales"));
        Sales->Fields()->SetText(QStringLiteral("Country\nYear\nAmount\n"));
        Report.DataSets()->Add(Sales);
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Band = new TvekMasterData(Page);
        Band->SetName(QStringLiteral("MasterData1"));
        Band->SetBounds(0, 40, 700, 40);
        Band->SetRowCount(1);
        Cross = new TvekDBCrossView(Band);
        Cross->SetName(QStringLiteral("DBCross1"));
        Cross->SetBounds(0, 0, 200, 40);
        Cross->SetDataSet(Sales);
        Cross->RowFields()->SetText(QStringLiteral("Country\n"));
        Cross->ColumnFields()->SetText(QStringLiteral("Year\n"));
        Cross->CellFields()->SetText(QStringLiteral("Amount\n"));
        Cross->SetRowLevels(1);
        Cross->SetColumnLevels(1);
        Cross->SetCellLevels(1);
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->SetPage(Page);
        Form->resize(1100, 800);
        Form->show();
        // Drawn once, the cross-tab takes the size of its sample.
        Form->grab();
    }
    ~TCrossRig() { Form->SetModified(false); }
    TDesignerWorkspace* W() const { return Form->Workspace(); }
    QPointF Pixel(double X, double Y) const { return QPointF(X * W()->Scale(), Y * W()->Scale()); }
    // A text object 20 x 10 made by the text tool with a click at the page position (X, Y).
    TvekComponent* Insert(double X, double Y) {
        W()->SetInsertion(TvekMemoView::StaticClass(), 20, 10, 0);
        W()->GridAlign = false;
        const QPointF P = Pixel(X, Y);
        W()->MouseMove({}, P.x(), P.y());
        W()->MouseDown(mbLeft, {}, P.x(), P.y());
        W()->MouseUp(mbLeft, {}, P.x(), P.y());
        return Selected();
    }
    // The field Amount dragged from the data tree and dropped at the page position (X, Y).
    TvekComponent* Drop(double X, double Y) {
        TvekDataTreeForm* D = Form->DataTree();
        D->InsFieldCB->setChecked(true);
        D->InsCaptionCB->setChecked(false);
        D->ShowTab(0);
        for (QTreeWidgetItemIterator It(D->DataTree); *It != nullptr; ++It)
            if ((*It)->text(0) == u"Amount") D->DataTree->setCurrentItem(*It);
        W()->GridAlign = false;
        W()->DataDragOver(Pixel(X, Y));
        W()->DataDragDrop(Pixel(X, Y));
        return Selected();
    }
    TvekComponent* Selected() const {
        return Form->SelectedObjects()->Count() == 1
                   ? static_cast<TvekComponent*>(Form->SelectedObjects()->Items(0))
                   : nullptr;
    }
};

} // namespace

// What a cross-tab's memo takes is nested in it; what it refuses is the band's, as anything else drawn
// there, and not an object the surface no longer lists, lying on the page over the table.
TEST(DesignerPlacement, AnObjectOverACrossTabGoesIntoACellOrIntoTheBand) {
    for (const bool Dropped : {false, true}) {
        SCOPED_TRACE(Dropped ? "a field dropped" : "a text object drawn");
        TCrossRig Rig;
        ASSERT_GT(Rig.Cross->AbsTop() + Rig.Cross->Height(), Rig.Band->Top() + Rig.Band->Height() + 40);
        const auto Make = [&](double X, double Y) { return Dropped ? Rig.Drop(X, Y) : Rig.Insert(X, Y); };
        TvekComponent* Cell = Rig.Cross->CellMemos(0);
        TvekComponent* Nested = Make(Cell->AbsLeft() + 2, Cell->AbsTop() + 2);
        ASSERT_NE(Nested, nullptr);
        EXPECT_EQ(Nested->Parent(), Cell);
        EXPECT_EQ(Nested->Name(), QStringLiteral("DBCross1Object1"));

        // In the frame's margin below the band's end: no memo there.
        const double Y = Rig.Cross->AbsTop() + Rig.Cross->Height() - (Dropped ? 30 : 16);
        TvekComponent* Loose = Make(Rig.Cross->AbsLeft() + 4, Y);
        ASSERT_NE(Loose, nullptr);
        EXPECT_EQ(Loose->Parent(), Rig.Band);
        EXPECT_GE(Rig.Form->Objects()->IndexOf(Loose), 0);
        EXPECT_NEAR(Loose->AbsTop(), Y, 1e-6);
        EXPECT_GE(Rig.Band->Height(), Loose->Top() + Loose->Height());
    }
}
