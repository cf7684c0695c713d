#include "designer/vekEditCommon.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekServices.h"
#include "designer/vekDesgnCtrls.h"
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <cmath>

namespace vekora {

void vekSetDefaultButton(QPushButton* Default, std::initializer_list<QPushButton*> Others) {
    for (QPushButton* B : Others) {
        B->setAutoDefault(false);
        B->setDefault(false);
    }
    if (Default == nullptr) return;
    Default->setAutoDefault(true);
    Default->setDefault(true);
}

bool vekIsCtrlEnter(const QKeyEvent* Event) {
    const bool EnterKey = Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    return EnterKey && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

QToolButton* vekSheetButton(QWidget* Parent, int Row, int Col, const QString& Hint) {
    auto* B = new QToolButton(Parent);
    QImage Image;
    vekResources().LoadImageFromResouce(Image, Row, Col);
    B->setIcon(QIcon(QPixmap::fromImage(Image)));
    B->setToolTip(Hint);
    B->setAutoRaise(true);
    return B;
}

TvekCustomDesigner* vekOwningDesigner(const QWidget* Widget) {
    for (QWidget* W = const_cast<QWidget*>(Widget); W != nullptr; W = W->parentWidget())
        if (auto* D = dynamic_cast<TvekCustomDesigner*>(W)) return D;
    return nullptr;
}

QString vekAskExpression(const QWidget* Widget, const QString& Expr) {
    TvekCustomDesigner* Designer = vekOwningDesigner(Widget);
    if (Designer == nullptr) return QString();
    try {
        return Designer->InsertExpression(Expr);
    } catch (const std::exception& E) {
        vekErrorMsg(QString::fromUtf8(E.what()));
        return QString();
    }
}

TvekColorBox::TvekColorBox(QWidget* Parent) : QToolButton(Parent) {
    setMinimumSize(40, 22);
    SetColor(0);
    connect(this, &QToolButton::clicked, this, [this] { Choose(); });
}

void TvekColorBox::SetColor(TAlphaColor Value) {
    FColor = Value;
    QPixmap P(24, 14);
    P.fill(Value == 0 ? QColor(Qt::transparent) : QColor::fromRgba(Value));
    QPainter Painter(&P);
    Painter.setPen(Qt::gray);
    Painter.drawRect(0, 0, 23, 13);
    if (Value == 0) Painter.drawLine(0, 13, 23, 0);
    Painter.end();
    setIcon(QIcon(P));
}

void TvekColorBox::Choose() {
    if (FSelector == nullptr) {
        FSelector = new TvekColorSelector(this);
        FSelector->OnColorChanged = [this](TvekColorSelector* Sender) {
            SetColor(Sender->Color);
            if (OnColorChanged) OnColorChanged(this);
        };
    }
    FSelector->Color = FColor;
    FSelector->Popup(this);
}

double vekReadNumber(const QLineEdit* Edit, const QString& Caption, bool NonNegative, QString& Error) {
    const QString Text = Edit->text();
    if (!vekIsValidFloat(Text)) {
        Error = QStringLiteral("%1: \"%2\" is not a valid number").arg(Caption, Text);
        return 0;
    }
    const double Value = vekStrToFloat(Text);
    if (!std::isfinite(Value)) {
        Error = QStringLiteral("%1: \"%2\" is not a valid number").arg(Caption, Text);
        return 0;
    }
    if (NonNegative && Value < 0) {
        Error = QStringLiteral("%1: the value must not be negative").arg(Caption);
        return 0;
    }
    Error.clear();
    return Value;
}

} // namespace vekora
