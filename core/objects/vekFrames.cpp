/*
 * Keeps the border of a view and the conditional look of a text object, and declares both as
 * published properties. A frame has its own colour, style and width, and so has each of its four
 * lines; setting one on the frame overwrites it on the lines, so a line's own value has to be set
 * afterwards. Two outputs build on that rule: the Stored checks leave out line values equal to the
 * frame's, and Diff writes the frame's attributes ahead of its lines'. Assign copies fields
 * directly instead, which keeps lines that differ from their frame.
 */
#include "core/objects/vekFrames.h"

#include "rtl/Conversions.h"
#include <cmath>

namespace vekora {

namespace {

// Value goes in without escaping, which works because the callers here pass numbers or the flags 0
// and 1. The leading space lets several results be joined as they are.
QString vekFrameAttr(const QString& Name, const QString& Value) {
    return u' ' + Name + QStringLiteral("=\"") + Value + u'"';
}

// Differences up to 0.0001 count as equal, so rounding noise in a width writes no attribute: 1 and
// 1.00005 are the same, 1 and 1.5 are not.
bool vekFrameFloatDiffers(double A, double B) {
    return std::fabs(A - B) > 0.0001;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// TvekFrameLine

TvekFrameLine::TvekFrameLine(TvekFrame* AFrame) : FFrame(AFrame) {}

void TvekFrameLine::DeclareProperties(TPropertyBuilder& P) {
    // There is no fixed default for a line, since the value to leave out is the frame's current
    // one. With a red frame, a black left line has to be stored although black is the line's
    // initial colour.
    P.Prop(QStringLiteral("Color"), &TvekFrameLine::Color, &TvekFrameLine::SetColor)
        .Type(QStringLiteral("TAlphaColor"))
        .NoDefault()
        .Stored(&TvekFrameLine::IsColorStored);
    P.Prop(QStringLiteral("Style"), &TvekFrameLine::Style, &TvekFrameLine::SetStyle)
        .NoDefault()
        .Stored(&TvekFrameLine::IsStyleStored);
    P.Prop(QStringLiteral("Width"), &TvekFrameLine::Width, &TvekFrameLine::SetWidth)
        .Stored(&TvekFrameLine::IsWidthStored);
}

// A source of another class, or null, leaves the line as it is.
void TvekFrameLine::Assign(TPersistent* Source) {
    auto* Line = dynamic_cast<TvekFrameLine*>(Source);
    if (Line == nullptr) return;
    FColor = Line->FColor;
    FStyle = Line->FStyle;
    FWidth = Line->FWidth;
}

// A line without a frame has nothing to inherit from, so its values are stored in any case. The
// same holds for style and width below.
bool TvekFrameLine::IsColorStored() const {
    return FFrame == nullptr || FColor != FFrame->Color();
}
bool TvekFrameLine::IsStyleStored() const {
    return FFrame == nullptr || FStyle != FFrame->Style();
}
bool TvekFrameLine::IsWidthStored() const {
    return FFrame == nullptr || FWidth != FFrame->Width();
}

QString TvekFrameLine::Diff(TvekFrameLine* Source, const QString& Prefix, bool ColorChanged,
                            bool StyleChanged, bool WidthChanged) const {
    // When the frame's value changed, a reader has already set it on every line: compare with that.
    QString Result;
    // Say the frame went from black to blue while the left line stayed red, as in Source. Reading
    // Frame.Color has turned that line blue, so red must be written although it equals Source's
    // red. A line that is blue now writes nothing, whatever Source had. A set flag therefore needs
    // FFrame.
    const bool ColorDiffers = ColorChanged ? FColor != FFrame->Color() : FColor != Source->FColor;
    // The colour is written as a signed 32-bit number: opaque black, 0xFF000000, becomes
    // -16777216.
    if (ColorDiffers)
        Result += vekFrameAttr(Prefix + QStringLiteral(".Color"), QString::number(qint32(FColor)));
    // The style is written as its ordinal, so reordering TvekFrameStyle would change the meaning
    // of pages already written.
    const bool StyleDiffers = StyleChanged ? FStyle != FFrame->Style() : FStyle != Source->FStyle;
    if (StyleDiffers) Result += vekFrameAttr(Prefix + QStringLiteral(".Style"), QString::number(int(FStyle)));
    const bool WidthDiffers = WidthChanged ? vekFrameFloatDiffers(FWidth, FFrame->Width())
                                           : vekFrameFloatDiffers(FWidth, Source->FWidth);
    if (WidthDiffers) Result += vekFrameAttr(Prefix + QStringLiteral(".Width"), FloatToStr(FWidth));
    return Result;
}

// ---------------------------------------------------------------------------------------------------
// TvekFrame

TvekFrame::TvekFrame() = default;

TvekFrame::~TvekFrame() = default;

void TvekFrame::DeclareProperties(TPropertyBuilder& P) {
    // The default has to be the signed form of the initial field value, -16777216, and must follow
    // that value if it changes.
    P.Prop(QStringLiteral("Color"), &TvekFrame::Color, &TvekFrame::SetColor)
        .Type(QStringLiteral("TAlphaColor"))
        .Default(qint64(qint32(0xFF000000u)));
    P.Prop(QStringLiteral("DropShadow"), &TvekFrame::DropShadow, &TvekFrame::SetDropShadow).Default(false);
    P.Prop(QStringLiteral("ShadowColor"), &TvekFrame::ShadowColor, &TvekFrame::SetShadowColor)
        .Type(QStringLiteral("TAlphaColor"))
        .Default(qint64(qint32(0xFF000000u)));
    P.Prop(QStringLiteral("ShadowWidth"), &TvekFrame::ShadowWidth, &TvekFrame::SetShadowWidth)
        .Stored(&TvekFrame::IsShadowWidthStored);
    P.Prop(QStringLiteral("Style"), &TvekFrame::Style, &TvekFrame::SetStyle).Default(fsSolid);
    P.Prop(QStringLiteral("Typ"), &TvekFrame::Typ, &TvekFrame::SetTyp).Default(TvekFrameTypes());
    P.Prop(QStringLiteral("Width"), &TvekFrame::Width, &TvekFrame::SetWidth)
        .Stored(&TvekFrame::IsWidthStored);
    // The lines come after Color, Style and Width: applied in this order, the frame's setters
    // overwrite the lines first and the lines' own values then stay.
    P.Prop(QStringLiteral("LeftLine"), &TvekFrame::LeftLine, &TvekFrame::SetLeftLine);
    P.Prop(QStringLiteral("TopLine"), &TvekFrame::TopLine, &TvekFrame::SetTopLine);
    P.Prop(QStringLiteral("RightLine"), &TvekFrame::RightLine, &TvekFrame::SetRightLine);
    P.Prop(QStringLiteral("BottomLine"), &TvekFrame::BottomLine, &TvekFrame::SetBottomLine);
}

void TvekFrame::Assign(TPersistent* Source) {
    auto* Frame = dynamic_cast<TvekFrame*>(Source);
    if (Frame == nullptr || Frame == this) return;
    // The fields are copied past the setters, which would push the frame's colour, style and width
    // onto the lines.
    FColor = Frame->FColor;
    FDropShadow = Frame->FDropShadow;
    FShadowColor = Frame->FShadowColor;
    FShadowWidth = Frame->FShadowWidth;
    FStyle = Frame->FStyle;
    FTyp = Frame->FTyp;
    FWidth = Frame->FWidth;
    // Each line copies its look but keeps its link to this frame, so its Stored checks and Diff go
    // on comparing with the right owner.
    FLeftLine.Assign(&Frame->FLeftLine);
    FTopLine.Assign(&Frame->FTopLine);
    FRightLine.Assign(&Frame->FRightLine);
    FBottomLine.Assign(&Frame->FBottomLine);
}

TvekFrameLine* TvekFrame::Line(TvekFrameType Typ) const {
    switch (Typ) {
    case ftLeft: return &FLeftLine;
    case ftRight: return &FRightLine;
    case ftTop: return &FTopLine;
    case ftBottom: return &FBottomLine;
    }
    // Reached just for a value outside the enumeration; the caller still gets a line and not null.
    return &FLeftLine;
}

void TvekFrame::SetColor(TAlphaColor Value) {
    // Individual line colours are lost here, even when Value equals the frame's present colour.
    FColor = Value;
    for (auto* L : {&FLeftLine, &FTopLine, &FRightLine, &FBottomLine}) L->SetColor(Value);
}

void TvekFrame::SetStyle(TvekFrameStyle Value) {
    FStyle = Value;
    for (auto* L : {&FLeftLine, &FTopLine, &FRightLine, &FBottomLine}) L->SetStyle(Value);
}

void TvekFrame::SetWidth(double Value) {
    FWidth = Value;
    for (auto* L : {&FLeftLine, &FTopLine, &FRightLine, &FBottomLine}) L->SetWidth(Value);
}

QString TvekFrame::Diff(TvekFrame* Source) const {
    // Without a source there is nothing to compare with, and the result is empty rather than a
    // full description.
    if (Source == nullptr) return QString();
    // A printed object's frame is nearly always its design's: that is found without making texts.
    const auto SameLine = [](const TvekFrameLine& A, const TvekFrameLine& B) {
        return A.Color() == B.Color() && A.Style() == B.Style() &&
               !vekFrameFloatDiffers(A.Width(), B.Width());
    };
    // This test must cover each field that is compared below; a field added there but not here
    // would go unwritten when it is the sole difference.
    if (FColor == Source->FColor && FDropShadow == Source->FDropShadow &&
        FShadowColor == Source->FShadowColor && !vekFrameFloatDiffers(FShadowWidth, Source->FShadowWidth) &&
        FStyle == Source->FStyle && FTyp == Source->FTyp && !vekFrameFloatDiffers(FWidth, Source->FWidth) &&
        SameLine(FLeftLine, Source->FLeftLine) && SameLine(FTopLine, Source->FTopLine) &&
        SameLine(FRightLine, Source->FRightLine) && SameLine(FBottomLine, Source->FBottomLine))
        return QString();
    QString Result;
    // The three change flags are kept for the lines, because a changed frame value alters what a
    // reader finds in them before their own attributes arrive.
    const bool ColorChanged = FColor != Source->FColor;
    if (ColorChanged) Result += vekFrameAttr(QStringLiteral("Frame.Color"), QString::number(qint32(FColor)));
    if (FDropShadow != Source->FDropShadow)
        Result += vekFrameAttr(QStringLiteral("Frame.DropShadow"),
                               FDropShadow ? QStringLiteral("1") : QStringLiteral("0"));
    if (FShadowColor != Source->FShadowColor)
        Result += vekFrameAttr(QStringLiteral("Frame.ShadowColor"), QString::number(qint32(FShadowColor)));
    if (vekFrameFloatDiffers(FShadowWidth, Source->FShadowWidth))
        Result += vekFrameAttr(QStringLiteral("Frame.ShadowWidth"), FloatToStr(FShadowWidth));
    const bool StyleChanged = FStyle != Source->FStyle;
    if (StyleChanged) Result += vekFrameAttr(QStringLiteral("Frame.Style"), QString::number(int(FStyle)));
    if (FTyp != Source->FTyp)
        Result += vekFrameAttr(QStringLiteral("Frame.Typ"), QString::number(FTyp.Bits()));
    // The flag uses the tolerance too, so it is set exactly when Frame.Width is written and a
    // reader has reset the line widths.
    const bool WidthChanged = vekFrameFloatDiffers(FWidth, Source->FWidth);
    if (WidthChanged) Result += vekFrameAttr(QStringLiteral("Frame.Width"), FloatToStr(FWidth));
    // The lines follow the frame's attributes; written earlier, their values would be overwritten
    // when the frame's are applied.
    Result += FLeftLine.Diff(&Source->FLeftLine, QStringLiteral("Frame.LeftLine"), ColorChanged, StyleChanged,
                             WidthChanged);
    Result += FTopLine.Diff(&Source->FTopLine, QStringLiteral("Frame.TopLine"), ColorChanged, StyleChanged,
                            WidthChanged);
    Result += FRightLine.Diff(&Source->FRightLine, QStringLiteral("Frame.RightLine"), ColorChanged,
                              StyleChanged, WidthChanged);
    Result += FBottomLine.Diff(&Source->FBottomLine, QStringLiteral("Frame.BottomLine"), ColorChanged,
                               StyleChanged, WidthChanged);
    return Result;
}

// ---------------------------------------------------------------------------------------------------
// TvekHighlight

TvekHighlight::TvekHighlight() {
    // A new highlight starts with an opaque red font and a fill colour of 0, and has no effect
    // until a condition or a caller makes it active.
    FFont->SetName(QStringLiteral("Arial"));
    FFont->SetSize(10);
    FFont->SetColor(TAlphaColor(0xFFFF0000u));
}

TvekHighlight::~TvekHighlight() = default;

void TvekHighlight::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Active"), &TvekHighlight::Active, &TvekHighlight::SetActive).Default(false);
    P.Prop(QStringLiteral("Font"), &TvekHighlight::Font, &TvekHighlight::SetFont);
    P.Prop(QStringLiteral("Color"), &TvekHighlight::Color, &TvekHighlight::SetColor)
        .Type(QStringLiteral("TAlphaColor"))
        .Default(0);
    P.Prop(QStringLiteral("Condition"), &TvekHighlight::Condition, &TvekHighlight::SetCondition);
}

void TvekHighlight::Assign(TPersistent* Source) {
    auto* H = dynamic_cast<TvekHighlight*>(Source);
    if (H == nullptr || H == this) return;
    // The font's contents are copied into this highlight's own font object, so the two highlights
    // can be changed independently afterwards.
    FFont->Assign(H->FFont.get());
    FColor = H->FColor;
    FCondition = H->FCondition;
}

} // namespace vekora
