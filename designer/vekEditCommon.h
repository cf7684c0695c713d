#pragma once
// Small pieces the designer's editor dialogs share: the default button, the Ctrl+Enter test, tool
// buttons from the button sheet, a colour box, and reading a length typed into an edit.

#include "core/platform/Graphics.h"
#include <QtGui/QIcon>
#include <QtWidgets/QToolButton>
#include <functional>
#include <initializer_list>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace vekora {

// Default becomes the only auto-default button of its dialog (Qt makes every push button one).
void vekSetDefaultButton(QPushButton* Default, std::initializer_list<QPushButton*> Others);
// Return or keypad Enter with exactly Ctrl held.
bool vekIsCtrlEnter(const QKeyEvent* Event);
// The picture of cell (Row, Col) of the button sheet, and of cell Index counted ten to a row.
QIcon vekSheetIcon(int Row, int Col);
QIcon vekStripIcon(int Index);
// A tool button with the picture of cell (Row, Col) of the button sheet and Hint as its tip.
QToolButton* vekSheetButton(QWidget* Parent, int Row, int Col, const QString& Hint);

class TvekCustomDesigner;
class TvekReport;

// Fills Box with the names of Report's datasets (none without a report) and chooses none of them, all
// without a signal: a box that chose its first entry by itself gave that dataset to whoever pressed OK.
void vekFillDataSetNames(QComboBox* Box, TvekReport* Report);

// The designer that owns Widget (its window or one of its parents), nil when none does.
TvekCustomDesigner* vekOwningDesigner(const QWidget* Widget);
// Asks the owning designer for an expression starting from Expr. Empty when the user cancelled, when
// no designer owns Widget, or when the designer has no expression editor (then said in a message).
QString vekAskExpression(const QWidget* Widget, const QString& Expr);

class TvekColorSelector;

// A button that shows a colour and pops up the colour selector for another; 0 is the null colour
// (transparent).
class TvekColorBox : public QToolButton {
public:
    explicit TvekColorBox(QWidget* Parent);
    TAlphaColor Color() const { return FColor; }
    // Shows Value; OnColorChanged is not fired.
    void SetColor(TAlphaColor Value);
    // Fired after the user chose a colour.
    std::function<void(TvekColorBox* Sender)> OnColorChanged;
    // Pops the selector up below the button (made on first use).
    void Choose();
    TvekColorSelector* Selector() const { return FSelector; }

private:
    TAlphaColor FColor = 0;
    TvekColorSelector* FSelector = nullptr;
};

// The number in Edit, or an error message naming the field (Caption) when it is not a number or, with
// NonNegative, below zero: Error is empty
// exactly when the text was good.
double vekReadNumber(const QLineEdit* Edit, const QString& Caption, bool NonNegative, QString& Error);

// A dialog whose controls stand at fixed places grows, places and sizes alike, until every caption
// of those controls fits in the dialog's font (a larger system font, wider glyphs than the places
// were drawn for); nothing when all fit. Controls a layout places are left to it.
void vekFitFixedPlaces(QWidget* Dialog);

} // namespace vekora
