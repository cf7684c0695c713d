// Drawing for scripts: registration and the callbacks that forward to the canvas and bitmaps.

#include "core/bindings/tl_igraphicsrtti.h"
#include "core/platform/AlphaColors.h"
#include "core/platform/vekTextWidthCache.h"
#include "rtl/Bitmap.h"
#include "rtl/Streams.h"
#include "rtl/SysUtils.h"
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QTextLayout>
#include <cmath>

namespace vekora {

namespace {
namespace tl_igraphicsrtti_cpp {

// Reads parameter Index as an object of class T, or of a class derived from it. Nil raises an
// EConvertError unless AllowNil is set, and then nullptr comes back, so only callers that pass
// AllowNil need to test the result.
template <class T> T* GfxArgObject(const TtlMethodHelper* Caller, int Index, bool AllowNil = false) {
    TObject* Obj = tlObjectOf(Caller->GetVParam(Index));
    if (Obj == nullptr) {
        if (AllowNil) return nullptr;
        throw EConvertError(QStringLiteral("A %1 is needed, not nil").arg(T::StaticClass()->ClassName()));
    }
    // The class check must come before the static_cast below, which checks nothing itself: an
    // object of another class would be read with the wrong layout.
    if (!Obj->InheritsFrom(T::StaticClass()))
        throw EConvertError(
            QStringLiteral("%1 is not a %2").arg(Obj->ClassName(), T::StaticClass()->ClassName()));
    return static_cast<T*>(Obj);
}

float GfxArgFloat(const TtlMethodHelper* Caller, int Index) {
    return static_cast<float>(Caller->GetVParam(Index).ToDouble());
}

int GfxArgInt(const TtlMethodHelper* Caller, int Index) {
    return Caller->GetVParam(Index).ToInt();
}

// Reads a set parameter as a bit mask. With MemberCount 4 the valid masks are 0 to 15: 5 has bits
// 0 and 2 set and passes, while 16, which would need a fifth member, raises an EConvertError, as
// does a negative number.
template <class E> TSet<E> GfxArgSet(const TtlMethodHelper* Caller, int Index, int MemberCount) {
    const qint64 Bits = Caller->GetVParam(Index).ToInt64();
    if (Bits < 0 || Bits >= (qint64(1) << MemberCount))
        throw EConvertError(QStringLiteral("%1 is no valid set of %2 members").arg(Bits).arg(MemberCount));
    return TSet<E>::FromBits(quint64(Bits));
}

// Reads an enum parameter whose values run from 0 to Count - 1. The test is done on the 64-bit
// number before the cast, so a value too big for the enum is refused and not cut down to a valid
// one. Count must be kept equal to the number of members of E.
template <class E> E GfxArgEnum(const TtlMethodHelper* Caller, int Index, int Count) {
    const qint64 V = Caller->GetVParam(Index).ToInt64();
    if (V < 0 || V >= Count)
        throw EConvertError(QStringLiteral("%1 is out of range 0..%2").arg(V).arg(Count - 1));
    return static_cast<E>(V);
}

// The same range check as GfxArgEnum, for a value assigned to a property, where there is no Caller
// to read parameters from.
template <class E> E GfxValueEnum(const Variant& Value, int Count) {
    const qint64 V = Value.ToInt64();
    if (V < 0 || V >= Count)
        throw EConvertError(QStringLiteral("%1 is out of range 0..%2").arg(V).arg(Count - 1));
    return static_cast<E>(V);
}

// The elements of a script array, low bound to high bound.
std::vector<Variant> GfxArrayItems(const Variant& A) {
    std::vector<Variant> Items;
    // Arrays of more than one dimension are refused too, because the loop below indexes with a
    // single number.
    if (!A.IsArray() || A.ArrayDimCount() != 1) throw EConvertError(QStringLiteral("An array is needed"));
    // The script chooses the bounds, so the loop asks for both and does not assume 0. An array
    // declared 1..3 gives three items, and one whose high bound is below its low bound gives an
    // empty list.
    for (int I = A.ArrayLowBound(1); I <= A.ArrayHighBound(1); ++I) Items.push_back(A.GetElement({I}));
    return Items;
}

// Builds a polygon from an array of point objects, in array order. One element that is nil or no
// TtlPointF raises an error for the whole call, so a polygon is never returned with points left
// out.
QPolygonF GfxArgPolygon(const TtlMethodHelper* Caller, int Index) {
    QPolygonF Polygon;
    for (const Variant& V : GfxArrayItems(Caller->GetVParam(Index))) {
        TObject* Obj = tlObjectOf(V);
        if (Obj == nullptr || !Obj->InheritsFrom(TtlPointF::StaticClass()))
            throw EConvertError(QStringLiteral("Polygon points must be TtlPointF objects"));
        Polygon << static_cast<TtlPointF*>(Obj)->GetRect();
    }
    return Polygon;
}

// Pixels of a bitmap as the canvas paints them.
QImage GfxPaintable(const QImage& Image) {
    // An image already in the premultiplied format is returned as it is, sharing its pixels
    // through QImage; otherwise the result is a converted copy. Either way the caller's image is
    // left alone.
    return Image.format() == QImage::Format_ARGB32_Premultiplied
               ? Image
               : Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Fills Rect with Color, replacing what was there. Image itself is changed, and it may come back
// in another pixel format because it is made paintable first. That has to happen before the
// painter opens on it.
void GfxClearRect(QImage& Image, const QRectF& Rect, TAlphaColor Color) {
    Image = GfxPaintable(Image);
    QPainter P(&Image);
    // Source mode writes the colour together with its alpha. With the usual source-over mode,
    // clearing with a fully transparent colour would leave the old pixels as they were.
    P.setCompositionMode(QPainter::CompositionMode_Source);
    P.fillRect(Rect, AlphaColorToQColor(Color));
}

} // namespace tl_igraphicsrtti_cpp
} // namespace

using namespace tl_igraphicsrtti_cpp;

// --- wrappers ----------------------------------------------------------------------------------------

TMatrix tlMatrixOf(const TtlMatrixRecord& M) {
    TMatrix R;
    // The first digit of a field name is the row and the second the column, both from 1, while R.M
    // counts from 0: m31 goes to R.M[2][0]. tlMatrixRecordOf uses the same order, so a matrix
    // converted there and back is unchanged.
    const float Parts[3][3] = {{M.m11, M.m12, M.m13}, {M.m21, M.m22, M.m23}, {M.m31, M.m32, M.m33}};
    for (int I = 0; I < 3; ++I)
        for (int J = 0; J < 3; ++J) R.M[I][J] = Parts[I][J];
    return R;
}

TtlMatrixRecord tlMatrixRecordOf(const TMatrix& M) {
    return TtlMatrixRecord{M.M[0][0], M.M[0][1], M.M[0][2], M.M[1][0], M.M[1][1],
                           M.M[1][2], M.M[2][0], M.M[2][1], M.M[2][2]};
}

void TtlScriptFont::SetSize(double Value) {
    // Written as a negated comparison so that NaN is refused as well: NaN > 0 is false, so the
    // negation is true, whereas Value <= 0 would let NaN through. Infinity is greater than 0 and
    // needs the second test.
    if (!(Value > 0) || !std::isfinite(Value))
        throw EConvertError(QStringLiteral("Invalid font size %1").arg(Value));
    FFont->Size = float(Value);
    Changed();
}

// Copies the values of the other font into the font this wrapper points to. The pointer itself
// stays, so a wrapper for a canvas's font still changes that canvas afterwards. A source that is
// nil or no script font is left to the base class.
void TtlScriptFont::Assign(TPersistent* Source) {
    auto* S = dynamic_cast<TtlScriptFont*>(Source);
    if (S == nullptr) {
        inherited::Assign(Source);
        return;
    }
    *FFont = *S->FFont;
    Changed();
}

void TtlScriptFont::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Family", &TtlScriptFont::Family, &TtlScriptFont::SetFamily);
    P.Prop("Size", &TtlScriptFont::Size, &TtlScriptFont::SetSize);
    P.Prop("Style", &TtlScriptFont::Style, &TtlScriptFont::SetStyle);
}

// Starts the wrapper's own brush at the given kind and colour. The defaults are also kept in
// separate fields, so they can still be read after the script has changed Kind or Color.
TtlScriptBrush::TtlScriptBrush(TBrushKind Kind, TAlphaColor Color)
    : FDefaultKind(Kind), FDefaultColor(Color) {
    FOwn.Kind = Kind;
    FOwn.Color = Color;
}

void TtlScriptBrush::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Kind", &TtlScriptBrush::Kind, &TtlScriptBrush::SetKind);
    P.Prop("Color", &TtlScriptBrush::Color, &TtlScriptBrush::SetColor).Type("TAlphaColor");
}

void TtlScriptStrokeBrush::SetThickness(double Value) {
    // Zero is allowed here, unlike for a font size. The negated comparison refuses NaN along with
    // negative numbers.
    if (!(Value >= 0) || !std::isfinite(Value))
        throw EConvertError(QStringLiteral("Invalid stroke thickness %1").arg(Value));
    FStroke->Thickness = float(Value);
}

void TtlScriptStrokeBrush::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Thickness", &TtlScriptStrokeBrush::Thickness, &TtlScriptStrokeBrush::SetThickness);
}

// --- canvas --------------------------------------------------------------------------------------------

void tlFreeIfLive(TObjectHandle Handle) {
    // Handle 0 and handles of objects already gone are passed over, so an owner may call this for
    // an object the script has freed in the meantime. Owners here keep handles for this reason: a
    // plain pointer could not tell them that the object is gone.
    if (Handle != 0 && TObjectHandles::Instance().IsLive(Handle)) delete HandleToObject(Handle);
}

// Nil or an object that is no TtlRectF raises an EConvertError, so drawing calls can use the
// result without a test.
QRectF tlArgRect(const TtlMethodHelper* Caller, int Index) {
    return GfxArgObject<TtlRectF>(Caller, Index)->GetRect();
}

QPointF tlArgPoint(const TtlMethodHelper* Caller, int Index) {
    return GfxArgObject<TtlPointF>(Caller, Index)->GetRect();
}

// The canvas is bound to FImage, a member of this object, and not to the bitmap. BeginScene copies
// the bitmap's pixels into FImage and EndScene puts them back. The bitmap is remembered by handle
// only, and this object does not own it.
TtlScriptCanvas::TtlScriptCanvas(TBitmap* Bitmap)
    : FCanvas(std::make_unique<TCanvas>(&FImage)), FBitmap(ObjectToHandle(Bitmap)) {}

// For drawing with a painter that already exists. No bitmap is set, so LiveBitmap returns nullptr
// and BeginScene and EndScene copy no pixels.
TtlScriptCanvas::TtlScriptCanvas(QPainter* Painter) : FCanvas(std::make_unique<TCanvas>(Painter)) {}

TtlScriptCanvas::~TtlScriptCanvas() {
    // Closes a scene the script left open, directly on the canvas and not through this class's
    // EndScene. That one asks for the live bitmap and can throw, which a destructor must not do.
    // The pixels of such a scene are not written back to the bitmap.
    if (FCanvas && FCanvas->InScene()) FCanvas->EndScene();
    // The wrappers point at the font, fill and stroke inside FCanvas, so they must go no later
    // than the canvas does. The script may have freed some already, hence the check by handle.
    tlFreeIfLive(FFont);
    tlFreeIfLive(FFill);
    tlFreeIfLive(FStroke);
}

// Returns nullptr for a canvas without a bitmap and throws when it had one that has since been
// freed. Callers can therefore take nullptr to mean that the canvas draws elsewhere.
TBitmap* TtlScriptCanvas::LiveBitmap() const {
    if (FBitmap == 0) return nullptr;
    if (!TObjectHandles::Instance().IsLive(FBitmap))
        throw EInvalidPointer(QStringLiteral("The bitmap of this canvas has been freed"));
    return static_cast<TBitmap*>(HandleToObject(FBitmap));
}

TCanvas* TtlScriptCanvas::Canvas() {
    // Called only for its check: it throws when the bitmap behind this canvas is gone, before
    // anything can be drawn for it.
    LiveBitmap();
    if (!FCanvas) throw EInvalidPointer(QStringLiteral("This canvas draws on nothing"));
    return FCanvas.get();
}

// Opens a scene, or goes one level deeper into the one already open. Only the outermost level
// copies pixels. If the script opens a scene (depth 1) and calls FillRect, DrawInScene raises the
// depth to 2 and back to 1, and the bitmap is updated once, at the script's own EndScene. False
// means no scene was opened, and EndScene must not be called for it.
bool TtlScriptCanvas::BeginScene() {
    TCanvas* C = Canvas();
    if (FSceneDepth > 0) {
        ++FSceneDepth;
        return true;
    }
    if (TBitmap* B = LiveBitmap()) {
        if (B->IsEmpty()) return false;
        // Must come before the canvas opens its scene, since FImage is what it paints on.
        // Replacing the image under an open painter would break the drawing.
        FImage = GfxPaintable(B->Image());
    }
    if (!C->BeginScene()) return false;
    FSceneDepth = 1;
    return true;
}

// Runs Draw between a matching BeginScene and EndScene. When no scene can be opened, for example
// on an empty bitmap, the drawing is skipped without an error.
void TtlScriptCanvas::DrawInScene(const std::function<void(TCanvas*)>& Draw) {
    if (!BeginScene()) return;
    try {
        Draw(Canvas());
    } catch (...) {
        // Without this the depth would stay one too high after an error, and the script's later
        // EndScene calls would never reach 0 and write the bitmap.
        EndScene();
        throw;
    }
    EndScene();
}

void TtlScriptCanvas::EndScene() {
    // An EndScene without a BeginScene is ignored, so the depth cannot go below zero.
    if (FSceneDepth == 0) return;
    if (--FSceneDepth > 0) return;
    TCanvas* C = Canvas();
    C->EndScene();
    // The canvas's scene is closed first, so the image handed to the bitmap holds the finished
    // drawing. FImage is then emptied, so that this object keeps no pixels between scenes and the
    // next BeginScene starts from the bitmap as it is then.
    if (TBitmap* B = LiveBitmap()) B->SetImage(FImage);
    FImage = QImage();
}

int TtlScriptCanvas::Width() {
    // The bitmap is asked first because FImage, which the canvas is bound to, is empty outside a
    // scene.
    if (TBitmap* B = LiveBitmap()) return B->Width();
    return Canvas()->Width();
}

int TtlScriptCanvas::Height() {
    if (TBitmap* B = LiveBitmap()) return B->Height();
    return Canvas()->Height();
}

namespace {
namespace tl_igraphicsrtti_cpp {
// Returns the wrapper remembered in Handle, or makes one for Target and stores its handle.
// Repeated reads of a property such as Font give the script the same object. If the script has
// freed it, the next read makes a new one. Target must outlive the wrapper.
template <class W, class T> W* GfxSubWrapper(TObjectHandle& Handle, T* Target) {
    if (Handle != 0 && TObjectHandles::Instance().IsLive(Handle))
        return static_cast<W*>(HandleToObject(Handle));
    auto* Wrapper = new W(Target);
    Handle = ObjectToHandle(Wrapper);
    return Wrapper;
}
} // namespace tl_igraphicsrtti_cpp
} // namespace

TtlScriptFont* TtlScriptCanvas::FontWrapper() {
    return GfxSubWrapper<TtlScriptFont>(FFont, &Canvas()->Font);
}

TtlScriptBrush* TtlScriptCanvas::FillWrapper() {
    return GfxSubWrapper<TtlScriptBrush>(FFill, &Canvas()->Fill);
}

TtlScriptStrokeBrush* TtlScriptCanvas::StrokeWrapper() {
    return GfxSubWrapper<TtlScriptStrokeBrush>(FStroke, &Canvas()->Stroke);
}

namespace {
namespace tl_igraphicsrtti_cpp {
// Runs a drawing call inside a scene: the script's own, or one opened for this call.
template <class F> void GfxInScene(TtlScriptCanvas* C, F&& Draw) {
    C->DrawInScene(Draw);
}

// The three values are those registered for TTextAlign, used for horizontal and vertical alignment
// alike.
TTextAlign GfxArgAlign(const TtlMethodHelper* Caller, int Index) {
    return GfxArgEnum<TTextAlign>(Caller, Index, 3);
}
} // namespace tl_igraphicsrtti_cpp
} // namespace

TtlLineMetricInfo::TtlLineMetricInfo() : FText(std::make_unique<TStringList>()) {}

TtlLineMetricInfo::~TtlLineMetricInfo() = default;

void TtlLineMetricInfo::DeclareProperties(TPropertyBuilder& P) {
    P.Prop("Count", &TtlLineMetricInfo::Count);
    P.Prop("Lines", &TtlLineMetricInfo::Lines);
}

void TtlLineMetricInfo::SetLines(const QString& Text, std::vector<TLine> Lines) {
    FLines = std::move(Lines);
    FText->Clear();
    for (const TLine& L : FLines) FText->Add(Text.mid(L.Index, L.Length));
}

namespace {

// Fonts bigger than this are no fonts a report means to load.
constexpr qint64 GfxMaxFontBytes = 64 * 1024 * 1024;

// Adds the font file held by the rest of the stream to the fonts texts can use; false when the bytes
// are no font the system can read.
bool GfxLoadFont(TStream* Stream) {
    // Only the bytes from the current position on count, since only those are read. The test comes
    // before the read, so an oversized stream is never loaded into memory.
    if (Stream->Size() - Stream->Position() > GfxMaxFontBytes) return false;
    const QByteArray Bytes = Stream->ReadRemaining();
    // Qt returns a negative id when it cannot use the data. The call after this line therefore
    // runs only when a font was really added.
    if (Bytes.isEmpty() || QFontDatabase::addApplicationFontFromData(Bytes) < 0) return false;
    vekFontsChanged();
    return true;
}

// Lays Text out in Rect as FillText does and records each line in Info.
void GfxMeasureLines(TCanvas* Canvas, TtlLineMetricInfo* Info, const QRectF& Rect, const QString& Text,
                     bool WordWrap, TTextAlign TextAlign, TTextAlign VTextAlign) {
    // One character a line break, so that the layout's positions are positions in the text.
    QString T = Text;
    T.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::vector<TtlLineMetricInfo::TLine> Lines;
    if (!T.isEmpty()) {
        // An empty text gets no layout at all. Its line list stays empty, and SetLines below still
        // runs to clear what an earlier measurement left in Info.
        const TvekTextFrame Frame(T, Canvas->CurrentQFont(), Rect.width(), WordWrap, TextAlign, false);
        // The line rectangles count from the frame's own corner. This offset moves them to Rect,
        // with the vertical alignment added to its top.
        const QPointF Origin(Rect.left(), Rect.top() + vekVerticalOffset(Rect, Frame.Height(), VTextAlign));
        for (int I = 0; I < Frame.LineCount(); ++I) {
            const int Start = Frame.LineStart(I);
            // The test for a length above 0 keeps the look at the last character inside the line:
            // for an empty line, Start + Length - 1 would point before it. A line of 3 characters
            // ending in a line feed is recorded with length 2.
            int Length = Frame.LineLength(I);
            // The break that ends a line belongs to no line.
            if (Length > 0 && (T[Start + Length - 1] == u'\n' || T[Start + Length - 1] == u'\r')) --Length;
            Lines.push_back({Start, Length, Frame.LineRect(I).translated(Origin)});
        }
    }
    // T is passed and not Text, because the positions refer to the string with shortened line
    // breaks. In "ab", CR, LF, "cd" the second line starts at 3 in T but at 4 in Text.
    Info->SetLines(T, std::move(Lines));
}

} // namespace

// --- the module ----------------------------------------------------------------------------------------

TtlGraphicsFunctions::TtlGraphicsFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    // Registers everything this module offers to the script: constants and types first, then the
    // classes with the callbacks that serve them. The callbacks capture this module by pointer, so
    // it must live as long as the script can call them.
    TtlScript* S = AScript;
    // Colours are handed over as signed integers, so those with the top bit set turn negative:
    // 0xFFFF0000 becomes -65536. Reading them back with ToInt into a TAlphaColor restores the same
    // bits.
    for (const TvekNamedColor& C : vekNamedColors())
        S->AddConst(QStringLiteral("cla") + C.Name, QStringLiteral("Integer"), Variant(int(C.Color)));
    for (const char* Name :
         {"TAlignment", "TLeftRight", "TVerticalAlignment", "TCorners", "TSides", "TFillTextFlags"})
        S->AddType(QLatin1String(Name), fvtInt);
    S->AddType(QStringLiteral("TPolygon"), fvtArray); // an array of point wrappers
    S->AddType(QStringLiteral("TTextAlign"), fvtInt); // 0 centre, 1 leading, 2 trailing
    // The corner, side and flag constants are member numbers, while GfxArgSet reads bit masks.
    // Member 3 stands for bit 3, which is 8 in the mask.
    const std::pair<const char*, int> Consts[] = {
        {"taLeftJustify", 0}, {"taRightJustify", 1},   {"taCenter", 2},     {"taAlignTop", 0},
        {"taAlignBottom", 1}, {"taVerticalCenter", 2}, {"crTopLeft", 0},    {"crTopRight", 1},
        {"crBottomLeft", 2},  {"crBottomRight", 3},    {"sdTop", 0},        {"sdLeft", 1},
        {"sdBottom", 2},      {"sdRight", 3},          {"ftRightToLeft", 0}};
    for (const auto& [Name, Value] : Consts)
        S->AddConst(QLatin1String(Name), QStringLiteral("Integer"), Variant(Value));
    S->AddEnumSet(QStringLiteral("TFontStyles"),
                  QStringLiteral("fsBold, fsItalic, fsUnderline, fsStrikeout"));
    // The number of names in a list must agree with the count its values are checked against: 6
    // for TBrushKind and TStrokeDash, 4 for TCornerType, 3 for TStrokeJoin and 2 for TStrokeCap.
    // Adding a name means raising the count in CallMethod, CanvasMethod or SetProp too, or the new
    // value is refused.
    const std::pair<const char*, const char*> Enums[] = {
        {"TFontPitch", "fpDefault, fpVariable, fpFixed"},
        {"TFontQuality",
         "fqDefault, fqDraft, fqProof, fqNonAntialiased, fqAntialiased, fqClearType, fqClearTypeNatural"},
        {"TGradientStyle", "gsLinear, gsRadial"},
        {"TWrapMode", "wmTile, wmTileOriginal, wmTileStretch"},
        {"TCornerType", "ctRound, ctBevel, ctInnerRound, ctInnerLine"},
        {"TAlignLayout",
         "alNone, alTop, alLeft, alRight, alBottom, alMostTop, alMostBottom, alMostLeft, alMostRight, "
         "alClient, alContents, alCenter, alVertCenter, alHorzCenter, alHorizontal, alVertical, "
         "alScale, alFit, alFitLeft, alFitRight"},
        {"TPathPointKind", "ppMoveTo, ppLineTo, ppCurveTo, ppClose"},
        {"TStrokeCap", "scFlat, scRound"},
        {"TStrokeJoin", "sjMiter, sjRound, sjBevel"},
        {"TStrokeDash", "sdSolid, sdDash, sdDot, sdDashDot, sdDashDotDot, sdCustom"},
        {"TBrushKind", "bkNone, bkSolid, bkGradient, bkBitmap, bkResource, bkGrab"}};
    for (const auto& [Type, Names] : Enums) S->AddEnum(QLatin1String(Type), QLatin1String(Names));

    // The classes below share these three callbacks. CallMethod, GetProp and SetProp tell the
    // cases apart by class and by member name, which they compare in upper case.
    const TtlCallMethodNewEvent M = [this](TObject* I, TClass C, const QString& N, TtlMethodHelper* H) {
        return CallMethod(I, C, N, H);
    };
    const TtlGetValueEvent G = [this](TObject* I, TClass C, const QString& N) { return GetProp(I, C, N); };
    const TtlSetValueEvent W = [this](TObject* I, TClass C, const QString& N, const Variant& V) {
        SetProp(I, C, N, V);
    };

    S->AddClass(TtlMatrix::StaticClass(), QStringLiteral("TPersistent")); // the base classes' entry answers
    TtlClassVariable* Cls = S->AddClass(TtlScriptFont::StaticClass(), QStringLiteral("TPersistent"));
    if (Cls) Cls->AddConstructor(QStringLiteral("constructor Create"));
    struct Marker {
        TClass Class;
        const char* Ancestor;
    };
    // These classes get only a name and an ancestor here, with no methods or properties added, so
    // CallMethod and GetProp have no branches for them.
    const Marker Markers1[] = {{TtlGradientPointMarker::StaticClass(), "TCollectionItem"},
                               {TtlGradientPointsMarker::StaticClass(), "TCollection"},
                               {TtlGradientMarker::StaticClass(), "TPersistent"},
                               {TtlBrushBitmapMarker::StaticClass(), "TPersistent"},
                               {TtlBrushResourceMarker::StaticClass(), "TPersistent"},
                               {vekora::TtlLineMetricInfo::StaticClass(), "TObject"}};
    for (const Marker& Mk : Markers1) S->AddClass(Mk.Class, QLatin1String(Mk.Ancestor));
    Cls = S->AddClass(TtlScriptBrush::StaticClass(), QStringLiteral("TPersistent"));
    if (Cls) {
        // Stroke brushes are served by the same code: CallMethod accepts any class derived from
        // the brush class and picks the C++ class to create from the one the script named.
        Cls->AddConstructor(
            QStringLiteral("constructor Create(ADefaultKind: TBrushKind; ADefaultColor: TAlphaColor)"), M);
        Cls->AddProperty(QStringLiteral("DefaultColor"), QStringLiteral("TAlphaColor"), G);
        Cls->AddProperty(QStringLiteral("DefaultKind"), QStringLiteral("TBrushKind"), G);
    }
    S->AddClass(TtlScriptStrokeBrush::StaticClass(), QStringLiteral("TBrush"));
    S->AddClass(TtlScriptCanvasSaveState::StaticClass(), QStringLiteral("TPersistent"));
    Cls = S->AddClass(TtlScriptCanvas::StaticClass(), QStringLiteral("TPersistent"));
    if (Cls) {
        // The position of a parameter in these declarations is the index CanvasMethod reads it by:
        // in FillRect, AOpacity is the fifth parameter and is read with index 4. Reordering or
        // inserting a parameter means changing the indices there as well, and a renamed method
        // needs its upper-case name changed there.
        for (
            const char* Syntax :
            {"function BeginScene: Boolean",
             "procedure EndScene",
             "procedure Clear(Color: TAlphaColor)",
             "procedure ClearRect(ARect: TtlRectF; AColor: TAlphaColor = 0)",
             "procedure SetMatrix(const M: TtlMatrix)",
             "procedure MultiplyMatrix(const M: TtlMatrix)",
             "function SaveState: TCanvasSaveState",
             "procedure RestoreState(State: TCanvasSaveState)",
             "procedure SetClipRects(ARects: array of TtlRectF)",
             "procedure IntersectClipRect(ARect: TtlRectF)",
             "procedure ExcludeClipRect(ARect: TtlRectF)",
             "procedure ResetClipRect",
             "procedure DrawLine(APt1: TtlPointF; APt2: TtlPointF; AOpacity: Single)",
             "procedure FillRect(ARect: TtlRectF; XRadius: Single; YRadius: Single; ACorners: TCorners; "
             "AOpacity: "
             "Single; ACornerType: TCornerType)",
             "procedure DrawRect(ARect: TtlRectF; XRadius: Single; YRadius: Single; ACorners: TCorners; "
             "AOpacity: "
             "Single; ACornerType: TCornerType)",
             "procedure FillEllipse(ARect: TtlRectF; AOpacity: Single)",
             "procedure DrawEllipse(ARect: TtlRectF; AOpacity: Single)",
             "procedure FillArc(Center: TtlPointF; Radius: TtlPointF; StartAngle: Single; SweepAngle: "
             "Single; "
             "AOpacity: Single)",
             "procedure DrawArc(Center: TtlPointF; Radius: TtlPointF; StartAngle: Single; SweepAngle: "
             "Single; "
             "AOpacity: Single)",
             "function PtInPath(APoint: TtlPointF; APath: TPathData): Boolean",
             "procedure FillPath(APath: TPathData; AOpacity: Single)",
             "procedure DrawPath(APath: TPathData; AOpacity: Single)",
             "procedure DrawBitmap(ABitmap: TBitmap; SrcRect: TtlRectF; DstRect: TtlRectF; AOpacity: Single; "
             "HighSpeed: Boolean)",
             "procedure DrawRectSides(ARect: TtlRectF; XRadius: Single; YRadius: Single; ACorners: TCorners; "
             "AOpacity: Single; ASides: TSides; ACornerType: TCornerType)",
             "procedure FillPolygon(Points: TPolygon; AOpacity: Single)",
             "procedure DrawPolygon(Points: TPolygon; AOpacity: Single)",
             "function LoadFontFromStream(AStream: TStream): Boolean",
             "procedure FillText(ARect: TtlRectF; AText: string; WordWrap: Boolean; AOpacity: Single; Flags: "
             "TFillTextFlags; ATextAlign: TTextAlign; AVTextAlign: TTextAlign)",
             "procedure MeasureText(var ARect: TtlRectF; AText: string; WordWrap: Boolean; Flags: "
             "TFillTextFlags; "
             "ATextAlign: TTextAlign; AVTextAlign: TTextAlign)",
             "procedure MeasureLines(ALines: TLineMetricInfo; ARect: TtlRectF; AText: string; WordWrap: "
             "Boolean; "
             "Flags: TFillTextFlags; ATextAlign: TTextAlign; AVTextAlign: TTextAlign)",
             "function TextToPath(Path: TPathData; ARect: TtlRectF; AText: string; WordWrap: Boolean; "
             "ATextAlign: "
             "TTextAlign; AVTextAlign: TTextAlign): Boolean",
             "function TextWidth(AText: string): Single",
             "function TextHeight(AText: string): Single",
             "procedure SetCustomDash(Dash: array; Offset: Single)"})
            Cls->AddMethod(QLatin1String(Syntax), M);
        // Properties registered with G alone cannot be assigned. Stroke and Font still let a
        // script change the canvas, because what they return are wrappers on the canvas's own
        // stroke and font.
        Cls->AddProperty(QStringLiteral("Stroke"), QStringLiteral("TStrokeBrush"), G);
        Cls->AddProperty(QStringLiteral("StrokeCap"), QStringLiteral("TStrokeCap"), G, W);
        Cls->AddProperty(QStringLiteral("StrokeDash"), QStringLiteral("TStrokeDash"), G, W);
        Cls->AddProperty(QStringLiteral("StrokeJoin"), QStringLiteral("TStrokeJoin"), G, W);
        Cls->AddProperty(QStringLiteral("StrokeThickness"), QStringLiteral("Single"), G, W);
        Cls->AddProperty(QStringLiteral("Fill"), QStringLiteral("TBrush"), G, W);
        Cls->AddProperty(QStringLiteral("Font"), QStringLiteral("TFont"), G);
        Cls->AddProperty(QStringLiteral("Matrix"), QStringLiteral("TtlMatrix"), G);
        Cls->AddProperty(QStringLiteral("Width"), QStringLiteral("Integer"), G);
        Cls->AddProperty(QStringLiteral("Height"), QStringLiteral("Integer"), G);
    }
    Cls = S->AddClass(TBitmap::StaticClass(), QStringLiteral("TPersistent"));
    if (Cls) {
        Cls->AddConstructor(QStringLiteral("constructor Create(AWidth, AHeight: Integer)"), M);
        // The three constructor names all start with CREATE, and CallMethod relies on that to
        // separate them from methods called on an existing bitmap.
        Cls->AddConstructor(QStringLiteral("constructor CreateFromStream(AStream: TStream)"), M);
        Cls->AddConstructor(QStringLiteral("constructor CreateFromFile(AFileName: string)"), M);
        for (const char* Syntax :
             {"procedure SetSize(AWidth, AHeight: Integer)", "procedure Clear(AColor: TAlphaColor)",
              "procedure ClearRect(ARect: TtlRectF; AColor: TAlphaColor = 0)", "function IsEmpty: Boolean",
              "procedure Rotate(Angle: Single)", "procedure FlipHorizontal", "procedure FlipVertical",
              "procedure InvertAlpha", "procedure LoadFromFile(AFileName: string; Rotate: Single = 0)",
              "procedure SaveToFile(AFileName: string)", "procedure LoadFromStream(Stream: TStream)",
              "procedure SaveToStream(Stream: TStream)"})
            Cls->AddMethod(QLatin1String(Syntax), M);
        Cls->AddProperty(QStringLiteral("Canvas"), QStringLiteral("TCanvas"), G);
        Cls->AddProperty(QStringLiteral("ResourceBitmap"), QStringLiteral("TBitmap"), G);
        Cls->AddProperty(QStringLiteral("Width"), QStringLiteral("Integer"), G, W);
        Cls->AddProperty(QStringLiteral("Height"), QStringLiteral("Integer"), G, W);
    }
    const Marker Markers2[] = {{TtlSplineMarker::StaticClass(), "TObject"},
                               {TtlBoundsMarker::StaticClass(), "TPersistent"},
                               {TtlTransformMarker::StaticClass(), "TPersistent"},
                               {TtlScriptPathData::StaticClass(), "TPersistent"}};
    for (const Marker& Mk : Markers2) S->AddClass(Mk.Class, QLatin1String(Mk.Ancestor));
}

TtlGraphicsFunctions::~TtlGraphicsFunctions() {
    // Frees in the reverse order of creation, so that later objects, such as saved states, go
    // before the canvases they came from. Objects the script has freed itself are skipped. Bitmaps
    // and brushes the script constructed are not in the list, as they belong to the script.
    for (auto It = FOwned.rbegin(); It != FOwned.rend(); ++It) tlFreeIfLive(*It);
}

// Hands Obj to the script while the module keeps the duty to free it, at the latest in its
// destructor. It is meant for objects the script gets without calling a constructor, such as
// canvases, saved states and matrices.
Variant TtlGraphicsFunctions::Owned(TObject* Obj) {
    const TObjectHandle H = ObjectToHandle(Obj);
    FOwned.push_back(H);
    return tlObjectToVariant(Obj);
}

// Gives each bitmap one canvas for as long as that canvas lives. Scene depth, pen and fill are
// kept in the canvas, so with a new one on each read of Bitmap.Canvas, a BeginScene through one
// read would be unknown to the drawing call of the next.
TtlScriptCanvas* TtlGraphicsFunctions::CanvasOfBitmap(TBitmap* B) {
    const TObjectHandle BH = ObjectToHandle(B);
    // A bitmap not seen before gives handle 0. A canvas the script has freed fails the live test,
    // and the insert below then replaces its entry.
    const TObjectHandle CH = FBitmapCanvases.value(BH);
    if (CH != 0 && TObjectHandles::Instance().IsLive(CH))
        return static_cast<TtlScriptCanvas*>(HandleToObject(CH));
    auto* C = new TtlScriptCanvas(B);
    Owned(C);
    FBitmapCanvases.insert(BH, ObjectToHandle(C));
    return C;
}

Variant TtlGraphicsFunctions::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                         TtlMethodHelper* Caller) {
    const QString& N = MethodName;
    if (ClassType != nullptr && ClassType->InheritsFrom(TBitmap::StaticClass()) && N.startsWith(u"CREATE")) {
        // Constructors are told the class the script named; the script owns what it creates.
        auto* B = static_cast<TBitmap*>(ClassType->Create(nullptr));
        try {
            if (N == u"CREATE")
                B->SetSize(GfxArgInt(Caller, 0), GfxArgInt(Caller, 1));
            else if (N == u"CREATEFROMSTREAM")
                B->LoadFromStream(GfxArgObject<TStream>(Caller, 0));
            else if (N == u"CREATEFROMFILE")
                B->LoadFromFile(Caller->GetVParam(0).ToString());
        } catch (...) {
            // The script has not received the object yet, so nobody else could free it when the
            // size is refused or loading fails.
            delete B;
            throw;
        }
        return tlObjectToVariant(B);
    }
    if (ClassType != nullptr && ClassType->InheritsFrom(TtlScriptBrush::StaticClass()) && N == u"CREATE") {
        // The kind is checked before anything is created, so a bad value leaves no brush behind.
        const auto Kind = GfxArgEnum<TBrushKind>(Caller, 0, 6);
        const TAlphaColor Color = Caller->GetVParam(1).ToInt();
        TtlScriptBrush* Brush = ClassType->InheritsFrom(TtlScriptStrokeBrush::StaticClass())
                                    ? new TtlScriptStrokeBrush()
                                    : new TtlScriptBrush(Kind, Color);
        // Set for both classes, because the stroke brush is made without arguments and would
        // otherwise keep its own defaults and not those the script gave.
        Brush->FDefaultKind = Kind;
        Brush->FDefaultColor = Color;
        Brush->SetKind(Kind);
        Brush->SetColor(Color);
        return tlObjectToVariant(Brush);
    }
    // Only exact matches get here, in contrast to the constructors above. Instance is cast on the
    // strength of ClassType alone, so the two must belong together.
    if (ClassType == TtlScriptCanvas::StaticClass())
        return CanvasMethod(static_cast<TtlScriptCanvas*>(Instance), N, Caller);
    if (ClassType == TBitmap::StaticClass()) return BitmapMethod(static_cast<TBitmap*>(Instance), N, Caller);
    return Variant(0);
}

// Carries out one canvas method. The drawing branches read and check their parameters before they
// open a scene, so a wrong argument raises its error with nothing begun or drawn. Procedures, and
// names without a branch, end at the common result 0.
Variant TtlGraphicsFunctions::CanvasMethod(TtlScriptCanvas* C, const QString& N, TtlMethodHelper* Caller) {
    if (N == u"BEGINSCENE") return Variant(C->BeginScene());
    if (N == u"ENDSCENE") {
        C->EndScene();
    } else if (N == u"CLEAR") {
        const TAlphaColor Color = GfxArgInt(Caller, 0);
        GfxInScene(C, [&](TCanvas* Cv) { Cv->Clear(Color); });
    } else if (N == u"CLEARRECT") {
        const QRectF R = tlArgRect(Caller, 0);
        const TAlphaColor Color = GfxArgInt(Caller, 1);
        GfxInScene(C, [&](TCanvas* Cv) { Cv->ClearRect(R, Color); });
    } else if (N == u"SETMATRIX") {
        C->Canvas()->SetMatrix(tlMatrixOf(*GfxArgObject<TtlMatrix>(Caller, 0)));
    } else if (N == u"MULTIPLYMATRIX") {
        C->Canvas()->MultiplyMatrix(tlMatrixOf(*GfxArgObject<TtlMatrix>(Caller, 0)));
    } else if (N == u"SAVESTATE") {
        auto* State = new TtlScriptCanvasSaveState();
        State->FState = C->Canvas()->SaveState();
        // Notes which canvas the state belongs to, so that RestoreState can refuse it on another
        // one.
        State->FCanvas = ObjectToHandle(C);
        return Owned(State);
    } else if (N == u"RESTORESTATE") {
        auto* State = GfxArgObject<TtlScriptCanvasSaveState>(Caller, 0);
        if (State->FCanvas != ObjectToHandle(C))
            throw EConvertError(QStringLiteral("The state was saved by another canvas"));
        C->Canvas()->RestoreState(State->FState);
    } else if (N == u"SETCLIPRECTS") {
        // The whole list is gathered and checked before the canvas is touched, so a wrong element
        // leaves the old clipping in place.
        QPainterPath Clip;
        for (const Variant& V : GfxArrayItems(Caller->GetVParam(0))) {
            TObject* Obj = tlObjectOf(V);
            if (Obj == nullptr || !Obj->InheritsFrom(TtlRectF::StaticClass()))
                throw EConvertError(QStringLiteral("Clip rectangles must be TtlRectF objects"));
            Clip.addRect(static_cast<TtlRectF*>(Obj)->GetRect());
        }
        TCanvas* Cv = C->Canvas();
        // Resets first, so that the new rectangles replace the earlier clip: the intersection
        // below could otherwise only make it smaller. The painter is used only while a scene is
        // open.
        Cv->ResetClipRect();
        if (Cv->InScene()) Cv->Painter()->setClipPath(Clip.simplified(), Qt::IntersectClip);
    } else if (N == u"INTERSECTCLIPRECT") {
        C->Canvas()->IntersectClipRect(tlArgRect(Caller, 0));
    } else if (N == u"EXCLUDECLIPRECT") {
        C->Canvas()->ExcludeClipRect(tlArgRect(Caller, 0));
    } else if (N == u"RESETCLIPRECT") {
        C->Canvas()->ResetClipRect();
    } else if (N == u"DRAWLINE") {
        const QPointF P1 = tlArgPoint(Caller, 0), P2 = tlArgPoint(Caller, 1);
        const float O = GfxArgFloat(Caller, 2);
        GfxInScene(C, [&](TCanvas* Cv) { Cv->DrawLine(P1, P2, O); });
    } else if (N == u"FILLRECT" || N == u"DRAWRECT" || N == u"DRAWRECTSIDES") {
        const QRectF R = tlArgRect(Caller, 0);
        const float XR = GfxArgFloat(Caller, 1), YR = GfxArgFloat(Caller, 2);
        const TCorners Corners = GfxArgSet<TCorner>(Caller, 3, 4);
        const float O = GfxArgFloat(Caller, 4);
        // The sides stand at index 5 here and push the corner type to 6, while FillRect and
        // DrawRect have it at 5. The parameters before that are the same for all three.
        if (N == u"DRAWRECTSIDES") {
            const TSides Sides = GfxArgSet<TSide>(Caller, 5, 4);
            const auto CT = GfxArgEnum<TCornerType>(Caller, 6, 4);
            GfxInScene(C, [&](TCanvas* Cv) { Cv->DrawRectSides(R, XR, YR, Corners, O, Sides, CT); });
        } else {
            const auto CT = GfxArgEnum<TCornerType>(Caller, 5, 4);
            if (N == u"FILLRECT")
                GfxInScene(C, [&](TCanvas* Cv) { Cv->FillRect(R, XR, YR, Corners, O, CT); });
            else
                GfxInScene(C, [&](TCanvas* Cv) { Cv->DrawRect(R, XR, YR, Corners, O, CT); });
        }
    } else if (N == u"FILLELLIPSE" || N == u"DRAWELLIPSE") {
        const QRectF R = tlArgRect(Caller, 0);
        const float O = GfxArgFloat(Caller, 1);
        GfxInScene(C,
                   [&](TCanvas* Cv) { N == u"FILLELLIPSE" ? Cv->FillEllipse(R, O) : Cv->DrawEllipse(R, O); });
    } else if (N == u"FILLARC" || N == u"DRAWARC") {
        // The second point is no position: its X and Y are the horizontal and vertical radius.
        const QPointF Ctr = tlArgPoint(Caller, 0), Rad = tlArgPoint(Caller, 1);
        const float A = GfxArgFloat(Caller, 2), Sw = GfxArgFloat(Caller, 3), O = GfxArgFloat(Caller, 4);
        GfxInScene(C, [&](TCanvas* Cv) {
            N == u"FILLARC" ? Cv->FillArc(Ctr, Rad, A, Sw, O) : Cv->DrawArc(Ctr, Rad, A, Sw, O);
        });
    } else if (N == u"PTINPATH") {
        return Variant(
            C->Canvas()->PtInPath(tlArgPoint(Caller, 0), GfxArgObject<TtlScriptPathData>(Caller, 1)->FPath));
    } else if (N == u"FILLPATH" || N == u"DRAWPATH") {
        const QPainterPath Path = GfxArgObject<TtlScriptPathData>(Caller, 0)->FPath;
        const float O = GfxArgFloat(Caller, 1);
        GfxInScene(C, [&](TCanvas* Cv) { N == u"FILLPATH" ? Cv->FillPath(Path, O) : Cv->DrawPath(Path, O); });
    } else if (N == u"DRAWBITMAP") {
        // Takes the pixels the bitmap holds now. What has been drawn on that bitmap's canvas in a
        // scene still open is not among them, as it reaches the bitmap only at EndScene.
        const QImage Image = GfxArgObject<TBitmap>(Caller, 0)->Image();
        const QRectF Src = tlArgRect(Caller, 1), Dst = tlArgRect(Caller, 2);
        const float O = GfxArgFloat(Caller, 3);
        const bool Fast = Caller->GetVParam(4).ToBool();
        GfxInScene(C, [&](TCanvas* Cv) { Cv->DrawBitmap(Image, Src, Dst, O, Fast); });
    } else if (N == u"FILLPOLYGON" || N == u"DRAWPOLYGON") {
        const QPolygonF Points = GfxArgPolygon(Caller, 0);
        const float O = GfxArgFloat(Caller, 1);
        GfxInScene(C, [&](TCanvas* Cv) {
            N == u"FILLPOLYGON" ? Cv->FillPolygon(Points, O) : Cv->DrawPolygon(Points, O);
        });
    } else if (N == u"LOADFONTFROMSTREAM") {
        // The font goes to the application's fonts and not to this canvas, so other texts can use
        // it as well.
        return Variant(vekora::GfxLoadFont(GfxArgObject<TStream>(Caller, 0)));
    } else if (N == u"MEASURELINES") {
        auto* Info = GfxArgObject<vekora::TtlLineMetricInfo>(Caller, 0);
        const QRectF R = tlArgRect(Caller, 1);
        // The alignments are read at 5 and 6 because the flags stand at index 4 in the
        // declaration.
        vekora::GfxMeasureLines(C->Canvas(), Info, R, Caller->GetVParam(2).ToString(),
                                Caller->GetVParam(3).ToBool(), GfxArgAlign(Caller, 5),
                                GfxArgAlign(Caller, 6));
    } else if (N == u"FILLTEXT") {
        const QRectF R = tlArgRect(Caller, 0);
        const QString Text = Caller->GetVParam(1).ToString();
        const bool Wrap = Caller->GetVParam(2).ToBool();
        const float O = GfxArgFloat(Caller, 3);
        // There is a single flag, so the mask may only be 0 or 1.
        const TFillTextFlags Flags = GfxArgSet<TFillTextFlag>(Caller, 4, 1);
        const TTextAlign HA = GfxArgAlign(Caller, 5), VA = GfxArgAlign(Caller, 6);
        GfxInScene(C, [&](TCanvas* Cv) { Cv->FillText(R, Text, Wrap, O, Flags, HA, VA); });
    } else if (N == u"MEASURETEXT") {
        // The measured rectangle goes into the wrapper the script passed.
        auto* Wrapper = GfxArgObject<TtlRectF>(Caller, 0);
        QRectF R = Wrapper->GetRect();
        // R goes in as the space for the layout and comes back as the measured rectangle. The
        // script's wrapper is written only afterwards, so an error in any parameter leaves it
        // unchanged.
        C->Canvas()->MeasureText(R, Caller->GetVParam(1).ToString(), Caller->GetVParam(2).ToBool(),
                                 GfxArgSet<TFillTextFlag>(Caller, 3, 1), GfxArgAlign(Caller, 4),
                                 GfxArgAlign(Caller, 5));
        *Wrapper->GetRectP() =
            TtlRectFRecord{float(R.left()), float(R.top()), float(R.right()), float(R.bottom())};
    } else if (N == u"TEXTTOPATH") {
        auto* Path = GfxArgObject<TtlScriptPathData>(Caller, 0);
        const QRectF R = tlArgRect(Caller, 1);
        const QString Text = Caller->GetVParam(2).ToString();
        const QFont Font = C->Canvas()->CurrentQFont();
        const QFontMetricsF FM(Font, vekTextDevice());
        // The path is replaced and not added to. For an empty text it ends up empty, and the
        // result is false.
        Path->FPath = QPainterPath();
        // Qt places text by its baseline, so the ascent is added to the top: with a top of 10 and
        // an ascent of 12 the baseline lies at 22. The metrics must come from the same font as the
        // outlines.
        Path->FPath.addText(R.left(), R.top() + FM.ascent(), Font, Text);
        return Variant(!Text.isEmpty());
    } else if (N == u"TEXTWIDTH") {
        return Variant(double(C->Canvas()->TextWidth(Caller->GetVParam(0).ToString())));
    } else if (N == u"TEXTHEIGHT") {
        return Variant(double(C->Canvas()->TextHeight(Caller->GetVParam(0).ToString())));
    } else if (N == u"SETCUSTOMDASH") {
        QList<qreal> Dash;
        for (const Variant& V : GfxArrayItems(Caller->GetVParam(0))) Dash << V.ToDouble();
        C->Canvas()->SetCustomDash(Dash, GfxArgFloat(Caller, 1));
    }
    return Variant(0);
}

// Carries out one bitmap method directly on the bitmap. Its canvas works on a copy while a scene
// is open, so a change made here during that time is replaced when EndScene writes the copy back.
Variant TtlGraphicsFunctions::BitmapMethod(TBitmap* B, const QString& N, TtlMethodHelper* Caller) {
    if (N == u"SETSIZE") {
        B->SetSize(GfxArgInt(Caller, 0), GfxArgInt(Caller, 1));
    } else if (N == u"CLEAR" || N == u"CLEARRECT") {
        if (B->IsEmpty()) return Variant(0);
        // Works on a copy of the image and sets it at the end, so an error in a parameter leaves
        // the bitmap as it was.
        QImage Image = B->Image();
        if (N == u"CLEAR")
            GfxClearRect(Image, QRectF(Image.rect()), GfxArgInt(Caller, 0));
        else
            GfxClearRect(Image, tlArgRect(Caller, 0), GfxArgInt(Caller, 1));
        B->SetImage(Image);
    } else if (N == u"ISEMPTY") {
        return Variant(B->IsEmpty());
    } else if (N == u"ROTATE") {
        const double Angle = Caller->GetVParam(0).ToDouble();
        // Whole turns such as 0, 360 or -720 are skipped, which spares the pixels a needless
        // resampling. Other angles can change the size: a bitmap of 100 x 50 turned by 90 degrees
        // becomes 50 x 100. The premultiplied format has alpha, so corners the turned picture does
        // not cover are transparent.
        if (!B->IsEmpty() && std::fmod(Angle, 360.0) != 0)
            B->SetImage(
                GfxPaintable(B->Image()).transformed(QTransform().rotate(Angle), Qt::SmoothTransformation));
    } else if (N == u"FLIPHORIZONTAL") {
        B->SetImage(B->Image().mirrored(true, false));
    } else if (N == u"FLIPVERTICAL") {
        B->SetImage(B->Image().mirrored(false, true));
    } else if (N == u"INVERTALPHA") {
        if (B->IsEmpty()) return Variant(0);
        // Needs the format without premultiplied colours. In the premultiplied one the colour
        // parts depend on the alpha, and changing the alpha alone would falsify them.
        QImage Image = B->Image().convertToFormat(QImage::Format_ARGB32);
        for (int Y = 0; Y < Image.height(); ++Y) {
            auto* Line = reinterpret_cast<QRgb*>(Image.scanLine(Y));
            // Keeps the lower 24 bits, the colour, and replaces the alpha by 255 minus itself:
            // 0x40FF0000 has alpha 64 and becomes 0xBFFF0000 with alpha 191.
            for (int X = 0; X < Image.width(); ++X)
                Line[X] = (Line[X] & 0x00FFFFFFu) | ((255u - qAlpha(Line[X])) << 24);
        }
        B->SetImage(Image);
    } else if (N == u"LOADFROMFILE") {
        B->LoadFromFile(Caller->GetVParam(0).ToString());
        const double Angle = Caller->GetVParam(1).ToDouble();
        // Turns the loaded picture as the Rotate method does. The declared default of 0 leaves it
        // as it was loaded.
        if (!B->IsEmpty() && std::fmod(Angle, 360.0) != 0)
            B->SetImage(
                GfxPaintable(B->Image()).transformed(QTransform().rotate(Angle), Qt::SmoothTransformation));
    } else if (N == u"SAVETOFILE") {
        B->SaveToFile(Caller->GetVParam(0).ToString());
    } else if (N == u"LOADFROMSTREAM") {
        B->LoadFromStream(GfxArgObject<TStream>(Caller, 0));
    } else if (N == u"SAVETOSTREAM") {
        B->SaveToStream(GfxArgObject<TStream>(Caller, 0));
    }
    return Variant(0);
}

// Answers property reads for the classes registered with G. Only exact class matches are served,
// and a name without a branch gives 0.
Variant TtlGraphicsFunctions::GetProp(TObject* Instance, TClass ClassType, const QString& PropName) {
    const QString& N = PropName;
    if (ClassType == TBitmap::StaticClass()) {
        auto* B = static_cast<TBitmap*>(Instance);
        if (N == u"CANVAS") return tlObjectToVariant(CanvasOfBitmap(B));
        if (N == u"WIDTH") return Variant(B->Width());
        if (N == u"HEIGHT") return Variant(B->Height());
    } else if (ClassType == TtlScriptCanvas::StaticClass()) {
        auto* C = static_cast<TtlScriptCanvas*>(Instance);
        if (N == u"STROKE") return tlObjectToVariant(C->StrokeWrapper());
        if (N == u"FILL") return tlObjectToVariant(C->FillWrapper());
        if (N == u"FONT") return tlObjectToVariant(C->FontWrapper());
        if (N == u"WIDTH") return Variant(C->Width());
        if (N == u"HEIGHT") return Variant(C->Height());
        if (N == u"STROKETHICKNESS") return Variant(double(C->Canvas()->Stroke.Thickness));
        if (N == u"STROKECAP") return Variant(int(C->Canvas()->Stroke.Cap));
        if (N == u"STROKEDASH") return Variant(int(C->Canvas()->Stroke.Dash));
        if (N == u"STROKEJOIN") return Variant(int(C->Canvas()->Stroke.Join));
        // The script gets a copy of the matrix. Changing that object does nothing to the canvas
        // until it is passed to SetMatrix.
        if (N == u"MATRIX") return Owned(new TtlMatrix(tlMatrixRecordOf(C->Canvas()->Matrix())));
    } else if (ClassType == TtlScriptBrush::StaticClass()) {
        auto* B = static_cast<TtlScriptBrush*>(Instance);
        if (N == u"DEFAULTCOLOR") return Variant(int(B->FDefaultColor));
        if (N == u"DEFAULTKIND") return Variant(int(B->FDefaultKind));
    }
    return Variant(0);
}

void TtlGraphicsFunctions::SetProp(TObject* Instance, TClass ClassType, const QString& PropName,
                                   const Variant& Value) {
    const QString& N = PropName;
    if (ClassType == TBitmap::StaticClass()) {
        auto* B = static_cast<TBitmap*>(Instance);
        if (N == u"WIDTH")
            B->SetWidth(Value.ToInt());
        else if (N == u"HEIGHT")
            B->SetHeight(Value.ToInt());
    } else if (ClassType == TtlScriptCanvas::StaticClass()) {
        // Fetched before the name is looked at, so assigning to a canvas whose bitmap has been
        // freed raises an error for each of its properties.
        TCanvas* C = static_cast<TtlScriptCanvas*>(Instance)->Canvas();
        if (N == u"STROKETHICKNESS") {
            const double T = Value.ToDouble();
            // The same rule as in TtlScriptStrokeBrush::SetThickness, repeated because this
            // property writes to the canvas without going through that wrapper.
            if (!(T >= 0) || !std::isfinite(T))
                throw EConvertError(QStringLiteral("Invalid stroke thickness %1").arg(T));
            C->Stroke.Thickness = float(T);
        } else if (N == u"STROKECAP")
            C->Stroke.Cap = GfxValueEnum<TStrokeCap>(Value, 2);
        else if (N == u"STROKEDASH")
            C->Stroke.Dash = GfxValueEnum<TStrokeDash>(Value, 6);
        else if (N == u"STROKEJOIN")
            C->Stroke.Join = GfxValueEnum<TStrokeJoin>(Value, 3);
        else if (N == u"FILL") {
            TObject* Obj = tlObjectOf(Value);
            if (Obj == nullptr || !Obj->InheritsFrom(TtlScriptBrush::StaticClass()))
                throw EConvertError(QStringLiteral("Fill needs a TBrush"));
            // Copies kind and colour into the canvas's own fill, so the script keeps its brush,
            // and later changes to that brush do not reach the canvas. A stroke brush is accepted
            // too, as it derives from the brush class, but its thickness is not taken over.
            const TBrush* From = static_cast<TtlScriptBrush*>(Obj)->Brush();
            C->Fill.Kind = From->Kind;
            C->Fill.Color = From->Color;
        }
    }
}

} // namespace vekora
