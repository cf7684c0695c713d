#pragma once
// Printable objects. TvekReportComponent is what the engine, the preview and the exports reach on
// anything that prints: draw, before-print, get-data, after-print, component text, real bounds, and the
// names of the script routines the engine fires around them (the objects never fire them). TvekView
// adds what every visible object has: alignment, fill colour, cursor, a data link, a frame, a tag text,
// a hint and a hyperlink; it draws itself as background plus frame at any scale. TvekStretcheable adds
// growing to fit the content and splitting over pages.
//
// Coordinates are in 1/96 inch; drawing maps them as device x = x * ScaleX + OffsetX.

#include "core/objects/vekFrames.h"
#include "core/platform/Cursors.h"
#include "core/report/vekClass.h"
#include "rtl/InPlace.h"
#include "rtl/Variant.h"
#include <vector>

namespace vekora {

class TvekDataSet;
class TvekView;
class TvekFastCanvasLayer;

inline constexpr double vk1in = 96;

// Script routine names; empty means none. (The preview-click routine names are plain routine names
// too: the report's own preview-click handler type is a native one.)
using TvekNotifyEvent = QString;
using TvekKeyEvent = QString;
using TvekKeyPressEvent = QString;
using TvekMouseEvent = QString;
using TvekMouseMoveEvent = QString;
using TvekCloseQueryEvent = QString;

VEK_ENUM(TvekShiftMode, smDontShift, smAlways, smWhenOverlapped)
VEK_ENUM(TvekStretchMode, smDontStretch, smActualHeight, smMaxHeight)

// What printable objects need of the report they belong to while it builds: expressions, the script's
// Self and Value, and the global variables. The report class implements it; a report object finds it
// through vekCalcHost.
class IvekCalcHost {
public:
    virtual ~IvekCalcHost() = default;
    // The value of an expression of the report's script language; the report handles its errors.
    virtual Variant Calc(const QString& Expression) = 0;
    // The object that prints now becomes the script's Self.
    virtual void SetSelfValue(TvekView* View) { Q_UNUSED(View); }
    // The script's Value: the last value a text object computed.
    virtual void SetLocalValue(const Variant& Value) { Q_UNUSED(Value); }
    // A variable of the global list; false when there is none of that name.
    virtual bool GetGlobalVariable(const QString& Name, Variant& Value) {
        Q_UNUSED(Name);
        Q_UNUSED(Value);
        return false;
    }
};

// The opening delimiter Open at or after position From (1-based) and its matching Close: I and J are
// the first and last positions of the expression, delimiters included, and Inner the text between them.
// False when there is none or its closing delimiter is missing.
bool vekFindBracketed(const QString& Str, const QString& Open, const QString& Close, int From, int& I, int& J,
                      QString& Inner);

// One attribute of a prepared object's difference text: a blank, Name="Value" (Value already escaped).
QString vekViewAttr(const QString& Name, const QString& Value);
// Pixels as an integer, rounded half to even and clamped to +-1e9 (not a number gives 0), so that
// a coordinate far outside any page cannot overflow, nor the difference of two of them.
int vekViewRound(long double Value);

// The calc host of the object's report, or nil when the object is not in a report that has one.
IvekCalcHost* vekCalcHost(const TvekComponent* Obj);

class TvekReportComponent : public TvekComponent {
    VEK_CLASS(TvekReportComponent, TvekComponent)
public:
    explicit TvekReportComponent(TComponent* AOwner);
    ~TvekReportComponent() override;
    static void DeclareProperties(TPropertyBuilder& P);

    // device x = x * ScaleX + OffsetX, the same for y.
    virtual void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                      long double OffsetY) = 0;
    // Saves the bounds in FOriginalRect (width and height in Right and Bottom).
    virtual void BeforePrint();
    virtual void GetData() {}
    // Restores the bounds saved by BeforePrint: whatever printing changed is undone.
    virtual void AfterPrint();
    virtual QString GetComponentText() { return QString(); }
    virtual TvekRect GetRealBounds();

    TvekNotifyEvent FOnAfterData;
    TvekNotifyEvent FOnAfterPrint;
    TvekNotifyEvent FOnBeforePrint;
    TvekNotifyEvent FOnPreviewClick;
    TvekNotifyEvent FOnPreviewDblClick;
    // Working data of the engine's object shifting; the list does not own its objects' lifetime beyond
    // the list itself (the engine fills and clears it).
    double FShiftAmount = 0;
    std::vector<TvekReportComponent*> FShiftChildren;
};

class TvekView : public TvekReportComponent {
    VEK_CLASS(TvekView, TvekReportComponent)
public:
    explicit TvekView(TComponent* AOwner);
    ~TvekView() override;
    static void DeclareProperties(TPropertyBuilder& P);
    // Publishing helpers for the properties TvekView declares and its subclasses publish.
    static void PublishColor(TPropertyBuilder& P);
    static void PublishCursor(TPropertyBuilder& P);
    static void PublishDataLink(TPropertyBuilder& P);
    static void PublishFrame(TPropertyBuilder& P);
    static void PublishTagStr(TPropertyBuilder& P);
    static void PublishURL(TPropertyBuilder& P);

    bool IsKind(TvekObjectKind Kind) const override { return Kind == okView; }

    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    void BeforePrint() override;
    void GetData() override;
    void AfterPrint() override;
    QString Diff(TvekComponent* AComponent) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    virtual void BeginDraw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                           long double OffsetY);
    virtual void DrawBackground();
    virtual void DrawFrame();
    virtual QRectF GetVisibleRect();

    bool IsDataField() const { return FDataSet != nullptr && !FDataField.isEmpty(); }
    void SetFastCanvas(TvekFastCanvasLayer* Canvas) { FFastCanvas = Canvas; }
    TvekFastCanvasLayer* FastCanvas() const { return FFastCanvas; }

    // Replaces every bracketed expression of Expr by its value, left to right; inserted values are not
    // scanned again.
    void ExpandVariables(QString& Expr);

    TvekAlign Align() const { return FAlign; }
    void SetAlign(TvekAlign Value);
    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor Value) { FColor = Value; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value) { FCursor = Value; }
    // The cursor as the property registry's integer.
    int CursorNumber() const { return FCursor; }
    void SetCursorNumber(int Value) { FCursor = TCursor(Value); }
    const QString& DataField() const { return FDataField; }
    void SetDataField(const QString& Value) { FDataField = Value; }
    TvekDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TvekDataSet* Value);
    QString DataSetName() const;
    void SetDataSetName(const QString& Value);
    TvekFrame* Frame() const { return FFrame.get(); }
    void SetFrame(TvekFrame* Value) { FFrame->Assign(Value); }
    bool Printable() const { return FPrintable; }
    void SetPrintable(bool Value) { FPrintable = Value; }
    TvekShiftMode ShiftMode() const { return FShiftMode; }
    void SetShiftMode(TvekShiftMode Value) { FShiftMode = Value; }
    const QString& TagStr() const { return FTagStr; }
    void SetTagStr(const QString& Value) { FTagStr = Value; }
    const QString& URL() const { return FURL; }
    void SetURL(const QString& Value) { FURL = Value; }
    const QString& Hint() const { return FHint; }
    void SetHint(const QString& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    bool HintIsActive() const { return FHintIsActive; }
    void SetHintIsActive(bool Value) { FHintIsActive = Value; }
    bool PlainText() const { return FPlainText; }
    void SetPlainText(bool Value) { FPlainText = Value; }
    TBrushKind BrushStyle() const { return FBrushStyle; }
    void SetBrushStyle(TBrushKind Value) { FBrushStyle = Value; }

    // Drawing state, valid after BeginDraw (device pixels).
    int FX = 0, FY = 0, FX1 = 0, FY1 = 0, FDX = 0, FDY = 0;
    double FFrameWidth = 0;
    double FScaleX = 1, FScaleY = 1, FOffsetX = 0, FOffsetY = 0;
    TCanvas* FCanvas = nullptr;

protected:
    TvekFastCanvasLayer* FFastCanvas = nullptr;
    QString FTempTag;
    QString FTempURL;

private:
    // One frame line at (X, Y)-(X1, Y1); P and Q tell whether the neighbouring lines at the start and
    // the end are shown (they shape the corners of double lines).
    void DrawFrameLine(double X, double Y, double X1, double Y1, TvekFrameType Typ, bool P, bool Q);

    TvekAlign FAlign = baNone;
    TAlphaColor FColor = 0;
    TCursor FCursor = crDefault;
    QString FDataField;
    TvekDataSet* FDataSet = nullptr;
    QString FDataSetName;
    TInPlace<TvekFrame> FFrame;
    bool FPrintable = true;
    TvekShiftMode FShiftMode = smAlways;
    QString FTagStr;
    QString FHint;
    bool FHintIsActive = false;
    bool FShowHint = false;
    QString FURL;
    bool FPlainText = false;
    TBrushKind FBrushStyle = bkSolid;
};

class TvekStretcheable : public TvekView {
    VEK_CLASS(TvekStretcheable, TvekView)
public:
    explicit TvekStretcheable(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);

    // The height the object needs for its content; the current height here.
    virtual double CalcHeight() { return Height(); }
    // Draws the next part into the current height and gives the height not used; 0 here.
    virtual double DrawPart() { return 0; }
    virtual void InitPart() {}
    virtual bool HasNextDataPart() { return false; }

    TvekStretchMode StretchMode() const { return FStretchMode; }
    void SetStretchMode(TvekStretchMode Value) { FStretchMode = Value; }

    // Working fields of the engine.
    double FSaveHeight = 0;
    double FSavedTop = 0;

private:
    TvekStretchMode FStretchMode = smDontStretch;
};

} // namespace vekora
