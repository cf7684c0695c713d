/*
 * Keeps one hidden text object as the pattern for the look of others. Applying the sample and
 * taking a new one are the same copy run in opposite directions, so both carry the same
 * properties.
 */
#include "designer/vekDesgnSample.h"

#include "core/objects/vekDMPClass.h"
#include "core/objects/vekMemoView.h"
#include "core/platform/vekFMX.h"
#include "designer/vekDesgn.h"

namespace vekora {

namespace {

// One order for both directions: the parent-font flag last, because assigning a font clears it.
void CopyLook(const TvekCustomMemoView* From, TvekCustomMemoView* To) {
    To->SetColor(From->Color());
    const bool DotMatrix = dynamic_cast<const TvekDMPMemoView*>(From) != nullptr ||
                           dynamic_cast<const TvekDMPMemoView*>(To) != nullptr;
    // Skipped when either side is a dot-matrix text, so such a text neither takes a font nor
    // passes one to the sample.
    if (!DotMatrix) To->Font()->Assign(From->Font());
    To->SetFrame(From->Frame());
    To->SetHAlign(From->HAlign());
    To->SetVAlign(From->VAlign());
    To->SetRTLReading(From->RTLReading());
    To->SetParentFont(From->ParentFont());
}

} // namespace

TSampleFormat::TSampleFormat() {
    Clear();
}

TSampleFormat::~TSampleFormat() = default;

void TSampleFormat::Clear() {
    // Replaces the old sample, so pointers got from Sample() before this call are no longer valid.
    FSample = std::make_unique<TvekMemoView>(nullptr);
    if (TvekDesigner* Comp = DesignerComponent()) {
        FSample->Font()->Assign(Comp->DefaultFont());
        FSample->SetRTLReading(Comp->RTLLanguage);
        FSample->SetParentFont(Comp->MemoParentFont);
    }
}

void TSampleFormat::ApplySample(TvekCustomMemoView* Memo) const {
    if (Memo != nullptr) CopyLook(FSample.get(), Memo);
}

void TSampleFormat::SetAsSample(TvekCustomMemoView* Memo) {
    if (Memo != nullptr) CopyLook(Memo, FSample.get());
}

} // namespace vekora
