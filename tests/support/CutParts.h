#pragma once
// What a person would see cut in a window: a control outside its parent, a caption wider than its
// control, tabs that need scroll arrows, a list whose entries are wider than the list, a window title
// the frame would elide. Each tab of the window's tab pages is looked at in turn.

#include "core/platform/vekQtDialogs.h"
#include <QtCore/QStringList>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

namespace vek_test {

// The faults of Dialog as texts naming the control ("class \"objectName\" cuts \"text\"").
inline QStringList CutParts(QWidget* Dialog) {
    QStringList Faults;
    auto Name = [](QWidget* W) {
        return QStringLiteral("%1 \"%2\"").arg(QLatin1String(W->metaObject()->className()), W->objectName());
    };
    if (Dialog->isWindow() && Dialog->width() < vekora::vekTitleFitWidth(Dialog))
        Faults << QStringLiteral("title \"%1\"").arg(Dialog->windowTitle());
    const auto Check = [&] {
        for (QWidget* W : Dialog->findChildren<QWidget*>()) {
            if (!W->isVisibleTo(Dialog) || W->isWindow()) continue;
            QWidget* Parent = W->parentWidget();
            // The inner parts of a scrolled area move beyond its viewport by design.
            if (!Parent->rect().contains(W->geometry()) && Parent->objectName() != u"qt_scrollarea_viewport")
                Faults << Name(W) + QStringLiteral(" outside its parent (%1,%2 %3x%4 in %5x%6)")
                                        .arg(W->x())
                                        .arg(W->y())
                                        .arg(W->width())
                                        .arg(W->height())
                                        .arg(Parent->width())
                                        .arg(Parent->height());
            QString Text;
            if (auto* B = qobject_cast<QAbstractButton*>(W)) Text = B->text();
            if (auto* L = qobject_cast<QLabel*>(W); L && !L->wordWrap()) Text = L->text();
            // A push or tool button needs room for its text inside its frame, not for the style's wider
            // wish; a tool button that shows its picture alone shows no text.
            const auto* Tool = qobject_cast<QToolButton*>(W);
            const bool Pushed = qobject_cast<QPushButton*>(W) != nullptr || Tool != nullptr;
            if (Tool && (!Tool->icon().isNull() || Tool->arrowType() != Qt::NoArrow) &&
                Tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
                Text.clear();
            const int Need = Pushed ? W->fontMetrics().horizontalAdvance(QString(Text).remove(u'&')) + 2
                                    : W->sizeHint().width();
            if (!Text.isEmpty() && W->width() < Need)
                Faults << Name(W) + QStringLiteral(" cuts \"%1\"").arg(Text);
            if (auto* L = qobject_cast<QLabel*>(W);
                L && L->wordWrap() && L->height() < L->heightForWidth(L->width()))
                Faults << Name(W) + QStringLiteral(" cuts \"%1\"").arg(L->text());
            if (auto* G = qobject_cast<QGroupBox*>(W); G && G->width() < G->minimumSizeHint().width())
                Faults << Name(W) + QStringLiteral(" cuts \"%1\"").arg(G->title());
            if (auto* B = qobject_cast<QToolBar*>(W);
                B && (B->orientation() == Qt::Horizontal ? B->width() < B->sizeHint().width()
                                                         : B->height() < B->sizeHint().height()))
                Faults << Name(W) + QStringLiteral(" hides buttons behind its arrow");
            if (auto* T = qobject_cast<QTabBar*>(W); T && T->width() < T->sizeHint().width())
                Faults << Name(W) + QStringLiteral(" hides tabs");
            if (auto* T = qobject_cast<QTabBar*>(W);
                T && T->count() > 0 && T->height() < T->sizeHint().height())
                Faults << Name(W) + QStringLiteral(" cuts its tabs' captions");
            // A field of a few pixels shows no value (the combo boxes' own edits are the boxes' matter).
            if (auto* E = qobject_cast<QLineEdit*>(W);
                E && qobject_cast<QComboBox*>(Parent) == nullptr &&
                E->width() < 3 * E->fontMetrics().averageCharWidth() + 8)
                Faults << Name(W) + QStringLiteral(" too narrow (%1 px)").arg(E->width());
            // A list without a horizontal scroll bar shows its entries whole.
            if (auto* L = qobject_cast<QListWidget*>(W); L && !L->horizontalScrollBar()->isVisible())
                for (int I = 0; I < L->count(); ++I)
                    if (L->visualItemRect(L->item(I)).width() > 0 &&
                        L->sizeHintForColumn(0) > L->viewport()->width()) {
                        Faults << Name(W) + QStringLiteral(" cuts its entries");
                        break;
                    }
        }
    };
    const QList<QTabWidget*> Tabs = Dialog->findChildren<QTabWidget*>();
    if (Tabs.isEmpty()) Check();
    for (QTabWidget* T : Tabs) {
        const int Was = T->currentIndex();
        for (int I = 0; I < T->count(); ++I) {
            T->setCurrentIndex(I);
            QApplication::processEvents();
            Check();
        }
        T->setCurrentIndex(Was);
    }
    Faults.removeDuplicates();
    return Faults;
}

} // namespace vek_test
