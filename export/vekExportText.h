#pragma once
// The plain-text export: every page is laid into the export grid, its text objects are written onto a
// screen of character cells sized from the objects' own text density, frames may be drawn with "|" and
// "-", runs of empty columns are squeezed, and each screen row becomes one line of UTF-8 text.

#include "core/report/vekServices.h"
#include "export/vekExportFile.h"
#include "export/vekExportMatrix.h"
#include <QtCore/QString>
#include <memory>
#include <vector>

namespace vekora {

class TvekSimpleTextExport : public TvekTextGridExport {
    VEK_CLASS(TvekSimpleTextExport, TvekTextGridExport)
public:
    explicit TvekSimpleTextExport(TComponent* AOwner);
    ~TvekSimpleTextExport() override;
    static void DeclareProperties(TPropertyBuilder& P);

    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }
    TModalResult ShowModal() override;
    void StartPage(TvekComponent* Page, int Index) override;

    bool PageBreaks = true;
    bool Frames = false;
    bool EmptyLines = false;
    bool DeleteEmptyColumns = true;

private:
    void ExportPage(TStream* Stream) override;
    void ScreenMemo(const TvekIEMObject* Obj);
    void ScreenString(int x, int y, const std::u32string& S);
    void ScreenType(int x, int y, char32_t Ch);
    // Drops every empty column beyond the second of a run, in one pass over the screen.
    void DeleteEmptyScreenColumns();

    long double FpX = 65535;
    long double FpY = 65535;
    std::vector<char32_t> FScreen;
    int FScreenWidth = 0;
    int FScreenHeight = 0;
};

} // namespace vekora
