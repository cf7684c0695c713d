#pragma once
// Printing prepared pages on the current printer of the printer list, by the report's print options:
// page ranges, odd and even pages, copies and collation, reverse order, duplex and the print modes.

#include "core/report/vekServices.h"

// True when the pages went to the printer; false when the user cancelled or nothing was printed.
bool vekPrintPreviewPages(TvekCustomPreviewPages& Pages);
