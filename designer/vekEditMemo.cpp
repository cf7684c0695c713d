/*
 * Edits the text of a memo object on one tab and hosts the format and highlight editors on two
 * others. FormShow creates the text box and both sub-editors and loads them from FMemoView, which
 * must be set beforehand. On closing, FormClose collects the text into FText and, for OK, stores
 * format and highlight in the object; the text itself is left for the caller to take from FText.
 * Word wrap and window position are kept in the report's settings file whatever the result. The
 * tool buttons insert expressions, aggregates and format suffixes at the cursor.
 */
#include "designer/vekEditMemo.h"
#include "core/objects/vekMemoView.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "designer/vekEditCommon.h"
#include "designer/vekEditFormat.h"
#include "designer/vekEditHighlight.h"
#include "designer/vekEditStrings.h"
#include "designer/vekEditSysMemo.h"
#include "rtl/IniFiles.h"
#include "rtl/SysUtils.h"
#include <QtGui/QKeyEvent>
#include <QtGui/QTextCursor>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

QString vekTextToEditor(const QString& Text) {
    QString S = Text;
    return S.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Ends each line with CR LF, the last one too: lines A and B become A\r\nB\r\n. vekTextToEditor
// turns the pairs back into single line feeds.
QString vekEditorToText(const QString& Text) {
    QString S;
    for (const QString& Line : vekSplitEditorLines(Text)) S += Line + QLatin1String("\r\n");
    return S;
}

// A memo bound to a field is shown as an expression built from its dataset and field, such as
// [Orders."Total"], instead of its stored text.
QString vekMemoEditorText(TvekCustomMemoView* Memo) {
    if (Memo->IsDataField())
        return u'[' + Memo->DataSetName() + QStringLiteral(".\"") + Memo->DataField() + QStringLiteral("\"]");
    return Memo->Text();
}

namespace {
const QString MemoSection = QStringLiteral("TvekMemoEditorForm");
}

TvekMemoEditorForm::TvekMemoEditorForm(QWidget* AOwner) : TvekForm(AOwner) {
    setWindowTitle(vekGet(3900));
    resize(480, 360);
    TabControl = new QTabWidget(this);
    FTextTS = new QWidget;
    FFormatTS = new QWidget;
    FHighlightTS = new QWidget;
    TabControl->addTab(FTextTS, vekGet(3905));
    TabControl->addTab(FFormatTS, vekGet(3906));
    TabControl->addTab(FHighlightTS, vekGet(3907));
    auto* ToolBar = new QToolBar(FTextTS);
    ExprB = vekSheetButton(ToolBar, 11, 3, vekGet(3901));
    AggregateB = vekSheetButton(ToolBar, 6, 5, vekGet(3902));
    LocalFormatB = vekSheetButton(ToolBar, 5, 2, vekGet(3903));
    WordWrapB = vekSheetButton(ToolBar, 2, 5, vekGet(3904));
    WordWrapB->setCheckable(true);
    for (QToolButton* B : {ExprB, AggregateB, LocalFormatB, WordWrapB}) ToolBar->addWidget(B);
    auto* TL = new QVBoxLayout(FTextTS);
    TL->setContentsMargins(0, 0, 0, 0);
    TL->addWidget(ToolBar);
    OkB = new QPushButton(vekGet(1), this);
    CancelB = new QPushButton(vekGet(2), this);
    // Enter breaks lines in the text; Ctrl+Enter is the key for OK.
    vekSetDefaultButton(nullptr, {OkB, CancelB});
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OkB);
    Buttons->addWidget(CancelB);
    auto* Main = new QVBoxLayout(this);
    Main->addWidget(TabControl, 1);
    Main->addLayout(Buttons);
    connect(ExprB, &QToolButton::clicked, this, [this] { ExprBClick(); });
    connect(AggregateB, &QToolButton::clicked, this, [this] { AggregateBClick(); });
    connect(LocalFormatB, &QToolButton::clicked, this, [this] { LocalFormatBClick(); });
    connect(WordWrapB, &QToolButton::toggled, this, [this](bool Down) {
        // The text box is created in FormShow, so the button can exist before it does.
        if (Memo != nullptr)
            Memo->setLineWrapMode(Down ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });
    connect(OkB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    OnClose = [this](TvekForm*) { FormClose(); };
}

// Both sub-editors were created with this form's parent as owner, not this form, so they are
// deleted by hand here.
TvekMemoEditorForm::~TvekMemoEditorForm() {
    delete FFormat;
    delete FHighlight;
}

// Meant to run once per form: each call creates a new text box and new sub-editors, and the tab
// pages can take their hosted layouts only once.
void TvekMemoEditorForm::FormShow() {
    Memo = new TvekPlainTextEdit(FTextTS);
    FTextTS->layout()->addWidget(Memo);
    Memo->installEventFilter(this);
    QWidget* Owner = parentWidget();
    FFormat = new TvekFormatEditorForm(Owner);
    // The working copy is filled before hosting so that the hosted controls start from the
    // object's format.
    FFormat->Format()->Assign(FMemoView->DisplayFormat());
    FFormat->HostControls(FFormatTS);
    FHighlight = new TvekHighlightEditorForm(Owner);
    // Must precede HostControls, which loads the controls from this object straight away.
    FHighlight->FMemoView = FMemoView;
    FHighlight->HostControls(FHighlightTS);

    bool WordWrap = false;
    if (auto* Report = dynamic_cast<TvekReport*>(FMemoView->Report())) {
        try {
            std::unique_ptr<TMemIniFile> Ini = Report->GetIniFile();
            WordWrap = Ini->ReadBool(MemoSection, QStringLiteral("WordWrap"), false);
            vekRestoreFormPosition(Ini.get(), this);
        } catch (const std::exception& E) {
            vekErrorMsg(QString::fromUtf8(E.what()));
        }
    }
    WordWrapB->setChecked(WordWrap);
    // Set explicitly because setChecked(false) on an unchecked button emits no toggled, and a
    // QPlainTextEdit wraps by default.
    Memo->setLineWrapMode(WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);

    auto* Designer = vekOwningDesigner(this);
    QFont Font;
    if (Designer != nullptr && Designer->UseObjectFont) {
        TvekFont* F = FMemoView->Font();
        Font = QFont(F->Name());
        Font.setPointSizeF(F->Size());
        Font.setBold(F->Style().Contains(fsBold));
        Font.setItalic(F->Style().Contains(fsItalic));
        Font.setUnderline(F->Style().Contains(fsUnderline));
        Font.setStrikeOut(F->Style().Contains(fsStrikeout));
    } else {
        // Pixels, not points: the editor's own fixed look.
        Font = QFont(QStringLiteral("Arial"));
        Font.setPixelSize(13);
    }
    Memo->setFont(Font);
    // Placing the cursor at the end afterwards makes the insert buttons append until the user
    // moves it.
    Memo->setPlainText(vekTextToEditor(vekMemoEditorText(FMemoView)));
    Memo->moveCursor(QTextCursor::End);
    Memo->setFocus();
}

void TvekMemoEditorForm::FormClose() {
    if (Memo == nullptr) return;
    if (auto* Report = dynamic_cast<TvekReport*>(FMemoView->Report())) {
        // A settings file that cannot be written is said; the edit goes on.
        try {
            std::unique_ptr<TMemIniFile> Ini = Report->GetIniFile();
            vekSaveFormPosition(Ini.get(), this);
            Ini->WriteBool(MemoSection, QStringLiteral("WordWrap"), WordWrapB->isChecked());
            Ini->UpdateFile();
        } catch (const std::exception& E) {
            vekErrorMsg(QString::fromUtf8(E.what()));
        }
    }
    // FText is filled on Cancel as well, so the caller has to look at the modal result before
    // using it.
    FText = vekEditorToText(Memo->toPlainText());
    // Brings the hosted controls into the working copy; SetDisplayFormat on the next line would
    // otherwise store the format as it was loaded.
    FFormat->UnhostControls();
    if (ModalResult() == mrOk) FMemoView->SetDisplayFormat(FFormat->Format());
    // The highlight editor was not closed itself, so it gets this form's result and writes its
    // values only for OK.
    FHighlight->UnhostControls(ModalResult());
}

void TvekMemoEditorForm::InsertExpression(const QString& Expr) {
    if (Expr.isEmpty()) return;
    const QString Delimiters = FMemoView->ExpressionDelimiters();
    // Delimiters are an opening and a closing part around a comma: "[,]" gives [ and ]. Without a
    // comma the whole string opens and nothing closes.
    const int Comma = Delimiters.indexOf(u',');
    const QString Open = Comma < 0 ? Delimiters : Delimiters.left(Comma);
    const QString Close = Comma < 0 ? QString() : Delimiters.mid(Comma + 1, 255);
    QString S = Expr;
    // Strips the angle brackets from a lone reference, so <Total> becomes Total. With <A> + <B>
    // the count is two and the text stays whole, since cutting its ends would break both
    // references.
    if (S.startsWith(u'<') && S.endsWith(u'>') && S.count(u'<') == 1) S = S.mid(1, S.size() - 2);
    Memo->insertPlainText(Open + S + Close);
}

void TvekMemoEditorForm::ExprBClick() {
    InsertExpression(vekAskExpression(this, QString()));
}

void TvekMemoEditorForm::AggregateBClick() {
    auto* Designer = vekOwningDesigner(this);
    if (Designer == nullptr) return;
    TvekSysMemoEditorForm Editor(Designer);
    // Set before FormShow so that the editor is loaded with the restriction in place.
    Editor.FAggregateOnly = true;
    Editor.FormShow();
    if (Editor.ShowModal() == mrOk) Memo->insertPlainText(Editor.FText);
}

void TvekMemoEditorForm::InsertFormat(const TvekFormat* Format) {
    QString Suffix;
    switch (Format->Kind) {
    case fkNumeric: {
        QString S = Format->FormatStr;
        const QString Sep = Format->DecimalSeparator.isEmpty() ? QString(FormatSettings.DecimalSeparator)
                                                               : Format->DecimalSeparator;
        // Commas, minus signs and points in the pattern all become the separator: with a comma,
        // %2.2f is inserted as #n%2,2f.
        for (QChar C : {u',', u'-', u'.'}) S.replace(C, Sep);
        Suffix = QStringLiteral(" #n") + S;
        break;
    }
    case fkDateTime: Suffix = QStringLiteral(" #d") + Format->FormatStr; break;
    case fkBoolean: Suffix = QStringLiteral(" #b") + Format->FormatStr; break;
    default: return;
    }
    QTextCursor Cursor = Memo->textCursor();
    // Drops the selection without deleting it, so the suffix is added to the text and does not
    // replace the selected part.
    Cursor.clearSelection();
    const int Pos = Cursor.position();
    // Steps back over a closing bracket so the suffix lands inside the expression: [Total] becomes
    // [Total #n%2,2f]. The test for Pos > 0 keeps the index valid at the start of the text.
    if (Pos > 0 && Memo->toPlainText().at(Pos - 1) == u']') Cursor.setPosition(Pos - 1);
    Cursor.insertText(Suffix);
    // textCursor returned a copy, so the moved cursor has to be handed back.
    Memo->setTextCursor(Cursor);
}

void TvekMemoEditorForm::LocalFormatBClick() {
    // A separate editor with its own format: the object's display format on the second tab is not
    // affected.
    TvekFormatEditorForm Editor(parentWidget());
    Editor.FormShow();
    if (Editor.ShowModal() == mrOk) InsertFormat(Editor.Format());
}

// Watches the text box, so these keys work while it has the focus. Returning true keeps the key
// from also reaching the text.
bool TvekMemoEditorForm::eventFilter(QObject* Watched, QEvent* Event) {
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
        // The keypad flag is masked out before comparing; further modifiers such as Shift leave
        // the key to the default handling.
        if (Key->key() == Qt::Key_A && (Key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            Memo->selectAll();
            return true;
        }
    }
    return TvekForm::eventFilter(Watched, Event);
}

} // namespace vekora
