#include "script/compiler/tl_ilanguages.h"

#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "script/compiler/tl_ibasic.h"
#include "script/compiler/tl_iconst.h"
#include "script/compiler/tl_icpp.h"
#include "script/compiler/tl_ijs.h"
#include "script/compiler/tl_ipascal.h"
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QMutex>

// Q_INIT_RESOURCE must be used outside any namespace.
static void tlInitGrammarResources() {
    Q_INIT_RESOURCE(tl_grammars);
}

namespace vekora {

namespace {
namespace tl_ilanguages_impl {

struct TtlLanguage {
    QString Name;
    QString Grammar;
    // A built-in grammar's resource, read when the language is first asked for: a run uses one or
    // two of them.
    QString Path;
};

// The grammar files are kept readable (indented, one rule per block, each rule preceded by a comment
// in the compact notation); the registered document is the same tree on one line.
QString CompactGrammar(const QString& Text) {
    QString Result;
    Result.reserve(Text.size());
    const int N = Text.size();
    int I = 0;
    while (I < N) {
        const QChar C = Text[I];
        if (C == u'<' && QStringView(Text).mid(I).startsWith(u"<!--")) {
            const int End = Text.indexOf(QStringLiteral("-->"), I + 4);
            I = End < 0 ? N : End + 3;
            continue;
        }
        if (C == u'<') {
            // Copy the tag as it stands; attribute values hold no '>' (it is written as a reference).
            const int End = Text.indexOf(u'>', I);
            const int Stop = End < 0 ? N : End + 1;
            Result += QStringView(Text).mid(I, Stop - I);
            I = Stop;
            continue;
        }
        ++I; // text between tags is layout only
    }
    return Result;
}

QString LoadBuiltInGrammar(const QString& ResourcePath) {
    QFile File(ResourcePath);
    if (!File.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Built-in grammar %1 is missing").arg(ResourcePath));
    return CompactGrammar(QString::fromUtf8(File.readAll()));
}

struct TtlLanguageList {
    QMutex Lock;
    QList<TtlLanguage> Entries;

    TtlLanguageList() {
        tlInitGrammarResources();
        const struct {
            const char* Name;
            const char* Path;
            TClass Component;
        } BuiltIns[] = {
            {"PascalScript", ":/vekscript/grammars/pascal.xml", TtlPascal::StaticClass()},
            {"C++Script", ":/vekscript/grammars/cpp.xml", TtlCPP::StaticClass()},
            {"BasicScript", ":/vekscript/grammars/basic.xml", TtlBasic::StaticClass()},
            {"JScript", ":/vekscript/grammars/jscript.xml", TtlJScript::StaticClass()},
        };
        for (const auto& BuiltIn : BuiltIns) {
            RegisterClass(BuiltIn.Component);
            Entries.append({QString::fromLatin1(BuiltIn.Name), QString(), QString::fromLatin1(BuiltIn.Path)});
        }
    }

    int IndexOf(const QString& Name) const {
        for (int I = 0; I < Entries.size(); ++I)
            if (Entries[I].Name.compare(Name, Qt::CaseInsensitive) == 0) return I;
        return -1;
    }
};

// Created on first use, so the built-in languages are there whoever asks first.
TtlLanguageList& Languages() {
    static TtlLanguageList List;
    return List;
}

} // namespace tl_ilanguages_impl
} // namespace

void tlRegisterBuiltInLanguages() {
    tl_ilanguages_impl::Languages();
}

void tlRegisterLanguage(const QString& Name, const QString& Grammar) {
    auto& List = tl_ilanguages_impl::Languages();
    QMutexLocker Locker(&List.Lock);
    const int Index = List.IndexOf(Name);
    if (Index >= 0)
        List.Entries[Index] = {Name, Grammar, QString()};
    else
        List.Entries.append({Name, Grammar, QString()});
}

QString tlGetLanguage(const QString& Name) {
    auto& List = tl_ilanguages_impl::Languages();
    QMutexLocker Locker(&List.Lock);
    const int Index = List.IndexOf(Name);
    if (Index < 0) throw Exception(tlFormatMessage(SLangNotFound, Name));
    tl_ilanguages_impl::TtlLanguage& Entry = List.Entries[Index];
    if (!Entry.Path.isEmpty()) {
        Entry.Grammar = tl_ilanguages_impl::LoadBuiltInGrammar(Entry.Path);
        Entry.Path.clear();
    }
    return Entry.Grammar;
}

void tlGetLanguageList(TStrings* List) {
    auto& Languages = tl_ilanguages_impl::Languages();
    QMutexLocker Locker(&Languages.Lock);
    List->Clear();
    for (const auto& Entry : Languages.Entries)
        if (!Entry.Name.startsWith(u'@')) List->Add(Entry.Name);
}

} // namespace vekora
