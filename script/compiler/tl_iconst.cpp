/*
 * Holds the script engine's message texts as writable global strings, together with one constant
 * table that ties each string to its key, its built-in text and a translatable flag. The strings
 * take their first values from the table, and the update, set and reset functions walk the same
 * table and write through its pointers, so a text lives in one place only. Two small helpers then
 * put a name into a finished text. Nothing here locks, so changing texts while another thread
 * reads them needs outside synchronisation.
 */
#include "script/compiler/tl_iconst.h"

#include <array>

namespace vekora {

namespace {
namespace tl_iconst_impl {

// Being constexpr, the table is ready before the strings below are constructed from it. The size
// must match the number of rows: missing rows would be zero-filled, and tlResetMessages would
// write through their null Text pointers.
constexpr std::array<TtlMessage, 19> Messages = {{
    {"SLangNotFound", &SLangNotFound, "Language '%s' not found", true},
    {"SInvalidLanguage", &SInvalidLanguage, "Invalid language definition", true},
    {"SIdRedeclared", &SIdRedeclared, "Identifier redeclared: ", true},
    {"SUnknownType", &SUnknownType, "Unknown type: ", true},
    {"SIncompatibleTypes", &SIncompatibleTypes, "Incompatible types", true},
    {"SIdUndeclared", &SIdUndeclared, "Undeclared identifier: ", true},
    {"SClassRequired", &SClassRequired, "Class type required", true},
    {"SIndexRequired", &SIndexRequired, "Index required", true},
    {"SStringError", &SStringError, "Strings doesn't have properties or methods", true},
    {"SClassError", &SClassError, "Class %s does not have a default property", true},
    {"SArrayRequired", &SArrayRequired, "Array type required", true},
    {"SVarRequired", &SVarRequired, "Variable required", true},
    {"SNotEnoughParams", &SNotEnoughParams, "Not enough actual parameters", true},
    {"STooManyParams", &STooManyParams, "Too many actual parameters", true},
    {"SLeftCantAssigned", &SLeftCantAssigned, "Left side cannot be assigned to", true},
    {"SForError", &SForError, "For loop variable must be numeric variable", true},
    {"SEventError", &SEventError, "Event handler must be a procedure", true},
    {"SComponentError", &SComponentError, "Component with name %s not found", false},
    {"SComponentAssignError", &SComponentAssignError, "Can not assign value to component field %s", false},
}};

// The built-in text of a message variable.
QString DefaultOf(const QString* Variable) {
    // Compares addresses, not contents, because the variable asked about is still being
    // constructed. For &SUnknownType the fourth row matches and gives "Unknown type: ". A variable
    // without a row would start out empty.
    for (const TtlMessage& Message : Messages)
        if (Message.Text == Variable) return QString::fromUtf8(Message.Default);
    return QString();
}

} // namespace tl_iconst_impl
} // namespace

// Each variable passes its own address, which is valid before its construction ends as long as it
// is not read. Code that runs during static initialisation elsewhere cannot count on these texts
// being set yet.
QString SLangNotFound = tl_iconst_impl::DefaultOf(&SLangNotFound);
QString SInvalidLanguage = tl_iconst_impl::DefaultOf(&SInvalidLanguage);
QString SIdRedeclared = tl_iconst_impl::DefaultOf(&SIdRedeclared);
QString SUnknownType = tl_iconst_impl::DefaultOf(&SUnknownType);
QString SIncompatibleTypes = tl_iconst_impl::DefaultOf(&SIncompatibleTypes);
QString SIdUndeclared = tl_iconst_impl::DefaultOf(&SIdUndeclared);
QString SClassRequired = tl_iconst_impl::DefaultOf(&SClassRequired);
QString SIndexRequired = tl_iconst_impl::DefaultOf(&SIndexRequired);
QString SStringError = tl_iconst_impl::DefaultOf(&SStringError);
QString SClassError = tl_iconst_impl::DefaultOf(&SClassError);
QString SArrayRequired = tl_iconst_impl::DefaultOf(&SArrayRequired);
QString SVarRequired = tl_iconst_impl::DefaultOf(&SVarRequired);
QString SNotEnoughParams = tl_iconst_impl::DefaultOf(&SNotEnoughParams);
QString STooManyParams = tl_iconst_impl::DefaultOf(&STooManyParams);
QString SLeftCantAssigned = tl_iconst_impl::DefaultOf(&SLeftCantAssigned);
QString SForError = tl_iconst_impl::DefaultOf(&SForError);
QString SEventError = tl_iconst_impl::DefaultOf(&SEventError);
QString SComponentError = tl_iconst_impl::DefaultOf(&SComponentError);
QString SComponentAssignError = tl_iconst_impl::DefaultOf(&SComponentAssignError);

std::span<const TtlMessage> tlMessages() {
    return tl_iconst_impl::Messages;
}

void tlUpdateMessages(const std::function<QString(const QString& Key)>& Lookup) {
    for (const TtlMessage& Message : tl_iconst_impl::Messages) {
        // Rows marked false are not even looked up, so they keep their current text, including one
        // stored by tlSetMessage.
        if (!Message.Translatable) continue;
        const QString Text = Lookup(QString::fromLatin1(Message.Key));
        // A missing key leaves whatever is there, which may come from an earlier language; call
        // tlResetMessages first if the built-in text should be the fallback.
        if (!Text.isEmpty()) *Message.Text = Text;
    }
}

bool tlSetMessage(const QString& Key, const QString& Text) {
    for (const TtlMessage& Message : tl_iconst_impl::Messages) {
        // The match is case-sensitive. Unlike tlUpdateMessages, this ignores the Translatable flag
        // and also stores an empty Text.
        if (Key == QLatin1StringView(Message.Key)) {
            *Message.Text = Text;
            return true;
        }
    }
    return false;
}

void tlResetMessages() {
    for (const TtlMessage& Message : tl_iconst_impl::Messages)
        *Message.Text = QString::fromUtf8(Message.Default);
}

QString tlFormatMessage(const QString& Text, const QString& Arg) {
    QString Result = Text;
    // "%s" is not a QString::arg marker, so it is replaced by hand. With Arg "Foo", "Language '%s'
    // not found" has it at index 10 and becomes "Language 'Foo' not found". A "%s" inside Arg
    // stays as it is, and a text without the marker is returned unchanged.
    const int At = Result.indexOf(QStringLiteral("%s"));
    if (At >= 0) Result.replace(At, 2, Arg);
    return Result;
}

// No separator is added, so the text must end with its own, as "Unknown type: " does; a
// translation has to keep it. Quotes inside Name are not doubled.
QString tlNameMessage(const QString& Text, const QString& Name) {
    return Text + u'\'' + Name + u'\'';
}

} // namespace vekora
