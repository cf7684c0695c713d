#pragma once
// The designer's stored settings: what the window keeps in the settings file from one use to the next,
// read with every value checked (a value out of its range reads as its default) and written back.

#include "engine/vekPreviewPageSettings.h"
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace vekora {

// The smallest zoom of the page view: the rulers count their ticks one by one, so a zoom next to nothing
// would keep them counting for ever.
inline constexpr double vekDesignMinScale = 0.01;

class TCustomIniFile;

struct TvekDesignerSettings {
    // The inspector's dividers; -1 lets the inspector place them itself.
    int SplitPos = -1;
    int Split1Pos = 65;
    int LeftDockSize = 200;
    int RightDockSize = 150;
    int LeftDockSplit = 150;
    double Scale = 1;
    bool ShowGrid = true;
    bool GridAlign = true;
    bool ShowRulers = true;
    bool ShowGuides = true;
    double Grid[4] = {0.1, 0.1, 4, 4};
    TvekDesignerUnits Units = duCM;
    QString MemoFontName = QStringLiteral("Arial");
    int MemoFontSize = 10;
    bool UseObjectFont = true;
    bool EditAfterInsert = false;
    QStringList RecentFiles;
    bool FreeBands = false;
    int BandsGap = 4;
    bool ShowBandCaptions = true;
    bool DropFields = true;
    QString WatchList;
};

inline const QString vekDesignerSection = QStringLiteral("TvekDesignerForm");
inline const QString vekInspectorSection = QStringLiteral("TvekObjectInspector");

// The default settings: scale, view switches, grid steps, units and band captions; the docks, the
// text-object font and the other options keep what S holds.
void vekDefaultDesignerSettings(TvekDesignerSettings& S);
// Reads every key into S, each checked against its range, the docks and dividers against Window. Returns
// false, leaving S as it was, when the file holds no usable scale (missing, 0 or not a number): such a
// file is not taken as the designer's.
bool vekReadDesignerSettings(TCustomIniFile* Ini, TvekDesignerSettings& S, QSize Window);
// Writes every key; LocalizedOI is always false.
void vekWriteDesignerSettings(TCustomIniFile* Ini, const TvekDesignerSettings& S);

// The recent-file list as the file keeps it: its comma text between double quotes, and back.
QString vekRecentFilesText(const QStringList& Files);
QStringList vekRecentFilesFromText(const QString& Text);

} // namespace vekora
