#pragma once
// The report engine: runs a report's pages, their band trees and the datasets behind them into the
// prepared pages. It writes only through the prepared-pages interface (AddPage, AddObject, CutObjects
// and PasteObjects for kept output, the outline and anchors).
//
// The work is split over four files: vekEngine.cpp (the run, pages, geometry, outline),
// vekEngineBands.cpp (the band tree, data-band loop, groups, columns), vekEngineOutput.cpp (printing
// one band: stretching, shifting, fitting, splitting, subreports) and vekEngineKeep.cpp (page and
// column breaks, keep-together, reprinted headers), with vekEngineVertical.cpp for vertical bands
// (data laid across a horizontal band as cells, output slice by slice over side-by-side pages).

#include "core/report/vekServices.h"
#include "rtl/Component.h"
#include "rtl/Variant.h"
#include <functional>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vekora {

class TStrings;
class TvekAggregateList;
class TvekAggregateHost;
class TvekBand;
class TvekDataBand;
class TvekDialogPage;
class TvekNullBand;
class TvekReportPage;
class TvekXMLItem;
class TvekFastCanvasLayer;

class TvekHeaderListItem {
public:
    TvekBand* Band = nullptr;
    double Left = 0;
    bool IsInKeepList = false;
};

// Bands printed again at the top of every new page or column, in the order they were added.
class TvekHeaderList : public TObject {
    VEK_CLASS(TvekHeaderList, TObject)
public:
    TvekHeaderList() = default;
    void AddItem(TvekBand* ABand, double ALeft, bool AInKeepList);
    // Removes the first item of that band; nothing when there is none.
    void RemoveItem(TvekBand* ABand);
    void Clear() { FList.clear(); }
    int Count() const { return int(FList.size()); }
    TvekHeaderListItem* Items(int Index) const { return FList.at(size_t(Index)).get(); }

private:
    std::vector<std::unique_ptr<TvekHeaderListItem>> FList;
};

class TvekEngine : public TvekCustomEngine {
    VEK_CLASS(TvekEngine, TvekCustomEngine)
public:
    explicit TvekEngine(TvekReport* AReport);
    ~TvekEngine() override;

    // Each subreport level costs a few kilobytes of stack (more in a checked build); no real report
    // nests this deep, and a chain far deeper would end the program.
    static constexpr int MaxSubreportDepth = 256;

    // --- the engine interface ---
    double GetPageHeight() override;
    void EndPage() override;
    void BreakAllKeep() override;
    void NewColumn() override;
    void NewPage() override;
    void ShowBand(TvekComponent* Band) override;
    double HeaderHeight() override;
    double FooterHeight() override;
    double FreeSpace() override;
    Variant GetAggregateValue(const QString& Name, const QString& Expression, TvekComponent* Band,
                              int Flags) override;
    bool Run() override;

    // The current page's first band of that class (or a descendant), printed with its children.
    void ShowBand(TClass BandClass) override;
    TvekBand* FindBand(TClass BandClass) const;

    // --- band tree ---
    // Builds the tree of the current page for horizontal (or vertical) bands; layout problems are
    // appended to Errors.
    void PreparePage(TStrings* Errors, bool IsVertical);
    // Whether a page or band has a record to show below it.
    bool CanShow(TvekComponent* Obj, bool PrintIfDetailEmpty);
    // Runs the data bands directly under a page or band.
    void ShowBandTree(TvekComponent* Obj);

    // --- keeping and headers ---
    void StartKeep(TvekBand* Band, int Position = 0);
    // A keep from an earlier store position, with the outline and anchor positions of that moment, so
    // that outline items and anchors added since then move with the output.
    void StartKeepAt(TvekBand* Band, int Position, TvekXMLItem* OutlinePosition, int AnchorPosition);
    void EndKeep(TvekBand* Band);
    void AddToHeaderList(TvekBand* Band);
    void RemoveFromHeaderList(TvekBand* Band);

    // --- band output ---
    void Stretch(TvekBand* Band);
    void UnStretch(TvekBand* Band);
    void PrepareShiftTree(TvekBand* Band);

    TvekAggregateList* Aggregates() const { return FAggregates.get(); }
    TvekHeaderList* HeaderList() const { return FHeaderList.get(); }
    bool DoublePass() const;
    bool Keeping() const { return FKeeping; }
    TvekReportPage* Page() const { return FPage; }
    bool TitlePrinted() const { return FTitlePrinted; }

private:
    friend class TvekEngineSplitter;

    // --- run and pages (vekEngine.cpp) ---
    bool Initialize();
    void Finalize();
    bool RunDialogs();
    void RunReportPages();
    void RunPage(TvekReportPage* APage);
    void ShowPage();
    void InitPage();
    static void CheckMargins(const TvekReportPage* APage);
    void AddPage();
    void AddPageOutline();
    void AddBandOutline(TvekBand* Band);
    void OutlineUp(TvekBand* Band);
    void NotifyObjects(TvekBand* Band);
    // The page footer and the overlay on top, inside EndPage.
    void ShowPageBand(TvekBand* Band);
    // Gives the last prepared page a custom paper size (report units).
    void ResizeLastPage(double AWidth, double AHeight);
    void ProcessEvents();
    Variant Calc(const QString& Expression);
    bool Terminated() const;

    // --- band tree (vekEngineBands.cpp) ---
    void InitGroups(TvekDataBand* Band, TvekBand* Group, int Index, bool ResetLineN);
    void CheckGroups(TvekDataBand* Band, TvekBand* Group, int ColumnKeepPos, double SaveCurY);
    void ShowGroupFooters(TvekBand* Group, int Index, TvekDataBand* Band);
    void CheckDrill(TvekDataBand* Band, TvekBand* Group);
    void CheckBandColumns(TvekDataBand* Band, int ColumnKeepPos, double SaveCurY);
    void ResetSuppressValues(TvekBand* Band);

    // --- band output (vekEngineOutput.cpp) ---
    void DoShow(TvekBand* Band);
    void ShiftObjects(TvekBand* Band);
    void DrawSplit(TvekBand* Band);
    void CheckSuppress(TvekBand* Band);
    void DoSubReports(TvekBand* Band);
    void CheckSubReports(TvekBand* Band);

    // --- vertical bands (vekEngineVertical.cpp) ---
    // Moves the objects of a horizontal band that lie within a vertical band into it, as its cells.
    void MakeCells(TvekBand* HBand);
    // Lays the vertical bands crossing a horizontal band out into it.
    void ShowVBands(TvekBand* HBand);
    // Runs vertical data bands, their headers, footers and groups, from left to right.
    void ShowVBandTree(const std::vector<TvekBand*>& Bands);
    // Adds a vertical band's cells to the horizontal band being printed.
    void AddVBand(TvekBand* VBand);
    // Hands a horizontal band with vertical cells to the store slice by slice.
    void RenderVBand(TvekBand* HBand);
    // Whether the band is the horizontal band whose cells are being laid out and printed now.
    bool IsVMasterPrint(const TvekBand* Band) const;
    // The text objects whose data the first of two passes need not read: nothing sizes a band by them
    // or reads them while their band prints.
    void FindUnreadData();
    void FindUnreadObjects();
    bool DataUnread(const TvekBand* Band, const TvekComponent* Obj) const;
    // Runs Stretch, Body and UnStretch; UnStretch also when Body raises.
    void StretchedPrint(TvekBand* Band, const std::function<void()>& Body);

    // --- breaks (vekEngineKeep.cpp) ---
    void AddColumn();
    void EndColumn();
    // Takes the kept output off the page; returns whether it did.
    bool CutKeptOutput();
    // Puts it back at (X, CurY), moving outline items and anchors along, PageShift pages on.
    void PasteKeptOutput(double X, int PageShift);

    std::unique_ptr<TvekAggregateHost> FAggregateHost;
    std::unique_ptr<TvekAggregateList> FAggregates;
    std::unique_ptr<TvekHeaderList> FHeaderList;
    std::unique_ptr<TvekHeaderList> FVHeaderList;
    std::unique_ptr<TvekFastCanvasLayer> FFastCanvas;
    std::unordered_set<const TvekComponent*> FUnreadData;

    bool FCallFromAddPage = false;
    bool FCallFromEndPage = false;
    bool FCallFromPHeader = false;
    TvekBand* FCurBand = nullptr;
    TvekBand* FLastBandOnPage = nullptr;
    bool FDontShowHeaders = false;
    bool FFirstReportPage = false;
    double FFirstColumnY = 0;
    bool FIsFirstBand = false;
    bool FIsFirstPage = false;
    bool FIsLastPage = false;
    bool FTitlePrinted = false;
    // Open data bands with the running number of their current record, outermost first.
    std::vector<std::pair<QString, int>> FHBandNamesTree;
    TvekBand* FKeepBand = nullptr;
    bool FKeepFooter = false;
    bool FKeeping = false;
    bool FKeepHeader = false;
    double FKeepCurY = 0;
    TvekXMLItem* FKeepOutline = nullptr;
    int FKeepPosition = 0;
    int FKeepAnchor = 0;
    double FPrevFooterHeight = 0;
    TvekNullBand* FOutputTo = nullptr;
    TvekReportPage* FPage = nullptr;
    double FPageCurX = 0;
    TvekBand* FStartNewPageBand = nullptr;
    // The horizontal band being filled with cells, and the object index at which each of its
    // side-by-side pages begins (the last entry is the end).
    TvekBand* FVMasterBand = nullptr;
    std::vector<int> FVPageList;
    // Subreport pages being printed, outermost first.
    std::vector<TvekReportPage*> FRunningSubPages;
    // Outline levels entered per band and not yet left.
    std::map<TvekBand*, int> FOutlineLevels;
    // Size of the last prepared page of an endless page instance, applied once the instance ends.
    bool FEndlessResize = false;
    double FEndlessWidth = 0;
    double FEndlessHeight = 0;
};

} // namespace vekora
