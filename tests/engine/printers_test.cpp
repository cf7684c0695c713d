// The paper table, the virtual printer and the printer list without any system printer.

#include "core/platform/vekPrinter.h"
#include "engine/vekQtPrinter.h"
#include <gtest/gtest.h>
#include <set>

using namespace vekora;

namespace printers_test {

TEST(PaperTable, HoldsSixtySixPapersInAscendingOrderWithoutFortyEightAndFortyNine) {
    std::set<int> Numbers;
    int Last = 0;
    // Comparing each number with the one before, starting at 0, proves that all are positive and
    // that none repeats. The set then confirms the count and the two gaps.
    for (const TvekPaperInfo& Info : vekPaperInfo) {
        EXPECT_GT(Info.Typ, Last);
        Last = Info.Typ;
        // The table carries no names, so whoever lists the papers has to make a caption from the
        // size, as the page settings dialog does with "210 x 297 mm".
        EXPECT_STREQ(Info.Name, "");
        Numbers.insert(Info.Typ);
    }
    EXPECT_EQ(Numbers.size(), 66u);
    EXPECT_EQ(Numbers.count(48), 0u);
    EXPECT_EQ(Numbers.count(49), 0u);
}

TEST(PaperTable, GetPaperDimensionsGivesMillimetresOrLeavesOutputsAlone) {
    struct Case {
        int Paper;
        bool Found;
        double Width, Height;
    };
    // Papers 4 and 35 are stored wider than tall (431.8 x 279.4 and 176 x 125), so callers cannot
    // assume that a table size is upright. The misses cover the gap at 48 and 49, custom paper,
    // zero, a negative number and 69, just past the last paper.
    const Case Cases[] = {
        {24, true, 431.8, 558.8}, {25, true, 558.8, 863.6}, {9, true, 210, 297},  {1, true, 215.9, 279.4},
        {4, true, 431.8, 279.4},  {35, true, 176, 125},     {68, true, 322, 445}, {48, false, -1, -2},
        {49, false, -1, -2},      {256, false, -1, -2},     {0, false, -1, -2},   {-9, false, -1, -2},
        {69, false, -1, -2},
    };
    for (const Case& C : Cases) {
        // Width and height start with different values, so a failed lookup that wrote to either
        // one, or swapped them, would show.
        double W = -1, H = -2;
        EXPECT_EQ(vekGetPaperDimensions(C.Paper, W, H), C.Found) << C.Paper;
        EXPECT_DOUBLE_EQ(W, C.Width) << C.Paper;
        EXPECT_DOUBLE_EQ(H, C.Height) << C.Paper;
    }
}

TEST(VirtualPrinter, NewPrinterOffersCustomPaperAndDefaultBin) {
    // Before Init() the printer already has one paper and one bin, so lists and lookups have a
    // first item to fall back on.
    TvekVirtualPrinter P(QStringLiteral("V"), QStringLiteral("port"));
    EXPECT_EQ(P.Name(), "V");
    EXPECT_EQ(P.Port(), "port");
    EXPECT_FALSE(P.Initialized());
    ASSERT_EQ(P.Papers()->Count(), 1);
    EXPECT_EQ(P.Papers()->Get(0), "Custom");
    EXPECT_EQ(P.PaperNumber(0), 256);
    ASSERT_EQ(P.Bins()->Count(), 1);
    EXPECT_EQ(P.Bins()->Get(0), "Default");
    EXPECT_EQ(P.BinNumber(0), 7);

    // Unknown names fall back to the first item.
    EXPECT_EQ(P.PaperNameToNumber(QStringLiteral("Tabloid")), 256);
    EXPECT_EQ(P.BinNameToNumber(QStringLiteral("Tray 9")), 7);
    EXPECT_EQ(P.PaperNameToNumber(QStringLiteral("custom")), 256);
    // Lookups by number report a miss as -1, while lookups by name fall back to the first item,
    // and a position outside the list raises EListError. Callers have to handle the three
    // differently.
    EXPECT_EQ(P.BinIndex(99), -1);
    EXPECT_EQ(P.BinIndex(7), 0);
    EXPECT_EQ(P.PaperIndex(256), 0);
    EXPECT_EQ(P.PaperIndex(9), -1);
    EXPECT_THROW(P.PaperNumber(1), EListError);
    EXPECT_THROW(P.BinNumber(-1), EListError);
}

TEST(VirtualPrinter, InitSetsA4DefaultsAndTheWholePaperTableOnce) {
    TvekVirtualPrinter P(QStringLiteral("V"), QString());
    P.Init();
    // Without a guard the second call would add the table again and the count below would exceed
    // 67, which is "Custom" plus the 66 papers.
    P.Init(); // a second Init changes nothing
    EXPECT_TRUE(P.Initialized());
    EXPECT_EQ(P.DPI(), QPoint(600, 600));
    EXPECT_EQ(P.DefPaper(), 9);
    EXPECT_EQ(P.DefOrientation(), poPortrait);
    EXPECT_DOUBLE_EQ(P.DefPaperWidth(), 210);
    EXPECT_DOUBLE_EQ(P.DefPaperHeight(), 297);
    EXPECT_EQ(P.Bin(), -1);
    EXPECT_EQ(P.Duplex(), -1);
    EXPECT_EQ(P.Canvas(), nullptr);
    ASSERT_EQ(P.Papers()->Count(), 67);
    EXPECT_EQ(P.Papers()->Get(0), "Custom");
    for (int I = 0; I < vekPaperCount; ++I) {
        EXPECT_EQ(P.Papers()->Get(I + 1), "");
        EXPECT_EQ(P.PaperNumber(I + 1), vekPaperInfo[I].Typ);
    }
    EXPECT_EQ(P.PaperIndex(9), 9);
    // Papers 1 to 47 sit at the position equal to their number. With 48 and 49 left out, paper 50
    // moves up to position 48.
    EXPECT_EQ(P.PaperIndex(50), 48);
    // The current paper waits for SetViewParams.
    EXPECT_EQ(P.Paper(), 0);
    EXPECT_DOUBLE_EQ(P.PaperWidth(), 0);
}

TEST(VirtualPrinter, SetViewParamsTakesTableSizesAndKeepsCustomOnes) {
    struct Case {
        int Paper;
        double Width, Height;
        TPrinterOrientation Orientation;
        int WantPaper;
        double WantWidth, WantHeight;
    };
    // A table paper ignores the sizes passed in: paper 9 with 1 x 1 still gives 210 x 297.
    // Landscape swaps the table's sides, so paper 4 becomes 279.4 x 431.8. A number outside the
    // table turns into 256 with the given sizes, and these are not swapped, whatever the
    // orientation.
    const Case Cases[] = {
        {9, 0, 0, poLandscape, 9, 297, 210},       {9, 1, 1, poPortrait, 9, 210, 297},
        {48, 100, 50, poPortrait, 256, 100, 50},   {256, 100, 50, poLandscape, 256, 100, 50},
        {256, 50, 100, poLandscape, 256, 50, 100}, {4, 0, 0, poPortrait, 4, 431.8, 279.4},
        {4, 0, 0, poLandscape, 4, 279.4, 431.8},   {1000, 12.5, 40, poLandscape, 256, 12.5, 40},
    };
    for (const Case& C : Cases) {
        // Each case gets a new printer, so no paper or orientation carries over from the case
        // before.
        TvekVirtualPrinter P(QStringLiteral("V"), QString());
        P.Init();
        P.SetViewParams(C.Paper, C.Width, C.Height, C.Orientation);
        EXPECT_EQ(P.Paper(), C.WantPaper) << C.Paper;
        EXPECT_DOUBLE_EQ(P.PaperWidth(), C.WantWidth) << C.Paper;
        EXPECT_DOUBLE_EQ(P.PaperHeight(), C.WantHeight) << C.Paper;
        EXPECT_EQ(P.Orientation(), C.Orientation);
        EXPECT_DOUBLE_EQ(P.LeftMargin(), 5.0);
        EXPECT_DOUBLE_EQ(P.TopMargin(), 5.0);
        EXPECT_DOUBLE_EQ(P.RightMargin(), 5.0);
        EXPECT_DOUBLE_EQ(P.BottomMargin(), 5.0);
    }
}

TEST(VirtualPrinter, SetPrintParamsKeepsTheBinButNotDuplex) {
    TvekVirtualPrinter P(QStringLiteral("V"), QString());
    P.Init();
    // The sizes 0 x 0 are replaced by the table's 148 x 210 for paper 11. Bin 3 is stored, but the
    // requested duplex 2 is dropped and Duplex() stays at -1.
    P.SetPrintParams(11, 0, 0, poPortrait, 3, 2, 5);
    EXPECT_EQ(P.Paper(), 11);
    EXPECT_DOUBLE_EQ(P.PaperWidth(), 148);
    EXPECT_DOUBLE_EQ(P.PaperHeight(), 210);
    EXPECT_EQ(P.Bin(), 3);
    EXPECT_EQ(P.Duplex(), -1);
    // Document calls are accepted and print nothing.
    P.BeginDoc();
    P.BeginPage();
    P.EndPage();
    P.EndDoc();
    EXPECT_FALSE(P.Printing());
    EXPECT_FALSE(P.ShowPrintDialog());
}

TEST(PrinterList, WithoutSystemPrintersHoldsTheInitialisedVirtualPrinter) {
    TvekCustomPrinters List;
    EXPECT_FALSE(List.HasPhysicalPrinters());
    // Printers() lists the names the system offered and is empty here, while Count() includes the
    // virtual printer put in as a substitute. HasPhysicalPrinters() is what tells the two
    // situations apart.
    EXPECT_EQ(List.Printers()->Count(), 0);
    ASSERT_EQ(List.Count(), 1);
    EXPECT_EQ(List.PrinterIndex(), 0);
    TvekCustomPrinter* P = List.GetCurrentPrinter();
    ASSERT_NE(P, nullptr);
    EXPECT_TRUE(Is<TvekVirtualPrinter>(P));
    EXPECT_EQ(P->Name(), "Virtual");
    EXPECT_TRUE(P->Initialized());
    EXPECT_EQ(P->DefPaper(), 9);
    EXPECT_EQ(P->Papers()->Count(), 67);
    // Names are matched without regard to case, and an unknown name gives -1.
    EXPECT_EQ(List.IndexOf(QStringLiteral("VIRTUAL")), 0);
    EXPECT_EQ(List.IndexOf(QStringLiteral("Office")), -1);
    // GetItem() answers an index outside the list with null, unlike SetPrinterIndex(), which
    // throws.
    EXPECT_EQ(List.GetItem(-1), nullptr);
    EXPECT_EQ(List.GetItem(1), nullptr);
}

TEST(PrinterList, IndexOffTheListIsRefusedAndMinusOneFollowsTheDefaultName) {
    TvekCustomPrinters List;
    // The list holds one printer, so 1 is just past its end. A refused index must leave the
    // current one at 0.
    EXPECT_THROW(List.SetPrinterIndex(1), EListError);
    EXPECT_THROW(List.SetPrinterIndex(-2), EListError);
    EXPECT_EQ(List.PrinterIndex(), 0);
    // No default printer name is in the list: no current printer.
    List.SetPrinterIndex(-1);
    EXPECT_EQ(List.PrinterIndex(), -1);
    EXPECT_EQ(List.GetCurrentPrinter(), nullptr);
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(List.GetCurrentPrinter(), nullptr);
}

// A printer that counts its initialisations.
class CountingPrinter : public TvekVirtualPrinter {
public:
    using TvekVirtualPrinter::TvekVirtualPrinter;
    // Calls are counted before the base class applies its own guard, so Inits is the number of
    // requests and not of real initialisations.
    void Init() override {
        ++Inits;
        TvekVirtualPrinter::Init();
    }
    int Inits = 0;
};

// A list whose system offers the given names, optionally failing after the first, with a default name.
class ScriptedPrinters : public TvekCustomPrinters {
public:
    // During the base constructor, virtual calls do not reach this class and its members do not
    // exist yet. TDeferFill postpones the filling until FNames, FDefault and FFail are set, and
    // FillList() then finds the overrides.
    ScriptedPrinters(QStringList Names, QString Default, bool FailAfterFirst)
        : TvekCustomPrinters(TDeferFill{}), FNames(std::move(Names)), FDefault(std::move(Default)),
          FFail(FailAfterFirst) {
        FillList();
    }
    QString GetDefaultPrinter() override { return FDefault; }
    void FillPrinters() override {
        for (const QString& Name : FNames) {
            // The printer object and its name go into two lists, which have to be filled in the
            // same order to stay aligned.
            AddPrinter(std::make_unique<CountingPrinter>(Name, QString()));
            FPrinters->Add(Name);
            if (FFail) throw Exception(QStringLiteral("print system went away"));
        }
    }
    // The cast is valid only for printers added by FillPrinters(). A list made without names holds
    // a plain virtual printer, which must not be read through At().
    CountingPrinter* At(int I) const { return static_cast<CountingPrinter*>(GetItem(I)); }

private:
    QStringList FNames;
    QString FDefault;
    bool FFail;
};

TEST(PrinterList, StartsOnTheDefaultPrinterAndInitialisesOnlyTheCurrentOne) {
    // The default name is given in lower case and still finds "Laser" at index 1.
    ScriptedPrinters List({"Office", "Laser", "Label"}, "laser", false);
    EXPECT_TRUE(List.HasPhysicalPrinters());
    EXPECT_EQ(List.Printers()->Text(), "Office\nLaser\nLabel\n");
    EXPECT_EQ(List.PrinterIndex(), 1);
    EXPECT_EQ(List.At(0)->Inits, 0);
    EXPECT_EQ(List.At(1)->Inits, 1);
    EXPECT_EQ(List.At(2)->Inits, 0);
    List.SetPrinterIndex(2);
    List.SetPrinterIndex(2);
    EXPECT_EQ(List.At(2)->Inits, 2); // Init runs, but does its work once
    EXPECT_EQ(List.At(2)->Papers()->Count(), 67);
    // Index -1 asks for the default printer again, which leads from "Label" back to "Laser".
    List.SetPrinterIndex(-1);
    EXPECT_EQ(List.PrinterIndex(), 1);
}

TEST(PrinterList, UnknownDefaultGivesTheFirstPrinterAndAFailingSystemKeepsWhatItFound) {
    ScriptedPrinters Unknown({"Office", "Laser"}, "Gone", false);
    EXPECT_EQ(Unknown.PrinterIndex(), 0);
    EXPECT_TRUE(Unknown.At(0)->Initialized());

    // The exception thrown by FillPrinters() does not leave the constructor. The default "Laser"
    // was not reached, so the list starts on "Office", the one printer it has.
    ScriptedPrinters Failing({"Office", "Laser"}, "Laser", true);
    ASSERT_EQ(Failing.Count(), 1);
    EXPECT_TRUE(Failing.HasPhysicalPrinters());
    EXPECT_EQ(Failing.GetCurrentPrinter()->Name(), "Office");

    ScriptedPrinters None({}, "Laser", false);
    EXPECT_FALSE(None.HasPhysicalPrinters());
    EXPECT_EQ(None.GetCurrentPrinter()->Name(), "Virtual");
}

TEST(PrinterList, ProgramListIsMadeOnceFromTheInstalledService) {
    {
        TvekPrintServiceScope Scope(std::make_shared<TvekPdfPrintService>());
        TvekCustomPrinters* List = vekPrinters();
        ASSERT_NE(List, nullptr);
        EXPECT_TRUE(Is<TvekPrinters>(List));
        // A second call returns the same list instead of building another, so the chosen printer
        // lasts between calls.
        EXPECT_EQ(vekPrinters(), List);
        EXPECT_FALSE(List->HasPhysicalPrinters());
        EXPECT_EQ(List->GetCurrentPrinter()->Name(), "Virtual");
    }
    auto Service = std::make_shared<TvekPdfPrintService>();
    Service->AddPrinter({.Name = "Desk", .FileName = "/tmp/unused.pdf"});
    // A new scope brings a new service, and the program's list is made again from it: it now has
    // "Desk" where the earlier scope had only the virtual printer.
    TvekPrintServiceScope Scope(Service);
    EXPECT_TRUE(vekPrinters()->HasPhysicalPrinters());
    EXPECT_EQ(vekPrinters()->GetCurrentPrinter()->Name(), "Desk");
}

} // namespace printers_test
