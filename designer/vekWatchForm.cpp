#include "designer/vekWatchForm.h"

#include "core/platform/vekFMXControls.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "designer/vekEvaluateForm.h"
#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

TvekWatchForm::TvekWatchForm(QWidget* AOwner) : TvekForm(AOwner, Qt::Tool) {
    setObjectName(QStringLiteral("vekWatchForm"));
    setWindowTitle(vekGet(5900));
    resize(411, 172);
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->setSpacing(0);
    auto* ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(30);
    const auto Button = [ToolBar1](int Image, int Hint, const char* Name) {
        auto* B = new QToolButton(ToolBar1);
        B->setObjectName(QLatin1String(Name));
        QImage Picture;
        vekResources().LoadImageFromResouce(Picture, Image);
        B->setIcon(QIcon(QPixmap::fromImage(Picture)));
        B->setToolTip(vekGet(Hint));
        B->setAutoRaise(true);
        ToolBar1->addWidget(B);
        return B;
    };
    AddB = Button(87, 5901, "AddB");
    DeleteB = Button(51, 5902, "DeleteB");
    EditB = Button(68, 5903, "EditB");
    Main->addWidget(ToolBar1);
    WatchLB = new TvekListBox(this);
    WatchLB->setObjectName(QStringLiteral("WatchLB"));
    Main->addWidget(WatchLB, 1);
    connect(AddB, &QToolButton::clicked, this, [this] { vekGuard([this] { AddWatch(); }); });
    connect(DeleteB, &QToolButton::clicked, this, [this] { vekGuard([this] { DeleteWatch(); }); });
    connect(EditB, &QToolButton::clicked, this, [this] { vekGuard([this] { EditWatch(); }); });
    connect(WatchLB, &QListWidget::itemDoubleClicked, this, [this] { vekGuard([this] { EditWatch(); }); });
    // A click on a line's check mark switches the watch on or off.
    connect(WatchLB, &QListWidget::itemChanged, this, [this](QListWidgetItem* Item) {
        vekGuard([&] {
            // A rebuild sets check marks too, and each one raises this signal; without the test it
            // would start another rebuild from inside the first.
            if (FUpdating) return;
            const int Row = WatchLB->row(Item);
            if (Row >= 0 && Row < FWatches.size()) SetWatchEnabled(Row, Item->checkState() == Qt::Checked);
        });
    });
}

// The check marks are not part of the text. Watches "a" and "b+1" give two lines with no line
// break at the end.
QString TvekWatchForm::WatchText() const {
    return FWatches.join(u'\n');
}

// Replaces the whole list. Any style of line ending is accepted and blank lines are dropped: "a",
// an empty line and "b" give two watches.
void TvekWatchForm::SetWatchText(const QString& Text) {
    FWatches.clear();
    FEnabled.clear();
    QString Normal = Text;
    Normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    for (const QString& Line : Normal.split(u'\n'))
        if (!Line.isEmpty()) {
            FWatches << Line;
            FEnabled.push_back(true);
        }
    UpdateWatches();
}

// Needs both a script and the running flag, so a script that is set but not running is not
// evaluated.
QString TvekWatchForm::CalcWatch(const QString& Expression) const {
    if (FScript == nullptr || !FScriptRunning) return QStringLiteral("not accessible");
    return vekEvaluateText(FScript, Expression);
}

// An index outside the list counts as disabled.
bool TvekWatchForm::WatchEnabled(int Index) const {
    return Index >= 0 && size_t(Index) < FEnabled.size() && FEnabled[size_t(Index)];
}

// Ignores an index outside the list. The rebuild evaluates all the enabled watches again, not just
// this one.
void TvekWatchForm::SetWatchEnabled(int Index, bool Value) {
    if (Index < 0 || size_t(Index) >= FEnabled.size()) return;
    FEnabled[size_t(Index)] = Value;
    UpdateWatches();
}

void TvekWatchForm::UpdateWatches() {
    // Clearing the list loses the current row, so it is put back afterwards if it still exists.
    // After deleting the last of three watches, row 2 is no longer below the count of 2 and is not
    // restored.
    const int Current = WatchLB->currentRow();
    FUpdating = true;
    WatchLB->setUpdatesEnabled(false);
    WatchLB->clear();
    for (int I = 0; I < FWatches.size(); ++I) {
        const QString Line = FWatches[I] + (WatchEnabled(I) ? QStringLiteral(": ") + CalcWatch(FWatches[I])
                                                            : QStringLiteral(": disabled"));
        WatchLB->Items()->Add(Line);
        WatchLB->SetCheckVisible(I, true);
        WatchLB->SetChecked(I, WatchEnabled(I));
    }
    if (Current >= 0 && Current < WatchLB->count()) WatchLB->setCurrentRow(Current);
    WatchLB->setUpdatesEnabled(true);
    FUpdating = false;
}

// OnAskExpression, when set, replaces the dialog entirely. With the dialog, Expression changes
// only on OK, so a cancelled edit keeps the old text.
bool TvekWatchForm::AskExpression(QString& Expression) {
    if (OnAskExpression) return OnAskExpression(Expression);
    TvekEvaluateForm Form(this, true);
    Form.ExpressionE->setText(Expression);
    if (Form.ShowModal() != mrOk) return false;
    Expression = Form.ExpressionE->text();
    return true;
}

void TvekWatchForm::AddWatch() {
    QString Expression;
    if (!AskExpression(Expression)) return;
    FWatches << Expression;
    FEnabled.push_back(true);
    UpdateWatches();
}

// Only the text changes; the watch keeps its place and its enabled flag.
void TvekWatchForm::EditWatch() {
    const int Row = WatchLB->currentRow();
    if (Row < 0 || Row >= FWatches.size()) return;
    QString Expression = FWatches[Row];
    if (!AskExpression(Expression)) return;
    FWatches[Row] = Expression;
    UpdateWatches();
}

void TvekWatchForm::DeleteWatch() {
    const int Row = WatchLB->currentRow();
    if (Row < 0 || Row >= FWatches.size()) return;
    FWatches.removeAt(Row);
    // The flag goes with its expression; otherwise the later watches would take over their
    // neighbours' flags.
    FEnabled.erase(FEnabled.begin() + Row);
    UpdateWatches();
}

// Without a result the close is refused here; with one, the base class still decides.
bool TvekWatchForm::CloseQuery() {
    // Only a result the program sets closes it.
    return ModalResult() != mrNone && TvekForm::CloseQuery();
}

void TvekWatchForm::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_F1) {
        // F1 is used up here and does not reach the base class.
        vekResources().Help(nullptr);
        return;
    }
    TvekForm::keyPressEvent(Event);
}

} // namespace vekora
