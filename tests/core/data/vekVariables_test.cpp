/*
 * Checks an ordered list of named values in which a name with a leading blank opens a category,
 * its XML file form, and a keyed array. Entries belong to the last header before them, so the
 * tests often compare the whole name order instead of single entries. A shared five-entry list
 * gives fixed positions: headers at 0 and 3, variables at 1, 2 and 4. The XML tests save it, load
 * it into a second list, then feed that list bad input.
 */
#include "core/data/vekVariables.h"

#include "core/xml/vekXML.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <gtest/gtest.h>

using namespace vekora;

namespace {
// Main and Other are category headers (leading blank).
void vekFillFiveVariables(TvekVariables& V) {
    for (const char* Name : {" Main", "Price", "Qty", " Other", "Tax"})
        V.Add()->SetName(QString::fromLatin1(Name));
}

QStringList vekVariableNames(const TvekVariables& V) {
    QStringList Names;
    for (int I = 0; I < V.Count(); ++I) Names << V.Items(I)->Name();
    return Names;
}

QStringList vekListOf(TStrings& L) {
    QStringList Result;
    for (int I = 0; I < L.Count(); ++I) Result << L.Strings(I);
    return Result;
}
} // namespace

TEST(VekVariables, CategoriesByPosition) {
    TvekVariables V;
    vekFillFiveVariables(V);
    TStringList L;
    V.GetCategoriesList(&L);
    EXPECT_EQ(vekListOf(L), QStringList({"Main", "Other"}));
    const struct {
        QString Category;
        QStringList Expected;
    } Cases[] = {{"Main", {"Price", "Qty"}}, {"other", {"Tax"}}, {"", {}}, {"Missing", {}}};
    // L is reused without clearing, so the empty results after "Tax" also show that each call
    // replaces the old content. "other" matches without regard to case, and "" finds nothing
    // because the first entry is already a header.
    for (const auto& C : Cases) {
        V.GetVariablesList(C.Category, &L);
        EXPECT_EQ(vekListOf(L), C.Expected) << C.Category.toStdString();
    }
    // Variables ahead of the first header belong to the empty category: Rate is returned, Price
    // after Main is not.
    TvekVariables Loose;
    for (const char* Name : {"Rate", " Main", "Price"}) Loose.Add()->SetName(QString::fromLatin1(Name));
    Loose.GetVariablesList(QString(), &L);
    EXPECT_EQ(vekListOf(L), QStringList({"Rate"}));

    V.DeleteCategory("Main");
    EXPECT_EQ(vekVariableNames(V), QStringList({" Other", "Tax"}));
}

TEST(VekVariables, AddVariablePlacesByCategory) {
    // A new name goes to the end of its category, so Total lands at index 3 under Main and at 5
    // under Other. An unknown category adds nothing. A name already in the list, such as Tax, is
    // neither moved nor duplicated; only its value changes.
    const struct {
        QString Category, Name;
        QStringList Expected;
    } Cases[] = {
        {"Main", "Total", {" Main", "Price", "Qty", "Total", " Other", "Tax"}},
        {"Other", "Total", {" Main", "Price", "Qty", " Other", "Tax", "Total"}},
        {"Missing", "Total", {" Main", "Price", "Qty", " Other", "Tax"}},
        {"Main", "Tax", {" Main", "Price", "Qty", " Other", "Tax"}},
    };
    for (const auto& C : Cases) {
        TvekVariables V;
        vekFillFiveVariables(V);
        V.AddVariable(C.Category, C.Name, Variant(7));
        EXPECT_EQ(vekVariableNames(V), C.Expected) << C.Category.toStdString() << " " << C.Name.toStdString();
        if (C.Name == "Tax") {
            EXPECT_EQ(V.Variables("Tax").ToString(), "7");
        }
    }
}

TEST(VekVariables, LookupIgnoresCaseAndAppendsMissing) {
    TvekVariables V;
    vekFillFiveVariables(V);
    EXPECT_EQ(V.IndexOf("price"), 1);
    EXPECT_TRUE(V.Variables("Absent").IsNull());
    V.SetVariable("Absent", Variant(QStringLiteral("x")));
    EXPECT_EQ(V.IndexOf("Absent"), 5);
    V.DeleteVariable("QTY");
    EXPECT_EQ(V.IndexOf("Qty"), -1);
}

TEST(VekVariables, VkdFileRoundTripAndBadInput) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath("vars.vkd");
    TvekVariables V;
    vekFillFiveVariables(V);
    V.Items(1)->SetValue(Variant(12.5));
    V.Items(4)->SetValue(Variant(QStringLiteral("a \"quoted\" <text> & more")));
    V.SaveToFile(File);

    TvekVariables Back;
    Back.LoadFromFile(File);
    EXPECT_EQ(vekVariableNames(Back), vekVariableNames(V));
    // Compared as text because a loaded value is a string, while the saved one was a number.
    EXPECT_EQ(Back.Variables("Price").ToString(), V.Variables("Price").ToString());
    EXPECT_EQ(Back.Variables("Tax").ToString(), "a \"quoted\" <text> & more");

    // Well-formed XML with another root raises nothing, but the earlier entries are gone.
    TMemoryStream Other(QByteArray("<?xml version=\"1.0\"?><style><item Name=\"X\"/></style>"));
    Back.LoadFromStream(&Other);
    EXPECT_EQ(Back.Count(), 0);

    // Refilled first, so that the zero count below shows that the failed load cleared the list.
    Back.LoadFromFile(File);
    TMemoryStream Broken(QByteArray("<variables><item Name=\"X\""));
    EXPECT_THROW(Back.LoadFromStream(&Broken), Exception);
    EXPECT_EQ(Back.Count(), 0);

    EXPECT_THROW(Back.LoadFromFile(Dir.filePath("missing.vkd")), Exception);
    // A file that cannot be opened leaves the list as it was.
    Back.LoadFromFile(File);
    EXPECT_THROW(Back.LoadFromFile(Dir.filePath("missing.vkd")), Exception);
    EXPECT_EQ(vekVariableNames(Back), vekVariableNames(V));
}

TEST(VekVariables, VkdFileIsPlainXmlOfItems) {
    QTemporaryDir Dir;
    const QString File = Dir.filePath("vars.vkd");
    TvekVariables V;
    vekFillFiveVariables(V);
    V.Items(1)->SetValue(Variant(12.5));
    V.Items(2)->SetValue(Variant(3));
    V.SaveToFile(File);

    // Read by a parser of its own: root "variables", one "item" per entry in order, headers included.
    QFile In(File);
    ASSERT_TRUE(In.open(QIODevice::ReadOnly));
    QXmlStreamReader Xml(&In);
    ASSERT_TRUE(Xml.readNextStartElement());
    EXPECT_EQ(Xml.name(), u"variables");
    QStringList Names, Values;
    while (Xml.readNextStartElement()) {
        EXPECT_EQ(Xml.name(), u"item");
        Names << Xml.attributes().value(QLatin1String("Name")).toString();
        Values << Xml.attributes().value(QLatin1String("Value")).toString();
        // Moves past the item's end tag. Without it the next readNextStartElement would meet that
        // end tag, return false and end the loop after one item.
        Xml.skipCurrentElement();
    }
    // The loop also ends on malformed XML, so the error state tells the two endings apart.
    EXPECT_FALSE(Xml.hasError()) << Xml.errorString().toStdString();
    EXPECT_EQ(Names, vekVariableNames(V));
    EXPECT_EQ(Values[1], "12.5");
    EXPECT_EQ(Values[2], "3");

    // Values come back as the texts written; root and item names in any case; other children skipped.
    TMemoryStream Mixed(QByteArray("<?xml version=\"1.0\"?><VARIABLES><ITEM Name=\" Main\"/>"
                                   "<note Name=\"Skipped\"/><item Name=\"Qty\" Value=\"3\"/></VARIABLES>"));
    TvekVariables Back;
    Back.LoadFromStream(&Mixed);
    EXPECT_EQ(vekVariableNames(Back), QStringList({" Main", "Qty"}));
    EXPECT_TRUE(Back.Variables("Qty").IsString());
    EXPECT_EQ(Back.Variables("Qty").ToString(), "3");
    // An item without a Value attribute loads as null.
    EXPECT_TRUE(Back.Variables(" Main").IsNull());
}

TEST(VekVariables, ArrayKeysAsText) {
    // Keys are compared as text without regard to case: integer 5 is found by "5", and KEY finds
    // Key at index 1.
    TvekArray A;
    A.SetVariable(Variant(5), Variant(QStringLiteral("five")));
    A.SetVariable(Variant(QStringLiteral("Key")), Variant(1));
    EXPECT_EQ(A.Variables(Variant(QStringLiteral("5"))).ToString(), "five");
    EXPECT_EQ(A.IndexOf(Variant(QStringLiteral("KEY"))), 1);
    EXPECT_TRUE(A.Variables(Variant(9)).IsNull());
}
