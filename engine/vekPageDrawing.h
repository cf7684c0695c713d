#pragma once
// Drawing prepared pages on a canvas (through a cache of page bitmaps on screen) and the preview's
// mouse handling over a drawn page: hints, hyperlinks, click events and drill-down toggles. The store
// keeps one TvekPageBitmapCache and forwards its DrawPage and ObjectOver here.

#include "core/report/vekServices.h"

class TCanvas;

// Bitmaps of drawn pages, newest first, made at one scale.
class TvekPageBitmapCache {
public:
    TvekPageBitmapCache();
    ~TvekPageBitmapCache();
    void Clear();

private:
    struct TData;
    std::unique_ptr<TData> FData;
    friend void vekDrawPreviewPage(TvekCustomPreviewPages&, TvekPageBitmapCache&, int, TCanvas*, double,
                                   double, double, double, const QRectF&);
};

void vekDrawPreviewPage(TvekCustomPreviewPages& Pages, TvekPageBitmapCache& Cache, int Index, TCanvas* Canvas,
                        double ScaleX, double ScaleY, double OffsetX, double OffsetY, const QRectF& ClipRect);

void vekPreviewObjectOver(TvekCustomPreviewPages& Pages, int Index, int X, int Y, TMouseButton Button,
                          TShiftState Shift, double Scale, double OffsetX, double OffsetY, bool Click,
                          TCursor& Cursor, bool DBClick);
