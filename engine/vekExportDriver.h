#pragma once
// Drives an export filter over the prepared pages: the options dialog, the page range, and per page
// StartPage, the "_pagebackground" object, the bands and their objects, FinishPage; Finish at the end.

#include "core/report/vekServices.h"

// True when the export ran to its end.
bool vekExportPreviewPages(TvekCustomPreviewPages& Pages, TvekCustomExportFilter* Filter);
