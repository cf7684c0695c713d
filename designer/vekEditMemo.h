#pragma once
// The text object editor: the text with a small tool bar (expression, aggregate, format suffix, word
// wrap), and the display format and highlight editors hosted in two more tabs.

#include "core/platform/vekForm.h"

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace vekora {

class TvekCustomMemoView;
class TvekFormat;
class TvekFormatEditorForm;
class TvekHighlightEditorForm;

// The text an object shows and its editor opens with: its own, or for an object bound to a field that
// field's reference ([Customers."City"]).
QString vekMemoEditorText(TvekCustomMemoView* Memo);

class TvekMemoEditorForm : public TvekForm {
    Q_OBJECT
public:
    explicit TvekMemoEditorForm(QWidget* AOwner);
    ~TvekMemoEditorForm() override;

    TvekCustomMemoView* FMemoView = nullptr;
    // The edited text, lines ending with CR LF as an object's text does; filled when the dialog closes.
    QString FText;
    void FormShow();
    void ExprBClick();
    void AggregateBClick();
    void LocalFormatBClick();
    // Puts Expr between the object's delimiters in place of the selection (a lone field reference
    // without its angle brackets).
    void InsertExpression(const QString& Expr);
    // Inserts the suffix of Format at the caret, inside a closing "]" right before it.
    void InsertFormat(const TvekFormat* Format);
    TvekFormatEditorForm* FormatEditor() const { return FFormat; }
    TvekHighlightEditorForm* HighlightEditor() const { return FHighlight; }

    QTabWidget* TabControl;
    QPlainTextEdit* Memo = nullptr;
    QToolButton* ExprB;
    QToolButton* AggregateB;
    QToolButton* LocalFormatB;
    QToolButton* WordWrapB;
    QPushButton* OkB;
    QPushButton* CancelB;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormClose();
    QWidget* FTextTS;
    QWidget* FFormatTS;
    QWidget* FHighlightTS;
    TvekFormatEditorForm* FFormat = nullptr;
    TvekHighlightEditorForm* FHighlight = nullptr;
};

// The text of an object (lines ending with CR LF) as a text box shows it, and back.
QString vekTextToEditor(const QString& Text);
QString vekEditorToText(const QString& Text);

} // namespace vekora
