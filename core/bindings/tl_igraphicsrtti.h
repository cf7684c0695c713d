#pragma once
// Drawing for scripts: the geometry wrappers (rectangles, points, vectors, matrices as objects), fonts,
// brushes, strokes, bitmaps with their canvas, paths and the alpha-colour constants.

#include "core/platform/Graphics.h"
#include "rtl/Handles.h"
#include "rtl/StringList.h"
#include "script/bindings/tl_iclassesrtti.h"
#include <QtGui/QPainterPath>
#include <functional>
#include <memory>
#include <vector>

namespace vekora {

class TBitmap;

// A class whose script name differs from its C++ name (the C++ names of the drawing layer are taken by
// plain records that are no objects).
#define TL_NAMED_CLASS(Self, Parent, ScriptName)                                                             \
public:                                                                                                      \
    using inherited = Parent;                                                                                \
    static TClass StaticClass() {                                                                            \
        static const TClassInfo VekClassInfo =                                                               \
            TClassInfo::Make<Self>(QStringLiteral(ScriptName), Parent::StaticClass());                       \
        return &VekClassInfo;                                                                                \
    }                                                                                                        \
    TClass ClassType() const override {                                                                      \
        return StaticClass();                                                                                \
    }                                                                                                        \
                                                                                                             \
private:

// --- drawing objects ---------------------------------------------------------------------------------

class TtlScriptFont : public TPersistent {
    TL_NAMED_CLASS(TtlScriptFont, TPersistent, "TFont")
public:
    TtlScriptFont() = default;
    // A font of a canvas: changes reach the canvas.
    explicit TtlScriptFont(TFont* Target) : FFont(Target) {}
    static void DeclareProperties(TPropertyBuilder& P);
    QString Family() const { return FFont->Family; }
    void SetFamily(const QString& Value) {
        FFont->Family = Value;
        Changed();
    }
    double Size() const { return FFont->Size; }
    void SetSize(double Value);
    TFontStyles Style() const { return FFont->Style; }
    void SetStyle(TFontStyles Value) {
        FFont->Style = Value;
        Changed();
    }
    TFont* Font() const { return FFont; }
    // Copies family, size and style from another script font.
    void Assign(TPersistent* Source) override;
    // Called after every change (a control's font passes it on to its widget).
    std::function<void()> OnChange;

private:
    void Changed() {
        if (OnChange) OnChange();
    }
    TFont FOwn;
    TFont* FFont = &FOwn;
};

class TtlScriptBrush : public TPersistent {
    TL_NAMED_CLASS(TtlScriptBrush, TPersistent, "TBrush")
public:
    TtlScriptBrush() = default;
    TtlScriptBrush(TBrushKind Kind, TAlphaColor Color);
    explicit TtlScriptBrush(TBrush* Target) : FBrush(Target) {}
    static void DeclareProperties(TPropertyBuilder& P);
    TBrushKind Kind() const { return FBrush->Kind; }
    void SetKind(TBrushKind Value) { FBrush->Kind = Value; }
    TAlphaColor Color() const { return FBrush->Color; }
    void SetColor(TAlphaColor Value) { FBrush->Color = Value; }
    TBrush* Brush() const { return FBrush; }
    TBrushKind FDefaultKind = bkSolid;
    TAlphaColor FDefaultColor = TAlphaColor(0xFF000000u);

private:
    TBrush FOwn;
    TBrush* FBrush = &FOwn;
};

class TtlScriptStrokeBrush : public TtlScriptBrush {
    TL_NAMED_CLASS(TtlScriptStrokeBrush, TtlScriptBrush, "TStrokeBrush")
public:
    TtlScriptStrokeBrush() : TtlScriptBrush(&FOwnStroke), FStroke(&FOwnStroke) {}
    explicit TtlScriptStrokeBrush(TStrokeBrush* Target) : TtlScriptBrush(Target), FStroke(Target) {}
    static void DeclareProperties(TPropertyBuilder& P);
    TStrokeBrush* Stroke() const { return FStroke; }
    double Thickness() const { return FStroke->Thickness; }
    void SetThickness(double Value);

private:
    TStrokeBrush FOwnStroke;
    TStrokeBrush* FStroke;
};

// Classes scripts know by name only (their published properties are all they have).
#define TL_GFX_MARKER(Self, Parent, ScriptName)                                                              \
    class Self : public Parent {                                                                             \
        TL_NAMED_CLASS(Self, Parent, ScriptName)                                                             \
    };
TL_GFX_MARKER(TtlGradientPointMarker, TPersistent, "TGradientPoint")
TL_GFX_MARKER(TtlGradientPointsMarker, TPersistent, "TGradientPoints")
TL_GFX_MARKER(TtlGradientMarker, TPersistent, "TGradient")
TL_GFX_MARKER(TtlBrushBitmapMarker, TPersistent, "TBrushBitmap")
TL_GFX_MARKER(TtlBrushResourceMarker, TPersistent, "TBrushResource")
TL_GFX_MARKER(TtlSplineMarker, TObject, "TSpline")
TL_GFX_MARKER(TtlBoundsMarker, TPersistent, "TBounds")
TL_GFX_MARKER(TtlTransformMarker, TPersistent, "TTransform")

// The lines of a text as TCanvas.MeasureLines lays it out in a rectangle: for each line where it starts
// in the text (from 0), how many characters it holds, its text and its rectangle.
class TtlLineMetricInfo : public TObject {
    TL_NAMED_CLASS(TtlLineMetricInfo, TObject, "TLineMetricInfo")
public:
    TtlLineMetricInfo();
    ~TtlLineMetricInfo() override;
    static void DeclareProperties(TPropertyBuilder& P);
    struct TLine {
        int Index;
        int Length;
        QRectF Rect;
    };
    int Count() const { return int(FLines.size()); }
    // The text of every line, in order.
    TStringList* Lines() const { return FText.get(); }
    const std::vector<TLine>& Metrics() const { return FLines; }
    void SetLines(const QString& Text, std::vector<TLine> Lines);

private:
    std::vector<TLine> FLines;
    std::unique_ptr<TStringList> FText;
};

class TtlScriptPathData : public TPersistent {
    TL_NAMED_CLASS(TtlScriptPathData, TPersistent, "TPathData")
public:
    QPainterPath FPath;
};

class TtlScriptCanvasSaveState : public TPersistent {
    TL_NAMED_CLASS(TtlScriptCanvasSaveState, TPersistent, "TCanvasSaveState")
public:
    int FState = -1;
    TObjectHandle FCanvas = 0;
};

// The canvas scripts draw on. A bitmap's canvas paints a copy of the picture between BeginScene and
// EndScene and hands it back at EndScene; a drawing call outside a scene opens one for that call only.
class TtlScriptCanvas : public TPersistent {
    TL_NAMED_CLASS(TtlScriptCanvas, TPersistent, "TCanvas")
public:
    TtlScriptCanvas() = default;
    explicit TtlScriptCanvas(TBitmap* Bitmap);
    // A canvas over a painter that is already painting (a widget's paint event).
    explicit TtlScriptCanvas(QPainter* Painter);
    ~TtlScriptCanvas() override;
    // The canvas to draw on; raises when its bitmap has been freed.
    TCanvas* Canvas();
    bool BeginScene();
    void EndScene();
    // Runs a drawing call inside a scene: the script's own, or one opened for this call.
    void DrawInScene(const std::function<void(TCanvas*)>& Draw);
    int Width();
    int Height();
    TtlScriptFont* FontWrapper();
    TtlScriptBrush* FillWrapper();
    TtlScriptStrokeBrush* StrokeWrapper();

private:
    TBitmap* LiveBitmap() const;
    QImage FImage;
    std::unique_ptr<TCanvas> FCanvas;
    TObjectHandle FBitmap = 0;
    int FSceneDepth = 0;
    TObjectHandle FFont = 0, FFill = 0, FStroke = 0;
};

class TtlGraphicsFunctions : public TtlRTTIModule {
public:
    explicit TtlGraphicsFunctions(TtlScript* AScript);
    ~TtlGraphicsFunctions() override;

private:
    Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                       TtlMethodHelper* Caller);
    Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
    void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
    Variant CanvasMethod(TtlScriptCanvas* C, const QString& N, TtlMethodHelper* Caller);
    Variant BitmapMethod(TBitmap* B, const QString& N, TtlMethodHelper* Caller);
    TtlScriptCanvas* CanvasOfBitmap(TBitmap* B);
    // Objects this module made for the script; freed with it unless the script freed them first.
    Variant Owned(TObject* Obj);
    std::vector<TObjectHandle> FOwned;
    QHash<TObjectHandle, TObjectHandle> FBitmapCanvases;
};

// Marker component whose presence links the graphics module.
class TtlGraphicsRTTI : public TComponent {
    VEK_CLASS(TtlGraphicsRTTI, TComponent)
public:
    using TComponent::TComponent;
};

// Frees the object behind a handle when it is still alive.
void tlFreeIfLive(TObjectHandle Handle);
// The wrapper argument at Index; raises EConvertError for nil or another class.
QRectF tlArgRect(const TtlMethodHelper* Caller, int Index);
QPointF tlArgPoint(const TtlMethodHelper* Caller, int Index);
// Canvas matrices and script matrices hold the same parts, row by row.
TMatrix tlMatrixOf(const TtlMatrixRecord& M);
TtlMatrixRecord tlMatrixRecordOf(const TMatrix& M);

} // namespace vekora
