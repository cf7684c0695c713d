#pragma once
// Helpers of the text objects' layout, drawing, measuring and splitting (the member functions
// themselves are TvekCustomMemoView's, defined in vekTextLayout.cpp).

#include "core/platform/Graphics.h"
#include "core/text/vekTextRenderer.h"
#include <QtCore/QString>

// CR LF becomes LF; with RemoveLastLF one final line feed goes.
QString vekNormalizeText(const QString& Text, bool RemoveLastLF);
// The canvas alignments of the text objects' alignments (block is leading).
TTextAlign vekHAlignToTextAlign(TvekHAlign Align);
TTextAlign vekVAlignToTextAlign(TvekVAlign Align);
// The longest beginning of S (at least one character) whose width on Canvas is at most Width.
int vekSplitStringFit(TCanvas* Canvas, const QString& S, double Width);

// Markers of WrapText's output lines on the advanced path: the first and the last line of a paragraph.
inline constexpr int vekWrapFirstLine = 1;
inline constexpr int vekWrapLastLine = 2;
