#include "core/text/vekHTMLTags.h"

#include "core/platform/AlphaColors.h"
#include "rtl/SysUtils.h"
#include <algorithm>
#include <cmath>

namespace vekora {

bool vekTagColor(const QString& Value, TAlphaColor& Color) {
    if (Value.size() > 3 && Value.startsWith(QStringLiteral("\"#")) && Value.endsWith(u'"')) {
        const QString Digits = Value.mid(2, Value.size() - 3);
        bool Ok = false;
        const quint64 N = Digits.toULongLong(&Ok, 16);
        // A colour that cannot be read is the template's error, reported rather than printed as text.
        if (!Ok || Digits.size() > 8)
            throw EConvertError(QStringLiteral("'$%1' is not a valid integer value").arg(Digits));
        // Six digits are RGB and get full opacity; eight carry their own alpha.
        Color =
            Digits.size() > 6 ? TAlphaColor(quint32(N)) : TAlphaColor(quint32(0xFF000000u | (N & 0xFFFFFFu)));
        return true;
    }
    // Quotes around a name are dropped, as the text renderer drops them, so that a document export
    // colours what the preview colours.
    QString Name = Value;
    if (Name.size() >= 2 && Name.startsWith(u'"') && Name.endsWith(u'"')) Name = Name.mid(1, Name.size() - 2);
    if (Name.isEmpty() || Name.contains(u' ')) return false;
    return IdentToAlphaColor(QStringLiteral("cl") + Name, Color);
}

void TvekHTMLTagsList::SetDefaults(TAlphaColor DefColor, int DefSize, TFontStyles DefStyle) {
    FDefColor = DefColor;
    FDefSize = DefSize;
    FDefStyle = DefStyle;
    FAddY = 0;
    FColor = DefColor;
    FSize = DefSize;
    FStyle = DefStyle;
    FDontWRAP = false;
    Position = 1;
    FSubStyle = ssNormal;
    Clear();
}

TvekHTMLTag* TvekHTMLTagsList::Add() {
    if (FItems.empty()) FItems.push_back(std::make_unique<TvekHTMLTags>());
    auto* Tag = new TvekHTMLTag;
    FItems.back()->Add(Tag);
    return Tag;
}

TvekHTMLTag* TvekHTMLTagsList::GetPrevTag() const {
    if (FItems.empty()) return nullptr;
    const TvekHTMLTags* Last = FItems.back().get();
    if (Last->Count() > 1) return Last->Items(Last->Count() - 2);
    if (FItems.size() < 2) return nullptr;
    const TvekHTMLTags* Before = FItems[FItems.size() - 2].get();
    return Before->Count() > 0 ? Before->Items(Before->Count() - 1) : nullptr;
}

void TvekHTMLTagsList::AddCharTag() {
    TvekHTMLTag* Tag = Add();
    Tag->Position = Position;
    Tag->Size = FSize;
    Tag->Style = FStyle;
    Tag->Color = FColor;
    Tag->AddY = FAddY;
    Tag->DontWRAP = FDontWRAP;
    Tag->SubType = FSubStyle;
    if (!AllowTags) {
        Tag->Default = true;
    } else if (const TvekHTMLTag* Prev = GetPrevTag()) {
        Tag->Default = Prev->Style == FStyle && Prev->Color == FColor && Prev->Size == FSize &&
                       Prev->AddY == FAddY && Prev->DontWRAP == FDontWRAP;
    } else {
        Tag->Default = FStyle == FDefStyle && FColor == FDefColor && FSize == FDefSize;
    }
    Tag->Small = FSize != FDefSize;
}

int TvekHTMLTagsList::ApplyTag(const QString& Text, int I) {
    // A tag is short: a window of the text is enough, so that many '<' cost linear time.
    constexpr int Window = 80;
    const QString Rest = Text.mid(I, Window).toUpper();
    const qsizetype N = Rest.size();
    auto StyleOf = [](QChar C, TFontStyle& S) {
        if (C == u'B')
            S = fsBold;
        else if (C == u'I')
            S = fsItalic;
        else if (C == u'U')
            S = fsUnderline;
        else
            return false;
        return true;
    };
    TFontStyle S = fsBold;
    if (N >= 3 && Rest[2] == u'>' && StyleOf(Rest[1], S)) {
        FStyle.Include(S);
        return 3;
    }
    if (N >= 5 && Rest[4] == u'>' && (Rest.mid(1, 4) == u"SUB>" || Rest.mid(1, 4) == u"SUP>")) {
        const bool Sub = Rest[3] == u'B';
        FSize = int(std::nearbyint(FDefSize / 1.5));
        FAddY = Sub ? 1 : 0;
        FSubStyle = Sub ? ssSubscript : ssSuperscript;
        return 5;
    }
    if (N >= 6 && Rest[5] == u'>' && (Rest.mid(1, 5) == u"/SUB>" || Rest.mid(1, 5) == u"/SUP>")) {
        FSize = FDefSize;
        FAddY = 0;
        FSubStyle = ssNormal;
        return 6;
    }
    if (N >= 8 && Rest.mid(1, 7) == u"NOWRAP>") {
        FDontWRAP = true;
        return 8;
    }
    if (Rest.mid(1, 7) == u"STRIKE>") {
        FStyle.Include(fsStrikeout);
        return 8;
    }
    if (N >= 2 && Rest[1] == u'/') {
        if (N >= 4 && Rest[3] == u'>' && StyleOf(Rest[2], S)) {
            FStyle.Exclude(S);
            return 4;
        }
        if (Rest.mid(1, 8) == u"/STRIKE>") {
            FStyle.Exclude(fsStrikeout);
            return 9;
        }
        if (Rest.mid(1, 8) == u"/NOWRAP>") {
            FDontWRAP = false;
            return 9;
        }
        if (Rest.mid(1, 6) == u"/FONT>") {
            FColor = FDefColor;
            return 7;
        }
        return 0;
    }
    if (Rest.mid(1, 10) == u"FONT COLOR") {
        // The value may run past the window: it is looked for in the whole text.
        qsizetype From = 0, Close = 0;
        if (!FindColorValue(Text, I, From, Close)) return 0;
        // No colour is written in more characters than this: a longer value is no tag, and is not
        // copied out of a long text for every tag that starts in it.
        constexpr qsizetype LongestValue = 64;
        if (FTrimmedFor != Close) {
            // Blanks before the ">" are left out as the text renderer leaves them out.
            FTrimmedFor = Close;
            FTrimmedEnd = Close;
            while (FTrimmedEnd > 0 && Text[FTrimmedEnd - 1].isSpace()) --FTrimmedEnd;
        }
        const qsizetype End = std::max(From, FTrimmedEnd);
        if (End - From > LongestValue) return 0;
        const QString Value = Text.mid(From, End - From).trimmed();
        TAlphaColor Color = 0;
        if (Value.isEmpty() || !vekTagColor(Value, Color)) return 0;
        FColor = Color;
        return int(std::min(Close + 1, Text.size()) - I);
    }
    return 0;
}

bool TvekHTMLTagsList::FindColorValue(const QString& Text, int I, qsizetype& From, qsizetype& Close) {
    const auto Next = [&Text](TFound& Found, char16_t C, qsizetype Start) {
        if (Found.SearchedFrom < 0 || Start < Found.SearchedFrom || (Found.At >= 0 && Found.At < Start)) {
            Found.At = Text.indexOf(QChar(C), Start);
            Found.SearchedFrom = Start;
        }
        return Found.At;
    };
    const qsizetype Eq = Next(FEquals, u'=', I + 11);
    if (Eq < 0) return false;
    if (FBlanksFrom != Eq + 1) {
        FBlanksFrom = Eq + 1;
        FBlanksTo = FBlanksFrom;
        while (FBlanksTo < Text.size() && Text[FBlanksTo] == u' ') ++FBlanksTo;
    }
    From = FBlanksTo;
    const qsizetype Found = Next(FClose, u'>', From);
    Close = Found < 0 ? Text.size() : Found;
    return true;
}

void TvekHTMLTagsList::ExpandHTMLTags(QString& Text) {
    if (Text.isEmpty()) return;
    FEquals = FClose = TFound();
    FBlanksFrom = FBlanksTo = FTrimmedFor = FTrimmedEnd = -1;
    // The text without its tags is built anew: removing each tag in place would move the rest each time.
    QString Plain;
    Plain.reserve(Text.size());
    int I = 0;
    while (I < Text.size()) {
        if (AllowTags && Text[I] == u'<') {
            int Len = 0;
            try {
                Len = ApplyTag(Text, I);
            } catch (const Exception&) {
                // The tags removed so far stay removed, as their character tags stay listed.
                Text = Plain + Text.mid(I);
                throw;
            }
            if (Len > 0) {
                I += Len;
                Position += Len;
                continue;
            }
        }
        AddCharTag();
        Plain += Text[I];
        ++I;
        ++Position;
    }
    Text = std::move(Plain);
    if (Text.isEmpty()) {
        AddCharTag();
        Text = QStringLiteral(" ");
    }
}

} // namespace vekora
