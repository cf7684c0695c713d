// The demo's nine sample tables: invented, plausible contents made from fixed lists and a seeded
// generator, so every run writes the same packets.

#include "demo/tools/vekDemoGen.h"

#include "rtl/DateUtils.h"
#include "rtl/db/DBClient.h"
#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <cmath>

namespace vekora {

namespace {
namespace vekDemoGenData {

// A small deterministic generator (xorshift32); the standard engines' distributions differ between
// library versions.
struct TSeeded {
    // The whole state of the generator. It must not start at zero, because shifts and
    // exclusive-ors of zero give zero for ever; the seeds used in this document are 1977, 4242 and
    // 777.
    quint32 S;
    explicit TSeeded(quint32 Seed) : S(Seed) {}
    // The shifts 13, 17 and 5 are a known full-period triple: from a nonzero state the sequence
    // passes through all other nonzero values before it repeats. Changing one of them changes the
    // generated contents and may shorten the period.
    quint32 Next() {
        S ^= S << 13;
        S ^= S >> 17;
        S ^= S << 5;
        return S;
    }
    // Both ends are included: Range(1, 12) takes a remainder of 0 to 11 and adds 1. Hi must not be
    // below Lo, as Hi = Lo - 1 would divide by zero. Each call uses up one number, so adding or
    // removing a call shifts the values drawn after it.
    int Range(int Lo, int Hi) { return Lo + int(Next() % quint32(Hi - Lo + 1)); }
    // The size is deduced from the array, so this works with a real array and not with a pointer.
    // Like Range, it uses up one number.
    template <size_t N> const char* Pick(const char* const (&Items)[N]) { return Items[Next() % N]; }
};

// Collects one table in memory and writes it to a file. The calls have a fixed order: Field for
// each column, Begin to create the data set from those definitions, Row for each record, and Save
// at the end.
struct TTableWriter {
    TClientDataSet DS{nullptr};
    void Field(const char* Name, TFieldType Type, int Size = 0) {
        DS.FieldDefs()->Add(QString::fromUtf8(Name), Type, Size);
    }
    void Begin() { DS.CreateDataSet(); }
    // Values are matched to fields by position, so a list must follow the order of the Field
    // calls; inserting a field means changing each Row call of that table.
    void Row(const std::vector<Variant>& Values) { DS.AppendRecord(Values); }
    void Save(const QString& Dir, const char* File) {
        DS.SaveToFile(QDir(Dir).filePath(QString::fromLatin1(File)));
    }
};

// Rounds to whole cents before making a currency value: 10.129 becomes 1013 cents, or 10.13. An
// exact half goes to the even cent in the default rounding mode, so 0.125 becomes 0.12.
Variant Money(double V) {
    return Variant::FromCurrencyValue(std::nearbyint(V * 100) / 100);
}

// --- biolife -----------------------------------------------------------------------------------------

struct TFish {
    const char* Category;
    const char* Common;
    const char* Species;
    // Feeds four things: the stored length, its value in inches, the size of the drawing and the
    // extra warning in the notes.
    double LengthCm;
    // Colours are written as 0xAARRGGBB with full opacity.
    QRgb Body;
    QRgb Stripe;
    // May be 0, in which case DrawFish draws no stripes.
    int Stripes;
    const char* Habitat;
    const char* Food;
};

// The position matters: it sets the species number and, through the index given to DrawFish, the
// height of the body and the place of the bubbles. Inserting a fish in the middle renumbers those
// after it and changes the random draws for their notes.
const TFish kFish[] = {
    {"Triggerfish", "Saddled Triggerfish", "Balistes sellatus", 42, 0xff2b4f8a, 0xfff2d24b, 3,
     "outer reef slopes", "sea urchins and crabs"},
    {"Snapper", "Amber Snapper", "Lutjanus ambrinus", 61, 0xffd9822b, 0xfff6c96b, 2, "rocky ledges",
     "small fish and squid"},
    {"Wrasse", "Ribbon Wrasse", "Thalassoma taeniatum", 23, 0xff3aa67a, 0xffe85d75, 4, "shallow lagoons",
     "worms and tiny shrimp"},
    {"Angelfish", "Lantern Angelfish", "Pomacanthus lucerna", 35, 0xff1f3f7a, 0xfffcd34d, 5, "coral walls",
     "sponges and algae"},
    {"Grouper", "Speckled Grouper", "Epinephelus punctulus", 110, 0xff7a5a3a, 0xffc9a27a, 0,
     "caves and wrecks", "fish, octopus and lobster"},
    {"Butterflyfish", "Masked Butterflyfish", "Chaetodon larvatus", 18, 0xfff4e04d, 0xff222222, 2,
     "reef flats", "coral polyps"},
    {"Parrotfish", "Glass-eye Parrotfish", "Scarus vitreus", 54, 0xff43b5a0, 0xffb04fb0, 3, "reef crests",
     "algae scraped from dead coral"},
    {"Damselfish", "Sapphire Damsel", "Chrysiptera saphira", 8, 0xff2f6fe0, 0xff9fd3ff, 1, "branching coral",
     "plankton"},
    {"Tang", "Yellow-tail Tang", "Zebrasoma caudaflava", 25, 0xff3050a0, 0xfff0d040, 1, "surge zones",
     "filamentous algae"},
    {"Moray", "Lace Moray", "Gymnothorax reticulatus", 150, 0xff5d6b2a, 0xffe0e0b0, 6, "crevices",
     "fish and octopus at night"},
    {"Pufferfish", "Dotted Puffer", "Arothron maculosus", 38, 0xffb8a070, 0xff303030, 0, "sea-grass beds",
     "molluscs and crabs"},
    {"Cardinalfish", "Ember Cardinalfish", "Apogon ignitus", 10, 0xffd04030, 0xff602010, 2,
     "under ledges by day", "plankton at night"},
    {"Goby", "Watchman Goby", "Cryptocentrus vigil", 11, 0xffe8c060, 0xff3080d0, 4,
     "sand burrows shared with shrimp", "small crustaceans"},
    {"Barracuda", "Silver Barracuda", "Sphyraena argentea", 140, 0xff8898a8, 0xff405060, 8, "open water",
     "schooling fish"},
    {"Ray", "Spotted Eagle Ray", "Aetobatus stellatus", 230, 0xff304050, 0xfff0f0f0, 0, "sandy channels",
     "clams dug from the sand"},
};

// A fish drawn for the Graphic field: body, tail, fins, stripes and an eye on water.
QByteArray DrawFish(const TFish& F, int Index) {
    QImage Img(200, 120, QImage::Format_ARGB32);
    Img.fill(qRgb(214, 236, 248));
    QPainter P(&Img);
    P.setRenderHint(QPainter::Antialiasing);
    QLinearGradient Water(0, 0, 0, 120);
    Water.setColorAt(0, QColor(190, 225, 245));
    Water.setColorAt(1, QColor(90, 150, 200));
    P.fillRect(Img.rect(), Water);
    // Without a pen the shapes have no outline, so overlapping parts in the same colour merge.
    P.setPen(Qt::NoPen);
    P.setBrush(QColor(255, 255, 255, 120));
    // Four bubbles rise to the right and grow: with Index 0 they go from (20, 90) with radius 3 to
    // (56, 24) with radius 6. Index % 5 shifts them by up to 4 pixels, so the pictures differ a
    // little.
    for (int I = 0; I < 4; ++I) P.drawEllipse(QPointF(20 + 12 * I + Index % 5, 90 - 22 * I), 3 + I, 3 + I);

    // The logarithm flattens the range of lengths so that each fish fits the picture. A fish of 8
    // cm gets a factor of about 1.06 and one of 230 cm about 1.35, which makes the bodies about 94
    // and 118 pixels wide.
    const double Long = 1.0 + 0.25 * std::log10(F.LengthCm / 10.0 + 1);
    // The height runs through 52, 47, 42 and 37 with the index and has no link to the real fish.
    const double W = 110 * Long * 0.8, H = 52 - (Index % 4) * 5;
    const QPointF C(95, 60);
    P.setBrush(QColor(F.Body).darker(120));
    QPolygonF Tail;
    // The fish faces left, so the tail is on the right. It starts 6 pixels inside the body and is
    // drawn first, which lets the body cover the joint; the fin below is handled the same way. For
    // the longest fish the tips end near x = 182, inside the 200 pixels.
    Tail << QPointF(C.x() + W / 2 - 6, C.y()) << QPointF(C.x() + W / 2 + 28, C.y() - H / 2)
         << QPointF(C.x() + W / 2 + 22, C.y()) << QPointF(C.x() + W / 2 + 28, C.y() + H / 2);
    P.drawPolygon(Tail);
    QPolygonF Fin;
    Fin << QPointF(C.x() - 15, C.y() - H / 2 + 4) << QPointF(C.x() + 5, C.y() - H / 2 - 16)
        << QPointF(C.x() + 25, C.y() - H / 2 + 6);
    P.drawPolygon(Fin);
    QPainterPath Body;
    Body.addEllipse(C, W / 2, H / 2);
    P.setBrush(QColor(F.Body));
    P.drawPath(Body);
    // The state is saved because the clip below is meant for the stripes alone; restore removes it
    // before the eye is drawn.
    P.save();
    P.setClipPath(Body);
    P.setBrush(QColor(F.Stripe));
    for (int I = 0; I < F.Stripes; ++I) {
        // Divides the body into Stripes + 1 equal parts and puts a stripe at each inner border:
        // three stripes stand at a quarter, a half and three quarters of the width. The clip trims
        // them to the oval.
        const double X = C.x() - W / 2 + (I + 1) * W / (F.Stripes + 1);
        P.drawRect(QRectF(X - 3, C.y() - H / 2, 6, H));
    }
    P.restore();
    P.setBrush(Qt::white);
    P.drawEllipse(QPointF(C.x() - W / 2 + 14, C.y() - 5), 6, 6);
    P.setBrush(Qt::black);
    // The pupil sits one pixel left of the centre of the white, so the fish looks ahead.
    P.drawEllipse(QPointF(C.x() - W / 2 + 13, C.y() - 5), 3, 3);
    // Painting must be finished before the image is encoded below.
    P.end();
    QByteArray Png;
    QBuffer B(&Png);
    B.open(QIODevice::WriteOnly);
    Img.save(&B, "PNG");
    return Png;
}

// Builds the text from one opener, one habit and some closing remarks. It takes four numbers from
// R for each fish, so the notes depend on the order in which the fish are processed.
QString FishNotes(const TFish& F, TSeeded& R) {
    // The %1 is the common name and %2 the habitat. The numbers let the third sentence use them in
    // the opposite order.
    static const char* const Openers[] = {"Divers meet the %1 most often in %2.",
                                          "The %1 keeps to %2, rarely far from cover.",
                                          "Found in %2, the %1 is easy to recognise by its colours."};
    static const char* const Habits[] = {
        "It feeds on %1 and is most active in the early morning.",
        "Its diet is mainly %1; young fish stay hidden until they are larger.",
        "It hunts %1 alone and defends a small territory against its own kind."};
    static const char* const Closers[] = {"Photographers like it because it lets a patient diver come close.",
                                          "It is not considered good eating, and local divers protect it.",
                                          "Its numbers are stable where the reefs are protected.",
                                          "Sudden movements send it back into the reef within a second."};
    // Both values go in through one arg call, so text that was just inserted is not searched for
    // placeholders again.
    QString S =
        QString::fromUtf8(R.Pick(Openers)).arg(QString::fromUtf8(F.Common), QString::fromUtf8(F.Habitat));
    S += ' ' + QString::fromUtf8(R.Pick(Habits)).arg(QString::fromUtf8(F.Food));
    // One to three closing remarks, none twice.
    const int First = R.Range(0, int(std::size(Closers)) - 1);
    const int Extra = R.Range(1, 3);
    // Walks round the list from a random start: First = 3 with Extra = 3 takes remarks 3, 0 and 1.
    // No remark can repeat as long as Extra stays at or below the four entries in the list.
    for (int I = 0; I < Extra; ++I) S += ' ' + QString::fromUtf8(Closers[(First + I) % std::size(Closers)]);
    // The limit is strict, so a fish of exactly 100 cm gets no warning. In the present list the
    // grouper, moray, barracuda and ray qualify. The leading line break starts a new paragraph in
    // the memo field.
    if (F.LengthCm > 100)
        S += QStringLiteral("\nLarge adults can reach %1 cm. Give them room: a startled fish of this size "
                            "can knock a diver's mask off with one turn.")
                 .arg(F.LengthCm);
    return S;
}

void WriteBiolife(const QString& Dir) {
    TTableWriter T;
    T.Field("Species No", ftFloat);
    T.Field("Category", ftString, 15);
    T.Field("Common_Name", ftString, 30);
    T.Field("Species Name", ftString, 40);
    T.Field("Length (cm)", ftFloat);
    T.Field("Length_In", ftFloat);
    T.Field("Notes", ftMemo);
    T.Field("Graphic", ftGraphic);
    T.Begin();
    // This table has a generator of its own, so changes here do not disturb the contents of the
    // other tables. Only FishNotes draws from it.
    TSeeded R(1977);
    // Species numbers run in steps of ten, from 90010 for the first fish to 90150 for the
    // fifteenth.
    int No = 90010;
    int Index = 0;
    for (const TFish& F : kFish) {
        const QByteArray Png = DrawFish(F, Index++);
        // Inches are rounded to two decimals: 42 cm is 16.535 and is stored as 16.54. The picture
        // is passed as a string in which fromLatin1 turns each byte into one character of the same
        // code; decoding it as UTF-8 would damage the PNG data.
        T.Row({No, F.Category, F.Common, F.Species, F.LengthCm, std::nearbyint(F.LengthCm / 2.54 * 100) / 100,
               FishNotes(F, R), QString::fromLatin1(Png)});
        No += 10;
    }
    T.Save(Dir, "biolife.xml");
}

// --- customers, orders, items, parts, sales ----------------------------------------------------------

struct TCustomer {
    // Links the customer, order and sales tables, so the numbers must be unique in the list.
    int No;
    const char* Company;
    const char* Addr1;
    const char* City;
    // State and Zip may be empty for addresses abroad. Zip is text, which keeps leading zeros as
    // in "00820".
    const char* State;
    const char* Zip;
    const char* Country;
    const char* Contact;
};

// The order decides which random numbers a customer gets, and so its phone, tax rate and orders.
// Moving or adding an entry changes the customers after it.
const TCustomer kCustomers[] = {
    {1221, "Coral Reef Outfitters", "4-976 Sugarloaf Hwy", "Kapaa Kauai", "HI", "94766-1234", "US",
     "Erica Norwood"},
    {1231, "Blue Lagoon Divers", "PO Box Z-547", "Freeport", "", "", "Bahamas", "George Weathers"},
    {1351, "Deep Water Diving", "1 Neptune Lane", "Kato Paphos", "", "", "Cyprus", "Phyllis Spooner"},
    {1354, "Caribe Wreck Explorers", "PO Box 541", "Grand Cayman", "", "", "British West Indies",
     "Joe Bailey"},
    {1356, "Harbour Light Dive Centre", "632-1 Third Frydenhoj", "Christiansted", "St. Croix", "00820",
     "US Virgin Islands", "Chris Thomas"},
    {1380, "Seahorse Scuba Club", "23-738 Paddington Lane", "Waipahu", "HI", "99776", "US", "Ernest Barratt"},
    {1384, "Manta Point Travel", "32 Main St.", "Christiansted", "St. Croix", "02800", "US Virgin Islands",
     "Russell Christopher"},
    {1510, "Ocean Paradise Supply", "PO Box 8745", "Kailua-Kona", "HI", "94756", "US", "Paul Gardner"},
    {1513, "Fantastic Fins", "Bay Road 2", "Bogota", "", "", "Columbia", "Susan Wong"},
    {1551, "Marmot Divers Club", "872 Queen St.", "Kitchener", "Ontario", "G3N 2E1", "Canada", "Joyce Marsh"},
    {1560, "The Depth Charge", "15243 Underwater Fwy.", "Marathon", "FL", "34002", "US", "Sam Witherspoon"},
    {1563, "Blue Sports Equipment", "203 12th Ave. Box 746", "Giribaldi", "OR", "98124", "US",
     "Theresa Kunec"},
    {1624, "Makai Dive Supply", "PO Box 8534", "Kailua-Kona", "HI", "94756", "US", "Donna Siminski"},
    {1645, "Action Club", "PO Box 5451-F", "Sarasota", "FL", "32274", "US", "Michael Spurling"},
    {1651, "Jamaica Sun Dive Tours", "PO Box 643", "Negril", "", "", "Jamaica", "Barbara Harvey"},
    {1680, "Island Finders", "6133 1/3 Stone Avenue", "St Simons Isle", "GA", "32521-9001", "US",
     "Desmond Ortega"},
    {1984, "Adventure Undersea", "PO Box 744", "Belize City", "", "", "Belize", "Gloria Gonzales"},
    {2118, "Blue Glass Diving", "Rua Mar 15", "Lisbon", "", "1200-195", "Portugal", "Ana Duarte"},
    {2135, "Frank's Divers Supply", "1455 North 44th St.", "Eugene", "OR", "90427", "US", "Frank Paniagua"},
    {2156, "Davy Jones' Locker", "246 South 16th Place", "Vancouver", "BC", "K8V 9P1", "Canada",
     "Lynn Cinnamon"},
    {2163, "Sunrise Snorkel Shop", "Kaiserstrasse 9", "Hamburg", "", "20095", "Germany", "Jens Albrecht"},
    {2165, "Ocean Adventures", "PO Box 466", "Kihei", "Maui", "96749", "US", "Lori Mattei"},
};

struct TPart {
    int No;
    int Vendor;
    const char* Description;
    double Cost;
};

// WriteTables picks parts by index and looks up their list price at the same index, so the list
// can grow without other changes, though the picked parts will then differ.
const TPart kParts[] = {
    {900, 3820, "Dive kayak", 1356.75},
    {912, 3820, "Underwater diver vehicle", 504.0},
    {1313, 3511, "Regulator System", 117.5},
    {1314, 5641, "Second Stage Regulator", 124.1},
    {1316, 3511, "Regulator System", 119.35},
    {1320, 3511, "Second Stage Regulator", 99.99},
    {1328, 3511, "Regulator System", 109.99},
    {1330, 3511, "Alternate Inflation Regulator", 111.99},
    {1364, 3511, "Second Stage Regulator", 120.5},
    {1390, 3511, "First Stage Regulator", 54.95},
    {1946, 3511, "Second Stage Regulator", 69.95},
    {1986, 3511, "Depth/Pressure Gauge Console", 73.0},
    {2314, 5641, "Electronic Console", 120.9},
    {2341, 5641, "Depth/Pressure Gauge", 40.1},
    {2343, 5641, "Personal Dive Sonar", 118.75},
    {2350, 5641, "Compass Console Mount", 10.15},
    {2383, 5641, "Depth/Pressure Gauge", 30.95},
    {2619, 2674, "Dive Computer", 198.05},
    {3316, 3511, "Wet Suit, 5 mm", 110.0},
    {3320, 3511, "Dry Suit", 285.5},
    {5313, 3820, "Fin Ultra Flex", 17.5},
    {5324, 3820, "Fin Power Split", 35.9},
    {5349, 3820, "Mask Frameless", 24.25},
    {5356, 3820, "Snorkel Dry Top", 12.0},
    {7612, 2674, "Underwater Camera Housing", 345.0},
    {7619, 2674, "Strobe Light", 112.5},
    {11564, 5641, "Dive Light, 10 W", 35.5},
    {12306, 2674, "Underwater Video Camera", 890.0},
};

struct TOrderRow {
    int No;
    int Cust;
    const TCustomer* C;
    double SaleDate;
    double Total;
};

// Writes five related tables in one pass, because they share values. Parts come first, as their
// list prices are needed for the order totals. One loop over the customers then fills customers,
// orders, items and sales, so that numbers, dates and amounts agree between them.
void WriteTables(const QString& Dir) {
    // A single generator serves all five tables. An extra draw anywhere in this function changes
    // everything that is generated after it, also in the other tables.
    TSeeded R(4242);
    // Parts.
    TTableWriter Parts;
    Parts.Field("PartNo", ftFloat);
    Parts.Field("VendorNo", ftFloat);
    Parts.Field("Description", ftString, 30);
    Parts.Field("OnHand", ftFloat);
    Parts.Field("OnOrder", ftFloat);
    Parts.Field("Cost", ftCurrency);
    Parts.Field("ListPrice", ftCurrency);
    Parts.Begin();
    // Runs parallel to kParts: entry n is the list price of part n.
    std::vector<double> ListPrice;
    for (const TPart& P : kParts) {
        // The list price is 1.60 to 2.00 times the cost, rounded to cents: a cost of 1356.75 gives
        // 2170.80 at the lower end and 2713.50 at the upper. Rounding happens before the price is
        // kept, so order totals use the same price as the parts table.
        const double List = std::nearbyint(P.Cost * (1.6 + R.Range(0, 40) / 100.0) * 100) / 100;
        ListPrice.push_back(List);
        // Values in a braced list are evaluated from left to right, so the stock figure is drawn
        // before the quantity on order. Stock is 0 to 80; orders come in tens from 0 to 40.
        Parts.Row(
            {P.No, P.Vendor, P.Description, R.Range(0, 80), R.Range(0, 4) * 10, Money(P.Cost), Money(List)});
    }
    Parts.Save(Dir, "parts.xml");

    // Customers.
    TTableWriter Cust;
    Cust.Field("CustNo", ftFloat);
    Cust.Field("Company", ftString, 30);
    Cust.Field("Addr1", ftString, 30);
    Cust.Field("Addr2", ftString, 30);
    Cust.Field("City", ftString, 15);
    Cust.Field("State", ftString, 20);
    Cust.Field("Zip", ftString, 10);
    Cust.Field("Country", ftString, 20);
    Cust.Field("Phone", ftString, 15);
    Cust.Field("FAX", ftString, 15);
    Cust.Field("TaxRate", ftFloat);
    Cust.Field("Contact", ftString, 20);
    Cust.Field("LastInvoiceDate", ftDateTime);
    Cust.Begin();

    // Orders, Items and Sales are set up before the customer loop, since each customer adds
    // records to all of them.
    TTableWriter Orders;
    Orders.Field("OrderNo", ftFloat);
    Orders.Field("CustNo", ftFloat);
    Orders.Field("CustCompany", ftString, 30);
    Orders.Field("SaleDate", ftDateTime);
    Orders.Field("ShipDate", ftDateTime);
    Orders.Field("EmpNo", ftInteger);
    Orders.Field("ShipToContact", ftString, 20);
    Orders.Field("ShipToAddr1", ftString, 30);
    Orders.Field("ShipToAddr2", ftString, 30);
    Orders.Field("ShipToCity", ftString, 15);
    Orders.Field("ShipToState", ftString, 20);
    Orders.Field("ShipToZip", ftString, 10);
    Orders.Field("ShipToCountry", ftString, 20);
    Orders.Field("ShipToPhone", ftString, 15);
    Orders.Field("ShipVIA", ftString, 7);
    Orders.Field("PO", ftString, 15);
    Orders.Field("Terms", ftString, 6);
    Orders.Field("PaymentMethod", ftString, 7);
    Orders.Field("ItemsTotal", ftCurrency);
    Orders.Field("TaxRate", ftFloat);
    Orders.Field("Freight", ftCurrency);
    Orders.Field("AmountPaid", ftCurrency);
    Orders.Begin();

    TTableWriter Items;
    Items.Field("OrderNo", ftFloat);
    Items.Field("ItemNo", ftFloat);
    Items.Field("PartNo", ftFloat);
    Items.Field("Qty", ftInteger);
    Items.Field("Discount", ftFloat);
    Items.Begin();

    // A flat join of customer and order, one record per order, saved below as customer_query.xml.
    TTableWriter Sales;
    Sales.Field("CustNo", ftFloat);
    Sales.Field("Company", ftString, 30);
    Sales.Field("Country", ftString, 20);
    Sales.Field("OrderNo", ftFloat);
    Sales.Field("SaleDate", ftDateTime);
    Sales.Field("ItemsTotal", ftCurrency);
    Sales.Field("AmountPaid", ftCurrency);
    Sales.Begin();

    static const char* const Via[] = {"UPS", "DHL", "FedEx", "Emery", "US Mail"};
    static const char* const Terms[] = {"Net 30", "FOB", "COD", "Net 60"};
    static const char* const Pay[] = {"Credit", "Check", "Cash", "Visa", "AmEx"};
    // Runs on across customers and is never reset, so an order number is unique and can link Items
    // to Orders.
    int OrderNo = 1001;
    for (const TCustomer& C : kCustomers) {
        // The comparison is exact: "US" gets 0 to 4 percent in steps of 0.5, while "US Virgin
        // Islands" and all others get 0. Those others also draw no number here, so changing a
        // country shifts the later random values.
        const double Tax = C.Country == QLatin1String("US") ? R.Range(0, 8) * 0.5 : 0;
        const QString Phone =
            QStringLiteral("%1-%2-%3").arg(R.Range(100, 999)).arg(R.Range(100, 999)).arg(R.Range(1000, 9999));
        const QString Fax =
            QStringLiteral("%1-%2-%3").arg(R.Range(100, 999)).arg(R.Range(100, 999)).arg(R.Range(1000, 9999));
        const int OrderCount = R.Range(1, 4);
        // Zero is just a start for the maximum below. OrderCount is at least 1, so a real date
        // replaces it for each customer.
        double LastSale = 0;
        for (int O = 0; O < OrderCount; ++O) {
            const int Year = R.Range(2022, 2025);
            // The day stops at 28 so that it is valid in each month, February included.
            const double Sale = EncodeDate(Year, R.Range(1, 12), R.Range(1, 28));
            LastSale = std::max(LastSale, Sale);
            const int ItemCount = R.Range(1, 5);
            double Total = 0;
            for (int I = 0; I < ItemCount; ++I) {
                // The same part may be picked twice in one order. That gives two item records with
                // different numbers, and both count in the total.
                const size_t PartIndex = R.Next() % std::size(kParts);
                const int Qty = R.Range(1, 12);
                const double Discount = R.Range(0, 3) * 5;
                // Discount is a percentage of 0, 5, 10 or 15: three pieces at 100 with 10 percent
                // off add 270.
                Total += ListPrice[PartIndex] * Qty * (100 - Discount) / 100;
                Items.Row({OrderNo, I + 1, kParts[PartIndex].No, Qty, Discount});
            }
            // Rounded once for the whole order, not for each item, so that Orders and Sales hold
            // the same amount in cents.
            Total = std::nearbyint(Total * 100) / 100;
            const double Freight = R.Range(0, 6) * 5;
            // On average one order in three is unpaid and stores 0; the others are paid in full
            // with freight. There are no part payments, and the tax rate is not applied to the
            // amount.
            const double Paid = R.Range(0, 2) == 0 ? 0 : Total + Freight;
            // The 22 values follow the Field calls above. The goods go to the customer's own
            // address, and shipping is 1 to 12 days after the sale.
            Orders.Row({OrderNo,
                        C.No,
                        C.Company,
                        Variant::FromDate(Sale),
                        Variant::FromDate(Sale + R.Range(1, 12)),
                        R.Range(2, 150),
                        C.Contact,
                        C.Addr1,
                        "",
                        C.City,
                        C.State,
                        C.Zip,
                        C.Country,
                        Phone,
                        R.Pick(Via),
                        QStringLiteral("PO-%1").arg(R.Range(1000, 9999)),
                        R.Pick(Terms),
                        R.Pick(Pay),
                        Money(Total),
                        Tax,
                        Money(Freight),
                        Money(Paid)});
            // Reuses the number, date and amounts of the order just written, so the two tables
            // agree.
            Sales.Row(
                {C.No, C.Company, C.Country, OrderNo, Variant::FromDate(Sale), Money(Total), Money(Paid)});
            ++OrderNo;
        }
        // Comes after the order loop because LastSale is known only then. Dates count in days, so
        // 1.0 / 24 is an hour and the invoice falls between 8:00 and 17:00 on the day of the
        // latest sale.
        Cust.Row({C.No, C.Company, C.Addr1, "", C.City, C.State, C.Zip, C.Country, Phone, Fax, Tax, C.Contact,
                  Variant::FromDate(LastSale + 1.0 / 24 * R.Range(8, 17))});
    }
    // These four tables are saved after the loop, when the last customer has added its records.
    Cust.Save(Dir, "customer.xml");
    Orders.Save(Dir, "orders.xml");
    Items.Save(Dir, "items.xml");
    Sales.Save(Dir, "customer_query.xml");
}

// --- cross-tab data, Unicode texts, countries --------------------------------------------------------

void WriteCross(const QString& Dir) {
    TTableWriter T;
    T.Field("Name", ftString, 20);
    T.Field("Region", ftString, 10);
    T.Field("Year", ftInteger);
    T.Field("Month", ftInteger);
    T.Field("Items", ftInteger);
    T.Field("Amount", ftCurrency);
    T.Begin();
    static const char* const Names[] = {"Anna Berg", "Carlos Ruiz", "Mei Lin", "Tom Harris", "Olga Ivanova"};
    static const char* const Regions[] = {"North", "South", "East", "West"};
    // A seed of its own keeps this table unchanged when the other tables are edited.
    TSeeded R(777);
    // Each person starts every year in January and moves on by 1 to 3 months, which gives 4 to 12
    // records a year. A month occurs at most once per person and year, and the skipped months
    // leave gaps in the data.
    for (int Year = 2023; Year <= 2025; ++Year)
        for (const char* Name : Names)
            for (int Month = 1; Month <= 12; Month += R.Range(1, 3)) {
                // Starts at 1 because the cross-tab in Sample73 divides the amount by this number.
                const int Items = R.Range(1, 40);
                // The amount is the quantity times a unit price of 9.00 to 45.00, so a record lies
                // between 9.00 and 1,800.00. The region is drawn anew for each record, so a
                // salesperson can sell in several regions.
                T.Row(
                    {Name, R.Pick(Regions), Year, Month, Items, Money(Items * (R.Range(900, 4500) / 100.0))});
            }
    T.Save(Dir, "crosstest.xml");
}

void WriteUnicode(const QString& Dir) {
    TTableWriter T;
    T.Field("Language", ftString, 20);
    // Native names and greetings use the wide string type because they go beyond the Latin script;
    // the Language and Script columns hold plain English words.
    T.Field("Native", ftWideString, 30);
    T.Field("Greeting", ftWideString, 60);
    T.Field("Script", ftString, 12);
    T.Field("RightToLeft", ftBoolean);
    T.Begin();
    struct TRow {
        const char* Lang;
        const char* Native;
        const char* Greeting;
        const char* Script;
        // True only for Hebrew and Arabic, the two languages here that are written from right to
        // left.
        bool Rtl;
    };
    static const TRow Rows[] = {
        {"English", "English", "Good morning, what a fine day for a dive!", "Latin", false},
        {"Czech", "čeština", "Dobré ráno, příliš žluťoučký kůň úpěl ďábelské ódy.", "Latin", false},
        {"Polish", "polski", "Dzień dobry! Zażółć gęślą jaźń.", "Latin", false},
        {"Turkish", "Türkçe", "Günaydın! Pijamalı hasta yağız şoföre çabucak güvendi.", "Latin", false},
        {"Vietnamese", "Tiếng Việt", "Chào buổi sáng! Hôm nay trời đẹp quá.", "Latin", false},
        {"Greek", "Ελληνικά", "Καλημέρα! Ξεσκεπάζω την ψυχοφθόρα βδελυγμία.", "Greek", false},
        {"Russian", "русский", "Доброе утро! Съешь же ещё этих мягких французских булок.", "Cyrillic", false},
        {"Ukrainian", "українська", "Добрий ранок! Чуєш їх, доцю, га? Кумедна ж ти.", "Cyrillic", false},
        {"Armenian", "հայերեն", "Բարի լույս։", "Armenian", false},
        {"Georgian", "ქართული", "დილა მშვიდობისა!", "Georgian", false},
        {"Hebrew", "עברית", "בוקר טוב! איזה יום יפה לצלילה.", "Hebrew", true},
        {"Arabic", "العربية", "صباح الخير! يوم جميل للغوص.", "Arabic", true},
    };
    // The members are listed in the order of the Field calls, with Rtl filling the last column,
    // RightToLeft.
    for (const TRow& Row : Rows) T.Row({Row.Lang, Row.Native, Row.Greeting, Row.Script, Row.Rtl});
    T.Save(Dir, "unicode.xml");
}

void WriteCountries(const QString& Dir) {
    TTableWriter T;
    T.Field("Name", ftString, 24);
    T.Field("Capital", ftString, 24);
    T.Field("Continent", ftString, 16);
    T.Field("Area", ftFloat);
    T.Field("Population", ftFloat);
    T.Begin();
    struct TRow {
        const char* Name;
        const char* Capital;
        const char* Continent;
        double Area;
        double Population;
    };
    // Areas in square kilometres and populations rounded to the thousand.
    static const TRow Rows[] = {
        {"Argentina", "Buenos Aires", "South America", 2780400, 45808000},
        {"Australia", "Canberra", "Oceania", 7692024, 26639000},
        {"Bahamas", "Nassau", "North America", 13943, 412000},
        {"Belize", "Belmopan", "North America", 22966, 405000},
        {"Brazil", "Brasilia", "South America", 8515767, 203062000},
        {"Canada", "Ottawa", "North America", 9984670, 40098000},
        {"Chile", "Santiago", "South America", 756102, 19630000},
        {"Cyprus", "Nicosia", "Europe", 9251, 1260000},
        {"Egypt", "Cairo", "Africa", 1002450, 105915000},
        {"Fiji", "Suva", "Oceania", 18274, 925000},
        {"Germany", "Berlin", "Europe", 357592, 84359000},
        {"Jamaica", "Kingston", "North America", 10991, 2828000},
        {"Japan", "Tokyo", "Asia", 377975, 124516000},
        {"Kenya", "Nairobi", "Africa", 580367, 51526000},
        {"Maldives", "Male", "Asia", 298, 516000},
        {"Mexico", "Mexico City", "North America", 1964375, 129739000},
        {"Portugal", "Lisbon", "Europe", 92212, 10467000},
        {"Thailand", "Bangkok", "Asia", 513120, 66091000},
    };
    // As in the other tables, the values must keep the order of the Field calls; Area and
    // Population are both numbers, so a swap would go unnoticed.
    for (const TRow& Row : Rows) T.Row({Row.Name, Row.Capital, Row.Continent, Row.Area, Row.Population});
    T.Save(Dir, "country.xml");
}

} // namespace vekDemoGenData
} // namespace

void vekDemoWriteData(const QString& DataDir) {
    using namespace vekDemoGenData;
    // Creates the folder with any missing parents and does no harm if it exists. It comes first
    // because the writers save straight into it.
    QDir().mkpath(DataDir);
    // The five writers share no state and each sets its own seed if it needs one, so their order
    // does not affect the contents.
    WriteBiolife(DataDir);
    WriteTables(DataDir);
    WriteCross(DataDir);
    WriteUnicode(DataDir);
    WriteCountries(DataDir);
}

} // namespace vekora
