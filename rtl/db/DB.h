#pragma once
// Datasets, fields, field definitions, data sources and data links.
//
// TDataSet is the navigation and event layer over a record store that a descendant supplies (the
// in-memory TClientDataSet of rtl/db/DBClient.h). Records are seen through a "view": the records the
// store shows in their current order (sorted by an index, limited by a master link); RecNo counts in
// that view from 1.
//
// Rules that callers rely on:
// - Fields are created from the field definitions when the dataset opens and are kept (same objects)
//   while the structure stays the same, so a TField* taken after one open stays valid across
//   Close/Open. They are replaced only when the structure changes (a packet of another shape), and
//   freed with the dataset.
// - Reading a field of a closed or empty dataset gives Null (IsNull is true), never a stale record.
// - Navigation, RecordCount and bookmarks on a closed dataset raise EDatabaseError "Cannot perform this
//   operation on a closed dataset"; Eof and Bof of a closed dataset are true.
// - Events are plain std::function members, so that an adapter can save one, install its own that
//   chains to the saved one, and put the saved one back. No event fires while a dataset is destroyed.
// - Data links hear of open, close, scroll and changes; between DisableControls and the matching
//   EnableControls they hear nothing, and EnableControls then sends one DataSetChanged.

#include "rtl/Component.h"
#include "rtl/Streams.h"
#include "rtl/Variant.h"
#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <functional>
#include <memory>
#include <vector>

namespace vekora {

class TStrings;
class TDataSet;
class TDataSource;
class TDataLink;
class TFields;
class TFieldDefs;

VEK_DECLARE_EXCEPTION(EDatabaseError, Exception)

VEK_ENUM(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
         ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
         ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint,
         ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch,
         ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo, ftOraTimeStamp, ftOraInterval,
         ftLongWord, ftShortint, ftByte)
using TBlobType = TFieldType;

VEK_ENUM(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate)
VEK_ENUM(TDataSetState, dsInactive, dsBrowse)
VEK_ENUM(TBlobStreamMode, bmRead, bmWrite, bmReadWrite)

// A record position that survives re-sorting; empty means none.
using TBookmark = QByteArray;
using TDataSetNotifyEvent = std::function<void(TDataSet* DataSet)>;

// The message of a field name that a dataset does not have: "Field 'X' not found".
QString FieldNotFoundText(const QString& FieldName);

// --- field definitions -------------------------------------------------------------------------------

class TFieldDef : public TPersistent {
    VEK_CLASS(TFieldDef, TPersistent)
public:
    TFieldDef() = default;
    TFieldDef(const QString& AName, TFieldType ADataType, int ASize = 0, bool ARequired = false)
        : FName(AName), FDataType(ADataType), FSize(ASize), FRequired(ARequired) {}

    const QString& Name() const { return FName; }
    void SetName(const QString& Value);
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType Value) { FDataType = Value; }
    // Characters of a string field; decimals of a BCD field; 0 for the others.
    int Size() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    // Total digits of a BCD field (0: not given).
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    // 1-based position in its list.
    int FieldNo() const { return FFieldNo; }

private:
    friend class TFieldDefs;
    // The list that holds the definition, whose name index a rename makes stale.
    TFieldDefs* FOwner = nullptr;
    QString FName;
    TFieldType FDataType = ftUnknown;
    int FSize = 0;
    int FPrecision = 0;
    bool FRequired = false;
    int FFieldNo = 0;
};

class TFieldDefs : public TPersistent {
    VEK_CLASS(TFieldDefs, TPersistent)
public:
    explicit TFieldDefs(TDataSet* ADataSet = nullptr) : FDataSet(ADataSet) {}

    int Count() const { return int(FItems.size()); }
    // Raises EListError for an index out of range.
    TFieldDef* Items(int Index) const;
    TFieldDef* operator[](int Index) const { return Items(Index); }
    // Raises EDatabaseError when a definition of that name (ignoring case) exists already.
    TFieldDef* Add(const QString& Name, TFieldType DataType, int Size = 0, bool Required = false);
    void Clear();
    // -1 when there is none; names compare ignoring case.
    int IndexOf(const QString& Name) const;
    // Raises EDatabaseError "Field 'X' not found".
    TFieldDef* Find(const QString& Name) const;
    // Whether the list reflects the dataset's structure; Update asks the dataset when it does not.
    bool Updated() const { return FUpdated; }
    void SetUpdated(bool Value) { FUpdated = Value; }
    void Update();
    void Assign(TPersistent* Source) override;

private:
    friend class TFieldDef;
    TDataSet* FDataSet;
    std::vector<std::unique_ptr<TFieldDef>> FItems;
    // Case-folded name -> index, so that a packet of many fields loads in linear time; rebuilt when a
    // definition is renamed.
    QHash<QString, int> FIndex;
    bool FIndexStale = false;
    bool FUpdated = false;
};

// --- fields ------------------------------------------------------------------------------------------

class TField : public TComponent {
    VEK_CLASS(TField, TComponent)
public:
    explicit TField(TComponent* AOwner);
    ~TField() override;

    TDataSet* DataSet() const { return FDataSet; }
    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& Value) { FFieldName = Value; }
    TFieldType DataType() const { return FDataType; }
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind Value) { FFieldKind = Value; }
    // 1-based number of the field's definition; 0 for fields without one.
    int FieldNo() const { return FFieldNo; }
    // Position in the dataset's Fields.
    int Index() const;
    int Size() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    // The field name unless set.
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& Value) { FDisplayLabel = Value; }
    // Characters a column of this field needs: set explicitly, or by type (strings: their Size).
    int DisplayWidth() const { return FDisplayWidth >= 0 ? FDisplayWidth : DefaultDisplayWidth(); }
    void SetDisplayWidth(int Value) { FDisplayWidth = Value; }

    bool IsBlob() const { return IsBlobType(); }
    // Null on a closed or empty dataset.
    bool IsNull() const;
    // The value of the current record (Null when null); blobs give their text.
    Variant Value() const { return GetAsVariant(); }
    Variant AsVariant() const { return GetAsVariant(); }
    // A null field gives '', 0, False or 0.0. A text that is no number raises EConvertError; a value
    // that has no such form raises EDatabaseError "Cannot access field 'X' as type Y".
    QString AsString() const { return GetAsString(); }
    QString AsWideString() const { return GetAsString(); }
    int AsInteger() const { return GetAsInteger(); }
    qint64 AsLargeInt() const { return GetAsLargeInt(); }
    double AsFloat() const { return GetAsFloat(); }
    // The value rounded to four decimals (the currency type's scale).
    double AsCurrency() const { return GetAsCurrency(); }
    bool AsBoolean() const { return GetAsBoolean(); }
    double AsDateTime() const { return GetAsDateTime(); }
    // The text shown for the value: empty for null; by DisplayFormat where a field type has one.
    QString DisplayText() const { return IsNull() ? QString() : GetDisplayText(); }
    QString Text() const { return DisplayText(); }

protected:
    friend class TDataSet;
    virtual bool IsBlobType() const { return false; }
    virtual int DefaultDisplayWidth() const { return 10; }
    virtual Variant GetAsVariant() const;
    virtual QString GetAsString() const;
    virtual int GetAsInteger() const;
    virtual qint64 GetAsLargeInt() const;
    virtual double GetAsFloat() const;
    virtual double GetAsCurrency() const;
    virtual bool GetAsBoolean() const;
    virtual double GetAsDateTime() const;
    // Called only for a non-null value.
    virtual QString GetDisplayText() const { return GetAsString(); }
    // The stored value of the current record, Null when none.
    Variant StoredValue() const;
    // The bytes of a blob field in the current record, empty when none.
    QByteArray StoredBytes() const;
    [[noreturn]] void AccessError(const QString& TypeName) const;
    void SetDataType(TFieldType Value) { FDataType = Value; }

private:
    TDataSet* FDataSet = nullptr;
    QString FFieldName;
    QString FDisplayLabel;
    TFieldType FDataType = ftUnknown;
    TFieldKind FFieldKind = fkData;
    int FFieldNo = 0;
    int FSize = 0;
    int FDisplayWidth = -1;
    bool FRequired = false;
    bool FVisible = true;
};

class TStringField : public TField {
    VEK_CLASS(TStringField, TField)
public:
    explicit TStringField(TComponent* AOwner);

protected:
    int DefaultDisplayWidth() const override { return Size(); }
    bool GetAsBoolean() const override;
    QString GetAsString() const override;
};

class TWideStringField : public TStringField {
    VEK_CLASS(TWideStringField, TStringField)
public:
    explicit TWideStringField(TComponent* AOwner);
};

// Numbers, with an optional FormatFloat pattern for the display text.
class TNumericField : public TField {
    VEK_CLASS(TNumericField, TField)
public:
    explicit TNumericField(TComponent* AOwner) : TField(AOwner) {}
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& Value) { FDisplayFormat = Value; }

protected:
    QString GetDisplayText() const override;
    // The integer text; float and decimal fields have their own.
    QString GetAsString() const override;
    double GetAsDateTime() const override;

private:
    QString FDisplayFormat;
};

class TIntegerField : public TNumericField {
    VEK_CLASS(TIntegerField, TNumericField)
public:
    explicit TIntegerField(TComponent* AOwner);

protected:
    int DefaultDisplayWidth() const override { return 11; }
};

class TSmallintField : public TIntegerField {
    VEK_CLASS(TSmallintField, TIntegerField)
public:
    explicit TSmallintField(TComponent* AOwner);

protected:
    int DefaultDisplayWidth() const override { return 6; }
};

class TAutoIncField : public TIntegerField {
    VEK_CLASS(TAutoIncField, TIntegerField)
public:
    explicit TAutoIncField(TComponent* AOwner);
};

class TLargeintField : public TNumericField {
    VEK_CLASS(TLargeintField, TNumericField)
public:
    explicit TLargeintField(TComponent* AOwner);

protected:
    int DefaultDisplayWidth() const override { return 15; }
};

class TFloatField : public TNumericField {
    VEK_CLASS(TFloatField, TNumericField)
public:
    explicit TFloatField(TComponent* AOwner);
    // Shown as money (the currency settings) when no DisplayFormat is set.
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool Value) { FCurrency = Value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }

protected:
    QString GetAsString() const override;
    QString GetDisplayText() const override;

private:
    bool FCurrency = false;
    int FPrecision = 15;
};

// Money: stored as a float, read as a currency value (four decimals).
class TCurrencyField : public TFloatField {
    VEK_CLASS(TCurrencyField, TFloatField)
public:
    explicit TCurrencyField(TComponent* AOwner);

protected:
    Variant GetAsVariant() const override;
};

// Fixed-point decimal with up to four decimals, exact (held as a currency value).
class TBCDField : public TNumericField {
    VEK_CLASS(TBCDField, TNumericField)
public:
    explicit TBCDField(TComponent* AOwner);
    bool Currency() const { return FCurrency; }
    void SetCurrency(bool Value) { FCurrency = Value; }
    int Precision() const { return FPrecision; }
    void SetPrecision(int Value) { FPrecision = Value; }

protected:
    int DefaultDisplayWidth() const override { return FPrecision > 0 ? FPrecision + 2 : 20; }
    QString GetAsString() const override;
    QString GetDisplayText() const override;

private:
    bool FCurrency = false;
    int FPrecision = 0;
};

// Decimal of any precision, held as a float.
class TFMTBCDField : public TFloatField {
    VEK_CLASS(TFMTBCDField, TFloatField)
public:
    explicit TFMTBCDField(TComponent* AOwner);
};

class TBooleanField : public TField {
    VEK_CLASS(TBooleanField, TField)
public:
    explicit TBooleanField(TComponent* AOwner);
    // "True text;False text" for the display text; "True;False" by default.
    const QString& DisplayValues() const { return FDisplayValues; }
    void SetDisplayValues(const QString& Value) { FDisplayValues = Value; }

protected:
    int DefaultDisplayWidth() const override { return 5; }
    QString GetAsString() const override;
    QString GetDisplayText() const override;
    double GetAsDateTime() const override;

private:
    QString FDisplayValues = QStringLiteral("True;False");
};

// Date and time (days since 1899-12-30, the fraction the time of day), with an optional
// FormatDateTime pattern for the display text.
class TDateTimeField : public TField {
    VEK_CLASS(TDateTimeField, TField)
public:
    explicit TDateTimeField(TComponent* AOwner);
    const QString& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString& Value) { FDisplayFormat = Value; }

protected:
    int DefaultDisplayWidth() const override { return 18; }
    QString GetAsString() const override;
    QString GetDisplayText() const override { return GetAsString(); }
    bool GetAsBoolean() const override;
    // The text without a DisplayFormat.
    virtual QString DefaultText(double Value) const;

private:
    QString FDisplayFormat;
};

class TDateField : public TDateTimeField {
    VEK_CLASS(TDateField, TDateTimeField)
public:
    explicit TDateField(TComponent* AOwner);

protected:
    int DefaultDisplayWidth() const override { return 10; }
    QString DefaultText(double Value) const override;
};

class TTimeField : public TDateTimeField {
    VEK_CLASS(TTimeField, TDateTimeField)
public:
    explicit TTimeField(TComponent* AOwner);

protected:
    int DefaultDisplayWidth() const override { return 10; }
    QString DefaultText(double Value) const override;
};

class TSQLTimeStampField : public TDateTimeField {
    VEK_CLASS(TSQLTimeStampField, TDateTimeField)
public:
    explicit TSQLTimeStampField(TComponent* AOwner);
};

// Binary content. Memo fields hold UTF-8 text, wide memo fields UTF-16 (little-endian) text; the other
// blob fields raw bytes. An empty blob is null. As a value a blob gives a string: memos their text,
// binary blobs one character per byte (Latin-1), so nothing is lost.
class TBlobField : public TField {
    VEK_CLASS(TBlobField, TField)
public:
    explicit TBlobField(TComponent* AOwner);
    TBlobType BlobType() const { return DataType(); }
    // The bytes of the current record.
    QByteArray Bytes() const;
    int BlobSize() const { return int(Bytes().size()); }
    // Writes the bytes at the stream's position.
    void SaveToStream(TStream* Stream) const;
    void SaveToFile(const QString& FileName) const;

protected:
    bool IsBlobType() const override { return true; }
    Variant GetAsVariant() const override;
    QString GetAsString() const override;
    QString GetDisplayText() const override;
    int GetAsInteger() const override { AccessError(QStringLiteral("Integer")); }
    qint64 GetAsLargeInt() const override { AccessError(QStringLiteral("Largeint")); }
    double GetAsFloat() const override { AccessError(QStringLiteral("Float")); }
    double GetAsCurrency() const override { AccessError(QStringLiteral("Currency")); }
    bool GetAsBoolean() const override { AccessError(QStringLiteral("Boolean")); }
    double GetAsDateTime() const override { AccessError(QStringLiteral("DateTime")); }
    // The word in the display text: "(Blob)" for an empty blob, "(BLOB)" otherwise.
    virtual QString BlobLabel() const { return QStringLiteral("Blob"); }
};

class TMemoField : public TBlobField {
    VEK_CLASS(TMemoField, TBlobField)
public:
    explicit TMemoField(TComponent* AOwner);

protected:
    QString BlobLabel() const override { return QStringLiteral("Memo"); }
};

class TWideMemoField : public TBlobField {
    VEK_CLASS(TWideMemoField, TBlobField)
public:
    explicit TWideMemoField(TComponent* AOwner);

protected:
    QString BlobLabel() const override { return QStringLiteral("WideMemo"); }
};

class TGraphicField : public TBlobField {
    VEK_CLASS(TGraphicField, TBlobField)
public:
    explicit TGraphicField(TComponent* AOwner);

protected:
    QString BlobLabel() const override { return QStringLiteral("Graphic"); }
};

// The field class that stands for a data type; nil for types no field class holds.
TClass DefaultFieldClass(TFieldType DataType);
// The text of a memo, wide memo or other blob's bytes as AsString gives it.
QString BlobBytesToText(TFieldType DataType, const QByteArray& Bytes);
// The bytes a memo, wide memo or other blob holds for a text (the reverse of BlobBytesToText).
QByteArray BlobTextToBytes(TFieldType DataType, const QString& Text);

// The fields of a dataset, in order; owns them.
class TFields : public TObject {
    VEK_CLASS(TFields, TObject)
public:
    explicit TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}
    ~TFields() override;

    TDataSet* DataSet() const { return FDataSet; }
    int Count() const { return int(FItems.size()); }
    // Raises EListError for an index out of range.
    TField* Fields(int Index) const;
    TField* operator[](int Index) const { return Fields(Index); }
    int IndexOf(const TField* Field) const;
    // Ignoring case; nil when absent.
    TField* FindField(const QString& FieldName) const;
    // Raises EDatabaseError "Field 'X' not found".
    TField* FieldByName(const QString& FieldName) const;
    void Add(TField* Field);
    void Clear();

private:
    TDataSet* FDataSet;
    std::vector<TField*> FItems;
    QSet<const TField*> FMembers;
};

// A read-only view of a blob's bytes, positioned at 0.
class TBlobStream : public TMemoryStream {
    VEK_CLASS(TBlobStream, TMemoryStream)
public:
    // Raises EDatabaseError for a write mode: the datasets here are read-only.
    TBlobStream(TBlobField* Field, TBlobStreamMode Mode);
    qint64 Write(const void* Buffer, qint64 Count) override;
};

// --- datasets ----------------------------------------------------------------------------------------

class TDataSet : public TComponent {
    VEK_CLASS(TDataSet, TComponent)
public:
    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;
    static void DeclareProperties(TPropertyBuilder& P);

    // Opening runs BeforeOpen, reads the store, positions on the first record, then AfterOpen and (for
    // a non-empty dataset) AfterScroll. A failure leaves the dataset closed. Opening an open dataset
    // does nothing.
    void Open();
    // BeforeClose (an exception there keeps the dataset open), then AfterClose.
    void Close();
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    TDataSetState State() const { return FActive ? dsBrowse : dsInactive; }

    void First();
    void Next();
    void Prior();
    // Moves to the last record; Eof is then true.
    void Last();
    // Moves up to Distance records (negative: back); returns how many it moved.
    int MoveBy(int Distance);
    bool Eof() const { return !FActive || FEof; }
    bool Bof() const { return !FActive || FBof; }
    bool IsEmpty() const { return !FActive || ViewCount() == 0; }
    int RecordCount() const;
    // 1-based position in the view; 0 when closed or empty.
    int RecNo() const { return FActive && FCurrent >= 0 ? FCurrent + 1 : 0; }
    // Raises EDatabaseError "Record not found" outside 1..RecordCount.
    void SetRecNo(int Value);

    TFields* Fields() const { return FFields.get(); }
    int FieldCount() const { return FFields->Count(); }
    TFields* AggFields() const { return FAggFields.get(); }
    TFieldDefs* FieldDefs() const { return FFieldDefs.get(); }
    TField* FindField(const QString& FieldName) const { return FFields->FindField(FieldName); }
    TField* FieldByName(const QString& FieldName) const { return FFields->FieldByName(FieldName); }
    // The field names (from the definitions while no fields exist yet).
    void GetFieldNames(TStrings* List);

    TBookmark GetBookmark() const;
    // Raises EDatabaseError "Record not found" when the record is not in the view.
    void GotoBookmark(const TBookmark& Bookmark);
    void FreeBookmark(TBookmark& Bookmark) const { Bookmark.clear(); }
    bool BookmarkValid(const TBookmark& Bookmark) const;
    // 0 when both name the same record; otherwise -1 or 1 by position (none orders first).
    int CompareBookmarks(const TBookmark& Bookmark1, const TBookmark& Bookmark2) const;
    TBookmark Bookmark() const { return GetBookmark(); }
    void SetBookmark(const TBookmark& Value) { GotoBookmark(Value); }

    void DisableControls() { ++FDisableCount; }
    void EnableControls();
    bool ControlsDisabled() const { return FDisableCount > 0; }

    // A stream over the field's bytes (the caller owns it). Raises EDatabaseError for a field that is
    // no blob or belongs to another dataset.
    std::unique_ptr<TStream> CreateBlobStream(TField* Field, TBlobStreamMode Mode);

    TDataSetNotifyEvent BeforeOpen;
    TDataSetNotifyEvent AfterOpen;
    TDataSetNotifyEvent BeforeClose;
    TDataSetNotifyEvent AfterClose;
    TDataSetNotifyEvent BeforeScroll;
    TDataSetNotifyEvent AfterScroll;

protected:
    friend class TField;
    friend class TFieldDefs;
    friend class TDataSource;

    // The store: make FieldDefs current and the records ready (may raise; the dataset stays closed).
    virtual void InternalOpen() = 0;
    virtual void InternalClose() {}
    // Fills FieldDefs while the dataset is closed (FieldDefs.Update); nothing by default.
    virtual void InternalInitFieldDefs() {}
    // Records in the view.
    virtual int ViewCount() const = 0;
    // The value of a field (by its definition's 0-based index) in the record at a view position.
    virtual Variant GetRecordValue(int Pos, int DefIndex) const = 0;
    virtual QByteArray GetRecordBlob(int Pos, int DefIndex) const = 0;
    virtual TBookmark BookmarkAt(int Pos) const = 0;
    // The view position of a bookmark's record, -1 when it is not in the view.
    virtual int PositionOf(const TBookmark& Bookmark) const = 0;

    // For descendants whose view changed under the cursor (re-sorted, new master record): moves to Pos
    // (clamped; -1 for the first record) and tells the links and AfterScroll.
    void Resync(int Pos);
    int CurrentPos() const { return FCurrent; }
    // Closes without events (destructors of descendants call it while their store still exists).
    void CloseQuietly() noexcept;
    void CheckActive() const;
    void DataEvent(int Event);

private:
    void CreateFields();
    void MoveTo(int Pos, bool Scroll);
    void AddDataSource(TDataSource* Source);
    void RemoveDataSource(TDataSource* Source);

    std::unique_ptr<TFieldDefs> FFieldDefs;
    std::unique_ptr<TFields> FFields;
    std::unique_ptr<TFields> FAggFields;
    std::vector<TDataSource*> FDataSources;
    int FCurrent = -1;
    int FDisableCount = 0;
    bool FActive = false;
    bool FEof = true;
    bool FBof = true;
    bool FPendingEvent = false;
};

// --- data sources and links --------------------------------------------------------------------------

// Events a dataset sends to the links of its data sources.
enum TDataEvent { deActiveChanged, deDataSetChanged, deDataSetScroll };

class TDataSource : public TComponent {
    VEK_CLASS(TDataSource, TComponent)
public:
    explicit TDataSource(TComponent* AOwner);
    ~TDataSource() override;
    static void DeclareProperties(TPropertyBuilder& P);

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    TDataSetState State() const { return FDataSet != nullptr && FEnabled ? FDataSet->State() : dsInactive; }

private:
    friend class TDataSet;
    friend class TDataLink;
    void Notify(int Event);
    TDataSet* FDataSet = nullptr;
    bool FEnabled = true;
    std::vector<TDataLink*> FLinks;
};

// Something that follows a data source's dataset (a detail dataset, a control).
class TDataLink : public TObject {
    VEK_CLASS(TDataLink, TObject)
public:
    TDataLink() = default;
    ~TDataLink() override;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    TDataSet* DataSet() const { return FDataSource != nullptr ? FDataSource->DataSet() : nullptr; }
    bool Active() const { return FDataSource != nullptr && FDataSource->State() != dsInactive; }

protected:
    friend class TDataSource;
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled() {}

private:
    TDataSource* FDataSource = nullptr;
};

} // namespace vekora
