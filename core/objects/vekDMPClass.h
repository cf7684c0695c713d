#pragma once
// Reports for dot-matrix printers: a page and three objects laid out on a grid of character cells,
// vk1CharX wide (1/10 inch) and vk1CharY high. Positions and sizes snap to the grid (lines run through
// the middle of the cells), the font is always "Courier New" 12, and the printer styles of the page
// pass on to the objects that take their parent's font. The text and command objects give their
// content as printer characters (GetoutBoundText, ToChr) for a printer driver to send.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"

namespace vekora {

inline constexpr double vk1CharX = 9.6;
inline constexpr double vk1CharY = 17;

VEK_ENUM(TvekDMPFontStyle, fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, fsxCondensed,
         fsxWide, fsx12cpi, fsx15cpi)
VEK_SET(TvekDMPFontStyles, TvekDMPFontStyle)

// The set as the sum of its bit values (bold 1, italic 2, ... 15 cpi 256), as prepared pages store it.
int vekDMPFontStylesToInt(TvekDMPFontStyles Styles);

class TvekDMPPage : public TvekReportPage {
    VEK_CLASS(TvekDMPPage, TvekReportPage)
public:
    explicit TvekDMPPage(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;

    // Margins of one character and the paper cut down to whole characters.
    void SetDefaults() override;
    void SetPaperWidth(double Value) override;
    void SetPaperHeight(double Value) override;
    void SetPaperSize(int Value) override;

    TvekDMPFontStyles FontStyle() const { return FFontStyle; }
    // Also passes the style to every object of the page that takes its parent's font.
    void SetFontStyle(TvekDMPFontStyles Value);
    void ResetFontOptions();

private:
    void RoundPaper(bool Width, bool Height);
    TvekDMPFontStyles FFontStyle;
};

class TvekDMPMemoView : public TvekCustomMemoView {
    VEK_CLASS(TvekDMPMemoView, TvekCustomMemoView)
public:
    explicit TvekDMPMemoView(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;

    void SetLeft(double Value) override;
    void SetTop(double Value) override;
    void SetWidth(double Value) override;
    void SetHeight(double Value) override;
    // The four values as given, without snapping.
    void SetBoundsDirect(double ALeft, double ATop, double AWidth, double AHeight);
    void SetParentFont(bool Value) override;

    double CalcHeight() override;
    double CalcWidth() override;
    // The frame lies half a character outside the object.
    void DrawFrame() override;
    QString Diff(TvekComponent* AComponent) override;
    // The text cut to the object's cells, a CR LF after every line.
    QString GetoutBoundText();

    TvekDMPFontStyles FontStyle() const { return FFontStyle; }
    void SetFontStyle(TvekDMPFontStyles Value);
    bool TruncOutboundText() const { return FTruncOutboundText; }
    void SetTruncOutboundText(bool Value) { FTruncOutboundText = Value; }
    void ResetFontOptions();

private:
    bool IsFontStyleStored() const { return !ParentFont(); }
    TvekDMPFontStyles FFontStyle;
    bool FTruncOutboundText = true;
};

class TvekDMPLineView : public TvekCustomLineView {
    VEK_CLASS(TvekDMPLineView, TvekCustomLineView)
public:
    explicit TvekDMPLineView(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;

    void SetLeft(double Value) override;
    void SetTop(double Value) override;
    void SetWidth(double Value) override;
    void SetParentFont(bool Value) override;
    QString Diff(TvekComponent* AComponent) override;

    TvekDMPFontStyles FontStyle() const { return FFontStyle; }
    void SetFontStyle(TvekDMPFontStyles Value);

private:
    bool IsFontStyleStored() const { return !ParentFont(); }
    TvekDMPFontStyles FFontStyle;
};

class TvekDMPCommand : public TvekView {
    VEK_CLASS(TvekDMPCommand, TvekView)
public:
    explicit TvekDMPCommand(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;

    void SetLeft(double Value) override;
    void SetTop(double Value) override;
    QString Diff(TvekComponent* AComponent) override;
    // The command as the characters to send: "#27#64" lists decimal codes, "1B40" pairs of hex digits
    // (a last unpaired digit is ignored). Raises EConvertError for a code that is not a number.
    QString ToChr() const;

    const QString& Command() const { return FCommand; }
    void SetCommand(const QString& Value) { FCommand = Value; }

private:
    QString FCommand;
};

// Registers the page for the template reader and the three objects in the designer's palette.
void vekRegisterDMPClasses();
void vekUnregisterDMPClasses();

} // namespace vekora
