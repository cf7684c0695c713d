// Fields dragged from the data tree: the objects a drop makes are children of the band under the drop,
// and the text editor opened on a dropped field keeps the field when OK is pressed without typing.

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMXControls.h"
#include "core/report/vekReport.h"
#include "designer/vekDataTree.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditMemo.h"
#include "rtl/Dialogs.h"
#include "tests/support/IniFileScope.h"
#include "tests/support/Pictures.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/XdoDrag.h"
#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTreeWidget>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// A page with a band of every kind that prints across the page, 60 units high, and a Customers dataset
// of three cities; its designer window (not shown).
struct TDropRig {
    // Holds the dialog service that was active before; the destructor puts it back. As the first
    // member it swaps in the recorder before the report and the form are built.
    std::unique_ptr<TDialogService> Saved = SetDialogService(std::make_unique<TRecordingDialogs>());
    vek_test::TIniFileScope IniFile;
    QTemporaryDir Dir;
    TvekReport Report;
    TvekReportPage* Page;
    TvekUserDataSet* Customers;
    // Same order as Kinds in the constructor, so an index names a kind: 4 is the group header and
    // 5 the master data band.
    std::vector<TvekBand*> Bands;
    // Works on Report, so it has to go first: the destructor resets it while Report is still
    // alive.
    std::unique_ptr<TvekDesignerForm> Form;

    explicit TDropRig(bool Captions = true) {
        Report.SetIniFile(Dir.filePath(QStringLiteral("drop.config")));
        Customers = new TvekUserDataSet(&Report);
        Customers->SetName(QStringLiteral("Customers"));
        Customers->SetUserName(QStringLiteral("Customers"));
        Customers->Fields()->SetText(QStringLiteral("Company\nCity\n"));
        // Three records, with RecNo running 0 to 2, give City1 to City3, the texts the preview
        // test expects in that order.
        Customers->SetRangeEnd(reCount);
        Customers->SetRangeEndCount(3);
        // The callback keeps a pointer to this rig and reads the row at the moment of the call, so
        // the rig must stay where it was built. Every name other than City gets a Firm value.
        Customers->OnGetValue = [this](const QString& Name, Variant& Value) {
            const int Row = Customers->RecNo();
            Value = Name == u"City" ? Variant(QStringLiteral("City%1").arg(Row + 1))
                                    : Variant(QStringLiteral("Firm%1").arg(Row + 1));
        };
        Report.DataSets()->Add(Customers);
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Page->SetDefaults();
        // The tests address bands by position in this array. A kind inserted before the master
        // data band shifts indexes 4 and 5 used below and in the tests.
        const TClass Kinds[] = {
            TvekReportTitle::StaticClass(),  TvekPageHeader::StaticClass(),  TvekColumnHeader::StaticClass(),
            TvekHeader::StaticClass(),       TvekGroupHeader::StaticClass(), TvekMasterData::StaticClass(),
            TvekGroupFooter::StaticClass(),  TvekFooter::StaticClass(),      TvekReportSummary::StaticClass(),
            TvekColumnFooter::StaticClass(), TvekPageFooter::StaticClass()};
        // Starting tops are 20, 120, 220 and so on, leaving 40 units between bands 60 high. The
        // designer may move the bands afterwards, so the tests read Top() instead of relying on
        // these numbers.
        double Top = 20;
        for (TClass Kind : Kinds) {
            auto* B = static_cast<TvekBand*>(TvekComponent::DesignCreate(Kind, Page, 0));
            B->SetParent(Page);
            B->CreateUniqueName();
            B->SetTop(Top);
            B->SetHeight(60);
            Top += 100;
            Bands.push_back(B);
        }
        // The link to the dataset makes this band print once per customer; the preview test counts
        // on its three rows.
        static_cast<TvekDataBand*>(Bands[5])->SetDataSet(Customers);
        // A constant condition never changes from row to row, so all three customers fall into one
        // group.
        static_cast<TvekGroupHeader*>(Bands[4])->FCondition = QStringLiteral("'one group'");
        // The form is created only when the report has its page and bands. FormShow is called
        // directly, so a test can use the designer without a window on the screen.
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->SetShowBandCaptions(Captions);
        Form->SetPage(Page);
    }
    ~TDropRig() {
        // The form goes while the recorder is still installed, so a dialog raised during its
        // teardown is recorded and does not block the test.
        Form.reset();
        SetDialogService(std::move(Saved));
    }
    TDesignerWorkspace* W() const { return Form->Workspace(); }
    // Drops the Customers field Field at Y units below the top of Band, 200 units from the left.
    TvekMemoView* Drop(const QString& Field, TvekBand* Band, double Y, bool Caption) {
        TvekDataTreeForm* D = Form->DataTree();
        // Both boxes are set on each call because they keep their state between drops; the caption
        // choice of an earlier drop would otherwise carry over.
        D->InsFieldCB->setChecked(true);
        D->InsCaptionCB->setChecked(Caption);
        D->ShowTab(0);
        QTreeWidgetItem* Item = nullptr;
        // Stops at the first item whose first column equals the field name. With no match the
        // function returns null before any drag, which the callers assert on.
        for (QTreeWidgetItemIterator It(D->DataTree); *It != nullptr && Item == nullptr; ++It)
            if ((*It)->text(0) == Field) Item = *It;
        if (Item == nullptr) return nullptr;
        D->DataTree->setCurrentItem(Item);
        const double S = W()->Scale();
        // Band positions are in report units and the workspace takes scaled ones. A band at 120
        // with Y = 30 gives the point (200 * S, 150 * S).
        const QPointF At(200 * S, (Band->Top() + Y) * S);
        W()->DataDragOver(At);
        W()->DataDragDrop(At);
        // The new object is looked up by dataset name plus field name, such as CustomersCity. That
        // identifies the drop only while a rig drops each field once.
        return dynamic_cast<TvekMemoView*>(Report.FindObject(QStringLiteral("Customers") + Field));
    }
    // The caption a drop made: the selected object beside the field.
    TvekMemoView* CaptionOf(TvekMemoView* Field) {
        // Relies on the selection the drop leaves behind, so call it before another drop or click
        // changes that. The cast is unchecked: the selection may hold memo views only. Null means
        // nothing but the field is selected.
        for (int I = 0; I < Form->SelectedObjects()->Count(); ++I)
            if (auto* M = static_cast<TvekMemoView*>(Form->SelectedObjects()->Items(I)); M != Field) return M;
        return nullptr;
    }
};

// Runs Answer once on the text editor when it shows (polled: it runs a modal loop of its own).
std::unique_ptr<QTimer> WhenTextEditorShown(std::function<void(TvekMemoEditorForm*)> Answer) {
    // The caller owns the timer and must keep it until the editor has shown; destroying it ends
    // the polling and Answer never runs.
    auto Timer = std::make_unique<QTimer>();
    QTimer* T = Timer.get();
    QObject::connect(T, &QTimer::timeout, [T, Answer] {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* Editor = qobject_cast<TvekMemoEditorForm*>(W);
                Editor != nullptr && Editor->isVisible()) {
                // Stopped before Answer runs, because Answer may process events itself, and
                // another tick would then call it a second time on the same editor.
                T->stop();
                Answer(Editor);
                return;
            }
    });
    T->start(50);
    return Timer;
}

} // namespace

TEST(DataDropBands, AFieldAndItsCaptionGoIntoTheBandUnderTheDrop) {
    for (bool Captions : {true, false}) {
        // With band captions there is always a strip above a band; without, most bands touch.
        int IntoBandAbove = 0;
        // The number of bands is known only once a rig exists, so the loop ends from inside. Each
        // band gets a fresh rig, since a drop can make bands grow and move.
        for (size_t I = 0;; ++I) {
            TDropRig Rig(Captions);
            if (I >= Rig.Bands.size()) break;
            TvekBand* Band = Rig.Bands[I];
            SCOPED_TRACE(Band->ClassName().toStdString() + (Captions ? " with band captions" : ""));
            // Low in the band: the caption's row above is in the band too.
            TvekMemoView* Field = Rig.Drop(QStringLiteral("City"), Band, 30, true);
            ASSERT_NE(Field, nullptr);
            EXPECT_EQ(Field->Parent(), Band);
            EXPECT_EQ(Field->DataField(), "City");
            // Fetched before the second drop, which replaces the selection that CaptionOf
            // searches.
            TvekMemoView* Caption = Rig.CaptionOf(Field);
            ASSERT_NE(Caption, nullptr);
            EXPECT_EQ(Caption->Parent(), Band);
            EXPECT_EQ(Caption->Text().trimmed(), "City");
            // At the band's top the caption's row above lies in the band above when that reaches it
            // (band captions hidden), else in no band: then it goes into the field's band too.
            TvekMemoView* Top = Rig.Drop(QStringLiteral("Company"), Band, 1, true);
            ASSERT_NE(Top, nullptr);
            EXPECT_EQ(Top->Parent(), Band);
            TvekMemoView* TopCaption = Rig.CaptionOf(Top);
            ASSERT_NE(TopCaption, nullptr);
            // The top a caption has when it sits directly on the field. It is taken from the
            // field's final position, not from the drop point, so any adjustment made by the drop
            // is included.
            const double Row = Top->AbsTop() - TopCaption->Height();
            TvekComponent* Above = Band;
            // The lower edge is exclusive: for a band from 20 to 80, row 79 belongs to it and row
            // 80 does not. If no other band covers the row, Above stays the field's own band.
            for (TvekBand* B : Rig.Bands)
                if (B != Band && B->Top() <= Row && Row < B->Top() + B->Height()) Above = B;
            IntoBandAbove += Above != Band;
            EXPECT_EQ(TopCaption->Parent(), Above);
            // Every object made starts inside its band; the field's band grew to hold the field.
            for (TvekMemoView* M : {Field, Caption, Top, TopCaption}) {
                EXPECT_GE(M->Top(), -1e-6) << M->Name().toStdString();
                EXPECT_LT(M->Top(), M->Parent()->Height()) << M->Name().toStdString();
            }
            EXPECT_LE(Top->Top() + Top->Height(), Band->Height() + 1e-6);
            // A caption kept in the field's band cannot start above that band, so the field has to
            // sit lower to make room: with the caption at 0 and 18 high, the field starts at 18.
            if (Above == Band) EXPECT_NEAR(TopCaption->AbsTop() + TopCaption->Height(), Top->AbsTop(), 1e-6);
        }
        // Checks that the loop met both situations. With captions shown no row may fall into
        // another band; with them hidden at least five of the eleven must, or the branch above
        // went largely untested.
        if (Captions)
            EXPECT_EQ(IntoBandAbove, 0);
        else
            EXPECT_GT(IntoBandAbove, 4);
    }
}

TEST(DataDropEdit, OkInTheTextEditorOfADroppedFieldKeepsTheFieldAndThePreviewShowsIt) {
    struct Case {
        const char* Typed; // nullptr: OK without typing
        bool KeepsField;
    };
    for (const Case& C : {Case{nullptr, true}, Case{"Town: [Customers.\"City\"]", false}}) {
        SCOPED_TRACE(C.Typed != nullptr ? C.Typed : "OK at once");
        TDropRig Rig;
        TvekBand* Data = Rig.Bands[5];
        TvekMemoView* Field = Rig.Drop(QStringLiteral("City"), Data, 20, false);
        ASSERT_NE(Field, nullptr);
        // With the caption switched off the field is the sole selected object, so EditObject below
        // acts on it.
        ASSERT_EQ(Rig.Form->SelectedObjects()->Count(), 1);
        QString Shown;
        bool Answered = false;
        // Armed before EditObject, which does not return until the editor closes. The timer is
        // declared after the locals its callback refers to, so it is destroyed before them.
        const auto Answer = WhenTextEditorShown([&](TvekMemoEditorForm* Editor) {
            Shown = Editor->Memo->toPlainText();
            if (C.Typed != nullptr) Editor->Memo->setPlainText(QString::fromUtf8(C.Typed));
            Editor->OkB->click();
            Answered = true;
        });
        // The double click's own action.
        Rig.W()->EditObject();
        ASSERT_TRUE(Answered);
        // The editor presents the binding as an expression, although the object's own text is
        // empty, as the first case checks after OK.
        EXPECT_EQ(Shown, "[Customers.\"City\"]");
        if (C.KeepsField) {
            EXPECT_EQ(Field->DataSet(), Rig.Customers);
            EXPECT_EQ(Field->DataField(), "City");
            EXPECT_TRUE(Field->Text().trimmed().isEmpty());
        } else {
            // Text that is more than the bare field expression replaces the binding: the field
            // name is cleared and the typed text is stored as it is.
            EXPECT_TRUE(Field->DataField().isEmpty());
            EXPECT_EQ(Field->Text().trimmed(), C.Typed);
        }
        EXPECT_TRUE(Rig.Form->Modified());

        // What the preview builds: each customer's city, in the object's own place. The build restores
        // the template from its copy, which frees the object: its name is read first.
        const QString FieldName = Field->Name();
        ASSERT_TRUE(Rig.Report.PrepareReport()) << Rig.Report.Errors()->Text().toStdString();
        TvekReportPage* Prepared = Rig.Report.PreviewPages()->GetPage(0);
        ASSERT_NE(Prepared, nullptr);
        QStringList Texts;
        // Prepared objects carry the name of their template object, so the name picks out one copy
        // per printed row, in print order.
        for (TvekComponent* Obj : Prepared->AllObjects())
            if (auto* M = dynamic_cast<TvekMemoView*>(Obj); M != nullptr && M->Name() == FieldName)
                Texts << M->Text().trimmed();
        const QString Prefix = C.KeepsField ? QString() : QStringLiteral("Town: ");
        EXPECT_EQ(Texts, QStringList({Prefix + "City1", Prefix + "City2", Prefix + "City3"}));
    }
}

TEST(DataDropDisplay, ARealDropADoubleClickAndOkInTheTextEditorKeepTheField) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TDropRig Rig;
    Rig.Form->resize(1200, 800);
    Rig.Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Rig.Form.get()));
    Rig.Form->activateWindow();
    QApplication::processEvents();
    TvekBand* Data = Rig.Bands[5];
    TvekDataTreeForm* D = Rig.Form->DataTree();
    D->InsCaptionCB->setChecked(true);
    D->ShowTab(0);
    QTreeWidgetItem* City = nullptr;
    for (QTreeWidgetItemIterator It(D->DataTree); *It != nullptr && City == nullptr; ++It)
        if ((*It)->text(0) == u"City") City = *It;
    ASSERT_NE(City, nullptr);
    // The item must be inside the viewport before its rectangle is turned into a screen position
    // for the mouse.
    D->DataTree->scrollToItem(City);
    D->DataTree->setCurrentItem(City);
    QApplication::processEvents();
    // The band scrolled into view, the drop at its top: the caption has no band above it.
    Rig.Form->Workspace()->parentWidget()->setFocus();
    QScrollArea* Box = nullptr;
    // Walks up the parents because the scroll area need not be the workspace's direct parent.
    for (QWidget* P = Rig.W()->parentWidget(); P != nullptr && Box == nullptr; P = P->parentWidget())
        Box = qobject_cast<QScrollArea*>(P);
    ASSERT_NE(Box, nullptr);
    Box->ensureVisible(int(200 * Rig.W()->Scale()), int((Data->Top() + 30) * Rig.W()->Scale()), 50, 100);
    QApplication::processEvents();
    const QPoint From = D->DataTree->viewport()->mapToGlobal(D->DataTree->visualItemRect(City).center());
    const double S = Rig.W()->Scale();
    const QPoint To = Rig.W()->mapToGlobal(QPoint(int(200 * S), int((Data->Top() + 2) * S)));
    const auto Arg = [](int V) { return QString::number(V); };
    const auto X = vek_test::XdoDrag(From, To);
    // The wait keeps the event loop running, which the drag needs: the mouse input comes from
    // another process and is handled here.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Rig.Report.FindObject(QStringLiteral("CustomersCity")) != nullptr; }, 10000))
        << "the drop made no object";
    // Lets the drag tool finish first, so its mouse actions cannot mix with the clicks sent below.
    X->waitForFinished(10000);
    auto* Field = dynamic_cast<TvekMemoView*>(Rig.Report.FindObject(QStringLiteral("CustomersCity")));
    ASSERT_NE(Field, nullptr);
    EXPECT_EQ(Field->Parent(), Data);
    TvekMemoView* Caption = Rig.CaptionOf(Field);
    ASSERT_NE(Caption, nullptr);
    EXPECT_EQ(Caption->Parent(), Data);
    QTest::qWait(300);
    EXPECT_TRUE(vek_test::SavePicture(Rig.Form->grab(), QStringLiteral("designer-city-dropped.png")));

    // A click on the field selects it alone; a real double click opens the text editor, whose OK is
    // clicked with the mouse.
    const QPoint On = Rig.W()->mapToGlobal(QPoint(int((Field->AbsLeft() + Field->Width() / 3) * S),
                                                  int((Field->AbsTop() + Field->Height() / 2) * S)));
    QString Shown;
    bool Answered = false;
    // Declared outside Arm so that the timer lives on after Arm returns.
    std::unique_ptr<QTimer> Answer;
    const auto Arm = [&] {
        Answer = WhenTextEditorShown([&](TvekMemoEditorForm* Editor) {
            Answered = true;
            QTest::qWait(400);
            Shown = Editor->Memo->toPlainText();
            vek_test::SavePicture(Editor->grab(), QStringLiteral("text-editor-of-dropped-field.png"));
            const QPoint Ok = Editor->OkB->mapToGlobal(Editor->OkB->rect().center());
            QProcess::execute(QStringLiteral("xdotool"),
                              {QStringLiteral("mousemove"), Arg(Ok.x()), Arg(Ok.y()), QStringLiteral("click"),
                               QStringLiteral("1")});
        });
    };
    // The drop leaves field and caption selected. The click 200 pixels to the right comes first,
    // then the one on the field. The closing pause of 0.6 seconds keeps that click from pairing
    // with the double click.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), Arg(On.x() + 200), Arg(On.y()), QStringLiteral("click"),
                       QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                       QStringLiteral("mousemove"), Arg(On.x()), Arg(On.y()), QStringLiteral("click"),
                       QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.6")});
    QApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rig.Form->SelectedObjects()->Count() == 1; }, 5000));
    Arm();
    // Started detached so that the wait below can process the clicks as they arrive and the
    // editor's modal loop can run.
    QProcess::startDetached(QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), Arg(On.x()), Arg(On.y()), QStringLiteral("sleep"),
                             QStringLiteral("0.2"), QStringLiteral("click"), QStringLiteral("--repeat"),
                             QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Answered; }, 10000)) << "no text editor";
    // Gives the editor time to close and the designer time to repaint before the field is checked
    // and the picture taken.
    QTest::qWait(500);
    EXPECT_EQ(Shown, "[Customers.\"City\"]");
    EXPECT_EQ(Field->DataSet(), Rig.Customers);
    EXPECT_EQ(Field->DataField(), "City");
    EXPECT_TRUE(vek_test::SavePicture(Rig.Form->grab(), QStringLiteral("designer-city-after-ok.png")));
}
