#pragma once
// The script engine's own small XML layer: an item tree, a document, and a buffered reader and writer.
// It carries the language grammars and the intermediate code of the compiler, and is independent of the
// report library's XML model. No element content is kept (text between tags is skipped), one text
// encoding (UTF-8), and attributes are stored as one raw, escaped text per item.
//
// Errors: a malformed stream raises Exception("Invalid file format"); a numeric character reference that
// is not a number raises EConvertError when the attribute is read; list indexes out of range raise
// EListError; stream and file errors propagate as the streams raise them.

#include "rtl/Object.h"
#include "rtl/SysUtils.h"
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

namespace vekora {

class TStream;

// Escapes line feed, carriage return, '"', '&', '<' and '>' as decimal character references ("&#60;").
// Every '&' is escaped, so XMLToStr(StrToXML(s)) == s for every s.
QString StrToXML(const QString& Text);
// Decodes numeric character references ("&#60;", "&#x3C;", "&#$3C;") and "&quot;"; nothing else.
// A code above U+FFFF becomes a surrogate pair; a code outside 0..U+10FFFF or digits that are not a
// number raise EConvertError. A "&#" without a closing ';' stays as it is.
QString XMLToStr(const QString& Text);

// One element: a name, its attribute text in escaped form (for example `text="begin" pos="1:5"`) and
// owned children. An item deletes its children, and leaves its parent's list when deleted. Items are
// objects so that scripts can hold them as handles: a handle dies with its item.
class TtlXMLItem : public TObject {
    VEK_CLASS(TtlXMLItem, TObject)
public:
    TtlXMLItem() = default;
    ~TtlXMLItem() override;

    // Deletes all children.
    void Clear();
    // Appends a new empty child and returns it.
    TtlXMLItem* Add();
    // Moves Item (with its subtree) to the end of this item's children. Raises EListError when Item is
    // this item, one of its ancestors, or the root of a document.
    void AddItem(TtlXMLItem* Item);
    // As AddItem, then moves the item to Index (0..Count-1).
    void InsertItem(int Index, TtlXMLItem* Item);
    // Index of the first child whose name equals Name ignoring case; -1 when none.
    int Find(const QString& Name) const;
    // That child, or a new child of that name appended.
    TtlXMLItem* FindItem(const QString& Name);
    int IndexOf(const TtlXMLItem* Item) const;
    // The topmost item through Parent.
    TtlXMLItem* Root();
    // Makes this item a deep copy of Source (name, attribute text, data, children); nullptr clears it.
    void Assign(const TtlXMLItem* Source);

    // Attributes by name, compared ignoring case. Reading decodes with XMLToStr and gives an empty text
    // for a missing attribute; writing replaces an existing attribute in place or appends one.
    bool PropExists(const QString& Name) const;
    QString Prop(const QString& Name) const;
    void SetProp(const QString& Name, const QString& Value);

    int Count() const { return FItems.size(); }
    // Raises EListError when Index is out of range.
    TtlXMLItem* Items(int Index) const;
    void* Data() const { return FData; }
    void SetData(void* Value) { FData = Value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& Value) { FName = Value; }
    TtlXMLItem* Parent() const { return FParent; }
    // Leaves the old parent's list and records the new parent without entering its list (AddItem does
    // both); the caller then owns the item until it is added somewhere. Raises EListError for the root
    // of a document, which belongs to its document.
    void SetParent(TtlXMLItem* Value);
    // Whether the item is the root of a TtlXMLDocument (and so must be neither moved nor freed alone).
    bool IsDocumentRoot() const { return FDocumentRoot; }
    const QString& Text() const { return FText; }
    void SetText(const QString& Value) { FText = Value; }

private:
    void* FData = nullptr;
    QList<TtlXMLItem*> FItems;
    QString FName;
    TtlXMLItem* FParent = nullptr;
    QString FText;
    bool FDocumentRoot = false;
    friend class TtlXMLDocument;
};

// Reads the text format: the header tag, then one root item with its subtree. Bytes are taken through a
// 4096-byte buffer; Position is the logical position after the last byte consumed.
class TtlXMLReader {
public:
    // Elements nested deeper than this are refused (a crafted file must not exhaust the stack).
    static constexpr int MaxDepth = 1000;

    explicit TtlXMLReader(TStream* Stream);
    // Leaves the stream just after the last byte consumed.
    ~TtlXMLReader();
    TtlXMLReader(const TtlXMLReader&) = delete;
    TtlXMLReader& operator=(const TtlXMLReader&) = delete;

    // Reads the first tag, which must be an "<?xml ...?>" declaration.
    void ReadHeader();
    // Reads one element into Item (replacing its name and attributes) and its children.
    void ReadRootItem(TtlXMLItem* Item);

    qint64 Position() const { return FPosition; }
    void SetPosition(qint64 Value);
    qint64 Size() const { return FSize; }

private:
    struct TtlXMLTag {
        bool Found = false; // false at the end of the stream
        QString Name;
        QString Text;
        bool Closed = false; // "<a/>": no children
        // "</>": the end of an element without a name, or, as older writers wrote it, an item without a
        // name, attributes or children.
        bool Unnamed() const { return Name.size() == 1 && Text.isEmpty() && Name[0] == u'/'; }
    };
    bool ReadByte(char& Byte);
    TtlXMLTag ReadTag();
    void ReadChildren(TtlXMLItem* Item, int Depth);
    [[noreturn]] static void RaiseFormatError();

    TStream* FStream;
    QByteArray FBuffer;
    int FBufPos = 0;
    int FBufEnd = 0;
    qint64 FPosition = 0;
    qint64 FSize = 0;
};

// Writes the text format; with AutoIndent every line is indented by two blanks per level and ends with
// CR LF, without it nothing but tags is written.
class TtlXMLWriter {
public:
    explicit TtlXMLWriter(TStream* Stream);
    ~TtlXMLWriter();
    TtlXMLWriter(const TtlXMLWriter&) = delete;
    TtlXMLWriter& operator=(const TtlXMLWriter&) = delete;

    void WriteHeader();
    // Writes Item and its subtree and flushes the buffer.
    void WriteRootItem(const TtlXMLItem* Item);

    bool AutoIndent = false;

private:
    void WriteItem(const TtlXMLItem* Item, int Level);
    void WriteLn(const QByteArray& Line, int Level);
    void Flush();

    TStream* FStream;
    QByteArray FBuffer;
};

class TtlXMLDocument : public TObject {
    VEK_CLASS(TtlXMLDocument, TObject)
public:
    TtlXMLDocument();
    ~TtlXMLDocument() override;

    // The root item; it lives as long as the document and is refilled in place by loading.
    TtlXMLItem* Root() const { return FRoot; }
    void Clear();

    // Reads from the stream's current position; the stream is left after the last tag read.
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream) const;
    // Opens the file for reading with writing by others denied.
    void LoadFromFile(const QString& FileName);
    // Writes to a temporary file renamed over FileName, so a failed save keeps the old file.
    void SaveToFile(const QString& FileName) const;
    // The same through memory: UTF-8 bytes, or a text that is encoded as UTF-8 first.
    void LoadFromBytes(const QByteArray& Bytes);
    void LoadFromString(const QString& Text);
    QByteArray SaveToBytes() const;

    bool AutoIndent = false;

private:
    TtlXMLItem* FRoot;
};

} // namespace vekora
