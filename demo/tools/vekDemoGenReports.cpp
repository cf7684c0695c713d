// The demo's sample templates, built through the report object model and saved as the serializer
// writes them. Each function builds one sample; its number names the file.

#include "demo/tools/vekDemoGen.h"
#include "demo/tools/vekDemoGenSample.h"

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "demo/vekDemoData.h"
#include "objects/vekChBox.h"
#include "objects/vekGradient.h"
#include "rtl/DateUtils.h"
#include <QtCore/QDir>
#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace vekora {

namespace vekDemoGenReports {
namespace {

// --- basic reports ------------------------------------------------------------------------------------

void Sample1(const QString& Dir, TDataModule3* D) {
    // The pattern of the samples here: TSample holds the report being built, bands are added from
    // the top of the page down, and Save comes last because it writes what the report holds at
    // that moment.
    TSample S(D, QStringLiteral("Simple list"),
              {QStringLiteral("Simple list."), QString(),
               QStringLiteral("The customer table, one line per customer, ordered by company name: a report "
                              "title, a page header with column captions, one master data band and a page "
                              "footer with the page number.")});
    S.Title(QStringLiteral("Customer list"));
    // A column is given as width, caption and field name. The last width is the remainder: 60 +
    // 200 + 150 + 130 + 178.11 = 718.11, a total many rows below share, so widening one column
    // means narrowing another.
    S.Table(D->FCustomers, 20,
            {{60, "No.", "Cust No"},
             {200, "Company", "Company"},
             {150, "Contact", "Contact"},
             {130, "City", "City"},
             {178.11, "Phone", "Phone"}});
    S.PageFooter();
    S.Save(Dir, 1);
}

// A new group starts when the condition gives another value, so a letter comes out once only if
// the customers arrive ordered by company. The condition is a bare expression, while the caption
// needs the same expression in square brackets to print its value: 'Ocean' gives the letter O in
// both.
void Sample2(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Simple group"),
              {QStringLiteral("Simple group."), QString(),
               QStringLiteral("Customers grouped by the first letter of the company name. The group header "
                              "prints the letter, the group footer counts the customers of the group.")});
    S.Title(QStringLiteral("Customers by letter"));
    auto* G = S.Band<TvekGroupHeader>(26);
    G->FCondition = QStringLiteral("Copy(<Customers.\"Company\">, 1, 1)");
    S.Caption(G, 0, 2, 60, 22, QStringLiteral("[Copy(<Customers.\"Company\">, 1, 1)]"))->SetHAlign(haCenter);
    auto* B = S.Band<TvekMasterData>(20, D->FCustomers);
    // The empty first cell indents the row by 70. The footer text starts at 70 as well, so the
    // count stands under the company names.
    S.Cells(B, {{70, QString()},
                {220, F("Customers", "Company")},
                {150, F("Customers", "City")},
                {278.11, F("Customers", "Country")}});
    auto* Foot = S.Band<TvekGroupFooter>(22);
    // MasterData1 is the data band's name, which no line here sets: the text relies on the name
    // the band gets when it is created. Naming the band differently would need the same change
    // here.
    S.Text(Foot, 70, 0, 400, 20, QStringLiteral("Customers in the group: [COUNT(MasterData1)]"), 9,
           {fsItalic});
    S.PageFooter();
    S.Save(Dir, 2);
}

void Sample3(const QString& Dir, TDataModule3* D) {
    TSample S(
        D, QStringLiteral("Nested group"),
        {QStringLiteral("Nested groups."), QString(),
         QStringLiteral("Countries grouped by continent and, inside each continent, by the first letter "
                        "of the country's name. Each group has its own header and footer; the footers "
                        "add up the population.")});
    S.Title(QStringLiteral("Countries of the world"));
    // Nesting follows the order of creation. The headers go in from the outer group to the inner
    // one and the footers the other way round, so G1 pairs with F1 and G2 with F2. Swapping the
    // footers would attach the continent's total to the letters.
    auto* G1 = S.Band<TvekGroupHeader>(26);
    G1->FCondition = QStringLiteral("<Country.\"Continent\">");
    S.Caption(G1, 0, 2, kWidth, 22, F("Country", "Continent"));
    auto* G2 = S.Band<TvekGroupHeader>(22);
    // This condition looks at the letter alone. The continent's group around it starts the letters
    // afresh, so the same letter can head a group under several continents.
    G2->FCondition = QStringLiteral("Copy(<Country.\"Name\">, 1, 1)");
    S.Text(G2, 20, 0, 200, 20, QStringLiteral("[Copy(<Country.\"Name\">, 1, 1)]"), 11, {fsBold});
    auto* B = S.Band<TvekMasterData>(20, D->FCountry);
    S.Cells(B, {{40, QString()},
                {200, F("Country", "Name")},
                {200, F("Country", "Capital")},
                {278.11, QStringLiteral("[FormatFloat('#,##0', <Country.\"Population\">)]")}});
    auto* F2 = S.Band<TvekGroupFooter>(20);
    S.Text(F2, 40, 0, 400, 18, QStringLiteral("Countries: [COUNT(MasterData1)]"), 8, {fsItalic});
    auto* F1 = S.Band<TvekGroupFooter>(24);
    // This footer belongs to the outer group, so the sum covers a whole continent, while the count
    // in the footer above covers one letter of it.
    S.Text(F1, 0, 2, kWidth, 20,
           QStringLiteral(
               "Population of [Country.\"Continent\"]: [FormatFloat('#,##0', SUM(<Country.\"Population\">, "
               "MasterData1))]"),
           10, {fsBold}, haRight);
    S.PageFooter();
    S.Save(Dir, 3);
}

// Customers, their orders and the items of each order.
void MasterDetail(TSample& S, TDataModule3* D, bool WithParts) {
    // The band types set the levels: master, detail, subdetail and, on request, a fourth. Which
    // records appear under which follows from the links between the data sets; nothing is filtered
    // here. The left edges step in with the level, at 0, 20, 60 and 120. Keep the order of
    // creation, since S.Band places a band below the one before it.
    auto* M = S.Band<TvekMasterData>(26, D->FCustomers);
    S.Caption(M, 0, 2, kWidth, 22,
              QStringLiteral("[Customers.\"Company\"], [Customers.\"City\"], [Customers.\"Country\"]"));
    auto* Det = S.Band<TvekDetailData>(20, D->FOrders);
    S.Text(Det, 20, 0, 120, 18, QStringLiteral("Order [Orders.\"Order No\"]"), 10, {fsBold});
    S.Text(Det, 140, 0, 160, 18, QStringLiteral("Sold [DateToStr(<Orders.\"Sale Date\">)]"));
    S.Text(Det, 300, 0, 200, 18, QStringLiteral("Ship via [Orders.\"Ship VIA\"]"));
    // The texts of this row join without gaps, at 20, 140, 300 and 500, and the last one ends at
    // 500 + 218.11 = 718.11.
    S.Text(Det, 500, 0, 218.11, 18,
           QStringLiteral("Total [FormatFloat('#,##0.00', <Orders.\"Items Total\">)]"), 10, {}, haRight);
    auto* Sub = S.Band<TvekSubdetailData>(18, D->FItems);
    S.Text(Sub, 60, 0, 60, 16, QStringLiteral("#[Items.\"ItemNo\"]"), 9);
    S.Text(Sub, 120, 0, 80, 16, QStringLiteral("Part [Items.\"PartNo\"]"), 9);
    S.Text(Sub, 200, 0, 80, 16, QStringLiteral("Qty [Items.\"Qty\"]"), 9);
    S.Text(Sub, 280, 0, 100, 16, QStringLiteral("Discount [Items.\"Discount\"]%"), 9);
    if (WithParts) {
        // Expressions use the data set's name in the report, which can differ from the member's:
        // FPart is written as Parts here, and FBiolife as Bio in the fish samples.
        auto* P = S.Band<TvekDataBand4>(16, D->FPart);
        S.Text(P, 120, 0, 300, 14, QStringLiteral("[Parts.\"Description\"]"), 8, {fsItalic});
        S.Text(P, 420, 0, 298.11, 14,
               QStringLiteral("list price [FormatFloat('#,##0.00', <Parts.\"List Price\">)]"), 8, {fsItalic},
               haRight);
    }
}

void Sample4(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Master-Detail-SubDetail"),
              {QStringLiteral("Master, detail and subdetail."), QString(),
               QStringLiteral("Every customer (master) with its orders (detail) and the items of each order "
                              "(subdetail). The three tables are linked: orders follow the current customer, "
                              "items the current order.")});
    S.Title(QStringLiteral("Customers, orders and items"));
    // False stops the layout at the items. Sample 5 passes true to get the same bands with the
    // parts below them, so a change in MasterDetail shows in both reports.
    MasterDetail(S, D, false);
    S.PageFooter();
    S.Save(Dir, 4);
}

void Sample5(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Master-Detail-Detail"),
              {QStringLiteral("Master with a chain of detail levels."), QString(),
               QStringLiteral("Customers, their orders, the items of each order and, on a fourth level, the "
                              "part each item names: every level is a data band on the table linked to the "
                              "level above.")});
    S.Title(QStringLiteral("Orders with their parts"));
    MasterDetail(S, D, true);
    S.PageFooter();
    S.Save(Dir, 5);
}

void Sample6(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Multi-column list"),
              {QStringLiteral("Multi-column page."), QString(),
               QStringLiteral("The page has three columns: the list of orders fills the first column, then "
                              "the second and the third, before a new page starts.")});
    // Set before ColumnWidth is read below, since the width of a column depends on how many there
    // are.
    S.Page->SetColumns(3);
    // The factor vk01cm brings the column width into the units in which bands and texts are
    // placed. The column header and the lines take W - 8, which leaves a gap between neighbouring
    // columns.
    const double W = S.Page->ColumnWidth() * vk01cm;
    // The title crosses the whole page and so uses kWidth; what follows is laid out within the
    // width of a single column.
    auto* T = S.Band<TvekReportTitle>(40);
    S.Text(T, 0, 4, kWidth, 30, QStringLiteral("Orders in three columns"), 18, {fsBold}, haCenter);
    auto* H = S.Band<TvekColumnHeader>(22);
    S.Caption(H, 0, 0, W - 8, 22, QStringLiteral("Company / Order / Total"));
    // The height of 20 is provisional. S.Lines stacks the three texts and returns where the last
    // one ends, and SetLastBandHeight then sets the real height. That has to happen while B is
    // still the last band, so before the page footer is added.
    auto* B = S.Band<TvekMasterData>(20, D->FSales);
    const double Bottom = S.Lines(
        B, 0, 2, W - 8,
        {{F("Sales", "Company"), 10, {fsBold}},
         {QStringLiteral("Order [Sales.\"OrderNo\"] of [DateToStr(<Sales.\"SaleDate\">)]"), 9, {}},
         {QStringLiteral("[Sales.\"Country\"], total [FormatFloat('#,##0.00', <Sales.\"ItemsTotal\">)]"),
          9,
          {}}});
    S.SetLastBandHeight(B, Bottom + 4);
    S.PageFooter();
    S.Save(Dir, 6);
}

void Sample7(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Multi-column band"),
              {QStringLiteral("Multi-column band."), QString(),
               QStringLiteral("The data band prints its records in four columns across the page: the "
                              "countries of the country table, each with its capital and continent.")});
    S.Title(QStringLiteral("Countries in columns"));
    auto* B = S.Band<TvekMasterData>(20, D->FCountry);
    // Unlike the page columns of sample 6, these belong to the band: the records run across the
    // page, and four widths of kWidth / 4 fill it exactly.
    B->SetColumns(4);
    B->FColumnWidth = kWidth / 4;
    // Created before the texts so that its fill lies behind them. Its size has to wait until
    // S.Lines has returned the bottom of the text.
    auto* Box = S.Make<TvekShapeView>(B);
    Box->FShape = skRoundRectangle;
    Box->SetColor(kPale);
    const double Bottom = S.Lines(B, 6, 4, kWidth / 4 - 14,
                                  {{F("Country", "Name"), 11, {fsBold}},
                                   {F("Country", "Capital"), 9, {}},
                                   {F("Country", "Continent"), 8, {fsItalic}}});
    // The box runs from 2 to kWidth / 4 - 4 and the texts from 6 to kWidth / 4 - 8, so they are 4
    // in from the box on both sides. Its lower edge is at Bottom + 2, and the band height of
    // Bottom + 6 leaves 4 free below it.
    Box->SetBounds(2, 2, kWidth / 4 - 6, Bottom);
    S.SetLastBandHeight(B, Bottom + 6);
    S.PageFooter();
    S.Save(Dir, 7);
}

// A fish: its picture from the Graphic field, names and notes.
TvekMasterData* FishBand(TSample& S, TDataModule3* D, double Height) {
    // Lays out what samples 8 and 9 share and returns the band, so that the caller can add the
    // notes and the stretch settings. Height should be above 124, where the picture ends (4 +
    // 120); the callers pass 132 and 180.
    auto* B = S.Band<TvekMasterData>(Height, D->FBiolife);
    auto* Pic = S.Make<TvekPictureView>(B);
    Pic->SetBounds(0, 4, 200, 120);
    // The picture is bound by data set and field name, not by an expression in brackets as the
    // texts are.
    Pic->SetDataSet(D->FBiolife);
    Pic->SetDataField(QStringLiteral("Graphic"));
    // The texts begin at 210, which is 10 to the right of the picture, and 210 + 508.11 = 718.11
    // takes them to the right edge.
    S.Text(B, 210, 2, 508.11, 26, F("Bio", "Common Name"), 14, {fsBold})->Font()->SetColor(kNavy);
    S.Text(B, 210, 28, 508.11, 18,
           QStringLiteral("[Bio.\"Species Name\"] — [Bio.\"Category\"], up to [Bio.\"Length (cm)\"] cm"), 10,
           {fsItalic});
    return B;
}

void Sample8(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Memos and pictures"),
              {QStringLiteral("Text and pictures from a table."), QString(),
               QStringLiteral("The sample fish table: each record prints the fish's picture from a graphic "
                              "field and its notes from a memo field; the notes' text object stretches to "
                              "its text.")});
    S.Title(QStringLiteral("Fish of the reef"));
    auto* B = FishBand(S, D, 132);
    // Two settings work together: the memo's stretch mode lets the text object grow, and
    // FStretched lets the band grow with it. With one of them missing, long notes would not fit in
    // the row. Before stretching the notes end at 46 + 60 = 106, beside the picture.
    B->FStretched = true;
    auto* Notes = S.Text(B, 210, 46, 508.11, 60, F("Bio", "Notes"), 9);
    Notes->SetStretchMode(smMaxHeight);
    auto* L = S.Make<TvekLineView>(B);
    // A height of 0 makes the line horizontal. At 128 it lies below the picture, which ends at
    // 124, and inside the band's 132.
    L->SetBounds(0, 128, kWidth, 0);
    L->Frame()->SetColor(kGrey);
    S.PageFooter();
    S.Save(Dir, 8);
}

void Sample9(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Split bands"),
              {QStringLiteral("Bands that split over pages."), QString(),
               QStringLiteral("The notes print in a large font, so that some records do not fit on what is "
                              "left of a page: the band may split, and the rest of its text continues on "
                              "the next page.")});
    S.Title(QStringLiteral("Fish notes, large print"));
    auto* B = FishBand(S, D, 180);
    // Stretching makes the band as tall as its notes, and FAllowSplit lets the part that does not
    // fit continue on the next page. Without the second flag the band could not be divided.
    B->FStretched = true;
    B->FAllowSplit = true;
    // Here the notes take the full width below the picture instead of standing beside it. They
    // start at 130, after the picture's end at 124, and 130 + 40 = 170 fits in the band's 180
    // before stretching.
    auto* Notes = S.Text(B, 0, 130, kWidth, 40, F("Bio", "Notes"), 20);
    Notes->SetStretchMode(smActualHeight);
    S.PageFooter();
    S.Save(Dir, 9);
}

// A report page for a subreport: a data band on DS with one text per column.
TvekReportPage* SubPage(TSample& S, TvekSubreport* Sub, const QString& Caption, TvekDataSet* DS,
                        const std::vector<std::pair<double, QString>>& Cols) {
    // NewPage makes its page the current one, so the page and the next band position are kept and
    // put back at the end. Without that, what the caller adds next, such as the page footer of
    // sample 10, would land on the subreport's page.
    TvekReportPage* Main = S.Page;
    const double Saved = S.NextBandTop;
    TvekReportPage* P = S.NewPage();
    // This link makes the page print in the place of the subreport object.
    Sub->SetPage(P);
    if (!Caption.isEmpty()) {
        auto* H = S.Band<TvekHeader>(20, nullptr, P);
        // The caption takes the subreport object's width, so the caller must have set its bounds
        // before this call.
        S.Caption(H, 0, 0, Sub->Width(), 20, Caption);
    }
    auto* B = S.Band<TvekMasterData>(18, DS, P);
    // The header is looked up by class under the same test as above, because P has a TvekHeader
    // only if a caption was given. The flag repeats the caption on the further pages of a long
    // list.
    if (!Caption.isEmpty())
        static_cast<TvekHeader*>(P->FindBand(TvekHeader::StaticClass()))->FReprintOnNewPage = true;
    S.Cells(B, Cols, true);
    S.Page = Main;
    S.NextBandTop = Saved;
    return P;
}

void Sample10(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Subreports"),
              {QStringLiteral("Subreport."), QString(),
               QStringLiteral("Every customer prints a subreport: a report page of its own that lists the "
                              "customer's orders, printed in the place of the subreport object.")});
    S.Title(QStringLiteral("Customers with their orders"));
    auto* M = S.Band<TvekMasterData>(60, D->FCustomers);
    S.Caption(M, 0, 2, kWidth, 22, QStringLiteral("[Customers.\"Company\"] ([Customers.\"Country\"])"));
    auto* Sub = S.Make<TvekSubreport>(M);
    // Set before SubPage is called, which reads the width. The object is indented by 40 and starts
    // at 30, below the company caption that ends at 24.
    Sub->SetBounds(40, 30, kWidth - 40, 24);
    // No customer is named here. The list holds the current customer's orders because the orders
    // table is linked to the customer table.
    SubPage(S, Sub, QStringLiteral("Order / Sale date / Items total / Paid"), D->FOrders,
            {{120, F("Orders", "Order No")},
             {180, QStringLiteral("[DateToStr(<Orders.\"Sale Date\">)]")},
             {180, QStringLiteral("[FormatFloat('#,##0.00', <Orders.\"Items Total\">)]")},
             {198.11 - 40, QStringLiteral("[FormatFloat('#,##0.00', <Orders.\"Amount Paid\">)]")}});
    S.PageFooter();
    S.Save(Dir, 10);
}

void Sample11(const QString& Dir, TDataModule3* D) {
    TSample S(
        D, QStringLiteral("Side-by-side subreports"),
        {QStringLiteral("Two subreports side by side."), QString(),
         QStringLiteral("Two subreports on the same band print next to each other: the countries on "
                        "the left, the customers on the right. Each grows downwards as far as it needs.")});
    S.Title(QStringLiteral("Countries and customers"));
    auto* B = S.Band<TvekMasterData>(40);
    // The band has no data set to tell it how often to print. A row count of 1 prints it once, as
    // the carrier of the two subreports.
    B->SetRowCount(1);
    // Two halves and the gap between them make the full width: 2 * (kWidth / 2 - 6) + 12 = kWidth.
    // That is why Right starts at Half + 12. The column widths below are shares of Half that add
    // up to it.
    const double Half = kWidth / 2 - 6;
    auto* Left = S.Make<TvekSubreport>(B);
    Left->SetBounds(0, 4, Half, 30);
    auto* Right = S.Make<TvekSubreport>(B);
    Right->SetBounds(Half + 12, 4, Half, 30);
    // The two calls can follow each other because SubPage puts the main page back before it
    // returns. S.PageFooter below therefore still goes to the main page.
    SubPage(S, Left, QStringLiteral("Country / Capital"), D->FCountry,
            {{Half / 2, F("Country", "Name")}, {Half / 2, F("Country", "Capital")}});
    SubPage(S, Right, QStringLiteral("Company / City"), D->FCustomers,
            {{Half * 0.6, F("Customers", "Company")}, {Half * 0.4, F("Customers", "City")}});
    S.PageFooter();
    S.Save(Dir, 11);
}

void Sample12(const QString& Dir, TDataModule3* D) {
    TSample S(
        D, QStringLiteral("Report with title page"),
        {QStringLiteral("Title page."), QString(),
         QStringLiteral("The first report page is a title page of its own: a large title and a subtitle in a "
                        "frame, with the date of printing. The second page lists the fish table.")});
    // One tall title band carries the whole first page. The frame runs from 20 down to 880 inside
    // the 900, and the texts are 40 in from the sides, which keeps them 20 clear of the frame.
    auto* T = S.Band<TvekReportTitle>(900);
    auto* Frame = S.Make<TvekShapeView>(T);
    Frame->SetBounds(20, 20, kWidth - 40, 860);
    Frame->Frame()->SetWidth(3);
    Frame->Frame()->SetColor(kNavy);
    S.Text(T, 40, 200, kWidth - 80, 60, QStringLiteral("The Reef Catalogue"), 36, {fsBold}, haCenter)
        ->Font()
        ->SetColor(kNavy);
    S.Text(T, 40, 270, kWidth - 80, 30, QStringLiteral("Fish, their sizes and their habits"), 16, {fsItalic},
           haCenter);
    S.Text(T, 40, 800, kWidth - 80, 24, QStringLiteral("Printed [Date]"), 11, {}, haCenter);
    // From here on the bands go to the second page. Nothing switches back to the first, unlike in
    // SubPage, because its content is complete at this point.
    S.NewPage();
    S.Title(QStringLiteral("Catalogue"));
    S.Table(D->FBiolife, 20,
            {{80, "No.", "Species No"},
             {220, "Common name", "Common Name"},
             {260, "Species", "Species Name"},
             {158.11, "Length (cm)", "Length (cm)"}});
    S.PageFooter();
    S.Save(Dir, 12);
}

void Sample13(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Interactive report"),
              {QStringLiteral("Interactive report."), QString(),
               QStringLiteral("Click a company name in the preview: the report's script answers the click "
                              "with the customer's contact and phone number.")});
    S.Title(QStringLiteral("Customers - click a company"));
    auto* B = S.Band<TvekMasterData>(20, D->FCustomers);
    auto* Company = S.Text(B, 0, 0, 260, 20, F("Customers", "Company"), 10, {fsUnderline});
    Company->Font()->SetColor(0xFF0000C0);
    Company->SetCursor(crHandPoint);
    // The click comes in the preview, when the report is built and the table no longer stands on
    // this row. The contact and phone are therefore put into the object's tag, and the handler
    // reads them from the clicked object instead of the table.
    Company->SetTagStr(QStringLiteral("[Customers.\"Contact\"], phone [Customers.\"Phone\"]"));
    // Must match the procedure name in the script below, which takes the clicked object as Sender
    // and casts it to TvekView to reach its tag.
    Company->FOnPreviewClick = QStringLiteral("CompanyClick");
    S.Text(B, 260, 0, 200, 20, F("Customers", "City"));
    S.Text(B, 460, 0, 258.11, 20, F("Customers", "Country"));
    S.R.ScriptText()->SetText(
        QStringLiteral("procedure CompanyClick(Sender: TObject; Button: Integer; Shift: Integer;\n"
                       "  var Modified: Boolean);\n"
                       "begin\n"
                       "  ShowMessage('Contact: ' + TvekView(Sender).TagStr);\n"
                       "end;\n"
                       "\n"
                       "begin\n"
                       "end."));
    S.PageFooter();
    S.Save(Dir, 13);
}

// --- other features -----------------------------------------------------------------------------------

void Sample31(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Rotation, fills and shapes"),
              {QStringLiteral("Rotated text, fills and shapes."), QString(),
               QStringLiteral("Text turned by 90, 180, 270 and 45 degrees, every kind of shape with its own "
                              "fill and frame, lines with arrow heads, gradient fills and check boxes.")});
    S.Title(QStringLiteral("Rotation, fills and shapes"));
    // A drawing sheet, not a list: no data set, one row, and the objects placed in strips inside
    // the height of 700. Rotated texts start at 10, shapes at 160, lines at 440, gradients at 515
    // and check boxes at 620.
    auto* B = S.Band<TvekMasterData>(700);
    B->SetRowCount(1);
    const int Angles[] = {0, 90, 180, 270, 45};
    for (int I = 0; I < 5; ++I) {
        // Steps of 140 with boxes 120 wide leave gaps of 20. The fifth box ends at 10 + 4 * 140 +
        // 120 = 690.
        auto* M = S.Text(B, 10 + I * 140, 10, 120, 120, QStringLiteral("Rotated %1°").arg(Angles[I]), 14,
                         {fsBold}, haCenter);
        M->SetVAlign(vaCenter);
        M->SetRotation(Angles[I]);
        M->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
        M->SetColor(0xFFFFF4D6);
    }
    const TvekShapeKind Kinds[] = {skRectangle, skRoundRectangle, skEllipse,  skTriangle,
                                   skDiamond,   skDiagonal1,      skDiagonal2};
    const quint32 Fills[] = {0xFFF28B82, 0xFFFBBC04, 0xFFFFF475, 0xFFCCFF90,
                             0xFFA7FFEB, 0xFFCBF0F8, 0xFFAECBFA};
    for (int I = 0; I < 7; ++I) {
        auto* Sh = S.Make<TvekShapeView>(B);
        Sh->SetBounds(10 + (I % 4) * 175, 160 + (I / 4) * 130, 150, 110);
        Sh->FShape = Kinds[I];
        Sh->FCurve = 4;
        Sh->SetColor(TAlphaColor(Fills[I]));
        Sh->Frame()->SetWidth(2);
        Sh->Frame()->SetColor(kNavy);
        // Index 5 is skDiagonal1, the one shape here with a dashed frame.
        if (I == 5) Sh->Frame()->SetStyle(fsDash);
    }
    for (int I = 0; I < 3; ++I) {
        auto* L = S.Make<TvekLineView>(B);
        L->SetBounds(20 + I * 230, 440, 200, 50);
        // The flags give three cases. Index 0 is no diagonal and has an arrow at its end, 1 is a
        // diagonal with an arrow at its start, and 2 is a diagonal with solid arrows at both ends.
        L->FDiagonal = I > 0;
        L->FArrowEnd = I != 1;
        L->FArrowStart = I > 0;
        L->FArrowSolid = I == 2;
        L->Frame()->SetWidth(2);
    }
    const vekora::TvekGradientStyle Styles[] = {vekora::gsHorizontal, vekora::gsVertical,
                                                vekora::gsElliptic,   vekora::gsRectangle,
                                                vekora::gsVertCenter, vekora::gsHorizCenter};
    // The end colours are the first six of the seven shape fills, so Fills must have at least as
    // many entries as Styles. The last box ends at 10 + 5 * 117 + 105 = 700.
    for (int I = 0; I < 6; ++I) {
        auto* G = S.Make<vekora::TvekGradientView>(B);
        G->SetBounds(10 + I * 117, 515, 105, 80);
        G->FStyle = Styles[I];
        G->FBeginColor = kNavy;
        G->FEndColor = TAlphaColor(Fills[I]);
        G->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
    }
    // Check boxes: the four checked marks, then the unchecked ones, the last from an expression.
    const vekora::TvekCheckStyle Checks[] = {vekora::csCross, vekora::csCheck, vekora::csLineCross,
                                             vekora::csPlus};
    const vekora::TvekUncheckStyle Unchecks[] = {vekora::usEmpty, vekora::usCross, vekora::usLineCross,
                                                 vekora::usMinus};
    // I % 4 walks both style tables twice. Boxes 0 to 3 are checked and show the check styles, 4
    // to 7 are unchecked and show the uncheck styles. Both styles are set on each box, and its
    // state decides which of them is seen.
    for (int I = 0; I < 8; ++I) {
        auto* C = S.Make<vekora::TvekCheckBoxView>(B);
        C->SetBounds(10 + I * 88, 620, 24, 24);
        C->FChecked = I < 4;
        C->FCheckStyle = Checks[I % 4];
        C->FUncheckStyle = Unchecks[I % 4];
        C->FCheckColor = I < 4 ? kNavy : TAlphaColor(0xFFC0392B);
        C->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
        // The expression is false, in agreement with FChecked being false for this box and with
        // the 'off' printed beside it.
        if (I == 7) C->FExpression = QStringLiteral("1 > 2");
        S.Text(B, 38 + I * 88, 622, 56, 20, I < 4 ? QStringLiteral("on") : QStringLiteral("off"));
    }
    S.Save(Dir, 31);
}

void Sample32(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("HTML tags"),
              {QStringLiteral("HTML tags in text objects."), QString(),
               QStringLiteral("Text objects with HTML tags allowed: bold, italic, underlined and struck-out "
                              "text, colours, subscripts and superscripts, mixed in one paragraph and "
                              "combined with data fields.")});
    auto* T = S.Title(QStringLiteral("HTML tags"), 110);
    auto* M = S.Text(
        T, 0, 44, kWidth, 100,
        QStringLiteral("<b>Bold</b>, <i>italic</i>, <u>underlined</u> and <strike>struck-out</strike> text; "
                       "<b><i>bold italic</i></b>.\n"
                       "Colours: <font color=\"#C00000\">red</font>, <font color=\"#008000\">green"
                       "</font> and <font color=\"#0000C0\">blue</font>.\n"
                       "Water is H<sub>2</sub>O, the area of a circle is πr<sup>2</sup>.\n"
                       "Tags may hold data too: the list below prints each fish's name in bold, its species "
                       "in italics and its length in grey."),
        12);
    // Without this setting the tags would print as ordinary characters. It belongs to the single
    // text object, so the list row below needs a call of its own.
    M->SetAllowHTMLTags(true);
    auto* B = S.Band<TvekMasterData>(20, D->FBiolife);
    // Tags and fields share one string: a field in brackets gives way to its value, and the tags
    // around it format that value. One text object is therefore enough for a row with three
    // styles.
    auto* Row = S.Text(B, 0, 0, kWidth, 20,
                       QStringLiteral("<b>[Bio.\"Common Name\"]</b> <i>([Bio.\"Species Name\"])</i>, "
                                      "<font color=\"#808080\">[Bio.\"Length (cm)\"] cm</font>"));
    Row->SetAllowHTMLTags(true);
    S.PageFooter();
    S.Save(Dir, 32);
}

void Sample33(const QString& Dir, TDataModule3* D) {
    TSample S(
        D, QStringLiteral("Keep group together"),
        {QStringLiteral("Groups kept together."), QString(),
         QStringLiteral("Countries grouped by continent; a group that does not fit on what is left of a "
                        "page starts on the next one instead of being cut in two.")});
    S.Title(QStringLiteral("Countries by continent, kept together"));
    // The caption starts at 20 inside a header of height 60, which leaves free space above the
    // continent's name.
    auto* G = S.Band<TvekGroupHeader>(60);
    G->FCondition = QStringLiteral("<Country.\"Continent\">");
    // Set on the header because the header stands for its whole group, which runs to the footer
    // added below.
    G->FKeepTogether = true;
    S.Caption(G, 0, 20, kWidth, 36, F("Country", "Continent"))->Font()->SetSize(16);
    auto* B = S.Band<TvekMasterData>(60, D->FCountry);
    B->FKeepTogether = true;
    S.Text(B, 20, 6, 300, 24, F("Country", "Name"), 14, {fsBold});
    S.Text(B, 20, 32, 300, 20, QStringLiteral("Capital: [Country.\"Capital\"]"));
    S.Text(B, 330, 6, 388.11, 20, QStringLiteral("Area: [FormatFloat('#,##0', <Country.\"Area\">)] km²"), 10,
           {}, haRight);
    S.Text(B, 330, 32, 388.11, 20,
           QStringLiteral("Population: [FormatFloat('#,##0', <Country.\"Population\">)]"), 10, {}, haRight);
    // Holds no objects: it closes the group and leaves 20 of blank space after it.
    S.Band<TvekGroupFooter>(20);
    S.PageFooter();
    S.Save(Dir, 33);
}

void Sample34(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Preview outline"),
              {QStringLiteral("Outline in the preview."), QString(),
               QStringLiteral("The preview shows an outline beside the pages: a node for every customer and, "
                              "under it, one for every order. Clicking a node moves to its place.")});
    // This shows the outline panel in the preview. Its nodes come from the FOutlineText of the two
    // bands below.
    S.R.PreviewOptions()->OutlineVisible = true;
    S.Title(QStringLiteral("Customers and orders with an outline"));
    auto* M = S.Band<TvekMasterData>(26, D->FCustomers);
    M->FOutlineText = QStringLiteral("<Customers.\"Company\">");
    S.Caption(M, 0, 2, kWidth, 22, F("Customers", "Company"));
    auto* Det = S.Band<TvekDetailData>(20, D->FOrders);
    // An expression like the group conditions, so fixed text needs quotes and the fields need no
    // square brackets. The number is turned into text before it is joined: order 1005 gives the
    // node 'Order 1005'.
    Det->FOutlineText = QStringLiteral("'Order ' + IntToStr(<Orders.\"Order No\">)");
    S.Cells(Det, {{40, QString()},
                  {140, QStringLiteral("Order [Orders.\"Order No\"]")},
                  {180, QStringLiteral("[DateToStr(<Orders.\"Sale Date\">)]")},
                  {358.11, QStringLiteral("[FormatFloat('#,##0.00', <Orders.\"Items Total\">)]")}});
    S.PageFooter();
    S.Save(Dir, 34);
}

void Sample35(const QString& Dir, TDataModule3* D) {
    TSample S(
        D, QStringLiteral("URLs, Anchors"),
        {QStringLiteral("Hyperlinks and anchors."), QString(),
         QStringLiteral("Text objects with links: a web address opens in the browser, \"@2\" jumps to "
                        "page 2 of the report, and \"#\" with an anchor name jumps to the place of that "
                        "anchor: every fish of the list sets an anchor under its name while the report "
                        "builds.")});
    auto* T = S.Title(QStringLiteral("Links and anchors"), 80);
    // The first character of the target selects the kind of link: @ goes before a page number and
    // # before an anchor name. The anchor name has to equal a Common Name in the fish table, since
    // the script below names the anchors after that field.
    const std::pair<const char*, const char*> Links[] = {
        {"Open the project's home page", "https://example.org/vekora"},
        {"Go to the fish list on page 2", "@2"},
        {"Go to the Lace Moray", "#Lace Moray"}};
    // The step of 24 puts the links at 40, 64 and 88, each 20 high. A further link needs a taller
    // title band.
    double Y = 40;
    for (const auto& [Caption, Url] : Links) {
        TvekMemoView* M = S.Text(T, 0, Y, kWidth, 20, QString::fromUtf8(Caption), 11, {fsUnderline});
        M->SetURL(QString::fromUtf8(Url));
        M->Font()->SetColor(0xFF0000C0);
        M->SetCursor(crHandPoint);
        Y += 24;
    }
    auto* C = S.Band<TvekMasterData>(20, D->FCustomers);
    S.Cells(C, {{260, F("Customers", "Company")}, {458.11, F("Customers", "Addr1")}});
    // Added before the new page is started, so that it belongs to the first page. The second page
    // gets its own footer at the end.
    S.PageFooter();
    // The fish list on a page of its own; each row marks its place with an anchor.
    S.NewPage();
    auto* Header = S.Band<TvekHeader>(30);
    S.Caption(Header, 0, 4, kWidth, 22, QStringLiteral("Fish list"));
    auto* B = S.Band<TvekMasterData>(20, D->FBiolife);
    B->SetName(QStringLiteral("FishRow"));
    // The handler runs before a row prints, so the anchor marks the place where that row is about
    // to appear. The string must match the procedure's name in the script.
    B->FOnBeforePrint = QStringLiteral("FishRowOnBeforePrint");
    S.Cells(B, {{260, F("Bio", "Common Name")}, {458.11, F("Bio", "Species Name")}});
    S.R.ScriptText()->SetText(QStringLiteral("procedure FishRowOnBeforePrint(Sender: TObject);\n"
                                             "begin\n"
                                             "  Engine.AddAnchor(<Bio.\"Common Name\">);\n"
                                             "end;\n"
                                             "\n"
                                             "begin\n"
                                             "end."));
    S.PageFooter();
    S.Save(Dir, 35);
}

void Sample36(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Unicode"),
              {QStringLiteral("Unicode text."), QString(),
               QStringLiteral("Greetings in many languages and scripts: Latin with accents, Greek, Cyrillic, "
                              "Armenian, Georgian, and the right-to-left Hebrew and Arabic.")});
    S.Title(QStringLiteral("Hello in many languages"));
    auto* B =
        S.Table(D->FUnicode, 24,
                {{110, "Language", "Language"}, {130, "Name", "Native"}, {478.11, "Greeting", "Greeting"}});
    // The highlight of every other row takes the row's font as well, so that it changes the fill only.
    for (TvekComponent* C : B->Objects()) {
        // The cast is unchecked: it relies on the table's band holding text objects and nothing
        // else.
        auto* M = static_cast<TvekMemoView*>(C);
        M->Font()->SetName(QStringLiteral("DejaVu Sans"));
        // Detaches the text from its parent's font, which would otherwise count instead of the
        // font named above.
        M->SetParentFont(false);
        // Comes after the font name is set, so that the highlight has the new name too.
        M->Highlight()->SetFont(M->Font());
    }
    S.PageFooter();
    S.Save(Dir, 36);
}

// A long list of orders on a page that grows downwards instead of breaking.
void EndlessSample(const QString& Dir, TDataModule3* D, int Number) {
    TSample S(D, QStringLiteral("Endlesspage height"),
              {QStringLiteral("Endless page height."), QString(),
               QStringLiteral("The page grows downwards as far as the data need: all the records print "
                              "on one long page instead of several sheets.")});
    S.Page->FEndlessHeight = true;
    S.Title(QStringLiteral("One long page"));
    // Both bands are created before either is filled. S.Band places a band below the one before
    // it, so the master has to come before its detail, while their objects can follow in any
    // order.
    auto* G = S.Band<TvekMasterData>(20, D->FCustomers);
    auto* Row = S.Band<TvekDetailData>(20, D->FOrders);
    S.Caption(G, 0, 0, kWidth, 20, F("Customers", "Company"));
    // The widths add up to 100 + 150 + 150 + 318.11 = 718.11, so these rows are as wide as those
    // on ordinary pages; the endless setting here concerns the height alone.
    S.Cells(Row,
            {{100, F("Orders", "Order No")},
             {150, QStringLiteral("[DateToStr(<Orders.\"Sale Date\">)]")},
             {150, F("Orders", "Ship VIA")},
             {318.11, F("Orders", "Items Total")}},
            true);
    S.Save(Dir, Number);
}

// One row per customer with the customer's orders across it, one column per order (a vertical band
// over the orders), on a page that grows to the right and downwards as far as the rows need.
void EndlessWideSample(const QString& Dir, TDataModule3* D, int Number) {
    TSample S(D, QStringLiteral("Endlesspage width and height"),
              {QStringLiteral("Endless page width and height."), QString(),
               QStringLiteral("Every customer's orders run across the customer's row, one column per "
                              "order: the page grows to the right as far as the longest row needs and "
                              "downwards as far as the customers need, so every row prints whole on one "
                              "page.")});
    S.Page->FEndlessHeight = true;
    S.Page->FEndlessWidth = true;
    S.Title(QStringLiteral("One long page"));
    // These three values place the row, both vertical bands and the cells. Change the layout here,
    // so that the bands and the objects inside them stay aligned.
    const double CompanyWidth = 200, OrderWidth = 230, RowHeight = 58;
    auto* Row = S.Band<TvekMasterData>(RowHeight, D->FCustomers);

    // The vertical bands cross the row: their parts of it are the row's cells.
    auto* Company = S.Make<TvekHeader>(S.Page);
    Company->SetVertical(true);
    // The vertical bands lie side by side over the row, Company from 0 to 200 and Order from 200
    // to 430. They come from S.Make and are placed by hand at the row's top, since S.Band would
    // put them below it.
    Company->SetBounds(0, Row->Top(), CompanyWidth, RowHeight);
    auto* Order = S.Make<TvekMasterData>(S.Page);
    Order->SetVertical(true);
    Order->SetBounds(CompanyWidth, Row->Top(), OrderWidth, RowHeight);
    // Order was made without a data set, so the orders table is handed to the sample with Use and
    // then to the band itself.
    S.Use(D->FOrders);
    Order->SetDataSet(D->FOrders);

    // The position of an object decides which cell it belongs to. This text ends at 196, inside
    // Company's strip, so it prints once for a customer. The objects from 200 on lie in Order's
    // strip and repeat for the orders.
    S.Caption(Row, 0, 2, CompanyWidth - 4, RowHeight - 4,
              QStringLiteral("%1\n%2").arg(F("Customers", "Company"), F("Customers", "City")));
    // The texts run from 204 to 426, and the box behind them from 200 to 426, which leaves 4 free
    // before the strip ends at 430. The last text ends at 37 + 16 = 53, above the box's lower edge
    // at 56.
    const double X = CompanyWidth + 4, W = OrderWidth - 8;
    auto* Box = S.Make<TvekShapeView>(Row);
    Box->SetBounds(CompanyWidth, 2, OrderWidth - 4, RowHeight - 4);
    Box->SetColor(kPale);
    // Both placeholders are filled by one call of arg, so the text put in for the first is not
    // itself searched for placeholders.
    S.Text(Row, X, 4, W, 18,
           QStringLiteral("Order %1, %2")
               .arg(F("Orders", "Order No"), QStringLiteral("[DateToStr(<Orders.\"Sale Date\">)]")),
           10, {fsBold})
        ->Font()
        ->SetColor(kNavy);
    S.Text(Row, X, 21, W, 16,
           QStringLiteral("%1, %2").arg(F("Orders", "Ship VIA"), F("Orders", "Payment Method")), 9);
    S.Text(Row, X, 37, W, 16, QStringLiteral("Total %1").arg(F("Orders", "Items Total")), 9, {}, haRight);
    S.Save(Dir, Number);
}

// Nested selects the captions and the band layout together: true gives two group levels over the
// country table, false one level over the sales table. A change to one variant has to keep its
// texts and its bands in agreement.
void DrillSample(const QString& Dir, TDataModule3* D, int Number, bool Nested) {
    TSample S(
        D, Nested ? QStringLiteral("Drill-down nested groups") : QStringLiteral("Drill-down groups"),
        {Nested ? QStringLiteral("Nested drill-down groups.") : QStringLiteral("Drill-down groups."),
         QString(),
         Nested ? QStringLiteral("Continents, then the first letters of the countries: click a group "
                                 "header in the preview to open or close its group; closed groups show "
                                 "only their header.")
                : QStringLiteral("Sales grouped by company: click a company in the preview to show or hide "
                                 "its orders. The groups start closed.")});
    S.Title(Nested ? QStringLiteral("Countries (click to expand)")
                   : QStringLiteral("Sales (click to expand)"));
    if (Nested) {
        auto* G1 = S.Band<TvekGroupHeader>(24);
        G1->FCondition = QStringLiteral("<Country.\"Continent\">");
        // Makes the header answer clicks in the preview. The inner header has the flag as well, so
        // a letter can be opened or closed inside an open continent.
        G1->FDrillDown = true;
        S.Caption(G1, 0, 2, kWidth, 20, QStringLiteral("+ [Country.\"Continent\"]"));
        auto* G2 = S.Band<TvekGroupHeader>(20);
        G2->FCondition = QStringLiteral("Copy(<Country.\"Name\">, 1, 1)");
        G2->FDrillDown = true;
        S.Text(G2, 20, 0, 300, 18, QStringLiteral("+ [Copy(<Country.\"Name\">, 1, 1)]"), 10, {fsBold});
        auto* B = S.Band<TvekMasterData>(18, D->FCountry);
        S.Cells(B, {{40, QString()}, {240, F("Country", "Name")}, {438.11, F("Country", "Capital")}});
        // Two empty footers, one for each header above, the inner group's first. They close the
        // groups and leave gaps of 4 and 6.
        S.Band<TvekGroupFooter>(4);
        S.Band<TvekGroupFooter>(6);
    } else {
        auto* G = S.Band<TvekGroupHeader>(24);
        G->FCondition = QStringLiteral("<Sales.\"Company\">");
        G->FDrillDown = true;
        S.Caption(G, 0, 2, kWidth, 20, QStringLiteral("+ [Sales.\"Company\"] ([Sales.\"Country\"])"));
        // The sales table spells its fields without spaces, as in OrderNo and SaleDate, where the
        // orders table has 'Order No' and 'Sale Date'. Expressions cannot be moved from one to the
        // other unchanged.
        auto* B = S.Band<TvekMasterData>(18, D->FSales);
        S.Cells(B, {{40, QString()},
                    {140, QStringLiteral("Order [Sales.\"OrderNo\"]")},
                    {180, QStringLiteral("[DateToStr(<Sales.\"SaleDate\">)]")},
                    {358.11, QStringLiteral("[FormatFloat('#,##0.00', <Sales.\"ItemsTotal\">)]")}});
        // From this line to the end of the block F is the band and hides the field helper of that
        // name, so fields below it are written out as text.
        auto* F = S.Band<TvekGroupFooter>(20);
        // Starts at 40, under the indented rows, and 40 + 678.11 = 718.11 brings the total to the
        // right edge. As part of the group's footer, the sum covers one company.
        S.Text(F, 40, 0, 678.11, 18,
               QStringLiteral("Total: [FormatFloat('#,##0.00', SUM(<Sales.\"ItemsTotal\">, MasterData1))]"),
               9, {fsBold}, haRight);
    }
    S.PageFooter();
    S.Save(Dir, Number);
}

} // namespace
} // namespace vekDemoGenReports

void vekDemoWriteTemplates(const QString& Dir, TDataModule3* Data) {
    using namespace vekDemoGenReports;
    // The braced list compiles only while its functions share one signature. A new sample has to
    // be added here to be written, and needs a number not yet taken, since two samples with the
    // same number would write to the same file.
    for (auto* Fn :
         {Sample1, Sample2, Sample3, Sample4, Sample5, Sample6, Sample7, Sample8, Sample9, Sample10, Sample11,
          Sample12, Sample13, Sample31, Sample32, Sample33, Sample34, Sample35, Sample36})
        Fn(Dir, Data);
    // These builders are called one by one because they take the sample's number, and DrillSample
    // a flag as well, so they do not fit the list above.
    EndlessSample(Dir, Data, 93);
    EndlessWideSample(Dir, Data, 94);
    DrillSample(Dir, Data, 97, false);
    DrillSample(Dir, Data, 98, true);
    // The remaining templates come from functions of their own, which get the same folder and
    // data. Their numbers must not clash with those used here either.
    vekDemoWriteCrossTabTemplates(Dir, Data);
    vekDemoWriteChartTemplates(Dir, Data);
    vekDemoWriteDialogTemplates(Dir, Data);
}

} // namespace vekora
