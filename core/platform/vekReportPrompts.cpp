/*
 * Builds two small modal windows, one asking for a password and one asking how to treat duplicate
 * objects, and wraps each in a function that shows it and hands back the answer. Both take their
 * texts from the string table with English fallbacks and share one OK/Cancel row, whose buttons
 * set the form's modal result. The wrappers write to the caller's variable only after OK. Two
 * further checks tell whether such windows can be shown at all.
 */
#include "core/platform/vekReportPrompts.h"

#include "core/platform/vekQtDialogs.h"
#include "core/platform/vekRes.h"
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

namespace {
namespace vekReportPrompts_cpp {
// A text of the string table, or the built-in English one while the table has none under that number.
QString vekPromptText(int ID, const char* Fallback) {
    const QString Text = vekGet(ID);
    // vekGet answers a missing key with the key itself, so asking for 5000 and getting "5000"
    // means the table has no such entry.
    return Text == QString::number(ID) ? QString::fromUtf8(Fallback) : Text;
}

// The buttons belong to Form, but the returned row has no parent yet: the caller must add it to a
// layout. OkB and CancelB are the form's own fields, filled here by reference.
QHBoxLayout* vekPromptButtons(TvekForm* Form, QPushButton*& OkB, QPushButton*& CancelB) {
    OkB = new QPushButton(vekPromptText(1, "OK"), Form);
    CancelB = new QPushButton(vekPromptText(2, "Cancel"), Form);
    OkB->setDefault(true);
    QObject::connect(OkB, &QPushButton::clicked, Form, [Form] { Form->SetModalResult(mrOk); });
    QObject::connect(CancelB, &QPushButton::clicked, Form, [Form] { Form->SetModalResult(mrCancel); });
    auto* Row = new QHBoxLayout;
    Row->addStretch();
    Row->addWidget(OkB);
    Row->addWidget(CancelB);
    return Row;
}

QLabel* vekPromptIcon(QWidget* Parent, QStyle::StandardPixmap Kind) {
    auto* Label = new QLabel(Parent);
    Label->setFixedSize(32, 32);
    Label->setPixmap(Parent->style()->standardIcon(Kind).pixmap(32, 32));
    return Label;
}
} // namespace vekReportPrompts_cpp
} // namespace

using namespace vekReportPrompts_cpp;

TvekPasswordForm::TvekPasswordForm(QWidget* Parent) : TvekForm(Parent) {
    setWindowTitle(vekPromptText(5000, "Password"));
    Image1 = vekPromptIcon(this, QStyle::SP_MessageBoxQuestion);
    PasswordL = new QLabel(vekPromptText(5001, "Enter the password:"), this);
    PasswordE = new QLineEdit(this);
    PasswordE->setEchoMode(QLineEdit::Password);
    auto* Fields = new QVBoxLayout;
    Fields->addWidget(PasswordL);
    Fields->addWidget(PasswordE);
    auto* Top = new QHBoxLayout;
    Top->addWidget(Image1, 0, Qt::AlignTop);
    Top->addLayout(Fields);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Top);
    Layout->addLayout(vekPromptButtons(this, OkB, CancelB));
    PasswordE->setFocus();
}

TvekInheritErrorForm::TvekInheritErrorForm(QWidget* Parent) : TvekForm(Parent) {
    setWindowTitle(vekPromptText(6000, "Inherit error"));
    resize(256, 152);
    Icon = vekPromptIcon(this, QStyle::SP_MessageBoxWarning);
    MessageL = new QLabel(
        vekPromptText(6001, "Base and inherited reports have duplicate objects. What should we do?"), this);
    MessageL->setWordWrap(true);
    DeleteRB = new QRadioButton(vekPromptText(6002, "Delete duplicates"), this);
    RenameRB = new QRadioButton(vekPromptText(6003, "Rename duplicates"), this);
    // Renaming keeps every object, so it is the choice a hasty OK makes.
    RenameRB->setChecked(true);
    auto* Top = new QHBoxLayout;
    Top->addWidget(Icon, 0, Qt::AlignTop);
    Top->addWidget(MessageL, 1);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Top);
    Layout->addWidget(DeleteRB);
    Layout->addWidget(RenameRB);
    Layout->addLayout(vekPromptButtons(this, OkB, CancelB));
    // Centres the window by the size set above: the local centre of 256 by 152 is (127, 75), so a
    // screen centre of (959, 539) puts the top left corner at (832, 464).
    if (const QScreen* Screen = QApplication::primaryScreen())
        move(Screen->availableGeometry().center() - rect().center());
}

bool vekQtPasswordPrompt(QString& Password) {
    TvekPasswordForm Form(QApplication::activeWindow());
    if (Form.ShowModal() != mrOk) return false;
    Password = Form.PasswordE->text();
    return true;
}

bool vekQtInheritErrorPrompt(bool& DeleteDuplicates) {
    TvekInheritErrorForm Form(QApplication::activeWindow());
    if (Form.ShowModal() != mrOk) return false;
    DeleteDuplicates = Form.DeleteRB->isChecked();
    return true;
}

bool vekQtPromptsWanted() {
    // A service derived from TQtDialogService passes the cast as well.
    return dynamic_cast<TQtDialogService*>(&DialogService()) != nullptr;
}

bool vekModalWindowsShown() {
    // With no application object instance() is null and so is the cast, and DialogService() is
    // then not asked.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr && vekQtPromptsWanted();
}

} // namespace vekora
