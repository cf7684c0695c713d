#pragma once
// The script debugger's small windows: the evaluate window computes an expression typed by the user in
// the report's script and shows the value (in watch mode it only asks for a watch expression), and the
// watch window keeps a list of expressions shown with their values while the script runs.

#include "core/platform/vekForm.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vekora {

class TtlScript;

// The value as both windows show it: True or False, a string between apostrophes, Null, or the
// value's text. A text that does not compile, or a run-time error, gives the error, marked as one.
QString vekEvaluateText(TtlScript* Script, const QString& Expression);

class TvekEvaluateForm : public TvekForm {
    Q_OBJECT
public:
    explicit TvekEvaluateForm(QWidget* AOwner, bool AIsWatch = false);

    TtlScript* FScript = nullptr;
    bool IsWatch() const { return FIsWatch; }
    // Readies the controls for the mode and the expression the owner has set.
    void FormShow();
    // Return: evaluates the expression into the result box (not in watch mode).
    void Evaluate();

    QLabel* Label1;
    QLineEdit* ExpressionE;
    QLabel* Label2;
    QPlainTextEdit* ResultM;
    QPushButton* OkB;
    QPushButton* CancelB;

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    bool FIsWatch;
};

} // namespace vekora
