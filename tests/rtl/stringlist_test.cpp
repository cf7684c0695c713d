/*
 * Checks a list of text lines, each with an optional object, from reading and writing its text
 * forms to sorting, searching, change notices and file encodings. Most tests fill a list, make one
 * kind of change and compare all its lines at once, so that a lost or misplaced line shows. The
 * sorted flag, the duplicate rule and case sensitivity are state that Add, Find and Assign all
 * depend on, so the order in which a test sets them matters. A small object that counts its own
 * destruction shows when a list frees what it holds.
 */
#include "rtl/Component.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>

using namespace vekora;

namespace {
QStringList StringListLines(const TStrings& List) {
    return List.ToStringList();
}

// ASSERT_TRUE leaves only this helper, not the calling test, and needs a function that returns
// void. The file is closed on return, so the bytes are on disk before a list loads them.
void StringListWriteFile(const QString& Path, const QByteArray& Bytes) {
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Bytes);
}

// Counts its own destruction, to see which objects a list frees.
class TCountedObject : public TObject {
public:
    explicit TCountedObject(int& Counter) : FCounter(Counter) {}
    ~TCountedObject() override { ++FCounter; }

private:
    // Held by reference, so the counter has to be declared before the objects that count into it
    // and outlive them.
    int& FCounter;
};
} // namespace

TEST(StringList, TextReadsEveryLineBreakAndWritesOneAfterEachLine) {
    struct Case {
        QString Text;
        QStringList Lines;
    };
    // A break ends a line and does not separate two, so "a\nb\n" gives two lines and "\n" gives
    // one empty line. CR LF counts as one break, so "a\r\r\nb" has two breaks, a lone CR and a
    // pair, with one empty line between them.
    const Case Cases[] = {
        {QStringLiteral(""), {}},
        {QStringLiteral("a"), {QStringLiteral("a")}},
        {QStringLiteral("a\nb\n"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\r\nb"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\rb\r"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a\n\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("\n"), {QString()}},
        {QStringLiteral("a\r\r\nb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
    };
    for (const Case& C : Cases) {
        TStringList List;
        List.SetText(C.Text);
        EXPECT_EQ(StringListLines(List), C.Lines) << C.Text.toStdString();
    }
    // Text also puts a break after the last line. That keeps a trailing empty line: "a\n\n" reads
    // back as "a" and an empty line, while "a\n" would read back as "a" alone.
    TStringList List;
    EXPECT_EQ(List.Text(), QString());
    List.Add(QStringLiteral("a"));
    List.Add(QString());
    EXPECT_EQ(List.Text(), QStringLiteral("a\n\n"));
}

TEST(StringList, CommaTextQuotesWhatWouldNotReadBack) {
    struct Case {
        QStringList Lines;
        QString Text;
    };
    // Blanks, tabs, commas and quotes force quoting, and a quote inside is doubled. A single empty
    // line has to be written as a quoted empty item, since empty text reads back as no lines at
    // all. Next to other lines the commas are enough to show it, as in "a,".
    const Case Cases[] = {
        {{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("a,b")},
        {{QStringLiteral("a b"), QStringLiteral("c")}, QStringLiteral("\"a b\",c")},
        {{QStringLiteral("x\"y")}, QStringLiteral("\"x\"\"y\"")},
        {{QStringLiteral("1,5")}, QStringLiteral("\"1,5\"")},
        {{QString()}, QStringLiteral("\"\"")},
        {{QStringLiteral("a"), QString()}, QStringLiteral("a,")},
        {{QString(), QStringLiteral("a")}, QStringLiteral(",a")},
        {{QStringLiteral("a"), QString(), QStringLiteral("b")}, QStringLiteral("a,,b")},
        {{QStringLiteral("tab\there")}, QStringLiteral("\"tab\there\"")},
        {{}, QString()},
    };
    for (const Case& C : Cases) {
        TStringList List;
        List.AddStrings(C.Lines);
        EXPECT_EQ(List.CommaText(), C.Text);
        TStringList Back;
        // The text is read back into a new list, so both directions are held to the same table.
        Back.SetCommaText(C.Text);
        EXPECT_EQ(StringListLines(Back), C.Lines) << C.Text.toStdString();
    }
}

TEST(StringList, CommaTextReading) {
    struct Case {
        QString Text;
        QStringList Lines;
    };
    // Outside quotes a blank separates items as a comma does, and blanks around a comma add no
    // empty items. A closing quote also ends its item, so what follows directly starts a new one.
    // A missing closing quote takes the rest of the text. A trailing comma adds an empty item, and
    // a zero character ends the reading even though the string goes on behind it.
    const Case Cases[] = {
        {QStringLiteral("  a , b  "), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("\"a,b\",c"), {QStringLiteral("a,b"), QStringLiteral("c")}},
        {QStringLiteral("\"unterminated"), {QStringLiteral("unterminated")}},
        {QStringLiteral("\"a\"b,c"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a,"), {QStringLiteral("a"), QString()}},
        {QString::fromUtf16(u"a\0b,c", 5), {QStringLiteral("a")}},
        {QStringLiteral(","), {QString(), QString()}},
    };
    for (const Case& C : Cases) {
        TStringList List;
        List.SetCommaText(C.Text);
        EXPECT_EQ(StringListLines(List), C.Lines) << C.Text.toStdString();
    }
}

TEST(StringList, DelimitedTextFollowsDelimiterQuoteAndStrictness) {
    TStringList List;
    List.SetDelimiter(u';');
    List.SetQuoteChar(u'\'');
    // In strict mode only the delimiter separates, so the blanks in " a b " stay part of the line
    // and need no quotes when it is written.
    List.SetStrictDelimiter(true);
    List.SetDelimitedText(QStringLiteral(" a b ;'c;d';e"));
    EXPECT_EQ(StringListLines(List),
              (QStringList{QStringLiteral(" a b "), QStringLiteral("c;d"), QStringLiteral("e")}));
    EXPECT_EQ(List.DelimitedText(), QStringLiteral(" a b ;'c;d';e"));
    // CommaText keeps its own rules whatever the list's.
    EXPECT_EQ(List.CommaText(), QStringLiteral("\" a b \",c;d,e"));
    // Asking for CommaText must not leave its comma behind as the list's own delimiter.
    EXPECT_EQ(List.Delimiter(), QChar(u';'));

    // Without strictness a blank would split the line on reading, so the same line is now written
    // in quotes.
    List.SetStrictDelimiter(false);
    EXPECT_EQ(List.DelimitedText(), QStringLiteral("' a b ';'c;d';e"));
    List.SetDelimitedText(QStringLiteral("x y;z"));
    EXPECT_EQ(StringListLines(List),
              (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
}

TEST(StringList, SortedListsHandleDuplicatesByTheirRule) {
    struct Case {
        TDuplicates Rule;
        int Count;
        bool Raises;
    };
    // "BETA" equals "beta" because the comparison ignores case. After "alpha" the equal line
    // stands at 1, so Add returns 1 both when it drops the duplicate (2 lines stay) and when it
    // inserts it (3 lines). Under dupError the list must still have 2 lines after the exception.
    for (const Case& C : {Case{dupIgnore, 2, false}, Case{dupAccept, 3, false}, Case{dupError, 2, true}}) {
        TStringList List;
        List.SetSorted(true);
        List.SetDuplicates(C.Rule);
        List.Add(QStringLiteral("beta"));
        List.Add(QStringLiteral("alpha"));
        if (C.Raises) {
            EXPECT_THROW(List.Add(QStringLiteral("BETA")), EStringListError);
        } else {
            EXPECT_EQ(List.Add(QStringLiteral("BETA")), 1);
        }
        EXPECT_EQ(List.Count(), C.Count);
        EXPECT_EQ(List[0], QStringLiteral("alpha"));
    }
}

// Letters are folded to capitals, which decides where the characters between the two alphabets go:
// "_" is 0x5F, above "Z" at 0x5A, but would sort before "z" at 0x7A. Accented letters are compared
// as they are.
TEST(StringList, DefaultComparisonFoldsOnlyAsciiLetters) {
    TStringList List;
    List.AddStrings(QStringList{QStringLiteral("Straße"), QStringLiteral("ÉTÉ"), QStringLiteral("abc")});
    EXPECT_EQ(List.IndexOf(QStringLiteral("ABC")), 2);
    EXPECT_EQ(List.IndexOf(QStringLiteral("STRAßE")), 0);
    EXPECT_EQ(List.IndexOf(QStringLiteral("été")), -1);
    // Only the plain "t" differs in case here, so this one matches while the all-lowercase form
    // above does not.
    EXPECT_EQ(List.IndexOf(QStringLiteral("ÉtÉ")), 1);
    // Ordinal after folding: "_" (0x5F) sorts after the capital letters.
    EXPECT_GT(CompareTextAZ(QStringLiteral("_a"), QStringLiteral("za")), 0);
    EXPECT_LT(CompareTextAZ(QStringLiteral(" a"), QStringLiteral("1a")), 0);

    List.SetCaseSensitive(true);
    EXPECT_EQ(List.IndexOf(QStringLiteral("ABC")), -1);
}

TEST(StringList, FindGivesThePositionOrTheInsertionPoint) {
    TStringList List;
    List.SetSorted(true);
    List.SetDuplicates(dupAccept);
    // Adding to a sorted list puts each line in its place, whatever the order given: b, b, d, f.
    List.AddStrings(
        QStringList{QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("f")});
    int Index = -1;
    EXPECT_TRUE(List.Find(QStringLiteral("B"), Index));
    EXPECT_EQ(Index, 0); // the first of the equal lines
    // On a miss Index is where the line would go: "e" belongs before "f" at 3, and "z" after all
    // four lines at 4.
    EXPECT_FALSE(List.Find(QStringLiteral("e"), Index));
    EXPECT_EQ(Index, 3);
    EXPECT_FALSE(List.Find(QStringLiteral("z"), Index));
    EXPECT_EQ(Index, 4);

    // Without sorting there is no order to place a missing line in, so Find gives the count, which
    // means the end.
    TStringList Unsorted;
    Unsorted.AddStrings(QStringList{QStringLiteral("z"), QStringLiteral("a")});
    EXPECT_TRUE(Unsorted.Find(QStringLiteral("a"), Index));
    EXPECT_EQ(Index, 1);
    EXPECT_FALSE(Unsorted.Find(QStringLiteral("m"), Index));
    EXPECT_EQ(Index, 2);
}

TEST(StringList, SortedListsRefuseChangesThatBreakTheOrder) {
    TStringList List;
    List.AddStrings(QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")});
    // Turning sorting on sorts the lines already there, so the list is in order from this call on.
    List.SetSorted(true);
    const QStringList Before = StringListLines(List);
    EXPECT_EQ(Before, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // The indexes used here are all valid, so only the sorted state can be the reason for
    // refusing. Each refusal has to come before the lines are touched.
    EXPECT_THROW(List.Insert(0, QStringLiteral("z")), EStringListError);
    EXPECT_THROW(List.SetStrings(0, QStringLiteral("z")), EStringListError);
    EXPECT_THROW(List.Exchange(0, 2), EStringListError);
    EXPECT_THROW(List.Move(0, 2), EStringListError);
    EXPECT_EQ(StringListLines(List), Before);
}

TEST(StringList, IndexErrorsNameTheIndex) {
    TStringList List;
    List.AddStrings(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    try {
        List.Get(5);
        FAIL() << "no exception";
    } catch (const EListError& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("List index out of bounds (5)"));
    }
    EXPECT_THROW(List.Delete(-1), EListError);
    // With two lines, 2 is still a valid place to insert, just past the last line, and 3 is not.
    // Reading, by contrast, stops at 1.
    EXPECT_THROW(List.Insert(3, QStringLiteral("x")), EListError);
    EXPECT_THROW(List.Objects(2), EListError);
    EXPECT_THROW(List.Exchange(0, 2), EListError);
    List.Insert(2, QStringLiteral("c"));
    EXPECT_EQ(List.Count(), 3);
    // A move to a bad place loses nothing.
    EXPECT_THROW(List.Move(0, 3), EListError);
    TStrings& Base = List;
    // The qualified name skips the virtual call and runs the base class's own Move on this list.
    // It has to reject the target before taking the line out, or the line would be lost.
    EXPECT_THROW(Base.TStrings::Move(0, 7), EListError);
    EXPECT_EQ(StringListLines(List),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST(StringList, NameValueLines) {
    TStringList List;
    // A line is split at its first separator, so "url=a=b" has the value "a=b". A line without a
    // separator has neither a name nor a value.
    List.SetText(QStringLiteral("Left=10\nplain\nurl=a=b\nEmpty=\n"));
    EXPECT_EQ(List.Names(0), QStringLiteral("Left"));
    EXPECT_EQ(List.Names(1), QString());
    EXPECT_EQ(List.ValueFromIndex(1), QString());
    EXPECT_EQ(List.ValueFromIndex(2), QStringLiteral("a=b"));
    EXPECT_EQ(List.ValueFromIndex(-1), QString());
    EXPECT_EQ(List.Values(QStringLiteral("LEFT")), QStringLiteral("10"));
    EXPECT_EQ(List.Values(QStringLiteral("missing")), QString());
    // An empty value and a missing name both read as an empty string through Values; only
    // IndexOfName tells them apart.
    EXPECT_EQ(List.IndexOfName(QStringLiteral("empty")), 3);
    EXPECT_EQ(List.IndexOfName(QStringLiteral("plain")), -1);

    // The name is found regardless of case, but the whole line is rewritten, so it takes the
    // spelling passed in.
    List.SetValues(QStringLiteral("left"), QStringLiteral("20"));
    EXPECT_EQ(List[0], QStringLiteral("left=20"));
    // A name not found is added as a new line, here the fifth, at index 4.
    List.SetValues(QStringLiteral("Top"), QStringLiteral("5"));
    EXPECT_EQ(List[4], QStringLiteral("Top=5"));
    // Setting an empty value deletes the line, so "Empty=" can come from SetText but not from this
    // call.
    List.SetValues(QStringLiteral("url"), QString());
    EXPECT_EQ(List.IndexOfName(QStringLiteral("url")), -1);
    List.SetValueFromIndex(0, QStringLiteral("30"));
    EXPECT_EQ(List[0], QStringLiteral("left=30"));
    // AddPair joins with the new separator and Values splits by it, so the pair is found only if
    // both use the same one.
    List.SetNameValueSeparator(u':');
    List.AddPair(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(List.Values(QStringLiteral("K")), QStringLiteral("v"));
}

TEST(StringList, MoveExchangeAndObjectsTravelTogether) {
    TStringList List;
    int Dummy = 0;
    // The objects live on the stack and are destroyed before the list, which therefore must not
    // own them or touch them in its destructor.
    TCountedObject A(Dummy), B(Dummy), C(Dummy);
    List.AddObject(QStringLiteral("a"), &A);
    List.AddObject(QStringLiteral("b"), &B);
    List.AddObject(QStringLiteral("c"), &C);
    // The target is the index the line has afterwards: from a, b, c the first line goes to 2 and
    // the others move down to give b, c, a.
    List.Move(0, 2);
    EXPECT_EQ(StringListLines(List),
              (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
    EXPECT_EQ(List.Objects(2), &A);
    List.Exchange(0, 1);
    EXPECT_EQ(List[0], QStringLiteral("c"));
    EXPECT_EQ(List.Objects(0), &C);
    EXPECT_EQ(List.IndexOfObject(&B), 1);
}

TEST(StringList, SortsAreStableAndSurviveBadComparisons) {
    TStringList List;
    List.AddStrings(
        QStringList{QStringLiteral("b2"), QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("a2")});
    // By first letter only: equal lines keep their order.
    List.CustomSort([](TStringList* L, int I, int J) {
        // The comparison gets indexes and reads the lines through the list, so the list has to
        // stay readable while it is being sorted.
        return int(L->Get(I)[0].unicode()) - int(L->Get(J)[0].unicode());
    });
    EXPECT_EQ(StringListLines(List), (QStringList{QStringLiteral("a1"), QStringLiteral("a2"),
                                                  QStringLiteral("b2"), QStringLiteral("b1")}));

    TStringList Many;
    for (int I = 0; I < 500; ++I) Many.Add(QString::number(I));
    std::mt19937 Random(7);
    // The answers are random among -1, 0 and 1 and contradict each other, which std::sort does not
    // allow: its behaviour would be undefined. The resulting order means nothing, so only the set
    // of lines is compared, with both sides sorted first. The fixed seed makes every run the same.
    Many.CustomSort([&](TStringList*, int, int) { return int(Random() % 3) - 1; });
    QStringList Lines = StringListLines(Many);
    std::sort(Lines.begin(), Lines.end());
    QStringList Expected;
    for (int I = 0; I < 500; ++I) Expected.append(QString::number(I));
    std::sort(Expected.begin(), Expected.end());
    EXPECT_EQ(Lines, Expected);

    // Lines sort as text and not as numbers, so "10" comes before "2".
    Many.Sort();
    EXPECT_EQ(Many[0], QStringLiteral("0"));
    EXPECT_EQ(Many[1], QStringLiteral("1"));
    EXPECT_EQ(Many[2], QStringLiteral("10"));
}

TEST(StringList, ChangeEventsFireOncePerUpdateBlock) {
    TStringList List;
    int Changing = 0, Changed = 0;
    List.OnChanging = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &List);
        ++Changing;
    };
    List.OnChange = [&](TObject*) { ++Changed; };
    List.Add(QStringLiteral("x"));
    EXPECT_EQ(Changing, 1);
    EXPECT_EQ(Changed, 1);
    // Three changes inside the block add one OnChanging and one OnChange between them, and
    // OnChange waits for the matching EndUpdate.
    List.BeginUpdate();
    List.Add(QStringLiteral("y"));
    List.Delete(0);
    List.SetText(QStringLiteral("p\nq"));
    EXPECT_EQ(Changed, 1);
    List.EndUpdate();
    EXPECT_EQ(Changing, 2);
    EXPECT_EQ(Changed, 2);
    // If the count fell to -1, the next BeginUpdate would only bring it back to 0 and its block
    // would not hold events back.
    List.EndUpdate(); // unmatched: nothing happens
    EXPECT_EQ(List.UpdateCount(), 0);
    EXPECT_EQ(Changed, 2);
}

// Callers keep what they found in a list against its stamp: every change of the lines, their objects or
// the rules Find compares by must move it, reading must not, and no two lists ever share one.
TEST(StringList, ChangeStampMovesWithEveryChangeAndOnlyThen) {
    // Declared outside the table because a list keeps a pointer to it; the lists do not own it.
    TObject Marker;
    const struct {
        const char* What;
        std::function<void(TStringList&)> Do;
        bool Moves;
    } Cases[] = {
        {"Add", [](TStringList& L) { L.Add(QStringLiteral("d")); }, true},
        {"Put", [](TStringList& L) { L.Put(0, QStringLiteral("z")); }, true},
        {"PutObject", [&](TStringList& L) { L.PutObject(1, &Marker); }, true},
        {"Insert", [](TStringList& L) { L.Insert(0, QStringLiteral("i")); }, true},
        {"Delete", [](TStringList& L) { L.Delete(2); }, true},
        {"Exchange", [](TStringList& L) { L.Exchange(0, 2); }, true},
        {"Move", [](TStringList& L) { L.Move(0, 2); }, true},
        {"Sort", [](TStringList& L) { L.Sort(); }, true},
        {"SetSorted", [](TStringList& L) { L.SetSorted(true); }, true},
        {"SetCaseSensitive", [](TStringList& L) { L.SetCaseSensitive(true); }, true},
        {"SetDuplicates", [](TStringList& L) { L.SetDuplicates(dupAccept); }, true},
        {"SetText", [](TStringList& L) { L.SetText(QStringLiteral("x\ny")); }, true},
        {"Clear", [](TStringList& L) { L.Clear(); }, true},
        {"Assign",
         [](TStringList& L) {
             TStringList Other;
             Other.Add(QStringLiteral("o"));
             L.Assign(&Other);
         },
         true},
        {"update block",
         [](TStringList& L) {
             // Holding back events must not hold back the stamp, or a caller would go on using old
             // results after the block.
             L.BeginUpdate();
             L.Add(QStringLiteral("u"));
             L.EndUpdate();
         },
         true},
        {"reading",
         [](TStringList& L) {
             int I = -1;
             L.Find(QStringLiteral("b"), I);
             L.IndexOf(QStringLiteral("c"));
             (void)L.Get(0);
             (void)L.Objects(0);
             (void)L.Text();
         },
         false},
        // Nothing to sort or clear: no change either.
        {"SetSorted(false)", [](TStringList& L) { L.SetSorted(false); }, false},
        {"Clear of an empty list",
         [](TStringList& L) {
             // The first Clear really removes lines, so the case as a whole counts as a change.
             // The second finds nothing to remove and has to leave the stamp alone.
             L.Clear();
             const quint64 Emptied = L.ChangeStamp();
             L.Clear();
             EXPECT_EQ(L.ChangeStamp(), Emptied);
         },
         true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        // Each case gets a new list, so no stamp or rule carries over. The lines start as c, a, b,
        // out of order, so that sorting has something to change.
        TStringList List;
        List.SetText(QStringLiteral("c\na\nb"));
        const quint64 Before = List.ChangeStamp();
        C.Do(List);
        EXPECT_EQ(List.ChangeStamp() != Before, C.Moves);
    }
    // Both lists are empty and untouched, so a counter that started afresh in each list would give
    // them the same stamp.
    TStringList A, B;
    EXPECT_NE(A.ChangeStamp(), B.ChangeStamp());
    const auto Fresh = std::make_unique<TStringList>();
    EXPECT_NE(Fresh->ChangeStamp(), A.ChangeStamp());
    EXPECT_NE(Fresh->ChangeStamp(), B.ChangeStamp());
}

TEST(StringList, AssignCopiesLinesObjectsAndRules) {
    TStringList Source;
    Source.SetSorted(true);
    Source.SetDuplicates(dupAccept);
    int Dummy = 0;
    TCountedObject Obj(Dummy);
    Source.AddObject(QStringLiteral("b"), &Obj);
    Source.Add(QStringLiteral("a"));
    Source.Add(QStringLiteral("b"));

    TStringList Target;
    Target.SetSorted(true);
    // The source holds "b" twice, which dupError would refuse. Assign only works here if the
    // source's rule is in force before its lines are added.
    Target.SetDuplicates(dupError);
    Target.Add(QStringLiteral("old"));
    Target.Assign(&Source);
    EXPECT_EQ(StringListLines(Target), StringListLines(Source));
    EXPECT_TRUE(Target.Sorted());
    EXPECT_EQ(Target.Duplicates(), dupAccept);
    // Compared with the source's index and not with a fixed number, since the object belongs to
    // one of two equal lines and either could come first.
    EXPECT_EQ(Target.IndexOfObject(&Obj), Source.IndexOfObject(&Obj));

    // The list is source and target at once. It has to add just the 3 lines it had at the start,
    // giving 6, and not chase its own growing end.
    Target.AddStrings(&Target);
    EXPECT_EQ(Target.Count(), 6);

    // An object that is not a string list has to be refused before the old lines are cleared, so
    // the count stays at 6.
    TPersistent NotStrings;
    EXPECT_THROW(Target.Assign(&NotStrings), EConvertError);
    EXPECT_EQ(Target.Count(), 6);
}

TEST(StringList, OwnedObjectsAreFreedWithTheirLines) {
    int Freed = 0;
    {
        // An owning list frees an object when its line goes: Delete frees the first, Clear the
        // other two, and the list's destructor the one added last, 4 in all.
        TStringList List(true);
        List.AddObject(QStringLiteral("a"), new TCountedObject(Freed));
        List.AddObject(QStringLiteral("b"), new TCountedObject(Freed));
        List.AddObject(QStringLiteral("c"), new TCountedObject(Freed));
        List.Delete(0);
        EXPECT_EQ(Freed, 1);
        List.Clear();
        EXPECT_EQ(Freed, 3);
        List.AddObject(QStringLiteral("d"), new TCountedObject(Freed));
    }
    EXPECT_EQ(Freed, 4);
    TStringList NotOwning;
    // This object counts into the same counter, but only when the test ends, after the last check.
    // A count above 4 before that would mean a list that does not own its objects had freed it.
    TCountedObject Kept(Freed);
    NotOwning.AddObject(QStringLiteral("k"), &Kept);
    NotOwning.Clear();
    EXPECT_EQ(Freed, 4);
}

TEST(StringList, FilesAreUtf8AndReadingAcceptsMarksAndOldEncodings) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("lines.txt"));
    TStringList List;
    List.AddStrings(QStringList{QStringLiteral("Grüße"), QStringLiteral("日本"), QString()});
    List.SaveToFile(Path);
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    // No mark is written in front of the text, and the final empty line appears as a break of its
    // own. The literal is split before the "e" because that letter is also a hex digit and would
    // be read as part of the escape.
    EXPECT_EQ(File.readAll(), QByteArray("Gr\xC3\xBC\xC3\x9F"
                                         "e\n\xE6\x97\xA5\xE6\x9C\xAC\n\n"));
    File.close();

    struct Case {
        QByteArray Bytes;
        QStringList Lines;
    };
    // A mark at the start selects the encoding and is not part of the first line. Two entries give
    // their length because they contain zero bytes, at which a plain literal would be cut short.
    const Case Cases[] = {
        {QByteArray("\xEF\xBB\xBFx\r\ny"), {QStringLiteral("x"), QStringLiteral("y")}},
        {QByteArray("\xFF\xFEh\0i\0\n\0", 8), {QStringLiteral("hi")}},
        {QByteArray("\xFE\xFF\0o\0k", 6), {QStringLiteral("ok")}},
        {QByteArray("caf\xE9"), {QStringLiteral("café")}}, // not UTF-8: Latin-1
        {QByteArray(), {}},
    };
    for (const Case& C : Cases) {
        StringListWriteFile(Path, C.Bytes);
        TStringList Loaded;
        Loaded.LoadFromFile(Path);
        EXPECT_EQ(StringListLines(Loaded), C.Lines) << C.Bytes.toHex().toStdString();
    }

    const QString Missing = Dir.filePath(QStringLiteral("missing.txt"));
    try {
        List.LoadFromFile(Missing);
        FAIL() << "no exception";
    } catch (const EFOpenError& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(Missing));
    }
}

TEST(StringList, StreamsAreReadFromTheirPosition) {
    TMemoryStream Stream;
    Stream.WriteBuffer(QByteArray("skip|a\nb"));
    // Skips the 5 bytes of "skip|". A list reads from where the stream stands, unlike
    // TMemoryStream::LoadFromStream, which takes the whole source.
    Stream.SetPosition(5);
    TStringList List;
    List.LoadFromStream(&Stream);
    EXPECT_EQ(StringListLines(List), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    TMemoryStream Out;
    List.SaveToStream(&Out);
    EXPECT_EQ(Out.Bytes(), QByteArray("a\nb\n"));
}

TEST(StringList, CreatedByClassReference) {
    {
        const TClass Class = TStringList::StaticClass();
        TComponent Owner(nullptr); // ignored: a string list has no owner
        // The caller owns the result. If the component passed in took it over as well, it would be
        // freed twice at the end of the block.
        std::unique_ptr<TObject> Object(Class->Create(&Owner));
        auto* List = dynamic_cast<TStringList*>(Object.get());
        // A fatal check, because the lines below use the pointer and a failed cast gives null.
        ASSERT_NE(List, nullptr);
        EXPECT_EQ(List->ClassName(), QStringLiteral("TStringList"));
        EXPECT_FALSE(List->OwnsObjects());
        EXPECT_TRUE(List->InheritsFrom(TPersistent::StaticClass()));
    }
    // The base list class cannot be created through its reference, so callers have to ask before
    // calling Create.
    EXPECT_FALSE(TStrings::StaticClass()->CanCreate());
    std::unique_ptr<TObject> Stream(TMemoryStream::StaticClass()->Create(nullptr));
    EXPECT_TRUE(Is<TStream>(Stream.get()));
}
