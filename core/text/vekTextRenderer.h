#pragma once
// The advanced text renderer: lays a text out in a rectangle and draws it. It splits the text into
// paragraphs at line feeds, reads the HTML-like tags into styled runs, breaks paragraphs into lines of
// words, aligns them (left, right, centre, justified), expands tabs, places underlines and strike-outs,
// rotates the block, and tells how much of the text fits. The whole layout happens in the constructor;
// Draw and the measures only read it.

#include "core/platform/vekFMX.h"
#include "core/text/vekHTMLTags.h"
#include <QtCore/QRectF>
#include <memory>
#include <vector>

namespace vekora {

VEK_ENUM(TvekHAlign, haLeft, haRight, haCenter, haBlock)
VEK_ENUM(TvekVAlign, vaTop, vaBottom, vaCenter)

struct TStyleDescriptor {
    TFontStyles Style;
    TAlphaColor Color = 0;
    TSubStyle SubType = ssNormal;
    friend bool operator==(const TStyleDescriptor&, const TStyleDescriptor&) = default;
};
TStyleDescriptor StyleDescriptor(TFontStyles Style, TAlphaColor Color, TSubStyle SubType);
inline constexpr TStyleDescriptor NullStyle{};

class TAdvancedTextRenderer;
class TParagraph;
class TLine;
class TWord;

class TRun {
public:
    TRun(const QString& AText, TWord* AWord, const TStyleDescriptor& AStyle);
    // A new font for the run (the caller owns it); DisableUnderlines drops underline and strike-out.
    std::unique_ptr<TvekFont> GetFont(bool DisableUnderlines = false) const;
    void Draw();
    float Top() const;
    TAdvancedTextRenderer* Renderer() const;

    QString Text;
    TStyleDescriptor Style;
    TWord* Word;
    float Left = 0;
    float Width = 0;
};

class TWord {
public:
    explicit TWord(TLine* ALine) : Line(ALine) {}
    virtual ~TWord() = default;
    virtual bool IsTab() const { return false; }
    float GetWidth();
    float Top() const;
    QString Text() const;
    void AdjustRuns();
    void SetLine(TLine* ALine) { Line = ALine; }
    void Draw();
    TAdvancedTextRenderer* Renderer() const;

    std::vector<std::unique_ptr<TRun>> Runs;
    float Left = 0;
    float Width = -1;
    TLine* Line;
};

class TTab : public TWord {
public:
    using TWord::TWord;
    bool IsTab() const override { return true; }
};

class TLine {
public:
    TLine(TParagraph* AParagraph, int AOriginalCharIndex)
        : Paragraph(AParagraph), OriginalCharIndex(AOriginalCharIndex) {}
    float Left() const;
    QString Text() const;
    TStyleDescriptor Style() const;
    bool IsLast() const;
    void AlignWords(TvekHAlign Align);
    void MakeUnderlines();
    void Draw();
    TAdvancedTextRenderer* Renderer() const;

    std::vector<std::unique_ptr<TWord>> Words;
    TParagraph* Paragraph;
    float Top = 0;
    float Width = 0;
    int OriginalCharIndex;
    std::vector<QRectF> Underlines;
    std::vector<QRectF> Strikeouts;

private:
    void PrepareUnderlines(std::vector<QRectF>& List, TFontStyle Style);
};

class TParagraph {
public:
    TParagraph(const QString& AText, TAdvancedTextRenderer* ARenderer, int AOriginalCharIndex)
        : Renderer(ARenderer), Text(AText), OriginalCharIndex(AOriginalCharIndex) {}
    // Breaks the text into lines; Style is the style the paragraph starts with, the result the one
    // in effect at its end.
    TStyleDescriptor WrapLines(TStyleDescriptor Style);
    void AlignLines(bool ForceJustify);
    void Draw();
    bool IsEmpty() const { return Text.isEmpty(); }
    bool IsLast() const;

    std::vector<std::unique_ptr<TLine>> Lines;
    TAdvancedTextRenderer* Renderer;
    QString Text;
    int OriginalCharIndex;
};

class TAdvancedTextRenderer {
public:
    TAdvancedTextRenderer(TCanvas* ACanvas, const QString& AText, TvekFont* AFont, const QRectF& ADisplayRect,
                          TvekHAlign AHorzAlign, TvekVAlign AVertAlign, float ALineHeight, int AAngle,
                          bool AWordWrap, bool AForceJustify, bool AHtmlTags, bool APDFMode,
                          float AScaleFactor);
    TAdvancedTextRenderer(const TAdvancedTextRenderer&) = delete;
    TAdvancedTextRenderer& operator=(const TAdvancedTextRenderer&) = delete;
    ~TAdvancedTextRenderer();

    void Draw();
    // The height of the lines that fit the area; CharsFit tells where the first line that does not fit
    // starts (the whole length when all fit), Style the style it starts with (with tags).
    float CalcHeight(int& CharsFit, TStyleDescriptor& Style);
    float CalcHeight();
    float CalcWidth();
    float MeasureTextWidth(const QString& AText);
    // The next tab stop after Pos (every 64 units).
    static float GetTabPosition(float Pos);
    // Whether the tag at Text[I] (0-based) is one the renderer reads: its length and the new style.
    bool MatchTag(const QString& AText, int I, const TStyleDescriptor& Current, int& Length,
                  TStyleDescriptor& NewStyle) const;

    std::vector<std::unique_ptr<TParagraph>> Paragraphs;
    QString Text;
    TCanvas* Canvas;
    TvekFont* Font;
    QRectF DisplayRect;
    TvekHAlign HorzAlign;
    TvekVAlign VertAlign;
    float LineHeight;
    float FontLineHeight;
    int Angle;
    bool ForceJustify;
    bool HtmlTags;
    bool WordWrap;
    bool PDFMode;
    float SpaceWidth = 0;
    float SymbolWidth = 0;
    float ScaleFactor;
    TvekFastCanvasLayer* FastRender = nullptr;

    // Measures with a font (the canvas font is set to it).
    float MeasureWithFont(const QString& AText, const TvekFont& AFont);

private:
    void SplitToParagraphs();
    void AdjustParagraphLines();
};

} // namespace vekora
