#pragma once
// Printing prepared pages on the current printer of the printer list, by the report's print options:
// page ranges, odd and even pages, copies and collation, reverse order, duplex and the print modes
// (each page on its own sheet, pages scaled to a chosen sheet, large pages split into tiles over
// several sheets, small pages joined on one sheet).

#include "core/report/vekServices.h"

namespace vekora {

// True when the pages went to the printer. False when there is no printer, the user cancelled the
// print dialog, or the printer failed; a failure is reported through the report's error handler
// first. A page-range text that is not one raises EConvertError.
bool vekPrintPreviewPages(TvekCustomPreviewPages& Pages);

// How many sheets of SheetWidth x SheetHeight (millimetres) a page of Width x Height needs: Across
// times Down. A remainder under 11 mm needs no extra sheet. Rotated: the sheet turned needs fewer.
struct TvekSheetSplit {
    int Across = 1;
    int Down = 1;
    bool Rotated = false;
};
TvekSheetSplit vekSplitPage(double Width, double Height, double SheetWidth, double SheetHeight);

// How many pages of PageWidth x PageHeight fit whole on a sheet (at least one): Across times Down.
// Rotated: the sheet turned holds more.
TvekSheetSplit vekJoinGrid(double SheetWidth, double SheetHeight, double PageWidth, double PageHeight);

} // namespace vekora
