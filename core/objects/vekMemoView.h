#pragma once
// Text objects. A text object holds lines that may contain expressions between delimiters ("[" and
// "]" by default) or links to a dataset field; the value goes through a display format, a highlight may
// replace font and fill while its condition holds, and the text is laid out inside the object with gaps,
// alignment, rotation, line spacing, HTML-like tags and word wrap, and split over pages when it does not
// fit. Layout, drawing, measuring and splitting live in vekTextLayout.cpp.

#include "core/objects/vekViews.h"
#include "core/text/vekTextRenderer.h"
#include "core/text/vekUnicodeUtils.h"
#include "rtl/InPlace.h"
#include <memory>

namespace vekora {

VEK_ENUM(TvekFormatKind, fkText, fkNumeric, fkDateTime, fkBoolean)

class TvekFormat : public TPersistent {
    VEK_CLASS(TvekFormat, TPersistent)
public:
    TvekFormat() = default;
    static void DeclareProperties(TPropertyBuilder& P);
    void Assign(TPersistent* Source) override;

    QString DecimalSeparator;
    QString ThousandSeparator;
    QString FormatStr;
    TvekFormatKind Kind = fkText;
};

class TvekStyleItem;

class TvekCustomMemoView : public TvekStretcheable {
    VEK_CLASS(TvekCustomMemoView, TvekStretcheable)
public:
    explicit TvekCustomMemoView(TComponent* AOwner);
    ~TvekCustomMemoView() override;
    static void DeclareProperties(TPropertyBuilder& P);
    // The published set of text objects placed on pages.
    static void PublishMemoProperties(TPropertyBuilder& P, bool DataLink);

    bool IsKind(TvekObjectKind Kind) const override { return Kind == okView || Kind == okTextObject; }
    QString GetDescription() override;
    QString GetXMLText() const override { return FMemo->Text(); }
    void SetXMLText(const QString& Value) override { FMemo->SetText(Value); }

    // --- values ---
    void BeforePrint() override;
    void GetData() override;
    void AfterPrint() override;
    QString GetComponentText() override;
    QString Diff(TvekComponent* AComponent) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // The text of a value through a display format (nil: the object's own); never raises.
    QString FormatData(const Variant& Value, TvekFormat* Format = nullptr);
    // The printed text of one bracketed expression, with an optional inline format after " #".
    QString CalcAndFormat(const QString& Expression);
    // Puts the page total and the copy name in for their macros.
    void ExtractMacros();
    void ResetSuppress() { FLastValue = QString(); }

    // --- layout (vekTextLayout.cpp) ---
    void BeginDraw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                   long double OffsetY) override;
    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    double CalcHeight() override;
    virtual double CalcWidth();
    double DrawPart() override;
    void InitPart() override;
    // The text as it prints at the object's width, one output line per printed line. Bitmap may give
    // the measuring canvas.
    void WrapText(double& TextHeight, TCanvas* Bitmap, TvekWideStrings* Lines);
    bool IsAdvancedRendererNeeded() const;
    // What Draw at scale 1 hands its canvas's FillText for the text as it stands: the text shown, the
    // canvas font and the width of the box. False when Draw would not take the plain path (the text is
    // empty, or tags, justification or a line spacing take the renderer). A writer uses it to lay texts
    // out before they are drawn.
    bool PlainTextFill(QString& Shown, TFont& Font, double& Width);
    double AdjustCalcHeight() const;
    double AdjustCalcWidth() const;
    QRectF TextRect() const { return FTextRect; }

    // --- properties ---
    QString Text() const { return FMemo->Text(); }
    void SetText(const QString& Value) { FMemo->SetText(Value); }
    TvekWideStrings* Memo() const { return FMemo.get(); }
    void SetMemo(TvekWideStrings* Value) { FMemo->Assign(Value); }
    TvekHighlight* Highlight() const { return FHighlight.get(); }
    void SetHighlight(TvekHighlight* Value) { FHighlight->Assign(Value); }
    TvekFormat* DisplayFormat() const { return FDisplayFormat.get(); }
    void SetDisplayFormat(TvekFormat* Value) { FDisplayFormat->Assign(Value); }
    TvekCustomMemoView* FlowTo() const { return FFlowTo; }
    // The link is told of the other object's end by itself, not only by the report.
    void SetFlowTo(TvekCustomMemoView* Value) { LinkFreeNotified(this, FFlowTo, Value); }
    int Rotation() const { return FRotation; }
    void SetRotation(int Value) { FRotation = Value % 360; }
    const QString& Style() const { return FStyle; }
    // Stores the name and, in a report that has a style of that name, takes its looks.
    void SetStyle(const QString& Value);
    // Copies a style's colour, font and frame onto the object; a nil style changes nothing.
    void ApplyStyle(TvekStyleItem* Style);
    const Variant& Value() const { return FValue; }
    // For objects that print a value they computed themselves (highlights and Value then see it).
    void SetValue(const Variant& V) { FValue = V; }
    const QString& PartMemo() const { return FPartMemo; }

    bool AllowExpressions() const { return FAllowExpressions; }
    void SetAllowExpressions(bool V) { FAllowExpressions = V; }
    bool AllowHTMLTags() const { return FAllowHTMLTags; }
    void SetAllowHTMLTags(bool V) { FAllowHTMLTags = V; }
    bool AutoWidth() const { return FAutoWidth; }
    void SetAutoWidth(bool V) { FAutoWidth = V; }
    double CharSpacing() const { return FCharSpacing; }
    void SetCharSpacing(double V) { FCharSpacing = V; }
    bool Clipped() const { return FClipped; }
    void SetClipped(bool V) { FClipped = V; }
    const QString& ExpressionDelimiters() const { return FExpressionDelimiters; }
    void SetExpressionDelimiters(const QString& V) { FExpressionDelimiters = V; }
    bool FirstParaBreak() const { return FFirstParaBreak; }
    void SetFirstParaBreak(bool V) { FFirstParaBreak = V; }
    bool LastParaBreak() const { return FLastParaBreak; }
    void SetLastParaBreak(bool V) { FLastParaBreak = V; }
    double GapX() const { return FGapX; }
    void SetGapX(double V) { FGapX = V; }
    double GapY() const { return FGapY; }
    void SetGapY(double V) { FGapY = V; }
    TvekHAlign HAlign() const { return FHAlign; }
    void SetHAlign(TvekHAlign V) { FHAlign = V; }
    TvekVAlign VAlign() const { return FVAlign; }
    void SetVAlign(TvekVAlign V) { FVAlign = V; }
    bool HideZeros() const { return FHideZeros; }
    void SetHideZeros(bool V) { FHideZeros = V; }
    double LineSpacing() const { return FLineSpacing; }
    void SetLineSpacing(double V) { FLineSpacing = V; }
    double ParagraphGap() const { return FParagraphGap; }
    void SetParagraphGap(double V) { FParagraphGap = V; }
    bool RTLReading() const { return FRTLReading; }
    void SetRTLReading(bool V) { FRTLReading = V; }
    bool SuppressRepeated() const { return FSuppressRepeated; }
    void SetSuppressRepeated(bool V) { FSuppressRepeated = V; }
    bool Underlines() const { return FUnderlines; }
    void SetUnderlines(bool V) { FUnderlines = V; }
    bool WordBreak() const { return FWordBreak; }
    void SetWordBreak(bool V) { FWordBreak = V; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool V) { FWordWrap = V; }
    bool Wysiwyg() const { return FWysiwyg; }
    void SetWysiwyg(bool V) { FWysiwyg = V; }

    // Whether GetData reads nothing but the values of the expressions it adds to Names and of the
    // highlight's condition, and sets nothing but this object's own text, value and highlight. False
    // for a data field, a text that flows on, a repeat suppressed against the one before, or a tag or
    // link with expressions.
    bool DataReads(QStringList& Names);

    // Set by the prepared-pages store before it draws or exports a page.
    int FTotalPages = 0;
    int FCopyNo = 0;
    void SetPrintScale(double Value) { FPrintScale = Value; }

protected:
    Variant FLastValue;
    QRectF FTextRect;
    double FPrintScale = 1;

private:
    bool IsHighlightStored() const { return !FHighlight->Condition().trimmed().isEmpty(); }
    bool IsCharSpacingStored() const { return FCharSpacing != 0; }
    bool IsDelimitersStored() const { return FExpressionDelimiters != QStringLiteral("[,]"); }
    bool IsGapXStored() const { return FGapX != 2; }
    bool IsGapYStored() const { return FGapY != 1; }
    bool IsLineSpacingStored() const { return FLineSpacing != 2; }
    bool IsParagraphGapStored() const { return FParagraphGap != 0; }
    // The font the object measures and draws with now: the highlight's while it is active.
    TvekFont* CurrentFont() const;
    // The text with CR LF made LF; RemoveLastLF drops one final line feed.
    QString NormalizedText(const QString& S, bool RemoveLastLF) const;
    double MeasureAdvancedHeight(TCanvas* C, const QString& S, TvekFont* F);
    // Draw's pieces after BeginDraw: the font scaled to the device, the line pitch, the part of the
    // normalized text S that the box can show, and the plain path's text box (about the box's centre
    // when rotated).
    void ScaledFont(TvekFont& DrawFont) const;
    // The text as Draw shows it: normalized, without its last line end.
    QString DrawnText() const;
    double LinePitch() const;
    QString ShownText(const QString& S, double Pitch) const;
    // ToBounds: grown to the object's edges for drawing, the text staying where it was.
    QRectF PlainTextBox(bool ToBounds = false) const;
    struct TTemplatePieces;
    std::shared_ptr<const TTemplatePieces> TemplatePieces();
    QString CalcFormatted(IvekCalcHost* Host, const QString& Expr, TvekFormat* Inline);

    bool FAllowExpressions = true;
    bool FAllowHTMLTags = false;
    bool FAutoWidth = false;
    double FCharSpacing = 0;
    bool FClipped = true;
    TInPlace<TvekFormat> FDisplayFormat;
    QString FExpressionDelimiters = QStringLiteral("[,]");
    TvekCustomMemoView* FFlowTo = nullptr;
    bool FFirstParaBreak = false;
    double FGapX = 2;
    double FGapY = 1;
    TvekHAlign FHAlign = haLeft;
    bool FHideZeros = false;
    TInPlace<TvekHighlight> FHighlight;
    bool FLastParaBreak = false;
    double FLineSpacing = 2;
    TInPlace<TvekWideStrings> FMemo;
    double FParagraphGap = 0;
    QString FPartMemo;
    int FRotation = 0;
    bool FRTLReading = false;
    QString FStyle;
    bool FSuppressRepeated = false;
    QList<TvekWideStrings::TWString> FTempMemo;
    bool FTempPlain = true;
    // The text cut up at its expressions, for the text and delimiters it was cut from.
    std::shared_ptr<const TTemplatePieces> FPieces;
    bool FUnderlines = false;
    TvekVAlign FVAlign = vaTop;
    Variant FValue;
    bool FWordBreak = false;
    bool FWordWrap = true;
    bool FWysiwyg = true;
};

class TvekMemoView : public TvekCustomMemoView {
    VEK_CLASS(TvekMemoView, TvekCustomMemoView)
public:
    explicit TvekMemoView(TComponent* AOwner) : TvekCustomMemoView(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P);
};

class TvekSysMemoView : public TvekCustomMemoView {
    VEK_CLASS(TvekSysMemoView, TvekCustomMemoView)
public:
    explicit TvekSysMemoView(TComponent* AOwner) : TvekCustomMemoView(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
};

} // namespace vekora
