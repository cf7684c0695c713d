#include "engine/vekExportDriver.h"
#include "rtl/SysUtils.h"

bool vekExportPreviewPages(TvekCustomPreviewPages&, TvekCustomExportFilter*) {
    throw Exception(QStringLiteral("Export is not available"));
}
