#pragma once
// The small borderless progress window of long operations: a message, a bar and an optional Cancel
// button. It does not block; the operation polls Terminated (or listens to OnTerminate) to stop.

#include <QtWidgets/QWidget>
#include <functional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace vekora {

class TvekProgress : public QWidget {
    Q_OBJECT
public:
    explicit TvekProgress(QWidget* Parent = nullptr);

    // Clears Terminated, shows or hides Cancel and the bar, sets the range 0..MaxValue, position 0 and the
    // message, and shows the window without waiting.
    void Execute(int MaxValue, const QString& Msg, bool ShowCancel, bool ShowProgress);
    // One step forward while Min <= Position < Max.
    void Tick();
    void Reset() { SetPosition(0); }

    int Position() const { return FPosition; }
    void SetPosition(int Value);
    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& Value);
    bool ShowProgress() const { return FProgress; }
    void SetShowProgress(bool Value);
    bool Terminated() const { return FTerminated; }
    // Setting true closes the window and fires OnTerminate.
    void SetTerminated(bool Value);

    // Fired when the window becomes terminated (Cancel pressed, or SetTerminated(true)): the report
    // sets its own Terminated here.
    std::function<void(TvekProgress* Sender)> OnTerminate;

    QFrame* Panel1 = nullptr;
    QLabel* LMessage = nullptr;
    QProgressBar* Bar = nullptr;
    QPushButton* CancelB = nullptr;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    bool FTerminated = false;
    int FPosition = 0;
    QString FMessage;
    bool FProgress = true;
};

} // namespace vekora
