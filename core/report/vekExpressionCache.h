#pragma once
// Compiled report expressions. The engine evaluates the same bracketed expressions once per printed
// record; the cache compiles each distinct text once per build as a function "vk3f<n>" of its own
// script in the report's language, and later only calls that function again. The cache script's
// parent is the script the expression runs in, so the functions see the report's objects, variables
// and routines, or the locals of the routine running at the time.
//
// Expressions that differ only in the letter case of their code share one function unless
// CaseSensitive is set; texts inside string literals always count as written, since 'abc' and 'ABC'
// are different values.

#include "rtl/Variant.h"
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>

namespace vekora {

class TtlScript;
class TtlCustomVariable;

class TvekExpressionCache {
public:
    explicit TvekExpressionCache(TtlScript* MainScript);
    ~TvekExpressionCache();
    TvekExpressionCache(const TvekExpressionCache&) = delete;
    TvekExpressionCache& operator=(const TvekExpressionCache&) = delete;

    // Forgets every compiled function; numbering starts at 0 again.
    void Clear();
    // The value of Expression evaluated in AScript (the main script when nil). Compile and run-time
    // errors come back in ErrorMsg with a Null or unassigned result; a text that does not compile is
    // not kept, so the next call reports it again.
    Variant Calc(const QString& Expression, QString& ErrorMsg, TtlScript* AScript);
    // Calc in two steps, for a caller that keeps the function: the function of Expression, compiled in
    // AScript when it is new (nil with ErrorMsg when it does not compile), and its value in AScript.
    TtlCustomVariable* Function(const QString& Expression, QString& ErrorMsg, TtlScript* AScript);
    Variant Run(TtlCustomVariable* Func, QString& ErrorMsg, TtlScript* AScript);
    // Moves on whenever a function may have gone or a text may come to mean another one: a function
    // kept from Function is good while this stays the same.
    quint64 Version() const;

    bool CaseSensitive() const { return FCaseSensitive; }
    // Changing it empties the cache: the keys depend on it.
    void SetCaseSensitive(bool Value);
    const QString& ScriptLanguage() const { return FScriptLanguage; }
    void SetScriptLanguage(const QString& Value) {
        if (Value != FScriptLanguage) { // the key of a text depends on the language
            FByText.clear();
            ++FVersion;
        }
        FScriptLanguage = Value;
    }
    // Number of compiled expressions.
    int Count() const { return int(FExpressions.size()); }
    // The cache's own script (holds the compiled functions).
    TtlScript* Script() const { return FScript.get(); }

    // The function text for an expression numbered N in Language; empty for a language it does not know.
    static QString WrapperText(const QString& Language, const QString& Expression, int N);

private:
    QString KeyOf(const QString& Expression) const;
    // Key of a text evaluated in AScript: a function compiled in a routine reads that routine's locals,
    // so another routine (or the main script) must not be handed it for the same text.
    QString InScript(const QString& Key, const TtlScript* AScript) const;

    QHash<QString, TtlCustomVariable*> FExpressions;
    // The same functions by the text as written: the texts of a build repeat for every record, and
    // this finds them without making their key.
    QHash<QString, TtlCustomVariable*> FByText;
    TtlScript* FMainScript;
    std::unique_ptr<TtlScript> FScript;
    QString FScriptLanguage = QStringLiteral("PascalScript");
    bool FCaseSensitive = false;
    quint64 FVersion = 0;
};

// The names of the references `<Name>` of Expr when Expr is a PascalScript expression of numbers,
// operators and such references alone: its value is then a function of theirs. Anything else (a
// routine, a variable, a text, Value) gives false.
bool vekReferencesAlone(const QString& Expr, QStringList& Names);

} // namespace vekora
