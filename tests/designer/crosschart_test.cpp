// The cross-tab and chart editors, the series gallery, and the cross-tab's edges on the design surface:
// what drops and edits write into the object, that Cancel gives the object back, the checks made
// before any field is written, and the style sheet's places.

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "core/report/vekStyles.h"
#include "designer/vekChartEditor.h"
#include "designer/vekChartGallery.h"
#include "designer/vekCrossEditor.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekInsp.h"
#include "objects/chart/vekChart.h"
#include "objects/vekCross.h"
#include "rtl/List.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "tests/support/Pictures.h"
#include "tests/support/PropertyHelpLine.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>

using namespace vekora;

namespace {

// Records messages and answers the input box with Answer.
class TCrossDialogs : public TRecordingDialogs {
public:
    bool InputQuery(const QString&, const QString&, QString& Value, bool) override {
        Value = Answer;
        return !Answer.isEmpty();
    }
    QString Answer;
};

// A report with a sales dataset, a data-bound and a script-filled cross-tab and a chart on its page, a
// designer over it, and the settings file (where the style sheet lives) in a folder of its own.
struct TCrossRig {
    TCrossDialogs* Dialogs;
    std::unique_ptr<TDialogService> SavedService;
    QTemporaryDir Dir;
    QString SavedIni;
    TvekReport Report;
    TvekReportPage* Page;
    TvekReportTitle* Band;
    TvekMasterData* Data;
    TvekUserDataSet* Sales;
    TvekDBCrossView* Cross;
    TvekCrossView* ScriptCross;
    TvekChartView* Chart;
    std::unique_ptr<TvekDesignerForm> Designer;

    TCrossRig() {
        auto Service = std::make_unique<TCrossDialogs>();
        Dialogs = Service.get();
        SavedService = SetDialogService(std::move(Service));
        SavedIni = vekIniFileName();
        vekSetIniFileName(Dir.filePath(QStringLiteral("cross.config")));
        Report.SetIniFile(Dir.filePath(QStringLiteral("cross.config")));
        Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Band = new TvekReportTitle(Page);
        Band->SetName(QStringLiteral("ReportTitle1"));
        Band->SetBounds(0, 0, 700, 300);
        Data = new TvekMasterData(Page);
        Data->SetName(QStringLiteral("MasterData1"));
        Data->SetBounds(0, 320, 700, 200);
        Sales = new TvekUserDataSet(&Report);
        Sales->SetName(QStringLiteral("Sales"));
        Sales->SetUserName(QStringLiteral("Sales"));
        Sales->Fields()->SetText(QStringLiteral("Country\nYear\nQuarter\nAmount\n"));
        Report.DataSets()->Add(Sales);
        Data->SetDataSet(Sales);
        Cross = new TvekDBCrossView(Band);
        Cross->SetName(QStringLiteral("Cross1"));
        Cross->SetBounds(20, 10, 100, 40);
        ScriptCross = new TvekCrossView(Band);
        ScriptCross->SetName(QStringLiteral("Cross2"));
        ScriptCross->SetBounds(400, 10, 100, 40);
        Chart = new TvekChartView(Data);
        Chart->SetName(QStringLiteral("Chart1"));
        Chart->SetBounds(20, 10, 300, 150);
        Designer = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Designer->FormShow(Designer.get());
        Designer->SetPage(Page);
    }
    ~TCrossRig() {
        Designer.reset();
        vekSetIniFileName(SavedIni == vekDefaultIniFileName() ? QString() : SavedIni);
        SetDialogService(std::move(SavedService));
    }
    static QByteArray Stored(TvekComponent* C) {
        TMemoryStream S;
        C->SaveToStream(&S, false, true, false);
        return S.Bytes();
    }
    // The Country-by-Year cross-tab the editor's sample shows.
    void CountryByYear() {
        Cross->SetDataSet(Sales);
        Cross->RowFields()->SetText(QStringLiteral("Country\n"));
        Cross->ColumnFields()->SetText(QStringLiteral("Year\n"));
        Cross->CellFields()->SetText(QStringLiteral("Amount\n"));
        Cross->SetRowLevels(1);
        Cross->SetColumnLevels(1);
        Cross->SetCellLevels(1);
    }
};

// Shows Form modally and runs Act once it is up. A form Act leaves open is closed with mrAbort.
TModalResult CxRunModal(TvekForm& Form, const std::function<void()>& Act) {
    QTimer::singleShot(0, &Form, [&] {
        Act();
        if (Form.isVisible()) Form.SetModalResult(mrAbort);
    });
    return Form.ShowModal();
}

void CxSelect(TvekListBox* List, const QString& Text) {
    for (int I = 0; I < List->count(); ++I)
        if (List->item(I)->text() == Text) List->setCurrentRow(I);
}

// Drags the item Text of From onto To, as a drop on the end of To.
void CxDrag(TvekCrossEditorForm& F, TvekListBox* From, const QString& Text, TvekListBox* To) {
    CxSelect(From, Text);
    ASSERT_EQ(From->currentItem()->text(), Text);
    F.RowsLBDragEnter(To, From);
    F.LBDragDrop(To, From, QPoint(5, To->height() - 2));
}

QStringList CxLines(TvekListBox* List) {
    QStringList L;
    for (int I = 0; I < List->count(); ++I) L << List->item(I)->text();
    return L;
}

// What a cross-tab shows and prints: its published settings, and the text and look of the first Count
// memos of each list (the lists only grow).
QStringList CxState(TvekCustomCrossView* C, const std::array<int, 5>& Count) {
    // Laid out first, as every drawing of the sample does, so that only what the user set differs.
    QPointF Size;
    C->DrawCross(nullptr, Size, 0, 0);
    TMemoryStream S;
    C->SaveToStream(&S, false, true, false);
    QStringList L{
        QString::fromUtf8(S.Bytes()).remove(QRegularExpression(QStringLiteral("PropData=\"[^\"]*\"")))};
    const auto Memo = [&](TvekCustomMemoView* M) {
        L << (M == nullptr ? QStringLiteral("-")
                           : QStringLiteral("%1|%2|%3|%4|%5")
                                 .arg(M->Text())
                                 .arg(quint32(M->Color()))
                                 .arg(quint32(M->Font()->Color()))
                                 .arg(M->Font()->Style().Bits())
                                 .arg(M->Visible()));
    };
    for (int I = 0; I < Count[0]; ++I) Memo(C->CellMemos(I));
    for (int I = 0; I < Count[1]; ++I) Memo(C->CellHeaderMemos(I));
    for (int I = 0; I < Count[2]; ++I) Memo(C->ColumnMemos(I)), Memo(C->ColumnTotalMemos(I));
    for (int I = 0; I < Count[3]; ++I) Memo(C->CornerMemos(I));
    for (int I = 0; I < Count[4]; ++I) Memo(C->RowMemos(I)), Memo(C->RowTotalMemos(I));
    for (int I = 0; I < C->RowLevels(); ++I) L << QString::number(C->RowSort(I));
    for (int I = 0; I < C->ColumnLevels(); ++I) L << QString::number(C->ColumnSort(I));
    for (int I = 0; I < C->CellLevels(); ++I) L << QString::number(C->CellFunctions(I));
    return L;
}

std::array<int, 5> CxCounts(TvekCustomCrossView* C) {
    return {C->CellMemoCount(), C->CellHeaderMemoCount(), C->ColumnMemoCount(), C->CornerMemoCount(),
            C->RowMemoCount()};
}

QStringList CxMenuTexts(QMenu* Menu) {
    QStringList L;
    for (QAction* A : Menu->actions()) L << (A->isSeparator() ? QStringLiteral("-") : A->text());
    return L;
}

// The cross-tab editor over the rig's data-bound cross-tab, bound to the sales dataset.
std::unique_ptr<TvekCrossEditorForm> CxEditor(TCrossRig& R) {
    R.Cross->SetDataSet(R.Sales);
    auto F = std::make_unique<TvekCrossEditorForm>(R.Designer.get());
    F->FCross = R.Cross;
    F->FormShow();
    return F;
}

} // namespace

TEST(CrossEditor, DraggingFieldsFillsTheLevelsAndTheirCaptions) {
    TCrossRig R;
    const auto Editor = CxEditor(R);
    TvekCrossEditorForm& F = *Editor;
    ASSERT_TRUE(F.DatasetL->isVisibleTo(&F));
    EXPECT_EQ(CxLines(F.FieldsLB), QStringList({"Country", "Year", "Quarter", "Amount"}));

    CxDrag(F, F.FieldsLB, QStringLiteral("Country"), F.RowsLB);
    EXPECT_EQ(CxLines(F.FieldsLB).size(), 4); // the dataset's fields stay
    EXPECT_EQ(CxLines(F.RowsLB), QStringList({"Country"}));
    EXPECT_FALSE(F.RowsLB->CheckVisible(0));
    EXPECT_EQ(R.Cross->RowFields()->Text(), QStringLiteral("Country\n"));
    EXPECT_EQ(R.Cross->RowLevels(), 1);
    EXPECT_EQ(R.Cross->CornerMemos(3)->Text().trimmed(), QStringLiteral("Country"));

    // A second row level gives the first its subtotal switch, which the level's total memo follows.
    CxDrag(F, F.FieldsLB, QStringLiteral("Quarter"), F.RowsLB);
    EXPECT_EQ(CxLines(F.RowsLB), QStringList({"Country", "Quarter"}));
    EXPECT_TRUE(F.RowsLB->CheckVisible(0));
    EXPECT_FALSE(F.RowsLB->CheckVisible(1));
    for (bool On : {false, true}) {
        F.RowsLB->SetChecked(0, On);
        EXPECT_EQ(R.Cross->RowTotalMemos(1)->Visible(), On);
    }
    EXPECT_EQ(R.Cross->CornerMemos(4)->Text().trimmed(), QStringLiteral("Quarter"));

    // Column levels join into the title; cell fields name the corner and the cell labels.
    CxDrag(F, F.FieldsLB, QStringLiteral("Year"), F.ColumnsLB);
    CxDrag(F, F.RowsLB, QStringLiteral("Quarter"), F.ColumnsLB);
    EXPECT_EQ(R.Cross->CornerMemos(1)->Text().trimmed(), QStringLiteral("Year, Quarter"));
    EXPECT_EQ(CxLines(F.RowsLB), QStringList({"Country"}));
    CxDrag(F, F.FieldsLB, QStringLiteral("Amount"), F.CellsLB);
    EXPECT_EQ(R.Cross->CornerMemos(0)->Text().trimmed(), QStringLiteral("Amount"));
    EXPECT_EQ(R.Cross->CellLevels(), 1);

    // Dropped back on the fields a level goes, and the fields gain nothing.
    CxDrag(F, F.ColumnsLB, QStringLiteral("Year"), F.FieldsLB);
    EXPECT_EQ(CxLines(F.ColumnsLB), QStringList({"Quarter"}));
    EXPECT_EQ(CxLines(F.FieldsLB).size(), 4);
    EXPECT_EQ(R.Cross->ColumnFields()->Text(), QStringLiteral("Quarter\n"));
    EXPECT_TRUE(R.Dialogs->Messages.isEmpty()) << R.Dialogs->Messages.join(u'\n').toStdString();
}

// The subtotal box of a row level sits beside the level's button, where the row widget lets a click
// through; what it switches is what the cross-tab prints.
TEST(CrossEditor, AClickOnASubtotalBoxSwitchesTheSubtotalThatPrints) {
    TCrossRig R;
    // Two countries, two years each, one quarter.
    const auto Feed = [](TvekUserDataSet* Sales) {
        Sales->SetRangeEnd(reCount);
        Sales->SetRangeEndCount(4);
        Sales->OnGetValue = [Sales](const QString& Name, Variant& Value) {
            const int Row = Sales->RecNo();
            if (Name == u"Country") Value = Row < 2 ? QStringLiteral("DE") : QStringLiteral("FR");
            if (Name == u"Year") Value = 2023 + Row % 2;
            if (Name == u"Quarter") Value = QStringLiteral("Q1");
            if (Name == u"Amount") Value = 10 * (Row + 1);
        };
    };
    const auto Editor = CxEditor(R);
    TvekCrossEditorForm& F = *Editor;
    CxDrag(F, F.FieldsLB, QStringLiteral("Country"), F.RowsLB);
    CxDrag(F, F.FieldsLB, QStringLiteral("Year"), F.RowsLB);
    CxDrag(F, F.FieldsLB, QStringLiteral("Quarter"), F.ColumnsLB);
    CxDrag(F, F.FieldsLB, QStringLiteral("Amount"), F.CellsLB);
    F.show();
    QApplication::processEvents();
    ASSERT_TRUE(F.RowsLB->CheckVisible(0));
    ASSERT_FALSE(F.RowsLB->CheckVisible(1));
    QCheckBox* Box = F.RowsLB->ItemCheck(0);
    ASSERT_NE(Box, nullptr);
    EXPECT_TRUE(Box->isVisible());
    EXPECT_EQ(Box->text(), vekResources().Get(QStringLiteral("crSubtotal")));
    ASSERT_NE(F.RowsLB->ItemCheck(1), nullptr);
    ASSERT_NE(F.RowsLB->ItemButton(0), nullptr);
    EXPECT_FALSE(F.RowsLB->ItemCheck(1)->isVisible());
    // The box lies inside its row, right of the text, left of the button.
    const QRect Row = F.RowsLB->visualItemRect(F.RowsLB->item(0));
    const QPoint At = Box->mapTo(F.RowsLB->viewport(), Box->rect().center());
    EXPECT_TRUE(Row.contains(At));
    EXPECT_LT(Box->mapTo(F.RowsLB->viewport(), Box->rect().topRight()).x(),
              F.RowsLB->ItemButton(0)->mapTo(F.RowsLB->viewport(), QPoint(0, 0)).x());
    // The rows the saved template prints, built apart from the designer: rows of printed cells.
    const auto PrintedRows = [&R, &Feed] {
        TMemoryStream Saved;
        R.Report.SaveToStream(&Saved);
        Saved.SetPosition(0);
        TvekReport Copy;
        Copy.LoadFromStream(&Saved);
        auto* Cross = dynamic_cast<TvekDBCrossView*>(Copy.FindObject(QStringLiteral("Cross1")));
        auto* Sales = dynamic_cast<TvekUserDataSet*>(Copy.FindObject(QStringLiteral("Sales")));
        if (Cross == nullptr || Sales == nullptr) return -1;
        Feed(Sales);
        std::set<int> Rows;
        Cross->OnBeforePrintCell = [&Rows](TvekCustomMemoView*, int Row, int, int, const Variant&,
                                           const Variant&, const Variant&) { Rows.insert(Row); };
        EXPECT_TRUE(Copy.PrepareReport());
        return int(Rows.size());
    };
    const bool First = R.Cross->RowTotalMemos(1)->Visible();
    for (const bool Expected : {!First, First}) {
        // The widget a press at that point reaches, as the window system would deliver it.
        QWidget* Hit = F.RowsLB->viewport()->childAt(At);
        ASSERT_NE(Hit, nullptr);
        QTest::mouseClick(Hit, Qt::LeftButton, {}, Hit->mapFrom(F.RowsLB->viewport(), At));
        EXPECT_EQ(F.RowsLB->Checked(0), Expected);
        EXPECT_EQ(F.RowsLB->ItemCheck(0)->isChecked(), Expected);
        EXPECT_EQ(R.Cross->RowTotalMemos(1)->Visible(), Expected);
        // Four country-year rows and the grand total, and when on one subtotal row a country.
        EXPECT_EQ(PrintedRows(), Expected ? 7 : 5);
    }
    F.hide();
}

// Dragging a level within its own list moves the item that was pressed to where it is dropped; a press
// in one list leaves no item highlighted in the others.
TEST(CrossEditor, ALevelDraggedWithinItsListMovesAndOnlyOneListKeepsASelection) {
    TCrossRig R;
    const auto Editor = CxEditor(R);
    TvekCrossEditorForm& F = *Editor;
    F.resize(800, 600);
    F.show();
    QApplication::processEvents();
    for (const char* Field : {"Country", "Year", "Quarter"})
        CxDrag(F, F.FieldsLB, QLatin1String(Field), F.RowsLB);
    ASSERT_EQ(CxLines(F.RowsLB), QStringList({"Country", "Year", "Quarter"}));
    struct TCase {
        const char* Dragged;
        int OntoRow;
        QStringList After;
    };
    const TCase Cases[] = {{"Quarter", 0, {"Quarter", "Country", "Year"}},
                           {"Quarter", 2, {"Country", "Year", "Quarter"}},
                           {"Country", 1, {"Year", "Country", "Quarter"}}};
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Dragged);
        CxSelect(F.RowsLB, QLatin1String(C.Dragged));
        F.RowsLBDragEnter(F.RowsLB, F.RowsLB);
        F.LBDragDrop(F.RowsLB, F.RowsLB, F.RowsLB->visualItemRect(F.RowsLB->item(C.OntoRow)).center());
        EXPECT_EQ(CxLines(F.RowsLB), C.After);
        EXPECT_EQ(F.RowsLB->currentItem()->text(), QLatin1String(C.Dragged));
        const QString Joined = C.After.join(u'\n') + u'\n';
        EXPECT_EQ(R.Cross->RowFields()->Text(), Joined);
        // Each case starts from the first order.
        F.RowsLB->Items()->SetText(QStringLiteral("Country\nYear\nQuarter\n"));
        F.ReflectChanges(F.RowsLB, true);
    }

    CxDrag(F, F.FieldsLB, QStringLiteral("Amount"), F.CellsLB);
    for (TvekListBox* Pressed : {static_cast<TvekListBox*>(F.RowsLB), static_cast<TvekListBox*>(F.CellsLB),
                                 static_cast<TvekListBox*>(F.FieldsLB)}) {
        QTest::mouseClick(Pressed->viewport(), Qt::LeftButton, {},
                          Pressed->visualItemRect(Pressed->item(0)).center());
        int Selecting = 0;
        for (TvekListBox* L : {static_cast<TvekListBox*>(F.FieldsLB), static_cast<TvekListBox*>(F.RowsLB),
                               static_cast<TvekListBox*>(F.ColumnsLB), static_cast<TvekListBox*>(F.CellsLB)})
            Selecting += !L->selectedItems().isEmpty();
        EXPECT_EQ(Selecting, 1);
        EXPECT_FALSE(Pressed->selectedItems().isEmpty());
    }
}

TEST(CrossEditor, OnlyTheDialogsOwnListsDropAndAPlaceholderComesAndGoes) {
    TCrossRig R;
    R.Cross->SetDataSet(R.Sales);
    TvekCrossEditorForm F(R.Designer.get());
    F.FCross = R.Cross;
    F.FormShow();
    F.show();
    const QByteArray Before = TCrossRig::Stored(R.Cross);
    QListWidget Stranger;
    Stranger.addItem(QStringLiteral("Country"));
    Stranger.setCurrentRow(0);
    EXPECT_FALSE(F.LBDragOver(&Stranger));
    EXPECT_FALSE(F.LBDragOver(nullptr));
    EXPECT_TRUE(F.LBDragOver(F.FieldsLB));
    F.RowsLB->clear();
    EXPECT_FALSE(F.LBDragOver(F.RowsLB)); // an empty list has nothing to give

    // A drop from outside the program (no source widget) is refused by the list itself.
    CxSelect(F.FieldsLB, QStringLiteral("Country"));
    QMimeData Data;
    Data.setText(QStringLiteral("Country"));
    QDragEnterEvent Enter(QPoint(5, 5), Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(F.RowsLB->viewport(), &Enter);
    EXPECT_FALSE(Enter.isAccepted());
    QDropEvent Drop(QPointF(5, 5), Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(F.RowsLB->viewport(), &Drop);
    EXPECT_EQ(F.RowsLB->count(), 0);
    F.LBDragDrop(F.RowsLB, &Stranger, QPoint(5, 5));
    EXPECT_EQ(F.RowsLB->count(), 0);
    EXPECT_EQ(TCrossRig::Stored(R.Cross), Before);

    // Dragging over an empty level list shows one empty row that leaving takes away again.
    F.RowsLBDragEnter(F.RowsLB, F.FieldsLB);
    EXPECT_EQ(CxLines(F.RowsLB), QStringList({""}));
    F.RowsLBDragLeave(F.RowsLB);
    EXPECT_EQ(F.RowsLB->count(), 0);
    EXPECT_EQ(TCrossRig::Stored(R.Cross), Before);
}

TEST(CrossEditor, CancelGivesTheObjectBackAndOkKeepsTheChanges) {
    for (TModalResult Result : {mrCancel, mrOk}) {
        TCrossRig R;
        R.CountryByYear();
        const auto Counts = CxCounts(R.Cross);
        const QStringList Before = CxState(R.Cross, Counts);
        TvekCrossEditorForm F(R.Designer.get());
        F.FCross = R.Cross;
        F.FormShow();
        const TModalResult Got = CxRunModal(F, [&] {
            CxDrag(F, F.FieldsLB, QStringLiteral("Quarter"), F.RowsLB);
            F.JoinCB->setChecked(true);
            F.TitleCB->setChecked(false);
            F.StyleClick(QStringLiteral("Green"));
            F.SwapBClick();
            (Result == mrOk ? F.OkB : F.CancelB)->click();
        });
        EXPECT_EQ(Got, Result);
        if (Result == mrOk) {
            EXPECT_NE(CxState(R.Cross, Counts), Before);
            EXPECT_EQ(R.Cross->ColumnFields()->Text(), QStringLiteral("Country\nQuarter\n"));
            EXPECT_TRUE(R.Cross->FJoinEqualCells);
            EXPECT_FALSE(R.Cross->FShowTitle);
        } else {
            EXPECT_EQ(CxState(R.Cross, Counts), Before);
            EXPECT_EQ(R.Cross->DataSet(), R.Sales); // the link comes back with the rest
            EXPECT_EQ(R.Cross->RowFields()->Text(), QStringLiteral("Country\n"));
        }
    }
}

TEST(CrossEditor, LevelCountsAreCheckedBeforeAnythingChanges) {
    TCrossRig R;
    TvekCrossEditorForm F(R.Designer.get());
    F.FCross = R.ScriptCross;
    F.FormShow();
    ASSERT_TRUE(F.DimensionsL->isVisibleTo(&F));
    EXPECT_FALSE(F.SwapB->isVisibleTo(&F));
    ASSERT_EQ(R.ScriptCross->DataSet(), nullptr);
    F.RowsE->setText(QStringLiteral("2"));
    EXPECT_EQ(R.ScriptCross->RowLevels(), 2);
    EXPECT_EQ(CxLines(F.RowsLB), QStringList({"Row1", "Row2"}));
    EXPECT_EQ(R.ScriptCross->CornerMemos(3)->Text().trimmed(), QStringLiteral("Row1"));
    EXPECT_EQ(R.ScriptCross->CornerMemos(4)->Text().trimmed(), QStringLiteral("Row2"));
    // A script-filled cross-tab takes the dataset the (hidden) box holds, as a dataset-driven one does.
    EXPECT_EQ(R.ScriptCross->DataSet(), R.Sales);

    const QByteArray Before = TCrossRig::Stored(R.ScriptCross);
    const struct {
        QLineEdit* Edit;
        const char* Text;
        bool Reported;
    } Cases[] = {
        {F.RowsE, "x", true},   {F.RowsE, "-1", true},  {F.ColumnsE, "1.5", true}, {F.CellsE, "2x", true},
        {F.CellsE, "99", true}, {F.ColumnsE, "", true}, {F.RowsE, "  ", true}, // emptied: no count either
    };
    for (const auto& C : Cases) {
        R.Dialogs->Messages.clear();
        C.Edit->setText(QString::fromLatin1(C.Text));
        EXPECT_EQ(TCrossRig::Stored(R.ScriptCross), Before) << C.Text;
        EXPECT_EQ(R.Dialogs->Messages.size(), C.Reported ? 1 : 0) << C.Text;
    }
    EXPECT_EQ(R.ScriptCross->RowLevels(), 2);
    EXPECT_EQ(CxLines(F.RowsLB), QStringList({"Row1", "Row2"}));
    F.CellsE->setText(QStringLiteral("0"));
    EXPECT_EQ(R.ScriptCross->CellLevels(), 0);
}

// Memos that new levels bring take the style chosen in the dialog; before any choice they take the
// look of the memos of their kind. The memos that were there keep theirs.
TEST(CrossEditor, NewCellsAndTotalsTakeTheChosenStyle) {
    TCrossRig R;
    TvekCrossEditorForm F(R.Designer.get());
    F.FCross = R.ScriptCross;
    F.FormShow();
    TvekCustomCrossView* C = R.ScriptCross;
    const auto Look = [](TvekCustomMemoView* M) {
        return QStringLiteral("%1/%2/%3")
            .arg(quint32(M->Color()), 0, 16)
            .arg(quint32(M->Font()->Color()), 0, 16)
            .arg(M->Font()->Style().Bits());
    };
    // No choice yet: a new cell level's memos look like the first cell, the rest stays.
    C->CellMemos(0)->SetColor(TAlphaColor(0xFF123456u));
    C->CellHeaderMemos(0)->SetColor(TAlphaColor(0xFF654321u));
    const QString Cell = Look(C->CellMemos(0)), Header = Look(C->CellHeaderMemos(0));
    const QString GrandRow = Look(C->RowTotalMemos(0));
    F.CellsE->setText(QStringLiteral("2"));
    ASSERT_EQ(C->CellLevels(), 2);
    EXPECT_EQ(Look(C->CellMemos(C->CellMemoCount() - 1)), Cell);
    EXPECT_EQ(Look(C->CellHeaderMemos(C->CellHeaderMemoCount() - 1)), Header);
    EXPECT_EQ(Look(C->RowTotalMemos(0)), GrandRow);

    // Once a style is chosen, new rows, their totals and cells take it.
    F.StyleClick(QStringLiteral("Gray and Orange"));
    TvekStyles* Style = F.FStyleSheet->Find(QStringLiteral("Gray and Orange"));
    ASSERT_NE(Style, nullptr);
    C->CellMemos(0)->SetColor(TAlphaColor(0xFF0000FFu)); // a memo changed after the choice keeps its look
    const int Cells = C->CellMemoCount();
    F.RowsE->setText(QStringLiteral("3"));
    ASSERT_EQ(C->RowLevels(), 3);
    ASSERT_GT(C->CellMemoCount(), Cells);
    const auto Styled = [&](TvekCustomMemoView* M, const char* Role) {
        TvekStyleItem* Item = Style->Find(QLatin1String(Role));
        ASSERT_NE(Item, nullptr) << Role;
        EXPECT_EQ(quint32(M->Color()), quint32(Item->Color())) << Role;
        EXPECT_EQ(quint32(M->Font()->Color()), quint32(Item->Font()->Color())) << Role;
        EXPECT_EQ(M->Font()->Style().Bits(), Item->Font()->Style().Bits()) << Role;
    };
    Styled(C->RowMemos(2), "row");
    Styled(C->RowTotalMemos(2), "rowtotal");
    Styled(C->CornerMemos(C->CornerMemoCount() - 1), "corner");
    Styled(C->CellMemos(C->CellMemoCount() - 1), "cell");
    EXPECT_EQ(quint32(C->CellMemos(0)->Color()), 0xFF0000FFu);
}

TEST(CrossEditor, SortAndFunctionMenusActOnThePressedLevel) {
    TCrossRig R;
    R.CountryByYear();
    R.Cross->RowFields()->SetText(QStringLiteral("Country\nQuarter\n"));
    R.Cross->SetRowLevels(2);
    TvekCrossEditorForm F(R.Designer.get());
    F.FCross = R.Cross;
    F.FormShow();
    F.RowsLB->setCurrentRow(0);
    F.LBButtonClick(F.RowsLB, 1);
    EXPECT_EQ(F.RowsLB->currentRow(), 1);
    EXPECT_TRUE(F.FSortMenuList[0]->isChecked()); // ascending is the default
    F.SortPopup->hide();
    F.FSortMenuList[3]->trigger();
    EXPECT_EQ(R.Cross->RowSort(1), soGrouping);
    EXPECT_EQ(R.Cross->RowSort(0), soAscending);
    F.LBButtonClick(F.CellsLB, 0);
    EXPECT_TRUE(F.FFuncMenuList[1]->isChecked()); // sum
    F.FuncPopup->hide();
    F.FFuncMenuList[4]->trigger();
    EXPECT_EQ(R.Cross->CellFunctions(0), cfAvg);
    // Choosing another dataset empties the levels.
    auto* Other = new TvekUserDataSet(&R.Report);
    Other->SetName(QStringLiteral("Other"));
    Other->SetUserName(QStringLiteral("Other"));
    Other->Fields()->SetText(QStringLiteral("A\n"));
    R.Report.DataSets()->Add(Other);
    F.FormShow();
    F.DatasetCB->setCurrentIndex(F.DatasetCB->findText(QStringLiteral("Other")));
    F.DatasetCBClick(F.DatasetCB);
    EXPECT_EQ(CxLines(F.FieldsLB), QStringList({"A"}));
    EXPECT_EQ(R.Cross->DataSet(), Other);
    EXPECT_EQ(R.Cross->RowLevels() + R.Cross->ColumnLevels() + R.Cross->CellLevels(), 0);
}

// The dataset box acts on a change of its entry, however made; picking the entry already chosen again
// keeps the levels. The window opens on the screen's centre with OK focused and a minimise button.
TEST(CrossEditor, OnlyAChangedDatasetEmptiesTheLevelsAndTheDialogOpensCentred) {
    TCrossRig R;
    R.CountryByYear();
    auto* Other = new TvekUserDataSet(&R.Report);
    Other->SetName(QStringLiteral("Other"));
    Other->SetUserName(QStringLiteral("Other"));
    Other->Fields()->SetText(QStringLiteral("A\nB\n"));
    R.Report.DataSets()->Add(Other);
    std::unique_ptr<TvekCrossEditorForm> F = CxEditor(R);
    ASSERT_EQ(F->DatasetCB->currentText(), QStringLiteral("Sales"));
    EXPECT_EQ(CxLines(F->RowsLB), QStringList({"Country"}));
    Q_EMIT F->DatasetCB->activated(F->DatasetCB->currentIndex());
    EXPECT_EQ(CxLines(F->RowsLB), QStringList({"Country"}));
    EXPECT_EQ(R.Cross->RowLevels(), 1);
    // A change made through the box alone, with no click handler called by hand.
    F->DatasetCB->setCurrentIndex(F->DatasetCB->findText(QStringLiteral("Other")));
    EXPECT_EQ(CxLines(F->FieldsLB), QStringList({"A", "B"}));
    EXPECT_TRUE(F->RowsLB->count() + F->ColumnsLB->count() + F->CellsLB->count() == 0);
    EXPECT_EQ(R.Cross->DataSet(), Other);
    EXPECT_EQ(R.Cross->RowLevels() + R.Cross->ColumnLevels() + R.Cross->CellLevels(), 0);

    EXPECT_TRUE(F->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
    R.Designer->setGeometry(Screen.left(), Screen.top(), 300, 200);
    R.Designer->show();
    CxRunModal(*F, [&] {
        EXPECT_LE((F->frameGeometry().center() - Screen.center()).manhattanLength(), 4);
        EXPECT_EQ(F->focusWidget(), F->OkB);
    });
}

TEST(CrossEditor, StylesComeFromTheSettingsFolderAndAreWrittenOnlyThere) {
    TCrossRig R;
    R.CountryByYear();
    const QString File = vekCrossStylesFileName();
    EXPECT_EQ(File, R.Dir.filePath(QStringLiteral("crossstyles.xml")));
    {
        // Without a file: the separator, the save entry and the ten built-in styles, last one first.
        TvekCrossEditorForm F(R.Designer.get());
        const QStringList Menu = CxMenuTexts(F.StylePopup);
        ASSERT_EQ(Menu.size(), 12);
        EXPECT_EQ(Menu[0], QStringLiteral("-"));
        EXPECT_EQ(Menu[1], QStringLiteral("Save current style..."));
        EXPECT_EQ(Menu[2], QStringLiteral("Orange and White"));
        EXPECT_EQ(Menu[11], QStringLiteral("White"));
        F.FCross = R.Cross;
        F.FormShow();
        F.StyleClick(QStringLiteral("Gray and Orange"));
        EXPECT_EQ(quint32(R.Cross->ColumnMemos(0)->Color()), 0xFF808080u);
        EXPECT_EQ(quint32(R.Cross->ColumnMemos(0)->Font()->Color()), 0xFFFFFFFFu);
        EXPECT_EQ(quint32(R.Cross->CellMemos(0)->Color()), 0xFFFFCC00u);
        EXPECT_TRUE(R.Cross->RowTotalMemos(0)->Font()->Style().Contains(fsBold));
        EXPECT_FALSE(QFile::exists(File));

        // Saving under a new name adds a set, under an old one updates it; the menu lists each once.
        R.Cross->CellMemos(0)->SetColor(TAlphaColor(0xFF123456u));
        R.Dialogs->Answer = QStringLiteral("Mine");
        F.SaveStyleMIClick();
        ASSERT_TRUE(QFile::exists(File));
        R.Dialogs->Answer = QStringLiteral("gray");
        F.SaveStyleMIClick();
        EXPECT_EQ(CxMenuTexts(F.StylePopup).size(), 13);
        EXPECT_EQ(CxMenuTexts(F.StylePopup).count(QStringLiteral("Mine")), 1);
        R.Dialogs->Answer.clear();
        F.SaveStyleMIClick(); // an empty answer writes nothing
    }
    {
        // The written sheet is read back, built-in styles included.
        TvekStyleSheet Sheet;
        vekLoadCrossStyles(&Sheet);
        EXPECT_EQ(Sheet.Count(), 11);
        ASSERT_NE(Sheet.Find(QStringLiteral("Mine")), nullptr);
        EXPECT_EQ(quint32(Sheet.Find(QStringLiteral("Mine"))->Find(QStringLiteral("cell"))->Color()),
                  0xFF123456u);
        EXPECT_EQ(quint32(Sheet.Find(QStringLiteral("Gray"))->Find(QStringLiteral("cell"))->Color()),
                  0xFF123456u);
    }
    {
        // Without a sheet in the settings folder the one beside the program serves; it is never written.
        ASSERT_TRUE(QFile::remove(File));
        const QString Beside = QCoreApplication::applicationDirPath() + QStringLiteral("/crossstyles.xml");
        ASSERT_FALSE(QFile::exists(Beside));
        struct TRemove {
            QString Name;
            ~TRemove() { QFile::remove(Name); }
        } Remove{Beside};
        QFile Out(Beside);
        ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
        Out.write(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<stylesheet><style Name=\"Beside\"><item Name=\"cell\" Color=\"-1\"/></style></stylesheet>");
        Out.close();
        TvekStyleSheet Sheet;
        vekLoadCrossStyles(&Sheet);
        ASSERT_EQ(Sheet.Count(), 1) << R.Dialogs->Messages.join(u'\n').toStdString();
        EXPECT_EQ(Sheet.Items(0)->Name(), QStringLiteral("Beside"));
        TvekCrossEditorForm F(R.Designer.get());
        F.FCross = R.Cross;
        F.FormShow();
        R.Dialogs->Answer = QStringLiteral("Saved");
        F.SaveStyleMIClick();
        EXPECT_TRUE(QFile::exists(File));
        QFile Kept(Beside);
        ASSERT_TRUE(Kept.open(QIODevice::ReadOnly));
        EXPECT_FALSE(Kept.readAll().contains("Saved"));
        vekLoadCrossStyles(&Sheet);
        EXPECT_EQ(Sheet.Count(), 2); // the settings folder's sheet now wins
    }
    // A sheet that cannot be read is reported, and the built-in one serves.
    for (const char* Broken : {"<stylesheet><style Name=\"A\"><item Name=", "<notasheet/>", ""}) {
        QFile Out(File);
        ASSERT_TRUE(Out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Out.write(Broken);
        Out.close();
        R.Dialogs->Messages.clear();
        TvekStyleSheet Sheet;
        vekLoadCrossStyles(&Sheet);
        EXPECT_EQ(Sheet.Count(), 10) << Broken;
        EXPECT_EQ(R.Dialogs->Messages.size(), 1) << Broken;
    }
}

// --- the cross-tab on the design surface -------------------------------------------------------------------

namespace {

// The surface over the rig's page, at a scale, with the cross-tab's sample drawn once.
struct TCrossSurface {
    TCrossRig& R;
    TList Objects, Selected;
    QWidget Host;
    TDesignerWorkspace* W;

    TCrossSurface(TCrossRig& Rig, double Scale) : R(Rig) {
        W = new TDesignerWorkspace(&Host);
        W->Objects = &Objects;
        W->SelectedObjects = &Selected;
        W->Page = R.Page;
        for (TvekComponent* C : R.Page->AllObjects()) Objects.Add(C);
        Selected.Add(R.Page);
        W->SetPageDimensions(800, 1000, QRect());
        W->SetScale(Scale);
        W->GridAlign = false;
        Host.resize(1700, 2100);
        Host.show();
        QApplication::processEvents();
        Draw();
    }
    ~TCrossSurface() {
        W->Objects = nullptr;
        W->SelectedObjects = nullptr;
    }
    QImage Draw() {
        TBitmapCanvas C(W->width(), W->height());
        C.Image().fill(Qt::white);
        if (C.BeginScene()) {
            W->DoDraw(&C);
            C.EndScene();
        }
        return C.Image();
    }
    void Send(QEvent::Type Type, QPointF P, Qt::MouseButtons Buttons) {
        QMouseEvent E(Type, P, W->mapToGlobal(P), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      Buttons, Qt::NoModifier);
        QApplication::sendEvent(W, &E);
    }
    void Drag(QPointF From, QPointF To) {
        Send(QEvent::MouseMove, From, Qt::NoButton);
        Send(QEvent::MouseButtonPress, From, Qt::LeftButton);
        Send(QEvent::MouseMove, From, Qt::LeftButton);
        Send(QEvent::MouseMove, To, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, To, Qt::NoButton);
    }
    // The pixel of a point of the right edge of M, in the middle of its height.
    QPointF RightEdge(TvekComponent* M) const {
        return QPointF((M->AbsLeft() + M->Width()) * W->Scale(),
                       (M->AbsTop() + M->Height() / 2) * W->Scale());
    }
    QPointF BottomEdge(TvekComponent* M) const {
        return QPointF((M->AbsLeft() + M->Width() / 2) * W->Scale(),
                       (M->AbsTop() + M->Height()) * W->Scale());
    }
};

} // namespace

TEST(CrossSurface, AnEdgeDraggedAtDoubleScaleFollowsTheMouse) {
    TCrossRig R;
    R.CountryByYear();
    R.Cross->FAutoSize = false;
    TCrossSurface S(R, 2);
    TvekCustomMemoView* Year = R.Cross->ColumnMemos(0);
    const double Width = Year->Width();
    // Over the edge the surface shows the split cursor; elsewhere inside the sample it does not.
    S.Send(QEvent::MouseMove, S.RightEdge(Year), Qt::NoButton);
    EXPECT_EQ(S.W->cursor().shape(), Qt::SplitHCursor);
    S.Send(QEvent::MouseMove, S.BottomEdge(R.Cross->CellMemos(0)), Qt::NoButton);
    EXPECT_EQ(S.W->cursor().shape(), Qt::SplitVCursor);

    S.Drag(S.RightEdge(Year), S.RightEdge(Year) + QPointF(10, 0));
    EXPECT_NEAR(Year->Width(), Width + 5, 1e-9);
    EXPECT_TRUE(R.Dialogs->Messages.isEmpty());
    // The layout takes the new width: the cell below is as wide as its column.
    S.Draw();
    EXPECT_NEAR(R.Cross->CellMemos(0)->Width(), Width + 5, 1e-9);

    const double Height = R.Cross->CellMemos(0)->Height();
    S.Drag(S.BottomEdge(R.Cross->CellMemos(0)), S.BottomEdge(R.Cross->CellMemos(0)) + QPointF(0, 8));
    EXPECT_NEAR(R.Cross->CellMemos(0)->Height(), Height + 4, 1e-9);
}

// Moves smaller than a grid step reach the cross-tab too: its edge is where the mouse is after every one.
TEST(CrossSurface, AnEdgeFollowsEachSmallStepOfTheMouseWithTheGridOn) {
    TCrossRig R;
    R.CountryByYear();
    R.Cross->FAutoSize = false;
    TCrossSurface S(R, 1);
    S.W->GridAlign = true;
    ASSERT_GT(S.W->GridX, 3);
    TvekCustomMemoView* Year = R.Cross->ColumnMemos(0);
    const double Width = Year->Width();
    const QPointF From = S.RightEdge(Year);
    S.Send(QEvent::MouseMove, From, Qt::NoButton);
    S.Send(QEvent::MouseButtonPress, From, Qt::LeftButton);
    for (int Step = 1; Step <= 4; ++Step) {
        S.Send(QEvent::MouseMove, From + QPointF(2 * Step, 0), Qt::LeftButton);
        EXPECT_NEAR(Year->Width(), Width + 2 * Step, 1e-9) << Step;
    }
    S.Send(QEvent::MouseButtonRelease, From + QPointF(8, 0), Qt::NoButton);
}

TEST(CrossSurface, ResizingAnAutoSizedCrossTabSaysHowAndAPressOffTheEdgesSelects) {
    TCrossRig R;
    R.CountryByYear();
    TCrossSurface S(R, 1);
    TvekCustomMemoView* Year = R.Cross->ColumnMemos(0);
    S.Drag(S.RightEdge(Year), S.RightEdge(Year) + QPointF(12, 0));
    ASSERT_EQ(R.Dialogs->Messages.size(), 1);
    EXPECT_EQ(R.Dialogs->Messages[0], vekResources().Get(QStringLiteral("crResize")));
    // It tells the way out: the switch that keeps the sample's size.
    EXPECT_EQ(R.Dialogs->Messages[0], QStringLiteral("Switch AutoSize off to resize the cross-tab"));
    // A small move says nothing; a press away from the edges picks the memo under it.
    R.Dialogs->Messages.clear();
    S.Draw();
    S.Drag(S.RightEdge(Year), S.RightEdge(Year) + QPointF(3, 0));
    EXPECT_TRUE(R.Dialogs->Messages.isEmpty());
    S.Draw();
    const QPointF Inside((Year->AbsLeft() + Year->Width() / 2) * S.W->Scale(),
                         (Year->AbsTop() + Year->Height() / 2) * S.W->Scale());
    S.Send(QEvent::MouseButtonPress, Inside, Qt::LeftButton);
    S.Send(QEvent::MouseButtonRelease, Inside, Qt::NoButton);
    ASSERT_EQ(S.Selected.Count(), 1);
    EXPECT_EQ(S.Selected.Items(0), static_cast<void*>(Year));
}

// --- the chart editor and the gallery -------------------------------------------------------------------

namespace {

// Opens the editor on the rig's chart as Edit does, and answers the gallery with the kind at Index of
// the Standard tab (-1: Cancel).
struct TChartRig {
    TCrossRig R;
    std::unique_ptr<TvekChartEditorForm> F;
    int GalleryPick = -1;

    TChartRig() {
        F = std::make_unique<TvekChartEditorForm>(R.Designer.get());
        F->FChart->Assign(R.Chart);
        F->OnRunGallery = [this](TvekChartGalleryForm& G) {
            if (GalleryPick < 0) return mrCancel;
            G.GetGallery()->setCurrentRow(GalleryPick);
            return mrOk;
        };
        F->FormShow();
    }
    void Add(TClass SeriesClass) {
        const auto& Classes = vekChartSeriesClasses();
        GalleryPick = int(std::find(Classes.begin(), Classes.end(), SeriesClass) - Classes.begin());
        F->AddBClick();
    }
};

} // namespace

namespace {

// The pixels of the chart's rectangle on a surface picture, and how many of them are not white.
QImage ChartArea(const QImage& Surface, TvekComponent* Chart, double Scale) {
    return Surface.copy(QRect(int(Chart->AbsLeft() * Scale) + 1, int(Chart->AbsTop() * Scale) + 1,
                              int(Chart->Width() * Scale) - 2, int(Chart->Height() * Scale) - 2));
}

int Inked(const QImage& Image) {
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) N += (Image.pixel(X, Y) & 0xFFFFFFu) != 0xFFFFFFu;
    return N;
}

int Differing(const QImage& A, const QImage& B) {
    int N = 0;
    for (int Y = 0; Y < std::min(A.height(), B.height()); ++Y)
        for (int X = 0; X < std::min(A.width(), B.width()); ++X) N += A.pixel(X, Y) != B.pixel(X, Y);
    return N;
}

} // namespace

// The chart on the design surface: a template holds no gathered values, so a chart read from one is
// drawn without any value written; after its pie was replaced by bars (as the chart editor's OK does,
// by assigning its copy back) the surface shows the bars, as a fresh chart of the same content does.
TEST(ChartSurface, TheChartIsDrawnAfterLoadingAndAfterItsSeriesChange) {
    TCrossRig R;
    R.Chart->AddSeries(TvekChartSeries::csBar);
    const QByteArray Bytes = TCrossRig::Stored(R.Chart);
    delete R.Chart;
    R.Chart = new TvekChartView(R.Data);
    {
        TMemoryStream S;
        S.Write(Bytes.constData(), Bytes.size());
        S.SetPosition(0);
        R.Chart->LoadFromStream(&S);
    }
    ASSERT_EQ(R.Chart->Chart()->SeriesCount(), 1);
    TCrossSurface Surface(R, 1);
    const QImage Loaded = ChartArea(Surface.Draw(), R.Chart, 1);
    vek_test::SavePicture(Loaded, QStringLiteral("surface-chart-loaded.png"));
    EXPECT_GT(Inked(Loaded), 500) << "the axes and walls of the empty bar chart";

    R.Chart->ClearSeries();
    R.Chart->AddSeries(TvekChartSeries::csPie);
    R.Chart->SeriesData()->GetSeries(0)->SetValues(1, vekJoinChartValues({"a", "b", "c"}));
    R.Chart->SeriesData()->GetSeries(0)->SetValues(2, vekJoinChartValues({"1", "2", "3"}));
    const QImage Pie = ChartArea(Surface.Draw(), R.Chart, 1);
    vek_test::SavePicture(Pie, QStringLiteral("surface-chart-pie.png"));

    TvekChartView Work(nullptr);
    Work.Assign(R.Chart);
    Work.ClearSeries();
    Work.AddSeries(TvekChartSeries::csBar); // a new binding: no values yet
    R.Chart->Assign(&Work);
    const QImage Bars = ChartArea(Surface.Draw(), R.Chart, 1);
    vek_test::SavePicture(Bars, QStringLiteral("surface-chart-bars.png"));

    auto* Fresh = new TvekChartView(R.Data);
    Fresh->Assign(&Work);
    Fresh->SetLeft(R.Chart->Left());
    Fresh->SetTop(R.Chart->Top());
    Surface.Objects.Remove(R.Chart);
    Surface.Objects.Add(Fresh);
    const QImage Expected = ChartArea(Surface.Draw(), Fresh, 1);
    const int Area = Bars.width() * Bars.height();
    EXPECT_GT(Differing(Pie, Bars), Area / 20) << "the pie gave way";
    EXPECT_LT(Differing(Expected, Bars), Area / 100) << "the bars as a fresh chart shows them";
}

// The inspector's help line on a chart and its series: their own texts (a series' Active is not a
// dataset's), and a text on every row.
TEST(ChartEditor, TheInspectorsHelpOnChartsAndSeriesIsText) {
    TCrossRig R;
    R.Chart->AddSeries(TvekChartSeries::csBar);
    struct TCase {
        TObject* Object;
        const char* Property;
        const char* Help;
    };
    const TCase Cases[] = {
        {R.Chart->Chart(), "AxisVisible", "Determines whether the chart's axes are shown"},
        {R.Chart->Chart()->Series(0), "BarStyle", "The shape of the bars"},
        {R.Chart->Chart()->Series(0), "Active", "Specifies whether or not the series is drawn"},
    };
    TvekObjectInspector* I = R.Designer->Inspector();
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Property);
        EXPECT_EQ(vek_test::HelpOf(I, C.Object, QLatin1String(C.Property)), QLatin1String(C.Help));
    }
    // Every row of the chart and of a series of every kind: no key shows.
    std::vector<TObject*> Shown{R.Chart->Chart()};
    for (TvekChartSeries Kind :
         {TvekChartSeries::csLine, TvekChartSeries::csArea, TvekChartSeries::csPoint, TvekChartSeries::csBar,
          TvekChartSeries::csHorizBar, TvekChartSeries::csPie, TvekChartSeries::csFastLine}) {
        R.Chart->AddSeries(Kind);
        Shown.push_back(R.Chart->Chart()->Series(R.Chart->Chart()->SeriesCount() - 1));
    }
    for (TObject* O : Shown) {
        I->Inspect({O});
        for (int Row = 0; Row < I->RowCount(); ++Row) {
            I->SetItemIndex(Row);
            EXPECT_FALSE(I->DescrL()->text().startsWith(QLatin1String("prop")))
                << I->DescrL()->text().toStdString();
        }
    }
}

TEST(ChartEditor, ThePieShowsThreeValueRowsAndTheOthersFour) {
    TChartRig C;
    EXPECT_TRUE(C.F->HintL->isVisibleTo(C.F.get()));
    EXPECT_FALSE(C.F->SourcePanel->isVisibleTo(C.F.get()));
    const struct {
        TClass Class;
        int Rows;
        const char* Label3;
        bool Axes;
    } Cases[] = {{TPieSeries::StaticClass(), 3, "Color (optional)", false},
                 {TBarSeries::StaticClass(), 4, "X (optional)", true}};
    int Count = 0;
    for (const auto& K : Cases) {
        C.Add(K.Class);
        ++Count;
        ASSERT_EQ(C.F->FChart->Chart()->SeriesCount(), Count);
        ASSERT_EQ(C.F->FChart->SeriesData()->Count(), Count);
        EXPECT_EQ(C.F->FCurSeries, C.F->FChart->SeriesData()->GetSeries(Count - 1));
        EXPECT_TRUE(C.F->SourcePanel->isVisibleTo(C.F.get()));
        EXPECT_FALSE(C.F->HintL->isVisibleTo(C.F.get()));
        for (int I = 0; I < 6; ++I)
            EXPECT_EQ(C.F->ValuesCB[size_t(I)]->isVisibleTo(C.F.get()), I < K.Rows) << I;
        EXPECT_EQ(C.F->ValuesL[2]->text(), QString::fromLatin1(K.Label3));
        EXPECT_EQ(C.F->ValuesGB->height(), C.F->FValuesGBHeight - (6 - K.Rows) * (21 + 4));
        EXPECT_EQ(C.F->OptionsGB->y(), C.F->ValuesGB->y() + C.F->ValuesGB->height() + 8);
        EXPECT_EQ(C.F->FChart->Chart()->FAxisVisible, K.Axes);
    }
    QTreeWidgetItem* Root = C.F->ChartTree->topLevelItem(0);
    ASSERT_EQ(Root->childCount(), 2);
    EXPECT_EQ(Root->child(0)->text(0), QStringLiteral("Series1 - Pie"));
    EXPECT_EQ(Root->child(1)->text(0), QStringLiteral("Series2 - Bar"));
    // Cancelling the gallery adds nothing.
    C.GalleryPick = -1;
    C.F->AddBClick();
    EXPECT_EQ(C.F->FChart->Chart()->SeriesCount(), 2);
    // Deleting the current series drops it, its binding and its item, and shows the chart again.
    C.F->DeleteBClick();
    EXPECT_EQ(C.F->FChart->Chart()->SeriesCount(), 1);
    EXPECT_EQ(C.F->FChart->SeriesData()->Count(), 1);
    EXPECT_EQ(Root->childCount(), 1);
    EXPECT_EQ(C.F->FCurSeries, nullptr);
    EXPECT_TRUE(C.F->HintL->isVisibleTo(C.F.get()));
}

TEST(ChartEditor, ABadTopNStopsTheCommitThereAndKeepsTheDialogOpen) {
    TChartRig C;
    C.Add(TBarSeries::StaticClass());
    TvekSeriesItem* S = C.F->FCurSeries;
    ASSERT_NE(S, nullptr);
    C.F->DatasetsCB->setCurrentIndex(C.F->DatasetsCB->findText(QStringLiteral("Sales")));
    C.F->DatasetsCBClick();
    EXPECT_EQ(C.F->ValuesCB[0]->count(), 4);
    EXPECT_EQ(C.F->ValuesCB[0]->itemText(0), QStringLiteral("Sales.\"Country\""));
    C.F->ValuesCB[0]->setCurrentIndex(0);
    C.F->TopNE->setText(QStringLiteral("3"));
    C.F->SetCurSeries(S); // commits
    EXPECT_EQ(S->FTopN, 3);
    EXPECT_EQ(S->Source(1), QStringLiteral("Sales.\"Country\""));
    EXPECT_EQ(S->DataSet(), C.R.Sales);

    for (const char* Bad : {"x", "2.5", ""}) {
        C.R.Dialogs->Messages.clear();
        C.F->ValuesCB[1]->setEditText(QStringLiteral("Sales.\"Amount\""));
        C.F->TopNCaptionE->setText(QStringLiteral("Others"));
        C.F->TopNE->setText(QString::fromLatin1(Bad));
        // Choosing the chart in the tree tries to commit; it stops at the count: the fields before it
        // are in, the caption after it is not.
        C.F->ChartTree->setCurrentItem(C.F->ChartTree->topLevelItem(0));
        EXPECT_EQ(C.R.Dialogs->Messages.size(), 1) << Bad;
        EXPECT_EQ(C.F->FCurSeries, S) << Bad;
        EXPECT_EQ(S->FTopN, 3) << Bad;
        EXPECT_EQ(S->Source(2), QStringLiteral("Sales.\"Amount\"")) << Bad;
        EXPECT_TRUE(S->FTopNCaption.isEmpty()) << Bad;
        // OK does not close either.
        const TModalResult Got = CxRunModal(*C.F, [&] { C.F->OkB->click(); });
        EXPECT_EQ(Got, mrAbort) << Bad;
        EXPECT_EQ(S->FTopN, 3) << Bad;
    }
    // A negative count is a whole number: taken, it asks for no top-N view.
    C.F->TopNE->setText(QStringLiteral("-1"));
    C.F->SetCurSeries(S);
    EXPECT_EQ(S->FTopN, -1);
    C.F->TopNE->setText(QStringLiteral("5"));
    EXPECT_EQ(CxRunModal(*C.F, [&] { C.F->OkB->click(); }), mrOk);
    EXPECT_EQ(S->FTopN, 5);
    EXPECT_EQ(S->FTopNCaption, QStringLiteral("Others"));
}

// The dataset and band boxes refill the value lists on a change of their entry however it is made, and
// on a pick of the entry already chosen; filling the boxes chooses nothing. The dialog opens on the
// screen's centre.
TEST(ChartEditor, ADatasetOrBandChangedInAnyWayRefillsTheValueLists) {
    TChartRig C;
    EXPECT_EQ(C.F->DatasetsCB->currentIndex(), -1);
    EXPECT_EQ(C.F->DatabandsCB->currentIndex(), -1);
    EXPECT_EQ(C.F->ValuesCB[0]->count(), 0);
    C.Add(TBarSeries::StaticClass());
    ASSERT_NE(C.F->FCurSeries, nullptr);
    EXPECT_EQ(C.F->ValuesCB[0]->count(), 0);
    const struct {
        QComboBox* Box;
        const char* Entry;
    } Cases[] = {{C.F->DatasetsCB, "Sales"}, {C.F->DatabandsCB, "MasterData1"}};
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Entry);
        C.F->DBSourceRBClick();
        C.F->FModified = false;
        K.Box->setCurrentIndex(K.Box->findText(QLatin1String(K.Entry)));
        for (QComboBox* V : C.F->ValuesCB) {
            ASSERT_EQ(V->count(), 4);
            EXPECT_EQ(V->itemText(3), QStringLiteral("Sales.\"Amount\""));
        }
        EXPECT_TRUE(C.F->FModified);
        C.F->FillDropDownLists(nullptr);
        Q_EMIT K.Box->activated(K.Box->currentIndex());
        EXPECT_EQ(C.F->ValuesCB[5]->count(), 4);
    }
    // Not over the designer, which stands in a corner.
    const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
    C.R.Designer->setGeometry(Screen.left(), Screen.top(), 300, 200);
    C.R.Designer->show();
    CxRunModal(*C.F,
               [&] { EXPECT_LE((C.F->frameGeometry().center() - Screen.center()).manhattanLength(), 4); });
}

// The dialog has no default button: Return in a value box or in the top N closes nothing, and a typed
// expression stays out of the box's list.
TEST(ChartEditor, ReturnInAFieldKeepsTheDialogOpenAndTheListAsItWas) {
    TChartRig C;
    C.Add(TBarSeries::StaticClass());
    C.F->DatasetsCB->setCurrentIndex(C.F->DatasetsCB->findText(QStringLiteral("Sales")));
    QComboBox* Value = C.F->ValuesCB[0];
    ASSERT_EQ(Value->count(), 4);
    const TModalResult Got = CxRunModal(*C.F, [&] {
        const struct {
            QWidget* Field;
            const char* Name;
        } Fields[] = {{Value, "value box"}, {C.F->TopNE, "top N"}, {C.F->TopNCaptionE, "caption"}};
        for (const auto& K : Fields) {
            SCOPED_TRACE(K.Name);
            K.Field->setFocus();
            if (K.Field == Value) Value->setEditText(QStringLiteral("[Sum(Amount)]"));
            QTest::keyClick(K.Field, Qt::Key_Return);
            EXPECT_TRUE(C.F->isVisible());
        }
        EXPECT_EQ(Value->count(), 4);
        EXPECT_EQ(Value->currentText(), QStringLiteral("[Sum(Amount)]"));
    });
    EXPECT_EQ(Got, mrAbort);
}

TEST(ChartEditor, CancelLeavesTheChartAndOkCopiesTheWorkBack) {
    for (TModalResult Result : {mrCancel, mrOk}) {
        TCrossRig R;
        R.Chart->AddSeries(TvekChartSeries::csLine);
        R.Chart->SeriesData()->GetSeries(0)->SetDataSet(R.Sales);
        R.Chart->SeriesData()->GetSeries(0)->SetSource(2, QStringLiteral("Sales.\"Amount\""));
        R.Designer->SelectedObjects()->Clear();
        R.Designer->SelectedObjects()->Add(R.Chart);
        const QByteArray Before = TCrossRig::Stored(R.Chart);
        TvekChartEditor Editor(R.Chart, R.Designer.get(), nullptr);
        QTimer::singleShot(0, [&] {
            for (QWidget* W : QApplication::topLevelWidgets())
                if (auto* F = dynamic_cast<TvekChartEditorForm*>(W); F != nullptr && F->isVisible()) {
                    // The binding came over with its dataset.
                    F->ChartTree->setCurrentItem(F->ChartTree->topLevelItem(0)->child(0));
                    EXPECT_EQ(F->DatasetsCB->currentText(), QStringLiteral("Sales"));
                    EXPECT_EQ(F->ValuesCB[1]->currentText(), QStringLiteral("Sales.\"Amount\""));
                    F->TopNE->setText(QStringLiteral("7"));
                    F->DeleteB->click();
                    F->ChartTree->setCurrentItem(F->ChartTree->topLevelItem(0));
                    (Result == mrOk ? F->OkB : F->CancelB)->click();
                }
        });
        EXPECT_EQ(Editor.Edit(), Result == mrOk);
        if (Result == mrOk) {
            EXPECT_EQ(R.Chart->Chart()->SeriesCount(), 0);
            EXPECT_EQ(R.Chart->SeriesData()->Count(), 0);
        } else {
            EXPECT_EQ(TCrossRig::Stored(R.Chart), Before);
            EXPECT_EQ(R.Chart->SeriesData()->GetSeries(0)->DataSet(), R.Sales);
        }
    }
}

TEST(ChartEditor, SeriesMoveUpAndDownWithTheirBindingsAndAreRenamedInTheTree) {
    TChartRig C;
    for (TClass K : {TPieSeries::StaticClass(), TBarSeries::StaticClass(), TLineSeries::StaticClass()})
        C.Add(K);
    TChart* Chart = C.F->FChart->Chart();
    QTreeWidgetItem* Root = C.F->ChartTree->topLevelItem(0);
    const auto Order = [&] {
        QStringList Names;
        for (int I = 0; I < Root->childCount(); ++I) {
            Names << Root->child(I)->text(0);
            // Tree, series and bindings keep one order.
            EXPECT_EQ(Names.last(), TvekChartEditorForm::SeriesText(C.F->FChart.get(), I));
        }
        return Names.join(u',');
    };
    TvekSeriesItem* Line = C.F->FCurSeries;
    ASSERT_EQ(Line->Index(), 2);
    EXPECT_TRUE(C.F->UPB->isEnabled());
    EXPECT_FALSE(C.F->DownB->isEnabled());
    // The pending edits go with the series they were made for.
    C.F->TopNE->setText(QStringLiteral("4"));
    C.F->UPB->click();
    EXPECT_EQ(Order(), "Series1 - Pie,Series3 - Line,Series2 - Bar");
    EXPECT_EQ(Line->Index(), 1);
    EXPECT_EQ(Line->FTopN, 4);
    EXPECT_EQ(C.F->FCurSeries, Line);
    EXPECT_EQ(C.F->ChartTree->currentItem(), Root->child(1));
    EXPECT_TRUE(C.F->UPB->isEnabled());
    EXPECT_TRUE(C.F->DownB->isEnabled());
    // A top N that does not check moves nothing.
    C.R.Dialogs->Messages.clear();
    C.F->TopNE->setText(QStringLiteral("x"));
    C.F->UPB->click();
    EXPECT_EQ(C.R.Dialogs->Messages.size(), 1);
    EXPECT_EQ(Line->Index(), 1);
    C.F->TopNE->setText(QStringLiteral("4"));
    C.F->UPB->click();
    EXPECT_EQ(Order(), "Series3 - Line,Series1 - Pie,Series2 - Bar");
    EXPECT_FALSE(C.F->UPB->isEnabled());
    C.F->DownB->click();
    C.F->DownB->click();
    EXPECT_EQ(Order(), "Series1 - Pie,Series2 - Bar,Series3 - Line");
    EXPECT_FALSE(C.F->DownB->isEnabled());
    EXPECT_EQ(Chart->Series(2)->ClassType(), TLineSeries::StaticClass());

    // Renaming in the tree: the item's text is edited as it stands, or as the name alone.
    TvekTreeView* Tree = C.F->ChartTree;
    const auto Rename = [&](int Item, const QString& Text) {
        Tree->setCurrentItem(Item < 0 ? Root : Root->child(Item));
        Tree->DoEdit();
        Tree->EditBox()->setText(Text);
        Tree->EndEdit(true);
    };
    const struct {
        const char* Typed;
        const char* Shown; // the item's text afterwards
        int Messages;
    } Cases[] = {
        {"Sales - Line", "Sales - Line", 0}, {"Costs", "Costs - Line", 0},
        {"series1", "Costs - Line", 1}, // another series has it
        {"1st", "Costs - Line", 1},     // no identifier
        {"   ", "Costs - Line", 1},
    };
    for (const auto& K : Cases) {
        SCOPED_TRACE(K.Typed);
        C.R.Dialogs->Messages.clear();
        Rename(2, QString::fromLatin1(K.Typed));
        EXPECT_EQ(Root->child(2)->text(0), QString::fromLatin1(K.Shown));
        EXPECT_EQ(Chart->Series(2)->Name() + QStringLiteral(" - Line"), QString::fromLatin1(K.Shown));
        EXPECT_EQ(int(C.R.Dialogs->Messages.size()), K.Messages);
    }
    // The root is no series.
    Rename(-1, QStringLiteral("Other"));
    EXPECT_EQ(Root->text(0), "Root");

    // OK copies order, names and bindings back into the chart view, and they come back in the editor.
    C.F->SetCurSeries(nullptr);
    C.R.Chart->Assign(C.F->FChart.get());
    TChart* Back = C.R.Chart->Chart();
    ASSERT_EQ(Back->SeriesCount(), 3);
    EXPECT_EQ(Back->Series(2)->Name(), "Costs");
    EXPECT_EQ(Back->Series(2)->ClassType(), TLineSeries::StaticClass());
    EXPECT_EQ(C.R.Chart->SeriesData()->GetSeries(2)->FTopN, 4);
    TvekChartEditorForm Again(C.R.Designer.get());
    Again.FChart->Assign(C.R.Chart);
    Again.FormShow();
    EXPECT_EQ(Again.ChartTree->topLevelItem(0)->child(2)->text(0), "Costs - Line");
}

TEST(ChartEditor, MenuSwitchesChangeEveryUnprotectedSelectedChart) {
    TCrossRig R;
    auto* Locked = new TvekChartView(R.Data);
    Locked->SetName(QStringLiteral("Chart2"));
    Locked->SetRestrictions(TvekRestrictions{rfDontModify});
    R.Designer->SelectedObjects()->Clear();
    R.Designer->SelectedObjects()->Add(R.Chart);
    R.Designer->SelectedObjects()->Add(Locked);
    QMenu Menu;
    TvekChartEditor Editor(R.Chart, R.Designer.get(), &Menu);
    int Clicked = -1;
    Editor.GetMenuItems([&](TObject* Sender) { Clicked = static_cast<TvekMenuItem*>(Sender)->Tag(); });
    const QStringList Texts = CxMenuTexts(&Menu);
    EXPECT_EQ(Texts.mid(0, 4), QStringList({"3D View", "Show Axis", "-", vekResources().Get("mvShift")}));
    EXPECT_TRUE(Menu.actions()[0]->isChecked());
    // Both items reach the designer's handler with their tags.
    for (int I : {0, 1}) {
        Menu.actions()[I]->trigger();
        EXPECT_EQ(Clicked, I + 1);
    }
    EXPECT_TRUE(Editor.Execute(1, false));
    EXPECT_TRUE(Editor.Execute(2, false));
    EXPECT_FALSE(R.Chart->Chart()->FView3D);
    EXPECT_FALSE(R.Chart->Chart()->FAxisVisible);
    EXPECT_TRUE(Locked->Chart()->FView3D);
    EXPECT_TRUE(Locked->Chart()->FAxisVisible);
    R.Designer->SelectedObjects()->Remove(R.Chart);
    EXPECT_FALSE(Editor.Execute(1, true));
}

// OK closes the gallery with or without a choice; without one the editor adds no series.
TEST(ChartGallery, SevenTabsTheStandardOneWithTheSevenKindsAndOkClosesWithOrWithoutAChoice) {
    TvekChartGalleryForm G;
    ASSERT_EQ(G.FTabs->count(), 7);
    QStringList Tabs;
    for (int I = 0; I < 7; ++I) Tabs << G.FTabs->tabText(I);
    EXPECT_EQ(Tabs, QStringList({"Standard", "Extended", "3D", "Stats", "Financial", "Gauges", "Other"}));
    EXPECT_EQ(G.FTabs->tabBar()->tabRect(0).height(), 20);
    EXPECT_EQ(G.FTabs->currentIndex(), 0);
    TvekChartGalleryPage* Page = G.GetGallery();
    QStringList Kinds;
    for (int I = 0; I < Page->count(); ++I) Kinds << Page->item(I)->text();
    EXPECT_EQ(Kinds, QStringList({"Line", "Area", "Point", "Bar", "Horiz. Bar", "Pie", "Fast Line"}));
    EXPECT_FALSE(Page->item(0)->icon().isNull());
    EXPECT_TRUE(G.OkB->isEnabled());
    EXPECT_EQ(Page->SeriesClass(), nullptr);
    EXPECT_EQ(CxRunModal(G, [&] { G.OkB->click(); }), mrOk);
    Page->setCurrentRow(5);
    EXPECT_EQ(Page->SeriesClass(), TPieSeries::StaticClass());
    for (int I = 1; I < 7; ++I) {
        G.FTabs->setCurrentIndex(I);
        EXPECT_EQ(G.GetGallery()->count(), 0) << I;
        EXPECT_EQ(G.GetGallery()->SeriesClass(), nullptr) << I;
    }
    G.FTabs->setCurrentIndex(0);
    EXPECT_EQ(CxRunModal(G, [&] { G.OkB->click(); }), mrOk);
    EXPECT_EQ(G.GetGallery()->SeriesClass(), TPieSeries::StaticClass());

    // The editor's add button, the gallery closed with OK and nothing chosen.
    TChartRig C;
    C.F->OnRunGallery = [](TvekChartGalleryForm& Gallery) {
        return CxRunModal(Gallery, [&] { Gallery.OkB->click(); });
    };
    C.F->AddBClick();
    EXPECT_EQ(C.F->FChart->Chart()->SeriesCount(), 0);
    EXPECT_EQ(C.F->FChart->SeriesData()->Count(), 0);
    EXPECT_EQ(C.F->ChartTree->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(C.F->FCurSeries, nullptr);
}

TEST(ChartLayer, NewSeriesAreNamedAfterTheFirstFreeNumberAndOnlyKnownKindsAreMade) {
    TChart Chart(nullptr);
    TChartSeries* A = CreateNewSeries(nullptr, &Chart, TBarSeries::StaticClass(), nullptr);
    TChartSeries* B = CreateNewSeries(nullptr, &Chart, TPieSeries::StaticClass(), nullptr);
    EXPECT_EQ(A->Name(), QStringLiteral("Series1"));
    EXPECT_EQ(B->Name(), QStringLiteral("Series2"));
    delete A;
    TChartSeries* C = CreateNewSeries(nullptr, &Chart, TLineSeries::StaticClass(), nullptr);
    EXPECT_EQ(C->Name(), QStringLiteral("Series1"));
    EXPECT_EQ(Chart.SeriesCount(), 2);
    EXPECT_EQ(vekSeriesGalleryName(C), QStringLiteral("Line"));
    EXPECT_EQ(vekSeriesGalleryName(THorizBarSeries::StaticClass()), QStringLiteral("Horiz. Bar"));
    EXPECT_EQ(vekSeriesGalleryName(static_cast<TClass>(nullptr)), QString());
    EXPECT_THROW(CreateNewSeries(nullptr, &Chart, TChart::StaticClass(), nullptr), Exception);
    EXPECT_THROW(CreateNewSeries(nullptr, &Chart, TBarSeries::StaticClass(), TChart::StaticClass()),
                 Exception);
    EXPECT_EQ(Chart.SeriesCount(), 2);
}

// Pictures for a person to look at, on a real display.
TEST(CrossChartEditorsDisplay, TheCrossTabEditorWithItsSampleAndTheGallery) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TCrossRig R;
    R.CountryByYear();
    auto Shoot = [&](TvekForm& F, const QString& Name, const std::function<void()>& Before) {
        CxRunModal(F, [&] {
            F.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&F));
            if (Before) Before();
            QApplication::processEvents();
            const QImage Shot = F.grab().toImage();
            EXPECT_TRUE(vek_test::SavePicture(Shot, Name));
            EXPECT_GT(Shot.width(), 500);
            F.SetModalResult(mrCancel);
        });
    };
    TvekCrossEditorForm F(R.Designer.get());
    F.FCross = R.Cross;
    F.FormShow();
    // The captions the lists write when fields are dragged in.
    F.ReflectChanges(nullptr, true);
    Shoot(F, QStringLiteral("editor-crosstab.png"), nullptr);
    TvekChartGalleryForm G;
    Shoot(G, QStringLiteral("editor-chart-gallery.png"), [&] { G.GetGallery()->setCurrentRow(3); });
    // The chart editor on a pie bound to the sales: three value rows.
    TvekChartEditorForm C(R.Designer.get());
    C.FChart->Assign(R.Chart);
    C.OnRunGallery = [](TvekChartGalleryForm& Gallery) {
        Gallery.GetGallery()->setCurrentRow(5);
        return mrOk;
    };
    C.FormShow();
    C.AddBClick();
    C.DatasetsCB->setCurrentIndex(C.DatasetsCB->findText(QStringLiteral("Sales")));
    C.DatasetsCBClick();
    C.ValuesCB[0]->setCurrentIndex(0);
    C.ValuesCB[1]->setCurrentIndex(3);
    Shoot(C, QStringLiteral("editor-chart.png"), nullptr);
}

// A drag made with the X server's mouse: Qt's own drag carries the field, and the rows list takes it
// because the drag comes from the dialog's field list.
TEST(CrossChartEditorsDisplay, ARealDragOfCountryFillsTheRows) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TCrossRig R;
    R.Cross->SetDataSet(R.Sales);
    TvekCrossEditorForm F(R.Designer.get());
    F.FCross = R.Cross;
    F.FormShow();
    CxRunModal(F, [&] {
        F.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
        CxSelect(F.FieldsLB, QStringLiteral("Country"));
        QApplication::processEvents();
        const QPoint From =
            F.FieldsLB->viewport()->mapToGlobal(F.FieldsLB->visualItemRect(F.FieldsLB->item(0)).center());
        const QPoint To = F.RowsLB->viewport()->mapToGlobal(F.RowsLB->viewport()->rect().center());
        const auto N = [](int V) { return QString::number(V); };
        QProcess X;
        X.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                            N(From.x()),
                                            N(From.y()),
                                            QStringLiteral("sleep"),
                                            QStringLiteral("0.3"),
                                            QStringLiteral("mousedown"),
                                            QStringLiteral("1"),
                                            QStringLiteral("sleep"),
                                            QStringLiteral("0.3"),
                                            QStringLiteral("mousemove"),
                                            N(From.x() + 20),
                                            N(From.y()),
                                            QStringLiteral("sleep"),
                                            QStringLiteral("0.3"),
                                            QStringLiteral("mousemove"),
                                            N(To.x()),
                                            N(To.y()),
                                            QStringLiteral("sleep"),
                                            QStringLiteral("0.3"),
                                            QStringLiteral("mousemove"),
                                            N(To.x() + 4),
                                            N(To.y() + 2),
                                            QStringLiteral("sleep"),
                                            QStringLiteral("0.3"),
                                            QStringLiteral("mouseup"),
                                            QStringLiteral("1")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return R.Cross->RowFields()->Count() == 1; }, 8000))
            << "xdotool's drag";
        X.waitForFinished(5000);
        EXPECT_EQ(CxLines(F.RowsLB), QStringList({"Country"}));
        EXPECT_EQ(R.Cross->CornerMemos(3)->Text().trimmed(), QStringLiteral("Country"));
        EXPECT_EQ(F.FieldsLB->count(), 4);
        F.SetModalResult(mrOk);
    });
}

// The subtotal box of a row level switched by the X server's mouse, and a picture of the lists.
TEST(CrossChartEditorsDisplay, ARealClickOnASubtotalBoxSwitchesIt) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TCrossRig R;
    const auto Editor = CxEditor(R);
    TvekCrossEditorForm& F = *Editor;
    CxDrag(F, F.FieldsLB, QStringLiteral("Country"), F.RowsLB);
    CxDrag(F, F.FieldsLB, QStringLiteral("Year"), F.RowsLB);
    CxDrag(F, F.FieldsLB, QStringLiteral("Amount"), F.CellsLB);
    CxRunModal(F, [&] {
        F.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&F));
        QApplication::processEvents();
        QCheckBox* Box = F.RowsLB->ItemCheck(0);
        ASSERT_NE(Box, nullptr);
        const bool Before = R.Cross->RowTotalMemos(1)->Visible();
        // The box's square, at the left of its text.
        const QPoint At = Box->mapToGlobal(QPoint(8, Box->height() / 2));
        QProcess X;
        X.start(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QString::number(At.x()), QString::number(At.y()),
                 QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"),
                 QStringLiteral("1")});
        EXPECT_TRUE(X.waitForFinished(10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return R.Cross->RowTotalMemos(1)->Visible() != Before; }, 5000))
            << "xdotool's click";
        EXPECT_EQ(F.RowsLB->Checked(0), !Before);
        QApplication::processEvents();
        EXPECT_TRUE(vek_test::SavePicture(F.grab(), QStringLiteral("editor-crosstab-subtotal.png")));
        F.SetModalResult(mrOk);
    });
}
