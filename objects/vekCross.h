#pragma once
// The cross-tab: a report object that summarises records into a table. Every record gives a key of row
// values, a key of column values and one value per cell level; the matrix keeps the distinct keys in
// order, accumulates the cells, builds trees of row and column headers with subtotal and grand-total
// nodes, lays them out, and the object prints the table over as many pages as it needs.
//
// The matrix lives in vekCrossMatrix.cpp, the layout in vekCrossLayout.cpp, printing in
// vekCrossRender.cpp and the design-time sample in vekCrossDesign.cpp.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekViews.h"
#include "rtl/Component.h"
#include "rtl/StringList.h"
#include "rtl/Variant.h"
#include <QtCore/QHash>
#include <QtCore/QPointF>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vekora {

class TvekXMLDocument;
class TvekStyles;
class TvekCustomCrossView;

VEK_ENUM(TvekCrossFunction, cfNone, cfSum, cfMin, cfMax, cfAvg, cfCount)
VEK_ENUM(TvekCrossSortOrder, soAscending, soDescending, soNone, soGrouping)

// Most levels a side may have: the size of the per-level settings.
inline constexpr int CROSS_DIM_SIZE = 32;

using TvekVariantArray = std::vector<Variant>;
using TvekSortArray = std::array<TvekCrossSortOrder, CROSS_DIM_SIZE>;
using TvekCrossFunctionArray = std::array<TvekCrossFunction, CROSS_DIM_SIZE>;

// Values of the matrix compare and add as the variant rules say, with two exceptions that keep a
// table of mixed data printable: two texts compare code unit by code unit, and a pair the variant
// rules cannot relate (a text that is no number beside a number) compares and adds as text.
// Two Nulls are equal; a Null equals nothing else and has no order.
bool vekCrossEqual(const Variant& A, const Variant& B);
// -1, 0 or 1; nothing when the two have no order (a Null, or a NaN).
std::optional<int> vekCrossCompare(const Variant& A, const Variant& B);
// A Null operand gives Null.
Variant vekCrossAdd(const Variant& A, const Variant& B);

struct TvekCrossCell {
    Variant Value = Variant::Null();
    int Count = 1;
};
// The cells of one row and column, one per cell level.
using TvekCrossCellChain = std::vector<TvekCrossCell>;

class TvekIndexItem {
public:
    virtual ~TvekIndexItem() = default;
    TvekVariantArray Indexes;
    // The level that holds the total mark for a subtotal or grand total, -1 for a key of the data: a
    // data value that happens to look like a mark is never a total.
    int TotalLevel = -1;
};

class TvekIndexCollection {
public:
    virtual ~TvekIndexCollection() = default;
    int Count() const { return int(FItems.size()); }
    TvekIndexItem* Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    // The item's key against a tuple: 0 equal, positive when the item sorts after the tuple.
    int Compare(const TvekIndexItem* Item, const TvekVariantArray& Values) const;
    // Where the key is (True) or would go (False).
    bool Find(const TvekVariantArray& Values, int& Index) const;
    virtual TvekIndexItem* InsertItem(int Index, const TvekVariantArray& Values);

    int IndexesCount = 1;
    TvekSortArray SortOrder{};

protected:
    virtual std::unique_ptr<TvekIndexItem> NewItem() const { return std::make_unique<TvekIndexItem>(); }
    virtual std::unique_ptr<TvekIndexItem> CopyItem(const TvekIndexItem& Item) const {
        return std::make_unique<TvekIndexItem>(Item);
    }
    // Keys, cells and settings of Source, item by item.
    void CopyFrom(const TvekIndexCollection& Source);
    std::vector<std::unique_ptr<TvekIndexItem>> FItems;
};

class TvekCrossRow : public TvekIndexItem {
public:
    // The cells of column slot Index, made when missing; nil for a negative slot.
    TvekCrossCellChain* GetCell(int Index);
    void CreateCell(int Index);
    Variant GetCellValue(int Index, int Level) const;
    void SetCellValue(int Index, int Level, const Variant& Value);

    int CellLevels = 1;
    std::vector<TvekCrossCellChain> Cells;
};

class TvekCrossColumn : public TvekIndexItem {
public:
    // The slot of the column in every row's cells: slots follow first appearance, not the order.
    int CellIndex = 0;
};

class TvekCrossRows : public TvekIndexCollection {
public:
    TvekCrossRow* Row(const TvekVariantArray& Values);
    TvekCrossRow* RowAt(int Index) const { return static_cast<TvekCrossRow*>(Items(Index)); }
    TvekIndexItem* InsertItem(int Index, const TvekVariantArray& Values) override;
    std::unique_ptr<TvekCrossRows> Copy() const;
    int CellLevels = 1;

protected:
    std::unique_ptr<TvekIndexItem> NewItem() const override { return std::make_unique<TvekCrossRow>(); }
    std::unique_ptr<TvekIndexItem> CopyItem(const TvekIndexItem& Item) const override {
        return std::make_unique<TvekCrossRow>(static_cast<const TvekCrossRow&>(Item));
    }
};

class TvekCrossColumns : public TvekIndexCollection {
public:
    TvekCrossColumn* Column(const TvekVariantArray& Values);
    TvekCrossColumn* ColumnAt(int Index) const { return static_cast<TvekCrossColumn*>(Items(Index)); }
    TvekIndexItem* InsertItem(int Index, const TvekVariantArray& Values) override;
    std::unique_ptr<TvekCrossColumns> Copy() const;

protected:
    std::unique_ptr<TvekIndexItem> NewItem() const override { return std::make_unique<TvekCrossColumn>(); }
    std::unique_ptr<TvekIndexItem> CopyItem(const TvekIndexItem& Item) const override {
        return std::make_unique<TvekCrossColumn>(static_cast<const TvekCrossColumn&>(Item));
    }
};

// Position and size of a header node: Left, Top, Width, Height.
struct TvekCrossBounds {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    double Right() const { return Left + Width; }
    double Bottom() const { return Top + Height; }
};

class TvekCrossHeader {
public:
    explicit TvekCrossHeader(int ACellLevels);
    virtual ~TvekCrossHeader();
    TvekCrossHeader(const TvekCrossHeader&) = delete;
    TvekCrossHeader& operator=(const TvekCrossHeader&) = delete;

    virtual void CalcBounds() {}
    virtual void CalcSizes(double MaxWidth, double MinWidth, bool AutoSize);

    int Count() const { return int(Items.size()); }
    TvekCrossHeader* Child(int Index) const { return Items.at(size_t(Index)).get(); }
    // The first child whose value reads as the same text, or -1.
    int Find(const Variant& AValue) const;
    TvekCrossHeader* AddChild(TvekCustomMemoView* AMemo);
    TvekCrossHeader* AddCellHeader(const std::vector<TvekCustomMemoView*>& AMemos, int AIndex,
                                   int ACellIndex);
    // Adds the path of a key; at TotalLevel the key holds the mark and caption of a total.
    void AddValues(const TvekVariantArray& Values, bool Unsorted, int TotalLevel = -1);
    void Reset(const TvekCrossFunctionArray& Functions);
    void AddFuncValues(const TvekVariantArray& Values, const TvekVariantArray& ACounts,
                       const TvekCrossFunctionArray& Functions);
    // The nodes with a memo in pre-order; the root too when it has one.
    std::vector<TvekCrossHeader*> AllItems();
    std::vector<TvekCrossHeader*> TerminalItems();
    std::vector<TvekCrossHeader*> IndexItems();
    TvekVariantArray GetIndexes() const;
    TvekVariantArray GetValues() const;
    int GetLevel() const;
    TvekCrossHeader* Root();

    TvekCrossBounds Bounds;
    std::vector<TvekCustomMemoView*> Memos;
    std::vector<TvekCustomMemoView*> TotalMemos;
    TvekVariantArray Counts;
    int CellIndex = 0;
    int CellLevels = 1;
    TvekVariantArray FuncValues;
    bool HasCellHeaders = false;
    int Index = 0;
    bool IsCellHeader = false;
    bool IsIndex = false;
    bool IsTotal = false;
    std::vector<std::unique_ptr<TvekCrossHeader>> Items;
    int LevelsCount = 1;
    TvekCustomMemoView* Memo = nullptr;
    bool NoLevels = false;
    TvekCrossHeader* Parent = nullptr;
    QPointF Size;
    int TotalIndex = 0;
    Variant Value = Variant::Null();
    bool Visible = true;
    // Column and row header roots: the corner tree.
    TvekCrossHeader* Corner = nullptr;
    // Where the node stands among its parent's children (children are only ever appended).
    int Position = 0;

protected:
    // A child of the root's own kind.
    virtual std::unique_ptr<TvekCrossHeader> NewNode() const = 0;
    TvekCrossHeader* NewChild();
    void FillAllItems(std::vector<TvekCrossHeader*>& List);
    // The last ordinary (not total) child of each caption, for children [0, FIndexedChildren): a key
    // joins its node without a scan of all siblings, which for many distinct keys is quadratic.
    int FindOrdinaryChild(const QString& Caption);
    QHash<QString, int> FOrdinaryChildren;
    int FIndexedChildren = 0;
};

class TvekCrossColumnHeader : public TvekCrossHeader {
public:
    using TvekCrossHeader::TvekCrossHeader;
    void CalcBounds() override;
    void CalcSizes(double MaxWidth, double MinWidth, bool AutoSize) override;

protected:
    std::unique_ptr<TvekCrossHeader> NewNode() const override {
        return std::make_unique<TvekCrossColumnHeader>(CellLevels);
    }
};

class TvekCrossRowHeader : public TvekCrossHeader {
public:
    using TvekCrossHeader::TvekCrossHeader;
    void CalcBounds() override;
    void CalcSizes(double MaxWidth, double MinWidth, bool AutoSize) override;

protected:
    std::unique_ptr<TvekCrossHeader> NewNode() const override {
        return std::make_unique<TvekCrossRowHeader>(CellLevels);
    }
};

class TvekCrossCorner : public TvekCrossColumnHeader {
public:
    using TvekCrossColumnHeader::TvekCrossColumnHeader;

protected:
    std::unique_ptr<TvekCrossHeader> NewNode() const override {
        return std::make_unique<TvekCrossCorner>(CellLevels);
    }
};

// One page slice of a header: a band holding the slice's memos, and the leaves it covers.
struct TvekCutBandItem {
    std::unique_ptr<TvekBand> Band;
    int FromIndex = 0;
    int ToIndex = 0;
};

// Lines through the right (or bottom) edges of the memos of the design sample: edges less than one unit
// apart share a line, so that dragging it resizes every memo that ends there.
class TvekGridLines {
public:
    struct TItem {
        double Coord = 0;
        std::vector<TvekComponent*> Objects;
    };
    // Puts Obj on the line near Coord (which then moves to Coord), or on a new line.
    void Add(TvekComponent* Obj, double Coord);
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    const TItem& Items(int Index) const { return FItems.at(size_t(Index)); }

private:
    std::vector<TItem> FItems;
};

using TvekOnCalcHeightEvent = std::function<void(int RowIndex, const Variant& RowValues, double& Height)>;
using TvekOnCalcWidthEvent = std::function<void(int ColumnIndex, const Variant& ColumnValues, double& Width)>;
using TvekOnPrintCellEvent =
    std::function<void(TvekCustomMemoView* Memo, int RowIndex, int ColumnIndex, int CellIndex,
                       const Variant& RowValues, const Variant& ColumnValues, const Variant& Value)>;
using TvekOnPrintHeaderEvent = std::function<void(TvekCustomMemoView* Memo, const Variant& HeaderIndexes,
                                                  const Variant& HeaderValues, const Variant& Value)>;

class TvekCustomCrossView : public TvekView {
    VEK_CLASS(TvekCustomCrossView, TvekView)
public:
    explicit TvekCustomCrossView(TComponent* AOwner);
    ~TvekCustomCrossView() override;
    static void DeclareProperties(TPropertyBuilder& P);

    // --- levels and memos (vekCross.cpp) ---
    virtual void SetCellLevels(int Value);
    virtual void SetColumnLevels(int Value);
    virtual void SetRowLevels(int Value);
    virtual void FillMatrix() {}
    virtual bool IsCrossValid() { return true; }
    int CellLevels() const { return FCellLevels; }
    int ColumnLevels() const { return FColumnLevels; }
    int RowLevels() const { return FRowLevels; }

    TvekCustomMemoView* CellMemos(int I) const { return MemoAt(FCellMemos, I); }
    TvekCustomMemoView* CellHeaderMemos(int I) const { return MemoAt(FCellHeaderMemos, I); }
    TvekCustomMemoView* ColumnMemos(int I) const { return MemoAt(FColumnMemos, I); }
    TvekCustomMemoView* ColumnTotalMemos(int I) const { return MemoAt(FColumnTotalMemos, I); }
    TvekCustomMemoView* CornerMemos(int I) const { return MemoAt(FCornerMemos, I); }
    TvekCustomMemoView* RowMemos(int I) const { return MemoAt(FRowMemos, I); }
    TvekCustomMemoView* RowTotalMemos(int I) const { return MemoAt(FRowTotalMemos, I); }
    int CellMemoCount() const { return int(FCellMemos.size()); }
    int CellHeaderMemoCount() const { return int(FCellHeaderMemos.size()); }
    int ColumnMemoCount() const { return int(FColumnMemos.size()); }
    int CornerMemoCount() const { return int(FCornerMemos.size()); }
    int RowMemoCount() const { return int(FRowMemos.size()); }
    // Levels outside 0 to 31 read as the defaults and are not written.
    TvekCrossFunction CellFunctions(int Level) const;
    void SetCellFunctions(int Level, TvekCrossFunction Value);
    TvekCrossSortOrder ColumnSort(int Level) const;
    void SetColumnSort(int Level, TvekCrossSortOrder Value);
    TvekCrossSortOrder RowSort(int Level) const;
    void SetRowSort(int Level, TvekCrossSortOrder Value);
    TStringList* CellFields() const { return FCellFields.get(); }
    void SetCellFields(TStringList* Value) { FCellFields->Assign(Value); }
    TStringList* ColumnFields() const { return FColumnFields.get(); }
    void SetColumnFields(TStringList* Value) { FColumnFields->Assign(Value); }
    TStringList* RowFields() const { return FRowFields.get(); }
    void SetRowFields(TStringList* Value) { FRowFields->Assign(Value); }

    // Names every memo after the object; with AddToScript also makes it known to the report's script.
    void InitMemos(bool AddToScript);
    // Every object placed inside a memo.
    std::vector<TvekComponent*> GetNestedObjects() const;
    // Every memo of the seven lists: cells, cell headers, columns and their totals, corner, rows and their
    // totals.
    std::vector<TvekCustomMemoView*> AllMemos() const;
    void ApplyStyle(TvekStyles* Styles);
    // The same for the memos Only accepts; the others keep their looks.
    void ApplyStyle(TvekStyles* Styles, const std::function<bool(const TvekCustomMemoView*)>& Only);
    void GetStyle(TvekStyles* Styles);
    // The stored form of the memos and per-level settings.
    void WriteMemos(TvekXMLDocument* Doc);
    void ReadMemos(TvekXMLDocument* Doc);

    QString GetDescription() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void BeforeStartReport() override;
    void AddSourceObjects() override;
    void BeforePrint() override;
    void GetData() override;
    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    TObjectList GetContainerObjects() override;
    bool ContainerAdd(TvekComponent* Obj) override;
    // Positions are surface pixels (units times the drawing scale). A press on a row or column edge of
    // the sample starts resizing it: True then, and the moves widen or heighten every memo on the edge.
    bool ContainerMouseDown(TObject* Sender, int X, int Y) override;
    // Without a press the cursor of Sender (a TvekCursorTarget) shows a split over an edge.
    void ContainerMouseMove(TObject* Sender, int X, int Y) override;
    void ContainerMouseUp(TObject* Sender, int X, int Y) override;

    // --- the matrix (vekCrossMatrix.cpp) ---
    void BeginMatrix();
    void AddValue(const TvekVariantArray& ARows, const TvekVariantArray& AColumns,
                  const TvekVariantArray& ACells);
    void EndMatrix();
    Variant GetValue(int ARow, int AColumn, int ACellLevel) const;
    int RowCount() const;
    int ColCount() const;
    bool IsGrandTotalRow(int Index) const { return Index == RowCount() - 1; }
    bool IsGrandTotalColumn(int Index) const { return Index == ColCount() - 1; }
    bool IsTotalRow(int Index) const;
    bool IsTotalColumn(int Index) const;
    Variant GetRowIndexes(int Index) const;
    Variant GetColumnIndexes(int Index) const;
    void ClearMatrix();

    TvekCrossRows* Rows() const { return FRows.get(); }
    TvekCrossColumns* Columns() const { return FColumns.get(); }
    TvekCrossHeader* RowHeader() const { return FRowHeader.get(); }
    TvekCrossHeader* ColumnHeader() const { return FColumnHeader.get(); }
    TvekCrossHeader* Corner() const { return FCorner.get(); }
    bool NoRows() const { return FNoRows; }
    bool NoColumns() const { return FNoColumns; }

    // --- layout (vekCrossLayout.cpp) ---
    void UpdateVisibility();
    void CalcBounds(double AAddWidth, double AAddHeight);
    double ColumnHeaderHeight() const;
    double RowHeaderWidth() const;
    void DoCalcWidth(int Index, double& AWidth);
    void DoCalcHeight(int Index, double& AHeight);
    // Width and height of a memo's text as it would print, height unbounded.
    static QPointF CalcSize(TvekCustomMemoView* Memo);

    // --- printing (vekCrossRender.cpp) ---
    void RenderMatrix();
    void BuildColumnBands();
    void BuildRowBands();
    void DoOnCell(TvekCustomMemoView* Memo, int Row, int Column, int Cell, const Variant& Value);
    void DoOnColumnHeader(TvekCustomMemoView* Memo, TvekCrossHeader* Header);
    void DoOnRowHeader(TvekCustomMemoView* Memo, TvekCrossHeader* Header);
    static void SetupOriginalComponent(TvekComponent* Obj, TvekComponent* Template);
    static void CorrectDMPBounds(TvekCustomMemoView* Memo);

    // --- design-time sample (vekCrossDesign.cpp) ---
    // Lays the sample out at (X, Y), draws it when Canvas is given, and gives its extent.
    void DrawCross(TCanvas* Canvas, QPointF& ASize, double X, double Y);

    // --- published state ---
    double FAddHeight = 0;
    double FAddWidth = 0;
    bool FAllowDuplicates = true;
    bool FAutoSize = true;
    bool FBorder = true;
    int FDefHeight = 0;
    bool FDownThenAcross = false;
    int FGapX = 3;
    int FGapY = 3;
    bool FJoinEqualCells = false;
    bool FKeepTogether = false;
    bool FKeepRowsTogether = false;
    int FMaxWidth = 200;
    int FMinWidth = 0;
    double FNextCrossGap = 0;
    bool FPlainCells = false;
    bool FRepeatHeaders = true;
    bool FShowColumnHeader = true;
    bool FShowColumnTotal = true;
    bool FShowCorner = true;
    bool FShowRowHeader = true;
    bool FShowRowTotal = true;
    bool FShowTitle = true;
    bool FSuppressNullRecords = true;
    QString FOnCalcHeight;
    QString FOnCalcWidth;
    QString FOnPrintCell;
    QString FOnPrintColumnHeader;
    QString FOnPrintRowHeader;

    TvekCustomCrossView* NextCross() const { return FNextCross; }
    void SetNextCross(TvekCustomCrossView* Value);

    bool ClearBeforePrint = true;
    bool DotMatrix = false;
    TvekOnCalcHeightEvent OnBeforeCalcHeight;
    TvekOnCalcWidthEvent OnBeforeCalcWidth;
    TvekOnPrintCellEvent OnBeforePrintCell;
    TvekOnPrintHeaderEvent OnBeforePrintColumnHeader;
    TvekOnPrintHeaderEvent OnBeforePrintRowHeader;

protected:
    void DefineProperties(TFiler* Filer) override;
    // Cell memo of the given total indexes and cell level.
    TvekCustomMemoView* CellMemo(int ColumnTotalIndex, int RowTotalIndex, int CellLevel) const;

    int FCellLevels = 0;
    int FColumnLevels = 0;
    int FRowLevels = 0;

private:
    using TMemoList = std::vector<std::unique_ptr<TvekCustomMemoView>>;
    static TvekCustomMemoView* MemoAt(const TMemoList& List, int I) {
        return I >= 0 && I < int(List.size()) ? List[size_t(I)].get() : nullptr;
    }
    static std::vector<TvekCustomMemoView*> Plain(const TMemoList& List);
    TvekCustomMemoView* NewMemo();
    // Grows a list to Count with new memos, set up by Setup.
    void GrowList(TMemoList& List, int Count, const std::function<void(TvekCustomMemoView*, int)>& Setup);
    void GrowCellLists();
    void ReadMemosData(TStream* Stream);
    void WriteMemosData(TStream* Stream);

    // --- matrix ---
    void InitMatrix();
    // New, empty header trees and corner for the current memos.
    void InitHeaders();
    // Puts back the rows and columns as the values left them before the last build (see FValueRows).
    void RestoreValues();
    void CreateHeaders();
    void CreateHeader(TvekCrossHeader* Header, TvekIndexCollection* Items, bool GrandTotal,
                      const std::vector<TvekCustomMemoView*>& TotalMemos);
    void CalcTotals();
    void CalcTotal(TvekCrossHeader* Header, TvekIndexCollection* Items);
    // The cells of row R and column C (collection positions), made when missing.
    TvekCrossCellChain* CellAt(int R, int C) const;

    // --- printing ---
    struct TRenderState;
    void BuildHeaderMemos(TvekCrossHeader* Header, bool Columns, TvekBand* Temp, double& LowestBottom);
    void DoPagination(TRenderState& S, int RowSlice, int ColumnSlice);
    void ShowCellBand(TRenderState& S, int RowLeaf, int ColumnSlice);
    void DrawCorner(double X, double Y);
    TvekCustomMemoView* NewPrintMemo(TComponent* Owner);

    TMemoList FCellMemos;
    TMemoList FCellHeaderMemos;
    TMemoList FColumnMemos;
    TMemoList FColumnTotalMemos;
    TMemoList FCornerMemos;
    TMemoList FRowMemos;
    TMemoList FRowTotalMemos;
    TvekCrossFunctionArray FCellFunctions;
    TvekSortArray FColumnSort;
    TvekSortArray FRowSort;
    std::unique_ptr<TStringList> FCellFields;
    std::unique_ptr<TStringList> FColumnFields;
    std::unique_ptr<TStringList> FRowFields;
    TvekCustomCrossView* FNextCross = nullptr;

    std::unique_ptr<TvekCrossRows> FRows;
    std::unique_ptr<TvekCrossColumns> FColumns;
    // The rows and columns as AddValue left them, kept by EndMatrix: the build inserts total rows and
    // columns and turns sums into averages in place, and a table that is not emptied before its next
    // print must grow from its values alone, not from the totals of the last one.
    std::unique_ptr<TvekCrossRows> FValueRows;
    std::unique_ptr<TvekCrossColumns> FValueColumns;
    std::unique_ptr<TvekCrossHeader> FRowHeader;
    std::unique_ptr<TvekCrossHeader> FColumnHeader;
    std::unique_ptr<TvekCrossHeader> FCorner;
    bool FNoRows = false;
    bool FNoColumns = false;

    std::vector<TvekCutBandItem> FColumnBands;
    std::vector<TvekCutBandItem> FRowBands;
    // The design sample: every memo drawn, in order, and the lines through their edges.
    TObjectList FAllMemos;
    TvekGridLines FGridX;
    TvekGridLines FGridY;
    // The edge being dragged: FGridUsed is &FGridX, &FGridY or nil; FMovingObjects are the memos on it
    // at the press (kept apart from the lines, which every drawing rebuilds and may merge).
    const TvekGridLines* FGridUsed = nullptr;
    std::vector<TvekComponent*> FMovingObjects;
    QPointF FFirstMousePos;
    QPointF FLastMousePos;
    bool FMouseDown = false;
    // Lays the sample out where Draw puts it, without drawing.
    void MeasureSample();
    // The edge under (X, Y) in surface pixels: the lines and the line's index, or nil.
    const TvekGridLines* HitEdge(int X, int Y, int& Index) const;
};

// Filled by the report script through AddValue.
class TvekCrossView : public TvekCustomCrossView {
    VEK_CLASS(TvekCrossView, TvekCustomCrossView)
public:
    explicit TvekCrossView(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    void SetCellLevels(int Value) override;
    void SetColumnLevels(int Value) override;
    void SetRowLevels(int Value) override;
    bool IsCrossValid() override;
};

// Filled from a dataset: one field name or expression per level.
class TvekDBCrossView : public TvekCustomCrossView {
    VEK_CLASS(TvekDBCrossView, TvekCustomCrossView)
public:
    explicit TvekDBCrossView(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    void FillMatrix() override;
    bool IsCrossValid() override;
};

// The parameter lists of the cross-tab's event handlers in each script language, for the designer's
// event editor.
void vekRegisterCrossResources();

// Lets applications refer to the cross-tab module.
class TvekCrossObject : public TComponent {
    VEK_CLASS(TvekCrossObject, TComponent)
public:
    explicit TvekCrossObject(TComponent* AOwner) : TComponent(AOwner) {}
};

} // namespace vekora
