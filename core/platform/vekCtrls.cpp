/*
 * Thin widgets over Qt's own for the preview and the editors. The scrolling window keeps its
 * position in Qt's scroll bars: keys, wheel and setters write a bar's value, Qt reports a real
 * change through scrollContentsBy, and that runs the descendant's hook and repaints the viewport.
 * New ranges and resizes go through UpdateScrollBars instead. Hooks and handlers run inside try
 * blocks, because an exception must not pass through Qt's event dispatch; its text goes to
 * vekErrorMsg.
 */
#include "core/platform/vekCtrls.h"

#include "core/platform/vekUtils.h"
#include <QtCore/QMimeData>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitterHandle>

namespace vekora {

// ---------------------------------------------------------------------------------------------------
// TvekScrollWin

TvekScrollWin::TvekScrollWin(QWidget* Parent) : QAbstractScrollArea(Parent) {
    // Without focus by click and Tab, keyPressEvent would get no keys.
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
}

int TvekScrollWin::HorzPosition() const {
    return horizontalScrollBar()->value();
}

void TvekScrollWin::SetHorzPosition(int Value) {
    horizontalScrollBar()->setValue(Value);
}

int TvekScrollWin::VertPosition() const {
    return verticalScrollBar()->value();
}

void TvekScrollWin::SetVertPosition(int Value) {
    verticalScrollBar()->setValue(Value);
}

void TvekScrollWin::SetHorzRange(int Value) {
    // A negative range counts as empty.
    FHorzRange = std::max(0, Value);
    UpdateScrollBars();
}

void TvekScrollWin::SetVertRange(int Value) {
    FVertRange = std::max(0, Value);
    UpdateScrollBars();
}

QRect TvekScrollWin::ClientRect() const {
    return viewport()->rect();
}

void TvekScrollWin::UpdateScrollBars() {
    // A bar scrolls over the part of the range that does not fit: a position is the left (top) edge of
    // the visible extent.
    auto Update = [](QScrollBar* Bar, int Range, int Extent, Qt::ScrollBarPolicy& Policy) {
        // A range of 1000 in an extent of 300 gives positions 0 to 700, a step of 60 and a page of
        // 300. Below an extent of 5 the division gives 0, so the step is held at 1.
        if (Range > Extent && Extent > 0) {
            Policy = Qt::ScrollBarAlwaysOn;
            Bar->setRange(0, Range - Extent);
            Bar->setSingleStep(std::max(1, Extent / 5));
            Bar->setPageStep(Extent);
        } else {
            Policy = Qt::ScrollBarAlwaysOff;
            // The empty range also pulls the position back to 0, so content that fits again is not
            // left shifted.
            Bar->setRange(0, 0);
        }
    };
    Qt::ScrollBarPolicy H = Qt::ScrollBarAlwaysOff, V = Qt::ScrollBarAlwaysOff;
    Update(horizontalScrollBar(), FHorzRange, viewport()->width(), H);
    Update(verticalScrollBar(), FVertRange, viewport()->height(), V);
    // Showing or hiding a bar resizes the viewport, which leads back here through resizeEvent; a
    // policy that already holds is not set again.
    if (horizontalScrollBarPolicy() != H) setHorizontalScrollBarPolicy(H);
    if (verticalScrollBarPolicy() != V) setVerticalScrollBarPolicy(V);
}

void TvekScrollWin::DoContentPaint(QPainter&) {}

void TvekScrollWin::paintEvent(QPaintEvent*) {
    // The paint events that arrive here are the viewport's, so the painter must open on the
    // viewport and not on the widget.
    QPainter Painter(viewport());
    try {
        DoContentPaint(Painter);
    } catch (const std::exception& E) {
        vekErrorMsg(QString::fromUtf8(E.what()));
    }
}

void TvekScrollWin::resizeEvent(QResizeEvent* Event) {
    QAbstractScrollArea::resizeEvent(Event);
    UpdateScrollBars();
}

void TvekScrollWin::wheelEvent(QWheelEvent* Event) {
    // The wheel's angle is used directly as a distance: a usual notch of 120 away from the user
    // lowers the position by 120. The bar clamps the result.
    SetVertPosition(VertPosition() - Event->angleDelta().y());
    Event->accept();
}

void TvekScrollWin::keyPressEvent(QKeyEvent* Event) {
    QScrollBar* V = verticalScrollBar();
    QScrollBar* H = horizontalScrollBar();
    // No case checks its bounds, since the bar clamps: Page Up from 50 with a page of 300 lands on
    // 0. Other keys return before accept, so the base class decides about them.
    switch (Event->key()) {
    case Qt::Key_PageUp: SetVertPosition(VertPosition() - V->pageStep()); break;
    case Qt::Key_PageDown: SetVertPosition(VertPosition() + V->pageStep()); break;
    case Qt::Key_Home: SetVertPosition(0); break;
    case Qt::Key_End: SetVertPosition(V->maximum()); break;
    case Qt::Key_Up: SetVertPosition(VertPosition() - V->singleStep()); break;
    case Qt::Key_Down: SetVertPosition(VertPosition() + V->singleStep()); break;
    case Qt::Key_Left: SetHorzPosition(HorzPosition() - H->singleStep()); break;
    case Qt::Key_Right: SetHorzPosition(HorzPosition() + H->singleStep()); break;
    default: QAbstractScrollArea::keyPressEvent(Event); return;
    }
    Event->accept();
}

void TvekScrollWin::scrollContentsBy(int DX, int DY) {
    try {
        // A distance of 0 means that this axis did not move. The bar already holds the new
        // position when the hook reads it.
        if (DX != 0) OnHScrollChange();
        if (DY != 0) OnVScrollChange();
    } catch (const std::exception& E) {
        vekErrorMsg(QString::fromUtf8(E.what()));
    }
    // Outside the try block, so the content is repainted even after a hook failed.
    viewport()->update();
}

// ---------------------------------------------------------------------------------------------------
// TvekSplitter

TvekSplitter::TvekSplitter(Qt::Orientation Orientation, QWidget* Parent) : QSplitter(Orientation, Parent) {
    connect(this, &QSplitter::splitterMoved, this, [this](int, int) {
        try {
            // OnMove is looked up at each move, so it can be set or replaced after construction.
            if (OnMove) OnMove(this);
        } catch (const std::exception& E) {
            vekErrorMsg(QString::fromUtf8(E.what()));
        }
    });
}

// ---------------------------------------------------------------------------------------------------
// TvekEditWithButton

TvekEditButton::TvekEditButton(QWidget* Parent) : QToolButton(Parent) {
    setFixedSize(22, 22);
    // Without a cursor of its own the button would show the text cursor of the edit around it.
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TvekEditButton::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    const QColor Grey = QColor::fromRgba(0xFF808080u);
    // At 22 x 22 this gives X = 5 and Y = 10, so the dots start at 5, 10 and 15.
    const int X = qRound(width() / 2.0) - 6, Y = qRound(height() / 2.0) - 1;
    for (int I = 0; I < 3; ++I) Painter.fillRect(QRect(X + I * 5, Y, 2, 2), Grey);
}

TvekEditWithButton::TvekEditWithButton(QWidget* Parent)
    : QLineEdit(Parent), FButton(new TvekEditButton(this)) {
    // Keeps the text from running under the button: 22 + 2 = 24 pixels stay free on the right.
    setTextMargins(0, 0, FButton->width() + 2, 0);
    // The button stands inside the edit: a layout must not squeeze the edit below it.
    setMinimumHeight(FButton->height());
    connect(FButton, &QToolButton::clicked, this, [this] {
        try {
            if (OnButtonClick) OnButtonClick(this);
        } catch (const std::exception& E) {
            vekErrorMsg(QString::fromUtf8(E.what()));
        }
    });
}

void TvekEditWithButton::resizeEvent(QResizeEvent* Event) {
    QLineEdit::resizeEvent(Event);
    // In an edit of 200 x 30 the button goes to (177, 4): one pixel from the right edge, centred
    // vertically.
    FButton->move(width() - FButton->width() - 1, (height() - FButton->height()) / 2);
}

TvekPlainTextEdit::TvekPlainTextEdit(QWidget* Parent) : QPlainTextEdit(Parent) {}

bool TvekPlainTextEdit::canInsertFromMimeData(const QMimeData* Source) const {
    return Source != nullptr && !Source->formats().isEmpty() && QPlainTextEdit::canInsertFromMimeData(Source);
}

void TvekPlainTextEdit::insertFromMimeData(const QMimeData* Source) {
    if (Source == nullptr || Source->formats().isEmpty()) return;
    QPlainTextEdit::insertFromMimeData(Source);
}

} // namespace vekora
