#include "engine/vekPrintPages.h"
#include "rtl/SysUtils.h"

bool vekPrintPreviewPages(TvekCustomPreviewPages&) {
    throw Exception(QStringLiteral("Printing is not available"));
}
