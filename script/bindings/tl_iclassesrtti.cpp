// Base classes for scripts: registration and the callbacks that forward to the run-time classes.

#include "script/bindings/tl_iclassesrtti.h"
#include "rtl/Collection.h"
#include "rtl/Component.h"
#include "rtl/ComponentStream.h"
#include "rtl/Dialogs.h"
#include "rtl/List.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/TypInfo.h"
#include "script/bindings/tl_ievents.h"
#include "script/bindings/tl_ixmlrtti.h"
#include "script/runtime/tl_xml.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QEasingCurve>
#include <QtCore/QEventLoop>
#include <QtCore/QSequentialAnimationGroup>
#include <QtCore/QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace vekora {

namespace {
namespace tl_iclassesrtti_cpp {

// The object argument at Index as a T (nil stays nil); another class is a conversion error.
template <class T> T* ClassesArgObject(const TtlMethodHelper* Caller, int Index) {
    TObject* Obj = tlObjectOf(Caller->GetVParam(Index));
    // The class check has to come before the static_cast, which checks nothing itself. Nil skips
    // the check and comes back as a null pointer, so the method that receives the argument decides
    // what nil means; AddObject, for one, ignores it.
    if (Obj != nullptr && !Obj->InheritsFrom(T::StaticClass()))
        throw EConvertError(
            QStringLiteral("%1 is not a %2").arg(Obj->ClassName(), T::StaticClass()->ClassName()));
    return static_cast<T*>(Obj);
}

int ClassesArgInt(const TtlMethodHelper* Caller, int Index) {
    return static_cast<int>(Caller->GetVParam(Index).ToInt64());
}

QString ClassesArgStr(const TtlMethodHelper* Caller, int Index) {
    return Caller->GetVParam(Index).ToString();
}

TSeekOrigin ClassesSeekOrigin(qint64 Origin) {
    // The three accepted numbers are the values registered for scripts as soFromBeginning,
    // soFromCurrent and soFromEnd, so both places must change together. Any other number raises
    // instead of being cast to an origin that does not exist.
    switch (Origin) {
    case 0: return soBeginning;
    case 1: return soCurrent;
    case 2: return soEnd;
    default: throw EStreamError(QStringLiteral("Invalid seek origin %1").arg(Origin));
    }
}

// Scripts hold bytes in texts one byte per UTF-16 unit (Latin-1): never more bytes than the stream
// still holds are read, and never more than the text has are written.
Variant ClassesStreamRead(TStream* Stream, TtlMethodHelper* Caller) {
    // A negative count becomes 0. The inner max in the next step matters when the position lies
    // beyond the end, where Size minus Position is negative. With Size 10, Position 7 and a
    // requested count of 5, three bytes are read.
    qint64 Count = std::max<qint64>(0, Caller->GetVParam(1).ToInt64());
    Count = std::min(Count, std::max<qint64>(0, Stream->Size() - Stream->Position()));
    QByteArray Bytes(static_cast<qsizetype>(Count), '\0');
    const qint64 Got = Count > 0 ? Stream->Read(Bytes.data(), Count) : 0;
    // Read may deliver fewer bytes than asked for, or a negative result, which counts as none
    // here. Cutting the buffer keeps the zero bytes it was filled with out of the script's text.
    Bytes.truncate(static_cast<qsizetype>(std::max<qint64>(0, Got)));
    // Parameter 0 is the "var Buffer" of the registered Read, so the text goes back through the
    // parameter while the function result carries the number of bytes.
    Caller->SetVParam(0, Variant(QString::fromLatin1(Bytes)));
    return Variant(static_cast<int>(Bytes.size()));
}

Variant ClassesStreamWrite(TStream* Stream, const TtlMethodHelper* Caller) {
    const QString Text = ClassesArgStr(Caller, 0);
    // The count is limited in UTF-16 units before the conversion to Latin-1: for the text "abc", a
    // count of 10 writes three units and a count of -1 writes none. The result is what the stream
    // reports as written, not what was asked for.
    const qint64 Count = std::clamp<qint64>(Caller->GetVParam(1).ToInt64(), 0, Text.size());
    const QByteArray Bytes = Text.left(static_cast<qsizetype>(Count)).toLatin1();
    return Variant(static_cast<int>(Stream->Write(Bytes.constData(), Bytes.size())));
}

// These texts are registered with the script in the TtlClassesFunctions constructor, and
// ClassesFmxCall picks the action by the upper-cased member name. A member added here without a
// branch there can be called but does nothing and returns 0. The parameter order must also match
// the indexes that the branch reads.
const char* const ClassesFmxMembers[] = {
    "function Clone(AOwner: TComponent): TFmxObject",
    "procedure CloneChildFromStream(AStream: TStream)",
    "procedure AddObject(AObject: TFmxObject)",
    "procedure InsertObject(Index: Integer; AObject: TFmxObject)",
    "procedure RemoveObject(AObject: TFmxObject)",
    "procedure Exchange(AObject1: TFmxObject; AObject2: TFmxObject)",
    "procedure DeleteChildren()",
    "procedure BringToFront()",
    "procedure SendToBack()",
    "procedure AddObjectsToList(AList: TList)",
    "procedure GetTabOrderList(List: TList; AChildren: Boolean)",
    "procedure LoadFromStream(AStream: TStream)",
    "procedure SaveToStream(Stream: TStream)",
    "procedure LoadFromBinStream(AStream: TStream)",
    "procedure SaveToBinStream(AStream: TStream)",
    "function FindStyleResource(AStyleLookup: string): TFmxObject",
    "procedure StartAnimation(AName: string)",
    "procedure StopAnimation(AName: string)",
    "procedure StartTriggerAnimation(AInstance: TFmxObject; ATrigger: string)",
    "procedure StartTriggerAnimationWait(AInstance: TFmxObject; ATrigger: string)",
    "procedure StopTriggerAnimation(AInstance: TFmxObject; ATrigger: string)",
    "procedure ApplyTriggerEffect(AInstance: TFmxObject; ATrigger: string)",
    "procedure AnimateFloat(APropertyName: string; NewValue: Single; Duration: Single; AType: "
    "TAnimationType; AInterpolation: TInterpolationType)",
    "procedure AnimateColor(APropertyName: string; NewValue: TAlphaColor; Duration: Single; AType: "
    "TAnimationType; AInterpolation: TInterpolationType)",
    "procedure AnimateFloatDelay(APropertyName: string; NewValue: Single; Duration: Single; Delay: Single; "
    "AType: TAnimationType; AInterpolation: TInterpolationType)",
    "procedure AnimateFloatWait(APropertyName: string; NewValue: Single; Duration: Single; AType: "
    "TAnimationType; AInterpolation: TInterpolationType)",
    "procedure StopPropertyAnimation(APropertyName: string)"};

// N arrives in upper case. The Bin variants of the stream methods share the code of the plain
// ones, so both use one format. AnimateFloat, AnimateColor and AnimateFloatWait have the same
// parameter layout and share a branch; AnimateFloatDelay has its delay at index 3, which moves the
// animation type to 4 and the interpolation to 5. Procedures fall through to the final 0.
Variant ClassesFmxCall(TFmxObject* F, const QString& N, const TtlMethodHelper* Caller) {
    if (N == u"ADDOBJECT")
        F->AddObject(ClassesArgObject<TFmxObject>(Caller, 0));
    else if (N == u"INSERTOBJECT")
        F->InsertObject(ClassesArgInt(Caller, 0), ClassesArgObject<TFmxObject>(Caller, 1));
    else if (N == u"REMOVEOBJECT")
        F->RemoveObject(ClassesArgObject<TFmxObject>(Caller, 0));
    else if (N == u"EXCHANGE")
        F->Exchange(ClassesArgObject<TFmxObject>(Caller, 0), ClassesArgObject<TFmxObject>(Caller, 1));
    else if (N == u"DELETECHILDREN")
        F->DeleteChildren();
    else if (N == u"BRINGTOFRONT")
        F->BringToFront();
    else if (N == u"SENDTOBACK")
        F->SendToBack();
    else if (N == u"ADDOBJECTSTOLIST")
        F->AddObjectsToList(ClassesArgObject<TList>(Caller, 0));
    else if (N == u"GETTABORDERLIST")
        F->GetTabOrderList(ClassesArgObject<TList>(Caller, 0), Caller->GetVParam(1).ToBool());
    else if (N == u"CLONE")
        return tlObjectToVariant(F->Clone(ClassesArgObject<TComponent>(Caller, 0)));
    else if (N == u"ANIMATEFLOAT" || N == u"ANIMATECOLOR" || N == u"ANIMATEFLOATWAIT")
        F->AnimateProperty(ClassesArgStr(Caller, 0), Caller->GetVParam(1).ToDouble(),
                           Caller->GetVParam(2).ToDouble(), 0, ClassesArgInt(Caller, 3),
                           ClassesArgInt(Caller, 4), N == u"ANIMATECOLOR", N == u"ANIMATEFLOATWAIT");
    else if (N == u"ANIMATEFLOATDELAY")
        F->AnimateProperty(ClassesArgStr(Caller, 0), Caller->GetVParam(1).ToDouble(),
                           Caller->GetVParam(2).ToDouble(), Caller->GetVParam(3).ToDouble(),
                           ClassesArgInt(Caller, 4), ClassesArgInt(Caller, 5), false, false);
    else if (N == u"STOPPROPERTYANIMATION")
        F->StopPropertyAnimation(ClassesArgStr(Caller, 0));
    else if (N == u"STARTANIMATION")
        F->StartAnimation(ClassesArgStr(Caller, 0));
    else if (N == u"STOPANIMATION")
        F->StopAnimation(ClassesArgStr(Caller, 0));
    else if (N == u"FINDSTYLERESOURCE")
        return tlObjectToVariant(F->FindStyleResource(ClassesArgStr(Caller, 0)));
    else if (N == u"SAVETOSTREAM" || N == u"SAVETOBINSTREAM")
        F->SaveToStream(ClassesArgObject<TStream>(Caller, 0));
    else if (N == u"LOADFROMSTREAM" || N == u"LOADFROMBINSTREAM")
        F->LoadFromStream(ClassesArgObject<TStream>(Caller, 0));
    else if (N == u"CLONECHILDFROMSTREAM")
        F->CloneChildFromStream(ClassesArgObject<TStream>(Caller, 0));
    // STARTTRIGGERANIMATION, STARTTRIGGERANIMATIONWAIT, STOPTRIGGERANIMATION, APPLYTRIGGEREFFECT: they
    // run the animations and effects that react to a trigger of AInstance; no animation or effect here
    // carries a trigger, so there is nothing to run.
    return Variant(0);
}

} // namespace tl_iclassesrtti_cpp
} // namespace

using namespace tl_iclassesrtti_cpp;

// The record keeps four edges rather than a position and a size: a rectangle at (10, 20) that is
// 30 wide and 40 high is stored as 10, 20, 40, 60. Coordinates are narrowed from double to float
// on the way in.
TtlRectF::TtlRectF(const QRectF& R)
    : TtlRectFRecord{float(R.left()), float(R.top()), float(R.right()), float(R.bottom())} {}

QRectF TtlRectF::GetRect() const {
    // Building from two corners derives the size as right minus left and bottom minus top. Edges
    // in the wrong order therefore give a negative width or height, since nothing normalizes the
    // rectangle.
    return QRectF(QPointF(FLeft, FTop), QPointF(FRight, FBottom));
}

// The parts live in the record base; the property registry wants them as members of the wrapper.
#define TL_RECORD_PART(Wrapper, Name, Field)                                                                 \
    P.Prop(Name, static_cast<float Wrapper::*>(&Wrapper::Field),                                             \
           static_cast<float Wrapper::*>(&Wrapper::Field))

void TtlRectF::DeclareProperties(TPropertyBuilder& P) {
    // The cast inside the macro is needed because FLeft is declared in the record base, so
    // &TtlRectF::FLeft has the type of a pointer to a member of that base and not of TtlRectF.
    TL_RECORD_PART(TtlRectF, "Left", FLeft);
    TL_RECORD_PART(TtlRectF, "Top", FTop);
    TL_RECORD_PART(TtlRectF, "Right", FRight);
    TL_RECORD_PART(TtlRectF, "Bottom", FBottom);
}

void TtlPointF::DeclareProperties(TPropertyBuilder& P) {
    // The published names differ from the field names here: code that looks a part up by name has
    // to ask for pX, not FX.
    TL_RECORD_PART(TtlPointF, "pX", FX);
    TL_RECORD_PART(TtlPointF, "pY", FY);
}

void TtlVector::DeclareProperties(TPropertyBuilder& P) {
    TL_RECORD_PART(TtlVector, "pX", FX);
    TL_RECORD_PART(TtlVector, "pY", FY);
    TL_RECORD_PART(TtlVector, "pW", FW);
}

void TtlMatrix::DeclareProperties(TPropertyBuilder& P) {
    TL_RECORD_PART(TtlMatrix, "m11", m11);
    TL_RECORD_PART(TtlMatrix, "m12", m12);
    TL_RECORD_PART(TtlMatrix, "m13", m13);
    TL_RECORD_PART(TtlMatrix, "m21", m21);
    TL_RECORD_PART(TtlMatrix, "m22", m22);
    TL_RECORD_PART(TtlMatrix, "m23", m23);
    TL_RECORD_PART(TtlMatrix, "m31", m31);
    TL_RECORD_PART(TtlMatrix, "m32", m32);
    TL_RECORD_PART(TtlMatrix, "m33", m33);
}

#undef TL_RECORD_PART

// ---------------------------------------------------------------------------------------------------
// TFmxObject

TFmxObject::~TFmxObject() {
    // A running animation must not reach the object once it is gone.
    for (const QPointer<QAbstractAnimation>& A : FAnimations) delete A.data();
    // The order matters: the animations go first because their callbacks hold a bare pointer to
    // this object, then the children, and last the object leaves its parent's list so that the
    // parent keeps no pointer to freed memory. Without a parent the last step returns at once.
    DeleteChildren();
    SetParent(nullptr);
}

TFmxObject* TFmxObject::Clone(TComponent* AOwner) const {
    // The run-time class is used, so cloning through a TFmxObject pointer still makes an object of
    // the derived class. That also makes the later static_cast to TFmxObject valid.
    TClass Class = ClassType();
    if (!Class->CanCreate())
        throw EtlNotSupported(QStringLiteral("%1 objects cannot be cloned").arg(Class->ClassName()));
    auto* Source = const_cast<TFmxObject*>(this);
    // The unique_ptr owns the copy until everything has succeeded. If a property or a child
    // raises, the half-built copy is deleted, and its destructor deletes the child clones already
    // added to it.
    std::unique_ptr<TObject> Made(Class->Create(AOwner));
    auto* Copy = static_cast<TFmxObject*>(Made.get());
    for (const TPropInfo* P : GetPropInfos(Class)) {
        // Event handlers are not copied, and neither is the name, since the copy may share its
        // owner with the original. Animations and the settings remembered in FKept are not carried
        // over by this loop either.
        if (P->IsReadOnly() || P->Kind() == tkMethod || P->Name().compare(u"Name", Qt::CaseInsensitive) == 0)
            continue;
        P->SetValue(Copy, P->GetValue(Source));
    }
    // Children are cloned recursively and in order, with the same owner as the top copy. Each
    // clone becomes a child of the copy, so the whole tree hangs together through its parents
    // while ownership stays flat.
    for (const TFmxObject* Child : FChildren) Copy->AddObject(Child->Clone(AOwner));
    Made.release();
    return Copy;
}

namespace {

// The easing of an animation: the interpolation's curve at the start, the end or both.
QEasingCurve ClassesEasing(int AnimationType, int Interpolation) {
    // The entries follow the order of the TInterpolationType enumeration registered for scripts,
    // without its first name itLinear. Index 0 here is therefore interpolation 1, itQuadratic;
    // inserting a curve in only one of the two lists would shift all later ones.
    static const QEasingCurve::Type InCurves[] = {
        QEasingCurve::InQuad, QEasingCurve::InCubic, QEasingCurve::InQuart, QEasingCurve::InQuint,
        QEasingCurve::InSine, QEasingCurve::InExpo,  QEasingCurve::InCirc,  QEasingCurve::InElastic,
        QEasingCurve::InBack, QEasingCurve::InBounce};
    // Interpolation 0 and numbers outside the table give a linear movement rather than an error.
    // For a valid one the animation type is an offset within the family: interpolation 2 with type
    // 1 starts at InCubic and lands one further, on OutCubic.
    if (Interpolation < 1 || Interpolation > int(std::size(InCurves)))
        return QEasingCurve(QEasingCurve::Linear);
    // Every curve family lists In, Out, InOut in this order.
    return QEasingCurve(QEasingCurve::Type(InCurves[Interpolation - 1] + std::clamp(AnimationType, 0, 2)));
}

// The value at Progress (0 to 1) between two numbers, or between two colours channel by channel.
Variant ClassesBetween(double From, double To, double Progress, bool IsColor) {
    // From 10 to 20 at progress 0.25 gives 12.5. Progress can leave the range 0 to 1 during a run,
    // because the back and elastic curves overshoot; a plain number then overshoots as well.
    if (!IsColor) return Variant(From + (To - From) * Progress);
    // The step through qint64 is needed because a colour can arrive as a negative signed number,
    // and converting a negative double straight to an unsigned type is undefined. For example,
    // -16777216 becomes 0xFF000000.
    const auto A = quint32(qint64(From)), B = quint32(qint64(To));
    quint32 Result = 0;
    for (int Shift = 0; Shift < 32; Shift += 8) {
        const double CA = (A >> Shift) & 0xFF, CB = (B >> Shift) & 0xFF;
        // Each 8-bit channel moves by itself; interpolating the whole number would let one channel
        // carry into the next. A channel going from 0 to 255 is 128 at progress 0.5. The clamp
        // catches overshooting curves, which would otherwise spill into the neighbouring channel.
        Result |= quint32(std::clamp(qRound(CA + (CB - CA) * Progress), 0, 255)) << Shift;
    }
    // The colour goes back as a signed 32-bit number, so opaque colours with a high top byte are
    // negative, the same form that the conversion above accepts.
    return Variant(qint32(Result));
}

} // namespace

// Animates one property from its present value to NewValue; Duration and Delay are in seconds. It
// checks the property, stops an earlier animation of it, remembers the settings for StartAnimation
// and then either sets the end value at once or runs a Qt animation. With Wait it returns only
// after that animation has ended or been freed, and events are processed meanwhile.
void TFmxObject::AnimateProperty(const QString& PropName, double NewValue, double Duration, double Delay,
                                 int AnimationType, int Interpolation, bool IsColor, bool Wait) {
    const TPropInfo& Prop = FindPropInfo(this, PropName);
    // Refused before anything changes, so a running animation and the remembered settings survive
    // a failed call.
    if (Prop.IsReadOnly())
        throw EPropertyError(QStringLiteral("The property %1 cannot be changed").arg(PropName));
    // Must come before the start value is read: the new movement begins where the old one was
    // stopped, and two animations never pull at the same property through this path.
    StopPropertyAnimation(PropName);
    const double From = Prop.GetValue(this).ToDouble();
    // FKept holds at most one entry per property, compared ignoring case. The old entry is removed
    // before the new one is appended, and this happens even when the value is then set without an
    // animation, so StartAnimation can repeat it later.
    FKept.removeIf(
        [&](const TKeptAnimation& K) { return K.PropName.compare(Prop.Name(), Qt::CaseInsensitive) == 0; });
    FKept.append({Prop.Name(), From, NewValue, Duration, Delay, AnimationType, Interpolation, IsColor});
    // Seconds become whole milliseconds, limited to one hour: 0.25 gives 250 and 5000 gives
    // 3600000. The finite test comes first because converting a NaN to int is undefined; a
    // non-finite duration counts as 0.
    const int Milliseconds = std::isfinite(Duration) ? int(std::clamp(Duration, 0.0, 3600.0) * 1000) : 0;
    const int Pause = std::isfinite(Delay) ? int(std::clamp(Delay, 0.0, 3600.0) * 1000) : 0;
    // Qt animations need an application object and its event loop to advance. Without one, or with
    // no duration, the property jumps to its end value at once and the delay is not observed. An
    // error from the property then goes directly to the caller, with or without Wait.
    if (QCoreApplication::instance() == nullptr || Milliseconds <= 0) {
        Prop.SetValue(this, ClassesBetween(From, NewValue, 1, IsColor));
        return;
    }
    // The Qt animation runs over a plain 0 to 1 progress instead of the property's values, so that
    // ClassesBetween can mix colours channel by channel and the easing curve applies to numbers
    // and colours alike.
    auto* Move = new QVariantAnimation();
    Move->setStartValue(0.0);
    Move->setEndValue(1.0);
    Move->setDuration(Milliseconds);
    Move->setEasingCurve(ClassesEasing(AnimationType, Interpolation));
    const QString Name = Prop.Name();
    // Shared between the callback and this function because, without Wait, the callback runs after
    // this function has returned; with Wait, the text is still needed once the animation and its
    // callback are gone.
    auto Failure = std::make_shared<QString>();
    QObject::connect(Move, &QVariantAnimation::valueChanged, Move,
                     [this, Name, From, NewValue, IsColor, Move, Wait, Failure](const QVariant& V) {
                         // A value the property refuses ends the animation; the error never enters Qt.
                         try {
                             // The property is looked up by name at every step. The bare pointer
                             // to this object stays valid because the destructor deletes the
                             // animations first, and deleting Move also ends this connection.
                             SetPropValue(this, Name, ClassesBetween(From, NewValue, V.toDouble(), IsColor));
                         } catch (const Exception& E) {
                             *Failure = E.Message();
                         } catch (const std::exception& E) {
                             *Failure = QString::fromLocal8Bit(E.what());
                         }
                         // An empty text means that no step has failed. Without Wait nobody is
                         // left to catch an exception, so the message is shown here; with Wait it
                         // is thrown after the loop instead.
                         if (Failure->isEmpty()) return;
                         Move->stop();
                         if (!Wait) ShowMessage(*Failure);
                     });
    // The group plays the optional pause and then the movement, and owns both. Its object name is
    // the property name, which is how StopPropertyAnimation finds it; stopping the group also ends
    // an animation that is still in its pause.
    auto* Group = new QSequentialAnimationGroup();
    Group->setObjectName(Name);
    if (Pause > 0) Group->addPause(Pause);
    Group->addAnimation(Move);
    // Groups delete themselves when they stop, which turns their QPointer null. Dropping those
    // entries here keeps the list from growing with every animation.
    FAnimations.removeAll(nullptr);
    FAnimations.append(Group);
    if (!Wait) {
        // From here on the group belongs to Qt and frees itself when it stops. FAnimations only
        // watches it, so that it can be stopped by name or deleted together with this object.
        Group->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    QEventLoop Loop;
    // Connected before the start, so that an end that comes early is not missed. The connections
    // go away with Loop when the function returns.
    QObject::connect(Group, &QAbstractAnimation::finished, &Loop, &QEventLoop::quit);
    // Freed with its object while waiting: the wait ends too.
    QObject::connect(Group, &QObject::destroyed, &Loop, &QEventLoop::quit);
    // A QPointer is used because the group may already be gone after the start. The loop is
    // entered only while the group is really running; otherwise no signal would be left to end it.
    QPointer<QAbstractAnimation> Running(Group);
    Group->start(QAbstractAnimation::DeleteWhenStopped);
    if (Running && Running->state() == QAbstractAnimation::Running) Loop.exec();
    // This object may have been freed while the loop ran, so nothing after the wait may touch a
    // member. Failure is a local, and the error is raised here, outside Qt's signal handling.
    if (!Failure->isEmpty()) throw EPropertyError(*Failure);
}

// Leaves the property at the value it has reached, whereas StopAnimation moves it to the end
// value. The settings in FKept stay, so StartAnimation still works afterwards. A name with no
// running animation does nothing.
void TFmxObject::StopPropertyAnimation(const QString& PropName) {
    for (const QPointer<QAbstractAnimation>& A : FAnimations)
        if (A && A->objectName().compare(PropName, Qt::CaseInsensitive) == 0) A->stop();
    // Only entries whose group has already been deleted leave the list; a group that has stopped
    // but still exists keeps its entry until a later cleanup.
    FAnimations.removeAll(nullptr);
}

// AName is the name of a property that AnimateProperty has animated on this object before, not the
// name of an animation object. An unknown name does nothing.
void TFmxObject::StartAnimation(const QString& AName) {
    for (const TKeptAnimation& K : FKept)
        if (K.PropName.compare(AName, Qt::CaseInsensitive) == 0) {
            // The copy is essential: AnimateProperty removes this very entry from FKept, which
            // would leave K dangling while its fields are still in use as arguments.
            const TKeptAnimation Run = K; // AnimateProperty keeps it anew
            // The property goes back to its first value because AnimateProperty takes its start
            // from the present value; without this, a second run would start at the end and not
            // move. Passing From twice merely puts the value into the right form, signed for a
            // colour.
            SetPropValue(this, Run.PropName, ClassesBetween(Run.From, Run.From, 0, Run.IsColor));
            AnimateProperty(Run.PropName, Run.To, Run.Duration, Run.Delay, Run.AnimationType,
                            Run.Interpolation, Run.IsColor, false);
            return;
        }
}

void TFmxObject::StopAnimation(const QString& AName) {
    for (const TKeptAnimation& K : FKept)
        if (K.PropName.compare(AName, Qt::CaseInsensitive) == 0) {
            // K can stay a reference here, unlike in StartAnimation, because StopPropertyAnimation
            // changes FAnimations and not FKept.
            StopPropertyAnimation(K.PropName);
            // The end value is set whether or not an animation was running, so a remembered
            // animation that was stopped earlier is also brought to its end.
            SetPropValue(this, K.PropName, ClassesBetween(K.From, K.To, 1, K.IsColor));
            return;
        }
}

TFmxObject* TFmxObject::FindStyleResource(const QString& AStyleLookup) const {
    // Needed because children without a name would match an empty text.
    if (AStyleLookup.isEmpty()) return nullptr;
    // All direct children are compared before any of them is searched deeper, so a direct child
    // wins over a grandchild of the same name, even if that grandchild sits under an earlier
    // child.
    for (TFmxObject* Child : FChildren)
        if (Child->Name().compare(AStyleLookup, Qt::CaseInsensitive) == 0) return Child;
    for (TFmxObject* Child : FChildren)
        if (TFmxObject* Found = Child->FindStyleResource(AStyleLookup)) return Found;
    return nullptr;
}

// The stream of an object: its class name, its name, its properties up to an end marker, then a list
// of its children, each written the same way.
void TFmxObject::WriteObject(const TFmxObject* Obj, TWriter& Writer) {
    // The cast is there only because WriteProperties takes a non-const object.
    auto* Self = const_cast<TFmxObject*>(Obj);
    Writer.WriteString(Obj->ClassName());
    Writer.WriteString(Obj->Name());
    Writer.WriteProperties(Self);
    // The first end marker closes the properties; the begin and end that follow enclose the
    // children, and are written even when there are none. ReadNewObject and ReadObject rely on
    // exactly this order, so a change here needs the same change there.
    Writer.WriteListEnd();
    Writer.WriteListBegin();
    for (const TFmxObject* Child : Obj->FChildren) WriteObject(Child, Writer);
    Writer.WriteListEnd();
}

void TFmxObject::SaveToStream(TStream* AStream) const {
    if (AStream == nullptr) throw EStreamError(QStringLiteral("No stream to write the object to"));
    TWriter Writer(AStream);
    WriteObject(this, Writer);
}

// Expects the reader to stand at the name, with the class name already consumed by the caller.
// Both LoadFromStream and ReadNewObject leave it there.
void TFmxObject::ReadObject(TReader& Reader) {
    Reader.ReadString(); // the name: an object read into keeps its own
    Reader.ReadProperties(this);
    // The present children are deleted before those from the stream are added, so loading replaces
    // the tree instead of appending to it. New children get the same owner as this object.
    DeleteChildren();
    Reader.ReadListBegin();
    while (!Reader.EndOfList()) AddObject(ReadNewObject(Reader, Owner()));
    Reader.ReadListEnd();
}

namespace {
// The class a stream names: a registered one, or the base class itself, which scripts make without
// registering it.
TClass ClassesStreamClass(const QString& ClassName) {
    if (TClass Class = GetClass(ClassName)) return Class;
    // The fallback compares the name exactly, including case. A null result means that the class
    // is unknown, which both callers turn into an EReadError carrying the name.
    return ClassName == TFmxObject::StaticClass()->ClassName() ? TFmxObject::StaticClass() : nullptr;
}
} // namespace

// Makes an object of the class named in the stream and fills it through ReadObject, which calls
// back here for each child, so a whole tree is read by mutual recursion. The caller receives an
// object without a parent and has to add it, and also has to run FixupReferences once the reading
// is complete.
TFmxObject* TFmxObject::ReadNewObject(TReader& Reader, TComponent* AOwner) {
    const QString ClassName = Reader.ReadString();
    TClass Class = ClassesStreamClass(ClassName);
    if (Class == nullptr || !Class->InheritsFrom(TFmxObject::StaticClass()) || !Class->CanCreate())
        throw EReadError(QStringLiteral("The stream holds an object of class %1, which cannot be made here")
                             .arg(ClassName));
    // Held by the unique_ptr until the end, so a read error in the middle of the tree frees this
    // object and the children it already has.
    std::unique_ptr<TObject> Made(Class->Create(AOwner));
    auto* Obj = static_cast<TFmxObject*>(Made.get());
    // The name is read ahead and the stream set back, because ReadObject expects to read the name
    // itself and discards it. The kept copy is applied only after the properties are in.
    const qint64 NameAt = Reader.Position();
    const QString Name = Reader.ReadString();
    Reader.Stream()->SetPosition(NameAt);
    Obj->ReadObject(Reader);
    // The name is dropped when it is empty, not a valid identifier or already taken within the
    // owner. Loading the same stream twice for one owner thus gives a second object that does not
    // take the name, rather than an error.
    if (!Name.isEmpty() && IsValidIdent(Name) &&
        (AOwner == nullptr || AOwner->FindComponent(Name) == nullptr))
        Obj->SetName(Name);
    Made.release();
    return Obj;
}

void TFmxObject::LoadFromStream(TStream* AStream) {
    if (AStream == nullptr) throw EStreamError(QStringLiteral("No stream to read the object from"));
    TReader Reader(AStream);
    const QString ClassName = Reader.ReadString();
    TClass Class = ClassesStreamClass(ClassName);
    // The class in the stream must be this object's class or one of its ancestors, so a derived
    // object can load what a base object wrote but not the reverse. The check comes before
    // ReadObject, so a mismatch leaves the present children untouched.
    if (Class == nullptr || !ClassType()->InheritsFrom(Class))
        throw EReadError(QStringLiteral("The stream holds a %1, which a %2 cannot read")
                             .arg(ClassName, this->ClassName()));
    ReadObject(Reader);
    // Called once for the whole tree after the last child has been read, not once per object.
    Reader.FixupReferences();
}

void TFmxObject::CloneChildFromStream(TStream* AStream) {
    if (AStream == nullptr) throw EStreamError(QStringLiteral("No stream to read the object from"));
    TReader Reader(AStream);
    // Unlike LoadFromStream, this makes a new object and keeps the existing children; the new one
    // is appended as the last child, with the same owner as this object.
    TFmxObject* Child = ReadNewObject(Reader, Owner());
    AddObject(Child);
    Reader.FixupReferences();
}

void TFmxObject::AddObject(TFmxObject* AObject) {
    if (AObject == nullptr) return;
    // Climbs from this object to the root, so both the object itself and each of its ancestors are
    // refused. A cycle would make the recursive walks over the children endless. The check comes
    // before any list changes.
    for (const TFmxObject* P = this; P; P = P->FParent)
        if (P == AObject)
            throw EListError(QStringLiteral("Cannot add an object to itself or to its children"));
    // The object leaves its old parent first, so it is never in two lists. Adding a child that is
    // already here is allowed and moves it to the end.
    if (AObject->FParent) AObject->FParent->FChildren.removeOne(AObject);
    FChildren.append(AObject);
    AObject->FParent = this;
}

void TFmxObject::InsertObject(int Index, TFmxObject* AObject) {
    if (AObject == nullptr) return;
    // The limit is the number of children after the insertion. With three children a new object
    // may take index 0 to 3, while one of the three may only go to 0 to 2, since it adds none. A
    // bad index raises before anything has moved.
    const int CountAfter = ChildrenCount() + (AObject->FParent == this ? 0 : 1);
    if (Index < 0 || Index >= CountAfter)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    // AddObject does the cycle check and the change of parent and always leaves the object last,
    // which is why the move that follows starts from the last position.
    AddObject(AObject);
    FChildren.move(FChildren.size() - 1, Index);
}

void TFmxObject::RemoveObject(TFmxObject* AObject) {
    // An object with another parent is left alone. The removed object is only detached, not
    // deleted, and can be added elsewhere.
    if (AObject == nullptr || AObject->FParent != this) return;
    FChildren.removeOne(AObject);
    AObject->FParent = nullptr;
}

void TFmxObject::Exchange(TFmxObject* AObject1, TFmxObject* AObject2) {
    // indexOf gives -1 for an object that is not a child here, null included; unless both are
    // found, nothing changes.
    const int I1 = FChildren.indexOf(AObject1);
    const int I2 = FChildren.indexOf(AObject2);
    if (I1 >= 0 && I2 >= 0) FChildren.swapItemsAt(I1, I2);
}

void TFmxObject::DeleteChildren() {
    // Each child leaves the list as it is freed; take them one by one from the end.
    while (!FChildren.isEmpty()) {
        // The child is taken out and its parent cleared before the delete, so the
        // SetParent(nullptr) in its destructor returns at once and does not touch this list. The
        // list is read afresh in each round, so no iterator can go stale.
        TFmxObject* Child = FChildren.takeLast();
        Child->FParent = nullptr;
        delete Child;
    }
}

void TFmxObject::BringToFront() {
    // The end of the list counts as the front and index 0 as the back. The guard is needed here
    // because the parent is asked for its count; SendToBack can leave that check to SetIndex.
    if (FParent) SetIndex(FParent->ChildrenCount() - 1);
}

void TFmxObject::SendToBack() {
    SetIndex(0);
}

void TFmxObject::AddObjectsToList(TList* AList) {
    if (AList == nullptr) return;
    // Each child is followed directly by its own descendants, so the result is in depth-first
    // order. This object itself is not added.
    for (TFmxObject* Child : FChildren) {
        AList->Add(Child);
        Child->AddObjectsToList(AList);
    }
}

void TFmxObject::GetTabOrderList(TList* List, bool AChildren) {
    if (List == nullptr) return;
    for (TFmxObject* Child : FChildren) {
        List->Add(Child);
        // With AChildren false only the direct children are listed; with true the order is the
        // same as in AddObjectsToList.
        if (AChildren) Child->GetTabOrderList(List, true);
    }
}

TFmxObject* TFmxObject::Children(int Index) const {
    if (Index < 0 || Index >= FChildren.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FChildren[Index];
}

void TFmxObject::SetParent(TFmxObject* Value) {
    // Covers null to null as well, which is what guarantees that FParent is set in the branch that
    // detaches the object.
    if (Value == FParent) return;
    if (Value) {
        Value->AddObject(this);
    } else {
        FParent->RemoveObject(this);
    }
}

int TFmxObject::Index() const {
    // An object without a parent has index -1. The cast only lets the const object be compared
    // with the list's non-const pointers.
    return FParent ? FParent->FChildren.indexOf(const_cast<TFmxObject*>(this)) : -1;
}

void TFmxObject::SetIndex(int Value) {
    if (!FParent) return;
    QList<TFmxObject*>& Siblings = FParent->FChildren;
    // Out-of-range values are clamped, whereas InsertObject raises for them: among three siblings,
    // 10 becomes 2 and -1 becomes 0. The list contains this object, so its size is at least 1 and
    // the clamp range is valid.
    Siblings.move(Siblings.indexOf(this), std::clamp(Value, 0, int(Siblings.size()) - 1));
}

// Registers the constants, enumerations and base classes with the script. Each class names its
// ancestor by text, and every ancestor is added before its descendants; keep that order when
// adding classes.
TtlClassesFunctions::TtlClassesFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    TtlScript* S = AScript;
    const std::pair<const char*, int> Consts[] = {
        {"fmCreate", 0xFF00},     {"fmOpenRead", 0},        {"fmOpenWrite", 1},      {"fmOpenReadWrite", 2},
        {"fmShareExclusive", 16}, {"fmShareDenyWrite", 32}, {"fmShareDenyNone", 48}, {"soFromBeginning", 0},
        {"soFromCurrent", 1},     {"soFromEnd", 2}};
    for (const auto& [Name, Value] : Consts)
        S->AddConst(QLatin1String(Name), QStringLiteral("Integer"), Variant(Value));
    // The order of the names has to follow the C++ TDuplicates values, because SetProp casts the
    // number it receives to that type.
    S->AddEnum(QStringLiteral("TDuplicates"), QStringLiteral("dupIgnore, dupAccept, dupError"));
    S->AddEnum(QStringLiteral("TPrinterOrientation"), QStringLiteral("poPortrait, poLandscape"));
    // The easing arguments of the display objects' property animations.
    S->AddEnum(QStringLiteral("TAnimationType"), QStringLiteral("atIn, atOut, atInOut"));
    // The position of each name is the number that ClassesEasing receives: itLinear has no curve
    // in its table, and the others follow in the table's order.
    S->AddEnum(QStringLiteral("TInterpolationType"),
               QStringLiteral("itLinear, itQuadratic, itCubic, itQuartic, itQuintic, itSinusoidal, "
                              "itExponential, itCircular, itElastic, itBack, itBounce"));

    // The three callbacks hold a pointer to this module, so it must live as long as the script can
    // call them. M serves methods and indexed properties, G reads plain properties and W writes
    // them.
    const TtlCallMethodNewEvent M = [this](TObject* I, TClass C, const QString& N, TtlMethodHelper* H) {
        return CallMethod(I, C, N, H);
    };
    const TtlGetValueEvent G = [this](TObject* I, TClass C, const QString& N) { return GetProp(I, C, N); };
    const TtlSetValueEvent W = [this](TObject* I, TClass C, const QString& N, const Variant& V) {
        SetProp(I, C, N, V);
    };

    TtlClassVariable* Cls = S->AddClass(TObject::StaticClass(), QString());
    Cls->AddConstructor(QStringLiteral("constructor Create"));
    Cls->AddMethod(QStringLiteral("procedure Free"), M);
    Cls->AddMethod(QStringLiteral("function ClassName: String"), M);

    Cls = S->AddClass(TPersistent::StaticClass(), QStringLiteral("TObject"));
    Cls->AddMethod(QStringLiteral("procedure Assign(Source: TPersistent)"), M);

    S->AddClass(TCollectionItem::StaticClass(), QStringLiteral("TPersistent"));
    Cls = S->AddClass(TCollection::StaticClass(), QStringLiteral("TPersistent"));
    Cls->AddMethod(QStringLiteral("procedure Clear"), M);
    Cls->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), G);
    // The trailing true goes with a read-only property: for collections CallMethod has an
    // ITEMS.GET branch but no ITEMS.SET. The list property of the same name below is registered
    // without it and has both.
    Cls->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"),
                            QStringLiteral("TCollectionItem"), M, true);

    Cls = S->AddClass(TList::StaticClass(), QStringLiteral("TObject"));
    for (const char* Syntax :
         {"function Add(Item: TObject): Integer", "procedure Clear", "procedure Delete(Index: Integer)",
          "function IndexOf(Item: TObject): Integer", "procedure Insert(Index: Integer; Item: TObject)",
          "function Remove(Item: TObject): Integer"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    // Registered with a getter only, as SetProp has no branch for the count of a list.
    Cls->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), G);
    Cls->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("TObject"), M);

    Cls = S->AddClass(TStrings::StaticClass(), QStringLiteral("TPersistent"));
    Cls->AddConstructor(QStringLiteral("constructor Create"));
    for (const char* Syntax :
         {"function Add(const S: string): Integer",
          "function AddObject(const S: string; AObject: TObject): Integer", "procedure Clear",
          "procedure Delete(Index: Integer)", "function IndexOf(const S: string): Integer",
          "function IndexOfName(const Name: string): Integer",
          "function IndexOfObject(AObject: TObject): Integer",
          "procedure Insert(Index: Integer; const S: string)",
          "procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
          "procedure LoadFromFile(const FileName: string)", "procedure LoadFromStream(Stream: TStream)",
          "procedure SaveToFile(const FileName: string)", "procedure Move(CurIndex, NewIndex: Integer)",
          "procedure SaveToStream(Stream: TStream)"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    Cls->AddProperty(QStringLiteral("CommaText"), QStringLiteral("string"), G, W);
    Cls->AddProperty(QStringLiteral("Count"), QStringLiteral("Integer"), G);
    Cls->AddProperty(QStringLiteral("Text"), QStringLiteral("string"), G, W);
    // Read-only as well: CallMethod answers NAMES.GET and nothing else for it. The other indexed
    // properties of TStrings have a GET and a SET branch each.
    Cls->AddIndexProperty(QStringLiteral("Names"), QStringLiteral("Integer"), QStringLiteral("string"), M,
                          true);
    Cls->AddIndexProperty(QStringLiteral("Objects"), QStringLiteral("Integer"), QStringLiteral("TObject"), M);
    Cls->AddIndexProperty(QStringLiteral("Values"), QStringLiteral("String"), QStringLiteral("string"), M);
    Cls->AddDefaultProperty(QStringLiteral("Strings"), QStringLiteral("Integer"), QStringLiteral("string"),
                            M);

    Cls = S->AddClass(TStringList::StaticClass(), QStringLiteral("TStrings"));
    Cls->AddMethod(QStringLiteral("function Find(s: String; var Index: Integer): Boolean"), M);
    Cls->AddMethod(QStringLiteral("procedure Sort"), M);
    Cls->AddProperty(QStringLiteral("Duplicates"), QStringLiteral("TDuplicates"), G, W);
    Cls->AddProperty(QStringLiteral("Sorted"), QStringLiteral("Boolean"), G, W);

    Cls = S->AddClass(TStream::StaticClass(), QStringLiteral("TObject"));
    for (const char* Syntax : {"function Read(var Buffer: string; Count: Longint): Longint",
                               "function Write(Buffer: string; Count: Longint): Longint",
                               "function Seek(Offset: Longint; Origin: Word): Longint",
                               "function CopyFrom(Source: TStream; Count: Longint): Longint"})
        Cls->AddMethod(QLatin1String(Syntax), M);
    Cls->AddProperty(QStringLiteral("Position"), QStringLiteral("Longint"), G, W);
    Cls->AddProperty(QStringLiteral("Size"), QStringLiteral("Longint"), G);

    Cls = S->AddClass(TFileStream::StaticClass(), QStringLiteral("TStream"));
    // This constructor is given a callback, unlike the others registered here, because the file
    // name and mode have to reach the C++ constructor; CallMethod handles it under the name
    // CREATE.
    Cls->AddConstructor(QStringLiteral("constructor Create(Filename: String; Mode: Word)"), M);

    Cls = S->AddClass(TMemoryStream::StaticClass(), QStringLiteral("TStream"));
    for (const char* Syntax :
         {"procedure Clear", "procedure LoadFromStream(Stream: TStream)",
          "procedure LoadFromFile(Filename: String)", "procedure SaveToStream(Stream: TStream)",
          "procedure SaveToFile(Filename: String)"})
        Cls->AddMethod(QLatin1String(Syntax), M);

    Cls = S->AddClass(TComponent::StaticClass(), QStringLiteral("TPersistent"));
    Cls->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"));
    Cls->AddProperty(QStringLiteral("Owner"), QStringLiteral("TComponent"), G);

    // No members are added for these wrappers here; their parts are declared in the
    // DeclareProperties methods above.
    for (TClass Wrapper : {TtlRectF::StaticClass(), TtlMatrix::StaticClass(), TtlPointF::StaticClass(),
                           TtlVector::StaticClass()})
        S->AddClass(Wrapper, QStringLiteral("TPersistent"));
    // What drag handlers receive (the event bridges make it).
    S->AddClass(TtlDragObject::StaticClass(), QStringLiteral("TPersistent"));

    Cls = S->AddClass(TFmxObject::StaticClass(), QStringLiteral("TComponent"));
    for (const char* Syntax : ClassesFmxMembers) Cls->AddMethod(QLatin1String(Syntax), M);
    Cls->AddProperty(QStringLiteral("Parent"), QStringLiteral("TFmxObject"), G, W);
    Cls->AddProperty(QStringLiteral("Index"), QStringLiteral("Integer"), G, W);

    tlAddXMLClasses(S);
}

Variant TtlClassesFunctions::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                        TtlMethodHelper* Caller) {
    // ClassType is the class under which the member was registered, not the class of the instance:
    // Add on a TStringList arrives with TStrings. That is why the branches compare for equality,
    // and why a member must be handled in the branch of its registering class. Names come in upper
    // case, and indexed properties end in .GET or .SET, with the index first and the new value
    // second.
    const QString& N = MethodName;
    if (ClassType == TObject::StaticClass()) {
        if (N == u"FREE") {
            // The root item belongs to its document: freeing it alone would leave the document dangling.
            if (auto* Item = Is<TtlXMLItem>(Instance) ? static_cast<TtlXMLItem*>(Instance) : nullptr;
                Item && Item->IsDocumentRoot())
                throw EtlInvalidOperation(QStringLiteral("The root item of an XML document cannot be freed"));
            delete Instance;
        } else if (N == u"CLASSNAME")
            return Variant(Instance->ClassName());
    } else if (ClassType == TPersistent::StaticClass()) {
        if (N == u"ASSIGN")
            static_cast<TPersistent*>(Instance)->Assign(ClassesArgObject<TPersistent>(Caller, 0));
    } else if (ClassType == TCollection::StaticClass()) {
        auto* C = static_cast<TCollection*>(Instance);
        if (N == u"CLEAR")
            C->Clear();
        else if (N == u"ITEMS.GET")
            return tlObjectToVariant(C->Items(ClassesArgInt(Caller, 0)));
    } else if (ClassType == TList::StaticClass()) {
        // ITEMS.GET casts each entry to TObject, so a list handed to scripts must hold nothing but
        // TObject pointers. Items are checked on the way in through ClassesArgObject.
        auto* L = static_cast<TList*>(Instance);
        if (N == u"ADD") return Variant(L->Add(ClassesArgObject<TObject>(Caller, 0)));
        if (N == u"CLEAR")
            L->Clear();
        else if (N == u"DELETE")
            L->Delete(ClassesArgInt(Caller, 0));
        else if (N == u"INDEXOF")
            return Variant(L->IndexOf(ClassesArgObject<TObject>(Caller, 0)));
        else if (N == u"INSERT")
            L->Insert(ClassesArgInt(Caller, 0), ClassesArgObject<TObject>(Caller, 1));
        else if (N == u"REMOVE")
            return Variant(L->Remove(ClassesArgObject<TObject>(Caller, 0)));
        else if (N == u"ITEMS.GET")
            return tlObjectToVariant(static_cast<TObject*>(L->Items(ClassesArgInt(Caller, 0))));
        else if (N == u"ITEMS.SET")
            L->SetItems(ClassesArgInt(Caller, 0), ClassesArgObject<TObject>(Caller, 1));
    } else if (ClassType == TStrings::StaticClass()) {
        // VALUES is the one indexed member here whose index is a text, the name part, while NAMES,
        // OBJECTS and STRINGS take a number.
        auto* L = static_cast<TStrings*>(Instance);
        if (N == u"ADD") return Variant(L->Add(ClassesArgStr(Caller, 0)));
        if (N == u"ADDOBJECT")
            return Variant(L->AddObject(ClassesArgStr(Caller, 0), ClassesArgObject<TObject>(Caller, 1)));
        if (N == u"CLEAR")
            L->Clear();
        else if (N == u"DELETE")
            L->Delete(ClassesArgInt(Caller, 0));
        else if (N == u"INDEXOF")
            return Variant(L->IndexOf(ClassesArgStr(Caller, 0)));
        else if (N == u"INDEXOFNAME")
            return Variant(L->IndexOfName(ClassesArgStr(Caller, 0)));
        else if (N == u"INDEXOFOBJECT")
            return Variant(L->IndexOfObject(ClassesArgObject<TObject>(Caller, 0)));
        else if (N == u"INSERT")
            L->Insert(ClassesArgInt(Caller, 0), ClassesArgStr(Caller, 1));
        else if (N == u"INSERTOBJECT")
            L->InsertObject(ClassesArgInt(Caller, 0), ClassesArgStr(Caller, 1),
                            ClassesArgObject<TObject>(Caller, 2));
        else if (N == u"LOADFROMFILE")
            L->LoadFromFile(ClassesArgStr(Caller, 0));
        else if (N == u"LOADFROMSTREAM")
            L->LoadFromStream(ClassesArgObject<TStream>(Caller, 0));
        else if (N == u"SAVETOFILE")
            L->SaveToFile(ClassesArgStr(Caller, 0));
        else if (N == u"MOVE")
            L->Move(ClassesArgInt(Caller, 0), ClassesArgInt(Caller, 1));
        else if (N == u"SAVETOSTREAM")
            L->SaveToStream(ClassesArgObject<TStream>(Caller, 0));
        else if (N == u"NAMES.GET")
            return Variant(L->Names(ClassesArgInt(Caller, 0)));
        else if (N == u"OBJECTS.GET")
            return tlObjectToVariant(L->Objects(ClassesArgInt(Caller, 0)));
        else if (N == u"OBJECTS.SET")
            L->SetObjects(ClassesArgInt(Caller, 0), ClassesArgObject<TObject>(Caller, 1));
        else if (N == u"VALUES.GET")
            return Variant(L->Values(ClassesArgStr(Caller, 0)));
        else if (N == u"VALUES.SET")
            L->SetValues(ClassesArgStr(Caller, 0), ClassesArgStr(Caller, 1));
        else if (N == u"STRINGS.GET")
            return Variant(L->Strings(ClassesArgInt(Caller, 0)));
        else if (N == u"STRINGS.SET")
            L->SetStrings(ClassesArgInt(Caller, 0), ClassesArgStr(Caller, 1));
    } else if (ClassType == TStringList::StaticClass()) {
        auto* L = static_cast<TStringList*>(Instance);
        if (N == u"FIND") {
            int Index = 0;
            const bool Found = L->Find(ClassesArgStr(Caller, 0), Index);
            // The second parameter is declared var, so the index is written back whether or not
            // the text was found.
            Caller->SetVParam(1, Variant(Index));
            return Variant(Found);
        }
        if (N == u"SORT") L->Sort();
    } else if (ClassType == TStream::StaticClass()) {
        auto* St = static_cast<TStream*>(Instance);
        if (N == u"READ") return ClassesStreamRead(St, Caller);
        if (N == u"WRITE") return ClassesStreamWrite(St, Caller);
        if (N == u"SEEK")
            return Variant(
                St->Seek(Caller->GetVParam(0).ToInt64(), ClassesSeekOrigin(Caller->GetVParam(1).ToInt64())));
        if (N == u"COPYFROM")
            return Variant(
                St->CopyFrom(ClassesArgObject<TStream>(Caller, 0), Caller->GetVParam(1).ToInt64()));
    } else if (ClassType != nullptr && ClassType->InheritsFrom(TFileStream::StaticClass())) {
        // Constructors are told the class the script named.
        if (N == u"CREATE")
            return tlObjectToVariant(new TFileStream(ClassesArgStr(Caller, 0),
                                                     static_cast<quint16>(Caller->GetVParam(1).ToInt64())));
    } else if (ClassType == TFmxObject::StaticClass()) {
        return ClassesFmxCall(static_cast<TFmxObject*>(Instance), N, Caller);
    } else if (ClassType == TMemoryStream::StaticClass()) {
        auto* St = static_cast<TMemoryStream*>(Instance);
        if (N == u"CLEAR")
            St->Clear();
        else if (N == u"LOADFROMSTREAM")
            St->LoadFromStream(ClassesArgObject<TStream>(Caller, 0));
        else if (N == u"LOADFROMFILE")
            St->LoadFromFile(ClassesArgStr(Caller, 0));
        else if (N == u"SAVETOSTREAM")
            St->SaveToStream(ClassesArgObject<TStream>(Caller, 0));
        else if (N == u"SAVETOFILE")
            St->SaveToFile(ClassesArgStr(Caller, 0));
    }
    // Reached by procedures, which have no result, and by names that no branch knows; a misspelt
    // name in a branch therefore shows up as a silent 0 and not as an error.
    return Variant(0);
}

Variant TtlClassesFunctions::GetProp(TObject* Instance, TClass ClassType, const QString& PropName) {
    // Selects by the registering class, as CallMethod does. A property registered with the getter
    // but missing here reads as 0.
    const QString& N = PropName;
    if (ClassType == TCollection::StaticClass()) {
        if (N == u"COUNT") return Variant(static_cast<TCollection*>(Instance)->Count());
    } else if (ClassType == TList::StaticClass()) {
        if (N == u"COUNT") return Variant(static_cast<TList*>(Instance)->Count());
    } else if (ClassType == TStrings::StaticClass()) {
        auto* L = static_cast<TStrings*>(Instance);
        if (N == u"COMMATEXT") return Variant(L->CommaText());
        if (N == u"COUNT") return Variant(L->Count());
        if (N == u"TEXT") return Variant(L->Text());
    } else if (ClassType == TStringList::StaticClass()) {
        auto* L = static_cast<TStringList*>(Instance);
        // The enumeration goes to the script as its number, the form that SetProp takes back.
        if (N == u"DUPLICATES") return Variant(static_cast<int>(L->Duplicates()));
        if (N == u"SORTED") return Variant(L->Sorted());
    } else if (ClassType == TStream::StaticClass()) {
        auto* St = static_cast<TStream*>(Instance);
        if (N == u"POSITION") return Variant(St->Position());
        if (N == u"SIZE") return Variant(St->Size());
    } else if (ClassType == TComponent::StaticClass()) {
        if (N == u"OWNER") return tlObjectToVariant(static_cast<TComponent*>(Instance)->Owner());
    } else if (ClassType == TFmxObject::StaticClass()) {
        auto* F = static_cast<TFmxObject*>(Instance);
        if (N == u"PARENT") return tlObjectToVariant(F->Parent());
        if (N == u"INDEX") return Variant(F->Index());
    }
    return Variant(0);
}

void TtlClassesFunctions::SetProp(TObject* Instance, TClass ClassType, const QString& PropName,
                                  const Variant& Value) {
    const QString& N = PropName;
    if (ClassType == TStrings::StaticClass()) {
        auto* L = static_cast<TStrings*>(Instance);
        if (N == u"COMMATEXT")
            L->SetCommaText(Value.ToString());
        else if (N == u"TEXT")
            L->SetText(Value.ToString());
    } else if (ClassType == TStringList::StaticClass()) {
        auto* L = static_cast<TStringList*>(Instance);
        if (N == u"DUPLICATES") {
            // The value is checked as a 64-bit number before the cast. Narrowing first would turn
            // 4294967296 into 0 and let it pass as a valid setting.
            const qint64 D = Value.ToInt64();
            if (D < dupIgnore || D > dupError)
                throw EConvertError(QStringLiteral("Invalid TDuplicates value %1").arg(D));
            L->SetDuplicates(static_cast<TDuplicates>(D));
        } else if (N == u"SORTED")
            L->SetSorted(Value.ToBool());
    } else if (ClassType == TStream::StaticClass()) {
        if (N == u"POSITION") static_cast<TStream*>(Instance)->SetPosition(Value.ToInt64());
    } else if (ClassType == TFmxObject::StaticClass()) {
        auto* F = static_cast<TFmxObject*>(Instance);
        if (N == u"PARENT") {
            // Nil is allowed and detaches the object from its parent. The class test must precede
            // the static_cast, because a script can assign an object of any class; AddObject then
            // refuses a parent that would close a cycle.
            TObject* P = tlObjectOf(Value);
            if (P != nullptr && !Is<TFmxObject>(P))
                throw EConvertError(QStringLiteral("%1 is not a TFmxObject").arg(P->ClassName()));
            F->SetParent(static_cast<TFmxObject*>(P));
        } else if (N == u"INDEX")
            F->SetIndex(static_cast<int>(Value.ToInt64()));
    }
}

void tlRegisterClassesRTTI() {
    RegisterClass(TtlClassesRTTI::StaticClass());
    // Hands over a function that makes the module rather than a module, because the constructor
    // needs the script it registers its classes with.
    tlRegisterRTTIModule(&tlCreateRTTIModule<TtlClassesFunctions>);
}

} // namespace vekora
