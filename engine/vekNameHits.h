#pragma once
// A few names met last, each with a value, found again by their string's data instead of their text:
// the XML reader gives every element name it reads again one shared string, so the many objects of a
// prepared page that name the same copy are recognised by a pointer comparison. A hit stands only while
// the strings it was given live: clear it before they may go.

#include <QtCore/QString>
#include <array>
#include <cstddef>

namespace vekora {

template <class TValue> class TvekNameHits {
public:
    // Name's value, or nil when Name's string was not met lately.
    const TValue* Find(const QString& Name) const {
        for (const THit& H : FHits)
            if (H.Data == Name.constData() && H.Size == Name.size()) return &H.Value;
        return nullptr;
    }
    // The slot used longest ago gives way.
    void Add(const QString& Name, const TValue& Value) {
        FHits[FNext] = {Name.constData(), Name.size(), Value};
        FNext = (FNext + 1) % FHits.size();
    }
    void Clear() { FHits.fill({}); }

private:
    struct THit {
        const QChar* Data = nullptr;
        qsizetype Size = -1;
        TValue Value{};
    };
    std::array<THit, 16> FHits;
    size_t FNext = 0;
};

} // namespace vekora
