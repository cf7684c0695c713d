// Type names and compatibility, literal values, routine declaration texts and position texts.

#include "script/runtime/tl_itools.h"
#include "script/runtime/tl_xml.h"
#include <memory>

namespace vekora {

// An unknown type name and a null script both come out as fvtClass, so callers get no error from a
// misspelt type. The kind is read from whatever symbol carries the name.
TtlVarType StrToVarType(const QString& TypeName, const TtlScript* Script) {
    TtlCustomVariable* V = Script != nullptr ? Script->Find(TypeName) : nullptr;
    return V != nullptr ? V->FTyp : fvtClass;
}

// False covers three cases: no script, a class the script does not know, and two known classes
// that are not related. The direction matters: a descendant goes where its ancestor is expected,
// while an ancestor is refused where the descendant is expected.
bool ClassesCompatible(const QString& TargetClassName, const QString& SourceClassName,
                       const TtlScript* Script) {
    if (Script == nullptr) return false;
    TtlClassVariable* Target = Script->FindClass(TargetClassName);
    TtlClassVariable* Source = Script->FindClass(SourceClassName);
    return Target != nullptr && Source != nullptr && Source->InheritsFromClass(Target);
}

// The answer depends on the target kind first, then on which source kinds it takes. A Variant
// source suits every target here except a constructor, and a Variant target takes everything. The
// type names are compared only when both sides are classes or both are enumerations, so the names
// may be left empty for the other kinds.
bool TypesCompatible(TtlVarType TargetTyp, const QString& TargetTypeName, TtlVarType SourceTyp,
                     const QString& SourceTypeName, const TtlScript* Script) {
    const TtlVarType S = SourceTyp;
    switch (TargetTyp) {
    case fvtInt:
    case fvtInt64: return S == fvtInt || S == fvtFloat || S == fvtVariant || S == fvtEnum || S == fvtInt64;
    case fvtFloat: return S == fvtInt || S == fvtFloat || S == fvtVariant;
    case fvtBool: return S == fvtBool || S == fvtVariant;
    case fvtChar:
    case fvtString: return S == fvtChar || S == fvtString || S == fvtVariant;
    case fvtClass:
        // Without a script ClassesCompatible answers false, so even two equal class names are then
        // refused; a Variant source is still accepted.
        return S == fvtVariant ||
               (S == fvtClass && ClassesCompatible(TargetTypeName, SourceTypeName, Script));
    case fvtArray: return S == fvtArray || S == fvtVariant;
    case fvtVariant: return true;
    case fvtEnum:
        // Integers go into an enumeration whatever its type, but a value of another enumeration is
        // refused unless the type names match without regard to case.
        return S == fvtInt || S == fvtVariant || S == fvtInt64 ||
               (S == fvtEnum && TargetTypeName.compare(SourceTypeName, Qt::CaseInsensitive) == 0);
    case fvtConstructor: return false;
    }
    return false;
}

bool AssignCompatible(const TtlCustomVariable* Target, const TtlCustomVariable* Source,
                      const TtlScript* Script) {
    // Only the 32-bit integer refuses a float; a 64-bit integer takes it, rounded on assignment.
    if (Target->FTyp == fvtInt && Source->FTyp == fvtFloat) return false;
    // Everything apart from the float test follows the shared table, so a change to
    // TypesCompatible changes assignments too. Both symbols must be non-null, as they are read
    // without a test.
    return TypesCompatible(Target->FTyp, Target->FTypeName, Source->FTyp, Source->FTypeName, Script);
}

// The first character picks the form: a quote for text, "$" for hexadecimal, otherwise a decimal
// integer. A number that fails as an integer is tried as a floating point value last, so "1.5" and
// "9223372036854775808" both become Doubles.
Variant ParserStringToVariant(const QString& Text) {
    if (Text.isEmpty()) return Variant::Null();
    // Cuts off the first and last character without looking inside, so doubled quotes must have
    // been reduced to one before the text gets here, as ReadString does.
    if (Text.at(0) == u'\'') return Variant(Text.mid(1, Text.size() - 2));
    bool Ok = false;
    qint64 Value = 0;
    if (Text.at(0) == u'$') {
        // Hexadecimal literals are 64-bit patterns: sixteen digits with the top bit set come out negative.
        const quint64 Bits = Text.size() > 1 && Text.size() <= 17 ? Text.mid(1).toULongLong(&Ok, 16) : 0;
        Value = static_cast<qint64>(Bits);
    } else {
        // A number with a fraction, or one too large for 64 bits, leaves Ok false and goes on to
        // the floating point conversion below.
        Value = Text.toLongLong(&Ok, 10);
    }
    if (Ok) {
        // The smallest fitting kind is chosen: 2147483647 becomes an Integer, 2147483648 an Int64.
        // "$FFFFFFFF" is 4294967295 here and so an Int64, not -1.
        if (Value >= 0 && Value <= INT32_MAX) return Variant(static_cast<int>(Value));
        if (Value > INT32_MAX) return Variant(static_cast<long long>(Value));
        // A negative value keeps its low 32 bits: "$FFFFFFFFFFFFFFFF" is -1 as a 64-bit pattern
        // and comes out as the Integer -1.
        return Variant(static_cast<int>(static_cast<quint32>(static_cast<quint64>(Value) & 0xFFFFFFFFu)));
    }
    // Literals always write "." whatever the locale says.
    const double D = Text.toDouble(&Ok);
    // A hexadecimal text with no digits or with more than sixteen also ends here, because "$" is
    // not accepted by the floating point conversion either.
    if (!Ok) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(Text));
    return Variant(D);
}

QPoint tlPosToPoint(const QString& Pos) {
    if (Pos.isEmpty()) return QPoint(0, 0);
    const qsizetype Colon = Pos.indexOf(u':');
    bool OkLine = false, OkCol = false;
    // A text without a colon leaves both flags false and so raises below, the same as a part that
    // is not a number. Blanks around either part are allowed.
    const int Line = Colon >= 0 ? Pos.left(Colon).trimmed().toInt(&OkLine) : 0;
    const int Col = Colon >= 0 ? Pos.mid(Colon + 1).trimmed().toInt(&OkCol) : 0;
    if (!OkLine || !OkCol) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(Pos));
    // The text holds the line first, but a point holds the column as x and the line as y, hence
    // the swapped order.
    return QPoint(Col, Line);
}

namespace {
namespace tl_itools_cpp {

// A small scanner over a declaration text: identifiers, numbers, quoted strings and single characters.
class DeclScanner {
public:
    DeclScanner(const QString& AText, bool AExtended) : Text(AText), Extended(AExtended) {}

    // The reading methods call this first, so blanks between two tokens need no care from the
    // caller. Skip does not call it.
    void SkipBlanks() {
        while (Pos < Text.size() && Text.at(Pos).isSpace()) ++Pos;
    }
    bool AtEnd() {
        SkipBlanks();
        return Pos >= Text.size();
    }
    // Moves past blanks and leaves Pos on the character returned, which is why Skip right after
    // Peek steps over exactly that character. At the end it returns a null QChar, which matches
    // none of the delimiters tested by the callers.
    QChar Peek() {
        SkipBlanks();
        return Pos < Text.size() ? Text.at(Pos) : QChar();
    }
    void Skip() { ++Pos; }

    // With Extended on, every code unit from 128 up counts as a letter, so names in national
    // alphabets are read whole; with it off such a character ends the identifier.
    bool IsIdentStart(QChar C) const {
        const char16_t U = C.unicode();
        return (U >= 'a' && U <= 'z') || (U >= 'A' && U <= 'Z') || U == '_' || (Extended && U >= 128);
    }
    bool IsIdentChar(QChar C) const { return IsIdentStart(C) || (C.unicode() >= '0' && C.unicode() <= '9'); }

    // The next identifier, or '' (nothing consumed) when none starts here.
    QString ReadIdent() {
        SkipBlanks();
        const qsizetype Start = Pos;
        if (Pos < Text.size() && IsIdentStart(Text.at(Pos))) {
            ++Pos;
            while (Pos < Text.size() && IsIdentChar(Text.at(Pos))) ++Pos;
        }
        return Text.mid(Start, Pos - Start);
    }

    // A number as written: decimal with optional fraction and exponent, or "$" hexadecimal.
    QString ReadNumber() {
        SkipBlanks();
        const qsizetype Start = Pos;
        auto Digits = [this](bool Hex) {
            while (Pos < Text.size() &&
                   (Text.at(Pos).isDigit() || (Hex && isxdigit(Text.at(Pos).toLatin1()))))
                ++Pos;
        };
        // The "$" stays in the result, because ParserStringToVariant recognises a hexadecimal
        // literal by it.
        if (Pos < Text.size() && Text.at(Pos) == u'$') {
            ++Pos;
            Digits(true);
            return Text.mid(Start, Pos - Start);
        }
        Digits(false);
        // A point belongs to the number only when a digit follows, so in "1..5" the number is "1"
        // and both points are left for the caller.
        if (Pos + 1 < Text.size() && Text.at(Pos) == u'.' && Text.at(Pos + 1).isDigit()) {
            ++Pos;
            Digits(false);
        }
        if (Pos < Text.size() && (Text.at(Pos) == u'e' || Text.at(Pos) == u'E')) {
            // Looks ahead with a copy of the position and moves Pos only once a digit is certain.
            // For "2e+" the result is "2" and "e+" stays unread.
            qsizetype P = Pos + 1;
            if (P < Text.size() && (Text.at(P) == u'+' || Text.at(P) == u'-')) ++P;
            if (P < Text.size() && Text.at(P).isDigit()) {
                Pos = P;
                Digits(false);
            }
        }
        return Text.mid(Start, Pos - Start);
    }

    // A quoted string with its quotes, doubled quotes standing for one; an unclosed one runs to the end.
    QString ReadString() {
        SkipBlanks();
        // Quotes are put round the result even when the closing one is missing, so
        // ParserStringToVariant can cut one character off both ends. The source 'it''s' is
        // returned as 'it's', which then gives the value it's.
        QString Result(QLatin1Char('\''));
        // Steps over the opening quote without testing it, so the caller must have seen it with
        // Peek.
        ++Pos;
        while (Pos < Text.size()) {
            const QChar C = Text.at(Pos++);
            if (C == u'\'') {
                // A quote followed at once by another is content: one is kept and both are passed.
                // A quote followed by anything else closes the string.
                if (Pos < Text.size() && Text.at(Pos) == u'\'') {
                    Result += C;
                    ++Pos;
                    continue;
                }
                break;
            }
            Result += C;
        }
        Result += QLatin1Char('\'');
        return Result;
    }

    // Held by reference, so the text given to the constructor must outlive the scanner.
    const QString& Text;
    bool Extended;
    qsizetype Pos = 0;
};

// Reads one literal, a negated number or the name of a symbol. A name is resolved while the
// declaration is parsed: the symbol's value at that moment becomes the default, and later changes
// to it have no effect. An unknown name, or any name without a script, gives Null.
Variant ReadDefaultValue(DeclScanner& Scan, const TtlScript* Script) {
    const QChar C = Scan.Peek();
    if (C == u'\'') return ParserStringToVariant(Scan.ReadString());
    if (C == u'-') {
        Scan.Skip();
        return VarNeg(ParserStringToVariant(Scan.ReadNumber()));
    }
    if (C.isDigit() || C == u'$') return ParserStringToVariant(Scan.ReadNumber());
    const QString Name = Scan.ReadIdent();
    TtlCustomVariable* V = (Script != nullptr && !Name.isEmpty()) ? Script->Find(Name) : nullptr;
    return V != nullptr ? V->GetValue() : Variant::Null();
}

// Skips what a parameter group may still hold (for example "of T" after "array") up to ";" or ")".
void SkipToGroupEnd(DeclScanner& Scan) {
    // Stops in front of the delimiter without consuming it, because ParseMethodSyntax decides on
    // it: ";" starts the next group and ")" ends the list. Strings are read whole so that a ";" or
    // ")" inside quotes does not end the group.
    while (!Scan.AtEnd()) {
        const QChar C = Scan.Peek();
        if (C == u';' || C == u')') return;
        if (C == u'\'')
            Scan.ReadString();
        else if (Scan.ReadIdent().isEmpty())
            Scan.Skip();
    }
}

} // namespace tl_itools_cpp
} // namespace

using namespace tl_itools_cpp;

// Reads the routine word and the name, takes the result type from the end of the text, then walks
// the parameter groups one by one. Parts it does not understand are skipped rather than reported,
// but a malformed default such as "$" raises EConvertError from ParserStringToVariant.
TtlCustomVariable* ParseMethodSyntax(const QString& Syntax, const TtlScript* Script) {
    DeclScanner Scan(Syntax, Script != nullptr && Script->FExtendedCharset);
    QString Word = Scan.ReadIdent();
    bool IsMacro = false;
    // The macro mark is written together with the routine word: "macrofunction" sets the flag and
    // leaves "function" for the test below.
    if (Word.toLower().startsWith(QLatin1String("macro"))) {
        IsMacro = true;
        Word = Word.mid(5);
    }
    const bool IsFunc = Word.compare(QLatin1String("function"), Qt::CaseInsensitive) == 0;
    const QString Name = Scan.ReadIdent();
    QString ResultType;
    if (IsFunc) {
        // Parameters have colons of their own, so the result type is looked for after the last
        // one: in "function Copy(s: String; Index, Count: Integer): String" that is the colon
        // behind the closing parenthesis.
        const qsizetype Colon = Syntax.lastIndexOf(u':');
        if (Colon >= 0) {
            // A second scanner reads the result type, so the main one keeps its place just after
            // the routine's name.
            DeclScanner TypeScan(Syntax, Scan.Extended);
            TypeScan.Pos = Colon + 1;
            ResultType = TypeScan.ReadIdent();
        }
    }
    // The smart pointer frees the half-built symbol when a default value raises further down;
    // release hands it to the caller at both exits.
    auto Result = std::make_unique<TtlCustomVariable>(Name, StrToVarType(ResultType, Script), ResultType);
    Result->FIsMacro = IsMacro;

    if (Scan.Peek() != u'(') return Result.release();
    Scan.Skip();
    while (!Scan.AtEnd()) {
        if (Scan.Peek() == u')') break;
        if (Scan.Peek() == u';') {
            Scan.Skip();
            continue;
        }
        bool ByRef = false;
        QStringList Names;
        QString Ident = Scan.ReadIdent();
        // "var" and "const" are consumed here and the real name read after them. The mode holds
        // for all names of the group; "const" leaves ByRef false.
        if (Ident.compare(QLatin1String("var"), Qt::CaseInsensitive) == 0) {
            ByRef = true;
            Ident = Scan.ReadIdent();
        } else if (Ident.compare(QLatin1String("const"), Qt::CaseInsensitive) == 0) {
            Ident = Scan.ReadIdent();
        }
        if (Ident.isEmpty()) {
            // Not a parameter name: step over the character so that the loop always ends.
            SkipToGroupEnd(Scan);
            continue;
        }
        Names.append(Ident);
        while (Scan.Peek() == u',') {
            Scan.Skip();
            const QString Next = Scan.ReadIdent();
            if (!Next.isEmpty()) Names.append(Next);
        }
        if (Scan.Peek() != u':') {
            // Names without a type are dropped.
            SkipToGroupEnd(Scan);
            continue;
        }
        Scan.Skip();
        const QString TypeName = Scan.ReadIdent();
        bool HasDefault = false;
        Variant DefValue = Variant::Null();
        // "array of T": the words after the type name are skipped; a default may follow them.
        while (!Scan.AtEnd()) {
            const QChar C = Scan.Peek();
            if (C == u'=') {
                Scan.Skip();
                HasDefault = true;
                // The value is read once for the group, before any parameter is created.
                DefValue = ReadDefaultValue(Scan, Script);
                break;
            }
            if (C == u';' || C == u')') break;
            if (C == u'\'')
                Scan.ReadString();
            else if (Scan.ReadIdent().isEmpty())
                Scan.Skip();
        }
        // Drops whatever follows the default, so the outer loop resumes at a delimiter or at the
        // end of the text.
        SkipToGroupEnd(Scan);
        const TtlVarType Typ = StrToVarType(TypeName, Script);
        for (qsizetype I = 0; I < Names.size(); ++I) {
            // A default belongs to the last name of its group: "A, B: Integer = 5" makes A
            // required and B optional with the value 5.
            const bool Last = I == Names.size() - 1;
            auto* Param = new TtlParamItem(Names[I], Typ, TypeName, Last && HasDefault, ByRef);
            if (Last && HasDefault) Param->FDefValue = DefValue;
            Result->Add(Param);
        }
    }
    return Result.release();
}

namespace {

// "property Name: Type", the declaration of a method ("index property" in place of its first word for
// an index property), or "event Name".
QString MemberText(TtlCustomVariable* M) {
    if (auto* Method = dynamic_cast<TtlMethodHelper*>(M)) {
        if (!Method->IndexMethod()) return Method->Syntax();
        const QString& S = Method->Syntax();
        const qsizetype Blank = S.indexOf(u' ');
        // Cutting at the blank keeps the blank itself: "function Items(I: Integer): String"
        // becomes "index property Items(I: Integer): String". A text with no blank falls back to
        // the bare name.
        return QStringLiteral("index property") + (Blank >= 0 ? S.mid(Blank) : QString(u' ') + M->Name());
    }
    if (dynamic_cast<TtlEventHelper*>(M) != nullptr) return QStringLiteral("event ") + M->Name();
    return QStringLiteral("property ") + M->Name() + QStringLiteral(": ") + M->GetFullTypeName();
}

} // namespace

// Root is not cleared, so a second call on the same tree adds the items again beside the old ones.
void GenerateXMLContents(TtlScript* Script, TtlXMLItem* Root, bool FunctionsOnly) {
    if (Script == nullptr || Root == nullptr) return;
    // FindItem creates a child that is not there, so the five groups exist afterwards even when
    // they are empty or FunctionsOnly is set.
    TtlXMLItem* Functions = Root->FindItem(QStringLiteral("Functions"));
    TtlXMLItem* Classes = Root->FindItem(QStringLiteral("Classes"));
    TtlXMLItem* Types = Root->FindItem(QStringLiteral("Types"));
    TtlXMLItem* Variables = Root->FindItem(QStringLiteral("Variables"));
    TtlXMLItem* Constants = Root->FindItem(QStringLiteral("Constants"));
    // Returns the new item so that the caller can add a description or hang members below it.
    const auto AddItem = [](TtlXMLItem* Parent, const QString& Text) {
        TtlXMLItem* Item = Parent->Add();
        Item->SetName(QStringLiteral("item"));
        Item->SetProp(QStringLiteral("text"), Text);
        return Item;
    };
    for (int I = 0; I < Script->Count(); ++I) {
        TtlCustomVariable* V = Script->Items(I);
        if (V == nullptr) continue;
        if (auto* Method = dynamic_cast<TtlMethodHelper*>(V)) {
            // Routines of one category share a child, created when the first of them is met.
            // Category names differing in case alone end up in the same child.
            TtlXMLItem* Category = Functions->FindItem(Method->Category());
            Category->SetProp(QStringLiteral("text"), Method->Category());
            AddItem(Category, Method->Syntax())
                ->SetProp(QStringLiteral("description"), Method->Description());
            continue;
        }
        if (FunctionsOnly) continue;
        if (auto* Class = dynamic_cast<TtlClassVariable*>(V)) {
            TtlXMLItem* Item =
                AddItem(Classes, Class->Name() + QStringLiteral(" = class(") + Class->Ancestor() + u')');
            for (int M = 0; M < Class->MembersCount(); ++M) AddItem(Item, MemberText(Class->Members(M)));
            continue;
        }
        auto* Var = dynamic_cast<TtlVariable*>(V);
        if (Var == nullptr) continue;
        if (Var->Typ() == fvtEnum) {
            // A symbol named like its own enumeration type stands for the type, not for one of its
            // values, and is left out of the list.
            if (Var->Name().compare(Var->TypeName(), Qt::CaseInsensitive) == 0) continue;
            TtlXMLItem* Enum = Types->FindItem(Var->TypeName());
            // The values gather in a "names" property on a child named after the type: first
            // "clRed", then "clRed,clBlue", in the order the script lists them.
            const QString Names = Enum->Prop(QStringLiteral("names"));
            Enum->SetProp(QStringLiteral("names"),
                          Names.isEmpty() ? Var->Name() : Names + u',' + Var->Name());
            continue;
        }
        QString Text = Var->Name() + QStringLiteral(": ") + Var->GetFullTypeName();
        // A read-only symbol is listed with its value and goes under "Constants"; the others show
        // name and type alone.
        if (Var->IsReadOnly()) Text += QStringLiteral(" = ") + Var->RawValue().ToString();
        AddItem(Var->IsReadOnly() ? Constants : Variables, Text);
    }
    // The enumerations collected their values by name; each becomes one line.
    for (int I = 0; I < Types->Count(); ++I) {
        TtlXMLItem* Enum = Types->Items(I);
        // Lines finished by an earlier call already have this name and must not be wrapped a
        // second time.
        if (Enum->Name() == QLatin1String("item")) continue;
        const QString Text =
            Enum->Name() + QStringLiteral(": (") + Enum->Prop(QStringLiteral("names")) + u')';
        // The line was built before this because it needs the type name and the collected values,
        // both of which are overwritten here. Renaming during the loop above would keep FindItem
        // from finding the type again for its next value.
        Enum->SetName(QStringLiteral("item"));
        Enum->SetText(QString());
        Enum->SetProp(QStringLiteral("text"), Text);
    }
}

} // namespace vekora
