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

class TvekFormat;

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
    int FPaperIndex = 0; // the paper number the workbook states; 0 for none
    int FRowsCount = 0;
};

// Text for an XML attribute or element: markup characters escaped, carriage returns dropped, line feeds
// and tabs as character references, other control characters left out (XML 1.0 allows none of them).
QString vekXMLExportEscape(const QString& S);
// The number format of a numeric display format string: "%2.2f" gives "0.00", "%2.2n" "#,##0.00", a
// picture such as "#,##0.0" itself; empty for an empty string or one without a number format.
QString vekXMLExportConvertFormat(const QString& F);
// The spreadsheet number format of a display format: numbers with their decimals and grouping, dates
// and times with their fields ("dd.mm.yyyy hh:mm"); empty when the format gives none.
QString vekXMLExportNumberFormat(const TvekFormat& F);
// A cell's text as the number the workbook stores ("1234.50" for "1,234.50"), when the format is numeric
// and the text a number; empty otherwise.
QString vekXMLExportNumberValue(const TvekFormat& F, const QString& Text);
// A cell's text as the date and time the workbook stores ("2026-12-24T10:30:00.000"), when the format is
// a date-time format that prints exactly this text for it; empty otherwise.
QString vekXMLExportDateValue(const TvekFormat& F, const QString& Text);

} // namespace vekora
