#pragma once
// Binding module of the base classes: the object root, persistent objects, collections, lists, string
// lists, streams and components as scripts use them.

#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QPointF>
#include <QtCore/QRectF>

// Geometry records held as objects, so scripts can read and change their parts. A script makes them
// through TObject.Create, so every part starts at 0.
class TtlRectF : public TPersistent {
    VEK_CLASS(TtlRectF, TPersistent)
public:
    TtlRectF() = default;
    explicit TtlRectF(const QRectF& R);
    static void DeclareProperties(TPropertyBuilder& P);
    QRectF GetRect() const;

    float FLeft = 0, FTop = 0, FRight = 0, FBottom = 0;
};

class TtlPointF : public TPersistent {
    VEK_CLASS(TtlPointF, TPersistent)
public:
    TtlPointF() = default;
    explicit TtlPointF(const QPointF& P) : FX(float(P.x())), FY(float(P.y())) {}
    static void DeclareProperties(TPropertyBuilder& P);
    QPointF GetRect() const { return QPointF(FX, FY); }

    float FX = 0, FY = 0;
};

// A vector of X, Y and W.
class TtlVector : public TPersistent {
    VEK_CLASS(TtlVector, TPersistent)
public:
    TtlVector() = default;
    static void DeclareProperties(TPropertyBuilder& P);

    float FX = 0, FY = 0, FW = 0;
};

// A 3-by-3 matrix, row by row.
class TtlMatrix : public TPersistent {
    VEK_CLASS(TtlMatrix, TPersistent)
public:
    TtlMatrix() = default;
    static void DeclareProperties(TPropertyBuilder& P);

    float m11 = 0, m12 = 0, m13 = 0, m21 = 0, m22 = 0, m23 = 0, m31 = 0, m32 = 0, m33 = 0;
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

// Adds the base-class, ini-file and dialog modules to tlRTTIModules (once). Programs that give scripts
// these classes call it before their scripts add their modules.
void tlRegisterClassesRTTI();
