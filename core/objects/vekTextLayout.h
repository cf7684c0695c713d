#pragma once
// Helpers of the text objects' layout, drawing, measuring and splitting (the member functions
// themselves are TvekCustomMemoView's, defined in vekTextLayout.cpp).

#include "core/platform/Graphics.h"
#include "core/text/vekTextRenderer.h"
#include <QtCore/QString>

namespace vekora {

// CR LF becomes LF; with RemoveLastLF one final line feed goes.
QString vekNormalizeText(const QString& Text, bool RemoveLastLF);
// The canvas alignments of the text objects' alignments (block is leading).
TTextAlign vekHAlignToTextAlign(TvekHAlign Align);
TTextAlign vekVAlignToTextAlign(TvekVAlign Align);
// The part of a long text that a Width x Height box (device pixels; lines Pitch apart) can show, so that
// drawing lays out no more than that: the first lines for top alignment, the last ones for bottom, the
// middle for centre. No character is narrower than a tenth of the pitch, so a box holds at most
// (Height / Pitch + 2) rows of (Width / (Pitch / 10) + 2) characters. Texts within four times that
// come back whole.
QString vekVisibleText(const QString& S, double Width, double Height, double Pitch, TvekHAlign HAlign,
                       TvekVAlign VAlign, bool WordWrap);
// The longest beginning of S (at least one character) whose width on Canvas is at most Width.
int vekSplitStringFit(TCanvas* Canvas, const QString& S, double Width);

// Markers of WrapText's output lines on the advanced path: the first and the last line of a paragraph.
inline constexpr int vekWrapFirstLine = 1;
inline constexpr int vekWrapLastLine = 2;

} // namespace vekora
