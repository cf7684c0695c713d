/*
 * Supplies the built-in paper sizes, the printer that stands in when the system offers none, and
 * the one printer list the program shares. vekPrinters builds that list from the registered class
 * on its first call and keeps it, so a back end must register its class before then to be used.
 * Filling a list ends in SetPrinterIndex, which makes one printer current and runs its Init. The
 * virtual printer sends its paper settings through ResolvePaperSize, which turns a paper number
 * into millimetres with the help of the table.
 */
#include "core/platform/vekPrinter.h"
#include "core/platform/vekRes.h"
#include <QtCore/QCoreApplication>
#include <utility>

namespace vekora {

// Numbers 48 and 49 have no record, so a paper number is not a position in this table and has to
// be searched for by Typ.
const TvekPaperInfo vekPaperInfo[vekPaperCount] = {
    {1, "", 2159, 2794},  {2, "", 2159, 2794},   {3, "", 2794, 4318},  {4, "", 4318, 2794},
    {5, "", 2159, 3556},  {6, "", 1397, 2159},   {7, "", 1842, 2667},  {8, "", 2970, 4200},
    {9, "", 2100, 2970},  {10, "", 2100, 2970},  {11, "", 1480, 2100}, {12, "", 2500, 3540},
    {13, "", 1820, 2570}, {14, "", 2159, 3302},  {15, "", 2150, 2750}, {16, "", 2540, 3556},
    {17, "", 2794, 4318}, {18, "", 2159, 2794},  {19, "", 984, 2254},  {20, "", 1048, 2513},
    {21, "", 1143, 2635}, {22, "", 1207, 2794},  {23, "", 1270, 2921}, {24, "", 4318, 5588},
    {25, "", 5588, 8636}, {26, "", 8636, 11176}, {27, "", 1100, 2200}, {28, "", 1620, 2290},
    {29, "", 3250, 4580}, {30, "", 2290, 3250},  {31, "", 1140, 1620}, {32, "", 1140, 2290},
    {33, "", 2500, 3530}, {34, "", 1760, 2500},  {35, "", 1760, 1250}, {36, "", 1100, 2300},
    {37, "", 984, 1905},  {38, "", 920, 1651},   {39, "", 3778, 2794}, {40, "", 2159, 3048},
    {41, "", 2159, 3302}, {42, "", 2500, 3530},  {43, "", 1000, 1480}, {44, "", 2286, 2794},
    {45, "", 2540, 2794}, {46, "", 3810, 2794},  {47, "", 2200, 2200}, {50, "", 2355, 3048},
    {51, "", 2355, 3810}, {52, "", 2969, 4572},  {53, "", 2354, 3223}, {54, "", 2101, 2794},
    {55, "", 2100, 2970}, {56, "", 2355, 3048},  {57, "", 2270, 3560}, {58, "", 3050, 4870},
    {59, "", 2159, 3223}, {60, "", 2100, 3300},  {61, "", 1480, 2100}, {62, "", 1820, 2570},
    {63, "", 3220, 4450}, {64, "", 1740, 2350},  {65, "", 2010, 2760}, {66, "", 4200, 5940},
    {67, "", 2970, 4200}, {68, "", 3220, 4450},
};

bool vekGetPaperDimensions(int APaperSize, double& APaperWidth, double& APaperHeight) {
    for (const TvekPaperInfo& Info : vekPaperInfo) {
        if (Info.Typ == APaperSize) {
            // Dividing by 10.0 keeps the tenths: Letter's 2159 becomes 215.9 mm, where an integer
            // division would give 215.
            APaperWidth = Info.X / 10.0;
            APaperHeight = Info.Y / 10.0;
            return true;
        }
    }
    return false;
}

// A null list raises the same error as a bad index. A line without a TvekListNumber object yields
// 0 instead of an error.
int vekListNumber(const TStrings* List, int Index) {
    if (!List || Index < 0 || Index >= List->Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    const auto* Number = dynamic_cast<const TvekListNumber*>(List->Objects(Index));
    return Number ? Number->Value : 0;
}

// ---------------------------------------------------------------------------------------------------------
// TvekCustomPrinter

TvekCustomPrinter::TvekCustomPrinter(const QString& AName, const QString& APort)
    : FBins(std::make_unique<TStringList>(true)), FName(AName), FPapers(std::make_unique<TStringList>(true)),
      FPort(APort) {
    // These entries take position 0 of their lists, which is where an unknown name falls back to:
    // a bin name nobody knows gives 7, a paper name 256.
    FBins->AddObject(vekResources().Get(QStringLiteral("prDefault")), new TvekListNumber(vekDefaultBin));
    FPapers->AddObject(vekResources().Get(QStringLiteral("prCustom")), new TvekListNumber(vekCustomPaper));
}

TvekCustomPrinter::~TvekCustomPrinter() = default;

namespace {
namespace vekPrinterList {
int IndexOfNumber(const TStrings* List, int Number) {
    for (int I = 0; I < List->Count(); ++I)
        if (vekListNumber(List, I) == Number) return I;
    return -1;
}

// Gives 0 for an empty list, since there is then no first item to fall back to.
int NumberOfName(const TStrings* List, const QString& Name) {
    if (List->Count() == 0) return 0;
    int I = List->IndexOf(Name);
    if (I < 0) I = 0;
    return vekListNumber(List, I);
}
} // namespace vekPrinterList
} // namespace

int TvekCustomPrinter::BinIndex(int ABin) const {
    return vekPrinterList::IndexOfNumber(FBins.get(), ABin);
}

int TvekCustomPrinter::PaperIndex(int APaper) const {
    return vekPrinterList::IndexOfNumber(FPapers.get(), APaper);
}

int TvekCustomPrinter::BinNameToNumber(const QString& ABin) const {
    return vekPrinterList::NumberOfName(FBins.get(), ABin);
}

int TvekCustomPrinter::PaperNameToNumber(const QString& APaper) const {
    return vekPrinterList::NumberOfName(FPapers.get(), APaper);
}

// Paper 9 in landscape turns 210 x 297 into 297 x 210. Number 48 is not in the table, so it
// becomes 256 and the caller's width and height stand. A custom size is not exchanged for
// landscape: the caller passes it as the paper lies.
void TvekCustomPrinter::ResolvePaperSize(int& APaperSize, double& APaperWidth, double& APaperHeight,
                                         TPrinterOrientation AOrientation) {
    if (APaperSize == vekCustomPaper) return;
    double W = 0, H = 0;
    if (vekGetPaperDimensions(APaperSize, W, H)) {
        if (AOrientation == poLandscape) std::swap(W, H);
        APaperWidth = W;
        APaperHeight = H;
    } else {
        APaperSize = vekCustomPaper;
    }
}

// ---------------------------------------------------------------------------------------------------------
// TvekVirtualPrinter

void TvekVirtualPrinter::Init() {
    // SetPrinterIndex calls Init each time the printer is chosen; without this check every choice
    // would append the whole table to FPapers again.
    if (FInitialized) return;
    FDPI = QPoint(600, 600);
    FDefPaper = 9;
    FDefOrientation = poPortrait;
    FDefPaperWidth = 210;
    FDefPaperHeight = 297;
    for (const TvekPaperInfo& Info : vekPaperInfo)
        FPapers->AddObject(QString::fromLatin1(Info.Name), new TvekListNumber(Info.Typ));
    FBin = -1;
    FDuplex = -1;
    FInitialized = true;
}

void TvekVirtualPrinter::SetViewParams(int APaperSize, double APaperWidth, double APaperHeight,
                                       TPrinterOrientation AOrientation) {
    // Must come first: it rewrites the local copies of number, width and height that are stored
    // below, so FPaper and the two sizes always agree.
    ResolvePaperSize(APaperSize, APaperWidth, APaperHeight, AOrientation);
    FOrientation = AOrientation;
    FPaper = APaperSize;
    FPaperWidth = APaperWidth;
    FPaperHeight = APaperHeight;
    FLeftMargin = FTopMargin = FRightMargin = FBottomMargin = 5.0;
}

// Duplex mode and copies are ignored, and FDuplex stays at the -1 set by Init.
void TvekVirtualPrinter::SetPrintParams(int APaperSize, double APaperWidth, double APaperHeight,
                                        TPrinterOrientation AOrientation, int ABin, int, int) {
    SetViewParams(APaperSize, APaperWidth, APaperHeight, AOrientation);
    FBin = ABin;
}

// ---------------------------------------------------------------------------------------------------------
// TvekCustomPrinters

TvekCustomPrinters::TvekCustomPrinters() : TvekCustomPrinters(TDeferFill{}) {
    // While this constructor runs, virtual calls reach this class's own FillPrinters and not an
    // override, so the list ends up with the virtual printer alone. Back ends therefore start from
    // the TDeferFill constructor.
    FillList();
}

TvekCustomPrinters::TvekCustomPrinters(TDeferFill) : FPrinters(std::make_unique<TStringList>()) {}

TvekCustomPrinters::~TvekCustomPrinters() {
    Clear();
}

QString TvekCustomPrinters::GetDefaultPrinter() {
    return QString();
}

void TvekCustomPrinters::FillPrinters() {}

void TvekCustomPrinters::FillList() {
    try {
        FillPrinters();
    } catch (...) {
        // A failing print system leaves the printers found so far (or the virtual one).
    }
    if (FPrinterList.empty()) {
        AddPrinter(
            std::make_unique<TvekVirtualPrinter>(vekResources().Get(QStringLiteral("prVirtual")), QString()));
        FHasPhysicalPrinters = false;
        SetPrinterIndex(0);
    } else {
        FHasPhysicalPrinters = true;
        QString Default;
        try {
            Default = GetDefaultPrinter();
        } catch (...) {
        }
        // An unknown default name gives -1 here, which makes SetPrinterIndex ask for the default
        // once more. If that fails too, the index is still -1 and the first printer is taken, so a
        // filled list has a current printer.
        SetPrinterIndex(IndexOf(Default));
        if (FPrinterIndex == -1) SetPrinterIndex(0);
    }
}

void TvekCustomPrinters::AddPrinter(std::unique_ptr<TvekCustomPrinter> APrinter) {
    FPrinterList.push_back(std::move(APrinter));
}

// Frees the printers from first to last. The index goes back to -1 so that GetCurrentPrinter
// returns null until a printer is chosen again.
void TvekCustomPrinters::Clear() {
    while (!FPrinterList.empty()) FPrinterList.erase(FPrinterList.begin());
    FPrinters->Clear();
    FPrinterIndex = -1;
}

TvekCustomPrinter* TvekCustomPrinters::GetItem(int Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return FPrinterList[static_cast<size_t>(Index)].get();
}

// Both names are lowered before the locale's comparison, and the first match wins when two
// printers share a name.
int TvekCustomPrinters::IndexOf(const QString& AName) const {
    for (int I = 0; I < Count(); ++I) {
        const QString& Name = FPrinterList[static_cast<size_t>(I)]->Name();
        if (QString::localeAwareCompare(Name.toLower(), AName.toLower()) == 0) return I;
    }
    return -1;
}

// With -1 the default may not be found either; the index then stays -1, no printer is current and
// no Init runs. The range check throws before FPrinterIndex is touched, which keeps the old
// choice.
void TvekCustomPrinters::SetPrinterIndex(int Value) {
    if (Value == -1) {
        QString Default;
        try {
            Default = GetDefaultPrinter();
        } catch (...) {
        }
        Value = IndexOf(Default);
    } else if (Value < -1 || Value >= Count()) {
        throw EListError(QStringLiteral("Printer index out of range (%1)").arg(Value));
    }
    FPrinterIndex = Value;
    if (FPrinterIndex != -1) GetItem(FPrinterIndex)->Init();
}

// ---------------------------------------------------------------------------------------------------------
// The program's list

namespace {
namespace vekPrinterList {
// A static inside a function is built on first use, so the list can be reached from other static
// initialisers whatever their order.
std::unique_ptr<TvekCustomPrinters>& GlobalList() {
    static std::unique_ptr<TvekCustomPrinters> List;
    return List;
}

TClass& RegisteredClass() {
    static TClass Class = nullptr;
    return Class;
}
} // namespace vekPrinterList
} // namespace

TClass ActualvekPrinterClass() {
    const TClass Class = vekPrinterList::RegisteredClass();
    return Class != nullptr ? Class : TvekCustomPrinters::StaticClass();
}

void vekSetPrinterClass(TClass Class) {
    if (Class == nullptr || !Class->InheritsFrom(TvekCustomPrinters::StaticClass()))
        throw EAbstractError(QStringLiteral("The printer list class is not a printer list"));
    vekPrinterList::RegisteredClass() = Class;
}

TvekCustomPrinters* vekPrinters() {
    auto& List = vekPrinterList::GlobalList();
    if (!List) {
        // Created owns the new object until the cast has succeeded, so an object of the wrong
        // class is freed when the error is thrown. Only then does ownership pass to List.
        std::unique_ptr<TObject> Created(ActualvekPrinterClass()->Create());
        auto* Printers = dynamic_cast<TvekCustomPrinters*>(Created.get());
        if (!Printers) throw EAbstractError(QStringLiteral("The printer list class is not a printer list"));
        Created.release();
        List.reset(Printers);
        // The printers hold print devices, which go before the application does.
        static bool PostRoutineAdded = false;
        // Qt runs post routines while the application object is being destroyed. The flag keeps
        // the routine from being added again when the list is rebuilt after vekFreePrinters.
        if (!PostRoutineAdded && QCoreApplication::instance()) {
            qAddPostRoutine(vekFreePrinters);
            PostRoutineAdded = true;
        }
    }
    return List.get();
}

// Pointers obtained earlier from vekPrinters, and the printers in that list, are invalid
// afterwards.
void vekFreePrinters() {
    vekPrinterList::GlobalList().reset();
}

// The list held before is freed here, so pointers into it must no longer be used.
void vekSetPrinters(std::unique_ptr<TvekCustomPrinters> List) {
    vekPrinterList::GlobalList() = std::move(List);
}

} // namespace vekora
