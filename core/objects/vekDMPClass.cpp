/*
 * Snaps the geometry of dot-matrix pages and objects by rounding or cutting each value to whole
 * cells before the base class setter receives it. A printer style lives in FFontStyle, and the
 * screen font is rebuilt from it whenever it changes. The page stores a new style first and then
 * calls SetParentFont(true) on objects that follow it; those read the style back from the page,
 * while a style set on a memo or line itself turns ParentFont off. Diff adds the attributes that
 * differ from a source object, and GetoutBoundText and ToChr turn text and commands into
 * characters.
 */
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekViews.h"

#include "core/designer/vekDsgnIntf.h"
#include "core/platform/vekRes.h"
#include "core/xml/vekXML.h"
#include "rtl/SysUtils.h"
#include <cmath>

namespace vekora {

namespace {
namespace vekDMPClass_cpp {

// Whole cells: Round goes to the nearest (halves to even), Trunc drops the fraction. Trunc allows for the
// float error of a value that already sits on the grid (3 * 9.6 / 9.6 is a hair below 3), so that
// snapping twice gives the same place.
double DMPRound(double V, double Cell) {
    // With a 17 high cell, 25.5 is 1.5 cells and becomes 34, and 42.5 is 2.5 cells and becomes 34
    // too, because halves go to the even count.
    return std::nearbyint(V / Cell) * Cell;
}

double DMPTrunc(double V, double Cell) {
    const double Q = V / Cell;
    // The allowance takes the sign of Q, so a negative value just short of a whole cell is kept as
    // well. The cut goes toward zero: -20 in cells of 9.6 is -2.08 and becomes -19.2.
    return std::trunc(Q + std::copysign(1e-9, Q)) * Cell;
}

QString DMPAttr(const QString& Name, const QString& Value) {
    // The leading space lets the result be appended straight to other attributes. Value goes in as
    // it is, so a caller with free text must escape it first.
    return u' ' + Name + QStringLiteral("=\"") + Value + u'"';
}

// Courier New 12 with the screen styles among the printer styles; the font change is not reported, so
// the object keeps its ParentFont.
void DMPResetFont(TvekFont* Font, TvekDMPFontStyles Styles) {
    // The handler is taken off before the first change and put back after the last, so none of the
    // three setters below can reach it.
    TNotifyEvent Saved = std::move(Font->OnChange);
    Font->OnChange = nullptr;
    Font->SetName(QStringLiteral("Courier New"));
    Font->SetSize(12);
    TFontStyles Style;
    // Other printer styles, such as condensed or wide, have no counterpart here; they leave the
    // screen font alone and stay only in FontStyle.
    if (Styles.Contains(fsxBold)) Style.Include(fsBold);
    if (Styles.Contains(fsxItalic)) Style.Include(fsItalic);
    if (Styles.Contains(fsxUnderline)) Style.Include(fsUnderline);
    Font->SetStyle(Style);
    Font->OnChange = std::move(Saved);
}

TvekDMPPage* DMPPageOf(const TvekComponent* Obj) {
    // Gives null when the object sits on a page of another kind; callers then keep the style they
    // have.
    return dynamic_cast<TvekDMPPage*>(Obj->Page());
}

int DMPCharCode(const QString& Text, int Base) {
    // Empty text fails at once. The digits are checked by hand because toInt alone would also take
    // a sign or leading spaces; toInt then sets Ok again, so a number too large for int is refused
    // too.
    bool Ok = !Text.isEmpty();
    for (QChar C : Text)
        if (!(Base == 16 ? C.isDigit() || (C.toLower() >= u'a' && C.toLower() <= u'f') : C.isDigit()))
            Ok = false;
    const int Code = Ok ? Text.toInt(&Ok, Base) : 0;
    if (!Ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    // Only decimal codes can get here, for example 300; two hex digits end at 255.
    if (Code > 255) throw EConvertError(QStringLiteral("%1 is not a printer character code").arg(Code));
    return Code;
}

} // namespace vekDMPClass_cpp
} // namespace

using namespace vekDMPClass_cpp;

int vekDMPFontStylesToInt(TvekDMPFontStyles Styles) {
    // Bold with condensed gives 1 + 32 = 33.
    return int(Styles.Bits() & 0xFFFF);
}

// ---------------------------------------------------------------- TvekDMPPage

TvekDMPPage::TvekDMPPage(TComponent* AOwner) : TvekReportPage(AOwner) {
    ResetFontOptions();
}

void TvekDMPPage::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("FontStyle"), &TvekDMPPage::FontStyle, &TvekDMPPage::SetFontStyle);
}

QString TvekDMPPage::GetDescription() {
    return vekResources().Get(QStringLiteral("obRepPage"));
}

void TvekDMPPage::ResetFontOptions() {
    DMPResetFont(Font(), FFontStyle);
}

void TvekDMPPage::SetFontStyle(TvekDMPFontStyles Value) {
    FFontStyle = Value;
    // FFontStyle must be set before the loop, because each object's SetParentFont reads it back
    // from this page. Objects with a style of their own are passed over.
    ResetFontOptions();
    for (TvekComponent* Obj : AllObjects())
        if (Obj->ParentFont()) Obj->SetParentFont(true);
}

void TvekDMPPage::RoundPaper(bool Width, bool Height) {
    // The paper size is multiplied by vk01cm to reach the units of the cell, snapped, and divided
    // back.
    if (Width) FPaperWidth = DMPRound(FPaperWidth * vk01cm, vk1CharX) / vk01cm;
    if (Height) FPaperHeight = DMPRound(FPaperHeight * vk01cm, vk1CharY) / vk01cm;
    // Both sizes are refreshed whatever the flags say. They are whole units, not whole cells: 83
    // columns make 796.8, so Width becomes 797.
    SetWidth(std::nearbyint(FPaperWidth * vk01cm));
    SetHeight(std::nearbyint(FPaperHeight * vk01cm));
}

void TvekDMPPage::SetDefaults() {
    TvekReportPage::SetDefaults();
    SetLeftMargin(vk1CharX / vk01cm);
    SetRightMargin(vk1CharX / vk01cm);
    SetTopMargin(vk1CharY / vk01cm);
    SetBottomMargin(vk1CharY / vk01cm);
    // Cut, not rounded, so the default page never grows beyond the paper: a width of 82.7 cells
    // gives 82 columns where rounding would give 83. The fields are set directly because
    // SetPaperWidth and SetPaperHeight would round to the nearest cell.
    FPaperWidth = DMPTrunc(FPaperWidth * vk01cm, vk1CharX) / vk01cm;
    FPaperHeight = DMPTrunc(FPaperHeight * vk01cm, vk1CharY) / vk01cm;
    // With both flags off this only brings Width and Height in line with the paper fields just
    // cut.
    RoundPaper(false, false);
}

void TvekDMPPage::SetPaperWidth(double Value) {
    // The base call comes first because RoundPaper works on the stored paper fields, not on Value.
    TvekReportPage::SetPaperWidth(Value);
    RoundPaper(true, false);
}

void TvekDMPPage::SetPaperHeight(double Value) {
    TvekReportPage::SetPaperHeight(Value);
    RoundPaper(false, true);
}

void TvekDMPPage::SetPaperSize(int Value) {
    TvekReportPage::SetPaperSize(Value);
    RoundPaper(true, true);
}

// ---------------------------------------------------------------- TvekDMPMemoView

TvekDMPMemoView::TvekDMPMemoView(TComponent* AOwner) : TvekCustomMemoView(AOwner) {
    ResetFontOptions();
}

void TvekDMPMemoView::DeclareProperties(TPropertyBuilder& P) {
    using M = TvekDMPMemoView;
    P.Prop(QStringLiteral("AutoWidth"), &M::AutoWidth, &M::SetAutoWidth).Default(false);
    P.Prop(QStringLiteral("AllowExpressions"), &M::AllowExpressions, &M::SetAllowExpressions).Default(true);
    PublishDataLink(P);
    P.Prop(QStringLiteral("DisplayFormat"), &M::DisplayFormat, &M::SetDisplayFormat);
    P.Prop(QStringLiteral("ExpressionDelimiters"), &M::ExpressionDelimiters, &M::SetExpressionDelimiters);
    P.Prop(QStringLiteral("FlowTo"), &M::FlowTo, &M::SetFlowTo);
    // Written only while ParentFont is off; otherwise the style is taken from the page and a
    // stored copy would be redundant.
    P.Prop(QStringLiteral("FontStyle"), &M::FontStyle, &M::SetFontStyle).Stored(&M::IsFontStyleStored);
    PublishFrame(P);
    P.Prop(QStringLiteral("HAlign"), &M::HAlign, &M::SetHAlign).Default(haLeft);
    P.Prop(QStringLiteral("HideZeros"), &M::HideZeros, &M::SetHideZeros).Default(false);
    P.Prop(QStringLiteral("Memo"), &M::Memo, &M::SetMemo);
    P.Prop(QStringLiteral("ParentFont"), &TvekComponent::ParentFont, &TvekComponent::SetParentFont)
        .Default(true);
    P.Prop(QStringLiteral("RTLReading"), &M::RTLReading, &M::SetRTLReading).Default(false);
    P.Prop(QStringLiteral("SuppressRepeated"), &M::SuppressRepeated, &M::SetSuppressRepeated).Default(false);
    P.Prop(QStringLiteral("WordWrap"), &M::WordWrap, &M::SetWordWrap).Default(true);
    P.Prop(QStringLiteral("TruncOutboundText"), &M::TruncOutboundText, &M::SetTruncOutboundText);
    P.Prop(QStringLiteral("VAlign"), &M::VAlign, &M::SetVAlign).Default(vaTop);
}

QString TvekDMPMemoView::GetDescription() {
    return vekResources().Get(QStringLiteral("obDMPText"));
}

void TvekDMPMemoView::ResetFontOptions() {
    DMPResetFont(Font(), FFontStyle);
    // Extra spacing or gaps would move the characters off the cells, so they are reset together
    // with the font.
    SetCharSpacing(0);
    SetLineSpacing(1);
    SetGapX(0);
    SetGapY(0);
}

void TvekDMPMemoView::SetLeft(double Value) {
    // A right-aligned object is cut so that snapping cannot push it further right: 105 is 10.9
    // cells and gives 96, where rounding would give 105.6.
    TvekCustomMemoView::SetLeft(Align() == baRight ? DMPTrunc(Value, vk1CharX) : DMPRound(Value, vk1CharX));
}

void TvekDMPMemoView::SetTop(double Value) {
    TvekCustomMemoView::SetTop(DMPRound(Value, vk1CharY));
}

void TvekDMPMemoView::SetWidth(double Value) {
    TvekCustomMemoView::SetWidth(DMPRound(Value, vk1CharX));
}

void TvekDMPMemoView::SetHeight(double Value) {
    TvekCustomMemoView::SetHeight(DMPRound(Value, vk1CharY));
}

void TvekDMPMemoView::SetBoundsDirect(double ALeft, double ATop, double AWidth, double AHeight) {
    // Naming the base class bypasses the snapping overrides above. The values stay off the grid
    // only until one of the ordinary setters is called.
    TvekCustomMemoView::SetLeft(ALeft);
    TvekCustomMemoView::SetTop(ATop);
    TvekCustomMemoView::SetWidth(AWidth);
    TvekCustomMemoView::SetHeight(AHeight);
}

void TvekDMPMemoView::SetFontStyle(TvekDMPFontStyles Value) {
    FFontStyle = Value;
    // The page's SetFontStyle visits only objects with ParentFont on, so turning it off protects
    // this style from the next change of the page.
    TvekCustomMemoView::SetParentFont(false);
    ResetFontOptions();
}

void TvekDMPMemoView::SetParentFont(bool Value) {
    TvekCustomMemoView::SetParentFont(Value);
    if (!Value) return;
    // The page's style, keeping ParentFont on so that later changes of the page reach this object too.
    if (TvekDMPPage* Page = DMPPageOf(this)) FFontStyle = Page->FontStyle();
    // Runs after the base call and even without a dot-matrix page, so whatever font the base
    // leaves, the object ends up in Courier New 12 with its current style.
    ResetFontOptions();
}

double TvekDMPMemoView::CalcHeight() {
    // Rounded like SetHeight, so a height calculated here passes through that setter unchanged.
    return DMPRound(TvekCustomMemoView::CalcHeight(), vk1CharY);
}

double TvekDMPMemoView::CalcWidth() {
    return DMPRound(TvekCustomMemoView::CalcWidth(), vk1CharX);
}

void TvekDMPMemoView::DrawFrame() {
    // The base class draws the frame from these four fields, so they are widened for that one call
    // and then restored for other drawing code. At scale 1 without offset, an object at 96 that is
    // 48 wide gets frame edges at 91.2 and 148.8 before rounding, the middles of the neighbouring
    // cells, where vertical lines also run.
    const int SX = FX, SY = FY, SX1 = FX1, SY1 = FY1;
    FX = vekViewRound((AbsLeft() - vk1CharX / 2) * FScaleX + FOffsetX);
    FY = vekViewRound((AbsTop() - vk1CharY / 2) * FScaleY + FOffsetY);
    FX1 = vekViewRound((AbsLeft() + Width() + vk1CharX / 2) * FScaleX + FOffsetX);
    FY1 = vekViewRound((AbsTop() + Height() + vk1CharY / 2) * FScaleY + FOffsetY);
    TvekCustomMemoView::DrawFrame();
    FX = SX, FY = SY, FX1 = SX1, FY1 = SY1;
}

QString TvekDMPMemoView::Diff(TvekComponent* AComponent) {
    QString Result = TvekCustomMemoView::Diff(AComponent);
    auto* Source = dynamic_cast<TvekDMPMemoView*>(AComponent);
    // A source of another class has no style to compare, so only the base differences are
    // returned.
    if (Source != nullptr && FFontStyle != Source->FFontStyle)
        Result += DMPAttr(QStringLiteral("FontStyle"), QString::number(vekDMPFontStylesToInt(FFontStyle)));
    return Result;
}

QString TvekDMPMemoView::GetoutBoundText() {
    // Rounding absorbs the float error of sizes on the grid, and a negative size counts as 0. An
    // object 48 wide and 34 high gives at most two lines of five characters; shorter lines are not
    // padded and missing lines are not added.
    const int Lines = std::max(0, vekViewRound(Height() / vk1CharY));
    const int Chars = std::max(0, vekViewRound(Width() / vk1CharX));
    QString Result;
    for (int I = 0; I < Lines && I < Memo()->Count(); ++I) Result += Memo()->Get(I).left(Chars) + "\r\n";
    return Result;
}

// ---------------------------------------------------------------- TvekDMPLineView

TvekDMPLineView::TvekDMPLineView(TComponent* AOwner) : TvekCustomLineView(AOwner) {
    DMPResetFont(Font(), FFontStyle);
}

void TvekDMPLineView::DeclareProperties(TPropertyBuilder& P) {
    using L = TvekDMPLineView;
    P.Prop(QStringLiteral("StretchMode"), &L::StretchMode, &L::SetStretchMode).Default(smDontStretch);
    P.Prop(QStringLiteral("FontStyle"), &L::FontStyle, &L::SetFontStyle).Stored(&L::IsFontStyleStored);
    P.Prop(QStringLiteral("ParentFont"), &TvekComponent::ParentFont, &TvekComponent::SetParentFont)
        .Default(true);
}

QString TvekDMPLineView::GetDescription() {
    return vekResources().Get(QStringLiteral("obDMPLine"));
}

void TvekDMPLineView::SetLeft(double Value) {
    double V;
    // Results lie in the middle of a cell. 30 is cut to 28.8 and moves to 33.6, and setting 33.6
    // again gives the same place. A negative value takes half a cell off instead, so -5 becomes
    // -4.8. A right-aligned line goes to the cell before the nearest boundary: 100 rounds to 96
    // and ends at 91.2.
    if (Value < 0)
        V = DMPTrunc(Value, vk1CharX) - vk1CharX / 2;
    else if (Align() == baRight)
        V = DMPRound(Value, vk1CharX) - vk1CharX / 2;
    else
        V = DMPTrunc(Value, vk1CharX) + vk1CharX / 2;
    TvekCustomLineView::SetLeft(V);
}

void TvekDMPLineView::SetTop(double Value) {
    // 40 is cut to two rows, 34, and lands at 42.5.
    TvekCustomLineView::SetTop(DMPTrunc(Value, vk1CharY) + vk1CharY / 2);
}

void TvekDMPLineView::SetWidth(double Value) {
    // A line that fills the width is cut so that it cannot become longer than the space it was
    // given.
    TvekCustomLineView::SetWidth(Align() == baWidth ? DMPTrunc(Value, vk1CharX) : DMPRound(Value, vk1CharX));
}

void TvekDMPLineView::SetFontStyle(TvekDMPFontStyles Value) {
    FFontStyle = Value;
    TvekCustomLineView::SetParentFont(false);
    DMPResetFont(Font(), FFontStyle);
}

void TvekDMPLineView::SetParentFont(bool Value) {
    TvekCustomLineView::SetParentFont(Value);
    if (!Value) return;
    if (TvekDMPPage* Page = DMPPageOf(this)) FFontStyle = Page->FontStyle();
    DMPResetFont(Font(), FFontStyle);
}

QString TvekDMPLineView::Diff(TvekComponent* AComponent) {
    QString Result = TvekView::Diff(AComponent);
    auto* Source = dynamic_cast<TvekDMPLineView*>(AComponent);
    if (Source != nullptr && FFontStyle != Source->FFontStyle)
        Result += DMPAttr(QStringLiteral("FontStyle"), QString::number(vekDMPFontStylesToInt(FFontStyle)));
    return Result;
}

// ---------------------------------------------------------------- TvekDMPCommand

TvekDMPCommand::TvekDMPCommand(TComponent* AOwner) : TvekView(AOwner) {}

void TvekDMPCommand::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Command"), &TvekDMPCommand::Command, &TvekDMPCommand::SetCommand);
}

QString TvekDMPCommand::GetDescription() {
    return vekResources().Get(QStringLiteral("obDMPCmd"));
}

void TvekDMPCommand::SetLeft(double Value) {
    TvekView::SetLeft(DMPRound(Value, vk1CharX));
}

void TvekDMPCommand::SetTop(double Value) {
    TvekView::SetTop(DMPRound(Value, vk1CharY));
}

QString TvekDMPCommand::ToChr() const {
    QString Result;
    if (FCommand.startsWith(u'#')) {
        // The first mark is dropped so that it does not yield an empty first code: "#27#64" gives
        // 27 and 64. A lone "#" or a doubled mark does leave an empty code, which raises the
        // error.
        const QStringList Codes = FCommand.mid(1).split(u'#');
        for (const QString& Code : Codes) Result += QChar(DMPCharCode(Code, 10));
    } else {
        // "1B40" gives 27 and 64. An empty command also takes this branch and gives an empty
        // string.
        for (qsizetype I = 0; I + 1 < FCommand.size(); I += 2)
            Result += QChar(DMPCharCode(FCommand.mid(I, 2), 16));
    }
    return Result;
}

QString TvekDMPCommand::Diff(TvekComponent* AComponent) {
    QString Result = TvekView::Diff(AComponent);
    auto* Source = dynamic_cast<TvekDMPCommand*>(AComponent);
    // The command is free text, so it goes through vekStrToXML before DMPAttr puts it between
    // quotes.
    if (Source != nullptr && FCommand != Source->FCommand)
        Result += DMPAttr(QStringLiteral("Command"), vekStrToXML(FCommand));
    return Result;
}

// ---------------------------------------------------------------- registration

void vekRegisterDMPClasses() {
    RegisterClasses({TvekDMPPage::StaticClass()});
    TvekObjectCollection* Objects = vekObjects();
    Objects->RegisterObject1(TvekDMPMemoView::StaticClass(), nullptr, QString(), QString(), 0, 159, {ctDMP});
    Objects->RegisterObject1(TvekDMPLineView::StaticClass(), nullptr, QString(), QString(), 0, 5, {ctDMP});
    Objects->RegisterObject1(TvekDMPCommand::StaticClass(), nullptr, QString(), QString(), 0, 21, {ctDMP});
}

void vekUnregisterDMPClasses() {
    TvekObjectCollection* Objects = vekObjects();
    // Only the three palette entries are withdrawn; the page class stays registered.
    Objects->Unregister(TvekDMPMemoView::StaticClass());
    Objects->Unregister(TvekDMPLineView::StaticClass());
    Objects->Unregister(TvekDMPCommand::StaticClass());
}

} // namespace vekora
