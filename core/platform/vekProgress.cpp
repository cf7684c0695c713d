/*
 * Shows a small frameless window with a message, a progress bar and a Cancel button while the
 * caller works. Execute resets and shows it, then the caller moves it on with Tick or SetPosition.
 * The button and Escape both end in SetTerminated, which closes the window and calls OnTerminate.
 * The window runs no event loop, so clicks arrive only when events are processed elsewhere.
 */
#include "core/platform/vekProgress.h"

#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

namespace vekora {

TvekProgress::TvekProgress(QWidget* Parent) : QWidget(Parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setFixedSize(271, 147);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setGeometry(0, 0, 271, 147);
    LMessage = new QLabel(Panel1);
    LMessage->setObjectName(QStringLiteral("LMessage"));
    LMessage->setGeometry(16, 11, 237, 20);
    LMessage->setAlignment(Qt::AlignCenter);
    Bar = new QProgressBar(Panel1);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setGeometry(16, 37, 237, 17);
    Bar->setRange(0, 100);
    Bar->setValue(0);
    Bar->setOrientation(Qt::Horizontal);
    Bar->setTextVisible(false);
    CancelB = new QPushButton(vekGet(2), Panel1);
    CancelB->setObjectName(QStringLiteral("CancelB"));
    CancelB->setGeometry(100, 64, 75, 25);
    connect(CancelB, &QPushButton::clicked, this, [this] {
        // Exceptions from OnTerminate never leave the click handler.
        try {
            SetTerminated(true);
        } catch (const std::exception& E) {
            vekErrorMsg(QString::fromUtf8(E.what()));
        }
    });
    // move wants the top left corner: a free area of 1920 x 1080 at the origin has its centre at
    // (959, 539), which puts the corner at (824, 466).
    if (QScreen* Screen = QGuiApplication::primaryScreen())
        move(Screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TvekProgress::Execute(int MaxValue, const QString& Msg, bool ShowCancel, bool ShowProgress) {
    FTerminated = false;
    CancelB->setVisible(ShowCancel);
    SetShowProgress(ShowProgress);
    // The range has to be set before SetPosition, which clamps to it. A negative maximum becomes
    // 0, and Tick then does nothing.
    Bar->setRange(0, std::max(0, MaxValue));
    SetPosition(0);
    SetMessage(Msg);
    show();
}

void TvekProgress::Tick() {
    if (FPosition >= Bar->minimum() && FPosition < Bar->maximum()) SetPosition(FPosition + 1);
}

// FPosition keeps the raw value and only the bar is clamped: 15 of 10 shows a full bar.
void TvekProgress::SetPosition(int Value) {
    FPosition = Value;
    Bar->setValue(std::clamp(Value, Bar->minimum(), Bar->maximum()));
    raise();
}

void TvekProgress::SetMessage(const QString& Value) {
    FMessage = Value;
    LMessage->setText(Value);
    // Paints at once, so the text appears even while the caller keeps the event loop waiting.
    LMessage->repaint();
}

void TvekProgress::SetShowProgress(bool Value) {
    FProgress = Value;
    Bar->setVisible(Value);
    LMessage->move(LMessage->x(), Value ? 15 : 35);
}

void TvekProgress::SetTerminated(bool Value) {
    // The old state lets OnTerminate run once per Execute, even if the handler sets Terminated
    // again.
    const bool WasTerminated = FTerminated;
    FTerminated = Value;
    if (!Value) return;
    close();
    if (!WasTerminated && OnTerminate) OnTerminate(this);
}

void TvekProgress::keyPressEvent(QKeyEvent* Event) {
    // Escape is the form's cancel key while Cancel is shown.
    if (Event->key() == Qt::Key_Escape && CancelB->isVisible()) {
        // Going through the button keeps the click handler's exception handling in force.
        CancelB->click();
        return;
    }
    QWidget::keyPressEvent(Event);
}

} // namespace vekora
