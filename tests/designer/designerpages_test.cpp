// The designer window's page tabs, units, zoom, status texts and undo history.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "engine/vekPictureCache.h"
#include "rtl/Dialogs.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "tests/support/Pictures.h"
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTabBar>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Answers every message with Answer and keeps the texts; file dialogs are cancelled.
class TAnswers : public TDialogService {
public:
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        Questions << Msg;
        return Answer;
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(TFileDialogParams&) override { return false; }
    bool SaveFileDialog(TFileDialogParams&) override { return false; }
    bool PrintDialog(TPrintDialogParams&) override { return false; }
    TModalResult Answer = mrNo;
    QStringList Questions;
};

struct TDialogsAnswer {
    TAnswers* Service;
    std::unique_ptr<TDialogService> Saved;
    TDialogsAnswer() {
        auto S = std::make_unique<TAnswers>();
        Service = S.get();
        Saved = SetDialogService(std::move(S));
    }
    ~TDialogsAnswer() { SetDialogService(std::move(Saved)); }
    TAnswers* operator->() { return Service; }
};

QStringList TabCaptions(TvekDesignerForm& Form) {
    QStringList Captions;
    for (int I = 0; I < Form.Tabs()->count(); ++I) Captions << Form.Tabs()->tabText(I);
    return Captions;
}

// A report with a data page and two report pages, opened in a designer (not shown).
struct TThreePages {
    TvekReport Report;
    std::unique_ptr<TvekDesignerForm> Form;
    TThreePages() {
        new TvekDataPage(&Report);
        Report.Pages(0)->SetName(QStringLiteral("Data"));
        for (const char* Name : {"Page1", "Page2"})
            (new TvekReportPage(&Report))->SetName(QLatin1String(Name));
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
    }
};

} // namespace

TEST(DesignerPages, TabsFollowThePagesAndSwitchThem) {
    TThreePages Rig;
    TvekDesignerForm& Form = *Rig.Form;
    EXPECT_EQ(TabCaptions(Form), (QStringList{"Code", "Data", "Page1", "Page2"}));
    // The first page that is not a data page is shown.
    EXPECT_EQ(Form.Page(), Rig.Report.Pages(1));
    EXPECT_EQ(Form.Tabs()->currentIndex(), 2);
    Form.Tabs()->setCurrentIndex(3);
    EXPECT_EQ(Form.Page(), Rig.Report.Pages(2));
    EXPECT_EQ(Form.GetPageIndex(), 2);
    Form.Tabs()->setCurrentIndex(0);
    EXPECT_EQ(Form.Page(), nullptr);
    Form.Tabs()->setCurrentIndex(1);
    EXPECT_EQ(Form.Page(), Rig.Report.Pages(0));
    EXPECT_EQ(Form.Units(), duPixels); // a data page measures in pixels

    // A page without a name is captioned by its number; an index past the pages shows the first.
    Rig.Report.Pages(2)->SetName(QString());
    Form.ReloadPages(7);
    EXPECT_EQ(TabCaptions(Form), (QStringList{"Code", "Data", "Page1", "Page3"}));
    EXPECT_EQ(Form.Page(), Rig.Report.Pages(0));
    Form.ReloadPages(-1);
    EXPECT_EQ(Form.Page(), nullptr);
    EXPECT_EQ(Form.Tabs()->currentIndex(), 0);
}

TEST(DesignerPages, OnlyADataPageIsShownRatherThanNothing) {
    TvekReport Report;
    new TvekDataPage(&Report);
    TvekDesignerForm Form(nullptr, &Report);
    Form.FormShow(&Form);
    // With no report page the data page shows rather than a page that may be gone.
    ASSERT_EQ(Report.PagesCount(), 1);
    Form.ReloadPages(-2);
    EXPECT_EQ(Form.Page(), Report.Pages(0));
    EXPECT_EQ(TabCaptions(Form), (QStringList{"Code", "Data"}));
}

TEST(DesignerPages, AnEmptyReportGetsADataPageAndPage1) {
    TvekReport Report;
    TvekDesignerForm Form(nullptr, &Report);
    Form.FormShow(&Form);
    EXPECT_EQ(TabCaptions(Form), (QStringList{"Code", "Data", "Page1"}));
    EXPECT_EQ(Form.Page(), Report.Pages(1));
}

TEST(DesignerUnits, MillimetresInEachUnitAndDefaultSizes) {
    TThreePages Rig;
    TvekDesignerForm& Form = *Rig.Form;
    struct Case {
        TvekDesignerUnits Units;
        double X, Y, Width, Height;
    };
    const Case Cases[] = {
        {duCM, 2.54, 2.54, 2.5 * 37.7953, 0.5 * 37.7953},
        {duInches, 1, 1, 96, 19.2},
        {duPixels, 96, 96, 80, 16},
        {duChars, 10, 6, 96, 17},
    };
    for (const Case& C : Cases) {
        Form.SetUnits(C.Units);
        EXPECT_NEAR(Form.mmToUnits(25.4, true), C.X, 1e-9) << int(C.Units);
        EXPECT_NEAR(Form.mmToUnits(25.4, false), C.Y, 1e-9) << int(C.Units);
        EXPECT_NEAR(Form.UnitsTomm(Form.mmToUnits(25.4, true), true),
                    C.Units == duChars ? 96 / 3.77953 : 25.4, 1e-9);
        EXPECT_NEAR(Form.GetDefaultObjectSize().x(), C.Width, 1e-9);
        EXPECT_NEAR(Form.GetDefaultObjectSize().y(), C.Height, 1e-9);
    }
    Form.SetUnits(duChars);
    // Characters snap the surface's grid to the character cell.
    EXPECT_DOUBLE_EQ(Form.Workspace()->GridX, 9.6);
    EXPECT_DOUBLE_EQ(Form.Workspace()->GridY, 17);
    Form.SetUnits(duCM);
    EXPECT_NEAR(Form.Workspace()->GridX, 3.77953, 1e-9);
}

TEST(DesignerUnits, ScaleIsClampedAndShownInTheZoomBox) {
    TThreePages Rig;
    TvekDesignerForm& Form = *Rig.Form;
    // Only nothing and too much are corrected; the zoom list's own 25 % is a quarter of the size.
    const std::pair<double, const char*> Cases[] = {{0, "100%"},   {35, "2000%"}, {-1, "100%"},
                                                    {0.25, "25%"}, {0.1, "10%"},  {1e-9, "1%"},
                                                    {1.5, "150%"}, {NAN, "100%"}};
    for (const auto& [Value, Shown] : Cases) {
        Form.SetScale(Value);
        EXPECT_EQ(Form.ScaleCB()->currentText(), QLatin1String(Shown)) << Value;
        EXPECT_GE(Form.Scale(), 0.01);
        EXPECT_LE(Form.Scale(), 20);
    }
}

TEST(DesignerUnits, StatusTextsShowPositionSizeAndScaling) {
    TThreePages Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.NotifyPosition(TvekRect{0, 0, 1.5, 0.8}, true);
    EXPECT_EQ(Form.StatusText(2), "%150.00; %80.00");
    Form.SetUnits(duPixels);
    // The page alone selected: its position, no size.
    Form.NotifyPosition(TvekRect{10, 20, 30, 40}, false);
    EXPECT_EQ(Form.StatusText(0), "10.00; 20.00");
    EXPECT_TRUE(Form.StatusText(1).isEmpty());
    EXPECT_TRUE(Form.StatusText(2).isEmpty());
    TvekComponent* Band = Form.InsertBand(6);
    ASSERT_NE(Band, nullptr);
    Form.NotifyPosition(TvekRect{10, 20, 30, 40}, false);
    EXPECT_EQ(Form.StatusText(0), "10.00; 20.00");
    EXPECT_EQ(Form.StatusText(1), "30.00; 40.00");
    EXPECT_TRUE(Form.StatusText(2).isEmpty());
    EXPECT_DOUBLE_EQ(Form.TopRuler()->RulePosition(), 10);
    EXPECT_DOUBLE_EQ(Form.LeftRuler()->RulePosition(), 20);
    // Characters are whole cells, cut towards zero.
    Form.SetUnits(duChars);
    Form.NotifyPosition(TvekRect{100, 40, 95, 33}, false);
    EXPECT_EQ(Form.StatusText(0), "10.00; 2.00");
    EXPECT_EQ(Form.StatusText(1), "9.00; 1.00");
    // The user's decimal separator, not always a point.
    const QChar Separator = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = u',';
    Form.SetUnits(duPixels);
    Form.NotifyPosition(TvekRect{10.5, 20, 30.25, 40}, false);
    Form.NotifyPosition(TvekRect{0, 0, 1.5, 0.8}, true);
    const QString Scaled = Form.StatusText(2);
    Form.NotifyPosition(TvekRect{10.5, 20, 30.25, 40}, false);
    FormatSettings.DecimalSeparator = Separator;
    EXPECT_EQ(Form.StatusText(0), "10,50; 20,00");
    EXPECT_EQ(Form.StatusText(1), "30,25; 40,00");
    EXPECT_EQ(Scaled, "%150,00; %80,00");
}

TEST(DesignerUndo, OneSnapshotPerChangeUndoAndRedo) {
    TThreePages Rig;
    TvekDesignerForm& Form = *Rig.Form;
    TvekUndoBuffer& Undo = *Form.UndoBuffer();
    EXPECT_EQ(Undo.UndoCount(), 1);
    EXPECT_FALSE(Form.Undo()); // nothing before the loaded state
    EXPECT_FALSE(Form.Redo());
    EXPECT_FALSE(Form.Action("UndoMI")->isEnabled());

    Form.Tabs()->setCurrentIndex(3);
    Rig.Report.Pages(2)->SetName(QStringLiteral("Renamed"));
    Form.SetModified(true);
    EXPECT_EQ(Undo.UndoCount(), 2);
    EXPECT_TRUE(Form.Action("UndoMI")->isEnabled());

    ASSERT_TRUE(Form.Undo());
    EXPECT_EQ(Undo.UndoCount(), 1);
    EXPECT_EQ(Undo.RedoCount(), 1);
    EXPECT_EQ(Rig.Report.Pages(2)->Name(), "Page2");
    EXPECT_EQ(TabCaptions(Form), (QStringList{"Code", "Data", "Page1", "Page2"}));
    EXPECT_EQ(Form.Page(), Rig.Report.Pages(2)); // the same page is shown again
    EXPECT_TRUE(Form.Action("RedoMI")->isEnabled());

    ASSERT_TRUE(Form.Redo());
    EXPECT_EQ(Undo.UndoCount(), 2);
    EXPECT_EQ(Undo.RedoCount(), 0);
    EXPECT_EQ(Rig.Report.Pages(2)->Name(), "Renamed");

    ASSERT_TRUE(Form.Undo());
    Form.SetModified(true); // a new change forgets what could be redone
    EXPECT_EQ(Undo.RedoCount(), 0);
    EXPECT_EQ(Undo.UndoCount(), 2);
}

// Snapshots carry a picture's number in the cache, not its bitmap; a load takes the bitmap the cache
// holds under that number now, and a snapshot that is not there raises without touching the report.
TEST(DesignerUndo, APictureComesBackFromTheCacheAndAMissingSnapshotRaises) {
    TvekReport Report;
    auto* Page = new TvekReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    const auto Image = [](QRgb Color) {
        QImage I(3, 2, QImage::Format_ARGB32);
        I.fill(Color);
        return I;
    };
    auto* Cached = new TvekPictureView(Page);
    Cached->SetName(QStringLiteral("Cached"));
    Cached->Picture()->SetImage(Image(0xFF2040C0u));
    auto* Loose = new TvekPictureView(Page); // ImageIndex 0: no entry of the cache
    Loose->SetName(QStringLiteral("Loose"));
    Loose->Picture()->SetImage(Image(0xFF00FF00u));
    TvekPictureCache Cache;
    Cached->FImageIndex = Cache.AddPicture(Cached->Picture());
    ASSERT_EQ(Cached->FImageIndex, 1);
    TvekUndoBuffer Buffer;
    Buffer.SetPictureCache(&Cache);

    Buffer.AddUndo(&Report);
    for (TvekPictureView* P : {Cached, Loose}) {
        EXPECT_TRUE(P->FIsPictureStored) << "a template saved now writes the bitmap";
        EXPECT_FALSE(P->FIsImageIndexStored);
    }
    Cached->SetLeft(77);
    EXPECT_THROW(Buffer.GetUndo(&Report), EListError);
    EXPECT_THROW(Buffer.GetRedo(&Report), EListError);
    EXPECT_EQ(Buffer.UndoCount(), 1);
    EXPECT_EQ(Report.FindObject(QStringLiteral("Cached")), Cached);
    EXPECT_DOUBLE_EQ(Cached->Left(), 77);

    Buffer.AddUndo(&Report);
    Cache.Clear();
    const QImage Red = Image(0xFFE01010u);
    TBitmap RedBitmap(Red);
    ASSERT_EQ(Cache.AddPicture(&RedBitmap), 1);
    Buffer.GetUndo(&Report);
    EXPECT_EQ(Buffer.UndoCount(), 1);
    auto* Back = dynamic_cast<TvekPictureView*>(Report.FindObject(QStringLiteral("Cached")));
    ASSERT_NE(Back, nullptr);
    EXPECT_DOUBLE_EQ(Back->Left(), 0);
    EXPECT_EQ(Back->Picture()->Image().convertToFormat(QImage::Format_ARGB32), Red);
    auto* LooseBack = dynamic_cast<TvekPictureView*>(Report.FindObject(QStringLiteral("Loose")));
    ASSERT_NE(LooseBack, nullptr);
    EXPECT_TRUE(LooseBack->Picture()->IsEmpty());
}

TEST(DesignerScript, TheScriptPageEditsTheReportsScriptAndIsSavedWithIt) {
    TDialogsAnswer Dialogs;
    QTemporaryDir Dir;
    TThreePages Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.Tabs()->setCurrentIndex(0);
    EXPECT_EQ(Form.Page(), nullptr);
    EXPECT_TRUE(Form.CodeWindow()->isVisibleTo(&Form));
    EXPECT_EQ(Form.GetCode(), Form.CodeWindow()->Lines());
    Form.CodeWindow()->setFocus();
    QTest::keyClicks(Form.CodeWindow(), "begin end.");
    EXPECT_TRUE(Rig.Report.ScriptText()->Text().startsWith("begin end.begin"));
    EXPECT_TRUE(Form.Modified());

    const QString Name = Dir.filePath("script.vk3");
    Rig.Report.SetFileName(Name);
    ASSERT_TRUE(Form.SaveFile(false, false));
    TvekReport Loaded;
    ASSERT_TRUE(Loaded.LoadFromFile(Name));
    EXPECT_TRUE(Loaded.ScriptText()->Text().startsWith("begin end.begin"));
    TvekDesignerForm Again(nullptr, &Loaded);
    Again.FormShow(&Again);
    EXPECT_TRUE(Again.CodeWindow()->Lines()->Text().startsWith("begin end.begin"));
}

TEST(DesignerScript, FindAndReplaceOnAPageAndInTheScript) {
    TDialogsAnswer Dialogs;
    TThreePages Rig;
    TvekDesignerForm& Form = *Rig.Form;
    auto* Page = Rig.Report.Pages(1);
    auto* A = new TvekMemoView(Page);
    A->SetParent(Page);
    A->SetName(QStringLiteral("A"));
    A->SetText(QStringLiteral("total one"));
    auto* B = new TvekMemoView(Page);
    B->SetParent(Page);
    B->SetName(QStringLiteral("B"));
    B->SetText(QStringLiteral("Total two"));
    Form.ReloadPages(1);
    const int Snapshots = Form.UndoBuffer()->UndoCount();
    // Replace with All changes every later text object, one snapshot each, without asking again.
    Dialogs->Answer = mrAll;
    Form.SetSearch("total", "sum", false, true);
    EXPECT_TRUE(Form.FindText());
    EXPECT_EQ(A->Text().trimmed(), "sum one");
    EXPECT_EQ(B->Text().trimmed(), "sum two");
    EXPECT_EQ(Form.UndoBuffer()->UndoCount(), Snapshots + 2);
    EXPECT_EQ(Dialogs->Questions.size(), 1);
    // Nothing found says so and changes nothing.
    Form.SetSearch("absent", QString(), true, false);
    EXPECT_FALSE(Form.FindText());
    EXPECT_EQ(Dialogs->Questions.last(), "Text 'absent' not found");
    // Without match case the texts are compared in capitals, where the sharp s is two letters; with it,
    // only as written.
    B->SetText(QStringLiteral("STRASSE"));
    Form.SetSearch(QStringLiteral("stra\u00dfe"), QString(), false, false);
    EXPECT_TRUE(Form.FindText());
    EXPECT_EQ(Form.SelectedObjects()->Items(0), B);
    Form.SetSearch(QStringLiteral("stra\u00dfe"), QString(), true, false);
    EXPECT_FALSE(Form.FindText());
    // On the script page the editor finds from its caret.
    Form.SetPage(nullptr);
    Form.CodeWindow()->Lines()->SetText(QStringLiteral("a := 1;\nb := a;"));
    Form.SetSearch("a", QString(), false, false);
    EXPECT_TRUE(Form.FindText());
    EXPECT_EQ(Form.CodeWindow()->GetSelText(), "a");
}

// A hit is selected alone, though it belongs to a group; a replace declined leaves it as it was, and the
// next step goes on with the next text object.
TEST(DesignerScript, AFoundObjectIsSelectedAloneAndNoGoesOnToTheNextOne) {
    TDialogsAnswer Dialogs;
    TThreePages Rig;
    TvekDesignerForm& Form = *Rig.Form;
    auto* Page = Rig.Report.Pages(1);
    const auto Memo = [Page](const char* Name, const char* Text, int Group) {
        auto* M = new TvekMemoView(Page);
        M->SetName(QLatin1String(Name));
        M->SetText(QLatin1String(Text));
        M->SetGroupIndex(Group);
        return M;
    };
    auto* A = Memo("A", "total one", 1);
    Memo("B", "two", 1);
    auto* C = Memo("C", "total three", 0);
    Form.ReloadPages(1);
    Dialogs->Answer = mrNo;
    Form.SetSearch("total", "sum", false, true);
    ASSERT_TRUE(Form.FindText());
    ASSERT_EQ(Form.SelectedObjects()->Count(), 1);
    EXPECT_EQ(Form.SelectedObjects()->Items(0), A);
    EXPECT_EQ(A->Text().trimmed(), "total one");
    ASSERT_TRUE(Form.FindText());
    ASSERT_EQ(Form.SelectedObjects()->Count(), 1);
    EXPECT_EQ(Form.SelectedObjects()->Items(0), C);
    EXPECT_EQ(C->Text().trimmed(), "total three");
    EXPECT_FALSE(Form.Modified());
}

TEST(DesignerBands, InsertedBandsGetUniqueNamesSizesAndOneSnapshotEach) {
    TThreePages Rig;
    TvekDesignerForm& Form = *Rig.Form;
    const int Snapshots = Form.UndoBuffer()->UndoCount();
    Form.Action("MasterDataMI")->trigger();
    Form.Action("MasterDataMI")->trigger();
    auto* Page = Rig.Report.Pages(1);
    ASSERT_EQ(Page->Objects().size(), 2u);
    TvekComponent* First = Page->Objects()[0];
    TvekComponent* Second = Page->Objects()[1];
    EXPECT_TRUE(First->IsKind(okBand));
    EXPECT_NE(First->Name(), Second->Name());
    EXPECT_FALSE(First->Name().isEmpty());
    EXPECT_EQ(Form.UndoBuffer()->UndoCount(), Snapshots + 2);
    EXPECT_EQ(Form.SelectedObjects()->Count(), 1);
    EXPECT_NEAR(First->Height(), 6 * 3.77953, 1e-9);

    // In characters a band is one character high; a vertical one stands at the left.
    Form.SetUnits(duChars);
    TvekComponent* Chars = Form.InsertBand(6);
    EXPECT_DOUBLE_EQ(Chars->Height(), 17);
    TvekComponent* Vertical = Form.InsertBand(104);
    EXPECT_TRUE(dynamic_cast<TvekBand*>(Vertical)->Vertical());
    EXPECT_DOUBLE_EQ(Vertical->Width(), 17);

    // Free placement puts a band below the last one, on the grid.
    TvekReport Report;
    auto* P = new TvekReportPage(&Report);
    TvekDesignerForm Free(nullptr, &Report);
    Free.FormShow(&Free);
    Free.SetUnits(duCM);
    Free.Workspace()->FreeBandsPlacement = true;
    Free.Workspace()->SetBandHeader(16);
    Free.Workspace()->GridY = 3.77953;
    TvekComponent* Band = Free.InsertBand(6);
    Band->SetTop(0);
    Band->SetHeight(100);
    TvekComponent* Next = Free.InsertBand(6);
    EXPECT_NEAR(Next->Top(), std::nearbyint(std::nearbyint(120 / 3.77953) * 3.77953 * 1e8) / 1e8, 1e-9);
    // Without a page nothing is inserted.
    Free.SetPage(nullptr);
    EXPECT_EQ(Free.InsertBand(6), nullptr);
    EXPECT_EQ(P->Objects().size(), 2u);
}

TEST(DesignerFiles, AnUnreadableTemplateLeavesTheOpenReportAndAGoodOneReplacesIt) {
    TDialogsAnswer Dialogs;
    QTemporaryDir Dir;
    TThreePages Rig;
    TvekDesignerForm& Form = *Rig.Form;
    // A file that cannot be read changes nothing.
    EXPECT_FALSE(Form.LoadFile(Dir.filePath("missing.vk3")));
    EXPECT_EQ(TabCaptions(Form), (QStringList{"Code", "Data", "Page1", "Page2"}));
    EXPECT_EQ(Rig.Report.PagesCount(), 3);

    // A good file, saved from another report, replaces it; the undo history starts again.
    TvekReport Other;
    new TvekDataPage(&Other);
    (new TvekReportPage(&Other))->SetName(QStringLiteral("Only"));
    const QString Good = Dir.filePath("good.vk3");
    Other.SaveToFile(Good);
    Form.SetModified(true);
    Dialogs->Answer = mrCancel; // the save question cancelled: nothing is loaded
    EXPECT_FALSE(Form.LoadFile(Good));
    EXPECT_EQ(Rig.Report.PagesCount(), 3);
    Dialogs->Answer = mrNo;
    ASSERT_TRUE(Form.LoadFile(Good));
    EXPECT_EQ(TabCaptions(Form), (QStringList{"Code", "Data", "Only"}));
    EXPECT_EQ(Rig.Report.FileName(), Good);
    EXPECT_EQ(Form.UndoBuffer()->UndoCount(), 1);
}

// What a person reads in the status bar while the mouse crosses the page: centimetres with the
// user's decimal separator.
TEST(DesignerUnitsDisplay, TheStatusBarShowsPlacesWithTheUsersDecimalSeparator) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    const QChar Separator = FormatSettings.DecimalSeparator;
    FormatSettings.DecimalSeparator = u',';
    const auto Restore = qScopeGuard([Separator] { FormatSettings.DecimalSeparator = Separator; });
    TThreePages Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    ASSERT_NE(Form.InsertBand(6), nullptr);
    QWidget* W = Form.Workspace();
    QTest::mouseMove(W, QPoint(137, 211));
    QTest::qWait(200);
    const QString Place = Form.StatusText(0), Size = Form.StatusText(1);
    EXPECT_TRUE(Place.contains(u',')) << Place.toStdString();
    EXPECT_FALSE(Place.contains(u'.')) << Place.toStdString();
    EXPECT_TRUE(Size.contains(u',')) << Size.toStdString();
    auto* Label = Form.findChild<QLabel*>(QStringLiteral("Coord1"));
    ASSERT_NE(Label, nullptr);
    EXPECT_TRUE(Label->isVisible());
    EXPECT_EQ(Label->text(), Place);
    EXPECT_TRUE(vek_test::SavePicture(Form.screen()->grabWindow(0).toImage(), "designer-status-comma.png"));
    Form.hide();
}
