/*
 * Evaluates an expression in a script and shows its value or error as text. In the normal mode
 * Return leads from keyPressEvent through Evaluate to vekEvaluateText, and the window stays open
 * for the next expression; in watch mode nothing is computed and the window just returns OK or
 * Cancel. The owner sets FScript and the expression before showing the window.
 */
#include "designer/vekEvaluateForm.h"

#include "core/platform/vekRes.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

// Failures can come in three ways: an exception from the evaluation, the script's error flag, or
// an exception while the value is turned into text. The flag is read before the value's kind,
// because V then holds the message: a failed text shows the error mark and not a quoted string.
QString vekEvaluateText(TtlScript* Script, const QString& Expression) {
    const QString ErrorMark = vekResources().Get(QStringLiteral("mbError")) + QStringLiteral(": ");
    Variant V;
    try {
        V = Script->Evaluate(Expression);
    } catch (const std::exception& E) {
        return ErrorMark + QString::fromUtf8(E.what());
    }
    // A text that does not compile comes back as its message, which is no string value.
    if (Script->EvaluteRiseError()) return ErrorMark + V.ToString();
    if (V.IsBool()) return V.ToBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (V.IsString()) return u'\'' + V.ToString() + u'\'';
    if (V.IsNull()) return QStringLiteral("Null");
    try {
        return V.ToString();
    } catch (const std::exception& E) {
        return ErrorMark + QString::fromUtf8(E.what());
    }
}

TvekEvaluateForm::TvekEvaluateForm(QWidget* AOwner, bool AIsWatch) : TvekForm(AOwner), FIsWatch(AIsWatch) {
    setObjectName(QStringLiteral("vekEvaluateForm"));
    setWindowTitle(vekGet(5500));
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(4, 4, 4, 4);
    Label1 = new QLabel(vekGet(5501), this);
    ExpressionE = new QLineEdit(this);
    ExpressionE->setObjectName(QStringLiteral("ExpressionE"));
    ExpressionE->setMinimumWidth(273);
    Label2 = new QLabel(vekGet(5502), this);
    ResultM = new QPlainTextEdit(this);
    ResultM->setObjectName(QStringLiteral("ResultM"));
    ResultM->setReadOnly(true);
    ResultM->setMinimumSize(273, 89);
    OkB = new QPushButton(vekGet(1), this);
    CancelB = new QPushButton(vekGet(2), this);
    OkB->setDefault(true);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(OkB);
    Buttons->addWidget(CancelB);
    for (QWidget* W : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(ExpressionE),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(ResultM)})
        Main->addWidget(W);
    Main->addLayout(Buttons);
    connect(OkB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    FormShow();
}

// Runs from the constructor and again at each show, so an old result is cleared and the expression
// is selected.
void TvekEvaluateForm::FormShow() {
    ExpressionE->selectAll();
    ResultM->clear();
    OkB->setVisible(FIsWatch);
    CancelB->setVisible(FIsWatch);
    ResultM->setVisible(!FIsWatch);
    Label2->setVisible(!FIsWatch);
    if (FIsWatch)
        adjustSize();
    else
        resize(281, 163);
}

void TvekEvaluateForm::showEvent(QShowEvent* Event) {
    FormShow();
    TvekForm::showEvent(Event);
    // Centred on the screen, not over the designer, which may stand anywhere.
    if (!Event->spontaneous()) vekCenterOnScreen(this);
}

void TvekEvaluateForm::Evaluate() {
    if (FIsWatch || FScript == nullptr) return;
    ResultM->setPlainText(vekEvaluateText(FScript, ExpressionE->text()));
    // The next typing replaces the expression.
    ExpressionE->selectAll();
}

void TvekEvaluateForm::keyPressEvent(QKeyEvent* Event) {
    const int Key = Event->key();
    if (Key == Qt::Key_F1) {
        vekResources().Help(nullptr);
        return;
    }
    // Handled before the base class, so Return evaluates here; in watch mode the key goes on to
    // the base class.
    if (!FIsWatch && (Key == Qt::Key_Return || Key == Qt::Key_Enter)) {
        Evaluate();
        return;
    }
    if (!FIsWatch && Key == Qt::Key_Escape) {
        SetModalResult(mrCancel);
        return;
    }
    TvekForm::keyPressEvent(Event);
}

} // namespace vekora
