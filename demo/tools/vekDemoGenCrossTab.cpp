// The demo's cross-tab samples. Most of them summarise the "Cross" table (sales by person, region,
// year and month); two are filled by the report script.

#include "demo/tools/vekDemoGen.h"
#include "demo/tools/vekDemoGenSample.h"
#include "objects/vekCross.h"

namespace vekora {

namespace {

using vekDemoGenReports::kNavy;
using vekDemoGenReports::kPale;
using vekDemoGenReports::TSample;

// Opaque ARGB tint that Look puts on the row and column total memos, so they stand apart from the
// kPale headers.
const TAlphaColor kTotal = 0xFFD6E2EE;

// Ends each entry with a line break, the last one too: {"Year", "Month"} becomes "Year\nMonth\n".
// An empty list has to give an empty string, because a lone line break would read as one level
// with a blank name.
QString Lines(const QStringList& L) {
    return L.isEmpty() ? QString() : L.join(u'\n') + u'\n';
}

// The cross-tab's band: a one-record master band right below the title, as tall as the object.
TvekMasterData* CrossBand(TSample& S) {
    auto* B = S.Band<vekora::TvekMasterData>(40);
    // No data set is given to the band, so the row count supplies its single record. The cross-tab
    // on the band reads its own data; a larger count would repeat the whole table.
    B->SetRowCount(1);
    return B;
}

// The format string follows Delphi's Format: "n" groups thousands and ".2" keeps two decimals, so
// 1234.5 prints as 1,234.50 with English separators.
void Money(TvekCustomMemoView* M) {
    M->DisplayFormat()->Kind = fkNumeric;
    M->DisplayFormat()->FormatStr = QStringLiteral("%2.2n");
}

// Pale headers, tinted totals.
void Look(TvekCustomCrossView* C) {
    // One index addresses a header memo and its total memo, so this relies on there being at least
    // as many total memos as header memos. Only memos that exist when Look runs are coloured, so
    // levels must be set before the call.
    for (int I = 0; I < C->ColumnMemoCount(); ++I) {
        C->ColumnMemos(I)->SetColor(kPale);
        C->ColumnTotalMemos(I)->SetColor(kTotal);
    }
    for (int I = 0; I < C->RowMemoCount(); ++I) {
        C->RowMemos(I)->SetColor(kPale);
        C->RowTotalMemos(I)->SetColor(kTotal);
    }
    for (int I = 0; I < C->CornerMemoCount(); ++I) C->CornerMemos(I)->SetColor(kPale);
    for (int I = 0; I < C->CellHeaderMemoCount(); ++I) C->CellHeaderMemos(I)->SetColor(kPale);
    // Corner memo 1 is the one that Captions fills with the title. It is used without a check on
    // the count, so it has to exist even in a cross-tab without row or column levels.
    C->CornerMemos(1)->Font()->SetStyle(TFontStyles{fsBold});
    C->CornerMemos(1)->Font()->SetColor(kNavy);
}

template <class T> T* NewCross(TSample& S, TvekBand* B) {
    auto* C = S.Make<T>(B);
    // Places the object in the band's top left corner and takes its height from the band, so the
    // band must have its final height before this call. The width of 200 is the same for both
    // cross-tab classes.
    C->SetBounds(0, 0, 200, B->Height());
    return C;
}

// A cross-tab of the "Cross" table: a field name or expression per level.
TvekDBCrossView* DBCross(TSample& S, TvekBand* B, const QStringList& Rows, const QStringList& Columns,
                         const QStringList& Cells) {
    auto* C = NewCross<TvekDBCrossView>(S, B);
    S.Use(S.D->FCrossTest);
    C->SetDataSet(S.D->FCrossTest);
    // Level counts and field texts come from the same lists, so they cannot disagree: {"Year",
    // "Month"} gives two row levels and two lines, while {} gives zero levels and an empty text.
    // Line n of a text belongs to level n, outermost first.
    C->SetRowLevels(int(Rows.size()));
    C->SetColumnLevels(int(Columns.size()));
    C->SetCellLevels(int(Cells.size()));
    C->RowFields()->SetText(Lines(Rows));
    C->ColumnFields()->SetText(Lines(Columns));
    C->CellFields()->SetText(Lines(Cells));
    // Comes after the level counts, since Look loops over the memos present at that moment.
    Look(C);
    return C;
}

// Corner captions: the title over the columns, then one caption per row level.
void Captions(TvekCustomCrossView* C, const QString& Title, const QStringList& RowCaptions) {
    C->CornerMemos(1)->SetText(Title);
    for (int I = 0; I < RowCaptions.size(); ++I) C->CornerMemos(3 + I)->SetText(RowCaptions[I]);
}

// The samples share one order of steps: build TSample from the data module and the texts, add the
// title, then the band with the cross-tab, then captions and formats, and call Save last. A change
// made after Save would not reach the saved template. The number given to Save identifies the
// sample.
void Sample61(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("No Rows"),
              {QStringLiteral("A cross-tab without row levels."), QString(),
               QStringLiteral("Sales of every region in one row: the columns are the regions and their grand "
                              "total; with no row levels there is no row header and no total row.")});
    S.Title(QStringLiteral("Sales by region"));
    // The empty row list means zero row levels, so Captions gets no row captions either and sets
    // just the title.
    auto* C = DBCross(S, CrossBand(S), {}, {"Region"}, {"Amount"});
    Captions(C, QStringLiteral("Region"), {});
    Money(C->CellMemos(0));
    S.Save(Dir, 61);
}

void Sample62(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("No columns"),
              {QStringLiteral("A cross-tab without column levels."), QString(),
               QStringLiteral("Sales of every salesperson in one column, with the grand total below.")});
    S.Title(QStringLiteral("Sales by salesperson"));
    // With no column levels there is no column field to name, so the title over the single column
    // names the value, Amount.
    auto* C = DBCross(S, CrossBand(S), {"Name"}, {}, {"Amount"});
    Captions(C, QStringLiteral("Amount"), {QStringLiteral("Salesperson")});
    // Formats each cell memo and not just the first, so the money format does not depend on how
    // many memos the levels and totals bring.
    for (int I = 0; I < C->CellMemoCount(); ++I) Money(C->CellMemos(I));
    S.Save(Dir, 62);
}

void Sample63(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("One row, one column"),
              {QStringLiteral("One row level and one column level."), QString(),
               QStringLiteral("Salespeople down, regions across, the amount sold in the cells, with the "
                              "totals of every row and column.")});
    S.Title(QStringLiteral("Sales by salesperson and region"));
    auto* C = DBCross(S, CrossBand(S), {"Name"}, {"Region"}, {"Amount"});
    Captions(C, QStringLiteral("Region"), {QStringLiteral("Salesperson")});
    for (int I = 0; I < C->CellMemoCount(); ++I) Money(C->CellMemos(I));
    S.Save(Dir, 63);
}

void Sample65(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Two rows, one column"),
              {QStringLiteral("Two row levels."), QString(),
               QStringLiteral("Years and months down, regions across. A subtotal row closes every year; its "
                              "caption shows the year.")});
    S.Title(QStringLiteral("Sales by month and region"));
    // Year comes first and is therefore the outer level, with the months grouped inside it.
    // Swapping the two would group years inside months and move the subtotals.
    auto* C = DBCross(S, CrossBand(S), {"Year", "Month"}, {"Region"}, {"Amount"});
    Captions(C, QStringLiteral("Region"), {QStringLiteral("Year"), QStringLiteral("Month")});
    // Total memo 1 belongs to the subtotal that closes a year; memo 0 keeps its own caption.
    // [VALUE] is filled in when the report runs, so the row for 2024 reads "Total 2024".
    C->RowTotalMemos(1)->SetText(QStringLiteral("Total [VALUE]"));
    for (int I = 0; I < C->CellMemoCount(); ++I) Money(C->CellMemos(I));
    S.Save(Dir, 65);
}

void Sample66(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Two columns, one row"),
              {QStringLiteral("Two column levels."), QString(),
               QStringLiteral("Salespeople down; years and, inside each year, regions across. A subtotal "
                              "column closes every year.")});
    S.Title(QStringLiteral("Sales by year and region"));
    auto* C = DBCross(S, CrossBand(S), {"Name"}, {"Year", "Region"}, {"Amount"});
    Captions(C, QStringLiteral("Year and region"), {QStringLiteral("Salesperson")});
    // The column counterpart of the year subtotal in Sample65: total memo 1 closes the regions of
    // one year and prints that year in place of [VALUE].
    C->ColumnTotalMemos(1)->SetText(QStringLiteral("Total [VALUE]"));
    for (int I = 0; I < C->CellMemoCount(); ++I) Money(C->CellMemos(I));
    S.Save(Dir, 66);
}

void Sample67(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Two cell values"),
              {QStringLiteral("Two values in every cell."), QString(),
               QStringLiteral("The number of items and the amount of every salesperson and region, stacked "
                              "in each cell and labelled in their own column.")});
    S.Title(QStringLiteral("Items and amounts"));
    auto* C = DBCross(S, CrossBand(S), {"Name"}, {"Region"}, {"Items", "Amount"});
    Captions(C, QStringLiteral("Region"), {QStringLiteral("Salesperson")});
    // Corner memo 2 heads the extra column that holds the labels Items and Amount.
    C->CornerMemos(2)->SetText(QStringLiteral("Value"));
    // The label memos come in pairs in the order of the cell fields, so even indexes are Items and
    // odd ones Amount. T + 1 is read without its own check, which relies on an even count; a third
    // cell field would need a step of three.
    for (int T = 0; T < C->CellHeaderMemoCount(); T += 2) {
        C->CellHeaderMemos(T)->SetText(QStringLiteral("Items"));
        C->CellHeaderMemos(T + 1)->SetText(QStringLiteral("Amount"));
    }
    // Starts at 1 and steps by 2 to reach the Amount memos alone. Items are whole numbers and
    // would look wrong with two decimals.
    for (int I = 1; I < C->CellMemoCount(); I += 2) Money(C->CellMemos(I));
    S.Save(Dir, 67);
}

void Sample68(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Highlight"),
              {QStringLiteral("Highlighted cells."), QString(),
               QStringLiteral("Salespeople down, months across. Cells above 1,000 print in red on a pale red "
                              "fill: the cell memo's highlight tests the cell's Value.")});
    S.Title(QStringLiteral("Monthly sales above 1,000"));
    auto* C = DBCross(S, CrossBand(S), {"Name"}, {"Month"}, {"Amount"});
    Captions(C, QStringLiteral("Month"), {QStringLiteral("Salesperson")});
    // Without totals, styling CellMemos(0) is enough. Switching a total back on means formatting
    // further cell memos as well.
    C->FShowRowTotal = false;
    C->FShowColumnTotal = false;
    TvekCustomMemoView* M = C->CellMemos(0);
    Money(M);
    // The test is strict: exactly 1,000 stays plain and 1,000.01 is highlighted. No level holds
    // the year, so the same month of different years falls into one cell and is tested as one
    // value.
    M->Highlight()->SetCondition(QStringLiteral("Value > 1000"));
    M->Highlight()->SetColor(0xFFFFE0E0);
    // The highlight font starts as a copy of the memo's font, so face and size match the plain
    // cells and just colour and weight differ. This function owns the temporary font and destroys
    // it on return, after Save has run.
    auto Font = std::make_unique<TvekFont>();
    Font->Assign(M->Font());
    Font->SetColor(0xFFC00000);
    Font->SetStyle(TFontStyles{fsBold});
    M->Highlight()->SetFont(Font.get());
    S.Save(Dir, 68);
}

void Sample69(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Alternate column each row"),
              {QStringLiteral("Cells shaded by the script."), QString(),
               QStringLiteral("The cross-tab's OnPrintCell event shades every other cell, shifting by one "
                              "column from row to row, so the table reads like a chequerboard.")});
    S.Title(QStringLiteral("Items by salesperson and month"));
    auto* C = DBCross(S, CrossBand(S), {"Name"}, {"Month"}, {"Items"});
    Captions(C, QStringLiteral("Month"), {QStringLiteral("Salesperson")});
    // The event holds the name of a script procedure as text, so this name and the one in the
    // script below must be changed together. The same goes for the events in Sample60 and
    // Sample71.
    C->FOnPrintCell = QStringLiteral("Cross1OnPrintCell");
    // A cell is shaded when row index plus column index is odd: row 0 shades columns 1, 3, 5 and
    // row 1 shades columns 0, 2, 4. CellIndex plays no part, since the cross-tab has one cell
    // value. The empty block at the end is the script's main program.
    S.R.ScriptText()->SetText(
        QStringLiteral("procedure Cross1OnPrintCell(Memo: TvekMemoView; RowIndex, ColumnIndex, CellIndex: "
                       "Integer; RowValues, ColumnValues, Value: Variant);\n"
                       "begin\n"
                       "  if (RowIndex + ColumnIndex) mod 2 = 1 then\n"
                       "    Memo.Color := claAliceblue;\n"
                       "end;\n"
                       "\n"
                       "begin\n"
                       "end.\n"));
    S.Save(Dir, 69);
}

void Sample60(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Cross from non-DB data"),
              {QStringLiteral("A cross-tab filled by the script."), QString(),
               QStringLiteral("The report script adds every record itself with AddValue, from arrays of its "
                              "own: fruit down, markets across, boxes sold in the cells.")});
    S.Title(QStringLiteral("Boxes of fruit sold"));
    // This class is filled through AddValue, so there is no data set and DBCross cannot be used;
    // Look has to be called by hand. The level counts are left as they are, and the script passes
    // one row, one column and one cell value to match.
    auto* C = NewCross<TvekCrossView>(S, CrossBand(S));
    Look(C);
    Captions(C, QStringLiteral("Market"), {QStringLiteral("Fruit")});
    C->FOnBeforePrint = QStringLiteral("Cross1OnBeforePrint");
    // The handler visits 16 pairs and skips those where (i + j) mod 3 is 2, which are 5 pairs such
    // as (0, 2) and (1, 1), so 11 records are added and some cells stay empty. Apples at Old Town,
    // i = 0 and j = 1, gives 10 + 7 = 17. The script calls the object Cross1, so it must carry
    // that name in the report.
    S.R.ScriptText()->SetText(
        QStringLiteral("function Fruit(I: Integer): String;\n"
                       "begin\n"
                       "  if I = 0 then Result := 'Apples'\n"
                       "  else if I = 1 then Result := 'Cherries'\n"
                       "  else if I = 2 then Result := 'Pears'\n"
                       "  else Result := 'Plums';\n"
                       "end;\n"
                       "\n"
                       "function Market(I: Integer): String;\n"
                       "begin\n"
                       "  if I = 0 then Result := 'Harbour'\n"
                       "  else if I = 1 then Result := 'Old Town'\n"
                       "  else if I = 2 then Result := 'Station'\n"
                       "  else Result := 'Hill';\n"
                       "end;\n"
                       "\n"
                       "procedure Cross1OnBeforePrint(Sender: TvekComponent);\n"
                       "var\n"
                       "  i, j: Integer;\n"
                       "begin\n"
                       "  for i := 0 to 3 do\n"
                       "    for j := 0 to 3 do\n"
                       "      if (i + j) mod 3 <> 2 then\n"
                       "        Cross1.AddValue([Fruit(i)], [Market(j)], [(i + 1) * 10 + j * 7]);\n"
                       "end;\n"
                       "\n"
                       "begin\n"
                       "end.\n"));
    S.Save(Dir, 60);
}

void Sample70(const QString& Dir, TDataModule3* D) {
    TSample S(
        D, QStringLiteral("Old-style cross tab"),
        {QStringLiteral("A plain table of fixed size."), QString(),
         QStringLiteral("The cross-tab sizes nothing itself: every column is as wide as its column memo "
                        "and every row as high as its row memo, with no fills and no title.")});
    S.Title(QStringLiteral("Items by salesperson and month"));
    // Built without DBCross, because that would apply Look and its fills. The field texts are
    // therefore written by hand, each with the closing line break that Lines would add.
    auto* C = NewCross<TvekDBCrossView>(S, CrossBand(S));
    S.Use(D->FCrossTest);
    C->SetDataSet(D->FCrossTest);
    C->RowFields()->SetText(QStringLiteral("Name\n"));
    C->ColumnFields()->SetText(QStringLiteral("Month\n"));
    C->CellFields()->SetText(QStringLiteral("Items\n"));
    // With automatic sizing off, the SetBounds calls below decide the column widths and row
    // heights.
    C->FAutoSize = false;
    C->FShowTitle = false;
    // Written directly instead of through Captions, which would also set the title that is
    // switched off here.
    C->CornerMemos(3)->SetText(QStringLiteral("Salesperson"));
    // The corner, the row header and the row total share the width 110 because they stand in one
    // column. The corner is also as high as the column headers, 22, so the header line is even.
    C->CornerMemos(3)->SetBounds(0, 0, 110, 22);
    C->RowMemos(0)->SetBounds(0, 0, 110, 20);
    C->RowTotalMemos(0)->SetBounds(0, 0, 110, 22);
    C->ColumnMemos(0)->SetBounds(0, 0, 40, 22);
    C->ColumnTotalMemos(0)->SetBounds(0, 0, 80, 22);
    S.Save(Dir, 70);
}

void Sample71(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Calendar"),
              {QStringLiteral("A month as a cross-tab."), QString(),
               QStringLiteral("The script adds every day of January 2026 with its week and weekday; the "
                              "header events turn the numbers into weekday names and week captions.")});
    S.Title(QStringLiteral("January 2026"));
    auto* C = NewCross<TvekCrossView>(S, CrossBand(S));
    Look(C);
    // Each week and weekday pair receives one day number, which is printed as it is. Adding dates
    // up has no meaning, so the totals are off too.
    C->SetCellFunctions(0, cfNone);
    C->FShowRowTotal = false;
    C->FShowColumnTotal = false;
    C->FShowTitle = false;
    C->FMinWidth = 48;
    C->CornerMemos(3)->SetText(QStringLiteral("Week"));
    C->CellMemos(0)->SetHAlign(haCenter);
    // Days outside the month have no value: their cells stay empty instead of showing 0.
    C->CellMemos(0)->SetHideZeros(true);
    C->FOnBeforePrint = QStringLiteral("Cross1OnBeforePrint");
    // The column values stay the numbers 1 to 7, which keeps the weekdays in calendar order; the
    // handler replaces just the printed text.
    C->FOnPrintColumnHeader = QStringLiteral("Cross1OnPrintColumnHeader");
    // DayOfWeek counts from Sunday = 1, so Thursday, 1 January 2026, gives 5 and Offset is (5 + 5)
    // mod 7 = 3. Day 1 lands in week 1, weekday 4; day 5 gives 7, so week 2, weekday 1, a Monday;
    // day 31 gives 33, so week 5, weekday 6. For weekday 4 the header copies three letters from
    // position 10, "Thu".
    S.R.ScriptText()->SetText(QStringLiteral(
        "procedure Cross1OnBeforePrint(Sender: TvekComponent);\n"
        "var\n"
        "  d, Offset: Integer;\n"
        "begin\n"
        "  { Weekdays from Monday (1) to Sunday (7). }\n"
        "  Offset := (DayOfWeek(EncodeDate(2026, 1, 1)) + 5) mod 7;\n"
        "  for d := 1 to 31 do\n"
        "    Cross1.AddValue([(Offset + d - 1) div 7 + 1], [(Offset + d - 1) mod 7 + 1], [d]);\n"
        "end;\n"
        "\n"
        "procedure Cross1OnPrintColumnHeader(Memo: TvekMemoView; HeaderIndexes, HeaderValues, Value: "
        "Variant);\n"
        "begin\n"
        "  Memo.Text := Copy('MonTueWedThuFriSatSun', (Value - 1) * 3 + 1, 3);\n"
        "end;\n"
        "\n"
        "begin\n"
        "end.\n"));
    S.Save(Dir, 71);
}

void Sample73(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Expressions in the cross"),
              {QStringLiteral("Levels computed by expressions."), QString(),
               QStringLiteral("A level that names no field of the table is an expression: half-years across "
                              "and the average price of an item in the cells.")});
    S.Title(QStringLiteral("Average price per item"));
    // June still counts as the first half and July opens the second. The division needs Items to
    // be other than zero, which WriteCross ensures by writing 1 to 40.
    auto* C = DBCross(S, CrossBand(S), {"Name"}, {"IIF(<Cross.\"Month\"> <= 6, 'First half', 'Second half')"},
                      {"<Cross.\"Amount\"> / <Cross.\"Items\">"});
    Captions(C, QStringLiteral("Half-year"), {QStringLiteral("Salesperson")});
    // Averages the price of each record, without weighting by quantity: 10 items for 100 and 1
    // item for 40 give (10 + 40) / 2 = 25, not 140 / 11.
    C->SetCellFunctions(0, cfAvg);
    for (int I = 0; I < C->CellMemoCount(); ++I) Money(C->CellMemos(I));
    S.Save(Dir, 73);
}

void Sample64(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Objects inside the cross"),
              {QStringLiteral("Objects placed in the cross-tab's memos."), QString(),
               QStringLiteral("A small shape sits in the cell memo and is printed in every cell beside the "
                              "value; the designer drops such objects onto a memo of the cross-tab.")});
    S.Title(QStringLiteral("Sales with markers"));
    auto* C = DBCross(S, CrossBand(S), {"Name"}, {"Region"}, {"Amount"});
    Captions(C, QStringLiteral("Region"), {QStringLiteral("Salesperson")});
    for (int I = 0; I < C->CellMemoCount(); ++I) Money(C->CellMemos(I));
    // Room for the marker beside every value.
    C->FAddWidth = 16;
    // The shape belongs to the memo: it lives and is stored with it.
    auto* Shape = new TvekShapeView(nullptr);
    Shape->FShape = skEllipse;
    Shape->SetColor(0xFF4A90D9);
    // The marker covers 4 to 12 across inside the memo, so it fits in the 16 units of added width
    // with 4 to spare.
    Shape->SetBounds(4, 6, 8, 8);
    Shape->SetTag(1);
    Shape->SetParent(C->CellMemos(0));
    // The qualified call goes straight to TComponent's SetName and bypasses any version that a
    // class in between declares.
    Shape->TComponent::SetName(QStringLiteral("Cross1Object1"));
    S.Save(Dir, 64);
}

void Sample101(const QString& Dir, TDataModule3* D) {
    TSample S(D, QStringLiteral("Crosstab features"),
              {QStringLiteral("More settings of the cross-tab."), QString(),
               QStringLiteral(
                   "Two cross-tabs side by side: the second follows the first at a gap "
                   "(NextCross). The first joins equal neighbouring cells and keeps every year's "
                   "rows together on a page; the second counts the sales of every year and averages them.")});
    S.Title(QStringLiteral("Sales at a glance"));
    // Both cross-tabs are placed on this one band, so it is created once and kept in a variable.
    auto* B = CrossBand(S);
    auto* First = DBCross(S, B, {"Year", "Month"}, {"Region"}, {"Items"});
    Captions(First, QStringLiteral("Items by region"), {QStringLiteral("Year"), QStringLiteral("Month")});
    First->FJoinEqualCells = true;
    First->FKeepRowsTogether = true;
    First->SetCellFunctions(0, cfSum);
    // Amount is listed twice on purpose: each entry is a cell level with its own function, so the
    // same field is counted in level 0 and averaged in level 1.
    auto* Second = DBCross(S, B, {"Year"}, {}, {"Amount", "Amount"});
    // NewCross puts both objects at the left edge with a width of 200, so the second is moved
    // clear of the first.
    Second->SetLeft(260);
    Captions(Second, QStringLiteral("Sales"), {QStringLiteral("Year")});
    Second->SetCellFunctions(0, cfCount);
    Second->SetCellFunctions(1, cfAvg);
    Second->CornerMemos(2)->SetText(QStringLiteral("Value"));
    for (int T = 0; T < Second->CellHeaderMemoCount(); T += 2) {
        Second->CellHeaderMemos(T)->SetText(QStringLiteral("Sales"));
        Second->CellHeaderMemos(T + 1)->SetText(QStringLiteral("Average"));
    }
    // Only the odd memos, the averages, get the money format; the even ones hold counts.
    for (int I = 1; I < Second->CellMemoCount(); I += 2) Money(Second->CellMemos(I));
    // Links the second table to the first, with a gap of 20 between them.
    First->SetNextCross(Second);
    First->FNextCrossGap = 20;
    S.Save(Dir, 101);
}

} // namespace

// A sample is written only if it is listed here, so a new function must be added by hand. The
// place in the list sets just the order of writing, as each function passes its own number to
// Save.
void vekDemoWriteCrossTabTemplates(const QString& Dir, TDataModule3* Data) {
    for (auto* Fn : {Sample60, Sample61, Sample62, Sample63, Sample64, Sample65, Sample66, Sample67, Sample68,
                     Sample69, Sample70, Sample71, Sample73, Sample101})
        Fn(Dir, Data);
}

} // namespace vekora
