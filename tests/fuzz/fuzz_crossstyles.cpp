// The cross-tab editor's style sheet ("crossstyles.xml") as a user may leave it: a sheet either reads
// whole or is refused and left empty, and every style that reads applies to a cross-tab, is taken back
// from it and saves into a sheet that reads again with as many styles.

#include "core/report/vekStyles.h"
#include "designer/vekCrossEditor.h"
#include "objects/vekCross.h"
#include "rtl/Streams.h"
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace vekora;
    TMemoryStream Input;
    Input.WriteBuffer(Data, qint64(Size));
    Input.SetPosition(0);
    TvekStyleSheet Sheet;
    QString Error;
    if (!vekReadCrossStyles(&Sheet, &Input, Error)) {
        if (Sheet.Count() != 0 || Error.isEmpty()) std::abort();
        return 0;
    }
    if (Sheet.Count() == 0) std::abort();
    TvekDBCrossView Cross(nullptr);
    Cross.SetRowLevels(2);
    Cross.SetColumnLevels(2);
    for (int I = 0; I < Sheet.Count(); ++I) {
        Cross.ApplyStyle(Sheet.Items(I));
        Cross.GetStyle(Sheet.Items(I));
    }
    TMemoryStream Out;
    Sheet.SaveToStream(&Out);
    Out.SetPosition(0);
    TvekStyleSheet Again;
    if (!vekReadCrossStyles(&Again, &Out, Error) || Again.Count() != Sheet.Count()) std::abort();
    return 0;
}
