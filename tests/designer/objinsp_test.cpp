// The object inspector docked in the designer, the property editors of the built-in types, the
// component editors' commands and the barcode editor's dialog.

#include "barcode/vekBarcode.h"
#include "core/data/vekDataSets.h"
#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekCtrls.h"
#include "core/report/vekReport.h"
#include "designer/vekBarcodeEditor.h"
#include "designer/vekCodeUtils.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnEditors.h"
#include "designer/vekEditExpr.h"
#include "designer/vekInsp.h"
#include "engine/vekPreviewPageSettings.h"
#include "objects/vekCross.h"
#include "objects/vekDCtrl.h"
#include "objects/vekObjectsRegister.h"
#include "rtl/Dialogs.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include "tests/support/OnModal.h"
#include "tests/support/Pictures.h"
#include "tests/support/PropertyHelpLine.h"
#include "tests/support/RecordingDialogs.h"
#include "tests/support/Xdo.h"
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Message boxes are answered OK and kept; file dialogs are cancelled.
using TInspDialogs = TRecordingDialogs;

// A report with a page, a title band and two texts on it, a second page, and the designer window.
struct TInspRig {
    // Declared before Form, so the report is destroyed after it: the designer points at this
    // report. The destructor resets Form by hand as well, before the members go.
    TvekReport Report;
    // Page, Band, Memo1 and Memo2 are plain pointers that the rig does not delete. Each object is
    // constructed with an owner: the report for the page, the page for the band, the band for the
    // texts.
    TvekReportPage* Page;
    TvekBand* Band;
    TvekMemoView* Memo1;
    TvekMemoView* Memo2;
    std::unique_ptr<TvekDesignerForm> Form;
    // Points into the recording service that is installed while the rig lives. Tests read Messages
    // through it, and it must not be used once the destructor has put the earlier service back.
    TInspDialogs* Dialogs;
    // The dialog service that was in place before this rig. It is handed back on destruction, so
    // one test's recorder does not leak into the next.
    std::unique_ptr<TDialogService> SavedDialogs;

    TInspRig() {
        auto Service = std::make_unique<TInspDialogs>();
        // Taken before the move on the next line, which leaves Service empty.
        Dialogs = Service.get();
        // Installed before the designer is built, so a message box raised while it opens is
        // recorded too instead of waiting for a person.
        SavedDialogs = SetDialogService(std::move(Service));
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Band = new TvekReportTitle(Page);
        Band->SetName(QStringLiteral("ReportTitle1"));
        Band->SetHeight(60);
        Memo1 = AddMemo(QStringLiteral("Memo1"));
        Memo2 = AddMemo(QStringLiteral("Memo2"));
        // The report is filled first, so the designer opens on finished objects. FormShow is
        // called by hand because the rig does not show the window; tests that need painting or
        // real coordinates call Form->show() themselves.
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->resize(1000, 700);
    }
    ~TInspRig() {
        // The designer goes first, while the recording service is still installed and the report
        // is still alive. In the opposite order, a message raised during its teardown would reach
        // the earlier service.
        Form.reset();
        SetDialogService(std::move(SavedDialogs));
    }
    // Left and Top are left at their defaults, so a test that depends on a position sets it
    // itself.
    TvekMemoView* AddMemo(const QString& Name) {
        auto* M = new TvekMemoView(Band);
        M->SetName(Name);
        M->SetWidth(100);
        M->SetHeight(20);
        return M;
    }
    TvekObjectInspector* Insp() const { return Form->Inspector(); }
    // Writes the designer's selection list directly, in the order given, and then refreshes the
    // inspector, since the list is changed here without a click. The order matters to tests in
    // which a command acts on the first object.
    void Select(std::initializer_list<TvekComponent*> Objects) {
        Form->SelectedObjects()->Clear();
        for (TvekComponent* C : Objects) Form->SelectedObjects()->Add(C);
        Form->UpdateInspector();
    }
    // Selects the property's row and types Text into the in-place edit, as a person does.
    void Type(const QString& Name, const QString& Text) {
        // FindRow gives a negative index for a property that has no row in the current tab. The
        // assertion then leaves this helper only; the calling test goes on with its next line.
        const int R = Insp()->FindRow(Name);
        ASSERT_GE(R, 0) << Name.toStdString();
        Insp()->SetItemIndex(R);
        // With the old text selected, the first typed character replaces it. Nothing is committed
        // here: the caller follows with Return, Up or Escape, depending on what it tests.
        Insp()->Edit1()->selectAll();
        QTest::keyClicks(Insp()->Edit1(), Text);
    }
    QString Shown(const QString& Name) {
        const int R = Insp()->FindRow(Name);
        return R >= 0 ? Insp()->Row(R)->Editor()->GetValue() : QStringLiteral("<none>");
    }
};

QStringList RowNames(TvekObjectInspector* I) {
    QStringList Names;
    // Rows of depth 0 are the object's own properties. Sub-rows are left out, so the Name under an
    // unfolded Font cannot pass for the component's Name.
    for (int R = 0; R < I->RowCount(); ++R)
        if (I->RowDepth(R) == 0) Names << I->Row(R)->Editor()->GetName();
    return Names;
}

} // namespace

// Three selections show how the shared list shrinks: Name goes once a second text joins, WordWrap
// goes once a band takes that text's place, and Height remains for the text and the band.
TEST(Inspector, TwoTextsShowTheirSharedPropertiesAndAChangeSetsBoth) {
    TInspRig R;
    R.Select({R.Memo1});
    const QStringList One = RowNames(R.Insp());
    EXPECT_TRUE(One.contains(QStringLiteral("Name")));
    EXPECT_FALSE(One.contains(QStringLiteral("OnBeforePrint"))) << "events go to their own tab";
    R.Select({R.Memo1, R.Memo2});
    const QStringList Two = RowNames(R.Insp());
    EXPECT_FALSE(Two.contains(QStringLiteral("Name"))) << "a name cannot be shared";
    EXPECT_TRUE(Two.contains(QStringLiteral("WordWrap")));
    R.Select({R.Memo1, R.Band});
    const QStringList Mixed = RowNames(R.Insp());
    EXPECT_FALSE(Mixed.contains(QStringLiteral("WordWrap")));
    EXPECT_TRUE(Mixed.contains(QStringLiteral("Height")));

    // In pixels the typed number is the stored one. In centimetres a typed 37 would be stored as
    // 37 * 96 / 2.54, about 1398.4, and the checks below would not hold.
    R.Form->SetUnits(duPixels);
    R.Select({R.Memo1, R.Memo2});
    R.Type(QStringLiteral("Left"), QStringLiteral("37"));
    QTest::keyClick(R.Insp()->Edit1(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(R.Memo1->Left(), 37);
    EXPECT_DOUBLE_EQ(R.Memo2->Left(), 37);
    EXPECT_TRUE(R.Form->Modified());
    EXPECT_EQ(R.Insp()->PropL()->text(), QStringLiteral("Left"));
}

// The window of this rig is never shown, as a docked inspector is not yet while the designer opens.
TEST(Inspector, TheDialogButtonStandsAtTheRowsEndBeforeTheWindowShows) {
    TInspRig R;
    R.Select({R.Memo1});
    // The button is looked up by object name beneath the edit's parent, the widget whose width it
    // is measured against below.
    auto* Button = R.Insp()->Edit1()->parentWidget()->findChild<QToolButton*>(QStringLiteral("EditBtn"));
    ASSERT_NE(Button, nullptr);
    for (const QString& Name : {QStringLiteral("Frame"), QStringLiteral("Memo")}) {
        const int Row = R.Insp()->FindRow(Name);
        ASSERT_GE(Row, 0) << Name.toStdString();
        R.Insp()->SetItemIndex(Row);
        // isHidden reports an explicit hide. isVisible would be false here whatever the inspector
        // did, because the window itself is not shown.
        EXPECT_FALSE(Button->isHidden()) << Name.toStdString();
        EXPECT_GT(Button->x(), R.Insp()->SplitterPos())
            << Name.toStdString() << ": the button covers the names";
        // QRect::right() is the last pixel inside the rectangle, hence the - 1: in a parent 300
        // pixels wide, a button flush with the edge ends at 299.
        EXPECT_EQ(Button->geometry().right(), R.Insp()->Edit1()->parentWidget()->width() - 1)
            << Name.toStdString();
    }
}

TEST(Inspector, LengthsShowInTheDesignersUnit) {
    TInspRig R;
    // Positions are stored in pixels at 96 to the inch, so 96 is exactly 2.54 cm or 1 inch, while
    // 34 gives 0.8996 cm and 0.354 inches and so exercises the rounding to two decimals.
    R.Memo1->SetLeft(96);
    R.Memo1->SetTop(34);
    // The paper size is stored in millimetres, unlike the positions: 210 shows as 21 cm, and in
    // pixels as 210 / 25.4 * 96 = 793.70.
    R.Page->SetPaperWidth(210);
    // The expected texts also fix the format: a whole result has no decimals ("21", "1", "10"),
    // any other has two, and a trailing zero is kept ("0.90").
    struct TCase {
        TvekDesignerUnits Units;
        const char* Left;
        const char* Top;
        const char* PaperWidth;
    };
    // The character unit differs by direction: 96 pixels across are 10 characters, so 9.6 each,
    // and 34 pixels down are 2 lines, so 17 each. The paper's 793.70 pixels divided by 9.6 give
    // 82.68.
    for (const TCase& C : {TCase{duCM, "2.54", "0.90", "21"}, TCase{duInches, "1", "0.35", "8.27"},
                           TCase{duPixels, "96", "34", "793.70"}, TCase{duChars, "10", "2", "82.68"}}) {
        // The unit is set before the selection, so the rows read below come from a refresh made
        // under the new unit.
        R.Form->SetUnits(C.Units);
        R.Select({R.Memo1});
        EXPECT_EQ(R.Shown(QStringLiteral("Left")), QLatin1String(C.Left)) << int(C.Units);
        EXPECT_EQ(R.Shown(QStringLiteral("Top")), QLatin1String(C.Top)) << int(C.Units);
        R.Select({R.Page});
        EXPECT_EQ(R.Shown(QStringLiteral("PaperWidth")), QLatin1String(C.PaperWidth)) << int(C.Units);
    }
    R.Form->SetUnits(duCM);
    R.Select({R.Memo1});
    // A decimal comma is taken like a point: 2,5 cm is stored as 94.488 pixels.
    R.Type(QStringLiteral("Left"), QStringLiteral("2,5"));
    QTest::keyClick(R.Insp()->Edit1(), Qt::Key_Return);
    EXPECT_NEAR(R.Memo1->Left(), 2.5 * 96 / 2.54, 1e-9);
    EXPECT_NEAR(R.Memo1->Left(), 94.488, 1e-3);
}

TEST(Inspector, EscapeRestoresUpCommitsAndABadValueChangesNothing) {
    TInspRig R;
    R.Form->SetUnits(duPixels);
    // The two texts start at different places, so a later check can tell "both unchanged" from
    // "both set to the same value".
    R.Memo1->SetLeft(10);
    R.Memo2->SetLeft(20);
    R.Select({R.Memo1});
    R.Type(QStringLiteral("Left"), QStringLiteral("55"));
    // Escape drops the typed 55 and brings the stored value back into the edit; the object was not
    // touched while typing.
    QTest::keyClick(R.Insp()->Edit1(), Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(R.Memo1->Left(), 10);
    EXPECT_EQ(R.Insp()->Edit1()->text(), QStringLiteral("10"));

    R.Type(QStringLiteral("Left"), QStringLiteral("55"));
    // Read before the key press, because Up both commits the text and moves the selection one row
    // higher.
    const int Row = R.Insp()->ItemIndex();
    QTest::keyClick(R.Insp()->Edit1(), Qt::Key_Up);
    EXPECT_DOUBLE_EQ(R.Memo1->Left(), 55);
    EXPECT_EQ(R.Insp()->ItemIndex(), Row - 1);

    R.Select({R.Memo1, R.Memo2});
    // Up has committed 55 above; this restores the 10 that the checks below expect.
    R.Memo1->SetLeft(10);
    R.Type(QStringLiteral("Left"), QStringLiteral("12x"));
    QTest::keyClick(R.Insp()->Edit1(), Qt::Key_Return);
    // "12x" is refused as a whole: its leading 12 is not taken. Both texts keep their own values,
    // and the edit falls back to 10, the value of the first selected object.
    EXPECT_DOUBLE_EQ(R.Memo1->Left(), 10);
    EXPECT_DOUBLE_EQ(R.Memo2->Left(), 20);
    EXPECT_EQ(R.Insp()->Edit1()->text(), QStringLiteral("10"));
    // The messages are counted from the start of the rig. A total of one shows that the refused
    // value raised a single box for two objects, and that Escape and Up raised none.
    EXPECT_EQ(R.Dialogs->Messages.size(), 1);

    // A value-list entry typed in other letter case is stored in the list's spelling.
    R.Type(QStringLiteral("HAlign"), QStringLiteral("HACENTER"));
    QTest::keyClick(R.Insp()->Edit1(), Qt::Key_Return);
    EXPECT_EQ(R.Memo1->HAlign(), haCenter);
    EXPECT_EQ(R.Memo2->HAlign(), haCenter);
}

TEST(Inspector, ABooleanBoxTogglesWithoutSelectingTheRow) {
    TInspRig R;
    R.Form->show();
    R.Select({R.Memo1, R.Memo2});
    TvekObjectInspector* I = R.Insp();
    const int Row = I->FindRow(QStringLiteral("WordWrap"));
    ASSERT_GE(Row, 0);
    // The click below toggles a value only on a boolean row, so the editor's class is checked
    // first.
    ASSERT_EQ(I->Row(Row)->Editor()->ClassName(), QStringLiteral("TvekBooleanProperty"));
    const int Selected = I->ItemIndex();
    // The clicked row must not be the selected one beforehand, or the later check that the
    // selection stayed put would prove nothing.
    ASSERT_NE(Selected, Row);
    const bool Before = R.Memo1->WordWrap();
    // The point lies five pixels right of the splitter, on the check box, and halfway down the
    // row: with row 3 and a row height of 20, y is 3.5 * 20 = 70.
    QTest::mouseClick(I->Grid(), Qt::LeftButton, {},
                      QPoint(int(I->SplitterPos() + 5), int((Row + 0.5) * I->RowHeight())));
    // Both texts are compared with Memo1's earlier state, which relies on the two starting with
    // the same WordWrap.
    EXPECT_NE(R.Memo1->WordWrap(), Before);
    EXPECT_NE(R.Memo2->WordWrap(), Before);
    EXPECT_EQ(I->ItemIndex(), Selected);
    // Unselected rows paint their values in navy through the library's canvas.
    QImage Grid(I->Grid()->size(), QImage::Format_ARGB32);
    I->Grid()->render(&Grid);
    int Navy = 0;
    for (int Y = 0; Y < Grid.height(); ++Y)
        for (int X = int(I->SplitterPos()); X < Grid.width(); ++X) {
            const QRgb P = Grid.pixel(X, Y);
            // Adds 1 for a pixel with clear blue and hardly any red or green. White background,
            // black text and the pale edges of smoothed letters do not count.
            Navy += qBlue(P) > 90 && qRed(P) < 60 && qGreen(P) < 60;
        }
    // A floor rather than an exact count, since the number of coloured pixels depends on the font
    // that draws the values.
    EXPECT_GT(Navy, 50);
    // A click on the name selects the row instead.
    QTest::mouseClick(I->Grid(), Qt::LeftButton, {}, QPoint(20, int((Row + 0.5) * I->RowHeight())));
    EXPECT_EQ(I->ItemIndex(), Row);
    // Still the toggled state: the click on the name has not switched the value back.
    EXPECT_NE(R.Memo1->WordWrap(), Before);
}

namespace {

// A text object of an application's own, with one property no help text names.
class TInspOwnMemo : public TvekMemoView {
    VEK_CLASS(TInspOwnMemo, TvekMemoView)
public:
    explicit TInspOwnMemo(TComponent* AOwner) : TvekMemoView(AOwner) {}
    // Adds the one extra property on top of those inherited from the text object. The same member
    // pointer serves as reader and writer, so the inspector works on the field directly.
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop(QStringLiteral("Unexplained"), &TInspOwnMemo::FUnexplained, &TInspOwnMemo::FUnexplained);
    }
    bool FUnexplained = false;
};

} // namespace

// The help line: the text of the object's class or of its nearest ancestor that has one, then the
// common text; a property with neither shows the common key, as the string store hands it out.
TEST(Inspector, TheHelpLineShowsTheClassTextTheCommonTextOrTheKey) {
    TInspRig R;
    auto* Own = new TInspOwnMemo(R.Band);
    Own->SetName(QStringLiteral("Own1"));
    struct TCase {
        TObject* Object;
        const char* Property;
        const char* Help;
    };
    // The first two cases expect the same text, because Wysiwyg reaches the derived class from
    // TvekMemoView. The last shows the form of a missing text, "prop" followed by the property's
    // name, which is the prefix the next test searches for.
    const TCase Cases[] = {
        {R.Memo1, "Wysiwyg", "Determines whether the text object lays its text out as it prints"},
        {Own, "Wysiwyg", "Determines whether the text object lays its text out as it prints"},
        {R.Band, "Height", "The height of the object"},
        {Own, "Unexplained", "propUnexplained"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Property);
        EXPECT_EQ(vek_test::HelpOf(R.Insp(), C.Object, QLatin1String(C.Property)), QLatin1String(C.Help));
        // The label still names the property after HelpOf returns, so the text just compared
        // belongs to that row.
        EXPECT_EQ(R.Insp()->PropL()->text(), QLatin1String(C.Property));
    }
}

// Every property row of the report, its pages, bands, datasets and of every object of the palette
// (each kind of two-dimensional symbol too), sub-rows unfolded, has a help text: none shows a key.
TEST(Inspector, EveryRowOfTheBuiltInObjectsHasAHelpText) {
    TInspRig R;
    std::vector<TObject*> Objects{
        &R.Report, R.Page, R.Band, R.Memo1, new TvekDialogPage(&R.Report), new TvekUserDataSet(&R.Report)};
    TvekObjectCollection* Palette = vekObjects();
    // Palette entries without a class have nothing to create and are skipped. The others are
    // created with the page as owner.
    for (int I = 0; I < Palette->Count(); ++I)
        if (auto* Item = static_cast<TvekObjectItem*>(Palette->Items(I)); Item->ClassRef != nullptr)
            Objects.push_back(Item->ClassRef->Create(R.Page));
    TvekObjectInspector* I = R.Insp();
    for (TObject* O : Objects) {
        // An object with a BarType property is inspected three times, as kinds 0, 1 and 2; any
        // other object once. The kind is set before Inspect, so the rows are those of that kind.
        const bool Kinds = GetPropInfo(O, QStringLiteral("BarType")) != nullptr;
        for (int Kind = 0; Kind < (Kinds ? 3 : 1); ++Kind) {
            if (Kinds) SetOrdProp(O, QStringLiteral("BarType"), Kind);
            I->Inspect({O});
            // RowCount is read again on each pass. Unfolding a row puts its sub-rows below it, so
            // the loop reaches them later and unfolds those that have sub-rows of their own.
            for (int Row = 0; Row < I->RowCount(); ++Row)
                if (I->Row(Row)->SubProperty() != nullptr && !I->Row(Row)->Expanded()) {
                    I->Row(Row)->SetExpanded(true);
                    // Lays the rows out again after unfolding, so that the new sub-rows are
                    // counted when the loop goes on.
                    I->DoResize();
                }
            for (int Row = 0; Row < I->RowCount(); ++Row) {
                // Selecting the row is what moves the help line to it. An empty text and one
                // starting with "prop" both count as missing, and the failure names the class and
                // the property.
                I->SetItemIndex(Row);
                const QString Help = I->DescrL()->text();
                EXPECT_FALSE(Help.isEmpty() || Help.startsWith(QLatin1String("prop")))
                    << O->ClassName().toStdString() << " " << I->Row(Row)->Editor()->GetName().toStdString()
                    << ": " << Help.toStdString();
            }
        }
    }
}

TEST(Inspector, DatasetsListOthersAndRebindTexts) {
    TInspRig R;
    auto* Customers = new TvekUserDataSet(&R.Report);
    Customers->SetUserName(QStringLiteral("Customers"));
    auto* Orders = new TvekUserDataSet(&R.Report);
    Orders->SetUserName(QStringLiteral("Orders"));
    // The two datasets are entered in the report's own list as well as being created with the
    // report as owner; the names typed below are looked up among the report's datasets.
    R.Report.DataSets()->Add(Customers);
    R.Report.DataSets()->Add(Orders);
    R.Memo1->SetDataSet(Customers);
    R.Memo1->SetDataField(QStringLiteral("Name"));
    // The text refers to the dataset by name, so changing the DataSet property has to rewrite the
    // expression along with the link.
    R.Memo1->Memo()->SetText(QStringLiteral("[Customers.\"Name\"]"));

    R.Select({R.Memo1});
    EXPECT_EQ(R.Shown(QStringLiteral("DataSet")), QStringLiteral("Customers"));
    R.Type(QStringLiteral("DataSet"), QStringLiteral("Orders"));
    QTest::keyClick(R.Insp()->Edit1(), Qt::Key_Return);
    EXPECT_EQ(R.Memo1->DataSet(), Orders);
    // [Customers."Name"] has become [Orders."Name"]: the dataset part is exchanged and the field
    // kept. trimmed() drops a line break at the end of the text.
    EXPECT_EQ(R.Memo1->Memo()->Text().trimmed(), QStringLiteral("[Orders.\"Name\"]"));

    // An unknown name is refused with a message, and the link made a moment ago stays.
    R.Type(QStringLiteral("DataSet"), QStringLiteral("Nobody"));
    QTest::keyClick(R.Insp()->Edit1(), Qt::Key_Return);
    EXPECT_EQ(R.Memo1->DataSet(), Orders);
    ASSERT_FALSE(R.Dialogs->Messages.isEmpty());
    EXPECT_EQ(R.Dialogs->Messages.last(), QStringLiteral("Invalid property value"));

    // A dataset's own name is not among the datasets it may take.
    TvekDataSetProperty Editor(R.Form.get());
    // The property's description comes from the text, but the object being edited is Customers
    // itself. That is what lets GetValues leave out the dataset under edit.
    Editor.AddObject(Customers, GetPropInfo(R.Memo1, QStringLiteral("DataSet")));
    Editor.GetValues();
    EXPECT_LT(Editor.Values()->IndexOf(QStringLiteral("Customers")), 0);
    // Orders is present, so the missing Customers is not just the result of an empty list.
    EXPECT_GE(Editor.Values()->IndexOf(QStringLiteral("Orders")), 0);
}

TEST(Inspector, UnknownPaperNameIsAnInvalidValue) {
    TInspRig R;
    R.Select({R.Page});
    const int Before = R.Page->PaperSize();
    // The editor is used directly, without the inspector, so the exception itself can be caught.
    // Through the inspector a refused value ends as a message box, as the tests above show.
    TvekPaperProperty Editor(R.Form.get());
    Editor.AddObject(R.Page, GetPropInfo(R.Page, QStringLiteral("PaperSize")));
    try {
        Editor.SetValue(QStringLiteral("No Such Paper"));
        FAIL() << "an unknown paper was taken";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Invalid property value"));
    }
    EXPECT_EQ(R.Page->PaperSize(), Before);
}

// A cross-tab's event gets a handler with the parameters that event passes, in each language.
TEST(EventEditor, ACrossTabEventsHandlerTakesThatEventsParameters) {
    vekRegisterObjects();
    // The declarations pin down each language's notation. Pascal groups parameters by type and
    // marks an output with var, JScript has no types and marks it with &, and C++Script gives a
    // type to each parameter.
    const struct {
        const char* Language;
        const char* Event;
        const char* Declaration;
    } Cases[] = {
        {"PascalScript", "OnPrintCell",
         "procedure Cross1OnPrintCell(Memo: TvekMemoView; RowIndex, ColumnIndex, CellIndex: Integer; "
         "RowValues, ColumnValues, Value: Variant);"},
        {"PascalScript", "OnCalcHeight",
         "procedure Cross1OnCalcHeight(RowIndex: Integer; RowValues: Variant; var Height: Extended);"},
        {"JScript", "OnCalcWidth", "function Cross1OnCalcWidth(ColumnIndex, ColumnValues, &Width)"},
        {"C++Script", "OnPrintRowHeader",
         "void Cross1OnPrintRowHeader(TvekMemoView Memo, variant HeaderIndexes, variant HeaderValues, "
         "variant Value)"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Event);
        // A fresh rig for each case, so that script, language and event start without anything
        // from the case before.
        TInspRig R;
        R.Report.SetScriptLanguage(QLatin1String(C.Language));
        // Fills the script with the language's empty program. A handler can only be added to a
        // script that has its main block, as a later test shows for Pascal.
        vekEmptyCode(R.Form->Code(), QLatin1String(C.Language));
        auto* Cross = new TvekCrossView(R.Band);
        Cross->SetName(QStringLiteral("Cross1"));
        R.Select({Cross});
        // Tab 1 holds the events. FindRow searches the tab being shown, so the tab has to be
        // switched before the lookup.
        R.Insp()->SetTabIndex(1);
        const int Row = R.Insp()->FindRow(QLatin1String(C.Event));
        ASSERT_GE(Row, 0);
        R.Insp()->SetItemIndex(Row);
        // On an event row, EditRow creates the handler when there is none, writes its name into
        // the event and moves the script's caret into its body.
        R.Insp()->EditRow();
        const QString Handler = QStringLiteral("Cross1") + QLatin1String(C.Event);
        EXPECT_EQ(GetStrProp(Cross, QLatin1String(C.Event)), Handler);
        TStrings* Code = R.Form->Code();
        // Gives the zero-based index of the declaration line within Code, or a negative number
        // when the script has no such handler.
        const int Decl = vekLocateEventHandler(Code, QLatin1String(C.Language), Handler);
        ASSERT_GE(Decl, 0) << Code->Text().toStdString();
        EXPECT_EQ(Code->Strings(Decl).toStdString(), C.Declaration);
    }
}

TEST(EventEditor, CreatesTheHandlerInEachLanguageWithTheCaretInItsBody) {
    for (const char* Lang : {"PascalScript", "C++Script", "BasicScript", "JScript"}) {
        TInspRig R;
        R.Report.SetScriptLanguage(QLatin1String(Lang));
        // The empty program must be in place before EditRow runs, because the new procedure is
        // inserted into it.
        vekEmptyCode(R.Form->Code(), QLatin1String(Lang));
        R.Select({R.Memo1});
        R.Insp()->SetTabIndex(1);
        const int Row = R.Insp()->FindRow(QStringLiteral("OnBeforePrint"));
        ASSERT_GE(Row, 0) << Lang;
        R.Insp()->SetItemIndex(Row);
        R.Insp()->EditRow();
        EXPECT_EQ(GetStrProp(R.Memo1, QStringLiteral("OnBeforePrint")), QStringLiteral("Memo1OnBeforePrint"));
        TStrings* Code = R.Form->Code();
        const int Decl =
            vekLocateEventHandler(Code, QLatin1String(Lang), QStringLiteral("Memo1OnBeforePrint"));
        ASSERT_GE(Decl, 0) << Lang << "\n" << Code->Text().toStdString();
        const QPoint Caret = R.Form->CodePos();
        EXPECT_EQ(Caret.x(), 3) << Lang;
        EXPECT_GT(Caret.y() - 1, Decl) << Lang;
        EXPECT_TRUE(Code->Strings(Caret.y() - 1).trimmed().isEmpty()) << Lang << ": the caret is in the body";
        EXPECT_TRUE(R.Form->Modified()) << Lang;

        // A second time only jumps: the script keeps one handler.
        const int Lines = Code->Count();
        R.Insp()->EditRow();
        EXPECT_EQ(Code->Count(), Lines) << Lang;
        // The same body line as the first time, but column 1, since the event now names its
        // handler.
        EXPECT_EQ(R.Form->CodePos(), QPoint(1, Decl + 3)) << Lang;
    }
}

// Where the caret lands in a handler's body: column 3 whenever the event had no handler named, also
// when the script already holds a procedure of that name (it is taken, not added twice); column 1 for
// the handler the event names.
TEST(EventEditor, TheCaretColumnFollowsWhetherTheEventNamedItsHandler) {
    struct TCase {
        const char* What;
        bool InScript, Named;
        int Column;
    };
    const TCase Cases[] = {
        {"new", false, false, 3}, {"in the script, not named", true, false, 3}, {"named", true, true, 1}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.What);
        TInspRig R;
        R.Report.SetScriptLanguage(QStringLiteral("PascalScript"));
        vekEmptyCode(R.Form->Code(), QStringLiteral("PascalScript"));
        R.Select({R.Memo1});
        R.Insp()->SetTabIndex(1);
        // Opens the event as a double click on its row would. The row is looked up on each call,
        // because the inspector may have been refreshed in between.
        const auto Open = [&] {
            R.Insp()->SetItemIndex(R.Insp()->FindRow(QStringLiteral("OnBeforePrint")));
            R.Insp()->EditRow();
        };
        // The starting states are made with the designer's own means: a first Open puts the
        // handler in the script and names it in the event, and clearing the event then gives "in
        // the script, not named".
        if (C.InScript) {
            Open();
            if (!C.Named) {
                // The event is changed behind the inspector's back, so the inspector is refreshed
                // and the events tab chosen again before the next Open.
                SetStrProp(R.Memo1, QStringLiteral("OnBeforePrint"), QString());
                R.Form->UpdateInspector();
                R.Insp()->SetTabIndex(1);
            }
        }
        TStrings* Code = R.Form->Code();
        const int Lines = Code->Count();
        Open();
        EXPECT_EQ(GetStrProp(R.Memo1, QStringLiteral("OnBeforePrint")), QStringLiteral("Memo1OnBeforePrint"));
        const int Decl =
            vekLocateEventHandler(Code, QStringLiteral("PascalScript"), QStringLiteral("Memo1OnBeforePrint"));
        ASSERT_GE(Decl, 0);
        // Compared only when the handler was there already; in the "new" case the script is
        // expected to grow.
        if (C.InScript) EXPECT_EQ(Code->Count(), Lines) << "one handler only";
        EXPECT_EQ(R.Form->CodePos(), QPoint(C.Column, Decl + 3));
    }
}

TEST(EventEditor, ANamedHandlerMissingFromTheScriptIsAddedAndAScriptWithoutMainChangesNothing) {
    TInspRig R;
    R.Report.SetScriptLanguage(QStringLiteral("PascalScript"));
    vekEmptyCode(R.Form->Code(), QStringLiteral("PascalScript"));
    // The event names a procedure the script does not contain. The handler is then created under
    // that name, "Gone", and not under one built from the object and the event.
    SetStrProp(R.Memo1, QStringLiteral("OnBeforePrint"), QStringLiteral("Gone"));
    R.Select({R.Memo1});
    R.Insp()->SetTabIndex(1);
    R.Insp()->SetItemIndex(R.Insp()->FindRow(QStringLiteral("OnBeforePrint")));
    R.Insp()->EditRow();
    EXPECT_GE(vekLocateEventHandler(R.Form->Code(), QStringLiteral("PascalScript"), QStringLiteral("Gone")),
              0);

    // A Pascal script without its main block can take no handler: the event stays empty.
    R.Form->Code()->SetText(QStringLiteral("procedure X;\nbegin\nend;"));
    // Memo2 is used here because its event is still empty; Memo1's names "Gone" by now.
    R.Select({R.Memo2});
    R.Insp()->SetTabIndex(1);
    R.Insp()->SetItemIndex(R.Insp()->FindRow(QStringLiteral("OnBeforePrint")));
    R.Insp()->EditRow();
    // The name is not left behind in the event when the procedure could not be inserted, so the
    // event does not refer to a missing handler.
    EXPECT_TRUE(GetStrProp(R.Memo2, QStringLiteral("OnBeforePrint")).isEmpty());
    ASSERT_FALSE(R.Dialogs->Messages.isEmpty());
    EXPECT_EQ(R.Dialogs->Messages.last(), QStringLiteral("Could not locate the main proc"));
}

TEST(ComponentEditors, TextCommandsChangeOnlyTextsAndBandsOnlyTheFirst) {
    TInspRig R;
    // Both texts start with wrapping on, so switching it off below is a visible change in each.
    R.Memo1->SetWordWrap(true);
    R.Memo2->SetWordWrap(true);
    R.Select({R.Memo1, R.Memo2, R.Band});
    // The editor is picked by Memo1's class, but its commands work on the designer's current
    // selection: the same E acts on another selection further down. No menu is passed where only
    // commands are run. The caller owns the returned editor.
    std::unique_ptr<TvekComponentEditor> E(
        vekComponentEditors()->GetComponentEditor(R.Memo1, R.Form.get(), nullptr));
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->ClassName(), QStringLiteral("TvekMemoEditor"));
    EXPECT_TRUE(E->HasEditor()) << "a double click opens the text dialog";
    // Command 4 sets word wrap to the state given as the second argument. It returns true because
    // something changed, although the band in the selection has no such property.
    EXPECT_TRUE(E->Execute(4, false));
    EXPECT_FALSE(R.Memo1->WordWrap());
    EXPECT_FALSE(R.Memo2->WordWrap());

    // A restricted object is skipped; with all restricted nothing is reported.
    R.Memo2->SetRestrictions({rfDontModify});
    R.Select({R.Memo2});
    // The value asked for differs from the current one, so the false result and the unchanged text
    // both come from the restriction and not from there being nothing to do.
    EXPECT_FALSE(E->Execute(4, true));
    EXPECT_FALSE(R.Memo2->WordWrap());

    // The menu of a text holds the view and text items with their states.
    QMenu Menu;
    std::unique_ptr<TvekComponentEditor> M(
        vekComponentEditors()->GetComponentEditor(R.Memo1, R.Form.get(), &Menu));
    // The callback is left empty because the test reads the finished items from the menu itself.
    M->GetMenuItems([](TObject*) {});
    // A checked item gets a trailing star. "Word Wrap" without one therefore also shows that
    // Memo1's wrapping is off, while "Shift*" must be on.
    QStringList Items;
    for (QAction* A : Menu.actions())
        if (!A->isSeparator()) Items << A->text() + (A->isChecked() ? QStringLiteral("*") : QString());
    EXPECT_TRUE(Items.contains(QStringLiteral("Word Wrap"))) << Items.join(u'|').toStdString();
    EXPECT_TRUE(Items.contains(QStringLiteral("Shift*"))) << Items.join(u'|').toStdString();
}

TEST(ComponentEditors, ResetPageNumbersAlsoStartsANewPage) {
    TInspRig R;
    auto* Group = new TvekGroupHeader(R.Page);
    Group->SetName(QStringLiteral("GroupHeader1"));
    R.Select({Group});
    std::unique_ptr<TvekComponentEditor> E(
        vekComponentEditors()->GetComponentEditor(Group, R.Form.get(), nullptr));
    ASSERT_EQ(E->ClassName(), QStringLiteral("TvekGroupHeaderEditor"));
    EXPECT_TRUE(E->HasEditor());
    // Command 3 switches ResetPageNumbers and, when turned on, StartNewPage with it. The link
    // works one way: turning it off below leaves StartNewPage at 1.
    EXPECT_TRUE(E->Execute(3, true));
    EXPECT_EQ(GetOrdProp(Group, QStringLiteral("ResetPageNumbers")), 1);
    EXPECT_EQ(GetOrdProp(Group, QStringLiteral("StartNewPage")), 1);
    EXPECT_TRUE(E->Execute(3, false));
    EXPECT_EQ(GetOrdProp(Group, QStringLiteral("ResetPageNumbers")), 0);
    EXPECT_EQ(GetOrdProp(Group, QStringLiteral("StartNewPage")), 1);

    // Two bands selected: no band items, and a command acts on the first band only.
    auto* Other = new TvekGroupHeader(R.Page);
    R.Select({Group, Other});
    // Declared before the editor that fills it, so it is destroyed after that editor.
    QMenu Menu;
    std::unique_ptr<TvekComponentEditor> M(
        vekComponentEditors()->GetComponentEditor(Group, R.Form.get(), &Menu));
    M->GetMenuItems([](TObject*) {});
    // With two bands selected a single action remains in the menu.
    EXPECT_EQ(Menu.actions().size(), 1);
    // Command 14 is StartNewPage, still on for Group from the steps above, so clearing it is a
    // real change.
    EXPECT_TRUE(M->Execute(14, false));
    EXPECT_EQ(GetOrdProp(Group, QStringLiteral("StartNewPage")), 0);
    EXPECT_EQ(GetOrdProp(Other, QStringLiteral("StartNewPage")), 0);
    // Command 2 is DrillDown. It is the check that tells the bands apart: Group, first in the
    // selection, changes and Other does not.
    M->Execute(2, true);
    EXPECT_EQ(GetOrdProp(Group, QStringLiteral("DrillDown")), 1);
    EXPECT_EQ(GetOrdProp(Other, QStringLiteral("DrillDown")), 0);
}

TEST(ComponentEditors, AButtonWithoutHandlerGetsOneASecondDoubleClickOnlyJumps) {
    TInspRig R;
    R.Report.SetScriptLanguage(QStringLiteral("PascalScript"));
    vekEmptyCode(R.Form->Code(), QStringLiteral("PascalScript"));
    auto* Dialog = new TvekDialogPage(&R.Report);
    Dialog->SetName(QStringLiteral("DialogPage1"));
    auto* Button = new TvekButtonControl(Dialog);
    Button->SetName(QStringLiteral("Button1"));
    Button->SetParent(Dialog);
    R.Select({Button});
    std::unique_ptr<TvekComponentEditor> E(
        vekComponentEditors()->GetComponentEditor(Button, R.Form.get(), nullptr));
    ASSERT_EQ(E->ClassName(), QStringLiteral("TvekDialogControlEditor"));
    ASSERT_TRUE(E->HasEditor());
    // Edit returns true because the button has changed: its OnClick now names the new handler.
    EXPECT_TRUE(E->Edit());
    EXPECT_EQ(GetStrProp(Button, QStringLiteral("OnClick")), QStringLiteral("Button1OnClick"));
    const int Decl = vekLocateEventHandler(R.Form->Code(), QStringLiteral("PascalScript"),
                                           QStringLiteral("Button1OnClick"));
    ASSERT_GE(Decl, 0);
    EXPECT_EQ(R.Form->CodePos(), QPoint(3, Decl + 3));
    const int Lines = R.Form->Code()->Count();
    // The handler is named already, so this call moves the caret and changes neither button nor
    // script. It returns false and leaves the line count as it was.
    EXPECT_FALSE(E->Edit());
    EXPECT_EQ(R.Form->Code()->Count(), Lines);
    EXPECT_EQ(R.Form->CodePos(), QPoint(1, Decl + 3));

    // A script that cannot take the handler leaves the button without one.
    auto* Other = new TvekButtonControl(Dialog);
    Other->SetName(QStringLiteral("Button2"));
    R.Form->Code()->SetText(QStringLiteral("procedure X;\nbegin\nend;"));
    std::unique_ptr<TvekComponentEditor> F(
        vekComponentEditors()->GetComponentEditor(Other, R.Form.get(), nullptr));
    // The script set above has no main block. Edit reports failure, OnClick stays empty and the
    // message explains why.
    EXPECT_FALSE(F->Edit());
    EXPECT_TRUE(GetStrProp(Other, QStringLiteral("OnClick")).isEmpty());
    EXPECT_EQ(R.Dialogs->Messages.last(), QStringLiteral("Could not locate the main proc"));
}

TEST(BarcodeEditor, CancelAndABadZoomLeaveTheObjectOkAppliesAndSizes) {
    TInspRig R;
    auto* B = new TvekBarCodeView(R.Band);
    B->SetName(QStringLiteral("BarCode1"));
    // Gives the object the size of its default symbol. That width is the reference for the check
    // after OK.
    B->AutoSize();
    const double Width = B->Width();
    R.Select({B});
    std::unique_ptr<TvekComponentEditor> E(
        vekComponentEditors()->GetComponentEditor(B, R.Form.get(), nullptr));
    ASSERT_EQ(E->ClassName(), QStringLiteral("TvekBarcodeEditor"));
    EXPECT_TRUE(E->HasEditor());

    // Sets each field to something other than the object's present value, so that any field
    // written too early would show.
    const auto Fill = [](TvekBarcodeEditorForm* F, const QString& Zoom) {
        F->CodeE->setText(QStringLiteral("[Orders.\"No\"]"));
        F->TypeCB->setCurrentIndex(int(bcCodeEAN13));
        F->CalcCheckSumCB->setChecked(true);
        F->ZoomE->setText(Zoom);
        F->Rotation90RB->setChecked(true);
    };
    // Cancel after editing every field.
    QTimer::singleShot(0, [&] {
        auto* F = qobject_cast<TvekForm*>(QApplication::activeModalWidget());
        auto* Form = dynamic_cast<TvekBarcodeEditorForm*>(F);
        ASSERT_NE(Form, nullptr);
        // The list has an entry for each symbology, in the order of the enumeration: an index in
        // the list is the enumeration's value, which Fill relies on too.
        EXPECT_EQ(Form->TypeCB->count(), 23);
        EXPECT_EQ(Form->TypeCB->currentIndex(), int(bcCode39));
        Fill(Form, QStringLiteral("2"));
        Form->CancelB->click();
    });
    // False tells the caller that nothing has changed, and the checks below confirm it field by
    // field.
    EXPECT_FALSE(E->Edit());
    EXPECT_EQ(B->BarType(), bcCode39);
    EXPECT_TRUE(B->FExpression.isEmpty());
    EXPECT_EQ(B->Rotation(), 0);
    EXPECT_DOUBLE_EQ(B->FZoom, 1.0);

    // A zoom that is no number keeps the dialog open and the object as it was.
    TvekBarcodeEditorForm Form(R.Form.get());
    // The dialog is driven without its modal loop. The barcode must be set before FormShow, which
    // fills the fields from it.
    Form.Barcode = B;
    Form.FormShow();
    Fill(&Form, QStringLiteral("1.5x"));
    Form.OkClick();
    // A result of mrNone is what keeps a modal dialog open. The fields that were valid are held
    // back along with the zoom, so a refused OK does not apply half of the input.
    EXPECT_EQ(Form.ModalResult(), mrNone);
    EXPECT_EQ(B->BarType(), bcCode39);
    EXPECT_TRUE(B->FExpression.isEmpty());
    EXPECT_FALSE(B->FCalcCheckSum);
    EXPECT_EQ(R.Dialogs->Messages.last(), QStringLiteral("Invalid property value"));

    // The decimal comma is accepted here as well and gives 1.5.
    Form.ZoomE->setText(QStringLiteral("1,5"));
    // Upright again, so the width compared below runs along the bars as the one measured at the
    // start did.
    Form.Rotation0RB->setChecked(true);
    Form.OkClick();
    EXPECT_EQ(B->BarType(), bcCodeEAN13);
    EXPECT_EQ(B->FExpression, QStringLiteral("[Orders.\"No\"]"));
    EXPECT_DOUBLE_EQ(B->FZoom, 1.5);
    EXPECT_NE(B->Width(), Width) << "the object takes the size of its new symbol";

    // The preview shows the chosen symbology of 12345678, whatever the code field holds.
    QImage Shot(Form.ExamplePB->size(), QImage::Format_ARGB32);
    // Drawing into an image works although the dialog was not shown. Dark pixels are then counted
    // to prove that a symbol was painted at all.
    Form.ExamplePB->render(&Shot);
    int Dark = 0;
    for (int Y = 0; Y < Shot.height(); ++Y)
        for (int X = 0; X < Shot.width(); ++X) Dark += qGray(Shot.pixel(X, Y)) < 60;
    EXPECT_GT(Dark, 500);
}

// The barcode's menu leads with its two switches, showing the object's state, and then has the view
// items after one separator; the switches go to every modifiable barcode of the selection.
TEST(BarcodeEditor, TheMenuSwitchesChecksumAndTextOfTheModifiableBarcodes) {
    TInspRig R;
    TvekBarCodeView* Bars[3];
    for (int I = 0; I < 3; ++I) {
        Bars[I] = new TvekBarCodeView(R.Band);
        Bars[I]->SetName(QStringLiteral("BarCode%1").arg(I + 1));
        Bars[I]->SetBarType(bcCodeEAN13);
        Bars[I]->FText = QStringLiteral("12345");
        Bars[I]->AutoSize();
    }
    // The third barcode must ignore the commands below and so serves as the control.
    Bars[2]->SetRestrictions({rfDontModify});
    QMenu Menu;
    std::unique_ptr<TvekComponentEditor> M(
        vekComponentEditors()->GetComponentEditor(Bars[0], R.Form.get(), &Menu));
    M->GetMenuItems([](TObject*) {});
    QStringList Items;
    // Turns the menu into a list of texts, "-" for a separator and a star for a checked item, so
    // that order and states are compared in one go.
    for (QAction* A : Menu.actions())
        Items << (A->isSeparator() ? QStringLiteral("-") : A->text() + (A->isChecked() ? "*" : ""));
    ASSERT_GE(Items.size(), 4) << Items.join(u'|').toStdString();
    // The separator is the first action, so the two switches stand at positions 1 and 2. The at(1)
    // and at(2) further down depend on this.
    EXPECT_EQ(Items.mid(0, 4), QStringList({"-", "Calc Checksum", "Show Text*", "Shift*"}))
        << Items.join(u'|').toStdString();
    EXPECT_EQ(Items.count(QStringLiteral("-")), 1) << Items.join(u'|').toStdString();

    // The text object in the middle shows that a mixed selection is allowed: the commands pass
    // over it and still reach the second barcode.
    R.Select({Bars[0], R.Memo1, Bars[1], Bars[2]});
    EXPECT_TRUE(M->Execute(1, true));
    EXPECT_TRUE(M->Execute(2, false));
    for (int I = 0; I < 3; ++I) {
        SCOPED_TRACE(I);
        // Command 1 has turned the checksum on for the first two barcodes, and command 2 has
        // turned their text off. The third keeps its defaults, checksum off and text shown.
        EXPECT_EQ(Bars[I]->FCalcCheckSum, I < 2);
        EXPECT_EQ(Bars[I]->FShowText, I == 2);
    }
    // The new check digit sizes the symbol at once: EAN-13 and its digit before the bars.
    EXPECT_DOUBLE_EQ(Bars[0]->Width(), 95 + 8);
    Items.clear();
    // A new menu and editor, because the items take their check marks from the object when they
    // are made.
    QMenu Again;
    std::unique_ptr<TvekComponentEditor> N(
        vekComponentEditors()->GetComponentEditor(Bars[0], R.Form.get(), &Again));
    N->GetMenuItems([](TObject*) {});
    EXPECT_TRUE(Again.actions().at(1)->isChecked());
    EXPECT_FALSE(Again.actions().at(2)->isChecked());

    // Only restricted barcodes: nothing to switch, nothing reported.
    R.Select({Bars[2]});
    EXPECT_FALSE(M->Execute(1, false));
    EXPECT_FALSE(Bars[2]->FCalcCheckSum);
}

// The code field's button opens the designer's expression editor on the code: its OK puts the edited
// expression into the field, its Cancel leaves the field; the object takes the field only with the
// dialog's own OK.
TEST(BarcodeEditor, TheCodeButtonEditsTheCodeInTheExpressionEditor) {
    TInspRig R;
    auto* B = new TvekBarCodeView(R.Band);
    B->SetName(QStringLiteral("BarCode1"));
    B->FExpression = QStringLiteral("<Orders.\"No\">");
    TvekBarcodeEditorForm Form(R.Form.get());
    Form.Barcode = B;
    Form.FormShow();
    // The order of the cases matters: the second opens on the text the first has left in the
    // field.
    const struct {
        bool Ok;
        const char* Asked; // what the expression editor opens with
        const char* Shown; // the field afterwards
    } Cases[] = {{true, "<Orders.\"No\">", "<Orders.\"No\"> + 1"},
                 {false, "<Orders.\"No\"> + 1", "<Orders.\"No\"> + 1"}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Ok);
        // Prepared before the click, which does not return until the expression editor is closed.
        // Seen tells afterwards whether that window came up at all.
        const auto Seen = vek_test::OnModal<TvekExprEditorForm>([&](TvekExprEditorForm* F) {
            EXPECT_EQ(F->ExprMemo->toPlainText(), QLatin1String(C.Asked));
            F->ExprMemo->selectAll();
            QTest::keyClicks(F->ExprMemo,
                             C.Ok ? QStringLiteral("<Orders.\"No\"> + 1") : QStringLiteral("[Date]"));
            (C.Ok ? F->OkB : F->CancelB)->click();
        });
        Form.CodeE->Button()->click();
        EXPECT_TRUE(*Seen) << "the button opened no expression editor";
        // In the second case "[Date]" was typed and cancelled, so the field keeps the expression
        // from the first case.
        EXPECT_EQ(Form.CodeE->text(), QLatin1String(C.Shown));
    }
    // Two rounds of editing have changed the field but not the object; OkClick below makes the
    // transfer.
    EXPECT_EQ(B->FExpression, QStringLiteral("<Orders.\"No\">"));
    Form.OkClick();
    EXPECT_EQ(B->FExpression, QStringLiteral("<Orders.\"No\"> + 1"));
}

// On a shown designer, a real click on the code field's button opens the expression editor over the
// barcode editor, and its answer goes into the field and, with OK, into the object.
TEST(BarcodeEditorDisplay, ARealClickOnTheCodeButtonBringsTheExpressionEditorsAnswer) {
    // The test moves the real mouse pointer, which needs an X server; on any other platform it is
    // skipped, not failed.
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TInspRig R;
    auto* B = new TvekBarCodeView(R.Band);
    B->SetName(QStringLiteral("BarCode1"));
    B->FExpression = QStringLiteral("<Orders.\"No\">");
    R.Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(R.Form.get()));
    R.Select({B});
    std::unique_ptr<TvekComponentEditor> E(
        vekComponentEditors()->GetComponentEditor(B, R.Form.get(), nullptr));
    const QString Answer = QStringLiteral("<Orders.\"No\"> * 10");
    // Stays a null string until the expression editor has been read, and so doubles as the
    // "already answered" flag of the timer below.
    QString Asked;
    // The expression editor runs its own modal loop inside the click; it is answered from there.
    QTimer Watch;
    Watch.setInterval(20);
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        auto* X = dynamic_cast<TvekExprEditorForm*>(QApplication::activeModalWidget());
        // Ticks before the expression editor appears do nothing. Asked is set before any typing,
        // so a tick that arrives during the answer does not type it a second time.
        if (X == nullptr || !Asked.isNull()) return;
        Asked = X->ExprMemo->toPlainText();
        EXPECT_TRUE(vek_test::SavePicture(X->screen()->grabWindow(0).toImage(),
                                          QStringLiteral("barcode-editor-expression.png")));
        X->ExprMemo->selectAll();
        QTest::keyClicks(X->ExprMemo, Answer);
        X->OkB->click();
    });
    // The steps are nested: Edit opens the barcode editor, this function runs inside its loop, the
    // real click opens the expression editor, and the timer answers that one. It must be prepared
    // before Edit is called.
    const auto Shown = vek_test::OnModal<TvekBarcodeEditorForm>([&](TvekBarcodeEditorForm* F) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(F));
        F->activateWindow();
        QApplication::processEvents();
        QWidget* Button = F->CodeE->Button();
        EXPECT_TRUE(Button->isVisible());
        EXPECT_TRUE(F->CodeE->rect().contains(Button->geometry())) << "the button stands inside the field";
        // Screen coordinates, because the pointer is moved by a tool outside the program.
        const QPoint At = Button->mapToGlobal(Button->rect().center());
        Watch.start();
        vek_test::Xdo({QStringLiteral("mousemove"), QString::number(At.x()), QString::number(At.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
        // The click arrives through the X server at some later moment. Waiting keeps events
        // running, for ten seconds at most, until the answer has come back into the field.
        EXPECT_TRUE(QTest::qWaitFor([&] { return F->CodeE->text() == Answer; }, 10000))
            << F->CodeE->text().toStdString();
        Watch.stop();
        EXPECT_TRUE(vek_test::SavePicture(F->grab(), QStringLiteral("barcode-editor-code.png")));
        F->OkB->click();
    });
    EXPECT_TRUE(E->Edit());
    EXPECT_TRUE(*Shown);
    EXPECT_EQ(Asked, QStringLiteral("<Orders.\"No\">"));
    EXPECT_EQ(B->FExpression, Answer);
}

TEST(Inspector, LockDropsTheListsAndAnOwnInspectorInspectsAnyObjects) {
    TInspRig R;
    R.Select({R.Memo1});
    ASSERT_NE(R.Insp()->PropertyList(), nullptr);
    R.Form->Lock();
    // Locking releases the list of property editors and the rows with it, so that none is left
    // pointing at an object that may go away.
    EXPECT_EQ(R.Insp()->PropertyList(), nullptr);
    EXPECT_EQ(R.Insp()->RowCount(), 0);

    // A second inspector, docked elsewhere, shows what it is given.
    QWidget Host;
    // Declared after Host and therefore destroyed before it, while the panel's parent still
    // exists.
    TvekObjectInspector Own(R.Form.get());
    Own.MainPanel()->setParent(&Host);
    // Works although the designer is locked: the objects come from the caller and not from the
    // designer's selection.
    Own.Inspect({R.Memo2});
    EXPECT_GE(Own.FindRow(QStringLiteral("WordWrap")), 0);
    EXPECT_EQ(Own.ObjectsCB()->currentText(), QStringLiteral("Memo2: TvekMemoView"));
    Own.SetSplitterPos(120);
    EXPECT_EQ(Own.SplitterPos(), 120);
    Own.FormDeactivate();
}

// One wheel notch over the grid scrolls one row, up or down, and half notches (a touch pad) add up to
// one; the name/value split starts at half the grid's width and keeps a place the user gave it.
TEST(ObjectInspector, AWheelNotchScrollsOneRowAndTheSplitStartsHalfway) {
    TInspRig R;
    R.Form->show();
    R.Select({R.Memo1});
    QWidget* Panel = R.Insp()->MainPanel();
    auto* Box = Panel->findChild<QScrollArea*>();
    ASSERT_NE(Box, nullptr);
    // Few enough rows shown that the grid scrolls.
    Box->setFixedHeight(int(R.Insp()->RowHeight() * 6));
    QApplication::processEvents();
    QScrollBar* V = Box->verticalScrollBar();
    // The steps below reach four rows down at the furthest, so there must be at least that much
    // way to scroll, or the end of the bar would cut a step short.
    ASSERT_GT(V->maximum(), int(R.Insp()->RowHeight() * 4));
    // Scroll bars count whole pixels, so the row height is rounded the same way before the
    // comparison.
    const int Row = int(std::nearbyint(R.Insp()->RowHeight()));
    struct TStep {
        int Delta, Moved;
    };
    // A notch is 120 units. Counted in rows, the position goes 1, 2, 1, then stays at 1 for the
    // first half notch, reaches 2 with the second, and ends at 4 after a double notch. The first
    // half must be remembered between events.
    const TStep Steps[] = {{-120, Row}, {-120, Row}, {120, -Row}, {-60, 0}, {-60, Row}, {-240, 2 * Row}};
    for (const TStep& S : Steps) {
        SCOPED_TRACE(S.Delta);
        const int Before = V->value();
        QWidget* Viewport = Box->viewport();
        // Only the angle is filled in and the pixel distance left empty, as an ordinary mouse
        // wheel reports it.
        QWheelEvent Wheel(QPointF(5, 5), Viewport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, S.Delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Viewport, &Wheel);
        EXPECT_EQ(V->value() - Before, S.Moved);
    }

    const int W = R.Insp()->Grid()->width();
    ASSERT_GT(W, 100);
    EXPECT_EQ(R.Insp()->SplitterPos(), W / 2);
    Panel->resize(Panel->width() + 60, Panel->height());
    QApplication::processEvents();
    EXPECT_EQ(R.Insp()->SplitterPos(), R.Insp()->Grid()->width() / 2) << "it follows until placed";
    // From here on the place is the user's, and the change of width that follows no longer moves
    // it.
    R.Insp()->SetSplitterPos(70);
    Panel->resize(Panel->width() - 40, Panel->height());
    QApplication::processEvents();
    EXPECT_EQ(R.Insp()->SplitterPos(), 70);
}

// The designer with the inspector docked, on a text object, as a picture on the real display.
TEST(InspectorPicture, TheDockedInspectorOnATextObject) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs a display";
    TInspRig R;
    R.Form->show();
    R.Select({R.Memo1});
    R.Insp()->SetItemIndex(R.Insp()->FindRow(QStringLiteral("Left")));
    // Gives the window time to be laid out and painted before the picture is taken.
    QTest::qWait(300);
    const QImage Shot = R.Form->grab().toImage();
    EXPECT_TRUE(vek_test::SavePicture(Shot, QStringLiteral("designer_inspector.png")));
}

namespace {

// The Font.Name row of Memo1, chosen, with its value list open.
QWidget* OpenFontNameList(TInspRig& R) {
    TvekObjectInspector* I = R.Insp();
    const int FontRow = I->FindRow(QStringLiteral("Font"));
    if (FontRow < 0) return nullptr;
    // Font's parts become rows only once it is unfolded and the rows are laid out again; without
    // both steps the loop below would find none.
    I->Row(FontRow)->SetExpanded(true);
    I->DoResize();
    // Sub-rows follow their parent directly and have a depth above 0. Stopping at the next row of
    // depth 0 keeps the search inside Font, so the component's own Name cannot be found by
    // mistake.
    for (int Row = FontRow + 1; Row < I->RowCount() && I->RowDepth(Row) > 0; ++Row)
        if (I->Row(Row)->Editor()->GetName() == u"Name") {
            // The row must be selected first, as the list opens for the selected row.
            I->SetItemIndex(Row);
            I->ShowValueList();
            QApplication::processEvents();
            return I->ValueList();
        }
    return nullptr;
}

} // namespace

// The font name list is chosen from as a list is: the frame follows the keys and the mouse, Enter or a
// click anywhere in an entry takes the framed entry, half wheel notches add up, and near the screen's
// foot the list opens upwards inside the screen.
TEST(ObjectInspectorValueList, KeysMouseAndWheelChooseTheFramedEntry) {
    TInspRig R;
    // At the top of the screen there is room for the list to open downwards, which the last part
    // of the test takes as its starting point.
    R.Form->move(0, 0);
    R.Form->show();
    R.Select({R.Memo1});
    const double H = R.Insp()->RowHeight();
    QStringList Names;
    {
        // The first opening only collects the names in the order in which the list shows them; the
        // picks below are checked by position in it.
        QWidget* List = OpenFontNameList(R);
        ASSERT_NE(List, nullptr);
        TvekPropertyEditor* Editor = R.Insp()->Row(R.Insp()->ItemIndex())->Editor();
        for (int I = 0; I < Editor->Values()->Count(); ++I) Names << Editor->Values()->Strings(I);
        List->close();
        QApplication::processEvents();
    }
    // The picks need entries beyond the first page, both to page down and to scroll.
    ASSERT_GT(Names.size(), 12) << "the machine's fonts";
    // Events are sent straight to the list, so the outcome does not depend on keyboard focus or on
    // where the real pointer is.
    const auto Press = [](QWidget* List, Qt::Key Key) {
        QKeyEvent E(QEvent::KeyPress, Key, Qt::NoModifier);
        QApplication::sendEvent(List, &E);
    };
    const auto Move = [](QWidget* List, QPointF At) {
        QMouseEvent E(QEvent::MouseMove, At, List->mapToGlobal(At), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(List, &E);
    };
    const auto Wheel = [](QWidget* List, int Delta) {
        QWheelEvent E(QPointF(5, 5), List->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, Delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(List, &E);
    };
    const auto Click = [](QWidget* List, QPointF At) {
        QMouseEvent E(QEvent::MouseButtonPress, At, List->mapToGlobal(At), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(List, &E);
    };
    struct TPick {
        const char* Name;
        std::function<void(QWidget*)> Do;
        int Wanted;
    };
    const int Last = int(Names.size()) - 1;
    const TPick Picks[] = {
        {"Home, three downs, Enter",
         [&](QWidget* L) {
             // Home frames entry 0, and three downs lead to entry 3, counted from zero.
             for (Qt::Key K : {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
                 Press(L, K);
         },
         3},
        {"Home, page down, up, Enter",
         [&](QWidget* L) {
             // Page down goes from entry 0 to entry 7, and one up gives 6.
             for (Qt::Key K : {Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Enter}) Press(L, K);
         },
         6},
        {"End, Enter",
         [&](QWidget* L) {
             for (Qt::Key K : {Qt::Key_End, Qt::Key_Enter}) Press(L, K);
         },
         Last},
        {"lower half of the third entry",
         [&](QWidget* L) {
             // Entries begin one pixel below the list's top. At 2.9 row heights the point is still
             // in entry 2, so the position must be cut off and not rounded, which would give 3.
             Move(L, QPointF(20, 1 + 2.9 * H));
             Click(L, QPointF(20, 1 + 2.9 * H));
         },
         2},
        {"two half notches, then the top edge of the fourth entry",
         [&](QWidget* L) {
             // The two halves scroll the list by one entry. The point just past three row heights
             // is the fourth place on view, which then holds entry 4 instead of 3.
             Wheel(L, -60);
             Wheel(L, -60);
             Move(L, QPointF(20, 1 + 3 * H + 0.5));
             Click(L, QPointF(20, 1 + 3 * H + 0.5));
         },
         4},
    };
    for (const TPick& P : Picks) {
        SCOPED_TRACE(P.Name);
        // Starting from a name that is not in the list ensures that each pick changes the font, so
        // an earlier pick's result cannot pass for the present one.
        R.Memo1->Font()->SetName(QStringLiteral("No Such Font"));
        R.Form->UpdateInspector();
        // The list may be deleted once a choice is made. The guarded pointer turns null in that
        // case, and the check below accepts either a deleted or a hidden list.
        const QPointer<QWidget> List = OpenFontNameList(R);
        ASSERT_FALSE(List.isNull());
        P.Do(List);
        QApplication::processEvents();
        EXPECT_TRUE(List.isNull() || !List->isVisible()) << "a choice closes the list";
        EXPECT_EQ(R.Memo1->Font()->Name(), Names.at(P.Wanted));
    }

    // Near the foot of the screen.
    const QRect Room = R.Form->screen()->availableGeometry();
    QWidget* List = OpenFontNameList(R);
    ASSERT_NE(List, nullptr);
    // Where the list's top stands while it opens downwards.
    const QPoint Down = List->geometry().topLeft();
    List->close();
    QApplication::processEvents();
    // Lowers the window until that top would be 4 pixels above the screen's lower edge. With the
    // edge at 1079 and the top at 300 the window moves down 775, and the list would begin at 1075,
    // with no room beneath.
    R.Form->move(R.Form->x(), R.Form->y() + Room.bottom() - Down.y() - 4);
    QApplication::processEvents();
    List = OpenFontNameList(R);
    ASSERT_NE(List, nullptr);
    EXPECT_TRUE(Room.contains(List->geometry()))
        << List->y() << "+" << List->height() << " in " << Room.height();
    // Being on the screen is not enough: a list merely pushed up would cover its row. It has to
    // end at least a row's height above the lower edge.
    EXPECT_LE(List->geometry().bottom(), Room.bottom() - int(H)) << "it stands above its row";
    List->close();
}

// A list narrower than the value column opens one pixel wider than it, three pixels left of the edit; a
// wider one keeps its width and ends at the grid's right edge.
TEST(ObjectInspectorValueList, TheListCoversTheValueColumnOrEndsAtTheGridsRightEdge) {
    TInspRig R;
    R.Form->move(0, 0);
    R.Form->show();
    R.Select({R.Memo1});
    QApplication::processEvents();
    TvekObjectInspector* I = R.Insp();
    QWidget* Grid = I->Edit1()->parentWidget();
    const int Align = I->FindRow(QStringLiteral("Align"));
    ASSERT_GE(Align, 0);
    for (const bool Narrow : {false, true}) {
        SCOPED_TRACE(Narrow ? "narrow column" : "wide column");
        // The first pass leaves nearly the whole grid to the values, the second a column of 30
        // pixels, which is narrower than the list.
        I->SetSplitterPos(Narrow ? Grid->width() - 30 : 40);
        I->SetItemIndex(Align);
        I->ShowValueList();
        QApplication::processEvents();
        QWidget* List = I->ValueList();
        ASSERT_NE(List, nullptr);
        // This is the first pixel to the right of the grid, while right() is the last one inside
        // the list, hence the + 1 in the comparison.
        const int GridRight = Grid->mapToGlobal(QPoint(Grid->width(), 0)).x();
        if (Narrow) {
            EXPECT_GT(List->width(), Grid->width() - I->SplitterPos());
            EXPECT_EQ(List->geometry().right() + 1, GridRight);
        } else {
            EXPECT_EQ(List->width(), int(Grid->width() - I->SplitterPos() + 1));
            EXPECT_EQ(List->x(), I->Edit1()->mapToGlobal(QPoint(0, 0)).x() - 3);
        }
        // Closed before the next pass, because the grid is not laid out while a list is open and
        // the new splitter place would have no effect.
        List->close();
        QApplication::processEvents();
    }
}

// While the value list is open the grid lays nothing out and leaving the window commits no typed text,
// but its rows stay painted; once the list closes, by a choice or a click outside, all of it works again.
TEST(ObjectInspectorValueList, WhileTheListIsOpenTheGridStandsStillAndLeavingCommitsNothing) {
    TInspRig R;
    R.Form->move(0, 0);
    R.Form->show();
    R.Select({R.Memo1});
    QApplication::processEvents();
    TvekObjectInspector* I = R.Insp();
    const int Align = I->FindRow(QStringLiteral("Align"));
    const int Name = I->FindRow(QStringLiteral("Name"));
    ASSERT_GE(Align, 0);
    ASSERT_GE(Name, 0);
    // True only when the grid's picture is pure white throughout. The conversion to RGB32 sets the
    // top byte of each pixel to FF, so one comparison is enough.
    const auto Blank = [&] {
        const QImage Shot = I->Grid()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int Y = 0; Y < Shot.height(); ++Y)
            for (int X = 0; X < Shot.width(); ++X)
                if (Shot.pixel(X, Y) != 0xFFFFFFFFu) return false;
        return true;
    };
    // Sent directly to the edit, which need not have the focus while the list is open.
    const auto Key = [&](Qt::Key K) {
        QKeyEvent E(QEvent::KeyPress, K, Qt::NoModifier);
        QApplication::sendEvent(I->Edit1(), &E);
    };
    for (const bool ByChoice : {false, true}) {
        SCOPED_TRACE(ByChoice ? "closed by a choice" : "closed from outside");
        I->SetItemIndex(Align);
        const QString Stored = I->Row(Align)->Editor()->GetValue();
        ASSERT_FALSE(Stored.isEmpty());
        // Confirms that the rows are painted before the list opens, so the same check afterwards
        // has something to compare with.
        EXPECT_FALSE(Blank());
        I->ShowValueList();
        QApplication::processEvents();
        const QPointer<QWidget> List = I->ValueList();
        ASSERT_FALSE(List.isNull());
        EXPECT_FALSE(I->ComboBtn()->isEnabled());
        EXPECT_FALSE(Blank()) << "the rows stay painted under the list";

        // Remembered so that choosing another row can be shown to leave the edit where it is while
        // the list is open.
        const QRect EditAt = I->Edit1()->geometry();
        I->SetItemIndex(Name);
        EXPECT_EQ(I->Edit1()->geometry(), EditAt) << "no layout while the list is open";
        // Back to the row whose value is about to be typed over; the typed text belongs to the
        // selected row.
        I->SetItemIndex(Align);
        // Puts the cursor at the end without selecting anything, so Backspace removes one
        // character and the text differs from the stored value.
        I->Edit1()->end(false);
        Key(Qt::Key_Backspace); // a typed change
        EXPECT_NE(I->Edit1()->text(), Stored);
        I->FormDeactivate();
        EXPECT_EQ(I->Row(Align)->Editor()->GetValue(), Stored) << "leaving commits nothing";

        // The choice made is the value already stored, so both ways of closing leave the object
        // the same and share the checks below.
        if (ByChoice)
            I->ChooseValue(Stored);
        else
            List->close();
        QApplication::processEvents();
        EXPECT_TRUE(I->ComboBtn()->isEnabled());
        I->DisableUpdate(); // the designer's own lock does blank the rows
        EXPECT_TRUE(Blank());
        I->EnableUpdate();
        EXPECT_FALSE(Blank());
        // After closing from outside the edit may still hold the shortened text; Escape brings
        // back the stored value, which shows that the keys work again.
        Key(Qt::Key_Escape);
        EXPECT_EQ(I->Edit1()->text(), Stored);
        I->SetItemIndex(Name);
        EXPECT_NE(I->Edit1()->geometry(), EditAt) << "the edit follows the row again";
    }
}
