// The script utilities over scripts of the four languages: where a new handler goes (also when key
// words stand in strings, comments or longer words, and with end else, case and try blocks in the main
// block), the handlers found and listed, the empty scripts, and the stored language texts.

#include "designer/vekCodeUtils.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace codeutils_test {

// The designer's registration at start-up has put the language texts into the resource store.
class CodeUtils : public ::testing::Test {
protected:
    // Looked up by event name. Its handlers take the sender as their one parameter, which makes it
    // the plain signature the tests use for handlers that are added or listed.
    static const TTypeInfo* Notify() { return MethodTypeInfo(QStringLiteral("TvekNotifyEvent")); }
    // Has a second, by-reference parameter, so it shows how each language writes one and gives the
    // listing test a signature that must not match the plain one.
    static const TTypeInfo* CloseQuery() { return MethodTypeInfo(QStringLiteral("TvekCloseQueryEvent")); }
};

// A script of the given lines.
struct Code : TStringList {
    // Each string becomes one line, so a position in the initializer equals the zero-based line
    // index that the locate functions return.
    explicit Code(const QStringList& Lines) {
        for (const QString& L : Lines) Add(L);
    }
};

TEST_F(CodeUtils, DescriptorsAndSignaturesReadAsStored) {
    EXPECT_NE(GetClass(QStringLiteral("TtlFontSettings")), nullptr);
    EXPECT_NE(GetClass(QStringLiteral("TtlBorderSettings")), nullptr);
    // In Pascal the word that closes a handler carries a semicolon and the word that closes the
    // script a period. The two are stored under separate keys because only the second marks the
    // end of the main block.
    EXPECT_EQ(GetLangParam(QStringLiteral("PascalScript"), QStringLiteral("end")), QStringLiteral("end;"));
    EXPECT_EQ(GetLangParam(QStringLiteral("PascalScript"), QStringLiteral("lastend")),
              QStringLiteral("end."));
    // The C++ literal stands for two characters, a slash and a backslash. The listing test below
    // uses the same pair to open and to close a comment.
    EXPECT_EQ(GetLangParam(QStringLiteral("BasicScript"), QStringLiteral("openquote")),
              QStringLiteral("/\\"));
    EXPECT_EQ(GetLangParam(QStringLiteral("BasicScript"), QStringLiteral("begin")), QString());
    // The key is in upper case and still yields the word that opens a C++Script handler. An
    // unknown language, as on the next line, yields an empty string instead of an error.
    EXPECT_EQ(GetLangParam(QStringLiteral("C++Script"), QStringLiteral("PROC")), QStringLiteral("void"));
    EXPECT_EQ(GetLangParam(QStringLiteral("NoScript"), QStringLiteral("proc")), QString());
    EXPECT_EQ(GetLangParam(QStringLiteral("JScript"), QStringLiteral("quote")), QString());
    // The & of a by-reference parameter is part of the text.
    EXPECT_EQ(GetEventParams(CloseQuery(), QStringLiteral("C++Script")),
              QStringLiteral("(TvekComponent Sender, bool &CanClose)"));
    // JScript drops the types but keeps the by-reference mark.
    EXPECT_EQ(GetEventParams(CloseQuery(), QStringLiteral("JScript")), QStringLiteral("(Sender, &CanClose)"));
    // Here the event is given by name instead of by descriptor, and the language name in lower
    // case. The Pascal text ends with its own semicolon, so a handler's heading is the keyword,
    // the name and this text.
    EXPECT_EQ(GetEventParams(QStringLiteral("TvekRunDialogsEvent"), QStringLiteral("pascalscript")),
              QStringLiteral("(var Result: Boolean);"));
    EXPECT_EQ(GetEventParams(QStringLiteral("TvekNoSuchEvent"), QStringLiteral("PascalScript")), QString());
    EXPECT_EQ(GetEventParams(Notify(), QStringLiteral("NoScript")), QString());
}

TEST_F(CodeUtils, AddEventInsertsBeforeTheMainBlockInEveryLanguage) {
    struct Case {
        const char* Language;
        QStringList Before;
        // Zero-based line where the main block starts. The new handler's heading lands on this
        // same line, because the handler goes directly in front of the block.
        int Main;
        QStringList Handler;
    };
    const Case Cases[] = {
        {"PascalScript",
         {"var s: String;", "", "begin", "  s := 'x';", "end."},
         2,
         {"procedure Memo1OnClick(Sender: TvekComponent);", "begin", "", "end;", ""}},
        {"C++Script",
         {"int i;", "", "{", "  i = 1;", "}"},
         2,
         {"void Memo1OnClick(TvekComponent Sender)", "{", "", "}", ""}},
        {"BasicScript", {"dim i", "i = 1"}, 1, {"sub Memo1OnClick(Sender)", "", "", "end sub", ""}},
        {"JScript", {"var i;", "i = 1;"}, 1, {"function Memo1OnClick(Sender)", "{", "", "}", ""}},
        // Scripts without a main block take their first handler at the top.
        {"BasicScript", {}, 0, {"sub Memo1OnClick(Sender)", "", "", "end sub", ""}},
        {"JScript", {}, 0, {"function Memo1OnClick(Sender)", "{", "", "}", ""}},
        // A one-line main block.
        {"PascalScript",
         {"begin end."},
         0,
         {"procedure Memo1OnClick(Sender: TvekComponent);", "begin", "", "end;", ""}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Language);
        const QString Lang = QString::fromLatin1(C.Language);
        // A fresh script for each case, since adding a handler changes it. The main block has to
        // be located before that call, which pushes it down by the five handler lines.
        Code S(C.Before);
        EXPECT_EQ(vekLocateMainProc(&S, Lang), C.Main);
        EXPECT_EQ(vekAddEvent(&S, Lang, Notify(), QStringLiteral("Memo1OnClick")), C.Main + 3);
        QStringList Expected = C.Before;
        // The index grows with K so that the handler lines keep their order; inserting each at the
        // same place would reverse them.
        for (int K = 0; K < C.Handler.size(); ++K) Expected.insert(C.Main + K, C.Handler[K]);
        EXPECT_EQ(S.ToStringList(), Expected);
        // The name is given in lower case: handlers are found without regard to case, in JScript
        // and C++Script too.
        EXPECT_EQ(vekLocateEventHandler(&S, Lang, QStringLiteral("memo1onclick")), C.Main);
    }
}

TEST_F(CodeUtils, TheMainBlockIsMatchedByTokensNotBySubstrings) {
    // Pascal: end else, try ... finally ... end, case ... end, a key word in a string, in comments and
    // inside longer words (Append, Blend;), and an "end." in a comment after the main block.
    Code P({"procedure A(Sender: TvekComponent);", // 0
            "begin",                               // 1
            "  Append;",                           // 2
            "end;",                                // 3
            "",                                    // 4
            "begin",                               // 5
            "  if x then begin",                   // 6
            "    y := 'begin';",                   // 7
            "  end else",                          // 8
            "  begin { end. begin }",              // 9
            "    try",                             // 10
            "      Blend;",                        // 11
            "    finally",                         // 12
            "      case z of 1: w; end;",          // 13
            "    end;",                            // 14
            "  end; (* begin",                     // 15
            "  *) // begin",                       // 16
            "end.",                                // 17
            "{ after",                             // 18
            "  end. }"});                          // 19
    EXPECT_EQ(vekLocateMainProc(&P, QStringLiteral("PascalScript")), 5);
    EXPECT_EQ(vekAddEvent(&P, QStringLiteral("PascalScript"), Notify(), QStringLiteral("B")), 8);
    EXPECT_EQ(P.Strings(5), QStringLiteral("procedure B(Sender: TvekComponent);"));
    // Five handler lines were inserted at index 5, so the main block now begins at 10.
    EXPECT_EQ(P.Strings(10), QStringLiteral("begin"));

    // C++: braces in strings and comments do not count.
    Code C({"void A(TvekComponent Sender)",      // 0
            "{",                                 // 1
            "  s = \"{\";",                      // 2
            "}",                                 // 3
            "",                                  // 4
            "{",                                 // 5
            "  if (x) { s = \"}\\\"}\"; } // }", // 6
            "  /* {",                            // 7
            "  } */",                            // 8
            "}",                                 // 9
            "// }"});                            // 10
    EXPECT_EQ(vekLocateMainProc(&C, QStringLiteral("C++Script")), 5);

    // No final end. (only in a string or a comment): nothing is inserted.
    Code None({"begin", "  s := 'end.';", "end; // end."});
    // A result of -1 means no main block could be determined. It differs from 0, which is a valid
    // place at the top of the script.
    EXPECT_EQ(vekLocateMainProc(&None, QStringLiteral("PascalScript")), -1);
    EXPECT_EQ(vekAddEvent(&None, QStringLiteral("PascalScript"), Notify(), QStringLiteral("B")), -1);
    // The count shows that a refused insertion adds no partial handler.
    EXPECT_EQ(None.Count(), 3);
    Code NoBrace({"int i; // }"});
    EXPECT_EQ(vekLocateMainProc(&NoBrace, QStringLiteral("C++Script")), -1);
}

TEST_F(CodeUtils, HandlersAreFoundAndListedOnlyWhereTheyAreDeclared) {
    Code P({"procedure Click1(Sender: TvekComponent);",                        // 0
            "begin end;",                                                      // 1
            "{ procedure Hidden(Sender: TvekComponent);",                      // 2
            "  still a comment }",                                             // 3
            "  procedure Indented(Sender: TvekComponent);",                    // 4
            "procedure Close1(Sender: TvekComponent; var CanClose: Boolean);", // 5
            "'procedure Quoted(Sender: TvekComponent);'",                      // 6
            "PROCEDURE Click2(sender: tvekcomponent); // the second",          // 7
            "procedures Wrong(Sender: TvekComponent);",                        // 8
            "begin", "end."});
    const QString Lang = QStringLiteral("PascalScript");
    TStringList List;
    vekGetEventHandlersList(&P, Lang, Notify(), &List);
    // The whole parameter list must match, but not its case: Click2 is declared with PROCEDURE and
    // tvekcomponent, and a trailing comment does not matter. Close1 is left out because it has one
    // more parameter.
    EXPECT_EQ(List.ToStringList(), (QStringList{"Click1", "Click2"}));
    // The same list is passed again without clearing it. Each call replaces the earlier contents,
    // so the two Click names must be gone.
    vekGetEventHandlersList(&P, Lang, CloseQuery(), &List);
    EXPECT_EQ(List.ToStringList(), QStringList{"Close1"});
    vekGetEventHandlersList(&P, Lang, MethodTypeInfo(QStringLiteral("TvekNoSuchEvent")), &List);
    // An event type that is not known leaves the list empty instead of keeping Close1 from the
    // call before.
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(vekLocateEventHandler(&P, Lang, QStringLiteral("Click2")), 7);
    // Hidden lies in a comment opened on its line and closed on the next, Indented does not start
    // in the first column, Quoted is inside a string, Wrong follows a longer word than the
    // keyword, and Nothing does not occur.
    for (const char* Name : {"Hidden", "Indented", "Quoted", "Wrong", "Nothing"})
        EXPECT_EQ(vekLocateEventHandler(&P, Lang, QString::fromLatin1(Name)), -1) << Name;

    // BasicScript has three comment forms here: an apostrophe, rem, and a slash-backslash pair
    // that may span lines.
    Code B({"sub Click(Sender)", "end sub", "' sub Commented(Sender)", "rem sub Remarked(Sender)",
            "/\\ sub Block(Sender)", "/\\", "sub Key(Sender, byref Key)"});
    vekGetEventHandlersList(&B, QStringLiteral("BasicScript"), Notify(), &List);
    // Key is a real handler but has a second parameter, so it is missing from this list, although
    // it can be located by name below.
    EXPECT_EQ(List.ToStringList(), QStringList{"Click"});
    for (const char* Name : {"Commented", "Remarked", "Block"})
        EXPECT_EQ(vekLocateEventHandler(&B, QStringLiteral("BasicScript"), QString::fromLatin1(Name)), -1)
            << Name;
    EXPECT_EQ(vekLocateEventHandler(&B, QStringLiteral("BasicScript"), QStringLiteral("Key")), 6);
    // Click exists in the script, but without a known language there is no keyword to look for.
    EXPECT_EQ(vekLocateEventHandler(&B, QStringLiteral("NoScript"), QStringLiteral("Click")), -1);

    Code J({"function OnKey(Sender, &Key, Shift)", "{", "}", "/* function Old(Sender, &Key, Shift) */"});
    vekGetEventHandlersList(&J, QStringLiteral("JScript"), MethodTypeInfo(QStringLiteral("TvekKeyEvent")),
                            &List);
    // Old has the same parameters as OnKey, so its signature alone would not keep it out.
    EXPECT_EQ(List.ToStringList(), QStringList{"OnKey"});
}

TEST_F(CodeUtils, EmptyCodeByLanguage) {
    Code S({"old", "text"});
    vekEmptyCode(&S, QStringLiteral("PascalScript"));
    // The old lines are replaced, not kept, and a blank line is left between the block's opening
    // and closing words.
    EXPECT_EQ(S.ToStringList(), (QStringList{"begin", "", "end."}));
    vekEmptyCode(&S, QStringLiteral("C++Script"));
    EXPECT_EQ(S.ToStringList(), (QStringList{"{", "", "}"}));
    for (const char* Lang : {"BasicScript", "JScript", "NoScript"}) {
        // Puts a line in first, so that a count of 0 proves the call cleared the script. Languages
        // without a main block, and an unknown one, end up with no lines at all.
        S.Add(QStringLiteral("x"));
        vekEmptyCode(&S, QString::fromLatin1(Lang));
        EXPECT_EQ(S.Count(), 0) << Lang;
    }
}

} // namespace codeutils_test
