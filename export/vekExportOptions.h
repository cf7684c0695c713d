#pragma once
// A filter's options set by name, for a program that runs an export filter without its options dialog
// (the command line among them): what the dialog could set, through the filter class's published
// properties and the few fields the dialog reads back without publishing them, converted from text as
// the template reader converts attribute values.

#include "core/report/vekServices.h"
#include "rtl/SysUtils.h"
#include <QtCore/QString>
#include <vector>

namespace vekora {

VEK_DECLARE_EXCEPTION(EvekExportOptionError, Exception)

struct TvekExportOption {
    QString Name;
    // What the option takes: "Boolean (True or False)", "Integer", "Integer from 1", "Float", "string",
    // "TvekSplitToSheet: one of ssNotSplit, ...", "TvekPDFEncBits: set of ePrint, ...".
    QString Kind;
    // The filter's value now, as a text the option takes ("True", "96", "gpPNG", "[ePrint,eCopy]").
    QString Value;
    // Why it is not set this way (it steers a desktop, or the export sets it itself); empty when it is.
    QString Refused;
};

// The options of Filter: its class's published properties in their order (events are none), then the
// fields its dialog reads back.
std::vector<TvekExportOption> vekExportOptions(TvekCustomExportFilter* Filter);

// Sets the option Name (case ignored) of Filter from Text: Booleans as True or False (or 1 and 0),
// integers and floats in decimal ("." or "," before the fraction), enumeration values and set elements by
// name or ordinal ("[ePrint,eCopy]"), strings as they stand. Raises EvekExportOptionError, naming the
// option and what it takes, for a name the filter has no option of, a text of another kind, a value out
// of range, or a refused option (with the reason).
void vekSetExportOption(TvekCustomExportFilter* Filter, const QString& Name, const QString& Text);

} // namespace vekora
