// The designer's settings file as a user may leave it: whatever the text, every value read lies in its
// range, and settings written back read the same again.

#include "designer/vekDesgnSettings.h"
#include "rtl/IniFiles.h"
#include "rtl/StringList.h"
#include <QtCore/QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Input text becomes an in-memory ini file, which is read into one settings object, range-checked,
// written to a second ini file and read into another object for comparison. A refused input ends
// the run quietly, while a broken check aborts.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace vekora;
    TStringList Lines;
    Lines.SetText(QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    TMemIniFile Ini{QString()};
    Ini.SetStrings(&Lines);
    TvekDesignerSettings S;
    const QSize Window(988, 610);
    if (!vekReadDesignerSettings(&Ini, S, Window)) return 0;
    // Negating the whole range also catches NaN, which fails both comparisons; testing for below
    // 0.3 or above 20 would let it pass.
    if (!(S.Scale >= 0.3 && S.Scale <= 20)) std::abort();
    for (double G : S.Grid)
        if (!(std::isfinite(G) && G > 0)) std::abort();
    if (int(S.Units) < int(duCM) || int(S.Units) > int(duChars)) std::abort();
    if (S.BandsGap < 0 || S.MemoFontSize < 1 || S.MemoFontName.trimmed().isEmpty()) std::abort();
    if (S.LeftDockSize < 0 || S.LeftDockSize > Window.width() || S.RightDockSize < 0 ||
        S.RightDockSize > Window.width() || S.LeftDockSplit < 0 || S.LeftDockSplit > Window.height())
        std::abort();
    TMemIniFile Out{QString()};
    vekWriteDesignerSettings(&Out, S);
    TvekDesignerSettings Again;
    // Unlike the first read, a refusal here is a failure, since these settings were already
    // accepted once.
    if (!vekReadDesignerSettings(&Out, Again, Window)) std::abort();
    for (int I = 0; I < 4; ++I)
        if (Again.Grid[I] != S.Grid[I]) std::abort();
    // Scale is compared exactly, so its written form must keep every digit that matters.
    if (Again.Scale != S.Scale || Again.Units != S.Units || Again.RecentFiles != S.RecentFiles ||
        Again.WatchList != S.WatchList || Again.MemoFontName != S.MemoFontName ||
        Again.BandsGap != S.BandsGap || Again.SplitPos != S.SplitPos)
        std::abort();
    return 0;
}
