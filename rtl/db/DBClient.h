#pragma once
// TClientDataSet: an in-memory dataset that reads and writes XML data packets, orders its records by
// index fields and follows a master dataset.
//
// Data packet format (UTF-8 XML):
//
//   <DATAPACKET Version="2.0">
//     <METADATA>
//       <FIELDS>
//         <FIELD attrname="Unit Price (USD)" fieldtype="r8" SUBTYPE="Money"/>
//         <FIELD attrname="Company" fieldtype="string" WIDTH="30" required="true"/>
//         ...
//       </FIELDS>
//       <PARAMS/>                                  (optional, ignored)
//     </METADATA>
//     <ROWDATA>
//       <ROW Unit_x0020_Price_x0020__x0028_USD_x0029_="12.5" Company="Kauai Dive Shoppe"/>
//     </ROWDATA>
//   </DATAPACKET>
//
// Field types (fieldtype, compared ignoring case; SUBTYPE as given):
//   "string" TStringField and "string.uni" TWideStringField (WIDTH = characters, 20 when absent);
//   "i1", "i2", "ui1" TSmallintField; "i4", "ui2" TIntegerField ("i4" with SUBTYPE="Autoinc"
//   TAutoIncField); "i8", "ui4", "ui8" TLargeintField (each checked against its own range);
//   "r8", "r4" TFloatField ("r8" with SUBTYPE="Money" TCurrencyField); "fixed" TBCDField (WIDTH =
//   total digits, DECIMALS = decimals, at most four are kept, exactly); "fixedFMT" TFMTBCDField;
//   "boolean"; "date"; "time"; "datetime"/"dateTime"; "SQLdateTime" TSQLTimeStampField;
//   "bin.hex" with SUBTYPE "Text" TMemoField, "WideText" TWideMemoField, "Binary" (or none)
//   TBlobField, "Graphics" TGraphicField. Anything else is an error.
//
// Values: one ROW attribute per field; an absent attribute is null, and so is an empty one except for
// strings (an empty string) and memos (an empty memo, which is null). Numbers use "." (a "," alone
// is read as the decimal separator too); Booleans "TRUE"/"FALSE" (any case) or "1"/"0"; dates
// "YYYYMMDD" or "YYYY-MM-DD"; times "HH:MM:SSsss", "HHMMSSsss", "HH:MM:SS", "HH:MM:SS.sss" or
// "HH:MM"; date-times a date, "T" (or a blank) and a time. Memo and wide memo values are the text
// itself. Binary and graphic values are base64 of the bytes (blanks and line breaks allowed); a
// FIELD with encoding="hex" holds hexadecimal text instead. Strings longer than WIDTH are kept whole.
//
// Field names in ROW attribute names: XML names cannot hold blanks, parentheses and most punctuation,
// so every UTF-16 unit that may not stand at its place in an XML name (and an underscore that would
// otherwise start such an escape) is written as "_x" + four upper-case hex digits + "_": the field
// "Unit Price (USD)" is the attribute "Unit_x0020_Price_x0020__x0028_USD_x0029_". Names that need no
// escape stand as they are. The reader also accepts lower-case hex digits and over-escaped names.
// ROW attributes that name no field are an error, except "RowState".
//
// Errors: a packet that is not well-formed, has an unknown field type or a value that does not parse
// raises EDataPacketError naming the file, the row (counted from 1) and the field; the dataset keeps
// what it held before. A missing file raises EFOpenError naming it.
//
// Index fields: IndexFieldNames lists field names separated by ";", each ascending; ties keep the
// packet's order. Texts order ignoring case first (then by case), numbers and dates by value; null
// sorts first. Blob fields cannot be index fields.
//
// Master/detail: with MasterSource and MasterFields ("A;B") set, the detail shows only the records
// whose key fields equal the master's current values, and follows every scroll of the master. The key
// fields are the first index fields (as many as there are master fields), or, without enough index
// fields, the detail's fields named as the master's. A null master value, an empty master or a master
// field that is missing shows no records; a closed master or an unset link shows all of them. Nested
// links (orders follow customers, items follow orders) follow one another.
//
// Closing keeps the records, so a dataset loaded once can be opened again.

#include "rtl/db/DB.h"
#include <QtCore/QString>
#include <memory>
#include <vector>

namespace vekora {

VEK_DECLARE_EXCEPTION(EDataPacketError, EDatabaseError)

// The ROW attribute name that stands for a field name, and back.
QString EncodePacketName(const QString& FieldName);
QString DecodePacketName(const QString& AttrName);

class TClientMasterLink;
class TClientPacket;

class TClientDataSet : public TDataSet {
    VEK_CLASS(TClientDataSet, TDataSet)
public:
    explicit TClientDataSet(TComponent* AOwner);
    ~TClientDataSet() override;
    static void DeclareProperties(TPropertyBuilder& P);

    // Reads a packet and opens the dataset on it (closing it first when open). An empty FileName
    // reads the file named by the FileName property.
    void LoadFromFile(const QString& AFileName = QString());
    // Opens the dataset on a packet read before (closing it first when open), as LoadFromFile does.
    void LoadPacket(TClientPacket Packet);
    void LoadFromStream(TStream* Stream);
    // Reads packet bytes; Source names them in error messages.
    void LoadFromBytes(const QByteArray& Bytes, const QString& Source);
    // Writes every record (whatever the index and master link show) in the order they were added.
    // Raises EDatabaseError for a field type the packet format has no name for, or for a text that
    // XML cannot hold (control characters other than tab, line feed and carriage return).
    void SaveToFile(const QString& AFileName = QString());
    void SaveToStream(TStream* Stream);
    QByteArray SaveToBytes();

    // An empty dataset with the structure of FieldDefs, opened.
    void CreateDataSet();
    // Adds a record (values in field order; missing ones are null) and makes it current. Values are
    // converted to the field types; binary blobs take a string's characters as bytes (Latin-1).
    void AppendRecord(const std::vector<Variant>& Values);
    // Removes every record (the structure stays).
    void EmptyDataSet();

    // The file Open reads when the dataset holds no records yet.
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }
    const QString& IndexFieldNames() const { return FIndexFieldNames; }
    // Re-sorts an open dataset, keeping its current record; an unknown field raises and changes nothing.
    void SetIndexFieldNames(const QString& Value);
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* Value);
    const QString& MasterFields() const { return FMasterFields; }
    void SetMasterFields(const QString& Value);
    // Kept for compatibility; every record is always in memory.
    int PacketRecords() const { return FPacketRecords; }
    void SetPacketRecords(int Value) { FPacketRecords = Value; }

    // Records held, whatever the view shows.
    int StoredRecordCount() const;

    struct TStore;

protected:
    void InternalOpen() override;
    void InternalClose() override {}
    // The structure of the records held, or of the file named by FileName, without opening.
    void InternalInitFieldDefs() override;
    int ViewCount() const override { return int(View().size()); }
    Variant GetRecordValue(int Pos, int DefIndex) const override;
    QByteArray GetRecordBlob(int Pos, int DefIndex) const override;
    TBookmark BookmarkAt(int Pos) const override;
    int PositionOf(const TBookmark& Bookmark) const override;

private:
    friend class TClientMasterLink;
    void InstallPacket(std::unique_ptr<TStore> Store);
    void ReadFileStore();
    std::vector<int> SortedRows(const QString& IndexNames) const;
    void BuildView(bool Validate);
    void MasterChanged();
    int RowAt(int Pos) const { return View()[size_t(Pos)]; }
    // The rows shown: with every row shown, the sorted rows themselves rather than a copy of them.
    const std::vector<int>& View() const { return FMasterState == 0 ? FSorted : FView; }

    std::unique_ptr<TStore> FStore;
    std::unique_ptr<TClientMasterLink> FMasterLink;
    QString FFileName;
    QString FIndexFieldNames;
    QString FMasterFields;
    int FPacketRecords = -1;
    std::vector<int> FSorted;                // every row in index order
    std::vector<int> FView;                  // the rows shown while a master picks them
    mutable std::vector<int> FPositionOfRow; // built on demand for bookmark lookups
    mutable bool FPositionsValid = false;
    std::vector<Variant> FMasterKey; // the master values the view was built for
    int FMasterState = 0;            // 0 all rows, 1 no rows, 2 keyed by FMasterKey
};

// A data packet read from a file and given to no dataset yet. The reading touches nothing that other
// threads use, so a program may read its packets side by side and hand each to its dataset later.
class TClientPacket {
public:
    TClientPacket();
    TClientPacket(TClientPacket&& Other) noexcept;
    TClientPacket& operator=(TClientPacket&& Other) noexcept;
    ~TClientPacket();
    // Raises as TClientDataSet::LoadFromFile does for the file.
    static TClientPacket ReadFile(const QString& FileName);

private:
    friend class TClientDataSet;
    std::unique_ptr<TClientDataSet::TStore> FStore;
};

// Makes the dataset, data source and field classes findable by name.
void RegisterDBClasses();

} // namespace vekora
