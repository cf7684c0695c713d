#pragma once
// The look new text objects take: the colour, font, frame, alignments and reading order the user last
// made the sample, starting from the settings component's defaults.

#include <memory>

namespace vekora {

class TvekCustomMemoView;
class TvekMemoView;

class TSampleFormat {
public:
    TSampleFormat();
    ~TSampleFormat();
    // A fresh sample: the settings component's default font, reading order and parent-font choice.
    void Clear();
    // Copies the sample's look onto Memo (a dot-matrix text keeps its own font).
    void ApplySample(TvekCustomMemoView* Memo) const;
    // Makes Memo's look the sample's.
    void SetAsSample(TvekCustomMemoView* Memo);
    TvekMemoView* Sample() const { return FSample.get(); }

private:
    std::unique_ptr<TvekMemoView> FSample;
};

} // namespace vekora
