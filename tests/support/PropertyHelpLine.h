#pragma once
// What the inspector's help line shows for one property of one object: the object inspected, the
// property's row selected.

#include "designer/vekInsp.h"
#include <QtCore/QString>
#include <QtWidgets/QLabel>

namespace vek_test {

// "<no row>" when the inspector lists no such property.
inline QString HelpOf(vekora::TvekObjectInspector* I, vekora::TObject* Object, const QString& Property) {
    I->Inspect({Object});
    const int Row = I->FindRow(Property);
    if (Row < 0) return QStringLiteral("<no row>");
    I->SetItemIndex(Row);
    return I->DescrL()->text();
}

} // namespace vek_test
