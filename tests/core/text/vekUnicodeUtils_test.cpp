/*
 * Checks a list of wide strings with attached objects: editing by index, splitting and joining
 * text, restoring saved items, and going through streams, files and form data. Lines are mostly
 * compared through the Items helper, while objects are checked separately with GetObject. Tests
 * that attach objects use Tracked and end by expecting a count of zero, because the list only
 * points to them. Many tests run a table of inputs, often against several earlier states of the
 * list.
 */
#include "core/text/vekUnicodeUtils.h"
#include "rtl/ComponentStream.h"
#include "rtl/StringList.h"
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

// Copies the lines in order, so that one comparison covers both their number and their text.
// Objects are not part of the result.
QStringList Items(const TvekWideStrings& List) {
    QStringList Result;
    for (int I = 0; I < List.Count(); ++I) Result << List[I];
    return Result;
}

// Counts its destructions, to prove the list never frees its objects.
class Tracked : public TObject {
public:
    // The counter is held by reference and raised in the destructor, so it must outlive the
    // object: declare it first, as locals are destroyed in reverse order.
    explicit Tracked(int& Freed) : FFreed(Freed) {}
    ~Tracked() override { ++FFreed; }

private:
    int& FFreed;
};

} // namespace

TEST(WideStrings, InsertReplacesBelowCountAndAppendsAtCount) {
    TvekWideStrings List;
    List.Add("a");
    List.Add("b");
    int Freed = 0;
    Tracked Obj(Freed);
    // The object is attached before the Insert below to show that replacing a line keeps the
    // object at that index.
    List.PutObject(0, &Obj);
    // Index 0 is below the count of 2, so "a" is overwritten and nothing moves down.
    List.Insert(0, "x");
    EXPECT_EQ(Items(List), QStringList({"x", "b"}));
    EXPECT_EQ(List.GetObject(0), &Obj);
    // Put follows the same rule: index 2 equals the count, so the line is appended.
    List.Put(2, "c");
    EXPECT_EQ(Items(List), QStringList({"x", "b", "c"}));
    // With three lines, 0 to 2 replace and 3 appends, so -1 and 4 are the nearest indexes out of
    // bounds.
    for (int Bad : {-1, 4}) {
        try {
            List.Insert(Bad, "y");
            // FAIL returns from the test, so an Insert that does not throw cannot pass unnoticed.
            FAIL() << Bad;
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "Wide String Out of Bounds");
        }
    }
    EXPECT_EQ(List.Count(), 3);
    EXPECT_THROW(List.Delete(3), EListError);
    EXPECT_THROW(List.Delete(-1), EListError);
    // Reading outside the range gives an empty string or a null object, where Delete raises an
    // error.
    EXPECT_EQ(List.Get(-1), "");
    EXPECT_EQ(List.Get(3), "");
    EXPECT_EQ(List.GetObject(3), nullptr);
    List.PutObject(7, &Obj); // ignored
    List.Clear();
    EXPECT_EQ(Freed, 0);
}

TEST(WideStrings, SearchIsExactAndCaseSensitive) {
    TvekWideStrings List;
    List.Add("Abc");
    List.Add("abc");
    // The result is 1 and not 0 because "Abc" at index 0 differs in case.
    EXPECT_EQ(List.IndexOf("abc"), 1);
    EXPECT_EQ(List.IndexOf("ABC"), -1);
    List.Exchange(0, 1);
    EXPECT_EQ(Items(List), QStringList({"abc", "Abc"}));
    List.Add("z");
    List.Move(2, 0);
    EXPECT_EQ(Items(List), QStringList({"z", "abc", "Abc"}));
    // Unlike Insert, Move does not accept the count as a target: with three lines, 3 is out of
    // range.
    EXPECT_THROW(List.Move(0, 3), EListError);
}

TEST(WideStrings, TextSplitsAtEveryKindOfLineBreak) {
    // A CR LF pair is one break, but a CR before it counts by itself, so "a\r\r\nb" has an empty
    // line in the middle. U+2028 straight after CR LF adds no further line. A break at the end
    // closes the last line without starting another, so "\r\n" gives one empty line and an empty
    // text gives none.
    const struct {
        QString Text;
        QStringList Lines;
    } Cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\nb\rc", {"a", "b", "c"}},
        {QString("a") + QChar(0x2028) + "b", {"a", "b"}},
        {QString("a\r\n") + QChar(0x2028) + "b", {"a", "b"}},
        // A NUL is dropped, and the text goes on after it.
        {QString("a") + QChar(0) + "b", {"ab"}},
        {QString("a") + QChar(0) + "\r\nb" + QChar(0), {"a", "b"}},
        {"", {}},
        {"\r\n", {""}},
        {"one line", {"one line"}},
        {"a\r", {"a"}},
        {"\nb", {"", "b"}},
    };
    int Freed = 0;
    Tracked Obj(Freed);
    for (const auto& C : Cases)
        // Whatever the list held before, lines and objects, goes.
        for (int Before = 0; Before < 3; ++Before) {
            // Zero, one or two old lines make the list shorter than, equal to or longer than
            // various results, so leftovers at either end would show.
            TvekWideStrings List;
            for (int I = 0; I < Before; ++I) List.AddObject("old", &Obj);
            List.SetTextStr(C.Text);
            EXPECT_EQ(Items(List), C.Lines) << C.Text.toStdString();
            for (int I = 0; I < List.Count(); ++I) EXPECT_EQ(List.GetObject(I), nullptr);
        }
    EXPECT_EQ(Freed, 0);
    TvekWideStrings List;
    EXPECT_EQ(List.Text(), "");
    List.Add("a");
    List.Add("b");
    // Each line is followed by CR LF, the last one included.
    EXPECT_EQ(List.Text(), "a\r\nb\r\n");
}

TEST(WideStrings, RestoreEndsAsTheTextOfTheSavedItemsWould) {
    // Lines added one by one may hold breaks and objects; what Restore leaves must be what setting the
    // saved items' text leaves.
    int Freed = 0;
    Tracked Obj(Freed);
    // A line holding a break comes back as several: "a\rb" and "c" join to "a\rb\r\nc\r\n", which
    // splits into a, b and c.
    const struct {
        QStringList Lines;
        bool WithObject;
    } Cases[] = {
        {{"a", "b"}, false},
        {{"a", ""}, false},
        {{""}, false},
        {{}, false},
        {{"a\rb", "c"}, false},
        {{"a\nb"}, false},
        {{QString("a") + QChar(0x2028) + "b"}, false},
        {{QString("a") + QChar(0) + "b", "c"}, false},
        {{"a", "b"}, true},
    };
    for (const auto& C : Cases) {
        TvekWideStrings Saved;
        for (const QString& Line : C.Lines) Saved.Add(Line);
        if (C.WithObject && Saved.Count() > 0) Saved.PutObject(0, &Obj);
        TvekWideStrings Expected;
        // The expected lines come from the plain route through the text, so Restore is held to
        // that result whatever shorter way it takes.
        Expected.SetTextStr(Saved.GetTextStr());

        // What the list holds before, as printing leaves it: one other line, as many lines as were
        // saved (changed in place, or with an object), or nothing.
        for (int Before = 0; Before < 4; ++Before) {
            TvekWideStrings List;
            if (Before == 0) List.Add("changed since");
            // Runs for passes 1 and 2 only, the second with objects. Pass 3 leaves the list empty.
            for (int I = 0; Before >= 1 && Before <= 2 && I < Saved.Count(); ++I)
                List.AddObject("other " + QString::number(I), Before == 2 ? &Obj : nullptr);
            List.Restore(Saved.Items());
            EXPECT_EQ(Items(List), Items(Expected)) << C.Lines.join('|').toStdString() << " " << Before;
            for (int I = 0; I < List.Count(); ++I) EXPECT_EQ(List.GetObject(I), nullptr);
            // The saved items are not changed through the restored list.
            if (List.Count() > 0) List.Put(0, "after");
            // For the case without lines, both sides give an empty string: value(0) and Get(0)
            // each allow an index that does not exist.
            EXPECT_EQ(Saved.Get(0), C.Lines.value(0));
        }
    }
    EXPECT_EQ(Freed, 0);
}

// A printed text is compared with its saved template and set to its one-line result for every copy:
// neither may see or change another list through shared storage.
TEST(WideStrings, OneLineAndSameLinesKeepListsApart) {
    int Freed = 0;
    Tracked Obj(Freed);
    TvekWideStrings List;
    List.AddObject("a", &Obj);
    List.Add("b");
    // A QList copy shares its storage with the source until one of them is written to, so the
    // calls below must separate the two before changing a line.
    const QList<TvekWideStrings::TWString> Saved = List.Items();
    EXPECT_TRUE(List.SameLines(Saved));
    List.SetOneLine("one");
    EXPECT_EQ(Items(List), QStringList({"one"}));
    EXPECT_EQ(List.GetObject(0), nullptr);
    EXPECT_FALSE(List.SameLines(Saved));
    EXPECT_EQ(Saved.size(), 2);
    EXPECT_EQ(Saved[0].WString, "a");
    // The saved copy still has the object that SetOneLine dropped from the list.
    EXPECT_EQ(Saved[0].Obj, &Obj);
    const QList<TvekWideStrings::TWString> One = List.Items();
    List.SetOneLine("two"); // shared with One: One keeps its line
    EXPECT_EQ(One[0].WString, "one");
    List.SetOneLine("three"); // its own storage now
    EXPECT_EQ(Items(List), QStringList({"three"}));
    EXPECT_EQ(One[0].WString, "one");

    const struct {
        QStringList A, B;
        bool ObjectOnA;
        bool Same;
    } Cases[] = {
        {{"a", "b"}, {"a", "b"}, false, true},
        {{"a", "b"}, {"a", "b"}, true, true}, // objects aside
        {{"a", "b"}, {"a", "B"}, false, false},
        {{"a", "b"}, {"a"}, false, false},
        {{"a"}, {"a", ""}, false, false},
        {{}, {}, false, true},
        {{""}, {}, false, false},
    };
    // Compared in both directions, so that a list which merely begins with the other's lines is
    // not taken as equal from either side.
    for (const auto& C : Cases) {
        TvekWideStrings A, B;
        for (const QString& Line : C.A) A.AddObject(Line, C.ObjectOnA ? &Obj : nullptr);
        for (const QString& Line : C.B) B.Add(Line);
        EXPECT_EQ(A.SameLines(B.Items()), C.Same) << C.A.join('|').toStdString();
        EXPECT_EQ(B.SameLines(A.Items()), C.Same) << C.A.join('|').toStdString();
    }
    EXPECT_EQ(Freed, 0);
}

TEST(WideStrings, StreamsReadMarksAndEightBitText) {
    const struct {
        QByteArray Bytes;
        QStringList Lines;
    } Cases[] = {
        {QByteArray("\xFF\xFE\x41\x00", 4), {"A"}},
        {QByteArray("\xFF\xFE\x41\x00\x0A\x00\x42\x00\x43", 9), {"A", "B"}}, // odd last byte dropped
        {"AB", {"AB"}},
        {QByteArray("\xFF\xFE", 2), {QString::fromLatin1("\xFF\xFE")}}, // too short for a mark
        {"caf\xC3\xA9\r\nx", {QString::fromUtf8("caf\xC3\xA9"), "x"}},
        {"caf\xE9", {QString::fromLatin1("caf\xE9")}}, // not UTF-8: Latin-1
    };
    for (const auto& C : Cases) {
        TMemoryStream Stream(C.Bytes);
        TvekWideStrings List;
        List.LoadFromStream(&Stream);
        EXPECT_EQ(Items(List), C.Lines);
        // The whole stream is used up, even where an odd last byte is dropped.
        EXPECT_EQ(Stream.Position(), C.Bytes.size());
    }

    // Read as UTF-16 without a mark: 41 00 and 42 00 give A and B, and the single byte of C is
    // half a character and is dropped.
    TMemoryStream Five(QByteArray("A\0B\0C", 5));
    TvekWideStrings List;
    List.LoadFromWStream(&Five);
    EXPECT_EQ(List.Text(), "AB\r\n");
    EXPECT_EQ(Five.Position(), 5);

    TMemoryStream Out;
    TvekWideStrings Empty;
    Empty.SaveToStream(&Out);
    // An empty list writes no bytes, so the same stream can serve for the next save.
    EXPECT_EQ(Out.Size(), 0);
    TvekWideStrings One;
    One.Add(QString::fromUtf8("\xC3\xA9"));
    One.SaveToStream(&Out);
    // U+00E9 is written low byte first as E9 00, then CR and LF take two bytes each: six in all,
    // with no mark in front.
    EXPECT_EQ(Out.Bytes(), QByteArray("\xE9\x00\r\x00\n\x00", 6));
}

TEST(WideStrings, FilesRoundTripAsUtf16) {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("lines.txt");
    TvekWideStrings List;
    List.Add(QString::fromUtf8("\xE2\x82\xAC uro"));
    // An empty line in the middle has to survive the round trip.
    List.Add("");
    List.Add("end");
    List.SaveToFile(Name);
    // Without a mark the file reads as 8-bit text, so a reader of such files adds the mark first.
    TvekWideStrings Back;
    TMemoryStream Marked(QByteArray("\xFF\xFE", 2) + ReadFileBytes(Name));
    Back.LoadFromStream(&Marked);
    EXPECT_EQ(Items(Back), Items(List));
    EXPECT_THROW(Back.LoadFromFile(Dir.filePath("missing")), EFOpenError);
    // The failed load leaves the earlier lines in place, so the file must be opened before the
    // list is cleared.
    EXPECT_EQ(Items(Back), Items(List));
}

TEST(WideStrings, AssignsFromAndToStringLists) {
    int Freed = 0;
    Tracked Obj(Freed);
    TStringList Plain;
    Plain.AddObject("one", &Obj);
    Plain.Add("two");
    TvekWideStrings Wide;
    Wide.Add("gone");
    Wide.Assign(&Plain);
    EXPECT_EQ(Items(Wide), QStringList({"one", "two"}));
    EXPECT_EQ(Wide.GetObject(0), &Obj);

    TvekWideStrings Copy;
    Copy.Assign(&Wide);
    // Appending a list to itself must stop at the count it had at the start: two lines become
    // four.
    Copy.AddStrings(&Copy);
    EXPECT_EQ(Items(Copy), QStringList({"one", "two", "one", "two"}));

    TStringList Back;
    Back.Add("gone");
    Back.Assign(&Copy);
    EXPECT_EQ(Back.ToStringList(), Items(Copy));
    EXPECT_EQ(Back.Objects(2), &Obj);
    EXPECT_EQ(Freed, 0);
}

TEST(WideStrings, FormStreamingWritesUtf8WAndReadsAllThreeNames) {
    TvekWideStrings List;
    List.Add(QString::fromUtf8("\xE2\x82\xAC"));
    List.Add("b");
    TMemoryStream Stream;
    {
        TWriter Writer(&Stream);
        Writer.WriteDefinedProperties(&List);
        // Closes the property list, which WriteDefinedProperties leaves open. ReadProperties needs
        // this mark to know where to stop.
        Writer.WriteListEnd();
    }
    Stream.SetPosition(0);
    {
        TReader Reader(&Stream);
        EXPECT_EQ(Reader.ReadPropName(), "UTF8W");
    }
    Stream.SetPosition(0);
    TvekWideStrings Back;
    // Must be gone after the read, which replaces the lines and does not add to them.
    Back.Add("gone");
    {
        TReader Reader(&Stream);
        Reader.ReadProperties(&Back);
    }
    EXPECT_EQ(Items(Back), Items(List));

    // An empty list writes nothing at all.
    TMemoryStream Empty;
    {
        TWriter Writer(&Empty);
        TvekWideStrings None;
        Writer.WriteDefinedProperties(&None);
    }
    EXPECT_EQ(Empty.Size(), 0);

    // The older names are read: "UTF8" holds UTF-8 bytes in 8-bit strings.
    for (const char* Name : {"Strings", "UTF8"}) {
        TMemoryStream Old;
        {
            TWriter Writer(&Old);
            // The stream is put together by hand, since the list itself writes its lines under
            // UTF8W.
            Writer.WritePropName(Name);
            Writer.WriteListBegin();
            // fromLatin1 makes one character of each byte, so C3 A9 is stored as two characters
            // that the reader must join into a single U+00E9.
            Writer.WriteString(QString(Name) == "UTF8" ? QString::fromLatin1("caf\xC3\xA9")
                                                       : QString("plain"));
            // The first end mark closes the list of strings, the second the list of properties.
            Writer.WriteListEnd();
            Writer.WriteListEnd();
        }
        Old.SetPosition(0);
        TvekWideStrings Read;
        TReader Reader(&Old);
        Reader.ReadProperties(&Read);
        EXPECT_EQ(Items(Read),
                  QStringList({QString(Name) == "UTF8" ? QString::fromUtf8("caf\xC3\xA9") : "plain"}));
    }
}
