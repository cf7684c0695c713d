#include "engine/vekPageDrawing.h"
#include "rtl/SysUtils.h"

struct TvekPageBitmapCache::TData {};

TvekPageBitmapCache::TvekPageBitmapCache() : FData(std::make_unique<TData>()) {}
TvekPageBitmapCache::~TvekPageBitmapCache() = default;
void TvekPageBitmapCache::Clear() {}

void vekDrawPreviewPage(TvekCustomPreviewPages&, TvekPageBitmapCache&, int, TCanvas*, double, double, double,
                        double, const QRectF&) {
    throw Exception(QStringLiteral("Drawing prepared pages is not available"));
}

void vekPreviewObjectOver(TvekCustomPreviewPages&, int, int, int, TMouseButton, TShiftState, double, double,
                          double, bool, TCursor&, bool) {}
