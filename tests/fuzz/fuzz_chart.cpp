// The stored chart of chart objects in templates: read into a chart and, when it reads, drawn small.

#include "objects/chart/vekChartLayer.h"
#include "rtl/Streams.h"
#include <QtCore/QByteArray>
#include <QtCore/QRectF>
#include <cstddef>
#include <cstdint>

using namespace vekora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TChart Chart(nullptr);
    TMemoryStream Stream(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    LoadChartFromStream(&Chart, &Stream);
    Chart.TeeCreateBitmap(TAlphaColor(0), QRectF(0, 0, 120, 90));
    return 0;
}
