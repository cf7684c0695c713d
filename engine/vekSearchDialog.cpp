/*
 * Asks for a text to find, an optional replacement and two options in a modal dialog of stacked
 * fixed-size panels. The caller's struct sets up the controls before the dialog runs and receives
 * the choices only after OK. The confirmed text also goes into a process-wide string, which fills
 * the edit box of the next dialog constructed.
 */
#include "engine/vekSearchDialog.h"
#include "core/platform/vekRes.h"
#include <QtGui/QKeyEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

// The string is created on the first call and lives until the program ends. Callers get a
// reference, so done() stores a new text by assigning to the result.
QString& vekLastSearchText() {
    static QString Text;
    return Text;
}

namespace {
namespace vekSearchDialogImpl {
// The dialog's width.
constexpr int Width = 252;

// A panel of the dialog's width and a fixed height whose children sit at the given positions.
QWidget* Panel(QWidget* Parent, int Height) {
    auto* P = new QWidget(Parent);
    P->setFixedSize(Width, Height);
    return P;
}
} // namespace vekSearchDialogImpl
} // namespace

TvekSearchDialog::TvekSearchDialog(QWidget* Parent) : QDialog(Parent) {
    using vekSearchDialogImpl::Panel;
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(vekGet(300));
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    // The size follows the panels shown and the user cannot change it: a window manager then draws no
    // resize handle under the dialog.
    Layout->setSizeConstraint(QLayout::SetFixedSize);

    // Each full-width control ends at x = 245, for example 8 + 237 for the edits and 170 + 75 for
    // the Cancel button, so the right edges line up inside the width of 252.
    Panel2 = Panel(this, 49);
    TextL = new QLabel(vekGet(301), Panel2);
    TextL->move(8, 4);
    TextE = new QLineEdit(Panel2);
    TextE->setGeometry(8, 20, 237, 21);
    TextL->setBuddy(TextE);

    ReplacePanel = Panel(this, 52);
    ReplaceL = new QLabel(vekGet(303), ReplacePanel);
    ReplaceL->move(8, 4);
    ReplaceE = new QLineEdit(ReplacePanel);
    ReplaceE->setGeometry(8, 20, 237, 21);
    ReplaceL->setBuddy(ReplaceE);
    // Hidden explicitly, so showing the dialog does not show this panel along with its other
    // children.
    ReplacePanel->setVisible(false);

    Panel3 = Panel(this, 105);
    SearchL = new QGroupBox(vekGet(302), Panel3);
    SearchL->setGeometry(8, 0, 237, 65);
    TopCB = new QCheckBox(vekGet(304), SearchL);
    TopCB->move(8, 20);
    CaseCB = new QCheckBox(vekGet(305), SearchL);
    CaseCB->move(8, 40);
    OkB = new QPushButton(vekGet(1), Panel3);
    OkB->setGeometry(90, 76, 75, 25);
    OkB->setDefault(true);
    CancelB = new QPushButton(vekGet(2), Panel3);
    CancelB->setGeometry(170, 76, 75, 25);
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);

    Layout->addWidget(Panel2);
    Layout->addWidget(ReplacePanel);
    Layout->addWidget(Panel3);

    TextE->setText(vekLastSearchText());
}

// Margins and spacing are zero, so the height is the sum of the visible panels: 49 + 105 = 154
// without the replacement, 206 with its 52.
void TvekSearchDialog::SetReplaceVisible(bool Value) {
    ReplacePanel->setVisible(Value);
    adjustSize();
}

void TvekSearchDialog::FormShow() {
    TextE->setFocus();
    TextE->selectAll();
}

// Focus is set here and not in the constructor, so it happens on each showing. With the old text
// selected, typing replaces it.
void TvekSearchDialog::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    FormShow();
}

void TvekSearchDialog::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_F1) {
        vekResources().Help(nullptr);
        Event->accept();
        return;
    }
    // The base class must see the other keys: it turns Enter into a click on the default button
    // and Escape into a reject.
    QDialog::keyPressEvent(Event);
}

// accept() and reject() both end here, so the result has to be tested before the text is kept. An
// empty text confirmed with OK replaces the old one too.
void TvekSearchDialog::done(int Result) {
    if (Result == QDialog::Accepted) vekLastSearchText() = TextE->text();
    QDialog::done(Result);
}

bool vekShowSearchDialog(TvekSearchParams& Params, QWidget* Parent) {
    TvekSearchDialog Dialog(Parent);
    Dialog.SetReplaceVisible(Params.Replace);
    Dialog.TopCB->setEnabled(Params.AllowFromTop);
    // When searching from the top is not allowed the box is also cleared, because its state is
    // read back below: FromTop then returns false even if it came in true.
    Dialog.TopCB->setChecked(Params.AllowFromTop && Params.FromTop);
    Dialog.CaseCB->setChecked(Params.CaseSensitive);
    // On cancel Params stays exactly as the caller passed it.
    if (Dialog.exec() != QDialog::Accepted) return false;
    Params.Text = Dialog.TextE->text();
    Params.ReplaceText = Dialog.ReplaceE->text();
    Params.FromTop = Dialog.TopCB->isChecked();
    Params.CaseSensitive = Dialog.CaseCB->isChecked();
    return true;
}

} // namespace vekora
