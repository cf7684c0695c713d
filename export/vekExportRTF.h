#pragma once
// The RTF export: all pages stacked into one export grid and written as one RTF document of table rows.
// Each grid row becomes a table row whose cells carry the objects' borders, fill, alignment, font and
// text, or a picture; pages are sections carrying their size and margins, and page headers and footers
// can go into the document's header and footer groups.

#include "core/report/vekServices.h"
#include "export/vekExportFile.h"
#include "export/vekExportMatrix.h"
#include "export/vekImageConverter.h"
#include "rtl/TypInfo.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <map>
#include <memory>
#include <vector>

namespace vekora {

VEK_ENUM(TvekHeaderFooterMode, hfText, hfPrint, hfNone)

class TvekRTFExport : public TvekCustomExportFilter {
    VEK_CLASS(TvekRTFExport, TvekCustomExportFilter)
public:
    explicit TvekRTFExport(TComponent* AOwner);
    ~TvekRTFExport() override;
    static void DeclareProperties(TPropertyBuilder& P);

    static QString GetDescription();
    QString FilterDescription() override { return GetDescription(); }
    TModalResult ShowModal() override;
    bool Start() override;
    void StartPage(TvekComponent* Page, int Index) override;
    void ExportObject(TvekComponent* Obj) override;
    void FinishPage(TvekComponent* Page, int Index) override;
    void Finish() override;

    // Text helpers; RTF is 8-bit text, so everything above 127 becomes a Unicode control word.
    // Removes one trailing CR LF from a text of two or more characters.
    static QString TruncReturns(const QString& S);
    // Escapes \, { and }; a CR LF inside the text (not at its very end) becomes a line break.
    static QString StrToRTFSlash(const QString& S);
    // Every character above 127 as \u<code>\'3f (the question mark for readers without Unicode).
    static QString StrToRTFUnicode(const QString& S);
    static QString StrToRTFUnicodeEx(const QString& S) { return StrToRTFUnicode(StrToRTFSlash(S)); }
    // A colour table entry; no colour (0) is white.
    static QString GetRTFColor(TAlphaColor Color);
    static QString GetRTFFontStyle(TFontStyles Styles);
    static QString GetRTFHAlignment(TvekHAlign A);
    static QString GetRTFVAlignment(TvekVAlign A);

    TvekPictureType PictureType = gpPNG;
    bool ExportPageBreaks = true;
    bool ExportPictures = true;
    bool OpenAfterExport = false;
    bool Wysiwyg = true;
    QString Creator = QStringLiteral("Vekora");
    TvekHeaderFooterMode HeaderFooterMode = hfText;
    bool AutoSize = false;

private:
    class TDocument;
    // The 1-based number of a colour table entry; a new entry is appended.
    int GetRTFFontColor(const QString& Entry);
    // The 0-based number of a font; a new name is appended with its character set.
    int GetRTFFontName(const QString& Name, int Charset);
    QString GetRTFBorders(const TvekIEMStyle* Style);
    void PrepareExport();
    QString SetPageProp(int Page) const;
    // Bookmarks: bookmark groups that start the cell's text.
    QString TextCell(const TvekIEMObject* Obj, long double f, const QString& Bookmarks = QString());
    // f: twips per pixel down.
    void SaveGraphic(const TBitmap* Picture, QByteArray& To, long double Width, long double Height,
                     long double f);
    QByteArray PictureHex(const TBitmap* Picture) const;
    QByteArray BlipWord() const;
    // A picture floating behind the text, placed in twips from the left margin and its paragraph's top.
    QByteArray FloatingPicture(const TBitmap* Picture, qint64 X, qint64 Y, qint64 Width, qint64 Height,
                               int Number) const;
    // The body with the paragraphs of floating pictures, each before its row (by row number), given
    // where each written row starts and its height.
    QByteArray WithFloatingPictures(const QByteArray& Body, const std::map<int, QByteArray>& Floating,
                                    const std::vector<std::pair<qsizetype, qint64>>& Written) const;
    void ExportPage(TStream* Stream);

    std::unique_ptr<TvekIEMatrix> FMatrix;
    TvekExportOutput FOutput;
    QStringList FFonts;
    std::vector<int> FCharsets;
    QStringList FColors;
    int FCurrentPage = 0;
};

} // namespace vekora
