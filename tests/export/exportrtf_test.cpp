// The RTF export: escaping, colour and font tables, cell words, merged rows, pictures, tagged text,
// header and footer groups, row heights per page, and LibreOffice reading the document back.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekRes.h"
#include "export/vekExportLibrary.h"
#include "export/vekExportRTF.h"
#include "rtl/Streams.h"
#include "tests/support/OfficeConvert.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vekora;

namespace {

constexpr TAlphaColor kRtfRed = TAlphaColor(0xFFFF0000u);
constexpr TAlphaColor kRtfWhite = TAlphaColor(0xFFFFFFFFu);
const TvekFrameTypes kRtfAllSides{ftLeft, ftRight, ftTop, ftBottom};

struct TRtfObject {
    QString Text;
    double Left, Top, Width, Height;
    std::function<void(TvekMemoView&)> Setup = {};
    int Page = 0;
    // 1: in the page header band, 2: in the page footer band.
    int Band = 0;
};

// Exports the objects through the filter into memory. Pages have no margins and are 400 x 300 pixels.
QString ExportRtf(const std::vector<TRtfObject>& Objects, int Pages = 1,
                  const std::function<void(TvekRTFExport&)>& Setup = {},
                  const std::vector<TvekView*>& Extra = {},
                  const std::function<void(TvekReportPage&, int)>& PageSetup = {}, int ExtraPage = 0) {
    vekRegisterExportLibrary();
    std::unique_ptr<TvekRTFExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekRTFExport>());
    TMemoryStream Out;
    Filter->Stream = &Out;
    Filter->ShowProgress = false;
    if (Setup) Setup(*Filter);
    EXPECT_TRUE(Filter->Start());
    TvekPageHeader Header(nullptr);
    TvekPageFooter Footer(nullptr);
    std::vector<std::unique_ptr<TvekMemoView>> Views;
    for (int P = 0; P < Pages; ++P) {
        TvekReportPage Page(nullptr);
        Page.SetBounds(0, 0, 400, 300);
        Page.SetLeftMargin(0);
        Page.SetTopMargin(0);
        Page.SetRightMargin(0);
        Page.SetBottomMargin(0);
        if (PageSetup) PageSetup(Page, P);
        Filter->StartPage(&Page, P);
        if (P == 0) {
            Filter->ExportObject(&Header);
            Filter->ExportObject(&Footer);
        }
        if (P == ExtraPage)
            for (TvekView* V : Extra) Filter->ExportObject(V);
        for (const TRtfObject& O : Objects) {
            if (O.Page != P) continue;
            Views.push_back(std::make_unique<TvekMemoView>(nullptr));
            TvekMemoView* M = Views.back().get();
            if (O.Band == 1) M->SetParent(&Header);
            if (O.Band == 2) M->SetParent(&Footer);
            M->SetBounds(O.Left, O.Top, O.Width, O.Height);
            M->SetWordWrap(false);
            M->Memo()->SetText(O.Text);
            if (O.Setup) O.Setup(*M);
            Filter->ExportObject(M);
        }
        Filter->FinishPage(&Page, P);
    }
    Filter->Finish();
    for (auto& V : Views) V->SetParent(nullptr);
    return QString::fromLatin1(Out.Bytes());
}

// The 1-based number of a colour table entry, 0 when it is not in the table.
int ColourNumber(const QString& Doc, const QString& Entry) {
    const qsizetype From = Doc.indexOf(u"{\\colortbl;");
    const qsizetype To = Doc.indexOf(u'}', From);
    const QString Table = Doc.mid(From + 11, To - From - 11).remove(QStringLiteral("\r\n"));
    const QStringList Entries = Table.split(u';', Qt::SkipEmptyParts);
    return int(Entries.indexOf(Entry.chopped(1))) + 1;
}

} // namespace

TEST(RTFExport, TextIsEscapedAndNonAsciiBecomesUnicodeWords) {
    const struct {
        QString Text;
        const char* Rtf;
    } Cases[] = {
        {QStringLiteral("a{b}\\c"), "a\\{b\\}\\\\c"},
        {QStringLiteral("é"), "\\u233\\'3f"},
        {QStringLiteral("€"), "\\u8364\\'3f"},
        // A character beyond 16 bits goes as its two UTF-16 halves.
        {QStringLiteral("😀"), "\\u55357\\'3f\\u56832\\'3f"},
        {QStringLiteral("A\r\nB\r\n"), "A\\line\r\nB"},
        // A text ending with an empty line keeps its last CR LF as plain characters.
        {QStringLiteral("A\r\n\r\n"), "A\r\n"},
        {QStringLiteral("\r\n"), ""},
        {QStringLiteral("x"), "x"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TvekRTFExport::StrToRTFUnicodeEx(TvekRTFExport::TruncReturns(C.Text)),
                  QString::fromUtf8(C.Rtf))
            << C.Text.toStdString();
}

TEST(RTFExport, ColourStyleAndAlignmentWords) {
    EXPECT_EQ(TvekRTFExport::GetRTFColor(0), u"\\red255\\green255\\blue255;");
    EXPECT_EQ(TvekRTFExport::GetRTFColor(kRtfWhite), u"\\red255\\green255\\blue255;");
    EXPECT_EQ(TvekRTFExport::GetRTFColor(TAlphaColor(0x80102030u)), u"\\red16\\green32\\blue48;");
    EXPECT_EQ(TvekRTFExport::GetRTFFontStyle({fsBold, fsItalic, fsUnderline, fsStrikeout}), u"\\i\\b\\ul");
    EXPECT_EQ(TvekRTFExport::GetRTFFontStyle({}), u"");
    EXPECT_EQ(TvekRTFExport::GetRTFHAlignment(haBlock), u"\\qj");
    EXPECT_EQ(TvekRTFExport::GetRTFHAlignment(haCenter), u"\\qc");
    EXPECT_EQ(TvekRTFExport::GetRTFVAlignment(vaBottom), u"\\clvertalb");
    EXPECT_EQ(TvekRTFExport::GetRTFVAlignment(vaCenter), u"\\clvertalc");
}

TEST(RTFExport, CellsCarryFillBordersAndFont) {
    const QString Doc = ExportRtf({{"white", 10, 10, 100, 20,
                                    [](TvekMemoView& M) {
                                        M.SetColor(kRtfWhite);
                                        M.Frame()->SetTyp(kRtfAllSides);
                                        M.Frame()->SetWidth(1);
                                        M.Font()->SetSize(10);
                                    }},
                                   {"none", 110, 10, 100, 20,
                                    [](TvekMemoView& M) {
                                        M.SetColor(0);
                                        M.Frame()->SetTyp({ftTop});
                                        M.Frame()->SetStyle(fsDot);
                                    }},
                                   {"red", 210, 10, 100, 20, [](TvekMemoView& M) {
                                        M.SetColor(kRtfRed);
                                        M.Frame()->SetTyp({ftBottom});
                                        M.Frame()->SetStyle(fsDouble);
                                        M.Font()->SetStyle({fsBold});
                                    }}});
    const int White = ColourNumber(Doc, QStringLiteral("\\red255\\green255\\blue255;"));
    const int Red = ColourNumber(Doc, QStringLiteral("\\red255\\green0\\blue0;"));
    ASSERT_GT(White, 0) << Doc.toStdString();
    ASSERT_GT(Red, 0);
    // No colour and white share the one white entry; a cell without a fill shows the white beneath it,
    // and a white cell needs no fill word. The row definition comes twice: before the cells and in the
    // row group.
    EXPECT_EQ(Doc.count(u"\\red255\\green255\\blue255;"), 1);
    EXPECT_EQ(Doc.count(QStringLiteral("\\clcbpat%1\\").arg(White)), 0) << Doc.toStdString();
    EXPECT_EQ(Doc.count(QStringLiteral("\\clcbpat%1\\").arg(Red)), 2);
    EXPECT_TRUE(Doc.contains(u"\\clbrdrt\\brdrs\\brdrw20\\brdrcf")) << Doc.toStdString();
    EXPECT_TRUE(Doc.contains(QRegularExpression(QStringLiteral("\\\\clbrdrt\\\\brdrs\\\\brdrw20\\\\brdrcf\\d+"
                                                               "\\\\brdrdashsm\\\\cltxlrtb"))));
    EXPECT_TRUE(Doc.contains(QRegularExpression(QStringLiteral("\\\\clbrdrb\\\\brdrs\\\\brdrw20\\\\brdrcf\\d+"
                                                               "\\\\brdrdb\\\\cltxlrtb"))));
    // Right-to-left and complex scripts in the same font and size (\af, \afs), and the text's gap on the
    // right as on the left (\ri): readers showed Hebrew in their own size and numbers against the border.
    EXPECT_TRUE(Doc.contains(
        QRegularExpression(QStringLiteral("\\\\ql\\{\\\\f(\\d+)\\\\fs20\\\\af\\1\\\\afs20\\\\cf\\d+\\\\sb"))))
        << Doc.toStdString();
    EXPECT_TRUE(Doc.contains(QRegularExpression(QStringLiteral("\\\\sb\\d+\\\\li(\\d+)\\\\ri\\1\\\\fi"))));
    EXPECT_TRUE(Doc.contains(QRegularExpression(
        QStringLiteral("\\\\fs(\\d+)\\\\af\\d+\\\\afs\\1\\\\b\\\\cf\\d+\\\\sb[^ ]* red\\\\cell\\}"))));
    // Each row is defined before its cells and again in the row group.
    EXPECT_EQ(Doc.count(u"\\trowd"), 2 * Doc.count(u"\\row}"));
    EXPECT_TRUE(Doc.startsWith(u"{\\rtf1\\ansi\r\n{\\fonttbl{\\f0\\fcharset0 "));
    EXPECT_TRUE(Doc.endsWith(u"}\r\n"));
}

TEST(RTFExport, AnObjectOverTwoRowsMergesVertically) {
    const QString Doc =
        ExportRtf({{"tall", 10, 10, 100, 40}, {"top", 110, 10, 50, 20}, {"bottom", 110, 30, 50, 20}});
    const qsizetype First = Doc.indexOf(u"\\clvmgf");
    const qsizetype Next = Doc.indexOf(u"\\clvmrg");
    ASSERT_GE(First, 0) << Doc.toStdString();
    ASSERT_GT(Next, First);
    // One page: 14.5 twips per pixel, so a row of 20 pixels is 290 twips and the merged cell's size
    // is 290 div 15.
    EXPECT_TRUE(Doc.contains(u"\\trrh-290\\trgaph15")) << Doc.toStdString();
    EXPECT_TRUE(Doc.contains(u"{\\fs19\\cell}"));
    EXPECT_EQ(Doc.count(u"tall\\cell}"), 1);
}

TEST(RTFExport, RowHeightsAndSectionsPerPage) {
    // Between pages of one size a page break, in a paragraph of its own outside the table (a section
    // break between two rows is taken by some readers for no break at all).
    const QString Break = QStringLiteral("\\pard\\plain\\fs2\\sl-15\\slmult0\\page\\par\r\n");
    std::vector<TRtfObject> Rows;
    for (int P = 0; P < 3; ++P) Rows.push_back({QStringLiteral("p%1").arg(P), 10, 10, 100, 20, {}, P});
    const QString Doc = ExportRtf(Rows, 3);
    EXPECT_EQ(Doc.count(Break), 2) << Doc.toStdString();
    EXPECT_FALSE(Doc.contains(u"\\sect"));
    EXPECT_EQ(Doc.count(u"\\pgwsxn6008\\pghsxn4506\\marglsxn0"), 1) << Doc.toStdString();
    // 15 twips per pixel on the first two pages, 14.5 from the last page on.
    const qsizetype Third = Doc.lastIndexOf(Break);
    EXPECT_EQ(Doc.left(Third).count(u"\\trowd\\trrh-300\\"), 4);
    EXPECT_EQ(Doc.mid(Third).count(u"\\trowd\\trrh-290\\"), 2);
    for (int P = 0; P < 3; ++P) EXPECT_TRUE(Doc.contains(QStringLiteral(" p%1\\cell}").arg(P))) << P;

    // A page of another size starts a section with its own size; the page after it, of the same size,
    // only a page.
    const QString Mixed = ExportRtf(Rows, 3, {}, {}, [](TvekReportPage& Page, int P) {
        if (P > 0) Page.SetBounds(0, 0, 300, 400);
    });
    EXPECT_EQ(Mixed.count(u"\\pard\\plain\\fs2\\sl-15\\slmult0\\sect\r\n\\pgwsxn4506\\pghsxn6008"), 1)
        << Mixed.toStdString();
    EXPECT_EQ(Mixed.count(Break), 1);
    EXPECT_EQ(Mixed.count(u"\\pgwsxn"), 2);

    const QString Sized = ExportRtf(Rows, 3, [](TvekRTFExport& F) {
        F.AutoSize = true;
        F.ExportPageBreaks = false;
    });
    EXPECT_TRUE(Sized.contains(u"\\trowd\\trrh300\\"));
    EXPECT_FALSE(Sized.contains(u"\\sect"));
    EXPECT_FALSE(Sized.contains(u"\\page"));
}

TEST(RTFExport, ContentAtThePageTopOrLeftEdgeIsKept) {
    // The second page starts right where the first page's content ends, and its object touches the
    // left edge.
    const QString Doc = ExportRtf({{"first", 10, 10, 100, 20}, {"second", 0, 0, 100, 20, {}, 1}}, 2);
    EXPECT_EQ(Doc.count(u"\\page\\par"), 1);
    EXPECT_TRUE(Doc.contains(u" first\\cell}"));
    EXPECT_TRUE(Doc.contains(u" second\\cell}")) << Doc.toStdString();
}

TEST(RTFExport, PicturesAsPngOrJpegBlips) {
    TvekPictureView Picture(nullptr);
    Picture.SetBounds(20, 10, 40, 30);
    QImage Image(8, 6, QImage::Format_ARGB32);
    Image.fill(Qt::red);
    TBitmap Bitmap(Image);
    Picture.SetPicture(&Bitmap);
    for (const auto& [Type, Blip, Format] :
         {std::tuple{gpPNG, "pngblip", "PNG"}, std::tuple{gpJPG, "jpegblip", "JPEG"}}) {
        const QString Doc = ExportRtf({{"text", 60, 10, 50, 30}}, 1,
                                      [Type](TvekRTFExport& F) { F.PictureType = Type; }, {&Picture});
        // The cell's size in twips besides (15.05 across, 14.5 down on a one-page report): readers that
        // sized the picture by its other words made it taller than its rows, which cut its bottom off.
        const QRegularExpression Pict(
            QStringLiteral(
                "\\{\\\\sb0\\\\li0\\\\sl0\\\\slmult0 \\{\\\\pict\\\\picw1012"
                "\\\\pich759\\\\picwgoal602\\\\pichgoal435\\\\picscalex98\\\\picscaley98\\\\piccropl0"
                "\\\\piccropr0\\\\piccropt0\\\\piccropb0\\\\%1\r\n"
                "([0-9A-F\r\n]+)\\}\\\\cell\\}\r\n")
                .arg(QLatin1String(Blip)));
        const QRegularExpressionMatch Match = Pict.match(Doc);
        ASSERT_TRUE(Match.hasMatch()) << Blip << "\n" << Doc.left(2000).toStdString();
        const QStringList Lines = Match.captured(1).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (int I = 0; I + 1 < Lines.size(); ++I) EXPECT_EQ(Lines[I].size(), 128);
        EXPECT_LE(Lines.last().size(), 128);
        QImage Decoded;
        ASSERT_TRUE(Decoded.loadFromData(QByteArray::fromHex(Lines.join(QString()).toLatin1()), Format));
        // The picture is the object's pixels, without a spare white column or row.
        EXPECT_EQ(Decoded.size(), QSize(40, 30));
        EXPECT_TRUE(Doc.contains(u" text\\cell}"));
    }
    const QString Without = ExportRtf({{"text", 60, 10, 50, 30}}, 1,
                                      [](TvekRTFExport& F) { F.ExportPictures = false; }, {&Picture});
    EXPECT_FALSE(Without.contains(u"\\pict"));
}

// A rounded box under texts: their cells cut it, and a piece of its picture in a cell showed a strip
// of it only. The picture floats whole behind the table, in a paragraph of its own before the row of
// the box's top edge, on the box's page; that row gives up the paragraph's height.
TEST(RTFExport, APictureCutByTextsFloatsWholeBeforeItsRow) {
    TvekShapeView Box(nullptr);
    Box.FShape = skRoundRectangle;
    const auto Literal = [](const char* Text) { return QRegularExpression::escape(QLatin1String(Text)); };
    const QString Number = QStringLiteral("(-?\\d+)");
    const QRegularExpression Anchor(
        Literal("\\pard\\plain\\fs2\\sl-2\\slmult0{\\shp{\\*\\shpinst\\shpleft") + Number +
        Literal("\\shptop") + Number + Literal("\\shpright") + Number + Literal("\\shpbottom") + Number +
        Literal("\\shpfhdr0\\shpbxmargin\\shpbypara\\shpwr3\\shpwrk0\\shpfblwtxt1\\shpz1\\shplid1026"
                "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fBehindDocument}{\\sv 1}}"
                "{\\sp{\\sn posrelh}{\\sv 0}}{\\sp{\\sn posrelv}{\\sv 2}}\r\n{\\sp{\\sn pib}{\\sv "
                "{\\pict\\picw") +
        Number + Literal("\\pich") + Number + Literal("\\picwgoal") + QStringLiteral("\\d+") +
        Literal("\\pichgoal") + QStringLiteral("\\d+") + Literal("\\pngblip\r\n") +
        QStringLiteral("([0-9A-F\r\n]+)") + Literal("}}}}}\r\n\\par\r\n\\trowd\\trrh-") + Number +
        Literal("\\trgaph15"));
    // On the only page, and at the very top of the second of two pages, where the row at the break
    // (the space between pages, not written when it shows nothing) holds the picture's top. The
    // picture's frame reaches a pixel out of the box each way.
    for (const int Page : {0, 1}) {
        SCOPED_TRACE(Page);
        const double Top = Page == 0 ? 10 : 1;
        Box.SetBounds(30, Top, 100, 60);
        std::vector<TRtfObject> Texts{{"name", 40, Top + 10, 60, 20, {}, Page}};
        if (Page == 1) Texts.push_back({"first", 10, 10, 100, 20});
        const QString Doc = ExportRtf(Texts, Page + 1, {}, {&Box}, {}, Page);
        const QRegularExpressionMatch Match = Anchor.match(Doc);
        ASSERT_TRUE(Match.hasMatch()) << Doc.toStdString();
        const auto Value = [&Match](int N) { return Match.captured(N).toInt(); };
        QImage Decoded;
        ASSERT_TRUE(Decoded.loadFromData(
            QByteArray::fromHex(Match.captured(7).remove(QStringLiteral("\r\n")).toLatin1()), "PNG"));
        // The whole picture, 15.05 twips a pixel across and 14.5 down (a one-page report, or its last
        // page), from the left margin, where the table begins its 15-twip gap left of the grid, and from
        // the top of the paragraph, 2 twips above the row.
        EXPECT_EQ(Decoded.size(), QSize(102, 62));
        EXPECT_EQ(Value(1), qRound(29 * 15.05) - 15);
        EXPECT_EQ(Value(2), 2);
        EXPECT_EQ(Value(3) - Value(1), qRound(102 * 15.05));
        EXPECT_EQ(Value(4) - Value(2), qRound(62 * 14.5));
        // The row above the text (11 pixels, 160 twips) gives up the paragraph's height, in its
        // definition and again in its end mark.
        EXPECT_EQ(Value(8), 158);
        EXPECT_EQ(Doc.count(u"\\trrh-158\\"), 2);
        // No piece of the picture in a cell; the text keeps its own.
        EXPECT_EQ(Doc.count(u"{\\pict"), 1);
        EXPECT_EQ(Doc.count(u"{\\shp{"), 1);
        EXPECT_TRUE(Doc.contains(u" name\\cell}"));
        if (Page == 1) EXPECT_EQ(Match.capturedStart(), Doc.indexOf(u"\\page\\par\r\n") + 11);
    }
}

TEST(RTFExport, TaggedTextWritesRunsAndItsColoursJoinTheTable) {
    const QString Doc = ExportRtf({{"<b>bo</b>ld <font color=\"#00FF00\">gr</font>", 10, 10, 200, 20,
                                    [](TvekMemoView& M) { M.SetAllowHTMLTags(true); }}});
    const int Green = ColourNumber(Doc, QStringLiteral("\\red0\\green255\\blue0;"));
    ASSERT_GT(Green, 0) << Doc.toStdString();
    const int Black = ColourNumber(Doc, QStringLiteral("\\red0\\green0\\blue0;"));
    // The colour in force starts as the cell's fill, so the first character names its own colour.
    EXPECT_TRUE(
        Doc.contains(QStringLiteral(" \\b \\cf%1 bo\\b0 ld \\cf%2 gr\\plain\\cell}").arg(Black).arg(Green)))
        << Doc.toStdString();
}

TEST(RTFExport, PageHeadersAndFootersByMode) {
    const std::vector<TRtfObject> Objects = {
        {"head", 10, 0, 100, 20, {}, 0, 1}, {"body", 10, 30, 100, 20}, {"foot", 10, 60, 100, 20, {}, 0, 2}};
    const QString Print = ExportRtf(Objects, 1, [](TvekRTFExport& F) { F.HeaderFooterMode = hfPrint; });
    const qsizetype Header = Print.indexOf(u"{\\header \r\n");
    const qsizetype Footer = Print.indexOf(u"{\\footer \r\n");
    const qsizetype Body = Print.indexOf(u" body\\cell}");
    ASSERT_GE(Header, 0) << Print.toStdString();
    EXPECT_GT(Footer, Header);
    EXPECT_GT(Body, Footer);
    EXPECT_GT(Print.indexOf(u" head\\cell}"), Header);
    EXPECT_LT(Print.indexOf(u" head\\cell}"), Footer);
    EXPECT_GT(Print.indexOf(u" foot\\cell}"), Footer);
    EXPECT_LT(Print.indexOf(u" foot\\cell}"), Body);
    EXPECT_EQ(Print.count(u" head\\cell}"), 1);

    const QString None = ExportRtf(Objects, 1, [](TvekRTFExport& F) { F.HeaderFooterMode = hfNone; });
    EXPECT_FALSE(None.contains(u"head\\cell"));
    EXPECT_FALSE(None.contains(u"\\header"));
    EXPECT_TRUE(None.contains(u" body\\cell}"));
    const QString Text = ExportRtf(Objects);
    EXPECT_TRUE(Text.contains(u" head\\cell}"));
    EXPECT_FALSE(Text.contains(u"\\header"));
}

TEST(RTFExport, LongFontTableGoesOverSeveralLines) {
    std::vector<TRtfObject> Objects;
    for (int I = 0; I < 12; ++I)
        Objects.push_back({QStringLiteral("t%1").arg(I), 10, 10 + 20.0 * I, 100, 20, [I](TvekMemoView& M) {
                               M.Font()->SetName(QStringLiteral("A Rather Long Family %1").arg(I));
                           }});
    const QString Doc = ExportRtf(Objects);
    const qsizetype From = Doc.indexOf(u"{\\fonttbl");
    const qsizetype To = Doc.indexOf(u"{\\colortbl");
    const QStringList Lines = Doc.mid(From, To - From).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_GT(Lines.size(), 1);
    for (const QString& L : Lines) EXPECT_LT(L.size(), 255) << L.toStdString();
    for (int I = 0; I < 12; ++I)
        EXPECT_TRUE(Doc.contains(QStringLiteral(" A Rather Long Family %1}").arg(I))) << I;

    // A font name cannot break the table (font 0 is the fill behind everything).
    const QString Odd = ExportRtf(
        {{"x", 10, 10, 100, 20, [](TvekMemoView& M) { M.Font()->SetName(QStringLiteral("Fö{n}t")); }}});
    EXPECT_TRUE(Odd.contains(u"{\\f1\\fcharset0 F\\u246\\'3f\\{n\\}t}")) << Odd.toStdString();
}

TEST(RTFExport, WritesItsFileOnlyWithAFileName) {
    vekRegisterExportLibrary();
    QTemporaryDir Dir;
    std::unique_ptr<TvekRTFExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekRTFExport>());
    Filter->ShowProgress = false;
    EXPECT_FALSE(Filter->Start());
    Filter->FileName = QStringLiteral("out.rtf");
    Filter->DefaultPath = Dir.path();
    ASSERT_TRUE(Filter->Start());
    TvekMemoView Memo(nullptr);
    Memo.SetBounds(10, 10, 100, 20);
    Memo.Memo()->SetText(QStringLiteral("saved"));
    Filter->ExportObject(&Memo);
    Filter->Finish();
    QFile File(Dir.filePath(QStringLiteral("out.rtf")));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Doc = File.readAll();
    EXPECT_TRUE(Doc.startsWith("{\\rtf1\\ansi\r\n"));
    EXPECT_TRUE(Doc.contains(" saved\\cell}"));
}

TEST(RTFExport, DialogChoosesTheHeaderModeAndPrintingSuppressesRepeats) {
    vekRegisterExportLibrary();
    std::unique_ptr<TvekRTFExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekRTFExport>());
    Filter->SlaveExport = true; // no save dialog afterwards
    // The open-after box has this dialog's own caption.
    const QString OpenAfter = vekResources().Get(QStringLiteral("8503"));
    vekResources().Add(QStringLiteral("8503"), QStringLiteral("Open the RTF file"));
    QTimer::singleShot(0, [] {
        for (QWidget* W : QApplication::topLevelWidgets()) {
            auto* Dialog = qobject_cast<QDialog*>(W);
            if (Dialog == nullptr || !Dialog->isVisible()) continue;
            QStringList Boxes;
            for (const QCheckBox* Box : Dialog->findChildren<QCheckBox*>()) Boxes << Box->text();
            EXPECT_TRUE(Boxes.contains(u"Open the RTF file")) << Boxes.join(u", ").toStdString();
            auto* Modes = Dialog->findChild<QComboBox*>();
            EXPECT_NE(Modes, nullptr);
            if (Modes != nullptr) {
                EXPECT_EQ(Modes->count(), 3);
                EXPECT_EQ(Modes->itemText(1), u"Header/Footer");
                Modes->setCurrentIndex(1);
            }
            Dialog->accept();
        }
    });
    EXPECT_EQ(Filter->ShowModal(), mrOk);
    vekResources().Add(QStringLiteral("8503"), OpenAfter);
    EXPECT_EQ(Filter->HeaderFooterMode, hfPrint);
    EXPECT_TRUE(Filter->SuppressPageHeadersFooters);
}

TEST(RTFExport, LibreOfficeReadsTheTexts) {
    QTemporaryDir Dir;
    const QString Doc = ExportRtf(
        {{QStringLiteral("a{b}\\c"), 10, 10, 100, 20},
         {QStringLiteral("café 5 €"), 110, 10, 100, 20},
         {QStringLiteral("Line one\r\nLine two"), 10, 30, 200, 40},
         {"<b>tagged</b> text", 10, 70, 200, 20, [](TvekMemoView& M) { M.SetAllowHTMLTags(true); }}});
    const QString File = Dir.filePath(QStringLiteral("cells.rtf"));
    {
        QFile Out(File);
        ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
        Out.write(Doc.toLatin1());
    }
    const QString Text = vek_test::OfficeConvert(File, QStringLiteral("txt:Text"), QStringLiteral("txt"));
    for (const char* Expected : {"a{b}\\c", "café 5 €", "Line one\nLine two", "tagged text"})
        EXPECT_TRUE(Text.contains(QString::fromUtf8(Expected))) << Expected << "\n" << Text.toStdString();
}

TEST(RTFExport, ReportThroughTheCommandReadsBackInLibreOffice) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("rows.rtf"));
    const vek_test::TVekoraRun R = vek_test::RunVekora(
        {"export", QStringLiteral(VEKORA_TEST_DATA "/engine/render_rows.vk3"), "--format", "rtf", "-o", Out});
    ASSERT_EQ(R.Code, 0) << R.Err.toStdString();
    EXPECT_EQ(R.Out.trimmed(), Out);
    const QString Text = vek_test::OfficeConvert(Out, QStringLiteral("txt:Text"), QStringLiteral("txt"));
    for (int Row = 1; Row <= 12; ++Row)
        EXPECT_TRUE(Text.contains(QStringLiteral("Row %1\n").arg(Row))) << Row << "\n" << Text.toStdString();
}
