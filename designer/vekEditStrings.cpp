/*
 * Turns a list of strings into one text for editing and back again. SetLines joins the lines into
 * the box and GetLines splits the box's text into the target, and the two helpers mirror each
 * other so that empty lines at the end survive. The dialog itself changes no list; the caller
 * calls GetLines after OK.
 */
#include "designer/vekEditStrings.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekRes.h"
#include "designer/vekEditCommon.h"
#include "rtl/StringList.h"
#include <QtGui/QKeyEvent>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

QStringList vekSplitEditorLines(const QString& Text) {
    if (Text.isEmpty()) return {};
    // split gives one part more than there are line feeds, so the final one is cut first: "a\nb\n"
    // becomes "a\nb" and gives two lines, not three.
    return (Text.endsWith(u'\n') ? Text.chopped(1) : Text).split(u'\n');
}

QString vekJoinEditorLines(const QStringList& Lines) {
    QString S;
    for (const QString& Line : Lines) S += Line + u'\n';
    return S;
}

TvekStringsEditorForm::TvekStringsEditorForm(QWidget* AOwner) : TvekForm(AOwner) {
    setWindowTitle(vekGet(4800));
    resize(432, 226);
    auto* Bar = new QToolBar(this);
    CancelB = vekSheetButton(Bar, 21, 2, vekGet(2));
    OkB = vekSheetButton(Bar, 21, 0, vekGet(1));
    Bar->addWidget(CancelB);
    Bar->addWidget(OkB);
    Memo = new TvekPlainTextEdit(this);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->installEventFilter(this);
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->addWidget(Bar);
    Main->addWidget(Memo, 1);
    connect(OkB, &QToolButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QToolButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// A string that itself contains a line feed comes back from GetLines as two lines.
void TvekStringsEditorForm::SetLines(TStrings* Source) {
    QStringList Lines;
    for (int I = 0; I < Source->Count(); ++I) Lines << Source->Get(I);
    Memo->setPlainText(vekJoinEditorLines(Lines));
}

void TvekStringsEditorForm::GetLines(TStrings* Target) const {
    Target->Clear();
    for (const QString& S : vekSplitEditorLines(Memo->toPlainText())) Target->Add(S);
}

// Sees the box's keys before the box does. Returning true swallows the key, so Ctrl+Enter closes
// the dialog without adding a line to the text.
bool TvekStringsEditorForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Memo && Event->type() == QEvent::KeyPress) {
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (vekIsCtrlEnter(Key)) {
            SetModalResult(mrOk);
            return true;
        }
        if (Key->key() == Qt::Key_Escape) {
            SetModalResult(mrCancel);
            return true;
        }
    }
    return TvekForm::eventFilter(Watched, Event);
}

} // namespace vekora
