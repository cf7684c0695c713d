#include "core/text/vekTextRenderer.h"

#include <gtest/gtest.h>

using namespace vekora;

struct VekRendererEnv {
    TBitmapCanvas Canvas{200, 200};
    TvekFont Font;
    std::unique_ptr<TAdvancedTextRenderer> Make(const QString& Text, double Width, TvekHAlign Align = haLeft,
                                                bool WordWrap = true, bool Tags = false, bool Force = false,
                                                double Height = 1000, int Angle = 0) {
        return std::make_unique<TAdvancedTextRenderer>(&Canvas, Text, &Font, QRectF(0, 0, Width, Height),
                                                       Align, vaTop, 0, Angle, WordWrap, Force, Tags, false,
                                                       1);
    }
};

TEST(VekTextRenderer, WordsLinesAndParagraphs) {
    VekRendererEnv E;
    auto R = E.Make(QStringLiteral("a b"), 1000);
    ASSERT_EQ(R->Paragraphs.size(), 1u);
    TLine* L = R->Paragraphs[0]->Lines[0].get();
    ASSERT_EQ(L->Words.size(), 2u);
    const float WA = R->MeasureTextWidth(QStringLiteral("a"));
    EXPECT_NEAR(L->Words[1]->Left, WA + R->SpaceWidth, 0.01);
    EXPECT_NEAR(L->Width, WA + R->MeasureTextWidth(QStringLiteral("b")) + 2 * R->SpaceWidth, 0.01);
    EXPECT_GT(R->SpaceWidth, 0);
    // Words placed a space apart stand where the text's own layout puts them: a word measured alone is
    // a little wider than its advance, and a blank measured alone would add that to every gap.
    EXPECT_NEAR(WA + R->SpaceWidth + R->MeasureTextWidth(QStringLiteral("b")),
                R->MeasureTextWidth(QStringLiteral("a b")), 0.01);

    auto P = E.Make(QStringLiteral("x\r\ny\n\nz\n\n"), 1000);
    ASSERT_EQ(P->Paragraphs.size(), 4u);
    EXPECT_EQ(P->Paragraphs[0]->OriginalCharIndex, 0);
    EXPECT_EQ(P->Paragraphs[1]->OriginalCharIndex, 3);
    EXPECT_EQ(P->Paragraphs[2]->Lines.size(), 1u);
}

TEST(VekTextRenderer, LongWordsAndTabs) {
    VekRendererEnv E;
    const QString Long = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    // A word of several runs breaks by its whole width, not by its last run's.
    for (const QString& Text : {Long, QStringLiteral("<b>abcdefghijklm</b>nopqrstuvwxyz")}) {
        auto R = E.Make(Text, 40, haLeft, true, Text != Long);
        QString Joined;
        const auto& Wrapped = R->Paragraphs[0]->Lines;
        for (size_t I = 0; I < Wrapped.size(); ++I) {
            const TLine* L = Wrapped[I].get();
            EXPECT_LE(L->Width - R->SpaceWidth, 40.5) << L->Text().toStdString();
            // Only a last piece that overflows with its blank leaves an empty line after it.
            if (I + 1 < Wrapped.size()) {
                EXPECT_FALSE(L->Text().isEmpty()) << I;
            }
            Joined += L->Text();
        }
        EXPECT_EQ(Joined, Long);
        EXPECT_GT(R->Paragraphs[0]->Lines.size(), 2u);
    }
    // Unwrapped, the word stays whole and the line after it is kept empty.
    auto NoWrap = E.Make(Long, 40, haLeft, false);
    ASSERT_EQ(NoWrap->Paragraphs[0]->Lines.size(), 2u);
    EXPECT_EQ(NoWrap->Paragraphs[0]->Lines[0]->Text(), Long);
    EXPECT_TRUE(NoWrap->Paragraphs[0]->Lines[1]->Words.empty());

    // An area no wider than a "W" takes one letter a line, however narrow the letters: "ii" fits the
    // width measured, yet breaks after its first letter.
    const float W = E.Make(QStringLiteral("W"), 1000)->SymbolWidth;
    for (const bool Wrap : {true, false}) {
        auto Narrow = E.Make(QStringLiteral("iii"), std::trunc(W), haLeft, Wrap);
        ASSERT_LT(Narrow->MeasureTextWidth(QStringLiteral("ii")), std::trunc(W) - 1);
        QStringList Texts;
        for (const auto& L : Narrow->Paragraphs[0]->Lines) Texts << L->Text();
        EXPECT_EQ(Texts.join(u'|'), Wrap ? QStringLiteral("i|i|i") : QStringLiteral("iii")) << Wrap;
    }

    auto T = E.Make(QStringLiteral("\tx"), 1000);
    ASSERT_EQ(T->Paragraphs[0]->Lines[0]->Words.size(), 1u);
    EXPECT_NEAR(T->Paragraphs[0]->Lines[0]->Words[0]->Left, 64, 0.01);
    EXPECT_EQ(TAdvancedTextRenderer::GetTabPosition(63.9f), 64);
    EXPECT_EQ(TAdvancedTextRenderer::GetTabPosition(64), 128);
}

// A tab ends the empty word before it, whose blank counts towards the line: in an area just over one
// tab stop wide the second of two tabs no longer fits and begins the next line, and x after it is
// still moved on by its own tab.
TEST(VekTextRenderer, ATabCountsTheBlankOfTheEmptyWordBeforeIt) {
    VekRendererEnv E;
    struct Case {
        QString Text;
        double Width;
        QList<int> Starts; // the lines' start positions
        QList<int> Words;  // words and tabs on each line
    } Cases[] = {
        {QStringLiteral("\t\tx"), 1000, {0}, {1}},
        {QStringLiteral("\t\tx"), 65.5, {0, 2, 3}, {0, 0, 1}},
        {QStringLiteral("\tx"), 65.5, {0, 2}, {0, 1}},
    };
    for (const Case& C : Cases) {
        auto R = E.Make(C.Text, C.Width);
        ASSERT_LT(R->SpaceWidth, 64);
        ASSERT_GT(R->SpaceWidth, 1.5);
        QList<int> Starts, Words;
        for (const auto& L : R->Paragraphs[0]->Lines) {
            Starts << L->OriginalCharIndex;
            Words << int(L->Words.size());
        }
        EXPECT_EQ(Starts, C.Starts) << C.Text.toStdString() << " " << C.Width;
        EXPECT_EQ(Words, C.Words) << C.Text.toStdString() << " " << C.Width;
    }
    auto Wide = E.Make(QStringLiteral("\t\tx"), 1000);
    EXPECT_NEAR(Wide->Paragraphs[0]->Lines[0]->Words[0]->Left, 128, 0.01);
}

TEST(VekTextRenderer, JustifyAllButLastLines) {
    VekRendererEnv E;
    const QString Text = QStringLiteral("aa bb cc dd ee ff gg hh ii jj kk ll");
    for (bool Force : {false, true}) {
        auto R = E.Make(Text, 80, haBlock, true, false, Force);
        auto& Lines = R->Paragraphs[0]->Lines;
        ASSERT_GT(Lines.size(), 1u);
        for (size_t I = 0; I < Lines.size(); ++I) {
            TWord* Last = Lines[I]->Words.back().get();
            const float Right = Last->Left + Last->GetWidth();
            const bool Spread = I + 1 < Lines.size() || Force;
            if (Spread && Lines[I]->Words.size() > 1)
                EXPECT_NEAR(Right, 80 - R->SpaceWidth, 0.5) << I;
            else
                EXPECT_LT(Right, 80 - R->SpaceWidth - 0.5) << I;
        }
    }
}

TEST(VekTextRenderer, TagsBecomeRuns) {
    VekRendererEnv E;
    auto R =
        E.Make(QStringLiteral("<B>bold</b> <font color=\"#FF0000\">r</font>x <q"), 1000, haLeft, true, true);
    auto& Words = R->Paragraphs[0]->Lines[0]->Words;
    ASSERT_EQ(Words.size(), 3u);
    ASSERT_EQ(Words[0]->Runs.size(), 1u);
    EXPECT_EQ(Words[0]->Runs[0]->Text, QStringLiteral("bold"));
    EXPECT_TRUE(Words[0]->Runs[0]->Style.Style.Contains(fsBold));
    ASSERT_EQ(Words[1]->Runs.size(), 2u);
    EXPECT_EQ(Words[1]->Runs[0]->Style.Color, TAlphaColor(0xFFFF0000u));
    EXPECT_EQ(Words[1]->Runs[1]->Style.Color, E.Font.Color());
    EXPECT_FALSE(Words[1]->Runs[1]->Style.Style.Contains(fsBold));
    EXPECT_EQ(Words[2]->Text(), QStringLiteral("<q"));
    auto Bad = E.Make(QStringLiteral("<font color=\"#zz\">x"), 1000, haLeft, true, true);
    EXPECT_EQ(Bad->Paragraphs[0]->Lines[0]->Text(), QStringLiteral("<font color=\"#zz\">x"));
}

namespace {
// Keeps the lines drawn, for where the underline and strike-out strokes go.
struct LineRecorder : TBitmapCanvas {
    LineRecorder() : TBitmapCanvas(300, 100) {}
    std::vector<std::pair<QPointF, QPointF>> Lines;
    void DrawLine(QPointF P1, QPointF P2, float Opacity) override {
        Lines.emplace_back(P1, P2);
        TBitmapCanvas::DrawLine(P1, P2, Opacity);
    }
};
} // namespace

TEST(VekTextRenderer, UnderlineAndStrikeOutSpanTheirRunsShiftedAlike) {
    LineRecorder Canvas;
    TvekFont Font;
    Font.SetSize(20);
    TAdvancedTextRenderer R(&Canvas, QStringLiteral("<u>ab</u> <strike>cd</strike>"), &Font,
                            QRectF(10, 5, 280, 90), haLeft, vaTop, 0, 0, true, false, true, false, 1);
    const TLine& Line = *R.Paragraphs[0]->Lines[0];
    ASSERT_EQ(Line.Underlines.size(), 1u);
    ASSERT_EQ(Line.Strikeouts.size(), 1u);
    Canvas.BeginScene();
    R.Draw();
    Canvas.EndScene();
    ASSERT_EQ(Canvas.Lines.size(), 2u);
    const float H = R.FontLineHeight, D = 0.1f * H; // strokes 2 thick (a tenth of 20): on whole units
    const TRun& Ab = *Line.Words[0]->Runs[0];
    const TRun& Cd = *Line.Words[1]->Runs[0];
    struct Case {
        const char* Name;
        std::pair<QPointF, QPointF> Drawn;
        const TRun& Run;
        float Y;
    };
    for (const Case& C : {Case{"underline", Canvas.Lines[0], Ab, std::nearbyint(Line.Top + H - D)},
                          Case{"strike-out", Canvas.Lines[1], Cd, std::nearbyint(Line.Top + H / 2)}}) {
        EXPECT_FLOAT_EQ(float(C.Drawn.first.x()), C.Run.Left + D) << C.Name;
        EXPECT_FLOAT_EQ(float(C.Drawn.second.x()), C.Run.Left + C.Run.Width + D) << C.Name;
        EXPECT_FLOAT_EQ(float(C.Drawn.first.y()), C.Y) << C.Name;
        EXPECT_FLOAT_EQ(float(C.Drawn.second.y()), C.Y) << C.Name;
    }
}

TEST(VekTextRenderer, CharsFitAndRotation) {
    VekRendererEnv E;
    auto Short = E.Make(QStringLiteral("abc"), 100, haLeft, true, false, false, 5);
    int Fit = -1;
    TStyleDescriptor S;
    EXPECT_EQ(Short->CalcHeight(Fit, S), 0);
    EXPECT_EQ(Fit, 0);
    const QString Text = QStringLiteral("one two\nthree four five six");
    auto All = E.Make(Text, 1000);
    EXPECT_NEAR(All->CalcHeight(Fit, S), 2 * All->LineHeight, 0.01);
    EXPECT_EQ(Fit, Text.size());
    auto One = E.Make(Text, 1000, haLeft, true, false, false, All->LineHeight * 1.5);
    EXPECT_NEAR(One->CalcHeight(Fit, S), One->LineHeight, 0.01);
    // The 1-based position of the line feed that ends the first paragraph.
    EXPECT_EQ(Fit, 8);
    EXPECT_EQ(Text[Fit - 1], u'\n');

    auto Rot = E.Make(QStringLiteral("a b c d e f g h"), 100, haLeft, true, false, false, 30, 90);
    // Laid out across the given height: every line is at most 30 wide.
    for (auto& L : Rot->Paragraphs[0]->Lines)
        EXPECT_LE(L->Words.size() > 1 ? L->Width - Rot->SpaceWidth : 0, 30);
    EXPECT_GT(Rot->Paragraphs[0]->Lines.size(), 1u);
    EXPECT_EQ(Rot->DisplayRect, QRectF(0, 0, 100, 30));
}

// A word too wide for the area, alone on its line, is followed by an empty line; one moved to a line of
// its own is not, and neither is a word that fits.
TEST(VekTextRenderer, OverflowingWordAloneAddsALine) {
    VekRendererEnv E;
    const QString Long = QStringLiteral("WWWWWWWWWWWWWWWW");
    struct Case {
        QString Text;
        size_t Lines;
        bool Tags = false;
    } Cases[] = {
        {QStringLiteral("W"), 1},
        {Long, 2},
        {Long + QStringLiteral(" "), 2},
        {QStringLiteral("WW ") + Long, 2},
        {Long + QStringLiteral(" x"), 2},
        {Long + QStringLiteral("\nW"), 3},
        // A tag closing the paragraph finishes the word there: no line is begun after it.
        {QStringLiteral("<b>") + Long + QStringLiteral("</b>"), 1, true},
        {QStringLiteral("<b>") + Long + QStringLiteral("</b> "), 2, true},
        {QStringLiteral("WW <b>") + Long + QStringLiteral("</b>"), 2, true},
    };
    for (const Case& C : Cases) {
        auto R = E.Make(C.Text, 60, haLeft, false, C.Tags);
        size_t Lines = 0;
        for (auto& P : R->Paragraphs) Lines += P->Lines.size();
        EXPECT_EQ(Lines, C.Lines) << C.Text.toStdString();
        int Fit = -1;
        TStyleDescriptor S;
        EXPECT_NEAR(R->CalcHeight(Fit, S), float(C.Lines) * R->LineHeight, 0.01) << C.Text.toStdString();
        EXPECT_EQ(Fit, C.Text.size()) << C.Text.toStdString();
    }
}

TEST(VekTextRenderer, ABlankEndingTheParagraphBelongsToItsLastWord) {
    VekRendererEnv E;
    const float Blank = E.Make(QStringLiteral("a "), 100)->MeasureTextWidth(QStringLiteral("a ")) -
                        E.Make(QStringLiteral("a"), 100)->MeasureTextWidth(QStringLiteral("a"));
    ASSERT_GT(Blank, 0);
    float Lefts[2] = {0, 0};
    for (int K = 0; K < 2; ++K) {
        auto R = E.Make(K == 0 ? QStringLiteral("x a") : QStringLiteral("x a "), 100, haRight);
        const TLine* L = R->Paragraphs[0]->Lines[0].get();
        ASSERT_EQ(L->Words.size(), 2u) << K;
        Lefts[K] = L->Words[1]->Left;
        EXPECT_EQ(L->Words[1]->Text(), K == 0 ? QStringLiteral("a") : QStringLiteral("a ")) << K;
    }
    // Right-aligned, the word with its blank stands one blank further left.
    EXPECT_NEAR(Lefts[0] - Lefts[1], Blank, 0.01);
}
