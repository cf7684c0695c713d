#pragma once
// Binding module of the base classes: the object root, persistent objects, collections, lists, string
// lists, streams, components, display objects, the script XML document and geometry records as scripts
// use them.

#include "rtl/Component.h"
#include "rtl/ComponentStream.h"
#include "rtl/List.h"
#include "rtl/Streams.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QAbstractAnimation>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QRectF>

namespace vekora {

// The geometry records the wrappers below hold, part by part as Single values.
struct TtlRectFRecord {
    float FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
};
struct TtlPointFRecord {
    float FX = 0, FY = 0;
};
struct TtlVectorRecord {
    float FX = 0, FY = 0, FW = 0;
};
// A 3-by-3 matrix, row by row.
struct TtlMatrixRecord {
    float m11 = 0, m12 = 0, m13 = 0, m21 = 0, m22 = 0, m23 = 0, m31 = 0, m32 = 0, m33 = 0;
};

// Geometry records held as objects, so scripts can read and change their parts. A script makes them
// through TObject.Create, so every part starts at 0. Host code gets a copy of the record (GetRect) or,
// to change it in place, its address (GetRectP), valid as long as the wrapper lives.
class TtlRectF : public TPersistent, public TtlRectFRecord {
    VEK_CLASS(TtlRectF, TPersistent)
public:
    TtlRectF() = default;
    explicit TtlRectF(const QRectF& R);
    explicit TtlRectF(const TtlRectFRecord& R) : TtlRectFRecord(R) {}
    static void DeclareProperties(TPropertyBuilder& P);
    QRectF GetRect() const;
    TtlRectFRecord* GetRectP() { return this; }
};

class TtlPointF : public TPersistent, public TtlPointFRecord {
    VEK_CLASS(TtlPointF, TPersistent)
public:
    TtlPointF() = default;
    explicit TtlPointF(const QPointF& P) : TtlPointFRecord{float(P.x()), float(P.y())} {}
    explicit TtlPointF(const TtlPointFRecord& P) : TtlPointFRecord(P) {}
    static void DeclareProperties(TPropertyBuilder& P);
    QPointF GetRect() const { return QPointF(FX, FY); }
    TtlPointFRecord* GetRectP() { return this; }
};

class TtlVector : public TPersistent, public TtlVectorRecord {
    VEK_CLASS(TtlVector, TPersistent)
public:
    TtlVector() = default;
    explicit TtlVector(const TtlVectorRecord& V) : TtlVectorRecord(V) {}
    static void DeclareProperties(TPropertyBuilder& P);
    TtlVectorRecord GetRect() const { return *this; }
    TtlVectorRecord* GetRectP() { return this; }
};

class TtlMatrix : public TPersistent, public TtlMatrixRecord {
    VEK_CLASS(TtlMatrix, TPersistent)
public:
    TtlMatrix() = default;
    explicit TtlMatrix(const TtlMatrixRecord& M) : TtlMatrixRecord(M) {}
    static void DeclareProperties(TPropertyBuilder& P);
    TtlMatrixRecord GetRect() const { return *this; }
};

// Scripts see these under their usual names; the C++ names stay apart from other modules' own.
class EtlNotSupported : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ENotSupportedError"); }
};
class EtlInvalidOperation : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EInvalidOperation"); }
};

// The base of display objects: a component with an ordered list of child objects. A parent frees its
// children; a child freed first leaves its parent's list. Styles, animations and the object streams of
// a display toolkit have no meaning here: scripts calling them get EtlNotSupported.
class TFmxObject : public TComponent {
    VEK_CLASS(TFmxObject, TComponent)
public:
    explicit TFmxObject(TComponent* AOwner) : TComponent(AOwner) {}
    ~TFmxObject() override;

    // Makes AObject the last child (taking it from its former parent); nil is ignored. Raises EListError
    // when AObject is this object or one of its ancestors.
    void AddObject(TFmxObject* AObject);
    // As AddObject, then moves it to Index (0..ChildrenCount-1).
    void InsertObject(int Index, TFmxObject* AObject);
    // Takes AObject out of the children without freeing it; ignored when it is not a child.
    void RemoveObject(TFmxObject* AObject);
    // Swaps the places of two children; ignored unless both are children.
    void Exchange(TFmxObject* AObject1, TFmxObject* AObject2);
    void DeleteChildren();
    void BringToFront();
    void SendToBack();
    // Appends every descendant, depth first, to AList.
    void AddObjectsToList(TList* AList);
    // Appends the children (and with AChildren their descendants) in order to List.
    void GetTabOrderList(TList* List, bool AChildren);

    int ChildrenCount() const { return FChildren.size(); }
    TFmxObject* Children(int Index) const;
    TFmxObject* Parent() const { return FParent; }
    // Nil takes the object out of its parent.
    void SetParent(TFmxObject* Value);
    // The place among the parent's children; -1 without a parent.
    int Index() const;
    // Moves the object among its siblings (clamped to the list); ignored without a parent.
    void SetIndex(int Value);

    // A new object of the same class owned by AOwner, with the values of every writable published
    // property (not the name or the event handlers) and clones of the children. Raises
    // EtlNotSupported for a class that cannot be made.
    TFmxObject* Clone(TComponent* AOwner) const;
    // Moves the published number property PropName (a colour with IsColor, channel by channel) from its
    // value to NewValue in Duration seconds, after Delay seconds, eased by Interpolation (0 linear, 1
    // quadratic, 2 cubic, 3 quartic, 4 quintic, 5 sinusoidal, 6 exponential, 7 circular, 8 elastic, 9
    // back, 10 bounce) at its start, end or both (AnimationType 0, 1, 2). An animation of the same
    // property stops first. With Wait the call returns when it has ended. Without an event loop, or
    // with no duration, the property takes NewValue at once.
    void AnimateProperty(const QString& PropName, double NewValue, double Duration, double Delay,
                         int AnimationType, int Interpolation, bool IsColor, bool Wait);
    // Stops the animations of PropName where they are.
    void StopPropertyAnimation(const QString& PropName);
    // The animations AnimateProperty made are kept by their property's name. StartAnimation runs the
    // named one again from its start value; StopAnimation ends it, the property taking its end value.
    // A name no animation has does nothing.
    void StartAnimation(const QString& AName);
    void StopAnimation(const QString& AName);
    // The descendant (children first, then theirs) named AStyleLookup, case-insensitively; null when
    // there is none. The object tree is the only style tree here.
    TFmxObject* FindStyleResource(const QString& AStyleLookup) const;

    // The object's class, published properties and children through the component stream. Load reads
    // them into this object, whose class must be the stream's or one it derives from; the children are
    // replaced by the stream's, made with this object's owner (a child keeps its stored name when the
    // owner has no other component of that name). Raises EReadError for a stream that holds no object.
    void SaveToStream(TStream* AStream) const;
    void LoadFromStream(TStream* AStream);
    // Reads one object from AStream and makes it the last child.
    void CloneChildFromStream(TStream* AStream);

private:
    struct TKeptAnimation {
        QString PropName;
        double From, To, Duration, Delay;
        int AnimationType, Interpolation;
        bool IsColor;
    };
    static void WriteObject(const TFmxObject* Obj, TWriter& Writer);
    // Reads the properties and the children of the object whose class name was read already.
    void ReadObject(TReader& Reader);
    static TFmxObject* ReadNewObject(TReader& Reader, TComponent* AOwner);

    QList<TFmxObject*> FChildren;
    TFmxObject* FParent = nullptr;
    QList<QPointer<QAbstractAnimation>> FAnimations;
    QList<TKeptAnimation> FKept;
};

class TtlClassesFunctions : public TtlRTTIModule {
public:
    explicit TtlClassesFunctions(TtlScript* AScript);

private:
    Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                       TtlMethodHelper* Caller);
    Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
    void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

// Marker component whose presence links the base-class module.
class TtlClassesRTTI : public TComponent {
    VEK_CLASS(TtlClassesRTTI, TComponent)
public:
    using TComponent::TComponent;
};

// Adds the base-class module to tlRTTIModules (once) and registers its marker class. Programs that give
// scripts these classes call it before their scripts add their modules; every other binding module
// comes after it, since their classes derive from its classes.
void tlRegisterClassesRTTI();

} // namespace vekora
