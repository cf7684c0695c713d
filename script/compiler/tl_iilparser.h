#pragma once
// The script compiler's front half: a recursive interpreter of a language grammar that turns source text
// into the intermediate code (IL), an XML document in which every construct carries its source position.
//
// IL document: `<program>` holding, in source order, node elements (made by a grammar element's `node`
// attribute; attribute `pos` = "line:col" of the first non-blank character of the construct, and for
// `expr` also `pos1` = the position right after its last token) and token elements (made by `add`;
// attributes `text` and `pos` = the position right after the token); a report reference `<T>` becomes
// the call `Get('T')`; a used unit becomes `<uses unit="name">` holding the unit's own `program`; and
// as the last child a copy of the grammar's `types` element.
//
// Syntax errors are values: the first element carrying `err` that fails records the grammar's message
// and a position, and the run then fails. Exceptions are raised for an unusable grammar
// (SInvalidLanguage), an unknown language (SLangNotFound) and unreadable unit files (EFOpenError).
//
// Where this differs from a plain reading of the rules, deliberately:
// - Every element that fails, and every optional group, switch or loop that gives up a partial match,
//   leaves neither input consumed nor IL behind, so the IL always matches the text that was read.
// - A loop drops only an error recorded by its own last (failing) repetition, never an earlier one.
// - A node attribute wraps everything its element produced, whatever the element's kind.
// - Grammar recursion deeper than MaxRuleDepth, or close to the end of the thread's stack, stops the run
//   with SNestingTooDeep instead of exhausting the stack; the limit also covers the compilers of used
//   units. The IL also never nests deeper than the script XML reader accepts, so saved IL loads again.
// - A unit name is taken decoded from its string token and escaped again in `unit`, so any name makes
//   well-formed IL; names are compared exactly (file names are case-sensitive here).
// - A grammar whose program has no closing word (a list of statements) names an error in the parser
//   setting `endoftext`: text the start rule leaves unread is then that error at the text's position,
//   not statements silently dropped. Without the setting the rest of the text is ignored.

#include "script/compiler/tl_iparser.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vekora {

class TtlScript;
class TtlXMLDocument;
class TtlXMLItem;

// Reported when the grammar interpreter exceeds its recursion limit (deeply nested code).
extern QString SNestingTooDeep;
// Reported at the start of a block comment that the text ends inside (it would hide the rest).
extern QString SUnterminatedComment;

// What the compiler needs of the script it compiles for, and where it leaves its result. The script
// component fills the inputs before a compilation and reads the error fields after it; the compilers of
// used units share the same host.
struct TtlILHost {
    // Adds the characters #128 to #255 to the identifier characters of every language selected.
    bool ExtendedCharset = false;
    // Folders searched, in order, for a used unit when OnGetUnit is not set; an empty entry is the
    // current folder.
    QStringList IncludePath{QString()};
    // Supplies the source of a used unit by name; when set, no file is read.
    std::function<void(const QString& UnitName, QString& UnitText)> OnGetUnit;

    // Result of the last MakeILScript: the first syntax error and its "line:col" (both empty on
    // success), and the unit that the error came from (empty for the main source).
    QString ErrorMsg;
    QString ErrorPos;
    QString ErrorUnit;
};

struct TtlGrammarElement;
struct TtlCompiledGrammar;
struct TtlILRecord;
struct TtlILUnitTree;

class TtlILParser {
public:
    // Rule elements that may be active at once (one per interpreter step); about 250 levels of nested
    // parentheses or blocks.
    static constexpr int MaxRuleDepth = 3000;

    // Host must outlive the compiler. Program is the script that will receive the compiled program.
    explicit TtlILParser(TtlILHost* Host, TtlScript* Program = nullptr);
    ~TtlILParser();
    TtlILParser(const TtlILParser&) = delete;
    TtlILParser& operator=(const TtlILParser&) = delete;

    // Loads the grammar registered under LangName and configures the lexer from it (all previous lexer
    // settings are dropped first). Raises SLangNotFound for an unknown name and SInvalidLanguage for a
    // grammar whose rule elements cannot be used.
    void SelectLanguage(const QString& LangName);
    // Translates Text into IL. True when the start rule matched and no error remained; ILScript then
    // holds the IL. The host's ErrorMsg and ErrorPos are set in every case (also when this raises). A
    // first line "#language Name" selects that language for the rest of the text.
    bool MakeILScript(const QString& Text);

    TtlXMLDocument* ILScript() const { return FILScript.get(); }
    // The IL document as text (declaration, then tags), indented with line feeds when Indent is set.
    QString ILText(bool Indent = false) const;
    // The selected grammar as loaded (shared by every compiler of that grammar); null before
    // SelectLanguage.
    const TtlXMLDocument* Grammar() const;
    TtlParser* Parser() { return &FParser; }
    TtlScript* Program() const { return FProgram; }
    TtlILHost* Host() const { return FHost; }
    const QString& LangName() const { return FLangName; }
    // Whether the selected language requires variables to be declared.
    bool NeedDeclareVars() const { return FNeedDeclareVars; }
    // The unit this compiler compiles; empty for a main program.
    const QString& UnitName() const { return FUnitName; }
    void SetUnitName(const QString& Value) { FUnitName = Value; }
    // The units included in the current compilation (each one only once).
    const QStringList& UsesList() const { return FUsesList; }
    void SetUsesList(const QStringList& Value) { FUsesList = Value; }

private:
    // Reads already made at a position, so that alternatives tried at one place do not read again.
    struct TtlSkipEntry {
        int From = 0; // 0: empty (positions start at 1)
        int To = 0;
    };
    struct TtlWordEntry {
        int From = 0;
        int To = 0;
        QString Word;
        bool Keyword = false;
    };

    bool Run(const TtlGrammarElement* Item);
    // Helpers of Run kept out of line: the recursion must not carry their locals.
    [[gnu::noinline]] bool RunLoop(const TtlGrammarElement* Item, int StartPos, int LineIndex);
    [[gnu::noinline]] bool ReadToken(const TtlGrammarElement* Item);
    [[gnu::noinline]] void AppendReportReference(const QString& Text);
    [[gnu::noinline]] void AppendToken(const QString* Name, const QString& Text);
    [[gnu::noinline]] void Restore(int StartPos, int LineIndex);
    [[gnu::noinline]] void AddError(const TtlGrammarElement* Item, int StartPos);
    [[gnu::noinline]] void OpenNode(const TtlGrammarElement* Item);
    [[gnu::noinline]] void CloseNode(const TtlGrammarElement* Item, bool Success, int StartPos,
                                     int OpenIndex);
    [[gnu::noinline]] void IncludeUnits(int LineIndex);
    // The lexer position after blanks and comments from Position (the lexer may be moved).
    int SkipSpacesAt(int Position);
    // The word read at Position (the lexer may be moved).
    const TtlWordEntry& WordAt(int Position);
    bool Include(const QString& UnitName, int LineIndex);
    QString ReadUnitText(const QString& UnitName) const;
    int SkipLanguageDirective(const QString& Text);
    // Empties the state of a run; Start makes the read caches ready for a new one.
    void ResetRun(bool Start);
    void BuildILDocument();
    // Appends "line:col" of Position, as TtlParser::GetXYPosition gives it.
    void AppendXY(QString& Out, int Position) const;
    [[noreturn]] void RaiseNestingError();
    // Makes an unterminated comment or string the run's error unless an earlier error stands.
    void NoteUnclosedText();
    // Records FEndOfTextError when anything but blanks, comments and line ends follows the lexer position.
    void CheckEndOfText();

    std::shared_ptr<const TtlCompiledGrammar> FRules;
    std::unique_ptr<TtlXMLDocument> FILScript;
    QString FLangName;
    bool FNeedDeclareVars = true;
    QString FEndOfTextError; // the message for text after the program; empty: such text is ignored
    TtlParser FParser;
    TtlScript* FProgram;
    TtlILHost* FHost;
    const TtlXMLItem* FRoot = nullptr; // the grammar's root element
    QString FUnitName;
    QStringList FUsesList;

    // State of one MakeILScript run.
    QString FSource;
    std::vector<int> FLineEnds; // 0, then the position of every #10 (the lexer's line table)
    std::vector<TtlILRecord> FRecords;
    std::vector<TtlILUnitTree> FUnitTrees;
    static constexpr int ReadCacheSize = 1024; // a power of two: positions are hashed by their low bits
    std::vector<TtlSkipEntry> FSkipCache;
    std::vector<TtlWordEntry> FWordCache;
    QString FRunErrorMsg;
    QString FRunErrorPos;
    int FRunErrorPlain = 0; // FRunErrorPos as a plain position of the text (0 when there is no error)
    bool FTermFlag = false;
    quint64 FErrorSerial = 0; // counts recorded errors, so a loop knows whether its last repetition made one
    int FDepth = 0;           // interpreter steps active, including those of the including compilers
    quintptr FStackFloor = 0; // a safety net below the depth limit: the stack address Run must stay above
    int FILHeight = 0;        // levels below the IL root
};

} // namespace vekora
