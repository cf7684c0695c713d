#pragma once
// Forms and controls for scripts: script-facing components that own Qt widgets, forms shown modally,
// data modules, the application object, and the constants scripts use with them.

#include "core/bindings/tl_igraphicsrtti.h"
#include "core/objects/vekDialogControls.h"
#include "core/platform/Cursors.h"
#include "rtl/StringList.h"
#include "script/bindings/tl_ievents.h"
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace vekora {

class TvekForm;

// Where a control sits in its parent: docked to an edge (taking the room the controls before it left)
// or filling what is left.
VEK_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)
VEK_ENUM(TFormStyle, fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop)
VEK_ENUM(TBorderIcon, biSystemMenu, biMinimize, biMaximize, biHelp)
VEK_SET(TBorderIcons, TBorderIcon)

// Places the aligned child controls of Parent in its widget, in child order.
void tlRealignChildren(TFmxObject* Parent);

// The widget the children of a display object are placed in (nil for objects that show nothing).
QWidget* tlContainerOf(TFmxObject* Obj);
// Puts the widgets of Parent's child controls into Parent's widget, all the way down; controls get their
// parent through the display-object tree, which tells nobody, so forms place them before they show.
void tlPlaceChildWidgets(TFmxObject* Parent);

// A control: one widget, placed inside its parent's widget.
class TtlControl : public TFmxObject {
    TL_NAMED_CLASS(TtlControl, TFmxObject, "TControl")
public:
    explicit TtlControl(TComponent* AOwner = nullptr);
    ~TtlControl() override;
    static void DeclareProperties(TPropertyBuilder& P);
    QWidget* Widget() const { return FWidget; }
    double Left() const { return FWidget ? FWidget->x() : 0; }
    double Top() const { return FWidget ? FWidget->y() : 0; }
    double Width() const { return FWidget ? FWidget->width() : 0; }
    double Height() const { return FWidget ? FWidget->height() : 0; }
    void SetLeft(double V) { SetBounds(V, Top(), Width(), Height()); }
    void SetTop(double V) { SetBounds(Left(), V, Width(), Height()); }
    void SetWidth(double V) { SetBounds(Left(), Top(), V, Height()); }
    void SetHeight(double V) { SetBounds(Left(), Top(), Width(), V); }
    void SetBounds(double X, double Y, double W, double H);
    bool Enabled() const { return FWidget && FWidget->isEnabled(); }
    void SetEnabled(bool V) {
        if (FWidget) FWidget->setEnabled(V);
    }
    bool Visible() const { return FVisible; }
    void SetVisible(bool V);
    QString Hint() const { return FWidget ? FWidget->toolTip() : QString(); }
    void SetHint(const QString& V) {
        if (FWidget) FWidget->setToolTip(V);
    }
    virtual QString Text() const { return FText; }
    virtual void SetText(const QString& V) { FText = V; }
    vekora::TAlign Align() const { return FAlign; }
    void SetAlign(vekora::TAlign V);
    // Below 1 the widget is drawn see-through.
    float Opacity() const;
    void SetOpacity(float V);
    int Cursor() const { return FCursor; }
    void SetCursor(int V);
    // The widget's font; changes to it reach the widget.
    TtlScriptFont* Font();
    void SetFont(TtlScriptFont* V);
    // After the script's OnClick: buttons pass their modal result on to their form.
    virtual void AfterClick() {}
    QString StyleLookup;
    bool FAutoCapture = false;
    bool FDisableFocusEffect = false;
    int FTabOrder = -1;
    // The canvas of the paint handler running now, which Canvas gives; 0 outside one (a widget can be
    // drawn on only while it paints).
    TObjectHandle FPaintCanvas = 0;
    TNotifyEvent FOnClick, FOnChange;
    TNotifyEvent FOnDblClick, FOnEnter, FOnExit, FOnMouseEnter, FOnMouseLeave, FOnResize, FOnApplyStyleLookup;
    TNotifyEvent FOnDragLeave, FOnDragEnd;
    TKeyEvent FOnKeyDown, FOnKeyUp;
    TMouseEvent FOnMouseDown, FOnMouseUp;
    TMouseMoveEvent FOnMouseMove;
    TMouseWheelEvent FOnMouseWheel;
    TOnPaintEvent FOnPainting, FOnPaint;
    TCanFocusEvent FOnCanFocus;
    TDragDropEvent FOnDragEnter, FOnDragDrop;
    TDragOverEvent FOnDragOver;
    // Runs a script event from a widget signal; an error goes to the error box, never into Qt.
    void Fire(const TNotifyEvent& Event);
    // Runs any handler call the same way; false when it raised.
    bool Guard(const std::function<void()>& Call);

protected:
    void SetWidget(QWidget* W);
    QPointer<QWidget> FWidget;
    QString FText;
    bool FVisible = true;
    vekora::TAlign FAlign = vekora::alNone;
    TCursor FCursor = crDefault;
    TObjectHandle FFont = 0;
};

// Every script control class: its C++ class, its script name and its script ancestor.
struct TtlControlClassInfo {
    TClass Class;
    const char* Ancestor;
};
const std::vector<TtlControlClassInfo>& tlControlClasses();

// A form: a modal dialog window.
class TtlCommonCustomForm : public TFmxObject {
    TL_NAMED_CLASS(TtlCommonCustomForm, TFmxObject, "TCommonCustomForm")
public:
    explicit TtlCommonCustomForm(TComponent* AOwner = nullptr);
    ~TtlCommonCustomForm() override;
    static void DeclareProperties(TPropertyBuilder& P);
    TvekForm* Form() const;
    QString Caption() const;
    void SetCaption(const QString& V);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int V);
    void SetTop(int V);
    void SetWidth(int V);
    void SetHeight(int V);
    int BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(int V);
    int ModalResult() const;
    void SetModalResult(int V);
    int ShowModal();
    // Show and Hide fire OnShow and OnHide, as ShowModal does.
    void Show();
    void Hide();
    // The script's OnCloseQuery decides (true without one, and at once after the form closed).
    bool CloseQuery();
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int V);
    void SetClientHeight(int V);
    TFormPosition Position() const { return FPosition; }
    void SetPosition(TFormPosition V);
    TWindowState WindowState() const;
    void SetWindowState(TWindowState V);
    vekora::TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(vekora::TFormStyle V);
    vekora::TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(vekora::TBorderIcons V);
    TNotifyEvent FOnShow, FOnHide, FOnCreate, FOnDestroy, FOnActivate, FOnDeactivate, FOnPaint, FOnResize;
    // The canvas OnPaint draws with, which Canvas gives while the handler runs; 0 otherwise.
    TObjectHandle FPaintCanvas = 0;
    TCloseEvent FOnClose;
    TCloseQueryEvent FOnCloseQuery;

private:
    void ApplyWindowFlags();
    void PlaceForShowing();
    QPointer<TvekForm> FForm;
    int FBorderStyle = 2;
    TFormPosition FPosition = poDefaultPosOnly;
    vekora::TFormStyle FFormStyle = vekora::fsNormal;
    vekora::TBorderIcons FBorderIcons{vekora::biSystemMenu, vekora::biMinimize, vekora::biMaximize};
};

class TtlCustomForm : public TtlCommonCustomForm {
    TL_NAMED_CLASS(TtlCustomForm, TtlCommonCustomForm, "TCustomForm")
public:
    using TtlCommonCustomForm::TtlCommonCustomForm;
};

class TtlForm : public TtlCustomForm {
    TL_NAMED_CLASS(TtlForm, TtlCustomForm, "TForm")
public:
    using TtlCustomForm::TtlCustomForm;
};

class TtlDataModule : public TComponent {
    TL_NAMED_CLASS(TtlDataModule, TComponent, "TDataModule")
public:
    using TComponent::TComponent;
};

class TtlApplication : public TComponent {
    TL_NAMED_CLASS(TtlApplication, TComponent, "TApplication")
public:
    using TComponent::TComponent;
};

class TtlFormsFunctions : public TtlRTTIModule {
public:
    explicit TtlFormsFunctions(TtlScript* AScript);
    ~TtlFormsFunctions() override;

private:
    Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                       TtlMethodHelper* Caller);
    Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
    void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
    Variant Owned(TObject* Obj);
    std::vector<TObjectHandle> FOwned;
    TtlApplication* FApplication;
};

// Marker component whose presence links the forms module.
class TtlFormsRTTI : public TComponent {
    VEK_CLASS(TtlFormsRTTI, TComponent)
public:
    using TComponent::TComponent;
};

// Adds the binding modules to every script made after the call: base classes, graphics, forms and
// controls, report classes, dialogs, ini files. Called once by the report core when it sets up scripts.
void vekRegisterScriptBindings();

} // namespace vekora
