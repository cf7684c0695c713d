#pragma once
// The Excel XML export: all pages stacked into one export grid and written as one Excel 2003 XML
// Spreadsheet workbook; grid styles become spreadsheet styles, text objects cells merged over the grid
// cells they span, numeric cells numbers, and pages row breaks or separate worksheets.

#include "core/report/vekServices.h"
#include "export/vekExportFile.h"
#include "export/vekExportMatrix.h"
#include "rtl/TypInfo.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <memory>

namespace vekora {

VEK_ENUM(TvekSplitToSheet, ssNotSplit, ssRPages, ssPrintOnPrev, ssRowsCount)

class TvekXMLExport : public TvekCustomExportFilter {
    VEK_CLASS(TvekXMLExport, TvekCustomExportFilter)
public:
    explicit TvekXMLExport(TComponent* AOwner);
    ~TvekXMLExport() override;
    static void DeclareProperties(TPropertyBuilder& P);

    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }
    TModalResult ShowModal() override;
    bool Start() override;
    void StartPage(TvekComponent* Page, int Index) override;
    void ExportObject(TvekComponent* Obj) override;
    void FinishPage(TvekComponent* Page, int Index) override;
    void Finish() override;

    int RowsCount() const { return FRowsCount; }
    // Above 0 also splits by row count; 0 or less splits nothing.
    void SetRowsCount(int Value);

    bool ExportStyles = true;
    bool ExportPageBreaks = true;
    bool OpenExcelAfterExport = false;
    bool Wysiwyg = true;
    bool Background = true;
    QString Creator = QStringLiteral("Vekora");
    bool EmptyLines = true;
    TvekSplitToSheet Split = ssNotSplit;

private:
    void ExportPage(TStream* Stream);

    std::unique_ptr<TvekIEMatrix> FMatrix;
    TvekExportOutput FOutput;
    bool FFirstPage = true;
    long double FPageLeft = 0, FPageTop = 0, FPageRight = 0, FPageBottom = 0;
    TPrinterOrientation FPageOrientation = poPortrait;
    int FRowsCount = 0;
};

// Text for an XML attribute or element: markup characters escaped, carriage returns dropped, line feeds
// and tabs as character references, other control characters left out (XML 1.0 allows none of them).
QString vekXMLExportEscape(const QString& S);
// The number format of a display format string such as "%2.2f" ("0.00"); empty for an empty string.
QString vekXMLExportConvertFormat(const QString& F);

} // namespace vekora
