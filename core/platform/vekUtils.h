#pragma once
// Free routines every part of the library uses: number, colour, hex and page-range conversions, the
// overlap area of objects, CRC-32, the bracket finder, the standard message boxes, the error handler
// of a report run, and temporary files.

#include "rtl/Dialogs.h"
#include "rtl/Object.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <QtCore/QString>

class QWidget;

namespace vekora {

class TCustomIniFile;
class TCollection;
class TComponent;
class TReader;
class TWriter;
class TvekComponent;
struct TvekRect;

struct TvekPoint {
    double X = 0;
    double Y = 0;
};

// How a report reports its errors.
enum TvekSilentMode { simMessageBoxes, simSilent, simReThrow };

// A rectangle in report units; edges closer than 0.0001 do not overlap.
class TvekRectArea : public TObject {
    VEK_CLASS(TvekRectArea, TObject)
public:
    TvekRectArea() = default;
    // The component's absolute bounds.
    explicit TvekRectArea(const TvekComponent* Component);
    TvekRectArea(long double AX, long double AY, long double AX1, long double AY1)
        : X(AX), Y(AY), X1(AX1), Y1(AY1) {}

    bool InterceptsX(const TvekRectArea* Area) const;
    bool InterceptsY(const TvekRectArea* Area) const;
    // The overlap along one axis (the other axis zero), or null; the caller owns the result.
    TvekRectArea* InterceptX(const TvekRectArea* Area) const;
    TvekRectArea* InterceptY(const TvekRectArea* Area) const;
    // On a tie the second argument.
    static long double Max(long double A, long double B) { return A > B ? A : B; }
    static long double Min(long double A, long double B) { return A < B ? A : B; }

    long double X = 0;
    long double Y = 0;
    long double X1 = 0;
    long double Y1 = 0;
};

TvekRect vekRect(long double ALeft, long double ATop, long double ARight, long double ABottom);
TvekPoint vekPoint(long double X, long double Y);

// Window positions in the settings file, section "Form." + the window's class name (its meta-object
// class, so forms declare Q_OBJECT): "Left", "Top", "Width", "Height", "Maximized", "Visible".
void vekSaveFormPosition(TCustomIniFile* Ini, QWidget* Form);
// A maximised window is only maximised again; otherwise the bounds are set, each defaulting to the
// window's current value.
void vekRestoreFormPosition(TCustomIniFile* Ini, QWidget* Form);

// "." and "," both read as the decimal separator, blanks ignored; EConvertError on bad text.
double vekStrToFloat(const QString& S);
// The cores this process may run on: its affinity, which a container or `taskset` narrows below the
// machine's count.
int vekUsableCores();
bool vekIsValidFloat(const QString& S);
// A whole number as FloatToStr gives it, anything else with two decimals.
QString vekFloatToStr(double D);
// Fixed-point text with Prec decimals and the separator Sep, no thousands separators.
QString vkFloat2Str(double Value, int Prec = 2, QChar Sep = u'.');
// "#RRGGBB" of an ARGB colour (alpha ignored); the null colour 0 gives "#FFFFFF".
QString HTMLRGBColor(quint32 Color);
// Clears List and appends the pieces of Text cut at every Comma; no trailing empty piece.
void vekSetCommaText(const QString& Text, TStrings* List, QChar Comma);
// The whole stream as upper-case hex, two digits a byte; the position ends at the end.
QString vekStreamToString(TStream* Stream);
// Writes Length(S) div 2 bytes of the hex text S at position 0 of Stream; a pair that is not hex
// gives a zero byte.
void vekStringToStream(const QString& S, TStream* Stream);
// Page numbers of a page-range text ("1,3,5-12", a trailing "-" runs to Total) as decimal texts, in
// the order written. Every page is limited to 1..Total: a range keeps only its part inside, a single
// page outside is dropped. Text that is not a number raises EConvertError; pages listed before stay.
void vekParsePageNumbers(const QString& PageNumbers, TStrings* List, int Total);
// The text between the opening bracket at position I (1-based) and its matching closing bracket;
// brackets inside quotes do not count. I moves to the opening bracket found, J to the last character
// of the closing bracket.
QString vekGetBrackedVariableW(const QString& Str, const QString& OpenBracket, const QString& CloseBracket,
                               int& I, int& J);
// CRC-32 (as ZIP and PNG) of the whole stream; the position is kept.
quint32 vekStreamCRC32(TStream* Stream);

// Forms and data modules that templates may name in references ("Module.Component"). A module leaves
// the list by itself when it is freed.
void vekRegisterModule(TComponent* Module);
void vekUnregisterModule(TComponent* Module);
bool vekIsModule(const TComponent* Component);
// The registered module of that name (ignoring ASCII case), or nil.
TComponent* vekFindModule(const QString& Name);

// The name Root's documents refer to Comp by: its plain name when it has no owner, is owned by Root,
// by the owner of a report Root, or lives in the same report as Root; module name + "." + name when a
// module owns it; empty otherwise (and for nil).
QString vekGetFullName(TComponent* Root, TComponent* Comp);
// A plain name: Owner's component of that name, else (Owner a report) its owner's. "Module.Name" and
// "Module.Child.Name": a component of a registered module. Nil when nothing matches; a failing dotted
// lookup raises EClassNotFound "Missing " + Name.
TComponent* vekFindComponent(TComponent* Owner, const QString& Name);

// A collection as a defined property of a template. While Owner is written as XML each item is one
// attribute string of the serializer inside a list; otherwise the component stream's own collection.
void vekWriteCollection(TCollection* Collection, TWriter* Writer, TvekComponent* Owner);
// Reads either form back, replacing the items. Raises EReadError when the markers are missing.
void vekReadCollection(TCollection* Collection, TReader* Reader, TvekComponent* Owner);

void vekErrorMsg(const QString& Text);
void vekInfoMsg(const QString& Text);
TModalResult vekConfirmMsg(const QString& Text, TMsgDlgButtons Buttons);
// Reports Text by the silent mode: an error box, nothing, or an Exception carrying Text.
void vekCommonErrorHandler(TvekSilentMode Mode, const QString& Text);

// The system's folder for temporary files, with a trailing "/".
QString GetTemporaryFolder();
// A new, empty file with a unique name in the temporary folder (created exclusively, readable by its
// owner only); raises EFOpenError when none can be created.
QString GetTempFile();
// The same; TempDir is not used.
QString vekCreateTempFile(const QString& TempDir);
// Where language files are sought: empty, that is the current folder.
QString GetAppPath();
QString vekUnixPath2WinPath(const QString& Path);

} // namespace vekora
