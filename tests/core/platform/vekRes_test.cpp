/*
 * Checks the keyed text store: how a lookup treats its markers and missing keys, how single texts,
 * name=value lines and XML tables are merged in, how language files are found, and how button
 * pictures are cut from the image strip. Tests of the plain rules fill a TvekResources of their
 * own. Tests that load into the shared store behind vekResources() use the fixture, which loads
 * the built-in table again afterwards. A load into that shared store also rewrites the script
 * message variables such as SStringError, so those tests read the variables directly to see
 * whether a refresh took place.
 */
#include "core/platform/vekRes.h"
#include "core/platform/vekrcClass.h"
#include "script/compiler/tl_iconst.h"
#include "tests/core/platform/builtin_texts.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

// The closing tag is fixed, so Root has to open a Resources element. Nothing is escaped or
// checked, which lets the bad-table cases pass broken Items, a header without encoding or a root
// without CodePage.
QByteArray ResTable(const QByteArray& Items,
                    const QByteArray& Header = R"(<?xml version="1.1" encoding="utf-8"?>)",
                    const QByteArray& Root = R"(<Resources CodePage="1252">)") {
    return Header + Root + Items + "</Resources>";
}

} // namespace

// Puts the built-in texts back after a test that changed the global store.
class ResourceGlobalStoreTest : public testing::Test {
protected:
    // Relies on a later add replacing the text held under the same key. gtest runs TearDown also
    // after a failed ASSERT, so a translated text does not leak into the tests that follow.
    void TearDown() override { vekrcClassAddTable(vekResources()); }
};

TEST(ResourceStore, EveryBuiltInKeyResolvesToItsText) {
    // The built-in table alone; the program's store also holds the tables other libraries register.
    TvekResources BuiltIn;
    vekrcClassAddTable(BuiltIn);
    EXPECT_EQ(BuiltIn.Count(), 298);
    TvekResources& Store = vekResources();
    // The rows are looked up in the shared store, not in BuiltIn, so a table registered elsewhere
    // that overrides a built-in key fails here.
    for (const BuiltInTextRow& Row : BuiltInTexts)
        EXPECT_EQ(Store.Get(QString::fromUtf8(Row.Key)), QString::fromUtf8(Row.Text)) << Row.Key;
    EXPECT_EQ(vekGet(207), "Other");
    EXPECT_EQ(Store.Get("poDirect"), "Direct (1-9)");
    EXPECT_EQ(Store.Get("clDSNotExist"), "Dataset \"%s\" does not exist");
    EXPECT_EQ(Store.Get("CLERRORS"), Store.Get("clErrors"));
    EXPECT_EQ(Store.Get("SIdRedeclared"), "Identifier redeclared: ");
}

TEST(ResourceStore, LookupRulesForMissingAndMarkedTexts) {
    TvekResources Store;
    Store.Add("amp", "&File && more");
    Store.Add("bang", "!!Twice");
    // An unknown key is returned as if it were its own text, with the markers removed in the same
    // way. That is why most rows need no entry in the store.
    const struct {
        const char* Key;
        const char* Expected;
    } Cases[] = {
        {"", ""},
        {"missingKey", "missingKey"},
        {"!&Open", "Open"},      // "!" first, then the first "&"
        {"a&b&c", "ab&c"},       // only the first "&"
        {"&!x", "!x"},           // "!" is tested before "&" is removed
        {"amp", "File && more"}, // stored texts follow the same rules
        {"AMP", "File && more"}, // keys ignore the case of A-Z
        {"bang", "!Twice"},      // one "!" at most
    };
    for (const auto& C : Cases)
        EXPECT_EQ(Store.Get(QString::fromUtf8(C.Key)), QString::fromUtf8(C.Expected)) << C.Key;
    // A number is looked up by its decimal digits, so an unknown one comes back as those digits.
    EXPECT_EQ(vekGet(999999), "999999");
    // The raw read hands the stored text out unchanged.
    EXPECT_EQ(Store.GetRaw("Amp"), "&File && more");
    EXPECT_EQ(Store.GetRaw("bang"), "!!Twice");
    // GetRaw falls back to the key as well, but leaves both markers in place.
    EXPECT_EQ(Store.GetRaw("!&missing"), "!&missing");
}

TEST(ResourceStore, AddingAKeyTwiceReplacesItsText) {
    TvekResources Store;
    Store.Add("Key", "one");
    Store.Add("KEY", "two");
    EXPECT_EQ(Store.Count(), 1);
    EXPECT_EQ(Store.Get("key"), "two");
    // Keys fold only A-Z: a non-ASCII capital is another key.
    Store.Add(QString::fromUtf8("\xC3\x84rger"), "upper");
    // These bytes are the small a with umlaut, the ones above its capital. Folding them together
    // would leave two entries instead of three.
    Store.Add(QString::fromUtf8("\xC3\xA4rger"), "lower");
    EXPECT_EQ(Store.Count(), 3);
    Store.Clear();
    EXPECT_EQ(Store.Count(), 0);
    EXPECT_EQ(Store.Get("Key"), "Key");
}

TEST(ResourceStore, AddStringsTakesOnlyCompleteNameValueLines) {
    TvekResources Store;
    // The name ends at the first "=", so "b=x=y" gives b the text "x=y". A line without "=", with
    // an empty name or with an empty value is dropped, which leaves a and b. Both CR LF and a bare
    // LF end a line.
    Store.AddStrings("a=1\r\nnoequals\n=novalue\nempty=\nb=x=y\n");
    EXPECT_EQ(Store.Count(), 2);
    EXPECT_EQ(Store.Get("a"), "1");
    EXPECT_EQ(Store.Get("b"), "x=y");
    // Getting the key back shows that no entry was made; a stored empty value would have given an
    // empty text.
    EXPECT_EQ(Store.Get("empty"), "empty");
}

TEST(ResourceStore, ReadsTablesAndDecodesTextsTwice) {
    TvekResources Store;
    // The texts are decoded once as XML attributes and once more by the store: "&amp;lt;" becomes
    // "&lt;" and then "<". A text decoded only once would still show "&lt;" in the "lt" row.
    Store.AddXML(ResTable(R"(<StrRes Name="q" Text="say &#38;#34;hi&#38;#34;"/>)"
                          R"(<!-- a comment <StrRes Name="skipped" Text="x"/> -->)"
                          R"(<Other Name="o" Text="not a text"/>)"
                          R"(<StrRes Name="lt" Text="a &amp;lt; b &#60;"/>)"
                          "<StrRes Name=\"u\" Text=\"\xC3\xBC &#x41;\"/>"
                          R"(<StrRes Name="q" Text="replaced &#34;"/>)"));
    EXPECT_EQ(Store.CodePage(), 1252u);
    EXPECT_EQ(Store.Get("q"), "replaced \"");
    EXPECT_EQ(Store.Get("lt"), "a < b <");
    // The code page is reported but does not steer the decoding: the bytes C3 BC give one u with
    // umlaut, not two characters of page 1252.
    EXPECT_EQ(Store.Get("u"), QString::fromUtf8("\xC3\xBC A"));
    EXPECT_EQ(Store.Get("o"), "o");
    EXPECT_EQ(Store.Get("skipped"), "skipped");
    // The entries are q, lt and u: the second q replaces the first, and neither the commented
    // element nor the one named Other counts.
    EXPECT_EQ(Store.Count(), 3);

    // The old header form carries UTF-8 too.
    Store.AddXML(ResTable("<StrRes Name=\"old\" Text=\"\xC3\xA9t\xC3\xA9\"/>", R"(<?xml version="1.0"?>)"));
    EXPECT_EQ(Store.Get("old"), QString::fromUtf8("\xC3\xA9t\xC3\xA9"));
}

TEST(ResourceStore, LaterTablesMergeWithTheKeysAlreadyHeld) {
    // Keys a table adds fall between, before and after the held ones; every one must still be found.
    TvekResources Store;
    // Added out of alphabetical order on purpose, so the store has to find them whatever order
    // they came in.
    Store.Add("m", "held m");
    Store.Add("c", "held c");
    Store.Add("x", "held x");
    Store.AddXML(ResTable(R"(<StrRes Name="a" Text="new a"/>)"
                          R"(<StrRes Name="Z" Text="new z"/>)"
                          R"(<StrRes Name="d" Text="first d"/>)"
                          R"(<StrRes Name="M" Text="replaced m"/>)"
                          R"(<StrRes Name="n" Text="new n"/>)"
                          R"(<StrRes Name="D" Text="second d"/>)"
                          R"(<StrRes Name="b" Text="new b"/>)"));
    // Three held keys plus a, z, d, n and b make eight. M replaces the held m, and D replaces the
    // d from earlier in the same table.
    EXPECT_EQ(Store.Count(), 8);
    const struct {
        const char* Key;
        const char* Expected;
    } Cases[] = {{"a", "new a"},      {"B", "new b"}, {"c", "held c"}, {"d", "second d"},
                 {"m", "replaced m"}, {"n", "new n"}, {"x", "held x"}, {"z", "new z"}};
    for (const auto& C : Cases)
        EXPECT_EQ(Store.Get(QString::fromUtf8(C.Key)), QString::fromUtf8(C.Expected)) << C.Key;
    Store.Add("e", "added after");
    EXPECT_EQ(Store.Get("E"), "added after");
    EXPECT_EQ(Store.Get("d"), "second d");
}

TEST(ResourceStore, BadTablesRaiseAndChangeNothing) {
    // This valid item stands ahead of the fault in several cases. A load that stored items while
    // still parsing would turn "before" into "v", so the whole table has to be accepted before
    // anything is stored.
    const QByteArray Item = R"(<StrRes Name="k" Text="v"/>)";
    const struct {
        const char* What;
        QByteArray Xml;
    } Cases[] = {
        {"empty", ""},
        {"no header", "<Resources CodePage=\"1\">" + Item + "</Resources>"},
        {"unclosed tag", ResTable(R"(<StrRes Name="k" Text="v")")},
        {"tag inside tag", ResTable(R"(<StrRes Name="k" <x/> Text="v"/>)")},
        {"unquoted attribute", ResTable(R"(<StrRes Name=k Text="v"/>)")},
        {"wrong end tag", ResTable(Item + "<a></b>")},
        {"no code page", ResTable(Item, R"(<?xml version="1.1"?>)", "<Resources>")},
        {"text code page", ResTable(Item, R"(<?xml version="1.1"?>)", R"(<Resources CodePage="abc">)")},
        {"bad reference", ResTable(Item + R"(<StrRes Name="z" Text="&#12x;"/>)")},
    };
    for (const auto& C : Cases) {
        TvekResources Store;
        Store.Add("k", "before");
        EXPECT_THROW(Store.AddXML(C.Xml), Exception) << C.What;
        EXPECT_EQ(Store.Get("k"), "before") << C.What;
        EXPECT_EQ(Store.Count(), 1) << C.What;
    }
}

TEST_F(ResourceGlobalStoreTest, EveryTableLoadRefreshesTheScriptMessages) {
    // The reset gives SStringError the wording "doesn't have", while the store holds "do not
    // have". The wording therefore tells whether a refresh has run since the reset.
    tlResetMessages();
    EXPECT_EQ(SStringError, "Strings doesn't have properties or methods");
    // A table with another root adds nothing but still refreshes the script messages from the store.
    vekResources().AddXML(
        R"(<?xml version="1.1"?><Strings CodePage="1"><StrRes Name="SForError" Text="x"/></Strings>)");
    EXPECT_EQ(SStringError, "Strings do not have properties or methods");
    // The table's "x" was not taken, because its root is Strings and not Resources.
    EXPECT_EQ(SForError, "For loop variable must be numeric variable");
    for (const TtlMessage& Message : tlMessages()) {
        // Messages not marked as translatable are not expected to match the store.
        if (!Message.Translatable) continue;
        EXPECT_EQ(*Message.Text, vekResources().Get(Message.Key)) << Message.Key;
    }

    // A failed load does not refresh.
    tlResetMessages();
    EXPECT_THROW(vekResources().AddXML("<?xml version=\"1.1\"?><Resources>"), EConvertError);
    EXPECT_EQ(SStringError, "Strings doesn't have properties or methods");
}

TEST_F(ResourceGlobalStoreTest, LanguageFilesOfTheCurrentFolderReplaceTexts) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    // Goes back to the former folder even when an ASSERT leaves the test early. It is declared
    // after Dir and so destroyed before it, which means the temporary folder is no longer the
    // current one when it is removed.
    struct RestoreFolder {
        QString Path;
        ~RestoreFolder() { QDir::setCurrent(Path); }
    } Restore{Previous};

    // The file is closed, and its bytes written out, when the local QFile goes out of scope, so
    // the store can read it right after the call.
    auto Write = [&Dir](const QString& Name, const QByteArray& Bytes) {
        QFile File(Dir.filePath(Name));
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Bytes);
    };
    Write("GERMAN.vkc", ResTable(R"(<StrRes Name="clErrors" Text="Folgende Fehler sind aufgetreten:"/>)"
                                 R"(<StrRes Name="SVarRequired" Text="Variable erwartet"/>)"
                                 R"(<StrRes Name="clPageOf" Text="Seite %s von %d"/>)"));
    Write("french.vkc", ResTable(""));
    Write("notes.txt", "");
    Write("upper.VKC", ""); // the pattern is matched as written

    TvekResources& Store = vekResources();
    Store.BuildLanguagesList();
    // The list is sorted and takes its names from the file names without extension, first letter
    // capital and the rest small: "GERMAN.vkc" gives "German".
    EXPECT_EQ(Store.Languages(), QStringList({"French", "German"}));
    // A store never asked to list the folder lists it when first asked.
    TvekResources Fresh;
    EXPECT_EQ(Fresh.Languages(), QStringList({"French", "German"}));

    EXPECT_EQ(vekResFormat("clPageOf", {Variant(2), Variant(5)}), "Page 2 of 5");
    Store.LoadFromFile(Dir.filePath("GERMAN.vkc"));
    EXPECT_EQ(Store.Get("clErrors"), "Folgende Fehler sind aufgetreten:");
    // The German table has no clClose, so the text held before stays: a language file is laid over
    // the store and does not empty it.
    EXPECT_EQ(Store.Get("clClose"), "Close");
    EXPECT_EQ(SVarRequired, "Variable erwartet");
    EXPECT_EQ(SEventError, "Event handler must be a procedure");
    // The translated pattern asks for a text where a number is given: the plain text, never a misread.
    EXPECT_EQ(vekResFormat("clPageOf", {Variant(2), Variant(5)}), "Seite %s von %d");

    // A missing file is ignored: no exception, and the German texts loaded before remain.
    Store.LoadFromFile(Dir.filePath("missing.vkc"));
    EXPECT_EQ(Store.Get("clErrors"), "Folgende Fehler sind aufgetreten:");
}

TEST(ResourceStore, ButtonStripCellsAreCopiedOrLeftTransparent) {
    TvekResources& Store = vekResources();
    const QImage& Strip = Store.GetImages();
    ASSERT_FALSE(Strip.isNull());
    // Ten columns of 16 pixels and 26 full rows, which take 416 pixels; the last 2 pixels belong
    // to no full cell.
    EXPECT_EQ(Strip.size(), QSize(160, 418));

    // Pictures are compared in one common pixel format, since QImages of different formats do not
    // compare equal.
    auto Cell = [&Strip](int Row, int Col) {
        return Strip.copy(Col * 16, Row * 16, 16, 16).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    QImage Image;
    // A single index counts cells row by row, ten to a row: 12 is row 1, column 2.
    Store.LoadImageFromResouce(Image, 12);
    EXPECT_EQ(Image.size(), QSize(16, 16));
    EXPECT_EQ(Image.convertToFormat(QImage::Format_ARGB32_Premultiplied), Cell(1, 2));
    Store.LoadImageFromResouce(Image, 19, 5);
    EXPECT_EQ(Image.convertToFormat(QImage::Format_ARGB32_Premultiplied), Cell(19, 5));
    EXPECT_NE(Cell(19, 5), Cell(0, 2)); // the print and save buttons differ

    // Off the strip (and negative positions): a transparent picture, no read outside the strip.
    for (auto [Row, Col] : {std::pair{26, 0}, std::pair{0, 10}, std::pair{-1, 0}, std::pair{1000, 1000}}) {
        // Image still holds the picture of the call before, so each call has to replace it. Row 26
        // would start at pixel 416, where 2 lines of the strip remain, and must still come out
        // wholly transparent.
        Store.LoadImageFromResouce(Image, Row, Col);
        ASSERT_EQ(Image.size(), QSize(16, 16));
        bool Transparent = true;
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X) Transparent = Transparent && qAlpha(Image.pixel(X, Y)) == 0;
        EXPECT_TRUE(Transparent) << Row << "," << Col;
    }
    Store.LoadImageFromResouce(Image, -5);
    EXPECT_EQ(qAlpha(Image.pixel(8, 8)), 0);
}
