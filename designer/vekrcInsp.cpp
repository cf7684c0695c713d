/*
 * Fetches the inspector's hint XML through the shared resource reader and adds it to a store.
 */
#include "designer/vekrcInsp.h"

#include "designer/vekrcDesgn.h"
#include <QtCore/QString>

namespace vekora {

QByteArray vekrcInspTable() {
    return vekrcDesignerResource(QStringLiteral("vekrcInsp.xml"));
}

void vekrcInspAddTable(TvekResources& Store) {
    Store.AddXML(vekrcInspTable());
}

} // namespace vekora
