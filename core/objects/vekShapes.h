#pragma once
// Lines with optional arrow heads and simple shapes. Both draw in device pixels from the rectangle
// BeginDraw computes; their colour, width and dash come from the frame.

#include "core/objects/vekViews.h"
#include <QtGui/QPolygonF>

VEK_ENUM(TvekShapeKind, skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1,
         skDiagonal2)

class TvekCustomLineView : public TvekStretcheable {
    VEK_CLASS(TvekCustomLineView, TvekStretcheable)
public:
    explicit TvekCustomLineView(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;

    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    QRectF GetVisibleRect() override;

    // The head of an arrow from (X1, Y1) whose tip is (X2, Y2): tip, wing, wing, tip, unrounded.
    static QPolygonF ArrowHead(long double X1, long double Y1, long double X2, long double Y2, long double W,
                               long double L);

    bool FDiagonal = false;
    bool FArrowEnd = false;
    int FArrowLength = 20;
    bool FArrowSolid = false;
    bool FArrowStart = false;
    int FArrowWidth = 5;

protected:
    // Palette variants: 0 straight, 1 diagonal, 2 arrow at the end, 3 at the start, 4 at both.
    void DesignCreated(quint16 Flags) override;

private:
    void DrawArrow(long double X1, long double Y1, long double X2, long double Y2);
};

class TvekLineView : public TvekCustomLineView {
    VEK_CLASS(TvekLineView, TvekCustomLineView)
public:
    explicit TvekLineView(TComponent* AOwner) : TvekCustomLineView(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P);
};

class TvekShapeView : public TvekView {
    VEK_CLASS(TvekShapeView, TvekView)
public:
    explicit TvekShapeView(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;

    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    QRectF GetVisibleRect() override;
    QString Diff(TvekComponent* AComponent) override;
    // The corner radius of a round rectangle in pixels, valid after BeginDraw.
    int CornerRadius() const;

    int FCurve = 0;
    TvekShapeKind FShape = skRectangle;

protected:
    void DesignCreated(quint16 Flags) override;
};

void vekRegisterShapeClasses();
