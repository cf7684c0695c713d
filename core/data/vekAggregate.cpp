/*
 * Collects the aggregate calls (SUM, AVG, MIN, MAX, COUNT) written in text objects and keeps their
 * running totals. AddItems walks a page's bands, FindAggregates cuts the delimited expressions out
 * of a memo, SearchText finds calls in them, also through variables, and AddItem turns each call
 * into an item. An item has two keys: Band, whose rows feed it through AddValue and DeleteValue,
 * and ParentBand, under which GetValue reads it and Reset clears it. AddValue and GetValue both
 * store VColumn in the item first, because Calc and Value choose the total by it.
 */
#include "core/data/vekAggregate.h"

#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekClass.h"
#include "rtl/Conversions.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"

namespace vekora {

namespace {

// Variables may name each other; a chain deeper than this is treated as plain text.
constexpr int AggregateSearchMaxDepth = 64;

// Characters that cannot begin a word. Quotes, `(` and `<` are absent because SearchText gives
// them branches of their own.
bool AggregateSkipChar(QChar C) {
    const ushort U = C.unicode();
    if (U >= 1 && U <= 32) return true;
    return QStringLiteral("!#$%&*+,-./0123456789=[]^|").contains(C);
}

// Digits do not end a word, so `SUM2(` reads as the word SUM2 and is no call. An opening
// parenthesis does end it, which lets SearchText test the character that follows.
bool AggregateWordEnd(QChar C) {
    const ushort U = C.unicode();
    if (U >= 1 && U <= 32) return true;
    return QStringLiteral("!#$%&(*+,-./=[]^|").contains(C);
}

// Index of the bracket closing the one at Pos (quotes respected), or the text's end.
int AggregateMatching(const QString& S, int Pos, QChar Open, QChar Close) {
    // The bracket at Pos is counted too and brings the depth to 1, so in `(a(b)c)` from 0 the
    // bracket at 4 lowers it to 1 and the result is 6.
    int Depth = 0;
    QChar Quote;
    for (int I = Pos; I < S.size(); ++I) {
        const QChar C = S.at(I);
        if (!Quote.isNull()) {
            if (C == Quote) Quote = QChar();
        } else if (C == u'\'' || C == u'"') {
            Quote = C;
        } else if (C == Open) {
            ++Depth;
        } else if (C == Close && --Depth == 0) {
            return I;
        }
    }
    return int(S.size());
}

// The comparison is case-sensitive, so the name has to arrive in upper case; whatever is not one
// of the first four names counts as COUNT.
TvekAggregateFunction AggregateFunctionOf(const QString& Name) {
    if (Name == u"SUM") return agSum;
    if (Name == u"AVG") return agAvg;
    if (Name == u"MIN") return agMin;
    if (Name == u"MAX") return agMax;
    return agCount;
}

// A Boolean True counts as 1 (False stays Boolean).
Variant AggregateRowValue(const Variant& V) {
    if (V.IsBool() && V.ToBool()) return Variant(1);
    return V;
}

} // namespace

// Splits the arguments of a call at its top-level commas. Pos enters at the opening parenthesis
// and leaves just past the closing one: `SUM(a,B,1)` with Pos 3 gives a, B and 1, and Pos 10.
// Arguments that are not there come back empty.
void vekAggregateGet3Params(const QString& S, int& Pos, QString& P1, QString& P2, QString& P3) {
    P1.clear();
    P2.clear();
    P3.clear();
    // The scan starts after the opening parenthesis, hence depth 1. Commas deeper down belong to
    // nested calls: `SUM(Max(a,b),B)` has the first argument `Max(a,b)`.
    int Depth = 1;
    int Commas = 0;
    bool InSingle = false;
    bool InDouble = false;
    int LastSplit = Pos + 1;
    int I = Pos + 1;
    if (I >= S.size()) {
        Pos = int(S.size());
        return;
    }
    for (;; ++I) {
        const QChar C = S.at(I);
        // Inside one kind of quote the other kind is plain text, and brackets and commas there
        // neither nest nor split.
        if (C == u'\'' && !InDouble) {
            InSingle = !InSingle;
        } else if (C == u'"' && !InSingle) {
            InDouble = !InDouble;
        } else if (!InSingle && !InDouble) {
            if (C == u'(') {
                ++Depth;
            } else if (C == u')') {
                --Depth;
            } else if (C == u',' && Depth == 1) {
                ++Commas;
                (Commas == 1 ? P1 : P2) = S.mid(LastSplit, I - LastSplit);
                LastSplit = I + 1;
            }
        }
        if (Depth == 0 || I == S.size() - 1) break;
    }
    const QString Last = S.mid(LastSplit, I - LastSplit);
    // The text after the last comma belongs to the argument that follows it; without a comma it is
    // the first argument.
    switch (Commas + 1) {
    case 1: P1 = Last; break;
    case 2: P2 = Last; break;
    case 3: P3 = Last; break;
    default: break;
    }
    Pos = I + 1;
}

// ---------------------------------------------------------------- TvekAggregateItem

void TvekAggregateItem::Accumulate(Variant& Total, const Variant& V) const {
    // Null means no value so far, so the first value becomes the total as it is. MIN over 5 and 8
    // is therefore 5, not a starting 0.
    if (Total.IsNull()) {
        Total = V;
        return;
    }
    if (V.IsNull()) return;
    switch (AggregateFunction) {
    case agSum:
    case agAvg: Total = VarAdd(Total, V); break;
    case agMin:
        if (VarCompareValue(V, Total) == TVariantRelationship::vrLessThan) Total = V;
        break;
    case agMax:
        if (VarCompareValue(V, Total) == TVariantRelationship::vrGreaterThan) Total = V;
        break;
    case agCount: break;
    }
}

// Adds one row to exactly one of three stores: the column totals when VColumn is positive, the
// held totals while Keeping, otherwise the running total. A row of an invisible band is passed
// over unless the item's flags ask for it.
void TvekAggregateItem::Calc() {
    if (Band != nullptr && !Band->Visible() && !CountInvisibleBands) return;
    if (Report != nullptr) Report->SetCurObject(MemoName);
    Variant V = Variant::Null();
    // COUNT has no expression to evaluate, so V stays Null and just the counter moves.
    if (AggregateFunction != agCount && Report != nullptr) V = AggregateRowValue(Report->Calc(Expression));
    // Null rows stay out of the AVG divisor: 10, Null and 20 give 30 / 2 = 15.
    const bool Counts = !(AggregateFunction == agAvg && V.IsNull());

    if (VColumn > 0) {
        // Columns count from 1 and index the arrays directly, which is why these hold one element
        // more than the highest column. Rows of higher columns are dropped.
        if (VColumn > vekAggregateMaxColumn) return;
        if (ItemsArray.empty()) {
            ItemsArray.assign(vekAggregateMaxColumn + 1, Variant::Null());
            ItemsCountArray.assign(vekAggregateMaxColumn + 1, 0);
        }
        if (Counts) ++ItemsCountArray[size_t(VColumn)];
        Accumulate(ItemsArray[size_t(VColumn)], V);
    } else if (Keeping) {
        if (Counts) ++TempItemsCount;
        Accumulate(TempItemsValue, V);
    } else {
        // The snapshot has to be taken before the row is added, since DeleteValue goes back to it.
        LastCount = ItemsCount;
        LastValue = ItemsValue;
        if (Counts) ++ItemsCount;
        Accumulate(ItemsValue, V);
    }
}

// Undoes one row of the running total. There is a single snapshot, so a second call straight after
// the first changes nothing; column and held totals are not touched.
void TvekAggregateItem::DeleteValue() {
    ItemsCount = LastCount;
    ItemsValue = LastValue;
}

// An item with DontReset keeps its total once a row has been counted. Emptying the arrays also
// sends Value back to the running total. Held rows and Keeping are left alone, so rows held for a
// page footer survive its reset.
void TvekAggregateItem::Reset() {
    if (DontReset && ItemsCount != 0) return;
    ItemsCount = 0;
    ItemsValue = Variant::Null();
    ItemsArray.clear();
    ItemsCountArray.clear();
}

// From here rows of a page footer item gather apart from its total. A repeated call is ignored,
// because starting again would lose the rows already held.
void TvekAggregateItem::StartKeep() {
    if (!IsPageFooter || Keeping) return;
    Keeping = true;
    TempItemsCount = 0;
    TempItemsValue = Variant::Null();
}

// Merges the held rows into the total. If the footer was reset meanwhile, a total of 100 became
// Null, and held rows worth 30 make the new total 30.
void TvekAggregateItem::EndKeep() {
    if (!IsPageFooter || !Keeping) return;
    Keeping = false;
    ItemsCount += TempItemsCount;
    if (ItemsValue.IsNull()) {
        ItemsValue = TempItemsValue;
    } else if (!TempItemsValue.IsNull()) {
        switch (AggregateFunction) {
        case agMin:
            if (VarCompareValue(TempItemsValue, ItemsValue) == TVariantRelationship::vrLessThan)
                ItemsValue = TempItemsValue;
            break;
        case agMax:
            if (VarCompareValue(TempItemsValue, ItemsValue) == TVariantRelationship::vrGreaterThan)
                ItemsValue = TempItemsValue;
            break;
        // SUM and AVG both add here, as AVG is divided only in Value. COUNT does not get this far:
        // its values stay Null and its result is ItemsCount.
        default: ItemsValue = VarAdd(ItemsValue, TempItemsValue); break;
        }
    }
}

// Reads the column totals if there are any, otherwise the running total; held rows are not
// included until EndKeep. A column out of range, or a total without values, gives 0 rather than
// Null.
Variant TvekAggregateItem::Value() const {
    Variant Result = Variant::Null();
    if (!ItemsArray.empty()) {
        if (VColumn >= 0 && VColumn <= vekAggregateMaxColumn) {
            const Variant& V = ItemsArray[size_t(VColumn)];
            const int N = ItemsCountArray[size_t(VColumn)];
            switch (AggregateFunction) {
            case agAvg: Result = V.IsNull() || N == 0 ? Variant::Null() : Variant(V.ToDouble() / N); break;
            case agCount: Result = N; break;
            default: Result = V; break;
            }
        }
    } else {
        switch (AggregateFunction) {
        case agAvg:
            Result = ItemsValue.IsNull() || ItemsCount == 0 ? Variant::Null()
                                                            : Variant(ItemsValue.ToDouble() / ItemsCount);
            break;
        case agCount: Result = ItemsCount; break;
        default: Result = ItemsValue; break;
        }
    }
    return Result.IsNull() ? Variant(0) : Result;
}

// ---------------------------------------------------------------- TvekAggregateList

TvekAggregateList::TvekAggregateList(TvekAggregateHost* AReport) : FReport(AReport) {}

TvekAggregateList::~TvekAggregateList() {
    Clear();
}

void TvekAggregateList::Clear() {
    FList.clear();
}

// The list keeps ownership; the pointer is valid until Clear or the list's destruction.
TvekAggregateItem* TvekAggregateList::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FList[size_t(Index)].get();
}

void TvekAggregateList::ScanBand(TvekBand* Band, TvekBand* DefaultBand) {
    // The child chain is refused when circular, but a hand-made chain is bounded all the same.
    for (int Steps = 0; Band != nullptr && Steps < 10000; Band = Band->FChild, ++Steps)
        for (TvekComponent* C : Band->Objects())
            if (C->IsKind(okTextObject)) FindAggregates(C, DefaultBand);
}

// Footers, including those of the group headers, default to the data band they belong to. The
// depth limit ends the recursion if bands nest too deep.
void TvekAggregateList::ScanDataBands(const std::vector<TvekBand*>& Bands, int Depth) {
    if (Depth > AggregateSearchMaxDepth) return;
    for (TvekBand* Band : Bands) {
        ScanBand(Band->FFooter, Band);
        if (Band->FGroup != nullptr)
            for (TvekBand* Header : Band->FGroup->FSubBands) ScanBand(Header->FFooter, Band);
        ScanDataBands(Band->FSubBands, Depth + 1);
        // A vertical band's own cells can hold totals, so the band is scanned as well and feeds
        // itself by default.
        if (Band->Vertical()) ScanBand(Band, Band);
    }
}

void TvekAggregateList::AddItems(TvekReportPage* Page) {
    ScanDataBands(Page->FSubBands, 0);
    ScanDataBands(Page->FVSubBands, 0);
    if (Page->FSubBands.empty()) return;
    // Page footer, column footer and summary belong to no single data band, so a call there that
    // names none totals the page's first one.
    TvekBand* First = Page->FSubBands.front();
    for (TClass C :
         {TvekPageFooter::StaticClass(), TvekColumnFooter::StaticClass(), TvekReportSummary::StaticClass()})
        ScanBand(Page->FindBand(C), First);
}

void TvekAggregateList::FindAggregates(TvekComponent* Memo, TvekComponent* DefaultBand) {
    if (Memo == nullptr) return;
    if (GetPropInfo(Memo, QStringLiteral("AllowExpressions")) != nullptr &&
        GetOrdProp(Memo, QStringLiteral("AllowExpressions")) == 0)
        return;
    QString Delimiters = QStringLiteral("[,]");
    if (GetPropInfo(Memo, QStringLiteral("ExpressionDelimiters")) != nullptr)
        Delimiters = GetStrProp(Memo, QStringLiteral("ExpressionDelimiters"));
    // The property holds both delimiters around a comma: `<%,%>` gives `<%` and `%>`. Without a
    // comma the closing one is empty and the memo is skipped.
    const int Comma = int(Delimiters.indexOf(u','));
    const QString Open = Delimiters.left(Comma < 0 ? 255 : qMin(Comma, 255));
    const QString Close = Comma < 0 ? QString() : Delimiters.mid(Comma + 1, 255);
    if (Open.isEmpty() || Close.isEmpty()) return;

    const QString Text = Memo->GetXMLText();
    int I = 1; // vekGetBrackedVariableW counts from 1
    while (I <= Text.size()) {
        const int Found = int(Text.indexOf(Open, I - 1));
        if (Found < 0) break;
        I = Found + 1;
        int J = I;
        const QString S = vekGetBrackedVariableW(Text, Open, Close, I, J);
        // An empty result with J unmoved means no progress, and going on could loop forever.
        if (S.isEmpty() && J == I) break;
        SearchText(S, Memo, DefaultBand, 0);
        I = J + 1;
    }
}

// Looks for calls in one expression, descending into brackets and variable values. The whole text
// is tried first as a variable, then as a dataset field, because such a name may contain
// characters the word scan would split at.
void TvekAggregateList::SearchText(const QString& Text, TvekComponent* Memo, TvekComponent* DefaultBand,
                                   int Depth) {
    if (Depth > AggregateSearchMaxDepth) return;
    Variant VarValue;
    if (FReport != nullptr) {
        if (FReport->FindVariable(Text, VarValue)) {
            SearchText(VarValue.ToString(), Memo, DefaultBand, Depth + 1);
            return;
        }
        if (FReport->IsDataSetField(Text)) return;
    }

    const int Len = int(Text.size());
    int I = 0;
    while (I < Len) {
        const QChar C = Text.at(I);
        if (AggregateSkipChar(C)) {
            ++I;
        } else if (C == u'"' || C == u'\'') {
            // Quoted text is stepped over whole, so a call spelled inside a string is not
            // registered; an unclosed quote ends the scan.
            const int J = int(Text.indexOf(C, I + 1));
            I = J < 0 ? Len : J + 1;
        } else if (C == u'(' || C == u'<') {
            const int J = AggregateMatching(Text, I, C, C == u'(' ? u')' : u'>');
            const int Before = Count();
            SearchText(Text.mid(I + 1, J - I - 1), Memo, DefaultBand, Depth + 1);
            // The walk goes on at the closing bracket, which then starts a word; only a parenthesis
            // whose content held no call is stepped over.
            I = C == u'(' && Count() == Before ? J + 1 : J;
        } else {
            int J = I;
            while (J < Len && !AggregateWordEnd(Text.at(J))) ++J;
            const QString Word = Text.mid(I, J - I);
            const QString Upper = Word.toUpper();
            // The parenthesis must follow the name directly: `SUM(a)` is a call, `SUM (a)` is not.
            const bool IsCall = (Upper == u"SUM" || Upper == u"MIN" || Upper == u"MAX" || Upper == u"AVG" ||
                                 Upper == u"COUNT") &&
                                J < Len - 1 && Text.at(J) == u'(';
            if (IsCall) {
                int Pos = J;
                QString P1, P2, P3;
                vekAggregateGet3Params(Text, Pos, P1, P2, P3);
                AddItem(Text.mid(I, Pos - I), Memo, DefaultBand);
                // The scan resumes behind the call, so its arguments are not searched for further
                // aggregates, while `SUM(a)/COUNT(B)` yields two items.
                I = Pos;
            } else {
                if (FReport != nullptr && FReport->FindVariable(Word, VarValue))
                    SearchText(VarValue.ToString(), Memo, DefaultBand, Depth + 1);
                I = J;
            }
        }
    }
}

void TvekAggregateList::AddItem(const QString& CallText, TvekComponent* Memo, TvekComponent* DefaultBand) {
    const int Paren = int(CallText.indexOf(u'('));
    QString P1, P2, P3;
    int Pos = Paren;
    vekAggregateGet3Params(CallText, Pos, P1, P2, P3);
    P1 = P1.trimmed();
    P2 = P2.trimmed();
    P3 = P3.trimmed();

    auto Item = std::make_unique<TvekAggregateItem>();
    Item->AggregateFunction = AggregateFunctionOf(CallText.left(Paren).trimmed().toUpper());
    // COUNT takes no expression, so its arguments sit one place earlier: `SUM(a,B,1)` and
    // `COUNT(B,1)` name the same band and flags.
    const bool IsCount = Item->AggregateFunction == agCount;
    const QString BandName = IsCount ? P1 : P2;
    const QString FlagText = IsCount ? P2 : P3;
    // A flags text that is no integer raises, as any conversion does.
    const int Flags = FlagText.isEmpty() ? 0 : StrToInt(FlagText);
    if (!IsCount) Item->Expression = P1;

    TvekComponent* Band = nullptr;
    if (!BandName.isEmpty()) {
        TvekComponent* Root = Memo->Report() != nullptr ? Memo->Report() : Memo->Page();
        // Whatever object the name finds feeds the total; one that is no data band feeds nothing.
        if (Root != nullptr) Band = Root->FindObject(BandName);
    }
    // A name that finds no object is treated like a missing one and falls back to the default
    // band.
    Item->Band = Band != nullptr ? Band : DefaultBand;
    // The flags are bits: 1 counts invisible bands, 2 keeps the total across resets, 3 does both.
    Item->CountInvisibleBands = (Flags & 1) != 0;
    Item->DontReset = (Flags & 2) != 0;
    Item->ParentBand = Memo->Parent();
    // A cell of a vertical band that was cut from a horizontal total band (summary, page footer,
    // footer, group footer) shows that band's totals: the engine asks for them under that band.
    const auto* Vertical = dynamic_cast<const TvekBand*>(Item->ParentBand);
    auto* Original = dynamic_cast<TvekBand*>(Memo->FOriginalBand);
    if (Vertical != nullptr && Vertical->Vertical() && Original != nullptr) {
        const int Number = Original->BandNumber();
        if (Number == 1 || Number == 3 || Number == 5 || Number == 13) Item->ParentBand = Original;
    }
    // Has to come after the possible switch to the original band, so that a vertical cell cut from
    // a page footer also takes part in keeping.
    Item->IsPageFooter = dynamic_cast<const TvekPageFooter*>(Item->ParentBand) != nullptr;
    Item->MemoName = Memo->Name();
    Item->OriginalName = CallText.trimmed();
    Item->Report = FReport;
    Item->Reset();
    FList.push_back(std::move(Item));
}

// Feeds every item of the band, so equal calls in different memos each keep their own total. A
// VColumn of 0 selects the running or held total.
void TvekAggregateList::AddValue(TvekComponent* DataBand, int VColumn) {
    for (auto& Item : FList)
        if (Item->Band == DataBand) {
            Item->VColumn = VColumn;
            Item->Calc();
        }
}

void TvekAggregateList::DeleteValue(TvekComponent* DataBand) {
    for (auto& Item : FList)
        if (Item->Band == DataBand) Item->DeleteValue();
}

// Goes by the band that shows the total, not the one that feeds it: a group footer can start
// afresh while a summary over the same rows runs on.
void TvekAggregateList::Reset(TvekComponent* ParentBand) {
    for (auto& Item : FList)
        if (Item->ParentBand == ParentBand) Item->Reset();
}

void TvekAggregateList::StartKeep() {
    for (auto& Item : FList) Item->StartKeep();
}

void TvekAggregateList::EndKeep() {
    for (auto& Item : FList) Item->EndKeep();
}

// Zeroes the totals but keeps the items. DontReset is lifted for the moment, as Reset would
// otherwise spare those totals, and then restored.
void TvekAggregateList::ClearValues() {
    for (auto& Item : FList) {
        const bool Keep = Item->DontReset;
        Item->DontReset = false;
        Item->Reset();
        Item->DontReset = Keep;
    }
}

// Finds an item by its parts; the first match wins. A null Band accepts any feeding band, but both
// flag bits must agree. Null means no such item, whereas an item without rows gives 0.
Variant TvekAggregateList::GetValue(TvekComponent* ParentBand, int VColumn, const QString& Name,
                                    const QString& Expression, TvekComponent* Band, int Flags) {
    const TvekAggregateFunction F = AggregateFunctionOf(Name);
    const QString Expr = Expression.trimmed();
    for (auto& Item : FList) {
        if (Item->ParentBand != ParentBand || Item->AggregateFunction != F) continue;
        if (vekCompareText(Item->Expression, Expr) != 0) continue;
        if (Band != nullptr && Item->Band != Band) continue;
        if (Item->CountInvisibleBands != ((Flags & 1) != 0) || Item->DontReset != ((Flags & 2) != 0))
            continue;
        Item->VColumn = VColumn;
        return Item->Value();
    }
    return Variant::Null();
}

// Finds an item by the whole call text as written in the memo, so band and flags need no separate
// check.
Variant TvekAggregateList::GetValue(TvekComponent* ParentBand, const QString& Name, int VColumn) {
    const QString N = Name.trimmed();
    for (auto& Item : FList) {
        if (Item->ParentBand != ParentBand || vekCompareText(Item->OriginalName, N) != 0) continue;
        Item->VColumn = VColumn;
        return Item->Value();
    }
    return Variant::Null();
}

} // namespace vekora
