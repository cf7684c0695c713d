// Reading and writing data packets: every field type, nulls, names that XML cannot hold, blobs, and
// the errors of bad packets.

#include "rtl/DateUtils.h"
#include "rtl/StringList.h"
#include "rtl/db/DBClient.h"
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

// VEKORA_TEST_DATA has to expand to a string literal, because it is joined to "/db/" by the
// concatenation of adjacent literals inside QStringLiteral. A macro holding anything else would
// not compile here.
QString PacketDataPath(const QString& Name) {
    return QStringLiteral(VEKORA_TEST_DATA "/db/") + Name;
}

// The test framework builds a new fixture object for each test, so each one loads the packet
// afresh. A test may therefore move the cursor or change display settings without touching the
// tests that follow.
class AllTypesPacket : public testing::Test {
protected:
    // A load leaves the cursor on the first record, and FirstRowValues relies on that by reading
    // fields without calling First.
    void SetUp() override { DS.LoadFromFile(PacketDataPath(QStringLiteral("alltypes.xml"))); }
    // The field reads from whichever record is current, so the same call gives another value after
    // Next or Last. Names go through UTF-8 as they are written in the tables below.
    TField* F(const char* Name) { return DS.FieldByName(QString::fromUtf8(Name)); }
    TClientDataSet DS{nullptr};
};

TEST_F(AllTypesPacket, FieldsGetTheClassOfTheirPacketType) {
    ASSERT_TRUE(DS.Active());
    EXPECT_EQ(DS.RecordCount(), 3);
    // Size is the declared width for the two text types and 2 for the BCD field; the other types
    // have 0. The 2 of Weight does not cut its value, as FirstRowValues reads four decimals from
    // it.
    struct Expect {
        const char* Name;
        TClass Class;
        TFieldType Type;
        int Size;
    };
    // The entries stand in the order of the packet's fields, since the loop matches them by index
    // and not by name. A field added to alltypes.xml needs its entry at the same place here.
    const Expect Table[] = {
        {"Species No", TIntegerField::StaticClass(), ftInteger, 0},
        {"Common_Name", TStringField::StaticClass(), ftString, 30},
        {"Species Name", TWideStringField::StaticClass(), ftWideString, 40},
        {"Length (cm)", TFloatField::StaticClass(), ftFloat, 0},
        {"Unit Price (USD)", TCurrencyField::StaticClass(), ftCurrency, 0},
        {"Weight", TBCDField::StaticClass(), ftBCD, 2},
        {"Small", TSmallintField::StaticClass(), ftSmallint, 0},
        {"Big", TLargeintField::StaticClass(), ftLargeint, 0},
        {"Counter", TAutoIncField::StaticClass(), ftAutoInc, 0},
        {"In Stock", TBooleanField::StaticClass(), ftBoolean, 0},
        {"Caught", TDateField::StaticClass(), ftDate, 0},
        {"Feeding", TTimeField::StaticClass(), ftTime, 0},
        {"Updated", TDateTimeField::StaticClass(), ftDateTime, 0},
        {"Notes", TMemoField::StaticClass(), ftMemo, 0},
        {"Wide Notes", TWideMemoField::StaticClass(), ftWideMemo, 0},
        {"Raw", TBlobField::StaticClass(), ftBlob, 0},
        {"Graphic", TGraphicField::StaticClass(), ftGraphic, 0},
    };
    // This must stop the test on a mismatch: the loop below runs over the table's length and would
    // ask for fields that do not exist.
    ASSERT_EQ(DS.FieldCount(), int(std::size(Table)));
    for (int I = 0; I < int(std::size(Table)); ++I) {
        SCOPED_TRACE(Table[I].Name);
        TField* Field = DS.Fields()->Fields(I);
        EXPECT_EQ(Field->FieldName(), QString::fromUtf8(Table[I].Name));
        EXPECT_EQ(Field->ClassType(), Table[I].Class);
        EXPECT_EQ(Field->DataType(), Table[I].Type);
        EXPECT_EQ(Field->Size(), Table[I].Size);
        // IsBlob and the class must agree, because the round trip test casts to TBlobField on the
        // strength of IsBlob alone.
        EXPECT_EQ(Field->IsBlob(), Field->InheritsFrom(TBlobField::StaticClass()));
        // Field definitions are a list apart from the fields, so their types are checked as well,
        // in the same order.
        EXPECT_EQ(DS.FieldDefs()->Items(I)->DataType(), Table[I].Type);
    }
}

TEST_F(AllTypesPacket, FirstRowValues) {
    EXPECT_EQ(F("Species No")->AsInteger(), 90020);
    EXPECT_EQ(F("Common_Name")->AsString(), "Clown Triggerfish");
    // The fish lies outside the 16-bit range, so the QString holds it as a surrogate pair. Reading
    // it back equal shows that neither half was lost.
    EXPECT_EQ(F("Species Name")->AsString(), QString::fromUtf8("Ballistoides conspicillum \U0001F41F"));
    EXPECT_DOUBLE_EQ(F("Length (cm)")->AsFloat(), 50.5);

    // A currency variant holds a 64-bit integer counting ten-thousandths, so 123456 stands for
    // 12.3456. Comparing the raw integer shows all four decimals, which the display text "$12.35"
    // rounds away.
    const Variant Price = F("Unit Price (USD)")->Value();
    EXPECT_EQ(Price.Kind(), VarKind::Currency);
    EXPECT_EQ(Price.RawInt64(), 123456);
    // A BCD field hands out the same scaled kind as a currency field: 1234.5678 becomes 12345678.
    const Variant Weight = F("Weight")->Value();
    EXPECT_EQ(Weight.Kind(), VarKind::Currency);
    EXPECT_EQ(Weight.RawInt64(), 12345678); // exact, no float on the way
    EXPECT_EQ(F("Weight")->AsString(), "1234.5678");

    EXPECT_EQ(F("Small")->AsInteger(), -32768);
    // The value is 2^53 + 1. A detour through a double would turn it into 9007199254740992, so
    // both the raw integer and the text are compared.
    const Variant Big = F("Big")->Value();
    EXPECT_EQ(Big.Kind(), VarKind::Int64);
    EXPECT_EQ(Big.RawInt64(), 9007199254740993LL); // beyond a double's exact range
    EXPECT_EQ(F("Big")->AsString(), "9007199254740993");
    EXPECT_TRUE(F("In Stock")->AsBoolean());
    EXPECT_EQ(F("In Stock")->Value().Kind(), VarKind::Bool);

    EXPECT_EQ(F("Caught")->Value().Kind(), VarKind::Date);
    // A whole day count is exact in a double, so equality will do here. The times below are
    // fractions of a day and need a tolerance; 1e-9 of a day is about 0.09 milliseconds, so a
    // result one millisecond off still fails.
    EXPECT_DOUBLE_EQ(F("Caught")->AsDateTime(), EncodeDate(1999, 12, 31));
    EXPECT_NEAR(F("Feeding")->AsDateTime(), EncodeTime(14, 30, 15, 250), 1e-9);
    // A leap day at its last millisecond: a time rounded up to the next second would land on the
    // first of March.
    EXPECT_NEAR(F("Updated")->AsDateTime(), EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999), 1e-9);

    EXPECT_EQ(F("Notes")->AsString(), "Line one\nLine two & \"three\" <ok>");
    EXPECT_EQ(F("Wide Notes")->AsString(), QString::fromUtf8("Größe \U0001F42C wide"));
    // The length is given because the bytes begin with a zero, where a plain C string would end
    // and leave an empty array.
    EXPECT_EQ(static_cast<TBlobField*>(F("Raw"))->Bytes(), QByteArray("\x00\xFF\x10", 3));
}

TEST_F(AllTypesPacket, AbsentAttributesAreNull) {
    // The second record carries a species number and an empty species name; the fields listed in
    // the loop below are null in it.
    DS.Next();
    EXPECT_EQ(F("Species No")->AsInteger(), 90030);
    EXPECT_EQ(F("Species Name")->AsString(), ""); // present but empty: a value
    EXPECT_FALSE(F("Species Name")->IsNull());
    // Counter is not in this list, so the test says nothing about it.
    for (const char* Name :
         {"Common_Name", "Length (cm)", "Unit Price (USD)", "Weight", "Small", "Big", "In Stock", "Caught",
          "Feeding", "Updated", "Notes", "Wide Notes", "Raw", "Graphic"}) {
        SCOPED_TRACE(Name);
        TField* Field = F(Name);
        EXPECT_TRUE(Field->IsNull());
        // Null shows in two ways, through the field and through the variant it gives. The text
        // getters still answer with an empty string instead of throwing, so an empty text alone
        // does not tell a null from an empty value.
        EXPECT_TRUE(Field->Value().IsNull());
        EXPECT_EQ(Field->AsString(), "");
        EXPECT_EQ(Field->DisplayText(), "");
        // Only fields that are not blobs are asked for a number; a null one reads as zero.
        if (!Field->IsBlob()) {
            EXPECT_EQ(Field->AsFloat(), 0.0);
        }
    }
    EXPECT_EQ(F("Small")->AsInteger(), 0);
    EXPECT_FALSE(F("In Stock")->AsBoolean());
}

TEST_F(AllTypesPacket, CommonVariantsOfTheEncodings) {
    DS.Last();
    EXPECT_DOUBLE_EQ(F("Length (cm)")->AsFloat(), 60.25);                // "," as the separator
    EXPECT_TRUE(F("Unit Price (USD)")->IsNull());                        // empty number
    // Scaled by 10000 the text is -0.5, halfway between -1 and 0, and the even neighbour is 0.
    EXPECT_EQ(F("Weight")->Value().RawInt64(), 0);                       // -0.00005 rounds half to even
    EXPECT_FALSE(F("In Stock")->AsBoolean());                            // "false"
    EXPECT_DOUBLE_EQ(F("Caught")->AsDateTime(), EncodeDate(2001, 2, 3)); // "YYYY-MM-DD"
    EXPECT_NEAR(F("Feeding")->AsDateTime(), EncodeTime(8, 30, 0, 500), 1e-9);
    EXPECT_NEAR(F("Updated")->AsDateTime(), EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 6, 700), 1e-9);
    // This differs from the plain text field of the second record, where an empty text stays a
    // value. Code that tells null from empty has to know which kind of field it holds.
    EXPECT_TRUE(F("Notes")->IsNull()); // an empty memo is null
    EXPECT_TRUE(F("Raw")->IsNull());
}

TEST_F(AllTypesPacket, DisplayTextsAndWidths) {
    // Text is what the first record shows and Width is the field's default display width, before
    // any setter is called.
    struct Expect {
        const char* Name;
        const char* Text;
        int Width;
    };
    // The display text may hold less than the value: 12.3456 shows as $12.35, and the times drop
    // their milliseconds. Blobs show the name of their kind in brackets in place of their
    // contents.
    const Expect Table[] = {
        {"Species No", "90020", 11},
        {"Common_Name", "Clown Triggerfish", 30},
        {"Length (cm)", "50.5", 10},
        {"Unit Price (USD)", "$12.35", 10},
        {"Weight", "1234.5678", 12},
        {"Small", "-32768", 6},
        {"Big", "9007199254740993", 15},
        {"In Stock", "True", 5},
        {"Caught", "12/31/1999", 10},
        {"Feeding", "2:30:15 PM", 10},
        {"Updated", "2/29/2024 11:59:59 PM", 18},
        {"Notes", "(MEMO)", 10},
        {"Wide Notes", "(WIDEMEMO)", 10},
        {"Raw", "(BLOB)", 10},
        {"Graphic", "(GRAPHIC)", 10},
    };
    for (const Expect& E : Table) {
        SCOPED_TRACE(E.Name);
        EXPECT_EQ(F(E.Name)->DisplayText(), QString::fromUtf8(E.Text));
        EXPECT_EQ(F(E.Name)->DisplayWidth(), E.Width);
    }
    // The kind name stands only for a blob that has a value. The memo of the second record is null
    // and shows nothing.
    DS.Next();
    EXPECT_EQ(F("Notes")->DisplayText(), "");

    // The format is set while the cursor stands on a record whose length is null. Going back to
    // the first record then shows 50.5 as "50.500", so the setting belongs to the field and not to
    // the record.
    auto* Length = static_cast<TFloatField*>(F("Length (cm)"));
    Length->SetDisplayFormat(QStringLiteral("0.000"));
    DS.First();
    EXPECT_EQ(Length->DisplayText(), "50.500");
    auto* Flag = static_cast<TBooleanField*>(F("In Stock"));
    // The text before the semicolon is the one for true, and In Stock is true in the first record.
    Flag->SetDisplayValues(QStringLiteral("Yes;No"));
    EXPECT_EQ(Flag->DisplayText(), "Yes");
    // A width that was set takes the place of the default, here the 30 that came from the field's
    // size.
    F("Common_Name")->SetDisplayWidth(4);
    EXPECT_EQ(F("Common_Name")->DisplayWidth(), 4);
}

TEST_F(AllTypesPacket, PictureBlobSavesItsBytesToAStream) {
    auto* Graphic = static_cast<TBlobField*>(F("Graphic"));
    TMemoryStream Stream;
    Stream.WriteBuffer("xx", 2); // saving appends at the position
    Graphic->SaveToStream(&Stream);
    // The two bytes written beforehand are skipped, so what remains must be just the picture. Had
    // saving gone to the start of the stream, the bytes left here would be two short and no PNG.
    const QByteArray Png = Stream.Bytes().mid(2);
    EXPECT_EQ(Png.size(), Graphic->BlobSize());
    QImage Image;
    // The picture must decode before its pixels are read. At 4 by 3 pixels, (3, 2) is the last
    // one, so the checks reach from the first corner to the opposite one.
    ASSERT_TRUE(Image.loadFromData(Png, "PNG"));
    EXPECT_EQ(Image.size(), QSize(4, 3));
    EXPECT_EQ(Image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(Image.pixelColor(1, 0), QColor(0, 255, 0));
    EXPECT_EQ(Image.pixelColor(3, 2), QColor(0, 0, 255));

    // The stream given for reading starts at position 0 and holds the same bytes that SaveToStream
    // wrote.
    auto Blob = DS.CreateBlobStream(Graphic, bmRead);
    EXPECT_EQ(Blob->Position(), 0);
    EXPECT_EQ(Blob->ReadRemaining(), Png);
    // Blob streams are for reading only, and only for blob fields. Both misuses must throw and not
    // return a stream.
    EXPECT_THROW(DS.CreateBlobStream(Graphic, bmWrite), EDatabaseError);
    EXPECT_THROW(DS.CreateBlobStream(F("Species No"), bmRead), EDatabaseError);

    // Memos save their text's bytes: UTF-8 for memos, UTF-16 for wide memos.
    TMemoryStream MemoStream;
    // QString's size counts UTF-16 units, so twice that is the byte count even though the dolphin
    // takes two units: 13 units give 26 bytes. A byte order mark in front would make the size
    // wrong.
    static_cast<TBlobField*>(F("Wide Notes"))->SaveToStream(&MemoStream);
    EXPECT_EQ(MemoStream.Size(), F("Wide Notes")->AsString().size() * 2);
}

// One field of the given type holding Text, read back as a variant; an error gives its message.
Variant ReadOneValue(const char* FieldType, const char* Text, QString* Error = nullptr) {
    // Both arguments go into the XML unescaped, so Text must not hold quotes, ampersands or angle
    // brackets; these would break the packet instead of testing the value. The field has no WIDTH.
    const QByteArray Xml = QByteArray("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"V\" fieldtype=\"") +
                           FieldType + "\"/></FIELDS></METADATA><ROWDATA><ROW V=\"" + Text +
                           "\"/></ROWDATA></DATAPACKET>";
    TClientDataSet DS(nullptr);
    try {
        // The name "t" is what the error messages quote, and EncodingsAndRanges looks for it.
        DS.LoadFromBytes(Xml, QStringLiteral("t"));
    } catch (const EDataPacketError& E) {
        if (Error != nullptr) *Error = E.Message();
        // Unassigned means refused and is kept apart from null, which an empty number gives
        // without an error. Only packet errors are turned into this result; an exception of
        // another type leaves the function and fails the test.
        return Variant::Unassigned();
    }
    // The load leaves the cursor on the only record. The variant is returned by value, as the
    // dataset ends with this function.
    return DS.Fields()->Fields(0)->Value();
}

TEST(PacketValues, EncodingsAndRanges) {
    struct Case {
        const char* Type;
        const char* Text;
        Variant Expected; // Unassigned: the value is refused
    };
    // A default-made variant is empty, and the loop below takes IsEmpty as the sign that an error
    // is expected.
    const Variant Refused;
    // Fixed values count ten-thousandths: 0.00015 is 1.5 and rounds to the even 2, 0.00005 is 0.5
    // and rounds to 0, and -1.23456 is -12345.6 and becomes -12346. Dates are days since 30
    // December 1899, which puts 29 February 2000 at 36585; 1900 had no leap day. In times, the
    // milliseconds may follow the seconds without a separator, so "12:00:00000" is noon. 29
    // December 1899 at six is day -1 with 0.25 added away from zero, hence -1.25.
    const Case Table[] = {
        {"i1", "-128", -128},
        {"i1", "-129", Refused},
        {"ui1", "255", 255},
        {"ui1", "256", Refused},
        {"ui1", "-1", Refused},
        {"i2", " 12 ", 12},
        {"i4", "2147483648", Refused},
        {"i4", "1.0", Refused},
        {"ui4", "4294967295", 4294967295LL},
        {"i8", "-9223372036854775808", (long long)INT64_MIN},
        {"ui8", "18446744073709551615", Refused}, // beyond what the 64-bit field holds
        {"i8", "999999999999999999", 999999999999999999LL},
        {"i8", "-9223372036854775807", -9223372036854775807LL},
        {"i8", "9223372036854775808", Refused},
        {"i8", "99999999999999999999", Refused},
        {"i4", "007", 7},
        {"i4", "-0", 0},
        {"i4", "+5", 5},
        {"i4", "-", Refused},
        {"i4", "--1", Refused},
        {"i4", "12a", Refused},
        {"i4", "1 2", Refused},
        {"i4", "\xef\xbc\x91", Refused}, // a full-width digit
        {"r8", "1e300", 1e300},
        {"r8", "-2.5E-3", -0.0025},
        {"r8", "nan", Refused},
        {"fixed", "0.00005", Variant::FromCurrency(0)},       // half to even
        {"fixed", "0.00015", Variant::FromCurrency(2)},       // half to even
        {"fixed", "0.000051", Variant::FromCurrency(1)},      // more than half
        {"fixed", "-1.23456", Variant::FromCurrency(-12346)}, // rounds away
        {"fixed", "922337203685477.5807", Variant::FromCurrency(INT64_MAX)},
        {"fixed", "922337203685477.5808", Refused},
        {"fixed", "1.2.3", Refused},
        {"fixed", "-", Refused},
        {"boolean", "True", true},
        {"boolean", "0", false},
        {"boolean", "yes", Refused},
        {"date", "20000229", Variant::FromDate(36585)},
        {"date", "2000-02-29", Variant::FromDate(36585)},
        {"date", "19000229", Refused},
        {"date", "2000-2-29", Refused},
        {"time", "12:00", Variant::FromDate(0.5)},
        {"time", "120000", Variant::FromDate(0.5)},
        {"time", "12:00:00000", Variant::FromDate(0.5)},
        {"time", "06:00:00.5", Variant::FromDate(0.25 + 0.5 / 86400)},
        {"time", "1200000", Refused},
        {"time", "24:00:00", Refused},
        {"time", "12:0:00", Refused},
        {"datetime", "20000229T12:00:00000", Variant::FromDate(36585.5)},
        {"datetime", "20000229", Variant::FromDate(36585)},
        {"datetime", "18991229T06:00:00000", Variant::FromDate(-1.25)}, // before day 0 the time still adds
        {"datetime", "20000229T", Refused},
    };
    for (const Case& C : Table) {
        SCOPED_TRACE(std::string(C.Type) + " " + C.Text);
        QString Error;
        const Variant Got = ReadOneValue(C.Type, C.Text, &Error);
        // The refused cases must be sorted out first, since an empty expectation has no value to
        // compare with.
        if (C.Expected.IsEmpty()) {
            EXPECT_TRUE(Got.IsEmpty()) << Got.ToString().toStdString();
            // The checked part ends with the quote that opens the refused text, so the wording
            // after it may differ from type to type.
            EXPECT_TRUE(Error.startsWith("Data packet \"t\", row 1, field \"V\": '")) << Error.toStdString();
        } else if (C.Expected.IsDate()) {
            ASSERT_TRUE(Got.IsDate()) << Error.toStdString();
            // Dates are compared as raw day numbers with a tolerance, because a time is a fraction
            // that a double cannot always hold exactly.
            EXPECT_NEAR(Got.RawDouble(), C.Expected.RawDouble(), 1e-9);
        } else
            EXPECT_TRUE(VarSameValue(Got, C.Expected)) << Got.ToString().toStdString() << Error.toStdString();
    }
}

TEST(PacketValues, FloatsReadAsQtReadsTheirText) {
    // Plain decimals take a shorter way than other texts; both must give Qt's value to the last bit.
    const char* const Texts[] = {
        "12.25",
        "-0.5",
        "0",
        "-0",
        "0.0",
        "007.5",
        "0.1",
        "0.30000000000000004",
        "5.",
        ".5",
        "-.5",
        "9007199254740993",
        "123456789012345678901234567890",
        "3.14159265358979323846264338327950288",
        "1.7976931348623157e308",
        "1e400",
        "+2.5",
        "1,5",
        " 42.125 ",
        "1e5",
        "-",
        "1.2.3",
        "1-2",
        "",
        "4.9406564584124654e-324",
        "0.000000000000000000000000000001",
    };
    for (const char* Text : Texts) {
        SCOPED_TRACE(Text);
        // These two lines prepare the text the way the packet reader accepts it: blanks around it
        // are dropped and a lone comma counts as the decimal point. Without them Qt would refuse
        // "1,5" and " 42.125 ", which the packet reads as numbers.
        QString T = QString::fromLatin1(Text).trimmed();
        if (T.contains(u',') && !T.contains(u'.')) T.replace(u',', u'.');
        bool Ok = false;
        const double Expected = T.toDouble(&Ok);
        const Variant Got = ReadOneValue("r8", Text);
        // "1e400" is too large for a double and must be refused, not read as infinity.
        if (!Ok || !std::isfinite(Expected)) {
            // Two results are right here: texts such as "-" or "1.2.3" are refused and give empty,
            // while the empty text is read as null.
            EXPECT_TRUE(Got.IsEmpty() || Got.IsNull()) << Got.ToString().toStdString();
            continue;
        }
        ASSERT_TRUE(Got.IsNumeric()) << Got.ToString().toStdString();
        // The comparison is exact on purpose, as a difference in the last bit is just what the
        // test looks for.
        EXPECT_EQ(Got.ToDouble(), Expected);
        // Equality does not tell -0 from 0, so the sign is compared by itself.
        EXPECT_EQ(std::signbit(Got.ToDouble()), std::signbit(Expected));
    }
}

TEST(PacketNames, EscapesWhatXmlNamesCannotHold) {
    struct Case {
        const char* Name;
        const char* Encoded;
    };
    // An escape is _x, four hex digits of the character and a closing underscore, so "(" becomes
    // _x0028_. A digit is escaped only where it begins the name. The underscore of "a_x0041_b" has
    // to be escaped, or decoding would give "aAb"; the one in "Common_Name" begins no escape and
    // stays. The colon is escaped too, since XML reads it as the end of a namespace prefix.
    const Case Table[] = {
        {"Company", "Company"},
        {"Common_Name", "Common_Name"},
        {"Unit Price (USD)", "Unit_x0020_Price_x0020__x0028_USD_x0029_"},
        {"Length (cm)", "Length_x0020__x0028_cm_x0029_"},
        {"1st", "_x0031_st"},
        {"a_x0041_b", "a_x005F_x0041_b"}, // an underscore that would read as an escape
        {"Größe", "Größe"},
        {"Rate%", "Rate_x0025_"},
        {"Ship:To", "Ship_x003A_To"},
        {"a-b.c", "a-b.c"},
    };
    for (const Case& C : Table) {
        const QString Name = QString::fromUtf8(C.Name);
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(EncodePacketName(Name), QString::fromUtf8(C.Encoded));
        // The encoded form alone is not enough: two names could share it. Decoding it back to the
        // same name rules that out.
        EXPECT_EQ(DecodePacketName(EncodePacketName(Name)), Name);
    }
    EXPECT_EQ(DecodePacketName(QStringLiteral("Unit_x0020_Price_x0020__x0028_usd_x0029_")),
              "Unit Price (usd)");
    EXPECT_EQ(DecodePacketName(QStringLiteral("a_x00e9_")), QString::fromUtf8("aé")); // lower-case digits
    // G is no hex digit, so this is no escape and the text stays as it is, without an error.
    EXPECT_EQ(DecodePacketName(QStringLiteral("a_x00G9_")), "a_x00G9_");
}

TEST(PacketRoundTrip, WrittenPacketReadsBackEqual) {
    TClientDataSet Source(nullptr);
    Source.LoadFromFile(PacketDataPath(QStringLiteral("alltypes.xml")));
    TClientDataSet Copy(nullptr);
    Copy.LoadFromBytes(Source.SaveToBytes(), QStringLiteral("copy"));
    // Both counts must match before the loops below, which use the copy's field indexes on the
    // source and test only the source for its end.
    ASSERT_EQ(Copy.FieldCount(), Source.FieldCount());
    ASSERT_EQ(Copy.RecordCount(), Source.RecordCount());
    for (int I = 0; I < Copy.FieldCount(); ++I) {
        EXPECT_EQ(Copy.Fields()->Fields(I)->FieldName(), Source.Fields()->Fields(I)->FieldName());
        EXPECT_EQ(Copy.Fields()->Fields(I)->DataType(), Source.Fields()->Fields(I)->DataType());
        EXPECT_EQ(Copy.Fields()->Fields(I)->Size(), Source.Fields()->Fields(I)->Size());
    }
    // The two datasets move in step. Neither has an index, so both run in the order the records
    // were stored.
    for (Source.First(), Copy.First(); !Source.Eof(); Source.Next(), Copy.Next()) {
        for (int I = 0; I < Copy.FieldCount(); ++I) {
            TField* A = Source.Fields()->Fields(I);
            TField* B = Copy.Fields()->Fields(I);
            SCOPED_TRACE(A->FieldName().toStdString() + " row " + std::to_string(Source.RecNo()));
            // Null is compared by itself, as two blobs could both have no bytes while only one of
            // them is null.
            EXPECT_EQ(A->IsNull(), B->IsNull());
            if (A->IsBlob())
                EXPECT_EQ(static_cast<TBlobField*>(A)->Bytes(), static_cast<TBlobField*>(B)->Bytes());
            else
                EXPECT_TRUE(VarSameValue(A->Value(), B->Value()));
        }
    }
}

// The variant kinds of the first Fields fields of every record, in the dataset's order.
std::vector<std::vector<VarKind>> CellKinds(TClientDataSet& DS, int Fields) {
    // Fields must not be larger than the dataset's field count, as the index is not checked here.
    std::vector<std::vector<VarKind>> Rows;
    // The walk leaves the cursor at the end, so a caller that reads fields afterwards has to call
    // First.
    for (DS.First(); !DS.Eof(); DS.Next()) {
        std::vector<VarKind> Row;
        for (int I = 0; I < Fields; ++I) Row.push_back(DS.Fields()->Fields(I)->Value().Kind());
        Rows.push_back(Row);
    }
    return Rows;
}

// Records are kept in typed columns: every value reads back in the variant kind its field type gives,
// nulls stay apart from empty texts, and a text index orders the packed texts as the variants did.
TEST(PacketStore, CellsReadBackInTheKindsTheirTypesKeep) {
    // The dataset is built from definitions and not from a packet, so this covers what
    // AppendRecord makes of variants whose kind differs from the field's type.
    TClientDataSet DS(nullptr);
    DS.FieldDefs()->Add(QStringLiteral("Name"), ftString, 10);
    DS.FieldDefs()->Add(QStringLiteral("Small"), ftSmallint);
    DS.FieldDefs()->Add(QStringLiteral("Big"), ftLargeint);
    DS.FieldDefs()->Add(QStringLiteral("Real"), ftFloat);
    DS.FieldDefs()->Add(QStringLiteral("Money"), ftCurrency);
    DS.FieldDefs()->Add(QStringLiteral("Day"), ftDate);
    DS.FieldDefs()->Add(QStringLiteral("Flag"), ftBoolean);
    DS.FieldDefs()->Add(QStringLiteral("Fixed"), ftBCD, 2);
    DS.FieldDefs()->Add(QStringLiteral("Note"), ftMemo);
    DS.CreateDataSet();
    // Several values arrive in a foreign kind: the text "12" for the smallint, the integer 3 for
    // the currency and the text "1.25" for the BCD field. 1 << 40 does not fit into 32 bits, so a
    // column that narrowed it would show.
    DS.AppendRecord({Variant(QStringLiteral("b")), Variant(QStringLiteral("12")), Variant(1LL << 40),
                     Variant(2.5), Variant(3), Variant::FromDate(45000.5), Variant(true),
                     Variant(QStringLiteral("1.25")), Variant(QStringLiteral("memo"))});
    // A list shorter than the fields is allowed, and the fields it leaves out become null. The
    // empty QString at its head is a value all the same.
    DS.AppendRecord({Variant(QString()), Variant(-7)});
    // The unassigned variant in the fifth place ends up as null, just like the explicit nulls
    // around it.
    DS.AppendRecord({Variant(QStringLiteral("A")), Variant::Null(), Variant::Null(), Variant::Null(),
                     Variant(), Variant::Null(), Variant(false)});
    // Zeros are values: these three must read back as numbers, not as null.
    DS.AppendRecord({Variant::Null(), Variant(0), Variant(0LL), Variant(0.0)});
    DS.AppendRecord({Variant(QStringLiteral("a"))});
    ASSERT_EQ(DS.RecordCount(), 5);

    using K = VarKind;
    // One row for each record and one kind for each of the first eight fields; the memo in the
    // ninth is checked by its bytes further down.
    const std::vector<std::vector<VarKind>> Expected = {
        {K::String, K::Int, K::Int64, K::Double, K::Currency, K::Date, K::Bool, K::Currency},
        {K::String, K::Int, K::Null, K::Null, K::Null, K::Null, K::Null, K::Null},
        {K::String, K::Null, K::Null, K::Null, K::Null, K::Null, K::Bool, K::Null},
        {K::Null, K::Int, K::Int64, K::Double, K::Null, K::Null, K::Null, K::Null},
        {K::String, K::Null, K::Null, K::Null, K::Null, K::Null, K::Null, K::Null},
    };
    EXPECT_EQ(CellKinds(DS, 8), Expected);
    DS.First();
    EXPECT_EQ(DS.FieldByName(QStringLiteral("Small"))->Value().ToInt(), 12);
    EXPECT_EQ(DS.FieldByName(QStringLiteral("Big"))->Value().ToInt64(), 1LL << 40);
    // The half day survives, so a date field does not cut its value down to whole days.
    EXPECT_EQ(DS.FieldByName(QStringLiteral("Day"))->Value().ToDouble(), 45000.5);
    // 1.25 in ten-thousandths is 12500; the field's size of 2 does not change the scale.
    EXPECT_EQ(DS.FieldByName(QStringLiteral("Fixed"))->Value().RawInt64(), 12500);
    EXPECT_EQ(static_cast<TBlobField*>(DS.FieldByName(QStringLiteral("Note")))->Bytes(), "memo");
    DS.Next();
    EXPECT_FALSE(DS.FieldByName(QStringLiteral("Name"))->IsNull()); // an empty text is no null
    EXPECT_EQ(DS.FieldByName(QStringLiteral("Name"))->Value().ToString(), "");

    // Null first, then ignoring case, then upper before lower case; ties keep their order.
    DS.SetIndexFieldNames(QStringLiteral("Name"));
    QStringList Order;
    // A null reads as an empty text, so it is given a marker of its own. Without that, the first
    // two entries of the list would look alike and could change places unseen.
    for (DS.First(); !DS.Eof(); DS.Next())
        Order << (DS.FieldByName(QStringLiteral("Name"))->IsNull()
                      ? QStringLiteral("<null>")
                      : DS.FieldByName(QStringLiteral("Name"))->AsString());
    EXPECT_EQ(Order, QStringList({"<null>", "", "A", "a", "b"}));

    TClientDataSet Copy(nullptr);
    Copy.LoadFromBytes(DS.SaveToBytes(), QStringLiteral("copy"));
    // The copy needs the same index as the original, because CellKinds walks in the dataset's
    // order and would otherwise compare different records.
    Copy.SetIndexFieldNames(QStringLiteral("Name"));
    EXPECT_EQ(CellKinds(DS, 8), CellKinds(Copy, 8));
}

// A text column keeps its repeated texts once and packs mostly distinct ones, switching over while rows
// are added, a byte a character while its texts are Latin-1: every cell, null and empty text reads back
// the same on both sides of each switch, a text index orders them as texts compare (case folding beyond
// Latin-1 included: the micro sign folds to a Greek letter), and a saved copy reads back equal.
TEST(PacketStore, SharedAndPackedTextsReadBackAlike) {
    struct TCase {
        const char* Name;
        int WideRow; // the row of the first text beyond Latin-1, -1 for none
    };
    // The wide row must not be a multiple of 97 or 89, or Cell would answer with null or an empty
    // text before it got to the wide one. Rows 5 and 8000 are neither.
    const TCase Cases[] = {{"Latin-1 only", -1}, {"wide among the words", 5}, {"wide once packed", 8000}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TClientDataSet DS(nullptr);
        DS.FieldDefs()->Add(QStringLiteral("Repeated"), ftString, 20);
        DS.FieldDefs()->Add(QStringLiteral("Distinct"), ftWideString, 20);
        DS.CreateDataSet();
        const int Rows = 9000;
        // Cell depends only on the row number and the column, so the checks below work out the
        // expected value again instead of keeping a second copy of the data. The order of the
        // tests matters: row 0 is a multiple of both 97 and 89 and is null.
        const auto Cell = [&](int I, bool Distinct) -> Variant {
            if (I % 97 == 0) return Variant::Null();
            if (I % 89 == 0) return Variant(QString());
            // Only thirteen different city texts occur in this column, against thousands in the
            // other one.
            if (!Distinct) return Variant(QStringLiteral("City %1").arg(I % 13));
            if (I == Case.WideRow) return Variant(QStringLiteral("Łódź %1").arg(I));
            if (I % 101 == 0) return Variant(QStringLiteral("µ %1").arg(I));
            if (I % 103 == 0) return Variant(QStringLiteral("À %1").arg(I));
            // The number falls as the row rises and the case of the first letter alternates, so
            // the sorted order is far from the order of entry. An index that merely kept the rows
            // as they came would fail.
            return Variant((I % 2 ? QStringLiteral("Ärzte %1") : QStringLiteral("ärzte %1")).arg(Rows - I));
        };
        for (int I = 0; I < Rows; ++I) DS.AppendRecord({Cell(I, false), Cell(I, true)});
        TField* Repeated = DS.FieldByName(QStringLiteral("Repeated"));
        TField* Distinct = DS.FieldByName(QStringLiteral("Distinct"));
        // Null has to be asked for on both sides: AsString gives an empty text for a null as well,
        // and a null in place of the empty text of row 89 would pass unseen.
        const auto Same = [](TField* F, const Variant& V) {
            return V.IsNull() ? F->IsNull()
                              : !F->IsNull() && F->Value().IsString() && F->AsString() == V.ToString();
        };
        int I = 0;
        for (DS.First(); !DS.Eof(); DS.Next(), ++I) {
            ASSERT_TRUE(Same(Repeated, Cell(I, false))) << "row " << I;
            ASSERT_TRUE(Same(Distinct, Cell(I, true))) << "row " << I;
        }
        // A walk that ended too early would pass the loop above, so the number of rows visited is
        // checked as well.
        EXPECT_EQ(I, Rows);

        // Null first, then ignoring case, then by case; ties in their order.
        std::vector<int> Expected(Rows);
        for (int R = 0; R < Rows; ++R) Expected[size_t(R)] = R;
        // The sort must be stable: the nulls are equal to one another, and so are the empty texts,
        // and the index is expected to leave such rows in the order they were added.
        std::stable_sort(Expected.begin(), Expected.end(), [&](int A, int B) {
            const Variant X = Cell(A, true), Y = Cell(B, true);
            // Two nulls compare as not less in either direction, which std::stable_sort requires
            // of equal elements.
            if (X.IsNull() || Y.IsNull()) return X.IsNull() && !Y.IsNull();
            int C = X.ToString().compare(Y.ToString(), Qt::CaseInsensitive);
            if (C == 0) C = X.ToString().compare(Y.ToString(), Qt::CaseSensitive);
            return C < 0;
        });
        DS.SetIndexFieldNames(QStringLiteral("Distinct"));
        I = 0;
        for (DS.First(); !DS.Eof(); DS.Next(), ++I)
            ASSERT_TRUE(Same(Distinct, Cell(Expected[size_t(I)], true))) << "position " << I;

        TClientDataSet Copy(nullptr);
        Copy.LoadFromBytes(DS.SaveToBytes(), QStringLiteral("copy"));
        // The original has an index and the copy has none. The bytes can match only because a
        // saved packet keeps the order in which the rows were added, and the walk below relies on
        // that order too.
        EXPECT_EQ(Copy.SaveToBytes(), DS.SaveToBytes());
        I = 0;
        for (Copy.First(); !Copy.Eof(); Copy.Next(), ++I)
            ASSERT_TRUE(Same(Copy.FieldByName(QStringLiteral("Distinct")), Cell(I, true))) << "row " << I;
    }
}

TEST(PacketRoundTrip, TextsWithMarkupAndLineBreaksSurvive) {
    TClientDataSet DS(nullptr);
    DS.FieldDefs()->Add(QStringLiteral("Text (raw)"), ftString, 50);
    DS.FieldDefs()->Add(QStringLiteral("Memo"), ftMemo);
    DS.CreateDataSet();
    // XML readers turn a raw tab or line break inside an attribute value into a space, so these
    // characters survive only if they are written as character references. The quotes, angle
    // brackets and ampersand need escaping for the packet to be well-formed at all.
    const QString Tricky = QStringLiteral("a\"b'c<d>&e\tf\r\ng  h");
    DS.AppendRecord({Tricky, Tricky});
    TClientDataSet Copy(nullptr);
    Copy.LoadFromBytes(DS.SaveToBytes(), QStringLiteral("copy"));
    EXPECT_EQ(Copy.FieldByName(QStringLiteral("Text (raw)"))->AsString(), Tricky);
    EXPECT_EQ(Copy.FieldByName(QStringLiteral("Memo"))->AsString(), Tricky);

    // A control character XML cannot carry is refused instead of writing a packet nobody can read.
    DS.AppendRecord({QStringLiteral("bell\x07"), Variant::Null()});
    // The record was accepted when it was appended; the refusal comes on saving.
    EXPECT_THROW(DS.SaveToBytes(), EDatabaseError);
}

TEST(PacketRoundTrip, SaveToFileWritesAReadablePacket) {
    // The directory and the file in it are removed when Dir goes out of scope.
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("saved.xml"));
    TClientDataSet DS(nullptr);
    DS.LoadFromFile(PacketDataPath(QStringLiteral("orders.xml")));
    DS.SetIndexFieldNames(QStringLiteral("CustNo")); // the file keeps the order the rows came in
    DS.SaveToFile(Path);
    TClientDataSet Copy(nullptr);
    Copy.SetFileName(Path);
    // The structure is known before opening, as a closed dataset's field definitions.
    TStringList Names;
    // The names come from the file that SetFileName named, while the dataset is still closed. The
    // check of Active below makes sure that asking for them did not open it.
    Copy.GetFieldNames(&Names);
    EXPECT_EQ(Names.ToStringList(), (QStringList{"OrderNo", "CustNo", "SaleDate", "ItemsTotal"}));
    EXPECT_EQ(Copy.FieldDefs()->Find(QStringLiteral("SaleDate"))->DataType(), ftDateTime);
    EXPECT_FALSE(Copy.Active());
    Copy.Open(); // reads FileName
    EXPECT_EQ(Copy.RecordCount(), 7);
    // The first record shows that the rows were not written in the order of CustNo.
    EXPECT_EQ(Copy.FieldByName(QStringLiteral("OrderNo"))->AsInteger(), 1003);
}

// These fields are shared by the row errors below. Id is a 16-bit integer, which is why 40000 is
// out of range, and "Unit Price" has a blank, so rows must spell it Unit_x0020_Price while
// messages show the plain name.
const char* const GoodFields = R"(<METADATA><FIELDS>
<FIELD attrname="Id" fieldtype="i2"/><FIELD attrname="Unit Price" fieldtype="r8"/>
<FIELD attrname="Day" fieldtype="date"/><FIELD attrname="Pic" fieldtype="bin.hex" SUBTYPE="Graphics"/>
</FIELDS></METADATA>)";

// Rows is pasted in as it stands, so a caller can pass a row that is cut off or badly formed and
// have it reach the reader.
QByteArray WithRows(const char* Rows) {
    return QByteArray("<DATAPACKET Version=\"2.0\">") + GoodFields + "<ROWDATA>" + Rows +
           "</ROWDATA></DATAPACKET>";
}

TEST(PacketErrors, NameTheFileTheRowAndTheField) {
    // Message is what follows the quoted file name, and only the beginning is compared. An entry
    // may therefore stop early, as the one for malformed XML does before the column number.
    const struct {
        const char* Label;
        QByteArray Xml;
        const char* Message;
    } Table[] = {
        {"not well-formed", "<DATAPACKET><METADATA><FIELDS></METADATA></DATAPACKET>", ": line 1, column "},
        {"truncated row", WithRows("<ROW Id=\"1\"/><ROW Id=\"2\""), ", row 2: line "},
        {"wrong root", "<PACKET/>", ": the root element is <PACKET>, not <DATAPACKET>"},
        {"no metadata", "<DATAPACKET><ROWDATA/></DATAPACKET>", ": ROWDATA comes before METADATA"},
        {"unknown type",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Odd (x)\" "
         "fieldtype=\"nested\"/></FIELDS></METADATA>"
         "</DATAPACKET>",
         ", field \"Odd (x)\": unknown field type \"nested\""},
        {"unknown subtype",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"B\" fieldtype=\"bin.hex\" "
         "SUBTYPE=\"Ole\"/></FIELDS>"
         "</METADATA></DATAPACKET>",
         ", field \"B\": unknown field type \"bin.hex\" with SUBTYPE \"Ole\""},
        {"no attrname",
         "<DATAPACKET><METADATA><FIELDS><FIELD fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>",
         ": FIELD number 1 has no attrname"},
        {"duplicate field",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/><FIELD attrname=\"a\" "
         "fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>",
         ", field \"a\": Duplicate field name 'a'"},
        {"bad integer", WithRows("<ROW Id=\"1\"/><ROW Id=\"12x\"/>"),
         ", row 2, field \"Id\": '12x' is not a valid integer value"},
        {"integer out of range", WithRows("<ROW Id=\"40000\"/>"),
         ", row 1, field \"Id\": '40000' is not a valid integer"},
        {"bad float", WithRows("<ROW Unit_x0020_Price=\"1.2.3\"/>"),
         ", row 1, field \"Unit Price\": '1.2.3' is not a valid floating point value"},
        {"infinite float", WithRows("<ROW Unit_x0020_Price=\"inf\"/>"),
         ", row 1, field \"Unit Price\": 'inf'"},
        {"bad date", WithRows("<ROW Day=\"20230230\"/>"),
         ", row 1, field \"Day\": '20230230' is not a valid date value"},
        {"bad base64", WithRows("<ROW Pic=\"@@@\"/>"),
         ", row 1, field \"Pic\": '@@@' is not a valid base64 value"},
        {"unknown attribute", WithRows("<ROW Idd=\"1\"/>"), ", row 1: the attribute \"Idd\" names no field"},
    };
    QTemporaryDir Dir;
    for (const auto& C : Table) {
        SCOPED_TRACE(C.Label);
        const QString Path = Dir.filePath(QStringLiteral("bad.xml"));
        // Each case writes over the same file, so the path in the expected message is the same for
        // all of them.
        WriteFileAtomically(Path, C.Xml);
        TClientDataSet DS(nullptr);
        try {
            DS.LoadFromFile(Path);
            // This records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EDataPacketError& E) {
            const QString Expected =
                QStringLiteral("Data packet \"%1\"").arg(Path) + QString::fromUtf8(C.Message);
            EXPECT_TRUE(E.Message().startsWith(Expected)) << E.Message().toStdString();
        }
        // The dataset had nothing loaded before, so a failed load must leave it closed and not
        // open with the rows read up to the error.
        EXPECT_FALSE(DS.Active());
    }
}

TEST(PacketErrors, FailedLoadKeepsTheOldRecords) {
    TClientDataSet DS(nullptr);
    DS.LoadFromFile(PacketDataPath(QStringLiteral("customer.xml")));
    // The cursor is moved off the first record so that the last check also shows the position was
    // kept; a dataset that went back to its start would give another record.
    DS.Next();
    const QString Company = DS.FieldByName(QStringLiteral("Company"))->AsString();
    // The field definitions in this packet are good and only its row is bad. The load gets past
    // the metadata before it fails, so neither the old fields nor the old records may be given up
    // until the whole packet has been read.
    EXPECT_THROW(DS.LoadFromBytes(WithRows("<ROW Id=\"x\"/>"), QStringLiteral("bad")), EDataPacketError);
    EXPECT_TRUE(DS.Active());
    EXPECT_EQ(DS.RecordCount(), 5);
    EXPECT_EQ(DS.FieldByName(QStringLiteral("Company"))->AsString(), Company);
}

TEST(PacketErrors, MissingFileFailsOnlyThatDataset) {
    TClientDataSet Missing(nullptr), Present(nullptr);
    const QString Path = PacketDataPath(QStringLiteral("no-such-table.xml"));
    // A file that cannot be opened has its own exception type, apart from the one for a packet
    // with bad contents, and its message has to name the path.
    try {
        Missing.LoadFromFile(Path);
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError& E) {
        EXPECT_TRUE(E.Message().contains(Path)) << E.Message().toStdString();
    }
    EXPECT_FALSE(Missing.Active());
    EXPECT_THROW(Missing.Open(), EDatabaseError); // nothing loaded, no file name
    // A second dataset loads as usual after the first one failed.
    Present.LoadFromFile(PacketDataPath(QStringLiteral("customer.xml")));
    EXPECT_EQ(Present.RecordCount(), 5);
}

TEST(PacketErrors, StreamsAreNamedInMessages) {
    TStringStream Stream(
        QStringLiteral("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"X\" fieldtype=\"i4\"/>"
                       "</FIELDS></METADATA><ROWDATA><ROW X=\"?\"/></ROWDATA></DATAPACKET>"));
    TClientDataSet DS(nullptr);
    try {
        DS.LoadFromStream(&Stream);
        ADD_FAILURE() << "no error";
    } catch (const EDataPacketError& E) {
        // A stream has no file name, so a fixed name in brackets stands in its place. Here the
        // whole message is compared, not just its beginning.
        EXPECT_EQ(E.Message(),
                  "Data packet \"(stream)\", row 1, field \"X\": '?' is not a valid integer value");
    }
}

// Rows are read by a scanner of their own while they are plain, and by the XML reader otherwise (a DTD
// turns the scanner off). Both must give the same records, the same errors and the same positions.
TEST(PacketRows, ScannedRowsReadAsTheXmlReaderReadsThem) {
    const char* const Fields = "<METADATA><FIELDS><FIELD attrname=\"Id\" fieldtype=\"i4\"/>"
                               "<FIELD attrname=\"Name\" fieldtype=\"string.uni\" WIDTH=\"40\"/>"
                               "<FIELD attrname=\"Unit Price\" fieldtype=\"r8\"/></FIELDS></METADATA>";
    // The checks at the end of this test pick entries by index, so a new case belongs after the
    // ones they use; put in earlier, it would shift them.
    const char* const Rows[] = {
        "<ROW Id=\"1\" Name=\"plain\" Unit_x0020_Price=\"2.5\"/>",
        "<ROW Id='2' Name='single &amp; &lt;quoted&gt; &quot;x&quot; &apos;y&apos;'/>",
        "<ROW Id=\"3\" Name=\"refs &#65;&#x42;&#x263A;&#x1F600; end\"/>",
        "<ROW Id=\"4\" Name=\"tab\tnew\nline\r\ncr\rend\"/>",
        "<ROW Id=\"5\" Name=\"Gr\xc3\xbc\xc3\x9f"
        "e \xf0\x9f\x98\x80\"/>",
        "<ROW   Id = \"6\"\n  Name\t=\t\"spaced\" ></ROW >",
        "<ROW Id=\"7\" RowState=\"4\"/>\n\n<ROW Id=\"8\" Name=\"\"/>",
        "<ROW/><ROW></ROW>",
        "<ROW Id=\"9\"/><!-- a comment --><ROW Id=\"10\"/><ROW Id=\"11\"/>",
        "<ROW Id=\"12\"/><OTHER><ROW Id=\"99\"/></OTHER><ROW Id=\"13\"/>",
        // A value shorter than the one before it, names out of their order, one name for two places.
        "<ROW Id=\"14\" Name=\"a longer name\"/><ROW Id=\"15\" Name=\"ab\"/><ROW Id=\"16\" Name=\"\"/>",
        "<ROW Name=\"first\" Id=\"17\" Unit_x0020_Price=\"1\"/><ROW Unit_x0020_Price=\"2\" Id=\"18\"/>",
        "<ROW Id=\"19\" Unit_x0020_Price=\"3\" Name=\"x\"/><ROW Id=\"20\" Id_=\"1\"/>",
        // Errors: each must read the same with either reader.
        "<ROW Id=\"1\"/><ROW Id=\"2\" Id=\"3\"/>",
        "<ROW Id=\"1\"/><ROW Idd=\"2\"/>",
        "<ROW Id=\"1\"/>\n<ROW Id=\"2x\"/>",
        "<ROW Id=\"1\"/><ROW Id=\"2\"",
        "<ROW Id=\"1\" Name=\"&bogus;\"/>",
        "<ROW Id=\"1\" Name=\"a<b\"/>",
        "<ROW Id=\"1\" Name=\"&#1;\"/>",
        "<ROW Id=\"1\"Name=\"x\"/>",
        "<ROW Id=\"1\" Name=\"\xc3\x28\"/>",
        "<ROW Id=\"1\"/>\n<ROW Id=\"2\"/>\n   </ROWDATAX></DATAPACKET>",
        "<ROW Id=\"1\"/>\n\n<ROW Id=\"2\"/>  <ROW Id=\"3\"></ROWX>",
    };
    const auto Load = [&](const char* RowsXml, bool WithDtd) {
        QByteArray Xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        if (WithDtd) Xml += "<!DOCTYPE DATAPACKET>";
        Xml += QByteArray("\n<DATAPACKET Version=\"2.0\">") + Fields + "<ROWDATA>" + RowsXml +
               "</ROWDATA></DATAPACKET>\n";
        // The result holds one text for each record, or a single one with the message if the load
        // failed. Comparing two lists thus covers values, record counts and errors at once.
        QStringList Out;
        TClientDataSet DS(nullptr);
        try {
            DS.LoadFromBytes(Xml, QStringLiteral("p"));
            for (DS.First(); !DS.Eof(); DS.Next()) {
                QStringList Cells;
                for (int I = 0; I < DS.FieldCount(); ++I) {
                    TField* F = DS.Fields()->Fields(I);
                    // Null gets a marker of its own, so that a reader which mixed up an absent
                    // attribute and an empty one would be caught.
                    Cells << (F->IsNull() ? QStringLiteral("(null)") : F->AsString());
                }
                Out << Cells.join(u'|');
            }
        } catch (const EDataPacketError& E) {
            Out << QStringLiteral("error: ") + E.Message();
        }
        return Out;
    };
    for (const char* R : Rows) {
        SCOPED_TRACE(R);
        // This shows only that both ways agree; that the values themselves are right is checked
        // for chosen rows at the end.
        EXPECT_EQ(Load(R, false), Load(R, true));
    }
    // More than the megabyte the reader keeps before it drops what it has read, on one line and on
    // many: the error after them names the same line and column.
    for (const char* Between : {"", "\n", "\r\n\t "}) {
        SCOPED_TRACE(Between);
        QByteArray Long;
        // Each row takes about 31 bytes, so 60000 of them come to some 1.85 million bytes. The
        // name holds a two-byte and a four-byte character, so a column counted in bytes would
        // differ from one counted in characters.
        for (int I = 0; I < 60000; ++I)
            Long += QByteArray("<ROW Id=\"") + QByteArray::number(I) +
                    "\" Name=\"\xc3\xa9\xf0\x9f\x98\x80\"/>" + Between;
        // The end tag does not match, which puts the error behind all the rows, where the line and
        // column depend on everything that was counted before.
        Long += "<ROW Id=\"1\"/> </ROWDATAX>";
        const QStringList Scanned = Load(Long.constData(), false);
        EXPECT_EQ(Scanned, Load(Long.constData(), true));
        // A single entry means the load failed as intended and gave no records. It also has to
        // hold before the entry is read below.
        ASSERT_EQ(Scanned.size(), 1);
        EXPECT_TRUE(Scanned[0].contains(", column ")) << Scanned[0].toStdString();
    }
    // The values themselves, as XML reads attribute values.
    EXPECT_EQ(Load(Rows[1], false), QStringList{"2|single & <quoted> \"x\" 'y'|(null)"});
    EXPECT_EQ(Load(Rows[2], false), QStringList{QStringLiteral("3|refs AB\u263A\U0001F600 end|(null)")});
    // Each of tab, line feed and carriage return becomes one space, and the pair \r\n becomes a
    // single space, not two.
    EXPECT_EQ(Load(Rows[3], false), QStringList{"4|tab new line cr end|(null)"});
    // The comment between the rows must not cost a record, neither the one before it nor the one
    // after.
    EXPECT_EQ(Load(Rows[8], false).size(), 3);
    // The row numbered 99 sits inside another element and is no record of the packet.
    EXPECT_EQ(Load(Rows[9], false), (QStringList{"12|(null)|(null)", "13|(null)|(null)"}));
    // The shorter value must not keep the tail of the longer one before it, and the empty one
    // reads as empty, not as null.
    EXPECT_EQ(Load(Rows[10], false), (QStringList{"14|a longer name|(null)", "15|ab|(null)", "16||(null)"}));
    // The names change their order from row to row, so a value must go to its field by name and
    // not by place. The second row has no name, and it must be null instead of holding on to
    // "first".
    EXPECT_EQ(Load(Rows[11], false), (QStringList{"17|first|1", "18|(null)|2"}));
    // Id_ differs from a known field by one character and must not be taken for it. The message
    // gives the second row, as the first one was good.
    EXPECT_EQ(Load(Rows[12], false).last(),
              QStringLiteral("error: Data packet \"p\", row 2: the attribute \"Id_\" names no field"));
}

} // namespace
