#include "export/vekExportRTF.h"

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekProgress.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/text/vekHTMLTags.h"
#include "export/vekExportDialogs.h"
#include "export/vekExportHTML.h"
#include "rtl/DateUtils.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace vekora {

namespace {

const QString kRtfCRLF = QStringLiteral("\r\n");

// Twips per pixel horizontally, and per millimetre for margins.
constexpr long double kTwipsX = 15.05L;
constexpr long double kPageTwips = 15.02L;
constexpr long double kMarginTwips = 56.48L;
// The height in twips of the paragraph that holds floating pictures.
constexpr int kFloatParagraph = 2;

qint64 RtfRound(long double Value) {
    if (!std::isfinite(double(Value))) return 0;
    return qint64(std::nearbyint(std::clamp<long double>(Value, -1e15L, 1e15L)));
}

QString RtfNum(long double Value) {
    return QString::number(RtfRound(Value));
}

QString RtfMemoText(const TvekIEMObject* Obj) {
    return Obj->Memo()->Text();
}

// Blanks only (or nothing).
bool RtfIsBlank(const QString& S) {
    return std::all_of(S.begin(), S.end(), [](QChar C) { return C == u' '; });
}

// A piece of a picture that later objects cut, holding the picture.
bool RtfFloats(const TvekIEMObject* Obj) {
    return Obj->Parent != nullptr && !Obj->IsText && Obj->Image() != nullptr && !Obj->Image()->IsEmpty();
}

// An object that shows something: text or a picture.
bool RtfHasContent(const TvekIEMObject* Obj) {
    if (Obj->IsText) return !RtfMemoText(Obj).trimmed().isEmpty();
    return Obj->Image() != nullptr && !Obj->Image()->IsEmpty();
}

} // namespace

TvekRTFExport::TvekRTFExport(TComponent* AOwner) : TvekCustomExportFilter(AOwner) {
    FilterDesc = vekGet(8504);
    DefaultExt = vekGet(8505);
}

TvekRTFExport::~TvekRTFExport() = default;

void TvekRTFExport::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekRTFExport;
    P.Prop("PictureType", &C::PictureType, &C::PictureType).Default(gpPNG);
    P.Prop("ExportPageBreaks", &C::ExportPageBreaks, &C::ExportPageBreaks).Default(true);
    P.Prop("ExportPictures", &C::ExportPictures, &C::ExportPictures).Default(true);
    P.Prop("OpenAfterExport", &C::OpenAfterExport, &C::OpenAfterExport).Default(false);
    P.Prop("Wysiwyg", &C::Wysiwyg, &C::Wysiwyg).Default(true);
    P.Prop("Creator", &C::Creator, &C::Creator);
    P.Prop("SuppressPageHeadersFooters", &C::SuppressPageHeadersFooters, &C::SuppressPageHeadersFooters)
        .Default(false);
    P.Prop("HeaderFooterMode", &C::HeaderFooterMode, &C::HeaderFooterMode).Default(hfText);
    P.Prop("AutoSize", &C::AutoSize, &C::AutoSize).Default(false);
}

QString TvekRTFExport::GetDescription() {
    return vekResources().Get(QStringLiteral("RTFexport"));
}

// --- text helpers ------------------------------------------------------------------------------------

QString TvekRTFExport::TruncReturns(const QString& S) {
    if (S.size() >= 2 && S.endsWith(kRtfCRLF)) return S.left(S.size() - 2);
    return S;
}

QString TvekRTFExport::StrToRTFSlash(const QString& S) {
    QString Result;
    Result.reserve(S.size() + 8);
    for (qsizetype I = 0; I < S.size(); ++I) {
        const QChar C = S[I];
        if (C == u'\\')
            Result += QStringLiteral("\\\\");
        else if (C == u'{')
            Result += QStringLiteral("\\{");
        else if (C == u'}')
            Result += QStringLiteral("\\}");
        else if (C == u'\r' && I + 1 < S.size() && S[I + 1] == u'\n' && I + 2 < S.size())
            Result += QStringLiteral("\\line\r");
        else
            Result += C;
    }
    return Result;
}

QString TvekRTFExport::StrToRTFUnicode(const QString& S) {
    QString Result;
    Result.reserve(S.size());
    for (QChar C : S) {
        if (C.unicode() > 127)
            Result += QStringLiteral("\\u%1\\'3f").arg(C.unicode());
        else
            Result += C;
    }
    return Result;
}

QString TvekRTFExport::GetRTFColor(TAlphaColor Color) {
    if (Color == 0) return QStringLiteral("\\red255\\green255\\blue255;");
    const quint32 C = quint32(Color);
    return QStringLiteral("\\red%1\\green%2\\blue%3;")
        .arg((C >> 16) & 0xFF)
        .arg((C >> 8) & 0xFF)
        .arg(C & 0xFF);
}

QString TvekRTFExport::GetRTFFontStyle(TFontStyles Styles) {
    QString Result;
    if (Styles.Contains(fsItalic)) Result += QStringLiteral("\\i");
    if (Styles.Contains(fsBold)) Result += QStringLiteral("\\b");
    if (Styles.Contains(fsUnderline)) Result += QStringLiteral("\\ul");
    return Result;
}

QString TvekRTFExport::GetRTFHAlignment(TvekHAlign A) {
    switch (A) {
    case haRight: return QStringLiteral("\\qr");
    case haCenter: return QStringLiteral("\\qc");
    case haBlock: return QStringLiteral("\\qj");
    default: return QStringLiteral("\\ql");
    }
}

QString TvekRTFExport::GetRTFVAlignment(TvekVAlign A) {
    switch (A) {
    case vaCenter: return QStringLiteral("\\clvertalc");
    case vaBottom: return QStringLiteral("\\clvertalb");
    default: return QStringLiteral("\\clvertalt");
    }
}

int TvekRTFExport::GetRTFFontColor(const QString& Entry) {
    qsizetype I = FColors.indexOf(Entry);
    if (I < 0) {
        FColors.append(Entry);
        I = FColors.size() - 1;
    }
    return int(I) + 1;
}

int TvekRTFExport::GetRTFFontName(const QString& Name, int Charset) {
    qsizetype I = FFonts.indexOf(Name);
    if (I < 0) {
        FFonts.append(Name);
        FCharsets.push_back(Charset);
        I = FFonts.size() - 1;
    }
    return int(I);
}

QString TvekRTFExport::GetRTFBorders(const TvekIEMStyle* Style) {
    const QString Width = RtfNum(Style->FrameWidth * 20.0L);
    const int Color = GetRTFFontColor(GetRTFColor(Style->FrameColor));
    QString Kind;
    if (Style->FrameStyle == fsDouble)
        Kind = QStringLiteral("\\brdrdb");
    else if (Style->FrameStyle != fsSolid)
        Kind = QStringLiteral("\\brdrdashsm");
    const QString Line = QStringLiteral("\\brdrs\\brdrw%1\\brdrcf%2%3").arg(Width).arg(Color).arg(Kind);
    QString Result;
    const std::pair<TvekFrameType, const char*> Sides[] = {
        {ftTop, "\\clbrdrt"}, {ftLeft, "\\clbrdrl"}, {ftBottom, "\\clbrdrb"}, {ftRight, "\\clbrdrr"}};
    for (const auto& [Side, Word] : Sides)
        if (Style->FrameTyp.Contains(Side)) Result += QLatin1String(Word) + Line;
    return Result;
}

// --- the export --------------------------------------------------------------------------------------

TModalResult TvekRTFExport::ShowModal() {
    int Mode = int(HeaderFooterMode);
    bool Continuous = SuppressPageHeadersFooters;
    TvekExportDialogSpec Spec;
    Spec.Caption = vekGet(8500);
    Spec.FileFilter = vekGet(8504);
    Spec.DefaultExt = vekGet(8505);
    Spec.SettingsCaption = vekGet(8);
    Spec.Checks = {{vekGet(8501), &ExportPictures},
                   {vekGet(6), &ExportPageBreaks},
                   {vekGet(8502), &Wysiwyg},
                   {vekGet(8950), &Continuous}};
    Spec.Choices = {{vekGet(8951), {vekGet(8952), vekGet(8953), vekGet(8954)}, &Mode}};
    Spec.OpenAfterExport = &OpenAfterExport;
    Spec.OpenAfterText = vekGet(8503);
    Spec.PageNumberKeys = true;
    const TModalResult Result = vekRunExportDialog(this, Spec);
    if (Result != mrOk) return Result;
    HeaderFooterMode = TvekHeaderFooterMode(std::clamp(Mode, 0, 2));
    // Headers and footers as the document's own are wanted once, not on every page.
    SuppressPageHeadersFooters = Continuous || HeaderFooterMode == hfPrint;
    return Result;
}

bool TvekRTFExport::Start() {
    FMatrix = vekOpenDocumentGrid(this, FOutput, vekGet(8505));
    if (FMatrix == nullptr) return false;
    FCurrentPage = 0;
    // The report's anchors become bookmarks, and links to them jump there.
    FMatrix->Report = Report;
    FMatrix->ShowProgress = ShowProgress;
    FMatrix->Inaccuracy = Wysiwyg ? 0.5 : 5;
    FMatrix->RotatedImage = true;
    FMatrix->RichText = true;
    FMatrix->PlainRich = false;
    FMatrix->FillArea = true;
    FMatrix->CropFillArea = true;
    FMatrix->DeleteHTMLTags = false;
    FMatrix->Background = false;
    FMatrix->BackImage = false;
    FMatrix->Printable = ExportNotPrintable;
    FMatrix->EMFPictures = PictureType != gpBMP;
    FFonts.clear();
    FCharsets.clear();
    FColors.clear();
    return true;
}

void TvekRTFExport::StartPage(TvekComponent*, int) {
    ++FCurrentPage;
}

void TvekRTFExport::ExportObject(TvekComponent* Obj) {
    if (FMatrix == nullptr || Obj == nullptr) return;
    auto* View = dynamic_cast<TvekView*>(Obj);
    if (View != nullptr && !View->Printable() && !ExportNotPrintable) return;
    if (auto* Band = dynamic_cast<TvekBand*>(Obj)) {
        if (dynamic_cast<TvekPageHeader*>(Band) != nullptr) FMatrix->SetPageHeader(Band);
        if (dynamic_cast<TvekPageFooter*>(Band) != nullptr) FMatrix->SetPageFooter(Band);
        return;
    }
    if (View == nullptr) return;
    if (dynamic_cast<TvekCustomMemoView*>(View) != nullptr || ExportPictures) FMatrix->AddObject(View);
}

void TvekRTFExport::FinishPage(TvekComponent* Page, int Index) {
    auto* P = dynamic_cast<TvekReportPage*>(Page);
    if (P == nullptr || FMatrix == nullptr) return;
    FMatrix->AddPageAnchors(P, Index);
    FMatrix->AddPage(P->Orientation(), P->FMirrorMargins, P->Width(), P->Height(), P->LeftMargin(),
                     P->TopMargin(), P->RightMargin(), P->BottomMargin(), Index);
}

void TvekRTFExport::Finish() {
    if (FMatrix == nullptr) return;
    if (!vekWriteDocumentGrid(this, FOutput, FMatrix, [this](TStream* Out) { ExportPage(Out); })) return;
    if (OpenAfterExport && Stream == nullptr) ShellExecute(FileName);
}

void TvekRTFExport::PrepareExport() {
    for (int I = 0; I < FMatrix->GetObjectsCount(); ++I) {
        const TvekIEMObject* Obj = FMatrix->GetObjectById(I);
        const TvekIEMStyle* S = Obj->Style;
        if (S == nullptr) continue;
        GetRTFFontColor(GetRTFColor(S->Color));
        GetRTFFontColor(GetRTFColor(S->FrameColor));
        if (Obj->IsText) {
            GetRTFFontColor(GetRTFColor(S->Font->Color()));
            GetRTFFontName(S->Font->Name(), S->Charset);
        }
    }
}

QString TvekRTFExport::SetPageProp(int Page) const {
    const TvekIEMatrix& M = *FMatrix;
    QString Result =
        QStringLiteral("\\pgwsxn%1\\pghsxn%2\\marglsxn%3\\margrsxn%4\\margtsxn%5\\margbsxn%6")
            .arg(RtfNum(M.GetPageWidth(Page) * kPageTwips), RtfNum(M.GetPageHeight(Page) * kPageTwips),
                 RtfNum(M.GetPageLMargin(Page) * kMarginTwips), RtfNum(M.GetPageRMargin(Page) * kMarginTwips),
                 RtfNum(M.GetPageTMargin(Page) * kMarginTwips),
                 RtfNum(M.GetPageBMargin(Page) * kMarginTwips)) +
        kRtfCRLF;
    if (M.GetPageOrientation(Page) == poLandscape) Result += QStringLiteral("\\lndscpsxn") + kRtfCRLF;
    return Result;
}

namespace {

// The field instruction's argument of an object's link: a web address (as HTML would link it), the
// bookmark of an anchor, or the bookmark at the top of a page; empty without a link.
QString RtfLinkTarget(const TvekIEMObject* Obj) {
    const QString& URL = Obj->URL;
    if (URL.isEmpty()) return QString();
    auto Local = [](const QString& Name) { return QStringLiteral("\\\\l \"%1\"").arg(Name); };
    if (!Obj->Anchor.isEmpty()) return Local(TvekIEMatrix::AnchorName(Obj->Anchor));
    if (URL.startsWith(u'@')) {
        bool Ok = false;
        const int Page = URL.mid(1).trimmed().toInt(&Ok);
        return Ok && Page > 0 ? Local(TvekIEMatrix::PageAnchorName(Page)) : QString();
    }
    const QString Safe = vekHTMLSafeURL(URL);
    if (Safe.isEmpty()) return QString();
    return u'"' + TvekRTFExport::StrToRTFSlash(Safe) + u'"';
}

} // namespace

QString TvekRTFExport::TextCell(const TvekIEMObject* Obj, long double f, const QString& Bookmarks) {
    static const TvekIEMStyle Plain;
    const TvekIEMStyle* S = Obj->Style != nullptr ? Obj->Style : &Plain;
    // The same font and size for right-to-left and complex scripts (\af, \afs): without them readers
    // show Hebrew or Arabic in their own default size.
    const QString F = QStringLiteral("\\f%1\\fs%2\\af%1\\afs%2%3\\cf%4")
                          .arg(GetRTFFontName(S->Font->Name(), S->Charset))
                          .arg(RtfRound(S->Font->Size() * 2.0L))
                          .arg(GetRTFFontStyle(S->Font->Style()))
                          .arg(GetRTFFontColor(GetRTFColor(S->Font->Color())));
    QString T;
    if (Obj->HTMLTags) {
        const QString Source = StrToRTFSlash(TruncReturns(RtfMemoText(Obj)));
        QString Stripped = Source;
        TvekHTMLTagsList Tags;
        Tags.SetDefaults(S->Font->Color(), int(RtfRound(S->Font->Size())), S->Font->Style());
        Tags.AllowTags = true;
        Tags.Position = 1;
        Tags.ExpandHTMLTags(Stripped);
        bool Bold = false, Italic = false, Underline = false;
        TAlphaColor Color = S->Color;
        auto Switch = [&T](bool On, bool& Open, const char* OnWord, const char* OffWord) {
            if (On && !Open) {
                T += QLatin1String(OnWord);
                Open = true;
            } else if (!On && Open) {
                T += QLatin1String(OffWord);
                Open = false;
            }
        };
        for (int L = 0; L < Tags.Count(); ++L) {
            const TvekHTMLTags* Line = Tags.Items(L);
            for (int I = 0; I < Line->Count(); ++I) {
                const TvekHTMLTag* Tag = Line->Items(I);
                Switch(Tag->Style.Contains(fsBold), Bold, "\\b ", "\\b0 ");
                Switch(Tag->Style.Contains(fsItalic), Italic, "\\i ", "\\i0 ");
                Switch(Tag->Style.Contains(fsUnderline), Underline, "\\ul ", "\\ul0 ");
                if (Tag->Color != Color) {
                    T += QStringLiteral("\\cf%1 ").arg(GetRTFFontColor(GetRTFColor(Tag->Color)));
                    Color = Tag->Color;
                }
                const int Pos = Tag->Position - 1;
                if (Pos >= 0 && Pos < Source.size()) T += StrToRTFUnicode(QString(Source[Pos]));
            }
        }
        T += QStringLiteral("\\plain");
    } else {
        T = StrToRTFUnicodeEx(TruncReturns(RtfMemoText(Obj)));
    }
    QString P;
    if (!RtfIsBlank(T) && !Obj->IsRichText) {
        long double B = (S->GapY + S->LineSpacing - 1) * f;
        if (B < 0) B = 0;
        const qint64 K = RtfRound(S->CharSpacing * 15);
        // The gap on the right as on the left (\ri): a number set to the right touched the border.
        P = QStringLiteral("\\sb%1\\li%2\\ri%2\\fi%3\\expnd%4\\expndtw%5\\sl-%6\\slmult0")
                .arg(RtfNum(B), RtfNum(S->GapX / 2 * kTwipsX), RtfNum(S->ParagraphGap * kTwipsX))
                .arg(K / 5)
                .arg(K)
                .arg(RtfNum((S->Font->Size() * 96.0L / 72.0L + S->LineSpacing) * f * 0.98L));
        if (S->WordBreak) P += QStringLiteral("\\hyphauto1\\hyphcaps1");
    }
    const QString Target = RtfLinkTarget(Obj);
    if (!Target.isEmpty())
        T = QStringLiteral("{\\field{\\*\\fldinst HYPERLINK %1}{\\fldrslt ").arg(Target) + T +
            QStringLiteral("}}");
    QString Cell =
        GetRTFHAlignment(S->HAlign) + u'{' + F + P + u' ' + Bookmarks + T + QStringLiteral("\\cell}");
    const QString Par = QStringLiteral("\\par\r\n\\cell");
    while (Cell.contains(Par)) Cell.replace(Cell.indexOf(Par), Par.size(), QStringLiteral("\\cell"));
    return Cell;
}

// The picture encoded as the filter's type, as upper-case hexadecimal lines of 64 bytes.
QByteArray TvekRTFExport::PictureHex(const TBitmap* Picture) const {
    TMemoryStream Encoded;
    SaveGraphicAs(Picture, &Encoded, PictureType == gpJPG ? gpJPG : gpPNG);
    const QByteArray Hex = Encoded.Bytes().toHex().toUpper();
    QByteArray Result;
    for (qsizetype I = 0; I < Hex.size(); I += 128) Result += Hex.mid(I, 128) + "\r\n";
    return Result;
}

QByteArray TvekRTFExport::BlipWord() const {
    return PictureType == gpJPG ? QByteArrayLiteral("jpegblip") : QByteArrayLiteral("pngblip");
}

void TvekRTFExport::SaveGraphic(const TBitmap* Picture, QByteArray& To, long double Width, long double Height,
                                long double f) {
    // The size in twips its cell has (picwgoal, pichgoal): without it readers size the picture by
    // their own reading of the other words, taller than its rows, which cut its bottom off.
    To += QStringLiteral("{\\sb0\\li0\\sl0\\slmult0 {\\pict\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4"
                         "\\picscalex98\\picscaley98\\piccropl0\\piccropr0\\piccropt0\\piccropb0\\")
              .arg(RtfNum(Width * 25.3L), RtfNum(Height * 25.3L), RtfNum(Width * kTwipsX), RtfNum(Height * f))
              .toLatin1() +
          BlipWord() + "\r\n";
    To += PictureHex(Picture);
    To += "}\\cell}\r\n";
}

QByteArray TvekRTFExport::FloatingPicture(const TBitmap* Picture, qint64 X, qint64 Y, qint64 Width,
                                          qint64 Height, int Number) const {
    // Behind the text, no text wrapped around it, placed from the left margin and from the top of the
    // paragraph that holds it.
    QByteArray Result = QStringLiteral("{\\shp{\\*\\shpinst\\shpleft%1\\shptop%2\\shpright%3\\shpbottom%4"
                                       "\\shpfhdr0\\shpbxmargin\\shpbypara\\shpwr3\\shpwrk0\\shpfblwtxt1"
                                       "\\shpz%5\\shplid%6")
                            .arg(X)
                            .arg(Y)
                            .arg(X + Width)
                            .arg(Y + Height)
                            .arg(Number)
                            .arg(1025 + Number)
                            .toLatin1();
    Result += "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fBehindDocument}{\\sv 1}}"
              "{\\sp{\\sn posrelh}{\\sv 0}}{\\sp{\\sn posrelv}{\\sv 2}}\r\n";
    Result += QStringLiteral("{\\sp{\\sn pib}{\\sv {\\pict\\picw%1\\pich%2\\picwgoal%1\\pichgoal%2\\")
                  .arg(Width)
                  .arg(Height)
                  .toLatin1() +
              BlipWord() + "\r\n";
    Result += PictureHex(Picture);
    Result += "}}}}}\r\n";
    return Result;
}

QByteArray
TvekRTFExport::WithFloatingPictures(const QByteArray& Body, const std::map<int, QByteArray>& Floating,
                                    const std::vector<std::pair<qsizetype, qint64>>& Written) const {
    if (Floating.empty()) return Body;
    QByteArray Result;
    Result.reserve(Body.size() + qsizetype(Floating.size()) * 64);
    const QByteArray Height = AutoSize ? QByteArrayLiteral("\\trrh") : QByteArrayLiteral("\\trrh-");
    qsizetype Done = 0;
    for (const auto& [Row, Pictures] : Floating) {
        const auto [At, h] = Written[size_t(Row)];
        Result.append(Body.constData() + Done, At - Done);
        Result += QStringLiteral("\\pard\\plain\\fs2\\sl-%1\\slmult0").arg(kFloatParagraph).toLatin1() +
                  Pictures + "\\par\r\n";
        Done = At;
        if (h <= kFloatParagraph) continue;
        // The row gives up the paragraph's height, so nothing below moves: in its definition and
        // again in its end mark.
        const QByteArray Old = Height + QByteArray::number(h) + "\\trgaph",
                         New = Height + QByteArray::number(h - kFloatParagraph) + "\\trgaph";
        for (int N = 0; N < 2; ++N) {
            const qsizetype Found = Body.indexOf(Old, Done);
            if (Found < 0) break;
            Result.append(Body.constData() + Done, Found - Done);
            Result += New;
            Done = Found + Old.size();
        }
    }
    Result.append(Body.constData() + Done, Body.size() - Done);
    return Result;
}

void TvekRTFExport::ExportPage(TStream* Out) {
    TvekIEMatrix& M = *FMatrix;
    PrepareExport();
    std::vector<int> Visits(size_t(M.GetObjectsCount()), -1);

    // The body is written first: a coloured run of tagged text adds its colour to the table.
    QByteArray Body;
    auto Line = [&Body](const QString& S) { Body += S.toLatin1() + "\r\n"; };
    std::unique_ptr<TvekProgress> Progress;
    if (ShowProgress) {
        Progress = std::make_unique<TvekProgress>();
        Progress->Execute(M.Height() - 1, vekResources().Get(QStringLiteral("ProgressWait")), true, true);
    }
    long double f = 15.0;
    const int Pages = M.GetPagesCount();
    int p = 0;
    Body += SetPageProp(0).toLatin1();
    enum TPass { Header, Footer, Main };
    std::vector<TPass> Passes;
    if (HeaderFooterMode == hfPrint) Passes = {Header, Footer};
    Passes.push_back(Main);
    bool Cancelled = false;
    // Bookmarks of rows not written (the space at a page break) wait for the next cell written.
    QString Bookmarks;
    // A picture that later objects cut (a box under texts) floats whole behind the table, at its own
    // place; a piece of it in a cell would show a strip only. Readers lay out a floating picture
    // anchored in a cell as if text flowed around it, which narrows the texts of the cells beside and
    // below, so it is anchored in a paragraph of its own just above the row of the picture's top edge.
    // Per written row of the body: where its text starts, and its height.
    std::vector<std::pair<qsizetype, qint64>> Written(size_t(std::max(M.Height(), 0)), {-1, 0});
    std::map<int, QByteArray> Floating;
    int FloatCount = 0;
    // The first row of the current page: a picture floats on its own page.
    int PageTop = 0;
    // The objects whose pictures float: their pieces (the cells they covered) show them.
    std::set<const TvekIEMObject*> Floated;
    for (int I = 0; I < M.GetObjectsCount(); ++I) {
        const TvekIEMObject* Obj = M.GetObjectById(I);
        if (RtfFloats(Obj)) Floated.insert(Obj->Parent);
    }
    for (const TPass Pass : Passes) {
        if (Pass == Header) Line(QStringLiteral("{\\header "));
        if (Pass == Footer) Line(QStringLiteral("{\\footer "));
        if (Pages == 1) f = 14.5;
        for (int r = 0; r < M.Height() - 1 && !Cancelled; ++r) {
            if (Progress) {
                Progress->Tick();
                if (Progress->Terminated()) {
                    Cancelled = true;
                    break;
                }
            }
            if (Pass == Main)
                for (const QString& Name : M.GetRowAnchors(r))
                    Bookmarks += QStringLiteral("{\\*\\bkmkstart %1}{\\*\\bkmkend %1}").arg(Name);
            if (Pass == Main && ExportPageBreaks && p < Pages && M.GetYPosById(r) >= M.GetPageBreak(p)) {
                // Between the rows of a table a section break starts no page in every reader: a page
                // break does, in a paragraph of its own too small to take room from the page it starts.
                // A section break follows only where the next page's size or margins differ.
                const bool NewSection = p + 1 < Pages && SetPageProp(p + 1) != SetPageProp(p);
                Line(QStringLiteral("\\pard\\plain\\fs2\\sl-15\\slmult0") +
                     (NewSection ? QStringLiteral("\\sect") : QStringLiteral("\\page\\par")));
                ++p;
                PageTop = r;
                if (NewSection) Body += SetPageProp(p).toLatin1();
                if (p == Pages - 1) f = 14.5;
                // The row at the break is the space between the pages; one that shows something (a
                // page whose content starts right at its top, or a floating picture's top) is kept.
                bool Shows = false;
                for (int x = 0; x < M.Width() && !Shows; ++x) {
                    const TvekIEMObject* Obj = M.GetObject(x, r);
                    Shows = Obj != nullptr && Visits[size_t(M.GetCell(x, r))] == -1 &&
                            (RtfHasContent(Obj) || Floated.count(Obj->Parent) != 0);
                }
                if (!Shows) continue;
            }
            const long double Height = M.GetYPosById(r + 1) - M.GetYPosById(r);
            const qint64 h = RtfRound(Height * f);
            QString Def = (AutoSize ? QStringLiteral("\\trrh") : QStringLiteral("\\trrh-")) +
                          QString::number(h) + QStringLiteral("\\trgaph15");
            const long double Left =
                RtfRound(M.GetXPosById(0)) + RtfRound(M.GetPageLMargin(p) * kMarginTwips / kTwipsX);
            QByteArray Cells;
            bool Shows = false;
            std::vector<const TvekIEMObject*> ToFloat;
            // The first column is the space left of everything; an object that starts there all the
            // same still gets its cell.
            for (int x = 0; x < M.Width(); ++x) {
                const int Id = M.GetCell(x, r);
                if (Id < 0) continue;
                TvekIEMObject* Obj = M.GetObjectById(Id);
                if (Pass == Header && !Obj->Header) continue;
                if (Pass == Footer && !Obj->Footer) continue;
                if (Pass == Main && HeaderFooterMode != hfText && (Obj->Header || Obj->Footer)) continue;
                int& Visit = Visits[size_t(Id)];
                if (Visit == r + 1) continue;
                static const TvekIEMStyle Plain;
                const TvekIEMStyle* S = Obj->Style != nullptr ? Obj->Style : &Plain;
                const TvekRect Bounds = M.GetObjectBounds(Obj);
                const QString CellX = QStringLiteral("\\cellx") + RtfNum((Bounds.Right - Left) * kTwipsX);
                if (Visit == -1) {
                    int ox = 0, oy = 0, dx = 0, dy = 0;
                    M.GetObjectPos(Id, ox, oy, dx, dy);
                    if (dy > 1) Def += QStringLiteral("\\clvmgf");
                    if ((quint32(S->Color) & 0xFFFFFFu) != 0xFFFFFFu)
                        Def += QStringLiteral("\\clcbpat%1").arg(GetRTFFontColor(GetRTFColor(S->Color)));
                    Def +=
                        GetRTFVAlignment(S->VAlign) + GetRTFBorders(S) + QStringLiteral("\\cltxlrtb") + CellX;
                    const QString Marks = Pass == Main ? std::exchange(Bookmarks, QString()) : QString();
                    if (Obj->IsText) {
                        Cells += TextCell(Obj, f, Marks).toLatin1();
                        Shows = true;
                    } else if (ExportPictures && Obj->Image() != nullptr && !Obj->Image()->IsEmpty()) {
                        if (Pass == Main && RtfFloats(Obj)) {
                            ToFloat.push_back(Obj);
                            Cells += "{" + Marks.toLatin1() + "\\cell}";
                        } else {
                            Cells += Marks.toLatin1();
                            SaveGraphic(Obj->Image(), Cells, Obj->Width, Obj->Height, f);
                        }
                        Shows = true;
                    } else {
                        // Every cell the row defines gets its content, so the cells after it keep
                        // their places.
                        Cells += "{" + Marks.toLatin1() + "\\cell}";
                        // A piece of a floating picture shows it.
                        Shows = Shows || (Pass == Main && Floated.count(Obj->Parent) != 0);
                    }
                } else {
                    Def +=
                        QStringLiteral("\\clvmrg") + GetRTFBorders(S) + QStringLiteral("\\cltxlrtb") + CellX;
                    Cells += QStringLiteral("{\\fs%1\\cell}").arg(std::min<qint64>(h / 15, 20)).toLatin1();
                    Shows = true;
                }
                Visit = r + 1;
            }
            if (!Shows) continue;
            if (Pass == Main) Written[size_t(r)] = {Body.size(), h};
            for (const TvekIEMObject* Piece : ToFloat) {
                const TvekIEMObject* Whole = Piece->Parent;
                // The row of the picture's top edge (a row edge that close is that edge), or the first
                // row written after it (a page's first rows are not written).
                int Anchor = r;
                while (Anchor > PageTop && M.GetYPosById(Anchor) > Whole->Top + M.Inaccuracy) --Anchor;
                while (Written[size_t(Anchor)].first < 0) ++Anchor;
                const qint64 Top = kFloatParagraph + RtfRound((Whole->Top - M.GetYPosById(Anchor)) * f);
                // The table begins its gap left of the margin.
                const qint64 X = RtfRound((Whole->Left - Left) * kTwipsX) - 15;
                Floating[Anchor] += FloatingPicture(Piece->Image(), X, Top, RtfRound(Whole->Width * kTwipsX),
                                                    RtfRound(Whole->Height * f), ++FloatCount);
            }
            Line(QStringLiteral("\\trowd") + Def + QStringLiteral("\\pard\\intbl"));
            Body += Cells;
            Line(QStringLiteral("\\pard\\intbl{\\trowd") + Def + QStringLiteral("\\row}"));
        }
        if (Pass != Main) Line(QStringLiteral("}"));
    }
    Body = WithFloatingPictures(Body, Floating, Written);
    Line(QStringLiteral("}"));

    QByteArray Doc;
    auto DocLine = [&Doc](const QString& S) { Doc += S.toLatin1() + "\r\n"; };
    DocLine(QStringLiteral("{\\rtf1\\ansi"));
    auto Table = [&DocLine](QString Text, const QStringList& Entries) {
        for (const QString& Entry : Entries) {
            if (Text.size() + Entry.size() >= 255) {
                DocLine(Text);
                Text.clear();
            }
            Text += Entry;
        }
        DocLine(Text + u'}');
    };
    QStringList Fonts;
    for (qsizetype I = 0; I < FFonts.size(); ++I)
        Fonts << QStringLiteral("{\\f%1\\fcharset%2 %3}")
                     .arg(I)
                     .arg(FCharsets[size_t(I)])
                     .arg(StrToRTFUnicodeEx(FFonts[I]));
    Table(QStringLiteral("{\\fonttbl"), Fonts);
    Table(QStringLiteral("{\\colortbl;"), FColors);
    int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
    DecodeDate(CreationTime, Year, Month, Day);
    DecodeTime(CreationTime, Hour, Min, Sec, MSec);
    TvekReportOptions* Options = Report != nullptr ? Report->ReportOptions() : nullptr;
    DocLine(QStringLiteral("{\\info{\\title %1}{\\author %2}{\\creatim\\yr%3\\mo%4\\dy%5\\hr%6\\min%7}}")
                .arg(StrToRTFUnicodeEx(Options != nullptr ? Options->Name : QString()),
                     StrToRTFUnicodeEx(Creator))
                .arg(Year, 4, 10, QChar(u'0'))
                .arg(Month, 2, 10, QChar(u'0'))
                .arg(Day, 2, 10, QChar(u'0'))
                .arg(Hour, 2, 10, QChar(u'0'))
                .arg(Min, 2, 10, QChar(u'0')));
    Doc += Body;
    Out->WriteBuffer(Doc);
}

} // namespace vekora
