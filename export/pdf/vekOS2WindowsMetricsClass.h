/*
 * Holds the decoded OS/2 table: weight, width class, line metrics, character ranges and related
 * values, filled by Load from the table's bytes.
 */
#pragma once
// The OS/2 and Windows metrics table (OS/2).

#include "export/pdf/vekTrueTypeTable.h"

namespace vekora {

// Ten classification bytes, kept as they are read.
struct TPanose {
    uint8_t bytes[10] = {};
};

// The members follow the table's order but are filled one at a time, so the struct's own padding
// does not matter.
struct OS2WindowsMetrics {
    uint16_t Version = 0;
    int16_t xAvgCharWidth = 0;
    uint16_t usWeightClass = 0, usWidthClass = 0;
    uint16_t fsType = 0;
    int16_t ySubscriptXSize = 0, ySubscriptYSize = 0, ySubscriptXOffset = 0, ySubscriptYOffset = 0;
    int16_t ySuperscriptXSize = 0, ySuperscriptYSize = 0, ySuperscriptXOffset = 0, ySuperscriptYOffset = 0;
    int16_t yStrikeoutSize = 0, yStrikeoutPosition = 0, sFamilyClass = 0;
    TPanose panose;
    uint32_t ulUnicodeRange1 = 0, ulUnicodeRange2 = 0, ulUnicodeRange3 = 0, ulUnicodeRange4 = 0;
    // Four characters without a terminating zero.
    uint8_t achVendID[4] = {};
    uint16_t fsSelection = 0;
    uint16_t usFirstCharIndex = 0, usLastCharIndex = 0;
    int16_t sTypoAscender = 0, sTypoDescender = 0, sTypoLineGap = 0;
    uint16_t usWinAscent = 0, usWinDescent = 0;
    uint32_t ulCodePageRange1 = 0, ulCodePageRange2 = 0;
    int16_t sxHeight = 0, sCapHeight = 0;
    uint16_t usDefaultChar = 0, usBreakChar = 0, usMaxContext = 0;
};

class OS2WindowsMetricsClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    // Fields beyond the table's length (older versions) read as 0.
    void Load(const TTFView& fileStart) override;

    // The member has the name of its type and hides it inside the class, hence the qualified name.
    vekora::OS2WindowsMetrics OS2WindowsMetrics;
};

} // namespace vekora
