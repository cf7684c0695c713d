/*
 * Evaluates script expressions by wrapping the text in a small function, compiling it in a private
 * script and keeping the function for later calls. Function looks a text up and compiles it on a
 * miss, Run executes the result, and Calc does both. The private script gets the calling script,
 * or else the main one, as its parent before it compiles or runs. Both lookup tables hold plain
 * pointers to functions living in that private script, so they are emptied along with it. A
 * separate scanner recognises expressions built only from angle-bracket references, numbers and
 * simple operators.
 */
#include "core/report/vekExpressionCache.h"

#include "core/platform/vekRes.h"
#include "rtl/SysUtils.h"
#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

namespace {
namespace vekExpressionCache_cpp {
bool vekSameLanguage(const QString& A, const char* B) {
    return A.compare(QLatin1String(B), Qt::CaseInsensitive) == 0;
}
} // namespace vekExpressionCache_cpp
} // namespace

using namespace vekExpressionCache_cpp;

TvekExpressionCache::TvekExpressionCache(TtlScript* MainScript)
    : FMainScript(MainScript), FScript(std::make_unique<TtlScript>()) {
    FScript->SetExtendedCharset(true);
}

TvekExpressionCache::~TvekExpressionCache() = default;

// A pointer obtained from Function before this call must not be run afterwards; the raised version
// lets a holder notice.
void TvekExpressionCache::Clear() {
    FExpressions.clear();
    FByText.clear();
    FScript->Clear();
    ++FVersion;
}

quint64 TvekExpressionCache::Version() const {
    // Both only grow: their sum moves whenever either does. The script's own count also covers
    // functions its owner's users take out of it.
    return FVersion + FScript->FTableVersion;
}

void TvekExpressionCache::SetCaseSensitive(bool Value) {
    if (Value == FCaseSensitive) return;
    FCaseSensitive = Value;
    // The stored keys were folded, or left unfolded, under the old setting and cannot be mixed
    // with new ones.
    Clear();
}

// For PascalScript, 1+2 with N = 3 becomes "function vk3f3: Variant; begin Result := 1+2 end;
// begin end.". An unrecognised language gives an empty string, which Function treats as a failure
// without compiling.
QString TvekExpressionCache::WrapperText(const QString& Language, const QString& Expression, int N) {
    const QString Name = QStringLiteral("vk3f") + QString::number(N);
    if (vekSameLanguage(Language, "PascalScript"))
        return QStringLiteral("function ") + Name + QStringLiteral(": Variant; begin Result := ") +
               Expression + QStringLiteral(" end; begin end.");
    if (vekSameLanguage(Language, "C++Script"))
        return QStringLiteral("Variant ") + Name + QStringLiteral("() { return ") + Expression +
               QStringLiteral("; } {}");
    if (vekSameLanguage(Language, "BasicScript"))
        return QStringLiteral("function ") + Name + QStringLiteral("\r\nreturn ") + Expression +
               QStringLiteral("\r\nend function");
    if (vekSameLanguage(Language, "JScript"))
        return QStringLiteral("function ") + Name + QStringLiteral("() { return ") + Expression +
               QStringLiteral("; }");
    return QString();
}

// With case ignored, Copy('a', 1) and COPY('a', 1) share one key, while COPY('A', 1) keeps its
// own.
QString TvekExpressionCache::KeyOf(const QString& Expression) const {
    if (FCaseSensitive) return Expression;
    // Code is folded, literals are not: the same call in another letter case may share a function,
    // but a different literal is a different expression. Backslash escapes exist in the C-like
    // languages only; elsewhere a backslash is an ordinary character of a literal.
    const bool CEscapes =
        vekSameLanguage(FScriptLanguage, "C++Script") || vekSameLanguage(FScriptLanguage, "JScript");
    QString Key = Expression;
    QChar Quote;
    for (qsizetype I = 0; I < Key.size(); ++I) {
        const QChar Ch = Key.at(I);
        if (Quote.isNull()) {
            if (Ch == u'\'' || Ch == u'"')
                Quote = Ch;
            else
                Key[I] = Ch.toUpper();
        } else if (CEscapes && Ch == u'\\') {
            ++I;
        } else if (Ch == Quote) {
            // A doubled quote needs no special case: in 'it''s' the second quote closes the
            // literal and the third reopens it at once, so nothing inside is folded.
            Quote = QChar();
        }
    }
    return Key;
}

QString TvekExpressionCache::InScript(const QString& Key, const TtlScript* AScript) const {
    if (AScript == nullptr || AScript == FMainScript) return Key;
    // The same text may bind to other names under another parent, so the script's address, in hex
    // between two zero characters, becomes part of the key. Main script keys stay bare.
    return QChar(0) + QString::number(quintptr(AScript), 16) + QChar(0) + Key;
}

// Scans once, alternating between expecting an operand and an operator. <Total> * 2 - <Page#>
// gives true with Total and Page# in Names; 2 + 3 gives false because it holds no reference. After
// false, Names may still contain the references met before the scan stopped.
bool vekReferencesAlone(const QString& Expr, QStringList& Names) {
    Names.clear();
    const auto Letter = [](QChar C) {
        return (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_';
    };
    const auto Digit = [](QChar C) { return C >= u'0' && C <= u'9'; };
    const qsizetype N = Expr.size();
    const auto Word = [&](qsizetype& I) {
        const qsizetype From = I;
        while (I < N && (Letter(Expr[I]) || Digit(Expr[I]))) ++I;
        return QStringView(Expr).mid(From, I - From);
    };
    const auto OneOf = [](QStringView W, std::initializer_list<const char*> Words) {
        for (const char* Each : Words)
            if (W.compare(QLatin1String(Each), Qt::CaseInsensitive) == 0) return true;
        return false;
    };
    bool Operand = true; // what comes next is an operand, not an operator
    int Depth = 0;
    for (qsizetype I = 0; I < N;) {
        const QChar C = Expr[I];
        if (C == u' ' || C == u'\t' || C == u'\r' || C == u'\n') {
            ++I;
        } else if (Operand) {
            if (C == u'(') {
                ++Depth;
                ++I;
            } else if (C == u'-' || C == u'+') {
                ++I;
            } else if (Digit(C)) {
                while (I < N && Digit(Expr[I])) ++I;
                // The dot is taken only with a digit after it; in "1." it is left to the operator
                // branch, which rejects it.
                if (I + 1 < N && Expr[I] == u'.' && Digit(Expr[I + 1]))
                    for (++I; I < N && Digit(Expr[I]);) ++I;
                Operand = false;
            } else if (C == u'<') {
                // A reference only where an operand stands: elsewhere `<` compares.
                qsizetype J = I + 1;
                if (J >= N || !Letter(Expr[J])) return false;
                Word(J);
                if (J < N && Expr[J] == u'#') ++J;
                if (J >= N || Expr[J] != u'>') return false;
                Names.append(Expr.mid(I + 1, J - I - 1));
                I = J + 1;
                Operand = false;
            } else if (Letter(C)) {
                // After "not" a value must still follow, so Operand stays set. Any other bare
                // word, such as a variable or function name, ends the scan.
                if (!OneOf(Word(I), {"not"})) return false;
            } else {
                return false;
            }
        } else {
            if (C == u')') {
                if (--Depth < 0) return false;
                ++I;
            } else if (C == u'+' || C == u'-' || C == u'*' || C == u'/' || C == u'=') {
                ++I;
                Operand = true;
            } else if (C == u'<' || C == u'>') {
                ++I;
                // Takes the second character of <=, >= and <>. After '>' a '<' is left alone,
                // since in <A>><B> it opens the next reference.
                if (I < N && (Expr[I] == u'=' || (C == u'<' && Expr[I] == u'>'))) ++I;
                Operand = true;
            } else if (Letter(C)) {
                if (!OneOf(Word(I), {"mod", "div", "and", "or", "xor"})) return false;
                Operand = true;
            } else {
                return false;
            }
        }
    }
    return !Operand && Depth == 0 && !Names.isEmpty();
}

Variant TvekExpressionCache::Calc(const QString& Expression, QString& ErrorMsg, TtlScript* AScript) {
    TtlCustomVariable* Func = Function(Expression, ErrorMsg, AScript);
    return Func != nullptr ? Run(Func, ErrorMsg, AScript) : Variant::Null();
}

// Tries the exact text first, which spares the folding, then the folded key; a hit there is also
// recorded under the exact text. Failures are not cached, so a bad expression is compiled again on
// the next request.
TtlCustomVariable* TvekExpressionCache::Function(const QString& Expression, QString& ErrorMsg,
                                                 TtlScript* AScript) {
    ErrorMsg.clear();
    FScript->SetParent(AScript != nullptr ? AScript : FMainScript);
    const QString Text = InScript(Expression, AScript);
    TtlCustomVariable* Func = FByText.value(Text, nullptr);
    if (Func != nullptr) return Func;
    const QString Key = InScript(KeyOf(Expression), AScript);
    Func = FExpressions.value(Key, nullptr);
    if (Func == nullptr) {
        // Only successes enter the table, so its size is the next unused number; a failed attempt
        // leaves the number to the next expression.
        const int N = int(FExpressions.size());
        const QString FuncName = QStringLiteral("vk3f") + QString::number(N);
        const QString Source = WrapperText(FScriptLanguage, Expression, N);
        FScript->SetSyntaxType(FScriptLanguage);
        FScript->SetLines(Source.split(QStringLiteral("\r\n")));
        bool Compiled = false;
        QString CompileError;
        try {
            Compiled = !Source.isEmpty() && FScript->Compile();
            CompileError = FScript->ErrorMsg();
        } catch (const Exception& E) {
            CompileError = E.Message();
        }
        Func = FScript->FindLocal(FuncName);
        if (!Compiled || Func == nullptr) {
            // A failed compile can still leave the function registered, where it would hold the
            // name the next attempt reuses.
            if (Func != nullptr) {
                FScript->Remove(Func);
                delete Func;
            }
            if (CompileError.isEmpty())
                CompileError = QStringLiteral("Unknown script language \"%1\"").arg(FScriptLanguage);
            ErrorMsg = vekResources().Get(QStringLiteral("clExprError")) + QStringLiteral(" '") + Expression +
                       QStringLiteral("': ") + CompileError;
            return nullptr;
        }
        FExpressions.insert(Key, Func);
    }
    FByText.insert(Text, Func);
    return Func;
}

Variant TvekExpressionCache::Run(TtlCustomVariable* Func, QString& ErrorMsg, TtlScript* AScript) {
    ErrorMsg.clear();
    // Set again because Function may have served another script since Func was obtained.
    FScript->SetParent(AScript != nullptr ? AScript : FMainScript);
    Variant Result;
    if (FMainScript != nullptr) FMainScript->SetMainProg(false);
    try {
        // An exception caught below leaves Result as constructed and puts its message in ErrorMsg,
        // and control still reaches the call that turns the main script's flag back on.
        Result = Func->GetValue();
    } catch (const Exception& E) {
        ErrorMsg = E.Message();
    } catch (const std::exception& E) {
        ErrorMsg = QString::fromUtf8(E.what());
    }
    if (FMainScript != nullptr) FMainScript->SetMainProg(true);
    return Result;
}

} // namespace vekora
