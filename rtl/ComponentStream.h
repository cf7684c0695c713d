#pragma once
// The component stream: a value-tagged binary encoding of properties, read by TReader and written by
// TWriter. It carries an object's non-published data (DefineProperties), which templates keep as
// PropData, and can carry an object's published properties as well. The byte layout is described at
// the top of ComponentStream.cpp.

#include "rtl/Object.h"
#include "rtl/Streams.h"
#include "rtl/TypInfo.h"
#include "rtl/Variant.h"
#include <QtCore/QByteArray>
#include <functional>
#include <vector>

namespace vekora {

class TReader;
class TWriter;
class TCollection;

// The tag byte that starts every value. The numbers are part of the format: never renumber.
VEK_ENUM(TValueType, vaNull, vaList, vaInt8, vaInt16, vaInt32, vaInt64, vaDouble, vaDate, vaCurrency,
         vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet, vaNil, vaCollection, vaNullVariant)

using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream* Stream)>;

class TFiler : public TObject {
    VEK_CLASS(TFiler, TObject)
public:
    explicit TFiler(TStream* AStream) : FStream(AStream) {}

    TStream* Stream() const { return FStream; }
    // The component against which references are written and resolved.
    TComponent* Root() const { return FRoot; }
    void SetRoot(TComponent* Value) { FRoot = Value; }
    // The object written values are compared with (see DefineProperty's HasData).
    TPersistent* Ancestor() const { return FAncestor; }
    void SetAncestor(TPersistent* Value) { FAncestor = Value; }

    // Declares a property that is not published. A writer writes it when HasData; a reader calls
    // ReadData when the property it is reading has this name.
    virtual void DefineProperty(const QString& Name, const TReaderProc& ReadData,
                                const TWriterProc& WriteData, bool HasData) = 0;
    // As DefineProperty, the value being a block of bytes handed over as a stream.
    virtual void DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData,
                                      const TStreamProc& WriteData, bool HasData) = 0;

protected:
    // Lets readers and writers ask an object for its defined properties.
    static void CallDefineProperties(TPersistent* Instance, TFiler* Filer) {
        Instance->DefineProperties(Filer);
    }

    TStream* FStream;
    TComponent* FRoot = nullptr;
    TPersistent* FAncestor = nullptr;
};

class TWriter : public TFiler {
    VEK_CLASS(TWriter, TFiler)
public:
    explicit TWriter(TStream* AStream) : TFiler(AStream) {}

    void DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                              bool HasData) override;

    void WriteValue(TValueType Value);
    // The smallest of vaInt8, vaInt16, vaInt32 and vaInt64 that holds the value.
    void WriteInteger(qint64 Value);
    // Always vaInt64.
    void WriteInt64(qint64 Value);
    void WriteFloat(double Value);
    void WriteDate(double Value);
    void WriteCurrency(qint64 Scaled);
    void WriteString(const QString& Value);
    void WriteChar(QChar Value) { WriteString(QString(Value)); }
    void WriteIdent(const QString& Value);
    void WriteBoolean(bool Value) { WriteValue(Value ? vaTrue : vaFalse); }
    void WriteBinary(const QByteArray& Bytes);
    // The names of the elements in the bit mask.
    void WriteSet(const TTypeInfo* SetType, qint64 Bits);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    // Scalars keep their kind; one-dimensional arrays become lists. Raises EWriteError for objects
    // and arrays of more dimensions.
    void WriteVariant(const Variant& Value);
    // vaCollection, then each item's properties in a list, then the end marker.
    void WriteCollection(TCollection* Value);
    // A property name (no tag before it).
    void WritePropName(const QString& Name);

    // The defined (non-published) properties of Instance, as name and value pairs.
    void WriteDefinedProperties(TPersistent* Instance);
    // The published properties that are stored and differ from their default (or from the same
    // property of Ancestor when one is set), then the defined ones. No end marker.
    void WriteProperties(TPersistent* Instance);
    qint64 Position() const { return FStream->Position(); }
    // The name to write for a component reference that is nil (a reference read that found nothing):
    // empty writes nothing, as for any nil reference.
    std::function<QString(TPersistent* Instance, const TPropInfo* Prop)> OnNilReference;

private:
    void WriteRaw(const void* Data, qint64 Count);
    void WriteText(const QString& Value);
    void WritePublished(TPersistent* Instance, TPersistent* Ancestor, const QString& Prefix);
    void WritePublishedProperty(TPersistent* Instance, TPersistent* Ancestor, const TPropInfo* P,
                                const QString& Prefix);
    QString ReferenceName(TComponent* Component) const;
};

class TReader : public TFiler {
    VEK_CLASS(TReader, TFiler)
public:
    explicit TReader(TStream* AStream) : TFiler(AStream) {}
    ~TReader() override;

    void DefineProperty(const QString& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const QString& Name, const TStreamProc& ReadData, const TStreamProc& WriteData,
                              bool HasData) override;

    // Every reading routine raises EReadError, naming the offset, when the stream ends early or holds
    // another value than the one asked for.
    TValueType ReadValue();
    // The tag of the next value, without consuming it.
    TValueType NextValue();
    // Only the end marker's byte is compared: property names are not tagged values, and a name whose
    // length byte is no known tag must still read.
    bool EndOfList();
    // A value of vaInt8, vaInt16 or vaInt32 (or vaInt64 within 32 bits).
    int ReadInteger();
    qint64 ReadInt64();
    // Floats; integers are accepted too.
    double ReadFloat();
    double ReadDate();
    qint64 ReadCurrency();
    QString ReadString();
    QChar ReadChar();
    // An identifier; vaFalse, vaTrue and vaNil read as "False", "True" and "nil".
    QString ReadIdent();
    bool ReadBoolean();
    QByteArray ReadBinary();
    // The bit mask of a vaSet value; a name that is no element raises EReadError.
    qint64 ReadSet(const TTypeInfo* SetType);
    void ReadListBegin() { CheckValue(vaList); }
    void ReadListEnd() { CheckValue(vaNull); }
    Variant ReadVariant();
    // Reads a vaCollection value into Value, replacing its items.
    void ReadCollection(TCollection* Value);
    // A property name (no tag before it).
    QString ReadPropName();
    // Skips one value of any kind.
    void SkipValue();

    // Reads one property (name and value) into Instance: a defined property of the object when it
    // declares one of that name, else its published property; dotted names reach nested objects.
    // A name that matches nothing raises EReadError.
    void ReadProperty(TPersistent* Instance);
    // Properties until the end marker, which is consumed.
    void ReadProperties(TPersistent* Instance);
    // Sets the component references read so far, looking names up in Root (and through
    // OnFindComponent); names that match nothing leave the property unchanged.
    void FixupReferences();
    // The references waiting for FixupReferences; a reader that gives up on data read since a mark
    // drops the references read after it (their objects may be read again or freed).
    size_t PendingFixups() const { return FFixups.size(); }
    void DropFixupsFrom(size_t Mark) {
        if (Mark < FFixups.size()) FFixups.resize(Mark);
    }
    std::function<TComponent*(const QString& Name)> OnFindComponent;
    // A reference FixupReferences found nothing for, so its holder can keep the name.
    std::function<void(TPersistent* Instance, const TPropInfo* Prop, const QString& Name)>
        OnReferenceNotFound;

    qint64 Position() const { return FStream->Position(); }

private:
    struct Fixup {
        TPersistent* Instance;
        const TPropInfo* Prop;
        QString Name;
        // The collection items being read when the reference was (its instance lies in them).
        std::vector<const TPersistent*> Items;
    };
    [[noreturn]] void Error(qint64 Offset, const QString& Message) const;
    void ReadRaw(void* Data, qint64 Count);
    template <class T> T ReadNumber() {
        T Value;
        ReadRaw(&Value, sizeof(T));
        return Value;
    }
    QString ReadText();
    void CheckValue(TValueType Expected);
    void ReadPublishedProperty(TPersistent* Instance, const TPropInfo* P);
    TComponent* FindReference(const QString& Name) const;

    std::vector<Fixup> FFixups;
    std::vector<const TPersistent*> FItems;
    QString FPropName;
    bool FPropHandled = false;
    qint64 FValueOffset = 0;
};

} // namespace vekora
