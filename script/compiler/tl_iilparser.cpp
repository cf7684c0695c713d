#include "script/compiler/tl_iilparser.h"

#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "script/compiler/tl_iconst.h"
#include "script/compiler/tl_ilanguages.h"
#include "script/runtime/tl_xml.h"
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <pthread.h>
#include <vector>

namespace vekora {

QString SNestingTooDeep = QStringLiteral("Statements or expressions nested too deeply");
QString SUnterminatedComment = QStringLiteral("Unterminated comment");

enum class TtlGrammarKind {
    Rule, // a rule definition (a child of the grammar root)
    Char,
    Keyword,
    Ident,
    Number,
    String,
    VKString,
    EOL,
    Sequence,
    Switch,
    OptionalSwitch,
    Optional,
    Loop,
    OptionalLoop,
    Reference, // the rule named by the element
};

// One grammar element with its attributes decoded once, so that the interpreter reads no XML.
struct TtlGrammarElement {
    TtlGrammarKind Kind = TtlGrammarKind::Sequence;
    QString Name; // element name in lower case (for a reference, the rule's name)
    QString Text; // `text` in lower case: expected token, or a loop's separator
    QString Node; // `node` in lower case
    bool HasAdd = false;
    QString Add;
    bool HasAddText = false;
    QString AddText;
    bool HasErr = false;
    QString ErrText; // the message of `err`; empty when the error table lacks it
    bool Term = false;
    bool NoSkip = false;                       // `char` with skip "0"
    bool DropError = false;                    // loop with skip "1"
    bool Wraps = false;                        // Node names an element that wraps the element's IL
    bool IncludesUnits = false;                // Node is "uses": the unit names become the units' IL
    const TtlGrammarElement* Target = nullptr; // the rule a reference names; null when it does not exist
    std::vector<const TtlGrammarElement*> Children;
};

struct TtlCompiledGrammar {
    std::unique_ptr<TtlXMLDocument> Document;                 // the grammar as loaded
    std::vector<std::unique_ptr<TtlGrammarElement>> Elements; // owns every element
    QHash<QString, const TtlGrammarElement*> Rules;           // lower-case rule name -> definition
    const TtlGrammarElement* Program = nullptr;
};

// One entry of the IL being built. Records are added in source order and cut back when an element
// fails; a node's opening record is completed when the node ends.
struct TtlILRecord {
    enum TKind : quint8 { Open, Close, Token, Unit };
    TKind Kind = Open;
    const QString* Name = nullptr; // element name: the grammar's `node` or `add` text (Open, Token)
    int Pos = 0;                   // Open: first non-blank character; Token: right after the token
    int Pos1 = 0;                  // Open of an `expr`: right after its last token; 0 for none
    QString Text;                  // Token: the token text; Unit: the unit name
    int UnitIndex = -1;            // Unit: its compiled IL in FUnitTrees; -1 for none
};

// The IL of a used unit: its `program` element, moved in when the IL document is built.
struct TtlILUnitTree {
    std::unique_ptr<TtlXMLItem> Program;
    int Height = 0; // levels below the unit's `program`
};

namespace {
namespace tl_iilparser_impl {

// Thrown through the interpreter when it nests too deeply; caught by MakeILScript.
class ENestingTooDeep : public Exception {
public:
    using Exception::Exception;
};

struct KindName {
    const char16_t* Name;
    TtlGrammarKind Kind;
};

const KindName KindNames[] = {
    {u"char", TtlGrammarKind::Char},
    {u"keyword", TtlGrammarKind::Keyword},
    {u"ident", TtlGrammarKind::Ident},
    {u"number", TtlGrammarKind::Number},
    {u"string", TtlGrammarKind::String},
    {u"vkstring", TtlGrammarKind::VKString},
    {u"eol", TtlGrammarKind::EOL},
    {u"sequence", TtlGrammarKind::Sequence},
    {u"switch", TtlGrammarKind::Switch},
    {u"optionalswitch", TtlGrammarKind::OptionalSwitch},
    {u"optional", TtlGrammarKind::Optional},
    {u"loop", TtlGrammarKind::Loop},
    {u"optionalloop", TtlGrammarKind::OptionalLoop},
};

// IL element names come from the grammar; anything that would not make a well-formed tag is refused.
bool IsILName(const QString& Name) {
    if (Name.isEmpty()) return false;
    for (int I = 0; I < Name.size(); ++I) {
        const QChar C = Name[I];
        const bool Letter = (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_';
        const bool Other = (C >= u'0' && C <= u'9') || C == u'-' || C == u'.';
        if (!Letter && !(I > 0 && Other)) return false;
    }
    return true;
}

class GrammarCompiler {
public:
    GrammarCompiler(const TtlXMLItem* Root, TtlCompiledGrammar& Out) : FOut(Out) {
        const int ErrorsParser = Root->Find(QStringLiteral("parser"));
        if (ErrorsParser >= 0) {
            const int Errors = Root->Items(ErrorsParser)->Find(QStringLiteral("errors"));
            if (Errors >= 0) FErrors = Root->Items(ErrorsParser)->Items(Errors);
        }
        // Every root child is a rule definition; the first of a name is the one references find.
        for (int I = 0; I < Root->Count(); ++I) {
            const TtlXMLItem* Item = Root->Items(I);
            TtlGrammarElement* Rule = Compile(Item, true, 0);
            const QString Key = Item->Name().toLower();
            if (!FOut.Rules.contains(Key)) FOut.Rules.insert(Key, Rule);
        }
        for (TtlGrammarElement* Ref : FReferences) Ref->Target = FOut.Rules.value(Ref->Name, nullptr);
        FOut.Program = FOut.Rules.value(QStringLiteral("program"), nullptr);
    }

private:
    TtlGrammarElement* Compile(const TtlXMLItem* Item, bool IsRule, int Depth) {
        auto Owned = std::make_unique<TtlGrammarElement>();
        TtlGrammarElement* E = Owned.get();
        FOut.Elements.push_back(std::move(Owned));
        E->Name = Item->Name().toLower();
        if (IsRule) {
            E->Kind = TtlGrammarKind::Rule;
        } else {
            E->Kind = TtlGrammarKind::Reference;
            for (const KindName& K : KindNames)
                if (E->Name == QStringView(K.Name)) E->Kind = K.Kind;
            if (E->Kind == TtlGrammarKind::Reference) FReferences.push_back(E);
        }
        E->Text = Item->Prop(QStringLiteral("text")).toLower();
        E->Node = Item->Prop(QStringLiteral("node")).toLower();
        if (!E->Node.isEmpty() && !IsILName(E->Node)) throw Exception(SInvalidLanguage);
        E->IncludesUnits = E->Node == u"uses";
        E->Wraps = !E->Node.isEmpty() && !E->IncludesUnits;
        E->HasAdd = Item->PropExists(QStringLiteral("add"));
        if (E->HasAdd) {
            E->Add = Item->Prop(QStringLiteral("add"));
            if (!IsILName(E->Add)) throw Exception(SInvalidLanguage);
        }
        E->HasAddText = Item->PropExists(QStringLiteral("addtext"));
        if (E->HasAddText) E->AddText = Item->Prop(QStringLiteral("addtext"));
        E->HasErr = Item->PropExists(QStringLiteral("err"));
        if (E->HasErr && FErrors) {
            const int Index = FErrors->Find(Item->Prop(QStringLiteral("err")));
            if (Index >= 0) E->ErrText = FErrors->Items(Index)->Prop(QStringLiteral("text"));
        }
        E->Term = Item->Prop(QStringLiteral("term")) == u"1";
        const QString Skip = Item->Prop(QStringLiteral("skip"));
        E->NoSkip = Skip == u"0";
        E->DropError = Skip == u"1";
        for (int I = 0; I < Item->Count(); ++I)
            E->Children.push_back(Compile(Item->Items(I), false, Depth + 1));
        return E;
    }

    TtlCompiledGrammar& FOut;
    const TtlXMLItem* FErrors = nullptr;
    std::vector<TtlGrammarElement*> FReferences;
};

// Compiled grammars are immutable and shared by every compiler that selects the same grammar text
// (the compilers of used units, and every compilation of a report's expressions).
std::shared_ptr<const TtlCompiledGrammar> CompiledGrammar(const QString& GrammarText) {
    static QMutex Lock;
    static QHash<QString, std::shared_ptr<const TtlCompiledGrammar>> Cache;
    {
        QMutexLocker Locker(&Lock);
        const auto Found = Cache.constFind(GrammarText);
        if (Found != Cache.constEnd()) return *Found;
    }
    auto Grammar = std::make_shared<TtlCompiledGrammar>();
    Grammar->Document = std::make_unique<TtlXMLDocument>();
    Grammar->Document->LoadFromString(GrammarText);
    GrammarCompiler(Grammar->Document->Root(), *Grammar);
    QMutexLocker Locker(&Lock);
    if (Cache.size() >= 16) Cache.clear(); // grammars registered at run time must not pile up
    Cache.insert(GrammarText, Grammar);
    return Grammar;
}

bool IsTokenKind(TtlGrammarKind Kind) {
    switch (Kind) {
    case TtlGrammarKind::Char:
    case TtlGrammarKind::Keyword:
    case TtlGrammarKind::Ident:
    case TtlGrammarKind::Number:
    case TtlGrammarKind::String:
    case TtlGrammarKind::VKString: return true;
    default: return false;
    }
}

// The lowest frame address the interpreter may reach: a quarter of the thread's stack stays free for
// what runs below it (token readers, callbacks, the sanitizers). 0 when the stack is unknown.
quintptr ReadStackFloor() {
    pthread_attr_t Attr;
    if (pthread_getattr_np(pthread_self(), &Attr) != 0) return 0;
    void* Base = nullptr;
    size_t Size = 0;
    const bool Known = pthread_attr_getstack(&Attr, &Base, &Size) == 0;
    pthread_attr_destroy(&Attr);
    return Known ? quintptr(Base) + Size / 4 : 0;
}

// Asked once per thread: for the main thread the system reads its memory map to answer.
quintptr StackFloor() {
    thread_local const quintptr Floor = ReadStackFloor();
    return Floor;
}

bool IsDirectiveBlank(QChar C) {
    return C == u' ' || C == u'\t';
}

} // namespace tl_iilparser_impl
} // namespace

using namespace tl_iilparser_impl;

TtlILParser::TtlILParser(TtlILHost* Host, TtlScript* Program)
    : FILScript(std::make_unique<TtlXMLDocument>()), FProgram(Program), FHost(Host) {
    if (!FHost) throw Exception(QStringLiteral("TtlILParser needs a host"));
}

TtlILParser::~TtlILParser() = default;

const TtlXMLDocument* TtlILParser::Grammar() const {
    return FRules ? FRules->Document.get() : nullptr;
}

void TtlILParser::SelectLanguage(const QString& LangName) {
    FParser.Clear();
    FNeedDeclareVars = true;
    FEndOfTextError.clear();
    FLangName = LangName;
    FRules.reset();
    FRoot = nullptr;
    FRules = CompiledGrammar(tlGetLanguage(LangName));
    FRoot = FRules->Document->Root();
    const int ParserIndex = FRoot->Find(QStringLiteral("parser"));
    if (ParserIndex >= 0) {
        const TtlXMLItem* ParserItem = FRoot->Items(ParserIndex);
        FParser.LoadSettings(ParserItem);
        for (int I = 0; I < ParserItem->Count(); ++I) {
            const TtlXMLItem* Setting = ParserItem->Items(I);
            const QString Name = Setting->Name().toLower();
            if (Name == u"declarevars" && Setting->Prop(QStringLiteral("text")) == u"0")
                FNeedDeclareVars = false;
            if (Name == u"endoftext") {
                const int Errors = ParserItem->Find(QStringLiteral("errors"));
                const int Index =
                    Errors >= 0 ? ParserItem->Items(Errors)->Find(Setting->Prop(QStringLiteral("text"))) : -1;
                if (Index < 0) throw Exception(SInvalidLanguage);
                FEndOfTextError = ParserItem->Items(Errors)->Items(Index)->Prop(QStringLiteral("text"));
            }
        }
    }
    if (FHost->ExtendedCharset) FParser.AddExtendedCharset();
}

int TtlILParser::SkipLanguageDirective(const QString& Text) {
    if (!Text.startsWith(u'#')) return 1;
    int I = 1;
    const int N = Text.size();
    while (I < N && IsDirectiveBlank(Text[I])) ++I;
    int WordEnd = I;
    while (WordEnd < N && FParser.InIdentifierCharset(Text[WordEnd])) ++WordEnd;
    if (QStringView(Text).mid(I, WordEnd - I).compare(u"language", Qt::CaseInsensitive) != 0) return 1;
    int LineEnd = WordEnd;
    while (LineEnd < N && Text[LineEnd] != u'\r' && Text[LineEnd] != u'\n') ++LineEnd;
    SelectLanguage(Text.mid(WordEnd, LineEnd - WordEnd).trimmed());
    if (LineEnd < N && Text[LineEnd] == u'\r' && LineEnd + 1 < N && Text[LineEnd + 1] == u'\n')
        LineEnd += 2;
    else if (LineEnd < N)
        ++LineEnd;
    return LineEnd + 1; // positions are 1-based
}

void TtlILParser::ResetRun(bool Start) {
    FRecords.clear();
    FUnitTrees.clear();
    FSkipCache.clear();
    FWordCache.clear();
    if (Start) {
        FSkipCache.resize(ReadCacheSize);
        FWordCache.resize(ReadCacheSize);
    }
}

bool TtlILParser::MakeILScript(const QString& Text) {
    ResetRun(true);
    FRunErrorMsg.clear();
    FRunErrorPos.clear();
    FRunErrorPlain = 0;
    FTermFlag = false;
    FILScript->Clear();
    FILHeight = 0;
    if (FUnitName.isEmpty()) FHost->ErrorUnit.clear();
    bool Result = false;
    // The host learns the run's error even when an exception leaves this routine.
    struct ReportOnExit {
        TtlILParser* Self;
        bool* Result;
        ~ReportOnExit() {
            Self->FHost->ErrorMsg = *Result ? QString() : Self->FRunErrorMsg;
            Self->FHost->ErrorPos = *Result ? QString() : Self->FRunErrorPos;
            Self->ResetRun(false);
        }
    } Report{this, &Result};

    if (FDepth == 0) FStackFloor = StackFloor();
    FSource = Text;
    FParser.SetText(Text);
    FRecords.reserve(std::min<qsizetype>(Text.size() / 2, 1 << 20)); // about one record per two characters
    FLineEnds.assign(1, 0);
    for (int I = 0; I < Text.size(); ++I)
        if (Text[I] == u'\n') FLineEnds.push_back(I + 1);
    const int Start = SkipLanguageDirective(Text);
    if (!FRules || !FRules->Program) throw Exception(SInvalidLanguage);
    FParser.SetPosition(Start);
    bool Matched = false;
    try {
        Matched = Run(FRules->Program);
    } catch (const ENestingTooDeep&) {
        // An error met before the limit is the first one and stays.
        if (FRunErrorMsg.isEmpty()) {
            FRunErrorMsg = SNestingTooDeep;
            FParser.SkipSpaces();
            FRunErrorPos = FParser.GetXYPosition();
            FRunErrorPlain = FParser.Position();
        }
        NoteUnclosedText();
        return false;
    }
    CheckEndOfText();
    NoteUnclosedText();
    if (Matched && FRunErrorMsg.isEmpty()) {
        BuildILDocument();
        Result = FRunErrorMsg.isEmpty();
    }
    return Result;
}

void TtlILParser::CheckEndOfText() {
    if (FEndOfTextError.isEmpty() || !FRunErrorMsg.isEmpty()) return;
    while (FParser.GetEOL()) {
    }
    if (FParser.Position() > FParser.Size()) return;
    FRunErrorMsg = FEndOfTextError;
    FRunErrorPos = FParser.GetXYPosition();
    FRunErrorPlain = FParser.Position();
}

void TtlILParser::NoteUnclosedText() {
    // A comment without its end swallowed what followed it; that is the error to show, unless an error
    // stands before it.
    const int Unclosed = FParser.UnclosedPosition();
    if (Unclosed == 0 || (!FRunErrorMsg.isEmpty() && FRunErrorPlain < Unclosed)) return;
    FRunErrorMsg = SUnterminatedComment;
    FParser.SetPosition(Unclosed);
    FRunErrorPos = FParser.GetXYPosition();
    FRunErrorPlain = Unclosed;
}

void TtlILParser::AppendXY(QString& Out, int Position) const {
    // As the lexer counts: the line is the number of line starts before Position (a #10 belongs to
    // the line it ends), the column the distance from the #10 before it.
    const auto Line = int(std::lower_bound(FLineEnds.begin(), FLineEnds.end(), Position) - FLineEnds.begin());
    const int Column = Position - FLineEnds[Line - 1];
    const auto AppendNumber = [&Out](int Value) {
        char16_t Digits[12];
        int N = 0;
        do {
            Digits[N++] = char16_t(u'0' + Value % 10);
            Value /= 10;
        } while (Value > 0);
        while (N > 0) Out += QChar(Digits[--N]);
    };
    AppendNumber(Line);
    Out += u':';
    AppendNumber(Column);
}

void TtlILParser::BuildILDocument() {
    static const QString ProgramName = QStringLiteral("program");
    static const QString UsesName = QStringLiteral("uses");
    TtlXMLItem* Root = FILScript->Root();
    Root->SetName(ProgramName);
    TtlXMLItem* Parent = Root;
    int Level = 0; // of Parent; the root is level 0
    for (const TtlILRecord& R : FRecords) {
        switch (R.Kind) {
        case TtlILRecord::Open: {
            TtlXMLItem* Item = Parent->Add();
            Item->SetName(*R.Name);
            QString Attributes;
            Attributes.reserve(32);
            Attributes += QStringLiteral("pos=\"");
            AppendXY(Attributes, R.Pos);
            Attributes += u'"';
            if (R.Pos1 > 0) {
                Attributes += QStringLiteral(" pos1=\"");
                AppendXY(Attributes, R.Pos1);
                Attributes += u'"';
            }
            Item->SetText(Attributes);
            Parent = Item;
            ++Level;
            break;
        }
        case TtlILRecord::Close:
            Parent = Parent->Parent();
            --Level;
            break;
        case TtlILRecord::Token: {
            TtlXMLItem* Item = Parent->Add();
            Item->SetName(*R.Name);
            const QString Text = StrToXML(R.Text);
            QString Attributes;
            Attributes.reserve(Text.size() + 24);
            Attributes += QStringLiteral("text=\"");
            Attributes += Text;
            Attributes += QStringLiteral("\" pos=\"");
            AppendXY(Attributes, R.Pos);
            Attributes += u'"';
            Item->SetText(Attributes);
            FILHeight = std::max(FILHeight, Level + 1);
            break;
        }
        case TtlILRecord::Unit: {
            TtlXMLItem* Uses = Parent->Add();
            Uses->SetName(UsesName);
            Uses->SetText(QStringLiteral("unit=\"") + StrToXML(R.Text) + u'"');
            FILHeight = std::max(FILHeight, Level + 1);
            if (R.UnitIndex >= 0) {
                TtlILUnitTree& Unit = FUnitTrees[R.UnitIndex];
                Uses->AddItem(Unit.Program.release());
                FILHeight = std::max(FILHeight, Level + 2 + Unit.Height);
            }
            break;
        }
        }
        FILHeight = std::max(FILHeight, Level);
    }
    TtlXMLItem* Types = Root->Add();
    const int TypesIndex = FRoot ? FRoot->Find(QStringLiteral("types")) : -1;
    if (TypesIndex >= 0)
        Types->Assign(FRoot->Items(TypesIndex));
    else
        Types->SetName(QStringLiteral("types"));
    FILHeight = std::max(FILHeight, Types->Count() > 0 ? 2 : 1);
    // Kept within what the XML reader accepts, so that saved IL can always be loaded again.
    if (FILHeight > TtlXMLReader::MaxDepth) {
        FILScript->Clear();
        FRunErrorMsg = SNestingTooDeep;
        FRunErrorPos = FParser.GetXYPosition();
    }
}

QString TtlILParser::ILText(bool Indent) const {
    FILScript->AutoIndent = Indent;
    QString Text = QString::fromUtf8(FILScript->SaveToBytes());
    FILScript->AutoIndent = false;
    if (Indent) Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return Text;
}

void TtlILParser::RaiseNestingError() {
    throw ENestingTooDeep(SNestingTooDeep);
}

void TtlILParser::Restore(int StartPos, int LineIndex) {
    FParser.SetPosition(StartPos);
    if (int(FRecords.size()) > LineIndex) FRecords.resize(LineIndex);
}

void TtlILParser::AppendToken(const QString* Name, const QString& Text) {
    TtlILRecord R;
    R.Kind = TtlILRecord::Token;
    R.Name = Name;
    R.Pos = FParser.Position();
    R.Text = Text;
    FRecords.push_back(std::move(R));
}

// Run is the recursive step; everything that needs texts on the stack lives in helpers that do not
// recurse, so that one level of grammar nesting costs little stack.
bool TtlILParser::Run(const TtlGrammarElement* Item) {
    struct DepthGuard {
        int& Depth;
        ~DepthGuard() { --Depth; }
    } Guard{++FDepth};
    if (FDepth > MaxRuleDepth || quintptr(__builtin_frame_address(0)) < FStackFloor) RaiseNestingError();

    const int StartPos = FParser.Position();
    // A wrapping node is opened at once and completed or dropped when the element ends.
    const int OpenIndex = int(FRecords.size());
    if (Item->Wraps) OpenNode(Item);
    const int LineIndex = int(FRecords.size());
    bool Result = true;
    bool Matched = false;
    switch (Item->Kind) {
    case TtlGrammarKind::Switch:
    case TtlGrammarKind::OptionalSwitch:
        Matched = Item->Children.empty();
        for (const TtlGrammarElement* Child : Item->Children)
            if (Run(Child)) {
                Matched = true;
                break;
            }
        if (!Matched) {
            if (Item->Kind == TtlGrammarKind::Switch) {
                AddError(Item, StartPos);
                Result = false;
            }
            Restore(StartPos, LineIndex);
        }
        break;
    case TtlGrammarKind::Optional:
        for (const TtlGrammarElement* Child : Item->Children)
            if (!Run(Child)) {
                Restore(StartPos, LineIndex);
                break;
            }
        break;
    case TtlGrammarKind::Loop:
    case TtlGrammarKind::OptionalLoop: Result = RunLoop(Item, StartPos, LineIndex); break;
    default:
        switch (Item->Kind) {
        case TtlGrammarKind::Rule:
        case TtlGrammarKind::Sequence: Matched = true; break;
        case TtlGrammarKind::EOL: Matched = FParser.GetEOL(); break;
        case TtlGrammarKind::Reference:
            if (!Item->Target) throw Exception(SInvalidLanguage);
            Matched = Run(Item->Target);
            break;
        default: Matched = ReadToken(Item); break; // appends the `add` token itself
        }
        if (!Matched) {
            Result = false;
            AddError(Item, StartPos);
        } else {
            if (Item->HasAdd && !IsTokenKind(Item->Kind)) AppendToken(&Item->Add, Item->AddText);
            for (const TtlGrammarElement* Child : Item->Children)
                if (!Run(Child)) {
                    Result = false;
                    break;
                }
        }
        if (!Result) Restore(StartPos, LineIndex);
        break;
    }
    if (Item->Wraps)
        CloseNode(Item, Result, StartPos, OpenIndex);
    else if (Item->IncludesUnits)
        IncludeUnits(LineIndex);
    return Result;
}

int TtlILParser::SkipSpacesAt(int Position) {
    TtlSkipEntry& E = FSkipCache[Position & (FSkipCache.size() - 1)];
    if (E.From != Position) {
        FParser.SetPosition(Position);
        FParser.SkipSpaces();
        E.From = Position;
        E.To = FParser.Position();
    }
    return E.To;
}

const TtlILParser::TtlWordEntry& TtlILParser::WordAt(int Position) {
    TtlWordEntry& E = FWordCache[Position & (FWordCache.size() - 1)];
    if (E.From != Position) {
        FParser.SetPosition(Position);
        E.Word = FParser.GetWord();
        E.From = Position;
        E.To = FParser.Position();
        E.Keyword = !E.Word.isEmpty() && FParser.IsKeyWord(E.Word);
    }
    return E;
}

bool TtlILParser::ReadToken(const TtlGrammarElement* Item) {
    QString Token;
    switch (Item->Kind) {
    case TtlGrammarKind::Char: {
        if (!Item->NoSkip) FParser.SetPosition(SkipSpacesAt(FParser.Position()));
        // Most alternatives are told apart by their first character: no token is made for a mismatch.
        const int Position = FParser.Position();
        if (!Item->Text.isEmpty() &&
            (Item->Text.size() != 1 || Position > FSource.size() || FSource[Position - 1] != Item->Text[0]))
            return false;
        Token = FParser.GetChar();
        break;
    }
    case TtlGrammarKind::Keyword:
    case TtlGrammarKind::Ident: {
        const TtlWordEntry& Word = WordAt(FParser.Position());
        FParser.SetPosition(Word.To);
        if (Item->Kind == TtlGrammarKind::Keyword || !Word.Keyword) Token = Word.Word;
        break;
    }
    case TtlGrammarKind::Number: Token = FParser.GetNumber(); break;
    case TtlGrammarKind::String: Token = FParser.GetString(); break;
    case TtlGrammarKind::VKString:
        Token = FParser.GetVKString();
        AppendReportReference(Token);
        break;
    default: return false;
    }
    const bool Matched =
        !Token.isEmpty() &&
        (Item->Text.isEmpty() ||
         Token.compare(Item->Text, FParser.CaseSensitive() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0);
    if (Matched && Item->HasAdd) AppendToken(&Item->Add, Item->HasAddText ? Item->AddText : Token);
    return Matched;
}

void TtlILParser::AppendReportReference(const QString& Text) {
    // The reference `<T>` is compiled as the call Get('T'); every part sits on the closing bracket.
    static const QString DsgnName = QStringLiteral("dsgn");
    static const QString NodeName = QStringLiteral("node");
    static const QString ExprName = QStringLiteral("expr");
    static const QString StringName = QStringLiteral("string");
    static const QString GetText = QStringLiteral("Get");
    const int Position = FParser.Position();
    TtlILRecord R;
    R.Pos = Position;
    R.Kind = TtlILRecord::Open;
    R.Name = &DsgnName;
    FRecords.push_back(R);
    AppendToken(&NodeName, GetText);
    R.Name = &ExprName;
    FRecords.push_back(R);
    AppendToken(&StringName, u'\'' + Text + u'\'');
    R.Kind = TtlILRecord::Close;
    FRecords.push_back(R);
    FRecords.push_back(R);
}

bool TtlILParser::RunLoop(const TtlGrammarElement* Item, int StartPos, int LineIndex) {
    int Count = 0;
    bool Result = true;
    bool Stop = false;
    int AfterBody = StartPos;
    quint64 IterationErrors = FErrorSerial;
    do {
        ++Count;
        Stop = false;
        const int IterStart = FParser.Position();
        IterationErrors = FErrorSerial;
        Result = true;
        for (const TtlGrammarElement* Child : Item->Children)
            if (!Run(Child)) {
                Result = false;
                Stop = true;
                break;
            }
        AfterBody = FParser.Position();
        if (Result && !Item->Text.isEmpty()) {
            const int Separator = SkipSpacesAt(AfterBody);
            bool Consumed = false;
            if (Separator <= FSource.size() && Item->Text.size() == 1 &&
                FSource[Separator - 1] == Item->Text[0]) {
                FParser.SetPosition(Separator);
                Consumed = FParser.GetChar() == Item->Text;
            }
            if (!Consumed) {
                FParser.SetPosition(AfterBody);
                Stop = true;
            }
        }
        if (FParser.Position() == IterStart) Stop = true;
    } while (!Stop);

    if (Count > 1) {
        // A repetition that fails after complete ones is the natural end of the list; its error goes
        // when the element marks it so. An error from before the last repetition is never dropped.
        if ((Item->DropError || FTermFlag) && !FRunErrorMsg.isEmpty() && FErrorSerial != IterationErrors) {
            FRunErrorMsg.clear();
            FRunErrorPos.clear();
        }
        FParser.SetPosition(AfterBody);
        Result = true;
    }
    if (!Result) {
        Restore(StartPos, LineIndex);
        if (Item->Kind == TtlGrammarKind::OptionalLoop) Result = true;
    }
    return Result;
}

void TtlILParser::AddError(const TtlGrammarElement* Item, int StartPos) {
    if (!Item->HasErr || !FRunErrorMsg.isEmpty()) return;
    FRunErrorMsg = Item->ErrText;
    FParser.SetPosition(StartPos);
    FParser.SkipSpaces();
    FRunErrorPos = FParser.GetXYPosition();
    FRunErrorPlain = FParser.Position();
    FTermFlag = Item->Term;
    ++FErrorSerial;
}

void TtlILParser::OpenNode(const TtlGrammarElement* Item) {
    TtlILRecord R;
    R.Kind = TtlILRecord::Open;
    R.Name = &Item->Node;
    FRecords.push_back(R);
}

void TtlILParser::CloseNode(const TtlGrammarElement* Item, bool Success, int StartPos, int OpenIndex) {
    if (!Success) {
        FRecords.resize(OpenIndex);
        return;
    }
    const int Current = FParser.Position();
    TtlILRecord& Open = FRecords[OpenIndex];
    Open.Pos = SkipSpacesAt(StartPos);
    if (Item->Node == u"expr") Open.Pos1 = Current;
    FParser.SetPosition(Current);
    TtlILRecord Close;
    Close.Kind = TtlILRecord::Close;
    FRecords.push_back(Close);
}

void TtlILParser::IncludeUnits(int LineIndex) {
    // The clause's unit names are replaced by the units' IL, last unit first, so each unit stands before
    // the units listed before it. The clause itself leaves no element.
    while (int(FRecords.size()) > LineIndex) {
        const TtlILRecord Last = FRecords.back();
        FRecords.pop_back();
        if (Last.Kind != TtlILRecord::Token) continue;
        // The name as written between the quotes the string token carries.
        const QString UnitName = Last.Text.size() >= 2 ? Last.Text.mid(1, Last.Text.size() - 2) : QString();
        if (Include(UnitName, LineIndex)) ++LineIndex;
    }
}

QString TtlILParser::ReadUnitText(const QString& UnitName) const {
    QString Text;
    if (FHost->OnGetUnit) {
        FHost->OnGetUnit(UnitName, Text);
        return Text;
    }
    QString Path;
    for (QString Entry : FHost->IncludePath) {
        if (!Entry.isEmpty() && !Entry.endsWith(u'/')) Entry += u'/';
        Path = Entry;
        if (QFileInfo::exists(Entry + UnitName)) break;
    }
    TStringList Lines;
    Lines.LoadFromFile(Path + UnitName);
    return Lines.Text();
}

bool TtlILParser::Include(const QString& UnitName, int LineIndex) {
    if (FUsesList.contains(UnitName)) return false;
    FUsesList.append(UnitName);
    const int Position = FParser.Position();
    const QString Text = ReadUnitText(UnitName);
    TtlILRecord R;
    R.Kind = TtlILRecord::Unit;
    R.Text = UnitName;
    if (!Text.isEmpty()) {
        TtlILParser Unit(FHost, FProgram);
        Unit.FUnitName = UnitName;
        Unit.FDepth = FDepth;
        Unit.FStackFloor = FStackFloor;
        Unit.SelectLanguage(FLangName);
        Unit.FUsesList = FUsesList;
        if (Unit.MakeILScript(Text)) {
            FUsesList = Unit.FUsesList;
            // The unit's root moves into this IL; the unit's document is left empty.
            TtlILUnitTree Tree;
            Tree.Program = std::make_unique<TtlXMLItem>();
            Tree.Program->SetName(Unit.FILScript->Root()->Name());
            while (Unit.FILScript->Root()->Count() > 0)
                Tree.Program->AddItem(Unit.FILScript->Root()->Items(0));
            Tree.Height = Unit.FILHeight;
            R.UnitIndex = int(FUnitTrees.size());
            FUnitTrees.push_back(std::move(Tree));
        } else if (FRunErrorMsg.isEmpty() && !FHost->ErrorMsg.isEmpty()) {
            FRunErrorMsg = FHost->ErrorMsg;
            FRunErrorPos = FHost->ErrorPos;
            FRunErrorPlain = Position;
            FTermFlag = false;
            ++FErrorSerial;
            if (FHost->ErrorUnit.isEmpty()) FHost->ErrorUnit = UnitName;
        }
    }
    FRecords.insert(FRecords.begin() + LineIndex, std::move(R));
    FParser.SetPosition(Position);
    return true;
}

} // namespace vekora
