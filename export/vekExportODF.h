#pragma once
// The OpenDocument exports: all pages stacked into one export grid and written as an OpenDocument
// package (a spreadsheet or a text document). Each grid row becomes a table row and each object a
// table cell holding paragraphs, a number or a picture; each page becomes a table of its own, or all
// pages one table. The package's parts are written into a staging folder, packed with the ZIP writer
// (mimetype first and stored) and the folder is removed.

#include "core/platform/Graphics.h"
#include "core/report/vekServices.h"
#include "core/xml/vekDeflate.h"
#include "core/xml/vekXML.h"
#include "export/vekExportFile.h"
#include "export/vekExportMatrix.h"
#include "export/vekImageConverter.h"
#include "rtl/TypInfo.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace vekora {

class TvekODFExport : public TvekCustomExportFilter {
    VEK_CLASS(TvekODFExport, TvekCustomExportFilter)
public:
    explicit TvekODFExport(TComponent* AOwner);
    ~TvekODFExport() override;
    static void DeclareProperties(TPropertyBuilder& P);

    TModalResult ShowModal() override;
    bool Start() override;
    void StartPage(TvekComponent* Page, int Index) override;
    void ExportObject(TvekComponent* Obj) override;
    void FinishPage(TvekComponent* Page, int Index) override;
    void Finish() override;

    // "spreadsheet", "text", or empty for the base class.
    const QString& ExportType() const { return FExportType; }
    // The first page reduced to a fifth, as the package's thumbnail shows it; empty before StartPage.
    const QImage& Thumbnail() const;

    TvekPictureType PictureType = gpPNG;
    // Kept for the option's sake: the styles are always written.
    bool ExportStyles = true;
    bool ExportPageBreaks = true;
    bool OpenAfterExport = false;
    bool Wysiwyg = true;
    bool Background = true;
    QString Creator = QStringLiteral("Vekora");
    bool EmptyLines = true;
    bool SingleSheet = false;
    QString Language = QStringLiteral("en");
    // The package's creation date, the filter's own: the dialog sets it on OK and a program may set it,
    // while the export driver stamps only the base's time. 0 writes the time of the export.
    TDateTime CreationTime = 0;

protected:
    TvekODFExport(TComponent* AOwner, const QString& ExportType);

private:
    struct TSpanStyle;
    bool IsText() const { return FExportType == u"text"; }
    void ExportPage(TStream* Out);
    void CreateStyles(const QString& FileName);
    // FileName holds the content deflated, as its package entry does; the result is its CRC-32 and
    // its size before deflating.
    std::pair<quint32, qint64> CreateContent(const QString& FileName);
    void ExportBody(TvekXMLItem* Parent);
    void ExportRows(TvekXMLItem* Parent, int First, int Last, int Page);
    void CreateRow(TvekXMLItem* Row, int y, bool PageBreak);
    QString CreateRowStyle(int y, bool PageBreak);
    void CreateDataCell(TvekXMLItem* Cell, TvekIEMObject* Obj, int dx, int dy);
    // The address a cell's link points to inside or outside the document; empty without one.
    QString LinkTarget(const TvekIEMObject* Obj) const;
    void CreateAdjacentCell(TvekXMLItem* Cell, int Count);
    void AddPic(TvekXMLItem* Element, TvekIEMObject* Obj);
    void SplitOnTags(TvekXMLItem* Paragraph, TvekIEMObject* Obj, const QString& Line);
    QString AddStyle(TAlphaColor Color, TFontStyles Style, TSubStyle Sub = ssNormal);
    bool IsRowEmpty(int y) const;
    QString ColumnWidth(int x) const;
    void Tick();
    bool IsTerminated() const;

    QString FExportType;
    std::unique_ptr<TvekIEMatrix> FMatrix;
    TvekExportOutput FOutput;
    bool FFirstPage = true;
    long double FPageLeft = 0, FPageTop = 0, FPageRight = 0, FPageBottom = 0;
    long double FPageWidth = 0, FPageHeight = 0;
    TPrinterOrientation FPageOrientation = poPortrait;
    std::unique_ptr<TBitmapCanvas> FThumb;
    long double FThumbScale = 0.2;
    QString FTempFolder;
    std::unique_ptr<TvekProgress> FProgress;
    // State of the content while it is built.
    TvekXMLItem* FStyleNode = nullptr;
    // The finished items of a paged grid's body (its tables, and the page breaks between them), written
    // out at once to a scratch file as one deflated run, in the form the package's content takes: the
    // content copies it as it stands in the place of the body's emptied items, whose Data is set.
    std::unique_ptr<TFileStream> FTables;
    std::unique_ptr<TvekRawDeflateStream> FTablesPacked;
    // The part of FTables given back to the disk once read.
    qint64 FTablesReleased = 0;
    void KeepTableAside(TvekXMLItem* Table);
    void CopyTablesAside(TStream* Dest);
    QStringList FRowStyleNames;
    // Bookmarks waiting for the next cell of a text document.
    QStringList FRowAnchors;
    std::vector<TSpanStyle> FStyles;
    int FPicCount = 0;
    QStringList FPicFiles;
};

// The spreadsheet: "Open Document Spreadsheet", files ".ods".
class TvekODSExport : public TvekODFExport {
    VEK_CLASS(TvekODSExport, TvekODFExport)
public:
    explicit TvekODSExport(TComponent* AOwner);
    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }
};

// The text document: "Open Document Text", files ".odt".
class TvekODTExport : public TvekODFExport {
    VEK_CLASS(TvekODTExport, TvekODFExport)
public:
    explicit TvekODTExport(TComponent* AOwner);
    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }
};

// Report text as element text: one final CR LF removed, "&", '"', "<" and ">" as entities, line feeds
// dropped (so lines are separated by single CRs).
QString vekOdfPrepareString(const QString& Text);
// Runs of spaces as the text:s elements a consumer keeps: a leading run, the blanks after the first of
// an inner run, and a final single blank; lines separated by CR are treated one by one.
QString vekOdfProcessSpaces(const QString& Text);
// The decimal places of a display format: the precision of "%2.2f" (2), the digit places after the
// point of "#,##0.00" (2); 0 without a point.
int vekOdfDecimalPlaces(const QString& Format);
// The value of a numeric cell's text: "-", the digits, and each decimal mark as "."; empty when the
// result is no number (no digit, two decimal marks, a sign that is not in front). DecimalMarks are the
// characters that count as the decimal mark.
QString vekOdfNumberValue(const QString& Text, const QString& DecimalMarks);
// Whether a display format shows thousands separators: "%2.2n", or a comma before the point of a picture.
bool vekOdfGrouping(const QString& Format);

} // namespace vekora
