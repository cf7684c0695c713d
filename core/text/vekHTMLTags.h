#pragma once
// The tag expander of texts with HTML-like formatting tags (<b>, <i>, <u>, <strike>, <sub>, <sup>,
// <nowrap>, <font color=...> and their closing forms): it removes the tags from a text and gives one
// formatting record per remaining character. The document exports write runs of equal records.
// Tags do not nest: every closing tag resets its attribute. Anything that is not a known tag, a colour
// that cannot be read included, stays in the text as ordinary characters.

#include "core/platform/Graphics.h"
#include <memory>
#include <vector>

namespace vekora {

VEK_ENUM(TSubStyle, ssNormal, ssSubscript, ssSuperscript)

// The formatting of one character.
struct TvekHTMLTag {
    int Position = 0; // 1-based, in the text as it was before the tags were removed
    int Size = 0;
    int AddY = 0; // 1 inside a subscript
    TFontStyles Style;
    TAlphaColor Color = 0;
    bool Default = false; // the same formatting as the previous character
    bool Small = false;   // Size differs from the default size
    bool DontWRAP = false;
    TSubStyle SubType = ssNormal;
};

class TvekHTMLTags {
public:
    TvekHTMLTags() = default;
    TvekHTMLTags(const TvekHTMLTags&) = delete;
    TvekHTMLTags& operator=(const TvekHTMLTags&) = delete;
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    TvekHTMLTag* Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    void Add(TvekHTMLTag* Tag) { FItems.emplace_back(Tag); }

private:
    std::vector<std::unique_ptr<TvekHTMLTag>> FItems;
};

class TvekHTMLTagsList {
public:
    TvekHTMLTagsList() = default;
    TvekHTMLTagsList(const TvekHTMLTagsList&) = delete;
    TvekHTMLTagsList& operator=(const TvekHTMLTagsList&) = delete;

    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    TvekHTMLTags* Items(int Index) const { return FItems.at(size_t(Index)).get(); }

    // Resets the state to the defaults and clears the lists.
    void SetDefaults(TAlphaColor DefColor, int DefSize, TFontStyles DefStyle);
    // A new tag at the end of the last list (made when there is none).
    TvekHTMLTag* Add();
    // The tag before the last one, looking into the list before when needed; nil when there is none.
    TvekHTMLTag* GetPrevTag() const;
    // Removes the tags from Text, adding one tag per remaining character to the last list. A text of
    // tags only becomes a single blank with one tag; an empty text stays empty.
    void ExpandHTMLTags(QString& Text);

    bool AllowTags = true;
    int Position = 1;

private:
    // The length of the tag at Text[I] (0-based) after applying it, or 0 when none starts there.
    int ApplyTag(const QString& Text, int I);
    // Where a colour value begins for a "<font color" tag at Text[I] (after its "=" and blanks) and
    // where its ">" is (Text's end when none follows); false without an "=". The walk goes forward only,
    // so the places found are kept for the next tag: many tags share one "=" or one missing ">".
    bool FindColorValue(const QString& Text, int I, qsizetype& From, qsizetype& Close);
    void AddCharTag();

    struct TFound {
        qsizetype SearchedFrom = -1; // the search covered Text from here on
        qsizetype At = -1;           // what it found there, or -1
    };
    TFound FEquals, FClose;
    qsizetype FBlanksFrom = -1, FBlanksTo = -1;   // the blanks after the last "=" met
    qsizetype FTrimmedFor = -1, FTrimmedEnd = -1; // a value's end before the last ">" met

    std::vector<std::unique_ptr<TvekHTMLTags>> FItems;
    int FAddY = 0;
    TAlphaColor FColor = 0;
    TAlphaColor FDefColor = 0;
    int FDefSize = 0;
    TFontStyles FDefStyle;
    int FSize = 0;
    TFontStyles FStyle;
    bool FDontWRAP = false;
    TSubStyle FSubStyle = ssNormal;
};

// The colour of a tag value: a colour name (as "cl" + name) or, in double quotes, "#" and hexadecimal
// digits read as RRGGBB (opaque). False when the value names no colour; raises EConvertError when the
// quoted "#" value holds no hexadecimal number.
bool vekTagColor(const QString& Value, TAlphaColor& Color);

} // namespace vekora
