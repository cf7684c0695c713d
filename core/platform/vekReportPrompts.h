#pragma once
// The two questions a report asks while it loads or inherits a template, as small modal windows: the
// template's password, and what to do with objects both the report and its new ancestor name. The
// report asks through vekPasswordPrompt and vekInheritErrorPrompt; their defaults show these windows
// when the program installed the Qt dialog service, and refuse otherwise (a console run never blocks).

#include "core/platform/vekForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vekora {

class TvekPasswordForm : public TvekForm {
public:
    explicit TvekPasswordForm(QWidget* Parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* PasswordL = nullptr;
    QLineEdit* PasswordE = nullptr;
    QPushButton* OkB = nullptr;
    QPushButton* CancelB = nullptr;
};

class TvekInheritErrorForm : public TvekForm {
public:
    explicit TvekInheritErrorForm(QWidget* Parent = nullptr);

    QLabel* Icon = nullptr;
    QLabel* MessageL = nullptr;
    QRadioButton* DeleteRB = nullptr;
    QRadioButton* RenameRB = nullptr;
    QPushButton* OkB = nullptr;
    QPushButton* CancelB = nullptr;
};

// Shows the password window modally: true with the typed text when closed with OK.
bool vekQtPasswordPrompt(QString& Password);
// Shows the name-conflict window modally: true when closed with OK, DeleteDuplicates as chosen.
bool vekQtInheritErrorPrompt(bool& DeleteDuplicates);
// Whether the program shows windows: it installed the Qt dialog service.
bool vekQtPromptsWanted();
// Whether a modal window can be shown and answered: a widget application that installed the Qt dialog
// service. A run without windows (the command line) answers a modal window as cancelled instead.
bool vekModalWindowsShown();

} // namespace vekora
