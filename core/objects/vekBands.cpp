#include "core/objects/vekBands.h"

#include "core/data/vekDataSets.h"
#include "core/platform/vekRes.h"
#include <cmath>

namespace vekora {

namespace {

// The character cell of dot-matrix pages.
constexpr double BandCharX = 9.6;
constexpr double BandCharY = 17;

// Rounds to the nearest whole multiple of Unit. In the default rounding mode halves go to the even
// multiple: with Unit 17, a Value of 25 gives 17, while 8.5 is exactly half a cell and gives 0.
double BandSnap(double Value, double Unit) {
    return std::nearbyint(Value / Unit) * Unit;
}

} // namespace

// ---------------------------------------------------------------- TvekBand

TvekBand::TvekBand(TComponent* AOwner) : TvekReportComponent(AOwner) {}

TvekBand::~TvekBand() = default;

// Lists what bands share. Child, Stretched and the other optional properties are left out on
// purpose, since some kinds, such as TvekPageFooter, do not offer them.
void TvekBand::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Font"), &TvekComponent::Font, &TvekComponent::SetFont)
        .Stored(&TvekComponent::IsFontStored);
    P.Prop(QStringLiteral("Height"), &TvekComponent::Height, &TvekComponent::SetHeight);
    P.Prop(QStringLiteral("Left"), &TvekComponent::Left, &TvekComponent::SetLeft);
    P.Prop(QStringLiteral("ParentFont"), &TvekComponent::ParentFont, &TvekComponent::SetParentFont)
        .Default(true);
    P.Prop(QStringLiteral("Restrictions"), &TvekComponent::Restrictions, &TvekComponent::SetRestrictions)
        .Default(TvekRestrictions());
    P.Prop(QStringLiteral("Top"), &TvekComponent::Top, &TvekComponent::SetTop);
    P.Prop(QStringLiteral("Vertical"), &TvekBand::Vertical, &TvekBand::SetVertical).Default(false);
    P.Prop(QStringLiteral("Visible"), &TvekComponent::Visible, &TvekComponent::SetVisible).Default(true);
    P.Prop(QStringLiteral("Width"), &TvekComponent::Width, &TvekComponent::SetWidth);
    P.Event(QStringLiteral("OnAfterCalcHeight"), &TvekBand::FOnAfterCalcHeight,
            &TvekBand::FOnAfterCalcHeight);
    P.Event(QStringLiteral("OnAfterPrint"), &TvekReportComponent::FOnAfterPrint,
            &TvekReportComponent::FOnAfterPrint);
    P.Event(QStringLiteral("OnBeforePrint"), &TvekReportComponent::FOnBeforePrint,
            &TvekReportComponent::FOnBeforePrint);
}

// The field behind this property sits in TvekBand, so bands that never call the helper have it
// too; the helper only decides whether it is published. The same holds for the helpers below.
void TvekBand::PublishAllowSplit(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("AllowSplit"), &TvekBand::FAllowSplit, &TvekBand::FAllowSplit).Default(false);
}
void TvekBand::PublishChild(TPropertyBuilder& P) {
    // Writing goes through SetChild rather than straight to the field, so the circular reference
    // check covers values set by property as well.
    P.Prop(QStringLiteral("Child"), &TvekBand::Child, &TvekBand::SetChild);
}
void TvekBand::PublishKeepChild(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("KeepChild"), &TvekBand::FKeepChild, &TvekBand::FKeepChild).Default(false);
}
void TvekBand::PublishOutlineText(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("OutlineText"), &TvekBand::FOutlineText, &TvekBand::FOutlineText);
}
void TvekBand::PublishPrintChildIfInvisible(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("PrintChildIfInvisible"), &TvekBand::FPrintChildIfInvisible,
           &TvekBand::FPrintChildIfInvisible)
        .Default(false);
}
void TvekBand::PublishStartNewPage(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("StartNewPage"), &TvekBand::FStartNewPage, &TvekBand::FStartNewPage).Default(false);
}
void TvekBand::PublishStretched(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Stretched"), &TvekBand::FStretched, &TvekBand::FStretched).Default(false);
}
// The set shared by the report title, the report summary and the child band. OutlineText is not
// part of it; the data band and the group header publish that themselves.
void TvekBand::PublishCommon(TPropertyBuilder& P) {
    PublishAllowSplit(P);
    PublishChild(P);
    PublishKeepChild(P);
    PublishPrintChildIfInvisible(P);
    PublishStartNewPage(P);
    PublishStretched(P);
}

QString TvekBand::GetDescription() {
    return vekResources().Get(QStringLiteral("obBand"));
}

// The number is the position of the band's class in vekBandClasses(), so TvekMasterData gives 6.
// The test is InheritsFrom, not equality, so a class derived from a listed kind gets that kind's
// number.
int TvekBand::BandNumber() const {
    // Asked of every band of every rebuilt page, mostly of one class after another: the last answer is
    // kept (classes live as long as the program).
    thread_local TClass LastClass = nullptr;
    // Being thread_local, the pair needs no lock. LastClass starts null, so the first call on a
    // thread goes through the search.
    thread_local int LastNumber = 0;
    const TClass Class = ClassType();
    if (Class == LastClass) return LastNumber;
    const auto& Classes = vekBandClasses();
    // Stays 0 when no listed class matches, as for TvekNullBand or a plain TvekDataBand. That is
    // also the number of TvekReportTitle, so 0 alone does not prove a title.
    int Number = 0;
    for (int I = int(Classes.size()) - 1; I >= 0; --I)
        if (Class->InheritsFrom(Classes[size_t(I)])) {
            Number = I;
            break;
        }
    // Class and number must change together, or the next call would return the number of another
    // class. A search without a match is remembered too.
    LastClass = Class;
    LastNumber = Number;
    return Number;
}

// Cuts the first "Tvek" and the first "Band" out of the class name, wherever they stand:
// TvekMasterData becomes MasterData, TvekNullBand becomes Null and TvekDataBand4 becomes Data4.
QString TvekBand::GetBandName() const {
    QString Result = ClassName();
    const int T = int(Result.indexOf(QLatin1String("Tvek")));
    if (T >= 0) Result.remove(T, 4);
    const int B = int(Result.indexOf(QLatin1String("Band")));
    if (B >= 0) Result.remove(B, 4);
    return Result;
}

// Null is accepted and unlinks the current child. The check runs before the link is touched, so a
// refused value leaves the old child in place.
void TvekBand::SetChild(TvekChild* Value) {
    // Bounded by the number of bands that can exist; a chain that long is a cycle elsewhere.
    int Steps = 0;
    // Walks down from the new child looking for this band. If A already has child B, then
    // B.SetChild(A) visits A, then B, finds itself and throws. Passing the band itself is caught
    // on the first step.
    for (TvekBand* B = Value; B != nullptr && Steps < 1000000; B = B->FChild, ++Steps)
        if (B == this) throw Exception(vekResources().Get(QStringLiteral("clCirRefNotAllow")));
    // Told of the child's end by the child itself: a report that clears tells no object that goes too.
    LinkFreeNotified(this, FChild, Value);
}

// Drops the pointer when the child is removed, so FChild is not left pointing at a destroyed band.
void TvekBand::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr && AComponent == FChild) FChild = nullptr;
}

// Decides whether the position and height setters snap to the character cell. A band without a
// parent gets false, so values set before it is put on a page are kept exactly as given.
bool TvekBand::OnDotMatrixPage() const {
    // Asked whenever a band moves: names of another length are told apart without comparing them.
    static const QString DMPPage = QStringLiteral("TvekDMPPage");
    // The null test has to come first, as the other two tests go through the parent.
    return Parent() != nullptr && Parent()->ClassType()->ClassName().size() == DMPPage.size() &&
           Parent()->ClassNameIs(DMPPage);
}

// On a dot-matrix page the band lands on a character column: 100 / 9.6 is about 10.4, so 100 is
// stored as 96.
void TvekBand::SetLeft(double Value) {
    inherited::SetLeft(OnDotMatrixPage() ? BandSnap(Value, BandCharX) : Value);
}

// Rows are 17 high, so a Top of 100 is stored as 102, six rows down.
void TvekBand::SetTop(double Value) {
    inherited::SetTop(OnDotMatrixPage() ? BandSnap(Value, BandCharY) : Value);
}

// The height becomes a whole number of rows. Anything under half a row collapses to nothing: 8 is
// stored as 0.
void TvekBand::SetHeight(double Value) {
    inherited::SetHeight(OnDotMatrixPage() ? BandSnap(Value, BandCharY) : Value);
}

// ---------------------------------------------------------------- TvekDataBand

TvekDataBand::TvekDataBand(TComponent* AOwner) : TvekBand(AOwner) {}

// Defined here, where TvekUserDataSet is a complete type, because destroying the band also
// destroys the virtual set held by its unique_ptr.
TvekDataBand::~TvekDataBand() = default;

void TvekDataBand::DeclareProperties(TPropertyBuilder& P) {
    PublishAllowSplit(P);
    PublishChild(P);
    P.Prop(QStringLiteral("Columns"), &TvekDataBand::Columns, &TvekDataBand::SetColumns).Default(0);
    P.Prop(QStringLiteral("ColumnWidth"), &TvekDataBand::FColumnWidth, &TvekDataBand::FColumnWidth)
        .Default(0.0);
    P.Prop(QStringLiteral("ColumnGap"), &TvekDataBand::FColumnGap, &TvekDataBand::FColumnGap).Default(0.0);
    // DataSet and DataSetName are two views of one binding. Either setter updates both the pointer
    // and the remembered name, so the one written last wins.
    P.Prop(QStringLiteral("DataSet"), &TvekDataBand::DataSet, &TvekDataBand::SetDataSet);
    P.Prop(QStringLiteral("DataSetName"), &TvekDataBand::DataSetName, &TvekDataBand::SetDataSetName);
    P.Prop(QStringLiteral("FooterAfterEach"), &TvekDataBand::FFooterAfterEach,
           &TvekDataBand::FFooterAfterEach)
        .Default(false);
    PublishKeepChild(P);
    P.Prop(QStringLiteral("KeepFooter"), &TvekDataBand::FKeepFooter, &TvekDataBand::FKeepFooter)
        .Default(false);
    P.Prop(QStringLiteral("KeepHeader"), &TvekDataBand::FKeepHeader, &TvekDataBand::FKeepHeader)
        .Default(false);
    P.Prop(QStringLiteral("KeepTogether"), &TvekDataBand::FKeepTogether, &TvekDataBand::FKeepTogether)
        .Default(false);
    PublishOutlineText(P);
    PublishPrintChildIfInvisible(P);
    P.Prop(QStringLiteral("PrintIfDetailEmpty"), &TvekDataBand::FPrintIfDetailEmpty,
           &TvekDataBand::FPrintIfDetailEmpty)
        .Default(false);
    P.Prop(QStringLiteral("RowCount"), &TvekDataBand::RowCount, &TvekDataBand::SetRowCount);
    PublishStartNewPage(P);
    PublishStretched(P);
    P.Event(QStringLiteral("OnMasterDetail"), &TvekDataBand::FOnMasterDetail, &TvekDataBand::FOnMasterDetail);
}

QString TvekDataBand::GetDescription() {
    return vekResources().Get(QStringLiteral("obDataBand"));
}

// Remembers the name beside the link, so that it outlasts the data set. Passing null clears both.
void TvekDataBand::SetDataSet(TvekDataSet* Value) {
    LinkFreeNotified(this, FDataSet, Value);
    FDataSetName = Value != nullptr ? Value->UserName() : QString();
}

// While a set is linked its present UserName is returned, so a rename shows at once. The
// remembered text is used only without a link.
QString TvekDataBand::DataSetName() const {
    return FDataSet != nullptr ? FDataSet->UserName() : FDataSetName;
}

// The text is kept even if the lookup yields null; DataSetName() then still returns what was
// written.
void TvekDataBand::SetDataSetName(const QString& Value) {
    FDataSetName = Value;
    LinkFreeNotified(this, FDataSet, FindDataSet(nullptr, Value));
}

// Made on first use, which is why a const method can fill the member. The set has no component
// owner: the band alone owns it, and the returned pointer must not be deleted or kept beyond the
// band's life.
TvekUserDataSet* TvekDataBand::VirtualDataSet() const {
    if (!FVirtualDataSet) {
        FVirtualDataSet = std::make_unique<TvekUserDataSet>(nullptr);
        FVirtualDataSet->SetRangeEnd(reCount);
        FVirtualDataSet->SetRangeEndCount(FRowCount);
    }
    return FVirtualDataSet.get();
}

void TvekDataBand::SetRowCount(int Value) {
    FRowCount = Value;
    // A set that already exists must be told of the new count. One made later reads FRowCount when
    // it is created, so nothing is lost if there is none yet.
    if (FVirtualDataSet) FVirtualDataSet->SetRangeEndCount(Value);
}

// Columns count from 1, and going past the last one wraps to the first. With 3 columns of width
// 200 and gap 10, column 3 puts Left at 420, and 4 becomes column 1 with Left 0. When FColumns is
// 0, any positive value ends up as column 1.
void TvekDataBand::SetCurColumn(int Value) {
    if (Value > FColumns) Value = 1;
    FCurColumn = Value;
    // FMaxY belongs to one row of columns, so it starts again whenever the first column is
    // entered.
    if (FCurColumn == 1) FMaxY = 0;
    // Uses the snapping setter, so on a dot-matrix page a computed 210 is stored as 211.2.
    SetLeft((FColumnWidth + FColumnGap) * (FCurColumn - 1));
}

// The inherited call has to stay, as it clears the child link. FDataSetName is left alone, so the
// band still knows the name of a set that has gone.
void TvekDataBand::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent != nullptr && AComponent == FDataSet) FDataSet = nullptr;
}

// ---------------------------------------------------------------- kinds

#define VEK_BAND_CTOR(Name, Base)                                                                            \
    Name::Name(TComponent* AOwner) : Base(AOwner) {}

// These constructors only pass the owner on, so starting values of the fields have to come from
// their declarations. The second argument must name the direct base class.
VEK_BAND_CTOR(TvekHeader, TvekBand)
VEK_BAND_CTOR(TvekFooter, TvekBand)
VEK_BAND_CTOR(TvekMasterData, TvekDataBand)
VEK_BAND_CTOR(TvekDetailData, TvekDataBand)
VEK_BAND_CTOR(TvekSubdetailData, TvekDataBand)
VEK_BAND_CTOR(TvekDataBand4, TvekDataBand)
VEK_BAND_CTOR(TvekDataBand5, TvekDataBand)
VEK_BAND_CTOR(TvekDataBand6, TvekDataBand)
VEK_BAND_CTOR(TvekPageHeader, TvekBand)
VEK_BAND_CTOR(TvekPageFooter, TvekBand)
VEK_BAND_CTOR(TvekColumnHeader, TvekBand)
VEK_BAND_CTOR(TvekColumnFooter, TvekBand)
VEK_BAND_CTOR(TvekGroupHeader, TvekBand)
VEK_BAND_CTOR(TvekGroupFooter, TvekBand)
VEK_BAND_CTOR(TvekReportTitle, TvekBand)
VEK_BAND_CTOR(TvekReportSummary, TvekBand)
VEK_BAND_CTOR(TvekChild, TvekBand)
VEK_BAND_CTOR(TvekOverlay, TvekBand)
VEK_BAND_CTOR(TvekNullBand, TvekBand)
#undef VEK_BAND_CTOR

void TvekHeader::DeclareProperties(TPropertyBuilder& P) {
    // Unlike the footer below, a header can start a new page and be reprinted on one.
    PublishAllowSplit(P);
    PublishChild(P);
    PublishKeepChild(P);
    PublishPrintChildIfInvisible(P);
    P.Prop(QStringLiteral("ReprintOnNewPage"), &TvekHeader::FReprintOnNewPage, &TvekHeader::FReprintOnNewPage)
        .Default(false);
    PublishStartNewPage(P);
    PublishStretched(P);
}

void TvekFooter::DeclareProperties(TPropertyBuilder& P) {
    PublishAllowSplit(P);
    PublishChild(P);
    PublishKeepChild(P);
    PublishPrintChildIfInvisible(P);
    PublishStretched(P);
}

// The six data kinds add no properties to those of TvekDataBand. What sets them apart is their
// class, and through it their BandNumber, 6 to 11.
void TvekMasterData::DeclareProperties(TPropertyBuilder&) {}
void TvekDetailData::DeclareProperties(TPropertyBuilder&) {}
void TvekSubdetailData::DeclareProperties(TPropertyBuilder&) {}
void TvekDataBand4::DeclareProperties(TPropertyBuilder&) {}
void TvekDataBand5::DeclareProperties(TPropertyBuilder&) {}
void TvekDataBand6::DeclareProperties(TPropertyBuilder&) {}

void TvekPageHeader::DeclareProperties(TPropertyBuilder& P) {
    PublishChild(P);
    PublishPrintChildIfInvisible(P);
    P.Prop(QStringLiteral("PrintOnFirstPage"), &TvekPageHeader::FPrintOnFirstPage,
           &TvekPageHeader::FPrintOnFirstPage)
        .Default(true);
    PublishStretched(P);
}

// Neither Child nor Stretched is published here, though the page header has both.
void TvekPageFooter::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("PrintOnFirstPage"), &TvekPageFooter::FPrintOnFirstPage,
           &TvekPageFooter::FPrintOnFirstPage)
        .Default(true);
    P.Prop(QStringLiteral("PrintOnLastPage"), &TvekPageFooter::FPrintOnLastPage,
           &TvekPageFooter::FPrintOnLastPage)
        .Default(true);
}

void TvekColumnHeader::DeclareProperties(TPropertyBuilder& P) {
    PublishChild(P);
    PublishStretched(P);
}

void TvekColumnFooter::DeclareProperties(TPropertyBuilder&) {}

void TvekGroupHeader::DeclareProperties(TPropertyBuilder& P) {
    using G = TvekGroupHeader;
    PublishAllowSplit(P);
    PublishChild(P);
    P.Prop(QStringLiteral("Condition"), &G::FCondition, &G::FCondition);
    P.Prop(QStringLiteral("DrillDown"), &G::FDrillDown, &G::FDrillDown).Default(false);
    P.Prop(QStringLiteral("ExpandDrillDown"), &G::FExpandDrillDown, &G::FExpandDrillDown).Default(false);
    PublishKeepChild(P);
    P.Prop(QStringLiteral("KeepTogether"), &G::FKeepTogether, &G::FKeepTogether).Default(false);
    P.Prop(QStringLiteral("ReprintOnNewPage"), &G::FReprintOnNewPage, &G::FReprintOnNewPage).Default(false);
    PublishOutlineText(P);
    PublishPrintChildIfInvisible(P);
    P.Prop(QStringLiteral("ResetPageNumbers"), &G::FResetPageNumbers, &G::FResetPageNumbers).Default(false);
    P.Prop(QStringLiteral("ShowFooterIfDrillDown"), &G::FShowFooterIfDrillDown, &G::FShowFooterIfDrillDown)
        .Default(false);
    P.Prop(QStringLiteral("ShowChildIfDrillDown"), &G::FShowChildIfDrillDown, &G::FShowChildIfDrillDown)
        .Default(false);
    PublishStartNewPage(P);
    PublishStretched(P);
    P.Prop(QStringLiteral("DrillName"), &G::FDrillName, &G::FDrillName);
}

// Appends the drill name to the inherited text whenever DrillDown is on, even if AComponent has
// the same name. A name of a1 adds DrillName="a1" after a space.
QString TvekGroupHeader::Diff(TvekComponent* AComponent) {
    QString Result = inherited::Diff(AComponent);
    // The drill name goes as written: the prepared pages look it up by that text.
    if (FDrillDown) Result += QStringLiteral(" DrillName=\"") + FDrillName + u'"';
    return Result;
}

void TvekGroupFooter::DeclareProperties(TPropertyBuilder& P) {
    PublishAllowSplit(P);
    PublishChild(P);
    P.Prop(QStringLiteral("HideIfSingleDataRecord"), &TvekGroupFooter::FHideIfSingleDataRecord,
           &TvekGroupFooter::FHideIfSingleDataRecord)
        .Default(false);
    PublishKeepChild(P);
    PublishPrintChildIfInvisible(P);
    PublishStretched(P);
}

void TvekReportTitle::DeclareProperties(TPropertyBuilder& P) {
    PublishCommon(P);
}
void TvekReportSummary::DeclareProperties(TPropertyBuilder& P) {
    PublishCommon(P);
}
void TvekChild::DeclareProperties(TPropertyBuilder& P) {
    PublishCommon(P);
}

void TvekOverlay::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("PrintOnTop"), &TvekOverlay::FPrintOnTop, &TvekOverlay::FPrintOnTop).Default(false);
}

// Publishes nothing of its own, and is missing from the class table, so its BandNumber is the
// fallback 0.
void TvekNullBand::DeclareProperties(TPropertyBuilder&) {}

// The order is a contract: BandNumber returns the index, so inserting or moving an entry renumbers
// the kinds after it. New entries also need the array size raised, both here and in the
// declaration. The table is built on the first call and lives until the program ends, so the
// reference stays valid.
const std::array<TClass, 18>& vekBandClasses() {
    static const std::array<TClass, 18> Classes{
        TvekReportTitle::StaticClass(),  TvekReportSummary::StaticClass(), TvekPageHeader::StaticClass(),
        TvekPageFooter::StaticClass(),   TvekHeader::StaticClass(),        TvekFooter::StaticClass(),
        TvekMasterData::StaticClass(),   TvekDetailData::StaticClass(),    TvekSubdetailData::StaticClass(),
        TvekDataBand4::StaticClass(),    TvekDataBand5::StaticClass(),     TvekDataBand6::StaticClass(),
        TvekGroupHeader::StaticClass(),  TvekGroupFooter::StaticClass(),   TvekChild::StaticClass(),
        TvekColumnHeader::StaticClass(), TvekColumnFooter::StaticClass(),  TvekOverlay::StaticClass()};
    return Classes;
}

void vekRegisterBandClasses() {
    for (TClass C : vekBandClasses()) RegisterClass(C);
    // These two are registered apart because the table must not hold them. With TvekDataBand added
    // at its end, the backward search in BandNumber would meet it first and give every data band
    // 18 instead of 6 to 11.
    RegisterClasses({TvekDataBand::StaticClass(), TvekNullBand::StaticClass()});
}

} // namespace vekora
