/*
 * Builds the pages of a report: a paper page with margins, columns, guides and a background, and a
 * plain page for data objects. Paper measures and margins are kept in paper units, and
 * UpdateDimensions turns the paper measures into the object's Width and Height, so code that
 * changes paper fields directly has to call it afterwards. AlignChildren borrows Width and Height
 * for a while and then restores them the same way. The dataset link is held both as a pointer and
 * as a name, which lets the name outlive the object.
 */
#include "core/objects/vekPages.h"

#include "core/data/vekDataSets.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekRes.h"
#include "core/report/vekGlobalDataSets.h"
#include "rtl/Conversions.h"
#include <cmath>
#include <utility>

namespace vekora {

// ---------------------------------------------------------------- TvekPage

TvekPage::TvekPage(TComponent* AOwner) : TvekComponent(AOwner) {}

void TvekPage::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Font"), &TvekComponent::Font, &TvekComponent::SetFont)
        .Stored(&TvekComponent::IsFontStored);
    P.Prop(QStringLiteral("Visible"), &TvekComponent::Visible, &TvekComponent::SetVisible).Default(true);
}

// ---------------------------------------------------------------- TvekReportPage

TvekReportPage::TvekReportPage(TComponent* AOwner)
    : TvekPage(AOwner), FBackPicture(std::make_unique<TBitmap>()), FFrame(std::make_unique<TvekFrame>()),
      FColumnPositions(std::make_unique<TStringList>()), FHGuides(std::make_unique<TStringList>()),
      FVGuides(std::make_unique<TStringList>()) {
    SetPaperSize(9);
}

// The cast gives null for no link or another type, and the Page() test leaves alone a subreport
// that already shows a different page.
TvekReportPage::~TvekReportPage() {
    // The subreport that shows this page must not keep a link to it.
    if (auto* Sub = dynamic_cast<TvekSubreport*>(FSubReport); Sub != nullptr && Sub->Page() == this)
        Sub->SetPage(nullptr);
}

// The declared order matters when values are applied one after another. Orientation swaps paper
// sides and turns margins, so it precedes them; PaperWidth and PaperHeight each mark the size as
// custom, so PaperSize follows to put the real number back; Columns computes width and positions
// from paper and margins, so ColumnWidth and ColumnPositions come later to override the even
// split.
void TvekReportPage::DeclareProperties(TPropertyBuilder& P) {
    using R = TvekReportPage;
    P.Prop(QStringLiteral("Orientation"), &R::Orientation, &R::SetOrientation).Default(poPortrait);
    P.Prop(QStringLiteral("PaperWidth"), &R::PaperWidth, &R::SetPaperWidth);
    P.Prop(QStringLiteral("PaperHeight"), &R::PaperHeight, &R::SetPaperHeight);
    P.Prop(QStringLiteral("PaperSize"), &R::PaperSize, &R::SetPaperSize);
    P.Prop(QStringLiteral("LeftMargin"), &R::LeftMargin, &R::SetLeftMargin);
    P.Prop(QStringLiteral("RightMargin"), &R::RightMargin, &R::SetRightMargin);
    P.Prop(QStringLiteral("TopMargin"), &R::TopMargin, &R::SetTopMargin);
    P.Prop(QStringLiteral("BottomMargin"), &R::BottomMargin, &R::SetBottomMargin);
    P.Prop(QStringLiteral("MirrorMargins"), &R::FMirrorMargins, &R::FMirrorMargins).Default(false);
    P.Prop(QStringLiteral("Columns"), &R::Columns, &R::SetColumns).Default(0);
    P.Prop(QStringLiteral("ColumnWidth"), &R::ColumnWidth, &R::SetColumnWidth);
    P.Prop(QStringLiteral("ColumnPositions"), &R::ColumnPositions, &R::SetColumnPositions);
    P.Prop(QStringLiteral("Bin"), &R::FBin, &R::FBin).Default(7);
    P.Prop(QStringLiteral("BinOtherPages"), &R::FBinOtherPages, &R::FBinOtherPages).Default(7);
    P.Prop(QStringLiteral("BackPicture"), &R::BackPicture, &R::SetBackPicture);
    P.Prop(QStringLiteral("BackPictureVisible"), &R::FBackPictureVisible, &R::FBackPictureVisible)
        .Default(true);
    P.Prop(QStringLiteral("BackPicturePrintable"), &R::FBackPicturePrintable, &R::FBackPicturePrintable)
        .Default(true);
    P.Prop(QStringLiteral("PageCount"), &R::PageCount, &R::SetPageCount).Default(1);
    P.Prop(QStringLiteral("Color"), &R::Color, &R::SetColor).Type("TAlphaColor").Default(0);
    P.Prop(QStringLiteral("DataSet"), &R::DataSet, &R::SetDataSet);
    P.Prop(QStringLiteral("DataSetName"), &R::DataSetName, &R::SetDataSetName);
    P.Prop(QStringLiteral("Duplex"), &R::FDuplex, &R::FDuplex).Default(dmNone);
    P.Prop(QStringLiteral("Frame"), &R::Frame, &R::SetFrame);
    P.Prop(QStringLiteral("EndlessHeight"), &R::FEndlessHeight, &R::FEndlessHeight).Default(false);
    P.Prop(QStringLiteral("EndlessWidth"), &R::FEndlessWidth, &R::FEndlessWidth).Default(false);
    P.Prop(QStringLiteral("LargeDesignHeight"), &R::FLargeDesignHeight, &R::FLargeDesignHeight)
        .Default(false);
    P.Prop(QStringLiteral("OutlineText"), &R::FOutlineText, &R::FOutlineText);
    P.Prop(QStringLiteral("PrintIfEmpty"), &R::FPrintIfEmpty, &R::FPrintIfEmpty).Default(true);
    P.Prop(QStringLiteral("PrintOnPreviousPage"), &R::FPrintOnPreviousPage, &R::FPrintOnPreviousPage)
        .Default(false);
    P.Prop(QStringLiteral("ResetPageNumbers"), &R::FResetPageNumbers, &R::FResetPageNumbers).Default(false);
    P.Prop(QStringLiteral("TitleBeforeHeader"), &R::FTitleBeforeHeader, &R::FTitleBeforeHeader).Default(true);
    P.Prop(QStringLiteral("HGuides"), &R::HGuides, &R::SetHGuides);
    P.Prop(QStringLiteral("VGuides"), &R::VGuides, &R::SetVGuides);
    P.Event(QStringLiteral("OnAfterPrint"), &R::FOnAfterPrint, &R::FOnAfterPrint);
    P.Event(QStringLiteral("OnBeforePrint"), &R::FOnBeforePrint, &R::FOnBeforePrint);
    P.Event(QStringLiteral("OnManualBuild"), &R::FOnManualBuild, &R::FOnManualBuild);
}

QString TvekReportPage::GetDescription() {
    return vekResources().Get(QStringLiteral("obRepPage"));
}

// Width and Height are derived here and rounded to whole units; a value set on them directly lasts
// only until the next call.
void TvekReportPage::UpdateDimensions() {
    SetWidth(std::nearbyint(FPaperWidth * vk01cm));
    SetHeight(std::nearbyint(FPaperHeight * vk01cm));
}

// A side set by hand no longer belongs to a listed size, so the size number becomes the custom
// one. The other side keeps its value.
void TvekReportPage::SetPaperWidth(double Value) {
    FPaperWidth = double(Round8(Value));
    FPaperSize = vekCustomPaperSize;
    UpdateDimensions();
}

void TvekReportPage::SetPaperHeight(double Value) {
    FPaperHeight = double(Round8(Value));
    FPaperSize = vekCustomPaperSize;
    UpdateDimensions();
}

// For the custom number, or one the lookup does not find, the number is stored but the present
// width and height stay. A size found is turned for landscape: 210 x 297 is stored as 297 x 210.
void TvekReportPage::SetPaperSize(int Value) {
    FPaperSize = Value;
    double W = 0;
    double H = 0;
    if (Value < vekCustomPaperSize && vekGetPaperDimensions(Value, W, H)) {
        if (FOrientation == poLandscape) std::swap(W, H);
        FPaperWidth = W;
        FPaperHeight = H;
    }
    UpdateDimensions();
}

// Takes number and sides together, keeping the number that the single setters would replace with
// the custom one. Nothing is swapped for landscape, so the sides must come already turned.
void TvekReportPage::SetSizeAndDimensions(int ASize, double AWidth, double AHeight) {
    FPaperSize = ASize;
    FPaperWidth = double(Round8(AWidth));
    FPaperHeight = double(Round8(AHeight));
    UpdateDimensions();
}

void TvekReportPage::SetOrientation(TPrinterOrientation Value) {
    // The swap below is a toggle, so setting the same orientation twice would turn the paper back
    // without this exit.
    if (Value == FOrientation) return;
    std::swap(FPaperWidth, FPaperHeight);
    // Margins turn with the sheet by a quarter, and the two branches undo each other. Left 10,
    // right 5, top 20, bottom 15 become left 20, right 15, top 5, bottom 10 in landscape, and
    // going back restores the first set. The copies are needed because each margin is overwritten
    // while another still needs its old value.
    const double L = FLeftMargin, R = FRightMargin, T = FTopMargin, B = FBottomMargin;
    if (Value == poLandscape) {
        FLeftMargin = T;
        FRightMargin = B;
        FTopMargin = R;
        FBottomMargin = L;
    } else {
        FLeftMargin = B;
        FRightMargin = T;
        FTopMargin = L;
        FBottomMargin = R;
    }
    FOrientation = Value;
    UpdateDimensions();
}

// Splits the space between the margins evenly: paper 210 with side margins of 10 and two columns
// gives a width of 95 and positions 0 and 95, counted from the first column's left edge. Zero or
// less clears the positions and leaves the column width as it was. Later changes to paper or
// margins do not recompute the split.
void TvekReportPage::SetColumns(int Value) {
    FColumns = Value;
    FColumnPositions->Clear();
    if (Value <= 0) return;
    FColumnWidth = (FPaperWidth - FLeftMargin - FRightMargin) / Value;
    for (int I = 0; I < Value; ++I) FColumnPositions->Add(FloatToStr(I * FColumnWidth));
}

// Zero and negative counts are ignored, and the former count stays.
void TvekReportPage::SetPageCount(int Value) {
    if (Value > 0) FPageCount = Value;
}

void TvekReportPage::SetDataSet(TvekDataSet* Value) {
    LinkFreeNotified(this, FDataSet, Value);
    FDataSetName = Value != nullptr ? Value->UserName() : QString();
}

// A live dataset answers with its current name, so renaming it shows here; the stored name serves
// only while nothing is linked.
QString TvekReportPage::DataSetName() const {
    return FDataSet != nullptr ? FDataSet->UserName() : FDataSetName;
}

// The name is stored before the lookup and whatever its result, so a dataset that cannot be found
// yet does not lose its name.
void TvekReportPage::SetDataSetName(const QString& Value) {
    FDataSetName = Value;
    LinkFreeNotified(this, FDataSet, FindDataSet(nullptr, Value));
}

void TvekReportPage::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // Only the pointer is dropped. FDataSetName stays, so DataSetName still answers after the
    // dataset is gone.
    if (Operation == opRemove && AComponent != nullptr && AComponent == FDataSet) FDataSet = nullptr;
}

// Fields are written directly because the setters would interfere: SetPaperWidth would mark the
// size custom and SetOrientation would swap the sides just read. Without a current printer only
// the margins are reset.
void TvekReportPage::SetDefaults() {
    FLeftMargin = FRightMargin = FTopMargin = FBottomMargin = 10;
    if (TvekCustomPrinter* Printer = vekPrinters()->GetCurrentPrinter()) {
        FPaperSize = Printer->DefPaper();
        FPaperWidth = Printer->DefPaperWidth();
        FPaperHeight = Printer->DefPaperHeight();
        FOrientation = Printer->DefOrientation();
    }
    UpdateDimensions();
}

// Returns the first match in object order, derived classes included, or null. The cast is
// unchecked, so BandClass must be a band class.
TvekBand* TvekReportPage::FindBand(TClass BandClass) const {
    for (TvekComponent* C : Objects())
        if (C->ClassType()->InheritsFrom(BandClass)) return static_cast<TvekBand*>(C);
    return nullptr;
}

void TvekReportPage::ClearGuides() {
    FHGuides->Clear();
    FVGuides->Clear();
}

void TvekReportPage::AlignChildren() {
    // The page shrinks to its printable area so that the inherited alignment and the band widths
    // below measure against that and not the whole sheet.
    SetWidth(PrintableWidth());
    SetHeight(PrintableHeight());
    inherited::AlignChildren();
    for (TvekComponent* C : Objects()) {
        if (!C->IsKind(okBand)) continue;
        auto* Band = static_cast<TvekBand*>(C);
        const int N = Band->BandNumber();
        // Page-wide kinds span the page even when the page has columns.
        const bool PageWide = Band->IsKind(okNullBand) || N == 0 || N == 1 || N == 2 || N == 3 || N == 17;
        // A vertical band runs from its top to the bottom of the printable area. Other bands take
        // one column's width if there are at least two columns and they are not page-wide, or else
        // reach from their left edge to the right of the area.
        if (Band->Vertical())
            Band->SetHeight(PrintableHeight() - Band->Top());
        else if (FColumns > 1 && !PageWide)
            Band->SetWidth(FColumnWidth * vk01cm);
        else
            Band->SetWidth(Width() - Band->Left());
        // Runs after the band has its final size, since its own children align to that.
        Band->AlignChildren();
    }
    // Gives the page back its full paper size, which must happen after the last band is sized.
    UpdateDimensions();
}

// ---------------------------------------------------------------- TvekDataPage

TvekDataPage::TvekDataPage(TComponent* AOwner) : TvekPage(AOwner) {
    SetWidth(1000);
    SetHeight(1000);
}

// Position and size are published here because no paper measures exist to derive them from, unlike
// on a report page.
void TvekDataPage::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Height"), &TvekComponent::Height, &TvekComponent::SetHeight);
    P.Prop(QStringLiteral("Left"), &TvekComponent::Left, &TvekComponent::SetLeft);
    P.Prop(QStringLiteral("Top"), &TvekComponent::Top, &TvekComponent::SetTop);
    P.Prop(QStringLiteral("Width"), &TvekComponent::Width, &TvekComponent::SetWidth);
}

QString TvekDataPage::GetDescription() {
    return vekResources().Get(QStringLiteral("obDataPage"));
}

void vekRegisterPageClasses() {
    RegisterClasses({TvekReportPage::StaticClass(), TvekDataPage::StaticClass()});
}

void TvekReportPage::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                          long double OffsetY) {
    if (!BackgroundVisible(IsPrinting())) return;
    // A picture view draws colour, picture and frame exactly as the page's objects are drawn.
    TvekPictureView Background(nullptr);
    Background.SetColor(FColor);
    Background.SetFrame(FFrame.get());
    Background.SetPicture(FBackPicture.get());
    // Lets the picture's proportions give way to those of the printable area.
    Background.FKeepAspectRatio = false;
    Background.SetBounds(0, 0, PrintableWidth(), PrintableHeight());
    Background.SetIsPrinting(IsPrinting());
    // The view sits at 0, 0, so the margins are added to the offset, scaled to the device: a left
    // margin of 10 at scale 2 shifts it by 20 times vk01cm.
    Background.Draw(Canvas, ScaleX, ScaleY, OffsetX + FLeftMargin * vk01cm * ScaleX,
                    OffsetY + FTopMargin * vk01cm * ScaleY);
}

} // namespace vekora
