#pragma once
// Texts of the messages the script engine raises for unusable language definitions, compile errors and
// host-component access. They are writable variables read at the moment an error is raised (never
// cached), so a language file can translate them.
//
// Translation hook: after loading a string table, the report core's resource store calls
// tlUpdateMessages with a lookup by key; the key of each of the first 17 messages is its variable's name
// ("SLangNotFound" ... "SEventError"). SComponentError and SComponentAssignError keep their texts.
// tlResetMessages restores the built-in texts.

#include <QtCore/QString>
#include <functional>
#include <span>

namespace vekora {

extern QString SLangNotFound;         // "%s": the language name
extern QString SInvalidLanguage;      //
extern QString SIdRedeclared;         // followed by the name in single quotes (tlNameMessage)
extern QString SUnknownType;          // followed by the name in single quotes
extern QString SIncompatibleTypes;    //
extern QString SIdUndeclared;         // followed by the name in single quotes
extern QString SClassRequired;        //
extern QString SIndexRequired;        //
extern QString SStringError;          //
extern QString SClassError;           // "%s": the class name
extern QString SArrayRequired;        //
extern QString SVarRequired;          //
extern QString SNotEnoughParams;      //
extern QString STooManyParams;        //
extern QString SLeftCantAssigned;     //
extern QString SForError;             //
extern QString SEventError;           //
extern QString SComponentError;       // "%s": the component name
extern QString SComponentAssignError; // "%s": the field name

struct TtlMessage {
    const char* Key;     // also the variable's name
    QString* Text;       // the variable
    const char* Default; // the built-in text
    bool Translatable;   // refreshed by tlUpdateMessages
};

// All nineteen messages, translatable ones first, in the order the resource store refreshes them.
std::span<const TtlMessage> tlMessages();
// Calls Lookup with each translatable key in order and stores what it returns; an empty answer (a key
// the table lacks) keeps the current text.
void tlUpdateMessages(const std::function<QString(const QString& Key)>& Lookup);
// Sets the text of the message named Key (any of the nineteen); false when there is no such key.
bool tlSetMessage(const QString& Key, const QString& Text);
// Back to the built-in texts.
void tlResetMessages();

// Text with its first "%s" replaced by Arg ("Language '%s' not found").
QString tlFormatMessage(const QString& Text, const QString& Arg);
// Text followed by Name in single quotes ("Undeclared identifier: 'x'").
QString tlNameMessage(const QString& Text, const QString& Name);

} // namespace vekora
