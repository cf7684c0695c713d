/*
 * Lets a test build a report in code, run the real engine on it and read the outcome as short
 * strings or recorded geometry. EngineFixture joins the report, the engine and the store; tests
 * add pages, bands and texts to it and then call Run. During the run the engine calls the store's
 * overrides, which copy each band onto the page at CurPage, while values are fetched through
 * handlers that read EngineTable. Those handlers keep pointers to the tables and the fixture, so
 * both must stay alive and in place until the run ends.
 */
#pragma once
// Reports made in code for the engine tests, and a prepared-pages double that records what the engine
// hands it: per prepared page, every band with its position and the texts of its objects.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/report/vekReport.h"
#include "core/xml/vekXML.h"
#include "engine/vekEngine.h"
#include "engine/vekOutline.h"
#include <QtCore/QStringList>
#include <map>
#include <memory>
#include <ostream>
#include <type_traits>
#include <vector>

using namespace vekora;

// Failure messages show texts rather than bytes.
inline void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace engine_fixture {

// Holds copies, because one template band serves many records and goes back to its designed sizes
// and texts after printing. The three object vectors have an entry per object, but Texts has
// entries for text objects alone, so the indexes match only in bands made of texts.
struct RecordedBand {
    QString Name;
    QString ClassName;
    // Kept for identity, so that BandExists can compare it; null when the recorded object is not a
    // band.
    TvekBand* Band = nullptr;
    double Left = 0, Top = 0, Width = 0, Height = 0;
    // "text" of every text object, in object order; "name@top" when WithTops was asked.
    QStringList Texts;
    std::vector<double> ObjectTops;
    std::vector<double> ObjectHeights;
    std::vector<double> ObjectLefts;
};

struct RecordedPage {
    QString SourcePage;
    std::vector<RecordedBand> Bands;
    // Both sizes stay 0 and Resized stays false until ModifyPage is called for the page.
    double PaperWidth = 0, PaperHeight = 0;
    bool Resized = false;
};

class EngineTestPages : public TvekCustomPreviewPages {
public:
    EngineTestPages() : TvekCustomPreviewPages(nullptr) {
        // Done in the body because the members, OutlineRoot included, are constructed by then.
        Outline = std::make_unique<TvekOutline>(this, &OutlineRoot);
    }

    int GetCount() override { return int(Pages.size()); }
    void Initialize() override { ++Initializations; }
    void AddSourcePage(TvekReportPage* Page) override { SourcePages.push_back(Page); }
    void BeginPass() override {
        // Index of the last page present before the pass, or -1 when there is none.
        // ClearFirstPassPages relies on it: with 2 pages here it is 1, and if the pass adds 3
        // more, the resize goes back to 2 pages and CurPage to 1.
        FirstPageIndex = int(Pages.size()) - 1;
        ++Passes;
    }
    void ClearFirstPassPages() override {
        Pages.resize(size_t(std::max(0, FirstPageIndex + 1)));
        CurPage = FirstPageIndex;
        static_cast<TvekOutline*>(Outline.get())->Root()->Clear();
        Outline->LevelRoot();
    }
    void AddPage(TvekReportPage* Page) override {
        // Appends when there is no page after CurPage or when apAdd asks for it. The request holds
        // for one page, as the action then returns to apWriteOver. Otherwise the call just steps
        // to the existing next page, whose recorded bands are kept.
        if (CurPage + 1 >= int(Pages.size()) || AddPageAction == apAdd) {
            RecordedPage P;
            P.SourcePage = Page->Name();
            Pages.push_back(P);
            AddPageAction = apWriteOver;
            CurPage = int(Pages.size()) - 1;
        } else {
            ++CurPage;
        }
    }
    void AddObject(TvekComponent* Obj) override {
        RecordedBand R;
        R.Name = Obj->Name();
        R.ClassName = Obj->ClassName();
        R.Band = dynamic_cast<TvekBand*>(Obj);
        R.Left = Obj->Left();
        R.Top = Obj->Top();
        R.Width = Obj->Width();
        R.Height = Obj->Height();
        for (TvekComponent* C : Obj->Objects()) {
            if (auto* M = dynamic_cast<TvekCustomMemoView*>(C)) R.Texts << M->Text().trimmed();
            R.ObjectTops.push_back(C->Top());
            R.ObjectHeights.push_back(C->Height());
            R.ObjectLefts.push_back(C->Left());
        }
        // A negative CurPage becomes a huge index in the cast, so at() throws if a band arrives
        // before any page.
        Pages.at(size_t(CurPage)).Bands.push_back(R);
    }
    bool BandExists(TvekBand* Band) override {
        for (const RecordedBand& R : Pages.at(size_t(CurPage)).Bands)
            if (R.Band == Band) return true;
        return false;
    }
    // The position is the number of bands on the current page, so it is also the index the next
    // band will get; CutObjects takes the same kind of number.
    int GetCurPosition() override { return CurPage < 0 ? 0 : int(Pages.at(size_t(CurPage)).Bands.size()); }
    int GetAnchorCurPosition() override { return -1; }
    void ShiftAnchors(int, int, int) override {}
    void CutObjects(int Position) override {
        auto& Bands = Pages.at(size_t(CurPage)).Bands;
        // Position stays put because each erase moves the following bands down by one. With 5
        // bands and Position 3, the bands at 3 and 4 go to Cut in their printed order.
        while (int(Bands.size()) > Position) {
            Cut.push_back(Bands[size_t(Position)]);
            Bands.erase(Bands.begin() + Position);
        }
    }
    void PasteObjects(double X, double Y) override {
        if (Cut.empty()) return;
        // The first cut band lands on (X, Y) and the others keep their distance from it. Bands cut
        // at tops 280 and 320 and pasted at Y 0 get tops 0 and 40. They go to whatever page is
        // current now, which is how kept bands change pages.
        const double DX = X - Cut.front().Left, DY = Y - Cut.front().Top;
        for (RecordedBand R : Cut) {
            R.Left += DX;
            R.Top += DY;
            Pages.at(size_t(CurPage)).Bands.push_back(R);
        }
        Cut.clear();
    }
    double GetLastY(double ColumnPosition) override {
        double Result = 0;
        for (const RecordedBand& R : Pages.at(size_t(CurPage)).Bands) {
            if (R.ClassName == "TvekPageFooter" || R.ClassName == "TvekOverlay") continue;
            // A ColumnPosition of 0 accepts every column. Otherwise a band counts only if its left
            // edge matches, except page headers and report titles, which push down all columns.
            // For column 350, a band at left 0 ending at 200 is ignored and one at left 350 ending
            // at 120 gives 120.
            if (ColumnPosition != 0 && std::abs(ColumnPosition - R.Left) >= 0.001 &&
                R.ClassName != "TvekPageHeader" && R.ClassName != "TvekReportTitle")
                continue;
            Result = std::max(Result, R.Top + R.Height);
        }
        return Result;
    }
    // Stores the page count at the time of the call, not an index: 1 means one page existed.
    void ResetLogicalPageNumber() override { ResetPageNumberAt.push_back(int(Pages.size())); }
    TvekReportPage* GetPage(int Index) override {
        Q_UNUSED(Index);
        // One page, made on first use and owned by the store, answers for every index, so changes
        // made to it are still there at the next call.
        if (!Scratch) Scratch = std::make_unique<TvekReportPage>(nullptr);
        return Scratch.get();
    }
    void ModifyPage(int Index, TvekReportPage* Page) override {
        RecordedPage& P = Pages.at(size_t(Index));
        P.PaperWidth = Page->PaperWidth();
        P.PaperHeight = Page->PaperHeight();
        P.Resized = true;
    }
    void Finish() override { ++Finishes; }

    // "Band[text,text]" per band, pages separated by " | ".
    QString Dump(bool WithTexts = true) const {
        QStringList Out;
        for (const RecordedPage& P : Pages) {
            QStringList Bands;
            // A band with no text objects appears as its bare name, without empty brackets.
            for (const RecordedBand& B : P.Bands)
                Bands << (WithTexts && !B.Texts.isEmpty() ? B.Name + "[" + B.Texts.join(',') + "]" : B.Name);
            Out << Bands.join(' ');
        }
        return Out.join(" | ");
    }
    // The bands of one page with their tops.
    QString Tops(int Page) const {
        QStringList Bands;
        // QString::number keeps six significant digits by default, so compare Top itself where
        // more precision matters.
        for (const RecordedBand& B : Pages.at(size_t(Page)).Bands)
            Bands << B.Name + "@" + QString::number(B.Top);
        return Bands.join(' ');
    }

    std::vector<RecordedPage> Pages;
    std::vector<RecordedBand> Cut;
    std::vector<TvekReportPage*> SourcePages;
    std::vector<int> ResetPageNumberAt;
    int FirstPageIndex = -1;
    int Passes = 0;
    int Initializations = 0;
    int Finishes = 0;
    TvekXMLItem OutlineRoot;
    std::unique_ptr<TvekReportPage> Scratch;
};

// A table of rows of named values, served through a user dataset.
class EngineTable {
public:
    EngineTable(const QString& UserName, std::vector<std::map<QString, Variant>> ARows)
        : Rows(std::move(ARows)), DataSet(std::make_unique<TvekUserDataSet>(nullptr)) {
        DataSet->SetUserName(UserName);
        // The dataset ends after a set number of records, so the count has to follow the size of
        // Rows.
        DataSet->SetRangeEnd(reCount);
        DataSet->SetRangeEndCount(int(Rows.size()));
        // Captures this, so a table must not be moved once constructed.
        DataSet->OnGetValue = [this](const QString& Name, Variant& Value) { Value = Field(Name); };
    }
    Variant Field(const QString& Name) const {
        const int R = DataSet->RecNo();
        // A record number outside the rows gives Null, as does a name the row lacks.
        if (R < 0 || R >= int(Rows.size())) return Variant::Null();
        auto It = Rows[size_t(R)].find(Name);
        return It == Rows[size_t(R)].end() ? Variant::Null() : It->second;
    }
    // Rows filtered afresh whenever the dataset goes to its first record (a detail table).
    void SetFilter(std::function<bool(const std::map<QString, Variant>&)> Filter) {
        // The full set is saved here because OnFirst overwrites Rows; set the filter while Rows is
        // still complete.
        All = Rows;
        DataSet->OnFirst = [this, Filter](TObject*) {
            Rows.clear();
            for (const auto& R : All)
                if (Filter(R)) Rows.push_back(R);
            // Without the new count the dataset would run past the filtered rows, where Field
            // gives Null.
            DataSet->SetRangeEndCount(int(Rows.size()));
        };
    }
    TvekUserDataSet* operator->() const { return DataSet.get(); }
    TvekUserDataSet* get() const { return DataSet.get(); }

    std::vector<std::map<QString, Variant>> Rows;
    std::vector<std::map<QString, Variant>> All;
    std::unique_ptr<TvekUserDataSet> DataSet;
};

// A report with one A4-like page (200 x 100 mm printable area after 10 mm margins: 755.9 x 377.95
// units), an engine and the recording store.
class EngineFixture {
public:
    EngineFixture() : Report(std::make_unique<TvekReport>(nullptr)) {
        Report->OnGetValue = [this](const QString& Name, Variant& Value) {
            // The key is the exact text of the expression, such as "SUM(N)". For an unknown name
            // Value is left as it came.
            if (Values.count(Name)) Value = Values[Name]();
        };
        Engine = std::make_unique<TvekEngine>(Report.get());
        // The link is needed both ways: the engine prints into the store, and the store knows its
        // engine.
        Engine->PreviewPages = &Store;
        Store.Engine = Engine.get();
        Page = AddPage("Page1");
    }

    TvekReportPage* AddPage(const QString& Name) {
        auto* P = new TvekReportPage(Report.get());
        P->SetName(Name);
        // In millimetres: 220 less two margins of 10 leaves 200, and 200 / 25.4 * 96 = 755.9
        // units.
        P->SetSizeAndDimensions(vekCustomPaperSize, 220, 120);
        P->SetLeftMargin(10);
        P->SetRightMargin(10);
        P->SetTopMargin(10);
        P->SetBottomMargin(10);
        return P;
    }

    template <class T>
    T* AddBand(const QString& Name, double Top, double Height, TvekComponent* Parent = nullptr) {
        auto* B = new T(Parent != nullptr ? Parent : Page);
        B->SetName(Name);
        // Top is the design position; the engine decides where the band prints.
        B->SetBounds(0, Top, 700, Height);
        return B;
    }

    // A text object showing a field of the band's dataset (or a fixed text when Field is empty).
    TvekMemoView* AddMemo(TvekBand* Band, const QString& Name, TvekDataSet* DS, const QString& Field,
                          double Top = 0, double Height = 20, double Left = 0, double Width = 100) {
        auto* M = new TvekMemoView(Band);
        M->SetName(Name);
        M->SetBounds(Left, Top, Width, Height);
        if (DS != nullptr) {
            M->SetDataSet(DS);
            M->SetDataField(Field);
        } else {
            // The text may hold an expression in brackets, which is evaluated when printing.
            M->SetText(Field);
        }
        return M;
    }

    // A subreport of 300 x 20 at (Left, Top) in Band, printing SubPage.
    TvekSubreport* AddSubreport(TvekBand* Band, const QString& Name, TvekReportPage* SubPage, double Left = 0,
                                double Top = 10) {
        auto* Sub = new TvekSubreport(Band);
        Sub->SetName(Name);
        Sub->SetBounds(Left, Top, 300, 20);
        Sub->SetPage(SubPage);
        return Sub;
    }

    // The group changes with the table's field of that name.
    void GroupBy(TvekGroupHeader* Header, EngineTable& Table, const QString& Field) {
        Header->FCondition = Field;
        // The condition's text doubles as the key, so evaluating it reads the table's current row.
        // Grouping by the same field name of a second table replaces this entry.
        Values[Field] = [&Table, Field] { return Table.Field(Field); };
    }

    bool Run() { return Engine->Run(); }
    QString Dump(bool WithTexts = true) const { return Store.Dump(WithTexts); }

    // Members are destroyed in reverse order, so the engine goes before the store and the report
    // it points to.
    std::unique_ptr<TvekReport> Report;
    EngineTestPages Store;
    std::unique_ptr<TvekEngine> Engine;
    TvekReportPage* Page;
    std::map<QString, std::function<Variant()>> Values;
};

// Each name becomes one record with the single field "Name".
inline std::vector<std::map<QString, Variant>> Rows(std::initializer_list<QString> Names) {
    std::vector<std::map<QString, Variant>> Result;
    for (const QString& N : Names) Result.push_back({{"Name", Variant(N)}});
    return Result;
}

// "text:page:top" of every outline item below Item, depth first, children in brackets.
inline QString OutlineTree(const TvekXMLItem* Item) {
    QStringList Parts;
    for (int I = 0; I < Item->Count(); ++I) {
        const TvekXMLItem* C = Item->Items(I);
        QString S = C->Prop("text") + ":" + C->Prop("page") + ":" + C->Prop("top");
        // A leaf gets no brackets: an item A with one child B reads "A:0:0[B:0:20]".
        if (C->Count()) S += "[" + OutlineTree(C) + "]";
        Parts << S;
    }
    return Parts.join(' ');
}

} // namespace engine_fixture
