#pragma once
// The HTML export: the pages laid out on the export grid and written as HTML 4.01 tables, one CSS class
// per grid style, pictures as files in a companion folder, page anchors and page links; optionally one
// document per page, and a frameset page with a navigator bar above the report.
// Report text never reaches a document as markup: it is escaped for where it goes, texts that allow
// formatting tags have those tags translated into HTML of their own, and no link runs a script.

#include "core/platform/vekProgress.h"
#include "core/report/vekServices.h"
#include "export/vekExportMatrix.h"
#include "export/vekImageConverter.h"
#include "rtl/Bitmap.h"
#include "rtl/OutputFiles.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <memory>

namespace vekora {

// Supplies the navigator page in place of the built-in one.
using TvekHTMLExportGetNavTemplate =
    std::function<void(const QString& ReportName, bool Multipage, bool PicsInSameFolder,
                       const QString& Prefix, int TotalPages, QString& Template)>;
// Supplies the frameset page in place of the built-in one.
using TvekHTMLExportGetMainTemplate =
    std::function<void(const QString& Title, const QString& FrameFolder, bool Multipage, QString& Template)>;

class TvekHTMLExport : public TvekCustomExportFilter {
    VEK_CLASS(TvekHTMLExport, TvekCustomExportFilter)
public:
    explicit TvekHTMLExport(TComponent* AOwner);
    ~TvekHTMLExport() override;
    static void DeclareProperties(TPropertyBuilder& P);

    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }
    TModalResult ShowModal() override;
    bool Start() override;
    void StartPage(TvekComponent* Page, int Index) override;
    void ExportObject(TvekComponent* Obj) override;
    void FinishPage(TvekComponent* Page, int Index) override;
    void Finish() override;

    // Where companion files are written, how a document refers to them, and how the frameset page does.
    QString GetPicsFolder();
    QString GetPicsFolderRel() const;
    QString GetFrameFolder() const;

    bool OpenAfterExport = false;
    bool FixedWidth = true;
    bool ExportPictures = true;
    bool PicsInSameFolder = false;
    bool ExportStyles = true;
    bool Navigator = false;
    bool Multipage = false;
    bool MozillaFrames = false; // only stored
    bool AbsLinks = false;
    bool Background = false;
    bool Centered = false;
    bool EmptyLines = true;
    // The lines written at the top of every document, after its opening body tag, and at its end.
    TStrings* HTMLDocumentBegin() const { return FHTMLDocumentBegin.get(); }
    void SetHTMLDocumentBegin(TStrings* Value) { FHTMLDocumentBegin->Assign(Value); }
    TStrings* HTMLDocumentBody() const { return FHTMLDocumentBody.get(); }
    void SetHTMLDocumentBody(TStrings* Value) { FHTMLDocumentBody->Assign(Value); }
    TStrings* HTMLDocumentEnd() const { return FHTMLDocumentEnd.get(); }
    void SetHTMLDocumentEnd(TStrings* Value) { FHTMLDocumentEnd->Assign(Value); }
    QString URLTarget;
    bool Print = false;
    TvekPictureType PictureType = gpPNG;

    // Navigator options.
    bool Server = false;
    QString PrintLink;
    QString RefreshLink;
    QString ReportPath;
    bool UseTemplates = false;
    TvekHTMLExportGetNavTemplate OnGetNavTemplate;
    TvekHTMLExportGetMainTemplate OnGetMainTemplate;

private:
    // A slave export writes one document with its pictures beside it, and opens nothing.
    void ApplySlaveOptions();
    // Writes one complete document from the grid.
    QString PrintStyle() const;
    void ExportPage(TStream* Out, TvekProgress* Progress);
    // Writes a document of the export through Write: to the caller's stream when there is one and
    // ToStream is set, else to the file Name (staged with the others).
    void WriteDocument(const QString& Name, bool ToStream, const std::function<void(TStream*)>& Write);
    QString PageTableCell(int x, int y);
    QString CellLink(const TvekIEMObject* Obj) const;
    // The CSS offset ("left:..px; top:..px") from the content corner of the cell of Obj to the point
    // (Left, Top) of the grid, in the table's 3 % lower rows.
    static QString OwnPlace(const TvekIEMObject* Obj, long double Left, long double Top);
    // The inline style of a cell holding a text with tags in style S.
    QString TaggedCellStyle(const TvekIEMStyle* S);
    // Saves a companion picture and gives the reference to it.
    QString SavePicture(const TBitmap* Bitmap, const QString& Name);
    // Writes a companion or main file (staged: it replaces the old one at the end) and lists it.
    void WriteFile(const QString& FileName, const QByteArray& Bytes);
    // Where a file of the export is written now: its staged name while the export runs.
    QString Staged(const QString& FileName);
    void WriteNavigator();
    void WriteFrameset();
    QString ReportTitle() const;

    std::unique_ptr<TStringList> FHTMLDocumentBegin = std::make_unique<TStringList>();
    std::unique_ptr<TStringList> FHTMLDocumentBody = std::make_unique<TStringList>();
    std::unique_ptr<TStringList> FHTMLDocumentEnd = std::make_unique<TStringList>();
    std::unique_ptr<TvekIEMatrix> FMatrix;
    int FCurrentPage = 0;
    int FPicturesCount = 0;
    // The cell style of texts with tags, by font and gaps: measured once, not for every cell.
    QHash<QString, QString> FTaggedCellStyles;
    // The anchors of the row being written, until its first cell takes them.
    QStringList FRowAnchors;
    std::unique_ptr<TBitmap> FBackground;
    bool FHasBackground = false;
    // The document and its companion files (the picture folder as a whole) take the old ones' places
    // together at the end of an export that wrote all of them.
    std::unique_ptr<TSafeFileSet> FFileSet;
    // The file the document is written to, its links followed: its pictures and pages go beside it.
    QString FTarget;
    const QString& Target() const { return FTarget.isEmpty() ? FileName : FTarget; }
};

// --- escaping, shared with the tests ---------------------------------------------------------------------

// Text for HTML element content: markup characters as entity references, control characters other than
// tab, line feed and carriage return left out.
QString vekHTMLEscapeText(const QString& S);
// Escaped text with each line break (CR LF, LF or CR) as <br>: browsers fold a bare line feed into a blank.
QString vekHTMLLineBreaks(const QString& S);
// Text for a quoted attribute value: as element content, with both quote characters escaped too.
QString vekHTMLEscapeAttr(const QString& S);
// Text inside a double-quoted script string: backslash escapes for quotes and backslashes, and \uXXXX for
// control characters, markup characters and everything outside ASCII, so the string cannot end the script.
QString vekHTMLScriptString(const QString& S);
// The schemes whose links run code in the reader (script and data addresses), in any case.
bool vekHTMLScriptScheme(const QString& Scheme);
// A link address fit for an href attribute (not yet attribute-escaped), or an empty text when the
// address is not to be linked: every address but those of the script and data schemes passes.
// Tabs, line ends and other control characters are removed first, as browsers do; characters that a URL
// cannot hold as they stand are percent-encoded as UTF-8.
QString vekHTMLSafeURL(const QString& URL);
// Every ASCII letter and digit as it stands, every other character as the percent-encoded bytes of its
// UTF-8 form ("é" is "%C3%A9").
QString HTMLCodeStr(const QString& S);
// A text whose formatting tags (<b>, <i>, <u>, <strike>, <sub>, <sup>, <nowrap>, <font color=...> and the
// closing forms) become HTML elements and styles of this export; everything else of the text, unknown
// tags included, is escaped. The defaults are those of the object's font.
QString vekHTMLTaggedText(const QString& S, TAlphaColor DefColor, int DefSize, TFontStyles DefStyle);

} // namespace vekora
