#pragma once
// The drawing layer the report library draws on: ARGB colours, the canvas font, brushes, 3 x 3
// matrices and a canvas over QPainter. Text goes through one path (TvekTextFrame over QTextLayout,
// design metrics, fractional sizes, hinting off) so that a text measures and draws the same on screen,
// on images and on paper, at any scale.

#include "rtl/TypInfo.h"
#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QGlyphRun>
#include <QtGui/QImage>
#include <QtGui/QPainterPath>
#include <QtGui/QPolygonF>
#include <QtGui/QTextLayout>
#include <QtGui/QTransform>
#include <initializer_list>
#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

namespace vekora {

// 32-bit ARGB colour (alpha in the top byte), held as a signed integer as templates and scripts store
// it: write constants as TAlphaColor(0xFF000000u).
using TAlphaColor = qint32;

QColor AlphaColorToQColor(TAlphaColor Color);
TAlphaColor QColorToAlphaColor(const QColor& Color);

VEK_ENUM(TFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeout)
VEK_SET(TFontStyles, TFontStyle)

// Horizontal and vertical text alignment of the canvas: Leading is left (top), Trailing right (bottom).
enum class TTextAlign { Center, Leading, Trailing };
VEK_ENUM_INFO(TTextAlign, Center, Leading, Trailing)
VEK_ENUM(TFillTextFlag, ftRightToLeft)
VEK_SET(TFillTextFlags, TFillTextFlag)

VEK_ENUM(TCorner, crTopLeft, crTopRight, crBottomLeft, crBottomRight)
VEK_SET(TCorners, TCorner)
inline constexpr TCorners AllCorners{crTopLeft, crTopRight, crBottomLeft, crBottomRight};
VEK_ENUM(TSide, sdTop, sdLeft, sdBottom, sdRight)
VEK_SET(TSides, TSide)
inline constexpr TSides AllSides{sdTop, sdLeft, sdBottom, sdRight};
VEK_ENUM(TCornerType, ctRound, ctBevel, ctInnerRound, ctInnerLine)

VEK_ENUM(TBrushKind, bkNone, bkSolid, bkGradient, bkBitmap, bkResource, bkGrab)
VEK_ENUM(TStrokeCap, scFlat, scRound)
VEK_ENUM(TStrokeJoin, sjMiter, sjRound, sjBevel)
VEK_ENUM(TStrokeDash, sdSolid, sdDash, sdDot, sdDashDot, sdDashDotDot, sdCustom)

// 3 x 3 matrix of floats, row-major (M[row][column]), for row vectors: (x, y, 1) x M.
struct TMatrix {
    float M[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

    static TMatrix Identity() { return TMatrix(); }
    QTransform ToTransform() const;
    static TMatrix FromTransform(const QTransform& T);
    QPointF Map(QPointF P) const;
    friend bool operator==(const TMatrix& A, const TMatrix& B);
};

TMatrix CreateTranslateMatrix(float DX, float DY);
// Rows (cos, sin, 0), (-sin, cos, 0), (0, 0, 1); the angle in radians.
TMatrix CreateRotationMatrix(float Angle);
TMatrix CreateScaleMatrix(float SX, float SY);
// The product M1 x M2: for row vectors, M1 applies first.
TMatrix MatrixMultiply(const TMatrix& M1, const TMatrix& M2);

// The canvas font: family, size in canvas units (pixels of the canvas before its matrix) and style.
struct TFont {
    QString Family = QStringLiteral("Arial");
    float Size = 12;
    TFontStyles Style;

    friend bool operator==(const TFont& A, const TFont& B) {
        return A.Family == B.Family && A.Size == B.Size && A.Style == B.Style;
    }
};

struct TBrush {
    TBrushKind Kind = bkSolid;
    TAlphaColor Color = TAlphaColor(0xFF000000u);
};

struct TStrokeBrush : TBrush {
    float Thickness = 1;
    TStrokeCap Cap = scFlat;
    TStrokeJoin Join = sjMiter;
    TStrokeDash Dash = sdSolid;
    QList<qreal> CustomDash; // lengths in units of the thickness
    float DashOffset = 0;
};

// The QFont every text of the library is shaped with: the family resolved by fontconfig ("Arial" gives
// Liberation Sans), a fractional size in canvas units, no hinting. A style the face does not have is
// synthesized (emboldening by the font engine, italic as the slant of vekItalicShear). The size is in points
// of vekTextDevice(), whose 72 dpi make a point one canvas unit: measure such a font only with that device
// (QFontMetricsF(font, vekTextDevice()) or TvekTextFrame), never with a screen's resolution. Ligatures
// are off: every character keeps a glyph of its own.
QFont vekMakeQFont(const QString& Family, double PixelSize, TFontStyles Style);
// How far an italic text of a family without an italic face leans: its upright glyphs move right by this
// much per unit above the baseline (the tangent of 10, the angle taken in radians).
extern const double vekItalicShear;
// Whether Font asks for italic in a family that has no italic or oblique face, so that TvekTextFrame
// draws the family's upright face slanted by vekItalicShear.
bool vekSlantsUprightFace(const QFont& Font);
// The sizes between which vekMakeQFont's fonts are drawn from their files, in canvas units: below the
// least a font engine draws no glyph at all, and the largest size is where the sizes are cut.
constexpr double vekLeastDrawnFontSize = 0.5;
constexpr double vekMostFontSize = 65000;
QPaintDevice* vekTextDevice();

// One text laid out in a box of a given width: the lines, their width and height. Measuring and drawing
// both use it, so a drawing fills exactly the height that was measured.
class TvekTextFrame {
public:
    TvekTextFrame(const QString& Text, const QFont& Font, double BoxWidth, bool WordWrap, TTextAlign Align,
                  bool RightToLeft);
    TvekTextFrame(const TvekTextFrame&) = delete;
    TvekTextFrame& operator=(const TvekTextFrame&) = delete;

    // The widest line's typographic width; 0 without lines.
    double Width() const { return FWidth; }
    // From the top of the box to the bottom (baseline + descent) of the last line; 0 without lines.
    double Height() const { return FHeight; }
    int LineCount() const;
    // Where line Index starts in the text, how many characters it holds, and its rectangle in the box
    // (the line's aligned text, from the top of its line to the top of the next).
    int LineStart(int Index) const;
    int LineLength(int Index) const;
    QRectF LineRect(int Index) const;
    // The shaped glyphs of line Index in visual order, as Draw paints them (positions from the box's
    // top-left corner): what a document writer places to show the text as drawn.
    QList<QGlyphRun> LineGlyphRuns(int Index) const;
    // Draws the lines with the box's top-left corner at Origin, in the painter's current transform.
    void Draw(QPainter& Painter, QPointF Origin, const QColor& Color) const;
    // The slant the lines are drawn with (vekItalicShear for an upright face drawn italic, else 0).
    double Shear() const { return FShear; }

private:
    QTextLayout FLayout;
    double FShear = 0;
    double FWidth = 0;
    double FHeight = 0;
};

// The height the layout box of a text is given, so that the box never cuts text off vertically.
inline constexpr double vekTextBoxHeight = 65535;

// Where a text's box starts vertically inside Rect for the vertical alignment.
double vekVerticalOffset(const QRectF& Rect, double TextHeight, TTextAlign VAlign);

// A canvas over QPainter. It draws on a paint device (an image, a printer, a widget during its paint
// event) between BeginScene and EndScene, or on a painter the caller keeps active. Coordinates pass
// through the canvas matrix. Operations outside a scene do nothing.
class TCanvas {
public:
    // Paints on Device; BeginScene opens a QPainter on it.
    explicit TCanvas(QPaintDevice* Device);
    // Paints with a painter the caller opened and keeps open (a widget's paint event).
    explicit TCanvas(QPainter* Painter);
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;
    virtual ~TCanvas();

    virtual QString ClassName() const { return QStringLiteral("TCanvasQt"); }
    // The canvas a text layer draws on for this one; nil for a canvas that draws itself.
    virtual TCanvas* WrappedCanvas() const { return nullptr; }

    virtual bool BeginScene();
    virtual void EndScene();
    bool InScene() const { return FPainter != nullptr; }
    QPainter* Painter() const { return FPainter; }
    QPaintDevice* Device() const { return FDevice; }
    virtual int Width() const;
    virtual int Height() const;

    TFont Font;
    TBrush Fill;
    TStrokeBrush Stroke;

    TMatrix Matrix() const { return FMatrix; }
    virtual void SetMatrix(const TMatrix& M);
    virtual void MultiplyMatrix(const TMatrix& M);

    // Saves matrix, clip, font, fill and stroke; RestoreState(n) returns to the state saved as n and
    // drops the ones saved after it.
    virtual int SaveState();
    virtual void RestoreState(int State);

    virtual void IntersectClipRect(const QRectF& Rect);
    virtual void ExcludeClipRect(const QRectF& Rect);
    virtual void ResetClipRect();

    virtual void Clear(TAlphaColor Color);
    virtual void ClearRect(const QRectF& Rect, TAlphaColor Color = 0);
    virtual void DrawLine(QPointF P1, QPointF P2, float Opacity);
    virtual void FillRect(const QRectF& Rect, float XRadius, float YRadius, TCorners Corners, float Opacity,
                          TCornerType CornerType = ctRound);
    virtual void DrawRect(const QRectF& Rect, float XRadius, float YRadius, TCorners Corners, float Opacity,
                          TCornerType CornerType = ctRound);
    virtual void DrawRectSides(const QRectF& Rect, float XRadius, float YRadius, TCorners Corners,
                               float Opacity, TSides Sides, TCornerType CornerType = ctRound);
    virtual void FillEllipse(const QRectF& Rect, float Opacity);
    virtual void DrawEllipse(const QRectF& Rect, float Opacity);
    // Angles in degrees, clockwise from the x axis (y grows downwards).
    virtual void FillArc(QPointF Center, QPointF Radius, float StartAngle, float SweepAngle, float Opacity);
    virtual void DrawArc(QPointF Center, QPointF Radius, float StartAngle, float SweepAngle, float Opacity);
    virtual void FillPath(const QPainterPath& Path, float Opacity);
    virtual void DrawPath(const QPainterPath& Path, float Opacity);
    virtual bool PtInPath(QPointF Point, const QPainterPath& Path) const;
    virtual void FillPolygon(const QPolygonF& Points, float Opacity);
    virtual void DrawPolygon(const QPolygonF& Points, float Opacity);
    virtual void DrawBitmap(const QImage& Bitmap, const QRectF& SrcRect, const QRectF& DstRect, float Opacity,
                            bool HighSpeed = false);
    void SetCustomDash(const QList<qreal>& Dash, float Offset);

    // Text in Rect with the canvas font and the fill colour: wrapped at words when WordWrap, aligned both
    // ways, clipped to Rect. An empty text draws nothing.
    virtual void FillText(const QRectF& Rect, const QString& Text, bool WordWrap, float Opacity,
                          TFillTextFlags Flags, TTextAlign TextAlign,
                          TTextAlign VTextAlign = TTextAlign::Center);
    // Lays Text out as FillText would and sets Rect's right and bottom to the text's width and height. An
    // empty text leaves Rect unchanged.
    virtual void MeasureText(QRectF& Rect, const QString& Text, bool WordWrap, TFillTextFlags Flags,
                             TTextAlign TextAlign, TTextAlign VTextAlign = TTextAlign::Center);
    virtual float TextWidth(const QString& Text);
    // Whether TextWidth(Text) <= Width; often known without laying the text out. A canvas that measures
    // in a way of its own overrides both.
    virtual bool TextFits(const QString& Text, double Width);
    virtual float TextHeight(const QString& Text);

    // The QFont of the canvas font; cached while the font does not change.
    QFont CurrentQFont();

protected:
    // The pen and brush for stroking and filling at an opacity; nullopt-like false when nothing shows.
    bool PrepareStroke(float Opacity);
    bool PrepareFill(float Opacity);
    QPainterPath RectPath(const QRectF& Rect, float XRadius, float YRadius, TCorners Corners,
                          TCornerType CornerType) const;
    void ApplyTransform();
    void SetDevice(QPaintDevice* Device) { FDevice = Device; }

private:
    struct TSavedState {
        TMatrix Matrix;
        bool PainterSaved = false;
        TFont Font;
        TBrush Fill;
        TStrokeBrush Stroke;
    };
    QPaintDevice* FDevice = nullptr;
    QPainter* FPainter = nullptr;
    std::unique_ptr<QPainter> FOwnPainter;
    QPainter* FExternalPainterPtr = nullptr;
    bool FExternalPainter = false;
    QTransform FBaseTransform; // the painter's transform when the scene began
    TMatrix FMatrix;
    // The saved states are the first FStateCount; the slots after them are kept for reuse.
    std::vector<TSavedState> FStates;
    size_t FStateCount = 0;
    TFont FCachedFontKey;
    QFont FCachedFont;
    bool FHasCachedFont = false;
};

// A canvas over an image it owns (the measuring and drawing surface of bitmaps).
class TBitmapCanvas : public TCanvas {
public:
    TBitmapCanvas(int Width, int Height);
    // Ends an open scene while the image still exists (an exception may leave a scene open).
    ~TBitmapCanvas() override;
    QImage& Image() { return FImage; }

private:
    QImage FImage;
};

} // namespace vekora
