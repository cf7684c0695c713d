/*
 * Edits a chart view on a working copy. Edit copies the view into the form's FChart, and only OK
 * copies it back. The chart's series and the bindings in SeriesData are two lists paired by index,
 * and the tree's child items follow the same order, so adding, deleting and moving must change all
 * three alike. Picking an item leads to SetCurSeries, which stores the old binding's pending
 * fields through UpdateSeriesData and loads the new one through ShowSeriesData. FModified says
 * that fields are pending, and FUpdating keeps the code's own changes from counting as the user's.
 */
#include "designer/vekChartEditor.h"

#include "core/data/vekDataSets.h"
#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "designer/vekChartGallery.h"
#include "designer/vekEditCommon.h"
#include "designer/vekInsp.h"
#include "objects/chart/vekChart.h"
#include "rtl/Component.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include <QtCore/QSignalBlocker>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

namespace {

template <class T> T* ChPlace(T* W, int X, int Y, int Width, int Height, const QString& Name) {
    W->setGeometry(X, Y, Width, Height);
    W->setObjectName(Name);
    return W;
}

QString ChartRes(const char* Key) {
    return vekResources().Get(QLatin1String(Key));
}

// The dataset and band of every binding of From, by position, onto To: a copy made through the stored
// form finds them only inside a report, and the working copy stands outside one.
void CopyLinks(TvekChartView* From, TvekChartView* To) {
    TvekSeriesData* A = From->SeriesData();
    TvekSeriesData* B = To->SeriesData();
    // The shorter list sets the limit: with three bindings on one side and two on the other, the
    // first two pairs are linked.
    for (int I = 0; I < A->Count() && I < B->Count(); ++I) {
        B->GetSeries(I)->SetDataSet(A->GetSeries(I)->DataSet());
        B->GetSeries(I)->SetDataBand(A->GetSeries(I)->DataBand());
    }
}

// Series of older templates come without names; the editor names each one it shows.
void NameSeries(TChart* Chart) {
    for (int I = 0; I < Chart->SeriesCount(); ++I) {
        if (!Chart->Series(I)->Name().isEmpty()) continue;
        // Takes the lowest free number, ignoring case: for the names Series1, empty, series3,
        // empty, the second series becomes Series2, and the fourth finds 1, 2 and 3 taken and
        // becomes Series4.
        int N = 1;
        const auto Taken = [&](const QString& Name) {
            for (int J = 0; J < Chart->SeriesCount(); ++J)
                if (Chart->Series(J)->Name().compare(Name, Qt::CaseInsensitive) == 0) return true;
            return false;
        };
        while (Taken(QStringLiteral("Series") + QString::number(N))) ++N;
        Chart->Series(I)->SetName(QStringLiteral("Series") + QString::number(N));
    }
}

} // namespace

// FReport and FDesigner are null without a designer, and the lookups in the methods below check
// for that. The working copy has no owner, so FChart's unique_ptr alone frees it. Controls get
// their first contents before the signals that those would set off are connected, so filling them
// here does not reach the handlers.
TvekChartEditorForm::TvekChartEditorForm(TvekCustomDesigner* ADesigner)
    : TvekForm(ADesigner), FReport(ADesigner != nullptr ? ADesigner->Report() : nullptr),
      FDesigner(ADesigner) {
    setObjectName(QStringLiteral("vekChartEditorForm"));
    setFixedSize(527, 444);
    setWindowTitle(vekGet(4100));
    FChart = std::make_unique<TvekChartView>(nullptr);

    auto* Panel1 = ChPlace(new QWidget(this), 2, 2, 217, 439, QStringLiteral("Panel1"));
    auto* Panel3 = ChPlace(new QWidget(Panel1), 0, 0, 217, 127, QStringLiteral("Panel3"));
    ChartTree = ChPlace(new TvekTreeView(Panel3), 0, 0, 187, 127, QStringLiteral("ChartTree"));
    ChartTree->setHeaderHidden(true);
    auto* TreePanel = ChPlace(new QWidget(Panel3), 187, 0, 30, 127, QStringLiteral("TreePanel"));
    const auto Button = [&](const QString& Text, int Y, const QString& Name) {
        auto* B = ChPlace(new QPushButton(Text, TreePanel), 4, Y, 23, 22, Name);
        QFont F = B->font();
        F.setBold(true);
        F.setPointSize(16);
        B->setFont(F);
        return B;
    };
    AddB = Button(QStringLiteral("+"), 4, QStringLiteral("AddB"));
    AddB->setToolTip(vekGet(4101));
    DeleteB = Button(QStringLiteral("-"), 28, QStringLiteral("DeleteB"));
    DeleteB->setToolTip(vekGet(4102));
    UPB = Button(QStringLiteral("\u2191"), 52, QStringLiteral("UPB"));
    DownB = Button(QStringLiteral("\u2193"), 76, QStringLiteral("DownB"));
    EditB = Button(QStringLiteral("..."), 100, QStringLiteral("EditB"));
    EditB->hide();
    InspSite = ChPlace(new QWidget(Panel1), 0, 135, 217, 439 - 135, QStringLiteral("InspSite"));

    SourcePanel = ChPlace(new QWidget(this), 224, 0, 305, 407, QStringLiteral("SourcePanel"));
    DataSourceGB =
        ChPlace(new QGroupBox(vekGet(4107), SourcePanel), 8, 0, 293, 99, QStringLiteral("DataSourceGB"));
    DBSourceRB =
        ChPlace(new QRadioButton(vekGet(4106), DataSourceGB), 8, 20, 105, 17, QStringLiteral("DBSourceRB"));
    BandSourceRB =
        ChPlace(new QRadioButton(vekGet(4104), DataSourceGB), 8, 44, 105, 17, QStringLiteral("BandSourceRB"));
    FixedDataRB =
        ChPlace(new QRadioButton(vekGet(4105), DataSourceGB), 8, 68, 105, 17, QStringLiteral("FixedDataRB"));
    DatasetsCB = ChPlace(new QComboBox(DataSourceGB), 120, 21, 165, 21, QStringLiteral("DatasetsCB"));
    DatabandsCB = ChPlace(new QComboBox(DataSourceGB), 120, 45, 165, 21, QStringLiteral("DatabandsCB"));

    ValuesGB =
        ChPlace(new QGroupBox(vekGet(4108), SourcePanel), 8, 104, 293, 171, QStringLiteral("ValuesGB"));
    for (int K = 0; K < 6; ++K) {
        // Rows are 24 pixels apart and each label sits 3 below the top of its box: the first box
        // is at 16, the sixth at 136. The object names and the source numbers count from 1, the
        // arrays from 0.
        ValuesL[size_t(K)] = ChPlace(new QLabel(ValuesGB), 12, 16 + 24 * K + 3, 105, 13,
                                     QStringLiteral("Values%1L").arg(K + 1));
        auto* CB = ChPlace(new QComboBox(ValuesGB), 120, 16 + 24 * K, 165, 21,
                           QStringLiteral("Values%1CB").arg(K + 1));
        CB->setEditable(true);
        CB->setInsertPolicy(QComboBox::NoInsert);
        ValuesCB[size_t(K)] = CB;
        connect(CB, &QComboBox::editTextChanged, this, [this] { vekGuard([&] { DoClick(); }); });
    }
    OptionsGB =
        ChPlace(new QGroupBox(vekGet(4114), SourcePanel), 8, 280, 293, 123, QStringLiteral("OptionsGB"));
    ChPlace(new QLabel(vekGet(4117), OptionsGB), 12, 19, 105, 13, QStringLiteral("SortLbl"));
    SortCB = ChPlace(new QComboBox(OptionsGB), 120, 16, 165, 21, QStringLiteral("SortCB"));
    // The position of an entry is cast to and from TvekSeriesSortOrder, so the entries have to
    // stay in the order of that enum; the same holds for XTypeCB and TvekSeriesXType.
    SortCB->addItems({ChartRes("chsoNone"), ChartRes("chsoAscending"), ChartRes("chsoDescending")});
    ChPlace(new QLabel(vekGet(4115), OptionsGB), 12, 46, 200, 13, QStringLiteral("ShowTopLbl"));
    TopNE = ChPlace(new QLineEdit(QStringLiteral("0"), OptionsGB), 235, 43, 33, 21, QStringLiteral("TopNE"));
    ChPlace(new QLabel(vekGet(4116), OptionsGB), 12, 68, 105, 13, QStringLiteral("CaptionLbl"));
    TopNCaptionE = ChPlace(new QLineEdit(OptionsGB), 120, 65, 165, 21, QStringLiteral("TopNCaptionE"));
    ChPlace(new QLabel(vekGet(4126), OptionsGB), 12, 93, 105, 13, QStringLiteral("XLbl"));
    XTypeCB = ChPlace(new QComboBox(OptionsGB), 120, 90, 165, 21, QStringLiteral("XTypeCB"));
    XTypeCB->addItems({ChartRes("chxtText"), ChartRes("chxtNumber"), ChartRes("chxtDate")});

    HintL = ChPlace(new QLabel(vekGet(4109), this), 276, 172, 198, 61, QStringLiteral("HintL"));
    HintL->setWordWrap(true);
    HintL->setAlignment(Qt::AlignCenter);
    OkB = ChPlace(new QPushButton(vekGet(1), this), 367, 415, 75, 25, QStringLiteral("OkB"));
    CancelB = ChPlace(new QPushButton(vekGet(2), this), 447, 415, 75, 25, QStringLiteral("CancelB"));
    // No default button: Return in a value box or in the top N ends nothing, and adds no entry to the
    // box's list.
    for (QPushButton* B : findChildren<QPushButton*>()) B->setAutoDefault(false);
    // Kept as the full height of six rows: ShowSeriesData shrinks the box for each series and has
    // to start from this value, not from the last result.
    FValuesGBHeight = ValuesGB->height();
    // On the screen's centre, not over the designer: a moved window keeps its place when shown.
    vekCenterOnScreen(this);

    // The inspector is made for this dialog and goes with it; its panel fills InspSite.
    FInspector = std::make_unique<TvekObjectInspector>(ADesigner);
    auto* SiteLayout = new QVBoxLayout(InspSite);
    SiteLayout->setContentsMargins(0, 0, 0, 0);
    SiteLayout->addWidget(FInspector->MainPanel());
    FInspector->SetSplitterPos(InspSite->width() / 2.0);

    connect(TopNE, &QLineEdit::textChanged, this, [this] { vekGuard([&] { DoClick(); }); });
    connect(TopNCaptionE, &QLineEdit::textChanged, this, [this] { vekGuard([&] { DoClick(); }); });
    connect(XTypeCB, &QComboBox::currentIndexChanged, this, [this] { vekGuard([&] { DoClick(); }); });
    connect(SortCB, &QComboBox::activated, this, [this] { vekGuard([&] { DoClick(); }); });
    // setChecked emits toggled but not clicked: with toggled, loading a series would run
    // DBSourceRBClick and clear the choice of dataset and band.
    for (QRadioButton* RB : {DBSourceRB, BandSourceRB, FixedDataRB})
        connect(RB, &QRadioButton::clicked, this, [this] { vekGuard([&] { DBSourceRBClick(); }); });
    // A pick (also of the entry already chosen) and any change of the entry refill the value lists.
    for (QComboBox* CB : {DatasetsCB, DatabandsCB}) {
        const auto Click = [this, CB] {
            vekGuard([&] { CB == DatasetsCB ? DatasetsCBClick() : DatabandsCBClick(); });
        };
        connect(CB, &QComboBox::activated, this, Click);
        connect(CB, &QComboBox::currentIndexChanged, this, Click);
    }
    connect(ChartTree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!FUpdating) vekGuard([&] { ChartTreeClick(); });
    });
    connect(AddB, &QPushButton::clicked, this, [this] { vekGuard([&] { AddBClick(); }); });
    connect(DeleteB, &QPushButton::clicked, this, [this] { vekGuard([&] { DeleteBClick(); }); });
    connect(UPB, &QPushButton::clicked, this, [this] { vekGuard([&] { MoveSeries(-1); }); });
    connect(DownB, &QPushButton::clicked, this, [this] { vekGuard([&] { MoveSeries(1); }); });
    // A series is renamed in place (double click or Return on its item).
    ChartTree->SetEditable(true);
    ChartTree->OnEdited = [this](TvekTreeView*, TvekTreeViewItem* Node, QString& Text) {
        ChartTreeEdited(Node, Text);
    };
    connect(OkB, &QPushButton::clicked, this, [this] { vekGuard([&] { OkBClick(); }); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TvekChartEditorForm::~TvekChartEditorForm() {
    // The inspector's editors reach into the working copy: they go first.
    FInspector.reset();
    FChart.reset();
}

// ChartTreeEdited strips the same ending from an edited text, so the separator has to be the same
// in both places.
QString TvekChartEditorForm::SeriesText(TvekChartView* Chart, int Index) {
    TChartSeries* S = Chart->Chart()->Series(Index);
    return S->Name() + QStringLiteral(" - ") + vekSeriesGalleryName(S);
}

void TvekChartEditorForm::FormShow() {
    // Names go in before the tree is filled, because the item texts contain them. Root has to be
    // there too: FillChartTree hangs the series under the first top-level item.
    NameSeries(FChart->Chart());
    ChartTree->clear();
    ChartTree->AddItem(nullptr, QStringLiteral("Root"));
    // Filling the list chooses no entry: the first one added must not refill the value lists.
    vekFillDataSetNames(DatasetsCB, FReport);
    FillBandsList();
    FillChartTree();
    SetCurSeries(nullptr);
}

void TvekChartEditorForm::FillBandsList() {
    // Adding to an empty combo box makes the first entry current and signals it. The blocker lasts
    // to the end of the method, so the step back to -1 is silent as well.
    const QSignalBlocker Quiet(DatabandsCB);
    DatabandsCB->clear();
    if (FDesigner != nullptr)
        for (int I = 0; I < FDesigner->Objects()->Count(); ++I) {
            auto* C = static_cast<TvekComponent*>(FDesigner->Objects()->Items(I));
            if (Is<TvekDataBand>(C)) DatabandsCB->addItem(C->Name());
        }
    DatabandsCB->setCurrentIndex(-1);
}

void TvekChartEditorForm::FillChartTree() {
    QTreeWidgetItem* Root = ChartTree->topLevelItem(0);
    // A child's position under Root is its series index; the selection, delete, move and rename
    // code all find the series by it.
    for (int I = 0; I < FChart->Chart()->SeriesCount(); ++I)
        ChartTree->AddItem(static_cast<TvekTreeViewItem*>(Root), SeriesText(FChart.get(), I));
    ChartTree->expandAll();
    FUpdating = true;
    ChartTree->setCurrentItem(Root);
    FUpdating = false;
}

// Makes Value the edited binding, or turns to the chart itself when Value is null. The pending
// fields are stored first, while FCurSeries still points to their owner; if that throws,
// FCurSeries is unchanged and the caller can stay on the old binding.
void TvekChartEditorForm::SetCurSeries(TvekSeriesItem* Value) {
    if (FModified) UpdateSeriesData();
    FCurSeries = Value;
    TObject* Inspected = FChart->Chart();
    const int Index = Value != nullptr ? Value->Index() : -1;
    const int Last = FChart->Chart()->SeriesCount() - 1;
    if (Value != nullptr && Index <= Last) Inspected = FChart->Chart()->Series(Index);
    // With three series, index 0 enables only Down, 1 both and 2 only Up; the -1 of a null Value
    // disables both.
    UPB->setEnabled(Index > 0);
    DownB->setEnabled(Index >= 0 && Index < Last);
    FInspector->Inspect({Inspected});
    SourcePanel->setVisible(Value != nullptr);
    HintL->setVisible(Value == nullptr);
    DeleteB->setVisible(Value != nullptr);
    UPB->setVisible(Value != nullptr);
    DownB->setVisible(Value != nullptr);
    ShowSeriesData();
}

void TvekChartEditorForm::ShowSeriesData() {
    if (FCurSeries == nullptr) return;
    FUpdating = true;
    // Clears the flag on every way out, also when a lookup below throws; left on, it would make
    // the form ignore all later edits.
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } Done{FUpdating};
    TvekSeriesItem* S = FCurSeries;
    switch (S->FDataType) {
    case TvekSeriesDataType::dtDBData: DBSourceRB->setChecked(true); break;
    case TvekSeriesDataType::dtBandData: BandSourceRB->setChecked(true); break;
    case TvekSeriesDataType::dtFixedData: FixedDataRB->setChecked(true); break;
    }
    // The dataset or band fills the value lists, which then select the binding's expressions.
    DatasetsCB->setCurrentIndex(S->DataSet() != nullptr && FReport != nullptr
                                    ? DatasetsCB->findText(FReport->GetAlias(S->DataSet()))
                                    : -1);
    // An index that does not change sends no signal, as with two series on one dataset, so the
    // lists are filled by a direct call. The band comes after, and its fields replace the
    // dataset's when both are set.
    if (DatasetsCB->currentIndex() >= 0) DatasetsCBClick();
    DatabandsCB->setCurrentIndex(S->DataBand() != nullptr ? DatabandsCB->findText(S->DataBand()->Name())
                                                          : -1);
    if (DatabandsCB->currentIndex() >= 0) DatabandsCBClick();
    for (int K = 1; K <= 6; ++K) {
        QComboBox* CB = ValuesCB[size_t(K - 1)];
        if (CB->count() > 0) {
            // An expression found in the list is selected; another one, such as a typed formula,
            // gets index -1, which empties the box, and is then put in as free text.
            CB->setCurrentIndex(CB->findText(S->Source(K)));
            if (CB->currentIndex() < 0) CB->setEditText(S->Source(K));
        } else
            CB->setEditText(S->Source(K));
    }
    TChartSeries* Series =
        S->Index() < FChart->Chart()->SeriesCount() ? FChart->Chart()->Series(S->Index()) : nullptr;
    const QStringList Names = vekFindSeriesHelper(Series)->GetParamNames().split(u';');
    int H = FValuesGBHeight;
    // A series type takes as many rows as its helper names. With two names, rows 3 to 6 are hidden
    // and the height drops by 4 * (21 + 4), from 171 to 71, which puts OptionsGB at 104 + 71 + 8 =
    // 183. The loop starts at 2 because the first row stays visible, even when the name list is
    // empty.
    for (int K = 2; K <= 6; ++K) {
        const bool Shown = Names.size() >= K;
        ValuesCB[size_t(K - 1)]->setVisible(Shown);
        ValuesL[size_t(K - 1)]->setVisible(Shown);
        if (!Shown) H -= ValuesCB[size_t(K - 1)]->height() + 4;
    }
    ValuesGB->resize(ValuesGB->width(), H);
    OptionsGB->move(OptionsGB->x(), ValuesGB->y() + ValuesGB->height() + 8);
    for (int K = 1; K <= 6; ++K)
        ValuesL[size_t(K - 1)]->setText(Names.size() >= K ? Names[K - 1] : QString());
    TopNE->setText(QString::number(S->FTopN));
    TopNCaptionE->setText(S->FTopNCaption);
    SortCB->setCurrentIndex(int(S->FSortOrder));
    XTypeCB->setCurrentIndex(int(S->FXType));
}

// Stores the controls in the current binding; with none, it only clears the modified mark. The
// dataset and band are looked up again by the shown name, and an empty choice stores null.
void TvekChartEditorForm::UpdateSeriesData() {
    if (FCurSeries != nullptr) {
        TvekSeriesItem* S = FCurSeries;
        if (DBSourceRB->isChecked()) S->FDataType = TvekSeriesDataType::dtDBData;
        if (BandSourceRB->isChecked()) S->FDataType = TvekSeriesDataType::dtBandData;
        if (FixedDataRB->isChecked()) S->FDataType = TvekSeriesDataType::dtFixedData;
        S->SetDataBand(DatabandsCB->currentIndex() < 0 || FReport == nullptr
                           ? nullptr
                           : dynamic_cast<TvekDataBand*>(FReport->FindObject(DatabandsCB->currentText())));
        S->SetDataSet(DatasetsCB->currentIndex() < 0 || FReport == nullptr
                          ? nullptr
                          : FReport->GetDataset(DatasetsCB->currentText()));
        for (int K = 1; K <= 6; ++K) S->SetSource(K, ValuesCB[size_t(K - 1)]->currentText());
        S->FSortOrder = TvekSeriesSortOrder(std::max(0, SortCB->currentIndex()));
        // The fields go in in the dialog's order: a count that is no whole number stops here, and the
        // binding keeps what came before it. The dialog stays modified, so the count is asked again.
        bool Ok = false;
        const int TopN = TopNE->text().trimmed().toInt(&Ok);
        if (!Ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(TopNE->text()));
        S->FTopN = TopN;
        S->FTopNCaption = TopNCaptionE->text();
        S->FXType = TvekSeriesXType(std::max(0, XTypeCB->currentIndex()));
    }
    SetModified(false);
}

void TvekChartEditorForm::SetModified(bool Value) {
    // Clearing is ignored too while FUpdating is on, so UpdateSeriesData has to be called with it
    // off, or the mark would stay.
    if (!FUpdating) FModified = Value;
}

void TvekChartEditorForm::DoClick() {
    if (!FUpdating) SetModified(true);
}

// Puts the dataset's fields into all six value lists; a null dataset leaves them empty. The text
// in each box survives, so changing the dataset does not lose typed expressions.
void TvekChartEditorForm::FillDropDownLists(TvekDataSet* DataSet) {
    // The old state is put back at the end rather than false: ShowSeriesData calls this with the
    // flag on, and must still count as loading when it returns.
    const bool Was = FUpdating;
    FUpdating = true;
    QStringList Items;
    if (DataSet != nullptr && FReport != nullptr) {
        TStringList Fields;
        DataSet->GetFieldList(&Fields);
        const QString Alias = FReport->GetAlias(DataSet);
        // For the alias Orders and the field Total the entry is Orders."Total".
        for (int I = 0; I < Fields.Count(); ++I)
            Items << Alias + QStringLiteral(".\"") + Fields.Get(I) + u'"';
    }
    for (QComboBox* CB : ValuesCB) {
        const QString Text = CB->currentText();
        CB->clear();
        CB->addItems(Items);
        // addItems has made the first field current; -1 undoes that, and the saved text goes in
        // last because the change of index clears the box.
        CB->setCurrentIndex(-1);
        CB->setEditText(Text);
    }
    FUpdating = Was;
}

void TvekChartEditorForm::DatasetsCBClick() {
    if (DatasetsCB->currentIndex() < 0 || FReport == nullptr) return;
    FillDropDownLists(FReport->GetDataset(DatasetsCB->currentText()));
    DoClick();
}

void TvekChartEditorForm::DatabandsCBClick() {
    if (DatabandsCB->currentIndex() < 0) return;
    auto* Band = FReport != nullptr
                     ? dynamic_cast<TvekDataBand*>(FReport->FindObject(DatabandsCB->currentText()))
                     : nullptr;
    FillDropDownLists(Band != nullptr ? Band->DataSet() : nullptr);
    DoClick();
}

// Serves all three radio buttons. Dropping both choices means that the next store gives the
// binding no dataset and no band until the user picks one; the expressions in the value boxes
// stay.
void TvekChartEditorForm::DBSourceRBClick() {
    DatasetsCB->setCurrentIndex(-1);
    DatabandsCB->setCurrentIndex(-1);
    FillDropDownLists(nullptr);
    DoClick();
}

void TvekChartEditorForm::ChartTreeClick() {
    QTreeWidgetItem* Root = ChartTree->topLevelItem(0);
    QTreeWidgetItem* Item = ChartTree->currentItem();
    const int I = Root != nullptr && Item != nullptr && Item != Root ? Root->indexOfChild(Item) : -1;
    TvekSeriesItem* Target =
        I >= 0 && I < FChart->SeriesData()->Count() ? FChart->SeriesData()->GetSeries(I) : nullptr;
    // Picking the shown binding again does nothing, so its pending edits stay in the fields.
    if (Target == FCurSeries) return;
    try {
        SetCurSeries(Target);
    } catch (...) {
        // The fields did not check: the tree goes back to the binding they belong to.
        FUpdating = true;
        const int Back = FCurSeries != nullptr ? FCurSeries->Index() : -1;
        ChartTree->setCurrentItem(Back >= 0 && Root != nullptr ? Root->child(Back) : Root);
        FUpdating = false;
        throw;
    }
}

void TvekChartEditorForm::AddBClick() {
    TvekChartGalleryForm Gallery;
    vekCenterOnScreen(&Gallery);
    const TModalResult Result = OnRunGallery ? OnRunGallery(Gallery) : Gallery.ShowModal();
    if (Result != mrOk || Gallery.GetGallery() == nullptr) return;
    TClass SeriesClass = Gallery.GetGallery()->SeriesClass();
    if (SeriesClass == nullptr) return;
    TChart* Chart = FChart->Chart();
    TChartSeries* Series =
        CreateNewSeries(nullptr, Chart, SeriesClass, Gallery.GetGallery()->FunctionClass());
    // Series and binding are paired by position, so each new series needs a binding added along
    // with it.
    FChart->SeriesData()->Add();
    // A pie has no axes, so adding one turns off the axes, the walls and the orthogonal view.
    // These belong to the whole chart, so the series added last decides for the others as well.
    const bool Axes = !Is<TPieSeries>(Series);
    Chart->View3DOptions()->FOrthogonal = Axes;
    Chart->FAxisVisible = Axes;
    Chart->FView3DWalls = Axes;
    QTreeWidgetItem* Root = ChartTree->topLevelItem(0);
    TvekTreeViewItem* Item = ChartTree->AddItem(static_cast<TvekTreeViewItem*>(Root),
                                                SeriesText(FChart.get(), Chart->SeriesCount() - 1));
    ChartTree->expandAll();
    FUpdating = true;
    ChartTree->setCurrentItem(Item);
    FUpdating = false;
    // The item was selected silently and is now handled once by hand: SetCurSeries stores the
    // former binding's edits before the new series is shown. If they fail, the tree goes back to
    // that binding while the new series stays.
    ChartTreeClick();
}

void TvekChartEditorForm::DeleteBClick() {
    if (FCurSeries == nullptr) return;
    const int Index = FCurSeries->Index();
    // The inspector moves to the chart before the series it shows is deleted.
    FInspector->Inspect({FChart->Chart()});
    if (Index < FChart->Chart()->SeriesCount()) delete FChart->Chart()->Series(Index);
    delete FCurSeries;
    QTreeWidgetItem* Root = ChartTree->topLevelItem(0);
    FUpdating = true;
    if (Root != nullptr && Index < Root->childCount()) delete Root->takeChild(Index);
    ChartTree->setFocus();
    ChartTree->setCurrentItem(Root);
    FUpdating = false;
    // The deleted binding's pending edits go with it.
    FCurSeries = nullptr;
    FModified = false;
    ChartTreeClick();
    // ChartTreeClick returns early here, since the root's null target equals the null FCurSeries;
    // this call is what switches the panels and buttons to the chart.
    SetCurSeries(nullptr);
}

void TvekChartEditorForm::MoveSeries(int Delta) {
    if (FCurSeries == nullptr) return;
    TChart* Chart = FChart->Chart();
    const int From = FCurSeries->Index(), To = From + Delta;
    // Both lists need a place at the target, otherwise a series and its binding would come apart.
    // The first one cannot go up, nor the last one down.
    if (To < 0 || To >= Chart->SeriesCount() || To >= FChart->SeriesData()->Count() ||
        From >= Chart->SeriesCount())
        return;
    // The binding's pending edits are its own: they go in before it changes place.
    if (FModified) UpdateSeriesData();
    Chart->ExchangeSeries(From, To);
    // For a step of one, moving the binding to To shifts its neighbour to From, which matches the
    // exchange of the two series.
    FCurSeries->SetIndex(To);
    FCurSeries->FIsDataChanged = true;
    QTreeWidgetItem* Root = ChartTree->topLevelItem(0);
    if (Root != nullptr && To < Root->childCount() && From < Root->childCount()) {
        Root->child(From)->setText(0, SeriesText(FChart.get(), From));
        Root->child(To)->setText(0, SeriesText(FChart.get(), To));
        FUpdating = true;
        ChartTree->setCurrentItem(Root->child(To));
        FUpdating = false;
    }
    // The buttons and the inspector follow the new place.
    SetCurSeries(FCurSeries);
}

void TvekChartEditorForm::ChartTreeEdited(QTreeWidgetItem* Node, QString& S) {
    QTreeWidgetItem* Root = ChartTree->topLevelItem(0);
    const int Index = Root != nullptr && Node != nullptr ? Root->indexOfChild(Node) : -1;
    TChart* Chart = FChart->Chart();
    if (Node == nullptr || FCurSeries == nullptr || Index < 0 || Index >= Chart->SeriesCount()) {
        // The root and items without a series keep their texts.
        if (Node != nullptr) S = Node->text(0);
        return;
    }
    TChartSeries* Series = Chart->Series(Index);
    QString Name = S.trimmed();
    const QString Suffix = QStringLiteral(" - ") + vekSeriesGalleryName(Series);
    // The item text being edited carries the ending, and the user may leave it or drop it: with
    // the ending " - Bar", both "Sales - Bar" and "Sales" give the name Sales.
    if (Name.endsWith(Suffix)) Name.chop(Suffix.size());
    Name = Name.trimmed();
    try {
        if (Name.isEmpty()) throw EComponentError(QStringLiteral("A series needs a name"));
        // Its own index is skipped, so a series may keep its name or change only its case.
        for (int I = 0; I < Chart->SeriesCount(); ++I)
            if (I != Index && Chart->Series(I)->Name().compare(Name, Qt::CaseInsensitive) == 0)
                throw EComponentError(QStringLiteral("A component named %1 already exists").arg(Name));
        Series->SetName(Name);
    } catch (const Exception& E) {
        vekErrorMsg(E.Message());
    }
    // Built from the series, not from the input, so a refused name brings back the old one.
    S = SeriesText(FChart.get(), Index);
}

void TvekChartEditorForm::OkBClick() {
    FInspector->FormDeactivate();
    // Moving to no series stores the pending fields. If the count does not convert, the exception
    // leaves before the result is set and the dialog stays open.
    SetCurSeries(nullptr);
    SetModalResult(mrOk);
}

void TvekChartEditorForm::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_F1) {
        vekResources().Help(nullptr);
        return;
    }
    TvekForm::keyPressEvent(Event);
}

// --- the component editor -------------------------------------------------------------------------------

bool TvekChartEditor::Edit() {
    auto* View = dynamic_cast<TvekChartView*>(FComponent);
    if (View == nullptr || FDesigner == nullptr) return false;
    TvekChartEditorForm Form(FDesigner);
    Form.FChart->Assign(View);
    // The links go over after Assign, because CopyLinks pairs the bindings by position and needs
    // them in place on both sides.
    CopyLinks(View, Form.FChart.get());
    Form.FormShow();
    const bool Ok = Form.ShowModal() == mrOk;
    FDesigner->PeekLastModalResult();
    if (Ok) {
        View->Assign(Form.FChart.get());
        CopyLinks(Form.FChart.get(), View);
    }
    return Ok;
}

void TvekChartEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    // The chart's two items come first and the view's after its separator; they need the click handler
    // before the base would store it.
    FOnClick = OnClickEvent;
    // The check marks show this one chart's state, while Execute sets the flag on the whole
    // modifiable selection; the tags have to match there.
    if (auto* V = dynamic_cast<TvekChartView*>(FComponent)) {
        AddItem(ChartRes("ch3D"), 1, V->Chart()->FView3D);
        AddItem(ChartRes("chAxis"), 2, V->Chart()->FAxisVisible);
    }
    TvekViewEditor::GetMenuItems(OnClickEvent);
}

bool TvekChartEditor::Execute(int Tag, bool Checked) {
    bool Result = TvekViewEditor::Execute(Tag, Checked);
    if (Tag != 1 && Tag != 2) return Result;
    for (TvekComponent* C : vekModifiableSelection(FDesigner, TvekChartView::StaticClass())) {
        TChart* Chart = static_cast<TvekChartView*>(C)->Chart();
        if (Tag == 1)
            Chart->FView3D = Checked;
        else
            Chart->FAxisVisible = Checked;
        // The picture is drawn again with the new look, also for a chart without series.
        static_cast<TvekChartView*>(C)->InvalidatePicture();
        Result = true;
    }
    return Result;
}

void vekRegisterChartEditor() {
    // As the initialiser of a local static, the block runs on the first call and not again.
    static const bool Registered = [] {
        vekComponentEditors()->Register(TvekChartView::StaticClass(),
                                        vekComponentEditorClassOf<TvekChartEditor>());
        vekHideProperties(
            TChart::StaticClass(),
            QStringLiteral(
                "Align;AllowPanning;AllowZoom;Anchors;AnimatedZoom;AnimatedZoomSteps;AutoSize;BackImage;"
                "BackImageInside;BackImageMode;BevelInner;BevelOuter;BevelWidth;BorderStyle;BorderWidth;"
                "ClipPoints;Color;Constraints;Cursor;DragCursor;DragKind;DragMode;DockSite;Enabled;Foot;"
                "Frame;Height;HelpContext;HelpType;HelpKeyword;Hint;Left;Locked;MarginBottom;MarginLeft;"
                "MarginRight;MarginTop;MaxPointsPerPage;Name;Page;ParentColor;ParentShowHint;PopupMenu;"
                "PrintProportional;ScaleLastPage;ScrollMouseButton;SeriesList;ShowHint;TabOrder;TabStop;"
                "Tag;Top;UseDockManager;Visible;Width"));
        vekHideProperties(TChartSeries::StaticClass(),
                          QStringLiteral("ColorSource;Cursor;DataSource;Name;ParentChart;Tag;XLabelsSource"));
        vekHideProperties(TvekChartView::StaticClass(), QStringLiteral("SeriesData;BrushStyle"));
        return true;
    }();
    Q_UNUSED(Registered);
}

} // namespace vekora
