#pragma once
// Totals shown by text objects: the calls of SUM, AVG, MIN, MAX and COUNT found in the expressions of
// footers and summaries. The engine collects the calls of a page before running it, feeds every call
// whose data band printed a row, resets the totals of a footer after printing it, and holds page
// footer totals apart while a keep-together block may still move to the next page.
//
// SUM, AVG, MIN and MAX take (expression, band, flags), COUNT takes (band, flags); band and flags are
// optional. Flags bit 1: rows count while the band is invisible; bit 2: a running total, not reset.

#include "rtl/Object.h"
#include "rtl/TypInfo.h"
#include "rtl/Variant.h"
#include <QtCore/QString>
#include <memory>
#include <vector>

namespace vekora {

class TvekComponent;
class TvekBand;
class TvekReportPage;

VEK_ENUM(TvekAggregateFunction, agSum, agAvg, agMin, agMax, agCount)

// What the aggregates need of the report: evaluating an expression, naming the object being
// evaluated, the report's variables and its dataset field references.
class TvekAggregateHost {
public:
    virtual ~TvekAggregateHost() = default;
    virtual Variant Calc(const QString& Expression) = 0;
    virtual void SetCurObject(const QString& Name) = 0;
    // True with the variable's value when Name is a report variable.
    virtual bool FindVariable(const QString& Name, Variant& Value) = 0;
    // Whether Text is a dataset field reference (dataset."field").
    virtual bool IsDataSetField(const QString& Text) = 0;
};

// Per-column totals keep slots for columns 0..vekAggregateMaxColumn; rows of higher columns are not
// taken and such a column reads 0.
inline constexpr int vekAggregateMaxColumn = 1000;

class TvekAggregateItem : public TObject {
    VEK_CLASS(TvekAggregateItem, TObject)
public:
    TvekAggregateItem() = default;

    void Calc();
    // Undoes the last row taken outside keep-together and column mode.
    void DeleteValue();
    void Reset();
    void StartKeep();
    void EndKeep();
    Variant Value() const;

    TvekAggregateFunction AggregateFunction = agSum;
    TvekComponent* Band = nullptr;
    bool CountInvisibleBands = false;
    bool DontReset = false;
    QString Expression;
    bool IsPageFooter = false;
    std::vector<Variant> ItemsArray;  // empty, or per-column values
    std::vector<int> ItemsCountArray; // empty, or per-column counts
    int ItemsCount = 0;
    Variant ItemsValue = Variant::Null();
    bool Keeping = false;
    int LastCount = 0;
    Variant LastValue = Variant::Null();
    QString MemoName;
    QString OriginalName;
    TvekComponent* ParentBand = nullptr;
    TvekAggregateHost* Report = nullptr;
    int TempItemsCount = 0;
    Variant TempItemsValue = Variant::Null();
    int VColumn = 0;

private:
    // Adds a row's value to an accumulated one by the item's function.
    void Accumulate(Variant& Total, const Variant& V) const;
};

class TvekAggregateList : public TObject {
    VEK_CLASS(TvekAggregateList, TObject)
public:
    explicit TvekAggregateList(TvekAggregateHost* AReport);
    ~TvekAggregateList() override;

    void Clear();
    int Count() const { return int(FList.size()); }
    TvekAggregateItem* Items(int Index) const;

    // Collects the calls of one report page: the footers of its data bands and their groups, vertical
    // data bands, and the page footer, column footer and summary (for the first data band).
    void AddItems(TvekReportPage* Page);
    // Searches one text object's expressions; calls without a band name take DefaultBand.
    void FindAggregates(TvekComponent* Memo, TvekComponent* DefaultBand);

    void AddValue(TvekComponent* DataBand, int VColumn = 0);
    void DeleteValue(TvekComponent* DataBand);
    void Reset(TvekComponent* ParentBand);
    void StartKeep();
    void EndKeep();
    void ClearValues();
    // Name is "SUM", "AVG", "MIN" or "MAX" exactly, anything else is COUNT. Null when no item matches.
    Variant GetValue(TvekComponent* ParentBand, int VColumn, const QString& Name, const QString& Expression,
                     TvekComponent* Band, int Flags);
    // By the call text as written; Null when no item matches.
    Variant GetValue(TvekComponent* ParentBand, const QString& Name, int VColumn);

private:
    void SearchText(const QString& Text, TvekComponent* Memo, TvekComponent* DefaultBand, int Depth);
    void ScanBand(TvekBand* Band, TvekBand* DefaultBand);
    void ScanDataBands(const std::vector<TvekBand*>& Bands, int Depth);
    void AddItem(const QString& CallText, TvekComponent* Memo, TvekComponent* DefaultBand);

    std::vector<std::unique_ptr<TvekAggregateItem>> FList;
    TvekAggregateHost* FReport;
};

// Splits the parameters of a call whose opening parenthesis is at Pos (0-based): up to three texts
// (untrimmed); Pos is left one past the closing parenthesis.
void vekAggregateGet3Params(const QString& S, int& Pos, QString& P1, QString& P2, QString& P3);

} // namespace vekora
