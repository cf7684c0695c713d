/*
 * Decodes the OS/2 table into OS2WindowsMetrics from fixed offsets. The table grew with its
 * versions, so the reads go through small helpers that test the length first, and a short table
 * loads without an error.
 */
#include "export/pdf/vekOS2WindowsMetricsClass.h"

namespace vekora {

void OS2WindowsMetricsClass::Load(const TTFView& fileStart) {
    TrueTypeTable::Load(fileStart);
    const TTFView& t = FBytes;
    const char* what = "the OS/2 table";
    // A table of 78 bytes fills the fields up to usWinDescent, while ulCodePageRange1 and those
    // after it read as 0.
    auto u16 = [&](size_t at) -> uint16_t { return t.Contains(at, 2) ? t.U16(at, what) : 0; };
    // The cast gives the bits their sign: 0xFF38 becomes -200.
    auto s16 = [&](size_t at) -> int16_t { return int16_t(u16(at)); };
    auto u32 = [&](size_t at) -> uint32_t { return t.Contains(at, 4) ? t.U32(at, what) : 0; };
    vekora::OS2WindowsMetrics& m = OS2WindowsMetrics;
    m.Version = u16(0);
    m.xAvgCharWidth = s16(2);
    m.usWeightClass = u16(4);
    m.usWidthClass = u16(6);
    m.fsType = u16(8);
    m.ySubscriptXSize = s16(10);
    m.ySubscriptYSize = s16(12);
    m.ySubscriptXOffset = s16(14);
    m.ySubscriptYOffset = s16(16);
    m.ySuperscriptXSize = s16(18);
    m.ySuperscriptYSize = s16(20);
    m.ySuperscriptXOffset = s16(22);
    m.ySuperscriptYOffset = s16(24);
    m.yStrikeoutSize = s16(26);
    m.yStrikeoutPosition = s16(28);
    m.sFamilyClass = s16(30);
    // The bytes are tested one by one, so a table that ends inside panose keeps the part it has.
    for (size_t i = 0; i < 10; ++i) m.panose.bytes[i] = t.Contains(32 + i, 1) ? t.U8(32 + i, what) : 0;
    m.ulUnicodeRange1 = u32(42);
    m.ulUnicodeRange2 = u32(46);
    m.ulUnicodeRange3 = u32(50);
    m.ulUnicodeRange4 = u32(54);
    for (size_t i = 0; i < 4; ++i) m.achVendID[i] = t.Contains(58 + i, 1) ? t.U8(58 + i, what) : 0;
    m.fsSelection = u16(62);
    m.usFirstCharIndex = u16(64);
    m.usLastCharIndex = u16(66);
    m.sTypoAscender = s16(68);
    m.sTypoDescender = s16(70);
    m.sTypoLineGap = s16(72);
    m.usWinAscent = u16(74);
    m.usWinDescent = u16(76);
    m.ulCodePageRange1 = u32(78);
    m.ulCodePageRange2 = u32(82);
    // A 0 here can mean that the table is too short to hold the height.
    m.sxHeight = s16(86);
    m.sCapHeight = s16(88);
    m.usDefaultChar = u16(90);
    m.usBreakChar = u16(92);
    m.usMaxContext = u16(94);
}

} // namespace vekora
