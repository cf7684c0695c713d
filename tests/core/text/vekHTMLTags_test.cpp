#include "core/text/vekHTMLTags.h"
#include "core/text/vekTextRenderer.h"

#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

using namespace vekora;

namespace {

const TAlphaColor vekTagsBlack = TAlphaColor(0xFF000000u);

QList<TvekHTMLTag> vekTagsExpand(QString& Text, bool AllowTags = true) {
    TvekHTMLTagsList List;
    List.SetDefaults(vekTagsBlack, 10, {});
    List.AllowTags = AllowTags;
    List.ExpandHTMLTags(Text);
    QList<TvekHTMLTag> Result;
    for (int L = 0; L < List.Count(); ++L)
        for (int I = 0; I < List.Items(L)->Count(); ++I) Result << *List.Items(L)->Items(I);
    return Result;
}

} // namespace

TEST(VekHTMLTags, BoldRunPositionsAndDefaults) {
    QString Text = QStringLiteral("a<b>bc</b>d");
    const auto Tags = vekTagsExpand(Text);
    EXPECT_EQ(Text, QStringLiteral("abcd"));
    ASSERT_EQ(Tags.size(), 4);
    const int Positions[] = {1, 5, 6, 11};
    const bool Bold[] = {false, true, true, false};
    const bool Default[] = {true, false, true, false};
    for (int I = 0; I < 4; ++I) {
        EXPECT_EQ(Tags[I].Position, Positions[I]) << I;
        EXPECT_EQ(Tags[I].Style.Contains(fsBold), Bold[I]) << I;
        EXPECT_EQ(Tags[I].Default, Default[I]) << I;
    }
}

TEST(VekHTMLTags, TagFormsAndPlainLessThan) {
    struct Case {
        const char16_t* In;
        const char16_t* Out;
    } Cases[] = {
        {u"<B>x</B>", u"x"},
        {u"<sub>x</sub>", u"x"},
        {u"<nowrap>x</nowrap>", u"x"},
        {u"<strike>x</strike>", u"x"},
        {u"<font color=\"#FF0000\">x</font>", u"x"},
        {u"<font color=red>x</font>", u"x"},
        {u"<x>", u"<x>"},
        {u"a < b", u"a < b"},
        {u"<font color=nocolour>x", u"<font color=nocolour>x"},
        // Without its ">" the value runs to the end of the text.
        {u"x<font color=red", u"x"},
        {u"<font color=red x", u"<font color=red x"},
        // Quotes around a name go, as in the text renderer.
        {u"<font color=\"red\">x", u"x"},
        {u"<b></b>", u" "},
    };
    for (const Case& C : Cases) {
        QString Text = QString::fromUtf16(C.In);
        const auto Tags = vekTagsExpand(Text);
        EXPECT_EQ(Text, QString::fromUtf16(C.Out)) << Text.toStdString();
        EXPECT_EQ(Tags.size(), Text.size()) << Text.toStdString();
    }
    // A colour tag is read whole however far its value and its ">" are from its start: the document
    // exports then show what the text renderer shows, and no tail of the tag is left in the text.
    const QString Blanks(80, u' ');
    for (const QString& Long : {QStringLiteral("<font color=") + Blanks + QStringLiteral("red>x"),
                                QStringLiteral("<font color=\"#FF0000\"") + Blanks + QStringLiteral(">x")}) {
        QString Text = Long;
        const auto Tags = vekTagsExpand(Text);
        EXPECT_EQ(Text, QStringLiteral("x")) << Long.toStdString();
        ASSERT_EQ(Tags.size(), 1) << Long.toStdString();
        EXPECT_EQ(Tags[0].Color, TAlphaColor(0xFFFF0000u));
        EXPECT_EQ(Tags[0].Position, Long.size());
    }
    // Many colour tags sharing one "=" and no ">" (each runs to the end of the text, which names no
    // colour) all stay in the text.
    QString Repeated = QStringLiteral("<font color").repeated(2000) + QStringLiteral("=red blue");
    const QString Before = Repeated;
    EXPECT_EQ(vekTagsExpand(Repeated).size(), Before.size());
    EXPECT_EQ(Repeated, Before);
    // An unreadable hexadecimal colour is raised; the tags before it stay removed and listed.
    TvekHTMLTagsList List;
    List.SetDefaults(vekTagsBlack, 10, {});
    QString Bad = QStringLiteral("<b>a<font color=\"#zz\">x");
    EXPECT_THROW(List.ExpandHTMLTags(Bad), EConvertError);
    EXPECT_EQ(Bad, QStringLiteral("a<font color=\"#zz\">x"));
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.Items(0)->Count(), 1);
    QString Sub = QStringLiteral("<sub>x</sub>");
    const auto SubTags = vekTagsExpand(Sub);
    EXPECT_EQ(SubTags[0].Size, 7);
    EXPECT_EQ(SubTags[0].SubType, ssSubscript);
    EXPECT_EQ(SubTags[0].AddY, 1);
    EXPECT_TRUE(SubTags[0].Small);
    QString Red = QStringLiteral("<font color=\"#FF0000\">r</font>x");
    const auto RedTags = vekTagsExpand(Red);
    EXPECT_EQ(RedTags[0].Color, TAlphaColor(0xFFFF0000u));
    EXPECT_EQ(RedTags[1].Color, vekTagsBlack);
}

TEST(VekHTMLTags, EmptyAndDisallowed) {
    QString Empty;
    EXPECT_TRUE(vekTagsExpand(Empty).isEmpty());
    EXPECT_TRUE(Empty.isEmpty());
    QString Off = QStringLiteral("<b>x");
    const auto Tags = vekTagsExpand(Off, false);
    EXPECT_EQ(Off, QStringLiteral("<b>x"));
    ASSERT_EQ(Tags.size(), 4);
    for (const auto& T : Tags) {
        EXPECT_TRUE(T.Default);
        EXPECT_FALSE(T.Style.Contains(fsBold));
    }
}
