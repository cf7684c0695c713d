#pragma once
// Drives an export filter over the prepared pages: the options dialog, the page range, and per page
// StartPage, the "_pagebackground" object, the bands and their objects, FinishPage; Finish at the end.
//
// The page range is read before the filter starts: a text that is no page range, or one that names no
// page of the report, ends the export with an error before Start. Objects reach the filter with their
// absolute positions including the page margins (the page is moved to its margins while exported).

#include "core/report/vekServices.h"
#include <memory>
#include <set>

namespace vekora {

class TCanvas;

// Thrown inside the page loop when the report's Terminated flag is set: the export ends after the
// current object, FinishPage and Finish still run, and the export counts as done.
struct EExportTerminated {};

// What the store hands over beyond the abstract interface; every field may stay empty.
struct TvekExportStoreLinks {
    // The text canvas views get while they are exported.
    TCanvas* FastPrintCanvas = nullptr;
    // Drops the store's rebuilt pages; called after each page when no preview shows them.
    std::function<void()> ClearPageCache;
    // A page that stays alive while held, for a filter that looks at the next page while it draws
    // this one; nil for an index out of range.
    std::function<std::shared_ptr<TvekReportPage>(int)> PageRef;
    // A page rebuilt apart from the store's cache, which may run on a thread of its own, one at a time,
    // while the store is only counted and its cache cleared elsewhere; what the report should hear of
    // goes to the list. Given with PageRef, the driver rebuilds a looking-ahead filter's pages there.
    std::function<std::shared_ptr<TvekReportPage>(int, QStringList&)> RebuildApart;
    // Called with a page's index once the filter has finished it, for a store whose pages are read
    // this once and may give back what holds them.
    std::function<void(int)> PageExported;
    // Whether RebuildApart runs on a thread of its own: 1 yes, 0 no (on the drawing thread), -1 as the
    // free cores allow.
    int PageThread = -1;
};

// True when the export ran to its end or the user stopped it. False for a nil filter, a cancelled
// options dialog, a bad page range, a filter that could not start, or an error, which is reported
// through the report's error handler first (its silent mode may raise it again instead).
bool vekExportPreviewPages(TvekCustomPreviewPages& Pages, TvekCustomExportFilter* Filter,
                           const TvekExportStoreLinks& Links = TvekExportStoreLinks());

// The 0-based indexes of the pages a page-range text names among Total pages: numbers and ranges
// "a-b" between commas, the last one perhaps open ("5-"), blanks not counting, pages past Total
// dropped. An empty text gives no indexes (every page). Raises EConvertError for a text of another form
// or one that names no page of the Total.
std::set<int> vekPageRangeIndexes(const QString& PageNumbers, int Total);

// The dot-matrix export filter printing hands dot-matrix reports to; nil unless a program installs one.
// Exporting through it runs the report's OnPrintReport and OnAfterPrintReport around the export.
TvekCustomExportFilter*& vekDotMatrixExportFilter();

} // namespace vekora
