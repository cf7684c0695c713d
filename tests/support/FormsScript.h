#pragma once
// The forms-and-controls script of tests/data/script/bindings/forms.pas, shared by the test that runs
// it as a report's script and the one that runs it through `vekora script`.

#include <QtCore/QFile>
#include <QtCore/QString>

namespace vek_test {

// A TrueType font of the fonts the tests need installed.
inline const char* const FormsScriptFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The script's text with the font file filled in; empty when the fixture cannot be read.
inline QString FormsScriptText() {
    QFile File(QStringLiteral(VEKORA_TEST_DATA "/script/bindings/forms.pas"));
    if (!File.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(File.readAll())
        .replace(QStringLiteral("@FONTFILE@"), QString::fromLatin1(FormsScriptFontFile));
}

// What the script logs.
inline const char* const FormsScriptLog =
    "query;stays;query;may close;300x200 2 3 3 4;show;300 40 160;Courier New 20 0.5 -21;"
    "1 default cancel;3 between 15;red blue;no fourth;4 3;black,green,blue,red 0;green;"
    "red,black,green,blue;at top red;red,BLACK,green,blue;3 BLACK;BLACK,red,green,blue;b a;font;no font;"
    "2 second line;2;40 1 1;Label tip Courier New -21;150 30;hide;";

} // namespace vek_test
