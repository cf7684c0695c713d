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
    Clear();
}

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
            Quote = QChar();
        }
    }
    return Key;
}

Variant TvekExpressionCache::Calc(const QString& Expression, QString& ErrorMsg, TtlScript* AScript) {
    TtlCustomVariable* Func = Function(Expression, ErrorMsg, AScript);
    return Func != nullptr ? Run(Func, ErrorMsg, AScript) : Variant::Null();
}

TtlCustomVariable* TvekExpressionCache::Function(const QString& Expression, QString& ErrorMsg,
                                                 TtlScript* AScript) {
    ErrorMsg.clear();
    FScript->SetParent(AScript != nullptr ? AScript : FMainScript);
    TtlCustomVariable* Func = FByText.value(Expression, nullptr);
    if (Func != nullptr) return Func;
    Func = FExpressions.value(KeyOf(Expression), nullptr);
    if (Func == nullptr) {
        const int N = int(FExpressions.size());
        const QString FuncName = QStringLiteral("vk3f") + QString::number(N);
        const QString Text = WrapperText(FScriptLanguage, Expression, N);
        FScript->SetSyntaxType(FScriptLanguage);
        FScript->SetLines(Text.split(QStringLiteral("\r\n")));
        bool Compiled = false;
        QString CompileError;
        try {
            Compiled = !Text.isEmpty() && FScript->Compile();
            CompileError = FScript->ErrorMsg();
        } catch (const Exception& E) {
            CompileError = E.Message();
        }
        Func = FScript->FindLocal(FuncName);
        if (!Compiled || Func == nullptr) {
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
        FExpressions.insert(KeyOf(Expression), Func);
    }
    FByText.insert(Expression, Func);
    return Func;
}

Variant TvekExpressionCache::Run(TtlCustomVariable* Func, QString& ErrorMsg, TtlScript* AScript) {
    ErrorMsg.clear();
    FScript->SetParent(AScript != nullptr ? AScript : FMainScript);
    Variant Result;
    if (FMainScript != nullptr) FMainScript->SetMainProg(false);
    try {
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
