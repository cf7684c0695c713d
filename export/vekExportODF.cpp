#include "export/vekExportODF.h"

#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/objects/vekViews.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekProgress.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/text/vekHTMLTags.h"
#include "core/xml/vekDeflate.h"
#include "core/xml/vekXML.h"
#include "export/vekExportDialogs.h"
#include "export/vekExportFile.h"
#include "export/vekExportHTML.h"
#include "export/vekZip.h"
#include "rtl/Bitmap.h"
#include "rtl/DateUtils.h"
#include "rtl/OutputFiles.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Version.h"
#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <algorithm>
#include <cmath>
#include <utility>

namespace vekora {

namespace {

const char kOfficeNs[] = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
const char kXLinkNs[] = "http://www.w3.org/1999/xlink";
const char kDcNs[] = "http://purl.org/dc/elements/1.1/";
const char kMetaNs[] = "urn:oasis:names:tc:opendocument:xmlns:meta:1.0";

// The namespaces of content.xml and styles.xml, in the order they are declared.
const char* const kNamespaces[][2] = {
    {"xmlns:office", kOfficeNs},
    {"xmlns:style", "urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
    {"xmlns:text", "urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
    {"xmlns:table", "urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
    {"xmlns:draw", "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"},
    {"xmlns:fo", "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"},
    {"xmlns:xlink", kXLinkNs},
    {"xmlns:dc", kDcNs},
    {"xmlns:meta", kMetaNs},
    {"xmlns:number", "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
    {"xmlns:svg", "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"},
    {"xmlns:chart", "urn:oasis:names:tc:opendocument:xmlns:chart:1.0"},
    {"xmlns:dr3d", "urn:oasis:names:tc:opendocument:xmlns:dr3d:1.0"},
    {"xmlns:math", "http://www.w3.org/1998/Math/MathML"},
    {"xmlns:form", "urn:oasis:names:tc:opendocument:xmlns:form:1.0"},
    {"xmlns:script", "urn:oasis:names:tc:opendocument:xmlns:script:1.0"},
    {"xmlns:dom", "http://www.w3.org/2001/xml-events"},
    {"xmlns:xforms", "http://www.w3.org/2002/xforms"},
    {"xmlns:xsd", "http://www.w3.org/2001/XMLSchema"},
    {"xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance"},
};

// Grid lengths in centimetres, at the page's 96 pixels to the inch: a reader draws the cells, borders and
// pictures as large as the page shows them.
QString GridCm(long double Pixels) {
    return vkFloat2Str(double(Pixels * 2.54L / 96), 3);
}

// The version of the format the package follows; readers treat a document without it as the old 1.0
// or 1.1 and may refuse what later versions added.
const char kOdfVersion[] = "1.2";

void MakeHeader(TvekXMLItem* Item) {
    for (const auto& Ns : kNamespaces) Item->SetProp(QLatin1String(Ns[0]), QLatin1String(Ns[1]));
    Item->SetProp(QStringLiteral("office:version"), QLatin1String(kOdfVersion));
}

TvekXMLItem* Add(TvekXMLItem* Parent, const char* Name,
                 std::initializer_list<std::pair<const char*, QString>> Props = {}) {
    TvekXMLItem* Item = Parent->Add(QLatin1String(Name));
    for (const auto& [Prop, Value] : Props) Item->SetProp(QLatin1String(Prop), Value);
    return Item;
}

// Leaves out the characters XML 1.0 does not allow (C0 controls other than tab, LF and CR; unpaired
// surrogates; U+FFFE and U+FFFF), so no report text can break the document.
QString XmlChars(const QString& Text) {
    QString Result;
    Result.reserve(Text.size());
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text.at(I);
        const ushort U = C.unicode();
        if (U < 32 && U != 9 && U != 10 && U != 13) continue;
        if (U == 0xFFFE || U == 0xFFFF) continue;
        if (C.isHighSurrogate()) {
            if (I + 1 < Text.size() && Text.at(I + 1).isLowSurrogate()) {
                Result += C;
                Result += Text.at(++I);
            }
            continue;
        }
        if (C.isLowSurrogate()) continue;
        Result += C;
    }
    return Result;
}

QString EscapeChar(QChar C) {
    switch (C.unicode()) {
    case '&': return QStringLiteral("&amp;");
    case '"': return QStringLiteral("&quot;");
    case '<': return QStringLiteral("&lt;");
    case '>': return QStringLiteral("&gt;");
    default: return QString(C);
    }
}

QString Escape(const QString& Text) {
    QString Result;
    for (QChar C : XmlChars(Text)) Result += EscapeChar(C);
    return Result;
}

QString Ts(int Count) {
    return Count == 1 ? QStringLiteral("<text:s/>") : QStringLiteral("<text:s text:c=\"%1\"/>").arg(Count);
}

QString SpacesOfLine(const QString& Line) {
    QString Result;
    const qsizetype N = Line.size();
    qsizetype I = 0;
    while (I < N) {
        if (Line.at(I) != u' ') {
            Result += Line.at(I++);
            continue;
        }
        qsizetype J = I;
        while (J < N && Line.at(J) == u' ') ++J;
        const int Run = int(J - I);
        if (I == 0)
            Result += Ts(Run);
        else if (Run >= 2)
            Result += u' ' + Ts(Run - 1);
        else if (J == N)
            Result += Ts(1);
        else
            Result += u' ';
        I = J;
    }
    return Result;
}

// Every character below 32 except the CR that separates lines.
QString ProcessControlSymbols(const QString& Text) {
    QString Result;
    Result.reserve(Text.size());
    for (QChar C : Text)
        if (C.unicode() >= 32 || C == u'\r') Result += C;
    return Result;
}

QString ProcessTabs(QString Text) {
    return Text.replace(u'\t', QStringLiteral("<text:tab/>"));
}

QString FrameName(TvekFrameStyle Style) {
    return Style == fsDouble ? QStringLiteral("double") : QStringLiteral("solid");
}

QString MediaType(const QString& Extension) {
    if (Extension == u"jpg") return QStringLiteral("image/jpeg");
    return QStringLiteral("image/") + Extension;
}

// Bookmarks as paragraph markup; the names hold letters, digits and "_" only.
QString Bookmarks(const QStringList& Names) {
    QString Result;
    for (const QString& Name : Names) Result += QStringLiteral("<text:bookmark text:name=\"%1\"/>").arg(Name);
    return Result;
}

// The text of a grid object: its lines, each ended by CR LF.
QString ObjectText(const TvekIEMObject* Obj) {
    return Obj->Memo()->GetTextStr();
}

// The text with HTML-like tags taken out.
QString WithoutTags(const QString& Text, const TvekIEMStyle* Style) {
    TvekHTMLTagsList Tags;
    Tags.SetDefaults(Style->Font->Color(), 0, Style->Font->Style());
    QString Plain = Text;
    Tags.ExpandHTMLTags(Plain);
    return Plain.trimmed().isEmpty() && !Text.trimmed().isEmpty() ? QString() : Plain;
}

QStringList SplitLines(const QString& Text) {
    QStringList Lines;
    QString Current;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text.at(I);
        if (C == u'\r' || C == u'\n') {
            Lines << Current;
            Current.clear();
            if (C == u'\r' && I + 1 < Text.size() && Text.at(I + 1) == u'\n') ++I;
        } else
            Current += C;
    }
    if (!Current.isEmpty()) Lines << Current;
    return Lines;
}

void SaveXML(TvekXMLDocument& Document, const QString& FileName) {
    TvekExportFileStream Out(FileName);
    Document.SaveToStream(&Out);
    Out.Commit();
}

// The staging folder goes, with everything in it, however the package ends (a killed export's is
// removed by the next one).
class TStagingFolder {
public:
    TStagingFolder() {
        QDir Dir;
        for (const char* Sub : {"Pictures", "Thumbnails", "META-INF"})
            if (!Dir.mkdir(FFolder.Path() + QLatin1String(Sub)))
                throw EWriteError(QStringLiteral("Cannot create the folder \"%1\"")
                                      .arg(FFolder.Path() + QLatin1String(Sub)));
    }
    const QString& Path() const { return FFolder.Path(); }

private:
    TTemporaryFolder FFolder;
};

} // namespace

struct TvekODFExport::TSpanStyle {
    TAlphaColor Color = 0;
    TFontStyles Style;
    TSubStyle Sub = ssNormal;
    QString Name;
};

QString vekOdfPrepareString(const QString& Text) {
    QString S = Text;
    if (S.endsWith(QStringLiteral("\r\n"))) S.chop(2);
    QString Result;
    Result.reserve(S.size());
    for (QChar C : XmlChars(S))
        if (C != u'\n') Result += EscapeChar(C);
    return Result;
}

QString vekOdfProcessSpaces(const QString& Text) {
    const QStringList Lines = Text.split(u'\r');
    QStringList Result;
    for (const QString& Line : Lines) Result << SpacesOfLine(Line);
    return Result.join(u'\r');
}

int vekOdfDecimalPlaces(const QString& Format) {
    const qsizetype Dot = Format.indexOf(u'.');
    if (Dot < 0) return 0;
    int Places = 0;
    if (Format.contains(u'%')) {
        // "%2.2f": the precision is the number after the point.
        for (qsizetype I = Dot + 1; I < Format.size() && Format.at(I).isDigit() && Places < 100; ++I)
            Places = Places * 10 + Format.at(I).digitValue();
        return std::min(Places, 99);
    }
    // "#,##0.00": the digit places after the point.
    for (qsizetype I = Dot + 1; I < Format.size() && (Format.at(I) == u'0' || Format.at(I) == u'#'); ++I)
        ++Places;
    return Places;
}

bool vekOdfGrouping(const QString& Format) {
    // "%2.2n" shows thousands separators, as does a picture whose integer part holds a comma.
    if (Format.contains(u'%')) {
        for (qsizetype I = Format.indexOf(u'%') + 1; I < Format.size(); ++I)
            if (Format.at(I).isLetter()) return Format.at(I).toLower() == u'n';
        return false;
    }
    const qsizetype Dot = Format.indexOf(u'.');
    return Format.left(Dot < 0 ? Format.size() : Dot).contains(u',');
}

QString vekOdfNumberValue(const QString& Text, const QString& DecimalMarks) {
    QString Value, Exponent;
    bool Digit = false, Mark = false, Open = false, Close = false;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text.at(I);
        if (C >= u'0' && C <= u'9') {
            // Digits after the exponent or the closing parenthesis are no part of one number.
            if (Close || !Exponent.isEmpty()) return QString();
            Value += C;
            Digit = true;
        } else if (C == u'-') {
            if (!Value.isEmpty()) return QString();
            Value += C;
        } else if (DecimalMarks.contains(C)) {
            if (Mark) return QString();
            Mark = true;
            Value += u'.';
        } else if ((C == u'E' || C == u'e') && Digit && Exponent.isEmpty()) {
            // "1.23E+04": the exponent scales the number; its digits are not the mantissa's.
            qsizetype J = I + 1;
            QString Power;
            if (J < Text.size() && (Text.at(J) == u'+' || Text.at(J) == u'-')) Power += Text.at(J++);
            const qsizetype From = J;
            while (J < Text.size() && Text.at(J) >= u'0' && Text.at(J) <= u'9') Power += Text.at(J++);
            if (J > From) {
                Exponent = u'E' + Power;
                I = J - 1;
            }
        } else if (C == u'(' && !Digit) {
            Open = true;
        } else if (C == u')' && Digit) {
            Close = true;
        }
    }
    if (!Digit) return QString();
    // A format's negative section may show "(12.50)": the number is below zero.
    if (Open && Close && !Value.startsWith(u'-')) Value.prepend(u'-');
    return Value + Exponent;
}

// ------------------------------------------------------------------------------------------- filter

TvekODFExport::TvekODFExport(TComponent* AOwner) : TvekODFExport(AOwner, QString()) {}

TvekODFExport::TvekODFExport(TComponent* AOwner, const QString& ExportType)
    : TvekCustomExportFilter(AOwner), FExportType(ExportType) {
    ShowDialog = true;
}

TvekODFExport::~TvekODFExport() = default;

void TvekODFExport::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekODFExport;
    P.Prop("PictureType", &C::PictureType, &C::PictureType).Default(gpPNG);
    P.Prop("ExportStyles", &C::ExportStyles, &C::ExportStyles).Default(true);
    P.Prop("ExportPageBreaks", &C::ExportPageBreaks, &C::ExportPageBreaks).Default(true);
    P.Prop("OpenAfterExport", &C::OpenAfterExport, &C::OpenAfterExport).Default(false);
    P.Prop("Wysiwyg", &C::Wysiwyg, &C::Wysiwyg).Default(true);
    P.Prop("Background", &C::Background, &C::Background).Default(true);
    P.Prop("Creator", &C::Creator, &C::Creator);
    P.Prop("EmptyLines", &C::EmptyLines, &C::EmptyLines).Default(true);
    P.Prop("SingleSheet", &C::SingleSheet, &C::SingleSheet).Default(false);
    P.Prop("Language", &C::Language, &C::Language);
    P.Prop("CreationTime", &C::CreationTime, &C::CreationTime).Type("TDateTime");
    P.Prop("SuppressPageHeadersFooters", &C::SuppressPageHeadersFooters, &C::SuppressPageHeadersFooters)
        .Default(false);
}

const QImage& TvekODFExport::Thumbnail() const {
    static const QImage None;
    return FThumb ? FThumb->Image() : None;
}

TModalResult TvekODFExport::ShowModal() {
    TvekExportDialogSpec Spec;
    Spec.Caption = ExportTitle.isEmpty() ? FilterDescription() : ExportTitle;
    Spec.FileFilter = FilterDesc;
    Spec.DefaultExt = DefaultExt;
    Spec.SettingsCaption = vekGet(8);
    Spec.Checks = {{vekGet(8950), &SingleSheet},
                   {vekGet(6), &ExportPageBreaks},
                   {vekGet(8102), &Wysiwyg},
                   {vekGet(8103), &Background}};
    Spec.OpenAfterExport = &OpenAfterExport;
    const TModalResult Result = vekRunExportDialog(this, Spec);
    if (Result == mrOk && Stream == nullptr) CreationTime = Now();
    return Result;
}

bool TvekODFExport::Start() {
    FThumb.reset();
    if (!FOutput.Open(this, DefaultExt)) return false;
    FFirstPage = true;
    FMatrix = std::make_unique<TvekIEMatrix>(
        UseFileCache, Report != nullptr ? Report->EngineOptions()->TempDir : QString());
    FMatrix->Report = Report;
    // A cell keeps text turned by a right angle only (turned characters in a text document, a turned
    // cell in a spreadsheet); other angles become pictures, which wrap the text as the page does (a
    // spreadsheet lays out text turned upside down on one line, or one letter to a line).
    FMatrix->RotatedImage = true;
    FMatrix->RotatedRightAnglesAsText = true;
    FMatrix->ShowProgress = ShowProgress;
    FMatrix->Background = Background && EmptyLines;
    FMatrix->BackImage = false;
    FMatrix->Printable = ExportNotPrintable;
    FMatrix->RichText = PictureType != gpEMF;
    FMatrix->PlainRich = PictureType != gpEMF;
    FMatrix->EmptyLines = EmptyLines;
    FMatrix->Wrap = false;
    FMatrix->EMFPictures = true;
    FMatrix->Inaccuracy = Wysiwyg ? 0.5 : 5;
    FMatrix->DeleteHTMLTags = false;
    // With the report's file cache on, the grid and the finished tables of the content go to files.
    FMatrix->PagedFileCache = UseFileCache && Report != nullptr && Report->EngineOptions()->UseFileCache;
    return true;
}

void TvekODFExport::StartPage(TvekComponent* Page, int) {
    if (!FFirstPage) return;
    if (auto* P = dynamic_cast<TvekReportPage*>(Page)) {
        FPageLeft = P->LeftMargin();
        FPageTop = P->TopMargin();
        FPageRight = P->RightMargin();
        FPageBottom = P->BottomMargin();
        FPageOrientation = P->Orientation();
    }
    FPageWidth = Page->Width();
    FPageHeight = Page->Height();
    // A fifth of the page, and no more than 2000 pixels a side for pages of unusual size.
    FThumbScale = 0.2L;
    const long double Longest = std::max(FPageWidth, FPageHeight) * FThumbScale;
    if (Longest > 2000) FThumbScale *= 2000 / Longest;
    const int W = vekViewRound(FPageWidth * FThumbScale);
    const int H = vekViewRound(FPageHeight * FThumbScale);
    FThumb.reset();
    if (W < 1 || H < 1) return;
    FThumb = std::make_unique<TBitmapCanvas>(W, H);
    if (FThumb->BeginScene()) FThumb->Clear(TAlphaColor(0xFFFFFFFFu));
}

void TvekODFExport::ExportObject(TvekComponent* Obj) {
    auto* View = dynamic_cast<TvekView*>(Obj);
    if (View == nullptr) return;
    if (View->Name() == QStringLiteral("_pagebackground")) {
        if (!Background) return;
        if (auto* Picture = dynamic_cast<TvekPictureView*>(View))
            if ((Picture->Picture()->Width() == 0 || Picture->Picture()->Height() == 0) && View->Color() == 0)
                return;
    }
    if (!(View->Printable() || ExportNotPrintable)) return;
    FMatrix->AddObject(View);
    // The thumbnail shows every object of the first page.
    if (FFirstPage && FThumb && FThumb->InScene()) View->Draw(FThumb.get(), FThumbScale, FThumbScale, 0, 0);
}

void TvekODFExport::FinishPage(TvekComponent* Page, int Index) {
    if (FFirstPage && FThumb && FThumb->InScene()) FThumb->EndScene();
    FFirstPage = false;
    auto* P = dynamic_cast<TvekReportPage*>(Page);
    if (P == nullptr) return;
    FMatrix->AddPageAnchors(P, Index);
    FMatrix->AddPage(P->Orientation(), P->FMirrorMargins, P->Width(), P->Height(), P->LeftMargin(),
                     P->TopMargin(), P->RightMargin(), P->BottomMargin(), Index);
}

void TvekODFExport::Finish() {
    if (FThumb && FThumb->InScene()) FThumb->EndScene();
    // An export that an error ended replaces nothing.
    if (Failed) {
        FOutput.Discard();
        FMatrix.reset();
        return;
    }
    try {
        if (ShowProgress) FProgress = std::make_unique<TvekProgress>();
        FMatrix->Prepare();
        ExportPage(FOutput.Stream());
        FOutput.Close(this);
    } catch (const Exception& E) {
        FOutput.Discard();
        FProgress.reset();
        FMatrix.reset();
        vekExportReportError(this, E.Message());
        return;
    }
    FProgress.reset();
    FMatrix.reset();
    if (OpenAfterExport && Stream == nullptr) ShellExecute(FileName);
}

void TvekODFExport::Tick() {
    if (FProgress) FProgress->Tick();
}

bool TvekODFExport::IsTerminated() const {
    return FProgress && FProgress->Terminated();
}

// ------------------------------------------------------------------------------------------ package

void TvekODFExport::ExportPage(TStream* Out) {
    if (FProgress)
        FProgress->Execute(FMatrix->Height() - 1, vekResources().Get(QStringLiteral("ProgressWait")), true,
                           true);
    const TStagingFolder Staging;
    FTempFolder = Staging.Path();
    FPicCount = 0;
    FPicFiles.clear();
    if (FThumb && !FThumb->Image().isNull()) {
        // The format names PNG for the thumbnail.
        const TBitmap Thumb(FThumb->Image());
        SaveGraphicAs(&Thumb, FTempFolder + QStringLiteral("Thumbnails/thumbnail.png"), gpPNG);
    }
    CreateStyles(FTempFolder + QStringLiteral("styles.xml"));
    const auto [ContentCrc, ContentSize] = CreateContent(FTempFolder + QStringLiteral("content.xml"));

    const QString MimeType = QStringLiteral("application/vnd.oasis.opendocument.") + FExportType;
    {
        TvekXMLDocument Manifest;
        Manifest.SetAutoIndent(true);
        TvekXMLItem* Root = Manifest.Root();
        Root->SetName(QStringLiteral("manifest:manifest"));
        Root->SetProp(QStringLiteral("xmlns:manifest"),
                      QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:manifest:1.0"));
        Root->SetProp(QStringLiteral("manifest:version"), QLatin1String(kOdfVersion));
        auto Entry = [&](const QString& Type, const QString& Path) {
            return Add(Root, "manifest:file-entry",
                       {{"manifest:media-type", Type}, {"manifest:full-path", Path}});
        };
        Entry(MimeType, QStringLiteral("/"))
            ->SetProp(QStringLiteral("manifest:version"), QLatin1String(kOdfVersion));
        Entry(QStringLiteral("text/xml"), QStringLiteral("content.xml"));
        Entry(QStringLiteral("text/xml"), QStringLiteral("styles.xml"));
        Entry(QStringLiteral("text/xml"), QStringLiteral("meta.xml"));
        for (const QString& Pic : FPicFiles)
            Entry(MediaType(Pic.mid(Pic.lastIndexOf(u'.') + 1)), QStringLiteral("Pictures/") + Pic);
        // A reader of version 1.2 refuses a package holding a file its manifest does not list.
        if (QFile::exists(FTempFolder + QStringLiteral("Thumbnails/thumbnail.png")))
            Entry(QStringLiteral("image/png"), QStringLiteral("Thumbnails/thumbnail.png"));
        SaveXML(Manifest, FTempFolder + QStringLiteral("META-INF/manifest.xml"));
    }
    WriteFileAtomically(FTempFolder + QStringLiteral("mimetype"), MimeType.toLatin1());
    {
        TvekXMLDocument Meta;
        Meta.SetAutoIndent(true);
        TvekXMLItem* Root = Meta.Root();
        Root->SetName(QStringLiteral("office:document-meta"));
        Root->SetProp(QStringLiteral("xmlns:office"), QLatin1String(kOfficeNs));
        Root->SetProp(QStringLiteral("xmlns:xlink"), QLatin1String(kXLinkNs));
        Root->SetProp(QStringLiteral("xmlns:dc"), QLatin1String(kDcNs));
        Root->SetProp(QStringLiteral("xmlns:meta"), QLatin1String(kMetaNs));
        Root->SetProp(QStringLiteral("office:version"), QLatin1String(kOdfVersion));
        TvekXMLItem* Office = Add(Root, "office:meta");
        Add(Office, "meta:generator")
            ->SetValue(QStringLiteral("vekora.example.org/Vekora/build:") + vekVersion());
        Add(Office, "meta:initial-creator")->SetValue(Escape(Creator));
        // Without a time of its own, the time of this export: 0 would date the package 1899-12-30.
        const TDateTime Created = CreationTime != 0 ? CreationTime : Now();
        Add(Office, "meta:creation-date")
            ->SetValue(FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss"), Created));
        SaveXML(Meta, FTempFolder + QStringLiteral("meta.xml"));
    }

    TvekZipArchive Zip;
    Zip.RootFolder = FTempFolder;
    Zip.SetPrepacked(FTempFolder + QStringLiteral("content.xml"), ContentCrc, ContentSize);
    Zip.AddFile(FTempFolder + QStringLiteral("mimetype"));
    Zip.AddDir(FTempFolder);
    for (const char* Sub : {"META-INF/", "Pictures/", "Thumbnails/"})
        Zip.AddDir(FTempFolder + QLatin1String(Sub));
    if (FProgress) {
        FProgress->Execute(Zip.GetCount(), vekResources().Get(QStringLiteral("ProgressWait")), true, true);
        Zip.OnProgress = [this](TObject*) { Tick(); };
    }
    Zip.SaveToStream(Out);
}

void TvekODFExport::CreateStyles(const QString& FileName) {
    TvekXMLDocument Document;
    Document.SetAutoIndent(true);
    TvekXMLItem* Root = Document.Root();
    Root->SetName(QStringLiteral("office:document-styles"));
    MakeHeader(Root);
    const QString Lower = Language.toLower(), Upper = Language.toUpper();
    TvekXMLItem* Default =
        Add(Add(Root, "office:styles"), "style:default-style", {{"style:family", "paragraph"}});
    Add(Default, "style:paragraph-properties",
        {{"style:text-autospace", "ideograph-alpha"},
         {"style:punctuation-wrap", "hanging"},
         {"style:line-break", "strict"},
         {"style:writing-mode", "page"}});
    Add(Default, "style:text-properties",
        {{"fo:color", "#000000"},
         {"style:font-name", "Times New Roman"},
         {"fo:font-size", "12pt"},
         {"fo:language", Lower},
         {"fo:country", Upper},
         {"style:font-name-asian", "Arial Unicode MS"},
         {"style:font-size-asian", "12pt"},
         {"style:language-asian", Lower},
         {"style:country-asian", Upper},
         {"style:font-name-complex", "Tahoma1"},
         {"style:font-size-complex", "12pt"},
         {"style:language-complex", Lower},
         {"style:country-complex", Upper}});
    TvekXMLItem* Layout =
        Add(Add(Root, "office:automatic-styles"), "style:page-layout", {{"style:name", "pm1"}});
    // A sheet whose cells start at the page's corner (its background fills the page) holds the
    // margins in its first and last rows and columns: printed within the margins again, its last
    // rows would spill onto a page of their own.
    const bool Whole = !IsText() && FMatrix && FMatrix->GetObjectsCount() > 0 && FMatrix->MinLeft() < 1 &&
                       FMatrix->MinTop() < 1;
    auto Margin = [Whole](long double Millimetres) {
        return vkFloat2Str(Whole ? 0.0 : double(Millimetres / 10), 3) + QStringLiteral("cm");
    };
    // A spreadsheet program moves every column that passes the printable width onto a sheet of its own,
    // and rounds each width to its own units first: a grid exactly as wide as the printable area would
    // lose its last column to a second sheet. The right margin gives the sheet half a millimetre more.
    constexpr long double kSheetSlack = 0.5;
    const long double Right =
        !IsText() && FPageRight >= 2 * kSheetSlack ? FPageRight - kSheetSlack : FPageRight;
    Add(Layout, "style:page-layout-properties",
        {{"fo:page-width", vkFloat2Str(double(FPageWidth / 37.8L), 1) + QStringLiteral("cm")},
         {"fo:page-height", vkFloat2Str(double(FPageHeight / 37.8L), 1) + QStringLiteral("cm")},
         {"fo:margin-top", Margin(FPageTop)},
         // A text document ends with a paragraph after its last table, which a page filled down to its
         // bottom margin would push onto a page of its own: the margin below the report's last row is
         // left to it.
         {"fo:margin-bottom", IsText() ? QStringLiteral("0.000cm") : Margin(FPageBottom)},
         {"fo:margin-left", Margin(FPageLeft)},
         {"fo:margin-right", Margin(Right)}});
    Add(Add(Root, "office:master-styles"), "style:master-page",
        {{"style:name", "PageDef"}, {"style:page-layout-name", "pm1"}});
    SaveXML(Document, FileName);
}

// ------------------------------------------------------------------------------------------ content

QString TvekODFExport::ColumnWidth(int x) const {
    // From the rounded edges, so the widths add up to the grid's width rather than drift past it.
    auto Edge = [this](int At) { return std::round(double(FMatrix->GetXPosById(At)) * 2.54 / 96 * 1000); };
    return vkFloat2Str((Edge(x + 1) - Edge(x)) / 1000, 3);
}

std::pair<quint32, qint64> TvekODFExport::CreateContent(const QString& FileName) {
    TvekIEMatrix& M = *FMatrix;
    TvekXMLDocument Document;
    TvekXMLItem* Root = Document.Root();
    Root->SetName(QStringLiteral("office:document-content"));
    MakeHeader(Root);
    Add(Root, "office:scripts");

    // Font names once each, ordered and compared without regard to case; the first style's spelling.
    QMap<QString, QString> Fonts;
    for (int I = 0; I < M.GetStylesCount(); ++I) {
        const QString Name = XmlChars(M.GetStyleById(I)->Font->Name());
        if (!Fonts.contains(Name.toLower())) Fonts.insert(Name.toLower(), Name);
    }
    TvekXMLItem* Decls = Add(Root, "office:font-face-decls");
    for (const QString& Name : Fonts)
        Add(Decls, "style:font-face",
            {{"style:name", Name},
             {"svg:font-family", u'\'' + Name + u'\''},
             {"style:font-pitch", "variable"}});

    FStyleNode = Add(Root, "office:automatic-styles");
    TvekXMLItem* Break = Add(
        FStyleNode, "style:style",
        {{"style:name", "pagebreak"}, {"style:family", "paragraph"}, {"style:parent-style-name", "Default"}});
    Add(Break, "style:paragraph-properties", {{"fo:break-after", "page"}});

    QStringList Widths;
    for (int I = 0; I + 1 < M.Width(); ++I)
        if (!Widths.contains(ColumnWidth(I))) Widths << ColumnWidth(I);
    Widths.sort();
    for (const QString& W : Widths) {
        TvekXMLItem* Column =
            Add(FStyleNode, "style:style",
                {{"style:name", QStringLiteral("co") + W}, {"style:family", "table-column"}});
        Add(Column, "style:table-column-properties",
            {{"fo:break-before", "auto"}, {"style:column-width", W + QStringLiteral("cm")}});
    }
    FRowStyleNames.clear();
    FRowAnchors.clear();
    FStyles.clear();
    TvekXMLItem* Table =
        Add(FStyleNode, "style:style",
            {{"style:name", "ta1"}, {"style:family", "table"}, {"style:master-page-name", "PageDef"}});
    Add(Table, "style:table-properties", {{"table:display", "true"}, {"style:writing-mode", "lr-tb"}});
    Add(FStyleNode, "style:style",
        {{"style:name", "ceb"}, {"style:family", "table-cell"}, {"style:display", "false"}});

    for (int I = 0; I < M.GetStylesCount(); ++I) {
        const TvekFormat* F = M.GetStyleById(I)->DisplayFormat();
        if (F->Kind != fkNumeric) continue;
        TvekXMLItem* Number =
            Add(FStyleNode, "number:number-style", {{"style:name", QStringLiteral("N%1").arg(I)}});
        TvekXMLItem* Digits =
            Add(Number, "number:number",
                {{"number:decimal-places", QString::number(vekOdfDecimalPlaces(F->FormatStr))},
                 {"number:min-integer-digits", "1"}});
        if (vekOdfGrouping(F->FormatStr))
            Digits->SetProp(QStringLiteral("number:grouping"), QStringLiteral("true"));
    }

    auto TextProperties = [](TvekXMLItem* Props, const TvekIEMStyle* S) {
        const TvekFont& Font = *S->Font;
        Props->SetProp(QStringLiteral("style:font-name"), XmlChars(Font.Name()));
        Props->SetProp(QStringLiteral("fo:font-size"),
                       QString::number(std::nearbyint(double(Font.Size()))) + QStringLiteral("pt"));
        if (Font.Style().Contains(fsUnderline)) {
            Props->SetProp(QStringLiteral("style:text-underline-style"), QStringLiteral("solid"));
            Props->SetProp(QStringLiteral("style:text-underline-width"), QStringLiteral("auto"));
            Props->SetProp(QStringLiteral("style:text-underline-color"), QStringLiteral("font-color"));
        }
        if (Font.Style().Contains(fsStrikeout)) {
            Props->SetProp(QStringLiteral("style:text-line-through-style"), QStringLiteral("solid"));
            Props->SetProp(QStringLiteral("style:text-line-through-type"), QStringLiteral("single"));
        }
        if (Font.Style().Contains(fsItalic))
            Props->SetProp(QStringLiteral("fo:font-style"), QStringLiteral("italic"));
        if (Font.Style().Contains(fsBold))
            Props->SetProp(QStringLiteral("fo:font-weight"), QStringLiteral("bold"));
        Props->SetProp(QStringLiteral("fo:color"), HTMLRGBColor(Font.Color()));
    };
    auto ParagraphProperties = [](TvekXMLItem* Props, const TvekIEMStyle* S) {
        switch (S->HAlign) {
        case haLeft: Props->SetProp(QStringLiteral("fo:text-align"), QStringLiteral("start")); break;
        case haCenter: Props->SetProp(QStringLiteral("fo:text-align"), QStringLiteral("center")); break;
        case haRight: Props->SetProp(QStringLiteral("fo:text-align"), QStringLiteral("end")); break;
        default: break;
        }
        if (S->GapX != 0) {
            Props->SetProp(QStringLiteral("fo:margin-left"), GridCm(S->GapX) + QStringLiteral("cm"));
            Props->SetProp(QStringLiteral("fo:margin-right"), GridCm(S->GapX) + QStringLiteral("cm"));
        }
    };
    const bool Text = IsText();
    for (int I = 0; I < M.GetStylesCount(); ++I) {
        const TvekIEMStyle* S = M.GetStyleById(I);
        TvekXMLItem* Cell = Add(FStyleNode, "style:style",
                                {{"style:name", QStringLiteral("ce%1").arg(I)},
                                 {"style:family", "table-cell"},
                                 {"style:parent-style-name", "Standard"}});
        if (S->DisplayFormat()->Kind == fkNumeric)
            Cell->SetProp(QStringLiteral("style:data-style-name"), QStringLiteral("N%1").arg(I));
        if (!Text) {
            TextProperties(Add(Cell, "style:text-properties"), S);
            ParagraphProperties(Add(Cell, "style:paragraph-properties"), S);
        }
        TvekXMLItem* Props = Add(Cell, "style:table-cell-properties");
        Props->SetProp(QStringLiteral("fo:background-color"),
                       S->Color == 0 ? QStringLiteral("transparent") : HTMLRGBColor(S->Color));
        Props->SetProp(QStringLiteral("style:repeat-content"), QStringLiteral("false"));
        if (S->Rotation > 0) {
            Props->SetProp(QStringLiteral("style:rotation-angle"), QString::number(S->Rotation));
            Props->SetProp(QStringLiteral("style:rotation-align"), QStringLiteral("none"));
        }
        Props->SetProp(QStringLiteral("style:vertical-align"),
                       S->VAlign == vaCenter   ? QStringLiteral("middle")
                       : S->VAlign == vaBottom ? QStringLiteral("bottom")
                                               : QStringLiteral("top"));
        const std::pair<TvekFrameType, const char*> Sides[] = {{ftLeft, "fo:border-left"},
                                                               {ftRight, "fo:border-right"},
                                                               {ftTop, "fo:border-top"},
                                                               {ftBottom, "fo:border-bottom"}};
        for (const auto& [Side, Name] : Sides)
            if (S->FrameTyp.Contains(Side))
                Props->SetProp(QLatin1String(Name), GridCm(S->FrameWidth) + QStringLiteral("cm ") +
                                                        FrameName(S->FrameStyle) + u' ' +
                                                        HTMLRGBColor(S->FrameColor));
        // Text turned upside down that wraps is laid out one letter to a line by spreadsheet programs.
        if (S->WordWrap && S->Rotation != 180)
            Props->SetProp(QStringLiteral("fo:wrap-option"), QStringLiteral("wrap"));
    }
    if (Text) {
        Add(FStyleNode, "style:style",
            {{"style:name", "pb"}, {"style:family", "paragraph"}, {"style:display", "false"}});
        for (int I = 0; I < M.GetStylesCount(); ++I) {
            const TvekIEMStyle* S = M.GetStyleById(I);
            TvekXMLItem* Paragraph = Add(FStyleNode, "style:style",
                                         {{"style:name", QStringLiteral("p%1").arg(I)},
                                          {"style:family", "paragraph"},
                                          {"style:parent-style-name", "Standard"}});
            TvekXMLItem* Props = Add(Paragraph, "style:text-properties");
            Props->SetProp(QStringLiteral("fo:letter-spacing"),
                           vkFloat2Str(double(S->CharSpacing / 96), 4) + QStringLiteral("in"));
            TextProperties(Props, S);
            // Table cells of a text document ignore the cell's rotation: the characters turn instead.
            if (S->Rotation == 90 || S->Rotation == 270) {
                Props->SetProp(QStringLiteral("style:text-rotation-angle"), QString::number(S->Rotation));
                Props->SetProp(QStringLiteral("style:text-rotation-scale"), QStringLiteral("fixed"));
            }
            ParagraphProperties(Add(Paragraph, "style:paragraph-properties"), S);
        }
    }
    TvekXMLItem* Graphic =
        Add(FStyleNode, "style:style", {{"style:name", "gr1"}, {"style:family", "graphic"}});
    TvekXMLItem* GraphicProps = Add(Graphic, "style:graphic-properties",
                                    {{"draw:stroke", "none"},
                                     {"draw:fill", "none"},
                                     {"draw:textarea-horizontal-align", "left"},
                                     {"draw:textarea-vertical-align", "top"},
                                     {"draw:color-mode", "standard"},
                                     {"draw:luminance", "0%"},
                                     {"draw:contrast", "0%"},
                                     {"draw:gamma", "100%"},
                                     {"draw:red", "0%"},
                                     {"draw:green", "0%"},
                                     {"draw:blue", "0%"},
                                     {"fo:clip", "rect(0cm 0cm 0cm 0cm)"},
                                     {"draw:image-opacity", "100%"},
                                     {"style:mirror", "none"}});
    if (Text) {
        // In a text document a picture stands where the grid puts it, behind the text and the cell
        // borders (the object draws its frame over its picture), and may reach out of its cell.
        const std::pair<const char*, const char*> Place[] = {
            {"style:wrap", "run-through"},        {"style:run-through", "background"},
            {"style:flow-with-text", "false"},    {"style:vertical-pos", "from-top"},
            {"style:vertical-rel", "paragraph"},  {"style:horizontal-pos", "from-left"},
            {"style:horizontal-rel", "paragraph"}};
        for (const auto& [Name, Value] : Place)
            GraphicProps->SetProp(QLatin1String(Name), QLatin1String(Value));
    }

    FTablesPacked.reset();
    FTables.reset();
    FTablesReleased = 0;
    ExportBody(Root);
    // The grid has given all it holds (and its file cache goes before the content is written).
    FMatrix.reset();
    // Deflated as it is written: the content of a long report is many times the package's size.
    std::pair<quint32, qint64> Result;
    {
        TvekExportFileStream Out(FileName);
        TvekRawDeflateStream Packed(&Out, zcDefault);
        TvekXMLWriter Writer(&Packed);
        TvekXMLRawItems Aside;
        bool Copied = false;
        if (FTablesPacked) {
            FTablesPacked->SyncFlush();
            Aside = [&](const TvekXMLItem* Item, QByteArray&) {
                if (Item->Data() == nullptr) return false;
                if (!Copied) {
                    // The run stands for all the body's items, in their order.
                    const TvekXMLItem* Body = Item->Parent();
                    for (int I = 0; I < Body->Count(); ++I)
                        if (Body->Items(I)->Data() == nullptr)
                            throw EWriteError(QStringLiteral("The export's tables are out of order"));
                    Writer.Flush();
                    Packed.Splice(FTablesPacked->Crc(), FTablesPacked->Written(),
                                  [this](TStream* Dest) { CopyTablesAside(Dest); });
                    Copied = true;
                }
                return true;
            };
            Writer.SetRawItems(&Aside);
        }
        Writer.WriteHeader();
        Writer.WriteRootItem(Root);
        Packed.Finish();
        Out.Commit();
        Result = {Packed.Crc(), Packed.Written()};
    }
    FTablesPacked.reset();
    FTables.reset();
    FStyles.clear();
    FStyleNode = nullptr;
    return Result;
}

void TvekODFExport::KeepTableAside(TvekXMLItem* Table) {
    if (!FTables) {
        FTables = vekOpenScratchFile();
        // Packed once, as the package holds it: no second packing, and about the package's size on disk.
        FTablesPacked = std::make_unique<TvekRawDeflateStream>(FTables.get(), zcDefault);
    }
    // The document is written without indentation: the item's bytes are the same wherever it stands.
    {
        TvekXMLWriter Writer(FTablesPacked.get());
        Writer.WriteRootItem(Table);
    }
    Table->Clear();
    Table->SetData(reinterpret_cast<void*>(quintptr(1)));
}

void TvekODFExport::CopyTablesAside(TStream* Dest) {
    constexpr qint64 Chunk = 256 * 1024;
    const qint64 Size = FTables->Seek(0, soEnd);
    QByteArray Buffer(qsizetype(std::min(Size, Chunk)), Qt::Uninitialized);
    FTables->Seek(0, soBeginning);
    for (qint64 At = 0; At < Size;) {
        const qint64 Part = std::min(Size - At, Chunk);
        FTables->ReadBuffer(Buffer.data(), Part);
        Dest->WriteBuffer(Buffer.constData(), Part);
        At += Part;
        // Read once, in order: the file shrinks as the content grows.
        vekReleaseScratch(FTables.get(), FTablesReleased, At, At == Size);
    }
}

void TvekODFExport::ExportBody(TvekXMLItem* Parent) {
    TvekIEMatrix& M = *FMatrix;
    TvekXMLItem* Body = Add(Add(Parent, "office:body"), IsText() ? "office:text" : "office:spreadsheet");
    if (IsText()) Body->SetProp(QStringLiteral("text:use-soft-page-breaks"), QStringLiteral("true"));
    int Page = 0, First = 0;
    bool Cancelled = false;
    if (!SingleSheet) {
        for (int y = 0; y < M.Height() - 1; ++y) {
            // Every page that ends above the row gets its table: a page without objects ends where the
            // page before it does, and its (empty) table follows that page's at once.
            while (Page < M.GetPagesCount() && M.GetYPosById(y) >= M.GetPageBreak(Page)) {
                ExportRows(Body, First, y - 1, Page);
                First = y;
                ++Page;
                // A spreadsheet holds no paragraphs between its tables: each table prints on pages of
                // its own there.
                if (ExportPageBreaks && IsText()) {
                    TvekXMLItem* Break = Add(Body, "text:p", {{"text:style-name", "pagebreak"}});
                    if (M.Paged()) KeepTableAside(Break);
                }
            }
            Tick();
            if (IsTerminated()) {
                Cancelled = true;
                break;
            }
        }
    }
    if (!Cancelled) ExportRows(Body, First, M.Height() - 2, SingleSheet ? 0 : Page);
    Tick();
}

bool TvekODFExport::IsRowEmpty(int y) const {
    for (int x = 0; x < FMatrix->Width(); ++x)
        if (FMatrix->GetCell(x, y) >= 0) return false;
    return true;
}

void TvekODFExport::ExportRows(TvekXMLItem* Parent, int First, int Last, int Page) {
    TvekIEMatrix& M = *FMatrix;
    while (Last >= First && IsRowEmpty(Last)) --Last;
    // Empty rows at the top of a page are left out; their anchors (the page's own) go to the first row.
    while (First <= Last && IsRowEmpty(First)) FRowAnchors << M.GetRowAnchors(First++);
    TvekXMLItem* Table = Add(
        Parent, "table:table",
        {{"table:name", vekGet(8322) + QStringLiteral(" %1").arg(Page + 1)}, {"table:style-name", "ta1"}});
    for (int x = 0; x + 1 < M.Width(); ++x)
        Add(Table, "table:table-column", {{"table:style-name", QStringLiteral("co") + ColumnWidth(x)}});
    for (int y = First; y <= Last; ++y) {
        const bool Break =
            ExportPageBreaks && Page < M.GetPagesCount() && M.GetYPosById(y) >= M.GetPageBreak(Page);
        CreateRow(Add(Table, "table:table-row"), y, Break);
        // One break for all the pages that end above the row: pages without objects end together with
        // the page before them.
        while (Break && Page < M.GetPagesCount() && M.GetYPosById(y) >= M.GetPageBreak(Page)) ++Page;
        // Rows are read once, in order: the grid's file cache shrinks as the tables grow.
        M.ReleaseRowsBefore(y);
    }
    // A long report's tables wait in a file until the document is written.
    if (M.Paged()) KeepTableAside(Table);
}

void TvekODFExport::CreateRow(TvekXMLItem* Row, int y, bool PageBreak) {
    TvekIEMatrix& M = *FMatrix;
    Row->SetProp(QStringLiteral("table:style-name"), CreateRowStyle(y, PageBreak));
    FRowAnchors << M.GetRowAnchors(y);
    int Covered = 0;
    auto Flush = [&] {
        if (Covered > 0) CreateAdjacentCell(Add(Row, "table:covered-table-cell"), Covered);
        Covered = 0;
    };
    for (int x = 0; x + 1 < M.Width(); ++x) {
        const int Id = M.GetCell(x, y);
        TvekIEMObject* Obj = Id >= 0 ? M.GetObjectById(Id) : nullptr;
        if (Obj == nullptr) {
            Flush();
            Add(Row, "table:table-cell");
        } else if (Obj->Counter != 0) {
            ++Covered;
        } else {
            Flush();
            Obj->Counter = 1;
            int px = 0, py = 0, dx = 0, dy = 0;
            M.GetObjectPos(Id, px, py, dx, dy);
            CreateDataCell(Add(Row, "table:table-cell"), Obj, dx, dy);
        }
        if (x == 0 && IsText() && !FRowAnchors.isEmpty() && Obj == nullptr) {
            // A row that starts with an empty cell keeps its bookmarks there.
            Add(Row->Items(Row->Count() - 1), "text:p")
                ->SetValue(Bookmarks(std::exchange(FRowAnchors, QStringList())));
        }
    }
    Flush();
}

QString TvekODFExport::CreateRowStyle(int y, bool PageBreak) {
    const QString Height = GridCm(FMatrix->GetYPosById(y + 1) - FMatrix->GetYPosById(y));
    const QString Name = QStringLiteral("ro") + Height + (PageBreak ? QStringLiteral("b") : QString());
    if (FRowStyleNames.contains(Name)) return Name;
    FRowStyleNames << Name;
    TvekXMLItem* Style =
        Add(FStyleNode, "style:style", {{"style:name", Name}, {"style:family", "table-row"}});
    Add(Style, "style:table-row-properties",
        {{"fo:break-before", PageBreak ? QStringLiteral("page") : QStringLiteral("auto")},
         {"style:row-height", Height + QStringLiteral("cm")}});
    return Name;
}

void TvekODFExport::CreateAdjacentCell(TvekXMLItem* Cell, int Count) {
    Cell->SetProp(QStringLiteral("table:style-name"), QStringLiteral("ceb"));
    if (Count > 1) Cell->SetProp(QStringLiteral("table:number-columns-repeated"), QString::number(Count));
}

void TvekODFExport::CreateDataCell(TvekXMLItem* Cell, TvekIEMObject* Obj, int dx, int dy) {
    const TvekIEMStyle* Style = FMatrix->GetStyleById(Obj->StyleIndex);
    Cell->SetProp(QStringLiteral("table:style-name"), QStringLiteral("ce%1").arg(Obj->StyleIndex));
    if (dx > 1 || dy > 1) {
        Cell->SetProp(QStringLiteral("table:number-columns-spanned"), QString::number(dx));
        Cell->SetProp(QStringLiteral("table:number-rows-spanned"), QString::number(dy));
    }
    const QString ParagraphStyle = QStringLiteral("p%1").arg(Obj->StyleIndex);
    auto Paragraph = [&](TvekXMLItem* In) {
        TvekXMLItem* P = Add(In, "text:p");
        if (IsText()) P->SetProp(QStringLiteral("text:style-name"), ParagraphStyle);
        return P;
    };
    // The row's anchors become bookmarks of the text document at the start of the row's first cell.
    const QStringList Anchors = IsText() ? std::exchange(FRowAnchors, QStringList()) : QStringList();
    const QString Marks = Bookmarks(Anchors);
    auto MarkChildren = [&](TvekXMLItem* P) {
        for (const QString& Name : Anchors) Add(P, "text:bookmark", {{"text:name", Name}});
    };
    if (!Obj->IsText) {
        if (Obj->Image() == nullptr || Obj->Image()->IsEmpty()) {
            if (!Anchors.isEmpty()) Paragraph(Cell)->SetValue(Marks);
            return;
        }
        TvekXMLItem* Holder = IsText() ? Add(Cell, "text:p") : Cell;
        if (IsText()) MarkChildren(Holder);
        AddPic(Holder, Obj);
        return;
    }
    // A link covers the cell's text: a web address, or in a text document an anchor's bookmark or
    // the top of a page.
    const QString Href = LinkTarget(Obj);
    auto Linked = [&](const QString& Markup) {
        if (Href.isEmpty()) return Markup;
        return QStringLiteral("<text:a xlink:type=\"simple\" xlink:href=\"%1\">").arg(Escape(Href)) + Markup +
               QStringLiteral("</text:a>");
    };
    const QString Raw = ObjectText(Obj);
    const bool Numeric = Style->DisplayFormat()->Kind == fkNumeric;
    // A numeric cell's tags are left out of its text: the number is what it shows.
    const bool Tagged = Obj->HTMLTags && !Numeric;
    const QString Source = Obj->HTMLTags && Numeric ? WithoutTags(Raw, Style) : Raw;
    const QString Prepared = vekOdfPrepareString(Source);
    const QString Text = ProcessControlSymbols(ProcessTabs(vekOdfProcessSpaces(Prepared)));
    if (Numeric) {
        // The format's own separator is the decimal mark where the text shows it (the system's is then
        // grouping) or where the system's is the format's grouping; otherwise the text was written with
        // the system's numbers ("12.50" typed into a text whose format says ",").
        const TvekFormat* Display = Style->DisplayFormat();
        const QString System(FormatSettings.DecimalSeparator);
        const QString& Own = Display->DecimalSeparator;
        const QString Decimals =
            Own.size() == 1 && (Prepared.contains(Own) || Display->ThousandSeparator == System) ? Own
                                                                                                : System;
        const QString Value = vekOdfNumberValue(Prepared, Decimals);
        // Text that is no number stays text.
        if (!Value.isEmpty()) {
            Cell->SetProp(QStringLiteral("office:value-type"), QStringLiteral("float"));
            Cell->SetProp(QStringLiteral("office:value"), Value);
            Paragraph(Cell)->SetValue(Marks + Linked(Text));
            return;
        }
    }
    Cell->SetProp(QStringLiteral("office:value-type"), QStringLiteral("string"));
    const QStringList Lines = SplitLines(Tagged ? Raw : Text);
    for (qsizetype I = 0; I < Lines.size(); ++I) {
        TvekXMLItem* P = Paragraph(Cell);
        if (Tagged) {
            if (I == 0) MarkChildren(P);
            if (!Href.isEmpty())
                P = Add(P, "text:a", {{"xlink:type", QStringLiteral("simple")}, {"xlink:href", Href}});
            SplitOnTags(P, Obj, Lines[I]);
        } else {
            P->SetValue((I == 0 ? Marks : QString()) + Linked(Lines[I]));
        }
    }
    if (Lines.isEmpty() && !Anchors.isEmpty()) Paragraph(Cell)->SetValue(Marks);
}

QString TvekODFExport::LinkTarget(const TvekIEMObject* Obj) const {
    const QString& URL = Obj->URL;
    if (URL.isEmpty()) return QString();
    if (!Obj->Anchor.isEmpty()) return IsText() ? u'#' + TvekIEMatrix::AnchorName(Obj->Anchor) : QString();
    if (URL.startsWith(u'@')) {
        bool Ok = false;
        const int Page = URL.mid(1).trimmed().toInt(&Ok);
        return IsText() && Ok && Page > 0 ? u'#' + TvekIEMatrix::PageAnchorName(Page) : QString();
    }
    return vekHTMLSafeURL(URL);
}

void TvekODFExport::SplitOnTags(TvekXMLItem* Paragraph, TvekIEMObject* Obj, const QString& Line) {
    if (Line.isEmpty()) return;
    const TvekIEMStyle* Style = FMatrix->GetStyleById(Obj->StyleIndex);
    TvekHTMLTagsList Tags;
    Tags.AllowTags = true;
    Tags.SetDefaults(Style->Font->Color(), 0, Style->Font->Style());
    QString Plain = Line;
    Tags.ExpandHTMLTags(Plain);
    if (Tags.Count() == 0) return;
    const TvekHTMLTags* Chars = Tags.Items(Tags.Count() - 1);
    QString Run;
    TAlphaColor RunColor = 0;
    TFontStyles RunStyle;
    TSubStyle RunSub = ssNormal;
    bool Open = false;
    auto Write = [&] {
        if (Open && !Run.isEmpty())
            Add(Paragraph, "text:span", {{"text:style-name", AddStyle(RunColor, RunStyle, RunSub)}})
                ->SetValue(Run);
        Run.clear();
    };
    for (int I = 0; I < Chars->Count(); ++I) {
        const TvekHTMLTag* Tag = Chars->Items(I);
        // A line of tags only leaves a blank that stands at no character of the line.
        if (Tag->Position < 1 || Tag->Position > Line.size()) continue;
        if (!Open || Tag->Color != RunColor || Tag->Style != RunStyle || Tag->SubType != RunSub) {
            Write();
            RunColor = Tag->Color;
            RunStyle = Tag->Style;
            RunSub = Tag->SubType;
            Open = true;
        }
        Run += Escape(Line.at(Tag->Position - 1));
    }
    Write();
}

QString TvekODFExport::AddStyle(TAlphaColor Color, TFontStyles Style, TSubStyle Sub) {
    for (const TSpanStyle& S : FStyles)
        if (S.Color == Color && S.Style == Style && S.Sub == Sub) return S.Name;
    TSpanStyle S;
    S.Color = Color;
    S.Style = Style;
    S.Sub = Sub;
    S.Name = QStringLiteral("ss-%1").arg(FStyles.size() + 1);
    FStyles.push_back(S);
    TvekXMLItem* Item = Add(FStyleNode, "style:style", {{"style:name", S.Name}, {"style:family", "text"}});
    TvekXMLItem* Props = Add(Item, "style:text-properties", {{"fo:color", HTMLRGBColor(Color)}});
    if (Style.Contains(fsItalic))
        for (const char* Name : {"fo:font-style", "style:font-style-asian", "style:font-style-complex"})
            Props->SetProp(QLatin1String(Name), QStringLiteral("italic"));
    if (Style.Contains(fsBold))
        for (const char* Name : {"fo:font-weight", "style:font-weight-asian", "style:font-weight-complex"})
            Props->SetProp(QLatin1String(Name), QStringLiteral("bold"));
    if (Style.Contains(fsUnderline)) {
        Props->SetProp(QStringLiteral("style:text-underline-style"), QStringLiteral("solid"));
        Props->SetProp(QStringLiteral("style:text-underline-width"), QStringLiteral("auto"));
        Props->SetProp(QStringLiteral("style:text-underline-color"), QStringLiteral("font-color"));
    }
    if (Style.Contains(fsStrikeout)) {
        Props->SetProp(QStringLiteral("style:text-line-through-style"), QStringLiteral("solid"));
        Props->SetProp(QStringLiteral("style:text-line-through-type"), QStringLiteral("single"));
    }
    if (Sub != ssNormal)
        Props->SetProp(QStringLiteral("style:text-position"),
                       Sub == ssSubscript ? QStringLiteral("sub 58%") : QStringLiteral("super 58%"));
    return S.Name;
}

void TvekODFExport::AddPic(TvekXMLItem* Element, TvekIEMObject* Obj) {
    const QString File = QStringLiteral("Pic%1.%2").arg(FPicCount).arg(GetPicFileExtension(PictureType));
    SaveGraphicAs(Obj->Image(), FTempFolder + QStringLiteral("Pictures/") + File, PictureType);
    // A piece of a picture that later objects cut (a shape under texts) holds the whole picture, at the
    // picture's own place. Pictures lie behind the cells: their texts and borders are drawn over them.
    const TvekIEMObject* Whole = Obj->Parent != nullptr ? Obj->Parent : Obj;
    TvekXMLItem* Frame = Add(Element, "draw:frame",
                             {{"draw:z-index", "0"},
                              {"draw:name", QStringLiteral("Picture%1").arg(FPicCount)},
                              {"draw:style-name", "gr1"},
                              {"draw:text-style-name", "P1"},
                              {"svg:width", GridCm(Whole->Width) + QStringLiteral("cm")},
                              {"svg:height", GridCm(Whole->Height) + QStringLiteral("cm")},
                              {"svg:x", GridCm(Whole->Left - Obj->Left) + QStringLiteral("cm")},
                              {"svg:y", GridCm(Whole->Top - Obj->Top) + QStringLiteral("cm")}});
    // A text document's picture floats over its paragraph without sizing the row.
    if (IsText()) Frame->SetProp(QStringLiteral("text:anchor-type"), QStringLiteral("paragraph"));
    if (!IsText()) Frame->SetProp(QStringLiteral("table:table-background"), QStringLiteral("true"));
    Add(Frame, "draw:image",
        {{"xlink:href", QStringLiteral("Pictures/") + File},
         {"xlink:type", "simple"},
         {"xlink:show", "embed"},
         {"text:anchor-type", "frame"},
         {"xlink:actuate", "onLoad"}});
    FPicFiles << File;
    ++FPicCount;
}

// ------------------------------------------------------------------------------------- the two kinds

TvekODSExport::TvekODSExport(TComponent* AOwner) : TvekODFExport(AOwner, QStringLiteral("spreadsheet")) {
    FilterDesc = vekResources().Get(QStringLiteral("ODSExportFilter"));
    DefaultExt = vekGet(8960);
    ExportTitle = GetDescription();
}

QString TvekODSExport::GetDescription() {
    return vekResources().Get(QStringLiteral("ODSExport"));
}

TvekODTExport::TvekODTExport(TComponent* AOwner) : TvekODFExport(AOwner, QStringLiteral("text")) {
    FilterDesc = vekResources().Get(QStringLiteral("ODTExportFilter"));
    DefaultExt = vekGet(8961);
    ExportTitle = GetDescription();
}

QString TvekODTExport::GetDescription() {
    return vekResources().Get(QStringLiteral("ODTExport"));
}

} // namespace vekora
