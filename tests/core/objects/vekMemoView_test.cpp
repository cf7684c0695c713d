#include "core/data/vekDataSets.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekTextLayout.h"
#include "tests/core/objects/vekViewsTestHost.h"

#include <QtCore/QDate>
#include <QtCore/QRegularExpression>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

// The text of the first line, as the memo prints a one-line value.
QString vekMemoLine(TvekCustomMemoView* M) {
    return M->Memo()->Count() == 0 ? QString() : M->Memo()->Get(0);
}

QString vekMemoPrint(TvekCustomMemoView* M, const QString& Template) {
    M->SetText(Template);
    M->BeforePrint();
    M->GetData();
    const QString S = vekMemoLine(M);
    M->AfterPrint();
    return S;
}

// The lowest and highest rows of an image holding a pixel darker than mid-grey.
std::pair<int, int> vekMemoInkRows(const QImage& Img) {
    int Top = -1, Bottom = -1;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            if (qGray(Img.pixel(X, Y)) < 128) {
                if (Top < 0) Top = Y;
                Bottom = Y;
                break;
            }
    return {Top, Bottom};
}

} // namespace

TEST(VekMemoView, ExpressionsWithInlineAndDisplayFormats) {
    TvekViewsTestReport Report(nullptr);
    auto* M = new TvekMemoView(&Report);
    Report.Values[QStringLiteral("Sum")] = 1234.5;
    Report.Values[QStringLiteral("Yes")] = true;
    Report.Values[QStringLiteral("No")] = false;
    Report.Values[QStringLiteral("Day")] = Variant(double(QDate(1899, 12, 30).daysTo(QDate(2024, 3, 5))));
    Report.Values[QStringLiteral("Zero")] = 0;
    Report.Values[QStringLiteral("One")] = 1;
    Report.Values[QStringLiteral("ZeroText")] = QStringLiteral("0");
    Report.Values[QStringLiteral("Name")] = QStringLiteral("Ann");
    struct Case {
        const char16_t* Template;
        const char16_t* Printed;
    } Cases[] = {
        {u"[Sum #n%2.2f]", u"1234.50"},
        {u"[Sum #n%2,2f]", u"1234,50"},
        {u"[Sum #n0.0]", u"1234.5"},
        // A conversion %d or %u asks for an integer; the letters of the text around it do not.
        {u"[Sum #n%2.2f EUR]", u"1234.50 EUR"},
        {u"[Sum #n%2.2f eur]", u"1234.50 eur"},
        {u"[Sum #n%d pcs]", u"1234 pcs"},
        {u"[Sum #n%5D]", u" 1234"},
        {u"[Sum #n100%% = %.0f]", u"100% = 1234"},
        {u"[Yes #bNo,Yes] [No #bNo,Yes]", u"Yes No"},
        // A flag kept as the number 1 is true, though it is not equal to True (-1).
        {u"[One #bNo,Yes] [Zero #bNo,Yes]", u"Yes No"},
        {u"[Day #dd.mm.yyyy]", u"5.03.2024"},
        {u"Hello [Name]!", u"Hello Ann!"},
        {u"[Name #x]", u"Ann"},
        {u"[Missing", u"[Missing"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(vekMemoPrint(M, QString::fromUtf16(C.Template)), QString::fromUtf16(C.Printed))
            << QString::fromUtf16(C.Template).toStdString();
    // The object's own display format applies without an inline one.
    M->DisplayFormat()->Kind = fkNumeric;
    M->DisplayFormat()->FormatStr = QStringLiteral("%.1f");
    M->DisplayFormat()->DecimalSeparator = QStringLiteral(",");
    EXPECT_EQ(vekMemoPrint(M, QStringLiteral("[Sum]")), QStringLiteral("1234,5"));
    EXPECT_EQ(Report.LocalValue.ToDouble(), 1234.5);
    // A format that fails gives the plain text.
    M->DisplayFormat()->FormatStr = QStringLiteral("%s %s %q");
    EXPECT_EQ(vekMemoPrint(M, QStringLiteral("[Name]")), QStringLiteral("Ann"));
    M->DisplayFormat()->Kind = fkText;
    M->SetHideZeros(true);
    EXPECT_EQ(vekMemoPrint(M, QStringLiteral("[Zero]")), QString());
    EXPECT_EQ(vekMemoPrint(M, QStringLiteral("[ZeroText]")), QStringLiteral("0"));
    // The template text comes back after printing.
    EXPECT_EQ(M->Text(), QStringLiteral("[ZeroText]\r\n"));
}

// The text as printing rewrites it in place: each expression found is replaced by its value and the
// search goes on behind the value.
QStringList vekMemoRewrittenInPlace(TvekCustomMemoView* M) {
    const QString D = M->ExpressionDelimiters();
    const qsizetype Comma = D.indexOf(u',');
    const QString Open = Comma < 0 ? D : D.left(Comma);
    const QString Close = Comma < 0 ? QString() : D.mid(Comma + 1);
    QString S = M->Text();
    if (!Open.isEmpty() && S.contains(Open)) {
        int From = 1, I = 0, J = 0;
        QString Inner;
        while (vekFindBracketed(S, Open, Close, From, I, J, Inner)) {
            const QString Value = M->CalcAndFormat(Inner);
            S.replace(I - 1, J - I + 1, Value);
            From = I + int(Value.size());
        }
        M->SetText(S);
    }
    QStringList Lines;
    for (int I = 0; I < M->Memo()->Count(); ++I) Lines << M->Memo()->Get(I);
    return Lines;
}

QStringList vekMemoPrintedLines(TvekCustomMemoView* M) {
    M->BeforePrint();
    M->GetData();
    QStringList Lines;
    for (int I = 0; I < M->Memo()->Count(); ++I) Lines << M->Memo()->Get(I);
    M->AfterPrint();
    return Lines;
}

// One object prints one template after another, as a report with scripts that change texts and
// delimiters does: every template gives what rewriting its text in place gives, whatever was printed
// before it.
TEST(VekMemoView, PrintedTextsEqualTextsRewrittenInPlace) {
    TvekViewsTestReport Report(nullptr);
    auto* M = new TvekMemoView(&Report);
    auto* Reference = new TvekMemoView(&Report);
    int Row = 0;
    Report.OnCalc = [&](const QString& E) -> Variant {
        if (E == QStringLiteral("A")) return QStringLiteral("a%1").arg(Row);
        if (E == QStringLiteral("Two")) return QStringLiteral("one\r\ntwo");
        if (E == QStringLiteral("Nul")) return QString(QStringLiteral("x") + QChar(0) + QStringLiteral("y"));
        if (E == QStringLiteral("Empty")) return QString();
        if (E == QStringLiteral("CR")) return QStringLiteral("a\rb");
        if (E == QStringLiteral("LF")) return QStringLiteral("a\nb");
        if (E == QStringLiteral("LS"))
            return QString(QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"));
        if (E == QStringLiteral("N")) return 12.5;
        return QStringLiteral("<%1>").arg(E);
    };
    struct Case {
        const char16_t* Delimiters;
        const char16_t* Template;
    } Cases[] = {
        {u"[,]", u"[A]"},
        {u"[,]", u"[A]"}, // the same text again, with a new value
        {u"[,]", u"Id [A] and [N #n%2.2f]!"},
        {u"[,]", u"[Empty]"},
        {u"[,]", u"[Empty][Empty]"},
        {u"[,]", u"[Two]"},
        {u"[,]", u"[Nul]"},
        {u"[,]", u"x[CR]y"},
        {u"[,]", u"x[LF]y"},
        {u"[,]", u"x[LS]y"},
        {u"[,]", u"first [A]\r\nsecond [N]\r\n"},
        {u"[,]", u"[A]\r\n"},
        {u"[,]", u"[A]\r\n\r\n"},
        {u"[,]", u"[[A]]"},
        {u"[,]", u"[[A]"},
        {u"[,]", u"[A]]"},
        {u"[,]", u"[Missing"},
        {u"[,]", u"['a]b' + [A]] tail"},
        {u"[,]", u"[\"x]\"] [A]"},
        {u"[,]", u"no expression"},
        {u"[,]", u"[]"},
        {u"[,]", u""},
        {u"<%,%>", u"<%A%> [A] <%N%>"},
        {u"<%,%>", u"[A]"},
        {u"<%,%>", u"<%A%"},
        {u"{,}", u"{A}{Two}{A}"},
        {u"[", u"[A]"},
        {u",]", u"[A]"},
        {u"[,\r\n", u"[A\r\nnext [N\r\n"},
        {u"[,]", u"[TOTALPAGES#] [COPYNAME#]"},
    };
    for (const Case& C : Cases) {
        const QString Template = QString::fromUtf16(C.Template);
        const QString Delimiters = QString::fromUtf16(C.Delimiters);
        ++Row;
        Reference->SetExpressionDelimiters(Delimiters);
        Reference->SetText(Template);
        Report.Calls.clear();
        const QStringList Expected = vekMemoRewrittenInPlace(Reference);
        const QStringList ExpectedCalls = Report.Calls;
        M->SetExpressionDelimiters(Delimiters);
        M->SetText(Template);
        Report.Calls.clear();
        EXPECT_EQ(vekMemoPrintedLines(M), Expected)
            << Template.toStdString() << " with " << Delimiters.toStdString();
        EXPECT_EQ(Report.Calls, ExpectedCalls) << Template.toStdString();
        // The template is back for the next copy.
        TvekMemoView Fresh(nullptr);
        Fresh.SetText(Template);
        EXPECT_EQ(M->Text(), Fresh.Text()) << Template.toStdString();
    }
}

// The text changed after the object saved it for printing (a script's before-print step does so) is
// the one printed; the saved one comes back after.
TEST(VekMemoView, TextChangedBeforeTheDataIsTakenIsPrinted) {
    TvekViewsTestReport Report(nullptr);
    auto* M = new TvekMemoView(&Report);
    Report.Values[QStringLiteral("A")] = QStringLiteral("first");
    Report.Values[QStringLiteral("B")] = QStringLiteral("second");
    M->SetText(QStringLiteral("[A]"));
    EXPECT_EQ(vekMemoPrintedLines(M), QStringList({QStringLiteral("first")}));
    M->BeforePrint();
    M->SetText(QStringLiteral("[B]!"));
    M->GetData();
    EXPECT_EQ(M->Text(), QStringLiteral("second!\r\n"));
    M->AfterPrint();
    EXPECT_EQ(M->Text(), QStringLiteral("[A]\r\n"));
    EXPECT_EQ(vekMemoPrintedLines(M), QStringList({QStringLiteral("first")}));
    // Lines added to the template one by one count as its text.
    M->Memo()->Add(QStringLiteral("[B]"));
    EXPECT_EQ(vekMemoPrintedLines(M), QStringList({QStringLiteral("first"), QStringLiteral("second")}));
    M->Memo()->Delete(1);
    EXPECT_EQ(vekMemoPrintedLines(M), QStringList({QStringLiteral("first")}));
    M->Memo()->Put(0, QStringLiteral("[B]"));
    EXPECT_EQ(vekMemoPrintedLines(M), QStringList({QStringLiteral("second")}));
    // Other delimiters for the same text.
    M->SetExpressionDelimiters(QStringLiteral("<,>"));
    EXPECT_EQ(vekMemoPrintedLines(M), QStringList({QStringLiteral("[B]")}));
    M->SetExpressionDelimiters(QStringLiteral("[,]"));
    EXPECT_EQ(vekMemoPrintedLines(M), QStringList({QStringLiteral("second")}));
    // Expressions off: the text prints as it stands.
    M->SetAllowExpressions(false);
    EXPECT_EQ(vekMemoPrintedLines(M), QStringList({QStringLiteral("[B]")}));
}

TEST(VekMemoView, MacrosAreAllReplaced) {
    TvekViewsTestReport Report(nullptr);
    auto* M = new TvekMemoView(&Report);
    Report.Globals[QStringLiteral("CopyName2")] = QStringLiteral("Copy B");
    M->SetText(QStringLiteral("[TOTALPAGES#] of [totalpages#]; [COPYNAME#]/[CopyName#]"));
    M->BeforePrint();
    M->GetData();
    EXPECT_EQ(vekMemoLine(M), QStringLiteral("[TotalPages#] of [TotalPages#]; [CopyName#]/[CopyName#]"));
    M->FTotalPages = 12;
    M->FCopyNo = 2;
    M->ExtractMacros();
    EXPECT_EQ(vekMemoLine(M), QStringLiteral("12 of 12; Copy B/Copy B"));
    M->SetText(QStringLiteral("[COPYNAME#]"));
    M->FCopyNo = 5;
    M->ExtractMacros();
    EXPECT_EQ(vekMemoLine(M), QString());
    // A macro on a later line is found as one on the first is.
    M->SetText(QStringLiteral("Total:\r\n[TOTALPAGES#] pages"));
    M->FTotalPages = 3;
    M->ExtractMacros();
    EXPECT_EQ(M->Text(), QStringLiteral("Total:\r\n3 pages\r\n"));
    // Brackets of other kinds before the macro on its line, and at the very start, hide nothing.
    M->SetText(QStringLiteral("]x [a] [b]#] [TOTALPAGES#]"));
    M->ExtractMacros();
    EXPECT_EQ(vekMemoLine(M), QStringLiteral("]x [a] [b]#] 3"));
}

TEST(VekMemoView, HighlightSuppressAndFlow) {
    TvekViewsTestReport Report(nullptr);
    auto* M = new TvekMemoView(&Report);
    int Row = 0;
    const QStringList Data = {QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("B"),
                              QStringLiteral("A")};
    Report.OnCalc = [&](const QString& E) -> Variant {
        if (E == QStringLiteral("V")) return Data[Row];
        if (E == QStringLiteral("V = 'B'")) return Data[Row] == QStringLiteral("B");
        return Variant();
    };
    M->Highlight()->SetCondition(QStringLiteral("V = 'B'"));
    M->SetSuppressRepeated(true);
    QStringList Printed, Active;
    for (Row = 0; Row < 3; ++Row) {
        Printed << vekMemoPrint(M, QStringLiteral("[V]"));
        Active << (M->Highlight()->Active() ? QStringLiteral("1") : QStringLiteral("0"));
    }
    EXPECT_EQ(Printed, QStringList({QStringLiteral("A"), QString(), QStringLiteral("B")}));
    EXPECT_EQ(Active, QStringList({QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")}));
    M->ResetSuppress();
    Row = 3;
    EXPECT_EQ(vekMemoPrint(M, QStringLiteral("[V]")), QStringLiteral("A"));

    // FlowTo: what does not fit goes on, unevaluated, in the next object.
    auto* First = new TvekMemoView(&Report);
    auto* Next = new TvekMemoView(&Report);
    First->SetBounds(0, 0, 200, 20);
    First->SetFlowTo(Next);
    First->SetText(QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu"));
    First->GetData();
    EXPECT_FALSE(Next->AllowExpressions());
    const QString Joined = (First->Text() + u' ' + Next->Text()).simplified();
    EXPECT_EQ(Joined, QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu"));
    EXPECT_FALSE(Next->Text().isEmpty());
    delete Next;
    EXPECT_EQ(First->FlowTo(), nullptr);
}

TEST(VekMemoView, DifferencesAndSetters) {
    TvekMemoView Source(nullptr);
    TvekMemoView M(nullptr);
    EXPECT_EQ(M.Diff(&Source), QStringLiteral(" u=\"\""));
    M.SetText(QStringLiteral("a\r\nb"));
    M.SetHAlign(haCenter);
    M.SetLastParaBreak(true);
    const QString D = M.Diff(&Source);
    EXPECT_TRUE(D.contains(QStringLiteral(" HAlign=\"2\""))) << D.toStdString();
    EXPECT_TRUE(D.contains(QStringLiteral(" u=\"a&#13;&#10;b\""))) << D.toStdString();
    EXPECT_TRUE(D.endsWith(QStringLiteral(" LastParaBreak=\"1\""))) << D.toStdString();
    EXPECT_TRUE(M.FirstParaBreak());
    EXPECT_FALSE(M.LastParaBreak());
    M.SetRotation(450);
    EXPECT_EQ(M.Rotation(), 90);
    M.SetRotation(-90);
    EXPECT_EQ(M.Rotation(), -90);
    EXPECT_FALSE(M.IsAdvancedRendererNeeded());
    M.SetLineSpacing(3);
    EXPECT_TRUE(M.IsAdvancedRendererNeeded());
}

TEST(VekMemoView, TextRectAndEmptyMeasures) {
    TvekMemoView M(nullptr);
    M.SetBounds(0, 0, 100, 50);
    EXPECT_EQ(M.CalcHeight(), 0);
    EXPECT_EQ(M.CalcWidth(), 0);
    M.BeginDraw(nullptr, 1, 1, 0, 0);
    EXPECT_EQ(M.TextRect(), QRectF(QPointF(2, 1), QPointF(97, 48)));
}

// Ruled lines run across the object one line pitch apart, in the frame colour, and only in unrotated
// text.
TEST(VekMemoView, UnderlinesRuleEveryLineOnlyWhenUnrotated) {
    for (const int Rotation : {0, 90}) {
        SCOPED_TRACE(Rotation);
        TvekMemoView M(nullptr);
        M.SetBounds(0, 0, 100, 60);
        M.SetUnderlines(true);
        M.SetRotation(Rotation);
        TBitmapCanvas Canvas(120, 80);
        Canvas.BeginScene();
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        M.Draw(&Canvas, 1, 1, 0, 0);
        Canvas.EndScene();
        QList<int> Rows;
        for (int Y = 0; Y < Canvas.Image().height(); ++Y)
            if (qGray(Canvas.Image().pixel(50, Y)) < 128) Rows << Y;
        if (Rotation != 0) {
            EXPECT_TRUE(Rows.isEmpty()) << Rows.size();
            continue;
        }
        // GapY 1 and LineSpacing 2 put the first rule one pitch below the top.
        const double Pitch = 2 + M.Font()->GetHeight();
        QList<int> Expected;
        for (double Y = Pitch; Y < 60; Y += Pitch) Expected << int(std::nearbyint(Y));
        ASSERT_FALSE(Expected.isEmpty());
        ASSERT_EQ(Rows.size(), Expected.size());
        for (int I = 0; I < Rows.size(); ++I) EXPECT_NEAR(Rows[I], Expected[I], 1) << I;
    }
}

// While its highlight is active a text object fills with the highlight's colour and draws and measures
// with the highlight's font; its own colour comes back after drawing.
TEST(VekMemoView, ActiveHighlightDrawsAndMeasuresWithItsFontAndFill) {
    TvekMemoView M(nullptr);
    M.SetBounds(0, 0, 100, 60);
    M.SetText(QStringLiteral("WWW"));
    const double Own = M.CalcHeight();
    M.Highlight()->SetColor(TAlphaColor(0xFF00FF00u));
    M.Highlight()->Font()->SetSize(20);
    M.Highlight()->SetActive(true);
    EXPECT_GT(M.CalcHeight(), Own + 5);
    TBitmapCanvas Canvas(120, 80);
    Canvas.BeginScene();
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    M.Draw(&Canvas, 1, 1, 0, 0);
    Canvas.EndScene();
    const QImage& Img = Canvas.Image();
    EXPECT_EQ(Img.pixel(95, 55) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(Img.pixel(110, 70) & 0xFFFFFFu, 0xFFFFFFu);
    bool Red = false;
    for (int Y = 0; Y < 60 && !Red; ++Y)
        for (int X = 0; X < 100 && !Red; ++X) {
            const QRgb P = Img.pixel(X, Y);
            Red = qRed(P) > 200 && qGreen(P) < 60 && qBlue(P) < 60;
        }
    EXPECT_TRUE(Red);
    EXPECT_EQ(M.Color(), 0u);
}

// The width measured is the width a text needs to stay on its lines, through the canvas and through
// the renderer alike.
TEST(VekMemoView, CalcWidthKeepsTheTextOnOneLine) {
    for (const double LineSpacing : {2.0, 3.0}) {
        SCOPED_TRACE(LineSpacing);
        TvekMemoView M(nullptr);
        M.SetBounds(0, 0, 30, 400);
        M.SetLineSpacing(LineSpacing);
        M.SetText(QStringLiteral("Hello wide world"));
        const double Narrow = M.CalcHeight();
        const double W = M.CalcWidth();
        TBitmapCanvas C(1, 1);
        M.Font()->AssignToCanvas(&C);
        EXPECT_GE(W, C.TextWidth(QStringLiteral("Hello wide world")) + M.AdjustCalcWidth());
        EXPECT_LT(W, C.TextWidth(QStringLiteral("Hello wide world")) + M.AdjustCalcWidth() + 2 * 10);
        M.SetWidth(W);
        const double OneLine = M.CalcHeight();
        M.SetText(QStringLiteral("Hello"));
        EXPECT_NEAR(OneLine, M.CalcHeight(), 0.01);
        EXPECT_GT(Narrow, OneLine);
    }
}

TEST(VekMemoView, CalcHeightMatchesTheDrawnHeight) {
    const QString Text = QStringLiteral(
        "The quick brown fox jumps over the lazy dog and keeps running far beyond the hills of the valley");
    struct Case {
        TvekHAlign Align;
        double LineSpacing;
        bool Framed;
    } Cases[] = {{haLeft, 2, false}, {haBlock, 2, true}, {haLeft, 5, false}, {haRight, 2, true}};
    for (const Case& C : Cases) {
        TvekMemoView M(nullptr);
        M.SetBounds(0, 0, 120, 400);
        M.SetText(Text);
        M.SetHAlign(C.Align);
        M.SetLineSpacing(C.LineSpacing);
        if (C.Framed) {
            M.Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
            M.Frame()->SetColor(0); // lines of no colour: only the geometry counts
            M.Frame()->SetWidth(3);
        }
        const double TextHeight = M.CalcHeight() - 4 - M.AdjustCalcHeight();
        TBitmapCanvas Canvas(140, 420);
        Canvas.BeginScene();
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        M.Draw(&Canvas, 1, 1, 0, 0);
        Canvas.EndScene();
        const auto [Top, Bottom] = vekMemoInkRows(Canvas.Image());
        const double RectTop = M.TextRect().top();
        ASSERT_GE(Top, 0);
        const double Pitch = C.LineSpacing + M.Font()->GetHeight();
        // The ink ends inside the last measured line.
        EXPECT_LE(Bottom, RectTop + TextHeight) << int(C.Align) << " " << C.LineSpacing;
        EXPECT_GT(Bottom, RectTop + TextHeight - Pitch) << int(C.Align) << " " << C.LineSpacing;
        EXPECT_GT(TextHeight, 2 * Pitch);
    }
}

TEST(VekMemoView, ALineTallerThanTheTextRectangleKeepsItsDescendersInsideTheObject) {
    // An 8-point italic line (about 12 pixels) in a 14-high object leaves the text rectangle (its gaps
    // and one pixel) too short for the descenders; the object's own bounds still hold them.
    const auto Ink = [](TvekVAlign Align, double Height) {
        TvekMemoView M(nullptr);
        M.SetBounds(10, 20, 120, Height);
        M.Font()->SetName(QStringLiteral("Liberation Sans"));
        M.Font()->SetSize(8);
        M.Font()->SetStyle({fsItalic});
        M.SetVAlign(Align);
        M.SetText(QStringLiteral("Regulator gauge"));
        TBitmapCanvas Canvas(140, 120);
        Canvas.BeginScene();
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        M.Draw(&Canvas, 1, 1, 0, 0);
        Canvas.EndScene();
        return vekMemoInkRows(Canvas.Image());
    };
    const auto [FreeTop, FreeBottom] = Ink(vaTop, 60);
    ASSERT_GE(FreeTop, 0);
    const int InkHeight = FreeBottom - FreeTop;
    ASSERT_GT(FreeBottom, 20 + 14 - 1 - 1 - 2) << "the fixture no longer reaches past the text rectangle";
    for (TvekVAlign Align : {vaTop, vaCenter, vaBottom}) {
        SCOPED_TRACE(int(Align));
        const auto [Top, Bottom] = Ink(Align, 14);
        EXPECT_GE(Top, 20);
        EXPECT_LT(Bottom, 20 + 14);
        // Cut by at most the pixel the line reaches over the object's top when it sits at the bottom.
        EXPECT_GE(Bottom - Top, InkHeight - 1);
    }
    EXPECT_EQ(Ink(vaTop, 14), std::make_pair(FreeTop, FreeBottom));
}

TEST(VekMemoView, RotatedTextLandsOnItsSide) {
    TvekMemoView M(nullptr);
    M.SetBounds(0, 0, 60, 200);
    M.SetText(QStringLiteral("WWWW"));
    M.SetRotation(90);
    TBitmapCanvas Canvas(80, 220);
    Canvas.BeginScene();
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    M.Draw(&Canvas, 1, 1, 0, 0);
    Canvas.EndScene();
    const QImage& Img = Canvas.Image();
    // Read upwards from the bottom-left corner: the ink sits against the left edge, in the lower part.
    int MinX = 1000, MaxX = -1, MinY = 1000, MaxY = -1;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            if (qGray(Img.pixel(X, Y)) < 128) {
                MinX = std::min(MinX, X);
                MaxX = std::max(MaxX, X);
                MinY = std::min(MinY, Y);
                MaxY = std::max(MaxY, Y);
            }
    ASSERT_GE(MaxX, 0);
    EXPECT_LT(MaxX, 25);
    EXPECT_GT(MaxY, 150);
    EXPECT_GT(MaxY - MinY, MaxX - MinX);
}

TEST(VekMemoView, SplitOverPartsLosesAndRepeatsNothing) {
    QString Long;
    for (int I = 0; I < 60; ++I)
        Long += QStringLiteral("word%1 ").arg(I) + (I % 9 == 8 ? QStringLiteral("\r\n") : QString());
    for (bool Advanced : {false, true}) {
        TvekMemoView M(nullptr);
        M.SetBounds(0, 0, 150, 60);
        M.SetText(Long);
        if (Advanced) M.SetHAlign(haBlock);
        M.InitPart();
        QString Printed;
        int Parts = 0;
        while (!M.PartMemo().isEmpty() && Parts < 100) {
            M.DrawPart();
            Printed += M.Text() + u' ';
            ++Parts;
        }
        EXPECT_GT(Parts, 2) << Advanced;
        EXPECT_EQ(Printed.simplified(), Long.simplified()) << Advanced;
    }
    // Only the first word fits.
    TvekMemoView Two(nullptr);
    Two.SetBounds(0, 0, 200, 18);
    Two.SetText(QStringLiteral("aaa bbb"));
    Two.SetWordWrap(true);
    Two.SetBounds(0, 0, 40, 18);
    Two.InitPart();
    Two.DrawPart();
    EXPECT_EQ(vekMemoLine(&Two), QStringLiteral("aaa"));
    EXPECT_TRUE(Two.PartMemo().startsWith(QStringLiteral("bbb")));
    // Too short for anything: the whole height back, nothing taken, through the canvas and through the
    // renderer alike (told that its part had filled the object, the engine printed an empty framed part).
    for (const bool Advanced : {false, true}) {
        TvekMemoView Flat(nullptr);
        Flat.SetBounds(0, 0, 100, 3);
        Flat.SetText(QStringLiteral("xyz"));
        Flat.SetAllowHTMLTags(Advanced);
        Flat.InitPart();
        EXPECT_EQ(Flat.DrawPart(), 3) << Advanced;
        EXPECT_EQ(Flat.PartMemo(), QStringLiteral("xyz\r\n")) << Advanced;
        EXPECT_TRUE(Flat.Text().isEmpty()) << Advanced;
        // Nothing left: no room taken.
        Flat.InitPart();
        Flat.SetBounds(0, 0, 100, 40);
        Flat.DrawPart();
        ASSERT_TRUE(Flat.PartMemo().isEmpty()) << Advanced;
        EXPECT_EQ(Flat.DrawPart(), 0) << Advanced;
    }
}

// A part is measured in the font it prints in: with an active highlight of a larger font, the lines
// taken are those that fit in that font, not the twice as many of the own font, half of which would be
// cut off the printed part.
TEST(VekMemoView, PartsOfAHighlightedTextFitInTheHighlightFont) {
    for (const bool Advanced : {false, true}) {
        SCOPED_TRACE(Advanced);
        TvekMemoView M(nullptr);
        QStringList Lines;
        for (int I = 0; I < 30; ++I) Lines << QStringLiteral("line %1").arg(I);
        M.SetText(Lines.join(QStringLiteral("\r\n")));
        M.SetAllowHTMLTags(Advanced);
        M.Highlight()->Font()->SetSize(20);
        M.Highlight()->SetActive(true);
        M.SetBounds(0, 0, 200, 150);
        M.InitPart();
        M.DrawPart();
        const int Taken = M.Memo()->Count();
        ASSERT_GT(Taken, 0);
        EXPECT_LE(M.CalcHeight() - 4 - M.AdjustCalcHeight(), 150.0 + 0.01) << Taken;
        // And as many as fit: one more line would not.
        M.SetText(M.Text() + QStringLiteral("x\r\n"));
        EXPECT_GT(M.CalcHeight() - 4 - M.AdjustCalcHeight(), 150.0 - 0.01) << Taken;
    }
}

// The tags in effect where a text with tags is cut go on with the rest: a bold, coloured passage split
// over parts stays bold and coloured in every part, and a passage closed before the cut is not
// reopened.
TEST(VekMemoView, TagsInEffectAtTheCutCarryOverToTheRest) {
    QStringList Words;
    for (int I = 0; I < 40; ++I) Words << QStringLiteral("w%1").arg(I);
    const QString Body = Words.join(u' ');
    const TAlphaColor Red = TAlphaColor(0xFFFF0000u);
    struct Case {
        QString Text;
        bool Bold; // the rest prints bold
        bool Red;  // the rest prints red
        bool BaseBold = false;
    } Cases[] = {
        {QStringLiteral("<b><font color=\"#FFFF0000\">") + Body + QStringLiteral("</font></b>"), true, true},
        {QStringLiteral("<i><b>w</b></i> ") + Body, false, false},
        // A bold font closed by a tag stays closed.
        {QStringLiteral("</b>") + Body, false, false, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text.toStdString());
        TvekMemoView M(nullptr);
        M.SetBounds(0, 0, 120, 40);
        M.SetAllowHTMLTags(true);
        if (C.BaseBold) M.Font()->SetStyle({fsBold});
        M.SetText(C.Text);
        M.InitPart();
        M.DrawPart();
        const QString Rest = M.PartMemo();
        ASSERT_FALSE(Rest.isEmpty());
        TBitmapCanvas Canvas(1, 1);
        TAdvancedTextRenderer R(&Canvas, Rest, M.Font(), QRectF(0, 0, 1000, 1000), haLeft, vaTop, 0, 0, true,
                                false, true, false, 1);
        ASSERT_FALSE(R.Paragraphs.empty());
        const TStyleDescriptor S = R.Paragraphs[0]->Lines[0]->Style();
        EXPECT_EQ(S.Style.Contains(fsBold), C.Bold) << Rest.toStdString();
        EXPECT_FALSE(S.Style.Contains(fsItalic)) << Rest.toStdString();
        EXPECT_EQ(S.Color == Red, C.Red) << Rest.toStdString();
        // Nothing of the words is lost or repeated.
        QString Printed = M.Text() + Rest;
        for (const QString& W : Words)
            EXPECT_EQ(Printed.count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(W))), 1)
                << W.toStdString();
    }
}

// Leading empty lines and blanks take room like any text: a part too short for them takes nothing and
// says so, or the engine, told that nothing fitted, moved the object on without the lines it had taken.
TEST(VekMemoView, LeadingEmptyLinesOfAPartTakeTheirRoom) {
    const struct {
        const char16_t* Text;
        double Height;
        const char16_t* Taken; // the lines of the part, joined by "|"; null when nothing fits
    } Cases[] = {
        {u"\r\n\r\nfirst\r\nsecond", 5, nullptr},
        {u"\r\nfirst", 20, nullptr},
        {u"  \r\nfirst", 5, nullptr},
        {u"  \r\nfirst", 20, u"  "},
        {u"\r\n\r\nfirst\r\nsecond", 200, u"||first|second"},
    };
    for (const auto& C : Cases) {
        const QString Text = QString::fromUtf16(C.Text);
        TvekMemoView M(nullptr);
        M.SetBounds(0, 0, 100, C.Height);
        M.SetText(Text);
        M.InitPart();
        const QString Whole = M.PartMemo();
        const double Free = M.DrawPart();
        QStringList Lines;
        for (int I = 0; I < M.Memo()->Count(); ++I) Lines << M.Memo()->Get(I);
        if (C.Taken == nullptr) {
            EXPECT_EQ(Free, C.Height) << Text.toStdString();
            EXPECT_EQ(M.PartMemo(), Whole) << Text.toStdString();
        } else {
            EXPECT_LT(Free, C.Height) << Text.toStdString();
            EXPECT_EQ(Lines.join(u'|'), QString::fromUtf16(C.Taken)) << Text.toStdString();
        }
    }
}

TEST(VekMemoView, WrapTextPiecesFitAndProgress) {
    TvekMemoView M(nullptr);
    M.SetBounds(0, 0, 60, 100);
    M.SetText(QStringLiteral("short words here\r\nAnExtremelyLongWordThatCannotFitAnywhere\r\n \r\nend"));
    TvekWideStrings Lines;
    double H = 0;
    M.WrapText(H, nullptr, &Lines);
    EXPECT_GT(H, 0);
    TBitmapCanvas C(1, 1);
    M.Font()->AssignToCanvas(&C);
    QString Joined;
    for (int I = 0; I < Lines.Count(); ++I) {
        EXPECT_LE(C.TextWidth(Lines.Get(I)), std::trunc(M.TextRect().width())) << Lines.Get(I).toStdString();
        Joined += Lines.Get(I);
    }
    EXPECT_TRUE(Joined.contains(QStringLiteral("AnExtremelyLongWordThatCannotFitAnywhere")));
    EXPECT_GT(Lines.Count(), 5);
    // Narrower than one character: still one character a line, and it ends.
    TvekMemoView Thin(nullptr);
    Thin.SetBounds(0, 0, 6, 100);
    Thin.SetText(QStringLiteral("abc"));
    TvekWideStrings ThinLines;
    Thin.WrapText(H, nullptr, &ThinLines);
    EXPECT_EQ(ThinLines.Count(), 3);
}

// Through the renderer every line is handed out in order with its place in its paragraph: 1 on the
// first line, plus 2 on the last; the line height is the renderer's pitch. Through the canvas the lines
// break at blanks, a line that is one blank or tab is empty, and the height is the font's plus 1.
TEST(VekMemoView, WrapTextMarksParagraphLinesAndBreaksAtBlanks) {
    TvekMemoView M(nullptr);
    M.SetBounds(0, 0, 200, 100);
    M.SetLineSpacing(3);
    M.SetText(QStringLiteral("one\r\nword word word word word word word word word word word\r\nthree"));
    TvekWideStrings Lines;
    double H = 0;
    M.WrapText(H, nullptr, &Lines);
    ASSERT_GE(Lines.Count(), 4);
    QList<intptr_t> Marks;
    for (int I = 0; I < Lines.Count(); ++I) Marks << reinterpret_cast<intptr_t>(Lines.GetObject(I));
    EXPECT_EQ(Marks.front(), 3);
    EXPECT_EQ(Marks[1], 1);
    for (int I = 2; I < Lines.Count() - 2; ++I) EXPECT_EQ(Marks[I], 0) << I;
    EXPECT_EQ(Marks[Lines.Count() - 2], 2);
    EXPECT_EQ(Marks.back(), 3);
    EXPECT_EQ(Lines.Get(0), QStringLiteral("one"));
    EXPECT_EQ(Lines.Get(Lines.Count() - 1), QStringLiteral("three"));
    EXPECT_NEAR(H, 3 + M.Font()->GetHeight(), 0.01);

    // Nothing to fill: nothing happens.
    M.WrapText(H, nullptr, nullptr);

    TvekMemoView Plain(nullptr);
    TBitmapCanvas C(1, 1);
    Plain.Font()->AssignToCanvas(&C);
    const double AaaWidth = C.TextWidth(QStringLiteral("aaa"));
    const double BothWidth = C.TextWidth(QStringLiteral("aaa bbb"));
    ASSERT_LT(AaaWidth + 2, BothWidth);
    // The text rectangle is the width less 2 gaps of 2 and 1: it holds "aaa" alone, or both words.
    struct Case {
        double TextWidth;
        QString Expected;
    } Cases[] = {
        {std::ceil(AaaWidth) + 1, QStringLiteral("aaa|bbb| | |x")},
        {std::ceil(BothWidth) + 1, QStringLiteral("aaa bbb| | |x")},
    };
    for (const Case& K : Cases) {
        Plain.SetBounds(0, 0, K.TextWidth + 5, 100);
        Plain.SetText(QStringLiteral("aaa bbb\r\n \r\n\t\r\nx"));
        TvekWideStrings Out;
        Plain.WrapText(H, nullptr, &Out);
        QStringList Got;
        for (int I = 0; I < Out.Count(); ++I)
            Got << (Out.Get(I).isEmpty() ? QStringLiteral(" ") : Out.Get(I));
        // Both the blank line and the tab line come out empty (shown as one blank here).
        EXPECT_EQ(Got.join(u'|'), K.Expected) << K.TextWidth;
        EXPECT_NEAR(H, Plain.Font()->GetHeight() + 1, 0.01);
    }
}

// Wrapped for the exports in the font the object prints in: with an active highlight of a larger font
// every line fits the object in that font, and the line height is that font's.
TEST(VekMemoView, WrapTextOfAHighlightedTextFitsTheHighlightFont) {
    for (const bool Advanced : {false, true}) {
        SCOPED_TRACE(Advanced);
        TvekMemoView M(nullptr);
        M.SetBounds(0, 0, 120, 100);
        M.SetText(QStringLiteral("several words that wrap into a few lines at this width"));
        M.SetAllowHTMLTags(Advanced);
        M.Highlight()->Font()->SetSize(20);
        M.Highlight()->SetActive(true);
        TvekWideStrings Lines;
        double H = 0;
        M.WrapText(H, nullptr, &Lines);
        TBitmapCanvas C(1, 1);
        M.Highlight()->Font()->AssignToCanvas(&C);
        ASSERT_GT(Lines.Count(), 2);
        for (int I = 0; I < Lines.Count(); ++I)
            EXPECT_LE(C.TextWidth(Lines.Get(I).trimmed()), std::trunc(M.TextRect().width()))
                << Lines.Get(I).toStdString();
        EXPECT_GE(H, M.Highlight()->Font()->GetHeight());
    }
}

// A dataset that answers one blob field and one numeric field with a display text of its own.
class TvekMemoTestDataSet : public TvekDataSet {
    VEK_CLASS(TvekMemoTestDataSet, TvekDataSet)
public:
    using TvekDataSet::TvekDataSet;
    bool IsBlobField(const QString& FieldName) override { return FieldName == u"Notes"; }
    void AssignBlobTo(const QString&, TObject* Target) override {
        if (auto* Lines = dynamic_cast<TvekWideStrings*>(Target))
            Lines->SetText(QStringLiteral("first\r\nsecond"));
    }
    Variant GetValue(const QString&) override { return Variant(1234.5); }
    QString GetDisplayText(const QString&) override { return QStringLiteral("1 234,50 kr"); }
};

// A data field prints a blob's lines, the dataset's own display text, or the value by the display
// format; a linked dataset that is freed first leaves the text object unlinked, not dangling.
TEST(VekMemoView, DataFieldsFromBlobsDisplayTextsAndFormats) {
    TvekMemoView Memo(nullptr);
    auto* Data = new TvekMemoTestDataSet(nullptr);
    Data->SetUserName(QStringLiteral("Sales"));
    Memo.SetDataSet(Data);
    EXPECT_EQ(Memo.DataSetName(), QStringLiteral("Sales"));

    Memo.SetDataField(QStringLiteral("Notes"));
    Memo.GetData();
    EXPECT_EQ(Memo.Text(), QStringLiteral("first\r\nsecond\r\n"));

    Memo.SetDataField(QStringLiteral("Amount"));
    Memo.GetData();
    EXPECT_EQ(Memo.Text(), QStringLiteral("1 234,50 kr\r\n"));
    Memo.DisplayFormat()->Kind = fkNumeric;
    Memo.DisplayFormat()->FormatStr = QStringLiteral("%2.2f");
    Memo.GetData();
    EXPECT_EQ(Memo.Text(), QStringLiteral("1234.50\r\n"));

    delete Data;
    EXPECT_EQ(Memo.DataSet(), nullptr);
    EXPECT_NO_THROW(Memo.GetData());
    EXPECT_EQ(Memo.Text(), QStringLiteral("1234.50\r\n"));
}

// A printed copy of a text object made property by property holds what a copy through the stored form
// holds: highlight, format, frame, font, a reference and a text that changes on the way, onto a text
// object of its own class and of the dot-matrix class.
// The system text stores its properties in name order, VAlign before WordWrap; the text object keeps
// VAlign last, behind WordWrap and Wysiwyg.
TEST(VekMemoView, SystemTextAndTextObjectStoreTheirPropertiesInTheirOrder) {
    TvekViewsTestReport Report(nullptr);
    const auto Stored = [](TvekCustomMemoView* M) {
        M->SetVAlign(vaBottom);
        M->SetWordWrap(false);
        M->SetWysiwyg(false);
        TMemoryStream Stream;
        M->SaveToStream(&Stream, false, true);
        return QString::fromUtf8(Stream.Bytes());
    };
    const QString Sys = Stored(new TvekSysMemoView(&Report));
    EXPECT_LT(Sys.indexOf(QStringLiteral("VAlign=")), Sys.indexOf(QStringLiteral("WordWrap=")))
        << Sys.toStdString();
    EXPECT_GE(Sys.indexOf(QStringLiteral("VAlign=")), 0);
    // No expressions switch, no Wysiwyg: the system text does not publish them.
    EXPECT_LT(Sys.indexOf(QStringLiteral("Wysiwyg=")), 0);
    const QString Memo = Stored(new TvekMemoView(&Report));
    EXPECT_LT(Memo.indexOf(QStringLiteral("WordWrap=")), Memo.indexOf(QStringLiteral("Wysiwyg=")));
    EXPECT_LT(Memo.indexOf(QStringLiteral("Wysiwyg=")), Memo.indexOf(QStringLiteral("VAlign=")))
        << Memo.toStdString();
}

TEST(VekMemoView, PropertyCopiesEqualStoredCopies) {
    TvekViewsTestReport Report(nullptr);
    auto* Source = new TvekMemoView(&Report);
    Source->SetName(QStringLiteral("Source"));
    auto* Next = new TvekMemoView(&Report);
    Next->SetName(QStringLiteral("Next"));
    Source->SetBounds(1.25, 2, 100.5, 1.0 / 3);
    Source->SetText(QStringLiteral("a &quot;b&quot;\r\n[c] <d>\x02"));
    Source->Highlight()->SetCondition(QStringLiteral("Value > 1"));
    Source->DisplayFormat()->FormatStr = QStringLiteral("%2.2n");
    Source->DisplayFormat()->Kind = fkNumeric;
    Source->SetHAlign(haRight);
    Source->SetRotation(90);
    Source->SetGapX(2.5);
    Source->SetHideZeros(true);
    Source->SetWordWrap(false);
    Source->SetLineSpacing(0.1);
    Source->SetFlowTo(Next);
    TvekFrameTypes Sides;
    Sides.Include(ftLeft);
    Sides.Include(ftBottom);
    Source->Frame()->SetTyp(Sides);
    Source->Font()->SetSize(13);
    const auto Stored = [](TvekComponent* C) {
        TMemoryStream Stream;
        C->SaveToStream(&Stream, false, true);
        return Stream.Bytes().toStdString();
    };
    for (const bool DotMatrix : {false, true}) {
        SCOPED_TRACE(DotMatrix ? "onto a dot-matrix memo" : "onto a memo");
        const auto Make = [&]() -> TvekCustomMemoView* {
            return DotMatrix ? static_cast<TvekCustomMemoView*>(new TvekDMPMemoView(&Report))
                             : static_cast<TvekCustomMemoView*>(new TvekMemoView(&Report));
        };
        TvekCustomMemoView* ThroughText = Make();
        TvekCustomMemoView* Direct = Make();
        ThroughText->Assign(Source);
        Direct->AssignProperties(Source);
        EXPECT_EQ(Stored(Direct), Stored(ThroughText));
        EXPECT_EQ(Direct->Text(), ThroughText->Text());
        EXPECT_EQ(Direct->FlowTo(), ThroughText->FlowTo());
        EXPECT_EQ(Direct->Height(), ThroughText->Height());
    }
}
