#pragma once
// A report for the barcode objects' build tests: one page with one master data band of a few rows,
// quiet and rethrowing, with the engine and the barcode objects registered.

#include "barcode/vekBarcodeRegister.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"

#include <memory>

namespace vek_test {

// The page is PageWidth x PageHeight mm, the band BandWidth x BandHeight pixel units.
inline std::unique_ptr<vekora::TvekReport> NewBandReport(vekora::TvekMasterData*& Band, double PageWidth,
                                                         double PageHeight, double BandWidth,
                                                         double BandHeight, int Rows) {
    using namespace vekora;
    vekRegisterEngineServices();
    vekRegisterBarcodes();
    auto Report = std::make_unique<TvekReport>(nullptr);
    Report->SetShowProgress(false);
    Report->EngineOptions()->NewSilentMode = simReThrow;
    auto* Page = new TvekReportPage(Report.get());
    Page->SetName("Page1");
    Page->SetSizeAndDimensions(vekCustomPaperSize, PageWidth, PageHeight);
    Band = new TvekMasterData(Page);
    Band->SetName("MasterData1");
    Band->SetBounds(0, 0, BandWidth, BandHeight);
    Band->SetRowCount(Rows);
    return Report;
}

} // namespace vek_test
