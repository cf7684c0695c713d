#include "export/vekExportHTML.h"

#include "core/objects/vekMemoView.h"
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
#include "export/vekExportDialogs.h"
#include "export/vekExportFile.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/Version.h"
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {

const char kGenerator[] = "https://example.org/vekora";

// The table's rows are this much lower than the page's; text lines are drawn as much lower, so that they
// stay within their rows. Pictures keep their own heights: squeezed, a picture's proportions change.
constexpr long double kRowScale = 1.03L;

long long Round(long double Value) {
    return std::llrint(double(Value));
}

QString Hex2(uint Byte) {
    return QStringLiteral("%1").arg(Byte & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

// A file path as a URL path: everything but unreserved characters and slashes percent-encoded, so a
// name holding blanks, quotes, "#", "%" or a colon still names the file.
QString PathRef(const QString& Path) {
    return QString::fromLatin1(QUrl::toPercentEncoding(Path, "/"));
}

// A link target as an attribute value: bare when it holds only the characters an unquoted value may
// hold, otherwise quoted and escaped.
QString TargetValue(const QString& Target) {
    for (QChar C : Target) {
        const ushort U = C.unicode();
        const bool Plain = (U >= 'a' && U <= 'z') || (U >= 'A' && U <= 'Z') || (U >= '0' && U <= '9') ||
                           U == '_' || U == '-' || U == '.' || U == ':';
        if (!Plain) return u'"' + vekHTMLEscapeAttr(Target) + u'"';
    }
    return Target;
}

// A font family for a CSS rule: a plain name as it stands, anything else as a CSS string whose
// characters other than letters, digits and blanks are hexadecimal escapes.
QString CssFontFamily(const QString& Name) {
    bool Plain = !Name.isEmpty();
    for (QChar C : Name)
        if (!(C.unicode() < 128 && (C.isLetterOrNumber() || C == u' ' || C == u'-' || C == u'_')))
            Plain = false;
    if (Plain) return Name;
    QString Result = QStringLiteral("\"");
    for (uint Code : Name.toUcs4()) {
        if (Code < 128 && (QChar(Code).isLetterOrNumber() || Code == ' '))
            Result += QChar(Code);
        else
            Result += QStringLiteral("\\%1 ").arg(Code, 0, 16);
    }
    return Result + u'"';
}

// A CSS length in pixels to a hundredth, without trailing zeros.
QString CssPx(long double Value) {
    QString S = QString::number(std::round(double(Value) * 100) / 100, 'f', 2);
    while (S.endsWith(u'0')) S.chop(1);
    if (S.endsWith(u'.')) S.chop(1);
    return S == QLatin1String("-0") ? QStringLiteral("0") : S;
}

// From one line of a plain text to the next as the page lays the text out in the font.
double PlainLinePitch(const TvekFont* F) {
    const TvekTextFrame Frame(QStringLiteral("A\nA"), vekMakeQFont(F->Name(), F->GetHeight(), F->Style()),
                              vekTextBoxHeight, false, TTextAlign::Leading, false);
    return Frame.LineCount() == 2 ? Frame.LineRect(1).top() - Frame.LineRect(0).top() : F->GetHeight();
}

// The blank between the words of a text with tags as the page sets it (its layout steps words by the
// width "W W" has beyond two "W"s), and the font's own blank.
struct TTaggedBlank {
    double Page = 0;
    double Font = 0;
};
TTaggedBlank TaggedBlank(const TvekFont* F) {
    const QFont Font = vekMakeQFont(F->Name(), F->GetHeight(), F->Style());
    auto Width = [&Font](const QString& Text) {
        return TvekTextFrame(Text, Font, vekTextBoxHeight, false, TTextAlign::Leading, false).Width();
    };
    return {Width(QStringLiteral("W W")) - 2 * Width(QStringLiteral("W")),
            Width(QStringLiteral("| |")) - Width(QStringLiteral("||"))};
}

// A line pitch of the page as a CSS line height, in rows 3 % lower than the page's. In pixels, as the
// page steps the lines of a text whatever the sizes of its parts.
QString LineHeight(double Pitch) {
    return CssPx(Pitch / double(kRowScale)) + QStringLiteral("px");
}

QString HTMLAlignH(TvekHAlign A) {
    switch (A) {
    case haLeft: return QStringLiteral("Left");
    case haRight: return QStringLiteral("Right");
    case haCenter: return QStringLiteral("Center");
    case haBlock: return QStringLiteral("Justify");
    }
    return QString();
}

QString HTMLAlignV(TvekVAlign A) {
    switch (A) {
    case vaTop: return QStringLiteral("Top");
    case vaBottom: return QStringLiteral("Bottom");
    case vaCenter: return QStringLiteral("Middle");
    }
    return QString();
}

// A document written line by line, each line ending with CR LF; with a stream, the lines go there a
// block at a time, so a long document is never whole in memory.
class TDocument {
public:
    TDocument() = default;
    explicit TDocument(TStream* Out) : FOut(Out) {}
    ~TDocument() = default;
    void Line(const QString& S) {
        FBytes += S.toUtf8();
        FBytes += "\r\n";
        if (FOut != nullptr && FBytes.size() >= (1 << 16)) Flush();
    }
    QByteArray& Bytes() { return FBytes; }
    void Flush() {
        if (FOut == nullptr || FBytes.isEmpty()) return;
        FOut->WriteBuffer(FBytes);
        FBytes.clear();
    }

private:
    TStream* FOut = nullptr;
    QByteArray FBytes;
};

QString LinesText(const TStrings* Lines) {
    QString Text;
    for (int I = 0; I < Lines->Count(); ++I) Text += Lines->Get(I) + u'\n';
    return Text;
}

QString StyleRule(const TvekIEMStyle* S, int Index) {
    QString Rule = QStringLiteral(".s%1 {\r\n").arg(Index);
    if (S->Font) {
        const TvekFont* F = S->Font.get();
        QString FontLine = QStringLiteral(" font-family: %1;\r\n").arg(CssFontFamily(F->Name()));
        // The page draws its letters at the nearest whole pixel size too.
        const long double Px = F->Size() * 96.0L / 72.0L;
        const long long Whole = Round(Px);
        FontLine += QStringLiteral(" font-size: %1px;\r\n").arg(Whole);
        // The lines step as the page's text layout steps them, in the 3 % lower rows.
        if (Whole > 0) FontLine += QStringLiteral(" line-height: %1;\r\n").arg(LineHeight(PlainLinePitch(F)));
        FontLine += QStringLiteral(" color: %1;").arg(HTMLRGBColor(F->Color()));
        const TFontStyles FS = F->Style();
        if (FS.Contains(fsBold)) FontLine += QStringLiteral(" font-weight: bold;");
        FontLine += FS.Contains(fsItalic) ? QStringLiteral(" font-style: italic;")
                                          : QStringLiteral(" font-style: normal;");
        const bool U = FS.Contains(fsUnderline), St = FS.Contains(fsStrikeout);
        if (U && St)
            FontLine += QStringLiteral(" text-decoration: underline line-through;");
        else if (U)
            FontLine += QStringLiteral(" text-decoration: underline;");
        else if (St)
            FontLine += QStringLiteral(" text-decoration: line-through;");
        Rule += FontLine + QStringLiteral("\r\n");
    }
    if (S->Color == 0)
        Rule += QStringLiteral(" background-color: transparent;\r\n");
    else
        Rule += QStringLiteral(" background-color: %1;\r\n").arg(HTMLRGBColor(S->Color));
    // With a point whatever the system's decimal mark: "2,5px" is no CSS length and the indent was lost.
    if (S->ParagraphGap > 0) {
        const double Gap = double(S->ParagraphGap);
        Rule += QStringLiteral("  text-indent: %1px;\r\n")
                    .arg(Gap == std::trunc(Gap) ? vekFloatToStr(Gap) : vkFloat2Str(Gap, 2, u'.'));
    }
    if (!S->FrameTyp.IsEmpty()) {
        Rule += QStringLiteral(" border-color:%1; border-style: solid;\r\n").arg(HTMLRGBColor(S->FrameColor));
        const std::pair<TvekFrameType, const char*> Sides[] = {
            {ftLeft, "left"}, {ftRight, "right"}, {ftTop, "top"}, {ftBottom, "bottom"}};
        // A CSS length needs its unit; a bare number is not valid CSS and browsers drop it.
        const QString Width = QString::number(Round(S->FrameWidth)) + QStringLiteral("px");
        for (const auto& [Side, Name] : Sides)
            Rule += QStringLiteral(" border-%1-width: %2;\r\n")
                        .arg(QLatin1String(Name), S->FrameTyp.Contains(Side) ? Width : QStringLiteral("0px"));
    }
    Rule += QStringLiteral(" text-align: %1; vertical-align: %2;\r\n")
                .arg(HTMLAlignH(S->HAlign), HTMLAlignV(S->VAlign));
    // The page sets a text between its gaps: without them the lines would wrap wider than the page's.
    if (S->GapX > 0)
        Rule += QStringLiteral(" padding-left: %1px; padding-right: %1px;\r\n").arg(CssPx(S->GapX));
    return Rule + u'}';
}

} // namespace

// --- escaping ---------------------------------------------------------------------------------------------

QString vekHTMLEscapeText(const QString& S) {
    QString Result;
    Result.reserve(S.size());
    for (qsizetype I = 0; I < S.size(); ++I) {
        const QChar C = S.at(I);
        const ushort U = C.unicode();
        if (!vekIsDocumentUnit(S, I))
            continue; // no HTML document may hold it
        else if (C == u'&')
            Result += QStringLiteral("&amp;");
        else if (C == u'<')
            Result += QStringLiteral("&lt;");
        else if (C == u'>')
            Result += QStringLiteral("&gt;");
        else if (C == u'"')
            Result += QStringLiteral("&quot;");
        else if (C == u'\'')
            Result += QStringLiteral("&#39;");
        else if ((U < 32 && U != 9 && U != 10 && U != 13) || U == 127)
            continue;
        else
            Result += C;
    }
    return Result;
}

QString vekHTMLLineBreaks(const QString& S) {
    QString Result;
    Result.reserve(S.size());
    for (qsizetype I = 0; I < S.size(); ++I) {
        const QChar C = S.at(I);
        if (C == u'\r' || C == u'\n') {
            Result += QStringLiteral("<br>");
            if (C == u'\r' && I + 1 < S.size() && S.at(I + 1) == u'\n') ++I;
        } else {
            Result += C;
        }
    }
    return Result;
}

QString vekHTMLEscapeAttr(const QString& S) {
    return vekHTMLEscapeText(S);
}

QString vekHTMLScriptString(const QString& S) {
    QString Result;
    for (QChar C : S) {
        const ushort U = C.unicode();
        if (C == u'\\')
            Result += QStringLiteral("\\\\");
        else if (C == u'"')
            Result += QStringLiteral("\\\"");
        else if (U < 32 || U > 126 || C == u'<' || C == u'>' || C == u'&' || C == u'\'')
            Result += QStringLiteral("\\u%1").arg(U, 4, 16, QLatin1Char('0'));
        else
            Result += C;
    }
    return Result;
}

bool vekHTMLScriptScheme(const QString& Scheme) {
    const QString S = Scheme.toLower();
    return S == u"javascript" || S == u"vbscript" || S == u"data" || S == u"livescript";
}

QString vekHTMLSafeURL(const QString& URL) {
    QString U;
    for (QChar C : URL)
        if (C.unicode() >= 32 && C.unicode() != 127) U += C;
    U = U.trimmed();
    if (U.isEmpty()) return QString();
    // A colon before the first slash, question mark or number sign ends a scheme name.
    qsizetype Delimiter = U.size();
    for (QChar D : {u'/', u'?', u'#', u'\\'}) {
        const qsizetype I = U.indexOf(D);
        if (I >= 0 && I < Delimiter) Delimiter = I;
    }
    const qsizetype Colon = U.indexOf(u':');
    if (Colon >= 0 && Colon < Delimiter) {
        const QString Scheme = U.left(Colon).toLower();
        // Only the schemes that run code in the reader are refused; every other address is linked.
        if (vekHTMLScriptScheme(Scheme)) return QString();
    }
    QString Result;
    for (const char B : U.toUtf8()) {
        const uchar C = uchar(B);
        if (C >= 128 || C <= 32 || C == '"' || C == '\'' || C == '<' || C == '>' || C == '`' || C == '{' ||
            C == '}' || C == '|' || C == '\\' || C == '^')
            Result += u'%' + Hex2(C);
        else
            Result += QChar(C);
    }
    return Result;
}

QString HTMLCodeStr(const QString& S) {
    QString Result;
    for (const char B : S.toUtf8()) {
        const uchar C = uchar(B);
        if ((C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'))
            Result += QChar(C);
        else
            Result += u'%' + Hex2(C);
    }
    return Result;
}

QString vekHTMLTaggedText(const QString& S, TAlphaColor DefColor, int DefSize, TFontStyles DefStyle) {
    QString Text = S;
    TvekHTMLTagsList Tags;
    Tags.SetDefaults(DefColor, DefSize, DefStyle);
    Tags.AllowTags = true;
    try {
        Tags.ExpandHTMLTags(Text);
    } catch (const EConvertError&) {
        // An unreadable colour: the page shows the text as it was written.
        return vekHTMLEscapeText(S);
    }
    const TvekHTMLTags* Items = Tags.Count() > 0 ? Tags.Items(Tags.Count() - 1) : nullptr;
    if (Items == nullptr || Items->Count() != Text.size()) return vekHTMLEscapeText(Text);

    QString Result;
    QString Close;
    const TvekHTMLTag* Prev = nullptr;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const TvekHTMLTag* T = Items->Items(int(I));
        const bool Same = Prev != nullptr && Prev->Style == T->Style && Prev->Color == T->Color &&
                          Prev->SubType == T->SubType && Prev->DontWRAP == T->DontWRAP;
        if (!Same) {
            Result += Close;
            Close.clear();
            QStringList Css;
            auto Differs = [&](TFontStyle F) { return T->Style.Contains(F) != DefStyle.Contains(F); };
            if (Differs(fsBold))
                Css << (T->Style.Contains(fsBold) ? QStringLiteral("font-weight: bold")
                                                  : QStringLiteral("font-weight: normal"));
            if (Differs(fsItalic))
                Css << (T->Style.Contains(fsItalic) ? QStringLiteral("font-style: italic")
                                                    : QStringLiteral("font-style: normal"));
            if (Differs(fsUnderline) || Differs(fsStrikeout)) {
                QStringList Lines;
                if (T->Style.Contains(fsUnderline)) Lines << QStringLiteral("underline");
                if (T->Style.Contains(fsStrikeout)) Lines << QStringLiteral("line-through");
                Css << QStringLiteral("text-decoration: ") +
                           (Lines.isEmpty() ? QStringLiteral("none") : Lines.join(u' '));
            }
            if (T->DontWRAP) Css << QStringLiteral("white-space: nowrap");
            if (T->Color != DefColor) Css << QStringLiteral("color: ") + HTMLRGBColor(T->Color);
            if (T->SubType == ssSubscript) {
                Result += QStringLiteral("<sub>");
                Close = QStringLiteral("</sub>");
            } else if (T->SubType == ssSuperscript) {
                Result += QStringLiteral("<sup>");
                Close = QStringLiteral("</sup>");
            }
            if (!Css.isEmpty()) {
                Result += QStringLiteral("<span style=\"%1\">")
                              .arg(vekHTMLEscapeAttr(Css.join(QStringLiteral("; "))));
                Close.prepend(QStringLiteral("</span>"));
            }
            Prev = T;
        }
        Result += vekHTMLEscapeText(QString(Text[I]));
    }
    return Result + Close;
}

// --- the filter -------------------------------------------------------------------------------------------

TvekHTMLExport::TvekHTMLExport(TComponent* AOwner) : TvekCustomExportFilter(AOwner) {
    FilterDesc = vekGet(8210);
    DefaultExt = vekGet(8211);
    FHTMLDocumentBegin->Add(
        QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"));
    FHTMLDocumentBegin->Add(QStringLiteral("<html><head>"));
    FHTMLDocumentBegin->Add(
        QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
    // The generator states the build that wrote the file, as `vekora --version` prints it: a fixed
    // product number would name a version this program is not.
    FHTMLDocumentBegin->Add(QStringLiteral("<meta name=Generator content=\"Vekora %1 %2\">")
                                .arg(vekVersion(), QLatin1String(kGenerator)));
    FHTMLDocumentEnd->Add(QStringLiteral("</body></html>"));
}

TvekHTMLExport::~TvekHTMLExport() = default;

void TvekHTMLExport::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekHTMLExport;
    P.Prop("OpenAfterExport", &C::OpenAfterExport, &C::OpenAfterExport).Default(false);
    P.Prop("FixedWidth", &C::FixedWidth, &C::FixedWidth).Default(true);
    P.Prop("ExportPictures", &C::ExportPictures, &C::ExportPictures).Default(true);
    P.Prop("PicsInSameFolder", &C::PicsInSameFolder, &C::PicsInSameFolder).Default(false);
    P.Prop("ExportStyles", &C::ExportStyles, &C::ExportStyles).Default(true);
    P.Prop("Navigator", &C::Navigator, &C::Navigator).Default(false);
    P.Prop("Multipage", &C::Multipage, &C::Multipage).Default(false);
    P.Prop("MozillaFrames", &C::MozillaFrames, &C::MozillaFrames).Default(false);
    P.Prop("AbsLinks", &C::AbsLinks, &C::AbsLinks).Default(false);
    P.Prop("Background", &C::Background, &C::Background).Default(false);
    P.Prop("Centered", &C::Centered, &C::Centered).Default(false);
    P.Prop("EmptyLines", &C::EmptyLines, &C::EmptyLines).Default(true);
    P.Prop("HTMLDocumentBegin", &C::HTMLDocumentBegin, &C::SetHTMLDocumentBegin);
    P.Prop("HTMLDocumentBody", &C::HTMLDocumentBody, &C::SetHTMLDocumentBody);
    P.Prop("HTMLDocumentEnd", &C::HTMLDocumentEnd, &C::SetHTMLDocumentEnd);
    P.Prop("URLTarget", &C::URLTarget, &C::URLTarget);
    P.Prop("Print", &C::Print, &C::Print).Default(false);
    P.Prop("PictureType", &C::PictureType, &C::PictureType).Default(gpPNG);
}

QString TvekHTMLExport::GetDescription() {
    return vekResources().Get(QStringLiteral("HTMLexport"));
}

QString TvekHTMLExport::GetPicsFolder() {
    if (PicsInSameFolder) return vekChangeFileExt(Target(), QStringLiteral("."));
    const QString Folder = vekChangeFileExt(Target(), QStringLiteral(".files"));
    // The folder is the export's own: staged whole, it replaces the old one at the end. Only it is made,
    // never the folders above it.
    if (FFileSet != nullptr) FFileSet->AddFolder(Folder);
    return Folder + u'/';
}

QString TvekHTMLExport::GetPicsFolderRel() const {
    const QFileInfo Info(Target());
    const QString Name = Info.completeBaseName();
    if (PicsInSameFolder) return Name + u'.';
    if (Multipage) return QString();
    if (AbsLinks) return Info.absolutePath() + u'/' + Name + QStringLiteral(".files/");
    if (Navigator) return QString();
    return Name + QStringLiteral(".files/");
}

QString TvekHTMLExport::GetFrameFolder() const {
    const QString Name = QFileInfo(Target()).completeBaseName();
    return PicsInSameFolder ? Name + u'.' : Name + QStringLiteral(".files/");
}

void TvekHTMLExport::ApplySlaveOptions() {
    if (!SlaveExport) return;
    OpenAfterExport = false;
    Background = false;
    ExportPictures = true;
    PicsInSameFolder = true;
    Navigator = false;
    Multipage = false;
}

TModalResult TvekHTMLExport::ShowModal() {
    if (Stream != nullptr) return mrOk;
    ApplySlaveOptions();
    int Picture = !ExportPictures ? 0 : PictureType == gpBMP ? 2 : PictureType == gpGIF ? 3 : 1;
    const bool Free = !SlaveExport;
    TvekExportDialogSpec Spec;
    Spec.Caption = vekGet(8200);
    Spec.FileFilter = vekGet(8210);
    Spec.DefaultExt = vekGet(8211);
    Spec.SettingsCaption = vekGet(8);
    Spec.Checks = {{vekGet(8202), &ExportStyles},    {vekGet(8204), &PicsInSameFolder, Free},
                   {vekGet(8205), &FixedWidth},      {vekGet(8206), &Navigator, Free},
                   {vekGet(8207), &Multipage, Free}, {vekGet(8209), &Background, Free}};
    Spec.Choices = {{vekGet(8203),
                     {vekGet(8313), QStringLiteral("JPEG"), QStringLiteral("BMP"), QStringLiteral("GIF")},
                     &Picture}};
    Spec.OpenAfterExport = &OpenAfterExport;
    Spec.OpenAfterText = vekGet(8201);
    const TModalResult Result = vekRunExportDialog(this, Spec);
    if (Result != mrOk) return Result;
    ExportPictures = Picture != 0;
    PictureType = Picture == 1 ? gpJPG : Picture == 2 ? gpBMP : Picture == 3 ? gpGIF : gpPNG;
    return Result;
}

bool TvekHTMLExport::Start() {
    if (SlaveExport) {
        ApplySlaveOptions();
        FileName = vekSlaveExportFileName(this, vekGet(8211));
    }
    if (FileName.isEmpty() && Stream == nullptr) return false;
    if (!FileName.isEmpty() && !FileName.contains(u'/') && !DefaultPath.isEmpty())
        FileName = DefaultPath + u'/' + FileName;
    FCurrentPage = 0;
    FPicturesCount = 0;
    FMatrix = std::make_unique<TvekIEMatrix>(
        UseFileCache, Report != nullptr ? Report->EngineOptions()->TempDir : QString());
    FMatrix->Report = Report;
    FMatrix->ShowProgress = ShowProgress && !Multipage;
    FMatrix->Inaccuracy = 0.5;
    FMatrix->RotatedImage = true;
    FMatrix->OptFrames = true;
    FMatrix->Background = Background;
    FMatrix->BackImage = false;
    FMatrix->Printable = ExportNotPrintable;
    FMatrix->RichText = true;
    FMatrix->PlainRich = true;
    FMatrix->EmptyLines = EmptyLines;
    if (Stream != nullptr) {
        Multipage = false;
        ExportPictures = false;
        Navigator = false;
    }
    // One document of all pages: with the report's file cache on, so is the grid's.
    FMatrix->PagedFileCache =
        UseFileCache && !Multipage && Report != nullptr && Report->EngineOptions()->UseFileCache;
    if (Files() != nullptr) Files()->Clear();
    FFileSet.reset();
    FTarget.clear();
    if (Stream == nullptr) {
        // Checked now, before any page is laid out: a missing folder, a device, a FIFO, a folder or a
        // read-only file ends the export here.
        FFileSet = std::make_unique<TSafeFileSet>();
        FFileSet->AddFile(FileName);
        FTarget = ResolveOutputFile(FileName);
    }
    return true;
}

void TvekHTMLExport::StartPage(TvekComponent*, int) {
    ++FCurrentPage;
    FHasBackground = false;
    FBackground.reset();
}

void TvekHTMLExport::ExportObject(TvekComponent* Obj) {
    auto* View = dynamic_cast<TvekView*>(Obj);
    if (View == nullptr || !(View->Printable() || ExportNotPrintable)) return;
    const bool Cell =
        dynamic_cast<TvekCustomMemoView*>(View) != nullptr || dynamic_cast<TvekLineView*>(View) != nullptr;
    if (Cell || ExportPictures) FMatrix->AddObject(View);
    if (View->Name() == u"_pagebackground" && ExportPictures && Background) {
        const int W = int(Round(View->Width())), H = int(Round(View->Height()));
        if (W <= 0 || H <= 0) return;
        FHasBackground = true;
        TBitmapCanvas Canvas(W, H);
        Canvas.Image().fill(Qt::white);
        if (Canvas.BeginScene()) {
            View->Draw(&Canvas, 1, 1, -View->AbsLeft(), -View->AbsTop());
            Canvas.EndScene();
        }
        FBackground = std::make_unique<TBitmap>(Canvas.Image().convertToFormat(QImage::Format_ARGB32));
    }
}

void TvekHTMLExport::FinishPage(TvekComponent* Page, int Index) {
    if (Multipage) {
        if (Failed) {
            FMatrix->Clear();
            return;
        }
        try {
            FMatrix->AddPageAnchors(Page, Index);
            FMatrix->Prepare();
            WriteDocument(GetPicsFolder() + QString::number(FCurrentPage) + QStringLiteral(".html"), false,
                          [this](TStream* Out) { ExportPage(Out, nullptr); });
        } catch (...) {
            FMatrix->Clear();
            throw;
        }
        FMatrix->Clear();
        return;
    }
    auto* P = dynamic_cast<TvekReportPage*>(Page);
    if (P == nullptr) return;
    FMatrix->AddPageAnchors(P, Index);
    FMatrix->AddPage(P->Orientation(), P->FMirrorMargins, P->Width(), P->Height(), P->LeftMargin(),
                     P->TopMargin(), P->RightMargin(), P->BottomMargin(), Index);
}

void TvekHTMLExport::Finish() {
    if (!FMatrix) return;
    // An export that an error ended replaces nothing.
    if (Failed) {
        FMatrix.reset();
        FFileSet.reset();
        return;
    }
    bool Written = true;
    if (!Multipage) {
        std::unique_ptr<TvekProgress> Progress;
        try {
            if (ShowProgress) {
                Progress = std::make_unique<TvekProgress>();
                Progress->Execute(FCurrentPage - 1, vekResources().Get(QStringLiteral("ProgressWait")), true,
                                  true);
            }
            FMatrix->Prepare();
            if (Progress && Progress->Terminated()) {
                FMatrix.reset();
                return;
            }
            WriteDocument(Navigator ? GetPicsFolder() + QStringLiteral("main.html") : FileName, true,
                          [this, &Progress](TStream* Out) { ExportPage(Out, Progress.get()); });
        } catch (const Exception& E) {
            FMatrix->Clear();
            Progress.reset();
            Written = false;
            vekExportReportError(this, E.Message());
        }
        if (FMatrix) FMatrix->Clear();
    }
    if (Navigator) {
        try {
            WriteNavigator();
        } catch (const Exception& E) {
            Written = false;
            vekExportReportError(this, E.Message());
        }
        try {
            WriteFrameset();
        } catch (const Exception& E) {
            Written = false;
            vekExportReportError(this, E.Message());
        }
    }
    FMatrix.reset();
    // Everything written: the folder, then the document, take their places; otherwise nothing does.
    const std::unique_ptr<TSafeFileSet> Set = std::move(FFileSet);
    if (Set == nullptr || !Written) return;
    try {
        Set->Commit();
    } catch (const Exception& E) {
        vekExportReportError(this, E.Message());
        return;
    }
    if (OpenAfterExport && Stream == nullptr)
        ShellExecute(Multipage && !Navigator ? GetPicsFolder() + QStringLiteral("1.html") : FileName);
}

QString TvekHTMLExport::Staged(const QString& Name) {
    return FFileSet != nullptr ? FFileSet->AddFile(Name) : Name;
}

void TvekHTMLExport::WriteDocument(const QString& Name, bool ToStream,
                                   const std::function<void(TStream*)>& Write) {
    if (ToStream && Stream != nullptr) {
        Write(Stream);
        return;
    }
    TvekExportFileStream File(Staged(Name));
    Write(&File);
    File.Commit();
    if (Files() != nullptr) Files()->Add(Name);
}

void TvekHTMLExport::WriteFile(const QString& Name, const QByteArray& Bytes) {
    WriteFileAtomically(Staged(Name), Bytes);
    if (Files() != nullptr) Files()->Add(Name);
}

QString TvekHTMLExport::SavePicture(const TBitmap* Bitmap, const QString& Name) {
    const QString File = GetPicsFolder() + Name;
    SaveGraphicAs(Bitmap, Staged(File), PictureType);
    if (Files() != nullptr) Files()->Add(File);
    return PathRef(GetPicsFolderRel() + Name);
}

QString TvekHTMLExport::ReportTitle() const {
    if (Report == nullptr) return QString();
    if (!Report->ReportOptions()->Name.isEmpty()) return Report->ReportOptions()->Name;
    return QFileInfo(Report->FileName()).completeBaseName();
}

QString TvekHTMLExport::CellLink(const TvekIEMObject* Obj) const {
    const QString& URL = Obj->URL;
    if (URL.isEmpty()) return QString();
    QString Href;
    if (URL.startsWith(u'@')) {
        // A page of this report: only a page number makes a link.
        const QString Number = URL.mid(1).trimmed();
        if (Number.isEmpty() || Number.size() > 9) return QString();
        for (QChar C : Number)
            if (C < u'0' || C > u'9') return QString();
        if (Multipage)
            Href = PathRef(GetPicsFolderRel() + Number + QStringLiteral(".html"));
        else
            Href = QStringLiteral("#PageN") + Number;
        // A link to an anchor jumps to the anchor's row, on its page.
        if (!Obj->Anchor.isEmpty()) {
            const QString Target = u'#' + TvekIEMatrix::AnchorName(Obj->Anchor);
            Href =
                Multipage ? PathRef(GetPicsFolderRel() + Number + QStringLiteral(".html")) + Target : Target;
        }
    } else {
        Href = vekHTMLSafeURL(URL);
        if (Href.isEmpty()) return QString();
    }
    QString Tag = QStringLiteral("<a href=\"") + vekHTMLEscapeAttr(Href) + u'"';
    if (!URLTarget.isEmpty()) Tag += QStringLiteral(" target=") + TargetValue(URLTarget);
    return Tag + u'>';
}

QString TvekHTMLExport::PageTableCell(int x, int y) {
    TvekIEMObject* Obj = FMatrix->GetObject(x, y);
    // The row's anchors go into its first cell.
    QString Anchors;
    for (const QString& Name : FRowAnchors)
        if (!Name.startsWith(u"vkpage")) Anchors += QStringLiteral("<a name=\"%1\"></a>").arg(Name);
    if (Obj == nullptr || Obj->Counter == 0) FRowAnchors.clear();
    if (Obj == nullptr)
        return Anchors.isEmpty() ? QStringLiteral("<td/>")
                                 : QStringLiteral("<td>") + Anchors + QStringLiteral("</td>");
    if (Obj->Counter != 0) return QString();
    Obj->Counter = 1;
    int px = 0, py = 0, dx = 0, dy = 0;
    FMatrix->GetObjectPos(FMatrix->GetCell(x, y), px, py, dx, dy);
    QString Cell = QStringLiteral("<td");
    if (dx > 1) Cell += QStringLiteral(" colspan=\"%1\"").arg(dx);
    if (dy > 1) Cell += QStringLiteral(" rowspan=\"%1\"").arg(dy);
    if (ExportStyles) Cell += QStringLiteral(" class=\"s%1\"").arg(Obj->StyleIndex);
    QStringList Lines;
    for (int I = 0; I < Obj->Memo()->Count(); ++I) Lines << Obj->Memo()->Get(I);
    QString Text = Lines.join(u'\n');
    if (Text.size() >= 2 && Text.endsWith(QStringLiteral("\r\n"))) Text.chop(2);
    Text = Text.trimmed();
    const bool Picture = !Obj->IsText && Obj->Image() != nullptr && ExportPictures;
    // The piece of a text that later objects cut (a marker drawn over a number) shows the whole text in
    // the whole object's box, where the page has it, not squeezed into the piece.
    const TvekIEMObject* WholeText = Obj->IsText && !Text.isEmpty() ? Obj->Parent : nullptr;
    if (Picture)
        Cell += QStringLiteral(" style=\"font-size:1px; vertical-align:top; padding:0\"");
    else if (Text.isEmpty())
        // Its blank takes no height: a line's cell stays the 1px row the line is.
        Cell += QStringLiteral(" style=\"font-size:1px; line-height:0; padding:0\"");
    else if (WholeText != nullptr)
        Cell += QStringLiteral(" style=\"vertical-align:top; padding:0\"");
    else if (Obj->HTMLTags && Obj->Style != nullptr && Obj->Style->Font)
        Cell += TaggedCellStyle(Obj->Style);
    Cell += u'>' + Anchors;
    const QString Link = CellLink(Obj);
    if (WholeText != nullptr) {
        Cell +=
            QStringLiteral("<div style=\"position:relative; width:0; height:0\"><div "
                           "style=\"position:absolute; %1; width:%2px; height:%3px; box-sizing:border-box; "
                           "display:flex; flex-direction:column; justify-content:%4")
                .arg(OwnPlace(Obj, WholeText->Left, WholeText->Top), CssPx(WholeText->Width),
                     CssPx(WholeText->Height / kRowScale),
                     Obj->Style == nullptr || Obj->Style->VAlign == vaTop ? QStringLiteral("flex-start")
                     : Obj->Style->VAlign == vaCenter                     ? QStringLiteral("center")
                                                                          : QStringLiteral("flex-end"));
        if (Obj->Style != nullptr && Obj->Style->GapX > 0)
            Cell += QStringLiteral("; padding:0 %1px").arg(CssPx(Obj->Style->GapX));
        Cell += QStringLiteral("\"><div>");
    }
    Cell += Link;
    if (Obj->IsText) {
        if (Text.isEmpty())
            Cell += QStringLiteral("&nbsp;");
        else if (Obj->HTMLTags && Obj->Style != nullptr && Obj->Style->Font)
            Cell += vekHTMLLineBreaks(vekHTMLTaggedText(Text, Obj->Style->Font->Color(),
                                                        int(Round(Obj->Style->Font->Size())),
                                                        Obj->Style->Font->Style()));
        else if (Obj->HTMLTags)
            Cell += vekHTMLLineBreaks(vekHTMLTaggedText(Text, 0, 0, TFontStyles()));
        else
            Cell += vekHTMLLineBreaks(vekHTMLEscapeText(Text));
    } else if (Picture) {
        const QString Name =
            QStringLiteral("img%1.%2").arg(FPicturesCount).arg(GetPicFileExtension(PictureType));
        const QString Ref = SavePicture(Obj->Image(), Name);
        // The picture lies behind its cells without sizing them: the grid's rows and columns keep the
        // page's measures, a border of the cell does not widen its column and is drawn over the picture,
        // as the object draws its frame. A piece of a picture that later objects cut (a shape under
        // texts) holds the whole picture at the picture's own place, behind the cells drawn over it.
        const TvekIEMObject* Whole = Obj->Parent != nullptr ? Obj->Parent : Obj;
        // A picture drawn with fewer pixels than its object (a huge one) is shown at the object's size.
        const QSizeF Shown = Obj->Image()->Image().deviceIndependentSize();
        Cell += QStringLiteral("<div style=\"position:relative; width:0; height:0\"><img src=\"%1\" "
                               "width=\"%2\" height=\"%3\" alt=\"\" style=\"position:absolute; %4; "
                               "z-index:-1\"></div>")
                    .arg(vekHTMLEscapeAttr(Ref), QString::number(qRound64(Shown.width())),
                         QString::number(qRound64(Shown.height())), OwnPlace(Obj, Whole->Left, Whole->Top));
        ++FPicturesCount;
    }
    if (!Link.isEmpty()) Cell += QStringLiteral("</a>");
    if (WholeText != nullptr) Cell += QStringLiteral("</div></div></div>");
    return Cell + QStringLiteral("</td>");
}

QString TvekHTMLExport::TaggedCellStyle(const TvekIEMStyle* S) {
    const TvekFont* F = S->Font.get();
    const long long Whole = Round(F->Size() * 96.0L / 72.0L);
    if (Whole <= 0) return QString();
    const QString Key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(F->Name())
                            .arg(double(F->Size()))
                            .arg(double(F->PixelsPerInch()))
                            .arg(F->Style().Bits())
                            .arg(double(S->LineSpacing))
                            .arg(double(S->GapX));
    auto It = FTaggedCellStyles.constFind(Key);
    if (It != FTaggedCellStyles.constEnd()) return It.value();
    // A text with tags steps its lines by the font's height and the line spacing, and its words by its
    // own blank; a line takes a word only with a blank after it still in the box, which ends a pixel
    // before the gap.
    const TTaggedBlank Blank = TaggedBlank(F);
    const QString Style =
        QStringLiteral(" style=\"line-height:%1; word-spacing:%2px; padding-right:%3px\"")
            .arg(LineHeight(F->GetHeight() + double(S->LineSpacing)), CssPx(Blank.Page - Blank.Font),
                 CssPx(std::max(0.0L, S->GapX) + 1 + Blank.Page));
    FTaggedCellStyles.insert(Key, Style);
    return Style;
}

QString TvekHTMLExport::OwnPlace(const TvekIEMObject* Obj, long double Left, long double Top) {
    long double X = Left - Obj->Left, Y = (Top - Obj->Top) / kRowScale;
    if (const TvekIEMStyle* S = Obj->Style) {
        // From the corner of the cell's content to the corner of its border.
        if (S->FrameTyp.Contains(ftLeft)) X -= Round(S->FrameWidth);
        if (S->FrameTyp.Contains(ftTop)) Y -= Round(S->FrameWidth);
    }
    return QStringLiteral("left:%1px; top:%2px").arg(Round(X)).arg(Round(Y));
}

// Printed from a browser, each page block goes onto one sheet of the report's paper at its margins. The
// bottom margin is left to the block: it ends with the rows below the page's last object, and a sheet
// a few pixels short would take them onto a sheet of their own.
QString TvekHTMLExport::PrintStyle() const {
    const TvekIEMatrix& M = *FMatrix;
    if (M.GetPagesCount() == 0) return QString();
    auto Mm = [](long double Value) { return CssPx(Value) + QStringLiteral("mm"); };
    return QStringLiteral("<style type=\"text/css\" media=\"print\">@page {size: %1 %2; margin: %3 %4 0 %5;} "
                          "body {margin: 0;}</style>")
        .arg(Mm(M.GetPageWidth(0) * 25.4L / 96), Mm(M.GetPageHeight(0) * 25.4L / 96), Mm(M.GetPageTMargin(0)),
             Mm(M.GetPageRMargin(0)), Mm(M.GetPageLMargin(0)));
}

void TvekHTMLExport::ExportPage(TStream* Out, TvekProgress* Progress) {
    TvekIEMatrix& M = *FMatrix;
    TDocument D(Out);
    D.Line(LinesText(HTMLDocumentBegin()));
    if (Print)
        D.Line(QStringLiteral("<script language=\"javascript\" type=\"text/javascript\"> parent.focus(); "
                              "parent.print();</script>"));
    D.Line(QStringLiteral("<title>%1</title>").arg(vekHTMLEscapeText(ReportTitle())));
    D.Line(PrintStyle());
    if (ExportStyles) {
        D.Line(QStringLiteral("<style type=\"text/css\"><!-- "));
        D.Line(QStringLiteral(".page_break {page-break-before: always;}"));
        // A subscript or superscript does not make its line taller, as on the page.
        D.Line(QStringLiteral("sub, sup {line-height: 0;}"));
        for (int I = 0; I < M.GetStylesCount(); ++I) D.Line(StyleRule(M.GetStyleById(I), I));
        D.Line(QStringLiteral("--></style>"));
    }
    D.Line(QStringLiteral("</head>"));
    D.Line(QStringLiteral("<body"));
    if (FHasBackground && FBackground && ExportPictures) {
        // Each page's background has a file of its own, so pages do not replace each other's.
        const QString Name =
            QStringLiteral("backgrnd%1.%2").arg(FCurrentPage).arg(GetPicFileExtension(PictureType));
        D.Line(QStringLiteral(" background=\"%1\"")
                   .arg(vekHTMLEscapeAttr(SavePicture(FBackground.get(), Name))));
    }
    D.Line(QStringLiteral(" bgcolor=\"#FFFFFF\" text=\"#000000\">"));
    D.Line(LinesText(HTMLDocumentBody()));
    D.Line(QStringLiteral("<a name=\"PageN1\"></a>"));
    // Pages without objects before the first row end above it: their anchors stand with the first's.
    int Page = 0;
    while (M.Height() > 1 && Page + 1 < M.GetPagesCount() &&
           Round(M.GetYPosById(0)) >= Round(M.GetPageBreak(Page))) {
        ++Page;
        D.Line(QStringLiteral("<a name=\"PageN%1\"></a>").arg(Page + 1));
    }

    QString Attrs;
    // A grid without objects has no edges: its width is 0.
    if (FixedWidth)
        Attrs += QStringLiteral(" width=\"%1\"").arg(std::max(0LL, Round(M.MaxWidth() - M.MinLeft())));
    if (Centered) Attrs += QStringLiteral(" align=\"center\"");
    const QString Open = QStringLiteral("<table") + Attrs +
                         QStringLiteral(" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"");
    QString Sizing = QStringLiteral("<tr style=\"height: 1px\">");
    if (M.Width() < 2)
        Sizing += QStringLiteral("<td/>");
    else
        for (int x = 0; x < M.Width() - 1; ++x)
            Sizing +=
                QStringLiteral("<td width=\"%1\"/>").arg(Round(M.GetXPosById(x + 1) - M.GetXPosById(x)));
    Sizing += QStringLiteral("</tr>");
    D.Line(Open + u'>');
    D.Line(Sizing);
    bool TableOpen = true;
    // The page's height down to the current row, and the table's: each row ends where the page's row
    // ends, rounded; rounding every height alone would add up to pixels of drift down a long page.
    long double PageDown = 0;
    long long TableDown = 0;
    for (int y = 0; y < M.Height() - 1; ++y) {
        if (Progress != nullptr && Progress->Terminated()) break;
        // Every page that ends here: a page without objects ends where the page before it does, and
        // breaks the document once with it rather than again at the next page's first row.
        const int FirstNew = Page + 1;
        bool Break = false;
        while (Page < M.GetPagesCount() && Round(M.GetYPosById(y + 1)) >= Round(M.GetPageBreak(Page))) {
            ++Page;
            if (Progress != nullptr) Progress->Tick();
            Break = true;
        }
        PageDown += M.GetYPosById(y + 1) - M.GetYPosById(y);
        // A row at least a pixel high: after rows of less than a pixel were raised to one, the table
        // runs ahead of the page and the difference could be negative, which a browser ignores.
        long long H = Round(PageDown / kRowScale) - TableDown;
        if (H < 1) H = 1;
        TableDown += H;
        D.Line(QStringLiteral("<tr style=\"height:%1px\">").arg(H));
        QString Row;
        // Every anchor: with one document per page, a link from a later page is not known yet.
        FRowAnchors = M.GetRowAnchors(y, false);
        for (int x = 0; x < M.Width() - 1; ++x) Row += PageTableCell(x, y);
        D.Line(Row);
        D.Line(QStringLiteral("</tr>"));
        if (Break) {
            D.Line(QStringLiteral("</table>"));
            TableOpen = false;
            if (y < M.Height() - 2) {
                // The pages without objects take their anchors to where the next page starts.
                for (int Started = FirstNew; Started <= Page; ++Started)
                    D.Line(QStringLiteral("<a name=\"PageN%1\"></a>").arg(Started + 1));
                D.Line(Open + QStringLiteral(" class=\"page_break\">"));
                D.Line(Sizing);
                TableOpen = true;
            }
        }
    }
    // A table the last page break did not close (one document per page, a grid without rows, or a stop).
    if (TableOpen) D.Line(QStringLiteral("</table>"));
    D.Line(LinesText(HTMLDocumentEnd()));
    D.Flush();
}

// --- navigator and frameset --------------------------------------------------------------------------------

void TvekHTMLExport::WriteNavigator() {
    const QString NavFile = GetPicsFolder() + QStringLiteral("nav.html");
    // The report's file as the hosting application knows it: Refresh asks it to build that report again,
    // so the name must stay a file name, relative to its report folder when one is given.
    QString ReportFile = Report != nullptr ? Report->FileName() : QString();
    if (!ReportPath.isEmpty()) {
        const qsizetype At = ReportFile.indexOf(ReportPath);
        if (At >= 0) ReportFile.remove(At, ReportPath.size());
    }
    const QString ReportName = HTMLCodeStr(ReportFile);
    const QString BaseName = QFileInfo(Target()).completeBaseName();
    QString Text;
    if (UseTemplates) {
        if (OnGetNavTemplate)
            OnGetNavTemplate(ReportName, Multipage, PicsInSameFolder, BaseName + u'.', FCurrentPage, Text);
        WriteFile(NavFile, Text.toUtf8());
        return;
    }
    const QString Prefix = PicsInSameFolder ? BaseName + u'.' : QString();
    const QString Refresh =
        RefreshLink.isEmpty()
            ? QStringLiteral(
                  "parent.location = \"result?report=\" + vkRepName + \"&multipage=\" + vkMultipage;")
            : QStringLiteral("parent.location = \"%1\";").arg(vekHTMLScriptString(RefreshLink));
    const QString PrintBody =
        PrintLink.isEmpty() ? QStringLiteral("parent.mainFrame.focus(); parent.mainFrame.print();")
                            : QStringLiteral("parent.location = \"%1\";").arg(vekHTMLScriptString(PrintLink));
    auto Caption = [](const char* Key) {
        return vekHTMLEscapeText(vekResources().Get(QString::fromLatin1(Key)));
    };
    auto Button = [](const QString& Name, const QString& Action, const QString& Caption) {
        return QStringLiteral(
                   "<td width=\"60\" align=\"center\"><button name=\"%1\" class=\"nav\" type=\"button\" "
                   "onclick=\"%2; return false;\">%3</button></td>")
            .arg(Name, Action, Caption);
    };
    const QString NL = QStringLiteral("\r\n");
    QString ServerCells;
    if (Server)
        ServerCells =
            Button(QStringLiteral("bRefresh"), QStringLiteral("RefreshRep()"), Caption("HTMLNavRefresh")) +
            NL + Button(QStringLiteral("bPrint"), QStringLiteral("PrintRep()"), Caption("HTMLNavPrint")) + NL;
    QStringList L;
    L << QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">")
      << QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                        "<meta name=Generator content=\"Vekora %1 %2\"><title></title>"
                        "<style type=\"text/css\"><!--")
             .arg(vekVersion(), QLatin1String(kGenerator))
      << QStringLiteral("body { font-family: Tahoma; font-size: 8px; font-weight: bold; font-style: normal; "
                        "text-align: center; vertical-align: middle; }")
      << QStringLiteral("input {text-align: center}")
      << QStringLiteral(
             ".nav { font : 9pt Tahoma; color : #283e66; font-weight : bold; text-decoration : none;}")
      << QStringLiteral("--></style><script language=\"javascript\" type=\"text/javascript\">")
      << QStringLiteral("  var vkCurPage = 1; vkPgCnt = ") + QString::number(FCurrentPage) +
             QStringLiteral("; var vkRepName = \"") + ReportName + QStringLiteral("\"; var vkMultipage = ") +
             (Multipage ? QStringLiteral("1") : QStringLiteral("0")) + QStringLiteral("; var vkPrefix=\"") +
             vekHTMLScriptString(PathRef(Prefix)) + QStringLiteral("\";")
      << QStringLiteral("  function DoPage(PgN) {") << QStringLiteral("    PgN = parseInt(PgN, 10);")
      << QStringLiteral("    if ((PgN > 0) && (PgN <= vkPgCnt) && (PgN != vkCurPage)) {")
      << QStringLiteral("      if (vkMultipage > 0) parent.mainFrame.location = vkPrefix + PgN + \".html\";")
      << QStringLiteral("      else parent.mainFrame.location = vkPrefix + \"main.html#PageN\" + PgN;")
      << QStringLiteral("      UpdateNav(PgN);")
      << QStringLiteral("    } else document.PgForm.PgEdit.value = vkCurPage;") << QStringLiteral("  }")
      << QStringLiteral("  function UpdateNav(PgN) {") << QStringLiteral("    vkCurPage = PgN;")
      << QStringLiteral("    document.PgForm.PgEdit.value = PgN;")
      << QStringLiteral(
             "    if (PgN == 1) { document.PgForm.bFirst.disabled = 1; document.PgForm.bPrev.disabled = 1; }")
      << QStringLiteral(
             "    else { document.PgForm.bFirst.disabled = 0; document.PgForm.bPrev.disabled = 0; }")
      << QStringLiteral("    if (PgN == vkPgCnt) { document.PgForm.bNext.disabled = 1; "
                        "document.PgForm.bLast.disabled = 1; }")
      << QStringLiteral(
             "    else { document.PgForm.bNext.disabled = 0; document.PgForm.bLast.disabled = 0; }")
      << QStringLiteral("  }") << QStringLiteral("  function RefreshRep() {")
      << QStringLiteral("    ") + Refresh << QStringLiteral("  }")
      << QStringLiteral("  function PrintRep() {") << QStringLiteral("    ") + PrintBody
      << QStringLiteral("  }") << QStringLiteral("</script></head>")
      << QStringLiteral("<body bgcolor=\"#DDDDDD\" text=\"#000000\" leftmargin=\"0\" topmargin=\"4\" "
                        "onload=\"UpdateNav(vkCurPage)\">")
      << QStringLiteral(
             "<form name=\"PgForm\" onsubmit=\"DoPage(document.forms[0].PgEdit.value); return false;\" "
             "action=\"\">")
      << QStringLiteral(
             "<table cellspacing=\"0\" align=\"left\" cellpadding=\"0\" border=\"0\" width=\"100%\">")
      << QStringLiteral("<tr valign=\"middle\">")
      << Button(QStringLiteral("bFirst"), QStringLiteral("DoPage(1)"), Caption("HTMLNavFirst"))
      << Button(QStringLiteral("bPrev"), QStringLiteral("DoPage(Math.max(vkCurPage - 1, 1))"),
                Caption("HTMLNavPrev"))
      << QStringLiteral(
             "<td width=\"100\" align=\"center\"><input type=\"text\" class=\"nav\" name=\"PgEdit\" "
             "value=\"vkCurPage\" size=\"4\"></td>")
      << Button(QStringLiteral("bNext"), QStringLiteral("DoPage(vkCurPage + 1)"), Caption("HTMLNavNext"))
      << Button(QStringLiteral("bLast"), QStringLiteral("DoPage(vkPgCnt)"), Caption("HTMLNavLast"))
      << QStringLiteral("<td width=\"20\">&nbsp;</td>")
      << ServerCells + QStringLiteral("<td align=\"right\">") + Caption("HTMLNavTotal") +
             QStringLiteral(": <script language=\"javascript\" type=\"text/javascript\"> "
                            "document.write(vkPgCnt);</script></td>")
      << QStringLiteral("<td width=\"10\">&nbsp;</td>")
      << QStringLiteral("</tr></table></form></body></html>");
    WriteFile(NavFile, (L.join(NL) + NL).toUtf8());
}

void TvekHTMLExport::WriteFrameset() {
    const QString Title = ReportTitle();
    const QString Folder = GetFrameFolder().replace(u'\\', u'/');
    QString Text;
    if (UseTemplates) {
        if (OnGetMainTemplate) OnGetMainTemplate(Title, Folder, Multipage, Text);
        WriteFile(FileName, Text.toUtf8());
        return;
    }
    const QString Ref = vekHTMLEscapeAttr(PathRef(Folder));
    TDocument D;
    D.Line(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Frameset//EN\" "
                          "\"http://www.w3.org/TR/html4/frameset.dtd\">"));
    D.Line(QStringLiteral("<html><head>"));
    D.Line(QStringLiteral("<title>%1</title>").arg(vekHTMLEscapeText(Title)));
    D.Line(QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
    D.Line(QStringLiteral(
        "<script language=\"javascript\" type=\"text/javascript\"> var vkCurPage = 1;</script></head>"));
    D.Line(QStringLiteral("<frameset rows=\"32,*\" cols=\"*\">"));
    D.Line(QStringLiteral("<frame name=\"topFrame\" src=\"%1nav.html\" noresize scrolling=\"no\">").arg(Ref));
    D.Line(QStringLiteral("<frame name=\"mainFrame\" src=\"%1%2\">")
               .arg(Ref, Multipage ? QStringLiteral("1.html") : QStringLiteral("main.html")));
    D.Line(QStringLiteral("</frameset>"));
    D.Line(QStringLiteral("</html>"));
    WriteFile(FileName, D.Bytes());
}

} // namespace vekora
