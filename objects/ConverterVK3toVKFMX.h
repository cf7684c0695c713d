#pragma once
// Templates written by the library's desktop edition keep colours as 0x00BBGGRR, with 0x1FFFFFFF for
// "no colour"; this edition keeps ARGB. A template that does not carry this edition's mark
// (ReportOptions.IsFMXReport) has its colours turned into ARGB right after it is read, and is marked.

#include "rtl/Object.h"
#include "rtl/Streams.h"

namespace vekora {

class TvekReport;

class TvekConverterEventsNew : public TObject {
    VEK_CLASS(TvekConverterEventsNew, TObject)
public:
    // Clears the mark and lets the report read the stream itself; a stored mark sets it again.
    bool DoLoad(TvekReport* Report, TStream* Stream);
    // Converts an unmarked report's colours, then marks it.
    void DoAfterLoad(TvekReport* Report);
};

// The desktop colour 0x00BBGGRR as an opaque ARGB colour.
quint32 vekConvertDesktopColor(quint32 Value);
// Turns every colour of the report's objects into ARGB.
void CorrectProperties(TvekReport* Report);
// Plugs the converter into the report's converter hooks.
void vekInstallTemplateConverter();

} // namespace vekora
