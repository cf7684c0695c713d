#pragma once
// The library's own XML: an item tree whose attributes stay one raw escaped text, a document that reads
// and writes it, a buffered tag reader and a writer, and the escaping routines. Items marked
// unloadable are written with ld="0" and may live on disk (in the source file after a partial load, or
// in a temporary file) until they are needed.
//
// Element content is written but never read back; there is no namespace, DOCTYPE or CDATA support.
// Tag names are written and read as UTF-8 (the system's code page here); attribute text is UTF-8, or
// Latin-1 in documents of the old format (a "1.0" header without standalone=).

#include "rtl/Object.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <functional>
#include <memory>
#include <vector>

namespace vekora {

// Broken XML; the message is always "Invalid file format".
class TvekInvalidXMLException : public Exception {
public:
    TvekInvalidXMLException() : Exception(QStringLiteral("Invalid file format")) {}
    QString ClassName() const override { return QStringLiteral("TvekInvalidXMLException"); }
};

// Elements nested deeper than this are refused as invalid, so hostile input cannot exhaust the stack.
inline constexpr int vekXMLMaxDepth = 512;

// LF, CR, '"', '&', '<' and '>' as decimal character references ("&#10;"...), the '&' of a "&quot;"
// in the text too, so that it reads back as it was. What no XML document may hold (control characters
// other than tab, LF and CR, U+FFFE, U+FFFF, half a surrogate pair) is left out; everything else passes
// unchanged.
QString vekStrToXML(const QString& Text);
// Appends ' Name="Value"' to Out, Value as it is (already escaped, or a number).
void vekAppendAttr(QString& Out, QLatin1String Name, QStringView Value);
// Appends ' Name="Value"' to Out, Value escaped as by vekStrToXML.
void vekAppendXMLAttr(QString& Out, QLatin1String Name, const QString& Value);
// Decodes numeric references (decimal, or hex after $, x, X, 0x, 0X; code points above U+FFFF become a
// surrogate pair, values that are no code point U+FFFD) and "&quot;", "&amp;", "&lt;", "&gt;". Other
// '&' stay, so does a "&#" without a closing ';'. Digits that are no integer raise EConvertError.
QString vekXMLToStr(const QString& Text);
// Integers, floats, dates (date part), Booleans ("1"/"0") and escaped strings; other types give "".
QString vekValueToXML(const Variant& Value);
// Upper case, one UTF-16 unit for one unit (attribute names are compared through it).
QString vekUppercase(const QString& Text);

class TvekXMLItem : public TObject {
    VEK_CLASS(TvekXMLItem, TObject)
public:
    TvekXMLItem() = default;
    // Clears the item, then leaves its parent's list.
    ~TvekXMLItem() override;

    // Frees every child; an unloadable item is then not loaded.
    void Clear();
    TvekXMLItem* Add();
    TvekXMLItem* Add(const QString& AName);
    // Appends Item as the last child, taking it out of its former parent.
    void AddItem(TvekXMLItem* Item);
    void InsertItem(int Index, TvekXMLItem* Item);
    // Index of the first child of that name (ignoring ASCII case), -1 when none.
    int Find(const QString& AName) const;
    // That child, or a new child of that name.
    TvekXMLItem* FindItem(const QString& AName);
    int IndexOf(const TvekXMLItem* Item) const;
    TvekXMLItem* Root();

    int Count() const { return FItems ? int(FItems->size()) : 0; }
    // Raises EListError for an index out of range.
    TvekXMLItem* Items(int Index) const;

    // Attributes, searched in Text by name ignoring case; values are escaped on writing, unescaped on
    // reading; an absent attribute reads "".
    QString Prop(const QString& AName) const;
    void SetProp(const QString& AName, const QString& Value);
    bool PropExists(const QString& AName) const;
    void DeleteProp(const QString& AName);

    void* Data() const { return FData; }
    void SetData(void* Value) { FData = Value; }
    bool Loaded() const { return FLoaded; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    // 40 bits: offsets up to 2^40 - 1.
    qint64 Offset() const { return qint64(FOffset); }
    void SetOffset(qint64 Value) { FOffset = quint64(Value) & ((quint64(1) << 40) - 1); }
    TvekXMLItem* Parent() const { return FParent; }
    const QString& Text() const { return FText; }
    void SetText(const QString& Value) { FText = Value; }
    bool Unloadable() const { return FUnloadable; }
    void SetUnloadable(bool Value) { FUnloadable = Value; }
    const QString& Value() const { return FValue ? *FValue : NoValue(); }
    void SetValue(const QString& AValue);

private:
    friend class TvekXMLDocument;
    friend class TvekXMLReader;
    friend class TvekXMLWriter;
    friend class TvekXMLPacked;
    // Start and end (index of the closing quote) of an attribute's "Name="..."" in FText; false when absent.
    bool LocateProp(const QString& AName, int& Start, int& ValueStart, int& End) const;

    static const QString& NoValue();

    // A prepared report holds an item for every object of every page: the members are packed so
    // that an item takes 112 bytes of memory, not 160.
    void* FData = nullptr;
    std::unique_ptr<std::vector<TvekXMLItem*>> FItems;
    TvekXMLItem* FParent = nullptr;
    QString FName;
    QString FText;
    std::unique_ptr<QString> FValue; // few items have one
    // Which stream holds the children of an unloaded item; none for an item that was never on disk,
    // gone for one whose copy in the temporary file was given back.
    enum : quint8 { StoreNone, StoreSource, StoreTemp, StoreGone };
    quint64 FOffset : 40 = 0;
    quint64 FStore : 2 = StoreNone;
    bool FLoaded : 1 = true;
    bool FModified : 1 = false;
    bool FUnloadable : 1 = false;
};

// Is handed the elements a reader passes over without making items of them.
class TvekXMLVisitor {
public:
    virtual ~TvekXMLVisitor() = default;
    // Depth 0 for the children of the element read; Name and Text as an item read would hold them.
    virtual void Element(int Depth, const QString& Name, const QString& Text) = 0;
};

class TvekXMLReader : public TObject {
    VEK_CLASS(TvekXMLReader, TObject)
public:
    explicit TvekXMLReader(TStream* Stream);
    // Leaves the stream at the reader's logical position, right after the last tag read.
    ~TvekXMLReader() override;

    // Raises TvekInvalidXMLException unless the first tag is an "?xml" header.
    void ReadHeader();
    // Reads the next element into Item (its name, text and, unless it closes itself, its children).
    // An end tag or the end of the stream leaves Item's name empty (or starting with '/').
    void ReadRootItem(TvekXMLItem* Item, bool ReadChildren = true);
    // Reads the next element as ReadRootItem does, with the same checks and errors, but makes no items:
    // each element below it goes to Visitor in document order. False at an end tag or the end of the
    // stream.
    bool ReadElements(TvekXMLVisitor& Visitor);

    qint64 Position() const { return FPosition; }
    void SetPosition(qint64 Value);
    qint64 Size() const { return FSize; }
    bool OldFormat() const { return FOldFormat; }
    void SetOldFormat(bool Value) { FOldFormat = Value; }

private:
    // One tag: false at the end of the stream outside a tag.
    bool ReadTag(QByteArray& Tag);
    // As ReadTag, the tag seen in the buffer or in FTag until the next read.
    bool ReadTagView(QByteArrayView& Tag);
    void ReadItem(TvekXMLItem* Item, bool ReadChildren, int Depth);
    enum class TTag { None, End, Empty, Open };
    // The next tag, split, for an element at Depth: None at the end of the stream (both emptied), End
    // for an end tag (Name starts with '/'), Empty for one that closes itself (the '/' taken off).
    TTag ReadElementTag(QString& Name, QString& Text, int Depth, bool TextRoom = false);
    // Takes the ld="0" marker out of Text; false when it has none.
    static bool TakeMarker(QString& Text);
    void VisitChildren(TvekXMLVisitor& Visitor, const QString& ParentName, int Depth);
    // TextRoom: Text is read into the room it has (items keep theirs exact).
    void SplitTag(QByteArrayView Tag, QString& Name, QString& Text, bool TextRoom = false);
    QString TagName(const char* Data, qsizetype Length);

    // The names read last, by their bytes.
    struct TName {
        QByteArray Bytes;
        QString Name;
    };
    TName FNames[16];
    int FNextName = 0;
    int FLastName = 0;
    QByteArray FTag;                                  // the tag ReadItem reads, its room kept from tag to tag
    std::unique_ptr<TvekXMLItem> FSpare;              // an empty item kept for the next element read
    std::vector<std::vector<TvekXMLItem*>> FChildren; // children being read, by depth
    QByteArray FBuffer;
    int FBufPos = 0;
    int FBufEnd = 0;
    qint64 FPosition = 0;
    qint64 FSize = 0;
    TStream* FStream;
    bool FOldFormat = false;
};

// The children of an item moved to the temporary file, in a form written and read without XML text
// handling: read back, they are what the XML of them would give. The record: the bytes 01 'V' 'K' '1',
// the element count (32 bits) and the length of what follows (64 bits), then each element in document
// order: its depth (16 bits, 0 for the item's children), its name (16 bits: the index of a name met
// before in the record, or FFFF for a new one, whose length in UTF-16 units (32 bits) and units
// follow), its text's length in UTF-16 units (32 bits: 30 for the length; the top bit marks an
// unloadable item, the next a text kept a byte a unit, every unit being below U+0100) and the text's
// units. Numbers are little-endian. Such a record is mostly stored deflated: the bytes 01 'V' 'K' 'Z',
// four zero bytes and the length of what follows (64 bits), then the record as vekPackBlock packs it;
// or 01 'V' 'K' 'D', four zero bytes, the length of what follows (64 bits) and the offset of a 'VKZ'
// record before it (64 bits, its key), then the record as vekPackBlockWith packs it with the key's
// unpacked bytes for dictionary. A record that starts none of these ways is XML.
class TvekXMLPacked {
public:
    // Reads an unloaded item's children back into Into.
    using TResolve = std::function<void(const TvekXMLItem* Item, TvekXMLItem* Into)>;
    static constexpr int HeaderSize = 16;
    // Item's children as a record; false (Out half written) when any of them would not read back from
    // XML as it is held (a name or text the XML of it would change): such an item is written as XML.
    static bool Pack(const TvekXMLItem* Item, const TResolve& Resolve, QByteArray& Out);
    // A packed record made its deflated form: alone when Key is empty, else with Key (the unpacked
    // record stored at KeyOffset as its deflated form alone) for dictionary.
    static void Deflate(QByteArray& Record, const QByteArray& Key = QByteArray(), qint64 KeyOffset = 0);
    // zlib's level for Deflate.
    static constexpr int SwapLevel = 1;
    // One record in this many is a key, deflated alone; those after it take it for dictionary.
    static constexpr int KeyEvery = 16;
    // Whether Source holds a record at Offset.
    static bool IsPacked(TStream* Source, qint64 Offset);
    // An unloaded item's children, from the temporary file (a record, or XML) or the source of a
    // partial load (XML, of the old format when SourceOldFormat), added to Into's children; an XML
    // copy gives Into its stored name and text too.
    static void ReadStored(const TvekXMLItem* Item, TStream* TempStream, TStream* SourceStream,
                           bool SourceOldFormat, TvekXMLItem* Into);
    // The record's elements, added to Into's children as items; damaged data raises
    // TvekInvalidXMLException (what was read before stays in Into).
    static void Read(TStream* Source, qint64 Offset, TvekXMLItem* Into);
    // The record's elements handed to Visitor, as TvekXMLReader::ReadElements hands them on.
    static void Visit(TStream* Source, qint64 Offset, TvekXMLVisitor& Visitor);

private:
    struct TNames;
    static bool PackChildren(const std::vector<TvekXMLItem*>* Children, int Depth, const TResolve& Resolve,
                             QByteArray& Out, TNames& Names, quint32& Count);
};

// Gives the bytes written for an item kept outside the tree, or false for an item of the tree.
using TvekXMLRawItems = std::function<bool(const TvekXMLItem* Item, QByteArray& Bytes)>;

class TvekXMLWriter : public TObject {
    VEK_CLASS(TvekXMLWriter, TObject)
public:
    explicit TvekXMLWriter(TStream* Stream) : FStream(Stream) {}

    void WriteHeader();
    // The item and its subtree, then the buffer is flushed.
    void WriteRootItem(TvekXMLItem* Item);

    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool Value) { FAutoIndent = Value; }
    // Items written elsewhere already: for an item it accepts, the function gives the bytes that stand
    // for the item and its children, which are written as they are (indentation included).
    void SetRawItems(const TvekXMLRawItems* Value) { FRawItems = Value; }
    // Writes what the buffer holds to the stream: a raw item's function may then write to the stream
    // itself, in the item's place.
    void Flush();
    // Where unloaded items are read back from while writing: the temporary file, and the source kept
    // by a partial load (old-format source documents are read back as such).
    TStream* TempStream() const { return FTempStream; }
    void SetTempStream(TStream* Value) { FTempStream = Value; }
    void SetSourceStream(TStream* Value, bool OldFormat) {
        FSourceStream = Value;
        FSourceOldFormat = OldFormat;
    }

private:
    void WriteItem(TvekXMLItem* Item, int Level);
    void WritePackedItem(TvekXMLItem* Item, int Level);

    bool FAutoIndent = false;
    const TvekXMLRawItems* FRawItems = nullptr;
    QByteArray FBuffer;
    TStream* FStream;
    TStream* FTempStream = nullptr;
    TStream* FSourceStream = nullptr;
    bool FSourceOldFormat = false;
};

class TvekXMLDocument : public TObject {
    VEK_CLASS(TvekXMLDocument, TObject)
public:
    TvekXMLDocument();
    ~TvekXMLDocument() override;

    // Clears the root and drops the temporary file and the kept stream.
    void Clear();
    // Reads from the stream's position. With AllowPartialLoading, items written with ld="0" stay on
    // disk and the document takes ownership of Stream (it frees it on Clear, the next load or
    // destruction); otherwise the caller keeps Stream.
    void LoadFromStream(TStream* Stream, bool AllowPartialLoading = false);
    // Loads with partial loading; the file stays open (others may not write it) until dropped.
    void LoadFromFile(const QString& FileName);
    void SaveToStream(TStream* Stream);
    // Writes a temporary file beside FileName and renames it over FileName; on failure the old file
    // stays whole and EWriteError (or EFOpenError) is raised with the document unchanged. Then
    // the document reloads itself from the new file.
    void SaveToFile(const QString& FileName);
    // Reads an unloaded item's children back (its Text stays as it is in memory).
    void LoadItem(TvekXMLItem* Item);
    // Reads the stored children of an unloaded item into Into (emptied first; it takes Item's name and
    // text), leaving Item on disk: a reader that only looks at them frees them again without writing
    // them back to the temporary file. False (Into untouched) when Item is loaded or has no stored copy.
    bool ReadStoredItem(const TvekXMLItem* Item, TvekXMLItem* Into);
    // As ReadStoredItem, but the stored children go to Visitor as they are read (the stored element's
    // own name and text are not handed on): no items are made. False when Item has no stored copy.
    bool VisitStoredItem(const TvekXMLItem* Item, TvekXMLVisitor& Visitor) const;
    // Moves a loaded, unloadable item's children to the temporary file.
    void UnloadItem(TvekXMLItem* Item);
    // An unloaded item's children in the temporary file will not be read again: their space there is
    // given back (a hole, the file keeping its size), at once or, for a record others were packed
    // with, once those are given back too. Reading the children afterwards raises EInvalidOp. Nothing
    // for an item held elsewhere.
    void GiveBackStoredItem(TvekXMLItem* Item);
    // From what size of the temporary file on records take keys: below it each deflated one is
    // deflated alone, which is faster, and the file of a short report is small anyway.
    void SetSwapKeyedFrom(qint64 Bytes) { FSwapKeyedFrom = Bytes; }
    // From what size of the temporary file on records are deflated: below it they are written as
    // packed, since deflating and inflating a short report's few swapped pages costs more time than
    // the bytes it saves are worth.
    void SetSwapDeflatedFrom(qint64 Bytes) { FSwapDeflatedFrom = Bytes; }

    bool AutoIndent() const { return FAutoIndent; }
    void SetAutoIndent(bool Value) { FAutoIndent = Value; }
    // As TvekXMLWriter::SetRawItems, for SaveToStream and SaveToFile.
    void SetRawItems(TvekXMLRawItems Value) { FRawItems = std::move(Value); }
    TvekXMLItem* Root() const { return FRoot.get(); }
    const QString& TempDir() const { return FTempDir; }
    void SetTempDir(const QString& Value) { FTempDir = Value; }
    bool OldVersion() const { return FOldVersion; }

private:
    void DropStreams();
    void CreateTempFile();
    // The stream that holds an unloaded item's children; nil when it is loaded or was never stored.
    TStream* StoreOf(const TvekXMLItem* Item) const;
    void ReadStored(const TvekXMLItem* Item, TvekXMLItem* Into) const;

    bool FAutoIndent = false;
    TvekXMLRawItems FRawItems;
    std::unique_ptr<TvekXMLItem> FRoot;
    QString FTempDir;
    QString FTempFileName;
    std::unique_ptr<TStream> FTempStream;   // the temporary file
    std::unique_ptr<TStream> FSourceStream; // kept by a partial load
    bool FTempFileCreated = false;
    QByteArray FSwapKey; // the last key record, unpacked, and where it is stored
    qint64 FSwapKeyOffset = -1;
    int FSwapSinceKey = 0; // records deflated with it
    // Past the undeflated records, 2 MiB of records deflated alone: keyed ones cost several times as
    // much time to make.
    qint64 FSwapKeyedFrom = qint64(6) << 20;
    qint64 FSwapDeflatedFrom = qint64(4) << 20;
    // The temporary file's records, by offset, for giving their space back.
    struct TSwapRecord {
        qint64 Offset;
        qint64 End;
        qint32 Key;   // index of the record it was packed with, or -1
        qint32 Users; // records packed with it and not given back
        bool Released = false;
        bool Punched = false;
    };
    std::vector<TSwapRecord> FSwapRecords;
    // Gives record Index's bytes back, with the blocks it shares with records given back before.
    void PunchRecord(size_t Index);
    bool FOldVersion = false;
};

} // namespace vekora
