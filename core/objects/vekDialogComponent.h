#pragma once
// TvekDialogComponent: base of the report's non-visual components (datasets, databases) that sit on a
// dialog or data page. They print nothing; the designer shows them as a 28 x 28 icon. A component may
// wrap one platform component, which it owns.

#include "core/report/vekClass.h"
#include "rtl/Bitmap.h"
#include <memory>

namespace vekora {

class TvekDialogComponent : public TvekComponent {
    VEK_CLASS(TvekDialogComponent, TvekComponent)
public:
    explicit TvekDialogComponent(TComponent* AOwner);
    ~TvekDialogComponent() override;
    // The description every printable object has, though these print nothing.
    static void DeclareProperties(TPropertyBuilder& P);

    // The wrapped platform component, owned (give one without an owner); nil when there is none.
    TComponent* Component() const { return FComponent.get(); }
    void SetComponent(TComponent* Value);
    // The designer icon, 28 x 28.
    TBitmap* Image() const { return FImage.get(); }
    bool ImageIsLoaded() const { return FImageIsLoaded; }
    void SetImageIsLoaded(bool Value) { FImageIsLoaded = Value; }

protected:
    // The position goes into templates as the whole numbers "pLeft" and "pTop", only inside a report.
    void DefineProperties(TFiler* Filer) override;
    int FImageIndex = 0;

private:
    std::unique_ptr<TComponent> FComponent;
    std::unique_ptr<TBitmap> FImage;
    bool FImageIsLoaded = false;
};

} // namespace vekora
