#pragma once
// Drawing prepared pages on a canvas (through a cache of page bitmaps on screen) and the preview's
// mouse handling over a drawn page: hints, hyperlinks, click events and drill-down toggles. The store
// keeps one TvekPageBitmapCache and forwards its DrawPage and ObjectOver here.
//
// Hyperlinks of views: "@" + a page number shows that page, "#" + an anchor name shows the anchor's
// page at its top; any other address opens through vekOpenUrl, and only for http, https, mailto and
// file URLs; when nothing on the computer opens it, the user gets an error message. A page number past
// either end shows the first or last page; a missing anchor does nothing; a page that is no number
// raises a conversion error to the caller, which reports it.

#include "core/report/vekServices.h"
#include <QtCore/QRectF>
#include <QtCore/QUrl>
#include <functional>
#include <memory>

namespace vekora {

class TCanvas;
class TvekAnchors;
class TvekComponent;
class TvekPictureView;
class TvekReportPage;

// Bitmaps of drawn pages, newest first, made at one scale.
class TvekPageBitmapCache {
public:
    TvekPageBitmapCache();
    ~TvekPageBitmapCache();
    void Clear();
    // Bitmaps held now.
    int Count() const;
    // Whether page Index has a bitmap.
    bool Contains(int Index) const;

private:
    struct TData;
    std::unique_ptr<TData> FData;
    friend void vekDrawPreviewPage(TvekCustomPreviewPages&, TvekPageBitmapCache&, int, TCanvas*, double,
                                   double, double, double, const QRectF&);
};

// Paints page Index at device x = x * ScaleX + OffsetX (and the same for y). On a printer's canvas and
// while the engine runs the page is drawn directly; otherwise through Cache when the report's preview
// options ask for page bitmaps and the page fits their maximum size. An empty ClipRect draws every
// view; otherwise only the views whose visible rectangle meets it.
void vekDrawPreviewPage(TvekCustomPreviewPages& Pages, TvekPageBitmapCache& Cache, int Index, TCanvas* Canvas,
                        double ScaleX, double ScaleY, double OffsetX, double OffsetY, const QRectF& ClipRect);

// The preview's mouse handler over page Index drawn at Scale and offset; X and Y in the same device
// pixels. Click says the button was released over the page. Anchors are the store's ("#" links do
// nothing without them). A link never raises; an error of a click handler of the report reaches the
// caller (the preview reports it).
void vekPreviewObjectOver(TvekCustomPreviewPages& Pages, int Index, int X, int Y, TMouseButton Button,
                          TShiftState Shift, double Scale, double OffsetX, double OffsetY, bool Click,
                          TCursor& Cursor, bool DBClick, TvekAnchors* Anchors = nullptr);

// Where an object of page Index lies on the paper: report pixels from the paper's top-left corner, the
// margins included (a mirrored page exchanges its left and right margins).
QRectF vekPageObjectRect(const TvekReportPage* Page, int Index, const TvekComponent* Obj);

// The page's background as a picture view over its printable area, whose top-left corner is at
// (Left, Top) report units: the page's colour, frame and background picture, stretched.
std::unique_ptr<TvekPictureView> vekMakePageBackground(TvekReportPage* Page, double Left, double Top);

// Opens an outside link. The default hands it to QDesktopServices; tests and programs without a
// desktop replace it. Only URLs that vekIsOpenableUrl accepts reach it.
std::function<bool(const QUrl& Url)>& vekOpenUrlHandler();
// True for a well-formed absolute http, https or mailto URL, and for a file URL that names an existing
// regular file that is not executable.
bool vekIsOpenableUrl(const QUrl& Url);

} // namespace vekora
