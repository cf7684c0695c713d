#pragma once
// The export grid: the positioned objects of prepared pages become a table whose column and row
// boundaries are the objects' own edges. Table-like filters add the objects the export driver hands
// them (AddObject), stack pages (AddPage) or clear the grid per page, lay it out once (Prepare) and walk
// the cells. Every object gets an id (its placement's index) that the cells hold; later objects win the
// cells they share with earlier ones, and an object left partly visible is cut into rectangular pieces.

#include "core/objects/vekBands.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekPrinter.h"
#include "core/platform/vekProgress.h"
#include "core/report/vekClass.h"
#include "core/report/vekReport.h"
#include "core/text/vekTextRenderer.h"
#include "core/text/vekUnicodeUtils.h"
#include "rtl/Bitmap.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include <QtCore/QSet>
#include <QtCore/QString>
#include <functional>
#include <memory>
#include <vector>

namespace vekora {

// One cell style; objects refer to styles by index into the grid's style list.
class TvekIEMStyle : public TObject {
    VEK_CLASS(TvekIEMStyle, TObject)
public:
    TvekIEMStyle();
    ~TvekIEMStyle() override;
    // Every field, the font and the display format by value.
    void Assign(const TvekIEMStyle* Style);

    TvekFormat* DisplayFormat() const { return FDisplayFormat.get(); }
    void SetDisplayFormat(const TvekFormat* Value);

    std::unique_ptr<TvekFont> Font;
    long double LineSpacing = 0;
    long double ParagraphGap = 0;
    long double GapX = 0;
    long double GapY = 0;
    long double CharSpacing = 0;
    TvekVAlign VAlign = vaTop;
    TvekHAlign HAlign = haLeft;
    TvekFrameTypes FrameTyp;
    float FrameWidth = 0;
    TAlphaColor FrameColor = 0;
    TvekFrameStyle FrameStyle = fsSolid;
    // The fill; 0 is none.
    TAlphaColor Color = 0;
    int Rotation = 0;
    TBrushKind BrushStyle = bkNone;
    bool WordBreak = false;
    bool WordWrap = false;
    int Charset = 0;

private:
    std::unique_ptr<TvekFormat> FDisplayFormat;
};

// One object of the grid: a text cell, a picture, or the piece of one that later objects cut.
class TvekIEMObject : public TObject {
    VEK_CLASS(TvekIEMObject, TObject)
public:
    TvekIEMObject();
    ~TvekIEMObject() override;

    TvekWideStrings* Memo() const { return FMemo.get(); }
    TBitmap* Image() const { return FImage.get(); }
    // Takes ownership of Value; the picture held before is freed.
    void SetImage(TBitmap* Value);
    // Gives up the picture without freeing it.
    TBitmap* ReleaseImage() { return FImage.release(); }

    QString URL;
    int StyleIndex = 0;
    TvekIEMStyle* Style = nullptr; // not owned
    bool IsText = true;
    bool IsRichText = false;
    bool IsDialogObject = false;
    long double Left = 0;
    long double Top = 0;
    long double Width = 0;
    long double Height = 0;
    TvekIEMObject* Parent = nullptr; // the object a piece was cut from
    int Counter = 0;
    TObject* Link = nullptr; // not owned
    bool RTL = false;
    // The name of the anchor the object's link ("#" and a name) points to; URL then holds "@" and the
    // anchor's page for filters that link to pages only.
    QString Anchor;
    bool Cached = false;
    bool Footer = false;
    bool Header = false;
    QString Name;
    bool HTMLTags = false;

private:
    std::unique_ptr<TvekWideStrings> FMemo;
    std::unique_ptr<TBitmap> FImage;
};

// One column or row boundary.
class TvekIEMPos : public TObject {
    VEK_CLASS(TvekIEMPos, TObject)
public:
    long double Value = 0;
};

// One page of a stacked grid.
class TvekIEMPage : public TObject {
    VEK_CLASS(TvekIEMPage, TObject)
public:
    // The bottom of the page in the stacked grid.
    long double Value = 0;
    TPrinterOrientation Orientation = poPortrait;
    long double Width = 0;
    long double Height = 0;
    long double LeftMargin = 0;
    long double TopMargin = 0;
    long double RightMargin = 0;
    long double BottomMargin = 0;
    // The left and right margins were swapped for this page.
    bool MirrorMargin = false;
    bool PrintOnPreviousPage = false;
    QString PageName;
};

// One placement: the object and the cells it covers. Exist marks a placement the layout confirmed.
class TvekIEMObjectList : public TObject {
    VEK_CLASS(TvekIEMObjectList, TObject)
public:
    TvekIEMObjectList();
    ~TvekIEMObjectList() override;

    std::unique_ptr<TvekIEMObject> Obj;
    int x = 0;
    int y = 0;
    int dx = 0;
    int dy = 0;
    bool Exist = false;
};

class TvekIEMatrix : public TObject {
    VEK_CLASS(TvekIEMatrix, TObject)
public:
    // The grid keeps everything in memory unless PagedFileCache is set; both arguments are accepted for
    // the filters' sake.
    TvekIEMatrix(bool UseFileCache = false, const QString& TempDir = QString());
    ~TvekIEMatrix() override;

    // Adds one object of a prepared page; the order of calls decides which object wins a cell.
    void AddObject(TvekView* Obj);
    // A dialog control as a cell without text that links to the control.
    void AddDialogObject(TvekReportComponent* Obj);
    // Closes the current page of a stacked grid: the next page's objects go below everything so far.
    void AddPage(TPrinterOrientation Orientation, bool MirrorMargins, long double Width, long double Height,
                 long double LeftMargin, long double TopMargin, long double RightMargin,
                 long double BottomMargin, int PageNumber);
    // Lays the objects out into cells.
    void Prepare();
    // Frees objects, styles, positions and pages for the next batch. The extents (MaxWidth, MinLeft,
    // Left, Width and the others) carry over.
    void Clear();

    // -1 outside the grid or for an empty cell.
    int GetCell(int x, int y) const;
    void SetCell(int x, int y, int Value);
    TvekIEMObject* GetObject(int x, int y) const;
    TvekIEMStyle* GetStyle(int x, int y) const;

    int GetObjectsCount() const { return int(FIEMObjectList.size()); }
    TvekIEMObject* GetObjectById(int ObjId) const;
    void GetObjectPos(int ObjId, int& x, int& y, int& dx, int& dy) const;
    TvekRect GetObjectBounds(const TvekIEMObject* Obj) const;

    int GetStylesCount() const { return int(FIEMStyleList.size()); }
    TvekIEMStyle* GetStyleById(int StyleId) const { return FIEMStyleList[size_t(StyleId)].get(); }

    long double GetXPosById(int PosId) const { return FXPos[size_t(PosId)]->Value; }
    long double GetYPosById(int PosId) const;
    long double GetCellXPos(int x) const { return GetXPosById(x); }
    long double GetCellYPos(int y) const { return GetYPosById(y); }

    int GetPagesCount() const { return int(FPages.size()); }
    long double GetPageBreak(int Page) const;
    long double GetPageWidth(int Page) const;
    long double GetPageHeight(int Page) const;
    long double GetPageLMargin(int Page) const;
    long double GetPageTMargin(int Page) const;
    long double GetPageRMargin(int Page) const;
    long double GetPageBMargin(int Page) const;
    TPrinterOrientation GetPageOrientation(int Page) const;
    bool GetPageMirrorMargin(int Page) const;
    TvekIEMPage* GetIEPages(int Page) const;

    void SetPageHeader(TvekBand* Band) { FHeader = Band; }
    void SetPageFooter(TvekBand* Band) { FFooter = Band; }
    int GetFontCharset() const { return 0; }

    // Removes row y; the rows below, and the page breaks below its top, move up by its height.
    void DeleteMatrixLine(int y);

    // Link targets inside the document. AddPageAnchors, called before the page is stacked (AddPage),
    // places the anchor of the page itself and the report's anchors that lie on it (Page: the page
    // object the driver positioned at its margins, Index: its index in the prepared pages). Prepare
    // gives each anchor its row; GetRowAnchors lists the target names of a row, as AnchorName builds
    // them, and PageAnchorName names the anchor at the top of a page (1-based).
    void AddPageAnchors(TvekComponent* Page, int Index);
    void AddAnchor(const QString& Target, long double Top);
    // LinkedOnly leaves out the targets no object of the grid links to.
    QStringList GetRowAnchors(int y, bool LinkedOnly = true) const;
    // A target name made of letters, digits and "_" only (every filter's bookmarks accept it).
    static QString AnchorName(const QString& Anchor);
    static QString PageAnchorName(int Page);

    // --- layout steps ---
    // Writes Value into the dx x dy cells from (x, y), clipped to the grid.
    void FillAreaCells(int x, int y, int dx, int dy, int Value);
    void ReplaceArea(int ObjId, int x, int y, int dx, int dy, int Value);
    // The rectangle of the object in (x, y) that starts there: the run along row y, and the rows below
    // whose run from column x is at least as long.
    void FindRectArea(int x, int y, int& dx, int& dy) const;
    // Makes the visible piece (x, y, dx, dy) of a partly covered object; with TakesContent the piece
    // carries the object's text, picture and link, and the object keeps none.
    void CutObject(int ObjId, int x, int y, int dx, int dy, bool TakesContent);
    // The piece of a partly covered object that is to carry its content: of the rectangles of its
    // cells (x, y being its first cell left), the one that covers most of what it shows (the text's
    // lines, else the whole object), the larger of two alike.
    void ContentPiece(int ObjId, int x, int y, int& cx, int& cy, int& cdx, int& cdy) const;
    // Keeps on the piece only the frame sides that lie on the cut object's edges.
    void CloneFrames(int Obj1, int Obj2);
    // Drops a top or left frame side that the neighbour above or to the left already draws.
    void OptimizeFrames();
    // OrderColumns off leaves the column positions as they are (ordered already).
    void OrderByCells(bool OrderColumns = true);
    void OrderPosArray(std::vector<std::unique_ptr<TvekIEMPos>>& List, bool IsRows);
    // The first position not less than Value (the count when all are less); true when equal.
    bool QuickFind(const std::vector<std::unique_ptr<TvekIEMPos>>& List, long double Value, int& Index) const;
    void Render();
    void Analyse();

    int Width() const { return FWidth; }
    int Height() const;
    long double MaxWidth() const { return FMaxWidth; }
    long double MaxHeight() const { return FMaxHeight; }
    long double MinLeft() const { return FMinLeft; }
    long double MinTop() const { return FMinTop; }
    long double Left() const { return FLeft; }
    long double Top() const { return FTop; }
    long double DeltaY() const { return FDeltaY; }
    TStringList* FontList() const { return FFontList.get(); }
    // The progress window while Prepare runs, nil otherwise.
    TvekProgress* Progress() const { return FProgress.get(); }

    // Options.
    bool ShowProgress = true;
    long double MaxCellHeight = 0; // rows taller are split; 0 never
    long double MaxCellWidth = 0;  // columns wider are split; 0 never
    long double Inaccuracy = 0;    // neighbouring positions closer than this merge
    bool RotatedImage = false;
    // With RotatedImage: text turned by a right angle (90 or 270 degrees) stays text, for documents
    // that turn text by right angles only.
    bool RotatedRightAnglesAsText = false;
    bool PlainRich = true;
    bool RichText = false;
    bool CropFillArea = false;
    bool FillArea = false; // Prepare puts a white object under everything
    bool OptFrames = false;
    bool DeleteHTMLTags = false;
    // A cut object's content stays with its first piece (its first row, from its first column left)
    // rather than going to the piece that shows it: a data file's fields keep the object's place
    // among its row's fields and under its column's heading.
    bool ContentInFirstPiece = false;
    bool BackImage = false;
    bool Background = false;
    TvekReport* Report = nullptr;
    // The report whose errors say what was cut to the grid's limits (Report when not set).
    TvekReport* ErrorReport = nullptr;
    bool Printable = true;
    bool Images = true;
    bool Wrap = false;
    bool EmptyLines = true;
    bool BrushAsBitmap = true;
    bool EMFPictures = false;
    bool DotMatrix = false;
    // A stacked grid of a long report in bounded memory. Set before the first page is stacked: every
    // page AddPage closes then goes to a temporary file, and Prepare and the cell access bring pages
    // back a batch at a time. A batch is a run of pages whose rows cannot meet (the next page's first
    // edge lies at least Inaccuracy below everything before it); it is laid out on its own with the
    // whole grid's columns, and the styles, rows, cells and anchors read are those the whole grid gives.
    // Cells are meant to be read row after row: going back to an earlier batch lays it out again, with
    // fresh objects (their Counter 0). Object ids are those of the batch last read. Without Inaccuracy,
    // or with FillArea, the grid stays whole in memory.
    bool PagedFileCache = false;
    // Whether pages went to the file cache.
    bool Paged() const { return FPaging != nullptr; }
    // Tells the file cache that no row above y is read again: the pages of the batches wholly above it
    // give their disk space back. Reading such a row later raises EReadError.
    void ReleaseRowsBefore(int y);

private:
    enum class TViewKind { Text, Line, Rect, Other };
    TViewKind Classify(TvekView* Obj) const;
    int AddStyle(TvekView* Obj);
    int AddStyleInternal(std::unique_ptr<TvekIEMStyle> Style);
    // Appends Value unless one of the last 100 positions equals it.
    void AddPos(std::vector<std::unique_ptr<TvekIEMPos>>& List, long double Value);
    int AddInternalObject(std::unique_ptr<TvekIEMObject> Obj, int x, int y, int dx, int dy);
    // Appends a placement for a new object and takes its edges into the extents and positions.
    void AddPlacement(std::unique_ptr<TvekIEMObject> Obj);
    // Obj gets a copy of From, changed, through the style deduplication.
    void SetStyleCopy(TvekIEMObject* Obj, const TvekIEMStyle* From,
                      const std::function<void(TvekIEMStyle& Copy)>& Change);
    void AddDropShadow(TvekView* Obj);
    void AddShapeSubstitutes(TvekView* Obj);
    void RenderPicture(TvekView* Obj, TvekIEMObject* Grid);
    // Where an object's content lies: the box of a text's lines as its style places them, or the whole
    // object.
    TvekRect ContentBox(const TvekIEMObject* Obj) const;
    // Sizes and positions beyond what the grid lays out are cut to its limits, and said in the
    // report's errors.
    void BoundExtents(TvekView* Obj, TvekIEMObject* Grid);
    void CloseProgress();
    void Tick();

    std::vector<std::unique_ptr<TvekIEMObjectList>> FIEMObjectList;
    std::vector<std::unique_ptr<TvekIEMStyle>> FIEMStyleList;
    std::vector<std::unique_ptr<TvekIEMPos>> FXPos;
    std::vector<std::unique_ptr<TvekIEMPos>> FYPos;
    std::vector<std::unique_ptr<TvekIEMPage>> FPages;
    int FWidth = 0;
    int FHeight = 0;
    long double FMaxWidth = 0;
    long double FMaxHeight = 0;
    long double FMinLeft = 99999;
    long double FMinTop = 99999;
    long double FLeft = 0;
    long double FTop = 0;
    std::vector<int> FMatrix;
    long double FDeltaY = 0;
    std::unique_ptr<TvekProgress> FProgress;
    TvekBand* FHeader = nullptr;
    TvekBand* FFooter = nullptr;
    std::unique_ptr<TStringList> FFontList;
    struct TAnchor {
        QString Target;
        long double Top = 0;
        int Row = -1;
    };
    std::vector<TAnchor> FAnchors;
    QSet<QString> FLinkedAnchors;
    // Object name and property of every value cut so far (kept over Clear: said once per export).
    QSet<QString> FOutOfBounds;
    void PlaceAnchors();

    // The file cache of a paged grid (vekExportMatrixPaged.cpp).
    struct TPaging;
    // Frees the file cache where its type is known.
    struct TPagingDeleter {
        void operator()(TPaging* Paging) const;
    };
    std::unique_ptr<TPaging, TPagingDeleter> FPaging;
    // The layout runs on the batch in memory: rows and positions are the batch's own.
    bool FInLayout = false;
    // The layout step that may add styles (1 Render, 2 Analyse, 3 OptimizeFrames), 0 outside the layout.
    int FLayoutPhase = 0;
    // The placements and row positions since the last page go to the file.
    void SpillPage();
    // Brings batch Batch back and lays it out up to step Limit (as FLayoutPhase counts).
    void LayoutBatch(int Batch, int Limit);
    void PreparePaged();
    void PackChunk();
    // Starts the file cache at the first page stacked, when asked for and possible.
    void StartPaging();
    // A style the layout of a batch added is noted with its step.
    void NoteLayoutStyle();
    // The first row of the batch in memory in the whole grid.
    int PagedRowStart() const;
    // The index inside the batch in memory of a row (or, with Position, a row position) of the whole
    // grid, the batch holding it laid out first; -1 outside the grid.
    int LocalRow(int y, bool Position) const;
    // The page breaks below Top move up with the removed row from Top to Bottom (one inside it goes to
    // Top): those of every page, or in a paged grid those of the batch being laid out.
    void MovePageBreaks(long double Top, long double Bottom);
    // A page's break as a paged grid's laid-out rows place it; Value (its record's) otherwise.
    long double PagedBreak(int Page, long double Value) const;
};

} // namespace vekora
