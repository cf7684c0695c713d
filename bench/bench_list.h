/*
 * Generates report templates and matching data packets as XML text, the same for the same
 * arguments on every run. WritePacketList joins one template and one packet into files and command
 * arguments, while the other template functions return text for the caller to save and the packet
 * writers stream rows to disk. Templates and packets are tied only by names: the dataset and field
 * names in the expressions must match the packet's fields and the name under which the dataset is
 * given. Text is inserted into the XML unescaped, so whoever passes it must have escaped it
 * already.
 */
#pragma once
// The list reports the benchmarks build and export: five text objects a row with page header and footer
// and a group with a footer sum, over an XML data packet or a user dataset's row count; and the plain
// customers list (title, column header, alternating rows, "Page N of M") with its data packet generator.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <string>
#include <vector>

namespace bench_list {

// WriteOnly empties a file that already exists. When the file can't be opened nothing is written
// and the caller isn't told.
inline void WriteFile(const QString& Name, const QString& Text) {
    QFile F(Name);
    if (F.open(QIODevice::WriteOnly)) F.write(Text.toUtf8());
}

// Text goes straight into a quoted attribute, so quotes and angle brackets in it must already be
// character references. It is filled in last, so a percent sign followed by a digit in it isn't
// taken for a placeholder.
inline QString Memo(const QString& Name, int Left, int Width, const QString& Text) {
    return QString(R"(<TvekMemoView Name="%1" Left="%2" Top="0" Width="%3" Height="18" Text="%4"/>)")
        .arg(Name)
        .arg(Left)
        .arg(Width)
        .arg(Text);
}

// Fields: the five row expressions; Group: the group condition; Sum: the summed expression.
inline QString ListTemplate(const QStringList& Fields, const QString& Group, const QString& Sum,
                            const QString& DataPage, const QString& DataSetName) {
    // Each field is 140 wide and starts where the one before it ends: the fifth begins at 560 and
    // ends at 700, inside the 718 wide band.
    QString Row;
    for (int I = 0; I < Fields.size(); ++I)
        Row += Memo(QString("F%1").arg(I), I * 140, 140, "[" + Fields[I] + "]");
    // The eight texts are filled in by one arg call, which doesn't search inserted text for
    // further placeholders. DataPage is a whole XML element placed before the report page, or
    // empty when the dataset comes from outside. SUM names MasterData1, so renaming that band
    // means changing the S1 text as well.
    return QString(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvekReport Version="2022.1.2" ReportOptions.Name="Bench" ScriptLanguage="PascalScript" ScriptText.Text="begin&#10;end.">
%1
  <TvekReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TvekPageHeader Name="PageHeader1" Height="24" Left="0" Top="10" Width="718.1107">%2</TvekPageHeader>
    <TvekGroupHeader Name="GroupHeader1" Height="20" Left="0" Top="50" Width="718.1107" Condition="%3">%4</TvekGroupHeader>
    <TvekMasterData Name="MasterData1" Height="18" Left="0" Top="90" Width="718.1107" DataSetName="%5">%6</TvekMasterData>
    <TvekGroupFooter Name="GroupFooter1" Height="20" Left="0" Top="130" Width="718.1107">%7</TvekGroupFooter>
    <TvekPageFooter Name="PageFooter1" Height="20" Left="0" Top="200" Width="718.1107">%8</TvekPageFooter>
  </TvekReportPage>
</TvekReport>
)")
        .arg(DataPage, Memo("H1", 0, 400, "List of rows"), Group, Memo("G1", 0, 400, "[" + Group + "]"),
             DataSetName, Row, Memo("S1", 0, 400, "Total: [SUM(" + Sum + ",MasterData1)]"),
             Memo("P1", 0, 200, "Page [Page#]"));
}

inline QString Field(const QString& Name) {
    // The quotes are character references because the result sits inside an attribute, which a
    // plain quote would end; once parsed, Id reads as Rows."Id". The dataset name is fixed here,
    // so templates using this need a dataset called Rows.
    return "Rows.&#34;" + Name + "&#34;";
}

// An XML data packet of Rows records: Id, Region (20 regions in order), Name, Qty and Amount.
inline QString ListPacket(int Rows) {
    QString Packet = R"(<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Id" fieldtype="i4"/><FIELD attrname="Region" fieldtype="string" WIDTH="20"/><FIELD attrname="Name" fieldtype="string" WIDTH="30"/><FIELD attrname="Qty" fieldtype="i4"/><FIELD attrname="Amount" fieldtype="r8"/></FIELDS><PARAMS/></METADATA><ROWDATA>
)";
    // Region rises with the row number, so equal regions stay together and the group opens once
    // for each. With 1,000 rows, rows 0 to 49 get "00", row 50 gets "01" and row 999 gets "19";
    // with 5 rows the regions are 00, 04, 08, 12 and 16. The ".25" follows the fourth placeholder,
    // so row 7 has the amount 7.25.
    for (int I = 0; I < Rows; ++I)
        Packet += QString(R"(<ROW Id="%1" Region="Region %2" Name="Customer %1" Qty="%3" Amount="%4.25"/>)")
                      .arg(I + 1)
                      .arg(I * 20 / Rows, 2, 10, QChar('0'))
                      .arg(I % 7 + 1)
                      .arg(I % 100) +
                  '\n';
    Packet += "</ROWDATA></DATAPACKET>\n";
    return Packet;
}

// The list of a data packet of Rows records, written as list.vk3 and rows.xml into Dir; returns the
// arguments of `vekora build` for it.
inline std::vector<std::string> WritePacketList(const QTemporaryDir& Dir, int Rows) {
    WriteFile(Dir.filePath("rows.xml"), ListPacket(Rows));
    // The summed field is wrapped in escaped angle brackets, since a bare "<" isn't allowed in an
    // attribute; parsed, it reads <Rows."Amount">. The empty DataPage leaves the dataset to the
    // command line.
    WriteFile(Dir.filePath("list.vk3"),
              ListTemplate({Field("Id"), Field("Region"), Field("Name"), Field("Qty"), Field("Amount")},
                           Field("Region"), "&#60;" + Field("Amount") + "&#62;", "", "Rows"));
    // The name before "=" must be the one the template uses. The paths point into Dir, which by
    // default deletes its folder when destroyed, so the caller has to keep it until the run is
    // over.
    return {Dir.filePath("list.vk3").toStdString(), "--dataset",
            "Rows=" + Dir.filePath("rows.xml").toStdString()};
}

// An XML data packet of Rows five-field rows, written straight to Name (a million rows make 111 MB).
inline void WritePacket(const QString& Name, int Rows) {
    QFile F(Name);
    // A failed open returns silently with no packet written, so it shows only when the packet is
    // read.
    if (!F.open(QIODevice::WriteOnly)) return;
    F.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Id" fieldtype="i4"/><FIELD attrname="Region" fieldtype="string" WIDTH="20"/><FIELD attrname="Name" fieldtype="string" WIDTH="30"/><FIELD attrname="Qty" fieldtype="i4"/><FIELD attrname="Amount" fieldtype="r8"/></FIELDS><PARAMS/></METADATA><ROWDATA>
)");
    QByteArray Chunk;
    for (int I = 0; I < Rows; ++I) {
        const QByteArray Id = QByteArray::number(I + 1);
        // Widened before multiplying, because I * 20 leaves the range of int beyond about 107
        // million rows. Row 350,000 of a million gives 7, padded to "07".
        const QByteArray Region = QByteArray::number(qint64(I) * 20 / Rows).rightJustified(2, '0');
        Chunk += "<ROW Id=\"" + Id + "\" Region=\"Region " + Region + "\" Name=\"Customer " + Id +
                 "\" Qty=\"" + QByteArray::number(I % 7 + 1) + "\" Amount=\"" + QByteArray::number(I % 100) +
                 ".25\"/>\n";
        // Rows are gathered and written once they pass 1 MiB, so memory stays near that size
        // however many rows are asked for.
        if (Chunk.size() > (1 << 20)) {
            F.write(Chunk);
            Chunk.clear();
        }
    }
    // The closing tags join whatever rows are still waiting, so the packet is complete even with
    // no rows or just after a flush.
    Chunk += "</ROWDATA></DATAPACKET>\n";
    F.write(Chunk);
}

// A plain list over the dataset Rows: title, column header, five highlighted fields, "Page N of M".
inline QString PlainListTemplate(bool TotalPages) {
    // These serve both as column captions and as field names, so they must match the attribute
    // names in the packet.
    const QStringList Names = {"Id", "Region", "Name", "Qty", "Amount"};
    QString Header;
    QString Row;
    for (int I = 0; I < Names.size(); ++I) {
        Header += Memo(QString("C%1").arg(I), I * 140, 140, Names[I]);
        // The highlight applies when the line number is even, which shades every second row and
        // adds a condition to evaluate for each field. For I = 2 the memo is F2 at left 280,
        // showing Rows."Name".
        Row +=
            QString(
                R"(<TvekMemoView Name="F%1" Left="%2" Top="0" Width="140" Height="18" Highlight.Color="-1511176" Highlight.Condition="&#60;Line&#62; mod 2 = 0" Text="[%3]"/>)")
                .arg(I)
                .arg(I * 140)
                .arg(Field(Names[I]));
    }
    // TotalPages switches two things that belong together: the "of M" text in the footer and
    // DoublePass, since the total is known only after a pass over the whole report. When false,
    // both go and the list is built in one pass.
    return QString(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvekReport Version="2022.1.2" EngineOptions.DoublePass="%5" ReportOptions.Name="Bench" ScriptLanguage="PascalScript" ScriptText.Text="begin&#10;end.">
  <TvekReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TvekReportTitle Name="ReportTitle1" Height="30" Left="0" Top="10" Width="718.1107">%1</TvekReportTitle>
    <TvekHeader Name="Header1" Height="20" Left="0" Top="50" Width="718.1107" ReprintOnNewPage="True">%2</TvekHeader>
    <TvekMasterData Name="MasterData1" Height="18" Left="0" Top="90" Width="718.1107" DataSetName="Rows">%3</TvekMasterData>
    <TvekPageFooter Name="PageFooter1" Height="20" Left="0" Top="200" Width="718.1107">%4</TvekPageFooter>
  </TvekReportPage>
</TvekReport>
)")
        .arg(Memo("T1", 0, 400, "List of customers"), Header, Row,
             Memo("P1", 0, 200, TotalPages ? "Page [Page#] of [TotalPages#]" : "Page [Page#]"),
             TotalPages ? "True" : "False");
}

// A second list shape, of another make than the plain list: five columns (No., Company, Contact, City,
// Phone) in Arial 9 pt, rows of 23.4 pixels, a coloured header row, a title and "Page N of M" over two
// passes, on the dataset Customers.
inline QString CompanyListTemplate() {
    // The four arrays run in parallel, one entry per column. Each left is the sum of the widths
    // before it (60 + 230 = 290), and the last column ends at 600 + 118 = 718, so changing one
    // width shifts the lefts after it.
    const QStringList Titles = {"No.", "Company", "Contact", "City", "Phone"};
    const QStringList Names = {"CustNo", "Company", "Contact", "City", "Phone"};
    const int Lefts[] = {0, 60, 290, 470, 600};
    const int Widths[] = {60, 230, 180, 130, 118};
    // A run of attributes shared by the header, the rows and the page number. 9 points at 96
    // pixels per inch are 9 * 96 / 72 = 12 pixels, hence the height of -12.
    const QString Font =
        R"(Font.Name="Arial" Font.PixelsPerInch="96" Font.Height="-12" ParentFont="False" VAlign="vaCenter")";
    QString Header;
    QString Row;
    for (int I = 0; I < Names.size(); ++I) {
        Header +=
            QString(
                R"(<TvekMemoView Name="C%1" Left="%2" Top="0" Width="%3" Height="23.4" Color="-14730657" Font.Color="-1" Font.Style="1" %4 Text="%5"/>)")
                .arg(I)
                .arg(Lefts[I])
                .arg(Widths[I])
                .arg(Font, Titles[I]);
        // The field reference is spelled out because Field would put the dataset name Rows in
        // front, and this list reads Customers.
        Row +=
            QString(
                R"(<TvekMemoView Name="F%1" Left="%2" Top="0" Width="%3" Height="23.4" %4 Text="[Customers.&#34;%5&#34;]"/>)")
                .arg(I)
                .arg(Lefts[I])
                .arg(Widths[I])
                .arg(Font, Names[I]);
    }
    // The page number starts at 518.1107 and is 200 wide, so its right-aligned text ends at the
    // band's edge, 718.1107. Both page figures depend on DoublePass being on.
    return QString(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvekReport Version="2022.1.2" EngineOptions.DoublePass="True" ReportOptions.Name="Companies" ScriptLanguage="PascalScript" ScriptText.Text="begin&#10;end.">
  <TvekReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TvekReportTitle Name="ReportTitle1" Height="34" Left="0" Top="10" Width="718.1107"><TvekMemoView Name="T1" Left="0" Top="4" Width="718.1107" Height="26" Font.Name="Arial" Font.PixelsPerInch="96" Font.Style="1" Font.Height="-19" ParentFont="False" Text="Customers"/></TvekReportTitle>
    <TvekHeader Name="Header1" Height="23.4" Left="0" Top="60" Width="718.1107" ReprintOnNewPage="True">%1</TvekHeader>
    <TvekMasterData Name="MasterData1" Height="23.4" Left="0" Top="100" Width="718.1107" DataSetName="Customers">%2</TvekMasterData>
    <TvekPageFooter Name="PageFooter1" Height="22" Left="0" Top="200" Width="718.1107"><TvekMemoView Name="P1" Left="518.1107" Top="2" Width="200" Height="18" HAlign="haRight" %3 Text="Page [Page#] of [TotalPages#]"/></TvekPageFooter>
  </TvekReportPage>
</TvekReport>
)")
        .arg(Header, Row, Font);
}

// Customers records for CompanyListTemplate, written straight to Name: numbers, company names, contacts,
// cities and phone numbers varied as in a real customer table.
inline void WriteCompanyPacket(const QString& Name, int Rows) {
    QFile F(Name);
    if (!F.open(QIODevice::WriteOnly)) return;
    F.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="CustNo" fieldtype="i4"/><FIELD attrname="Company" fieldtype="string" WIDTH="40"/><FIELD attrname="Contact" fieldtype="string" WIDTH="30"/><FIELD attrname="City" fieldtype="string" WIDTH="20"/><FIELD attrname="Phone" fieldtype="string" WIDTH="16"/></FIELDS><PARAMS/></METADATA><ROWDATA>
)");
    // The remainders taken below are the lengths of these tables (14, 11, 5, 14, 12 and 14), so
    // adding or removing a word means changing its divisor too. The words go into the XML
    // unescaped and must stay free of quotes, ampersands and angle brackets.
    static const char* const Words[] = {"Blue",   "North",   "Harbor", "Summit",  "Cedar",
                                        "Silver", "Pioneer", "Atlas",  "Coastal", "Granite",
                                        "Maple",  "Union",   "Eagle",  "Lakeside"};
    static const char* const Kinds[] = {"Traders",   "Supply", "Marine",   "Holdings", "Outfitters", "Works",
                                        "Logistics", "Foods",  "Electric", "Partners", "Imports"};
    static const char* const Forms[] = {"Ltd", "Inc.", "Co.", "LLC", "GmbH"};
    static const char* const First[] = {"Anna",  "Brian", "Carla", "David", "Elena", "Frank", "Grace",
                                        "Henry", "Irene", "Jorge", "Karin", "Louis", "Maria", "Nils"};
    static const char* const Last[] = {"Anderson", "Becker", "Castillo", "Dubois", "Evans",    "Fischer",
                                       "Garcia",   "Hansen", "Ivanova",  "Jensen", "Kowalski", "Larsen"};
    static const char* const Cities[] = {
        "Kapaa Kauai", "Freeport", "Sarasota",     "St. Thomas",    "Kato Paphos", "Largo",  "Bogota",
        "Paget",       "Marathon", "Grand Cayman", "Christiansted", "Waipahu",     "Eugene", "Giribaldi"};
    QByteArray Chunk;
    for (int I = 0; I < Rows; ++I) {
        // Unsigned multiplication wraps, scattering neighbouring rows over the tables without a
        // random generator, so a row has the same contents on every run. The columns use
        // differently shifted bits of H. Row 0 has H = 0 and takes the first word of each table;
        // row 1 picks 5, 3 and 3, giving "Silver Holdings LLC".
        const unsigned H = unsigned(I) * 2654435761u;
        const QByteArray Company =
            QByteArray(Words[H % 14]) + ' ' + Kinds[(H >> 8) % 11] + ' ' + Forms[(H >> 16) % 5];
        const QByteArray Contact = QByteArray(First[(H >> 4) % 14]) + ' ' + Last[(H >> 12) % 12];
        // The offsets fix the number of digits: 200 to 999, 100 to 999 and 1000 to 9999. Each
        // number is therefore 14 characters long, within the field's width of 16.
        const QByteArray Phone = "(" + QByteArray::number(200 + (H >> 20) % 800) + ") " +
                                 QByteArray::number(100 + (H >> 6) % 900) + "-" +
                                 QByteArray::number(1000 + (H >> 10) % 9000);
        // Customer numbers start at 1000 and rise by one, so they are unique and already in order.
        Chunk += "<ROW CustNo=\"" + QByteArray::number(1000 + I) + "\" Company=\"" + Company +
                 "\" Contact=\"" + Contact + "\" City=\"" + Cities[(H >> 24) % 14] + "\" Phone=\"" + Phone +
                 "\"/>\n";
        if (Chunk.size() > (1 << 20)) {
            F.write(Chunk);
            Chunk.clear();
        }
    }
    // Added after the loop for the same reason as in WritePacket; the file is closed when F goes
    // out of scope.
    Chunk += "</ROWDATA></DATAPACKET>\n";
    F.write(Chunk);
}

} // namespace bench_list
