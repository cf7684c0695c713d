#pragma once
// Stand-ins for the concrete dialog controls, which come with the report objects: a push button and a
// line edit, publishing the events the base class forwards.

#include "core/objects/vekDialogControls.h"
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace vekora;

class TvekTestButtonControl : public TvekDialogControl {
    VEK_CLASS(TvekTestButtonControl, TvekDialogControl)
public:
    explicit TvekTestButtonControl(TComponent* AOwner) : TvekDialogControl(AOwner) {
        InitControl(new QPushButton());
    }
    static void DeclareProperties(TPropertyBuilder& P) { PublishEvents(P); }
    QPushButton* Button() const { return qobject_cast<QPushButton*>(Control()); }
};

class TvekTestEditControl : public TvekDialogControl {
    VEK_CLASS(TvekTestEditControl, TvekDialogControl)
public:
    explicit TvekTestEditControl(TComponent* AOwner) : TvekDialogControl(AOwner) {
        InitControl(new QLineEdit());
    }
    static void DeclareProperties(TPropertyBuilder& P) { PublishEvents(P); }
    QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(Control()); }
};
