// The designer's object clipboard and its Cut, Copy and Paste commands.

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "rtl/List.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "tests/support/Pictures.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabBar>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

const QString ClipHeader = QStringLiteral("#VK3 clipboard#\n\r");

// A report with a data page, a report page (a page header, and a master-data band holding two text
// objects) and a dialog page, open in a designer that is not shown.
struct TClipRig {
    TvekReport Report;
    TvekReportPage* Page;
    TvekMasterData* Band;
    TvekDialogPage* Dialog;
    std::unique_ptr<TvekDesignerForm> Form;

    TClipRig() {
        (new TvekDataPage(&Report))->SetName(QStringLiteral("Data"));
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        auto* Header = new TvekPageHeader(Page);
        Header->SetName(QStringLiteral("PageHeader1"));
        Header->SetBounds(0, 20, 700, 30);
        Band = new TvekMasterData(Page);
        Band->SetName(QStringLiteral("MasterData1"));
        Band->SetBounds(0, 100, 700, 60);
        Memo(QStringLiteral("Memo1"), 20, 4, QStringLiteral("First"));
        Memo(QStringLiteral("Memo2"), 200, 10, QStringLiteral("Second"));
        Dialog = new TvekDialogPage(&Report);
        Dialog->SetName(QStringLiteral("Dialog1"));
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->SetPage(Page);
    }
    TvekMemoView* Memo(const QString& Name, double Left, double Top, const QString& Text) {
        auto* M = new TvekMemoView(Band);
        M->SetName(Name);
        M->SetBounds(Left, Top, 100, 20);
        M->SetText(Text);
        return M;
    }
    TvekComponent* Find(const char* Name) const { return Report.FindObject(QLatin1String(Name)); }
    void Select(std::initializer_list<const char*> Names) {
        Form->SelectedObjects()->Clear();
        for (const char* Name : Names) Form->SelectedObjects()->Add(Find(Name));
        // As a click does: the window's buttons follow the selection.
        Form->Workspace()->SelectionChanged();
    }
    QStringList Selection() const {
        QStringList Names;
        for (int I = 0; I < Form->SelectedObjects()->Count(); ++I)
            Names << static_cast<TvekComponent*>(Form->SelectedObjects()->Items(I))->Name();
        return Names;
    }
    void Run(const char* ActionName) { Form->Action(QLatin1String(ActionName))->trigger(); }
    // Pasted objects follow the mouse until a click places them; the click's press is swallowed.
    void Paste(const char* ActionName = "PasteB") {
        Run(ActionName);
        if (Form->Workspace()->SimulatingMove()) Click(0, 0);
    }
    void Click(double X, double Y) {
        TDesignerWorkspace* W = Form->Workspace();
        W->MouseDown(mbLeft, {}, X, Y);
        W->MouseUp(mbLeft, {}, X, Y);
    }
    QByteArray Saved() {
        TMemoryStream Stream;
        Report.SaveToStream(&Stream);
        return Stream.Bytes();
    }
    int Undos() const { return Form->UndoBuffer()->UndoCount(); }
};

void SetClipText(const QString& Text) {
    QGuiApplication::clipboard()->setText(Text);
}

QString ClipText() {
    return QGuiApplication::clipboard()->text();
}

QImage Pixels(const QImage& Image) {
    return Image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(DesignerClipboard, CopyWritesTheHeaderAndOneElementPerObjectRelativeToTheSelection) {
    TClipRig Rig;
    Rig.Select({"Memo1", "Memo2"});
    Rig.Run("CopyB");
    const QString Text = ClipText();
    ASSERT_TRUE(Text.startsWith(ClipHeader + QStringLiteral("<TvekMemoView Name=\"Memo1\"")))
        << qPrintable(Text);
    // Two elements, directly one after the other, nothing after the last.
    EXPECT_EQ(Text.count(QStringLiteral("/><TvekMemoView Name=\"Memo2\"")), 1);
    EXPECT_TRUE(Text.endsWith(QStringLiteral("/>")));
    EXPECT_EQ(Text.count(u'<'), 2);
    // The leftmost and topmost edges become 0; the other object keeps its distance from them.
    EXPECT_TRUE(Text.contains(QStringLiteral("Left=\"180\""))) << qPrintable(Text);
    EXPECT_TRUE(Text.contains(QStringLiteral("Top=\"6\""))) << qPrintable(Text);
    // Copying changes nothing.
    EXPECT_EQ(Rig.Undos(), 1);
    EXPECT_FALSE(Rig.Form->Modified());

    // Nothing of the page selected: the bare header, which pastes nothing and selects the page.
    Rig.Select({"Page1"});
    Rig.Run("CopyMI");
    EXPECT_EQ(ClipText(), ClipHeader);
    Rig.Select({"Memo1"});
    Rig.Paste("PasteMI");
    EXPECT_EQ(Rig.Selection(), QStringList{QStringLiteral("Page1")});
    EXPECT_EQ(Rig.Undos(), 1);
}

TEST(DesignerClipboard, ACopiedPicturePastesIntoASecondDesignerWithItsBitmap) {
    QImage Image(5, 3, QImage::Format_ARGB32);
    Image.fill(0xFF2040C0u);
    Image.setPixel(1, 2, 0xFFE01010u);
    {
        TClipRig First;
        auto* Picture = new TvekPictureView(First.Band);
        Picture->SetName(QStringLiteral("Picture1"));
        Picture->SetBounds(40, 8, 50, 30);
        Picture->Picture()->SetImage(Image);
        First.Form->ReloadReport();
        ASSERT_NE(static_cast<TvekPictureView*>(First.Find("Picture1"))->FImageIndex, 0);
        First.Select({"Picture1"});
        First.Run("CopyB");
        EXPECT_TRUE(ClipText().contains(QStringLiteral("ImageIndex=\""))) << qPrintable(ClipText());
    }
    // The first designer and its picture cache are gone; the text alone must carry the bitmap.
    TClipRig Second;
    // A number of the first cache that would name another bitmap here.
    auto* Other = new TvekPictureView(Second.Band);
    Other->SetName(QStringLiteral("Other"));
    QImage Green(2, 2, QImage::Format_ARGB32);
    Green.fill(0xFF00FF00u);
    Other->Picture()->SetImage(Green);
    Second.Form->ReloadReport();
    ASSERT_TRUE(Second.Form->Action(QStringLiteral("PasteB"))->isEnabled());
    Second.Paste("PasteB");
    auto* Pasted = dynamic_cast<TvekPictureView*>(Second.Find("Picture1"));
    ASSERT_NE(Pasted, nullptr);
    EXPECT_EQ(Pixels(Pasted->Picture()->Image()), Pixels(Image));
    EXPECT_EQ(Pasted->Parent(), Second.Form->Page());
    EXPECT_DOUBLE_EQ(Pasted->Left(), 0);
    EXPECT_DOUBLE_EQ(Pasted->Top(), 0);
    EXPECT_DOUBLE_EQ(Pasted->Width(), 50);
    EXPECT_EQ(Second.Selection(), QStringList{QStringLiteral("Picture1")});
    // One snapshot; the number the paste gave names the bitmap in this designer's cache, so an undo and
    // a redo bring the same picture back.
    EXPECT_EQ(Second.Undos(), 2);
    ASSERT_TRUE(Second.Form->Undo());
    EXPECT_EQ(Second.Find("Picture1"), nullptr);
    ASSERT_TRUE(Second.Form->Redo());
    Pasted = dynamic_cast<TvekPictureView*>(Second.Find("Picture1"));
    ASSERT_NE(Pasted, nullptr);
    EXPECT_EQ(Pixels(Pasted->Picture()->Image()), Pixels(Image));
    EXPECT_EQ(Pixels(static_cast<TvekPictureView*>(Second.Find("Other"))->Picture()->Image()), Pixels(Green));
}

TEST(DesignerClipboard, TextThatIsNotWholeDesignerTextChangesNothing) {
    const QString Memo = QStringLiteral("<TvekMemoView Name=\"Pasted1\" Width=\"80\" Height=\"20\"/>");
    struct TCase {
        const char* What;
        QString Text;
        bool Reported; // an error box says why nothing was pasted
    };
    const TCase Cases[] = {
        {"no header", Memo, false},
        {"header not at the start", QStringLiteral(" ") + ClipHeader + Memo, false},
        {"unknown class after a good element",
         ClipHeader + Memo + QStringLiteral("<TvekNoSuchView Name=\"X\"/>"), true},
        {"class that is no report object", ClipHeader + Memo + QStringLiteral("<TStringList/>"), true},
        {"stray end tag", ClipHeader + Memo + QStringLiteral("</TvekMemoView>"), true},
        {"nested element",
         ClipHeader +
             QStringLiteral("<TvekMasterData Name=\"B\"><TvekMemoView Name=\"M\"/></TvekMasterData>"),
         true},
        {"empty tag", ClipHeader + Memo + QStringLiteral("<>"), true},
        {"bad character reference in a name", ClipHeader + QStringLiteral("<TvekMemoView Name=\"&#xZZ;\"/>"),
         true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TClipRig Rig;
        auto Dialogs = std::make_unique<TRecordingDialogs>();
        TRecordingDialogs* Boxes = Dialogs.get();
        TDialogServiceOverride Override(std::move(Dialogs));
        Rig.Select({"Memo1"});
        const QByteArray Before = Rig.Saved();
        SetClipText(C.Text);
        EXPECT_EQ(Rig.Form->Action(QStringLiteral("PasteB"))->isEnabled(), TvekClipboard::HasHeader(C.Text));
        // The menu item is always there; the command itself refuses.
        Rig.Paste("PasteMI");
        EXPECT_EQ(Rig.Saved(), Before);
        EXPECT_EQ(Rig.Selection(), QStringList{QStringLiteral("Memo1")});
        EXPECT_EQ(Rig.Undos(), 1);
        EXPECT_FALSE(Rig.Form->Modified());
        EXPECT_EQ(Rig.Form->Objects()->IndexOf(Rig.Find("Pasted1")), -1);
        EXPECT_EQ(Boxes->Messages.size(), C.Reported ? 1 : 0);
    }
}

// The window's timer ticks once a second and brings the Paste button up to date by itself: a clipboard
// filled without an announcement, a restriction set by the host, each reaches the button on the next tick.
TEST(DesignerClipboard, TheTimerTicksEverySecondAndFollowsTheClipboardAndTheRestrictions) {
    TClipRig Rig;
    auto* Timer = Rig.Form->findChild<QTimer*>(QStringLiteral("Timer"));
    ASSERT_NE(Timer, nullptr);
    EXPECT_TRUE(Timer->isActive());
    EXPECT_EQ(Timer->interval(), 1000);
    QAction* PasteB = Rig.Form->Action(QStringLiteral("PasteB"));
    SetClipText(QStringLiteral("plain text"));
    ASSERT_FALSE(PasteB->isEnabled());
    {
        const QSignalBlocker Silent(QGuiApplication::clipboard());
        SetClipText(ClipHeader + QStringLiteral("<TvekMemoView Name=\"Memo9\" Width=\"50\" Height=\"20\"/>"));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return PasteB->isEnabled(); }, 5000)) << "clipboard filled silently";
    EXPECT_TRUE(
        vek_test::SavePicture(Rig.Form->grab().toImage(), QStringLiteral("designer_paste_by_timer.png")));
    TvekDesigner Settings(nullptr);
    Settings.Restrictions = TvekDesignerRestrictions{drDontInsertObject};
    EXPECT_TRUE(QTest::qWaitFor([&] { return !PasteB->isEnabled(); }, 5000)) << "insertion forbidden";
    // Bringing the tool bars up to date decides Paste at once as well.
    Settings.Restrictions = TvekDesignerRestrictions{};
    Rig.Form->UpdateControls();
    EXPECT_TRUE(PasteB->isEnabled()) << "restriction lifted";
    // A closed window has no clipboard to look at: its timer stops.
    Rig.Form->Done();
    EXPECT_FALSE(Timer->isActive());
}

TEST(DesignerClipboard, CutRemovesAndPasteBringsBackWithUniqueNames) {
    TClipRig Rig;
    const QString Text = static_cast<TvekMemoView*>(Rig.Find("Memo1"))->Text();
    Rig.Select({"Memo1"});
    Rig.Run("CutB");
    EXPECT_EQ(Rig.Find("Memo1"), nullptr);
    EXPECT_EQ(Rig.Selection(), QStringList{QStringLiteral("Page1")});
    // A cut is one change.
    EXPECT_EQ(Rig.Undos(), 2);
    EXPECT_TRUE(Rig.Form->Modified());
    EXPECT_TRUE(Rig.Form->Action(QStringLiteral("PasteB"))->isEnabled());

    // The cut object comes back under its own name, on the page where the selection began.
    Rig.Paste("PasteB");
    auto* Back = dynamic_cast<TvekMemoView*>(Rig.Find("Memo1"));
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Back->Text(), Text);
    EXPECT_EQ(Back->Parent(), Rig.Page);
    EXPECT_EQ(Rig.Selection(), QStringList{QStringLiteral("Memo1")});
    EXPECT_GE(Rig.Form->Objects()->IndexOf(Back), 0);
    EXPECT_EQ(Rig.Undos(), 3);

    // Pasted again beside it, the copy takes a name no object has.
    Rig.Paste("PasteB");
    EXPECT_EQ(Rig.Selection(), QStringList{QStringLiteral("Memo3")});
    EXPECT_EQ(static_cast<TvekMemoView*>(Rig.Find("Memo3"))->Text(), Text);
    EXPECT_EQ(Rig.Undos(), 4);
    // One undo takes the whole paste back.
    ASSERT_TRUE(Rig.Form->Undo());
    EXPECT_EQ(Rig.Find("Memo3"), nullptr);
    EXPECT_NE(Rig.Find("Memo1"), nullptr);

    // Two elements of one name in one text: the second gets a name of its own.
    SetClipText(ClipHeader + QStringLiteral("<TvekMemoView Name=\"Twin\"/><TvekMemoView Name=\"Twin\"/>"));
    Rig.Paste("PasteB");
    EXPECT_EQ(Rig.Selection(), (QStringList{QStringLiteral("Twin"), QStringLiteral("Memo3")}));
}

TEST(DesignerClipboard, ABandTakesItsObjectsAlongAndGetsThemBackInsideIt) {
    TClipRig Rig;
    // The band alone: the band and both its objects.
    Rig.Select({"MasterData1"});
    Rig.Run("CopyB");
    EXPECT_EQ(ClipText().count(u'<'), 3);
    Rig.Paste("PasteB");
    EXPECT_EQ(Rig.Selection(), QStringList{QStringLiteral("MasterData2")});
    auto* Band = dynamic_cast<TvekBand*>(Rig.Find("MasterData2"));
    ASSERT_NE(Band, nullptr);
    ASSERT_EQ(Band->Objects().size(), 2u);
    // Positions inside the band are what they were in the original band.
    EXPECT_EQ(Band->Objects()[0]->Name(), QStringLiteral("Memo3"));
    EXPECT_DOUBLE_EQ(Band->Objects()[0]->Left(), 20);
    EXPECT_DOUBLE_EQ(Band->Objects()[0]->Top(), 4);
    EXPECT_EQ(Band->Objects()[1]->Name(), QStringLiteral("Memo4"));
    EXPECT_DOUBLE_EQ(Band->Objects()[1]->Top(), 10);
    EXPECT_EQ(Rig.Undos(), 2);

    // The band with one of its objects: only those two.
    Rig.Select({"MasterData1", "Memo2"});
    Rig.Run("CopyB");
    EXPECT_EQ(ClipText().count(u'<'), 2);
    EXPECT_TRUE(ClipText().contains(QStringLiteral("Name=\"Memo2\"")));
    EXPECT_FALSE(ClipText().contains(QStringLiteral("Name=\"Memo1\"")));
}

TEST(DesignerClipboard, OnlyObjectsThatCanStandOnThePageArePasted) {
    struct TCase {
        const char* What;
        const char* Element;
        bool OnDialog; // pasted on the dialog page, else on the report page
        int Made;
    };
    const TCase Cases[] = {
        {"report page", "<TvekReportPage Name=\"Page9\"/>", false, 0},
        {"data page", "<TvekDataPage Name=\"Data9\"/>", false, 0},
        {"dialog page", "<TvekDialogPage Name=\"Dialog9\"/>", false, 0},
        {"dot-matrix page", "<TvekDMPPage Name=\"Page9\"/>", false, 0},
        {"report", "<TvekReport Name=\"Report9\"/>", false, 0},
        {"page on a dialog page", "<TvekReportPage Name=\"Page9\"/>", true, 0},
        {"second page header", "<TvekPageHeader Name=\"PageHeader9\"/>", false, 0},
        {"dialog control on a report page", "<TvekButtonControl Name=\"Button9\"/>", false, 0},
        {"text object on a dialog page", "<TvekMemoView Name=\"Memo9\"/>", true, 0},
        {"dialog control on a dialog page", "<TvekButtonControl Name=\"Button9\"/>", true, 1},
        {"report title on a report page", "<TvekReportTitle Name=\"ReportTitle9\"/>", false, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TClipRig Rig;
        if (C.OnDialog) Rig.Form->SetPage(Rig.Dialog);
        TvekComponent* Page = Rig.Form->Page();
        const int Pages = Rig.Report.PagesCount(), Tabs = Rig.Form->Tabs()->count();
        const QByteArray Before = Rig.Saved();
        // Each element follows a shape, so a refused one is dropped alone.
        SetClipText(ClipHeader + QStringLiteral("<TvekShapeView Name=\"Shape9\"/>") +
                    QLatin1String(C.Element));
        Rig.Paste("PasteMI");
        EXPECT_EQ(Rig.Report.PagesCount(), Pages);
        EXPECT_EQ(Rig.Form->Tabs()->count(), Tabs);
        EXPECT_EQ(Rig.Form->Page(), Page);
        const bool ShapeFits = !C.OnDialog;
        EXPECT_EQ(int(Page->Objects().size()) - (ShapeFits ? 1 : 0),
                  (C.OnDialog ? 0 : 2) + C.Made); // the report page had a header and a band
        if (!ShapeFits && C.Made == 0) {
            EXPECT_EQ(Rig.Saved(), Before);
        }
        EXPECT_EQ(Rig.Undos(), (ShapeFits || C.Made > 0) ? 2 : 1);
    }
}

TEST(DesignerClipboard, PasteButtonFollowsTheClipboardAndTheScriptPage) {
    TClipRig Rig;
    QAction* Button = Rig.Form->Action(QStringLiteral("PasteB"));
    QAction* Item = Rig.Form->Action(QStringLiteral("PasteMI"));
    SetClipText(QStringLiteral("plain text"));
    EXPECT_FALSE(Button->isEnabled());
    SetClipText(ClipHeader);
    EXPECT_TRUE(Button->isEnabled());
    SetClipText(QStringLiteral("#VK3 clipboar"));
    EXPECT_FALSE(Button->isEnabled());
    EXPECT_TRUE(Item->isEnabled());

    // On the script page the commands are the code editor's, and Paste is always offered.
    Rig.Form->Tabs()->setCurrentIndex(0);
    ASSERT_EQ(Rig.Form->Page(), nullptr);
    EXPECT_TRUE(Button->isEnabled());
    TtlSyntaxMemo* Code = Rig.Form->CodeWindow();
    TStringList Lines;
    Lines.SetText(QStringLiteral("begin\nend."));
    Code->SetLines(&Lines);
    Code->SetSelection(QPoint(1, 1), QPoint(6, 1));
    Rig.Run("CopyB");
    EXPECT_EQ(ClipText(), QStringLiteral("begin"));
    Rig.Run("CutMI");
    EXPECT_EQ((*Code->Lines())[0], QString());
    SetClipText(QStringLiteral("x := 1;"));
    Rig.Paste("PasteB");
    EXPECT_EQ((*Code->Lines())[0], QStringLiteral("x := 1;"));
    EXPECT_EQ(Rig.Find("Memo1")->Parent(), Rig.Band); // the objects stay as they were

    // Back on a page, the button follows the clipboard again.
    Rig.Form->Tabs()->setCurrentIndex(2);
    ASSERT_EQ(Rig.Form->Page(), Rig.Page);
    EXPECT_FALSE(Button->isEnabled());

    // A designer that may not insert objects pastes none.
    {
        TvekDesigner Settings(nullptr);
        Settings.Restrictions = TvekDesignerRestrictions{drDontInsertObject};
        SetClipText(ClipHeader + QStringLiteral("<TvekMemoView Name=\"Pasted1\"/>"));
        EXPECT_FALSE(Button->isEnabled());
        const QByteArray Before = Rig.Saved();
        Rig.Paste("PasteMI");
        EXPECT_EQ(Rig.Saved(), Before);
    }
    Rig.Form->TimerTimer();
    EXPECT_TRUE(Button->isEnabled());
}

TEST(DesignerClipboard, APastedSubreportNeverTakesAPageThatIsShownOrHoldsIt) {
    TClipRig Rig;
    auto* Inner = new TvekReportPage(&Rig.Report);
    Inner->SetName(QStringLiteral("Inner"));
    auto* Sub = new TvekSubreport(Rig.Band);
    Sub->SetName(QStringLiteral("Subreport1"));
    Sub->SetBounds(300, 4, 100, 40);
    Sub->SetPage(Inner);
    Rig.Form->ReloadReport();
    ASSERT_EQ(Rig.Form->Page(), Rig.Page);

    // A copy beside the original shows nothing: the page stays the original's.
    Rig.Select({"Subreport1"});
    Rig.Run("CopyB");
    Rig.Paste("PasteB");
    auto* Copy = dynamic_cast<TvekSubreport*>(Rig.Find("Subreport2"));
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->Page(), nullptr);
    EXPECT_EQ(Sub->Page(), Inner);
    EXPECT_EQ(Inner->FSubReport, Sub);

    // Cut and pasted, the subreport shows its page again.
    Rig.Select({"Subreport1"});
    Rig.Run("CutB");
    EXPECT_EQ(Inner->FSubReport, nullptr);
    Rig.Paste("PasteB");
    auto* Back = dynamic_cast<TvekSubreport*>(Rig.Find("Subreport1"));
    ASSERT_NE(Back, nullptr);
    EXPECT_EQ(Back->Page(), Inner);
    EXPECT_EQ(Inner->FSubReport, Back);

    // On the inner page, neither that page nor the page holding it can be shown inside it.
    Rig.Form->SetPage(Inner);
    for (const char* Shown : {"Inner", "Page1"}) {
        SCOPED_TRACE(Shown);
        SetClipText(ClipHeader +
                    QStringLiteral("<TvekSubreport Name=\"Loop\" Page=\"%1\"/>").arg(QLatin1String(Shown)));
        Rig.Paste("PasteB");
        auto* Loop = dynamic_cast<TvekSubreport*>(Rig.Find("Loop"));
        ASSERT_NE(Loop, nullptr);
        EXPECT_EQ(Loop->Page(), nullptr);
        EXPECT_EQ(Inner->FSubReport, Back);
        EXPECT_EQ(Rig.Page->FSubReport, nullptr);
        delete Loop;
        Rig.Form->ReloadObjects();
    }
}

TEST(DesignerClipboard, PastedObjectsFollowTheMouseUntilAClickAndEscapeTakesThemAway) {
    TClipRig Rig;
    TDesignerWorkspace* W = Rig.Form->Workspace();
    Rig.Select({"Memo1"});
    Rig.Run("CopyB");
    const QByteArray Before = Rig.Saved();
    // A plain mouse move (no button, as the mouse reports it) drags the pasted object; the click places
    // it and records the paste once.
    Rig.Run("PasteB");
    ASSERT_TRUE(W->SimulatingMove());
    auto* Pasted = Rig.Find("Memo3");
    ASSERT_NE(Pasted, nullptr);
    EXPECT_EQ(Rig.Undos(), 1);
    const double Left = Pasted->AbsLeft();
    QMouseEvent Move(QEvent::MouseMove, QPointF(Left + 20 + 96, Pasted->AbsTop() + 20), QPointF(),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &Move);
    EXPECT_TRUE(W->SimulatingMove()) << "a move without a button ended the placing";
    EXPECT_GT(Pasted->AbsLeft(), Left);
    Rig.Click(300, 40);
    EXPECT_FALSE(W->SimulatingMove());
    EXPECT_EQ(Rig.Undos(), 2);
    EXPECT_TRUE(Rig.Form->Modified());
    EXPECT_EQ(Rig.Selection(), QStringList{QStringLiteral("Memo3")});

    // Placed without a move, the paste is recorded all the same: closing would ask to save it.
    Rig.Form->SetModified(false);
    const int Placed = Rig.Undos();
    Rig.Paste();
    EXPECT_NE(Rig.Find("Memo4"), nullptr);
    EXPECT_EQ(Rig.Undos(), Placed + 1);
    EXPECT_TRUE(Rig.Form->Modified());
    delete Rig.Find("Memo4");
    delete Rig.Find("Memo3");
    Rig.Form->ReloadObjects();
    ASSERT_EQ(Rig.Saved(), Before);

    // Escape while the objects follow the mouse deletes them; the report is as before the paste, and
    // the cancelled paste leaves one snapshot, the deletion's.
    const int Undos = Rig.Undos();
    Rig.Run("PasteB");
    ASSERT_NE(Rig.Find("Memo3"), nullptr);
    QTest::keyClick(W, Qt::Key_Escape);
    EXPECT_FALSE(W->SimulatingMove());
    EXPECT_EQ(Rig.Find("Memo3"), nullptr);
    EXPECT_EQ(Rig.Saved(), Before);
    EXPECT_EQ(Rig.Undos(), Undos + 1);
    // Escape with nothing on the move deletes nothing.
    Rig.Select({"Memo1"});
    QTest::keyClick(W, Qt::Key_Escape);
    EXPECT_NE(Rig.Find("Memo1"), nullptr);

    // A second paste while the first still follows the mouse places the first where it is.
    Rig.Run("PasteB");
    Rig.Run("PasteB");
    EXPECT_EQ(Rig.Selection(), QStringList{QStringLiteral("Memo4")});
    QTest::keyClick(W, Qt::Key_Escape);
    EXPECT_NE(Rig.Find("Memo3"), nullptr);
    EXPECT_EQ(Rig.Find("Memo4"), nullptr);

    // A pasted dataset is recorded at once and does not follow the mouse.
    Rig.Form->SetPage(static_cast<TvekPage*>(Rig.Find("Data")));
    const int DataUndos = Rig.Undos();
    SetClipText(ClipHeader + QStringLiteral("<TvekUserDataSet Name=\"Users9\"/>"));
    Rig.Run("PasteB");
    EXPECT_NE(Rig.Find("Users9"), nullptr);
    EXPECT_FALSE(W->SimulatingMove());
    EXPECT_EQ(Rig.Undos(), DataUndos + 1);
}

TEST(DesignerClipboard, ClosingBeforeTheClickThatPlacesAPasteAsksToSaveIt) {
    TClipRig Rig;
    auto Dialogs = std::make_unique<TRecordingDialogs>();
    TRecordingDialogs* Boxes = Dialogs.get();
    TDialogServiceOverride Override(std::move(Dialogs));
    Rig.Select({"Memo1"});
    Rig.Run("CopyB");
    Rig.Form->SetModified(false);
    Rig.Run("PasteB");
    ASSERT_TRUE(Rig.Form->Workspace()->SimulatingMove());
    ASSERT_FALSE(Rig.Form->Modified());
    bool CanClose = true;
    Rig.Form->FormCloseQuery(CanClose);
    // The paste is placed where it is and is a change to save: the question comes, the objects stay.
    ASSERT_EQ(Boxes->Messages.size(), 1);
    EXPECT_TRUE(Boxes->Messages.first().startsWith(QLatin1String("Save changes")))
        << Boxes->Messages.first().toStdString();
    EXPECT_FALSE(Rig.Form->Workspace()->SimulatingMove());
    EXPECT_TRUE(Rig.Form->Modified());
    EXPECT_NE(Rig.Find("Memo3"), nullptr);
}

TEST(DesignerClipboardDisplay, KeysOnTheSurfaceCopyAndPasteAndThePictureShowsThePastedObject) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TClipRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Form.resize(1100, 800);
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    QApplication::processEvents();
    Form.ScrollBoxResize();
    SetClipText(QStringLiteral("plain text"));
    QAction* PasteB = Form.Action(QStringLiteral("PasteB"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !PasteB->isEnabled(); }, 5000));

    const auto X = [](const QStringList& Args) {
        QProcess Tool;
        Tool.start(QStringLiteral("xdotool"), Args);
        return Tool.waitForFinished(10000) && Tool.exitCode() == 0;
    };
    TvekComponent* Memo = Rig.Find("Memo1");
    const QPoint Global =
        Form.Workspace()->mapToGlobal(QPoint(int(Memo->AbsLeft() + 40), int(Memo->AbsTop() + 10)));
    ASSERT_TRUE(X({QStringLiteral("mousemove"), QString::number(Global.x()), QString::number(Global.y()),
                   QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Rig.Selection() == QStringList{QStringLiteral("Memo1")}; }, 5000));
    ASSERT_TRUE(X({QStringLiteral("key"), QStringLiteral("ctrl+c")}));
    // The X server tells the window that the clipboard changed; the button follows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return PasteB->isEnabled(); }, 5000)) << "Paste button after Ctrl+C";
    EXPECT_TRUE(ClipText().startsWith(ClipHeader));
    ASSERT_TRUE(X({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rig.Find("Memo3") != nullptr; }, 5000)) << "Ctrl+V";
    EXPECT_EQ(Rig.Selection(), QStringList{QStringLiteral("Memo3")});
    // The pasted object follows the mouse, button up, until a click places it.
    TvekComponent* Pasted = Rig.Find("Memo3");
    const double Left = Pasted->AbsLeft();
    ASSERT_TRUE(X(
        {QStringLiteral("mousemove"), QString::number(Global.x() + 150), QString::number(Global.y() + 30)}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Pasted->AbsLeft() > Left + 50; }, 5000)) << "follows the mouse";
    EXPECT_EQ(Rig.Undos(), 1);
    ASSERT_TRUE(X({QStringLiteral("click"), QStringLiteral("1")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Form.Workspace()->SimulatingMove(); }, 5000)) << "placed";
    EXPECT_EQ(Rig.Undos(), 2);
    EXPECT_EQ(Rig.Selection(), QStringList{QStringLiteral("Memo3")});
    // Pasted again and cancelled with Escape: the copy is gone, the placed one stays.
    ASSERT_TRUE(X({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rig.Find("Memo4") != nullptr; }, 5000)) << "second Ctrl+V";
    ASSERT_TRUE(X({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Rig.Find("Memo4") == nullptr; }, 5000)) << "Escape";
    EXPECT_NE(Rig.Find("Memo3"), nullptr);
    Rig.Select({"Memo3"});
    QApplication::processEvents();
    const QImage Shot = Form.grab().toImage();
    EXPECT_TRUE(vek_test::SavePicture(Shot, QStringLiteral("designer_paste.png")));
    Form.SetModified(false);
}
