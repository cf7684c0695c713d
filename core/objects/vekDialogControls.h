#pragma once
// Dialog windows of a report, shown before it builds. A dialog page owns the Qt form that shows it;
// its children are dialog controls, each wrapping one Qt widget that follows the control's position,
// size, font, caption, visibility and parent, and that forwards its clicks, keys, mouse and focus
// events to the report's script.
//
// Script routines run from inside Qt's event handling; their errors are reported there (through the
// report's error handling) and never leave the handler.

#include "core/objects/vekDialogComponent.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekForm.h"
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>
#include <functional>
#include <initializer_list>
#include <memory>

namespace vekora {

class TvekDialogPage;

VEK_ENUM(TFmxFormBorderStyle, bsNone, bsSingle, bsSizeable, bsToolWindow, bsSizeToolWin)
VEK_ENUM(TFormPosition, poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
         poDesktopCenter)
VEK_ENUM(TWindowState, wsNormal, wsMinimized, wsMaximized)

// The Qt window state of a window state.
Qt::WindowStates vekQtWindowState(TWindowState State);

// The Tag a dialog page carries while it makes its form for a report that runs away from the user
// interface: such a form reads nothing from the settings.
inline constexpr qint64 vekThreadSafeFormTag = 318;

// The script key code of a Qt key (letters and digits as their upper-case character, the named keys as
// the platform's virtual key numbers), and back; 0 for a key that has none.
int vekKeyCodeOfQtKey(int QtKey);
int vekQtKeyOfKeyCode(int KeyCode);

// The Qt form of a dialog page. It refuses to close on its own: the page installs its close query while
// it shows the form.
class TvekDialogForm : public TvekForm {
    Q_OBJECT
public:
    // ThreadSafe when the owner carries vekThreadSafeFormTag.
    explicit TvekDialogForm(TComponent* AOwner);
    bool ThreadSafe() const { return FThreadSafe; }

    // Called when the form moves or changes size while shown.
    std::function<void(TObject* Sender)> FOnModify;
    std::function<void()> FOnActivate, FOnDeactivate, FOnShow, FOnResize;

protected:
    void moveEvent(QMoveEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void Modified();
    bool FThreadSafe = false;
};

// Base of the dialog controls (buttons, edits, lists, ...); each concrete control makes its widget and
// hands it to InitControl.
class TvekDialogControl : public TvekReportComponent {
    VEK_CLASS(TvekDialogControl, TvekReportComponent)
public:
    explicit TvekDialogControl(TComponent* AOwner);
    ~TvekDialogControl() override;
    static void DeclareProperties(TPropertyBuilder& P);
    // The event properties, for the concrete controls that publish them: all, or those named.
    static void PublishEvents(TPropertyBuilder& P);
    static void PublishEvents(TPropertyBuilder& P, std::initializer_list<const char*> Names);

    // The class name without its first "Tvek" and its first "Control": Edit1, Button1, ...
    QString BaseName() const override;
    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;

    QWidget* Control() const { return FControl.data(); }
    // Takes the widget (owned), connects its events and places it in the current parent's widget.
    void InitControl(QWidget* AControl);

    void SetParent(TvekComponent* AParent) override;
    void SetLeft(double Value) override;
    void SetTop(double Value) override;
    void SetWidth(double Value) override;
    void SetHeight(double Value) override;
    void SetVisible(bool Value) override;
    void FontChanged(TObject* Sender) override;
    void SetParentFont(bool Value) override;

    bool Enabled() const;
    void SetEnabled(bool Value);
    // The widget's text where it shows one (buttons, labels, line edits, group boxes); empty otherwise.
    QString Caption() const;
    void SetCaption(const QString& Value);
    bool TabStop() const;
    void SetTabStop(bool Value);
    // Hints are not shown by dialog controls: always empty and off.
    QString Hint() const { return QString(); }
    void SetHint(const QString&) {}
    bool ShowHint() const { return false; }
    void SetShowHint(bool) {}
    void SetFocus();

    TvekNotifyEvent FOnClick, FOnDblClick, FOnEnter, FOnExit;
    TvekKeyEvent FOnKeyDown;
    TvekKeyPressEvent FOnKeyPress;
    TvekKeyEvent FOnKeyUp;
    TvekMouseEvent FOnMouseDown;
    TvekMouseMoveEvent FOnMouseMove;
    TvekMouseEvent FOnMouseUp;
    // Called with the page when the dialog page activates; not a script routine.
    TNotifyEvent FOnActivate;

    // The dispatchers; each reaches the script only when the control belongs to a report. The key
    // handlers return the key the script left (0: the key is swallowed).
    void DoOnClick();
    void DoOnDblClick();
    void DoOnEnter();
    void DoOnExit();
    int DoOnKeyDown(int Key, TShiftState Shift);
    int DoOnKeyUp(int Key, TShiftState Shift);
    void DoOnMouseDown(TMouseButton Button, TShiftState Shift, double X, double Y);
    void DoOnMouseUp(TMouseButton Button, TShiftState Shift, double X, double Y);
    void DoOnMouseMove(TShiftState Shift, double X, double Y);
    // Returns the character the script left (#0: the character is swallowed).
    QChar DoOnKeyPress(QChar Key);
    // Runs a routine that takes the control as its only parameter, as the click handlers do.
    void RunEvent(const QString& Routine);

private:
    class TEventFilter;
    void ApplyGeometry();
    void ApplyFont();
    int KeyEvent(const QString& Routine, int Key, TShiftState Shift);
    void MouseEvent(const QString& Routine, TMouseButton Button, TShiftState Shift, double X, double Y);
    QPointer<QWidget> FControl;
    std::unique_ptr<TEventFilter> FFilter;
};

class TvekDialogPage : public TvekPage {
    VEK_CLASS(TvekDialogPage, TvekPage)
public:
    explicit TvekDialogPage(TComponent* AOwner);
    ~TvekDialogPage() override;
    static void DeclareProperties(TPropertyBuilder& P);
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okPage || Kind == okDialogPage; }
    QString GetDescription() override;

    TvekDialogForm* Form() const { return FForm.get(); }

    void SetLeft(double Value) override;
    void SetTop(double Value) override;
    void SetWidth(double Value) override;
    void SetHeight(double Value) override;
    double ClientWidth() const;
    void SetClientWidth(double Value);
    double ClientHeight() const;
    void SetClientHeight(double Value);

    TFmxFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFmxFormBorderStyle Value) { FBorderStyle = Value; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor Value);
    TFormPosition Position() const { return FPosition; }
    void SetPosition(TFormPosition Value);
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value) { FWindowState = Value; }
    int ModalResult() const;
    void SetModalResult(int Value);

    // Readies the form: hidden, placed by Position and WindowState, its events connected to the page.
    void Initialize();
    // Shows the page modally and returns the modal result it closed with.
    int ShowModal();
    // Takes the client size the form has at the page's size.
    void UpdateClientRect();
    // Gives the form the frame its BorderStyle asks for; a host that shows the page itself sees it too.
    void ApplyBorderStyle();

    TvekNotifyEvent FOnActivate, FOnClick, FOnDeactivate, FOnHide;
    TvekKeyEvent FOnKeyDown;
    TvekKeyPressEvent FOnKeyPress;
    TvekKeyEvent FOnKeyUp;
    TvekNotifyEvent FOnResize, FOnShow;
    TvekCloseQueryEvent FOnCloseQuery;

private:
    void DoModify();
    void DoActivate();
    void DoCloseQuery(bool& CanClose);
    void FormEvent(const QString& Routine);
    void ApplyGeometry();

    TFmxFormBorderStyle FBorderStyle = bsSizeable;
    QString FCaption;
    TAlphaColor FColor = TAlphaColor(0xFFF5F5F5u);
    std::unique_ptr<TvekDialogForm> FForm;
    TFormPosition FPosition = poScreenCenter;
    TWindowState FWindowState = wsNormal;
    double FClientWidth = 0;
    double FClientHeight = 0;
    bool FApplying = false;
};

// Draws a non-visual component in the designer: a 28 x 28 square at its own Left and Top (it takes
// that size) with its palette icon inside and its name below.
void vekDrawDialogComponent(TvekDialogComponent* Component, TCanvas* Canvas);

// Shows a dialog page before a build and gives its modal result; mrOk without showing anything when the
// program has no widgets or the report runs away from the user interface.
TModalResult vekRunDialogPage(TvekComponent* DialogPage);

// Registers the dialog page for the template reader and lets the report engines show dialog pages
// through vekRunDialogPage.
void vekRegisterDialogClasses();

} // namespace vekora
