#pragma once
// String properties whose new objects hold a text of their own (a barcode's sample data). The
// serializer compares stored texts with that text rather than with an empty one, so an empty text of
// such a property is written as an empty attribute and reads back empty instead of as the new
// object's text.

#include "rtl/TypInfo.h"
#include <QtCore/QString>

namespace vekora {

// Declares the text new objects hold; used inside DeclareProperties.
void vekSetDefaultText(const TPropInfo& Prop, const QString& Text);
// The declared text; empty when none was declared.
QString vekDefaultText(const TPropInfo* Prop);

} // namespace vekora
