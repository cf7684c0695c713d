/*
 * Checks how collections are stored and read back, how components are named and found across
 * modules, and how positions and alignments are converted. A collection has two stored forms: the
 * IsWriting flag of the owning report picks the one written, and reading tells them apart by the
 * data. The naming tests work on a shared list of registered modules, so they take their modules
 * out again or delete them. The geometry tests build a page, a band and a box inside one another
 * and expect coordinates summed over the parents.
 */
#include "core/platform/vekUtils.h"

#include "core/objects/vekTextLayout.h"
#include "core/report/vekReport.h"
#include "rtl/Collection.h"
#include "rtl/ComponentStream.h"
#include "tests/core/report/vekTestObjects.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace vek_utils2_test {

// Carries a string, an integer and a Variant, since each kind of value takes its own way through
// the two stored forms.
class TUtils2Item : public TCollectionItem {
    VEK_CLASS(TUtils2Item, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Caption", &TUtils2Item::FCaption, &TUtils2Item::FCaption);
        // The declared default equals the initial value of FWeight, so an item read without a
        // stored Weight still has the right number.
        P.Prop("Weight", &TUtils2Item::FWeight, &TUtils2Item::FWeight).Default(0);
        P.Prop("Value", &TUtils2Item::FValue, &TUtils2Item::FValue);
    }
    QString FCaption;
    int FWeight = 0;
    Variant FValue;
};

// The first caption holds angle brackets, quotes and a line break, which an attribute string has
// to escape. The second has a character outside ASCII, and its item leaves FValue unset so that an
// empty Variant makes the trip too.
void FillUtils2Items(TCollection& Items) {
    auto* A = static_cast<TUtils2Item*>(Items.Add());
    A->FCaption = "first <\"line\">\nsecond";
    A->FWeight = 3;
    A->FValue = Variant(QString("v"));
    auto* B = static_cast<TUtils2Item*>(Items.Add());
    B->FCaption = QString::fromUtf16(u"caf\u00e9");
    B->FWeight = -7;
}

TEST(vekCollectionStorage, RoundTripsInBothForms) {
    for (const bool AsXML : {true, false}) {
        SCOPED_TRACE(AsXML ? "xml" : "stream");
        vekRegisterTestObjects();
        TvekTestReport Owner(nullptr);
        // The flag chooses the form for writing: true gives a list of attribute strings, false the
        // native collection value.
        Owner.SetIsWriting(AsXML);
        TCollection Items(TUtils2Item::StaticClass());
        FillUtils2Items(Items);

        TMemoryStream Stream;
        TWriter Writer(&Stream);
        vekWriteCollection(&Items, &Writer, &Owner);
        Stream.SetPosition(0);
        {
            // The peek has a reader of its own, and the stream is rewound before the real read, so
            // what it takes from the stream does not matter.
            TReader Peek(&Stream);
            EXPECT_EQ(Peek.NextValue(), AsXML ? vaList : vaCollection);
        }

        // Items already there are replaced.
        TCollection Copy(TUtils2Item::StaticClass());
        // If the read did not empty the target first, this item would make the count three.
        Copy.Add();
        Stream.SetPosition(0);
        TReader Reader(&Stream);
        // The flag is off for both forms, so the reader has to recognise the XML form from the
        // leading list value.
        Owner.SetIsWriting(false);
        vekReadCollection(&Copy, &Reader, &Owner);
        // Reading has to consume the collection exactly; a leftover end marker would be taken for
        // the next value of a larger stream.
        EXPECT_EQ(Stream.Position(), Stream.Size());
        ASSERT_EQ(Copy.Count(), 2);
        for (int I = 0; I < 2; ++I) {
            auto* Want = static_cast<TUtils2Item*>(Items.Items(I));
            auto* Got = static_cast<TUtils2Item*>(Copy.Items(I));
            EXPECT_EQ(Got->FCaption, Want->FCaption) << I;
            EXPECT_EQ(Got->FWeight, Want->FWeight) << I;
            EXPECT_EQ(Got->FValue.ToString(), Want->FValue.ToString()) << I;
        }
    }
}

TEST(vekCollectionStorage, XMLFormHoldsOneAttributeStringPerItem) {
    TvekTestReport Owner(nullptr);
    Owner.SetIsWriting(true);
    TCollection Items(TUtils2Item::StaticClass());
    static_cast<TUtils2Item*>(Items.Add())->FWeight = 5;
    TMemoryStream Stream;
    TWriter Writer(&Stream);
    vekWriteCollection(&Items, &Writer, &Owner);
    Stream.SetPosition(0);
    TReader Reader(&Stream);
    // The outer list is the collection, the inner one the single item, which holds one string.
    Reader.ReadListBegin();
    Reader.ReadListBegin();
    // The leading space makes sure that Weight is a whole attribute name and not the end of a
    // longer one.
    EXPECT_TRUE(Reader.ReadString().contains(" Weight=\"5\""));
    Reader.ReadListEnd();
    Reader.ReadListEnd();
    EXPECT_EQ(Stream.Position(), Stream.Size());
}

TEST(vekCollectionStorage, StreamFormDecodesEscapedHighCharactersInVariants) {
    TvekTestReport Owner(nullptr);
    TCollection Items(TUtils2Item::StaticClass());
    auto* Item = static_cast<TUtils2Item*>(Items.Add());
    // Character 1 marks an escape, and the character after it stands for itself plus 0x80: 0x69
    // becomes 0xE9, an e with acute. The Variant is decoded on reading, while the same characters
    // in the QString property stay as they are.
    const QString Escaped = QString("a") + QChar(1) + QChar(0x69) + "b";
    Item->FValue = Variant(Escaped);
    Item->FCaption = Escaped; // a Unicode string property: left as it is
    TMemoryStream Stream;
    TWriter Writer(&Stream);
    vekWriteCollection(&Items, &Writer, &Owner);
    Stream.SetPosition(0);
    TReader Reader(&Stream);
    TCollection Copy(TUtils2Item::StaticClass());
    vekReadCollection(&Copy, &Reader, &Owner);
    ASSERT_EQ(Copy.Count(), 1);
    EXPECT_EQ(static_cast<TUtils2Item*>(Copy.Items(0))->FValue.ToString(), QString::fromUtf16(u"a\u00e9b"));
    EXPECT_EQ(static_cast<TUtils2Item*>(Copy.Items(0))->FCaption, Escaped);
}

TEST(vekCollectionStorage, MalformedDataRaisesAReadError) {
    TvekTestReport Owner(nullptr);
    // Each entry writes a stream that breaks off or has the wrong kind of value at a different
    // depth. All of them must end in EReadError, not in a partly filled collection passed off as
    // read.
    const std::vector<std::function<void(TWriter&)>> Cases = {
        [](TWriter&) {},                        // nothing at all
        [](TWriter& W) { W.WriteInteger(4); },  // no list
        [](TWriter& W) { W.WriteListBegin(); }, // list never ends
        [](TWriter& W) {                        // item without its string
            W.WriteListBegin();
            W.WriteListBegin();
            W.WriteInteger(1);
        },
    };
    for (size_t I = 0; I < Cases.size(); ++I) {
        TMemoryStream Stream;
        TWriter Writer(&Stream);
        Cases[I](Writer);
        Stream.SetPosition(0);
        TReader Reader(&Stream);
        TCollection Items(TUtils2Item::StaticClass());
        EXPECT_THROW(vekReadCollection(&Items, &Reader, &Owner), EReadError) << I;
    }
}

TEST(vekComponentNames, FullNamesAndLookupsAgree) {
    TComponent Form(nullptr);
    Form.SetName("MainForm");
    vekRegisterModule(&Form);
    // The report is owned by the form, so its owner is itself a module. That makes Query1
    // reachable by its bare name from the report but only as "MainForm.Query1" from elsewhere.
    auto* Report = new TvekReport(&Form);
    Report->SetName("Report1");
    auto* OnForm = new TComponent(&Form);
    OnForm->SetName("Query1");
    auto* Box = new TvekTestBoxView(Report);
    Box->SetName("Box1");
    auto* Page = new TvekTestPage(Report);
    Page->SetName("Page1");

    TComponent Module(nullptr);
    Module.SetName("Data");
    vekRegisterModule(&Module);
    auto* InModule = new TComponent(&Module);
    InModule->SetName("Orders");
    auto* Grandchild = new TComponent(InModule);
    Grandchild->SetName("Field1");

    // Stranger is not registered, so what it owns has neither a full name nor a path that finds
    // it.
    TComponent Stranger(nullptr);
    Stranger.SetName("Stranger");
    auto* Lost = new TComponent(&Stranger);
    Lost->SetName("Lost");
    TComponent Loose(nullptr);
    Loose.SetName("Loose");

    const struct {
        TComponent* Root;
        TComponent* Comp;
        const char* Name;
    } Names[] = {
        {Report, nullptr, ""},
        {Report, &Loose, "Loose"},  // no owner
        {Report, Box, "Box1"},      // owned by the root
        {Report, OnForm, "Query1"}, // owned by the report's owner
        {Page, Box, "Box1"},        // another object of the same report
        {Report, InModule, "Data.Orders"},
        {Report, Lost, ""},               // owned by no module
        {Box, OnForm, "MainForm.Query1"}, // the root is no report: the form is a module
    };
    for (const auto& C : Names) EXPECT_EQ(vekGetFullName(C.Root, C.Comp), C.Name) << C.Name;

    // In a dotted name the first part is a module and each further part a component owned by the
    // one before: Data, then Orders, then Field1. Case is ignored. Without an owner to search, a
    // bare name finds nothing, but a dotted one still works.
    const struct {
        TComponent* Owner;
        const char* Name;
        TComponent* Found;
    } Lookups[] = {
        {Report, "box1", Box},
        {Report, "Query1", OnForm}, // through the report's owner
        {Page, "Query1", nullptr},  // only a report looks at its owner
        {Report, "Data.Orders", InModule},
        {nullptr, "data.ORDERS", InModule},
        {Report, "Data.Orders.Field1", Grandchild},
        {Report, "Data.Nobody", nullptr},
        {Report, "Data.Nobody.Field1", nullptr},
        {Report, "Stranger.Lost", nullptr}, // not a module
        {Report, "", nullptr},
        {nullptr, "Box1", nullptr},
    };
    for (const auto& C : Lookups) EXPECT_EQ(vekFindComponent(C.Owner, C.Name), C.Found) << C.Name;

    // Module and its components are still alive here, so both results change because of the list
    // alone.
    vekUnregisterModule(&Module);
    EXPECT_EQ(vekFindComponent(Report, "Data.Orders"), nullptr);
    EXPECT_EQ(vekGetFullName(Report, InModule), "");
    vekUnregisterModule(&Form);
}

TEST(vekComponentNames, AFreedModuleLeavesTheList) {
    auto* Module = new TComponent(nullptr);
    Module->SetName("Gone");
    vekRegisterModule(Module);
    // A second entry for the same component could outlive the deletion below and leave a dangling
    // pointer in the list.
    vekRegisterModule(Module); // once is enough
    EXPECT_TRUE(vekIsModule(Module));
    EXPECT_EQ(vekFindModule("gone"), Module);
    delete Module;
    EXPECT_EQ(vekFindModule("Gone"), nullptr);
    EXPECT_EQ(vekFindComponent(nullptr, "Gone.X"), nullptr);
}

TEST(vekGeometry, AreasOfComponentsAreAbsolute) {
    vekRegisterTestObjects();
    TvekTestReport Report(nullptr);
    auto* Page = new TvekTestPage(&Report);
    Page->SetBounds(10, 20, 500, 600);
    auto* Band = new TvekTestBand(&Report);
    // The report owns every object; the parent set here is what positions are added along.
    Band->SetParent(Page);
    Band->SetBounds(0, 100, 400, 50);
    auto* Box = new TvekTestBoxView(&Report);
    Box->SetParent(Band);
    Box->SetBounds(5.5, 7, 30, 40.25);

    const struct {
        TvekComponent* Obj;
        long double X, Y, X1, Y1;
    } Cases[] = {
        {Page, 10, 20, 510, 620},
        {Band, 10, 120, 410, 170},
        {Box, 15.5, 127, 45.5, 167.25},
    };
    // The box starts at 10 + 0 + 5.5 = 15.5 and 20 + 100 + 7 = 127, and its size of 30 by 40.25
    // takes it to 45.5 and 167.25. All these values are exact in binary, so they can be compared
    // without a tolerance.
    for (const auto& C : Cases) {
        const TvekRectArea Area(C.Obj);
        EXPECT_EQ(Area.X, C.X);
        EXPECT_EQ(Area.Y, C.Y);
        EXPECT_EQ(Area.X1, C.X1);
        EXPECT_EQ(Area.Y1, C.Y1);
    }
    // Touching edges do not overlap.
    const TvekRectArea BoxArea(Box);
    // Starts at 45.5, exactly where the box ends, so the comparison of the edges has to be strict.
    const TvekRectArea Right(45.5, 0, 60, 10);
    EXPECT_FALSE(BoxArea.InterceptsX(&Right));
}

TEST(vekGeometry, RectsAndPointsKeepTheirValues) {
    // Every value fits a double exactly, so narrowing from long double loses nothing. In the last
    // row Bottom is -9 and Top is 7: the sides are kept as given, not swapped into order.
    const long double Values[][4] = {{0, 0, 0, 0}, {1.5L, -2.25L, 300, 1e6L}, {-0.125L, 7, 8.5L, -9}};
    for (const auto& V : Values) {
        const TvekRect R = vekRect(V[0], V[1], V[2], V[3]);
        EXPECT_EQ(R.Left, double(V[0]));
        EXPECT_EQ(R.Top, double(V[1]));
        EXPECT_EQ(R.Right, double(V[2]));
        EXPECT_EQ(R.Bottom, double(V[3]));
        const TvekPoint P = vekPoint(V[0], V[1]);
        EXPECT_EQ(P.X, double(V[0]));
        EXPECT_EQ(P.Y, double(V[1]));
    }
}

TEST(Utils2, AlignmentsMapToTextAlignments) {
    // Block alignment has no counterpart of its own here and comes out as Center, not as Leading.
    const std::pair<TvekHAlign, TTextAlign> Horizontal[] = {{haLeft, TTextAlign::Leading},
                                                            {haRight, TTextAlign::Trailing},
                                                            {haCenter, TTextAlign::Center},
                                                            {haBlock, TTextAlign::Center}};
    for (const auto& [In, Out] : Horizontal) EXPECT_EQ(vekHAlignToTextAlign(In), Out) << In;
    const std::pair<TvekVAlign, TTextAlign> Vertical[] = {
        {vaTop, TTextAlign::Leading}, {vaBottom, TTextAlign::Trailing}, {vaCenter, TTextAlign::Center}};
    for (const auto& [In, Out] : Vertical) EXPECT_EQ(vekVAlignToTextAlign(In), Out) << In;
}

} // namespace vek_utils2_test
