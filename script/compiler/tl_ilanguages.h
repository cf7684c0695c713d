#pragma once
// The list of script languages: every language is a grammar document (XML text) registered under a
// name. The four built-in languages ("PascalScript", "C++Script", "BasicScript", "JScript", in this
// order) are registered on the first use of any routine below, together with their component classes
// (TtlPascal, TtlCPP, TtlBasic, TtlJScript) in the class registry; their documents live in
// script/compiler/grammars/ and are registered as one line, without comments, line breaks or
// indentation.
//
// A grammar document: `<language text="Name">` holding `parser` (lexer settings as empty elements with a
// `text` attribute, then `keywords` with one empty element per keyword and `errors` with `errN`
// elements carrying `text`), `types` (one element per type alias, attribute `type`), then one element
// per rule; the rule `program` is the start rule. Load it with TtlXMLDocument and configure the lexer
// with TtlParser::ApplySetting for each child of `parser`.

#include <QtCore/QString>

namespace vekora {

class TStrings;

// Registers the built-in languages now (they are also registered on first use of the list); for hosts
// that stream the language components before any script is compiled.
void tlRegisterBuiltInLanguages();
// Replaces the grammar of Name (compared without regard to case) in place, or appends a new entry.
void tlRegisterLanguage(const QString& Name, const QString& Grammar);
// The grammar registered under Name (without regard to case); raises Exception with SLangNotFound
// ("Language '%s' not found") when there is none.
QString tlGetLanguage(const QString& Name);
// Clears List, then adds the registered names in registration order, except hidden names (those that
// begin with "@").
void tlGetLanguageList(TStrings* List);

} // namespace vekora
