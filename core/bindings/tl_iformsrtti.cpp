// Forms and controls for scripts: the widget-backed components, their registration and callbacks.

#include "core/bindings/tl_iformsrtti.h"
#include "core/bindings/tl_iwidgetevents.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekUtils.h"
#include "rtl/Bitmap.h"
#include "rtl/SysUtils.h"
#include "script/bindings/tl_iclassesrtti.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimer>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDial>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>

namespace tl_iformsrtti_cpp {

// The bridge of notify events: the script procedure gets the sender.
class TtlFormsNotifyBridge : public TtlCustomEvent {
public:
    static constexpr int EventParamCount = 1;
    static QString EventClassName() { return QStringLiteral("TtlNotifyEvent"); }
    using TtlCustomEvent::TtlCustomEvent;
    std::any GetMethod() override { return TNotifyEvent(MakeHandler(&TtlFormsNotifyBridge::DoEvent)); }
    std::any GetEmptyMethod() override { return TNotifyEvent(); }
    void DoEvent(TObject* Sender) {
        std::vector<Variant> Args{tlObjectToVariant(Sender)};
        CallHandler(Args);
    }
};

[[noreturn]] void FormsNotSupported(const QString& Member) {
    throw EtlNotSupported(QStringLiteral("%1 is not supported").arg(Member));
}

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
    explicit TtlComboStrings(QComboBox* Box = nullptr) : FBox(Box) {}
    QString Get(int Index) const override {
        Check(Index, 0);
        return FBox->itemText(Index);
    }
    int GetCount() const override { return FBox ? FBox->count() : 0; }
    void Put(int Index, const QString& S) override {
        Check(Index, 0);
        FBox->setItemText(Index, S);
    }
    void Insert(int Index, const QString& S) override {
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
    QPointer<QComboBox> FBox;
};

} // namespace tl_iformsrtti_cpp

using namespace tl_iformsrtti_cpp;

// --- display objects -----------------------------------------------------------------------------------

QWidget* tlContainerOf(TFmxObject* Obj) {
    if (auto* C = dynamic_cast<TtlControl*>(Obj)) return C->Widget();
    if (auto* F = dynamic_cast<TtlCommonCustomForm*>(Obj)) return F->Form();
    return nullptr;
}

void tlPlaceChildWidgets(TFmxObject* Parent) {
    QWidget* Container = tlContainerOf(Parent);
    for (int I = 0; I < Parent->ChildrenCount(); ++I) {
        TFmxObject* Child = Parent->Children(I);
        if (auto* C = dynamic_cast<TtlControl*>(Child); C != nullptr && C->Widget() != nullptr && Container) {
            QWidget* W = C->Widget();
            if (W->parentWidget() != Container) {
                const QRect Geometry = W->geometry();
                W->setParent(Container);
                W->setGeometry(Geometry);
            }
            W->setVisible(C->Visible());
        }
        tlPlaceChildWidgets(Child);
    }
}

TtlControl::TtlControl(TComponent* AOwner) : TFmxObject(AOwner) {
    SetWidget(new QWidget());
}

TtlControl::~TtlControl() {
    delete FWidget.data();
}

void TtlControl::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Left", &TtlControl::Left, &TtlControl::SetLeft);
    P.Prop("Top", &TtlControl::Top, &TtlControl::SetTop);
    P.Prop("Width", &TtlControl::Width, &TtlControl::SetWidth);
    P.Prop("Height", &TtlControl::Height, &TtlControl::SetHeight);
    P.Prop("Enabled", &TtlControl::Enabled, &TtlControl::SetEnabled);
    P.Prop("Visible", &TtlControl::Visible, &TtlControl::SetVisible);
    P.Prop("Hint", &TtlControl::Hint, &TtlControl::SetHint);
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
    const QRect Geometry = FWidget ? FWidget->geometry() : QRect(0, 0, 80, 22);
    delete FWidget.data();
    FWidget = W;
    W->setGeometry(Geometry);
    // Moves reach OnMouseMove without a pressed button too; the filter lives as long as the widget.
    W->setMouseTracking(true);
    W->installEventFilter(new TtlControlEventFilter(this, W));
    if (auto* B = qobject_cast<QAbstractButton*>(W)) {
        QObject::connect(B, &QAbstractButton::clicked, B, [this] { Fire(FOnClick); });
        if (B->isCheckable()) QObject::connect(B, &QAbstractButton::toggled, B, [this] { Fire(FOnChange); });
    }
}

void TtlControl::Fire(const TNotifyEvent& Event) {
    if (Event) Guard([&] { Event(this); });
}

bool TtlControl::Guard(const std::function<void()>& Call) {
    return tlRunHandler(Call);
}

void TtlControl::SetBounds(double X, double Y, double W, double H) {
    if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(W) || !std::isfinite(H) || W < 0 || H < 0)
        throw EConvertError(QStringLiteral("Invalid bounds %1, %2, %3, %4").arg(X).arg(Y).arg(W).arg(H));
    if (FWidget) FWidget->setGeometry(qRound(X), qRound(Y), qRound(W), qRound(H));
}

void TtlControl::SetVisible(bool V) {
    FVisible = V;
    if (FWidget && FWidget->parentWidget()) FWidget->setVisible(V);
}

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
        if (auto* L = qobject_cast<QLabel*>(FWidget)) return L->text();
        if (auto* B = qobject_cast<QAbstractButton*>(FWidget)) return B->text();
        if (auto* G = qobject_cast<QGroupBox*>(FWidget)) return G->title();
        return FText;
    }
    void SetText(const QString& V) override {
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
        if (auto* B = qobject_cast<QAbstractButton*>(FWidget)) B->setChecked(V);
    }
};

// Sliders, scroll bars, dials and progress bars: a value between Min and Max.
class TtlRangeControl : public TtlStyledControl {
    TL_NAMED_CLASS(TtlRangeControl, TtlStyledControl, "TtlRangeControl")
public:
    using TtlStyledControl::TtlStyledControl;
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Min", &TtlRangeControl::Min, &TtlRangeControl::SetMin);
        P.Prop("Max", &TtlRangeControl::Max, &TtlRangeControl::SetMax);
        P.Prop("Value", &TtlRangeControl::Value, &TtlRangeControl::SetValue);
        P.Event("OnChange", &TtlRangeControl::FOnChange, &TtlRangeControl::FOnChange);
    }
    double Min() const { return Get(0); }
    double Max() const { return Get(1); }
    double Value() const { return Get(2); }
    void SetMin(double V) { Set(0, V); }
    void SetMax(double V) { Set(1, V); }
    void SetValue(double V) { Set(2, V); }

protected:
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
        if (!std::isfinite(V) || std::abs(V) > 2e9)
            throw EConvertError(QStringLiteral("Invalid value %1").arg(V));
        const int I = qRound(V);
        if (auto* S = qobject_cast<QAbstractSlider*>(FWidget))
            What == 0 ? S->setMinimum(I) : What == 1 ? S->setMaximum(I) : S->setValue(I);
        else if (auto* B = qobject_cast<QProgressBar*>(FWidget))
            What == 0 ? B->setMinimum(I) : What == 1 ? B->setMaximum(I) : B->setValue(I);
    }
};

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
TL_CONTROL(TtlCustomButton, TtlTextControl, "TCustomButton", new QPushButton())
TL_CONTROL(TtlButton, TtlCustomButton, "TButton", new QPushButton())
TL_CONTROL(TtlSpeedButton, TtlCustomButton, "TSpeedButton", new QPushButton())
TL_CONTROL(TtlExpanderButton, TtlCustomButton, "TExpanderButton", new QPushButton())
TL_CONTROL(TtlGroupBox, TtlTextControl, "TGroupBox", new QGroupBox())
TL_CONTROL(TtlExpander, TtlTextControl, "TExpander", new QGroupBox())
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
TL_RANGE_CONTROL(TtlCustomTrack, TtlRangeControl, "TCustomTrack", new QSlider(Qt::Horizontal))
TL_RANGE_CONTROL(TtlTrack, TtlCustomTrack, "TTrack", new QSlider(Qt::Horizontal))
TL_RANGE_CONTROL(TtlTrackBar, TtlCustomTrack, "TTrackBar", new QSlider(Qt::Horizontal))
TL_RANGE_CONTROL(TtlBitmapTrackBar, TtlTrackBar, "TBitmapTrackBar", new QSlider(Qt::Horizontal))
TL_RANGE_CONTROL(TtlSwitch, TtlCustomTrack, "TSwitch", new QSlider(Qt::Horizontal))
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
        Edit()->setValidator(
            V.isEmpty() ? nullptr
                        : new QRegularExpressionValidator(
                              QRegularExpression(QStringLiteral("[%1]*").arg(QRegularExpression::escape(V))),
                              Edit()));
    }
    QString FFilterChar;
    bool FTyping = false;
    TNotifyEvent FOnChangeTracking, FOnTyping;
};
TL_CONTROL(TtlEdit, TtlCustomEdit, "TEdit", new QLineEdit())

class TtlMemo : public TtlStyledControl {
    TL_NAMED_CLASS(TtlMemo, TtlStyledControl, "TMemo")
public:
    explicit TtlMemo(TComponent* AOwner = nullptr) : TtlStyledControl(AOwner) {
        auto* E = new QPlainTextEdit();
        SetWidget(E);
        QObject::connect(E, &QPlainTextEdit::textChanged, E, [this] {
            Fire(FOnChangeTracking);
            Fire(FOnChange);
        });
    }
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Text", &TtlMemo::Text, &TtlMemo::SetText);
        P.Event("OnChange", &TtlMemo::FOnChange, &TtlMemo::FOnChange);
        P.Event("OnChangeTracking", &TtlMemo::FOnChangeTracking, &TtlMemo::FOnChangeTracking);
    }
    QPlainTextEdit* Editor() const {
        auto* E = qobject_cast<QPlainTextEdit*>(FWidget);
        if (E == nullptr) throw EInvalidPointer(QStringLiteral("The memo's window is gone"));
        return E;
    }
    QString Text() const override { return Editor()->toPlainText(); }
    void SetText(const QString& V) override { Editor()->setPlainText(V); }
    TNotifyEvent FOnChangeTracking;
};

class TtlListBoxItem : public TtlTextControl {
    TL_NAMED_CLASS(TtlListBoxItem, TtlTextControl, "TListBoxItem")
public:
    using TtlTextControl::TtlTextControl;
    TObjectHandle FData = 0;
    int FIndex = 0;
};

class TtlCustomListBox : public TtlStyledControl {
    TL_NAMED_CLASS(TtlCustomListBox, TtlStyledControl, "TCustomListBox")
public:
    explicit TtlCustomListBox(TComponent* AOwner = nullptr) : TtlStyledControl(AOwner) {
        auto* L = new TvekListBox();
        SetWidget(L);
        QObject::connect(L, &QListWidget::currentRowChanged, L, [this] { Fire(FOnChange); });
    }
    TvekListBox* List() const {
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
        FItems = std::make_unique<TtlComboStrings>(B);
        QObject::connect(B, &QComboBox::currentIndexChanged, B, [this] { Fire(FOnChange); });
    }
    std::unique_ptr<TtlComboStrings> FItems;
};

class TtlComboBox : public TtlCustomComboBox {
    TL_NAMED_CLASS(TtlComboBox, TtlCustomComboBox, "TComboBox")
public:
    using TtlCustomComboBox::TtlCustomComboBox;
};

} // namespace tl_iformsrtti_cpp

const std::vector<TtlControlClassInfo>& tlControlClasses() {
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
        {TtlMemo::StaticClass(), "TStyledControl"},
        {TtlListBoxItem::StaticClass(), "TTextControl"},
        {TtlCustomListBox::StaticClass(), "TStyledControl"},
        {TtlListBox::StaticClass(), "TCustomListBox"},
        {TtlCustomComboBox::StaticClass(), "TStyledControl"},
        {TtlComboBox::StaticClass(), "TCustomComboBox"}};
    return Classes;
}

// --- forms ---------------------------------------------------------------------------------------------

TtlCommonCustomForm::TtlCommonCustomForm(TComponent* AOwner) : TFmxObject(AOwner), FForm(new TvekForm()) {
    FForm->resize(320, 240);
    FForm->installEventFilter(new TtlFormEventFilter(this, FForm));
}

TtlCommonCustomForm::~TtlCommonCustomForm() {
    delete FForm.data();
}

void TtlCommonCustomForm::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Caption", &TtlCommonCustomForm::Caption, &TtlCommonCustomForm::SetCaption);
    P.Prop("Left", &TtlCommonCustomForm::Left, &TtlCommonCustomForm::SetLeft);
    P.Prop("Top", &TtlCommonCustomForm::Top, &TtlCommonCustomForm::SetTop);
    P.Prop("Width", &TtlCommonCustomForm::Width, &TtlCommonCustomForm::SetWidth);
    P.Prop("Height", &TtlCommonCustomForm::Height, &TtlCommonCustomForm::SetHeight);
    P.Prop("BorderStyle", &TtlCommonCustomForm::BorderStyle, &TtlCommonCustomForm::SetBorderStyle);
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
    Form()->move(V, Top());
}
void TtlCommonCustomForm::SetTop(int V) {
    Form()->move(Left(), V);
}
void TtlCommonCustomForm::SetWidth(int V) {
    Form()->resize(std::max(0, V), Height());
}
void TtlCommonCustomForm::SetHeight(int V) {
    Form()->resize(Width(), std::max(0, V));
}

void TtlCommonCustomForm::SetBorderStyle(int V) {
    if (V < 0 || V > 4) throw EConvertError(QStringLiteral("Invalid border style %1").arg(V));
    FBorderStyle = V;
    Qt::WindowFlags Flags = Qt::Dialog;
    if (V == 0) Flags |= Qt::FramelessWindowHint;
    if (V == 3 || V == 4) Flags = Qt::Tool;
    if (V == 1 || V == 3) Flags |= Qt::MSWindowsFixedSizeDialogHint;
    Form()->setWindowFlags(Flags);
}

int TtlCommonCustomForm::ModalResult() const {
    return Form()->ModalResult();
}

void TtlCommonCustomForm::SetModalResult(int V) {
    Form()->SetModalResult(V);
}

int TtlCommonCustomForm::ShowModal() {
    tlPlaceChildWidgets(this);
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
    const std::initializer_list<std::pair<const char*, int>> Cursors = {
        {"crDefault", 0},   {"crNone", -1},       {"crArrow", -2},    {"crCross", -3},    {"crIBeam", -4},
        {"crSize", -22},    {"crSizeNESW", -6},   {"crSizeNS", -7},   {"crSizeNWSE", -8}, {"crSizeWE", -9},
        {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12},    {"crNoDrop", -13},  {"crHSplit", -14},
        {"crVSplit", -15},  {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18},      {"crAppStart", -19},
        {"crHelp", -20},    {"crHandPoint", -21}, {"crSizeAll", -22}};
    AddInts(Cursors);
    AddInts({{"bsNone", 0}, {"bsSingle", 1}, {"bsSizeable", 2}, {"bsToolWindow", 3}, {"bsSizeToolWin", 4}});
    AddInts({{"VK_RBUTTON", 2}, {"VKCANCEL", 3},      {"VKMBUTTON", 4},    {"VKBACK", 8},
             {"VKTAB", 9},      {"VKRETURN", 13},     {"VKSHIFT", 16},     {"VKCONTROL", 17},
             {"VKMENU", 18},    {"VKPAUSE", 19},      {"VKCAPITAL", 20},   {"VKESCAPE", 27},
             {"VKSPACE", 32},   {"VKPRIOR", 33},      {"VKNEXT", 34},      {"VKEND", 35},
             {"VKHOME", 36},    {"VKLEFT", 37},       {"VKUP", 38},        {"VKRIGHT", 39},
             {"VKDOWN", 40},    {"VKINSERT", 45},     {"VKDELETE", 46},    {"VKHELP", 47},
             {"VKLWIN", 91},    {"VKRWIN", 92},       {"VKAPPS", 93},      {"VKMULTIPLY", 106},
             {"VKADD", 107},    {"VKSEPARATOR", 108}, {"VKSUBTRACT", 109}, {"VKDECIMAL", 110},
             {"VKDIVIDE", 111}, {"VKNUMLOCK", 144},   {"VKSCROLL", 145}});
    for (int I = 0; I <= 9; ++I)
        S->AddConst(QStringLiteral("VKNUMPAD%1").arg(I), QStringLiteral("Integer"), Variant(96 + I));
    for (int I = 1; I <= 12; ++I)
        S->AddConst(QStringLiteral("VKF%1").arg(I), QStringLiteral("Integer"), Variant(111 + I));
    AddInts(Cursors); // a second pass leaves the existing constants as they are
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
    for (const auto& [Type, Names] : Enums) {
        S->AddEnum(QLatin1String(Type), QLatin1String(Names));
        if (QLatin1String(Type) == QLatin1String("TMouseButton"))
            S->AddEnumSet(QLatin1String(Sets[1].first), QLatin1String(Sets[1].second));
        else if (QLatin1String(Type) == QLatin1String("TFormStyle"))
            S->AddEnumSet(QLatin1String(Sets[2].first), QLatin1String(Sets[2].second));
    }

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
        if (Cls == nullptr) continue;
        const QString Name = Info.Class->ClassName();
        const auto Methods = [&](std::initializer_list<const char*> List) {
            for (const char* Syntax : List) Cls->AddMethod(QLatin1String(Syntax), M);
        };
        const auto Props = [&](std::initializer_list<const char*> List, const char* Type, bool Writable) {
            for (const char* P : List)
                Cls->AddProperty(QLatin1String(P), QLatin1String(Type), G, Writable ? W : TtlSetValueEvent());
        };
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
            Events({"OnChange"});
        } else if (Name == u"TCustomTrack") {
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
    FOwned.push_back(ObjectToHandle(FApplication));
    S->AddObject(QStringLiteral("Application"), FApplication);
}

TtlFormsFunctions::~TtlFormsFunctions() {
    for (auto It = FOwned.rbegin(); It != FOwned.rend(); ++It) tlFreeIfLive(*It);
}

Variant TtlFormsFunctions::Owned(TObject* Obj) {
    FOwned.push_back(ObjectToHandle(Obj));
    return tlObjectToVariant(Obj);
}

namespace tl_iformsrtti_cpp {

QPointF FormsWindowPos(const QWidget* W) {
    return QPointF(W->mapTo(W->window(), QPoint(0, 0)));
}

QRectF FormsAbsoluteRect(const QWidget* W) {
    return QRectF(FormsWindowPos(W), QSizeF(W->size()));
}

QWidget* FormsWidget(TtlControl* C) {
    QWidget* W = C->Widget();
    if (W == nullptr) throw EInvalidPointer(QStringLiteral("The control's window is gone"));
    return W;
}

Variant FormsControlMethod(TtlControl* C, const QString& N, TtlMethodHelper* Caller,
                           const std::function<Variant(TObject*)>& Own) {
    if (N == u"ADDOBJECT") {
        C->AddObject(FormsArgObject<TFmxObject>(Caller, 0));
        tlPlaceChildWidgets(C);
    } else if (N == u"REMOVEOBJECT") {
        auto* Obj = FormsArgObject<TFmxObject>(Caller, 0);
        if (Obj->Parent() != C) return Variant(0);
        C->RemoveObject(Obj);
        if (auto* Child = dynamic_cast<TtlControl*>(Obj); Child && Child->Widget())
            Child->Widget()->setParent(nullptr);
    } else if (N == u"SETBOUNDS") {
        C->SetBounds(FormsArgFloat(Caller, 0), FormsArgFloat(Caller, 1), FormsArgFloat(Caller, 2),
                     FormsArgFloat(Caller, 3));
    } else if (N == u"ABSOLUTETOLOCAL" || N == u"LOCALTOABSOLUTE") {
        const QPointF P = tlArgPoint(Caller, 0), Origin = FormsWindowPos(FormsWidget(C));
        return Own(new TtlPointF(N == u"ABSOLUTETOLOCAL" ? P - Origin : P + Origin));
    } else if (N == u"ABSOLUTETOLOCALVECTOR" || N == u"LOCALTOABSOLUTEVECTOR") {
        // Vectors are directions: moving the origin leaves them as they are.
        auto* V = FormsArgObject<TtlVector>(Caller, 0);
        return Own(new TtlVector(V->GetRect()));
    } else if (N == u"POINTINOBJECT") {
        return Variant(FormsAbsoluteRect(FormsWidget(C))
                           .contains(QPointF(FormsArgFloat(Caller, 0), FormsArgFloat(Caller, 1))));
    } else if (N == u"BEGINUPDATE") {
        FormsWidget(C)->setUpdatesEnabled(false);
    } else if (N == u"ENDUPDATE") {
        FormsWidget(C)->setUpdatesEnabled(true);
    } else if (N == u"SETFOCUS") {
        bool CanFocus = true;
        if (C->FOnCanFocus) C->FOnCanFocus(C, CanFocus);
        if (CanFocus) FormsWidget(C)->setFocus();
    } else if (N == u"PAINTTO") {
        FormsNotSupported(QStringLiteral("TControl.PaintTo"));
    } else if (N == u"REPAINT") {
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
        const int A = std::clamp(Caller->GetVParam(0).ToInt(), 0, int(L->text().size()));
        return Variant(
            double(L->contentsRect().left() + L->fontMetrics().horizontalAdvance(L->text().left(A))));
    } else if (N == u"CONTENTRECT") {
        return Own(new TtlRectF(QRectF(L->contentsRect())));
    }
    return Variant(0);
}

Variant FormsMemoMethod(TtlMemo* M, const QString& N) {
    QPlainTextEdit* E = M->Editor();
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

Variant TtlFormsFunctions::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                      TtlMethodHelper* Caller) {
    const QString& N = MethodName;
    const std::function<Variant(TObject*)> Own = [this](TObject* Obj) { return Owned(Obj); };
    if (ClassType == TtlControl::StaticClass())
        return FormsControlMethod(static_cast<TtlControl*>(Instance), N, Caller, Own);
    if (ClassType == TtlStyledControl::StaticClass()) {
        // No style resources exist: a lookup finds nothing and applying a style changes nothing.
        return Variant(0);
    }
    if (ClassType == TtlCustomEdit::StaticClass())
        return FormsEditMethod(static_cast<TtlCustomEdit*>(Instance), N, Caller, Own);
    if (ClassType == TtlMemo::StaticClass()) return FormsMemoMethod(static_cast<TtlMemo*>(Instance), N);
    if (ClassType == TtlCustomListBox::StaticClass()) {
        TvekListBox* L = static_cast<TtlCustomListBox*>(Instance)->List();
        if (N == u"CLEAR")
            L->clear();
        else if (N == u"SELECTALL")
            L->selectAll();
        else if (N == u"CLEARSELECTION")
            L->clearSelection();
        else
            FormsNotSupported(QStringLiteral("TCustomListBox.") + N);
        return Variant(0);
    }
    if (ClassType == TtlCustomComboBox::StaticClass()) {
        QComboBox* B = static_cast<TtlCustomComboBox*>(Instance)->Box();
        if (N == u"CLEAR")
            B->clear();
        else if (N == u"DROPDOWN")
            B->showPopup();
        else
            FormsNotSupported(QStringLiteral("TCustomComboBox.") + N);
        return Variant(0);
    }
    if (ClassType != nullptr && ClassType->InheritsFrom(TtlCommonCustomForm::StaticClass()) &&
        N == u"CREATENEW") {
        // Constructors are told the class the script named.
        TObject* Owner = tlObjectOf(Caller->GetVParam(0));
        if (Owner != nullptr && !Owner->InheritsFrom(TComponent::StaticClass()))
            throw EConvertError(QStringLiteral("%1 cannot own a form").arg(Owner->ClassName()));
        auto* AOwner = static_cast<TComponent*>(Owner);
        return tlObjectToVariant(ClassType->Create(AOwner));
    }
    if (ClassType == TtlCommonCustomForm::StaticClass()) {
        auto* F = static_cast<TtlCommonCustomForm*>(Instance);
        TvekForm* W = F->Form();
        if (N == u"SETBOUNDS") {
            W->setGeometry(Caller->GetVParam(0).ToInt(), Caller->GetVParam(1).ToInt(),
                           std::max(0, Caller->GetVParam(2).ToInt()),
                           std::max(0, Caller->GetVParam(3).ToInt()));
        } else if (N == u"CLIENTTOSCREEN") {
            return Owned(new TtlPointF(QPointF(W->mapToGlobal(tlArgPoint(Caller, 0)))));
        } else if (N == u"SCREENTOCLIENT") {
            return Owned(new TtlPointF(QPointF(W->mapFromGlobal(tlArgPoint(Caller, 0)))));
        } else if (N == u"CLOSEQUERY") {
            return Variant(W->CloseQuery());
        } else if (N == u"CLIENTRECT") {
            return Owned(new TtlRectF(QRectF(W->rect())));
        } else if (N == u"RELEASE") {
            // Freed once the current event is done, so that a handler of the form may call it.
            W->hide();
            const TObjectHandle H = ObjectToHandle(F);
            QTimer::singleShot(0, [H] { tlFreeIfLive(H); });
        } else if (N == u"CLOSE") {
            W->close();
        } else if (N == u"SHOW") {
            tlPlaceChildWidgets(F);
            W->show();
        } else if (N == u"HIDE") {
            W->hide();
        } else if (N == u"SHOWMODAL") {
            return Variant(F->ShowModal());
        } else if (N == u"CLOSEMODAL") {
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
    if (ClassType == TtlApplication::StaticClass() && N == u"PROCESSMESSAGES")
        QCoreApplication::processEvents();
    return Variant(0);
}

Variant TtlFormsFunctions::GetProp(TObject* Instance, TClass ClassType, const QString& PropName) {
    const QString& N = PropName;
    if (ClassType == TtlControl::StaticClass()) {
        auto* C = static_cast<TtlControl*>(Instance);
        QWidget* W = FormsWidget(C);
        const QPointF Origin = FormsWindowPos(W);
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
        if (N == u"PARENTEDVISIBLE") return Variant(C->Visible() && W->isVisibleTo(W->window()));
        if (N == u"CHILDRENRECT") return Owned(new TtlRectF(QRectF(W->childrenRect())));
        if (N == u"LOCALRECT" || N == u"CLIPRECT") return Owned(new TtlRectF(QRectF(W->rect())));
        if (N == u"ABSOLUTERECT" || N == u"UPDATERECT") return Owned(new TtlRectF(FormsAbsoluteRect(W)));
        if (N == u"PARENTEDRECT" || N == u"BOUNDSRECT") return Owned(new TtlRectF(QRectF(W->geometry())));
        if (N == u"CANVAS") return Variant(0); // a control paints only inside its paint event
        if (N == u"AUTOCAPTURE") return Variant(C->FAutoCapture);
        if (N == u"CANFOCUS") return Variant(W->focusPolicy() != Qt::NoFocus);
        if (N == u"DISABLEFOCUSEFFECT") return Variant(C->FDisableFocusEffect);
        if (N == u"TABORDER") return Variant(C->FTabOrder);
    } else if (ClassType == TtlStyledControl::StaticClass()) {
        if (N == u"STYLELOOKUP") return Variant(static_cast<TtlControl*>(Instance)->StyleLookup);
    } else if (ClassType == TtlCustomEdit::StaticClass()) {
        auto* E = static_cast<TtlCustomEdit*>(Instance);
        QLineEdit* L = E->Edit();
        if (N == u"CARETPOSITION") return Variant(L->cursorPosition());
        if (N == u"SELSTART")
            return Variant(L->hasSelectedText() ? L->selectionStart() : L->cursorPosition());
        if (N == u"SELLENGTH") return Variant(L->hasSelectedText() ? L->selectionLength() : 0);
        if (N == u"MAXLENGTH") return Variant(L->maxLength() == 32767 ? 0 : L->maxLength());
        if (N == u"SELTEXT") return Variant(L->selectedText());
        if (N == u"SELECTIONFILL") return Owned(new TtlScriptBrush(bkSolid, TAlphaColor(0x802A8ADFu)));
        if (N == u"FILTERCHAR") return Variant(E->FFilterChar);
        if (N == u"TYPING") return Variant(E->FTyping);
    } else if (ClassType == TtlMemo::StaticClass()) {
        const QTextCursor Cursor = static_cast<TtlMemo*>(Instance)->Editor()->textCursor();
        if (N == u"SELSTART") return Variant(Cursor.selectionStart());
        if (N == u"SELLENGTH") return Variant(Cursor.selectionEnd() - Cursor.selectionStart());
        if (N == u"SELTEXT") return Variant(Cursor.selectedText().replace(QChar(0x2029), QLatin1Char('\n')));
    } else if (ClassType == TtlListBoxItem::StaticClass()) {
        auto* I = static_cast<TtlListBoxItem*>(Instance);
        if (N == u"DATA")
            return TObjectHandles::Instance().IsLive(I->FData) ? tlObjectToVariant(HandleToObject(I->FData))
                                                               : Variant(0);
        if (N == u"INDEX") return Variant(I->FIndex);
    } else if (ClassType == TtlCustomListBox::StaticClass()) {
        TvekListBox* L = static_cast<TtlCustomListBox*>(Instance)->List();
        if (N == u"COUNT") return Variant(L->count());
        if (N == u"ITEMS") return tlObjectToVariant(L->Items());
        if (N == u"ITEMINDEX") return Variant(L->currentRow());
        if (N == u"SELECTED") FormsNotSupported(QStringLiteral("TCustomListBox.Selected"));
    } else if (ClassType == TtlCustomComboBox::StaticClass()) {
        auto* C = static_cast<TtlCustomComboBox*>(Instance);
        if (N == u"COUNT") return Variant(C->Box()->count());
        if (N == u"ITEMS") return tlObjectToVariant(C->Items());
        if (N == u"ITEMINDEX") return Variant(C->Box()->currentIndex());
        if (N == u"SELECTED") FormsNotSupported(QStringLiteral("TCustomComboBox.Selected"));
    } else if (ClassType == TtlCustomForm::StaticClass()) {
        auto* F = static_cast<TtlCommonCustomForm*>(Instance);
        if (N == u"MODALRESULT") return Variant(F->ModalResult());
        if (N == u"CANVAS") return Variant(0); // a form paints only inside its paint event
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
        const int Length = E->document()->characterCount() - 1;
        if (N == u"SELSTART")
            Cursor.setPosition(std::clamp(Value.ToInt(), 0, Length));
        else if (N == u"SELLENGTH")
            Cursor.setPosition(std::clamp(Cursor.selectionStart() + Value.ToInt(), 0, Length),
                               QTextCursor::KeepAnchor);
        E->setTextCursor(Cursor);
    } else if (ClassType == TtlListBoxItem::StaticClass()) {
        auto* I = static_cast<TtlListBoxItem*>(Instance);
        if (N == u"DATA")
            I->FData = ObjectToHandle(tlObjectOf(Value));
        else if (N == u"INDEX")
            I->FIndex = Value.ToInt();
    } else if (ClassType == TtlCustomListBox::StaticClass() ||
               ClassType == TtlCustomComboBox::StaticClass()) {
        const bool IsList = ClassType == TtlCustomListBox::StaticClass();
        TStrings* Items =
            IsList ? static_cast<TStrings*>(static_cast<TtlCustomListBox*>(Instance)->List()->Items())
                   : static_cast<TtlCustomComboBox*>(Instance)->Items();
        if (N == u"ITEMS") {
            TObject* Obj = tlObjectOf(Value);
            if (Obj == nullptr || !Obj->InheritsFrom(TStrings::StaticClass()))
                throw EConvertError(QStringLiteral("Items needs a TStrings"));
            Items->Assign(static_cast<TStrings*>(Obj));
        } else if (N == u"ITEMINDEX") {
            const int I = Value.ToInt();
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
    tlRegisterClassesRTTI();
    tlRegisterRTTIModule(&tlCreateRTTIModule<TtlGraphicsFunctions>);
    tlRegisterRTTIModule(&tlCreateRTTIModule<TtlFormsFunctions>);
    vekRegisterReportBindings();
}
