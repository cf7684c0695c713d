#pragma once
// The expression editor: a text box for one expression under the designer's data tree, from which
// fields, variables and functions are taken by double click or by drag and drop.

#include "core/platform/vekForm.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vekora {

class TvekDataTreeForm;
class TvekReport;

class TvekExprEditorForm : public TvekForm {
    Q_OBJECT
public:
    TvekExprEditorForm(QWidget* AOwner, TvekReport* AReport);
    ~TvekExprEditorForm() override;

    // The data tree's text for its selected item replaces the selection of the expression (at the
    // caret when nothing is selected); nothing for an empty text.
    void InsertFieldName();
    // A drag is taken only from the embedded data tree's own trees, with a text to insert.
    bool AcceptsDrag(const QObject* Source) const;

    TvekReport* FReport;
    TvekDataTreeForm* FDataTree;
    QLabel* ExprL;
    // Public: the caller writes the start text and reads the result.
    QPlainTextEdit* ExprMemo;
    QPushButton* OkB;
    QPushButton* CancelB;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
};

// Shows the expression editor for Expr over the designer window Owner; the edited text on OK, an empty
// text otherwise.
QString vekEditExpression(QWidget* Owner, TvekReport* Report, const QString& Expr);

} // namespace vekora
