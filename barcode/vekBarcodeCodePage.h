#pragma once
// Text to the bytes of a Windows code page number, through iconv: the single-byte pages (ANSI, ISO 8859
// and the OEM pages 437 to 869), the Japanese, Chinese and Korean double-byte pages, UTF-8 (65001),
// UTF-16 in both byte orders (1200 little-endian, 1201 big-endian) and ASCII (20127). Code page 0, the
// system's default, is UTF-8.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace vekora {

// The iconv name of a code page; empty when the page is not known.
QString vekCodePageCharset(int CodePage);

// Converts Text. False when the page is not known or a character has no form in it; Bytes then holds
// the conversion with "?" for each such character (nothing for an unknown page).
bool vekTextToCodePage(const QString& Text, int CodePage, QByteArray& Bytes);

} // namespace vekora
