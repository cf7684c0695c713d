#pragma once
// The library's glue to the platform: the report font TvekFont, the fast text canvas through which
// report objects measure and draw text, name comparison by the locale's collation, matrices, hints,
// the clipboard, the list of font families, opening files, and the library's string list. The controls
// of this module are in core/platform/vekFMXControls.h.

#include "core/platform/Graphics.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include <QtCore/QLocale>
#include <QtCore/QString>
#include <memory>
#include <vector>

class QWidget;

namespace vekora {

// The library's screen resolution: read by a new font and by the printing code; nothing changes it.
inline constexpr int vekScreenPixelsPerInch = 96;

// The font of report objects, dialog controls and exports. Its size is in points; templates store it as
// Height = -Size x PixelsPerInch / 72 (10 points at 96 dpi: -13.333...).
class TvekFont : public TPersistent {
    VEK_CLASS(TvekFont, TPersistent)
public:
    TvekFont();
    static void DeclareProperties(TPropertyBuilder& P);

    // Copies Name, Size, Style and Color (not PixelsPerInch) from another TvekFont and fires OnChange
    // once; any other source raises EConvertError.
    void Assign(TPersistent* Source) override;
    // The canvas font in points: family, Size unscaled, style.
    void AssignToFont(TFont& Font) const;
    // The canvas font in canvas units (Size x PixelsPerInch / 72) and the fill colour.
    void AssignToCanvas(TCanvas* Canvas) const { AssignToCanvas(Canvas, FSize); }
    // The same for the font at another Size (points): what a copy of it of that size would assign.
    void AssignToCanvas(TCanvas* Canvas, float Size) const;
    // The pixel height of the font: Size x PixelsPerInch / 72.
    double GetHeight() const;
    // Whether Font has this family, style and pixel height (within 0.01).
    bool IsEqual(const TFont& Font) const;
    // Whether Assign from Other would leave this font as it is.
    bool SameAs(const TvekFont& Other) const {
        return FSize == Other.FSize && FStyle == Other.FStyle && FColor == Other.FColor &&
               FName == Other.FName;
    }

    const QString& Name() const { return FName; }
    void SetName(const QString& Value);
    float Size() const { return FSize; }
    // Raises EConvertError for a size that is not a finite number.
    void SetSize(float Value);
    float PixelsPerInch() const { return FPixelsPerInch; }
    // Raises EConvertError unless the value is a positive finite number (Height divides by it).
    void SetPixelsPerInch(float Value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles Value);
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor Value);
    float Height() const;
    // Size = |Value| x 72 / PixelsPerInch: a positive height (the way some files write it) gives the same
    // size as the negative one rather than a negative size.
    void SetHeight(float Value);

    TNotifyEvent OnChange;

private:
    void Changed();
    QString FName;
    float FSize;
    float FPixelsPerInch;
    TFontStyles FStyle;
    TAlphaColor FColor;
};

// A canvas that only draws text, through the canvas it wraps (nil allowed: then it draws and measures
// nothing). Shapes, bitmaps and clipping are the wrapped canvas's business and do nothing here.
class TvekFastCanvasLayer : public TCanvas {
public:
    TvekFastCanvasLayer();
    QString ClassName() const override { return QStringLiteral("TvekFastCanvasLayer"); }

    // The painter of the wrapped canvas's scene, or the one given by SetContext; nil when none.
    virtual QPainter* GetContext();
    virtual void SetContext(QPainter* Handle) { FContext = Handle; }
    // The wrapped canvas takes Font (nothing without one).
    virtual void SetFont(const TFont& Font);
    virtual void SetCanvas(TCanvas* Canvas);
    TCanvas* Canvas() const { return FCanvas; }
    TCanvas* WrappedCanvas() const override { return FCanvas; }
    virtual void ClearCache() {}
    // Qt widgets paint only inside their paint events, so there is no window context to take: the
    // context is dropped and the next scene uses the wrapped canvas's painter.
    virtual void UpdateHandle(QWidget* Control);
    virtual float CalcHeight(const QString& Text);
    virtual float CalcWidth(const QString& Text);

    bool BeginScene() override;
    void EndScene() override;
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }

    void FillText(const QRectF& Rect, const QString& Text, bool WordWrap, float Opacity, TFillTextFlags Flags,
                  TTextAlign TextAlign, TTextAlign VTextAlign = TTextAlign::Center) override;
    void MeasureText(QRectF& Rect, const QString& Text, bool WordWrap, TFillTextFlags Flags,
                     TTextAlign TextAlign, TTextAlign VTextAlign = TTextAlign::Center) override;
    float TextWidth(const QString& Text) override;
    bool TextFits(const QString& Text, double Width) override { return TextWidth(Text) <= Width; }
    float TextHeight(const QString& Text) override;

    void SetMatrix(const TMatrix&) override {}
    void MultiplyMatrix(const TMatrix&) override {}
    void IntersectClipRect(const QRectF&) override {}
    void ExcludeClipRect(const QRectF&) override {}
    void ResetClipRect() override {}
    void Clear(TAlphaColor) override {}
    void ClearRect(const QRectF&, TAlphaColor = 0) override {}
    void DrawLine(QPointF, QPointF, float) override {}
    void FillRect(const QRectF&, float, float, TCorners, float, TCornerType = ctRound) override {}
    void DrawRect(const QRectF&, float, float, TCorners, float, TCornerType = ctRound) override {}
    void DrawRectSides(const QRectF&, float, float, TCorners, float, TSides, TCornerType = ctRound) override {
    }
    void FillEllipse(const QRectF&, float) override {}
    void DrawEllipse(const QRectF&, float) override {}
    void FillArc(QPointF, QPointF, float, float, float) override {}
    void DrawArc(QPointF, QPointF, float, float, float) override {}
    void FillPath(const QPainterPath&, float) override {}
    void DrawPath(const QPainterPath&, float) override {}
    bool PtInPath(QPointF, const QPainterPath&) const override { return false; }
    void FillPolygon(const QPolygonF&, float) override {}
    void DrawPolygon(const QPolygonF&, float) override {}
    void DrawBitmap(const QImage&, const QRectF&, const QRectF&, float, bool = false) override {}

protected:
    QPainter* FContext = nullptr;
    TCanvas* FCanvas = nullptr;
    int FWidth = 0;
    int FHeight = 0;
};

// The text layer with a cache of shaped fonts: every text it measures or draws is laid out once with the
// wrapped canvas's font and fill colour, exactly as the canvas itself would lay it out.
class TvekFastCanvas : public TvekFastCanvasLayer {
public:
    TvekFastCanvas();
    QString ClassName() const override { return QStringLiteral("TvekFastCanvas"); }

    void FillText(const QRectF& Rect, const QString& Text, bool WordWrap, float Opacity, TFillTextFlags Flags,
                  TTextAlign TextAlign, TTextAlign VTextAlign = TTextAlign::Center) override;
    void MeasureText(QRectF& Rect, const QString& Text, bool WordWrap, TFillTextFlags Flags,
                     TTextAlign TextAlign, TTextAlign VTextAlign = TTextAlign::Center) override;
    void ClearCache() override { ClearFontCache(); }
    using TvekFastCanvasLayer::CalcHeight;
    using TvekFastCanvasLayer::CalcWidth;
    // Height and width of a laid-out text; kept as the last measured values.
    float CalcHeight(const TvekTextFrame& Frame);
    float CalcWidth(const TvekTextFrame& Frame);

    // The cache key: family, "B" when bold, "I" when italic, the size ("ArialB12").
    static QString GetFontNameHash(const TFont& Font);
    // The shaped font for Font, made once per font.
    const QFont& GetCTFont(const TFont& Font);
    // The family's face for the bold and italic of Font. For a family without an italic face,
    // TvekTextFrame shapes the upright face and leans it by vekItalicShear when drawing.
    static QFont CreateCTFont(const TFont& Font);
    void ClearFontCache();
    int FontCacheCount() const { return int(FFontCache.size()); }

    float Opacity() const { return FOpacity; }
    float LastTextHeight() const { return FTextHeight; }
    float LastTextWidth() const { return FTextWidth; }

private:
    struct TCachedFont {
        QString Key;
        TFont Font;
        QFont Shaped;
    };
    // Font cache entries also compare the font itself, since keys of different fonts can coincide
    // (family "ArialB" at 12 and bold Arial at 12 both give "ArialB12").
    std::vector<TCachedFont> FFontCache;
    float FOpacity = 1;
    QString FText;
    TTextAlign FTextAlign = TTextAlign::Leading;
    bool FWordWrap = false;
    TFillTextFlags FFlags;
    float FTextHeight = 0;
    float FTextWidth = 0;
};

// A class reference of the text canvas: makes a new instance.
using TvekFastCanvasClass = std::unique_ptr<TvekFastCanvasLayer> (*)();
// The text canvas class the engine, the designer and the preview create their canvases from:
// TvekFastCanvas unless a program registers another; nil (no text canvas) after registering nil.
TvekFastCanvasClass vekCanvasClass();
void vekSetCanvasClass(TvekFastCanvasClass Value);

// Opens an existing file with its default application (nothing for a missing file); false when nothing
// was opened. Never goes through a shell.
bool ShellExecute(const QString& FileName);
// Compares by the locale's collation, ignoring case (vekCompareText) or not (vekCompareStr): -1, 0 or 1.
int vekCompareText(const QString& S1, const QString& S2);
int vekCompareStr(const QString& S1, const QString& S2);
// The locale whose collation the two routines use (the process's default locale until set).
void vekSetCollationLocale(const QLocale& Locale);

// The part of a hint before the first "|" (GetShortHint) or after it (GetLongHint); the whole hint when
// it has no "|".
QString GetShortHint(const QString& Hint);
QString GetLongHint(const QString& Hint);
// The clipboard's text; nothing without a clipboard (no application object).
void SetClipboard(const QString& Text);
QString GetClipboard();
// Makes TvekFont findable by name for form and template streaming (the module's controls are Qt widgets,
// which are not streamed). vekRegisterCore calls it.
void vekRegisterFMXClasses();

// Replaces List's lines by the installed font families, sorted by the locale's collation ignoring case;
// "Unable to retrieve fonts" when they cannot be read.
void FillFontsList(TStrings* List);
// The nearest parent window of Control (not Control itself); nil when there is none.
QWidget* GetComponentForm(QWidget* Control);

// The library's string list: without UseUnicode it compares as the plain list (A-Z folded, or ordinal
// when case-sensitive); with UseUnicode by the locale's collation (vekCompareText or vekCompareStr).
class TvekStringList : public TStringList {
    VEK_CLASS(TvekStringList, TStringList)
public:
    TvekStringList() = default;
    explicit TvekStringList(bool UseUnicode) : FUseUnicode(UseUnicode) {}

    bool UseUnicode() const { return FUseUnicode; }
    void SetUseUnicode(bool Value) { FUseUnicode = Value; }
    int CompareStrings(const QString& S1, const QString& S2) const override;

private:
    bool FUseUnicode = false;
};

} // namespace vekora
