/*
 * Builds small report pages in memory, lets the engine draw them on a bitmap or pass mouse events
 * over them, and gives tests ways to read back the result. Pages come from TTestPages, and
 * AddBand, AddMemo and AddShape fill them. Sheet supplies the canvas and then its pixels, which
 * IsRed, IsWhite and DarkBox judge by colour ranges, while TRecordingPreview turns preview calls
 * into text to compare.
 */
#pragma once
// Hand-built prepared pages for the drawing and export tests: a store double that hands out pages
// made in the test, and a preview double that records what the store asks of it.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <algorithm>
#include <memory>
#include <vector>

using namespace vekora;

namespace pagedrawing_support {

class TTestPages : public TvekCustomPreviewPages {
public:
    explicit TTestPages(TvekReport* AReport) : TvekCustomPreviewPages(AReport) {}

    int GetCount() override { return int(PageList.size()); }
    TvekReportPage* GetPage(int Index) override {
        // Counts failed lookups too. Tests zero the counter and draw again to see whether a bitmap
        // cache asked for the page.
        ++GetPageCalls;
        return Index >= 0 && Index < GetCount() ? PageList[size_t(Index)].get() : nullptr;
    }
    void ModifyPage(int Index, TvekReportPage* Page) override {
        ModifiedIndex = Index;
        ModifiedPage = Page;
    }

    // A page of Width x Height millimetres with the margins given (left, top, right, bottom).
    TvekReportPage* AddPage(double Width = 60, double Height = 40, double Left = 10, double Top = 5,
                            double Right = 4, double Bottom = 3) {
        auto Page = std::make_unique<TvekReportPage>(nullptr);
        Page->SetSizeAndDimensions(vekCustomPaperSize, Width, Height);
        Page->SetLeftMargin(Left);
        Page->SetTopMargin(Top);
        Page->SetRightMargin(Right);
        Page->SetBottomMargin(Bottom);
        // Named before it is stored, so the page at index 0 becomes "Page1".
        Page->SetName(QStringLiteral("Page%1").arg(PageList.size() + 1));
        PageList.push_back(std::move(Page));
        // PageList keeps ownership. The pointer stays good as more pages are added, since a
        // growing vector moves only the unique_ptrs.
        return PageList.back().get();
    }

    std::vector<std::unique_ptr<TvekReportPage>> PageList;
    int GetPageCalls = 0;
    // Stays -1 until ModifyPage runs; a later call overwrites both fields.
    int ModifiedIndex = -1;
    TvekReportPage* ModifiedPage = nullptr;
};

template <class TBand> TBand* AddBand(TvekComponent* Page, const QString& Name, double Top, double Height) {
    auto* Band = new TBand(Page);
    Band->SetName(Name);
    // With the default 10 mm left margin, a band covers x from 37.8 to 187.8 at scale 1.
    Band->SetBounds(0, Top, 150, Height);
    return Band;
}

inline TvekMemoView* AddMemo(TvekComponent* Parent, const QString& Name, double Left, double Top,
                             double Width, double Height, const QString& Text = QString()) {
    auto* Memo = new TvekMemoView(Parent);
    Memo->SetName(Name);
    Memo->SetBounds(Left, Top, Width, Height);
    Memo->SetText(Text);
    return Memo;
}

inline TvekShapeView* AddShape(TvekComponent* Parent, const QString& Name, double Left, double Top,
                               double Width, double Height, TAlphaColor Color) {
    auto* Shape = new TvekShapeView(Parent);
    Shape->SetName(Name);
    Shape->SetBounds(Left, Top, Width, Height);
    Shape->SetColor(Color);
    Shape->Frame()->SetTyp({});
    return Shape;
}

// Records the calls of the store; GetCanvas has no text canvas.
class TRecordingPreview : public TvekCustomPreview {
public:
    TCanvas* GetCanvas() override { return nullptr; }
    void Init() override {}
    void ShowHint(const QRect& aRect, const QString& Text) override {
        HintRect = aRect;
        Calls << QStringLiteral("ShowHint:") + Text;
    }
    void HideHint() override { Calls << QStringLiteral("HideHint"); }
    void ClearBackBuffer() override { Calls << QStringLiteral("ClearBackBuffer"); }
    void Lock() override { Calls << QStringLiteral("Lock"); }
    void Unlock() override { Calls << QStringLiteral("Unlock"); }
    void RefreshReport() override { Calls << QStringLiteral("RefreshReport"); }
    void SetPageNo(int Value) override { Calls << QStringLiteral("SetPageNo:%1").arg(Value); }
    void SetPosition(int PageN, int Top) override {
        Calls << QStringLiteral("SetPosition:%1:%2").arg(PageN).arg(Top);
    }

    // Tests compare the joined entries as text, such as "SetPageNo:3 SetPosition:3:77", so order
    // and spelling both matter.
    QStringList Calls;
    // Keeps the last hint's rectangle; HideHint does not reset it.
    QRect HintRect;
};

inline const TAlphaColor Red = TAlphaColor(0xFFFF0000u);
inline const TAlphaColor White = TAlphaColor(0xFFFFFFFFu);

// A white bitmap the page is drawn on.
struct Sheet {
    Sheet(int Width = 260, int Height = 180) : Canvas(Width, Height) {
        Canvas.BeginScene();
        Canvas.Clear(White);
    }
    QColor At(int X, int Y) {
        // Pixels are read after the scene ends. The check allows repeated reads, and nothing here
        // reopens the scene.
        if (Canvas.InScene()) Canvas.EndScene();
        return Canvas.Image().pixelColor(X, Y);
    }
    // The bounding box of the near-black pixels (text) inside Area.
    QRect DarkBox(const QRect& Area = QRect(0, 0, 10000, 10000)) {
        if (Canvas.InScene()) Canvas.EndScene();
        QRect Box;
        const QImage& I = Canvas.Image();
        // Cuts the oversized default area down to the bitmap. With no overlap the loops never run
        // and the result is an empty rectangle.
        const QRect R = Area & I.rect();
        // QRect's right and bottom are inclusive, hence <=. Dark pixels at (3,4) and (7,5) give a
        // box 5 wide and 2 high. Pure red or blue has a channel at 255 and is not counted.
        for (int Y = R.top(); Y <= R.bottom(); ++Y)
            for (int X = R.left(); X <= R.right(); ++X)
                if (const QColor C = I.pixelColor(X, Y); std::max({C.red(), C.green(), C.blue()}) < 110)
                    Box |= QRect(X, Y, 1, 1);
        return Box;
    }
    TBitmapCanvas Canvas;
};

// The ranges leave a gap between the two tests: an edge pixel blended to (255,127,127) is neither
// red nor white.
inline bool IsRed(const QColor& C) {
    return C.red() > 200 && C.green() < 60 && C.blue() < 60;
}
inline bool IsWhite(const QColor& C) {
    return C.red() > 245 && C.green() > 245 && C.blue() > 245;
}

} // namespace pagedrawing_support
