/*
 * Keeps the icon and the optional wrapped component of a non-visual report object, and adds its
 * position to the stream as two extra entries.
 */
#include "core/objects/vekDialogComponent.h"

#include "rtl/ComponentStream.h"
#include "rtl/TypInfo.h"
#include <cmath>

namespace vekora {

TvekDialogComponent::TvekDialogComponent(TComponent* AOwner)
    : TvekComponent(AOwner), FImage(std::make_unique<TBitmap>(28, 28)) {
    SetvkComponentStyle(vkComponentStyle() - TvekComponentStyle{csPreviewVisible});
    SetWidth(28);
    SetHeight(28);
}

TvekDialogComponent::~TvekDialogComponent() = default;

void TvekDialogComponent::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Description"), &TvekComponent::Description, &TvekComponent::SetDescription);
}

void TvekDialogComponent::SetComponent(TComponent* Value) {
    // Resetting to the pointer already held would delete the component and leave FComponent
    // pointing at freed memory.
    if (Value == FComponent.get()) return;
    FComponent.reset(Value);
}

void TvekDialogComponent::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    const bool InReport = Report() != nullptr;
    // Fractions are lost on writing: 12.6 is stored, and later read back, as 13.
    Filer->DefineProperty(
        QStringLiteral("pLeft"), [this](TReader* R) { SetLeft(R->ReadInteger()); },
        [this](TWriter* W) { W->WriteInteger(qint64(std::nearbyint(Left()))); }, InReport);
    Filer->DefineProperty(
        QStringLiteral("pTop"), [this](TReader* R) { SetTop(R->ReadInteger()); },
        [this](TWriter* W) { W->WriteInteger(qint64(std::nearbyint(Top()))); }, InReport);
}

} // namespace vekora
