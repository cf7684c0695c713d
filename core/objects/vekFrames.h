#pragma once
// Frames and highlights. Every view owns a TvekFrame: up to four border lines, each with its own colour,
// style and width, and an optional drop shadow drawn inside the view's bounds. A text object owns a
// TvekHighlight: a condition that, while true for the printed instance, replaces the object's font and
// fill colour.

#include "core/platform/Graphics.h"
#include "core/platform/vekFMX.h"
#include "rtl/InPlace.h"
#include "rtl/TypInfo.h"
#include <memory>

namespace vekora {

VEK_ENUM(TvekFrameStyle, fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble, fsAltDot, fsSquare)
VEK_ENUM(TvekFrameType, ftLeft, ftRight, ftTop, ftBottom)
VEK_SET(TvekFrameTypes, TvekFrameType)

class TvekFrame;

class TvekFrameLine : public TPersistent {
    VEK_CLASS(TvekFrameLine, TPersistent)
public:
    explicit TvekFrameLine(TvekFrame* AFrame);
    static void DeclareProperties(TPropertyBuilder& P);
    // Colour, style and width; the owner link stays.
    void Assign(TPersistent* Source) override;

    TvekFrame* Frame() const { return FFrame; }
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor Value) { FColor = Value; }
    TvekFrameStyle Style() const { return FStyle; }
    void SetStyle(TvekFrameStyle Value) { FStyle = Value; }
    double Width() const { return FWidth; }
    void SetWidth(double Value) { FWidth = Value; }

    // A line is written only where it differs from its frame.
    bool IsColorStored() const;
    bool IsStyleStored() const;
    bool IsWidthStored() const;

    // Attributes of the line ("Prefix.Color" and so on) for a prepared page; see TvekFrame::Diff.
    QString Diff(TvekFrameLine* Source, const QString& Prefix, bool ColorChanged, bool StyleChanged,
                 bool WidthChanged) const;

private:
    TvekFrame* FFrame;
    TAlphaColor FColor = TAlphaColor(0xFF000000u);
    TvekFrameStyle FStyle = fsSolid;
    double FWidth = 1;
};

class TvekFrame : public TPersistent {
    VEK_CLASS(TvekFrame, TPersistent)
public:
    TvekFrame();
    ~TvekFrame() override;
    static void DeclareProperties(TPropertyBuilder& P);
    void Assign(TPersistent* Source) override;

    TvekFrameLine* LeftLine() const { return &FLeftLine; }
    TvekFrameLine* TopLine() const { return &FTopLine; }
    TvekFrameLine* RightLine() const { return &FRightLine; }
    TvekFrameLine* BottomLine() const { return &FBottomLine; }
    void SetLeftLine(TvekFrameLine* Value) { FLeftLine.Assign(Value); }
    void SetTopLine(TvekFrameLine* Value) { FTopLine.Assign(Value); }
    void SetRightLine(TvekFrameLine* Value) { FRightLine.Assign(Value); }
    void SetBottomLine(TvekFrameLine* Value) { FBottomLine.Assign(Value); }
    // The line of one side.
    TvekFrameLine* Line(TvekFrameType Typ) const;

    // Colour, style and width apply to the frame and all four lines.
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor Value);
    TvekFrameStyle Style() const { return FStyle; }
    void SetStyle(TvekFrameStyle Value);
    double Width() const { return FWidth; }
    void SetWidth(double Value);
    bool DropShadow() const { return FDropShadow; }
    void SetDropShadow(bool Value) { FDropShadow = Value; }
    double ShadowWidth() const { return FShadowWidth; }
    void SetShadowWidth(double Value) { FShadowWidth = Value; }
    TAlphaColor ShadowColor() const { return FShadowColor; }
    void SetShadowColor(TAlphaColor Value) { FShadowColor = Value; }
    TvekFrameTypes Typ() const { return FTyp; }
    void SetTyp(TvekFrameTypes Value) { FTyp = Value; }

    // The attributes in which this frame differs from Source, each " Name=\"value\"", frame first and
    // then its lines, so that applying them in order rebuilds this frame from Source.
    QString Diff(TvekFrame* Source) const;

private:
    bool IsShadowWidthStored() const { return FShadowWidth != 4; }
    bool IsWidthStored() const { return FWidth != 1; }

    // Part of the frame, made and freed with it; handed out for change like any sub-object.
    mutable TvekFrameLine FLeftLine{this};
    mutable TvekFrameLine FTopLine{this};
    mutable TvekFrameLine FRightLine{this};
    mutable TvekFrameLine FBottomLine{this};
    TAlphaColor FColor = TAlphaColor(0xFF000000u);
    bool FDropShadow = false;
    double FShadowWidth = 4;
    TAlphaColor FShadowColor = TAlphaColor(0xFF000000u);
    TvekFrameStyle FStyle = fsSolid;
    TvekFrameTypes FTyp;
    double FWidth = 1;
};

class TvekHighlight : public TPersistent {
    VEK_CLASS(TvekHighlight, TPersistent)
public:
    TvekHighlight();
    ~TvekHighlight() override;
    static void DeclareProperties(TPropertyBuilder& P);
    // Font, colour and condition; Active is run-time state and stays.
    void Assign(TPersistent* Source) override;

    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor Value) { FColor = Value; }
    const QString& Condition() const { return FCondition; }
    void SetCondition(const QString& Value) { FCondition = Value; }
    TvekFont* Font() const { return FFont.get(); }
    void SetFont(TvekFont* Value) { FFont->Assign(Value); }

private:
    bool FActive = false;
    TAlphaColor FColor = 0;
    QString FCondition;
    TInPlace<TvekFont> FFont;
};

} // namespace vekora
