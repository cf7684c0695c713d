#pragma once
// The find-text dialog: a text to find, "from the beginning" and "case sensitive", and a replacement
// text whose panel shows only when the caller asks for it. The text confirmed with OK is offered again
// the next time the dialog opens.

#include <QtCore/QString>
#include <QtWidgets/QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vekora {

class TvekSearchDialog : public QDialog {
public:
    explicit TvekSearchDialog(QWidget* Parent = nullptr);

    // Shows or hides the replacement panel.
    void SetReplaceVisible(bool Value);
    // The show handler: the text to find takes the focus, all of it selected.
    void FormShow();
    // The close handler: OK keeps the text for the next opening.
    void done(int Result) override;

    QWidget* Panel2;
    QLabel* TextL;
    QLineEdit* TextE;
    QWidget* ReplacePanel;
    QLabel* ReplaceL;
    QLineEdit* ReplaceE;
    QWidget* Panel3;
    QGroupBox* SearchL;
    QCheckBox* TopCB;
    QCheckBox* CaseCB;
    QPushButton* OkB;
    QPushButton* CancelB;

protected:
    void showEvent(QShowEvent* Event) override;
    // F1: the help of the resource store.
    void keyPressEvent(QKeyEvent* Event) override;
};

// The last text confirmed in the find-text dialog; empty at start.
QString& vekLastSearchText();

// What the caller asks and gets back.
struct TvekSearchParams {
    QString Text;        // out: the text to find
    QString ReplaceText; // out, with Replace
    bool Replace = false;
    bool AllowFromTop = true; // false disables "Search from beginning"
    bool FromTop = false;     // in and out
    bool CaseSensitive = false;
};

// Runs the dialog modally; true on OK (Params then holds the choices).
bool vekShowSearchDialog(TvekSearchParams& Params, QWidget* Parent = nullptr);

} // namespace vekora
