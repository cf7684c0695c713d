#include "objects/chart/vekChart.h"
#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "rtl/ComponentStream.h"
#include "rtl/Conversions.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vekora {

QString vekChartSeriesNames() {
    return VekEnumTypeInfo(static_cast<TvekChartSeries*>(nullptr))->EnumNames.join(QStringLiteral(", "));
}

// --- value lists ------------------------------------------------------------------------------------------

namespace {

// The most pixels a chart's picture takes at a large zoom or a printer's resolution (a page-wide chart
// at about 300 dots per inch); beyond it the picture is drawn coarser and scaled.
constexpr double kMostChartPixels = 4'000'000;

QString EscapeValue(const QString& Value) {
    QString Result;
    Result.reserve(Value.size());
    for (QChar C : Value) {
        if (C == u'\\' || C == u';') Result += u'\\';
        Result += C;
    }
    return Result;
}

} // namespace

void vekAppendChartValue(QString& List, const QString& Value) {
    List += u';' + EscapeValue(Value);
}

QString vekJoinChartValues(const QStringList& Values) {
    QString Result;
    for (const QString& V : Values) vekAppendChartValue(Result, V);
    return Result;
}

QStringList vekSplitChartValues(const QString& Text) {
    QStringList Result;
    if (Text.isEmpty()) return Result;
    const bool Gathered = Text.startsWith(u';');
    QString Piece;
    for (qsizetype I = Gathered ? 1 : 0; I < Text.size(); ++I) {
        const QChar C = Text.at(I);
        if (Gathered && C == u'\\' && I + 1 < Text.size() &&
            (Text.at(I + 1) == u';' || Text.at(I + 1) == u'\\')) {
            Piece += Text.at(++I);
        } else if (C == u';') {
            Result << Piece;
            Piece.clear();
        } else
            Piece += C;
    }
    if (Gathered || !Piece.isEmpty()) Result << Piece;
    return Result;
}

// --- bindings ---------------------------------------------------------------------------------------------

TvekSeriesItem::TvekSeriesItem(TCollection* ACollection) : TCollectionItem(ACollection) {}

TvekSeriesItem::~TvekSeriesItem() {
    // The view stays told about the dataset and band: other bindings may use them too.
}

void TvekSeriesItem::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekSeriesItem;
    P.Prop("DataType", &C::FDataType, &C::FDataType);
    P.Prop("DataBand", &C::FDataBand, &C::SetDataBand);
    P.Prop("DataSet", &C::FDataSet, &C::SetDataSet);
    P.Prop("DataSetName", &C::DataSetName, &C::SetDataSetName);
    P.Prop("SortOrder", &C::FSortOrder, &C::FSortOrder);
    P.Prop("TopN", &C::FTopN, &C::FTopN);
    P.Prop("TopNCaption", &C::FTopNCaption, &C::FTopNCaption);
    P.Prop("XType", &C::FXType, &C::FXType);
    P.Prop("Source1", &C::GetSourceK<1>, &C::SetSourceK<1>);
    P.Prop("Source2", &C::GetSourceK<2>, &C::SetSourceK<2>);
    P.Prop("Source3", &C::GetSourceK<3>, &C::SetSourceK<3>);
    P.Prop("Source4", &C::GetSourceK<4>, &C::SetSourceK<4>);
    P.Prop("Source5", &C::GetSourceK<5>, &C::SetSourceK<5>);
    P.Prop("Source6", &C::GetSourceK<6>, &C::SetSourceK<6>);
    P.Prop("Values1", &C::GetValuesK<1>, &C::SetValuesK<1>);
    P.Prop("Values2", &C::GetValuesK<2>, &C::SetValuesK<2>);
    P.Prop("Values3", &C::GetValuesK<3>, &C::SetValuesK<3>);
    P.Prop("Values4", &C::GetValuesK<4>, &C::SetValuesK<4>);
    P.Prop("Values5", &C::GetValuesK<5>, &C::SetValuesK<5>);
    P.Prop("Values6", &C::GetValuesK<6>, &C::SetValuesK<6>);
    P.Prop("XSource", &C::GetSourceK<1>, &C::SetSourceK<1>);
    P.Prop("YSource", &C::GetSourceK<2>, &C::SetSourceK<2>);
    P.Prop("XValues", &C::GetValuesK<1>, &C::SetValuesK<1>);
    P.Prop("YValues", &C::GetValuesK<2>, &C::SetValuesK<2>);
}

TvekChartView* TvekSeriesItem::View() const {
    auto* Data = dynamic_cast<TvekSeriesData*>(Collection());
    return Data != nullptr ? Data->View() : nullptr;
}

void TvekSeriesItem::SetDataBand(TvekDataBand* Value) {
    FDataBand = Value;
    // The view hears when the band goes, and clears this link then.
    if (Value != nullptr && View() != nullptr) Value->FreeNotification(View());
}

void TvekSeriesItem::SetDataSet(TvekDataSet* Value) {
    FDataSet = Value;
    FDataSetName = Value != nullptr ? Value->UserName() : QString();
    if (Value != nullptr && View() != nullptr) Value->FreeNotification(View());
}

QString TvekSeriesItem::DataSetName() const {
    return FDataSet != nullptr ? FDataSet->UserName() : FDataSetName;
}

void TvekSeriesItem::SetDataSetName(const QString& Value) {
    FDataSetName = Value;
    if (Value.isEmpty()) {
        FDataSet = nullptr;
        return;
    }
    TvekChartView* Owner = View();
    if (Owner != nullptr && Owner->Report() != nullptr) {
        TvekDataSet* Found = Owner->Report()->FindDataSet(FDataSet, Value);
        FDataSet = Found;
        if (Found != nullptr) Found->FreeNotification(Owner);
    }
}

void TvekSeriesItem::SetValues(int K, const QString& Value) {
    FValues[size_t(K - 1)] = Value;
    FIsDataChanged = true;
}

void TvekSeriesItem::ClearValues() {
    for (int K = 1; K <= 6; ++K) SetValues(K, QString());
}

namespace {

// Counts of the positions still in use, for the rank of a position and the position of a rank in
// logarithmic time.
class TPositionCounts {
public:
    explicit TPositionCounts(qsizetype N) : FTree(size_t(N) + 1, 0) {
        for (qsizetype I = 0; I < N; ++I) Change(I, 1);
    }
    void Change(qsizetype Pos, int Delta) {
        for (size_t I = size_t(Pos) + 1; I < FTree.size(); I += I & (~I + 1)) FTree[I] += Delta;
    }
    // How many positions in use lie before Pos.
    qsizetype Before(qsizetype Pos) const {
        qsizetype Sum = 0;
        for (size_t I = size_t(Pos); I > 0; I -= I & (~I + 1)) Sum += FTree[I];
        return Sum;
    }
    // The position in use with Rank positions in use before it.
    qsizetype Find(qsizetype Rank) const {
        size_t Pos = 0;
        size_t Step = 1;
        while (Step * 2 < FTree.size()) Step *= 2;
        for (; Step > 0; Step /= 2)
            if (Pos + Step < FTree.size() && FTree[Pos + Step] <= Rank) {
                Pos += Step;
                Rank -= FTree[Pos];
            }
        return qsizetype(Pos);
    }

private:
    std::vector<qsizetype> FTree;
};

// Orders the points by value (L[1]) as a selection sort does that takes, for each place from the
// first, the first smallest (or largest) value left and moves it there: equal values keep their order,
// and points without a comparable value (not a number, or beyond the largest double) follow the others
// in their order. A list at least as long as the values moves alike; a shorter one takes part in a move
// only when it holds the entry moved, and otherwise keeps the entry it has at that place. Computed from
// the final order, so that a long list costs no quadratic time.
void SortLists(std::vector<QStringList>& L, TvekSeriesSortOrder Order) {
    if (L[0].size() != L[1].size()) return;
    const double Sign = Order == TvekSeriesSortOrder::soAscending ? 1 : -1;
    const qsizetype N = L[1].size();
    std::vector<double> Key(static_cast<size_t>(N));
    for (qsizetype I = 0; I < N; ++I) Key[size_t(I)] = Sign * vekChartValue(L[1][I]);
    const auto Comparable = [&](qsizetype I) { return Key[size_t(I)] < std::numeric_limits<double>::max(); };
    std::vector<qsizetype> Points(static_cast<size_t>(N));
    for (qsizetype I = 0; I < N; ++I) Points[size_t(I)] = I;
    std::stable_sort(Points.begin(), Points.end(), [&](qsizetype A, qsizetype B) {
        if (Comparable(A) && Comparable(B)) return Key[size_t(A)] < Key[size_t(B)];
        return Comparable(A) && !Comparable(B);
    });
    // The entry chosen for place I stands Offset[I] places after I when it is moved.
    std::vector<qsizetype> Offset(static_cast<size_t>(N));
    {
        TPositionCounts Left(N);
        for (qsizetype I = 0; I < N; ++I) {
            Offset[size_t(I)] = Left.Before(Points[size_t(I)]);
            Left.Change(Points[size_t(I)], -1);
        }
    }
    for (QStringList& List : L) {
        const qsizetype M = List.size();
        if (M == 0) continue;
        TPositionCounts Left(M);
        QStringList Sorted;
        Sorted.reserve(M);
        for (qsizetype I = 0; I < M; ++I) {
            // Past the values' count nothing moves; a list too short for the moved entry keeps its own.
            const qsizetype Rank = I < N && Offset[size_t(I)] < M - I ? Offset[size_t(I)] : 0;
            const qsizetype From = Left.Find(Rank);
            Sorted << List[From];
            Left.Change(From, -1);
        }
        List = std::move(Sorted);
    }
}

// The TopN - 1 largest values and one point (TopNCaption) holding the sum of the rest. The binding's
// order becomes descending, the order the points now have.
void MakeTopN(std::vector<QStringList>& L, int TopN, const QString& Caption, TvekSeriesSortOrder& Order) {
    if (L[0].size() != L[1].size()) return;
    Order = TvekSeriesSortOrder::soDescending;
    SortLists(L, Order);
    double Others = 0;
    for (int I = int(L[1].size()) - 1; I >= TopN - 1; --I) {
        Others += vekChartValue(L[1][I]);
        for (QStringList& List : L)
            if (I < List.size()) List.removeAt(I);
    }
    L[0] << Caption;
    L[1] << FloatToStr(Others);
}

} // namespace

void TvekSeriesItem::FillSeries(TChartSeries* Series) {
    Series->Clear();
    std::vector<QStringList> L(6);
    for (int K = 0; K < 6; ++K) L[size_t(K)] = vekSplitChartValues(FValues[K]);
    const std::unique_ptr<TvekSeriesHelper> Helper = vekFindSeriesHelper(Series);
    if (!L[1].isEmpty()) {
        if (FTopN > 0 && L[1].size() > FTopN)
            MakeTopN(L, FTopN, FTopNCaption, FSortOrder);
        else if (FSortOrder != TvekSeriesSortOrder::soNone)
            SortLists(L, FSortOrder);
    }
    for (int I = 0; I < L[1].size(); ++I) {
        QString V[6];
        for (int K = 0; K < 6; ++K)
            if (I < L[size_t(K)].size()) V[K] = L[size_t(K)][I];
        Helper->AddValues(Series, V[0], V[1], V[2], V[3], V[4], V[5], FXType);
    }
}

TvekSeriesData::TvekSeriesData(TvekChartView* AView)
    : TCollection(TvekSeriesItem::StaticClass()), FView(AView) {}

TPersistent* TvekSeriesData::GetOwner() {
    return FView;
}

// --- the view ---------------------------------------------------------------------------------------------

TvekChartView::TvekChartView(TComponent* AOwner) : TvekView(AOwner) {
    CreateChart();
    FSeriesData = std::make_unique<TvekSeriesData>(this);
}

TvekChartView::~TvekChartView() {
    FChart.reset();
    FSeriesData.reset();
}

void TvekChartView::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekChartView;
    P.Prop("IgnoreNulls", &C::FIgnoreNulls, &C::FIgnoreNulls).Default(false);
    PublishColor(P);
    PublishCursor(P);
    PublishFrame(P);
    PublishTagStr(P);
    PublishURL(P);
}

void TvekChartView::CreateChart() {
    FNormalSize = QImage();
    FChart.reset(static_cast<TChart*>(GetChartClass()->Create(nullptr)));
    FChart->FColor = TAlphaColor(0xFFFFFFFFu);
    FChart->SetName(QStringLiteral("Chart"));
    FChart->Frame()->FVisible = false;
    FChart->View3DOptions()->FRotation = 0;
    FChart->Title()->FText.clear();
}

void TvekChartView::AddSeries(TvekChartSeries Series) {
    // A kind's ordinal picks its row of the series classes: csLine ... csPie their own classes, and the
    // seventh row (the fast line) serves ordinal 6, csGantt, so that a script asking for it gets a series
    // rather than an error. csFastLine gets the fast line too.
    const auto& Classes = vekChartSeriesClasses();
    const int Kind = int(Series);
    TClass Class = nullptr;
    if (Kind >= 0 && Kind < int(Classes.size()))
        Class = Classes[size_t(Kind)];
    else if (Series == TvekChartSeries::csFastLine)
        Class = TFastLineSeries::StaticClass();
    if (Class == nullptr) {
        const QString Name = GetEnumName(VekEnumTypeInfo(static_cast<TvekChartSeries*>(nullptr)), Kind);
        throw EChartError(QStringLiteral("The chart has no series of the kind %1")
                              .arg(Name.isEmpty() ? QString::number(Kind) : Name));
    }
    auto* NewSeries = static_cast<TChartSeries*>(Class->Create(FChart.get()));
    FChart->AddSeries(NewSeries);
    FSeriesData->Add();
    FNormalSize = QImage();
    const bool Axes = NewSeries->UsesAxes();
    FChart->View3DOptions()->FOrthogonal = Axes;
    FChart->FAxisVisible = Axes;
    FChart->FView3DWalls = Axes;
}

void TvekChartView::ClearSeries() {
    CreateChart();
    FSeriesData->Clear();
}

void TvekChartView::FillChart() {
    for (int I = 0; I < FSeriesData->Count() && I < FChart->SeriesCount(); ++I)
        FSeriesData->GetSeries(I)->FillSeries(FChart->Series(I));
}

QString TvekChartView::GetDescription() {
    return vekResources().Get(QStringLiteral("obChart"));
}

void TvekChartView::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    Filer->DefineBinaryProperty(
        QStringLiteral("Chart"),
        [this](TStream* S) {
            CreateChart();
            LoadChartFromStream(FChart.get(), S);
        },
        [this](TStream* S) { SaveChartToStream(FChart.get(), S); }, true);
    Filer->DefineProperty(
        QStringLiteral("ChartElevation"),
        [this](TReader* R) { FChart->View3DOptions()->FElevation = R->ReadInteger(); },
        [this](TWriter* W) { W->WriteInteger(FChart->View3DOptions()->FElevation); }, true);
    Filer->DefineProperty(
        QStringLiteral("SeriesData"), [this](TReader* R) { vekReadCollection(FSeriesData.get(), R, this); },
        [this](TWriter* W) { vekWriteCollection(FSeriesData.get(), W, this); }, true);
}

void TvekChartView::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove || !FSeriesData) return;
    for (int I = 0; I < FSeriesData->Count(); ++I) {
        TvekSeriesItem* Item = FSeriesData->GetSeries(I);
        if (AComponent == Item->FDataSet) Item->FDataSet = nullptr, Item->FDataSetName.clear();
        if (AComponent == Item->FDataBand) Item->FDataBand = nullptr;
    }
}

void TvekChartView::SetWidth(double Value) {
    inherited::SetWidth(Value);
    if (FSeriesData && FSeriesData->Count() > 0) FSeriesData->GetSeries(0)->FIsDataChanged = true;
    FNormalSize = QImage();
}

void TvekChartView::SetHeight(double Value) {
    inherited::SetHeight(Value);
    if (FSeriesData && FSeriesData->Count() > 0) FSeriesData->GetSeries(0)->FIsDataChanged = true;
    FNormalSize = QImage();
}

void TvekChartView::BeforeStartReport() {
    inherited::BeforeStartReport();
    for (int I = 0; I < FSeriesData->Count(); ++I) FSeriesData->GetSeries(I)->ClearValues();
    auto* TheReport = dynamic_cast<TvekReport*>(Report());
    if (TheReport != nullptr && TheReport->Engine() != nullptr &&
        TheReport->Engine()->NotifyList->IndexOf(static_cast<TvekComponent*>(this)) < 0)
        TheReport->Engine()->NotifyList->Add(static_cast<TvekComponent*>(this));
}

QString TvekChartView::ValueText(int Slot, const Variant& Value, bool FromBand) const {
    if (Slot == 1 || !Value.IsNull()) return Value.IsNull() ? QString() : Value.ToString();
    // A missing value: dataset bindings give a zero point unless told to ignore nulls, band bindings
    // the other way round.
    const bool Zero = FromBand ? FIgnoreNulls : !FIgnoreNulls;
    return Zero ? QStringLiteral("0") : QString();
}

void TvekChartView::OnNotify(TObject* Sender) {
    inherited::OnNotify(Sender);
    IvekCalcHost* Host = vekCalcHost(this);
    if (Host == nullptr) return;
    for (int I = 0; I < FSeriesData->Count(); ++I) {
        TvekSeriesItem* Item = FSeriesData->GetSeries(I);
        if (Item->FDataType != TvekSeriesDataType::dtBandData || Item->FDataBand == nullptr ||
            static_cast<TObject*>(Item->FDataBand) != Sender)
            continue;
        if (auto* TheReport = dynamic_cast<TvekReport*>(Report())) TheReport->SetCurObject(Name());
        for (int K = 1; K <= 6; ++K) {
            if (Item->Source(K).isEmpty()) continue;
            QString List = Item->Values(K);
            vekAppendChartValue(List, ValueText(K, Host->Calc(Item->Source(K)), true));
            Item->SetValues(K, List);
        }
    }
}

void TvekChartView::GetData() {
    inherited::GetData();
    IvekCalcHost* Host = vekCalcHost(this);
    for (int I = 0; I < FSeriesData->Count(); ++I) {
        TvekSeriesItem* Item = FSeriesData->GetSeries(I);
        switch (Item->FDataType) {
        case TvekSeriesDataType::dtDBData: {
            TvekDataSet* Data = Item->FDataSet;
            if (Data == nullptr || Host == nullptr) break;
            QString Lists[6];
            Data->First();
            while (!Data->Eof()) {
                for (int K = 1; K <= 6; ++K)
                    if (!Item->Source(K).isEmpty())
                        vekAppendChartValue(Lists[K - 1], ValueText(K, Host->Calc(Item->Source(K)), false));
                Data->Next();
            }
            for (int K = 1; K <= 6; ++K) Item->SetValues(K, Lists[K - 1]);
            break;
        }
        case TvekSeriesDataType::dtFixedData:
            // Fixed data is typed as values separated by ";"; a leading ";" opens the list, as it opens
            // a gathered one, and gives no empty first value.
            for (int K = 1; K <= 6; ++K) {
                TStringList Pieces;
                const QString& Source = Item->Source(K);
                vekSetCommaText(Source.startsWith(u';') ? Source.mid(1) : Source, &Pieces, u';');
                QStringList Values;
                for (int J = 0; J < Pieces.Count(); ++J) Values << Pieces.Strings(J);
                Item->SetValues(K, vekJoinChartValues(Values));
            }
            break;
        case TvekSeriesDataType::dtBandData: break;
        }
    }
}

void TvekChartView::AfterPrint() {
    inherited::AfterPrint();
    for (int I = 0; I < FSeriesData->Count(); ++I) FSeriesData->GetSeries(I)->ClearValues();
}

void TvekChartView::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                         long double OffsetY) {
    BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    DrawBackground();
    bool Changed = false;
    for (int I = 0; I < FSeriesData->Count(); ++I) {
        TvekSeriesItem* Item = FSeriesData->GetSeries(I);
        Changed = Changed || Item->FIsDataChanged;
        Item->FIsDataChanged = false;
    }
    // Without bindings there is nothing to chart: background and frame only. A chart with bindings read
    // without values, or whose series were replaced, has no picture of its own yet: it is made now, not
    // at the first value written.
    // The picture is drawn at the zoom it is shown at, as every other object is: one picture scaled
    // down loses the thin strokes of letters and lines, and scaled up it blurs.
    double Scale = double(std::max(ScaleX, ScaleY));
    if (!(Scale > 0) || !std::isfinite(Scale)) Scale = 1;
    // Never coarser than the chart's own size; a side one longer, as sides round up to whole pixels.
    if (Scale > 1 && Width() > 0 && Height() > 0)
        Scale =
            std::max(1.0, std::min(Scale, std::sqrt(kMostChartPixels / ((Width() + 1) * (Height() + 1)))));
    if (FSeriesData->Count() == 0) {
        FNormalSize = QImage();
    } else if (Changed || FNormalSize.isNull() || Scale != FNormalScale) {
        if (Changed || FNormalSize.isNull()) {
            try {
                FillChart();
            } catch (const Exception&) {
                // Values are read leniently; whatever else goes wrong leaves the points filled so far.
            }
        }
        FChart->FColor = Color() == 0 ? TAlphaColor(0xFFFFFFFFu) : Color();
        FChart->FBufferedDisplay = true;
        FNormalSize = FChart->TeeCreateBitmap(TAlphaColor(0), QRectF(0, 0, Width(), Height()), Scale);
        FNormalScale = Scale;
    }
    if (!FNormalSize.isNull())
        Canvas->DrawBitmap(FNormalSize, QRectF(0, 0, FNormalSize.width(), FNormalSize.height()),
                           QRectF(QPointF(FX, FY), QPointF(FX1, FY1)), 1, true);
    DrawFrame();
}

} // namespace vekora
