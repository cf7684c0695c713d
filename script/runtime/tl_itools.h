#pragma once
// Type tools shared by the compiler and the run time: type names to value kinds, the assignment rules
// the compiler enforces, literal texts to values, routine declaration texts to symbols, and position
// texts to points.

#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QPoint>

namespace vekora {

class TtlXMLItem;

// The kind of the symbol found under TypeName from Script (its table, then its parents'); fvtClass when
// there is none.
TtlVarType StrToVarType(const QString& TypeName, const TtlScript* Script);
// Whether the script knows both classes and the source class is the target class or descends from it.
bool ClassesCompatible(const QString& TargetClassName, const QString& SourceClassName,
                       const TtlScript* Script);
// Whether a value of the source type may go where the target type is expected.
bool TypesCompatible(TtlVarType TargetTyp, const QString& TargetTypeName, TtlVarType SourceTyp,
                     const QString& SourceTypeName, const TtlScript* Script);
// TypesCompatible, except that a 32-bit integer target does not take a float source.
bool AssignCompatible(const TtlCustomVariable* Target, const TtlCustomVariable* Source,
                      const TtlScript* Script);
// The value of a literal as the lexer returns it: '' gives Null, a quoted text its content, numbers an
// Integer, Int64 or Double. Raises EConvertError for a text that is no number.
Variant ParserStringToVariant(const QString& Text);
// Parses a routine declaration such as "function Copy(s: String; Index, Count: Integer): String" into a
// new symbol (owned by the caller) carrying the name, result kind, macro flag and parameters.
TtlCustomVariable* ParseMethodSyntax(const QString& Syntax, const TtlScript* Script);
// "12:7" gives (7, 12); '' gives (0, 0). Raises EConvertError for a text that is not two numbers.
QPoint tlPosToPoint(const QString& Pos);
// Describes the script's symbols for the designer's trees under Root: the children "Functions" (one
// child per category holding an "item" per routine with its declaration and description), "Classes"
// (an "item" per class with one per member), "Types" (enumerations with their values), "Variables" and
// "Constants". With FunctionsOnly only the routines are described.
void GenerateXMLContents(TtlScript* Script, TtlXMLItem* Root, bool FunctionsOnly = false);

} // namespace vekora
