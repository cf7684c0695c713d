/*
 * Holds the report font, the layers that shape and draw text on a canvas, and helpers for
 * collation, hints, the clipboard and font lists. TvekFont puts its values on a canvas through
 * AssignToCanvas, which turns points into canvas units; a layer then works with the font and fill
 * colour of the canvas given to SetCanvas. TvekFastCanvas takes the shaped font from its cache,
 * lays the text out in a TvekTextFrame and measures or draws from that frame. The layer factory
 * and the collators are process-wide state in function-local statics.
 */
#include "core/platform/vekFMX.h"

#include <QtCore/QCollator>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>
#include <cmath>
#include <memory>

namespace vekora {

// ---------------------------------------------------------------------------------------------------
// TvekFont

TvekFont::TvekFont()
    : FName(QStringLiteral("Arial")), FSize(10), FPixelsPerInch(vekScreenPixelsPerInch),
      FColor(TAlphaColor(0xFF000000u)) {}

void TvekFont::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Name"), &TvekFont::Name, &TvekFont::SetName);
    // Size is not stored because Height carries the same value: SetHeight turns it back into
    // points with the current PixelsPerInch.
    P.Prop(QStringLiteral("Size"), &TvekFont::Size, &TvekFont::SetSize).Stored(false);
    P.Prop(QStringLiteral("PixelsPerInch"), &TvekFont::PixelsPerInch, &TvekFont::SetPixelsPerInch);
    P.Prop(QStringLiteral("Style"), &TvekFont::Style, &TvekFont::SetStyle);
    P.Prop(QStringLiteral("Color"), &TvekFont::Color, &TvekFont::SetColor)
        .Type(QStringLiteral("TAlphaColor"));
    P.Prop(QStringLiteral("Height"), &TvekFont::Height, &TvekFont::SetHeight);
    P.Event(QStringLiteral("OnChange"), &TvekFont::OnChange, &TvekFont::OnChange);
}

void TvekFont::Changed() {
    if (OnChange) OnChange(this);
}

// Copies name, size, style and colour, but neither the resolution nor the handler: a 10 point font
// stays 10 points and gets its height from the receiver's own resolution. The fields are written
// directly so that OnChange fires once for the whole copy, even if nothing differed. A null source
// or one of another class goes to the inherited method.
void TvekFont::Assign(TPersistent* Source) {
    // Every object takes its parent's font this way: the class test is cheaper than a cast.
    auto* Font = Is<TvekFont>(Source) ? static_cast<TvekFont*>(Source) : nullptr;
    if (!Font) {
        inherited::Assign(Source);
        return;
    }
    FName = Font->FName;
    FSize = Font->FSize;
    FStyle = Font->FStyle;
    FColor = Font->FColor;
    Changed();
}

void TvekFont::AssignToFont(TFont& Font) const {
    Font.Family = FName;
    Font.Size = FSize;
    Font.Style = FStyle;
}

void TvekFont::AssignToCanvas(TCanvas* Canvas, float Size) const {
    if (!Canvas) return;
    Canvas->Font.Family = FName;
    // Size is the caller's parameter and not FSize, so a scaled size can be used without changing
    // the font. At 96 pixels per inch, 12 points become 12 x 96 / 72 = 16 canvas units.
    Canvas->Font.Size = float(double(Size) * FPixelsPerInch / 72);
    Canvas->Font.Style = FStyle;
    Canvas->Fill.Color = FColor;
    // A text layer measures and draws with the font of the canvas it wraps.
    if (TCanvas* Wrapped = Canvas->WrappedCanvas()) AssignToCanvas(Wrapped, Size);
}

// The positive height in canvas units, the same conversion as in AssignToCanvas; Height gives it
// with a minus sign.
double TvekFont::GetHeight() const {
    return double(FSize) * FPixelsPerInch / 72;
}

// Compares with a canvas font, whose size is in canvas units, hence GetHeight and not FSize. The
// tolerance of 0.01 absorbs the rounding to float. Colour takes no part, as TFont has none.
bool TvekFont::IsEqual(const TFont& Font) const {
    return std::abs(Font.Size - GetHeight()) <= 0.01 && Font.Family == FName && Font.Style == FStyle;
}

void TvekFont::SetName(const QString& Value) {
    if (Value == FName) return;
    FName = Value;
    Changed();
}

void TvekFont::SetSize(float Value) {
    // Must come before the comparison: NaN equals nothing, itself included, so it would be stored
    // and reported as a change on every call.
    if (!std::isfinite(Value)) throw EConvertError(QStringLiteral("Invalid font size"));
    if (Value == FSize) return;
    FSize = Value;
    Changed();
}

void TvekFont::SetPixelsPerInch(float Value) {
    // Zero has to be refused because SetHeight divides by the resolution. A new resolution keeps
    // the point size, changes the height, and does not fire OnChange.
    if (!std::isfinite(Value) || Value <= 0) throw EConvertError(QStringLiteral("Invalid font resolution"));
    FPixelsPerInch = Value;
}

void TvekFont::SetStyle(TFontStyles Value) {
    if (Value == FStyle) return;
    FStyle = Value;
    Changed();
}

void TvekFont::SetColor(TAlphaColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

float TvekFont::Height() const {
    return -FSize * FPixelsPerInch / 72;
}

void TvekFont::SetHeight(float Value) {
    if (!std::isfinite(Value)) throw EConvertError(QStringLiteral("Invalid font height"));
    // The sign is dropped, so -16 and 16 both give 16 x 72 / 96 = 12 points at 96 pixels per inch.
    // SetSize then does the change test and the notification.
    SetSize(std::abs(Value) * 72 / FPixelsPerInch);
}

// ---------------------------------------------------------------------------------------------------
// TvekFastCanvasLayer

TvekFastCanvasLayer::TvekFastCanvasLayer() : TCanvas(static_cast<QPaintDevice*>(nullptr)) {}

// The painter of the canvas wins while its scene is open. Outside a scene that painter is null and
// FContext is returned, which may be null too, as after UpdateHandle.
QPainter* TvekFastCanvasLayer::GetContext() {
    if (FCanvas && FCanvas->Painter()) return FCanvas->Painter();
    return FContext;
}

void TvekFastCanvasLayer::SetFont(const TFont& Font) {
    if (FCanvas) FCanvas->Font = Font;
}

// The size is read only here, so after a canvas changes its size it must be set again for FWidth
// and FHeight to follow. Null detaches the layer and zeroes both.
void TvekFastCanvasLayer::SetCanvas(TCanvas* Canvas) {
    FWidth = Canvas ? Canvas->Width() : 0;
    FHeight = Canvas ? Canvas->Height() : 0;
    FCanvas = Canvas;
}

void TvekFastCanvasLayer::UpdateHandle(QWidget* /*Control*/) {
    FContext = nullptr;
}

float TvekFastCanvasLayer::CalcHeight(const QString& Text) {
    return FCanvas ? FCanvas->TextHeight(Text) : 0;
}

float TvekFastCanvasLayer::CalcWidth(const QString& Text) {
    return FCanvas ? FCanvas->TextWidth(Text) : 0;
}

// The scene belongs to the wrapped canvas, and the layer opens no painter of its own; without a
// canvas the answer is false.
bool TvekFastCanvasLayer::BeginScene() {
    return FCanvas ? FCanvas->BeginScene() : false;
}

void TvekFastCanvasLayer::EndScene() {
    if (FCanvas) FCanvas->EndScene();
}

void TvekFastCanvasLayer::FillText(const QRectF& Rect, const QString& Text, bool WordWrap, float Opacity,
                                   TFillTextFlags Flags, TTextAlign TextAlign, TTextAlign VTextAlign) {
    if (FCanvas) FCanvas->FillText(Rect, Text, WordWrap, Opacity, Flags, TextAlign, VTextAlign);
}

void TvekFastCanvasLayer::MeasureText(QRectF& Rect, const QString& Text, bool WordWrap, TFillTextFlags Flags,
                                      TTextAlign TextAlign, TTextAlign VTextAlign) {
    if (FCanvas) FCanvas->MeasureText(Rect, Text, WordWrap, Flags, TextAlign, VTextAlign);
}

float TvekFastCanvasLayer::TextWidth(const QString& Text) {
    return CalcWidth(Text);
}

float TvekFastCanvasLayer::TextHeight(const QString& Text) {
    return CalcHeight(Text);
}

// ---------------------------------------------------------------------------------------------------
// TvekFastCanvas

TvekFastCanvas::TvekFastCanvas() = default;

// Arial, bold, size 12 gives "ArialB12". Fifteen digits are enough to keep any two different float
// sizes apart.
QString TvekFastCanvas::GetFontNameHash(const TFont& Font) {
    QString Key = Font.Family;
    if (Font.Style.Contains(fsBold)) Key += u'B';
    if (Font.Style.Contains(fsItalic)) Key += u'I';
    return Key + QString::number(Font.Size, 'g', 15);
}

QFont TvekFastCanvas::CreateCTFont(const TFont& Font) {
    // Underline and strike-out are drawing decorations, not faces: they stay out of the cache key but
    // are set on the shaped font by the caller.
    return vekMakeQFont(Font.Family, Font.Size, Font.Style - TFontStyles{fsUnderline, fsStrikeout});
}

const QFont& TvekFastCanvas::GetCTFont(const TFont& Font) {
    const QString Key = GetFontNameHash(Font);
    const bool Bold = Font.Style.Contains(fsBold), Italic = Font.Style.Contains(fsItalic);
    // The key alone is ambiguous: a family named "ArialB" in regular style gives the same key as
    // bold Arial. So family, size, bold and italic are compared too. Underline and strike-out are
    // not, since fonts that differ only in them share an entry.
    for (const TCachedFont& Entry : FFontCache)
        if (Entry.Key.compare(Key, Qt::CaseInsensitive) == 0 &&
            Entry.Font.Family.compare(Font.Family, Qt::CaseInsensitive) == 0 &&
            Entry.Font.Size == Font.Size && Entry.Font.Style.Contains(fsBold) == Bold &&
            Entry.Font.Style.Contains(fsItalic) == Italic)
            return Entry.Shaped;
    FFontCache.push_back({Key, Font, CreateCTFont(Font)});
    // The reference points into the cache and does not outlive ClearFontCache.
    return FFontCache.back().Shaped;
}

void TvekFastCanvas::ClearFontCache() {
    FFontCache.clear();
}

// Also records the height in FTextHeight, as CalcWidth does with FTextWidth, so the fields
// describe the last frame passed in.
float TvekFastCanvas::CalcHeight(const TvekTextFrame& Frame) {
    FTextHeight = float(Frame.Height());
    return FTextHeight;
}

float TvekFastCanvas::CalcWidth(const TvekTextFrame& Frame) {
    FTextWidth = float(Frame.Width());
    return FTextWidth;
}

namespace {
namespace vekfmx_fastcanvas {
// Takes the font by value, so the cached one stays without decorations.
QFont DecoratedFont(QFont Font, TFontStyles Style) {
    Font.setUnderline(Style.Contains(fsUnderline));
    Font.setStrikeOut(Style.Contains(fsStrikeout));
    return Font;
}
} // namespace vekfmx_fastcanvas
} // namespace

void TvekFastCanvas::FillText(const QRectF& Rect, const QString& Text, bool WordWrap, float Opacity,
                              TFillTextFlags Flags, TTextAlign TextAlign, TTextAlign VTextAlign) {
    if (Text.isEmpty()) return;
    FText = Text;
    FTextAlign = TextAlign;
    FWordWrap = WordWrap;
    FFlags = Flags;
    FOpacity = Opacity;
    QPainter* Painter = FCanvas ? FCanvas->Painter() : nullptr;
    if (!Painter) {
        // Outside a scene there is no painter, so the call is left to the canvas's own FillText.
        TvekFastCanvasLayer::FillText(Rect, Text, WordWrap, Opacity, Flags, TextAlign, VTextAlign);
        return;
    }
    if (Opacity <= 0) return;
    const QFont Font = vekfmx_fastcanvas::DecoratedFont(GetCTFont(FCanvas->Font), FCanvas->Font.Style);
    const TvekTextFrame Frame(Text, Font, Rect.width(), WordWrap, TextAlign, Flags.Contains(ftRightToLeft));
    const float Height = CalcHeight(Frame);
    QColor Color = AlphaColorToQColor(FCanvas->Fill.Color);
    // The opacity multiplies the fill colour's own alpha: 0.5 at an opacity of 0.5 gives 0.25. The
    // clamp covers an opacity above 1.
    Color.setAlphaF(std::clamp(float(Color.alphaF()) * Opacity, 0.0f, 1.0f));
    Painter->save();
    // Intersecting keeps a clip that is already set, and the save and restore around it end the
    // text's clip with this call.
    Painter->setClipRect(Rect, Qt::IntersectClip);
    Frame.Draw(*Painter, QPointF(Rect.left(), Rect.top() + vekVerticalOffset(Rect, Height, VTextAlign)),
               Color);
    Painter->restore();
}

void TvekFastCanvas::MeasureText(QRectF& Rect, const QString& Text, bool WordWrap, TFillTextFlags Flags,
                                 TTextAlign TextAlign, TTextAlign VTextAlign) {
    if (Text.isEmpty()) return;
    FText = Text;
    FTextAlign = TextAlign;
    FWordWrap = WordWrap;
    FFlags = Flags;
    // Measuring needs a canvas for its font but no open scene, unlike drawing.
    if (!FCanvas) {
        TvekFastCanvasLayer::MeasureText(Rect, Text, WordWrap, Flags, TextAlign, VTextAlign);
        return;
    }
    const QFont Font = vekfmx_fastcanvas::DecoratedFont(GetCTFont(FCanvas->Font), FCanvas->Font.Style);
    // Rect's width on entry is the width to wrap at. It is overwritten below, so a caller who
    // measures again with the same Rect must first restore it.
    const TvekTextFrame Frame(Text, Font, Rect.width(), WordWrap, TextAlign, Flags.Contains(ftRightToLeft));
    const float Width = CalcWidth(Frame);
    const float Height = CalcHeight(Frame);
    // A Rect with its left edge at 10 and a text 80 wide end with the right edge at 90; left and
    // top stay.
    Rect.setRight(Rect.left() + Width);
    Rect.setBottom(Rect.top() + Height);
}

namespace {
namespace vekfmx_canvasclass {
std::unique_ptr<TvekFastCanvasLayer> NewFastCanvas() {
    return std::make_unique<TvekFastCanvas>();
}

TvekFastCanvasClass& Current() {
    // Being local to the function, the default is in place at the first call, even one made during
    // static initialisation elsewhere.
    static TvekFastCanvasClass Class = &NewFastCanvas;
    return Class;
}
} // namespace vekfmx_canvasclass
} // namespace

TvekFastCanvasClass vekCanvasClass() {
    return vekfmx_canvasclass::Current();
}

// Affects only layers made from now on; existing ones keep their class.
void vekSetCanvasClass(TvekFastCanvasClass Value) {
    vekfmx_canvasclass::Current() = Value;
}

// ---------------------------------------------------------------------------------------------------
// Free routines

bool ShellExecute(const QString& FileName) {
    const QFileInfo Info(FileName);
    // Only an existing file or directory is opened, so a web address returns false.
    if (FileName.isEmpty() || !Info.exists()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(Info.absoluteFilePath()));
}

namespace {
namespace vekfmx_collation {
// Case sensitivity is a setting of the collator itself, so one of each kind is kept instead of
// switching a single one at every comparison.
struct TCollators {
    QCollator IgnoreCase;
    QCollator Plain;
    explicit TCollators(const QLocale& Locale) : IgnoreCase(Locale), Plain(Locale) {
        IgnoreCase.setCaseSensitivity(Qt::CaseInsensitive);
        Plain.setCaseSensitivity(Qt::CaseSensitive);
    }
};

std::unique_ptr<TCollators>& Instance() {
    static std::unique_ptr<TCollators> Collators;
    // Built at first use from the default locale of that moment; a later change of the default
    // locale does not reach it, only vekSetCollationLocale does.
    if (!Collators) Collators = std::make_unique<TCollators>(QLocale());
    return Collators;
}

// Reduces the result to -1, 0 or 1, because a collator promises only its sign.
int Sign(int Value) {
    return Value < 0 ? -1 : Value > 0 ? 1 : 0;
}
} // namespace vekfmx_collation
} // namespace

// A list sorted under the previous locale keeps its old order until it is sorted again.
void vekSetCollationLocale(const QLocale& Locale) {
    vekfmx_collation::Instance() = std::make_unique<vekfmx_collation::TCollators>(Locale);
}

int vekCompareText(const QString& S1, const QString& S2) {
    return vekfmx_collation::Sign(vekfmx_collation::Instance()->IgnoreCase.compare(S1, S2));
}

int vekCompareStr(const QString& S1, const QString& S2) {
    return vekfmx_collation::Sign(vekfmx_collation::Instance()->Plain.compare(S1, S2));
}

// The first bar divides a hint: "Save|Save the file" gives "Save" here and "Save the file" from
// GetLongHint. Without a bar both return the whole text.
QString GetShortHint(const QString& Hint) {
    const qsizetype P = Hint.indexOf(u'|');
    return P < 0 ? Hint : Hint.left(P);
}

QString GetLongHint(const QString& Hint) {
    const qsizetype P = Hint.indexOf(u'|');
    return P < 0 ? Hint : Hint.mid(P + 1);
}

void SetClipboard(const QString& Text) {
    // The clipboard exists only with a GUI application; under a plain QCoreApplication, or none,
    // the call does nothing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (QClipboard* Clipboard = QGuiApplication::clipboard()) Clipboard->setText(Text);
}

QString GetClipboard() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QString();
    QClipboard* Clipboard = QGuiApplication::clipboard();
    return Clipboard ? Clipboard->text() : QString();
}

void vekRegisterFMXClasses() {
    RegisterClass(TvekFont::StaticClass());
}

void FillFontsList(TStrings* List) {
    if (!List) return;
    TvekStringList Families(true);
    Families.SetSorted(true);
    Families.SetDuplicates(dupIgnore);
    try {
        // Thrown into the handler below, so a missing application and a failed query both end in
        // the same one-line list.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            throw Exception(QStringLiteral("no font database without an application"));
        const QStringList Names = QFontDatabase::families();
        for (const QString& Name : Names) Families.Add(Name);
    } catch (const std::exception&) {
        Families.Clear();
        Families.Add(QStringLiteral("Unable to retrieve fonts"));
    }
    List->BeginUpdate();
    try {
        List->Clear();
        List->AddStrings(&Families);
    } catch (...) {
        // EndUpdate must match BeginUpdate on the failing path too, or the list would stay in its
        // updating state; the exception then goes on to the caller.
        List->EndUpdate();
        throw;
    }
    List->EndUpdate();
}

QWidget* GetComponentForm(QWidget* Control) {
    // The search starts at the parent, so for a window it finds the window above it, or null if it
    // has no parent.
    for (QWidget* W = Control ? Control->parentWidget() : nullptr; W; W = W->parentWidget())
        if (W->isWindow()) return W;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// TvekStringList

int TvekStringList::CompareStrings(const QString& S1, const QString& S2) const {
    // Without FUseUnicode the inherited order applies; otherwise the order follows the collation
    // locale, with case decided by CaseSensitive.
    if (!FUseUnicode) return TStringList::CompareStrings(S1, S2);
    return CaseSensitive() ? vekCompareStr(S1, S2) : vekCompareText(S1, S2);
}

} // namespace vekora
