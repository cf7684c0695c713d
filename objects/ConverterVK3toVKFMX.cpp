/*
 * Rewrites the colours of a loaded report from the desktop edition's byte order to ARGB, in place
 * and object by object. The installed hooks drive it: DoLoad clears the report's mark before the
 * read, and DoAfterLoad converts if the mark is still clear, then sets it. The mark keeps this to
 * one pass, since a second would swap red and blue back.
 */
#include "objects/ConverterVK3toVKFMX.h"

#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekViews.h"
#include "core/report/vekReport.h"
#include "objects/vekChBox.h"
#include "objects/vekCross.h"
#include "objects/vekGradient.h"

namespace vekora {

namespace {

constexpr quint32 DesktopNoColor = 0x1FFFFFFFu;

// Colours the desktop edition may leave without any colour: "no colour" stays none (transparent).
TAlphaColor ConvertOrNone(TAlphaColor Value) {
    return quint32(Value) == DesktopNoColor ? TAlphaColor(0) : TAlphaColor(vekConvertDesktopColor(Value));
}

// For colours without a "no colour" case: the high byte is dropped, so 0x1FFFFFFF would come out
// as opaque white, 0xFFFFFFFF.
TAlphaColor Convert(TAlphaColor Value) {
    return TAlphaColor(vekConvertDesktopColor(Value));
}

void ConvertViewObj(TvekView* View) {
    // A fill of 0 is left as it is, because conversion would make it opaque black, 0xFF000000.
    const quint32 Color = View->Color();
    if (Color == DesktopNoColor)
        View->SetColor(0);
    else if (Color != 0)
        View->SetColor(Convert(Color));
    View->Font()->SetColor(Convert(View->Font()->Color()));
    TvekFrame* Frame = View->Frame();
    Frame->SetColor(Convert(Frame->Color()));
    // A shadow keeps its colour, as every other colour does.
    Frame->SetShadowColor(ConvertOrNone(Frame->ShadowColor()));
}

void ConvertHighlight(TvekCustomMemoView* Memo) {
    TvekHighlight* H = Memo->Highlight();
    H->SetColor(Convert(H->Color()));
    // The highlighted text keeps its colour too.
    H->Font()->SetColor(ConvertOrNone(H->Font()->Color()));
}

// The casts are separate tests, not alternatives, so an object that matches several of them gets
// each conversion.
void ConvertObject(TvekComponent* Obj) {
    if (auto* View = dynamic_cast<TvekView*>(Obj)) ConvertViewObj(View);
    if (auto* Memo = dynamic_cast<TvekCustomMemoView*>(Obj)) ConvertHighlight(Memo);
    if (auto* Gradient = dynamic_cast<TvekGradientView*>(Obj)) {
        Gradient->FBeginColor = Convert(Gradient->FBeginColor);
        Gradient->FEndColor = Convert(Gradient->FEndColor);
    }
    // The mark would vanish with the desktop edition's alpha byte of 0.
    if (auto* Box = dynamic_cast<TvekCheckBoxView*>(Obj)) Box->FCheckColor = ConvertOrNone(Box->FCheckColor);
}

} // namespace

// Exchanges the lowest and third bytes, leaves green in place and sets alpha to 0xFF whatever the
// high byte was: 0x000000FF, desktop red, becomes 0xFFFF0000.
quint32 vekConvertDesktopColor(quint32 Value) {
    return ((Value >> 16) & 0xFFu) | (Value & 0xFF00u) | ((Value & 0xFFu) << 16) | 0xFF000000u;
}

void CorrectProperties(TvekReport* Report) {
    const TvekComponent::TObjectList Objects = Report->AllObjects();
    for (TvekComponent* Obj : Objects) {
        ConvertObject(Obj);
        // A cross-tab keeps its cell and header memos, and the objects placed in them, to itself.
        if (auto* Cross = dynamic_cast<TvekCustomCrossView*>(Obj))
            for (TvekCustomMemoView* Memo : Cross->AllMemos()) {
                ConvertObject(Memo);
                for (TvekComponent* Nested : Memo->AllObjects()) ConvertObject(Nested);
            }
    }
}

bool TvekConverterEventsNew::DoLoad(TvekReport* Report, TStream* Stream) {
    Q_UNUSED(Stream);
    Report->ReportOptions()->IsFMXReport = false;
    return false;
}

void TvekConverterEventsNew::DoAfterLoad(TvekReport* Report) {
    if (!Report->ReportOptions()->IsFMXReport) CorrectProperties(Report);
    Report->ReportOptions()->IsFMXReport = true;
}

void vekInstallTemplateConverter() {
    // Static, because the hooks outlive this call and their lambdas use the object without
    // capturing it.
    static TvekConverterEventsNew Converter;
    TvekConverterEvents* Hooks = ConverterHooks();
    Hooks->OnLoad = [](TvekReport* Report, TStream* Stream) { return Converter.DoLoad(Report, Stream); };
    Hooks->OnAfterLoad = [](TvekReport* Report) { Converter.DoAfterLoad(Report); };
    Hooks->Filter = QStringLiteral("*.vk3");
}

} // namespace vekora
