/*
 * Checks the binary format in which TWriter stores values, collections and published properties,
 * and from which TReader restores them. CsTestWrite turns a piece of writing code into bytes.
 * CsTestWriteAllKinds and CsTestCopyAllKinds form a pair that must keep the same order of calls,
 * because the second reads what the first wrote; one test compares the bytes of both, another cuts
 * those bytes short at each length. TCsTestObject carries the properties for the tests on whole
 * objects, in which a link to another component stays null after reading until FixupReferences
 * resolves it against the root.
 */
#include "rtl/Collection.h"
#include "rtl/Component.h"
#include "rtl/ComponentStream.h"
#include "rtl/Streams.h"
#include <functional>
#include <gtest/gtest.h>

using namespace vekora;

VEK_ENUM(TCsTestShape, csShapeBox, csShapeCircle, csShapeLine)
VEK_ENUM(TCsTestFlag, cfA, cfB, cfC)
VEK_SET(TCsTestFlags, TCsTestFlag)

namespace {

class TCsTestItem : public TCollectionItem {
    VEK_CLASS(TCsTestItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Caption", &TCsTestItem::FCaption, &TCsTestItem::FCaption);
        P.Prop("Weight", &TCsTestItem::FWeight, &TCsTestItem::FWeight).Default(0);
    }
    // A null source or an object of another class fails the cast and is left to the inherited
    // method.
    void Assign(TPersistent* Source) override {
        if (auto* S = dynamic_cast<TCsTestItem*>(Source)) {
            FCaption = S->FCaption;
            FWeight = S->FWeight;
            return;
        }
        inherited::Assign(Source);
    }
    QString FCaption;
    int FWeight = 0;
};

class TCsTestFont : public TPersistent {
    VEK_CLASS(TCsTestFont, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Name", &TCsTestFont::FName, &TCsTestFont::FName);
        // Must match the initial FSize: a size of 10 is not written, so the object being read into
        // has to hold 10 already.
        P.Prop("Size", &TCsTestFont::FSize, &TCsTestFont::FSize).Default(10);
    }
    QString FName = "Arial";
    int FSize = 10;
};

// Published properties of every kind, and non-published data of its own: a list of strings and a
// block of bytes.
class TCsTestObject : public TComponent {
    VEK_CLASS(TCsTestObject, TComponent)
public:
    using TComponent::TComponent;
    // FItems and FFont are made by the member initializers below and belong to this object alone.
    // FLink is only a reference and must not be freed here.
    ~TCsTestObject() override {
        delete FItems;
        delete FFont;
    }
    // Each default given here has to equal the initial value of its field. A value at its default
    // is left out of the stream, so a new object keeps what its initializer gave it: with Visible
    // declared true but FVisible starting false, a stored true would come back as false.
    // Properties without a default, such as Left, are written even when they are zero or empty.
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Count", &TCsTestObject::FCount, &TCsTestObject::FCount).Default(0);
        P.Prop("Letter", &TCsTestObject::FLetter, &TCsTestObject::FLetter);
        P.Prop("Shape", &TCsTestObject::FShape, &TCsTestObject::FShape).Default(csShapeBox);
        P.Prop("Visible", &TCsTestObject::FVisible, &TCsTestObject::FVisible).Default(true);
        P.Prop("Flags", &TCsTestObject::FFlags, &TCsTestObject::FFlags).Default(TCsTestFlags{});
        P.Prop("Left", &TCsTestObject::FLeft, &TCsTestObject::FLeft);
        // The field is a plain double like FLeft, so the date type has to be named explicitly.
        P.Prop("Stamp", &TCsTestObject::FStamp, &TCsTestObject::FStamp).Type("TDateTime");
        P.Prop("Big", &TCsTestObject::FBig, &TCsTestObject::FBig);
        P.Prop("Caption", &TCsTestObject::FCaption, &TCsTestObject::FCaption);
        P.Prop("Value", &TCsTestObject::FValue, &TCsTestObject::FValue);
        // Font and Items are declared without a way to set them. Reading fills the objects that
        // already exist, which is why both must be there from construction on.
        P.Prop("Font", &TCsTestObject::FFont);
        P.Prop("Items", &TCsTestObject::FItems);
        P.Prop("Link", &TCsTestObject::FLink, &TCsTestObject::FLink);
        P.Event("OnPrint", &TCsTestObject::FOnPrint, &TCsTestObject::FOnPrint);
    }

    int FCount = 0;
    QChar FLetter = u'x';
    TCsTestShape FShape = csShapeBox;
    bool FVisible = true;
    TCsTestFlags FFlags;
    double FLeft = 0;
    double FStamp = 0;
    qint64 FBig = 0;
    QString FCaption;
    Variant FValue;
    TCsTestFont* FFont = new TCsTestFont();
    TCollection* FItems = new TCollection(TCsTestItem::StaticClass());
    TComponent* FLink = nullptr;
    QString FOnPrint;
    QStringList FLines;
    QByteArray FBlob;

protected:
    // Adds data that is not published. The last argument of each call tells whether there is
    // anything to write, so an empty list or block leaves no trace in the stream.
    void DefineProperties(TFiler* Filer) override {
        Filer->DefineProperty(
            "Lines",
            [this](TReader* R) {
                // Without this, reading into an object that already has lines would append to
                // them.
                FLines.clear();
                // The list markers tell the reader where the lines stop. No count is needed, and
                // an empty line in the middle does not end the list.
                R->ReadListBegin();
                while (!R->EndOfList()) FLines << R->ReadString();
                R->ReadListEnd();
            },
            [this](TWriter* W) {
                W->WriteListBegin();
                for (const QString& Line : FLines) W->WriteString(Line);
                W->WriteListEnd();
            },
            !FLines.isEmpty());
        Filer->DefineBinaryProperty(
            "Blob", [this](TStream* S) { FBlob = S->ReadRemaining(); },
            [this](TStream* S) { S->WriteBuffer(FBlob); }, !FBlob.isEmpty());
    }
};

QByteArray CsTestWrite(const std::function<void(TWriter&)>& Body) {
    TMemoryStream Stream;
    TWriter Writer(&Stream);
    // The bytes are taken while the writer still exists, so this works only because the writer
    // holds nothing back for its destructor.
    Body(Writer);
    return Stream.Bytes();
}

// Writes every value kind, including edge values of each integer width.
void CsTestWriteAllKinds(TWriter& W) {
    // The values sit on the borders between widths: 127 still fits one byte, 128 needs two, -32769
    // needs four, and INT_MAX + 1 needs eight. CsTestCopyAllKinds reads exactly eight integers, so
    // a value added here must be counted there.
    for (qint64 V : {qint64(0), qint64(-128), qint64(127), qint64(128), qint64(-32769), qint64(INT_MAX),
                     qint64(INT_MAX) + 1, LLONG_MIN})
        W.WriteInteger(V);
    // Unlike WriteInteger, this keeps the 64-bit tag even for a small number; the copy checks the
    // tag before it reads.
    W.WriteInt64(5);
    W.WriteFloat(-0.125);
    W.WriteDate(45000.5);
    // Currency is counted in ten-thousandths, so 15000 stands for 1.5.
    W.WriteCurrency(15000);
    // The last character lies outside the 16-bit range and takes two UTF-16 units, so the stored
    // length is one more than the number of characters.
    W.WriteString(QString::fromUtf16(u"h\u00e9llo \U0001F600"));
    W.WriteString("");
    W.WriteIdent("taCenter");
    W.WriteBoolean(true);
    W.WriteBoolean(false);
    // The length is given because the block starts with a zero byte, at which a plain C string
    // would end.
    W.WriteBinary(QByteArray("\x00\x01\xff", 3));
    // The set is passed as a bit mask in declaration order: 5 is 1 + 4, that is cfA and cfC.
    W.WriteSet(TypeInfoOf<TCsTestFlags>(), 5);
    W.WriteValue(vaNil);
    W.WriteListBegin();
    W.WriteString("a");
    W.WriteInteger(1);
    W.WriteListEnd();
    W.WriteVariant(Variant::Null());
    W.WriteVariant(Variant());
    W.WriteVariant(VarArrayOf({Variant(1), Variant("two"), Variant::Null(), Variant(3.5)}));
    TCollection Items(TCsTestItem::StaticClass());
    // Each item differs from a new one in one property only, so the test also covers items whose
    // other property keeps its initial value.
    static_cast<TCsTestItem*>(Items.Add())->FCaption = "first";
    static_cast<TCsTestItem*>(Items.Add())->FWeight = 300;
    W.WriteCollection(&Items);
}

// Reads what CsTestWriteAllKinds wrote and writes it again through the reader's results.
void CsTestCopyAllKinds(TReader& R, TWriter& W) {
    // ReadInt64 takes integers of every width, and WriteInteger picks the shortest width again.
    // The copy therefore matches byte for byte only if that choice is the same both times.
    for (int I = 0; I < 8; ++I) W.WriteInteger(R.ReadInt64());
    // NextValue looks at the tag without consuming it; the next line still reads the whole value.
    EXPECT_EQ(R.NextValue(), vaInt64);
    W.WriteInt64(R.ReadInt64());
    W.WriteFloat(R.ReadFloat());
    W.WriteDate(R.ReadDate());
    W.WriteCurrency(R.ReadCurrency());
    W.WriteString(R.ReadString());
    W.WriteString(R.ReadString());
    W.WriteIdent(R.ReadIdent());
    W.WriteBoolean(R.ReadBoolean());
    W.WriteBoolean(R.ReadBoolean());
    W.WriteBinary(R.ReadBinary());
    W.WriteSet(TypeInfoOf<TCsTestFlags>(), R.ReadSet(TypeInfoOf<TCsTestFlags>()));
    // The bare nil tag has no data after it and is read as an identifier.
    EXPECT_EQ(R.ReadIdent(), "nil");
    W.WriteValue(vaNil);
    R.ReadListBegin();
    W.WriteListBegin();
    W.WriteString(R.ReadString());
    W.WriteInteger(R.ReadInteger());
    EXPECT_TRUE(R.EndOfList());
    R.ReadListEnd();
    W.WriteListEnd();
    const Variant Null = R.ReadVariant();
    EXPECT_TRUE(Null.IsNull());
    W.WriteVariant(Null);
    const Variant Empty = R.ReadVariant();
    EXPECT_TRUE(Empty.IsEmpty());
    W.WriteVariant(Empty);
    const Variant Array = R.ReadVariant();
    // Dimensions count from 1 but elements from 0, so four elements give a high bound of 3.
    EXPECT_EQ(Array.ArrayHighBound(1), 3);
    W.WriteVariant(Array);
    TCollection Items(TCsTestItem::StaticClass());
    R.ReadCollection(&Items);
    // A failed assertion leaves only this function, not the test. The collection is then missing
    // from the copy, and the caller's comparison of bytes fails as well.
    ASSERT_EQ(Items.Count(), 2);
    EXPECT_EQ(static_cast<TCsTestItem*>(Items.Items(0))->FCaption, "first");
    EXPECT_EQ(static_cast<TCsTestItem*>(Items.Items(1))->FWeight, 300);
    W.WriteCollection(&Items);
}

} // namespace

TEST(ComponentStreamTest, EveryValueKindRoundTripsByteForByte) {
    const QByteArray First = CsTestWrite(CsTestWriteAllKinds);
    TMemoryStream Source(First);
    TReader Reader(&Source);
    const QByteArray Second = CsTestWrite([&](TWriter& W) { CsTestCopyAllKinds(Reader, W); });
    // Equal bytes alone would not reveal data left unread at the end of the source.
    EXPECT_EQ(Source.Position(), Source.Size());
    EXPECT_EQ(First.toHex(), Second.toHex());
}

// Each value starts with a one-byte tag. 0x1234 becomes tag 03 and then 34 12, low byte first;
// "Ab" becomes tag 09, a four-byte count of 2 and two UTF-16 units. Streams already stored depend
// on these bytes.
TEST(ComponentStreamTest, EncodingIsLittleEndianAndTagged) {
    // The format is ours and documented; pin a few values so that it never drifts unnoticed.
    EXPECT_EQ(CsTestWrite([](TWriter& W) { W.WriteInteger(-2); }).toHex(), "02fe");
    EXPECT_EQ(CsTestWrite([](TWriter& W) { W.WriteInteger(0x1234); }).toHex(), "033412");
    EXPECT_EQ(CsTestWrite([](TWriter& W) { W.WriteInteger(0x12345678); }).toHex(), "0478563412");
    EXPECT_EQ(CsTestWrite([](TWriter& W) { W.WriteString("Ab"); }).toHex(),
              "0902000000" + QByteArray("41006200"));
    EXPECT_EQ(CsTestWrite([](TWriter& W) { W.WriteBoolean(true); }).toHex(), "0c");
    // Mask 2 is the second flag, cfB. Sets are stored as names rather than bits.
    EXPECT_EQ(CsTestWrite([](TWriter& W) { W.WriteSet(TypeInfoOf<TCsTestFlags>(), 2); }).toHex(),
              "0e" + QByteArray("03000000630066004200") + "00000000"); // "cfB", then the empty end text
}

TEST(ComponentStreamTest, PublishedAndDefinedPropertiesRoundTrip) {
    TComponent Root(nullptr);
    Root.SetName("Report");
    auto* Target = new TComponent(&Root);
    // The link is restored by looking for this component under Root, so it needs a name before
    // anything is written.
    Target->SetName("Memo1");
    auto* Obj = new TCsTestObject(&Root);
    Obj->FCount = 7;
    Obj->FLetter = u'Q';
    Obj->FShape = csShapeLine;
    Obj->FVisible = false;
    Obj->FFlags = {cfA, cfC};
    Obj->FLeft = 12.75;
    Obj->FStamp = 45123.25;
    Obj->FBig = qint64(1) << 40;
    Obj->FCaption = "Total";
    Obj->FValue = Variant(2.5);
    Obj->FFont->FName = "Courier";
    Obj->FFont->FSize = 12;
    static_cast<TCsTestItem*>(Obj->FItems->Add())->FCaption = "one";
    Obj->FLink = Target;
    Obj->FOnPrint = "ObjOnPrint";
    Obj->FLines = {"a", "", "c"};
    Obj->FBlob = QByteArray("\x01\x02\x00\x03", 4);
    Obj->SetTag(-3);

    TMemoryStream Stream;
    TWriter Writer(&Stream);
    Writer.SetRoot(&Root);
    Writer.WriteProperties(Obj);
    // WriteProperties does not end the list itself, so the caller has to do it before
    // ReadProperties can find the end.
    Writer.WriteListEnd();
    EXPECT_FALSE(Obj->ComponentState().Contains(csWriting));

    auto* Copy = new TCsTestObject(&Root);
    Stream.SetPosition(0);
    TReader Reader(&Stream);
    Reader.SetRoot(&Root);
    Reader.ReadProperties(Copy);
    // The linked component may come later in a stream, so reading only notes the reference.
    EXPECT_EQ(Copy->FLink, nullptr); // references wait for the fixup
    Reader.FixupReferences();

    EXPECT_EQ(Copy->FCount, 7);
    EXPECT_EQ(Copy->FLetter, QChar(u'Q'));
    EXPECT_EQ(Copy->FShape, csShapeLine);
    EXPECT_FALSE(Copy->FVisible);
    EXPECT_EQ(Copy->FFlags, (TCsTestFlags{cfA, cfC}));
    EXPECT_EQ(Copy->FLeft, 12.75);
    EXPECT_EQ(Copy->FStamp, 45123.25);
    EXPECT_EQ(Copy->FBig, qint64(1) << 40);
    EXPECT_EQ(Copy->FCaption, "Total");
    EXPECT_EQ(Copy->FValue.ToDouble(), 2.5);
    EXPECT_EQ(Copy->FFont->FName, "Courier");
    EXPECT_EQ(Copy->FFont->FSize, 12);
    ASSERT_EQ(Copy->FItems->Count(), 1);
    EXPECT_EQ(static_cast<TCsTestItem*>(Copy->FItems->Items(0))->FCaption, "one");
    EXPECT_EQ(Copy->FLink, Target);
    EXPECT_EQ(Copy->FOnPrint, "ObjOnPrint");
    EXPECT_EQ(Copy->FLines, (QStringList{"a", "", "c"}));
    EXPECT_EQ(Copy->FBlob, QByteArray("\x01\x02\x00\x03", 4));
    EXPECT_EQ(Copy->Tag(), -3);
    EXPECT_EQ(Copy->Name(), ""); // Name is not stored

    // Written again, the copy gives the same bytes.
    TMemoryStream Again;
    // Equal bytes also cover what the checks above leave out, such as the order of the properties.
    TWriter Writer2(&Again);
    Writer2.SetRoot(&Root);
    Writer2.WriteProperties(Copy);
    Writer2.WriteListEnd();
    EXPECT_EQ(Again.Bytes().toHex(), Stream.Bytes().toHex());
}

TEST(ComponentStreamTest, DefaultsAndAncestorValuesAreNotWritten) {
    TCsTestObject Plain(nullptr);
    Plain.FFont->FName.clear();
    // Properties at their declared default stay out; those without one are written.
    TMemoryStream Stream;
    TWriter Writer(&Stream);
    Writer.WriteProperties(&Plain);
    Stream.SetPosition(0);
    TReader Reader(&Stream);
    QStringList Names;
    // No end marker was written here, so the end of the stream ends the loop. SkipValue must step
    // over each value completely, or the next name would be read from the middle of one.
    while (Stream.Position() < Stream.Size()) {
        Names << Reader.ReadPropName();
        Reader.SkipValue();
    }
    // Count, Shape, Visible, Flags and Font.Size are at their defaults. Letter still has its
    // initial x, but it is written because it declares no default. Properties of a nested object
    // appear under a dotted name.
    EXPECT_EQ(Names, (QStringList{"Letter", "Left", "Stamp", "Big", "Caption", "Font.Name"}));

    // Against an ancestor only the differences are written.
    TCsTestObject Ancestor(nullptr), Changed(nullptr);
    Changed.FCount = 3;
    TMemoryStream Diff;
    TWriter DiffWriter(&Diff);
    // With an ancestor set, its values take the place of the defaults. Letter and Font.Name are
    // equal in both objects and stay out, although they have no default.
    DiffWriter.SetAncestor(&Ancestor);
    DiffWriter.WriteProperties(&Changed);
    Diff.SetPosition(0);
    TReader DiffReader(&Diff);
    EXPECT_EQ(DiffReader.ReadPropName(), "Count");
    EXPECT_EQ(DiffReader.ReadInteger(), 3);
    EXPECT_EQ(Diff.Position(), Diff.Size());
}

TEST(ComponentStreamTest, TruncatedOrCorruptStreamsRaiseReadErrorWithOffset) {
    const QByteArray Good = CsTestWrite(CsTestWriteAllKinds);
    // Every truncation fails cleanly, never reading past the end (the sanitizer build checks that).
    for (int Length = 0; Length < Good.size(); ++Length) {
        // The full length is not tried, since only a complete stream can be read without an error.
        TMemoryStream Source(Good.left(Length));
        TReader Reader(&Source);
        TMemoryStream Sink;
        TWriter Writer(&Sink);
        EXPECT_THROW(CsTestCopyAllKinds(Reader, Writer), EReadError) << "length " << Length;
    }

    struct Case {
        const char* Hex;
        std::function<void(TReader&)> Read;
        const char* Offset;
    };
    // The offset tells where reading failed. In 02ff the first read takes two bytes and yields -1,
    // so the second starts at offset 2, where the stream ends. In 09ffffff7f41 the tag is at 0 and
    // the impossible count 0x7fffffff at 1. A value with the wrong tag is reported at the tag
    // itself.
    const Case Cases[] = {
        {"02ff", [](TReader& R) { R.ReadInteger(), R.ReadInteger(); }, "offset 2"}, // unknown tag
        {"09ffffff7f41", [](TReader& R) { R.ReadString(); }, "offset 1"},           // huge text count
        {"0d00000010ab", [](TReader& R) { R.ReadBinary(); }, "offset 0"},           // block past the end
        {"0201", [](TReader& R) { R.ReadString(); }, "offset 0"},                   // not a string
        {"0e01000000630000000000", [](TReader& R) { R.ReadSet(TypeInfoOf<TCsTestFlags>()); },
         "offset 0"},                                              // "c"
        {"0102", [](TReader& R) { R.ReadVariant(); }, "offset 2"}, // list cut short
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Hex);
        TMemoryStream Source(QByteArray::fromHex(C.Hex));
        TReader Reader(&Source);
        try {
            C.Read(Reader);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EReadError& E) {
            EXPECT_TRUE(E.Message().contains(C.Offset)) << E.Message().toStdString();
        }
    }

    // A property the object does not have, and a value that does not fit its property.
    TCsTestObject Obj(nullptr);
    const QByteArray Unknown = CsTestWrite([](TWriter& W) {
        W.WritePropName("Nope");
        W.WriteInteger(1);
    });
    TMemoryStream S1(Unknown);
    TReader R1(&S1);
    EXPECT_THROW(R1.ReadProperty(&Obj), EReadError);
    const QByteArray BadEnum = CsTestWrite([](TWriter& W) {
        W.WritePropName("Shape");
        W.WriteIdent("csShapeStar");
    });
    TMemoryStream S2(BadEnum);
    TReader R2(&S2);
    EXPECT_THROW(R2.ReadProperty(&Obj), EReadError);
    const QByteArray WrongKind = CsTestWrite([](TWriter& W) {
        W.WritePropName("Caption");
        W.WriteInteger(5);
    });
    TMemoryStream S3(WrongKind);
    TReader R3(&S3);
    EXPECT_THROW(R3.ReadProperty(&Obj), EReadError);
    // The refused values must not have reached the object: both fields still hold what they had
    // before.
    EXPECT_EQ(Obj.FShape, csShapeBox);
    EXPECT_EQ(Obj.FCaption, "");
}
