/*
 * Draws prepared pages onto a canvas and answers the mouse over them. vekDrawPreviewPage either
 * copies a bitmap from the page cache or has DrawPageInternal paint the background and the views
 * directly; the same routine fills new bitmaps. vekPreviewObjectOver searches the page's objects
 * under a point and from there drives cursor, hints, links, click events and drill-down. Both
 * paths must place objects alike, margins of mirrored pages included: drawing exchanges the
 * margins for a while, the mouse path picks the right one without changing the page.
 */
#include "engine/vekPageDrawing.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/objects/vekViews.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/xml/vekXML.h"
#include "engine/vekOutline.h"
#include "engine/vekPreviewPages.h"
#include "rtl/Conversions.h"
#include <QtCore/QFileInfo>
#include <QtGui/QDesktopServices>
#include <QtGui/QPaintDevice>
#include <QtGui/QPainter>
#include <cmath>
#include <vector>

namespace vekora {

struct TvekPageBitmapCache::TData {
    struct TEntry {
        int Index;
        QImage Image;
    };
    // Newest first.
    std::vector<TEntry> Entries;
    // The scale the bitmaps were drawn at.
    double LastScale = 0;
};

TvekPageBitmapCache::TvekPageBitmapCache() : FData(std::make_unique<TData>()) {}
// Defined here because unique_ptr needs the complete TData to delete it.
TvekPageBitmapCache::~TvekPageBitmapCache() = default;

void TvekPageBitmapCache::Clear() {
    FData->Entries.clear();
}

int TvekPageBitmapCache::Count() const {
    return int(FData->Entries.size());
}

bool TvekPageBitmapCache::Contains(int Index) const {
    for (const TData::TEntry& E : FData->Entries)
        if (E.Index == Index) return true;
    return false;
}

namespace {
namespace vekpagedrawing {

int RoundInt(double Value) {
    return vekViewRound(Value);
}

bool IsPrinterCanvas(TCanvas* Canvas) {
    QPaintDevice* Device = Canvas->Device();
    // A canvas may report no device of its own; its painter's device then decides.
    if (Device == nullptr && Canvas->Painter() != nullptr) Device = Canvas->Painter()->device();
    return Device != nullptr && Device->devType() == QInternal::Printer;
}

bool EngineRunning(const TvekCustomPreviewPages& Pages) {
    return Pages.Engine != nullptr && Pages.Engine->Running;
}

TvekCustomPreview* PreviewOf(const TvekCustomPreviewPages& Pages) {
    return Pages.Report != nullptr ? Pages.Report->Preview() : nullptr;
}

bool MirroredPage(const TvekReportPage* Page, int Index) {
    // Index is 0-based, so the odd indexes are the pages numbered 2, 4, 6 and so on.
    return Page->FMirrorMargins && Index % 2 == 1;
}

// Exchanges the left and right margins of a mirrored page for one drawing; restored even when a view
// fails to draw, since the page stays in the store's cache.
class TMarginSwap {
public:
    // Exchanging twice restores the margins, so constructor and destructor run the same Swap. An
    // inactive object holds a null page, which turns both calls into no-ops. A copy would swap
    // once more on its destruction, hence no copying.
    TMarginSwap(TvekReportPage* Page, bool Active) : FPage(Active ? Page : nullptr) { Swap(); }
    ~TMarginSwap() { Swap(); }
    TMarginSwap(const TMarginSwap&) = delete;
    TMarginSwap& operator=(const TMarginSwap&) = delete;

private:
    void Swap() {
        if (FPage == nullptr) return;
        const double L = FPage->LeftMargin();
        FPage->SetLeftMargin(FPage->RightMargin());
        FPage->SetRightMargin(L);
    }
    TvekReportPage* FPage;
};

// Whether a view whose scaled visible rectangle is R shows inside Clip: the points one pixel inside its
// corners, after its left and top are raised to the clip's and its right and bottom cut to it, all lie
// in the clip. A line of no width still shows when it crosses the clip.
bool ShowsInClip(QRectF R, const QRectF& Clip) {
    // For a clip from 0 to 100, a view from -50 to 200 is cut to 0 to 99, and its test points 1
    // and 98 lie inside. A view from -50 to -10 becomes 0 to -10, its right point -11 lies
    // outside, and the view is skipped.
    R.setLeft(std::max(R.left(), Clip.left()));
    R.setTop(std::max(R.top(), Clip.top()));
    if (R.right() > Clip.right()) R.setRight(Clip.right() - 1);
    if (R.bottom() > Clip.bottom()) R.setBottom(Clip.bottom() - 1);
    const auto Inside = [&Clip](double X, double Y) {
        return X >= Clip.left() && X < Clip.right() && Y >= Clip.top() && Y < Clip.bottom();
    };
    return Inside(R.left() + 1, R.top() + 1) && Inside(R.right() - 1, R.top() + 1) &&
           Inside(R.left() + 1, R.bottom() - 1) && Inside(R.right() - 1, R.bottom() - 1);
}

void DrawPageBackground(TvekReportPage* Page, TCanvas* Canvas, double ScaleX, double ScaleY, double OffsetX,
                        double OffsetY, bool Printing) {
    const bool HasPicture = !Page->BackPicture()->IsEmpty() && Page->BackgroundVisible(Printing);
    if (Page->Color() == 0 && Page->Frame()->Typ().IsEmpty() && !HasPicture) return;
    std::unique_ptr<TvekPictureView> Back =
        vekMakePageBackground(Page, Page->LeftMargin() * vk01cm, Page->TopMargin() * vk01cm);
    // The background is needed for its color or frame even when the picture is absent or not to be
    // shown in this mode; vekMakePageBackground sets the picture regardless, so it is taken out
    // again here.
    if (!HasPicture) Back->Picture()->Clear();
    Back->SetIsPrinting(Printing);
    Back->Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
}

// The page drawn straight onto Canvas.
void DrawPageInternal(TvekCustomPreviewPages& Pages, int Index, TCanvas* Canvas, double ScaleX, double ScaleY,
                      double OffsetX, double OffsetY, const QRectF& ClipRect,
                      TvekFastCanvasLayer* FastCanvas) {
    TvekReportPage* Page = Pages.GetPage(Index);
    if (Page == nullptr) return;
    const bool Printing = IsPrinterCanvas(Canvas);
    // Must precede the background and the offsets below, since both read the margins.
    TMarginSwap Swap(Page, MirroredPage(Page, Index));
    Page->SetIsPrinting(Printing);
    DrawPageBackground(Page, Canvas, ScaleX, ScaleY, OffsetX, OffsetY, Printing);
    // The background carries the margins in its own position and was drawn with the plain offsets.
    // Object coordinates count from the margin corner, so the offsets move there before the views
    // are drawn.
    OffsetX += Page->LeftMargin() * vk01cm * ScaleX;
    OffsetY += Page->TopMargin() * vk01cm * ScaleY;

    const bool NoClip = ClipRect == QRectF();
    QRectF Clip = ClipRect;
    // ShowsInClip tests points one pixel inside the edges, which a clip one pixel wide could not
    // contain. A clip from 10 to 11 becomes 10 to 12, and a wider view crossing it is then tested
    // at 11 and 10, both inside.
    if (Clip.width() == 1)
        Clip.setRight(Clip.right() + 1);
    else if (Clip.height() == 1)
        Clip.setBottom(Clip.bottom() + 1);

    const int Total = Pages.GetCount();
    const TvekComponent::TObjectList Objects = Page->AllObjects();
    for (TvekComponent* Obj : Objects) {
        auto* View = dynamic_cast<TvekView*>(Obj);
        if (View == nullptr || (Printing && !View->Printable())) continue;
        View->SetIsPrinting(Printing);
        View->SetFastCanvas(FastCanvas);
        if (auto* Memo = dynamic_cast<TvekCustomMemoView*>(View)) {
            Memo->FTotalPages = Total;
            Memo->FCopyNo = Pages.CopyNo;
            Memo->SetPrintScale(Pages.PrintScale);
        }
        const QRectF V = View->GetVisibleRect();
        const QRectF R(QPointF(V.left() * ScaleX + OffsetX, V.top() * ScaleY + OffsetY),
                       QPointF(V.right() * ScaleX + OffsetX, V.bottom() * ScaleY + OffsetY));
        if (NoClip || ShowsInClip(R, Clip)) View->Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
        // Views belong to a page that may stay cached, so the printing flag and the layer pointer
        // set for this drawing are taken back after it.
        View->SetIsPrinting(false);
        View->SetFastCanvas(nullptr);
    }
    Page->SetIsPrinting(false);
}

// The object's rectangle on the device, as the mouse finds it.
QRect DeviceRect(TvekComponent* Obj, double Scale, double OffsetX, double OffsetY) {
    const int DX = RoundInt(OffsetX), DY = RoundInt(OffsetY);
    const int L = RoundInt(Obj->AbsLeft() * Scale) + DX, T = RoundInt(Obj->AbsTop() * Scale) + DY;
    // The sum of position and width is rounded, not the width by itself, so neighbours share an
    // edge. At scale 1.5 an object at 3 of width 3 ends at 9, exactly where one at 6 starts.
    const int R = RoundInt((Obj->AbsLeft() + Obj->Width()) * Scale) + DX;
    const int B = RoundInt((Obj->AbsTop() + Obj->Height()) * Scale) + DY;
    return QRect(QPoint(L, T), QPoint(R, B));
}

// R's right and bottom edges lie outside it.
bool PointIn(const QRect& R, int X, int Y) {
    return X >= R.left() && X < R.right() && Y >= R.top() && Y < R.bottom();
}

TvekGroupHeader* DrillHeader(TvekComponent* Obj) {
    // The cast of a null pointer gives null, so a view without a parent can be asked about as
    // well.
    auto* Header = dynamic_cast<TvekGroupHeader*>(Obj);
    return Header != nullptr && Header->FDrillDown ? Header : nullptr;
}

// "@" + page number, "#" + anchor, or an outside address. A page number past either end shows the first
// or last page, as the preview's page number does; one that is no number is an error the user sees.
void FollowLink(TvekCustomPreviewPages& Pages, TvekCustomPreview* Preview, TvekAnchors* Anchors,
                const QString& URL) {
    if (URL.startsWith(u'@')) {
        // Parsed before Preview is tested, so a bad number is an error even when there is no
        // preview to move.
        const int PageNo = StrToInt(URL.mid(1).trimmed());
        if (Preview != nullptr) Preview->SetPageNo(PageNo);
        return;
    }
    if (URL.startsWith(u'#')) {
        if (Anchors == nullptr || Preview == nullptr) return;
        const TvekXMLItem* Anchor = Anchors->FindAnchor(URL.mid(1));
        if (Anchor == nullptr) return;
        bool PageOk = false, TopOk = false;
        const int Page = Anchor->Prop(QStringLiteral("page")).toInt(&PageOk);
        const int Top = Anchor->Prop(QStringLiteral("top")).toInt(&TopOk);
        // Attributes that are no integers, or a page the report does not have, make the link do
        // nothing instead of raising. The stored page is 0-based, SetPosition gets it plus 1.
        if (PageOk && TopOk && Page >= 0 && Page < Pages.GetCount()) Preview->SetPosition(Page + 1, Top);
        return;
    }
    // Strict parsing leaves a malformed address invalid, and vekIsOpenableUrl then refuses it. A
    // refused address is ignored silently; a message appears just when the handler reports
    // failure.
    const QUrl Url(URL.trimmed(), QUrl::StrictMode);
    if (!vekIsOpenableUrl(Url) || !vekOpenUrlHandler()) return;
    // Without a program for the link (no browser, no mail client) the user learns why nothing opens.
    if (!vekOpenUrlHandler()(Url))
        vekErrorMsg(vekResFormat(QStringLiteral("clCantOpenURL"), {Variant(Url.toDisplayString())}));
}

} // namespace vekpagedrawing
} // namespace

std::unique_ptr<TvekPictureView> vekMakePageBackground(TvekReportPage* Page, double Left, double Top) {
    auto Back = std::make_unique<TvekPictureView>(nullptr);
    Back->SetName(QStringLiteral("_pagebackground"));
    Back->SetColor(Page->Color());
    Back->SetFrame(Page->Frame());
    Back->SetPicture(Page->BackPicture());
    Back->FStretched = true;
    Back->FKeepAspectRatio = false;
    // Margins are converted with vk01cm before they are taken off the page size, which is used as
    // it stands. Left and Top come from the caller, so they need to match the margins the page has
    // at this moment.
    Back->SetBounds(Left, Top, Page->Width() - (Page->LeftMargin() + Page->RightMargin()) * vk01cm,
                    Page->Height() - (Page->TopMargin() + Page->BottomMargin()) * vk01cm);
    return Back;
}

std::function<bool(const QUrl& Url)>& vekOpenUrlHandler() {
    // The static lives as long as the program, and the caller gets a reference to it: assigning a
    // function replaces the opener everywhere, and assigning an empty one makes FollowLink open
    // nothing.
    static std::function<bool(const QUrl& Url)> Handler = [](const QUrl& Url) {
        return QDesktopServices::openUrl(Url);
    };
    return Handler;
}

QRectF vekPageObjectRect(const TvekReportPage* Page, int Index, const TvekComponent* Obj) {
    // The page is expected with its own margins, not exchanged ones; inside a TMarginSwap the
    // choice made here would be reversed.
    const double Left = vekpagedrawing::MirroredPage(Page, Index) ? Page->RightMargin() : Page->LeftMargin();
    return QRectF(Left * vk01cm + Obj->AbsLeft(), Page->TopMargin() * vk01cm + Obj->AbsTop(), Obj->Width(),
                  Obj->Height());
}

bool vekIsOpenableUrl(const QUrl& Url) {
    // An address without a scheme counts as relative and is refused here, so the comparisons below
    // always have a scheme to look at.
    if (!Url.isValid() || Url.isRelative()) return false;
    const QString Scheme = Url.scheme().toLower();
    if (Scheme == QLatin1String("http") || Scheme == QLatin1String("https")) return !Url.host().isEmpty();
    if (Scheme == QLatin1String("mailto")) return !Url.path().isEmpty();
    if (Scheme == QLatin1String("file")) {
        // The desktop's opener would run a program or browse a device: only plain documents open.
        const QFileInfo Info(Url.toLocalFile());
        return !Url.path().isEmpty() && Info.isFile() && !Info.isExecutable();
    }
    return false;
}

void vekDrawPreviewPage(TvekCustomPreviewPages& Pages, TvekPageBitmapCache& Cache, int Index, TCanvas* Canvas,
                        double ScaleX, double ScaleY, double OffsetX, double OffsetY,
                        const QRectF& ClipRect) {
    if (Canvas == nullptr) return;
    // Both cases go past the cache and leave it unchanged. A bitmap taken while the engine runs
    // would keep showing that state of the page until the cache is cleared or the scale changes.
    if (vekpagedrawing::IsPrinterCanvas(Canvas) || vekpagedrawing::EngineRunning(Pages)) {
        vekpagedrawing::DrawPageInternal(Pages, Index, Canvas, ScaleX, ScaleY, OffsetX, OffsetY, ClipRect,
                                         nullptr);
        return;
    }
    TvekFastCanvasLayer* FastCanvas = nullptr;
    if (TvekCustomPreview* Preview = vekpagedrawing::PreviewOf(Pages))
        FastCanvas = dynamic_cast<TvekFastCanvasLayer*>(Preview->GetCanvas());

    TvekPageBitmapCache::TData& D = *Cache.FData;
    if (ScaleX != D.LastScale) {
        D.Entries.clear();
        D.LastScale = ScaleX;
    }
    const QImage* Bitmap = nullptr;
    for (size_t I = 0; I < D.Entries.size(); ++I)
        if (D.Entries[I].Index == Index) {
            // The entry found trades places with the first: for the pages 5, 4, 3 a hit on 3 gives
            // 3, 4, 5.
            std::swap(D.Entries[I], D.Entries[0]);
            Bitmap = &D.Entries[0].Image;
            break;
        }
    if (Bitmap == nullptr) {
        TvekReportPage* Page = Pages.GetPage(Index);
        if (Page == nullptr) return;
        const TvekPreviewOptions* Options =
            Pages.Report != nullptr ? Pages.Report->PreviewOptions() : nullptr;
        const int Width = vekpagedrawing::RoundInt(ScaleX * Page->Width()),
                  Height = vekpagedrawing::RoundInt(ScaleY * Page->Height());
        // Both limits are exclusive: a page exactly MaxPagePictureWidth wide is not cached. When a
        // condition fails, Bitmap stays null and the page is drawn directly at the end.
        if (Options != nullptr && Options->PagesInPictureCache && Width > 0 && Height > 0 &&
            Width < Options->MaxPagePictureWidth &&
            vekpagedrawing::RoundInt(ScaleX * Page->Height()) < Options->MaxPagePictureHeight) {
            TBitmapCanvas Image(Width, Height);
            Image.BeginScene();
            // The page may have no background to paint, so the bitmap starts out opaque white.
            Image.Clear(TAlphaColor(0xFFFFFFFFu));
            // Drawn at offset 0 and without a clip, so that the bitmap holds the whole page and
            // can serve later calls with other offsets.
            vekpagedrawing::DrawPageInternal(Pages, Index, &Image, ScaleX, ScaleY, 0, 0, QRectF(),
                                             FastCanvas);
            Image.EndScene();
            D.Entries.insert(D.Entries.begin(), TvekPageBitmapCache::TData::TEntry{Index, Image.Image()});
            // The newest entry sits in front and survives even when PagesInCache is 0, because
            // Bitmap is about to point at it. With a limit of 3, the fourth page pushes out the
            // last entry.
            if (D.Entries.size() > 1 && int(D.Entries.size()) > Options->PagesInCache) D.Entries.pop_back();
            Bitmap = &D.Entries[0].Image;
        }
    }
    if (Bitmap != nullptr) {
        const QRectF Size(0, 0, Bitmap->width(), Bitmap->height());
        Canvas->DrawBitmap(*Bitmap, Size, Size.translated(OffsetX, OffsetY), 1);
    } else {
        vekpagedrawing::DrawPageInternal(Pages, Index, Canvas, ScaleX, ScaleY, OffsetX, OffsetY, ClipRect,
                                         FastCanvas);
    }
}

void vekPreviewObjectOver(TvekCustomPreviewPages& Pages, int Index, int X, int Y, TMouseButton Button,
                          TShiftState Shift, double Scale, double OffsetX, double OffsetY, bool Click,
                          TCursor& Cursor, bool DBClick, TvekAnchors* Anchors) {
    if (Index < 0 || Index >= Pages.GetCount() || vekpagedrawing::EngineRunning(Pages)) return;
    // A click handler may make the store drop its cached pages: the store's reference keeps this one
    // alive until the handler and ModifyPage are done with it.
    TvekPageRef Held;
    TvekReportPage* Page = nullptr;
    if (auto* Store = dynamic_cast<TvekPreviewPages*>(&Pages)) {
        Held = Store->GetPageRef(Index);
        Page = Held.get();
        if (Anchors == nullptr) Anchors = Store->Anchors();
    } else {
        Page = Pages.GetPage(Index);
    }
    if (Page == nullptr) return;
    TvekReport* Report = Pages.Report;
    TvekCustomPreview* Preview = vekpagedrawing::PreviewOf(Pages);
    const bool ReportHints = Preview != nullptr && Preview->UseReportHints;

    // The same shift as in DrawPageInternal, with the right margin taken for the left on a
    // mirrored page, since the margins are not exchanged here.
    OffsetX += (vekpagedrawing::MirroredPage(Page, Index) ? Page->RightMargin() : Page->LeftMargin()) *
               vk01cm * Scale;
    OffsetY += Page->TopMargin() * vk01cm * Scale;
    if (Report != nullptr) {
        // Both texts are emptied before the search, so leaving an object clears what it showed; a
        // hit sets them again, the link with false and the long hint with true.
        Report->SetProgressMessage(QString(), false);
        Report->SetProgressMessage(QString(), true);
    }

    TvekGroupHeader* Drill = nullptr;
    const TvekComponent::TObjectList Objects = Page->AllObjects();
    // Drawing runs from first to last, so later objects lie on top. Searching backwards meets the
    // topmost view first, and the loop ends with it.
    for (auto It = Objects.rbegin(); It != Objects.rend(); ++It) {
        TvekComponent* Obj = *It;
        const QRect R = vekpagedrawing::DeviceRect(Obj, Scale, OffsetX, OffsetY);
        const bool Over = vekpagedrawing::PointIn(R, X, Y);
        if (Over && vekpagedrawing::DrillHeader(Obj) != nullptr) Drill = vekpagedrawing::DrillHeader(Obj);
        auto* View = dynamic_cast<TvekView*>(Obj);
        if (View == nullptr) continue;
        if (!Over) {
            // ReportHints is true only with a preview, so Preview can be used without another
            // test. Clearing the flag keeps the hint from being hidden again on the next move.
            if (View->HintIsActive() && View->ShowHint() && ReportHints) {
                Preview->HideHint();
                View->SetHintIsActive(false);
            }
            continue;
        }
        // A view inside a drill-down header counts as the header itself.
        if (TvekGroupHeader* Header = vekpagedrawing::DrillHeader(View->Parent())) Drill = Header;
        if (View->Cursor() != crDefault) Cursor = View->Cursor();
        const QString URL = View->URL();
        if (!URL.isEmpty()) {
            if (Report != nullptr) Report->SetProgressMessage(URL, false);
            // The hand appears just for views without a cursor of their own; a cursor set on the
            // view has priority over the link.
            if (View->Cursor() == crDefault) Cursor = crHandPoint;
        }
        if (!View->Hint().isEmpty() && View->ShowHint() && ReportHints) {
            if (Report != nullptr) Report->SetProgressMessage(GetLongHint(View->Hint()), true);
            Preview->ShowHint(R, GetShortHint(View->Hint()));
            View->SetHintIsActive(true);
        }
        // A click on a drill-down header neither follows the link nor raises the click event; it
        // is handled after the loop. Otherwise the link is followed first, then the report's
        // handler runs, and the page is stored again only if that handler set Modified.
        if (Click && Drill == nullptr) {
            if (!URL.isEmpty()) vekpagedrawing::FollowLink(Pages, Preview, Anchors, URL);
            bool Modified = false;
            if (Report != nullptr) Report->DoPreviewClick(View, int(Button), Shift, Modified, DBClick);
            if (Modified) {
                // The store now holds the page whole; the objects met here are not touched again.
                Pages.ModifyPage(Index, Page);
                if (Preview != nullptr) {
                    Preview->ClearBackBuffer();
                    Preview->update();
                }
            }
        } else if (Report != nullptr && Report->OnMouseOverObject) {
            Report->OnMouseOverObject(View);
        }
        break;
    }

    if (Drill != nullptr) {
        Cursor = crHandPoint;
        if (Click && Button == mbLeft && Report != nullptr) {
            TStringList* State = Report->DrillState();
            // The list holds the names of the groups that were toggled: the first click adds
            // FDrillName, a second one removes it. The preview is refreshed after either change.
            const int At = State->IndexOf(Drill->FDrillName);
            if (At < 0)
                State->Add(Drill->FDrillName);
            else
                State->Delete(At);
            if (Preview != nullptr) Preview->RefreshReport();
        }
    }
}

} // namespace vekora
