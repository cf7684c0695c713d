/*
 * Moves the designer's settings between a struct and an ini file. Reading checks numbers against
 * ranges and fills a copy, which replaces the caller's struct only at the end; writing stores the
 * values as they stand. Both sides must use the same sections and key names. The recent-file list
 * travels as one quoted string, built and taken apart by the two functions at the end.
 */
#include "designer/vekDesgnSettings.h"

#include "rtl/IniFiles.h"
#include "rtl/StringList.h"
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {

// The stored value when it lies in [Low, High], else Default.
int IntIn(TCustomIniFile* Ini, const QString& Section, const QString& Key, int Default, int Low, int High) {
    // An out-of-range value is replaced, not moved to the nearest bound: with a range of 0 to 800
    // and a default of 200, a stored 900 gives 200. Default itself is not checked against the
    // range.
    const int V = Ini->ReadInteger(Section, Key, Default);
    return V >= Low && V <= High ? V : Default;
}

double GridStep(TCustomIniFile* Ini, const QString& Key, double Default) {
    // There is no upper limit. A stored 0, -2 or infinity for Grid3 gives 4.
    const double V = Ini->ReadFloat(vekDesignerSection, Key, Default);
    // A step of 0 or below would give a grid of no width; an endless one none at all.
    return std::isfinite(V) && V > 0 ? V : Default;
}

} // namespace

// These values match the struct's initialisers and the fallbacks used in reading, so a changed
// default has to be changed in all three places.
void vekDefaultDesignerSettings(TvekDesignerSettings& S) {
    S.Scale = 1;
    S.ShowGrid = S.GridAlign = S.ShowRulers = S.ShowGuides = true;
    S.Grid[0] = S.Grid[1] = 0.1;
    S.Grid[2] = S.Grid[3] = 4;
    S.Units = duCM;
    S.ShowBandCaptions = true;
}

bool vekReadDesignerSettings(TCustomIniFile* Ini, TvekDesignerSettings& S, QSize Window) {
    const QString& D = vekDesignerSection;
    const double StoredScale = Ini->ReadFloat(D, QStringLiteral("Scale"), 0);
    // A missing key reads as 0, the default passed above, so one test covers both a missing scale
    // and a stored 0.
    if (StoredScale == 0 || !std::isfinite(StoredScale)) return false;
    // At least 1 each, so a window without a size still gives the ranges that start at 0 a valid
    // upper end.
    const int W = std::max(Window.width(), 1), H = std::max(Window.height(), 1);
    // Everything is read into this copy, so an exception on the way leaves S untouched.
    TvekDesignerSettings R = S;
    // The inspector keeps its dividers inside itself; here they must at least lie inside the window.
    R.SplitPos = IntIn(Ini, vekInspectorSection, QStringLiteral("SplitPos"), -1, 0, W);
    R.Split1Pos = IntIn(Ini, vekInspectorSection, QStringLiteral("Split1Pos"), 65, 10, H);
    // Has to be read before the SplitPos check below, which depends on it: with a dock of 200 a
    // divider at 190 stays, and one at 191 becomes -1.
    R.LeftDockSize = IntIn(Ini, D, QStringLiteral("LeftDockSize"), 200, 0, W);
    R.RightDockSize = IntIn(Ini, D, QStringLiteral("RightDockSize"), 150, 0, W);
    R.LeftDockSplit = IntIn(Ini, D, QStringLiteral("LeftDockSplit"), 150, 0, H);
    // The inspector fills the left dock: a divider that would leave its values no room goes back to the
    // middle, where the inspector puts it without one.
    if (R.SplitPos > R.LeftDockSize - 10) R.SplitPos = -1;
    // Unlike the other numbers, a positive scale is moved to the nearest limit: 50 becomes 20 and
    // 0.001 becomes 0.01. A negative one becomes 1.
    R.Scale = StoredScale > 0 ? std::clamp(StoredScale, vekDesignMinScale, 20.0) : 1;
    R.ShowGrid = Ini->ReadBool(D, QStringLiteral("ShowGrid"), true);
    R.GridAlign = Ini->ReadBool(D, QStringLiteral("GridAlign"), true);
    R.ShowRulers = Ini->ReadBool(D, QStringLiteral("ShowRulers"), true);
    R.ShowGuides = Ini->ReadBool(D, QStringLiteral("ShowGuides"), true);
    R.Grid[0] = GridStep(Ini, QStringLiteral("Grid1"), 0.1);
    R.Grid[1] = GridStep(Ini, QStringLiteral("Grid2"), 0.1);
    R.Grid[2] = GridStep(Ini, QStringLiteral("Grid3"), 4);
    R.Grid[3] = GridStep(Ini, QStringLiteral("Grid4"), 4);
    // The number is cast only after the range check, so a stored value outside duCM to duChars
    // never becomes a unit.
    R.Units = TvekDesignerUnits(IntIn(Ini, D, QStringLiteral("Units"), 0, int(duCM), int(duChars)));
    R.MemoFontName = Ini->ReadString(D, QStringLiteral("MemoFontName"), QStringLiteral("Arial"));
    // Trimming serves only the test for a blank name; any other name is kept as read.
    if (R.MemoFontName.trimmed().isEmpty()) R.MemoFontName = QStringLiteral("Arial");
    R.MemoFontSize = IntIn(Ini, D, QStringLiteral("MemoFontSize"), 10, 1, 1638);
    R.UseObjectFont = Ini->ReadBool(D, QStringLiteral("UseObjectFont"), true);
    R.EditAfterInsert = Ini->ReadBool(D, QStringLiteral("EditAfterInsert"), false);
    R.RecentFiles = vekRecentFilesFromText(Ini->ReadString(D, QStringLiteral("RecentFiles"), QString()));
    R.FreeBands = Ini->ReadBool(D, QStringLiteral("FreeBands"), false);
    R.BandsGap = IntIn(Ini, D, QStringLiteral("BandsGap"), 4, 0, 10000);
    R.ShowBandCaptions = Ini->ReadBool(D, QStringLiteral("ShowBandCaptions"), true);
    R.DropFields = Ini->ReadBool(D, QStringLiteral("DropFields"), true);
    R.WatchList = Ini->ReadString(D, QStringLiteral("WatchList"), QString());
    S = R;
    return true;
}

// Nothing is checked here, since the ranges are applied when the file is next read.
void vekWriteDesignerSettings(TCustomIniFile* Ini, const TvekDesignerSettings& S) {
    const QString& D = vekDesignerSection;
    Ini->WriteInteger(vekInspectorSection, QStringLiteral("SplitPos"), S.SplitPos);
    Ini->WriteInteger(vekInspectorSection, QStringLiteral("Split1Pos"), S.Split1Pos);
    Ini->WriteInteger(D, QStringLiteral("LeftDockSize"), S.LeftDockSize);
    Ini->WriteInteger(D, QStringLiteral("RightDockSize"), S.RightDockSize);
    Ini->WriteInteger(D, QStringLiteral("LeftDockSplit"), S.LeftDockSplit);
    Ini->WriteFloat(D, QStringLiteral("Scale"), S.Scale);
    Ini->WriteBool(D, QStringLiteral("ShowGrid"), S.ShowGrid);
    Ini->WriteBool(D, QStringLiteral("GridAlign"), S.GridAlign);
    Ini->WriteBool(D, QStringLiteral("ShowRulers"), S.ShowRulers);
    Ini->WriteBool(D, QStringLiteral("ShowGuides"), S.ShowGuides);
    // Key numbers run one ahead of the array: Grid[0] is stored as Grid1 and Grid[3] as Grid4, as
    // the reader expects.
    for (int I = 0; I < 4; ++I) Ini->WriteFloat(D, QStringLiteral("Grid%1").arg(I + 1), S.Grid[I]);
    Ini->WriteInteger(D, QStringLiteral("Units"), int(S.Units));
    Ini->WriteString(D, QStringLiteral("MemoFontName"), S.MemoFontName);
    Ini->WriteInteger(D, QStringLiteral("MemoFontSize"), S.MemoFontSize);
    Ini->WriteBool(D, QStringLiteral("UseObjectFont"), S.UseObjectFont);
    Ini->WriteBool(D, QStringLiteral("EditAfterInsert"), S.EditAfterInsert);
    // Written as a constant; the reader does not ask for this key.
    Ini->WriteBool(D, QStringLiteral("LocalizedOI"), false);
    Ini->WriteString(D, QStringLiteral("RecentFiles"), vekRecentFilesText(S.RecentFiles));
    Ini->WriteBool(D, QStringLiteral("FreeBands"), S.FreeBands);
    Ini->WriteInteger(D, QStringLiteral("BandsGap"), S.BandsGap);
    Ini->WriteBool(D, QStringLiteral("ShowBandCaptions"), S.ShowBandCaptions);
    Ini->WriteBool(D, QStringLiteral("DropFields"), S.DropFields);
    Ini->WriteString(D, QStringLiteral("WatchList"), S.WatchList);
}

QString vekRecentFilesText(const QStringList& Files) {
    TStringList L;
    for (const QString& F : Files) L.Add(F);
    return QStringLiteral("\"") + L.CommaText() + QStringLiteral("\"");
}

// Accepts the text with or without its outer quotes: five characters "a,b" lose the first and last
// and leave a,b. The length test keeps a single quote mark from counting as both ends.
QStringList vekRecentFilesFromText(const QString& Text) {
    QString T = Text;
    // The ini file gives the value back with the quotes it was written in.
    if (T.size() >= 2 && T.startsWith(u'"') && T.endsWith(u'"')) T = T.mid(1, T.size() - 2);
    TStringList L;
    L.SetCommaText(T);
    QStringList Files;
    // Empty entries are dropped, so an empty stored value gives an empty list, not one nameless
    // file.
    for (int I = 0; I < L.Count(); ++I)
        if (!L.Strings(I).isEmpty()) Files << L.Strings(I);
    return Files;
}

} // namespace vekora
