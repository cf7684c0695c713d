#pragma once
// How TvekTextFrame lays a text out, for a writer that needs the layout itself (which glyphs each
// character got): the same text, options and lines give the same glyphs at the same places.

#include "core/platform/Graphics.h"
#include <QtCore/QString>
#include <QtGui/QTextLayout>

namespace vekora {

// The text as it is laid out: every line end a line separator.
QString vekLayoutText(const QString& Text);
// Sets Layout's options and lays its lines out one below the other in a box of BoxWidth.
void vekLayOutLines(QTextLayout& Layout, double BoxWidth, bool WordWrap, TTextAlign Align, bool RightToLeft);

} // namespace vekora
