// Forms and controls for scripts: the widget-backed components, their registration and callbacks.

#include "core/bindings/tl_iformsrtti.h"
#include "core/bindings/tl_iwidgetevents.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekReportPrompts.h"
#include "core/platform/vekUtils.h"
#include "rtl/Bitmap.h"
#include "rtl/SysUtils.h"
#include "script/bindings/tl_iclassesrtti.h"
#include "script/bindings/tl_idialogsrtti.h"
#include "script/bindings/tl_iinirtti.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QKeySequence>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDial>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>

namespace vekora {

namespace {
namespace tl_iformsrtti_cpp {

// The bridge of notify events: the script procedure gets the sender.
class TtlFormsNotifyBridge : public TtlCustomEvent {
public:
    // The number of arguments DoEvent hands to the script procedure; both must change together.
    static constexpr int EventParamCount = 1;
    static QString EventClassName() { return QStringLiteral("TtlNotifyEvent"); }
    using TtlCustomEvent::TtlCustomEvent;
    // The native side stores a plain TNotifyEvent, so assigning a script procedure to an event
    // means wrapping DoEvent in one. GetEmptyMethod is its counterpart and clears the event.
    std::any GetMethod() override { return TNotifyEvent(MakeHandler(&TtlFormsNotifyBridge::DoEvent)); }
    std::any GetEmptyMethod() override { return TNotifyEvent(); }
    void DoEvent(TObject* Sender) {
        std::vector<Variant> Args{tlObjectToVariant(Sender)};
        CallHandler(Args);
    }
};

// Reads a script argument as an object of class T. Nil and an object of another class raise with a
// message for the script, which is what makes the static_cast at the end correct and lets callers
// use the result without a test.
template <class T> T* FormsArgObject(const TtlMethodHelper* Caller, int Index) {
    TObject* Obj = tlObjectOf(Caller->GetVParam(Index));
    if (Obj == nullptr)
        throw EConvertError(QStringLiteral("A %1 is needed, not nil").arg(T::StaticClass()->ClassName()));
    if (!Obj->InheritsFrom(T::StaticClass()))
        throw EConvertError(
            QStringLiteral("%1 is not a %2").arg(Obj->ClassName(), T::StaticClass()->ClassName()));
    return static_cast<T*>(Obj);
}

double FormsArgFloat(const TtlMethodHelper* Caller, int Index) {
    return Caller->GetVParam(Index).ToDouble();
}

// The lines of a combo box as a string list.
class TtlComboStrings : public TStrings {
    TL_NAMED_CLASS(TtlComboStrings, TStrings, "TStrings")
public:
    // The list holds no text of its own: reads and writes go to the box, so a change made through
    // the widget is seen at once.
    explicit TtlComboStrings(QComboBox* Box = nullptr) : FBox(Box) {}
    QString Get(int Index) const override {
        Check(Index, 0);
        return FBox->itemText(Index);
    }
    // A list whose box is gone counts as empty, while access by index raises, as Check tests the
    // pointer first.
    int GetCount() const override { return FBox ? FBox->count() : 0; }
    void Put(int Index, const QString& S) override {
        Check(Index, 0);
        FBox->setItemText(Index, S);
    }
    void Insert(int Index, const QString& S) override {
        // The extra place allows an index equal to the count: with 3 rows, inserting at 3 appends
        // and inserting at 4 raises.
        Check(Index, 1);
        FBox->insertItem(Index, S);
    }
    void Delete(int Index) override {
        Check(Index, 0);
        FBox->removeItem(Index);
    }
    void Clear() override {
        if (FBox) FBox->clear();
    }

private:
    void Check(int Index, int Extra) const {
        if (FBox == nullptr || Index < 0 || Index >= FBox->count() + Extra)
            throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    }
    // Turns null when Qt deletes the box, so a list that a script still holds does not reach into
    // freed memory.
    QPointer<QComboBox> FBox;
};

} // namespace tl_iformsrtti_cpp
} // namespace

namespace {

// The lines of a memo as a string list: a change goes straight into the editor's text.
class TtlMemoStrings : public TStrings {
    TL_NAMED_CLASS(TtlMemoStrings, TStrings, "TStrings")
public:
    explicit TtlMemoStrings(QPlainTextEdit* Editor = nullptr) : FEditor(Editor) {}
    QString Get(int Index) const override {
        // The text is split anew on each access, so a loop over a long memo is quadratic; take the
        // lines once where that matters.
        const QStringList L = Lines();
        Check(Index, L.size(), 0);
        return L[Index];
    }
    int GetCount() const override { return int(Lines().size()); }
    void Put(int Index, const QString& S) override {
        // Changes follow one pattern: read the lines, check the index against that same copy, edit
        // it and write the whole text back.
        QStringList L = Lines();
        Check(Index, L.size(), 0);
        L[Index] = S;
        SetLines(L);
    }
    void Insert(int Index, const QString& S) override {
        QStringList L = Lines();
        Check(Index, L.size(), 1);
        L.insert(Index, S);
        SetLines(L);
    }
    void Delete(int Index) override {
        QStringList L = Lines();
        Check(Index, L.size(), 0);
        L.removeAt(Index);
        SetLines(L);
    }
    void Clear() override {
        if (FEditor) FEditor->clear();
    }

private:
    // An empty memo has no lines; a final line break ends the last line rather than starting one.
    QStringList Lines() const {
        // The cases in order: no text gives no lines, "a" followed by a break gives one line, "a",
        // a break and "b" give two. A text that is a single break gives one empty line, not none.
        if (!FEditor) return {};
        QString Text = FEditor->toPlainText();
        if (Text.isEmpty()) return {};
        if (Text.endsWith(u'\n')) Text.chop(1);
        return Text.split(u'\n');
    }
    void SetLines(const QStringList& L) {
        // setPlainText replaces the document, which resets the undo history and the cursor.
        // Changing one line through the list therefore costs the user's position in the editor.
        if (FEditor) FEditor->setPlainText(L.join(u'\n'));
    }
    // The count comes from the caller's own copy of the lines, so the text is not split a second
    // time for the check.
    static void Check(int Index, qsizetype Count, int Extra) {
        if (Index < 0 || Index >= Count + Extra)
            throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    }
    QPointer<QPlainTextEdit> FEditor;
};

} // namespace

using namespace tl_iformsrtti_cpp;

// --- display objects -----------------------------------------------------------------------------------

QWidget* tlContainerOf(TFmxObject* Obj) {
    // Both branches hand out the widget that children are placed in. A control may return null
    // when its widget is gone, while a form raises from Form() in that case. Objects that are
    // neither, such as non-visual ones, have no container.
    if (auto* C = dynamic_cast<TtlControl*>(Obj)) return C->Widget();
    if (auto* F = dynamic_cast<TtlCommonCustomForm*>(Obj)) return F->Form();
    return nullptr;
}

void tlRealignChildren(TFmxObject* Parent) {
    QWidget* Container = tlContainerOf(Parent);
    if (Container == nullptr) return;
    // The room left for the children still to come. The right and bottom edges are left plus width
    // and top plus height, not QRect::right() and bottom(), which lie one pixel short of that.
    const QRect Room = Container->contentsRect();
    int L = Room.left(), T = Room.top(), R = Room.left() + Room.width(), B = Room.top() + Room.height();
    // The order of the children decides the layout, as each takes its strip from what the earlier
    // ones left. In a room of 100 x 100, a top child of height 20 and then a left child of width
    // 30 leave a client child the place 30, 20 with size 70 x 80.
    for (int I = 0; I < Parent->ChildrenCount(); ++I) {
        auto* C = dynamic_cast<TtlControl*>(Parent->Children(I));
        // A hidden child takes no room, so its neighbours move up when it is hidden and a layout
        // is made. Unaligned children keep their own bounds.
        if (C == nullptr || C->Widget() == nullptr || !C->Visible() || C->Align() == alNone) continue;
        QWidget* W = C->Widget();
        // A child never gets more than the room left: a panel of height 50 is laid out with 30
        // when 30 is left, and with 0 when the room is used up.
        const int Width = std::min(W->width(), std::max(0, R - L));
        const int Height = std::min(W->height(), std::max(0, B - T));
        switch (C->Align()) {
        case alTop:
            W->setGeometry(L, T, std::max(0, R - L), Height);
            T += Height;
            break;
        case alBottom:
            W->setGeometry(L, B - Height, std::max(0, R - L), Height);
            B -= Height;
            break;
        case alLeft:
            W->setGeometry(L, T, Width, std::max(0, B - T));
            L += Width;
            break;
        case alRight:
            W->setGeometry(R - Width, T, Width, std::max(0, B - T));
            R -= Width;
            break;
        // A client child does not shrink the room, so a child that comes after it is laid out over
        // it. It belongs last in the order.
        case alClient: W->setGeometry(L, T, std::max(0, R - L), std::max(0, B - T)); break;
        case alNone: break;
        }
    }
}

void tlPlaceChildWidgets(TFmxObject* Parent) {
    // Brings the widget tree in line with the object tree below Parent. It may run again at will:
    // a widget that already has the right parent is not moved, though its visibility is set again.
    QWidget* Container = tlContainerOf(Parent);
    for (int I = 0; I < Parent->ChildrenCount(); ++I) {
        TFmxObject* Child = Parent->Children(I);
        if (auto* C = dynamic_cast<TtlControl*>(Child); C != nullptr && C->Widget() != nullptr && Container) {
            QWidget* W = C->Widget();
            if (W->parentWidget() != Container) {
                // setParent moves a widget to the origin of its new parent and hides it. The
                // geometry is therefore kept aside here and the visibility is set just below.
                const QRect Geometry = W->geometry();
                W->setParent(Container);
                W->setGeometry(Geometry);
            }
            // Where the Visible flag takes effect for a control that was set up before it had a
            // parent; SetVisible merely stores it then.
            W->setVisible(C->Visible());
        }
        // Goes down through objects without a widget as well, since those may have children of
        // their own.
        tlPlaceChildWidgets(Child);
    }
    vekora::tlRealignChildren(Parent);
}

TtlControl::TtlControl(TComponent* AOwner) : TFmxObject(AOwner) {
    // A plain widget first, so that the control can be sized and placed at once. Derived
    // constructors replace it with the widget of their kind.
    SetWidget(new QWidget());
}

TtlControl::~TtlControl() {
    // The font goes first: its OnChange refers to this control. It is freed by its handle, since a
    // script may have freed it already.
    tlFreeIfLive(FFont);
    // Deleting through the guarded pointer is harmless when the parent widget has taken this one
    // with it, as the pointer is null then.
    delete FWidget.data();
}

// FOnChange is a member of this class too but is not published here, because not every control has
// such an event; the descendants that do declare it themselves.
void TtlControl::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Left", &TtlControl::Left, &TtlControl::SetLeft);
    P.Prop("Top", &TtlControl::Top, &TtlControl::SetTop);
    P.Prop("Width", &TtlControl::Width, &TtlControl::SetWidth);
    P.Prop("Height", &TtlControl::Height, &TtlControl::SetHeight);
    P.Prop("Enabled", &TtlControl::Enabled, &TtlControl::SetEnabled);
    P.Prop("Visible", &TtlControl::Visible, &TtlControl::SetVisible);
    P.Prop("Hint", &TtlControl::Hint, &TtlControl::SetHint);
    P.Prop("Align", &TtlControl::Align, &TtlControl::SetAlign).Default(vekora::alNone);
    P.Prop("Opacity", &TtlControl::Opacity, &TtlControl::SetOpacity);
    P.Prop("Cursor", &TtlControl::Cursor, &TtlControl::SetCursor).Type("TCursor").Default(0);
    P.Prop("Font", &TtlControl::Font, &TtlControl::SetFont);
    using C = TtlControl;
    P.Event("OnClick", &C::FOnClick, &C::FOnClick);
    P.Event("OnDblClick", &C::FOnDblClick, &C::FOnDblClick);
    P.Event("OnEnter", &C::FOnEnter, &C::FOnEnter);
    P.Event("OnExit", &C::FOnExit, &C::FOnExit);
    P.Event("OnMouseEnter", &C::FOnMouseEnter, &C::FOnMouseEnter);
    P.Event("OnMouseLeave", &C::FOnMouseLeave, &C::FOnMouseLeave);
    P.Event("OnResize", &C::FOnResize, &C::FOnResize);
    P.Event("OnApplyStyleLookup", &C::FOnApplyStyleLookup, &C::FOnApplyStyleLookup);
    P.Event("OnKeyDown", &C::FOnKeyDown, &C::FOnKeyDown);
    P.Event("OnKeyUp", &C::FOnKeyUp, &C::FOnKeyUp);
    P.Event("OnMouseDown", &C::FOnMouseDown, &C::FOnMouseDown);
    P.Event("OnMouseMove", &C::FOnMouseMove, &C::FOnMouseMove);
    P.Event("OnMouseUp", &C::FOnMouseUp, &C::FOnMouseUp);
    P.Event("OnMouseWheel", &C::FOnMouseWheel, &C::FOnMouseWheel);
    P.Event("OnPainting", &C::FOnPainting, &C::FOnPainting);
    P.Event("OnPaint", &C::FOnPaint, &C::FOnPaint);
    P.Event("OnCanFocus", &C::FOnCanFocus, &C::FOnCanFocus);
    P.Event("OnDragEnter", &C::FOnDragEnter, &C::FOnDragEnter);
    P.Event("OnDragOver", &C::FOnDragOver, &C::FOnDragOver);
    P.Event("OnDragDrop", &C::FOnDragDrop, &C::FOnDragDrop);
    P.Event("OnDragLeave", &C::FOnDragLeave, &C::FOnDragLeave);
    P.Event("OnDragEnd", &C::FOnDragEnd, &C::FOnDragEnd);
}

void TtlControl::SetWidget(QWidget* W) {
    // The new widget takes the place of the old one. The first call finds none and starts at 80 x
    // 22.
    const QRect Geometry = FWidget ? FWidget->geometry() : QRect(0, 0, 80, 22);
    // Connections made on the old widget end with it. A class that exchanges the widget of its
    // ancestor gets the connections made in this method again, but none that the ancestor's
    // constructor added.
    delete FWidget.data();
    FWidget = W;
    W->setGeometry(Geometry);
    // Moves reach OnMouseMove without a pressed button too; the filter lives as long as the widget.
    W->setMouseTracking(true);
    W->installEventFilter(new TtlControlEventFilter(this, W));
    if (auto* B = qobject_cast<QAbstractButton*>(W)) {
        // The button itself is the context of the connection, so the lambda goes away with the
        // button and not with the control. AfterClick comes after OnClick, which lets the handler
        // change what happens next, for example the button's modal result.
        QObject::connect(B, &QAbstractButton::clicked, B, [this] {
            Fire(FOnClick);
            Guard([this] { AfterClick(); });
        });
        // Check boxes and radio buttons can be checked, plain push buttons cannot, so OnChange is
        // wired for the former. toggled comes for a change made by code as well as for a click.
        if (B->isCheckable()) QObject::connect(B, &QAbstractButton::toggled, B, [this] { Fire(FOnChange); });
    }
}

void TtlControl::Fire(const TNotifyEvent& Event) {
    // An unset event costs nothing. A set one is called through Guard, because the call comes out
    // of a Qt signal and not out of a running script.
    if (Event) Guard([&] { Event(this); });
}

bool TtlControl::Guard(const std::function<void()>& Call) {
    return vekora::vekGuard(Call);
}

void TtlControl::SetBounds(double X, double Y, double W, double H) {
    // Infinite and undefined numbers are refused before qRound, whose result for them has no
    // meaning. Negative sizes are refused as well; a negative position is allowed.
    if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(W) || !std::isfinite(H) || W < 0 || H < 0)
        throw EConvertError(QStringLiteral("Invalid bounds %1, %2, %3, %4").arg(X).arg(Y).arg(W).arg(H));
    if (FWidget) FWidget->setGeometry(qRound(X), qRound(Y), qRound(W), qRound(H));
    // An aligned control does not own its whole rectangle. With alTop the height set here
    // survives, while the position and width come back from the parent's layout.
    if (FAlign != vekora::alNone)
        if (auto* P = Parent()) vekora::tlRealignChildren(P);
}

void TtlControl::SetAlign(vekora::TAlign V) {
    // Setting alNone leaves the control where the last layout put it, and its earlier bounds are
    // not restored. The siblings are laid out again and close the gap.
    FAlign = V;
    if (auto* P = Parent()) vekora::tlRealignChildren(P);
}

float TtlControl::Opacity() const {
    // The value is kept in the widget's graphics effect and nowhere else. No effect means fully
    // opaque.
    auto* E = FWidget ? qobject_cast<QGraphicsOpacityEffect*>(FWidget->graphicsEffect()) : nullptr;
    return E != nullptr ? float(E->opacity()) : 1.0f;
}

void TtlControl::SetOpacity(float V) {
    if (!std::isfinite(V)) throw EConvertError(QStringLiteral("Invalid opacity %1").arg(V));
    if (!FWidget) return;
    // Finite values outside the range are brought into it: 1.5 becomes 1 and -0.2 becomes 0.
    V = std::clamp(V, 0.0f, 1.0f);
    // Full opacity removes the effect instead of setting it to 1, since a widget with an effect is
    // painted through an extra image.
    if (V >= 1) {
        FWidget->setGraphicsEffect(nullptr);
        return;
    }
    auto* E = qobject_cast<QGraphicsOpacityEffect*>(FWidget->graphicsEffect());
    if (E == nullptr) {
        // The widget owns the effect from setGraphicsEffect on and deletes it with itself or when
        // it is replaced. Later calls find it again and change its value.
        E = new QGraphicsOpacityEffect(FWidget);
        FWidget->setGraphicsEffect(E);
    }
    E->setOpacity(V);
}

void TtlControl::SetCursor(int V) {
    FCursor = TCursor(V);
    if (!FWidget) return;
    // The default is unset rather than set to an arrow, so that the widget shows its parent's
    // cursor again.
    if (FCursor == crDefault)
        FWidget->unsetCursor();
    else
        FWidget->setCursor(vekCursorShape(FCursor));
}

TtlScriptFont* TtlControl::Font() {
    // The font object is made at the first request and found again by its handle. If a script has
    // freed it, the handle is no longer live and a new one is made.
    if (TObjectHandles::Instance().IsLive(FFont)) return static_cast<TtlScriptFont*>(HandleToObject(FFont));
    auto* F = new TtlScriptFont();
    // The object starts from what the widget shows now, so that a script which changes the size
    // alone keeps the family and the style.
    const QFont Q = FWidget ? FWidget->font() : QFont();
    TFont* T = F->Font();
    T->Family = Q.family();
    // The size is in pixels. Qt gives -1 as the pixel size of a font set in points, and the points
    // are converted at 96 to the inch: 9 points are 9 * 96 / 72 = 12 pixels.
    T->Size = float(Q.pixelSize() > 0 ? Q.pixelSize() : Q.pointSizeF() * 96 / 72);
    TFontStyles Style;
    if (Q.bold()) Style.Include(fsBold);
    if (Q.italic()) Style.Include(fsItalic);
    if (Q.underline()) Style.Include(fsUnderline);
    if (Q.strikeOut()) Style.Include(fsStrikeout);
    T->Style = Style;
    // Attached after the fields are filled, so the filling does not write back to the widget. From
    // here on a change of the object is carried over to the widget, if that still exists.
    F->OnChange = [this, F] {
        if (!FWidget) return;
        const TFont* S = F->Font();
        QFont Q = FWidget->font();
        Q.setFamily(S->Family);
        // Qt refuses a pixel size of 0 or less, hence at least 1.
        Q.setPixelSize(std::max(1, qRound(S->Size)));
        Q.setBold(S->Style.Contains(fsBold));
        Q.setItalic(S->Style.Contains(fsItalic));
        Q.setUnderline(S->Style.Contains(fsUnderline));
        Q.setStrikeOut(S->Style.Contains(fsStrikeout));
        FWidget->setFont(Q);
    };
    FFont = ObjectToHandle(F);
    return F;
}

void TtlControl::SetFont(TtlScriptFont* V) {
    // The values are copied into the control's own font, and the object passed in stays the
    // caller's. Assigning nil or the control's own font changes nothing.
    if (V != nullptr && V != Font()) Font()->Assign(V);
}

void TtlControl::SetVisible(bool V) {
    FVisible = V;
    // A widget without a parent would open as a window of its own when shown. The flag alone is
    // kept until tlPlaceChildWidgets gives it a parent.
    if (FWidget && FWidget->parentWidget()) FWidget->setVisible(V);
}

namespace {
namespace tl_iformsrtti_cpp {

// Script control classes whose widget is made by the expression given.
#define TL_CONTROL(Self, Parent, ScriptName, WidgetNew)                                                      \
    class Self : public Parent {                                                                             \
        TL_NAMED_CLASS(Self, Parent, ScriptName)                                                             \
    public:                                                                                                  \
        explicit Self(TComponent* AOwner = nullptr) : Parent(AOwner) { SetWidget(WidgetNew); }               \
    };

class TtlStyledControl : public TtlControl {
    TL_NAMED_CLASS(TtlStyledControl, TtlControl, "TStyledControl")
public:
    using TtlControl::TtlControl;
};

// Controls with a text: the widget's own text where it has one.
class TtlTextControl : public TtlStyledControl {
    TL_NAMED_CLASS(TtlTextControl, TtlStyledControl, "TTextControl")
public:
    using TtlStyledControl::TtlStyledControl;
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Text", &TtlTextControl::Text, &TtlTextControl::SetText);
    }
    QString Text() const override {
        // Labels, buttons and group boxes hold the text themselves, so what is read is what is
        // shown. FText serves descendants whose widget has no text, such as a list item outside a
        // list.
        if (auto* L = qobject_cast<QLabel*>(FWidget)) return L->text();
        if (auto* B = qobject_cast<QAbstractButton*>(FWidget)) return B->text();
        if (auto* G = qobject_cast<QGroupBox*>(FWidget)) return G->title();
        return FText;
    }
    void SetText(const QString& V) override {
        // Kept in both places: the copy remains when the widget shows the text itself.
        FText = V;
        if (auto* L = qobject_cast<QLabel*>(FWidget))
            L->setText(V);
        else if (auto* B = qobject_cast<QAbstractButton*>(FWidget))
            B->setText(V);
        else if (auto* G = qobject_cast<QGroupBox*>(FWidget))
            G->setTitle(V);
    }
};

// Check and radio buttons.
class TtlCheckControl : public TtlTextControl {
    // This class is not in tlControlClasses, so scripts see TCheckBox and TRadioButton directly
    // under TTextControl. Their OnChange is therefore registered for them by name in
    // TtlFormsFunctions.
    TL_NAMED_CLASS(TtlCheckControl, TtlTextControl, "TtlCheckControl")
public:
    using TtlTextControl::TtlTextControl;
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("IsChecked", &TtlCheckControl::IsChecked, &TtlCheckControl::SetIsChecked);
        P.Event("OnChange", &TtlCheckControl::FOnChange, &TtlCheckControl::FOnChange);
    }
    bool IsChecked() const {
        auto* B = qobject_cast<QAbstractButton*>(FWidget);
        return B && B->isChecked();
    }
    void SetIsChecked(bool V) {
        // Qt reports a real change through toggled, so a script that sets the state gets OnChange
        // too, and setting the value it already has fires nothing.
        if (auto* B = qobject_cast<QAbstractButton*>(FWidget)) B->setChecked(V);
    }
};

// Sliders, scroll bars, dials and progress bars: a value between Min and Max.
class TtlRangeControl : public TtlStyledControl {
    // Not in tlControlClasses either; the script classes made from it name their ancestors there.
    TL_NAMED_CLASS(TtlRangeControl, TtlStyledControl, "TtlRangeControl")
public:
    using TtlStyledControl::TtlStyledControl;
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Min", &TtlRangeControl::Min, &TtlRangeControl::SetMin);
        P.Prop("Max", &TtlRangeControl::Max, &TtlRangeControl::SetMax);
        P.Prop("Value", &TtlRangeControl::Value, &TtlRangeControl::SetValue);
        P.Event("OnChange", &TtlRangeControl::FOnChange, &TtlRangeControl::FOnChange);
    }
    // The number picks the quantity in Get and Set: 0 is the minimum, 1 the maximum and 2 the
    // value. One pair of methods can so serve the two unrelated Qt classes.
    double Min() const { return Get(0); }
    double Max() const { return Get(1); }
    double Value() const { return Get(2); }
    void SetMin(double V) { Set(0, V); }
    void SetMax(double V) { Set(1, V); }
    void SetValue(double V) { Set(2, V); }

protected:
    // Not virtual, and called again by each class that puts in its own widget. A progress bar is
    // no QAbstractSlider and gets no connection here.
    void Connect() {
        if (auto* S = qobject_cast<QAbstractSlider*>(FWidget))
            QObject::connect(S, &QAbstractSlider::valueChanged, S, [this] { Fire(FOnChange); });
    }

private:
    double Get(int What) const {
        if (auto* S = qobject_cast<QAbstractSlider*>(FWidget))
            return What == 0 ? S->minimum() : What == 1 ? S->maximum() : S->value();
        if (auto* B = qobject_cast<QProgressBar*>(FWidget))
            return What == 0 ? B->minimum() : What == 1 ? B->maximum() : B->value();
        return 0;
    }
    void Set(int What, double V) {
        // The bound of 2e9 keeps the rounded number inside int, which ends at 2147483647. A value
        // that is not finite is refused for the same reason.
        if (!std::isfinite(V) || std::abs(V) > 2e9)
            throw EConvertError(QStringLiteral("Invalid value %1").arg(V));
        // The Qt classes count in whole numbers, so 2.5 is stored and read back as 3. Set the
        // range before the value: a new slider runs from 0 to 99, and a value of 150 set first
        // would end as 99.
        const int I = qRound(V);
        if (auto* S = qobject_cast<QAbstractSlider*>(FWidget))
            What == 0 ? S->setMinimum(I) : What == 1 ? S->setMaximum(I) : S->setValue(I);
        else if (auto* B = qobject_cast<QProgressBar*>(FWidget))
            What == 0 ? B->setMinimum(I) : What == 1 ? B->setMaximum(I) : B->setValue(I);
    }
};

// Like TL_CONTROL, with the signals wired to the new widget. Connect is found by the static type,
// so a descendant of TtlCustomTrack gets its version, with OnTracking, and the others that of
// TtlRangeControl.
#define TL_RANGE_CONTROL(Self, Parent, ScriptName, WidgetNew)                                                \
    class Self : public Parent {                                                                             \
        TL_NAMED_CLASS(Self, Parent, ScriptName)                                                             \
    public:                                                                                                  \
        explicit Self(TComponent* AOwner = nullptr) : Parent(AOwner) {                                       \
            SetWidget(WidgetNew);                                                                            \
            Connect();                                                                                       \
        }                                                                                                    \
    };

TL_CONTROL(TtlPanel, TtlStyledControl, "TPanel", new QFrame())
TL_CONTROL(TtlCalloutPanel, TtlPanel, "TCalloutPanel", new QFrame())
TL_CONTROL(TtlLabel, TtlTextControl, "TLabel", new QLabel())
// Push buttons: a modal result closes their form when they are clicked; the default button answers
// Enter and the cancel button Escape.
class TtlCustomButton : public TtlTextControl {
    TL_NAMED_CLASS(TtlCustomButton, TtlTextControl, "TCustomButton")
public:
    explicit TtlCustomButton(TComponent* AOwner = nullptr) : TtlTextControl(AOwner) {
        // SetWidget wires the click of the button, so the descendants that make another push
        // button have theirs wired by the same call.
        SetWidget(new QPushButton());
    }
    static void DeclareProperties(TPropertyBuilder& P) {
        using C = TtlCustomButton;
        P.Prop("ModalResult", &C::FModalResult, &C::FModalResult).Type("TModalResult").Default(0);
        P.Prop("Default", &C::Default, &C::SetDefault).Default(false);
        P.Prop("Cancel", &C::Cancel, &C::SetCancel).Default(false);
    }
    bool Default() const {
        // The state lives in the widget, which is why there is no field for it. With the widget
        // gone the answer is false.
        auto* B = qobject_cast<QPushButton*>(FWidget);
        return B != nullptr && B->isDefault();
    }
    void SetDefault(bool V) {
        if (auto* B = qobject_cast<QPushButton*>(FWidget)) B->setDefault(V);
    }
    bool Cancel() const {
        auto* B = qobject_cast<QAbstractButton*>(FWidget);
        // A cancel button is known by its Escape shortcut alone; SetCancel sets that shortcut, and
        // clearing it removes whatever shortcut the button has.
        return B != nullptr && B->shortcut() == QKeySequence(Qt::Key_Escape);
    }
    void SetCancel(bool V) {
        if (auto* B = qobject_cast<QAbstractButton*>(FWidget))
            B->setShortcut(V ? QKeySequence(Qt::Key_Escape) : QKeySequence());
    }
    void AfterClick() override {
        // Runs after OnClick, so a handler that sets ModalResult to mrNone keeps the form open,
        // for example when the input is incomplete.
        if (FModalResult == mrNone || !FWidget) return;
        // The form is looked up at the moment of the click, because the button may have been moved
        // to another parent. In a window that is no TvekForm nothing is closed.
        if (auto* Form = qobject_cast<TvekForm*>(FWidget->window())) Form->SetModalResult(FModalResult);
    }
    int FModalResult = mrNone;
};
TL_CONTROL(TtlButton, TtlCustomButton, "TButton", new QPushButton())
TL_CONTROL(TtlSpeedButton, TtlCustomButton, "TSpeedButton", new QPushButton())
TL_CONTROL(TtlExpanderButton, TtlCustomButton, "TExpanderButton", new QPushButton())
TL_CONTROL(TtlGroupBox, TtlTextControl, "TGroupBox", new QGroupBox())
// An expander is a group box whose check box (ShowCheck) switches its content; OnCheckChange when
// the check box is clicked or set.
class TtlExpander : public TtlTextControl {
    TL_NAMED_CLASS(TtlExpander, TtlTextControl, "TExpander")
public:
    explicit TtlExpander(TComponent* AOwner = nullptr) : TtlTextControl(AOwner) {
        auto* Box = new QGroupBox();
        SetWidget(Box);
        // Connected after SetWidget, on the box that stays for the life of the control. FChecked
        // is updated before the event, so a handler that reads IsChecked sees the new state.
        QObject::connect(Box, &QGroupBox::toggled, Box, [this](bool On) {
            FChecked = On;
            Fire(FOnCheckChange);
        });
    }
    static void DeclareProperties(TPropertyBuilder& P) {
        using C = TtlExpander;
        P.Prop("ShowCheck", &C::ShowCheck, &C::SetShowCheck).Default(false);
        P.Prop("IsChecked", &C::IsChecked, &C::SetIsChecked).Default(true);
        P.Event("OnCheckChange", &C::FOnCheckChange, &C::FOnCheckChange);
    }
    bool ShowCheck() const {
        auto* Box = qobject_cast<QGroupBox*>(FWidget);
        return Box != nullptr && Box->isCheckable();
    }
    void SetShowCheck(bool V) {
        auto* Box = qobject_cast<QGroupBox*>(FWidget);
        // Without a real change the state is left alone, as making the box checkable anew would
        // touch it.
        if (Box == nullptr || Box->isCheckable() == V) return;
        const QSignalBlocker Quiet(Box); // showing the check box changes nothing of IsChecked
        Box->setCheckable(V);
        // Qt starts a box that becomes checkable as checked; the remembered state is put back
        // while the signals are still blocked.
        if (V) Box->setChecked(FChecked);
    }
    bool IsChecked() const {
        auto* Box = qobject_cast<QGroupBox*>(FWidget);
        // The widget answers while its check box shows; otherwise the remembered value does.
        return Box != nullptr && Box->isCheckable() ? Box->isChecked() : FChecked;
    }
    // The value holds with the check box hidden too, and is shown once it appears.
    void SetIsChecked(bool V) {
        auto* Box = qobject_cast<QGroupBox*>(FWidget);
        if (Box != nullptr && Box->isCheckable()) {
            Box->setChecked(V); // toggled fires OnCheckChange
            FChecked = Box->isChecked();
        } else if (V != FChecked) {
            // Qt sends no signal in this case, so the event is fired here, and only for a real
            // change, as toggled does.
            FChecked = V;
            Fire(FOnCheckChange);
        }
    }
    TNotifyEvent FOnCheckChange;

private:
    // The same start value as the published default; the two must agree.
    bool FChecked = true;
};
TL_CONTROL(TtlCheckBox, TtlCheckControl, "TCheckBox", new QCheckBox())
TL_CONTROL(TtlRadioButton, TtlCheckControl, "TRadioButton", new QRadioButton())
TL_CONTROL(TtlStatusBar, TtlStyledControl, "TStatusBar", new QFrame())
TL_CONTROL(TtlToolBar, TtlStyledControl, "TToolBar", new QFrame())
TL_CONTROL(TtlSizeGrip, TtlStyledControl, "TSizeGrip", new QWidget())
TL_CONTROL(TtlSplitter, TtlStyledControl, "TSplitter", new QFrame())
TL_CONTROL(TtlThumb, TtlStyledControl, "TThumb", new QWidget())
TL_CONTROL(TtlAniIndicator, TtlStyledControl, "TAniIndicator", new QWidget())
TL_CONTROL(TtlPathLabel, TtlStyledControl, "TPathLabel", new QWidget())
TL_CONTROL(TtlImageControl, TtlStyledControl, "TImageControl", new QLabel())
TL_RANGE_CONTROL(TtlProgressBar, TtlRangeControl, "TProgressBar", new QProgressBar())
// Tracks: OnTracking follows the value as it moves, OnChange as well.
class TtlCustomTrack : public TtlRangeControl {
    TL_NAMED_CLASS(TtlCustomTrack, TtlRangeControl, "TCustomTrack")
public:
    explicit TtlCustomTrack(TComponent* AOwner = nullptr) : TtlRangeControl(AOwner) {
        // The slider and its connections serve a bare TCustomTrack. Descendants replace the widget
        // and call Connect for their own.
        SetWidget(new QSlider(Qt::Horizontal));
        Connect();
    }
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Event("OnTracking", &TtlCustomTrack::FOnTracking, &TtlCustomTrack::FOnTracking);
    }

protected:
    // Each class that makes its own widget connects it again.
    void Connect() {
        // Qt calls slots in the order of connection, so OnChange comes before OnTracking for the
        // same movement.
        TtlRangeControl::Connect();
        if (auto* S = qobject_cast<QAbstractSlider*>(FWidget))
            QObject::connect(S, &QAbstractSlider::valueChanged, S, [this] { Fire(FOnTracking); });
    }
    TNotifyEvent FOnTracking;
};
TL_RANGE_CONTROL(TtlTrack, TtlCustomTrack, "TTrack", new QSlider(Qt::Horizontal))
TL_RANGE_CONTROL(TtlTrackBar, TtlCustomTrack, "TTrackBar", new QSlider(Qt::Horizontal))
TL_RANGE_CONTROL(TtlBitmapTrackBar, TtlTrackBar, "TBitmapTrackBar", new QSlider(Qt::Horizontal))
// A switch is a two-position slider: OnSwitch when it flips.
class TtlSwitch : public TtlCustomTrack {
    TL_NAMED_CLASS(TtlSwitch, TtlCustomTrack, "TSwitch")
public:
    explicit TtlSwitch(TComponent* AOwner = nullptr) : TtlCustomTrack(AOwner) {
        auto* S = new QSlider(Qt::Horizontal);
        // Two positions, 0 and 1, with a page step that covers the whole range, so one step flips
        // the switch.
        S->setRange(0, 1);
        S->setPageStep(1);
        SetWidget(S);
        Connect();
    }
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Event("OnSwitch", &TtlSwitch::FOnSwitch, &TtlSwitch::FOnSwitch);
    }

protected:
    void Connect() {
        // Builds on the version for tracks: a flip fires OnChange, OnTracking and OnSwitch, in
        // this order. The method hides the inherited one, so it has to call it.
        TtlCustomTrack::Connect();
        if (auto* S = qobject_cast<QAbstractSlider*>(FWidget))
            QObject::connect(S, &QAbstractSlider::valueChanged, S, [this] { Fire(FOnSwitch); });
    }
    TNotifyEvent FOnSwitch;
};
TL_RANGE_CONTROL(TtlScrollBar, TtlRangeControl, "TScrollBar", new QScrollBar(Qt::Horizontal))
TL_RANGE_CONTROL(TtlSmallScrollBar, TtlScrollBar, "TSmallScrollBar", new QScrollBar(Qt::Horizontal))
TL_RANGE_CONTROL(TtlArcDial, TtlRangeControl, "TArcDial", new QDial())

// One-line edits: OnChangeTracking on every change, OnChange when the editing is finished.
class TtlCustomEdit : public TtlStyledControl {
    TL_NAMED_CLASS(TtlCustomEdit, TtlStyledControl, "TCustomEdit")
public:
    explicit TtlCustomEdit(TComponent* AOwner = nullptr) : TtlStyledControl(AOwner) {
        auto* E = new QLineEdit();
        SetWidget(E);
        QObject::connect(E, &QLineEdit::textChanged, E, [this] { Fire(FOnChangeTracking); });
        QObject::connect(E, &QLineEdit::textEdited, E, [this] { Fire(FOnTyping); });
        QObject::connect(E, &QLineEdit::editingFinished, E, [this] { Fire(FOnChange); });
    }
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Text", &TtlCustomEdit::Text, &TtlCustomEdit::SetText);
        P.Prop("ReadOnly", &TtlCustomEdit::ReadOnly, &TtlCustomEdit::SetReadOnly);
        P.Event("OnChange", &TtlCustomEdit::FOnChange, &TtlCustomEdit::FOnChange);
        P.Event("OnChangeTracking", &TtlCustomEdit::FOnChangeTracking, &TtlCustomEdit::FOnChangeTracking);
        P.Event("OnTyping", &TtlCustomEdit::FOnTyping, &TtlCustomEdit::FOnTyping);
    }
    QLineEdit* Edit() const {
        // Methods and properties of the edit go through here, and a widget that Qt has deleted
        // becomes an error the script can report instead of a null pointer.
        auto* E = qobject_cast<QLineEdit*>(FWidget);
        if (E == nullptr) throw EInvalidPointer(QStringLiteral("The edit's window is gone"));
        return E;
    }
    QString Text() const override { return Edit()->text(); }
    void SetText(const QString& V) override { Edit()->setText(V); }
    bool ReadOnly() const { return Edit()->isReadOnly(); }
    void SetReadOnly(bool V) { Edit()->setReadOnly(V); }
    // Only these characters can be typed; empty allows all.
    void SetFilterChar(const QString& V) {
        FFilterChar = V;
        // The characters are escaped before they go between the brackets, so they are taken
        // literally: "a-z" allows a, the hyphen and z, not the whole range. The pattern allows any
        // number of them, so an empty text passes too.
        Edit()->setValidator(
            V.isEmpty() ? nullptr
                        : new QRegularExpressionValidator(
                              QRegularExpression(QStringLiteral("[%1]*").arg(QRegularExpression::escape(V))),
                              Edit()));
    }
    QString FFilterChar;
    // Plain storage behind the Typing property: written by SetProp, read by GetProp.
    bool FTyping = false;
    TNotifyEvent FOnChangeTracking, FOnTyping;
};
TL_CONTROL(TtlEdit, TtlCustomEdit, "TEdit", new QLineEdit())

// The ancestor of memos and list boxes in the scripts' class tree. It stands directly under TFmxObject:
// a memo or list box is made, placed and freed like any object, but a script reaches only its own
// members and published properties, none of those registered on TControl and TStyledControl.
TL_CONTROL(TtlScrollBox, TtlStyledControl, "TScrollBox", new QScrollArea())

class TtlMemo : public TtlStyledControl {
    TL_NAMED_CLASS(TtlMemo, TtlStyledControl, "TMemo")
public:
    explicit TtlMemo(TComponent* AOwner = nullptr) : TtlStyledControl(AOwner) {
        auto* E = new TvekPlainTextEdit();
        SetWidget(E);
        // The list works on this editor, so it is made together with it; a class that exchanged
        // the widget would need a new list as well.
        FLines = std::make_unique<vekora::TtlMemoStrings>(E);
        // Both events come from one signal, for typing and for changes by code alike,
        // OnChangeTracking first. The split between tracking and finishing that line edits know is
        // not made for a memo.
        QObject::connect(E, &QPlainTextEdit::textChanged, E, [this] {
            Fire(FOnChangeTracking);
            Fire(FOnChange);
        });
    }
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Text", &TtlMemo::Text, &TtlMemo::SetText);
        P.Prop("Lines", &TtlMemo::Lines, &TtlMemo::SetLines);
        P.Event("OnChange", &TtlMemo::FOnChange, &TtlMemo::FOnChange);
        P.Event("OnChangeTracking", &TtlMemo::FOnChangeTracking, &TtlMemo::FOnChangeTracking);
    }
    QPlainTextEdit* Editor() const {
        // The same rule as for edits: a deleted editor raises, and callers need no test of their
        // own.
        auto* E = qobject_cast<QPlainTextEdit*>(FWidget);
        if (E == nullptr) throw EInvalidPointer(QStringLiteral("The memo's window is gone"));
        return E;
    }
    QString Text() const override { return Editor()->toPlainText(); }
    void SetText(const QString& V) override { Editor()->setPlainText(V); }
    TStrings* Lines() const { return FLines.get(); }
    void SetLines(TStrings* V) {
        // Copies the text, so the other list stays its owner's. Assigning the memo's own list is
        // skipped, as it would rewrite the text and lose the cursor for nothing.
        if (V != nullptr && V != FLines.get()) SetText(V->Text());
    }
    TNotifyEvent FOnChangeTracking;

private:
    std::unique_ptr<TStrings> FLines;
};

// The row of a list or combo box a script item stands for carries the item's handle.
constexpr int ItemHandleRole = Qt::UserRole + 16;

int HostRowCount(QWidget* Host) {
    // The functions on host rows hide the difference between list and combo boxes. A null host, or
    // a widget of another kind, has no rows.
    if (auto* L = qobject_cast<QListWidget*>(Host)) return L->count();
    if (auto* B = qobject_cast<QComboBox*>(Host)) return B->count();
    return 0;
}

TObjectHandle HostRowHandle(QWidget* Host, int Row) {
    // Row must exist, as the item is used without a test. A row that no script item was made for
    // has no data in this role and reads as 0, which is no handle.
    if (auto* L = qobject_cast<QListWidget*>(Host)) return L->item(Row)->data(ItemHandleRole).toLongLong();
    if (auto* B = qobject_cast<QComboBox*>(Host)) return B->itemData(Row, ItemHandleRole).toLongLong();
    return 0;
}

void SetHostRowHandle(QWidget* Host, int Row, TObjectHandle Handle) {
    // Stored as qint64 to match the toLongLong in HostRowHandle.
    if (auto* L = qobject_cast<QListWidget*>(Host))
        L->item(Row)->setData(ItemHandleRole, qint64(Handle));
    else if (auto* B = qobject_cast<QComboBox*>(Host))
        B->setItemData(Row, qint64(Handle), ItemHandleRole);
}

// A list box item. Added to a list or combo box it is one of its rows: its text is the row's text and
// its index the row's place; freed, it takes its row with it.
class TtlListBoxItem : public TtlTextControl {
    TL_NAMED_CLASS(TtlListBoxItem, TtlTextControl, "TListBoxItem")
public:
    using TtlTextControl::TtlTextControl;
    ~TtlListBoxItem() override {
        // The row has to go while the item still knows its handle. takeItem hands the row over to
        // the caller, so it must be deleted here; removeItem deletes it itself. An item outside a
        // box has nothing to remove.
        const int R = Row();
        if (R < 0) return;
        if (auto* L = qobject_cast<QListWidget*>(FHost.data()))
            delete L->takeItem(R);
        else if (auto* B = qobject_cast<QComboBox*>(FHost.data()))
            B->removeItem(R);
    }
    // The row this item is in its list or combo box; -1 when it is in none.
    int Row() const {
        QWidget* Host = FHost.data();
        if (Host == nullptr) return -1;
        // The row is searched for by the handle it carries, not remembered as a number. Inserting,
        // deleting or moving other rows thus needs no update here: when row 0 is deleted, an item
        // of row 3 is found at 2. The price is a walk through the rows on each access.
        const TObjectHandle Own = ObjectToHandle(const_cast<TtlListBoxItem*>(this));
        for (int I = 0; I < HostRowCount(Host); ++I)
            if (HostRowHandle(Host, I) == Own) return I;
        return -1;
    }
    // The pointer alone is not enough: after the box was cleared it still points there, though the
    // item has no row any more.
    QWidget* Host() const { return Row() >= 0 ? FHost.data() : nullptr; }
    void Bind(QWidget* Host, int Row) {
        // Marks an existing row as this item's. It does not take the item out of a former row;
        // InsertItemRow does that first.
        FHost = Host;
        SetHostRowHandle(Host, Row, ObjectToHandle(this));
    }
    QString Text() const override {
        const int R = Row();
        // Out of a box the item answers with its own copy. In one, the row is the truth, since its
        // text may have been changed through Items.
        if (R < 0) return FText;
        if (auto* L = qobject_cast<QListWidget*>(FHost.data())) return L->item(R)->text();
        // The cast holds because a row was found, which happens in list and combo boxes alone.
        return static_cast<QComboBox*>(FHost.data())->itemText(R);
    }
    void SetText(const QString& V) override {
        // Stored before the row is looked for, so that an item out of a box takes the text as
        // well.
        FText = V;
        const int R = Row();
        if (R < 0) return;
        if (auto* L = qobject_cast<QListWidget*>(FHost.data()))
            L->item(R)->setText(V);
        else
            static_cast<QComboBox*>(FHost.data())->setItemText(R, V);
    }
    int Index() const {
        const int R = Row();
        // An item that is in no box gives back the number last set.
        return R >= 0 ? R : FIndex;
    }
    // Moves the item's row to Index (kept inside the list).
    void SetIndex(int V) {
        FIndex = V;
        const int R = Row();
        if (R < 0) return;
        // The row exists, so the count is at least 1 and the upper bound at least 0, as std::clamp
        // demands. An index of 99 in a list of 5 moves the item to 4.
        MoveRow(FHost.data(), R, std::clamp(V, 0, HostRowCount(FHost.data()) - 1));
    }
    static void MoveRow(QWidget* Host, int From, int To) {
        if (From == To) return;
        if (auto* L = qobject_cast<TvekListBox*>(Host)) {
            // A list box moves the row through its own string list.
            L->Items()->Move(From, To);
        } else if (auto* B = qobject_cast<QComboBox*>(Host)) {
            // A combo box has no move, so the row is taken out and put in again with its text and
            // its handle; without the handle the script item would lose its row. To is the final
            // place: in A, B, C, moving 0 to 2 leaves B, C after the removal and then gives B, C,
            // A.
            const QString Text = B->itemText(From);
            const QVariant Handle = B->itemData(From, ItemHandleRole);
            // Removing the current row makes another one current, so the choice is put back
            // afterwards.
            const bool WasCurrent = B->currentIndex() == From;
            B->removeItem(From);
            B->insertItem(To, Text);
            B->setItemData(To, Handle, ItemHandleRole);
            if (WasCurrent) B->setCurrentIndex(To);
        }
    }
    // The object a script attaches is held by handle. It is not owned, and once it is freed the
    // property reads as nil.
    TObjectHandle FData = 0;
    int FIndex = 0;

private:
    // Becomes null when the box is destroyed before the item, which turns the item into one
    // without a row.
    QPointer<QWidget> FHost;
};

// The item of a row: the one added there, or one made now and owned by the box's control.
TtlListBoxItem* ItemOfRow(TtlControl* Box, QWidget* Host, int Row) {
    // Covers the -1 that Qt gives for no current row: the answer is nil.
    if (Row < 0 || Row >= HostRowCount(Host)) return nullptr;
    const TObjectHandle H = HostRowHandle(Host, Row);
    // A handle in the row is trusted after three tests: it is live, its object is a list item, and
    // that item still finds itself in this box.
    if (H != 0 && TObjectHandles::Instance().IsLive(H))
        if (auto* Item = dynamic_cast<TtlListBoxItem*>(HandleToObject(H)); Item && Item->Host() == Host)
            return Item;
    // Items are made on demand, so rows that were added as plain strings cost no object until a
    // script asks for them. The binding makes the next request return the same object.
    auto* Item = new TtlListBoxItem(Box);
    Item->Bind(Host, Row);
    return Item;
}

// Puts Item into Host at Row (the end for -1), out of the box it was in before.
void InsertItemRow(TtlListBoxItem* Item, QWidget* Host, int Row) {
    // Read before the old row goes, since the text lives in that row while the item is in a box.
    const QString Text = Item->Text();
    if (QWidget* Old = Item->Host()) {
        const int R = Item->Row();
        if (auto* L = qobject_cast<QListWidget*>(Old))
            delete L->takeItem(R);
        else if (auto* B = qobject_cast<QComboBox*>(Old))
            B->removeItem(R);
    }
    // Counted after the removal, because the old box may be the same one. In A, B, C, inserting A
    // at 3 first leaves two rows, and 3 is then cut to 2, the end.
    const int Count = HostRowCount(Host);
    if (Row < 0 || Row > Count) Row = Count;
    if (auto* L = qobject_cast<QListWidget*>(Host))
        L->insertItem(Row, new QListWidgetItem(Text));
    else if (auto* B = qobject_cast<QComboBox*>(Host))
        B->insertItem(Row, Text);
    // A new row carries no handle yet; without this step the item would not find itself in it.
    Item->Bind(Host, Row);
}

class TtlCustomListBox : public TtlStyledControl {
    TL_NAMED_CLASS(TtlCustomListBox, TtlStyledControl, "TCustomListBox")
public:
    explicit TtlCustomListBox(TComponent* AOwner = nullptr) : TtlStyledControl(AOwner) {
        auto* L = new TvekListBox();
        SetWidget(L);
        QObject::connect(L, &QListWidget::currentRowChanged, L, [this] { Fire(FOnChange); });
    }
    TvekListBox* List() const {
        // Raises instead of returning null when the widget is gone, like Edit() and Editor().
        auto* L = qobject_cast<TvekListBox*>(FWidget);
        if (L == nullptr) throw EInvalidPointer(QStringLiteral("The list box's window is gone"));
        return L;
    }
};
TL_CONTROL(TtlListBox, TtlCustomListBox, "TListBox", new TvekListBox())

class TtlCustomComboBox : public TtlStyledControl {
    TL_NAMED_CLASS(TtlCustomComboBox, TtlStyledControl, "TCustomComboBox")
public:
    explicit TtlCustomComboBox(TComponent* AOwner = nullptr) : TtlStyledControl(AOwner) { MakeBox(); }
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Event("OnDropDown", &TtlCustomComboBox::FOnDropDown, &TtlCustomComboBox::FOnDropDown);
        P.Event("OnCloseUp", &TtlCustomComboBox::FOnCloseUp, &TtlCustomComboBox::FOnCloseUp);
        P.Event("OnChange", &TtlCustomComboBox::FOnChange, &TtlCustomComboBox::FOnChange);
    }
    QComboBox* Box() const {
        auto* B = qobject_cast<QComboBox*>(FWidget);
        if (B == nullptr) throw EInvalidPointer(QStringLiteral("The combo box's window is gone"));
        return B;
    }
    TStrings* Items() const { return FItems.get(); }
    TNotifyEvent FOnDropDown, FOnCloseUp;

protected:
    void MakeBox() {
        auto* B = new QComboBox();
        SetWidget(B);
        // The string list keeps a pointer to this one box, so box and list are made together.
        FItems = std::make_unique<TtlComboStrings>(B);
        QObject::connect(B, &QComboBox::currentIndexChanged, B, [this] { Fire(FOnChange); });
    }
    std::unique_ptr<TtlComboStrings> FItems;
};

class TtlComboBox : public TtlCustomComboBox {
    // Inherits the constructor and does not make a box of its own; a second box would leave the
    // string list without its widget.
    TL_NAMED_CLASS(TtlComboBox, TtlCustomComboBox, "TComboBox")
public:
    using TtlCustomComboBox::TtlCustomComboBox;
};

} // namespace tl_iformsrtti_cpp
} // namespace

const std::vector<TtlControlClassInfo>& tlControlClasses() {
    // Pairs each class with its ancestor in the scripts' tree, which may differ from the C++ base:
    // TMemo stands under TScrollBox here but derives from TtlStyledControl. TtlFormsFunctions
    // registers the rows from top to bottom, and an ancestor that is itself in the table stands
    // above its descendants; keep that order when adding a class.
    static const std::vector<TtlControlClassInfo> Classes = {
        {TtlControl::StaticClass(), "TFmxObject"},
        {TtlStyledControl::StaticClass(), "TControl"},
        {TtlTextControl::StaticClass(), "TStyledControl"},
        {TtlPanel::StaticClass(), "TStyledControl"},
        {TtlCalloutPanel::StaticClass(), "TPanel"},
        {TtlLabel::StaticClass(), "TTextControl"},
        {TtlCustomButton::StaticClass(), "TTextControl"},
        {TtlButton::StaticClass(), "TCustomButton"},
        {TtlSpeedButton::StaticClass(), "TCustomButton"},
        {TtlGroupBox::StaticClass(), "TTextControl"},
        {TtlStatusBar::StaticClass(), "TStyledControl"},
        {TtlToolBar::StaticClass(), "TStyledControl"},
        {TtlSizeGrip::StaticClass(), "TStyledControl"},
        {TtlSplitter::StaticClass(), "TStyledControl"},
        {TtlProgressBar::StaticClass(), "TStyledControl"},
        {TtlThumb::StaticClass(), "TStyledControl"},
        {TtlCheckBox::StaticClass(), "TTextControl"},
        {TtlRadioButton::StaticClass(), "TTextControl"},
        {TtlCustomTrack::StaticClass(), "TStyledControl"},
        {TtlTrack::StaticClass(), "TCustomTrack"},
        {TtlTrackBar::StaticClass(), "TCustomTrack"},
        {TtlBitmapTrackBar::StaticClass(), "TTrackBar"},
        {TtlSwitch::StaticClass(), "TCustomTrack"},
        {TtlScrollBar::StaticClass(), "TStyledControl"},
        {TtlSmallScrollBar::StaticClass(), "TScrollBar"},
        {TtlAniIndicator::StaticClass(), "TStyledControl"},
        {TtlArcDial::StaticClass(), "TStyledControl"},
        {TtlExpanderButton::StaticClass(), "TCustomButton"},
        {TtlExpander::StaticClass(), "TTextControl"},
        {TtlImageControl::StaticClass(), "TStyledControl"},
        {TtlPathLabel::StaticClass(), "TStyledControl"},
        {TtlCustomEdit::StaticClass(), "TStyledControl"},
        {TtlEdit::StaticClass(), "TCustomEdit"},
        {TtlScrollBox::StaticClass(), "TFmxObject"},
        {TtlMemo::StaticClass(), "TScrollBox"},
        {TtlListBoxItem::StaticClass(), "TTextControl"},
        {TtlCustomListBox::StaticClass(), "TScrollBox"},
        {TtlListBox::StaticClass(), "TCustomListBox"},
        {TtlCustomComboBox::StaticClass(), "TStyledControl"},
        {TtlComboBox::StaticClass(), "TCustomComboBox"}};
    return Classes;
}

// --- forms ---------------------------------------------------------------------------------------------

TtlCommonCustomForm::TtlCommonCustomForm(TComponent* AOwner) : TFmxObject(AOwner), FForm(new TvekForm()) {
    FForm->resize(320, 240);
    // The filter is a child of the window and ends with it.
    FForm->installEventFilter(new TtlFormEventFilter(this, FForm));
}

TtlCommonCustomForm::~TtlCommonCustomForm() {
    // The pointer is guarded, so a window that Qt has already deleted is not deleted twice.
    delete FForm.data();
}

void TtlCommonCustomForm::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Caption", &TtlCommonCustomForm::Caption, &TtlCommonCustomForm::SetCaption);
    P.Prop("Left", &TtlCommonCustomForm::Left, &TtlCommonCustomForm::SetLeft);
    P.Prop("Top", &TtlCommonCustomForm::Top, &TtlCommonCustomForm::SetTop);
    P.Prop("Width", &TtlCommonCustomForm::Width, &TtlCommonCustomForm::SetWidth);
    P.Prop("Height", &TtlCommonCustomForm::Height, &TtlCommonCustomForm::SetHeight);
    P.Prop("BorderStyle", &TtlCommonCustomForm::BorderStyle, &TtlCommonCustomForm::SetBorderStyle);
    using F = TtlCommonCustomForm;
    // The client size is not stored: it is the window's size without the frame its contents keep
    // free, so it and Width change together.
    P.Prop("ClientWidth", &F::ClientWidth, &F::SetClientWidth);
    P.Prop("ClientHeight", &F::ClientHeight, &F::SetClientHeight);
    P.Prop("Position", &F::Position, &F::SetPosition).Default(poDefaultPosOnly);
    P.Prop("WindowState", &F::WindowState, &F::SetWindowState).Default(wsNormal);
    P.Prop("FormStyle", &F::FormStyle, &F::SetFormStyle).Default(vekora::fsNormal);
    P.Prop("BorderIcons", &F::BorderIcons, &F::SetBorderIcons);
    P.Prop("ModalResult", &F::ModalResult, &F::SetModalResult).Type("TModalResult");
    P.Event("OnActivate", &TtlCommonCustomForm::FOnActivate, &TtlCommonCustomForm::FOnActivate);
    P.Event("OnCreate", &TtlCommonCustomForm::FOnCreate, &TtlCommonCustomForm::FOnCreate);
    P.Event("OnDestroy", &TtlCommonCustomForm::FOnDestroy, &TtlCommonCustomForm::FOnDestroy);
    P.Event("OnDeactivate", &TtlCommonCustomForm::FOnDeactivate, &TtlCommonCustomForm::FOnDeactivate);
    P.Event("OnHide", &TtlCommonCustomForm::FOnHide, &TtlCommonCustomForm::FOnHide);
    P.Event("OnPaint", &TtlCommonCustomForm::FOnPaint, &TtlCommonCustomForm::FOnPaint);
    P.Event("OnShow", &TtlCommonCustomForm::FOnShow, &TtlCommonCustomForm::FOnShow);
    P.Event("OnResize", &TtlCommonCustomForm::FOnResize, &TtlCommonCustomForm::FOnResize);
    P.Event("OnClose", &TtlCommonCustomForm::FOnClose, &TtlCommonCustomForm::FOnClose);
    P.Event("OnCloseQuery", &TtlCommonCustomForm::FOnCloseQuery, &TtlCommonCustomForm::FOnCloseQuery);
}

TvekForm* TtlCommonCustomForm::Form() const {
    // The access point for the window in the methods below. A deleted window raises here, which is
    // why they use the result without a test.
    if (!FForm) throw EInvalidPointer(QStringLiteral("The form's window is gone"));
    return FForm.data();
}

QString TtlCommonCustomForm::Caption() const {
    return Form()->windowTitle();
}
void TtlCommonCustomForm::SetCaption(const QString& V) {
    Form()->setWindowTitle(V);
}
int TtlCommonCustomForm::Left() const {
    return Form()->x();
}
int TtlCommonCustomForm::Top() const {
    return Form()->y();
}
int TtlCommonCustomForm::Width() const {
    return Form()->width();
}
int TtlCommonCustomForm::Height() const {
    return Form()->height();
}
void TtlCommonCustomForm::SetLeft(int V) {
    // move takes both coordinates, so the other one is read back and passed unchanged.
    Form()->move(V, Top());
}
void TtlCommonCustomForm::SetTop(int V) {
    Form()->move(Left(), V);
}
void TtlCommonCustomForm::SetWidth(int V) {
    // A negative size counts as 0. Controls refuse one with an error instead.
    Form()->resize(std::max(0, V), Height());
}
void TtlCommonCustomForm::SetHeight(int V) {
    Form()->resize(Width(), std::max(0, V));
}

void TtlCommonCustomForm::SetBorderStyle(int V) {
    // The range is that of the constants bsNone, 0, to bsSizeToolWin, 4, which the module
    // registers.
    if (V < 0 || V > 4) throw EConvertError(QStringLiteral("Invalid border style %1").arg(V));
    FBorderStyle = V;
    ApplyWindowFlags();
}

void TtlCommonCustomForm::ApplyWindowFlags() {
    using namespace vekora;
    // The flags are built anew from three fields, the border style, the icons and the form style.
    // The setters of these fields all end here, so the order in which a script sets them does not
    // matter.
    const int V = FBorderStyle;
    Qt::WindowFlags Flags = Qt::Dialog;
    if (V == 0) Flags |= Qt::FramelessWindowHint;
    // Tool windows replace the base type instead of adding to it, so this has to come before the
    // hints are added. Of the two, 3 has a fixed size and 4 can be resized.
    if (V == 3 || V == 4) Flags = Qt::Tool;
    if (V == 1 || V == 3) Flags |= Qt::MSWindowsFixedSizeDialogHint;
    // With the customize hint Qt shows the title bar buttons that are named explicitly, so an icon
    // missing from the set is left out.
    Flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (FBorderIcons.Contains(biSystemMenu)) Flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (FBorderIcons.Contains(biMinimize)) Flags |= Qt::WindowMinimizeButtonHint;
    if (FBorderIcons.Contains(biMaximize)) Flags |= Qt::WindowMaximizeButtonHint;
    if (FBorderIcons.Contains(biHelp)) Flags |= Qt::WindowContextHelpButtonHint;
    if (FFormStyle == fsStayOnTop) Flags |= Qt::WindowStaysOnTopHint;
    TvekForm* W = Form();
    // Read before the flags change, as the window is hidden afterwards in either case.
    const bool Visible = W->isVisible();
    W->setWindowFlags(Flags);
    // Qt hides a window whose flags change.
    if (Visible) W->show();
}

int TtlCommonCustomForm::ClientWidth() const {
    return Form()->contentsRect().width();
}

int TtlCommonCustomForm::ClientHeight() const {
    return Form()->contentsRect().height();
}

void TtlCommonCustomForm::SetClientWidth(int V) {
    TvekForm* W = Form();
    // Adds the difference between window and contents: with a width of 320 and contents of 300,
    // asking for 200 gives a window of 220.
    W->resize(std::max(0, V + W->width() - W->contentsRect().width()), W->height());
}

void TtlCommonCustomForm::SetClientHeight(int V) {
    TvekForm* W = Form();
    W->resize(W->width(), std::max(0, V + W->height() - W->contentsRect().height()));
}

void TtlCommonCustomForm::SetPosition(TFormPosition V) {
    FPosition = V;
    // A form on screen moves at once; a hidden one is placed when it is shown.
    if (Form()->isVisible()) PlaceForShowing();
}

void TtlCommonCustomForm::PlaceForShowing() {
    // Other positions leave the window where Left and Top, or the window system, put it.
    if (FPosition == poScreenCenter || FPosition == poDesktopCenter) vekora::vekCenterOnScreen(Form());
}

TWindowState TtlCommonCustomForm::WindowState() const {
    const Qt::WindowStates S = Form()->windowState();
    // Minimized is asked first, since Qt may report a window as minimized and maximized together.
    if (S & Qt::WindowMinimized) return wsMinimized;
    if (S & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TtlCommonCustomForm::SetWindowState(TWindowState V) {
    Form()->setWindowState(vekora::vekQtWindowState(V));
}

void TtlCommonCustomForm::SetFormStyle(vekora::TFormStyle V) {
    FFormStyle = V;
    ApplyWindowFlags();
}

void TtlCommonCustomForm::SetBorderIcons(vekora::TBorderIcons V) {
    FBorderIcons = V;
    ApplyWindowFlags();
}

bool TtlCommonCustomForm::CloseQuery() {
    TvekForm* W = Form();
    // A form that is closed already does not ask again.
    if (W->FormClosed()) return true;
    bool CanClose = W->CloseQuery();
    // The handler is asked after the window itself has agreed and gets the answer by reference, so
    // it can still refuse; it cannot overrule a refusal of the window.
    if (CanClose && FOnCloseQuery) FOnCloseQuery(this, CanClose);
    return CanClose;
}

void TtlCommonCustomForm::Show() {
    // Comes before the test for visibility, so that controls added to a form already on screen
    // appear with the next Show.
    tlPlaceChildWidgets(this);
    TvekForm* W = Form();
    if (W->isVisible()) return;
    PlaceForShowing();
    // Called while the window is still hidden, so the handler can fill the controls unseen. An
    // exception from it leaves the form hidden.
    if (FOnShow) FOnShow(this);
    W->show();
}

void TtlCommonCustomForm::Hide() {
    TvekForm* W = Form();
    // A second call does nothing, so OnHide comes once for each time the form was on screen.
    if (!W->isVisible()) return;
    W->hide();
    if (FOnHide) FOnHide(this);
}

int TtlCommonCustomForm::ModalResult() const {
    return Form()->ModalResult();
}

void TtlCommonCustomForm::SetModalResult(int V) {
    Form()->SetModalResult(V);
}

// Blocks until the form is closed and returns its modal result, one of the mr constants. The early
// way out fires neither OnShow nor OnHide.
int TtlCommonCustomForm::ShowModal() {
    // Nobody could answer the form in a run without windows: it is cancelled, like a message box.
    if (!vekModalWindowsShown()) return mrCancel;
    tlPlaceChildWidgets(this);
    PlaceForShowing();
    if (FOnShow) FOnShow(this);
    const int Result = Form()->ShowModal();
    if (FOnHide) FOnHide(this);
    return Result;
}

// --- the module ----------------------------------------------------------------------------------------

TtlFormsFunctions::TtlFormsFunctions(TtlScript* AScript) : TtlRTTIModule(AScript), FApplication(nullptr) {
    TtlScript* S = AScript;
    const auto AddInts = [S](std::initializer_list<std::pair<const char*, int>> List) {
        for (const auto& [Name, Value] : List)
            S->AddConst(QLatin1String(Name), QStringLiteral("Integer"), Variant(Value));
    };
    // ShowModal hands the form's result to the script as a plain number, so these values must be
    // those of the native constants.
    AddInts({{"mrNone", 0},
             {"mrOk", 1},
             {"mrCancel", 2},
             {"mrAbort", 3},
             {"mrRetry", 4},
             {"mrIgnore", 5},
             {"mrYes", 6},
             {"mrNo", 7},
             {"mrAll", 12},
             {"mrNoToAll", 13},
             {"mrYesToAll", 14}});
    // SetCursor turns the number straight into a TCursor. crSize and crSizeAll are two names of
    // one value, -22.
    const std::initializer_list<std::pair<const char*, int>> Cursors = {
        {"crDefault", 0},   {"crNone", -1},       {"crArrow", -2},    {"crCross", -3},    {"crIBeam", -4},
        {"crSize", -22},    {"crSizeNESW", -6},   {"crSizeNS", -7},   {"crSizeNWSE", -8}, {"crSizeWE", -9},
        {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},    {"crNoDrop", -13},  {"crHSplit", -14},
        {"crVSplit", -15},  {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18},      {"crAppStart", -19},
        {"crHelp", -20},    {"crHandPoint", -21}, {"crSizeAll", -22}};
    AddInts(Cursors);
    // The values that SetBorderStyle accepts, 0 to 4.
    AddInts({{"bsNone", 0}, {"bsSingle", 1}, {"bsSizeable", 2}, {"bsToolWindow", 3}, {"bsSizeToolWin", 4}});
    // The Windows virtual key codes, for example 13 for the Return key and 27 for Escape.
    AddInts({{"VK_RBUTTON", 2}, {"VKCANCEL", 3},      {"VKMBUTTON", 4},    {"VKBACK", 8},
             {"VKTAB", 9},      {"VKRETURN", 13},     {"VKSHIFT", 16},     {"VKCONTROL", 17},
             {"VKMENU", 18},    {"VKPAUSE", 19},      {"VKCAPITAL", 20},   {"VKESCAPE", 27},
             {"VKSPACE", 32},   {"VKPRIOR", 33},      {"VKNEXT", 34},      {"VKEND", 35},
             {"VKHOME", 36},    {"VKLEFT", 37},       {"VKUP", 38},        {"VKRIGHT", 39},
             {"VKDOWN", 40},    {"VKINSERT", 45},     {"VKDELETE", 46},    {"VKHELP", 47},
             {"VKLWIN", 91},    {"VKRWIN", 92},       {"VKAPPS", 93},      {"VKMULTIPLY", 106},
             {"VKADD", 107},    {"VKSEPARATOR", 108}, {"VKSUBTRACT", 109}, {"VKDECIMAL", 110},
             {"VKDIVIDE", 111}, {"VKNUMLOCK", 144},   {"VKSCROLL", 145}});
    // VKNUMPAD0 is 96 and VKNUMPAD9 is 105.
    for (int I = 0; I <= 9; ++I)
        S->AddConst(QStringLiteral("VKNUMPAD%1").arg(I), QStringLiteral("Integer"), Variant(96 + I));
    // Counted from 1, hence the base 111: VKF1 is 112 and VKF12 is 123.
    for (int I = 1; I <= 12; ++I)
        S->AddConst(QStringLiteral("VKF%1").arg(I), QStringLiteral("Integer"), Variant(111 + I));
    AddInts(Cursors); // a second pass leaves the existing constants as they are
    // Plain integers to the script, which is why the bs constants above are added as Integer and
    // not as an enumeration.
    S->AddType(QStringLiteral("TFormBorderStyle"), fvtInt);
    S->AddType(QStringLiteral("TBorderStyle"), fvtInt);
    const std::pair<const char*, const char*> Sets[] = {
        {"TShiftState",
         "ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen, ssCommand"},
        {"TAnchors", "akLeft, akTop, akRight, akBottom"},
        {"TBorderIcons", "biSystemMenu, biMinimize, biMaximize, biHelp"}};
    const std::pair<const char*, const char*> Enums[] = {
        {"TAniIndicatorStyle", "aiLinear, aiCircular"},
        {"TAlign", "alNone, alTop, alBottom, alLeft, alRight, alClient"},
        {"TMouseButton", "mbLeft, mbRight, mbMiddle"},
        {"TBevelCut", "bvNone, bvLowered, bvRaised, bvSpace"},
        {"TTextLayout", "tlTop, tlCenter, tlBottom"},
        {"TEditCharCase", "ecNormal, ecUpperCase, ecLowerCase"},
        {"TScrollStyle", "ssNone, ssHorizontal, ssVertical, ssBoth"},
        {"TComboBoxStyle", "csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable"},
        {"TCheckBoxState", "cbUnchecked, cbChecked, cbGrayed"},
        {"TListBoxStyle", "lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable"},
        {"TWindowState", "wsNormal, wsMinimized, wsMaximized"},
        {"TFormStyle", "fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop"},
        {"TFormPosition",
         "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter"},
        {"TCloseAction", "caNone, caHide, caFree, caMinimize"}};
    // In the order of the table: sets and enumerations interleave.
    S->AddEnumSet(QLatin1String(Sets[0].first), QLatin1String(Sets[0].second));
    // TAnchors follows TMouseButton and TBorderIcons follows TFormStyle. The places are found by
    // the names in the table, so renaming either enumeration there would drop the set after it
    // without an error.
    for (const auto& [Type, Names] : Enums) {
        S->AddEnum(QLatin1String(Type), QLatin1String(Names));
        if (QLatin1String(Type) == QLatin1String("TMouseButton"))
            S->AddEnumSet(QLatin1String(Sets[1].first), QLatin1String(Sets[1].second));
        else if (QLatin1String(Type) == QLatin1String("TFormStyle"))
            S->AddEnumSet(QLatin1String(Sets[2].first), QLatin1String(Sets[2].second));
    }

    // One callback each for calls, reads and writes serves the members below; the class and the
    // name tell them apart. The lambdas hold this module, so it must outlive their use by the
    // script.
    const TtlCallMethodNewEvent M = [this](TObject* I, TClass C, const QString& N, TtlMethodHelper* H) {
        return CallMethod(I, C, N, H);
    };
    const TtlGetValueEvent G = [this](TObject* I, TClass C, const QString& N) { return GetProp(I, C, N); };
    const TtlSetValueEvent W = [this](TObject* I, TClass C, const QString& N, const Variant& V) {
        SetProp(I, C, N, V);
    };
    const TtlEventClass Notify = tlEventClassOf<TtlFormsNotifyBridge>();

    for (const TtlControlClassInfo& Info : tlControlClasses()) {
        TtlClassVariable* Cls = S->AddClass(Info.Class, QLatin1String(Info.Ancestor));
        // A class that was not added has nothing to hang members on and is passed over.
        if (Cls == nullptr) continue;
        // The branches below go by the name scripts use, which is not that of the C++ class. A
        // class without a branch has just what it inherits and publishes.
        const QString Name = Info.Class->ClassName();
        const auto Methods = [&](std::initializer_list<const char*> List) {
            for (const char* Syntax : List) Cls->AddMethod(QLatin1String(Syntax), M);
        };
        // A property that is not writable gets an empty setter. GetProp needs an answer for each
        // name listed here, and SetProp one for each writable name; an unknown name reads as 0 and
        // ignores a write, without an error.
        const auto Props = [&](std::initializer_list<const char*> List, const char* Type, bool Writable) {
            for (const char* P : List)
                Cls->AddProperty(QLatin1String(P), QLatin1String(Type), G, Writable ? W : TtlSetValueEvent());
        };
        // For events whose handler gets the sender and nothing more.
        const auto Events = [&](std::initializer_list<const char*> List) {
            for (const char* E : List) Cls->AddEvent(QLatin1String(E), Notify);
        };
        if (Name == u"TControl") {
            Methods({"procedure AddObject(AObject: TFmxObject)",
                     "procedure RemoveObject(AObject: TFmxObject)",
                     "procedure SetBounds(X: Single; Y: Single; AWidth: Single; AHeight: Single)",
                     "function AbsoluteToLocal(P: TtlPointF): TtlPointF",
                     "function LocalToAbsolute(P: TtlPointF): TtlPointF",
                     "function AbsoluteToLocalVector(P: TtlVector): TtlVector",
                     "function LocalToAbsoluteVector(P: TtlVector): TtlVector",
                     "function PointInObject(X: Single; Y: Single): Boolean", "procedure BeginUpdate()",
                     "procedure EndUpdate()", "procedure UpdateEffects()", "procedure SetFocus()",
                     "procedure PaintTo(ACanvas: TCanvas; ARect: TTlRectF; AParent: TFmxObject)",
                     "procedure Repaint()", "procedure InvalidateRect(ARect: TtlRectF)", "procedure Lock()"});
            Props({"AbsoluteMatrix", "InvertAbsoluteMatrix"}, "TtlMatrix", false);
            Props({"AbsoluteOpacity", "AbsoluteWidth", "AbsoluteHeight"}, "Single", false);
            Props({"AbsoluteScale"}, "TtlPointF", false);
            Props({"AbsoluteEnabled", "HasEffect", "HasDisablePaintEffect", "HasAfterPaintEffect",
                   "InPaintTo", "ParentedVisible"},
                  "Boolean", false);
            Props({"ChildrenRect", "LocalRect", "AbsoluteRect", "UpdateRect", "ParentedRect", "ClipRect"},
                  "TtlRectF", false);
            Props({"Canvas"}, "TCanvas", false);
            Props({"AutoCapture", "CanFocus", "DisableFocusEffect"}, "Boolean", true);
            Props({"TabOrder"}, "Integer", true);
            Props({"BoundsRect"}, "TtlRectF", true);
            Events({"OnClick", "OnDblClick", "OnEnter", "OnExit", "OnMouseEnter", "OnMouseLeave", "OnResize",
                    "OnApplyStyleLookup", "OnDragLeave", "OnDragEnd"});
            // Events with further arguments need a bridge of matching signature, as the notify
            // bridge would pass the sender alone.
            const auto Bridged = [&](std::initializer_list<const char*> List, TtlEventClass Bridge) {
                for (const char* E : List) Cls->AddEvent(QLatin1String(E), Bridge);
            };
            Bridged({"OnKeyDown", "OnKeyUp"}, tlEventClassOf<TtlKeyEvent>());
            Bridged({"OnMouseDown", "OnMouseUp"}, tlEventClassOf<TtlMouseEvent>());
            Bridged({"OnMouseMove"}, tlEventClassOf<TtlMouseMoveEvent>());
            Bridged({"OnMouseWheel"}, tlEventClassOf<TtlMouseWheelEvent>());
            Bridged({"OnPainting", "OnPaint"}, tlEventClassOf<TtlOnPaintEvent>());
            Bridged({"OnCanFocus"}, tlEventClassOf<TtlCanFocusEvent>());
            Bridged({"OnDragEnter", "OnDragDrop"}, tlEventClassOf<TtlDragDropEvent>());
            Bridged({"OnDragOver"}, tlEventClassOf<TtlDragOverEvent>());
        } else if (Name == u"TStyledControl") {
            Methods({"function FindStyleResource(AStyleLookup: string): TFmxObject",
                     "procedure ApplyStyleLookup()", "procedure UpdateStyle()"});
            Props({"StyleLookup"}, "String", true);
        } else if (Name == u"TCheckBox" || Name == u"TRadioButton" || Name == u"TScrollBar" ||
                   Name == u"TArcDial" || Name == u"TImageControl" || Name == u"TComboBox") {
            // These classes share no registered ancestor that could carry the event, so it is
            // added to each of them.
            Events({"OnChange"});
        } else if (Name == u"TCustomTrack") {
            // TTrack, TTrackBar and TSwitch stand below this class in the scripts' tree and get
            // both events from it.
            Events({"OnChange", "OnTracking"});
        } else if (Name == u"TSwitch") {
            Events({"OnSwitch"});
        } else if (Name == u"TExpander") {
            Events({"OnCheckChange"});
        } else if (Name == u"TCustomEdit") {
            Methods({"procedure ClearSelection()", "procedure CopyToClipboard()",
                     "procedure CutToClipboard()", "procedure PasteFromClipboard()", "procedure SelectAll()",
                     "function GetCharX(a: Integer): Single", "function ContentRect(): TtlRectF"});
            Props({"CaretPosition", "SelStart", "SelLength", "MaxLength"}, "Integer", true);
            Props({"SelText"}, "string", false);
            Props({"SelectionFill"}, "TBrush", false);
            Props({"FilterChar"}, "string", true);
            Props({"Typing"}, "Boolean", true);
            Events({"OnChange", "OnChangeTracking", "OnTyping"});
        } else if (Name == u"TMemo") {
            Methods({"procedure CopyToClipboard()", "procedure PasteFromClipboard()",
                     "procedure CutToClipboard()", "procedure ClearSelection()", "procedure SelectAll()",
                     "procedure GoToTextEnd()", "procedure GoToTextBegin()", "procedure GotoLineEnd()",
                     "procedure GoToLineBegin()", "procedure UnDo()"});
            Props({"SelStart", "SelLength"}, "Integer", true);
            Props({"SelText"}, "string", false);
            Events({"OnChange", "OnChangeTracking"});
        } else if (Name == u"TListBoxItem") {
            Props({"Data"}, "TObject", true);
            Props({"Index"}, "Integer", true);
        } else if (Name == u"TCustomListBox" || Name == u"TCustomComboBox") {
            // AddObject and RemoveObject are named again because a list box does not stand below
            // TControl for scripts. Registered here, they reach FormsListMethod, which turns list
            // items into rows.
            if (Name == u"TCustomListBox")
                Methods({"procedure Clear()",
                         "function DragChange(SourceItem: TListBoxItem; DestItem: TListBoxItem): Boolean",
                         "procedure SelectAll()", "procedure ClearSelection()",
                         "procedure SelectRange(Item1: TListBoxItem; Item2: TListBoxItem)",
                         "function ItemByPoint(X: Single; Y: Single): TListBoxItem",
                         "function ItemByIndex(Idx: Integer): TListBoxItem",
                         "procedure Exchange(Item1: TListBoxItem; Item2: TListBoxItem)",
                         "procedure AddObject(AObject: TFmxObject)",
                         "procedure InsertObject(Index: Integer; AObject: TFmxObject)",
                         "procedure RemoveObject(AObject: TFmxObject)"});
            else
                Methods({"procedure Clear", "procedure DropDown"});
            // An indexed property goes through the method callback: reading ListItems[2] arrives
            // as LISTITEMS.GET with 2 as the first argument.
            Cls->AddIndexProperty(QStringLiteral("ListItems"), QStringLiteral("Integer"),
                                  QStringLiteral("TListBoxItem"), M);
            Props({"Count"}, "Integer", false);
            Props({"Selected"}, "TListBoxItem", false);
            Props({"Items"}, "TStrings", true);
            Props({"ItemIndex"}, "Integer", true);
            if (Name == u"TCustomComboBox") Events({"OnDropDown", "OnCloseUp"});
        }
    }

    TtlClassVariable* Cls = S->AddClass(TtlCommonCustomForm::StaticClass(), QStringLiteral("TFmxObject"));
    if (Cls) {
        // Arrives in CallMethod as CREATENEW, with the class the script wrote and not with an
        // existing form.
        Cls->AddConstructor(QStringLiteral("constructor CreateNew(AOwner: TComponent; Dummy: Integer = 0)"),
                            M);
        for (const char* Syntax :
             {"procedure SetBounds(ALeft: Integer; ATop: Integer; AWidth: Integer; AHeight: Integer)",
              "function ClientToScreen(Point: TtlPointF): TtlPointF",
              "function ScreenToClient(Point: TtlPointF): TtlPointF", "function CloseQuery(): Boolean",
              "function ClientRect(): TtlRectF", "procedure Release()", "procedure Close()",
              "procedure Show()", "procedure Hide()", "function ShowModal(): Integer",
              "procedure CloseModal()", "procedure Invalidate()", "procedure BeginUpdate()",
              "procedure EndUpdate()"})
            Cls->AddMethod(QLatin1String(Syntax), M);
    }
    Cls = S->AddClass(TtlCustomForm::StaticClass(), QStringLiteral("TCommonCustomForm"));
    if (Cls) {
        for (const char* E : {"OnActivate", "OnCreate", "OnDestroy", "OnDeactivate", "OnHide", "OnPaint",
                              "OnShow", "OnResize"})
            Cls->AddEvent(QLatin1String(E), Notify);
        // The closing events have their own bridges, since their handlers decide what happens to
        // the form.
        Cls->AddEvent(QStringLiteral("OnClose"), tlEventClassOf<TtlCloseEvent>());
        Cls->AddEvent(QStringLiteral("OnCloseQuery"), tlEventClassOf<TtlCloseQueryEvent>());
        Cls->AddProperty(QStringLiteral("Canvas"), QStringLiteral("TCanvas"), G);
        Cls->AddProperty(QStringLiteral("ModalResult"), QStringLiteral("Integer"), G, W);
    }
    S->AddClass(TtlForm::StaticClass(), QStringLiteral("TCustomForm"));
    S->AddClass(TtlDataModule::StaticClass(), QStringLiteral("TComponent"));
    Cls = S->AddClass(TtlApplication::StaticClass(), QStringLiteral("TComponent"));
    if (Cls) Cls->AddMethod(QStringLiteral("procedure ProcessMessages"), M);
    FApplication = new TtlApplication(nullptr);
    FApplication->SetName(QStringLiteral("Application"));
    // The first entry of the list, and so the last one freed: objects that scripts received later
    // go before the application object.
    FOwned.push_back(ObjectToHandle(FApplication));
    S->AddObject(QStringLiteral("Application"), FApplication);
}

TtlFormsFunctions::~TtlFormsFunctions() {
    // Newest first. The list holds handles, as a script may have freed some of the objects itself;
    // those are passed over.
    for (auto It = FOwned.rbegin(); It != FOwned.rend(); ++It) tlFreeIfLive(*It);
}

Variant TtlFormsFunctions::Owned(TObject* Obj) {
    // Points, rectangles, matrices and brushes returned to a script have no other owner. They stay
    // until the module goes, so a script may keep them in variables.
    FOwned.push_back(ObjectToHandle(Obj));
    return tlObjectToVariant(Obj);
}

namespace {
namespace tl_iformsrtti_cpp {

QPointF FormsWindowPos(const QWidget* W) {
    // What scripts call absolute is relative to the window the control is in, not to the screen. A
    // control that is itself the window gives 0, 0.
    return QPointF(W->mapTo(W->window(), QPoint(0, 0)));
}

QRectF FormsAbsoluteRect(const QWidget* W) {
    return QRectF(FormsWindowPos(W), QSizeF(W->size()));
}

// The canvas a paint handler draws with, nil outside one.
Variant FormsPaintCanvas(TObjectHandle Canvas) {
    // The canvas is held by handle, so a script that asks for it after painting gets nil and not a
    // canvas that is gone.
    return Canvas != 0 && TObjectHandles::Instance().IsLive(Canvas)
               ? tlObjectToVariant(HandleToObject(Canvas))
               : Variant(0);
}

QWidget* FormsWidget(TtlControl* C) {
    QWidget* W = C->Widget();
    // The methods below need a live widget and take it from here, so its loss reaches the script
    // as an error.
    if (W == nullptr) throw EInvalidPointer(QStringLiteral("The control's window is gone"));
    return W;
}

// ObjectArg: where AddObject and RemoveObject find their object among the arguments.
Variant FormsControlMethod(TtlControl* C, const QString& N, TtlMethodHelper* Caller,
                           const std::function<Variant(TObject*)>& Own, int ObjectArg = 0) {
    // Names arrive in capitals and are compared as they are, so a new method has to be written in
    // capitals here, whatever its declaration looks like.
    if (N == u"ADDOBJECT") {
        C->AddObject(FormsArgObject<TFmxObject>(Caller, ObjectArg));
        // The object tree is changed first and the widgets follow, so the new child shows in a
        // form that is already open.
        tlPlaceChildWidgets(C);
    } else if (N == u"REMOVEOBJECT") {
        auto* Obj = FormsArgObject<TFmxObject>(Caller, ObjectArg);
        // An object that is the child of another control is left alone, without an error.
        if (Obj->Parent() != C) return Variant(0);
        // The child is taken out of the object tree and then its widget out of the window. It is
        // not freed: its owner, or the script, still has it.
        C->RemoveObject(Obj);
        if (auto* Child = dynamic_cast<TtlControl*>(Obj); Child && Child->Widget())
            Child->Widget()->setParent(nullptr);
    } else if (N == u"SETBOUNDS") {
        C->SetBounds(FormsArgFloat(Caller, 0), FormsArgFloat(Caller, 1), FormsArgFloat(Caller, 2),
                     FormsArgFloat(Caller, 3));
    } else if (N == u"ABSOLUTETOLOCAL" || N == u"LOCALTOABSOLUTE") {
        // With the control at 30, 20 in its window, the local point 5, 5 is the absolute point 35,
        // 25. Scaling does not exist here, so moving the origin is the whole conversion.
        const QPointF P = tlArgPoint(Caller, 0), Origin = FormsWindowPos(FormsWidget(C));
        return Own(new TtlPointF(N == u"ABSOLUTETOLOCAL" ? P - Origin : P + Origin));
    } else if (N == u"ABSOLUTETOLOCALVECTOR" || N == u"LOCALTOABSOLUTEVECTOR") {
        // Vectors are directions: moving the origin leaves them as they are.
        auto* V = FormsArgObject<TtlVector>(Caller, 0);
        // A new object is returned all the same, so the script can change the result without
        // changing its argument.
        return Own(new TtlVector(V->GetRect()));
    } else if (N == u"POINTINOBJECT") {
        // The point is absolute, like the rectangle it is tested against; a local point has to go
        // through LocalToAbsolute first.
        return Variant(FormsAbsoluteRect(FormsWidget(C))
                           .contains(QPointF(FormsArgFloat(Caller, 0), FormsArgFloat(Caller, 1))));
    } else if (N == u"BEGINUPDATE") {
        // A switch and not a counter: after two calls of BeginUpdate, one EndUpdate is enough to
        // paint again.
        FormsWidget(C)->setUpdatesEnabled(false);
    } else if (N == u"ENDUPDATE") {
        FormsWidget(C)->setUpdatesEnabled(true);
    } else if (N == u"SETFOCUS") {
        bool CanFocus = true;
        // The handler gets the flag by reference and can refuse the focus. Without a handler the
        // focus is set.
        if (C->FOnCanFocus) C->FOnCanFocus(C, CanFocus);
        if (CanFocus) FormsWidget(C)->setFocus();
    } else if (N == u"PAINTTO") {
        // The widget as it shows now, drawn into the rectangle of the canvas.
        auto* Canvas = FormsArgObject<TtlScriptCanvas>(Caller, 0);
        const QRectF Rect = tlArgRect(Caller, 1);
        QWidget* W = FormsWidget(C);
        W->ensurePolished();
        // The source rectangle is the image's own, so the picture is scaled to the target whatever
        // its size: a control of 80 x 22 fills a rectangle of 160 x 44.
        const QImage Image = W->grab().toImage();
        Canvas->DrawInScene([&](TCanvas* Cv) { Cv->DrawBitmap(Image, QRectF(Image.rect()), Rect, 1); });
    } else if (N == u"REPAINT") {
        // Paints before it returns, while InvalidateRect marks the area and leaves the painting to
        // the event loop.
        FormsWidget(C)->repaint();
    } else if (N == u"INVALIDATERECT") {
        FormsWidget(C)->update(tlArgRect(Caller, 0).toAlignedRect());
    }
    // UpdateEffects and Lock: there are no effects and no paint locks here.
    return Variant(0);
}

Variant FormsEditMethod(TtlCustomEdit* E, const QString& N, TtlMethodHelper* Caller,
                        const std::function<Variant(TObject*)>& Own) {
    QLineEdit* L = E->Edit();
    if (N == u"CLEARSELECTION") {
        // del without a selection would delete the character after the cursor, hence the test. The
        // selected text itself is removed, not just the highlighting.
        if (L->hasSelectedText()) L->del();
    } else if (N == u"COPYTOCLIPBOARD") {
        L->copy();
    } else if (N == u"CUTTOCLIPBOARD") {
        L->cut();
    } else if (N == u"PASTEFROMCLIPBOARD") {
        L->paste();
    } else if (N == u"SELECTALL") {
        L->selectAll();
    } else if (N == u"GETCHARX") {
        // The index is brought into the text, so -1 counts as 0 and gives the left edge, and an
        // index past the end gives the end of the last character.
        const int A = std::clamp(Caller->GetVParam(0).ToInt(), 0, int(L->text().size()));
        return Variant(
            double(L->contentsRect().left() + L->fontMetrics().horizontalAdvance(L->text().left(A))));
    } else if (N == u"CONTENTRECT") {
        return Own(new TtlRectF(QRectF(L->contentsRect())));
    }
    return Variant(0);
}

// The list item argument at Index, which must stand in List; nil or another list's item raises.
TtlListBoxItem* FormsListItemArg(const TtlMethodHelper* Caller, int Index, TvekListBox* List) {
    auto* Item = FormsArgObject<TtlListBoxItem>(Caller, Index);
    // Host finds the item's row anew, so an item whose row was cleared away raises too, although
    // it was once in this list. After this test Row() is a valid index for the caller.
    if (Item->Host() != List)
        throw EListError(QStringLiteral("The item %1 is not in this list box").arg(Item->Text()));
    return Item;
}

Variant FormsListMethod(TtlCustomListBox* C, const QString& N, TtlMethodHelper* Caller,
                        const std::function<Variant(TObject*)>& Own) {
    TvekListBox* L = C->List();
    if (N == u"CLEAR") {
        // The rows go but script items made for them remain as objects and are then in no list.
        L->clear();
    } else if (N == u"SELECTALL") {
        L->selectAll();
    } else if (N == u"CLEARSELECTION") {
        // Removes the highlighting and leaves the rows, unlike the method of the same name on
        // edits and memos.
        L->clearSelection();
    } else if (N == u"ITEMBYINDEX" || N == u"LISTITEMS.GET") {
        return tlObjectToVariant(ItemOfRow(C, L, Caller->GetVParam(0).ToInt()));
    } else if (N == u"ITEMBYPOINT") {
        const QPoint P(qRound(FormsArgFloat(Caller, 0)), qRound(FormsArgFloat(Caller, 1)));
        // The point is relative to the control, while itemAt counts from the viewport inside its
        // frame. A place without a row gives nil.
        const QListWidgetItem* At = L->itemAt(L->viewport()->mapFrom(L, P));
        return tlObjectToVariant(At != nullptr ? ItemOfRow(C, L, L->row(At)) : nullptr);
    } else if (N == u"DRAGCHANGE") {
        // The dragged item takes the place of the one it was dropped on.
        TtlListBoxItem* Source = FormsListItemArg(Caller, 0, L);
        TtlListBoxItem* Dest = FormsListItemArg(Caller, 1, L);
        if (Source == Dest) return Variant(false);
        // Both rows are looked up before the move, and the number of the second is the final place
        // of the first.
        TtlListBoxItem::MoveRow(L, Source->Row(), Dest->Row());
        return Variant(true);
    } else if (N == u"SELECTRANGE") {
        // The two items may come in either order; the range runs from the smaller row to the
        // larger one.
        const int A = FormsListItemArg(Caller, 0, L)->Row(), B = FormsListItemArg(Caller, 1, L)->Row();
        // Through the selection model: the items' own selection keeps to one item in a single-selection
        // list.
        const QItemSelection Range(L->model()->index(std::min(A, B), 0),
                                   L->model()->index(std::max(A, B), 0));
        L->selectionModel()->select(Range, QItemSelectionModel::ClearAndSelect);
    } else if (N == u"EXCHANGE") {
        L->Items()->Exchange(FormsListItemArg(Caller, 0, L)->Row(), FormsListItemArg(Caller, 1, L)->Row());
    } else if (N == u"ADDOBJECT" || N == u"INSERTOBJECT") {
        const bool Insert = N == u"INSERTOBJECT";
        // InsertObject has the index as its first argument, so the object stands second there.
        auto* Obj = FormsArgObject<TFmxObject>(Caller, Insert ? 1 : 0);
        if (auto* Item = dynamic_cast<TtlListBoxItem*>(Obj)) {
            // AddObject passes -1 for the end. An index from the script is checked here, because
            // InsertItemRow would quietly turn a bad one into the end.
            const int Row = Insert ? Caller->GetVParam(0).ToInt() : -1;
            if (Insert && (Row < 0 || Row > L->count()))
                throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Row));
            InsertItemRow(Item, L, Row);
            return Variant(0);
        }
        // Other objects become child controls, as in any control.
        return FormsControlMethod(C, QStringLiteral("ADDOBJECT"), Caller, Own, Insert ? 1 : 0);
    } else if (N == u"REMOVEOBJECT") {
        auto* Obj = FormsArgObject<TFmxObject>(Caller, 0);
        if (auto* Item = dynamic_cast<TtlListBoxItem*>(Obj)) {
            // The item stays, out of the list, with its text.
            if (Item->Host() == L) {
                // While the item is in the list its text lives in the row, so it is read before
                // the row is deleted. Afterwards SetText finds no row and stores it in the item.
                // An item of another list is left where it is.
                const QString Text = Item->Text();
                delete L->takeItem(Item->Row());
                Item->SetText(Text);
            }
            return Variant(0);
        }
        return FormsControlMethod(C, N, Caller, Own);
    }
    return Variant(0);
}

Variant FormsMemoMethod(TtlMemo* M, const QString& N) {
    QPlainTextEdit* E = M->Editor();
    // A copy of the editor's cursor: moving it or removing text with it shows in the editor's own
    // cursor only after setTextCursor.
    QTextCursor Cursor = E->textCursor();
    if (N == u"COPYTOCLIPBOARD")
        E->copy();
    else if (N == u"PASTEFROMCLIPBOARD")
        E->paste();
    else if (N == u"CUTTOCLIPBOARD")
        E->cut();
    else if (N == u"CLEARSELECTION") {
        Cursor.removeSelectedText();
        E->setTextCursor(Cursor);
    } else if (N == u"SELECTALL")
        E->selectAll();
    else if (N == u"UNDO")
        E->undo();
    else {
        // The four movements are what is left, and a name not tested above ends as a move to the
        // start of the line. A new method therefore needs its own test before this branch. Lines
        // here are paragraphs of the text, not the rows that wrapping makes.
        const QTextCursor::MoveOperation Op = N == u"GOTOTEXTEND"     ? QTextCursor::End
                                              : N == u"GOTOTEXTBEGIN" ? QTextCursor::Start
                                              : N == u"GOTOLINEEND"   ? QTextCursor::EndOfBlock
                                                                      : QTextCursor::StartOfBlock;
        Cursor.movePosition(Op);
        E->setTextCursor(Cursor);
    }
    return Variant(0);
}

} // namespace tl_iformsrtti_cpp
} // namespace

Variant TtlFormsFunctions::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                      TtlMethodHelper* Caller) {
    const QString& N = MethodName;
    // Lets the free functions above create result objects that belong to this module, without
    // access to its private list.
    const std::function<Variant(TObject*)> Own = [this](TObject* Obj) { return Owned(Obj); };
    // The classes are compared for identity: ClassType is the class that declares the member,
    // while Instance may be of a descendant, say a label for a method of TControl. The casts rely
    // on that.
    if (ClassType == TtlControl::StaticClass())
        return FormsControlMethod(static_cast<TtlControl*>(Instance), N, Caller, Own);
    if (ClassType == TtlStyledControl::StaticClass()) {
        // No style resources exist: a lookup finds nothing and applying a style changes nothing.
        return Variant(0);
    }
    if (ClassType == TtlCustomEdit::StaticClass())
        return FormsEditMethod(static_cast<TtlCustomEdit*>(Instance), N, Caller, Own);
    if (ClassType == TtlMemo::StaticClass()) return FormsMemoMethod(static_cast<TtlMemo*>(Instance), N);
    if (ClassType == TtlCustomListBox::StaticClass())
        return FormsListMethod(static_cast<TtlCustomListBox*>(Instance), N, Caller, Own);
    if (ClassType == TtlCustomComboBox::StaticClass()) {
        auto* C = static_cast<TtlCustomComboBox*>(Instance);
        // Raises for a box whose widget is gone, before the name is looked at.
        QComboBox* B = C->Box();
        if (N == u"CLEAR")
            B->clear();
        else if (N == u"DROPDOWN")
            B->showPopup();
        else if (N == u"LISTITEMS.GET")
            return tlObjectToVariant(ItemOfRow(C, B, Caller->GetVParam(0).ToInt()));
        // Assigning ListItems[] changes nothing: the items are the box's own.
        return Variant(0);
    }
    // Tested before the branch for existing forms, which would take Instance for a form.
    // InheritsFrom lets the constructor work for each form class, not just for the one that
    // declares it.
    if (ClassType != nullptr && ClassType->InheritsFrom(TtlCommonCustomForm::StaticClass()) &&
        N == u"CREATENEW") {
        // Constructors are told the class the script named.
        TObject* Owner = tlObjectOf(Caller->GetVParam(0));
        // Nil is allowed and makes a form without an owner; an object that is no component cannot
        // own one. The second argument, Dummy, is not read.
        if (Owner != nullptr && !Owner->InheritsFrom(TComponent::StaticClass()))
            throw EConvertError(QStringLiteral("%1 cannot own a form").arg(Owner->ClassName()));
        auto* AOwner = static_cast<TComponent*>(Owner);
        // Created through the class given, so a descendant named in the script gives an object of
        // that descendant.
        return tlObjectToVariant(ClassType->Create(AOwner));
    }
    if (ClassType == TtlCommonCustomForm::StaticClass()) {
        auto* F = static_cast<TtlCommonCustomForm*>(Instance);
        TvekForm* W = F->Form();
        if (N == u"SETBOUNDS") {
            // The numbers describe the area inside the window frame, as setGeometry takes them.
            // Negative sizes become 0.
            W->setGeometry(Caller->GetVParam(0).ToInt(), Caller->GetVParam(1).ToInt(),
                           std::max(0, Caller->GetVParam(2).ToInt()),
                           std::max(0, Caller->GetVParam(3).ToInt()));
        } else if (N == u"CLIENTTOSCREEN") {
            return Owned(new TtlPointF(QPointF(W->mapToGlobal(tlArgPoint(Caller, 0)))));
        } else if (N == u"SCREENTOCLIENT") {
            return Owned(new TtlPointF(QPointF(W->mapFromGlobal(tlArgPoint(Caller, 0)))));
        } else if (N == u"CLOSEQUERY") {
            return Variant(F->CloseQuery());
        } else if (N == u"CLIENTRECT") {
            return Owned(new TtlRectF(QRectF(W->rect())));
        } else if (N == u"RELEASE") {
            // Freed once the current event is done, so that a handler of the form may call it.
            W->hide();
            // The timer carries the handle and not the pointer, as the form may be freed by
            // another way before the event loop gets to it.
            const TObjectHandle H = ObjectToHandle(F);
            QTimer::singleShot(0, [H] { tlFreeIfLive(H); });
        } else if (N == u"CLOSE") {
            W->close();
        } else if (N == u"SHOW") {
            F->Show();
        } else if (N == u"HIDE") {
            F->Hide();
        } else if (N == u"SHOWMODAL") {
            return Variant(F->ShowModal());
        } else if (N == u"CLOSEMODAL") {
            // A result that is set already is kept; a form that has none closes as cancelled.
            W->SetModalResult(W->ModalResult() != mrNone ? W->ModalResult() : mrCancel);
        } else if (N == u"INVALIDATE") {
            W->update();
        } else if (N == u"BEGINUPDATE") {
            W->setUpdatesEnabled(false);
        } else if (N == u"ENDUPDATE") {
            W->setUpdatesEnabled(true);
        }
        return Variant(0);
    }
    // Handles the waiting events inside the script's call, so other handlers may run, and even
    // free objects, before the next statement of the script.
    if (ClassType == TtlApplication::StaticClass() && N == u"PROCESSMESSAGES")
        QCoreApplication::processEvents();
    return Variant(0);
}

Variant TtlFormsFunctions::GetProp(TObject* Instance, TClass ClassType, const QString& PropName) {
    const QString& N = PropName;
    // The branches go by the declaring class, as in CallMethod. A name without a branch falls
    // through to the 0 at the end.
    if (ClassType == TtlControl::StaticClass()) {
        auto* C = static_cast<TtlControl*>(Instance);
        QWidget* W = FormsWidget(C);
        const QPointF Origin = FormsWindowPos(W);
        // Controls are moved but not turned or scaled, so the matrix is a pure translation, 30, 20
        // for a control at that place, and its inverse is the translation by -30, -20.
        if (N == u"ABSOLUTEMATRIX")
            return Owned(
                new TtlMatrix(tlMatrixRecordOf(CreateTranslateMatrix(float(Origin.x()), float(Origin.y())))));
        if (N == u"INVERTABSOLUTEMATRIX")
            return Owned(new TtlMatrix(
                tlMatrixRecordOf(CreateTranslateMatrix(float(-Origin.x()), float(-Origin.y())))));
        if (N == u"ABSOLUTEOPACITY") return Variant(1.0);
        if (N == u"ABSOLUTEWIDTH") return Variant(double(W->width()));
        if (N == u"ABSOLUTEHEIGHT") return Variant(double(W->height()));
        if (N == u"ABSOLUTESCALE") return Owned(new TtlPointF(QPointF(1, 1)));
        if (N == u"ABSOLUTEENABLED") return Variant(W->isEnabled());
        if (N == u"HASEFFECT" || N == u"HASDISABLEPAINTEFFECT" || N == u"HASAFTERPAINTEFFECT" ||
            N == u"INPAINTTO")
            return Variant(false);
        // Asked relative to the window, so a control of a form that is not on screen yet counts as
        // visible if it and the parents between would show with it.
        if (N == u"PARENTEDVISIBLE") return Variant(C->Visible() && W->isVisibleTo(W->window()));
        if (N == u"CHILDRENRECT") return Owned(new TtlRectF(QRectF(W->childrenRect())));
        if (N == u"LOCALRECT" || N == u"CLIPRECT") return Owned(new TtlRectF(QRectF(W->rect())));
        if (N == u"ABSOLUTERECT" || N == u"UPDATERECT") return Owned(new TtlRectF(FormsAbsoluteRect(W)));
        if (N == u"PARENTEDRECT" || N == u"BOUNDSRECT") return Owned(new TtlRectF(QRectF(W->geometry())));
        if (N == u"CANVAS") return FormsPaintCanvas(C->FPaintCanvas);
        if (N == u"AUTOCAPTURE") return Variant(C->FAutoCapture);
        // Not stored apart: the widget's focus policy is the value, and SetProp writes the same
        // policy.
        if (N == u"CANFOCUS") return Variant(W->focusPolicy() != Qt::NoFocus);
        if (N == u"DISABLEFOCUSEFFECT") return Variant(C->FDisableFocusEffect);
        if (N == u"TABORDER") return Variant(C->FTabOrder);
    } else if (ClassType == TtlStyledControl::StaticClass()) {
        if (N == u"STYLELOOKUP") return Variant(static_cast<TtlControl*>(Instance)->StyleLookup);
    } else if (ClassType == TtlCustomEdit::StaticClass()) {
        auto* E = static_cast<TtlCustomEdit*>(Instance);
        QLineEdit* L = E->Edit();
        if (N == u"CARETPOSITION") return Variant(L->cursorPosition());
        // Without a selection the caret counts as its start, with a length of 0.
        if (N == u"SELSTART")
            return Variant(L->hasSelectedText() ? L->selectionStart() : L->cursorPosition());
        if (N == u"SELLENGTH") return Variant(L->hasSelectedText() ? L->selectionLength() : 0);
        // 32767 is the length Qt gives a line edit by default; it reads as 0, meaning no limit.
        // SetProp turns 0 and negative numbers back into it.
        if (N == u"MAXLENGTH") return Variant(L->maxLength() == 32767 ? 0 : L->maxLength());
        if (N == u"SELTEXT") return Variant(L->selectedText());
        if (N == u"SELECTIONFILL") return Owned(new TtlScriptBrush(bkSolid, TAlphaColor(0x802A8ADFu)));
        if (N == u"FILTERCHAR") return Variant(E->FFilterChar);
        if (N == u"TYPING") return Variant(E->FTyping);
    } else if (ClassType == TtlMemo::StaticClass()) {
        const QTextCursor Cursor = static_cast<TtlMemo*>(Instance)->Editor()->textCursor();
        if (N == u"SELSTART") return Variant(Cursor.selectionStart());
        if (N == u"SELLENGTH") return Variant(Cursor.selectionEnd() - Cursor.selectionStart());
        // Qt separates the lines of a selection with U+2029; scripts get line feeds.
        if (N == u"SELTEXT") return Variant(Cursor.selectedText().replace(QChar(0x2029), QLatin1Char('\n')));
    } else if (ClassType == TtlListBoxItem::StaticClass()) {
        auto* I = static_cast<TtlListBoxItem*>(Instance);
        if (N == u"DATA")
            return TObjectHandles::Instance().IsLive(I->FData) ? tlObjectToVariant(HandleToObject(I->FData))
                                                               : Variant(0);
        if (N == u"INDEX") return Variant(I->Index());
    } else if (ClassType == TtlCustomListBox::StaticClass()) {
        TvekListBox* L = static_cast<TtlCustomListBox*>(Instance)->List();
        if (N == u"COUNT") return Variant(L->count());
        if (N == u"ITEMS") return tlObjectToVariant(L->Items());
        if (N == u"ITEMINDEX") return Variant(L->currentRow());
        if (N == u"SELECTED")
            return tlObjectToVariant(ItemOfRow(static_cast<TtlControl*>(Instance), L, L->currentRow()));
    } else if (ClassType == TtlCustomComboBox::StaticClass()) {
        auto* C = static_cast<TtlCustomComboBox*>(Instance);
        if (N == u"COUNT") return Variant(C->Box()->count());
        if (N == u"ITEMS") return tlObjectToVariant(C->Items());
        if (N == u"ITEMINDEX") return Variant(C->Box()->currentIndex());
        if (N == u"SELECTED") return tlObjectToVariant(ItemOfRow(C, C->Box(), C->Box()->currentIndex()));
    } else if (ClassType == TtlCustomForm::StaticClass()) {
        // The properties are declared on TCustomForm, but the members stand in the common
        // ancestor, so the cast goes there.
        auto* F = static_cast<TtlCommonCustomForm*>(Instance);
        if (N == u"MODALRESULT") return Variant(F->ModalResult());
        if (N == u"CANVAS") return FormsPaintCanvas(F->FPaintCanvas);
    }
    return Variant(0);
}

void TtlFormsFunctions::SetProp(TObject* Instance, TClass ClassType, const QString& PropName,
                                const Variant& Value) {
    const QString& N = PropName;
    if (ClassType == TtlControl::StaticClass()) {
        auto* C = static_cast<TtlControl*>(Instance);
        if (N == u"AUTOCAPTURE")
            C->FAutoCapture = Value.ToBool();
        else if (N == u"CANFOCUS")
            FormsWidget(C)->setFocusPolicy(Value.ToBool() ? Qt::StrongFocus : Qt::NoFocus);
        else if (N == u"DISABLEFOCUSEFFECT")
            C->FDisableFocusEffect = Value.ToBool();
        else if (N == u"TABORDER")
            C->FTabOrder = Value.ToInt();
        else if (N == u"BOUNDSRECT") {
            // Goes through SetBounds, so its checks apply and an aligned control is laid out
            // again. The rectangle is copied; changing it later does not move the control.
            TObject* Obj = tlObjectOf(Value);
            if (Obj == nullptr || !Obj->InheritsFrom(TtlRectF::StaticClass()))
                throw EConvertError(QStringLiteral("BoundsRect needs a TtlRectF"));
            const QRectF R = static_cast<TtlRectF*>(Obj)->GetRect();
            C->SetBounds(R.left(), R.top(), R.width(), R.height());
        }
    } else if (ClassType == TtlStyledControl::StaticClass()) {
        if (N == u"STYLELOOKUP") static_cast<TtlControl*>(Instance)->StyleLookup = Value.ToString();
    } else if (ClassType == TtlCustomEdit::StaticClass()) {
        auto* E = static_cast<TtlCustomEdit*>(Instance);
        QLineEdit* L = E->Edit();
        // Setting SelStart drops the selection and puts the caret there, and SelLength then
        // selects from that place. The order matters: SelStart 2 and then SelLength 3 selects the
        // characters 2 to 4, while the reverse order ends without a selection.
        if (N == u"CARETPOSITION")
            L->setCursorPosition(Value.ToInt());
        else if (N == u"SELSTART")
            L->setSelection(Value.ToInt(), 0);
        else if (N == u"SELLENGTH")
            L->setSelection(L->hasSelectedText() ? L->selectionStart() : L->cursorPosition(), Value.ToInt());
        else if (N == u"MAXLENGTH")
            L->setMaxLength(Value.ToInt() <= 0 ? 32767 : Value.ToInt());
        else if (N == u"FILTERCHAR")
            E->SetFilterChar(Value.ToString());
        else if (N == u"TYPING")
            E->FTyping = Value.ToBool();
    } else if (ClassType == TtlMemo::StaticClass()) {
        QPlainTextEdit* E = static_cast<TtlMemo*>(Instance)->Editor();
        QTextCursor Cursor = E->textCursor();
        // Qt counts the end mark of the last paragraph as a character, so the last valid cursor
        // position is one less than the count: 3 for the text "abc", whose count is 4.
        const int Length = E->document()->characterCount() - 1;
        // The limits are applied here, since a position beyond the text is refused by the cursor.
        // KeepAnchor leaves the start in place and moves the other end, which makes the selection.
        if (N == u"SELSTART")
            Cursor.setPosition(std::clamp(Value.ToInt(), 0, Length));
        else if (N == u"SELLENGTH")
            Cursor.setPosition(std::clamp(Cursor.selectionStart() + Value.ToInt(), 0, Length),
                               QTextCursor::KeepAnchor);
        E->setTextCursor(Cursor);
    } else if (ClassType == TtlListBoxItem::StaticClass()) {
        auto* I = static_cast<TtlListBoxItem*>(Instance);
        // The handle is stored, so the object can be freed at will without leaving a dangling
        // pointer in the item.
        if (N == u"DATA")
            I->FData = ObjectToHandle(tlObjectOf(Value));
        else if (N == u"INDEX")
            I->SetIndex(Value.ToInt());
    } else if (ClassType == TtlCustomListBox::StaticClass() ||
               ClassType == TtlCustomComboBox::StaticClass()) {
        const bool IsList = ClassType == TtlCustomListBox::StaticClass();
        // Both kinds of box offer their rows as a TStrings, which lets the checks and the
        // assignment below be written once.
        TStrings* Items =
            IsList ? static_cast<TStrings*>(static_cast<TtlCustomListBox*>(Instance)->List()->Items())
                   : static_cast<TtlCustomComboBox*>(Instance)->Items();
        if (N == u"ITEMS") {
            TObject* Obj = tlObjectOf(Value);
            if (Obj == nullptr || !Obj->InheritsFrom(TStrings::StaticClass()))
                throw EConvertError(QStringLiteral("Items needs a TStrings"));
            // Copies the strings into the box; the script's list stays its own.
            Items->Assign(static_cast<TStrings*>(Obj));
        } else if (N == u"ITEMINDEX") {
            const int I = Value.ToInt();
            // -1 is valid and means that nothing is chosen. The count itself is out of range, so a
            // box of 3 rows takes -1 to 2.
            if (I < -1 || I >= Items->Count())
                throw EListError(QStringLiteral("List index out of bounds (%1)").arg(I));
            if (IsList)
                static_cast<TtlCustomListBox*>(Instance)->List()->setCurrentRow(I);
            else
                static_cast<TtlCustomComboBox*>(Instance)->Box()->setCurrentIndex(I);
        }
    } else if (ClassType == TtlCustomForm::StaticClass()) {
        if (N == u"MODALRESULT") static_cast<TtlCommonCustomForm*>(Instance)->SetModalResult(Value.ToInt());
    }
}

void vekRegisterReportBindings(); // core/bindings/vekClassRTTI.h

void vekRegisterScriptBindings() {
    // Scripts get the modules in this order; an enumeration value registered again by a later module
    // hides the earlier one.
    tlRegisterScriptEngine();
    tlRegisterClassesRTTI();
    // Makes the two module classes known by name before the functions that create the modules are
    // registered.
    RegisterClasses({TtlGraphicsRTTI::StaticClass(), TtlFormsRTTI::StaticClass()});
    tlRegisterRTTIModule(&tlCreateRTTIModule<TtlGraphicsFunctions>);
    // What is registered is a function that creates the module, not a module: its constructor
    // needs the script it is to fill.
    tlRegisterRTTIModule(&tlCreateRTTIModule<TtlFormsFunctions>);
    vekRegisterReportBindings();
    tlRegisterDialogsRTTI();
    tlRegisterIniRTTI();
}

} // namespace vekora
