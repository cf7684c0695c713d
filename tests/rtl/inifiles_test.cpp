/*
 * Exercises ini storage on real files in a temporary directory that each test gets afresh.
 * TMemIniFile loads its content once, works in memory and writes on UpdateFile, or on destruction
 * with auto-save on; TIniFile puts each change in the file at once. Most tests write through one
 * object, then check either the raw bytes or what a second object reads, so both the file format
 * and the parsing are covered. Float writing depends on the global FormatSettings, which tests
 * change briefly and must restore.
 */
#include "rtl/DateUtils.h"
#include "rtl/IniFiles.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

namespace {
// As std::string, which the test framework prints readably.
std::string IniTestReadFile(const QString& Path) {
    QFile File(Path);
    // A file that cannot be opened reads as empty text, so a comparison with an empty string does
    // not tell a missing file from an empty one.
    return File.open(QIODevice::ReadOnly) ? File.readAll().toStdString() : std::string();
}

void IniTestWriteFile(const QString& Path, const QByteArray& Bytes) {
    QFile File(Path);
    // A fatal assertion leaves only this helper; the calling test carries on after it.
    ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
    File.write(Bytes);
}
} // namespace

// Outside the anonymous namespace: test classes derived from a fixture with internal linkage warn in
// unity builds.
class IniFiles : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a directory.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    // Calls without a name all give the same path, which is how several objects in one test share
    // a file.
    QString Path(const QString& Name = QStringLiteral("settings.ini")) const { return FDir.filePath(Name); }
    // Removes the directory and its content on destruction. The framework builds a new fixture for
    // each test, so no file outlives its test.
    QTemporaryDir FDir;
};

TEST_F(IniFiles, ValuesRoundTripThroughTheFile) {
    // Apart from the plain one, these values would suffer in a bare key=value line: outer spaces
    // would be trimmed, line breaks would split the line, and quotes or backslashes could be taken
    // for the escaping itself. The null string must come back as an existing, empty value.
    const QString Values[] = {
        QStringLiteral("plain"),
        QStringLiteral("a=b=c"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("\""),
        QStringLiteral(" lead"),
        QStringLiteral("trail "),
        QStringLiteral("   "),
        QStringLiteral("line1\nline2"),
        QStringLiteral("cr\r\nlf\r"),
        QStringLiteral("tab\there"),
        QStringLiteral("back\\slash"),
        QStringLiteral("\"C:\\new\\table\""),
        QStringLiteral("semi;colon [x]"),
        QStringLiteral("Grüße 日本"),
        QString(QChar(1)) + QStringLiteral("ctl"),
        QString(),
    };
    {
        TMemIniFile Ini(Path());
        for (int I = 0; I < int(std::size(Values)); ++I)
            Ini.WriteString(QStringLiteral("S"), QStringLiteral("K%1").arg(I), Values[I]);
        // Without this call the content would be dropped at the end of the scope and the second
        // object would find no file.
        Ini.UpdateFile();
    }
    // Every value sits on one line of the file.
    const std::string Text = IniTestReadFile(Path());
    // Sixteen values and one header make 17 line ends; a line break written raw would raise the
    // count.
    EXPECT_EQ(std::count(Text.begin(), Text.end(), '\n'), qsizetype(std::size(Values)) + 1)
        << Text; // and the header
    TMemIniFile Back(Path());
    // Names were written in upper case and are looked up in lower case, so this covers
    // case-insensitive lookup as well. The default ? shows a missing key, which an empty default
    // would hide behind the empty value.
    for (int I = 0; I < int(std::size(Values)); ++I)
        EXPECT_EQ(Back.ReadString(QStringLiteral("s"), QStringLiteral("k%1").arg(I), QStringLiteral("?")),
                  Values[I])
            << I;
}

TEST_F(IniFiles, ReadsHandWrittenFilesAndKeepsTheirComments) {
    // The input gathers what hand editing leaves behind: a byte order mark, CRLF line ends, a key
    // before any section, stray spaces, a line without an equals sign, a repeated key and a
    // section that appears twice in different case.
    IniTestWriteFile(Path(), "\xEF\xBB\xBF; settings\r\n"
                             "orphan=1\r\n"
                             "[Form.TMain]\r\n"
                             "  Left = 10 \r\n"
                             "; position\r\n"
                             "Top=20\r\n"
                             "Quoted=\"  x  \"\r\n"
                             "no equals sign\r\n"
                             "\r\n"
                             "[ Other ]\r\n"
                             "Key=v1\r\n"
                             "key=v2\r\n"
                             "[form.tmain]\r\n"
                             "Width=300\r\n");
    TMemIniFile Ini(Path());
    // Spaces around the key and the value are dropped; quotes are what keeps them in the next
    // check.
    EXPECT_EQ(Ini.ReadInteger(QStringLiteral("FORM.TMAIN"), QStringLiteral("left"), -1), 10);
    EXPECT_EQ(Ini.ReadString(QStringLiteral("Form.TMain"), QStringLiteral("Quoted"), QString()),
              QStringLiteral("  x  "));
    // This key stands under the second [form.tmain] header, so both blocks must act as one
    // section.
    EXPECT_EQ(Ini.ReadInteger(QStringLiteral("Form.TMain"), QStringLiteral("Width"), -1), 300);
    struct Case {
        const char* Text;
        QString Value;
    };
    for (const Case& C : {Case{"\"a\\u0041\\q\\u00\"", QStringLiteral("aA\\q\\u00")},
                          Case{"\"unclosed", QStringLiteral("\"unclosed")}, Case{"\"\"", QString()},
                          Case{"\"tail\\\"", QStringLiteral("tail\\")}})
        EXPECT_EQ(TIniContent::DecodeValue(QString::fromUtf8(C.Text)), C.Value) << C.Text;
    // Of two lines with the same key, the first one wins.
    EXPECT_EQ(Ini.ReadString(QStringLiteral("Other"), QStringLiteral("KEY"), QString()),
              QStringLiteral("v1"));
    // The line before the first header stays in the file but cannot be reached as a value, even
    // with an empty section name.
    EXPECT_FALSE(Ini.ValueExists(QString(), QStringLiteral("orphan")));

    TStringList Names;
    // Each section is listed once, in file order and in its first spelling.
    Ini.ReadSections(&Names);
    EXPECT_EQ(Names.ToStringList(), (QStringList{QStringLiteral("Form.TMain"), QStringLiteral("Other")}));
    // The list is replaced, not extended. Comments and the line without an equals sign are not
    // keys.
    Ini.ReadSection(QStringLiteral("Form.TMain"), &Names);
    EXPECT_EQ(Names.ToStringList(), (QStringList{QStringLiteral("Left"), QStringLiteral("Top"),
                                                 QStringLiteral("Quoted"), QStringLiteral("Width")}));

    Ini.WriteInteger(QStringLiteral("Form.TMain"), QStringLiteral("Height"), 200);
    Ini.DeleteKey(QStringLiteral("Other"), QStringLiteral("KEY")); // both lines of the key go
    Ini.UpdateFile();
    // Saving normalizes the file: no byte order mark, plain line feeds, no spaces around keys,
    // values or header names, and one blank line before each header. The repeated section is
    // merged into its first block, and the new key goes to the end of that block. Comments and
    // unparsable lines keep their place, and a section that lost its keys keeps its header.
    EXPECT_EQ(IniTestReadFile(Path()), std::string("; settings\n"
                                                   "orphan=1\n"
                                                   "\n"
                                                   "[Form.TMain]\n"
                                                   "Left=10\n"
                                                   "; position\n"
                                                   "Top=20\n"
                                                   "Quoted=\"  x  \"\n"
                                                   "no equals sign\n"
                                                   "Width=300\n"
                                                   "Height=200\n"
                                                   "\n"
                                                   "[Other]\n"));
    EXPECT_FALSE(TMemIniFile(Path()).ValueExists(QStringLiteral("Other"), QStringLiteral("key")));
}

TEST_F(IniFiles, TypedValues) {
    TMemIniFile Ini(Path());
    const QString S = QStringLiteral("Typed");
    Ini.WriteInteger(S, QStringLiteral("Int"), -42);
    Ini.WriteBool(S, QStringLiteral("On"), true);
    Ini.WriteBool(S, QStringLiteral("Off"), false);
    Ini.WriteFloat(S, QStringLiteral("Float"), 2.5);
    const TDateTime Day = EncodeDate(2024, 2, 29);
    // A moment is the sum of its date and its time, so the two parts are encoded separately and
    // added.
    const TDateTime Moment = Day + EncodeTime(13, 45, 30, 0);
    Ini.WriteDate(S, QStringLiteral("Date"), Day);
    Ini.WriteDateTime(S, QStringLiteral("DateTime"), Moment);
    Ini.WriteTime(S, QStringLiteral("Time"), EncodeTime(13, 45, 30, 0));
    EXPECT_EQ(Ini.ReadString(S, QStringLiteral("On"), QString()), QStringLiteral("1"));
    EXPECT_EQ(Ini.ReadString(S, QStringLiteral("Off"), QString()), QStringLiteral("0"));
    EXPECT_EQ(Ini.ReadString(S, QStringLiteral("Float"), QString()), QStringLiteral("2.5"));

    EXPECT_EQ(Ini.ReadInteger(S, QStringLiteral("Int"), 0), -42);
    EXPECT_TRUE(Ini.ReadBool(S, QStringLiteral("On"), false));
    EXPECT_FALSE(Ini.ReadBool(S, QStringLiteral("Off"), true));
    EXPECT_DOUBLE_EQ(Ini.ReadFloat(S, QStringLiteral("Float"), 0), 2.5);
    EXPECT_DOUBLE_EQ(Ini.ReadDate(S, QStringLiteral("Date"), 0), Day);
    // The time went through text, so the rebuilt fraction is compared with a tolerance, unlike the
    // date alone.
    EXPECT_NEAR(Ini.ReadDateTime(S, QStringLiteral("DateTime"), 0), Moment, 1e-6);
    EXPECT_NEAR(Ini.ReadTime(S, QStringLiteral("Time"), 0), EncodeTime(13, 45, 30, 0), 1e-6);

    // One text with the result of reading it as each type. A text that does not fit the type must
    // give the default, so the defaults 7 and -1 are values that no row yields by parsing. For
    // Bool, false can be either the default or a parsed result.
    struct Case {
        const char* Text;
        int Int;
        bool Bool;
        double Float;
    };
    // Defaults: 7, false, -1.
    const Case Cases[] = {
        {"0x1F", 31, true, -1},   {"$10", 16, true, -1},
        {"3", 3, true, 3},        {"1,25", 7, false, 1.25},
        {" 4.5 ", 7, false, 4.5}, {"True", 7, true, -1},
        {"junk", 7, false, -1},   {"", 7, false, -1},
        {"1.2.3", 7, false, -1},  {"99999999999", 7, false, 99999999999.0},
        {"FALSE", 7, false, -1},
    };
    for (const Case& C : Cases) {
        Ini.WriteString(S, QStringLiteral("X"), QString::fromUtf8(C.Text));
        EXPECT_EQ(Ini.ReadInteger(S, QStringLiteral("X"), 7), C.Int) << C.Text;
        EXPECT_EQ(Ini.ReadBool(S, QStringLiteral("X"), false), C.Bool) << C.Text;
        EXPECT_DOUBLE_EQ(Ini.ReadFloat(S, QStringLiteral("X"), -1), C.Float) << C.Text;
    }
    // No order of day and month makes this a date, so the default comes back without an exception.
    Ini.WriteString(S, QStringLiteral("BadDate"), QStringLiteral("31/31/2024"));
    EXPECT_EQ(Ini.ReadDate(S, QStringLiteral("BadDate"), 1.0), 1.0);
    EXPECT_EQ(Ini.ReadDateTime(S, QStringLiteral("Missing"), 2.0), 2.0);

    // Floats are written with the current decimal separator.
    const TFormatSettings Saved = FormatSettings;
    // Only the write sees the comma. The settings are restored before the read, which must
    // therefore accept a separator that is not the current one.
    FormatSettings.DecimalSeparator = u',';
    Ini.WriteFloat(S, QStringLiteral("Comma"), 0.5);
    FormatSettings = Saved;
    EXPECT_EQ(Ini.ReadString(S, QStringLiteral("Comma"), QString()), QStringLiteral("0,5"));
    EXPECT_DOUBLE_EQ(Ini.ReadFloat(S, QStringLiteral("Comma"), 0), 0.5);
}

TEST_F(IniFiles, BinaryStreamsAsHex) {
    TMemIniFile Ini(Path());
    // The length is given because the data starts with a zero byte, which would end a plain C
    // string. Cutting the stream to two bytes leaves 00 and FF.
    TMemoryStream Source(QByteArray("\x00\xFFskip", 6));
    Source.SetPosition(0);
    Source.SetSize(2);
    Ini.WriteBinaryStream(QStringLiteral("Bin"), QStringLiteral("Data"), &Source);
    EXPECT_EQ(Ini.ReadString(QStringLiteral("Bin"), QStringLiteral("Data"), QString()),
              QStringLiteral("00FF"));

    TMemoryStream Target;
    // One byte already in the target shows that reading adds at the current position and does not
    // overwrite from the start.
    Target.WriteBuffer("<", 1);
    EXPECT_EQ(Ini.ReadBinaryStream(QStringLiteral("Bin"), QStringLiteral("Data"), &Target), 2);
    EXPECT_EQ(Target.Position(), 1); // back at the start of what was read
    EXPECT_EQ(Target.Bytes(), QByteArray("<\x00\xFF", 3));
    // A missing key reads as zero bytes and is not an error.
    EXPECT_EQ(Ini.ReadBinaryStream(QStringLiteral("Bin"), QStringLiteral("None"), &Target), 0);

    // A bad second digit, an odd number of digits, and no hex digits at all.
    for (const char* Bad : {"0G", "ABC", "zz"}) {
        Ini.WriteString(QStringLiteral("Bin"), QStringLiteral("Bad"), QString::fromLatin1(Bad));
        EXPECT_THROW(Ini.ReadBinaryStream(QStringLiteral("Bin"), QStringLiteral("Bad"), &Target),
                     EConvertError)
            << Bad;
    }
    // A null target raises even though the key holds valid data.
    EXPECT_THROW(Ini.ReadBinaryStream(QStringLiteral("Bin"), QStringLiteral("Data"), nullptr), EStreamError);
}

TEST_F(IniFiles, SectionsAndKeys) {
    TMemIniFile Ini{QString()}; // a nameless ini lives in memory only
    Ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
    Ini.WriteString(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("2"));
    Ini.WriteString(QStringLiteral("B"), QStringLiteral("z"), QStringLiteral("3"));
    EXPECT_TRUE(Ini.SectionExists(QStringLiteral("a")));
    EXPECT_FALSE(Ini.SectionExists(QStringLiteral("C")));
    EXPECT_TRUE(Ini.ValueExists(QStringLiteral("A"), QStringLiteral("Y")));
    EXPECT_FALSE(Ini.ValueExists(QStringLiteral("B"), QStringLiteral("x")));

    TStringList Values;
    Ini.ReadSectionValues(QStringLiteral("A"), &Values);
    EXPECT_EQ(Values.ToStringList(), (QStringList{QStringLiteral("x=1"), QStringLiteral("y=2")}));
    // A missing section still empties the list, so the lines of the previous call do not remain.
    Ini.ReadSectionValues(QStringLiteral("none"), &Values);
    EXPECT_EQ(Values.Count(), 0);

    Ini.EraseSection(QStringLiteral("a"));
    EXPECT_FALSE(Ini.SectionExists(QStringLiteral("A")));
    Ini.DeleteKey(QStringLiteral("B"), QStringLiteral("Z"));
    EXPECT_FALSE(Ini.SectionExists(QStringLiteral("B"))); // a section without keys does not count
    // With no file name there is nothing to write to, and saving must accept that.
    EXPECT_NO_THROW(Ini.UpdateFile());

    // None of these keys would read back as the same key: an equals sign would end it early, a
    // line break would split it, outer spaces would be trimmed, and a leading ; or [ would turn
    // the line into a comment or a header. They are refused when written, before they can damage
    // the file.
    for (const QString& Key : {QString(), QStringLiteral("a=b"), QStringLiteral("two\nlines"),
                               QStringLiteral(" pad"), QStringLiteral(";x"), QStringLiteral("[x")})
        EXPECT_THROW(Ini.WriteString(QStringLiteral("S"), Key, QStringLiteral("v")), EIniFileException)
            << Key.toStdString();
    EXPECT_THROW(Ini.WriteString(QStringLiteral("a\nb"), QStringLiteral("k"), QStringLiteral("v")),
                 EIniFileException);
    // The refused writes must not leave an empty section behind either.
    EXPECT_FALSE(Ini.SectionExists(QStringLiteral("S")));
}

TEST_F(IniFiles, MemIniFileWritesOnlyWhenAsked) {
    IniTestWriteFile(Path(), "[S]\nk=old\n");
    {
        TMemIniFile Ini(Path());
        Ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("new"));
        EXPECT_TRUE(Ini.Modified());
        EXPECT_EQ(IniTestReadFile(Path()), std::string("[S]\nk=old\n"));
    }
    EXPECT_EQ(IniTestReadFile(Path()), std::string("[S]\nk=old\n")); // dropped without UpdateFile
    {
        TMemIniFile Ini(Path());
        // With auto-save on, the destructor at the end of this scope does the saving.
        Ini.SetAutoSave(true);
        Ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("saved"));
    }
    EXPECT_EQ(IniTestReadFile(Path()), std::string("[S]\nk=saved\n"));

    TMemIniFile Ini(Path());
    TStringList Lines;
    Lines.Add(QStringLiteral("first"));
    // GetStrings appends, so the line already in the list stays.
    Ini.GetStrings(&Lines);
    EXPECT_EQ(Lines.ToStringList(),
              (QStringList{QStringLiteral("first"), QStringLiteral("[S]"), QStringLiteral("k=saved")}));
    Lines.SetText(QStringLiteral("[T]\nmulti=\"a\\nb\"\n"));
    // SetStrings replaces the whole content, which is why section S is gone afterwards.
    Ini.SetStrings(&Lines);
    EXPECT_EQ(Ini.ReadString(QStringLiteral("T"), QStringLiteral("multi"), QString()),
              QStringLiteral("a\nb"));
    EXPECT_FALSE(Ini.ValueExists(QStringLiteral("S"), QStringLiteral("k")));

    // With false only the file name changes: the content in memory stays and the next UpdateFile
    // writes it to the new path.
    Ini.Rename(Path(QStringLiteral("other.ini")), false);
    Ini.UpdateFile();
    EXPECT_EQ(IniTestReadFile(Path(QStringLiteral("other.ini"))), std::string("[T]\nmulti=\"a\\nb\"\n"));
    // With true the content is loaded again from the named file, dropping section T and bringing
    // back the saved S.
    Ini.Rename(Path(), true);
    EXPECT_EQ(Ini.ReadString(QStringLiteral("S"), QStringLiteral("k"), QString()), QStringLiteral("saved"));
    Ini.Clear();
    EXPECT_FALSE(Ini.SectionExists(QStringLiteral("S")));
    // Loading from a file that does not exist gives an unmodified ini and no exception.
    Ini.Rename(Path(QStringLiteral("absent.ini")), true);
    EXPECT_FALSE(Ini.Modified());
}

TEST_F(IniFiles, IniFileWritesThroughAndSharesTheFile) {
    TIniFile First(Path());
    TIniFile Second(Path());
    // Neither object has written yet, so the default comes back and the missing file is no error.
    EXPECT_EQ(First.ReadString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("none")),
              QStringLiteral("none"));
    First.WriteString(QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("1"));
    EXPECT_EQ(IniTestReadFile(Path()), std::string("[S]\na=1\n"));
    Second.WriteString(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("2"));
    // First must not write from an old picture of the file: the b that Second added in between has
    // to survive next to a and c.
    First.WriteBool(QStringLiteral("S"), QStringLiteral("c"), true);
    EXPECT_EQ(IniTestReadFile(Path()), std::string("[S]\na=1\nb=2\nc=1\n"));
    EXPECT_EQ(Second.ReadString(QStringLiteral("S"), QStringLiteral("c"), QString()), QStringLiteral("1"));
    Second.EraseSection(QStringLiteral("S"));
    EXPECT_EQ(IniTestReadFile(Path()), std::string());
    // First sees the removal that Second made, so reads follow the file too.
    EXPECT_FALSE(First.SectionExists(QStringLiteral("S")));
}

TEST_F(IniFiles, FailedWritesRaiseAndKeepTheOldFile) {
    IniTestWriteFile(Path(), "[S]\nk=v\n");
    // The folder of the file is a file: nothing can be created there.
    const QString Blocked = Path() + QStringLiteral("/inner.ini");
    TIniFile Ini(Blocked);
    // Opening an ini on an unusable path succeeds; the error comes with the first write, since a
    // TIniFile saves at once.
    EXPECT_THROW(Ini.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("x")), EFOpenError);
    TMemIniFile Mem(Blocked);
    Mem.WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("x"));
    EXPECT_THROW(Mem.UpdateFile(), EFOpenError);
    // A failed save leaves the changes marked as unsaved, so a later UpdateFile can try again.
    EXPECT_TRUE(Mem.Modified());
    EXPECT_EQ(IniTestReadFile(Path()), std::string("[S]\nk=v\n"));
    // No partial or temporary file may remain next to the original.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.ini")});

    // A file that exists but cannot be read is an error, not an empty ini.
    EXPECT_THROW(TMemIniFile Dir(FDir.path()), EFOpenError);
}

TEST_F(IniFiles, FloatsReadBackEqual) {
    TMemIniFile Ini(Path());
    const QString S = QStringLiteral("Floats");
    // The text is pinned only where the shortest form is of interest. The extremes, such as the
    // largest finite double and the smallest positive one, only have to survive the round trip.
    struct TCase {
        double Value;
        const char* Text; // nullptr: any text that reads back equal
    };
    // Values fifteen digits cannot tell apart are written with more; the others as before.
    const TCase Cases[] = {{2.5, "2.5"},
                           {0.1, "0.1"},
                           {1, "1"},
                           {-3.25, "-3.25"},
                           {1.5444444444444445, "1.5444444444444445"},
                           {2.2222222222222221e+17, nullptr},
                           {0.1 + 0.2, "0.30000000000000004"},
                           {1e-300, nullptr},
                           {-1.7976931348623157e308, nullptr},
                           {4.9406564584124654e-324, nullptr},
                           {1.0 / 3.0, nullptr}};
    // 0.1 + 0.2 shows why the digit count varies: fifteen digits would give 0.3, which is a
    // different double, so 17 are written. For 0.1 the short form already reads back equal.
    for (const TCase& C : Cases) {
        Ini.WriteFloat(S, QStringLiteral("V"), C.Value);
        const QString Text = Ini.ReadString(S, QStringLiteral("V"), QString());
        // Adds the written text to each failure message of this pass.
        SCOPED_TRACE(Text.toStdString());
        if (C.Text != nullptr) {
            EXPECT_EQ(Text, QString::fromLatin1(C.Text));
        }
        // Exact equality on purpose: EXPECT_DOUBLE_EQ would accept a neighbouring double and hide
        // a lost digit.
        EXPECT_EQ(Ini.ReadFloat(S, QStringLiteral("V"), 0), C.Value);
        // Read back equal also from the saved file, written with a decimal comma.
        const TFormatSettings Saved = FormatSettings;
        FormatSettings.DecimalSeparator = u',';
        Ini.WriteFloat(S, QStringLiteral("Comma"), C.Value);
        FormatSettings = Saved;
        EXPECT_EQ(Ini.ReadFloat(S, QStringLiteral("Comma"), 0), C.Value);
    }
}
