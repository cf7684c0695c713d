/*
 * Shared helpers for the designer's dialogs, and a button that picks a colour. The functions keep
 * no state between calls: they change the widget they are given or return a value, and they report
 * failure by an empty result or an error text. An expression can be asked for from a nested
 * control because the owning designer is found by walking up the parents. TvekColorBox holds its
 * colour and a selector made on first use. The fitting routine measures finished controls, so it
 * has to run after their captions and places are set.
 */
#include "designer/vekEditCommon.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "designer/vekDesgnCtrls.h"
#include "rtl/StringList.h"
#include <QtCore/QSignalBlocker>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vekora {

// With a null Default the listed buttons still lose both flags. Others is dereferenced without a
// test, so it must hold no null.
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
    // Keypad Enter carries KeypadModifier, so that bit is masked out first; Ctrl+Shift+Enter still
    // fails the comparison.
    return EnterKey && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

QIcon vekSheetIcon(int Row, int Col) {
    QImage Image;
    vekResources().LoadImageFromResouce(Image, Row, Col);
    return QIcon(QPixmap::fromImage(Image));
}

QIcon vekStripIcon(int Index) {
    QImage Image;
    vekResources().LoadImageFromResouce(Image, Index);
    return QIcon(QPixmap::fromImage(Image));
}

QToolButton* vekSheetButton(QWidget* Parent, int Row, int Col, const QString& Hint) {
    auto* B = new QToolButton(Parent);
    B->setIcon(vekSheetIcon(Row, Col));
    B->setToolTip(Hint);
    B->setAutoRaise(true);
    return B;
}

void vekFillDataSetNames(QComboBox* Box, TvekReport* Report) {
    const QSignalBlocker Quiet(Box);
    Box->clear();
    if (Report != nullptr) {
        TStringList Names;
        Report->GetDataSetList(&Names);
        for (int I = 0; I < Names.Count(); ++I) Box->addItem(Names.Get(I));
    }
    // The first item added to an empty combo box becomes current, so the choice is cleared after
    // the loop, not before it.
    Box->setCurrentIndex(-1);
}

TvekCustomDesigner* vekOwningDesigner(const QWidget* Widget) {
    // The walk starts with Widget itself and the nearest designer wins; a null Widget falls
    // through to nil.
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
    // A one-pixel pen covers one pixel more than the given width and height, so 23 by 13 frames
    // the 24 by 14 picture exactly.
    Painter.drawRect(0, 0, 23, 13);
    // A stroke from corner to corner tells the null colour from a plain empty frame.
    if (Value == 0) Painter.drawLine(0, 13, 23, 0);
    // Painting has to end before the pixmap is handed to the icon.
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
    // The selector is kept between uses, and SetColor may have changed the colour since, so it is
    // loaded again before each pop-up.
    FSelector->Color = FColor;
    FSelector->Popup(this);
}

// Syntax, finiteness and sign are tested in that order. Each failure returns 0, which is also a
// good value, so the caller has to look at Error and not at the result.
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

namespace {

// Whether W stands at a place of its own: a child of the dialog or of a plain container, and not
// placed by a layout.
bool vekAtFixedPlace(const QWidget* W, const QWidget* Dialog) {
    const QWidget* Parent = W->parentWidget();
    if (W->isWindow() || Parent == nullptr) return false;
    // The class names are compared exactly because a cast would also take derived widgets: a
    // QListWidget is a QFrame, and its inner parts must not be moved.
    if (Parent != Dialog && qobject_cast<const QGroupBox*>(Parent) == nullptr &&
        qstrcmp(Parent->metaObject()->className(), "QWidget") != 0 &&
        qstrcmp(Parent->metaObject()->className(), "QFrame") != 0)
        return false;
    return Parent->layout() == nullptr || Parent->layout()->indexOf(W) < 0;
}

// The width W's caption needs in its font; 0 for a control without one.
int vekCaptionNeed(const QWidget* W) {
    if (qobject_cast<const QCheckBox*>(W) != nullptr || qobject_cast<const QRadioButton*>(W) != nullptr ||
        qobject_cast<const QLabel*>(W) != nullptr)
        return W->sizeHint().width();
    // The ampersand marks the shortcut letter and is not drawn, so "&Open" is measured as "Open".
    if (const auto* B = qobject_cast<const QAbstractButton*>(W); B && !B->text().isEmpty())
        return B->fontMetrics().horizontalAdvance(QString(B->text()).remove(u'&')) + 2;
    // An edit has no caption; it asks for about three average characters, which at 7 pixels each
    // makes 29.
    if (qobject_cast<const QLineEdit*>(W) != nullptr) return 3 * W->fontMetrics().averageCharWidth() + 8;
    return 0;
}

} // namespace

void vekFitFixedPlaces(QWidget* Dialog) {
    std::vector<QWidget*> Placed;
    double Factor = 1;
    for (QWidget* W : Dialog->findChildren<QWidget*>()) {
        if (!vekAtFixedPlace(W, Dialog)) continue;
        Placed.push_back(W);
        // The tightest control sets one factor for the whole dialog: a caption needing 90 pixels
        // in a width of 60 gives 1.5. A width of 0 is left out of the division.
        if (W->width() > 0) Factor = std::max(Factor, double(vekCaptionNeed(W)) / W->width());
    }
    // Twice the size is as far as a dialog of fixed places goes.
    Factor = std::min(Factor, 2.0);
    if (Factor <= 1) return;
    // Edges, not sizes, are scaled: a control that ended at its parent's edge still does.
    const auto Scaled = [Factor](int V) { return int(std::lround(V * Factor)); };
    for (QWidget* W : Placed) {
        const QRect G = W->geometry();
        const int L = Scaled(G.x()), T = Scaled(G.y());
        // With a factor of 1.5, a control at 3 with width 3 runs from 5 to 9 and gets width 4;
        // scaling the width by itself would give 5 and end at 10.
        W->setGeometry(L, T, Scaled(G.x() + G.width()) - L, Scaled(G.y() + G.height()) - T);
    }
    const QSize Size(Scaled(Dialog->width()), Scaled(Dialog->height()));
    // A pixel of rounding must not put a control past its parent's edge.
    for (QWidget* W : Placed) {
        // The dialog is resized only at the end, so its coming size is used here, while placed
        // containers already have theirs from the loop above.
        const QSize Room = W->parentWidget() == Dialog ? Size : W->parentWidget()->size();
        W->setGeometry(W->geometry().intersected(QRect(QPoint(0, 0), Room)));
    }
    // A dialog with equal limits would ignore resize, so the limits themselves have to move.
    if (Dialog->minimumSize() == Dialog->maximumSize())
        Dialog->setFixedSize(Size);
    else
        Dialog->resize(Size);
}

} // namespace vekora
