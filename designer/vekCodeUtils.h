#pragma once
// The designer's knowledge of the four script languages ("PascalScript", "C++Script", "BasicScript",
// "JScript") as operations on the lines of a report script: how a language declares a procedure, where
// the main block begins, how a handler of an event type is declared, how an empty script looks. The
// language descriptors and event signatures live in the resource store (vekAddCodeRes). Scripts are
// user text: they are read as tokens outside strings and comments, so a key word in a string or a
// comment, or inside a longer word, counts for nothing.

#include <QtCore/QString>

namespace vekora {

class TStrings;
struct TTypeInfo;

// Adds the four language descriptors and the eight event signatures to the resource store. The
// designer calls it once when it initialises.
void vekAddCodeRes();

// The value of attribute Param ("proc", "begin", "end", "lastend", "openquote", "closequote") of the
// language's descriptor; empty when the language or the attribute is missing.
QString GetLangParam(const QString& Language, const QString& Param);
// The parameter list of an event type (by its type name) in a language, as it follows the handler's
// name; empty when the event has no signature or the language no line in it.
QString GetEventParams(const QString& EventTypeName, const QString& Language);
QString GetEventParams(const TTypeInfo* EventType, const QString& Language);

// Fills List with the names of the script's procedures whose parameter list is the event's.
void vekGetEventHandlersList(TStrings* Code, const QString& Language, const TTypeInfo* EventType,
                             TStrings* List);
// The index of the line that declares procedure ProcName (its header starts the line), or -1.
int vekLocateEventHandler(TStrings* Code, const QString& Language, const QString& ProcName);
// The index of the line before which new procedures go: the line that opens the main block (matched
// with the block's end), the last line for languages without a main block (0 for an empty script), or
// -1 when the main block cannot be found.
int vekLocateMainProc(TStrings* Code, const QString& Language);
// Inserts an empty handler before the main block; the 1-based number of its empty body line, or -1
// (then nothing changed).
int vekAddEvent(TStrings* Code, const QString& Language, const TTypeInfo* EventType, const QString& ProcName);
// Replaces the script by the language's empty script.
void vekEmptyCode(TStrings* Code, const QString& Language);

} // namespace vekora
