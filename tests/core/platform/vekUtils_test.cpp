/*
 * Checks the platform helpers (page lists, checksums, hex text, brackets, number text, rectangles,
 * error reporting, temporary files and window positions) against fixed expected results. Message
 * boxes go to a recorder installed through TDialogServiceOverride, so no test waits for a user.
 * The temporary file tests work on process-wide state, the TMPDIR variable and the list of files
 * made so far, which is why TMPDIR is put back and the lasting shutdown runs in a child process.
 * The window tests pass values through an ini object under the section Form.QDialog and need a
 * running GUI application.
 */
#include "core/platform/vekTempFiles.h"
#include "core/platform/vekUtils.h"
#include "rtl/IniFiles.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QDialog>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace vekora;

namespace {

// Parses into a fresh list, so the result holds nothing but this text's pages; an EConvertError
// passes through to the caller.
QStringList Pages(const QString& Text, int Total) {
    TStringList List;
    vekParsePageNumbers(Text, &List, Total);
    return List.ToStringList();
}

// Both ends are included, so Range(5, 8) gives "5", "6", "7", "8"; From above To gives an empty
// list.
QStringList Range(int From, int To) {
    QStringList Result;
    for (int I = From; I <= To; ++I) Result << QString::number(I);
    return Result;
}

// Records the message boxes instead of showing them.
class RecordingDialogs : public TDialogService {
public:
    struct Box {
        QString Msg;
        TMsgDlgType Type;
        TMsgDlgButtons Buttons;
    };
    // The recorder is handed over to the override, so the test reads the boxes through its own
    // list instead. Answer is returned for each box, whatever its buttons are.
    explicit RecordingDialogs(QList<Box>& Boxes, TModalResult Answer = mrOk)
        : FBoxes(Boxes), FAnswer(Answer) {}
    // The default button and the last string are not recorded, so no test here can check them.
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, TMsgDlgBtn,
                            const QString&) override {
        FBoxes.append({Msg, DlgType, Buttons});
        return FAnswer;
    }
    // The remaining dialogs answer false and leave their arguments untouched.
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(TFileDialogParams&) override { return false; }
    bool SaveFileDialog(TFileDialogParams&) override { return false; }
    bool PrintDialog(TPrintDialogParams&) override { return false; }

private:
    // Held by reference: the list must outlive the recorder, so tests declare it first.
    QList<Box>& FBoxes;
    TModalResult FAnswer;
};

} // namespace

// Lists are compared in order and with repeats: "2,2,1" stays as written, and the reversed range
// "3-1" yields nothing. An open end runs to the total, so "5-" with 8 pages gives 5 to 8, while
// "1-" with 0 pages gives an empty list.
TEST(PageNumbers, ParsesRangesWithinThePageTotal) {
    const struct {
        const char* Text;
        int Total;
        QStringList Expected;
    } Cases[] = {
        {"1,3,5-12", 20, QStringList{"1", "3"} + Range(5, 12)},
        {"5-", 8, Range(5, 8)},
        {" 2 , 4 - 6 ", 10, {"2", "4", "5", "6"}},
        {"3-1", 10, {}},
        {"", 10, {}},
        {"   ", 10, {}},
        {"2,2,1", 10, {"2", "2", "1"}},
        // Limited to the pages that exist: nothing is listed beyond the total or below 1.
        {"1-2000000000", 3, Range(1, 3)},
        {"0-2,7,4-", 5, {"1", "2", "4", "5"}},
        {"9", 5, {}},
        {"1-", 0, {}},
    };
    // The streamed text tells which row failed, as all rows share this one line.
    for (const auto& C : Cases) EXPECT_EQ(Pages(QString::fromUtf8(C.Text), C.Total), C.Expected) << C.Text;
}

TEST(PageNumbers, GarbageRaisesAndKeepsThePagesBefore) {
    // Besides plain non-numbers this covers an empty item between commas, a range without its
    // start, a wrong separator and a number too large for 32 bits.
    for (const char* Text : {"abc", "1,,2", "1-x", "-3", "1;2", "99999999999", ","}) {
        TStringList List;
        EXPECT_THROW(vekParsePageNumbers(QString::fromUtf8(Text), &List, 100), EConvertError) << Text;
    }
    TStringList List;
    // Pages are added while parsing, so 1, 2 and 3 are already in the caller's list when "x"
    // raises, and 7 is not reached.
    EXPECT_THROW(vekParsePageNumbers("1,2-3,x,7", &List, 10), EConvertError);
    EXPECT_EQ(List.ToStringList(), QStringList({"1", "2", "3"}));
}

TEST(Checksums, StreamCRC32MatchesTheStandardValues) {
    const struct {
        QByteArray Data;
        quint32 Crc;
    } Cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
        {QByteArray(200000, '\0'), 0x5CE0587Bu}, // longer than one read block
    };
    for (const auto& C : Cases) {
        TMemoryStream Stream(C.Data);
        // Starting in the middle shows that the sum covers the whole stream and that the position
        // is put back: "123456789" starts at 4, gives the sum of all nine bytes and stands at 4
        // again.
        Stream.SetPosition(C.Data.size() / 2);
        EXPECT_EQ(vekStreamCRC32(&Stream), C.Crc) << C.Data.left(20).constData();
        EXPECT_EQ(Stream.Position(), C.Data.size() / 2);
    }
}

TEST(HexText, RoundTripsAStreamAndZeroesBadPairs) {
    // The explicit length is needed because the data begins with a zero byte, where a plain C
    // string would end.
    TMemoryStream Source(QByteArray("\x00\x7f\x80\xffZ", 5));
    // The text still holds all five bytes, so reading begins at the start of the stream, not at
    // position 3; afterwards the stream stands at its end.
    Source.SetPosition(3);
    const QString Hex = vekStreamToString(&Source);
    EXPECT_EQ(Hex, "007F80FF5A");
    EXPECT_EQ(Source.Position(), 5);

    TMemoryStream Dest;
    // Digits are read in either case: eleven of them make five bytes.
    vekStringToStream("007f80FF5A1", &Dest); // odd last digit ignored
    EXPECT_EQ(Dest.Bytes(), QByteArray("\x00\x7f\x80\xffZ", 5));

    TMemoryStream Bad;
    // The pair "zz" becomes a zero byte instead of being dropped, so the pair after it keeps its
    // place as the third byte.
    vekStringToStream("41zz42", &Bad);
    EXPECT_EQ(Bad.Bytes(), QByteArray("A\0B", 3));
}

TEST(BracketFinder, ExtractsTheBracketedText) {
    const struct {
        const char* Str;
        const char* Open;
        const char* Close;
        int I;
        const char* Expected;
        int ExpectI;
        int ExpectJ;
    } Cases[] = {
        {"a [b] c", "[", "]", 3, "b", 3, 5},
        {"[x[y]z] tail", "[", "]", 1, "x[y]z", 1, 7},
        {"['a]b'] rest", "[", "]", 1, "'a]b'", 1, 7},    // bracket inside single quotes
        {"[\"a]b\"]", "[", "]", 1, "\"a]b\"", 1, 7},     // bracket inside double quotes
        {"<%expr%> after", "<%", "%>", 1, "expr", 1, 8}, // two-character brackets
        {"xy [abc", "[", "]", 4, "ab", 4, 7},            // unbalanced: up to before the last
        {"no brackets", "[", "]", 1, "", 1, 1},
        {"", "[", "]", 1, "", 1, 1},
        {"[a]", "[", "]", 9, "", 9, 9}, // start beyond the text
        {"[a]", "[", "]", 0, "", 0, 0}, // positions count from 1
        {"[a]", "[", "]", -4, "", -4, -4},
    };
    for (const auto& C : Cases) {
        int I = C.I;
        // The rows that find nothing expect J to equal I, for example 9 or -4, so the 0 set here
        // shows that J is written in those cases too.
        int J = 0;
        const QString Result = vekGetBrackedVariableW(QString::fromUtf8(C.Str), QString::fromUtf8(C.Open),
                                                      QString::fromUtf8(C.Close), I, J);
        EXPECT_EQ(Result, QString::fromUtf8(C.Expected)) << C.Str;
        EXPECT_EQ(I, C.ExpectI) << C.Str;
        EXPECT_EQ(J, C.ExpectJ) << C.Str;
    }
}

TEST(NumberText, ConvertsFloatsBothWays) {
    // A whole number is written without decimals, others with two. Halves go away from zero, as
    // -0.125 to "-0.13" shows, and 0.001 is not whole, so it keeps its decimals as "0.00".
    EXPECT_EQ(vekFloatToStr(2.0), "2");
    EXPECT_EQ(vekFloatToStr(2.345), "2.35");
    EXPECT_EQ(vekFloatToStr(-0.125), "-0.13");
    EXPECT_EQ(vekFloatToStr(0.001), "0.00");
    EXPECT_EQ(vkFloat2Str(1.5, 2, u'.'), "1.50");
    // Rounding carries into the whole part: 99.996 becomes 100,00.
    EXPECT_EQ(vkFloat2Str(99.996, 2, u','), "100,00");
    EXPECT_EQ(vkFloat2Str(-3.14159, 4, u'.'), "-3.1416");
    // With no decimals asked for, the separator is left out as well.
    EXPECT_EQ(vkFloat2Str(12345.678, 0, u'.'), "12346");
    EXPECT_EQ(vkFloat2Str(0.5, 3, u'.'), "0.500");

    // Spaces are dropped even between digits, and the comma is read as the decimal separator just
    // as the point is.
    EXPECT_DOUBLE_EQ(vekStrToFloat("1 234,5"), 1234.5);
    EXPECT_DOUBLE_EQ(vekStrToFloat(" 7.25 "), 7.25);
    EXPECT_THROW(vekStrToFloat("1.2.3"), EConvertError);
    // Plain numbers take a short way; the answers are those of the general one.
    const struct {
        const char* Text;
        double Value;
    } Plain[] = {{"0", 0},
                 {"718.1107", 718.1107},
                 {"-0.25", -0.25},
                 {"5.", 5},
                 {".5", 0.5},
                 {"-.5", -0.5},
                 {"12,75", 12.75},
                 {"007", 7},
                 {"1e3", 1000},
                 {"\t2.5", 2.5},
                 {"+3", 3},
                 {"1E-400", 0},
                 {"123456789012345678901234567890.5", 123456789012345678901234567890.5}};
    for (const auto& P : Plain) EXPECT_DOUBLE_EQ(vekStrToFloat(P.Text), P.Value) << P.Text;
    // 1e999 is beyond the range of a double and raises, whereas 1E-400 above is too small for one
    // and reads as 0.
    for (const char* Bad : {"-", ".", "-5-", "5..", "1.2,3", "--1", "5-", "0x10", "1e999"})
        EXPECT_THROW(vekStrToFloat(Bad), EConvertError) << Bad;
    EXPECT_TRUE(vekIsValidFloat("3,5"));
    EXPECT_FALSE(vekIsValidFloat("abc"));
    EXPECT_FALSE(vekIsValidFloat(""));

    // FormatSettings is global, so it is put back below for later tests. The checks in between are
    // EXPECTs, which go on after a failure, so the restoring line is still reached.
    TFormatSettings Saved = FormatSettings;
    FormatSettings.DecimalSeparator = u',';
    EXPECT_EQ(vekFloatToStr(2.5), "2,50");
    // Reading does not depend on the setting: the point is accepted while the comma is the
    // separator.
    EXPECT_DOUBLE_EQ(vekStrToFloat("2.5"), 2.5);
    FormatSettings = Saved;
}

TEST(NumberText, ColoursAndCommaLists) {
    // A value of 0 comes out as white, not black. In other values the top byte is left out:
    // 0x800A0B0C gives "#0A0B0C".
    EXPECT_EQ(HTMLRGBColor(0), "#FFFFFF");
    EXPECT_EQ(HTMLRGBColor(0xFFFF0000u), "#FF0000");
    EXPECT_EQ(HTMLRGBColor(0x800A0B0Cu), "#0A0B0C");

    TStringList List;
    // The old item shows that the list is emptied before it is filled.
    List.Add("old");
    // An empty item at the front or in the middle is kept, but a separator at the very end adds
    // none: "a;;b;" gives three items, not four.
    vekSetCommaText("a;;b;", &List, u';');
    EXPECT_EQ(List.ToStringList(), QStringList({"a", "", "b"}));
    vekSetCommaText("", &List, u';');
    EXPECT_EQ(List.Count(), 0);
    vekSetCommaText(";x", &List, u';');
    EXPECT_EQ(List.ToStringList(), QStringList({"", "x"}));
}

TEST(RectArea, EdgesThatTouchDoNotOverlap) {
    TvekRectArea A(0, 0, 10, 10);
    TvekRectArea Touching(10, 10, 20, 20);
    // This one overlaps A by 0.00005, which still counts as touching, so the comparison has a
    // tolerance.
    TvekRectArea Near(9.99995L, 0, 20, 10);
    TvekRectArea Overlap(5, 3, 15, 8);
    EXPECT_FALSE(A.InterceptsX(&Touching));
    EXPECT_FALSE(A.InterceptsY(&Touching));
    EXPECT_FALSE(A.InterceptsX(&Near));
    EXPECT_EQ(A.InterceptX(&Touching), nullptr);

    // The result is a new object that the caller must free, hence the unique_ptr. Its X range is
    // the shared part of 0 to 10 and 5 to 15, which is 5 to 10.
    std::unique_ptr<TvekRectArea> X(A.InterceptX(&Overlap));
    ASSERT_NE(X, nullptr);
    EXPECT_EQ(X->X, 5);
    EXPECT_EQ(X->X1, 10);
    EXPECT_EQ(X->Y, 0);
    // The vertical counterpart: 0 to 10 and 3 to 8 share 3 to 8, and X1 stays 0.
    std::unique_ptr<TvekRectArea> Y(A.InterceptY(&Overlap));
    ASSERT_NE(Y, nullptr);
    EXPECT_EQ(Y->Y, 3);
    EXPECT_EQ(Y->Y1, 8);
    EXPECT_EQ(Y->X1, 0);
}

TEST(ErrorReporting, SilentModesShowDropOrRaise) {
    QList<RecordingDialogs::Box> Boxes;
    TDialogServiceOverride Dialogs(std::make_unique<RecordingDialogs>(Boxes));
    const QString Text = "The following error(s) have occured:\nField not found: X";

    vekCommonErrorHandler(simMessageBoxes, Text);
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_EQ(Boxes[0].Msg, Text);
    EXPECT_EQ(Boxes[0].Type, mtError);
    EXPECT_EQ(Boxes[0].Buttons, TMsgDlgButtons(mbOK));

    vekCommonErrorHandler(simSilent, Text);
    EXPECT_EQ(Boxes.size(), 1);

    // Caught by hand instead of with EXPECT_THROW, because the class name and the message are
    // checked too: the base Exception itself is raised, not a descendant.
    try {
        vekCommonErrorHandler(simReThrow, Text);
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.ClassName(), "Exception");
        EXPECT_EQ(E.Message(), Text);
    }
    EXPECT_EQ(Boxes.size(), 1);
}

TEST(ErrorReporting, MessageBoxesGoThroughTheDialogService) {
    QList<RecordingDialogs::Box> Boxes;
    TDialogServiceOverride Dialogs(std::make_unique<RecordingDialogs>(Boxes, mrYes));
    vekInfoMsg("info");
    vekErrorMsg("error");
    // The recorder's answer must come back through vekConfirmMsg unchanged.
    EXPECT_EQ(vekConfirmMsg("sure?", mbYesNo), mrYes);
    // An ASSERT, since the lines below index into the list.
    ASSERT_EQ(Boxes.size(), 3);
    EXPECT_EQ(Boxes[0].Type, mtInformation);
    EXPECT_EQ(Boxes[1].Type, mtError);
    EXPECT_EQ(Boxes[2].Type, mtConfirmation);
    EXPECT_EQ(Boxes[2].Buttons, mbYesNo);
}

TEST(TempFiles, AreNewPrivateAndUnique) {
    const QString Folder = GetTemporaryFolder();
    EXPECT_TRUE(Folder.endsWith('/'));
    QSet<QString> Names;
    for (int I = 0; I < 20; ++I) {
        // Both ways of making a file are tried in turn. The folder passed to vekCreateTempFile has
        // no effect: its files land in the temporary folder too.
        const QString Name = I % 2 ? GetTempFile() : vekCreateTempFile("/ignored");
        EXPECT_TRUE(Name.startsWith(Folder)) << Name.toStdString();
        const QFileInfo Info(Name);
        EXPECT_TRUE(Info.isFile());
        EXPECT_EQ(Info.size(), 0);
        struct stat St {};
        ASSERT_EQ(stat(QFile::encodeName(Name).constData(), &St), 0);
        // The mask 077 keeps the bits of group and others: mode 0600 leaves 0 and passes, 0644
        // would leave 044.
        EXPECT_EQ(St.st_mode & 077, 0u) << "readable by others";
        Names.insert(Name);
    }
    // A set drops repeats, so 20 entries mean 20 different names.
    EXPECT_EQ(Names.size(), 20);
    for (const QString& Name : Names) QFile::remove(Name);
    EXPECT_EQ(GetAppPath(), "");
    EXPECT_EQ(vekUnixPath2WinPath("/a/b"), "/a/b");
}

// What a program ending without freeing removes: the files GetTempFile made that are still there, open
// or closed, also past the length where the list forgets the ones already gone; never a file someone
// else put under one of their names after it was removed.
TEST(TempFiles, TheOnesStillThereAreRemovedAtTheEnd) {
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QByteArray OldTemp = qgetenv("TMPDIR");
    // A folder of its own lets the test list exactly which files are left at the end.
    qputenv("TMPDIR", QFile::encodeName(Dir.path()));
    QStringList Kept;
    QStringList Gone;
    // Of the 150 files, the 50 whose number divides by 3 are kept and 99 are deleted at once;
    // number 149 stands until it is replaced below.
    for (int I = 0; I < 150; ++I) {
        const QString Name = GetTempFile();
        if (I % 3 == 0) {
            Kept << Name;
        } else if (I == 149) {
            Gone << Name;
        } else {
            ASSERT_TRUE(QFile::remove(Name));
            Gone << Name;
        }
    }
    // Left open during the removal, to show that an open file is removed like a closed one.
    QFile Open(Kept.first());
    ASSERT_TRUE(Open.open(QIODevice::ReadWrite));
    Open.write("spilled pages");
    // Another file under a name that was ours: it stays. (Made while ours still stood, it cannot be
    // given our file's inode.)
    const QString Taken = GetTemporaryFolder() + QStringLiteral("taken");
    QFile Other(Taken);
    ASSERT_TRUE(Other.open(QIODevice::WriteOnly));
    Other.write("not ours");
    Other.close();
    // The rename replaces our last file in one step, so its name is still on the list but now
    // leads to a different file.
    ASSERT_EQ(std::rename(QFile::encodeName(Taken).constData(), QFile::encodeName(Gone.last()).constData()),
              0);
    // Put back before the removal, which therefore has to go by the recorded names and not by the
    // current folder.
    qputenv("TMPDIR", OldTemp);

    // At least, not exactly: the list belongs to the whole process and may hold files from other
    // tests.
    EXPECT_GE(vekRemoveTempFiles(), int(Kept.size()));
    for (const QString& Name : Kept) EXPECT_FALSE(QFileInfo::exists(Name)) << Name.toStdString();
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QFileInfo(Gone.last()).fileName()});
    // The list is empty now: a second call finds nothing to remove.
    EXPECT_EQ(vekRemoveTempFiles(), 0);
    EXPECT_TRUE(QFileInfo::exists(Gone.last()));
}

// Once a stopped program has removed its files, another thread that asks for one is refused instead of
// leaving it behind; checked in a child process, as the refusal lasts to the process's end.
TEST(TempFilesDeathTest, NoFileIsMadeAfterTheEnd) {
    // In this style the child starts the test program afresh and runs just this test, instead of
    // forking a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    EXPECT_EXIT(
        {
            qputenv("TMPDIR", QFile::encodeName(Dir.path()));
            const QString Before = GetTempFile();
            vekEndTempFiles();
            const bool Gone = !QFileInfo::exists(Before);
            bool Refused = false;
            try {
                // If this returns a name instead of raising, Refused stays false, the child exits
                // with 1 and the parent's check fails.
                GetTempFile();
            } catch (const Exception&) {
                Refused = true;
            }
            const bool NoneLeft =
                QDir(Dir.path()).entryList({QStringLiteral("vek_*")}, QDir::Files).isEmpty();
            std::_Exit(Gone && Refused && NoneLeft ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FormPositions, SaveAndRestoreByClassName) {
    TMemIniFile Ini{QString()};
    QDialog Form;
    Form.move(40, 50);
    Form.resize(300, 200);
    vekSaveFormPosition(&Ini, &Form);
    EXPECT_EQ(Ini.ReadInteger("Form.QDialog", "Left", -1), 40);
    EXPECT_EQ(Ini.ReadInteger("Form.QDialog", "Width", -1), 300);
    EXPECT_EQ(Ini.ReadInteger("Form.QDialog", "Height", -1), 200);
    // The default passed here is the opposite of the expected value, so a missing key would fail
    // the check.
    EXPECT_FALSE(Ini.ReadBool("Form.QDialog", "Maximized", true));
    EXPECT_FALSE(Ini.ReadBool("Form.QDialog", "Visible", true));

    QDialog Other;
    Other.resize(10, 10);
    // Other now gets Left 40 and Height 200 from the first form, Top 70 from this line, and no
    // width, so its own 10 stays.
    Ini.WriteInteger("Form.QDialog", "Top", 70);
    Ini.DeleteKey("Form.QDialog", "Width");
    vekRestoreFormPosition(&Ini, &Other);
    EXPECT_EQ(Other.pos(), QPoint(40, 70));
    EXPECT_EQ(Other.size(), QSize(10, 200)); // a missing key keeps the current value

    // A maximised window keeps its bounds.
    Ini.WriteBool("Form.QDialog", "Maximized", true);
    // A value that would show at once if the bounds were applied despite the maximised state.
    Ini.WriteInteger("Form.QDialog", "Left", 999);
    QDialog Third;
    Third.move(1, 2);
    Third.resize(30, 40);
    vekRestoreFormPosition(&Ini, &Third);
    EXPECT_TRUE(Third.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Third.pos(), QPoint(1, 2));
    EXPECT_EQ(Third.size(), QSize(30, 40));
}

TEST(FormPositions, RestoredWindowIsAtMostTheScreenAndReachable) {
    QScreen* Screen = QGuiApplication::primaryScreen();
    ASSERT_NE(Screen, nullptr);
    const QRect Area = Screen->availableGeometry();
    struct TCase {
        int Left, Top, Width, Height;
    };
    // A damaged or hostile settings file: huge sizes, far-away and negative places.
    const TCase Cases[] = {{295, 135, 40000, 40000},     {0, 0, 2147483647, 1},
                           {-100000, -100000, 300, 200}, {100000, 100000, 300, 200},
                           {10, 10, 100000, 50},         {Area.left(), Area.top(), 5, 5}};
    for (const TCase& C : Cases) {
        // A fresh ini for each case, so that no value carries over from the one before.
        TMemIniFile Ini{QString()};
        Ini.WriteInteger("Form.QDialog", "Left", C.Left);
        Ini.WriteInteger("Form.QDialog", "Top", C.Top);
        Ini.WriteInteger("Form.QDialog", "Width", C.Width);
        Ini.WriteInteger("Form.QDialog", "Height", C.Height);
        QDialog Form;
        vekRestoreFormPosition(&Ini, &Form);
        const QRect Got(Form.pos(), Form.size());
        SCOPED_TRACE(testing::Message() << C.Left << ',' << C.Top << ' ' << C.Width << 'x' << C.Height);
        // At most the screen's size, and reachable: its corner on the screen.
        EXPECT_TRUE(Area.contains(Got.topLeft()))
            << Got.x() << ',' << Got.y() << ' ' << Got.width() << 'x' << Got.height();
        // Only sizes beyond the screen are cut: 40000 becomes the screen's width, while 5 stays 5.
        EXPECT_EQ(Got.width(), std::min(C.Width, Area.width()));
        EXPECT_EQ(Got.height(), std::min(C.Height, Area.height()));
    }
}

TEST(FormPositions, AWindowNeverPlacedBeforeOpensOverItsOwner) {
    TMemIniFile Ini{QString()};
    QWidget Owner;
    Owner.setGeometry(300, 200, 800, 600);
    Owner.show();
    // On a display the window manager frames both windows first: their centres are compared framed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Owner));
    QDialog Form(&Owner);
    Form.resize(200, 100);
    // The ini is empty here, so this call must leave the form without a position; setting one
    // would keep Qt from centring it over its parent.
    vekRestoreFormPosition(&Ini, &Form);
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    EXPECT_EQ(Form.size(), QSize(200, 100));
    // Centred over the owner by the system, not pinned to the screen's corner.
    EXPECT_LE((Form.frameGeometry().center() - Owner.frameGeometry().center()).manhattanLength(), 40)
        << Form.frameGeometry().x() << "," << Form.frameGeometry().y();
    Form.hide();

    // Once placed, the saved place holds.
    vekSaveFormPosition(&Ini, &Form);
    // Far from the centred place, which is near 600 for a 200 wide form over this owner, so the
    // check tells the two apart.
    Ini.WriteInteger("Form.QDialog", "Left", 20);
    QDialog Again(&Owner);
    vekRestoreFormPosition(&Ini, &Again);
    Again.show();
    EXPECT_EQ(Again.pos().x(), 20);
}
