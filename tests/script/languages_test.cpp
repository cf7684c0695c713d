// The language list and the engine's replaceable message texts.

#include "rtl/Component.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "script/compiler/tl_ibasic.h"
#include "script/compiler/tl_iconst.h"
#include "script/compiler/tl_icpp.h"
#include "script/compiler/tl_ijs.h"
#include "script/compiler/tl_ilanguages.h"
#include "script/compiler/tl_ipascal.h"
#include <QtCore/QHash>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace languages_test {

// Checks the process-wide list of script languages and the table of message texts. LanguageNames
// fills its list with a stale entry first, so a tlGetLanguageList that appends instead of
// replacing shows up in the tests using it. Languages registered by a test stay for the tests
// after it, which is why checks on the list look at the first four names or at relative places and
// not at the total. Message texts are shared in the same way, but the ScriptMessages fixture
// restores them after each of its tests.
QStringList LanguageNames() {
    TStringList List;
    List.Add(QStringLiteral("stale entry"));
    tlGetLanguageList(&List);
    return List.ToStringList();
}

TEST(ScriptLanguages, BuiltInLanguagesAreRegisteredInOrder) {
    const QStringList Names = LanguageNames();
    // A lower bound, as other tests of the process may have added languages behind the built-in
    // ones.
    ASSERT_GE(Names.size(), 4);
    EXPECT_EQ(Names.mid(0, 4), (QStringList{QStringLiteral("PascalScript"), QStringLiteral("C++Script"),
                                            QStringLiteral("BasicScript"), QStringLiteral("JScript")}));
    // Ties each name to its own grammar: the text found must carry the same name in its language
    // element, so swapped registrations would be noticed.
    for (const QString& Name : Names.mid(0, 4))
        EXPECT_TRUE(tlGetLanguage(Name).contains(QStringLiteral("<language text=\"%1\">").arg(Name)));
}

TEST(ScriptLanguages, LanguageComponentsAreRegisteredForStreaming) {
    // Called here so that the class lookups below don't depend on what ran earlier.
    tlRegisterBuiltInLanguages();
    EXPECT_EQ(GetClass(QStringLiteral("TtlPascal")), TtlPascal::StaticClass());
    EXPECT_EQ(GetClass(QStringLiteral("ttlcpp")), TtlCPP::StaticClass());
    EXPECT_EQ(GetClass(QStringLiteral("TtlBasic")), TtlBasic::StaticClass());
    const auto Owner = std::make_unique<TComponent>(nullptr);
    // Creates the component from its class name alone, as streaming does. It is not deleted here,
    // since it joins the components of Owner, as the count below confirms.
    TObject* Made = FindClass(QStringLiteral("TtlJScript"))->Create(Owner.get());
    EXPECT_EQ(Made->ClassType(), TtlJScript::StaticClass());
    EXPECT_EQ(Owner->ComponentCount(), 1);
}

TEST(ScriptLanguages, NamesAreFoundWithoutRegardToCase) {
    EXPECT_EQ(tlGetLanguage(QStringLiteral("pascalscript")), tlGetLanguage(QStringLiteral("PascalScript")));
    EXPECT_EQ(tlGetLanguage(QStringLiteral("C++SCRIPT")), tlGetLanguage(QStringLiteral("C++Script")));
    try {
        // An unknown name raises; there is no empty result to test for.
        tlGetLanguage(QStringLiteral("Cobol"));
        ADD_FAILURE() << "an unknown language was found";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Language 'Cobol' not found"));
    }
}

TEST(ScriptLanguages, RegisteringAgainReplacesInPlace) {
    tlRegisterLanguage(QStringLiteral("ReplaceMe"), QStringLiteral("<first/>"));
    // The neighbour makes the place visible: removing the old entry and appending the new one
    // would move AfterIt forward and put REPLACEME behind it.
    tlRegisterLanguage(QStringLiteral("AfterIt"), QStringLiteral("<after/>"));
    const int Index = int(LanguageNames().indexOf(QStringLiteral("ReplaceMe")));
    ASSERT_GE(Index, 4);
    tlRegisterLanguage(QStringLiteral("REPLACEME"), QStringLiteral("<second/>"));
    const QStringList Names = LanguageNames();
    EXPECT_EQ(Names.filter(QStringLiteral("replaceme"), Qt::CaseInsensitive).size(), 1);
    // This search respects case, so it also proves that the list takes over the new spelling of
    // the name.
    EXPECT_EQ(Names.indexOf(QStringLiteral("REPLACEME")), Index);
    EXPECT_EQ(Names.indexOf(QStringLiteral("AfterIt")), Index + 1);
    EXPECT_EQ(tlGetLanguage(QStringLiteral("replaceme")), QStringLiteral("<second/>"));
}

TEST(ScriptLanguages, HiddenLanguagesAreFoundButNotListed) {
    // A leading "@" keeps a language out of the list shown to users, while lookup still works and
    // still ignores case.
    tlRegisterLanguage(QStringLiteral("@Internal"), QStringLiteral("<hidden/>"));
    EXPECT_EQ(tlGetLanguage(QStringLiteral("@internal")), QStringLiteral("<hidden/>"));
    for (const QString& Name : LanguageNames()) EXPECT_FALSE(Name.startsWith(u'@')) << Name.toStdString();
}

class ScriptMessages : public testing::Test {
protected:
    // Runs even after a fatal assertion, so changed texts can't leak into later tests that compare
    // messages.
    void TearDown() override { tlResetMessages(); }
};

TEST_F(ScriptMessages, ATranslationReplacesTheFirstSeventeenOnly) {
    ASSERT_EQ(tlMessages().size(), 19u);
    int Translatable = 0;
    for (const TtlMessage& M : tlMessages()) Translatable += M.Translatable ? 1 : 0;
    EXPECT_EQ(Translatable, 17);

    QStringList Asked;
    // The handler returns four kinds of answer: a fixed text, a format with %s, an empty string
    // and, for the other keys, the key with a prefix. Empty means no translation, so SVarRequired
    // keeps its built-in text below.
    tlUpdateMessages([&](const QString& Key) {
        Asked << Key;
        if (Key == u"SStringError") return QStringLiteral("Strings do not have properties or methods");
        if (Key == u"SLangNotFound") return QStringLiteral("Sprache '%s' fehlt");
        if (Key == u"SVarRequired") return QString(); // a key the table lacks
        return QStringLiteral("T:") + Key;
    });
    // One question for each translatable entry, in table order; the two remaining entries are not
    // asked for.
    EXPECT_EQ(Asked.size(), 17);
    EXPECT_EQ(Asked.first(), QStringLiteral("SLangNotFound"));
    EXPECT_EQ(Asked.last(), QStringLiteral("SEventError"));
    EXPECT_EQ(SStringError, QStringLiteral("Strings do not have properties or methods"));
    EXPECT_EQ(SIdUndeclared, QStringLiteral("T:SIdUndeclared"));
    EXPECT_EQ(SVarRequired, QStringLiteral("Variable required"));
    // Had this key been offered to the handler, the text would now be "T:SComponentError".
    EXPECT_EQ(SComponentError, QStringLiteral("Component with name %s not found"));

    // Raisers read the current text.
    try {
        tlGetLanguage(QStringLiteral("Nope"));
        ADD_FAILURE();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("Sprache 'Nope' fehlt"));
    }

    // Brings back the built-in texts, not those in force before the last change.
    tlResetMessages();
    EXPECT_EQ(SStringError, QStringLiteral("Strings doesn't have properties or methods"));
    EXPECT_EQ(SLangNotFound, QStringLiteral("Language '%s' not found"));
}

TEST_F(ScriptMessages, SettersAndFormatting) {
    EXPECT_TRUE(tlSetMessage(QStringLiteral("SComponentAssignError"), QStringLiteral("x %s")));
    EXPECT_EQ(SComponentAssignError, QStringLiteral("x %s"));
    // An unknown name is reported by the result and doesn't raise.
    EXPECT_FALSE(tlSetMessage(QStringLiteral("SNoSuchMessage"), QStringLiteral("x")));
    EXPECT_EQ(tlFormatMessage(SClassError, QStringLiteral("TFoo")),
              QStringLiteral("Class TFoo does not have a default property"));
    EXPECT_EQ(tlNameMessage(SIdUndeclared, QStringLiteral("x")),
              QStringLiteral("Undeclared identifier: 'x'"));
}

} // namespace languages_test
