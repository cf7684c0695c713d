#pragma once
// The small controls around the design surface: the two rulers, the scroll box that hosts the surface,
// the colour and line-style pop-ups of the tool bars and dialogs, and the designer's undo buffer.

#include "core/platform/Graphics.h"
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtGui/QImage>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QWidget>
#include <functional>

class QDrag;

namespace vekora {

class TvekComponent;
class TvekPictureCache;

enum TvekRulerUnits { ruCM, ruInches, ruPixels, ruChars };

// A measuring strip along the surface: horizontal, or vertical when it stands at the left edge.
class TvekRuler : public QWidget {
public:
    TvekRuler(QWidget* Parent, bool AlignLeft);
    ~TvekRuler() override;

    bool AlignLeft() const { return FAlignLeft; }
    int Offset() const { return FOffset; }
    void SetOffset(int Value);
    double Scale() const { return FScale; }
    void SetScale(double Value);
    int Start() const { return FStart; }
    void SetStart(int Value);
    TvekRulerUnits Units() const { return FUnits; }
    void SetUnits(TvekRulerUnits Value);
    double RulePosition() const { return FPosition; }
    void SetRulePosition(double Value);
    int RulerSize() const { return FRulerSize; }
    void SetRulerSize(int Value);
    TAlphaColor FBackgroundColor = TAlphaColor(0xFFF5F5F5u);

    // Pulling the ruler drags a new guide onto the surface (when the designer allows guides).
    bool DragEnabled = true;
    // Starts the guide drag now.
    void BeginGuideDrag();
    // The ruler whose guide drag is running; nil outside one.
    static TvekRuler* DraggedRuler();
    // The ruler's picture at its size, as it paints.
    void Draw(TCanvas* Canvas);

protected:
    // Runs the drag (a step of its own so that a test can drive the drop without a real drag).
    virtual Qt::DropAction ExecDrag(QDrag* Drag);
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    void Rebuild();
    double Step() const;
    int Base() const;
    void Changed();

    bool FAlignLeft;
    int FOffset = 0;
    double FScale = 1;
    int FStart = 0;
    TvekRulerUnits FUnits = ruCM;
    double FPosition = 0;
    int FRulerSize = 0;
    QImage FBitmap;
    bool FNeedRedraw = true;
    bool FPressed = false;
    QPoint FPressPoint;
};

// The scroll box of the surface: it tells when it scrolls, and leaves arrow keys to the designer.
class TvekScrollBox : public QScrollArea {
public:
    explicit TvekScrollBox(QWidget* Parent);
    // The widget that holds the paper and the surface.
    QWidget* Content() const { return FContent; }
    std::function<void(TvekScrollBox* Sender)> OnPositionChanged;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QWidget* FContent;
};

// A pop-up that closes after a click; Tag tells its owner which button opened it.
class TvekCustomSelector : public QWidget {
public:
    explicit TvekCustomSelector(QWidget* Parent);
    // Shows the pop-up below Control and takes Control's "Tag" property.
    void Popup(QWidget* Control);
    int Tag = 0;

protected:
    virtual void DrawEdge(TCanvas* Canvas, double X, double Y) = 0;
    virtual void DrawItems(TCanvas* Canvas) = 0;
    virtual void Click(double X, double Y) = 0;
    void paintEvent(QPaintEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void HoverFrame(TCanvas* Canvas, QRectF R, TAlphaColor Outer, TAlphaColor Inner);

    bool FMouseOver = false;
    double FX = 0, FY = 0;
};

// The 48 colours every colour selector offers (8 columns by 6 rows); row 5 keeps custom colours.
TAlphaColor* vekSelectorColors();

class TvekColorSelector : public TvekCustomSelector {
public:
    explicit TvekColorSelector(QWidget* Parent);
    TAlphaColor Color = 0;
    QString FBtnCaption = QStringLiteral("Other...");
    std::function<void(TvekColorSelector* Sender)> OnColorChanged;
    // What a click at (X, Y) does: a cell takes its colour, the button adds Color to the table.
    void Click(double X, double Y) override;

protected:
    void DrawEdge(TCanvas* Canvas, double X, double Y) override;
    void DrawItems(TCanvas* Canvas) override;
};

class TvekLineSelector : public TvekCustomSelector {
public:
    explicit TvekLineSelector(QWidget* Parent);
    // A frame style, 0 (solid) to 5 (double).
    int Style = 0;
    std::function<void(TvekLineSelector* Sender)> OnStyleChanged;
    void Click(double X, double Y) override;

protected:
    void DrawEdge(TCanvas* Canvas, double X, double Y) override;
    void DrawItems(TCanvas* Canvas) override;
};

// The designer's history: whole snapshots of the report (or, in the preview designer, of the edited
// page), oldest first. Pictures are kept out of the snapshots: they carry their number in the picture
// cache and take their bitmap back from it after a load.
class TvekUndoBuffer {
public:
    TvekUndoBuffer() = default;

    // Appends a snapshot of Report; a save that raises keeps no snapshot (the error propagates).
    void AddUndo(TvekComponent* Report);
    void AddRedo(TvekComponent* Report);
    // Loads the snapshot before the last one and drops the last. With fewer than two kept it raises
    // EListError and changes nothing; a load that raises keeps both.
    void GetUndo(TvekComponent* Report);
    // Loads the last redo snapshot and drops it; EListError, changing nothing, while there is none.
    void GetRedo(TvekComponent* Report);
    void ClearUndo() { FUndo.clear(); }
    void ClearRedo() { FRedo.clear(); }
    int UndoCount() const { return int(FUndo.size()); }
    int RedoCount() const { return int(FRedo.size()); }
    TvekPictureCache* PictureCache() const { return FPictureCache; }
    void SetPictureCache(TvekPictureCache* Value) { FPictureCache = Value; }

private:
    static QByteArray Snapshot(TvekComponent* Report);
    void Load(TvekComponent* Report, const QByteArray& Bytes);

    TvekPictureCache* FPictureCache = nullptr;
    QList<QByteArray> FUndo;
    QList<QByteArray> FRedo;
};

class TvekCustomDesigner;

// The designer's object clipboard: the selected objects as text on the system clipboard (a header line,
// then one element per object, written by the object serializer) and such text made into objects of the
// current page again. Positions are relative to the copied selection; a picture carries its bitmap, since
// its number in a picture cache means nothing in another report or once the designer reopens.
class TvekClipboard {
public:
    explicit TvekClipboard(TvekCustomDesigner* ADesigner) : FDesigner(ADesigner) {}

    // Replaces the clipboard text with the selection (CopyText).
    void Copy();
    // The text Copy puts on the clipboard: the bare header when nothing of the page is selected.
    QString CopyText();
    // PasteText of the clipboard text.
    int Paste();
    // Creates the objects of Text on the current page, selects them and returns how many were made;
    // text without the header changes nothing (0). Every element is read and its class checked before
    // the page changes: broken XML, an element with children or an unknown class raises and leaves the
    // report and the selection as they were. Elements whose class cannot stand on this page (a report, a
    // page, a dialog control on a report page...) and single-instance bands the page has are dropped.
    // The objects keep their names where no other object has them; the others get new unique names.
    int PasteText(const QString& Text);
    // Whether the clipboard text begins with the header; false when it cannot be read.
    bool GetPasteAvailable() const;
    static bool HasHeader(const QString& Text);
    TvekPictureCache* PictureCache() const { return FPictureCache; }
    // Pasted pictures store their bitmaps here and take their new numbers from it.
    void SetPictureCache(TvekPictureCache* Value) { FPictureCache = Value; }

private:
    QString ElementText(TvekComponent* O, double MinLeft, double MinTop);

    TvekCustomDesigner* FDesigner;
    TvekPictureCache* FPictureCache = nullptr;
};

// The first line of the clipboard text, followed by a line feed and a carriage return.
inline constexpr char vekClipboardHeader[] = "#VK3 clipboard#";

} // namespace vekora
