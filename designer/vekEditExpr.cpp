/*
 * A modal editor for one expression, with the report's data tree above the text box. A double
 * click in the tree and a drop on the text both end in InsertFieldName, which asks the tree for
 * the text of its selection. vekEditExpression runs the whole cycle: it fills the box, shows the
 * form and returns the edited text.
 */
#include "designer/vekEditExpr.h"

#include "core/platform/vekCtrls.h"
#include "core/platform/vekRes.h"
#include "designer/vekDataTree.h"
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

TvekExprEditorForm::TvekExprEditorForm(QWidget* AOwner, TvekReport* AReport)
    : TvekForm(AOwner), FReport(AReport) {
    setObjectName(QStringLiteral("vekExprEditorForm"));
    setWindowTitle(vekGet(4400));
    resize(640, 546);
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(4, 4, 4, 4);
    auto* Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Main->addWidget(Splitter1, 1);
    auto* Panel = new QWidget(Splitter1);
    Panel->setObjectName(QStringLiteral("Panel"));
    FDataTree = new TvekDataTreeForm(this);
    FDataTree->SetReport(AReport);
    FDataTree->DockInto(Panel, 60, [this] { InsertFieldName(); });
    auto* Panel2 = new QWidget(Splitter1);
    auto* Panel2Layout = new QVBoxLayout(Panel2);
    Panel2Layout->setContentsMargins(0, 0, 0, 0);
    ExprL = new QLabel(vekGet(4401), Panel2);
    ExprMemo = new TvekPlainTextEdit(Panel2);
    ExprMemo->setObjectName(QStringLiteral("ExprMemo"));
    ExprMemo->setAcceptDrops(true);
    // Drops are ours to check: the memo would take any text.
    ExprMemo->viewport()->installEventFilter(this);
    Panel2Layout->addWidget(ExprL);
    Panel2Layout->addWidget(ExprMemo, 1);
    Splitter1->addWidget(Panel);
    Splitter1->addWidget(Panel2);
    Splitter1->setSizes({400, 120});
    auto* Panel1 = new QHBoxLayout;
    Panel1->addStretch(1);
    OkB = new QPushButton(vekGet(1), this);
    CancelB = new QPushButton(vekGet(2), this);
    Panel1->addWidget(OkB);
    Panel1->addWidget(CancelB);
    Main->addLayout(Panel1);
    connect(OkB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TvekExprEditorForm::~TvekExprEditorForm() = default;

void TvekExprEditorForm::InsertFieldName() {
    const QString Text = FDataTree->GetFieldName();
    // Inserting an empty text would delete the selected part of the expression.
    if (Text.isEmpty()) return;
    // textCursor() returns a copy, but inserting through it edits the document, and the memo's own
    // caret moves along.
    ExprMemo->textCursor().insertText(Text);
    ExprMemo->setFocus();
}

// GetFieldName speaks for the selection of this form's tree, so a drag from elsewhere would insert
// a text that was not dragged.
bool TvekExprEditorForm::AcceptsDrag(const QObject* Source) const {
    return FDataTree->IsOwnTree(Source) && !FDataTree->GetFieldName().isEmpty();
}

bool TvekExprEditorForm::eventFilter(QObject* Watched, QEvent* Event) {
    // Returning true keeps the event from the memo, whose own drop handling would otherwise act on
    // it too. What FilterTextDrop declines goes on to the base class.
    if (Watched == ExprMemo->viewport() && FDataTree->FilterTextDrop(Event, [this] { InsertFieldName(); }))
        return true;
    return TvekForm::eventFilter(Watched, Event);
}

void TvekExprEditorForm::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_F1) {
        vekResources().Help(nullptr);
        return;
    }
    TvekForm::keyPressEvent(Event);
}

// Empty is the result both of a cancel and of an expression cleared and confirmed, so a caller
// cannot tell the two apart.
QString vekEditExpression(QWidget* Owner, TvekReport* Report, const QString& Expr) {
    TvekExprEditorForm Form(Owner, Report);
    Form.ExprMemo->setPlainText(Expr);
    if (Form.ShowModal() != mrOk) return QString();
    return Form.ExprMemo->toPlainText();
}

} // namespace vekora
