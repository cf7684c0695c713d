/*
 * Holds a tree of named items, reads it from a stream and writes it back. An item keeps its
 * attributes as one string of escaped text, which the property methods search and edit in place,
 * so the writer can put it out unchanged. The reader turns bytes into tags and tags into items by
 * recursion; the writer walks the same tree and collects its output in a buffer. A document owns
 * the root item, and its loading and saving forms for files, bytes and strings all pass through
 * the two stream methods. The header must be read or written before the root.
 */
#include "script/runtime/tl_xml.h"

#include "rtl/Streams.h"

namespace vekora {

namespace {
namespace tl_xml_impl {

// Serves as the size of the reader's buffer and as the amount of pending output above which the
// writer flushes.
constexpr int BlockSize = 4096;

// The integer conversion used for numeric references: leading blanks, an optional sign, then decimal
// digits or hexadecimal digits after "$", "x", "X", "0x" or "0X".
bool ParseReferenceCode(const QString& Digits, qint64& Value) {
    // Value is set on success alone. The sign comes before the base prefix, so "-$10" is -16,
    // while "x41" and "0x41" are both 65.
    int I = 0;
    const int N = Digits.size();
    while (I < N && Digits[I] == u' ') ++I;
    bool Negative = false;
    if (I < N && (Digits[I] == u'-' || Digits[I] == u'+')) {
        Negative = Digits[I] == u'-';
        ++I;
    }
    int Base = 10;
    if (I < N && (Digits[I] == u'$' || Digits[I] == u'x' || Digits[I] == u'X')) {
        Base = 16;
        ++I;
    } else if (I + 1 < N && Digits[I] == u'0' && (Digits[I + 1] == u'x' || Digits[I + 1] == u'X')) {
        Base = 16;
        I += 2;
    }
    // Refuses an empty text and a sign or prefix with no digits after it. A lone "0" passes, as it
    // is not taken for the start of "0x".
    if (I >= N) return false;
    qint64 Result = 0;
    for (; I < N; ++I) {
        const char16_t C = Digits[I].unicode();
        int D;
        if (C >= u'0' && C <= u'9')
            D = C - u'0';
        else if (Base == 16 && C >= u'a' && C <= u'f')
            D = C - u'a' + 10;
        else if (Base == 16 && C >= u'A' && C <= u'F')
            D = C - u'A' + 10;
        else
            return false;
        // Tests before multiplying, so the sum cannot overflow. With 922337203685477580 read so
        // far, a last digit 7 gives a limit of the same number and is accepted; an 8 lowers the
        // limit by one and is refused.
        if (Result > (Q_INT64_C(0x7FFFFFFFFFFFFFFF) - D) / Base) return false;
        Result = Result * Base + D;
    }
    Value = Negative ? -Result : Result;
    return true;
}

} // namespace tl_xml_impl
} // namespace

// Every "&" is escaped, that of a "&quot;" in the text too, so the text reads back as it was.
QString StrToXML(const QString& Text) {
    QString Result;
    Result.reserve(Text.size() + 16);
    for (QChar C : Text) {
        // The quote must be escaped because Prop ends a value at the next one, and the angle
        // brackets because ReadTag ends a tag at ">" and raises on "<". A quote, for example, is
        // written as &#34; in decimal.
        switch (C.unicode()) {
        case 10:
        case 13:
        case 34:
        case 38:
        case 60:
        case 62: Result += QStringLiteral("&#%1;").arg(C.unicode()); break;
        default: Result += C;
        }
    }
    return Result;
}

// Decodes numeric references and "&quot;" in one pass; other named entities stay as they are
// written. Decoded characters are not looked at again, so "&#38;quot;" gives the text "&quot;" and
// not a quote.
QString XMLToStr(const QString& Text) {
    static const QString Quot = QStringLiteral("&quot;");
    QString Result;
    Result.reserve(Text.size());
    const int N = Text.size();
    int I = 0;
    while (I < N) {
        const QChar C = Text[I];
        // The length test leaves room for at least one digit and the semicolon, as in "&#9;". With
        // no semicolon further on, the "&" is copied as plain text; with one, whatever lies
        // between must be a number or the call raises.
        if (C == u'&' && I + 3 < N && Text[I + 1] == u'#') {
            const int Semicolon = Text.indexOf(u';', I + 3);
            if (Semicolon >= 0) {
                const QString Digits = Text.mid(I + 2, Semicolon - I - 2);
                qint64 Code = 0;
                if (!tl_xml_impl::ParseReferenceCode(Digits, Code))
                    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Digits));
                // A reference names a whole character: above U+FFFF its surrogate pair, and a code
                // that is no character raises rather than read as some other one.
                if (Code < 0 || Code > 0x10FFFF)
                    throw EConvertError(QStringLiteral("Invalid character reference '&#%1;'").arg(Digits));
                // A QChar holds 16 bits, so a larger code takes two: 128512 (hexadecimal 1F600)
                // becomes D83D followed by DE00.
                if (Code > 0xFFFF) {
                    const char32_t Wide = char32_t(Code);
                    Result += QChar(QChar::highSurrogate(Wide));
                    Result += QChar(QChar::lowSurrogate(Wide));
                } else {
                    Result += QChar(char16_t(Code));
                }
                I = Semicolon + 1;
                continue;
            }
        } else if (C == u'&' && QStringView(Text).mid(I).startsWith(Quot)) {
            Result += u'"';
            I += Quot.size();
            continue;
        }
        Result += C;
        ++I;
    }
    return Result;
}

// ---------------------------------------------------------------------------------------------------
// TtlXMLItem

TtlXMLItem::~TtlXMLItem() {
    // The children go first, then the item takes itself off its parent's list, so an item may be
    // deleted directly without leaving a dangling pointer there.
    Clear();
    if (FParent) FParent->FItems.removeOne(this);
}

// Deletes the children and leaves the item's own name, text and data alone.
void TtlXMLItem::Clear() {
    // The list is emptied before any child is deleted and each child's parent is reset, so the
    // child's destructor does not try to remove itself from a list that is being walked.
    const QList<TtlXMLItem*> Children = std::move(FItems);
    FItems = {};
    for (TtlXMLItem* Child : Children) {
        Child->FParent = nullptr;
        delete Child;
    }
}

// The new item belongs to this one and is deleted with it; the pointer returned is for filling it
// in.
TtlXMLItem* TtlXMLItem::Add() {
    auto* Item = new TtlXMLItem;
    Item->FParent = this;
    FItems.append(Item);
    return Item;
}

// Takes over the item, moving it out of its present parent if it has one. The walk up the parents
// refuses a move that would make a loop, in which Root would never end and destruction would go
// round.
void TtlXMLItem::AddItem(TtlXMLItem* Item) {
    if (!Item) throw EListError(QStringLiteral("Cannot add a nil XML item"));
    if (Item->FDocumentRoot) throw EListError(QStringLiteral("Cannot move the root item of an XML document"));
    for (const TtlXMLItem* P = this; P; P = P->FParent)
        if (P == Item)
            throw EListError(QStringLiteral("Cannot add an XML item to itself or to its children"));
    // Appending comes before removal, and removeOne takes the first match. Adding A again to the
    // list A, B gives A, B, A and then B, A, so an existing child simply moves to the end.
    FItems.append(Item);
    if (Item->FParent) Item->FParent->FItems.removeOne(Item);
    Item->FParent = this;
}

void TtlXMLItem::InsertItem(int Index, TtlXMLItem* Item) {
    // Index is the place in the finished list. An item that is already a child does not make the
    // list longer: with two children a new item may go to 0, 1 or 2, a present one to 0 or 1.
    const int CountAfter = Count() + (Item && Item->FParent == this ? 0 : 1);
    if (Index < 0 || Index >= CountAfter)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    // The index has been checked by now, so a bad one leaves the tree as it was. AddItem puts the
    // item last, and the move brings it from there to its place.
    AddItem(Item);
    FItems.move(FItems.size() - 1, Index);
}

// Case is ignored, and of several children with the same name the first is returned.
int TtlXMLItem::Find(const QString& Name) const {
    for (int I = 0; I < FItems.size(); ++I)
        if (FItems[I]->FName.compare(Name, Qt::CaseInsensitive) == 0) return I;
    return -1;
}

// Changes the tree when the name is missing, so code that just wants to know whether a child
// exists should call Find.
TtlXMLItem* TtlXMLItem::FindItem(const QString& Name) {
    const int I = Find(Name);
    if (I >= 0) return FItems[I];
    TtlXMLItem* Item = Add();
    Item->FName = Name;
    return Item;
}

int TtlXMLItem::IndexOf(const TtlXMLItem* Item) const {
    for (int I = 0; I < FItems.size(); ++I)
        if (FItems[I] == Item) return I;
    return -1;
}

TtlXMLItem* TtlXMLItem::Root() {
    TtlXMLItem* Item = this;
    while (Item->FParent) Item = Item->FParent;
    return Item;
}

TtlXMLItem* TtlXMLItem::Items(int Index) const {
    if (Index < 0 || Index >= FItems.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FItems[Index];
}

void TtlXMLItem::SetParent(TtlXMLItem* Value) {
    if (FDocumentRoot) throw EListError(QStringLiteral("Cannot move the root item of an XML document"));
    if (FParent) FParent->FItems.removeOne(this);
    FParent = Value;
}

namespace {
namespace tl_xml_impl {

// Copies the whole subtree below Source. Children are added to those Target already has, so Target
// should be new or cleared.
void CopyInto(TtlXMLItem* Target, const TtlXMLItem* Source) {
    Target->SetName(Source->Name());
    Target->SetText(Source->Text());
    Target->SetData(Source->Data());
    for (int I = 0; I < Source->Count(); ++I) CopyInto(Target->Add(), Source->Items(I));
}

} // namespace tl_xml_impl
} // namespace

void TtlXMLItem::Assign(const TtlXMLItem* Source) {
    if (Source == this) return;
    // A null source removes the children but keeps the name, the text and the data.
    if (!Source) {
        Clear();
        return;
    }
    // Copy first: Source may be one of our own descendants, which Clear would delete.
    TtlXMLItem Copy;
    tl_xml_impl::CopyInto(&Copy, Source);
    Clear();
    FName = Copy.FName;
    FText = Copy.FText;
    FData = Copy.FData;
    FItems = std::move(Copy.FItems);
    // The children have a new owner now. Emptying the list keeps the destructor of Copy from
    // deleting them at the end of the method.
    Copy.FItems = {};
    // The children still point to the local Copy, which is about to go out of scope.
    for (TtlXMLItem* Child : FItems) Child->FParent = this;
}

namespace {
namespace tl_xml_impl {

// Locates attribute Name in Text: the index of its name and of its value (after `="`), or -1. The
// name begins the text or follows a blank, and is compared one upper-cased code unit at a time. Read in
// place: the grammars ask thousands of times at every start.
int FindAttribute(const QString& Text, const QString& Name, int& ValueStart) {
    const qsizetype N = Name.size();
    const QChar* T = Text.constData();
    const QChar* K = Name.constData();
    // The bound keeps room for the name, the equals sign and the opening quote, so the reads ahead
    // stay inside the text.
    for (qsizetype At = 0; At + N + 2 <= Text.size(); ++At) {
        // The three cheap tests come first, and the name is compared just at places where an
        // attribute of the right length can stand.
        if ((At > 0 && T[At - 1] != u' ') || T[At + N] != u'=' || T[At + N + 1] != u'"') continue;
        qsizetype I = 0;
        while (I < N && (T[At + I] == K[I] || T[At + I].toUpper() == K[I].toUpper())) ++I;
        if (I < N) continue;
        // In name="x" text="y" the name "text" is found at index 9; adding its 4 characters and
        // the 2 of the equals sign and quote gives 15, the index of y.
        ValueStart = int(At + N + 2);
        return int(At);
    }
    return -1;
}

} // namespace tl_xml_impl
} // namespace

// Tells a missing attribute from an empty one, for both of which Prop returns an empty string.
bool TtlXMLItem::PropExists(const QString& Name) const {
    int ValueStart = 0;
    return tl_xml_impl::FindAttribute(FText, Name, ValueStart) >= 0;
}

QString TtlXMLItem::Prop(const QString& Name) const {
    int ValueStart = 0;
    if (tl_xml_impl::FindAttribute(FText, Name, ValueStart) < 0) return QString();
    int End = FText.indexOf(u'"', ValueStart);
    // A value without a closing quote runs to the end of the text.
    if (End < 0) End = FText.size();
    return XMLToStr(FText.mid(ValueStart, End - ValueStart));
}

// Replaces an existing attribute where it stands, so the order of the others is kept, and adds a
// new one at the end. The value is escaped here and must be passed in plain; the name is written
// as given.
void TtlXMLItem::SetProp(const QString& Name, const QString& Value) {
    const QString Attribute = Name + QStringLiteral("=\"") + StrToXML(Value) + u'"';
    int ValueStart = 0;
    const int At = tl_xml_impl::FindAttribute(FText, Name, ValueStart);
    if (At >= 0) {
        const int Quote = FText.indexOf(u'"', ValueStart);
        // The replaced stretch includes the closing quote, as the new attribute brings its own.
        const int End = Quote < 0 ? FText.size() : Quote + 1;
        FText.replace(At, End - At, Attribute);
    } else {
        if (!FText.isEmpty() && !FText.endsWith(u' ')) FText += u' ';
        FText += Attribute;
    }
}

// ---------------------------------------------------------------------------------------------------
// TtlXMLReader

TtlXMLReader::TtlXMLReader(TStream* Stream) : FStream(Stream) {
    FBuffer.resize(tl_xml_impl::BlockSize);
    // Size and position are taken once, here. Reading starts where the stream stands, which need
    // not be its beginning, and the stream stays the property of the caller.
    FSize = Stream->Size();
    FPosition = Stream->Position();
}

TtlXMLReader::~TtlXMLReader() {
    try {
        // Whole blocks are read ahead, so the stream usually stands beyond the last byte used.
        // Setting it back lets the caller go on reading whatever follows the document.
        FStream->SetPosition(FPosition);
    } catch (...) {
        // A destructor must not throw; the stream keeps the position of its last block read.
    }
}

// The buffered bytes belong to the old position and are dropped; the next ReadByte fetches a new
// block.
void TtlXMLReader::SetPosition(qint64 Value) {
    FStream->SetPosition(Value);
    FPosition = Value;
    FBufPos = FBufEnd = 0;
}

void TtlXMLReader::RaiseFormatError() {
    throw Exception(QStringLiteral("Invalid file format"));
}

// False means the end of the data. FPosition counts the bytes handed out, not those fetched from
// the stream.
bool TtlXMLReader::ReadByte(char& Byte) {
    if (FPosition >= FSize) return false;
    if (FBufPos >= FBufEnd) {
        const qint64 Got = FStream->Read(FBuffer.data(), FBuffer.size());
        if (Got <= 0) {
            FSize = FPosition; // the stream was shorter than it said
            return false;
        }
        FBufPos = 0;
        FBufEnd = int(Got);
    }
    Byte = FBuffer[FBufPos++];
    ++FPosition;
    return true;
}

// Returns the next tag, passing over text and comments. Found stays false when the stream ends
// between tags, whereas an end inside a tag or comment raises. For <item text="a"/> the name is
// item, the text is text="a" and Closed is true; an end tag keeps its leading slash in the name.
TtlXMLReader::TtlXMLTag TtlXMLReader::ReadTag() {
    TtlXMLTag Tag;
    char Byte = 0;
    for (;;) {
        do {
            if (!ReadByte(Byte)) return Tag; // text between tags is never read
        } while (Byte != '<');

        QByteArray Raw;
        bool Comment = false;
        for (;;) {
            if (!ReadByte(Byte)) RaiseFormatError();
            if (Byte == '>') break;
            if (Byte == '<') RaiseFormatError();
            Raw.append(Byte);
            // Tested as the third byte arrives, before a "<" or ">" inside the comment could be
            // taken for a part of a tag.
            if (Raw.size() == 3 && Raw == "!--") {
                Comment = true;
                // Counts the dashes directly before the current byte, so a comment may also end
                // with more than two. Those of the opening mark are not counted.
                int Dashes = 0;
                for (;;) {
                    if (!ReadByte(Byte)) RaiseFormatError();
                    if (Byte == '-')
                        ++Dashes;
                    else if (Byte == '>' && Dashes >= 2)
                        break;
                    else
                        Dashes = 0;
                }
                break;
            }
        }
        if (Comment) continue;

        // Only the blank separates: the writer puts nothing else there, and a tab or a line break in
        // a tag is part of the name or of the attribute text.
        if (!Raw.isEmpty() && Raw.back() == ' ') Raw.chop(1);
        // "<>" is how the writer opens an item without a name that has children.
        const qsizetype Blank = Raw.indexOf(' ');
        const int Split = int(Blank < 0 ? Raw.size() : Blank);
        Tag.Found = true;
        // The split is made on bytes before decoding. A blank byte cannot be part of a longer
        // UTF-8 sequence, so no character is cut in two.
        Tag.Name = QString::fromUtf8(Raw.constData(), Split);
        if (Split < Raw.size())
            Tag.Text = QString::fromUtf8(Raw.constData() + Split + 1, Raw.size() - Split - 1);
        // End tags are left out, as "</>" has the name "/" and would otherwise turn into a closed
        // item with an empty name.
        if (!Tag.Name.startsWith(u'/')) {
            if (Tag.Name.endsWith(u'/')) {
                Tag.Name.chop(1);
                Tag.Closed = true;
            } else if (Tag.Text.endsWith(u'/')) {
                Tag.Text.chop(1);
                Tag.Closed = true;
            }
        }
        return Tag;
    }
}

// Looks at the start of the tag name alone; the version and encoding are not examined, and the
// document is read as UTF-8 in any case. Call it before ReadRootItem, which would take the header
// for the root.
void TtlXMLReader::ReadHeader() {
    const TtlXMLTag Tag = ReadTag();
    if (!Tag.Found || !Tag.Name.startsWith(QStringLiteral("?xml"))) RaiseFormatError();
}

void TtlXMLReader::ReadRootItem(TtlXMLItem* Item) {
    Item->Clear();
    const TtlXMLTag Tag = ReadTag();
    Item->SetName(Tag.Name);
    Item->SetText(Tag.Text);
    // A stream that ends before a root tag gives an empty, unnamed root and no error.
    if (!Tag.Found) return;
    if (Tag.Unnamed()) {
        // The root of a document saved with it unnamed by an older writer.
        Item->SetName(QString());
        return;
    }
    if (Tag.Name.startsWith(u'/')) RaiseFormatError();
    if (!Tag.Closed) ReadChildren(Item, 1);
}

// Adds children until the end tag of Item arrives, calling itself for each child that is still
// open. Depth is the level of the children being read, 1 for those of the root.
void TtlXMLReader::ReadChildren(TtlXMLItem* Item, int Depth) {
    for (;;) {
        const TtlXMLTag Tag = ReadTag();
        if (!Tag.Found) return; // the end of the stream closes every open element
        bool Closed = Tag.Closed;
        QString Name = Tag.Name;
        if (Tag.Unnamed()) {
            if (Item->Name().isEmpty()) return;
            // Inside a named element "</>" ends nothing: it is an item without a name.
            Name.clear();
            Closed = true;
        } else if (Tag.Name.startsWith(u'/')) {
            // End tags match without regard to case. One that names another element raises, so
            // overlapping elements are not accepted.
            if (QStringView(Tag.Name).mid(1).compare(Item->Name(), Qt::CaseInsensitive) == 0) return;
            RaiseFormatError();
        }
        // Checked before the child is added. It bounds the recursion here and in the methods that
        // later walk the tree, so a deeply nested file cannot exhaust the stack.
        if (Depth > MaxDepth)
            throw Exception(
                QStringLiteral("Invalid file format: elements nested deeper than %1 levels").arg(MaxDepth));
        TtlXMLItem* Child = Item->Add();
        Child->SetName(Name);
        Child->SetText(Tag.Text);
        if (!Closed) ReadChildren(Child, Depth + 1);
    }
}

// ---------------------------------------------------------------------------------------------------
// TtlXMLWriter

TtlXMLWriter::TtlXMLWriter(TStream* Stream) : FStream(Stream) {}

TtlXMLWriter::~TtlXMLWriter() {
    try {
        Flush();
    } catch (...) {
        // A destructor must not throw; WriteRootItem has reported write errors already.
    }
}

void TtlXMLWriter::Flush() {
    if (FBuffer.isEmpty()) return;
    // The buffer is emptied before the write, so after a failed write the destructor finds nothing
    // pending and does not send the same bytes again.
    const QByteArray Pending = std::move(FBuffer);
    FBuffer = {};
    FStream->WriteBuffer(Pending);
}

// Without AutoIndent neither blanks nor line breaks are added and the document is one long line.
// With it, level 3 is indented by six blanks.
void TtlXMLWriter::WriteLn(const QByteArray& Line, int Level) {
    if (AutoIndent) FBuffer.append(QByteArray(2 * Level, ' '));
    FBuffer.append(Line);
    if (AutoIndent) FBuffer.append("\r\n");
    if (FBuffer.size() > tl_xml_impl::BlockSize) Flush();
}

void TtlXMLWriter::WriteHeader() {
    WriteLn(QByteArrayLiteral("<?xml version=\"1.0\"?>"), 0);
}

void TtlXMLWriter::WriteItem(const TtlXMLItem* Item, int Level) {
    QByteArray Line = '<' + Item->Name().toUtf8();
    if (!Item->Text().isEmpty()) {
        // One blank separates name and text, and ReadTag removes one on reading. The text goes out
        // as stored, since SetProp has escaped the values already.
        if (!Item->Text().startsWith(u' ')) Line += ' ';
        Line += Item->Text().toUtf8();
    }
    if (Item->Count() == 0) {
        // "</>" would read as the end of an element without a name; an open and an end tag cannot.
        WriteLn(Line + (Item->Name().isEmpty() && Item->Text().isEmpty() ? "></>" : "/>"), Level);
        return;
    }
    WriteLn(Line + '>', Level);
    for (int I = 0; I < Item->Count(); ++I) WriteItem(Item->Items(I), Level + 1);
    WriteLn("</" + Item->Name().toUtf8() + '>', Level);
}

void TtlXMLWriter::WriteRootItem(const TtlXMLItem* Item) {
    WriteItem(Item, 0);
    // Flushing here lets a write error reach the caller, which the destructor would swallow.
    Flush();
}

// ---------------------------------------------------------------------------------------------------
// TtlXMLDocument

TtlXMLDocument::TtlXMLDocument() : FRoot(new TtlXMLItem) {
    // The mark makes AddItem and SetParent refuse the root. In another tree it would have two
    // owners and be deleted twice.
    FRoot->FDocumentRoot = true;
}

TtlXMLDocument::~TtlXMLDocument() {
    delete FRoot;
}

// The root object itself remains, with its name and text, so pointers to it stay valid for the
// life of the document.
void TtlXMLDocument::Clear() {
    FRoot->Clear();
}

void TtlXMLDocument::LoadFromStream(TStream* Stream) {
    // Created before the tree is cleared, so a stream that fails on being asked for its size or
    // position leaves the old contents in place.
    TtlXMLReader Reader(Stream);
    FRoot->Clear();
    try {
        Reader.ReadHeader();
        Reader.ReadRootItem(FRoot);
    } catch (...) {
        FRoot->Clear(); // no half-read tree is left behind
        throw;
    }
}

void TtlXMLDocument::SaveToStream(TStream* Stream) const {
    TtlXMLWriter Writer(Stream);
    // Must be set before the header is written, as WriteLn consults it for every line.
    Writer.AutoIndent = AutoIndent;
    Writer.WriteHeader();
    Writer.WriteRootItem(FRoot);
}

void TtlXMLDocument::LoadFromFile(const QString& FileName) {
    // Other programs may still read the file while it is loaded but may not write to it.
    TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&File);
}

void TtlXMLDocument::SaveToFile(const QString& FileName) const {
    // The document is built in memory first, so an error while writing the items comes before the
    // file is touched.
    TMemoryStream Stream;
    SaveToStream(&Stream);
    Stream.SaveToFile(FileName);
}

void TtlXMLDocument::LoadFromBytes(const QByteArray& Bytes) {
    TMemoryStream Stream(Bytes);
    LoadFromStream(&Stream);
}

void TtlXMLDocument::LoadFromString(const QString& Text) {
    // The reader decodes names and attributes as UTF-8, so the text has to be converted to that
    // and to no other encoding.
    LoadFromBytes(Text.toUtf8());
}

QByteArray TtlXMLDocument::SaveToBytes() const {
    TMemoryStream Stream;
    SaveToStream(&Stream);
    return Stream.Bytes();
}

} // namespace vekora
